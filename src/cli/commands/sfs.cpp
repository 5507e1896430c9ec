// SPDX-License-Identifier: GPL-3.0-or-later
// velinora sfs: heights recovered from one image by one of the single-image
// methods, the image a surface's under one source or a greyscale file with
// its mask; the heights or their values into a file and the method's
// figures on one line.
#include "commands/commandoptions.h"
#include "commands/subcommands.h"

#include "heights/heightfiles.h"
#include "heights/integrate.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/inputranges.h"
#include "sfs/sfs.h"
#include "stereo/stereo.h"
#include "surface/surface.h"

#include <cmath>
#include <limits>

using namespace reflectance;

namespace cli {

namespace {

// The usage, the help and the check of --method all read this list, so a method added to the table
// shows up in the three together.
QStringList methodNames()
{
    QStringList names;
    for (const sfs::MethodEntry &entry : sfs::Methods)
        names << QString::fromLatin1(entry.name);
    return names;
}

// Ties a word of --known to its flag in sfs::Knowns. The parser and both help texts go through
// this table.
struct KnownName {
    // Joined to the others by a bitwise or, so each entry needs a bit of its own.
    sfs::Known known;
    const char *name;
};
// The array's size is written out, so it has to grow with the rows: a size larger than the number
// of rows would leave entries at the end with a null name. The order here is the order in which
// the help lists the words.
inline constexpr std::array<KnownName, 4> KnownNames{{
    {sfs::KnownSingular, "singular"},
    {sfs::KnownRim, "rim"},
    {sfs::KnownBorder, "border"},
    {sfs::KnownMinimum, "minimum"},
}};

QStringList knownNames()
{
    QStringList names;
    for (const KnownName &known : KnownNames)
        names << QString::fromLatin1(known.name);
    return names;
}

// Reads one number out of a larger value. The text is the part to be read and given is the whole
// as typed, so for "3:4:abc" the refusal quotes all of it and not just "abc". Whether the number
// is finite or in range is left to the caller.
double numberOf(const QString &option, const QString &text, const QString &given)
{
    double value;
    try {
        value = rt::toDouble(text);
    } catch (const rt::RuntimeError &error) {
        // This counts on refuse throwing: if it came back, the value returned below would never
        // have been set.
        refuse(option, given, whyUnreadable(error));
    }
    return value;
}

// Reads a whole number with both bounds included. One message serves for text that is no number
// and for a number out of range, as both are answered by naming the range.
int wholeOf(const QString &option, const QString &text, const QString &given, int lowest, int highest)
{
    bool whole = false;
    // Read as 64 bits and compared before it is narrowed: 4294967297 cut to 32 bits would be 1 and
    // could pass, but as it stands it is above the highest value. A number too long even for 64
    // bits, or one like "3.5", leaves whole false.
    const qlonglong value = text.trimmed().toLongLong(&whole);
    if (!whole || value < lowest || value > highest)
        refuse(option, given, QStringLiteral("expected a whole number from %1 to %2").arg(lowest).arg(highest));
    return int(value);
}

// Parts of a value split at ':', each non-empty.
QStringList partsOf(const QString &option, const QString &text, int count, const QString &expected)
{
    // Empty parts are kept by the split, so "1::2" has the three parts of a point and is stopped
    // only by the look at each part. Blanks alone are refused as well. The parts are returned
    // untrimmed.
    const QStringList parts = text.split(u':');
    bool full = parts.size() == count;
    for (const QString &part : parts)
        full = full && !part.trimmed().isEmpty();
    if (!full)
        refuse(option, text, expected);
    return parts;
}

// Adds up the --known options as bits. None given yields 0, nothing known, and a word given twice
// changes nothing, since its bit is already set.
sfs::Knowns knownsOf(const Options &parser)
{
    sfs::Knowns knowns = 0;
    for (const QString &given : parser.values(QStringLiteral("known"))) {
        // The word has to match exactly: it is neither trimmed nor compared without regard to
        // case.
        const auto found = std::ranges::find_if(KnownNames, [&](const KnownName &k) { return given == QLatin1String(k.name); });
        if (found == KnownNames.end())
            refuse(QStringLiteral("known"), given, QStringLiteral("expected ") + knownNames().join(u'|'));
        knowns |= found->known;
    }
    return knowns;
}

// A greyscale PNG as its values v / v_max.
surface::HeightImage imageFileOf(const Options &parser, const QString &option)
{
    // The ending is tested before the file is opened, so a wrong kind of file is refused by its
    // name alone. The image and the mask both come through here, and the option's name tells them
    // apart in the message.
    const QString path = parser.value(option);
    if (!path.endsWith(u".png", Qt::CaseInsensitive))
        refuse(option, path, QStringLiteral("expected a FILE.png"));
    try {
        // The path is turned from Qt's text into the bytes the file system uses, so names outside
        // ASCII can be opened.
        return surface::ReadHeightFile(QFile::encodeName(path));
    } catch (const surface::HeightFileError &error) {
        // The reader's own message is passed on under the option's name. No return follows, so
        // refuse has to leave the function by throwing.
        refuse(option, path, error.message());
    }
}

} // namespace

QString SfsUsage()
{
    return QStringLiteral("       velinora sfs --surface ... [--size N] [--height-scale K] --model ...\n"
                          "                    [--s S] [--n N] --source A:B --method %1\n"
                          "                    [--known %2 ...] [--point C:R:Z ...]\n"
                          "                    [--iterations K] [--tolerance T] [--noise SIGMA]\n"
                          "                    [--seed K] [--quantize] -o FILE.png|FILE.csv|FILE.obj|FILE.ply\n"
                          "       velinora sfs --image FILE.png --mask FILE.png --source-vector X:Y:Z ...\n")
        .arg(methodNames().join(u'|'), knownNames().join(u'|'));
}

// Checks the options, builds one sfs::Problem from a file or from a surface, steps a solver until
// it is finished and writes the result. After the problem is built, the two kinds of input go the
// same way. A refusal by the method counts as a wrong command line and is thrown, while a run that
// breaks down returns a status.
int RunSfs(const QByteArrayList &arguments)
{
    Options parser(surfaceOptions() + QList<QCommandLineOption>{
        modelOption(),
        shareOption(),
        sharpnessOption(),
        valueOption(QStringLiteral("source"), QStringLiteral("A:B"),
                    QStringLiteral("the source's two slope angles in degrees, each strictly between -90 and 90, "
                                   "b counted upwards, as the main window's angle fields take them")),
        valueOption(QStringLiteral("image"), QStringLiteral("FILE.png"),
                    QStringLiteral("a greyscale image to take the brightness from instead of a surface, 1 the "
                                   "brightest grey level; with --mask and --source-vector")),
        valueOption(QStringLiteral("mask"), QStringLiteral("FILE.png"),
                    QStringLiteral("the image's domain: a greyscale PNG of its size, the pixels brighter than "
                                   "half its range on it")),
        valueOption(QStringLiteral("source-vector"), QStringLiteral("X:Y:Z"),
                    QStringLiteral("the image's source direction in the photographs' camera coordinates: x to "
                                   "the right, y up, z toward the camera, z above 0")),
        valueOption(QStringLiteral("method"), QStringLiteral("METHOD"),
                    QStringLiteral("the method: %1 (required)").arg(listed(methodNames()))),
        valueOption(QStringLiteral("known"), QStringLiteral("WHAT"),
                    QStringLiteral("what is known besides the image, once for each: %1").arg(listed(knownNames()))),
        valueOption(QStringLiteral("point"), QStringLiteral("C:R:Z"),
                    QStringLiteral("the height Z of the pixel in column C and row R, counted from 0; once for "
                                   "each point")),
        valueOption(QStringLiteral("iterations"), QStringLiteral("K"),
                    QStringLiteral("the most iterations, %1 to %2 (default: the method's own)")
                        .arg(inputranges::MinIterations)
                        .arg(inputranges::MaxIterations)),
        valueOption(QStringLiteral("tolerance"), QStringLiteral("T"),
                    QStringLiteral("the iterations stop once no value changes by more than T in one, T above 0 "
                                   "(default: the method's own)")),
    } + noiseOptions());
    // The place markers %2 and %3 stand twice in the first literal, and one arg call fills both. A
    // percent sign with no digit after it, as in "rms R% of range", is left alone. The literals
    // after parser.help() are joined on later and are not searched.
    const QString help =
        QStringLiteral(
            "Usage: velinora sfs --surface %1|FILE.png\n"
            "                    --model %2 --source A:B\n"
            "                    --method %3 [OPTION]...\n"
            "                    -o FILE.png|FILE.csv|FILE.obj|FILE.ply\n"
            "       velinora sfs --image FILE.png --mask FILE.png --source-vector X:Y:Z\n"
            "                    --model %2\n"
            "                    --method %3 [OPTION]... -o FILE...\n"
            "Recovers heights from one image (shape from shading): a surface imaged under\n"
            "one source through the model, or a greyscale image with its mask, by one\n"
            "method, writes them and prints one line:\n"
            "  METHOD: K iterations, rms R% of range, mean angular error E°, brightness residual X\n"
            "K the iterations run, R the RMS height error after taking away the mean\n"
            "difference as a share of the true range, E the mean angle in degrees between\n"
            "the recovered and the true normals over the surface less its outer ring of\n"
            "pixels, X the RMS of the image re-rendered from the heights against the\n"
            "input; the error parts only where the true surface is known (a --surface).\n"
            "Each number has three significant digits.\n\n"
            "Options:\n")
            .arg(shapeNames().join(u'|'), figures::ModelNames().join(u'|'), methodNames().join(u'|')) +
        parser.help() +
        QStringLiteral(
            "\nNumbers take '.' or ',' as the decimal separator.\n\n"
            "What may be known (--known): singular, the heights of the brightest points\n"
            "(the local maxima of the brightness within 0.001 of the largest); rim, the\n"
            "occluding boundary, where the normal is perpendicular to the view and points\n"
            "out of the domain; border, the heights on the image's border; minimum, the\n"
            "height of the surface's lowest point. The heights are read from the true\n"
            "surface; for a file image give them as --point C:R:Z.\n\n"
            "The methods:\n"
            "fmm   fast marching (Kimmel-Sethian) for the source straight above (0:0)\n"
            "      only, on |grad z| = sqrt(1/phi^2 - 1) from the known heights. A\n"
            "      brightness below 0.05 is taken as 0.05, so that slopes stay finite:\n"
            "      no slope is steeper than about 20 (87 degrees), and the heights next\n"
            "      to a rim, where the slope is infinite, come out too low. It needs some\n"
            "      known heights: the heights rise away from them where --known minimum\n"
            "      is given, or border without singular, and fall away from them (the\n"
            "      brightest points taken as the tops) otherwise. One iteration.\n"
            "lf    Lax-Friedrichs sweeping (Kao, Osher and Qian) for any source: the\n"
            "      matte image equation swept in four alternating orders from the known\n"
            "      heights, as fmm takes them, the same floor on the brightness, until no\n"
            "      height changes by more than the tolerance (default 1e-7) or 5000\n"
            "      iterations of four sweeps.\n"
            "horn  Horn's variational method for any source and any model, through the\n"
            "      model's brightness and its derivatives: gradients moved toward the\n"
            "      image and integrated into heights by least squares each iteration,\n"
            "      coarse to fine over 3 levels, the outer ring of the domain left out of\n"
            "      the brightness, holding the occluding boundary's normals; it needs\n"
            "      --known rim where the surface leaves part of the image; with --known\n"
            "      border the border's pixels hold the slope along the border, without\n"
            "      which an oblique source leaves the heights free to drift in from\n"
            "      it. At most 2500 iterations (tolerance 1e-9 on a gradient's change).\n"
            "tsai-shah  Tsai and Shah's linear method, 20 iterations: it does not converge\n"
            "      to the surface on these images, and is kept to show so.\n\n"
            "A FILE ending in .png gets the heights as 16-bit grey, its description saying\n"
            "the height scale that reads them back as a surface; FILE.csv the header\n"
            "x,y,z,z_true,p,q,error_deg and one line per pixel of the surface in row order:\n"
            "its column and row, the recovered height, the true one, the method's gradient\n"
            "(q downward), the angle to the true normal in degrees (z_true and error_deg\n"
            "empty without a true surface); FILE.obj and FILE.ply a mesh, one vertex per\n"
            "pixel of the surface and two triangles for every 2 x 2 block of them.\n\n"
            "A source below the horizon, a source the method cannot take, a known the\n"
            "method needs and is not given, an image all dark or all saturated and a mask\n"
            "of another size are refused with status 2 and nothing is written. A run whose\n"
            "heights stop being finite numbers stops, says at which iteration, and writes\n"
            "nothing (status 1).\n\n") +
        QString::fromUtf8(Statuses);
    if (const auto answered = parse(parser, arguments, help))
        return *answered;

    // There is no default here, unlike the integration method of recover, so the absence is
    // reported before choiceOf is asked.
    if (!parser.isSet(QStringLiteral("method")))
        throw BadArguments{QStringLiteral("missing --method")};
    // The dereference relies on choiceOf passing only names from methodNames, which is built from
    // the methods' own table.
    const sfs::Method method = *sfs::MethodNamed(choiceOf(parser, QStringLiteral("method"), methodNames()));
    const Model model = modelOf(parser);
    const Output output = outputOf(parser, {u"png"_qs, u"csv"_qs, u"obj"_qs, u"ply"_qs});
    const float s = shareOf(parser.value(QStringLiteral("s")));
    const float n = floatOf(QStringLiteral("n"), parser.value(QStringLiteral("n")));
    const bool fromFile = parser.isSet(QStringLiteral("image"));
    // Each of the two has to be set exactly when --image is. A --mask alone fails as true against
    // false, and --image with only --mask fails in the second round as false against true.
    for (const char *option : {"mask", "source-vector"}) {
        if (parser.isSet(QLatin1String(option)) != fromFile)
            throw BadArguments{QStringLiteral("--image, --mask and --source-vector go together")};
    }
    if (fromFile && (parser.isSet(QStringLiteral("surface")) || parser.isSet(QStringLiteral("source"))))
        throw BadArguments{QStringLiteral("--image takes the place of --surface and --source")};
    // Only a repetition is caught here. A missing --source is let through, because a file image
    // has none; the surface branch asks for it later.
    if (parser.values(QStringLiteral("source")).size() > 1)
        throw BadArguments{QStringLiteral("--source is given once: one image, one source")};
    const sfs::Knowns knowns = knownsOf(parser);
    std::vector<sfs::KnownHeight> points;
    // The points are checked in full before any image is read or made. Their columns and rows are
    // held against the largest side a file may have, as the size of this image is not known yet.
    for (const QString &given : parser.values(QStringLiteral("point"))) {
        const QStringList parts =
            partsOf(QStringLiteral("point"), given, 3, QStringLiteral("expected C:R:Z, a column, a row and a height"));
        // The members of a braced list are evaluated from left to right, so with several bad parts
        // the column is reported before the row and the row before the height.
        points.push_back({wholeOf(QStringLiteral("point"), parts[0], given, 0, surface::MaxFileSide - 1),
                          wholeOf(QStringLiteral("point"), parts[1], given, 0, surface::MaxFileSide - 1),
                          numberOf(QStringLiteral("point"), parts[2], given)});
        // The reader of numbers makes no such test itself, and a height that is infinite or no
        // number would spread from its pixel through the computation.
        if (!std::isfinite(points.back().z))
            refuse(QStringLiteral("point"), given, QStringLiteral("the height is no finite number"));
    }
    // Stays 0 when the option is absent, and is passed on like that; the help promises the
    // method's own number in this case.
    int iterations = 0;
    if (parser.isSet(QStringLiteral("iterations")))
        iterations = wholeOf(QStringLiteral("iterations"), parser.value(QStringLiteral("iterations")),
                             parser.value(QStringLiteral("iterations")), inputranges::MinIterations,
                             inputranges::MaxIterations);
    // As with the iterations, 0 is what an absent option leaves. It cannot be confused with a
    // typed value, since T has to be above 0.
    double tolerance = 0;
    if (parser.isSet(QStringLiteral("tolerance"))) {
        const QString text = parser.value(QStringLiteral("tolerance"));
        tolerance = numberOf(QStringLiteral("tolerance"), text, text);
        if (!inputranges::ToleranceAllowed(tolerance))
            refuse(QStringLiteral("tolerance"), text, QStringLiteral("T must be a number above 0"));
    }
    // Read for a file image too, so a malformed value is refused there as well, before the branch
    // below rules out noise for files altogether.
    const double noise = noiseOf(parser.value(QStringLiteral("noise")));
    const uint32_t seed = seedOf(parser.value(QStringLiteral("seed")));
    const bool quantize = parser.isSet(QStringLiteral("quantize"));

    // Each branch assigns the problem as a whole, so whatever both have in common is set after
    // them and not before.
    sfs::Problem problem;
    // Filled for a surface only. It is declared out here so that it lives until the solver is done
    // and not just to the end of its branch.
    std::optional<surface::HeightField> field;
    try {
        if (fromFile) {
            const QString vectorText = parser.value(QStringLiteral("source-vector"));
            const QStringList parts = partsOf(QStringLiteral("source-vector"), vectorText, 3,
                                              QStringLiteral("expected X:Y:Z, three numbers"));
            const double x = numberOf(QStringLiteral("source-vector"), parts[0], vectorText);
            const double y = numberOf(QStringLiteral("source-vector"), parts[1], vectorText);
            const double z = numberOf(QStringLiteral("source-vector"), parts[2], vectorText);
            // The light is made before the files are opened, so a direction it cannot take is
            // refused without reading anything.
            const Lighting light = sfs::LightingOfVector(model, x, y, z, s, n);
            const surface::HeightImage image = imageFileOf(parser, QStringLiteral("image"));
            const surface::HeightImage mask = imageFileOf(parser, QStringLiteral("mask"));
            problem = sfs::FileProblem(image, mask, light);
            // Nothing is drawn from the paint in this branch, so s and n are tested directly. As
            // in recover, a null pointer marks a model without such a test.
            if (EntryOf(model).paintMayFail && EntryOf(model).paintMayFail(s, n))
                throw BadArguments{QStringLiteral("the glossy paint's --s and --n must keep its brightness "
                                                  "within 0 to 1: s from 0 to 1, n from 0 to 1000")};
            // Compares the value and does not ask whether the option was given, so an explicit
            // --noise 0 is let through: it would change nothing.
            if (noise > 0 || quantize)
                throw BadArguments{QStringLiteral("--noise and --quantize image a surface: a file image is "
                                                  "taken as it is")};
        } else {
            const figures::SurfaceOptions described = surfaceOf(parser);
            if (!parser.isSet(QStringLiteral("source")))
                throw BadArguments{QStringLiteral("missing --source A:B")};
            const QString text = parser.value(QStringLiteral("source"));
            const QStringList parts =
                partsOf(QStringLiteral("source"), text, 2, QStringLiteral("expected A:B, two angles in degrees"));
            // Used for imaging alone. The rule that sources must differ belongs to sourcesOf in
            // the recover command and is not applied here; with Recover left out, three equal
            // sources do no harm to the one image that is used.
            recovery::StereoInputs in;
            in.model = model;
            in.s = s;
            in.n = n;
            const recovery::SourceAngles angles{floatOf(QStringLiteral("source"), parts[0], text),
                                                floatOf(QStringLiteral("source"), parts[1], text)};
            // As in recover, the results are dropped and the calls stay for what they refuse.
            slopeOf(QStringLiteral("source"), parts[0], text);
            slopeOf(QStringLiteral("source"), parts[1], text);
            // One image: the first of three under the same source, whose noise comes first.
            in.sources = {angles, angles, angles};
            in.noise = noise;
            in.seed = seed;
            in.quantize = quantize;
            field = fieldOf(described);
            const recovery::StereoImages images = recovery::ImageUnder(*field, in);
            // The light is that of source 0, the same one whose image is taken on the next line.
            problem = sfs::ProblemOf(*field, recovery::LightingOf(in, 0));
            // Replaces the image that came with the problem by the one just made, so that noise
            // and quantizing reach the method. It has to follow the assignment above, which would
            // overwrite it.
            problem.image = images.phi[0];
        }
        // Set after the branches, since each of them replaces the whole problem and would lose
        // these values.
        problem.iterations = iterations;
        problem.tolerance = tolerance;
        sfs::AddKnownHeights(problem, knowns);
        // The points typed by hand are added behind the heights that --known supplied, so both
        // kinds can be given together.
        problem.heights.insert(problem.heights.end(), points.begin(), points.end());
    } catch (const sfs::Refusal &refusal) {
        // A source, mask or known that does not suit is the caller's to change, so it is reported
        // as a wrong command line and not as a failed run.
        throw BadArguments{refusal.message()};
    } catch (const rt::RuntimeError &error) {
        return arithmeticFailure(error);
    }

    QByteArray data;
    QString line;
    try {
        std::unique_ptr<sfs::Solver> solver;
        // This inner try separates two kinds of failure: what Solve refuses goes back to the
        // command line, while an error raised during the steps is met by the handlers further
        // down.
        try {
            solver = sfs::Solve(method, problem);
        } catch (const sfs::Refusal &refusal) {
            throw BadArguments{refusal.message()};
        }
        // Taken before the first step, so a solver that is finished from the start still has a
        // report to print.
        sfs::Report report = solver->report();
        // Goes on in portions until the solver says that it is finished; each report replaces the
        // one before, and only the last is printed.
        while (!solver->finished())
            report = solver->step(100);
        line = sfs::ReportLine(method, report) + u'\n';
        // The table is made from the solver itself. The shift of the heights below is applied to
        // the picture and the meshes alone.
        if (output.format == u"csv") {
            data = sfs::ValuesCsv(*solver);
        } else {
            recovery::HeightMap heights{problem.columns, problem.rows, problem.pitch, solver->heights(), problem.inside};
            // Starts at infinity so that the first pixel inside replaces it, whatever its sign.
            // Without a pixel inside it stays infinite, but then the second loop does not subtract
            // it either.
            double lowest = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < heights.size(); ++i)
                lowest = heights.inside[i] ? std::min(lowest, heights.z[i]) : lowest;
            // Moves the lowest height inside to 0: heights of -2, 0.5 and 3 become 0, 2.5 and 5.
            // Differences, and with them the slopes, stay as they were. Pixels outside are set to
            // 0, so nothing the solver left there gets into the file.
            for (std::size_t i = 0; i < heights.size(); ++i)
                heights.z[i] = heights.inside[i] ? heights.z[i] - lowest : 0.0;
            // As the method was, the format is taken untested: outputOf accepted only the four
            // endings listed above.
            data = recovery::HeightBytes(heights, *recovery::HeightFormatOf(output.path));
        }
    } catch (const sfs::Divergence &divergence) {
        // The line and the data are given up here, so a run that breaks down prints its message to
        // stderr and writes no file.
        say(stderr, QStringLiteral("velinora: ") + divergence.message() + u'\n');
        return Failed;
    } catch (const rt::RuntimeError &error) {
        return arithmeticFailure(error);
    } catch (const recovery::IntegrationError &error) {
        say(stderr, QStringLiteral("velinora: ") + error.message() + u'\n');
        return Failed;
    }
    // Reached only when all the bytes are there. The report line goes along with the file, so
    // write deals with both.
    return write({OutputFile{output.path, data}}, line);
}

} // namespace cli
