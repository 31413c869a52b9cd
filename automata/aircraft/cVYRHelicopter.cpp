/*
 * Sets up, saves and tears down a helicopter and links its state changes to its flight data and
 * effects. Init settles the home position, then creates the flight state, then the heading and the
 * effects that hang on it; Shutdown undoes this and gives back the reserved destination. The
 * reserved points are one list shared by the helicopters, so they must be released explicitly.
 * Entering and leaving the controlled state swaps the player's drive parameters in and out.
 */
#include "automata/aircraft/cVYRHelicopter.h"

#include "audio/game/VYRAudioEvents.h"
#include "automata/VYRAutomataFlight.h"
#include "automata/aircraft/VYRAircraftRandom.h"
#include "automata/aircraft/cVYRHelicopterFlight.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cVYRModelData.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <list>

namespace
{

// Marks a destination that is not set. A real destination equal to this point would be taken for
// none and never released.
constexpr Float32 kHeliUnset[3] = {-1.0f, -2.0f, -3.0f};
constexpr Uint32 kHeliDispatchHandlingEvent = 5;
constexpr Uint32 kHeliDispatchDone = 2;
constexpr Uint32 kHeliMissileInput = 7;
constexpr Sint32 kHeliMissileUses = 15;
constexpr Float32 kHeliMissileRechargeMs = 2000.0f;

std::list<std::array<Float32, 3>>& HeliReservedPoints()
{
    // Built on first use and kept for the life of the program, so entries outlast the helicopters
    // that added them.
    static std::list<std::array<Float32, 3>> points;
    return points;
}

// Tolerance is per axis, so a point that has been through float arithmetic still matches its
// reservation.
bool HeliSamePoint(const Float32* a, const Float32* b)
{
    return std::fabs(a[0] - b[0]) < 0.0001f && std::fabs(a[1] - b[1]) < 0.0001f &&
           std::fabs(a[2] - b[2]) < 0.0001f;
}

// On success the caller owns one reference, which HeliAdopt passes on to a slot; null means no
// city, no effects manager or no such effect.
cIVYREffect* HeliNewEffect(const char* name)
{
    cIVYRCity* city = VYRGetCity();
    auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
    cIVYREffect* made = nullptr;
    if (!effects || !effects->CreateEffect(name, &made))
        return nullptr;
    return made;
}

// Takes over the reference the creation gave.
void HeliAdopt(cKWRefPtr<cIVYREffect>& slot, cIVYREffect* made)
{
    // The slot is filled before the creation's reference is dropped; the other way round the
    // effect could be gone before the slot holds it.
    slot = made;
    if (made)
        made->Release();
}

void HeliStopAndDrop(cKWRefPtr<cIVYREffect>& slot)
{
    if (slot)
        slot->Stop(1);
    slot.Reset();
}

// Turns v in place by the shortest-arc rotation that takes (0, 0, 1) to the direction d.
void HeliTurnFromZ(const Float32 (&d)[3], Float32 (&v)[3])
{
    const Float32 length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negation so that a NaN length is turned away along with zero.
    if (!(length > 0.0f))
        return;
    const Float32 c = d[2] / length;
    if (c >= 0.9999f)
        return;
    // Opposite to +z, the cross product vanishes and gives no axis, and dividing by s would fail.
    if (c <= -0.9999f)
    {
        // A half turn about the vertical.
        v[0] = -v[0];
        v[2] = -v[2];
        return;
    }
    // About the axis z x d, by the angle whose cosine is c (Rodrigues).
    Float32 k[3] = {-d[1] / length, d[0] / length, 0.0f};
    // Before k is scaled to unit length, its own length is the sine of the angle. For d = (1, 0,
    // 0), c is 0, k is (0, 1, 0) and s is 1, so v = (0, 0, 1) becomes (1, 0, 0).
    const Float32 s = std::sqrt(k[0] * k[0] + k[1] * k[1]);
    k[0] /= s;
    k[1] /= s;
    const Float32 dot = k[0] * v[0] + k[1] * v[1];
    const Float32 cross[3] = {k[1] * v[2], -k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    for (int i = 0; i < 3; ++i)
        v[i] = v[i] * c + cross[i] * s + k[i] * dot * (1.0f - c);
}
} // namespace

cVYRHelicopter::cVYRHelicopter()
{
    std::copy(kHeliUnset, kHeliUnset + 3, mDestination);
    mDirection[0] = 0.0f;
    mDirection[1] = 0.0f;
    mDirection[2] = 1.0f;
}

cVYRHelicopter::~cVYRHelicopter() = default;

cIKWUnknown* cVYRHelicopter::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRHelicopter());
}

bool cVYRHelicopter::IsPointReserved(const Float32 (&point)[3])
{
    // A linear search, since points match by tolerance and not by exact value.
    for (const auto& entry : HeliReservedPoints())
        if (HeliSamePoint(entry.data(), point))
            return true;
    return false;
}

void cVYRHelicopter::ReservePoint(const Float32 (&point)[3])
{
    // Duplicates are not checked for, and ReleasePoint removes every match, so one release frees a
    // point that was reserved twice.
    HeliReservedPoints().push_back({point[0], point[1], point[2]});
}

void cVYRHelicopter::ReleasePoint(const Float32 (&point)[3])
{
    HeliReservedPoints().remove_if([&](const std::array<Float32, 3>& entry)
                                   { return HeliSamePoint(entry.data(), point); });
}

void cVYRHelicopter::ReleaseAllPoints()
{
    // Drops the reservations of all helicopters, not just one.
    HeliReservedPoints().clear();
}

void cVYRHelicopter::_ReleaseTarget()
{
    if (HeliSamePoint(mDestination, kHeliUnset))
        return;
    // The reservation is found by its coordinates, so it has to go before the destination is
    // overwritten.
    ReleasePoint(mDestination);
    std::copy(kHeliUnset, kHeliUnset + 3, mDestination);
}

bool cVYRHelicopter::Init()
{
    if (IsInitialized())
        return true;
    // Its models may be missing: it flies all the same.
    cVYRAircraft::Init();
    // The weapons come with the template's effects and run only when fired.
    _StopModelEffect("helicoptermissle");
    _StopModelEffect("ufolaser");
    mReturningHome = false;
    // The home is known when Read has loaded it; the helicopter then starts there and the pad
    // offset is not applied again.
    if (mHomeKnown)
        SetPosition(mHome);
    else
    {
        // The spawn point is the pad's: the model's pad point, turned with the direction,
        // lies that far from where the helicopter stands on it.
        if (const auto* pad = _FindModelPoint("fx_00_helipad"); pad && !pad->empty())
        {
            Float32 offset[3] = {pad->front().values[0], pad->front().values[1],
                                 pad->front().values[2]};
            // Example: a pad point (0, 2, 5) with the helicopter facing +x turns into (5, 2, 0),
            // so a spawn at (100, 50, 100) puts it at (95, 48, 100).
            HeliTurnFromZ(mDirection, offset);
            const Float32 onPad[3] = {mPosition[0] - offset[0], mPosition[1] - offset[1],
                                      mPosition[2] - offset[2]};
            SetPosition(onPad);
        }
        // The home is the corrected position, so that a return leads back onto the pad.
        GetPosition(mHome);
    }
    mHoldAltitude = mPosition[1];
    CreateFlightState(0);
    ResetFlight(mPosition);
    // Set again now that the flight state exists: without mFlight, SetDirection skips the heading.
    const Float32 direction[3] = {mDirection[0], mDirection[1], mDirection[2]};
    SetDirection(direction);

    mSearchlight = _FindModelEffect("fx_00_searchlight");
    HeliAdopt(mSpotlight, HeliNewEffect("copter_spotlight"));
    // A unit vector halfway between straight down and straight ahead, 45 degrees below the
    // horizon.
    mSpotDirection[0] = 0.0f;
    mSpotDirection[1] = -0.70710677f;
    mSpotDirection[2] = 0.70710677f;
    std::copy(mHome, mHome + 3, mSpotPoint);
    HeliAdopt(mDust, HeliNewEffect("heli_closetoground"));
    HeliAdopt(mIndicator, HeliNewEffect("aircraftindicate"));
    if (cIVYRAnimatedModel* main = GetMainModel())
    {
        // Group membership only chooses which pair of blade effects is attached.
        const bool special = IsInGroup(0x4307);
        mStillBlades.SetOwner(main->GetDrawable());
        mStillBlades.AttachEffect("fx_00_rotor", special ? "mhelibladestill" : "helibladestill");
        mStillBlades.UpdateEffects();
        mSpinningBlades.SetOwner(main->GetDrawable());
        mSpinningBlades.AttachEffect("fx_00_rotor", special ? "mheliblade" : "heliblade");
        mSpinningBlades.UpdateEffects();
        // The helicopter starts with still blades; the spinning set is attached but not started
        // here.
        mStillBlades.StartAll(1);
    }
    return true;
}

bool cVYRHelicopter::Shutdown()
{
    // The shared list outlives this object, so a destination left in it would stay reserved for
    // good.
    _ReleaseTarget();
    // The base result is kept for the return, and the cleanup below runs whatever it was.
    const bool result = cVYRAircraft::Shutdown();
    HeliStopAndDrop(mSearchlight);
    HeliStopAndDrop(mSpotlight);
    HeliStopAndDrop(mDust);
    HeliStopAndDrop(mIndicator);
    for (cVYREffectAttachmentSet* blades : {&mStillBlades, &mSpinningBlades})
    {
        blades->StopAll(1);
        blades->Clear();
    }
    mFlight.reset();
    mControls.reset();
    return result;
}

void cVYRHelicopter::SetDirection(const Float32 (&direction)[3])
{
    cVYRAircraft::SetDirection(direction);
    if (!mFlight)
        return;
    // The turn about the vertical axis of the shortest arc from +z to the direction.
    const Float32 length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                     direction[2] * direction[2]);
    // Zero, NaN and infinite lengths leave the heading as it was, since the division below would
    // spoil it.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    const Float32 c = direction[2] / length;
    Float32 angle = 0.0f;
    if (c <= -0.9999f)
        angle = 3.14159265f;
    else if (c < 0.9999f)
    {
        // The arc cosine covers only half a turn, from 0 to pi; the sign of x picks the side.
        // Direction (-1, 0, 0) gives a quarter turn, made negative.
        angle = std::acos(c);
        // The axis +z x d points down when d leans toward -x.
        if (direction[0] < 0.0f)
            angle = -angle;
    }
    mFlight->heading = angle * kVYRHeliTenthsPerRadian;
}

void cVYRHelicopter::SetDispatchState(Uint32 state)
{
    // Repeating the current state sends no event and leaves the controllers alone.
    if (state == mDispatchState)
        return;
    cIVYRCity* city = VYRGetCity();
    auto* controllers =
        city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
             : nullptr;
    // The repulsor is tied to the crime state: it is created on handling an event and removed on
    // any other change while that state is present.
    if (FindState(kVYRHeliStatePickCrime) && controllers)
    {
        if (state == kHeliDispatchHandlingEvent)
            controllers->CreateControllerByName(this, "riot_police_repulsor", nullptr);
        else
            controllers->RemoveAttractors(this);
    }
    // Stored before the event goes out, so that code reading the state while handling it sees the
    // new one.
    mDispatchState = state;
    SendEvent(kVYRAutomataEventCategoryCode, state);
}

cVYRAutomatonStateRecord* cVYRHelicopter::CreateState(Uint32 id)
{
    // The dynamic_cast in EnterState relies on this type; with a plain record the throttle range
    // and missile limits would not be set.
    if (id == kVYRStateControlled)
        return new cVYRHelicopterDriveState(id);
    return cVYRAircraft::CreateState(id);
}

void cVYRHelicopter::EnterState(cVYRAutomatonStateRecord* state)
{
    cVYRAircraft::EnterState(state);
    if (!state || state->mStateId != kVYRStateControlled)
        return;
    ApplyPlayerDriveParams();
    _EnterDrive();
    auto* drive = dynamic_cast<cVYRHelicopterDriveState*>(state);
    if (!drive)
        return;
    drive->mThrottle[1] = -100.0f;
    drive->mThrottle[2] = 100.0f;
    // Each new drive begins with a missile count of zero, a limit of 15 and a hold threshold of
    // 2000 ms.
    drive->mControls[kHeliMissileInput].mLimit = kHeliMissileUses;
    drive->mControls[kHeliMissileInput].mHoldThreshold = kHeliMissileRechargeMs;
    drive->mControls[kHeliMissileInput].mCount = 0;
}

void cVYRHelicopter::_EnterDrive()
{
    // Taken even without a flight state, so the altitude held is the one at which the drive began.
    mHoldAltitude = mPosition[1];
    if (!mFlight || !FindState(kVYRStateControlled))
        return;
    if (mFlight->phase == kVYRHeliPhaseFlying && IsPlayerControlled())
        VYRStartAudioEvent(8);
    if (mFlight->phase == kVYRHeliPhaseParked && mFlight->engineOn)
        StartEngine();
}

bool cVYRHelicopter::LeaveState(cVYRAutomatonStateRecord* state)
{
    // The record is still read after this call, so the base must not destroy it.
    const bool result = cVYRAircraft::LeaveState(state);
    if (!state)
        return result;
    if (state->mStateId == kVYRStateControlled && mFlight)
    {
        ApplyHelicopterDriveParams();
        // The masses are copied after the helicopter's own parameters are back, or they would keep
        // the player's values.
        mFlight->rotationalMass = mFlight->params.mass;
        mFlight->mass = mFlight->params.mass;
    }
    else if (state->mStateId == kVYRHeliStateHover)
        SetDispatchState(kHeliDispatchDone);
    return result;
}

bool cVYRHelicopter::PlaceAtRandomPosition()
{
    cPXMersenneTwister* random = VYRGetAircraftRandom();
    const cIVYRCity* city = VYRGetCity();
    if (!IsSelfControlled() || !random || !city)
        return false;
    const Float64 width = city->GetCellCountX() * static_cast<Float64>(city->GetCellSizeX());
    const Float64 depth = city->GetCellCountZ() * static_cast<Float64>(city->GetCellSizeZ());
    // A point in the third quarter of each axis: in a city 4096 wide, x falls between 2048 and
    // 3072.
    Float32 point[3] = {static_cast<Float32>(random->RangeDouble(0.5 * width, 0.75 * width)), 0.0f,
                        static_cast<Float32>(random->RangeDouble(0.5 * depth, 0.75 * depth))};
    point[1] = GetGroundHeight(point) + 200.0f;
    SetPosition(point);
    return true;
}

void cVYRHelicopter::PickRandomDirection(const Float32 (&from)[3], Float32 (&out)[3])
{
    cPXMersenneTwister* random = VYRGetAircraftRandom();
    const cIVYRCity* city = VYRGetCity();
    // Without a generator or a city, out is left untouched, so the caller should give it a usable
    // value beforehand.
    if (!random || !city)
        return;
    const Float64 width = city->GetCellCountX() * static_cast<Float64>(city->GetCellSizeX());
    const Float64 depth = city->GetCellCountZ() * static_cast<Float64>(city->GetCellSizeZ());
    Float32 point[3] = {static_cast<Float32>(random->RangeDouble(0.0, width)), 0.0f,
                        static_cast<Float32>(random->RangeDouble(0.0, depth))};
    // The target is never lower than the start and at least 100 above its own ground, so the
    // direction is level or climbing.
    point[1] = std::max(from[1], GetGroundHeight(point) + 100.0f);
    for (int i = 0; i < 3; ++i)
        out[i] = point[i] - from[i];
    const Float32 length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length > 0.0f)
        for (Float32& value : out)
            value /= length;
}

bool cVYRHelicopter::Write(cIKWWriteStream& stream)
{
    // Read takes the fields in this same order: version, aircraft part, home. A change here needs
    // a higher version and a matching change there.
    stream.WriteUint16(kOwnVersion);
    if (!cVYRAircraft::Write(stream))
        return false;
    VYRWriteTriple(stream, mHome);
    return !stream.IsFailed();
}

bool cVYRHelicopter::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kOwnVersion)
        return false;
    // An aircraft part that was refused leaves the helicopter unread, not loaded.
    if (!cVYRAircraft::Read(stream))
        return false;
    // Read into a local first, so a failed load leaves the current home unchanged.
    Float32 home[3] = {};
    VYRReadTriple(stream, home);
    // A home that is no number would be where a failed flight step puts it back.
    if (stream.IsFailed() || !std::isfinite(home[0]) || !std::isfinite(home[1]) ||
        !std::isfinite(home[2]))
        return false;
    std::copy(home, home + 3, mHome);
    // Tells a later Init to start from this home instead of working one out from the spawn point.
    mHomeKnown = true;
    return true;
}

const cVYROccupantGroup* cVYRHelicopter::_FindGroup() const
{
    const cIVYRCity* city = VYRGetCity();
    const auto* scripts =
        city ? static_cast<const cIVYRAutomataScriptSystem*>(city->GetAutomataScriptSystem())
             : nullptr;
    // A group id of 0 stands for no group and is not looked up.
    return scripts && mGroupId != 0 ? scripts->FindOccupantGroupById(mGroupId) : nullptr;
}

cIVYREffect* cVYRHelicopter::_FindModelEffect(const char* name)
{
    return mEffects.FindEffect(name);
}

bool cVYRHelicopter::_StartModelEffect(const char* name)
{
    return mEffects.StartNamed(name, 0, false);
}

void cVYRHelicopter::_StopModelEffect(const char* name)
{
    mEffects.StopNamed(name, 1);
}

bool cVYRHelicopter::_PickAlongRay(const Float32 (&origin)[3], const Float32 (&direction)[3],
                                   Float32 (&hit)[3])
{
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    // Without a renderer the answer is false and hit is not written, so callers must check the
    // result before using it.
    return renderer && renderer->PickGroundAlongRay(origin, direction, hit, 1);
}

bool cVYRHelicopter::_PickAtCursor(Sint32 x, Sint32 y, Float32 (&hit)[3])
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return view && view->PickWorldPoint(x, y, hit, 1);
}
