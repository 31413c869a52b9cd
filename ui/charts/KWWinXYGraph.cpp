/*
 * Draws series of points as marker glyphs, joined by lines where the style asks for it, with x on
 * axis 0 and y on axis 1. The automatic limits are taken from both coordinates together and the
 * default plot is made square, so one unit is equally long on both axes. The extremes and the
 * drawing skip the same unusable points, which keeps the range in step with what is shown. Points
 * and styles are separate vectors matched by series number, and a series is drawn only if it has
 * both.
 */
#include "ui/charts/KWWinXYGraph.h"

#include "ui/charts/KWChartSeries.h"
#include "ui/charts/KWChartSupport.h"

#include <algorithm>
#include <cfloat>

namespace
{

// Stretches a limit so that the data fills nine tenths of the way from zero: 90 becomes about 100.
constexpr float kXYAutoMargin = 1.1111112f;

const KWPointSeriesStyle& XYDefaultStyle(size_t index)
{
    static const KWPointSeriesStyle kDefaults[8];
    return kDefaults[index % 8];
}

bool XYFinite(const KWChartPoint& p)
{
    return KWChartIsFinite(p.x) && KWChartIsFinite(p.y);
}

} // namespace

KWWinXYGraph::KWWinXYGraph()
{
    _ConstructXY();
}

KWWinXYGraph::KWWinXYGraph(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWinChart(manager, context)
{
    _ConstructXY();
}

void KWWinXYGraph::_ConstructXY()
{
    mShowTickLabels[0] = mShowTickLabels[1] = true;
}

bool KWWinXYGraph::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinXYGraphIID)
        return KWWinChart::QueryInterface(iid, out);
    *out = static_cast<cIKWWinXYGraph*>(this);
    AddRef();
    return true;
}

bool KWWinXYGraph::Shutdown()
{
    mMarkerFont.Reset();
    return KWWinChart::Shutdown();
}

void KWWinXYGraph::CreateDefaultFonts()
{
    // An earlier font is kept. The local pointer drops its reference at the end of the block,
    // after SetMarkerFont has stored the font.
    if (!mMarkerFont)
    {
        cKWRefPtr<cIKWFont> font;
        font.Attach(KWChartCreateMarkerFont());
        SetMarkerFont(font.get(), kKWChartNoColor);
    }
    KWWinChart::CreateDefaultFonts();
}

float KWWinXYGraph::GetDataMax(Sint32 axis)
{
    float best = -FLT_MAX;
    for (const auto& series : mPoints)
        for (const KWChartPoint& p : series)
            if (XYFinite(p))
                best = std::max(best, axis == 0 ? p.x : p.y);
    return best;
}

float KWWinXYGraph::GetDataMin(Sint32 axis)
{
    float best = FLT_MAX;
    for (const auto& series : mPoints)
        for (const KWChartPoint& p : series)
            if (XYFinite(p))
                best = std::min(best, axis == 0 ? p.x : p.y);
    return best;
}

void KWWinXYGraph::GetAutoMin(Sint32 axis, float& out)
{
    if (!mEqualScales)
    {
        KWWinChart::GetAutoMin(axis, out);
        return;
    }
    // The axis plays no part, so both get the same limit. Zero takes part as well: it keeps the
    // origin in range and turns the FLT_MAX of an empty graph into 0. Lowest values of -9 and 2
    // give about -10.
    out = std::min({GetDataMin(0), GetDataMin(1), 0.0f}) * kXYAutoMargin;
}

void KWWinXYGraph::GetAutoMax(Sint32 axis, float& out)
{
    if (!mEqualScales)
    {
        KWWinChart::GetAutoMax(axis, out);
        return;
    }
    // Highest values of 90 and 45 give about 100 on both axes. With only negative data, or none,
    // the limit is 0.
    out = std::max({GetDataMax(0), GetDataMax(1), 0.0f}) * kXYAutoMargin;
}

void KWWinXYGraph::GetDefaultPlotRect(KWRect& out)
{
    KWWinChart::GetDefaultPlotRect(out);
    const Sint64 width = Sint64(out.right) - out.left, height = Sint64(out.bottom) - out.top;
    // The longer side is cut and the top-left corner stays: 300 by 200 becomes 200 by 200. The
    // sides are measured in 64 bits, as a difference of two extreme 32-bit edges would overflow.
    if (height < width)
        out.right = KWChartTrunc(double(out.left + height));
    else if (width < height)
        out.bottom = KWChartTrunc(double(out.top + width));
}

void KWWinXYGraph::DrawData(cIKWBitmap* surface)
{
    // BeginDraw comes last in the chain, so it runs only when all other conditions hold. From
    // there on the function must reach EndDraw, so a return inside the loops would leave the font
    // begun.
    if (mPoints.empty() || mPoints[0].empty() || !mMarkerFont || !_HasScale() || !surface ||
        !mMarkerFont->BeginDraw(surface))
        return;
    for (size_t s = 0; s < mPoints.size() && s < mStyles.size(); ++s)
    {
        // Starts anew for each series, so no line runs from one series to the next. The previous
        // point is read only while this is set.
        bool joined = false;
        KWPoint previous;
        for (const KWChartPoint& p : mPoints[s])
        {
            // A point that is no number is left out, and the line does not pass through it.
            if (!XYFinite(p))
            {
                joined = false;
                continue;
            }
            const KWPoint at{ValueToPixel(0, p.x, true), ValueToPixel(1, p.y, true)};
            // The line comes before this point's marker, so the marker lies on top of the line's
            // end. For points A, a bad one, B and C, only B and C are joined.
            if (mStyles[s].connect && joined)
                DrawLine(surface, previous.x, previous.y, at.x, at.y, mStyles[s].color, 1);
            DrawMarker(surface, at, Sint32(s));
            previous = at;
            joined = true;
        }
    }
    mMarkerFont->EndDraw(surface);
}

void KWWinXYGraph::DrawMarker(cIKWBitmap* surface, const KWPoint& point, Sint32 series)
{
    // Checked here as well as in DrawData, since the interface lets callers draw a marker with any
    // series number.
    if (series < 0 || size_t(series) >= mStyles.size() || !mMarkerFont)
        return;
    const KWPointSeriesStyle& style = mStyles[size_t(series)];
    KWChartDrawMarker(mMarkerFont.get(), surface, point, style.marker, style.color);
}

void KWWinXYGraph::SetMarkerFont(cIKWFont* font, Uint32 color)
{
    mMarkerFont = font;
    // The stored colour changes only when one is given.
    if (color != kKWChartNoColor)
        mMarkerFontColor = color;
}

void KWWinXYGraph::SetSeriesCount(Uint32 count)
{
    // Works on points and styles together, and the passed function supplies default styles by
    // position. The same holds for AddSeries.
    KWChartResizeSeries(mPoints, mStyles, count, XYDefaultStyle);
}

void KWWinXYGraph::AddSeries(Sint32 index)
{
    KWChartAddSeries(mPoints, mStyles, index, XYDefaultStyle);
}

void KWWinXYGraph::RemoveSeries(Sint32 index)
{
    KWChartRemoveSeries(mPoints, mStyles, index);
}

void KWWinXYGraph::SetMarkerGlyph(char marker, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWPointSeriesStyle& s) { s.marker = marker; });
}

void KWWinXYGraph::SetMarkerSize(Sint32 size, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWPointSeriesStyle& s) { s.markerSize = size; });
}

void KWWinXYGraph::SetSeriesColor(Uint32 color, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWPointSeriesStyle& s) { s.color = color; });
}

void KWWinXYGraph::SetSeriesName(const cIKWString& name, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWPointSeriesStyle& s) { s.name = cPXString(name); });
}

void KWWinXYGraph::SetConnectPoints(bool connect, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWPointSeriesStyle& s) { s.connect = connect; });
}

void KWWinXYGraph::SetSeriesStyle(const KWPointSeriesStyle& style, Sint32 series)
{
    // Touches the styles alone; the points of the series stay.
    KWChartReplaceAt(mStyles, series, style);
}

void KWWinXYGraph::InsertSeriesStyle(const KWPointSeriesStyle& style, Sint32 index)
{
    // No points move along, so later series are paired with a different style. RemoveSeriesStyle
    // shifts them the other way.
    KWChartInsertAt(mStyles, index, style);
}

void KWWinXYGraph::RemoveSeriesStyle(Sint32 index)
{
    KWChartRemoveAt(mStyles, index);
}

void KWWinXYGraph::InsertPoint(float x, float y, Sint32 series, Sint32 index)
{
    InsertPointAt({x, y}, series, index);
}

void KWWinXYGraph::InsertPointAt(const KWChartPoint& point, Sint32 series, Sint32 index)
{
    // The helper turns the given number into a position in mPoints; a negative result means there
    // is no such series, and the call does nothing.
    const Sint32 s = KWChartValueSeries(series, mPoints.size());
    if (s >= 0)
        KWChartInsertAt(mPoints[size_t(s)], index, point);
}

void KWWinXYGraph::RemovePoint(Sint32 index, Sint32 series)
{
    const Sint32 s = KWChartValueSeries(series, mPoints.size());
    if (s >= 0)
        KWChartRemoveAt(mPoints[size_t(s)], index);
}

void KWWinXYGraph::SetSeriesPoints(const std::vector<KWChartPoint>& points, Sint32 series)
{
    const Sint32 s = KWChartValueSeries(series, mPoints.size());
    // Replaces the whole series with a copy, so the caller's vector can change afterwards.
    if (s >= 0)
        mPoints[size_t(s)] = points;
}

void KWWinXYGraph::SetPoint(float x, float y, Sint32 index, Sint32 series)
{
    SetPointAt({x, y}, index, series);
}

void KWWinXYGraph::SetPointAt(const KWChartPoint& point, Sint32 index, Sint32 series)
{
    // The number is used as it stands, without KWChartValueSeries, so a negative series is
    // ignored.
    if (series >= 0 && size_t(series) < mPoints.size())
        KWChartSetAt(mPoints[size_t(series)], index, point);
}

void KWWinXYGraph::AppendPoints(const std::vector<KWChartPoint>& points, Sint32 series)
{
    const Sint32 s = KWChartValueSeries(series, mPoints.size());
    // The source must not be the series' own vector, because a vector cannot insert a range of
    // itself.
    if (s >= 0)
        mPoints[size_t(s)].insert(mPoints[size_t(s)].end(), points.begin(), points.end());
}
