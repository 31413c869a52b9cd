#pragma once

#include "util/PXTypes.h"

class cVYRVehicle;

// The criminals' driving: self controlled, colliding, through lights and above the limit, kept
// off screen and in drive state, for a lifespan drawn below 50 from the automata generator.
void VYRBeginRecklessDriving(cVYRVehicle& vehicle);

// The 3D model group of the criminals' attached animations, and the call that shows one.
constexpr Uint32 kVYRCriminalModelType = 0x5ad0e817;
constexpr Uint32 kVYRCriminalModelGroup = 0xbadb57f1;
bool VYRAttachCriminalModel(cVYRVehicle& vehicle, Uint32 instance);
