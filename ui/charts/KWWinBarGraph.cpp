/*
 * Lays out, draws and hit-tests a bar chart whose series hold one value per category. With
 * mStacking 0 the series of a category pile up in one bar; with other values they stand side by
 * side. RedrawChart derives mBarWidth and mBarGap from the plot rectangle, and the position, hit
 * and drawing methods read them, so they describe the last geometry update. The editing methods at
 * the end change only the stored lists and settings. Values and styles are separate lists matched
 * by series index, and their lengths may differ.
 */
#include "ui/charts/KWWinBarGraph.h"

#include "ui/charts/KWChartSeries.h"
#include "ui/charts/KWChartSupport.h"
#include "ui/services/KWDrawPrimitives.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{

// The remainder keeps any series number inside the table: series 9 takes entry 1. The table is
// static, so the reference returned stays valid.
const KWBarSeriesStyle& BarDefaultStyle(size_t index)
{
    static const KWBarSeriesStyle kDefaults[8];
    return kDefaults[index % 8];
}

} // namespace

KWWinBarGraph::KWWinBarGraph()
{
    _ConstructBar();
}

KWWinBarGraph::KWWinBarGraph(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWinChart(manager, context)
{
    _ConstructBar();
}

// Index 0 is the category axis and 1 the value axis. Categories start with labels but without
// major ticks.
void KWWinBarGraph::_ConstructBar()
{
    mShowMajorTicks[0] = false;
    mMajorGridFull[0] = false;
    mShowTickLabels[0] = true;
}

bool KWWinBarGraph::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinBarGraphIID)
        return KWWinChart::QueryInterface(iid, out);
    *out = static_cast<cIKWWinBarGraph*>(this);
    // The caller receives a counted reference and has to release it.
    AddRef();
    return true;
}

bool KWWinBarGraph::Shutdown()
{
    return KWWinChart::Shutdown();
}

void KWWinBarGraph::RedrawChart(cIKWBitmap* surface)
{
    // The bar geometry is worked out from the plot: a plot still to be laid out is laid out
    // first, so that the first picture already has its bars in place.
    if (KWChartIsUnset(mPlotRect) && (surface || GetDrawSurface()))
    {
        if (!mFontsCreated)
            CreateDefaultFonts();
        UpdateLayout();
    }
    // Runs on every redraw, since the setters for values, series and bar fraction leave the width
    // and gap as they were.
    UpdateBarGeometry();
    KWWinChart::RedrawChart(surface);
}

size_t KWWinBarGraph::_LongestSeries() const
{
    size_t longest = 0;
    for (const auto& series : mValues)
        longest = std::max(longest, series.size());
    return longest;
}

// Gives 0 for a category the series does not reach and for NaN or infinity. Series of unequal
// length can thus be walked to a common end, and one bad value does not spoil a stacked sum.
float KWWinBarGraph::_ValueAt(size_t series, size_t category) const
{
    if (series >= mValues.size() || category >= mValues[series].size())
        return 0.0f;
    const float v = mValues[series][category];
    return KWChartIsFinite(v) ? v : 0.0f;
}

// Stacked, the highest total of positive values in a category; otherwise the largest single value.
// Values 3, -2 and 4 in one category give 7 stacked and 4 side by side. The axis argument is not
// used.
float KWWinBarGraph::GetDataMax(Sint32)
{
    if (mStacking == 0)
    {
        if (mValues.empty())
            return 100.0f;
        float best = -FLT_MAX;
        for (size_t c = 0; c < _LongestSeries(); ++c)
        {
            float sum = 0.0f;
            // Negative values are left out because they stack downwards on their own. A category
            // of negatives only therefore sums to 0, the baseline.
            for (size_t s = 0; s < mValues.size(); ++s)
                sum += std::max(_ValueAt(s, c), 0.0f);
            best = std::max(best, sum);
        }
        return best;
    }
    float best = -FLT_MAX;
    for (const auto& series : mValues)
        for (const float v : series)
            if (KWChartIsFinite(v))
                best = std::max(best, v);
    return best;
}

// The mirror of GetDataMax: 3, -2 and 4 in one category give -2 in both modes, while two values of
// -2 give -4 stacked and -2 side by side.
float KWWinBarGraph::GetDataMin(Sint32)
{
    if (mStacking == 0)
    {
        if (mValues.empty())
            return 0.0f;
        float best = FLT_MAX;
        for (size_t c = 0; c < _LongestSeries(); ++c)
        {
            float sum = 0.0f;
            for (size_t s = 0; s < mValues.size(); ++s)
                sum += std::min(_ValueAt(s, c), 0.0f);
            best = std::min(best, sum);
        }
        return best;
    }
    float best = FLT_MAX;
    for (const auto& series : mValues)
        for (const float v : series)
            if (KWChartIsFinite(v))
                best = std::min(best, v);
    return best;
}

// Shares the axis length between bars and gaps. For 400 pixels, fraction 0.8, 4 categories and 2
// series, a stacked bar is 80 wide and a side-by-side bar 40.
void KWWinBarGraph::UpdateBarGeometry()
{
    const float extent = float(_Extent(mOrientation == 1 ? 1 : 0));
    const float ns = float(mValues.size());
    // An empty first series counts as no data, even when later series have values.
    const bool none = mValues.empty() || mValues[0].empty();
    const float count = none ? 1.0f : float(_Categories());
    if (none)
        mBarWidth = float(GetMaxBarWidth());
    else if (mStacking == 0)
        mBarWidth = extent * mBarFraction / count;
    else
        mBarWidth = extent * mBarFraction / (ns * count);
    const float perCategory = mStacking == 0 ? mBarWidth : (none ? 1.0f : ns) * mBarWidth;
    // There is one gap more than there are categories, as the gaps also stand before the first and
    // after the last. In the example each is (400 - 4 * 80) / 5 = 16 in both modes. The width must
    // be set before this line.
    mBarGap = (extent - count * perCategory) / (count + 1.0f);
}

// The width a bar would have with a single category: 400 pixels at fraction 0.8 with 2 series give
// 320 stacked and 160 side by side.
Sint32 KWWinBarGraph::GetMaxBarWidth()
{
    const Sint32 width = KWChartTrunc(double(float(_Extent(0)) * mBarFraction));
    if (mStacking != 0 && !mValues.empty())
        return width / Sint32(mValues.size());
    return width;
}

// Left edge of a bar in surface pixels. The indexes are not checked, and the series has no effect
// when stacked.
Sint32 KWWinBarGraph::GetBarStart(Sint32 category, Sint32 series)
{
    if (mValues.empty())
        return KWChartTrunc(double(mBarGap));
    const double c = category, s = series, gap = mBarGap, width = mBarWidth;
    if (mStacking == 0)
        return KWChartTrunc((c + 1) * gap + c * width + mPlotRect.left);
    // With gap 16, width 40, 2 series and the plot's left at 50, category 2 and series 1 give 48 +
    // 160 + 40 + 50 = 298. The sum stays in double and is cut once, so fractions do not add up
    // across categories.
    return KWChartTrunc((c + 1) * gap + double(mValues.size()) * c * width + s * width +
                        mPlotRect.left);
}

Sint32 KWWinBarGraph::GetBarEnd(Sint32 category, Sint32 series)
{
    // Counts from the truncated start, as GetBarRect does, so both report the same right edge.
    return KWChartTrunc(double(GetBarStart(category, series)) + mBarWidth);
}

Sint32 KWWinBarGraph::GetBarCenter(Sint32 category, Sint32 series)
{
    return KWChartTrunc(double(GetBarStart(category, series)) + mBarWidth * 0.5);
}

// Finds the rows a bar covers; rows grow downwards, so a larger value has a smaller top.
// GetBarRect checks the indexes before calling.
void KWWinBarGraph::_BarSpan(size_t category, size_t series, Sint32& top, Sint32& bottom)
{
    const Sint32 origin = mChartAxisOrigin[1];
    if (mStacking != 0)
    {
        // Side by side, each bar runs between the axis origin and its value, whatever the other
        // series hold.
        const float v = _ValueAt(series, category);
        const Sint32 at = ValueToPixel(1, v, true);
        top = v > 0 ? at : origin;
        bottom = v > 0 ? origin : at;
        return;
    }
    // A stacked segment rests on those before it, so the walk starts at series 0. Positive and
    // negative segments grow from the origin separately. With the origin at row 200 and one pixel
    // per unit, 30, -10 and 20 cover rows 170 to 200, 200 to 210 and 150 to 170.
    Sint32 positiveTop = origin, negativeBottom = origin;
    for (size_t s = 0; s <= series && s < mValues.size(); ++s)
    {
        const float v = _ValueAt(s, category);
        // A zero value yields an empty span at the current end of the positive stack.
        top = bottom = v < 0 ? negativeBottom : positiveTop;
        if (v > 0)
        {
            top = KWChartTrunc(double(positiveTop) - ValueToPixels(1, v));
            bottom = positiveTop;
            positiveTop = top;
        }
        else if (v < 0)
        {
            top = negativeBottom;
            // The pixel length has the sign of the value, so subtracting a negative one moves the
            // edge down.
            bottom = KWChartTrunc(double(negativeBottom) - ValueToPixels(1, v));
            negativeBottom = bottom;
        }
    }
}

bool KWWinBarGraph::GetBarRect(Sint32 category, Sint32 series, KWRect& out)
{
    // Cleared first, so a failed call leaves an empty rectangle. The category is checked against
    // this series' own length, so a shorter series has no bar there.
    out = {};
    if (series < 0 || size_t(series) >= mValues.size() || category < 0 ||
        size_t(category) >= mValues[size_t(series)].size())
        return false;
    out.left = GetBarStart(category, series);
    out.right = KWChartTrunc(double(out.left) + mBarWidth);
    _BarSpan(size_t(category), size_t(series), out.top, out.bottom);
    return true;
}

bool KWWinBarGraph::GetCategoryRect(Sint32 category, KWRect& out)
{
    out = {};
    if (mValues.empty() || category < 0 || size_t(category) >= _Categories())
        return false;
    bool any = false;
    for (size_t s = 0; s < mValues.size(); ++s)
    {
        KWRect bar;
        if (!GetBarRect(category, Sint32(s), bar))
            continue;
        // The first bar is taken as it is. Merging it with the cleared rectangle would pull the
        // bounds to (0, 0).
        if (!any)
            out = bar;
        else
            out = {std::min(out.left, bar.left), std::min(out.top, bar.top),
                   std::max(out.right, bar.right), std::max(out.bottom, bar.bottom)};
        any = true;
    }
    return true;
}

// Tests the bars series by series and stops at the first that holds the point. Right and bottom
// are exclusive, so a bar of no height cannot be hit. The code is written only on a hit.
bool KWWinBarGraph::HitTest(const KWPoint& point, Uint32& code)
{
    for (size_t s = 0; s < mValues.size(); ++s)
        for (size_t c = 0; c < mValues[s].size(); ++c)
        {
            KWRect bar;
            if (!GetBarRect(Sint32(c), Sint32(s), bar) || point.x < bar.left ||
                point.x >= bar.right || point.y < bar.top || point.y >= bar.bottom)
                continue;
            AllocHitInfo(sizeof(KWBarHitInfo));
            auto* info = static_cast<Uint8*>(GetHitInfo());
            const Uint32 series = Uint32(s), category = Uint32(c);
            // Copied byte by byte at the field offsets, which asks nothing of the buffer's
            // alignment.
            std::memcpy(info + offsetof(KWBarHitInfo, series), &series, sizeof series);
            std::memcpy(info + offsetof(KWBarHitInfo, category), &category, sizeof category);
            code = kKWChartHitBar;
            return true;
        }
    return false;
}

// Walks the bars with running positions instead of calling GetBarRect, which would add up a stack
// from the start for each segment.
void KWWinBarGraph::DrawBars(cIKWBitmap* surface)
{
    if (mValues.empty() || !_HasScale())
        return;
    const KWRect& p = mPlotRect;
    const Sint32 origin = mChartAxisOrigin[1];
    if (mStacking == 0)
    {
        for (size_t c = 0; c < _LongestSeries(); ++c)
        {
            const double x = double(p.left) + mBarGap + double(c) * (mBarGap + mBarWidth);
            // Both edges go back to the origin for each category. They follow the same steps as in
            // _BarSpan and have to be changed together with it.
            Sint32 positiveTop = origin, negativeBottom = origin;
            for (size_t s = 0; s < mValues.size(); ++s)
            {
                const float v = _ValueAt(s, c);
                // Skips missing and non-finite values too, as _ValueAt turns them into 0.
                if (v == 0.0f)
                    continue;
                KWRect bar{KWChartTrunc(x), 0, KWChartTrunc(x + mBarWidth), 0};
                if (v > 0)
                {
                    bar.top = KWChartTrunc(double(positiveTop) - ValueToPixels(1, v));
                    bar.bottom = positiveTop;
                    positiveTop = bar.top;
                }
                else
                {
                    bar.top = negativeBottom;
                    bar.bottom = KWChartTrunc(double(negativeBottom) - ValueToPixels(1, v));
                    negativeBottom = bar.bottom;
                }
                DrawBar(surface, bar, Sint32(s), v < 0);
            }
        }
        return;
    }
    const double ns = double(mValues.size());
    for (size_t c = 0; c < _Categories(); ++c)
    {
        double x = double(p.left) + mBarGap + double(c) * (ns * mBarWidth + mBarGap);
        for (size_t s = 0; s < mValues.size(); ++s, x += mBarWidth)
        {
            const float v = _ValueAt(s, c);
            if (v == 0.0f)
                continue;
            const Sint32 at = ValueToPixel(1, v, true);
            // Both edges are cut from the unrounded x, so neighbours meet exactly: with x 10.6 and
            // width 5.6 this bar covers 10 to 16 and the next starts at 16.
            const KWRect bar{KWChartTrunc(x), v > 0 ? at : origin, KWChartTrunc(x + mBarWidth),
                             v > 0 ? origin : at};
            DrawBar(surface, bar, Sint32(s), v < 0);
        }
    }
}

void KWWinBarGraph::DrawBar(cIKWBitmap* surface, const KWRect& rect, Sint32 series, bool)
{
    // The style list can be shorter than the value list, for example after RemoveSeriesStyle. A
    // series without a style is not drawn.
    if (series < 0 || size_t(series) >= mStyles.size())
        return;
    const KWBarSeriesStyle& style = mStyles[size_t(series)];
    // An image replaces both fill and frame.
    if (style.image)
    {
        const cKWChartBracket bracket(surface, kKWChartLockCopy);
        const KWRect whole{0, 0, Sint32(style.image->GetWidth()), Sint32(style.image->GetHeight())};
        if (bracket.Ok())
            KWDrawTiled(surface, style.image.get(), &whole, &rect, 0, 0, nullptr);
        return;
    }
    if (style.fill)
        FillRect(surface, style.fillColor, rect);
    // Drawn after the fill, which would otherwise cover it.
    if (style.frame)
        DrawFrame(surface, rect, style.frameColor, 1);
}

// Mask bit 2 stands for the value axis and is left to the base chart; bit 1 stands for the
// categories, whose lines follow the bars.
void KWWinBarGraph::DrawGrid(cIKWBitmap* surface, Uint32 mask)
{
    if (mask & 2)
        KWWinChart::DrawGrid(surface, 2);
    if (!(mask & 1) || mValues.empty() || !_HasScale())
        return;
    if (!(mShowMajorTicks[0] || mShowMajorTicks[1] || mShowMinorTicks[0] || mShowMinorTicks[1]))
        return;
    const cKWChartBracket bracket(surface, kKWChartLockLine);
    if (!bracket.Ok())
        return;
    // Width of all the bars of one category together.
    const double w =
        mStacking == 0 || mValues.size() == 1 ? mBarWidth : double(mValues.size()) * mBarWidth;
    for (size_t c = 0; c < _Categories(); ++c)
    {
        const double s0 = GetBarStart(Sint32(c), 0);
        if (mShowMajorTicks[0])
            _GridLineX(surface, KWChartTrunc(s0 - mBarGap * 0.5), mMajorGridFull[0],
                       mMajorTickLength[0]);
        if (mShowMinorTicks[0])
            _GridLineX(surface, KWChartTrunc(s0 + w * 0.5), mMinorGridFull[0], mMinorTickLength[0]);
    }
}

void KWWinBarGraph::DrawTickLabels(cIKWBitmap* surface, Uint32 mask)
{
    if (mask & 2)
        KWWinChart::DrawTickLabels(surface, 2);
    if (!(mask & 1) || !mShowTickLabels[0] || mValues.empty() || !mTickLabelFont[0] || !_HasScale())
        return;
    cIKWFont* font = mTickLabelFont[0].get();
    const Sint32 h = KWChartFontHeight(font);
    const Sint32 e = GetTickExtent(0);
    const KWRect& p = mPlotRect;
    // Stops at the shorter of the two counts, so spare labels are ignored and categories without a
    // label stay blank.
    for (size_t c = 0; c < mCategoryLabels.size() && c < _Categories(); ++c)
    {
        const cPXString& text = mCategoryLabels[c];
        KWRect r;
        if (text.IsEmpty() || !GetCategoryRect(Sint32(c), r))
            continue;
        const Sint32 w = KWChartTextWidth(font, text);
        // Centres a box with one spare pixel on each side of the text. For bars from 100 to 180
        // and text 30 wide, left is 100 - 1 + (40 - 15) = 124 and the box ends at 156.
        const Sint32 left = r.left - 1 + ((r.right - r.left) / 2 - w / 2);
        KWChartDrawText(font, surface, {left, p.bottom + e, left + w + 2, p.bottom + e + h}, text,
                        1, mTickLabelColor[0]);
    }
}

void KWWinBarGraph::SetSeriesCount(Uint32 count)
{
    // Every style goes back to its default, those of remaining series included, so custom styles
    // have to be set after this call. Values of the remaining series are kept.
    KWChartResizeSeries(mValues, mStyles, count, BarDefaultStyle);
}

void KWWinBarGraph::AddSeries(Sint32 index)
{
    // Inserts into both lists, so later series keep their own styles. An index past the end
    // changes neither.
    KWChartAddSeries(mValues, mStyles, index, BarDefaultStyle);
}

void KWWinBarGraph::RemoveSeries(Sint32 index)
{
    KWChartRemoveSeries(mValues, mStyles, index);
}

void KWWinBarGraph::SetSeriesName(const cIKWString& name, Sint32 series)
{
    // Here -1 names every series, not the last one.
    KWChartForEach(mStyles, series, [&](KWBarSeriesStyle& s) { s.name = cPXString(name); });
}

void KWWinBarGraph::SetSeriesStyle(const KWBarSeriesStyle& style, Sint32 series)
{
    // Unlike the setters for single properties, this one ignores -1.
    KWChartReplaceAt(mStyles, series, style);
}

void KWWinBarGraph::InsertSeriesStyle(const KWBarSeriesStyle& style, Sint32 index)
{
    // Only the styles move: after an insert at 1, series 1 draws with the new style and series 2
    // with the one series 1 had.
    KWChartInsertAt(mStyles, index, style);
}

void KWWinBarGraph::RemoveSeriesStyle(Sint32 index)
{
    // Later styles move down by one series, and -1 removes the last.
    KWChartRemoveAt(mStyles, index);
}

void KWWinBarGraph::SetCategoryLabel(const cIKWString& label, Sint32 index)
{
    // Setting index 4 in a list of 2 grows it to 5 with entries 2 and 3 empty, which
    // DrawTickLabels passes over.
    KWChartSetLabel(mCategoryLabels, index, cPXString(label));
}

void KWWinBarGraph::ClearCategoryLabel(Sint32 index)
{
    // Emptied and not erased, because erasing would shift later labels to other categories.
    KWChartClearLabel(mCategoryLabels, index);
}

void KWWinBarGraph::SetBarFrameAndFill(bool frame, bool fill, Sint32 series)
{
    KWChartForEach(mStyles, series,
                   [&](KWBarSeriesStyle& s)
                   {
                       s.frame = frame;
                       s.fill = fill;
                   });
}

void KWWinBarGraph::SetBarFillColor(Uint32 color, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWBarSeriesStyle& s) { s.fillColor = color; });
}

void KWWinBarGraph::SetBarFrameColor(Uint32 color, Sint32 series)
{
    KWChartForEach(mStyles, series, [&](KWBarSeriesStyle& s) { s.frameColor = color; });
}

void KWWinBarGraph::SetBarImage(cIKWBitmap* image, Sint32 series)
{
    // A null image brings the series' fill and frame back. An index of -1 does nothing here.
    if (series >= 0 && size_t(series) < mStyles.size())
        mStyles[size_t(series)].image = image;
}

void KWWinBarGraph::SetBarFraction(float fraction)
{
    // NaN is refused because clamp would let it through, and it would then spread to every bar
    // width and gap. At 1 the bars fill the axis and the gaps shrink to 0.
    if (!std::isnan(fraction))
        mBarFraction = std::clamp(fraction, 0.1f, 1.0f);
}

// The series comes before the index here, while SetValue and RemoveValue take the index first; the
// compiler cannot tell the two apart.
void KWWinBarGraph::InsertValue(float value, Sint32 series, Sint32 index)
{
    // A series of -1 is accepted only when the chart has exactly one. With two series the call
    // does nothing.
    const Sint32 s = KWChartValueSeries(series, mValues.size());
    if (s >= 0)
        KWChartInsertAt(mValues[size_t(s)], index, value);
}

void KWWinBarGraph::RemoveValue(Sint32 index, Sint32 series)
{
    const Sint32 s = KWChartValueSeries(series, mValues.size());
    // An index of -1 removes the last value. Later values move down one category, away from their
    // former labels.
    if (s >= 0)
        KWChartRemoveAt(mValues[size_t(s)], index);
}

void KWWinBarGraph::SetSeriesValues(const std::vector<float>& values, Sint32 series)
{
    const Sint32 s = KWChartValueSeries(series, mValues.size());
    if (s >= 0)
        mValues[size_t(s)] = values;
}

void KWWinBarGraph::SetValue(float value, Sint32 index, Sint32 series)
{
    const Sint32 s = KWChartValueSeries(series, mValues.size());
    // Appends for -1 but refuses an index equal to the length, which InsertValue accepts.
    if (s >= 0)
        KWChartSetAt(mValues[size_t(s)], index, value);
}

void KWWinBarGraph::AppendValues(const std::vector<float>& values, Sint32 series)
{
    const Sint32 s = KWChartValueSeries(series, mValues.size());
    // The new values must not come from the series' own list, since the insert may move its
    // storage while reading them.
    if (s >= 0)
        mValues[size_t(s)].insert(mValues[size_t(s)].end(), values.begin(), values.end());
}
