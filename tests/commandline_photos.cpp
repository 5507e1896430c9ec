// SPDX-License-Identifier: GPL-3.0-or-later
// velinora photos, the real program with no display, on photographs made
// here: every file it writes and every line it prints equal the core's for the
// same files, bad lines refused with status 2 and nothing written, and a
// failed write leaves every output as it was.
#include "common.h"
#include "photos_render.h"
#include "program.h"

#include "heights/heightfiles.h"
#include "heights/integrate.h"
#include "photos/lights.h"
#include "photos/photos.h"
#include "photos/photostereo.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using photofixture::Vec;

// A file that cannot be opened gives the same empty bytes as an empty one, so a comparison of two
// outputs relies on the status checks made before it.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. ASSERT_TRUE needs a function returning void and leaves only this
// helper: the test is marked as failed but goes on.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The scene the tests share: a sphere photographed in colour under eight lights, with its lights
// file and mask, all in a temporary folder. GoogleTest builds it afresh for each test, so files
// one test adds or damages do not reach the next.
class CommandLinePhotos : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The side of 96 is also written out where tests call ReadMask with 96, 96; the two must
        // change together.
        field_ = surface::BuiltInField(surface::Shape::Sphere, 96, 1);
        lights_ = photofixture::eightLights();
        photofixture::Camera camera;
        camera.colour = true;
        camera.noise = 0.01;
        // A comment, then the count on a line of its own, then a light per line. The test of bad
        // lines looks for the 8 between two newlines to forge a wrong count.
        QByteArray lightsText = "# the lamp's eight places\n8\n";
        // Photograph k and line k of the lights file belong together. Both are added in the same
        // pass, which keeps their order the same.
        for (std::size_t k = 0; k < lights_.size(); ++k) {
            const QString name = path(QStringLiteral("photo%1.png").arg(k + 1));
            ASSERT_TRUE(photofixture::photograph(field_, lights_[k], camera, int(k)).save(name));
            // Two entries per photograph, the option and its path, so cutting this list goes by
            // twos: mid(0, 6) is three photographs.
            images_ << u"--image"_qs << name;
            photos_ << name;
            // 17 significant digits bring a double back exactly, so the directions read from the
            // file equal those the photographs were made with.
            lightsText += QByteArray::number(lights_[k][0], 'g', 17) + ", " + QByteArray::number(lights_[k][1], 'g', 17) +
                          ", " + QByteArray::number(lights_[k][2], 'g', 17) + '\n';
        }
        writeFile(path(u"lights.txt"_qs), lightsText);
        ASSERT_TRUE(photofixture::maskImage(field_).save(path(u"mask.png"_qs)));
    }

    QString path(const QString &name) const { return dir_.filePath(name); }

    // The core's recovery of the same files.
    photos::PhotoRecovery coreRecovery(const std::vector<photos::Light> &lights) const
    {
        // Reads the saved files, not the images they came from, so rounding on saving affects the
        // core and the program alike.
        const photos::PhotoSet set = photos::ReadPhotos(photos_);
        // The empty last argument leaves the recovery at its defaults, as do the command lines
        // compared with it, which give no --shadow, --saturation or --gamma.
        return photos::Recover(set, lights, photos::ReadMask(path(u"mask.png"_qs), set.width, set.height), {});
    }
    std::vector<photos::Light> fileLights() const { return photos::ReadLights(path(u"lights.txt"_qs), 8, false); }

    // Hidden files are included so that a leftover temporary file shows up, and sorting by name
    // lets two listings be compared directly. Folders and FIFOs are not listed.
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir_;
    surface::HeightField field_;
    std::vector<Vec> lights_;
    QStringList images_, photos_;
};

// One run writes all five outputs, and each is compared with the core's bytes. A second run then
// asks for 16 bits.
TEST_F(CommandLinePhotos, EveryFileAndLineIsTheCoresForTheSameFiles)
{
    const Outcome run = runProgram(QStringList{u"photos"_qs} + images_ +
                                   QStringList{u"--lights"_qs, path(u"lights.txt"_qs), u"--mask"_qs, path(u"mask.png"_qs),
                                               u"--normals-out"_qs, path(u"values.csv"_qs), u"--albedo-out"_qs,
                                               path(u"albedo.png"_qs), u"--residual-out"_qs, path(u"residual.png"_qs),
                                               u"--lights-out"_qs, path(u"out.txt"_qs), u"-o"_qs, path(u"normals.png"_qs)});
    ASSERT_EQ(run.status, 0) << str(run.err);
    const std::vector<photos::Light> lights = fileLights();
    const photos::PhotoRecovery core = coreRecovery(lights);
    // The summary is all that goes to standard output when the lights come from a file.
    EXPECT_EQ(str(run.out), str(photos::SummaryLine(core.summary) + u'\n'));
    // The line above compares the core's wording with itself, so this one fixes the words. The
    // total is the number of pixels in the mask, not of the whole 96 by 96 picture.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("recovered %1 of %2 pixels; residual mean ")
                                       .arg(core.summary.recovered)
                                       .arg(photos::ReadMask(path(u"mask.png"_qs), 96, 96).count())));
    EXPECT_EQ(contentOf(path(u"normals.png"_qs)), photos::NormalMapPng(core, 8));
    EXPECT_EQ(contentOf(path(u"values.csv"_qs)), photos::ValuesCsv(core));
    EXPECT_EQ(contentOf(path(u"albedo.png"_qs)), photos::AlbedoPng(core, 8));
    EXPECT_EQ(contentOf(path(u"residual.png"_qs)), photos::ResidualPng(core, 8));
    // The written lights file must be readable as an input, and the directions are compared
    // exactly: too few digits on writing would fail here.
    const std::vector<photos::Light> back = photos::ReadLights(path(u"out.txt"_qs), 8, false);
    for (std::size_t k = 0; k < lights.size(); ++k)
        EXPECT_EQ(back[k].direction, lights[k].direction);

    // -o FILE.csv gives the same values, 16 bits the wider normal map.
    EXPECT_EQ(runProgram(QStringList{u"photos"_qs} + images_ +
                         QStringList{u"--lights"_qs, path(u"lights.txt"_qs), u"--mask"_qs, path(u"mask.png"_qs),
                                     u"--bits"_qs, u"16"_qs, u"--normals-out"_qs, path(u"v2.csv"_qs), u"-o"_qs,
                                     path(u"n16.png"_qs)})
                  .status,
              0);
    // The values are those of the first run, since --bits changes the depth of the picture and not
    // the numbers in the table.
    EXPECT_EQ(contentOf(path(u"v2.csv"_qs)), photos::ValuesCsv(core));
    EXPECT_EQ(contentOf(path(u"n16.png"_qs)), photos::NormalMapPng(core, 16));
}

// The same ten photographs are given once one by one and once as a pattern. A wrong order would
// pair photographs with the wrong lights and change the values.
TEST_F(CommandLinePhotos, AGlobTakesThePhotographsInNaturalOrder)
{
    // photo10.png after photo9.png, not after photo1.png.
    photofixture::Camera camera;
    QStringList list;
    QByteArray lightsText;
    std::vector<Vec> lights = photofixture::eightLights();
    // Two more lights make ten. Up to nine, sorting as text and natural order agree; with ten,
    // text would put p10.png before p2.png and give it the second light.
    lights.push_back(photofixture::lightAt(25, 300));
    lights.push_back(photofixture::lightAt(45, 200));
    // A folder of their own keeps the fixture's photographs away from the pattern.
    QDir(dir_.path()).mkdir(u"set"_qs);
    for (std::size_t k = 0; k < lights.size(); ++k) {
        const QString name = path(QStringLiteral("set/p%1.png").arg(k + 1));
        ASSERT_TRUE(photofixture::photograph(field_, lights[k], camera, int(k)).save(name));
        list << u"--image"_qs << name;
        // Separated by spaces here, with no count line and no comment, while the fixture's file
        // has commas, a comment and a count. Both forms must be read.
        lightsText += QByteArray::number(lights[k][0], 'g', 17) + ' ' + QByteArray::number(lights[k][1], 'g', 17) + ' ' +
                      QByteArray::number(lights[k][2], 'g', 17) + '\n';
    }
    writeFile(path(u"ten.txt"_qs), lightsText);
    // Ends with -o on purpose: each run adds its own output path after it.
    const QStringList rest{u"--lights"_qs, path(u"ten.txt"_qs), u"-o"_qs};
    ASSERT_EQ(runProgram(QStringList{u"photos"_qs} + list + rest + QStringList{path(u"listed.csv"_qs)}).status, 0);
    // The pattern is passed as a single argument, so it is the program that has to expand it.
    const Outcome run = runProgram(QStringList{u"photos"_qs, u"--images"_qs, path(u"set/p*.png"_qs)} + rest +
                                   QStringList{path(u"globbed.csv"_qs)});
    ASSERT_EQ(run.status, 0) << str(run.err);
    EXPECT_EQ(contentOf(path(u"globbed.csv"_qs)), contentOf(path(u"listed.csv"_qs)));
}

// No --lights here: the directions come from photographs of a mirror sphere, are printed, are
// written to a file and are used for the recovery.
TEST_F(CommandLinePhotos, ChromeLightsArePrintedAndUsed)
{
    photofixture::ChromeScene scene;
    QStringList chrome;
    std::vector<photos::Photo> chromePhotos;
    for (std::size_t k = 0; k < lights_.size(); ++k) {
        const QString name = path(QStringLiteral("chrome%1.png").arg(k + 1));
        // Chrome photograph k is taken under the same light as photograph k, because the light
        // found in one is used for the other.
        ASSERT_TRUE(photofixture::chromePhotograph(scene, lights_[k], 0.01, uint32_t(k)).save(name));
        chrome << u"--chrome"_qs << name;
        // Read back from disk so that the core calibrates on the same pixels as the program.
        chromePhotos.push_back(photos::ReadPhoto(name));
    }
    ASSERT_TRUE(photofixture::chromeMask(scene).save(path(u"sphere.png"_qs)));
    const Outcome run = runProgram(QStringList{u"photos"_qs} + images_ + chrome +
                                   QStringList{u"--chrome-mask"_qs, path(u"sphere.png"_qs), u"--mask"_qs,
                                               path(u"mask.png"_qs), u"--lights-out"_qs, path(u"found.txt"_qs),
                                               u"-o"_qs, path(u"n.png"_qs)});
    ASSERT_EQ(run.status, 0) << str(run.err);
    // The 8 is the number of lights in the fixture. DefaultShadow has to be the threshold the
    // program uses when --shadow is not given.
    const photos::Calibration calibration =
        photos::Calibrate(chromePhotos, photos::ReadMask(path(u"sphere.png"_qs), scene.width, scene.height), 8,
                          photos::DefaultShadow);
    // Standard output in its order: a line for each light, numbered from 1, then the summary.
    QString expected;
    for (std::size_t k = 0; k < calibration.lights.size(); ++k)
        expected += photos::LightLine(int(k) + 1, calibration.lights[k]) + u'\n';
    // Uses the lights found, not the true ones in lights_; an estimate from noisy pictures need
    // not equal them, and the summary would then differ.
    expected += photos::SummaryLine(coreRecovery(calibration.lights).summary) + u'\n';
    EXPECT_EQ(str(run.out), str(expected));
    EXPECT_EQ(contentOf(path(u"found.txt"_qs)), photos::LightsFileBytes(calibration.lights));
    EXPECT_TRUE(run.out.startsWith(u"light 1: "_qs));
}

// Recovers and integrates once through the core, then has the program write the same heights in
// four formats, chosen by the suffix alone.
TEST_F(CommandLinePhotos, IntegrateWritesTheCoresHeights)
{
    const photos::PhotoRecovery core = coreRecovery(fileLights());
    const photos::Mask mask = photos::ReadMask(path(u"mask.png"_qs), 96, 96);
    // Integration::Mask is the counterpart of --integrate mask in the runs below.
    const recovery::HeightMap heights =
        recovery::Integrate(photos::GradientsOf(core, mask), recovery::Integration::Mask).heights;
    for (const char *suffix : {"png", "csv", "obj", "ply"}) {
        SCOPED_TRACE(suffix);
        const QString out = path(QStringLiteral("heights.%1").arg(QString::fromLatin1(suffix)));
        const Outcome run = runProgram(QStringList{u"photos"_qs} + images_ +
                                       QStringList{u"--lights"_qs, path(u"lights.txt"_qs), u"--mask"_qs,
                                                   path(u"mask.png"_qs), u"--integrate"_qs, u"mask"_qs, u"-o"_qs, out});
        ASSERT_EQ(run.status, 0) << str(run.err);
        // HeightFormatOf is dereferenced unchecked, so a suffix added to the list must be one it
        // knows.
        EXPECT_EQ(contentOf(out), recovery::HeightBytes(heights, *recovery::HeightFormatOf(out)));
        // Integrating changes what -o holds but not what is printed: the summary still describes
        // the recovery.
        EXPECT_EQ(str(run.out), str(photos::SummaryLine(core.summary) + u'\n'));
    }
}

// Prepares damaged and unsuitable files, then runs a table of command lines, each with one thing
// wrong, and checks that the folder's listing stays the same after every run.
TEST_F(CommandLinePhotos, BadLinesAreRefusedWithStatusTwoAndNothingWritten)
{
    QImage small(40, 40, QImage::Format_Grayscale8);
    // 40 by 40 against the fixture's 96 by 96. It serves both as a photograph and as a mask of the
    // wrong size.
    small.fill(100);
    ASSERT_TRUE(small.save(path(u"small.png"_qs)));
    // The first 200 bytes still start as a PNG does, but the picture data is cut off.
    writeFile(path(u"broken.png"_qs), contentOf(photos_[0]).left(200));
    // The header now promises seven lights while eight follow.
    writeFile(path(u"seven.txt"_qs), contentOf(path(u"lights.txt"_qs)).replace("\n8\n", "\n7\n"));
    const QString fifo = path(u"fifo.png"_qs);
    // Used both as a photograph and as a lights file. Nothing writes to it, so a run that simply
    // opened it for reading would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QStringList lights{u"--lights"_qs, path(u"lights.txt"_qs)};
    const QStringList out{u"-o"_qs, path(u"out.png"_qs)};
    // Three is the smallest number accepted, so in the cases that add a fourth file that file is
    // the only fault.
    const QStringList three = images_.mid(0, 6);
    struct Case {
        QStringList arguments;
        // Part of the message, not all of it. Errors about options are expected in English here,
        // while some about the photographs come in Russian when no --language is given.
        const char *said; // in the error line
    };
    // The first case cuts the list to two photographs. A shadow of 0,5 is a valid number but not
    // below the saturation of 0.4. An .obj is refused for want of --integrate, which
    // IntegrateWritesTheCoresHeights gives. The --residual-out case names the same path as -o.
    const Case cases[] = {
        {images_.mid(0, 4) + lights + out, "нужно не меньше трёх"},
        {images_ + QStringList{u"--image"_qs, path(u"small.png"_qs)} + lights + out, "small.png"},
        {three + QStringList{u"--image"_qs, path(u"broken.png"_qs)} + lights + out, "broken.png"},
        {three + QStringList{u"--image"_qs, fifo} + lights + out, "fifo.png"},
        {three + QStringList{u"--image"_qs, path(u"none.png"_qs)} + lights + out, "none.png"},
        {images_ + QStringList{u"--lights"_qs, path(u"seven.txt"_qs)} + out, "seven.txt"},
        {images_ + QStringList{u"--lights"_qs, fifo} + out, "fifo.png"},
        {images_ + out, "missing --lights"},
        {images_ + lights + QStringList{u"--chrome"_qs, photos_[0]} + out, "cannot be given together"},
        {images_ + QStringList{u"--chrome"_qs, photos_[0]} + out, "--chrome-mask"},
        {images_ + QStringList{u"--chrome"_qs, photos_[0], u"--chrome-mask"_qs, path(u"mask.png"_qs)} + out,
         "Снимков зеркального шара 1, а фотографий 8"},
        {images_ + lights + QStringList{u"--mask"_qs, path(u"small.png"_qs)} + out, "small.png"},
        {images_ + lights + QStringList{u"--shadow"_qs, u"2"_qs} + out, "--shadow"},
        {images_ + lights + QStringList{u"--shadow"_qs, u"0,5"_qs, u"--saturation"_qs, u"0.4"_qs} + out,
         "below --saturation"},
        {images_ + lights + QStringList{u"--gamma"_qs, u"0"_qs} + out, "--gamma"},
        {images_ + lights + QStringList{u"--bits"_qs, u"12"_qs} + out, "--bits"},
        {images_ + lights + QStringList{u"-o"_qs, path(u"out.obj"_qs)}, "-o"},
        {images_ + lights + QStringList{u"--residual-out"_qs, path(u"out.png"_qs)} + out, "two outputs"},
        {images_ + lights + QStringList{u"--albedo-out"_qs, path(u"a.jpg"_qs)} + out, "--albedo-out"},
        {QStringList{u"--images"_qs, path(u"nothing*.png"_qs)} + lights + out, "no file matches"},
        {images_ + QStringList{u"--images"_qs, path(u"photo*.png"_qs)} + lights + out, "cannot be given together"},
        {lights + out, "missing --image"},
    };
    // Taken after the bad inputs are made, so any difference later comes from the program.
    const QStringList before = entries();
    for (const Case &c : cases) {
        SCOPED_TRACE(str(c.arguments.join(u' ')));
        const Outcome run = runProgram(QStringList{u"photos"_qs} + c.arguments);
        EXPECT_EQ(run.status, 2) << str(run.err);
        EXPECT_TRUE(run.out.isEmpty());
        // libpng's own line on a damaged file comes before ours.
        const QString said = run.err.trimmed().split(u'\n').back();
        // Only the last line is looked at. The text is trimmed before it is split, since the
        // closing newline would otherwise leave an empty last piece.
        EXPECT_TRUE(said.startsWith(u"velinora: "_qs)) << str(run.err);
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << str(run.err);
        EXPECT_EQ(entries(), before);
    }
    // In English when asked.
    const Outcome english =
        runProgram(QStringList{u"photos"_qs, u"--language"_qs, u"en"_qs} + images_ +
                   QStringList{u"--lights"_qs, path(u"seven.txt"_qs)} + out);
    EXPECT_EQ(english.status, 2);
    EXPECT_TRUE(english.err.contains(u"seven.txt"_qs)) << str(english.err);
    // A piece of a Russian word that must be gone once English is asked for. The file's name alone
    // would not show the language, as it appears in either.
    EXPECT_FALSE(english.err.contains(u"источ"_qs)) << str(english.err);
}

// The table of values goes to a folder that does not exist, while the other two outputs could be
// written. All must stay as they were: the old normals.png intact and no new albedo.png.
TEST_F(CommandLinePhotos, AFailedWriteLeavesEveryOutputAsItWas)
{
    writeFile(path(u"normals.png"_qs), "the user's own file");
    const Outcome run = runProgram(QStringList{u"photos"_qs} + images_ +
                                   QStringList{u"--lights"_qs, path(u"lights.txt"_qs), u"--albedo-out"_qs,
                                               path(u"albedo.png"_qs), u"--normals-out"_qs,
                                               path(u"no/such/folder/values.csv"_qs), u"-o"_qs,
                                               path(u"normals.png"_qs)});
    // Status 1, not 2: the command line is valid and the failure comes on writing.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(u"values.csv"_qs)) << str(run.err);
    EXPECT_EQ(contentOf(path(u"normals.png"_qs)), "the user's own file");
    EXPECT_FALSE(QFile::exists(path(u"albedo.png"_qs)));
    // The listing includes hidden files, so a temporary file with normals in its name, left beside
    // the target, would be found here.
    EXPECT_EQ(entries().filter(u"normals"_qs), QStringList{u"normals.png"_qs});
}

TEST_F(CommandLinePhotos, HelpNamesEveryOption)
{
    const Outcome run = runProgram({u"photos"_qs, u"--help"_qs});
    ASSERT_EQ(run.status, 0);
    // Written out by hand, so a new option is checked only once it is added here.
    for (const char *option : {"--image", "--images", "--lights", "--light-intensities", "--chrome", "--chrome-mask",
                               "--mask", "--shadow", "--saturation", "--gamma", "--lights-out", "--normals-out",
                               "--albedo-out", "--residual-out", "--bits", "--integrate", "-o, --output"})
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(option))) << option;
    // The general help has to show the subcommand too, not only its own page.
    EXPECT_TRUE(runProgram({u"--help"_qs}).out.contains(u"velinora photos --image FILE"_qs));
}

} // namespace
