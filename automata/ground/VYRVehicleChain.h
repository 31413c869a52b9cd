#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

class cIKWReadStream;
class cIKWWriteStream;
class cIVYRAutomaton;
class cIVYRNetworkOccupant;
class cVYRVehicle;

// What a lead that pulls followers behind it shares, the trailer vehicle and the train: the
// spawn place where each new follower is coupled, and the followers' fade with the lead.

// Where the chain's end first stood: its position, segment and lane. Taken only while the
// point is unset (x or z below 0).
void VYRTakeSpawnPlace(const cVYRVehicle& end, Float32 (&point)[3],
                       cKWRefPtr<cIVYRNetworkOccupant>& segment, Uint32& lane);
// A new follower: not self-controlled, behind the vehicle ahead, at the spawn point facing as
// that vehicle does, on the spawn segment without points.
void VYRCoupleAtSpawn(cVYRVehicle& follower, cVYRVehicle& ahead, const Float32 (&point)[3],
                      cIVYRNetworkOccupant* segment, Uint32 lane);
// A lead being removed takes its followers' fade with it.
void VYRFadeWithLead(const cIVYRAutomaton& lead, cIVYRAutomaton& follower, Float32 dt);

// The point, the segment as an object reference and the lane. A saved point that is not
// finite reads as unset, so that the chain takes a new one.
void VYRWriteSpawnPlace(cIKWWriteStream& stream, const Float32 (&point)[3],
                        cIVYRNetworkOccupant* segment, Uint32 lane);
bool VYRReadSpawnPlace(cIKWReadStream& stream, Float32 (&point)[3],
                       cKWRefPtr<cIVYRNetworkOccupant>& segment, Uint32& lane);
