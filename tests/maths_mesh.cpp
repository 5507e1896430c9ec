// SPDX-License-Identifier: GPL-3.0-or-later
// Heights as a mesh: vertices and triangles of a masked domain, normals
// against the exact normals of a plane and a sphere cap, the light in the
// mesh's frame, angular errors and the wire lines at coarser steps.
#include "heights/mesh.h"
#include "heights/relief.h"
#include "oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace recovery;

namespace {

// Heights z(x, y) at the pixels' centres (y down), on the pixels inside says.
HeightMap sampled(int columns, int rows, double pitch, const std::function<double(double, double)> &z,
                  const std::function<bool(int, int)> &inside = {})
{
    HeightMap h{columns, rows, pitch, {}, {}};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const bool in = !inside || inside(c, r);
            h.inside.push_back(in);
            h.z.push_back(in ? z((c + 0.5) * pitch, (r + 0.5) * pitch) : 0.0);
        }
    }
    return h;
}

// A domain drawn as rows of '#' (in) and '.' (out).
HeightMap drawn(std::initializer_list<const char *> lines)
{
    const int rows = int(lines.size()), columns = int(std::string(*lines.begin()).size());
    std::vector<std::string> text(lines.begin(), lines.end());
    return sampled(columns, rows, 1.0, [](double x, double y) { return x + 2 * y; },
                   [&](int c, int r) { return text[std::size_t(r)][std::size_t(c)] == '#'; });
}

oracle::LD angleDegrees(oracle::LD ax, oracle::LD ay, oracle::LD az, oracle::LD bx, oracle::LD by, oracle::LD bz)
{
    const oracle::LD cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), ax * bx + ay * by + az * bz) * 180 / 3.14159265358979L;
}

TEST(Mesh, AVertexForEveryPixelOfTheDomainAndTrianglesForItsBlocks)
{
    struct Case {
        const char *name;
        HeightMap heights;
        std::size_t vertices, triangles;
        std::array<std::size_t, 3> lines; // at steps 1, 2 and 4
    };
    // Counted by hand: a full block gives two triangles, a block with one
    // pixel off the domain one; rows and columns 0, 2, ... at step 2.
    const Case cases[] = {
        {"full 4 x 3", drawn({"####", "####", "####"}), 12, 12, {9 + 8 + 6, 6 + 4, 3 + 2}},
        {"a hole", drawn({"####", "#.##", "####"}), 11, 8, {7 + 6 + 6, 6 + 4, 3 + 2}},
        {"a corner off", drawn({"#.", "##"}), 3, 1, {3, 1, 1}},
        {"a diagonal pair", drawn({"#.", ".#"}), 2, 0, {0, 0, 0}},
        {"a lone row", drawn({"....", ".###", "...."}), 3, 0, {2, 0, 0}},
        {"nothing", drawn({"..", ".."}), 0, 0, {0, 0, 0}},
    };
    for (const Case &k : cases) {
        const SurfaceMesh mesh = MeshOf(k.heights);
        EXPECT_EQ(mesh.vertices.size(), k.vertices) << k.name;
        EXPECT_EQ(mesh.triangles.size(), 3 * k.triangles) << k.name;
        for (std::size_t s = 0; s < 3; ++s)
            EXPECT_EQ(WireLines(mesh, 1 << s).size(), 2 * k.lines[s]) << k.name << " step " << (1 << s);

        // Each vertex stands at its pixel's place; each triangle's corners
        // are neighbours in the domain, counter-clockwise seen from above.
        const HeightMap &h = k.heights;
        for (int r = 0; r < h.rows; ++r) {
            for (int c = 0; c < h.columns; ++c) {
                const int32_t v = mesh.vertexAt[h.at(c, r)];
                ASSERT_EQ(v >= 0, bool(h.inside[h.at(c, r)])) << k.name;
                if (v < 0)
                    continue;
                EXPECT_EQ(mesh.vertices[std::size_t(v)].x, float(c + 0.5 - h.columns / 2.0)) << k.name;
                EXPECT_EQ(mesh.vertices[std::size_t(v)].y, float(h.rows / 2.0 - r - 0.5)) << k.name;
                EXPECT_EQ(mesh.vertices[std::size_t(v)].z, float(h.z[h.at(c, r)])) << k.name;
            }
        }
        for (std::size_t t = 0; t < mesh.triangles.size(); t += 3) {
            const MeshVertex &a = mesh.vertices[mesh.triangles[t]], &b = mesh.vertices[mesh.triangles[t + 1]],
                             &c = mesh.vertices[mesh.triangles[t + 2]];
            EXPECT_EQ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 1.0f) << k.name << " triangle " << t / 3;
            for (const MeshVertex *p : {&b, &c})
                EXPECT_LE(std::max(std::abs(p->x - a.x), std::abs(p->y - a.y)), 1.0f) << k.name;
        }
    }
}

TEST(Mesh, AHeightThatIsNoNumberIsNoVertexAndNoNormalIsANaN)
{
    HeightMap h = drawn({"###", "###", "###"});
    h.z[h.at(1, 1)] = std::nan("");
    h.z[h.at(2, 0)] = INFINITY;
    const SurfaceMesh mesh = MeshOf(h);
    EXPECT_EQ(mesh.vertices.size(), 7u);
    EXPECT_EQ(mesh.vertexAt[h.at(1, 1)], -1);
    // Each block keeps its three finite corners, or none.
    EXPECT_EQ(mesh.triangles.size(), 3 * 3u);
    for (const MeshVertex &v : mesh.vertices) {
        for (const float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz})
            EXPECT_TRUE(std::isfinite(f));
    }
    EXPECT_TRUE(std::isfinite(mesh.radius));
    // Slopes that are no numbers give way to the heights'.
    GradientField slopes{3, 3, 1.0, std::vector<double>(9, std::nan("")), std::vector<double>(9, 0.0), {}, {}};
    for (const MeshVertex &v : MeshOf(drawn({"###", "###", "###"}), 0, &slopes).vertices)
        EXPECT_TRUE(std::isfinite(v.nx) && std::isfinite(v.ny) && std::isfinite(v.nz));
}

TEST(Mesh, TheMiddleIsTakenFromTheHeightsAndTheRadiusHoldsEveryVertex)
{
    const HeightMap h = sampled(4, 2, 0.5, [](double x, double y) { return 3 + x - y; });
    const SurfaceMesh mesh = MeshOf(h, 3.0);
    EXPECT_EQ(mesh.middle, 3.0);
    // x from −0.75 to 0.75, y from −0.25 to 0.25, z = x − y at pixel centres.
    EXPECT_FLOAT_EQ(mesh.low, float(0.25 - 0.75));
    EXPECT_FLOAT_EQ(mesh.high, float(1.75 - 0.25));
    // The farthest: pixel (3, 0) at (0.75, 0.25, 1.5).
    EXPECT_NEAR(mesh.radius, std::sqrt(0.75 * 0.75 + 0.25 * 0.25 + 1.5 * 1.5), 1e-12);
}

TEST(Mesh, APlaneHasItsExactNormalAtEveryVertexAlsoAtTheRim)
{
    // A disc whose every pixel has a neighbour along each axis, one-sided at the rim.
    for (const auto &[a, b] : {std::pair{0.0, 0.0}, {0.5, -1.5}, {-3.0, 0.25}}) {
        const HeightMap h = sampled(9, 7, 0.1, [&](double x, double y) { return 1 + a * x + b * y; },
                                    [](int c, int r) { return (c - 4) * (c - 4) + (r - 3) * (r - 3) <= 10; });
        const SurfaceMesh mesh = MeshOf(h);
        // z = a·x + b·y with y down is z = a·x − b·y with y up.
        const oracle::LD n = std::sqrt(oracle::LD(a * a + b * b + 1));
        for (const MeshVertex &v : mesh.vertices) {
            EXPECT_NEAR(v.nx, -a / n, 1e-6) << a << ", " << b;
            EXPECT_NEAR(v.ny, b / n, 1e-6) << a << ", " << b;
            EXPECT_NEAR(v.nz, 1 / n, 1e-6) << a << ", " << b;
        }
    }
}

TEST(Mesh, ASphereCapsNormalsAreTheSpheresToSecondOrderInsideAndFirstAtTheRim)
{
    // A unit sphere about (0.6, 0.6, 0) seen over the disc of radius 0.6 at
    // pitches of 1/40 and 1/80: inside the error falls fourfold, at the rim
    // (one-sided differences) about twofold.
    std::array<oracle::LD, 2> inner{}, rim{};
    for (int k = 0; k < 2; ++k) {
        const int n = 48 << k;
        const double pitch = 1.2 / n;
        const auto inDisc = [&](int c, int r) {
            const double x = (c + 0.5) * pitch - 0.6, y = (r + 0.5) * pitch - 0.6;
            return x * x + y * y <= 0.36;
        };
        const HeightMap h = sampled(n, n, pitch, [](double x, double y) {
            return std::sqrt(1 - (x - 0.6) * (x - 0.6) - (y - 0.6) * (y - 0.6));
        }, inDisc);
        const SurfaceMesh mesh = MeshOf(h);
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                const int32_t v = mesh.vertexAt[h.at(c, r)];
                if (v < 0)
                    continue;
                const oracle::LD x = (c + 0.5L) * pitch - 0.6L, y = (r + 0.5L) * pitch - 0.6L;
                const oracle::LD z = std::sqrt(1 - x * x - y * y);
                // Outward: (x, y, z) with y down is (x, −y, z) with y up.
                const MeshVertex &m = mesh.vertices[std::size_t(v)];
                const oracle::LD angle = angleDegrees(m.nx, m.ny, m.nz, x, -y, z);
                const bool interior = inDisc(c - 1, r) && inDisc(c + 1, r) && inDisc(c, r - 1) && inDisc(c, r + 1);
                auto &worst = interior ? inner[std::size_t(k)] : rim[std::size_t(k)];
                worst = std::max(worst, angle);
            }
        }
    }
    EXPECT_LT(inner[0], 0.05L);
    EXPECT_GT(inner[0] / inner[1], 3.5L);
    EXPECT_LT(rim[0], 3.0L);
    EXPECT_GT(rim[0] / rim[1], 1.6L);
}

TEST(Mesh, GivenSlopesGiveTheNormalsWhereTheyAreResolved)
{
    const HeightMap h = sampled(3, 2, 1.0, [](double x, double) { return x; });
    GradientField slopes{3, 2, 1.0, {0, 0, 0, 0, 0, 2}, {0, 0, 0, 0, 0, -1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 1, 1}};
    const SurfaceMesh mesh = MeshOf(h, 0, &slopes);
    const oracle::LD n = std::sqrt(oracle::LD(6));
    const auto expectNormal = [&](std::size_t v, oracle::LD x, oracle::LD y, oracle::LD z) {
        EXPECT_NEAR(mesh.vertices[v].nx, x, 1e-6) << v;
        EXPECT_NEAR(mesh.vertices[v].ny, y, 1e-6) << v;
        EXPECT_NEAR(mesh.vertices[v].nz, z, 1e-6) << v;
    };
    expectNormal(0, 0, 0, 1);                          // resolved flat
    expectNormal(3, -1 / std::sqrt(2.0L), 0, 1 / std::sqrt(2.0L)); // unresolved: the heights' slope 1
    expectNormal(5, -2 / n, -1 / n, 1 / n);
}

TEST(Mesh, TheLightInTheMeshsFrameGivesTheMatteCosineOfEveryNormal)
{
    for (const auto &[ps, qs] : {std::pair{0.0, 0.0}, {0.5, -0.3}, {-1.2, 0.7}, {3.0, 2.0}}) {
        const auto light = reflectance::Lighting::of(reflectance::ModelMatte, ps, qs, 0.5f, 16);
        const std::array<double, 3> l = MeshLightDirection(light);
        EXPECT_NEAR(l[0] * l[0] + l[1] * l[1] + l[2] * l[2], 1.0, 1e-15);
        for (const auto &[dzdx, dzdy] : {std::pair{0.0, 0.0}, {0.4, 0.1}, {-2.0, 1.5}, {0.3, -0.8}}) {
            const std::array<float, 3> n = MeshNormal(dzdx, dzdy);
            const double cosine = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
            // The orientation of the slopes: p = −∂z/∂x, q = −∂z/∂y.
            EXPECT_NEAR(cosine, double(oracle::cosIncidence(-dzdx, -dzdy, ps, qs)), 1e-6) << ps << ", " << qs;
        }
    }
}

TEST(Mesh, AngularErrorsAreTheAnglesBetweenTheNormalsOfOnePixel)
{
    const auto plane = [](double a) {
        return sampled(5, 4, 0.25, [a](double x, double) { return a * x; }, [](int c, int r) { return c != 2 || r != 1; });
    };
    const SurfaceMesh truth = MeshOf(plane(0.0)), tilted = MeshOf(plane(1.0)), steep = MeshOf(plane(-std::sqrt(3.0)));
    for (const auto &[mesh, degrees] : {std::pair{&truth, 0.0}, {&tilted, 45.0}, {&steep, 60.0}}) {
        const std::vector<float> errors = AngularErrors(*mesh, truth);
        ASSERT_EQ(errors.size(), truth.vertices.size());
        for (const float e : errors)
            EXPECT_NEAR(e, degrees, 1e-4) << degrees;
    }
}

TEST(Mesh, TheWireStepIsTheLeastPowerOfTwoAsWideAsTheSpacing)
{
    struct Case {
        double cellPixels, spacing;
        int step;
    };
    for (const Case &k : {Case{5, 3, 1}, Case{3, 3, 1}, Case{2.9, 3, 2}, Case{1, 3, 4}, Case{0.75, 3, 4},
                          Case{0.25, 3, 16}, Case{0.001, 4, 4096}, Case{0, 3, 1 << 20}}) {
        EXPECT_EQ(WireStep(k.cellPixels, k.spacing), k.step) << k.cellPixels << " " << k.spacing;
    }
}

TEST(Mesh, CoarserWireLinesFollowEveryStepthRowAndColumnOfTheDomain)
{
    // A 9 × 9 square: 8 segments along each of rows and columns 0, s, 2s, ...
    const HeightMap h = sampled(9, 9, 1.0, [](double, double) { return 0.0; });
    const SurfaceMesh mesh = MeshOf(h);
    for (const auto &[step, lines] : {std::pair{1, 2 * 9 * 8 + 64}, {2, 2 * 5 * 8}, {4, 2 * 3 * 8}, {8, 2 * 2 * 8},
                                      {16, 2 * 1 * 8}}) {
        const std::vector<uint32_t> wire = WireLines(mesh, step);
        EXPECT_EQ(wire.size(), std::size_t(2 * lines)) << step;
        for (std::size_t i = 0; i < wire.size(); i += 2) {
            const MeshVertex &a = mesh.vertices[wire[i]], &b = mesh.vertices[wire[i + 1]];
            const float dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
            EXPECT_TRUE(step == 1 ? (dx + dy == 1 || (dx == 1 && dy == 1)) : dx + dy == 1) << step;
            // Along a row or column at a multiple of the step.
            if (step > 1) {
                const float along = dy == 0 ? 4.5f - a.y : a.x + 4.5f; // row or column index + 0.5
                EXPECT_EQ(int(along - 0.5f) % step, 0) << step;
            }
        }
    }
}

TEST(Mesh, ALevelsGridIsEveryStepthLineAndTheLast)
{
    struct Case {
        int count, step;
        std::vector<int> lines;
    };
    for (const Case &k : {Case{5, 1, {0, 1, 2, 3, 4}}, Case{5, 2, {0, 2, 4}}, Case{6, 2, {0, 2, 4, 5}},
                          Case{9, 4, {0, 4, 8}}, Case{10, 4, {0, 4, 8, 9}}, Case{3, 8, {0, 2}}, Case{1, 4, {0}},
                          Case{0, 2, {}}}) {
        EXPECT_EQ(LevelLines(k.count, k.step), k.lines) << k.count << " " << k.step;
    }
}

TEST(Mesh, ACoarserLevelCoversTheDomainWithTheBlocksOfItsGrid)
{
    struct Case {
        const char *name;
        HeightMap heights;
        int step;
        std::size_t triangles, lines; // lines at the level's own step
    };
    // Counted by hand on the grids of LevelLines.
    const Case cases[] = {
        // Columns and rows 0, 2, 4: four full blocks.
        {"5 x 5 at 2", drawn({"#####", "#####", "#####", "#####", "#####"}), 2, 8, 12},
        // Columns 0, 2, 4, 5 and rows 0, 2: three blocks, the last one pixel
        // wide; column 5 is no multiple of 2 and has no line.
        {"6 x 3 at 2", drawn({"######", "######", "######"}), 2, 6, 3 + 3 + 3},
        // Corner (4, 0) off: that block keeps its other three corners.
        {"a corner off", drawn({"####.", "#####", "#####", "#####", "#####"}), 2, 7, 10},
        // Pixels between grid lines play no part: a hole inside a block.
        {"a hole inside", drawn({"#####", "#####", "##.##", "#####", "#####"}), 4, 2, 4},
    };
    for (const Case &k : cases) {
        const SurfaceMesh mesh = MeshOf(k.heights);
        const std::vector<uint32_t> triangles = LevelOf(mesh, k.step).indices;
        EXPECT_EQ(triangles.size(), 3 * k.triangles) << k.name;
        EXPECT_EQ(WireLines(mesh, k.step, k.step).size(), 2 * k.lines) << k.name;
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            const MeshVertex &a = mesh.vertices[triangles[t]], &b = mesh.vertices[triangles[t + 1]],
                             &c = mesh.vertices[triangles[t + 2]];
            EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f) << k.name << " triangle " << t / 3;
        }
    }
    // At step 1 the mesh's own triangles.
    const SurfaceMesh mesh = MeshOf(drawn({"###", "#.#", "###"}));
    EXPECT_EQ(LevelOf(mesh, 1).indices, mesh.triangles);
}

TEST(Mesh, TilesRunThroughTheLevelsTrianglesEachInTheBoxOfItsVertices)
{
    // 9 × 7 pixels at step 2: blocks 4 × 3 (columns 0 2 4 6 8, rows 0 2 4 6);
    // tiles of 2 × 2 blocks: 2 × 2 tiles. A hole takes a tile's triangles.
    HeightMap h = sampled(9, 7, 1.0, [](double x, double y) { return x * y; },
                          [](int c, int r) { return !(c >= 4 && r >= 4); });
    const SurfaceMesh mesh = MeshOf(h);
    const MeshLevel level = LevelOf(mesh, 2, 2);
    // Counted by hand: the top row of blocks 4 × 2 triangles, the middle row
    // 2 + 1 (a block with one corner off), the bottom row 2.
    EXPECT_EQ(level.indices.size(), 3u * (8 + 3 + 2));
    ASSERT_EQ(level.tiles.size(), 3u); // the bottom right one is empty
    uint32_t next = 0;
    for (const MeshTile &tile : level.tiles) {
        EXPECT_EQ(tile.first, next);
        EXPECT_GT(tile.count, 0u);
        next = tile.first + tile.count;
        for (uint32_t k = tile.first; k < next; ++k) {
            const MeshVertex &v = mesh.vertices[level.indices[k]];
            for (const auto &[p, d] : {std::pair{v.x, 0}, {v.y, 1}, {v.z, 2}}) {
                EXPECT_GE(p, tile.low[std::size_t(d)]);
                EXPECT_LE(p, tile.high[std::size_t(d)]);
            }
        }
    }
    EXPECT_EQ(next, level.indices.size());
    // The first tile: columns 0 to 4 and rows 0 to 4, x from −4 to 0 and y from 3 to −1 (y up).
    EXPECT_EQ(level.tiles[0].low[0], -4.0f);
    EXPECT_EQ(level.tiles[0].high[0], 0.0f);
    EXPECT_EQ(level.tiles[0].low[1], -1.0f);
    EXPECT_EQ(level.tiles[0].high[1], 3.0f);
}

TEST(Mesh, WireLinesComeInTilesEachInTheBoxOfItsEnds)
{
    const HeightMap h = sampled(9, 9, 1.0, [](double x, double y) { return x - y; },
                                [](int c, int r) { return c + r != 8; });
    const SurfaceMesh mesh = MeshOf(h);
    for (const auto &[step, level] : {std::pair{1, 1}, {2, 1}, {2, 2}, {4, 2}}) {
        const MeshLevel wire = WireOf(mesh, step, level, 2);
        // The same lines as WireLines draws, none lost to the tiles.
        EXPECT_EQ(wire.indices.size(), WireLines(mesh, step, level).size()) << step << " " << level;
        uint32_t next = 0;
        for (const MeshTile &tile : wire.tiles) {
            EXPECT_EQ(tile.first, next);
            EXPECT_EQ(tile.count % 2, 0u);
            next = tile.first + tile.count;
            for (uint32_t k = tile.first; k < next; ++k) {
                const MeshVertex &v = mesh.vertices[wire.indices[k]];
                EXPECT_TRUE(v.x >= tile.low[0] && v.x <= tile.high[0] && v.y >= tile.low[1] && v.y <= tile.high[1]);
            }
        }
        EXPECT_EQ(next, wire.indices.size());
    }
    // By hand at step and level 2: the grid of 5 × 5 points has 40 segments;
    // its points (8, 0), (6, 2), (4, 4), (2, 6) and (0, 8) lie off the domain,
    // taking 2 segments at each corner and 4 at each of the others.
    EXPECT_EQ(WireLines(mesh, 2, 2).size(), 2u * (40 - 2 - 4 - 4 - 4 - 2));
}

} // namespace
