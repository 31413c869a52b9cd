/*
 * Keeps a surface's pixels in one memory block, described by an area that Lock copies out to the
 * caller. Create fills that area and Free empties it, while a lock count and a change count let
 * the holder follow use and writes.
 */
#include "resdb/cKWMemoryPixelSurface.h"

#include "resdb/KWPixelMemory.h"

#include <limits>
#include <new>

bool cKWMemoryPixelSurface::Create(Uint32 width, Uint32 height, const cKWPixelFormat& format)
{
    if (mbCreated || width == 0 || height == 0)
        return false;
    const bool placeholder =
        format.code == kKWPixelFormat_Display || format.code == kKWPixelFormat_Default16;
    const cKWPixelFormat resolved = placeholder ? cKWPixelFormat(mPlaceholderCode) : format;
    // The placeholder is resolved first because the row length depends on the bytes per pixel; a
    // row of 6 bytes takes 8.
    const Uint64 pitch = KWPixelPitch(static_cast<Uint64>(width) * resolved.GetBytesPerPixel(),
                                      resolved.GetBytesPerPixel());
    const Uint64 size = pitch * height;
    if (pitch == 0 || size > std::numeric_limits<Sint32>::max())
        return false;
    mpPixels.reset(static_cast<Uint8*>(KWAllocPixels(size)));
    if (!mpPixels)
        return false;
    mArea.pixels = mpPixels.get();
    mArea.pitch = static_cast<Sint32>(pitch);
    mArea.width = width;
    mArea.height = height;
    mArea.format = resolved;
    mbCreated = true;
    ++mChangeCount;
    return true;
}

void cKWMemoryPixelSurface::Free()
{
    mpPixels.reset();
    mArea = cKWPixelArea();
    mbCreated = false;
}

bool cKWMemoryPixelSurface::Lock(Uint32 flags, cKWPixelArea& area)
{
    if (!mbCreated)
        return false;
    ++mLockCount;
    mLastLockFlags = flags;
    if (flags & kKWPixelLockWrites)
        ++mChangeCount;
    area = mArea;
    return true;
}

void cKWMemoryPixelSurface::Unlock(Uint32)
{
    // An unmatched unlock is ignored; without the test the unsigned count would wrap from 0 to
    // 4294967295.
    if (mLockCount > 0)
        --mLockCount;
}
