// SPDX-License-Identifier: GPL-3.0-or-later
// Two height maps as solids side by side, the true one left and the
// recovered one right, turned together: filled quads drawn back to front
// with the matte shading of their own slopes, or as a coarser wire grid.
// QPainter alone draws them, so it works on every platform, offscreen too.
#pragma once

#include "heights/integrate.h"
#include "reflectance/models.h"

#include <QFocusEvent>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class ShapeView : public QWidget {
    Q_OBJECT
public:
    // The turn a view starts with and a double click goes back to.
    static constexpr double StartAzimuth = -30, StartElevation = 40;
    // At most this many quads a side, a larger map sampled every few pixels:
    // each quad is a paint call, and finer ones than about three screen
    // pixels show nothing more.
    static constexpr int MaxQuads = 96;
    // The wire grid's quads, at most this many a side, each filled and outlined.
    static constexpr int MaxWireQuads = 48;

    explicit ShapeView(QWidget *parent);
    QSize sizeHint() const override { return {420, 274}; }

    // A shape with no pixel (the recovered one after a failure) leaves its
    // half empty. Both are drawn to one scale and around the true heights'
    // middle, so that their heights compare.
    void setShapes(const recovery::HeightMap &truth, const recovery::HeightMap &recovered,
                   const reflectance::Lighting &light);
    void clear();

    void setWireframe(bool on);
    bool wireframe() const { return wireframe_; }

    // Degrees: azimuth about the vertical, elevation of the eye above the
    // image plane, from −90 to 90.
    void setTurn(double azimuth, double elevation);
    double azimuth() const { return azimuth_; }
    double elevation() const { return elevation_; }

    // The pixels a mesh of at most quads a side samples a map at.
    static int stepFor(int columns, int rows, int quads);

    // Paints the view as paintEvent does, onto any device of the view's size.
    void paint(QPainter &painter, const QSize &size) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // The arrows turn the solids five degrees a step; Home turns them back.
    void keyPressEvent(QKeyEvent *event) override;
    // The focus is shown where it came by the keyboard, not by a click that turns the solids.
    void focusInEvent(QFocusEvent *event) override
    {
        showFocus_ = event->reason() != Qt::MouseFocusReason;
        update();
    }
    void focusOutEvent(QFocusEvent *) override { update(); }

private:
    struct Quad {
        std::array<int, 4> corners; // node indices, around the quad
        int count;                  // 4, or 3 for a triangle
        int grey;
    };
    struct Mesh {
        std::vector<float> x, y, z; // per node, y up, z around the middle
        std::vector<Quad> quads;
        double radius = 0;          // of the sphere around the middle holding every node
    };
    static Mesh meshOf(const recovery::HeightMap &heights, double middle, const reflectance::Lighting &light,
                       int quads);
    void paintMesh(QPainter &painter, const Mesh &mesh, const QRectF &area, double scale) const;

    std::array<Mesh, 2> meshes_, wires_; // true and recovered
    bool wireframe_ = false;
    bool showFocus_ = false;
    double azimuth_ = StartAzimuth, elevation_ = StartElevation;
    bool dragging_ = false;
    QPointF dragFrom_;
    double azimuthFrom_ = 0, elevationFrom_ = 0;
};
