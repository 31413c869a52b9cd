/*
 * Draws solid, gradient and bitmap spans, and antialiased polygons, onto a locked target bitmap.
 * SetTarget picks a blitter for the target's pixel layout, the setters store drawing state, and
 * DrawSpans turns that state into one blitter call. SetColors converts colours for the target set
 * at that moment, so the target has to come first. A source bitmap is locked just for the length
 * of a draw. Polygons bypass the blitter: they are scan converted at eight times their size,
 * gathered into coverage per pixel and blended through the bitmap's own pixel methods.
 */
#include "gfx/blit/cKWSpanRenderer.h"

#include "gfx/blit/cKWSpanBlitter1555.h"
#include "gfx/blit/cKWSpanBlitter4444.h"
#include "gfx/blit/cKWSpanBlitter565.h"
#include "gfx/blit/cKWSpanBlitter8888.h"
#include "gfx/blit/cKWSpanBlitterA8.h"
#include "util/PXScanConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace
{

// A scale of 1 in 16.16. SetSource treats a bitmap as unscaled when both rounded scales equal it.
constexpr Sint32 kRendererFixedOne = 0x10000;
// Full intensity of a gradient channel in 16.16: 255 x 65536.
constexpr double kRendererGradientScale = 16711680.0;
// Polygon vertices in eighths of a pixel must fit the coverage spans' 16-bit columns.
constexpr float kRendererPolygonLimit = 32767.0f;

// A whole number as a 32-bit integer; false for NaN, infinities and values out of range.
bool _RendererToSint32(double whole, Sint32& out)
{
    // The test is written as a negation because NaN fails both comparisons and must be refused
    // too. Converting such a value to an integer would be undefined.
    if (!(whole >= -2147483648.0 && whole < 2147483648.0))
        return false;
    out = static_cast<Sint32>(whole);
    return true;
}

// Rounded to the nearest whole number, ties to even.
bool _RendererRound(float value, Sint32& out)
{
    return _RendererToSint32(std::nearbyint(value), out);
}

bool _RendererCeil(float value, Sint32& out)
{
    return _RendererToSint32(std::ceil(value), out);
}

// Truncated towards zero into the 32-bit range; NaN gives 0.
Sint32 _RendererClampToSint32(long double value)
{
    // NaN has to go first, as clamping does not remove it and the cast below would be undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<Sint32>(std::clamp<long double>(value, std::numeric_limits<Sint32>::min(),
                                                       std::numeric_limits<Sint32>::max()));
}

// A gradient value in 16.16, rounded to float and then to the nearest whole number.
Sint32 _RendererGradientFixed(float value)
{
    // 1.0 gives 16711680, which is 255 in 16.16, and 0.5 gives 8355840, which is 127.5.
    return _RendererClampToSint32(
        std::nearbyint(static_cast<float>(static_cast<double>(value) * kRendererGradientScale)));
}

// Null means either a format without a blitter or no memory, since the allocation does not throw.
// SetTarget handles both alike.
std::unique_ptr<cKWSpanBlitter> _RendererMakeBlitter(Uint32 code)
{
    switch (code)
    {
        case kKWPixelFormat_X1R5G5B5:
        case kKWPixelFormat_A1R5G5B5:
            return std::unique_ptr<cKWSpanBlitter>(new (std::nothrow) cKWSpanBlitter1555);
        case kKWPixelFormat_R5G6B5:
            return std::unique_ptr<cKWSpanBlitter>(new (std::nothrow) cKWSpanBlitter565);
        case kKWPixelFormat_A4R4G4B4:
            return std::unique_ptr<cKWSpanBlitter>(new (std::nothrow) cKWSpanBlitter4444);
        case kKWPixelFormat_X8R8G8B8:
        case kKWPixelFormat_A8R8G8B8:
            return std::unique_ptr<cKWSpanBlitter>(new (std::nothrow) cKWSpanBlitter8888);
        case kKWPixelFormat_A8:
            return std::unique_ptr<cKWSpanBlitter>(new (std::nothrow) cKWSpanBlitterA8);
        default:
            return nullptr;
    }
}

// Both callers lock the bitmap first, so the pixel pointer and pitch are read while the lock is
// held.
KWSurfaceDesc _RendererDescribe(const cIKWBitmap& bitmap)
{
    cKWPixelFormat format;
    bitmap.GetPixelFormat(format);
    return {bitmap.GetBits(),  static_cast<Sint32>(bitmap.GetPitch()),
            bitmap.GetWidth(), bitmap.GetHeight(),
            format.code,       bitmap.GetBytesPerPixel()};
}

// Finds the source format's position in the table of readable formats. On failure index is left at
// kKWSpanSourceCount, which is not a valid entry.
bool _RendererSourceIndex(Uint32 code, Uint32& index)
{
    for (index = 0; index < kKWSpanSourceCount; ++index)
        if (kKWSpanSourceFormat[index] == code)
            return true;
    return false;
}

// The pixel pointer moved by whole pixels and rows. The direct addressing of a placed source
// moves it before the source's first pixel; only pixels inside the source are read through it.
void* _RendererMovePixels(void* pixels, Sint64 columns, Sint64 rows, const KWSurfaceDesc& desc)
{
    // The sum is signed and 64 bits wide because columns, rows and pitch may be negative: -10
    // columns and -2 rows at 2 bytes a pixel and a pitch of 64 give -148. It is added to an
    // integer address, as pointer arithmetic outside the pixel array would be undefined.
    const Sint64 bytes = columns * desc.bytesPerPixel + rows * desc.pitch;
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(pixels) +
                                   static_cast<std::uintptr_t>(bytes));
}

// The tile's offset of target pixel 0: the placement's negation modulo the tile size.
Uint32 _RendererTileStart(Sint32 placement, Uint32 size)
{
    // The remainder takes the sign of the dividend, so a negative one is moved up by the size.
    // Placement 10 with size 4 gives -2, then 2; target pixel 10 then falls on offset 12 modulo 4,
    // the tile's first column. The size must not be 0.
    const Sint64 start = -static_cast<Sint64>(placement) % static_cast<Sint64>(size);
    return static_cast<Uint32>(start < 0 ? start + size : start);
}

} // namespace

cKWSpanRenderer::~cKWSpanRenderer()
{
    // The target has to be unlocked before the member reference to it goes away.
    ReleaseTarget();
}

bool cKWSpanRenderer::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKW2DRendererIID)
        return false;
    *out = static_cast<cIKW2DRenderer*>(this);
    // The caller receives a reference of its own and must release it.
    AddRef();
    return true;
}

Uint32 cKWSpanRenderer::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWSpanRenderer::Release()
{
    // A count of 1 or 0 destroys the object, so no member may be touched after the delete.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cKWSpanRenderer::SetTarget(cIKWUnknown* bitmap)
{
    // The old target is unlocked and dropped before the new one is examined, so a failed call
    // leaves the renderer without a target.
    ReleaseTarget();
    cIKWBitmap* target = nullptr;
    if (!KWQuery(bitmap, kKWBitmapIID, &target))
        return false;
    mpTarget.Attach(target);
    if (!mpTarget->Lock(kKWBitmapLockRenderTarget))
    {
        mpTarget.Reset();
        return false;
    }
    mTargetDesc = _RendererDescribe(*mpTarget);
    mpBlitter = _RendererMakeBlitter(mTargetDesc.format);
    if (!mpBlitter)
    {
        // mbLocked is still false on this path, so ReleaseTarget would not undo the lock; it is
        // undone by hand.
        mpTarget->Unlock(kKWBitmapLockRenderTarget);
        mpTarget.Reset();
        mTargetDesc = {};
        return false;
    }
    // A new target switches tiling off. Clip, colours, gradient and source stay as they were, and
    // the native colours still have the layout of the earlier target until SetColors runs again.
    mbTiled = false;
    mbLocked = true;
    return true;
}

void cKWSpanRenderer::ReleaseTarget()
{
    mpBlitter.reset();
    // mbLocked implies a target, so the pointer needs no test. The unlock must come before the
    // reset, which clears the pointer it goes through.
    if (mbLocked)
    {
        mpTarget->Unlock(kKWBitmapLockRenderTarget);
        mbLocked = false;
    }
    mpTarget.Reset();
    mTargetDesc = {};
}

void cKWSpanRenderer::GetTargetRect(KWRect& out) const
{
    // Without a target the rectangle is empty.
    out = {};
    if (mpTarget)
        mpTarget->GetBounds(out);
}

void cKWSpanRenderer::SetClipRect(const KWRect& clip)
{
    // FillPolygonAA cuts to this rectangle. DrawSpans does not read it, so its spans must arrive
    // already clipped.
    mClip = clip;
}

void cKWSpanRenderer::SetColors(Uint32 first, Uint32 count, const Uint32* argb)
{
    // Testing first before subtracting keeps 4 - first from wrapping, and comparing count with the
    // rest avoids a sum that could overflow. First 2 with count 3 is refused as a whole; first 4
    // with count 0 passes and does nothing.
    if (first > 4 || count > 4 - first)
        return;
    for (Uint32 i = 0; i < count; ++i)
    {
        const Uint32 color = argb[i];
        mColors[first + i] = color;
        // The ARGB value is kept beside the native one because blending and modulation need its
        // channels, while plain fills need the target's layout. Without a target the native colour
        // is 0.
        mNativeColors[first + i] = mpTarget ? mpTarget->MakeColor(static_cast<Uint8>(color >> 16),
                                                                  static_cast<Uint8>(color >> 8),
                                                                  static_cast<Uint8>(color))
                                            : 0;
    }
}

void cKWSpanRenderer::SetBlendMode(Sint32 mode)
{
    // Zero and negative modes turn blending off.
    mbBlend = mode > 0;
}

void cKWSpanRenderer::SetModulate(bool modulate)
{
    mbModulate = modulate;
}

void cKWSpanRenderer::SetAntialias(bool antialias)
{
    mbAntialias = antialias;
}

// Takes twelve floats: four channel values at the point (x0, y0), then their four steps per column
// and four per row. Null returns to solid colour. The stored base is the value carried back to the
// target's origin.
void cKWSpanRenderer::SetGradient(const float* gradient, float x0, float y0)
{
    if (!gradient)
    {
        mbGradient = false;
        return;
    }
    // Value 0.5 gives 8355840 + 32768 = 8388608 at the point itself, whose integer part is 128.
    // The wide type holds the step products, which can exceed 32 bits before the result is
    // clamped.
    for (Uint32 c = 0; c < 4; ++c)
    {
        const Sint32 dx = _RendererGradientFixed(gradient[4 + c]);
        const Sint32 dy = _RendererGradientFixed(gradient[8 + c]);
        // The 0x8000 rounds the channel's value to the nearest whole step.
        const long double base =
            static_cast<long double>(_RendererGradientFixed(gradient[c])) + 0x8000 -
            (static_cast<long double>(dx) * x0 + static_cast<long double>(dy) * y0);
        mGradient.base[c] = _RendererClampToSint32(base);
        mGradient.dx[c] = dx;
        mGradient.dy[c] = dy;
    }
    mbGradient = true;
}

// Places a bitmap at (x, y) and reports in out the target rectangle it covers. The previous source
// is dropped first, so a refused placement leaves none set, and DrawSpans then draws colour or
// gradient.
bool cKWSpanRenderer::SetSource(cIKWUnknown* bitmap, float x, float y, float scaleX, float scaleY,
                                KWRect& out)
{
    mpSource.Reset();
    if (!bitmap)
        return false;
    cKWRefPtr<cIKWBitmap> source;
    if (!KWQuery(bitmap, kKWBitmapIID, source.AsOutParam()))
        return true;
    KWRect b;
    source->GetBounds(b);

    // All values are worked out in locals, so no half-made placement reaches the members. A scale
    // of 0 makes the step infinite and is refused by the rounding, as is NaN.
    Sint32 scaleFX, scaleFY, stepX, stepY, placementX, placementY;
    if (!_RendererRound(scaleX * 65536.0f, scaleFX) ||
        !_RendererRound(scaleY * 65536.0f, scaleFY) || !_RendererRound(65536.0f / scaleX, stepX) ||
        !_RendererRound(65536.0f / scaleY, stepY) || !_RendererRound(x, placementX) ||
        !_RendererRound(y, placementY))
        return false;
    const bool scaled = scaleFX != kRendererFixedOne || scaleFY != kRendererFixedOne;
    // Unscaled, the offset is the placement in target pixels. Scaled, it is the placement in 16.16
    // source units: scale 2 and x 10 give a step of 32768 and an offset of 327680, and a source 4
    // wide covers columns 10 up to but not including 18.
    Sint32 offsetX = placementX, offsetY = placementY;
    KWRect covered;
    if (!scaled)
    {
        // A double holds the sum of two 32-bit integers exactly, so an overflow is noticed instead
        // of wrapping.
        if (!_RendererToSint32(static_cast<double>(b.left) + offsetX, covered.left) ||
            !_RendererToSint32(static_cast<double>(b.top) + offsetY, covered.top) ||
            !_RendererToSint32(static_cast<double>(b.right) + offsetX, covered.right) ||
            !_RendererToSint32(static_cast<double>(b.bottom) + offsetY, covered.bottom))
            return false;
    }
    else if (!_RendererRound(static_cast<float>(stepX) * x, offsetX) ||
             !_RendererRound(static_cast<float>(stepY) * y, offsetY) ||
             !_RendererCeil(x - 0.5f, covered.left) || !_RendererCeil(y - 0.5f, covered.top) ||
             !_RendererCeil(static_cast<float>(b.right - b.left) * scaleX + x - 0.5f,
                            covered.right) ||
             !_RendererCeil(static_cast<float>(b.bottom - b.top) * scaleY + y - 0.5f,
                            covered.bottom))
        return false;

    mpSource = source;
    mOffsetX = offsetX;
    mOffsetY = offsetY;
    mScaleX = scaleFX;
    mScaleY = scaleFY;
    mStepX = stepX;
    mStepY = stepY;
    mPlacementX = placementX;
    mPlacementY = placementY;
    mbScaled = scaled;
    out = covered;
    return true;
}

void cKWSpanRenderer::ClearTileRect()
{
    mbTiled = false;
}

void cKWSpanRenderer::SetTileRect(const KWRect& tile)
{
    mTile = tile;
    // An empty rectangle turns tiling off, since a tile size of 0 cannot be used as a divisor.
    mbTiled = tile.right > tile.left && tile.bottom > tile.top;
}

// Gives up the lock but keeps target and blitter, so LockTarget can take it again without another
// SetTarget. A second call does nothing.
void cKWSpanRenderer::UnlockTarget()
{
    if (!mbLocked)
        return;
    mpTarget->Unlock(kKWBitmapLockRenderTarget);
    mbLocked = false;
}

void cKWSpanRenderer::LockTarget()
{
    if (mbLocked || !mpTarget)
        return;
    // If the lock fails, mbLocked stays false and ReleaseTarget will not unlock what was not
    // locked.
    mbLocked = mpTarget->Lock(kKWBitmapLockRenderTarget);
}

bool cKWSpanRenderer::GetTargetDesc(KWSurfaceDesc& out) const
{
    // Without a target the description is all zero and the result is false.
    out = mTargetDesc;
    return mpTarget != nullptr;
}

// Splits the vertex list into polygons for FillPolygonAA. Vertices left over after the last whole
// triangle or quad are ignored: 7 vertices make two triangles. The result says the type was
// handled, not that pixels changed.
Uint32 cKWSpanRenderer::DrawPrimitive(Uint32 type, const KWPoint2f* vertices, Sint32 count)
{
    if (!mbAntialias)
        return kKW2DRendererAntialiasOff;
    switch (type)
    {
        case kKWPrimitive_Triangles:
            for (Sint32 i = 0; i + 3 <= count; i += 3)
                FillPolygonAA(vertices + i, 3);
            return kKW2DRendererDrawn;
        case kKWPrimitive_Quads:
            for (Sint32 i = 0; i + 4 <= count; i += 4)
                FillPolygonAA(vertices + i, 4);
            return kKW2DRendererDrawn;
        case kKWPrimitive_Polygon:
            FillPolygonAA(vertices, count);
            return kKW2DRendererDrawn;
        default:
            return kKW2DRendererUnknownType;
    }
}

// Without a source, gradient and blend flags choose among four fills. With one, the gradient is
// ignored and the source is read by tile, by scaled steps or directly, in that order of
// preference.
void cKWSpanRenderer::DrawSpans(const KWSpan* spans, Uint32 count)
{
    if (!mpBlitter || count == 0)
        return;
    const KWSurfaceDesc* target = &mTargetDesc;
    if (!mpSource)
    {
        if (mbGradient && mbBlend)
            mpBlitter->BlendSpansGradient(spans, count, target, &mGradient);
        else if (mbGradient)
            mpBlitter->FillSpansGradient(spans, count, target, &mGradient);
        else if (mbBlend)
            mpBlitter->BlendSpans(spans, count, target, mNativeColors[0], mColors[0]);
        else
            mpBlitter->FillSpans(spans, count, target, mNativeColors[0]);
        return;
    }

    if (!mpSource->Lock(kKWBitmapLockRenderSource))
        return;
    KWSurfaceDesc source = _RendererDescribe(*mpSource);
    KWSpanBlitParams params;
    // An unreadable format draws nothing, but the source is already locked and has to be unlocked
    // before leaving.
    if (!_RendererSourceIndex(source.format, params.sourceIndex))
    {
        mpSource->Unlock(kKWBitmapLockRenderSource);
        return;
    }
    Uint32 key = 0;
    if (params.sourceIndex != kKWSpanSourceA8 && mpSource->GetColorKey(key))
    {
        // The key is cut to the bits the source format compares. Alpha-only sources are not asked
        // for one.
        params.key = key & kKWSpanSourceKeyMask[params.sourceIndex];
        params.keyFlag = 1;
    }
    params.color = mColors[0];
    Uint32 mode = (mbBlend ? kKWSpanMode_Blend : 0) | (mbModulate ? kKWSpanMode_Modulate : 0);

    // A tile outside the source's pixels is cut to them.
    KWRect tile = mTile;
    const KWRect bounds{0, 0, static_cast<Sint32>(source.width),
                        static_cast<Sint32>(source.height)};
    // Emptiness is tested again after the cut, because a tile wholly outside the source would
    // leave a size of 0 for the modulo below. Such a tile falls back to the scaled or direct path.
    const bool tiled = mbTiled && KWIntersectRects(tile, bounds) && !KWRectIsEmpty(tile);
    if (tiled)
    {
        // The tile becomes a source of its own, with its corner as first pixel. Any scale is
        // ignored, and the whole-pixel placement sets the phase.
        source.pixels = _RendererMovePixels(source.pixels, tile.left, tile.top, source);
        source.width = static_cast<Uint32>(tile.right - tile.left);
        source.height = static_cast<Uint32>(tile.bottom - tile.top);
        params.startU = _RendererTileStart(mPlacementX, source.width);
        params.startV = _RendererTileStart(mPlacementY, source.height);
        mode |= kKWSpanMode_Tiled;
    }
    else if (mbScaled)
    {
        // The first sample sits half a step into the target pixel.
        params.startU = static_cast<Uint32>(mStepX >> 1) - static_cast<Uint32>(mOffsetX);
        // Unsigned arithmetic lets the start wrap below zero. With step 32768 and offset 327680
        // the start is 16384 - 327680; ten steps on, at the placement, it is 16384, a quarter of a
        // source pixel.
        params.startV = static_cast<Uint32>(mStepY >> 1) - static_cast<Uint32>(mOffsetY);
        params.stepU = static_cast<Uint32>(mStepX);
        params.stepV = static_cast<Uint32>(mStepY);
        mode |= kKWSpanMode_Scaled;
    }
    else
    {
        // The direct path has no bounds of its own in these parameters, so the spans are cut to
        // the source before its pointer is moved. Afterwards a target position addresses its
        // source pixel directly.
        const std::vector<KWSpan>& cut = _CutToSource(spans, count, source);
        spans = cut.data();
        count = static_cast<Uint32>(cut.size());
        source.pixels = _RendererMovePixels(source.pixels, -static_cast<Sint64>(mOffsetX),
                                            -static_cast<Sint64>(mOffsetY), source);
    }
    if (count != 0)
        mpBlitter->BlitSpans(spans, count, target, &source, &params, mode);
    mpSource->Unlock(kKWBitmapLockRenderSource);
}

// Keeps the parts of the spans that lie over the placed source. The result is a member list reused
// by the next call, so it must be consumed before then.
const std::vector<KWSpan>& cKWSpanRenderer::_CutToSource(const KWSpan* spans, Uint32 count,
                                                         const KWSurfaceDesc& source)
{
    mCutSpans.clear();
    // 64-bit edges keep offset plus size from overflowing.
    const Sint64 left = mOffsetX, right = left + source.width;
    const Sint64 top = mOffsetY, bottom = top + source.height;
    for (const KWSpan* span = spans; span != spans + count; ++span)
    {
        if (span->end <= span->start)
            continue;
        // A span packs its row in the upper 16 bits and its column in the lower; the end is
        // excluded. With offset 100 and width 50, columns 90 to 120 become 100 to 120.
        const Sint64 y = span->start >> 16, x = span->start & 0xffff;
        const Sint64 x0 = std::max(x, left);
        const Sint64 x1 = std::min(x + (span->end - span->start), right);
        if (y < top || y >= bottom || x1 <= x0)
            continue;
        const Uint32 row = span->start & 0xffff0000;
        mCutSpans.push_back({row | static_cast<Uint32>(x0), row | static_cast<Uint32>(x1)});
    }
    return mCutSpans;
}

// Fills a polygon in the first colour, using 8 x 8 samples per pixel. Source, gradient and blend
// mode play no part. Fewer than three vertices draw nothing.
void cKWSpanRenderer::FillPolygonAA(const KWPoint2f* vertices, Sint32 count)
{
    if (!mpTarget || count < 3)
        return;
    std::vector<float> scaled(2 * static_cast<std::size_t>(count));
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (Sint32 i = 0; i < count; ++i)
    {
        const float x = vertices[i].x * 8.0f, y = vertices[i].y * 8.0f;
        // One vertex beyond the limit, about 4096 pixels from the origin, drops the whole polygon.
        // The negated test catches NaN as well.
        if (!(std::fabs(x) <= kRendererPolygonLimit && std::fabs(y) <= kRendererPolygonLimit))
            return;
        scaled[2 * i] = x;
        scaled[2 * i + 1] = y;
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    // The box in pixels, cut by the clip rectangle and, as nothing outside it is written, the
    // target.
    const Sint32 left = std::max({static_cast<Sint32>(std::ceil(minX - 0.5f)) >> 3, mClip.left, 0});
    // Subtracting a half and rounding up finds the sample column whose centre meets the edge;
    // adding 7 before the shift rounds up to whole pixels. Edges 12 and 20 in eighths give pixels
    // 1 up to but not including 3.
    const Sint32 right = std::min({(static_cast<Sint32>(std::ceil(maxX - 0.5f)) + 7) >> 3,
                                   mClip.right, static_cast<Sint32>(mpTarget->GetWidth())});
    const Sint32 top = std::max({static_cast<Sint32>(std::ceil(minY - 0.5f)) >> 3, mClip.top, 0});
    const Sint32 bottom = std::min({(static_cast<Sint32>(std::ceil(maxY - 0.5f)) + 7) >> 3,
                                    mClip.bottom, static_cast<Sint32>(mpTarget->GetHeight())});
    if (right <= left || bottom <= top)
        return;

    std::vector<KWCoverageSpan> coverageSpans;
    PXScanConvertPolygon(coverageSpans, scaled.data(), count);
    // Covered samples of each pixel of the row being gathered, 0 to 64.
    std::vector<Uint8> coverage(static_cast<std::size_t>(right - left));
    bool gathering = false;
    Sint32 row = 0;
    // Writes the gathered row and clears the counts for the next. Each pixel row must arrive as
    // one unbroken run of spans, or its pixels would be blended more than once.
    const auto finishRow = [&]()
    {
        // Rows outside the box gathered nothing.
        if (gathering && row >= top && row < bottom)
            _WriteCoverageRow(row, left, coverage);
        std::fill(coverage.begin(), coverage.end(), Uint8{0});
    };
    for (const KWCoverageSpan& span : coverageSpans)
    {
        if (!gathering || span.y >> 3 != row)
        {
            finishRow();
            row = span.y >> 3;
            gathering = true;
        }
        if (span.y < 8 * top || span.y >= 8 * bottom)
            continue;
        // Clipping to the box keeps the indexes below inside the coverage list.
        const Sint32 x0 = std::max<Sint32>(span.x0, 8 * left);
        const Sint32 x1 = std::min<Sint32>(span.x1, 8 * right);
        if (x1 <= x0)
            continue;
        const Sint32 p0 = x0 >> 3, p1 = x1 >> 3;
        if (p0 == p1)
        {
            coverage[p0 - left] += static_cast<Uint8>(x1 - x0);
            continue;
        }
        // A span from 13 to 30 adds 3 samples to pixel 1, 8 to pixel 2 and 6 to pixel 3, together
        // its length of 17.
        coverage[p0 - left] += static_cast<Uint8>(8 - (x0 & 7));
        for (Sint32 p = p0 + 1; p < p1; ++p)
            coverage[p - left] += 8;
        // A span ending on the box's right edge has p1 one past the list; its remainder is 0, so
        // nothing is written there.
        if ((x1 & 7) != 0)
            coverage[p1 - left] += static_cast<Uint8>(x1 & 7);
    }
    // The last row has no following span to trigger its writing.
    finishRow();
}

void cKWSpanRenderer::_WriteCoverageRow(Sint32 row, Sint32 left, const std::vector<Uint8>& coverage)
{
    const Uint32 y = static_cast<Uint32>(row);
    const Sint32 color[3] = {static_cast<Sint32>((mColors[0] >> 16) & 255),
                             static_cast<Sint32>((mColors[0] >> 8) & 255),
                             static_cast<Sint32>(mColors[0] & 255)};
    for (std::size_t i = 0; i < coverage.size(); ++i)
    {
        // Maps 0 to 64 samples onto 0 to 255: 1 gives 3, 32 gives 127 and 64 gives 255. So alpha 0
        // means an untouched pixel and 255 a fully covered one.
        const Sint32 alpha = (coverage[i] * 255) >> 6;
        const Uint32 x = static_cast<Uint32>(left) + static_cast<Uint32>(i);
        if (alpha == 0)
            continue;
        // Full coverage stores the colour outright, because the blend below divides by 256 and
        // would take 0 towards 255 just to 254.
        if (alpha == 255)
        {
            mpTarget->SetPixel(x, y, mNativeColors[0]);
            continue;
        }
        // The target pixel is split into 8-bit channels, so one blend serves each layout. At alpha
        // 127 a channel goes from 0 towards 255 to (255 x 127 + 128) >> 8 = 127.
        Uint8 channels[3] = {};
        mpTarget->SplitColor(mpTarget->GetPixel(x, y), channels[0], channels[1], channels[2]);
        for (Uint32 c = 0; c < 3; ++c)
            channels[c] =
                static_cast<Uint8>(channels[c] + (((color[c] - channels[c]) * alpha + 128) >> 8));
        mpTarget->SetPixel(x, y, mpTarget->MakeColor(channels[0], channels[1], channels[2]));
    }
}
