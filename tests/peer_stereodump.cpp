// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the matte images of a built-in surface and the program's recovery of
// them as raw little-endian arrays into a folder, for the comparison with the
// numpy peer:
//   velinora_peer_stereodump SHAPE SIDE FOLDER [--noise SIGMA] [--seed K] [--quantize]
// phi (3 x N doubles), lit (3 x N bytes, the truth), dark (one double: the
// shadow's level), inside (N bytes),
// p_true and q_true (N floats), sources (3 x 2 floats, the angles in degrees),
// normal (N x 3 doubles), albedo and error (N doubles), status (N bytes:
// 0 outside, 1 recovered, 2 unlit, 3 ambiguous, 4 no fit), summary (six doubles:
// recovered, domain, mean, median, p95, max).
#include "stereo/stereo.h"
#include "surface/surface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace recovery;

namespace {

template <typename T> bool save(const QDir &dir, const char *name, const std::vector<T> &values)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto bytes = qint64(values.size() * sizeof(T));
    return file.write(reinterpret_cast<const char *>(values.data()), bytes) == bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SHAPE SIDE FOLDER [--noise SIGMA] [--seed K] [--quantize]\n", argv[0]);
        return 2;
    }
    const auto shape = surface::ShapeNamed(std::string_view(argv[1]));
    if (!shape)
        return 2;
    StereoInputs in;
    in.model = reflectance::ModelMatte;
    for (int a = 4; a < argc; ++a) {
        const QByteArray option = argv[a];
        if (option == "--quantize")
            in.quantize = true;
        else if (option == "--noise" && a + 1 < argc)
            in.noise = std::atof(argv[++a]);
        else if (option == "--seed" && a + 1 < argc)
            in.seed = uint32_t(std::atol(argv[++a]));
        else
            return 2;
    }
    const surface::HeightField field = surface::BuiltInField(*shape, std::atoi(argv[2]), 1);
    const StereoImages images = ImageUnder(field, in);
    const Recovery r = Recover(images, in);

    std::vector<double> phi, normal, summary;
    std::vector<uint8_t> lit, status;
    std::vector<float> sources;
    for (int k = 0; k < in.sources.size(); ++k) {
        phi.insert(phi.end(), images.phi[k].begin(), images.phi[k].end());
        lit.insert(lit.end(), images.lit[k].begin(), images.lit[k].end());
        sources.push_back(in.sources[std::size_t(k)].a);
        sources.push_back(in.sources[std::size_t(k)].b);
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        normal.insert(normal.end(), r.normal[i].begin(), r.normal[i].end());
        status.push_back(uint8_t(r.status[i]));
    }
    const Summary &s = r.summary;
    summary = {double(s.recovered), double(s.domain), s.mean, s.median, s.p95, s.max};
    const QDir dir(QString::fromLocal8Bit(argv[3]));
    const bool written = save(dir, "phi", phi) && save(dir, "lit", lit)
                         && save(dir, "dark", std::vector<double>{DarkLevel(in)}) && save(dir, "inside", images.inside)
                         && save(dir, "p_true", images.trueP) && save(dir, "q_true", images.trueQ)
                         && save(dir, "sources", sources) && save(dir, "normal", normal) && save(dir, "albedo", r.albedo)
                         && save(dir, "error", r.errorDegrees) && save(dir, "status", status)
                         && save(dir, "summary", summary);
    return written ? 0 : 1;
}
