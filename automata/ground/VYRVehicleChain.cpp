/*
 * Places followers behind a lead, fades them with it and saves the place where they start.
 * VYRTakeSpawnPlace fills point, segment and lane once, VYRCoupleAtSpawn puts a new follower
 * there, and the write and read functions store the three in the same order.
 */
#include "automata/ground/VYRVehicleChain.h"
#include "automata/ground/cVYRVehicle.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>
#include <cmath>

void VYRTakeSpawnPlace(const cVYRVehicle& end, Float32 (&point)[3],
                       cKWRefPtr<cIVYRNetworkOccupant>& segment, Uint32& lane)
{
    // A NaN coordinate fails both comparisons and so counts as a set point, which is why
    // VYRReadSpawnPlace turns such a point into -1.
    if (!(point[0] < 0.0f || point[2] < 0.0f))
        return;
    end.GetPosition(point);
    segment = end.GetNetworkOccupant();
    lane = end.GetPathKey();
}

void VYRCoupleAtSpawn(cVYRVehicle& follower, cVYRVehicle& ahead, const Float32 (&point)[3],
                      cIVYRNetworkOccupant* segment, Uint32 lane)
{
    follower.SetFlag(kVYRAutomatonFlagSelfControl, false);
    follower.SetAutomatonAhead(&ahead);
    Float32 heading[3];
    ahead.GetDirection(heading);
    // The move comes first, and SetPath is then told to keep the position it gave.
    follower.MoveTo(point, heading);
    follower.SetPath(segment, lane, nullptr, true);
}

void VYRFadeWithLead(const cIVYRAutomaton& lead, cIVYRAutomaton& follower, Float32 dt)
{
    // A lead still at full level has no fade to pass on yet.
    const Float32 fade = lead.GetFadeLevel();
    if (!lead.IsRemoving() || !(fade < 1.0f))
        return;
    follower.StartFade(fade, 0.01f);
    follower.UpdateFade(dt);
}

void VYRWriteSpawnPlace(cIKWWriteStream& stream, const Float32 (&point)[3],
                        cIVYRNetworkOccupant* segment, Uint32 lane)
{
    VYRWriteTriple(stream, point);
    VYRWriteObjectRef(stream, segment);
    stream.WriteUint32(lane);
}

bool VYRReadSpawnPlace(cIKWReadStream& stream, Float32 (&point)[3],
                       cKWRefPtr<cIVYRNetworkOccupant>& segment, Uint32& lane)
{
    VYRReadTriple(stream, point);
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
        std::fill(point, point + 3, -1.0f);
    segment.Reset();
    if (!VYRReadObjectRef(stream, kVYRNetworkOccupantIID, segment.AsPPVoid(), false))
        return false;
    stream.ReadUint32(&lane);
    return !stream.IsFailed();
}
