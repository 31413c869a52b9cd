/*
 * Turns the values of one history series into a bar height between 0 and 1 and moves that height
 * towards its target in equal parts. A value passes through the curve, is clamped to a share, and
 * becomes either the height itself or a target; new-day messages then advance the height. The size
 * of the step also picks the arrow levels.
 */
#include "simulation/display/cVYRWinTrendBarModel.h"

#include "city/VYRCityGlobals.h"
#include "framework/cIKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"

#include <algorithm>
#include <cmath>

bool cVYRWinTrendBarModel::SetHistory(Uint32 historyId, const cVYRPiecewiseLinearCurve& curve)
{
    mHistoryId = historyId;
    mCurrent = 0.5f;
    mCurve = curve;
    auto* history =
        VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);
    auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    Float32 value = 0;
    if (history && driver && history->GetValueAt(historyId, driver->GetDate(), value))
        SetAtOnce(value);
    return true;
}

bool cVYRWinTrendBarModel::SetHistoryRange(Uint32 historyId, Float32 lo, Float32 hi)
{
    cVYRPiecewiseLinearCurve curve;
    curve.SetPoints({{lo, 0.0f}, {hi, 1.0f}});
    return SetHistory(historyId, curve);
}

Float32 cVYRWinTrendBarModel::_Share(Float32 value) const
{
    return std::clamp(mCurve.Evaluate(value), 0.0f, 1.0f);
}

bool cVYRWinTrendBarModel::SetAtOnce(Float32 value)
{
    const Float32 old = mCurrent;
    const Float32 oldStep = mStep;
    mCurrent = _Share(value);
    mStep = mCurrent - old;
    return mCurrent != old || mStep != oldStep;
}

bool cVYRWinTrendBarModel::SetNewTarget(Float32 value)
{
    const Float32 old = mCurrent;
    const Float32 oldStep = mStep;
    mTarget = _Share(value);
    mStep = mTarget - mCurrent;
    Glide();
    return mCurrent != old || mStep != oldStep;
}

bool cVYRWinTrendBarModel::Glide()
{
    const Float32 old = mCurrent;
    // A hundredth of the whole step fixed when the target was set, not of what remains: from 0.2
    // towards 0.7 the step is 0.5 and a call adds 0.005. Once no more than that remains, the
    // height lands on the target exactly.
    const Float32 share = 0.01f * mStep;
    if (std::fabs(share) < std::fabs(mCurrent - mTarget))
        mCurrent = std::clamp(mCurrent + share, 0.0f, 1.0f);
    else
        mCurrent = mTarget;
    return mCurrent != old;
}

bool cVYRWinTrendBarModel::HandleMessage(const cIKWMessage& message)
{
    if (message.GetType() == kVYRMessageZurNewDay)
        return Glide();
    if (message.GetType() == kVYRMessageHistoryRecord && message.GetData(1) == mHistoryId)
        return SetNewTarget(static_cast<Float32>(static_cast<Sint32>(message.GetData(2))));
    return false;
}

Sint32 cVYRWinTrendBarModel::GetRisingLevel() const
{
    return mStep > 0.02f ? 3 : mStep > 0.01f ? 2 : mStep > 0.00001f ? 1 : 0;
}

Sint32 cVYRWinTrendBarModel::GetFallingLevel() const
{
    return mStep < -0.02f ? 3 : mStep < -0.01f ? 2 : mStep < -0.00001f ? 1 : 0;
}

// Rows count from the top: with height 101 and a share of 0.25, lround gives 25 and the row is 75;
// a full bar starts at row 0.
Sint32 cVYRWinTrendBarModel::GetFillTopRow(Sint32 height) const
{
    return height - 1 -
           static_cast<Sint32>(std::lround(static_cast<Float32>(height - 1) * mCurrent));
}
