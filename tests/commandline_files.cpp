// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's figures as files: written whole or not at all (a full
// disk, a write cut short, an interrupt), what a save replaces, and what a
// PNG says about itself, down to drawing the same figure again from it.
#include "filetargets.h"
#include "program.h"
#include "support.h"

#include "app/mapdrawing.h"
#include "app/spherewindow.h"
#include "figures/figurefile.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using reflectance::ModelGlossy;

namespace {

const QString Render = QStringLiteral("render");
const QString Profile = QStringLiteral("profile");

// The whole text expected on standard error, closing newline included, since the tests compare it
// exactly. The reason is passed in because it is the system's own wording for some errors and a
// fixed phrase for others.
QString failedWrite(const QString &path, const QString &reason)
{
    return u"velinora: error 75: Ошибка доступа к пути/файлу: "_qs + path + u": "_qs + reason + u'\n';
}

// --- written whole or not at all --------------------------------------------------

struct Figure {
    // Also the suffix of the test's name, so it must be unique in the suite and hold only letters,
    // digits or underscores.
    const char *what;
    QStringList arguments;
    const char *name; // the existing file it is written over
};

// GoogleTest finds this by argument type, which needs it in the same namespace as Figure;
// otherwise a failure would show the struct's raw bytes.
void PrintTo(const Figure &figure, std::ostream *os) { *os << figure.what; }

class FailedWrite : public ::testing::TestWithParam<Figure> {};

// Each figure needs more than the one page the tmpfs has left.
TEST_P(FailedWrite, OnAFullDiskLeavesTheFileAsItWas)
{
    const Figure &c = GetParam();
    TinyDisk disk;
    // Mounting can be impossible for the user running the tests. That skips the case instead of
    // failing it.
    if (!disk.failure().isEmpty())
        GTEST_SKIP() << str(disk.failure());
    const QString name = QString::fromLatin1(c.name);
    const QString target = disk.filePath(name);
    keep(target);
    const Outcome run = runProgram(c.arguments + QStringList{u"-o"_qs, target});
    EXPECT_EQ(run.status, 1);
    // The reason must be that of a full disk. A failure for some other cause would also give
    // status 1, so the status alone proves little.
    EXPECT_EQ(str(run.err), str(failedWrite(target, qt_error_string(ENOSPC))));
    expectOnlyKept(disk.path(), name);
}

// The same where no tmpfs can be mounted: a limit on the size of the files
// the program writes.
TEST_P(FailedWrite, CutShortLeavesTheFileAsItWas)
{
    const Figure &c = GetParam();
    QTemporaryDir dir;
    const QString name = QString::fromLatin1(c.name);
    const QString target = dir.filePath(name);
    keep(target);
    const Outcome run = runProgram(c.arguments + QStringList{u"-o"_qs, target}, [](QProcess &process) {
        // Runs in the child between fork and exec, so the limit binds the program and not the test
        // process. Only async-signal-safe calls belong here.
        process.setChildProcessModifier([] {
            // The default action of SIGXFSZ ends the process. An ignored signal stays ignored
            // across exec, so the program lives on and sees its write fail with EFBIG.
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered; the hard one is passed back as getrlimit gave it. A
            // figure must be larger than 4096 bytes to meet the limit, so a new case with a
            // smaller output would be saved and fail the test.
            limit.rlim_cur = 4096;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(str(run.err), str(failedWrite(target, qt_error_string(EFBIG))));
    expectOnlyKept(dir.path(), name);
}

// Map and Values have the same arguments and differ only in the file they write to, so there the
// name's ending alone tells the picture from the values.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, FailedWrite,
    ::testing::Values(Figure{"Map", {Render, u"--model"_qs, u"glossy"_qs}, "existing.png"},
                      Figure{"Values", {Render, u"--model"_qs, u"glossy"_qs}, "existing.csv"},
                      Figure{"ProfileSvg", {Profile, u"--axis"_qs, u"angle"_qs}, "existing.svg"},
                      Figure{"Sphere", {Render, u"--sphere"_qs, u"--model"_qs, u"glossy"_qs}, "existing.png"}),
    [](const auto &info) { return std::string(info.param.what); });

// The program ended by a signal while it writes: held inside the sync of its
// temporary file by a preloaded fsync that never returns.
class InterruptedWrite : public ::testing::TestWithParam<int> {};

// First an undisturbed run draws a reference, then a second run of the same command is held in its
// sync, inspected through /proc, and sent the signal. The existing target must come through
// untouched.
TEST_P(InterruptedWrite, LeavesNoTemporaryFile)
{
    const int signal = GetParam();
    // The note and the reference figure go to a folder of their own, because the files in the
    // target's folder are counted further down.
    QTemporaryDir dir, notes;
    const QString target = dir.filePath(QStringLiteral("large.png"));
    keep(target);
    const QString note = notes.filePath(QStringLiteral("stalled"));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program has to write its figure with no display or platform plugin named by the
    // environment.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Set only in this process's environment, not the test's own, so the reference run through
    // runProgram is not given the stalling library here.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELINORA_STALL_LIBRARY));
    // The canonical path, since the temporary folder may itself be reached through a link, while
    // paths read from /proc are already resolved.
    env.insert(QStringLiteral("VELINORA_STALL_IN"), QFileInfo(dir.path()).canonicalFilePath());
    env.insert(QStringLiteral("VELINORA_STALL_NOTE"), note);
    // A sanitized program lets the preloaded library come first.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    process.setProcessEnvironment(env);
    // Ends in -o so that a path can simply be appended. Both runs share the list, which is what
    // makes their bytes comparable.
    const QStringList large{Render, u"--model"_qs, u"glossy"_qs, u"--zoom"_qs, u"4"_qs, u"--cross"_qs, u"-o"_qs};
    const QString whole = notes.filePath(QStringLiteral("whole.png"));
    ASSERT_EQ(runProgram(large + QStringList{whole}).status, 0);
    process.start(QStringLiteral(VELINORA_PROGRAM), large + QStringList{target});
    ASSERT_TRUE(process.waitForStarted());
    const QDeadlineTimer deadline(60000);
    // Looks for the note every 5 ms, for 60000 ms at most. The loop can also end without a note,
    // so the assertion after it decides, and prints what the program wrote to standard error.
    while (!QFile::exists(note) && process.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(note)) << process.readAllStandardError().toStdString();

    // Held with the whole figure in a temporary file beside the target: one
    // with a name, or where the system makes one without (O_TMPFILE) a file
    // that gets its name only when it is put in place.
    const QString temporary = QString::fromLocal8Bit(contentOfFile(note));
    // The temporary file must lie in the target's own folder: a rename or link into place works
    // only within one file system.
    EXPECT_EQ(QFileInfo(temporary).absolutePath(), QFileInfo(dir.path()).canonicalFilePath());
    QString held;
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(process.processId());
    // The entries are links named after descriptor numbers. QDir::System is needed because Qt
    // otherwise leaves out links whose target does not exist, and the link to a nameless file
    // reads as a path ending in " (deleted)".
    for (const QString &fd : QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        // readlink adds no terminating zero, so the length it returns bounds the comparison. It
        // gives -1 for a descriptor closed since the listing, and that entry is passed over.
        const ssize_t length = ::readlink(QFile::encodeName(descriptors + u'/' + fd).constData(), link, sizeof link);
        if (length > 0 && QByteArray(link, length) == QFile::encodeName(temporary))
            held = descriptors + u'/' + fd;
    }
    ASSERT_FALSE(held.isEmpty()) << str(temporary);
    // Opening the entry under /proc reaches the file itself, even one without a name in any
    // folder. Equal bytes show the signal comes after the figure is complete but before it is put
    // in place.
    EXPECT_EQ(contentOfFile(held), contentOfFile(whole));
    const bool named = !temporary.endsWith(u" (deleted)"_qs);
    // The target and a named temporary file make 2; a nameless one is in no folder listing, which
    // leaves the target alone, 1.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), named ? 2 : 1);

    ASSERT_EQ(::kill(pid_t(process.processId()), signal), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    // CrashExit means the signal itself ended the program, and exitCode then holds the signal's
    // number, 2 for SIGINT. A handler that cleaned up and called exit would give NormalExit and
    // fail here.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(process.exitCode(), signal);
    // This tells something only for a named file. For a nameless one the path with " (deleted)"
    // never existed, and the check of the folder that follows covers it.
    EXPECT_FALSE(QFile::exists(temporary));
    expectOnlyKept(dir.path(), QStringLiteral("large.png"));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, InterruptedWrite, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto &info) { return std::string(info.param == SIGINT ? "Int" : "Term"); });

// --- what a save replaces ---------------------------------------------------------

const QStringList MatteMap{Render, u"--model"_qs, u"matte"_qs};

// True for a map at zoom 1, which is 297 by 297 pixels. A file that cannot be decoded as PNG gives
// false before the size is looked at.
bool isPng(const QString &path)
{
    QImage image;
    return image.load(path, "PNG") && image.size() == QSize(297, 297);
}

// As an editor or cp would: its mode, and as root its owner and group too.
TEST(ReplacedFile, KeepsItsModeAndOwner)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("map.png"));
    keep(target);
    const QByteArray named = QFile::encodeName(target);
    // An unusual mode on purpose: a new file under the common umask 022 would get 0644 and a
    // private temporary file 0600, so neither could pass for 0604.
    ASSERT_EQ(::chmod(named.constData(), 0604), 0);
    const bool root = ::geteuid() == 0;
    // Only root may give a file away. For other users the owner and group checks below compare the
    // user's own ids. The numbers need no matching account.
    if (root) {
        ASSERT_EQ(::chown(named.constData(), 1234, 5678), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat(named.constData(), &before), 0);

    const Outcome run = runProgram(MatteMap + QStringList{u"-o"_qs, target});
    ASSERT_EQ(run.status, 0) << str(run.err);
    EXPECT_TRUE(isPng(target));
    struct stat after;
    ASSERT_EQ(::stat(named.constData(), &after), 0);
    // The old file keeps its inode number while the new one is written beside it, so a replacement
    // cannot end up with the same number by chance.
    EXPECT_NE(after.st_ino, before.st_ino); // replaced whole, not written over
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
}

// A new file gets the mode the user's umask leaves, as any other program's.
TEST(ReplacedFile, ANewFileTakesTheUmask)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("map.png"));
    const Outcome run = runProgram(MatteMap + QStringList{u"-o"_qs, target}, [](QProcess &process) {
        // Set in the child alone, and kept across exec. A file created with 0666 under umask 027
        // ends up as 0666 & ~027 = 0640.
        process.setChildProcessModifier([] { ::umask(027); });
    });
    ASSERT_EQ(run.status, 0) << str(run.err);
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// Links to the file, relative and absolute and one after the other: the file
// they end at gets the figure, and each link stays as it was.
TEST(ReplacedFile, ALinkIsWrittenThroughAndKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("real")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("links")));
    const QString real = dir.filePath(QStringLiteral("real/map.png"));
    keep(real);
    const QString relative = dir.filePath(QStringLiteral("links/relative.png"));
    const QString chained = dir.filePath(QStringLiteral("chained.png"));
    // A relative link is resolved from the folder it lies in, so this leads from links/ to
    // real/map.png whatever the working directory is. The chain is chained.png,
    // links/relative.png, real/map.png.
    ASSERT_EQ(::symlink("../real/map.png", QFile::encodeName(relative).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(relative).constData(), QFile::encodeName(chained).constData()), 0);

    for (const QString &link : {relative, chained}) {
        // Repeated in each round, so that the second link is not judged by the figure the first
        // one left behind.
        keep(real);
        const Outcome run = runProgram(MatteMap + QStringList{u"-o"_qs, link});
        ASSERT_EQ(run.status, 0) << str(run.err);
        EXPECT_TRUE(isPng(real)) << str(link);
        EXPECT_TRUE(QFileInfo(relative).isSymLink());
        EXPECT_TRUE(QFileInfo(chained).isSymLink());
        EXPECT_EQ(QFile::symLinkTarget(chained), relative);
        // Exactly one entry: no temporary file remains beside the real file, and the next check
        // says the same of the folder with the link.
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{u"map.png"_qs});
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("links"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                        | QDir::NoDotAndDotDot),
                  QStringList{u"relative.png"_qs});
    }
    // One byte less than the zeroed buffer is offered to readlink, which leaves a terminator. The
    // raw text is compared because QFile::symLinkTarget would return an absolute path and hide a
    // link rewritten from relative to absolute.
    char text[64] = {};
    ASSERT_GT(::readlink(QFile::encodeName(relative).constData(), text, sizeof text - 1), 0);
    EXPECT_STREQ(text, "../real/map.png");
}

// What stands at the target and is no regular file: refused, and still there
// as it was.
struct Obstacle {
    const char *what;
    // Makes it at path; false where this system will not.
    bool (*make)(const QString &path);
    mode_t type; // what lstat then says it is
    int error;   // the system's reason, or 0: "not a regular file"
};

// Opening a FIFO for writing blocks while nobody reads from it, so a program that opened its
// target without looking would hang here.
bool makeFifo(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }
// Making a device node usually takes privileges; without them mknod fails and the case is skipped.
bool makeDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}
// Two links that name each other: map.png leads to map.png-other and back, so following either
// ends in ELOOP. Both must still be there afterwards.
bool makeLoop(const QString &path)
{
    const QByteArray other = QFile::encodeName(path + u"-other"_qs);
    return ::symlink(other.constData(), QFile::encodeName(path).constData()) == 0
           && ::symlink(QFile::encodeName(path).constData(), other.constData()) == 0;
}
bool makeFolder(const QString &path) { return QDir().mkdir(path); }

void PrintTo(const Obstacle &obstacle, std::ostream *os) { *os << obstacle.what; }

class NotARegularFile : public ::testing::TestWithParam<Obstacle> {};

TEST_P(NotARegularFile, IsRefusedAndLeftAsItWas)
{
    const Obstacle &c = GetParam();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("map.png"));
    if (!c.make(target))
        GTEST_SKIP() << "cannot make a " << c.what << " here: " << std::strerror(errno);
    // Taken after the obstacle is made, so it includes the second link of the loop. Comparing it
    // later shows that nothing was added or removed.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                          | QDir::NoDotAndDotDot);

    const Outcome run = runProgram(MatteMap + QStringList{u"-o"_qs, target});
    EXPECT_EQ(run.status, 1);
    const QString reason = c.error ? qt_error_string(c.error) : u"not a regular file"_qs;
    EXPECT_EQ(str(run.err), str(failedWrite(target, reason)));
    struct stat after;
    // lstat looks at the entry itself. stat would follow the link loop and fail with ELOOP.
    ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, c.type);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              before);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, NotARegularFile,
                         ::testing::Values(Obstacle{"Fifo", makeFifo, S_IFIFO, 0},
                                           Obstacle{"Device", makeDevice, S_IFCHR, 0},
                                           Obstacle{"LinkLoop", makeLoop, S_IFLNK, ELOOP},
                                           Obstacle{"Folder", makeFolder, S_IFDIR, EISDIR}),
                         [](const auto &info) { return std::string(info.param.what); });

// --- what a PNG says about itself ---------------------------------------------------

struct Marks {
    int dotsPerMeter = 0;
    QString software, description;
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. An unreadable PNG
// is reported here, and the caller still gets marks, with a resolution of 0.
Marks marksOf(const QByteArray &png)
{
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "PNG");
    Marks marks;
    marks.software = reader.text(QStringLiteral("Software"));
    marks.description = reader.text(QStringLiteral("Description"));
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.dotsPerMeterX(), image.dotsPerMeterY());
    marks.dotsPerMeter = image.dotsPerMeterX();
    return marks;
}

// 96 dpi for a figure at its own size: 3780 dots per metre, and twice and
// four times that enlarged.
int dotsPerMeter(int zoom) { return zoom == 1 ? 3780 : zoom == 2 ? 7559 : 15118; }

struct Drawn {
    const char *what;
    QStringList arguments;
    // Must agree with --zoom in the arguments, or be 1 without it. The expected resolution is
    // enlarged before rounding: 96 / 0.0254 is 3779.53, so 3780, but twice that is 7559.06, so
    // 7559 and not 7560.
    int zoom;
    // The complete command, with the options left to their defaults spelled out, so that a later
    // change of defaults would not alter what it draws.
    const char *description;
};

void PrintTo(const Drawn &drawn, std::ostream *os) { *os << drawn.what; }

class SaysWhatItIs : public ::testing::TestWithParam<Drawn> {};

TEST_P(SaysWhatItIs, ResolutionSoftwareAndDescription)
{
    const Drawn &c = GetParam();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("figure.png"));
    const Outcome run = runProgram(c.arguments + QStringList{u"-o"_qs, target});
    ASSERT_EQ(run.status, 0) << str(run.err);
    const Marks marks = marksOf(contentOfFile(target));
    EXPECT_EQ(marks.dotsPerMeter, dotsPerMeter(c.zoom));
    EXPECT_EQ(marks.software, u"Velinora 1.0.0"_qs);
    EXPECT_EQ(str(marks.description), std::string(c.description));
}

// MapTwice shows how input is normalised: -12,5 is reported as -12.5, and the single --band
// replaces the first of the seven default bands while the other six stay. A sphere names no
// --scale, and a profile neither bands nor zoom.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SaysWhatItIs,
    ::testing::Values(
        Drawn{"Map", {Render, u"--model"_qs, u"glossy"_qs, u"--angle-p"_qs, u"30"_qs, u"--angle-q"_qs, u"20"_qs}, 1,
              "Reflectance map, drawn by: velinora render --model glossy --angle-p 30 --angle-q 20 --scale 0.873"
              " --s 0.5 --n 16 --band 0.9:0.005 --band 0.8:0.005 --band 0.7:0.005 --band 0.6:0.005"
              " --band 0.5:0.005 --band 0.4:0.005 --band 0.3:0.005 --zoom 1"},
        Drawn{"MapTwice", {Render, u"--model"_qs, u"rocky"_qs, u"--angle-p=-12,5"_qs, u"--zoom"_qs, u"2"_qs,
                           u"--cross"_qs, u"--band"_qs, u"0.65:0,02"_qs, u"--scale"_qs, u"1,2"_qs}, 2,
              "Reflectance map, drawn by: velinora render --model rocky --angle-p -12.5 --angle-q 0 --scale 1.2"
              " --s 0.5 --n 16 --band 0.65:0.02 --band 0.8:0.005 --band 0.7:0.005 --band 0.6:0.005"
              " --band 0.5:0.005 --band 0.4:0.005 --band 0.3:0.005 --zoom 2 --cross"},
        Drawn{"MapFourTimes", {Render, u"--model"_qs, u"matte"_qs, u"--zoom"_qs, u"4"_qs, u"--n"_qs, u"3"_qs}, 4,
              "Reflectance map, drawn by: velinora render --model matte --angle-p 0 --angle-q 0 --scale 0.873"
              " --s 0.5 --n 3 --band 0.9:0.005 --band 0.8:0.005 --band 0.7:0.005 --band 0.6:0.005"
              " --band 0.5:0.005 --band 0.4:0.005 --band 0.3:0.005 --zoom 4"},
        Drawn{"Sphere", {Render, u"--sphere"_qs, u"--model"_qs, u"glossy"_qs, u"--s"_qs, u"0.3"_qs, u"--zoom"_qs,
                         u"2"_qs}, 2,
              "Sphere of the reflectance map, drawn by: velinora render --sphere --model glossy --angle-p 0"
              " --angle-q 0 --s 0.3 --n 16 --band 0.9:0.005 --band 0.8:0.005 --band 0.7:0.005 --band 0.6:0.005"
              " --band 0.5:0.005 --band 0.4:0.005 --band 0.3:0.005 --zoom 2"},
        Drawn{"Profile", {Profile, u"--axis"_qs, u"angle"_qs, u"--model"_qs, u"matte"_qs, u"--scale"_qs, u"2"_qs}, 1,
              "Brightness profile, drawn by: velinora profile --axis angle --model matte --scale 2 --s 0.5 --n 16"}),
    [](const auto &info) { return std::string(info.param.what); });

// The options a description names, after the program's name.
QStringList redrawingOptions(const QString &description)
{
    const QString by = QStringLiteral("drawn by: velinora ");
    const qsizetype at = description.indexOf(by);
    EXPECT_GE(at, 0) << str(description);
    // Splitting at single spaces is enough because no value in a description contains one. "drawn
    // by: velinora profile --axis angle" gives profile, --axis and angle.
    return description.mid(at + by.size()).split(u' ');
}

// Saves through the window's menu entry under the name given.
void saveAs(QAction *entry, const QString &path)
{
    const auto previous =
        fileDialogs::replace([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
    entry->trigger();
    settle();
    fileDialogs::replace(previous);
}

// A figure found later is drawn again, byte for byte, by the command its
// description names.
TEST(SaysWhatItIs, TheWindowsFiguresAreDrawnAgainFromTheirDescriptions)
{
    LoadedForm form;
    typeUncommonInputs(form);
    form.angleAxis->click();
    settle();
    form->sphereWindow()->open();
    settle();
    form->mapDrawing()->draw(ModelGlossy);
    settle();
    // A message reported while the figures were being drawn would make the comparisons below
    // meaningless, so the test stops here.
    ASSERT_TRUE(form.recorder.messages().empty());

    QTemporaryDir dir;
    const FigureActions &a = form->figureMenus()->actions();
    const SphereParts sphere(*form);
    // Each menu entry with the enlargement it should save at, which gives the expected resolution.
    const std::pair<QAction *, int> entries[] = {{a.saveMap, 1},      {a.saveMap2, 2},         {a.saveMap4, 4},
                                                 {sphere.saveSphere, 1}, {sphere.saveSphere4, 4}, {a.saveProfile, 1}};
    int k = 0;
    for (const auto &[entry, zoom] : entries) {
        const QString saved = dir.filePath(QStringLiteral("window%1.png").arg(k));
        // Only this line advances k, so window2.png and again2.png come from the same entry.
        const QString again = dir.filePath(QStringLiteral("again%1.png").arg(k++));
        saveAs(entry, saved);
        ASSERT_TRUE(form.recorder.messages().empty()) << str(entry->text());
        const QByteArray png = contentOfFile(saved);
        const Marks marks = marksOf(png);
        EXPECT_EQ(marks.dotsPerMeter, dotsPerMeter(zoom)) << str(entry->text());
        EXPECT_EQ(marks.software, u"Velinora 1.0.0"_qs);

        // The description names no output file, so one is appended; everything else the program
        // needs must come from the text alone.
        const Outcome run = runProgram(redrawingOptions(marks.description) + QStringList{u"-o"_qs, again});
        ASSERT_EQ(run.status, 0) << str(run.err) << " for " << str(marks.description);
        // Compared with == inside EXPECT_TRUE so that a failure prints the entry and its
        // description, not two whole files. The bytes include the description, so the redrawn
        // figure must also describe itself in the same words.
        EXPECT_TRUE(contentOfFile(again) == png) << str(entry->text()) << ": " << str(marks.description);
    }
}

} // namespace
