// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include "app/form1.h"

#include <QtGlobal>

namespace {

// Calls visit(member, name) for every control that is a QObject, arrays whole.
template <class Self, class Visit>
void forEachObject(Self &c, Visit visit)
{
    visit(c.Grafik, "Grafik");
    visit(c.Label10, "Label10");
    visit(c.Label11, "Label11");
    visit(c.Image1, "Image1");
    visit(c.Indikator, "Indikator");
    visit(c.Shape3, "Shape3");
    visit(c.Label5, "Label5");
    visit(c.Shape1, "Shape1");
    visit(c.Label1, "Label1");
    visit(c.Text4, "Text4");
    visit(c.Label2, "Label2");
    visit(c.Text3, "Text3");
    visit(c.Shape2, "Shape2");
    visit(c.Label9, "Label9");
    visit(c.Label21, "Label21");
    visit(c.Label13, "Label13");
    visit(c.Label16, "Label16");
    visit(c.Label17, "Label17");
    visit(c.Label14, "Label14");
    visit(c.Label15, "Label15");
    visit(c.Label6, "Label6");
    visit(c.Label3, "Label3");
    visit(c.Label20, "Label20");
    visit(c.Label4, "Label4");
    visit(c.Label12, "Label12");
    visit(c.Text1, "Text1");
    visit(c.Text2, "Text2");
    visit(c.Command1, "Command1");
    visit(c.Command2, "Command2");
    visit(c.Command3, "Command3");
    visit(c.Command4, "Command4");
    visit(c.Label7, "Label7");
    visit(c.Label8, "Label8");
    visit(c.Text5, "Text5");
    visit(c.Text6, "Text6");
    visit(c.Label18, "Label18");
    visit(c.Label19, "Label19");
    visit(c.Text7, "Text7");
    visit(c.Text8, "Text8");
    visit(c.Option1, "Option1");
    visit(c.Option2, "Option2");
    visit(c.Picture1, "Picture1");
    visit(c.Label22, "Label22");
    visit(c.Label23, "Label23");
    visit(c.Label24, "Label24");
    visit(c.Label25, "Label25");
    visit(c.Label26, "Label26");
    visit(c.Timer1, "Timer1");
}

template <class Self, class Visit>
void forEachLine(Self &c, Visit visit)
{
    visit(c.Line14, "Line14");
    visit(c.Line15, "Line15");
    visit(c.Line16, "Line16");
    visit(c.Line17, "Line17");
}

template <class T>
void find(const Form1 &form, T *&control, const QString &name)
{
    control = form.findChild<T *>(name, Qt::FindChildrenRecursively);
    if (!control)
        qFatal("The window has no %s named %s", T::staticMetaObject.className(), qPrintable(name));
}

// An array's elements are named "Text4(0)", "Text4(1)", ...
template <class T, std::size_t N>
void find(const Form1 &form, std::array<T *, N> &controls, const QString &name)
{
    for (std::size_t k = 0; k < N; ++k)
        find(form, controls[k], QStringLiteral("%1(%2)").arg(name).arg(k));
}

} // namespace

Controls::Controls(const Form1 &form)
{
    forEachObject(*this, [&](auto &member, const char *name) { find(form, member, QString::fromLatin1(name)); });
    forEachLine(*this, [&](LineControl *&line, const char *name) {
        line = Grafik->line(QString::fromLatin1(name));
        if (!line)
            qFatal("The map has no line named %s", name);
    });
}

std::string Controls::nameOf(const QObject *control) const
{
    bool found = false;
    const auto same = [&](const QObject *member) { found = found || (control && member == control); };
    forEachObject(*this, [&](const auto &member, const char *) {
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
    forEachLine(*this, [&](const LineControl *member, const char *) { found = found || (line && member == line); });
    return found ? line->name().toStdString() : std::string();
}
