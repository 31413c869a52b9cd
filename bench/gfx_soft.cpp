// The software driver's triangles: a 640 x 480 frame of 2,000 textured, modulated, depth-tested,
// alpha-blended triangle halves drawn by a compiled span routine, against the plain per-pixel
// evaluation of the same rules over the same pixels.
#include "gfx/soft/KWSoftSpanRoutine.h"
#include "gfx/soft/cKWSoftSpanCache.h"
#include "tests/gfx/SwSpanReference.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace
{

// Draws one fixed list of pseudo-random triangle halves twice per iteration, through a routine
// compiled for a single pair of keys and through SoftSpanReferenceDraw. Both paths go through
// _SoftPrepare, which writes per-triangle values into one shared span setup, so each draw must
// directly follow its own prepare. Texture and pitches go into that setup once, before the first
// draw. Both frames are compared in colour and depth before the timing, and the result is the
// ratio of the two summed times.
constexpr Sint32 kFrameWidth = 640;
constexpr Sint32 kFrameHeight = 480;
constexpr int kTriangles = 2000;

// Only x and xStep are filled in for the right edge; its other members stay zero from the
// value-initialised triangle, and the start values of texture, colour and depth sit on the left
// edge.
struct sSoftTriangle
{
    KWSoftEdge left, right;
    Sint32 top, lines, du, dv;
    Sint32 colourSteps[4];
    Uint32 depthStep;
    Sint32 depthSlope;
};

struct sSoftFrame
{
    // Parentheses choose the count-and-value constructor; braces would choose the initializer list
    // instead.
    std::vector<Uint32> colour = std::vector<Uint32>(kFrameWidth * kFrameHeight, 0xFF203040);
    std::vector<Uint16> depth = std::vector<Uint16>(kFrameWidth * kFrameHeight, 0xFFFF);
};

std::vector<sSoftTriangle> _SoftTriangles()
{
    std::vector<sSoftTriangle> triangles;
    Uint32 seed = 2024;
    auto next = [&](Sint32 low, Sint32 high)
    {
        // The low bits of such a generator repeat quickly, so the lowest eight are dropped. The
        // modulus counts both ends: next(16, 32) takes the remainder by 17 and adds 0 to 16.
        seed = seed * 1664525u + 1013904223u;
        return low + static_cast<Sint32>((seed >> 8) % Uint32(high - low + 1));
    };
    for (int i = 0; i < kTriangles; ++i)
    {
        sSoftTriangle t{};
        // Halves of about 30 x 24 pixels, narrowing to a point: some 360 pixels each.
        t.lines = next(16, 32);
        // Needs t.lines first: a half of 32 lines may start at row 448 at most, so its last row is
        // 479. Reordering the calls to next changes every triangle.
        t.top = next(0, kFrameHeight - t.lines);
        const Sint32 width = next(20, 40);
        const Sint32 x = next(0, kFrameWidth - width - 1);
        t.left.x = x << 15;
        t.right.x = (x + width) << 15;
        // Each edge covers half the width, so the two meet. Width 30 over 24 lines gives 983040 /
        // 48 = 20480, or 0.625 pixel per line and 15 pixels in all.
        t.left.xStep = (width << 15) / (2 * t.lines);
        t.right.xStep = -t.left.xStep;
        t.left.u = next(0, 1 << 28);
        t.left.v = next(0, 1 << 28);
        t.left.uStep = next(-(1 << 23), 1 << 23);
        t.left.vStep = next(-(1 << 23), 1 << 23);
        t.du = next(-(1 << 23), 1 << 23);
        t.dv = next(-(1 << 23), 1 << 23);
        for (int k = 0; k < 4; ++k)
        {
            t.left.colour[k] = next(120, 250) << 19;
            t.left.colourStep[k] = -(2 << 19);
            t.colourSteps[k] = next(-(1 << 18), 1 << 18);
        }
        // Depth stays within 16 bits: 8 per line over 32 lines and 4 per pixel over 40 pixels move
        // it by at most 416.
        t.left.z = next(1000, 60000) << 16;
        t.left.zStep = next(-(8 << 16), 8 << 16);
        const Sint32 dz = next(-(4 << 16), 4 << 16);
        // Swaps the halves, so the whole part lies low and the fraction high: 2.5, or 0x00028000,
        // becomes 0x80000002.
        t.depthStep = (Uint32(dz) << 16) | (Uint32(dz) >> 16);
        t.depthSlope = dz / 256;
        triangles.push_back(t);
    }
    return triangles;
}

void _SoftPrepare(const sSoftTriangle& t, sSoftFrame& frame, Uint8*& colourRow, Uint8*& depthRow)
{
    KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    setup.depthStep = t.depthStep;
    setup.depthPrestepSlope = t.depthSlope;
    std::memcpy(setup.colourSteps, t.colourSteps, sizeof setup.colourSteps);
    // The mask keeps a negative slope as 16-bit two's complement: -(1 << 20) shifts to -8 and is
    // stored as 0xFFF8.
    setup.texturePrestepSlopes[0] = Uint32(t.du >> 17) & 0xFFFF;
    setup.texturePrestepSlopes[1] = Uint32(t.dv >> 17) & 0xFFFF;
    colourRow = reinterpret_cast<Uint8*>(&frame.colour[t.top * kFrameWidth]);
    depthRow = reinterpret_cast<Uint8*>(&frame.depth[t.top * kFrameWidth]);
    setup.depthRow = depthRow;
}

void BM_SoftTexturedBlendedFrame(benchmark::State& state)
{
    KWSoftBuildBlendFactorTables();
    const Uint32 key1 = 4 | 5u << kKWSoftKey1DstBlendShift | 7u << kKWSoftKey1AlphaFuncShift |
                        3u << kKWSoftKey1DepthFuncShift | kKWSoftKey1DepthWrite |
                        kKWSoftKey1ColourWrite | kKWSoftKey1Texturing | kKWSoftKey1PrimaryColour |
                        kKWSoftKey1Gouraud | 1u << kKWSoftKey1TexFunctionShift;
    const Uint32 key2 = KWSoftProbeSSE() ? kKWSoftKey2SSE : 0;
    cKWSoftSpanCache cache(kKWSoftSpanSlotSize, kKWSoftSpanSlotCount);
    std::vector<Uint8> scratch(kKWSoftSpanScratchSize);
    Uint32 length = 0;
    const Uint32 flags = KWSoftCompileSpanRoutine(scratch.data(), key1, key2, &length);
    // The call goes through the address Insert returns, not through scratch, whose heap memory is
    // not normally executable.
    auto routine = reinterpret_cast<KWSoftSpanRoutine>(
        const_cast<Uint8*>(cache.Insert(key1, key2, flags, scratch.data(), length)));

    std::vector<Uint32> texture(256 * 65);
    Uint32 seed = 7;
    for (Uint32& texel : texture)
        texel = seed = seed * 1664525u + 1013904223u;
    KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    SoftSpanSetTexture(setup, texture.data(), 64, 64);
    setup.colourPitch = -kFrameWidth * 4;
    setup.depthPitch = -kFrameWidth * 2;
    const std::vector<sSoftTriangle> triangles = _SoftTriangles();

    const auto runCompiled = [&](sSoftFrame& frame)
    {
        for (const sSoftTriangle& t : triangles)
        {
            // Fresh copies keep whatever is written through these pointers out of the shared list.
            KWSoftEdge left = t.left, right = t.right;
            Uint8 *colourRow = nullptr, *depthRow = nullptr;
            _SoftPrepare(t, frame, colourRow, depthRow);
            routine(&left, &right, t.lines, colourRow, t.du, t.dv);
        }
    };
    const auto runPlain = [&](sSoftFrame& frame)
    {
        for (const sSoftTriangle& t : triangles)
        {
            KWSoftEdge left = t.left, right = t.right;
            Uint8 *colourRow = nullptr, *depthRow = nullptr;
            _SoftPrepare(t, frame, colourRow, depthRow);
            SoftSpanReferenceDraw(key1, key2, left, right, t.lines, colourRow, depthRow, t.du,
                                  t.dv);
        }
    };
    {
        sSoftFrame compiled, plain;
        runCompiled(compiled);
        runPlain(plain);
        // An error set before the loop keeps its body from running.
        if (compiled.colour != plain.colour || compiled.depth != plain.depth)
            state.SkipWithError("the compiled routine and the plain rules drew different frames");
    }
    using cClock = std::chrono::steady_clock;
    cClock::duration compiledTime{}, plainTime{};
    sSoftFrame frame;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        runCompiled(frame);
        benchmark::ClobberMemory();
        const cClock::time_point middle = cClock::now();
        runPlain(frame);
        benchmark::ClobberMemory();
        compiledTime += middle - start;
        plainTime += cClock::now() - middle;
    }
    state.counters["speedup_over_plain"] =
        std::chrono::duration<double>(plainTime) / std::chrono::duration<double>(compiledTime);
}
BENCHMARK(BM_SoftTexturedBlendedFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
