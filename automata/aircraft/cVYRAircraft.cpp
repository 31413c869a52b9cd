/*
 * Adds flight to the base automaton: paths are ignored, and in the drive state the heading turns
 * by yaw and the position follows it. Entering and leaving states keeps the player-controlled flag
 * and the ration on one input in step with the drive state. The base does the general work of each
 * override, and the code here runs before or after it where the order matters.
 */
#include "automata/aircraft/cVYRAircraft.h"

#include "automata/aircraft/VYRAircraftRandom.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXMersenneTwister.h"

#include <cmath>

namespace
{

// Flying ignores the road and path network.
constexpr Uint32 kAircraftFlagIgnorePaths = 0x2000;
// The drive state's weapon input, rationed for every aircraft.
constexpr Uint32 kRationedInput = 7;
constexpr Sint32 kRationedInputUses = 15;
constexpr Float32 kRationedInputRechargeMs = 2000.0f;

// The cast is unchecked, so the record must be a drive state; EnterState makes sure of that by the
// state id.
void RationInput(cVYRAutomatonStateRecord& drive)
{
    auto& control = static_cast<cVYRAutomatonControlledState&>(drive).mControls[kRationedInput];
    control.mLimit = kRationedInputUses;
    control.mHoldThreshold = kRationedInputRechargeMs;
}

} // namespace

cVYRAircraft::cVYRAircraft() : cVYRAutomatonBase(0, {})
{
    mType = kVYROccupantTypeAircraft;
    SetFlags(0x10);
}

cIKWUnknown* cVYRAircraft::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRAircraft());
}

bool cVYRAircraft::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The void pointer holds a cVYRAircraft and must be cast back to exactly that type. The added
    // reference is the caller's to release.
    if (iid == kVYRAircraftCID)
    {
        *out = this;
        AddRef();
        return true;
    }
    return cVYRAutomatonBase::QueryInterface(iid, out);
}

bool cVYRAircraft::Init()
{
    mPlayerControlled = false;
    SetFlag(kAircraftFlagIgnorePaths, true);
    return cVYRAutomatonBase::Init();
}

void cVYRAircraft::EnterState(cVYRAutomatonStateRecord* state)
{
    const bool entersDrive = state && state->mStateId == kVYRStateControlled;
    // When another state is entered, a drive state already held still counts, so the player keeps
    // control while the other state runs.
    cVYRAutomatonStateRecord* drive = entersDrive ? state : FindState(kVYRStateControlled);
    mPlayerControlled = drive != nullptr;
    if (drive)
        RationInput(*drive);
    cVYRAutomatonBase::EnterState(state);
    // The base starts a drive state with every input unlimited.
    if (entersDrive)
        RationInput(*state);
}

bool cVYRAircraft::LeaveState(cVYRAutomatonStateRecord* state)
{
    if (state && state->mStateId == kVYRStateControlled)
        mPlayerControlled = false;
    return cVYRAutomatonBase::LeaveState(state);
}

bool cVYRAircraft::UpdateControlledState(Float32 dt)
{
    // Taken before the base update, so the measured speed also covers any movement made there.
    Float32 before[3];
    GetPosition(before);
    const bool ok = cVYRAutomatonBase::UpdateControlledState(dt);
    if (ok)
    {
        const auto& drive = static_cast<const cVYRAutomatonControlledState&>(*GetCurrentState());
        // A kind's steering that went wrong must not turn the heading into NaN.
        const Float32 yaw = std::isfinite(drive.mYawStep) ? drive.mYawStep : 0.0f;
        const Float32 c = std::cos(yaw);
        const Float32 s = std::sin(yaw);
        // Turns the heading about the vertical axis and leaves its y part alone: a yaw of 90
        // degrees takes (0, 0, 1) to (1, 0, 0).
        const Float32 direction[3] = {mDirection[0] * c + mDirection[2] * s, mDirection[1],
                                      mDirection[2] * c - mDirection[0] * s};
        const Float32 step = GetSpeed() * dt;
        const Float32 position[3] = {mPosition[0] + step * direction[0],
                                     mPosition[1] + step * direction[1],
                                     mPosition[2] + step * direction[2]};
        MoveTo(position, direction);
    }
    // A frame of no time keeps the speed last measured.
    if (dt > 0.0f)
    {
        Float32 after[3];
        GetPosition(after);
        const Float32 d[3] = {after[0] - before[0], after[1] - before[1], after[2] - before[2]};
        mMeasuredSpeed = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / dt;
    }
    return ok;
}

bool cVYRAircraft::PlaceAtRandomPosition()
{
    cPXMersenneTwister* random = VYRGetAircraftRandom();
    const cIVYRCity* city = VYRGetCity();
    // Without a generator or a city nothing moves, and the false result tells the caller so.
    if (!IsSelfControlled() || !random || !city)
        return false;
    const Float32 x = static_cast<Float32>(random->NextDouble() * city->GetCellCountX() * 16.0);
    const Float32 z = static_cast<Float32>(random->NextDouble() * city->GetCellCountZ() * 16.0);
    const auto* terrain = static_cast<const cITRNTerrain*>(city->GetTerrain());
    // The 500 is added to the terrain's altitude, or to 0 without a terrain.
    const Float32 y = (terrain ? terrain->GetAltitude(x, z) : 0.0f) + 500.0f;
    SetPosition(x, y, z);
    return true;
}

bool cVYRAircraft::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kOwnVersion);
    return cVYRAutomatonBase::Write(stream);
}

bool cVYRAircraft::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Only an exact match is accepted, so raising kOwnVersion makes records written before it
    // unreadable unless a branch for them is added here.
    if (!stream.ReadUint16(&version) || version != kOwnVersion)
        return false;
    return cVYRAutomatonBase::Read(stream);
}
