#include "mappixels.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace reflectance {

namespace {

struct Position {
    float centredX, centredY;
    float pointP, pointQ;
};

// Every checked step in its order: raises at the first that fails.
inline Position positionOf(int x, int y, float width, float height, float mapScale)
{
    Position at;
    at.centredX = rt::storeFloat(double(x) - double(width) / 2.0);
    at.centredY = rt::storeFloat(double(y) - double(height) / 2.0);
    at.pointP = rt::storeFloat(rt::checkedDivide(at.centredX, mapScale));
    at.pointQ = rt::storeFloat(rt::checkedDivide(at.centredY, mapScale));
    return at;
}

// The offset of a column or a row and its gradient, the same values as
// positionOf; ok is false where positionOf would raise. A pixel lies on an
// axis when its column or its row does.
struct Offset {
    float centred;
    float gradient;
    bool ok;
    bool axis;
};

inline Offset offsetOf(int i, float size, float mapScale)
{
    const float centred = float(double(i) - double(size) / 2.0);
    // A zero scale is left to positionOf, which raises; no division by zero here.
    const float gradient = mapScale != 0.0f ? float(double(centred) / double(mapScale)) : 0.0f;
    return {centred, gradient, std::isfinite(centred) && mapScale != 0.0f && std::isfinite(gradient),
            onAxis(centred, centred)};
}

// The positions of one column are evaluated a few at a time, each function
// for all of them before the next, so that the evaluations overlap.
inline constexpr int BatchSize = 16;

struct Batch {
    int y = 0; // first row
    int count = 0;
    Position at[BatchSize];
    double cosIncidence[BatchSize];
    double brightness[BatchSize]; // only where cos i > 0
};

// Nothing to do beside the arithmetic.
struct NothingBeside {
    int count = 0;
    void operator()(int) const {}
};

// One model's evaluation of the map, column by column and each column from
// the top. A row's gradient is the same in every column, so it is worked out
// once for the walk.
template <Model M>
class Evaluator {
public:
    explicit Evaluator(const MapInputs &in)
        : in_(in), cosG_(M == ModelGlossy ? std::cos(PhaseAngleOf(in.sourceP, in.sourceQ)) : 0.0)
    {
        for (int y = 0; float(y) <= in.height; ++y)
            rows_.push_back(offsetOf(y, in.height, in.mapScale));
    }

    int rowCount() const { return int(rows_.size()); }
    const Offset *rows() const { return rows_.data(); }

    // Evaluates batch.count positions of column x from row batch.y. Returns
    // how many of them, in order, were evaluated before one failed; the
    // failure is then raised by raiseFailure().
    //
    // beside(j) is called for j = 0 .. beside.count - 1 in order, interleaved
    // with the arithmetic so that independent work runs while the divisions
    // and roots are under way; where the batch fails, perhaps once more from
    // 0. It must not raise.
    template <typename Beside = NothingBeside>
    int evaluate(int x, const Offset &column, Batch &batch, Beside &&beside = Beside{})
    {
        try {
            evaluateTogether(x, column, batch, beside);
            return batch.count;
        } catch (const rt::RuntimeError &) {
        }
        for (int j = 0; j < beside.count; ++j)
            beside(j);
        // Again one position after the other, to fail where the walk in order
        // fails first.
        for (int j = 0; j < batch.count; ++j) {
            try {
                evaluateOne(x, column, batch, j);
            } catch (const rt::RuntimeError &) {
                failure_ = std::current_exception();
                return j;
            }
        }
        return batch.count;
    }

    [[noreturn]] void raiseFailure() const { std::rethrow_exception(failure_); }

private:
    Position positionAt(int x, const Offset &column, int y) const
    {
        const Offset &row = rows_[std::size_t(y)];
        if (column.ok && row.ok) [[likely]]
            return {column.centred, row.centred, column.gradient, row.gradient};
        return positionOf(x, y, in_.width, in_.height, in_.mapScale);
    }

    template <typename Beside>
    void evaluateTogether(int x, const Offset &column, Batch &batch, Beside &beside) const
    {
        const double sourceP = in_.sourceP, sourceQ = in_.sourceQ, cosG = cosG_;
        const float mapScale = in_.mapScale, s = in_.specularFraction, n = in_.peakSharpness;
        const int count = batch.count;
        double e[BatchSize], i[BatchSize];
        for (int j = 0; j < count; ++j)
            batch.at[j] = positionAt(x, column, batch.y + j);
        if constexpr (M != ModelMatte) {
            for (int j = 0; j < count; ++j)
                e[j] = EmissionAngleOf(batch.at[j].centredX, batch.at[j].centredY, mapScale);
        }
        const int together = std::min(count, int(beside.count));
        for (int j = 0; j < together; ++j) {
            batch.cosIncidence[j] = CosIncidenceOf(batch.at[j].pointP, batch.at[j].pointQ, sourceP, sourceQ, 1.0, 1.0);
            beside(j);
        }
        for (int j = together; j < count; ++j)
            batch.cosIncidence[j] = CosIncidenceOf(batch.at[j].pointP, batch.at[j].pointQ, sourceP, sourceQ, 1.0, 1.0);
        for (int j = together; j < beside.count; ++j)
            beside(j);
        for (int j = 0; j < count; ++j)
            i[j] = IncidenceAngleOf(batch.cosIncidence[j]);
        for (int j = 0; j < count; ++j) {
            const double c = batch.cosIncidence[j];
            batch.brightness[j] = c > 0.0 ? brightnessOf(c, i[j], M != ModelMatte ? e[j] : 0.0, cosG, s, n) : 0.0;
        }
    }

    // The steps of one position in the order the walk takes them.
    void evaluateOne(int x, const Offset &column, Batch &batch, int j) const
    {
        const Position at = positionAt(x, column, batch.y + j);
        double e = 0.0;
        if constexpr (M != ModelMatte)
            e = EmissionAngleOf(at.centredX, at.centredY, in_.mapScale);
        const double c = CosIncidenceOf(at.pointP, at.pointQ, in_.sourceP, in_.sourceQ, 1.0, 1.0);
        const double i = IncidenceAngleOf(c);
        batch.at[j] = at;
        batch.cosIncidence[j] = c;
        batch.brightness[j] = c > 0.0 ? brightnessOf(c, i, e, cosG_, in_.specularFraction, in_.peakSharpness) : 0.0;
    }

    static double brightnessOf(double c, double i, double e, double cosG, float s, float n)
    {
        if constexpr (M == ModelMatte)
            return MatteBrightness(c);
        else if constexpr (M == ModelGlossy)
            return GlossyBrightness(std::cos(i), std::cos(e), cosG, s, n);
        else
            return RockyBrightness(std::cos(i), std::cos(e));
    }

    const MapInputs &in_;
    const double cosG_;
    std::vector<Offset> rows_;
    std::exception_ptr failure_;
};

// LitColour and ShadowColour as packed pixels: the same rules and roundings,
// and the same pixel as Colour::rgb of their components, with few steps for
// the common pixel. A grey level that no brightness in a band rounds to is
// plain grey at once. Elsewhere the band of a brightness in 0..1 is looked up
// by its 1/4096 bucket, wherever the whole bucket lies in one band or in
// none; the buckets that a band's bound cuts, the axes and anything out of
// the ordinary are worked out exactly.
class PixelColours {
public:
    explicit PixelColours(const Bands &bands) : bands_(bands)
    {
#if defined(__SSE2__)
        for (int k = 0; k <= BandCount; ++k) {
            const auto tint = k < BandCount ? BandTint[k] : std::array<int, 3>{};
            blueGreen_[k] = _mm_set_pd(tint[1], tint[2]);
            redNone_[k] = _mm_set_pd(0.0, tint[0]);
        }
        markBands();
        // Every brightness whose grey level rounds to v lies within half a
        // level of v, give or take the float rounding of the level, far less
        // than the margin taken here.
        for (int v = 0; v <= 255; ++v) {
            const double low = (v - 0.5 - 1e-4) / 255.0, high = (v + 0.5 + 1e-4) / 255.0;
            bool plain = true;
            for (int k = 0; k < BandCount; ++k)
                plain &= bands.high[k] < low || bands.low[k] > high;
            plainGrey_[v] = plain ? greyPixel(v) : 0;
        }
#else
        markBands();
#endif
    }

    // The pixel of a position, lit where cos i > 0, or 0 where the grey
    // level lies far outside 0..255 and only the rule itself (pixel() below)
    // tells; axis is onAxis(centredX, centredY). Never raises.
    uint32_t usualPixel(double cosIncidence, double brightness, bool axis) const noexcept
    {
        if (!(cosIncidence > 0.0))
            return shadow(cosIncidence, axis);
#if defined(__SSE2__)
        if (axis)
            return nearPixel(brightness, true);
        // The common pixel: its grey level within 0..255 and only
        // brightnesses in no band round to that level.
        const __m128 level = _mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(brightness * 255.0));
        // Rounded as nearest() rounds the same value; out of range or NaN
        // gives INT_MIN, past the table's end as unsigned.
        const uint32_t plain = plainGrey_[std::min(unsigned(_mm_cvtss_si32(level)), 256u)];
        if (plain != 0) [[likely]]
            return plain;
        const double g = _mm_cvtss_f32(level);
        // Near a band: the band from the brightness's bucket.
        const int bucket = _mm_cvttsd_si32(_mm_set_sd(brightness * Buckets));
        if ((brightness >= 0.0) & (unsigned(bucket) <= unsigned(Buckets))) {
            const int band = bucketBand_[bucket];
            if (band == BandCount)
                return greyPixel(nearest(g));
            if (band < BandCount)
                return packed(g, band);
        }
        return nearPixel(brightness, false);
#else
        return 0;
#endif
    }

    // The pixel of a lit position that usualPixel leaves, as LitColour:
    // raises where a component does not fit.
    uint32_t pixel(double brightness, float centredX, float centredY) const
    {
        return LitColour(brightness, rt::storeFloat(brightness * 255.0), centredX, centredY, bands_).argb();
    }

private:
    // A pixel in self-shadow, as ShadowColour.
    static uint32_t shadow(double cosIncidence, bool axis) noexcept
    {
        return cosIncidence > -0.002 ? ShadowBoundary.argb() : (axis ? ShadowAxis : ShadowZone).argb();
    }

    static constexpr int Buckets = 4096;
    static constexpr int Unsure = BandCount + 1;

    // The band of every brightness in bucket j, [j, j + 1) / Buckets: the
    // first band that touches the bucket if it holds the whole bucket,
    // Unsure if it holds only part of it, BandCount if no band touches it.
    // Each band touches only the buckets around its bounds and between them;
    // marking from the last band to the first leaves the first that touches.
    void markBands()
    {
        std::fill(std::begin(bucketBand_), std::end(bucketBand_), uint8_t(BandCount));
        for (int k = BandCount - 1; k >= 0; --k) {
            const double low = bands_.low[k], high = bands_.high[k];
            int from = 0, to = Buckets;
            if (!std::isnan(low) && !std::isnan(high)) {
                const auto bucketNear = [](double b) {
                    return int(std::clamp(std::floor(b * Buckets), -1.0, double(Buckets) + 1.0));
                };
                from = std::max(0, bucketNear(std::min(low, high)) - 1);
                to = std::min(Buckets, bucketNear(std::max(low, high)) + 1);
            }
            for (int j = from; j <= to; ++j) {
                const double bucketLow = double(j) / Buckets, bucketHigh = double(j + 1) / Buckets;
                if (low <= bucketLow && bucketHigh <= high)
                    bucketBand_[j] = uint8_t(k);
                else if (!(high < bucketLow || low >= bucketHigh))
                    bucketBand_[j] = uint8_t(Unsure);
            }
        }
    }

#if defined(__SSE2__)
    // An axis pixel, or one whose band its bucket does not tell, by the
    // rule itself; 0 where the grey level is far outside 0..255.
    [[gnu::noinline]] uint32_t nearPixel(double brightness, bool axis) const noexcept
    {
        const double g = storedAsFloat(brightness * 255.0);
        if (!(std::fabs(g) <= 4096.0))
            return 0;
        if (axis)
            return packed(0.4 * g + 76.5, BandCount);
        int band = BandCount;
        for (int k = BandCount - 1; k >= 0; --k)
            band = ((bands_.low[k] <= brightness) & (brightness <= bands_.high[k])) ? k : band;
        return packed(g, band);
    }

    // Half to even in the default rounding mode, as rt::roundHalfEven.
    static int nearest(double value) { return _mm_cvtsd_si32(_mm_set_sd(value)); }

    // A 64-bit value rounded to a 32-bit float as the store does; beyond the
    // float range it becomes infinite.
    static double storedAsFloat(double value)
    {
        return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(value)));
    }
    static uint32_t greyPixel(int grey) { return 0xFF000000u | uint32_t(grey) * 0x010101u; }

    // base plus band's tint, each component rounded half to even and held in
    // 0..255 by the saturating packs. Band BandCount adds nothing.
    uint32_t packed(double base, int band) const
    {
        const __m128d bases = _mm_set1_pd(base);
        const __m128i blueGreen = _mm_cvtpd_epi32(_mm_add_pd(bases, blueGreen_[band]));
        const __m128i redNone = _mm_cvtpd_epi32(_mm_add_pd(bases, redNone_[band]));
        __m128i bytes = _mm_unpacklo_epi64(blueGreen, redNone);
        bytes = _mm_packs_epi32(bytes, bytes);
        bytes = _mm_packus_epi16(bytes, bytes);
        return uint32_t(_mm_cvtsi128_si32(bytes)) | 0xFF000000u;
    }

    __m128d blueGreen_[BandCount + 1], redNone_[BandCount + 1]; // tint offsets in pixel order
#endif
    const Bands bands_;
    uint8_t bucketBand_[Buckets + 1];
#if defined(__SSE2__)
    // The grey pixel of each level that no brightness in a band rounds to,
    // 0 for the others and past the end.
    uint32_t plainGrey_[257] = {};
#endif
};

// Colours and stores column x; raises at the first position that fails,
// with every earlier position of the column already stored. Each batch is
// coloured and stored beside the arithmetic of the next.
template <Model M>
void renderColumn(int x, const MapInputs &in, const PixelTarget &target, const PixelColours &colours,
                  Evaluator<M> &evaluator)
{
    const int rowCount = evaluator.rowCount();
    const Offset column = offsetOf(x, in.width, in.mapScale);
    uint32_t *const pixels = x < target.width ? target.bits + x : target.bits;
    // Rows from here on are coloured but not stored: they lie off the target.
    const int storedRows = x < target.width ? target.height : 0;

    // Colours and stores the positions of an evaluated batch in order, up to
    // the first whose colour may raise; that one and those after it are left
    // to finish().
    struct Colouring {
        const PixelColours &colours;
        const bool columnAxis;
        uint32_t *const column; // its row 0
        const std::ptrdiff_t stride;
        const int storedRows;
        const Offset *const rows; // of the whole column
        // The batch; its pixels and rows from its first row on.
        const Batch *batch = nullptr;
        uint32_t *pixels = nullptr;
        const Offset *batchRows = nullptr;
        // Indices of another type than the pixels', so that the compiler need
        // not reload them after every pixel store.
        std::ptrdiff_t count = 0;
        std::ptrdiff_t left = 0;   // the first position left to finish()
        std::ptrdiff_t stored = 0; // positions below this one are stored here

        void start(const Batch &evaluated, int evaluatedCount)
        {
            batch = &evaluated;
            pixels = column + std::ptrdiff_t(evaluated.y) * stride;
            batchRows = rows + evaluated.y;
            count = left = evaluatedCount;
            stored = std::clamp(storedRows - evaluated.y, 0, evaluatedCount);
        }

        // Called for j = 0, 1, ... in order, perhaps a second time from 0.
        void operator()(std::ptrdiff_t j)
        {
            const uint32_t pixel =
                colours.usualPixel(batch->cosIncidence[j], batch->brightness[j], columnAxis | batchRows[j].axis);
            if (pixel != 0 && j < stored) [[likely]]
                pixels[j * stride] = pixel;
            else if (pixel == 0) {
                left = std::min(left, j);
                stored = std::min(stored, j);
            }
        }

        void finish() const
        {
            for (std::ptrdiff_t j = left; j < count; ++j) {
                uint32_t pixel =
                    colours.usualPixel(batch->cosIncidence[j], batch->brightness[j], columnAxis | batchRows[j].axis);
                if (pixel == 0)
                    pixel = colours.pixel(batch->brightness[j], batch->at[j].centredX, batch->at[j].centredY);
                if (batch->y + j < storedRows)
                    pixels[j * stride] = pixel;
            }
        }

        void colourAll()
        {
            for (std::ptrdiff_t j = 0; j < count; ++j)
                (*this)(j);
            finish();
        }
    };

    Batch batches[2];
    // The batch before the one under way: evaluated, and coloured beside it.
    Colouring previous{colours, column.axis, pixels, target.stride, storedRows, evaluator.rows()};
    for (int y = 0, b = 0; y < rowCount; y += BatchSize, b ^= 1) {
        Batch &batch = batches[b];
        batch.y = y;
        batch.count = std::min(BatchSize, rowCount - y);
        const int done = evaluator.evaluate(x, column, batch, previous);
        if (previous.batch)
            previous.finish();
        previous.start(batch, done);
        if (done < batch.count) {
            previous.colourAll();
            evaluator.raiseFailure();
        }
    }
    if (previous.batch)
        previous.colourAll();
}

int columnCount(const MapInputs &in)
{
    int count = 0;
    while (float(count) <= in.width)
        ++count;
    return count;
}

template <Model M>
void renderModel(const MapInputs &in, const PixelTarget &target)
{
    const PixelColours colours(Bands::from(in.levels, in.tolerances));
    Evaluator<M> evaluator(in);
    for (int x = 0; float(x) <= in.width; ++x)
        renderColumn(x, in, target, colours, evaluator);
}

// The columns spread over threads, a few at a time. Each column's former
// pixels are kept before it is drawn: where a column fails, the columns right
// of it get them back, so that the map shows what the walk in column order
// leaves, and the failure of the leftmost failing column is raised.
template <Model M>
void renderModelOnThreads(const MapInputs &in, const PixelTarget &target, int threads)
{
    const PixelColours colours(Bands::from(in.levels, in.tolerances));
    const int columns = columnCount(in);
    const int keptColumns = std::min(columns, target.width);
    const int keptRows = std::max(target.height, 0);
    // Kept from one render to the next on the same thread, so that a render
    // does not fault in fresh pages; it only ever holds this render's pixels.
    thread_local std::vector<uint32_t> keptHere;
    keptHere.resize(std::size_t(std::max(keptColumns, 0)) * std::size_t(keptRows));
    uint32_t *const kept = keptHere.data(); // the helpers' own keptHere is another
    std::vector<uint8_t> drawn(std::size_t(columns), 0);
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(columns));
    // Whole cache lines of every row to each thread, a few chunks per thread.
    const int chunkColumns = std::max(16, columns / (threads * 8) / 16 * 16);
    const int chunks = (columns + chunkColumns - 1) / chunkColumns;
    std::atomic<int> nextChunk{0};
    std::atomic<int> firstFailure{columns};

    const auto work = [&](Evaluator<M> &evaluator) {
        for (int chunk; (chunk = nextChunk.fetch_add(1)) < chunks;) {
            for (int x = chunk * chunkColumns; x < std::min(columns, (chunk + 1) * chunkColumns); ++x) {
                // Columns right of a failure will not be shown.
                if (x > firstFailure.load())
                    return;
                if (x < keptColumns) {
                    for (int y = 0; y < keptRows; ++y)
                        kept[std::size_t(x) * keptRows + y] = target.bits[std::ptrdiff_t(y) * target.stride + x];
                }
                drawn[std::size_t(x)] = 1;
                try {
                    renderColumn(x, in, target, colours, evaluator);
                } catch (...) {
                    failures[std::size_t(x)] = std::current_exception();
                    for (int seen = firstFailure.load(); x < seen && !firstFailure.compare_exchange_weak(seen, x);) {
                    }
                    break;
                }
            }
        }
    };

    // Helpers only where a pool thread is free now, so that nothing waits for
    // a thread that never comes; whatever chunks they leave, this thread draws.
    Evaluator<M> evaluator(in);
    QSemaphore finished;
    int helpers = 0;
    for (int i = 1; i < std::min(threads, chunks); ++i) {
        const bool started = QThreadPool::globalInstance()->tryStart([&] {
            try {
                Evaluator<M> own(in);
                work(own);
            } catch (...) {
                // Without its own rows the helper draws nothing.
            }
            finished.release();
        });
        if (!started)
            break;
        ++helpers;
    }
    work(evaluator);
    finished.acquire(helpers);

    const int failed = firstFailure.load();
    if (failed == columns)
        return;
    for (int x = failed + 1; x < keptColumns; ++x) {
        if (!drawn[std::size_t(x)])
            continue;
        for (int y = 0; y < keptRows; ++y)
            target.bits[std::ptrdiff_t(y) * target.stride + x] = kept[std::size_t(x) * keptRows + y];
    }
    std::rethrow_exception(failures[std::size_t(failed)]);
}

template <Model M>
void render(const MapInputs &in, const PixelTarget &target)
{
    const int threads = in.threads > 0 ? in.threads : QThread::idealThreadCount();
    if (threads > 1)
        renderModelOnThreads<M>(in, target, threads);
    else
        renderModel<M>(in, target);
}

template <Model M>
double floorModel(const MapInputs &in)
{
    Evaluator<M> evaluator(in);
    const int rowCount = evaluator.rowCount();
    Batch batch;
    double sum = 0.0;
    for (int x = 0; float(x) <= in.width; ++x) {
        const Offset column = offsetOf(x, in.width, in.mapScale);
        for (batch.y = 0; batch.y < rowCount; batch.y += BatchSize) {
            batch.count = std::min(BatchSize, rowCount - batch.y);
            const int done = evaluator.evaluate(x, column, batch);
            for (int j = 0; j < done; ++j)
                sum += batch.cosIncidence[j] + batch.brightness[j];
            if (done < batch.count)
                evaluator.raiseFailure();
        }
    }
    return sum;
}

} // namespace

void RenderMapPixels(const MapInputs &inputs, const PixelTarget &target)
{
    switch (inputs.model) {
    case ModelGlossy:
        render<ModelGlossy>(inputs, target);
        break;
    case ModelRocky:
        render<ModelRocky>(inputs, target);
        break;
    default:
        render<ModelMatte>(inputs, target);
        break;
    }
}

double EvaluateMapFloor(const MapInputs &inputs)
{
    switch (inputs.model) {
    case ModelGlossy:
        return floorModel<ModelGlossy>(inputs);
    case ModelRocky:
        return floorModel<ModelRocky>(inputs);
    default:
        return floorModel<ModelMatte>(inputs);
    }
}

} // namespace reflectance
