// SPDX-License-Identifier: GPL-3.0-or-later
#include "heights/mesh.h"

#include "heights/relief.h"

#include <algorithm>
#include <cmath>

namespace recovery {

namespace {

// The triangles of a block from its corners' vertices (−1 off the domain):
// top left, bottom left, bottom right, top right, counter-clockwise seen
// from above.
void blockTriangles(std::vector<uint32_t> &out, const std::array<int32_t, 4> &corner)
{
    // The count alone picks the case: four corners give two triangles, three give one, and fewer
    // enclose no area, so nothing is added.
    const int in = int(std::count_if(corner.begin(), corner.end(), [](int32_t v) { return v >= 0; }));
    if (in == 4) {
        // The block is cut from its top left to its bottom right corner; WireOf draws that same
        // diagonal, so the two must change together.
        for (const int k : {0, 1, 2, 0, 2, 3})
            out.push_back(uint32_t(corner[std::size_t(k)]));
    } else if (in == 3) {
        // Skipping the missing corner keeps the cyclic order of the others, and with it the
        // winding: {5, −1, 9, 6} gives 5, 9, 6.
        for (const int32_t v : corner) {
            if (v >= 0)
                out.push_back(uint32_t(v));
        }
    }
}

} // namespace

std::array<float, 3> MeshNormal(double dzdx, double dzdy)
{
    // The 1.0 under the root keeps the length at 1 or more for finite slopes, so the division is
    // never by 0. Slopes 0.75 and 0 give length 1.25 and the normal (−0.6, 0, 0.8).
    const double length = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0);
    return {float(-dzdx / length), float(dzdy / length), float(1.0 / length)};
}

SurfaceMesh MeshOf(const HeightMap &h, double middle, const GradientField *slopes)
{
    SurfaceMesh mesh;
    // The mesh returned here has an empty vertexAt, which LevelOf and WireOf answer with an empty
    // level.
    if (h.z.size() != h.size() || h.inside.size() != h.size())
        return mesh;
    mesh.columns = h.columns;
    mesh.rows = h.rows;
    mesh.pitch = h.pitch;
    mesh.middle = middle;
    mesh.vertexAt.assign(h.size(), -1);
    // Slopes of another size are dropped as a whole, and every normal then comes from the heights.
    if (slopes && (slopes->columns != h.columns || slopes->rows != h.rows || slopes->dzdx.size() != h.size()
                   || slopes->dzdy.size() != h.size()))
        slopes = nullptr;
    const bool allResolved = slopes && slopes->resolved.empty();

    // The difference is tested rather than the height, so a middle that is not finite leaves no
    // vertices either. Counting and filling share this test, which makes the reserve below exact.
    const auto vertex = [&](std::size_t i) { return h.inside[i] && std::isfinite(h.z[i] - middle); };
    std::size_t count = 0;
    for (std::size_t i = 0; i < h.size(); ++i)
        count += vertex(i);
    mesh.vertices.reserve(count);
    float low = INFINITY, high = -INFINITY;
    double radius2 = 0;
    for (int r = 0; r < h.rows; ++r) {
        const double y = 0.5 * h.rows * h.pitch - (r + 0.5) * h.pitch;
        for (int c = 0; c < h.columns; ++c) {
            const std::size_t i = h.at(c, r);
            if (!vertex(i))
                continue;
            // Pixel centres lie evenly about 0: with 4 columns and pitch 0.5, column 0 is at −0.75
            // and column 3 at 0.75.
            const double x = (c + 0.5) * h.pitch - 0.5 * h.columns * h.pitch;
            const double z = h.z[i] - middle;
            std::array<float, 3> n;
            if (slopes && (allResolved || slopes->resolved[i]) && std::isfinite(slopes->dzdx[i])
                && std::isfinite(slopes->dzdy[i])) {
                n = MeshNormal(slopes->dzdx[i], slopes->dzdy[i]);
            } else {
                // The choice is made pixel by pixel, so one mesh can mix both sources of normals.
                // Where the differences are not finite either, the normal points straight up.
                const Slopes s = SlopesAt(h, c, r);
                n = std::isfinite(s.dzdx) && std::isfinite(s.dzdy) ? MeshNormal(s.dzdx, s.dzdy)
                                                                    : std::array<float, 3>{0, 0, 1};
            }
            // The size before the push is the new vertex's index, so this line has to come first.
            mesh.vertexAt[i] = int32_t(mesh.vertices.size());
            mesh.vertices.push_back({float(x), float(y), float(z), n[0], n[1], n[2]});
            low = std::min(low, float(z));
            high = std::max(high, float(z));
            radius2 = std::max(radius2, x * x + y * y + z * z);
        }
    }
    // Without vertices low and high would still be infinite; the mesh keeps its zeros instead.
    if (!mesh.vertices.empty()) {
        mesh.low = low;
        mesh.high = high;
        mesh.radius = std::sqrt(radius2);
    }

    // A flat net of triangles has fewer than two for each vertex, so six indices a vertex are room
    // enough.
    mesh.triangles.reserve(6 * count);
    for (int r = 0; r + 1 < h.rows; ++r) {
        for (int c = 0; c + 1 < h.columns; ++c) {
            blockTriangles(mesh.triangles, {mesh.vertexAt[h.at(c, r)], mesh.vertexAt[h.at(c, r + 1)],
                                            mesh.vertexAt[h.at(c + 1, r + 1)], mesh.vertexAt[h.at(c + 1, r)]});
        }
    }
    return mesh;
}

std::array<double, 3> MeshLightDirection(const reflectance::Lighting &light)
{
    // MatteShade's cos i pairs the normal (−∂z/∂x, −∂z/∂y, zn) (y down) with
    // the source (ps, qs, zs); the mesh's y runs up.
    const double x = light.sourceP, y = -light.sourceQ, z = light.sourceZ;
    const double length = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that a NaN length, like a length of 0, gives light from straight
    // above.
    if (!(length > 0))
        return {0, 0, 1};
    return {x / length, y / length, z / length};
}

std::vector<float> AngularErrors(const SurfaceMesh &mesh, const SurfaceMesh &truth)
{
    // One entry per vertex of mesh, not per pixel. A 0 can also mean that nothing was compared.
    std::vector<float> errors(mesh.vertices.size(), 0.0f);
    if (mesh.vertexAt.size() != truth.vertexAt.size())
        return errors;
    // The two meshes number their vertices independently, so they are matched through the pixel.
    for (std::size_t i = 0; i < mesh.vertexAt.size(); ++i) {
        const int32_t v = mesh.vertexAt[i], t = truth.vertexAt[i];
        if (v < 0 || t < 0)
            continue;
        const MeshVertex &a = mesh.vertices[std::size_t(v)], &b = truth.vertices[std::size_t(t)];
        // The angle from its sine and cosine keeps small angles exact.
        const double cx = double(a.ny) * b.nz - double(a.nz) * b.ny, cy = double(a.nz) * b.nx - double(a.nx) * b.nz,
                     cz = double(a.nx) * b.ny - double(a.ny) * b.nx;
        const double dot = double(a.nx) * b.nx + double(a.ny) * b.ny + double(a.nz) * b.nz;
        errors[std::size_t(v)] = float(std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot) * 180.0 / 3.14159265);
    }
    return errors;
}

std::vector<int> LevelLines(int count, int step)
{
    std::vector<int> lines;
    if (count <= 0 || step < 1)
        return lines;
    for (int k = 0; k < count; k += step)
        lines.push_back(k);
    // The last line is added when the step misses it, so that a coarse grid still reaches the rim:
    // count 10 and step 4 give 0, 4, 8, 9, while count 9 gives 0, 4, 8.
    if (lines.back() != count - 1)
        lines.push_back(count - 1);
    return lines;
}

namespace {

// Ends the tile that began at tile.first: its count and box, kept if it has any index.
void closeTile(const SurfaceMesh &mesh, MeshLevel &level, MeshTile tile)
{
    tile.count = uint32_t(level.indices.size()) - tile.first;
    if (tile.count == 0)
        return;
    // The box starts inside out, so the first vertex sets both ends; the return above ensures
    // there is one.
    tile.low = {INFINITY, INFINITY, INFINITY};
    tile.high = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t k = tile.first; k < tile.first + tile.count; ++k) {
        const MeshVertex &v = mesh.vertices[level.indices[k]];
        const std::array<float, 3> p = {v.x, v.y, v.z};
        for (std::size_t d = 0; d < 3; ++d) {
            tile.low[d] = std::min(tile.low[d], p[d]);
            tile.high[d] = std::max(tile.high[d], p[d]);
        }
    }
    level.tiles.push_back(tile);
}

// Calls each(i, j) for the level's grid vertices (column i, row j of the
// grid) tile by tile, ending every tile.
template <typename Each>
MeshLevel tiled(const SurfaceMesh &mesh, std::size_t across, std::size_t down, int tileBlocks, Each each)
{
    MeshLevel level;
    const std::size_t side = std::size_t(tileBlocks);
    for (std::size_t tj = 0; tj < down; tj += side) {
        for (std::size_t ti = 0; ti < across; ti += side) {
            MeshTile tile;
            // Taken before anything is appended, since closeTile finds the tile's count from the
            // growth of the list since then.
            tile.first = uint32_t(level.indices.size());
            for (std::size_t j = tj; j < std::min(down, tj + side); ++j) {
                for (std::size_t i = ti; i < std::min(across, ti + side); ++i)
                    each(level.indices, i, j);
            }
            closeTile(mesh, level, tile);
        }
    }
    return level;
}

} // namespace

MeshLevel LevelOf(const SurfaceMesh &mesh, int step, int tileBlocks)
{
    // An empty grid must stop here: LevelLines would give no lines, and size() − 1 below would
    // wrap round.
    if (mesh.vertexAt.empty() || step < 1 || tileBlocks < 1)
        return {};
    const std::vector<int> columns = LevelLines(mesh.columns, step), rows = LevelLines(mesh.rows, step);
    const auto vertex = [&](int c, int r) { return mesh.vertexAt[mesh.at(c, r)]; };
    return tiled(mesh, columns.size() - 1, rows.size() - 1, tileBlocks,
                 [&](std::vector<uint32_t> &out, std::size_t i, std::size_t j) {
                     const int c0 = columns[i], c1 = columns[i + 1], r0 = rows[j], r1 = rows[j + 1];
                     // Only the four corner pixels decide; the pixels between them are not looked
                     // at.
                     blockTriangles(out, {vertex(c0, r0), vertex(c0, r1), vertex(c1, r1), vertex(c1, r0)});
                 });
}

MeshLevel WireOf(const SurfaceMesh &mesh, int step, int level, int tileBlocks)
{
    if (step < 1 || level < 1 || tileBlocks < 1 || mesh.vertexAt.empty())
        return {};
    const auto vertex = [&](int c, int r) { return mesh.vertexAt[mesh.at(c, r)]; };
    const std::vector<int> columns = LevelLines(mesh.columns, level), rows = LevelLines(mesh.rows, level);
    // This runs over grid vertices, not blocks, because the last row and column also begin lines.
    return tiled(mesh, columns.size(), rows.size(), tileBlocks,
                 [&](std::vector<uint32_t> &out, std::size_t i, std::size_t j) {
                     const auto line = [&](int32_t a, int32_t b) {
                         if (a >= 0 && b >= 0) {
                             out.push_back(uint32_t(a));
                             out.push_back(uint32_t(b));
                         }
                     };
                     const int c = columns[i], r = rows[j];
                     // The level's grid sets the segments' ends, step which rows are drawn. With
                     // 10 rows, level 2 and step 4, the grid has rows 0, 2, 4, 6, 8, 9 and lines
                     // run along 0, 4 and 8.
                     if (r % step == 0 && i + 1 < columns.size())
                         line(vertex(c, r), vertex(columns[i + 1], r));
                     if (c % step == 0 && j + 1 < rows.size())
                         line(vertex(c, r), vertex(c, rows[j + 1]));
                     if (step == 1 && c + 1 < mesh.columns && r + 1 < mesh.rows) {
                         // The diagonal MeshOf's triangles share, or the long
                         // side of a block's one triangle.
                         const int in = (vertex(c, r) >= 0) + (vertex(c + 1, r) >= 0) + (vertex(c, r + 1) >= 0)
                                        + (vertex(c + 1, r + 1) >= 0);
                         if (in < 3)
                             return;
                         // With all four corners this is blockTriangles' cut. With three, the
                         // missing corner lies on one diagonal, and the other is the triangle's
                         // long side.
                         if (vertex(c, r) >= 0 && vertex(c + 1, r + 1) >= 0)
                             line(vertex(c, r), vertex(c + 1, r + 1));
                         else
                             line(vertex(c, r + 1), vertex(c + 1, r));
                     }
                 });
}

std::vector<uint32_t> WireLines(const SurfaceMesh &mesh, int step, int level)
{
    return WireOf(mesh, step, level).indices;
}

int WireStep(double cellPixels, double spacing)
{
    // With cellPixels 3 and spacing 20 the products are 3, 6, 12, 24, so the step is 8. The
    // negated test lets a NaN or a cellPixels of 0 run on to the cap, where the loop ends.
    int step = 1;
    // Past 2^20 no field has a second line.
    while (step < (1 << 20) && !(step * cellPixels >= spacing))
        step *= 2;
    return step;
}

} // namespace recovery
