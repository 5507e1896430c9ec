// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon as hicolor theme PNGs:
//   velinora_icontool OUTPUT_DIR NAME SIZE...
// gives OUTPUT_DIR/SIZExSIZE/apps/NAME.png for each size.
#include "reflectance/icon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The axis letters need fonts, and fonts need a platform; no screen is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: velinora_icontool OUTPUT_DIR NAME SIZE...\n");
        return 2;
    }
    const QString root = args[1];
    const QString name = args[2];
    for (int i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "velinora_icontool: bad size %s\n", qPrintable(args[i]));
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        if (!QDir().mkpath(dir) || !reflectanceIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "velinora_icontool: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
