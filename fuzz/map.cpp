// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the map renderer: a small map of any light, scale, bands
// and band count, drawn by MapRenderer and, position by position in column
// order, by MapPixelAt.
//
// Input: a stream of fields, each number chosen by a leading byte either as
// its raw bits or from a range the program's fields would give:
//   model, width and height (1 .. 40), threads (1 .. 4), scale, source p and
//   q, s, n, then seven levels and seven tolerances.
// Missing bytes read as zero.
//
// Properties: the renderer's pixels are the one-point rule's everywhere; where
// the rule raises, the renderer raises the same error, with every position
// before it in column order drawn and every later one as it was; nothing but
// rt::RuntimeError is thrown.
#include "reflectance/mappixels.h"

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace reflectance;

namespace {

[[noreturn]] void fail(const char *what, const std::string &detail)
{
    std::fprintf(stderr, "PROPERTY FAILED: %s\n  %s\n", what, detail.c_str());
    std::abort();
}

class Reader {
public:
    Reader(const uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    template <typename T>
    T raw()
    {
        unsigned char bytes[sizeof(T)];
        for (auto &b : bytes)
            b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    // Raw bits for one leading byte in eight, else low + (high - low) * k / 65535.
    double number(double low, double high)
    {
        if (byte() % 8 == 0)
            return raw<double>();
        const uint16_t k = raw<uint16_t>();
        return low + (high - low) * k / 65535.0;
    }

    float single(float low, float high)
    {
        if (byte() % 8 == 0)
            return raw<float>();
        const uint16_t k = raw<uint16_t>();
        return float(low + (high - low) * k / 65535.0);
    }

private:
    const uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr uint32_t Former = 0xFF123456u;

std::string describe(const MapInputs &in)
{
    char text[512];
    std::snprintf(text, sizeof text, "model %d, %gx%g, scale %a, source %a %a, s %a, n %a, threads %d", int(in.model),
                  double(in.width), double(in.height), double(in.mapScale), in.sourceP, in.sourceQ,
                  double(in.specularFraction), double(in.peakSharpness), in.threads);
    std::string all = text;
    for (int k = 0; k < BandCount; ++k) {
        std::snprintf(text, sizeof text, "; band %a +- %a", double(in.levels[k]), double(in.tolerances[k]));
        all += text;
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    Reader r(data, size);
    MapInputs in;
    in.model = Models[r.byte() % Models.size()].model;
    const int width = 1 + r.byte() % 40, height = 1 + r.byte() % 40;
    in.width = float(width);
    in.height = float(height);
    in.threads = 1 + r.byte() % 4;
    in.mapScale = r.single(-100, 100);
    in.sourceP = r.number(-20, 20);
    in.sourceQ = r.number(-20, 20);
    in.specularFraction = r.single(-0.5f, 1.5f);
    in.peakSharpness = r.single(-5, 2000);
    for (float &level : in.levels)
        level = r.single(0, 1);
    for (float &tolerance : in.tolerances)
        tolerance = r.single(0, 0.1f);

    // The one-point rule in column order, with the walk's last column and row.
    QImage expected(width, height, QImage::Format_RGB32);
    expected.fill(Former);
    std::optional<rt::ErrorNumber> expectedError;
    for (int x = 0; x <= width && !expectedError; ++x) {
        for (int y = 0; y <= height && !expectedError; ++y) {
            try {
                const uint32_t pixel = MapPixelAt(in, x, y).argb();
                if (x < width && y < height)
                    expected.setPixel(x, y, pixel);
            } catch (const rt::RuntimeError &e) {
                expectedError = e.number();
            }
        }
    }

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Former);
    std::optional<rt::ErrorNumber> error;
    try {
        MapRenderer().render(in, PixelTarget::of(image));
    } catch (const rt::RuntimeError &e) {
        error = e.number();
    }

    if (error != expectedError)
        fail("the renderer fails where the one-point rule fails, with its error", describe(in));
    if (image != expected) {
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (image.pixel(x, y) != expected.pixel(x, y)) {
                    char at[96];
                    std::snprintf(at, sizeof at, " at (%d, %d): %08x, not %08x", x, y, image.pixel(x, y),
                                  expected.pixel(x, y));
                    fail("the renderer's pixels are the one-point rule's", describe(in) + at);
                }
    }
    return 0;
}
