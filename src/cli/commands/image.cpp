// SPDX-License-Identifier: GPL-3.0-or-later
// velinora image: the image a camera looking straight down takes of a
// surface lit as the map is, or the values behind it, into a file.
#include "commands/commandoptions.h"
#include "commands/subcommands.h"

#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/mapfigure.h"
#include "surface/surface.h"

using namespace reflectance;

namespace cli {

// The shape names come from shapeNames() at run time, so a new shape shows up here by itself; the
// option names are plain text and have to be kept in step by hand with the options RunImage gives
// its parser.
QString ImageUsage()
{
    return QStringLiteral("       velinora image --surface %1|FILE.png\n"
                          "                      [--size N] [--height-scale K] [--cast-shadows]\n"
                          "                      --model ... (the options of render but --scale and\n"
                          "                      --cross)\n"
                          "                      -o FILE.png|FILE.csv\n")
        .arg(shapeNames().join(u'|'));
}

// Reads the whole command line first, then builds the height field, then makes the output bytes in
// memory, and opens the output only in the last call. A failure on the way therefore returns
// before the output file is touched.
int RunImage(const QByteArrayList &arguments)
{
    Options parser(surfaceOptions()
                   + QList<QCommandLineOption>{QCommandLineOption(
                       QStringLiteral("cast-shadows"), QStringLiteral("draws the shadows the surface casts on itself"))}
                   + lightOptions(false));
    // The two .arg values go into the first literal alone, because .arg binds tighter than +. The
    // option texts and the closing paragraphs are joined on afterwards, so a % in them is left as
    // it stands.
    const QString help =
        QStringLiteral("Usage: velinora image --surface %1|FILE.png\n"
                       "                      --model %2 [OPTION]...\n"
                       "                      -o FILE.png|FILE.csv\n"
                       "Draws the image a camera looking straight down takes of a surface lit as the\n"
                       "map is lit, each point coloured by the map's rules for its orientation, as\n"
                       "the surface window draws it, or the numbers behind it, with no display.\n\n"
                       "Options:\n")
            .arg(shapeNames().join(u'|'), figures::ModelNames().join(u'|')) +
        parser.help() +
        QStringLiteral("\nNumbers take '.' or ',' as the decimal separator.\n\n"
                       "A shape is drawn on N x N pixels, its heights in units of the image's width;\n"
                       "a file's grey levels v are the heights K v / 255 (or / 65535 for 16 bits) in\n"
                       "the same units, every pixel part of the surface. Off the surface the image\n"
                       "is white; pixels in a cast shadow are (40, 40, 90).\n\n"
                       "A FILE ending in .png gets the picture, .csv its values: the header\n"
                       "x,y,z,p,q,cos_i,phi,zone and one line per pixel in row order, with the\n"
                       "pixel's column and row, its height z, its orientation p and q (q downward),\n"
                       "cos i, the brightness phi (empty where the source does not light it) and\n"
                       "lit, shadow, cast or outside (p, q and cos i empty outside); '.' is the\n"
                       "decimal separator and every number reads back to the same double.\n\n") +
        QString::fromUtf8(Statuses);
    // A value here means the command line is already dealt with, and it is the exit status to end
    // with.
    if (const auto answered = parse(parser, arguments, help))
        return *answered;
    figures::MapFigure figure;
    // A reference, not a copy: what readPaintAndBands fills in through it is also what
    // SurfaceDescription finds in figure below.
    MapInputs &in = figure.inputs;
    in.model = modelOf(parser);
    const Output output = outputOf(parser, {u"png"_qs, u"csv"_qs});

    figures::SurfaceOptions described = surfaceOf(parser);
    // The one surface option set by hand, since this command adds it itself. It reaches both the
    // drawing, through inputs, and the PNG's description.
    described.castShadows = parser.isSet(QStringLiteral("cast-shadows"));
    readSource(parser, figure);
    readPaintAndBands(parser, in);
    const int zoom = zoomOf(parser);

    const surface::HeightField field = fieldOf(described);
    surface::SurfaceInputs inputs;
    // Copies the map's inputs, so it has to follow every call that fills them.
    inputs.map = in;
    inputs.castShadows = described.castShadows;

    QByteArray data;
    try {
        if (output.format == u"csv") {
            data = surface::SurfaceValuesCsv(field, inputs);
        } else {
            // Only the picture is enlarged; the CSV has no use for the zoom. With a zoom of 1 the
            // image is passed on as drawn, with 3 it goes through Enlarged, and the same factor is
            // handed to PngBytes and to the description so that all three agree.
            const QImage image = surface::RenderSurface(field, inputs);
            data = figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                     figures::SurfaceDescription(figure, described, zoom));
        }
    } catch (const rt::RuntimeError &error) {
        return arithmeticFailure(error);
    }
    return write(output.path, data);
}

} // namespace cli
