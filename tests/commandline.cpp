// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's command line, run with no display at all: help and
// version, bad input, and figures equal to what the window shows.
#include "support.h"

#include "app/rendercommand.h"
#include "app/spherewindow.h"
#include "figures/mapfigure.h"
#include "figures/profilefigure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

using reflectance::Model;
using reflectance::ModelGlossy;
using reflectance::ModelMatte;
using reflectance::ModelRocky;

namespace {

struct Outcome {
    int status = -1;
    QString out, err;
};

// Runs the program with neither a display nor a platform named.
Outcome velinora(const QStringList &arguments)
{
    QProcess process;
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

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage readPng(const QString &path)
{
    QImage image;
    EXPECT_TRUE(image.load(path, "PNG")) << path.toStdString();
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    const Outcome help = velinora({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(u"Usage: velinora"_qs)) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(u"velinora render --model matte|glossy|rocky"_qs));
    EXPECT_TRUE(help.out.contains(u"velinora render --sphere --model"_qs));
    EXPECT_TRUE(help.out.contains(u"velinora profile [--axis gradient|angle]"_qs));
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    const Outcome version = velinora({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, u"velinora 1.0.0\n"_qs);
    EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();
}

struct BadLine {
    const char *what;
    QStringList arguments; // -o FILE is added unless the case is about it
    int status;
    const char *message;   // the start of the one line on standard error
    bool withOutput = true;
};

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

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
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.png")});
}

const QString Render = QStringLiteral("render");
const QString Profile = QStringLiteral("profile");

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

// The same texts typed into the window and given on the command line.
struct SameInputs {
    Model model;
    const char *name;
};

class SameMap : public ::testing::TestWithParam<SameInputs> {};

TEST_P(SameMap, CommandLineDrawsTheWindowsMap)
{
    const SameInputs &c = GetParam();
    LoadedForm form;
    form->Text1->setText(QStringLiteral("-20"));
    form->Text2->setText(QStringLiteral("15,5"));
    form->Text7->setText(QStringLiteral("1.2"));
    form->Text5->setText(QStringLiteral("0.7"));
    form->Text6->setText(QStringLiteral("8"));
    form->Text4[0]->setText(QStringLiteral("0.65"));
    form->Text3[0]->setText(QStringLiteral("0,02"));
    form->Text4[1]->setText(QStringLiteral("0.35"));
    form->Text3[1]->setText(QStringLiteral("0.01"));
    RenderMapCommand(*form, c.model);
    ASSERT_TRUE(form.recorder.messages().empty());
    ASSERT_EQ(form->Grafik->size(), QSize(figures::MapSide, figures::MapSide));

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("map.png"));
    const QString large = dir.filePath(QStringLiteral("large.png"));
    const QString csv = dir.filePath(QStringLiteral("map.csv"));
    const QStringList inputs{Render,          u"--model"_qs, QString::fromUtf8(c.name), u"--angle-p"_qs, u"-20"_qs,
                             u"--angle-q"_qs, u"15,5"_qs,    u"--scale"_qs, u"1.2"_qs,        u"--s"_qs,
                             u"0.7"_qs,       u"--n"_qs,     u"8"_qs,       u"--band"_qs,     u"0.65:0,02"_qs,
                             u"--band"_qs,    u"0.35:0.01"_qs};
    for (const QStringList &output : {QStringList{u"-o"_qs, png}, QStringList{u"--zoom=4"_qs, u"--cross"_qs, u"-o"_qs, large},
                                      QStringList{u"--output"_qs, csv}}) {
        const Outcome run = velinora(inputs + output);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    EXPECT_EQ(readPng(png), form->Grafik->image());
    EXPECT_EQ(readPng(large), figures::MapImage(form->shownMap, true, 4));
    EXPECT_EQ(contentOf(csv), figures::MapValuesCsv(form->shownMap.inputs));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, SameMap,
                         ::testing::Values(SameInputs{ModelMatte, "matte"}, SameInputs{ModelGlossy, "glossy"},
                                           SameInputs{ModelRocky, "rocky"}),
                         [](const auto &info) { return std::string(info.param.name); });

class SameSphere : public ::testing::TestWithParam<SameInputs> {};

TEST_P(SameSphere, CommandLineDrawsTheWindowsSphere)
{
    const SameInputs &c = GetParam();
    LoadedForm form;
    form->Text1->setText(QStringLiteral("-20"));
    form->Text2->setText(QStringLiteral("15,5"));
    form->Text5->setText(QStringLiteral("0.7"));
    form->Text6->setText(QStringLiteral("8"));
    form->Text4[0]->setText(QStringLiteral("0.65"));
    form->Text3[0]->setText(QStringLiteral("0,02"));
    form->sphereWindow->open();
    RenderMapCommand(*form, c.model);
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
    const QImage shown = form->sphereWindow->Sphere->image();
    EXPECT_EQ(readPng(png), shown);
    EXPECT_EQ(readPng(large), figures::Enlarged(shown, 2));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, SameSphere,
                         ::testing::Values(SameInputs{ModelMatte, "matte"}, SameInputs{ModelGlossy, "glossy"},
                                           SameInputs{ModelRocky, "rocky"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CommandLine, ProfileIsTheWindowsPanel)
{
    LoadedForm form;
    form->Option2->click();
    form->Text7->setText(QStringLiteral("1"));
    form->Text5->setText(QStringLiteral("0.3"));
    form->Text6->setText(QStringLiteral("4"));
    ASSERT_EQ(form->Picture1->size(), QSize(figures::ProfileWidth, figures::ProfileHeight));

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
    EXPECT_EQ(readPng(png), form->Picture1->image());
    EXPECT_EQ(contentOf(svg), figures::ProfileSvg(form->shownProfile));
}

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
        EXPECT_LT(childrenProcessorSeconds() - before, 3 * ran) << "processor seconds against " << ran << " s";
    }
}

} // namespace
