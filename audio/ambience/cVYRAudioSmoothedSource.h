#pragma once

#include "util/PXTypes.h"

// A sound's position and level gliding towards their targets at fixed speeds, so that an
// ambience sound follows what the view shows without jumps. Until its first step a new target
// is taken at once.
class cVYRAudioSmoothedSource
{
public:
    void SetPosition(const Float32 (&point)[3], bool force);
    void GetCurrentPosition(Float32 (&point)[3]) const;
    void SetLevel(Sint32 level, bool force);
    Sint32 GetCurrentLevel() const { return mCurrentLevel; }
    // Per second; kept per millisecond.
    void SetSpeeds(Float32 positionSpeed, Float32 levelSpeed);
    void Step(Float32 elapsedMs);

private:
    Float32 mTargetPosition[3] = {};
    Float32 mCurrentPosition[3] = {};
    Sint32 mTargetLevel = 0;
    Sint32 mCurrentLevel = 0;
    Float32 mPositionSpeed = 0.0f;
    Float32 mLevelSpeed = 0.0f;
    bool mbStepped = false;
};
