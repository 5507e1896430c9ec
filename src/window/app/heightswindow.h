// SPDX-License-Identifier: GPL-3.0-or-later
// The heights of a surface integrated from its slopes, beside its true
// heights: as shaded reliefs, as solids to turn, along a section under the
// pointer, with the height error and the heights to save as image, table or
// mesh. A tool window of its own; whoever recovers the slopes hands them in.
#pragma once

#include "app/labwindow.h"
#include "heights/integrate.h"
#include "reflectance/models.h"
#include "surface/surface.h"

#include <QString>
#include <QWidget>

#include <functional>

#include <memory>
#include <optional>

class Label;
class Pipeline;
class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class ReliefView;
class SectionPlot;
class Session;
class SolidsView;
class WorkStatus;

class HeightsWindow : public LabWindow {
    Q_OBJECT
public:
    // saveFolder: the folder last saved into, shared with the other windows.
    // With a session, it follows the orientations recovered there while open.
    HeightsWindow(QWidget *parent, QString &saveFolder, Session *session = nullptr);
    ~HeightsWindow() override;

    // The surface, the slopes recovered for it (resolved saying where they
    // are known), the light its relief is lit by and the stem of the names
    // its heights are saved under ("velinora-vase-matte-30-20-heights").
    // Integrates on the window's worker; the pictures on show stay until the
    // new ones are ready.
    void setSurface(const surface::HeightField &truth, const recovery::GradientField &recovered,
                    const reflectance::Lighting &light, const QString &stem);
    // The same for slopes measured of a real object, as photographs give
    // them: there is no true shape, so none is drawn, plotted or compared
    // with; of the field only its size, pitch and domain are read.
    void setMeasured(const surface::HeightField &domain, const recovery::GradientField &recovered,
                     const reflectance::Lighting &light, const QString &stem);

    // Shows the window, first under the window that asks for it (beside its
    // parent where none is given).
    void open(const QWidget *under = nullptr);
    // The same for the orientations the session has recovered, whatever
    // other slopes the window was showing.
    void openRecovered(const QWidget *under);

    // What turns slopes into heights on the worker, given the solver the
    // window would use; by default that solver (the mask method reusing what
    // it made for the surface's domain). Tests slow it down to see the work.
    using Integrator = std::function<recovery::Integrated(
        const recovery::GradientField &, recovery::Integration, const rt::CancelToken &,
        const std::function<recovery::Integrated()> &usual)>;
    void setIntegrator(Integrator integrator) { integrator_ = std::move(integrator); }

    // Where the solids stand: one widget, which a view of another kind may replace.
    QWidget *solidsSlot() const { return solidsSlot_; }

protected:
    void showEvent(QShowEvent *event) override;
    void retranslate() override;

private:
    struct Truth;
    struct Request;
    struct Drawn;
    void followSession();
    void request(Request request);
    void integrate();
    void present(Drawn &drawn);
    void showSection(int row);
    void makeSolids();
    void showShapes();
    void save();
    QByteArray sectionCsv() const;

    QString &saveFolder_;
    Session *session_;
    QComboBox *method_;
    QCheckBox *fromTrue_, *wireframe_;
    ReliefView *trueRelief_, *recoveredRelief_;
    Label *noTruth_; // in the true relief's place when there is none
    QWidget *solidsSlot_;
    SolidsView *shapes_ = nullptr;
    SectionPlot *section_;
    Label *figures_, *status_;
    WorkStatus *work_;
    QMenu *menu_;
    QAction *saveHeights_;

    std::unique_ptr<Request> last_;         // what the pictures are asked for
    std::shared_ptr<const Truth> truth_;    // of the surface on show
    reflectance::Lighting light_;
    Integrator integrator_;
    QString stem_;
    std::optional<recovery::HeightMap> heights_; // the last integration's, none after a failure
    double offset_ = 0;                           // added to heights_ to line them up with the truth
    int row_ = -1;                                // the section's
    Pipeline *pipeline_;
};
