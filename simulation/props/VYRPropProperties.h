#pragma once

#include "util/PXTypes.h"

class cIKWPropertyHolder;

// The properties of a prop's own set that steer the prop developer.
constexpr Uint32 kVYRSimulationExemptProperty = 0x029244db;
constexpr Uint32 kVYRPropNightLightsProperty = 0x49c9c93c;
constexpr Uint32 kVYRPropViewConditionProperty = 0x6a3fcc37;
constexpr Uint32 kVYRPropActivationChanceProperty = 0x4a751ad5;
constexpr Uint32 kVYRPropTimeOfDayProperty = 0x4a149631;
constexpr Uint32 kVYRPropDateStartProperty = 0x0a751675;
constexpr Uint32 kVYRPropDateSpanProperty = 0x4a764564;
constexpr Uint32 kVYRPropDateFlagsProperty = 0xca7515cc;
constexpr Uint32 kVYRPropNeedsPowerProperty = 0x6a959e71;
constexpr Uint32 kVYRPropLotStateProperty = 0x6a5e0727;
constexpr Uint32 kVYRPropWealthRequesterIndexProperty = 0x89a1c16c;
// Read by the prop manager into its prop types.
constexpr Uint32 kVYRPropWealthRequesterIDProperty = 0x49a1e05a;
constexpr Uint32 kVYRPropWealthProperty = 0xe9a316eb;

// What a prop's property set says about its conditions, each with its default. Presence counts
// apart from the value where it decides: a prop with any of the view condition, the time of day,
// the date start or the power need is conditional, whatever the values.
struct sVYRPropConditions
{
    bool exempt = false;
    // Only the value 1 lights a prop at night.
    bool nightLit = false;
    bool hasViewCondition = false;
    Uint32 viewCondition = 0;
    Uint8 activationChance = 100;
    bool hasTimeOfDay = false;
    // A window only with two values that differ.
    bool timeWindowUsable = false;
    Float32 timeOfDay[2] = {0.0f, 0.0f};
    bool hasDateStart = false;
    Uint32 dateStart = 0;
    Uint32 dateSpan = 1;
    Uint8 dateFlags[2] = {0, 0};
    bool hasNeedsPower = false;
    bool needsPower = false;

    bool IsConditional() const
    {
        return hasViewCondition || hasTimeOfDay || hasDateStart || hasNeedsPower;
    }
};

// Everything stays at its default without a set.
sVYRPropConditions VYRReadPropConditions(const cIKWPropertyHolder* set);
