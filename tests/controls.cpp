// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include "app/form1.h"

#include <QtGlobal>

namespace {

// T comes from the member's own pointer type, so a control with the right name but another class
// counts as missing.
template <class T>
void find(const Form1 &form, T *&control, const QString &name)
{
    control = form.findChild<T *>(name, Qt::FindChildrenRecursively);
    if (!control)
        qFatal("The window has no %s named %s", T::staticMetaObject.className(), qPrintable(name));
}

// An array's elements are named "Text4(0)", "Text4(1)", ...
template <class T, std::size_t N>
void find(const Form1 &form, std::array<T *, N> &controls, const char *name)
{
    // Passes each element to the overload above, so one missing element stops the program under
    // its own name.
    for (std::size_t k = 0; k < N; ++k)
        find(form, controls[k], ElementName(name, k));
}

} // namespace

Controls::Controls(const Form1 &form)
{
    // The named controls come first, because the second walk asks map for its lines and map must
    // be set by then.
    ForEachNamedControl(*this, [&](auto &member, const char *name) { find(form, member, name); });
    ForEachMarkerLine(*this, [&](LineControl *&line, const char *name) {
        line = map->line(QString::fromLatin1(name));
        if (!line)
            qFatal("The map has no line named %s", name);
    });
}

std::string Controls::nameOf(const QObject *control) const
{
    bool found = false;
    // A null control matches nothing, so found also guards the objectName() call at the end.
    const auto same = [&](const QObject *member) { found = found || (control && member == control); };
    ForEachNamedControl(*this, [&](const auto &member, const char *) {
        // Tells arrays from single controls at compile time: only the arrays have size().
        if constexpr (requires { member.size(); }) {
            for (const QObject *element : member)
                same(element);
        } else {
            same(member);
        }
    });
    return found ? control->objectName().toStdString() : std::string();
}

std::string Controls::nameOf(const LineControl *line) const
{
    bool found = false;
    // Compares pointers, not names, so a line outside the marker gives an empty string even if its
    // name is the same.
    ForEachMarkerLine(*this, [&](const LineControl *member, const char *) { found = found || (line && member == line); });
    return found ? line->name().toStdString() : std::string();
}
