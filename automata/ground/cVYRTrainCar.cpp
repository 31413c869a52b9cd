/*
 * Gives a single railway car the speed, fading, collision handling and saved record that set it
 * apart from a road vehicle. A hit travels forward: OnCollision asks GetDriveTarget for the front
 * of the chain and hands the contact there, and EnterState then links the collision effects of
 * neighbouring cars. The underground flag that Init sets decides whether SetPath may fade the car
 * out. Most overrides lean on cVYRVehicle, and whether its version runs before or after the car's
 * own step matters.
 */
#include "automata/ground/cVYRTrainCar.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/ground/VYRTrainTuning.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRPooledClass.h"
#include "city/cIVYRCity.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectInstance.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>

namespace
{

// Read accepts this number alone, so a change to the layout of the car's record needs a new one.
constexpr Uint16 kTrainCarRecordVersion = 2;
constexpr Uint32 kTrainCarFlagKept = 0x10000;
constexpr Uint32 kTrainCarFlagHeld = 0x10000000;
constexpr Uint32 kTrainCarUndergroundIID = 0x4a10afc2;
constexpr Uint32 kTrainCarShownState = 2;
// In milliseconds, as mDuration is compared with it directly.
constexpr Float32 kTrainCarDisasterHoldMs = 10000.0f;
// The collision effect's parameters naming the car and its collided leader.
constexpr Uint32 kTrainCarEffectOwnParameter = 16;
constexpr Uint32 kTrainCarEffectLeaderParameter = 17;

// The car pool is made before the game runs, with its first page.
[[maybe_unused]] const bool kTrainCarPoolMade = (cVYRTrainCar::GetPool(), true);

} // namespace

cVYRTrainCar::cVYRTrainCar(Uint32 unused, const cKWPersistResourceKey& model)
    : cVYRVehicle(unused, model)
{
    // The vehicle constructor has already drawn a speed from the ground tuning; this draw from the
    // train tuning replaces both the maximum and the target speed.
    const Float32 cruise =
        VYRDrawCruiseSpeed(VYRGetTrainTuning().cruiseSpeedRange, VYRGetAutomataRandom());
    mMaxSpeed = cruise;
    SetTargetSpeed(cruise, 0.0f);
}

cVYRTrainCar::~cVYRTrainCar() = default;

cIKWUnknown* cVYRTrainCar::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRTrainCar());
}

cVYRAutomataRecordPool& cVYRTrainCar::GetPool()
{
    // Built on first call, so an allocation made during static initialisation still finds the pool
    // ready.
    static cVYRAutomataRecordPool pool(sizeof(cVYRTrainCar));
    return pool;
}

void* cVYRTrainCar::operator new(std::size_t bytes)
{
    return VYRPooledNew(GetPool(), bytes);
}

void cVYRTrainCar::operator delete(void* block, std::size_t bytes) noexcept
{
    VYRPooledDelete(GetPool(), block, bytes);
}

bool cVYRTrainCar::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kVYRTrainCarCID)
    {
        *out = static_cast<cIVYRAutomaton*>(this);
        AddRef();
        return true;
    }
    return cVYRVehicle::QueryInterface(iid, out);
}

bool cVYRTrainCar::Init()
{
    if (IsInitialized())
        return true;
    const bool ok = cVYRVehicle::Init();
    // Set after the vehicle's own Init has run, and also when that failed; the caller learns of
    // the failure from the result alone.
    SetFlag(kTrainCarFlagKept | kVYRAutomatonFlagIgnoreAttractors | kTrainCarFlagHeld, true);
    // Membership of either group is enough. SetPath reads the flag later, so a car that was never
    // initialised does not fade there.
    mUnderground = IsInGroup(0x4217) || IsInGroup(0x4208);
    return ok;
}

// Climbs the chain by recursion: if car 2 follows car 1 and car 1 follows the train, the call
// passes through both cars and ends at the train, which returns itself. A leader that is not a
// train car is returned as it is. The chain must end somewhere, since nothing here stops a loop.
cIVYRAutomaton* cVYRTrainCar::GetDriveTarget()
{
    cIVYRAutomaton* leader = GetAutomatonAhead();
    if (!leader)
        return nullptr;
    auto* car = dynamic_cast<cVYRTrainCar*>(leader);
    return car ? car->GetDriveTarget() : leader;
}

bool cVYRTrainCar::OnCollision(cIVYRAutomaton* other, Uint32 contact)
{
    // A car already in the collision state does not report further contacts. One with nobody ahead
    // has no target, so the hit changes nothing, yet the result is still true.
    if (GetCurrentStateId() != kVYRStateCollision)
        if (cIVYRAutomaton* train = GetDriveTarget())
            train->OnCollision(other, contact);
    return true;
}

void cVYRTrainCar::EnterState(cVYRAutomatonStateRecord* state)
{
    // The vehicle enters the state first, and the effect is looked up on the record afterwards.
    cVYRVehicle::EnterState(state);
    if (!state || state->mStateId != kVYRStateCollision)
        return;
    // The collision effect is told of the car, and of its leader when that collided too.
    auto* collision = dynamic_cast<cVYRAutomatonCollisionState*>(state);
    cKWRefPtr<cIVYREffectInstance> effect;
    if (collision && collision->mEffect &&
        collision->mEffect->QueryInterface(kVYREffectInstanceIID, effect.AsPPVoid()) && effect)
    {
        effect->SetDynamicParameter(kTrainCarEffectOwnParameter, GetOccupant(), 1);
        // The leader is named only if it is already in the collision state and has an effect of
        // its own, so the order in which the cars collide decides which effects are linked.
        cIVYRAutomaton* leader = GetAutomatonAhead();
        auto* leaderState =
            leader && leader->GetCurrentStateId() == kVYRStateCollision
                ? dynamic_cast<cVYRAutomatonCollisionState*>(leader->GetCurrentState())
                : nullptr;
        if (leaderState && leaderState->mEffect)
            effect->SetDynamicParameter(kTrainCarEffectLeaderParameter, leader->GetOccupant(), 1);
    }
    // A train that enters the state by whatever route runs its own OnCollision override, which
    // carries the collision to its cars.
    if (IsTrain())
        OnCollision(nullptr, 0);
}

bool cVYRTrainCar::UpdateCollided(Float32 dt)
{
    cIVYRCity* city = VYRGetCity();
    const auto* disasters =
        city ? static_cast<const cIVYRDisasterLayer*>(city->GetDisasterLayer()) : nullptr;
    cVYRAutomatonStateRecord* state = GetCurrentState();
    // The duration is only ever raised: 4000 becomes 10000, while 20000 stays. It happens before
    // the vehicle's update, so that update already works with the longer time, and it is repeated
    // on each tick while the disaster lasts.
    if (disasters && disasters->IsDisasterInProgress() && state &&
        state->mDuration < kTrainCarDisasterHoldMs)
        state->mDuration = kTrainCarDisasterHoldMs;
    return cVYRVehicle::UpdateCollided(dt);
}

void cVYRTrainCar::SetPath(cIVYRNetworkOccupant* piece, Uint32 key, const cVYRPathRecord* path,
                           bool keepPosition)
{
    // The vehicle takes the new path first, and mPiece is tested after that; a path without a
    // piece leaves the fade alone.
    cVYRVehicle::SetPath(piece, key, path, keepPosition);
    if (!mUnderground || !mPiece)
        return;
    cKWRefPtr<cIKWUnknown> underground;
    if (!mPiece->QueryInterface(kTrainCarUndergroundIID, underground.AsPPVoid()) || !underground)
        return;
    // An underground piece gives no surface state; state 0 fades the cars out as any but 2 does.
    FadeForSurfaceState(0);
}

void cVYRTrainCar::SetTrackRearPoint(const Float32 (&point)[3])
{
    std::copy(point, point + 3, mRearPoint);
}

void cVYRTrainCar::FadeForSurfaceState(Uint32 state)
{
    if (state == kTrainCarShownState)
        StartFade(1.0f, 0.1f);
    else
        StartFade(0.0f, 0.6f);
}

bool cVYRTrainCar::Write(cIKWWriteStream& stream)
{
    // The car's version stands in front of the vehicle's record, which begins with a version of
    // its own. Read takes them in the same order and refuses a wrong car version before any
    // vehicle field is touched.
    stream.WriteUint16(kTrainCarRecordVersion);
    return cVYRVehicle::Write(stream) && !stream.IsFailed();
}

bool cVYRTrainCar::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kTrainCarRecordVersion)
        return false;
    return cVYRVehicle::Read(stream);
}
