/*
 * Keeps a city's ambient sound in step with what is near the listener and with what happens to
 * occupants, lots and automata. Two paths run side by side. On idle calls it walks the cells
 * around the look-at point in short time slices, feeding occupants and cells to the ambience
 * layers, and runs the clock-driven schedules. Messages meanwhile start, stop or move sounds tied
 * to one object by posting events to the sound event service. Those sounds are addressed by
 * handles computed from the object's address, so starting and stopping code must derive the handle
 * in the same way. Service start-up must come before city start-up, and idle work does nothing
 * until the city is set up.
 */
#include "audio/ambience/cVYRAudioAmbienceManager.h"

#include "advisors/cIVYR24HourClock.h"
#include "app/VYRAppMessages.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "audio/ambience/cIVYRAudioFilter.h"
#include "audio/ambience/cVYRAudioAmbienceLayer.h"
#include "audio/ambience/cVYRAudioFilters.h"
#include "audio/cISndEventMessage.h"
#include "audio/cISndEventService.h"
#include "audio/cISndGridPlayer.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioListener.h"
#include "automata/cIVYRAutomaton.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cVYROccupantTypesFilter.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRZoneDeveloper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

namespace
{
constexpr Uint32 kManagerTuningInstance = 0x6a359c5c;
constexpr Uint32 kManagerRadiiProperty = 0x0a36f410;
constexpr Uint32 kManagerLayersProperty = 0x2a3ff8cd;
constexpr Float32 kManagerDefaultRadius = 70.0f;
// Also the number of radii that must exist, because the zoom index is clamped to 0 through 4 and
// then used directly as an array index.
constexpr Uint32 kManagerZoomCount = 5;
// Time budget in microseconds for one _ScanStep call; a pass that needs more is continued on later
// idle calls.
constexpr Uint64 kManagerSliceMicros = 1000;

constexpr Uint32 kNoAmbienceProperty = 0x029244db;
constexpr Uint32 kLoopingSoundProperty = 0x6a36afac;
constexpr Uint32 kInsertionSoundProperty = 0xc9b93a56;
constexpr Uint32 kScheduleTimesProperty = 0x6a36afab;
constexpr Uint32 kOneShotSoundProperty = 0x0a36afa2;
constexpr Uint32 kIntervalSoundProperty = 0x2a53be13;
constexpr Uint32 kParcelNormalSoundProperty = 0xca19d7ca;
constexpr Uint32 kParcelDistressedSoundProperty = 0x0a4c13cb;
constexpr Uint32 kParcelPowerSoundProperty = 0x4a4c132e;
constexpr Uint32 kIntersectionSoundProperty = 0xaa87817a;

constexpr Uint32 kManagerExemplarChanged = 0xc53d10aa;
// Flag word sent with a start event. The insertion sound is the one start that passes 0 instead.
constexpr Uint32 kManagerFollowsPause = 1;
constexpr Uint32 kScheduleOneShot = 0;
constexpr Uint32 kScheduleIntervals = 1;

// Init subscribes and Shutdown unsubscribes by walking this same table, so the two stay matched. A
// type added here also needs a case in DoMessage, which returns false for types it does not know.
constexpr Uint32 kManagerMessages[] = {
    kVYRMessagePostCityInit,
    kVYRMessagePreCityShutdown,
    kMessageListenerPosChanged,
    kVYRMessageInsertOccupant,
    kVYRMessageMoveOccupant,
    kVYRMessageRemoveOccupant,
    kMessageConditionChanged,
    kMessageStateChanged,
    kVYRMessageAutomataEvent,
    kManagerExemplarChanged,
    kVYRMessageAutomatonApprochingIntersection,
    kMessageTypeAppGainLoseFocus,
};

// Occupant types offered to the layers during the area scan.
constexpr Uint32 kScanTypes[] = {0x897f7ec2, 0x278128a0, 0x480e6151, 0x74758926,
                                 0xa823821e, 0xc772bf98, 0xc7cc75f1};
// Subset of the scan types gathered once by _CityInit, so that occupants already standing when the
// city loads get counted and scheduled without an insert message.
constexpr Uint32 kRegisteredTypes[] = {0x278128a0, 0xa823821e, 0xc7cc75f1};

cVYRAudioAmbienceManager* gAmbienceManager = nullptr;

// The low 32 bits of the address serve as the identity. It is stable while the object lives, so a
// handle can be recomputed later from the occupant and sound id instead of being stored.
Uint32 OccupantIdentity(cIVYROccupant* occupant)
{
    return static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(occupant));
}

const cIKWPropertyHolder* ManagerProperties(cIVYROccupant* occupant)
{
    return occupant ? occupant->GetPropertyHolder() : nullptr;
}

// Tests presence, not value: a bool property that is present but false still counts. NoAmbience
// below is the test that reads the value.
bool ManagerHas(cIVYROccupant* occupant, Uint32 property)
{
    const cIKWPropertyHolder* set = ManagerProperties(occupant);
    return set && set->HasProperty(property);
}

bool ManagerUint32(cIVYROccupant* occupant, Uint32 property, Uint32& out)
{
    return GetPropertyUint32(ManagerProperties(occupant), property, out);
}

bool NoAmbience(cIVYROccupant* occupant)
{
    bool value = false;
    return GetPropertyBool(ManagerProperties(occupant), kNoAmbienceProperty, value) && value;
}

// Returns null when the occupant is null or is not an automaton, so callers can use it as a test.
// The result carries no reference and must not be released or kept beyond the occupant's life.
cIVYRAutomaton* AutomatonOf(cIVYROccupant* occupant)
{
    cIVYRAutomaton* automaton = nullptr;
    if (!occupant ||
        !occupant->QueryInterface(kVYRAutomatonIID, reinterpret_cast<void**>(&automaton)))
        return nullptr;
    // The occupant keeps the object alive; the caller borrows it.
    automaton->Release();
    return automaton;
}

// Carries the layer list through the void pointer of the occupant callback. It lives on the stack
// of _ScanStep, so it is valid only while that enumeration call runs.
struct sManagerScanContext
{
    cVYRAudioAmbienceManager* manager;
    std::list<cKWRefPtr<cVYRAudioAmbienceLayer>>* layers;
    bool scapes;
};
} // namespace

// Gives 0 when no manager is initialised, and clamps a negative count to 0 so that the cast cannot
// turn it into a huge unsigned number.
Uint32 VYRGetAmbienceIndustryCount()
{
    return gAmbienceManager ? static_cast<Uint32>(std::max(gAmbienceManager->GetIndustryCount(), 0))
                            : 0;
}

// The radii are filled at construction so that _UpdateListeningArea has five entries to index even
// if the tuning exemplar is never found.
cVYRAudioAmbienceManager::cVYRAudioAmbienceManager()
    : mAreaRadii(kManagerZoomCount, kManagerDefaultRadius)
{
}

cVYRAudioAmbienceManager::~cVYRAudioAmbienceManager()
{
    Shutdown();
    if (gAmbienceManager == this)
        gAmbienceManager = nullptr;
}

cIKWUnknown* cVYRAudioAmbienceManager::Create()
{
    // The nothrow form makes a failed allocation come back as null. The cast to cIKWSystemService
    // picks the same base that QueryInterface hands out, so both yield the same pointer.
    return static_cast<cIKWSystemService*>(new (std::nothrow) cVYRAudioAmbienceManager());
}

bool cVYRAudioAmbienceManager::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // A successful query adds a reference that the caller must release; a refused one sets the
    // output to null and adds nothing.
    if (iid == 1 || iid == kKWSystemServiceIID || iid == kVYRAudioAmbienceManagerClassID)
        *out = static_cast<cIKWSystemService*>(this);
    else
    {
        *out = nullptr;
        return false;
    }
    AddRef();
    return true;
}

Uint32 cVYRAudioAmbienceManager::Release()
{
    // A count of 1 or 0 destroys the object, so a Release on an object that was never referenced
    // also deletes it.
    if (mRefCount < 2)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cVYRAudioAmbienceLayer* cVYRAudioAmbienceManager::GetLayer(Uint32 i) const
{
    // Walks the list while counting i down: for i = 2 two layers are passed and the third is
    // returned. An index past the end gives null. The index follows mLayers, which can be shorter
    // than mLayerIds because layers that fail to initialise are left out.
    for (const auto& layer : mLayers)
        if (i-- == 0)
            return layer;
    return nullptr;
}

Uint64 cVYRAudioAmbienceManager::_Micros() const
{
    // A clock function set in mClock replaces the system clock, which lets the caller control
    // time. The fallback is the steady clock, so differences between two readings do not go
    // negative when the wall clock is changed.
    if (mClock)
        return mClock();
    return static_cast<Uint64>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// ---- Service

bool cVYRAudioAmbienceManager::Init()
{
    // Either flag counts as success, so a nested call made from AddSystemService returns at once
    // and leaves the registration to the outer call.
    if (mbInitialised || mbStarting)
        return true;
    // A framework that has started its services starts a newly added one at once, which would
    // run this again inside itself and register everything twice.
    mbStarting = true;
    cKWFrameWork* frameWork = KWFrameWork();
    if (frameWork)
        frameWork->AddSystemService(this);
    mbStarting = false;
    // Both services are required and Init fails without them. The message server further down is
    // optional: without it Init still succeeds, but no messages are subscribed.
    if (!KWGetSystemService(kAudioScapeManagerSystemServiceID, kVYRAudioScapeManagerIID,
                            mpScapes) ||
        !KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, mpEvents))
        return false;
    mpEvents->AddEventHandler(this);
    cKWRefPtr<cIKWMessageServer> messages;
    if (KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, messages))
        for (Uint32 type : kManagerMessages)
            messages->AddTarget(this, type);
    // mpIndustry is a second interface on the object that mpIndustryFilter owns. Its own reference
    // is dropped straight after the query, so it is valid only as long as mpIndustryFilter holds
    // the object.
    cIKWCOM* com = KWGetCOM();
    if (!com ||
        !com->GetClassObject(kVYRAudioFilterOccupantIndustryClassID, kVYRAudioFilterIID,
                             mpIndustryFilter.AsPPVoid()) ||
        !mpIndustryFilter ||
        !mpIndustryFilter->QueryInterface(kVYRAudioOccupantFilterIID,
                                          reinterpret_cast<void**>(&mpIndustry)))
        return false;
    mpIndustry->Release();
    // Sets the base for the elapsed time, so the first idle call does not measure from zero.
    mFrameStart = _Micros();
    mbCityActive = true;
    mbInitialised = true;
    gAmbienceManager = this;
    return true;
}

bool cVYRAudioAmbienceManager::Shutdown()
{
    if (!mbInitialised)
        return true;
    // Cleared first, so a second call, including the one from the destructor, finds nothing left
    // to do.
    mbInitialised = false;
    // The city goes down first, while the services it was built on are still held. This also takes
    // the manager off the idle list.
    if (mbCityInitialised)
        _CityShutdown();
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveSystemService(this);
    if (mpEvents)
        mpEvents->RemoveEventHandler(this);
    cKWRefPtr<cIKWMessageServer> messages;
    if (KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, messages))
        for (Uint32 type : kManagerMessages)
            messages->RemoveTarget(this, type);
    for (auto& layer : mLayers)
        layer->Shutdown();
    mLayers.clear();
    mSchedules.clear();
    mpScapes.Reset();
    mpEvents.Reset();
    // The borrowed pointer is cleared before the filter that keeps its object alive is released.
    mpIndustry = nullptr;
    mpIndustryFilter.Reset();
    if (gAmbienceManager == this)
        gAmbienceManager = nullptr;
    return true;
}

// ---- City

void cVYRAudioAmbienceManager::_ReadTuning()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    // If the exemplar cannot be loaded, the radii and layer ids already held stay as they are.
    if (!resources ||
        !resources->GetResource(cKWPersistResourceKey(kVYRAmbienceTuningType,
                                                      kVYRAmbienceTuningGroup,
                                                      kManagerTuningInstance),
                                kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    if (!GetPropertyFloat32Array(set, kManagerRadiiProperty, mAreaRadii))
        mAreaRadii.assign(kManagerZoomCount, kManagerDefaultRadius);
    // A shorter list leaves the closer zoom levels at the default radius.
    if (mAreaRadii.size() < kManagerZoomCount)
        mAreaRadii.resize(kManagerZoomCount, kManagerDefaultRadius);
    // Cleared first so that a tuning set without the layer property yields no layers instead of
    // the previous ones. When tuning is read again in a running city, the new ids wait for the
    // next _CityInit, since only that builds layers; new radii apply at the next listening area
    // update.
    mLayerIds.clear();
    GetPropertyUint32Array(set, kManagerLayersProperty, mLayerIds);
}

void cVYRAudioAmbienceManager::_CreateAmbienceLayers()
{
    Uint32 level = 0;
    cIKWUnknown* application = KWGetApplication();
    cIVYRApp* app = nullptr;
    // The starting level is the preference value, or 0 when effect sounds are switched off or the
    // application has no preferences. Only when there is no application to ask does it fall back
    // to 1024.
    if (application && KWQuery(application, kVYRAppIID, &app))
    {
        app->Release();
        if (const cVYRPreferences* preferences = app->GetPreferences())
            level = preferences->GetEffectSoundsOn() ? preferences->GetEffectSoundLevel() : 0;
    }
    else
        level = 1024;
    for (Uint32 id : mLayerIds)
    {
        cKWRefPtr<cVYRAudioAmbienceLayer> layer(new cVYRAudioAmbienceLayer(id));
        // A layer that fails to initialise is shut down and skipped, so one bad id does not stop
        // the others and mLayers holds only initialised layers.
        if (!layer->Init())
        {
            layer->Shutdown();
            continue;
        }
        layer->SetMasterLevel(level);
        mLayers.push_back(layer);
    }
}

void cVYRAudioAmbienceManager::_CityInit()
{
    // A second city start without a shutdown in between tears the old one down first, so layers
    // are not doubled and the idle service is removed before it is added again.
    if (mbCityInitialised)
        _CityShutdown();
    _ReadTuning();
    _CreateAmbienceLayers();
    mpOccupants = VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    const cIVYRCity* city = VYRGetCity();
    if (mpOccupants && city)
    {
        // Bounds are stored as minimum x, minimum z, maximum x, maximum z, taken from the first
        // and the last cell. A city of 64 cells per side uses cells 0 and 63.
        mpOccupants->CellToWorld(0, 0, mCityBounds[0], mCityBounds[1]);
        mpOccupants->CellToWorld(city->GetCellCountX() - 1, city->GetCellCountZ() - 1,
                                 mCityBounds[2], mCityBounds[3]);
    }
    // Must be set before the next call, because _UpdateListeningArea returns at once while it is
    // false.
    mbCityInitialised = true;
    _UpdateListeningArea();
    cKWRefPtr<cVYROccupantTypesFilter> scanFilter(new cVYROccupantTypesFilter());
    scanFilter->GetTypes().assign(std::begin(kScanTypes), std::end(kScanTypes));
    mpTypeFilter = static_cast<cIVYROccupantFilter*>(scanFilter.get());
    mBlocks.Reset(true);
    mScanState = 0;
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->AddIdleService(this);
    // A reload counts every building again.
    mIndustryCount = 0;
    if (mpOccupants)
    {
        cKWRefPtr<cVYROccupantTypesFilter> existing(new cVYROccupantTypesFilter());
        existing->GetTypes().assign(std::begin(kRegisteredTypes), std::end(kRegisteredTypes));
        // Occupants are collected with references first and inserted afterwards, so _Insert, which
        // may start sounds and look up lots, does not run inside the occupant manager's
        // enumeration.
        std::vector<cKWRefPtr<cIVYROccupant>> found;
        mpOccupants->EnumerateOccupantsInBuckets(
            [](cIVYROccupant* occupant, void* context)
            {
                static_cast<std::vector<cKWRefPtr<cIVYROccupant>>*>(context)->emplace_back(
                    occupant);
                return true;
            },
            &found, nullptr, nullptr, static_cast<cIVYROccupantFilter*>(existing.get()));
        // Registering mode counts and schedules the occupant and applies its lot's condition
        // sounds, but does not start looping or insertion sounds.
        for (const auto& occupant : found)
            _Insert(occupant, true);
    }
    mbCityActive = true;
}

void cVYRAudioAmbienceManager::_CityShutdown()
{
    // Both flags drop first, so an idle call or a listener message that arrives during the
    // teardown returns without touching layers or occupants.
    mbCityActive = false;
    mbCityInitialised = false;
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveIdleService(this);
    for (auto& layer : mLayers)
        layer->Shutdown();
    mLayers.clear();
    mpOccupants.Reset();
    mpTypeFilter.Reset();
}

void cVYRAudioAmbienceManager::_UpdateListeningArea()
{
    // Without a city the area has no cells to be converted to.
    if (!mbCityInitialised || !mpOccupants)
        return;
    // The slot holds a plain unknown pointer and the casts are unchecked, so whatever sits in the
    // listener slot must be a cVYRAudioListener. With an empty slot the last known look-at point
    // and position are used.
    if (const cVYRAudioListener* listener =
            []
        {
            cIKWUnknown* held =
                GetAudioModuleDirector()->GetSlot(cVYRAudioCOMDirector::kListenerSlot);
            return held ? static_cast<cVYRAudioListener*>(static_cast<cIKWMessageTarget*>(held))
                        : nullptr;
        }())
    {
        std::copy(listener->GetLookAt(), listener->GetLookAt() + 3, mLookAt);
        std::copy(listener->GetPosition(), listener->GetPosition() + 3, mListener);
    }
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    const Sint32 zoom = std::clamp<Sint32>(view ? view->zoomIndex : 0, 0, kManagerZoomCount - 1);
    const Float32 r = mAreaRadii[static_cast<std::size_t>(zoom)];
    // A square of side 2r around the look-at point, clipped to the city. With x = 100, z = 30, r =
    // 70 and bounds 0 to 1000, it spans x 30 to 170 and z 0 to 100.
    Float32 area[4] = {
        std::max(mLookAt[0] - r, mCityBounds[0]), std::max(mLookAt[2] - r, mCityBounds[1]),
        std::min(mLookAt[0] + r, mCityBounds[2]), std::min(mLookAt[2] + r, mCityBounds[3])};
    // When the look-at point lies more than r outside the city, clipping leaves a minimum above
    // its maximum. The area then collapses to the origin rather than being passed on inverted.
    if (area[0] > area[2] || area[1] > area[3])
        std::fill(area, area + 4, 0.0f);
    std::copy(area, area + 4, mListeningArea);
    Sint32 cells[4] = {};
    mpOccupants->WorldToCell(area[0], area[1], cells[0], cells[1]);
    mpOccupants->WorldToCell(area[2], area[3], cells[2], cells[3]);
    const cIVYRCity* city = VYRGetCity();
    cells[0] = std::max(cells[0], 0);
    cells[1] = std::max(cells[1], 0);
    if (city)
    {
        cells[2] = std::min(cells[2], city->GetCellCountX() - 1);
        cells[3] = std::min(cells[3], city->GetCellCountZ() - 1);
    }
    // Rounds down to an even cell because the scan works in blocks of two by two. Cell 7 becomes
    // 6, OnIdle halves that to block 3, and _ScanStep expands block 3 back to cells 6 and 7.
    for (int i = 0; i < 4; ++i)
        mListeningCells[i] = cells[i] & ~1;
}

// ---- Frame

bool cVYRAudioAmbienceManager::OnIdle(Uint32)
{
    if (!mbCityActive || !mbCityInitialised)
        return true;
    const Uint64 now = _Micros();
    const Uint32 elapsedMs = static_cast<Uint32>((now - mFrameStart) / 1000);
    mFrameStart = now;
    // Runs before the state switch, so schedules keep going even while the scan is suspended by
    // lost focus.
    _RunSchedules();
    // States 0 and 1 begin a pass, 2 scans and may last many idle calls, 3 closes the pass and
    // returns to 1. State 4, set by _Focus, matches no case and so suspends the scan. The
    // fall-throughs let a small area finish in a single call.
    switch (mScanState)
    {
        case 0:
        case 1:
            // The rectangle is taken when a pass begins. If the listener moves in the middle of
            // it, the new cells are used from the next pass on.
            mBlocks.SetRect(mListeningCells[0] >> 1, mListeningCells[1] >> 1,
                            mListeningCells[2] >> 1, mListeningCells[3] >> 1);
            mBlocks.Reset(false);
            for (auto& layer : mLayers)
                layer->BeginScan(reinterpret_cast<const Float32(&)[4]>(mListeningArea));
            mScanState = 2;
            [[fallthrough]];
        case 2:
            // False means the time slice ran out. The state stays at 2, and mBlocks keeps its
            // place for the next idle call.
            if (!_ScanStep(elapsedMs))
                break;
            mScanState = 3;
            [[fallthrough]];
        case 3:
            for (auto& layer : mLayers)
                layer->EndScan();
            mScanState = 1;
            break;
        default:
            break;
    }
    return true;
}

bool cVYRAudioAmbienceManager::_ScanStep(Uint32 elapsedMs)
{
    const Uint64 start = _Micros();
    bool complete = false;
    // The budget is checked before each block, not inside one, so a step can overrun by the cost
    // of one block. If the last block uses up the time, completion is reported on the following
    // call.
    while (_Micros() - start < kManagerSliceMicros)
    {
        Sint32 bx = 0;
        Sint32 bz = 0;
        if (!mBlocks.Next(bx, bz))
        {
            complete = true;
            break;
        }
        if (mpOccupants && mpScapes)
        {
            // Corners are inclusive: block (3, 5) covers cells 6 to 7 in x and 10 to 11 in z.
            const Sint32 minimum[2] = {2 * bx, 2 * bz};
            const Sint32 maximum[2] = {2 * bx + 1, 2 * bz + 1};
            sManagerScanContext context{this, &mLayers, true};
            mpOccupants->ForEachOccupantInCellRect(
                [](cIVYROccupant* occupant, void* raw)
                {
                    auto* scan = static_cast<sManagerScanContext*>(raw);
                    if (occupant->TestFlags(4))
                        for (auto& layer : *scan->layers)
                            layer->TestOccupant(occupant);
                    return true;
                },
                &context, minimum, maximum, mpTypeFilter);
        }
        const Sint32 cells[4][2] = {
            {2 * bx, 2 * bz}, {2 * bx + 1, 2 * bz}, {2 * bx, 2 * bz + 1}, {2 * bx + 1, 2 * bz + 1}};
        for (const auto& cell : cells)
            for (auto& layer : mLayers)
                layer->TestCell(cell[0], cell[1]);
    }
    // Runs on each step, not just at the end of a pass, so sounds keep updating with the elapsed
    // time while a long pass is still under way.
    for (auto& layer : mLayers)
        layer->UpdateSounds(elapsedMs, mLookAt, mListener);
    return complete;
}

// Time of day as fractional hours, the unit of the schedule lists: 14:30 gives 14.5. Without a
// clock it gives 0.
Float32 cVYRAudioAmbienceManager::_Now()
{
    const auto* clock = VYRGetCachedCitySubsystemAs<cIVYR24HourClock>(kVYRSubsystem24HourClock);
    return clock ? static_cast<Float32>(clock->GetHour()) +
                       static_cast<Float32>(clock->GetMinute()) / 60.0f
                 : 0.0f;
}

void cVYRAudioAmbienceManager::_RunSchedules()
{
    const Float32 now = _Now();
    for (sSchedule& entry : mSchedules)
    {
        const std::size_t n = entry.times.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            const Float32 t = entry.times[i];
            // The entry after the last one is the first, so the list forms a closed ring over the
            // day. In interval mode even positions switch on and odd ones off: {6, 22} plays from
            // 6 to 22 and is silent from 22 to 6.
            const Float32 next = entry.times[(i + 1) % n];
            const bool on = i % 2 == 0;
            if (entry.mode == kScheduleOneShot)
            {
                // Fires when the clock has crossed t since the previous run. With last = 7.9 and
                // now = 8.1 an entry at 8.0 plays; on the next run last is 8.1, so it does not
                // repeat. In this mode each entry is a trigger, whether its position is even or
                // odd.
                if (entry.last < t && t <= now)
                {
                    // A fresh handle per shot, so it does not cut off or move another sound of the
                    // same occupant.
                    const Uint32 handle = NewAudioHandle();
                    Float32 position[3];
                    entry.occupant->GetPosition(position);
                    _Post(kSndEventStartSound, entry.soundId, handle, kManagerFollowsPause, 0);
                    _PostPosition(handle, position);
                }
                continue;
            }
            // The first form handles an interval that crosses midnight: from 22 to 6, both 23 and
            // 3 are inside. A list with a single time gives next equal to t, which is an empty
            // interval, so it starts nothing.
            const bool inside = next < t ? (now >= t || now < next) : (t <= now && now < next);
            Uint32 sound = 0;
            if (!inside || !ManagerUint32(entry.occupant, kIntervalSoundProperty, sound))
                continue;
            // The playing flag turns a condition that holds for hours into one start and one stop.
            if (on && !entry.playing)
            {
                _StartOccupantSound(entry.occupant, sound, kManagerFollowsPause);
                entry.playing = true;
            }
            else if (!on && entry.playing)
            {
                _StopOccupantSound(entry.occupant, sound);
                entry.playing = false;
            }
        }
        entry.last = now;
    }
}

// ---- Occupants

void cVYRAudioAmbienceManager::_AddSchedule(cIVYROccupant* occupant, Uint32 soundId,
                                            const std::vector<Float32>& times, Uint32 mode)
{
    if (!occupant->TestFlags(5) || occupant->TestFlags(16))
        return;
    sSchedule entry;
    entry.occupant = occupant;
    entry.soundId = soundId;
    entry.times = times;
    entry.mode = mode;
    // Starting from the current time keeps entries that have already passed from firing at once: a
    // schedule added at 14.5 does not play its 8.0 entry on the next run.
    entry.last = _Now();
    mSchedules.push_back(entry);
}

void cVYRAudioAmbienceManager::_RemoveSchedule(cIVYROccupant* occupant, Uint32 mode)
{
    // Removes the first entry that matches both occupant and mode, then returns, because erasing
    // ends the use of the iterator. Only interval entries set the playing flag, so one-shot sounds
    // are not stopped here.
    for (auto it = mSchedules.begin(); it != mSchedules.end(); ++it)
        if (it->occupant == occupant && it->mode == mode)
        {
            if (it->playing)
                _StopOccupantSound(occupant, it->soundId);
            mSchedules.erase(it);
            return;
        }
}

void cVYRAudioAmbienceManager::_Insert(cIVYROccupant* occupant, bool registering)
{
    if (!registering && NoAmbience(occupant))
        return;
    // The same filter decides the decrement in _Remove, so an occupant's answer has to stay the
    // same between insertion and removal for the count to balance.
    if (mpIndustry && mpIndustry->Evaluate(occupant))
        ++mIndustryCount;
    Uint32 sound = 0;
    if (!registering && ManagerUint32(occupant, kLoopingSoundProperty, sound))
        _StartOccupantSound(occupant, sound, kManagerFollowsPause);
    std::vector<Float32> times;
    // One list of times serves both modes, and an occupant with both sound properties gets two
    // schedules.
    if (GetPropertyFloat32Array(ManagerProperties(occupant), kScheduleTimesProperty, times))
    {
        if (ManagerUint32(occupant, kOneShotSoundProperty, sound))
            _AddSchedule(occupant, sound, times, kScheduleOneShot);
        if (ManagerUint32(occupant, kIntervalSoundProperty, sound))
            _AddSchedule(occupant, sound, times, kScheduleIntervals);
    }
    if (!registering && ManagerUint32(occupant, kInsertionSoundProperty, sound))
        _StartOccupantSound(occupant, sound, 0);
    if (ManagerHas(occupant, kParcelNormalSoundProperty) ||
        ManagerHas(occupant, kParcelDistressedSoundProperty) ||
        ManagerHas(occupant, kParcelPowerSoundProperty))
    {
        const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        // Passing -1 for both makes _ParcelCondition read the lot's current condition and rules
        // out the power sound, which needs an old condition of 1. It updates the sounds of the
        // whole lot, not just of this occupant.
        if (cIVYRLot* lot = lots ? lots->GetLotAtOccupant(occupant) : nullptr)
            _ParcelCondition(lot, -1, -1);
    }
}

void cVYRAudioAmbienceManager::_Remove(cIVYROccupant* occupant)
{
    if (NoAmbience(occupant))
        return;
    if (mpIndustry && mpIndustry->Evaluate(occupant))
        --mIndustryCount;
    // The stop events are posted without knowing which of these sounds is playing; the handle is
    // recomputed from the occupant and each sound id.
    for (Uint32 property :
         {kParcelDistressedSoundProperty, kParcelNormalSoundProperty, kLoopingSoundProperty})
    {
        Uint32 sound = 0;
        if (ManagerUint32(occupant, property, sound))
            _StopOccupantSound(occupant, sound);
    }
    if (ManagerHas(occupant, kOneShotSoundProperty))
        _RemoveSchedule(occupant, kScheduleOneShot);
    if (ManagerHas(occupant, kIntervalSoundProperty))
        _RemoveSchedule(occupant, kScheduleIntervals);
}

void cVYRAudioAmbienceManager::_Move(cIVYROccupant* occupant)
{
    if (NoAmbience(occupant))
        return;
    Float32 position[3];
    occupant->GetPosition(position);
    for (Uint32 property : {kLoopingSoundProperty, kParcelNormalSoundProperty})
    {
        Uint32 sound = 0;
        // Only the position of the handle is updated; no sound is started here.
        if (ManagerUint32(occupant, property, sound))
            _PostPosition(OccupantIdentity(occupant) + sound, position);
    }
}

bool cVYRAudioAmbienceManager::_StartOccupantSound(cIVYROccupant* occupant, Uint32 soundId,
                                                   Uint32 flags)
{
    if (!occupant || !occupant->TestFlags(5) || NoAmbience(occupant))
        return false;
    // Occupants that are automata also get this manager as a listener; _StopOccupantSound removes
    // it again.
    if (cIVYRAutomaton* automaton = AutomatonOf(occupant))
        automaton->AddListener(this);
    if (!mpEvents)
        return false;
    // Unsigned addition that may wrap. The stop, move and automaton code use the same sum, so
    // changing the formula here means changing it there too.
    const Uint32 handle = OccupantIdentity(occupant) + soundId;
    Float32 position[3];
    occupant->GetPosition(position);
    // The start goes first and introduces the handle; the position event then refers to that
    // handle.
    _Post(kSndEventStartSound, soundId, handle, flags, 0);
    _PostPosition(handle, position);
    return true;
}

bool cVYRAudioAmbienceManager::_StopOccupantSound(cIVYROccupant* occupant, Uint32 soundId)
{
    if (!occupant)
        return false;
    if (cIVYRAutomaton* automaton = AutomatonOf(occupant))
        automaton->RemoveListener(this);
    _Post(kSndEventStopSound, OccupantIdentity(occupant) + soundId);
    return true;
}

void cVYRAudioAmbienceManager::_ParcelCondition(cIVYRLot* lot, Sint32 oldCondition,
                                                Sint32 newCondition)
{
    if (!lot)
        return;
    // A negative new condition means the caller does not know it, so it is read from the lot.
    if (newCondition < 0)
        newCondition = lot->GetCondition();
    cVYROccupantRefList occupants;
    lot->GetOccupants(occupants);
    for (cIVYROccupant* occupant : occupants)
    {
        cKWRefPtr<cIKWUnknown> face;
        // Only buildings and props that have properties take part; other occupants of the lot are
        // skipped.
        if (!occupant ||
            (!occupant->QueryInterface(kVYRBuildingOccupantIID, face.AsPPVoid()) &&
             !occupant->QueryInterface(kVYRPropOccupantIID, face.AsPPVoid())) ||
            !occupant->GetPropertyHolder())
            continue;
        Uint32 normal = 0;
        Uint32 distressed = 0;
        Uint32 power = 0;
        const bool hasNormal = ManagerUint32(occupant, kParcelNormalSoundProperty, normal);
        const bool hasDistressed =
            ManagerUint32(occupant, kParcelDistressedSoundProperty, distressed);
        const bool hasPower = ManagerUint32(occupant, kParcelPowerSoundProperty, power);
        // Conditions 0, 5 and 6 select the normal sound, 2 and 3 the distressed one, 1 and 4
        // silence both, and other values change nothing. The stop comes before the start: if both
        // properties name the same sound they share a handle, and the reverse order would end in
        // silence.
        switch (newCondition)
        {
            case 0:
            case 5:
            case 6:
                if (hasDistressed)
                    _StopOccupantSound(occupant, distressed);
                if (hasNormal)
                    _StartOccupantSound(occupant, normal, kManagerFollowsPause);
                break;
            case 2:
            case 3:
                if (hasNormal)
                    _StopOccupantSound(occupant, normal);
                if (hasDistressed)
                    _StartOccupantSound(occupant, distressed, kManagerFollowsPause);
                break;
            case 1:
            case 4:
                if (hasNormal)
                    _StopOccupantSound(occupant, normal);
                if (hasDistressed)
                    _StopOccupantSound(occupant, distressed);
                break;
            default:
                break;
        }
        // Plays only on the change from condition 1 to 0, in addition to the normal sound started
        // above.
        if (newCondition == 0 && oldCondition == 1 && hasPower)
            _StartOccupantSound(occupant, power, kManagerFollowsPause);
    }
    // The list filled by the lot is handed back to the occupant manager, so no code may leave this
    // function between GetOccupants and here.
    if (mpOccupants)
        mpOccupants->ReleaseOccupantList(occupants);
}

void cVYRAudioAmbienceManager::_AutomataEvent(cIKWMessage* message)
{
    cIVYRAutomaton* automaton = message->GetDataAs<cIVYRAutomaton>(1);
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    Uint32 sound = 0;
    if (!occupant || !mpEvents || !ManagerUint32(occupant, kLoopingSoundProperty, sound))
        return;
    const Uint32 kind = message->GetData(2);
    const Uint32 detail = message->GetData(3);
    // The same formula as in _StartOccupantSound, so these events act on the looping sound started
    // there.
    const Uint32 handle = OccupantIdentity(occupant) + sound;
    if (kind == 9)
    {
        Float32 position[3];
        automaton->GetPosition(position);
        _PostPosition(handle, position);
        return;
    }
    if ((kind != 12 && kind != 13) || (detail != 16 && detail != 20 && detail != 30))
        return;
    // Kind 12 stops the sound and kind 13 starts it, with one exception: kind 13 with detail 16
    // also stops it while the automaton has a state 16. So 13 with 20 starts, and 13 with 16
    // depends on FindState.
    const bool stop = kind == 12 || (detail == 16 && automaton->FindState(16) != nullptr);
    if (stop)
    {
        _Post(kSndEventStopSound, handle);
        return;
    }
    Float32 position[3];
    occupant->GetPosition(position);
    _Post(kSndEventStartSound, sound, handle, kManagerFollowsPause, 0);
    _PostPosition(handle, position);
}

void cVYRAudioAmbienceManager::_Intersection(cIKWMessage* message)
{
    cKWRefPtr<cIVYRAutomaton> automaton;
    if (!mpEvents || !message->GetObject(2, kVYRAutomatonIID, automaton.AsPPVoid()) || !automaton)
        return;
    Uint32 sound = 0;
    if (!ManagerUint32(automaton->GetOccupant(), kIntersectionSoundProperty, sound))
        return;
    // Unlike the occupant sounds, the handle is the automaton's identity without the sound id.
    const Uint32 handle = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(automaton.get()));
    Float32 position[3];
    automaton->GetPosition(position);
    _Post(kSndEventStartSound, sound, handle, kManagerFollowsPause, 0);
    _PostPosition(handle, position);
}

void cVYRAudioAmbienceManager::_Focus(bool gained)
{
    // State 4 suspends the scan. On regaining focus the scan begins a new pass from the current
    // listening area instead of resuming the interrupted one.
    mScanState = gained ? 1 : 4;
    for (auto& layer : mLayers)
        layer->SetFocusLost(!gained);
}

// ---- Messages and events

bool cVYRAudioAmbienceManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    switch (message->GetType())
    {
        case kVYRMessagePostCityInit:
            _CityInit();
            return true;
        case kVYRMessagePreCityShutdown:
            _CityShutdown();
            return false;
        case kMessageListenerPosChanged:
            _UpdateListeningArea();
            return true;
        case kManagerExemplarChanged:
            _ReadTuning();
            return true;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        case kVYRMessageMoveOccupant:
        {
            // The reference keeps the occupant alive while its sounds are handled, which matters
            // most for the remove message.
            cKWRefPtr<cIVYROccupant> occupant;
            if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant ||
                ManagerHas(occupant, kNoAmbienceProperty))
                return true;
            if (message->GetType() == kVYRMessageInsertOccupant)
                _Insert(occupant, false);
            else if (message->GetType() == kVYRMessageRemoveOccupant)
                _Remove(occupant);
            else
                _Move(occupant);
            return true;
        }
        case kMessageConditionChanged:
        {
            // Data word 1 is the old condition and word 2 the new one; the casts restore the sign,
            // so a negative new value falls back to the lot's own condition.
            cKWRefPtr<cIVYRLot> lot;
            if (message->GetObject(2, kVYRLotIID, lot.AsPPVoid()) && lot)
                _ParcelCondition(lot, static_cast<Sint32>(message->GetData(1)),
                                 static_cast<Sint32>(message->GetData(2)));
            return true;
        }
        case kMessageStateChanged:
            return true;
        case kVYRMessageAutomataEvent:
            _AutomataEvent(message);
            return true;
        case kVYRMessageAutomatonApprochingIntersection:
            _Intersection(message);
            return true;
        case kMessageTypeAppGainLoseFocus:
            _Focus(message->GetData(1) != 0);
            return true;
        default:
            return false;
    }
}

bool cVYRAudioAmbienceManager::HandleEvent(cISndEventMessage* event)
{
    cIKWMessage* message = event ? event->GetMessage() : nullptr;
    if (!message)
        return false;
    const Uint32 id = event->GetEventID();
    // Master volume is passed on to the layers but still reported as not handled. It is dealt with
    // before the object check because it needs no player.
    if (id == kSndEventSetMasterVolume)
    {
        for (auto& layer : mLayers)
            layer->SetMasterLevel(message->GetData(1));
        return false;
    }
    // The remaining events act on a grid player carried as object 2; an event without one is
    // declined.
    cIKWUnknown* object = message->GetObject(2);
    cKWRefPtr<cISndGridPlayer> player;
    if (!object || !object->QueryInterface(kSndGridPlayerIID, player.AsPPVoid()) || !player)
        return false;
    const auto word = [message](Uint32 i) { return message->GetData(i); };
    switch (id)
    {
        case kSndEventScoreFadeOut:
            player->FadeTo(3000, 0, true);
            return true;
        case kSndEventScoreLoad:
            // The three words form the resource key in the order type, group, instance, as in
            // _ReadTuning.
            player->LoadFromResource(cKWPersistResourceKey(word(1), word(2), word(3)));
            return true;
        case kSndEventScoreSetActivity:
            player->SetIntensity(static_cast<Sint32>(word(1)));
            return true;
        case kSndEventScoreClose:
            // Playback is stopped before the player is shut down.
            player->Stop();
            player->Shutdown();
            return true;
        case kSndEventScoreSetVolume:
            player->SetVolume(static_cast<Sint32>(word(1)));
            return true;
        case kSndEventScorePlay:
            // The positioning mode is set before Start, so it already holds when playback begins.
            player->SetHeadRelative(word(1) != 0);
            player->Start();
            return true;
        case kSndEventScoreSetDistances:
            player->SetEmitterDistances(word(1), word(2));
            return true;
        default:
            return false;
    }
}

bool cVYRAudioAmbienceManager::_Post(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4)
{
    // Gives false without an event service, so callers need no check of their own once Shutdown
    // has released it.
    return mpEvents && mpEvents->PostEventData(eventId, d1, d2, d3, d4);
}

bool cVYRAudioAmbienceManager::_PostPosition(Uint32 handle, const Float32 (&position)[3])
{
    // Coordinates travel as whole numbers in unsigned words, truncated toward zero: 12.9 becomes
    // 12, and -3.7 becomes -3, stored as its 32-bit pattern. NaN and infinity become 0, since
    // converting them to an integer is undefined.
    const auto whole = [](Float32 v)
    { return static_cast<Uint32>(static_cast<Sint32>(std::isfinite(v) ? v : 0.0f)); };
    return _Post(kSndEventSetPosition, handle, whole(position[0]), whole(position[1]),
                 whole(position[2]));
}
