// SPDX-License-Identifier: GPL-3.0-or-later
#include "photos/photos.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace photos {

// Turns files into brightness arrays, sets of photographs and object masks, and refuses unusable
// input by throwing a PhotoError. A path goes through OpenInput, which checks the open descriptor,
// and ReadImageFile, which decodes it; PhotoOfImage or MaskOfImage then converts the QImage, so
// images from memory and from disk share one conversion. PhotoSetOf and CheckMask hold the rules
// on counts and sizes. The functions keep no state between calls. The error's UTF-8 text is built
// from the stored message, which must therefore stay declared before it, and is kept for what() to
// point into.
PhotoError::PhotoError(Reason reason, QString message)
    : reason_(reason), message_(std::move(message)), utf8_(message_.toUtf8())
{
}

namespace {

using Reason = PhotoError::Reason;

[[noreturn]] void refuse(Reason reason, const QString &message) { throw PhotoError(reason, message); }

// Every value a channel of this many levels can hold, as brightness.
std::vector<float> levelTable(int levels, double gamma)
{
    // Needs two levels at least, since top is the divisor. With 256 levels and a gamma of 2.2, v =
    // 128 gives (128/255)^2.2, about 0.22. The power is taken once a level here rather than once a
    // pixel.
    std::vector<float> table(static_cast<std::size_t>(levels));
    const double top = levels - 1;
    for (int v = 0; v < levels; ++v)
        table[std::size_t(v)] = float(gamma == 1 ? v / top : std::pow(v / top, gamma));
    return table;
}

// A MiB more than the largest image at 16 bits a channel.
constexpr int AllocationLimitMiB = MaxSide / 1024 * MaxSide / 1024 * 8 + 1;

void refuseLarger(QSize size, const QString &name)
{
    // Each side is held to the limit by itself, not the area: 5000 × 10 is refused. An invalid
    // size of −1 × −1 passes.
    if (size.width() > MaxSide || size.height() > MaxSide)
        refuse(Reason::TooLarge, QCoreApplication::translate("Photos", "Изображение «%1» больше 4096 × 4096 точек: в нём %2 × %3.")
                                     .arg(name, QString::number(size.width()), QString::number(size.height())));
}

// Qt's JPEG reader fills a file cut short with grey and calls it read: the
// last scan must end in the end-of-image marker. Markers cannot occur inside
// a scan's data, where every 0xFF byte is followed by 0x00 or a restart.
bool wholeJpeg(QFile &file)
{
    // The image reader has moved the file's position by now, so the file is read again from its
    // start.
    if (!file.seek(0))
        return false;
    const QByteArray data = file.readAll();
    const qsizetype scan = data.lastIndexOf("\xFF\xDA");
    // Looking only after the last start-of-scan marker keeps an earlier end marker, such as an
    // embedded thumbnail's, from counting. With no scan at all the answer is false.
    return scan >= 0 && data.indexOf("\xFF\xD9", scan + 2) >= 0;
}

[[noreturn]] void refuseTooFew(std::size_t count)
{
    refuse(Reason::TooFewPhotos,
           QCoreApplication::translate("Photos", "Фотографий %1, а нужно не меньше трёх: по одной на каждый источник.").arg(count));
}

} // namespace

// The descriptor is opened first and examined afterwards, so the checks and the later reading
// concern the same file even if the path is replaced meanwhile. Until file takes the descriptor
// over, each refusal has to close it first, because refuse throws.
void OpenInput(const QString &path, QFile &file)
{
    const QString name = QFileInfo(path).fileName();
    const QString unreadable = QCoreApplication::translate("Photos", "Файл «%1» не прочитан: его нет или он закрыт для чтения.").arg(name);
    // Opened without waiting for a writer, so that a FIFO is refused, not waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        refuse(Reason::Unreadable, unreadable);
    struct stat status {};
    // Comes before the size test, since a FIFO commonly reports a size of 0 and would be called
    // empty. A directory also opens for reading and is turned away here.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        refuse(Reason::NotRegularFile, QCoreApplication::translate("Photos", "«%1» не обычный файл: читаются только обычные файлы.").arg(name));
    }
    if (status.st_size == 0) {
        ::close(fd);
        refuse(Reason::Empty, QCoreApplication::translate("Photos", "Файл «%1» пуст.").arg(name));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the QFile owns the descriptor and closes it; on failure it is still this
    // function's to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        refuse(Reason::Unreadable, unreadable);
    }
}

QImage ReadImageFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file;
    OpenInput(path, file);
    QImageReader reader(&file);
    // The largest permitted image at four 16-bit channels takes 4096 × 4096 × 8 bytes, 128 MiB;
    // the limit comes to 129, so such an image still decodes.
    reader.setAllocationLimit(AllocationLimitMiB);
    const QString damaged = QCoreApplication::translate("Photos", "Файл «%1» не прочитан: это не изображение PNG, JPEG или TIFF, или оно повреждено.").arg(name);
    if (!reader.canRead())
        refuse(Reason::Unreadable, damaged);
    // Asked before any pixel is decoded. A format that cannot tell its size beforehand gives an
    // invalid one, which passes, hence the second check on the decoded image.
    refuseLarger(reader.size(), name);
    const QByteArray format = reader.format(); // forgotten once read
    const QImage image = reader.read();
    // wholeJpeg moves the file's position, so it may run only once the decoder has finished.
    if (image.isNull() || (format == "jpeg" && !wholeJpeg(file)))
        refuse(Reason::Unreadable, damaged);
    refuseLarger(image.size(), name);
    if (image.width() == 0 || image.height() == 0)
        refuse(Reason::Empty, QCoreApplication::translate("Photos", "Изображение «%1» пусто: в нём нет ни одной точки.").arg(name));
    return image;
}

Photo PhotoOfImage(const QImage &image, const QString &name, double gamma)
{
    refuseLarger(image.size(), name);
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        refuse(Reason::Empty, QCoreApplication::translate("Photos", "Изображение «%1» пусто: в нём нет ни одной точки.").arg(name));
    Photo photo;
    photo.name = name;
    photo.width = image.width();
    photo.height = image.height();
    // isGrayscale goes by the colours and not by the storage format, so an RGB image whose pixels
    // all have equal channels counts as grey and gets no rgb planes.
    photo.colour = !image.isGrayscale();
    photo.brightness.resize(photo.size());
    const std::size_t w = std::size_t(photo.width);
    const QImage::Format format = image.format();
    // Grayscale16 is only 16 bits deep, so the depth test alone would miss it and its samples
    // would be cut to 8 bits.
    const bool wide = format == QImage::Format_Grayscale16 || format == QImage::Format_RGBX64 ||
                      format == QImage::Format_RGBA64 || format == QImage::Format_RGBA64_Premultiplied ||
                      image.depth() > 32;
    const std::vector<float> level = levelTable(wide ? 65536 : 256, gamma);
    if (!photo.colour) {
        const QImage grey = image.convertToFormat(wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        // Lines are fetched one at a time because QImage pads each to a multiple of 4 bytes, while
        // brightness is packed without gaps.
        for (int r = 0; r < photo.height; ++r) {
            float *out = photo.brightness.data() + std::size_t(r) * w;
            if (wide) {
                const auto *line = reinterpret_cast<const uint16_t *>(grey.constScanLine(r));
                for (std::size_t c = 0; c < w; ++c)
                    out[c] = level[line[c]];
            } else {
                const uchar *line = grey.constScanLine(r);
                for (std::size_t c = 0; c < w; ++c)
                    out[c] = level[line[c]];
            }
        }
        return photo;
    }
    photo.rgb.resize(3 * photo.size());
    // Both formats hold red, green, blue and alpha in that order in memory, whatever the source's
    // layout, so a pixel is four values on; alpha is not used.
    const QImage rgb = image.convertToFormat(wide ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    for (int r = 0; r < photo.height; ++r) {
        float *out = photo.brightness.data() + std::size_t(r) * w;
        const std::size_t plane = photo.size(), row = std::size_t(r) * w;
        for (std::size_t c = 0; c < w; ++c) {
            std::array<float, 3> v;
            if (wide) {
                const auto *px = reinterpret_cast<const uint16_t *>(rgb.constScanLine(r)) + 4 * c;
                v = {level[px[0]], level[px[1]], level[px[2]]};
            } else {
                const uchar *px = rgb.constScanLine(r) + 4 * c;
                v = {level[px[0]], level[px[1]], level[px[2]]};
            }
            // The planes follow one another: in a 4 × 2 photograph plane is 8, so the pixel at
            // column 1, row 1 has its channels at 5, 13 and 21.
            photo.rgb[row + c] = v[0];
            photo.rgb[plane + row + c] = v[1];
            photo.rgb[2 * plane + row + c] = v[2];
            // The mean is taken of the values after gamma, which differs from the gamma of the
            // mean.
            out[c] = (v[0] + v[1] + v[2]) / 3.0f;
        }
    }
    return photo;
}

Photo ReadPhoto(const QString &path, double gamma)
{
    return PhotoOfImage(ReadImageFile(path), QFileInfo(path).fileName(), gamma);
}

PhotoSet PhotoSetOf(std::vector<Photo> photos)
{
    // Must come first, since front() below needs a photograph to exist.
    if (photos.size() < std::size_t(MinPhotos))
        refuseTooFew(photos.size());
    PhotoSet set;
    set.width = photos.front().width;
    set.height = photos.front().height;
    set.colour = true;
    for (const Photo &photo : photos) {
        if (photo.width != set.width || photo.height != set.height)
            refuse(Reason::SizeMismatch,
                   QCoreApplication::translate("Photos", "Фотография «%1» размером %2 × %3, а «%4» размером %5 × %6: все фотографии должны быть "
                      "одного размера.")
                       .arg(photo.name)
                       .arg(photo.width)
                       .arg(photo.height)
                       .arg(photos.front().name)
                       .arg(set.width)
                       .arg(set.height));
        // One grey photograph makes the whole set grey, though the others keep their own rgb
        // planes.
        set.colour = set.colour && photo.colour;
    }
    set.photos = std::move(photos);
    return set;
}

PhotoSet ReadPhotos(const QStringList &paths, double gamma)
{
    // Checked before any file is opened, so that too short a list costs no decoding.
    if (paths.size() < MinPhotos)
        refuseTooFew(std::size_t(paths.size()));
    std::vector<Photo> photos;
    photos.reserve(std::size_t(paths.size()));
    for (const QString &path : paths) {
        photos.push_back(ReadPhoto(path, gamma));
        // Refused at the first photograph of another size, before the next is read.
        if (photos.back().width != photos.front().width || photos.back().height != photos.front().height)
            break;
    }
    return PhotoSetOf(std::move(photos));
}

// Counts the bytes equal to 1, so inside must hold only 0 and 1; another nonzero value would be
// missed.
std::size_t Mask::count() const { return std::size_t(std::count(inside.begin(), inside.end(), uint8_t(1))); }

Mask MaskOfImage(const QImage &image, const QString &name)
{
    // Nothing is refused here: a null image gives a 0 × 0 mask, which is left for CheckMask to
    // turn away.
    Mask mask;
    mask.name = name;
    mask.width = image.width();
    mask.height = image.height();
    mask.inside.resize(std::size_t(mask.width) * std::size_t(mask.height));
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int r = 0; r < mask.height; ++r) {
        // qGray weighs the channels 11, 16 and 5 out of 32, so pure green comes to 255 · 16 / 32 =
        // 127 and falls outside, while pure yellow comes to 215 and is inside.
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(r));
        for (int c = 0; c < mask.width; ++c)
            mask.inside[std::size_t(r) * std::size_t(mask.width) + std::size_t(c)] =
                qAlpha(line[c]) >= 128 && qGray(line[c]) >= 128;
    }
    return mask;
}

void CheckMask(const Mask &mask, int width, int height)
{
    if (mask.width != width || mask.height != height)
        refuse(Reason::MaskSize, QCoreApplication::translate("Photos", "Маска «%1» размером %2 × %3, а изображения размером %4 × %5.")
                                     .arg(mask.name)
                                     .arg(mask.width)
                                     .arg(mask.height)
                                     .arg(width)
                                     .arg(height));
    if (mask.count() == 0)
        refuse(Reason::MaskEmpty, QCoreApplication::translate("Photos", "В маске «%1» нет ни одной белой точки.").arg(mask.name));
}

Mask ReadMask(const QString &path, int width, int height)
{
    Mask mask = MaskOfImage(ReadImageFile(path), QFileInfo(path).fileName());
    CheckMask(mask, width, height);
    return mask;
}

Mask BrightMask(const PhotoSet &set, double shadow)
{
    Mask mask;
    mask.width = set.width;
    mask.height = set.height;
    mask.inside.assign(set.size(), 0);
    for (const Photo &photo : set.photos) {
        // The union over the photographs: one bright sample is enough, and a brightness equal to
        // the threshold is not bright.
        for (std::size_t i = 0; i < set.size(); ++i)
            mask.inside[i] = mask.inside[i] || photo.brightness[i] > shadow;
    }
    if (mask.count() == 0)
        refuse(Reason::MaskEmpty,
               QCoreApplication::translate("Photos", "Ни одна точка фотографий не ярче порога тени %1: на них не видно предмета.").arg(shadow));
    return mask;
}

// QCollator's numeric mode would need ICU and a locale.
bool NaturallyBefore(const QString &a, const QString &b)
{
    // The two positions can drift apart, since equal numbers may be written with different numbers
    // of zeros: "img007" and "img7" leave them at 6 and 4.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros aside, the longer run is the larger number.
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            // The last digit stays, so "0" and "00" both come down to one zero and compare equal.
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size();
            // Runs of equal length order by their digits as by their value, so long numbers need
            // no conversion that could overflow.
            if (const int order = x.compare(y))
                return order < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // At least one name is used up here, and the one with nothing left comes first: "img" before
    // "img2". Of "img07" and "img7" neither is before the other, which a sort takes as equivalent.
    return a.size() - i < b.size() - j;
}

} // namespace photos
