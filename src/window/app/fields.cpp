// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fields.h"

#include "app/form1.h"
#include "app/profilepanel.h"
#include "reflectance/fieldvalues.h"
#include "runtime/runtime.h"

namespace {

bool isAllowed(QChar c, NumberCharacters allowed)
{
    const char16_t code = c.unicode();
    if (code >= u'0' && code <= u'9')
        return true;
    if (code == u',' || code == u'.')
        return true;
    return code == u'-' && allowed == NumberCharacters::Signed;
}

} // namespace

bool CheckNumberCharacters(TextField &field, NumberCharacters allowed, bool colourOnSuccess)
{
    const QString text = field.text();
    for (QChar c : text) {
        if (!isAllowed(c, allowed)) {
            field.setForeColor(colours::Red);
            return false;
        }
    }
    if (colourOnSuccess)
        field.setForeColor(colours::WindowText);
    return true;
}

// Every failure in these handlings ends them silently: the field's colour is
// the only sign the user gets while typing.

void Text1Change(Form1 &form) { CheckNumberCharacters(*form.Text1, NumberCharacters::Signed); }

void Text2Change(Form1 &form) { CheckNumberCharacters(*form.Text2, NumberCharacters::Unsigned); }

void Text5Change(Form1 &form)
{
    FormState &st = form.state;
    TextField &field = *form.Text5;
    try {
        if (!field.text().isEmpty()) {
            if (!CheckNumberCharacters(field, NumberCharacters::Signed, false))
                return;
            float share;
            try {
                share = rt::toFloat(field.text());
            } catch (const rt::RuntimeError &error) {
                // Too big for a float is outside 0 to 2 as well, not unreadable.
                if (error.number() == rt::ErrorNumber::Overflow)
                    field.setForeColor(colours::Red);
                return;
            }
            if (!reflectance::IsSpecularFractionAllowed(share)) {
                field.setForeColor(colours::Red);
                return;
            }
            field.setForeColor(colours::WindowText);
            st.SpecularFraction = share;
        }
        if (!form.Text6->text().isEmpty())
            st.PeakSharpness = rt::toFloat(form.Text6->text());
        form.profilePanel->ПрорисовкаПрофиля();
    } catch (const rt::RuntimeError &) {
    }
}

void Text6Change(Form1 &form)
{
    FormState &st = form.state;
    TextField &field = *form.Text6;
    try {
        if (!form.Text5->text().isEmpty())
            st.SpecularFraction = rt::toFloat(form.Text5->text());
        if (!field.text().isEmpty()) {
            if (!CheckNumberCharacters(field, NumberCharacters::Signed))
                return;
            st.PeakSharpness = rt::toFloat(field.text());
        }
        form.profilePanel->ПрорисовкаПрофиля();
    } catch (const rt::RuntimeError &) {
    }
}

void Text7Change(Form1 &form)
{
    TextField &field = *form.Text7;
    if (!CheckNumberCharacters(field, NumberCharacters::Signed))
        return;
    try {
        if (const auto scale = reflectance::MapScaleOfPointsPerDegree(rt::toDouble(field.text())))
            form.state.MapScale = *scale;
    } catch (const rt::RuntimeError &) {
    }
}

void ClearFieldTints(Form1 &form)
{
    form.Text1->setBackColor(colours::White);
    form.Text2->setBackColor(colours::White);
    for (int k = 0; k < 7; ++k) {
        form.Text4[k]->setBackColor(colours::White);
        form.Text3[k]->setBackColor(colours::White);
    }
}
