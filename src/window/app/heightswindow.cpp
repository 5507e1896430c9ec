// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/heightswindow.h"

#include "app/pipeline.h"
#include "app/session.h"
#include "app/workstatus.h"
#include "heights/heightfiles.h"
#include "heights/relief.h"
#include "runtime/runtime.h"
#include "surface/surface.h"
#include "ui/controls.h"
#include "figures/mapfigure.h"
#include "ui/figuredialogs.h"
#include "ui/picturemenu.h"
#include "ui/reliefview.h"
#include "ui/sectionplot.h"
#include "ui/shapeview.h"
#include "ui/solidsview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Turns surface slopes into heights off the interface thread and shows them beside the true
// heights as reliefs, solids and a section. Session recoveries and slopes handed in directly both
// become a Request, which request() stores in last_ and integrate() passes to the pipeline. The
// worker fills a Drawn without touching widgets, and present() then moves it into the members and
// refreshes the views. Data that depends only on the surface sits in a shared Truth, recognised by
// the field's stamp, so a change of method or light does not rebuild it. The solids are made at
// the first showing, so results may arrive before they exist.
constexpr int Margin = 12;
constexpr int ReliefSide = 256;
constexpr QRgb Background = qRgb(255, 255, 255);

// Four significant digits, the locale's separator.
QString figure(double value)
{
    // Infinity gets its own sign before the number formatter is reached. Other values keep four
    // significant digits: 1234.56 becomes 1235, and 0.0123456 becomes 0.01235 with the locale's
    // separator.
    if (std::isinf(value))
        return QStringLiteral("∞");
    return rt::formatNumber(value, 'g', 4);
}

// Decides whether the true relief on show can be kept. The comparison is exact on purpose: a tiny
// difference costs one more shading, while a tolerance could leave a relief lit by the previous
// source.
bool sameLight(const reflectance::Lighting &a, const reflectance::Lighting &b)
{
    return a.model == b.model && a.sourceP == b.sourceP && a.sourceQ == b.sourceQ && a.normalZ == b.normalZ
           && a.sourceZ == b.sourceZ && a.specularFraction == b.specularFraction && a.peakSharpness == b.peakSharpness;
}

} // namespace

// What does not depend on the light: made once per surface.
struct HeightsWindow::Truth {
    // Its stamp is the key by which integrate() decides whether this Truth still serves the
    // current request.
    std::shared_ptr<const surface::HeightField> field;
    bool known = true; // false: heights 0 on the domain, standing for none
    recovery::GradientField slopes;
    recovery::HeightMap heights;

    // Slopes into heights, on the worker; the mask method on the surface's own
    // domain reuses the solver made for it the first time.
    recovery::Integrated integrate(const recovery::GradientField &given, recovery::Integration method,
                                   const rt::CancelToken &cancel) const
    {
        // Only the mask method has a solver worth keeping, as it is built from the domain alone.
        // It is used when it fits the given slopes; slopes it does not fit go to the general call
        // below with the same method.
        if (method == recovery::Integration::Mask) {
            // The Truth is shared as const between the window and its jobs, so the solver is built
            // under a once flag: overlapping jobs wait for one construction instead of racing. If
            // the construction throws, the flag stays unset and the next call tries again.
            std::call_once(maskMade, [this] {
                mask = std::make_unique<const recovery::MaskIntegrator>(slopes.columns, slopes.rows, slopes.inside);
            });
            if (mask->fits(given))
                return mask->integrate(given, 0, &cancel);
        }
        return recovery::Integrate(given, method, 0, &cancel);
    }

private:
    // Mutable because integrate() is const. The solver is a cache, and filling it changes no slope
    // or height of the Truth.
    mutable std::once_flag maskMade;
    mutable std::unique_ptr<const recovery::MaskIntegrator> mask;
};

// One order for the worker. It is copied into the job, so the large data is held by shared
// pointers to const: the copy is cheap, and a later request cannot change what a running job
// reads.
struct HeightsWindow::Request {
    std::shared_ptr<const surface::HeightField> field;
    // The recovered slopes: made from a recovery, or given.
    std::shared_ptr<const recovery::Recovery> recovery;
    // Read only when recovery is null and the true slopes are not asked for. Each way of making a
    // Request must therefore fill one of the two pointers.
    std::shared_ptr<const recovery::GradientField> slopes;
    reflectance::Lighting light;
    QString stem;
    // When false, the field carries only size, pitch and domain, and its zero heights must not be
    // shown as a result.
    bool truthKnown = true;
};

// The worker's whole answer, handed over in one piece, so the window never mixes pictures of one
// job with heights of another.
struct HeightsWindow::Drawn {
    std::shared_ptr<const Truth> truth;
    reflectance::Lighting light;
    QImage trueRelief, recoveredRelief;
    // Stays empty when the integration fails. Saving, the recovered curve and the recovered solid
    // all depend on this one test.
    std::optional<recovery::HeightMap> heights;
    double offset = 0;
    // Functions that build the text when called, not finished strings, so the same result can be
    // worded again after a change of language.
    Phrase figures, status;
};

HeightsWindow::HeightsWindow(QWidget *parent, QString &saveFolder, Session *session)
    : LabWindow(parent, QStringLiteral("heights")), saveFolder_(saveFolder), session_(session),
      pipeline_(new Pipeline(this))
{
    setFont(fonts::regular());
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(Margin, Margin, Margin, Margin);
    grid->setHorizontalSpacing(Margin);
    grid->setVerticalSpacing(4);

    auto *top = new QHBoxLayout;
    grid->addLayout(top, 0, 0, 1, 3);
    auto *methodCaption = new Label(this, QRect(0, 0, 50, 17), QString());
    showPhrase(methodCaption, [] { return tr("Метод:"); });
    top->addWidget(methodCaption);
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("method"));
    method_->setMinimumWidth(260);
    top->addWidget(method_);
    // The position in the combo box is also the index into Integrations; integrate(), request()
    // and the translation code rely on that. Sorting or filtering the items would select the wrong
    // method.
    for (const recovery::IntegrationEntry &entry : recovery::Integrations)
        method_->addItem(recovery::IntegrationCaption(entry.method));
    // Runs before the signals are connected, so choosing the default starts no integration.
    for (int i = 0; i < int(recovery::Integrations.size()); ++i) {
        if (recovery::Integrations[std::size_t(i)].method == recovery::DefaultIntegration)
            method_->setCurrentIndex(i);
    }
    top->addSpacing(Margin);
    fromTrue_ = new QCheckBox(this);
    fromTrue_->setObjectName(QStringLiteral("fromTrueGradients"));
    top->addWidget(fromTrue_);
    top->addSpacing(Margin);
    wireframe_ = new QCheckBox(this);
    wireframe_->setObjectName(QStringLiteral("wireframe"));
    top->addWidget(wireframe_);
    top->addStretch();

    auto *trueCaption = new Label(this, QRect(0, 0, ReliefSide, 17), QString(), Qt::AlignHCenter);
    showPhrase(trueCaption, [] { return tr("Истинные высоты"); });
    grid->addWidget(trueCaption, 1, 0);
    auto *recoveredCaption = new Label(this, QRect(0, 0, ReliefSide, 17), QString(), Qt::AlignHCenter);
    showPhrase(recoveredCaption, [] { return tr("Восстановленные высоты"); });
    grid->addWidget(recoveredCaption, 1, 1);
    trueRelief_ = new ReliefView(this);
    trueRelief_->setObjectName(QStringLiteral("trueRelief"));
    recoveredRelief_ = new ReliefView(this);
    recoveredRelief_->setObjectName(QStringLiteral("recoveredRelief"));
    grid->addWidget(trueRelief_, 2, 0);
    // Shares grid cell (2, 0) with the true relief. present() shows exactly one of the two,
    // depending on whether the truth is known.
    noTruth_ = new Label(this, QRect(0, 0, ReliefSide, 3 * 17), QString(), Qt::AlignCenter);
    noTruth_->setObjectName(QStringLiteral("noTruth"));
    noTruth_->setWordWrap(true);
    noTruth_->setMinimumWidth(120);
    showPhrase(noTruth_, [] { return tr("Истинной формы нет: высоты восстановлены по фотографиям, сравнивать их не с чем."); });
    noTruth_->hide();
    grid->addWidget(noTruth_, 2, 0);
    grid->addWidget(recoveredRelief_, 2, 1);

    // The solids beside the reliefs, in a slot of their own; the section and
    // the figures below all three.
    solidsSlot_ = new QWidget(this);
    solidsSlot_->setObjectName(QStringLiteral("solidsSlot"));
    auto *slot = new QHBoxLayout(solidsSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    // The solids themselves come with the window's first showing
    // (makeSolids): asking for OpenGL is no cost of the program's start.
    grid->addWidget(solidsSlot_, 1, 2, 2, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    grid->setRowStretch(2, 3);

    auto *below = new QHBoxLayout;
    grid->addLayout(below, 3, 0, 1, 3);
    grid->setRowStretch(3, 2);
    section_ = new SectionPlot(this);
    section_->setObjectName(QStringLiteral("section"));
    below->addWidget(section_, 1);
    constexpr int FiguresWidth = 290;
    figures_ = new Label(this, QRect(0, 0, FiguresWidth, 4 * 17), QString());
    figures_->setObjectName(QStringLiteral("figures"));
    figures_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    figures_->setMinimumWidth(FiguresWidth);
    figures_->setMinimumHeight(4 * 17);
    below->addWidget(figures_, 0, Qt::AlignTop);
    status_ = new Label(this, QRect(0, 0, 600, 17), QString());
    showPhrase(status_, [] { return tr("Нет восстановленных наклонов."); });
    status_->setObjectName(QStringLiteral("status"));
    status_->setMinimumHeight(17);
    grid->addWidget(status_, 4, 0, 1, 3);
    work_ = new WorkStatus(this);
    work_->watch(pipeline_);
    grid->addWidget(work_, 5, 0, 1, 3);

    menu_ = new QMenu(this);
    // One action serves the menu of both reliefs and, once they exist, the menus of the solids, so
    // enabling it in present() covers them all. It starts disabled because there are no heights
    // yet.
    saveHeights_ = addEntry(menu_, QString(), [this] { save(); });
    saveHeights_->setObjectName(QStringLiteral("saveHeights"));
    saveHeights_->setEnabled(false);
    for (ReliefView *relief : {trueRelief_, recoveredRelief_}) {
        // Keyboard focus is needed for the arrow keys to choose the section row.
        relief->setFocusPolicy(Qt::StrongFocus);
        attachMenu(relief, menu_);
    }
    PictureSource section;
    // These callbacks run when the menu is used, so they read the members as they are then. Before
    // the first result there is no truth, and the null image says there is no picture.
    section.image = [this](int zoom) { return truth_ ? RenderedAt(section_, zoom) : QImage(); };
    section.stem = [this] { return stem_ + QStringLiteral("-section-%1").arg(row_); };
    section.svg = [this] { return RenderedSvg(section_, tr("Сечение высот")); };
    section.values = [this] { return sectionCsv(); };
    section_->setFocusPolicy(Qt::StrongFocus);
    attachPictureMenu(section_, saveFolder_, std::move(section));

    // The session learns of the choice before the work starts. With no request stored yet,
    // integrate() returns at once and the choice simply waits for the first surface.
    const auto chosen = [this] {
        if (session_)
            session_->setIntegration(recovery::Integrations[std::size_t(method_->currentIndex())].method,
                                     fromTrue_->isChecked());
        integrate();
    };
    connect(method_, &QComboBox::currentIndexChanged, this, chosen);
    connect(fromTrue_, &QCheckBox::toggled, this, chosen);
    connect(trueRelief_, &ReliefView::pointerOverRow, this, &HeightsWindow::showSection);
    connect(recoveredRelief_, &ReliefView::pointerOverRow, this, &HeightsWindow::showSection);
    if (session_)
        connect(session_, &Session::recoveredChanged, this, [this] {
            // A hidden window spends no work on new recoveries. openRecovered() asks the session
            // again, so what was passed over here is still reached.
            if (isVisible())
                followSession();
        });
    keepTranslated([this] {
        setWindowTitle(tr("Высоты — Велинора"));
        method_->setToolTip(tr("Способ интегрирования наклонов в высоты."));
        for (std::size_t i = 0; i < recovery::Integrations.size(); ++i)
            method_->setItemText(int(i), recovery::IntegrationCaption(recovery::Integrations[i].method));
        fromTrue_->setText(tr("Из истинных наклонов"));
        fromTrue_->setToolTip(tr("Интегрировать истинные наклоны поверхности вместо восстановленных."));
        wireframe_->setText(tr("Каркас"));
        wireframe_->setToolTip(tr("Рисовать тела сеткой."));
        for (ReliefView *relief : {trueRelief_, recoveredRelief_})
            relief->setToolTip(tr("Указатель или стрелки вверх и вниз выбирают строку сечения."));
        section_->setToolTip(tr("Истинные и восстановленные высоты вдоль выбранной строки."));
        saveHeights_->setText(tr("Сохранить высоты…"));
    });
}

void HeightsWindow::retranslate()
{
    LabWindow::retranslate();
    // The base class retranslates during the window's life, possibly before the first showing,
    // when the solids are not made yet.
    if (shapes_)
        shapes_->retranslate();
    // The section draws its captions when painted.
    section_->update();
}

// Defined here because Truth, Request and Drawn are only declared in the header, and deleting the
// unique_ptr to Request needs the complete type.
HeightsWindow::~HeightsWindow() = default;

// The orientations the session has recovered, lit by its map's source.
void HeightsWindow::followSession()
{
    const auto &recovered = session_->recovered();
    const ShownMap *map = session_->map();
    // Without both a recovery and a map to take the light from, the window keeps what it shows.
    if (!recovered || !map)
        return;
    Request r;
    r.field = recovered->field;
    r.recovery = recovered->result;
    r.light = map->figure.inputs.lighting();
    r.stem = session_->surfaceStem() + QStringLiteral("-heights");
    request(std::move(r));
}

// Copies the field and the slopes, because the worker reads them after this call has returned and
// the caller's objects may be gone by then.
void HeightsWindow::setSurface(const surface::HeightField &truth, const recovery::GradientField &recovered,
                               const reflectance::Lighting &light, const QString &stem)
{
    Request r;
    r.field = std::make_shared<const surface::HeightField>(truth);
    r.slopes = std::make_shared<const recovery::GradientField>(recovered);
    r.light = light;
    r.stem = stem;
    request(std::move(r));
}

void HeightsWindow::setMeasured(const surface::HeightField &domain, const recovery::GradientField &recovered,
                                const reflectance::Lighting &light, const QString &stem)
{
    Request r;
    auto field = std::make_shared<surface::HeightField>(domain);
    // Nothing of the field stands for a truth: heights 0, slopes 0.
    std::fill(field->z.begin(), field->z.end(), 0.0);
    std::fill(field->p.begin(), field->p.end(), 0.0f);
    std::fill(field->q.begin(), field->q.end(), 0.0f);
    // A stamp of its own keeps integrate() from reusing a Truth made for the domain's original
    // field, which may hold real heights. It also makes each call count as a new surface, so the
    // method is chosen afresh.
    field->stamp = surface::NewStamp();
    r.field = std::move(field);
    r.slopes = std::make_shared<const recovery::GradientField>(recovered);
    r.light = light;
    r.stem = stem;
    r.truthKnown = false;
    request(std::move(r));
}

// Where all requests meet. For a surface already on show, the user's choice of method stays; only
// a different stamp resets it.
void HeightsWindow::request(Request r)
{
    // A new surface starts with the method that suits its domain: the whole
    // rectangle by the cosine transform, a shape on a background over its domain only.
    const bool newSurface = !last_ || last_->field->stamp != r.field->stamp;
    if (newSurface) {
        const auto &inside = r.field->inside;
        // A single zero in the domain is enough to select the mask method: 65535 pixels inside out
        // of 65536 are not the whole rectangle.
        const bool whole = std::all_of(inside.begin(), inside.end(), [](uint8_t in) { return in != 0; });
        const recovery::Integration suited = whole ? recovery::DefaultIntegration : recovery::Integration::Mask;
        // Without the blocker, setting the index would run the chosen handler and integrate the
        // previous request, since last_ is replaced only further down. The handler's other task,
        // telling the session, is therefore done by hand below.
        const QSignalBlocker quiet(method_);
        for (int i = 0; i < int(recovery::Integrations.size()); ++i) {
            if (recovery::Integrations[std::size_t(i)].method == suited)
                method_->setCurrentIndex(i);
        }
        if (session_)
            session_->setIntegration(suited, fromTrue_->isChecked());
    }
    // Must follow the stamp comparison above, which needs the old request, and precede
    // integrate(), which reads the new one.
    last_ = std::make_unique<Request>(std::move(r));
    integrate();
}

void HeightsWindow::open(const QWidget *under)
{
    // Asks the session only while nothing has been requested. Slopes handed in by setSurface() or
    // setMeasured() survive closing and reopening; openRecovered() is the way to replace them.
    if (session_ && !last_)
        followSession();
    openBeside(under, trueRelief_);
}

void HeightsWindow::openRecovered(const QWidget *under)
{
    if (session_)
        followSession();
    openBeside(under, trueRelief_);
}

// Starts a job from last_ and the present controls. All widget state is read here, before the job
// begins, because the worker must not touch widgets.
void HeightsWindow::integrate()
{
    if (!last_)
        return;
    const recovery::Integration method = recovery::Integrations[std::size_t(method_->currentIndex())].method;
    // Slopes measured of a real object have no true ones beside them.
    fromTrue_->setEnabled(last_->truthKnown);
    // The box can stay checked while disabled, so the check alone is not enough: for measured
    // slopes it would integrate the zero field.
    const bool fromTrue = fromTrue_->isChecked() && last_->truthKnown;
    // What is kept: the truth of the surface on show, and its relief under the light on show.
    std::shared_ptr<const Truth> truth = truth_ && truth_->field->stamp == last_->field->stamp ? truth_ : nullptr;
    // The relief depends on surface and light together, so both must match. A null image tells the
    // worker to shade it anew, as happens when only the source has moved.
    const QImage trueRelief = truth && sameLight(light_, last_->light) ? trueRelief_->relief() : QImage();
    // The job captures values and shared pointers, never this. It stays valid if another request
    // replaces last_ or present() replaces truth_ while it runs.
    pipeline_->start<Drawn>(
        [r = *last_, method, fromTrue, truth, trueRelief, integrator = integrator_](const rt::CancelToken &cancel) {
            Drawn drawn;
            drawn.light = r.light;
            if (truth) {
                drawn.truth = truth;
            } else {
                // Filled while still private to this job and shared as const afterwards, so no
                // lock is needed for its slopes and heights.
                auto made = std::make_shared<Truth>();
                made->field = r.field;
                made->known = r.truthKnown;
                made->slopes = recovery::TrueGradients(*r.field);
                made->heights = recovery::TrueHeights(*r.field);
                drawn.truth = std::move(made);
            }
            const Truth &t = *drawn.truth;
            // In order: no picture without a truth, then the relief kept from before, then a new
            // shading, and nothing for a field without pixels.
            drawn.trueRelief = !t.known             ? QImage()
                               : !trueRelief.isNull() ? trueRelief
                               : r.field->size()      ? recovery::ShadedRelief(t.heights, r.light, Background)
                                                      : QImage();
            // A stopping point between the true relief and the costly part, so an outdated job
            // need not begin integrating.
            cancel.check();
            // The true slopes win over a recovery, and a recovery over given slopes. Recovered
            // orientations are converted here, on the worker, to keep the interface responsive.
            const recovery::GradientField slopes =
                fromTrue ? t.slopes : r.recovery ? recovery::RecoveredGradients(*r.recovery, *r.field) : *r.slopes;
            try {
                // Times the integration alone, without relief or comparison. The first mask run on
                // a surface includes building its solver, so repeating the same method can show a
                // shorter time. 12 500 000 ns gives 12.5 ms.
                QElapsedTimer timer;
                timer.start();
                const auto usual = [&] { return t.integrate(slopes, method, cancel); };
                const recovery::Integrated out = integrator ? integrator(slopes, method, cancel, usual) : usual();
                const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
                const recovery::HeightError error = recovery::Compare(t.heights.z, out.heights.z, t.heights.inside);
                // Slopes fix heights only up to a constant, so the two maps may lie at different
                // levels. The offset is the mean of truth minus recovered over the domain: means
                // of 10 and 3 give 7, which is added to the recovered heights for display.
                drawn.offset = recovery::MeanDifference(t.heights.z, out.heights.z, t.heights.inside);
                // Everything is captured by value, because the phrase is called long after the
                // worker's locals are gone.
                drawn.figures = [method, error, filled = out.filled, milliseconds, known = t.known] {
                    const QString done = tr("Заполнено пикселей: %1    Время: %2 мс")
                                             .arg(filled)
                                             .arg(rt::formatPattern(milliseconds, 1));
                    if (!known)
                        return tr("Метод: %1").arg(recovery::IntegrationCaption(method)) + u'\n'
                               + tr("Ошибка высот не считается: истинной формы нет.") + u'\n' + done;
                    // A truth without a range (flat, or none, as photographs have) gives no share of it.
                    const auto resolved = [](double share) {
                        // True for shares up to 2^52, about 4.5e15. Dividing an error by a range
                        // of zero or of mere rounding noise gives something larger, infinite or
                        // NaN; all of these fail the test, and the percentage is left out. A share
                        // of 0.02 passes and reads 2 %.
                        return share * std::numeric_limits<double>::epsilon() <= 1;
                    };
                    const QString rms = resolved(error.rmsShare)
                                            ? tr("СКО высот: %1 (%2 % размаха)").arg(figure(error.rms), figure(100 * error.rmsShare))
                                            : tr("СКО высот: %1").arg(figure(error.rms));
                    const QString max = resolved(error.maxShare)
                                            ? tr("Наибольшая ошибка: %1 (%2 % размаха)")
                                                  .arg(figure(error.max), figure(100 * error.maxShare))
                                            : tr("Наибольшая ошибка: %1").arg(figure(error.max));
                    return tr("Метод: %1").arg(recovery::IntegrationCaption(method)) + u'\n' + rms + u'\n' + max + u'\n'
                           + done;
                };
                // A built-in surface by its name in the language in force; a file by its own.
                drawn.status = [field = r.field] {
                    return tr("%1, %2 × %3 пикселей").arg(surface::ShownCaption(*field)).arg(field->columns).arg(field->rows);
                };
                drawn.recoveredRelief = recovery::ShadedRelief(out.heights, r.light, Background);
                // Stored without the offset. The views add it when they draw, while saving writes
                // the heights as integrated.
                drawn.heights = out.heights;
            } catch (const recovery::IntegrationError &error) {
                // The heights of a failed integration are not shown in part.
                drawn.status = [message = error.message()] { return message; };
            }
            return drawn;
        },
        [this](Drawn &drawn) { present(drawn); });
}

// Replaces the state first and refreshes the views afterwards, as showShapes() and showSection()
// read truth_, heights_, offset_ and light_ together.
void HeightsWindow::present(Drawn &drawn)
{
    // The worker hands back the same Truth object when it was reused, so comparing pointers is
    // enough. The chosen row then survives a change of method or light; a new surface starts at
    // its middle, row 128 of 256.
    const bool newSurface = !truth_ || truth_ != drawn.truth;
    truth_ = drawn.truth;
    light_ = drawn.light;
    stem_ = last_ ? last_->stem : QString();
    heights_ = std::move(drawn.heights);
    offset_ = drawn.offset;
    if (newSurface)
        row_ = truth_->heights.rows / 2;
    trueRelief_->setRelief(drawn.trueRelief);
    trueRelief_->setVisible(truth_->known);
    noTruth_->setVisible(!truth_->known);
    showPhrase(figures_, std::move(drawn.figures));
    showPhrase(status_, std::move(drawn.status));
    saveHeights_->setEnabled(heights_.has_value());
    recoveredRelief_->setRelief(drawn.recoveredRelief);
    showShapes();
    showSection(row_);
}

// Called at every showing but works only once. The slot, the save action and the wireframe box
// must exist already, which the constructor sees to.
void HeightsWindow::makeSolids()
{
    if (shapes_)
        return;
    shapes_ = new SolidsView(solidsSlot_, &saveFolder_);
    shapes_->setObjectName(QStringLiteral("solids"));
    solidsSlot_->layout()->addWidget(shapes_);
    // The solids on the graphics card copy and save themselves, drawn anew
    // into a framebuffer; without OpenGL the QPainter solids are painted.
    shapes_->addMenuEntries({saveHeights_});
    if (ShapeView *painted = shapes_->fallback()) {
        PictureSource solids;
        solids.image = [this, painted](int zoom) {
            if (!truth_)
                return QImage();
            // The image has zoom times the pixels, and the device pixel ratio lets the painter
            // keep widget units: a 300 × 200 widget at zoom 2 fills 600 × 400 pixels with the same
            // layout.
            QImage image(painted->size() * zoom, QImage::Format_RGB32);
            image.setDevicePixelRatio(zoom);
            QPainter painter(&image);
            painter.setFont(painted->font());
            painted->paint(painter, painted->size());
            // The painter must let go of the image before it is changed. A ratio of 1 then makes
            // the picture count at its full pixel size.
            painter.end();
            image.setDevicePixelRatio(1);
            return image;
        };
        solids.stem = [this] { return stem_ + QStringLiteral("-solids"); };
        painted->setFocusPolicy(Qt::StrongFocus);
        QMenu *solidsMenu = attachPictureMenu(painted, saveFolder_, std::move(solids));
        solidsMenu->addSeparator();
        solidsMenu->addAction(saveHeights_);
    }
    // Takes over the present state first, since the signal only reports later changes and the box
    // may have been toggled already.
    shapes_->setWireframe(wireframe_->isChecked());
    connect(wireframe_, &QCheckBox::toggled, shapes_, &SolidsView::setWireframe);
    // Catches up with a result that arrived before the solids were made, when showShapes() could
    // only return.
    if (truth_)
        showShapes();
}

void HeightsWindow::showEvent(QShowEvent *event)
{
    makeSolids();
    LabWindow::showEvent(event);
}

// Hands the solids the true and the recovered map under the current light. Callers other than
// present() must make sure truth_ is set, as it is read without a test.
void HeightsWindow::showShapes()
{
    if (!shapes_)
        return;
    if (!heights_) {
        shapes_->setShapes(truth_->heights, {}, light_);
        return;
    }
    // A copy is raised by the offset, so heights_ keeps the integrated values that save() writes.
    recovery::HeightMap lined = *heights_;
    for (double &z : lined.z)
        z += offset_;
    if (!truth_->known) {
        // No true solid: a shape without a pixel leaves its view empty.
        recovery::HeightMap none = truth_->heights;
        std::fill(none.inside.begin(), none.inside.end(), uint8_t(0));
        shapes_->setShapes(none, lined, light_);
        return;
    }
    shapes_->setShapes(truth_->heights, lined, light_);
}

// Gathers one row for the plot and marks it on both reliefs. present() also calls it with the kept
// row, so the curve follows a new result without the pointer moving.
void HeightsWindow::showSection(int row)
{
    row_ = row;
    if (!truth_)
        return;
    trueRelief_->setMarkedRow(row);
    // With no recovered heights there is no row to mark, and -1 stands for none.
    recoveredRelief_->setMarkedRow(heights_ ? row : -1);
    SectionPlot::Section s;
    if (row < 0 || row >= truth_->heights.rows) {
        section_->setSection(s);
        return;
    }
    s.row = row;
    // The range is taken over the whole domain, not the row, so the vertical scale stays put while
    // the pointer moves. True heights from 0 to 40 and shifted recovered ones from -1 to 38 give
    // -1 to 40.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    const auto extend = [&](double z) {
        low = std::min(low, z);
        high = std::max(high, z);
    };
    const bool known = truth_->known;
    for (std::size_t i = 0; i < truth_->heights.size(); ++i) {
        if (truth_->heights.inside[i]) {
            if (known)
                extend(truth_->heights.z[i]);
            if (heights_)
                extend(heights_->z[i] + offset_);
        }
    }
    // With no pixel inside the domain, low is still +infinity and high -infinity; the plot then
    // gets 0 and 0.
    s.low = low <= high ? low : 0.0;
    s.high = low <= high ? high : 0.0;
    // Every column is pushed, inside the domain or not, so the position in each filled list equals
    // the column. A list left empty means that curve does not exist, which sectionCsv() relies on.
    for (int c = 0; c < truth_->heights.columns; ++c) {
        const std::size_t i = truth_->heights.at(c, row);
        if (known)
            s.truth.push_back(truth_->heights.z[i]);
        s.inside.push_back(truth_->heights.inside[i]);
        if (heights_)
            s.recovered.push_back(heights_->z[i] + offset_);
    }
    section_->setSection(std::move(s));
}

// The section on show: each column of the domain, its true and its recovered height.
QByteArray HeightsWindow::sectionCsv() const
{
    const SectionPlot::Section &s = section_->section();
    QByteArray csv = "x,z_true,z_recovered\n";
    // Without a true shape its column stays empty.
    for (std::size_t c = 0; c < s.inside.size(); ++c) {
        if (!s.inside[c])
            continue;
        // Columns outside the domain are skipped but the numbering is kept, so x may have gaps.
        // Without a truth a line reads 12,,3.5. Seventeen significant digits let a double be read
        // back exactly.
        csv += QByteArray::number(qulonglong(c)) + ',';
        if (c < s.truth.size())
            csv += QByteArray::number(s.truth[c], 'g', 17);
        csv += ',';
        if (c < s.recovered.size())
            csv += QByteArray::number(s.recovered[c], 'g', 17);
        csv += '\n';
    }
    return csv;
}

void HeightsWindow::save()
{
    // Guards the dereference of heights_ below, whatever the state of the menu entry.
    if (!heights_)
        return;
    saveThroughDialog(saveFolder_, *this, tr("Сохранить высоты"), stem_ + QStringLiteral(".png"),
                      tr("PNG, 16 бит (*.png);;CSV (*.csv);;OBJ (*.obj);;PLY (*.ply)"), [this](const QString &path) {
                          // The dialog has made sure the name ends in one of the filter's.
                          return recovery::HeightBytes(*heights_, *recovery::HeightFormatOf(path));
                      });
}
