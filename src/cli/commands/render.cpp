// SPDX-License-Identifier: GPL-3.0-or-later
// velinora render: the reflectance map, its values or the lit sphere into a
// file, as the window draws them for the same values.
#include "commands/commandoptions.h"
#include "commands/subcommands.h"

#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/mapfigure.h"
#include "reflectance/fieldvalues.h"
#include "runtime/runtime.h"
#include "sphere/sphere.h"

using namespace reflectance;

namespace cli {

// The model names come from the same function that the help uses, so both texts offer the same
// choice.
QString RenderUsage()
{
    return QStringLiteral("       velinora render --model %1 [--angle-p DEG] [--angle-q DEG]\n"
                          "                       [--scale V] [--s S] [--n N] [--band LEVEL:TOL]...\n"
                          "                       [--zoom 1|2|4] [--cross] -o FILE.png|FILE.csv\n"
                          "       velinora render --sphere --model ... (the options of render) -o FILE.png\n")
        .arg(figures::ModelNames().join(u'|'));
}

// The sphere's background is the window's, from the palette.
bool RenderNeedsGui(const QByteArrayList &arguments) { return arguments.contains("--sphere"); }

// Fills one MapFigure from the options, then makes the bytes of one of three outputs from it: the
// sphere, the map's values or the map's picture. The file is written after the try, so a drawing
// that fails leaves none.
int RunRender(const QByteArrayList &arguments)
{
    Options parser(lightOptions(true) + QList<QCommandLineOption>{
        QCommandLineOption(QStringLiteral("cross"), QStringLiteral("marks the source on the map's picture")),
        QCommandLineOption(QStringLiteral("sphere"),
                           QStringLiteral("draws the lit sphere instead of the map, as a PNG")),
    });
    // Collected from the model table for the help's sentence on cos e, so a model added without an
    // emission term is named there by itself. The verb follows the count: one name "takes",
    // several "take".
    QStringList withoutEmission;
    for (const ModelEntry &entry : Models) {
        if (!entry.needsEmission)
            withoutEmission << QString::fromLatin1(entry.name);
    }
    // Each literal has its own arg, bound before the + joins them, so %1 means the models in the
    // first and those without emission in the second. A single arg fills both places of %1 in the
    // usage lines.
    const QString help =
        QStringLiteral("Usage: velinora render --model %1 [OPTION]... -o FILE.png|FILE.csv\n"
                       "       velinora render --sphere --model %1 [OPTION]... -o FILE.png\n"
                       "Draws the reflectance map that the window draws for the same values, as a\n"
                       "picture or as the numbers behind it, or with --sphere the lit sphere, with no\n"
                       "display.\n\nOptions:\n")
            .arg(figures::ModelNames().join(u'|')) +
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
    // A reference, not a copy: what is read into it lands in the figure, from which the
    // descriptions and the map's picture are made.
    MapInputs &in = figure.inputs;
    in.model = modelOf(parser);
    const bool sphere = parser.isSet(QStringLiteral("sphere"));
    // The sphere has no table of values, so a .csv is not among its endings.
    const Output output = sphere ? outputOf(parser, {u"png"_qs}) : outputOf(parser, {u"png"_qs, u"csv"_qs});
    // Only the map's branch looks at the cross, so it would otherwise be ignored without a word.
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
            // The sphere takes the map's own inputs, so both show the same light and paint. Its
            // background is the part that comes from the palette, which is why RenderNeedsGui
            // looks for --sphere.
            const QImage image = sphere::RenderSphere(sphere::SphereInputs::of(in, sphere::ShownBackground()));
            data = figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                     figures::SphereDescription(figure, zoom));
        } else if (output.format == u"csv") {
            // The values come from the inputs alone, so zoom and cross have no effect on them.
            data = figures::MapValuesCsv(in);
        } else {
            // The image has to be in the figure before MapImage is called, as that is handed the
            // figure and not the picture.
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

} // namespace cli
