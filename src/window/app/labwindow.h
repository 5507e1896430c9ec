// SPDX-License-Identifier: GPL-3.0-or-later
// What every laboratory window shares: a tool window of the main window,
// opened wholly on its parent's screen (beside it where there is room,
// otherwise over it, clear of the other lab windows' title bars), where the
// user left it afterwards, its geometry remembered between runs; the focus
// taken when it opens; nothing its parts say reaching it while it is taken down.
#pragma once

#include <QRect>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class Label;

// A text made when it is shown, in the language then in force, from the
// values it carries.
using Phrase = std::function<QString()>;

class LabWindow : public QWidget {
    Q_OBJECT
public:
    // settingsKey names its remembered geometry.
    LabWindow(QWidget *mainWindow, const QString &settingsKey);
    ~LabWindow() override;

    // Shows it, first placed beside opener (the main window where none),
    // raised, with the focus on focus (or the window's first control).
    void openBeside(const QWidget *opener, QWidget *focus = nullptr);

    // Whether windows remember their geometry between runs: the program
    // does, a host such as a test does not.
    static void setRemembering(bool on);

    // Where a window of frame size `frame` opens: wholly inside `available`;
    // beside `parent` (right, below, left, above) where it fits clear of
    // `others`' title bars, otherwise over the parent, offset, clear of
    // them where any place is. A frame larger than `available` is cut to it.
    static QRect placement(const QRect &available, const QRect &parent, QSize frame, const std::vector<QRect> &others);
    // The strip of a frame the title bar takes.
    static constexpr int TitleBand = 32;

signals:
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Texts set again in the language now in force: the base sets every
    // text kept below; a window adds what it re-renders itself.
    virtual void retranslate();
    // Runs setTexts now and again at each change of language.
    void keepTranslated(std::function<void()> setTexts);
    // label shows phrase, rendered again at each change of language.
    void showPhrase(Label *label, Phrase phrase);

private:
    void placeFirst(const QWidget *opener);

    QString settingsKey_;
    std::vector<std::function<void()>> texts_;
    std::vector<std::pair<Label *, Phrase>> phrases_;
    bool placed_ = false;
    static bool remembering_;
};
