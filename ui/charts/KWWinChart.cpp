/*
 * Lays out and paints a chart with two axes, and leaves the data itself to the DrawData,
 * GetDataMin and GetDataMax of derived charts. Axis ends, steps and rectangles can hold an unset
 * mark, which UpdateLayout replaces with defaults worked out from the data, the fonts and the
 * window size. A redraw creates the fonts, runs the layout, places the axis origins and then
 * paints from back to front. Axis 0 runs across and axis 1 upwards; both convert between values
 * and pixels through the plot rectangle, the axis range and the origin, so these must be settled
 * before anything is placed.
 */
#include "ui/charts/KWWinChart.h"

#include "framework/KWFrameWorkIDs.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/charts/KWChartSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{

// The margin an automatic range leaves beyond the data: a tenth of the axis.
constexpr float kChartAutoMargin = 1.1111112f;

// The difference is taken in double because the edges may lie far apart, and a Sint32 subtraction
// could overflow.
Sint32 ChartRectWidth(const KWRect& r)
{
    return KWChartTrunc(double(r.right) - r.left);
}

Sint32 ChartRectHeight(const KWRect& r)
{
    return KWChartTrunc(double(r.bottom) - r.top);
}

} // namespace

// FLT_MIN is the smallest normal positive float, about 1.18e-38, not the most negative one. Zero
// and negative numbers therefore remain usable as real axis ends.
float KWChartUnsetFloat()
{
    return FLT_MIN;
}

bool KWChartIsUnset(float value)
{
    return value == FLT_MIN;
}

// The left edge alone carries the mark. Code that wants a default rectangle again needs to write
// only that member; the other three are then ignored.
bool KWChartIsUnset(const KWRect& rect)
{
    return rect.left == kKWChartRectUnset;
}

KWWinChart::KWWinChart()
{
    _Construct();
}

KWWinChart::KWWinChart(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
    _Construct();
}

void KWWinChart::_Construct()
{
    for (Sint32 a = 0; a < 2; ++a)
        mChartAxisMin[a] = mChartAxisMax[a] = mMajorStep[a] = mMinorStep[a] = KWChartUnsetFloat();
    // Without a graphic system the key color keeps its initial value. DrawTitles later uses this
    // color as the background of turned text.
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        mKeyColor = system->MakeDisplayColor(255, 0, 255);
}

KWWinChart::~KWWinChart()
{
    _DeleteItems();
}

// The chart owns its items. Clearing the list after the deletes lets Shutdown and the destructor
// both call this without freeing an item twice.
void KWWinChart::_DeleteItems()
{
    for (KWWinChartItem* item : mItems)
        delete item;
    mItems.clear();
}

bool KWWinChart::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinChartIID)
    {
        *out = static_cast<cIKWWinChart*>(this);
        // The caller receives a counted reference and has to release it. On an unknown id the
        // function returns false and leaves out untouched.
        AddRef();
        return true;
    }
    // The message-target id gets the window's message-target role, which callers of that id
    // use; the window itself does not serve it.
    if (iid == kKWUnknownIID || iid == kKWWinIID || iid == kKWWinMsgTargetIID)
        return KWWin::QueryInterface(iid, out);
    return false;
}

bool KWWinChart::Init()
{
    if (IsInitialized())
        return true;
    // The flag is set before the test below reads it. The buffer is enabled here only if the
    // window is visible by then.
    SetFlag(kKWWinFlagPixelBuffer, true);
    if (!IsInitialized())
    {
        SetInitializedFlag(true);
        if (GetFlag(kKWWinFlagPixelBuffer) && IsVisible())
            EnablePixelBuffer(true);
        UpdateDrawSurfaceTree();
    }
    return true;
}

bool KWWinChart::Shutdown()
{
    _DeleteItems();
    mTitleFont.Reset();
    mBackgroundImage.Reset();
    mPlotImage.Reset();
    for (Sint32 a = 0; a < 2; ++a)
    {
        mChartAxisTitleFont[a].Reset();
        mTickLabelFont[a].Reset();
    }
    mHitInfo.clear();
    mHitInfo.shrink_to_fit();
    // The fonts were just released, so the next redraw has to create them again.
    mFontsCreated = false;
    return KWWin::Shutdown();
}

void KWWinChart::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    KWWin::SetArea(left, top, right, bottom);
    Invalidate();
}

bool KWWinChart::OnDraw()
{
    RedrawChart(nullptr);
    return true;
}

bool KWWinChart::OnMouseDownL(Sint32, Sint32, Uint32)
{
    CaptureMouse();
    return true;
}

bool KWWinChart::OnMouseUpL(Sint32, Sint32, Uint32)
{
    if (HasMouseCapture())
        ReleaseMouseCapture();
    return true;
}

bool KWWinChart::OnMouseMove(Sint32, Sint32, Uint32)
{
    return true;
}

void KWWinChart::RedrawChart(cIKWBitmap* surface)
{
    // With no surface given, the window's own draw surface is used; if there is none either,
    // nothing is drawn.
    if (!surface)
        surface = GetDrawSurface();
    if (!surface)
        return;
    // Fonts have to exist before the layout, which measures label and title text with them and
    // falls back to 16 pixels where one is missing.
    if (!mFontsCreated)
        CreateDefaultFonts();
    UpdateLayout();
    UpdateAxisOrigin(0);
    UpdateAxisOrigin(1);
    // From here on each step paints over the one before: the data covers the grid, and items and
    // titles lie on top of the data.
    DrawBackground(surface);
    DrawPlotArea(surface);
    DrawAxisLines(surface);
    // Bit 0 of the mask selects axis 0 and bit 1 axis 1, so 7 covers both.
    DrawGrid(surface, 7);
    DrawTickLabels(surface, 7);
    DrawData(surface);
    DrawItems(surface);
    DrawTitles(surface);
}

void KWWinChart::_CreateBaseFonts()
{
    const auto make = [](Uint32 size)
    {
        cKWRefPtr<cIKWFont> font;
        // Attach takes over the reference that came with the new font instead of adding one. The
        // temporary returned by make lives until the end of the setter call that uses it.
        font.Attach(KWChartCreateFont("arial", "helvetica", size));
        return font;
    };
    // Only empty slots are filled, so a font set by the caller survives, and kKWChartNoColor
    // leaves the text color as it was.
    if (!mTitleFont)
        SetTitleFont(make(24).get(), kKWChartNoColor);
    for (Sint32 a = 0; a < 2; ++a)
    {
        if (!mChartAxisTitleFont[a])
            SetAxisTitleFont(a, make(16).get(), kKWChartNoColor);
        if (!mTickLabelFont[a])
            SetTickLabelFont(a, make(14).get(), kKWChartNoColor);
    }
}

void KWWinChart::CreateDefaultFonts()
{
    _CreateBaseFonts();
    // Set even if a font could not be created. Its slot then stays empty, the drawing code skips
    // that text, and no later redraw tries again until Shutdown clears the flag.
    mFontsCreated = true;
}

void KWWinChart::DrawBackground(cIKWBitmap* surface)
{
    const KWRect whole{0, 0, GetWidth(), GetHeight()};
    // A background image replaces both the fill and the frame.
    if (mBackgroundImage)
    {
        DrawImage(mBackgroundImage.get(), surface, whole, whole);
        return;
    }
    if (mFillBackground)
        FillRect(surface, mBackgroundColor, whole);
    // The outline's right and bottom are inclusive: its last column and row are the window's.
    if (mFrameBackground)
        DrawFrame(surface, {0, 0, whole.right - 1, whole.bottom - 1}, mFrameColor, 1);
}

void KWWinChart::DrawPlotArea(cIKWBitmap* surface)
{
    if (mPlotImage)
    {
        // The source starts at the image's own corner, not at the plot's position in the window,
        // so the image moves along with the plot.
        const KWRect source{0, 0, ChartRectWidth(mPlotRect), ChartRectHeight(mPlotRect)};
        DrawImage(mPlotImage.get(), surface, source, mPlotRect);
        return;
    }
    if (mFillPlot)
        FillRect(surface, mPlotColor, mPlotRect);
    if (mFramePlot)
        DrawFrame(surface, mPlotRect, mPlotFrameColor, 1);
}

void KWWinChart::DrawAxisLines(cIKWBitmap* surface)
{
    if (!mDrawAxisLines)
        return;
    const cKWChartBracket bracket(surface, kKWChartLockLine);
    if (!bracket.Ok())
        return;
    const KWRect& p = mPlotRect;
    DrawLine(surface, p.left, p.top, p.left, p.bottom, mChartAxisLineColor, 1);
    DrawLine(surface, p.left, p.bottom, p.right, p.bottom, mChartAxisLineColor, 1);
}

// Draws tick and grid line as one stroke. A full line starts at the top of the plot, a mere tick
// at its bottom edge, and both end tick pixels below it.
void KWWinChart::_GridLineX(cIKWBitmap* surface, Sint32 x, bool full, Sint32 tick)
{
    const KWRect& p = mPlotRect;
    DrawLine(surface, x, full ? p.top : p.bottom, x, KWChartTrunc(double(p.bottom) + tick),
             mGridColor, 1);
}

// The counterpart for axis 1: the tick sticks out to the left of the plot, and a full line runs on
// to the right edge.
void KWWinChart::_GridLineY(cIKWBitmap* surface, Sint32 y, bool full, Sint32 tick)
{
    const KWRect& p = mPlotRect;
    DrawLine(surface, KWChartTrunc(double(p.left) - tick), y, full ? p.right : p.left, y,
             mGridColor, 1);
}

void KWWinChart::DrawGrid(cIKWBitmap* surface, Uint32 mask)
{
    // Minor lines are drawn inside the loop over the major ones, so an axis without major ticks
    // gets no minor ones either.
    if (!_HasScale() || !(mShowMajorTicks[0] || mShowMajorTicks[1]))
        return;
    const cKWChartBracket bracket(surface, kKWChartLockLine);
    if (!bracket.Ok())
        return;
    for (Sint32 a = 0; a < 2; ++a)
    {
        if (!(mask & (1u << a)) || !mShowMajorTicks[a])
            continue;
        const float major = mMajorStep[a], minor = mMinorStep[a];
        // Repeated float addition drifts, and the hundredth of a step keeps the last line from
        // being lost. Ten additions of 0.1f give about 1.0000001, which a plain comparison with a
        // maximum of 1 would reject.
        for (float v = mChartAxisMin[a]; v <= mChartAxisMax[a] + 0.01f * major; v += major)
        {
            const Sint32 at = ValueToPixel(a, v, false);
            if (a == 0)
                _GridLineX(surface, at, mMajorGridFull[0], mMajorTickLength[0]);
            else
                _GridLineY(surface, at, mMajorGridFull[1], mMajorTickLength[1]);
            // Minor lines fill the space between two major ones and leave out both ends. With the
            // default minor step of half a major one, that is a single line in the middle.
            if (mShowMinorTicks[a] && _StepUsable(a, v, minor))
                for (float m = v + minor; m < v + major; m += minor)
                {
                    const Sint32 mat = ValueToPixel(a, m, false);
                    if (a == 0)
                        _GridLineX(surface, mat, mMinorGridFull[0], mMinorTickLength[0]);
                    else
                        _GridLineY(surface, mat, mMinorGridFull[1], mMinorTickLength[1]);
                    if (!_StepUsable(a, m, minor))
                        break;
                }
            // Tested after drawing, so a step of zero still gives the line at the minimum before
            // the loop ends. It is repeated for every line because a step that moves a small value
            // on can be lost in the rounding of a larger one.
            if (!_StepUsable(a, v, major))
                break;
        }
    }
}

cPXString KWWinChart::_Label(Sint32 axis, float value) const
{
    // The clamp keeps the precision given to Sprintf within 0 to 9 whatever the member holds,
    // including the unset mark.
    const Sint32 decimals = std::clamp<Sint32>(mDecimals[_Axis(axis)], 0, 9);
    cPXString text;
    text.Sprintf("%.*f", decimals, double(value));
    return text;
}

void KWWinChart::DrawTickLabels(cIKWBitmap* surface, Uint32 mask)
{
    if (!_HasScale())
        return;
    const KWRect& p = mPlotRect;
    if ((mask & 1) && mShowTickLabels[0] && mTickLabelFont[0])
    {
        cIKWFont* font = mTickLabelFont[0].get();
        const Sint32 h = KWChartFontHeight(font);
        const Sint32 top = KWChartTrunc(double(p.bottom) + mMajorTickLength[0] + 2);
        const Sint32 bottom = KWChartTrunc(double(top) + 2 + h);
        const float step = mMajorStep[0];
        // Labels on this axis may lie up to a quarter step past the maximum, a wider tolerance
        // than the hundredth used for axis 1.
        for (float v = mChartAxisMin[0]; v <= mChartAxisMax[0] + 0.25f * step; v += step)
        {
            const cPXString text = _Label(0, v);
            const Sint32 w = KWChartTextWidth(font, text);
            const Sint32 x = ValueToPixel(0, v, false);
            const Sint64 at = x;
            // The box starts out ending at the tick; alignment 0 makes it begin there and 1
            // centers it. For a tick at 100 and text 20 wide the boxes are 78 to 100, 100 to 122
            // and 89 to 111.
            KWRect r{KWChartTrunc(double(at - w - 2)), top, x, bottom};
            if (mTickLabelAlign[0] == 0)
                r = {x, top, KWChartTrunc(double(at + 2 + w)), bottom};
            else if (mTickLabelAlign[0] == 1)
                r = {KWChartTrunc(double(at - w / 2 - 1)), top,
                     KWChartTrunc(double(at + w / 2 + 1)), bottom};
            KWChartDrawText(font, surface, r, text, mTickLabelAlign[0], mTickLabelColor[0]);
            if (!_StepUsable(0, v, step))
                break;
        }
    }
    if ((mask & 2) && mShowTickLabels[1] && mTickLabelFont[1])
    {
        cIKWFont* font = mTickLabelFont[1].get();
        const Sint32 h = KWChartFontHeight(font);
        // The labels of axis 1 all end at this x, two pixels left of the major ticks, and grow to
        // the left with their text width.
        const Sint32 xr = KWChartTrunc(double(p.left) - mMajorTickLength[1] - 2);
        const float step = mMajorStep[1];
        for (float v = mChartAxisMin[1]; v <= mChartAxisMax[1] + 0.01f * step; v += step)
        {
            const cPXString text = _Label(1, v);
            const Sint32 w = KWChartTextWidth(font, text);
            const Sint32 y = ValueToPixel(1, v, false);
            const Sint64 at = y;
            KWChartDrawText(font, surface,
                            {KWChartTrunc(double(Sint64(xr) - w)), KWChartTrunc(double(at - h / 2)),
                             xr, KWChartTrunc(double(at + h / 2 + 2))},
                            text, mTickLabelAlign[1], mTickLabelColor[1]);
            if (!_StepUsable(1, v, step))
                break;
        }
    }
}

// The base chart has no data to paint. Derived charts override this hook to draw between the tick
// labels and the items.
void KWWinChart::DrawData(cIKWBitmap*) {}

void KWWinChart::DrawItems(cIKWBitmap* surface)
{
    // An item may not change the list while it draws, but a copy costs nothing here.
    const std::vector<KWWinChartItem*> items = mItems;
    // Items are drawn in the order they were added, so a later one covers an earlier one.
    for (KWWinChartItem* item : items)
        item->Draw(this, surface);
}

void KWWinChart::DrawTitles(cIKWBitmap* surface)
{
    if (!mChartAxisTitle[0].IsEmpty() && mChartAxisTitleFont[0])
        KWChartDrawText(mChartAxisTitleFont[0].get(), surface, mChartAxisTitleRect[0],
                        mChartAxisTitle[0], mChartAxisTitleAlign[0], mChartAxisTitleColor[0]);
    if (!mChartAxisTitle[1].IsEmpty() && mChartAxisTitleFont[1])
    {
        const Sint32 orientation = mChartAxisTitleOrientation[1];
        const KWRect& box = mChartAxisTitleRect[1];
        // Only the title of axis 1 can be turned. Any orientation other than 0 is drawn level into
        // a bitmap of its own first and then copied over with a rotation.
        if (orientation == 0)
            KWChartDrawText(mChartAxisTitleFont[1].get(), surface, box, mChartAxisTitle[1],
                            mChartAxisTitleAlign[1], mChartAxisTitleColor[1]);
        else
        {
            Sint32 w = ChartRectWidth(box), h = ChartRectHeight(box);
            // The box describes the title after turning, so a quarter turn swaps its sides for the
            // level bitmap. A box 16 wide and 120 high needs a bitmap of 120 by 16, plus 4 pixels
            // each way.
            if (orientation == 1 || orientation == 3)
                std::swap(w, h);
            cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
            cKWRefPtr<cIKWBitmap> upright;
            // The tests run from left to right, so a missing graphic system or a negative size
            // stops before any bitmap is made. On failure the title is left out and the rest is
            // still drawn.
            if (system && w >= 0 && h >= 0 && system->CreateBitmap(upright.AsOutParam()) &&
                upright->Create(Uint32(w) + 4, Uint32(h) + 4,
                                cKWPixelFormat(kKWPixelFormat_Default16)))
            {
                // The bitmap is filled with the key color before the text goes in, so that
                // SetColorKey can mark exactly the pixels the text left alone.
                upright->Clear(mKeyColor, nullptr);
                KWChartDrawText(mChartAxisTitleFont[1].get(), upright.get(), {0, 0, w + 4, h + 4},
                                mChartAxisTitle[1], mChartAxisTitleAlign[1],
                                mChartAxisTitleColor[1]);
                upright->SetColorKey(mKeyColor);
                const cKWChartBracket bracket(surface, kKWChartLockRotate);
                if (bracket.Ok())
                    KWChartRotatedCopy(upright.get(), surface, box.left, box.top,
                                       orientation == 1   ? 90
                                       : orientation == 2 ? 180
                                                          : 270);
            }
        }
    }
    if (!mTitle.IsEmpty() && mTitleFont)
        KWChartDrawText(mTitleFont.get(), surface, mTitleRect, mTitle, mTitleAlign, mTitleColor);
}

Sint32 KWWinChart::_Extent(Sint32 axis) const
{
    return axis == 0 ? ChartRectWidth(mPlotRect) : ChartRectHeight(mPlotRect);
}

// A range of 0 to 100 over 200 pixels gives 0.5. The extent is the divisor, so callers that draw
// check _HasScale first.
double KWWinChart::_UnitsPerPixel(Sint32 axis) const
{
    const Sint32 a = _Axis(axis);
    return double((mChartAxisMax[a] - mChartAxisMin[a]) / float(_Extent(a)));
}

// With 0.5 units per pixel the smallest usable step is 0.005. The fabs lets the limit hold for an
// axis whose maximum lies below its minimum as well.
bool KWWinChart::_StepUsable(Sint32 axis, float v, float step) const
{
    // A step that cannot move the value on would never end a loop, and one of less than a
    // hundredth of a pixel would take millions of turns to cross the plot.
    return KWChartStepAdvances(v, step) && double(step) >= 0.01 * std::fabs(_UnitsPerPixel(axis));
}

bool KWWinChart::_HasScale() const
{
    return !KWChartIsUnset(mPlotRect) && _Extent(0) > 0 && _Extent(1) > 0;
}

// The origin is the pixel of value 0, and pixel rows grow downwards, hence the minus on axis 1. At
// 0.5 units per pixel the value 25 is 50 pixels away: an origin of 40 on axis 0 gives 90, and one
// of 240 on axis 1 gives 190.
Sint32 KWWinChart::ValueToPixel(Sint32 axis, float value, bool clamp)
{
    const Sint32 a = _Axis(axis);
    const float units = float(_UnitsPerPixel(a));
    const Sint32 steps = KWChartTrunc(double(value / units));
    if (a == 0)
    {
        const Sint32 x = KWChartTrunc(double(mChartAxisOrigin[0]) + steps);
        // std::clamp is undefined if its lower bound exceeds the upper one. Taking the smaller
        // edge as the lower bound keeps the call valid even for a rectangle with swapped edges.
        return clamp ? std::clamp(x, std::min(mPlotRect.left, mPlotRect.right), mPlotRect.right)
                     : x;
    }
    const Sint32 y = KWChartTrunc(double(mChartAxisOrigin[1]) - steps);
    return clamp ? std::clamp(y, std::min(mPlotRect.top, mPlotRect.bottom), mPlotRect.bottom) : y;
}

// The reverse of ValueToPixel: with 0.5 units per pixel and an origin of 40, pixel 90 gives 25.
// Since pixels are whole numbers, a value sent there and back may come out slightly different.
float KWWinChart::PixelToValue(Sint32 axis, Sint32 pixel, bool clamp)
{
    const Sint32 a = _Axis(axis);
    const float units = float(_UnitsPerPixel(a));
    const float value = a == 0 ? units * float(double(pixel) - mChartAxisOrigin[0])
                               : units * float(double(mChartAxisOrigin[1]) - pixel);
    if (!clamp)
        return value;
    return std::max(mChartAxisMin[a], std::min(value, mChartAxisMax[a]));
}

// Converts a length, not a position, so the axis origin plays no part. PixelsToValue does the same
// the other way round.
Sint32 KWWinChart::ValueToPixels(Sint32 axis, float length)
{
    return KWChartTrunc(double(length / float(_UnitsPerPixel(axis))));
}

float KWWinChart::PixelsToValue(Sint32 axis, Sint32 pixels)
{
    return float(_UnitsPerPixel(axis)) * float(pixels);
}

// With these fixed limits of 0 and 90 the automatic range of a plain KWWinChart is 0 to about 100.
// Derived charts return the limits of their own data.
float KWWinChart::GetDataMax(Sint32)
{
    return 90.0f;
}

float KWWinChart::GetDataMin(Sint32)
{
    return 0.0f;
}

// Depends on the plot rectangle and the axis range, so it has to run again after either changes.
// An axis that starts or ends at 0 takes the plot's edge directly, which avoids rounding.
void KWWinChart::UpdateAxisOrigin(Sint32 axis)
{
    const Sint32 a = _Axis(axis);
    const KWRect& p = mPlotRect;
    if (mChartAxisMin[a] == 0.0f)
        mChartAxisOrigin[a] = a == 0 ? p.left : p.bottom;
    else if (mChartAxisMax[a] == 0.0f)
        mChartAxisOrigin[a] = a == 0 ? p.right : p.top;
    else
    {
        // Value 0 lies this many pixels before the end of the axis, possibly outside the plot. For
        // a range of 50 to 150 on a plot from 0 to 200, d is 300 and the origin of axis 0 is -100.
        const Sint32 d = ValueToPixels(a, mChartAxisMax[a]);
        mChartAxisOrigin[a] =
            a == 0 ? KWChartTrunc(double(p.right) - d) : KWChartTrunc(double(p.top) + d);
    }
}

// Coordinates on both axes count from the plot's upper left corner, so axis 1 is not flipped here
// as it is in ValueToPixel. An axis other than 0 or 1 gives 0.
Sint32 KWWinChart::WindowToPlot(Sint32 axis, Sint32 coordinate)
{
    if (axis == 0)
        return KWChartTrunc(double(coordinate) - mPlotRect.left);
    if (axis == 1)
        return KWChartTrunc(double(coordinate) - mPlotRect.top);
    return 0;
}

Sint32 KWWinChart::PlotToWindow(Sint32 axis, Sint32 coordinate)
{
    if (axis == 0)
        return KWChartTrunc(double(coordinate) + mPlotRect.left);
    if (axis == 1)
        return KWChartTrunc(double(coordinate) + mPlotRect.top);
    return 0;
}

// The longer of the tick kinds that are switched on, and 0 if neither is.
Sint32 KWWinChart::GetTickExtent(Sint32 axis)
{
    const Sint32 a = _Axis(axis);
    Sint32 extent = 0;
    if (mShowMajorTicks[a])
        extent = std::max(extent, mMajorTickLength[a]);
    if (mShowMinorTicks[a])
        extent = std::max(extent, mMinorTickLength[a]);
    return extent;
}

// Replaces each unset mark with a default. A default then counts as a given value, so later calls
// keep it until something sets the mark again. The ranges come first because the decimals, label
// widths and steps are all worked out from them.
void KWWinChart::UpdateLayout()
{
    for (Sint32 a = 0; a < 2; ++a)
    {
        // Both marks are read before the calls below overwrite them, since the test for an empty
        // range needs to know that neither end was given.
        const bool autoMin = KWChartIsUnset(mChartAxisMin[a]);
        const bool autoMax = KWChartIsUnset(mChartAxisMax[a]);
        if (autoMin)
            GetAutoMin(a, mChartAxisMin[a]);
        if (autoMax)
            GetAutoMax(a, mChartAxisMax[a]);
        // Data with nothing above or below zero gives 0 for both ends, and the axis becomes 0 to
        // 1. An empty range would make the units per pixel zero, and ValueToPixel divides by them.
        if (autoMin && autoMax && mChartAxisMin[a] == mChartAxisMax[a])
            mChartAxisMax[a] =
                mChartAxisMax[a] == 0.0f ? 1.0f : mChartAxisMax[a] * kChartAutoMargin;
        if (mDecimals[a] == kKWChartDecimalsUnset)
        {
            const float r = mChartAxisMax[a] - mChartAxisMin[a];
            // The narrow ranges are tested from the smallest up, because the first match wins. A
            // range of 0.05 gets 2 decimals, one of 5 gets 1, and one of 100 gets none.
            mDecimals[a] = r >= 10.0f    ? 0
                           : r < 0.0001f ? 5
                           : r < 0.001f  ? 4
                           : r < 0.01f   ? 3
                           : r < 0.1f    ? 2
                                         : 1;
        }
    }
    if (KWChartIsUnset(mPlotRect))
    {
        KWRect plot;
        GetDefaultPlotRect(plot);
        static_cast<cIKWWinChart*>(this)->SetPlotRect(plot);
    }
    // The title rectangles must stay unset until the plot is placed, because GetDefaultPlotRect
    // reserves room only for those still marked. The axis titles in turn are placed around the
    // finished plot.
    if (KWChartIsUnset(mTitleRect))
        GetDefaultTitleRect(mTitleRect);
    for (Sint32 a = 0; a < 2; ++a)
    {
        if (KWChartIsUnset(mChartAxisTitleRect[a]))
            GetDefaultAxisTitleRect(a, mChartAxisTitleRect[a]);
        if (KWChartIsUnset(mMajorStep[a]))
            GetDefaultMajorStep(a, mMajorStep[a]);
        // Comes after the major step, which the default minor step halves.
        if (KWChartIsUnset(mMinorStep[a]))
            GetDefaultMinorStep(a, mMinorStep[a]);
        UpdateAxisOrigin(a);
    }
}

void KWWinChart::GetDefaultTitleRect(KWRect& out)
{
    out = {4, 4, KWChartTrunc(double(GetWidth()) - 4), KWChartTrunc(double(mTitleHeight) + 4)};
}

// Starts from a margin of 16 pixels on each side and replaces an edge where a title still has to
// be placed automatically. A title with a rectangle of its own reserves nothing.
void KWWinChart::GetDefaultPlotRect(KWRect& out)
{
    Sint32 tick[2], label[2], title[2];
    for (Sint32 a = 0; a < 2; ++a)
    {
        tick[a] = mShowMajorTicks[a] ? mMajorTickLength[a] : 0;
        if (!mShowTickLabels[a])
            label[a] = 0;
        else if (!mTickLabelFont[a])
            label[a] = 16;
        else if (a == 0)
            label[a] = KWChartFontHeight(mTickLabelFont[0].get());
        else
            label[a] = KWChartTextWidth(mTickLabelFont[1].get(), _Label(1, mChartAxisMax[1]));
        title[a] = mChartAxisTitle[a].IsEmpty() ? 0
                   : !mChartAxisTitleFont[a]    ? 16
                                                : KWChartFontHeight(mChartAxisTitleFont[a].get());
    }
    out = {16, 16, KWChartTrunc(double(GetWidth()) - 16), KWChartTrunc(double(GetHeight()) - 16)};
    if (KWChartIsUnset(mTitleRect))
        out.top = KWChartTrunc(double(mTitleHeight) + 4);
    // In a window 300 high, with a title of 16, labels of 14 and ticks of 5, the plot ends at 300
    // - 4 - 16 - 14 - 5 = 261.
    if (KWChartIsUnset(mChartAxisTitleRect[0]))
        out.bottom = KWChartTrunc(double(GetHeight()) - 4 - title[0] - double(label[0]) - tick[0]);
    if (KWChartIsUnset(mChartAxisTitleRect[1]))
        out.left = KWChartTrunc(double(title[1]) + label[1] + 4 + tick[1]);
}

void KWWinChart::GetDefaultAxisTitleRect(Sint32 axis, KWRect& out)
{
    const Sint32 a = _Axis(axis);
    const KWRect& p = mPlotRect;
    const Sint32 tick = mShowMajorTicks[a] ? mMajorTickLength[a] : 0;
    Sint32 label = 0;
    if (mShowTickLabels[a])
        label = !mTickLabelFont[a] ? 16
                : a == 0           ? KWChartFontHeight(mTickLabelFont[0].get())
                         : KWChartTextWidth(mTickLabelFont[1].get(), _Label(1, mChartAxisMax[1]));
    Sint32 w = 0, h = 0;
    if (!mChartAxisTitle[a].IsEmpty())
    {
        if (mChartAxisTitleFont[a])
        {
            w = KWChartTextWidth(mChartAxisTitleFont[a].get(), mChartAxisTitle[a]);
            h = KWChartFontHeight(mChartAxisTitleFont[a].get());
        }
        else
        {
            w = ChartRectWidth(p);
            h = 16;
        }
    }
    const Sint32 pw = ChartRectWidth(p), ph = ChartRectHeight(p);
    if (a == 0)
    {
        // Centered under the plot. With the plot's left at 40, a width of 200 and text 51 wide,
        // the box runs from 115 to 166; the extra 1 makes up for the pixel lost in halving an odd
        // width.
        out.left = p.left + (pw / 2 - w / 2);
        out.right = p.left + pw / 2 + w / 2 + 1;
        out.top = p.bottom + label + tick;
        out.bottom = p.bottom + h + label + tick;
        return;
    }
    const bool turned = mChartAxisTitleOrientation[1] == 1 || mChartAxisTitleOrientation[1] == 3;
    // A quarter turn makes the text run along the plot's height, so its width counts vertically
    // and its font height horizontally.
    const Sint32 along = turned ? w : h;
    const Sint32 across = turned ? h : w;
    out.top = p.top + (ph / 2 - along / 2);
    out.bottom = p.top + ph / 2 + along / 2 + 1;
    out.right = p.left - label - tick;
    out.left = out.right - across;
}

// An automatic range always includes 0: data from 5 to 9 still starts at 0, and a lowest value of
// -9 gives a minimum of about -10.
void KWWinChart::GetAutoMin(Sint32 axis, float& out)
{
    const float d = GetDataMin(axis);
    out = d < 0.0f ? d * kChartAutoMargin : 0.0f;
}

void KWWinChart::GetAutoMax(Sint32 axis, float& out)
{
    const float d = GetDataMax(axis);
    out = d > 0.0f ? d * kChartAutoMargin : 0.0f;
}

// An eighth of the range: 0 to 100 gives 12.5, which makes nine major lines with both ends
// counted.
void KWWinChart::GetDefaultMajorStep(Sint32 axis, float& out)
{
    const Sint32 a = _Axis(axis);
    out = (mChartAxisMax[a] - mChartAxisMin[a]) * 0.125f;
}

void KWWinChart::GetDefaultMinorStep(Sint32 axis, float& out)
{
    out = mMajorStep[_Axis(axis)] * 0.5f;
}

// None of the setters from here to SetTitleFont invalidates the window, so a change shows at the
// next redraw.
void KWWinChart::SetPlotFrame(bool frame, bool fill)
{
    mFramePlot = frame;
    mFillPlot = fill;
}

// Passing KWChartUnsetFloat() makes this end automatic again at the next layout. An axis other
// than 0 or 1 is ignored, as in the other setters for an axis.
void KWWinChart::SetAxisMin(Sint32 axis, float value)
{
    if (_ValidAxis(axis))
        mChartAxisMin[axis] = value;
}

void KWWinChart::SetAxisMax(Sint32 axis, float value)
{
    if (_ValidAxis(axis))
        mChartAxisMax[axis] = value;
}

void KWWinChart::SetAxisOrigin(Sint32 axis, Sint32 pixel)
{
    if (_ValidAxis(axis))
        mChartAxisOrigin[axis] = pixel;
}

void KWWinChart::SetAxisTitle(Sint32 axis, const cIKWString& title, bool reset)
{
    if (!_ValidAxis(axis))
        return;
    mChartAxisTitle[axis] = cPXString(title);
    // Marks the rectangle for a new default at the next layout. Without reset the new title goes
    // into the old box, whatever its length.
    if (reset)
        mChartAxisTitleRect[axis].left = kKWChartRectUnset;
}

void KWWinChart::SetAxisTitleRect(Sint32 axis, const KWRect& rect)
{
    if (_ValidAxis(axis))
        mChartAxisTitleRect[axis] = rect;
}

void KWWinChart::SetAxisTitleFont(Sint32 axis, cIKWFont* font, Uint32 color)
{
    if (!_ValidAxis(axis))
        return;
    mChartAxisTitleFont[axis] = font;
    if (color != kKWChartNoColor)
        mChartAxisTitleColor[axis] = color;
}

void KWWinChart::SetAxisTitleOrientation(Sint32 axis, Sint32 orientation)
{
    if (_ValidAxis(axis))
        mChartAxisTitleOrientation[axis] = orientation;
}

void KWWinChart::SetShowMajorTicks(Sint32 axis, bool on)
{
    if (_ValidAxis(axis))
        mShowMajorTicks[axis] = on;
}

void KWWinChart::SetMajorStep(Sint32 axis, float step)
{
    if (_ValidAxis(axis))
        mMajorStep[axis] = step;
}

// Works from the range as it stands, so both ends must be known, and snapping needs the plot
// rectangle too. The count is the divisor and must not be 0.
void KWWinChart::SetMajorDivisions(Sint32 axis, Uint32 count, bool snap)
{
    if (!_ValidAxis(axis))
        return;
    float step = (mChartAxisMax[axis] - mChartAxisMin[axis]) / float(count);
    if (snap)
    {
        // Snapping gives the step a whole number of pixels, at least 4. For 0 to 100 over 200
        // pixels, 100 divisions would be 2 pixels each; they are raised to 4, and the step becomes
        // 2.
        Sint32 pixels = ValueToPixels(axis, step);
        if (pixels <= 4)
            pixels = 4;
        step = PixelsToValue(axis, pixels);
    }
    mMajorStep[axis] = step;
}

void KWWinChart::SetMajorGridFull(Sint32 axis, bool on)
{
    if (_ValidAxis(axis))
        mMajorGridFull[axis] = on;
}

void KWWinChart::SetDecimals(Sint32 axis, Sint32 decimals)
{
    // The clamp also makes the narrowing to Sint8 lossless.
    if (_ValidAxis(axis))
        mDecimals[axis] = Sint8(std::clamp<Sint32>(decimals, 0, 9));
}

void KWWinChart::SetMajorTickLength(Sint32 axis, Sint32 length)
{
    if (_ValidAxis(axis))
        mMajorTickLength[axis] = length;
}

void KWWinChart::SetTickLabelFont(Sint32 axis, cIKWFont* font, Uint32 color)
{
    if (!_ValidAxis(axis))
        return;
    mTickLabelFont[axis] = font;
    if (color != kKWChartNoColor)
        mTickLabelColor[axis] = color;
}

void KWWinChart::SetShowTickLabels(Sint32 axis, bool on)
{
    if (_ValidAxis(axis))
        mShowTickLabels[axis] = on;
}

void KWWinChart::SetShowMinorTicks(Sint32 axis, Sint32 mode)
{
    if (_ValidAxis(axis))
        mShowMinorTicks[axis] = mode == 1;
}

void KWWinChart::SetMinorStep(Sint32 axis, float step)
{
    if (_ValidAxis(axis))
        mMinorStep[axis] = step;
}

// Divides the major step, so that one has to be set or laid out first, and the count must not be
// 0.
void KWWinChart::SetMinorDivisions(Sint32 axis, Uint32 count, bool snap)
{
    if (!_ValidAxis(axis))
        return;
    float step = mMajorStep[axis] / float(count);
    if (snap && ValueToPixels(axis, step) < 2)
    {
        step = PixelsToValue(axis, 2);
        // If two pixels are more than half a major step, the minor ticks are switched off. At 0.5
        // units per pixel and a major step of 1.5, three divisions of 1 pixel are raised to a step
        // of 1, which exceeds 0.75. A later call with more room does not switch them on again.
        if (step > mMajorStep[axis] * 0.5f)
            mShowMinorTicks[axis] = false;
    }
    mMinorStep[axis] = step;
}

void KWWinChart::SetMinorGridFull(Sint32 axis, Sint32 mode)
{
    if (_ValidAxis(axis))
        mMinorGridFull[axis] = mode == 1;
}

void KWWinChart::SetMinorTickLength(Sint32 axis, Sint32 length)
{
    if (_ValidAxis(axis))
        mMinorTickLength[axis] = length;
}

void KWWinChart::SetTitle(const cIKWString& title, bool reset)
{
    mTitle = cPXString(title);
    if (reset)
        mTitleRect.left = kKWChartRectUnset;
}

void KWWinChart::SetTitleFont(cIKWFont* font, Uint32 color)
{
    mTitleFont = font;
    if (color != kKWChartNoColor)
        mTitleColor = color;
}

// The base chart has nothing to hit and leaves the code untouched.
bool KWWinChart::HitTest(const KWPoint&, Uint32&)
{
    return false;
}

// The buffer only ever grows, and it is filled with zeros only when it does. A request that fits
// keeps the old contents, so callers cannot count on a cleared buffer. A size of 0 still gives one
// element.
bool KWWinChart::AllocHitInfo(Uint32 size)
{
    if (mHitInfo.empty() || size > mHitInfo.size())
    {
        mHitInfo.clear();
        mHitInfo.shrink_to_fit();
        mHitInfo.assign(std::max<Uint32>(size, 1), 0);
    }
    return true;
}

// The color is converted for the target surface only once the bracket holds, and a failed bracket
// returns false with nothing drawn.
bool KWWinChart::DrawLine(cIKWBitmap* surface, Sint32 x1, Sint32 y1, Sint32 x2, Sint32 y2,
                          Uint32 color, Sint32 width)
{
    const cKWChartBracket bracket(surface, kKWChartLockLine);
    return bracket.Ok() && surface->DrawLine(x1, y1, x2, y2, KWChartPixel(surface, color), width);
}

bool KWWinChart::DrawFrame(cIKWBitmap* surface, const KWRect& rect, Uint32 color, Sint32 width)
{
    const cKWChartBracket bracket(surface, kKWChartLockFrame);
    if (!bracket.Ok())
        return false;
    KWChartOutline(surface, rect, KWChartPixel(surface, color), width);
    // True means that the surface could be locked; the outline call itself reports nothing back.
    return true;
}

bool KWWinChart::FillRect(cIKWBitmap* surface, Uint32 color, const KWRect& rect)
{
    const cKWChartBracket bracket(surface, kKWChartLockFill);
    return bracket.Ok() && KWChartFillOnSurface(surface, KWChartPixel(surface, color), rect);
}

bool KWWinChart::DrawImage(cIKWBitmap* image, cIKWBitmap* surface, const KWRect& source,
                           const KWRect& target)
{
    const cKWChartBracket bracket(surface, kKWChartLockCopy);
    if (!bracket.Ok() || !image)
        return false;
    // Copied unscaled: the areas are cut to the image and to the target's size.
    KWRect from = source;
    from.right = std::min<Sint32>(from.right, Sint32(image->GetWidth()));
    from.bottom = std::min<Sint32>(from.bottom, Sint32(image->GetHeight()));
    // An image of 64 by 64 drawn for a target of 200 by 100 at 10, 20 covers 10, 20 to 74, 84, and
    // the rest of the target keeps its pixels.
    const Sint32 w = std::min(ChartRectWidth(from), ChartRectWidth(target));
    const Sint32 h = std::min(ChartRectHeight(from), ChartRectHeight(target));
    if (w <= 0 || h <= 0)
        return false;
    from.right = from.left + w;
    from.bottom = from.top + h;
    const KWRect to{target.left, target.top, target.left + w, target.top + h};
    return surface->Blit(image, &from, &to, nullptr);
}

// From here on the chart deletes the item, so it must come from new. A duplicate is refused
// because _DeleteItems would otherwise free it twice.
void KWWinChart::AddItem(KWWinChartItem* item)
{
    if (item && std::find(mItems.begin(), mItems.end(), item) == mItems.end())
        mItems.push_back(item);
}

// Takes the item off the list without deleting it, so ownership goes back to the caller. An item
// that is not listed changes nothing.
void KWWinChart::RemoveItem(KWWinChartItem* item)
{
    mItems.erase(std::remove(mItems.begin(), mItems.end(), item), mItems.end());
}

// The returned pointer is for setting the item up, not for deleting it. It stays valid until
// Shutdown or the destructor, unless RemoveItem hands the item over first.
KWWinChartText* KWWinChart::NewTextItem()
{
    auto* item = new KWWinChartText;
    AddItem(item);
    return item;
}

KWWinChartLine* KWWinChart::NewLineItem()
{
    auto* item = new KWWinChartLine;
    AddItem(item);
    return item;
}

KWWinChartRect* KWWinChart::NewRectItem()
{
    auto* item = new KWWinChartRect;
    AddItem(item);
    return item;
}

KWWinChartArrow* KWWinChart::NewArrowItem()
{
    auto* item = new KWWinChartArrow;
    AddItem(item);
    return item;
}

// Like the other factories, this does not invalidate the window, so the new item appears with the
// next redraw.
KWWinChartImage* KWWinChart::NewImageItem()
{
    auto* item = new KWWinChartImage;
    AddItem(item);
    return item;
}
