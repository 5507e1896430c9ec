// SPDX-License-Identifier: GPL-3.0-or-later
#include "heights/mesh.h"

#include "heights/relief.h"

#include <algorithm>
#include <cmath>

namespace recovery {

std::array<float, 3> MeshNormal(double dzdx, double dzdy)
{
    const double length = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0);
    return {float(-dzdx / length), float(dzdy / length), float(1.0 / length)};
}

SurfaceMesh MeshOf(const HeightMap &h, double middle, const GradientField *slopes)
{
    SurfaceMesh mesh;
    if (h.z.size() != h.size() || h.inside.size() != h.size())
        return mesh;
    mesh.columns = h.columns;
    mesh.rows = h.rows;
    mesh.pitch = h.pitch;
    mesh.vertexAt.assign(h.size(), -1);
    if (slopes && (slopes->columns != h.columns || slopes->rows != h.rows || slopes->dzdx.size() != h.size()
                   || slopes->dzdy.size() != h.size()))
        slopes = nullptr;
    const bool allResolved = slopes && slopes->resolved.empty();

    const std::size_t count = std::size_t(std::count_if(h.inside.begin(), h.inside.end(), [](uint8_t in) { return in; }));
    mesh.vertices.reserve(count);
    float low = INFINITY, high = -INFINITY;
    double radius2 = 0;
    for (int r = 0; r < h.rows; ++r) {
        const double y = 0.5 * h.rows * h.pitch - (r + 0.5) * h.pitch;
        for (int c = 0; c < h.columns; ++c) {
            const std::size_t i = h.at(c, r);
            if (!h.inside[i])
                continue;
            const double x = (c + 0.5) * h.pitch - 0.5 * h.columns * h.pitch;
            const double z = h.z[i] - middle;
            std::array<float, 3> n;
            if (slopes && (allResolved || slopes->resolved[i])) {
                n = MeshNormal(slopes->dzdx[i], slopes->dzdy[i]);
            } else {
                const Slopes s = SlopesAt(h, c, r);
                n = MeshNormal(s.dzdx, s.dzdy);
            }
            mesh.vertexAt[i] = int32_t(mesh.vertices.size());
            mesh.vertices.push_back({float(x), float(y), float(z), n[0], n[1], n[2]});
            low = std::min(low, float(z));
            high = std::max(high, float(z));
            radius2 = std::max(radius2, x * x + y * y + z * z);
        }
    }
    if (!mesh.vertices.empty()) {
        mesh.low = low;
        mesh.high = high;
        mesh.radius = std::sqrt(radius2);
    }

    mesh.triangles.reserve(6 * count);
    for (int r = 0; r + 1 < h.rows; ++r) {
        for (int c = 0; c + 1 < h.columns; ++c) {
            // Counter-clockwise seen from above (y up): top left, bottom left,
            // bottom right, top right.
            const std::array<int32_t, 4> corner = {mesh.vertexAt[h.at(c, r)], mesh.vertexAt[h.at(c, r + 1)],
                                                    mesh.vertexAt[h.at(c + 1, r + 1)], mesh.vertexAt[h.at(c + 1, r)]};
            const int in = int(std::count_if(corner.begin(), corner.end(), [](int32_t v) { return v >= 0; }));
            if (in == 4) {
                for (const int k : {0, 1, 2, 0, 2, 3})
                    mesh.triangles.push_back(uint32_t(corner[std::size_t(k)]));
            } else if (in == 3) {
                for (const int32_t v : corner) {
                    if (v >= 0)
                        mesh.triangles.push_back(uint32_t(v));
                }
            }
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
    if (!(length > 0))
        return {0, 0, 1};
    return {x / length, y / length, z / length};
}

std::vector<float> AngularErrors(const SurfaceMesh &mesh, const SurfaceMesh &truth)
{
    std::vector<float> errors(mesh.vertices.size(), 0.0f);
    if (mesh.vertexAt.size() != truth.vertexAt.size())
        return errors;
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

std::vector<uint32_t> WireLines(const SurfaceMesh &mesh, int step)
{
    std::vector<uint32_t> lines;
    if (step < 1 || mesh.vertexAt.empty())
        return lines;
    const auto vertex = [&](int c, int r) { return mesh.vertexAt[mesh.at(c, r)]; };
    const auto line = [&](int32_t a, int32_t b) {
        if (a >= 0 && b >= 0) {
            lines.push_back(uint32_t(a));
            lines.push_back(uint32_t(b));
        }
    };
    for (int r = 0; r < mesh.rows; ++r) {
        for (int c = 0; c < mesh.columns; ++c) {
            if (r % step == 0 && c + 1 < mesh.columns)
                line(vertex(c, r), vertex(c + 1, r));
            if (c % step == 0 && r + 1 < mesh.rows)
                line(vertex(c, r), vertex(c, r + 1));
            if (step == 1 && c + 1 < mesh.columns && r + 1 < mesh.rows) {
                // The diagonal MeshOf's triangles share, or the long side of
                // a block's one triangle.
                const int in = (vertex(c, r) >= 0) + (vertex(c + 1, r) >= 0) + (vertex(c, r + 1) >= 0)
                               + (vertex(c + 1, r + 1) >= 0);
                if (in < 3)
                    continue;
                if (vertex(c, r) >= 0 && vertex(c + 1, r + 1) >= 0)
                    line(vertex(c, r), vertex(c + 1, r + 1));
                else
                    line(vertex(c, r + 1), vertex(c + 1, r));
            }
        }
    }
    return lines;
}

int WireStep(double cellPixels, double spacing)
{
    int step = 1;
    // Past 2^20 no field has a second line.
    while (step < (1 << 20) && !(step * cellPixels >= spacing))
        step *= 2;
    return step;
}

} // namespace recovery
