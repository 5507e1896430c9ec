// SPDX-License-Identifier: GPL-3.0-or-later
// The windows the main window opens, each a row: its name, the key that
// opens it from every window, its entry in the map's context menu, how it is
// made and wired, and how it is opened. A new window is its files and a row.
#pragma once

#include <QString>

#include <span>

class Form1;
class LabWindow;
class ProbePanel;
class QWidget;
class Session;

// What a row's window is made with.
struct Lab {
    Form1 &form;
    Session &session;
    QString &saveFolder; // the folder figures were last saved into, shared by every window
    ProbePanel &probe;   // the map's probe, which the pictures of orientations link to

    // The window of type W a row above made.
    template <typename W>
    W *window() const;
};

struct LabWindowRow {
    const char *name;      // the window's object name, and "show-<name>" its entry's
    int key;               // opens it from every window; 0 for none
    const char *menuEntry; // in context "FigureMenus"; nullptr for none
    bool startsGroup;      // a separator above its entry
    // Made with the main window, wired to the session and to the windows
    // above it; nullptr where the window is made when first opened.
    LabWindow *(*make)(Lab &lab);
    void (*open)(Lab &lab);
};

std::span<const LabWindowRow> LabWindowRows();
