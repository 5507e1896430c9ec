// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/commandline.h"
#include "app/form1.h"
#include "app/labwindow.h"
#include "runtime/language.h"
#include "runtime/runtime.h"

#include <QApplication>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

int main(int argc, char *argv[])
{
    // A closed standard descriptor would be the next file opened (the
    // display's connection, a figure), and messages would go into that.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
            return 1;
    }
    const LanguageOption option = TakeLanguageOption(argc, argv);
    if (option.refused) {
        std::fprintf(stderr, "velinora: invalid value '%s' for --language: expected en|ru\n",
                     option.refused->toLocal8Bit().constData());
        return 2;
    }
    const Language language = LanguageInForce(option.language);
    // --help, --version and the figures need no display: no window for them.
    if (const auto status = RunCommandLine(argc, argv, language))
        return *status;
    QApplication app(argc, argv);
    const Translation translation(language);
    QApplication::setApplicationName(QStringLiteral("velinora"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velinora.velinora"));
    rt::setDecimalSeparator(rt::separatorFor(QLocale::system()));

    LabWindow::setRemembering(true);
    Form1 form;
    form.load();
    form.show();
    return app.exec();
}
