// SPDX-License-Identifier: GPL-3.0-or-later
// Height fields and their pictures, apart from any widget: hand-worked
// pixels of every shape, cast shadows against a wall worked out by hand,
// height files and their refusals, the renderer against the one-point rule.
#include "oracle.h"
#include "pixeltables.h"
#include "surface/surface.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace reflectance;
using namespace surface;

namespace {

using LD = oracle::LD;

// Drops the alpha byte, so a pixel of an RGB32 image compares directly with the oracle's
// three-channel colours.
Rgb rgbOf(QRgb p) { return {qRed(p), qGreen(p), qBlue(p)}; }

// Gives the tests one common set of bands and tolerances, so that they differ in model, source,
// cast shadows and threads. The source is given as a gradient (P, Q), not as angles: (0, 0) stands
// overhead, and the longer the vector, the lower the light.
SurfaceInputs inputsFor(Model model, double sourceP, double sourceQ, bool cast = false, int threads = 1)
{
    SurfaceInputs in;
    in.map.model = model;
    in.map.sourceP = sourceP;
    in.map.sourceQ = sourceQ;
    for (int k = 0; k < BandCount; ++k) {
        // Levels fall in steps of 0.1 from 0.9, so index 3 gets 0.6. The step is twenty times the
        // tolerance of 0.005, which keeps neighbouring bands apart.
        in.map.levels[k] = float(0.9 - k * 0.1);
        in.map.tolerances[k] = 0.005f;
    }
    in.map.threads = threads;
    in.castShadows = cast;
    return in;
}

// --- the shapes -----------------------------------------------------------------

struct FieldPixel {
    // The shape whose formula gives the row. Pixels outside the shape carry zeros for z, p and q,
    // and the test checks those zeros as well as the flag.
    Shape shape;
    int c, r;
    bool inside;
    double z, p, q; // at k = 1, N = 256, worked out from the formulas
};

// To check or add a row, take the pixel's centre and the shape's formula. Cone (200, 128): x =
// 200.5 / 256 - 0.5 = 0.283203, y = 0.001953, distance 0.283210, so z = 0.3 * (0.4 - 0.283210) =
// 0.035037 and p = 0.3 * x / distance = 0.299993. Pyramid (200, 128) uses the larger of |x| and
// |y|: z = 0.25 * (0.4 - 0.283203) = 0.029199.
const FieldPixel HandWorked[] = {
    {Shape::Sphere, 128, 128, true, 0.4499915228151179, 0.004340359542289544, 0.004340359542289544},
    {Shape::Sphere, 200, 60, true, 0.2297240351469971, 1.2327971029186493, -1.1477766130621907},
    {Shape::Sphere, 30, 140, true, 0.23465283012057145, -1.623075991899622, 0.20808666562815667},
    {Shape::Sphere, 10, 10, false, 0, 0, 0},
    {Shape::Vase, 140, 40, true, 0.014342617585161215, 3.4044082058296863, 2.169056882457604},
    {Shape::Vase, 100, 200, true, 0.08240045887564089, -1.303656271649185, 0.27179041579134766},
    {Shape::Vase, 128, 72, true, 0.009501526700423502, 0.20555907082942212, -0.004160228573261751},
    {Shape::Vase, 100, 72, false, 0, 0, 0},
    {Shape::Hills, 82, 97, true, 0.31996480827704515, 0.027174603606620714, 0.010312495909069058},
    {Shape::Hills, 180, 140, true, 0.27984386763864816, 0.06380614002889749, -0.014185917004362785},
    {Shape::Hills, 10, 250, true, 0.20000000003824156, -9.260425555985805e-10, 2.3067957489449864e-09},
    {Shape::Cone, 200, 128, true, 0.035037042049886176, 0.2999928658906331, 0.0020689163164871248},
    {Shape::Cone, 64, 64, true, 0.014762623581220862, -0.21213203435596426, -0.21213203435596426},
    {Shape::Cone, 100, 180, true, 0.05054724848947443, -0.13920209840116726, 0.2657494605840466},
    {Shape::Cone, 20, 128, false, 0, 0, 0},
    {Shape::Pyramid, 200, 128, true, 0.029199218750000006, 0.25, 0},
    {Shape::Pyramid, 64, 64, true, 0.037988281250000006, -0.25, 0}, // |x| = |y|: the face of x
    {Shape::Pyramid, 100, 180, true, 0.048730468750000006, 0, 0.25},
    {Shape::Pyramid, 130, 40, true, 0.014550781250000006, 0, -0.25},
    {Shape::Pyramid, 20, 128, false, 0, 0, 0},
};

TEST(SurfaceField, HandWorkedPixelsOfEveryShape)
{
    // Height and both gradients grow linearly with k, so one table at k = 1 serves both passes.
    // The pass at 2.5 catches a shape that scales z but leaves k out of p or q.
    for (const double k : {1.0, 2.5}) {
        for (const FieldPixel &px : HandWorked) {
            const HeightField field = BuiltInField(px.shape, DefaultSide, k);
            const std::size_t i = field.at(px.c, px.r);
            const std::string what = std::string(EntryOf(px.shape).name) + " at " + std::to_string(px.c) + ", "
                                     + std::to_string(px.r) + ", k " + std::to_string(k);
            EXPECT_EQ(field.columns, DefaultSide);
            EXPECT_EQ(field.rows, DefaultSide);
            // Exact equality is fair here: (c + 0.5) / 256 is a division by a power of two and has
            // no rounding error in a double. Column 0 is at -0.498046875, half a pixel inside the
            // edge.
            EXPECT_EQ(field.x(px.c), (px.c + 0.5) / 256 - 0.5) << what;
            EXPECT_EQ(field.y(px.r), (px.r + 0.5) / 256 - 0.5) << what;
            EXPECT_EQ(bool(field.inside[i]), px.inside) << what;
            EXPECT_NEAR(field.z[i], k * px.z, 1e-12) << what;
            // Stored as floats; the vase's q came from a numerical derivative.
            EXPECT_NEAR(field.p[i], k * px.p, 2e-6 * std::max(1.0, std::fabs(k * px.p))) << what;
            // The tolerance is absolute up to a magnitude of 1 and relative above it. For the vase
            // pixel with q = 2.169 at k = 2.5 the value is 5.42 and the allowance about 1.1e-5.
            EXPECT_NEAR(field.q[i], k * px.q, 2e-6 * std::max(1.0, std::fabs(k * px.q))) << what;
        }
    }
}

TEST(SurfaceField, ShapesAreNamedOnceEach)
{
    // Names must survive the trip from entry to text and back, so two entries sharing a name would
    // fail here: the lookup could return just one of them.
    for (const ShapeEntry &entry : Shapes) {
        EXPECT_EQ(ShapeNamed(QString::fromLatin1(entry.name)), entry.shape);
        EXPECT_EQ(BuiltInField(entry.shape, 64, 1).caption, QString::fromUtf16(entry.caption));
    }
    EXPECT_EQ(QString::fromUtf16(EntryOf(Shape::Vase).caption), QStringLiteral("Ваза"));
    // An unknown name gives an empty result instead of an exception. The lookup goes by the short
    // Latin name, so a Russian caption finds nothing either.
    EXPECT_FALSE(ShapeNamed(QStringLiteral("torus")));
    EXPECT_FALSE(ShapeNamed(QStringLiteral("Сфера")));
    EXPECT_THROW(BuiltInField(Shape::Sphere, MinSide - 1, 1), std::invalid_argument);
    EXPECT_THROW(BuiltInField(Shape::Sphere, MaxSide + 1, 1), std::invalid_argument);
    // The height scale must be positive, finite and within its limit. NaN is in the list because
    // it compares false with everything, so a range check written as two rejecting comparisons
    // would let it through.
    for (const double k : {0.0, -1.0, MaxHeightScale * 2, double(NAN), double(INFINITY)})
        EXPECT_THROW(BuiltInField(Shape::Sphere, 64, k), std::invalid_argument) << k;
}

// The hills cover the whole square; the vase's width follows f(y + 0.5).
TEST(SurfaceField, DomainsOfHillsAndVase)
{
    const HeightField hills = BuiltInField(Shape::Hills, 100, 1);
    // inside holds 0 or 1 per pixel, so counting the ones gives the area of the domain in pixels.
    EXPECT_EQ(std::count(hills.inside.begin(), hills.inside.end(), 1), 100 * 100);
    // Pixels of each row inside |x| < f(Y), counted by hand from f.
    const HeightField vase = BuiltInField(Shape::Vase, 256, 1);
    // Columns c and 255 - c have centres at opposite x, so a centred run has an even width. Row
    // 72, the narrowest one here, holds 4 pixels, columns 126 to 129, and its first is 128 - 4 / 2
    // = 126.
    for (const auto &[row, width] : {std::pair{0, 76}, {40, 26}, {72, 4}, {120, 42}, {170, 76}, {220, 66}}) {
        int count = 0, first = -1;
        for (int c = 0; c < 256; ++c) {
            if (vase.inside[vase.at(c, row)]) {
                ++count;
                if (first < 0)
                    first = c;
            }
        }
        EXPECT_EQ(count, width) << "row " << row;
        EXPECT_EQ(first, 128 - width / 2) << "row " << row; // one run, centred
    }
}

// Every lit pixel of the cone faces a direction 0.3 k from the vertical.
TEST(SurfaceField, ConeOrientationsLieOnOneCircle)
{
    for (const double k : {1.0, 3.0}) {
        for (const int side : {64, 65, 300}) {
            const HeightField cone = BuiltInField(Shape::Cone, side, k);
            // This source is steep enough to light the whole cone even at k = 3: the worst slope
            // gives 1 - 0.9 * 0.2236 = 0.80, still positive. The zone test below therefore skips
            // just the pixels outside the cone.
            const SurfaceInputs in = inputsFor(ModelMatte, 0.1, -0.2);
            int lit = 0;
            for (int r = 0; r < side; ++r) {
                for (int c = 0; c < side; ++c) {
                    const PixelValues v = PixelValuesAt(cone, in, c, r, {});
                    if (v.zone != Zone::Lit)
                        continue;
                    ++lit;
                    // At the apex the slope has no direction and the field stores a zero gradient,
                    // so the pixel is checked apart: its length is 0, not 0.3 k.
                    if (v.x == 0 && v.y == 0) {
                        EXPECT_EQ(v.p, 0.0f);
                        EXPECT_EQ(v.q, 0.0f);
                        continue;
                    }
                    EXPECT_NEAR(std::hypot(double(v.p), double(v.q)), 0.3 * k, 1e-6 * k) << c << ", " << r;
                }
            }
            // Guards against a loop that passes because it skipped everything. The base circle of
            // radius 0.4 covers 0.16 pi, about half of the unit square, so a third leaves room for
            // the ragged rim.
            EXPECT_GT(lit, side * side / 3);
        }
    }
    // The odd side has a pixel at the apex.
    const HeightField odd = BuiltInField(Shape::Cone, 65, 1);
    // With 65 columns the centre of column 32 is 32.5 / 65 - 0.5 = 0. An even side has its centres
    // half a pixel off the axis and would not reach the apex.
    EXPECT_EQ(odd.x(32), 0.0);
    EXPECT_EQ(odd.p[odd.at(32, 32)], 0.0f);
    EXPECT_EQ(odd.z[odd.at(32, 32)], 0.3 * 0.4);
}

// The oracle's colour of orientation (p, q) off the axes, where it is settled.
std::optional<Rgb> expectedColour(const SurfaceInputs &in, LD p, LD q)
{
    const oracle::Scene sc = sceneOf(in.map);
    // The result is empty where the oracle does not consider the colour settled. A caller has to
    // test it before use: the pyramid test asserts that it exists, the test of all pixels passes
    // over such places.
    return oracle::stableColour(sc, oracle::shade(sc, 100, 100, p, q, oracle::inverseNorm(p, q)));
}

// A source that lights all four faces: four colours, each its face's.
TEST(SurfaceField, PyramidShowsFourLitColours)
{
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        for (const double k : {1.0, 2.0}) {
            // The sign of 1 + p * P + q * Q decides whether a face is lit. At k = 2 the slopes are
            // 0.5 and the right, left, lower and upper faces give 1.3, 0.7, 0.85 and 1.15:
            // positive and different from one another, as four colours require.
            const SurfaceInputs in = inputsFor(model, 0.6, -0.3);
            const HeightField pyramid = BuiltInField(Shape::Pyramid, 200, k);
            const QImage image = RenderSurface(pyramid, in);
            std::set<QRgb> shown;
            for (int r = 0; r < 200; ++r)
                for (int c = 0; c < 200; ++c)
                    if (pyramid.inside[pyramid.at(c, r)])
                        shown.insert(image.pixel(c, r));
            // A face is flat, so one orientation and one colour cover it. A fifth colour would
            // mean that pixels on the diagonals, where |x| = |y|, got a gradient belonging to no
            // face.
            EXPECT_EQ(shown.size(), 4u) << model;
            const LD slope = 0.25L * LD(k);
            // Right, left, lower and upper faces.
            for (const auto &[c, r, p, q] : {std::tuple{170, 100, slope, LD(0)}, {30, 100, -slope, LD(0)},
                                             {100, 170, LD(0), slope}, {100, 30, LD(0), -slope}}) {
                const auto expected = expectedColour(in, p, q);
                ASSERT_TRUE(expected);
                EXPECT_EQ(rgbOf(image.pixel(c, r)), *expected) << model << " face at " << c << ", " << r;
                // Agreement with the oracle alone would also hold for a face in shadow, so the two
                // shadow colours are ruled out separately.
                EXPECT_FALSE(*expected == oracle::ShadowZone || *expected == oracle::ShadowBoundary);
            }
            // The centre of pixel 5 is at 5.5 / 200 - 0.5 = -0.4725, past the base's half side of
            // 0.4, and pixels outside a shape stay white.
            EXPECT_EQ(image.pixel(5, 5), colours::White.argb());
        }
    }
}

// Every pixel of every shape as the oracle colours its orientation.
TEST(SurfacePicture, EveryPixelAsTheOracleColoursItsOrientation)
{
    for (const ShapeEntry &shape : Shapes) {
        const HeightField field = BuiltInField(shape.shape, 96, 1.5);
        for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
            const SurfaceInputs in = inputsFor(model, 0.57735026, -0.36397022);
            const QImage image = RenderSurface(field, in);
            int differing = 0;
            for (int r = 0; r < field.rows; ++r) {
                for (int c = 0; c < field.columns; ++c) {
                    // The stored float gradients are handed to the oracle, not ones recomputed
                    // from the formulas. The test thus judges the colouring alone, and rounding in
                    // the field cannot appear as a difference.
                    const std::size_t i = field.at(c, r);
                    const std::optional<Rgb> expected =
                        field.inside[i] ? expectedColour(in, field.p[i], field.q[i]) : Rgb{255, 255, 255};
                    // The order of the conditions matters: the counter moves only on a real
                    // mismatch. The first three per shape and model are reported, which fails the
                    // test without flooding the log.
                    if (expected && !(rgbOf(image.pixel(c, r)) == *expected) && ++differing <= 3)
                        ADD_FAILURE() << shape.name << " " << model << " at " << c << ", " << r << ": "
                                      << rgbOf(image.pixel(c, r)) << " against " << *expected;
                }
            }
        }
    }
}

// The lit side of the sphere faces the source, as on the sphere window.
TEST(SurfacePicture, SphereIsLitOnTheSideOfTheSource)
{
    const HeightField sphere = BuiltInField(Shape::Sphere, 128, 1);
    // The first row by hand: pixel 120 has x = 0.441 and p = x / z of about 5.05, so 1 + 2 * 5.05
    // is positive and it is lit. Pixel 8 has p of about -3.6, and 1 - 7.2 is negative. The other
    // rows repeat this for the remaining directions.
    for (const auto &[ps, qs, litC, litR, darkC, darkR] :
         {std::tuple{2.0, 0.0, 120, 64, 8, 64}, {-2.0, 0.0, 8, 64, 120, 64}, {0.0, 2.0, 64, 120, 64, 8},
          {0.0, -2.0, 64, 8, 64, 120}}) {
        const SurfaceInputs in = inputsFor(ModelMatte, ps, qs);
        // The empty list stands for no cast shadows, which agrees with castShadows being false in
        // these inputs.
        EXPECT_EQ(PixelValuesAt(sphere, in, litC, litR, {}).zone, Zone::Lit) << ps << ", " << qs;
        EXPECT_EQ(PixelValuesAt(sphere, in, darkC, darkR, {}).zone, Zone::Shadow) << ps << ", " << qs;
    }
}

TEST(SurfacePicture, BrightnessOfOnePixel)
{
    // With the source overhead and flat ground the normal and the light coincide, so the cosine is
    // 1. The matte model returns it unchanged in spite of the two gloss arguments.
    const Lighting overhead = Lighting::of(ModelMatte, 0, 0, 0.5f, 16);
    const PixelBrightness flat = BrightnessOf(overhead, 0, 0);
    EXPECT_TRUE(flat.lit);
    EXPECT_EQ(flat.phi, 1.0);
    const Lighting side = Lighting::of(ModelMatte, 1, 0, 0.5f, 16);
    const PixelBrightness away = BrightnessOf(side, -2, 0); // (1 * -2 + 1) / ...
    EXPECT_FALSE(away.lit);
    // Brightness stops at zero for a surface turned away, while the cosine keeps its sign: the
    // numerator is 1 * -2 + 1 = -1 and the norms are sqrt(5) and sqrt(2), giving about -0.316.
    EXPECT_EQ(away.phi, 0.0);
    EXPECT_NEAR(away.cosIncidence, -1.0 / (std::sqrt(5.0) * std::sqrt(2.0)), 1e-15);
    const Lighting glossy = Lighting::of(ModelGlossy, 0.3, -0.2, 0.4f, 8);
    const PixelBrightness shiny = BrightnessOf(glossy, 0.1f, 0.05f);
    // Taken from the float literals on purpose, because BrightnessOf receives floats. 0.1f differs
    // from 0.1 by about 1.5e-9, far more than the 1e-13 allowed below.
    const LD p = 0.1f, q = 0.05f;
    const LD cosI = oracle::cosIncidence(p, q, 0.3L, -0.2L);
    EXPECT_TRUE(shiny.lit);
    EXPECT_NEAR(shiny.phi, double(oracle::glossy(cosI, oracle::inverseNorm(p, q), oracle::inverseNorm(0.3L, -0.2L),
                                                 0.4f, 8)),
                1e-13);
}

// --- cast shadows ---------------------------------------------------------------

QImage greyImage(int width, int height, const std::function<int(int c, int r)> &value, bool wide = false)
{
    // value must stay within 0 to 255, or 0 to 65535 for a wide image: the casts below keep the
    // low bits and would wrap a larger number silently.
    QImage image(width, height, wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // Pixels are written row by row through scanLine because Qt pads rows to four bytes: a
            // row of 5 grey pixels takes 8 bytes, so a single running index over the image would
            // drift.
            if (wide)
                reinterpret_cast<uint16_t *>(image.scanLine(r))[c] = uint16_t(value(c, r));
            else
                image.scanLine(r)[c] = uchar(value(c, r));
        }
    }
    return image;
}

// Gives a test its own temporary directory, which goes away with the fixture. File names therefore
// need to be distinct only within one test, and a repeated name replaces the earlier file.
class HeightFiles : public ::testing::Test {
protected:
    // A failed save is recorded but does not stop the test; the path is returned all the same and
    // the reader then fails on it.
    QString save(const QImage &image, const QString &name)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG")) << str(path);
        return path;
    }
    // Puts raw bytes on disk, for files that no image writer would produce. The QFile is closed as
    // the function returns, so the bytes are flushed before anyone opens the path.
    QString write(const QByteArray &bytes, const QString &name)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Creates nothing, which is how the case of a missing file gets its path.
    QString pathOf(const QString &name) const { return dir_.filePath(name); }
    // What make puts at the path, given its bytes.
    QString made(const QString &name, int (*make)(const QByteArray &path))
    {
        const QString path = dir_.filePath(name);
        // make is a plain function pointer, so just lambdas without captures fit. It must return 0
        // on success, as mkfifo, symlink and mkdir do, and gets the path in the encoding of the
        // file system.
        EXPECT_EQ(make(QFile::encodeName(path)), 0) << str(path);
        return path;
    }

private:
    QTemporaryDir dir_;
};

// A block of height h on flat ground: a ground pixel behind the wall, seen
// from the source, lies in cast shadow exactly where the ray toward the
// source passes below the block's top, within h / tan(elevation) of it.
struct Wall {
    const char *what;
    // The tangent of the source's elevation is 1 / hypot(P, Q): (-1, 0) stands at 45 degrees on
    // the side of low columns, and (-2, 0) at about 27 degrees.
    double sourceP, sourceQ;
    bool blockFirst;  // the block on the side of low columns (rows)
    bool alongRows;   // the wall runs along the rows: the block above or below
    int castPerLine;  // worked out by hand: h W / tan(elevation) against the pixel pitch
};

// h = 0.1 (k 0.1, v 255) on a width of 64 pixels: 6.4 pixels at 45 degrees.
const Wall Walls[] = {
    {"45 degrees from the left", -1, 0, true, false, 5},        // 6.4 px; the first ground pixel faces away
    {"63 degrees from the left", -0.5, 0, true, false, 2},      // 3.2 px
    {"27 degrees from the left", -2, 0, true, false, 11},       // 12.8 px
    {"76 degrees from the left", -0.25, 0, true, false, 1},     // 1.6 px: the first ground pixel, lit
    {"45 degrees from the right", 1, 0, false, false, 5},
    {"45 degrees from above", 0, -1, true, true, 5},
    {"27 degrees from below", 0, 2, false, true, 11},
    {"45 degrees, the wall's source a little aside", -1, 0.4, true, false, 5},
};

TEST_F(HeightFiles, WallCastsAShadowOfItsHeightOverTanElevation)
{
    for (const Wall &wall : Walls) {
        const int width = 64, height = 48;
        const auto value = [&](int c, int r) {
            const int along = wall.alongRows ? r : c, half = (wall.alongRows ? height : width) / 2;
            // Comparing the two booleans selects either half with one expression: with blockFirst
            // set the low half is white, otherwise the high half.
            return (along < half) == wall.blockFirst ? 255 : 0;
        };
        const HeightField field =
            FileField(ReadHeightFile(save(greyImage(width, height, value), QStringLiteral("wall.png"))), 0.1);
        const std::vector<uint8_t> cast = CastShadows(field, wall.sourceP, wall.sourceQ);
        const double tanElevation = 1.0 / std::hypot(wall.sourceP, wall.sourceQ);
        // The pitch comes from the width on both axes, so pixels are square and a wall along the
        // rows reaches as many pixels as one along the columns, though the image has 48 rows.
        const double h = 0.1, pitch = 1.0 / width;
        // The component across the wall. A source set aside lengthens the path per line and the
        // reach of the shadow by the same factor: for (-1, 0.4) both grow by 1.077, so the limit
        // stays at 6.4 lines.
        const double along = wall.alongRows ? wall.sourceQ : wall.sourceP;
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                const std::size_t i = field.at(c, r);
                const int a = wall.alongRows ? r : c, half = (wall.alongRows ? height : width) / 2;
                const int top = wall.blockFirst ? half - 1 : half; // the block's last line
                // For a wall on the left the top's last column is 31, so column 32 is one step
                // away. At 45 degrees steps 1 to 6 are in reach, since 6 / 64 = 0.094 is below 0.1
                // and 7 / 64 = 0.109 is not.
                const int steps = std::abs(a - top);
                const bool ground = field.z[i] == 0.0;
                // Horizontal distance to the top's edge along the light, in width units.
                const double distance = steps * pitch * std::hypot(wall.sourceP, wall.sourceQ) / std::fabs(along);
                // The first ground pixel borders the block, so its central difference gives a
                // slope of 0.1 / (2 / 64) = 3.2. Under P = -1 this makes 1 - 3.2 negative: the
                // pixel faces away and is not counted as cast, leaving 5 of the 6. Under P = -0.25
                // it is 1 - 0.8, positive, and the pixel counts.
                const LD cosI = oracle::cosIncidence(field.p[i], field.q[i], wall.sourceP, wall.sourceQ);
                const bool expected = ground && cosI > 0 && distance < h / tanElevation;
                EXPECT_EQ(bool(cast[i]), expected) << wall.what << " at " << c << ", " << r;
            }
        }
        // The count per line in the middle, by hand.
        int count = 0;
        // The loop above derives its expectation from a formula; this count is compared with the
        // table, so an error shared by the formula and the sweep would still show.
        for (int a = 0; a < (wall.alongRows ? height : width); ++a)
            count += cast[wall.alongRows ? field.at(width / 2, a) : field.at(a, height / 2)];
        EXPECT_EQ(count, wall.castPerLine) << wall.what;
    }
}

TEST(CastShadows, ConvexSurfacesCastNoneOnThemselves)
{
    // On a convex solid a point that faces the source has nothing above its ray, and a point that
    // faces away is in its own shadow, which is not marked as cast. Any mark here comes from the
    // sampling of heights. The low source (0, -8), about 7 degrees up, tests that hardest.
    for (Shape shape : {Shape::Sphere, Shape::Cone, Shape::Pyramid}) {
        for (const double k : {1.0, 3.0}) {
            const HeightField field = BuiltInField(shape, 200, k);
            for (const auto &[ps, qs] : {std::pair{0.57735026, -0.36397022}, {-2.5, 1.25}, {5.0, 0.0}, {0.0, -8.0},
                                         {1.0, 1.0}, {-0.7, -3.1}}) {
                const std::vector<uint8_t> cast = CastShadows(field, ps, qs);
                EXPECT_EQ(std::count(cast.begin(), cast.end(), 1), 0)
                    << EntryOf(shape).name << " k " << k << " source " << ps << ", " << qs;
            }
        }
    }
}

TEST(CastShadows, ASourceWithoutADirectionIsRefused)
{
    const HeightField hills = BuiltInField(Shape::Hills, 64, 1);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The direction is lost when either coordinate is NaN, even beside an infinite one, or when
    // both are infinite, since their ratio is then undefined.
    for (const auto &[ps, qs] : {std::pair{nan, 0.0}, {0.0, nan}, {nan, nan}, {nan, 2.0}, {-3.0, nan}, {nan, inf},
                                 {inf, inf}, {-inf, inf}}) {
        EXPECT_THROW(CastShadows(hills, ps, qs), std::invalid_argument) << ps << ", " << qs;
    }
    // Infinite on one axis only, the direction is that axis; nearly so, the
    // rays nearly level, the hills shadow each other.
    for (const auto &[ps, qs] : {std::pair{inf, 0.5}, {-0.5, -inf}})
        EXPECT_NO_THROW(CastShadows(hills, ps, qs)) << ps << ", " << qs;
    const std::vector<uint8_t> low = CastShadows(hills, 1e6, 0.5);
    EXPECT_GT(std::count(low.begin(), low.end(), 1), 0);
}

TEST(CastShadows, HillsShadowEachOtherUnderALowSourceOnly)
{
    const HeightField hills = BuiltInField(Shape::Hills, 256, 3);
    // A source at (0, 0) has no horizontal direction either, but it is accepted: the rays are
    // vertical and nothing can stand in their way.
    const std::vector<uint8_t> overhead = CastShadows(hills, 0, 0);
    EXPECT_EQ(std::count(overhead.begin(), overhead.end(), 1), 0);
    const std::vector<uint8_t> low = CastShadows(hills, -4, 1);
    EXPECT_GT(std::count(low.begin(), low.end(), 1), 100);
    for (std::size_t i = 0; i < low.size(); ++i) {
        // A cast mark is reserved for pixels that face the source. Those turned away belong to the
        // ordinary shadow zone, however high the hill in front of them.
        if (low[i]) {
            EXPECT_GT(oracle::cosIncidence(hills.p[i], hills.q[i], -4, 1), 0) << i;
        }
    }
    // The first hill (at x = -0.18) shadows the ground on its far side, to +x.
    const int r = int((-0.12 + 0.5) * 256);
    // Stays at -1 when the row has no cast pixel, and the comparison below then fails. The row is
    // int(0.38 * 256) = 97 and the hill's centre falls in column int(0.32 * 256) = 81, so the
    // shadow has to begin beyond column 81.
    int firstCast = -1;
    for (int c = 0; c < 256 && firstCast < 0; ++c)
        if (low[hills.at(c, r)])
            firstCast = c;
    EXPECT_GT(firstCast, int((-0.18 + 0.5) * 256));
}

// The field turned about its diagonal (columns into rows, p into q) under
// the source turned with it casts the same shadows turned, and the field
// mirrored along the light under the source mirrored the same shadows
// mirrored: the sweep along rows and the sweep along columns, toward either
// end, are one rule. Sources all round, steep and low, on and off the axes.
HeightField turned(const HeightField &field)
{
    HeightField out = field;
    // The sides are exchanged before out.at is used, because the places asked for below are those
    // of the turned field.
    std::swap(out.columns, out.rows);
    for (int r = 0; r < field.rows; ++r) {
        for (int c = 0; c < field.columns; ++c) {
            const std::size_t from = field.at(c, r), to = out.at(r, c);
            out.z[to] = field.z[from];
            out.p[to] = field.q[from];
            out.q[to] = field.p[from];
            out.inside[to] = field.inside[from];
        }
    }
    return out;
}

HeightField mirrored(const HeightField &field)
{
    HeightField out = field;
    for (int r = 0; r < field.rows; ++r) {
        for (int c = 0; c < field.columns; ++c) {
            const std::size_t from = field.at(c, r), to = out.at(field.columns - 1 - c, r);
            out.z[to] = field.z[from];
            // Reversing x changes the sign of the slope along x and leaves the slope along y
            // alone. With p kept as it was, lit and turned-away sides would be confused.
            out.p[to] = -field.p[from];
            out.q[to] = field.q[from];
            out.inside[to] = field.inside[from];
        }
    }
    return out;
}

TEST(CastShadows, TurnedAndMirroredFieldsCastTheShadowsTurnedAndMirrored)
{
    // One odd and one even side, so that both a field with a middle column and one without it are
    // swept.
    const HeightField hills = BuiltInField(Shape::Hills, 97, 3), low = BuiltInField(Shape::Hills, 64, 1.5);
    const std::pair<double, double> sources[] = {{-2.7474774, -0.36397022}, {4.0, 1.0},   {-3.0, 0.0},  {0.0, 5.0},
                                                 {2.0, 2.0},                {-1.5, -1.5}, {6.0, -5.5}, {0.3, -7.0},
                                                 {-0.57735026, 0.36397022}, {1e-3, 9.0}};
    for (const HeightField *field : {&hills, &low}) {
        int shadowed = 0;
        const HeightField across = turned(*field), back = mirrored(*field);
        for (const auto &[ps, qs] : sources) {
            const std::vector<uint8_t> cast = CastShadows(*field, ps, qs);
            // Turning exchanges the axes, so the source's coordinates are exchanged as well; the
            // mirrored field below takes a negated P for the same reason.
            const std::vector<uint8_t> castAcross = CastShadows(across, qs, ps);
            const std::vector<uint8_t> castBack = CastShadows(back, -ps, qs);
            int mismatches = 0;
            for (int r = 0; r < field->rows; ++r) {
                for (int c = 0; c < field->columns; ++c) {
                    const uint8_t expected = cast[field->at(c, r)];
                    if (castAcross[across.at(r, c)] != expected && ++mismatches <= 5)
                        ADD_FAILURE() << "turned, source " << ps << ", " << qs << " at " << c << ", " << r;
                    // The mirror is along x, so it is compared just for sources whose larger
                    // component is P, such as (4, 1) or (2, 2). For (0, 5) the light runs along
                    // the other axis, and the turned field covers that sweep.
                    if (std::fabs(ps) >= std::fabs(qs) && castBack[back.at(field->columns - 1 - c, r)] != expected
                        && ++mismatches <= 5)
                        ADD_FAILURE() << "mirrored, source " << ps << ", " << qs << " at " << c << ", " << r;
                }
            }
            // Both comparisons share this counter, and it goes on counting after the fifth report,
            // so the total shown here is complete.
            EXPECT_EQ(mismatches, 0);
            shadowed += int(std::count(cast.begin(), cast.end(), 1));
        }
        // Fields without any shadow would agree trivially, so each field must have cast some under
        // at least one source.
        EXPECT_GT(shadowed, 0);
    }
}

// --- height files ---------------------------------------------------------------

TEST_F(HeightFiles, EightAndSixteenBitsRectangular)
{
    const HeightImage eight =
        ReadHeightFile(save(greyImage(5, 3, [](int c, int r) { return c * 50 + r; }), QStringLiteral("eight.png")));
    EXPECT_EQ(eight.width, 5);
    EXPECT_EQ(eight.height, 3);
    EXPECT_EQ(eight.name, QStringLiteral("eight.png"));
    // Values are stored row after row from the top and scaled to 0..1: column 4 of row 2 is 4 * 50
    // + 2 = 202, at index 2 * 5 + 4 = 14.
    EXPECT_EQ(eight.value[2 * 5 + 4], 202.0 / 255.0);
    const HeightImage sixteen = ReadHeightFile(
        save(greyImage(4, 2, [](int c, int r) { return 12345 + 1000 * c + r; }, true), QStringLiteral("wide.png")));
    // Every one of the 16 bits: 12345 is no multiple of 257.
    EXPECT_EQ(sixteen.value[0], 12345.0 / 65535.0);
    // The pixel is 12345 + 3000 + 1 = 15346. Reading through 8 bits would leave multiples of 257
    // out of 65535, and neither this value nor the one before is such a multiple.
    EXPECT_EQ(sixteen.value[1 * 4 + 3], 15346.0 / 65535.0);
}

// Central differences inside, one-sided at the borders, at pitch 1 / W.
TEST_F(HeightFiles, GradientByDifferences)
{
    // v = 20 c^2 along the 4 columns, 30 r along the 3 rows.
    const HeightField field = FileField(
        ReadHeightFile(save(greyImage(4, 3, [](int c, int r) { return 20 * c * c + 30 * r; }), QStringLiteral("g.png"))),
        0.5);
    // The pitch is 1 / 4 from the four columns and holds for the rows too. Three rows are centred
    // on zero with that step, which gives -0.25, 0 and 0.25 below, not steps of a third.
    EXPECT_EQ(field.pitch, 0.25);
    EXPECT_EQ(field.x(0), -0.375);
    EXPECT_EQ(field.y(0), -0.25);
    EXPECT_EQ(field.y(1), 0.0);
    EXPECT_EQ(field.y(2), 0.25);
    EXPECT_EQ(std::count(field.inside.begin(), field.inside.end(), 1), 12);
    // The stored level is 20 * 4 + 30 = 110, taken as a fraction of 255 and multiplied by the
    // height scale.
    EXPECT_DOUBLE_EQ(field.z[field.at(2, 1)], 0.5 * 110 / 255);
    // p = -k dh/dx: (20 - 0) / (1/4), (80 - 0) / (2/4), (180 - 20) / (2/4), (180 - 80) / (1/4).
    for (const auto &[c, difference] : {std::pair{0, 80.0}, {1, 160.0}, {2, 320.0}, {3, 400.0}})
        EXPECT_FLOAT_EQ(field.p[field.at(c, 1)], float(-0.5 * difference / 255)) << c;
    // q: one-sided 30 / (1/4) at both borders, central 60 / (2/4) between.
    for (int r = 0; r < 3; ++r)
        EXPECT_FLOAT_EQ(field.q[field.at(1, r)], float(-0.5 * 120 / 255)) << r;
}

// An 8-bit image of palette indices, index (c + r) % size.
QImage palette(const QList<QRgb> &colours)
{
    QImage image(6, 4, QImage::Format_Indexed8);
    // The bytes written below are indices into this table, not grey levels. colours must not be
    // empty, because its size is the divisor of the remainder.
    image.setColorTable(colours);
    for (int r = 0; r < image.height(); ++r)
        for (int c = 0; c < image.width(); ++c)
            image.scanLine(r)[c] = uchar((c + r) % colours.size());
    return image;
}

// Encodes in memory, so that a test can cut the result short before it reaches the disk. The first
// 60 bytes still hold the PNG signature and header, which makes the cut file start as a genuine
// image.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A palette whose entries are all grey stands for their grey levels.
TEST_F(HeightFiles, AGreyPaletteIsReadAsItsGreyLevels)
{
    const QList<QRgb> greys{qRgb(0, 0, 0), qRgb(7, 7, 7), qRgb(128, 128, 128), qRgb(255, 255, 255)};
    const QString path = save(palette(greys), QStringLiteral("grey-palette.png"));
    // Confirms that the file really comes back with a palette. If Qt had stored plain grey, the
    // checks below would pass without touching the palette path.
    ASSERT_EQ(QImageReader(path).read().format(), QImage::Format_Indexed8) << "not stored with a palette";
    const HeightImage read = ReadHeightFile(path);
    ASSERT_EQ(read.width, 6);
    ASSERT_EQ(read.height, 4);
    // The red channel stands for the grey level, as the three are equal in this palette. Pixel (5,
    // 3) has index 8 % 4 = 0 and reads as 0.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(read.value[std::size_t(r * 6 + c)], qRed(greys[(c + r) % 4]) / 255.0) << c << "," << r;
}

TEST_F(HeightFiles, RefusedWithTheirReasons)
{
    using Reason = HeightFileError::Reason;
    QImage colour(8, 8, QImage::Format_RGB32);
    colour.fill(qRgb(200, 40, 40));
    QImage transparent(8, 8, QImage::Format_ARGB32);
    transparent.fill(qRgba(90, 90, 90, 128));
    QImage mono(8, 8, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    // Its pixels are grey, yet the file stores three channels. The format decides, not the
    // content, and the message for this case says so.
    QImage greyRgb(8, 8, QImage::Format_RGB32);
    greyRgb.fill(qRgb(90, 90, 90));
    // Building the table also creates the files, before the first one is read. The two broken
    // links differ: one names a sibling that does not exist and is reported as dangling, the other
    // names itself and counts as a file that could not be opened.
    const struct {
        QString path;
        Reason reason;
        const char *words;
    } cases[] = {
        {save(colour, QStringLiteral("colour.png")), Reason::Colour, "цветное"},
        {save(greyRgb, QStringLiteral("grey-rgb.png")), Reason::Colour, "записано как цветное"},
        {save(transparent, QStringLiteral("alpha.png")), Reason::Transparent, "с прозрачностью"},
        {save(mono, QStringLiteral("mono.png")), Reason::Depth, "не в 8 или 16 бит"},
        {write({}, QStringLiteral("empty.png")), Reason::Empty, "пуст"},
        {write("not a picture", QStringLiteral("text.png")), Reason::Unreadable, "не изображение PNG"},
        {pathOf(QStringLiteral("missing.png")), Reason::Unopened, "его нет"},
        {made(QStringLiteral("fifo.png"), [](const QByteArray &at) { return ::mkfifo(at.constData(), 0644); }),
         Reason::NotRegular, "канал (FIFO)"},
        {made(QStringLiteral("zero.png"), [](const QByteArray &at) { return ::symlink("/dev/zero", at.constData()); }),
         Reason::NotRegular, "символьное устройство"},
        {made(QStringLiteral("folder.png"), [](const QByteArray &at) { return ::mkdir(at.constData(), 0755); }),
         Reason::NotRegular, "папка"},
        {made(QStringLiteral("dangling.png"),
              [](const QByteArray &at) { return ::symlink("nowhere.png", at.constData()); }),
         Reason::DanglingLink, "ссылка на файл, которого нет"},
        {made(QStringLiteral("loop.png"), [](const QByteArray &at) { return ::symlink(at.constData(), at.constData()); }),
         Reason::Unopened, "замкнуты в круг"},
        {write(pngBytes(greyImage(16, 16, [](int c, int r) { return c * 16 + r; })).left(60), QStringLiteral("cut.png")),
         Reason::Unreadable, "не изображение PNG или оно повреждено"},
        {save(palette({qRgb(10, 10, 10), qRgb(200, 30, 30)}), QStringLiteral("colour-palette.png")), Reason::Colour,
         "цветное"},
        {save(greyImage(2049, 2, [](int, int) { return 7; }), QStringLiteral("wide.png")), Reason::TooLarge,
         "больше 2048 × 2048 точек: в нём 2049 × 2"},
        {save(greyImage(3, 2049, [](int, int) { return 7; }), QStringLiteral("tall.png")), Reason::TooLarge,
         "3 × 2049"},
    };
    for (const auto &refused : cases) {
        try {
            // The kind of file has to be settled before its content is read: opening a FIFO for
            // reading would wait for a writer, and /dev/zero has no end, so a late check would
            // hang the test here instead of failing it.
            ReadHeightFile(refused.path);
            ADD_FAILURE() << "read " << str(refused.path);
        } catch (const HeightFileError &error) {
            EXPECT_EQ(error.reason(), refused.reason) << str(refused.path);
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(refused.words))) << str(error.message());
            // dirName gives the last part of the path, here the file's name. The message is
            // expected to quote it in guillemets, and to end as a sentence.
            EXPECT_TRUE(error.message().contains(u'«' + QDir(refused.path).dirName() + u'»')) << str(error.message());
            EXPECT_TRUE(error.message().endsWith(u'.'));
        }
    }
    // The largest accepted.
    EXPECT_EQ(ReadHeightFile(save(greyImage(2048, 1, [](int, int) { return 7; }), QStringLiteral("edge.png"))).width,
              2048);
}

// --- the renderer ---------------------------------------------------------------

QImage byTheOnePointRule(const HeightField &field, const SurfaceInputs &in)
{
    // Shadows depend on other pixels, so they are worked out once for the whole field and then
    // looked up per pixel. The list stays empty when they are switched off.
    const std::vector<uint8_t> cast =
        in.castShadows ? CastShadows(field, in.map.sourceP, in.map.sourceQ) : std::vector<uint8_t>();
    QImage image(field.columns, field.rows, QImage::Format_RGB32);
    for (int c = 0; c < field.columns; ++c)
        for (int r = 0; r < field.rows; ++r)
            image.setPixel(c, r, SurfacePixelAt(field, in, c, r, cast).argb());
    return image;
}

TEST(SurfaceRenderer, EqualsTheOnePointRuleOnEveryPixel)
{
    for (int threads : {1, 0}) {
        SurfaceRenderer renderer; // reused across fields and lights
        for (const ShapeEntry &shape : Shapes) {
            const HeightField field = BuiltInField(shape.shape, 150, 2);
            for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
                // The overhead source with shadows switched on is included because it takes the
                // path of cast shadows and yet must mark nothing.
                for (const auto &[ps, qs, cast] : {std::tuple{0.57735026, -0.36397022, false}, {0.0, 0.0, true},
                                                   {-3.0, 1.0, true}, {0.2, 2.5, true}}) {
                    const SurfaceInputs in = inputsFor(model, ps, qs, cast, threads);
                    QImage image(field.columns, field.rows, QImage::Format_RGB32);
                    // A new QImage has undefined content. Filling it makes a pixel that the
                    // renderer fails to write show up the same way in each run.
                    image.fill(Qt::black);
                    renderer.render(field, in, PixelTarget::of(image));
                    EXPECT_EQ(image, byTheOnePointRule(field, in))
                        << shape.name << " " << model << " threads " << threads << " source " << ps << ", " << qs;
                    EXPECT_EQ(image, RenderSurface(field, in));
                }
            }
        }
    }
}

// Pixels in cast shadow take their own colour; the grid follows the field.
TEST(SurfaceRenderer, CastColourAndANewField)
{
    const HeightField hills = BuiltInField(Shape::Hills, 128, 3);
    const SurfaceInputs in = inputsFor(ModelGlossy, -4, 1, true);
    SurfaceRenderer renderer;
    QImage image(128, 128, QImage::Format_RGB32);
    renderer.render(hills, in, PixelTarget::of(image));
    // Held by reference, so it is compared before the renderer draws another field.
    const std::vector<uint8_t> &cast = renderer.castShadows();
    // Asserted, not just expected: the loop below indexes this list and relies on its size.
    ASSERT_EQ(cast, CastShadows(hills, -4, 1));
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c)
            EXPECT_EQ(image.pixel(c, r) == CastColour.argb(), bool(cast[hills.at(c, r)])) << c << ", " << r;
    // The loop above demands this colour on the cast pixels and nowhere else, so it must stay
    // different from the colours of the bands and of the ordinary shadow.
    EXPECT_EQ(rgbOf(CastColour.argb()), (Rgb{40, 40, 90}));
    // Another field of the same size through the same renderer.
    const HeightField cone = BuiltInField(Shape::Cone, 128, 3);
    // Size and light are the same as before, so a renderer that judged by those alone would go on
    // using the gradients and shadows of the hills.
    renderer.render(cone, in, PixelTarget::of(image));
    EXPECT_EQ(image, byTheOnePointRule(cone, in));
    EXPECT_EQ(renderer.grid().p, cone.p);
    const HeightField taller = BuiltInField(Shape::Cone, 128, 4);
    // Only the height scale differs from the previous field, 4 against 3: shape and size do not
    // identify a field.
    renderer.render(taller, in, PixelTarget::of(image));
    EXPECT_EQ(image, byTheOnePointRule(taller, in));
    // Changed in place under a new stamp, and without one.
    HeightField changed = taller;
    std::fill(changed.p.begin(), changed.p.end(), 0.5f);
    // Changing the arrays in place leaves the object and its size as they were, so the new stamp
    // is what tells the renderer that the content differs. Code that edits a field has to renew
    // it.
    changed.stamp = NewStamp();
    renderer.render(changed, in, PixelTarget::of(image));
    EXPECT_EQ(image, byTheOnePointRule(changed, in));
    std::fill(changed.q.begin(), changed.q.end(), -0.5f);
    // Zero means that the field carries no stamp. The renderer must then take the content afresh
    // instead of relying on what it kept from the last call.
    changed.stamp = 0;
    renderer.render(changed, in, PixelTarget::of(image));
    EXPECT_EQ(image, byTheOnePointRule(changed, in));
    // A stamp belongs to one built field, not to its parameters: two builds with equal arguments
    // get different ones.
    EXPECT_NE(BuiltInField(Shape::Cone, 128, 4).stamp, taller.stamp);
}

// --- values ---------------------------------------------------------------------

std::vector<std::string> fieldsOf(const std::string &line)
{
    // Starts with one empty field, so seven commas give eight fields and blanks between commas are
    // kept. A line such as 0,0,0,,,,,outside splits into its full eight. Quotes have no special
    // meaning here.
    std::vector<std::string> fields(1);
    for (char ch : line) {
        if (ch == ',')
            fields.emplace_back();
        else
            fields.back() += ch;
    }
    return fields;
}

double numberOf(const std::string &text)
{
    double value = NAN;
    // The whole text has to be used up, so an empty field or trailing characters fail. from_chars
    // ignores the locale, and value stays NaN on failure, which equals nothing in the caller's
    // comparison.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

TEST(SurfaceValues, CsvHoldsEveryPixelAsItIsComputed)
{
    // The two shapes complement each other: the vase has pixels outside its domain, the hills have
    // none but cast shadows.
    for (const auto &[shape, cast] : {std::pair{Shape::Vase, false}, {Shape::Hills, true}}) {
        const HeightField field = BuiltInField(shape, 64, 3);
        const SurfaceInputs in = inputsFor(ModelRocky, -4, 1, cast);
        const QByteArray csv = SurfaceValuesCsv(field, in);
        const QList<QByteArray> lines = csv.split('\n');
        // The header, 64 * 64 rows and the empty piece after the final line break make 4098.
        ASSERT_EQ(lines.size(), 64 * 64 + 2);
        EXPECT_EQ(lines.front(), "x,y,z,p,q,cos_i,phi,zone");
        EXPECT_TRUE(lines.back().isEmpty());
        const std::vector<uint8_t> shadows = cast ? CastShadows(field, -4, 1) : std::vector<uint8_t>();
        std::set<std::string> zones;
        for (int r = 0; r < 64; ++r) {
            for (int c = 0; c < 64; ++c) {
                const std::vector<std::string> f = fieldsOf(lines[1 + r * 64 + c].toStdString());
                ASSERT_EQ(f.size(), 8u);
                const PixelValues v = PixelValuesAt(field, in, c, r, shadows);
                EXPECT_EQ(f[0], std::to_string(c));
                EXPECT_EQ(f[1], std::to_string(r));
                // Compared exactly, so the text must carry enough digits to give back the same
                // double.
                EXPECT_EQ(numberOf(f[2]), v.z);
                EXPECT_EQ(f[7], ZoneName(v.zone));
                zones.insert(f[7]);
                if (v.zone == Zone::Outside) {
                    // Outside the shape the height is still written, while gradient, cosine and
                    // brightness are left blank, not set to zero.
                    EXPECT_TRUE(f[3].empty() && f[4].empty() && f[5].empty() && f[6].empty());
                    continue;
                }
                // The expected number is the float widened to double, so the text has to parse to
                // just that value: a float 0.1 written as 0.1 would read back 1.5e-9 away from it.
                EXPECT_EQ(numberOf(f[3]), double(field.p[field.at(c, r)]));
                EXPECT_EQ(numberOf(f[4]), double(field.q[field.at(c, r)]));
                EXPECT_EQ(numberOf(f[5]), v.cosIncidence);
                // Brightness is blank in both kinds of shadow, while the cosine is still given
                // there.
                EXPECT_EQ(f[6].empty(), v.zone != Zone::Lit);
                if (v.zone == Zone::Lit) {
                    EXPECT_EQ(numberOf(f[6]), v.phi);
                }
            }
        }
        const std::set<std::string> shown =
            cast ? std::set<std::string>{"lit", "shadow", "cast"} : std::set<std::string>{"lit", "shadow", "outside"};
        // Equality of the sets works both ways: the expected zones must all occur, so the checks
        // above have really met each of them, and no other name may appear.
        EXPECT_EQ(zones, shown);
    }
}

} // namespace
