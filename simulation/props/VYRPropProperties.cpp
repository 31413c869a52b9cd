/*
 * Reads the conditions under which a prop appears from its property set into one struct, keeping
 * apart whether a condition is present and whether its value could be read.
 */
#include "simulation/props/VYRPropProperties.h"

#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"

#include <vector>

sVYRPropConditions VYRReadPropConditions(const cIKWPropertyHolder* set)
{
    sVYRPropConditions read;
    // Without a set the caller gets the struct's defaults.
    if (!set)
        return read;
    read.exempt = set->HasProperty(kVYRSimulationExemptProperty);
    Uint8 lights = 0;
    // Only a value of exactly 1 counts; a missing property or a 2 gives false.
    read.nightLit = GetPropertyUint8(set, kVYRPropNightLightsProperty, lights) && lights == 1;
    read.hasViewCondition = set->HasProperty(kVYRPropViewConditionProperty);
    // A condition that is present but unreadable stays marked as present, with the value 0.
    if (read.hasViewCondition && !GetPropertyUint32(set, kVYRPropViewConditionProperty,
                                                    read.viewCondition))
        read.viewCondition = 0;
    GetPropertyUint8(set, kVYRPropActivationChanceProperty, read.activationChance);
    read.hasTimeOfDay = set->HasProperty(kVYRPropTimeOfDayProperty);
    std::vector<Float32> hours;
    if (read.hasTimeOfDay && GetPropertyFloat32Array(set, kVYRPropTimeOfDayProperty, hours) &&
        hours.size() >= 2)
    {
        read.timeOfDay[0] = hours[0];
        read.timeOfDay[1] = hours[1];
        // Equal hours give no usable window: 6 and 6 is rejected, 22 and 6 is accepted.
        read.timeWindowUsable = hours[0] != hours[1];
    }
    read.hasDateStart = set->HasProperty(kVYRPropDateStartProperty);
    if (read.hasDateStart)
        GetPropertyUint32(set, kVYRPropDateStartProperty, read.dateStart);
    GetPropertyUint32(set, kVYRPropDateSpanProperty, read.dateSpan);
    std::vector<Uint8> flags;
    if (GetPropertyUint8Array(set, kVYRPropDateFlagsProperty, flags) && flags.size() >= 2)
    {
        read.dateFlags[0] = flags[0];
        read.dateFlags[1] = flags[1];
    }
    read.hasNeedsPower = set->HasProperty(kVYRPropNeedsPowerProperty);
    // Present but unreadable as a bool counts as not needing power.
    if (read.hasNeedsPower && !GetPropertyBool(set, kVYRPropNeedsPowerProperty, read.needsPower))
        read.needsPower = false;
    return read;
}
