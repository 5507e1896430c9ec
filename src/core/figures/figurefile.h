// SPDX-License-Identifier: GPL-3.0-or-later
// Figures into files: encoded whole in memory, then written whole.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace figures {

// What every figure says made it: "Velinora 1.0.0".
QString SoftwareName();

// The resolution of a PNG: 96 dpi for a figure at its own size and zoom times
// that when every pixel is a zoom x zoom block, so that all print alike.
int DotsPerMeter(int zoom);

// The image as PNG with its resolution for the zoom and the tEXt entries
// Software and Description (Latin-1, as the chunk holds it).
QByteArray PngBytes(const QImage &image, int zoom, const QString &description);

// Why a file was not written.
struct WriteFailure {
    int error = 0; // the system's error number; 0: the target is no regular file
    bool notRegularFile() const { return error == 0; }
    // The system's own words for error.
    QString systemReason() const;
};

// Makes data the content of the file at path: written to a temporary file
// beside it, synced and renamed into place, so that on any failure nothing is
// created, an existing file stays as it was and no temporary file is left,
// also when SIGINT or SIGTERM ends the program meanwhile. A replaced file
// keeps its permissions and, where the system lets it, its owner; a symbolic
// link is written through and kept; a FIFO, a device or a socket is refused.
std::optional<WriteFailure> WriteWhole(const QString &path, const QByteArray &data);

} // namespace figures
