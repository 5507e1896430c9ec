// SPDX-License-Identifier: GPL-3.0-or-later
// Tables of hand-worked pixels per model, and the oracle's view of a
// renderer's inputs, shared by the core's picture tests.
#pragma once

#include "oracle.h"
#include "reflectance/mappoint.h"

#include <ostream>
#include <vector>

struct NamedPixel {
    const char *what;
    int x, y;
    Rgb expected;
};

struct ModelPixels {
    reflectance::Model model;
    const char *name;
    std::vector<NamedPixel> pixels;
};

inline std::ostream &operator<<(std::ostream &os, const ModelPixels &m) { return os << m.name; }

// A model's own pixels followed by those every model shares.
inline std::vector<NamedPixel> followedBy(std::vector<NamedPixel> own, const std::vector<NamedPixel> &shared)
{
    own.insert(own.end(), shared.begin(), shared.end());
    return own;
}

inline oracle::Scene sceneOf(const reflectance::MapInputs &in)
{
    using namespace reflectance;
    oracle::Scene sc;
    sc.surface = in.model == ModelGlossy ? oracle::Surface::Glossy
                 : in.model == ModelRocky ? oracle::Surface::Rocky
                                          : oracle::Surface::Matte;
    sc.width = int(in.width);
    sc.height = int(in.height);
    sc.scale = in.mapScale;
    sc.ps = in.sourceP;
    sc.qs = in.sourceQ;
    sc.s = in.specularFraction;
    sc.n = in.peakSharpness;
    sc.levels = in.levels;
    sc.tolerances = in.tolerances;
    return sc;
}
