// The loading screen's masked blend of a 512 x 512 city picture onto the 1024 x 768 screen
// surface, against pixman compositing the same picture OVER the same surface, the mask made the
// picture's alpha (its colours are already multiplied by the coverage). The two results are
// compared once, untimed: within 1 per channel.
#include "bench/support/PairedTimes.h"
#include "gameui/panels/cVYRCityLoadingScreen.h"
#include "gfx/2d/cKWBitmap.h"
#include "resdb/cKWPixelFormat.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;

constexpr Uint32 kScreenWidth = 1024;
constexpr Uint32 kScreenHeight = 768;
constexpr Uint32 kPictureSide = 512;
constexpr Sint32 kLeft = (kScreenWidth - kPictureSide) / 2;
constexpr Sint32 kTop = (kScreenHeight - 60 - kPictureSide) / 2;

cKWRefPtr<cKWBitmap> _Bitmap(Uint32 width, Uint32 height)
{
    cKWRefPtr<cKWBitmap> bitmap(new cKWBitmap);
    bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    return bitmap;
}

Uint32* _Row(cKWBitmap& bitmap, Uint32 y)
{
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(bitmap.GetBits()) +
                                     static_cast<size_t>(y) * bitmap.GetPitch());
}

// A screen of a colour ramp, and a picture whose coverage runs across and whose colours are
// multiplied by it, so that no sum leaves its byte.
struct sScene
{
    cKWRefPtr<cKWBitmap> screen = _Bitmap(kScreenWidth, kScreenHeight);
    cKWRefPtr<cKWBitmap> picture = _Bitmap(kPictureSide, kPictureSide);
    cKWRefPtr<cKWBitmap> mask = _Bitmap(kPictureSide, kPictureSide);
    // The picture as pixman's premultiplied source, coverage in the alpha byte.
    std::vector<Uint32> source;

    sScene() : source(kPictureSide * kPictureSide)
    {
        Fill();
        picture->Lock(kKWBitmapLockWrite);
        mask->Lock(kKWBitmapLockWrite);
        for (Uint32 y = 0; y < kPictureSide; ++y)
            for (Uint32 x = 0; x < kPictureSide; ++x)
            {
                const Uint32 a = (x + y) & 0xff;
                const Uint32 r = (x * 3) & 0xff, g = (y * 5) & 0xff, b = (x ^ y) & 0xff;
                const Uint32 rgb = (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
                _Row(*picture, y)[x] = 0xff000000 | rgb;
                _Row(*mask, y)[x] = 0xff000000 | a;
                source[y * kPictureSide + x] = a << 24 | rgb;
            }
        picture->Unlock(kKWBitmapLockWrite);
        mask->Unlock(kKWBitmapLockWrite);
    }

    void Fill()
    {
        screen->Lock(kKWBitmapLockWrite);
        for (Uint32 y = 0; y < kScreenHeight; ++y)
            for (Uint32 x = 0; x < kScreenWidth; ++x)
                _Row(*screen, y)[x] = 0xff000000 | (x & 0xff) << 16 | (y & 0xff) << 8 | 0x80;
        screen->Unlock(kKWBitmapLockWrite);
    }
};

// pixman over the bits of a bitmap, which must stay created.
pixman_image_t* _PixmanScreen(cKWBitmap& bitmap)
{
    bitmap.Lock(kKWBitmapLockWrite);
    pixman_image_t* image = pixman_image_create_bits(
        PIXMAN_x8r8g8b8, static_cast<int>(bitmap.GetWidth()), static_cast<int>(bitmap.GetHeight()),
        static_cast<uint32_t*>(bitmap.GetBits()), static_cast<int>(bitmap.GetPitch()));
    bitmap.Unlock(kKWBitmapLockWrite);
    return image;
}

bool _WithinOne(cKWBitmap& ours, cKWBitmap& reference)
{
    ours.Lock(kKWBitmapLockWrite);
    reference.Lock(kKWBitmapLockWrite);
    bool same = true;
    for (Uint32 y = 0; y < kScreenHeight && same; ++y)
        for (Uint32 x = 0; x < kScreenWidth && same; ++x)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((_Row(ours, y)[x] >> shift) & 0xff) -
                             int((_Row(reference, y)[x] >> shift) & 0xff)) > 1)
                    same = false;
    ours.Unlock(kKWBitmapLockWrite);
    reference.Unlock(kKWBitmapLockWrite);
    return same;
}

void BM_LoadingScreenMaskedBlend(benchmark::State& state)
{
    sScene scene;
    cKWRefPtr<cKWBitmap> reference = _Bitmap(kScreenWidth, kScreenHeight);
    pixman_image_t* source = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, kPictureSide, kPictureSide, scene.source.data(), kPictureSide * 4);
    pixman_image_t* target = _PixmanScreen(*reference);
    const auto blendReference = [&]
    {
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, kLeft, kTop,
                                 kPictureSide, kPictureSide);
    };
    const auto copyScreen = [&]
    {
        scene.screen->Lock(kKWBitmapLockWrite);
        reference->Lock(kKWBitmapLockWrite);
        for (Uint32 y = 0; y < kScreenHeight; ++y)
            for (Uint32 x = 0; x < kScreenWidth; ++x)
                _Row(*reference, y)[x] = _Row(*scene.screen, y)[x];
        reference->Unlock(kKWBitmapLockWrite);
        scene.screen->Unlock(kKWBitmapLockWrite);
    };
    copyScreen();
    cVYRCityLoadingScreen::BlendPictureWithMask(*scene.screen, *scene.picture, *scene.mask, kLeft,
                                                kTop);
    blendReference();
    if (!_WithinOne(*scene.screen, *reference))
        state.SkipWithError("the blend and pixman differ by more than 1");
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        cVYRCityLoadingScreen::BlendPictureWithMask(*scene.screen, *scene.picture, *scene.mask,
                                                    kLeft, kTop);
        benchmark::ClobberMemory();
        const cClock::time_point middle = cClock::now();
        blendReference();
        benchmark::ClobberMemory();
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    pixman_image_unref(target);
    pixman_image_unref(source);
    times.Report(state);
}
BENCHMARK(BM_LoadingScreenMaskedBlend)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
