// SPDX-License-Identifier: GPL-3.0-or-later
// Figures into files: encoded whole in memory, then written whole.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace figures {

QByteArray PngBytes(const QImage &image);

// Makes data the content of the file at path: written to a temporary file
// beside it and renamed into place, so that on failure nothing is created
// and an existing file stays as it was. Gives the system's reason on failure.
std::optional<QString> WriteWhole(const QString &path, const QByteArray &data);

} // namespace figures
