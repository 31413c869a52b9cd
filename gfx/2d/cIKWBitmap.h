#pragma once

#include "resdb/cKWPixelFormat.h"
#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

constexpr Uint32 kKWBitmapIID = 0x20732180;
// The memory bitmap of the 2D module.
constexpr Uint32 kKWBitmapCID = 0xc470d325;

// Lock flags name what their unlock clears. A lock with kKWBitmapLockWrite changes the pixels
// and advances the change count.
constexpr Uint32 kKWBitmapLockWrite = 0x8000;
// A renderer holds its target with this lock, and the span renderer a source for one drawing call
// with the other.
constexpr Uint32 kKWBitmapLockRenderTarget = 0x8040;
constexpr Uint32 kKWBitmapLockRenderSource = 0x800;
// Drawing code holds a context bitmap with this lock.
constexpr Uint32 kKWBitmapLockContext = 0x8010;

// A rectangle of pixels in one of the pixel formats, with a lock count, an optional colour key
// and an optional companion. Rectangles have exclusive right and bottom; pixel values are in
// the bitmap's own format.
class cIKWBitmap : public cIKWUnknown
{
public:
    // False when created already or when width or height is 0. A placeholder code (1 or 3)
    // becomes a concrete one when the pixels are made.
    virtual bool Create(Uint32 width, Uint32 height, cKWPixelFormat format) = 0;
    virtual bool Destroy() = 0;
    virtual bool Invalidate() = 0;
    // False without pixels.
    virtual bool Lock(Uint32 flags) = 0;
    virtual bool Unlock(Uint32 flags) = 0;
    virtual bool IsLocked() const = 0;
    virtual Uint32 GetWidth() const = 0;
    virtual Uint32 GetHeight() const = 0;
    virtual void GetBounds(KWRect& out) const = 0;
    virtual const KWRect* GetBoundsRef() const = 0;
    // 0 without pixels.
    virtual Uint32 GetImageSize() const = 0;
    virtual void GetPixelFormat(cKWPixelFormat* out) const = 0;
    // The entry that callers use.
    virtual void GetPixelFormat(cKWPixelFormat& out) const = 0;
    virtual Uint32 GetBitsPerPixel() const = 0;
    virtual Uint32 GetBytesPerPixel() const = 0;
    virtual bool Clear(Uint32 color, const KWRect* clip) = 0;
    virtual bool FillRect(Uint32 color, Sint32 left, Sint32 top, Sint32 right, Sint32 bottom,
                          const KWRect* clip) = 0;
    // False when nothing of the area is left inside the bitmap and the clip.
    virtual bool FillRect(Uint32 color, const KWRect* area, const KWRect* clip) = 0;
    virtual Uint32 GetPixel(Uint32 x, Uint32 y) const = 0;
    virtual void SetPixel(Uint32 x, Uint32 y, Uint32 value) = 0;
    virtual void SetColorKey(Uint32 key) = 0;
    virtual bool HasColorKey() const = 0;
    // Compared under the format's colour mask.
    virtual bool IsColorKeyPixel(Uint32 x, Uint32 y) const = 0;
    // False without a key, leaving out untouched.
    virtual bool GetColorKey(Uint32& out) const = 0;
    virtual void ClearColorKey() = 0;
    // From (x0, y0) to (x1, y1) inclusive, width pixels thick.
    virtual bool DrawLine(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Uint32 color,
                          Sint32 width) = 0;
    // Copies the source area to the left and top of the destination area, converting the
    // pixels; the clip may be null.
    virtual bool Blit(cIKWBitmap* source, const KWRect* sourceArea, const KWRect* destinationArea,
                      const KWRect* clip) = 0;
    virtual Uint32 MakeColor(Uint8 red, Uint8 green, Uint8 blue) const = 0;
    virtual bool SplitColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) const = 0;
    virtual Uint32 MakeColorA(Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) const = 0;
    virtual bool SplitColorA(Uint32 value, Uint8& red, Uint8& green, Uint8& blue,
                             Uint8& alpha) const = 0;
    // Null without pixels.
    virtual void* GetBits() const = 0;
    virtual Uint32 GetPitch() const = 0;
    // Advanced whenever the pixels may have changed.
    virtual Uint32 GetChangeCount() const = 0;
    // No reference added.
    virtual cIKWUnknown* GetCompanion() const = 0;
    // Drops the current companion and offers the bitmap to the new one, which is kept when it
    // takes it.
    virtual bool SetCompanion(cIKWUnknown* companion) = 0;
    virtual bool IsCreated() const = 0;
};
