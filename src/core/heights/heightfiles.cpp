// SPDX-License-Identifier: GPL-3.0-or-later
#include "heights/heightfiles.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace recovery {

// Turns a height map into a 16-bit grey PNG, CSV lines or a triangle mesh in OBJ or PLY, and reads
// the format from a path's ending. HeightBytes chooses the builder, which puts the whole file
// together in memory, and WriteHeights passes the bytes on to be written. Pixels outside the
// domain get no CSV line and no vertex, and grey 0 in the PNG. Both mesh builders number their
// vertices through Mesh and must write them in its order.
std::optional<HeightFormat> HeightFormatOf(const QString &path)
{
    // Lower case lets "A.PNG" match, and only the ending counts: "map.png.csv" is CSV.
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return HeightFormat::Png;
    if (lower.endsWith(QLatin1String(".csv")))
        return HeightFormat::Csv;
    if (lower.endsWith(QLatin1String(".obj")))
        return HeightFormat::Obj;
    if (lower.endsWith(QLatin1String(".ply")))
        return HeightFormat::Ply;
    return std::nullopt;
}

namespace {

// Appends to an array it doesn't own, which must outlive it; each call returns the object so that
// calls can be chained.
class Text {
public:
    explicit Text(QByteArray &out) : out_(out) {}
    template <typename T> Text &number(T value)
    {
        // std::to_chars writes the shortest digits that read back to the same value, with '.' in
        // any locale. The longest double takes 24 characters, as in -1.7976931348623157e+308, so
        // 32 are enough.
        std::array<char, 32> text;
        const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
        out_.append(text.data(), end - text.data());
        return *this;
    }
    Text &text(const char *s)
    {
        out_.append(s);
        return *this;
    }

private:
    QByteArray &out_;
};

QByteArray shortest(double value)
{
    QByteArray out;
    Text(out).number(value);
    return out;
}

// The mesh's vertices: the index of each pixel of the domain, −1 elsewhere.
struct Mesh {
    std::vector<int> vertex;
    int vertices = 0;
    std::vector<std::array<int, 3>> triangles;

    // Numbers the inside pixels in row order, then gives two triangles to each 2 x 2 block whose
    // four corners all have a vertex; a missing corner leaves a gap. A 2 x 2 map wholly inside has
    // vertices 0, 1 above 2, 3 and triangles (0, 2, 3) and (0, 3, 1).
    explicit Mesh(const HeightMap &h) : vertex(h.size(), -1)
    {
        for (std::size_t i = 0; i < h.size(); ++i) {
            if (h.inside[i])
                vertex[i] = vertices++;
        }
        for (int r = 0; r + 1 < h.rows; ++r) {
            for (int c = 0; c + 1 < h.columns; ++c) {
                const int tl = vertex[h.at(c, r)], tr = vertex[h.at(c + 1, r)];
                const int bl = vertex[h.at(c, r + 1)], br = vertex[h.at(c + 1, r + 1)];
                if (tl < 0 || tr < 0 || bl < 0 || br < 0)
                    continue;
                // Both triangles run counter-clockwise seen from above, with y upward and a
                // positive pitch, so their normals agree. Keep the order of the corners.
                triangles.push_back({tl, bl, br});
                triangles.push_back({tl, br, tr});
            }
        }
    }
};

// Takes the pixel's centre with the map's middle at 0: 4 columns at pitch 1 stand at -1.5, -0.5,
// 0.5 and 1.5.
double meshX(const HeightMap &h, int c) { return (c + 0.5) * h.pitch - 0.5 * h.columns * h.pitch; }
// Rows count downward and y upward, so row 0 has the largest y.
double meshY(const HeightMap &h, int r) { return 0.5 * h.rows * h.pitch - (r + 0.5) * h.pitch; }

} // namespace

GreyScale GreyScale::of(const HeightMap &heights)
{
    GreyScale scale;
    // Started the wrong way round, so that the first height replaces both; with no pixel inside,
    // lo stays above hi and the test below sets both to 0.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        if (heights.inside[i]) {
            lo = std::min(lo, heights.z[i]);
            hi = std::max(hi, heights.z[i]);
        }
    }
    if (!(lo <= hi))
        lo = hi = 0;
    // The low end is never above 0: heights from 2 to 5 give a scale from 0 to 5, while -3 to -1
    // stays as it is.
    scale.lowest = std::min(lo, 0.0);
    scale.highest = std::max(hi, scale.lowest);
    // Flat heights are all grey 0, which reads back as them at any scale: 1,
    // as a height scale must be above 0.
    if (!(scale.highest > scale.lowest))
        scale.highest = scale.lowest + 1;
    return scale;
}

QByteArray HeightPngBytes(const HeightMap &heights)
{
    const GreyScale scale = GreyScale::of(heights);
    const double k = scale.heightScale();
    QImage image(heights.columns, heights.rows, QImage::Format_Grayscale16);
    for (int r = 0; r < heights.rows; ++r) {
        auto *line = reinterpret_cast<quint16 *>(image.scanLine(r));
        for (int c = 0; c < heights.columns; ++c) {
            const std::size_t i = heights.at(c, r);
            double level = 0;
            // With lowest 0 and k = 5, a height of 2 becomes 0.4 * 65535 = 26214. The clamp keeps
            // the rounded level within what quint16 holds.
            if (heights.inside[i] && k > 0)
                level = std::clamp(std::round((heights.z[i] - scale.lowest) / k * 65535.0), 0.0, 65535.0);
            line[c] = quint16(level);
        }
    }
    // Grey levels are only relative, so the scale travels with the image, in digits that read back
    // to the same doubles.
    const QString description = QStringLiteral("Heights, grey 0 = %1, grey 65535 = %2; read back with height scale %3")
                                    .arg(QString::fromLatin1(shortest(scale.lowest)),
                                         QString::fromLatin1(shortest(scale.highest)),
                                         QString::fromLatin1(shortest(k)));
    return figures::PngBytes(image, 1, description);
}

QByteArray HeightCsvBytes(const HeightMap &heights)
{
    QByteArray csv;
    csv.reserve(qsizetype(heights.size()) * 32);
    Text row(csv);
    row.text("x,y,z\n");
    for (int r = 0; r < heights.rows; ++r) {
        for (int c = 0; c < heights.columns; ++c) {
            const std::size_t i = heights.at(c, r);
            // Here x and y are the pixel's column and row, y downward, not the centred coordinates
            // of the mesh formats.
            if (heights.inside[i])
                row.number(c).text(",").number(r).text(",").number(heights.z[i]).text("\n");
        }
    }
    return csv;
}

QByteArray HeightObjBytes(const HeightMap &heights)
{
    const Mesh mesh(heights);
    QByteArray obj;
    obj.reserve(qsizetype(mesh.vertices) * 64 + qsizetype(mesh.triangles.size()) * 24);
    Text out(obj);
    // The temporary byte array lives until the end of the statement, long enough for its
    // characters to be copied.
    out.text("# ").text(figures::SoftwareName().toLatin1().constData()).text(": heights of ");
    out.number(heights.columns).text(" x ").number(heights.rows).text(" pixels\n");
    // The same walk over the inside pixels as in Mesh, so each line's place matches its vertex
    // number; another order would tie the faces to the wrong points.
    for (int r = 0; r < heights.rows; ++r) {
        for (int c = 0; c < heights.columns; ++c) {
            const std::size_t i = heights.at(c, r);
            if (heights.inside[i]) {
                out.text("v ").number(meshX(heights, c)).text(" ").number(meshY(heights, r)).text(" ");
                out.number(heights.z[i]).text("\n");
            }
        }
    }
    // OBJ counts vertices from 1 and Mesh from 0, so triangle (0, 2, 3) is written as "f 1 3 4".
    for (const auto &t : mesh.triangles)
        out.text("f ").number(t[0] + 1).text(" ").number(t[1] + 1).text(" ").number(t[2] + 1).text("\n");
    return obj;
}

QByteArray HeightPlyBytes(const HeightMap &heights)
{
    const Mesh mesh(heights);
    QByteArray ply;
    ply.reserve(qsizetype(mesh.vertices) * 40 + qsizetype(mesh.triangles.size()) * 24);
    Text out(ply);
    out.text("ply\nformat ascii 1.0\ncomment ").text(figures::SoftwareName().toLatin1().constData());
    out.text(": heights of ").number(heights.columns).text(" x ").number(heights.rows).text(" pixels\n");
    // The header gives the counts ahead of the data, so the mesh must be complete by now, and the
    // loops below must write just as many lines.
    out.text("element vertex ").number(mesh.vertices).text("\n");
    out.text("property float x\nproperty float y\nproperty float z\n");
    out.text("element face ").number(mesh.triangles.size()).text("\n");
    out.text("property list uchar int vertex_indices\nend_header\n");
    for (int r = 0; r < heights.rows; ++r) {
        for (int c = 0; c < heights.columns; ++c) {
            const std::size_t i = heights.at(c, r);
            if (heights.inside[i]) {
                // Narrowed to the float the header declares, which also shortens the text: a third
                // is written as 0.33333334 and not with the 16 digits of a double.
                out.number(float(meshX(heights, c))).text(" ").number(float(meshY(heights, r))).text(" ");
                out.number(float(heights.z[i])).text("\n");
            }
        }
    }
    // Each face starts with its number of corners. PLY counts vertices from 0, so the indices go
    // out unchanged.
    for (const auto &t : mesh.triangles)
        out.text("3 ").number(t[0]).text(" ").number(t[1]).text(" ").number(t[2]).text("\n");
    return ply;
}

QByteArray HeightBytes(const HeightMap &heights, HeightFormat format)
{
    switch (format) {
    case HeightFormat::Png:
        return HeightPngBytes(heights);
    case HeightFormat::Csv:
        return HeightCsvBytes(heights);
    case HeightFormat::Obj:
        return HeightObjBytes(heights);
    case HeightFormat::Ply:
        return HeightPlyBytes(heights);
    }
    // Reached only by a value with no case above, which yields an empty array.
    return {};
}

std::optional<figures::WriteFailure> WriteHeights(const QString &path, const HeightMap &heights, HeightFormat format)
{
    // The bytes are complete before the writer is called, so an exception while building them
    // comes before any writing.
    return figures::WriteWhole(path, HeightBytes(heights, format));
}

} // namespace recovery
