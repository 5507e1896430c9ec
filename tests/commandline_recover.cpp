// SPDX-License-Identifier: GPL-3.0-or-later
// velinora recover, the real program with no display: its figures equal the
// core's for the same inputs, bad sources refused with status 2, and the two
// files of --normals-out written both or neither; with --integrate the heights
// and their error line as the core gives them, and meshes that parse.
#include "common.h"
#include "program.h"
#include "heights/heightfiles.h"
#include "heights/integrate.h"
#include "stereo/stereo.h"
#include "surface/surface.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace recovery;

// Used where a case leaves the sources of its StereoInputs alone, so the core's default sources
// have to be these same three directions for the figures to agree. Some cases append more --source
// options after them.
const QStringList StartSourceOptions{u"--source"_qs, u"30:20"_qs, u"--source"_qs, u"-30:20"_qs,
                                     u"--source"_qs, u"0:-35"_qs};

// A file that cannot be opened reads as empty, the same as an empty file. Where the difference
// matters the tests ask QFile::exists or compare with content that is not empty.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The options go to the program, the other members to the core. Nothing derives one from the
// other, so a change to an option needs the same change in shape, side or in.
struct Case {
    QStringList options;
    surface::Shape shape;
    int side;
    StereoInputs in;
};

// Sets what the tests vary and leaves the rest, the sources and the paint's s and n among it, at
// the defaults of StereoInputs. A case that passes no such options therefore also checks that the
// program starts from the same defaults.
StereoInputs inputs(reflectance::Model model, double noise = 0, uint32_t seed = 1, bool quantize = false)
{
    StereoInputs in;
    in.model = model;
    in.noise = noise;
    in.seed = seed;
    in.quantize = quantize;
    return in;
}

// Runs the program and then goes the same way in this process: BuiltInField, ImageUnder, Recover.
// The summary, the picture and the values are compared exactly, without a tolerance, so both sides
// must get identical inputs, the noise's seed included.
TEST(CommandLineRecover, FiguresEqualTheCoresForTheSameInputs)
{
    // The counterpart of the cone case's options: --s 0.3, --n 8 and its three --source values,
    // which replace the default ones.
    StereoInputs paint = inputs(reflectance::ModelGlossy);
    paint.s = 0.3f;
    paint.n = 8;
    paint.sources = {{{25, 10}, {-20, 25}, {5, -30}}};
    // Five and eight sources: the matte least squares and the search over all of them.
    StereoInputs five = inputs(reflectance::ModelMatte, 0.01, 2);
    // The three start sources followed by the two of the list more, in the order the command line
    // gives them.
    five.sources = {{30, 20}, {-30, 20}, {0, -35}, {50, -10}, {-45, -25}};
    StereoInputs eight = inputs(reflectance::ModelRocky);
    // The five again and then the three that the sphere case of size 64 adds at the end of its
    // options.
    eight.sources = {{30, 20}, {-30, 20}, {0, -35}, {50, -10}, {-45, -25}, {10, 40}, {-15, -5}, {25, -40}};
    // Appended to StartSourceOptions this makes five sources, as 3 + 2; the last case adds three
    // more for eight.
    const QStringList more{u"--source"_qs, u"50:-10"_qs, u"--source"_qs, u"-45:-25"_qs};
    // The first case leaves out --size and expects 256, the program's default. The hills case
    // writes its noise as 0,01 and expects 0.01, so a decimal comma must be read like a point.
    const Case cases[] = {
        {QStringList{u"--surface"_qs, u"sphere"_qs, u"--model"_qs, u"glossy"_qs} + StartSourceOptions,
         surface::Shape::Sphere, 256, inputs(reflectance::ModelGlossy)},
        {QStringList{u"--surface"_qs, u"vase"_qs, u"--size"_qs, u"128"_qs, u"--model"_qs, u"matte"_qs,
                     u"--quantize"_qs} + StartSourceOptions,
         surface::Shape::Vase, 128, inputs(reflectance::ModelMatte, 0, 1, true)},
        {QStringList{u"--surface"_qs, u"hills"_qs, u"--size"_qs, u"96"_qs, u"--model"_qs, u"rocky"_qs,
                     u"--noise"_qs, u"0,01"_qs, u"--seed"_qs, u"3"_qs} + StartSourceOptions,
         surface::Shape::Hills, 96, inputs(reflectance::ModelRocky, 0.01, 3)},
        {QStringList{u"--surface"_qs, u"cone"_qs, u"--size"_qs, u"80"_qs, u"--model"_qs, u"glossy"_qs,
                     u"--s"_qs, u"0.3"_qs, u"--n"_qs, u"8"_qs, u"--source"_qs, u"25:10"_qs, u"--source"_qs,
                     u"-20:25"_qs, u"--source"_qs, u"5:-30"_qs},
         surface::Shape::Cone, 80, paint},
        {QStringList{u"--surface"_qs, u"vase"_qs, u"--size"_qs, u"96"_qs, u"--model"_qs, u"matte"_qs, u"--noise"_qs,
                     u"0.01"_qs, u"--seed"_qs, u"2"_qs} + StartSourceOptions + more,
         surface::Shape::Vase, 96, five},
        {QStringList{u"--surface"_qs, u"sphere"_qs, u"--size"_qs, u"64"_qs, u"--model"_qs, u"rocky"_qs} +
             StartSourceOptions + more +
             QStringList{u"--source"_qs, u"10:40"_qs, u"--source"_qs, u"-15:-5"_qs, u"--source"_qs, u"25:-40"_qs},
         surface::Shape::Sphere, 64, eight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(str(c.options.join(u' ')));
        QTemporaryDir dir;
        const QString png = dir.filePath(u"normals.png"_qs), csv = dir.filePath(u"values.csv"_qs);
        // One run writes both files: the picture through -o and the values through --normals-out.
        const Outcome run = runProgram(QStringList{u"recover"_qs} + c.options +
                                       QStringList{u"-o"_qs, png, u"--normals-out"_qs, csv});
        // An assertion and not an expectation, since the checks below read files that a failed run
        // does not leave.
        ASSERT_EQ(run.status, 0) << str(run.err);
        EXPECT_TRUE(run.err.isEmpty()) << str(run.err);

        const surface::HeightField field = surface::BuiltInField(c.shape, c.side, 1);
        const StereoImages images = ImageUnder(field, c.in);
        const Recovery r = Recover(images, c.in);
        // The whole of the output is compared: one summary line and its newline, with no line
        // about heights because --integrate is not given.
        EXPECT_EQ(run.out, SummaryLine(r.summary) + u'\n');
        EXPECT_TRUE(run.out.startsWith(u"recovered "_qs));
        QImage written;
        ASSERT_TRUE(written.load(png, "PNG"));
        // QImage's comparison takes images of different formats as different, and the PNG reader
        // chooses a format of its own, so the loaded picture is converted before it is compared.
        EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), RecoveredNormalImage(r));
        EXPECT_EQ(contentOf(csv), RecoveryValuesCsv(images, r));

        // -o FILE.csv writes the same values.
        const QString alone = dir.filePath(u"alone.csv"_qs);
        // The second run repeats the case without --normals-out; here the ending of the -o file
        // alone asks for values instead of a picture.
        const Outcome values = runProgram(QStringList{u"recover"_qs} + c.options + QStringList{u"-o"_qs, alone});
        ASSERT_EQ(values.status, 0) << str(values.err);
        EXPECT_EQ(contentOf(alone), contentOf(csv));
    }
}

// Reads the file cell by cell against the field instead of against RecoveryValuesCsv, so that a
// mistake in the core's own writer shows here even though the byte comparison of the test above
// would pass.
TEST(CommandLineRecover, TheValuesNameEveryPixelOfTheSurface)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"v.csv"_qs);
    const Outcome run = runProgram(QStringList{u"recover"_qs, u"--surface"_qs, u"sphere"_qs, u"--size"_qs, u"64"_qs,
                                               u"--model"_qs, u"matte"_qs, u"-o"_qs, csv} + StartSourceOptions);
    ASSERT_EQ(run.status, 0) << str(run.err);
    const QList<QByteArray> lines = contentOf(csv).split('\n');
    // The header, at least one row, and the empty piece that split leaves after the last newline.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "x,y,p,q,p_true,q_true,error_deg,status");
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 64, 1);
    std::size_t listed = 0;
    for (qsizetype k = 1; k < lines.size(); ++k) {
        // The newline that ends the last row gives one empty piece at the end, which is no row.
        if (lines[k].isEmpty())
            continue;
        const QList<QByteArray> cells = lines[k].split(',');
        ASSERT_EQ(cells.size(), 8) << lines[k].constData();
        const int x = cells[0].toInt(), y = cells[1].toInt();
        // Rows outside the surface are not allowed, so this stops at the first one. The field is
        // addressed by column and then row, as the file lists them.
        ASSERT_TRUE(field.inside[field.at(x, y)]) << lines[k].constData();
        // The true orientation as the field has it, read back to the same float.
        EXPECT_EQ(cells[4].toFloat(), field.p[field.at(x, y)]);
        EXPECT_EQ(cells[5].toFloat(), field.q[field.at(x, y)]);
        // Without noise or quantisation a matte pixel is either recovered or unlit here; the other
        // outcomes that the summary counts, ambiguous and no fit, would fail the next check.
        const bool recovered = cells[7] == "recovered";
        EXPECT_TRUE(recovered || cells[7] == "unlit") << lines[k].constData();
        // The recovered slope and the error are blank exactly where nothing was recovered, whereas
        // the true slopes above stand in each row.
        EXPECT_EQ(cells[2].isEmpty(), !recovered);
        EXPECT_EQ(cells[6].isEmpty(), !recovered);
        if (recovered) {
            // In degrees. The images are exact up to rounding, so the recovered normal may differ
            // from the true one by no more than rounding leaves.
            EXPECT_LT(cells[6].toDouble(), 1e-9);
        }
        ++listed;
    }
    // The mask marks a pixel of the surface with 1. Together with the check that a row lies
    // inside, the equal count ties the rows to the surface and shows that unlit pixels are listed
    // too.
    EXPECT_EQ(listed, std::size_t(std::count(field.inside.begin(), field.inside.end(), 1)));
}

// A refused command line must end with status 2, explain itself on the error output, print nothing
// else and write no picture. A run that starts and then fails ends with 1 instead, as other tests
// here check.
TEST(CommandLineRecover, BadSourcesAndNumbersAreRefusedWithStatusTwo)
{
    // The sources are bare A:B values, before which the loop puts --source; more goes at the end
    // of the command as it stands; says is a part of the expected message, not the whole.
    struct Bad {
        QStringList sources;
        QStringList more;
        const char *says;
    };
    // The messages count sources from 1. The value 390:20 is 30:20 after a full turn, yet it is
    // refused for its range and not as a repeat. The seed's bounds are tried one step outside on
    // both sides, 0 and 1073741825, and the number of sources likewise with 2 and 13. The loop's
    // command already has --surface and --model, so the cases that add one of them give it twice.
    const Bad cases[] = {
        {{u"30:20"_qs, u"30:20"_qs, u"0:-35"_qs}, {}, "sources 1 and 2 shine from the same direction"},
        // Angles from -90 to 90 only, as the window takes them: no angle stands for another.
        {{u"30:20"_qs, u"-30:20"_qs, u"390:20"_qs}, {},
         "invalid value '390:20' for --source: an angle must lie strictly between -90 and 90 degrees"},
        {{u"180:0"_qs, u"-30:20"_qs, u"0:-35"_qs}, {}, "invalid value '180:0' for --source: an angle must lie"},
        {{u"30:20"_qs, u"-30:90"_qs, u"0:-35"_qs}, {}, "invalid value '-30:90' for --source: an angle must lie"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-90"_qs}, {}, "invalid value '0:-90' for --source: an angle must lie"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs}, {u"--noise"_qs, u"1.01"_qs}, "for --noise: SIGMA must be 0 to 1"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs}, {u"--noise"_qs, u"1e308"_qs}, "for --noise: SIGMA must be 0 to 1"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs}, {u"--seed"_qs, u"0"_qs},
         "invalid value '0' for --seed: expected a whole number from 1 to 1073741824"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs}, {u"--seed"_qs, u"1073741825"_qs}, "from 1 to 1073741824"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs}, {u"--model"_qs, u"rocky"_qs},
         "--model is given more than once; it takes one value"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs}, {u"--surface"_qs, u"vase"_qs},
         "--surface is given more than once; it takes one value"},
        {{u"30:0"_qs, u"-30:0"_qs, u"10:0"_qs}, {}, "lie in one plane"},
        {{u"10:10"_qs, u"-20:-20"_qs, u"35:35"_qs}, {}, "lie in one plane"},
        {{u"30:20"_qs, u"-30:20"_qs}, {}, "expected --source A:B 3 to 12 times, not 2"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs, u"10:10"_qs, u"-10:10"_qs, u"20:-20"_qs, u"-20:-20"_qs, u"40:0"_qs,
          u"-40:0"_qs, u"0:40"_qs, u"0:-40"_qs, u"15:30"_qs, u"-15:30"_qs},
         {}, "expected --source A:B 3 to 12 times, not 13"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs, u"-30:20"_qs}, {}, "sources 2 and 4 shine from the same direction: "
                                                                         "different sources are needed"},
        {{u"30:0"_qs, u"-30:0"_qs, u"10:0"_qs, u"60:0"_qs}, {}, "the directions of all the sources lie in one plane"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0"_qs}, {}, "invalid value '0' for --source: expected A:B"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:x"_qs}, {}, "invalid value '0:x' for --source: not a number"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs}, {u"--noise"_qs, u"-0.1"_qs}, "for --noise: SIGMA must be 0"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs}, {u"--seed"_qs, u"1.5"_qs}, "for --seed: expected a whole number"},
        {{u"30:20"_qs, u"-30:20"_qs, u"0:-35"_qs}, {u"--normals-out"_qs, u"n.png"_qs}, "expected a FILE.csv"},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.says);
        QTemporaryDir dir;
        const QString png = dir.filePath(u"n.png"_qs);
        // Apart from its sources this command is complete and valid, so what is refused comes from
        // the case.
        QStringList arguments{u"recover"_qs, u"--surface"_qs, u"sphere"_qs, u"--model"_qs, u"matte"_qs, u"-o"_qs, png};
        for (const QString &source : c.sources)
            arguments << u"--source"_qs << source;
        const Outcome run = runProgram(arguments + c.more);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.startsWith(u"velinora: "_qs)) << str(run.err);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << str(run.err);
        EXPECT_TRUE(run.out.isEmpty());
        // The refusal comes before any output file is made.
        EXPECT_FALSE(QFile::exists(png));
    }
}

// Three runs share one path for the values: first with no file there, then with an older file,
// each time with a picture that cannot be written, and last with both paths good.
TEST(CommandLineRecover, TwoFilesAreWrittenBothOrNeither)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"values.csv"_qs);
    const QStringList recover = QStringList{u"recover"_qs, u"--surface"_qs, u"sphere"_qs, u"--size"_qs, u"64"_qs,
                                            u"--model"_qs, u"matte"_qs, u"--normals-out"_qs, csv} +
                                StartSourceOptions;
    // The figure's folder does not exist: the values are not left behind.
    const QString nowhere = dir.filePath(u"missing/normals.png"_qs);
    // The arguments themselves are in order and the failure comes from writing, hence status 1 and
    // the system's own reason in the message.
    Outcome run = runProgram(recover + QStringList{u"-o"_qs, nowhere});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(u"No such file or directory"_qs)) << str(run.err);
    // The summary is held back as well: a run that could not deliver its files prints no figures.
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(csv));

    // An older file of values is put back as it was.
    {
        // The block ends the life of the QFile, which closes it and flushes the text to disk
        // before the program starts.
        QFile old(csv);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older values\n");
    }
    run = runProgram(recover + QStringList{u"-o"_qs, nowhere});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(contentOf(csv), "older values\n");

    const QString png = dir.filePath(u"normals.png"_qs);
    // The older values are still there from the step before, so this run also shows that a success
    // replaces them.
    run = runProgram(recover + QStringList{u"-o"_qs, png});
    ASSERT_EQ(run.status, 0) << str(run.err);
    EXPECT_TRUE(contentOf(csv).startsWith("x,y,p,q,p_true,q_true,error_deg,status\n"));
    EXPECT_TRUE(QFile::exists(png));
}

// Like Case, with what --integrate adds. method and fromTrue must say the same as the options;
// file is a bare name whose ending chooses the format of the heights.
struct Integrating {
    QStringList options;
    surface::Shape shape;
    int side;
    StereoInputs in;
    Integration method;
    bool fromTrue;
    const char *file;
};

// Repeats the program's work in this process, from the images through the slopes to the heights,
// then compares the two printed lines and the bytes of the written file.
TEST(CommandLineRecover, IntegrateWritesTheCoresHeightsAndTheirErrorLine)
{
    // Between them the cases use the three methods and the four formats. The name pyramid.PLY
    // shows that the ending is taken in capitals too, and --from-true-gradients stands once after
    // --integrate and once before it, as their order must not matter.
    const Integrating cases[] = {
        {{u"--surface"_qs, u"vase"_qs, u"--size"_qs, u"64"_qs, u"--model"_qs, u"matte"_qs, u"--integrate"_qs,
          u"mask"_qs},
         surface::Shape::Vase, 64, inputs(reflectance::ModelMatte), Integration::Mask, false, "vase.obj"},
        {{u"--surface"_qs, u"hills"_qs, u"--size"_qs, u"64"_qs, u"--model"_qs, u"glossy"_qs, u"--integrate"_qs,
          u"dct"_qs},
         surface::Shape::Hills, 64, inputs(reflectance::ModelGlossy), Integration::Dct, false, "hills.png"},
        {{u"--surface"_qs, u"sphere"_qs, u"--size"_qs, u"64"_qs, u"--model"_qs, u"rocky"_qs, u"--integrate"_qs,
          u"fft"_qs, u"--from-true-gradients"_qs},
         surface::Shape::Sphere, 64, inputs(reflectance::ModelRocky), Integration::Fft, true, "sphere.csv"},
        {{u"--surface"_qs, u"cone"_qs, u"--size"_qs, u"72"_qs, u"--model"_qs, u"matte"_qs, u"--noise"_qs,
          u"0.01"_qs, u"--seed"_qs, u"3"_qs, u"--integrate"_qs, u"dct"_qs},
         surface::Shape::Cone, 72, inputs(reflectance::ModelMatte, 0.01, 3), Integration::Dct, false, "cone.ply"},
        {{u"--surface"_qs, u"pyramid"_qs, u"--size"_qs, u"64"_qs, u"--model"_qs, u"matte"_qs, u"--quantize"_qs,
          u"--from-true-gradients"_qs, u"--integrate"_qs, u"mask"_qs},
         surface::Shape::Pyramid, 64, inputs(reflectance::ModelMatte, 0, 1, true), Integration::Mask, true,
         "pyramid.PLY"},
        {{u"--surface"_qs, u"vase"_qs, u"--size"_qs, u"64"_qs, u"--model"_qs, u"matte"_qs, u"--integrate"_qs,
          u"fft"_qs},
         surface::Shape::Vase, 64, inputs(reflectance::ModelMatte), Integration::Fft, false, "vase.csv"},
    };
    for (const Integrating &c : cases) {
        SCOPED_TRACE(str(c.options.join(u' ')));
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        const Outcome run = runProgram(QStringList{u"recover"_qs} + c.options + StartSourceOptions +
                                       QStringList{u"-o"_qs, path});
        ASSERT_EQ(run.status, 0) << str(run.err);
        EXPECT_TRUE(run.err.isEmpty()) << str(run.err);

        const surface::HeightField field = surface::BuiltInField(c.shape, c.side, 1);
        // Needed even when the heights come from the true slopes, because the program prints the
        // summary of the recovery in that case as well.
        const Recovery r = Recover(ImageUnder(field, c.in), c.in);
        // The recovered slopes carry the errors of noise, quantisation and unlit pixels into the
        // heights; the true ones leave those of the integration method.
        const Integrated integrated = Integrate(c.fromTrue ? TrueGradients(field) : RecoveredGradients(r, field),
                                                c.method);
        const HeightMap truth = TrueHeights(field);
        // The mask passed here is that of the true heights, so the error is taken over the
        // surface's domain whichever method filled the map.
        const HeightError error = Compare(truth.z, integrated.heights.z, truth.inside);
        EXPECT_EQ(run.out, SummaryLine(r.summary) + u'\n' + HeightErrorLine(c.method, error) + u'\n');
        // Section 1 onwards is what follows the first newline, that is the heights line. This pins
        // its wording, which the comparison with HeightErrorLine alone would let change on both
        // sides together.
        EXPECT_TRUE(run.out.section(u'\n', 1).startsWith(u"heights ("_qs + IntegrationName(c.method) + u"): rms "_qs))
            << str(run.out);
        // HeightFormatOf may find no format; dereferencing its result is right here since each
        // name in the table has an ending it knows.
        EXPECT_EQ(contentOf(path), HeightBytes(integrated.heights, *HeightFormatOf(path)));
    }
}

// A mesh's vertices and triangles as a reader takes them from the file.
struct ParsedMesh {
    // In the order of the file, which is the order the faces count in.
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<long, 3>> faces; // from 0
};

// Takes blank lines, comments, v and f lines; another kind of line fails the test. The checks are
// EXPECT ones because an ASSERT needs a function that returns nothing, and value() gives an empty
// word where [] would go past the end of a short line.
ParsedMesh parseObj(const QByteArray &obj)
{
    ParsedMesh mesh;
    for (const QByteArray &line : obj.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words[0] == "v") {
            EXPECT_EQ(words.size(), 4) << line.constData();
            mesh.vertices.push_back({words.value(1).toDouble(), words.value(2).toDouble(), words.value(3).toDouble()});
        } else if (words[0] == "f") {
            EXPECT_EQ(words.size(), 4) << line.constData();
            // OBJ counts vertices from 1, so "f 1 2 3" becomes 0, 1, 2.
            mesh.faces.push_back({words.value(1).toLong() - 1, words.value(2).toLong() - 1, words.value(3).toLong() - 1});
        } else {
            EXPECT_TRUE(words[0].isEmpty() || words[0].startsWith('#')) << line.constData();
        }
    }
    return mesh;
}

// Reads the text form of PLY: the header for the two counts, then as many lines of vertices and of
// faces, told apart by their position alone.
ParsedMesh parsePly(const QByteArray &ply)
{
    ParsedMesh mesh;
    const qsizetype end = ply.indexOf("end_header\n");
    EXPECT_GT(end, 0);
    const QList<QByteArray> header = ply.left(end).split('\n');
    EXPECT_EQ(header.value(0), "ply");
    EXPECT_EQ(header.value(1), "format ascii 1.0");
    // They start at -1 so that a missing element line is not taken for a count of zero.
    long vertices = -1, faces = -1;
    for (const QByteArray &line : header) {
        // The text after the prefix is the count: "element vertex " has 15 characters and "element
        // face " 13, so "element vertex 900" gives 900. The offsets must change with the prefixes.
        if (line.startsWith("element vertex "))
            vertices = line.mid(15).toLong();
        else if (line.startsWith("element face "))
            faces = line.mid(13).toLong();
    }
    EXPECT_TRUE(header.contains("property float x") && header.contains("property float y") &&
                header.contains("property float z"));
    EXPECT_TRUE(header.contains("property list uchar int vertex_indices"));
    // Skips the 11 characters of "end_header" and its newline, so the body begins at the first
    // vertex.
    QList<QByteArray> body = ply.mid(end + 11).split('\n');
    // Drops the empty piece after the final newline, which would otherwise count as one line too
    // many. An empty line anywhere else stays and fails the count.
    if (!body.isEmpty() && body.back().isEmpty())
        body.removeLast();
    EXPECT_EQ(body.size(), vertices + faces);
    for (qsizetype k = 0; k < body.size(); ++k) {
        // Split at single spaces without tidying them first, so a doubled space shows as an extra
        // word and fails the check of the size.
        const QList<QByteArray> words = body[k].split(' ');
        if (k < vertices) {
            EXPECT_EQ(words.size(), 3) << body[k].constData();
            mesh.vertices.push_back({words.value(0).toDouble(), words.value(1).toDouble(), words.value(2).toDouble()});
        } else {
            EXPECT_EQ(words.size(), 4) << body[k].constData();
            // A PLY face begins with its number of corners; the three indices after it already
            // count from 0, unlike those of OBJ.
            EXPECT_EQ(words.value(0), "3");
            mesh.faces.push_back({words.value(1).toLong(), words.value(2).toLong(), words.value(3).toLong()});
        }
    }
    return mesh;
}

// Counts the pixels and blocks of the domain from the field itself, then reads back what the
// program wrote in both mesh formats and checks the counts, the places of the vertices and the way
// the triangles turn.
TEST(CommandLineRecover, IntegratedMeshesParseToTheDomainsPixelsAndQuads)
{
    const int side = 64;
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Vase, side, 1);
    // One vertex per pixel of the vase, two triangles per 2 x 2 block of them.
    std::size_t pixels = 0, blocks = 0;
    // A full square of 3 x 3 pixels would give 9 vertices, 4 blocks and so 8 triangles. The bounds
    // are tested first in the sum for blocks, because the pixels to the right and below do not
    // exist in the last column and row.
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            pixels += field.inside[field.at(c, r)];
            blocks += r + 1 < side && c + 1 < side && field.inside[field.at(c, r)] && field.inside[field.at(c + 1, r)] &&
                      field.inside[field.at(c, r + 1)] && field.inside[field.at(c + 1, r + 1)];
        }
    }
    // Without a single block the checks of the faces below would pass on an empty mesh.
    ASSERT_GT(blocks, 0u);
    const StereoInputs in = inputs(reflectance::ModelMatte);
    // The heights the files should hold, computed once for both formats with the same inputs and
    // method as the command below.
    const HeightMap heights = Integrate(RecoveredGradients(Recover(ImageUnder(field, in), in), field),
                                        Integration::Mask).heights;
    QTemporaryDir dir;
    for (const char *name : {"vase.obj", "vase.ply"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        const Outcome run = runProgram(QStringList{u"recover"_qs, u"--surface"_qs, u"vase"_qs, u"--size"_qs,
                                                   QString::number(side), u"--model"_qs, u"matte"_qs,
                                                   u"--integrate"_qs, u"mask"_qs, u"-o"_qs, path} +
                                       StartSourceOptions);
        ASSERT_EQ(run.status, 0) << str(run.err);
        const bool obj = path.endsWith(u".obj"_qs);
        const ParsedMesh mesh = obj ? parseObj(contentOf(path)) : parsePly(contentOf(path));
        // Must stop the test on a mismatch: the loop below takes one vertex for each pixel inside
        // and would run past the end of a shorter list.
        ASSERT_EQ(mesh.vertices.size(), pixels);
        EXPECT_EQ(mesh.faces.size(), 2 * blocks);
        // The vertices in row order at the pixels' centres, y up, with their heights.
        const double tolerance = obj ? 1e-15 : 1e-7;
        std::size_t v = 0;
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                if (!field.inside[field.at(c, r)])
                    continue;
                // The picture spans -0.5 to 0.5 on both axes. With a side of 64, column 0 lies at
                // 0.5 / 64 - 0.5 = -0.4921875 and column 63 at 0.4921875; row 0 lies at y =
                // 0.4921875, the top.
                EXPECT_NEAR(mesh.vertices[v][0], (c + 0.5) / side - 0.5, tolerance);
                EXPECT_NEAR(mesh.vertices[v][1], 0.5 - (r + 0.5) / side, tolerance);
                EXPECT_NEAR(mesh.vertices[v][2], heights.z[heights.at(c, r)], tolerance);
                ++v;
            }
        }
        // Every triangle names three vertices and faces up: counter-clockwise seen from above.
        for (const auto &f : mesh.faces) {
            // Checked before the indices are used just below, so a bad index ends the test instead
            // of reading outside the list.
            for (const long k : f)
                ASSERT_TRUE(k >= 0 && k < long(mesh.vertices.size())) << k;
            const auto &a = mesh.vertices[std::size_t(f[0])], &b = mesh.vertices[std::size_t(f[1])],
                       &d = mesh.vertices[std::size_t(f[2])];
            // Twice the signed area of the triangle seen along z. For a = (0, 0), b = (1, 0), d =
            // (0, 1) it is 1 * 1 - 0 * 0 = 1; with b and d exchanged it is -1. A triangle without
            // area gives 0 and fails as well.
            EXPECT_GT((b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]), 0);
        }
    }
}

// Checks how the options about heights depend on one another and on the ending of the file, with
// the same rules for a refusal: status 2, a message, no output and no file.
TEST(CommandLineRecover, IntegrateRefusals)
{
    struct Bad {
        QStringList options;
        const char *file;
        const char *says;
    };
    // The endings allowed depend on --integrate: .obj and .ply are accepted with it and refused
    // without it. The first two cases use endings that are good for a plain recovery, so
    // --from-true-gradients is what gets them refused.
    const Bad cases[] = {
        {{u"--from-true-gradients"_qs}, "h.png", "--from-true-gradients needs --integrate"},
        {{u"--from-true-gradients"_qs}, "h.csv", "--from-true-gradients needs --integrate"},
        {{u"--integrate"_qs, u"spline"_qs}, "h.obj", "invalid value 'spline' for --integrate: expected fft|dct|mask"},
        {{u"--integrate"_qs, u"dct"_qs}, "h.svg", "FILE must end in .png or .csv or .obj or .ply"},
        {{}, "h.obj", "FILE must end in .png or .csv"},
        {{}, "h.ply", "FILE must end in .png or .csv"},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.says);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        const Outcome run = runProgram(QStringList{u"recover"_qs, u"--surface"_qs, u"sphere"_qs, u"--size"_qs, u"64"_qs,
                                                   u"--model"_qs, u"matte"_qs, u"-o"_qs, path} +
                                       StartSourceOptions + c.options);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.startsWith(u"velinora: "_qs)) << str(run.err);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << str(run.err);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(CommandLineRecover, NoRecoveredPixelLeavesNoHeights)
{
    // A ramp so steep that the sources on its back light none of it.
    QTemporaryDir dir;
    // The grey rises by 4 a column, from 0 to 4 * 63 = 252, which still fits a byte. The slope
    // then runs one way over the whole picture, and --height-scale 1000 makes it steep.
    QImage ramp(64, 64, QImage::Format_Grayscale8);
    for (int r = 0; r < ramp.height(); ++r)
        for (int c = 0; c < ramp.width(); ++c)
            ramp.scanLine(r)[c] = uchar(4 * c);
    const QString surface = dir.filePath(u"ramp.png"_qs);
    ASSERT_TRUE(ramp.save(surface, "PNG"));
    // Here --surface takes the path of a picture instead of the name of a built-in shape.
    const QStringList recover = QStringList{u"recover"_qs, u"--surface"_qs, surface, u"--height-scale"_qs,
                                            u"1000"_qs, u"--model"_qs, u"matte"_qs, u"--integrate"_qs, u"mask"_qs} +
                                StartSourceOptions;
    const QString path = dir.filePath(u"ramp.obj"_qs), values = dir.filePath(u"values.csv"_qs);
    for (const char *language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        const Outcome run = runProgram(recover + QStringList{u"--language"_qs, QString::fromLatin1(language),
                                                             u"--normals-out"_qs, values, u"-o"_qs, path});
        EXPECT_EQ(run.status, 1);
        // The message is compared whole and in both languages. The string_view makes this a
        // comparison of text; two plain pointers would be compared by address.
        EXPECT_EQ(run.err, language == std::string_view("en")
                               ? u"velinora: No pixel of the domain was recovered: there is nothing to integrate.\n"_qs
                               : u"velinora: Ни один пиксель области не восстановлен: интегрировать нечего.\n"_qs);
        EXPECT_TRUE(run.out.isEmpty()) << str(run.out);
        EXPECT_FALSE(QFile::exists(path));
        // The values could have been written, as they do not need the heights, but the run that
        // fails to integrate must leave neither file.
        EXPECT_FALSE(QFile::exists(values));
    }
    // The true slopes of the same ramp integrate.
    const Outcome run = runProgram(recover + QStringList{u"--from-true-gradients"_qs, u"-o"_qs, path});
    ASSERT_EQ(run.status, 0) << str(run.err);
    EXPECT_TRUE(run.out.startsWith(u"recovered 0 of 4096 pixels (unlit 4096, ambiguous 0, no fit 0); no angular error\nheights (mask): rms "_qs))
        << str(run.out);
    EXPECT_TRUE(QFile::exists(path));
}

// Holds the help text to the options that recover takes and to its layout, and the general help to
// its mention of recover.
TEST(CommandLineRecover, HelpNamesEveryOption)
{
    const Outcome run = runProgram({u"recover"_qs, u"--help"_qs});
    ASSERT_EQ(run.status, 0);
    // The space after --s and --n is part of what is looked for: without it --size or --noise
    // would satisfy the search.
    for (const char *option : {"--surface", "--size", "--height-scale", "--model", "--s ", "--n ", "--source A:B",
                               "--noise SIGMA", "--seed K", "--quantize", "--normals-out FILE.csv", "--integrate METHOD",
                               "--from-true-gradients", "-o, --output", "FILE.obj|FILE.ply",
                               "heights (METHOD): rms R (S% of range), max X"})
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(option))) << option;
    // Keeps the text within 79 columns, so that a terminal of 80 does not wrap it.
    for (const QString &line : run.out.split(u'\n'))
        EXPECT_LE(line.size(), 79) << str(line);
    const QString usage = runProgram({u"--help"_qs}).out;
    EXPECT_TRUE(usage.contains(u"velinora recover --surface"_qs));
    EXPECT_TRUE(usage.contains(u"--integrate fft|dct|mask"_qs));
}

} // namespace

// --- the two files of --normals-out, all or nothing ---------------------------

namespace {

// Text that the program would not write itself, so that a file left alone can be told from one
// written anew.
const QByteArray OldValues = "older values\n";
const QByteArray OldFigure = "older figure\n";

// The mode is set after the content is written and the file closed, so it may deny access to its
// own writer, and chmod is not narrowed by the umask as the creation of a file is. A failed ASSERT
// leaves this function but not its caller.
void putFile(const QString &path, const QByteArray &content, mode_t mode = 0644)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << str(path);
    ASSERT_EQ(file.write(content), content.size());
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Hidden names are listed so that a temporary file beginning with a dot is noticed, and System
// brings in links that lead nowhere, which QDir otherwise passes over. The names come sorted, so
// two lists can be compared directly.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What stands where the two files go, and how the run is made to fail.
struct Pair {
    // Also the last part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char *what;
    // Sets up the folders; the program's arguments after recover's own.
    QStringList (*arrange)(const QString &values, const QString &figures);
    // Changes the child before it starts; may be none.
    void (*child)();
    // Ended by SIGTERM while the figure's temporary file is synced.
    bool interrupted;
};

// GoogleTest finds this through the namespace of Pair and prints the case by its name; without it
// the bytes of the struct would be shown.
void PrintTo(const Pair &pair, std::ostream *os) { *os << pair.what; }

// Runs in the child between fork and exec. The group goes first, since a process that has given up
// its user may no longer change its group. On failure the child must not go on as the user it was;
// _exit leaves at once without running the exit handlers copied from the parent, and 99 is no
// status that a case expects. Changing to another user takes the rights of root.
void asNobody()
{
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(99);
}

// Does nothing and is not called: its address marks the case whose standard output goes to
// /dev/full, where writes fail as on a full disk.
void toFullOutput() {}

class TwoFiles : public ::testing::TestWithParam<Pair> {};

// The values and the figure in folders of their own, each with an older file
// (the values' one as the case has it); after the failure both are as they were
// and nothing stands beside them.
TEST_P(TwoFiles, AFailureOrAnInterruptLeavesBothAsTheyWere)
{
    const Pair &c = GetParam();
    QTemporaryDir valuesDir, figureDir, notes;
    // A QTemporaryDir is open to its owner alone, and one case runs the program as another user.
    // This comes before arrange, which may narrow the rights again.
    ASSERT_EQ(::chmod(QFile::encodeName(valuesDir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(figureDir.path()).constData(), 0777), 0);
    const QString values = valuesDir.filePath(u"values.csv"_qs);
    const QString figure = figureDir.filePath(u"normals.png"_qs);
    const QStringList more = c.arrange(values, figure);
    // The state to return to, taken once arrange has put the files in place and before the program
    // starts.
    const QStringList valuesBefore = entriesOf(valuesDir.path()), figureBefore = entriesOf(figureDir.path());
    const QByteArray valuesContent = contentOf(values);
    struct stat linkBefore = {};
    // lstat looks at the link itself. QFile and stat follow it, and for a link to no file they
    // would find nothing at all.
    const bool linked = ::lstat(QFile::encodeName(values).constData(), &linkBefore) == 0 && S_ISLNK(linkBefore.st_mode);

    const QStringList arguments = QStringList{u"recover"_qs, u"--surface"_qs, u"sphere"_qs, u"--size"_qs, u"64"_qs,
                                              u"--model"_qs, u"matte"_qs, u"--normals-out"_qs, values, u"-o"_qs,
                                              figure} +
                                  StartSourceOptions + more;
    const QString note = notes.filePath(u"stalled"_qs);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Taken out so that the program runs without a display even when the tests are started from a
    // desktop.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // The preloaded library learns which folder to watch and where to leave its note; once the
    // note exists the test takes the program to be held in the sync. The folder is given in its
    // canonical form, with links in the path resolved.
    if (c.interrupted) {
        env.insert(u"LD_PRELOAD"_qs, QStringLiteral(VELINORA_STALL_LIBRARY));
        env.insert(u"VELINORA_STALL_IN"_qs, QFileInfo(figureDir.path()).canonicalFilePath());
        env.insert(u"VELINORA_STALL_NOTE"_qs, note);
        // AddressSanitizer stops a program when another library is loaded ahead of its runtime, as
        // LD_PRELOAD does. The setting is appended, so options that are already in the environment
        // stay in force.
        env.insert(u"ASAN_OPTIONS"_qs, env.value(u"ASAN_OPTIONS"_qs) + u":verify_asan_link_order=0"_qs);
    }
    process.setProcessEnvironment(env);
    // The marker is asked for before the general branch, so that it chooses the output and is not
    // installed as a modifier.
    if (c.child == toFullOutput)
        process.setStandardOutputFile(u"/dev/full"_qs);
    else if (c.child)
        process.setChildProcessModifier(c.child);
    // Another user may not reach the build's folder (a checkout in a private
    // temporary folder): that user runs a copy of the program from one it can.
    QTemporaryDir reachable;
    QString program = QStringLiteral(VELINORA_PROGRAM);
    if (c.child == asNobody) {
        ASSERT_TRUE(reachable.isValid());
        const QString copy = reachable.filePath(u"velinora"_qs);
        ASSERT_TRUE(QFile::copy(program, copy));
        // Others need the execute right on the folder to reach the copy in it, and both the read
        // and the execute right on the copy are given to them below.
        ASSERT_TRUE(QFile::setPermissions(reachable.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                 | QFile::ReadOther | QFile::ExeOther));
        ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        program = copy;
    }
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForStarted());
    if (c.interrupted) {
        // Waits up to a minute for the note and looks every 5 ms, but gives up at once if the
        // program has ended by itself.
        const QDeadlineTimer deadline(60000);
        while (!QFile::exists(note) && process.state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(5);
        ASSERT_TRUE(QFile::exists(note)) << process.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    }
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    if (c.interrupted) {
        // Qt reports a process ended by a signal as CrashExit, with the signal's number as its
        // exit code. The program must therefore still die of SIGTERM after it has tidied up, and
        // not turn the interrupt into an ordinary exit.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(process.exitCode(), SIGTERM);
    } else {
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1) << str(err);
        EXPECT_TRUE(err.startsWith(u"velinora: "_qs)) << str(err);
    }
    // Equal lists mean that neither a temporary file nor a saved copy of the older one is left,
    // and that nothing has gone missing.
    EXPECT_EQ(entriesOf(valuesDir.path()), valuesBefore);
    EXPECT_EQ(entriesOf(figureDir.path()), figureBefore);
    if (linked) {
        struct stat linkAfter = {};
        ASSERT_EQ(::lstat(QFile::encodeName(values).constData(), &linkAfter), 0);
        EXPECT_TRUE(S_ISLNK(linkAfter.st_mode));
        // exists() follows the link, so it is false as long as nothing was written through it.
        EXPECT_FALSE(QFile::exists(values)) << "the link's target was made";
    } else {
        // The size is asked first, which needs no right to read the file. The mode is then opened
        // up so that the content can be compared.
        struct stat after = {};
        ASSERT_EQ(::stat(QFile::encodeName(values).constData(), &after), 0);
        EXPECT_GT(after.st_size, 0);
        ASSERT_EQ(::chmod(QFile::encodeName(values).constData(), 0644), 0);
        // Where the file was made unreadable the earlier reading may have come back empty, so that
        // case is compared with the text known to have been put there.
        EXPECT_EQ(contentOf(values), c.child == asNobody ? OldValues : valuesContent);
    }
    // In the case with a folder in the figure's place, that folder must still be there with
    // nothing put into it.
    if (QFileInfo(figure).isDir())
        EXPECT_TRUE(QDir(figure).isEmpty());
    else
        EXPECT_EQ(contentOf(figure), OldFigure);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLineRecover, TwoFiles,
    ::testing::Values(
        // Held in the sync of the figure once the values are whole.
        Pair{"Interrupted",
             [](const QString &values, const QString &figure) {
                 putFile(values, OldValues);
                 putFile(figure, OldFigure);
                 return QStringList{};
             },
             nullptr, true},
        // Values that their writer may not read, and a figure it may not replace.
        Pair{"UnreadableValuesFigureRefused",
             [](const QString &values, const QString &figure) {
                 // Mode 0200 with the owner changed to 65534: the user the program runs as may
                 // write the older values but not read them, so they cannot be saved by copying
                 // their content.
                 putFile(values, OldValues, 0200);
                 EXPECT_EQ(::chown(QFile::encodeName(values).constData(), 65534, 65534), 0);
                 // The figure is closed to writing, and the mode 0755 set on its folder just below
                 // takes back the 0777 of the test, so this user can neither write the file nor
                 // replace it by a new one.
                 putFile(figure, OldFigure, 0444);
                 EXPECT_EQ(::chmod(QFile::encodeName(QFileInfo(figure).path()).constData(), 0755), 0);
                 return QStringList{};
             },
             asNobody, false},
        // A link to no file as the values, and a folder where the figure goes.
        Pair{"DanglingLinkFigureRefused",
             [](const QString &values, const QString &figure) {
                 // The target is relative and so would lie beside the link, in the values' folder,
                 // where the comparison of the entries would show it too.
                 EXPECT_EQ(::symlink("nowhere.csv", QFile::encodeName(values).constData()), 0);
                 // A file cannot be renamed over a folder, so the figure cannot take its place.
                 EXPECT_TRUE(QDir().mkdir(figure));
                 return QStringList{};
             },
             nullptr, false},
        // The summary cannot be printed: it comes before the files are put in place.
        Pair{"SummaryNotPrinted",
             [](const QString &values, const QString &figure) {
                 putFile(values, OldValues);
                 putFile(figure, OldFigure);
                 return QStringList{};
             },
             toFullOutput, false}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace

namespace {

// One range per quantity: what the map's arithmetic refuses for render is
// refused for image and recover alike, with the same status and sentence.
TEST(CommandLineRecover, PaintTheMapCannotTakeFailsAsRenderFails)
{
    QTemporaryDir dir;
    // The value -3 is a well-formed number and passes the reading of the options; the refusal
    // comes from the arithmetic, hence status 1 and not 2.
    const QStringList paint{u"--model"_qs, u"glossy"_qs, u"--n"_qs, u"-3"_qs};
    // The same paint goes to the three commands; render needs no surface, and recover needs its
    // sources as well.
    const QStringList commands[] = {
        QStringList{u"render"_qs} + paint,
        QStringList{u"image"_qs, u"--surface"_qs, u"sphere"_qs, u"--size"_qs, u"64"_qs} + paint,
        QStringList{u"recover"_qs, u"--surface"_qs, u"sphere"_qs, u"--size"_qs, u"64"_qs} + paint +
            StartSourceOptions,
    };
    for (const QStringList &command : commands) {
        // The three commands share one target, which works because none of them may leave a file
        // there.
        const QString target = dir.filePath(u"out.png"_qs);
        const Outcome run = runProgram(command + QStringList{u"-o"_qs, target});
        EXPECT_EQ(run.status, 1) << str(command.front()) << ": " << str(run.err);
        EXPECT_EQ(str(run.err), "velinora: error 6: Переполнение\n") << str(command.front());
        EXPECT_TRUE(run.out.isEmpty()) << str(command.front());
        EXPECT_FALSE(QFile::exists(target)) << str(command.front());
    }
}

} // namespace

namespace {

// The heights of a flat file say a height scale that --height-scale takes.
TEST(CommandLineRecover, FlatHeightsReadBackThroughTheirDescription)
{
    QTemporaryDir dir;
    // A side of 1 is the smallest picture, a single pixel without neighbours to take a slope from;
    // 16 is an ordinary flat one.
    for (const int side : {1, 16}) {
        QImage flat(side, side, QImage::Format_Grayscale8);
        flat.fill(100);
        const QString file = dir.filePath(u"flat.png"_qs), heights = dir.filePath(u"heights.png"_qs);
        ASSERT_TRUE(flat.save(file, "PNG"));
        const Outcome run =
            runProgram(QStringList{u"recover"_qs, u"--surface"_qs, file, u"--model"_qs, u"matte"_qs, u"--integrate"_qs,
                                   u"mask"_qs, u"-o"_qs, heights} +
                       StartSourceOptions);
        ASSERT_EQ(run.status, 0) << str(run.err);
        const QString description = QImageReader(heights).text(u"Description"_qs);
        // Takes what follows the words "height scale " to the end of the text, so the number has
        // to be the last thing in the description.
        const QString k = description.section(u"height scale "_qs, 1);
        // Flat heights have no range from which to derive a scale, and 1 is what the file must
        // state for them.
        EXPECT_EQ(k, u"1"_qs) << str(description);
        // The text goes back to the program as it was read, so its written form must be one that
        // --height-scale accepts.
        const Outcome again = runProgram({u"image"_qs, u"--surface"_qs, heights, u"--height-scale"_qs, k,
                                          u"--model"_qs, u"matte"_qs, u"-o"_qs, dir.filePath(u"image.png"_qs)});
        EXPECT_EQ(again.status, 0) << str(again.err);
    }
}

} // namespace
