// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands, one row each: a new one is its own file and a row here.
#pragma once

#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include <array>

namespace cli {

struct Subcommand {
    const char *name; // "render"
    // Its lines of the program's usage, "       velinora render ..." each.
    QString (*usage)();
    // The arguments after the name, the program's name first; the exit status.
    // Throws BadArguments for a command line it cannot take.
    int (*run)(const QByteArrayList &arguments);
    // Whether these arguments draw with fonts or the palette, which need a GUI
    // application (on the offscreen platform).
    bool (*needsGui)(const QByteArrayList &arguments);
};

QString RenderUsage();
int RunRender(const QByteArrayList &arguments);
bool RenderNeedsGui(const QByteArrayList &arguments);

QString ProfileUsage();
int RunProfile(const QByteArrayList &arguments);

QString ImageUsage();
int RunImage(const QByteArrayList &arguments);

QString RecoverUsage();
int RunRecover(const QByteArrayList &arguments);

QString PhotosUsage();
int RunPhotos(const QByteArrayList &arguments);

QString SfsUsage();
int RunSfs(const QByteArrayList &arguments);

inline bool Always(const QByteArrayList &) { return true; }
inline bool Never(const QByteArrayList &) { return false; }

inline const auto Subcommands = std::to_array<Subcommand>({
    {"render", RenderUsage, RunRender, RenderNeedsGui},
    {"profile", ProfileUsage, RunProfile, Always},
    {"image", ImageUsage, RunImage, Never},
    {"recover", RecoverUsage, RunRecover, Never},
    {"photos", PhotosUsage, RunPhotos, Never},
    {"sfs", SfsUsage, RunSfs, Never},
});

// The row of this name; none for another.
const Subcommand *SubcommandNamed(QByteArrayView name);

} // namespace cli
