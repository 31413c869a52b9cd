#pragma once

#include "util/PXTypes.h"

// The value behind every automaton's speed and opacity: it eases linearly from a start to a
// target over a time in seconds.
class cVYRFader
{
public:
    Float32 mFrom = 0.0f;
    Float32 mTo = 0.0f;
    Float32 mTime = 0.0f;
    Float32 mElapsed = 0.0f;

    Float32 GetValue() const
    {
        if (mTime <= 0.0f)
            return mTo;
        Float32 f = mElapsed / mTime;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        return mFrom + (mTo - mFrom) * f;
    }
    // A target already aimed at leaves a running fade alone.
    void SetTarget(Float32 target, Float32 seconds)
    {
        if (target == mTo)
            return;
        mFrom = GetValue();
        mTo = target;
        mTime = seconds;
        mElapsed = 0.0f;
    }
    void Advance(Float32 milliseconds)
    {
        if (!(mElapsed < mTime))
            return;
        mElapsed += milliseconds * 0.001f;
        if (mElapsed >= mTime)
        {
            mElapsed = 0.0f;
            mTime = 0.0f;
            mFrom = mTo;
        }
    }
};
