// The trip engine of the dispatch: on each animation tick it picks the next place, has the
// route finder find the way there and cuts the route into legs by transport code.
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"

#include "advisors/cIVYRMyPell.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/cIVYRGroundAutomaton.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"

#include <algorithm>

namespace
{
// The flags that survive a trip's end.
constexpr Uint32 kTripKeptAtEnd = kTripPlaced | kTripAtTransitSwitch | kTripAtLegEnd |
                                  kTripHomeSet | kTripMarkerWanted | 0xffff0000u;
constexpr Uint16 kTripModeFoot = 0x1;
constexpr Uint16 kTripModeCar = 0x2;
constexpr Uint16 kTripModesTransit = 0x4 | 0x8 | 0x40 | 0x80 | 0x100;
// The union of the three masks above: 0x1, 0x2 and 0x1cc make 0x1cf. Bits 0x10 and 0x20 stay
// clear, as modes 4 and 5 have no mask in _TripModeMask either.
constexpr Uint16 kTripModesAll = 0x1cf;
constexpr Uint32 kTripSearchRectangle = 3;
constexpr Uint32 kTripSearchJob = 0;
// The traffic network map's masks: the roads a place is snapped to, and every transport network.
constexpr Uint32 kTripRoadNetworks = 0x849;
constexpr Uint32 kTripTransportNetworks = 0x1fcf;

// Returns null without a city. AdvanceLeg and _SnapToRoad both take that as "nothing to check
// against" and accept the cells as they are.
cIVYRTrafficNetworkMap* _TripNetworkMap()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr;
}

// The route finder's mask of one travel mode; 0 for a mode it does not know.
Uint16 _TripModeMask(Sint32 mode)
{
    // Each mask is the bit at the mode's own number, so mode 3 gives 1 << 3 = 0x8 and mode 7 gives
    // 0x80.
    switch (mode)
    {
        case 0:
            return 0x1;
        case 1:
            return 0x2;
        case 2:
            return 0x4;
        case 3:
            return 0x8;
        case 6:
            return 0x40;
        case 7:
            return 0x80;
        case 8:
            return 0x100;
        default:
            return 0;
    }
}

// The automata a leg of each travel mode needs; the pedestrians' types depend on the avatar.
constexpr Uint32 kTripPedestrianModelled = 0x4107;
constexpr Uint32 kTripPedestrianMale = 0x4149;
constexpr Uint32 kTripPedestrianFemale = 0x414a;
constexpr Uint32 kTripCreateFlags = 0x214042;
constexpr Uint8 kTripListenerPriority = 255;
constexpr Uint32 kTripCarriesAvatarProperty = 0x1bc42c49;
constexpr Uint32 kTripFollowState = 7;
constexpr Uint32 kTripLegFlagsOn = 0x10000 | 0x40 | 0x200000 | 0x1000000;
constexpr Uint32 kTripLegFlagsOff = 0x200 | 0x2000;
constexpr Uint32 kTripFollowFlag = 0x100;
constexpr Uint32 kTripNotFollowFlags = 0x40 | 0x20;
constexpr Uint32 kTripBoardFlags = 0x1000000 | 0x10000;
constexpr Uint32 kTripAnyCount = 0xffffffff;

struct sTripLegKind
{
    Uint8 mode;
    // Serves twice: as the type handed to the manager when a vehicle is created, and as the
    // occupant group that a passing vehicle must belong to before it can be boarded.
    Uint32 type;
    // 0 means that the mode has no stations, which makes _FindStation fail the trip rather than
    // search.
    Uint32 stationGroup;
};
constexpr sTripLegKind kTripLegKinds[] = {
    {1, 0x420b, 0},      {2, 0x4200, 0x1301}, {3, 0x4215, 0x1300},
    {6, 0x4217, 0x1302}, {7, 0x422c, 0x1303}, {8, 0x422e, 0x1307},
};

// Returns null for a mode outside the table, such as 0, which _StartLeg handles itself as a
// pedestrian. For other unlisted modes the type stays 0, and _TripManagerFor then yields no
// manager.
const sTripLegKind* _TripLegKind(Uint8 mode)
{
    for (const sTripLegKind& kind : kTripLegKinds)
        if (kind.mode == mode)
            return &kind;
    return nullptr;
}

bool _TripIsPedestrian(Uint32 type)
{
    return type == kTripPedestrianModelled || type == kTripPedestrianMale ||
           type == kTripPedestrianFemale;
}

// The manager that makes automata of the type: pedestrians and the leg vehicles; none else.
cIVYRAutomataManager* _TripManagerFor(Uint32 type)
{
    const cIVYRCity* city = VYRGetCity();
    if (!city || type == 0)
        return nullptr;
    return static_cast<cIVYRAutomataManager*>(city->GetSubsystem(
        _TripIsPedestrian(type) ? kVYRSubsystemPedestrianManager : kVYRSubsystemVehicleManager));
}

// The job class the finder looks for by the avatar's wealth.
Uint8 _TripJobClass(Uint32 wealth)
{
    // One bit for each wealth level: 1 gives 1, 2 gives 2, 3 gives 4. Anything else, including the
    // 0 that _FindWork passes when the owner cannot be queried, falls back to 1.
    return wealth == 2 ? 2 : wealth == 3 ? 4 : 1;
}
} // namespace

void cVYRMyPellDispatch::_Update()
{
    switch (mState)
    {
        case kTripStateNone:
            _UpdateNone();
            break;
        case kTripStateAtLocation:
            _UpdateAtLocation();
            break;
        case kTripStateInTransit:
            // Until the route is complete each tick calls _ComputeRoute again; after that the
            // ticks go to the legs. While the player drives, the return also skips the marker
            // refresh below.
            if (!HasFlag(kTripRouteComputed))
                _ComputeRoute();
            else if (HasFlag(kTripPlayerDriving))
                return;
            else
                _UpdateLegs();
            break;
        default:
            break;
    }
    RefreshMarker();
}

void cVYRMyPellDispatch::_PutBackHome()
{
    _SetFlags(mFlags & ~(kTripPlaced | kTripAtTransitSwitch | kTripAtLegEnd));
    mCurrent = mHome;
    SetTravelMode(kTravelModePlaced);
    // Must follow the copy of mHome, which would overwrite it. With a stay of 30 at minute 600
    // this gives 630, and since _UpdateAtLocation waits while mMinutes <= leaveMinute, the avatar
    // can leave at 631.
    mCurrent.leaveMinute = mCurrent.stay + mMinutes;
    _Notify(kDispatchNotifyTripEnded, 0, 0);
    _Detach();
    _SetState(kTripStateAtLocation);
}

// Drops the flags of the finished trip, then looks for a reason to start again. An avatar with a
// home is returned there or, if already there, goes straight to the at-location state; one without
// a home stays in this state until something is queued.
void cVYRMyPellDispatch::_UpdateNone()
{
    _SetFlags(mFlags & kTripKeptAtEnd);
    if (HasFlag(kTripHomeSet))
    {
        if (!(mCurrent == mHome))
            _PutBackHome();
        else
            _SetState(kTripStateAtLocation);
    }
    else if (!mQueue.empty())
        _SetState(kTripStateAtLocation);
}

// Decides whether to stay or leave, and where to go. The queue comes first, then home. A chosen
// place becomes mDestination and the state changes to in transit, but the route itself is left to
// _ComputeRoute on a later pass.
void cVYRMyPellDispatch::_UpdateAtLocation()
{
    mDestination.Reset();
    if (mCurrent.occupant)
        mpAutomaton = nullptr;
    const bool carried = mCurrent.occupant || mpAutomaton;
    // Staying needs all three: time left, a valid place, and something that holds the avatar,
    // either a building or an automaton. If one is missing, the next place is chosen at once.
    if (mMinutes <= mCurrent.leaveMinute && mCurrent.IsValid() && carried)
        return;
    if (!mCurrent.IsValid())
    {
        cVYRMyPellPlace found = mCurrent;
        if (mCurrent.seekWork && _FindWork(found))
        {
            mWork = found;
            _Notify(kDispatchNotifyWorkChanged, 0, 0);
        }
        else if (mHome.IsValid())
        {
            mCurrent = mHome;
            _Notify(kDispatchNotifyTripEnded, 0, 0);
        }
    }
    _ChangeFlags(kTripOutsideCity, !mCurrent.inCity);
    // Invalid entries are dropped from the front only. One that seeks work may stay although it is
    // not valid yet, because _FindWork below can still fill it in.
    while (!mQueue.empty() && !mQueue.front().IsValid() && !mQueue.front().seekWork)
        mQueue.pop_front();
    cVYRMyPellPlace next;
    bool haveNext = false;
    if (!mQueue.empty())
    {
        // The entry leaves the queue before it is tried, so a failed job search or a place equal
        // to the current one uses it up and cannot block those behind it.
        next = mQueue.front();
        mQueue.pop_front();
        haveNext = true;
    }
    else if (HasFlag(kTripHomeSet) && !(mCurrent == mHome) && mHome.IsValid())
    {
        next = mHome;
        haveNext = true;
    }
    mRetryCount = 0;
    if (haveNext && next.seekWork && !next.IsValid() && _FindWork(next))
    {
        mWork = next;
        _Notify(kDispatchNotifyWorkChanged, 0, 0);
    }
    if (haveNext && next.IsValid())
    {
        if (next == mCurrent)
            return;
        mDestination = next;
        mDestination.leaveMinute = mDestination.stay + mMinutes;
        _SetState(kTripStateInTransit);
        // Clearing kTripRouteComputed is what sends the next in-transit pass into _ComputeRoute.
        // Clearing kTripReroute keeps that pass from treating the trip as a change of route for a
        // vehicle already moving.
        _SetFlags(mFlags & ~(kTripRouteComputed | kTripReroute));
        return;
    }
    // Only an avatar at its own home may stay in this state with nothing to do. Elsewhere the trip
    // state is dropped, and _UpdateNone decides how to go on.
    if (!(HasFlag(kTripHomeSet) && mCurrent == mHome))
        _SetState(kTripStateNone);
}

// Searches for a job by running the shared route finder from the home lot, not from the current
// place, so it needs a home. On success the place is filled with a building or a connection to
// another city; on failure it is left untouched. The search resets the current path, so it must
// not run while a route is still needed.
bool cVYRMyPellDispatch::_FindWork(cVYRMyPellPlace& place)
{
    if (!HasFlag(kTripHomeSet) || !mpRouteFinder)
        return false;
    _ResetPath();
    mpRouteFinder->SetFlags(kVYRPathIgnoreLimits | kVYRPathNoFerries);
    mpRouteFinder->SetSearchKind(kTripSearchJob);
    cKWRefPtr<cIVYRMyPell> owner;
    KWQuery(mpOwner, kVYRMyPellIID, owner.AsPPVoid());
    mpRouteFinder->AddCategories(_TripJobClass(owner ? owner->GetWealth() : 0));
    mpRouteFinder->SetTripCount(1);
    const cVYRMyPellPlace::sRect home = mHome.GetLotRect();
    mpRouteFinder->SetOrigin(home.x1, home.z1, home.x2, home.z2);
    mpRouteFinder->AllowTravelTypes(kTripModesAll, true);
    // Only 1 is a success here. The result 2, on which _ComputeRoute tries again at the next tick,
    // ends this search without a job.
    if (mpRouteFinder->FindPath() != 1)
        return false;
    Uint32 x = 0;
    Uint32 z = 0;
    mpRouteFinder->GetResultCell(x, z);
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    // The comparison is unsigned, so one test covers both sides of the map: a cell of -1 arrives
    // as 0xffffffff, exceeds the count and becomes -1 again in the cast for ConnectionAt.
    if (x >= static_cast<Uint32>(city->GetCellCountX()) ||
        z >= static_cast<Uint32>(city->GetCellCountZ()))
    {
        // A job in another city: the search ended on a connection's cell beyond the edge.
        cIVYRNeighborConnection* connection =
            cVYRMyPellPlace::ConnectionAt(static_cast<Sint32>(x), static_cast<Sint32>(z));
        if (!connection)
            return false;
        place.SetConnection(*connection);
        return true;
    }
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot =
        lots ? lots->GetLot(static_cast<Sint32>(x), static_cast<Sint32>(z), false) : nullptr;
    cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr;
    if (!building)
        return false;
    // The stay belongs to the request rather than to the building, so it is carried over
    // SetOccupant and put back.
    const Sint32 stay = place.stay;
    place.SetOccupant(building->GetOccupant());
    place.stay = stay;
    return true;
}

// Asks the route finder for the way from mCurrent to mDestination and prepares the first leg. It
// may take several ticks: kTripRouteComputed is set only on success, and until then _Update calls
// it again. Failure ends the trip with a notification.
void cVYRMyPellDispatch::_ComputeRoute()
{
    // A reroute while an automaton is under way keeps that automaton, so the search below may use
    // only its present travel mode; another mode would need a change of vehicle.
    const bool keepVehicle = HasFlag(kTripReroute) && mpAutomaton &&
                             mTravelMode != kTravelModeNone && mTravelMode != kTravelModePlaced;
    _ResetPath();
    if (!mpRouteFinder)
    {
        // No traffic simulator to ask: the trip cannot go anywhere.
        _SetState(kTripStateNone);
        _Notify(kDispatchNotifyTripEnded, 0, 0);
        return;
    }
    mpRouteFinder->SetFlags(kVYRPathIgnoreLimits | kVYRPathNoFerries);
    mpRouteFinder->SetTripCount(1);
    if (keepVehicle)
        mpRouteFinder->AllowTravelTypes(_TripModeMask(mTravelMode), true);
    else
    {
        // A player who wants to drive gets the car alone, 0x2. Otherwise walking is added, giving
        // 0x3, and a trip that starts outside the city also gets the transit modes: 0x3 | 0x1cc =
        // 0x1cf.
        const bool drive = HasFlag(kTripPlayerDriveWanted);
        Uint16 modes = kTripModeCar;
        if (!drive)
            modes |= kTripModeFoot;
        if (!mCurrent.inCity && !drive)
            modes |= kTripModesTransit;
        mpRouteFinder->AllowTravelTypes(modes, true);
    }
    mpRouteFinder->SetSearchKind(kTripSearchRectangle);
    // The destination of a work-seeking trip is recorded as the workplace, because _ProcessLegEnd
    // and _EndLeg compare with mWork to tell a commute from a visit.
    if (mDestination.seekWork)
        mWork = mDestination;
    const cVYRMyPellPlace::sRect origin = mCurrent.GetLotRect();
    const cVYRMyPellPlace::sRect target = mDestination.GetLotRect();
    mpRouteFinder->SetOrigin(origin.x1, origin.z1, origin.x2, origin.z2);
    mpRouteFinder->SetDestination(target.x1, target.z1, target.x2, target.z2);
    const Uint32 result = mpRouteFinder->FindPath();
    // The flags are left alone, so kTripRouteComputed stays unset and the next tick asks again.
    if (result == 2)
        return;
    // At most one of the two branches can apply, since one needs a destination in the city and the
    // other a destination outside it. The count therefore rises by at most one per call: it starts
    // at 0 in _UpdateAtLocation and the first retry passes 1. The end is moved in the place
    // itself, so the next call reads the new rectangle.
    if (result != 1)
    {
        // A place in another city is reached through the connections to it, tried in turn.
        if (mDestination.inCity && !mCurrent.inCity && mCurrent.MoveToConnection(++mRetryCount))
        {
            const cVYRMyPellPlace::sRect from = mCurrent.GetLotRect();
            mpRouteFinder->SetOrigin(from.x1, from.z1, from.x2, from.z2);
            return;
        }
        if (!mDestination.inCity && mDestination.MoveToConnection(++mRetryCount))
        {
            const cVYRMyPellPlace::sRect to = mDestination.GetLotRect();
            mpRouteFinder->SetDestination(to.x1, to.z1, to.x2, to.z2);
            return;
        }
        _SetState(kTripStateNone);
        _Notify(kDispatchNotifyTripEnded, 0, 0);
        return;
    }
    Uint32 flags = (mFlags & ~kTripAtLegEnd) | kTripRouteComputed;
    // A kept vehicle that is not idling simply drives on, so its leg has not ended. In all other
    // cases kTripLegEnded is set, which leads _UpdateLegs to _ProcessLegEnd, where the first leg
    // is started.
    const bool legEnded = !(keepVehicle && !HasFlag(kTripIdle));
    flags = legEnded ? flags | kTripLegEnded : flags & ~kTripLegEnded;
    _SetFlags(flags);
    mLegStart = mLegEnd = 0;
    // A route of no steps still ends at the destination's cell.
    const Uint8 lastCode = mPath.empty() ? 0 : mPath.back().travelType;
    if (target.x1 == target.x2 && target.z1 == target.z2)
        mPath.push_back({static_cast<Uint8>(target.x1), static_cast<Uint8>(target.z1), lastCode});
    const sVYRTrafficRouteStep last = mPath.back();
    // The end marker repeats the last cell under its own code, so it forms a run of its own. Codes
    // 0, 0, 1, 1, 1 plus the marker give the legs [0,2), [2,5) and [5,6), and AdvanceLeg stops at
    // the last one.
    mPath.push_back({last.x, last.z, kRouteEnd});
    AdvanceLeg();
    if (keepVehicle)
    {
        cKWRefPtr<cIVYRGroundAutomaton> ground;
        if (mpAutomaton)
            mpAutomaton->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid());
        if (ground)
        {
            // The running automaton gets just the first leg of the new route, without passing
            // through _StartLeg. Later legs follow through _OnRouteProgress as usual.
            cVYRCellRoute leg;
            for (Sint32 i = mLegStart; i < mLegEnd; ++i)
            {
                const sVYRTrafficRouteStep& step = mPath[static_cast<size_t>(i)];
                leg.push_back({step.x, step.z, step.travelType});
            }
            ground->SetCellRoute(leg, true, 0);
        }
    }
    else
        _Notify(kDispatchNotifyTripStarted, 0, 0);
}

// Moves the half-open range [mLegStart, mLegEnd) to the next run of steps with one travel type.
// Leading steps that lie on no network are cut off, and a run with none on a network is skipped
// whole. For a run [5,10) whose first two steps are off the network the leg becomes [7,10). At the
// end of the path the range stays as it is.
void cVYRMyPellDispatch::AdvanceLeg()
{
    const size_t size = mPath.size();
    if (static_cast<size_t>(mLegEnd) >= size)
        return;
    // Without the map every step counts as lying on a network.
    const cIVYRTrafficNetworkMap* map = _TripNetworkMap();
    while (static_cast<size_t>(mLegEnd) < size)
    {
        mLegStart = mLegEnd;
        const Uint8 code = mPath[static_cast<size_t>(mLegStart)].travelType;
        while (static_cast<size_t>(mLegEnd) < size &&
               mPath[static_cast<size_t>(mLegEnd)].travelType == code)
            ++mLegEnd;
        // Tested before the network check, so that the end marker cannot be skipped like an
        // ordinary step off the network.
        if (code == kRouteEnd)
            return;
        for (Sint32 i = mLegStart; i < mLegEnd; ++i)
        {
            const sVYRTrafficRouteStep& step = mPath[static_cast<size_t>(i)];
            if (!map || map->FindOccupantAt(step.x, step.z, kTripTransportNetworks, false))
            {
                mLegStart = i;
                return;
            }
        }
    }
}

// Moves a place that is not on a road to a road piece near its lot. It returns false, with the
// place unchanged, only when the map finds no such piece.
bool cVYRMyPellDispatch::_SnapToRoad(cVYRMyPellPlace& place, Sint32 stepX, Sint32 stepZ) const
{
    cIVYRTrafficNetworkMap* map = _TripNetworkMap();
    if (!map)
        return true;
    if (map->FindOccupantAt(place.cellX, place.cellZ, kTripRoadNetworks, false))
        return true;
    const cVYRMyPellPlace::sRect lot = place.GetLotRect();
    const Sint32 rect[4] = {lot.x1, lot.z1, lot.x2, lot.z2};
    cVYRNetworkOccupantRefs pieces;
    if (!map->FindNetworkOccupantsNear(rect, 0, kTripRoadNetworks, pieces, 0) || pieces.empty())
        return false;
    // The piece on the route's own step is preferred, so that the avatar stands where the leg
    // begins; the first piece found serves if none lies there.
    const cIVYRNetworkOccupant* chosen = pieces.front().get();
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : pieces)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        piece->GetCell(x, z);
        if (x == stepX && z == stepZ)
        {
            chosen = piece.get();
            break;
        }
    }
    Sint32 x = 0;
    Sint32 z = 0;
    chosen->GetCell(x, z);
    place.SetCell(x, z);
    return true;
}

// Not a plain query: it advances to the next leg before answering, so a second call would pass
// over a leg. Callers then read the step at mLegStart - 1 to place the avatar just before the new
// leg, which is why they also test mLegStart > 0.
bool cVYRMyPellDispatch::HasMoreLegs()
{
    if (mLegStart < mLegEnd)
        AdvanceLeg();
    return mLegStart < mLegEnd && mPath[static_cast<size_t>(mLegStart)].travelType != kRouteEnd;
}

void cVYRMyPellDispatch::_UpdateLegs()
{
    // The order of the tests matters. _FailTrip sets kTripLegEnded along with kTripFailed, so a
    // failed trip must be caught first or it would be processed as an ordinary leg end.
    if (HasFlag(kTripFailed))
    {
        ++mChangeCount;
        _SetState(kTripStateNone);
    }
    else if (HasFlag(kTripLegEnded))
        _ProcessLegEnd();
    else if (HasFlag(kTripLegRunning))
        return;
    else if (const Uint8 mode = _PlanNextLeg(); mode == kTravelModeNone)
        _FailTrip();
    else
    {
        _SetFlags((mFlags | kTripLegRunning) & ~kTripLegEnded);
        SetTravelMode(mode);
    }
}

Uint8 cVYRMyPellDispatch::_PlanNextLeg(cIVYRAutomaton* automaton, bool follow)
{
    // A leg needs two steps to have a direction of travel. This also refuses the single end
    // marker, and callers take kTravelModeNone as "this leg cannot be started".
    if (mLegEnd - mLegStart < 2 || static_cast<size_t>(mLegEnd) > mPath.size())
        return kTravelModeNone;
    const cVYRTrafficRouteSteps route(mPath.begin() + mLegStart, mPath.begin() + mLegEnd);
    return _StartLeg(route, automaton, follow);
}

// Puts the avatar on an automaton for the leg: the given one if it is of the right type, otherwise
// a new one. It returns the leg's travel mode, or kTravelModeNone if nothing could be started.
// With follow set the automaton gets the follow state in place of a cell route.
Uint8 cVYRMyPellDispatch::_StartLeg(const cVYRTrafficRouteSteps& route, cIVYRAutomaton* given,
                                    bool follow)
{
    if (route.empty())
        return kTravelModeNone;
    const Uint8 mode = route.front().travelType;
    Uint32 type = 0;
    Sint32 selector = -1;
    if (mode == 0 || mode == kRouteEnd)
    {
        // Selector 2 is used while idling or at the route's end and 1 for walking a leg.
        // _EndIdling looks for 2 to recognise an avatar that already stands, and clears kTripIdle
        // before planning a leg so that 1 is chosen here.
        selector = HasFlag(kTripIdle) || mode == kRouteEnd ? 2 : 1;
        cKWRefPtr<cIVYRMyPell> owner;
        KWQuery(mpOwner, kVYRMyPellIID, owner.AsPPVoid());
        // A model stored for this selector takes precedence over the types by sex. An owner that
        // cannot be queried counts as male.
        if (mModels.count(selector))
            type = kTripPedestrianModelled;
        else
            type = !owner || owner->IsMale() ? kTripPedestrianMale : kTripPedestrianFemale;
    }
    else if (const sTripLegKind* kind = _TripLegKind(mode))
    {
        type = kind->type;
        selector = kind->mode == 1 ? 0 : -1;
    }
    // An automaton on its way out is not given a new leg.
    cKWRefPtr<cIVYRAutomaton> automaton;
    if (given && given->GetOccupant() && given->GetOccupant()->IsInGroup(type) &&
        !given->TestFlag(kVYRAutomatonFlagRemove))
        automaton = given;
    cIKWMessageTarget* listener = this;
    if (!automaton)
    {
        cIVYRAutomataManager* manager = _TripManagerFor(type);
        if (!manager)
            return kTravelModeNone;
        Uint32 key[3] = {0, 0, 0};
        ModelKey(selector, key);
        const Float32 start[3] = {mCurrent.IsValid() ? mCurrent.x : 0.0f, 0.0f,
                                  mCurrent.IsValid() ? mCurrent.z : 0.0f};
        automaton = manager->CreateAndAddAutomaton(type, start, kTripCreateFlags,
                                                   cKWPersistResourceKey(key[0], key[1], key[2]),
                                                   listener, kTripListenerPriority, nullptr);
        if (!automaton)
            return kTravelModeNone;
        if (cIVYROccupant* occupant = automaton->GetOccupant())
            SetPropertyBool(occupant->GetPropertyHolder(), kTripCarriesAvatarProperty, true);
    }
    automaton->SetFlag(kTripLegFlagsOn, true);
    automaton->SetFlag(kTripLegFlagsOff, false);
    automaton->SetFlag(kTripFollowFlag, follow);
    // Must come after kTripLegFlagsOn, which shares the bit 0x40 with this mask: when following,
    // this call takes that bit away again.
    automaton->SetFlag(kTripNotFollowFlags, !follow);
    automaton->SetPriority(kTripListenerPriority);
    const Sint32 value = ModelValue(selector);
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    bool started = automaton->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid());
    if (started && follow)
        automaton->ReplaceState(kTripFollowState, nullptr, -1.0f, false,
                                static_cast<Uint32>(value < 0 ? 0 : value), 0, nullptr);
    else if (started)
    {
        cVYRCellRoute cells;
        for (const sVYRTrafficRouteStep& step : route)
            cells.push_back({step.x, step.z, step.travelType});
        started = ground->SetCellRoute(cells, true, 0);
        if (value >= 0)
            automaton->PlayAnimation(static_cast<Uint32>(value));
        automaton->ReplaceState(0, nullptr, -1.0f, false, 0, 0, nullptr);
    }
    if (!started)
    {
        // The listener is removed first, so that the dismissal is not reported back to this
        // dispatch.
        automaton->RemoveListener(listener);
        automaton->Dismiss(false);
        return kTravelModeNone;
    }
    // mpAutomaton holds the automaton's occupant, not the automaton itself. A reused automaton
    // matches and keeps its attachment; for a different one the old is detached before the member
    // is overwritten.
    if (automaton->GetOccupant() != mpAutomaton.get())
    {
        _Detach();
        mpAutomaton = automaton->GetOccupant();
    }
    mModelSelector = selector;
    Float32 position[3];
    automaton->GetPosition(position);
    mCurrent.SetPosition(position[0], position[2]);
    return mode;
}

// Handles the automaton's progress along its cells. With fewer than two left the leg is over and
// the trip moves on at once, without waiting for a tick; otherwise the rest of the route is handed
// back to the automaton.
void cVYRMyPellDispatch::_OnRouteProgress(cIVYRAutomaton* automaton)
{
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    if (!automaton->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()))
        return;
    const cVYRCellRoute remaining = ground->GetCellRoute();
    if (remaining.size() < 2)
    {
        Float32 position[3];
        automaton->GetPosition(position);
        mCurrent.SetPosition(position[0], position[2]);
        _SetFlags(mFlags | kTripAtLegEnd | kTripLegEnded);
        // Must run before _Update, because _EndLeg reads the code at mLegStart as that of the
        // coming leg and compares it with the mode just finished.
        AdvanceLeg();
        _Update();
        return;
    }
    ground->SetCellRoute(remaining, true, 0);
}

void cVYRMyPellDispatch::_OnAutomatonMoved(cIVYRAutomaton* automaton)
{
    // An avatar on the move is in no building. Left in place, the occupant would make
    // _UpdateAtLocation drop the automaton.
    mCurrent.occupant = nullptr;
    ++mChangeCount;
    if (HasFlag(kTripPlayerDriveWanted))
    {
        // Cleared before control is taken, so the wish to drive is carried out once and not on
        // every move.
        _ChangeFlags(kTripPlayerDriveWanted, false);
        TakeControl();
    }
    Float32 position[3];
    automaton->GetPosition(position);
    const Sint32 cellX = cVYRMyPellPlace::CellOf(position[0]);
    const Sint32 cellZ = cVYRMyPellPlace::CellOf(position[2]);
    if ((cellX != mCurrent.cellX || cellZ != mCurrent.cellZ) && !HasFlag(kTripPlayerDriving))
    {
        // Worked in 64 bits so the squares cannot overflow, and checked only on entering a new
        // cell. The limit is strict: with a reach of 10, offsets of 6 and 8 give 100 and do not
        // count, while 6 and 7 give 85 and do.
        const Sint64 dx = static_cast<Sint64>(mDestination.cellX) - cellX;
        const Sint64 dz = static_cast<Sint64>(mDestination.cellZ) - cellZ;
        const Sint64 reach = mApproachDistance;
        _ChangeFlags(kTripApproaching, dx * dx + dz * dz < reach * reach);
    }
    // Comes last, since the cell comparison above needs the previous position.
    mCurrent.SetPosition(position[0], position[2]);
}

// Marks the trip as failed and reports its end but leaves the state alone; _UpdateLegs sees
// kTripFailed on a later pass and changes it.
void cVYRMyPellDispatch::_FailTrip()
{
    Uint32 flags = mFlags;
    const bool placed = (flags & (kTripPlaced | kTripAtTransitSwitch)) != 0 ||
                        mTravelMode == kTravelModeCar || mTravelMode == 0;
    if (placed && !(flags & kTripIdle))
        flags |= kTripIdle | kTripLegEnded | kTripStopPending;
    _SetFlags(flags | kTripFailed | kTripLegEnded);
    _Notify(kDispatchNotifyTripEnded, 0, 0);
}

void cVYRMyPellDispatch::_ProcessLegEnd()
{
    if (HasFlag(kTripFailed) && !HasFlag(kTripIdle))
    {
        _SetState(kTripStateNone);
        return;
    }
    // The branches below and their helpers write the outcome here, starting from the present state
    // and mode, and _ApplyLegEnd carries it out in one place. A branch that changes nothing, such
    // as a wait, thus repeats the same state and is tried again on the next tick.
    sLegEnd end{mState, 0, 0, mTravelMode};
    if (HasFlag(kTripIdle))
        _EndIdling(end);
    else if (mTravelMode == kRouteEnd && !HasFlag(kTripOutsideCity) && !(mCurrent == mHome) &&
             !(mCurrent == mWork))
    {
        mCurrent.leaveMinute = mMinutes + mMinIdleTime;
        end.set |= kTripIdle;
    }
    else if (HasFlag(kTripAtTransitSwitch))
        _WaitAtStation(end);
    else if (HasFlag(kTripOutsideCity))
    {
        if (mMinutes > mCurrent.leaveMinute)
            _TakeNextLeg(end, nullptr);
    }
    else if (HasFlag(kTripAtLegEnd))
    {
        // False means that _EndLeg has already set the flags and handled the mode, so the
        // collected outcome must not be applied on top.
        if (!_EndLeg(end))
            return;
    }
    else if (const Uint8 mode = _PlanNextLeg(); mode != kTravelModeNone)
    {
        end.mode = mode;
        end.set |= kTripLegRunning;
        end.clear |= 0x436u;
    }
    else if (HasMoreLegs() && mLegStart > 0)
    {
        // The leg could not be started, so it is treated as done. With legs [0,1) and [1,6) the
        // first is too short, mLegStart becomes 1 and the avatar is put on step 0 with that step's
        // mode. kTripAtLegEnd then lets _EndLeg handle the change to the next leg.
        const sVYRTrafficRouteStep& before = mPath[static_cast<size_t>(mLegStart - 1)];
        mCurrent.SetCell(before.x, before.z);
        end.mode = before.travelType;
        end.set |= kTripAtLegEnd | kTripLegRunning;
        end.clear |= kTripPlaced;
    }
    else
    {
        _Notify(kDispatchNotifyTripEnded, 0, 0);
        end.state = kTripStateNone;
    }
    _ApplyLegEnd(end);
}

void cVYRMyPellDispatch::_ApplyLegEnd(const sLegEnd& end)
{
    SetTravelMode(end.mode);
    _SetState(end.state);
    // Done before the final write, which reads mFlags afresh and so keeps what _FailTrip has set.
    if (end.set & kTripFailed)
        _FailTrip();
    Uint32 set = end.set;
    if (set & kTripIdle)
        set |= kTripLegEnded | kTripStopPending;
    // Clearing comes first, so a bit named in both masks ends up set: flags 6, clear 2 and set 3
    // give (6 & ~2) | 3 = 7.
    _SetFlags((mFlags & ~end.clear) | set);
}

bool cVYRMyPellDispatch::_IsNear() const
{
    const Sint64 proximity = mDestinationProximity;
    // Compares squares, with the limit included: a proximity of 3 accepts a squared distance of 9
    // but not 10.
    return cVYRMyPellPlace::SquaredDistance(mCurrent, mDestination) <= proximity * proximity;
}

void cVYRMyPellDispatch::_Arrive(sLegEnd& end, bool near)
{
    cKWRefPtr<cIKWUnknown> building;
    // Only a building near enough takes the avatar in. Otherwise mCurrent stays where the
    // automaton left it, and its own stay, not the destination's, sets the time to leave below.
    if (near && mDestination.occupant &&
        mDestination.occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
        mCurrent = mDestination;
    end.state = kTripStateAtLocation;
    mCurrent.leaveMinute = mCurrent.stay + mMinutes;
}

void cVYRMyPellDispatch::_TakeNextLeg(sLegEnd& end, cIVYRAutomaton* automaton)
{
    if (const Uint8 mode = _PlanNextLeg(automaton); mode != kTravelModeNone)
    {
        end.mode = mode;
        end.set |= kTripLegRunning;
        end.clear |= 0x436u;
    }
    else
        end.set |= kTripFailed;
}

// Runs on each pass while the avatar idles between legs or at the end. It first makes sure that
// the avatar stands as a pedestrian, then waits for leaveMinute, and finally picks the way on:
// arrival, the next leg, the leg after that, or the end of the trip.
void cVYRMyPellDispatch::_EndIdling(sLegEnd& end)
{
    end.clear = kTripStopPending | kTripPlaced;
    const cKWRefPtr<cIVYRAutomaton> automaton = _Automaton();
    Sint32 value = -1;
    if (HasFlag(kTripStopPending))
    {
        _Notify(kDispatchNotifyLegEnded, 0, 0);
        // Read now because _StartLeg below may overwrite mModelSelector.
        value = ModelValue(mModelSelector);
    }
    const bool standing = automaton && mModelSelector == 2 &&
                          automaton->GetCurrentStateId() == kTripFollowState && mTravelMode != 0 &&
                          mTravelMode != kRouteEnd;
    if (!standing && static_cast<size_t>(mLegStart) < mPath.size())
    {
        const sVYRTrafficRouteStep step = mPath[static_cast<size_t>(mLegStart)];
        cVYRMyPellPlace stop = mCurrent;
        if (step.travelType != kRouteEnd)
            stop.SetCell(step.x, step.z);
        if (!_SnapToRoad(mCurrent, step.x, step.z) && !_SnapToRoad(stop, step.x, step.z))
        {
            // No road to stand on near either: the trip ends here.
            _Notify(kDispatchNotifyTripEnded, 0, 0);
            end.state = kTripStateNone;
            return;
        }
        mCurrent = stop;
        _Notify(kDispatchNotifyLegEnded, 0, 0);
        // A single step with code 0 makes _StartLeg choose a pedestrian. It is called directly
        // because _PlanNextLeg would refuse so short a leg, and it follows instead of walking a
        // route.
        const cVYRTrafficRouteSteps standStill = {{step.x, step.z, 0}};
        const Uint8 mode = _StartLeg(standStill, automaton.get(), true);
        if (mode == kTravelModeNone)
        {
            _Notify(kDispatchNotifyTripEnded, 0, 0);
            end.state = kTripStateNone;
        }
        else if (mTravelMode != kRouteEnd)
            end.mode = mode;
    }
    if (!HasFlag(kTripStopPending))
        return;
    const cKWRefPtr<cIVYRAutomaton> carrier = _Automaton();
    // While time is left, nothing may be cleared: kTripStopPending has to survive for the next
    // pass to return to this wait. Without an automaton there is nothing to stand here, so the
    // wait is cut short.
    if (mMinutes <= mCurrent.leaveMinute && carrier)
    {
        if (value > 0)
            carrier->PlayAnimation(static_cast<Uint32>(value));
        end.clear = 0;
        return;
    }
    // Cleared directly and not through end.clear, because _StartLeg reads the flag while the next
    // leg is planned below.
    _ChangeFlags(kTripIdle, false);
    const bool near = _IsNear();
    if (mTravelMode == kRouteEnd && HasFlag(kTripAtLegEnd))
    {
        _Arrive(end, near);
        end.clear = 0xa403;
    }
    else if (const Uint8 mode = _PlanNextLeg(); mode != kTravelModeNone)
    {
        end.mode = mode;
        end.set |= kTripLegRunning;
        end.clear = 0x2437;
    }
    else if (HasMoreLegs() && mLegStart > 0)
    {
        const sVYRTrafficRouteStep& before = mPath[static_cast<size_t>(mLegStart - 1)];
        mCurrent.SetCell(before.x, before.z);
        end.mode = before.travelType;
        end.set |= kTripAtLegEnd | kTripLegRunning;
        end.clear = kTripStopPending | kTripPlaced;
    }
    else if (near)
    {
        _Arrive(end, true);
        end.clear = 0xa403;
    }
    else
    {
        _Notify(kDispatchNotifyTripEnded, 0, 0);
        end.state = kTripStateNone;
    }
}

// Works in two stages told apart by mCurrent.occupant: while it is null a station is looked for,
// and once it is set the avatar waits there for a vehicle.
void cVYRMyPellDispatch::_WaitAtStation(sLegEnd& end)
{
    if (!mCurrent.occupant)
    {
        _FindStation(end);
        return;
    }
    // Waiting has a limit. Passing no automaton makes _StartLeg create a vehicle, so the trip goes
    // on even if none came by.
    if (mMinutes > mCurrent.leaveMinute)
    {
        _TakeNextLeg(end, nullptr);
        return;
    }
    // The first vehicle of the leg's kind that passes the station's cell takes the avatar.
    cIVYROccupantManager* occupants = _OccupantManager();
    cVYROccupantRefList found;
    // The same cell serves as both corners, so the search covers just the station's cell.
    const Sint32 cell[2] = {mCurrent.cellX, mCurrent.cellZ};
    if (!occupants || !occupants->GetOccupantsInCellRect(found, cell, cell, nullptr, kTripAnyCount))
        return;
    for (const cKWRefPtr<cIVYROccupant>& occupant : found)
    {
        cKWRefPtr<cIVYRAutomaton> vehicle;
        if (!occupant || !occupant->IsInGroup(mLegAutomatonType) ||
            !occupant->QueryInterface(kVYRAutomatonIID, vehicle.AsPPVoid()))
            continue;
        // Needed here because _StartLeg registers the listener only with automata it creates, and
        // this one already exists.
        vehicle->AddListener(this);
        vehicle->SetFlag(kTripBoardFlags, true);
        vehicle->SetPriority(kTripListenerPriority);
        _TakeNextLeg(end, vehicle.get());
        return;
    }
}

void cVYRMyPellDispatch::_FindStation(sLegEnd& end)
{
    Uint32 group = 0;
    Sint32 stepX = mCurrent.cellX;
    Sint32 stepZ = mCurrent.cellZ;
    if (static_cast<size_t>(mLegStart) < mPath.size())
    {
        const sVYRTrafficRouteStep& step = mPath[static_cast<size_t>(mLegStart)];
        stepX = step.x;
        stepZ = step.z;
        if (const sTripLegKind* kind = _TripLegKind(step.travelType); kind && kind->stationGroup)
        {
            // Kept for _WaitAtStation, which on later ticks uses it to recognise the vehicles to
            // board.
            mLegAutomatonType = kind->type;
            group = kind->stationGroup;
        }
    }
    // The search covers the avatar's cell, the leg's first step and a margin of one cell. From
    // (10,20) with a step at (12,19) it runs from (9,18) to (13,21).
    const Sint32 minimum[2] = {std::min(mCurrent.cellX, stepX) - 1,
                               std::min(mCurrent.cellZ, stepZ) - 1};
    const Sint32 maximum[2] = {std::max(mCurrent.cellX, stepX) + 1,
                               std::max(mCurrent.cellZ, stepZ) + 1};
    cIVYROccupantManager* occupants = _OccupantManager();
    cVYROccupantRefList found;
    if (group && occupants &&
        occupants->GetOccupantsInCellRect(found, minimum, maximum, nullptr, kTripAnyCount))
        for (const cKWRefPtr<cIVYROccupant>& occupant : found)
        {
            if (!occupant || !occupant->IsInGroup(group))
                continue;
            Float32 position[3];
            occupant->GetPosition(position);
            mCurrent.occupant = occupant;
            mCurrent.SetPosition(position[0], position[2]);
            mCurrent.leaveMinute = mMinutes + mMinTimeAtSwitch;
            mTransitArrivalMinute = mMinutes;
            _Notify(kDispatchNotifyAtTransitSwitch, group, group);
            _Detach();
            return;
        }
    // Reached when no station was found and also when the leg needs none or the path has run out.
    end.set |= kTripFailed;
}

// Decides what follows a finished leg. AdvanceLeg has already run, so mTravelMode is the mode just
// used and the step at mLegStart gives the coming one. Returns false if it has applied the result
// itself.
bool cVYRMyPellDispatch::_EndLeg(sLegEnd& end)
{
    end.clear |= kTripAtLegEnd;
    const Uint8 code = static_cast<size_t>(mLegStart) < mPath.size()
                           ? mPath[static_cast<size_t>(mLegStart)].travelType
                           : kRouteEnd;
    if (code == kRouteEnd)
    {
        end.clear = 0x460;
        end.set |= kTripPlaced;
        if (!mCurrent.inCity || !mDestination.inCity)
        {
            end.set |= kTripOutsideCity;
            mCurrent.occupant = nullptr;
            _Detach();
        }
        // Looks at end.set too, because a flag chosen just above is not yet in mFlags.
        const bool outside = HasFlag(kTripOutsideCity) || (end.set & kTripOutsideCity);
        end.mode = kRouteEnd;
        // Three endings: stopped short, arrived on a visit, or arrived at home, at work or outside
        // the city. The first two idle for mMinIdleTime with kTripAtLegEnd set, which brings
        // _EndIdling to _Arrive afterwards; the third arrives at once.
        if (!_IsNear())
        {
            end.set |= kTripIdle | kTripAtLegEnd | kTripLegEnded;
            mCurrent.leaveMinute = mMinutes + mMinIdleTime;
            _Notify(kDispatchNotifyStoppedShort, 0, 0);
        }
        else if (!outside && !HasFlag(kTripIdle) && !(mDestination == mHome) &&
                 !(mDestination == mWork))
        {
            end.set |= kTripIdle | kTripAtLegEnd | kTripLegEnded;
            mCurrent.leaveMinute = mMinutes + mMinIdleTime;
            _Notify(kDispatchNotifyArrived, 0, 0);
        }
        else
        {
            end.clear = 0x8460;
            _Arrive(end, true);
            _Notify(kDispatchNotifyArrived, 0, 0);
        }
    }
    else if (code == mTravelMode)
    {
        // Two legs in a row can share a mode when the run between them was skipped. With codes 1,
        // 1, 2, 2, 1, 1 and the middle pair off the network, [4,6) follows [0,2), and the same
        // vehicle is offered for it.
        const cKWRefPtr<cIVYRAutomaton> automaton = _Automaton();
        if (const Uint8 mode = _PlanNextLeg(automaton.get()); mode == kTravelModeNone)
            _FailTrip();
        else
        {
            _SetFlags((mFlags | kTripLegRunning) & ~(kTripLegEnded | kTripAtLegEnd));
            SetTravelMode(mode);
        }
        return false;
    }
    else if (mTravelMode == kRouteEnd || mTravelMode == kTravelModeNone)
        end.state = kTripStateNone;
    else if (mTravelMode <= 3 || (mTravelMode >= 6 && mTravelMode <= 8))
    {
        // Walking or driving next begins with a short idle, while a transit leg begins at a
        // station. The occupant is cleared so that _WaitAtStation starts by searching for that
        // station.
        if (code <= 1)
        {
            end.set |= kTripIdle;
            mCurrent.occupant = nullptr;
            mCurrent.leaveMinute = mMinutes + mMinIdleTime;
        }
        else if (code <= 3 || (code >= 6 && code <= 8))
        {
            end.set |= kTripAtTransitSwitch;
            mCurrent.occupant = nullptr;
            mCurrent.leaveMinute = mMinutes + mMinTimeAtSwitch;
        }
        _Detach();
    }
    // Catches the cases where nothing above chose how to go on, such as a car leg followed by code
    // 4. The avatar is left idling where it is and the queued places are given up.
    if (!(end.set & (kTripIdle | kTripPlaced | kTripAtTransitSwitch | kTripFailed)))
    {
        end.set |= kTripIdle | kTripPlaced;
        end.mode = kRouteEnd;
        mQueue.clear();
        mCurrent.leaveMinute = mMinutes + mMinIdleTime;
    }
    return true;
}

// Null without a city; _WaitAtStation and _FindStation both test for that before searching.
cIVYROccupantManager* cVYRMyPellDispatch::_OccupantManager()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
}
