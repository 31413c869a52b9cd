// Shrinking a picture for the album, as every step through its pictures does: 1024 x 768 ARGB to
// the 292 x 218 of the album's picture view with the game's cubic resampler, against pixman's
// separable convolution with cubic sampling widened by the same scale, 4 subsample bits, on the
// same buffers. The two filters differ, so only the times are compared; the tests check ours
// against a plain evaluation.
#include "bench/support/PairedTimes.h"
#include "gameui/pictures/VYRResampleImage.h"
#include "gfx/2d/cKWBitmap.h"
#include "util/cKWRefPtr.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;

constexpr Uint32 kSourceWidth = 1024;
constexpr Uint32 kSourceHeight = 768;
constexpr Uint32 kWidth = 292;
constexpr Uint32 kHeight = 218;

cKWRefPtr<cIKWBitmap> _Bitmap(Uint32 width, Uint32 height)
{
    cKWRefPtr<cIKWBitmap> bitmap(new cKWBitmap);
    bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8));
    return bitmap;
}

void BM_ShrinkForTheAlbum(benchmark::State& state)
{
    const cKWRefPtr<cIKWBitmap> source = _Bitmap(kSourceWidth, kSourceHeight);
    const cKWRefPtr<cIKWBitmap> ours = _Bitmap(kWidth, kHeight);
    source->Lock(kKWBitmapLockWrite);
    auto* pixels = static_cast<Uint32*>(source->GetBits());
    // The pitch is in bytes and a pixel takes 4, so this is the row step in pixels. It may exceed
    // the width, which is why rows are indexed by it.
    const Uint32 stride = source->GetPitch() / 4;
    // The shift binds tighter than the |, so the mixed value loses its top 8 bits and the alpha
    // stays 0xff. The pattern depends only on x and y and is the same in each run.
    for (Uint32 y = 0; y < kSourceHeight; ++y)
        for (Uint32 x = 0; x < kSourceWidth; ++x)
            pixels[y * stride + x] = 0xff000000u | ((x * 2654435761u) ^ (y * 40503u)) >> 8;
    source->Unlock(kKWBitmapLockWrite);

    // pixman draws straight into this memory without copying it, so it has to outlive the image
    // made on it.
    std::vector<Uint32> target(kWidth * kHeight);
    source->Lock(kKWBitmapLockRenderSource);
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSourceWidth, kSourceHeight,
                                                    pixels, int(source->GetPitch()));
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target.data(),
                                                  int(kWidth * 4));
    // pixman's transform leads from target to source coordinates, so shrinking takes factors above
    // 1: 1024 / 292 is about 3.51 and 768 / 218 about 3.52.
    const double scaleX = double(kSourceWidth) / kWidth;
    const double scaleY = double(kSourceHeight) / kHeight;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX),
                                pixman_double_to_fixed(scaleY));
    pixman_image_set_transform(from, &transform);
    int count = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY),
        PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, 4,
        4);
    // The image takes its own copy of the parameters, so the array stays ours and is freed at the
    // end.
    pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
    // Near the border the widened kernel reaches outside the source. Padding repeats the edge
    // pixels there instead of blending in transparent ones.
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
    source->Unlock(kKWBitmapLockRenderSource);

    // The SRC operator overwrites the target without blending, so repeated runs do the same work.
    const auto runPixman = [&]
    {
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, int(kWidth),
                                 int(kHeight));
    };
    // An untimed first call checks that the pictures are accepted. After an error the loop below
    // runs no iterations, but the clean-up still takes place.
    if (!VYRResampleImage(ours.get(), source.get()))
        state.SkipWithError("the resampler refused the pictures");
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        VYRResampleImage(ours.get(), source.get());
        // The compiler must treat the pixels as read here, so it cannot drop or delay the writes
        // past the clock reading.
        benchmark::ClobberMemory();
        const cClock::time_point middle = cClock::now();
        runPixman();
        benchmark::ClobberMemory();
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    times.Report(state);
    free(params);
    // These drop the only references, while the pixel memory of both images still exists.
    pixman_image_unref(to);
    pixman_image_unref(from);
}
BENCHMARK(BM_ShrinkForTheAlbum)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
