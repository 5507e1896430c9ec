// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of a map apart from any widget: the cross drawn once over the stored
// pixels, enlargement in blocks, the values as CSV, and files written whole.
#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/mapfigure.h"
#include "figures/profilefigure.h"
#include "reflectance/fieldvalues.h"
#include "common.h"
#include "separator.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace reflectance;

namespace {

// A stored image where neighbouring pixels differ.
QImage patterned(int width, int height)
{
    // At (100, 50) the colour is (100, 50, 70), as 700 + 650 = 1350 leaves 70 modulo 256.
    // Format_RGB32 keeps every pixel opaque, so whole QRgb values can be compared.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
    return image;
}

// The source is given in the map's own frame, where q has the opposite sign to a figure's slopeQ;
// callers turn the sign themselves.
MapInputs mapOf(Model model, float scale, double sourceP, double sourceQ)
{
    MapInputs in;
    in.model = model;
    in.mapScale = scale;
    in.sourceP = sourceP;
    in.sourceQ = sourceQ;
    in.levels.fill(-10); // no bands: plain grey and shadow
    in.tolerances.fill(0);
    return in;
}

// --- the cross --------------------------------------------------------------

// The cross stands around pixel (C, R): four strokes of five pixels, each
// starting two pixels from it. C and R are worked out by hand from the
// centre (148.5 + scale * p, 148.5 - scale * q), rounded half up.
struct CrossCase {
    const char *what;
    float slopeP, slopeQ, scale;
    int column, row;
};

// Distances 2 to 6 in four directions give 20 separate pixels. The centre and the pixels next to
// it are left out, so they must keep their stored colour.
std::set<std::pair<int, int>> crossPixels(int c, int r)
{
    std::set<std::pair<int, int>> pixels;
    for (int d = 2; d <= 6; ++d) {
        pixels.insert({c - d, r});
        pixels.insert({c + d, r});
        pixels.insert({c, r - d});
        pixels.insert({c, r + d});
    }
    return pixels;
}

class MapCross : public ::testing::TestWithParam<CrossCase> {};

TEST_P(MapCross, InvertsTheStoredPixelsUnderTheStrokesOnce)
{
    const CrossCase &c = GetParam();
    figures::MapFigure figure;
    // The q of the source is negated because rows count downwards while a positive slopeQ lies
    // above the centre.
    figure.inputs = mapOf(ModelMatte, c.scale, c.slopeP, -c.slopeQ);
    figure.slopeP = c.slopeP;
    figure.slopeQ = c.slopeQ;
    // A pattern stands in for the rendered map, so that a stroke shifted by a pixel, or read from
    // the wrong place, gives a different colour.
    figure.image = patterned(297, 297);

    const QImage shown = figures::MapImage(figure, true, 1);
    const auto cross = crossPixels(c.column, c.row);
    for (int y = 0; y < 297; ++y) {
        for (int x = 0; x < 297; ++x) {
            const QRgb stored = figure.image.pixel(x, y);
            // Inverting a pixel twice would bring its stored colour back, so this also fails if
            // strokes overlap. qRgb sets alpha to 255, as the stored pixels have it.
            const QRgb expected = cross.count({x, y}) ? qRgb(255 - qRed(stored), 255 - qGreen(stored), 255 - qBlue(stored))
                                                      : stored;
            ASSERT_EQ(shown.pixel(x, y), expected) << x << ", " << y;
        }
    }
    EXPECT_EQ(figures::MapImage(figure, false, 1), figure.image);
}

// UpRight: 148.5 + 20 * 1 = 168.5 gives column 169, and 148.5 - 20 * 0.5 = 138.5 gives row 139.
// NearEdge: 148.5 - 140 = 8.5 gives column 9, whose left stroke ends at column 3, still inside the
// image.
INSTANTIATE_TEST_SUITE_P(Figures, MapCross,
                         ::testing::Values(CrossCase{"Centre", 0, 0, 50, 149, 149},
                                           CrossCase{"UpRight", 1, 0.5f, 20, 169, 139},
                                           CrossCase{"NearEdge", -7, 0, 20, 9, 149}),
                         [](const auto &info) { return std::string(info.param.what); });

// --- enlargement ------------------------------------------------------------

class Enlarged : public ::testing::TestWithParam<int> {};

TEST_P(Enlarged, MakesEveryPixelABlock)
{
    // Zoom 1 is among the values, so enlargement must also leave an image as it is when there is
    // nothing to enlarge.
    const int zoom = GetParam();
    const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                {qRgb(1, 2, 3), qRgb(250, 251, 252), qRgb(128, 0, 128)}};
    // Width and height differ and all six colours are distinct, so a swapped axis or a mirrored
    // image cannot pass.
    QImage small(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            small.setPixel(x, y, colours[y][x]);

    const QImage large = figures::Enlarged(small, zoom);
    ASSERT_EQ(large.size(), QSize(3 * zoom, 2 * zoom));
    // Whole-number division finds the source pixel: at zoom 4, columns 4 to 7 all come from column
    // 1.
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            EXPECT_EQ(large.pixel(x, y), colours[y / zoom][x / zoom]) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Figures, Enlarged, ::testing::Values(1, 2, 4));

// Fixes the order of the two steps: the cross goes onto the stored pixels first and is enlarged
// with them. Drawn after enlargement, its strokes would be one pixel thin and differ from the
// blocks expected here.
TEST(MapFigure, EnlargedWithTheCrossIsTheCrossedMapInBlocks)
{
    figures::MapFigure figure;
    figure.inputs = mapOf(ModelGlossy, 50, 0.5, -0.25);
    figure.slopeP = 0.5f;
    figure.slopeQ = 0.25f;
    figure.image = figures::RenderMap(figure.inputs);
    const QImage one = figures::MapImage(figure, true, 1);
    const QImage four = figures::MapImage(figure, true, 4);
    ASSERT_EQ(four.size(), QSize(4 * 297, 4 * 297));
    for (int y = 0; y < four.height(); ++y)
        for (int x = 0; x < four.width(); ++x)
            ASSERT_EQ(four.pixel(x, y), one.pixel(x / 4, y / 4)) << x << ", " << y;
}

// --- the values as CSV --------------------------------------------------------

struct CsvLine {
    // One data row of the CSV. An empty phi or cos_e is recorded in its flag and its number is set
    // to 0, so the flag must be read first: 0 alone does not tell an empty field from a written
    // zero.
    int x, y;
    double p, q, cosI, phi, cosE;
    bool phiEmpty, cosEEmpty;
    std::string zone;
};

// from_chars takes no notice of the locale, so a decimal comma in the file cannot be read as if it
// were right.
template <typename T> T parsed(const std::string &text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "1,5" or "2 " stops early and fails, and so does an empty
    // text. The test goes on after the failure with whatever value holds.
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << "'" << text << "'";
    return value;
}

// Splits the CSV into lines and checks its frame on the way: the exact header, eight fields in a
// row and a newline at the end. The checks are EXPECT because ASSERT needs a function that returns
// void.
std::vector<CsvLine> readCsv(const QByteArray &csv)
{
    std::vector<CsvLine> lines;
    const QList<QByteArray> rows = csv.split('\n');
    EXPECT_EQ(rows.front(), "x,y,p,q,cos_i,phi,zone,cos_e");
    EXPECT_TRUE(rows.back().isEmpty()); // the last line ends too
    // Starts past the header and stops before the empty piece that split leaves after the final
    // newline.
    for (qsizetype i = 1; i + 1 < rows.size(); ++i) {
        const QList<QByteArray> f = rows[i].split(',');
        EXPECT_EQ(f.size(), 8) << rows[i].toStdString();
        // Reading on would index fields that are not there; the caller's check of the line count
        // then fails as well.
        if (f.size() != 8)
            break;
        CsvLine line;
        line.x = parsed<int>(f[0].toStdString());
        line.y = parsed<int>(f[1].toStdString());
        line.p = parsed<double>(f[2].toStdString());
        line.q = parsed<double>(f[3].toStdString());
        line.cosI = parsed<double>(f[4].toStdString());
        line.phiEmpty = f[5].isEmpty();
        line.phi = line.phiEmpty ? 0 : parsed<double>(f[5].toStdString());
        line.zone = f[6].toStdString();
        line.cosEEmpty = f[7].isEmpty();
        line.cosE = line.cosEEmpty ? 0 : parsed<double>(f[7].toStdString());
        lines.push_back(line);
    }
    return lines;
}

// Stricter than ==: it tells 0.0 from -0.0 and accepts a NaN with the same bits. It shows that the
// text of a number reads back to the identical double.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class MapCsv : public ::testing::TestWithParam<Model> {};

TEST_P(MapCsv, ReadsBackToTheMapsValuesInRowOrder)
{
    // Scale and source are not round numbers, so the values need many digits and a text cut short
    // would not read back to the same bits.
    const MapInputs in = mapOf(GetParam(), 50.014137f, 0.57735026, -0.36397022);
    const std::vector<CsvLine> lines = readCsv(figures::MapValuesCsv(in));
    ASSERT_EQ(lines.size(), 297u * 297u);
    const Lighting light = in.lighting();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CsvLine &l = lines[i];
        ASSERT_EQ(l.x, int(i % 297));
        ASSERT_EQ(l.y, int(i / 297));
        const MapPosition at = PositionAt(l.x, l.y, 297, 297, in.mapScale);
        const Shading s = ShadeAt(light, at, in.mapScale, Evaluation::MapPixel);
        ASSERT_TRUE(sameBits(l.p, at.pointP) && sameBits(l.q, at.pointQ)) << l.x << ", " << l.y;
        ASSERT_TRUE(sameBits(l.cosI, s.cosIncidence)) << l.x << ", " << l.y;
        ASSERT_EQ(l.zone, s.lit() ? "lit" : "shadow");
        // A shadowed pixel has its cos_i but no phi; the field is left empty rather than written
        // as 0.
        ASSERT_EQ(l.phiEmpty, !s.lit());
        if (s.lit()) {
            ASSERT_TRUE(sameBits(l.phi, s.brightness)) << l.x << ", " << l.y;
        }
        // The matte model does not use cos e, so its column stays in the file but is empty on
        // every row.
        ASSERT_EQ(l.cosEEmpty, in.model == ModelMatte);
        if (in.model != ModelMatte) {
            ASSERT_TRUE(sameBits(l.cosE, std::cos(s.emission))) << l.x << ", " << l.y;
        }
    }
}

// Each row's phi from the row alone, by the formulas of the models in the
// order the map takes them: cos i from p and q, i from cos i, and the model
// from cos(i) and cos e (the matte map takes cos i itself).
TEST_P(MapCsv, EveryPhiFollowsFromItsOwnRow)
{
    const double ps = 0.57735026, qs = -0.36397022;
    const float s = 0.7f, n = 8;
    MapInputs in = mapOf(GetParam(), 50.014137f, ps, qs);
    in.specularFraction = s;
    in.peakSharpness = n;
    const std::vector<CsvLine> lines = readCsv(figures::MapValuesCsv(in));
    ASSERT_EQ(lines.size(), 297u * 297u);
    // The phase angle's cosine is taken by way of atan and cos, not as 1 / sqrt(1 + ps^2 + qs^2),
    // which may round differently; phi is compared bit for bit below.
    const double cosG = std::cos(std::atan(std::sqrt(ps * ps + qs * qs)));
    const double sourceLength = std::sqrt((ps * ps + qs * qs) + 1.0);
    for (const CsvLine &l : lines) {
        // The brackets matter: the squares are added first and the 1 last. Another grouping is
        // equal on paper but can change the last bit, and the next check would fail.
        const double c = ((l.p * ps + l.q * qs) + 1.0) / (std::sqrt((l.p * l.p + l.q * l.q) + 1.0) * sourceLength);
        ASSERT_TRUE(sameBits(l.cosI, c)) << l.x << ", " << l.y;
        ASSERT_EQ(l.zone, c > 0 ? "lit" : "shadow");
        if (in.model != ModelMatte) {
            // Near the cos e of the row's own gradient, within the float roundings of p and q.
            ASSERT_NEAR(l.cosE, 1.0 / std::sqrt(1.0 + l.p * l.p + l.q * l.q), 3e-7 * l.cosE) << l.x << ", " << l.y;
        }
        // Rows in shadow have no phi to compare, and the division by c below needs c above 0.
        if (!(c > 0))
            continue;
        // Turns cos i into the angle and back, which need not return exactly c. Where c * c
        // reaches 1 the angle is 0 and its cosine 1, which also keeps rounding from putting a
        // negative number under the root.
        const double cosI = c * c >= 1.0 ? 1.0 : std::cos(std::atan(std::sqrt(1.0 - c * c) / c));
        double phi = 0;
        if (in.model == ModelGlossy) {
            // This is 2 cos i cos e - cos g, the cosine the highlight depends on. With s = 0.7 and
            // n = 8 a base of 1 gives 0.7 * 9 / 2 = 3.15 before the diffuse share, so the cut to 1
            // is really reached. A negative base leaves the diffuse share alone.
            const double base = (cosI + cosI) * l.cosE - cosG;
            phi = base >= 0.0 ? std::pow(base, double(n)) * double(s) * (double(n) + 1.0) / 2.0 + (1.0 - double(s)) * cosI
                              : (1.0 - double(s)) * cosI;
            phi = std::min(phi, 1.0);
        } else if (in.model == ModelRocky) {
            // A ratio above 1 is replaced by its inverse: cos i = 0.8 and cos e = 0.5 give 1.6,
            // and so phi = 0.625.
            phi = cosI / l.cosE;
            phi = phi > 1.0 ? 1.0 / phi : phi;
        } else {
            // Matte uses c directly, without the way through the angle; the limit catches a c that
            // rounding put just above 1.
            phi = std::min(c, 1.0);
        }
        ASSERT_TRUE(sameBits(l.phi, phi)) << l.x << ", " << l.y << ": " << l.phi << " for " << phi;
    }
}

INSTANTIATE_TEST_SUITE_P(Figures, MapCsv, ::testing::Values(ModelMatte, ModelGlossy, ModelRocky));

// Matte, source at (1, 0), 50 pixels per unit: p = (x - 148.5) / 50, cos i =
// (1 + p) / sqrt(2 (1 + p^2 + q^2)), and the self-shadow is p <= -1, x <= 98.
TEST(MapCsv, MatchesTheMatteMapWorkedOutByHand)
{
    const std::vector<CsvLine> lines = readCsv(figures::MapValuesCsv(mapOf(ModelMatte, 50, 1, 0)));
    ASSERT_EQ(lines.size(), 297u * 297u);
    for (const CsvLine &l : lines) {
        // The casts round to float after the subtraction and again after the division. p and q are
        // compared exactly, so working in double throughout would give other values.
        const float p = float(float(l.x - 148.5) / 50.0f), q = float(float(l.y - 148.5) / 50.0f);
        ASSERT_EQ(l.p, double(p));
        ASSERT_EQ(l.q, double(q));
        const double cosI = (1.0 + double(p)) / std::sqrt(2.0 * (1.0 + double(p) * p + double(q) * q));
        ASSERT_NEAR(l.cosI, cosI, 1e-15);
        // Column 98 has p = -50.5 / 50 = -1.01 and column 99 has p = -0.99, so the shadow's edge
        // falls between them on every row.
        ASSERT_EQ(l.zone, l.x <= 98 ? "shadow" : "lit") << l.x;
        if (l.zone == "lit") {
            // Exact equality holds because no pixel sits on the source: p = 1 would need x = 148.5
            // + 50 = 198.5.
            ASSERT_EQ(l.phi, l.cosI);
        }
    }
}

TEST(MapCsv, IsTheSameUnderADecimalComma)
{
    const MapInputs in = mapOf(ModelGlossy, 57.28996f, 0.2, 0.1);
    const QByteArray point = figures::MapValuesCsv(in);
    // The first text is made before the comma is set, and this object lasts to the end of the
    // test, so the second is written under it. A comma inside a number would also split its field
    // in two.
    const DecimalSeparator comma(u',');
    EXPECT_EQ(figures::MapValuesCsv(in), point);
}

TEST(MapCsv, RaisesWhereTheMapsArithmeticFails)
{
    MapInputs in = mapOf(ModelGlossy, 50, 0, 0);
    // A base below 1 raised to -1000 leaves the range of a double: 0.3 gives about 10^523, against
    // a largest value near 1.8 * 10^308. Both the CSV and the drawing must raise for it.
    in.peakSharpness = -1000;
    EXPECT_THROW(figures::MapValuesCsv(in), rt::RuntimeError);
    EXPECT_THROW(figures::RenderMap(in), rt::RuntimeError);
}

TEST(MapFileStem, SaysModelAndAnglesAsTyped)
{
    EXPECT_EQ(figures::MapFileStem(ModelGlossy, QStringLiteral("30"), QStringLiteral("20")),
              QStringLiteral("velinora-glossy-30-20"));
    // The blanks around the angle and the slash are dropped while the comma is kept. The double
    // hyphen is the separator followed by the minus sign.
    EXPECT_EQ(figures::MapFileStem(ModelMatte, QStringLiteral(" -12,5 "), QStringLiteral("a/b")),
              QStringLiteral("velinora-matte--12,5-ab"));
    // An angle left empty is named as 0.
    EXPECT_EQ(figures::MapFileStem(ModelRocky, QString(), QStringLiteral("0")), QStringLiteral("velinora-rocky-0-0"));
}

// --- files written whole ------------------------------------------------------

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(WriteWhole, ReplacesAFileAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.png"));
    // WriteWhole returns a failure or nothing, so false means the file was written.
    ASSERT_FALSE(figures::WriteWhole(path, "first"));
    ASSERT_FALSE(figures::WriteWhole(path, "second, longer"));
    EXPECT_EQ(contentOf(path), "second, longer");
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("map.png")});
}

// Tests run as root, who may write into any folder whatever its mode: a path
// below a regular file, and a file of /proc, fail for root as well.
TEST(WriteWhole, FailsWithAReasonAndChangesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain"));
    ASSERT_FALSE(figures::WriteWhole(file, "kept"));
    const QString below = file + QStringLiteral("/map.png");
    // The parent of this path is a regular file, so the system answers ENOTDIR, whoever runs the
    // test.
    const auto failure = figures::WriteWhole(below, "new");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, ENOTDIR);
    EXPECT_EQ(failure->systemReason(), qt_error_string(ENOTDIR));
    EXPECT_FALSE(QFile::exists(below));
    EXPECT_EQ(contentOf(file), "kept");

    const QString proc = QStringLiteral("/proc/version");
    const QByteArray before = contentOf(proc);
    // Only the failure itself is checked here, not its error number.
    EXPECT_TRUE(figures::WriteWhole(proc, "new"));
    EXPECT_EQ(contentOf(proc), before);
}

// A group is put in place whole or not at all: where the last file cannot
// be renamed into place (its folder gone meanwhile), the ones before it are
// put back by renaming their old files, never by writing them again.
TEST(FileGroup, AFailedRenameLeavesEveryFileAsItWas)
{
    // Undoing takes two forms: a file that was there must come back, and one that was not must be
    // gone again.
    for (const bool existed : {true, false}) {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("values.csv"));
        struct stat before = {};
        if (existed) {
            ASSERT_FALSE(figures::WriteWhole(first, "old values"));
            ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &before), 0);
        }
        const QString folder = dir.filePath(QStringLiteral("gone"));
        ASSERT_TRUE(QDir().mkdir(folder));
        {
            // The block ends the group's life before the folder is listed, so whatever its
            // destructor clears away is gone by then.
            figures::FileGroup group;
            ASSERT_FALSE(group.prepare(first, "new values"));
            ASSERT_FALSE(group.prepare(folder + QStringLiteral("/normals.png"), "new figure"));
            // Removing the folder after both files are prepared makes the second rename fail once
            // the first file's turn has passed. A folder holding a named temporary file is not
            // empty and cannot be removed, hence the skip.
            if (!QDir().rmdir(folder))
                GTEST_SKIP() << "the temporary file has a name here: the folder cannot go";
            const auto failure = group.commit();
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->path, folder + QStringLiteral("/normals.png"));
            EXPECT_EQ(failure->error, ENOENT);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  existed ? QStringList{QStringLiteral("values.csv")} : QStringList{});
        if (existed) {
            EXPECT_EQ(contentOf(first), "old values");
            struct stat after = {};
            ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &after), 0);
            // The inode number tells the old file from a new one with the same content: a rename
            // keeps it.
            EXPECT_EQ(after.st_ino, before.st_ino) << "written again, not put back";
        }
    }
}

// --- what a PNG says about itself ---------------------------------------------

// The types of a PNG's chunks in order, and the text of each tEXt.
std::vector<std::pair<std::string, QByteArray>> chunksOf(const QByteArray &png)
{
    std::vector<std::pair<std::string, QByteArray>> chunks;
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    // A chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte checksum, so 12
    // bytes beyond its data. Reading starts after the 8-byte signature; IHDR with 13 bytes of data
    // leads on to 8 + 25 = 33. The condition keeps the length and type within the buffer.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = qsizetype(qFromBigEndian<quint32>(png.constData() + at));
        chunks.push_back({png.mid(at + 4, 4).toStdString(), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

class PngBytes : public ::testing::TestWithParam<int> {};

TEST_P(PngBytes, SayWhatMadeThemAndPrintAtTheSameSize)
{
    const int zoom = GetParam();
    const QImage image = patterned(37 * zoom, 21 * zoom);
    const QString description = QStringLiteral("Reflectance map, drawn by: velinora render --model matte --angle-p -20");
    const QByteArray png = figures::PngBytes(image, zoom, description);

    QImage back;
    ASSERT_TRUE(back.loadFromData(png, "PNG"));
    // The reader may choose another pixel format, so the image is converted before it is compared.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
    // 96, 192 or 384 dots per inch, as whole dots per metre.
    const int dotsPerMetre = int(std::lround(96 * zoom / 0.0254));
    EXPECT_EQ(back.dotsPerMeterX(), dotsPerMetre);
    EXPECT_EQ(back.dotsPerMeterY(), dotsPerMetre);
    // Rounding to whole dots per metre must not lose the resolution: 96 / 0.0254 = 3779.5 is
    // stored as 3780, which gives 96.01 and so 96 again.
    EXPECT_EQ(std::lround(back.dotsPerMeterX() * 0.0254), 96 * zoom);

    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "PNG");
    QStringList keys = reader.textKeys();
    // Sorted so that the test does not depend on the order in which the reader lists the keys.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{u"Description"_qs, u"Software"_qs}));
    EXPECT_EQ(reader.text(QStringLiteral("Software")), u"Velinora 1.0.0"_qs);
    EXPECT_EQ(reader.text(QStringLiteral("Description")), description);

    // Plain tEXt entries, before the pixels, which any reader shows.
    std::vector<std::string> texts;
    for (const auto &[type, data] : chunksOf(png)) {
        // Stopping at the first pixel data means a text stored after it is missing from the list
        // and fails the comparison.
        if (type == "IDAT")
            break;
        if (type == "tEXt")
            texts.push_back(data.toStdString());
        EXPECT_NE(type, "zTXt");
        EXPECT_NE(type, "iTXt");
    }
    // A tEXt holds its key, a zero byte and its text. The lengths are given because a plain C
    // string would end at the zero: 8 + 1 + 14 = 23, and 11 + 1 = 12.
    EXPECT_EQ(texts, (std::vector<std::string>{std::string("Software\0Velinora 1.0.0", 23),
                                                std::string("Description\0", 12) + description.toStdString()}));
}

INSTANTIATE_TEST_SUITE_P(Figures, PngBytes, ::testing::Values(1, 2, 4));

// --- what a figure says it is ----------------------------------------------------

TEST(Description, NamesEveryValueAsTheCommandLineTakesIt)
{
    figures::MapFigure figure;
    MapInputs &in = figure.inputs;
    in.model = ModelGlossy;
    figure.slopeP = SlopeOfDegrees(-20);
    figure.slopeQ = SlopeOfDegrees(15.5f);
    // The source is derived from the same slopes as the figure's angles, so the two descriptions
    // of the light agree.
    std::tie(in.sourceP, in.sourceQ) = SourceInMapFrame(figure.slopeP, figure.slopeQ, 1);
    in.mapScale = *MapScaleOfPointsPerDegree(1.2);
    in.specularFraction = 0.7f;
    in.peakSharpness = 8;
    for (int k = 0; k < BandCount; ++k) {
        in.levels[k] = StartLevel(k);
        in.tolerances[k] = StartTolerance();
    }
    // One band differs from its start values; the expected text still lists all the bands, so a
    // command does not lean on defaults.
    in.levels[0] = 0.65f;
    in.tolerances[0] = 0.02f;
    const std::string bands = " --band 0.65:0.02 --band 0.8:0.005 --band 0.7:0.005 --band 0.6:0.005 --band 0.5:0.005"
                              " --band 0.4:0.005 --band 0.3:0.005";
    EXPECT_EQ(str(figures::MapDescription(figure, true, 4)),
              "Reflectance map, drawn by: velinora render --model glossy --angle-p -20 --angle-q 15.5 --scale 1.2"
              " --s 0.7 --n 8" + bands + " --zoom 4 --cross");
    // The sphere's text has neither --scale nor --cross, though the figure holds a map scale.
    EXPECT_EQ(str(figures::SphereDescription(figure, 1)),
              "Sphere of the reflectance map, drawn by: velinora render --sphere --model glossy --angle-p -20"
              " --angle-q 15.5 --s 0.7 --n 8" + bands + " --zoom 1");
    EXPECT_EQ(str(figures::ProfileDescription(figures::ProfileOf(profile::AxisAngle, profile::SectionMatte,
                                                                 *MapScaleOfPointsPerDegree(0.873), 0.5f, 16))),
              "Brightness profile, drawn by: velinora profile --axis angle --model matte --scale 0.873 --s 0.5"
              " --n 16");
}

// Values that no short text gives still read back to themselves. Every slope
// is that of an angle typed as a float, as the fields and options give them.
TEST(Description, ReadsBackToTheSameNumbers)
{
    figures::MapFigure figure;
    // The next float after a round value has no short decimal text, so a description that printed
    // too few digits would read back to its neighbour.
    figure.slopeP = std::nextafter(SlopeOfDegrees(30), 1.0f);
    figure.slopeQ = SlopeOfDegrees(std::nextafter(-81.87f, -90.0f));
    figure.inputs.mapScale = 57.123456f;
    figure.inputs.specularFraction = std::nextafter(0.5f, 1.0f);
    const DecimalSeparator comma(u',');
    const QStringList words = figures::MapDescription(figure, false, 1).split(u' ');
    // Takes the word after an option. For a missing option indexOf gives -1, so the first word of
    // the sentence comes back, which is no number.
    const auto valueOf = [&](const char *option) { return words.value(words.indexOf(QString::fromLatin1(option)) + 1); };
    EXPECT_EQ(SlopeOfDegrees(rt::toFloat(valueOf("--angle-p"))), figure.slopeP);
    EXPECT_EQ(SlopeOfDegrees(rt::toFloat(valueOf("--angle-q"))), figure.slopeQ);
    // The scale goes through points per degree and back. The conversion returns an optional, and
    // an empty one equals no scale, so a refused value fails here too.
    EXPECT_EQ(MapScaleOfPointsPerDegree(rt::toDouble(valueOf("--scale"))), figure.inputs.mapScale);
    EXPECT_EQ(rt::toFloat(valueOf("--s")), figure.inputs.specularFraction);
    EXPECT_FALSE(valueOf("--s").contains(u','));
}

} // namespace
