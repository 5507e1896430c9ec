// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the surface image as the program draws it, as a binary PPM, for the
// comparison with the numpy peer.
//   velinora_peer_surfacedump MODEL SHAPE OUT.ppm [--size N] [--k K] [--source P Q] [--s S] [--n N] [--cast]
#include "figures/mapfigure.h"
#include "reflectance/fieldvalues.h"
#include "surface/surface.h"
#include "ppm.h"

#include <cstdio>
#include <cstdlib>

using namespace reflectance;

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s MODEL SHAPE OUT.ppm [options]\n", argv[0]);
        return 2;
    }
    const auto model = figures::ModelNamed(QString::fromLatin1(argv[1]));
    const auto shape = surface::ShapeNamed(QString::fromLatin1(argv[2]));
    if (!model || !shape)
        return 2;
    surface::SurfaceInputs in;
    in.map.model = *model;
    for (int k = 0; k < BandCount; ++k) {
        in.map.levels[k] = StartLevel(k);
        in.map.tolerances[k] = StartTolerance();
    }
    int side = surface::DefaultSide;
    double k = 1;
    for (int a = 4; a < argc; ++a) {
        const QByteArray option = argv[a];
        const auto next = [&] { return a + 1 < argc ? argv[++a] : "0"; };
        if (option == "--size") {
            side = std::atoi(next());
        } else if (option == "--k") {
            k = std::atof(next());
        } else if (option == "--source") {
            const float p = float(std::atof(next())), q = float(std::atof(next()));
            std::tie(in.map.sourceP, in.map.sourceQ) = SourceInMapFrame(SlopeOfDegrees(p), SlopeOfDegrees(q), 1);
        } else if (option == "--s") {
            in.map.specularFraction = float(std::atof(next()));
        } else if (option == "--n") {
            in.map.peakSharpness = float(std::atof(next()));
        } else if (option == "--cast") {
            in.castShadows = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[a]);
            return 2;
        }
    }
    const QImage image = surface::RenderSurface(surface::BuiltInField(*shape, side, k), in);
    return WritePpm(image, argv[3]);
}
