// SPDX-License-Identifier: GPL-3.0-or-later
// The heights of a surface integrated from its slopes, beside its true
// heights: as shaded reliefs, as solids to turn, along a section under the
// pointer, with the height error and the heights to save as image, table or
// mesh. A tool window of its own; whoever recovers the slopes hands them in.
#pragma once

#include "heights/integrate.h"
#include "reflectance/models.h"
#include "surface/surface.h"

#include <QString>
#include <QWidget>

#include <optional>

class Label;
class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class ReliefView;
class SectionPlot;
class ShapeView;

class HeightsWindow : public QWidget {
    Q_OBJECT
public:
    // saveFolder: the folder last saved into, shared with the other windows.
    HeightsWindow(QWidget *parent, QString &saveFolder);

    // The surface, the slopes recovered for it (resolved saying where they
    // are known), the light its relief is lit by and the stem of the names
    // its heights are saved under ("velinora-vase-matte-30-20-heights").
    // Integrates at once.
    void setSurface(const surface::HeightField &truth, const recovery::GradientField &recovered,
                    const reflectance::Lighting &light, const QString &stem);

    // Shows the window, first under the window that asks for it (beside its
    // parent where none is given).
    void open(const QWidget *under = nullptr);

private:
    void integrate();
    void showSection(int row);
    void showShapes();
    void save();

    QString &saveFolder_;
    QComboBox *method_;
    QCheckBox *fromTrue_, *wireframe_;
    ReliefView *trueRelief_, *recoveredRelief_;
    ShapeView *shapes_;
    SectionPlot *section_;
    Label *figures_, *status_;
    QMenu *menu_;
    QAction *saveHeights_;

    std::optional<surface::HeightField> truth_;
    recovery::GradientField recovered_, trueSlopes_;
    recovery::HeightMap trueHeights_;
    reflectance::Lighting light_;
    QString stem_;
    std::optional<recovery::HeightMap> heights_; // the last integration's, none after a failure
    double offset_ = 0;                           // added to heights_ to line them up with the truth
    int row_ = -1;                                // the section's
    bool placed_ = false;
};
