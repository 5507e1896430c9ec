// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a field of slopes and the program's Frankot–Chellappa heights of it
// for the comparison with the numpy peer: int32 columns and rows, the pitch as
// a double, then ∂z/∂x, ∂z/∂y and the heights, each a row-order array of
// doubles, all little-endian as this machine stores them.
//   velinora_peer_heightsdump COLUMNS ROWS OUT
#include "heights/integrate.h"

#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace recovery;

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s COLUMNS ROWS OUT\n", argv[0]);
        return 2;
    }
    GradientField f;
    f.columns = std::atoi(argv[1]);
    f.rows = std::atoi(argv[2]);
    f.pitch = 1.0 / f.columns;
    // Slopes of no surface: the field is not integrable, and not periodic.
    for (int r = 0; r < f.rows; ++r) {
        for (int c = 0; c < f.columns; ++c) {
            const double x = (c + 0.5) * f.pitch - 0.5, y = (r + 0.5) * f.pitch;
            f.dzdx.push_back(std::sin(7 * x) * std::cos(3 * y) + 0.4 * x * y);
            f.dzdy.push_back(std::exp(-4 * x * x) * y - 0.2 * std::cos(11 * x * y));
        }
    }
    f.inside.assign(f.size(), 1);
    const HeightMap heights = Integrate(f, Integration::Fft).heights;

    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    const int32_t size[2] = {f.columns, f.rows};
    bool written = out.write(reinterpret_cast<const char *>(size), sizeof size) == sizeof size
                   && out.write(reinterpret_cast<const char *>(&f.pitch), sizeof f.pitch) == sizeof f.pitch;
    for (const std::vector<double> *array : {&std::as_const(f.dzdx), &std::as_const(f.dzdy), &heights.z}) {
        const qint64 bytes = qint64(array->size() * sizeof(double));
        written = written && out.write(reinterpret_cast<const char *>(array->data()), bytes) == bytes;
    }
    return written && out.flush() ? 0 : 1;
}
