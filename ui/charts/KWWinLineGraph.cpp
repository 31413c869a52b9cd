/*
 * Draws one or more series of values as lines and markers over evenly spaced categories, either
 * along the horizontal axis or, with mOrientation 1, up the vertical one. Values live in mValues
 * and looks in mStyles, paired by index, and the first series sets how many categories there are.
 * The base scales and labels the value axis; the category axis is handled here, through
 * CategoryToPixel. The editing methods change the lists without drawing, so their effect shows at
 * the next redraw.
 */
#include "ui/charts/KWWinLineGraph.h"

#include "ui/charts/KWChartSeries.h"
#include "ui/charts/KWChartSupport.h"

#include <algorithm>
#include <cfloat>

namespace
{

// Styles repeat after eight: index 10 gets entry 2. The reference stays valid because the table is
// static.
const KWLineSeriesStyle& LineDefaultStyle(size_t index)
{
    static const KWLineSeriesStyle kDefaults[8];
    return kDefaults[index % 8];
}

} // namespace

KWWinLineGraph::KWWinLineGraph()
{
    _ConstructLine();
}

KWWinLineGraph::KWWinLineGraph(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWinChart(manager, context)
{
    _ConstructLine();
}

void KWWinLineGraph::_ConstructLine()
{
    // Runs after the base constructor, whose defaults are true for both. Entry 0 is the category
    // axis in the usual orientation.
    mShowMajorTicks[0] = false;
    mMajorGridFull[0] = false;
}

bool KWWinLineGraph::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinLineGraphIID)
        return KWWinChart::QueryInterface(iid, out);
    *out = static_cast<cIKWWinLineGraph*>(this);
    // The caller receives a counted pointer and has to release it.
    AddRef();
    return true;
}

bool KWWinLineGraph::Shutdown()
{
    mMarkerFont.Reset();
    return KWWinChart::Shutdown();
}

void KWWinLineGraph::CreateDefaultFonts()
{
    // A font the client has set is kept. If none can be made the member stays empty, and DrawData
    // then draws lines without markers.
    if (!mMarkerFont)
    {
        cKWRefPtr<cIKWFont> font;
        font.Attach(KWChartCreateMarkerFont());
        SetMarkerFont(font.get(), kKWChartNoColor);
    }
    KWWinChart::CreateDefaultFonts();
}

// The axis is ignored, since there is one value axis. Hidden series count too, because styles are
// not looked at. Infinities and NaN are passed over: 1, NaN, 3 gives 3. With no finite value the
// start value comes back.
float KWWinLineGraph::GetDataMax(Sint32)
{
    float best = -FLT_MAX;
    for (const auto& series : mValues)
        for (const float v : series)
            if (KWChartIsFinite(v))
                best = std::max(best, v);
    return best;
}

float KWWinLineGraph::GetDataMin(Sint32)
{
    float best = FLT_MAX;
    for (const auto& series : mValues)
        for (const float v : series)
            if (KWChartIsFinite(v))
                best = std::min(best, v);
    return best;
}

Sint32 KWWinLineGraph::CategoryToPixel(Sint32 index)
{
    Sint64 n = mValues.empty() ? 2 : Sint64(mValues[0].size());
    // With two as the least count the divisor n - 1 cannot be zero; a single value then sits at
    // the start of the axis.
    if (n < 2)
        n = 2;
    // The product is made in 64 bits and before the division, so neither overflow nor early
    // rounding spoils it. For a plot from 100 to 500 and five values, index 2 gives 100 + 2 * 400
    // / 4 = 300. With orientation 1 the count runs upwards from the bottom.
    const KWRect& p = mPlotRect;
    if (mOrientation == 1)
        return KWChartTrunc(
            double(p.bottom - Sint64(index) * (Sint64(p.bottom) - p.top) / (n - 1)));
    return KWChartTrunc(double(p.left + Sint64(index) * (Sint64(p.right) - p.left) / (n - 1)));
}

KWPoint KWWinLineGraph::_Point(Sint32 index, float value)
{
    // Category pixel 300 and value pixel 120 give the point 300, 120, or 120, 300 with orientation
    // 1.
    const Sint32 along = CategoryToPixel(index);
    const Sint32 across = ValueToPixel(_ValueAxis(), value, true);
    return mOrientation == 1 ? KWPoint{across, along} : KWPoint{along, across};
}

void KWWinLineGraph::DrawData(cIKWBitmap* surface)
{
    if (mValues.empty() || mValues[0].empty() || !_HasScale() || !surface)
        return;
    {
        // The inner block ends the bracket before the marker font begins its own drawing on the
        // surface. Lines of all series come first, so markers lie on top of them.
        const cKWChartBracket bracket(surface, kKWChartLockLine);
        // A failed lock ends just this loop, and the markers are still tried. Both sizes are
        // tested because styles can be added or removed without their values.
        for (size_t s = 0; bracket.Ok() && s < mValues.size() && s < mStyles.size(); ++s)
        {
            if (!mStyles[s].showLine)
                continue;
            // Writing i + 1 < size() keeps an empty series from wrapping round below zero. For 1,
            // 2, NaN, 4 one segment is drawn, but three markers.
            const std::vector<float>& series = mValues[s];
            for (size_t i = 0; i + 1 < series.size(); ++i)
                // A value that is no number has no place: its segments are left out.
                if (KWChartIsFinite(series[i]) && KWChartIsFinite(series[i + 1]))
                    DrawSegment(surface, _Point(Sint32(i), series[i]),
                                _Point(Sint32(i + 1), series[i + 1]), Sint32(s));
        }
    }
    if (!mMarkerFont || !mMarkerFont->BeginDraw(surface))
        return;
    for (size_t s = 0; s < mValues.size() && s < mStyles.size(); ++s)
    {
        if (!mStyles[s].showMarkers)
            continue;
        const std::vector<float>& series = mValues[s];
        for (size_t i = 0; i < series.size(); ++i)
            if (KWChartIsFinite(series[i]))
                DrawMarker(surface, _Point(Sint32(i), series[i]), Sint32(s));
    }
    // Nothing between BeginDraw and here returns early, so the two calls stay paired.
    mMarkerFont->EndDraw(surface);
}

void KWWinLineGraph::DrawMarker(cIKWBitmap* surface, const KWPoint& point, Sint32 series)
{
    // The sign is tested first, since a cast of -1 to size_t would be a huge number.
    if (series < 0 || size_t(series) >= mStyles.size() || !mMarkerFont)
        return;
    const KWLineSeriesStyle& style = mStyles[size_t(series)];
    KWChartDrawMarker(mMarkerFont.get(), surface, point, style.marker, style.color);
}

void KWWinLineGraph::DrawSegment(cIKWBitmap* surface, const KWPoint& from, const KWPoint& to,
                                 Sint32 series)
{
    if (series < 0 || size_t(series) >= mStyles.size())
        return;
    const KWLineSeriesStyle& style = mStyles[size_t(series)];
    DrawLine(surface, from.x, from.y, to.x, to.y, style.color, style.lineWidth);
}

void KWWinLineGraph::DrawGrid(cIKWBitmap* surface, Uint32 mask)
{
    // Bit 1 is the horizontal axis and bit 2 the vertical one, so the value axis takes bit 1 when
    // the chart lies on its side. The base gets that bit alone; with both it would also draw a
    // numeric grid across the categories.
    const Uint32 valueBit = mOrientation == 1 ? 1 : 2;
    if (mask & valueBit)
        KWWinChart::DrawGrid(surface, valueBit);
    const Sint32 c = mOrientation == 1 ? 1 : 0;
    if (!(mask & (c == 0 ? 1u : 2u)) || !_HasScale() || mValues.empty() || !surface)
        return;
    // Saves taking the lock when no ticks are on; the loop below looks at the category axis's own
    // flags.
    if (!(mShowMajorTicks[0] || mShowMajorTicks[1] || mShowMinorTicks[0] || mShowMinorTicks[1]))
        return;
    const cKWChartBracket bracket(surface, kKWChartLockLine);
    if (!bracket.Ok())
        return;
    const Sint32 n = Sint32(mValues[0].size());
    const auto line = [&](Sint32 at, bool full, Sint32 tick)
    {
        if (c == 0)
            _GridLineX(surface, at, full, tick);
        else
            _GridLineY(surface, at, full, tick);
    };
    for (Sint32 i = 0; i < n; ++i)
    {
        const Sint32 at = CategoryToPixel(i);
        // Minor lines run through the categories, major ones halfway between neighbours.
        // Categories at 100 and 200 give minor lines at both and a major one at 150, so n
        // categories have n - 1 major lines.
        if (mShowMinorTicks[c])
            line(at, mMinorGridFull[c], mMinorTickLength[c]);
        if (mShowMajorTicks[c] && i + 1 < n)
            line(KWChartTrunc((double(at) + CategoryToPixel(i + 1)) / 2), mMajorGridFull[c],
                 mMajorTickLength[c]);
    }
}

void KWWinLineGraph::DrawTickLabels(cIKWBitmap* surface, Uint32 mask)
{
    const Uint32 valueBit = mOrientation == 1 ? 1 : 2;
    const Sint32 v = _ValueAxis();
    if ((mask & valueBit) && mShowTickLabels[v])
        KWWinChart::DrawTickLabels(surface, valueBit);
    const Sint32 c = 1 - v;
    if (!(mask & (c == 0 ? 1u : 2u)) || !mShowTickLabels[c] || mValues.empty() ||
        !mTickLabelFont[c] || !_HasScale())
        return;
    cIKWFont* font = mTickLabelFont[c].get();
    const Sint32 h = KWChartFontHeight(font);
    const Sint32 e = GetTickExtent(c);
    const KWRect& p = mPlotRect;
    // Labels beyond the first series's values stay in the list but are not drawn. mValues was
    // found not empty above, so mValues[0] exists.
    for (size_t i = 0; i < mCategoryLabels.size() && i < mValues[0].size(); ++i)
    {
        const cPXString& text = mCategoryLabels[i];
        if (text.IsEmpty())
            continue;
        const Sint32 w = KWChartTextWidth(font, text);
        const Sint32 at = CategoryToPixel(Sint32(i));
        KWRect r;
        if (c == 0)
        {
            // Centred on the category and two pixels wider than the text: at 300 with width 40 the
            // box runs from 279 to 321.
            r = {at - w / 2 - 1, p.bottom + e, at - w / 2 + 1 + w, p.bottom + e + h};
            // Slides the whole box back inside the plot, keeping its width. A right edge of 510
            // against 500 shifts it by -10. The right side is tested first, so a label wider than
            // the plot overhangs on the left.
            const Sint32 shift = r.right > p.right ? p.right - r.right
                                 : r.left < p.left ? p.left - r.left
                                                   : 0;
            r.left += shift;
            r.right += shift;
        }
        else
        {
            // Ends e pixels left of the plot. At 200 with height 12 it spans 194 to 208, and is
            // then shifted like the horizontal case, bottom first.
            r = {p.left - e - w, at - h / 2, p.left - e, at - h / 2 + 2 + h};
            const Sint32 shift = r.bottom > p.bottom ? p.bottom - r.bottom
                                 : r.top < p.top     ? p.top - r.top
                                                     : 0;
            r.top += shift;
            r.bottom += shift;
        }
        KWChartDrawText(font, surface, r, text, 1, mTickLabelColor[c]);
    }
}

void KWWinLineGraph::SetMarkerFont(cIKWFont* font, Uint32 color)
{
    mMarkerFont = font;
    if (color != kKWChartNoColor)
        mMarkerFontColor = color;
}

void KWWinLineGraph::SetSeriesCount(Uint32 count)
{
    // Values and styles go to the helper together, because drawing pairs them by index.
    KWChartResizeSeries(mValues, mStyles, count, LineDefaultStyle);
}

void KWWinLineGraph::AddSeries(Sint32 index)
{
    KWChartAddSeries(mValues, mStyles, index, LineDefaultStyle);
}

void KWWinLineGraph::RemoveSeries(Sint32 index)
{
    KWChartRemoveSeries(mValues, mStyles, index);
}

void KWWinLineGraph::RemoveAllSeries()
{
    // The count is read once, so the loop ends after that many calls. Category labels are left
    // alone.
    for (size_t n = mValues.size(); n > 0; --n)
        RemoveSeries(-1);
}

void KWWinLineGraph::SetSeriesVisibility(bool markers, bool line, Sint32 series)
{
    KWChartForEach(mStyles, series,
                   [&](KWLineSeriesStyle& s)
                   {
                       s.showMarkers = markers;
                       s.showLine = line;
                   });
}

void KWWinLineGraph::SetMarkerGlyph(char marker, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWLineSeriesStyle& s) { s.marker = marker; });
}

void KWWinLineGraph::SetMarkerSize(Sint32 size, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWLineSeriesStyle& s) { s.markerSize = size; });
}

void KWWinLineGraph::SetSeriesColor(Uint32 color, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWLineSeriesStyle& s) { s.color = color; });
}

void KWWinLineGraph::SetSeriesName(const cIKWString& name, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWLineSeriesStyle& s) { s.name = cPXString(name); });
}

void KWWinLineGraph::SetSeriesStyle(const KWLineSeriesStyle& style, Sint32 series)
{
    KWChartReplaceAt(mStyles, series, style);
}

void KWWinLineGraph::InsertSeriesStyle(const KWLineSeriesStyle& style, Sint32 index)
{
    // Touches the styles alone: a style put in front of others moves those on to the next series,
    // while the values stay put.
    KWChartInsertAt(mStyles, index, style);
}

void KWWinLineGraph::RemoveSeriesStyle(Sint32 index)
{
    // If fewer styles than series remain, the last series are not drawn, though their values still
    // count for the data range.
    KWChartRemoveAt(mStyles, index);
}

void KWWinLineGraph::SetCategoryLabel(const cIKWString& label, Sint32 index)
{
    // Labels belong to the category index, so inserting or removing a value does not move them.
    KWChartSetLabel(mCategoryLabels, index, cPXString(label));
}

void KWWinLineGraph::ClearCategoryLabel(Sint32 index)
{
    KWChartClearLabel(mCategoryLabels, index);
}

void KWWinLineGraph::InsertValue(float value, Sint32 series, Sint32 index)
{
    // A negative result means there is no series to take the value, and the call does nothing.
    const Sint32 s = KWChartValueSeries(series, mValues.size());
    if (s >= 0)
        KWChartInsertAt(mValues[size_t(s)], index, value);
}

// Here the index comes before the series, the reverse of InsertValue; both are Sint32, so a mix-up
// compiles.
void KWWinLineGraph::RemoveValue(Sint32 index, Sint32 series)
{
    const Sint32 s = KWChartValueSeries(series, mValues.size());
    if (s >= 0)
        KWChartRemoveAt(mValues[size_t(s)], index);
}

void KWWinLineGraph::SetSeriesValues(const std::vector<float>& values, Sint32 series)
{
    const Sint32 s = KWChartValueSeries(series, mValues.size());
    // Replaces the whole series. For series 0 a new length also moves the categories of the other
    // series.
    if (s >= 0)
        mValues[size_t(s)] = values;
}

void KWWinLineGraph::SetValue(float value, Sint32 index, Sint32 series)
{
    // The series is tested directly here, without KWChartValueSeries, so -1 changes nothing.
    if (series >= 0 && size_t(series) < mValues.size())
        KWChartSetAt(mValues[size_t(series)], index, value);
}

void KWWinLineGraph::AppendValues(const std::vector<float>& values, Sint32 series)
{
    const Sint32 s = KWChartValueSeries(series, mValues.size());
    // The values passed in must not be this same series, as a vector cannot insert a range of its
    // own elements.
    if (s >= 0)
        mValues[size_t(s)].insert(mValues[size_t(s)].end(), values.begin(), values.end());
}
