// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/imagecommand.h"

#include "app/commandoptions.h"
#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/mapfigure.h"
#include "surface/surface.h"

using namespace cli;
using namespace reflectance;

namespace {

// Turns the arguments of the image command into one file: a picture of a lit surface or a table of
// its values. RunImageCommand reads the options into a figure and a description of the surface,
// takes the heights from a built-in shape or a greyscale PNG, and passes them on to be drawn or
// listed. The small functions before it turn option texts into checked numbers and file errors
// into words. The result is held whole in memory before write() is called, so a calculation that
// fails ends the command with no output written.
QStringList shapeNames()
{
    QStringList names;
    for (const surface::ShapeEntry &entry : surface::Shapes)
        names << QString::fromLatin1(entry.name);
    return names;
}

// The reason a height file was refused, in the command line's words.
QString whyRefused(const surface::HeightFileError &error)
{
    using Reason = surface::HeightFileError::Reason;
    // The other cases return their own words; TooLarge leaves the switch for the last return, so
    // the function has a result on every path.
    switch (error.reason()) {
    case Reason::Unreadable:
        return QStringLiteral("cannot be read as a PNG image");
    case Reason::Empty:
        return QStringLiteral("the file is empty");
    case Reason::Colour:
        return QStringLiteral("a colour image; heights are read from a greyscale PNG of 8 or 16 bits");
    case Reason::Transparent:
        return QStringLiteral("an image with transparency; heights are read from a greyscale PNG of 8 or 16 bits");
    case Reason::Depth:
        return QStringLiteral("a greyscale image of neither 8 nor 16 bits");
    case Reason::TooLarge:
        break;
    }
    return QStringLiteral("larger than %1 x %1 pixels").arg(surface::MaxFileSide);
}

// Spaces around the number are dropped and both ends of the range are allowed. An empty text or
// 256.5 leaves whole false and is refused like a number out of range.
int sideOf(const QString &text)
{
    bool whole = false;
    const int side = text.trimmed().toInt(&whole);
    if (!whole || side < surface::MinSide || side > surface::MaxSide)
        refuse(QStringLiteral("size"), text,
               QStringLiteral("expected a whole number from %1 to %2").arg(surface::MinSide).arg(surface::MaxSide));
    return side;
}

double heightScaleOf(const QString &text)
{
    double k;
    try {
        k = rt::toDouble(text);
    } catch (const rt::RuntimeError &error) {
        refuse(QStringLiteral("height-scale"), text, whyUnreadable(error));
    }
    if (!surface::HeightScaleAccepted(k))
        refuse(QStringLiteral("height-scale"), text,
               QStringLiteral("K must lie above 0 and at most %1").arg(surface::MaxHeightScale));
    return k;
}

} // namespace

int RunImageCommand(const QByteArrayList &arguments)
{
    Options parser({
        valueOption(QStringLiteral("surface"), QStringLiteral("SURFACE"),
                    QStringLiteral("the shape: %1, or a greyscale PNG of heights (required)").arg(listed(shapeNames()))),
        valueOption(QStringLiteral("size"), QStringLiteral("N"),
                    QStringLiteral("the side of a shape's image in pixels, %1 to %2; a file has its own")
                        .arg(surface::MinSide)
                        .arg(surface::MaxSide),
                    QString::number(surface::DefaultSide)),
        valueOption(QStringLiteral("height-scale"), QStringLiteral("K"),
                    QStringLiteral("multiplies every height (default 1, for a file 0.1)")),
        QCommandLineOption(QStringLiteral("cast-shadows"),
                           QStringLiteral("draws the shadows the surface casts on itself")),
        modelOption(),
        angleOption(QStringLiteral("angle-p")),
        angleOption(QStringLiteral("angle-q")),
        shareOption(),
        sharpnessOption(),
        bandOption(),
        zoomOption(),
    });
    // arg() applies to the first literal alone, before the parts are joined, so a percent sign in
    // the options' own help is not taken for a marker.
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
    // A status here ends the command before anything is required, so help can be asked for without
    // --surface.
    if (const auto answered = parse(parser, arguments, help))
        return *answered;
    if (!parser.isSet(QStringLiteral("surface")))
        throw BadArguments{QStringLiteral("missing --surface")};
    figures::MapFigure figure;
    // in refers into figure: what is read through it is also what SurfaceDescription() gets with
    // the picture.
    MapInputs &in = figure.inputs;
    in.model = modelOf(parser);
    const Output output = outputOf(parser, {u"png"_qs, u"csv"_qs});

    figures::SurfaceOptions described;
    described.surface = parser.value(QStringLiteral("surface"));
    // A built-in name is tried first; another value must end in .png, in either case of letters,
    // so relief.PNG is taken for a file. Its contents are judged only when it is read.
    const std::optional<surface::Shape> shape = surface::ShapeNamed(described.surface);
    if (!shape && !described.surface.endsWith(u".png", Qt::CaseInsensitive))
        refuse(QStringLiteral("surface"), described.surface,
               QStringLiteral("expected ") + shapeNames().join(u'|') + QStringLiteral(" or a FILE.png"));
    // isSet() and not value(): the option has a default, so value() alone could not tell whether
    // the user gave a size.
    if (!shape && parser.isSet(QStringLiteral("size")))
        throw BadArguments{QStringLiteral("--size sets the side of a shape's image; a file has its own")};
    if (shape)
        described.size = sideOf(parser.value(QStringLiteral("size")));
    // The default depends on the kind of surface. With 0.1 a white pixel of an 8-bit file, v =
    // 255, stands 0.1 of the image's width high, and v = 51 stands 0.02.
    described.heightScale = parser.isSet(QStringLiteral("height-scale"))
                                ? heightScaleOf(parser.value(QStringLiteral("height-scale")))
                                : (shape ? 1.0 : 0.1);
    described.castShadows = parser.isSet(QStringLiteral("cast-shadows"));
    readSource(parser, figure);
    readPaintAndBands(parser, in);
    const int zoom = zoomOf(parser);

    surface::HeightField field;
    if (shape) {
        field = surface::BuiltInField(*shape, *described.size, described.heightScale);
    } else {
        try {
            field = surface::FileField(surface::ReadHeightFile(described.surface), described.heightScale);
        } catch (const surface::HeightFileError &error) {
            refuse(QStringLiteral("surface"), described.surface, whyRefused(error));
        }
    }
    surface::SurfaceInputs inputs;
    // Taken after readSource() and readPaintAndBands() have done their part, so that the image is
    // drawn with the settings its description names.
    inputs.map = in;
    inputs.castShadows = described.castShadows;

    QByteArray data;
    // Both formats are computed inside the try, and write() stays outside it: a calculation that
    // fails returns its status before the output is touched.
    try {
        if (output.format == u"csv") {
            data = surface::SurfaceValuesCsv(field, inputs);
        } else {
            const QImage image = surface::RenderSurface(field, inputs);
            data = figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                     figures::SurfaceDescription(figure, described, zoom));
        }
    } catch (const rt::RuntimeError &error) {
        return arithmeticFailure(error);
    }
    return write(output.path, data);
}
