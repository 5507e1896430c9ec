// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests run inside one QApplication on the offscreen platform, on a
// screen of 1920 × 1080; modal message boxes are recorded, never shown.
#include "keepdrivers.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    // A desktop's screen, where the lab windows open beside the main window.
    QTemporaryDir config;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString path = config.filePath(QStringLiteral("screen.json"));
        if (FILE *file = std::fopen(path.toLocal8Bit().constData(), "w")) {
            std::fputs(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})", file);
            std::fclose(file);
        }
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    KeepGraphicsDriversLoaded();
    return result;
}
