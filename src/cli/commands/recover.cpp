// SPDX-License-Identifier: GPL-3.0-or-later
// velinora recover: a surface imaged under 3 to 12 sources, every pixel's
// orientation recovered from its brightnesses, the recovered normals,
// their values or the heights integrated from them into a file and the
// error's figures on a line each.
#include "commands/commandoptions.h"
#include "commands/subcommands.h"

#include "figures/description.h"
#include "figures/figurefile.h"
#include "heights/heightfiles.h"
#include "heights/integrate.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/inputranges.h"
#include "stereo/stereo.h"
#include "surface/surface.h"

#include <QFile>

#include <cmath>

using namespace reflectance;

namespace cli {

namespace {

// Writes the window's starting sources in the A:B form that --source takes, with a space between
// them, so that the help shows values that can be typed back one by one. They are read from
// StartSources each time, so the help follows that table when it changes.
QString startSources()
{
    QStringList sources;
    for (const recovery::SourceAngles &source : recovery::StartSources)
        sources << rt::floatToText(source.a) + u':' + rt::floatToText(source.b);
    return sources.join(u' ');
}

// Turns the --source options into angles in the order given, or throws. The tests go from the
// outside in: the number of options, the shape of each text, each angle by itself, and last the
// directions together, since SourcesFaultOf needs the whole list. A caller therefore gets between
// FewestSources and MostSources entries that have passed all of them.
recovery::SourceList sourcesOf(const Options &parser)
{
    // An option that was not given yields an empty list, so a missing --source is refused by the
    // same count test, with "not 0" in the message.
    const QStringList given = parser.values(QStringLiteral("source"));
    if (given.size() < recovery::FewestSources || given.size() > recovery::MostSources)
        throw BadArguments{QStringLiteral("expected --source A:B %1 to %2 times, not %3")
                               .arg(recovery::FewestSources)
                               .arg(recovery::MostSources)
                               .arg(given.size())};
    recovery::SourceList sources;
    for (const QString &text : given) {
        // The split keeps empty parts, so counting them is not enough: "30" gives one part and
        // "1:2:3" three, but "30:" gives two with nothing in the second. A part of blanks alone
        // counts as nothing too.
        const QStringList parts = text.split(u':');
        if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
            refuse(QStringLiteral("source"), text, QStringLiteral("expected A:B, two angles in degrees"));
        // Read as the angle fields are, and refused where their slopes are.
        sources.push_back({floatOf(QStringLiteral("source"), parts[0], text),
                           floatOf(QStringLiteral("source"), parts[1], text)});
        // The slopes are dropped, as the two calls are made for what they refuse. The list keeps
        // degrees, and RunRecover turns them into slopes where it needs them.
        slopeOf(QStringLiteral("source"), parts[0], text);
        slopeOf(QStringLiteral("source"), parts[1], text);
    }
    // An empty optional means the set can be used. The numbers first and second are read for the
    // kind Same alone; a fault of another kind falls through to the message about the plane.
    if (const auto fault = recovery::SourcesFaultOf(sources)) {
        // With exactly the fewest sources none can be spared, so the messages speak of three; with
        // more of them they speak of different sources or of all the directions.
        const bool three = sources.size() == recovery::FewestSources;
        if (fault->kind == recovery::SourcesFault::Same)
            throw BadArguments{QStringLiteral("sources %1 and %2 shine from the same direction: %3 are needed")
                                   .arg(fault->first)
                                   .arg(fault->second)
                                   .arg(three ? QStringLiteral("three different sources") : QStringLiteral("different sources"))};
        // A matte brightness is the albedo times the dot product of normal and source direction.
        // When all directions lie in one plane, the part of the normal at right angles to that
        // plane changes no brightness, so nothing in the images could give it back.
        throw BadArguments{three ? QStringLiteral("the directions of the three sources lie in one plane (or nearly): "
                                                  "three brightnesses cannot tell an orientation")
                                 : QStringLiteral("the directions of all the sources lie in one plane (or nearly): "
                                                  "their brightnesses cannot tell an orientation")};
    }
    return sources;
}

// The one place the recovered orientations come from.
struct Recovered {
    // Kept beside the result because the CSV of values is made from both.
    recovery::StereoImages images;
    recovery::Recovery recovery;
};

// Images the field, then recovers from those images with the same inputs, so that model, sources
// and noise agree between the two steps. Recover is handed the images and not the field.
// RunRecover calls this inside its try, where an rt::RuntimeError becomes an exit status.
Recovered recover(const surface::HeightField &field, const recovery::StereoInputs &in)
{
    Recovered out;
    out.images = recovery::ImageUnder(field, in);
    out.recovery = recovery::Recover(out.images, in);
    return out;
}

} // namespace

// The seven leading spaces are the width of "Usage: ", so the lines stand under a first one that
// begins with it. The method names come from integrationNames, the list that --integrate is
// checked against.
QString RecoverUsage()
{
    return QStringLiteral("       velinora recover --surface ... [--size N] [--height-scale K]\n"
                          "                        --model ... [--s S] [--n N] --source A:B --source A:B\n"
                          "                        --source A:B [--source A:B]... [--noise SIGMA]\n"
                          "                        [--seed K] [--quantize]\n"
                          "                        [--normals-out FILE.csv] -o FILE.png|FILE.csv\n"
                          "       velinora recover ... (the options of recover) --integrate %1\n"
                          "                        [--from-true-gradients]\n"
                          "                        -o FILE.png|FILE.csv|FILE.obj|FILE.ply\n")
        .arg(integrationNames().join(u'|'));
}

// Works in three stages: it reads and checks the options, makes the output's bytes in memory, and
// hands them to write in one call at the end. A failure in the first two stages therefore leaves
// no file behind. Options that do not fit together are thrown as BadArguments, while a computation
// that fails is returned as a status.
int RunRecover(const QByteArrayList &arguments)
{
    Options parser(surfaceOptions() + QList<QCommandLineOption>{
        modelOption(),
        shareOption(),
        sharpnessOption(),
        valueOption(QStringLiteral("source"), QStringLiteral("A:B"),
                    QStringLiteral("a source's two slope angles in degrees, each strictly between -90 and 90, "
                                   "b counted upwards, as the main window's angle fields take them; %1 to %2 "
                                   "times (the window starts at %3)")
                        .arg(recovery::FewestSources)
                        .arg(recovery::MostSources)
                        .arg(startSources())),
    } + noiseOptions() + QList<QCommandLineOption>{
        valueOption(QStringLiteral("normals-out"), QStringLiteral("FILE.csv"),
                    QStringLiteral("also writes the values, as -o FILE.csv does")),
        valueOption(QStringLiteral("integrate"), QStringLiteral("METHOD"),
                    QStringLiteral("integrates the recovered orientations into heights by %1 and writes "
                                   "the heights instead of the normals")
                        .arg(listed(integrationNames()))),
        QCommandLineOption(QStringLiteral("from-true-gradients"),
                           QStringLiteral("integrates the surface's true orientations instead, to try the "
                                          "method alone; only with --integrate")),
    });
    // The names go into the first literal only, because arg binds to it before + joins the rest.
    // The text of parser.help() and the percent signs further down are thus never searched for
    // place markers. All of it is built ahead of parse, which takes it as an argument.
    const QString help =
        QStringLiteral("Usage: velinora recover --surface %1|FILE.png\n"
                       "                        --model %2\n"
                       "                        --source A:B --source A:B --source A:B\n"
                       "                        [--source A:B]... [OPTION]... -o FILE.png|FILE.csv\n"
                       "       velinora recover ... --integrate %3 [--from-true-gradients]\n"
                       "                        -o FILE.png|FILE.csv|FILE.obj|FILE.ply\n"
                       "Images a surface under 3 to 12 sources, recovers every pixel's orientation\n"
                       "from its brightnesses through the model (photometric stereo), writes\n"
                       "the recovered normals or their values and prints the angular error against\n"
                       "the true orientations on one line:\n"
                       "  recovered R of D pixels (unlit U, ambiguous A, no fit F); angular error\n"
                       "  mean M°, median M°, p95 P°, max X°\n"
                       "(D the pixels of the surface, R those recovered, U, A and F those not, each\n"
                       "error in degrees with four decimals; \"no angular error\" where none is\n"
                       "recovered).\n\n"
                       "Options:\n")
            .arg(shapeNames().join(u'|'), figures::ModelNames().join(u'|'), integrationNames().join(u'|')) +
        parser.help() +
        QStringLiteral("\nNumbers take '.' or ',' as the decimal separator.\n\n"
                       "The matte surface is recovered by the closed form (the normal times the\n"
                       "albedo is the inverse of the matrix of the unit source directions applied to\n"
                       "the three brightnesses; with more sources, the least squares over the\n"
                       "brightnesses above the shadow's level and below 1, of which three whose\n"
                       "sources are not in one plane are needed); the glossy paint, the rocky\n"
                       "surface and a matte pixel whose brightnesses clipped at 1 leave too few by\n"
                       "the orientation whose brightnesses come nearest, searched over a grid of\n"
                       "slope angles and refined. A brightness within three times the noise of 0 is\n"
                       "taken for a shadow, and a pixel the fit cannot take for one (the search: a\n"
                       "single one) is unlit; one that more than one orientation fits within the\n"
                       "noise is ambiguous; one that no orientation fits within the noise (a\n"
                       "chi-square bound of K - 2 degrees of freedom, K the sources) has no fit;\n"
                       "none is guessed.\n\n"
                       "A FILE ending in .png gets the recovered normals, each (n + 1) / 2 * 255 of\n"
                       "the unit normal with x to the right, y upward and z toward the viewer; unlit\n"
                       "pixels black, ambiguous ones magenta, those with no fit grey, off the surface\n"
                       "white. A FILE ending in .csv gets the values: the header\n"
                       "x,y,p,q,p_true,q_true,error_deg,status and one line per pixel of the surface\n"
                       "in row order, with the pixel's column and row, the recovered gradient (q\n"
                       "downward, empty where not recovered), the true one, the angular error in\n"
                       "degrees (empty where not recovered) and recovered, unlit, ambiguous or\n"
                       "no-fit; '.' is the decimal separator and every number reads back to the same\n"
                       "value.\n\n"
                       "With --integrate the orientations become heights, and a second line follows\n"
                       "the first:\n"
                       "  heights (METHOD): rms R (S% of range), max X\n"
                       "the RMS and the largest difference from the true heights after taking away\n"
                       "their mean difference over the surface, R also as a share of the true range,\n"
                       "each to three significant digits. fft is Frankot-Chellappa over the whole\n"
                       "image taken as periodic; dct least squares over the whole image with its\n"
                       "natural boundary; mask least squares over the surface's own pixels, so that\n"
                       "the background does not pull the heights. Pixels not recovered take the mean\n"
                       "slopes of their neighbours. FILE.png gets the heights as 16-bit grey, its\n"
                       "description saying the height scale that reads them back as a surface;\n"
                       "FILE.csv the header x,y,z and one line per pixel of the surface; FILE.obj\n"
                       "and FILE.ply a mesh, one vertex per pixel of the surface and two triangles\n"
                       "for every 2 x 2 block of them. A surface with no recovered pixel is refused\n"
                       "with status 1.\n\n"
                       "Fewer than 3 or more than 12 sources, two that are the same direction, or\n"
                       "all their directions in one plane, are refused with status 2.\n\n") +
        QString::fromUtf8(Statuses);
    // A value here is the exit status of a command line that parse has already dealt with; an
    // empty optional means that the command goes on.
    if (const auto answered = parse(parser, arguments, help))
        return *answered;

    recovery::StereoInputs in;
    in.model = modelOf(parser);
    const bool integrating = parser.isSet(QStringLiteral("integrate"));
    // The flag is looked at again only in the integrating branch below, so without this test it
    // would be dropped in silence.
    if (parser.isSet(QStringLiteral("from-true-gradients")) && !integrating)
        throw BadArguments{QStringLiteral("--from-true-gradients needs --integrate METHOD: it chooses the "
                                          "orientations that become heights")};
    // The default only gives the variable a value: without --integrate nothing reads it.
    recovery::Integration method = recovery::DefaultIntegration;
    if (integrating)
        method = *recovery::IntegrationNamed(choiceOf(parser, QStringLiteral("integrate"), integrationNames()));
    // The mesh formats are offered only with --integrate, since normals alone give no vertex
    // heights.
    const Output output = integrating ? outputOf(parser, {u"png"_qs, u"csv"_qs, u"obj"_qs, u"ply"_qs})
                                      : outputOf(parser, {u"png"_qs, u"csv"_qs});
    // Kept for two uses: the field is built from it, and the PNG's description of the normals
    // names the surface by it.
    const figures::SurfaceOptions described = surfaceOf(parser);
    in.s = shareOf(parser.value(QStringLiteral("s")));
    in.n = floatOf(QStringLiteral("n"), parser.value(QStringLiteral("n")));
    in.sources = sourcesOf(parser);
    in.noise = noiseOf(parser.value(QStringLiteral("noise")));
    in.seed = seedOf(parser.value(QStringLiteral("seed")));
    in.quantize = parser.isSet(QStringLiteral("quantize"));
    // Further down, a non-empty normalsOut stands for "the option was given". That holds because
    // an empty value given on purpose does not end in .csv and is refused here.
    const QString normalsOut = parser.value(QStringLiteral("normals-out"));
    if (parser.isSet(QStringLiteral("normals-out")) && !normalsOut.endsWith(u".csv", Qt::CaseInsensitive))
        refuse(QStringLiteral("normals-out"), normalsOut, QStringLiteral("expected a FILE.csv"));

    const surface::HeightField field = fieldOf(described);
    // The paint fails here where image fails for the same surface under any
    // of the sources, as the window recovers only from a map it has drawn.
    if (EntryOf(in.model).paintMayFail && EntryOf(in.model).paintMayFail(in.s, in.n)) {
        try {
            // The pictures are thrown away; each source is drawn only to see whether RenderSurface
            // throws. One failing source is enough to end the command before any recovery starts.
            for (const recovery::SourceAngles &source : in.sources) {
                surface::SurfaceInputs lit;
                lit.map.model = in.model;
                lit.map.specularFraction = in.s;
                lit.map.peakSharpness = in.n;
                // The angles become slopes first and are then carried into the map's frame at
                // scale 1; the pair that comes back is spread over the two fields.
                std::tie(lit.map.sourceP, lit.map.sourceQ) =
                    SourceInMapFrame(SlopeOfDegrees(source.a), SlopeOfDegrees(source.b), 1);
                surface::RenderSurface(field, lit);
            }
        } catch (const rt::RuntimeError &error) {
            return arithmeticFailure(error);
        }
    }
    // Declared outside the try so that the bytes and lines are still there for the write that
    // follows it.
    Recovered recovered;
    QByteArray data, values;
    QString lines;
    try {
        // The recovery runs with --from-true-gradients as well, because its summary is the first
        // line printed in either case.
        recovered = recover(field, in);
        lines = recovery::SummaryLine(recovered.recovery.summary) + u'\n';
        // The values are made once and serve both files: "-o a.csv --normals-out b.csv" without
        // --integrate writes the same bytes twice. With --integrate a .csv output holds heights,
        // so the values are needed for --normals-out alone.
        if ((output.format == u"csv" && !integrating) || !normalsOut.isEmpty())
            values = recovery::RecoveryValuesCsv(recovered.images, recovered.recovery);
        if (integrating) {
            // Both choices give the same type, so the steps after this one do not know which was
            // taken. With the true gradients, the error line shows what the integration adds by
            // itself.
            const recovery::GradientField slopes = parser.isSet(QStringLiteral("from-true-gradients"))
                                                       ? recovery::TrueGradients(field)
                                                       : recovery::RecoveredGradients(recovered.recovery, field);
            const recovery::HeightMap heights = recovery::Integrate(slopes, method).heights;
            const recovery::HeightMap truth = recovery::TrueHeights(field);
            // The comparison is limited to the pixels inside the true surface. The line is
            // appended, so the summary stays first and each of the two ends in its own line break.
            lines += recovery::HeightErrorLine(method, recovery::Compare(truth.z, heights.z, truth.inside)) + u'\n';
            // The format is dereferenced untested, since outputOf has been given the accepted
            // endings above.
            data = recovery::HeightBytes(heights, *recovery::HeightFormatOf(output.path));
        } else {
            // The values are filled whenever this branch takes them: a csv output without
            // --integrate is the first half of the condition that makes them.
            data = output.format == u"csv"
                       ? values
                       : figures::PngBytes(recovery::RecoveredNormalImage(recovered.recovery), 1,
                                           figures::RecoveryDescription(described, in));
        }
    } catch (const rt::RuntimeError &error) {
        return arithmeticFailure(error);
    } catch (const recovery::IntegrationError &error) {
        // This comes before write, so neither the output nor the --normals-out file appears, and
        // the summary line that was already made is not printed.
        say(stderr, QStringLiteral("velinora: ") + error.message() + u'\n');
        return Failed;
    }
    // Both files and the lines go to a single write, with the values ahead of the main output.
    QList<OutputFile> files;
    if (!normalsOut.isEmpty())
        files.push_back({normalsOut, values});
    files.push_back({output.path, data});
    return write(files, lines);
}

} // namespace cli
