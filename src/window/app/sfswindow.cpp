// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sfswindow.h"

#include "app/pipeline.h"
#include "app/session.h"
#include "app/workstatus.h"
#include "figures/mapfigure.h"
#include "heights/relief.h"
#include "runtime/runtime.h"
#include "stereo/stereo.h"
#include "ui/controls.h"
#include "ui/figuredialogs.h"
#include "ui/markedpicture.h"
#include "ui/picturemenu.h"
#include "ui/zoomedpicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

using namespace reflectance;

namespace {

// Recovers a shape from one image, the session's surface under the map's light or a PNG file, and
// shows the image, relief, angular error and convergence. reset drops the run and prepare builds
// the next with its problem; start and stepOnce call runChunk, which steps the solver on a worker,
// and present shows the Chunk that comes back, after which a continuing run asks for the next.
// Window and worker share a Run: its solver is used under the lock, its stop flag without. A
// change of input replaces the Run, and results of a replaced one are dropped.
constexpr int Margin = 12;
constexpr int ViewSide = 200;
constexpr int PanelWidth = 230;
// A run hands back its state this often, so that the pictures follow it a few times a second.
constexpr qint64 ChunkMs = 200;
// Off the domain in the relief: not white, where a flat result would vanish.
constexpr QRgb ReliefBackground = qRgb(200, 210, 225);

// The index k ties this table to KnownNames, to the check boxes in knowns_ and to the texts and
// tips in retranslate, so an entry moved here has to move in all of them.
constexpr std::array<sfs::Known, 4> KnownFlags{sfs::KnownSingular, sfs::KnownRim, sfs::KnownBorder,
                                               sfs::KnownMinimum};
constexpr std::array<const char *, 4> KnownNames{"KnownSingular", "KnownRim", "KnownBorder", "KnownMinimum"};

QString shareText(double value) { return rt::formatNumber(value, 'f', 4); }

QImage brightnessImage(const sfs::Problem &pb)
{
    QImage image(pb.columns, pb.rows, QImage::Format_RGB32);
    for (int r = 0; r < pb.rows; ++r) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(r));
        for (int c = 0; c < pb.columns; ++c) {
            const std::size_t i = pb.at(c, r);
            if (!pb.inside[i]) {
                line[c] = recovery::OutsideColour.argb();
            } else {
                // Brightness outside 0 to 1 is cut to the ends before scaling, since a grey beyond
                // 255 would spill into the next colour channel of qRgb. A brightness of 0.5 gives
                // 127.5, which lround takes to 128.
                const int grey = int(std::lround(std::clamp(pb.image[i], 0.0, 1.0) * 255));
                line[c] = qRgb(grey, grey, grey);
            }
        }
    }
    return image;
}

// The angle in degrees between the normals (p, q, 1) and (tp, tq, 1).
double angleBetween(double p, double q, double tp, double tq)
{
    const double dot = p * tp + q * tq + 1;
    // The dot product over the product of the lengths. Slopes (1, 0) against (0, 0) give 1 /
    // sqrt(2), an angle of 45 degrees.
    const double cosine = dot / (std::sqrt(p * p + q * q + 1) * std::sqrt(tp * tp + tq * tq + 1));
    // Rounding can carry the cosine of two equal normals just past 1, where acos has no value. A
    // NaN passes through the clamp, so slopes that are not finite come out as NaN and callers can
    // test the result alone.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / 3.14159265;
}

// Each pixel's angular error by the error scale; white off the domain, and
// off the truth's finite slopes.
QImage errorImage(const sfs::Problem &pb, const std::vector<double> &p, const std::vector<double> &q)
{
    QImage image(pb.columns, pb.rows, QImage::Format_RGB32);
    image.fill(recovery::OutsideColour.argb());
    // Without a truth there is nothing to compare with, and the image stays the plain fill.
    if (!pb.truth)
        return image;
    for (int r = 0; r < pb.rows; ++r) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(r));
        for (int c = 0; c < pb.columns; ++c) {
            const std::size_t i = pb.at(c, r);
            // An infinite or NaN slope on either side makes the angle NaN, so the one isfinite
            // test below covers the method's slopes and the truth's; such a pixel keeps the fill.
            const double degrees = angleBetween(p[i], q[i], pb.truth->p[i], pb.truth->q[i]);
            if (pb.inside[i] && std::isfinite(degrees))
                line[c] = recovery::ErrorColourOf(degrees).argb();
        }
    }
    return image;
}

// The heights the knowns stand for; singular gets the singular points, the
// edited ones where the user moved them, else the brightest.
void addGivens(sfs::Problem &problem, sfs::Knowns knowns, const std::optional<std::vector<QPoint>> &edited,
               std::vector<QPoint> &singular)
{
    // Cleared whatever the knowns are, so that a problem without singular points leaves the caller
    // with no marks.
    singular.clear();
    if (knowns & sfs::KnownSingular) {
        std::vector<std::size_t> points;
        // An edited list that is empty differs from no list: the first means the user took every
        // point away and gives none, the second asks for the brightest points.
        if (edited) {
            for (const QPoint &point : *edited)
                points.push_back(problem.at(point.x(), point.y()));
        } else {
            points = sfs::SingularPoints(problem);
        }
        sfs::AddSingularHeights(problem, points);
        // The inverse of Problem::at for marks in pixels. With 200 columns, index 1003 is column
        // 1003 % 200 = 3 of row 1003 / 200 = 5.
        for (const std::size_t i : points)
            singular.emplace_back(int(i % std::size_t(problem.columns)), int(i / std::size_t(problem.columns)));
    }
    // The singular bit is taken out because those heights have just been added from the chosen
    // points; the remaining knowns need no choice of points.
    sfs::AddKnownHeights(problem, knowns & ~sfs::KnownSingular);
}

// What the heights window takes for a file's surface: no true heights, its
// slopes the method's, as for photographs.
std::shared_ptr<const surface::HeightField> fileField(const sfs::Problem &pb, const SfsWindow::Shown &shown,
                                                      const QString &caption)
{
    auto field = std::make_shared<surface::HeightField>();
    field->columns = pb.columns;
    field->rows = pb.rows;
    field->pitch = pb.pitch;
    field->inside = pb.inside;
    // The heights stay zero, and so do the slopes of a pixel off the domain or with a slope that
    // is not finite. One bad slope leaves both at zero, so no pixel carries half an orientation.
    field->z.assign(pb.size(), 0.0);
    field->p.assign(pb.size(), 0.0f);
    field->q.assign(pb.size(), 0.0f);
    for (std::size_t i = 0; i < pb.size(); ++i) {
        if (pb.inside[i] && std::isfinite(shown.p[i]) && std::isfinite(shown.q[i])) {
            field->p[i] = float(shown.p[i]);
            field->q[i] = float(shown.q[i]);
        }
    }
    field->caption = caption;
    field->stamp = surface::NewStamp();
    return field;
}

} // namespace

// The height error and the brightness residual against the iteration, each
// on a logarithmic scale of its own from its least to its largest: the
// height error's on the left, the residual's on the right.
class SfsPlot : public QWidget {
public:
    explicit SfsPlot(QWidget *parent) : QWidget(parent)
    {
        setMinimumSize(300, 120);
        // The plot can take the keyboard focus, which paintEvent shows as a dotted frame.
        setFocusPolicy(Qt::StrongFocus);
    }
    void setHistory(const std::vector<SfsWindow::Point> *history)
    {
        // The pointer is kept and the points are not copied: the vector must outlive the plot's
        // painting, and whoever changes it must ask for a repaint, as reset and present do.
        history_ = history;
        update();
    }
    void setCaptions(const QString &error, const QString &residual, const QString &iteration)
    {
        errorCaption_ = error;
        residualCaption_ = residual;
        iterationCaption_ = iteration;
        update();
    }
    // The width of the three pictures above, which the plot spans in the grid.
    QSize sizeHint() const override { return {3 * ViewSide, 150}; }

    static constexpr QColor ErrorColour{30, 80, 200};
    static constexpr QColor ResidualColour{200, 40, 40};

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics metrics(font());
        const int line = metrics.height();
        // The side margins of 52 pixels hold the scale labels, 48 wide; the strips above and below
        // hold one line of text each, the captions over the plot and the iteration numbers under
        // it.
        const QRect area = rect().adjusted(52, line + 6, -52, -line - 6);
        painter.setPen(Qt::black);
        painter.drawRect(area);
        if (hasFocus()) {
            painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        painter.setPen(ErrorColour);
        painter.drawText(QRect(area.left(), 2, area.width() / 2, line), Qt::AlignLeft, errorCaption_);
        painter.setPen(ResidualColour);
        painter.drawText(QRect(area.center().x(), 2, area.width() / 2, line), Qt::AlignRight, residualCaption_);
        painter.setPen(Qt::black);
        painter.drawText(QRect(area.left(), area.bottom() + 4, area.width(), line), Qt::AlignHCenter,
                         iterationCaption_);
        // The frame and captions are drawn even with no history, so the plot looks the same before
        // a run, just without curves.
        if (!history_ || history_->empty())
            return;
        const std::vector<SfsWindow::Point> &h = *history_;
        // At least 1, because the history may hold just the starting state at iteration 0 and the
        // horizontal position divides by this number.
        const int last = std::max(1, h.back().iteration);
        painter.drawText(QRect(area.left() - 50, area.bottom() + 4, 100, line), Qt::AlignHCenter, QStringLiteral("0"));
        painter.drawText(QRect(area.right() - 50, area.bottom() + 4, 100, line), Qt::AlignHCenter,
                         QString::number(last));
        // Logarithmic: a run starts orders of magnitude from where it ends.
        const auto series = [&](QColor colour, auto value, bool left) {
            // The first pass finds the range. Absent, zero, negative and non-finite values are
            // left out, as they have no place on a logarithmic scale; the drawing pass below
            // leaves out the same ones.
            double low = std::numeric_limits<double>::infinity(), high = 0;
            for (const SfsWindow::Point &point : h) {
                const std::optional<double> v = value(point);
                if (v && std::isfinite(*v) && *v > 0) {
                    low = std::min(low, *v);
                    high = std::max(high, *v);
                }
            }
            // No value could be used, as with the height error of a file, so the series gets
            // neither labels nor a curve.
            if (!(high > 0))
                return;
            // A nearly constant series would make the span close to zero and the division below
            // meaningless. Values all equal to 3 get the range 1.5 to 6, which puts them at log 2
            // / log 4, half the height.
            if (!(high > low * 1.01)) {
                low = high / 2;
                high = high * 2;
            }
            const double span = std::log(high / low);
            painter.setPen(colour);
            // The upper label is centred on the top edge of the frame, and the same rectangle
            // moved down by the frame's height serves the lower one.
            const QRect top = left ? QRect(0, area.top() - line / 2, 48, line)
                                   : QRect(area.right() + 4, area.top() - line / 2, 48, line);
            const Qt::Alignment side = left ? Qt::AlignRight : Qt::AlignLeft;
            painter.drawText(top, side, rt::formatNumber(high, 'g', 3));
            painter.drawText(top.translated(0, area.height()), side, rt::formatNumber(low, 'g', 3));
            QPainterPath path;
            bool begun = false;
            for (const SfsWindow::Point &point : h) {
                const std::optional<double> v = value(point);
                if (!v || !std::isfinite(*v) || !(*v > 0))
                    continue;
                // Linear across, logarithmic up. With a range of 0.01 to 10, a value of 1 at
                // iteration 50 of 200 lies a quarter of the way across and log 100 / log 1000, two
                // thirds, of the way up.
                const QPointF at(area.left() + area.width() * double(point.iteration) / last,
                                 area.bottom() - area.height() * std::clamp(std::log(*v / low) / span, 0.0, 1.0));
                // The first usable point opens the path. A point left out later does not break it:
                // the line runs on from the last usable point to the next.
                if (begun)
                    path.lineTo(at);
                else
                    path.moveTo(at);
                begun = true;
                // The dot makes a single point visible, where the path has no line to draw yet.
                painter.drawEllipse(at, 1.5, 1.5);
            }
            painter.setPen(QPen(colour, 1.5));
            painter.drawPath(path);
        };
        // The share becomes a percentage for the scale, 0.05 being shown as 5. The exported table
        // keeps the share itself.
        series(ErrorColour, [](const SfsWindow::Point &p) -> std::optional<double> {
            return p.rmsShare ? std::optional<double>(*p.rmsShare * 100) : std::nullopt;
        }, true);
        series(ResidualColour, [](const SfsWindow::Point &p) -> std::optional<double> { return p.residual; }, false);
    }

private:
    const std::vector<SfsWindow::Point> *history_ = nullptr;
    QString errorCaption_, residualCaption_, iterationCaption_;
};

// A problem and its solver, made on the worker at the first step; the
// worker steps it under the lock, the window reads it under the lock.
struct SfsWindow::Run {
    sfs::Method method;
    sfs::Problem problem;
    // Null until the first chunk has made it on the worker, so a reader has to test it after
    // taking the lock.
    std::unique_ptr<sfs::Solver> solver;
    // Atomic and outside the lock, because the worker holds the lock for a whole chunk. The window
    // sets the flag without waiting, and the solver gets its address to look at while it steps.
    std::atomic<bool> stop = false;
    // Set by the worker as a chunk ends. start and stepOnce read it after finding the pipeline
    // idle, and replace a finished run by a new one.
    bool finished = false;
    mutable std::mutex lock;
};

struct SfsWindow::Read {
    // Set when the image and mask were read and the method accepted them; otherwise null, with the
    // reason in failure.
    std::shared_ptr<const FileImage> file;
    QString failure;
};

struct SfsWindow::Chunk {
    // One point for each call of the solver's step, with the state before the first step ahead of
    // them in the chunk that made the solver.
    std::vector<Point> points;
    // Filled last on the worker. It stays empty when anything threw, and present then leaves the
    // earlier pictures as they are.
    std::optional<Shown> shown;
    // The renditions are the pictures fitted on the worker to the size of the views, so that
    // showing them costs the window little.
    QImage relief, error, reliefRendition, errorRendition;
    QString failure; // a refusal or a divergence
    bool finished = false;
};

// The solver and the file reader have a pipeline each. start and stepOnce ask whether the solver's
// is busy, so a file being read does not hold them back.
SfsWindow::SfsWindow(QWidget *parent, Session &session, QString &saveFolder)
    : LabWindow(parent, QStringLiteral("sfs")), session_(session), saveFolder_(saveFolder),
      pipeline_(new Pipeline(this)), reader_(new Pipeline(this))
{
    setFont(fonts::regular());
    buildControls();
    retranslate();
    connect(pipeline_, &Pipeline::started, this, &SfsWindow::showButtons);
    connect(pipeline_, &Pipeline::finished, this, &SfsWindow::showButtons);
    // A new image starts with its own brightest points; a file's is its own
    // and follows the map only for the model.
    connect(&session_, &Session::surfaceChanged, this, [this] {
        // A change that comes while the window is hidden is not lost, since open resets from the
        // session. One that comes during a run leaves the run on the image it began with.
        if (isVisible() && !running_ && !useFile_) {
            editedPoints_.reset();
            reset();
        }
    });
    connect(&session_, &Session::mapChanged, this, [this] {
        if (!isVisible() || running_)
            return;
        const ShownMap *map = session_.map();
        if (useFile_ && map && run_) {
            // From the map a file takes the model and its two coefficients but not the source. If
            // these equal the run's own, the problem would come out the same and what the run has
            // reached can stay.
            const Lighting light = fileLight(*map, vector_);
            if (light.model == light_.model && light.specularFraction == light_.specularFraction
                && light.peakSharpness == light_.peakSharpness) {
                // The file's run stays; the isophotes follow the map's size and scale.
                mapWidth_ = int(map->figure.inputs.width);
                mapHeight_ = int(map->figure.inputs.height);
                mapScale_ = map->figure.inputs.mapScale;
                // Forgotten here, so that pointerOver prepares them again for the new size when it
                // next needs them.
                isophotes_.clear();
                return;
            }
        }
        // The map's source shades the surface, so its brightest pixels move with it and the user's
        // points go. A file's brightness does not depend on the map, and its points stay.
        if (!useFile_)
            editedPoints_.reset();
        reset();
    });
}

SfsWindow::~SfsWindow()
{
    // Lets a worker still inside a step leave early. The Run itself is shared with the worker's
    // task, so it outlives the window for as long as the task needs it.
    if (run_)
        run_->stop = true;
}

void SfsWindow::buildControls()
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(Margin, Margin, Margin, Margin);
    grid->setHorizontalSpacing(Margin);
    grid->setVerticalSpacing(2);
    const auto caption = [&](int row, int column) {
        auto *label = new Label(this, QRect(0, 0, ViewSide, 17), QString());
        label->setMinimumHeight(17);
        grid->addWidget(label, row, column);
        return label;
    };
    // A template so that each view comes back as its own type: input_ needs the MarkedPicture for
    // its points and signals, the other two are plain ZoomedPictures.
    const auto picture = [&]<typename View>(View *view, const QString &name, int column) {
        view->setObjectName(name);
        view->setPreferredSide(ViewSide);
        view->setMinimumSize(128, 128);
        view->setFocusPolicy(Qt::StrongFocus);
        grid->addWidget(view, 1, column);
        grid->setColumnStretch(column, 1);
        return view;
    };
    inputCaption_ = caption(0, 0);
    reliefCaption_ = caption(0, 1);
    errorCaption_ = caption(0, 2);
    const QRect box(0, 0, ViewSide, ViewSide);
    input_ = picture(new MarkedPicture(this, box), QStringLiteral("Input"), 0);
    relief_ = picture(new ZoomedPicture(this, box), QStringLiteral("Relief"), 1);
    error_ = picture(new ZoomedPicture(this, box), QStringLiteral("Error"), 2);
    // The three signals work alike: the marks are copied, changed and handed to editPoints. The
    // view's own marks are left alone until the new list is accepted and prepare sets them.
    connect(input_, &MarkedPicture::pointMoved, this, [this](int index, QPoint to) {
        std::vector<QPoint> points = input_->points();
        points[std::size_t(index)] = to;
        editPoints(std::move(points));
    });
    connect(input_, &MarkedPicture::pointAdded, this, [this](QPoint at) {
        std::vector<QPoint> points = input_->points();
        points.push_back(at);
        editPoints(std::move(points));
    });
    connect(input_, &MarkedPicture::pointRemoved, this, [this](int index) {
        std::vector<QPoint> points = input_->points();
        points.erase(points.begin() + index);
        editPoints(std::move(points));
    });
    grid->setRowStretch(1, 2);
    plotCaption_ = new Label(this, QRect(0, 0, 3 * ViewSide, 17), QString());
    plotCaption_->setMinimumHeight(17);
    grid->addWidget(plotCaption_, 2, 0, 1, 3);
    plot_ = new SfsPlot(this);
    plot_->setObjectName(QStringLiteral("Plot"));
    // The plot reads the window's history in place, so points appended by present need nothing but
    // a repaint.
    plot_->setHistory(&history_);
    grid->addWidget(plot_, 3, 0, 1, 3);
    grid->setRowStretch(3, 1);

    // In the order of views(), as the index k pairs each stem with its picture.
    const std::array<const char *, 3> stems{"sfs-image", "sfs-relief", "sfs-error"};
    for (std::size_t k = 0; k < views().size(); ++k) {
        ZoomedPicture *view = views()[k];
        connect(view, &ZoomedPicture::pointerMoved, this, &SfsWindow::pointerOver);
        connect(view, &ZoomedPicture::pointerLeft, this, &SfsWindow::pointerGone);
        PictureSource source;
        source.image = [view](int zoom) {
            // The image is fetched when it is asked for, so an export takes what the view holds at
            // that moment. A null image is handed back as it is rather than enlarged.
            const QImage &image = view->image();
            return zoom == 1 || image.isNull() ? image : figures::Enlarged(image, zoom);
        };
        source.stem = [this, stem = QString::fromLatin1(stems[k])] { return figureStem() + u'-' + stem; };
        source.values = [this] {
            if (!run_)
                return QByteArray();
            // Waits for a chunk under way, which holds the lock to its end. The values therefore
            // belong to a whole number of steps and not to a solver halfway through one.
            const std::lock_guard hold(run_->lock);
            return run_->solver ? sfs::ValuesCsv(*run_->solver) : QByteArray();
        };
        QMenu *menu = attachPictureMenu(view, saveFolder_, std::move(source));
        if (view == input_) {
            menu->addSeparator();
            // Forgetting the edited points is enough: restart leads through reset to prepare,
            // which then marks the brightest pixels again and starts the run anew if it was under
            // way.
            brightestPoints_ = addEntry(menu, QString(), [this] {
                editedPoints_.reset();
                restart();
            });
            brightestPoints_->setObjectName(QStringLiteral("brightestPoints"));
            // The text is set as the menu opens rather than in retranslate, so it is in the
            // language in force at that moment.
            connect(menu, &QMenu::aboutToShow, this, [this] {
                brightestPoints_->setText(tr("Особые точки — самые яркие"));
                brightestPoints_->setEnabled(editedPoints_.has_value() && !input_->points().empty());
            });
        }
    }
    PictureSource plotSource;
    plotSource.image = [this](int zoom) { return RenderedAt(plot_, zoom); };
    plotSource.stem = [this] { return figureStem() + QStringLiteral("-sfs-convergence"); };
    plotSource.svg = [this] { return RenderedSvg(plot_, windowTitle()); };
    plotSource.values = [this] {
        // A point without a height error keeps its column, left empty between the commas, as in
        // 10,,0.03, so the rows of a file's run line up with the header.
        QByteArray csv = "iteration,rms_share,residual\n";
        for (const Point &point : history_)
            csv += QByteArray::number(point.iteration) + ','
                   + (point.rmsShare ? QByteArray::number(*point.rmsShare, 'g', 9) : QByteArray()) + ','
                   + QByteArray::number(point.residual, 'g', 9) + '\n';
        return csv;
    };
    attachPictureMenu(plot_, saveFolder_, std::move(plotSource));

    figures_ = new Label(this, QRect(0, 0, 3 * ViewSide, 17), QString());
    figures_->setObjectName(QStringLiteral("Figures"));
    figures_->setMinimumHeight(17);
    grid->addWidget(figures_, 4, 0, 1, 4);
    readOut_ = new Label(this, QRect(0, 0, 3 * ViewSide, 17), QString());
    readOut_->setObjectName(QStringLiteral("readOut"));
    readOut_->setMinimumHeight(17);
    grid->addWidget(readOut_, 5, 0, 1, 4);
    status_ = new Label(this, QRect(0, 0, 3 * ViewSide, 17), QString());
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setMinimumHeight(30);
    grid->addWidget(status_, 6, 0, 1, 4);
    work_ = new WorkStatus(this);
    // Follows the solver's pipeline; the reading of a file is announced in the status line
    // instead.
    work_->watch(pipeline_);
    grid->addWidget(work_, 7, 0, 1, 4);

    auto *panel = new QVBoxLayout;
    panel->setSpacing(3);
    // The panel fills the fourth column beside the captions, pictures and plot. The text lines
    // under them span all four columns.
    grid->addLayout(panel, 0, 3, 4, 1);
    inputInfo_ = new Label(this, QRect(0, 0, PanelWidth, 34), QString());
    inputInfo_->setObjectName(QStringLiteral("InputInfo"));
    inputInfo_->setWordWrap(true);
    inputInfo_->setMinimumWidth(PanelWidth);
    inputInfo_->setMinimumHeight(34);
    panel->addWidget(inputInfo_);
    imageCaption_ = new Label(this, QRect(0, 0, PanelWidth, 17), QString());
    panel->addWidget(imageCaption_);
    fromSurface_ = new QRadioButton(this);
    fromSurface_->setObjectName(QStringLiteral("FromSurface"));
    fromSurface_->setChecked(true);
    // The layout's room before the window is first laid out.
    fromSurface_->resize(PanelWidth, 22);
    panel->addWidget(fromSurface_);
    auto *fileRow = new QHBoxLayout;
    fromFile_ = new QRadioButton(this);
    fromFile_->setObjectName(QStringLiteral("FromFile"));
    // There is no file to go back to at first. showSource and showButtons enable the choice once
    // file_ is set.
    fromFile_->setEnabled(false);
    fromFile_->resize(PanelWidth - 100, 22);
    fileRow->addWidget(fromFile_);
    openFile_ = new CommandButton(this, QRect(0, 0, 100, 25), QString());
    openFile_->setObjectName(QStringLiteral("OpenFile"));
    openFile_->setMinimumSize(100, 25);
    fileRow->addWidget(openFile_);
    fileRow->addStretch();
    panel->addLayout(fileRow);
    fileInfo_ = new Label(this, QRect(0, 0, PanelWidth, 17), QString());
    fileInfo_->setObjectName(QStringLiteral("FileInfo"));
    fileInfo_->setWordWrap(true);
    fileInfo_->setMinimumWidth(PanelWidth);
    panel->addWidget(fileInfo_);
    panel->addSpacing(4);
    auto *vectorRow = new QHBoxLayout;
    vectorCaption_ = new Label(this, QRect(0, 0, 120, 17), QString(), Qt::AlignLeft | Qt::AlignVCenter);
    vectorRow->addWidget(vectorCaption_);
    vectorField_ = new QLineEdit(this);
    vectorField_->setObjectName(QStringLiteral("SourceVector"));
    vectorField_->setText(QStringLiteral("0 : 0 : 1"));
    vectorCaption_->setBuddy(vectorField_);
    vectorRow->addWidget(vectorField_);
    panel->addLayout(vectorRow);
    // clicked and not toggled: showSource sets the buttons from the code, which does not emit
    // clicked and so does not lead back into apply.
    connect(fromSurface_, &QRadioButton::clicked, this, &SfsWindow::chooseSurface);
    connect(fromFile_, &QRadioButton::clicked, this, &SfsWindow::chooseFileImage);
    connect(openFile_, &QPushButton::clicked, this, &SfsWindow::chooseFile);
    // Qt sends this for Return and also when the field loses the focus, so sourceTyped has to cope
    // with text that has not changed.
    connect(vectorField_, &QLineEdit::editingFinished, this, &SfsWindow::sourceTyped);
    panel->addSpacing(4);
    methodCaption_ = new Label(this, QRect(0, 0, PanelWidth, 17), QString());
    panel->addWidget(methodCaption_);
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("Method"));
    method_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    method_->setMinimumWidth(PanelWidth);
    method_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Empty entries, one for each method in the order of sfs::Methods, as the current index is
    // used to look the method up there. retranslate fills in the captions.
    for (std::size_t k = 0; k < sfs::Methods.size(); ++k)
        method_->addItem(QString());
    panel->addWidget(method_);
    // Connected after the entries are added: the first one makes index 0 current, and methodChosen
    // would run before the check boxes it sets exist.
    connect(method_, &QComboBox::currentIndexChanged, this, &SfsWindow::methodChosen);
    givenCaption_ = new Label(this, QRect(0, 0, PanelWidth, 17), QString());
    panel->addWidget(givenCaption_);
    for (std::size_t k = 0; k < knowns_.size(); ++k) {
        knowns_[k] = new QCheckBox(this);
        knowns_[k]->setObjectName(QString::fromLatin1(KnownNames[k]));
        panel->addWidget(knowns_[k]);
        // Each check changes what the problem is given, so the run is dropped and prepared anew.
        // methodChosen blocks this signal while it sets the boxes and resets once itself.
        connect(knowns_[k], &QCheckBox::toggled, this, [this] {
            if (!running_)
                reset();
        });
    }
    auto *stepRow = new QHBoxLayout;
    stepCaption_ = new Label(this, QRect(0, 0, 140, 17), QString());
    stepRow->addWidget(stepCaption_);
    stepSize_ = new QSpinBox(this);
    stepSize_->setObjectName(QStringLiteral("StepSize"));
    stepSize_->setRange(1, 1000);
    stepSize_->setValue(10);
    stepRow->addWidget(stepSize_);
    panel->addLayout(stepRow);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name) {
        auto *b = new CommandButton(this, QRect(0, 0, 72, 25), QString());
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(72, 25);
        buttons->addWidget(b);
        return b;
    };
    start_ = button("Start");
    stop_ = button("Stop");
    step_ = button("Step");
    panel->addLayout(buttons);
    connect(start_, &QPushButton::clicked, this, &SfsWindow::start);
    connect(stop_, &QPushButton::clicked, this, &SfsWindow::stop);
    connect(step_, &QPushButton::clicked, this, &SfsWindow::stepOnce);
    panel->addSpacing(8);
    heights_ = new CommandButton(this, QRect(0, 0, 120, 25), QString());
    heights_->setObjectName(QStringLiteral("Heights"));
    heights_->setMinimumSize(120, 25);
    heights_->setEnabled(false);
    panel->addWidget(heights_, 0, Qt::AlignLeft);
    connect(heights_, &QPushButton::clicked, this, &SfsWindow::heightsWanted);
    panel->addStretch();
    // Comes last because it ends in reset, which touches the plot, the labels, the views and the
    // buttons made above.
    methodChosen();
}

void SfsWindow::retranslate()
{
    setWindowTitle(tr("Форма по одному изображению — Велинора"));
    inputCaption_->setCaption(tr("Изображение"));
    reliefCaption_->setCaption(tr("Восстановленный рельеф"));
    errorCaption_->setCaption(tr("Угловая ошибка"));
    plotCaption_->setCaption(tr("Сходимость"));
    methodCaption_->setCaption(tr("Метод:"));
    givenCaption_->setCaption(tr("Дано:"));
    stepCaption_->setCaption(tr("Итераций за шаг:"));
    imageCaption_->setCaption(tr("Изображение:"));
    fromSurface_->setText(tr("из окна поверхности"));
    fromFile_->setText(tr("из файла"));
    openFile_->setText(tr("Открыть…"));
    vectorCaption_->setCaption(tr("Источник x : y : z"));
    fromSurface_->setToolTip(tr("Изображение поверхности из окна поверхности под источником карты."));
    fromFile_->setToolTip(tr("Изображение из файла PNG в оттенках серого с его маской."));
    openFile_->setToolTip(tr("Выбрать изображение PNG в оттенках серого и затем его маску."));
    vectorField_->setToolTip(tr("Направление на источник для файла в координатах камеры: x вправо, y вверх, z к камере, z > 0."));
    for (std::size_t k = 0; k < sfs::Methods.size(); ++k) {
        const QString text = rt::translated("ShapeFromShading", sfs::Methods[k].caption);
        method_->setItemText(int(k), text);
        // The box is sized by the panel and not by its longest caption, so the full text is also
        // given as a tip.
        method_->setItemData(int(k), text, Qt::ToolTipRole);
    }
    const std::array<QString, 4> knownTexts{tr("Высоты особых точек"), tr("Заслоняющий контур"),
                                            tr("Высоты на краю изображения"), tr("Высота самой низкой точки")};
    const std::array<QString, 4> knownTips{
        tr("Высоты самых ярких точек (локальных максимумов яркости) берутся из истинной поверхности, для файла "
           "равны 0. Кольца над изображением можно двигать мышью."),
        tr("На краю области нормаль перпендикулярна взгляду и направлена наружу."),
        tr("Высоты пикселей области на краю изображения берутся из истинной поверхности."),
        tr("Высота самой низкой точки области берётся из истинной поверхности.")};
    for (std::size_t k = 0; k < knowns_.size(); ++k) {
        knowns_[k]->setText(knownTexts[k]);
        knowns_[k]->setToolTip(knownTips[k]);
    }
    start_->setText(tr("Пуск"));
    stop_->setText(tr("Стоп"));
    step_->setText(tr("Шаг"));
    heights_->setText(tr("Высоты…"));
    method_->setToolTip(tr("Метод восстановления высот по одному изображению."));
    stepSize_->setToolTip(tr("Сколько итераций делает «Шаг» и после скольких итераций запуск сообщает состояние."));
    start_->setToolTip(tr("Запустить итерации до сходимости или до их предела."));
    stop_->setToolTip(tr("Остановить итерации, сохранив достигнутое."));
    step_->setToolTip(tr("Сделать заданное число итераций."));
    heights_->setToolTip(tr("Открыть окно высот для наклонов, найденных методом."));
    // The texts that depend on the image's origin are set there, so a change of language has to go
    // through it as well.
    showSource();
    const QString probeTip =
        tr("Указатель или стрелки рисуют на карте изофоту яркости пикселя, ориентацию метода и истинную ориентацию.");
    // As rich text a tip wraps at a readable width instead of running off the screen.
    const auto paragraph = [](const QString &text) { return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()); };
    for (ZoomedPicture *view : views())
        view->setToolTip(paragraph(probeTip));
    input_->setToolTip(paragraph(probeTip)
                       + paragraph(tr("Кольца — особые точки: перетащите кольцо на другой пиксель; Ctrl+щелчок добавляет точку "
                                      "или убирает кольцо; Insert и Delete — то же у пикселя стрелок.")));
    plot_->setToolTip(tr("Ошибка высот и невязка яркости в зависимости от номера итерации."));
    // A run's state stays; a window with nothing run yet says it anew.
    if (!running_ && !shown_ && !statusIsMessage_)
        reset();
}

std::array<ZoomedPicture *, 3> SfsWindow::views() const { return {input_, relief_, error_}; }

const sfs::Problem *SfsWindow::problem() const { return run_ ? &run_->problem : nullptr; }

// A file has no truth to read the border's or the lowest point's heights from.
bool SfsWindow::offered(std::size_t k, bool forFile) const
{
    // A combo box without a current entry reports -1; the maximum turns that into the first method
    // so that the table is not read out of range.
    const sfs::MethodEntry &entry = sfs::Methods[std::size_t(std::max(0, method_->currentIndex()))];
    return (entry.uses & KnownFlags[k]) && !(forFile && (KnownFlags[k] & (sfs::KnownBorder | sfs::KnownMinimum)));
}

sfs::Knowns SfsWindow::knownsChosen(bool forFile) const
{
    sfs::Knowns knowns = 0;
    // A box can stay checked while it is disabled, as the border's does when the image changes
    // from the surface to a file. The offer is therefore asked along with the check.
    for (std::size_t k = 0; k < knowns_.size(); ++k)
        knowns |= offered(k, forFile) && knowns_[k]->isChecked() ? KnownFlags[k] : 0;
    return knowns;
}

// Each method offers what it takes, checked as it needs it.
void SfsWindow::methodChosen()
{
    const sfs::MethodEntry &entry = sfs::Methods[std::size_t(std::max(0, method_->currentIndex()))];
    for (std::size_t k = 0; k < knowns_.size(); ++k) {
        const bool takes = (entry.uses & KnownFlags[k]) != 0;
        // Without the block each box that changes would reset the window in turn, with the boxes
        // partly set for the old method.
        const QSignalBlocker quiet(knowns_[k]);
        knowns_[k]->setEnabled(offered(k, useFile_));
        // A method that needs heights starts with the singular points and the border checked where
        // it takes them, one that needs the rim with the rim. The lowest point is left for the
        // user to check.
        const bool needed = ((KnownFlags[k] & (sfs::KnownSingular | sfs::KnownBorder)) && entry.needsHeights)
                            || (KnownFlags[k] == sfs::KnownRim && entry.needsRim);
        knowns_[k]->setChecked(takes && needed);
    }
    if (!running_)
        reset();
}

// A new problem for the session's surface and source, nothing stepped yet.
void SfsWindow::reset()
{
    // A worker may still be stepping this run. The flag makes it leave soon, and since run_
    // changes, the chunk it returns is dropped.
    if (run_)
        run_->stop = true;
    run_.reset();
    shown_.reset();
    history_.clear();
    isophotes_.clear();
    plot_->update();
    heights_->setEnabled(false);
    figures_->setCaption(QString());
    // Cleared before prepare, which sets it again when the problem is refused.
    statusIsMessage_ = false;
    prepare();
    showButtons();
}

bool SfsWindow::prepare()
{
    // A file has no field until present builds one from the method's slopes.
    field_ = useFile_ ? nullptr : session_.surface().field;
    const ShownMap *map = session_.map();
    // An empty surface counts as no image. Leaving here keeps run_ null, as reset left it, and the
    // callers take that as nothing to run.
    const bool image = useFile_ ? file_ != nullptr : field_ && field_->size() > 0;
    if (!image || !map) {
        inputInfo_->setCaption(QString());
        status_->setCaption(useFile_ ? tr("Нарисуйте карту: метод берёт из неё модель отражения.")
                                     : tr("Откройте окно поверхности: метод работает с её изображением."));
        for (ZoomedPicture *view : views())
            view->setImage(QImage());
        input_->setPoints({});
        return false;
    }
    mapWidth_ = int(map->figure.inputs.width);
    mapHeight_ = int(map->figure.inputs.height);
    mapScale_ = map->figure.inputs.mapScale;
    // Built aside and moved into run_ at the very end, so a refusal on the way cannot leave a
    // half-made run behind.
    auto run = std::make_shared<Run>();
    run->method = sfs::Methods[std::size_t(std::max(0, method_->currentIndex()))].method;
    std::vector<QPoint> singular;
    try {
        run->problem = problemFor(useFile_, file_.get(), vector_, *map, editedPoints_, singular);
    } catch (const sfs::Refusal &refusal) {
        status_->setCaption(refusal.message());
        statusIsMessage_ = true;
        input_->setPoints({});
        return false;
    }
    // The light the problem was really made with, kept for the relief's shading, for the isophotes
    // under the pointer and for telling whether a new map changes a file's run.
    light_ = run->problem.light;
    const QString model = rt::translated("Models", EntryOf(light_.model).caption);
    if (useFile_) {
        inputInfo_->setCaption(tr("%1, %2 × %3; %4; источник (%5 ; %6 ; %7)")
                                   .arg(QFileInfo(file_->imagePath).fileName())
                                   .arg(run->problem.columns)
                                   .arg(run->problem.rows)
                                   .arg(model)
                                   .arg(rt::formatNumber(vector_[0], 'g', 6), rt::formatNumber(vector_[1], 'g', 6),
                                        rt::formatNumber(vector_[2], 'g', 6)));
    } else {
        const recovery::SourceAngles source = session_.mapSource();
        inputInfo_->setCaption(tr("%1, %2 × %3; %4; источник (%5° ; %6°)")
                                   .arg(surface::ShownCaption(*field_))
                                   .arg(field_->columns)
                                   .arg(field_->rows)
                                   .arg(model)
                                   .arg(rt::formatNumber(source.a, 'g', 6), rt::formatNumber(source.b, 'g', 6)));
    }
    input_->setImage(brightnessImage(run->problem));
    input_->setPoints(std::move(singular));
    // Nothing has been stepped yet, so pictures of the run before would not belong to the image
    // now on show.
    relief_->setImage(QImage());
    error_->setImage(QImage());
    status_->setCaption(tr("Готово к запуску."));
    run_ = std::move(run);
    return true;
}

Lighting SfsWindow::fileLight(const ShownMap &map, const std::array<double, 3> &vector) const
{
    // The map supplies the model and its coefficients; the direction comes from the vector typed
    // for the file.
    const Lighting of = map.figure.inputs.lighting();
    return sfs::LightingOfVector(of.model, vector[0], vector[1], vector[2], of.specularFraction, of.peakSharpness);
}

// The image's problem with the givens checked; singular gets the points
// marked, the user's where they moved them.
sfs::Problem SfsWindow::problemFor(bool useFile, const FileImage *file, const std::array<double, 3> &vector,
                                   const ShownMap &map, const std::optional<std::vector<QPoint>> &edited,
                                   std::vector<QPoint> &singular) const
{
    // Changes no member, so apply can try an input before taking it. The caller must have made
    // sure of the file or of the surface's field, since both are dereferenced here.
    sfs::Problem problem = useFile ? sfs::FileProblem(file->image, file->mask, fileLight(map, vector))
                                   : sfs::ProblemOf(*session_.surface().field, map.figure.inputs.lighting());
    addGivens(problem, knownsChosen(useFile), edited, singular);
    return problem;
}

void SfsWindow::apply(bool useFile, std::shared_ptr<const FileImage> file, std::array<double, 3> vector,
                      bool checked)
{
    const ShownMap *map = session_.map();
    if (!map) {
        status_->setCaption(tr("Нарисуйте карту: метод берёт из неё модель отражения."));
        statusIsMessage_ = true;
        showSource();
        return;
    }
    if (!useFile && !(session_.surface().field && session_.surface().field->size() > 0)) {
        status_->setCaption(tr("Откройте окно поверхности: метод работает с её изображением."));
        statusIsMessage_ = true;
        showSource();
        return;
    }
    const sfs::Method method = sfs::Methods[std::size_t(std::max(0, method_->currentIndex()))].method;
    // Compared by pointer: the same path read a second time is another image and starts with its
    // own brightest points, while a new source vector for the file in use keeps the user's.
    const bool sameImage = useFile == useFile_ && file == file_;
    try {
        std::vector<QPoint> singular;
        const auto edited = sameImage ? editedPoints_ : std::nullopt;
        // A trial on the new inputs before any member changes, so a refusal leaves the window on
        // the image it had. It is skipped when the reader's task has made the same check on the
        // worker.
        if (!checked)
            sfs::Check(method, problemFor(useFile, file.get(), vector, *map, edited, singular));
    } catch (const sfs::Refusal &refusal) {
        status_->setCaption(refusal.message());
        statusIsMessage_ = true;
        // The click has already moved the radio button; this puts it back to the image still in
        // use.
        showSource();
        return;
    }
    if (!sameImage)
        editedPoints_.reset();
    // All three are taken over before reset, as prepare builds the new problem from them.
    useFile_ = useFile;
    file_ = std::move(file);
    vector_ = vector;
    // A read that ends during a run: the run was of the image before.
    if (running_)
        stop();
    pipeline_->cancel();
    showSource();
    reset();
}

void SfsWindow::chooseFile()
{
    // Starts beside the image in use, or in the folder for saving when there is none yet; the mask
    // is then looked for beside the image just chosen.
    const QString folder = file_ ? QFileInfo(file_->imagePath).absolutePath() : saveFolder_;
    const QString filter = tr("Изображения PNG в оттенках серого (*.png)");
    const QString imagePath = fileDialogs::askOpenName(this, tr("Изображение для формы по одному изображению"), folder, filter);
    if (imagePath.isEmpty())
        return;
    const QString maskPath =
        fileDialogs::askOpenName(this, tr("Маска изображения"), QFileInfo(imagePath).absolutePath(), filter);
    // Cancelling either dialog leaves the current image and its run untouched.
    if (maskPath.isEmpty())
        return;
    const ShownMap *map = session_.map();
    if (!map) {
        status_->setCaption(tr("Нарисуйте карту: метод берёт из неё модель отражения."));
        statusIsMessage_ = true;
        return;
    }
    status_->setCaption(tr("Читается «%1»…").arg(QFileInfo(imagePath).fileName()));
    // Decoding and checking an image of thousands of pixels a side is no work for the GUI thread.
    const Lighting light = fileLight(*map, vector_);
    // The method and the knowns are read from the controls here and copied into the task, because
    // widgets must not be touched from another thread.
    const sfs::Method method = sfs::Methods[std::size_t(std::max(0, method_->currentIndex()))].method;
    const sfs::Knowns knowns = knownsChosen(true);
    reader_->start<Read>(
        [imagePath, maskPath, light, method, knowns](const rt::CancelToken &) {
            Read read;
            try {
                auto file = std::make_shared<FileImage>();
                file->image = surface::ReadHeightFile(imagePath);
                file->mask = surface::ReadHeightFile(maskPath);
                file->imagePath = imagePath;
                file->maskPath = maskPath;
                // This problem serves for the check and is thrown away. What goes back is the
                // file, and prepare builds the run's problem from it.
                sfs::Problem problem = sfs::FileProblem(file->image, file->mask, light);
                std::vector<QPoint> singular;
                // Without edited points, since those the user may have moved belong to the image
                // before.
                addGivens(problem, knowns, std::nullopt, singular);
                sfs::Check(method, problem);
                read.file = std::move(file);
            } catch (const surface::HeightFileError &error) {
                read.failure = error.message();
            } catch (const sfs::Refusal &refusal) {
                read.failure = refusal.message();
            }
            return read;
        },
        [this](Read &read) {
            // A failed read is reported and nothing more: the image in use stays.
            if (!read.failure.isEmpty()) {
                status_->setCaption(read.failure);
                statusIsMessage_ = true;
                return;
            }
            apply(true, std::move(read.file), vector_, true);
        });
}

void SfsWindow::sourceTyped()
{
    const QStringList parts = vectorField_->text().split(u':');
    std::array<double, 3> vector{};
    // Exactly three parts: 1 : 2 and 1 : 2 : 3 : 4 are both turned down before a number is read,
    // and the loop stops at the first part that is not a number.
    bool read = parts.size() == 3;
    for (int k = 0; read && k < 3; ++k) {
        try {
            vector[std::size_t(k)] = rt::toDouble(parts[k].trimmed());
        } catch (const rt::RuntimeError &) {
            read = false;
        }
    }
    if (!read) {
        status_->setCaption(tr("Источник задаётся тремя числами x : y : z через двоеточие."));
        statusIsMessage_ = true;
        return;
    }
    // Leaving the field without a change must not throw away what the run has reached.
    if (vector == vector_)
        return;
    // The file stays the same, so apply keeps the user's points and either refuses the vector or
    // starts on a new problem.
    if (useFile_) {
        apply(true, file_, vector);
        return;
    }
    // Kept for the file to come; a source below the horizon is said at once.
    try {
        // Called for its refusal; the lighting it returns is not used.
        sfs::LightingOfVector(ModelMatte, vector[0], vector[1], vector[2], 0.5f, 16);
    } catch (const sfs::Refusal &refusal) {
        status_->setCaption(refusal.message());
        statusIsMessage_ = true;
        return;
    }
    vector_ = vector;
}

void SfsWindow::chooseSurface()
{
    // A click on the button already chosen changes nothing and must not drop the run.
    if (useFile_)
        apply(false, file_, vector_);
}

void SfsWindow::chooseFileImage()
{
    if (!useFile_ && file_)
        apply(true, file_, vector_);
}

// The mode's own texts and the choice of the image as it stands.
void SfsWindow::showSource()
{
    // Set from useFile_, which brings the buttons back in line after a refused click as well as
    // after a change that was taken.
    fromSurface_->setChecked(!useFile_);
    fromFile_->setChecked(useFile_);
    fromFile_->setEnabled(file_ != nullptr && !running_);
    vectorField_->setEnabled(!running_ && useFile_);
    fileInfo_->setCaption(file_ ? tr("%1, маска %2")
                                      .arg(QFileInfo(file_->imagePath).fileName(), QFileInfo(file_->maskPath).fileName())
                                : QString());
    error_->setPlaceholder(useFile_ ? tr("Истинная форма файла неизвестна: угловой ошибки нет.") : QString());
    plot_->setCaptions(useFile_ ? tr("ошибка высот: истина неизвестна") : tr("ошибка высот, % размаха"),
                       tr("невязка яркости"), tr("итерация"));
}

const std::vector<QPoint> &SfsWindow::singularPoints() const { return input_->points(); }

// Points the user moved, added or took away; one off the domain is refused
// as the run would refuse it, the marks staying where they were.
void SfsWindow::editPoints(std::vector<QPoint> points)
{
    if (!run_)
        return;
    const sfs::Problem &pb = run_->problem;
    for (const QPoint &point : points) {
        // The bounds come first, because at() would turn a pixel beyond the image into the index
        // of another one or of none.
        if (point.x() < 0 || point.y() < 0 || point.x() >= pb.columns || point.y() >= pb.rows
            || !pb.inside[pb.at(point.x(), point.y())]) {
            status_->setCaption(QCoreApplication::translate("ShapeFromShading", "Точка (%1 ; %2) с известной высотой лежит вне области поверхности.")
                                    .arg(point.x())
                                    .arg(point.y()));
            statusIsMessage_ = true;
            input_->setPoints(input_->points());
            return;
        }
    }
    // One mark a pixel.
    std::vector<QPoint> distinct;
    // Keeps the first of equal points and the order of the rest. With rings at (3, 4) and (7, 2),
    // dragging the second onto the first leaves the one at (3, 4).
    for (const QPoint &point : points) {
        if (std::find(distinct.begin(), distinct.end(), point) == distinct.end())
            distinct.push_back(point);
    }
    // Stored before restart, whose reset keeps the edited points and lets prepare mark them.
    editedPoints_ = std::move(distinct);
    restart();
}

// A run under way starts again on the new inputs; one stopped waits for Start.
void SfsWindow::restart()
{
    // Remembered because running_ has to be cleared below: start does nothing while it is set, and
    // reset does not clear it.
    const bool wasRunning = running_;
    if (run_)
        run_->stop = true;
    running_ = false;
    pipeline_->cancel();
    reset();
    if (wasRunning)
        start();
}

QString SfsWindow::figureStem() const
{
    // Takes the name up to its last dot, so front.left.png gives velinora-front.left.
    if (!useFile_ || !file_)
        return session_.surfaceStem();
    return QStringLiteral("velinora-") + QFileInfo(file_->imagePath).completeBaseName();
}

void SfsWindow::open(const QWidget *opener)
{
    // Takes up the surface and the map as they are now, including changes that came while the
    // window was hidden.
    if (!running_)
        reset();
    openBeside(opener, input_);
}

void SfsWindow::start()
{
    // After Stop the last chunk may still be on its way. A second one must not be started on the
    // same run before it is back.
    if (running_ || pipeline_->busy())
        return;
    // A run that converged, reached its limit or failed begins again from a new problem. One that
    // was merely stopped keeps its solver and goes on from where it is.
    if (!run_ || run_->finished)
        reset();
    // reset may have found no image or had the problem refused, and the reason is already in the
    // status line.
    if (!run_)
        return;
    // Set before the chunk is started, because the chunk's return reads it to decide whether to
    // ask for another.
    running_ = true;
    runChunk(true);
    showButtons();
}

void SfsWindow::stop()
{
    // The run is kept. The chunk under way still comes back and is shown, but with running_
    // cleared no other follows it.
    if (run_)
        run_->stop = true;
    running_ = false;
    showButtons();
}

void SfsWindow::stepOnce()
{
    if (running_ || pipeline_->busy())
        return;
    if (!run_ || run_->finished)
        reset();
    if (!run_)
        return;
    // running_ stays false, so the chunk is shown and nothing continues after it.
    runChunk(false);
    showButtons();
}

// Steps the run on the worker, K iterations at a time: once for a step,
// for about ChunkMs for a run, and reports back.
void SfsWindow::runChunk(bool continuing)
{
    // The task gets a share of its own, so the solver and the problem stay alive even if the
    // window moves to another run or closes meanwhile.
    const std::shared_ptr<Run> run = run_;
    // Clears the mark of an earlier Stop before the task is handed over; left set, it would end a
    // resumed run after one step.
    run->stop = false;
    const int k = stepSize_->value();
    // The sizes, the pixel ratio, the step count and the light are read here on the GUI thread and
    // copied, as the task must not ask the widgets.
    const std::array<QSize, 2> boxes{relief_->deviceBox(), error_->deviceBox()};
    const qreal ratio = devicePixelRatioF();
    const Lighting light = light_;
    pipeline_->start<Chunk>(
        [run, k, continuing, boxes, ratio, light](const rt::CancelToken &) {
            Chunk chunk;
            // Held for the whole chunk. The window's other use of the solver, the export of
            // values, waits for it.
            const std::lock_guard hold(run->lock);
            try {
                // Solving is set up on the worker too, and the state before any step is recorded
                // so that the curves begin where the method does.
                if (!run->solver) {
                    run->solver = sfs::Solve(run->method, run->problem);
                    const sfs::Report first = run->solver->report();
                    chunk.points.push_back({first.iterations, first.residual, first.rmsShare});
                }
                QElapsedTimer clock;
                clock.start();
                sfs::Report report;
                // A single step passes once. A run goes on until it finishes, is stopped or the
                // time is up, which is looked at between steps: with 10 iterations taking 30 ms, 6
                // steps make 180 ms, so a seventh follows and the chunk ends at 70 iterations.
                do {
                    report = run->solver->step(k, &run->stop);
                    chunk.points.push_back({report.iterations, report.residual, report.rmsShare});
                } while (continuing && !report.finished && !run->stop && clock.elapsed() < ChunkMs);
                chunk.finished = report.finished;
                Shown shown;
                shown.report = report;
                shown.z = run->solver->heights();
                run->solver->gradients(shown.p, shown.q);
                const sfs::Problem &pb = run->problem;
                recovery::HeightMap heights{pb.columns, pb.rows, pb.pitch, shown.z, pb.inside};
                chunk.relief = recovery::ShadedRelief(heights, light, ReliefBackground);
                if (pb.truth)
                    chunk.error = errorImage(pb, shown.p, shown.q);
                chunk.reliefRendition = ZoomedPicture::rendition(chunk.relief, boxes[0], ratio);
                chunk.errorRendition = ZoomedPicture::rendition(chunk.error, boxes[1], ratio);
                // Handed over last, so a refusal at any earlier point leaves it empty.
                chunk.shown = std::move(shown);
            } catch (const sfs::Refusal &refusal) {
                // A divergence too: the run ends at its iteration.
                chunk.failure = refusal.message();
                chunk.finished = true;
            } catch (const rt::RuntimeError &error) {
                chunk.failure = rt::ErrorText(rt::ErrorForm::Message, error);
                chunk.finished = true;
            }
            // A failure counts as finished too, so the next Start makes a new run instead of
            // stepping a solver that has thrown.
            run->finished = chunk.finished;
            return chunk;
        },
        [this, run](Chunk &chunk) {
            // The window has moved to another run or to none. running_ is left alone, since it now
            // speaks of the new run.
            if (run != run_)
                return;
            present(chunk);
            // The next chunk is asked for from here, on the GUI thread, so clicks and repaints get
            // their turn between chunks.
            if (running_ && !chunk.finished && !run->stop)
                runChunk(true);
            else
                running_ = false;
            showButtons();
        });
}

void SfsWindow::present(Chunk &chunk)
{
    // Appended before the failure is looked at, so the points reached before a divergence stay on
    // the plot.
    history_.insert(history_.end(), chunk.points.begin(), chunk.points.end());
    plot_->update();
    if (!chunk.failure.isEmpty()) {
        status_->setCaption(chunk.failure);
        statusIsMessage_ = true;
    }
    if (!chunk.shown)
        return;
    shown_ = std::move(chunk.shown);
    relief_->setImage(chunk.relief, chunk.reliefRendition);
    error_->setImage(chunk.error, chunk.errorRendition);
    figures_->setCaption(sfs::ReportLine(run_->method, shown_->report));
    // Built anew with each chunk because the slopes have moved on. For the surface field_ remains
    // the session's own, with its true heights.
    if (useFile_)
        field_ = fileField(run_->problem, *shown_, QFileInfo(file_->imagePath).fileName());
    heights_->setEnabled(true);
    if (chunk.failure.isEmpty())
        status_->setCaption(chunk.finished ? tr("Готово: %1 итераций.").arg(shown_->report.iterations)
                                           : tr("Итерация %1.").arg(shown_->report.iterations));
}

void SfsWindow::showButtons()
{
    // Without a run, as after a refusal, there is nothing to start. While a stopped run's chunk is
    // on its way the pipeline is busy, and its finished signal brings the window back here.
    const bool ready = run_ != nullptr && !pipeline_->busy();
    start_->setEnabled(ready && !running_);
    stop_->setEnabled(running_);
    step_->setEnabled(ready && !running_);
    method_->setEnabled(!running_);
    for (QWidget *control : std::initializer_list<QWidget *>{fromSurface_, openFile_})
        control->setEnabled(!running_);
    // The surface window's image comes with the map's source.
    vectorField_->setEnabled(!running_ && useFile_);
    fromFile_->setEnabled(!running_ && file_ != nullptr);
    // The offer depends on the method and on the image's origin, so it is asked again here and not
    // just when the method changes.
    for (std::size_t k = 0; k < knowns_.size(); ++k)
        knowns_[k]->setEnabled(!running_ && offered(k, useFile_));
}

recovery::GradientField SfsWindow::gradients() const
{
    recovery::GradientField field;
    // Before the first chunk is shown the field goes back empty, with no columns or rows set by
    // this method.
    if (!run_ || !shown_)
        return field;
    const sfs::Problem &pb = run_->problem;
    field.columns = pb.columns;
    field.rows = pb.rows;
    field.pitch = pb.pitch;
    field.inside = pb.inside;
    field.dzdx.resize(pb.size());
    field.dzdy.resize(pb.size());
    for (std::size_t i = 0; i < pb.size(); ++i) {
        const bool finite = std::isfinite(shown_->p[i]) && std::isfinite(shown_->q[i]);
        // The normal (p, q, 1) belongs to a surface with slopes -p and -q, hence the sign: a p of
        // 0.5 is a height falling by 0.5 per unit of x. Pixels off the domain, or with either
        // slope not finite, get zero.
        field.dzdx[i] = pb.inside[i] && finite ? -shown_->p[i] : 0.0;
        field.dzdy[i] = pb.inside[i] && finite ? -shown_->q[i] : 0.0;
    }
    return field;
}

QString SfsWindow::stem() const
{
    // The run's own method names the figure; without a run a general name stands in.
    const char *name = run_ ? sfs::EntryOf(run_->method).name : "sfs";
    return figureStem() + u'-' + QString::fromLatin1(name) + QStringLiteral("-heights");
}

void SfsWindow::pointerOver(int column, int row)
{
    if (!run_ || column >= run_->problem.columns || row >= run_->problem.rows || mapWidth_ <= 0)
        return;
    const sfs::Problem &pb = run_->problem;
    const std::size_t i = pb.at(column, row);
    // Moving off the domain clears what the last pixel left on show, just as leaving the picture
    // does.
    if (!pb.inside[i]) {
        pointerGone();
        return;
    }
    // One isophote, under the one light.
    if (!isophotes_.prepared())
        isophotes_.prepare(std::span(&light_, 1), mapWidth_, mapHeight_, mapScale_);
    recovery::IsophoteLevels levels;
    // One level for the one light: the pixel's brightness, marked as lit.
    levels.phi = {pb.image[i]};
    levels.lit = {true};
    QStringList parts;
    parts << tr("ф %1").arg(shareText(pb.image[i]));
    // The crossing is added only when both slopes are finite; otherwise the isophote is drawn
    // without a mark for the method.
    if (shown_ && std::isfinite(shown_->p[i]) && std::isfinite(shown_->q[i])) {
        levels.crossings.push_back({shown_->p[i], shown_->q[i]});
        parts << tr("метод (%1 ; %2)").arg(shareText(shown_->p[i]), shareText(shown_->q[i]));
    }
    emit overlayWanted(isophotes_.overlay(levels));
    if (pb.truth) {
        const float tp = pb.truth->p[i], tq = pb.truth->q[i];
        emit orientationPointed(tp, tq);
        parts << tr("истина (%1 ; %2)").arg(shareText(tp), shareText(tq));
        if (shown_) {
            const double degrees = angleBetween(shown_->p[i], shown_->q[i], tp, tq);
            // Where the truth's slope is not finite the angle is NaN, and the read-out goes
            // without an error.
            if (std::isfinite(degrees))
                parts << tr("ошибка %1°").arg(rt::formatNumber(degrees, 'f', 2));
        }
    }
    readOut_->setCaption(parts.join(QStringLiteral("    ")));
}

void SfsWindow::pointerGone()
{
    readOut_->setCaption(QString());
    // Takes back what pointerOver sent out, the overlay and the true orientation, along with the
    // read-out.
    emit overlayWanted(QImage());
    emit orientationLeft();
}

void SfsWindow::hideEvent(QHideEvent *event)
{
    // A hidden window does not go on computing. Clearing running_ also lets the next open start
    // from a fresh problem.
    stop();
    // Hiding may come while the pointer or the arrows are on a pixel, and the overlay sent out for
    // it would otherwise stay behind.
    pointerGone();
    LabWindow::hideEvent(event);
}
