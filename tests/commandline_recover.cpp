// SPDX-License-Identifier: GPL-3.0-or-later
// velinora recover, the real program with no display: its figures equal the
// core's for the same inputs, bad sources refused with status 2, and the two
// files of --normals-out written both or neither.
#include "common.h"
#include "program.h"
#include "recovery/stereo.h"
#include "surface/surface.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace recovery;

const QStringList StartSourceOptions{u"--source"_qs, u"30:20"_qs, u"--source"_qs, u"-30:20"_qs,
                                     u"--source"_qs, u"0:-35"_qs};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Case {
    QStringList options;
    surface::Shape shape;
    int side;
    StereoInputs in;
};

StereoInputs inputs(reflectance::Model model, double noise = 0, uint32_t seed = 1, bool quantize = false)
{
    StereoInputs in;
    in.model = model;
    in.noise = noise;
    in.seed = seed;
    in.quantize = quantize;
    return in;
}

TEST(CommandLineRecover, FiguresEqualTheCoresForTheSameInputs)
{
    StereoInputs paint = inputs(reflectance::ModelGlossy);
    paint.s = 0.3f;
    paint.n = 8;
    paint.sources = {{{25, 10}, {-20, 25}, {5, -30}}};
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(str(c.options.join(u' ')));
        QTemporaryDir dir;
        const QString png = dir.filePath(u"normals.png"_qs), csv = dir.filePath(u"values.csv"_qs);
        const Outcome run = runProgram(QStringList{u"recover"_qs} + c.options +
                                       QStringList{u"-o"_qs, png, u"--normals-out"_qs, csv});
        ASSERT_EQ(run.status, 0) << str(run.err);
        EXPECT_TRUE(run.err.isEmpty()) << str(run.err);

        const surface::HeightField field = surface::BuiltInField(c.shape, c.side, 1);
        const StereoImages images = ImageUnder(field, c.in);
        const Recovery r = Recover(images, c.in);
        EXPECT_EQ(run.out, SummaryLine(r.summary) + u'\n');
        EXPECT_TRUE(run.out.startsWith(u"recovered "_qs));
        QImage written;
        ASSERT_TRUE(written.load(png, "PNG"));
        EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), RecoveredNormalImage(r));
        EXPECT_EQ(contentOf(csv), RecoveryValuesCsv(images, r));

        // -o FILE.csv writes the same values.
        const QString alone = dir.filePath(u"alone.csv"_qs);
        const Outcome values = runProgram(QStringList{u"recover"_qs} + c.options + QStringList{u"-o"_qs, alone});
        ASSERT_EQ(values.status, 0) << str(values.err);
        EXPECT_EQ(contentOf(alone), contentOf(csv));
    }
}

TEST(CommandLineRecover, TheValuesNameEveryPixelOfTheSurface)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"v.csv"_qs);
    const Outcome run = runProgram(QStringList{u"recover"_qs, u"--surface"_qs, u"sphere"_qs, u"--size"_qs, u"64"_qs,
                                               u"--model"_qs, u"matte"_qs, u"-o"_qs, csv} + StartSourceOptions);
    ASSERT_EQ(run.status, 0) << str(run.err);
    const QList<QByteArray> lines = contentOf(csv).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "x,y,p,q,p_true,q_true,error_deg,status");
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 64, 1);
    std::size_t listed = 0;
    for (qsizetype k = 1; k < lines.size(); ++k) {
        if (lines[k].isEmpty())
            continue;
        const QList<QByteArray> cells = lines[k].split(',');
        ASSERT_EQ(cells.size(), 8) << lines[k].constData();
        const int x = cells[0].toInt(), y = cells[1].toInt();
        ASSERT_TRUE(field.inside[field.at(x, y)]) << lines[k].constData();
        // The true orientation as the field has it, read back to the same float.
        EXPECT_EQ(cells[4].toFloat(), field.p[field.at(x, y)]);
        EXPECT_EQ(cells[5].toFloat(), field.q[field.at(x, y)]);
        const bool recovered = cells[7] == "recovered";
        EXPECT_TRUE(recovered || cells[7] == "unlit") << lines[k].constData();
        EXPECT_EQ(cells[2].isEmpty(), !recovered);
        EXPECT_EQ(cells[6].isEmpty(), !recovered);
        if (recovered) {
            EXPECT_LT(cells[6].toDouble(), 1e-9);
        }
        ++listed;
    }
    EXPECT_EQ(listed, std::size_t(std::count(field.inside.begin(), field.inside.end(), 1)));
}

TEST(CommandLineRecover, BadSourcesAndNumbersAreRefusedWithStatusTwo)
{
    struct Bad {
        QStringList sources;
        QStringList more;
        const char *says;
    };
    const Bad cases[] = {
        {{u"30:20"_qs, u"30:20"_qs, u"0:-35"_qs}, {}, "sources 1 and 2 shine from the same direction"},
        {{u"30:20"_qs, u"-30:20"_qs, u"390:20"_qs}, {}, "sources 1 and 3 shine from the same direction"},
        {{u"30:0"_qs, u"-30:0"_qs, u"10:0"_qs}, {}, "lie in one plane"},
        {{u"10:10"_qs, u"-20:-20"_qs, u"35:35"_qs}, {}, "lie in one plane"},
        {{u"30:20"_qs, u"-30:20"_qs}, {}, "expected --source A:B three times, not 2"},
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
        QStringList arguments{u"recover"_qs, u"--surface"_qs, u"sphere"_qs, u"--model"_qs, u"matte"_qs, u"-o"_qs, png};
        for (const QString &source : c.sources)
            arguments << u"--source"_qs << source;
        const Outcome run = runProgram(arguments + c.more);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.startsWith(u"velinora: "_qs)) << str(run.err);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << str(run.err);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFile::exists(png));
    }
}

TEST(CommandLineRecover, TwoFilesAreWrittenBothOrNeither)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"values.csv"_qs);
    const QStringList recover = QStringList{u"recover"_qs, u"--surface"_qs, u"sphere"_qs, u"--size"_qs, u"64"_qs,
                                            u"--model"_qs, u"matte"_qs, u"--normals-out"_qs, csv} +
                                StartSourceOptions;
    // The figure's folder does not exist: the values are not left behind.
    const QString nowhere = dir.filePath(u"missing/normals.png"_qs);
    Outcome run = runProgram(recover + QStringList{u"-o"_qs, nowhere});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(u"No such file or directory"_qs)) << str(run.err);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(csv));

    // An older file of values is put back as it was.
    {
        QFile old(csv);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older values\n");
    }
    run = runProgram(recover + QStringList{u"-o"_qs, nowhere});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(contentOf(csv), "older values\n");

    const QString png = dir.filePath(u"normals.png"_qs);
    run = runProgram(recover + QStringList{u"-o"_qs, png});
    ASSERT_EQ(run.status, 0) << str(run.err);
    EXPECT_TRUE(contentOf(csv).startsWith("x,y,p,q,p_true,q_true,error_deg,status\n"));
    EXPECT_TRUE(QFile::exists(png));
}

TEST(CommandLineRecover, HelpNamesEveryOption)
{
    const Outcome run = runProgram({u"recover"_qs, u"--help"_qs});
    ASSERT_EQ(run.status, 0);
    for (const char *option : {"--surface", "--size", "--height-scale", "--model", "--s ", "--n ", "--source A:B",
                               "--noise SIGMA", "--seed K", "--quantize", "--normals-out FILE.csv", "-o, --output"})
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(option))) << option;
    for (const QString &line : run.out.split(u'\n'))
        EXPECT_LE(line.size(), 79) << str(line);
    EXPECT_TRUE(runProgram({u"--help"_qs}).out.contains(u"velinora recover --surface"_qs));
}

} // namespace
