// SPDX-License-Identifier: GPL-3.0-or-later
// velinora sfs, the real program with no display: its line and its values
// are the core's for the same inputs, a file image with its mask and source
// vector, and bad input refused with status 2 and nothing written.
#include "common.h"
#include "program.h"
#include "reflectance/fieldvalues.h"
#include "sfs/sfs.h"
#include "surface/surface.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that can't be opened reads as empty, so a missing output fails both the comparison with
// the core's values and the check that a file has content.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Has to describe the same problem as VaseOptions: the vase at size 128, matte, source at 0:0,
// with singular and border heights known. The arguments 1, 0.5f and 16 have no option there, so
// they must agree with what the program uses when none is given. Change one side and the other has
// to follow.
sfs::Problem vaseUnderTheZenith()
{
    sfs::Problem problem =
        sfs::ProblemOf(surface::BuiltInField(surface::Shape::Vase, 128, 1),
                       reflectance::Lighting::of(reflectance::ModelMatte, 0, 0, 0.5f, 16));
    // The two flags together stand for the two --known options. This also fills problem.heights,
    // from which the file image test takes its first entry.
    sfs::AddKnownHeights(problem, sfs::KnownSingular | sfs::KnownBorder);
    return problem;
}

// Holds no -o, so each test appends its own output path.
const QStringList VaseOptions{u"sfs"_qs, u"--surface"_qs, u"vase"_qs, u"--size"_qs, u"128"_qs, u"--model"_qs,
                              u"matte"_qs, u"--source"_qs, u"0:0"_qs, u"--method"_qs, u"fmm"_qs,
                              u"--known"_qs, u"singular"_qs, u"--known"_qs, u"border"_qs};

TEST(CommandLineSfs, LineAndValuesAreTheCores)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"vase.csv"_qs);
    const Outcome run = runProgram(VaseOptions + QStringList{u"-o"_qs, csv});
    // Stops here on failure, with the program's error text, since a failed run leaves nothing
    // worth comparing.
    ASSERT_EQ(run.status, 0) << str(run.err);
    auto solver = sfs::Solve(sfs::Method::FastMarching, vaseUnderTheZenith());
    // One step matches the "1 iterations" in the line expected below, and it has to come before
    // ValuesCsv reads the solver.
    const sfs::Report report = solver->step(1);
    EXPECT_EQ(run.out, sfs::ReportLine(sfs::Method::FastMarching, report) + u'\n');
    // The comparison above would still pass if ReportLine changed, as both sides may change with
    // it. This pattern pins the wording, the order of the parts and the units on its own.
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        u"^fmm: 1 iterations, rms [0-9.]+% of range, mean angular error [0-9.]+°, brightness residual [0-9.e-]+\n$"_qs)))
        << str(run.out);
    EXPECT_EQ(contentOf(csv), sfs::ValuesCsv(*solver));
}

TEST(CommandLineSfs, HeightsGoToEveryKindOfFile)
{
    QTemporaryDir dir;
    // The options stay the same and only the suffix of the -o path differs from run to run.
    for (const QString &suffix : {u"png"_qs, u"obj"_qs, u"ply"_qs}) {
        const QString path = dir.filePath(u"vase."_qs + suffix);
        const Outcome run = runProgram(VaseOptions + QStringList{u"-o"_qs, path});
        EXPECT_EQ(run.status, 0) << str(run.err);
        EXPECT_FALSE(contentOf(path).isEmpty()) << str(suffix);
    }
    const QImage heights(dir.filePath(u"vase.png"_qs));
    // One pixel for each point of the 128 by 128 grid, in 16-bit grey.
    EXPECT_EQ(heights.size(), QSize(128, 128));
    EXPECT_EQ(heights.format(), QImage::Format_Grayscale16);
}

TEST(CommandLineSfs, AFileImageHasNoErrorParts)
{
    QTemporaryDir dir;
    // The same vase goes through files here, so the image, mask and known height all come from one
    // problem and fit each other.
    const sfs::Problem problem = vaseUnderTheZenith();
    QImage image(128, 128, QImage::Format_Grayscale8), mask(128, 128, QImage::Format_Grayscale8);
    for (int r = 0; r < 128; ++r) {
        for (int c = 0; c < 128; ++c) {
            const std::size_t i = problem.at(c, r);
            // Brightness from 0 to 1 is spread over the 8-bit range and rounded: 0.5 gives 127.5
            // and is stored as 128. A value above 1 would not fit in the uchar.
            image.scanLine(r)[c] = uchar(std::lround(255 * problem.image[i]));
            mask.scanLine(r)[c] = problem.inside[i] ? 255 : 0;
        }
    }
    ASSERT_TRUE(image.save(dir.filePath(u"image.png"_qs)) && mask.save(dir.filePath(u"mask.png"_qs)));
    // Fast marching is refused without known heights, and --known border is refused for an image
    // file, so one height is passed by hand as column:row:z. front() needs the list to be
    // non-empty.
    const sfs::KnownHeight top = problem.heights.front();
    const Outcome run = runProgram(
        {u"sfs"_qs, u"--image"_qs, dir.filePath(u"image.png"_qs), u"--mask"_qs, dir.filePath(u"mask.png"_qs),
         u"--source-vector"_qs, u"0:0:1"_qs, u"--model"_qs, u"matte"_qs, u"--method"_qs, u"fmm"_qs,
         u"--point"_qs, u"%1:%2:%3"_qs.arg(top.column).arg(top.row).arg(top.z), u"-o"_qs,
         dir.filePath(u"heights.csv"_qs)});
    ASSERT_EQ(run.status, 0) << str(run.err);
    // Anchored at the start and running straight from the iterations to the residual, so an rms or
    // angular error part in between would fail it.
    EXPECT_TRUE(run.out.contains(QRegularExpression(u"^fmm: 1 iterations, brightness residual [0-9.e-]+\n$"_qs)))
        << str(run.out);
    const QList<QByteArray> lines = contentOf(dir.filePath(u"heights.csv"_qs)).split('\n');
    // Splitting at the final newline leaves an empty last piece, so a header alone gives 2 pieces
    // and a header with one row gives 3.
    ASSERT_GT(lines.size(), 2);
    // With z_true and error_deg empty, a row has the form x,y,z,,p,q, which the next two checks
    // look for.
    EXPECT_EQ(lines[0], "x,y,z,z_true,p,q,error_deg");
    EXPECT_TRUE(lines[1].contains(",,")) << lines[1].constData(); // no true height
    EXPECT_TRUE(lines[1].endsWith(',')) << lines[1].constData();  // no error
}

// The arguments leave out --language and -o, which the loop adds. says is a fragment that the
// error text must contain, not the whole message.
struct Refusal {
    QStringList arguments;
    const char *says;
};

TEST(CommandLineSfs, BadInputIsRefusedWithStatusTwoAndNothingWritten)
{
    QTemporaryDir dir;
    QImage dark(32, 32, QImage::Format_Grayscale8), mask(32, 32, QImage::Format_Grayscale8),
        smaller(16, 16, QImage::Format_Grayscale8);
    // Black under a full mask of the same size leaves the brightness as the reason to refuse. The
    // 16 by 16 mask is for the size mismatch.
    dark.fill(0);
    mask.fill(255);
    smaller.fill(255);
    ASSERT_TRUE(dark.save(dir.filePath(u"dark.png"_qs)) && mask.save(dir.filePath(u"mask.png"_qs))
                && smaller.save(dir.filePath(u"small.png"_qs)));
    // Source and method are left to each case, while the file list below already has its method
    // and lacks the mask and source vector.
    const QStringList vase{u"sfs"_qs, u"--surface"_qs, u"vase"_qs, u"--size"_qs, u"64"_qs, u"--model"_qs, u"matte"_qs};
    const QStringList file{u"sfs"_qs, u"--image"_qs, dir.filePath(u"dark.png"_qs), u"--model"_qs, u"matte"_qs,
                           u"--method"_qs, u"tsai-shah"_qs};
    // Each case breaks one thing, so the fragment shows which check answered. For --point, 3:4
    // lacks its third part, while 0:0:1 is well formed but names a point off the vase.
    const std::vector<Refusal> cases{
        {vase + QStringList{u"--source"_qs, u"30:20"_qs, u"--method"_qs, u"fmm"_qs, u"--known"_qs, u"singular"_qs},
         "(0 ; 0)"},
        {vase + QStringList{u"--source"_qs, u"0:0"_qs, u"--method"_qs, u"fmm"_qs}, "heights of some points"},
        {vase + QStringList{u"--source"_qs, u"0:0"_qs, u"--method"_qs, u"horn"_qs}, "occluding boundary"},
        {vase + QStringList{u"--source"_qs, u"0:0"_qs, u"--method"_qs, u"simplex"_qs}, "--method"},
        {vase + QStringList{u"--source"_qs, u"0:0"_qs, u"--method"_qs, u"fmm"_qs, u"--known"_qs, u"all"_qs},
         "--known"},
        {vase + QStringList{u"--source"_qs, u"90:0"_qs, u"--method"_qs, u"lf"_qs}, "--source"},
        {vase + QStringList{u"--source"_qs, u"0:0"_qs, u"--method"_qs, u"fmm"_qs, u"--point"_qs, u"3:4"_qs},
         "--point"},
        {vase + QStringList{u"--source"_qs, u"0:0"_qs, u"--method"_qs, u"fmm"_qs, u"--point"_qs, u"0:0:1"_qs},
         "outside the surface"},
        {vase + QStringList{u"--source"_qs, u"0:0"_qs, u"--method"_qs, u"lf"_qs, u"--known"_qs, u"singular"_qs,
                            u"--iterations"_qs, u"0"_qs},
         "--iterations"},
        {vase + QStringList{u"--source"_qs, u"0:0"_qs, u"--method"_qs, u"lf"_qs, u"--known"_qs, u"singular"_qs,
                            u"--tolerance"_qs, u"-1"_qs},
         "--tolerance"},
        {vase + QStringList{u"--source"_qs, u"0:0"_qs, u"--source"_qs, u"0:0"_qs, u"--method"_qs, u"tsai-shah"_qs},
         "--source is given once"},
        {file + QStringList{u"--mask"_qs, dir.filePath(u"mask.png"_qs), u"--source-vector"_qs, u"0:0:1"_qs},
         "dark throughout"},
        {file + QStringList{u"--mask"_qs, dir.filePath(u"small.png"_qs), u"--source-vector"_qs, u"0:0:1"_qs},
         "the same size"},
        {file + QStringList{u"--mask"_qs, dir.filePath(u"mask.png"_qs), u"--source-vector"_qs, u"1:0:-1"_qs},
         "below the horizon"},
        {file + QStringList{u"--mask"_qs, dir.filePath(u"mask.png"_qs), u"--source-vector"_qs, u"0:0:1"_qs,
                            u"--known"_qs, u"border"_qs},
         "true shape"},
    };
    for (const Refusal &c : cases) {
        const QString out = dir.filePath(u"out.png"_qs);
        // The fragments are English, so the language is fixed. The output path is given so that a
        // file could be written if the refusal came too late.
        const Outcome run = runProgram(c.arguments + QStringList{u"--language"_qs, u"en"_qs, u"-o"_qs, out});
        EXPECT_EQ(run.status, 2) << str(c.arguments.join(u' ')) << ": " << str(run.err);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << str(run.err);
        EXPECT_TRUE(run.out.isEmpty());
        // The cases share this path and nothing removes the file, so one written by an early case
        // makes the later ones fail here too.
        EXPECT_FALSE(QFile::exists(out)) << str(c.arguments.join(u' '));
    }
}

} // namespace
