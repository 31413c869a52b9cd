/*
 * Computes row pitches and allocates aligned pixel blocks without throwing.
 */
#include "resdb/KWPixelMemory.h"

#include <algorithm>
#include <limits>
#include <new>

namespace
{
constexpr Uint64 kPageBytes = 4096;
} // namespace

Uint64 KWPixelPitch(Uint64 rowBytes, Uint32 bytesPerPixel)
{
    const Uint64 pitch = (rowBytes + 3) & ~Uint64{3};
    // With 4 bytes per pixel, 4093 to 4096 row bytes round to 4096 and become 4096 + 64 * 4 =
    // 4352.
    if (pitch == 0 || pitch % kPageBytes != 0)
        return pitch;
    return pitch + kKWPixelAlignment * std::max<Uint32>(bytesPerPixel, 1);
}

void* KWAllocPixels(Uint64 size)
{
    // Leaves room for alignment and keeps the cast below from cutting off a 64-bit size.
    if (size > std::numeric_limits<std::size_t>::max() - kKWPixelAlignment)
        return nullptr;
    return ::operator new (static_cast<std::size_t>(std::max<Uint64>(size, 1)),
                           std::align_val_t{kKWPixelAlignment}, std::nothrow);
}

void KWFreePixels(void* pixels)
{
    ::operator delete (pixels, std::align_val_t{kKWPixelAlignment}, std::nothrow);
}
