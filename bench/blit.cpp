// The span blitters over a 1024 x 768 target, 768 full-width spans a call, against pixman doing
// the same work on the same buffers: fills against pixman_fill, colour blends and blended copies
// against OVER compositing, and the direct 8888 copy against pixman_blt and a memcpy of each row
// between buffers laid out alike. Goal for the copy: within 1.25 times the memcpy.
#include "bench/support/PairedTimes.h"
#include "gfx/blit/cKWSpanBlitter1555.h"
#include "gfx/blit/cKWSpanBlitter565.h"
#include "gfx/blit/cKWSpanBlitter8888.h"
#include "resdb/KWPixelMemory.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;

constexpr Uint32 kWidth = 1024;
constexpr Uint32 kHeight = 768;
// An ARGB colour at alpha 0x80 and its three layouts.
constexpr Uint32 kColor = 0x80c06030;
constexpr Uint32 kAlpha = kColor >> 24;

struct sFormat
{
    Uint32 code;
    pixman_format_code_t pixman;
    Uint32 bytes;
    Uint32 native;
};

const sFormat kFormats[] = {
    {kKWPixelFormat_A8R8G8B8, PIXMAN_a8r8g8b8, 4, 0xffc06030},
    {kKWPixelFormat_R5G6B5, PIXMAN_r5g6b5, 2, 0xc306},
    {kKWPixelFormat_A1R5G5B5, PIXMAN_a1r5g5b5, 2, 0xe186},
};

const sFormat& _Format(Sint64 index)
{
    return kFormats[index];
}

std::unique_ptr<cKWSpanBlitter> _Blitter(Uint32 code)
{
    if (code == kKWPixelFormat_A8R8G8B8)
        return std::make_unique<cKWSpanBlitter8888>();
    if (code == kKWPixelFormat_R5G6B5)
        return std::make_unique<cKWSpanBlitter565>();
    return std::make_unique<cKWSpanBlitter1555>();
}

// Pixels of one format laid out as the game's bitmaps are (on a cache line, off the page step),
// with a pitch of whole 32-bit words, as pixman wants them.
struct sBuffer
{
    explicit sBuffer(const sFormat& f)
        : format(f), pitch(static_cast<Uint32>(KWPixelPitch(kWidth * f.bytes, f.bytes))),
          block(static_cast<Uint8*>(KWAllocPixels(Uint64{pitch} * kHeight))),
          words(reinterpret_cast<Uint32*>(block.get()), pitch / 4 * kHeight),
          image(pixman_image_create_bits(f.pixman, kWidth, kHeight, words.data(),
                                         static_cast<int>(pitch)))
    {
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<Uint32>(i * 2654435761u) | 0x80008000u;
        desc = {words.data(), static_cast<Sint32>(pitch), kWidth, kHeight, f.code, f.bytes};
    }
    sBuffer(const sBuffer&) = delete;
    ~sBuffer() { pixman_image_unref(image); }
    int Stride() const { return static_cast<int>(pitch / 4); }
    Uint32* Row(Uint32 y) const { return words.data() + std::size_t{y} * (pitch / 4); }
    bool operator==(const sBuffer& other) const
    {
        return words.size() == other.words.size() &&
               std::equal(words.begin(), words.end(), other.words.begin());
    }

    const sFormat& format;
    Uint32 pitch;
    KWPixelsPtr block;
    std::span<Uint32> words;
    pixman_image_t* image;
    KWSurfaceDesc desc;
};

std::vector<KWSpan> _FullSpans()
{
    std::vector<KWSpan> spans(kHeight);
    for (Uint32 y = 0; y < kHeight; ++y)
        spans[y] = {y << 16, (y << 16) | kWidth};
    return spans;
}

pixman_image_t* _Solid(Uint32 argb)
{
    const auto wide = [](Uint32 c) { return static_cast<uint16_t>((c & 255) * 0x101); };
    const pixman_color_t color{wide(argb >> 16), wide(argb >> 8), wide(argb), wide(argb >> 24)};
    return pixman_image_create_solid_fill(&color);
}

// Both sides must have written the same pixels; a benchmark that measures different work fails.
void _CheckSame(benchmark::State& state, const sBuffer& ours, const sBuffer& reference)
{
    if (!(ours == reference))
        state.SkipWithError("pixman wrote other pixels");
}

void BM_FillSpans(benchmark::State& state)
{
    const sFormat& f = _Format(state.range(0));
    sBuffer ours(f), reference(f);
    const std::vector<KWSpan> spans = _FullSpans();
    const std::unique_ptr<cKWSpanBlitter> blitter = _Blitter(f.code);
    const auto runOurs = [&] { blitter->FillSpans(spans.data(), kHeight, &ours.desc, f.native); };
    const auto runPixman = [&]
    {
        pixman_fill(reference.words.data(), reference.Stride(), static_cast<int>(8 * f.bytes), 0, 0,
                    kWidth, kHeight, f.native);
    };
    runOurs();
    runPixman();
    _CheckSame(state, ours, reference);
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        runOurs();
        benchmark::ClobberMemory();
        const cClock::time_point middle = cClock::now();
        runPixman();
        benchmark::ClobberMemory();
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    times.Report(state);
}
BENCHMARK(BM_FillSpans)->ArgName("format")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A colour at alpha 0x80 over every pixel; pixman rounds otherwise, so only the work compares.
void BM_BlendSpans(benchmark::State& state)
{
    const sFormat& f = _Format(state.range(0));
    sBuffer ours(f), reference(f);
    const std::vector<KWSpan> spans = _FullSpans();
    const std::unique_ptr<cKWSpanBlitter> blitter = _Blitter(f.code);
    pixman_image_t* solid = _Solid(kColor);
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        blitter->BlendSpans(spans.data(), kHeight, &ours.desc, f.native, kColor);
        benchmark::ClobberMemory();
        const cClock::time_point middle = cClock::now();
        pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, reference.image, 0, 0, 0, 0, 0, 0,
                                 kWidth, kHeight);
        benchmark::ClobberMemory();
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    pixman_image_unref(solid);
    times.Report(state);
}
BENCHMARK(BM_BlendSpans)->ArgName("format")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// An opaque 8888 source copied at colour alpha 0x80 (mode 1) against OVER through a solid mask of
// that alpha.
void BM_BlendedCopy8888(benchmark::State& state)
{
    const sFormat& f = kFormats[0];
    sBuffer source(f), ours(f), reference(f);
    for (Uint32& p : source.words)
        p |= 0xff000000;
    const std::vector<KWSpan> spans = _FullSpans();
    cKWSpanBlitter8888 blitter;
    KWSpanBlitParams params;
    params.sourceIndex = kKWSpanSource8888;
    params.color = kColor;
    pixman_image_t* mask = _Solid(kAlpha << 24);
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        blitter.BlitSpans(spans.data(), kHeight, &ours.desc, &source.desc, &params,
                          kKWSpanMode_Blend);
        benchmark::ClobberMemory();
        const cClock::time_point middle = cClock::now();
        pixman_image_composite32(PIXMAN_OP_OVER, source.image, mask, reference.image, 0, 0, 0, 0, 0,
                                 0, kWidth, kHeight);
        benchmark::ClobberMemory();
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    pixman_image_unref(mask);
    times.Report(state);
}
BENCHMARK(BM_BlendedCopy8888)->Unit(benchmark::kMillisecond);

// The direct copy (mode 0, no key) against pixman_blt and against a memcpy of each row.
void BM_Copy8888(benchmark::State& state)
{
    const sFormat& f = kFormats[0];
    sBuffer source(f), ours(f), reference(f), rows(f);
    const std::vector<KWSpan> spans = _FullSpans();
    cKWSpanBlitter8888 blitter;
    KWSpanBlitParams params;
    params.sourceIndex = kKWSpanSource8888;
    const auto runOurs = [&]
    { blitter.BlitSpans(spans.data(), kHeight, &ours.desc, &source.desc, &params, 0); };
    const auto runPixman = [&]
    {
        pixman_blt(source.words.data(), reference.words.data(), source.Stride(), reference.Stride(),
                   32, 32, 0, 0, 0, 0, kWidth, kHeight);
    };
    const auto runRows = [&]
    {
        for (Uint32 y = 0; y < kHeight; ++y)
            std::memcpy(rows.Row(y), source.Row(y), kWidth * 4);
    };
    runOurs();
    runPixman();
    runRows();
    _CheckSame(state, ours, reference);
    _CheckSame(state, ours, rows);
    sPairedTimes times;
    cClock::duration pixman{};
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        runOurs();
        benchmark::ClobberMemory();
        const cClock::time_point middle = cClock::now();
        runRows();
        benchmark::ClobberMemory();
        const cClock::time_point last = cClock::now();
        runPixman();
        benchmark::ClobberMemory();
        times.ours += middle - start;
        times.reference += last - middle;
        pixman += cClock::now() - last;
    }
    times.Report(state);
    state.counters["ratio_to_pixman_blt"] =
        std::chrono::duration<double>(times.ours) / std::chrono::duration<double>(pixman);
}
BENCHMARK(BM_Copy8888)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
