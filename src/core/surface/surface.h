// SPDX-License-Identifier: GPL-3.0-or-later
// Height fields and the images a camera looking straight down takes of them
// under the map's light: the built-in shapes and greyscale height files, the
// orientation of every pixel, the shadows the surface casts on itself, and
// the picture drawn by the map's colour rules through the grid renderer.
#pragma once

#include "reflectance/grid.h"
#include "reflectance/mappoint.h"
#include "runtime/colour.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace surface {

enum class Shape { Sphere, Vase, Hills, Cone, Pyramid };

struct ShapeEntry {
    Shape shape;
    const char *name;         // on the command line: "vase"
    const char16_t *caption;  // in the window's list and status line: "Ваза"
};

inline constexpr std::array<ShapeEntry, 5> Shapes{{
    {Shape::Sphere, "sphere", u"" QT_TRANSLATE_NOOP("Shapes", "Сфера")},
    {Shape::Vase, "vase", u"" QT_TRANSLATE_NOOP("Shapes", "Ваза")},
    {Shape::Hills, "hills", u"" QT_TRANSLATE_NOOP("Shapes", "Холмы")},
    {Shape::Cone, "cone", u"" QT_TRANSLATE_NOOP("Shapes", "Конус")},
    {Shape::Pyramid, "pyramid", u"" QT_TRANSLATE_NOOP("Shapes", "Пирамида")},
}};

const ShapeEntry &EntryOf(Shape shape);
// The shape of this name ("sphere" .. "pyramid"); none for another.
std::optional<Shape> ShapeNamed(std::string_view name);
std::optional<Shape> ShapeNamed(const QString &name);

// The image side of a built-in shape, in pixels, and the largest height file.
inline constexpr int MinSide = 64, MaxSide = 1024, DefaultSide = 256, MaxFileSide = 2048;

// The height scale k a field is built with: finite, above 0, at most this,
// so that every orientation stays far inside the float range.
inline constexpr double MaxHeightScale = 1000;
bool HeightScaleAccepted(double k);

// A height field sampled at pixel centres, row by row: pixel (c, r) at x(c)
// to the right and y(r) downward, in units of the image width, the centre of
// the image at 0. z is k times the height (0 off the domain); p = -dz/dx and
// q = -dz/dy, so that the outward normal is (p, q, 1) in the sphere window's
// frame (0 off the domain); inside is 1 on the domain.
struct HeightField {
    int columns = 0, rows = 0;
    double pitch = 0; // the distance between pixel centres, 1 / columns
    std::vector<double> z;
    std::vector<float> p, q;
    std::vector<uint8_t> inside;
    QString caption; // "Сфера" or the file's name
    // Which values these are: every field built gets a stamp of its own, and
    // one whose values are changed in place must take a new one (NewStamp),
    // for a renderer keeps its grid while the stamp stays. 0: none, built anew
    // for every picture.
    uint64_t stamp = 0;

    double x(int c) const { return (c + 0.5) / columns - 0.5; }
    double y(int r) const { return (r + 0.5) / columns - 0.5 * rows / columns; }
    std::size_t at(int c, int r) const { return std::size_t(r) * std::size_t(columns) + std::size_t(c); }
    std::size_t size() const { return inside.size(); }
};

// A stamp that no field had before.
uint64_t NewStamp();

// The shape on side x side pixels at height scale k (HeightScaleAccepted);
// a side outside MinSide .. MaxSide or another k: std::invalid_argument.
HeightField BuiltInField(Shape shape, int side, double k);

// A greyscale height file as its values v / v_max (255 or 65535), row by row.
struct HeightImage {
    int width = 0, height = 0;
    std::vector<double> value;
    QString name; // the file's name without its folder
};

// What the windows call the field: a shape's caption in the interface
// language, or the file's name.
QString ShownCaption(const HeightField &field);

// What stands at a path that is no regular file.
enum class FileKind { Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket };

// Why a height file was refused.
class HeightFileError : public std::runtime_error {
public:
    // Unopened: the system would not open it (systemError() says why);
    // DanglingLink: a symbolic link to nothing; NotRegular: a folder, a FIFO,
    // a device or a socket (kind()); Unreadable: no PNG, or a damaged one.
    enum class Reason { Unopened, DanglingLink, NotRegular, Unreadable, Empty, Colour, Transparent, Depth, TooLarge };
    HeightFileError(Reason reason, QString message, int systemError = 0, FileKind kind = FileKind::Regular);
    Reason reason() const { return reason_; }
    int systemError() const { return systemError_; }
    FileKind kind() const { return kind_; }
    // A sentence saying why in the interface language, naming the file.
    QString message() const { return message_; }

private:
    Reason reason_;
    QString message_;
    int systemError_;
    FileKind kind_;
};

// Reads a greyscale PNG of 8 or 16 bits (or one of 8 bits whose palette is
// all grey, as its grey levels), at most MaxFileSide a side, from a regular
// file only, never waiting on a FIFO or a device; raises HeightFileError for
// a file it cannot open, a colour, empty, damaged or larger one. The name is
// the file's bytes, as the system has it.
HeightImage ReadHeightFile(const QByteArray &path);
HeightImage ReadHeightFile(const QString &path);

// The file's heights at scale k: z = k v / v_max, pitch 1 / width on both
// axes, the gradient by central differences (one-sided at the borders), the
// domain every pixel. Another k: std::invalid_argument.
HeightField FileField(const HeightImage &image, double k);

// 1 where the pixel is lit (cos i > 0) and yet the surface rises above the
// ray from it toward the source (sourceP, sourceQ, 1); none for a source at
// the zenith. One sweep along the light's direction. A source that is no
// number, or infinite on both axes, has no direction: std::invalid_argument.
std::vector<uint8_t> CastShadows(const HeightField &field, double sourceP, double sourceQ);

// What one orientation shows under a light: the model's brightness (0 where
// cos i <= 0, where the model is not evaluated) and cos i.
struct PixelBrightness {
    double phi = 0;
    double cosIncidence = 0;
    bool lit = false; // cos i > 0
};
PixelBrightness BrightnessOf(const reflectance::Lighting &light, float p, float q);

// The colour of pixels in cast shadow.
inline constexpr Colour CastColour = Colour::rgb(40, 40, 90);

struct SurfaceInputs {
    reflectance::MapInputs map; // model, source, s, n, bands and threads; its size and scale play no part
    bool castShadows = false;
    Colour background = colours::White; // off the domain; a composed colour
};

enum class Zone { Lit, Shadow, Cast, Outside };
// "lit", "shadow", "cast", "outside".
const char *ZoneName(Zone zone);

// Everything one pixel stands for under these inputs.
struct PixelValues {
    double x = 0, y = 0, z = 0;
    float p = 0, q = 0;
    double cosIncidence = 0; // 0 off the domain
    double phi = 0;          // the brightness; 0 where not lit by the source (shadow, cast, outside)
    Zone zone = Zone::Outside;
};

// Pixel (c, r); cast holds CastShadows' answer for the inputs' source, or is
// empty where cast shadows are not drawn.
PixelValues PixelValuesAt(const HeightField &field, const SurfaceInputs &inputs, int c, int r,
                          const std::vector<uint8_t> &cast);

// The colour of pixel (c, r), the one-point rule of the surface's picture:
// the map's rule for its orientation with the emission angle arctan
// sqrt(p^2 + q^2), CastColour in cast shadow, the background off the domain.
Colour SurfacePixelAt(const HeightField &field, const SurfaceInputs &inputs, int c, int r,
                      const std::vector<uint8_t> &cast);

// The surface's grid: the field's orientations with their cos e, no axes,
// the pixels off the domain off the surface.
struct SurfaceGrid : reflectance::OrientationGrid {
    void build(const HeightField &field, int threads); // threads as MapInputs::threads counts them
};

// Draws a field's pictures, building its grid once per field (per stamp).
class SurfaceRenderer {
public:
    // Colours every pixel of the field that lies on the target. A failure
    // raises rt::RuntimeError with every pixel before it in column order
    // written and every later one as it was.
    void render(const HeightField &field, const SurfaceInputs &inputs, const reflectance::PixelTarget &target);

    const SurfaceGrid &grid() const { return grid_; }
    // The cast shadows of the last render; empty where it drew none.
    const std::vector<uint8_t> &castShadows() const { return cast_; }

private:
    SurfaceGrid grid_;
    uint64_t gridStamp_ = 0; // of the field the grid holds; 0 for none
    std::vector<uint8_t> cast_;
    std::vector<uint32_t> former_;
};

// The picture in a new image of the field's size; raises where it fails.
QImage RenderSurface(const HeightField &field, const SurfaceInputs &inputs);

// The header "x,y,z,p,q,cos_i,phi,zone", then one line per pixel in row
// order: its column and row, z, the gradient as the doubles the arithmetic
// takes, cos i, the brightness (empty where not lit), the zone; p, q and
// cos i empty off the domain. Every number reads back to the same double;
// '.' whatever the locale.
QByteArray SurfaceValuesCsv(const HeightField &field, const SurfaceInputs &inputs);

} // namespace surface
