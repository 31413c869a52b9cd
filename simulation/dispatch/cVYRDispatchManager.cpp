/*
 * Runs the city's emergency dispatches, from the request to the unit's release. Dispatch checks
 * the point with the source of the type, takes the picked pylon's record or makes one with a
 * reserved unit, then creates or redirects the vehicle and posts the begin message. The vehicle's
 * events come back through DoMessage, switch the record between active and inactive, and finally
 * lead to EndDispatch, which frees the unit and erases the record. A pylon leaves mShownPylons
 * when a record takes it over, and goes back when the dispatch ends while its type is shown.
 * mRefusal carries the reason of the last refusal from the inner steps to the caller.
 */
#include "simulation/dispatch/cVYRDispatchManager.h"

#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/cVYRAutomatonLocation.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPylonOccupant.h"
#include "city/cVYRPylonOccupant.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/dispatch/VYRDispatchUnits.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{

// Automata events are not listed, since they reach DoMessage through the listener set on each
// vehicle.
constexpr Uint32 kDispatchManagerMessages[] = {kVYRMessageViewZRChange3, kVYRMessageRemoveOccupant,
                                               kMessageTypeDisasterPeriodEnded};
// Pylon selection states: standing, and picked by the player.
constexpr Uint32 kDispatchPylonStanding = 1;
constexpr Uint32 kDispatchPylonPicked = 2;
// A pylon's kind shows its unit's dispatch state; 0 while the unit stands at its station.
constexpr Uint32 kDispatchUnitAtStation = 0;
constexpr Uint32 kDispatchCreatePriority = 255;
constexpr Uint32 kDispatchRedirectMode = 2;
// A saved record: type, id, unit number, active, the target and three references of at least
// four bytes each.
constexpr Uint32 kDispatchRecordBytes = 4 + 4 + 4 + 1 + 12 + 3 * 4;
constexpr Uint32 kDispatchReferenceBytes = 4;
// The marker kinds of a vehicle: one of the working groups' or any other. The markers draw after
// the dynamic view.
constexpr Uint32 kDispatchMarkerWorking = 0;
constexpr Uint32 kDispatchMarkerOther = 1;
// The first is the group the stations' fire engines go out as.
constexpr Uint32 kDispatchWorkingGroups[] = {0x4202, 0x4303};
constexpr Uint32 kDispatchMarkerPhase = 5;
constexpr Uint32 kDispatchMarkerOrder = 1000;

// Gives the end iterator when the pylon is not in the list.
auto _DispatchFindPylon(std::vector<cKWRefPtr<cIVYRPylonOccupant>>& pylons,
                        const cIVYRPylonOccupant* pylon)
{
    return std::find_if(pylons.begin(), pylons.end(),
                        [pylon](const cKWRefPtr<cIVYRPylonOccupant>& p)
                        { return p.get() == pylon; });
}

} // namespace

cVYRDispatchManager::~cVYRDispatchManager()
{
    // Records still running at the end are not ended, but their references must go with them.
    mRecords.clear();
}

cIKWUnknown* cVYRDispatchManager::Create()
{
    // The class is also a message target, which is a cIKWUnknown of its own, so the cast names the
    // base the caller gets.
    return static_cast<cIVYRDispatchManager*>(new cVYRDispatchManager());
}

void cVYRDispatchManager::_OnInit()
{
    mRegistrations.AddMessages(kDispatchManagerMessages);
    if (!mpCity)
        mpCity = VYRGetCity();
    // The markers are made once; a further init keeps the ones there are.
    if (!mpMarkers)
    {
        mpMarkers = new cVYRMarkerManager();
        mpMarkers->Init();
        if (mpCity)
        {
            cKWRefPtr<cITRNTerrain> terrain;
            // The pointer stays null for a city without terrain, and the markers are then given
            // null. The simulator below is handled the same way.
            if (cIVYRCitySubsystem* subsystem = mpCity->GetTerrain())
                subsystem->QueryInterface(kTRNTerrainIID, terrain.AsPPVoid());
            mpMarkers->SetTerrain(terrain);
            cKWRefPtr<cIVYRSimulator> simulator;
            if (cIVYRCitySubsystem* subsystem = mpCity->GetSimulator())
                subsystem->QueryInterface(kVYRSimulatorIID, simulator.AsPPVoid());
            mpMarkers->SetSimulator(simulator);
        }
        // The markers keep clear of the view's child windows and hide outside its normal mode.
        mpMarkers->SetView(VYRGetCachedView3DWin());
        // after the dynamic view
        if (cIVYR3DRender* render = VYRGetCurrent3DRender())
            render->AddRenderHook(mpMarkers.get(), kDispatchMarkerPhase, kDispatchMarkerOrder);
    }
    // Read sets this flag, so it has to run before init. The saved pylons on show are thrown away
    // and the shown type is reset, which makes the next ShowPylons build a fresh set.
    if (mbLoaded)
    {
        mShownType = kVYRDispatchTypeNone;
        // Comes before the pylons are cleared, because it still changes the state of the pylon
        // that was picked.
        SetSelectedPylon(nullptr);
        _ClearPylons();
        // Marker handles are not saved, so loaded vehicles get their markers anew.
        for (cVYRDispatchRecord& record : mRecords)
        {
            if (!record.automaton)
                continue;
            // The police types, 0 and 6, get the other kind and the fire types, 1 and 5, the
            // working kind. A new vehicle is sorted by its occupant groups instead.
            if (record.type == 0 || record.type == 6)
                _AddMarker(record, kDispatchMarkerOther);
            else if (record.type == 1 || record.type == 5)
                _AddMarker(record, kDispatchMarkerWorking);
        }
    }
}

void cVYRDispatchManager::_AddMarker(cVYRDispatchRecord& record, Uint32 kind)
{
    if (!mpMarkers || !record.automaton)
        return;
    // The label is the low 16 bits of the unit number, the same value a new vehicle carries as its
    // short code: unit 65541 shows as 5.
    record.markerHandle =
        mpMarkers->AddMarker(record.automaton->GetOccupant(), kind,
                             static_cast<Sint32>(record.unitNumber & 0xffff), nullptr);
}

void cVYRDispatchManager::_RemoveMarker(cVYRDispatchRecord& record)
{
    if (mpMarkers)
        mpMarkers->RemoveMarker(record.markerHandle, false);
    // 0 stands for no marker, as in a fresh record.
    record.markerHandle = 0;
}

void cVYRDispatchManager::_OnShutdown()
{
    if (mpSelectedPylon)
    {
        mpSelectedPylon->Shutdown();
        mpSelectedPylon.Reset();
    }
    _ClearPylons();
    if (mpMarkers)
    {
        // The hook goes first, so the renderer no longer calls the markers once they are shut
        // down.
        if (cIVYR3DRender* render = VYRGetCurrent3DRender())
            render->RemoveRenderHook(mpMarkers.get());
        mpMarkers->Shutdown();
        mpMarkers.Reset();
    }
    mpCity.Reset();
}

Float32 cVYRDispatchManager::_Altitude(Float32 x, Float32 z) const
{
    const auto* terrain = mpCity ? static_cast<cITRNTerrain*>(mpCity->GetTerrain()) : nullptr;
    // Without a city or its terrain the ground counts as height 0.
    return terrain ? terrain->GetAltitude(x, z) : 0.0f;
}

cVYRDispatchRecord* cVYRDispatchManager::_FindRecord(Uint32 id)
{
    const auto it = std::find_if(mRecords.begin(), mRecords.end(),
                                 [id](const cVYRDispatchRecord& r) { return r.id == id; });
    // The pointer leads into mRecords and must not be used after that record is erased.
    return it == mRecords.end() ? nullptr : &*it;
}

bool cVYRDispatchManager::CanDispatch(Uint32 type, Float32 x, Float32 z)
{
    // The busy answer is dropped: a true result means the point can be served, not that a unit is
    // free now.
    bool allBusy = false;
    return _CanDispatchAt(type, x, z, allBusy);
}

bool cVYRDispatchManager::_CanDispatchAt(Uint32 type, Float32 x, Float32 z, bool& allBusy)
{
    cIVYRDispatchSource* source = GetDispatchSource(type);
    // Cleared on each check, so a reason from an earlier request does not linger.
    mRefusal = 0;
    Sint32 cellX = 0, cellZ = 0;
    if (mpCity)
        mpCity->WorldToCell(x, z, cellX, cellZ);
    // The bounds test needs the city; without one the point goes straight to the source.
    if (mpCity && !mpCity->IsCellInCity(cellX, cellZ))
    {
        mRefusal = kVYRDispatchRefusedOffCity;
        return false;
    }
    if (source && source->CanDispatchAt(x, z, &allBusy))
        return true;
    // A source with units refuses only a point whose ground lies under the water.
    mRefusal = source && source->GetUnitCount() > 0 ? kVYRDispatchRefusedWater
                                                    : kVYRDispatchRefusedNoUnits;
    return false;
}

Uint32 cVYRDispatchManager::Dispatch(Uint32 type, Float32 x, Float32 z)
{
    const Uint32 id = _Dispatch(type, x, z);
    if (mRefusal != 0)
        KWLogInfo("cVYRDispatchManager::Dispatch : no unit of type %u sent to (%g, %g): refusal "
                  "%08x\n",
                  type, static_cast<double>(x), static_cast<double>(z), mRefusal);
    return id;
}

Uint32 cVYRDispatchManager::_Dispatch(Uint32 type, Float32 x, Float32 z)
{
    bool allBusy = false;
    if (!_CanDispatchAt(type, x, z, allBusy))
        return 0;
    cVYRDispatchRecord* record = nullptr;
    // A picked pylon skips the busy test: it stands either for a running dispatch, which is
    // redirected, or for a unit still at its station. Only a request without a pick needs some
    // other unit to be free.
    if (mpSelectedPylon)
    {
        const auto it = std::find_if(mRecords.begin(), mRecords.end(),
                                     [this](const cVYRDispatchRecord& r)
                                     { return r.pylon.get() == mpSelectedPylon.get(); });
        if (it != mRecords.end())
        {
            // A redirected dispatch keeps its id, station, unit and vehicle; only the target
            // changes.
            record = &*it;
            record->target[0] = x;
            record->target[1] = _Altitude(x, z);
            record->target[2] = z;
        }
    }
    else if (allBusy)
    {
        mRefusal = kVYRDispatchRefusedAllOut;
        return 0;
    }
    if (!record)
    {
        cVYRDispatchRecord fresh;
        fresh.type = type;
        // The id is used up even when no unit can be assigned below.
        fresh.id = ++mLastId;
        fresh.target[0] = x;
        fresh.target[1] = _Altitude(x, z);
        fresh.target[2] = z;
        if (!_AssignUnit(fresh))
        {
            mRefusal = kVYRDispatchRefusedAllOut;
            return 0;
        }
        // The record joins the list only once it has a unit, so a failed assignment leaves nothing
        // to undo there.
        mRecords.push_back(std::move(fresh));
        record = &mRecords.back();
    }
    // Copied now, because the record is gone once EndDispatch has run.
    const Uint32 id = record->id;
    if (_BeginDispatch(*record))
        return id;
    // _BeginDispatch names its own reason when the vehicle or the road is lacking; this covers the
    // case where it gave none.
    if (mRefusal == 0)
        mRefusal = kVYRDispatchRefusedNoUnits;
    // Gives the reserved unit back and puts the pylon away. A redirect that fails ends its running
    // dispatch in the same way.
    EndDispatch(id);
    return 0;
}

bool cVYRDispatchManager::_AssignUnit(cVYRDispatchRecord& record)
{
    cIVYRDispatchSource* source = GetDispatchSource(record.type);
    if (!source)
        return false;
    // No record holds the picked pylon when this is reached, so it stands for a unit at its
    // station and already knows station and number.
    if (mpSelectedPylon)
    {
        record.station = mpSelectedPylon->GetTarget();
        record.pylon = mpSelectedPylon;
        record.unitNumber = mpSelectedPylon->GetNumber();
        // The source gets a copy, so the record keeps the pylon's number whatever the call writes.
        Uint32 number = record.unitNumber;
        source->ReserveUnit(record.station.get(), &number);
        // The record owns the pylon from here on. Left in the list, it would be shut down by
        // HidePylons while its unit is still out.
        const auto it = _DispatchFindPylon(mShownPylons, mpSelectedPylon.get());
        if (it != mShownPylons.end())
            mShownPylons.erase(it);
    }
    else
    {
        // This reserves the unit as well as finding the station, and fills in the unit number.
        cIVYROccupant* station =
            source->FindStation(record.target[0], record.target[2], &record.unitNumber);
        if (!station)
            return false;
        record.station = station;
        // With this type on show, the unit's own pylon is moved to the target, so no second one is
        // made. Pylons hold 16-bit numbers, hence the narrowing in the comparison.
        if (record.type == mShownType)
        {
            const auto it =
                std::find_if(mShownPylons.begin(), mShownPylons.end(),
                             [&record](const cKWRefPtr<cIVYRPylonOccupant>& p)
                             { return p->GetNumber() == static_cast<Uint16>(record.unitNumber); });
            if (it != mShownPylons.end())
            {
                record.pylon = *it;
                mShownPylons.erase(it);
            }
        }
        if (!record.pylon)
        {
            // The new pylon gets its number in _BeginDispatch, once the vehicle has its short
            // code.
            record.pylon = new cVYRPylonOccupant();
            record.pylon->Init();
            record.pylon->SetKind(kDispatchUnitAtStation);
            record.pylon->SetTarget(station);
        }
    }
    if (record.pylon)
    {
        if (cIVYROccupant* occupant = record.pylon->GetOccupant())
            occupant->SetPosition(record.target[0], record.target[1], record.target[2]);
        // The style is the dispatch type; RecallPylon reads it back to find the source.
        record.pylon->SetStyle(record.type);
    }
    return true;
}

bool cVYRDispatchManager::_BeginDispatch(cVYRDispatchRecord& record)
{
    cIVYRDispatchSource* source = GetDispatchSource(record.type);
    if (!source)
        return false;
    // A separate copy, because the source may move the point for its vehicle while the record
    // keeps the place that was asked for.
    Float32 point[3] = {record.target[0], _Altitude(record.target[0], record.target[2]),
                        record.target[2]};
    record.target[1] = point[1];
    Uint32 group = 0;
    Uint32 extra[3] = {0, 0, 0};
    Uint32 flags = 0;
    source->GetDispatchParameters(record.station.get(), &group, extra, &flags, point);
    // The group decides who makes the vehicle, so without a manager for it the dispatch fails
    // before anything is created.
    cIVYRAutomataManager* manager = VYRGetAutomataManagerForGroup(mpCity.get(), group);
    if (!manager)
    {
        mRefusal = kVYRDispatchRefusedNoVehicle;
        return false;
    }
    const cVYRAutomatonLocation destination(point);
    auto* listener = static_cast<cIKWMessageTarget*>(this);
    if (!record.automaton)
    {
        cIVYRAutomaton* automaton =
            manager->CreateAutomatonFrom(group, cVYRAutomatonLocation(record.station.get()),
                                         destination, flags, 0, extra, kDispatchCreatePriority);
        // The vehicle is made only with a route from its station.
        if (!automaton)
        {
            mRefusal = kVYRDispatchRefusedNoRoad;
            return false;
        }
        record.automaton = automaton;
        // Through this listener the vehicle's state changes and its end reach DoMessage; without
        // it the record would stay until something else ended it.
        automaton->AddListener(listener);
        automaton->SetUserValue(record.id);
        // The short code has 16 bits, so marker and pylon show the low half of the unit number.
        automaton->SetShortCode(static_cast<Uint16>(record.unitNumber));
        automaton->SetCategoryCode(kVYRDispatchStateEnRoute);
        cIVYROccupant* vehicle = automaton->GetOccupant();
        const bool working = vehicle && (vehicle->IsInGroup(kDispatchWorkingGroups[0]) ||
                                         vehicle->IsInGroup(kDispatchWorkingGroups[1]));
        if (mpMarkers)
            record.markerHandle = mpMarkers->AddMarker(
                vehicle, working ? kDispatchMarkerWorking : kDispatchMarkerOther,
                automaton->GetShortCode(), nullptr);
        if (record.pylon)
            record.pylon->SetNumber(automaton->GetShortCode());
    }
    else
    {
        // A redirect reuses the vehicle already out and gives it a new destination; it passes an
        // empty location as the start.
        record.automaton->SetCategoryCode(kVYRDispatchStateEnRoute);
        manager->SetUpAutomaton(record.automaton.get(), cVYRAutomatonLocation(), destination, flags,
                                kDispatchRedirectMode);
        record.automaton->AddListener(listener);
    }
    if (record.pylon)
        record.pylon->SetKind(record.automaton->GetCategoryCode());
    // A redirect posts this too, so a listener can see several begin messages with one id before
    // the end message.
    _Post(kMessageTypeDispatchBegin, record);
    return true;
}

bool cVYRDispatchManager::EndDispatch(Uint32 id)
{
    const auto it = std::find_if(mRecords.begin(), mRecords.end(),
                                 [id](const cVYRDispatchRecord& r) { return r.id == id; });
    if (it == mRecords.end())
        return false;
    // The clean-up reads the record, so it comes before the erase. The record goes even when its
    // type no longer has a source and the result is false.
    const bool ended = _EndDispatch(*it);
    mRecords.erase(it);
    return ended;
}

bool cVYRDispatchManager::_EndDispatch(cVYRDispatchRecord& record)
{
    record.active = false;
    cIVYRDispatchSource* source = GetDispatchSource(record.type);
    if (!source)
        return false;
    // The unit counts as home from here on, although its vehicle may still be on the road.
    source->ReleaseUnit(record.station.get(), record.unitNumber);
    if (record.pylon)
    {
        // The pick is dropped first, since that sets the pylon's state and must not touch one
        // already shut down.
        if (record.pylon.get() == mpSelectedPylon.get())
            SetSelectedPylon(nullptr);
        // While the type is on show the pylon goes back to its place in the station's row;
        // otherwise nobody needs it and it is shut down.
        if (record.type == mShownType)
            _ReturnPylonToStation(source, record.pylon.get());
        else
            record.pylon->Shutdown();
        record.pylon.Reset();
    }
    // The vehicle carries on by itself.
    if (record.automaton)
        _RemoveMarker(record);
    // Posted while the record still holds the vehicle, because the message carries it.
    _Post(kMessageTypeDispatchEnd, record);
    record.automaton.Reset();
    record.station.Reset();
    return true;
}

bool cVYRDispatchManager::RecallPylon(cIVYRPylonOccupant* pylon)
{
    // Ending the dispatch drops the record's reference, and the pylon is still used below; this
    // one keeps it alive.
    const cKWRefPtr<cIVYRPylonOccupant> held(pylon);
    const auto it =
        std::find_if(mRecords.begin(), mRecords.end(),
                     [pylon](const cVYRDispatchRecord& r) { return r.pylon.get() == pylon; });
    const bool ended = it != mRecords.end() && EndDispatch(it->id);
    if (pylon)
        _ReturnPylonToStation(GetDispatchSource(pylon->GetStyle()), pylon);
    return ended;
}

bool cVYRDispatchManager::EndAllDispatches()
{
    // EndDispatch erases the record it finds, so the list shrinks with each pass. Taking the front
    // each time avoids holding an iterator across that erase.
    while (!mRecords.empty())
        EndDispatch(mRecords.front().id);
    return true;
}

bool cVYRDispatchManager::GetDispatchInfo(Uint32 id, cVYRDispatchRecord& out)
{
    const cVYRDispatchRecord* record = _FindRecord(id);
    if (!record)
        return false;
    // A copy with its own references; later changes to the running dispatch do not show in it.
    out = *record;
    return true;
}

Uint32 cVYRDispatchManager::CountDispatches(Uint32 type)
{
    // Counts units on their way as well as those at work.
    return static_cast<Uint32>(std::count_if(mRecords.begin(), mRecords.end(),
                                             [type](const cVYRDispatchRecord& r)
                                             { return r.type == type; }));
}

void cVYRDispatchManager::GetDispatchIds(Uint32 type, Uint32* ids, const Uint32* maxCount)
{
    // A null limit counts as 0 and writes nothing. The number of ids written is not reported.
    const Uint32 limit = maxCount ? *maxCount : 0;
    Uint32 written = 0;
    for (const cVYRDispatchRecord& record : mRecords)
    {
        if (written >= limit || !ids)
            break;
        if (record.type == type)
            ids[written++] = record.id;
    }
}

void cVYRDispatchManager::AddDispatchSource(cIVYRDispatchSource* source)
{
    // Null is kept out because GetDispatchSource calls each listed source without a test.
    if (source)
        mSources.emplace_back(source);
}

void cVYRDispatchManager::RemoveDispatchSource(cIVYRDispatchSource* source)
{
    const auto it = std::find(mSources.begin(), mSources.end(), source);
    // Only the first entry goes, so a source added twice has to be removed twice.
    if (it != mSources.end())
        mSources.erase(it);
}

cIVYRDispatchSource* cVYRDispatchManager::GetDispatchSource(Uint32 type)
{
    // When two sources serve one type, the one added first answers.
    for (const auto& source : mSources)
        if (source->HandlesType(type))
            return source.get();
    return nullptr;
}

// Lays a station's pylons along the diagonal of its lot, unit i at base + step * (i + 1). A
// diagonal of 40 with 3 units gives a stride of 10 and places at 10, 20 and 30, leaving both
// corners free. Fails only without a city.
bool cVYRDispatchManager::_PylonRow(cIVYROccupant* station, Uint32 count, Float32 (&base)[3],
                                    Float32 (&step)[3]) const
{
    if (!mpCity)
        return false;
    Sint32 rect[4] = {};
    station->GetCellRect(rect);
    Float32 a[3] = {};
    Float32 b[3] = {};
    mpCity->CellToWorld(rect[0], rect[1], a[0], a[2]);
    // The rectangle's last cell belongs to the lot, so the far corner is that of the cell beyond
    // it.
    mpCity->CellToWorld(rect[2] + 1, rect[3] + 1, b[0], b[2]);
    a[1] = _Altitude(a[0], a[2]);
    b[1] = _Altitude(b[0], b[2]);
    const Float32 d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Float32 length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const Float32 stride = length / static_cast<Float32>(count + 1);
    for (int i = 0; i < 3; ++i)
    {
        base[i] = a[i];
        // A lot of no length gives a zero step in place of a division by zero.
        step[i] = (length > 0.0f ? d[i] / length : d[i]) * stride;
    }
    return true;
}

bool cVYRDispatchManager::ShowPylons(Uint32 type)
{
    // Asking again for the type on show builds nothing new.
    if (type == mShownType)
        return true;
    cIVYRDispatchSource* source = GetDispatchSource(type);
    // A type without a source leaves the present pylons standing.
    if (!source)
        return false;
    mShownType = type;
    _ClearPylons();
    cVYROccupantRefList stations;
    if (source->GetStations(stations))
        for (const auto& station : stations)
        {
            Uint32 mask = 0;
            Uint32 first = 0;
            Uint32 count = 0;
            if (!station || !source->GetStationUnits(station.get(), &mask, &first, &count))
                continue;
            // A mask holds 32 units; a larger count must not run past it.
            count = VYRCapUnitCount(count);
            Float32 base[3] = {};
            Float32 step[3] = {};
            // A lone pylon stands at the station's own position, and the step stays zero.
            if (count < 2)
                station->GetPosition(base);
            else if (!_PylonRow(station.get(), count, base, step))
                continue;
            for (Uint32 i = 0; i < count; ++i)
            {
                // A unit that is out has its pylon with the dispatch record, so it gets none here.
                if (!(mask & (1u << i)))
                    continue;
                cKWRefPtr<cIVYRPylonOccupant> pylon(new cVYRPylonOccupant());
                pylon->Init();
                pylon->SetNumber(static_cast<Uint16>(first + i));
                pylon->SetKind(kDispatchUnitAtStation);
                pylon->SetStyle(mShownType);
                pylon->SetState(kDispatchPylonStanding);
                pylon->SetTarget(station.get());
                // The place follows the unit's index, not the number of pylons made so far: with
                // mask binary 101 and 3 units, places 1 and 3 are filled and the middle stays
                // empty.
                const Float32 along = static_cast<Float32>(i + 1);
                if (cIVYROccupant* occupant = pylon->GetOccupant())
                    occupant->SetPosition(base[0] + step[0] * along, base[1] + step[1] * along,
                                          base[2] + step[2] * along);
                mShownPylons.push_back(pylon);
            }
        }
    // GetStations added a reference for each station it listed; they are handed back here.
    VYRReleaseStationList(stations);
    return true;
}

bool cVYRDispatchManager::HidePylons(Uint32 type)
{
    // A request for a type that is not on show changes nothing.
    if (type != mShownType)
        return false;
    // Pylons of running dispatches are not in this list, so they stay.
    _ClearPylons();
    mShownType = kVYRDispatchTypeNone;
    return true;
}

void cVYRDispatchManager::SetSelectedPylon(cIVYRPylonOccupant* pylon)
{
    if (pylon == mpSelectedPylon.get())
        return;
    // The old pylon is set back to standing before the assignment below, which may let go of its
    // last reference.
    if (mpSelectedPylon)
        mpSelectedPylon->SetState(kDispatchPylonStanding);
    mpSelectedPylon = pylon;
    if (pylon)
        pylon->SetState(kDispatchPylonPicked);
}

cIVYRAutomaton* cVYRDispatchManager::GetAutomatonForPylon(cIVYRPylonOccupant* pylon)
{
    for (const cVYRDispatchRecord& record : mRecords)
        if (record.pylon.get() == pylon)
            return record.automaton.get();
    // Null means either that no dispatch holds the pylon or, from the loop above, that its
    // dispatch has no vehicle.
    return nullptr;
}

Uint32 cVYRDispatchManager::CountAvailableUnits(Uint32 type)
{
    cIVYRDispatchSource* source = GetDispatchSource(type);
    if (!source)
        return 0;
    cVYROccupantRefList stations;
    Uint32 available = 0;
    if (source->GetStations(stations))
        for (const auto& station : stations)
        {
            Uint32 mask = 0;
            Uint32 count = 0;
            // Only bits below the count are units: mask binary 1111 with a count of 3 adds 3.
            if (source->GetStationUnits(station.get(), &mask, nullptr, &count))
                available += static_cast<Uint32>(std::popcount(mask & VYRUnitMask(count)));
        }
    VYRReleaseStationList(stations);
    return available;
}

void cVYRDispatchManager::_SetDispatchState(cVYRDispatchRecord& record, Uint32 state)
{
    // Handling an event is the one active state. The messages mark a change between active and
    // not, while the pylon's kind follows each state reported.
    const bool active = state == kVYRDispatchStateHandlingEvent;
    if (active != record.active)
    {
        record.active = active;
        _Post(active ? kMessageTypeDispatchActive : kMessageTypeDispatchInactive, record);
    }
    if (record.pylon)
        record.pylon->SetKind(state);
}

void cVYRDispatchManager::_ReturnPylonToStation(cIVYRDispatchSource* source,
                                                cIVYRPylonOccupant* pylon)
{
    if (!source || !pylon)
        return;
    cIVYROccupant* station = pylon->GetTarget();
    // A pylon that has lost its station has no place to go back to.
    if (!station)
    {
        pylon->Shutdown();
        return;
    }
    Uint32 mask = 0;
    Uint32 first = 0;
    Uint32 count = 0;
    Float32 base[3] = {};
    Float32 step[3] = {};
    if (source->GetStationUnits(station, &mask, &first, &count) &&
        _PylonRow(station, VYRCapUnitCount(count), base, step))
    {
        // The pylon holds 16 bits of its number but first has 32, so only the low byte of the
        // difference is kept, enough for an index below 32. With first 65537, unit 65539 has pylon
        // number 3; the low byte of 3 - 65537 is 2, which gives place 3.
        const Float32 along =
            static_cast<Float32>(static_cast<Uint8>(pylon->GetNumber() - first)) + 1.0f;
        if (cIVYROccupant* occupant = pylon->GetOccupant())
            occupant->SetPosition(base[0] + step[0] * along, base[1] + step[1] * along,
                                  base[2] + step[2] * along);
        pylon->SetKind(kDispatchUnitAtStation);
        pylon->SetState(kDispatchPylonStanding);
    }
    // The pylon may be back in the list already, as when RecallPylon returns it after EndDispatch
    // did; a second entry would shut it down twice.
    if (_DispatchFindPylon(mShownPylons, pylon) == mShownPylons.end())
        mShownPylons.emplace_back(pylon);
}

void cVYRDispatchManager::_ClearPylons()
{
    while (!mShownPylons.empty())
    {
        // The list may hold the last reference, so the shutdown comes before the entry is dropped.
        mShownPylons.back()->Shutdown();
        mShownPylons.pop_back();
    }
}

// Called for any occupant that is removed; one that is no station matches nothing. The station's
// units go with it, so the records are erased without releasing a unit and, unlike in EndDispatch,
// the vehicles are dismissed.
void cVYRDispatchManager::_DropStation(cIVYROccupant* station)
{
    for (auto it = mRecords.begin(); it != mRecords.end();)
    {
        if (it->station.get() != station)
        {
            ++it;
            continue;
        }
        if (it->automaton)
        {
            _RemoveMarker(*it);
            it->automaton->Dismiss(false);
        }
        if (it->pylon)
        {
            // Unpicked before its shutdown, for the same reason as in _EndDispatch.
            if (it->pylon.get() == mpSelectedPylon.get())
                SetSelectedPylon(nullptr);
            it->pylon->Shutdown();
        }
        // The erase gives the next record; stepping on as well would skip one.
        it = mRecords.erase(it);
    }
    // The loop above dealt with units that were out; these pylons stand for the ones still at the
    // station.
    for (auto it = mShownPylons.begin(); it != mShownPylons.end();)
    {
        if ((*it)->GetTarget() != station)
        {
            ++it;
            continue;
        }
        if (it->get() == mpSelectedPylon.get())
            SetSelectedPylon(nullptr);
        (*it)->Shutdown();
        it = mShownPylons.erase(it);
    }
}

void cVYRDispatchManager::_Post(Uint32 message, const cVYRDispatchRecord& record)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> posted = server ? KWCreateMessage(message) : nullptr;
    // Without a message server, or when no message could be made, the event passes unannounced.
    if (!posted)
        return;
    posted->SetData1(record.type);
    posted->SetData2(record.id);
    posted->SetObject2(record.automaton.get());
    server->MessagePost(posted, false);
}

bool cVYRDispatchManager::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageAutomataEvent:
        {
            auto* automaton = message->GetDataAs<cIVYRAutomaton>(1);
            const Uint32 kind = message->GetData2();
            const Uint32 value = message->GetData3();
            // The vehicle reports other events too; those are not handled here.
            if (!automaton ||
                (kind != kVYRAutomataEventDispatchEnded && kind != kVYRAutomataEventCategoryCode))
                return false;
            const auto it = std::find_if(mRecords.begin(), mRecords.end(),
                                         [automaton](const cVYRDispatchRecord& r)
                                         { return r.automaton.get() == automaton; });
            // A vehicle drives on after its dispatch has ended, so its later events find no
            // record.
            if (it == mRecords.end())
                return true;
            if (kind == kVYRAutomataEventCategoryCode)
            {
                _SetDispatchState(*it, value);
                // Reaching the station ends the dispatch once the state is passed on. The
                // dispatch-ended event skips the state and goes straight to the end below.
                if (value != kVYRDispatchStateAtStation)
                    return true;
            }
            EndDispatch(it->id);
            return true;
        }
        case kVYRMessageRemoveOccupant:
            _DropStation(message->GetDataAs<cIVYROccupant>(1));
            return true;
        case kMessageTypeDisasterPeriodEnded:
            for (const cVYRDispatchRecord& record : mRecords)
                if (record.automaton)
                    // The kinds' hook for the end of a disaster period.
                    record.automaton->KindHook29();
            return true;
        case kVYRMessageViewZRChange3:
            // The markers are missing before init and after shutdown.
            if (mpMarkers)
                mpMarkers->RebuildAllMarkers();
            return true;
        default:
            return true;
    }
}

// Read takes the values back in this same order, so a change here needs the same change there and
// in the version. Marker handles are left out, since init makes new ones.
bool cVYRDispatchManager::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteUint32(static_cast<Uint32>(mRecords.size()));
    for (const cVYRDispatchRecord& record : mRecords)
    {
        stream.WriteSint32(static_cast<Sint32>(record.type));
        stream.WriteUint32(record.id);
        stream.WriteUint32(record.unitNumber);
        stream.WriteUint8(record.active ? 1 : 0);
        VYRWriteTriple(stream, record.target);
        VYRWriteObjectRef(stream, record.station.get());
        VYRWriteObjectRef(stream, record.automaton.get());
        VYRWriteObjectRef(stream, record.pylon.get());
    }
    // Saved so that dispatches made after a load do not repeat the id of one still running.
    stream.WriteUint32(mLastId);
    VYRWriteObjectRef(stream, mpSelectedPylon.get());
    VYRWriteList(stream, mShownPylons);
    stream.WriteUint32(mShownType);
    return !stream.IsFailed();
}

bool cVYRDispatchManager::Read(cIKWReadStream& stream)
{
    // Set before the first check, so init tidies up even after a load that broke off halfway.
    mbLoaded = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    Uint32 count = 0;
    // A record takes at least 37 bytes, so a count of 10 is accepted only with 370 bytes left.
    // This keeps a damaged count from filling memory.
    if (!VYRReadRecordCount(stream, count, kDispatchRecordBytes, "cVYRDispatchManager::Read"))
        return false;
    // The single reads are not checked; a failed stream stops the loop, and the function then
    // gives false.
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        cVYRDispatchRecord record;
        Sint32 type = 0;
        Uint8 active = 0;
        stream.ReadSint32(&type);
        stream.ReadUint32(&record.id);
        stream.ReadUint32(&record.unitNumber);
        stream.ReadUint8(&active);
        VYRReadTriple(stream, record.target);
        VYRReadRef(stream, kVYROccupantIID, record.station);
        VYRReadRef(stream, kVYRAutomatonIID, record.automaton);
        VYRReadRef(stream, kVYRPylonOccupantIID, record.pylon);
        record.type = static_cast<Uint32>(type);
        record.active = active != 0;
        mRecords.push_back(std::move(record));
    }
    stream.ReadUint32(&mLastId);
    // The picked and shown pylons have to be read although init drops them, or the values after
    // them would be taken from the wrong place.
    VYRReadRef(stream, kVYRPylonOccupantIID, mpSelectedPylon);
    // The count is used again here, now for the list of shown pylons.
    if (!VYRReadRecordCount(stream, count, kDispatchReferenceBytes, "cVYRDispatchManager::Read"))
        return false;
    // A reference that cannot be read ends the record, which would else read nothing for each
    // of a count of millions.
    if (!VYRReadNamedRefs(stream, kVYRPylonOccupantIID, count, mShownPylons))
        return false;
    stream.ReadUint32(&mShownType);
    return !stream.IsFailed();
}
