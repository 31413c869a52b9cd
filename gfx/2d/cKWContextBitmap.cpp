/*
 * Turns bitmap calls into calls of a draw context on a wrapped bitmap, both handed over by Attach.
 * Fills, thin and thick lines and copies share one path: bind a target if there is none, push the
 * state, set clip and colour, draw, then pop and flush in _EndCall. Pixel reads go through the
 * surface description that the context gives out. Lock and Unlock count their nesting, and only
 * the outermost pair takes the context out of external access and back. Until Attach has
 * succeeded, drawing and locking do nothing.
 */
#include "gfx/2d/cKWContextBitmap.h"

#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cIKWBitmapTint.h"

#include <cstdlib>
#include <cstring>
#include <new>

cIKWUnknown* cKWContextBitmap::Create()
{
    return static_cast<cIKWContextBitmap*>(new (std::nothrow) cKWContextBitmap);
}

// Queries for other interfaces go to the wrapped bitmap and return before the AddRef here, because
// the pointer handed out then belongs to that object and not to this one. Before Attach they fail.
bool cKWContextBitmap::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWBitmapIID)
        *out = static_cast<cIKWBitmap*>(this);
    else if (iid == kKWContextBitmapIID)
        *out = static_cast<cIKWContextBitmap*>(this);
    else
        return mpBitmap && mpBitmap->QueryInterface(iid, out);
    AddRef();
    return true;
}

Uint32 cKWContextBitmap::Release()
{
    // Counts of 0 and 1 both end in deletion, so an object fresh from Create can be dropped with a
    // single Release, and the unsigned count never wraps below 0.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cKWContextBitmap::Lock(Uint32 flags)
{
    if (!mpContext)
        return false;
    if (mLockDepth == 0)
    {
        // Read before SetTarget and only at depth 0: a nested lock would see the state made by the
        // first one and lose the answer Unlock needs. A context without a target counts as
        // external, the state _Bind would have given it.
        mbUnlockToExternal = !mpContext->HasTarget() || mpContext->IsExternal();
        mpContext->SetTarget(mpBitmap);
        if (mpContext->IsExternal())
            mpContext->EndExternal();
    }
    KWSurfaceDesc desc;
    // Read-only access is requested unless the write flag is set. When no description is available
    // the lock still succeeds, with GetBits null and a pitch of 0, so callers have to test the
    // pointer.
    if (mpContext->GetTargetDesc(desc, (flags & kKWBitmapLockWrite) == 0))
    {
        mDesc.pixels = desc.pixels;
        mDesc.pitch = desc.pitch;
        mDesc.format = desc.format;
    }
    else
    {
        mDesc.pixels = nullptr;
        mDesc.pitch = 0;
    }
    ++mLockDepth;
    return true;
}

bool cKWContextBitmap::Unlock(Uint32)
{
    if (mLockDepth == 0)
        return false;
    if (--mLockDepth == 0 && mbUnlockToExternal)
        mpContext->BeginExternal();
    return true;
}

bool cKWContextBitmap::Clear(Uint32 color, const KWRect* clip)
{
    if (!mpContext)
        return false;
    _Bind();
    // The clip is narrowed after the push, so the pop in _EndCall takes it away again.
    mpContext->PushState();
    if (clip)
        mpContext->ClipToRect(*clip);
    mpContext->SetColor(0, ToARGB(color));
    mpContext->FillClipRect();
    _EndCall();
    return true;
}

bool cKWContextBitmap::FillRect(Uint32 color, Sint32 left, Sint32 top, Sint32 right, Sint32 bottom,
                                const KWRect* clip)
{
    const KWRect area{left, top, right, bottom};
    return FillRect(color, &area, clip);
}

bool cKWContextBitmap::FillRect(Uint32 color, const KWRect* area, const KWRect* clip)
{
    if (!mpContext || !area)
        return false;
    _Bind();
    mpContext->PushState();
    if (clip)
        mpContext->ClipToRect(*clip);
    mpContext->SetColor(0, ToARGB(color));
    mpContext->FillRect(*area);
    _EndCall();
    return true;
}

Uint32 cKWContextBitmap::GetPixel(Uint32 x, Uint32 y) const
{
    KWSurfaceDesc desc;
    if (!mpContext)
        return 0;
    _Bind();
    // The coordinates are tested against the description just fetched, not against mBounds, and
    // the byte count is limited to 4 because that is all value can hold.
    if (!mpContext->GetTargetDesc(desc, true) || !desc.pixels ||
        desc.bytesPerPixel < 1 || desc.bytesPerPixel > 4 || x >= desc.width || y >= desc.height)
        return 0;
    const Uint8* pixel = static_cast<const Uint8*>(desc.pixels) +
                         static_cast<std::ptrdiff_t>(y) * desc.pitch +
                         static_cast<std::ptrdiff_t>(x) * desc.bytesPerPixel;
    Uint32 value = 0;
    // Only the pixel's own bytes are copied and the rest of value stays 0: on a little-endian
    // machine the two bytes 34 12 read as 0x1234.
    std::memcpy(&value, pixel, desc.bytesPerPixel);
    return value;
}

void cKWContextBitmap::SetPixel(Uint32 x, Uint32 y, Uint32 value)
{
    if (!mpContext)
        return;
    _Bind();
    mpContext->SetColor(0, ToARGB(value));
    mpContext->DrawPoint(static_cast<Sint32>(x), static_cast<Sint32>(y));
    mpContext->Flush();
}

void cKWContextBitmap::SetColorKey(Uint32 key)
{
    mbColorKey = true;
    if (mpBitmap)
        mpBitmap->SetColorKey(key);
}

bool cKWContextBitmap::IsColorKeyPixel(Uint32 x, Uint32 y) const
{
    Uint32 key = 0;
    if (!mpContext || !mpBitmap || !mpBitmap->GetColorKey(key))
        return false;
    KWPoint origin;
    mpContext->GetOrigin(origin);
    // The sum is unsigned, so a negative position wraps to a huge one: x 2 with an origin of -5
    // gives 0xfffffffd, which the width test below refuses like any other position past the right
    // edge.
    const Uint32 px = x + static_cast<Uint32>(origin.x), py = y + static_cast<Uint32>(origin.y);
    if (px >= mDesc.width || py >= mDesc.height)
        return false;
    // The XOR leaves the bits that differ and the mask drops those outside the colour, so a pixel
    // differing only in the other bits still matches.
    return ((GetPixel(px, py) ^ key) & KWPixelFormatColorMask(mDesc.format)) == 0;
}

bool cKWContextBitmap::GetColorKey(Uint32& out) const
{
    return mpBitmap && mpBitmap->GetColorKey(out);
}

void cKWContextBitmap::ClearColorKey()
{
    mbColorKey = false;
    if (mpBitmap)
        mpBitmap->ClearColorKey();
}

bool cKWContextBitmap::DrawLine(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Uint32 color,
                                Sint32 width)
{
    if (!mpContext)
        return false;
    if (width < 0)
        return true;
    _Bind();
    mpContext->PushState();
    mpContext->SetColor(0, ToARGB(color));
    mpContext->SetLineWidth(static_cast<float>(width));
    if (width <= 1)
        mpContext->DrawLine(x0, y0, x1, y1);
    else
    {
        // The thick line grows from the given coordinates towards the right or downwards.
        const Sint64 h = (width - 1) / 2;
        // Held in 64 bits so that adding h cannot overflow for coordinates near the ends of the
        // 32-bit range.
        Sint64 fromX = x0, fromY = y0, toX = x1, toY = y1;
        // The shift goes across the line's longer direction, and an exact diagonal is shifted
        // down. With width 5, h is 2: a line from (0, 10) to (20, 10) is passed on at y 12, the
        // middle of rows 10 to 14.
        if (std::llabs(toX - fromX) >= std::llabs(toY - fromY))
        {
            fromY += h;
            toY += h;
        }
        else
        {
            fromX += h;
            toX += h;
        }
        const KWPoint2f segment[2] = {{static_cast<float>(fromX), static_cast<float>(fromY)},
                                      {static_cast<float>(toX), static_cast<float>(toY)}};
        mpContext->DrawPrimitives(kKWPrimitive_Lines, segment, 2);
    }
    _EndCall();
    return true;
}

bool cKWContextBitmap::Blit(cIKWBitmap* source, const KWRect* sourceArea,
                            const KWRect* destinationArea, const KWRect* clip)
{
    if (!mpContext || !source || !sourceArea || !destinationArea)
        return false;
    _Bind();
    mpContext->PushState();
    if (clip)
        mpContext->ClipToRect(*clip);
    SetTintFrom(source);
    // The source's right and bottom are ignored, so the copy is never scaled: a source left of 10
    // and a destination from 100 to 130 read columns 10 to 40.
    const KWRect from{sourceArea->left, sourceArea->top,
                      sourceArea->left + (destinationArea->right - destinationArea->left),
                      sourceArea->top + (destinationArea->bottom - destinationArea->top)};
    mpContext->DrawBitmap(source, from, *destinationArea);
    _EndCall();
    return true;
}

Uint32 cKWContextBitmap::MakeColor(Uint8 red, Uint8 green, Uint8 blue) const
{
    return KWMakeColor(mFormatCode, red, green, blue);
}

bool cKWContextBitmap::SplitColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) const
{
    // For a format without colour channels ToARGB gives 0, so the answer is still true, with all
    // three channels 0.
    const Uint32 argb = ToARGB(value);
    red = static_cast<Uint8>(argb >> 16);
    green = static_cast<Uint8>(argb >> 8);
    blue = static_cast<Uint8>(argb);
    return true;
}

Uint32 cKWContextBitmap::GetChangeCount() const
{
    return mpBitmap ? mpBitmap->GetChangeCount() : 0;
}

cIKWUnknown* cKWContextBitmap::GetCompanion() const
{
    return mpBitmap ? mpBitmap->GetCompanion() : nullptr;
}

bool cKWContextBitmap::SetCompanion(cIKWUnknown* companion)
{
    return mpBitmap && mpBitmap->SetCompanion(companion);
}

cIKW2DDrawContext* cKWContextBitmap::GetDrawContext()
{
    if (mpContext)
        _Bind();
    return mpContext;
}

cIKW2DDrawContext* cKWContextBitmap::BeginDraw()
{
    // Each BeginDraw needs its EndDraw, or the depth stays above 0 and the context is not returned
    // to external access. Before Attach the lock is refused and the result is null.
    Lock(kKWBitmapLockContext);
    return mpContext;
}

void cKWContextBitmap::EndDraw()
{
    Unlock(kKWBitmapLockContext);
}

bool cKWContextBitmap::Attach(cIKW2DDrawContext* context, cIKWBitmap* bitmap)
{
    if (!context || !bitmap)
        return false;
    mpContext = context;
    mpBitmap = bitmap;
    mBounds = *bitmap->GetBoundsRef();
    cKWPixelFormat format;
    bitmap->GetPixelFormat(format);
    mFormatCode = format.code;
    mDesc.width = bitmap->GetWidth();
    mDesc.height = bitmap->GetHeight();
    mDesc.bytesPerPixel = bitmap->GetBytesPerPixel();
    // Leaves the context without a target, so the first use binds the bitmap through _Bind or
    // Lock, which also settle external access.
    context->SetTarget(nullptr);
    return true;
}

void cKWContextBitmap::SyncBounds()
{
    if (!mpContext)
        return;
    mBounds = *mpBitmap->GetBoundsRef();
    // The target is cleared first so that the context is given the bitmap afresh after its bounds
    // changed. It ends in external access, as after _Bind.
    mpContext->SetTarget(nullptr);
    mpContext->SetTarget(mpBitmap);
    mpContext->BeginExternal();
}

void cKWContextBitmap::SetTintFrom(cIKWUnknown* object)
{
    if (!mpContext)
        return;
    cKWRefPtr<cIKWBitmapTint> tint;
    Uint8 red, green, blue, alpha;
    // Opaque white is the neutral factor when modulating. It is set explicitly for an object
    // without a tint, since the colour of an earlier call would otherwise carry over.
    if (KWQuery(object, kKWBitmapTintIID, tint.AsOutParam()) &&
        tint->GetTint(red, green, blue, alpha))
        mpContext->SetColor((static_cast<Uint32>(alpha) << 24) | (red << 16) | (green << 8) | blue);
    else
        mpContext->SetColor(0xffffffff);
}

Uint32 cKWContextBitmap::ToARGB(Uint32 value) const
{
    Uint8 red, green, blue;
    if (!KWSplitColor(mFormatCode, value, red, green, blue))
        return 0;
    return 0xff000000 | (red << 16) | (green << 8) | blue;
}

void cKWContextBitmap::_Bind() const
{
    // A target already set is left alone, so a drawing call made inside a lock does not put the
    // context back into external access.
    if (mpContext->HasTarget())
        return;
    mpContext->SetTarget(mpBitmap);
    mpContext->BeginExternal();
}

void cKWContextBitmap::_EndCall()
{
    mpContext->PopState();
    mpContext->Flush();
}
