// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/commandline.h"

#include "runtime/language.h"

#include "commands/commandoptions.h"
#include "commands/imagecommand.h"
#include "commands/photoscommand.h"
#include "commands/recovercommand.h"
#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/mapfigure.h"
#include "figures/profilefigure.h"
#include "reflectance/fieldvalues.h"
#include "runtime/runtime.h"
#include "sphere/sphere.h"
#include "surface/surface.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

using namespace reflectance;
using namespace cli;

namespace {

// The models --model takes, in the usage's form: "matte|glossy|rocky".
QString renderChoices() { return figures::ModelNames().join(u'|'); }
QString profileChoices() { return figures::SectionNames().join(u'|'); }
QString surfaceChoices()
{
    QStringList names;
    for (const surface::ShapeEntry &entry : surface::Shapes)
        names << QString::fromLatin1(entry.name);
    return names.join(u'|');
}
QStringList axisNames() { return {figures::AxisName(profile::AxisGradient), figures::AxisName(profile::AxisAngle)}; }

QString usage()
{
    return QStringLiteral("Usage: velinora                 the window\n"
                          "       velinora --help | --version\n"
                          "       velinora render --model %1 [--angle-p DEG] [--angle-q DEG]\n"
                          "                       [--scale V] [--s S] [--n N] [--band LEVEL:TOL]...\n"
                          "                       [--zoom 1|2|4] [--cross] -o FILE.png|FILE.csv\n"
                          "       velinora render --sphere --model ... (the options of render) -o FILE.png\n"
                          "       velinora profile [--axis %2] [--model %3] [--scale V]\n"
                          "                        [--s S] [--n N] -o FILE.png|FILE.svg\n"
                          "       velinora image --surface %4|FILE.png\n"
                          "                      [--size N] [--height-scale K] [--cast-shadows]\n"
                          "                      --model ... (the options of render but --scale and\n"
                          "                      --cross)\n"
                          "                      -o FILE.png|FILE.csv\n"
                          "       velinora recover --surface ... [--size N] [--height-scale K]\n"
                          "                        --model ... [--s S] [--n N] --source A:B --source A:B\n"
                          "                        --source A:B [--noise SIGMA] [--seed K] [--quantize]\n"
                          "                        [--normals-out FILE.csv] -o FILE.png|FILE.csv\n"
                          "       velinora recover ... (the options of recover) --integrate %5\n"
                          "                        [--from-true-gradients]\n"
                          "                        -o FILE.png|FILE.csv|FILE.obj|FILE.ply\n"
                          "       velinora photos --image FILE ... (K times, or --images 'GLOB')\n"
                          "                       (--lights FILE.txt |\n"
                          "                        --chrome FILE ... --chrome-mask FILE.png)\n"
                          "                       [--mask FILE.png] [--shadow T] [--saturation T]\n"
                          "                       [--gamma G] [--lights-out FILE.txt]\n"
                          "                       [--normals-out FILE.csv] [--integrate %5]\n"
                          "                       -o FILE.png|FILE.csv|FILE.obj|FILE.ply\n"
                          "Numbers take '.' or ',' as the decimal separator. --scale is in points per\n"
                          "degree (default 0.873); --s 0 to 2 (0.5), --n (16); angles in degrees (0).\n"
                          "'velinora render --help', 'velinora profile --help', 'velinora image --help',\n"
                          "'velinora recover --help' and 'velinora photos --help' list each option with\n"
                          "its default, and the exit statuses.\n"
                          "--language en|ru, anywhere on the line, sets the language of the window and\n"
                          "of the errors (the one last chosen in the window's menu, at first Russian).\n")
        .arg(renderChoices(), axisNames().join(u'|'), profileChoices(), surfaceChoices(), integrationNames().join(u'|'));
}

int render(const QByteArrayList &arguments)
{
    Options parser(lightOptions(true) + QList<QCommandLineOption>{
        QCommandLineOption(QStringLiteral("cross"), QStringLiteral("marks the source on the map's picture")),
        QCommandLineOption(QStringLiteral("sphere"),
                           QStringLiteral("draws the lit sphere instead of the map, as a PNG")),
    });
    QStringList withoutEmission;
    for (const ModelEntry &entry : Models) {
        if (!entry.needsEmission)
            withoutEmission << QString::fromLatin1(entry.name);
    }
    const QString help =
        QStringLiteral("Usage: velinora render --model %1 [OPTION]... -o FILE.png|FILE.csv\n"
                       "       velinora render --sphere --model %1 [OPTION]... -o FILE.png\n"
                       "Draws the reflectance map that the window draws for the same values, as a\n"
                       "picture or as the numbers behind it, or with --sphere the lit sphere, with no\n"
                       "display.\n\nOptions:\n")
            .arg(renderChoices()) +
        parser.help() +
        QStringLiteral("\nNumbers take '.' or ',' as the decimal separator.\n\n"
                       "A FILE ending in .png gets the picture, .csv the map's values: the header\n"
                       "x,y,p,q,cos_i,phi,zone,cos_e and one line per map pixel in row order, with\n"
                       "the pixel's column and row, p and q as the map computes them (q downward),\n"
                       "cos i, the brightness phi (empty in the self-shadowed zone), lit or shadow,\n"
                       "and cos e, the emission term the brightness used (empty for %1, which\n"
                       "%2 none); '.' is the decimal separator and every number reads back to\n"
                       "the same double.\n\n")
            .arg(listed(withoutEmission),
                 withoutEmission.size() == 1 ? QStringLiteral("takes") : QStringLiteral("take")) +
        QString::fromUtf8(Statuses);
    if (const auto answered = parse(parser, arguments, help))
        return *answered;
    figures::MapFigure figure;
    MapInputs &in = figure.inputs;
    in.model = modelOf(parser);
    const bool sphere = parser.isSet(QStringLiteral("sphere"));
    const Output output = sphere ? outputOf(parser, {u"png"_qs}) : outputOf(parser, {u"png"_qs, u"csv"_qs});
    if (sphere && parser.isSet(QStringLiteral("cross")))
        throw BadArguments{QStringLiteral("--cross marks the map only, not the sphere")};
    in.width = MapSide;
    in.height = MapSide;
    readSource(parser, figure);
    in.mapScale = scaleOf(parser.value(QStringLiteral("scale")));
    readPaintAndBands(parser, in);
    const int zoom = zoomOf(parser);

    QByteArray data;
    try {
        if (sphere) {
            const QImage image = sphere::RenderSphere(sphere::SphereInputs::of(in, sphere::ShownBackground()));
            data = figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                     figures::SphereDescription(figure, zoom));
        } else if (output.format == u"csv") {
            data = figures::MapValuesCsv(in);
        } else {
            figure.image = figures::RenderMap(in);
            const bool cross = parser.isSet(QStringLiteral("cross"));
            data = figures::PngBytes(figures::MapImage(figure, cross, zoom), zoom,
                                     figures::MapDescription(figure, cross, zoom));
        }
    } catch (const rt::RuntimeError &error) {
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
    for (qsizetype k = 1; k < phrases.size(); ++k)
        phrases[k] = QStringLiteral("of ") + phrases[k];
    return listed(phrases);
}

int drawProfile(const QByteArrayList &arguments)
{
    Options parser({
        valueOption(QStringLiteral("axis"), QStringLiteral("AXIS"),
                    QStringLiteral("plots against the gradient p or the slope angle: %1").arg(listed(axisNames())),
                    figures::AxisName(profile::AxisGradient)),
        valueOption(QStringLiteral("model"), QStringLiteral("MODEL"),
                    QStringLiteral("the section of %1: %2").arg(sectionPhrases(), listed(figures::SectionNames())),
                    figures::SectionName(profile::SectionGlossy)),
        scaleOption(),
        shareOption(),
        sharpnessOption(),
    });
    const QString help =
        QStringLiteral("Usage: velinora profile [OPTION]... -o FILE.png|FILE.svg\n"
                       "Draws the brightness along the p axis for a source in the viewer's direction,\n"
                       "as the window's side panel does, with no display.\n\nOptions:\n") +
        parser.help() +
        QStringLiteral("\nNumbers take '.' or ',' as the decimal separator.\n\n"
                       "A FILE ending in .png gets the picture, .svg the plot as vector lines.\n\n") +
        QString::fromUtf8(Statuses);
    if (const auto answered = parse(parser, arguments, help))
        return *answered;
    const bool angle =
        choiceOf(parser, QStringLiteral("axis"), axisNames()) == figures::AxisName(profile::AxisAngle);
    const Model model = *figures::ModelNamed(choiceOf(parser, QStringLiteral("model"), figures::SectionNames()));
    const Output output = outputOf(parser, {u"png"_qs, u"svg"_qs});
    const auto inputs = figures::ProfileOf(angle ? profile::AxisAngle : profile::AxisGradient,
                                           EntryOf(model).profileSection,
                                           scaleOf(parser.value(QStringLiteral("scale"))),
                                           shareOf(parser.value(QStringLiteral("s"))),
                                           floatOf(QStringLiteral("n"), parser.value(QStringLiteral("n"))));
    QByteArray data;
    try {
        data = output.format == u"svg" ? figures::ProfileSvg(inputs)
                                       : figures::PngBytes(figures::ProfileImage(inputs), 1,
                                                           figures::ProfileDescription(inputs));
    } catch (const rt::RuntimeError &error) {
        return arithmeticFailure(error);
    }
    return write(output.path, data);
}

} // namespace

std::optional<int> RunCommandLine(int argc, char *argv[], Language language)
{
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    if (arguments.size() < 2)
        return std::nullopt;
    const QByteArray first = arguments[1];
    const bool subcommand =
        first == "render" || first == "profile" || first == "image" || first == "recover" || first == "photos";
    if (!subcommand) {
        // Also after Qt's own options, which would otherwise open the window.
        for (const QByteArray &argument : arguments.mid(1)) {
            if (argument == "--help" || argument == "-h") {
                const QCoreApplication app(argc, argv);
                const Translation translation(language, QtTexts::Left);
                return print(usage());
            }
            if (argument == "--version" || argument == "-v")
                return print(version());
        }
        // Qt's own options (-platform, -style, ...) still go to the window.
        if (first.startsWith('-') && !first.startsWith("--"))
            return std::nullopt;
        const QCoreApplication app(argc, argv);
        const Translation translation(language, QtTexts::Left);
        say(stderr, (first.startsWith('-') ? QStringLiteral("velinora: unknown option '%1'\n")
                                           : QStringLiteral("velinora: unknown command '%1'\n"))
                        .arg(QFile::decodeName(first)));
        return BadInput;
    }

    // Only this program's own lines go to standard error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            say(stderr, message + u'\n');
    });
    arguments.removeAt(1);
    arguments[0] += ' ' + first;
    try {
        if (first == "render" && !arguments.contains("--sphere")) {
            QCoreApplication app(argc, argv);
            const Translation translation(language, QtTexts::Left);
            return render(arguments);
        }
        if (first == "image") {
            QCoreApplication app(argc, argv);
            const Translation translation(language, QtTexts::Left);
            return RunImageCommand(arguments);
        }
        if (first == "recover" || first == "photos") {
            QCoreApplication app(argc, argv);
            const Translation translation(language, QtTexts::Left);
            return first == "photos" ? RunPhotos(arguments) : RunRecoverCommand(arguments);
        }
        // Fonts and the palette need a GUI application, and no display is wanted.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const Translation translation(language, QtTexts::Left);
        // The sphere's background is the window's, from the palette.
        if (first == "render")
            return render(arguments);
        return drawProfile(arguments);
    } catch (const BadArguments &bad) {
        say(stderr, QStringLiteral("velinora: ") + bad.message + u'\n');
        return BadInput;
    }
}
