// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/profilepanel.h"

#include "reflectance/models.h"
#include "ui/controls.h"

// Draws the brightness profile from the form state and keeps its options and angle captions in
// step with the model and the axis. A click on an option goes through choose(), which announces
// the axis, redraws and then shows or hides the captions.
ProfilePanel::ProfilePanel(const FormState &state, PictureBox *picture, OptionButton *gradientAxis,
                           OptionButton *angleAxis, const std::array<Label *, 5> &angleLabels, QObject *parent)
    : QObject(parent), state_(state), picture_(picture), gradientAxis_(gradientAxis), angleAxis_(angleAxis),
      angleLabels_(angleLabels)
{
    connect(gradientAxis_, &QRadioButton::clicked, this, [this] { choose(profile::AxisGradient); });
    connect(angleAxis_, &QRadioButton::clicked, this, [this] { choose(profile::AxisAngle); });
}

void ProfilePanel::drawProfile()
{
    profile::ProfileInputs inputs;
    inputs.axis = state_.profileAxis;
    inputs.section = state_.profileSection;
    inputs.mapScale = state_.mapScale;
    inputs.specularFraction = state_.specularFraction;
    inputs.peakSharpness = state_.peakSharpness;
    inputs.width = picture_->pixelWidth();
    inputs.height = picture_->pixelHeight();
    // Recorded before drawing, so shown() gives these inputs even when DrawProfile() raises
    // partway.
    shown_ = inputs;
    profile::DrawProfile(inputs, picture_->canvas());
}

void ProfilePanel::redrawQuietly()
{
    try {
        drawProfile();
    } catch (const rt::RuntimeError &) {
    }
}

void ProfilePanel::choose(profile::Axis axis)
{
    // The signal comes first because drawProfile() reads the axis back from the form state: the
    // receiver must have stored it by the time emit returns, so a queued connection would draw the
    // old axis.
    emit axisChosen(axis);
    redrawQuietly();
    setAngleLabelsVisible(axis == profile::AxisAngle);
}

void ProfilePanel::setAngleLabelsVisible(bool visible)
{
    for (Label *label : angleLabels_)
        label->setVisible(visible);
}

void ProfilePanel::showFor(reflectance::Model model)
{
    const bool withProfile = reflectance::EntryOf(model).profileSection != reflectance::NoProfileSection;
    picture_->setVisible(withProfile);
    gradientAxis_->setEnabled(withProfile);
    angleAxis_->setEnabled(withProfile);
    for (Label *label : angleLabels_) {
        if (!withProfile)
            label->setVisible(false);
        else if (state_.profileAxis == profile::AxisAngle)
            label->setVisible(true);
    }
}
