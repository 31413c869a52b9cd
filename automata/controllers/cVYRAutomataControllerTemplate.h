#pragma once

#include "automata/base/cVYRAutomataStateTemplate.h"
#include "city/cVYRLinearCurve.h"
#include "util/cPXString.h"

#include <list>
#include <vector>

constexpr Uint32 kVYRAutomataAttractorCID = 0x6a1628ba;
constexpr Uint32 kVYRAutomataGeneratorCID = 0x4a1628c5;

// Bits of a controller's flag word; the template bits come from the template's flag keys.
constexpr Uint32 kVYRControllerActive = 0x0001;
constexpr Uint32 kVYRControllerEnabled = 0x0002;
constexpr Uint32 kVYRControllerVisible = 0x0004;
constexpr Uint32 kVYRControllerTransient = 0x0008;
constexpr Uint32 kVYRControllerUseLotFacing = 0x0010;
constexpr Uint32 kVYRControllerUseLotCenter = 0x0020;
constexpr Uint32 kVYRControllerIgnoreLot = 0x0040;
constexpr Uint32 kVYRControllerFollowRoads = 0x0080;
constexpr Uint32 kVYRControllerDestroyAutomata = 0x0100;
constexpr Uint32 kVYRControllerPersistOffscreen = 0x0200;
constexpr Uint32 kVYRControllerWaiting = 0x0400;
constexpr Uint32 kVYRControllerFollowRail = 0x0800;
constexpr Uint32 kVYRControllerGroundOnly = 0x1000;

// How a kind of controller behaves, built once per name from the automata configuration script
// and owned by the script system; controllers only point at it.
class cVYRAutomataControllerTemplate
{
public:
    cVYRAutomataControllerTemplate(const cPXString& name, Uint32 type);
    virtual ~cVYRAutomataControllerTemplate() = default;

    cPXString mName;
    Uint32 mType = 0;
    Uint32 mControllerClassId = 0;
    Float32 mRadius = 0.0f;
    // Hour of the day to factor.
    cVYRPiecewiseLinearCurve mTimeOfDay;
    // Bit d: active on weekday d.
    Uint32 mCalendar = 0xFFFFFFFFu;
    std::vector<cVYRAutomataStateTemplate> mStates;
    std::list<Uint32> mEffectTriggers;
    std::list<Uint32> mDeactivateTriggers;
    Float32 mLifetime = 0.0f;
    Float32 mDelay = 0.0f;
    // 0 is no limit.
    Uint32 mMaxCount = 0;
    Uint32 mFlags = kVYRControllerEnabled;
    Float32 mExclusiveRadius = 0.0f;
    std::list<Uint32> mSounds;
    std::list<Uint32> mIgnoredStates;
};

class cVYRAutomataAttractorTemplate : public cVYRAutomataControllerTemplate
{
public:
    explicit cVYRAutomataAttractorTemplate(const cPXString& name)
        : cVYRAutomataControllerTemplate(name, kVYRAutomataAttractorCID)
    {
    }

    std::vector<Uint32> mGroupIds;
    std::list<cPXString> mGroupNames;
    // Strength by distance.
    cVYRPiecewiseLinearCurve mStrength;
};

class cVYRAutomataGeneratorTemplate : public cVYRAutomataControllerTemplate
{
public:
    explicit cVYRAutomataGeneratorTemplate(const cPXString& name)
        : cVYRAutomataControllerTemplate(name, kVYRAutomataGeneratorCID)
    {
    }

    std::vector<Uint32> mGroupIds;
    std::list<cPXString> mGroupNames;
    Float32 mAmount = 0.0f;
    // 2 share of the population, 1 share of the occupancy, 0 a count.
    Uint32 mAmountMode = 0;
    Uint32 mGroupCount[2] = {1, 1};
    Float32 mRate = 0.0f;
    // 0 per minute, 1 per hour, 2 per day, 3 per week.
    Uint32 mRateScale = 0;
    Uint32 mEvent = 0;
    Float32 mRandomChance = 1.0f;
    Float32 mMaxRadius = 0.0f;
    Uint32 mLifetimeCount = 0;
    Uint8 mPriority = 25;
};

// A generator or attractor template of the type; none for another type.
cVYRAutomataControllerTemplate* VYRNewControllerTemplate(const cPXString& name, Uint32 type);
