/*
 * Fills the current block with lots, either as rows standing back to back in strips or as single
 * cells, and draws the streets between them. LayoutStripLots takes each row's depth from
 * _StripRowDepth, tries PlaceLot and falls back on FillStrips, which cuts the rectangle into runs
 * of usable cells. LayoutSmallLots draws its streets first and then offers each cell of the
 * block's rectangle as a lot. Both need mpCurrentArea and work on its bounding rectangle, so cells
 * outside the mask are visited too.
 */
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/development/cVYRZoneDeveloper.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cfloat>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kLayoutSurfaceNetworks = 0x1f4f;

} // namespace

// Chooses the next row's depth from the r cells left so that the remainder still divides into
// usable rows. With depth 2, minimum 1, maximum 3 and automatic streets, a row facing A with a
// street at the far end takes 2 of 5 cells, and the row behind it takes the last 3.
Sint32 cVYRZoneDeveloper::_StripRowDepth(Sint32 r, bool facesA, bool farIsStreet) const
{
    const Sint32 D = mLotDepth, mn = mMinLotDepth, mx = mMaxLotDepth;
    const Sint32 a = mbAutoStreets ? 1 : 0;
    if (r <= 0)
        return D;
    if (farIsStreet && facesA)
    {
        if (r <= mx || r < 2 * mn)
            return r;
        if (r < 2 * mx - 1 || r < a + 3 * mn)
            return (r + 1) / 2;
        return r >= a + 3 * D ? D : (r + 1) / 3;
    }
    if (farIsStreet || facesA)
    {
        if (r < a + 2 * mn)
            return r;
        if (r >= a + 2 * D)
            return D;
        return r <= mx ? r : r / 2;
    }
    // With no street at either end, a short remainder gives up one cell: 4 cells make a row of 3.
    if (r < a + 2 * mn)
        return r > 1 ? r - 1 : D;
    if (r >= a + 2 * D)
        return D;
    if (r - 1 > mx)
        return r / 2;
    return r > 1 ? r - 1 : D;
}

void cVYRZoneDeveloper::LayoutStripLots()
{
    if (!mpCurrentArea)
        return;
    const KWRect rect = mpCurrentArea->GetRect();
    const Sint32 A = mFirstFacing & 3, B = (A + 2) & 3;
    // Lots stand back to back along the depth axis; strips follow each other along the other.
    const bool depthAlongX = mSecondFacing == 0 || mSecondFacing == 2;
    const Sint32 dLo = depthAlongX ? rect.left : rect.top;
    const Sint32 dHi = depthAlongX ? rect.right : rect.bottom;
    const Sint32 fLo = depthAlongX ? rect.top : rect.left;
    const Sint32 fHi = depthAlongX ? rect.bottom : rect.right;
    const bool depthUp = A == 3 || A == 0;
    const bool frontUp = mSecondFacing == 0 || mSecondFacing == 3;
    const Sint32 D = mLotDepth, W = std::max(mLotWidth, 1);
    const bool firstFacesA = mSideKind[A] == 1;
    const bool farIsStreet = mSideKind[B] == 1;
    const Sint32 frontExtent = fHi - fLo + 1;
    const Sint32 a = mbAutoStreets ? 1 : 0;
    // A block too shallow for a second row and too narrow for two strips plus a street gets lots
    // over its whole depth.
    const bool wholeDepth = dHi - dLo + 1 <= mMaxLotDepth && frontExtent < a + 2 * W;
    const Sint32 strips = frontExtent / W;
    const Sint32 middle = std::max(0, strips / 2 - 1);

    std::vector<cKWRefPtr<cIVYRLot>> held;
    bool streetOnFirst = false;
    Sint32 used = 0;
    Sint32 index = 0;
    for (Sint32 fs = frontUp ? fLo : fHi - W + 1; frontUp ? fs <= fHi : fs + W - 1 >= fLo; ++index)
    {
        bool facesA = firstFacesA;
        Sint32 pos = depthUp ? dLo : dHi - D + 1;
        while (true)
        {
            // Walking down, pos is the low cell of a row of depth D, so the row's high edge stays
            // fixed when the depth differs: with D 2, pos 8 and depth 3, the row covers 7 to 9.
            const Sint32 r = depthUp ? dHi - pos + 1 : pos + D - dLo;
            if (r <= 0)
                break;
            Sint32 depth = _StripRowDepth(r, facesA, farIsStreet);
            if (wholeDepth)
                depth = dHi - dLo + 1;
            const Sint32 start = depthUp ? pos : pos + D - depth;
            const Sint32 facing = facesA ? A : B;
            const Sint32 x = depthAlongX ? start : fs, z = depthAlongX ? fs : start;
            const Sint32 w = depthAlongX ? depth : W, d = depthAlongX ? W : depth;
            cIVYRLot* lot = nullptr;
            // The last strip can reach past the block when its extent is no multiple of W;
            // FillStrips then uses just the cells inside the area.
            if (!PlaceLot(x, z, w, d, facing, &lot, false, false))
                FillStrips(x, z, w, d, facing);
            if (mbCommit && mpLotDeveloper)
            {
                // Clamped because that overhang can also cross the city's edge.
                const KWRect cells{std::max(x, 0), std::max(z, 0), std::min(x + w - 1, mCellsX - 1),
                                   std::min(z + d - 1, mCellsZ - 1)};
                mpLotDeveloper->FlattenRectIfModest(cells, 0.0f, true, true, FLT_MAX, nullptr);
            }
            if (lot)
            {
                // The flag stays set until the whole block is laid out, so the references are kept
                // in held and the one from PlaceLot is given back here.
                lot->SetFlag6(true);
                held.emplace_back(lot);
                lot->Release();
            }
            pos = depthUp ? start + depth : start - D;
            const bool wasA = facesA;
            facesA = !facesA;
            if (wasA || !mbAutoStreets)
                continue;
            // A street line between this row pair and the next.
            const Sint32 p = depthUp ? start + depth : start - 1;
            if (p < dLo || p > dHi)
                continue;
            // Each strip skips the street's cell, but only the first draws it, since that line
            // already spans the whole front.
            pos = depthUp ? p + 1 : p - D;
            if (index == 0)
            {
                streetOnFirst = true;
                const bool edge = p == dLo || p == dHi;
                if (depthAlongX)
                    DrawStreetLine(p, fLo, p, fHi, edge);
                else
                    DrawStreetLine(fLo, p, fHi, p, edge);
            }
        }
        const Sint32 next = frontUp ? fs + W : fs - W;
        if (!mbAutoStreets)
        {
            fs = next;
            continue;
        }
        used += W;
        // A block with 8 cells of front, width 2 and spacing 6 has 4 strips, so this splits it
        // after the second, at cell 4; the normal rule would find no place.
        const bool middleRule = mbFacingFlag && streetOnFirst &&
                                frontExtent <= mStreetSpacing + 1 + W && index == middle;
        if (used < mStreetSpacing && !middleRule)
        {
            fs = next;
            continue;
        }
        const Sint32 q = frontUp ? fs + W : fs - 1;
        // Leaves at least one strip's width on both sides. On 0 to 14 with width 2 and spacing 6,
        // a street goes on 6, but 13 is refused.
        if (middleRule || (fLo + W <= q && q <= fHi - W))
        {
            const bool edge = q == fLo || q == fHi;
            if (depthAlongX)
                DrawStreetLine(dLo, q, dHi, q, edge);
            else
                DrawStreetLine(q, dLo, q, dHi, edge);
            used = 0;
            fs = frontUp ? q + 1 : q - W;
        }
        else
            fs = next;
    }
    for (const cKWRefPtr<cIVYRLot>& lot : held)
        lot->SetFlag6(false);
}

void cVYRZoneDeveloper::LayoutSmallLots(Sint32 spacing)
{
    if (!mpCurrentArea)
        return;
    const KWRect rect = mpCurrentArea->GetRect();
    if (mbAutoStreets)
    {
        bool xUp = true, zUp = true;
        // Counting starts at the side the facings point to: 0 and 3 count upward, 1 and 2
        // downward.
        switch (mSecondFacing)
        {
            case 0:
                xUp = mFirstFacing == 3;
                break;
            case 1:
                xUp = false;
                zUp = mFirstFacing == 0;
                break;
            case 2:
                xUp = mFirstFacing == 3;
                zUp = false;
                break;
            default:
                zUp = mFirstFacing == 0;
                break;
        }
        const auto lines = [&](Sint32 lo, Sint32 hi, bool up, auto draw)
        {
            Sint32 counter = 0;
            for (Sint32 c = up ? lo : hi; up ? c <= hi : c >= lo; c += up ? 1 : -1)
            {
                // Keeps two cells free at both edges. From 0 to 9 with spacing 3, counted upward,
                // streets fall on 3 and 7.
                if (counter >= spacing && c - lo >= 2 && hi - c >= 2)
                {
                    draw(c);
                    counter = 0;
                    continue;
                }
                ++counter;
            }
        };
        lines(rect.left, rect.right, xUp,
              [&](Sint32 x) { DrawStreetLine(x, rect.top, x, rect.bottom, false); });
        lines(rect.top, rect.bottom, zUp,
              [&](Sint32 z) { DrawStreetLine(rect.left, z, rect.right, z, false); });
    }
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        {
            cIVYRLot* lot = nullptr;
            if (PlaceLotFacingNetwork(x, z, 1, 1, {}, &lot) && lot)
                lot->Release();
        }
}

bool cVYRZoneDeveloper::_FillStripUsable(Sint32 x, Sint32 z)
{
    // The city bounds come first so that the later tests see only cells inside the city.
    return _InCity(x, z) && _InCurrentArea(x, z) && !CellHasWater(x, z) &&
           (!mbCommit || IsCellZoneOK(x, z)) && !HasNetwork(x, z, kLayoutSurfaceNetworks) &&
           !IsCellTaken(x, z);
}

bool cVYRZoneDeveloper::FillStrips(Sint32 x, Sint32 z, Sint32 w, Sint32 d, Sint32 orientation)
{
    const auto place = [this](Sint32 px, Sint32 pz, Sint32 pw, Sint32 pd, std::vector<Sint32> order)
    {
        cIVYRLot* lot = nullptr;
        const bool placed = PlaceLotFacingNetwork(px, pz, pw, pd, std::move(order), &lot);
        if (lot)
            lot->Release();
        return placed;
    };
    if (mCurrentZoneType >= 7 && mCurrentZoneType <= 9)
    {
        for (Sint32 cz = z; cz < z + d; ++cz)
            for (Sint32 cx = x; cx < x + w; ++cx)
                place(cx, cz, 1, 1, {});
        // True here means the cells were offered, not that lots were made.
        return true;
    }
    if (orientation < 0 || orientation > 3)
        return false;
    // Lines one cell wide run toward the facing side; each run of usable cells becomes a lot.
    const bool columns = orientation == 0 || orientation == 2;
    const bool alongUp = orientation == 0 || orientation == 3;
    const Sint32 lines = columns ? w : d, length = columns ? d : w;
    bool result = false;
    for (Sint32 line = 0; line < lines; ++line)
    {
        Sint32 runStart = -1, runLength = 0;
        const auto flush = [&]()
        {
            if (runLength == 0)
                return;
            // The run's lowest cell along the line, whichever way it was walked.
            const Sint32 low = alongUp ? runStart : runStart - runLength + 1;
            if (columns)
                result = place(x + line, z + low, 1, runLength, {orientation});
            else
                result = place(x + low, z + line, runLength, 1, {orientation});
            runLength = 0;
        };
        for (Sint32 step = 0; step < length; ++step)
        {
            const Sint32 along = alongUp ? step : length - 1 - step;
            const Sint32 cx = columns ? x + line : x + along, cz = columns ? z + along : z + line;
            if (!_FillStripUsable(cx, cz))
            {
                flush();
                continue;
            }
            if (runLength == 0)
                runStart = along;
            ++runLength;
        }
        // A run that reaches the end of the line meets no blocked cell, so it is placed here.
        flush();
    }
    return result;
}
