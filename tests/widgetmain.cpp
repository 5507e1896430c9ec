// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests run inside one QApplication on the offscreen platform; modal
// message boxes are recorded, never shown.
#include "keepdrivers.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    KeepGraphicsDriversLoaded();
    return result;
}
