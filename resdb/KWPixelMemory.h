#pragma once

#include "util/PXTypes.h"

#include <cstddef>
#include <memory>

// Pixel memory of bitmaps and surfaces. Every block starts on a cache line, so that the rows of
// two images of one pitch lie at the same offset within their lines: glibc's memcpy of a row runs
// many times slower when its target lies a few bytes past a line step from its source. A pitch
// that is a whole number of 4 KiB pages gets one line step more per byte of a pixel, so that the
// rows of a column do not all fall on the same cache sets; a whole number of pixels stays in it.
constexpr std::size_t kKWPixelAlignment = 64;

// The pitch of rows of rowBytes bytes rounded up to 4 bytes, moved off a page multiple.
Uint64 KWPixelPitch(Uint64 rowBytes, Uint32 bytesPerPixel);

// A block of size bytes (at least one) on a cache line, or null when it cannot be had; freed with
// KWFreePixels.
void* KWAllocPixels(Uint64 size);
void KWFreePixels(void* pixels);

struct sKWPixelsDeleter
{
    void operator()(Uint8* pixels) const { KWFreePixels(pixels); }
};
using KWPixelsPtr = std::unique_ptr<Uint8[], sKWPixelsDeleter>;
