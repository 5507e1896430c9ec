// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric stereo on photographs made here: the photographs read in every
// format, lights files and their refusals, lights calibrated from a mirror
// sphere, the recovered normals and albedo against the truth, the rejection
// of shadowed and saturated samples, and the figures and values.
#include "common.h"
#include "photos_render.h"

#include "heights/integrate.h"
#include "photos/lights.h"
#include "photos/photos.h"
#include "photos/photostereo.h"
#include "surface/surface.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace {

using namespace photos;
using photofixture::Vec;
using Reason = PhotoError::Reason;

// The order of the directions is kept, so light k stays the light of photograph k when the same
// list also goes to photographsOf. Each direction is scaled to unit length here, which lets the
// tests write plain vectors such as (0.5, 0.1, 1). The intensity is 1 throughout: a brighter lamp
// in the photographs is not told to the recovery and shows up in the albedo instead.
std::vector<Light> lightsOf(const std::vector<Vec> &directions)
{
    std::vector<Light> lights;
    for (const Vec &d : directions)
        lights.push_back({photofixture::unit(d), 1});
    return lights;
}

// The photographs of field under the lights, read as the program reads them.
PhotoSet photographsOf(const surface::HeightField &field, const std::vector<Vec> &lights,
                       const photofixture::Camera &camera, double gamma = 1, double intensity = 1)
{
    // The camera has a gamma of its own for making the picture; the gamma argument is the one the
    // picture is read with. The two are independent, so a test with a gamma camera must pass the
    // same value here or the brightness read back is no longer linear in the light.
    std::vector<Photo> set;
    for (std::size_t k = 0; k < lights.size(); ++k)
        set.push_back(PhotoOfImage(photofixture::photograph(field, lights[k], camera, int(k), intensity),
                                   QStringLiteral("photo%1.png").arg(k + 1), gamma));
    // PhotoSetOf refuses fewer than three photographs, so a caller has to give at least three
    // directions.
    return PhotoSetOf(std::move(set));
}

Mask maskOf(const surface::HeightField &field) { return MaskOfImage(photofixture::maskImage(field), u"mask.png"_qs); }

// Angles in degrees between recovered and true normals, for the recovered pixels alone. The result
// is therefore as long as the number of recovered pixels and its index is no longer a pixel's
// index; the tests use its size as that count.
std::vector<double> errorsOf(const PhotoRecovery &recovered, const surface::HeightField &field)
{
    std::vector<double> errors;
    for (std::size_t i = 0; i < recovered.size(); ++i) {
        if (recovered.status[i] != PixelStatus::Recovered)
            continue;
        const auto &n = recovered.normal[i];
        errors.push_back(photofixture::degreesBetween({n[0], n[1], n[2]}, photofixture::trueNormal(field, i)));
    }
    return errors;
}

// Takes its own copy, since sorting would otherwise reorder the caller's values. An even count
// gives the mean of the two middle values: 1, 2, 4, 9 gives 3. At least one value is required,
// because the middle of an empty list does not exist.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the action and hands back the reason of the PhotoError it throws, after checking that the
// error also carries a message. An exception of another type is not caught here and fails the test
// by itself.
Reason reasonOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const PhotoError &error) {
        EXPECT_FALSE(error.message().isEmpty());
        return error.reason();
    }
    // Reached when the action threw nothing. The failure is recorded first because the value
    // returned below is only a filler: a test that expects Unreadable would otherwise pass without
    // any refusal.
    ADD_FAILURE() << "no refusal";
    return Reason::Unreadable;
}

// --- reading ------------------------------------------------------------------------

class PhotoFiles : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir_.filePath(name); }
    // With no format given, QImageWriter picks one by the extension of the name; a negative
    // quality leaves the format's default in place. The full path is returned so that the call can
    // stand directly inside ReadPhoto.
    QString saved(const QImage &image, const QString &name, const char *format = nullptr, int quality = -1)
    {
        QImageWriter writer(path(name), format);
        if (quality >= 0)
            writer.setQuality(quality);
        EXPECT_TRUE(writer.write(image)) << str(writer.errorString());
        return path(name);
    }
    // Puts raw bytes on disk, for files that no image writer would produce. The QFile closes, and
    // so flushes, as it goes out of scope, which means the bytes are complete before the caller
    // opens the path.
    QString written(const QByteArray &bytes, const QString &name)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    // GoogleTest builds a new fixture object for each test, so each has its own directory and
    // equal file names in two tests cannot meet. The directory and its contents go when the object
    // is destroyed.
    QTemporaryDir dir_;
};

// The same small pictures go through the writer and back through ReadPhoto, and the brightness
// must be the mean of the stored channels over the format's full scale. For the eight-bit colour
// that is (51 + 102 + 204) / 3 = 119, and 119 / 255 = 0.4667. No luminance weights may enter, or
// the green would count for more than the blue.
TEST_F(PhotoFiles, EveryFormatGivesTheMeanOfItsChannelsAsStored)
{
    // One pixel (R, G, B) = (51, 102, 204) of 255, or 16-bit values.
    QImage rgb8(4, 3, QImage::Format_RGB32);
    rgb8.fill(qRgb(51, 102, 204));
    QImage rgb16(4, 3, QImage::Format_RGBX64);
    rgb16.fill(QColor::fromRgba64(qRgba64(1000, 30000, 65535, 65535)));
    QImage grey8(4, 3, QImage::Format_Grayscale8);
    grey8.fill(QColor(77, 77, 77));
    QImage grey16(4, 3, QImage::Format_Grayscale16);
    // The samples are written as 16-bit numbers straight into the rows, so exactly 40000 is stored
    // with no colour conversion in between. It goes row by row through scanLine because Qt may pad
    // the end of a row.
    for (int r = 0; r < 3; ++r)
        std::fill_n(reinterpret_cast<uint16_t *>(grey16.scanLine(r)), 4, uint16_t(40000));
    struct Case {
        QImage image;
        const char *name, *format;
        bool colour;
        double brightness, tolerance;
    };
    const Case cases[] = {
        {rgb8, "rgb8.png", "png", true, (51 + 102 + 204) / 3.0 / 255, 1e-7},
        {rgb16, "rgb16.png", "png", true, (1000 + 30000 + 65535) / 3.0 / 65535, 1e-7},
        {grey8, "grey8.png", "png", false, 77 / 255.0, 1e-7},
        {grey16, "grey16.png", "png", false, 40000 / 65535.0, 1e-7},
        {rgb8, "rgb8.tif", "tiff", true, (51 + 102 + 204) / 3.0 / 255, 1e-7},
        {grey16, "grey16.tif", "tiff", false, 40000 / 65535.0, 1e-7},
        // JPEG stores colour lossily: within a few levels.
        {rgb8, "rgb8.jpg", "jpeg", true, (51 + 102 + 204) / 3.0 / 255, 4 / 255.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A missing image plugin is a failure here and not a skip, since the program has to read
        // these formats; the loop still goes on, so the remaining formats are tried too.
        if (!QImageWriter::supportedImageFormats().contains(c.format)) {
            ADD_FAILURE() << "no image writer for " << c.format;
            continue;
        }
        const Photo photo = ReadPhoto(saved(c.image, QString::fromLatin1(c.name), c.format, 100));
        EXPECT_EQ(photo.width, 4);
        EXPECT_EQ(photo.height, 3);
        EXPECT_EQ(photo.colour, c.colour);
        EXPECT_EQ(photo.name, QString::fromLatin1(c.name));
        // Index 5 is column 1 of row 1 in a picture 4 wide. The picture is uniform, so one pixel
        // away from the corner is enough to stand for it.
        EXPECT_NEAR(photo.brightness[5], c.brightness, c.tolerance);
        // Three planes of 4 × 3 values make 36. A grey picture keeps no colour planes at all, so
        // code that reads rgb has to look at the colour flag first.
        EXPECT_EQ(photo.rgb.size(), c.colour ? std::size_t(36) : std::size_t(0));
    }
}

// The order of the two steps is what is tested. The channels are 0.2, 0.4 and 0.8; their powers
// are about 0.029, 0.133 and 0.612, with the mean 0.258. Taking the mean first and the power
// afterwards would give 0.4667 to the power 2.2, about 0.187.
TEST_F(PhotoFiles, GammaTakesEachChannelToItsPowerBeforeTheMean)
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(qRgb(51, 102, 204));
    const Photo photo = PhotoOfImage(image, u"g.png"_qs, 2.2);
    const double expected = (std::pow(0.2, 2.2) + std::pow(0.4, 2.2) + std::pow(0.8, 2.2)) / 3;
    EXPECT_NEAR(photo.brightness[0], expected, 1e-6);
    EXPECT_NEAR(photo.rgb[2 * 4], std::pow(0.8, 2.2), 1e-6); // the blue plane's first pixel
}

TEST_F(PhotoFiles, BadFilesAreRefusedNamingTheFile)
{
    // One pixel over the limit in width alone: a single side beyond MaxSide is enough for the
    // refusal, and the height of 1 keeps the file small.
    QImage wide(MaxSide + 1, 1, QImage::Format_Grayscale8);
    wide.fill(0);
    const QString tooLarge = saved(wide, u"wide.png"_qs);
    QImage small(8, 8, QImage::Format_Grayscale8);
    small.fill(100);
    const QByteArray png = [&] {
        QFile file(saved(small, u"whole.png"_qs));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const QString truncated = written(png.left(png.size() / 2), u"cut.png"_qs);
    QImage photo(160, 120, QImage::Format_RGB32);
    // A busy pattern makes the compressed picture data far longer than the JPEG headers, so
    // cutting the file in half ends it within the picture data. Such a file still has a readable
    // header and size, which makes it the harder kind of broken file to notice.
    for (int r = 0; r < 120; ++r) {
        for (int c = 0; c < 160; ++c)
            photo.setPixel(c, r, qRgb((c * 7 + r * 3) % 256, (c * c + r) % 256, (r * 11) % 256));
    }
    const QByteArray jpeg = [&] {
        QFile file(saved(photo, u"whole.jpg"_qs, "jpeg", 90));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const QString cutJpeg = written(jpeg.left(jpeg.size() / 2), u"cut.jpg"_qs);
    // Qt itself takes it, the missing half grey.
    EXPECT_FALSE(QImage(cutJpeg).isNull());
    const QString empty = written({}, u"empty.png"_qs);
    const QString text = written("not an image at all", u"text.png"_qs);
    const QString fifo = path(u"fifo.png"_qs);
    // Opening a FIFO for reading waits until someone writes to it, and nobody does here. ReadPhoto
    // thus has to refuse it by its kind before a blocking read, or the test would hang. The
    // assertion stops the test if the FIFO cannot be made, since the case would then be about a
    // missing file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        Reason reason;
    };
    // A file of no bytes has a reason of its own, while a missing file, text under an image's name
    // and files cut short share Unreadable. A directory is refused like the FIFO, as something
    // other than a regular file.
    const Case cases[] = {
        {tooLarge, Reason::TooLarge},          {truncated, Reason::Unreadable}, {empty, Reason::Empty},
        {text, Reason::Unreadable},            {fifo, Reason::NotRegularFile},  {path(u"none.png"_qs), Reason::Unreadable},
        {dir_.path(), Reason::NotRegularFile}, {cutJpeg, Reason::Unreadable},
    };
    // The uncut JPEG has to be readable, which shows that cut.jpg is refused for its missing half
    // and not for its format or content.
    EXPECT_EQ(ReadPhoto(path(u"whole.jpg"_qs)).width, 160);
    for (const Case &c : cases) {
        SCOPED_TRACE(str(c.path));
        try {
            ReadPhoto(c.path);
            ADD_FAILURE() << "read";
        } catch (const PhotoError &error) {
            EXPECT_EQ(error.reason(), c.reason);
            // The message is searched for the bare file name, without the directory, so it may
            // show either the name or the whole path.
            EXPECT_TRUE(error.message().contains(QFileInfo(c.path).fileName())) << str(error.message());
        }
    }
}

TEST(PhotoSets, FewerThanThreeOrOfDifferentSizesAreRefused)
{
    const auto photo = [](int w, int h, const char *name) {
        QImage image(w, h, QImage::Format_Grayscale8);
        image.fill(10);
        return PhotoOfImage(image, QString::fromLatin1(name));
    };
    EXPECT_EQ(reasonOf([&] { PhotoSetOf({photo(4, 4, "a"), photo(4, 4, "b")}); }), Reason::TooFewPhotos);
    // No files are made under these names. TooFewPhotos instead of Unreadable shows that the
    // number is checked before any file is opened.
    EXPECT_EQ(reasonOf([&] { ReadPhotos({u"a.png"_qs, u"b.png"_qs}); }), Reason::TooFewPhotos);
    try {
        // The first two agree at 4 × 4 and the third is one row taller, so the message has to name
        // the third, the one that differs.
        PhotoSetOf({photo(4, 4, "a.png"), photo(4, 4, "b.png"), photo(4, 5, "c.png")});
        ADD_FAILURE();
    } catch (const PhotoError &error) {
        EXPECT_EQ(error.reason(), Reason::SizeMismatch);
        EXPECT_TRUE(error.message().contains(u"c.png"_qs)) << str(error.message());
    }
    const PhotoSet set = PhotoSetOf({photo(4, 4, "a"), photo(4, 4, "b"), photo(4, 4, "c")});
    EXPECT_EQ(set.count(), 3);
    EXPECT_FALSE(set.colour);
}

TEST(PhotoMasks, WhiteIsInsideAndBadMasksAreRefused)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    // All six pixels start as opaque white and the first row is then changed: black, white but
    // transparent, and a grey of 127 just below the middle of the scale. Each has to count as
    // outside, for the second shows that white alone is not enough without opacity.
    image.fill(qRgba(255, 255, 255, 255));
    image.setPixel(0, 0, qRgba(0, 0, 0, 255));
    image.setPixel(1, 0, qRgba(255, 255, 255, 0)); // transparent
    image.setPixel(2, 0, qRgba(127, 127, 127, 255));
    const Mask mask = MaskOfImage(image, u"m.png"_qs);
    EXPECT_EQ(mask.inside, (std::vector<uint8_t>{0, 0, 0, 1, 1, 1}));
    // The mask is 3 wide and 2 high, so photographs of 3 × 3 do not fit it, although the widths
    // agree.
    EXPECT_EQ(reasonOf([&] { CheckMask(mask, 3, 3); }), Reason::MaskSize);
    QImage black(3, 2, QImage::Format_Grayscale8);
    black.fill(0);
    EXPECT_EQ(reasonOf([&] { CheckMask(MaskOfImage(black, u"b.png"_qs), 3, 2); }), Reason::MaskEmpty);
}

// --- lights -------------------------------------------------------------------------

TEST(LightsFiles, EveryFormOfTheFileReadsTheSameLights)
{
    const std::vector<Vec> expected{photofixture::unit({1, 0, 2}), photofixture::unit({0, 1, 2}),
                                    photofixture::unit({-1, -1, 3})};
    // The same three directions without and with a leading count, with comments, blank lines,
    // commas, tabs and mixed line ends, with vectors of other lengths and exponents, and after a
    // UTF-8 byte order mark. The mark is a separate literal because a hexadecimal escape in C++
    // takes in all hexadecimal digits that follow, and the 3 would become part of it.
    const char *texts[] = {
        "1 0 2\n0 1 2\n-1 -1 3\n",
        "3\n1 0 2\n0 1 2\n-1 -1 3",
        "# lamp positions\n\n3\n  1,0,2\r\n0\t1\t2\n\n# last\n-1, -1, 3\n",
        "0.5 0 1\n0 2 4\n-1e0 -1 3.0\n",
        "\xEF\xBB\xBF" "3\n1 0 2\n0 1 2\n-1 -1 3\n",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const std::vector<Light> lights = ParseLights(text, u"l.txt"_qs, 3, false);
        ASSERT_EQ(lights.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_NEAR(lights[k].direction[i], expected[k][i], 1e-15);
            // The last argument of ParseLights is false here, so the length of a vector is
            // dropped: (0, 2, 4) and (0, 1, 2) are the same light of intensity 1.
            EXPECT_EQ(lights[k].intensity, 1);
        }
    }
    // With the last argument true the length becomes the intensity and the direction is still made
    // unit: (3, 0, 4) has length 5 and direction (0.6, 0, 0.8). The expected count of 0 accepts
    // the number of lights the file happens to hold.
    const std::vector<Light> bright = ParseLights("0 0 2\n3 0 4\n0 0.6 0.8\n", u"l.txt"_qs, 0, true);
    EXPECT_DOUBLE_EQ(bright[0].intensity, 2);
    EXPECT_DOUBLE_EQ(bright[1].intensity, 5);
    EXPECT_DOUBLE_EQ(bright[2].intensity, 1);
    EXPECT_DOUBLE_EQ(bright[1].direction[0], 0.6);
}

TEST(LightsFiles, RefusalsNameTheFileAndLine)
{
    struct Case {
        const char *text;
        int expected;
        Reason reason;
        const char *named; // in the message besides the file
    };
    // The count fails in two ways: the file announces 4 and holds 3, or holds 3 where 4 are
    // expected. A z of exactly 0 is refused as behind, just like a negative one, so a usable light
    // has z above 0. Coplanar lights are a fault of the set and not of one line; three vectors
    // along the same axis are the extreme case of it.
    const Case cases[] = {
        {"4\n1 0 2\n0 1 2\n-1 -1 3\n", 3, Reason::LightsCount, "4"},
        {"1 0 2\n0 1 2\n-1 -1 3\n", 4, Reason::LightsCount, "4"},
        {"1 0 2\n0 1 x\n-1 -1 3\n", 3, Reason::LightsNumber, "2"},
        {"1 0 2\n0 1\n-1 -1 3\n", 3, Reason::LightsNumber, "2"},
        {"1 0 2\n0 1 nan\n-1 -1 3\n", 3, Reason::LightsNumber, "nan"},
        {"three\n1 0 2\n0 1 2\n-1 -1 3\n", 3, Reason::LightsNumber, "three"},
        {"1 0 2\n0 0 0\n-1 -1 3\n", 3, Reason::LightsZero, "2"},
        {"1 0 2\n0 1 2\n-1 -1 0\n", 3, Reason::LightsBehind, "3"},
        {"1 0 2\n0 1 -2\n-1 -1 3\n", 3, Reason::LightsBehind, "2"},
        // All in the plane x = 0.
        {"0 1 2\n0 -1 2\n0 0.5 3\n", 3, Reason::LightsCoplanar, ""},
        {"0 0 1\n0 0 2\n0 0 3\n", 3, Reason::LightsCoplanar, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseLights(c.text, u"lamps.txt"_qs, c.expected, false);
            ADD_FAILURE() << "taken";
        } catch (const PhotoError &error) {
            EXPECT_EQ(error.reason(), c.reason);
            EXPECT_TRUE(error.message().contains(u"lamps.txt"_qs)) << str(error.message());
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.named))) << str(error.message());
        }
    }
}

// The comparison at the end is exact, to the last bit. The file must therefore hold enough digits
// to give back each double, and reading must not shift a unit vector by scaling it once more.
TEST(LightsFiles, WrittenLightsReadBackToTheSameDirections)
{
    std::vector<Light> lights;
    for (int k = 0; k < 12; ++k) {
        Light light;
        // Each direction goes through ParseLights first, so it is already a unit vector as the
        // program itself makes them. The two further lines, (1, 0, 1) and (0, 1, 1), complete a
        // set of three lights for the parser, and index 0 keeps only the one wanted.
        light.direction = ParseLights(QByteArray::number(std::cos(k * 0.7) * 0.6) + ' ' +
                                          QByteArray::number(std::sin(k * 1.3) * 0.5) + " 0.83\n1 0 1\n0 1 1\n",
                                      u"l"_qs, 0, false)[0]
                              .direction;
        lights.push_back(light);
    }
    // Directions as calibration makes them, too.
    lights.push_back(LightOfHighlight({170.25, 140.5, 1}, {160, 150, 120, 0}, u"c"_qs));
    const std::vector<Light> back = ParseLights(LightsFileBytes(lights), u"out.txt"_qs, int(lights.size()), false);
    ASSERT_EQ(back.size(), lights.size());
    for (std::size_t k = 0; k < lights.size(); ++k)
        EXPECT_EQ(back[k].direction, lights[k].direction) << k;
}

TEST(LightsFiles, LightLineSaysTheAngleFromTheViewer)
{
    Light light;
    // 20° from the viewer towards x: sin 20° = 0.3420 and cos 20° = 0.9397, the first and last
    // numbers of the line. The angle is measured from the z axis, which points at the viewer.
    light.direction = photofixture::lightAt(20, 0);
    EXPECT_EQ(str(LightLine(2, light)), "light 2: 0.3420 0.0000 0.9397 (20.00° from the viewer)");
    // Formatting -1e-9 to four decimals would plainly give -0.0000. The expected text has no sign,
    // so LightLine has to drop it from a value that rounds to zero.
    light.direction = {-1e-9, 0, 1};
    EXPECT_EQ(str(LightLine(1, light)), "light 1: 0.0000 0.0000 1.0000 (0.00° from the viewer)");
}

TEST(LightsFiles, TheMapsLightingOfALightGivesItsCosine)
{
    for (const Vec &l : photofixture::eightLights()) {
        Light light;
        light.direction = l;
        const reflectance::Lighting lighting = LightingOf(light);
        for (const auto &[p, q] : {std::pair{0.0f, 0.0f}, std::pair{0.4f, -0.3f}, std::pair{-1.2f, 0.7f}}) {
            // The map counts q downward while the light's y points up, so slopes (p, q) stand for
            // the normal (p, -q, 1). Without the changed sign the two sides would agree only where
            // q or the light's y is 0. The maximum with 0 covers slopes turned away from the
            // light, which the map shows as black.
            const Vec n = photofixture::unit({p, -q, 1});
            EXPECT_NEAR(surface::BrightnessOf(lighting, p, q).phi, std::max(0.0, photofixture::dot(n, l)), 1e-12);
        }
    }
}

// --- the mirror sphere ---------------------------------------------------------------

TEST(MirrorSphere, OutlineFitsTheMasksCircle)
{
    // The centre and radius are deliberately not whole numbers. The mask knows only whole pixels,
    // so a fit to within 0.05 has to average over the entire edge; the rms stays below half a
    // pixel because that is about how far the pixel steps stray from the true circle.
    photofixture::ChromeScene scene;
    scene.x = 161.3;
    scene.y = 148.7;
    scene.radius = 117.4;
    const SphereOutline outline = FitOutline(MaskOfImage(photofixture::chromeMask(scene), u"m.png"_qs));
    EXPECT_NEAR(outline.x, scene.x, 0.05);
    EXPECT_NEAR(outline.y, scene.y, 0.05);
    EXPECT_NEAR(outline.radius, scene.radius, 0.05);
    EXPECT_LT(outline.rms, 0.5);
}

TEST(MirrorSphere, LightsFromARenderedSphereWithinADegree)
{
    photofixture::ChromeScene scene;
    const Mask mask = MaskOfImage(photofixture::chromeMask(scene), u"sphere-mask.png"_qs);
    std::vector<Vec> truth = photofixture::eightLights();
    // The two added lights test the ends of the range. A lamp at the viewer has its highlight in
    // the middle of the sphere. One at 70° has it where the sphere's normal is tilted by half of
    // that, 35°, at sin 35° = 0.57 of the radius from the centre.
    truth.push_back(photofixture::lightAt(0, 0));
    truth.push_back(photofixture::lightAt(70, 200));
    std::vector<Photo> chrome;
    for (std::size_t k = 0; k < truth.size(); ++k)
        chrome.push_back(PhotoOfImage(photofixture::chromePhotograph(scene, truth[k], 0.01, uint32_t(k)),
                                      QStringLiteral("chrome%1.png").arg(k + 1)));
    const Calibration calibration = Calibrate(chrome, mask, int(truth.size()), DefaultShadow);
    ASSERT_EQ(calibration.lights.size(), truth.size());
    for (std::size_t k = 0; k < truth.size(); ++k) {
        const auto &d = calibration.lights[k].direction;
        // The highlight's normal lies halfway between viewer and light, so an error in the normal
        // is doubled in the light. A degree in the light thus allows half a degree at the
        // highlight.
        EXPECT_LT(photofixture::degreesBetween(d, truth[k]), 1.0) << k;
        EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), 1, 1e-15);
    }
}

TEST(MirrorSphere, RefusalsNameTheImage)
{
    photofixture::ChromeScene scene;
    const QImage maskImage = photofixture::chromeMask(scene);
    const Mask mask = MaskOfImage(maskImage, u"sphere-mask.png"_qs);
    const auto photo = [&](const QImage &image, const char *name) { return PhotoOfImage(image, QString::fromLatin1(name)); };
    const Photo good = photo(photofixture::chromePhotograph(scene, photofixture::lightAt(30, 0)), "good.png");
    const Photo good2 = photo(photofixture::chromePhotograph(scene, photofixture::lightAt(30, 120)), "good2.png");
    // A level of 2 out of 255 is about 0.008 and uniform, so no pixel rises above the shadow
    // threshold and there is nothing to take as a highlight.
    QImage dark(scene.width, scene.height, QImage::Format_Grayscale8);
    dark.fill(2);
    // Two lamps at once, far apart.
    QImage twoLamps = photofixture::chromePhotograph(scene, photofixture::lightAt(30, 0));
    const QImage second = photofixture::chromePhotograph(scene, photofixture::lightAt(30, 180));
    // The brighter of the two pictures is kept at each pixel. Both highlights so stay at full
    // brightness, 15° out on opposite sides of the sphere, and an eight-bit sum cannot overflow.
    for (int r = 0; r < twoLamps.height(); ++r) {
        for (int c = 0; c < twoLamps.width(); ++c)
            twoLamps.scanLine(r)[c] = std::max(twoLamps.scanLine(r)[c], second.scanLine(r)[c]);
    }
    // A highlight cut by the mask's edge: a lamp nearly behind the sphere.
    const Photo atEdge = photo(photofixture::chromePhotograph(scene, photofixture::lightAt(175, 0)), "edge.png");
    // A lamp 100° from the viewer: its highlight 50° out, its light behind the object.
    const Photo behind = photo(photofixture::chromePhotograph(scene, photofixture::lightAt(100, 0)), "behind.png");
    QImage square(scene.width, scene.height, QImage::Format_Grayscale8);
    square.fill(0);
    // A white block of 200 × 200 pixels: a filled, connected area of plausible size, which only
    // the fit to a circle can tell from a sphere's mask.
    for (int r = 50; r < 250; ++r)
        std::fill_n(square.scanLine(r) + 60, 200, 255);
    QImage empty(scene.width, scene.height, QImage::Format_Grayscale8);
    empty.fill(0);
    struct Case {
        std::vector<Photo> chrome;
        Mask mask;
        int expected;
        Reason reason;
        const char *named;
    };
    // The last case repeats one photograph, so its three lights have only two directions and
    // always lie in one plane. The bad masks are tried with that same set and still give their own
    // reasons, which shows that the mask is judged before the lights. No single photograph is to
    // blame for coplanar lights, so the message names the mask.
    const Case cases[] = {
        {{good, good2}, mask, 3, Reason::ChromeCount, "2"},
        {{good, good2, photo(dark, "dark.png")}, mask, 3, Reason::NoHighlight, "dark.png"},
        {{good, photo(twoLamps, "two.png"), good2}, mask, 3, Reason::TwoHighlights, "two.png"},
        {{good, good2, atEdge}, mask, 3, Reason::HighlightOutside, "edge.png"},
        {{good, good2, behind}, mask, 3, Reason::LightsBehind, "behind.png"},
        {{good, good2, good}, MaskOfImage(square, u"square.png"_qs), 3, Reason::ChromeMaskNotDisc, "square.png"},
        {{good, good2, good}, MaskOfImage(empty, u"empty.png"_qs), 3, Reason::ChromeMaskEmpty, "empty.png"},
        {{good, good2, good}, MaskOfImage(maskImage.copy(0, 0, 100, 100), u"small.png"_qs), 3, Reason::MaskSize,
         "small.png"},
        {{good, good2, good}, mask, 3, Reason::LightsCoplanar, "sphere-mask.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named);
        try {
            Calibrate(c.chrome, c.mask, c.expected, DefaultShadow);
            ADD_FAILURE() << "calibrated";
        } catch (const PhotoError &error) {
            EXPECT_EQ(error.reason(), c.reason) << str(error.message());
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.named))) << str(error.message());
        }
    }
}

// --- recovery -----------------------------------------------------------------------

TEST(PhotoStereo, SphereUnderEightLightsWithNoiseAndEightBits)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 256, 1);
    const std::vector<Vec> lights = photofixture::eightLights();
    photofixture::Camera camera;
    camera.noise = 0.01;
    const PhotoRecovery recovered = Recover(photographsOf(field, lights, camera), lightsOf(lights), maskOf(field), {});
    const std::vector<double> errors = errorsOf(recovered, field);
    // The median alone would say nothing about pixels that were given up, so at least 95% of the
    // mask has to be recovered as well.
    EXPECT_GT(errors.size(), std::size_t(0.95 * double(maskOf(field).count())));
    EXPECT_LE(medianOf(errors), 1.0);
    // The summary is checked against counts made independently: errorsOf passes over pixels that
    // were not recovered, and the domain is the whole mask, recovered or not.
    EXPECT_EQ(recovered.summary.recovered, errors.size());
    EXPECT_EQ(recovered.summary.domain, maskOf(field).count());
    // The residual is the noise's and the rounding's: σ² + 1/(12·255²) on each channel, a third of it on the mean.
    EXPECT_NEAR(recovered.summary.median, std::sqrt((0.01 * 0.01 + 1 / (12.0 * 255 * 255)) / 3), 0.002);
}

TEST(PhotoStereo, ShapesColoursAndGammaAgainstTheTruth)
{
    struct Case {
        surface::Shape shape;
        photofixture::Camera camera;
        double readGamma;
        double medianDegrees, albedoError;
        double intensity = 1; // above 1/0.8 the brighter squares burn out where a light faces them
    };
    // The exact camera does not round to levels, so what remains is the error of the method itself
    // and the limits can be tight. The gamma camera is copied from it and is unrounded too; the
    // colour camera keeps the rounding.
    photofixture::Camera exact;
    exact.quantize = false;
    photofixture::Camera colour;
    colour.colour = true;
    photofixture::Camera gamma = exact;
    gamma.gamma = 2.2;
    gamma.colour = true;
    // The limits follow the camera: 0.01° without rounding, 0.02° after undoing the gamma, 0.5°
    // with eight-bit levels. The last two cases raise the intensity to 1.4, where an albedo of 0.8
    // facing a light would reach 1.12 and is cut off at white.
    const Case cases[] = {
        {surface::Shape::Sphere, exact, 1, 0.01, 1e-3},
        {surface::Shape::Vase, exact, 1, 0.01, 1e-3},
        {surface::Shape::Hills, exact, 1, 0.01, 1e-3},
        {surface::Shape::Vase, colour, 1, 0.5, 0.01},
        {surface::Shape::Hills, gamma, 2.2, 0.02, 1e-3},
        {surface::Shape::Sphere, exact, 1, 0.01, 1e-3, 1.4},
        {surface::Shape::Hills, photofixture::Camera{}, 1, 0.5, 0.01, 1.4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(surface::EntryOf(c.shape).name);
        const surface::HeightField field = surface::BuiltInField(c.shape, 128, 1);
        const std::vector<Vec> lights = photofixture::eightLights();
        const PhotoSet set = photographsOf(field, lights, c.camera, c.readGamma, c.intensity);
        const PhotoRecovery recovered = Recover(set, lightsOf(lights), maskOf(field), {});
        EXPECT_LE(medianOf(errorsOf(recovered, field)), c.medianDegrees);
        // Saturated samples are left out: some pixels use fewer lights than those that light them.
        std::size_t fewer = 0;
        for (std::size_t i = 0; i < field.size(); ++i) {
            // Counts the lights that truly reach the pixel. The margin of 0.05 leaves out grazing
            // light, whose faint samples may fall to the shadow threshold and would be mistaken
            // here for saturated ones.
            int lit = 0;
            for (const Vec &l : lights)
                lit += photofixture::dot(photofixture::trueNormal(field, i), photofixture::unit(l)) > 0.05;
            fewer += field.inside[i] && recovered.lightsUsed[i] < lit;
        }
        // Checked both ways: at intensity 1 no pixel may lose a light that reaches it, and at 1.4
        // some must. The bound is 1.25 because 0.8 × 1.25 = 1 is where the brighter squares reach
        // white.
        EXPECT_EQ(fewer > 0, c.intensity > 1.25);
        std::vector<double> albedoErrors;
        for (int r = 0; r < field.rows; ++r) {
            for (int col = 0; col < field.columns; ++col) {
                const std::size_t i = field.at(col, r);
                if (recovered.status[i] != PixelStatus::Recovered)
                    continue;
                Vec truth = photofixture::albedoAt(col, r, c.camera.colour);
                // The recovery is told intensity 1 for every light, so the lamps' real strength
                // ends up in the albedo: a square of 0.8 under 1.4 is recovered as 1.12. The truth
                // is scaled alike, and an albedo above 1 is legitimate.
                for (double &t : truth)
                    t *= c.intensity;
                albedoErrors.push_back(std::abs(recovered.albedo[i] - (truth[0] + truth[1] + truth[2]) / 3));
                if (c.camera.colour) {
                    for (std::size_t k = 0; k < 3; ++k)
                        albedoErrors.push_back(std::abs(recovered.colourAlbedo[i][k] - truth[k]));
                }
            }
        }
        EXPECT_LE(medianOf(albedoErrors), c.albedoError);
    }
}

TEST(PhotoStereo, ShadowedAndSaturatedSamplesAreLeftOut)
{
    // One pixel under five lights; its true normal n and albedo 0.7.
    const Vec n = photofixture::unit({0.3, -0.2, 1});
    const std::vector<Vec> lights{photofixture::unit({0.5, 0.1, 1}), photofixture::unit({-0.4, 0.4, 1}),
                                  photofixture::unit({0.1, -0.6, 1}), photofixture::unit({-1.5, 1.2, 0.3}),
                                  photofixture::unit({0.3, -0.2, 1})};
    struct Case {
        double albedo;
        double shadow, saturation;
        int used;
        PixelStatus status;
    };
    // Light 4 leaves the pixel in shadow (n·L < 0: black); light 5 lies along
    // n, and at albedo 0.99 the pixel is saturated under it.
    const Case cases[] = {
        {0.99, 0.02, 0.98, 3, PixelStatus::Recovered},
        {0.70, 0.02, 0.98, 4, PixelStatus::Recovered},
        // A threshold that takes away a good light too: two left.
        {0.99, 0.70, 0.98, 2, PixelStatus::TooFewLights},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.albedo);
        std::vector<Photo> set;
        for (std::size_t k = 0; k < lights.size(); ++k) {
            Photo photo;
            photo.name = QStringLiteral("p%1").arg(k);
            photo.width = photo.height = 1;
            // The brightness is set directly as a float, without eight-bit rounding, hence the
            // fine tolerances below. At albedo 0.99 the five samples are about 0.94, 0.65, 0.92, 0
            // and 0.99. The limits 0.02 and 0.98 drop the last two and leave three; a shadow limit
            // of 0.70 drops the 0.65 as well and leaves two. At albedo 0.70 the fifth sample is
            // 0.70 and stays.
            photo.brightness = {float(std::clamp(c.albedo * photofixture::dot(n, lights[k]), 0.0, 1.0))};
            set.push_back(photo);
        }
        Mask mask;
        mask.width = mask.height = 1;
        mask.inside = {1};
        StereoOptions options;
        options.shadow = c.shadow;
        options.saturation = c.saturation;
        const PhotoRecovery recovered = Recover(PhotoSetOf(set), lightsOf(lights), mask, options);
        EXPECT_EQ(recovered.lightsUsed[0], c.used);
        EXPECT_EQ(recovered.status[0], c.status);
        // Only a recovered pixel has a normal, albedo and residual to compare; for the case with
        // two lights the status and the count are the whole result.
        if (c.status == PixelStatus::Recovered) {
            const auto &m = recovered.normal[0];
            EXPECT_LT(photofixture::degreesBetween({m[0], m[1], m[2]}, n), 1e-4);
            EXPECT_NEAR(recovered.albedo[0], c.albedo, 1e-6);
            EXPECT_LT(recovered.residual[0], 1e-6);
        }
    }
}

TEST(PhotoStereo, ThreeCoplanarGoodLightsAreTooFew)
{
    // Lights 1 to 3 in the plane x = 0; light 4 leaves the pixel dark.
    const std::vector<Vec> lights{photofixture::unit({0, 0.5, 1}), photofixture::unit({0, -0.5, 1}),
                                  photofixture::unit({0, 0, 1}), photofixture::unit({-3, 0, 0.2})};
    std::vector<Photo> set;
    for (std::size_t k = 0; k < lights.size(); ++k) {
        Photo photo;
        photo.width = photo.height = 1;
        // The normal (0.2, 0, 1) gives about 0.72, 0.72 and 0.8 under the first three lights, all
        // good samples. Under the fourth, -3 × 0.2 + 0.2 is negative and the maximum makes it 0.
        // The four lights together span space and pass as a set, so the lack appears only at this
        // pixel.
        photo.brightness = {float(std::max(0.0, 0.8 * photofixture::dot({0.2, 0, 1}, lights[k])))};
        set.push_back(photo);
    }
    Mask mask{1, 1, {1}, {}};
    const PhotoRecovery recovered = Recover(PhotoSetOf(set), lightsOf(lights), mask, {});
    // Three samples are used and the pixel still fails: lights in the plane x = 0 say nothing
    // about the normal's x. The status must therefore depend on the directions left at a pixel,
    // and lightsUsed reports 3 all the same.
    EXPECT_EQ(recovered.status[0], PixelStatus::TooFewLights);
    EXPECT_EQ(recovered.lightsUsed[0], 3);
}

TEST(PhotoStereo, OneThreadAndManyAndMoreLightsThanTabledAgree)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Vase, 96, 1);
    std::vector<Vec> lights;
    // The angle from the viewer runs from 20° to 44° in steps of 3° and starts again after nine
    // lights, while the azimuth goes on by 20° each time, so the 18 directions are all different.
    for (int k = 0; k < 18; ++k)
        lights.push_back(photofixture::lightAt(20 + 3 * (k % 9), 20.0 * k));
    photofixture::Camera camera;
    camera.noise = 0.02;
    const PhotoSet all = photographsOf(field, lights, camera);
    PhotoSet twelve = all;
    // Keeps the first twelve photographs, and the lights below are cut at the same place;
    // photographs and lights are matched by position alone.
    twelve.photos.resize(12);
    const std::vector<Light> lightsAll = lightsOf(lights);
    const std::vector<Light> lightsTwelve(lightsAll.begin(), lightsAll.begin() + 12);
    const std::pair<const PhotoSet *, const std::vector<Light> *> runs[] = {{&all, &lightsAll}, {&twelve, &lightsTwelve}};
    for (const auto &[set, used] : runs) {
        StereoOptions one, many;
        one.threads = 1;
        many.threads = 4;
        const PhotoRecovery a = Recover(*set, *used, maskOf(field), one);
        const PhotoRecovery b = Recover(*set, *used, maskOf(field), many);
        // Exact equality, not closeness: a pixel's result may not depend on how the pixels are
        // shared out among threads, so nothing may be summed across pixels in an order that
        // varies.
        EXPECT_EQ(a.normal, b.normal);
        EXPECT_EQ(a.residual, b.residual);
        EXPECT_EQ(a.status, b.status);
        // σ = 0.02 over lights 20° to 44° from the viewer: about 1.2° on each axis.
        EXPECT_LE(medianOf(errorsOf(a, field)), 3.0);
    }
}

TEST(PhotoStereo, WithoutAMaskThePixelsBrighterThanTheShadow)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 64, 1);
    const PhotoSet set = photographsOf(field, photofixture::eightLights(), {});
    const Mask bright = BrightMask(set, DefaultShadow);
    for (std::size_t i = 0; i < set.size(); ++i) {
        float top = 0;
        for (const Photo &photo : set.photos)
            top = std::max(top, photo.brightness[i]);
        // The brightest photograph decides, so a pixel shadowed under some lights still belongs to
        // the mask. The comparison is strict: a pixel exactly at the threshold is outside.
        EXPECT_EQ(bright.inside[i], top > DefaultShadow) << i;
    }
    std::vector<Photo> dark = set.photos;
    for (Photo &photo : dark)
        std::fill(photo.brightness.begin(), photo.brightness.end(), 0.01f);
    EXPECT_EQ(reasonOf([&] { BrightMask(PhotoSetOf(dark), DefaultShadow); }), Reason::MaskEmpty);
}

// --- figures and values -----------------------------------------------------------------

PhotoRecovery threePixels()
{
    PhotoRecovery r;
    r.columns = 3;
    r.rows = 1;
    // The first normal is not of unit length; its components are chosen so that the encoded
    // colours can be worked out by hand. The third pixel lies outside and keeps zeros in every
    // array, since all arrays must have one entry per pixel.
    r.normal = {{-0.5f, 0.25f, 0.5f}, {0, 0, 1}, {}};
    // The albedo of 1.5 is above what a picture can show: the image has to stop at white, while
    // the table of values writes it unchanged.
    r.albedo = {0.5f, 1.5f, 0};
    r.residual = {0.01f, 0.04f, 0};
    r.lightsUsed = {5, 3, 0};
    r.status = {PixelStatus::Recovered, PixelStatus::Recovered, PixelStatus::Outside};
    return r;
}

TEST(PhotoFigures, NormalMapAlbedoAndResidualEncodings)
{
    const PhotoRecovery r = threePixels();
    const QImage normals = NormalMapImage(r, 8);
    EXPECT_EQ(normals.pixelColor(0, 0), QColor(64, 159, 191, 255)); // round(0.25·255), round(0.625·255), round(0.75·255)
    // A component v is stored as (v + 1) / 2 of the full scale. The zeros become 127.5, rounded up
    // to 128, and 1 becomes 255, the usual pale blue of a surface facing the viewer.
    EXPECT_EQ(normals.pixelColor(1, 0), QColor(128, 128, 255, 255));
    EXPECT_EQ(normals.pixelColor(2, 0).alpha(), 0);
    const QImage wide = NormalMapImage(r, 16);
    // The same encoding over 65535: 0.25, 0.625 and 0.75 of it are 16383.75, 40959.4 and 49151.25,
    // each rounded to the nearest whole number. Widening the eight-bit colours instead would not
    // give these values.
    EXPECT_EQ(wide.pixelColor(0, 0).rgba64(), qRgba64(16384, 40959, 49151, 65535));
    const QImage albedo = AlbedoImage(r, 8);
    EXPECT_EQ(albedo.pixelColor(0, 0), QColor(128, 128, 128, 255));
    EXPECT_EQ(albedo.pixelColor(1, 0), QColor(255, 255, 255, 255));
    const ResidualPicture residual = ResidualImage(r, 8);
    // The picture is scaled so that the largest residual is white: 0.01 / 0.04 = 0.25, and 0.25 ×
    // 255 = 63.75 gives 64. The scale comes from a stored float, hence the comparison with the
    // float 0.04 widened to double.
    EXPECT_DOUBLE_EQ(residual.scale, double(0.04f));
    EXPECT_EQ(residual.image.pixelColor(0, 0), QColor(64, 64, 64, 255));
    EXPECT_EQ(residual.image.pixelColor(1, 0), QColor(255, 255, 255, 255));
    QImage png;
    // The grey levels mean nothing without the scale, so the PNG carries it as text; reading the
    // bytes back shows that it survives the encoding.
    ASSERT_TRUE(png.loadFromData(ResidualPng(r, 8)));
    EXPECT_TRUE(png.text(u"Description"_qs).contains(u"grey 255 = 0.04"_qs)) << str(png.text(u"Description"_qs));
}

TEST(PhotoFigures, ValuesHaveTheirColumnsExactly)
{
    PhotoRecovery r = threePixels();
    // The three pixels are laid out anew as 2 × 2, which moves the outside pixel to x = 0, y = 1.
    // Each of the five arrays then gets a fourth entry, so their sizes match rows × columns again.
    r.rows = 2;
    r.columns = 2;
    r.normal.push_back({});
    r.albedo.push_back(0);
    r.residual.push_back(0);
    r.lightsUsed.push_back(2);
    r.status.push_back(PixelStatus::TooFewLights);
    // A pixel outside leaves all its numbers blank, while one with too few lights still gives its
    // count. The floats are written in their short form, 0.01 and not the longer decimal expansion
    // of the nearest float.
    EXPECT_EQ(ValuesCsv(r).toStdString(), "x,y,nx,ny,nz,albedo,residual,lights_used,status\n"
                                          "0,0,-0.5,0.25,0.5,0.5,0.01,5,recovered\n"
                                          "1,0,0,0,1,1.5,0.04,3,recovered\n"
                                          "0,1,,,,,,,outside\n"
                                          "1,1,,,,,,2,too few lights\n");
    EXPECT_EQ(str(SummaryLine(Summary{2, 3, 0.025, 0.025, 0.04})),
              "recovered 2 of 3 pixels; residual mean 0.0250, median 0.0250, p95 0.0400");
    // With nothing recovered the statistics have no meaning, so the line says so in words instead
    // of printing zeros that would read as a perfect fit.
    EXPECT_EQ(str(SummaryLine(Summary{0, 3, 0, 0, 0})), "recovered 0 of 3 pixels; no residual");
}

TEST(PhotoHeights, SphereIntegratesToItsHeights)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 128, 1);
    const Mask mask = maskOf(field);
    photofixture::Camera exact;
    exact.quantize = false;
    const std::vector<Vec> lights = photofixture::eightLights();
    const PhotoRecovery recovered = Recover(photographsOf(field, lights, exact), lightsOf(lights), mask, {});
    const recovery::GradientField slopes = GradientsOf(recovered, mask);
    // The slopes carry the spacing of the pixels, and integration multiplies by it. It has to
    // equal the field's own, or the heights would come out scaled and the comparison below would
    // fail even with perfect normals.
    EXPECT_EQ(slopes.pitch, field.pitch);
    const recovery::HeightMap heights = recovery::Integrate(slopes, recovery::Integration::Mask).heights;
    // Compared only inside the true surface, where heights exist. The limit of 5% covers the
    // integration along the sphere's rim, where the slopes grow very steep, as the photographs
    // here are free of noise and rounding.
    const recovery::HeightError error =
        recovery::Compare(recovery::TrueHeights(field).z, heights.z, recovery::TrueHeights(field).inside);
    EXPECT_LT(error.rmsShare, 0.05);
}

} // namespace
