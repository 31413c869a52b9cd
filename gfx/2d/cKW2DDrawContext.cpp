/*
 * Keeps origin, clip, colours and render state for one target bitmap and passes shapes to the
 * target's renderer. Each primitive is offered to the renderer first; when it declines, the shape
 * is converted to simpler primitives, which are offered in turn, or to spans cut to the clip.
 * Relative drawing adds the origin once and then joins the absolute path. State set without a
 * renderer is kept and handed over when SetTarget makes one, except for source, tile and gradient,
 * which start cleared.
 */
#include "gfx/2d/cKW2DDrawContext.h"

#include "gfx/2d/KW2DPrimitives.h"
#include "gfx/2d/cIKW2DGraphicsService.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace
{

// Points per item of each primitive type; the polygon (0 here) takes them all.
constexpr Sint32 kContextPointsPerItem[] = {1, 2, 4, 2, 2, 2, 3, 4, 0};

// Saturates instead of wrapping: 2147483640 + 100 gives 2147483647.
Sint32 _ContextClampToSint32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

// Truncated towards zero into the 32-bit range; not a number gives 0.
Sint32 _ContextTruncate(float value)
{
    // The clamp would let a NaN through, and converting one to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // Clamped as double because float can't hold 2147483647; it would round up to 2147483648,
    // which is out of range for the cast.
    return static_cast<Sint32>(std::clamp<double>(std::trunc(value),
                                                  std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

// Keeps the nesting depth of the conversions while one runs.
class cContextDepthScope
{
public:
    explicit cContextDepthScope(Uint32& depth) : mDepth(depth) { ++mDepth; }
    // Runs on every way out of the scope, so the choice of conversion array stays right for the
    // next call.
    ~cContextDepthScope() { --mDepth; }
    cContextDepthScope(const cContextDepthScope&) = delete;
    cContextDepthScope& operator=(const cContextDepthScope&) = delete;

private:
    Uint32& mDepth;
};

} // namespace

cIKWUnknown* cKW2DDrawContext::Create()
{
    // Null when memory runs out, since the allocation doesn't throw.
    return static_cast<cIKW2DDrawContext*>(new (std::nothrow) cKW2DDrawContext);
}

cKW2DDrawContext::~cKW2DDrawContext()
{
    // The renderer may be referenced elsewhere and outlive the context, so it is told to let go of
    // the target and not just dropped.
    if (mpRenderer)
        mpRenderer->ReleaseTarget();
}

bool cKW2DDrawContext::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKW2DDrawContextIID)
        return false;
    *out = static_cast<cIKW2DDrawContext*>(this);
    // The caller receives a reference of its own; for an unknown id, out is left as it was.
    AddRef();
    return true;
}

void cKW2DDrawContext::PushState()
{
    mStates.push_back({mOriginX, mOriginY, mClip});
}

void cKW2DDrawContext::ResetClip()
{
    mClip = mBounds;
}

void cKW2DDrawContext::ClipToRect(const KWRect& rect)
{
    // Clips move by the truncated origin while shapes move by the exact one: an origin of 10.7
    // shifts a clip by 10. The 64-bit type keeps the sums below from overflowing.
    const Sint64 dx = _ContextTruncate(mOriginX), dy = _ContextTruncate(mOriginY);
    const KWRect moved{_ContextClampToSint32(rect.left + dx), _ContextClampToSint32(rect.top + dy),
                       _ContextClampToSint32(rect.right + dx),
                       _ContextClampToSint32(rect.bottom + dy)};
    KWIntersectRects(mClip, moved);
    _GiveRendererClip(_DrawingClip());
}

void cKW2DDrawContext::ClipToRectAbsolute(const KWRect& rect)
{
    KWIntersectRects(mClip, rect);
    _GiveRendererClip(mClip);
}

void cKW2DDrawContext::MoveOrigin(const KWPoint2f& delta)
{
    mOriginX += delta.x;
    mOriginY += delta.y;
}

void cKW2DDrawContext::SetOrigin(const KWPoint2f& origin)
{
    mOriginX = origin.x;
    mOriginY = origin.y;
}

void cKW2DDrawContext::PopState()
{
    if (mStates.empty())
        return;
    // Copied, because pop_back destroys the element that back refers to.
    const sState state = mStates.back();
    mStates.pop_back();
    mOriginX = state.originX;
    mOriginY = state.originY;
    mClip = state.clip;
    _GiveRendererClip(mClip);
}

void cKW2DDrawContext::PushRenderState()
{
    mRenderStates.push_back({mbAntialias, mbModulate, mBlendMode, mLineWidth});
}

void cKW2DDrawContext::PopRenderState()
{
    if (mRenderStates.empty())
        return;
    const sRenderState state = mRenderStates.back();
    mRenderStates.pop_back();
    // Restored through the setters so that the renderer follows; values that haven't changed cost
    // no call.
    SetAntialias(state.antialias);
    SetModulate(state.modulate);
    SetBlendMode(state.blendMode);
    SetLineWidth(state.lineWidth);
}

void cKW2DDrawContext::GetOrigin(KWPoint& out) const
{
    out = {_ContextTruncate(mOriginX), _ContextTruncate(mOriginY)};
}

void cKW2DDrawContext::SetTarget(cIKWBitmap* target)
{
    // Setting the current target again keeps its clip, origin and renderer.
    if (target == mpTarget.get())
        return;
    if (mpRenderer)
    {
        // Done before mpTarget changes, as that assignment may drop the last reference to the old
        // bitmap.
        mpRenderer->ReleaseTarget();
        mpRenderer.Reset();
    }
    mpTarget = target;
    if (!target)
        return;
    // Taken from the bitmap so that both are valid even when no factory makes a renderer; with
    // one, the bounds are replaced below by the renderer's own target rectangle.
    mClip = *target->GetBoundsRef();
    mBounds = mClip;
    mOriginX = mOriginY = 0;
    cKWRefPtr<cIKW2DGraphicsService> service;
    if (Get2DGraphicsService(service))
        service->CreateRenderer(target, mpRenderer.AsOutParam());
    if (mpRenderer)
    {
        // The factory returns the renderer unattached, so it gets its target before any state.
        mpRenderer->SetTarget(target);
        mpRenderer->SetClipRect(mClip);
        // A new renderer knows none of the kept state. It is told directly, because the setters
        // return early when a value equals the one already stored.
        mpRenderer->SetColors(0, 4, mColors);
        mpRenderer->SetBlendMode(mBlendMode);
        mpRenderer->SetModulate(mbModulate);
        mpRenderer->SetAntialias(mbAntialias);
        mpRenderer->SetLineWidth(mLineWidth);
        mpRenderer->SetSource(nullptr, 0, 0, 0, 0, mSourceRect);
        mpRenderer->SetGradient(nullptr, 0, 0);
        mpRenderer->GetTargetRect(mBounds);
    }
    mbSourceSet = false;
    mbTiled = false;
    // Begins made on the old target no longer count; their late ends are ignored by EndExternal.
    mExternalDepth = 0;
}

void cKW2DDrawContext::ResetRenderState()
{
    SetBlendMode(0);
    SetModulate(false);
    SetAntialias(false);
    SetLineWidth(1.0f);
    ClearSource();
    ClearTileRect();
    ClearGradient();
}

void cKW2DDrawContext::SetColor(Uint32 index, Uint32 argb)
{
    if (index >= 4)
        return;
    mColors[index] = argb;
    if (mpRenderer)
        mpRenderer->SetColors(0, 4, mColors);
}

void cKW2DDrawContext::SetBlendMode(Sint32 mode)
{
    if (mode == mBlendMode)
        return;
    mBlendMode = mode;
    if (mpRenderer)
        mpRenderer->SetBlendMode(mode);
}

void cKW2DDrawContext::SetModulate(bool modulate)
{
    if (modulate == mbModulate)
        return;
    mbModulate = modulate;
    if (mpRenderer)
        mpRenderer->SetModulate(modulate);
}

void cKW2DDrawContext::SetAntialias(bool antialias)
{
    if (antialias == mbAntialias)
        return;
    mbAntialias = antialias;
    if (mpRenderer)
        mpRenderer->SetAntialias(antialias);
}

void cKW2DDrawContext::SetLineWidth(float width)
{
    if (width == mLineWidth)
        return;
    mLineWidth = std::max(width, 0.0f);
    // The width for drawing without antialiasing: 2.7 becomes 2, and 0.4 becomes 1 so that thin
    // lines don't vanish.
    mWholeLineWidth = std::max(_ContextTruncate(mLineWidth), 1);
    if (mpRenderer)
        mpRenderer->SetLineWidth(mLineWidth);
}

void cKW2DDrawContext::ClearGradient()
{
    if (mpRenderer)
        mpRenderer->SetGradient(nullptr, 0, 0);
}

void cKW2DDrawContext::SetGradient(const float* gradient, float x0, float y0)
{
    if (mpRenderer)
        mpRenderer->SetGradient(gradient, x0, y0);
}

void cKW2DDrawContext::ClearSource()
{
    if (mpRenderer)
        mpRenderer->SetSource(nullptr, 0, 0, 1.0f, 1.0f, mSourceRect);
    mbSourceSet = false;
    _GiveRendererClip(mClip);
}

void cKW2DDrawContext::SetSource(cIKWBitmap* bitmap, float x, float y, float scaleX, float scaleY)
{
    // The origin is added here, so a later change of origin moves shapes but not a source already
    // placed. Without a renderer, or when it refuses the bitmap, the flag is false and the source
    // rectangle plays no part in clipping.
    mbSourceSet = mpRenderer && mpRenderer->SetSource(bitmap, x + mOriginX, y + mOriginY, scaleX,
                                                      scaleY, mSourceRect);
    _GiveRendererClip(_DrawingClip());
}

void cKW2DDrawContext::ClearTileRect()
{
    mbTiled = false;
    if (mpRenderer)
        mpRenderer->ClearTileRect();
    // With tiling off, a source that is still set limits the clip to its own area again.
    _GiveRendererClip(_DrawingClip());
}

void cKW2DDrawContext::SetTileRect(const KWRect& tile)
{
    mbTiled = true;
    if (mpRenderer)
        mpRenderer->SetTileRect(tile);
    // Tiles repeat beyond the source's own area, so the clip must not be narrowed to it.
    _GiveRendererClip(mClip);
}

void cKW2DDrawContext::FillClipRect()
{
    const KWPoint2f corners[2] = {
        {static_cast<float>(mClip.left), static_cast<float>(mClip.top)},
        {static_cast<float>(mClip.right), static_cast<float>(mClip.bottom)}};
    // The clip is already in target pixels; the relative call would add the origin a second time.
    DrawPrimitivesAbsolute(kKWPrimitive_Rects, corners, 2);
}

void cKW2DDrawContext::DrawPoint(Sint32 x, Sint32 y)
{
    // Half a pixel leads to the pixel's centre: (3, 4) becomes (3.5, 4.5), which the conversion to
    // rectangles widens back to 3 to 4 by 4 to 5.
    const KWPoint2f point{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
    DrawPrimitives(kKWPrimitive_Points, &point, 1);
}

void cKW2DDrawContext::DrawLine(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1)
{
    const KWPoint2f ends[2] = {{static_cast<float>(x0) + 0.5f, static_cast<float>(y0) + 0.5f},
                               {static_cast<float>(x1) + 0.5f, static_cast<float>(y1) + 0.5f}};
    DrawPrimitives(kKWPrimitive_Lines, ends, 2);
}

void cKW2DDrawContext::FillRect(const KWRect& rect)
{
    const KWPoint2f corners[2] = {
        {static_cast<float>(rect.left), static_cast<float>(rect.top)},
        {static_cast<float>(rect.right), static_cast<float>(rect.bottom)}};
    DrawPrimitives(kKWPrimitive_Rects, corners, 2);
}

void cKW2DDrawContext::FillEllipse(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1)
{
    const KWPoint2f corners[2] = {{static_cast<float>(x0), static_cast<float>(y0)},
                                  {static_cast<float>(x1), static_cast<float>(y1)}};
    DrawPrimitives(kKWPrimitive_FilledEllipses, corners, 2);
}

void cKW2DDrawContext::DrawBitmap(cIKWBitmap* bitmap, const KWRect& source,
                                  const KWRect& destination)
{
    // Past this check neither source extent is zero, so the divisions below are sound.
    if (KWRectIsEmpty(source) || KWRectIsEmpty(destination))
        return;
    // Extents are taken as doubles, since right minus left can exceed 32 bits. A source from 10 to
    // 30 on a destination from 100 to 140 gives scale 2, and the bitmap's left edge goes to 100 -
    // 10 * 2 = 80.
    const float scaleX = static_cast<float>(static_cast<double>(destination.right) -
                                            destination.left) /
                         static_cast<float>(static_cast<double>(source.right) - source.left);
    const float scaleY = static_cast<float>(static_cast<double>(destination.bottom) -
                                            destination.top) /
                         static_cast<float>(static_cast<double>(source.bottom) - source.top);
    // Source pixel (0, 0) lies left of and above the destination by the source area's offset,
    // scaled as the area is.
    SetSource(bitmap, static_cast<float>(destination.left) - static_cast<float>(source.left) * scaleX,
              static_cast<float>(destination.top) - static_cast<float>(source.top) * scaleY, scaleX,
              scaleY);
    // A tile left by the caller would otherwise make the fill repeat that part.
    ClearTileRect();
    FillRect(destination);
    // Later fills use the colour again. A source or tile set before the call isn't restored.
    ClearSource();
}

void cKW2DDrawContext::DrawBitmapTiled(cIKWBitmap* bitmap, const KWRect& tile,
                                       const KWRect& destination, Sint32 offsetX, Sint32 offsetY)
{
    if (KWRectIsEmpty(tile) || KWRectIsEmpty(destination))
        return;
    SetSource(bitmap, static_cast<float>(static_cast<double>(destination.left) + offsetX),
              static_cast<float>(static_cast<double>(destination.top) + offsetY), 1.0f, 1.0f);
    // Has to precede the fill: until tiling is on, the clip is limited to the source's single
    // placement, and a 16-pixel bitmap would cover only 16 pixels of a wider destination.
    SetTileRect(tile);
    FillRect(destination);
    ClearTileRect();
    ClearSource();
}

void cKW2DDrawContext::Flush()
{
    if (mpRenderer)
        mpRenderer->Flush();
}

void cKW2DDrawContext::BeginExternal()
{
    ++mExternalDepth;
    if (mpRenderer)
    {
        // Drawing held back must reach the pixels before the target is let go.
        mpRenderer->Flush();
        mpRenderer->UnlockTarget();
    }
}

void cKW2DDrawContext::EndExternal()
{
    if (mExternalDepth <= 0)
        return;
    // Only the end that matches the outermost begin locks the target again; surplus ends have
    // returned above.
    if (--mExternalDepth == 0 && mpRenderer)
        mpRenderer->LockTarget();
}

void cKW2DDrawContext::DrawPrimitives(Uint32 type, const KWPoint2f* points, Sint32 count)
{
    if (!points || count <= 0)
        return;
    // Moved in a copy, leaving the caller's points alone. Conversions call only the absolute
    // variant, so nothing overwrites this array while it is being drawn.
    mPoints.assign(points, points + count);
    for (KWPoint2f& point : mPoints)
    {
        point.x += mOriginX;
        point.y += mOriginY;
    }
    DrawPrimitivesAbsolute(type, mPoints.data(), count);
}

void cKW2DDrawContext::DrawPrimitivesAbsolute(Uint32 type, const KWPoint2f* points, Sint32 count)
{
    if (!mpTarget || !mpRenderer || !points || count <= 0)
        return;
    const Uint32 answer = mpRenderer->DrawPrimitive(type, points, count);
    // An answer other than these two, drawn included, ends the work.
    if (answer != kKW2DRendererUnknownType && answer != kKW2DRendererAntialiasOff)
        return;
    // A conversion's output is the input of the level it calls, which converts into the other
    // array.
    std::vector<KWPoint2f>& converted = mConverted[mDepth % 2];
    // Raised only after the array is picked. An antialiased ellipse may go to curves in array 0,
    // quads in array 1 and triangles in array 0 again; that reuse is sound because the middle
    // level has finished reading its input by the time it calls on.
    const cContextDepthScope depth(mDepth);
    _Convert(type, answer, points, count, converted);
}

bool cKW2DDrawContext::GetTargetDesc(KWSurfaceDesc& out, bool)
{
    return mpRenderer && mpRenderer->GetTargetDesc(out);
}

void cKW2DDrawContext::ReleaseTargetDesc()
{
    if (mpRenderer)
        mpRenderer->ReleaseTargetDesc();
}

KWRect cKW2DDrawContext::_DrawingClip() const
{
    KWRect clip = mClip;
    // An untiled source has no pixels outside its rectangle, so drawing stops at its edge.
    if (mbSourceSet && !mbTiled)
        KWIntersectRects(clip, mSourceRect);
    return clip;
}

void cKW2DDrawContext::_GiveRendererClip(const KWRect& clip)
{
    if (mpRenderer)
        mpRenderer->SetClipRect(clip);
}

void cKW2DDrawContext::_Convert(Uint32 type, Uint32 answer, const KWPoint2f* points, Sint32 count,
                                std::vector<KWPoint2f>& converted)
{
    // Guards the table lookup; a type beyond the table draws nothing.
    if (type >= std::size(kContextPointsPerItem))
        return;
    // A polygon takes all points as one item. The callers have refused counts below 1, so the
    // division is never by zero.
    const Sint32 per = type == kKWPrimitive_Polygon ? count : kContextPointsPerItem[type];
    // Points left over are dropped: five points of lines make two lines.
    const Sint32 items = count / per;
    const KWLineStyle style{mbAntialias, mLineWidth, mWholeLineWidth};
    converted.clear();
    // Shared by all levels of nesting, so a branch that fills it must not offer primitives before
    // the spans are drawn.
    mSpans.clear();
    // Passed to the span builders because DrawSpans takes no clip.
    const KWRect clip = _DrawingClip();
    const auto item = [points, per](Sint32 i) { return points + static_cast<std::ptrdiff_t>(i) * per; };
    // Sends the result back through the renderer, which may draw it or decline again and start the
    // next conversion.
    const auto offer = [this, &converted](Uint32 next)
    {
        if (!converted.empty())
            DrawPrimitivesAbsolute(next, converted.data(), static_cast<Sint32>(converted.size()));
    };

    // Unknown types are broken down towards triangles. Triangles have no case here, so a renderer
    // that doesn't know them either ends the chain with nothing drawn.
    if (answer == kKW2DRendererUnknownType)
    {
        switch (type)
        {
            case kKWPrimitive_Points:
                for (Sint32 i = 0; i < items; ++i)
                    KWAppendPointQuad(converted, *item(i));
                return offer(kKWPrimitive_Quads);
            case kKWPrimitive_Lines:
                for (Sint32 i = 0; i < items; ++i)
                    KWAppendLineQuad(converted, item(i)[0], item(i)[1], style);
                return offer(kKWPrimitive_Quads);
            case kKWPrimitive_Curves:
                for (Sint32 i = 0; i < items; ++i)
                    KWAppendCurveQuads(converted, item(i), style);
                return offer(kKWPrimitive_Quads);
            case kKWPrimitive_Rects:
                for (Sint32 i = 0; i < items; ++i)
                    KWAppendRectQuad(converted, item(i)[0], item(i)[1]);
                return offer(kKWPrimitive_Quads);
            case kKWPrimitive_Ellipses:
                // Curves are offered only with antialiasing; otherwise the outline goes straight
                // to quads in the current line style.
                if (mbAntialias)
                {
                    for (Sint32 i = 0; i < items; ++i)
                        KWAppendEllipseCurves(converted, item(i)[0], item(i)[1]);
                    return offer(kKWPrimitive_Curves);
                }
                for (Sint32 i = 0; i < items; ++i)
                    KWAppendEllipseRing(converted, item(i)[0], item(i)[1], style);
                return offer(kKWPrimitive_Quads);
            case kKWPrimitive_FilledEllipses:
                for (Sint32 i = 0; i < items; ++i)
                {
                    // One call per ellipse, since a polygon call joins all its points into a
                    // single outline. A deeper level may also have reused the array since the last
                    // round.
                    converted.clear();
                    KWAppendEllipsePolygon(converted, item(i)[0], item(i)[1]);
                    offer(kKWPrimitive_Polygon);
                }
                return;
            case kKWPrimitive_Quads:
                for (Sint32 i = 0; i < items; ++i)
                    KWAppendQuadTriangles(converted, item(i));
                return offer(kKWPrimitive_Triangles);
            case kKWPrimitive_Polygon:
                KWAppendFanTriangles(converted, points, count);
                return offer(kKWPrimitive_Triangles);
            default:
                return;
        }
    }

    // Reached when the renderer leaves drawing without antialiasing to the context. Points and
    // ellipse outlines are offered once more as rectangles and curves; the rest become spans.
    switch (type)
    {
        case kKWPrimitive_Points:
            for (Sint32 i = 0; i < items; ++i)
            {
                const KWPoint2f& p = *item(i);
                // A square of one pixel around the point: (3.5, 4.5) gives corners (3, 4) and (4,
                // 5).
                converted.insert(converted.end(), {{p.x - 0.5f, p.y - 0.5f}, {p.x + 0.5f, p.y + 0.5f}});
            }
            return offer(kKWPrimitive_Rects);
        case kKWPrimitive_Lines:
            for (Sint32 i = 0; i < items; ++i)
                KWAppendLineSpans(mSpans, clip, item(i)[0], item(i)[1]);
            break;
        case kKWPrimitive_Curves:
            for (Sint32 i = 0; i < items; ++i)
                KWAppendCurveSpans(mSpans, clip, item(i));
            break;
        case kKWPrimitive_Rects:
            for (Sint32 i = 0; i < items; ++i)
                KWAppendRectSpans(mSpans, clip, item(i)[0], item(i)[1]);
            break;
        case kKWPrimitive_Ellipses:
            for (Sint32 i = 0; i < items; ++i)
                KWAppendEllipseCurves(converted, item(i)[0], item(i)[1]);
            return offer(kKWPrimitive_Curves);
        case kKWPrimitive_FilledEllipses:
            for (Sint32 i = 0; i < items; ++i)
                KWAppendEllipseSpans(mSpans, clip, item(i)[0], item(i)[1]);
            break;
        // Triangles, quads and the polygon share one path, each item being an outline of 3, 4 or
        // all points.
        default:
            for (Sint32 i = 0; i < items; ++i)
                KWAppendPolygonSpans(mSpans, clip, item(i), per);
            break;
    }
    // Nothing is sent when the clip has left no spans.
    if (!mSpans.empty())
        mpRenderer->DrawSpans(mSpans.data(), static_cast<Uint32>(mSpans.size()));
}
