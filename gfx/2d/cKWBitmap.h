#pragma once

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cIKWBitmapTint.h"
#include "gfx/platform/cIKWTiledTexture.h"
#include "util/cKWRefPtr.h"

// The in-memory image: pixels in one of the pixel formats, rows from the top, each padded to a
// multiple of 4 bytes. It owns its pixels and holds a reference to its companion. The graphics
// drivers' display bitmap derives from it, replacing some slots and keeping the rest.
class cKWBitmap : public cIKWBitmap, public cIKWBitmapTint
{
public:
    cKWBitmap() = default;
    cKWBitmap(const cKWBitmap&) = delete;
    cKWBitmap& operator=(const cKWBitmap&) = delete;
    ~cKWBitmap() override;

    // A new bitmap with a count of 0, in its base interface; null when it cannot be made.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // A size whose pitch or image size would not fit in 32 bits is refused as well.
    bool Create(Uint32 width, Uint32 height, cKWPixelFormat format) override;
    bool Destroy() override;
    bool Invalidate() override;
    bool Lock(Uint32 flags) override;
    bool Unlock(Uint32 flags) override;
    bool IsLocked() const override { return mLockCount != 0; }
    Uint32 GetWidth() const override { return static_cast<Uint32>(mBounds.right); }
    Uint32 GetHeight() const override { return static_cast<Uint32>(mBounds.bottom); }
    void GetBounds(KWRect& out) const override { out = mBounds; }
    const KWRect* GetBoundsRef() const override { return &mBounds; }
    Uint32 GetImageSize() const override;
    void GetPixelFormat(cKWPixelFormat* out) const override { *out = mFormat; }
    void GetPixelFormat(cKWPixelFormat& out) const override { out = mFormat; }
    Uint32 GetBitsPerPixel() const override { return mFormat.bits; }
    Uint32 GetBytesPerPixel() const override { return mFormat.bits / 8; }
    bool Clear(Uint32 color, const KWRect* clip) override;
    bool FillRect(Uint32 color, Sint32 left, Sint32 top, Sint32 right, Sint32 bottom,
                  const KWRect* clip) override;
    // Without pixels nothing is written.
    bool FillRect(Uint32 color, const KWRect* area, const KWRect* clip) override;
    // Coordinates outside the bitmap, or a bitmap without pixels, read 0 and write nothing.
    Uint32 GetPixel(Uint32 x, Uint32 y) const override;
    void SetPixel(Uint32 x, Uint32 y, Uint32 value) override;
    void SetColorKey(Uint32 key) override;
    bool HasColorKey() const override { return (mFlags & kColorKeySet) != 0; }
    bool IsColorKeyPixel(Uint32 x, Uint32 y) const override;
    bool GetColorKey(Uint32& out) const override;
    void ClearColorKey() override;
    // A width below 1 draws nothing.
    bool DrawLine(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Uint32 color, Sint32 width) override;
    // Only the part of the source area inside the source bitmap is read.
    bool Blit(cIKWBitmap* source, const KWRect* sourceArea, const KWRect* destinationArea,
              const KWRect* clip) override;
    Uint32 MakeColor(Uint8 red, Uint8 green, Uint8 blue) const override;
    bool SplitColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) const override;
    Uint32 MakeColorA(Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) const override;
    bool SplitColorA(Uint32 value, Uint8& red, Uint8& green, Uint8& blue,
                     Uint8& alpha) const override;
    void* GetBits() const override { return mpPixels; }
    Uint32 GetPitch() const override { return mPitch; }
    Uint32 GetChangeCount() const override { return mChangeCount; }
    cIKWUnknown* GetCompanion() const override;
    // The companion must take the bitmap as the source of its tiled texture; a null one only
    // drops the current companion.
    bool SetCompanion(cIKWUnknown* companion) override;
    bool IsCreated() const override { return mbCreated; }

    bool SetTint(Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) override;
    bool GetTint(Uint8& red, Uint8& green, Uint8& blue, Uint8& alpha) const override;

    // Clips area to the target's bounds, left and top against 0, and then to the clip when one
    // is given, moving the same edges of follower by the same amounts. False when nothing is
    // left.
    virtual bool ClipBlitRects(cIKWBitmap* target, KWRect& follower, KWRect& area,
                               const KWRect* clip);
    // A failed allocation leaves no pixels.
    virtual bool AllocatePixels();
    virtual bool DoAllocatePixels();
    virtual bool FreePixels();
    // Replaces a placeholder code by the display's format, or 5 without a graphics system.
    virtual void ResolvePixelFormat();
    // Copies an area already clipped to this bitmap. Without pixels on either side nothing is
    // copied and the answer is true.
    virtual bool BlitClipped(cIKWBitmap* source, const KWRect* sourceArea,
                             const KWRect* destinationArea);

protected:
    static constexpr Uint32 kColorKeySet = 2;
    static constexpr Uint32 kNoTint = 0xffffffff;

    bool mbCreated = false;
    cKWPixelFormat mFormat{kKWPixelFormat_Default16};
    KWRect mBounds;
    Uint32 mColorKey = 0;
    Uint32 mFlags = 0;
    Uint32 mRefCount = 0;
    Uint32 mChangeCount = 0;
    Uint32 mTint = kNoTint;
    Uint16 mLockCount = 0;
    Uint8 mBytesPerPixel = 0;
    Uint8* mpPixels = nullptr;
    Uint32 mPitch = 0;
    Uint32 mLockFlags = 0;
    cKWRefPtr<cIKWTiledTexture> mpCompanion;

private:
    bool _HasPixel(Uint32 x, Uint32 y) const;
    Uint8* _PixelAt(Uint32 x, Uint32 y) const;
    void _PutPoint(Sint32 x, Sint32 y, Sint32 stepX, Sint32 stepY, Uint32 color, Sint32 width);
};
