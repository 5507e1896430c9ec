// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/figuremenus.h"

#include "app/form1.h"
#include "app/rendercommand.h"
#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/profilefigure.h"
#include "runtime/runtime.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QShortcut>
#include <QStandardPaths>

#include <functional>

namespace {

const QString PngFilter = QStringLiteral("PNG (*.png)");

// Falls back to the bare file name when the system reports no pictures folder.
QString proposedPath(const QString &fileName)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? fileName : QDir(pictures).filePath(fileName);
}

} // namespace

// Asks for the path first and only then calls contents with it, so the caller can choose the
// format from the name. The data is complete before the file is touched: an arithmetic error is
// shown and nothing is written.
void saveThroughDialog(QWidget &form, const QString &caption, const QString &fileName, const QString &filter,
                       const std::function<QByteArray(const QString &path)> &contents)
{
    const QString path = fileDialogs::askSaveName(&form, caption, proposedPath(fileName), filter);
    // An empty name means the dialog was cancelled, which is no error and shows no message.
    if (path.isEmpty())
        return;
    QByteArray data;
    try {
        data = contents(path);
    } catch (const rt::RuntimeError &error) {
        messages::show(&form, GeneralMessage(error.code(), error.description()), MessageStyle::Critical);
        return;
    }
    if (const auto failure = figures::WriteWhole(path, data)) {
        const auto number = rt::ErrorNumber::PathFileAccess;
        const QString reason =
            failure->notRegularFile() ? QStringLiteral("это не обычный файл") : failure->systemReason();
        messages::show(&form,
                       GeneralMessage(int(number), rt::describe(number)) + QStringLiteral("\r\n")
                           + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason,
                       MessageStyle::Critical);
    }
}

namespace {

// The zoom goes into the proposed name only when it is not 1: zoom 2 adds "-x2" to the stem. The
// cross is always drawn here.
void saveMap(Form1 &form, int zoom)
{
    const QString suffix = zoom == 1 ? QString() : QStringLiteral("-x%1").arg(zoom);
    saveThroughDialog(form, QStringLiteral("Сохранить карту"), form.shownMapStem + suffix + QStringLiteral(".png"),
                      PngFilter, [&](const QString &) {
                          // Capturing by reference is fine because saveThroughDialog calls this
                          // before it returns and does not keep it.
                          return figures::PngBytes(figures::MapImage(form.shownMap, true, zoom), zoom,
                                                   figures::MapDescription(form.shownMap, true, zoom));
                      });
}

// The values are computed from the kept inputs, not from the form's fields, which may have changed
// since the map was drawn.
void saveValues(Form1 &form)
{
    saveThroughDialog(form, QStringLiteral("Сохранить значения ф"), form.shownMapStem + QStringLiteral(".csv"),
                      QStringLiteral("CSV (*.csv)"),
                      [&](const QString &) { return figures::MapValuesCsv(form.shownMap.inputs); });
}

void saveProfile(Form1 &form)
{
    const profile::ProfileInputs &shown = form.shownProfile;
    const QString name = QStringLiteral("velinora-profile-%1-%2.png")
                             .arg(shown.axis == profile::AxisAngle ? u"angle" : u"gradient")
                             .arg(shown.section == profile::SectionMatte ? u"matte" : u"glossy");
    saveThroughDialog(form, QStringLiteral("Сохранить график"), name,
                      PngFilter + QStringLiteral(";;SVG (*.svg)"), [&](const QString &path) {
                          // The suffix of the chosen name decides, not the filter picked in the
                          // dialog: "plot.SVG" gives SVG and any other ending gives PNG. SVG is
                          // drawn anew from the inputs, while PNG takes the panel's own image.
                          if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
                              return figures::ProfileSvg(shown);
                          return figures::PngBytes(form.Picture1->image(), 1, figures::ProfileDescription(shown));
                      });
}

} // namespace

// The menu owns the action and is also the connection's context, so the callback goes away with
// the menu.
QAction *addEntry(QMenu *menu, const QString &text, const std::function<void()> &triggered)
{
    QAction *action = menu->addAction(text);
    QObject::connect(action, &QAction::triggered, menu, triggered);
    return action;
}

// Right button, the Menu key or Shift+F10 on the box open its menu.
void attachMenu(PictureBox *box, QMenu *menu)
{
    // With this policy the box emits a signal instead of handling the request itself. The position
    // arrives in the box's coordinates and popup() wants screen ones, hence mapToGlobal.
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(box, &QWidget::customContextMenuRequested, menu,
                     [box, menu](const QPoint &at) { menu->popup(box->mapToGlobal(at)); });
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        // Limited to the box itself, so the key opens this menu only while the box has the focus
        // and the two boxes can share the same keys. With no pointer position to go by, the menu
        // opens at the centre.
        auto *shortcut = new QShortcut(keys, box, nullptr, nullptr, Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, menu,
                         [box, menu] { menu->popup(box->mapToGlobal(box->rect().center())); });
    }
}

// The form owns both menus, so the callbacks that hold a reference to it do not outlive it.
void BuildFigureMenus(Form1 &form)
{
    FigureActions &a = form.figureActions;
    a.mapMenu = new QMenu(&form);
    a.copyMap = addEntry(a.mapMenu, QStringLiteral("Копировать карту"), [&form] {
        QGuiApplication::clipboard()->setImage(figures::MapImage(form.shownMap, true, 1));
    });
    a.copyMap->setShortcut(QKeySequence::Copy);
    // This shortcut works only while Grafik or a child of it has the focus, and for that the
    // action must be added to Grafik as well as to the menu.
    a.copyMap->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    form.Grafik->addAction(a.copyMap);
    a.saveMap = addEntry(a.mapMenu, QStringLiteral("Сохранить карту…"), [&form] { saveMap(form, 1); });
    a.saveMap->setShortcut(QKeySequence::Save);
    // Save works from anywhere in the window, so this action is added to the form itself.
    a.saveMap->setShortcutContext(Qt::WindowShortcut);
    form.addAction(a.saveMap);
    a.saveMap2 = addEntry(a.mapMenu, QStringLiteral("Сохранить карту ×2…"), [&form] { saveMap(form, 2); });
    a.saveMap4 = addEntry(a.mapMenu, QStringLiteral("Сохранить карту ×4…"), [&form] { saveMap(form, 4); });
    a.mapMenu->addSeparator();
    a.saveValues = addEntry(a.mapMenu, QStringLiteral("Сохранить значения ф…"), [&form] { saveValues(form); });
    // Disabling an action also silences its shortcut, so Copy and Save do nothing before
    // KeepMapFigure runs.
    for (QAction *action : {a.copyMap, a.saveMap, a.saveMap2, a.saveMap4, a.saveValues})
        action->setEnabled(false);
    attachMenu(form.Grafik, a.mapMenu);

    a.profileMenu = new QMenu(&form);
    a.copyProfile = addEntry(a.profileMenu, QStringLiteral("Копировать график"),
                             [&form] { QGuiApplication::clipboard()->setImage(form.Picture1->image()); });
    a.saveProfile = addEntry(a.profileMenu, QStringLiteral("Сохранить график…"), [&form] { saveProfile(form); });
    attachMenu(form.Picture1, a.profileMenu);
}

void KeepMapFigure(Form1 &form, const reflectance::MapInputs &inputs)
{
    // No copy of the pixels, which a drag would pay for at every step: a
    // completed map is its inputs' render.
    form.shownMap = {inputs, form.state.SourceSlopeP, form.state.SourceSlopeQ, QImage()};
    // The name is fixed when the map is completed, so later edits in the text fields do not change
    // the name proposed for this map.
    form.shownMapStem =
        figures::MapFileStem(reflectance::Model(form.state.ShownModel), form.Text1->text(), form.Text2->text());
    const FigureActions &a = form.figureActions;
    for (QAction *action : {a.copyMap, a.saveMap, a.saveMap2, a.saveMap4, a.saveValues})
        action->setEnabled(true);
}
