// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/profilepanel.h"

#include "app/form1.h"
#include "profile/profile.h"
#include "reflectance/models.h"

namespace {

std::array<Label *, 5> angleLabels(Form1 &form)
{
    return {form.Label22, form.Label23, form.Label24, form.Label25, form.Label26};
}

// Redraws, and where the arithmetic fails leaves the panel as far as it got.
void redrawQuietly(Form1 &form)
{
    try {
        ПрорисовкаПрофиля(form);
    } catch (const rt::RuntimeError &) {
    }
}

void setAngleLabelsVisible(Form1 &form, bool visible)
{
    for (Label *label : angleLabels(form))
        label->setVisible(visible);
}

} // namespace

void ПрорисовкаПрофиля(Form1 &form)
{
    const FormState &st = form.state;
    profile::ProfileInputs inputs;
    inputs.axis = st.ProfileAxisMode;
    inputs.section = st.ProfileModel;
    inputs.mapScale = st.MapScale;
    inputs.specularFraction = st.SpecularFraction;
    inputs.peakSharpness = st.PeakSharpness;
    inputs.width = form.Picture1->pixelWidth();
    inputs.height = form.Picture1->pixelHeight();
    form.shownProfile = inputs;
    profile::DrawProfile(inputs, form.Picture1->canvas());
}

void Option1Click(Form1 &form)
{
    form.state.ProfileAxisMode = profile::AxisGradient;
    redrawQuietly(form);
    setAngleLabelsVisible(form, false);
}

void Option2Click(Form1 &form)
{
    form.state.ProfileAxisMode = profile::AxisAngle;
    redrawQuietly(form);
    setAngleLabelsVisible(form, true);
}

void ShowProfilePanelFor(Form1 &form, reflectance::Model model)
{
    const bool withProfile = reflectance::EntryOf(model).profileSection != reflectance::NoProfileSection;
    form.Picture1->setVisible(withProfile);
    form.Option1->setEnabled(withProfile);
    form.Option2->setEnabled(withProfile);
    for (Label *label : angleLabels(form)) {
        if (!withProfile)
            label->setVisible(false);
        else if (form.state.ProfileAxisMode == profile::AxisAngle)
            label->setVisible(true);
    }
}
