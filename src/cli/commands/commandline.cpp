// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/commandline.h"

#include "runtime/language.h"

#include "commands/commandoptions.h"
#include "commands/subcommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

using namespace cli;

namespace {

// The words in lines of at most width columns.
QString wrapped(const QStringList &words, qsizetype width)
{
    QString text, line;
    for (const QString &word : words) {
        // The first word of a line is taken whatever its length, so a word longer than width
        // stands alone and no empty line is written before it. The 1 counts the space: at width 76
        // a line of 70 still takes a word of 5, but a word of 6 starts the next line.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            text += line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return text + line + u'\n';
}

QString usage()
{
    QString text = QStringLiteral("Usage: velinora                 the window\n"
                                  "       velinora --help | --version\n");
    QStringList helps;
    // One pass collects both the subcommands' own usage texts and the names for the closing
    // sentence, so a new entry in Subcommands shows up in both. The list must not be empty, since
    // helps.back() is read below.
    for (const Subcommand &command : Subcommands) {
        text += command.usage();
        helps << QStringLiteral("'velinora %1 --help'").arg(QString::fromLatin1(command.name));
    }
    return text +
           QStringLiteral("Numbers take '.' or ',' as the decimal separator. --scale is in points per\n"
                          "degree (default 0.873); --s 0 to 2 (0.5), --n (16); angles in degrees (0).\n") +
           wrapped((helps.mid(0, helps.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + helps.back()
                    + QStringLiteral(" list each option with its default, and the exit statuses."))
                       .split(u' '),
                   76) +
           QStringLiteral("--language en|ru, anywhere on the line, sets the language of the window and\n"
                          "of the errors (the one last chosen in the window's menu, at first Russian).\n");
}

} // namespace

namespace cli {

const Subcommand *SubcommandNamed(QByteArrayView name)
{
    // The projection turns each name into a view, so the bytes are compared, case included. The
    // pointer returned points into Subcommands itself and is not the caller's to free.
    const auto command = std::ranges::find(Subcommands, name, [](const Subcommand &c) { return QByteArrayView(c.name); });
    return command != std::ranges::end(Subcommands) ? &*command : nullptr;
}

} // namespace cli

std::optional<int> RunCommandLine(int argc, char *argv[], Language language)
{
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    // This also covers an argc of 0, before arguments[1] is read.
    if (arguments.size() < 2)
        return std::nullopt;
    const QByteArray first = arguments[1];
    const Subcommand *const command = SubcommandNamed(first);
    if (!command) {
        // Also after Qt's own options, which would otherwise open the window.
        for (const QByteArray &argument : arguments.mid(1)) {
            if (argument == "--help" || argument == "-h") {
                const QCoreApplication app(argc, argv);
                // Declared after the application, so it is destroyed before it; usage() has to be
                // called while both are alive.
                const Translation translation(language, QtTexts::Left);
                return print(usage());
            }
            if (argument == "--version" || argument == "-v")
                return print(version());
        }
        // Qt's own options (-platform, -style, ...) still go to the window.
        if (first.startsWith('-') && !first.startsWith("--"))
            return std::nullopt;
        const QCoreApplication app(argc, argv);
        const Translation translation(language, QtTexts::Left);
        say(stderr, (first.startsWith('-') ? QStringLiteral("velinora: unknown option '%1'\n")
                                           : QStringLiteral("velinora: unknown command '%1'\n"))
                        .arg(QFile::decodeName(first)));
        return BadInput;
    }

    // Only this program's own lines go to standard error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            say(stderr, message + u'\n');
    });
    // The parser takes the first element for the program's name and skips it, so the subcommand's
    // name is folded into it: "velinora", "render", "-o" becomes "velinora render", "-o".
    arguments.removeAt(1);
    arguments[0] += ' ' + first;
    try {
        if (!command->needsGui(arguments)) {
            // Qt may take its own options out of argv here; arguments was copied earlier and still
            // holds every one.
            QCoreApplication app(argc, argv);
            const Translation translation(language, QtTexts::Left);
            return command->run(arguments);
        }
        // Fonts and the palette need a GUI application, and no display is wanted.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform has to be set by now, because the constructor loads the platform plugin.
        QGuiApplication app(argc, argv);
        const Translation translation(language, QtTexts::Left);
        return command->run(arguments);
    } catch (const BadArguments &bad) {
        // The application and the translation are already gone here, so the message has to be
        // complete when it is thrown.
        say(stderr, QStringLiteral("velinora: ") + bad.message + u'\n');
        return BadInput;
    }
}
