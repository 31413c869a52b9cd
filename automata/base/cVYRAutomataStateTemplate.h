#pragma once

#include "util/PXTypes.h"

#include <limits>
#include <string>
#include <vector>

// How an attractor has an automaton act: the state to push with its timing, speed, switches and
// wandering. The automata script system fills it from the automata scripts.
struct cVYRAutomataStateTemplate
{
    Uint32 mStateId = 0;
    // Automata within this distance of the controller's area may take the state.
    Float32 mRadius = std::numeric_limits<Float32>::max();
    Float32 mProbability = 1.0f;
    // Orders states of equal radius, highest first.
    Sint32 mPriority = 1;
    // Animation names, looked up among the automaton's occupant groups.
    std::vector<std::string> mAnimations;
    std::vector<Uint32> mSounds;
    // Seconds; 0 or less is no limit.
    Float32 mDuration = 0.0f;
    bool mLocked = false;
    Float32 mSpeedMultiplier[2] = {1.0f, 1.0f};
    // Per hour; used only when both ends are above 0.
    Sint32 mSpeedRange[2] = {-1, -1};
    Float32 mSpeedChangeTime = 0.5f;
    bool mIgnorePaths = false;
    bool mIgnoreRoads = false;
    bool mKeepHeight = false;
    bool mIgnoreAttractors = false;
    bool mAvoidLots = false;
    bool mAvoidRoads = false;
    Float32 mPathOffset = 0.0f;
    Float32 mTurnInterval[2] = {10.0f, 15.0f};
    // In turns.
    Float32 mTurnAmount = 0.1f;
    Float32 mMinimumTurn = 0.2f;
    Float32 mUnused[2] = {1.0f, 1.0f};
    // Both 0: never rest.
    Float32 mWalkTime[2] = {0.0f, 0.0f};
    Float32 mRestTime[2] = {5.0f, 10.0f};
    Float32 mStopTime = 0.5f;

    // The timeout in milliseconds, -1 for none.
    Float32 GetTimeoutMs() const { return mDuration > 0.0f ? mDuration * 1000.0f : -1.0f; }
    // The flag bits its switches set on entry.
    Uint32 GetSwitchFlags() const
    {
        return (mIgnorePaths ? 0x2000u : 0) | (mIgnoreRoads ? 0x20000u : 0) |
               (mKeepHeight ? 0x40000u : 0) | (mIgnoreAttractors ? 0x4000u : 0) |
               (mAvoidLots ? 0x400000u : 0) | (mAvoidRoads ? 0x800000u : 0);
    }
};
