// SPDX-License-Identifier: GPL-3.0-or-later
// Photographs of one object from a fixed camera, one light per photograph:
// read through Qt's image readers (PNG of 8 or 16 bits, grey or colour, JPEG,
// TIFF), each pixel's brightness the mean of its channels, and the object's
// mask. Every refusal names the file and says why.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace photos {

// The largest photograph taken, a side; a larger one is refused before its
// pixels are decoded.
inline constexpr int MaxSide = 4096;
// Photometric stereo needs three lights at least.
inline constexpr int MinPhotos = 3;

// Why photographs, lights or masks cannot be taken. message() is a sentence
// in the interface language naming the file.
class PhotoError : public std::exception {
public:
    enum class Reason {
        TooFewPhotos,
        NotRegularFile,
        Unreadable,
        Empty,
        TooLarge,
        SizeMismatch,
        LightsCount,
        LightsNumber,
        LightsZero,
        LightsBehind,
        LightsCoplanar,
        ChromeCount,
        ChromeMaskEmpty,
        ChromeMaskNotDisc,
        NoHighlight,
        TwoHighlights,
        HighlightOutside,
        MaskSize,
        MaskEmpty,
    };
    PhotoError(Reason reason, QString message);
    Reason reason() const { return reason_; }
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    Reason reason_;
    QString message_;
    QByteArray utf8_;
};

// One photograph: per pixel, row by row, its brightness (the mean of R, G
// and B, or the grey) and for a colour photograph its three channels, each
// value v / v_max as stored, or (v / v_max)^gamma.
struct Photo {
    QString name; // the file's name without its folder
    int width = 0, height = 0;
    bool colour = false;
    std::vector<float> brightness;
    std::vector<float> rgb; // for a colour photograph three planes, R, G and B, row by row; else empty

    std::size_t size() const { return std::size_t(width) * std::size_t(height); }
};

// The photograph from an image in memory (tests, the window's drops).
Photo PhotoOfImage(const QImage &image, const QString &name, double gamma = 1);

// Reads a photograph: a regular file (a FIFO or a device is refused before it
// is opened for reading), not empty, at most MaxSide a side (refused before
// decoding), decodable whole. Raises PhotoError.
Photo ReadPhoto(const QString &path, double gamma = 1);

// The photographs of one object: MinPhotos at least, all of one size.
struct PhotoSet {
    int width = 0, height = 0;
    bool colour = false; // every photograph in colour
    std::vector<Photo> photos;

    std::size_t size() const { return std::size_t(width) * std::size_t(height); }
    int count() const { return int(photos.size()); }
};

// Checks the count and the sizes; raises PhotoError.
PhotoSet PhotoSetOf(std::vector<Photo> photos);
PhotoSet ReadPhotos(const QStringList &paths, double gamma = 1);

// A mask: 1 where the pixel is white (its grey at least half the scale, and
// opaque), row by row.
struct Mask {
    int width = 0, height = 0;
    std::vector<uint8_t> inside;
    QString name;
    std::size_t count() const;
};

Mask MaskOfImage(const QImage &image, const QString &name);
// Reads a mask as ReadPhoto reads a photograph, of width x height and with a
// pixel at least; raises PhotoError.
Mask ReadMask(const QString &path, int width, int height);
// The same size and a pixel at least; raises PhotoError.
void CheckMask(const Mask &mask, int width, int height);

// Without a mask file: every pixel whose brightest sample exceeds the shadow
// threshold; raises PhotoError where there is none.
Mask BrightMask(const PhotoSet &set, double shadow);

// Opens path for reading: a regular file (a FIFO or a device is refused
// before any read could wait on it) that is there and not empty. Raises PhotoError.
void OpenInput(const QString &path, QFile &file);

// The image a file holds, read as ReadPhoto reads it (for the masks and the
// chrome sphere as for the photographs).
QImage ReadImageFile(const QString &path);

// The order of photographs by their names: runs of digits compared as
// numbers, the rest character by character ("img2" before "img10").
bool NaturallyBefore(const QString &a, const QString &b);

} // namespace photos
