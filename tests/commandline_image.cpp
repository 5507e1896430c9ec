// SPDX-License-Identifier: GPL-3.0-or-later
// velinora image, the real program: the picture and the values it writes
// equal the core's for the same inputs, and the inputs it refuses.
#include "filetargets.h"
#include "program.h"
#include "common.h"

#include "figures/mapfigure.h"
#include "reflectance/fieldvalues.h"
#include "surface/surface.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace reflectance;

namespace {

// The subcommand, which has to be the first argument of every run here.
const QString Image = QStringLiteral("image");

// A failed load is recorded but does not end the test; the null image returned then fails the
// comparison. QImage's == also compares the format, so the file is brought to RGB32 whatever depth
// the PNG reader chose.
QImage readPng(const QString &path)
{
    QImage image;
    EXPECT_TRUE(image.load(path, "PNG")) << path.toStdString();
    return image.convertToFormat(QImage::Format_RGB32);
}

// The inputs the window's fields give for these texts.
surface::SurfaceInputs inputsOf(Model model, float degreesP, float degreesQ, bool cast)
{
    surface::SurfaceInputs in;
    in.map.model = model;
    // The angles become slopes first and only then move into the map's frame. The pair returned is
    // spread over the two fields.
    std::tie(in.map.sourceP, in.map.sourceQ) = SourceInMapFrame(SlopeOfDegrees(degreesP), SlopeOfDegrees(degreesQ), 1);
    // These two numbers repeat the --s 0.7 and --n 8 of the command line in AsTheCoreDrawsIt;
    // change them together.
    in.map.specularFraction = 0.7f;
    in.map.peakSharpness = 8;
    // Each band gets its starting level and tolerance before band 0 is overwritten. The command
    // line sets a single --band, so the others check that the program starts from the same
    // defaults.
    for (int k = 0; k < BandCount; ++k) {
        in.map.levels[k] = StartLevel(k);
        in.map.tolerances[k] = StartTolerance();
    }
    // Band 0 as --band 0.65:0,02 gives it: the level before the colon, the tolerance after it.
    in.map.levels[0] = 0.65f;
    in.map.tolerances[0] = 0.02f;
    in.castShadows = cast;
    return in;
}

// One picture to draw, told twice: as options for the program and as plain values for the core.
// The two have to agree, or the comparison fails although both sides draw correctly.
struct Drawn {
    const char *what;
    QString surface; // a shape's name, or "file" for the height file the test writes
    QStringList options;
    // The height scale the options lead to, defaults included: 1 for a shape and 0.1 for a file
    // when --height-scale is absent.
    double k;
    // The side of a shape's image, 256 when --size is absent. It is 0 for a file, where it is not
    // used because the file brings its own size.
    int side;
    Model model;
    bool cast;
};

class SameImage : public ::testing::TestWithParam<Drawn> {};

// Runs the program three times on the same inputs, for a picture, an enlarged picture and a table
// of values, then builds the same surface through the core and compares all three.
TEST_P(SameImage, AsTheCoreDrawsIt)
{
    const Drawn &c = GetParam();
    QTemporaryDir dir;
    std::optional<surface::HeightImage> heights;
    QString surfaceArgument = c.surface;
    if (c.surface == u"file") {
        // A ridge along the columns and a bump, in 16 bits.
        QImage file(90, 60, QImage::Format_Grayscale16);
        // Column 40 is the crest and row 30 its top, where the exponent is 0 and the value 65535.
        // Rows weigh a tenth of columns, so the bump is long: 30 rows up the crest it is still
        // exp(-0.45), or 41787, while 40 columns aside it is exp(-8), or 22.
        for (int r = 0; r < 60; ++r)
            for (int x = 0; x < 90; ++x)
                reinterpret_cast<uint16_t *>(file.scanLine(r))[x] =
                    uint16_t(std::lround(65535 * std::exp(-((x - 40) * (x - 40) + 0.1 * (r - 30) * (r - 30)) / 200.0)));
        // The word "file" stands only in the case table; the program is given the real path.
        surfaceArgument = dir.filePath(QStringLiteral("heights.png"));
        ASSERT_TRUE(file.save(surfaceArgument, "PNG"));
        // The core reads the saved PNG rather than the image in memory, so both sides start from
        // the same file.
        heights = surface::ReadHeightFile(surfaceArgument);
    }
    // heights is set only in the file branch above, so it also tells which kind of field to build.
    // The shape's name must be a known one, since the result of ShapeNamed is dereferenced
    // unchecked.
    const surface::HeightField field = heights ? surface::FileField(*heights, c.k)
                                               : surface::BuiltInField(*surface::ShapeNamed(c.surface), c.side, c.k);
    // The same angles as --angle-p -35 and --angle-q 15,5 below. Both are exact as floats, so no
    // rounding can part the two sides.
    const surface::SurfaceInputs in = inputsOf(c.model, -35, 15.5f, c.cast);

    const QString png = dir.filePath(QStringLiteral("image.png")), large = dir.filePath(QStringLiteral("large.png"));
    const QString csv = dir.filePath(QStringLiteral("image.csv"));
    // Numbers come with a decimal comma (15,5 and 0,02) and with a point (0.7 and 0.65), and both
    // spellings must be read alike. The -35 is an argument of its own and must be taken as the
    // angle, not as an option.
    const QStringList inputs = QStringList{Image, u"--surface"_qs, surfaceArgument, u"--model"_qs,
                                           figures::ModelName(c.model), u"--angle-p"_qs, u"-35"_qs,
                                           u"--angle-q"_qs, u"15,5"_qs, u"--s"_qs, u"0.7"_qs, u"--n"_qs, u"8"_qs,
                                           u"--band"_qs, u"0.65:0,02"_qs} +
                               c.options;
    // The output is named both as -o and as --output, and the .csv suffix alone asks for values
    // instead of a picture. A failed run ends the test here, before files that may not exist are
    // read.
    for (const QStringList &output : {QStringList{u"-o"_qs, png}, QStringList{u"--zoom=2"_qs, u"-o"_qs, large},
                                      QStringList{u"--output"_qs, csv}}) {
        const Outcome run = runProgram(inputs + output);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    const QImage expected = surface::RenderSurface(field, in);
    EXPECT_EQ(readPng(png), expected);
    EXPECT_EQ(readPng(large), figures::Enlarged(expected, 2));
    // Compared byte for byte, so number formatting and line ends count too.
    EXPECT_EQ(contentOfFile(csv), surface::SurfaceValuesCsv(field, in));
    // The picture names the command that draws it again.
    QImageReader reader(png);
    // The text stored in the PNG under the key Description.
    const QString description = reader.text(QStringLiteral("Description"));
    EXPECT_TRUE(description.startsWith(u"Surface image, drawn by: velinora image --surface "_qs)) << str(description);
    // The option must be in the recorded command exactly when the case casts shadows; without it
    // the command would draw a different picture.
    EXPECT_EQ(description.contains(u"--cast-shadows"_qs), c.cast) << str(description);
}

// The lambda turns each case's what into the test's name, so it must be unique and hold only
// letters and digits. HillsRockyCast gives its scale as 2,5 and expects 2.5. FileDefaultScale and
// FileTaller differ in the scale, one left to the default of 0.1 and one set to 0.5.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SameImage,
    ::testing::Values(
        Drawn{"VaseGlossy", u"vase"_qs, {}, 1, 256, ModelGlossy, false},
        Drawn{"PyramidCast", u"pyramid"_qs, {u"--size"_qs, u"100"_qs, u"--cast-shadows"_qs}, 1, 100, ModelMatte, true},
        Drawn{"HillsRockyCast", u"hills"_qs, {u"--height-scale"_qs, u"2,5"_qs, u"--cast-shadows"_qs, u"--size"_qs,
                                             u"128"_qs}, 2.5, 128, ModelRocky, true},
        Drawn{"SphereDefault", u"sphere"_qs, {u"--size=64"_qs}, 1, 64, ModelMatte, false},
        Drawn{"FileDefaultScale", u"file"_qs, {u"--cast-shadows"_qs}, 0.1, 0, ModelGlossy, true},
        Drawn{"FileTaller", u"file"_qs, {u"--height-scale"_qs, u"0.5"_qs}, 0.5, 0, ModelMatte, false}),
    [](const auto &info) { return std::string(info.param.what); });

// One command line the program has to refuse, with the error it must give.
struct BadImage {
    const char *what;
    QStringList arguments; // -o FILE is added
    // Only a beginning is compared. Where the text ends in a newline it fixes the whole output,
    // because the test also demands exactly one newline; elsewhere the line may go on.
    const char *message;   // the start of the one line on standard error
};

class BadImageLine : public ::testing::TestWithParam<BadImage> {};

// Each case runs twice, once onto a file that exists and once onto a new name. The refusal must
// leave the first unchanged and not create the second.
TEST_P(BadImageLine, SaysWhatAndWritesNothing)
{
    const BadImage &c = GetParam();
    QTemporaryDir dir;
    // The height files the cases name, in the folder the program runs in.
    QImage colour(8, 8, QImage::Format_RGB32);
    // Red differs from green and blue, so the pixels cannot pass for grey.
    colour.fill(qRgb(200, 40, 40));
    ASSERT_TRUE(colour.save(dir.filePath(QStringLiteral("colour.png")), "PNG"));
    // One pixel wider than the 2048 allowed, with a height well inside the limit.
    QImage large(2049, 3, QImage::Format_Grayscale8);
    large.fill(9);
    ASSERT_TRUE(large.save(dir.filePath(QStringLiteral("large.png")), "PNG"));
    // Opening for writing creates the file, and the temporary QFile closes it again at the end of
    // the statement, leaving zero bytes.
    QFile(dir.filePath(QStringLiteral("empty.png"))).open(QIODevice::WriteOnly);
    // What is no regular file, or leads nowhere, under a PNG's name; and a PNG cut short.
    const auto at = [&](const char *name) { return QFile::encodeName(dir.filePath(QString::fromLatin1(name))); };
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the
    // run instead of failing it.
    ASSERT_EQ(::mkfifo(at("fifo.png").constData(), 0644), 0);
    // The device never ends, so reading it to the end would not finish. The expected message names
    // the device, which means the link has to be followed.
    ASSERT_EQ(::symlink("/dev/zero", at("zero.png").constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    // A relative target is looked up in the link's own folder, where no nowhere.png is made.
    ASSERT_EQ(::symlink("nowhere.png", at("dangling.png").constData()), 0);
    // The two links point at each other, so resolving either one ends in the system's error for
    // too many links.
    ASSERT_EQ(::symlink("loop-b.png", at("loop-a.png").constData()), 0);
    ASSERT_EQ(::symlink("loop-a.png", at("loop-b.png").constData()), 0);
    {
        QImage grey(64, 64, QImage::Format_Grayscale8);
        // The sum passes 255 near the right edge and wraps: column 63 of row 4 gives 256, stored
        // as 0. This c is the column and hides the case of the same name inside the loop.
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c)
                grey.scanLine(r)[c] = uchar(c * 4 + r);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(grey.save(&buffer, "PNG"));
        QFile cut(dir.filePath(QStringLiteral("cut.png")));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        // The first half keeps the PNG signature but not the end of the data. The file is flushed
        // and closed at the end of this block, before the program reads it.
        cut.write(png.left(png.size() / 2));
    }
    const QString existing = dir.filePath(QStringLiteral("kept.png"));
    keep(existing);
    const QString fresh = dir.filePath(QStringLiteral("new.png"));
    for (const QString &target : {existing, fresh}) {
        // The program runs in the temporary folder so that the cases can use bare names such as
        // colour.png, and the messages can be compared without the folder's changing path. The
        // target is a full path.
        const Outcome run = runProgram(QStringList{Image} + c.arguments + QStringList{u"-o"_qs, target},
                                       [&](QProcess &process) { process.setWorkingDirectory(dir.path()); });
        // Status 2 is for input that is refused; a failure while computing gives 1, as in
        // ImageOverflowsWithStatusOne.
        EXPECT_EQ(run.status, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Checked after both runs, so neither may have touched the older file.
    EXPECT_EQ(contentOfFile(existing), KeptContent);
    EXPECT_FALSE(QFile::exists(fresh));
}

// The sizes 63 and 1025 lie just outside the accepted 64 to 1024. Names such as colour.png must
// match the files made in the test body. MissingFile is the exception: its file is deliberately
// absent.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadImageLine,
    ::testing::Values(
        BadImage{"MissingSurface", {u"--model"_qs, u"matte"_qs}, "velinora: missing --surface"},
        BadImage{"MissingModel", {u"--surface"_qs, u"vase"_qs}, "velinora: missing --model"},
        BadImage{"UnknownShape", {u"--surface"_qs, u"torus"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'torus' for --surface: expected sphere|vase|hills|cone|pyramid or a FILE.png"},
        BadImage{"SizeTooSmall", {u"--surface"_qs, u"cone"_qs, u"--size"_qs, u"63"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value '63' for --size: expected a whole number from 64 to 1024"},
        BadImage{"SizeTooLarge", {u"--surface"_qs, u"cone"_qs, u"--size=1025"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value '1025' for --size"},
        BadImage{"SizeNotWhole", {u"--surface"_qs, u"cone"_qs, u"--size"_qs, u"100.5"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value '100.5' for --size"},
        BadImage{"SizeOfAFile", {u"--surface"_qs, u"colour.png"_qs, u"--size"_qs, u"100"_qs, u"--model"_qs,
                                 u"matte"_qs},
                 "velinora: --size sets the side of a shape's image; a file has its own"},
        BadImage{"HeightScaleZero", {u"--surface"_qs, u"vase"_qs, u"--height-scale"_qs, u"0"_qs, u"--model"_qs,
                                     u"matte"_qs},
                 "velinora: invalid value '0' for --height-scale: K must lie above 0 and at most 1000"},
        BadImage{"HeightScaleNoNumber", {u"--surface"_qs, u"vase"_qs, u"--height-scale"_qs, u"tall"_qs,
                                         u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'tall' for --height-scale: not a number"},
        BadImage{"ColourFile", {u"--surface"_qs, u"colour.png"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'colour.png' for --surface: a colour image"},
        BadImage{"LargeFile", {u"--surface"_qs, u"large.png"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'large.png' for --surface: larger than 2048 x 2048 pixels"},
        BadImage{"EmptyFile", {u"--surface"_qs, u"empty.png"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'empty.png' for --surface: the file is empty"},
        BadImage{"MissingFile", {u"--surface"_qs, u"missing.png"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'missing.png' for --surface: No such file or directory\n"},
        BadImage{"Fifo", {u"--surface"_qs, u"fifo.png"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'fifo.png' for --surface: a FIFO, not a regular file\n"},
        BadImage{"LinkToADevice", {u"--surface"_qs, u"zero.png"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'zero.png' for --surface: a character device, not a regular file\n"},
        BadImage{"Folder", {u"--surface"_qs, u"folder.png"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'folder.png' for --surface: a directory, not a file\n"},
        BadImage{"DanglingLink", {u"--surface"_qs, u"dangling.png"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'dangling.png' for --surface: a symbolic link to a file that does not "
                 "exist\n"},
        BadImage{"LinkLoop", {u"--surface"_qs, u"loop-a.png"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'loop-a.png' for --surface: Too many levels of symbolic links\n"},
        BadImage{"CutShort", {u"--surface"_qs, u"cut.png"_qs, u"--model"_qs, u"matte"_qs},
                 "velinora: invalid value 'cut.png' for --surface: cannot be read as a PNG image\n"},
        BadImage{"CrossIsTheMapsOnly", {u"--surface"_qs, u"vase"_qs, u"--model"_qs, u"matte"_qs, u"--cross"_qs},
                 "velinora: unknown option '--cross'"}),
    [](const auto &info) { return std::string(info.param.what); });

// A sharpness of -1000 is accepted as a number, and the failure comes only in the calculation.
// Hence status 1 and a numbered error, and still no output file.
TEST(CommandLine, ImageOverflowsWithStatusOne)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("image.png"));
    const Outcome run = runProgram({Image, u"--surface"_qs, u"sphere"_qs, u"--model"_qs, u"glossy"_qs, u"--n"_qs,
                                    u"-1000"_qs, u"-o"_qs, target});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(u"velinora: error 6: "_qs)) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
