// SPDX-License-Identifier: GPL-3.0-or-later
// Colour values: composition with its clamp, system colours, and the raster
// operations a stroke is mixed with.
#include "runtime/raster.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Checks how a colour is packed into one number and how a stroke's pen is mixed with the pixels
// under it. Table rows reach the parameterised tests through ValuesIn, each row carrying its input
// and the result worked out by hand, while the plain tests cover system colours and drawing twice.
// Two layouts meet here: a colour's value holds red in the low byte, the pixels given to
// applyRasterOp hold it in bits 16 to 23.
struct CompositionCase {
    int red, green, blue;
    uint32_t value; // red + 256 * green + 65536 * blue, clamped components
};

// GoogleTest prints a failing parameter with this operator, found because it stands in the same
// namespace as the struct. It shows the components as given, before the clamp.
std::ostream &operator<<(std::ostream &os, const CompositionCase &c)
{
    return os << "rgb(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

const CompositionCase CompositionCases[] = {
    {0, 0, 0, 0},
    {255, 255, 255, 16777215},
    {255, 128, 0, 33023},         // 255 + 128 * 256
    {0, 190, 240, 15777280},      // 190 * 256 + 240 * 65536 = &H00F0BE00
    {89, 0, 136, 8912985},        // 89 + 136 * 65536 = &H00880059
    {1, 2, 3, 197121},            // 1 + 512 + 196608
    {192, 192, 192, 12632256},
    // Above 255 counts as 255, below 0 as 0.
    {256, 0, 0, 255},
    {300, 1000, 70000, 16777215},
    {-1, 128, 0, 32768},
    {-200, -1, -65536, 0},
    {10, 400, -5, 10 + 255 * 256},
};

class Composition : public ::testing::TestWithParam<CompositionCase> {};

TEST_P(Composition, RedPlus256GreenPlus65536Blue)
{
    const CompositionCase &c = GetParam();
    const Colour colour = Colour::rgb(c.red, c.green, c.blue);
    EXPECT_EQ(colour.value(), c.value);
    EXPECT_FALSE(colour.isSystem());
    // The components are taken from the expected value, not from the inputs, so clamped rows are
    // checked too: {10, 400, -5} has 65290, which gives 10, then 65290 / 256 = 255, then 0.
    EXPECT_EQ(colour.red(), int(c.value % 256));
    EXPECT_EQ(colour.green(), int(c.value / 256 % 256));
    EXPECT_EQ(colour.blue(), int(c.value / 65536));
    EXPECT_EQ(colour, Colour::fromValue(c.value));
}

INSTANTIATE_TEST_SUITE_P(Table, Composition, ::testing::ValuesIn(CompositionCases));

TEST(SystemColour, NeverEqualsAComposedColour)
{
    // The entries must differ from each other, since the inner loop below expects two of them to
    // be equal just where the indices are.
    const SystemColour indices[] = {SystemColour::WindowBackground, SystemColour::WindowText,
                                    SystemColour::HighlightText,    SystemColour::ButtonFace,
                                    SystemColour::ButtonShadow,     SystemColour::Highlight3D};
    // The colours these usually show as, composed.
    const Colour lookAlikes[] = {colours::White, colours::Black, Colour::rgb(192, 192, 192),
                                 Colour::rgb(240, 240, 240), Colour::rgb(128, 128, 128),
                                 Colour::rgb(255, 255, 255)};
    for (SystemColour index : indices) {
        const Colour system = Colour::system(index);
        EXPECT_TRUE(system.isSystem());
        // The top bit marks a system colour. Composition cannot reach it, as its largest value is
        // 0x00FFFFFF.
        EXPECT_EQ(system.value(), 0x80000000u | uint32_t(index));
        for (Colour composed : lookAlikes)
            EXPECT_FALSE(system == composed) << std::hex << system.value() << " vs " << composed.value();
        for (SystemColour other : indices)
            EXPECT_EQ(system == Colour::system(other), index == other);
    }
    // Literal numbers pin the indices 5 and 8; the loop above takes its expectation from the
    // enumeration and would not notice a changed index.
    EXPECT_EQ(colours::WindowBackground.value(), 0x80000005u);
    EXPECT_EQ(colours::WindowText.value(), 0x80000008u);
    EXPECT_FALSE(colours::WindowBackground == Colour::rgb(255, 255, 255));
    EXPECT_FALSE(colours::WindowText == Colour::rgb(0, 0, 0));
}

TEST(SystemColour, ResolvesThroughThePalette)
{
    // Nine different components, so that a mixed-up palette role or a swapped channel shows.
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Text, QColor(4, 5, 6));
    palette.setColor(QPalette::Button, QColor(7, 8, 9));
    EXPECT_EQ(colours::WindowBackground.toQColor(palette), QColor(1, 2, 3));
    EXPECT_EQ(colours::WindowText.toQColor(palette), QColor(4, 5, 6));
    EXPECT_EQ(colours::ButtonFace.toQColor(palette), QColor(7, 8, 9));
    // A composed colour comes through unchanged, whatever the palette holds.
    EXPECT_EQ(Colour::rgb(255, 128, 0).toQColor(palette), QColor(255, 128, 0));
}

// ---------------------------------------------------------------- raster operations

struct Pixel {
    int r, g, b;
    friend bool operator==(const Pixel &, const Pixel &) = default;
};

std::ostream &operator<<(std::ostream &os, const Pixel &p)
{
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// Nothing is masked here, so components must lie in 0 to 255; a larger one would spill into the
// channel above it.
uint32_t argb(const Pixel &p) { return 0xFF000000u | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b); }
// Alpha is dropped, which is why the test of the operations checks the top byte by itself.
Pixel fromArgb(uint32_t v) { return {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)}; }

struct RasterCase {
    int op;
    Pixel stored;
    Pixel shown;
};

std::ostream &operator<<(std::ostream &os, const RasterCase &c) { return os << "op " << c.op << " on " << c.stored; }

constexpr Pixel Black{0, 0, 0}, White{255, 255, 255}, Grey{100, 100, 100};

// The pen is orange (255, 128, 0). 100 is binary 0110 0100, so
// 100 XOR 255 = 155, 100 XOR 128 = 228, 100 OR 255 = 255, 100 OR 128 = 228.
const RasterCase RasterCases[] = {
    // 6: invert, 255 - v, whatever the pen.
    {6, Black, {255, 255, 255}},
    {6, White, {0, 0, 0}},
    {6, Grey, {155, 155, 155}},
    // 7: XOR with the pen.
    {7, Black, {255, 128, 0}},
    {7, White, {0, 127, 255}},
    {7, Grey, {155, 228, 100}},
    // 11: no operation.
    {11, Black, Black},
    {11, White, White},
    {11, Grey, Grey},
    // 15: OR with the pen.
    {15, Black, {255, 128, 0}},
    {15, White, White},
    {15, Grey, {255, 228, 100}},
};

class RasterOperation : public ::testing::TestWithParam<RasterCase> {};

TEST_P(RasterOperation, MixesStoredPixelWithPen)
{
    const RasterCase &c = GetParam();
    const uint32_t pen = Colour::rgb(255, 128, 0).argb();
    // The stored pixel comes before the pen; both are opaque 0xAARRGGBB words.
    const uint32_t shown = applyRasterOp(RasterOp(c.op), argb(c.stored), pen);
    EXPECT_EQ(fromArgb(shown), c.shown);
    // Mixing whole words would lose this: 0xFF XOR 0xFF leaves an alpha of 0, and so does
    // inverting 0xFF.
    EXPECT_EQ(shown >> 24, 0xFFu) << "the shown pixel is opaque";
}

INSTANTIATE_TEST_SUITE_P(Table, RasterOperation, ::testing::ValuesIn(RasterCases));

TEST(RasterOperation, InvertTwiceAndXorTwiceRestore)
{
    const uint32_t pen = Colour::rgb(255, 128, 0).argb();
    for (const Pixel &p : {Black, White, Grey, Pixel{12, 200, 77}}) {
        // The inner result serves as the stored pixel of the outer call. With XOR, (12, 200, 77)
        // becomes (243, 72, 77) and then itself again.
        EXPECT_EQ(fromArgb(applyRasterOp(RasterInvert, applyRasterOp(RasterInvert, argb(p), pen), pen)), p);
        EXPECT_EQ(fromArgb(applyRasterOp(RasterXorPen, applyRasterOp(RasterXorPen, argb(p), pen), pen)), p);
    }
}

TEST(RasterOperation, PenAsComposedColourPixel)
{
    // The pen pixel carries red in the high byte of 0xAARRGGBB.
    EXPECT_EQ(Colour::rgb(255, 128, 0).argb(), 0xFFFF8000u);
    EXPECT_EQ(Colour::rgb(1, 2, 3).argb(), 0xFF010203u);
}

} // namespace
