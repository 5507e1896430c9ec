// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric stereo on the surface on show: its images under three sources,
// the orientations recovered from them, and their error against the truth;
// over the map, the isophotes of the pixel under the pointer.
#pragma once

#include "figures/mapfigure.h"
#include "stereo/isophotes.h"
#include "stereo/stereo.h"
#include "surface/surface.h"

#include <QWidget>

#include <array>
#include <optional>

class CommandButton;
class Label;
class QCheckBox;
class QSpinBox;
class TextField;
class ZoomedPicture;

class RecoveryWindow : public QWidget {
    Q_OBJECT
public:
    explicit RecoveryWindow(QWidget *parent);
    ~RecoveryWindow() override;

    // Opens for this surface, imaged as the surface window images it under
    // this map: its model, s, n and first source.
    void openFor(const surface::HeightField &field, const figures::MapFigure &map);
    // The same while the window is open; nothing otherwise.
    void follow(const surface::HeightField &field, const figures::MapFigure &map);

    // What is on show; no recovery before the first or after a refusal.
    const recovery::StereoInputs &inputs() const { return inputs_; }
    const std::optional<recovery::StereoImages> &images() const { return images_; }
    const std::optional<recovery::Recovery> &result() const { return result_; }
    const surface::HeightField &field() const { return field_; }

signals:
    // The pointer is over a pixel of true orientation (p, q), or over none.
    void orientationPointed(float p, float q);
    void orientationLeft();
    // Drawn over the map: the pixel's isophotes; a null image for none.
    void overlayWanted(const QImage &overlay);
    // Heights are asked for the recovered orientations on show.
    void heightsWanted();
    // The orientations were recovered again.
    void recovered();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    void take(const surface::HeightField &field, const figures::MapFigure &map);
    void recover();
    void showPictures();
    void pointerOver(int column, int row);
    void pointerGone();
    std::optional<recovery::StereoInputs> readInputs();

    struct SourceFields {
        TextField *a, *b;
    };
    std::array<SourceFields, recovery::FewestSources> sources_{};
    TextField *noise_;
    QSpinBox *seed_;
    QCheckBox *quantize_;
    CommandButton *heights_;
    std::array<ZoomedPicture *, recovery::FewestSources> brightness_{};
    ZoomedPicture *recovered_, *truth_, *error_;
    Label *figures_, *readOut_, *status_;

    surface::HeightField field_;
    figures::MapFigure map_;
    recovery::StereoInputs inputs_;
    std::optional<recovery::StereoImages> images_;
    std::optional<recovery::Recovery> result_;
    recovery::IsophoteMaps isophotes_;
    bool placed_ = false;
};

// The figures as the window shows them, from a recovery's summary.
QString RecoveryFigures(const recovery::Recovery &recovery, reflectance::Model model);
