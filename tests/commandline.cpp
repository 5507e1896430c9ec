// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's command line, run with no display at all: help and
// version, bad input, and figures equal to what the window shows.
#include "support.h"

#include "app/profilepanel.h"
#include "app/mapdrawing.h"
#include "app/recoverywindow.h"
#include "app/spherewindow.h"
#include "app/surfacewindow.h"
#include "ui/zoomedpicture.h"
#include "figures/mapfigure.h"
#include "figures/profilefigure.h"
#include "stereo/stereo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts the built program as a child process and compares its exit status, its output streams and
// the files it writes with expected texts or with what the windows hold for the same inputs.
// velinora() goes through QProcess and suits text arguments; spawn() goes through posix_spawn(),
// for raw bytes as arguments and for descriptors closed or redirected, and copies its environment
// from environ. Many tests run over a table of cases. The tests that compare with a window fill a
// LoadedForm and then repeat its values as arguments, so the two sets of inputs have to be changed
// together.
extern char **environ;

using reflectance::Model;
using reflectance::ModelGlossy;
using reflectance::ModelMatte;
using reflectance::ModelRocky;

namespace {

// What a finished run left behind, decoded to text. A status of -1 stands for a run that did not
// exit normally, which no exit code can be confused with.
struct Outcome {
    int status = -1;
    QString out, err;
};

// Runs the program with neither a display nor a platform named.
Outcome velinora(const QStringList &arguments)
{
    QProcess process;
    // Starts from the test's own environment and takes out the variables that would lead Qt to a
    // display or a platform plugin, so a pass does not depend on the session the tests run in.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELINORA_PROGRAM), arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    Outcome run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// A file that cannot be opened reads as empty, the same as an empty file. Two missing files would
// compare equal, so a comparison of two results needs an exit status or a file list beside it.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Converted to RGB32 because QImage's comparison takes the format into account, and a PNG may load
// in another format than the window's image has. A failed load fails the test and returns a null
// image.
QImage readPng(const QString &path)
{
    QImage image;
    EXPECT_TRUE(image.load(path, "PNG")) << path.toStdString();
    return image.convertToFormat(QImage::Format_RGB32);
}

// How the program's standard descriptors start: those in closed are closed,
// and output (when given) is standard output instead of a fresh file.
struct Streams {
    // Closed after the opens in spawn(), so a number listed here ends up closed whatever was
    // opened on it.
    std::vector<int> closed;
    const char *output = nullptr;
};

// Like Outcome, but the streams stay undecoded bytes. The status is -1 when the program could not
// be started, was ended by a signal or ran out of time.
struct Spawned {
    int status = -1;
    QByteArray out, err;
};

// Runs the program in the folder dir with its arguments as bytes, none of
// them decoded on the way, under the C.UTF-8 locale and with neither a
// display nor a platform named.
Spawned spawn(const QString &dir, const std::vector<QByteArray> &arguments, const Streams &streams = {})
{
    // The logs live in a folder apart from dir, so that listing dir does not show them.
    QTemporaryDir logs;
    const QByteArray out = QFile::encodeName(logs.filePath(QStringLiteral("out")));
    const QByteArray err = QFile::encodeName(logs.filePath(QStringLiteral("err")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they are added: first the three opens, then the
    // closes, then the change of folder. With the closes first, an open would fill the number
    // again.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, streams.output ? streams.output : out.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (int fd : streams.closed)
        posix_spawn_file_actions_addclose(&actions, fd);
    const QByteArray folder = QFile::encodeName(dir);
    // Changes the folder of the child alone; relative names in the arguments resolve there. The
    // program is executed after this, so a relative VELINORA_PROGRAM would be looked up in that
    // folder too.
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

    std::vector<QByteArray> words{QByteArray(VELINORA_PROGRAM)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // LC_ALL outranks the other locale variables, and the inherited one is skipped below, so the
    // child finds a single value.
    std::vector<QByteArray> environment{"LC_ALL=C.UTF-8"};
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        if (!variable.startsWith("DISPLAY=") && !variable.startsWith("WAYLAND_DISPLAY=") &&
            !variable.startsWith("QT_QPA_PLATFORM=") && !variable.startsWith("LC_ALL="))
            environment.push_back(variable);
    }
    // The two vectors are complete before pointers into them are taken, and they outlive
    // posix_spawn(), which needs both lists to end in a null pointer.
    std::vector<char *> argv, envp;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    for (QByteArray &variable : environment)
        envp.push_back(variable.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    Spawned run;
    pid_t pid = 0;
    const int started = posix_spawn(&pid, VELINORA_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        ADD_FAILURE() << "posix_spawn: " << std::strerror(started);
        return run;
    }
    int status = 0;
    // waitpid() with WNOHANG gives 0 while the child still runs. With 10 ms a turn, 3000 turns are
    // the 30 s of the message, after which the child is killed and then waited for without
    // WNOHANG, so that no zombie remains.
    for (int tick = 0; waitpid(pid, &status, WNOHANG) == 0; ++tick) {
        if (tick == 3000) {
            ADD_FAILURE() << "the program did not end within 30 s";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = contentOf(QFile::decodeName(out));
    run.err = contentOf(QFile::decodeName(err));
    return run;
}

// On failure the assertion leaves this function alone, not the test that called it; the test is
// marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// In code point order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Hidden files count too, so a leftover temporary file with a leading dot would show up. Sorting
// makes the result comparable with a list written by hand or passed through sorted().
QStringList filesIn(const QString &dir) { return sorted(QDir(dir).entryList(QDir::Files | QDir::Hidden)); }

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    const Outcome help = velinora({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(u"Usage: velinora"_qs)) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(u"velinora render --model matte|glossy|rocky"_qs));
    EXPECT_TRUE(help.out.contains(u"velinora render --sphere --model"_qs));
    EXPECT_TRUE(help.out.contains(u"velinora profile [--axis gradient|angle]"_qs));
    EXPECT_TRUE(help.out.contains(u"velinora image --surface sphere|vase|hills|cone|pyramid|FILE.png"_qs));
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    const Outcome version = velinora({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, u"velinora 1.0.0\n"_qs);
    EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();
}

struct BadLine {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char *what;
    QStringList arguments; // -o FILE is added unless the case is about it
    int status;
    const char *message;   // the start of the one line on standard error
    bool withOutput = true;
};

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

// Runs each case twice, once with a file that exists as the target and once with a name not yet
// taken. A refused command must neither truncate the first nor create the second.
TEST_P(BadCommandLine, SaysWhatAndLeavesTheTargetAlone)
{
    const BadLine &c = GetParam();
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("kept.png"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    const QString fresh = dir.filePath(QStringLiteral("new.png"));
    for (const QString &target : {existing, fresh}) {
        QStringList arguments = c.arguments;
        if (c.withOutput)
            arguments << QStringLiteral("-o") << target;
        const Outcome run = velinora(arguments);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(contentOf(existing), "kept");
    EXPECT_FALSE(QFile::exists(fresh));
    // The full listing also catches stray files under other names, such as a half-written
    // temporary.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.png")});
}

const QString Render = QStringLiteral("render");
const QString Profile = QStringLiteral("profile");

// Status 2 goes with a line that is refused, status 1 with figures that overflow while being
// computed. Neighbouring cases pin down which check answers: 1e39 is beyond float's largest value,
// about 3.4e38, and is out of range, while -1e30 fits a float and gets the message about angles.
// The OutputTwice cases give one -o here and rely on the test to add the second; MissingOutput,
// WrongSuffix and SphereAsCsv set withOutput to false so that it adds none.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadCommandLine,
    ::testing::Values(
        BadLine{"UnknownCommand", {u"draw"_qs}, 2, "velinora: unknown command 'draw'"},
        BadLine{"UnknownTopOption", {u"--colour"_qs}, 2, "velinora: unknown option '--colour'"},
        BadLine{"UnknownOption", {Render, u"--model"_qs, u"matte"_qs, u"--colour"_qs}, 2,
                "velinora: unknown option '--colour'"},
        BadLine{"MissingOutput", {Render, u"--model"_qs, u"matte"_qs}, 2, "velinora: missing -o FILE", false},
        BadLine{"MissingModel", {Render}, 2, "velinora: missing --model"},
        BadLine{"UnknownModel", {Render, u"--model"_qs, u"mirror"_qs}, 2,
                "velinora: invalid value 'mirror' for --model"},
        BadLine{"ProfileOfRocky", {Profile, u"--model"_qs, u"rocky"_qs}, 2,
                "velinora: invalid value 'rocky' for --model"},
        BadLine{"UnknownAxis", {Profile, u"--axis"_qs, u"p"_qs}, 2, "velinora: invalid value 'p' for --axis"},
        BadLine{"UnknownZoom", {Render, u"--model"_qs, u"matte"_qs, u"--zoom"_qs, u"3"_qs}, 2,
                "velinora: invalid value '3' for --zoom"},
        BadLine{"AngleNoNumber", {Render, u"--model"_qs, u"matte"_qs, u"--angle-p"_qs, u"3o"_qs}, 2,
                "velinora: invalid value '3o' for --angle-p: not a number"},
        BadLine{"AngleBeyondFloat", {Render, u"--model"_qs, u"matte"_qs, u"--angle-q=1e39"_qs}, 2,
                "velinora: invalid value '1e39' for --angle-q: out of range"},
        BadLine{"AngleAtNinety", {Render, u"--model"_qs, u"matte"_qs, u"--angle-p"_qs, u"90"_qs}, 2,
                "velinora: invalid value '90' for --angle-p: an angle must lie strictly between -90 and 90 degrees"},
        BadLine{"AngleFarBeyond", {Render, u"--model"_qs, u"matte"_qs, u"--angle-q"_qs, u"-1e30"_qs}, 2,
                "velinora: invalid value '-1e30' for --angle-q: an angle must lie strictly between -90 and 90 degrees"},
        BadLine{"SphereAngleBeyond", {Render, u"--sphere"_qs, u"--model"_qs, u"matte"_qs, u"--angle-p"_qs, u"180"_qs},
                2, "velinora: invalid value '180' for --angle-p: an angle must lie"},
        BadLine{"OutputTwice", {Render, u"--model"_qs, u"matte"_qs, u"-o"_qs, u"first.png"_qs}, 2,
                "velinora: -o is given more than once; it takes one value"},
        BadLine{"OutputTwiceByLongName", {Render, u"--model"_qs, u"matte"_qs, u"--output=first.png"_qs}, 2,
                "velinora: -o is given more than once; it takes one value"},
        BadLine{"ModelTwice", {Render, u"--model"_qs, u"matte"_qs, u"--model"_qs, u"glossy"_qs}, 2,
                "velinora: --model is given more than once; it takes one value"},
        BadLine{"AxisTwice", {Profile, u"--axis"_qs, u"angle"_qs, u"--axis=gradient"_qs}, 2,
                "velinora: --axis is given more than once; it takes one value"},
        BadLine{"SurfaceTwice", {u"image"_qs, u"--surface"_qs, u"sphere"_qs, u"--surface"_qs, u"vase"_qs,
                                 u"--model"_qs, u"matte"_qs}, 2,
                "velinora: --surface is given more than once; it takes one value"},
        BadLine{"ShareAboveTwo", {Render, u"--model"_qs, u"glossy"_qs, u"--s"_qs, u"2,01"_qs}, 2,
                "velinora: invalid value '2,01' for --s"},
        BadLine{"ShareBelowZero", {Profile, u"--s"_qs, u"-0.1"_qs}, 2, "velinora: invalid value '-0.1' for --s"},
        BadLine{"ScaleZero", {Render, u"--model"_qs, u"rocky"_qs, u"--scale"_qs, u"0,0"_qs}, 2,
                "velinora: invalid value '0,0' for --scale"},
        BadLine{"ScaleNoNumber", {Profile, u"--scale"_qs, u"."_qs}, 2, "velinora: invalid value '.' for --scale"},
        BadLine{"BandWithoutTolerance", {Render, u"--model"_qs, u"matte"_qs, u"--band"_qs, u"0.5"_qs}, 2,
                "velinora: invalid value '0.5' for --band"},
        BadLine{"BandEmptyTolerance", {Render, u"--model"_qs, u"matte"_qs, u"--band"_qs, u"0.5:"_qs}, 2,
                "velinora: invalid value '0.5:' for --band"},
        BadLine{"BandEmptyLevel", {Render, u"--model"_qs, u"matte"_qs, u"--band"_qs, u":0.1"_qs}, 2,
                "velinora: invalid value ':0.1' for --band: expected LEVEL:TOL"},
        BadLine{"BandLevelNoNumber", {Render, u"--model"_qs, u"matte"_qs, u"--band=x:0.1"_qs}, 2,
                "velinora: invalid value 'x:0.1' for --band: not a number"},
        BadLine{"BandToleranceNoNumber", {Render, u"--model"_qs, u"matte"_qs, u"--band"_qs, u"0.5:0.1.2"_qs}, 2,
                "velinora: invalid value '0.5:0.1.2' for --band: not a number"},
        BadLine{"BandBeyondFloat", {Render, u"--model"_qs, u"matte"_qs, u"--band"_qs, u"0.5:1e39"_qs}, 2,
                "velinora: invalid value '0.5:1e39' for --band: out of range"},
        BadLine{"NIsNoNumber", {Profile, u"--n"_qs, u"-"_qs}, 2, "velinora: invalid value '-' for --n"},
        BadLine{"WrongSuffix", {Render, u"--model"_qs, u"matte"_qs, u"-o"_qs, u"map.svg"_qs}, 2,
                "velinora: invalid value 'map.svg' for -o", false},
        BadLine{"StrayArgument", {Render, u"--model"_qs, u"matte"_qs, u"extra"_qs}, 2,
                "velinora: unexpected argument 'extra'"},
        BadLine{"MapOverflows", {Render, u"--model"_qs, u"glossy"_qs, u"--n"_qs, u"-1000"_qs}, 1,
                "velinora: error 6: Переполнение"},
        BadLine{"ProfileOverflows", {Profile, u"--n"_qs, u"-1000"_qs}, 1, "velinora: error 6: Переполнение"},
        BadLine{"SphereOverflows", {Render, u"--sphere"_qs, u"--model"_qs, u"glossy"_qs, u"--n"_qs, u"-1000"_qs}, 1,
                "velinora: error 6: Переполнение"},
        BadLine{"SphereWithCross", {Render, u"--sphere"_qs, u"--model"_qs, u"matte"_qs, u"--cross"_qs}, 2,
                "velinora: --cross marks the map only"},
        BadLine{"SphereAsCsv", {Render, u"--sphere"_qs, u"--model"_qs, u"matte"_qs, u"-o"_qs, u"sphere.csv"_qs}, 2,
                "velinora: invalid value 'sphere.csv' for -o: FILE must end in .png", false}),
    [](const auto &info) { return std::string(info.param.what); });

// Tests run as root, who may write into any folder: a folder that is a
// regular file refuses root as well.
TEST(CommandLine, AFileThatCannotBeWrittenFailsWithStatusOne)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const Outcome run = velinora({Render, u"--model"_qs, u"matte"_qs, u"-o"_qs, plain + u"/map.png"_qs});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(u"velinora: error 75: Ошибка доступа к пути/файлу: "_qs + plain + u"/map.png: "_qs))
        << run.err.toStdString();
}

// A file name is the bytes given. The folder holds the file that a byte
// which is no part of a UTF-8 character would decode to (U+FFFD); such a
// name is refused and that file stays as it was.
struct NameCase {
    const char *what;
    QByteArray name;
    int status;
    // Bytes that are not valid UTF-8 appear here as \x escapes, with the valid part of the name
    // unchanged.
    const char *shown = ""; // the name in the message when refused
};

class NameBytes : public ::testing::TestWithParam<NameCase> {};

// Tries the name in three spellings of the option, since the value is split off differently in
// each. A round has to leave the folder as it found it, because the next round and the closing
// checks expect just the one file put there at the start.
TEST_P(NameBytes, AreWrittenAsGivenOrRefused)
{
    const NameCase &c = GetParam();
    QTemporaryDir dir;
    // Decoding the single byte of "\xfe.png" loosely gives exactly this name, so a program that
    // did so would overwrite the file, and the comparison with "kept" would show it.
    const QString replaced = QString(QChar::ReplacementCharacter) + u".png"_qs;
    writeFile(dir.filePath(replaced), "kept");
    const std::vector<std::vector<QByteArray>> forms{
        {"-o", c.name}, {"--output=" + c.name}, {"-o" + c.name}};
    for (const auto &form : forms) {
        std::vector<QByteArray> arguments{"render", "--model", "rocky"};
        arguments.insert(arguments.end(), form.begin(), form.end());
        const Spawned run = spawn(dir.path(), arguments);
        EXPECT_EQ(run.status, c.status) << form.front().toStdString() << ": " << run.err.toStdString();
        if (c.status == 0) {
            // The path is put together from bytes and asked of the system with access(), because
            // going through QString could change the very bytes under test.
            const QByteArray path = QFile::encodeName(dir.path()) + '/' + c.name;
            EXPECT_EQ(::access(path.constData(), F_OK), 0) << "no file under the bytes given";
            EXPECT_EQ(filesIn(dir.path()), sorted({replaced, QFile::decodeName(c.name)}));
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
            ::unlink(path.constData());
        } else {
            EXPECT_EQ(QString::fromUtf8(run.err),
                      u"velinora: invalid value '%1' for -o: the name is not valid UTF-8\n"_qs.arg(
                          QString::fromUtf8(c.shown)));
        }
        EXPECT_EQ(contentOf(dir.filePath(replaced)), "kept");
        EXPECT_EQ(filesIn(dir.path()), QStringList{replaced});
    }
}

// Each refused name breaks UTF-8 in its own way: 0xfe occurs nowhere in it, 0xd0 opens a two-byte
// character that the dot does not complete, 0xc0 0xae spells in two bytes what fits in one, 0xed
// 0xa0 0x80 stands for a surrogate, and 0xff follows valid letters. The last case shows that the
// escape covers the wrong byte and not the letters before it.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, NameBytes,
    ::testing::Values(NameCase{"Cyrillic", "карта.png", 0}, NameCase{"InvalidByte", "\xfe.png", 2, "\\xfe.png"},
                      NameCase{"CutCharacter", "\xd0.png", 2, "\\xd0.png"},
                      NameCase{"Overlong", "\xc0\xae.png", 2, "\\xc0\\xae.png"},
                      NameCase{"Surrogate", "\xed\xa0\x80.png", 2, "\\xed\\xa0\\x80.png"},
                      NameCase{"AmongLetters", "карта\xff.png", 2, "карта\\xff.png"}),
    [](const auto &info) { return std::string(info.param.what); });

// A height file's name is taken as its bytes, as -o takes its own: one that
// is not UTF-8 is refused, whatever file stands under it.
TEST(CommandLine, SurfaceNamesAreTheirBytes)
{
    QTemporaryDir dir;
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(100);
    for (const QByteArray &name : {QByteArray("высоты.png"), QByteArray("\xff.png")}) {
        QFile file(QFile::decodeName(QFile::encodeName(dir.path()) + '/' + name));
        // The file is created by its raw bytes through open(), since QFile would encode its own
        // decoded form of the name. QFile then takes over the descriptor and, with
        // AutoCloseHandle, closes it when it goes out of scope at the end of the round.
        const int fd = ::open((QFile::encodeName(dir.path()) + '/' + name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        ASSERT_TRUE(grey.save(&file, "PNG"));
    }
    Spawned run = spawn(dir.path(), {"image", "--surface", "высоты.png", "--model", "matte", "-o", "image.png"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // This file exists, so the refusal comes from the name and not from a failed look-up.
    run = spawn(dir.path(), {"image", "--surface", "\xff.png", "--model", "matte", "-o", "other.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(QString::fromUtf8(run.err),
              u"velinora: invalid value '\\xff.png' for --surface: the name is not valid UTF-8\n"_qs);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"other.png"_qs)));
}

// A standard descriptor closed at start must not become a file the program
// opens: the figure is the one written with every stream open.
struct ClosedCase {
    const char *what;
    std::vector<int> closed;
    std::vector<QByteArray> arguments; // with -o out.png unless the case writes no figure
    int status;
    bool figure = true;
};

class ClosedStreams : public ::testing::TestWithParam<ClosedCase> {};

// A newly opened file gets the lowest free descriptor, so with 1 and 2 closed a file the program
// opens could become its standard output and collect whatever is printed. The figure written that
// way is compared byte for byte with one from a run with the streams open.
TEST_P(ClosedStreams, LeaveTheFigureAndTheStatusAsTheyAre)
{
    const ClosedCase &c = GetParam();
    QTemporaryDir dir;
    std::vector<QByteArray> arguments = c.arguments;
    if (c.figure) {
        std::vector<QByteArray> open = arguments;
        open.insert(open.end(), {"-o", "open.png"});
        ASSERT_EQ(spawn(dir.path(), open).status, 0);
        arguments.insert(arguments.end(), {"-o", "out.png"});
    }
    // Sets closed and leaves output at its default, so a standard output that is not closed goes
    // to the log file.
    const Spawned run = spawn(dir.path(), arguments, {c.closed});
    EXPECT_EQ(run.status, c.status);
    if (c.figure) {
        EXPECT_EQ(contentOf(dir.filePath(u"out.png"_qs)), contentOf(dir.filePath(u"open.png"_qs)));
        EXPECT_EQ(filesIn(dir.path()), (QStringList{u"open.png"_qs, u"out.png"_qs}));
    } else {
        EXPECT_TRUE(filesIn(dir.path()).isEmpty());
    }
    // With descriptor 2 closed nothing can reach the log, so its emptiness would prove nothing.
    if (std::find(c.closed.begin(), c.closed.end(), 2) == c.closed.end()) {
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

// The failing case names its own x.png and sets figure to false, so the test expects an empty
// folder after status 1. Version and help with standard output closed succeed, in contrast to
// FullOutput below, where the stream is open but its writes fail.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ClosedStreams,
    ::testing::Values(
        ClosedCase{"MapWithOutputAndErrorClosed", {1, 2}, {"render", "--model", "rocky", "--zoom", "2"}, 0},
        ClosedCase{"MapWithAllThreeClosed", {0, 1, 2}, {"render", "--model", "glossy", "--cross"}, 0},
        ClosedCase{"SphereWithAllThreeClosed", {0, 1, 2}, {"render", "--sphere", "--model", "matte"}, 0},
        ClosedCase{"ProfileWithErrorClosed", {2}, {"profile", "--axis", "angle"}, 0},
        ClosedCase{"FailureWithErrorClosed", {2}, {"render", "--model", "glossy", "--n", "-1000", "-o", "x.png"}, 1,
                   false},
        ClosedCase{"VersionWithOutputClosed", {1}, {"--version"}, 0, false},
        ClosedCase{"HelpOfRenderWithOutputClosed", {1}, {"render", "--help"}, 0, false}),
    [](const auto &info) { return std::string(info.param.what); });

// Help and version that cannot be written fail, as GNU tools do.
class FullOutput : public ::testing::TestWithParam<std::vector<QByteArray>> {};

// /dev/full accepts the open and fails each write with the error for a full disk, which is the
// reason quoted in the expected message. The program has to notice that its own text was lost and
// turn that into status 1.
TEST_P(FullOutput, FailsWithStatusOne)
{
    QTemporaryDir dir;
    const Spawned run = spawn(dir.path(), GetParam(), {{}, "/dev/full"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "velinora: write error: No space left on device\n");
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(CommandLine, FullOutput,
                         ::testing::Values(std::vector<QByteArray>{"--help"}, std::vector<QByteArray>{"-v"},
                                           std::vector<QByteArray>{"-platform", "offscreen", "--version"},
                                           std::vector<QByteArray>{"render", "--help"},
                                           std::vector<QByteArray>{"profile", "--version"},
                                           std::vector<QByteArray>{"render", "--sphere", "-h"}));

// --help and --version answer wherever they stand, whatever else is given,
// and nothing is drawn or written then.
struct Answered {
    const char *what;
    QStringList arguments;
    const char *start; // the start of standard output
};

class HelpAndVersion : public ::testing::TestWithParam<Answered> {};

// An output file is added to each line, so that a program which went on to draw would leave
// map.png in the folder. Standard output is compared by its start alone, while standard error must
// be empty even where the line has an unknown option or a bad value.
TEST_P(HelpAndVersion, WinWhereverTheyStand)
{
    const Answered &c = GetParam();
    QTemporaryDir dir;
    const Outcome run = velinora(c.arguments + QStringList{u"-o"_qs, dir.filePath(u"map.png"_qs)});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QString::fromUtf8(c.start))) << run.out.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

const char *const Version = "velinora 1.0.0\n";
// The help texts share their first words, so each of these constants runs on far enough to tell
// its text from the others.
const char *const TopHelp = "Usage: velinora                 the window\n";
const char *const RenderHelp = "Usage: velinora render --model";
const char *const ProfileHelp = "Usage: velinora profile";

// Mistakes that BadCommandLine expects to be refused with status 2, such as an unknown command or
// --model mirror, appear here beside a request for help or the version and must then be passed
// over. Qt's own options take a value, which must not be mistaken for a command.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, HelpAndVersion,
    ::testing::Values(Answered{"VersionAfterQtsOptions", {u"-platform"_qs, u"offscreen"_qs, u"--version"_qs}, Version},
                      Answered{"HelpAfterQtsOptions", {u"-style"_qs, u"Fusion"_qs, u"-h"_qs}, TopHelp},
                      Answered{"VersionAfterAnUnknownOption", {u"--colour"_qs, u"-v"_qs}, Version},
                      Answered{"HelpAfterAnUnknownCommand", {u"draw"_qs, u"--help"_qs}, TopHelp},
                      Answered{"VersionOfRender", {Render, u"--model"_qs, u"matte"_qs, u"--version"_qs}, Version},
                      Answered{"HelpOfRenderAfterAnUnknownOption", {Render, u"--colour"_qs, u"-h"_qs}, RenderHelp},
                      Answered{"HelpOfRenderAfterABadValue", {Render, u"--model"_qs, u"mirror"_qs, u"--help"_qs},
                               RenderHelp},
                      Answered{"HelpOfProfile", {Profile, u"--n"_qs, u"x"_qs, u"--help"_qs}, ProfileHelp}),
    [](const auto &info) { return std::string(info.param.what); });

// A command's help: every option, and the default of each that has one;
// given those defaults explicitly, the command draws what it draws without
// them.
struct CommandHelp {
    const char *command;
    QStringList required;  // beside the defaults
    QStringList options;   // every option the help must list
    QStringList defaulted; // those with a default
    QStringList mentions;  // further texts the help must hold
};

class HelpOfCommand : public ::testing::TestWithParam<CommandHelp> {};

// Reads the help text into a table of options, compares it with the expected list in both
// directions, and then uses the defaults it found as arguments. A default that the help states
// wrongly shows up as a difference between the two files if it changes the figure.
TEST_P(HelpOfCommand, ListsEachOptionWithItsDefault)
{
    const CommandHelp &c = GetParam();
    const Outcome help = velinora({QString::fromUtf8(c.command), u"--help"_qs});
    ASSERT_EQ(help.status, 0);
    // Entries begin "  -NAME", their text on the same line or, after a long
    // name, on the next; their continuation lines are indented further.
    QMap<QString, QString> entries;
    QString current;
    for (const QString &line : help.out.split(u'\n')) {
        // Group 1 is the first name, 3 the second, 4 the value's placeholder and 5 the text after
        // at least two spaces. A line "  -o, --output FILE  target" gives the key "-o, --output"
        // and the entry "FILE|target".
        static const QRegularExpression head(u"^  (-[^\\s,]+)(, (-\\S+))?( \\S+)?(?:  +(.*))?$"_qs);
        if (const auto match = head.match(line); match.hasMatch()) {
            current = match.captured(1) + (match.hasCaptured(3) ? u", "_qs + match.captured(3) : QString());
            entries[current] = match.captured(4).trimmed() + u'|' + match.captured(5);
        } else if (!current.isEmpty() && line.startsWith(QString(20, u' '))) {
            // A continuation is joined with one space, so a default broken over two lines can
            // still be matched as one text.
            entries[current] += u' ' + line.trimmed();
        } else {
            // Any other line ends the entry, so later prose does not attach itself to the last
            // option.
            current.clear();
        }
    }
    // QMap hands out its keys in order, which is why the expected names are sorted too. Equality
    // fails for a missing option as well as for one the table does not know.
    EXPECT_EQ(QStringList(entries.keys()), sorted(c.options)) << help.out.toStdString();
    for (const QString &text : c.mentions)
        EXPECT_TRUE(help.out.contains(text)) << text.toStdString();

    QStringList explicitly = c.required;
    for (const QString &option : c.defaulted) {
        // The default has to close the entry. Several values separated by spaces turn into the
        // option repeated with one value each, so (default A B) after --x becomes --x A --x B.
        static const QRegularExpression fallback(u"\\(default ([^)]+)\\)$"_qs);
        const auto match = fallback.match(entries.value(option));
        ASSERT_TRUE(match.hasMatch()) << option.toStdString() << ": " << entries.value(option).toStdString();
        for (const QString &value : match.captured(1).split(u' '))
            explicitly << option << value;
    }
    QTemporaryDir dir;
    const QString implicit = dir.filePath(u"implicit.png"_qs), given = dir.filePath(u"given.png"_qs);
    const QString command = QString::fromUtf8(c.command);
    ASSERT_EQ(velinora(QStringList{command} + c.required + QStringList{u"-o"_qs, implicit}).status, 0);
    const Outcome run = velinora(QStringList{command} + explicitly + QStringList{u"-o"_qs, given});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(contentOf(given), contentOf(implicit));
}

// The leading line ends tie each status to the start of a line, so a digit within a sentence does
// not count.
const QStringList Statuses{u"Exit status:\n"_qs, u"\n  0  "_qs, u"\n  1  "_qs, u"\n  2  "_qs};

// The values in required go to both runs. Options such as --cross or --cast-shadows stand in the
// second list but not in the third, so their text is not searched for a default. A new option of a
// command has to be entered in the second list, or the comparison of names fails.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, HelpOfCommand,
    ::testing::Values(
        CommandHelp{"render",
                    {u"--model"_qs, u"glossy"_qs},
                    {u"--model"_qs, u"--angle-p"_qs, u"--angle-q"_qs, u"--scale"_qs, u"--s"_qs, u"--n"_qs,
                     u"--band"_qs, u"--zoom"_qs, u"--cross"_qs, u"--sphere"_qs, u"-o, --output"_qs,
                     u"--language"_qs, u"-h, --help"_qs, u"-v, --version"_qs},
                    {u"--angle-p"_qs, u"--angle-q"_qs, u"--scale"_qs, u"--s"_qs, u"--n"_qs, u"--band"_qs,
                     u"--zoom"_qs},
                    Statuses + QStringList{u"x,y,p,q,cos_i,phi,zone,cos_e"_qs}},
        CommandHelp{"profile",
                    {},
                    {u"--axis"_qs, u"--model"_qs, u"--scale"_qs, u"--s"_qs, u"--n"_qs, u"-o, --output"_qs,
                     u"--language"_qs, u"-h, --help"_qs, u"-v, --version"_qs},
                    {u"--axis"_qs, u"--model"_qs, u"--scale"_qs, u"--s"_qs, u"--n"_qs},
                    Statuses},
        CommandHelp{"image",
                    {u"--surface"_qs, u"vase"_qs, u"--model"_qs, u"rocky"_qs},
                    {u"--surface"_qs, u"--size"_qs, u"--height-scale"_qs, u"--cast-shadows"_qs, u"--model"_qs,
                     u"--angle-p"_qs, u"--angle-q"_qs, u"--s"_qs, u"--n"_qs, u"--band"_qs, u"--zoom"_qs,
                     u"-o, --output"_qs, u"--language"_qs, u"-h, --help"_qs, u"-v, --version"_qs},
                    {u"--size"_qs, u"--angle-p"_qs, u"--angle-q"_qs, u"--s"_qs, u"--n"_qs, u"--band"_qs,
                     u"--zoom"_qs},
                    Statuses + QStringList{u"x,y,z,p,q,cos_i,phi,zone"_qs}},
        CommandHelp{"recover",
                    {u"--surface"_qs, u"hills"_qs, u"--model"_qs, u"glossy"_qs, u"--source"_qs, u"30:20"_qs,
                     u"--source"_qs, u"-30:20"_qs, u"--source"_qs, u"0:-35"_qs},
                    {u"--surface"_qs, u"--size"_qs, u"--height-scale"_qs, u"--model"_qs, u"--s"_qs, u"--n"_qs,
                     u"--source"_qs, u"--noise"_qs, u"--seed"_qs, u"--quantize"_qs, u"--normals-out"_qs,
                     u"--integrate"_qs, u"--from-true-gradients"_qs, u"-o, --output"_qs, u"--language"_qs,
                     u"-h, --help"_qs, u"-v, --version"_qs},
                    {u"--size"_qs, u"--s"_qs, u"--n"_qs, u"--noise"_qs, u"--seed"_qs},
                    Statuses + QStringList{u"x,y,p,q,p_true,q_true,error_deg,status"_qs,
                                           u"heights (METHOD): rms R (S% of range), max X"_qs,
                                           u"FILE.png|FILE.csv|FILE.obj|FILE.ply"_qs}}),
    [](const auto &info) { return std::string(info.param.command); });

// The same texts typed into the window and given on the command line.
struct SameInputs {
    Model model;
    const char *name;
};

class SameMap : public ::testing::TestWithParam<SameInputs> {};

// The form is filled and drawn first, then the program runs with the same figures as arguments.
// What typeUncommonInputs() enters and what the list below repeats must stay equal. Commas and
// points both occur as decimal signs, as in 15,5 and 1.2, and both have to be understood.
TEST_P(SameMap, CommandLineDrawsTheWindowsMap)
{
    const SameInputs &c = GetParam();
    LoadedForm form;
    typeUncommonInputs(form);
    form.bandLevel[1]->setText(QStringLiteral("0.35"));
    form.bandTolerance[1]->setText(QStringLiteral("0.01"));
    form->mapDrawing()->draw(c.model);
    settle();
    ASSERT_TRUE(form.recorder.messages().empty());
    ASSERT_EQ(form.map->size(), QSize(figures::MapSide, figures::MapSide));

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("map.png"));
    const QString large = dir.filePath(QStringLiteral("large.png"));
    const QString csv = dir.filePath(QStringLiteral("map.csv"));
    const QStringList inputs{Render,          u"--model"_qs, QString::fromUtf8(c.name), u"--angle-p"_qs, u"-20"_qs,
                             u"--angle-q"_qs, u"15,5"_qs,    u"--scale"_qs, u"1.2"_qs,        u"--s"_qs,
                             u"0.7"_qs,       u"--n"_qs,     u"8"_qs,       u"--band"_qs,     u"0.65:0,02"_qs,
                             u"--band"_qs,    u"0.35:0.01"_qs};
    // One set of inputs goes to three kinds of output: the plain map, the map at zoom 4 with the
    // cross, and the values as CSV. The suffix of the file picks between picture and values.
    for (const QStringList &output : {QStringList{u"-o"_qs, png}, QStringList{u"--zoom=4"_qs, u"--cross"_qs, u"-o"_qs, large},
                                      QStringList{u"--output"_qs, csv}}) {
        const Outcome run = velinora(inputs + output);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    EXPECT_EQ(readPng(png), form.map->image());
    // The arguments true and 4 correspond to --cross and --zoom=4; the picture is made from the
    // figure the window shows.
    EXPECT_EQ(readPng(large), figures::MapImage(form->mapDrawing()->shown()->figure, true, 4));
    EXPECT_EQ(contentOf(csv), figures::MapValuesCsv(form->mapDrawing()->shown()->figure.inputs));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, SameMap,
                         ::testing::Values(SameInputs{ModelMatte, "matte"}, SameInputs{ModelGlossy, "glossy"},
                                           SameInputs{ModelRocky, "rocky"}),
                         [](const auto &info) { return std::string(info.param.name); });

class SameSphere : public ::testing::TestWithParam<SameInputs> {};

// Works as SameMap does, for the sphere, with the inputs typed here one by one; neither side sets
// the scale. The sphere window is opened before the draw, so it is already there when the model is
// drawn.
TEST_P(SameSphere, CommandLineDrawsTheWindowsSphere)
{
    const SameInputs &c = GetParam();
    LoadedForm form;
    form.sourceAngleA->setText(QStringLiteral("-20"));
    form.sourceAngleB->setText(QStringLiteral("15,5"));
    form.specularShare->setText(QStringLiteral("0.7"));
    form.peakSharpness->setText(QStringLiteral("8"));
    form.bandLevel[0]->setText(QStringLiteral("0.65"));
    form.bandTolerance[0]->setText(QStringLiteral("0,02"));
    form->sphereWindow()->open();
    settle();
    form->mapDrawing()->draw(c.model);
    settle();
    ASSERT_TRUE(form.recorder.messages().empty());

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("sphere.png"));
    const QString large = dir.filePath(QStringLiteral("large.png"));
    const QStringList inputs{Render,     u"--sphere"_qs, u"--model"_qs, QString::fromUtf8(c.name), u"--angle-p"_qs,
                             u"-20"_qs,  u"--angle-q"_qs, u"15,5"_qs,   u"--s"_qs,                 u"0.7"_qs,
                             u"--n"_qs,  u"8"_qs,         u"--band"_qs, u"0.65:0,02"_qs};
    for (const QStringList &output : {QStringList{u"-o"_qs, png}, QStringList{u"--zoom=2"_qs, u"-o"_qs, large}}) {
        const Outcome run = velinora(inputs + output);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    const QImage shown = SphereParts(*form).Sphere->image();
    EXPECT_EQ(readPng(png), shown);
    EXPECT_EQ(readPng(large), figures::Enlarged(shown, 2));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, SameSphere,
                         ::testing::Values(SameInputs{ModelMatte, "matte"}, SameInputs{ModelGlossy, "glossy"},
                                           SameInputs{ModelRocky, "rocky"}),
                         [](const auto &info) { return std::string(info.param.name); });

class SameSurface : public ::testing::TestWithParam<SameInputs> {};

// The surface window's picture and values, and velinora image for the same inputs.
TEST_P(SameSurface, CommandLineDrawsTheWindowsSurface)
{
    const SameInputs &c = GetParam();
    LoadedForm form;
    // What this call enters has to match the angle, share, sharpness and band arguments below; the
    // surface's own settings follow through its window.
    typeUncommonInputs(form);
    SurfaceWindow &window = *form->surfaceWindow();
    window.open();
    form->mapDrawing()->draw(c.model);
    settle();
    ASSERT_TRUE(form.recorder.messages().empty());
    // activated() is emitted by hand because Qt sends it for a choice by the user and not for an
    // index set from code; 2 is the entry that --surface hills names.
    emit window.findChild<QComboBox *>(QStringLiteral("SurfaceList"))->activated(2); // the hills
    window.findChild<QSpinBox *>(QStringLiteral("Side"))->setValue(96);
    auto *k = window.findChild<TextField *>(QStringLiteral("HeightScale"));
    k->setText(QStringLiteral("1,5"));
    // Setting the text is not the end of an edit, so the signal that marks one is sent explicitly.
    emit k->editingFinished();
    settle();
    window.findChild<QCheckBox *>(QStringLiteral("CastShadows"))->setChecked(true);
    settle();

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("hills.png"));
    const QString csv = dir.filePath(QStringLiteral("hills.csv"));
    const QStringList inputs{u"image"_qs,    u"--surface"_qs, u"hills"_qs,     u"--size"_qs,    u"96"_qs,
                             u"--height-scale"_qs, u"1.5"_qs, u"--cast-shadows"_qs, u"--model"_qs,
                             QString::fromUtf8(c.name), u"--angle-p"_qs, u"-20"_qs, u"--angle-q"_qs,
                             u"15,5"_qs,     u"--s"_qs,       u"0.7"_qs,       u"--n"_qs,       u"8"_qs,
                             u"--band"_qs,   u"0.65:0,02"_qs};
    for (const QString &output : {png, csv}) {
        const Outcome run = velinora(inputs + QStringList{u"-o"_qs, output});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
    }
    EXPECT_EQ(readPng(png), window.findChild<ZoomedPicture *>(QStringLiteral("Image"))->image());
    EXPECT_EQ(contentOf(csv), surface::SurfaceValuesCsv(window.field(), window.shownInputs()));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, SameSurface,
                         ::testing::Values(SameInputs{ModelMatte, "matte"}, SameInputs{ModelGlossy, "glossy"},
                                           SameInputs{ModelRocky, "rocky"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The recovery window's figures, and velinora recover's line for the same
// surface, model, sources, noise and grey levels.
TEST(CommandLine, RecoverPrintsTheRecoveryWindowsFigures)
{
    LoadedForm form;
    form.sourceAngleA->setText(QStringLiteral("25"));
    form.sourceAngleB->setText(QStringLiteral("15"));
    form.specularShare->setText(QStringLiteral("0.7"));
    form.peakSharpness->setText(QStringLiteral("8"));
    form->mapDrawing()->draw(reflectance::ModelGlossy);
    settle();
    ASSERT_TRUE(form.recorder.messages().empty());
    SurfaceWindow &surface = *form->surfaceWindow();
    surface.open();
    settle();
    emit surface.findChild<QComboBox *>(QStringLiteral("SurfaceList"))->activated(1); // the vase
    surface.findChild<QSpinBox *>(QStringLiteral("Side"))->setValue(96);
    surface.findChild<QPushButton *>(QStringLiteral("Recover"))->click();
    settle();
    RecoveryWindow &recovery = *form->recoveryWindow();
    auto *noise = recovery.findChild<TextField *>(QStringLiteral("Noise"));
    noise->setText(QStringLiteral("0,002"));
    emit noise->editingFinished();
    settle();
    recovery.findChild<QSpinBox *>(QStringLiteral("Seed"))->setValue(5);
    settle();
    recovery.findChild<QCheckBox *>(QStringLiteral("Quantize"))->setChecked(true);
    settle();
    ASSERT_TRUE(recovery.result());

    QTemporaryDir dir;
    const Outcome run = velinora({u"recover"_qs, u"--surface"_qs, u"vase"_qs, u"--size"_qs, u"96"_qs, u"--model"_qs,
                                  u"glossy"_qs, u"--s"_qs, u"0.7"_qs, u"--n"_qs, u"8"_qs, u"--source"_qs, u"25:15"_qs,
                                  u"--source"_qs, u"-30:20"_qs, u"--source"_qs, u"0:-35"_qs, u"--noise"_qs,
                                  u"0.002"_qs, u"--seed"_qs, u"5"_qs, u"--quantize"_qs, u"-o"_qs,
                                  dir.filePath(QStringLiteral("normals.png"))});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, recovery::SummaryLine(recovery.result()->summary) + u'\n');
    // The label is checked against the same result, which ties the window's text and the program's
    // line to one set of figures.
    EXPECT_EQ(recovery.findChild<Label *>(QStringLiteral("Figures"))->caption(),
              RecoveryFigures(*recovery.result(), reflectance::ModelGlossy));
}

// No model is chosen on either side, so both have to start from the same one. The axis is set by
// the click and the three figures by text, the counterparts of the four options below.
TEST(CommandLine, ProfileIsTheWindowsPanel)
{
    LoadedForm form;
    form.angleAxis->click();
    settle();
    form.scale->setText(QStringLiteral("1"));
    form.specularShare->setText(QStringLiteral("0.3"));
    form.peakSharpness->setText(QStringLiteral("4"));
    ASSERT_EQ(form.profilePlot->size(), QSize(figures::ProfileWidth, figures::ProfileHeight));

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("profile.png"));
    const QString svg = dir.filePath(QStringLiteral("profile.svg"));
    const QStringList inputs{Profile, u"--axis"_qs, u"angle"_qs, u"--scale"_qs, u"1"_qs,
                             u"--s"_qs, u"0.3"_qs,  u"--n"_qs,   u"4"_qs};
    for (const QString &target : {png, svg}) {
        const Outcome run = velinora(inputs + QStringList{u"-o"_qs, target});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    EXPECT_EQ(readPng(png), form.profilePlot->image());
    // SVG is text and is compared byte for byte, whereas the PNG above is compared by its pixels,
    // so its compression does not matter.
    EXPECT_EQ(contentOf(svg), figures::ProfileSvg(form->profilePanel()->shown()));
}

// Sums user and system time over the children that have ended and been waited for, so a run counts
// once velinora() has seen it finish. The total keeps growing over the life of the test program,
// which is why the caller takes the difference of two readings. A time of 1 s and 250000
// microseconds gives 1.25.
double childrenProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The map is drawn on several threads, and those that wait sleep: the program
// takes little more processor time than it runs. A busy machine only makes
// it run longer.
TEST(CommandLine, RenderTakesLittleMoreProcessorTimeThanItRuns)
{
    QTemporaryDir dir;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const double before = childrenProcessorSeconds();
        QElapsedTimer clock;
        clock.start();
        const Outcome done = velinora({Render, u"--model"_qs, u"glossy"_qs, u"-o"_qs, dir.filePath(u"map.png"_qs)});
        const double ran = double(clock.nsecsElapsed()) * 1e-9;
        ASSERT_EQ(done.status, 0) << done.err.toStdString();
        // A run of 0.4 s has to stay below 1.2 s of processor time. Threads that spin while they
        // wait would burn a whole core each, up to 3.2 s on eight cores, and break the limit.
        EXPECT_LT(childrenProcessorSeconds() - before, 3 * ran) << "processor seconds against " << ran << " s";
    }
}

} // namespace
