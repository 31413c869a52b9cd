// Decoding 24-bit BMP and TGA records of 1024 x 1024 pixels into 16- and 32-bit surfaces, and
// the dither into format 7, against a plain per-pixel loop over the same bytes.
#include "resdb/KWImageDecoders.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{

constexpr Uint32 kSide = 1024;

double _SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Bottom-up rows of blue, green, red with a pattern that defeats run-length gains.
ImageSamples::cBytes _Pixels()
{
    ImageSamples::cBytes pixels(std::size_t(kSide) * kSide * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Uint8>(i * 2654435761u >> 13);
    return pixels;
}

ImageSamples::cBytes _Image(bool bmp)
{
    if (bmp)
    {
        ImageSamples::sBMP spec;
        spec.width = kSide;
        spec.height = kSide;
        spec.data = _Pixels();
        return ImageSamples::MakeBMP(spec);
    }
    ImageSamples::sTGA spec;
    spec.width = kSide;
    spec.height = kSide;
    spec.data = _Pixels();
    return ImageSamples::MakeTGA(spec);
}

// What a hand-written decoder does: one pass over the stored rows, bottom row last.
void _PlainLoop(const Uint8* rows, Uint32 code, Uint8* out)
{
    const Uint32 bytes = code == kKWPixelFormat_A8R8G8B8 || code == kKWPixelFormat_X8R8G8B8 ? 4 : 2;
    for (Uint32 y = 0; y < kSide; ++y)
    {
        const Uint8* in = rows + std::size_t(kSide - 1 - y) * kSide * 3;
        Uint8* o = out + std::size_t(y) * kSide * bytes;
        for (Uint32 x = 0; x < kSide; ++x, in += 3, o += bytes)
        {
            if (bytes == 4)
            {
                const Uint32 v = 0xFF000000u | Uint32(in[2]) << 16 | Uint32(in[1]) << 8 | in[0];
                std::memcpy(o, &v, 4);
            }
            else
            {
                const Uint16 v =
                    static_cast<Uint16>((in[2] >> 3) << 11 | (in[1] >> 2) << 5 | in[0] >> 3);
                std::memcpy(o, &v, 2);
            }
        }
    }
}

void BM_DecodeVersusPlainLoop(benchmark::State& state)
{
    const bool bmp = state.range(0) != 0;
    const Uint32 code = static_cast<Uint32>(state.range(1));
    const bool dither = code == kKWPixelFormat_Display;
    cKWRefPtr<cTestRecord> record =
        new cTestRecord(cKWPersistResourceKey(0x856ddbac, 1, 2), nullptr, true, _Image(bmp));
    const ImageSamples::cBytes stored = _Pixels();
    cKWDitherScratch scratch;
    double ours = 0, reference = 0;
    for (auto _ : state)
    {
        ours += _SecondsOf(
            [&]
            {
                cKWMemoryPixelSurface surface(kKWPixelFormat_A4R4G4B4);
                record->Seek(0);
                const cKWPixelFormat format(code);
                const bool decoded = bmp ? KWDecodeBMPRecord(*record, surface, format, scratch)
                                         : KWDecodeTGARecord(*record, surface, format, scratch);
                benchmark::DoNotOptimize(decoded);
                benchmark::ClobberMemory();
            });
        reference += _SecondsOf(
            [&]
            {
                // Like the decoder, the loop makes a new picture each time.
                const std::unique_ptr<Uint8[]> out(new Uint8[std::size_t(kSide) * kSide * 4]);
                _PlainLoop(stored.data(), dither ? kKWPixelFormat_R5G6B5 : code, out.get());
                benchmark::DoNotOptimize(out.get());
                benchmark::ClobberMemory();
            });
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.counters["ratio_to_plain_loop"] = ours / reference;
}

} // namespace

// BMP and TGA into formats 5 and 8, and BMP dithered into format 7.
BENCHMARK(BM_DecodeVersusPlainLoop)
    ->ArgNames({"bmp", "format"})
    ->Args({1, kKWPixelFormat_R5G6B5})
    ->Args({1, kKWPixelFormat_X8R8G8B8})
    ->Args({0, kKWPixelFormat_R5G6B5})
    ->Args({0, kKWPixelFormat_X8R8G8B8})
    ->Args({1, kKWPixelFormat_Display})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
