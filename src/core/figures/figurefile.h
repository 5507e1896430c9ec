// SPDX-License-Identifier: GPL-3.0-or-later
// Figures into files: encoded whole in memory, then written whole.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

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
    QString path;  // the file, as given
    bool notRegularFile() const { return error == 0; }
    // The system's own words for error.
    QString systemReason() const;
};

// Files made whole together: each written to a temporary file beside its
// target (the end of a chain of symbolic links, which are kept) and synced,
// then all renamed into place at once, so that on any failure every target
// stays as it was, nothing is created and no temporary file is left, also
// when SIGINT or SIGTERM ends the program meanwhile (an interrupt waits while
// the files are renamed). A replaced file keeps its permissions and, where
// the system lets it, its owner; a FIFO, a device or a socket is refused. One
// group at a time in the program.
class FileGroup {
public:
    FileGroup();
    // Whatever was not put in place is removed.
    ~FileGroup();
    FileGroup(const FileGroup &) = delete;
    FileGroup &operator=(const FileGroup &) = delete;

    // Writes data whole to a temporary file for path, at most eight in a group.
    std::optional<WriteFailure> prepare(const QString &path, const QByteArray &data);
    // Puts every prepared file in place; once only.
    std::optional<WriteFailure> commit();

private:
    std::optional<WriteFailure> prepareOne(const QString &path, const QByteArray &data);

    struct Member;
    struct Guard;
    std::unique_ptr<Guard> guard_;
    std::vector<std::unique_ptr<Member>> members_;
    bool committed_ = false;
};

// Makes data the content of the file at path, as a group of one.
std::optional<WriteFailure> WriteWhole(const QString &path, const QByteArray &data);

} // namespace figures
