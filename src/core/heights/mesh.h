// SPDX-License-Identifier: GPL-3.0-or-later
// Heights as a triangle mesh for the graphics card: one vertex per pixel of
// the domain with its unit normal, the triangles of the domain's blocks of
// 2 × 2 pixels, and wire lines along its rows and columns at a chosen step.
//
// The frame is the height files' one: pixel (c, r) at
// x = (c + 0.5)·pitch − W·pitch/2, y = H·pitch/2 − (r + 0.5)·pitch (y up, so
// that seen from above the mesh is the image), its height less a middle as z.
#pragma once

#include "heights/integrate.h"
#include "reflectance/models.h"

#include <array>
#include <cstdint>
#include <vector>

namespace recovery {

struct MeshVertex {
    float x, y, z;    // position
    float nx, ny, nz; // unit normal
};

struct SurfaceMesh {
    int columns = 0, rows = 0;
    double pitch = 0;
    std::vector<MeshVertex> vertices; // the domain's pixels in row order
    std::vector<int32_t> vertexAt;    // per pixel: its vertex, −1 off the domain
    // Three vertices each, counter-clockwise seen from above: two for a block
    // whose four pixels lie in the domain, the one of the other three for a
    // block with one pixel off it, so that the rim runs along diagonals.
    std::vector<uint32_t> triangles;
    double middle = 0;       // taken from the heights: z + middle is the height
    float low = 0, high = 0; // of the vertices' z; 0 without vertices
    double radius = 0;       // of the sphere about the origin holding every vertex

    std::size_t at(int c, int r) const { return std::size_t(r) * std::size_t(columns) + std::size_t(c); }
};

// The unit normal of a surface element with slopes ∂z/∂x and ∂z/∂y (y down)
// in the mesh's frame: (−∂z/∂x, ∂z/∂y, 1) over its length.
std::array<float, 3> MeshNormal(double dzdx, double dzdy);

// The mesh of heights, middle taken from every z; a pixel whose height is no
// finite number is no vertex, so that nothing drawn is a NaN. Normals come from slopes
// where it is given (of the heights' size) and resolves the pixel, else from
// the heights' own differences as SlopesAt takes them, so that the mesh seen
// from above under the matte rule is the heights' relief.
SurfaceMesh MeshOf(const HeightMap &heights, double middle = 0, const GradientField *slopes = nullptr);

// The direction toward the light's source in the mesh's frame, of length 1:
// its cosine with MeshNormal(∂z/∂x, ∂z/∂y) is MatteShade's cos i.
std::array<double, 3> MeshLightDirection(const reflectance::Lighting &light);

// The angle in degrees between each vertex's normal and the same pixel's
// normal in truth; 0 for a pixel truth does not hold.
std::vector<float> AngularErrors(const SurfaceMesh &mesh, const SurfaceMesh &truth);

// A coarser mesh over the same vertices, for a screen whose pixels are
// wider than the pixels of the field: the grid of every step-th column and
// row and the last ones, its blocks made into triangles as MeshOf makes the
// blocks of 2 × 2 pixels (at step 1 the mesh's own triangles), tile by tile:
// each tile the triangles of up to tileBlocks × tileBlocks blocks, one run
// of the list, with the box that holds its vertices, so that a view drawing
// part of the field draws only the tiles it sees.
std::vector<int> LevelLines(int count, int step);

struct MeshTile {
    uint32_t first = 0, count = 0; // a run of indices
    std::array<float, 3> low{}, high{};
};
struct MeshLevel {
    std::vector<uint32_t> indices; // three a triangle, or two a line
    std::vector<MeshTile> tiles;   // in the order of the indices, none empty
};
inline constexpr int TileBlocks = 64;
MeshLevel LevelOf(const SurfaceMesh &mesh, int step, int tileBlocks = TileBlocks);

// Pairs of vertices: along every step-th row and column of the domain from
// one vertex of the level's grid to the next, both in the domain; at step 1
// also the triangles' diagonals, so that every edge of the mesh is drawn.
// step is a multiple of level. WireOf gives them in LevelOf's tiles, each
// line in the tile of its first vertex.
std::vector<uint32_t> WireLines(const SurfaceMesh &mesh, int step, int level = 1);
MeshLevel WireOf(const SurfaceMesh &mesh, int step, int level, int tileBlocks = TileBlocks);

// The least power of two whose multiple of cellPixels, the screen pixels
// between neighbouring vertices, is at least spacing: the step of the wire
// lines, or of the level, that are no denser than that.
int WireStep(double cellPixels, double spacing);

} // namespace recovery
