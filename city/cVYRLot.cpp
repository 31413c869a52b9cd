/*
 * Manages one rectangular lot of city cells: its state, its building's usage by key, its access to
 * roads and the trips it asks for. A lot is constructed or read first and then passed through
 * Init, which turns a stored configuration id into the configuration. State and usage changes
 * recompute the level, and state and condition changes post a message with a snapshot. Capacities
 * come from the building's record, while usage is kept here in matching groups. City subsystems
 * are looked up when needed, and a lookup may find none.
 */
#include "city/cVYRLot.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRBusinessUnit.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRLotOccupantFilter.h"
#include "framework/KWLog.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXFixedSizePool.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace
{

constexpr Uint32 kLog2PageBytes = 14;
// Smaller changes of elevation are ignored, which spares measuring the slope again.
constexpr Float32 kElevationTolerance = 0.001f;
constexpr Float32 kTrafficChange = 0.1f;
// How near an occupant stands to where a configuration object puts it.
constexpr Float32 kLotObjectMatchDistance = 0.1f;
// The record keeps its counts of usage groups and entries in one byte.
constexpr size_t kMaxRecordEntries = 0xff;
constexpr Uint8 kFacingCount = 4;
// Road, Street, Avenue and OneWayRoad: the networks that give a lot access.
constexpr Uint32 kLotAccessNetworks = 1u << kVYRNetworkRoad | 1u << kVYRNetworkStreet |
                                      1u << kVYRNetworkAvenue | 1u << kVYRNetworkOneWayRoad;
// Buildings of this group reach the road through their signal props instead.
constexpr Uint32 kLotSignalGroup = 0x1304;
constexpr Uint32 kLotSignalProps[] = {0x2c520000, 0x2c530000};
constexpr Uint32 kLotClosedNetworkFlags = 0x200000;
// Passed as the maximum count to occupant queries, so that they do not stop early.
constexpr Uint32 kLotNoLimit = 0xffffffff;
// The order matters: the index of the key becomes the trip kind, 0 to 2, and freight follows as 3.
constexpr Uint32 kLotResidentKeys[] = {0x1010, 0x1020, 0x1030};
constexpr Uint32 kLotJobKeys[] = {0x4400, 0x4300, 0x4200, 0x4100};
constexpr Uint8 kLotFreightKind = 3;
// A bit in a trip's flags, unlike the two route values below, which are compared with its state.
constexpr Uint8 kLotTripPlaceholder = 2;
constexpr Uint8 kLotRouteWaiting = 4;
constexpr Uint8 kLotRouteFound = 5;
// Building properties: a veto of flag 3 and the value it needs.
constexpr Uint32 kLotFlag3VetoProperty = 0x27812852;
constexpr Uint32 kLotFlag3NeededProperty = 0x27812854;
// Building properties: (key, count) pairs of residents and, optionally, a figure per pair.
constexpr Uint32 kLotWealthPairsProperty = 0x27812841;
constexpr Uint32 kLotWealthFiguresProperty = 0x27812843;
// The order matters: the index plus 1 is the slot GetWealthTotals fills.
constexpr Uint32 kLotWealthKeys[] = {0x2010, 0x2020, 0x2030};
// Below this many trips the lot's random byte puts them all into one class.
constexpr Uint32 kLotFewTrips = 50;

cPXFixedSizePool& _Pool()
{
    static cPXFixedSizePool pool(sizeof(cVYRLot), kLog2PageBytes);
    return pool;
}

cPXMersenneTwister& _Random()
{
    static cPXMersenneTwister random(PXGetCurrentTime() ^ cVYRLot::kRandomSeedMask);
    return random;
}

template <typename T>
T* _Subsystem(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<T>(which);
}

// Gives 0 without a simulator, the same value GetDaysInState takes for no recorded day.
Uint32 _Today()
{
    const auto* simulator = _Subsystem<cIVYRSimulator>(kVYRSubsystemSimulator);
    return simulator ? simulator->GetDayNumber() : 0;
}

const cIVYRBuildingDevelopmentSimulator* _Buildings()
{
    return _Subsystem<cIVYRBuildingDevelopmentSimulator>(kVYRSubsystemBuildingDevelopmentSimulator);
}

// The record's capacity list is the lot's one capacity group.
std::span<const cVYRCapacityGroup> _Groups(const sVYRBuildingRecord& record)
{
    // A span of one element lets the callers loop over groups and use the same index for the lot's
    // usage groups.
    return {&record.capacities, 1};
}

// The first group of the record that holds the key, or -1.
Sint32 _GroupOf(const sVYRBuildingRecord& record, Uint32 key)
{
    const std::span<const cVYRCapacityGroup> groups = _Groups(record);
    for (size_t g = 0; g < groups.size(); ++g)
        if (groups[g].count(key))
            return static_cast<Sint32>(g);
    return -1;
}

// The average capacity of a group's keys; a group without keys contributes nothing.
Uint32 _Average(const cVYRCapacityGroup& group)
{
    if (group.empty())
        return 0;
    Uint32 sum = 0;
    for (const auto& [key, capacity] : group)
        sum += capacity;
    // Integer division cuts the fraction: capacities 100 and 51 average 75.
    return sum / static_cast<Uint32>(group.size());
}

// The share of a capacity in use; a capacity of 0 holds no share.
Float32 _Share(Uint16 used, Uint16 capacity)
{
    return capacity ? static_cast<Float32>(used) / static_cast<Float32>(capacity) : 0.0f;
}

} // namespace

cVYRLot::cVYRLot() = default;

// The rectangle includes its last cell. With x 10, z 20, width 3, depth 2 and facing 1 it is 10,
// 20 to 12, 21, the anchor is (12, 21) and the size is stored turned, as 2 by 3. The anchor must
// be set before RefreshZoneType, which reads the zone at that cell.
cVYRLot::cVYRLot(Uint8 x, Uint8 z, Uint8 width, Uint8 depth, Uint8 facing)
    : mRect{x, z, static_cast<Uint8>(x + width - 1), static_cast<Uint8>(z + depth - 1)},
      mFacing(facing)
{
    const bool across = facing == 1 || facing == 3;
    mAnchor[0] = facing <= 1 ? mRect[2] : mRect[0];
    mAnchor[1] = facing == 1 || facing == 2 ? mRect[3] : mRect[1];
    mSize[0] = across ? depth : width;
    mSize[1] = across ? width : depth;
    RefreshZoneType();
}

// Copies the values a message receiver may want, but not the business unit, owner lot, trips,
// properties or access answers. Leaving out the unit matters: when the snapshot is released, its
// Shutdown has no unit to remove itself from.
cVYRLot::cVYRLot(const cVYRLot& source, tSnapshot)
    : mElevation(source.mElevation), mBuildingTypeId(source.mBuildingTypeId),
      mbInitialized(source.mbInitialized), mFlags(source.mFlags), mFacing(source.mFacing),
      mState(source.mState), mCondition(source.mCondition), mZoneType(source.mZoneType),
      mLevel(source.mLevel), mReason(source.mReason), mSlope(source.mSlope),
      mLevelledSlope(source.mLevelledSlope),
      mPendingConfigurationId(source.mPendingConfigurationId),
      mpConfiguration(source.mpConfiguration), mStateDay(source.mStateDay),
      mUsageGroups(source.mUsageGroups), mTotals(source.mTotals), mRandomByte(source.mRandomByte)
{
    std::copy_n(source.mRect, 4, mRect);
    std::copy_n(source.mTrafficFigures, 3, mTrafficFigures);
    std::copy_n(source.mAnchor, 2, mAnchor);
    std::copy_n(source.mSize, 2, mSize);
}

cVYRLot::~cVYRLot() = default;

void* cVYRLot::operator new(std::size_t bytes)
{
    // A null block from the pool becomes the exception that a new expression is expected to throw.
    if (void* block = _Pool().AllocateSized(bytes))
        return block;
    throw std::bad_alloc();
}

void cVYRLot::operator delete(void* block, std::size_t bytes) noexcept
{
    _Pool().FreeSized(block, bytes);
}

cIKWUnknown* cVYRLot::Create()
{
    return static_cast<cIVYRLot*>(new cVYRLot());
}

bool cVYRLot::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRLotIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRLot*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

// The last reference is not counted down before Shutdown. A matched AddRef and Release made while
// Shutdown runs therefore brings the count back to 1 and does not delete the lot a second time.
Uint32 cVYRLot::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

bool cVYRLot::cProperties::QueryInterface(Uint32 iid, void** out)
{
    // Asks the lot, so the embedded property holder answers with the lot's own interfaces.
    return mLot.QueryInterface(iid, out);
}

bool cVYRLot::Init()
{
    // Read sets this flag itself, so a loaded lot skips the block and keeps its stored elevation
    // and traffic figures. A new lot takes the altitude of the terrain at its centre.
    if (!mbInitialized)
    {
        std::fill_n(mTrafficFigures, 3, 0.0f);
        Float32 center[3];
        GetCenter(center);
        const auto* terrain = _Subsystem<cITRNTerrain>(kVYRSubsystemTerrain);
        SetElevation(terrain ? terrain->GetAltitude(center[0], center[2]) : 0.0f);
        mbInitialized = true;
    }
    // Drawn once and then saved with the lot, so the trip class chosen from it stays the same
    // between updates and sessions. Records older than version 8 hold no byte, which leaves the
    // draw to this line.
    if (mRandomByte == kNotDrawn)
        mRandomByte = static_cast<Uint8>(_Random().Uniform(100));
    // Drops any configuration set earlier, even when no id is pending, so SetLotConfiguration has
    // to come after Init.
    mpConfiguration.Reset();
    if (mPendingConfigurationId)
    {
        if (const auto* configurations =
                _Subsystem<cIVYRLotConfigurationManager>(kVYRSubsystemLotConfigurationManager))
            mpConfiguration = configurations->GetLotConfiguration(mPendingConfigurationId);
        mPendingConfigurationId = 0;
    }
    return true;
}

bool cVYRLot::Shutdown()
{
    if (!mbInitialized)
        return true;
    // Cleared first, so a call that comes back here during the release below returns at once.
    mbInitialized = false;
    mUsageGroups.clear();
    mTotals.clear();
    mpConfiguration.Reset();
    mpOwnerLot.Reset();
    mpJobDestinationLot.Reset();
    // The local reference keeps the unit alive until RemoveLot has returned and the member is
    // cleared.
    if (cKWRefPtr<cIVYRBusinessUnit> unit = mpBusinessUnit)
    {
        unit->RemoveLot(this);
        mpBusinessUnit.Reset();
    }
    return true;
}

// Clearing the flags first makes SetFlags see the levelled bit as new and register the cells with
// the terrain again. That is useful after Read, which stores the flags without telling the
// terrain. A lot without that bit causes no terrain call.
void cVYRLot::ReapplyFlags()
{
    const Uint8 flags = mFlags;
    mFlags = 0;
    SetFlags(flags);
}

void cVYRLot::SetLotConfiguration(cIVYRLotConfiguration* configuration)
{
    mpConfiguration = configuration;
}

// The terrain is told only when the levelled bit changes, once for each cell of the rectangle. The
// flags are stored even when there is no terrain.
void cVYRLot::SetFlags(Uint8 flags)
{
    const bool changed = ((mFlags ^ flags) & kFlagLevelled) != 0;
    mFlags = flags;
    auto* terrain = _Subsystem<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!changed || !terrain)
        return;
    for (Sint32 x = mRect[0]; x <= mRect[2]; ++x)
        for (Sint32 z = mRect[1]; z <= mRect[3]; ++z)
            if (flags & kFlagLevelled)
                terrain->AddLevelledCell(x, z, mElevation);
            else
                terrain->RemoveLevelledCell(x, z);
}

void cVYRLot::GetCenter(Float32 (&center)[3]) const
{
    // Cells are 16 units wide and the last one is included, hence the + 1: cells 10 to 12 span 160
    // to 208, with the centre at 184.
    center[0] = (16.0f * mRect[0] + 16.0f * (mRect[2] + 1)) / 2;
    center[1] = mElevation;
    center[2] = (16.0f * mRect[1] + 16.0f * (mRect[3] + 1)) / 2;
}

Float32 cVYRLot::_MeasureSlope()
{
    auto* developer = _Subsystem<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    return developer ? developer->GetLotSlope(this, false) : 0.0f;
}

void cVYRLot::SetElevation(Float32 elevation)
{
    // Written as a negated comparison so that a NaN elevation is turned away too.
    if (!(std::fabs(elevation - mElevation) > kElevationTolerance))
        return;
    mElevation = elevation;
    // Both slopes are set together here; RefreshSlope later updates only the first, so the other
    // keeps the value measured when the elevation was set.
    mSlope = mLevelledSlope = _MeasureSlope();
}

void cVYRLot::RefreshSlope()
{
    mSlope = _MeasureSlope();
}

void cVYRLot::GetAnchor(Sint32& x, Sint32& z) const
{
    x = mAnchor[0];
    z = mAnchor[1];
}

void cVYRLot::SetBusinessUnit(cIVYRBusinessUnit* unit)
{
    mpBusinessUnit = unit;
}

bool cVYRLot::HasTrafficValue()
{
    const auto* traffic = _Subsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    return traffic && (traffic->GetLotValue(this, 0) != 0 || traffic->GetLotValue(this, 1) != 0);
}

// Answers null when the lot has no building type id, even if a building occupant stands on its
// cells. The result carries no reference for the caller to release.
cIVYRBuildingOccupant* cVYRLot::GetBuilding() const
{
    auto* occupants = _Subsystem<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!mBuildingTypeId || !occupants)
        return nullptr;
    const Sint32 minimum[2] = {mRect[0], mRect[1]};
    const Sint32 maximum[2] = {mRect[2], mRect[3]};
    cKWRefPtr<cIVYROccupant> occupant;
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (!occupants->GetOccupantInCellRectOfType(occupant.AsOutParam(), minimum, maximum,
                                                kVYROccupantTypeBuilding) ||
        !occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
        return nullptr;
    // The occupant manager keeps the building alive.
    return building.get();
}

void cVYRLot::GetOccupants(cVYROccupantRefList& list)
{
    auto* occupants = _Subsystem<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    const cIVYRCity* city = VYRGetCity();
    if (!occupants || !city)
        return;
    // Lives for the query only; the held count keeps it from deleting itself.
    cVYRLotOccupantFilter filter(*city, mRect[0], mRect[1], mRect[2], mRect[3]);
    filter.AddRef();
    const Sint32 minimum[2] = {mRect[0], mRect[1]};
    const Sint32 maximum[2] = {mRect[2], mRect[3]};
    occupants->GetOccupantsInCellRect(list, minimum, maximum, &filter, kLotNoLimit);
}

// Finds the object by place alone: both x and z must agree within 0.1, and height is ignored. The
// first match wins, and the pointer leads into the configuration's own list, so it must not
// outlive that list.
cVYRLotObject* cVYRLot::FindConfigurationObject(cIVYROccupant* occupant)
{
    auto* developer = _Subsystem<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    if (!occupant || !mpConfiguration || !developer)
        return nullptr;
    Float32 at[3];
    occupant->GetPosition(at);
    for (cVYRLotObject& object : mpConfiguration->GetObjects())
    {
        Float32 position[3] = {};
        Sint32 orientation = 0;
        developer->GetLotObjectPosition(this, mpConfiguration, object, position, orientation);
        if (std::fabs(position[0] - at[0]) < kLotObjectMatchDistance &&
            std::fabs(position[2] - at[2]) < kLotObjectMatchDistance)
            return &object;
    }
    return nullptr;
}

// Road access satisfies every family, so it is asked first. Key 0 of the cache holds the road
// answer and other keys hold a family's. Cached answers stay until RefreshAccess tests them again,
// so a change in the roads nearby does not show by itself.
bool cVYRLot::HasAccess(Sint32 family)
{
    const auto road = mAccessCache.find(0);
    if (road != mAccessCache.end() ? road->second : _TestRoadAccess())
        return true;
    if (family == 0)
        return false;
    const auto cached = mAccessCache.find(family);
    return cached != mAccessCache.end() ? cached->second : _TestFamilyAccess(family);
}

void cVYRLot::RefreshAccess()
{
    // Must come first, because the family tests begin with the road answer.
    _TestRoadAccess();
    // The keys are gathered beforehand, since the tests write to the cache that the loop is
    // walking.
    std::vector<Sint32> families;
    for (const auto& [key, answer] : mAccessCache)
        if (key != 0)
            families.push_back(key);
    for (Sint32 family : families)
        _TestFamilyAccess(family);
}

bool cVYRLot::_TestRoadAccess()
{
    // The answer of the signal test is returned without being put in the cache.
    if (cIVYRBuildingOccupant* building = GetBuilding())
        if (building->GetOccupant()->IsInGroup(kLotSignalGroup))
            return _TestSignalAccess();
    const auto* lots = _Subsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    auto* occupants = _Subsystem<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    // Residential and commercial lots reach the road only at their front.
    const bool frontOnly =
        mZoneType >= kVYRZoneLowResidential && mZoneType <= kVYRZoneHighCommercial;
    const KWRect cells = {mRect[0], mRect[1], mRect[2], mRect[3]};
    bool access = false;
    // The loop ends at the first side with access. If the zone developer or the occupant manager
    // is absent it does not run, and no access is recorded.
    for (Uint32 side = 0; side < kFacingCount && !access && lots && occupants; ++side)
    {
        KWRect strip;
        if ((frontOnly && side != mFacing) ||
            !lots->GetRectNeighbourStrip(cells, 1u << side, strip))
            continue;
        const Sint32 minimum[2] = {strip.left, strip.top};
        const Sint32 maximum[2] = {strip.right, strip.bottom};
        cVYROccupantRefList list;
        occupants->GetOccupantsInCellRectOfType(list, minimum, maximum, kVYROccupantTypeNetwork,
                                                kLotNoLimit);
        for (const cKWRefPtr<cIVYROccupant>& occupant : list)
        {
            cKWRefPtr<cIVYRNetworkOccupant> piece;
            if (occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) &&
                piece->HasAnyFlag(kLotAccessNetworks))
            {
                access = true;
                break;
            }
        }
        // Runs after the early break as well, so the list from each query is given back.
        occupants->ReleaseOccupantList(list);
    }
    mAccessCache[0] = access;
    return access;
}

// Looks for a usable network piece in the four cells around each signal prop. A lot without such a
// prop has access, and so does one that cannot be tested for lack of a city or occupant manager.
bool cVYRLot::_TestSignalAccess()
{
    auto* occupants = _Subsystem<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    const auto* network = _Subsystem<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    const cIVYRCity* city = VYRGetCity();
    bool access = true;
    if (!occupants || !city)
        return access;
    const Sint32 minimum[2] = {mRect[0], mRect[1]};
    const Sint32 maximum[2] = {mRect[2], mRect[3]};
    cVYROccupantRefList list;
    occupants->GetOccupantsInCellRectOfType(list, minimum, maximum, kVYROccupantTypeProp,
                                            kLotNoLimit);
    for (const cKWRefPtr<cIVYROccupant>& occupant : list)
    {
        cKWRefPtr<cIVYRPropOccupant> prop;
        if (!occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) ||
            std::find(std::begin(kLotSignalProps), std::end(kLotSignalProps), prop->GetPropID()) ==
                std::end(kLotSignalProps))
            continue;
        Float32 position[3];
        occupant->GetPosition(position);
        Sint32 x = 0;
        Sint32 z = 0;
        city->WorldToCell(position[0], position[2], x, z);
        // The last signal prop decides.
        access = false;
        for (const auto& [dx, dz] : {std::pair{-1, 0}, {0, -1}, {1, 0}, {0, 1}})
        {
            cIVYRNetworkOccupant* piece =
                network ? network->FindOccupantAt(x + dx, z + dz, kLotAccessNetworks, true)
                        : nullptr;
            // A piece with all the closed flags does not count, and the search goes on to the next
            // neighbouring cell.
            if (piece && !piece->HasAllFlags(kLotClosedNetworkFlags))
            {
                access = true;
                break;
            }
        }
    }
    occupants->ReleaseOccupantList(list);
    return access;
}

// Access passes from lot to lot: a lot off the road has it when a neighbour of the same purpose,
// under construction up to vacant, has it in turn. If A touches only B, and B fronts a road, A is
// served through B.
bool cVYRLot::_TestFamilyAccess(Sint32 family)
{
    if (HasRoadAccess())
        return mAccessCache[family] = true;
    // A search that comes back here through the neighbours stops.
    mAccessCache[family] = false;
    const auto* lots = _Subsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!lots)
        return false;
    cVYRLotRefList neighbours;
    for (Uint32 side = 0; side < kFacingCount; ++side)
        lots->GetNeighbourLots(this, 1u << side, neighbours);
    bool access = false;
    for (const cKWRefPtr<cIVYRLot>& lot : neighbours)
    {
        const Uint8 state = lot->GetState();
        const sVYRBuildingRecord* record = _Record(lot->GetBuildingTypeId(true));
        if (state >= kVYRLotStateConstructing && state <= kVYRLotStateVacant && record &&
            record->purpose == static_cast<Uint32>(family) && lot->HasAccess(family))
        {
            access = true;
            break;
        }
    }
    return mAccessCache[family] = access;
}

// Works out how many trips the lot should ask for, split into three classes. False means that this
// lot keeps its trip list as it is: other zones, and industry without road access or with an owner
// lot. True with a total of 0 means that it has none to make, which UpdateTrips records with a
// placeholder.
bool cVYRLot::_CountTrips(Uint16 (&counts)[3], Uint32& total, Uint8& kind)
{
    auto* traffic = _Subsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    if (mZoneType >= kVYRZoneLowResidential && mZoneType <= kVYRZoneHighResidential)
    {
        kind = 0;
        if (!IsOccupied())
            return true;
        Uint32 population = 0;
        // The first key with residents settles both the population and the kind; later keys are
        // not added.
        for (Uint8 i = 0; i < std::size(kLotResidentKeys) && !population; ++i)
            if ((population = GetTotal(kLotResidentKeys[i])) != 0)
                kind = i;
        if (!population)
            return true;
        // Without a residential simulator every resident travels.
        Float32 factor = 1.0f;
        if (auto* residents =
                _Subsystem<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator))
            residents->GetWorkforceShare(factor, mAnchor[0], mAnchor[1]);
        // A lot with residents asks for at least one trip, however small the share.
        total = std::max<Uint32>(1, static_cast<Uint32>(std::floor(population * factor)));
        Float32 shares[3] = {};
        if (traffic)
            traffic->GetTripClassShares(kind + 1u, shares);
        // Few trips all go to one class, picked by comparing the lot's byte with running
        // percentages. Shares 0.2, 0.5 and 0.3 give bounds 21, 71 and 101, so a byte of 45 picks
        // class 1. Larger totals are split and rounded class by class, so the parts can miss the
        // total: 50 in thirds becomes three times 17.
        if (total < kLotFewTrips)
        {
            Uint8 bound = 1;
            for (Uint8 i = 0; i < 3; ++i)
            {
                bound = static_cast<Uint8>(bound + std::nearbyint(100.0f * shares[i]));
                if (mRandomByte < bound)
                {
                    counts[i] = static_cast<Uint16>(total);
                    break;
                }
            }
        }
        else
            for (Uint8 i = 0; i < 3; ++i)
                counts[i] = static_cast<Uint16>(std::nearbyint(total * shares[i]));
        return true;
    }
    if (mZoneType >= kVYRZoneResourceIndustrial && mZoneType <= kVYRZoneHeavyIndustrial)
    {
        if (!HasRoadAccess() || mpOwnerLot)
            return false;
        kind = kLotFreightKind;
        if (!IsOccupied())
            return true;
        Uint32 jobs = 0;
        for (Uint32 key : kLotJobKeys)
            jobs += GetTotal(key);
        // Rounded up, so a few jobs still make a trip: 10 jobs at a rate of 0.25 give 3. Without a
        // traffic simulator there are none. Freight goes entirely into class 2.
        total = static_cast<Uint32>(std::ceil(jobs * (traffic ? traffic->GetFreightRate() : 0.0f)));
        counts[2] = static_cast<Uint16>(total);
        return true;
    }
    return false;
}

// Adjusts the trip list to the current counts instead of rebuilding it, so trips that still fit
// keep their state. With nothing to ask for, the list becomes one flagged placeholder.
void cVYRLot::UpdateTrips()
{
    Uint16 counts[3] = {};
    Uint32 total = 0;
    Uint8 kind = 0;
    if (!_CountTrips(counts, total, kind))
        return;
    const auto placeholder = [](const sVYRTripRequest& trip)
    { return (trip.flags & kLotTripPlaceholder) != 0; };
    if (total == 0)
    {
        // A placeholder already in front is kept as it stands, with whatever state it has
        // gathered.
        if (!mTrips.empty() && placeholder(mTrips.front()))
            return;
        mTrips.clear();
        sVYRTripRequest& none = mTrips.emplace_back();
        none.capacityKind = kind;
        none.needed = 1;
        none.flags = kLotTripPlaceholder;
        return;
    }
    // It has to go before the classes are compared, since its needed value of 1 would count as a
    // real trip.
    std::erase_if(mTrips, placeholder);
    for (Uint8 tripClass = 0; tripClass < 3; ++tripClass)
        _ReconcileTripClass(tripClass, counts[tripClass], kind);
}

// Brings the sum of one class to the wanted number by growing, adding, shrinking or removing
// trips. Trips of another kind are dropped first, so a lot whose residents change wealth starts
// again. When the sum already fits, the excess is 0 and the loops below do nothing.
void cVYRLot::_ReconcileTripClass(Uint8 tripClass, Uint16 wanted, Uint8 kind)
{
    std::erase_if(mTrips,
                  [kind](const sVYRTripRequest& trip) { return trip.capacityKind != kind; });
    const auto ofClass = [tripClass](const sVYRTripRequest& trip)
    { return trip.subKind == tripClass; };
    Uint16 sum = 0;
    for (const sVYRTripRequest& trip : mTrips)
        if (ofClass(trip))
            sum = static_cast<Uint16>(sum + trip.needed);
    if (sum < wanted)
    {
        const Uint16 missing = static_cast<Uint16>(wanted - sum);
        const auto routing =
            std::find_if(mTrips.begin(), mTrips.end(),
                         [&](const sVYRTripRequest& trip) {
                             return ofClass(trip) && (trip.state == kLotRouteWaiting ||
                                                      trip.state == kLotRouteFound);
                         });
        // A trip whose route is waiting or found can take the extra number, so no further entry is
        // needed.
        if (routing != mTrips.end())
        {
            routing->needed += missing;
            return;
        }
        const bool any = std::any_of(mTrips.begin(), mTrips.end(), ofClass);
        sVYRTripRequest& trip = mTrips.emplace_back();
        trip.capacityKind = kind;
        trip.subKind = tripClass;
        trip.needed = missing;
        // The first trip of a class starts in state 0; one added beside others starts as waiting.
        trip.state = any ? kLotRouteWaiting : 0;
        return;
    }
    Uint16 excess = static_cast<Uint16>(sum - wanted);
    // Trips still waiting for a route go first.
    for (bool waitingOnly : {true, false})
        for (auto it = mTrips.begin(); it != mTrips.end() && excess > 0;)
        {
            if (!ofClass(*it) || (waitingOnly && it->state != kLotRouteWaiting))
            {
                ++it;
                continue;
            }
            // With an excess of 12, a waiting trip of 5 is erased and another of 10 shrinks to 3,
            // which ends the work.
            if (it->needed > excess)
            {
                it->needed -= excess;
                return;
            }
            excess = static_cast<Uint16>(excess - it->needed);
            it = mTrips.erase(it);
        }
}

void cVYRLot::RefreshZoneType()
{
    const auto* zones = _Subsystem<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    mZoneType = zones ? static_cast<Uint8>(zones->GetZoneType(mAnchor[0], mAnchor[1])) : 0;
}

bool cVYRLot::HasBuilding() const
{
    return _IsDevelopedState(mState) || mState == kVYRLotStateVacant ||
           mState == kVYRLotStateDestroyed;
}

Uint32 cVYRLot::GetDaysInState() const
{
    // A day of 0 means that no state change was recorded.
    return mStateDay ? _Today() - mStateDay : 0;
}

Uint64 cVYRLot::GetLandValueTotal() const
{
    const auto* values = _Subsystem<cIVYRLandValueSimulator>(kVYRSubsystemLandValueSimulator);
    Uint64 total = 0;
    if (values)
        for (Sint32 x = mRect[0]; x <= mRect[2]; ++x)
            for (Sint32 z = mRect[1]; z <= mRect[3]; ++z)
                total += values->GetLandValue(x, z);
    return total;
}

Uint32 cVYRLot::_ConfigurationTypeId() const
{
    // A destroyed lot answers 0 although it may still hold its configuration.
    return mpConfiguration && mState != kVYRLotStateDestroyed ? mpConfiguration->GetID() : 0;
}

void cVYRLot::SetBuildingTypeId(Uint32 id)
{
    mBuildingTypeId = id;
    // With a level of 0, the next recompute starts from the wealth of the new building's record.
    mLevel = 0;
}

// Counts from 1 to 3; any other index gives 0.
Float32 cVYRLot::GetTrafficFigure(Uint32 index) const
{
    return index >= 1 && index <= 3 ? mTrafficFigures[index - 1] : 0.0f;
}

// A record with purpose 0 is treated like none. A result that is not null also proves that the
// building development simulator exists, and callers use _Buildings() without a test on that
// ground.
const sVYRBuildingRecord* cVYRLot::_Record(Uint32 buildingTypeId) const
{
    const auto* buildings = _Buildings();
    const sVYRBuildingRecord* record =
        buildings && buildingTypeId ? buildings->FindBuildingRecord(buildingTypeId) : nullptr;
    return record && record->purpose ? record : nullptr;
}

// Moves the lot to another state and adjusts usage, level and flag before one message reports it.
// Setting the state it already has does nothing and posts nothing. The order is deliberate: the
// new state is stored first because the capacity checks below read it, and the message goes last
// so that its snapshot shows the finished change.
void cVYRLot::SetState(Uint8 state, Uint8 level, Uint8 reason)
{
    if (state == mState)
        return;
    const Uint8 previous = mState;
    mState = state;
    mStateDay = _Today();
    auto* buildings =
        _Subsystem<cIVYRBuildingDevelopmentSimulator>(kVYRSubsystemBuildingDevelopmentSimulator);
    if (previous == kVYRLotStateConstructing)
        if (const sVYRBuildingRecord* record = _Record(mBuildingTypeId))
        {
            // Leaving construction gives its resources back whatever the next state is. Only a lot
            // that becomes occupied starts out full, at the capacity of its record's own wealth.
            buildings->ReleaseConstructionResources(record->ownCapacity);
            if (state == kVYRLotStateOccupied)
            {
                const Uint32 key = buildings->GetDemandId(record->purpose, record->wealth);
                SetUsage(key, GetTypeCapacity(key, true));
            }
        }
    if (state == kVYRLotStateConstructing)
        if (const sVYRBuildingRecord* record = _Record(GetBuildingTypeId(true)))
        {
            // Lays out one usage group for each capacity group with every key at 0. SetUsage
            // refuses a key whose group has not been laid out.
            mUsageGroups.clear();
            for (const cVYRCapacityGroup& group : _Groups(*record))
            {
                cVYRUsageGroup& usage = mUsageGroups.emplace_back();
                for (const auto& [key, capacity] : group)
                    usage.emplace(key, 0);
            }
        }
    if (state == kVYRLotStateVacant)
        mReason = reason;
    // Nobody uses a lot that is not developed, so usage drops to 0 but the keys stay.
    if (!_IsDevelopedState(state))
        for (cVYRUsageGroup& group : mUsageGroups)
            for (auto& [key, used] : group)
                used = 0;
    // Kept because the usage was just cleared: a lot that stops being developed reports the level
    // it had until now. One that becomes developed takes the caller's level, unless that is 0.
    const Uint8 before = mLevel;
    _RecomputeLevel();
    Uint8 reported = mLevel;
    if (_IsDevelopedState(previous) != _IsDevelopedState(state))
    {
        if (_IsDevelopedState(state) && level != 0)
            reported = mLevel = level;
        else if (!_IsDevelopedState(state))
            reported = before;
    }
    _RecomputeFlag3();
    _PostSnapshot(kMessageStateChanged, previous, state, reported);
}

void cVYRLot::SetCondition(Uint8 condition)
{
    if (condition == mCondition)
        return;
    const Uint8 previous = mCondition;
    mCondition = condition;
    // On a vacant lot the day count starts again with each change of condition.
    if (mState == kVYRLotStateVacant)
        mStateDay = _Today();
    _PostSnapshot(kMessageConditionChanged, previous, condition, 0);
}

// Sends a copy instead of the lot, so a receiver sees the values of this moment even if the lot
// changes later. Words 1 and 2 are the old and new value, word 3 the building type, and word 4 is
// filled for state changes only.
void cVYRLot::_PostSnapshot(Uint32 type, Uint32 word1, Uint32 word2, Uint32 word4)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return;
    cKWRefPtr<cIVYRLot> snapshot(new cVYRLot(*this, tSnapshot{}));
    message->SetObject2(snapshot);
    message->SetData(1, word1);
    message->SetData(2, word2);
    message->SetData(3, mBuildingTypeId);
    if (type == kMessageStateChanged)
        message->SetData(4, word4);
    server->Post(message, false);
}

// Chooses the wealth level whose capacity is used to the greatest share. Without a building type
// it is 0; with a type that has no record it stays as it is.
void cVYRLot::_RecomputeLevel()
{
    if (!GetBuildingTypeId(false))
    {
        mLevel = 0;
        return;
    }
    const sVYRBuildingRecord* record = _Record(mBuildingTypeId);
    if (!record)
        return;
    const auto* buildings = _Buildings();
    std::map<Uint32, Float32> shares;
    GetKeyShares(shares);
    const Uint8 defaultLevel = static_cast<Uint8>(record->wealth);
    // A level the building has no key for is replaced with the record's wealth, which also holds
    // if no share is above 0.
    if (mLevel == 0 || !shares.count(buildings->GetDemandId(record->purpose, mLevel)))
        mLevel = defaultLevel;
    Float32 best = 0.0f;
    // Runs downward with a strict comparison, so the higher level wins a tie: shares 0.4 for level
    // 3, 0.4 for level 2 and 0.1 for level 1 give 3.
    for (Uint32 level = record->wealth; level >= 1; --level)
    {
        const auto it = shares.find(buildings->GetDemandId(record->purpose, level));
        if (it != shares.end() && it->second > best)
        {
            best = it->second;
            mLevel = static_cast<Uint8>(level);
        }
    }
}

void cVYRLot::_RecomputeFlag3()
{
    bool on = (mState == kVYRLotStateOccupied || mState == kVYRLotStateVacant) && mBuildingTypeId;
    // The building development simulator keeps no density descriptor of a known building type,
    // so its configuration never passes the descriptor's threshold.
    if (on && _Record(mBuildingTypeId))
        on = false;
    // If no building is found the flag stays on. Otherwise an absent veto property counts as no
    // veto, while the needed property must be present and not 0.
    if (on)
        if (cIVYRBuildingOccupant* building = GetBuilding())
        {
            const cIKWPropertyHolder* properties = building->GetOccupant()->GetPropertyHolder();
            Uint32 veto = 0;
            Uint32 needed = 0;
            GetPropertyUint32(properties, kLotFlag3VetoProperty, veto);
            on = veto == 0 && GetPropertyUint32(properties, kLotFlag3NeededProperty, needed) &&
                 needed != 0;
        }
    _SetFlag(kFlag3, on);
}

// Gives the full capacity from the record, whatever is in use. Unless any state is allowed, a lot
// that is not developed has 0.
Uint16 cVYRLot::GetTypeCapacity(Uint32 key, bool anyState) const
{
    if (!anyState && !_IsDevelopedState(mState))
        return 0;
    const sVYRBuildingRecord* record = _Record(GetBuildingTypeId(true));
    const Sint32 group = record ? _GroupOf(*record, key) : -1;
    return group < 0 ? 0 : _Groups(*record)[group].at(key);
}

Uint16 cVYRLot::GetTypeCapacityForLevel(Uint8 level) const
{
    const sVYRBuildingRecord* record = _Record(GetBuildingTypeId(true));
    return record ? GetTypeCapacity(_Buildings()->GetDemandId(record->purpose, level), false) : 0;
}

// Tells how much of a key's capacity the other keys of its group leave; the key's own use is not
// subtracted. With capacities 100 and 50 and 10 of the second in use, a share of 0.2 is gone and
// the first key has 80 left.
Uint16 cVYRLot::GetAvailableCapacity(Uint32 key, bool includeVacant) const
{
    if (mState != kVYRLotStateOccupied && !(includeVacant && mState == kVYRLotStateVacant))
        return 0;
    const sVYRBuildingRecord* record = _Record(GetBuildingTypeId(true));
    const Sint32 g = record ? _GroupOf(*record, key) : -1;
    if (g < 0)
        return 0;
    const cVYRCapacityGroup& group = _Groups(*record)[g];
    const Uint16 capacity = group.at(key);
    Float32 free = 1.0f;
    if (static_cast<size_t>(g) < mUsageGroups.size())
        for (const auto& [other, used] : mUsageGroups[g])
        {
            const auto it = group.find(other);
            if (other != key && it != group.end())
                free -= _Share(used, it->second);
        }
    // Exactly 1 means that no other key took a share, so the full capacity is given without
    // rounding.
    if (free == 1.0f)
        return capacity;
    // In a building that is not shared, use by one key shuts out the others altogether.
    if (!record->shared)
        return 0;
    // Others may hold more than the whole; the key then has nothing left.
    return static_cast<Uint16>(
        std::clamp(std::nearbyint(capacity * free), 0.0f, static_cast<Float32>(capacity)));
}

Uint16 cVYRLot::GetUsedTotal(Uint32 key) const
{
    Uint16 total = 0;
    for (const cVYRUsageGroup& group : mUsageGroups)
    {
        const auto it = group.find(key);
        if (it != group.end())
            total = static_cast<Uint16>(total + it->second);
    }
    return total;
}

// Cuts the value to the available capacity instead of refusing it. That capacity is 0 unless the
// lot is occupied, so on other lots the stored use becomes 0. False means that the key has no
// group, and nothing is changed. The level may shift with any new value.
bool cVYRLot::SetUsage(Uint32 key, Uint16 value)
{
    value = std::min(value, GetAvailableCapacity(key, false));
    const sVYRBuildingRecord* record = _Record(GetBuildingTypeId(true));
    const Sint32 group = record ? _GroupOf(*record, key) : -1;
    if (group < 0 || static_cast<size_t>(group) >= mUsageGroups.size())
        return false;
    mUsageGroups[group][key] = value;
    _RecomputeLevel();
    return true;
}

Uint16 cVYRLot::GetTotal(Uint32 key) const
{
    const auto it = mTotals.find(key);
    return it == mTotals.end() ? 0 : it->second;
}

// The cleared figures are passed on as well, so the traffic simulator does not keep the old ones.
void cVYRLot::ClearTotals()
{
    mTotals.clear();
    std::fill_n(mTrafficFigures, 3, 0.0f);
    _HandOnTrafficFigures();
}

// Adds another lot's usage and wealth figures to the running totals, so ClearTotals should come
// before a fresh sum. UpdateTrips reads these totals, not the usage groups. Slot 0 of the wealth
// array is left out, and slots 1 to 3 become figures 0 to 2.
void cVYRLot::AddTotalsFrom(cIVYRLot* lot)
{
    if (!lot)
        return;
    for (const cVYRUsageGroup& group : lot->GetUsageGroups())
        for (const auto& [key, used] : group)
            mTotals[key] = static_cast<Uint16>(mTotals[key] + used);
    Float32 wealth[4] = {};
    lot->GetWealthTotals(wealth);
    for (int i = 0; i < 3; ++i)
        mTrafficFigures[i] += wealth[i + 1];
    _HandOnTrafficFigures();
}

void cVYRLot::_HandOnTrafficFigures()
{
    auto* traffic = _Subsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    if (!traffic)
        return;
    for (Uint32 i = 0; i < 3; ++i)
    {
        const Float32 v = std::nearbyint(mTrafficFigures[i]);
        const Float32 c = static_cast<Float32>(traffic->GetLotTrafficFigure(this, i));
        // Small changes are held back: against a stored 100, 109 is not sent, but 112 is, since 12
        // exceeds a tenth of 112. A change from or to 0 passes whatever its size.
        if (v != c && std::fabs(v - c) > kTrafficChange * std::max(std::fabs(v), std::fabs(c)))
            traffic->SetLotTrafficFigure(this, i, static_cast<Sint32>(v));
    }
}

void cVYRLot::SetOwnerLot(cIVYRLot* lot)
{
    mpOwnerLot = lot;
}

// Gives each key its used share, weighted by its group's part of the total capacity. Keys the
// usage groups lack are added with 0 on the way, which is why the method is not const. With no
// record, or only zero averages, the result is empty.
void cVYRLot::GetKeyShares(std::map<Uint32, Float32>& out)
{
    out.clear();
    const sVYRBuildingRecord* record = _Record(GetBuildingTypeId(true));
    if (!record)
        return;
    const std::span<const cVYRCapacityGroup> groups = _Groups(*record);
    Uint32 total = 0;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        total += _Average(groups[g]);
        if (g < mUsageGroups.size())
            for (const auto& [key, capacity] : groups[g])
                mUsageGroups[g].emplace(key, 0);
    }
    if (total == 0)
        return;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const Float32 weight = static_cast<Float32>(_Average(groups[g])) / total;
        for (const auto& [key, capacity] : groups[g])
        {
            const Uint16 used = g < mUsageGroups.size() ? mUsageGroups[g][key] : 0;
            out[key] += _Share(used, capacity) * weight;
        }
    }
}

// With capacities 100 and 50, of which 30 and 10 are in use, the average is 75 and the shares add
// up to 0.5. The estimate of 37.5 is cut to 37, and 37 / 75 gives about 0.49.
void cVYRLot::GetOccupancyRatio(Float32& out)
{
    out = 0.0f;
    const sVYRBuildingRecord* record = _Record(GetBuildingTypeId(true));
    if (!record)
        return;
    Sint64 estimate = 0;
    Uint32 weight = 0;
    const std::span<const cVYRCapacityGroup> groups = _Groups(*record);
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const Uint32 average = _Average(groups[g]);
        Float32 sum = 0.0f;
        for (const auto& [key, capacity] : groups[g])
            sum += _Share(g < mUsageGroups.size() ? mUsageGroups[g][key] : 0, capacity);
        estimate = static_cast<Sint64>(std::trunc(estimate + average * sum));
        weight += average;
    }
    if (weight > 0)
        out = static_cast<Float32>(estimate) / weight;
}

// Fills slots 1 to 3 and leaves slot 0 alone, so the caller must set that one. A building with a
// record multiplies the demand simulator's split by the use at the current level; without that
// simulator the result is 0. Other buildings supply their figures through properties.
void cVYRLot::GetWealthTotals(Float32 (&record)[4]) const
{
    std::fill_n(record + 1, 3, 0.0f);
    const sVYRBuildingRecord* building = _Record(GetBuildingTypeId(true));
    auto* demand = _Subsystem<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
    if (building)
    {
        const Uint32 key = _Buildings()->GetDemandId(building->purpose, mLevel);
        const Uint16 used = GetUsedTotal(key);
        if (demand)
            demand->GetWealthSplit(record, key + 1, 0);
        for (int i = 1; i <= 3; ++i)
            record[i] *= used;
    }
    else if (cIVYRBuildingOccupant* standing = GetBuilding())
    {
        const cIKWPropertyHolder* properties = standing->GetOccupant()->GetPropertyHolder();
        std::vector<Uint32> pairs;
        std::vector<Float32> figures;
        GetPropertyUint32Array(properties, kLotWealthPairsProperty, pairs);
        const bool hasFigures =
            GetPropertyFloat32Array(properties, kLotWealthFiguresProperty, figures);
        // The bound skips a key without its count at the end. A pair of 0x2020 and 40 puts 40 in
        // slot 2, and a later pair with the same key replaces it.
        for (size_t i = 0; 2 * i + 1 < pairs.size(); ++i)
        {
            const auto level =
                std::find(std::begin(kLotWealthKeys), std::end(kLotWealthKeys), pairs[2 * i]);
            if (level == std::end(kLotWealthKeys))
                continue;
            // A figure array too short for the pair leaves it its count.
            record[1 + (level - std::begin(kLotWealthKeys))] =
                hasFigures && i < figures.size() ? figures[i]
                                                 : static_cast<Float32>(pairs[2 * i + 1]);
        }
    }
}

namespace
{

// Checked before the first byte is written, because a size of 256 would be stored as 0 and the
// rest of the record read out of step.
bool _FitsRecord(const cVYRUsageGroups& groups, const cVYRUsageGroup& totals)
{
    if (groups.size() > kMaxRecordEntries || totals.size() > kMaxRecordEntries)
        return false;
    return std::all_of(groups.begin(), groups.end(),
                       [](const cVYRUsageGroup& group)
                       { return group.size() <= kMaxRecordEntries; });
}

void _WriteEntries(cIKWWriteStream& stream, const cVYRUsageGroup& entries)
{
    stream.WriteUint8(static_cast<Uint8>(entries.size()));
    for (const auto& [key, value] : entries)
    {
        stream.WriteUint32(key);
        stream.WriteUint16(value);
    }
}

// Stops when the stream fails, so a cut record does not spin through the remaining count. An entry
// whose value cannot be read is left out.
void _ReadEntries(cIKWReadStream& stream, cVYRUsageGroup& entries)
{
    Uint8 count = 0;
    stream.ReadUint8(&count);
    for (Uint8 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        Uint32 key = 0;
        Uint16 value = 0;
        stream.ReadUint32(&key);
        if (stream.ReadUint16(&value))
            entries[key] = value;
    }
}

// A cell coordinate of the record: a byte, or in old records a 32-bit value that must fit one.
bool _ReadCoordinate(cIKWReadStream& stream, bool wide, Uint8& out)
{
    if (!wide)
        return stream.ReadUint8(&out);
    Sint32 value = 0;
    // A value such as 300 is refused here, where a plain cast would turn it into 44.
    if (!stream.ReadSint32(&value) || value < 0 || value > 0xff)
        return false;
    out = static_cast<Uint8>(value);
    return true;
}

bool _ReadFlag(cIKWReadStream& stream)
{
    bool on = false;
    VYRReadBool(stream, on);
    return on;
}

} // namespace

// The order of fields is the record's format and has to match Read for the current version. Access
// answers are not stored, as they can be tested again.
bool cVYRLot::Write(cIKWWriteStream& stream)
{
    if (!_FitsRecord(mUsageGroups, mTotals))
    {
        KWLogError("Error: cVYRLot::Write : more entries than the record can count (%08x)\n",
                   static_cast<Uint32>(mUsageGroups.size()));
        return false;
    }
    stream.WriteUint16(kVersion);
    // A lot read but not yet started has only the id of its configuration.
    stream.WriteUint32(mpConfiguration ? mpConfiguration->GetID() : mPendingConfigurationId);
    stream.WriteUint8(mFlags);
    stream.WriteBytes(mRect, sizeof(mRect));
    stream.WriteBytes(mAnchor, sizeof(mAnchor));
    stream.WriteFloat32(mElevation);
    stream.WriteFloat32(mLevelledSlope);
    stream.WriteFloat32(mSlope);
    stream.WriteBytes(mSize, sizeof(mSize));
    for (Uint8 value : {mFacing, mState, mCondition, mZoneType, mLevel})
        stream.WriteUint8(value);
    stream.WriteUint32(mStateDay);
    stream.WriteUint32(mBuildingTypeId);
    stream.WriteUint8(mReason);
    VYRWriteObjectRef(stream, mpBusinessUnit);
    VYRWriteObjectRef(stream, mpOwnerLot);
    stream.WriteUint8(static_cast<Uint8>(mUsageGroups.size()));
    for (const cVYRUsageGroup& group : mUsageGroups)
        _WriteEntries(stream, group);
    _WriteEntries(stream, mTotals);
    for (Float32 figure : mTrafficFigures)
        stream.WriteFloat32(figure);
    // The qualified name calls the holder's own Write directly, without virtual dispatch.
    mProperties.cKWPropertyHolder::Write(stream);
    stream.WriteUint32(static_cast<Uint32>(mTrips.size()));
    for (const sVYRTripRequest& trip : mTrips)
        if (!VYRWriteTripRequest(stream, trip))
            return false;
    stream.WriteUint8(mRandomByte);
    return !stream.IsFailed();
}

// Reads the rectangle, anchor, size and facing and refuses what does not fit the city. A failed
// stream returns true here, and Read reports it later, so the log entry is kept for data that was
// read but makes no sense.
bool cVYRLot::_ReadGeometry(cIKWReadStream& stream, Uint16 version)
{
    const bool wide = version < 6;
    bool read = true;
    for (Uint8& value : mRect)
        read = _ReadCoordinate(stream, wide, value) && read;
    for (Uint8& value : mAnchor)
        read = _ReadCoordinate(stream, wide, value) && read;
    stream.ReadFloat32(&mElevation);
    stream.ReadFloat32(&mLevelledSlope);
    stream.ReadFloat32(&mSlope);
    for (Uint8& value : mSize)
        read = _ReadCoordinate(stream, wide, value) && read;
    stream.ReadUint8(&mFacing);
    const cIVYRCity* city = VYRGetCity();
    // The last cell belongs to the lot, so it must lie below the cell count. Without a city this
    // cannot be checked and passes.
    const bool inCity =
        !city || (mRect[2] < city->GetCellCountX() && mRect[3] < city->GetCellCountZ());
    if (stream.IsFailed() ||
        (read && mRect[0] <= mRect[2] && mRect[1] <= mRect[3] && inCity && mFacing < kFacingCount))
        return true;
    KWLogError("Error: cVYRLot::Read : stored rectangle or facing refused (%08x)\n",
               static_cast<Uint32>(mRect[0] << 24 | mRect[1] << 16 | mRect[2] << 8 | mRect[3]));
    return false;
}

bool cVYRLot::_ReadCounts(cIKWReadStream& stream)
{
    Uint8 groups = 0;
    stream.ReadUint8(&groups);
    // Replaces all earlier groups, so nothing from before the load is mixed in.
    mUsageGroups.assign(groups, {});
    for (cVYRUsageGroup& group : mUsageGroups)
        _ReadEntries(stream, group);
    mTotals.clear();
    _ReadEntries(stream, mTotals);
    for (Float32& figure : mTrafficFigures)
        stream.ReadFloat32(&figure);
    return !stream.IsFailed();
}

bool cVYRLot::_ReadTrips(cIKWReadStream& stream)
{
    Uint32 count = 0;
    stream.ReadUint32(&count);
    Uint64 left = 0;
    // The count is tested against the bytes left before any trip is read, so a damaged number
    // cannot start a huge loop.
    if (count >= kVYRMaxVectorCount ||
        (VYRGetBytesLeft(stream, left) && count > left / kVYRTripRequestMinBytes))
    {
        KWLogError("Error: cVYRLot::Read : stored trip count refused (%08x)\n", count);
        return false;
    }
    mTrips.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        sVYRTripRequest trip;
        if (!VYRReadTripRequest(stream, trip))
            return false;
        mTrips.push_back(std::move(trip));
    }
    return true;
}

// Accepts every version up to its own. Before version 6 coordinates were 32 bits wide and some
// flags were stored as separate values; trips come with version 7 and the random byte with version
// 8. The configuration is only noted by its id, which Init resolves. After a refusal the lot may
// be partly filled.
bool cVYRLot::Read(cIKWReadStream& stream)
{
    // Makes the later Init keep the stored elevation, and lets Shutdown release what was read.
    mbInitialized = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    stream.ReadUint32(&mPendingConfigurationId);
    // Stored directly, because the rectangle and elevation that SetFlags would send to the terrain
    // are not read yet.
    stream.ReadUint8(&mFlags);
    if (!_ReadGeometry(stream, version))
        return false;
    for (Uint8* value : {&mState, &mCondition, &mZoneType, &mLevel})
        stream.ReadUint8(value);
    // Tested only on a sound stream, so a short record is not logged as one with bad values.
    if (!stream.IsFailed() && (mState >= kVYRLotStateCount || mCondition >= kVYRLotConditionCount ||
                               mZoneType >= kVYRZoneTypeCount))
    {
        KWLogError("Error: cVYRLot::Read : stored state, condition or zone refused (%08x)\n",
                   static_cast<Uint32>(mState << 16 | mCondition << 8 | mZoneType));
        return false;
    }
    // The old flags have to be taken at their own places in the record, or the fields after them
    // would be misread.
    if (version < 6)
        SetFlag6(_ReadFlag(stream));
    stream.ReadUint32(&mStateDay);
    stream.ReadUint32(&mBuildingTypeId);
    if (version < 6)
    {
        _SetFlag(kFlag3, _ReadFlag(stream));
        SetFlag4(_ReadFlag(stream));
        SetFlag5(_ReadFlag(stream));
    }
    stream.ReadUint8(&mReason);
    // Taking the slots releases what they held.
    VYRReadObjectRef(stream, kVYRBusinessUnitIID, mpBusinessUnit.AsPPVoid(), false);
    VYRReadObjectRef(stream, kVYRLotIID, mpOwnerLot.AsPPVoid(), false);
    // The result can be ignored, since the stream's failure state is asked again at the end.
    _ReadCounts(stream);
    mProperties.cKWPropertyHolder::Read(stream);
    if (version >= 7 && !_ReadTrips(stream))
        return false;
    if (version >= 8)
        stream.ReadUint8(&mRandomByte);
    return !stream.IsFailed();
}
