/*
 * Keeps a block of pixels with its format, bounds and row pitch, and reads, fills, draws and
 * copies in it. Create settles the format first, then checks the sizes and allocates, because the
 * sizes depend on the format's depth. Fills and copies cut their rectangles through ClipBlitRects
 * before any row is touched, as the loops beneath write unchecked. A write lock, a fill, a copy
 * and a new allocation each advance mChangeCount. A bitmap can exist without pixels, so methods
 * that touch memory test mpPixels first.
 */
#include "gfx/2d/cKWBitmap.h"

#include "gfx/2d/KWBitmapCopy.h"
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/blit/KWSpanPixels.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/platform/cIKWTiledTexture.h"
#include "resdb/KWPixelMemory.h"
#include "util/PXMemFill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace
{

// A display deeper than this gets 32-bit bitmaps, any other 16-bit ones with alpha.
constexpr Uint32 kBitmapDeepDisplayBits = 16;
// The low six bits of the layout flags carry the display's depth. The request bit lies just above
// them, so it is not counted as depth.
constexpr Uint32 kBitmapLayoutDepthMask = 0x3f;
constexpr Uint32 kBitmapLayoutRequest = 0x40;

constexpr Uint64 kBitmapMaxSigned = std::numeric_limits<Sint32>::max();
constexpr Uint64 kBitmapMaxUnsigned = std::numeric_limits<Uint32>::max();

Uint64 _BitmapRowPadded(Uint64 width)
{
    // Rounds up to a multiple of four pixels, not bytes: 5 becomes 8, and 8 stays 8.
    return (width + 3) & ~Uint64{3};
}

// The pixel value written into count pixels of a row by fills and thick lines: 8, 16 and 32 bits
// only; other depths are left alone.
void _BitmapFillRow(Uint8* row, Uint32 bits, Uint32 color, Uint32 count)
{
    if (bits == 16)
        PXFill16(reinterpret_cast<Uint16*>(row), static_cast<Uint16>(color), count);
    else if (bits == 8)
        PXMemSet(row, static_cast<Uint8>(color), count);
    else if (bits == 32)
        PXMemSet32(reinterpret_cast<Uint32*>(row), color, count);
}

// Zero counts as positive, but DrawLine has dealt with level and upright lines before it asks.
Sint32 _BitmapSign(Sint32 value)
{
    return value < 0 ? -1 : 1;
}

} // namespace

cKWBitmap::~cKWBitmap()
{
    FreePixels();
    mbCreated = false;
}

cIKWUnknown* cKWBitmap::Create()
{
    return static_cast<cIKWBitmap*>(new (std::nothrow) cKWBitmap);
}

bool cKWBitmap::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWBitmapIID)
        *out = static_cast<cIKWBitmap*>(this);
    else if (iid == kKWBitmapTintIID)
        *out = static_cast<cIKWBitmapTint*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cKWBitmap::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWBitmap::Release()
{
    // A count of 0 is treated like 1, so the count cannot wrap below zero and a new object that
    // was never referenced can be released directly.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cKWBitmap::Create(Uint32 width, Uint32 height, cKWPixelFormat format)
{
    // A bitmap that is already made must go through Destroy before it can be made again.
    if (mbCreated || width == 0 || height == 0)
        return false;
    // The format and bounds are set before the checks because ResolvePixelFormat and
    // AllocatePixels work on the members. The old values are kept so that each failure below can
    // put them back.
    const cKWPixelFormat oldFormat = mFormat;
    const KWRect oldBounds = mBounds;
    mFormat = format;
    mBounds = {0, 0, static_cast<Sint32>(width), static_cast<Sint32>(height)};
    ResolvePixelFormat();
    // The bounds are signed, and copies walk rows by a signed pitch.
    const Uint64 bytes = mFormat.bits / 8;
    // The sizes are worked out in 64 bits so that too large a request is seen instead of wrapping.
    // At 4 bytes per pixel, 40000 by 30000 needs 4,800,000,000 bytes, more than 32 bits hold, and
    // is refused.
    const Uint64 pitch = KWPixelPitch(width * bytes, static_cast<Uint32>(bytes));
    const Uint64 imageSize = _BitmapRowPadded(width) * bytes * height;
    if (width > kBitmapMaxSigned || height > kBitmapMaxSigned || pitch > kBitmapMaxSigned ||
        imageSize > kBitmapMaxUnsigned)
    {
        mFormat = oldFormat;
        mBounds = oldBounds;
        return false;
    }
    // Without its pixels the bitmap is not made: a caller told so can do without it.
    if (!AllocatePixels())
    {
        mFormat = oldFormat;
        mBounds = oldBounds;
        return false;
    }
    mbCreated = true;
    return true;
}

bool cKWBitmap::Destroy()
{
    // The format, bounds and companion stay as they are; only the pixels go, and Create may be
    // called again.
    FreePixels();
    mbCreated = false;
    return true;
}

bool cKWBitmap::Invalidate()
{
    return Destroy();
}

bool cKWBitmap::Lock(Uint32 flags)
{
    if (!mpPixels)
        return false;
    // The change is counted when the lock is taken, before the caller has written anything.
    if (flags & kKWBitmapLockWrite)
        ++mChangeCount;
    mLockFlags |= flags;
    ++mLockCount;
    return true;
}

bool cKWBitmap::Unlock(Uint32 flags)
{
    mLockFlags &= ~flags;
    // An unlock without a lock leaves the count at 0 instead of wrapping it.
    if (mLockCount > 0)
        --mLockCount;
    return true;
}

Uint32 cKWBitmap::GetImageSize() const
{
    if (!mpPixels)
        return 0;
    // Counted from the width rounded up to four pixels, not from mPitch: 5 pixels of 2 bytes in 10
    // rows give 8 * 2 * 10 = 160. The cast loses nothing, as Create refuses sizes beyond 32 bits.
    return static_cast<Uint32>(_BitmapRowPadded(GetWidth()) * GetBytesPerPixel() * GetHeight());
}

bool cKWBitmap::Clear(Uint32 color, const KWRect* clip)
{
    return FillRect(color, GetBoundsRef(), clip);
}

bool cKWBitmap::FillRect(Uint32 color, Sint32 left, Sint32 top, Sint32 right, Sint32 bottom,
                         const KWRect* clip)
{
    const KWRect area{left, top, right, bottom};
    return FillRect(color, &area, clip);
}

bool cKWBitmap::FillRect(Uint32 color, const KWRect* area, const KWRect* clip)
{
    if (!area)
        return false;
    // Clipping changes its rectangles in place, so the caller's area is copied first.
    KWRect clipped = *area;
    // Only the area's size matters to the follower; taken modulo 2^32 like the bounds' words.
    KWRect follower{
        0, 0,
        static_cast<Sint32>(static_cast<Uint32>(area->right) - static_cast<Uint32>(area->left)),
        static_cast<Sint32>(static_cast<Uint32>(area->bottom) - static_cast<Uint32>(area->top))};
    if (!ClipBlitRects(this, follower, clipped, clip))
        return false;
    if (mpPixels)
    {
        const auto count = static_cast<Uint32>(clipped.right - clipped.left);
        // The right and bottom edges are exclusive: left 2 and right 5 fill the three pixels 2, 3
        // and 4.
        for (Sint32 y = clipped.top; y < clipped.bottom; ++y)
            _BitmapFillRow(_PixelAt(static_cast<Uint32>(clipped.left), static_cast<Uint32>(y)),
                           mFormat.bits, color, count);
    }
    ++mChangeCount;
    return true;
}

bool cKWBitmap::_HasPixel(Uint32 x, Uint32 y) const
{
    // A negative coordinate cast to unsigned becomes a huge one and fails the same comparison.
    return mpPixels && mBytesPerPixel != 0 && x < GetWidth() && y < GetHeight();
}

Uint8* cKWBitmap::_PixelAt(Uint32 x, Uint32 y) const
{
    // Does not check its arguments; callers must have clipped or called _HasPixel. The factors are
    // widened before the multiplication. With a pitch of 16 and 2 bytes per pixel, x 3 and y 2
    // give 32 + 6 = 38.
    return mpPixels + static_cast<std::size_t>(y) * mPitch +
           static_cast<std::size_t>(x) * mBytesPerPixel;
}

Uint32 cKWBitmap::GetPixel(Uint32 x, Uint32 y) const
{
    // The 0 returned outside the bitmap cannot be told from a pixel whose value is 0.
    if (!_HasPixel(x, y))
        return 0;
    const Uint8* at = _PixelAt(x, y);
    switch (mBytesPerPixel)
    {
        case 2:
            return KWLoadPixel<2>(at);
        case 3:
            // The lowest byte comes first: 0x11, 0x22, 0x33 read as 0x332211. SetPixel writes them
            // in the same order.
            return at[0] | (at[1] << 8) | (at[2] << 16);
        case 4:
            return KWLoadPixel<4>(at);
        default:
            return at[0];
    }
}

void cKWBitmap::SetPixel(Uint32 x, Uint32 y, Uint32 value)
{
    if (!_HasPixel(x, y))
        return;
    Uint8* at = _PixelAt(x, y);
    switch (mBytesPerPixel)
    {
        case 2:
            KWStorePixel<2>(at, value);
            break;
        case 3:
            at[0] = static_cast<Uint8>(value);
            at[1] = static_cast<Uint8>(value >> 8);
            at[2] = static_cast<Uint8>(value >> 16);
            break;
        case 4:
            KWStorePixel<4>(at, value);
            break;
        default:
            at[0] = static_cast<Uint8>(value);
            break;
    }
}

void cKWBitmap::SetColorKey(Uint32 key)
{
    mColorKey = key;
    // A flag records that a key is set, so every value, 0 included, can serve as a key.
    mFlags |= kColorKeySet;
    if (mpCompanion)
        mpCompanion->SetDirty();
}

bool cKWBitmap::IsColorKeyPixel(Uint32 x, Uint32 y) const
{
    // The bounds are tested here because GetPixel returns 0 outside them, which would match a key
    // of 0.
    if (!HasColorKey() || x >= GetWidth() || y >= GetHeight())
        return false;
    const Uint32 mask = KWPixelFormatColorMask(mFormat.code);
    // Both sides are masked, so bits outside the mask cannot prevent a match: under 0x00ffffff,
    // the pixel 0xff00ff00 matches the key 0x0000ff00.
    return (GetPixel(x, y) & mask) == (mColorKey & mask);
}

bool cKWBitmap::GetColorKey(Uint32& out) const
{
    // Without a key, out keeps the value it had.
    if (!HasColorKey())
        return false;
    out = mColorKey;
    return true;
}

void cKWBitmap::ClearColorKey()
{
    mFlags &= ~kColorKeySet;
    if (mpCompanion)
        mpCompanion->SetDirty();
}

bool cKWBitmap::DrawLine(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Uint32 color, Sint32 width)
{
    if (width < 1)
        return true;
    // The end points are kept where a square of width pixels still fits.
    const Sint64 right = static_cast<Sint64>(GetWidth()) - width;
    const Sint64 bottom = static_cast<Sint64>(GetHeight()) - width;
    // In a bitmap 10 wide, a line of width 3 is clipped at x 7, where its square covers 7 to 9. A
    // width greater than the bitmap makes a limit negative, and nothing is drawn.
    if (right < 0 || bottom < 0 ||
        !PXClipLine(&x0, &y0, &x1, &y1, 0, 0, static_cast<Sint32>(right),
                    static_cast<Sint32>(bottom)))
        return true;
    if (y0 == y1)
    {
        // The 1 is added because FillRect excludes its right edge while the line includes its end
        // point. Both straight cases grow right or down by the width, whichever way the line runs.
        FillRect(color, std::min(x0, x1), y0, std::max(x0, x1) + 1, y0 + width, nullptr);
        return true;
    }
    if (x0 == x1)
    {
        FillRect(color, x0, std::min(y0, y1), x0 + width, std::max(y0, y1) + 1, nullptr);
        return true;
    }
    // FillRect tests for pixels itself; the loop below writes to memory directly and needs the
    // test here.
    if (!mpPixels)
        return true;
    const Sint32 stepX = _BitmapSign(x1 - x0), stepY = _BitmapSign(y1 - y0);
    const Sint64 dx = std::abs(static_cast<Sint64>(x1) - x0);
    const Sint64 dy = std::abs(static_cast<Sint64>(y1) - y0);
    const bool alongX = dx >= dy;
    const Sint64 major = alongX ? dx : dy, minor = alongX ? dy : dx;
    // The error is doubled to stay in whole numbers. From (0,0) to (4,2), major is 4, minor 2 and
    // the error starts at 0. The points are (0,0), (1,1), (2,1), (3,2) and (4,2), with the error
    // alternating between 0 and -4.
    Sint64 error = 2 * minor - major;
    Sint32 x = x0, y = y0;
    // Both end points are drawn, so there are major + 1 points. The step after the last one leaves
    // the line but is not drawn.
    for (Sint64 point = 0; point <= major; ++point)
    {
        _PutPoint(x, y, stepX, stepY, color, width);
        if (error < 0)
        {
            (alongX ? x : y) += alongX ? stepX : stepY;
            error += 2 * minor;
        }
        else
        {
            x += stepX;
            y += stepY;
            error += 2 * (minor - major);
        }
    }
    return true;
}

void cKWBitmap::_PutPoint(Sint32 x, Sint32 y, Sint32 stepX, Sint32 stepY, Uint32 color,
                          Sint32 width)
{
    // A single pixel is written without a bounds check, relying on DrawLine's clipping. It also
    // covers 24 bits, which _BitmapFillRow leaves alone.
    if (width == 1)
    {
        Uint8* at = _PixelAt(static_cast<Uint32>(x), static_cast<Uint32>(y));
        switch (mFormat.bits)
        {
            case 8:
                KWStorePixel<1>(at, color);
                break;
            case 16:
                KWStorePixel<2>(at, color);
                break;
            case 24:
                at[0] = static_cast<Uint8>(color);
                at[1] = static_cast<Uint8>(color >> 8);
                at[2] = static_cast<Uint8>(color >> 16);
                break;
            case 32:
                KWStorePixel<4>(at, color);
                break;
            default:
                break;
        }
        return;
    }
    // A square that extends from the point in the line's direction, cut at the bitmap's edges.
    const Sint32 w = static_cast<Sint32>(GetWidth()), h = static_cast<Sint32>(GetHeight());
    // Going left, the square ends at x: for x 5 and width 3 it covers columns 3 to 5. For x 1 the
    // left edge is held at 0 and only x + 1 = 2 columns remain.
    const Sint32 left = stepX > 0 ? x : std::max(0, x - width + 1);
    const Sint32 columns = stepX > 0 ? std::min(width, w - x) : std::min(width, x + 1);
    const Sint32 top = stepY > 0 ? y : y - width + 1;
    // Going up, top can be negative, so rows outside the bitmap are skipped one by one.
    for (Sint32 row = top; row < top + width; ++row)
        if (row >= 0 && row < h)
            _BitmapFillRow(_PixelAt(static_cast<Uint32>(left), static_cast<Uint32>(row)),
                           mFormat.bits, color, static_cast<Uint32>(columns));
}

Uint32 cKWBitmap::MakeColor(Uint8 red, Uint8 green, Uint8 blue) const
{
    return KWMakeColor(mFormat.code, red, green, blue);
}

bool cKWBitmap::SplitColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) const
{
    return KWSplitColor(mFormat.code, value, red, green, blue);
}

Uint32 cKWBitmap::MakeColorA(Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) const
{
    return KWMakeColorA(mFormat.code, red, green, blue, alpha);
}

bool cKWBitmap::SplitColorA(Uint32 value, Uint8& red, Uint8& green, Uint8& blue, Uint8& alpha) const
{
    return KWSplitColorA(mFormat.code, value, red, green, blue, alpha);
}

cIKWUnknown* cKWBitmap::GetCompanion() const
{
    return mpCompanion.get();
}

bool cKWBitmap::SetCompanion(cIKWUnknown* companion)
{
    // The old companion is dropped first, so a call that fails leaves the bitmap with none.
    mpCompanion.Reset();
    cIKWTiledTexture* texture = nullptr;
    if (!KWQuery(companion, kKWTiledTextureIID, &texture))
        return false;
    cKWRefPtr<cIKWTiledTexture> held;
    // The queried reference passes to held, which releases it if the texture refuses this bitmap
    // as its source.
    held.Attach(texture);
    if (!held->SetSource(this))
        return false;
    mpCompanion = held;
    return true;
}

bool cKWBitmap::SetTint(Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha)
{
    // Red sits in the lowest byte and alpha in the highest: 0x10, 0x20, 0x30, 0x40 pack to
    // 0x40302010.
    mTint = red | (green << 8) | (blue << 16) | (static_cast<Uint32>(alpha) << 24);
    return true;
}

bool cKWBitmap::GetTint(Uint8& red, Uint8& green, Uint8& blue, Uint8& alpha) const
{
    // A packed value equal to kNoTint reads as no tint, and the outputs stay unwritten.
    if (mTint == kNoTint)
        return false;
    red = static_cast<Uint8>(mTint);
    green = static_cast<Uint8>(mTint >> 8);
    blue = static_cast<Uint8>(mTint >> 16);
    alpha = static_cast<Uint8>(mTint >> 24);
    return true;
}

bool cKWBitmap::AllocatePixels()
{
    if (DoAllocatePixels())
        return true;
    // A null pointer is how the other methods know that there are no pixels.
    mpPixels = nullptr;
    return false;
}

bool cKWBitmap::DoAllocatePixels()
{
    // Returns at once if the format no longer has one of the two display codes, as after Create's
    // own call.
    ResolvePixelFormat();
    const Uint32 bytes = mFormat.bits / 8;
    const auto pitch = static_cast<Uint32>(KWPixelPitch(Uint64{GetWidth()} * bytes, bytes));
    const Uint64 size = Uint64{pitch} * GetHeight();
    // A format without whole bytes per pixel has no pixels to hold.
    if (size == 0)
        return false;
    void* pixels = KWAllocPixels(size);
    if (!pixels)
        return false;
    // New pixels start black and clear: a window's picture drawn with less than full cover
    // blends with them, and memory left from before showed through as noise.
    std::memset(pixels, 0, size);
    // The pitch and pixel size are set only once the memory is there, so they describe the block
    // in mpPixels.
    mpPixels = static_cast<Uint8*>(pixels);
    mPitch = pitch;
    mBytesPerPixel = static_cast<Uint8>(bytes);
    ++mChangeCount;
    return true;
}

bool cKWBitmap::FreePixels()
{
    KWFreePixels(mpPixels);
    // Clearing the pointer keeps later calls off the freed block. The pitch and pixel size keep
    // their values, so they do not tell whether pixels exist.
    mpPixels = nullptr;
    return true;
}

void cKWBitmap::ResolvePixelFormat()
{
    // Only these two codes stand for a format still to be chosen; any other is kept as given.
    if (mFormat.code != kKWPixelFormat_Display && mFormat.code != kKWPixelFormat_Default16)
        return;
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    // The choice falls in three steps: R5G6B5 without a graphic system, a format by display depth
    // if the system has a driver host, and otherwise the system's own pixel format.
    if (!system)
    {
        mFormat = cKWPixelFormat(kKWPixelFormat_R5G6B5);
        return;
    }
    cIKWGraphicDriverHost* host = nullptr;
    if (KWQuery(system, kKWGraphicDriverHostIID, &host))
    {
        cKWRefPtr<cIKWGraphicDriverHost> held;
        held.Attach(host);
        KWDisplayPixelLayout layout;
        // The flags go in as a request and are read back as the answer: a depth of 32 gives
        // A8R8G8B8, a depth of 16 gives A4R4G4B4.
        layout.flags = kBitmapLayoutRequest;
        held->GetDisplayPixelLayout(layout);
        mFormat = cKWPixelFormat((layout.flags & kBitmapLayoutDepthMask) > kBitmapDeepDisplayBits
                                     ? kKWPixelFormat_A8R8G8B8
                                     : kKWPixelFormat_A4R4G4B4);
        return;
    }
    system->GetPixelFormat(&mFormat);
}

bool cKWBitmap::ClipBlitRects(cIKWBitmap* target, KWRect& follower, KWRect& area,
                              const KWRect* clip)
{
    // What is cut from the area is cut from the follower too, so the two stay matched.
    return PXClipBlitRect(*target->GetBoundsRef(), follower, area, clip);
}

bool cKWBitmap::Blit(cIKWBitmap* source, const KWRect* sourceArea, const KWRect* destinationArea,
                     const KWRect* clip)
{
    if (!source || !sourceArea || !destinationArea)
        return false;
    KWRect from = *sourceArea;
    // Only the left and top of the destination are used; the size comes from the source, so
    // nothing is scaled.
    KWRect to{destinationArea->left, destinationArea->top,
              destinationArea->left + (from.right - from.left),
              destinationArea->top + (from.bottom - from.top)};
    // Nothing outside the source is read: what lies beyond its bounds is cut off, and the
    // destination with it.
    if (!PXClipBlitRect(*source->GetBoundsRef(), to, from, nullptr))
        return false;
    // The second cut swaps the roles. Ten columns placed at 95 in a bitmap 100 wide shrink to 95
    // to 100, and the source shrinks to its first five columns.
    if (!ClipBlitRects(this, from, to, clip))
        return false;
    return BlitClipped(source, &from, &to);
}

bool cKWBitmap::BlitClipped(cIKWBitmap* source, const KWRect* sourceArea,
                            const KWRect* destinationArea)
{
    ++mChangeCount;
    cKWPixelFormat sourceFormat;
    source->GetPixelFormat(sourceFormat);
    auto destinationPitch = static_cast<Sint32>(GetPitch());
    auto sourcePitch = static_cast<Sint32>(source->GetPitch());
    const auto width = static_cast<Uint32>(destinationArea->right - destinationArea->left);
    const auto height = static_cast<Uint32>(destinationArea->bottom - destinationArea->top);
    const KWCopyRoutinePair* routines = KWGetCopyRoutines(mFormat.code, sourceFormat.code);
    auto* to = static_cast<Uint8*>(GetBits());
    auto* from = static_cast<Uint8*>(source->GetBits());
    const Uint32 toBytes = KWCopyBytesPerPixel(mFormat.code);
    const Uint32 fromBytes = KWCopyBytesPerPixel(sourceFormat.code);
    // A routine reads and writes whole pixels of its formats; a bitmap whose depth does not
    // match its code is not copied.
    if (!to || !from || !routines || toBytes != GetBytesPerPixel() ||
        fromBytes != source->GetBytesPerPixel())
        return true;
    Sint64 toRow = destinationArea->top, fromRow = sourceArea->top;
    const bool sameBitmap = source == static_cast<cIKWBitmap*>(this);
    // Moving rows 0 to 3 down to rows 2 to 5 from the top would overwrite row 2 before it was
    // read. Upward moves and separate bitmaps can go from the top.
    if (sameBitmap && sourceArea->top < destinationArea->bottom &&
        destinationArea->top < sourceArea->bottom && sourceArea->top < destinationArea->top)
    {
        // Rows move down over themselves: copy from the last row up.
        toRow += height - 1;
        fromRow += height - 1;
        destinationPitch = -destinationPitch;
        sourcePitch = -sourcePitch;
    }
    // The start is found with GetPitch because the local pitches may be negative by now. For a
    // copy from the bottom, it is the last row, from which the negative pitch walks up.
    to += destinationArea->left * static_cast<Sint64>(toBytes) +
          toRow * static_cast<Sint64>(GetPitch());
    from += sourceArea->left * static_cast<Sint64>(fromBytes) +
            fromRow * static_cast<Sint64>(source->GetPitch());
    KWSpanBlitParams params;
    // The key decides which routine of the pair runs, and it is masked to the source format's
    // color bits, as in IsColorKeyPixel.
    const bool keyed = source->GetColorKey(params.key);
    params.key &= KWPixelFormatColorMask(sourceFormat.code);
    params.keyFlag = keyed;
    // Both descriptions cover just the clipped area: their pointers are at the first row to copy,
    // not at the bitmap's origin.
    const KWSurfaceDesc destination{to, destinationPitch, width, height, mFormat.code, toBytes};
    const KWSurfaceDesc sourceDesc{from, sourcePitch, width, height, sourceFormat.code, fromBytes};
    (keyed ? routines->keyed : routines->plain)(width, height, destination, sourceDesc, params);
    return true;
}
