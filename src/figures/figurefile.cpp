// SPDX-License-Identifier: GPL-3.0-or-later
#include "figures/figurefile.h"

#include <QBuffer>
#include <QSaveFile>

namespace figures {

QByteArray PngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::optional<QString> WriteWhole(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size()) {
        // The reason is copied first because cancelWriting replaces the error string with its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Only commit renames the temporary file onto path; after any earlier return the destructor
    // discards it and the old content stays.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace figures
