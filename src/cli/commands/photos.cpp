// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/subcommands.h"

#include "commands/commandoptions.h"
#include "heights/heightfiles.h"
#include "heights/integrate.h"
#include "photos/lights.h"
#include "photos/photos.h"
#include "photos/photostereo.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace cli;

namespace {

// Reads --shadow or --saturation as a number from 0 to 1, both ends included. The code after the
// catch uses value, so it relies on refuse not returning.
double thresholdOf(const Options &parser, const QString &option)
{
    const QString text = parser.value(option);
    double value;
    try {
        value = rt::toDouble(text);
    } catch (const rt::RuntimeError &error) {
        refuse(option, text, whyUnreadable(error));
    }
    // Written as a negated range so that a NaN is refused too: each comparison with a NaN is
    // false, which makes the negation true. The form value < 0 || value > 1 would let it through.
    if (!(value >= 0 && value <= 1))
        refuse(option, text, QStringLiteral("T must lie from 0 to 1"));
    return value;
}

// Reads the exponent that turns a stored value into brightness, (value / max)^G. With G = 2.2 a
// sample at half of full scale becomes about 0.22; with G = 1 it stays 0.5.
double gammaOf(const Options &parser)
{
    const QString text = parser.value(QStringLiteral("gamma"));
    double gamma;
    try {
        gamma = rt::toDouble(text);
    } catch (const rt::RuntimeError &error) {
        refuse(QStringLiteral("gamma"), text, whyUnreadable(error));
    }
    // 0 is left out because (value / max)^0 is 1 for every sample, which would wipe out all
    // differences in brightness. As in thresholdOf, the negated form also catches a NaN.
    if (!(gamma > 0 && gamma <= 10))
        refuse(QStringLiteral("gamma"), text, QStringLiteral("G must lie above 0 and at most 10"));
    return gamma;
}

// The files a pattern in the last part of a path names, in natural order (2 before 10).
QStringList globbed(const QString &pattern)
{
    // Only the part after the last slash works as a pattern; the folder before it is taken
    // literally, so a wildcard there is not expanded.
    const QFileInfo info(pattern);
    QDir folder = info.dir();
    // QDir::Files keeps out folders whose names happen to match, and QDir::Hidden lets in files
    // that a plain listing would leave out.
    QStringList names = folder.entryList({info.fileName()}, QDir::Files | QDir::Hidden);
    // The order matters beyond looks: the k-th photograph is paired with the k-th light, and a
    // plain text sort would put img10 before img2. Being stable, the sort keeps names that compare
    // as equal in the order of the listing.
    std::stable_sort(names.begin(), names.end(), photos::NaturallyBefore);
    QStringList paths;
    // Gives the paths back in the form the pattern was typed: img*.png yields img2.png with no
    // folder in front, while shots/img*.png yields shots/img2.png. A pattern that starts with ./
    // goes through filePath like one with a folder.
    for (const QString &name : names)
        paths << (info.path() == u"." && !pattern.startsWith(u"./") ? name : folder.filePath(name));
    return paths;
}

// Takes the photographs from exactly one of the two options and refuses both or neither. Files
// given by --image keep the order of the command line, those of --images get the natural order
// from globbed; either way the position in the list decides which light belongs to a photograph.
QStringList photographsOf(const Options &parser)
{
    const bool single = parser.isSet(QStringLiteral("image")), glob = parser.isSet(QStringLiteral("images"));
    if (single && glob)
        throw BadArguments{QStringLiteral("--image and --images cannot be given together")};
    if (!single && !glob)
        throw BadArguments{QStringLiteral("missing --image FILE (once per photograph) or --images 'GLOB'")};
    if (single)
        return parser.values(QStringLiteral("image"));
    const QString pattern = parser.value(QStringLiteral("images"));
    const QStringList paths = globbed(pattern);
    // An empty match is refused here, where the pattern can still be named in the message, rather
    // than passed on as an empty set of photographs.
    if (paths.isEmpty())
        refuse(QStringLiteral("images"), pattern, QStringLiteral("no file matches"));
    return paths;
}

// Gives the path of an optional output, or an empty string when the option is absent, which
// RunPhotos later takes as "do not write this one". The ending is compared without regard to case
// and with its dot: for png, out.PNG passes and outpng is refused.
QString suffixed(const Options &parser, const QString &option, const QString &suffix)
{
    if (!parser.isSet(option))
        return {};
    const QString path = parser.value(option);
    if (!path.endsWith(u'.' + suffix, Qt::CaseInsensitive))
        refuse(option, path, QStringLiteral("expected a FILE.") + suffix);
    return path;
}

} // namespace

// The method names come from integrationNames(), the same list against which RunPhotos checks
// --integrate, so the synopsis and the accepted values agree.
QString cli::PhotosUsage()
{
    return QStringLiteral("       velinora photos --image FILE ... (K times, or --images 'GLOB')\n"
                          "                       (--lights FILE.txt |\n"
                          "                        --chrome FILE ... --chrome-mask FILE.png)\n"
                          "                       [--mask FILE.png] [--shadow T] [--saturation T]\n"
                          "                       [--gamma G] [--lights-out FILE.txt]\n"
                          "                       [--normals-out FILE.csv] [--integrate %1]\n"
                          "                       -o FILE.png|FILE.csv|FILE.obj|FILE.ply\n")
        .arg(integrationNames().join(u'|'));
}

// Works in three stages: all options are checked before a photograph is read, then the
// photographs, lights and mask are loaded, then the recovery runs and every output is built in
// memory. Files and printed lines are handed to write together at the very end, so an error in an
// earlier stage leaves no partial set of outputs behind.
int cli::RunPhotos(const QByteArrayList &arguments)
{
    // The defaults are given as text and come back through thresholdOf and gammaOf like typed
    // values. QString::number keeps six significant digits unless told otherwise, so a default
    // constant with more digits would be rounded on this way.
    Options parser({
        valueOption(QStringLiteral("image"), QStringLiteral("FILE"),
                    QStringLiteral("a photograph (PNG of 8 or 16 bits, grey or colour, JPEG or TIFF), one per "
                                   "light, at least 3, all of one size")),
        valueOption(QStringLiteral("images"), QStringLiteral("GLOB"),
                    QStringLiteral("the photographs the pattern names, in natural order (img2 before img10), "
                                   "instead of --image")),
        valueOption(QStringLiteral("lights"), QStringLiteral("FILE.txt"),
                    QStringLiteral("the lights file: one light a line, x y z in camera coordinates, in the "
                                   "order of the photographs")),
        QCommandLineOption(QStringLiteral("light-intensities"),
                           QStringLiteral("takes each light's length in the lights file as its relative "
                                          "intensity")),
        valueOption(QStringLiteral("chrome"), QStringLiteral("FILE"),
                    QStringLiteral("a photograph of a mirror sphere under one light, once per photograph and in "
                                   "their order, instead of --lights")),
        valueOption(QStringLiteral("chrome-mask"), QStringLiteral("FILE.png"),
                    QStringLiteral("the mirror sphere's mask, white on the sphere (required with --chrome)")),
        valueOption(QStringLiteral("mask"), QStringLiteral("FILE.png"),
                    QStringLiteral("the object's mask, white on the object (default: every pixel whose brightest "
                                   "sample lies above the shadow threshold)")),
        valueOption(QStringLiteral("shadow"), QStringLiteral("T"),
                    QStringLiteral("a sample counts only above this brightness"),
                    QString::number(photos::DefaultShadow)),
        valueOption(QStringLiteral("saturation"), QStringLiteral("T"),
                    QStringLiteral("and only below this one, of the full scale"),
                    QString::number(photos::DefaultSaturation)),
        valueOption(QStringLiteral("gamma"), QStringLiteral("G"),
                    QStringLiteral("brightness = (value / max)^G, for photographs stored with a gamma curve"),
                    QStringLiteral("1")),
        valueOption(QStringLiteral("lights-out"), QStringLiteral("FILE.txt"),
                    QStringLiteral("also writes the lights used as a lights file")),
        valueOption(QStringLiteral("normals-out"), QStringLiteral("FILE.csv"),
                    QStringLiteral("also writes the values, as -o FILE.csv does")),
        valueOption(QStringLiteral("albedo-out"), QStringLiteral("FILE.png"),
                    QStringLiteral("also writes the albedo, grey or in colour")),
        valueOption(QStringLiteral("residual-out"), QStringLiteral("FILE.png"),
                    QStringLiteral("also writes the residual of the fit, its scale in the PNG's description")),
        valueOption(QStringLiteral("bits"), QStringLiteral("8|16"),
                    QStringLiteral("the bits a channel of the normal map, albedo and residual PNG"),
                    QStringLiteral("8")),
        valueOption(QStringLiteral("integrate"), QStringLiteral("METHOD"),
                    QStringLiteral("integrates the recovered orientations over the mask into heights by %1 and "
                                   "writes the heights instead of the normals")
                        .arg(listed(integrationNames()))),
    });
    // Only the first literal goes through .arg. The option texts and the paragraphs after them are
    // appended later, so their % signs, as in "within 5%", are not read as place markers.
    const QString help =
        QStringLiteral("Usage: velinora photos --image FILE ... (K times, or --images 'GLOB')\n"
                       "                       (--lights FILE.txt |\n"
                       "                        --chrome FILE ... --chrome-mask FILE.png)\n"
                       "                       [OPTION]... -o FILE.png|FILE.csv\n"
                       "       velinora photos ... --integrate %1\n"
                       "                       -o FILE.png|FILE.csv|FILE.obj|FILE.ply\n"
                       "Recovers every pixel's orientation from K >= 3 photographs of one object taken\n"
                       "from a fixed camera, one light per photograph (photometric stereo on a matte\n"
                       "surface), writes the normal map, the values or the heights, and prints:\n"
                       "  recovered R of D pixels; residual mean M, median M, p95 P\n"
                       "(D the pixels of the mask, R those recovered, the RMS residual of each pixel's\n"
                       "fit in brightness, four decimals; \"no residual\" where none is recovered);\n"
                       "with --chrome first one line per light:\n"
                       "  light K: x y z (A° from the viewer)\n\n"
                       "Options:\n")
            .arg(integrationNames().join(u'|')) +
        parser.help() +
        QStringLiteral("\nNumbers take '.' or ',' as the decimal separator.\n\n"
                       "Lights are in camera coordinates: x to the right of the image, y up, z towards\n"
                       "the camera; the viewer is (0, 0, 1). A lights file holds one light a line,\n"
                       "\"x y z\" separated by spaces, tabs or commas, optionally after a line holding\n"
                       "only the count; blank lines and lines starting with # are skipped. Each\n"
                       "direction is normalised. A light with z <= 0, a zero vector, a count that is\n"
                       "not the photographs' and lights all in one plane are refused.\n\n"
                       "With --chrome the lights come from photographs of a mirror sphere: its centre\n"
                       "and radius fitted to the mask's edge, the highlight the brightness-weighted\n"
                       "centroid of the sphere's pixels within 5% of its brightest, the light the\n"
                       "viewer's direction reflected there, L = 2(n.v)n - v.\n\n"
                       "Each pixel's brightness is the mean of R, G and B (or its grey), v / max as\n"
                       "stored. A sample counts when it lies above --shadow and below --saturation;\n"
                       "a pixel needs 3 such samples whose lights are not in one plane, else it has\n"
                       "too few lights. The normal times the albedo is their least-squares fit; for\n"
                       "colour photographs each channel's albedo is fitted to the same normal.\n\n"
                       "A FILE ending in .png gets the normal map, R = (nx + 1)/2, G = (ny + 1)/2,\n"
                       "B = (nz + 1)/2, transparent where not recovered; .csv the values: the header\n"
                       "x,y,nx,ny,nz,albedo,residual,lights_used,status and one line per pixel in row\n"
                       "order, y counted down, the values empty where not recovered, the status\n"
                       "recovered, too few lights or outside. With --integrate the heights, as\n"
                       "velinora recover --integrate writes them (PNG of 16 bits, CSV x,y,z, OBJ and\n"
                       "PLY meshes), over the mask's pixels, those not recovered filled from their\n"
                       "neighbours; a mask with no recovered pixel is refused with status 1.\n\n"
                       "A photograph, lights file or mask that cannot be taken (unreadable, empty,\n"
                       "truncated, larger than 4096 x 4096, of another size, no regular file) is\n"
                       "refused with status 2, naming the file; nothing is written then.\n\n") +
        QString::fromUtf8(Statuses);
    if (const auto answered = parse(parser, arguments, help))
        return *answered;

    const QStringList photographs = photographsOf(parser);
    const bool fromFile = parser.isSet(QStringLiteral("lights")), fromChrome = parser.isSet(QStringLiteral("chrome"));
    // Equal flags mean either both sources or neither, and both cases are errors; fromFile alone
    // then tells which message fits. Past this check exactly one source is set, so the code below
    // can treat "not from a file" as "from the mirror sphere".
    if (fromFile == fromChrome)
        throw BadArguments{fromFile ? QStringLiteral("--lights and --chrome cannot be given together")
                                    : QStringLiteral("missing --lights FILE.txt or --chrome FILE ... --chrome-mask "
                                                     "FILE.png")};
    // This check and the next tie the two options together: the mask is required with --chrome and
    // refused without it, so it is not silently ignored.
    if (fromChrome && !parser.isSet(QStringLiteral("chrome-mask")))
        throw BadArguments{QStringLiteral("--chrome needs --chrome-mask FILE.png, the sphere's mask")};
    if (!fromChrome && parser.isSet(QStringLiteral("chrome-mask")))
        throw BadArguments{QStringLiteral("--chrome-mask goes with --chrome")};
    // Only ReadLights takes this flag, so with --chrome it would have no effect and is refused.
    if (!fromFile && parser.isSet(QStringLiteral("light-intensities")))
        throw BadArguments{QStringLiteral("--light-intensities goes with --lights")};
    photos::StereoOptions options;
    options.shadow = thresholdOf(parser, QStringLiteral("shadow"));
    options.saturation = thresholdOf(parser, QStringLiteral("saturation"));
    // A sample counts only strictly between the two thresholds. Each was checked on its own above,
    // but 0.5 and 0.5, or 0.9 and 0.1, would leave no sample that could count, so the pair is
    // checked as well.
    if (!(options.shadow < options.saturation))
        throw BadArguments{QStringLiteral("--shadow must lie below --saturation")};
    const double gamma = gammaOf(parser);
    // toInt needs no check of its own because choiceOf admits only the texts 8 and 16.
    const int bits = choiceOf(parser, QStringLiteral("bits"), {u"8"_qs, u"16"_qs}).toInt();
    const bool integrating = parser.isSet(QStringLiteral("integrate"));
    // The starting value is just a placeholder for the case without --integrate; the method is
    // read only where heights are made.
    recovery::Integration method = recovery::DefaultIntegration;
    // The dereference relies on choiceOf having accepted the name: every entry of
    // integrationNames() must be one that IntegrationNamed knows.
    if (integrating)
        method = *recovery::IntegrationNamed(choiceOf(parser, QStringLiteral("integrate"), integrationNames()));
    // The mesh formats hold heights, so .obj and .ply are accepted only together with --integrate.
    const Output output = integrating ? outputOf(parser, {u"png"_qs, u"csv"_qs, u"obj"_qs, u"ply"_qs})
                                      : outputOf(parser, {u"png"_qs, u"csv"_qs});
    const QString lightsOut = suffixed(parser, QStringLiteral("lights-out"), QStringLiteral("txt"));
    const QString normalsOut = suffixed(parser, QStringLiteral("normals-out"), QStringLiteral("csv"));
    const QString albedoOut = suffixed(parser, QStringLiteral("albedo-out"), QStringLiteral("png"));
    const QString residualOut = suffixed(parser, QStringLiteral("residual-out"), QStringLiteral("png"));
    // Collects the outputs as absolute paths, so that two spellings of one file are caught:
    // started in /work, n.csv and /work/n.csv are the same target. Without this the later output
    // would overwrite the earlier one.
    QStringList targets;
    for (const QString &path : {output.path, lightsOut, normalsOut, albedoOut, residualOut}) {
        // Options that were not given are empty here; two of them would otherwise look like one
        // file named twice.
        if (path.isEmpty())
            continue;
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (targets.contains(absolute))
            throw BadArguments{QStringLiteral("'%1' is named for two outputs").arg(path)};
        targets << absolute;
    }

    photos::PhotoSet set;
    std::vector<photos::Light> lights;
    photos::Mask mask;
    QString lines;
    // Everything read from the user's files sits in this block, so that a PhotoError from any of
    // them is reported as a bad command line.
    try {
        // Has to come first: the number of photographs is what the lights are checked against, and
        // their width and height are what a given mask is read for.
        set = photos::ReadPhotos(photographs, gamma);
        if (fromFile) {
            lights = photos::ReadLights(parser.value(QStringLiteral("lights")), set.count(),
                                        parser.isSet(QStringLiteral("light-intensities")));
        } else {
            const QStringList chromePaths = parser.values(QStringLiteral("chrome"));
            // Compares the counts before any sphere photograph is opened, so a wrong number is
            // reported without first decoding large images.
            photos::CheckChromeCount(int(chromePaths.size()), set.count());
            std::vector<photos::Photo> chrome;
            // Keeps the order of the command line, which makes the k-th sphere photograph the
            // source of the k-th light. The gamma is the one used for the object's photographs, so
            // both are on the same brightness scale.
            for (const QString &path : chromePaths)
                chrome.push_back(photos::ReadPhoto(path, gamma));
            const QString maskPath = parser.value(QStringLiteral("chrome-mask"));
            const photos::Mask sphere =
                photos::MaskOfImage(photos::ReadImageFile(maskPath), QFileInfo(maskPath).fileName());
            // The shadow threshold set for the object's samples is handed to the calibration too,
            // so changing --shadow can also affect the lights found.
            lights = photos::Calibrate(chrome, sphere, set.count(), options.shadow).lights;
            // Light numbers are printed from 1, while the vector counts from 0. The lines are only
            // collected here, to appear ahead of the summary once everything has succeeded.
            for (std::size_t k = 0; k < lights.size(); ++k)
                lines += photos::LightLine(int(k) + 1, lights[k]) + u'\n';
        }
        // Without --mask the object is taken from the photographs themselves, using the shadow
        // threshold, so raising --shadow can shrink the default mask as well as drop samples. A
        // given mask is read against the photographs' width and height.
        mask = parser.isSet(QStringLiteral("mask")) ? photos::ReadMask(parser.value(QStringLiteral("mask")),
                                                                       set.width, set.height)
                                                    : photos::BrightMask(set, options.shadow);
    } catch (const photos::PhotoError &error) {
        throw BadArguments{error.message()};
    }

    QList<OutputFile> files;
    try {
        // One recovery feeds every output below, so the main file, the extra files and the summary
        // all describe the same fit. Lights and photographs are matched by position.
        const photos::PhotoRecovery recovered = photos::Recover(set, lights, mask, options);
        lines += photos::SummaryLine(recovered.summary) + u'\n';
        QByteArray data;
        if (integrating) {
            // Works from gradients over the whole mask, not just the recovered pixels; a mask
            // without any recovered pixel ends in the IntegrationError handled below.
            const recovery::HeightMap heights = recovery::Integrate(photos::GradientsOf(recovered, mask), method).heights;
            // The dereference relies on outputOf having let through only the four endings listed
            // for --integrate; an ending added there must be known to HeightFormatOf too.
            data = recovery::HeightBytes(heights, *recovery::HeightFormatOf(output.path));
        } else {
            // The bits matter only for the PNG; the CSV is made from the recovered values
            // directly.
            data = output.format == u"csv" ? photos::ValuesCsv(recovered) : photos::NormalMapPng(recovered, bits);
        }
        files << OutputFile{output.path, data};
        // The same bytes that -o FILE.csv would get. With --integrate the main output holds
        // heights, so this is the way to keep the orientations from the same run.
        if (!normalsOut.isEmpty())
            files << OutputFile{normalsOut, photos::ValuesCsv(recovered)};
        if (!albedoOut.isEmpty())
            files << OutputFile{albedoOut, photos::AlbedoPng(recovered, bits)};
        if (!residualOut.isEmpty())
            files << OutputFile{residualOut, photos::ResidualPng(recovered, bits)};
        // Writes the lights whichever way they were obtained, so those calibrated from a sphere
        // can be given to a later run with --lights.
        if (!lightsOut.isEmpty())
            files << OutputFile{lightsOut, photos::LightsFileBytes(lights)};
    } catch (const recovery::IntegrationError &error) {
        // Returns before write, so neither the files nor the collected light and summary lines
        // come out, only this message.
        say(stderr, QStringLiteral("velinora: ") + error.message() + u'\n');
        return Failed;
    }
    return write(files, lines);
}
