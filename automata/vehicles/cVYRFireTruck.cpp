/*
 * Fights fires and toxic spills by counting the work around the truck and keeping one crew
 * automaton out while it is needed. SetDispatchState takes back the old crew and decides on a new
 * one, UpdateOnSceneState switches between working, done and going home, and OnCrewDone reports
 * the crew's end. Under the player's control the inputs send the crew out and back instead, and
 * the hose target follows the mouse. NextPath takes the truck off the road for the last stretch to
 * the scene.
 */
#include "automata/vehicles/cVYRFireTruck.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cVYRFireOccupantFilter.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "automata/pedestrians/cVYRZurFireCrew.h"
#include "automata/vehicles/VYREmergencyTuning.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRToxicOccupant.h"
#include "city/cVYROccupantTypeFilter.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRFireProtectionSimulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr Uint16 kFireTruckVersion = 2;
constexpr Float32 kFireTruckDefaultRadius = 16.0f;
// Metres per millisecond below which the truck counts as standing.
constexpr Float32 kFireTruckStandingSpeed = 0.001f;
// The path type of the last piece's paths the truck leaves the road along.
constexpr Uint32 kFireTruckSceneType = 1;
// No city reaches this many cells: a larger half-size only spans the city.
constexpr Float32 kFireTruckMaxCells = 65536.0f;

// The cast is not checked, so the type named must be the one the getter delivers. Without a city,
// or with a null subsystem, the result is null.
template <typename tSubsystem>
tSubsystem* FireTruckSubsystem(cIVYRCitySubsystem* (cIVYRCity::*get)() const)
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<tSubsystem*>((city->*get)()) : nullptr;
}

cIVYRAutomataManager* FireTruckPedestrians()
{
    return FireTruckSubsystem<cIVYRAutomataManager>(&cIVYRCity::GetPedestrianManager);
}

// The interface of the disaster layer's manager of the kind; null without either.
template <typename tFace>
cKWRefPtr<tFace> FireTruckDisasterFace(Uint32 kind, Uint32 iid)
{
    cKWRefPtr<cIVYRDisasterManager> manager;
    if (auto* layer = FireTruckSubsystem<cIVYRDisasterLayer>(&cIVYRCity::GetDisasterLayer))
        manager.Attach(layer->GetDisasterManager(kind));
    cKWRefPtr<tFace> face;
    if (manager)
        manager->QueryInterface(iid, face.AsPPVoid());
    return face;
}

// The half-size in cells of the spill count around the truck: three sixteenths of the radius,
// whole, 0 for a radius that is no number or below 0.
Sint32 FireTruckCellReach(Float32 radius)
{
    // A radius of 16 metres gives 3 cells, 100 gives 18.75 and so 18, and 5 gives 0, the truck's
    // own cell alone.
    const Float32 cells = radius * 3.0f / 16.0f;
    if (!(cells > 0.0f))
        return 0;
    // Limited before the cast, because converting a float beyond the range of Sint32 is undefined.
    return static_cast<Sint32>(std::min(cells, kFireTruckMaxCells));
}

// The cell moved by the offset, kept to the range of a cell number.
Sint32 FireTruckCellOffset(Sint32 cell, Sint32 offset)
{
    // Added in 64 bits, so the sum cannot overflow before it is clamped: the largest cell number
    // plus 3 stays the largest.
    return static_cast<Sint32>(
        std::clamp<Sint64>(static_cast<Sint64>(cell) + offset, std::numeric_limits<Sint32>::min(),
                           std::numeric_limits<Sint32>::max()));
}

} // namespace

cVYRFireTruck::cVYRFireTruck()
    : mBurningFilter(new cVYRFireOccupantFilter()),
      mToxicFilter(new cVYROccupantTypeFilter(kVYROccupantTypeToxic))
{
}

cVYRFireTruck::~cVYRFireTruck() = default;

cIKWUnknown* cVYRFireTruck::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRFireTruck());
}

cIVYROccupantFilter* cVYRFireTruck::GetBurningFilter() const
{
    return mBurningFilter.get();
}

bool cVYRFireTruck::_StationValue(bool radius, Float32& value) const
{
    auto* protection = FireTruckSubsystem<cIVYRFireProtectionSimulator>(
        &cIVYRCity::GetFireProtectionSimulator);
    // On failure the value is left untouched, so callers fill in their default first: 16 metres
    // for the radius, 1.0 for the effectiveness.
    cIVYROccupant* home = mHome.get();
    if (!protection || !home || !protection->IsFireStation(home))
        return false;
    if (radius)
        value = protection->GetTruckRadius(home);
    else
        protection->GetStationEffectiveness(&value, home);
    return true;
}

Float32 cVYRFireTruck::GetWorkRadius() const
{
    Float32 radius = kFireTruckDefaultRadius;
    _StationValue(true, radius);
    return radius;
}

bool cVYRFireTruck::Shutdown()
{
    // The crew was made with a pointer to this truck, so it is taken from the pedestrian manager
    // before the truck itself shuts down.
    if (mCrew)
    {
        if (cIVYRAutomataManager* pedestrians = FireTruckPedestrians())
            pedestrians->RemoveAutomaton(static_cast<cIVYRAutomaton*>(mCrew.get()), false);
        mCrew.Reset();
    }
    mBurningFilter.Reset();
    mToxicFilter.Reset();
    return cVYREmergencyVehicle::Shutdown();
}

// ---- Work

void cVYRFireTruck::CountFireWork(Uint32& fires, Uint32& burningNearby) const
{
    // Both counts are set first, so each way out leaves them valid. The fires are those of the
    // whole city, the burning occupants only those near the truck.
    fires = 0;
    burningNearby = 0;
    if (const auto burning = FireTruckDisasterFace<cIVYRFireDisasterManager>(
            kVYRDisasterKindFire, kVYRFireDisasterManagerIID))
        fires = burning->GetBurningFireCount();
    auto* occupants = FireTruckSubsystem<cIVYROccupantManager>(&cIVYRCity::GetOccupantManager);
    if (!occupants || !mBurningFilter)
        return;
    const Float32 r = GetWorkRadius();
    constexpr Float32 kAnyHeight = std::numeric_limits<Float32>::max();
    // A box, not a circle: with a radius of 16 and the truck at x 100 it runs from 84 to 116, and
    // its corners lie about 22.6 metres away. Height does not matter.
    const Float32 minimum[3] = {mPosition[0] - r, -kAnyHeight, mPosition[2] - r};
    const Float32 maximum[3] = {mPosition[0] + r, kAnyHeight, mPosition[2] + r};
    cVYROccupantRefList found;
    occupants->GetOccupants(found, minimum, maximum, mBurningFilter.get(),
                            std::numeric_limits<Uint32>::max());
    burningNearby = static_cast<Uint32>(found.size());
    // The list goes back to the occupant manager, which filled it, once the count has been taken.
    occupants->ReleaseOccupantList(found);
}

void cVYRFireTruck::CountToxicWork(Uint32& spills, Uint32& spillsNearby) const
{
    spills = 0;
    spillsNearby = 0;
    const auto toxic = FireTruckDisasterFace<cIVYRToxicDisasterManager>(
        kVYRDisasterKindToxic, kVYRToxicDisasterManagerIID);
    const cIVYRCity* city = VYRGetCity();
    if (!toxic || !city)
        return;
    spills = toxic->GetSpillCount();
    Sint32 x = 0;
    Sint32 z = 0;
    city->WorldToCell(mPosition[0], mPosition[2], x, z);
    const Sint32 r = FireTruckCellReach(GetWorkRadius());
    // Given as two corner cells: from cell 10 with a reach of 3 they are 7 and 13.
    spillsNearby = toxic->GetSpillCountInRect(FireTruckCellOffset(x, -r), FireTruckCellOffset(z, -r),
                                              FireTruckCellOffset(x, r), FireTruckCellOffset(z, r));
}

bool cVYRFireTruck::_CountWork(bool& inCity) const
{
    Uint32 fires = 0;
    Uint32 burningNearby = 0;
    Uint32 spills = 0;
    Uint32 spillsNearby = 0;
    CountFireWork(fires, burningNearby);
    CountToxicWork(spills, spillsNearby);
    // Two answers for two decisions: work nearby keeps the crew busy, while work anywhere in the
    // city keeps the truck from going home.
    inCity = fires > 0 || spills > 0;
    return burningNearby > 0 || spillsNearby > 0;
}

// ---- Crew

void cVYRFireTruck::_StartCrew(const Float32* level)
{
    cKWRefPtr<cVYRZurFireCrew> crew(new cVYRZurFireCrew(static_cast<cIVYRAutomaton*>(this)));
    if (level)
        crew->SetLevel(level);
    // Stored before the crew is added and deployed, so that a call back into the truck finds it.
    // The local reference keeps the crew alive even if such a call lets go of mCrew.
    mCrew = crew;
    if (cIVYRAutomataManager* pedestrians = FireTruckPedestrians())
        pedestrians->AddAutomaton(static_cast<cIVYRAutomaton*>(crew.get()));
    crew->DeployAtVehicle();
}

void cVYRFireTruck::_DeployCrew()
{
    // A crew already out stays, and its level is not set again.
    if (mCrew)
        return;
    Float32 efficiency = 1.0f;
    _StationValue(false, efficiency);
    _StartCrew(&efficiency);
}

void cVYRFireTruck::_RemoveCrew()
{
    if (!mCrew)
        return;
    // Held until the manager is done with it: the crew may be the caller.
    const cKWRefPtr<cVYRZurFireCrew> crew(mCrew);
    // Cleared before the manager is called, so a call back into this method finds no crew and
    // returns at once.
    mCrew.Reset();
    if (cIVYRAutomataManager* pedestrians = FireTruckPedestrians())
        pedestrians->RemoveAutomaton(static_cast<cIVYRAutomaton*>(crew.get()), false);
}

void cVYRFireTruck::OnCrewDone()
{
    // While the player drives, the crew's end changes nothing here; the inputs in SetControl
    // decide when it comes back.
    if (GetCurrentStateId() == kVYRStateControlled)
        return;
    _RemoveCrew();
    SetDispatchState(kVYRDispatchStateDone);
}

// ---- Dispatch

void cVYRFireTruck::SetDispatchState(Uint32 state)
{
    cVYREmergencyVehicle::SetDispatchState(state);
    if (FindState(kVYRStateControlled))
        return;
    _RemoveCrew();
    // Reads the state in force, not the argument, as the base may have ignored the call. A blocked
    // truck puts a crew out without a level; on scene one goes out only if there is work nearby.
    // Passing the same state again still replaces the crew.
    if (mDispatchState == kVYRDispatchStateRouteBlocked)
        _StartCrew(nullptr);
    else if (bool inCity = false;
             mDispatchState == kVYRDispatchStateHandlingEvent && _CountWork(inCity))
        _DeployCrew();
}

bool cVYRFireTruck::UpdateOnSceneState(Float32)
{
    bool inCity = false;
    const bool workNearby = _CountWork(inCity);
    // At most one change is made per step. Handling turns to done when nothing nearby needs work,
    // and done turns back when new work appears and no crew is out. Done with fires left elsewhere
    // in the city waits on scene; with none left, the truck goes home.
    if (mDispatchState == kVYRDispatchStateDone && !mCrew && workNearby)
    {
        SetDispatchState(kVYRDispatchStateHandlingEvent);
        return true;
    }
    if (!workNearby && mDispatchState == kVYRDispatchStateHandlingEvent)
    {
        SetDispatchState(kVYRDispatchStateDone);
        return true;
    }
    if (mDispatchState == kVYRDispatchStateDone && !inCity)
        EndDispatch();
    return true;
}

// ---- Driven by the player

bool cVYRFireTruck::SetControl(Uint32 index, bool on)
{
    // Inputs 0 and 1 take the crew back on press and release alike.
    if (mCrew && (index == 0 || index == 1))
        _RemoveCrew();
    const auto deploy = [this]()
    {
        // Written directly because SetDispatchState ignores calls while the player drives. No work
        // needs to be near: the player may send the crew out anywhere.
        mDispatchState = kVYRDispatchStateHandlingEvent;
        SendEvent(kVYRAutomataEventCategoryCode, kVYRDispatchStateHandlingEvent);
        _DeployCrew();
    };
    // The press works as a toggle: a crew that is out comes back and the state becomes done;
    // otherwise one goes out if the truck stands.
    if (index == kVYRFireTruckCrewInput && on)
    {
        if (mCrew)
        {
            mDispatchState = kVYRDispatchStateDone;
            SendEvent(kVYRAutomataEventCategoryCode, kVYRDispatchStateDone);
            _RemoveCrew();
            return cVYREmergencyVehicle::SetControl(index, on);
        }
        // The sign is dropped so that reversing counts as moving. The limit of 0.001 metres per
        // millisecond is 3.6 kilometres per hour.
        if (std::fabs(GetSpeed()) < kFireTruckStandingSpeed)
            deploy();
    }
    // The hose brings out a crew as well, but does not send one back that is already there.
    if (index == kVYRFireTruckHoseInput && !mCrew && GetMeasuredSpeed() < kFireTruckStandingSpeed)
        deploy();
    return cVYREmergencyVehicle::SetControl(index, on);
}

bool cVYRFireTruck::LeaveState(cVYRAutomatonStateRecord* state)
{
    // A crew sent out under the player's control does not outlast it.
    if (state && state->mStateId == kVYRStateControlled)
        _RemoveCrew();
    return cVYREmergencyVehicle::LeaveState(state);
}

cVYRAutomatonStateRecord* cVYRFireTruck::CreateState(Uint32 id)
{
    // UpdateControls and GetHoseTarget look for this very type. With a plain drive state both
    // would find no place for the hose target.
    if (id == kVYRStateControlled)
        return new cVYRFireTruckDriveState(id);
    return cVYREmergencyVehicle::CreateState(id);
}

bool cVYRFireTruck::UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt)
{
    auto* drive = dynamic_cast<cVYRFireTruckDriveState*>(state);
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    const cIVYRCity* city = VYRGetCity();
    Float32 p[3];
    // A negative on time means the hose input is not held. Then, or when the mouse picks no point,
    // the last target stays.
    if (drive && drive->mControls[kVYRFireTruckHoseInput].mOnTime >= 0.0f && view && city &&
        view->PickWorldPoint(drive->mMouse[0], drive->mMouse[1], p, 1))
    {
        // The last metre inside the city: 64 cells of 16 metres give 1023. The lower bound of 0
        // below keeps the clamp's limits in order for a city without cells.
        const Float32 limits[2] = {static_cast<Float32>(city->GetCellCountX()) * 16.0f - 1.0f,
                                   static_cast<Float32>(city->GetCellCountZ()) * 16.0f - 1.0f};
        p[0] = std::clamp(p[0], 0.0f, std::max(limits[0], 0.0f));
        p[2] = std::clamp(p[2], 0.0f, std::max(limits[1], 0.0f));
        // A range that is no number or below 0 reaches no farther than the truck.
        const Float32 tuned = VYRGetEmergencyTuning().fireHoseRange;
        const Float32 range = tuned > 0.0f ? tuned : 0.0f;
        const Float32 d[3] = {p[0] - mPosition[0], p[1] - mPosition[1], p[2] - mPosition[2]};
        const Float32 distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Pulled back along the line from the truck: a point 200 metres away with a range of 50
        // ends at a quarter of the way. The distance exceeds a range of at least 0 here, so the
        // division is not by zero.
        if (distance > range)
            for (int i = 0; i < 3; ++i)
                p[i] = mPosition[i] + d[i] * (range / distance);
        std::copy(p, p + 3, drive->mHoseTarget);
    }
    return cVYREmergencyVehicle::UpdateControls(state, dt);
}

bool cVYRFireTruck::GetHoseTarget(Float32 (&point)[3]) const
{
    const auto* drive = dynamic_cast<const cVYRFireTruckDriveState*>(FindState(kVYRStateControlled));
    // With the hose off the caller's point is left untouched.
    if (!drive || drive->mControls[kVYRFireTruckHoseInput].mOnTime < 0.0f)
        return false;
    std::copy(drive->mHoseTarget, drive->mHoseTarget + 3, point);
    return true;
}

// ---- Route

bool cVYRFireTruck::NextPath()
{
    // True on a run with a special route once the cells are used up, paths remain planned and the
    // event is in range. The test for ignored paths lets this happen once, as the flag is set
    // below.
    const bool offRoad = TestFlag(kVYRAutomatonFlagEmergency) &&
                         TestFlag(kVYRAutomatonFlagSpecialRoute) &&
                         !TestFlag(kVYRGroundFlagIgnorePaths) && mPiece && mCellRoute.empty() &&
                         !mPlannedPaths.empty() && IsDestinationInRange();
    if (!offRoad)
        return cVYREmergencyVehicle::NextPath();
    // Held by its own reference, because the piece is still needed while SetPath changes the
    // truck's path.
    const cKWRefPtr<cIVYRNetworkOccupant> piece(mPlannedPaths.back().piece);
    cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
    const Float32* event = GetDestinationPoint();
    const cVYRPathPoint toward{event[0], event[1], event[2]};
    cVYRPathPoint scene;
    if (!info || !info->FindFarthestMidpoint(kFireTruckSceneType, toward, scene, nullptr))
        return true;
    SetPath(piece.get(), GetPathKey(), nullptr, true);
    // The truck keeps the piece but gives up its path. With paths ignored, UpdateRespondState then
    // moves it straight to the point found above.
    mCurrentPath = nullptr;
    _ForgetPathTraits();
    SetFlag(kVYRGroundFlagIgnorePaths, true);
    const Float32 point[3] = {scene.x, scene.y, scene.z};
    SetDestination(point);
    // Cleared after the new destination is set, or the truck would count as arrived before driving
    // the last stretch.
    SetFlag(kVYRAutomatonFlagReachedDest, false);
    return true;
}

// ---- Record

bool cVYRFireTruck::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kFireTruckVersion);
    if (!cVYREmergencyVehicle::Write(stream))
        return false;
    VYRWriteObjectRef(stream, GetBurningFilter());
    return true;
}

bool cVYRFireTruck::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kFireTruckVersion)
        return false;
    if (!cVYREmergencyVehicle::Read(stream))
        return false;
    // The reference resolves as an automaton, which no filter is: the truck's own filter stays,
    // or a loaded truck would count no fire.
    cKWRefPtr<cIVYRAutomaton> stored;
    // The result is not looked at: the call only moves the stream past the reference that Write
    // puts at the end of the record.
    VYRReadObjectRef(stream, kVYRAutomatonIID, stored.AsPPVoid(), false);
    return true;
}
