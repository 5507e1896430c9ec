// SPDX-License-Identifier: GPL-3.0-or-later
// The context menu of a lab picture: copy it, save it as PNG at ×1, ×2 and
// ×4 (with the description of the command that draws it, where there is
// one), as SVG where it is drawn in lines, and its values as CSV.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

struct PictureSource {
    // The picture at zoom 1, 2 or 4; a null image while there is none.
    std::function<QImage(int zoom)> image;
    // The PNG's Description at a zoom; none where the function is empty.
    std::function<QString(int zoom)> description;
    // The file names' stem, such as "velinora-vase-matte-30-20-error".
    std::function<QString()> stem;
    // Where given, the entries "SVG" and "values".
    std::function<QByteArray()> svg;
    std::function<QByteArray()> values;
};

// Attaches the menu to picture (right button, Menu key, Shift+F10); its
// entries are named copy, png1, png2, png4, svg and values, the menu
// "<picture's name>Menu". folder: the one saved into last, shared.
QMenu *attachPictureMenu(QWidget *picture, QString &folder, PictureSource source);

// A widget's own painting at zoom times its size, as a picture's image.
QImage RenderedAt(QWidget *widget, int zoom);
// The same as SVG.
QByteArray RenderedSvg(QWidget *widget, const QString &title);
