// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fields.h"

#include "ui/controls.h"
#include "reflectance/fieldvalues.h"
#include "runtime/runtime.h"

namespace {

// Checks the parameter fields on every change and stores what they hold. A character test comes
// first and colours the text; the handlers for s, n and the scale then convert the text and put
// the number into the shared FormState, while the two angle handlers stop at the colour. For s and
// n, profileInputsChanged is emitted last, so that its listeners find the new values already
// stored.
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

// Looks at single characters, not at the number they form: "1,-2" passes as Signed, and so does an
// empty text. A caller that needs the value must still convert it and be ready for a RuntimeError.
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

// The state is held by reference and must outlive this object.
ParameterFields::ParameterFields(FormState &state, const Fields &fields, QObject *parent)
    : QObject(parent), state_(state), f_(fields)
{
    connect(f_.first, &TextField::change, this, &ParameterFields::onSourceAngleAChanged);
    connect(f_.second, &TextField::change, this, &ParameterFields::onSourceAngleBChanged);
    connect(f_.share, &TextField::change, this, &ParameterFields::onSpecularShareChanged);
    connect(f_.sharpness, &TextField::change, this, &ParameterFields::onPeakSharpnessChanged);
    connect(f_.scale, &TextField::change, this, &ParameterFields::onScaleChanged);
}

// Every failure in these handlings ends them silently: the field's colour is
// the only sign the user gets while typing (docs/design-rules.md).

void ParameterFields::onSourceAngleAChanged() { CheckNumberCharacters(*f_.first, NumberCharacters::Signed); }

void ParameterFields::onSourceAngleBChanged() { CheckNumberCharacters(*f_.second, NumberCharacters::Unsigned); }

void ParameterFields::onSpecularShareChanged()
{
    FormState &st = state_;
    TextField &field = *f_.share;
    try {
        if (!field.text().isEmpty()) {
            // No colour on success yet: "5" has only allowed characters but lies outside 0 to 2,
            // so the range test below settles the colour.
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
            st.specularFraction = share;
        }
        // The signal stands for both values, so n is taken from its field again too. If that
        // conversion throws, s stays stored but no signal goes out.
        if (!f_.sharpness->text().isEmpty())
            st.peakSharpness = rt::toFloat(f_.sharpness->text());
        emit profileInputsChanged();
    } catch (const rt::RuntimeError &) {
    }
}

void ParameterFields::onPeakSharpnessChanged()
{
    FormState &st = state_;
    TextField &field = *f_.sharpness;
    try {
        if (!f_.share->text().isEmpty())
            st.specularFraction = rt::toFloat(f_.share->text());
        // An empty field keeps the last stored n, and the signal is still sent.
        if (!field.text().isEmpty()) {
            if (!CheckNumberCharacters(field, NumberCharacters::Signed))
                return;
            st.peakSharpness = rt::toFloat(field.text());
        }
        emit profileInputsChanged();
    } catch (const rt::RuntimeError &) {
    }
}

void ParameterFields::onScaleChanged()
{
    TextField &field = *f_.scale;
    if (!CheckNumberCharacters(field, NumberCharacters::Signed))
        return;
    try {
        // When no scale comes back, the old mapScale stays.
        if (const auto scale = reflectance::MapScaleOfPointsPerDegree(rt::toDouble(field.text())))
            state_.mapScale = *scale;
    } catch (const rt::RuntimeError &) {
    }
}

// Touches the backgrounds only, so red text set by the character checks stays.
void ParameterFields::clearTints()
{
    f_.first->setBackColor(colours::White);
    f_.second->setBackColor(colours::White);
    for (int k = 0; k < 7; ++k) {
        f_.levels[k]->setBackColor(colours::White);
        f_.tolerances[k]->setBackColor(colours::White);
    }
}
