// SPDX-License-Identifier: GPL-3.0-or-later
// Shared fixtures of the widget tests.
#pragma once

#include "app/form1.h"
#include "app/spherewindow.h"
#include "common.h"
#include "controls.h"
#include "separator.h"
#include "ui/controls.h"
#include "runtime/runtime.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <string>
#include <vector>

// Records every message box instead of showing it, for the life of the object.
class MessageRecorder {
public:
    struct Message {
        QString text;
        MessageStyle style;
    };
    MessageRecorder();
    ~MessageRecorder();
    const std::vector<Message> &messages() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    std::vector<Message> messages_;
    messages::Shower previous_;
};


// A window after its start-up, with its message boxes recorded.
struct LoadedWindow {
    MessageRecorder recorder;
    std::unique_ptr<Form1> form;
    LoadedWindow() : form(std::make_unique<Form1>()) { form->load(); }
};

// The same with its controls: f.sourceAngleA is the window's first source
// angle, f->state() its state.
struct LoadedForm : LoadedWindow, Controls {
    LoadedForm() : Controls(*form) {}
    Form1 &operator*() { return *form; }
    Form1 *operator->() { return form.get(); }
};

// The sphere window's parts, found by their names.
struct SphereParts {
    explicit SphereParts(const Form1 &form);
    PictureBox *Sphere;
    Label *readOut, *status;
    std::array<LineControl *, 4> sphereCross; // on the sphere
    std::array<LineControl *, 4> mapCross;    // on the map, for the pointer over the sphere
    QMenu *menu;
    QAction *copySphere, *saveSphere, *saveSphere2, *saveSphere4;
};

// Types what no start-up value is, with both decimal separators, into the
// source, scale, s, n and first band fields: the window's figures that the
// command line must draw alike.
void typeUncommonInputs(LoadedForm &form);

// Draws a map of the model for the two source angles at the given scale and
// expects it to complete.
void renderWithSource(LoadedForm &f, reflectance::Model model, const char *first, const char *second, float scale);

// Waits until every laboratory picture is up to date: the sessions' changes
// handed on and the work they started shown.
void settle();

// The name a control of the window has in its design, such as "Text4(2)",
// for failure messages. Empty for any other line; for any other object, its class.
std::string controlName(const Form1 &form, const LineControl *line);
std::string controlName(const Form1 &form, const QObject *control);

// The angle-space labels under the profile panel, -90° to 90°.
std::vector<Label *> angleLabels(const Form1 &form);

// The stored pixel at (x, y).
Rgb pixelAt(const QImage &image, int x, int y);

// The map the core draws for the window's inputs as they stand (MapDrawing::inputsFor),
// drawn over `under`, the image the render started from (null: a black one).
struct CoreMap {
    QImage image;
    bool failed = false;
    rt::ErrorNumber failure{};
};
CoreMap coreMapOf(const Form1 &form, reflectance::Model model, const QImage &under = QImage());

// Expects the map's stored image to be exactly what the core draws for the
// window's inputs over `under`, and a few of its pixels to be what the
// one-point function gives.
void expectMapFromCore(const Form1 &form, reflectance::Model model, const QImage &under = QImage());

// Saves the picture through the entry named `entry` of its context menu into
// dir, the file dialog answered with the name it proposes; that name.
QString saveFrom(QWidget *picture, const char *entry, const QTemporaryDir &dir);
