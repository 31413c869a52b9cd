/*
 * Eases a position and a whole-number level towards their targets as time passes. The setters
 * store targets, Step advances the current values by speed times elapsed milliseconds, and the
 * getters read where they have got to. Both speeds start at 0, so nothing glides until SetSpeeds
 * is called.
 */
#include "audio/ambience/cVYRAudioSmoothedSource.h"

#include <algorithm>
#include <cmath>

void cVYRAudioSmoothedSource::SetPosition(const Float32 (&point)[3], bool force)
{
    std::copy(point, point + 3, mTargetPosition);
    if (force || !mbStepped)
        std::copy(point, point + 3, mCurrentPosition);
}

void cVYRAudioSmoothedSource::GetCurrentPosition(Float32 (&point)[3]) const
{
    std::copy(mCurrentPosition, mCurrentPosition + 3, point);
}

void cVYRAudioSmoothedSource::SetLevel(Sint32 level, bool force)
{
    mTargetLevel = level;
    if (force || !mbStepped)
        mCurrentLevel = level;
}

void cVYRAudioSmoothedSource::SetSpeeds(Float32 positionSpeed, Float32 levelSpeed)
{
    // Callers give units per second: 50 becomes 0.05 per millisecond, so a Step of 16 ms moves up
    // to 0.8 units.
    mPositionSpeed = positionSpeed * 0.001f;
    mLevelSpeed = levelSpeed * 0.001f;
}

void cVYRAudioSmoothedSource::Step(Float32 elapsedMs)
{
    const Float32 d[3] = {mTargetPosition[0] - mCurrentPosition[0],
                          mTargetPosition[1] - mCurrentPosition[1],
                          mTargetPosition[2] - mCurrentPosition[2]};
    const Float32 r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // At the target r is 0, and dividing by it below would turn the position into NaN.
    if (r != 0.0f)
    {
        const Float32 move = std::min(r, elapsedMs * mPositionSpeed);
        // The last stretch lands on the target itself, not a rounding away from it.
        if (move >= r)
            std::copy(mTargetPosition, mTargetPosition + 3, mCurrentPosition);
        else
            for (int i = 0; i < 3; ++i)
                mCurrentPosition[i] += d[i] / r * move;
    }
    const Float32 e = static_cast<Float32>(mTargetLevel - mCurrentLevel);
    if (e != 0.0f)
    {
        const Float32 size = std::fabs(e);
        // e / size is only the sign of the change; the min keeps the level from passing its
        // target.
        mCurrentLevel += static_cast<Sint32>(e / size * std::min(size, elapsedMs * mLevelSpeed));
    }
    mbStepped = true;
}
