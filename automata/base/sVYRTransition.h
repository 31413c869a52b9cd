#pragma once

#include "util/PXTypes.h"

// A value easing linearly from one level to another over a time in seconds.
struct sVYRTransition
{
    Float32 mFrom = 0.0f;
    Float32 mTo = 0.0f;
    Float32 mTime = 0.0f;
    Float32 mElapsed = 0.0f;

    Float32 Value() const
    {
        if (mTime <= 0.0f)
            return mTo;
        Float32 f = mElapsed / mTime;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        return mFrom + (mTo - mFrom) * f;
    }
    // A target already aimed at leaves a running transition alone.
    void Start(Float32 target, Float32 seconds)
    {
        if (target == mTo)
            return;
        mFrom = Value();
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
