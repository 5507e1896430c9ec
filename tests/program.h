// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, run as a user would run it: no display, no platform named.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

struct Outcome {
    int status = -1; // the exit status; -1 when a signal ended the program
    int signal = 0;  // that signal
    QString out, err;
};

// Runs the program with these arguments; prepare may add to its environment
// or set what the child does before it starts the program.
inline Outcome runProgram(const QStringList &arguments, const std::function<void(QProcess &)> &prepare = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    if (prepare)
        prepare(process);
    process.start(QStringLiteral(VELINORA_PROGRAM), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    Outcome run;
    if (process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    else
        run.signal = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}
