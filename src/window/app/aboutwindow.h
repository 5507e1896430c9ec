// SPDX-License-Identifier: GPL-3.0-or-later
// "О программе": the version, the licence and the libraries the program runs on.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *mainWindow);

    // Shows the window raised and focused.
    void open();

    struct Library {
        QString name, version; // the version in use where the library says it at run time
    };
    static std::vector<Library> libraries();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QWidget *mainWindow_;
    QLabel *title_, *summary_, *licence_, *librariesHeading_, *libraries_;
    bool placed_ = false; // then where the user leaves it
};
