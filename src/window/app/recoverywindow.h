// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric stereo on the surface on show: its images under three to twelve sources,
// the orientations recovered from them, and their error against the truth;
// over the map, the isophotes of the pixel under the pointer.
#pragma once

#include "app/labwindow.h"
#include "figures/mapfigure.h"
#include "stereo/isophotes.h"
#include "stereo/stereo.h"
#include "surface/surface.h"
#include "app/session.h"

#include <QPoint>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class CommandButton;
class Label;
class Pipeline;
class Session;
class WorkStatus;
class QCheckBox;
class QGridLayout;
class QSpinBox;
class TextField;
class ZoomedPicture;

class RecoveryWindow : public LabWindow {
    Q_OBJECT
public:
    // Recovers the session's surface under its map and recovery inputs, and
    // hands the orientations back to it; saveFolder is shared with the
    // other windows' figures.
    RecoveryWindow(QWidget *parent, Session &session, QString &saveFolder);

    // Shows the window, recovered for what the session holds.
    void open(const QWidget *opener = nullptr);

    // What is on show; no recovery before the first or after a refusal.
    const recovery::StereoInputs &inputs() const { return inputs_; }
    const recovery::StereoImages *images() const { return shown_ ? shown_->images.get() : nullptr; }
    const recovery::Recovery *result() const { return shown_ ? shown_->result.get() : nullptr; }
    const surface::HeightField &field() const;

signals:
    // The pointer is over a pixel of true orientation (p, q), or over none.
    void orientationPointed(float p, float q);
    void orientationLeft();
    // Drawn over the map: the pixel's isophotes; a null image for none.
    void overlayWanted(const QImage &overlay);
    // Heights are asked for the recovered orientations on show.
    void heightsWanted();

protected:
    void hideEvent(QHideEvent *event) override;
    void retranslate() override;

private:
    struct Drawn;
    void buildControls();
    void buildSources(QGridLayout *panel);
    void showChoice();
    void placeBrightness(int count);
    void keepOnScreen();
    void choiceEntered();
    void addSource();
    void removeSource(int k);
    void recover();
    void present(Drawn &drawn);
    // The pictures on show: a brightness per source, the recovered and true normals, the error.
    std::vector<ZoomedPicture *> views() const;
    void pointerOver(int column, int row);
    void pointerGone();
    std::optional<RecoveryChoice> readInputs();

    // A row of the sources' panel; rows beyond the sources on show are hidden.
    struct SourceFields {
        Label *number, *separator;
        TextField *a, *b;
        CommandButton *remove;
    };
    std::array<SourceFields, recovery::MostSources> sources_{};
    recovery::SourceList shownSources_; // what the fields were last given
    CommandButton *addSource_;
    TextField *noise_;
    QSpinBox *seed_;
    QCheckBox *quantize_;
    CommandButton *heights_;
    QGridLayout *brightnessGrid_;
    std::array<Label *, recovery::MostSources> brightnessCaptions_{};
    std::array<ZoomedPicture *, recovery::MostSources> brightness_{};
    ZoomedPicture *recovered_, *truth_, *error_;
    Label *figures_, *readOut_, *status_;
    WorkStatus *work_;

    Session &session_;
    QString &saveFolder_;
    std::optional<RecoveredShape> shown_; // the recovery on show
    figures::MapFigure map_;              // of the recovery on show
    recovery::StereoInputs inputs_;
    recovery::IsophoteMaps isophotes_;
    std::optional<QPoint> pointed_; // the pixel the read-out is of
    Pipeline *pipeline_;
};

// The source a recovery window adds to these: the first of a fixed round of
// directions about the line of sight that none of them has.
recovery::SourceAngles NextSource(const recovery::SourceList &sources);

// The figures as the window shows them, from a recovery's summary.
QString RecoveryFigures(const recovery::Recovery &recovery, reflectance::Model model);
