/*
 * Runs a bus that takes on waiting pedestrians during a timed stop. While the current state has
 * time left beyond this frame, UpdateBrakingState counts it down and, on frames that pass a random
 * draw, asks BoardOnePedestrian to dismiss one. When that finds nobody, the state is popped and
 * the stop ends early.
 */
#include "automata/vehicles/cVYRBus.h"
#include "automata/VYRAutomataGlobals.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "util/cPXMersenneTwister.h"

#include <limits>

namespace
{

constexpr Uint16 kBusVersion = 2;
// The pedestrians' state while they wait at a stop.
constexpr Uint32 kBusWaitingState = 4;

} // namespace

cIKWUnknown* cVYRBus::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRBus());
}

bool cVYRBus::UpdateBrakingState(Float32 dt)
{
    if (!TestFlag(kVYRAutomatonFlagStopped | kVYRAutomatonFlagReachedDest))
    {
        cVYRVehicle::UpdateBrakingState(dt);
        return true;
    }
    cVYRAutomatonStateRecord* state = GetCurrentState();
    // With 0.5 left and a dt of 0.5 the base class takes over, so the subtraction below always
    // leaves a duration above zero.
    if (!state || state->mDuration <= dt)
        return cVYRVehicle::UpdateBrakingState(dt);
    state->mDuration -= dt;
    if (VYRGetAutomataRandom().Next() >= 0x7fffffff)
        return true;
    // A missing city or occupant manager also counts as nobody to board, so it ends the stop too.
    if (!BoardOnePedestrian())
        PopState();
    return true;
}

bool cVYRBus::BoardOnePedestrian()
{
    cIVYRCity* city = VYRGetCity();
    auto* occupants =
        city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
    if (!occupants)
        return false;
    constexpr Float32 kHigh = std::numeric_limits<Float32>::max();
    // Height is unbounded, so pedestrians above or below the bus still count; a bus at x = 100
    // searches from 84 to 116.
    const Float32 minimum[3] = {mPosition[0] - 16.0f, -kHigh, mPosition[2] - 16.0f};
    const Float32 maximum[3] = {mPosition[0] + 16.0f, kHigh, mPosition[2] + 16.0f};
    cVYROccupantRefList near;
    occupants->GetOccupantsInBoxOfType(near, minimum, maximum, kVYRPedestrianOccupantType,
                                       std::numeric_limits<Uint32>::max());
    // One that boarded fades out still waiting: it is not taken twice.
    for (const cKWRefPtr<cIVYROccupant>& occupant : near)
    {
        cKWRefPtr<cIVYRAutomaton> pedestrian;
        if (!occupant || !occupant->QueryInterface(kVYRAutomatonIID, pedestrian.AsPPVoid()) ||
            !pedestrian || pedestrian->GetCurrentStateId() != kBusWaitingState ||
            pedestrian->IsRemoving())
            continue;
        // One dismissal per call: the return leaves the others in the list for later frames.
        pedestrian->Dismiss(false);
        return true;
    }
    return false;
}

bool cVYRBus::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kBusVersion);
    return cVYRVehicle::Write(stream);
}

bool cVYRBus::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // The version must match exactly, so a stream saved with version 1 is refused before any
    // vehicle state is read.
    if (!stream.ReadUint16(&version) || version != kBusVersion)
        return false;
    return cVYRVehicle::Read(stream);
}
