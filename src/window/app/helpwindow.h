// SPDX-License-Identifier: GPL-3.0-or-later
// The help: how the main window and the laboratory are used, in the language
// in force, in a window of its own that follows a change of language at once.
#pragma once

#include "runtime/language.h"

#include <QSize>
#include <QString>
#include <QWidget>

class QTextBrowser;

// Sizes and places a top-level window, frame and all, wholly inside the
// available geometry of the screen that `parent` is on: as large as
// `wanted` where that fits, centred over the parent, moved inside the
// screen where that would leave it.
void PlaceOnParentScreen(QWidget *window, const QWidget *parent, QSize wanted);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *mainWindow);

    // Shows the window raised, with the focus in the text.
    void open();

    QTextBrowser *browser() const { return browser_; }
    // The built-in text for a language.
    static QString sourceFor(Language language);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QWidget *mainWindow_;
    QTextBrowser *browser_;
    bool placed_ = false; // then where the user leaves it
};
