/*
 * Puts a vehicle into reckless driving by setting its flags and a random lifespan, and separately
 * attaches an animated criminal model chosen by instance.
 */
#include "automata/vehicles/VYRRecklessDriving.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/ground/cVYRVehicle.h"
#include "util/cPXMersenneTwister.h"

void VYRBeginRecklessDriving(cVYRVehicle& vehicle)
{
    vehicle.SetFlag(kVYRAutomatonFlagSelfControl | kVYRAutomatonFlagCollide |
                        kVYRGroundFlagIgnoreLights | 0x1000 | 0x10000 | kVYRGroundFlagDriveState,
                    true);
    // The draw stays below 50, so narrowing it to Uint8 loses nothing.
    vehicle.SetLifespan(static_cast<Uint8>(VYRGetAutomataRandom().Uniform(50)));
}

bool VYRAttachCriminalModel(cVYRVehicle& vehicle, Uint32 instance)
{
    return vehicle.AttachAnimatedModel({kVYRCriminalModelType, kVYRCriminalModelGroup, instance}, 1,
                                       true, 5.0f);
}
