/*
 * Ties aircraft to the buildings that own them and sends them out to a destination. When a
 * building appears, its properties decide which aircraft are made for it and whether it marks a
 * runway point; when it goes, its listed aircraft is dismissed and its point dropped. A dispatch
 * finds the aircraft through the lot of the origin building, sets its target and strength factor,
 * and pushes police or fire states. The manager also owns the random generator that the aircraft
 * share, published from Init to Shutdown. Both the building list and the runway points are saved
 * after the base's record.
 */
#include "automata/aircraft/cVYRAircraftManager.h"

#include "automata/VYRAutomataRecordCounts.h"
#include "automata/aircraft/VYRAircraftRandom.h"
#include "automata/aircraft/cVYRAircraft.h"
#include "automata/aircraft/cVYRAircraftOccupantFilter.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/aircraft/cVYRSimpleAircraft.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/cVYRAutomatonLocation.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropOccupant.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kAircraftExemplarType = 0x18;
constexpr Uint32 kAircraftDefaultGroup = 0x4003;
constexpr Uint32 kPoliceAircraftGroup = 0x4301;
constexpr Uint32 kBuildingAircraftAProperty = 0xabb90e58;
constexpr Uint32 kBuildingAircraftBProperty = 0x0bfa15a5;
constexpr Uint32 kRunwayProperty = 0x8bfb1072;
constexpr Uint32 kMinZoomProperty = 0x4998c91a;
constexpr Uint32 kSpawnGroupA = 0x4300;
constexpr Uint32 kSpawnGroupB = 0x4302;
// Self controlled, and kept while off the view.
constexpr Uint32 kSpawnFlags = 0x10002;
// Marks a kind that has no state pushed after it is made.
constexpr Uint32 kNoFirstState = 0;
constexpr Uint32 kPoliceTakeOffState = 51;
constexpr Uint32 kPoliceChaseState = 53;
constexpr Float32 kPoliceChaseTimeoutMs = 10000.0f;
constexpr Uint32 kFireFlightState = 57;
constexpr Float32 kDispatchHeight = 200.0f;
constexpr Float32 kSamePoint = 0.0001f;
// Fills runway slots that have no point yet. Whoever reads the list from GetRunwayPoints has to
// recognise it, since no separate flag says which slots are filled.
constexpr Float32 kUnsetPoint[3] = {-1.0f, -2.0f, -3.0f};

struct sBuildingAircraftKind
{
    Uint32 group;
    Uint32 firstState;
};
// By the building's property value 1 to 5.
constexpr sBuildingAircraftKind kBuildingAircraftA[] = {
    {0x4301, 54}, {0x4305, 56}, {0x4304, 55}, {0x4307, kNoFirstState}, {0x4308, kNoFirstState}};
// Also by property value 1 to 5; these aircraft get no first state.
constexpr Uint32 kBuildingAircraftB[] = {0x4306, 0x4303, 0x4311, 0x4312, 0x4313};

bool SamePoint(const Float32 (&a)[3], const Float32 (&b)[3])
{
    // The negated test makes a NaN coordinate count as different, where a plain >= would let it
    // pass as equal.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) < kSamePoint))
            return false;
    return true;
}

Uint8 BuildingByte(cIVYROccupant* building, Uint32 property)
{
    // Starts at 0, which the callers take to mean that the building has nothing of this sort.
    Uint8 value = 0;
    GetPropertyUint8(building->GetPropertyHolder(), property, value);
    return value;
}

// The cast is unchecked, so T must be the type that belongs to the subsystem asked for. Null
// without a city.
template <typename T>
T* CitySubsystem(eVYRCitySubsystem which)
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<T*>(city->GetSubsystem(which)) : nullptr;
}

cIVYRLot* LotAtOccupant(cIVYROccupant* occupant)
{
    const auto* lots = CitySubsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    return lots ? lots->GetLotAtOccupant(occupant) : nullptr;
}

cIVYRLot* LotAtPosition(const Float32 (&position)[3])
{
    const auto* lots = CitySubsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    return lots ? lots->GetLotAtPosition(position) : nullptr;
}

// The point a location names; false for an occupant location without an occupant.
bool LocationPoint(const cVYRAutomatonLocation& location, Float32 (&point)[3])
{
    if (location.kind == cVYRAutomatonLocation::kPoint)
    {
        point[0] = location.x;
        point[1] = location.y;
        point[2] = location.z;
        return true;
    }
    if (!location.occupant)
        return false;
    location.occupant->GetPosition(point);
    return true;
}

// The flight target: 200 m above the ground, or the sea outside the terrain.
bool DispatchTarget(const cVYRAutomatonLocation& to, Float32 (&target)[3])
{
    if (!LocationPoint(to, target))
        return false;
    const auto* terrain = CitySubsystem<cITRNTerrain>(kVYRSubsystemTerrain);
    Float32 ground = 0.0f;
    if (terrain)
        ground = terrain->IsInside(target[0], target[2])
                     ? terrain->GetAltitude(target[0], target[2])
                     : terrain->GetSeaLevel();
    // The location's own height is dropped: over ground at 270 the target lies at 470, whatever y
    // the caller gave. Without a terrain it is 200.
    target[1] = ground + kDispatchHeight;
    return true;
}

// Leaves effectiveness alone when it returns false, so the caller's default stands.
bool IsPoliceStation(cIVYROccupant* occupant, Float32& effectiveness)
{
    auto* police = CitySubsystem<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
    if (!police || !police->IsStation(occupant))
        return false;
    police->GetStationStrength(&effectiveness, occupant);
    return true;
}

// Keeps to the same rule as IsPoliceStation: effectiveness is written only for a station.
bool IsFireStation(cIVYROccupant* occupant, Float32& effectiveness)
{
    auto* fire = CitySubsystem<cIVYRFireProtectionSimulator>(kVYRSubsystemFireProtectionSimulator);
    if (!fire || !fire->IsFireStation(occupant))
        return false;
    fire->GetStationEffectiveness(&effectiveness, occupant);
    return true;
}

} // namespace

cVYRAircraftManager::cVYRAircraftManager()
{
    mExemplarType = kAircraftExemplarType;
    mDefaultGroup = kAircraftDefaultGroup;
    mDefaultClassId = kVYRAircraftCID;
}

cVYRAircraftManager::~cVYRAircraftManager() = default;

cIKWUnknown* cVYRAircraftManager::Create()
{
    return static_cast<cIVYRAutomataManager*>(new cVYRAircraftManager());
}

bool cVYRAircraftManager::QueryInterface(Uint32 iid, void** out)
{
    // Goes out as cIVYRAutomataManager, so the void pointer must be cast back to that type; a cast
    // straight to another base could give a wrong address.
    if (iid == kVYRAircraftManagerCID)
    {
        *out = static_cast<cIVYRAutomataManager*>(this);
        AddRef();
        return true;
    }
    return cVYRAutomataManager::QueryInterface(iid, out);
}

bool cVYRAircraftManager::Init()
{
    // A second call does nothing and still reports success.
    if (IsInitialized())
        return true;
    cVYRAutomataManager::Init();
    mAircraftFilter = new cVYRAircraftOccupantFilter();
    // Publishes the address of a member, so it must be withdrawn before this manager goes;
    // Shutdown does that.
    VYRSetAircraftRandom(&mRandom);
    ApplyTuning();
    return true;
}

bool cVYRAircraftManager::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Drops the references to buildings and aircraft before the base shuts down.
    mBuildingAircraft.clear();
    mRunwayPoints.clear();
    mAircraftFilter.Reset();
    cVYRAutomataManager::Shutdown();
    // Withdraws only this manager's own generator; one that another manager has published since
    // stays in place.
    if (VYRGetAircraftRandom() == &mRandom)
        VYRSetAircraftRandom(nullptr);
    return true;
}

bool cVYRAircraftManager::AddAutomaton(cIVYRAutomaton* automaton)
{
    // A null automaton is a request for a random one, made below.
    if (automaton)
        return cVYRAutomataManager::AddAutomaton(automaton);
    // A draw below 0x7fffffff gives a helicopter, any other a simple aircraft. The smart pointer
    // holds the new object during the call, so it is freed on return if the base kept no
    // reference.
    cKWRefPtr<cIVYRAutomaton> made(
        mRandom.Next() < 0x7fffffff ? static_cast<cIVYRAutomaton*>(new cVYRHelicopter())
                                    : static_cast<cIVYRAutomaton*>(new cVYRSimpleAircraft()));
    return cVYRAutomataManager::AddAutomaton(made.get());
}

// Sets the destination and the factor before pushing a state, so that both are in place by the
// time a state can run. The aircraft must not be null.
void cVYRAircraftManager::_Dispatch(cIVYRAutomaton* aircraft, const Float32 (&target)[3],
                                    Float32 factor, bool police)
{
    aircraft->SetDestination(target);
    void* found = nullptr;
    // An aircraft that does not answer to this id keeps the factor it had. The query adds a
    // reference, which the Release below gives back.
    if (aircraft->QueryInterface(kVYRAircraftCID, &found) && found)
    {
        static_cast<cVYRAircraft*>(found)->SetDispatchFactor(factor);
        aircraft->Release();
    }
    // Pushed in reverse: the take-off runs first and the chase follows it.
    if (police)
    {
        aircraft->PushState(kPoliceChaseState, nullptr, kPoliceChaseTimeoutMs, false, 0, 0,
                            nullptr);
        aircraft->PushState(kPoliceTakeOffState, nullptr, -1.0f, false, 0, 0, nullptr);
    }
    else
        aircraft->PushState(kFireFlightState, nullptr, -1.0f, false, 0, 0, nullptr);
}

// Sends out an automaton that the caller already has. Only a missing automaton or a destination
// without a point makes it fail, and then nothing has been changed.
bool cVYRAircraftManager::SetUpAutomaton(cIVYRAutomaton* automaton,
                                         const cVYRAutomatonLocation& from,
                                         const cVYRAutomatonLocation& to, Uint32, Uint32)
{
    Float32 target[3];
    if (!automaton || !DispatchTarget(to, target))
        return false;
    cIVYROccupant* occupant = automaton->GetOccupant();
    // The aircraft's own group decides between police and fire here, not the building it starts
    // from.
    const bool police = occupant && occupant->IsInGroup(kPoliceAircraftGroup);
    Float32 factor = 1.0f;
    if (from.kind == cVYRAutomatonLocation::kOccupant && from.occupant)
    {
        Float32 effectiveness = 1.0f;
        // The station must match the aircraft: a police aircraft starting from a fire station
        // keeps the factor 1.
        if (police ? IsPoliceStation(from.occupant, effectiveness)
                   : IsFireStation(from.occupant, effectiveness))
            factor = effectiveness;
    }
    _Dispatch(automaton, target, factor, police);
    return true;
}

// Makes no new aircraft, despite its name: it reuses one already tied to a building on the
// origin's lot. The caller gets a borrowed pointer, as the list entry keeps its own reference.
cIVYRAutomaton* cVYRAircraftManager::CreateAutomatonFrom(Uint32, const cVYRAutomatonLocation& from,
                                                         const cVYRAutomatonLocation& to, Uint32,
                                                         Uint32, const Uint32 (&)[3], Uint32)
{
    if (from.kind != cVYRAutomatonLocation::kOccupant || !from.occupant)
        return nullptr;
    Float32 factor = 1.0f;
    // Here the origin building decides the mission. One that is neither kind of station still
    // sends its aircraft, with factor 1 and on the fire flight.
    const bool police = IsPoliceStation(from.occupant, factor);
    if (!police && !IsFireStation(from.occupant, factor))
        factor = 1.0f;
    cIVYRLot* lot = LotAtOccupant(from.occupant);
    if (!lot)
        return nullptr;
    cVYROccupantRefList onLot;
    lot->GetOccupants(onLot);
    cIVYRAutomaton* aircraft = nullptr;
    // Looks for a listed building among the lot's occupants rather than for the origin itself, so
    // the aircraft may belong to a neighbour on the same lot. The first match ends the search.
    for (const auto& entry : mBuildingAircraft)
    {
        cIVYROccupant* building = entry.first;
        if (std::any_of(onLot.begin(), onLot.end(),
                        [building](const cKWRefPtr<cIVYROccupant>& o)
                        { return o.get() == building; }))
        {
            aircraft = entry.second.aircraft.get();
            break;
        }
    }
    Float32 target[3];
    // Both checks come before the dispatch, so a refusal leaves the aircraft in its present state.
    if (!aircraft || !DispatchTarget(to, target))
        return nullptr;
    _Dispatch(aircraft, target, factor, police);
    return aircraft;
}

bool cVYRAircraftManager::ApplyTuning()
{
    // Set before the exemplar is looked for, so the limit applies even when there is none; the
    // minimum zoom then keeps its old value.
    SetMaxAutomata(static_cast<Sint32>(GetTuning().vehicleLimit));
    cKWRefPtr<cIKWExemplar> exemplar = FindTuningExemplar();
    if (!exemplar)
        return true;
    Uint8 zoom = 1;
    GetPropertyUint8(exemplar->GetPropertySet(), kMinZoomProperty, zoom);
    // Stored counting from 1: a stored 0 wraps round and hides aircraft at every zoom.
    mMinVisibleZoom = static_cast<Uint8>(zoom - 1);
    return true;
}

bool cVYRAircraftManager::OnOccupantInserted(cIVYROccupant* occupant)
{
    // The base sees the occupant first. Its result is not used, and neither is it on removal.
    cVYRAutomataManager::OnOccupantInserted(occupant);
    OnBuildingInserted(occupant);
    return true;
}

bool cVYRAircraftManager::OnOccupantRemoved(cIVYROccupant* occupant)
{
    cVYRAutomataManager::OnOccupantRemoved(occupant);
    OnBuildingRemoved(occupant);
    return true;
}

// Makes one aircraft at the building and lists it as the building's own. The group picks the
// template, while spawnGroup is what the new automaton is created under. Without a fitting
// template, or if creation is refused, the building simply has none.
void cVYRAircraftManager::_SpawnBuildingAircraft(cIVYROccupant* building, Uint32 group,
                                                 Uint32 spawnGroup, Uint32 firstState)
{
    const sVYRAutomatonTemplateRecord* chosen = ChooseTemplate(group, 0, -1, -1);
    if (!chosen)
        return;
    Float32 at[3];
    building->GetPosition(at);
    Float32 minimum[3];
    Float32 maximum[3];
    building->GetBoundingBox(minimum, maximum);
    // Starts at the bottom of the building's bounding box, whatever height its position reports.
    at[1] = minimum[1];
    // One heading for each quarter turn: 0 faces +z, 1 faces -x, 2 faces -z and 3 faces +x.
    static constexpr Float32 kHeadings[4][3] = {
        {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}};
    Sint32 orientation = 0;
    cKWRefPtr<cIVYRPropOccupant> placed;
    // A building without this interface keeps orientation 0. The mask holds the index within the
    // four headings, so 5 is read as 1.
    if (building->QueryInterface(kVYRPropOccupantIID, placed.AsPPVoid()) && placed)
        orientation = placed->GetOrientation() & 3;
    cIVYRAutomaton* aircraft = CreateAndAddAutomaton(spawnGroup, at, kSpawnFlags, chosen->mKey,
                                                     nullptr, 0, kHeadings[orientation]);
    if (!aircraft)
        return;
    // The key is a bare pointer; the reference inside the entry keeps the building alive, and so
    // the key valid.
    mBuildingAircraft[building] = {building, aircraft};
    if (firstState != kNoFirstState)
        aircraft->PushState(firstState, nullptr, -1.0f, false, 0, 0, nullptr);
}

// The three properties are read independently, so one building can ask for aircraft and be a
// runway point as well.
void cVYRAircraftManager::OnBuildingInserted(cIVYROccupant* building)
{
    if (!building)
        return;
    const Uint8 a = BuildingByte(building, kBuildingAircraftAProperty);
    // Values count from 1 and the table from 0: a 2 takes entry 1, group 0x4305 with first state
    // 56. A 0 or a value above 5 makes nothing, and the check keeps the index inside the table.
    if (a >= 1 && a <= 5)
        _SpawnBuildingAircraft(building, kBuildingAircraftA[a - 1].group, kSpawnGroupA,
                               kBuildingAircraftA[a - 1].firstState);
    const Uint8 b = BuildingByte(building, kBuildingAircraftBProperty);
    if (b >= 1 && b <= 5)
        _SpawnBuildingAircraft(building, kBuildingAircraftB[b - 1], kSpawnGroupB, kNoFirstState);
    // Unlike the two values above, this one has no upper limit; GetRunwayPoints sizes its list by
    // it.
    if (const Uint8 kind = BuildingByte(building, kRunwayProperty); kind != 0)
    {
        sRunwayPoint point{{}, kind};
        building->GetPosition(point.position);
        mRunwayPoints.push_back(point);
    }
}

void cVYRAircraftManager::OnBuildingRemoved(cIVYROccupant* building)
{
    if (!building)
        return;
    // The aircraft is dismissed through the entry, so the erase has to come last.
    if (auto found = mBuildingAircraft.find(building); found != mBuildingAircraft.end())
    {
        // The base removes it once it has faded out.
        found->second.aircraft->Dismiss(false);
        mBuildingAircraft.erase(found);
    }
    const Uint8 kind = BuildingByte(building, kRunwayProperty);
    if (kind == 0)
        return;
    Float32 at[3];
    building->GetPosition(at);
    // A point keeps no link to its building, so kind and position together identify it. The
    // building must therefore still report the position it had when it was inserted.
    auto point = std::find_if(mRunwayPoints.begin(), mRunwayPoints.end(),
                              [&](const sRunwayPoint& p)
                              { return p.kind == kind && SamePoint(p.position, at); });
    if (point != mRunwayPoints.end())
        mRunwayPoints.erase(point);
}

// Lists the runway ends on the lot under the position, two slots to a kind: kind 1 fills slots 0
// and 1, kind 3 slots 4 and 5. The list is emptied first, so it comes back empty when there is no
// lot.
void cVYRAircraftManager::GetRunwayPoints(const Float32 (&position)[3],
                                          std::vector<std::array<Float32, 3>>& out) const
{
    out.clear();
    const cIVYRLot* lot = LotAtPosition(position);
    if (!lot)
        return;
    const std::array<Float32, 3> unset = {kUnsetPoint[0], kUnsetPoint[1], kUnsetPoint[2]};
    for (const sRunwayPoint& point : mRunwayPoints)
    {
        // A kind of 0 marks no runway.
        if (point.kind == 0 || LotAtPosition(point.position) != lot)
            continue;
        // Kinds may come in any order: if kind 3 is first, the list grows to six slots and the
        // four before its own stay unset until their points turn up. A kind of 0 would put i - 2
        // below the start of the list.
        const size_t i = 2 * static_cast<size_t>(point.kind);
        if (out.size() < i)
            out.resize(i, unset);
        const std::array<Float32, 3> at = {point.position[0], point.position[1], point.position[2]};
        const Float32 first[3] = {out[i - 2][0], out[i - 2][1], out[i - 2][2]};
        // The first point of a kind takes the first slot of its pair, the next one the second.
        out[SamePoint(first, kUnsetPoint) ? i - 2 : i - 1] = at;
    }
}

// Read takes the parts in this same order: version, base record, building pairs, runway points. A
// change to one needs the same change in the other, and a new version.
bool cVYRAircraftManager::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kOwnVersion);
    if (!cVYRAutomataManager::Write(stream))
        return false;
    stream.WriteUint32(static_cast<Uint32>(mBuildingAircraft.size()));
    for (const auto& [building, entry] : mBuildingAircraft)
    {
        VYRWriteObjectRef(stream, entry.building.get());
        VYRWriteObjectRef(stream, entry.aircraft.get());
    }
    stream.WriteUint32(static_cast<Uint32>(mRunwayPoints.size()));
    for (const sRunwayPoint& point : mRunwayPoints)
    {
        for (Float32 value : point.position)
            stream.WriteFloat32(value);
        stream.WriteUint8(point.kind);
    }
    return !stream.IsFailed();
}

bool cVYRAircraftManager::Read(cIKWReadStream& stream)
{
    // A record from a later version is refused, since its layout is not known here.
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kOwnVersion)
        return false;
    // An older record goes to ReadBody together with the version already taken from the stream;
    // the two lists below are not read for it.
    if (version < kOwnVersion)
        return ReadBody(stream, version);
    if (!cVYRAutomataManager::Read(stream))
        return false;
    Uint32 count = 0;
    // A pair of references takes eight bytes at least, a point thirteen.
    if (!stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, 8, "cVYRAircraftManager::Read", "building aircraft"))
        return false;
    // Cleared only once the base record and the count have been accepted; a failure before this
    // leaves the old entries in place.
    mBuildingAircraft.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWRefPtr<cIVYROccupant> building;
        cKWRefPtr<cIVYRAutomaton> aircraft;
        // Both references are read before either is judged, so that a dropped pair still leaves
        // the stream at the start of the next one.
        if (!VYRReadObjectRef(stream, kVYROccupantIID, building.AsPPVoid(), false) ||
            !VYRReadObjectRef(stream, kVYRAutomatonIID, aircraft.AsPPVoid(), false))
            return false;
        // A building or aircraft gone from the save leaves no half entry.
        if (building && aircraft)
            mBuildingAircraft[building.get()] = {building, aircraft};
    }
    // Thirteen is three floats of four bytes and the kind's single byte, as Write stores them.
    if (!stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, 13, "cVYRAircraftManager::Read", "runway points"))
        return false;
    mRunwayPoints.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        sRunwayPoint point{};
        // The results of the float reads are not looked at here; the stream's failure state is
        // asked for at the end.
        for (Float32& value : point.position)
            stream.ReadFloat32(&value);
        if (!stream.ReadUint8(&point.kind))
            return false;
        mRunwayPoints.push_back(point);
    }
    return !stream.IsFailed();
}

cIKWUnknown* VYRCreateAircraftManager()
{
    return cVYRAircraftManager::Create();
}
