#pragma once

#include "resdb/KWPixelMemory.h"
#include "resdb/cIKWPixelSurface.h"

#include <memory>
#include <optional>

// A surface whose pixels live in memory, laid out as the bitmaps of the graphics module: rows
// from the top, each padded to a multiple of 4 bytes (KWPixelPitch), their contents not cleared.
// Placeholder codes become the code given at construction; a surface whose pixels would exceed
// 32-bit sizes is not made.
class cKWMemoryPixelSurface final : public cIKWPixelSurface
{
public:
    explicit cKWMemoryPixelSurface(Uint32 placeholderCode = kKWPixelFormat_R5G6B5)
        : mPlaceholderCode(placeholderCode)
    {
    }

    bool Create(Uint32 width, Uint32 height, const cKWPixelFormat& format) override;
    void Free() override;
    bool IsCreated() const override { return mbCreated; }
    bool Lock(Uint32 flags, cKWPixelArea& area) override;
    void Unlock(Uint32 flags) override;
    void SetTransparentColor(Uint32 value) override { mTransparentColor = value; }

    const cKWPixelArea& GetArea() const { return mArea; }
    bool IsLocked() const { return mLockCount > 0; }
    Uint32 GetLastLockFlags() const { return mLastLockFlags; }
    // Advanced by every writing lock (kKWPixelLockWrites) and by making the pixels.
    Uint32 GetChangeCount() const { return mChangeCount; }
    std::optional<Uint32> GetTransparentColor() const { return mTransparentColor; }

private:
    Uint32 mPlaceholderCode;
    bool mbCreated = false;
    KWPixelsPtr mpPixels;
    cKWPixelArea mArea;
    Uint32 mLockCount = 0;
    Uint32 mLastLockFlags = 0;
    Uint32 mChangeCount = 0;
    std::optional<Uint32> mTransparentColor;
};
