// SPDX-License-Identifier: GPL-3.0-or-later
#include "surface/surface.h"

#include "figures/csvwriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace reflectance;

namespace surface {

const ShapeEntry &EntryOf(Shape shape)
{
    const auto entry = std::ranges::find(Shapes, shape, &ShapeEntry::shape);
    return entry != Shapes.end() ? *entry : Shapes.front();
}

std::optional<Shape> ShapeNamed(std::string_view name)
{
    const auto entry = std::ranges::find(Shapes, name, [](const ShapeEntry &e) { return std::string_view(e.name); });
    if (entry == Shapes.end())
        return std::nullopt;
    return entry->shape;
}

std::optional<Shape> ShapeNamed(const QString &name)
{
    // toLatin1 loses characters outside Latin-1, so a name that does not come back unchanged is
    // refused instead of being compared in its altered form.
    const QByteArray latin = name.toLatin1();
    if (QString::fromLatin1(latin) != name)
        return std::nullopt;
    return ShapeNamed(std::string_view(latin.constData(), std::size_t(latin.size())));
}

uint64_t NewStamp()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

// Written so that a NaN, which fails every comparison, is refused along with zero and negative
// scales.
bool HeightScaleAccepted(double k) { return k > 0.0 && k <= MaxHeightScale; }

namespace {

// A height with its exact derivatives, on the domain or not.
struct Sample {
    bool inside = false;
    double h = 0, dhdx = 0, dhdy = 0;
};

// Gives 0 for 0, which makes the pyramid flat at its very top.
double signOf(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

Sample sphereAt(double x, double y)
{
    constexpr double rho = 0.45;
    const double depth = (rho * rho - x * x) - y * y;
    // Near the rim the two tests may round apart.
    if (!(x * x + y * y < rho * rho && depth > 0.0))
        return {};
    const double h = std::sqrt(depth);
    // From h * h = rho * rho - x * x - y * y follows dh/dx = -x / h: at x = 0.27, y = 0, h is 0.36
    // and the derivative -0.75. The depth test above keeps h from being 0 here.
    return {true, h, -x / h, -y / h};
}

// The vase's half width at Y = y + 0.5 and its derivative.
std::pair<double, double> vaseWidth(double y)
{
    const double Y = y + 0.5;
    const double a = 6.0 * Y + 1.0, b = Y - 1.0, c = 3.0 * Y - 2.0;
    // At Y = 0.5, a is 4, b and c are -0.5 and g is 0.5, so the half width is 0.10. At Y = 0 and Y
    // = 1 g is 0 and the half width 0.15.
    const double g = Y * (a * a) * (b * b) * (c * c);
    // The product rule over the four factors of g; the 6 and the 3 are the inner derivatives of a
    // and c, while that of b is 1. A change to g has to be repeated here, or the shading no longer
    // fits the heights.
    const double dg = (a * a) * (b * b) * (c * c)
                      + Y * (2.0 * 6.0 * a * (b * b) * (c * c) + 2.0 * (a * a) * b * (c * c)
                             + 2.0 * 3.0 * (a * a) * (b * b) * c);
    return {0.15 - 0.1 * g, -0.1 * dg};
}

Sample vaseAt(double x, double y)
{
    const auto [f, df] = vaseWidth(y);
    const double depth = f * f - x * x;
    if (!(x * x < f * f && depth > 0.0))
        return {};
    const double h = std::sqrt(depth);
    // Each row is a half circle of radius f, h * h = f * f - x * x, and differentiating that by y
    // gives h * dh/dy = f * df.
    return {true, h, -x / h, f * df / h};
}

// A Gaussian bump centred at (x, y): a is its height, negative for a dip, and sigma its spread in
// the units of the position.
struct Hill {
    double a, x, y, sigma;
};
inline constexpr std::array<Hill, 3> Hills{{
    {0.12, -0.18, -0.12, 0.10},
    {0.08, 0.20, 0.05, 0.08},
    {-0.06, -0.05, 0.22, 0.07},
}};

Sample hillsAt(double x, double y)
{
    // The base of 0.2 keeps the surface above 0, as the one dip is 0.06 deep. No position is off
    // this domain.
    Sample s{true, 0.2, 0.0, 0.0};
    for (const Hill &hill : Hills) {
        const double dx = x - hill.x, dy = y - hill.y, spread = 2.0 * (hill.sigma * hill.sigma);
        const double e = hill.a * std::exp(-(dx * dx + dy * dy) / spread);
        s.h += e;
        // The derivative of the exponential brings back e itself; the 2 from the square cancels
        // the 2 in spread.
        s.dhdx += e * (-dx / (hill.sigma * hill.sigma));
        s.dhdy += e * (-dy / (hill.sigma * hill.sigma));
    }
    return s;
}

Sample coneAt(double x, double y)
{
    const double r = std::sqrt(x * x + y * y);
    if (!(r < 0.4))
        return {};
    // The slope has no direction at the apex, and x / r would be 0 / 0, so the tip is taken as
    // flat.
    if (r == 0.0)
        return {true, 0.3 * 0.4, 0.0, 0.0};
    return {true, 0.3 * (0.4 - r), -0.3 * x / r, -0.3 * y / r};
}

Sample pyramidAt(double x, double y)
{
    const double m = std::max(std::fabs(x), std::fabs(y));
    if (!(m < 0.4))
        return {};
    // The level lines are squares: at x = 0.2, y = 0.1, m is 0.2 and h is 0.05, and only x changes
    // the height there.
    const double h = 0.25 * (0.4 - m);
    // On the diagonals, where both faces meet, the tie goes to the face along x.
    if (std::fabs(x) >= std::fabs(y))
        return {true, h, -0.25 * signOf(x), 0.0};
    return {true, h, 0.0, -0.25 * signOf(y)};
}

Sample sampleAt(Shape shape, double x, double y)
{
    switch (shape) {
    case Shape::Sphere:
        return sphereAt(x, y);
    case Shape::Vase:
        return vaseAt(x, y);
    case Shape::Hills:
        return hillsAt(x, y);
    case Shape::Cone:
        return coneAt(x, y);
    case Shape::Pyramid:
        break;
    }
    // Stands after the switch so that a value that names no shape gets a result too.
    return pyramidAt(x, y);
}

HeightField emptyField(int columns, int rows, QString caption)
{
    HeightField field;
    field.columns = columns;
    field.rows = rows;
    field.pitch = 1.0 / columns;
    const std::size_t n = std::size_t(columns) * std::size_t(rows);
    field.z.assign(n, 0.0);
    field.p.assign(n, 0.0f);
    field.q.assign(n, 0.0f);
    field.inside.assign(n, 0);
    field.caption = std::move(caption);
    field.stamp = NewStamp();
    return field;
}

void checkScale(double k)
{
    if (!HeightScaleAccepted(k))
        throw std::invalid_argument("surface: height scale outside (0, MaxHeightScale]");
}

} // namespace

HeightField BuiltInField(Shape shape, int side, double k)
{
    if (side < MinSide || side > MaxSide)
        throw std::invalid_argument("surface: side outside MinSide .. MaxSide");
    checkScale(k);
    HeightField field = emptyField(side, side, QString::fromUtf16(EntryOf(shape).caption));
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const Sample s = sampleAt(shape, field.x(c), field.y(r));
            if (!s.inside)
                continue;
            const std::size_t i = field.at(c, r);
            field.inside[i] = 1;
            field.z[i] = k * s.h;
            // The slopes are the negated derivatives, so a surface that falls toward larger x has
            // p > 0 and faces a source with sourceP > 0. With k = 0.5 and dhdx = -0.75, p is
            // 0.375.
            field.p[i] = rt::storeFloat(-k * s.dhdx);
            field.q[i] = rt::storeFloat(-k * s.dhdy);
        }
    }
    return field;
}

HeightFileError::HeightFileError(Reason reason, QString message, int systemError, FileKind kind)
    : std::runtime_error(message.toStdString()), reason_(reason), message_(std::move(message)),
      systemError_(systemError), kind_(kind)
{
}

namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return FileKind::Directory;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Regular;
}

// Why the system would not open it, in the interface language.
QString openingFailure(int error)
{
    switch (error) {
    case ENOENT:
        return QCoreApplication::translate("Surface", "Файл «%1» не прочитан: его нет.");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("Surface", "Файл «%1» не прочитан: он закрыт для чтения.");
    case ELOOP:
        return QCoreApplication::translate("Surface", "Файл «%1» не прочитан: символические ссылки на пути к нему "
                                                      "замкнуты в круг.");
    default:
        break;
    }
    return QCoreApplication::translate("Surface", "Файл «%1» не прочитан: %2.")
        .arg(QStringLiteral("%1"), qt_error_string(error));
}

QString notRegular(FileKind kind)
{
    switch (kind) {
    case FileKind::Directory:
        return QCoreApplication::translate("Surface", "«%1» — папка, а не файл.");
    case FileKind::Fifo:
        return QCoreApplication::translate("Surface", "«%1» — канал (FIFO), а не обычный файл.");
    case FileKind::CharacterDevice:
        return QCoreApplication::translate("Surface", "«%1» — символьное устройство, а не обычный файл.");
    case FileKind::BlockDevice:
        return QCoreApplication::translate("Surface", "«%1» — блочное устройство, а не обычный файл.");
    case FileKind::Socket:
    case FileKind::Regular:
        break;
    }
    return QCoreApplication::translate("Surface", "«%1» — сокет, а не обычный файл.");
}

// Whether the bytes are a PNG's signature and whole chunks, each with its
// CRC, up to IEND. libpng prints its own line on standard error for a file
// cut short, before the reader could say so; such a file is refused first.
bool wholeChunks(const QByteArray &png)
{
    constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
    if (!png.startsWith(QByteArrayView(Signature, 8)))
        return false;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (length > quint32(png.size() - at - 12))
            return false;
        const auto *typeAndData = reinterpret_cast<const Bytef *>(png.constData() + at + 4);
        const quint32 crc = qFromBigEndian<quint32>(png.constData() + at + 8 + length);
        if (crc32(0, typeAndData, uInt(length + 4)) != crc)
            return false;
        if (png.mid(at + 4, 4) == "IEND")
            return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

// The grey level of each palette entry, where every entry is grey and opaque.
std::optional<std::vector<uint8_t>> greyPalette(const QImage &image)
{
    if (image.format() != QImage::Format_Indexed8)
        return std::nullopt;
    std::vector<uint8_t> levels;
    for (const QRgb entry : image.colorTable()) {
        if (qAlpha(entry) != 255 || qRed(entry) != qGreen(entry) || qGreen(entry) != qBlue(entry))
            return std::nullopt;
        levels.push_back(uint8_t(qRed(entry)));
    }
    return levels;
}

} // namespace

HeightImage ReadHeightFile(const QString &path) { return ReadHeightFile(QFile::encodeName(path)); }

HeightImage ReadHeightFile(const QByteArray &path)
{
    using Reason = HeightFileError::Reason;
    const QString name = QFileInfo(QFile::decodeName(path)).fileName();
    // Every sentence names the file as %1.
    const auto refuse = [&](Reason reason, const QString &sentence, int error = 0,
                            FileKind kind = FileKind::Regular) {
        throw HeightFileError(reason, sentence.arg(name), error, kind);
    };
    // Opened without waiting, for a FIFO would hold the program until
    // another one writes to it; and taken only if it is a regular file.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        struct stat link = {};
        if (error == ENOENT && ::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            refuse(Reason::DanglingLink,
                   QCoreApplication::translate("Surface", "«%1» — символическая ссылка на файл, которого нет."), error);
        refuse(Reason::Unopened, openingFailure(error), error);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        refuse(Reason::Unopened, openingFailure(EIO), EIO);
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        refuse(Reason::Unopened, openingFailure(errno), errno);
    if (!S_ISREG(status.st_mode))
        refuse(Reason::NotRegular, notRegular(kindOf(status.st_mode)), 0, kindOf(status.st_mode));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (status.st_size == 0)
        refuse(Reason::Empty, QCoreApplication::translate("Surface", "Файл «%1» пуст."));
    const auto notPng = QCoreApplication::translate("Surface", "Файл «%1» не прочитан: это не изображение PNG или оно повреждено.");
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != status.st_size)
        refuse(Reason::Unopened, openingFailure(errno != 0 ? errno : EIO), errno != 0 ? errno : EIO);
    if (!wholeChunks(bytes))
        refuse(Reason::Unreadable, notPng);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        refuse(Reason::Unreadable, notPng);
    // Refused before its pixels are decoded.
    const auto tooLarge = [&](QSize size) {
        if (size.width() > MaxFileSide || size.height() > MaxFileSide)
            refuse(Reason::TooLarge,
                   QCoreApplication::translate("Surface", "Изображение «%1» больше 2048 × 2048 точек: в нём %2 × %3.")
                       .arg(QStringLiteral("%1"), QString::number(size.width()), QString::number(size.height())));
    };
    tooLarge(reader.size());
    QImage image = reader.read();
    if (image.isNull())
        refuse(Reason::Unreadable, notPng);
    tooLarge(image.size());
    if (image.width() == 0 || image.height() == 0)
        refuse(Reason::Empty, QCoreApplication::translate("Surface", "Изображение «%1» пусто: в нём нет ни одной точки."));
    if (const auto levels = greyPalette(image)) {
        // Indices into an all-grey palette: the grey levels they stand for.
        QImage grey(image.size(), QImage::Format_Grayscale8);
        for (int r = 0; r < image.height(); ++r) {
            const uchar *index = image.constScanLine(r);
            uchar *level = grey.scanLine(r);
            for (int c = 0; c < image.width(); ++c)
                level[c] = index[c] < levels->size() ? (*levels)[index[c]] : 0;
        }
        image = grey;
    }
    const QImage::Format format = image.format();
    if (format != QImage::Format_Grayscale8 && format != QImage::Format_Grayscale16) {
        if (image.hasAlphaChannel())
            refuse(Reason::Transparent, QCoreApplication::translate("Surface", "Изображение «%1» с прозрачностью, а высоты читаются "
                                                       "только из серого PNG в 8 или 16 бит без неё."));
        if (!image.convertToFormat(QImage::Format_RGB32).allGray())
            refuse(Reason::Colour, QCoreApplication::translate("Surface", "Изображение «%1» цветное, а высоты читаются только из серого "
                                                  "PNG в 8 или 16 бит."));
        if (image.depth() > 8)
            refuse(Reason::Colour, QCoreApplication::translate("Surface", "Изображение «%1» записано как цветное, а высоты читаются только "
                                                  "из серого PNG в 8 или 16 бит."));
        refuse(Reason::Depth, QCoreApplication::translate("Surface", "Изображение «%1» серое, но не в 8 или 16 бит на точку."));
    }

    HeightImage heights;
    heights.width = image.width();
    heights.height = image.height();
    heights.name = name;
    heights.value.resize(std::size_t(heights.width) * std::size_t(heights.height));
    const bool wide = format == QImage::Format_Grayscale16;
    const double top = wide ? 65535.0 : 255.0;
    for (int r = 0; r < heights.height; ++r) {
        double *const row = heights.value.data() + std::size_t(r) * std::size_t(heights.width);
        if (wide) {
            const auto *line = reinterpret_cast<const uint16_t *>(image.constScanLine(r));
            for (int c = 0; c < heights.width; ++c)
                row[c] = line[c] / top;
        } else {
            const uchar *line = image.constScanLine(r);
            for (int c = 0; c < heights.width; ++c)
                row[c] = line[c] / top;
        }
    }
    return heights;
}

HeightField FileField(const HeightImage &image, double k)
{
    checkScale(k);
    // The signs are tested first, as the cast to size_t would turn a negative width into a huge
    // count. The matching size is what lets v below index the values with field.at.
    if (image.width <= 0 || image.height <= 0 || image.value.size() != std::size_t(image.width) * image.height)
        throw std::invalid_argument("surface: a height image without its values");
    HeightField field = emptyField(image.width, image.height, image.name);
    const int w = image.width, h = image.height;
    const auto v = [&](int c, int r) { return image.value[field.at(c, r)]; };
    // Central differences, one-sided at the borders; a line of one pixel is flat.
    const auto slope = [&](double before, double after, int steps) { return (after - before) / (steps * field.pitch); };
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            double dhdx = 0, dhdy = 0;
            // Without the test on w, an image of one column would read a neighbour it does not
            // have.
            if (w > 1)
                dhdx = c == 0 ? slope(v(c, r), v(c + 1, r), 1)
                              : (c == w - 1 ? slope(v(c - 1, r), v(c, r), 1) : slope(v(c - 1, r), v(c + 1, r), 2));
            if (h > 1)
                dhdy = r == 0 ? slope(v(c, r), v(c, r + 1), 1)
                              : (r == h - 1 ? slope(v(c, r - 1), v(c, r), 1) : slope(v(c, r - 1), v(c, r + 1), 2));
            const std::size_t i = field.at(c, r);
            field.inside[i] = 1;
            // Heights and slopes carry the same k, so that the cast shadows and the shading belong
            // to one surface.
            field.z[i] = k * v(c, r);
            field.p[i] = rt::storeFloat(-k * dhdx);
            field.q[i] = rt::storeFloat(-k * dhdy);
        }
    }
    return field;
}

namespace {

// Whether the source lights the orientation, cos i > 0. For a source within
// 2^256 the sign of cos i's numerator decides it: a positive numerator is at
// least 2^-53 and the two lengths stay below 2^386 (see LightingMayFail).
bool litBy(float p, float q, double sourceP, double sourceQ, bool byNumerator)
{
    if (byNumerator)
        return (double(p) * sourceP + double(q) * sourceQ) + 1.0 > 0.0;
    return CosIncidenceOf(p, q, sourceP, sourceQ, 1.0, 1.0) > 0.0;
}

} // namespace

// The sweep goes line by line away from the source, each line one pixel
// step along the light's dominant axis. A pixel's horizon is the highest the
// surface stands toward the source above the ray from it, less the ray's
// rise: the larger of the height and of the horizon one line upwind, less the
// rise over one step, each interpolated across the line between the two
// pixels there. Height and horizon are interpolated apart: every value then
// weighs points whose centre lies on the pixel's own ray, so that a concave
// surface never rises above it. The ground off the domain lies at 0, below
// every ray, and shadows nothing: left out, it cannot mix with the surface's
// rim into a height that neither has. Beyond the image toward the source
// there is nothing; beside it the image goes on as its outer pixels.
//
// Both ways read the field in memory order. Where the lines are rows, one
// row after another. Where they are columns, the upwind point lies less than
// a row away, in the pixel's own row and the next one toward the source:
// each row is then swept along by itself, after the row it leans on.
std::vector<uint8_t> CastShadows(const HeightField &field, double sourceP, double sourceQ)
{
    if (std::isnan(sourceP) || std::isnan(sourceQ) || (std::isinf(sourceP) && std::isinf(sourceQ)))
        throw std::invalid_argument("CastShadows: a source that is no number or has no direction");
    std::vector<uint8_t> cast(field.size(), 0);
    if (sourceP == 0.0 && sourceQ == 0.0)
        return cast;
    const bool alongColumns = std::fabs(sourceP) >= std::fabs(sourceQ);
    const double along = alongColumns ? sourceP : sourceQ, sideways = alongColumns ? sourceQ : sourceP;
    const int length = alongColumns ? field.columns : field.rows;
    const int across = alongColumns ? field.rows : field.columns;
    // The upwind point lies one line toward the source and this far across it.
    const double offset = sideways / std::fabs(along);
    const double below = std::floor(offset);
    const int shift = int(below);
    const double weight = offset - below; // on the pixel at shift + 1
    // Over one step the ray rises the step's length times tan of the elevation.
    const double rise = field.pitch / std::fabs(along);
    constexpr double nothing = -std::numeric_limits<double>::infinity();
    const auto within = [](double v) { return v >= -0x1p256 && v <= 0x1p256; };
    const bool byNumerator = within(sourceP) && within(sourceQ);
    const auto heightAt = [&](std::size_t i) { return field.inside[i] ? field.z[i] : nothing; };
    const auto shadowed = [&](std::size_t i, double h) {
        return h > heightAt(i) && field.inside[i] && litBy(field.p[i], field.q[i], sourceP, sourceQ, byNumerator);
    };
    const auto across0 = [&](int a) { return std::clamp(a + shift, 0, across - 1); };
    const auto across1 = [&](int a) { return std::clamp(a + shift + 1, 0, across - 1); };
    const auto mix = [&](double at0, double at1) { return weight == 0.0 ? at0 : (1.0 - weight) * at0 + weight * at1; };

    if (!alongColumns) {
        const std::size_t n = std::size_t(across);
        std::vector<double> horizon(n, nothing), nextHorizon(n, nothing);
        for (int step = 0; step < length; ++step) {
            const int s = along > 0.0 ? length - 1 - step : step;
            const std::size_t line = field.at(0, s), upwind = field.at(0, along > 0.0 ? s + 1 : s - 1);
            for (int a = 0; a < across; ++a) {
                double h = nothing;
                if (step > 0) {
                    const std::size_t i0 = std::size_t(across0(a)), i1 = std::size_t(across1(a));
                    h = std::max(mix(heightAt(upwind + i0), heightAt(upwind + i1)), mix(horizon[i0], horizon[i1]))
                        - rise;
                }
                cast[line + std::size_t(a)] = shadowed(line + std::size_t(a), h);
                nextHorizon[std::size_t(a)] = h;
            }
            std::swap(horizon, nextHorizon);
        }
        return cast;
    }

    // Rows in the order they lean on each other (|offset| <= 1, so shift is
    // -1, 0 or 1): toward the source's side across, the row itself last. A
    // band of rows goes along together, each a step behind the row it leans
    // on, so that their sweeps, each a chain of dependent steps, overlap.
    constexpr int Band = 8;
    const std::size_t n = std::size_t(length);
    // Slot 0: the horizons of the row before the band; slot j + 1: the band's row j.
    std::vector<double> horizons(std::size_t(Band + 1) * n, nothing);
    const bool upward = shift < 0;
    struct RowSweep {
        std::size_t row, row0, row1;
        const double *horizon0, *horizon1;
        double *own;
    };
    for (int k0 = 0; k0 < across; k0 += Band) {
        const int rows = std::min(Band, across - k0);
        RowSweep sweeps[Band];
        for (int j = 0; j < rows; ++j) {
            const int a = upward ? k0 + j : across - 1 - (k0 + j);
            const int r0 = across0(a), r1 = across1(a);
            double *const own = horizons.data() + std::size_t(j + 1) * n, *const leant = own - n;
            sweeps[j] = {field.at(0, a), field.at(0, r0), field.at(0, r1), r0 == a ? own : leant, r1 == a ? own : leant,
                         own};
        }
        for (int t = 0; t < length + rows - 1; ++t) {
            for (int j = 0; j < rows; ++j) {
                const int step = t - j;
                if (step < 0 || step >= length)
                    continue;
                const RowSweep &w = sweeps[j];
                const int s = along > 0.0 ? length - 1 - step : step;
                double h = nothing;
                if (step > 0) {
                    const std::size_t u = std::size_t(along > 0.0 ? s + 1 : s - 1);
                    h = std::max(mix(heightAt(w.row0 + u), heightAt(w.row1 + u)), mix(w.horizon0[u], w.horizon1[u]))
                        - rise;
                }
                w.own[std::size_t(s)] = h;
                cast[w.row + std::size_t(s)] = shadowed(w.row + std::size_t(s), h);
            }
        }
        std::copy_n(horizons.data() + std::size_t(rows) * n, n, horizons.data());
    }
    return cast;
}

PixelBrightness BrightnessOf(const Lighting &light, float p, float q)
{
    const Shading s = ShadeAt(light, OrientationAt(p, q), 1.0f, Evaluation::MapPixel);
    return {s.lit() ? s.brightness : 0.0, s.cosIncidence, s.lit()};
}

// These words fill the zone column of the CSV table, so a change here changes what its readers
// find.
const char *ZoneName(Zone zone)
{
    switch (zone) {
    case Zone::Lit:
        return "lit";
    case Zone::Shadow:
        return "shadow";
    case Zone::Cast:
        return "cast";
    case Zone::Outside:
        break;
    }
    return "outside";
}

PixelValues PixelValuesAt(const HeightField &field, const SurfaceInputs &inputs, int c, int r,
                          const std::vector<uint8_t> &cast)
{
    const std::size_t i = field.at(c, r);
    PixelValues values;
    values.x = field.x(c);
    values.y = field.y(r);
    values.z = field.z[i];
    // Off the domain only the position and the height are filled in.
    if (!field.inside[i])
        return values;
    values.p = field.p[i];
    values.q = field.q[i];
    const PixelBrightness b = BrightnessOf(inputs.map.lighting(), values.p, values.q);
    values.cosIncidence = b.cosIncidence;
    // Self-shadow is decided before the mask is looked at, and the size test lets an empty mask
    // stand for no cast shadows. phi is set for lit pixels alone.
    if (!b.lit)
        values.zone = Zone::Shadow;
    else if (i < cast.size() && cast[i])
        values.zone = Zone::Cast;
    else {
        values.zone = Zone::Lit;
        values.phi = b.phi;
    }
    return values;
}

Colour SurfacePixelAt(const HeightField &field, const SurfaceInputs &inputs, int c, int r,
                      const std::vector<uint8_t> &cast)
{
    const std::size_t i = field.at(c, r);
    if (!field.inside[i])
        return inputs.background;
    if (i < cast.size() && cast[i])
        return CastColour;
    // The false leaves out the axes, which belong to the map and not to a surface.
    return OrientationColourOf(inputs.map.lighting(), inputs.map.bands(), field.p[i], field.q[i], false);
}

void SurfaceGrid::build(const HeightField &field, int threads)
{
    reset(field.columns, field.rows, true);
    RunSpread(rowCount(), ThreadsFor(threads, size()), [&](int r) {
        for (int c = 0; c < columnCount(); ++c) {
            const std::size_t i = at(c, r);
            // The pixels skipped here have to keep the OffSurface flag, for holds compares it with
            // the field's domain.
            if (!field.inside[i])
                continue;
            place(i, field.p[i], field.q[i], false);
            cosEmission[i] = CosEmissionOf(field.p[i], field.q[i]);
        }
    });
}

void SurfaceRenderer::render(const HeightField &field, const SurfaceInputs &inputs, const PixelTarget &target)
{
    if (field.stamp == 0 || field.stamp != gridStamp_ || grid_.size() != field.size()) {
        gridStamp_ = 0;
        grid_.build(field, inputs.map.threads);
        gridStamp_ = field.stamp;
    }
    if (inputs.castShadows)
        cast_ = CastShadows(field, inputs.map.sourceP, inputs.map.sourceQ);
    else
        cast_.clear();
    const GridLook look{inputs.map.lighting(), inputs.map.bands(), inputs.background.argb(),
                        [&](int c, int r) { return SurfacePixelAt(field, inputs, c, r, cast_).argb(); },
                        inputs.map.threads};
    DrawGrid(grid_, look, target, former_);
    if (cast_.empty())
        return;
    const uint32_t shadow = CastColour.argb();
    const int columns = std::min(field.columns, target.width), rows = std::min(field.rows, target.height);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (cast_[field.at(c, r)])
                target.bits[std::ptrdiff_t(r) * target.stride + c] = shadow;
        }
    }
}

QImage RenderSurface(const HeightField &field, const SurfaceInputs &inputs)
{
    QImage image(field.columns, field.rows, QImage::Format_RGB32);
    image.fill(Qt::black);
    SurfaceRenderer().render(field, inputs, PixelTarget::of(image));
    return image;
}

QByteArray SurfaceValuesCsv(const HeightField &field, const SurfaceInputs &inputs)
{
    // Made once for the whole table, as a pixel's shadow depends on all the lines between it and
    // the source.
    const std::vector<uint8_t> cast =
        inputs.castShadows ? CastShadows(field, inputs.map.sourceP, inputs.map.sourceQ) : std::vector<uint8_t>();
    QByteArray csv;
    // An estimate of 96 bytes a row, which only saves reallocations; a longer table still grows.
    csv.reserve(qsizetype(field.size()) * 96);
    figures::CsvWriter row(csv);
    row.text("x,y,z,p,q,cos_i,phi,zone\n");
    for (int r = 0; r < field.rows; ++r) {
        for (int c = 0; c < field.columns; ++c) {
            const PixelValues v = PixelValuesAt(field, inputs, c, r, cast);
            // The x and y columns hold the pixel's column and row numbers, not the position in v.x
            // and v.y.
            row.number(c).text(",").number(r).text(",").number(v.z).text(",");
            if (v.zone == Zone::Outside) {
                // Four empty fields stand for p, q, cos_i and phi, so that the row keeps its eight
                // columns.
                row.text(",,,,outside\n");
                continue;
            }
            // p and q as the doubles the arithmetic takes them as.
            row.number(double(v.p)).text(",").number(double(v.q)).text(",").number(v.cosIncidence).text(",");
            // In shadow the field stays empty, which tells it from a computed brightness of 0; the
            // comma after it is written either way.
            if (v.zone == Zone::Lit)
                row.number(v.phi);
            row.text(",").text(ZoneName(v.zone)).text("\n");
        }
    }
    return csv;
}

} // namespace surface

namespace surface {

QString ShownCaption(const HeightField &field)
{
    const auto entry =
        std::ranges::find(Shapes, field.caption, [](const ShapeEntry &e) { return QString::fromUtf16(e.caption); });
    return entry != Shapes.end() ? rt::translated("Shapes", entry->caption) : field.caption;
}

} // namespace surface
