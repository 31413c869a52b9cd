#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWWin;
class cVYRPiecewiseLinearCurve;

constexpr Uint32 kVYRWinTrendBarIID = 0xca5c2f84;

// A bar of one city statistic that rises from the bottom and glides towards each new value,
// with up to three arrows for how fast the value moves.
class cIVYRWinTrendBar : public cIKWUnknown
{
public:
    // No reference added.
    virtual cIKWWin* GetWindow() = 0;
    // The fill picture and a strip of six arrow cells (three falling, three rising); the bar
    // draws only with both.
    virtual void SetImages(cIKWBitmap* fill, cIKWBitmap* arrows) = 0;
    // The curve maps the statistic's values to the bar's share.
    virtual void SetHistory(Uint32 historyId, const cVYRPiecewiseLinearCurve& curve) = 0;
    // The curve through (lo, 0) and (hi, 1).
    virtual void SetHistoryRange(Uint32 historyId, Float32 lo, Float32 hi) = 0;
};
