// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"
#include "app/form1.h"
#include "runtime/runtime.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    // --help, --version and the figures need no display: no window for them.
    if (const auto status = RunCommandLine(argc, argv))
        return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velinora"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velinora.velinora"));
    rt::setDecimalSeparator(rt::separatorFor(QLocale::system()));

    Form1 form;
    form.load();
    form.show();
    return app.exec();
}
