// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of a map apart from any widget: the cross drawn once over the stored
// pixels, enlargement in blocks, the values as CSV, and files written whole.
#include "figures/figurefile.h"
#include "figures/mapfigure.h"
#include "separator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace reflectance;

namespace {

// A stored image where neighbouring pixels differ.
QImage patterned(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
    return image;
}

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
    figure.inputs = mapOf(ModelMatte, c.scale, c.slopeP, -c.slopeQ);
    figure.slopeP = c.slopeP;
    figure.slopeQ = c.slopeQ;
    figure.image = patterned(297, 297);

    const QImage shown = figures::MapImage(figure, true, 1);
    const auto cross = crossPixels(c.column, c.row);
    for (int y = 0; y < 297; ++y) {
        for (int x = 0; x < 297; ++x) {
            const QRgb stored = figure.image.pixel(x, y);
            const QRgb expected = cross.count({x, y}) ? qRgb(255 - qRed(stored), 255 - qGreen(stored), 255 - qBlue(stored))
                                                      : stored;
            ASSERT_EQ(shown.pixel(x, y), expected) << x << ", " << y;
        }
    }
    EXPECT_EQ(figures::MapImage(figure, false, 1), figure.image);
}

INSTANTIATE_TEST_SUITE_P(Figures, MapCross,
                         ::testing::Values(CrossCase{"Centre", 0, 0, 50, 149, 149},
                                           CrossCase{"UpRight", 1, 0.5f, 20, 169, 139},
                                           CrossCase{"NearEdge", -7, 0, 20, 9, 149}),
                         [](const auto &info) { return std::string(info.param.what); });

// --- enlargement ------------------------------------------------------------

class Enlarged : public ::testing::TestWithParam<int> {};

TEST_P(Enlarged, MakesEveryPixelABlock)
{
    const int zoom = GetParam();
    const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                {qRgb(1, 2, 3), qRgb(250, 251, 252), qRgb(128, 0, 128)}};
    QImage small(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            small.setPixel(x, y, colours[y][x]);

    const QImage large = figures::Enlarged(small, zoom);
    ASSERT_EQ(large.size(), QSize(3 * zoom, 2 * zoom));
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            EXPECT_EQ(large.pixel(x, y), colours[y / zoom][x / zoom]) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Figures, Enlarged, ::testing::Values(1, 2, 4));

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
    int x, y;
    double p, q, cosI, phi;
    bool phiEmpty;
    std::string zone;
};

template <typename T> T parsed(const std::string &text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << "'" << text << "'";
    return value;
}

std::vector<CsvLine> readCsv(const QByteArray &csv)
{
    std::vector<CsvLine> lines;
    const QList<QByteArray> rows = csv.split('\n');
    EXPECT_EQ(rows.front(), "x,y,p,q,cos_i,phi,zone");
    EXPECT_TRUE(rows.back().isEmpty()); // the last line ends too
    for (qsizetype i = 1; i + 1 < rows.size(); ++i) {
        const QList<QByteArray> f = rows[i].split(',');
        EXPECT_EQ(f.size(), 7) << rows[i].toStdString();
        if (f.size() != 7)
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
        lines.push_back(line);
    }
    return lines;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class MapCsv : public ::testing::TestWithParam<Model> {};

TEST_P(MapCsv, ReadsBackToTheMapsValuesInRowOrder)
{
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
        ASSERT_EQ(l.phiEmpty, !s.lit());
        if (s.lit()) {
            ASSERT_TRUE(sameBits(l.phi, s.brightness)) << l.x << ", " << l.y;
        }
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
        const float p = float(float(l.x - 148.5) / 50.0f), q = float(float(l.y - 148.5) / 50.0f);
        ASSERT_EQ(l.p, double(p));
        ASSERT_EQ(l.q, double(q));
        const double cosI = (1.0 + double(p)) / std::sqrt(2.0 * (1.0 + double(p) * p + double(q) * q));
        ASSERT_NEAR(l.cosI, cosI, 1e-15);
        ASSERT_EQ(l.zone, l.x <= 98 ? "shadow" : "lit") << l.x;
        if (l.zone == "lit") {
            ASSERT_EQ(l.phi, l.cosI);
        }
    }
}

TEST(MapCsv, IsTheSameUnderADecimalComma)
{
    const MapInputs in = mapOf(ModelGlossy, 57.28996f, 0.2, 0.1);
    const QByteArray point = figures::MapValuesCsv(in);
    const DecimalSeparator comma(u',');
    EXPECT_EQ(figures::MapValuesCsv(in), point);
}

TEST(MapCsv, RaisesWhereTheMapsArithmeticFails)
{
    MapInputs in = mapOf(ModelGlossy, 50, 0, 0);
    in.peakSharpness = -1000;
    EXPECT_THROW(figures::MapValuesCsv(in), rt::RuntimeError);
    EXPECT_THROW(figures::RenderMap(in), rt::RuntimeError);
}

TEST(MapFileStem, SaysModelAndAnglesAsTyped)
{
    EXPECT_EQ(figures::MapFileStem(ModelGlossy, QStringLiteral("30"), QStringLiteral("20")),
              QStringLiteral("velinora-glossy-30-20"));
    EXPECT_EQ(figures::MapFileStem(ModelMatte, QStringLiteral(" -12,5 "), QStringLiteral("a/b")),
              QStringLiteral("velinora-matte--12,5-ab"));
    EXPECT_EQ(figures::MapFileStem(ModelRocky, QString(), QStringLiteral("0")), QStringLiteral("velinora-rocky-0-0"));
}

// --- files written whole ------------------------------------------------------

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(WriteWhole, ReplacesAFileAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.png"));
    ASSERT_FALSE(figures::WriteWhole(path, "first"));
    ASSERT_FALSE(figures::WriteWhole(path, "second, longer"));
    EXPECT_EQ(contentOf(path), "second, longer");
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
    const auto failure = figures::WriteWhole(below, "new");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, ENOTDIR);
    EXPECT_EQ(failure->systemReason(), qt_error_string(ENOTDIR));
    EXPECT_FALSE(QFile::exists(below));
    EXPECT_EQ(contentOf(file), "kept");

    const QString proc = QStringLiteral("/proc/version");
    const QByteArray before = contentOf(proc);
    EXPECT_TRUE(figures::WriteWhole(proc, "new"));
    EXPECT_EQ(contentOf(proc), before);
}

TEST(PngBytes, ReadBackToTheSamePixels)
{
    const QImage image = patterned(37, 21);
    QImage back;
    ASSERT_TRUE(back.loadFromData(figures::PngBytes(image), "PNG"));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
}

} // namespace
