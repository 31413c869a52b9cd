/*
 * Draws a window as a framed rectangle or as a closed polygon, with an optional fill and a flat,
 * sunken or raised edge in two colours. The embedded outline part writes points and colours into
 * the window object, and SetPoints switches it from rectangle to polygon. OnDraw reads that state:
 * a polygon is filled row by row between the crossings that _RowCrossings finds, then its edges
 * are drawn. Points are in the window's own coordinates, and the stored bounds must be kept in
 * step with them, since the fill takes its rows from the bounds.
 */
#include "ui/controls/KWWinOutline.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinFlatRect.h"
#include "ui/controls/cIKWWinFlatRect.h"

#include <algorithm>
#include <limits>

namespace
{

constexpr Uint32 kKWSchemeColorOutlineFill = 0x68963f6f;
constexpr Uint32 kOutlineFrameBits = kKWWinOutlineFlat | kKWWinOutlineSunken | kKWWinOutlineRaised;

Sint32 OutlineClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

Uint32 OutlineARGB(Uint8 red, Uint8 green, Uint8 blue)
{
    return 0xff000000u | (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
}

} // namespace

cIKWUnknown* KWWinOutline::Create()
{
    return static_cast<cIKWWin*>(new KWWinOutline());
}

KWWinOutline::KWWinOutline()
{
    _TakeSchemeColors();
}

KWWinOutline::KWWinOutline(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
    _TakeSchemeColors();
}

// Without a builder the colours keep their initial values. The components are zeroed before each
// query, so that one that writes nothing gives black and not the colour before it.
void KWWinOutline::_TakeSchemeColors()
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return;
    Uint8 red = 0, green = 0, blue = 0;
    builder->GetColorRGB(kKWSchemeColorFrameDark, red, green, blue);
    mDarkColor = OutlineARGB(red, green, blue);
    red = green = blue = 0;
    builder->GetColorRGB(kKWSchemeColorFrameLight, red, green, blue);
    mLightColor = OutlineARGB(red, green, blue);
    red = green = blue = 0;
    builder->GetColorRGB(kKWSchemeColorOutlineFill, red, green, blue);
    KWWin::SetFillColor(red, green, blue);
}

KWWinOutline::~KWWinOutline()
{
    KWWin::Shutdown();
}

bool KWWinOutline::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinOutlineIID)
        return KWWin::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWWinOutline*>(&mPart);
    AddRef();
    return true;
}

bool KWWinOutline::DoWinMsg(const KWWinMsg& msg)
{
    return KWWinPassInputToParent(*this, msg);
}

std::vector<Sint32> KWWinOutline::GetRowCrossings(Sint32 row)
{
    Sint32 first = 0;
    Sint32 last = 0;
    if (!_SpannedRows(first, last) || row < first || row > last)
        return {};
    return _RowCrossings(row);
}

// Clips the polygon's rows to the window: bounds from 5 to 40 in a window 30 high give 5 to 29. An
// empty polygon has no usable bounds, hence the early return.
bool KWWinOutline::_SpannedRows(Sint32& first, Sint32& last)
{
    if (mPoints.empty())
        return false;
    first = std::max<Sint32>(0, mBounds.top);
    last = std::min<Sint32>(GetHeight() - 1, mBounds.bottom);
    return first <= last;
}

// Finds where each edge meets the row. For (10,0), (20,10), (0,10) at y 5 the first edge gives 10
// + 5 * 10 / 10 = 15, the flat one nothing and the last 0 + -5 * 10 / -10 = 5, sorted to 5 and 15.
// The product is formed in 64 bits, and the divisor cannot be 0 because flat edges are dealt with
// before the division.
std::vector<Sint32> KWWinOutline::_RowCrossings(Sint64 y) const
{
    std::vector<Sint32> crossings;
    const std::size_t count = mPoints.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const sPoint& p = mPoints[i];
        // The modulo closes the path from the last point to the first. A corner on the row is
        // counted by the sloping edge that leaves it and skipped by the one that reaches it, so
        // the two do not count it twice.
        const sPoint& q = mPoints[(i + 1) % count];
        if (p.y == y && q.y == y)
        {
            // A flat edge counts once where the path turns back, not where it passes on.
            const sPoint& before = mPoints[(i + count - 1) % count];
            const sPoint& after = mPoints[(i + 2) % count];
            if ((before.y < y && after.y < y) || (before.y > y && after.y > y))
                crossings.push_back(std::min(p.x, q.x));
        }
        else if (q.y == y)
            continue;
        else if (p.y == y)
            crossings.push_back(p.x);
        else if ((p.y < y) == (q.y < y))
            continue;
        else
            crossings.push_back(
                OutlineClamp(Sint64(p.x) + (y - p.y) * (Sint64(q.x) - p.x) / (Sint64(q.y) - p.y)));
    }
    // _DrawPolygon pairs neighbouring entries, which needs them in order from left to right.
    std::sort(crossings.begin(), crossings.end());
    return crossings;
}

bool KWWinOutline::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    if (!context || width <= 0 || height <= 0)
        return true;
    if (mStyle & kKWWinOutlinePolygon)
        _DrawPolygon(context);
    else
        _DrawRectangle(context, width, height);
    return true;
}

void KWWinOutline::_DrawPolygon(cIKW2DDrawContext* context)
{
    // The context's origin is the window's corner.
    const std::size_t count = mPoints.size();
    Sint32 first = 0;
    Sint32 last = 0;
    if ((mStyle & kKWWinOutlineFill) && count >= 3 && _SpannedRows(first, last))
    {
        Uint32 fill = 0;
        GetFillColor(fill);
        context->SetColor(0xff000000u | fill);
        for (Sint32 y = first; y <= last; ++y)
        {
            const std::vector<Sint32> crossings = _RowCrossings(y);
            // The fill runs from the first crossing to the second, from the third to the fourth
            // and so on. An unpaired last crossing, as at the top corner of a triangle, draws
            // nothing.
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
                if (crossings[i] != crossings[i + 1])
                    context->DrawLine(crossings[i], y, crossings[i + 1], y);
        }
    }
    if (!(mStyle & kOutlineFrameBits) || count == 0)
        return;
    for (std::size_t i = 0; i < count; ++i)
    {
        const sPoint& p = mPoints[i];
        const sPoint& q = mPoints[(i + 1) % count];
        // Edges that run down, or left along a flat, count as top left. This suits points that go
        // down the left side first: in (0,0), (0,9), (9,9), (9,0) the left and top edges qualify,
        // the bottom and right ones do not. The reverse order swaps the shading.
        const bool topLeft = q.y > p.y || (q.y == p.y && q.x < p.x);
        Uint32 color = mDarkColor;
        // Sunken is tested first and wins when both bits are set; with neither, the edge stays
        // dark.
        if (mStyle & kKWWinOutlineSunken)
            color = topLeft ? mDarkColor : mLightColor;
        else if (mStyle & kKWWinOutlineRaised)
            color = topLeft ? mLightColor : mDarkColor;
        context->SetColor(color);
        context->DrawLine(p.x, p.y, q.x, q.y);
    }
}

void KWWinOutline::_DrawRectangle(cIKW2DDrawContext* context, Sint32 width, Sint32 height)
{
    if (mStyle & kKWWinOutlineFill)
    {
        Uint32 fill = 0;
        GetFillColor(fill);
        context->SetColor(0xff000000u | fill);
        context->FillRect({0, 0, width, height});
    }
    // The rectangle is framed whatever the frame bits say; flat is dark all round.
    Uint32 a = mDarkColor;
    // The first colour is for the top and left lines, this one for the right and bottom.
    Uint32 b = mDarkColor;
    if (mStyle & kKWWinOutlineSunken)
        b = mLightColor;
    else if (mStyle & kKWWinOutlineRaised)
    {
        a = mLightColor;
        b = mDarkColor;
    }
    const Sint32 right = width - 1;
    const Sint32 bottom = height - 1;
    context->SetColor(a);
    context->DrawLine(0, 0, right, 0);
    context->DrawLine(0, 0, 0, bottom);
    if (b != a)
        context->SetColor(b);
    context->DrawLine(right, 0, right, bottom);
    context->DrawLine(0, bottom, right, bottom);
}

// The outline interface

void KWWinOutline::cOutlinePart::SetColor(Sint32 which, Uint8 red, Uint8 green, Uint8 blue)
{
    // Index 0 is the fill, 1 the dark edge colour and 2 the light one; other values change
    // nothing.
    switch (which)
    {
        case 0:
            mOutline.KWWin::SetFillColor(red, green, blue);
            break;
        case 1:
            mOutline.mDarkColor = OutlineARGB(red, green, blue);
            break;
        case 2:
            mOutline.mLightColor = OutlineARGB(red, green, blue);
            break;
        default:
            break;
    }
}

void KWWinOutline::cOutlinePart::GetColor(Sint32 which, Uint8& red, Uint8& green, Uint8& blue)
{
    Uint32 color = 0;
    switch (which)
    {
        case 0:
            mOutline.KWWin::GetFillColorRGB(red, green, blue);
            return;
        case 1:
            color = mOutline.mDarkColor;
            break;
        case 2:
            color = mOutline.mLightColor;
            break;
        default:
            return;
    }
    red = static_cast<Uint8>(color >> 16);
    green = static_cast<Uint8>(color >> 8);
    blue = static_cast<Uint8>(color);
}

// Without a graphics system the pixel cannot be split, and the colour becomes black.
void KWWinOutline::cOutlinePart::_SetPixel(Sint32 which, Uint32 pixel)
{
    Uint8 red = 0, green = 0, blue = 0;
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        system->SplitDisplayColor(pixel, red, green, blue);
    SetColor(which, red, green, blue);
}

Uint32 KWWinOutline::cOutlinePart::_GetPixel(Uint32 argb)
{
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    if (!system)
        return 0;
    return system->MakeDisplayColor(static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8),
                                    static_cast<Uint8>(argb));
}

bool KWWinOutline::cOutlinePart::SetPoints(Sint32 count, const sPoint* points, bool sizeToFit,
                                           bool exact)
{
    mOutline.mPoints.clear();
    if (count > 0 && points)
    {
        // Starts at the topmost point, the leftmost of those, the first of equal ones.
        std::size_t start = 0;
        // With (5,9), (8,2), (3,2) the start ends at index 2 and the stored order is (3,2), (5,9),
        // (8,2). The list is rotated but not reversed, which keeps the direction that the edge
        // shading depends on.
        for (std::size_t i = 1; i < std::size_t(count); ++i)
            if (points[i].y < points[start].y ||
                (points[i].y == points[start].y && points[i].x < points[start].x))
                start = i;
        for (std::size_t i = 0; i < std::size_t(count); ++i)
            mOutline.mPoints.push_back(points[(start + i) % std::size_t(count)]);
    }
    // This is set for an empty list too, so the window then draws nothing instead of the
    // rectangle.
    mOutline.mStyle |= kKWWinOutlinePolygon;
    KWRect bounds{std::numeric_limits<Sint32>::max(), std::numeric_limits<Sint32>::max(),
                  std::numeric_limits<Sint32>::min(), std::numeric_limits<Sint32>::min()};
    for (const sPoint& point : mOutline.mPoints)
    {
        bounds.left = std::min(bounds.left, point.x);
        bounds.top = std::min(bounds.top, point.y);
        bounds.right = std::max(bounds.right, point.x);
        bounds.bottom = std::max(bounds.bottom, point.y);
    }
    mOutline.mBounds = bounds;
    if (sizeToFit)
        SizeToBounds(exact);
    mOutline.Invalidate();
    return true;
}

// The size reaches from the window's origin to the furthest point, so a right bound of 40 gives a
// width of 40 whatever the left bound is. Without exact the window can only grow. An empty
// polygon's bounds are negative here and count as 0.
void KWWinOutline::cOutlinePart::SizeToBounds(bool exact)
{
    Sint32 width = mOutline.mBounds.right;
    Sint32 height = mOutline.mBounds.bottom;
    if (!exact)
    {
        width = std::max(width, mOutline.GetWidth());
        height = std::max(height, mOutline.GetHeight());
    }
    mOutline.SetSize(std::max(width, 0), std::max(height, 0));
}

Sint32 KWWinOutline::cOutlinePart::GetPointCount()
{
    if (mOutline.mStyle & kKWWinOutlinePolygon)
        return OutlineClamp(Sint64(mOutline.mPoints.size()));
    return 4;
}

// The array must have room for GetPointCount() points. The rectangle's corners go down the left
// side first, the direction that the polygon's edge shading expects.
bool KWWinOutline::cOutlinePart::GetPoints(sPoint* out)
{
    if (!out)
        return false;
    if (mOutline.mStyle & kKWWinOutlinePolygon)
    {
        std::copy(mOutline.mPoints.begin(), mOutline.mPoints.end(), out);
        return true;
    }
    const Sint32 width = mOutline.GetWidth();
    const Sint32 height = mOutline.GetHeight();
    out[0] = {0, 0};
    out[1] = {0, height};
    out[2] = {width, height};
    out[3] = {width, 0};
    return true;
}
