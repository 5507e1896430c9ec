// SPDX-License-Identifier: GPL-3.0-or-later
// A height field in 3D on the graphics card: its mesh at its own resolution,
// uploaded once and redrawn as it turns, lit by the map's source or coloured
// by albedo, normal, angular error or height, with wire lines over it.
// Dragging orbits, the wheel zooms, the right or middle button or Shift+drag
// pans, a double click or Home resets; the arrow keys and +/− when focused.
// Its menu copies the view or saves it as PNG at one, two or four times its
// size, drawn into a framebuffer of that size.
#pragma once

#include "heights/mesh.h"
#include "reflectance/models.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QMatrix4x4>
#include <QObject>
#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QPointF>
#include <QString>
#include <QSurfaceFormat>
#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

// Where a view looks from: orthographic, turned by the azimuth about the
// vertical and tipped toward the eye by the elevation (90: from above, the
// field as its image), zoomed and shifted across the screen.
struct Camera {
    static constexpr double StartAzimuth = -30, StartElevation = 40;
    static constexpr double MinZoom = 0.1, MaxZoom = 64;

    double azimuth = StartAzimuth;     // degrees, in [−180, 180]
    double elevation = StartElevation; // degrees, in [−90, 90]
    double zoom = 1;                   // 1: the field's sphere fits the height
    double panX = 0, panY = 0;         // the scene's shift, in the field's radii, y up

    void orbit(double azimuthBy, double elevationBy);
    void zoomBy(double factor);
    void panBy(double x, double y);

    // Model to clip coordinates for a field of radius on a view of aspect
    // width over height; the depth range holds the sphere.
    QMatrix4x4 transform(double radius, double aspect) const;
    // The field's units per screen pixel across a view height pixels high.
    double unitsPerPixel(double radius, int height) const;

    bool operator==(const Camera &) const = default;
};

// One camera that several views follow.
class SharedCamera : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const Camera &camera() const { return camera_; }
    void setCamera(const Camera &camera);

signals:
    void changed();

private:
    Camera camera_;
};

class SurfaceView : public QOpenGLWidget, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    enum class Shading { Lit, Albedo, NormalColours, AngularError, Height };

    // The colour bar's stops, from low to high, evenly spaced.
    static const std::array<QColor, 5> &rampStops();
    static constexpr QRgb Background = qRgb(255, 255, 255);
    static constexpr QRgb LineColour = qRgb(20, 40, 110);
    // The least screen pixels between wire lines; a coarser step keeps them apart.
    static constexpr double WireSpacing = 4;
    // The least screen pixels between the vertices drawn: where the field's
    // pixels are smaller, a coarser level of the mesh is drawn, with no
    // fewer vertices than the screen has pixels; while the camera moves,
    // and for MovingMilliseconds after, half as many each way, so that a
    // software renderer keeps up.
    static constexpr double LevelSpacing = 1, MovingSpacing = 2;
    static constexpr int MovingMilliseconds = 250;

    // Whether views can be drawn here: false on platforms with no OpenGL
    // context (offscreen, minimal) or where neither OpenGL 3.3 core nor
    // OpenGL ES 3.0 is to be had. Asked once.
    static bool available();

    explicit SurfaceView(QWidget *parent);
    ~SurfaceView() override;

    // The mesh to draw, uploaded at the next frame; frameRadius (0: the
    // mesh's own) is the sphere the camera fits, so that two views of one
    // size compare.
    void setMesh(recovery::SurfaceMesh mesh, double frameRadius = 0);
    const recovery::SurfaceMesh &mesh() const { return mesh_; }
    double frameRadius() const { return frameRadius_; }
    void setFrameRadius(double radius);
    void clear();
    // Per vertex of the mesh: its colour for Albedo, its error in degrees for
    // AngularError. Empty: white, and no error.
    void setAlbedo(std::vector<QRgb> albedo);
    void setErrors(std::vector<float> degrees);

    void setLight(const reflectance::Lighting &light);
    void setShading(Shading shading);
    Shading shading() const { return shading_; }
    void setWireframe(bool on);
    bool wireframe() const { return wireframe_; }
    // Above the picture, also in saved pictures.
    void setCaption(const QString &caption);
    // The start of the name the view is saved under, and the folder shared
    // with the program's other save dialogs (its own while none is given).
    void setFileStem(const QString &stem) { stem_ = stem; }
    void setSaveFolder(QString *folder) { saveFolder_ = folder ? folder : &ownFolder_; }

    // The camera followed, the view's own unless another was given; nullptr
    // goes back to its own (at the shared camera's place).
    SharedCamera *camera() const { return camera_; }
    void setSharedCamera(SharedCamera *camera);

    // The wire lines' step and the mesh's level at the view's size and camera.
    int wireStep() const;
    int level() const { return levelFor(height(), LevelSpacing); }
    // The triangles drawn by the last frame, of the tiles in sight.
    int trianglesDrawn() const { return trianglesDrawn_; }
    // The level whose vertices stand at least spacing pixels apart on a
    // picture pixelsHigh high.
    int levelFor(int pixelsHigh, double spacing) const;
    bool moving() const;
    // The view at size pixels, its caption and colour bar included, drawn
    // into a framebuffer; a null image where the view has no context yet or
    // the size is larger than the framebuffer can be.
    QImage render(const QSize &size);
    // The view without caption or bar into target, at its size and at the
    // level the screen would show now, or with vertices spacing pixels apart
    // (0: every vertex); false where the view has no context yet.
    bool renderInto(QOpenGLFramebufferObject &target, std::optional<double> spacing = {});
    // The menu of the view, to which a window may add its own entries.
    QMenu *menu() const { return menu_; }

signals:
    // A camera changed by the user, not one set.
    void cameraMoved();

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum class Drag { None, Orbit, Pan, Menu };

    static QSurfaceFormat surfaceFormat();
    void moveCamera(const Camera &camera);
    void draw(const QSize &pixels, double scale, double spacing);
    void cameraChanged();
    void upload();
    // Index buffers made at their first use, kept until the mesh changes.
    struct Indices {
        std::unique_ptr<QOpenGLBuffer> buffer;
        int count = 0;
        std::vector<recovery::MeshTile> tiles; // of a level
    };
    Indices &level(int step);
    Indices &wire(int step, int level);
    // Draws the runs of the tiles whose boxes the transform puts in sight;
    // the indices drawn.
    int drawInSight(const Indices &indices, GLenum mode, const QMatrix4x4 &transform);
    void releaseBuffers();
    void paintOverlay(QPainter &painter, const QSize &size, double scale) const;
    void saveAs(int factor);
    double radius() const;

    recovery::SurfaceMesh mesh_;
    std::vector<QRgb> albedo_;
    std::vector<float> errors_;
    double frameRadius_ = 0;
    float errorHigh_ = 0;
    std::array<float, 3> light_{0, 0, 1};
    Shading shading_ = Shading::Lit;
    bool wireframe_ = false;
    QString caption_, stem_ = QStringLiteral("velinora-shape");
    QString ownFolder_, *saveFolder_ = &ownFolder_;

    SharedCamera ownCamera_, *camera_ = &ownCamera_;
    Drag drag_ = Drag::None;
    QPointF dragFrom_;
    Camera cameraFrom_;
    QMenu *menu_;
    QElapsedTimer moved_;
    QTimer settle_;

    // GL state, valid between initializeGL and the context's end.
    // One per shading, and the wire lines' last.
    static constexpr int LinesProgram = 5;
    std::array<std::unique_ptr<QOpenGLShaderProgram>, 6> programs_;
    QOpenGLVertexArrayObject vao_;
    QOpenGLBuffer vertices_{QOpenGLBuffer::VertexBuffer}, extras_{QOpenGLBuffer::VertexBuffer};
    std::map<int, Indices> levels_;               // by step
    std::map<std::pair<int, int>, Indices> wires_; // by step and level
    bool meshDirty_ = true, extrasDirty_ = true;
    bool ready_ = false;
    QMetaObject::Connection contextEnd_;
    int trianglesDrawn_ = 0;
};
