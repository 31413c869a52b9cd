#pragma once

#include "city/cVYRLinearCurve.h"
#include "util/PXTypes.h"

class cIKWMessage;

// What the trend bar window shows of one history series: the bar's height as a share of its
// fill image, gliding towards each new value by a hundredth of the distance a day, and the step
// that sets how many arrows show. Every operation answers whether the window must repaint.
class cVYRWinTrendBarModel
{
public:
    static constexpr Uint32 kWindowClassID = 0xaa5c2f86;

    // The curve maps a value of the series to a share; the bar starts at half, or at the
    // value the warehouse holds for today.
    bool SetHistory(Uint32 historyId, const cVYRPiecewiseLinearCurve& curve);
    // The curve through (lo, 0) and (hi, 1).
    bool SetHistoryRange(Uint32 historyId, Float32 lo, Float32 hi);
    bool SetAtOnce(Float32 value);
    bool SetNewTarget(Float32 value);
    bool Glide();
    // A history record of the bar's series, or a new day.
    bool HandleMessage(const cIKWMessage& message);

    // 0 to 3 arrows of each direction.
    Sint32 GetRisingLevel() const;
    Sint32 GetFallingLevel() const;
    // The first row of a fill image of that height that the bar shows.
    Sint32 GetFillTopRow(Sint32 height) const;

    Uint32 GetHistoryID() const { return mHistoryId; }
    Float32 GetCurrent() const { return mCurrent; }
    Float32 GetTarget() const { return mTarget; }
    Float32 GetStep() const { return mStep; }

private:
    Float32 _Share(Float32 value) const;

    Uint32 mHistoryId = 0;
    Float32 mCurrent = 0;
    Float32 mTarget = 0;
    Float32 mStep = 0;
    cVYRPiecewiseLinearCurve mCurve;
};
