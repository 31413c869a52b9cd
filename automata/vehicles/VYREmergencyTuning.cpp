/*
 * Fills the emergency tuning from a property set; calling Read on the instance that
 * VYRGetEmergencyTuning returns changes the values for everyone holding that reference.
 */
#include "automata/vehicles/VYREmergencyTuning.h"
#include "resdb/KWPropertyFunctions.h"

void sVYREmergencyTuning::Read(const cIKWPropertyHolder* set)
{
    GetPropertyFloat32(set, 0x89aec88b, routeBlockedWaitSeconds);
    GetPropertyUint8(set, 0x89aec88d, maxRepathAttempts);
    GetPropertyUint32(set, 0x89aec88e, speed);
    GetPropertyUint8(set, 0xc9ee640d, clearDepth);
    GetPropertyFloat32(set, 0xc9ee640c, fireHoseRange);
}

sVYREmergencyTuning& VYRGetEmergencyTuning()
{
    static sVYREmergencyTuning tuning;
    return tuning;
}
