// SPDX-License-Identifier: GPL-3.0-or-later
// The profile panel: profilePlot, its two options and the angle captions, drawn
// from the form state.
#pragma once

#include "app/formstate.h"
#include "profile/profile.h"
#include "reflectance/reflectance.h"

#include <QObject>

#include <array>

class Label;
class OptionButton;
class PictureBox;

class ProfilePanel : public QObject {
    Q_OBJECT
public:
    ProfilePanel(const FormState &state, PictureBox *picture, OptionButton *gradientAxis, OptionButton *angleAxis,
                 const std::array<Label *, 5> &angleLabels, QObject *parent);

    // Redraws profilePlot from the form state. An arithmetic failure stops the
    // drawing at that column and raises rt::RuntimeError to the caller.
    void drawProfile();
    // The same, leaving the panel as far as it got where the arithmetic fails.
    void redrawQuietly();

    // Shows the panel as a map of this model wants it: hidden with its options
    // disabled for a model without a section, shown otherwise.
    void showFor(reflectance::Model model);

    // The inputs of the profile last drawn, as its figures draw it.
    const profile::ProfileInputs &shown() const { return shown_; }

signals:
    // The user chose the axis: the form state is to take it.
    void axisChosen(profile::Axis axis);

private:
    void choose(profile::Axis axis);
    void setAngleLabelsVisible(bool visible);

    const FormState &state_;
    PictureBox *picture_;
    OptionButton *gradientAxis_, *angleAxis_;
    std::array<Label *, 5> angleLabels_;
    profile::ProfileInputs shown_;
};
