#pragma once

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "util/cKWRefPtr.h"

// A bitmap that only a renderer can draw on, such as a driver's surface, behind the ordinary
// bitmap interface: fills, lines, pixels and copies become calls of a draw context bound to the
// wrapped bitmap. Outside a lock the context stays in external access, so the renderer does not
// keep the surface locked. Pixel values are in the wrapped bitmap's format; interfaces other than
// the two of its own are the wrapped bitmap's.
class cKWContextBitmap final : public cIKWBitmap, public cIKWContextBitmap
{
public:
    cKWContextBitmap() = default;
    cKWContextBitmap(const cKWContextBitmap&) = delete;
    cKWContextBitmap& operator=(const cKWContextBitmap&) = delete;

    // A new object with a count of 0, in its context-bitmap interface; null when it cannot be
    // made.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Made only by Attach.
    bool Create(Uint32, Uint32, cKWPixelFormat) override { return false; }
    bool Destroy() override { return true; }
    bool Invalidate() override { return false; }
    // Binds the context to the wrapped bitmap and takes the renderer's view of its pixels.
    bool Lock(Uint32 flags) override;
    // The last unlock returns the context to external access when it was so before the first
    // lock. An unlock without a lock is refused.
    bool Unlock(Uint32 flags) override;
    bool IsLocked() const override { return mLockDepth != 0; }
    Uint32 GetWidth() const override { return static_cast<Uint32>(mBounds.right - mBounds.left); }
    Uint32 GetHeight() const override { return static_cast<Uint32>(mBounds.bottom - mBounds.top); }
    void GetBounds(KWRect& out) const override { out = mBounds; }
    const KWRect* GetBoundsRef() const override { return &mBounds; }
    Uint32 GetImageSize() const override { return 0; }
    void GetPixelFormat(cKWPixelFormat* out) const override { *out = cKWPixelFormat(mFormatCode); }
    void GetPixelFormat(cKWPixelFormat& out) const override { out = cKWPixelFormat(mFormatCode); }
    Uint32 GetBitsPerPixel() const override { return mDesc.bytesPerPixel * 8; }
    Uint32 GetBytesPerPixel() const override { return mDesc.bytesPerPixel; }
    bool Clear(Uint32 color, const KWRect* clip) override;
    bool FillRect(Uint32 color, Sint32 left, Sint32 top, Sint32 right, Sint32 bottom,
                  const KWRect* clip) override;
    bool FillRect(Uint32 color, const KWRect* area, const KWRect* clip) override;
    // 0 outside the pixels or when the renderer shows none.
    Uint32 GetPixel(Uint32 x, Uint32 y) const override;
    void SetPixel(Uint32 x, Uint32 y, Uint32 value) override;
    void SetColorKey(Uint32 key) override;
    bool HasColorKey() const override { return mbColorKey; }
    // Measured from the context's origin.
    bool IsColorKeyPixel(Uint32 x, Uint32 y) const override;
    bool GetColorKey(Uint32& out) const override;
    void ClearColorKey() override;
    // A width above 1 covers the pixels from the given coordinates towards the right or
    // downwards, as the memory bitmap's thick lines do; a negative width draws nothing.
    bool DrawLine(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Uint32 color, Sint32 width) override;
    // Drawn at the destination area's size, modulated by the source's tint.
    bool Blit(cIKWBitmap* source, const KWRect* sourceArea, const KWRect* destinationArea,
              const KWRect* clip) override;
    Uint32 MakeColor(Uint8 red, Uint8 green, Uint8 blue) const override;
    bool SplitColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) const override;
    Uint32 MakeColorA(Uint8, Uint8, Uint8, Uint8) const override { return 0; }
    bool SplitColorA(Uint32, Uint8&, Uint8&, Uint8&, Uint8&) const override { return false; }
    // Valid while locked.
    void* GetBits() const override { return mDesc.pixels; }
    Uint32 GetPitch() const override { return static_cast<Uint32>(mDesc.pitch); }
    Uint32 GetChangeCount() const override;
    cIKWUnknown* GetCompanion() const override;
    bool SetCompanion(cIKWUnknown* companion) override;
    bool IsCreated() const override { return true; }

    cIKWBitmap* GetBitmap() override { return this; }
    cIKW2DDrawContext* GetDrawContext() override;
    cIKW2DDrawContext* BeginDraw() override;
    void EndDraw() override;
    bool Attach(cIKW2DDrawContext* context, cIKWBitmap* bitmap) override;
    void SyncBounds() override;
    void SetTintFrom(cIKWUnknown* object) override;

    // A pixel value of the wrapped bitmap's format as an opaque ARGB colour; 0 for a format
    // without colour channels.
    Uint32 ToARGB(Uint32 value) const;

private:
    ~cKWContextBitmap() override = default;

    // Binds the context to the wrapped bitmap, in external access, when it has no target yet:
    // every drawing call and read does, so a fresh bitmap draws into its own pixels rather
    // than into nothing.
    void _Bind() const;
    // Ends every drawing call: the state pushed first is popped and the renderer flushed.
    void _EndCall();

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKW2DDrawContext> mpContext;
    cKWRefPtr<cIKWBitmap> mpBitmap;
    KWRect mBounds;
    Sint32 mLockDepth = 0;
    Uint32 mFormatCode = 0;
    KWSurfaceDesc mDesc{nullptr, 0, 0, 0, 1, 0};
    bool mbColorKey = false;
    bool mbUnlockToExternal = false;
};
