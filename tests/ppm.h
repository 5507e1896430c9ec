// SPDX-License-Identifier: GPL-3.0-or-later
// The dump tools' pictures as binary PPM, which the peers read without a
// package for images.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

// 0 when the picture was written whole to path, 1 otherwise.
inline int WritePpm(const QImage &image, const char *path)
{
    QFile out(QString::fromLocal8Bit(path));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QByteArray("P6\n") + QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height())
              + "\n255\n");
    QByteArray row(image.width() * 3, '\0');
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            row[3 * x] = char(qRed(line[x]));
            row[3 * x + 1] = char(qGreen(line[x]));
            row[3 * x + 2] = char(qBlue(line[x]));
        }
        out.write(row);
    }
    return out.error() == QFileDevice::NoError ? 0 : 1;
}
