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
#include <QFile>
#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace reflectance;

namespace {

// The command line's own texts are written in English.
class CommandLine {
    // Gives the free functions below a tr() without a QObject. The class name is the translation
    // context, and the context string at Statuses has to match it.
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// The two failing exit statuses. Statuses describes them to the user, so a change here needs one
// there.
constexpr int Failed = 1;
constexpr int BadInput = 2;

// "a, b or c".
QString listed(const QStringList &items)
{
    // No items give an empty text and one item gives itself; only from two on is there a last item
    // to set apart. "png" and "csv" give "png or csv".
    if (items.size() < 2)
        return items.join(QString());
    return CommandLine::tr("%1 or %2").arg(items.mid(0, items.size() - 1).join(QStringLiteral(", ")), items.back());
}

// The models --model takes, in the usage's form: "matte|glossy|rocky".
QString renderChoices() { return figures::ModelNames().join(u'|'); }
QString profileChoices() { return figures::SectionNames().join(u'|'); }
QStringList axisNames() { return {figures::AxisName(profile::AxisGradient), figures::AxisName(profile::AxisAngle)}; }

QString usage()
{
    // The three lists go in with one arg() call, which fills all the places at once, so nothing in
    // an inserted text is taken for a place marker.
    return CommandLine::tr("Usage: velinora                 the window\n"
                          "       velinora --help | --version\n"
                          "       velinora render --model %1 [--angle-p DEG] [--angle-q DEG]\n"
                          "                       [--scale V] [--s S] [--n N] [--band LEVEL:TOL]...\n"
                          "                       [--zoom 1|2|4] [--cross] -o FILE.png|FILE.csv\n"
                          "       velinora render --sphere --model ... (the options of render) -o FILE.png\n"
                          "       velinora profile [--axis %2] [--model %3] [--scale V]\n"
                          "                        [--s S] [--n N] -o FILE.png|FILE.svg\n"
                          "Numbers take '.' or ',' as the decimal separator. --scale is in points per\n"
                          "degree (default 0.873); --s 0 to 2 (0.5), --n (16); angles in degrees (0).\n"
                          "'velinora render --help' and 'velinora profile --help' list each option with\n"
                          "its default, and the exit statuses.\n"
                          "--language en|ru, anywhere on the line, sets the language of the window and\n"
                          "of the errors (the one last chosen in the window's menu, at first Russian).\n")
        .arg(renderChoices(), axisNames().join(u'|'), profileChoices());
}

// Only marked for translation here, since a constant is set up before any translator is installed.
// The help texts pass it through tr() when they are built.
const char *const Statuses =
    QT_TRANSLATE_NOOP("CommandLine", "Exit status:\n"
                                     "  0  the figure was written (or this help, or the version)\n"
                                     "  1  the arithmetic failed, or the file or this help could not be written\n"
                                     "  2  the command line was not understood\n"
                                     "No file is created or changed unless the status is 0.\n");

QString version() { return QStringLiteral("velinora %1\n").arg(QStringLiteral(VELINORA_VERSION)); }

// Input the window's fields would refuse: reported, status 2.
struct BadArguments {
    // Without the program's name and the line end: RunCommandLine adds both when it reports the
    // message.
    QString message;
};

// Converts to the encoding of the locale, which is what a terminal expects, and adds no line end
// of its own.
void say(FILE *stream, const QString &text) { std::fputs(text.toLocal8Bit().constData(), stream); }

// Help and version go to standard output; when they do not get there the
// status is 1, as GNU tools have it.
int print(const QString &text)
{
    // Cleared first, so that an error left by some earlier call is not reported as the reason of
    // this one.
    errno = 0;
    say(stdout, text);
    // Standard output may be buffered, so a full disk or a closed pipe can show only at the flush.
    // ferror also catches a write that failed before it.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    // The stream can be in error with errno still 0; a general input/output error stands in, so
    // that the message has a reason.
    const int error = errno != 0 ? errno : EIO;
    say(stderr, CommandLine::tr("velinora: write error: %1\n").arg(QString::fromLocal8Bit(std::strerror(error))));
    return Failed;
}

// Never returns, which is why the callers need no return value after it. The option is named
// without dashes: "o" is shown as -o and every other name with two, so "s" becomes --s.
[[noreturn]] void refuse(const QString &option, const QString &value, const QString &why)
{
    const QString dashes = option == u"o" ? QStringLiteral("-") : QStringLiteral("--");
    throw BadArguments{CommandLine::tr("invalid value '%1' for %2%3: %4").arg(value, dashes, option, why)};
}

QString whyUnreadable(const rt::RuntimeError &error)
{
    // A type mismatch means the text is no number at all; every other error number is reported as
    // a range error.
    return error.number() == rt::ErrorNumber::TypeMismatch ? CommandLine::tr("not a number")
                                                           : CommandLine::tr("out of range");
}

// text is the number; given, what the option was given, for the message.
float floatOf(const QString &option, const QString &text, const QString &given)
{
    // The two texts differ for a band: from "0.5:x" the number read is "x", but the message quotes
    // the whole "0.5:x" as the user typed it.
    try {
        return rt::toFloat(text);
    } catch (const rt::RuntimeError &error) {
        refuse(option, given, whyUnreadable(error));
    }
}

float floatOf(const QString &option, const QString &text) { return floatOf(option, text, text); }

// Reading the number and turning degrees into a slope can each fail. Both failures are reported
// with the text as typed, so they become status 2 before any drawing starts.
float slopeOf(const QString &option, const QString &text)
{
    const float degrees = floatOf(option, text);
    try {
        return SlopeOfDegrees(degrees);
    } catch (const rt::RuntimeError &error) {
        refuse(option, text, whyUnreadable(error));
    }
}

float scaleOf(const QString &text)
{
    // Kept as a double until MapScaleOfPointsPerDegree has made the map's own scale of it, so the
    // text is not rounded to float first.
    double pointsPerDegree;
    try {
        pointsPerDegree = rt::toDouble(text);
    } catch (const rt::RuntimeError &error) {
        refuse(QStringLiteral("scale"), text, whyUnreadable(error));
    }
    const auto scale = MapScaleOfPointsPerDegree(pointsPerDegree);
    // No scale comes back for a value that cannot be used. Zero is told apart only to give it a
    // message of its own.
    if (!scale)
        refuse(QStringLiteral("scale"), text, pointsPerDegree == 0 ? QStringLiteral("the scale cannot be 0")
                                                                   : CommandLine::tr("out of range"));
    return *scale;
}

float shareOf(const QString &text)
{
    const float s = floatOf(QStringLiteral("s"), text);
    // The float is tested, not the text, so the check sees the very value that the drawing will
    // use.
    if (!IsSpecularFractionAllowed(s))
        refuse(QStringLiteral("s"), text, CommandLine::tr("s must lie from 0 to 2"));
    return s;
}

// A subcommand's options, for the parser and for its help. The parser reads
// the arguments as bytes (Latin-1, one character a byte), so that a file name
// is known as the bytes given; values are decoded as file names are.
class Options {
public:
    // Keeps the list beside the parser because help() walks it again: QCommandLineParser offers no
    // way to read back the options added to it.
    explicit Options(QList<QCommandLineOption> options) : options_(std::move(options))
    {
        // Appended after the subcommand's own options, so help() lists these last. Help and
        // version are ordinary options here, not Qt's built-in ones, so that the parse() function
        // below decides what is printed and with which status.
        options_ << QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                                       CommandLine::tr("the file to write, of the kind that its name ends in"),
                                       QStringLiteral("FILE"))
                 << QCommandLineOption(QStringLiteral("language"),
                                       CommandLine::tr("the language of the errors, English or Russian; by default "
                                                       "the one last chosen in the window, at first Russian"),
                                       QStringLiteral("en|ru"))
                 << QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                       CommandLine::tr("prints this help and exits"))
                 << QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                       CommandLine::tr("prints the version and exits"));
        for (const QCommandLineOption &option : options_)
            parser_.addOption(option);
    }

    bool parse(const QByteArrayList &arguments)
    {
        QStringList bytes;
        for (const QByteArray &argument : arguments)
            bytes << QString::fromLatin1(argument);
        // QCommandLineParser::parse only reports success or failure, where process() would print
        // and exit by itself.
        return parser_.parse(bytes);
    }
    bool isSet(const QString &name) const { return parser_.isSet(name); }
    // The way back from Latin-1 is exact, so this gives the bytes of the command line, even those
    // that are not valid in a file name's encoding.
    QByteArray bytes(const QString &name) const { return parser_.value(name).toLatin1(); }
    // Gives the option's default when it was not on the line, and the last value when it was there
    // more than once: "--s 1 --s 2" reads as 2.
    QString value(const QString &name) const { return text(parser_.value(name)); }
    QStringList values(const QString &name) const { return texts(parser_.values(name)); }
    // Not decoded, since these are compared only with plain ASCII names.
    QStringList optionNames() const { return parser_.optionNames(); }
    QStringList unknownOptionNames() const { return texts(parser_.unknownOptionNames()); }
    QStringList positionalArguments() const { return texts(parser_.positionalArguments()); }
    QString errorText() const { return text(parser_.errorText()); }

    // One entry per option: its names and value, then what it does and its
    // default, wrapped at 79 columns.
    QString help() const
    {
        // Column is where the descriptions start, counted from 0; Width is the longest line
        // allowed, unless a single word is longer.
        constexpr qsizetype Column = 24, Width = 79;
        QString text;
        for (const QCommandLineOption &option : options_) {
            // -o beside --output, but --s for a one-letter name of its own, as the usage writes it.
            QStringList names;
            for (const QString &name : option.names())
                names << (name.size() == 1 && option.names().size() > 1 ? u"-"_qs : u"--"_qs) + name;
            QString line = QStringLiteral("  ") + names.join(QStringLiteral(", "));
            if (!option.valueName().isEmpty())
                line += u' ' + option.valueName();
            QStringList words = option.description().split(u' ');
            if (!option.defaultValues().isEmpty())
                words << CommandLine::tr("(default %1)").arg(option.defaultValues().join(u' '));
            // Two spaces at least must part the names from the description. "  -o, --output FILE"
            // has 19 characters and stays on the line; from 23 on the names get a line to
            // themselves.
            if (line.size() >= Column - 1) {
                text += line + u'\n';
                line.clear();
            }
            for (const QString &word : words) {
                // Wraps only a line that already holds a word of the description. Without the
                // first test a word too long for the width would leave an empty line before it.
                // The 1 counts the space between the words.
                if (line.size() > Column && line.size() + 1 + word.size() > Width) {
                    text += line + u'\n';
                    line.clear();
                }
                // A line shorter than Column is either the names or the empty start of a new line,
                // so padding it puts the word at the description's column in both cases.
                line = line.size() < Column ? line.leftJustified(Column) + word : line + u' ' + word;
            }
            text += line + u'\n';
        }
        return text;
    }

private:
    // Undoes the Latin-1 step of parse() and reads the bytes as a file name, so text outside ASCII
    // becomes readable again.
    static QString text(const QString &bytes) { return QFile::decodeName(bytes.toLatin1()); }
    static QStringList texts(const QStringList &bytes)
    {
        QStringList decoded;
        for (const QString &each : bytes)
            decoded << text(each);
        return decoded;
    }

    QList<QCommandLineOption> options_;
    QCommandLineParser parser_;
};

// Takes the value's name before the description, the other way round from Qt's constructor.
QCommandLineOption valueOption(const QString &name, const QString &valueName, const QString &description,
                               const QString &defaultValue = QString())
{
    return QCommandLineOption(name, description, valueName, defaultValue);
}

// This option and the next two are shared by render and profile, which keeps their names, help and
// defaults the same in both.
QCommandLineOption scaleOption()
{
    // The default is text and passes through scaleOf() like a value the user types, so it is read
    // and checked in the same way.
    return valueOption(QStringLiteral("scale"), QStringLiteral("V"),
                       CommandLine::tr("the scale of the map in points per degree of slope"), QStringLiteral("0.873"));
}

QCommandLineOption shareOption()
{
    return valueOption(QStringLiteral("s"), QStringLiteral("S"),
                       CommandLine::tr("the specular share of the glossy paint, 0 to 2"), QStringLiteral("0.5"));
}

QCommandLineOption sharpnessOption()
{
    return valueOption(QStringLiteral("n"), QStringLiteral("N"),
                       CommandLine::tr("the peak sharpness of the glossy paint"), QStringLiteral("16"));
}

QString choiceOf(const Options &parser, const QString &option, const QStringList &choices)
{
    // The comparison is exact, including case. An option that was left out yields its default,
    // which must therefore be among the choices, or be ruled out by the caller as render() does
    // for the model.
    const QString value = parser.value(option);
    if (!choices.contains(value))
        refuse(option, value, CommandLine::tr("expected %1").arg(choices.join(u'|')));
    return value;
}

// The name with each byte that is no part of a character (or is a control
// character) written as \xHH.
QString shownName(const QByteArray &name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size();) {
        const uchar lead = uchar(name[i]);
        // The length of a UTF-8 character as its first byte announces it. A stray continuation
        // byte also gets 2, but then fails the test below.
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        const QByteArray character = name.mid(i, length);
        // A character counts only if decoding and encoding it gives the same bytes, which a broken
        // or cut-off one does not. The bytes 61 ff 62 come out as a\xffb.
        if (lead >= 0x20 && lead != 0x7f && QFile::encodeName(QFile::decodeName(character)) == character) {
            shown += QFile::decodeName(character);
            i += length;
        } else {
            shown += QStringLiteral("\\x%1").arg(lead, 2, 16, QLatin1Char('0'));
            // Moves on by a single byte, not by the announced length, so that a good character
            // right after a bad byte is still shown as itself.
            ++i;
        }
    }
    return shown;
}

struct Output {
    QString path;
    // The suffix as the caller's list writes it, not as the file name does: "MAP.PNG" gives "png",
    // so later comparisons need no care about case.
    QString format;
};

// The output file and what its name asks for.
Output outputOf(const Options &parser, const QStringList &suffixes)
{
    // Tested here and not in the parser, so that a line asking for help or the version needs no
    // output file.
    if (!parser.isSet(QStringLiteral("o")))
        throw BadArguments{CommandLine::tr("missing -o FILE")};
    const QByteArray name = parser.bytes(QStringLiteral("o"));
    const QString path = QFile::decodeName(name);
    // A name that does not come back to its bytes would be written as another file.
    if (QFile::encodeName(path) != name)
        refuse(QStringLiteral("o"), shownName(name), CommandLine::tr("the name is not valid UTF-8"));
    for (const QString &suffix : suffixes) {
        if (path.endsWith(u'.' + suffix, Qt::CaseInsensitive))
            return {path, suffix};
    }
    QStringList dotted;
    for (const QString &suffix : suffixes)
        dotted << u'.' + suffix;
    // Reached only when no suffix matched; refuse() throws, so there is no return after it.
    refuse(QStringLiteral("o"), path, CommandLine::tr("FILE must end in %1").arg(listed(dotted)));
}

// The status when --help or --version answers the command line, wherever
// either stands and whatever else is wrong with it; none when the command is
// to run. Throws for a command line it cannot take.
std::optional<int> parse(Options &parser, const QByteArrayList &arguments, const QString &help)
{
    // The result is held back until help and version have been looked for, because the parser
    // keeps the option names it recognised even when the line as a whole is wrong.
    const bool parsed = parser.parse(arguments);
    for (const QString &name : parser.optionNames()) {
        // The names come as the user wrote them, in their order on the line, so both spellings are
        // tested, and the first of help and version wins.
        if (name == u"h" || name == u"help")
            return print(help);
        if (name == u"v" || name == u"version")
            return print(version());
    }
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString dashes = unknown.front().size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
            throw BadArguments{CommandLine::tr("unknown option '%1%2'").arg(dashes, unknown.front())};
        }
        QString error = parser.errorText();
        if (error.endsWith(u'.'))
            error.chop(1);
        // Makes Qt's sentence fit after "velinora: ": "Missing value after '--s'." becomes
        // "missing value after '--s'". The test for an empty text comes first because front()
        // needs a character.
        throw BadArguments{error.isEmpty() ? error : error.front().toLower() + error.mid(1)};
    }
    if (!parser.positionalArguments().isEmpty())
        throw BadArguments{CommandLine::tr("unexpected argument '%1'").arg(parser.positionalArguments().front())};
    return std::nullopt;
}

// The arithmetic failed as the window's render would report it.
int arithmeticFailure(const rt::RuntimeError &error)
{
    say(stderr, QStringLiteral("velinora: ") + rt::ErrorText(rt::ErrorForm::CommandLine, error) + u'\n');
    return Failed;
}

int write(const QString &path, const QByteArray &data)
{
    // WriteWhole gives back nothing on success and a description of the failure otherwise.
    if (const auto failure = figures::WriteWhole(path, data)) {
        // Reported under the program's own path and file access error, followed by the path and
        // the particular reason.
        const auto number = rt::ErrorNumber::PathFileAccess;
        const QString reason =
            failure->notRegularFile() ? CommandLine::tr("not a regular file") : failure->systemReason();
        const QString error = rt::ErrorText(rt::ErrorForm::CommandLine, int(number), rt::describe(number));
        say(stderr, QStringLiteral("velinora: %1: %2: %3\n").arg(error, path, reason));
        return Failed;
    }
    return 0;
}

QString startBands()
{
    QStringList bands;
    // Built from the same StartLevel and StartTolerance that render() fills its inputs from, so
    // the help shows the defaults really in use, in the LEVEL:TOL form the option takes.
    for (int k = 0; k < BandCount; ++k)
        bands << rt::floatToText(StartLevel(k)) + u':' + rt::floatToText(StartTolerance());
    return bands.join(u' ');
}

int render(const QByteArrayList &arguments)
{
    Options parser({
        valueOption(QStringLiteral("model"), QStringLiteral("MODEL"),
                    CommandLine::tr("the surface: %1 (required)").arg(listed(figures::ModelNames()))),
        valueOption(QStringLiteral("angle-p"), QStringLiteral("DEG"),
                    CommandLine::tr("the first slope angle of the source, in degrees"), QStringLiteral("0")),
        valueOption(QStringLiteral("angle-q"), QStringLiteral("DEG"),
                    CommandLine::tr("the second slope angle of the source, counted upwards"), QStringLiteral("0")),
        scaleOption(),
        shareOption(),
        sharpnessOption(),
        valueOption(QStringLiteral("band"), QStringLiteral("LEVEL:TOL"),
                    CommandLine::tr("replaces the next isoline band, at most %1 times (default %2)")
                        .arg(BandCount)
                        .arg(startBands())),
        valueOption(QStringLiteral("zoom"), QStringLiteral("1|2|4"),
                    CommandLine::tr("draws every pixel of the picture as a block of that side"), QStringLiteral("1")),
        QCommandLineOption(QStringLiteral("cross"), QStringLiteral("marks the source on the map's picture")),
        QCommandLineOption(QStringLiteral("sphere"),
                           CommandLine::tr("draws the lit sphere instead of the map, as a PNG")),
    });
    // The help names the models whose cos_e column stays empty. Taken from the Models table, the
    // list and its verb, "takes" or "take", follow a change there.
    QStringList withoutEmission;
    for (const ModelEntry &entry : Models) {
        if (!entry.needsEmission)
            withoutEmission << QString::fromLatin1(entry.name);
    }
    const QString help =
        CommandLine::tr("Usage: velinora render --model %1 [OPTION]... -o FILE.png|FILE.csv\n"
                       "       velinora render --sphere --model %1 [OPTION]... -o FILE.png\n"
                       "Draws the reflectance map that the window draws for the same values, as a\n"
                       "picture or as the numbers behind it, or with --sphere the lit sphere, with no\n"
                       "display.\n\nOptions:\n")
            .arg(renderChoices()) +
        parser.help() +
        CommandLine::tr("\nNumbers take '.' or ',' as the decimal separator.\n\n"
                       "A FILE ending in .png gets the picture, .csv the map's values: the header\n"
                       "x,y,p,q,cos_i,phi,zone,cos_e and one line per map pixel in row order, with\n"
                       "the pixel's column and row, p and q as the map computes them (q downward),\n"
                       "cos i, the brightness phi (empty in the self-shadowed zone), lit or shadow,\n"
                       "and cos e, the emission term the brightness used (empty for %1, which\n"
                       "%2 none); '.' is the decimal separator and every number reads back to\n"
                       "the same double.\n\n")
            .arg(listed(withoutEmission),
                 withoutEmission.size() == 1 ? CommandLine::tr("takes") : CommandLine::tr("take")) +
        CommandLine::tr(Statuses);
    // Comes before the checks on the model and the output, so "render --help" is answered without
    // either.
    if (const auto answered = parse(parser, arguments, help))
        return *answered;
    if (!parser.isSet(QStringLiteral("model")))
        throw BadArguments{CommandLine::tr("missing --model")};
    const QString model = choiceOf(parser, QStringLiteral("model"), figures::ModelNames());
    const bool sphere = parser.isSet(QStringLiteral("sphere"));
    // The CSV holds the map's values, so a sphere can only be written as a picture; "--sphere -o
    // x.csv" is refused with a message that names .png alone.
    const Output output = sphere ? outputOf(parser, {u"png"_qs}) : outputOf(parser, {u"png"_qs, u"csv"_qs});
    if (sphere && parser.isSet(QStringLiteral("cross")))
        throw BadArguments{CommandLine::tr("--cross marks the map only, not the sphere")};

    // Carries both the slopes as the user gave them and the inputs the renderer works from; the
    // descriptions put into the pictures are made from the whole figure.
    figures::MapFigure figure;
    MapInputs &in = figure.inputs;
    // Dereferenced without a test: choiceOf() let through only a name from ModelNames().
    in.model = *figures::ModelNamed(model);
    in.width = MapSide;
    in.height = MapSide;
    figure.slopeP = slopeOf(QStringLiteral("angle-p"), parser.value(QStringLiteral("angle-p")));
    figure.slopeQ = slopeOf(QStringLiteral("angle-q"), parser.value(QStringLiteral("angle-q")));
    // The second angle is counted upwards on the command line while the map's q runs downwards, so
    // the source is converted to the map's frame before it becomes an input.
    std::tie(in.sourceP, in.sourceQ) = SourceInMapFrame(figure.slopeP, figure.slopeQ, 1);
    in.mapScale = scaleOf(parser.value(QStringLiteral("scale")));
    in.specularFraction = shareOf(parser.value(QStringLiteral("s")));
    // Only has to be a number that fits a float. If the brightness formula then leaves its range,
    // that shows as a RuntimeError while drawing, with status 1 and not 2.
    in.peakSharpness = floatOf(QStringLiteral("n"), parser.value(QStringLiteral("n")));
    // Every band gets its starting value first, and the --band options then replace them from the
    // front. With two of them, bands 0 and 1 change and the others keep their start.
    for (int k = 0; k < BandCount; ++k) {
        in.levels[k] = StartLevel(k);
        in.tolerances[k] = StartTolerance();
    }
    const QStringList bands = parser.values(QStringLiteral("band"));
    // With too many bands the message quotes the first one in excess, whose index is BandCount.
    if (bands.size() > BandCount)
        refuse(QStringLiteral("band"), bands[BandCount], QStringLiteral("at most %1 bands").arg(BandCount));
    for (qsizetype k = 0; k < bands.size(); ++k) {
        const QStringList parts = bands[k].split(u':');
        // Asks for exactly one colon with something on both sides: "0.5", "0.5:" and "1:2:3" are
        // all refused with the expected form, before either number is read.
        if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
            refuse(QStringLiteral("band"), bands[k], QStringLiteral("expected LEVEL:TOL"));
        in.levels[k] = floatOf(QStringLiteral("band"), parts[0], bands[k]);
        in.tolerances[k] = floatOf(QStringLiteral("band"), parts[1], bands[k]);
    }
    // choiceOf() allows only the three numerals, so toInt() cannot fail here.
    const int zoom = choiceOf(parser, QStringLiteral("zoom"), {u"1"_qs, u"2"_qs, u"4"_qs}).toInt();

    // The whole file is made in memory first. A failure in the arithmetic returns before write()
    // is called, and so leaves an existing file as it was.
    QByteArray data;
    try {
        if (sphere) {
            // The background comes from the application's palette, which is why RunCommandLine
            // sets up a QGuiApplication whenever --sphere is given.
            const QImage image = sphere::RenderSphere(sphere::SphereInputs::of(in, sphere::ShownBackground()));
            data = figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                     figures::SphereDescription(figure, zoom));
        } else if (output.format == u"csv") {
            // Only the inputs count for the values; --zoom and --cross are checked but change
            // nothing in a CSV file.
            data = figures::MapValuesCsv(in);
        } else {
            // Stored in the figure because MapImage takes its pixels from there, so it has to be
            // rendered before that call.
            figure.image = figures::RenderMap(in);
            const bool cross = parser.isSet(QStringLiteral("cross"));
            data = figures::PngBytes(figures::MapImage(figure, cross, zoom), zoom,
                                     figures::MapDescription(figure, cross, zoom));
        }
    } catch (const rt::RuntimeError &error) {
        // A RuntimeError that gets here comes from the drawing; those raised while reading options
        // were already turned into BadArguments.
        return arithmeticFailure(error);
    }
    return write(output.path, data);
}

// "the glossy paint or of the matte surface", the sections by their codes.
QString sectionPhrases()
{
    QStringList phrases;
    for (const QString &name : figures::SectionNames())
        phrases << QString::fromLatin1(EntryOf(*figures::ModelNamed(name)).phrase);
    // Starts at the second phrase, since the text this is put into already says "the section of"
    // before the first.
    for (qsizetype k = 1; k < phrases.size(); ++k)
        phrases[k] = CommandLine::tr("of %1").arg(phrases[k]);
    return listed(phrases);
}

int drawProfile(const QByteArrayList &arguments)
{
    // Every option of its own has a default, so -o is the only one the user must give.
    Options parser({
        valueOption(QStringLiteral("axis"), QStringLiteral("AXIS"),
                    CommandLine::tr("plots against the gradient p or the slope angle: %1").arg(listed(axisNames())),
                    figures::AxisName(profile::AxisGradient)),
        valueOption(QStringLiteral("model"), QStringLiteral("MODEL"),
                    CommandLine::tr("the section of %1: %2").arg(sectionPhrases(), listed(figures::SectionNames())),
                    figures::SectionName(profile::SectionGlossy)),
        scaleOption(),
        shareOption(),
        sharpnessOption(),
    });
    const QString help =
        CommandLine::tr("Usage: velinora profile [OPTION]... -o FILE.png|FILE.svg\n"
                       "Draws the brightness along the p axis for a source in the viewer's direction,\n"
                       "as the window's side panel does, with no display.\n\nOptions:\n") +
        parser.help() +
        CommandLine::tr("\nNumbers take '.' or ',' as the decimal separator.\n\n"
                       "A FILE ending in .png gets the picture, .svg the plot as vector lines.\n\n") +
        CommandLine::tr(Statuses);
    if (const auto answered = parse(parser, arguments, help))
        return *answered;
    // The axis is recognised by its name, the same AxisName that the choices and the default are
    // made of, so renaming it in one place is enough.
    const bool angle =
        choiceOf(parser, QStringLiteral("axis"), axisNames()) == figures::AxisName(profile::AxisAngle);
    // Limited to SectionNames(), a list of its own beside ModelNames(), because profileSection is
    // read from this model's entry below.
    const Model model = *figures::ModelNamed(choiceOf(parser, QStringLiteral("model"), figures::SectionNames()));
    const Output output = outputOf(parser, {u"png"_qs, u"svg"_qs});
    const auto inputs = figures::ProfileOf(angle ? profile::AxisAngle : profile::AxisGradient,
                                           EntryOf(model).profileSection,
                                           scaleOf(parser.value(QStringLiteral("scale"))),
                                           shareOf(parser.value(QStringLiteral("s"))),
                                           floatOf(QStringLiteral("n"), parser.value(QStringLiteral("n"))));
    QByteArray data;
    try {
        // The SVG is made straight from the inputs; the PNG is drawn as an image at its natural
        // size, hence the 1, with a description stored beside the pixels.
        data = output.format == u"svg" ? figures::ProfileSvg(inputs)
                                       : figures::PngBytes(figures::ProfileImage(inputs), 1,
                                                           figures::ProfileDescription(inputs));
    } catch (const rt::RuntimeError &error) {
        return arithmeticFailure(error);
    }
    return write(output.path, data);
}

} // namespace

// Gives no value when the window should open and the exit status otherwise. A line without a
// subcommand is settled first; render and profile then run inside one try block, so that a
// BadArguments thrown at any depth ends as a message and status 2.
std::optional<int> RunCommandLine(int argc, char *argv[], Language language)
{
    // Copied before an application object exists, because Qt's constructors take the options they
    // know out of argv.
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    // The program's name alone opens the window.
    if (arguments.size() < 2)
        return std::nullopt;
    const QByteArray first = arguments[1];
    // A subcommand counts only as the first argument; "velinora -o x.png render" is not taken for
    // one.
    const bool subcommand = first == "render" || first == "profile";
    if (!subcommand) {
        // Also after Qt's own options, which would otherwise open the window.
        for (const QByteArray &argument : arguments.mid(1)) {
            if (argument == "--help" || argument == "-h") {
                // Enough for the translated text and needs no display, so help also works on a
                // machine without one.
                const QCoreApplication app(argc, argv);
                const Translation translation(language, QtTexts::Left);
                return print(usage());
            }
            // Needs neither an application nor a translation, as version() has no translated
            // words.
            if (argument == "--version" || argument == "-v")
                return print(version());
        }
        // Qt's own options (-platform, -style, ...) still go to the window.
        if (first.startsWith('-') && !first.startsWith("--"))
            return std::nullopt;
        // What remains is an unknown word or an option with two dashes, and the first character
        // decides which of the two messages is printed.
        const QCoreApplication app(argc, argv);
        const Translation translation(language, QtTexts::Left);
        say(stderr, (first.startsWith('-') ? CommandLine::tr("velinora: unknown option '%1'\n")
                                           : CommandLine::tr("velinora: unknown command '%1'\n"))
                        .arg(QFile::decodeName(first)));
        return BadInput;
    }

    // Only this program's own lines go to standard error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        // Debug, information and warning messages from Qt and from this program are dropped;
        // critical and fatal ones still get through.
        if (type == QtCriticalMsg || type == QtFatalMsg)
            say(stderr, message + u'\n');
    });
    // The parser skips the first argument as the program's name, so the subcommand is moved into
    // it: "velinora render --cross" is parsed as "velinora render" and "--cross".
    arguments.removeAt(1);
    arguments[0] += ' ' + first;
    try {
        // The raw arguments are searched because the kind of application has to be chosen before
        // render() parses the options.
        if (first == "render" && !arguments.contains("--sphere")) {
            // Declared before the translation, and so destroyed after it.
            QCoreApplication app(argc, argv);
            const Translation translation(language, QtTexts::Left);
            return render(arguments);
        }
        // Fonts and the palette need a GUI application, and no display is wanted.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Reads the platform's name while it is being built, so the variable above has to be set
        // first.
        QGuiApplication app(argc, argv);
        const Translation translation(language, QtTexts::Left);
        // The sphere's background is the window's, from the palette.
        if (first == "render")
            return render(arguments);
        return drawProfile(arguments);
    } catch (const BadArguments &bad) {
        // The application and the translation are already gone here, which does no harm: the
        // message was put into the user's language where it was thrown.
        say(stderr, QStringLiteral("velinora: ") + bad.message + u'\n');
        return BadInput;
    }
}
