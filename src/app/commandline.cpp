// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/mapfigure.h"
#include "figures/profilefigure.h"
#include "reflectance/fieldvalues.h"
#include "runtime/runtime.h"
#include "sphere/sphere.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

using namespace reflectance;

namespace {

// Exit status when the input was good but the arithmetic or the writing of the file failed;
// BadInput is for arguments refused before any drawing.
constexpr int Failed = 1;
constexpr int BadInput = 2;

const char *const Usage = "Usage: velinora                 the window\n"
                          "       velinora --help | --version\n"
                          "       velinora render --model matte|glossy|rocky [--angle-p DEG] [--angle-q DEG]\n"
                          "                       [--scale V] [--s S] [--n N] [--band LEVEL:TOL]...\n"
                          "                       [--zoom 1|2|4] [--cross] -o FILE.png|FILE.csv\n"
                          "       velinora render --sphere --model ... (the options of render) -o FILE.png\n"
                          "       velinora profile [--axis gradient|angle] [--model glossy|matte] [--scale V]\n"
                          "                        [--s S] [--n N] -o FILE.png|FILE.svg\n"
                          "Numbers take '.' or ',' as the decimal separator. --scale is in points per\n"
                          "degree (default 0.873); --s 0 to 2 (0.5), --n (16); angles in degrees (0).\n";

// Input the window's fields would refuse: reported, status 2.
struct BadArguments {
    // Holds neither the program's name nor a line end: the handler in RunCommandLine adds both.
    QString message;
};

// Adds no line end of its own, so each caller's text must carry one.
void say(FILE *stream, const QString &text) { std::fputs(text.toLocal8Bit().constData(), stream); }

// Leaves by throwing BadArguments, which RunCommandLine turns into status 2. Because it is marked
// noreturn, the functions below can end in a call to it without returning a value.
[[noreturn]] void refuse(const QString &option, const QString &value, const QString &why)
{
    // Only "o" is shown with one dash; "s" and "n" are reported as --s and --n, the way Usage
    // spells them. The four texts go in with a single arg call, so a "%1" typed by the user is not
    // taken for a placeholder.
    const QString dashes = option == u"o" ? QStringLiteral("-") : QStringLiteral("--");
    throw BadArguments{QStringLiteral("invalid value '%1' for %2%3: %4").arg(value, dashes, option, why)};
}

// Any error other than a type mismatch is worded as a range error, including one raised while
// converting a value that was read correctly.
QString whyUnreadable(const rt::RuntimeError &error)
{
    return error.number() == rt::ErrorNumber::TypeMismatch ? QStringLiteral("not a number")
                                                           : QStringLiteral("out of range");
}

float floatOf(const QString &option, const QString &text)
{
    try {
        return rt::toFloat(text);
    } catch (const rt::RuntimeError &error) {
        refuse(option, text, whyUnreadable(error));
    }
}

// Two steps can raise: reading the number, and turning the degrees into a slope. Both are reported
// with the text as typed, not with the parsed number.
float slopeOf(const QString &option, const QString &text)
{
    const float degrees = floatOf(option, text);
    try {
        return SlopeOfDegrees(degrees);
    } catch (const rt::RuntimeError &error) {
        refuse(option, text, whyUnreadable(error));
    }
}

// Reads the number as a double, unlike the other fields, and hands it to MapScaleOfPointsPerDegree
// in that precision.
float scaleOf(const QString &text)
{
    double pointsPerDegree;
    try {
        pointsPerDegree = rt::toDouble(text);
    } catch (const rt::RuntimeError &error) {
        refuse(QStringLiteral("scale"), text, whyUnreadable(error));
    }
    // Empty when the value gives no usable scale. Zero is then told apart from the rest only to
    // word the message.
    const auto scale = MapScaleOfPointsPerDegree(pointsPerDegree);
    if (!scale)
        refuse(QStringLiteral("scale"), text, pointsPerDegree == 0 ? QStringLiteral("the scale cannot be 0")
                                                                   : QStringLiteral("out of range"));
    return *scale;
}

float shareOf(const QString &text)
{
    const float s = floatOf(QStringLiteral("s"), text);
    if (!IsSpecularFractionAllowed(s))
        refuse(QStringLiteral("s"), text, QStringLiteral("s must lie from 0 to 2"));
    return s;
}

// The match is exact and case-sensitive, so "Matte" is refused where "matte" is accepted. An
// option's default passes through here too and must therefore be one of the choices.
QString choiceOf(const QCommandLineParser &parser, const QString &option, const QStringList &choices)
{
    const QString value = parser.value(option);
    if (!choices.contains(value))
        refuse(option, value, QStringLiteral("expected ") + choices.join(u'|'));
    return value;
}

// The output file and what its name asks for.
QString outputOf(const QCommandLineParser &parser, const QStringList &suffixes)
{
    if (!parser.isSet(QStringLiteral("o")))
        throw BadArguments{QStringLiteral("missing -o FILE")};
    const QString path = parser.value(QStringLiteral("o"));
    // Returns the suffix as the caller's list spells it, not as typed: "MAP.CSV" gives "csv", so
    // callers can compare the result directly. The dot is part of the test, so a file named just
    // "csv" is refused.
    for (const QString &suffix : suffixes) {
        if (path.endsWith(u'.' + suffix, Qt::CaseInsensitive))
            return suffix;
    }
    refuse(QStringLiteral("o"), path, QStringLiteral("FILE must end in .") + suffixes.join(QStringLiteral(" or .")));
}

// Without a default, value() gives an empty string when the option is absent, so callers test such
// an option with isSet() first.
void addValueOption(QCommandLineParser &parser, const QStringList &names, const QString &valueName,
                    const QString &defaultValue = QString())
{
    QCommandLineOption option(names, QString(), valueName, defaultValue);
    parser.addOption(option);
}

// Adds the options both subcommands share, then parses. The caller must have added its own options
// before this call, or they would be reported as unknown.
void parse(QCommandLineParser &parser, const QStringList &arguments)
{
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    addValueOption(parser, {QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("FILE"));
    addValueOption(parser, {QStringLiteral("scale")}, QStringLiteral("V"), QStringLiteral("0.873"));
    addValueOption(parser, {QStringLiteral("s")}, QStringLiteral("S"), QStringLiteral("0.5"));
    addValueOption(parser, {QStringLiteral("n")}, QStringLiteral("N"), QStringLiteral("16"));
    // Unlike process(), parse() neither prints nor exits on an error, which lets every refusal
    // take the BadArguments route.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString dashes = unknown.front().size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
            throw BadArguments{QStringLiteral("unknown option '%1%2'").arg(dashes, unknown.front())};
        }
        // Qt words its errors as full sentences. Dropping the full stop and the capital makes them
        // read on after "velinora: ", so "Missing value after '-o'." ends up as "missing value
        // after '-o'".
        QString error = parser.errorText();
        if (error.endsWith(u'.'))
            error.chop(1);
        throw BadArguments{error.isEmpty() ? error : error.front().toLower() + error.mid(1)};
    }
    if (!parser.positionalArguments().isEmpty())
        throw BadArguments{QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().front())};
}

// The arithmetic failed as the window's render would report it.
int arithmeticFailure(const rt::RuntimeError &error)
{
    say(stderr, QStringLiteral("velinora: error %1: %2\n").arg(error.code()).arg(error.description()));
    return Failed;
}

// Returns the exit status: 0 once WriteWhole reports no failure, Failed otherwise.
int write(const QString &path, const QByteArray &data)
{
    if (const auto failure = figures::WriteWhole(path, data)) {
        const auto number = rt::ErrorNumber::PathFileAccess;
        const QString reason =
            failure->notRegularFile() ? QStringLiteral("not a regular file") : failure->systemReason();
        // The number fills %1 first; the other three texts then go in together, so a percent sign
        // in the path stays as it is.
        say(stderr, QStringLiteral("velinora: error %1: %2: %3: %4\n")
                        .arg(int(number))
                        .arg(rt::describe(number), path, reason));
        return Failed;
    }
    return 0;
}

// Checks all arguments, draws into memory and writes last, so a refused option or an arithmetic
// error leaves the output file untouched.
int render(const QStringList &arguments)
{
    QCommandLineParser parser;
    addValueOption(parser, {QStringLiteral("model")}, QStringLiteral("MODEL"));
    addValueOption(parser, {QStringLiteral("angle-p")}, QStringLiteral("DEG"), QStringLiteral("0"));
    addValueOption(parser, {QStringLiteral("angle-q")}, QStringLiteral("DEG"), QStringLiteral("0"));
    addValueOption(parser, {QStringLiteral("band")}, QStringLiteral("LEVEL:TOL"));
    addValueOption(parser, {QStringLiteral("zoom")}, QStringLiteral("ZOOM"), QStringLiteral("1"));
    parser.addOption(QCommandLineOption(QStringLiteral("cross")));
    parser.addOption(QCommandLineOption(QStringLiteral("sphere")));
    parse(parser, arguments);
    // Answered before the required options are checked, so "render --help" works without --model
    // or -o.
    if (parser.isSet(QStringLiteral("help"))) {
        say(stdout, QString::fromUtf8(Usage));
        return 0;
    }
    if (!parser.isSet(QStringLiteral("model")))
        throw BadArguments{QStringLiteral("missing --model")};
    const QString model = choiceOf(parser, QStringLiteral("model"), {u"matte"_qs, u"glossy"_qs, u"rocky"_qs});
    const bool sphere = parser.isSet(QStringLiteral("sphere"));
    // A sphere has no CSV form, so its list of suffixes is shorter and "-o x.csv" is refused
    // together with --sphere.
    const QString format = sphere ? outputOf(parser, {u"png"_qs}) : outputOf(parser, {u"png"_qs, u"csv"_qs});
    if (sphere && parser.isSet(QStringLiteral("cross")))
        throw BadArguments{QStringLiteral("--cross marks the map only, not the sphere")};

    figures::MapFigure figure;
    MapInputs &in = figure.inputs;
    // Dereferenced without a test because choiceOf has already limited the name to three. A new
    // choice there must also be known to ModelNamed.
    in.model = *figures::ModelNamed(model);
    in.width = figures::MapSide;
    in.height = figures::MapSide;
    figure.slopeP = slopeOf(QStringLiteral("angle-p"), parser.value(QStringLiteral("angle-p")));
    figure.slopeQ = slopeOf(QStringLiteral("angle-q"), parser.value(QStringLiteral("angle-q")));
    // The source is derived from the two slopes, so they have to be set first. The figure keeps
    // the slopes as well as the inputs.
    std::tie(in.sourceP, in.sourceQ) = SourceInMapFrame(figure.slopeP, figure.slopeQ, 1);
    in.mapScale = scaleOf(parser.value(QStringLiteral("scale")));
    in.specularFraction = shareOf(parser.value(QStringLiteral("s")));
    in.peakSharpness = floatOf(QStringLiteral("n"), parser.value(QStringLiteral("n")));
    // Every band gets its starting values first and each --band then replaces one, in the order
    // given: with two --band options, bands 0 and 1 are replaced and the rest keep their start.
    for (int k = 0; k < BandCount; ++k) {
        in.levels[k] = StartLevel(k);
        in.tolerances[k] = StartTolerance();
    }
    const QStringList bands = parser.values(QStringLiteral("band"));
    // The list counts from zero, so the element at BandCount is the first band too many, and that
    // is the one named in the message.
    if (bands.size() > BandCount)
        refuse(QStringLiteral("band"), bands[BandCount], QStringLiteral("at most %1 bands").arg(BandCount));
    for (qsizetype k = 0; k < bands.size(); ++k) {
        const QStringList parts = bands[k].split(u':');
        // "0.5:0.02" splits into two parts and passes; "0.5" gives one part, "1:2:3" gives three,
        // and "0.5:" has a blank tolerance, so all of these are refused.
        if (parts.size() != 2 || parts[1].trimmed().isEmpty())
            refuse(QStringLiteral("band"), bands[k], QStringLiteral("expected LEVEL:TOL"));
        in.levels[k] = floatOf(QStringLiteral("band"), parts[0]);
        in.tolerances[k] = floatOf(QStringLiteral("band"), parts[1]);
    }
    // toInt() needs no error check, since only "1", "2" and "4" get this far.
    const int zoom = choiceOf(parser, QStringLiteral("zoom"), {u"1"_qs, u"2"_qs, u"4"_qs}).toInt();

    QByteArray data;
    try {
        if (sphere) {
            // ShownBackground reads the palette, which is why RunCommandLine creates a GUI
            // application for --sphere.
            const QImage image = sphere::RenderSphere(sphere::SphereInputs::of(in, sphere::ShownBackground()));
            data = figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                     figures::SphereDescription(figure, zoom));
        } else if (format == u"csv") {
            // The table is made from the inputs alone, so --zoom and --cross do not change it.
            data = figures::MapValuesCsv(in);
        } else {
            // The map is drawn at its own size and stored in the figure before MapImage is given
            // that figure with the cross and the zoom.
            figure.image = figures::RenderMap(in);
            const bool cross = parser.isSet(QStringLiteral("cross"));
            data = figures::PngBytes(figures::MapImage(figure, cross, zoom), zoom,
                                     figures::MapDescription(figure, cross, zoom));
        }
    } catch (const rt::RuntimeError &error) {
        return arithmeticFailure(error);
    }
    return write(parser.value(QStringLiteral("o")), data);
}

int drawProfile(const QStringList &arguments)
{
    QCommandLineParser parser;
    addValueOption(parser, {QStringLiteral("axis")}, QStringLiteral("AXIS"), QStringLiteral("gradient"));
    addValueOption(parser, {QStringLiteral("model")}, QStringLiteral("MODEL"), QStringLiteral("glossy"));
    parse(parser, arguments);
    if (parser.isSet(QStringLiteral("help"))) {
        say(stdout, QString::fromUtf8(Usage));
        return 0;
    }
    // Reduced to a flag because two choices are possible; choiceOf has already refused anything
    // else. The same holds for the model, which has no "rocky" here.
    const bool angle = choiceOf(parser, QStringLiteral("axis"), {u"gradient"_qs, u"angle"_qs}) == u"angle";
    const bool matte = choiceOf(parser, QStringLiteral("model"), {u"glossy"_qs, u"matte"_qs}) == u"matte";
    const QString format = outputOf(parser, {u"png"_qs, u"svg"_qs});
    const auto inputs = figures::ProfileOf(angle ? profile::AxisAngle : profile::AxisGradient,
                                           matte ? profile::SectionMatte : profile::SectionGlossy,
                                           scaleOf(parser.value(QStringLiteral("scale"))),
                                           shareOf(parser.value(QStringLiteral("s"))),
                                           floatOf(QStringLiteral("n"), parser.value(QStringLiteral("n"))));
    QByteArray data;
    try {
        // The format comes from the file's suffix. A PNG is written at zoom 1, as this subcommand
        // has no --zoom option.
        data = format == u"svg" ? figures::ProfileSvg(inputs)
                                : figures::PngBytes(figures::ProfileImage(inputs), 1,
                                                    figures::ProfileDescription(inputs));
    } catch (const rt::RuntimeError &error) {
        return arithmeticFailure(error);
    }
    return write(parser.value(QStringLiteral("o")), data);
}

} // namespace

// An empty result tells the caller to open the window; a number means the command line has been
// dealt with and is the exit status.
std::optional<int> RunCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() < 2)
        return std::nullopt;
    const QString first = arguments[1];
    // Help and version are answered before any Qt application object exists, so they need no
    // display.
    if (first == u"--help" || first == u"-h") {
        say(stdout, QString::fromUtf8(Usage));
        return 0;
    }
    if (first == u"--version" || first == u"-v") {
        say(stdout, QStringLiteral("velinora %1\n").arg(QStringLiteral(VELINORA_VERSION)));
        return 0;
    }
    const bool subcommand = first == u"render" || first == u"profile";
    // Qt's own options (-platform, -style, ...) still go to the window.
    if (!subcommand && first.startsWith(u'-') && !first.startsWith(u"--"))
        return std::nullopt;
    // What is left is a plain word or a two-dash option other than --help and --version. Both end
    // with status 2 and open no window.
    if (!subcommand) {
        say(stderr, (first.startsWith(u'-') ? QStringLiteral("velinora: unknown option '%1'\n")
                                            : QStringLiteral("velinora: unknown command '%1'\n"))
                        .arg(first));
        return BadInput;
    }

    // Only this program's own lines go to standard error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        // Debug, info and warning messages from Qt are dropped; critical and fatal ones still come
        // through.
        if (type == QtCriticalMsg || type == QtFatalMsg)
            say(stderr, message + u'\n');
    });
    // The parser skips the first argument as the program's name. Folding the subcommand into it
    // turns "velinora", "render", "--s", "1" into "velinora render", "--s", "1"; otherwise
    // "render" would be refused as an unexpected argument.
    arguments.removeAt(1);
    arguments[0] += u' ' + first;
    try {
        // The kind of application must be settled before render parses anything, so --sphere is
        // looked for in the raw list. A flat map needs only QImage, which works without a GUI
        // application.
        if (first == u"render" && !arguments.contains(u"--sphere"_qs)) {
            QCoreApplication app(argc, argv);
            return render(arguments);
        }
        // Fonts and the palette need a GUI application, and no display is wanted.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt picks its platform plugin while this object is constructed, so the variable has to be
        // set before it.
        QGuiApplication app(argc, argv);
        // The sphere's background is the window's, from the palette.
        if (first == u"render")
            return render(arguments);
        return drawProfile(arguments);
    } catch (const BadArguments &bad) {
        say(stderr, QStringLiteral("velinora: ") + bad.message + u'\n');
        return BadInput;
    }
}
