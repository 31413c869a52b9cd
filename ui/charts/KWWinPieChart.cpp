/*
 * Turns a list of values into shares of a circle and draws them as coloured slices, either as a
 * flat ellipse or over a disc picture with a side wall. ComputeShares gives the fractions,
 * GetPiePoint maps a running total of them to rim pixels, and GetLabelPoint finds a spot inside
 * the slice that serves both the colour fill and the percentage text. All of these depend on
 * mPieRect, which must be up to date before a point is asked for. Values and styles sit in two
 * vectors matched by position, and their lengths may differ.
 */
#include "ui/charts/KWWinPieChart.h"

#include "ui/charts/KWChartSeries.h"
#include "ui/charts/KWChartSupport.h"
#include "ui/services/KWDrawPrimitives.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kPieBackdrop = 0xeeeeeeee;

const KWPieSliceStyle& PieDefaultStyle(size_t index)
{
    // The index wraps after eight, so slice 9 gets entry 1. The array is static, which keeps the
    // returned reference valid after the call.
    static const KWPieSliceStyle kDefaults[8];
    return kDefaults[index % 8];
}

bool PieSamePoint(const KWPoint& a, const KWPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

KWWinPieChart::KWWinPieChart()
{
    _ConstructPie();
}

KWWinPieChart::KWWinPieChart(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWinChart(manager, context)
{
    _ConstructPie();
}

void KWWinPieChart::_ConstructPie()
{
    // Runs after the base constructor, so these settings replace the ones made there for both
    // axes.
    mDrawAxisLines = false;
    for (Sint32 a = 0; a < 2; ++a)
        mShowTickLabels[a] = mShowMajorTicks[a] = mShowMinorTicks[a] = mMajorGridFull[a] =
            mMinorGridFull[a] = false;
}

bool KWWinPieChart::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinPieChartIID)
        return KWWinChart::QueryInterface(iid, out);
    *out = static_cast<cIKWWinPieChart*>(this);
    AddRef();
    return true;
}

bool KWWinPieChart::Shutdown()
{
    // The pictures and the font are let go before the base shuts down.
    mShadeImage.Reset();
    mDiscImage.Reset();
    mPercentFont.Reset();
    return KWWinChart::Shutdown();
}

void KWWinPieChart::CreateDefaultFonts()
{
    // A font that was set earlier is kept. The local pointer takes over the created font's
    // reference, and SetPercentFont stores its own, so the font outlives this block.
    if (!mPercentFont)
    {
        cKWRefPtr<cIKWFont> font;
        font.Attach(KWChartCreateFont("arial", "helvetica", 12));
        SetPercentFont(font.get(), kKWChartNoColor);
    }
    KWWinChart::CreateDefaultFonts();
}

KWRect KWWinPieChart::_PlacedDiscBox(const KWRect& plot) const
{
    // A plot still to be laid out places nothing yet; the layout moves the disc again.
    const double dx = KWChartIsUnset(plot) ? 0.0 : plot.left;
    const double dy = KWChartIsUnset(plot) ? 0.0 : plot.top;
    // The disc box is in picture pixels: with its left edge at 10 and the plot's at 50, the placed
    // edge is 60. The sums are made in double, so they cannot overflow an integer before the
    // conversion.
    return {KWChartTrunc(mDiscBox.left + dx), KWChartTrunc(mDiscBox.top + dy),
            KWChartTrunc(mDiscBox.right + dx), KWChartTrunc(mDiscBox.bottom + dy)};
}

void KWWinPieChart::SetPlotRect(const KWRect& rect)
{
    mPlotRect = rect;
    // The placed box depends on the plot corner and has to follow every move of it. In mode 0
    // DrawData works out mPieRect afresh from the plot.
    mPieRect = _PlacedDiscBox(rect);
}

void KWWinPieChart::SetImages(cIKWBitmap* shade, cIKWBitmap* disc)
{
    mShadeImage = shade;
    mDiscImage = disc;
    // A shade without a disc is stored, but mode, box and depth stay as they were, because those
    // measurements come from the disc.
    if (shade && !disc)
        return;
    // Only the pair switches to picture mode. A disc alone is measured below while the mode stays
    // unchanged.
    if (shade)
        mMode = 1;
    if (!disc)
        return;
    // Pixels can be read only under the lock. If it fails, the earlier box and depth remain.
    const cKWChartBracket bracket(disc, kKWChartLockPixelRead);
    if (!bracket.Ok())
        return;
    const Uint32 w = disc->GetWidth(), h = disc->GetHeight();
    // The top-left pixel stands for the background, so the disc must not cover that corner. An
    // empty picture has no such pixel and is not read.
    const Uint32 background = w && h ? disc->GetPixel(0, 0) : 0;
    // The box starts inside out, so the first differing pixel sets all four sides. Right and
    // bottom are one past the last such pixel: a disc over columns 10 to 89 gives left 10 and
    // right 90.
    Sint64 left = w, top = h, right = 0, bottom = 0;
    for (Uint32 y = 0; y < h; ++y)
        for (Uint32 x = 0; x < w; ++x)
            if (disc->GetPixel(x, y) != background)
            {
                left = std::min<Sint64>(left, x);
                top = std::min<Sint64>(top, y);
                right = std::max<Sint64>(right, Sint64(x) + 1);
                bottom = std::max<Sint64>(bottom, Sint64(y) + 1);
            }
    // A differing pixel makes right at least 1, so 0 means that none was found.
    if (right == 0)
    {
        mPieRect = {0, 0, Sint32(w), Sint32(h)};
        mDepth = 0;
        return;
    }
    mDiscBox = {Sint32(left), Sint32(top), Sint32(right), Sint32(bottom)};
    mPieRect = _PlacedDiscBox(mPlotRect);
    // The depth is what the shade picture has below the disc: a shade 120 high and a disc ending
    // at 100 give a wall of 20.
    mDepth = shade ? KWChartTrunc(double(shade->GetHeight()) - mDiscBox.bottom) : 0;
}

void KWWinPieChart::GetPiePoint(float share, KWPoint& centre, KWPoint& rim)
{
    const KWRect& r = mPieRect;
    centre = {KWChartTrunc((double(r.left) + r.right) / 2),
              KWChartTrunc((double(r.top) + r.bottom) / 2)};
    // Share 0 is at the top and growing shares run anticlockwise, since a quarter turn is added
    // and y is subtracted below. In a box from 0,0 to 100,100 the centre is 50,50, and share 0.25
    // gives the angle pi and the rim point 0,50.
    const float a = share * 6.2831855f + 1.5707964f;
    const float width = float(double(r.right) - r.left), height = float(double(r.bottom) - r.top);
    rim.x = KWChartTrunc(double(centre.x) + KWChartTrunc(std::cos(a) * width * 0.5f));
    // Both forms describe the same height: for a box 100 by 60, 50 * 0.6 and 60 * 0.5 are both 30.
    // They may round differently, and truncation can make that a pixel. The width test prevents a
    // division by zero.
    const float up = mMode == 1 && width != 0.0f ? std::sin(a) * width * 0.5f * (height / width)
                                                 : std::sin(a) * height * 0.5f;
    rim.y = KWChartTrunc(double(centre.y) - KWChartTrunc(up));
}

void KWWinPieChart::GetLabelPoint(float from, float to, KWPoint& out)
{
    KWPoint centre, rim;
    GetPiePoint((from + to) / 2, centre, rim);
    // A narrow slice is wider near the rim, so its point moves outwards. In the 100 by 100 box a
    // slice from 0 to 0.5 has its middle rim point at 0,50, and 0.6 of the way there is 20,50.
    const double k = to - from > 0.1f ? 0.6 : 0.8;
    out = {KWChartTrunc(centre.x + double(KWChartTrunc(k * (double(rim.x) - centre.x)))),
           KWChartTrunc(centre.y + double(KWChartTrunc(k * (double(rim.y) - centre.y))))};
}

void KWWinPieChart::GetSliceLabelPoint(Sint32 index, KWPoint& out)
{
    std::vector<float> shares;
    ComputeShares(mValues, shares);
    // An index without a slice leaves out untouched, so the caller should give it a value first.
    if (index < 0 || size_t(index) >= shares.size())
        return;
    float from = 0.0f;
    // Adds the shares in the same order as DrawData, so both arrive at the same point for the same
    // box.
    for (Sint32 i = 0; i < index; ++i)
        from += shares[size_t(i)];
    GetLabelPoint(from, from + shares[size_t(index)], out);
}

void KWWinPieChart::ComputeShares(const std::vector<float>& values, std::vector<float>& out)
{
    // A value that is no number counts nothing, so the others keep their true shares.
    const auto size = [](float v) { return KWChartIsFinite(v) ? std::fabs(v) : 0.0f; };
    float sum = 0.0f;
    for (const float v : values)
        sum += size(v);
    // The floor avoids dividing by zero. When all values are zero, each share is 0 rather than not
    // a number. The negated test also catches a sum that is not a number.
    if (!(sum > 0.0001f) || !KWChartIsFinite(sum))
        sum = 0.0001f;
    // Must be a different vector from values, which is read again after this clear.
    out.clear();
    for (const float v : values)
        out.push_back(size(v) / sum);
}

void KWWinPieChart::_DrawLabel(cIKWBitmap* surface, size_t slice, float share, const KWPoint& seed)
{
    // The slice must have a style, because mStyles is indexed below without a check; DrawData
    // skips the others before calling.
    if (!mShowPercentages || !mPercentFont)
        return;
    cPXString text;
    // The share becomes a percentage rounded to the chosen decimals: 0.256 gives 26% with none and
    // 25.6% with one.
    text.Sprintf("%.*f%%", Sint32(std::min<Uint32>(mPercentDecimals, 9)), double(share) * 100.0);
    const Sint32 w = KWChartTextWidth(mPercentFont.get(), text);
    const Sint32 h = KWChartFontHeight(mPercentFont.get());
    // Half the text size is taken off so that the text is centred on the seed.
    KWChartDrawTextAt(mPercentFont.get(), surface, seed.x - w / 2, seed.y - h / 2, text,
                      mStyles[slice].labelColor);
}

void KWWinPieChart::DrawData(cIKWBitmap* surface)
{
    if (!surface)
        return;
    std::vector<float> shares;
    ComputeShares(mValues, shares);
    const size_t n = mValues.size();
    struct sSlice
    {
        bool styled;
        float share;
        KWPoint start, end, seed;
    };
    // The rim points of every slice, the last ending exactly where the first began.
    const auto slices = [&]()
    {
        std::vector<sSlice> out;
        KWPoint centre, first;
        float from = 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            // A value without a style is not drawn but still takes up its share, so the slices
            // after it keep their places.
            sSlice s{i < mStyles.size(), shares[i], {}, {}, {}};
            GetPiePoint(from, centre, s.start);
            if (i == 0)
                first = s.start;
            GetPiePoint(from + shares[i], centre, s.end);
            // The added shares may miss 1 by a rounding error. Closing on the first point leaves
            // no sliver between the last slice and the first.
            if (i + 1 == n)
                s.end = first;
            GetLabelPoint(from, from + shares[i], s.seed);
            from += shares[i];
            out.push_back(s);
        }
        return out;
    };
    KWPoint centre, ignored;
    if (mMode == 0)
    {
        // One pixel is left free on each side, then the longer side is cut to make a circle that
        // keeps the top-left corner. A plot of 200 by 100 at 0,0 gives 1,1 to 199,99, and then
        // right becomes 99.
        KWRect pie{mPlotRect.left + 1, mPlotRect.top + 1, mPlotRect.right - 1,
                   mPlotRect.bottom - 1};
        const Sint64 width = Sint64(pie.right) - pie.left, height = Sint64(pie.bottom) - pie.top;
        if (height < width)
            pie.right = KWChartTrunc(double(pie.left + height));
        else if (width < height)
            pie.bottom = KWChartTrunc(double(pie.top + width));
        mPieRect = pie;
        {
            const cKWChartBracket bracket(surface, kKWChartLockEllipseFill);
            // The disc gets one even colour first, which the slice fills then replace.
            if (bracket.Ok())
                KWChartFillEllipse(surface, mPieRect, KWChartPixel(surface, kPieBackdrop));
        }
        GetPiePoint(0.0f, centre, ignored);
        const std::vector<sSlice> all = slices();
        for (size_t i = 0; i < all.size(); ++i)
        {
            if (!all[i].styled)
                continue;
            const Uint32 color = mStyles[i].color;
            {
                const cKWChartBracket bracket(surface, kKWChartLockLine);
                if (bracket.Ok())
                {
                    // The two spokes in the slice's colour have to come before its fill, as they
                    // are the sides that hold it in.
                    DrawLine(surface, centre.x, centre.y, all[i].start.x, all[i].start.y, color, 1);
                    DrawLine(surface, centre.x, centre.y, all[i].end.x, all[i].end.y, color, 1);
                }
            }
            // The seed lies 0.6 or 0.8 of the way to the rim, so it can meet the end point when,
            // for instance, the pie has no radius. There is no inside to fill then.
            if (!PieSamePoint(all[i].seed, all[i].end))
            {
                const cKWChartBracket bracket(surface, kKWChartLockFlood);
                if (bracket.Ok())
                    KWDrawOnSurface(surface, all[i].seed.x, all[i].seed.y,
                                    KWChartPixel(surface, color));
            }
        }
        {
            const cKWChartBracket bracket(surface, kKWChartLockEllipse);
            if (bracket.Ok())
                KWChartEllipseOutline(surface, mPieRect, KWChartPixel(surface, 0));
        }
        // A second pass, so that the dark spokes and the labels land on top of every fill. Drawn
        // in the first pass, they could be painted over by a later slice.
        for (size_t i = 0; i < all.size(); ++i)
        {
            if (!all[i].styled)
                continue;
            {
                const cKWChartBracket bracket(surface, kKWChartLockLine);
                if (bracket.Ok())
                {
                    DrawLine(surface, centre.x, centre.y, all[i].start.x, all[i].start.y, 0, 1);
                    DrawLine(surface, centre.x, centre.y, all[i].end.x, all[i].end.y, 0, 1);
                }
            }
            // Both sides are fractions of the whole, so a threshold of 0.05 hides labels below
            // five percent.
            if (all[i].share >= mLabelThreshold)
                _DrawLabel(surface, i, all[i].share, all[i].seed);
        }
        return;
    }
    if (mDiscImage)
    {
        const cKWChartBracket bracket(surface, kKWChartLockCopy);
        // The lowest copy first, so that the top face ends on top of its side wall.
        for (Sint32 k = std::max(mDepth, 0); bracket.Ok() && k >= 0; --k)
            DrawImage(mDiscImage.get(), surface, mDiscBox,
                      {mPieRect.left, KWChartTrunc(double(mPieRect.top) + k), mPieRect.right,
                       KWChartTrunc(double(mPieRect.bottom) + k)});
    }
    GetPiePoint(0.0f, centre, ignored);
    const std::vector<sSlice> all = slices();
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (!all[i].styled)
            continue;
        const Uint32 color = mStyles[i].color;
        {
            const cKWChartBracket bracket(surface, kKWChartLockLine);
            if (bracket.Ok())
                for (const KWPoint& rim : {all[i].start, all[i].end})
                {
                    DrawLine(surface, centre.x, centre.y, rim.x, rim.y, color, 1);
                    // A rim point below the centre is on the front of the disc, where the side
                    // wall shows, so the edge goes on down the wall.
                    if (rim.y > centre.y)
                        DrawLine(surface, rim.x, rim.y, rim.x, KWChartTrunc(double(rim.y) + mDepth),
                                 color, 1);
                }
        }
        if (!PieSamePoint(all[i].seed, all[i].end))
        {
            const cKWChartBracket bracket(surface, kKWChartLockFlood);
            if (bracket.Ok())
                KWDrawOnSurface(surface, all[i].seed.x, all[i].seed.y,
                                KWChartPixel(surface, color));
        }
    }
    // Comes after the colours, so that it shades them, and before the labels, which stay unshaded.
    // An unset plot counts as 0,0, as in _PlacedDiscBox, which keeps the shade aligned with the
    // disc.
    if (mShadeImage)
        KWChartShade(surface, mShadeImage.get(), KWChartIsUnset(mPlotRect) ? 0 : mPlotRect.left,
                     KWChartIsUnset(mPlotRect) ? 0 : mPlotRect.top);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].styled)
            _DrawLabel(surface, i, all[i].share, all[i].seed);
}

void KWWinPieChart::SetPercentDecimals(Uint32 decimals)
{
    mPercentDecimals = std::min<Uint32>(decimals, 9);
}

void KWWinPieChart::SetPercentFont(cIKWFont* font, Uint32 color)
{
    mPercentFont = font;
    // Without a colour the earlier one stays, so the font can be changed alone.
    if (color != kKWChartNoColor)
        mPercentFontColor = color;
}

void KWWinPieChart::SetLabelThreshold(float threshold)
{
    // Written as a negation so that a value that is no number also becomes 0. Above 1 the number
    // is read as a percentage: 5 becomes 0.05 and 250 ends at 1, while exactly 1 means the whole
    // pie.
    if (!(threshold > 0.0f))
        threshold = 0.0f;
    else if (threshold > 1.0f)
        threshold = std::min(threshold * 0.01f, 1.0f);
    mLabelThreshold = threshold;
}

void KWWinPieChart::SetSliceCount(Uint32 count)
{
    mValues.resize(count, 0.0f);
    mStyles.resize(count);
    for (size_t i = 0; i < mStyles.size(); ++i)
        if (mStyles[i].name.IsEmpty())
            mStyles[i] = PieDefaultStyle(i);
}

void KWWinPieChart::AddSlice(Sint32 index)
{
    // The new slice starts with the value 1. If the value is refused, no style is added either.
    if (!KWChartInsertAt(mValues, index, 1.0f))
        return;
    // There may be fewer styles than values, so the position is held to the end of the styles:
    // index 4 with two styles puts the new one at 2.
    const Sint32 at =
        index == -1 ? Sint32(mStyles.size()) : std::min<Sint32>(index, Sint32(mStyles.size()));
    KWChartInsertAt(mStyles, at, PieDefaultStyle(size_t(at)));
}

void KWWinPieChart::RemoveSlice(Sint32 index)
{
    const Sint32 at = index == -1 ? Sint32(mValues.size()) - 1 : index;
    if (!KWChartRemoveAt(mValues, at))
        return;
    // A value may have no style of its own, in which case the styles stay as they are.
    if (at >= 0 && size_t(at) < mStyles.size())
        KWChartRemoveAt(mStyles, at);
}

void KWWinPieChart::RemoveAllSlices()
{
    // The count is read before the first removal. Styles beyond the last value are not reached:
    // with two values and four styles, two styles stay.
    for (size_t n = mValues.size(); n > 0; --n)
        RemoveSlice(-1);
}

void KWWinPieChart::SetSliceColors(Uint32 color, Sint32 index, Uint32 labelColor)
{
    KWChartForEach(mStyles, index,
                   [&](KWPieSliceStyle& s)
                   {
                       s.color = color;
                       s.labelColor = labelColor;
                   });
}

void KWWinPieChart::SetSliceName(const cIKWString& name, Sint32 index)
{
    KWChartForEach(mStyles, index, [&](KWPieSliceStyle& s) { s.name = cPXString(name); });
}

void KWWinPieChart::SetSliceStyle(const KWPieSliceStyle& style, Sint32 index)
{
    // There is no special meaning for -1 here; an index outside the styles is ignored.
    if (index >= 0 && size_t(index) < mStyles.size())
        mStyles[size_t(index)] = style;
}

void KWWinPieChart::InsertSliceStyle(const KWPieSliceStyle& style, Sint32 index)
{
    // Changes the styles alone, so values from this position on are paired with a different style.
    KWChartInsertAt(mStyles, index, style);
}

void KWWinPieChart::RemoveSliceStyle(Sint32 index)
{
    KWChartRemoveAt(mStyles, index);
}

void KWWinPieChart::SetSliceValue(float value, Sint32 index)
{
    if (index == -1)
    {
        // Growing through SetSliceCount also supplies the missing style. With enough styles only a
        // value is added, because SetSliceCount would cut off styles prepared in advance.
        if (mStyles.size() < mValues.size() + 1)
            SetSliceCount(Uint32(mValues.size() + 1));
        else
            mValues.push_back(0.0f);
        mValues.back() = value;
        return;
    }
    if (index >= 0 && size_t(index) < mValues.size())
        mValues[size_t(index)] = value;
}

void KWWinPieChart::RemoveSliceValue(Sint32 index)
{
    const Sint32 at = KWChartValueSeries(index, mValues.size());
    // The styles stay, so the values after the removed one move on to the style before theirs.
    if (at >= 0)
        KWChartRemoveAt(mValues, at);
}

void KWWinPieChart::SetValue(float value, Sint32 index)
{
    // Changes an existing value only; unlike SetSliceValue, it does not append for -1.
    const Sint32 at = KWChartValueSeries(index, mValues.size());
    if (at >= 0)
        mValues[size_t(at)] = value;
}
