// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/figuredialogs.h"

#include "figures/figurefile.h"
#include "runtime/runtime.h"
#include "ui/controls.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcut>
#include <QStandardPaths>

namespace {

// Where the dialog opens: the folder saved into last in this run, at first
// the pictures folder.
QString proposedPath(QString folder, const QString &fileName)
{
    // The folder came in by value, so this fallback never reaches the caller's own folder, which
    // stays empty until a name is chosen.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // With no pictures location either, the bare file name goes to the dialog without a starting
    // folder.
    return folder.isEmpty() ? fileName : QDir(folder).filePath(fileName);
}

// The extensions a filter such as "PNG (*.png);;SVG (*.svg)" names, in order.
QStringList extensionsOf(const QString &filter)
{
    // Captures the word characters after each "*.", so "PNG (*.png);;SVG (*.svg)" gives png, then
    // svg, while "*.*" gives nothing.
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.(\w+))"));
    QStringList extensions;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(filter))
        extensions << match.captured(1);
    return extensions;
}

void showFailure(QWidget &parent, const QString &path, const QString &reason)
{
    const auto number = rt::ErrorNumber::PathFileAccess;
    messages::show(&parent,
                   rt::ErrorText(rt::ErrorForm::Message, int(number), rt::describe(number)) + QStringLiteral("\r\n")
                       + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason,
                   MessageStyle::Critical);
}

} // namespace

// The name is checked before contents is called, and contents finishes before the file is written.
// A cancelled dialog, a refused name or a RuntimeError therefore returns with nothing written.
void saveThroughDialog(QString &folder, QWidget &parent, const QString &caption, const QString &fileName,
                       const QString &filter, const std::function<QByteArray(const QString &path)> &contents)
{
    QString path = fileDialogs::askSaveName(&parent, caption, proposedPath(folder, fileName), filter);
    if (path.isEmpty())
        return;
    const QFileInfo chosen(path);
    // Taken over before the name is checked, so the next dialog opens here even when this name is
    // refused.
    folder = chosen.absolutePath();
    // Whatever dialog answered, the name ends in what the entry writes.
    const QStringList extensions = extensionsOf(filter);
    // With the PNG and SVG filter, "relief" becomes "relief.png", "relief.PNG" passes because case
    // is ignored, and "relief.bmp" is refused. A folder without a dot in its name skips the first
    // branch and is refused too, as its empty suffix is not in the list.
    if (!chosen.fileName().contains(u'.') && !chosen.isDir()) {
        path += u'.' + extensions.value(0);
    } else if (!extensions.contains(chosen.suffix(), Qt::CaseInsensitive)) {
        messages::show(&parent,
                       QDir::toNativeSeparators(path) + QStringLiteral("\r\nМожно сохранить только в формате ")
                           + filter.split(QStringLiteral(";;")).join(QStringLiteral(" или ")) + u'.',
                       MessageStyle::Critical);
        return;
    }
    QByteArray data;
    try {
        // contents gets the final path, extension included, so it can choose the format by it.
        // Only rt::RuntimeError is caught here; other exceptions pass to the caller.
        data = contents(path);
    } catch (const rt::RuntimeError &error) {
        messages::show(&parent, rt::ErrorText(rt::ErrorForm::Message, error.code(), error.description()), MessageStyle::Critical);
        return;
    }
    if (const auto failure = figures::WriteWhole(path, data))
        showFailure(parent, path,
                    failure->notRegularFile() ? QStringLiteral("это не обычный файл") : failure->systemReason());
}

QAction *addEntry(QMenu *menu, const QString &text, const std::function<void()> &triggered)
{
    QAction *action = menu->addAction(text);
    // The menu is the context object, so the connection ends with it and triggered is not called
    // afterwards. What triggered captures must live as long as the menu.
    QObject::connect(action, &QAction::triggered, menu, triggered);
    return action;
}

// Right button, the Menu key or Shift+F10 on the picture open its menu.
void attachMenu(QWidget *box, QMenu *menu)
{
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(box, &QWidget::customContextMenuRequested, menu,
                     [box, menu](const QPoint &at) { menu->popup(box->mapToGlobal(at)); });
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        // WidgetShortcut limits the keys to the time when box itself has the focus, so several
        // boxes in one window can each have their own. The shortcut is a child of box and is
        // deleted with it.
        auto *shortcut = new QShortcut(keys, box, nullptr, nullptr, Qt::WidgetShortcut);
        // A key press has no pointer position, so the menu opens at the centre of the box.
        QObject::connect(shortcut, &QShortcut::activated, menu,
                         [box, menu] { menu->popup(box->mapToGlobal(box->rect().center())); });
    }
}

