// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/picturemenu.h"

#include "figures/figurefile.h"
#include "figures/mapfigure.h"
#include "ui/figuredialogs.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

namespace {

// An entry's text, by its object name, in the language in force.
QString entryText(const QString &name)
{
    if (name == u"copy")
        return QCoreApplication::translate("PictureMenu", "Копировать");
    if (name == u"png1")
        return QCoreApplication::translate("PictureMenu", "Сохранить PNG…");
    // The zoom is the name's last character, so "png4" gives ×4.
    if (name == u"png2" || name == u"png4")
        return QCoreApplication::translate("PictureMenu", "Сохранить PNG ×%1…").arg(name.back());
    if (name == u"svg")
        return QCoreApplication::translate("PictureMenu", "Сохранить SVG…");
    if (name == u"values")
        return QCoreApplication::translate("PictureMenu", "Сохранить значения…");
    return {};
}

} // namespace

// Builds the entries once, from the functions the source has at this moment. The menu is a child
// of picture and is deleted with it. The entries keep a reference to folder, so that string must
// outlive the menu.
QMenu *attachPictureMenu(QWidget *picture, QString &folder, PictureSource source)
{
    auto *menu = new QMenu(picture);
    menu->setObjectName(picture->objectName() + QStringLiteral("Menu"));
    // Every entry's handler holds this one source, which therefore lives on after this function
    // returns.
    const auto shared = std::make_shared<PictureSource>(std::move(source));
    QAction *copy = addEntry(menu, QCoreApplication::translate("PictureMenu", "Копировать"), [shared] {
        const QImage image = shared->image(1);
        // Without a picture the clipboard keeps what it had.
        if (!image.isNull())
            QGuiApplication::clipboard()->setImage(image);
    });
    copy->setObjectName(QStringLiteral("copy"));
    std::vector<QAction *> needPicture{copy};
    for (const int zoom : {1, 2, 4}) {
        const QString text = zoom == 1 ? QCoreApplication::translate("PictureMenu", "Сохранить PNG…") : QCoreApplication::translate("PictureMenu", "Сохранить PNG ×%1…").arg(zoom);
        // zoom is captured by value because the loop variable is gone by the time the entry is
        // chosen; folder is captured by reference so that all entries share the folder last saved
        // into.
        QAction *save = addEntry(menu, text, [shared, picture, &folder, zoom] {
            saveThroughDialog(folder, *picture->window(), QCoreApplication::translate("PictureMenu", "Сохранить PNG"),
                              shared->stem() + figures::ZoomSuffix(zoom) + QStringLiteral(".png"),
                              QStringLiteral("PNG (*.png)"), [&](const QString &) {
                                  // The image is asked for only when the contents are wanted, at
                                  // the entry's own zoom. A source without a description function
                                  // passes an empty string.
                                  return figures::PngBytes(shared->image(zoom), zoom,
                                                           shared->description ? shared->description(zoom) : QString());
                              });
        });
        save->setObjectName(QStringLiteral("png%1").arg(zoom));
        needPicture.push_back(save);
    }
    // Testing the function itself, not its result, decides whether the entry exists; one set later
    // would not add it.
    if (shared->svg) {
        QAction *svg = addEntry(menu, QCoreApplication::translate("PictureMenu", "Сохранить SVG…"), [shared, picture, &folder] {
            saveThroughDialog(folder, *picture->window(), QCoreApplication::translate("PictureMenu", "Сохранить SVG"), shared->stem() + QStringLiteral(".svg"),
                              QStringLiteral("SVG (*.svg)"), [&](const QString &) { return shared->svg(); });
        });
        svg->setObjectName(QStringLiteral("svg"));
        needPicture.push_back(svg);
    }
    if (shared->values) {
        menu->addSeparator();
        QAction *values = addEntry(menu, QCoreApplication::translate("PictureMenu", "Сохранить значения…"), [shared, picture, &folder] {
            saveThroughDialog(folder, *picture->window(), QCoreApplication::translate("PictureMenu", "Сохранить значения"),
                              shared->stem() + QStringLiteral(".csv"), QStringLiteral("CSV (*.csv)"),
                              [&](const QString &) { return shared->values(); });
        });
        values->setObjectName(QStringLiteral("values"));
        needPicture.push_back(values);
    }
    // Nothing to copy or save before there is a picture; the entries in the
    // language in force, which may have changed since the menu was made.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [shared, needPicture] {
        // Asks for the picture at zoom 1 each time the menu opens, so the source's image function
        // runs even if nothing is then chosen.
        const bool any = !shared->image(1).isNull();
        for (QAction *action : needPicture) {
            action->setEnabled(any);
            // The object names set above are the keys of entryText; a name it does not know would
            // leave the entry blank.
            action->setText(entryText(action->objectName()));
        }
    });
    attachMenu(picture, menu);
    return menu;
}

// Gives an image with zoom times the widget's pixels in each direction, drawn afresh at that size
// rather than enlarged. A widget of 100 by 50 at zoom 2 gives 200 by 100.
QImage RenderedAt(QWidget *widget, int zoom)
{
    QImage image(widget->size() * zoom, QImage::Format_RGB32);
    // With this ratio the painter still works in widget coordinates while each unit covers zoom
    // pixels. It must be set before render starts painting.
    image.setDevicePixelRatio(zoom);
    // A new QImage has undefined pixels, so whatever the widget leaves unpainted needs a colour
    // first.
    image.fill(widget->palette().window().color());
    widget->render(&image);
    // Back to 1, so that users of the image see its full pixel size and not a smaller logical one.
    image.setDevicePixelRatio(1);
    return image;
}

QByteArray RenderedSvg(QWidget *widget, const QString &title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(widget->size());
    // The same size as above, so one SVG unit is one widget pixel.
    svg.setViewBox(QRect(QPoint(0, 0), widget->size()));
    svg.setTitle(title);
    QPainter painter(&svg);
    widget->render(&painter);
    // The generator writes its document to the buffer when painting ends, so this must come before
    // the data is read.
    painter.end();
    return buffer.data();
}
