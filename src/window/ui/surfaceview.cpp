// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/surfaceview.h"

#include "figures/figurefile.h"
#include "ui/controls.h"
#include "ui/figuredialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QVector4D>
#include <QShortcut>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

// The shaders live in a resource of a static library: named here, so that
// the linker keeps it.
static void initShaders() { Q_INIT_RESOURCE(surfaceview); }

namespace {

// Half a degree per pixel: a drag of 360 pixels turns the field by 180 degrees.
constexpr double DegreesPerPixel = 0.5;
constexpr double ArrowDegrees = 5, FineArrowDegrees = 1;
// Both zooms are factors, not amounts: a step in and a step out cancel at any zoom short of the
// limits.
constexpr double WheelStep = 1.1, KeyZoom = 1.25;
constexpr double PanKeyShare = 0.05; // of the view's height per arrow with Ctrl
constexpr int DragSlack = 3;         // pixels a right click may move and still open the menu
// Multisampling of saved pictures; the screen takes the speed.
constexpr int SavedSamples = 4;

constexpr double Pi = 3.14159265;

} // namespace

// --- the camera ------------------------------------------------------------------

void Camera::orbit(double azimuthBy, double elevationBy)
{
    // The remainder wraps the angle into [−180, 180], so that endless turning never grows the
    // number: 170 + 20 gives −170.
    azimuth = std::remainder(azimuth + azimuthBy, 360.0);
    // Clamped, not wrapped: the view stops when looking straight down or straight up and never
    // tips over.
    elevation = std::clamp(elevation + elevationBy, -90.0, 90.0);
}

void Camera::zoomBy(double factor)
{
    // A NaN would pass through std::clamp unchanged and stay in the camera for good, so such
    // factors are ignored.
    if (std::isfinite(factor) && factor > 0)
        zoom = std::clamp(zoom * factor, MinZoom, MaxZoom);
}

void Camera::panBy(double x, double y)
{
    // Never farther than the field itself can be seen.
    const double limit = 2.0 / MinZoom;
    // With MinZoom at 0.1 the limit is 20 radii each way at every zoom; the widest view reaches
    // 10.5 radii above and below its centre.
    panX = std::clamp(panX + x, -limit, limit);
    panY = std::clamp(panY + y, -limit, limit);
}

// The projection is built from the view's height: at zoom 1 it shows 1.05 radii above and below
// the centre, and the width follows from the aspect. On a view narrower than it is high the sides
// of the sphere can therefore fall outside.
QMatrix4x4 Camera::transform(double radius, double aspect) const
{
    // A radius of zero or less counts as one, since a box without extent cannot be projected.
    const double r = radius > 0 ? radius : 1.0;
    // A margin around the sphere, so that the field never touches the edges.
    const double half = 1.05 * r / zoom;
    const double across = half * (aspect > 0 ? aspect : 1.0);
    QMatrix4x4 m;
    // The window moves against the pan, so the scene moves with it. The pan stands in the
    // projection, outside the rotations, and so runs along the screen however the field is turned.
    // Turning about the origin keeps a sphere of radius r within the depth of 2r either way.
    m.ortho(float(-across - panX * r), float(across - panX * r), float(-half - panY * r), float(half - panY * r),
            float(-2 * r), float(2 * r));
    // The matrices multiply from the right, so a vertex is turned by the azimuth first and tipped
    // afterwards; swapped, the azimuth would no longer turn about the field's own vertical. At
    // elevation 90 the tip is zero and the eye looks down the z axis.
    m.rotate(float(elevation - 90), 1, 0, 0);
    m.rotate(float(azimuth), 0, 0, 1);
    return m;
}

// The inverse of the scale in transform(): the factor 1.05 must be the same in both, or drags and
// zooms lose the point under the pointer. A radius of 1 at zoom 1 on 420 pixels gives 2.1 / 420 =
// 0.005 units per pixel.
double Camera::unitsPerPixel(double radius, int height) const
{
    const double r = radius > 0 ? radius : 1.0;
    return 2 * 1.05 * r / zoom / std::max(1, height);
}

void SharedCamera::setCamera(const Camera &camera)
{
    // An unchanged camera emits nothing, so the views following it neither repaint nor drop to
    // their coarser level.
    if (camera == camera_)
        return;
    camera_ = camera;
    emit changed();
}

// --- the view --------------------------------------------------------------------

const std::array<QColor, 5> &SurfaceView::rampStops()
{
    // Dark blue through teal and yellow-green to orange and red: light rises with the value.
    static const std::array<QColor, 5> stops = {QColor(40, 50, 140), QColor(30, 140, 150), QColor(140, 200, 80),
                                                QColor(245, 175, 50), QColor(200, 40, 35)};
    return stops;
}

// Finds a format by trying: desktop OpenGL 3.3 core first, then OpenGL ES 3.0, and a default
// format where neither works. The static keeps the answer, so the trial contexts are made once;
// the first call needs the application object to exist.
QSurfaceFormat SurfaceView::surfaceFormat()
{
    static const QSurfaceFormat format = [] {
        // A format counts as working only when a context is created, has the version needed and
        // can be made current on a surface; creation alone does not prove the last.
        const auto works = [](const QSurfaceFormat &f) {
            QOpenGLContext context;
            context.setFormat(f);
            if (!context.create())
                return false;
            const QSurfaceFormat got = context.format();
            const bool es = context.isOpenGLES();
            // A requested version is only a wish, so the one received is compared, major number
            // first: 3.2 is refused for desktop OpenGL, 4.0 passes.
            if (es ? got.version() < qMakePair(3, 0) : got.version() < qMakePair(3, 3))
                return false;
            QOffscreenSurface surface;
            surface.setFormat(got);
            surface.create();
            const bool current = surface.isValid() && context.makeCurrent(&surface);
            if (current)
                context.doneCurrent();
            return current;
        };
        QSurfaceFormat core;
        core.setRenderableType(QSurfaceFormat::OpenGL);
        core.setVersion(3, 3);
        core.setProfile(QSurfaceFormat::CoreProfile);
        core.setDepthBufferSize(24);
        if (works(core))
            return core;
        QSurfaceFormat es;
        es.setRenderableType(QSurfaceFormat::OpenGLES);
        es.setVersion(3, 0);
        es.setDepthBufferSize(24);
        if (works(es))
            return es;
        return QSurfaceFormat();
    }();
    return format;
}

bool SurfaceView::available()
{
    // The offscreen platform's widgets are composed by QPainter alone.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    // The fallback of surfaceFormat() is the one result that leaves the renderable type at its
    // default, which marks that both trials failed.
    return surfaceFormat().renderableType() != QSurfaceFormat::DefaultRenderableType;
}

SurfaceView::SurfaceView(QWidget *parent) : QOpenGLWidget(parent)
{
    initShaders();
    // The format has to be set before the widget makes its context, hence here in the constructor.
    setFormat(surfaceFormat());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    // The right button pans; its click without a drag opens the menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // At this point camera_ is the view's own camera; setSharedCamera() moves the connection when
    // another takes its place.
    connect(camera_, &SharedCamera::changed, this, &SurfaceView::cameraChanged);

    // Once the camera rests, the finer level.
    settle_.setSingleShot(true);
    // Every camera change restarts this timer, so a whole drag ends in one extra repaint, about a
    // quarter of a second after its last movement.
    settle_.setInterval(MovingMilliseconds);
    connect(&settle_, &QTimer::timeout, this, qOverload<>(&SurfaceView::update));

    menu_ = new QMenu(this);
    QAction *copy = addEntry(menu_, tr("Копировать изображение"), [this] {
        const QImage image = render(size());
        if (!image.isNull())
            QApplication::clipboard()->setImage(image);
        else
            messages::show(this, tr("Изображение не удалось нарисовать: у вида нет OpenGL."), MessageStyle::Critical);
    });
    // Each save entry is kept with its factor, so that its text can be built again whenever the
    // menu opens.
    std::vector<std::pair<QAction *, int>> saves;
    for (const int factor : {1, 2, 4})
        saves.emplace_back(addEntry(menu_, tr("Сохранить изображение ×%1…").arg(factor), [this, factor] { saveAs(factor); }),
                           factor);
    // In the language in force, which may have changed since the menu was made.
    connect(menu_, &QMenu::aboutToShow, this, [copy, saves] {
        copy->setText(tr("Копировать изображение"));
        for (const auto &[save, factor] : saves)
            save->setText(tr("Сохранить изображение ×%1…").arg(factor));
    });
    // WidgetShortcut limits the keys to the view that has the focus, so several views in one
    // window do not compete for them. With no pointer position to go by, the menu opens at the
    // view's centre.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto *shortcut = new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, menu_, [this] { menu_->popup(mapToGlobal(rect().center())); });
    }
}

SurfaceView::~SurfaceView()
{
    // QOpenGLWidget ends the context after this view's own part is gone.
    disconnect(contextEnd_);
    if (ready_ && context()) {
        // GL objects can only be deleted with their context current.
        makeCurrent();
        releaseBuffers();
        doneCurrent();
    }
}

// Takes over the mesh and drops the albedo and errors, which belonged to the old mesh's vertices:
// a caller sets them after the mesh, not before. Nothing touches GL here, as no context need be
// current; the flags leave the upload to the next draw().
void SurfaceView::setMesh(recovery::SurfaceMesh mesh, double frameRadius)
{
    mesh_ = std::move(mesh);
    frameRadius_ = frameRadius;
    albedo_.clear();
    errors_.clear();
    errorHigh_ = 0;
    meshDirty_ = extrasDirty_ = true;
    update();
}

void SurfaceView::clear() { setMesh({}); }

void SurfaceView::setFrameRadius(double radius)
{
    frameRadius_ = radius;
    update();
}

void SurfaceView::setAlbedo(std::vector<QRgb> albedo)
{
    // One colour per vertex or none: a list of another length is dropped whole, since upload()
    // reads it by the vertex's index.
    albedo_ = albedo.size() == mesh_.vertices.size() ? std::move(albedo) : std::vector<QRgb>();
    extrasDirty_ = true;
    update();
}

void SurfaceView::setErrors(std::vector<float> degrees)
{
    errors_ = degrees.size() == mesh_.vertices.size() ? std::move(degrees) : std::vector<float>();
    // The top of the error scale, for the shader and the colour bar alike, is the largest finite
    // error: 2, NaN and 7 give 7. Without any finite error it stays at 0.
    errorHigh_ = 0;
    for (const float e : errors_) {
        if (std::isfinite(e))
            errorHigh_ = std::max(errorHigh_, e);
    }
    extrasDirty_ = true;
    update();
}

void SurfaceView::setLight(const reflectance::Lighting &light)
{
    const std::array<double, 3> l = recovery::MeshLightDirection(light);
    light_ = {float(l[0]), float(l[1]), float(l[2])};
    update();
}

void SurfaceView::setShading(Shading shading)
{
    shading_ = shading;
    update();
}

void SurfaceView::setWireframe(bool on)
{
    wireframe_ = on;
    update();
}

void SurfaceView::setCaption(const QString &caption)
{
    caption_ = caption;
    update();
}

// The view keeps only a pointer and does not own the camera given, which has to outlive its use
// here.
void SurfaceView::setSharedCamera(SharedCamera *camera)
{
    SharedCamera *next = camera ? camera : &ownCamera_;
    if (next == camera_)
        return;
    // Going back to its own camera, the view first copies the place of the one it leaves, while
    // camera_ still points to it; otherwise the picture would jump.
    if (next == &ownCamera_)
        ownCamera_.setCamera(camera_->camera());
    // Without this the view would go on repainting for a camera it no longer follows.
    disconnect(camera_, &SharedCamera::changed, this, nullptr);
    camera_ = next;
    connect(camera_, &SharedCamera::changed, this, &SurfaceView::cameraChanged);
    update();
}

// Reached through the camera's signal, whoever moved it, so all views on a shared camera go coarse
// together and refine together.
void SurfaceView::cameraChanged()
{
    moved_.start();
    settle_.start();
    update();
}

// The clock is invalid until the first camera change, so a view that was never moved draws at its
// full level from the start.
bool SurfaceView::moving() const { return moved_.isValid() && moved_.elapsed() < MovingMilliseconds; }

// The way for the user's own movements. The signal goes out after the camera is set, so a listener
// reads the new place, and only from the view that was handled, not from others sharing its
// camera.
void SurfaceView::moveCamera(const Camera &camera)
{
    // setCamera() would ignore an equal camera by itself, but cameraMoved() would still go out,
    // for instance when zooming on at the limit.
    if (camera == camera_->camera())
        return;
    camera_->setCamera(camera);
    emit cameraMoved();
}

double SurfaceView::radius() const { return frameRadius_ > 0 ? frameRadius_ : mesh_.radius; }

int SurfaceView::wireStep() const
{
    if (mesh_.pitch <= 0)
        return 1;
    // The size of one mesh cell on screen: a pitch of 1 with a radius of 100 at zoom 1 on 420
    // pixels is 1 / 0.5 = 2 pixels.
    const double cellPixels = mesh_.pitch / camera_->camera().unitsPerPixel(radius(), height());
    return recovery::WireStep(cellPixels, WireSpacing);
}

// --- drawing ---------------------------------------------------------------------

void SurfaceView::initializeGL()
{
    // Resolves the GL functions for the current context; it has to come before any gl call below.
    initializeOpenGLFunctions();
    // A view moved to another window gets a new context: its buffers go with the old.
    disconnect(contextEnd_);
    // The signal comes while the old context can still be made current, the last moment at which
    // its buffers can be deleted. The connection is kept so that the destructor and a later
    // initializeGL() can cut it.
    contextEnd_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        releaseBuffers();
        doneCurrent();
    });
    // The version directive must open the shader's source, so it is put in front of the file's
    // text, with the SHADING definition after it. OpenGL ES fragment shaders have no default
    // precision for floats and need one stated.
    const QByteArray version = context()->isOpenGLES() ? QByteArrayLiteral("#version 300 es\nprecision highp float;\n")
                                                       : QByteArrayLiteral("#version 330 core\n");
    const auto source = [&](const char *name, int variant) {
        QFile file(QStringLiteral(":/surfaceview/") + QLatin1String(name));
        file.open(QIODevice::ReadOnly);
        return version + QByteArrayLiteral("#define SHADING ") + QByteArray::number(variant) + '\n' + file.readAll();
    };
    // Variants 0 to 4 follow the order of the Shading enum and 5 is LinesProgram. draw() indexes
    // by the enum's value, so a shading added or moved must be matched in the array's size, in
    // LinesProgram and in the shaders' SHADING numbers.
    for (int variant = 0; variant < int(programs_.size()); ++variant) {
        auto program = std::make_unique<QOpenGLShaderProgram>();
        const bool built =
            program->addShaderFromSourceCode(QOpenGLShader::Vertex, source("surface.vert", variant))
            && program->addShaderFromSourceCode(QOpenGLShader::Fragment, source("surface.frag", variant))
            && program->link();
        // One failed program gives up all of them. ready_ stays false, so draw() only clears the
        // background and paintOverlay() writes the message over it.
        if (!built) {
            qWarning("SurfaceView: %s", qPrintable(program->log()));
            programs_ = {};
            return;
        }
        programs_[std::size_t(variant)] = std::move(program);
    }
    vao_.create();
    vertices_.create();
    extras_.create();
    // A new context holds no data, so everything is uploaded again from the copies kept in memory.
    meshDirty_ = extrasDirty_ = true;
    ready_ = true;
}

// Needs the context current. The check of ready_ makes a second call harmless, and clearing it
// stops draw() from using programs that are gone until initializeGL() has run again.
void SurfaceView::releaseBuffers()
{
    if (!ready_)
        return;
    vao_.destroy();
    vertices_.destroy();
    extras_.destroy();
    levels_.clear();
    wires_.clear();
    programs_ = {};
    ready_ = false;
}

// Called by draw() with the context current; it sends only what changed since the last frame. Mesh
// and extras have a flag each, so new colours do not cost a new upload of the vertices.
void SurfaceView::upload()
{
    // The attribute layout set below is recorded in the bound vertex array object, which draw()
    // later binds to get it back.
    const QOpenGLVertexArrayObject::Binder bound(&vao_);
    if (meshDirty_) {
        // glVertexAttribPointer takes whichever array buffer is bound at the call, so the bind has
        // to come first.
        vertices_.bind();
        vertices_.setUsagePattern(QOpenGLBuffer::StaticDraw);
        vertices_.allocate(mesh_.vertices.data(), int(mesh_.vertices.size() * sizeof(recovery::MeshVertex)));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(recovery::MeshVertex),
                              reinterpret_cast<void *>(offsetof(recovery::MeshVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(recovery::MeshVertex),
                              reinterpret_cast<void *>(offsetof(recovery::MeshVertex, nx)));
        // The index buffers were built from the old mesh and could point past the end of the new
        // one.
        levels_.clear();
        wires_.clear();
        meshDirty_ = false;
    }
    if (extrasDirty_) {
        // Albedo and error side by side, or constants where there are none.
        if (!albedo_.empty() || !errors_.empty()) {
            struct Extra {
                QRgb albedo;
                float error;
            };
            // Starts from white and no error, so that a list which is absent leaves its half at
            // the neutral value while the other is filled.
            std::vector<Extra> extra(mesh_.vertices.size(), Extra{0xffffffffu, 0.0f});
            for (std::size_t i = 0; i < extra.size(); ++i) {
                if (!albedo_.empty())
                    extra[i].albedo = albedo_[i];
                if (!errors_.empty())
                    extra[i].error = errors_[i];
            }
            extras_.bind();
            extras_.allocate(extra.data(), int(extra.size() * sizeof(Extra)));
            glEnableVertexAttribArray(2);
            // The four bytes are scaled to 0–1 in memory order. On a little-endian machine a QRgb
            // lies there as blue, green, red, alpha: 0xffc82823 arrives as 23, 28, c8, ff.
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Extra),
                                  reinterpret_cast<void *>(offsetof(Extra, albedo)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(Extra), reinterpret_cast<void *>(offsetof(Extra, error)));
        } else {
            // With its array disabled an attribute takes the constant value that draw() sets
            // before drawing.
            glDisableVertexAttribArray(2);
            glDisableVertexAttribArray(3);
        }
        extrasDirty_ = false;
    }
}

namespace {

// Binding an index buffer also attaches it to the vertex array object bound at the time, replacing
// the one before. Callers therefore bind the buffer they want again before drawing.
std::unique_ptr<QOpenGLBuffer> indexBuffer(const std::vector<uint32_t> &indices)
{
    auto buffer = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::IndexBuffer);
    buffer->create();
    buffer->bind();
    buffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
    buffer->allocate(indices.data(), int(indices.size() * sizeof(uint32_t)));
    return buffer;
}

} // namespace

// Builds a level the first time it is asked for and keeps it beside the others until upload()
// takes a new mesh. References into a std::map survive later insertions, so draw() may hold one
// while further levels are added.
SurfaceView::Indices &SurfaceView::level(int step)
{
    Indices &indices = levels_[step];
    if (!indices.buffer) {
        recovery::MeshLevel built = recovery::LevelOf(mesh_, step);
        indices.buffer = indexBuffer(built.indices);
        indices.count = int(built.indices.size());
        indices.tiles = std::move(built.tiles);
    }
    return indices;
}

// The key holds the level too, as the lines are built for the surface drawn under them. The
// reference returned lasts only until a call with another key, which empties the map.
SurfaceView::Indices &SurfaceView::wire(int step, int level)
{
    // One set of lines at a time: a zoom passes through many.
    const std::pair key(step, level);
    if (!wires_.count(key)) {
        wires_.clear();
        recovery::MeshLevel lines = recovery::WireOf(mesh_, step, level);
        wires_[key] = Indices{indexBuffer(lines.indices), int(lines.indices.size()), std::move(lines.tiles)};
    }
    return wires_[key];
}

int SurfaceView::drawInSight(const Indices &indices, GLenum mode, const QMatrix4x4 &transform)
{
    // The tiles in sight, neighbouring runs in one call: a zoomed view draws
    // a small part of a large field.
    const auto seen = [&](const recovery::MeshTile &tile) {
        // Each flag stays true while all corners seen so far lie beyond that one edge, so a tile
        // is left out only when its whole box is past the same edge. A box near a corner of the
        // view may be kept needlessly, but none that shows is lost. Depth needs no test, since the
        // projection holds the whole sphere.
        bool left = true, right = true, below = true, above = true;
        // The bits of k pick the corner: k = 5 takes the high x, the low y and the high z.
        for (int k = 0; k < 8; ++k) {
            const QVector4D corner = transform * QVector4D(k & 1 ? tile.high[0] : tile.low[0],
                                                           k & 2 ? tile.high[1] : tile.low[1],
                                                           k & 4 ? tile.high[2] : tile.low[2], 1.0f);
            left = left && corner.x() < -corner.w();
            right = right && corner.x() > corner.w();
            below = below && corner.y() < -corner.w();
            above = above && corner.y() > corner.w();
        }
        return !(left || right || below || above);
    };
    int drawn = 0;
    uint32_t runFirst = 0, runCount = 0;
    const auto drawRun = [&] {
        if (runCount == 0)
            return;
        // The last argument is an offset in bytes into the bound index buffer: a run starting at
        // index 300 begins at byte 1200.
        glDrawElements(mode, GLsizei(runCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void *>(std::size_t(runFirst) * sizeof(uint32_t)));
        drawn += int(runCount);
        runCount = 0;
    };
    for (const recovery::MeshTile &tile : indices.tiles) {
        if (!seen(tile)) {
            drawRun();
            continue;
        }
        // Tiles join only while their indices follow on: 0–599 and 600–1199 go out in one call,
        // while a next tile starting at 1800 opens a new run.
        if (runCount > 0 && runFirst + runCount != tile.first)
            drawRun();
        if (runCount == 0)
            runFirst = tile.first;
        runCount += tile.count;
    }
    // The last run has no tile after it to end it.
    drawRun();
    return drawn;
}

// Takes the picture's height, not the widget's: a cell of half a pixel on screen covers two pixels
// in a picture four times as high, which then gets a finer level.
int SurfaceView::levelFor(int pixelsHigh, double spacing) const
{
    if (mesh_.pitch <= 0)
        return 1;
    const double cellPixels = mesh_.pitch / camera_->camera().unitsPerPixel(radius(), pixelsHigh);
    return recovery::WireStep(cellPixels, spacing);
}

// Expects the context current and the target framebuffer bound, as paintGL(), render() and
// renderInto() provide. The scale is the picture's pixels per pixel of the widget and only widens
// the wire spacing; the spacing is the least distance between drawn vertices.
void SurfaceView::draw(const QSize &pixels, double scale, double spacing)
{
    glViewport(0, 0, pixels.width(), pixels.height());
    glClearColor(qRed(Background) / 255.0f, qGreen(Background) / 255.0f, qBlue(Background) / 255.0f, 1.0f);
    glClearDepthf(1.0f);
    // glClear obeys the write masks, so they are opened before it.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ready_ || mesh_.vertices.empty())
        return;
    // QPainter leaves its own state behind: set every switch the drawing reads.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so lines drawn after the surface are not lost where both come out at the
    // same depth.
    glDepthFunc(GL_LEQUAL);

    // Before level() and wire() below: for a new mesh it throws away the old index buffers, which
    // they would otherwise return.
    upload();
    const Camera &camera = camera_->camera();
    const QMatrix4x4 transform = camera.transform(radius(), double(pixels.width()) / pixels.height());
    QOpenGLShaderProgram &surface = *programs_[std::size_t(shading_)];
    surface.bind();
    surface.setUniformValue("transform", transform);
    surface.setUniformValue("light", light_[0], light_[1], light_[2]);
    // The values at the two ends of the colour ramp. paintOverlay() labels its bar from the same
    // numbers, so the two must change together.
    if (shading_ == Shading::AngularError)
        surface.setUniformValue("range", 0.0f, errorHigh_);
    else
        surface.setUniformValue("range", mesh_.low, mesh_.high);
    // The elements are set one by one under their names, ramp[0] to ramp[4], from the same stops
    // as the colour bar.
    for (std::size_t k = 0; k < rampStops().size(); ++k) {
        const QColor &c = rampStops()[k];
        const QByteArray name = "ramp[" + QByteArray::number(qsizetype(k)) + ']';
        surface.setUniformValue(name.constData(), float(c.redF()), float(c.greenF()), float(c.blueF()));
    }

    const QOpenGLVertexArrayObject::Binder bound(&vao_);
    // These constants belong to the context and not to the vertex array object, so they are set at
    // each frame that has neither albedo nor errors.
    if (albedo_.empty() && errors_.empty()) {
        glVertexAttrib4f(2, 1, 1, 1, 1);
        glVertexAttrib1f(3, 0);
    }
    // The surface a little behind its own lines.
    if (wireframe_) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
    }
    // The level and the lines for the picture's own pixels: a larger picture
    // shows finer ones.
    const int step = levelFor(pixels.height(), spacing);
    Indices &triangles = level(step);
    // Bound after level(), which binds a buffer only when it has just built one, and with the
    // vertex array object in place.
    triangles.buffer->bind();
    trianglesDrawn_ = drawInSight(triangles, GL_TRIANGLES, transform) / 3;
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (wireframe_) {
        const double cellPixels = mesh_.pitch / camera.unitsPerPixel(radius(), pixels.height());
        Indices &lines = wire(std::max(step, recovery::WireStep(cellPixels, WireSpacing * scale)), step);
        lines.buffer->bind();
        QOpenGLShaderProgram &program = *programs_[LinesProgram];
        program.bind();
        program.setUniformValue("transform", transform);
        program.setUniformValue("lineColour", qRed(LineColour) / 255.0f, qGreen(LineColour) / 255.0f,
                                qBlue(LineColour) / 255.0f);
        glLineWidth(1.0f);
        drawInSight(lines, GL_LINES, transform);
    }
    glUseProgram(0);
}

void SurfaceView::paintGL()
{
    // The widget measures in logical pixels and the framebuffer in physical ones: 401 at a ratio
    // of 1.5 becomes 602.
    const double ratio = devicePixelRatioF();
    draw(QSize(int(std::lround(width() * ratio)), int(std::lround(height() * ratio))), ratio,
         moving() ? MovingSpacing : LevelSpacing);
    // Opened only after the GL drawing is done, so that the caption and bar lie over the field.
    QPainter painter(this);
    paintOverlay(painter, size(), 1.0);
}

void SurfaceView::paintOverlay(QPainter &painter, const QSize &size, double scale) const
{
    painter.save();
    painter.scale(scale, scale);
    // The area in the widget's own units: 1600 × 1200 at scale 2 is laid out as 800 × 600 and
    // enlarged by the painter, so text and bar keep their proportions in saved pictures.
    const QRectF area(QPointF(), QSizeF(size) / scale);
    const QFontMetricsF metrics(painter.font());
    painter.setPen(palette().color(QPalette::WindowText));
    if (!caption_.isEmpty())
        painter.drawText(area.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, caption_);
    if (!ready_ && !mesh_.vertices.empty())
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, tr("OpenGL не отвечает: форма не нарисована."));

    // The colour bar along the right edge, its ends labelled.
    if ((shading_ == Shading::Height || shading_ == Shading::AngularError) && !mesh_.vertices.empty()) {
        const bool error = shading_ == Shading::AngularError;
        // Heights as the field has them, not about the middle the mesh stands on.
        const double low = error ? 0.0 : mesh_.low + mesh_.middle;
        const double high = error ? double(errorHigh_) : mesh_.high + mesh_.middle;
        const QString top = error ? QStringLiteral("%1°").arg(high, 0, 'g', 3) : QString::number(high, 'g', 3);
        const QString bottom = error ? QStringLiteral("%1°").arg(low, 0, 'g', 3) : QString::number(low, 'g', 3);
        const double textWidth = std::max(metrics.horizontalAdvance(top), metrics.horizontalAdvance(bottom));
        // From right to left: the longest label, a gap of 4, then the bar 12 wide, so the labels
        // end at the area's edge. Room for a line of text stays above and below, and a very low
        // view still gets a bar 10 high.
        const QRectF bar(area.right() - 12 - textWidth - 4, area.top() + metrics.height() + 8, 12,
                         std::max(10.0, area.height() - 2 * metrics.height() - 16));
        // Runs from the bottom up, so the first stop, the lowest value, is at the foot; the five
        // stops fall at 0, 0.25, 0.5, 0.75 and 1.
        QLinearGradient ramp(bar.bottomLeft(), bar.topLeft());
        for (std::size_t k = 0; k < rampStops().size(); ++k)
            ramp.setColorAt(double(k) / double(rampStops().size() - 1), rampStops()[k]);
        painter.fillRect(bar, ramp);
        painter.drawRect(bar);
        painter.drawText(QPointF(bar.right() + 4, bar.top() + metrics.ascent() / 2), top);
        painter.drawText(QPointF(bar.right() + 4, bar.bottom() + metrics.ascent() / 2), bottom);
    }
    // The focus shows as the palette's highlight around the view, on screen only.
    if (hasFocus() && painter.device() == this) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area.adjusted(1, 1, -1, -1));
    }
    painter.restore();
}

// Draws the field into a multisampled framebuffer, reads it back and paints the overlay on the
// image with QPainter. Always at LevelSpacing, so a picture taken while the camera moves is not
// coarse.
QImage SurfaceView::render(const QSize &size)
{
    if (!ready_ || !context() || size.isEmpty())
        return {};
    makeCurrent();
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    // Checked before the framebuffer is made, as a size beyond the limit cannot be allocated.
    if (size.width() > largest || size.height() > largest) {
        doneCurrent();
        return {};
    }
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setSamples(SavedSamples);
    QImage image;
    {
        // The inner block ends the framebuffer's life before doneCurrent(), since its GL objects
        // are deleted with the context current.
        QOpenGLFramebufferObject target(size, format);
        if (target.isValid() && target.bind()) {
            draw(size, double(size.height()) / std::max(1, height()), LevelSpacing);
            // Reading back resolves the samples into one colour per pixel, and RGB32 drops the
            // alpha, so the picture is opaque.
            image = target.toImage().convertToFormat(QImage::Format_RGB32);
            target.release();
        }
    }
    doneCurrent();
    if (image.isNull())
        return image;
    QPainter painter(&image);
    // A painter on an image does not start with the widget's font.
    painter.setFont(font());
    paintOverlay(painter, size, double(size.height()) / std::max(1, height()));
    return image;
}

// The target must come from this view's own context, as framebuffers are not shared between
// contexts. Unlike render(), it leaves the context current on return.
bool SurfaceView::renderInto(QOpenGLFramebufferObject &target, std::optional<double> spacing)
{
    if (!ready_ || !context() || !target.isValid())
        return false;
    makeCurrent();
    if (!target.bind())
        return false;
    draw(target.size(), double(target.height()) / std::max(1, height()),
         spacing.value_or(moving() ? MovingSpacing : LevelSpacing));
    target.release();
    return true;
}

void SurfaceView::saveAs(int factor)
{
    // Counted in logical pixels: a view of 800 × 600 saved at ×2 gives 1600 × 1200 whatever the
    // screen's pixel ratio.
    const QSize pixels = size() * factor;
    // Drawn before the dialog opens, so the file shows the view as it was when the entry was
    // chosen.
    const QImage image = render(pixels);
    if (image.isNull()) {
        messages::show(this, tr("Изображение %1 × %2 пикселей не удалось нарисовать: оно больше, чем позволяет OpenGL.")
                                 .arg(pixels.width())
                                 .arg(pixels.height()),
                       MessageStyle::Critical);
        return;
    }
    const QString name = stem_ + (factor > 1 ? QStringLiteral("-x%1.png").arg(factor) : QStringLiteral(".png"));
    saveThroughDialog(*saveFolder_, *this, tr("Сохранить изображение"), name, tr("PNG (*.png)"),
                      [image, this](const QString &) {
                          return figures::PngBytes(image, 1, caption_.isEmpty() ? QStringLiteral("Shape") : caption_);
                      });
}

// --- navigation ------------------------------------------------------------------

void SurfaceView::mousePressEvent(QMouseEvent *event)
{
    const bool shifted = event->modifiers() & Qt::ShiftModifier;
    if (event->button() == Qt::LeftButton)
        drag_ = shifted ? Drag::Pan : Drag::Orbit;
    else if (event->button() == Qt::MiddleButton)
        drag_ = Drag::Pan;
    else if (event->button() == Qt::RightButton)
        drag_ = Drag::Menu; // a pan once it moves
    else
        return QOpenGLWidget::mousePressEvent(event);
    // The starting point and camera are kept for the whole drag; mouseMoveEvent() works from them
    // and not from the move before.
    dragFrom_ = event->position();
    cameraFrom_ = camera_->camera();
    setCursor(drag_ == Drag::Orbit ? Qt::ClosedHandCursor : Qt::SizeAllCursor);
}

void SurfaceView::mouseMoveEvent(QMouseEvent *event)
{
    // A release that went elsewhere shows here as a move without any button.
    if (drag_ != Drag::None && event->buttons() == Qt::NoButton) {
        drag_ = Drag::None;
        setCursor(Qt::OpenHandCursor);
    }
    if (drag_ == Drag::None)
        return;
    const QPointF moved = event->position() - dragFrom_;
    // Four pixels along either axis make it a pan, and it stays one even if the pointer returns,
    // so the release then opens no menu.
    if (drag_ == Drag::Menu && std::max(std::abs(moved.x()), std::abs(moved.y())) > DragSlack)
        drag_ = Drag::Pan;
    // Applied afresh to the camera at the press, so nothing adds up and a limit is left as it was
    // reached. From elevation 40, 100 pixels down reach 90; 20 more change nothing, and going back
    // over them finds the same view again.
    Camera camera = cameraFrom_;
    if (drag_ == Drag::Orbit) {
        camera.orbit(DegreesPerPixel * moved.x(), DegreesPerPixel * moved.y());
    } else if (drag_ == Drag::Pan) {
        // The pan is counted in radii, hence the radius of 1. The vertical part is negated, as the
        // widget's y runs down and the pan's runs up.
        const double share = camera.unitsPerPixel(1.0, height());
        camera.panBy(moved.x() * share, -moved.y() * share);
    } else {
        return;
    }
    moveCamera(camera);
}

void SurfaceView::mouseReleaseEvent(QMouseEvent *event)
{
    // Remembered before the reset, as the menu opens only if the press was still a click and had
    // not become a pan.
    const Drag ended = drag_;
    drag_ = Drag::None;
    setCursor(Qt::OpenHandCursor);
    if (ended == Drag::Menu && event->button() == Qt::RightButton) {
        menu_->popup(event->globalPosition().toPoint());
        return;
    }
    QOpenGLWidget::mouseReleaseEvent(event);
}

void SurfaceView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QOpenGLWidget::mouseDoubleClickEvent(event);
    // A double click arrives in place of the second press; with no drag set, moving before the
    // release leaves the reset camera alone.
    drag_ = Drag::None;
    moveCamera(Camera());
}

void SurfaceView::wheelEvent(QWheelEvent *event)
{
    // Qt reports 120 per notch. Finer wheels and touchpads send parts of it: 30 is a quarter notch
    // and zooms by 1.1 to the power 0.25, about 1.024.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return QOpenGLWidget::wheelEvent(event);
    // Zoomed about the point under the pointer, which stays where it is.
    Camera camera = camera_->camera();
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF off = event->position() - centre;
    // The pointer's distance from the centre covers fewer units after zooming in, and the pan
    // makes up the difference. At 420 pixels, zoom 1 to 1.1 takes 0.005 to about 0.00455; 110
    // pixels right of the centre that shifts the scene by about −0.05 radii. At the zoom's limit
    // both values are equal and nothing moves.
    const double before = camera.unitsPerPixel(1.0, height());
    camera.zoomBy(std::pow(WheelStep, notches));
    const double after = camera.unitsPerPixel(1.0, height());
    camera.panBy(off.x() * (after - before), -off.y() * (after - before));
    moveCamera(camera);
    event->accept();
}

void SurfaceView::keyPressEvent(QKeyEvent *event)
{
    Camera camera = camera_->camera();
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    const bool pan = event->modifiers() & Qt::ControlModifier;
    const double degrees = fine ? FineArrowDegrees : ArrowDegrees;
    // A twentieth of the view's height in radii, by the same formula as unitsPerPixel(): 0.105 at
    // zoom 1 and half that at zoom 2, so a step looks equally long at every zoom.
    const double shift = PanKeyShare * 2 * 1.05 / camera.zoom;
    switch (event->key()) {
    case Qt::Key_Left:
        pan ? camera.panBy(-shift, 0) : camera.orbit(-degrees, 0);
        break;
    case Qt::Key_Right:
        pan ? camera.panBy(shift, 0) : camera.orbit(degrees, 0);
        break;
    case Qt::Key_Up:
        pan ? camera.panBy(0, shift) : camera.orbit(0, degrees);
        break;
    case Qt::Key_Down:
        pan ? camera.panBy(0, -shift) : camera.orbit(0, -degrees);
        break;
    case Qt::Key_Plus:
    // The equals sign shares its key with plus on many keyboards, so zooming in works without
    // Shift.
    case Qt::Key_Equal:
        camera.zoomBy(KeyZoom);
        break;
    case Qt::Key_Minus:
        camera.zoomBy(1 / KeyZoom);
        break;
    case Qt::Key_Home:
        camera = Camera();
        break;
    default:
        // Unhandled keys go to the base class, which lets the parent have them; the camera copy is
        // dropped.
        return QOpenGLWidget::keyPressEvent(event);
    }
    moveCamera(camera);
}

void SurfaceView::focusInEvent(QFocusEvent *event)
{
    QOpenGLWidget::focusInEvent(event);
    // Repaints so that paintOverlay() draws the focus frame.
    update();
}

void SurfaceView::focusOutEvent(QFocusEvent *event)
{
    QOpenGLWidget::focusOutEvent(event);
    // Repaints so that the frame disappears again.
    update();
}
