// The trip engine of the dispatch: on each animation tick it picks the next place, has the
// route finder find the way there and cuts the route into legs by transport code.
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"

#include "advisors/cIVYRMyPell.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "simulation/cIVYRZoneDeveloper.h"

namespace
{
// The flags that survive a trip's end.
constexpr Uint32 kTripKeptAtEnd = kTripPlaced | kTripAtTransitSwitch | kTripAtLegEnd |
                                  kTripHomeSet | kTripMarkerWanted | 0xffff0000u;
constexpr Uint16 kTripModeFoot = 0x1;
constexpr Uint16 kTripModeCar = 0x2;
constexpr Uint16 kTripModesTransit = 0x4 | 0x8 | 0x40 | 0x80 | 0x100;
constexpr Uint16 kTripModesAll = 0x1cf;
constexpr Uint32 kTripSearchRectangle = 3;
constexpr Uint32 kTripSearchJob = 0;

// The route finder's mask of one travel mode; 0 for a mode it does not know.
Uint16 _TripModeMask(Sint32 mode)
{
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

// The job class the finder looks for by the avatar's wealth.
Uint8 _TripJobClass(Uint32 wealth)
{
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
    mCurrent.leaveMinute = mCurrent.stay + mMinutes;
    _Notify(kDispatchNotifyTripEnded, 0, 0);
    // Waits for automata/: detach the dispatch from the automaton it listens to.
    mpAutomaton = nullptr;
    _SetState(kTripStateAtLocation);
}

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

void cVYRMyPellDispatch::_UpdateAtLocation()
{
    mDestination.Reset();
    if (mCurrent.occupant)
        mpAutomaton = nullptr;
    const bool carried = mCurrent.occupant || mpAutomaton;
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
    while (!mQueue.empty() && !mQueue.front().IsValid() && !mQueue.front().seekWork)
        mQueue.pop_front();
    cVYRMyPellPlace next;
    bool haveNext = false;
    if (!mQueue.empty())
    {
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
        _SetFlags(mFlags & ~(kTripRouteComputed | kTripReroute));
        return;
    }
    if (!(HasFlag(kTripHomeSet) && mCurrent == mHome))
        _SetState(kTripStateNone);
}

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
    if (mpRouteFinder->FindPath() != 1)
        return false;
    Uint32 x = 0;
    Uint32 z = 0;
    mpRouteFinder->GetResultCell(x, z);
    const cIVYRCity* city = VYRGetCity();
    if (!city || x >= static_cast<Uint32>(city->GetCellCountX()) ||
        z >= static_cast<Uint32>(city->GetCellCountZ()))
    {
        // Waits for simulation/: the neighbours simulator's connection at the result cell.
        return false;
    }
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot =
        lots ? lots->GetLot(static_cast<Sint32>(x), static_cast<Sint32>(z), false) : nullptr;
    cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr;
    if (!building)
        return false;
    const Sint32 stay = place.stay;
    place.SetOccupant(building->GetOccupant());
    place.stay = stay;
    return true;
}

void cVYRMyPellDispatch::_ComputeRoute()
{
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
        const bool drive = HasFlag(kTripPlayerDriveWanted);
        Uint16 modes = kTripModeCar;
        if (!drive)
            modes |= kTripModeFoot;
        if (!mCurrent.inCity && !drive)
            modes |= kTripModesTransit;
        mpRouteFinder->AllowTravelTypes(modes, true);
    }
    mpRouteFinder->SetSearchKind(kTripSearchRectangle);
    if (mDestination.seekWork)
        mWork = mDestination;
    const cVYRMyPellPlace::sRect origin = mCurrent.GetLotRect();
    const cVYRMyPellPlace::sRect target = mDestination.GetLotRect();
    mpRouteFinder->SetOrigin(origin.x1, origin.z1, origin.x2, origin.z2);
    mpRouteFinder->SetDestination(target.x1, target.z1, target.x2, target.z2);
    const Uint32 result = mpRouteFinder->FindPath();
    if (result == 2)
        return;
    if (result != 1)
    {
        // Waits for simulation/: the neighbour connections to a place in another city, tried
        // in turn before the trip ends.
        _SetState(kTripStateNone);
        _Notify(kDispatchNotifyTripEnded, 0, 0);
        return;
    }
    Uint32 flags = (mFlags & ~kTripAtLegEnd) | kTripRouteComputed;
    const bool legEnded = !(keepVehicle && !HasFlag(kTripIdle));
    flags = legEnded ? flags | kTripLegEnded : flags & ~kTripLegEnded;
    _SetFlags(flags);
    mLegStart = mLegEnd = 0;
    // A route of no steps still ends at the destination's cell.
    const Uint8 lastCode = mPath.empty() ? 0 : mPath.back().travelType;
    if (target.x1 == target.x2 && target.z1 == target.z2)
        mPath.push_back({static_cast<Uint8>(target.x1), static_cast<Uint8>(target.z1), lastCode});
    const sVYRTrafficRouteStep last = mPath.back();
    mPath.push_back({last.x, last.z, kRouteEnd});
    AdvanceLeg();
    if (keepVehicle)
    {
        // Waits for automata/: the running automaton takes the new leg.
    }
    else
        _Notify(kDispatchNotifyTripStarted, 0, 0);
}

void cVYRMyPellDispatch::AdvanceLeg()
{
    const size_t size = mPath.size();
    if (static_cast<size_t>(mLegEnd) >= size)
        return;
    mLegStart = mLegEnd;
    const Uint8 code = mPath[static_cast<size_t>(mLegStart)].travelType;
    while (static_cast<size_t>(mLegEnd) < size &&
           mPath[static_cast<size_t>(mLegEnd)].travelType == code)
        ++mLegEnd;
    // Waits for simulation/: the traffic network map moves the leg start onto the first step
    // that lies on a transport network; every step counts as one until then.
}

bool cVYRMyPellDispatch::HasMoreLegs()
{
    if (mLegStart < mLegEnd)
        AdvanceLeg();
    return mLegStart < mLegEnd && mPath[static_cast<size_t>(mLegStart)].travelType != kRouteEnd;
}

void cVYRMyPellDispatch::_UpdateLegs()
{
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

Uint8 cVYRMyPellDispatch::_PlanNextLeg()
{
    if (mLegEnd - mLegStart < 2)
        return kTravelModeNone;
    // Waits for automata/: the pedestrian or vehicle of the leg's transport code takes the
    // leg's steps; no automaton starts until then.
    return kTravelModeNone;
}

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
    if (HasFlag(kTripIdle) || HasFlag(kTripAtTransitSwitch) || HasFlag(kTripOutsideCity) ||
        HasFlag(kTripAtLegEnd))
    {
        // Waits for automata/: idling, stations, waiting in another city and the end of a leg
        // follow the automaton that carried the avatar.
        return;
    }
    if (const Uint8 mode = _PlanNextLeg(); mode != kTravelModeNone)
    {
        SetTravelMode(mode);
        _SetFlags((mFlags | kTripLegRunning) & ~0x436u);
        return;
    }
    if (HasMoreLegs() && mLegStart > 0)
    {
        const sVYRTrafficRouteStep& before = mPath[static_cast<size_t>(mLegStart - 1)];
        mCurrent.SetCell(before.x, before.z);
        SetTravelMode(before.travelType);
        _SetFlags((mFlags & ~kTripPlaced) | kTripAtLegEnd | kTripLegRunning);
        return;
    }
    _Notify(kDispatchNotifyTripEnded, 0, 0);
    _SetState(kTripStateNone);
}
