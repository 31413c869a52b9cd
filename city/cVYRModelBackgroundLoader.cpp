/*
 * Preloads model resources on a worker thread, cell by cell in a spiral around the view's centre,
 * so that the main thread can build the models with the resources already in memory. NewRequest
 * replaces the current request and wakes the worker, whose passes load the resources of each cell
 * and queue the cell as done. The worker reports through a list of events; DeliverEvents, called
 * on the main thread, refreshes the models of finished cells, pauses or resumes the simulation and
 * suspends an idle worker. Both sides share one state block under one lock, which the worker
 * releases between passes.
 */
#include "city/cVYRModelBackgroundLoader.h"

#include "app/VYRServiceCache.h"
#include "app/cVYRPreferences.h"
#include "automata/cIVYRAutomataManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantAttachment.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRCellSpiralIterator.h"
#include "city/cVYRLinearCurve.h"
#include "city/cVYRModelNeedsLoadingFilter.h"
#include "framework/KWSystemServices.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"
#include "util/PXSystemInfo.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kLoaderTuningType = 0x6534284A;
constexpr Uint32 kLoaderTuningGroup = 0x7A4A8458;
constexpr Uint32 kLoaderTuningBase = 0xB579C20;
constexpr Uint32 kLoaderModelType = 0x5AD0E817;
constexpr Uint32 kLoaderModelGroup = 0xBADB57F1;
constexpr Sint32 kLoaderZoomLevels = 5;
constexpr Uint32 kLoaderStopWait = 2000000;
// Sleeps are in microseconds: a sleep taken from the tuning curve is capped at five seconds, and a
// worker without requests sleeps for one.
constexpr Uint32 kLoaderLongestSleep = 5000000;
constexpr Uint32 kLoaderIdleSleep = 1000000;
// Used when there is no owner to ask. At 1024 pixels the factors below give 170, 91, 46, 20 and 10
// rings for zoom levels 0 to 4.
constexpr Sint32 kLoaderDefaultViewportWidth = 1024;
constexpr Uint32 kLoaderAnyCount = 0xFFFFFFFF;

// Rings of a request per viewport pixel, by zoom level.
constexpr std::array<Float32, kLoaderZoomLevels> kLoaderRingFactors = {
    0.166015625f, 0.0888671875f, 0.044921875f, 0.01953125f, 0.009765625f};

// The order is tied to the data: entry i takes default i and is read from property
// kLoaderTuningBase + 1 + i, so kLoaderPassTime sits at base + 1 and kLoaderPassBudget at base +
// 7. An entry inserted in the middle would shift all later ones.
enum eLoaderCurve : Uint32
{
    kLoaderPassTime,
    kLoaderSleep,
    kLoaderDrainTime,
    kLoaderDrainCells,
    kLoaderOccupiedCost,
    kLoaderEmptyCost,
    kLoaderPassBudget,
    kLoaderCurveCount,
};

// The two times and the sleep are microseconds: passes of about 16 ms, sleeps of about 66 ms
// between them and drains of 0.4 s. The other values are a cell count, the cost of a cell with and
// without occupants, and the budget those costs are taken from.
constexpr std::array<Float32, kLoaderCurveCount> kLoaderCurveDefaults = {16384, 65536, 400000, 100,
                                                                         1,     0.1f,  8};

// The new-request event is queued by NewRequest on the main thread, the others by the worker. All
// are handled in DeliverEvents, in the order they were queued.
enum eLoaderEvent : Uint32
{
    kLoaderEventCellsDone = 0,
    kLoaderEventRequestDone = 1,
    kLoaderEventListEmpty = 2,
    kLoaderEventNewRequest = 3,
    kLoaderEventResume = 4,
};

enum eLoaderPhase : Uint32
{
    kLoaderPhaseNew = 0,
    kLoaderPhaseRunning = 1,
    kLoaderPhaseDone = 2,
};

// A max below its min is raised to the min.
KWRect _LoaderBounds(const KWRect& cells)
{
    return {cells.left, cells.top, std::max(cells.right, cells.left),
            std::max(cells.bottom, cells.top)};
}

// Level 3 while the player drives a vehicle through the city, otherwise the preferences' level
// (0 without them); a level without tuning of its own takes level 0's.
Sint32 _LoaderTuningLevel()
{
    const auto* vehicles =
        VYRGetCachedCitySubsystemAs<cIVYRAutomataManager>(kVYRSubsystemVehicleManager);
    if (vehicles && vehicles->IsDriveToolActive())
        return 3;
    const cVYRPreferences* preferences = VYRGetCachedPreferences();
    return preferences ? preferences->GetValue(cVYRPreferences::kValueModelLoaderTuning) : 0;
}

bool _LoaderZoomValid(Sint32 zoom)
{
    return zoom >= 0 && zoom < kLoaderZoomLevels;
}

} // namespace

// One loading request: the cells it covers and how far it is.
struct cVYRModelBackgroundLoader::sRequest
{
    Uint32 kind = 0;
    Uint32 phase = kLoaderPhaseNew;
    Float32 progress = 0;
    KWRect cells;
    Sint32 centreX = 0;
    Sint32 centreZ = 0;
};

// Everything the worker thread touches. The worker holds a share of it, so that a worker that
// outlives Stop still finds it; all but the two flags are guarded by the lock.
struct cVYRModelBackgroundLoader::sShared
{
    cPXCriticalSection lock;
    std::atomic<bool> stop{false};
    std::atomic<bool> paused{false};

    cKWRefPtr<cOwner> owner;
    cKWRefPtr<cIKWPersistResourceManager> resources;
    cKWRefPtr<cIVYROccupantManager> occupants;
    cKWRefPtr<cVYRModelNeedsLoadingFilter> filter;

    // The open city's simulation driver, held while a fresh request loads; main thread only.
    // The hold is the hidden pause, which the player does not see and which leaves the sounds
    // that follow the player's pause playing.
    cKWRefPtr<cIVYRSimulator> simulator;
    // The pause last asked for, recorded even when there is no simulator to hold.
    bool simulationPaused = false;
    cPXTimer passTimer{cPXTimer::kMicroseconds};
    cPXTimer drainTimer{cPXTimer::kMicroseconds};
    std::list<sRequest> requests;
    Float32 progress = 1;
    std::vector<Uint32> events;
    bool eventsPending = false;
    Sint32 zoom = 0;
    Sint32 rotation = 0;
    // How many rings the request is expected to cover, from viewport width and zoom. Progress
    // divides by rings + 1, so a count of 0 causes no division by zero.
    Sint32 rings = 1;
    cVYRCellSpiralIterator spiral;
    // Cells the worker has finished and the main thread has not yet refreshed. The worker stops
    // adding at cellLimit, so a slow main thread holds the worker back.
    std::deque<std::pair<Sint32, Sint32>> done;
    // Keyed by the resource's address, so each resource is held once however many occupants use
    // it. The references keep preloaded models alive until a new request, a clear or a stop drops
    // them.
    std::unordered_map<const void*, cKWRefPtr<cIKWPersistResource>> held;

    bool loadEnabled = true;
    std::array<cVYRPiecewiseLinearCurve, kLoaderCurveCount> curves;
    std::array<Uint32, kLoaderZoomLevels> marginMinimum = {8, 8, 6, 6, 4};
    std::array<Float32, kLoaderZoomLevels> marginFactor = {0, 0, 0, 0, 0};
    Uint32 cellLimit = 1000;
    Float32 resumeThreshold = 0.7f;
    Sint32 tuningLevel = 0;

    void Push(Uint32 event)
    {
        events.push_back(event);
        eventsPending = true;
    }
    Float32 Curve(eLoaderCurve which, Float32 x) const { return curves[which].Evaluate(x); }
    // The first request's progress, or 0 without one.
    Float32 FirstProgress() const { return requests.empty() ? 0 : requests.front().progress; }
    // Holds or releases the simulation once per change, so that its pause count stays even.
    void SetSimulationPaused(bool pause)
    {
        if (pause != simulationPaused && simulator)
        {
            if (pause)
                simulator->HiddenPause();
            else
                simulator->HiddenUnpause();
        }
        simulationPaused = pause;
    }
    // A stopped loader leaves the simulation running.
    void ReleaseSimulation()
    {
        SetSimulationPaused(false);
        simulator.Reset();
    }
    void DropLoadState()
    {
        held.clear();
        done.clear();
    }
    void StartSpiral(const sRequest& request)
    {
        const KWRect bounds = _LoaderBounds(request.cells);
        spiral.SetBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
        spiral.SetPositiveFirst(true);
        spiral.Start(request.centreX, request.centreZ);
    }

    void LoadTuning(Sint32 level);
    Uint32 Run();
    bool CellPass(sRequest& request, Float32& budget);
    void Preload(cIVYROccupant* occupant);
    void CellOccupants(Sint32 x, Sint32 z, cVYROccupantRefList& list);
};

// Every value is reset to its default first, so a level whose exemplar is absent or incomplete
// never inherits settings from the level before. The caller holds the lock once a worker may be
// running.
void cVYRModelBackgroundLoader::sShared::LoadTuning(Sint32 level)
{
    tuningLevel = level;
    loadEnabled = true;
    // Two points with the same height make a flat curve, so by default progress does not influence
    // the value.
    for (Uint32 i = 0; i < kLoaderCurveCount; ++i)
        curves[i].SetPoints({{0, kLoaderCurveDefaults[i]}, {2, kLoaderCurveDefaults[i]}});
    marginMinimum = {8, 8, 6, 6, 4};
    marginFactor = {0, 0, 0, 0, 0};
    cellLimit = 1000;
    resumeThreshold = 0.7f;

    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kLoaderTuningType, kLoaderTuningGroup, TuningInstance(level));
    if (!manager || !manager->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    if (!set)
        return;
    GetPropertyBool(set, kLoaderTuningBase, loadEnabled);
    for (Uint32 i = 0; i < kLoaderCurveCount; ++i)
    {
        // A curve without one whole (x, y) pair keeps its default.
        cVYRPiecewiseLinearCurve loaded;
        if (loaded.SetFromProperty(set->GetProperty(kLoaderTuningBase + 1 + i)))
            curves[i] = loaded;
    }
    std::vector<Uint32> minimums;
    // A short array replaces only the leading zoom levels: {10, 10} turns the margins into {10,
    // 10, 6, 6, 4}. Extra entries are ignored.
    if (GetPropertyUint32Array(set, kLoaderTuningBase + 8, minimums))
        std::copy_n(minimums.begin(), std::min<size_t>(minimums.size(), kLoaderZoomLevels),
                    marginMinimum.begin());
    std::vector<Float32> factors;
    if (GetPropertyFloat32Array(set, kLoaderTuningBase + 9, factors))
        std::copy_n(factors.begin(), std::min<size_t>(factors.size(), kLoaderZoomLevels),
                    marginFactor.begin());
    GetPropertyUint32(set, kLoaderTuningBase + 10, cellLimit);
    if (GetPropertyFloat32(set, kLoaderTuningBase + 11, resumeThreshold))
        resumeThreshold = std::max(resumeThreshold, 0.0f);
}

// The worker's loop: one pass under the lock, then a sleep without it. The main thread's calls
// wait for the lock while a pass runs, which is why the pass time is limited. The stop and pause
// flags are atomic, so they can be set without waiting for the pass to end.
Uint32 cVYRModelBackgroundLoader::sShared::Run()
{
    while (!stop.load())
    {
        Float32 sleep = static_cast<Float32>(kLoaderIdleSleep);
        {
            cPXCriticalSectionLock hold(lock);
            passTimer.Start();
            Float32 budget = Curve(kLoaderPassBudget, 0);
            bool more = true;
            while (!requests.empty() && !paused.load() && !stop.load() && more)
            {
                sRequest& request = requests.front();
                // The clock is read only when the budget is used up, not for every cell. If pass
                // time remains the budget is refilled, otherwise the pass ends and the request
                // continues after the sleep.
                if (budget <= 0)
                {
                    if (static_cast<Float32>(passTimer.GetElapsed()) >=
                        Curve(kLoaderPassTime, request.progress))
                        break;
                    budget = Curve(kLoaderPassBudget, request.progress);
                }
                if (request.phase == kLoaderPhaseNew)
                {
                    StartSpiral(request);
                    request.phase = kLoaderPhaseRunning;
                }
                more = CellPass(request, budget);
                // Progress is the side of a square with the covered area less the cells still
                // waiting for the main thread, measured against the expected rings. With a leg
                // length of 6 and 44 waiting cells, 144 - 44 = 100 gives 10; for 10 rings that is
                // 10 / 11, about 0.91.
                const Float64 leg = 2.0 * spiral.GetLegLength();
                const Float64 left = std::max(leg * leg - static_cast<Float64>(done.size()), 0.0);
                progress = static_cast<Float32>(std::trunc(std::sqrt(left)) / (rings + 1));
                request.progress = progress;
                // Popping ends the life of the request that the reference above names, so it is
                // the last step of the round.
                if (request.phase == kLoaderPhaseDone)
                    requests.pop_front();
            }
            if (requests.empty())
                Push(kLoaderEventListEmpty);
            // Lets the simulation go on before the request is complete, once progress passes the
            // threshold, 0.7 by default.
            if (simulationPaused && progress > resumeThreshold)
                Push(kLoaderEventResume);
            // While a request is left the tuning curve sets the sleep; otherwise the idle sleep
            // set above stays.
            if (!requests.empty())
                sleep = Curve(kLoaderSleep, requests.front().progress);
        }
        const Float32 limited = std::clamp(sleep, 0.0f, static_cast<Float32>(kLoaderLongestSleep));
        PXSleepMicroseconds(static_cast<Uint32>(limited), true);
    }
    cPXCriticalSectionLock hold(lock);
    Push(kLoaderEventResume);
    return 0;
}

void cVYRModelBackgroundLoader::sShared::CellOccupants(Sint32 x, Sint32 z,
                                                       cVYROccupantRefList& list)
{
    // The same cell serves as both corners, which makes a rectangle of one cell. The worker calls
    // this to preload and the main thread to refresh, each with the lock held.
    const Sint32 cell[2] = {x, z};
    if (occupants)
        occupants->GetOccupantsInCellRect(list, cell, cell, filter, kLoaderAnyCount);
}

// Works through cells until the budget is spent, the queue of done cells is full or the spiral
// ends. Returns false when the queue is full, which ends the worker's pass so that the main thread
// can drain it.
bool cVYRModelBackgroundLoader::sShared::CellPass(sRequest& request, Float32& budget)
{
    bool appended = false;
    bool completed = false;
    while (budget > 0 && done.size() < cellLimit)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        if (!spiral.Next(x, z))
        {
            request.phase = kLoaderPhaseDone;
            completed = true;
            break;
        }
        // With loading switched off the cells are still queued for refreshing but cost nothing, so
        // only the queue limit or the end of the spiral stops the loop.
        if (loadEnabled)
        {
            cVYROccupantRefList list;
            CellOccupants(x, z, list);
            for (const cKWRefPtr<cIVYROccupant>& occupant : list)
                Preload(occupant);
            // With the defaults a budget of 8 pays for 8 occupied cells or about 80 empty ones.
            budget -= list.empty() ? Curve(kLoaderEmptyCost, 0)
                                   : Curve(kLoaderOccupiedCost, static_cast<Float32>(list.size()));
            if (occupants)
                occupants->ReleaseOccupantList(list);
        }
        done.emplace_back(x, z);
        appended = true;
    }
    // Marks the budget as spent however the loop ended, so the worker checks its pass time before
    // the next round.
    budget = -1;
    // Queued ahead of the completion events: delivery stops at an unfinished drain, so the owner
    // hears of completion only after the waiting cells are refreshed.
    if (appended)
        Push(kLoaderEventCellsDone);
    if (completed)
    {
        Push(kLoaderEventRequestDone);
        Push(kLoaderEventResume);
    }
    return done.size() < cellLimit;
}

// Loads the resources for the current zoom and rotation and keeps references to them; building the
// models is left to the main thread.
void cVYRModelBackgroundLoader::sShared::Preload(cIVYROccupant* occupant)
{
    const cIVYROccupantAttachment* attachment = occupant->GetAttachment();
    // An occupant whose attachment has both the zoom bit and the rotation bit set is skipped. Zoom
    // 2 tests bit value 4 and rotation 3 tests bit value 8. Values out of range skip the test, so
    // no invalid shift is made.
    if (attachment && _LoaderZoomValid(zoom) && rotation >= 0 && rotation < 4 &&
        (attachment->GetField5() & (1u << zoom)) && (attachment->GetField4() & (1u << rotation)))
        return;
    std::vector<Uint32> instances;
    Uint32 type = 0;
    Uint32 group = 0;
    cKWPersistResourceManagerPtr manager;
    if (!owner || !manager ||
        !owner->SelectModelKeys(occupant, zoom, rotation, instances, type, group))
        return;
    for (Uint32 instance : instances)
    {
        if (instance == 0)
            continue;
        cKWRefPtr<cIKWPersistResource> resource;
        if (resources->GetResource({kLoaderModelType, kLoaderModelGroup, instance},
                                   kKWPersistResourceIID, resource.AsPPVoid(), 0, 0) &&
            resource)
            held.try_emplace(resource.get(), resource);
    }
}

cVYRModelBackgroundLoader::cVYRModelBackgroundLoader() : mShared(std::make_shared<sShared>())
{
    mShared->LoadTuning(0);
}

cVYRModelBackgroundLoader::~cVYRModelBackgroundLoader()
{
    if (mbStarted)
        Stop();
}

bool cVYRModelBackgroundLoader::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cVYRModelBackgroundLoader::AddRef()
{
    return ++mRefCount;
}

// A release at a count of 1 or 0 deletes the loader, whose destructor stops it if it is still
// started.
Uint32 cVYRModelBackgroundLoader::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

// Levels 1 to 3 have an instance of their own at base + level; any other level, negative ones
// included, falls back to the base instance.
Uint32 cVYRModelBackgroundLoader::TuningInstance(Sint32 level)
{
    return level >= 1 && level <= 3 ? kLoaderTuningBase + static_cast<Uint32>(level)
                                    : kLoaderTuningBase;
}

bool cVYRModelBackgroundLoader::Start(cOwner* owner)
{
    return Start(owner,
                 VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager));
}

// Fills the shared state under the lock before the thread starts, so the worker finds its owner,
// resources, occupants and filter in its first pass. Does nothing when already started.
bool cVYRModelBackgroundLoader::Start(cOwner* owner, cIVYROccupantManager* occupants)
{
    if (mbStarted)
        return true;
    sShared& shared = *mShared;
    {
        cPXCriticalSectionLock hold(shared.lock);
        shared.LoadTuning(_LoaderTuningLevel());
        shared.owner = owner;
        GetResourceManagerService(shared.resources);
        shared.filter = new cVYRModelNeedsLoadingFilter();
        shared.occupants = occupants;
        KWGetSystemService(kVYRSimulatorSysServiceId, kVYRSimulatorIID, shared.simulator);
    }
    mbStarted = true;
    if (mThread.IsRunning())
        return true;
    shared.stop = false;
    // The thread procedure takes a plain pointer, so a share of the state travels in a heap copy.
    // The worker owns that copy once the thread has started; if it does not start, it is deleted
    // here.
    auto* share = new std::shared_ptr<sShared>(mShared);
    if (!mThread.Start(_WorkerProcedure, share))
    {
        delete share;
        return false;
    }
    mThread.SetPriority(cPXThread::kPriorityNormal);
    mThreadState = kThreadRunning;
    return true;
}

Uint32 cVYRModelBackgroundLoader::_WorkerProcedure(void* argument)
{
    // Taking ownership at once frees the copy when Run returns, and with it the state if Stop has
    // already let go of it.
    const std::unique_ptr<std::shared_ptr<sShared>> share(
        static_cast<std::shared_ptr<sShared>*>(argument));
    return (*share)->Run();
}

// The stop flag is set before the worker is woken, because a suspended or sleeping worker could
// not see it otherwise. False means that the loader was not started.
bool cVYRModelBackgroundLoader::Stop()
{
    if (!mbStarted)
        return false;
    mbStarted = false;
    mShared->stop = true;
    _WakeWorker();
    const bool ended = mThread.Wait(kLoaderStopWait);
    std::shared_ptr<sShared> shared = mShared;
    if (!ended)
    {
        // The worker may hold the lock; the driver and the pause flag's writes are the main
        // thread's alone, so the simulation is resumed without it.
        if (shared->simulationPaused && shared->simulator)
            shared->simulator->HiddenUnpause();
        shared->simulator.Reset();
        // The worker still uses the state: it keeps its share and frees it when it ends.
        mShared = std::make_shared<sShared>();
        mShared->LoadTuning(0);
        return true;
    }
    // The worker has ended, so the state is kept for the next Start and only emptied. The
    // simulation is released first, while its pointer is still set.
    cPXCriticalSectionLock hold(shared->lock);
    shared->ReleaseSimulation();
    shared->requests.clear();
    shared->DropLoadState();
    shared->events.clear();
    shared->eventsPending = false;
    shared->owner.Reset();
    shared->resources.Reset();
    shared->occupants.Reset();
    shared->filter.Reset();
    return true;
}

// Resumes the thread only if this class suspended it, then cuts short a sleep. Takes no lock
// itself, so NewRequest can call it while holding one.
void cVYRModelBackgroundLoader::_WakeWorker()
{
    if (mThreadState == kThreadSuspended)
        mThread.Resume();
    mThreadState = kThreadRunning;
    // A worker in its idle sleep would otherwise take up to a second to see the change.
    mThread.Wake();
}

// Replaces whatever was loading: old requests, waiting cells and held resources all go, since they
// belong to the earlier zoom and rotation. The simulation is not paused here but when the queued
// event is delivered.
void cVYRModelBackgroundLoader::NewRequest(Sint32 zoom, Sint32 rotation, const KWRect& cells,
                                           Sint32 centreX, Sint32 centreZ)
{
    sShared& shared = *mShared;
    cPXCriticalSectionLock hold(shared.lock);
    // Checked for each request, so a change of preference or the start of driving takes effect
    // without restarting the loader.
    const Sint32 level = _LoaderTuningLevel();
    if (level != shared.tuningLevel)
        shared.LoadTuning(level);
    shared.requests.clear();
    shared.progress = 0;
    shared.DropLoadState();
    shared.zoom = zoom;
    shared.rotation = rotation;
    const Sint32 width =
        shared.owner ? shared.owner->GetViewportWidth() : kLoaderDefaultViewportWidth;
    const Float32 factor = kLoaderRingFactors[std::clamp(zoom, 0, kLoaderZoomLevels - 1)];
    shared.rings = static_cast<Sint32>(static_cast<Float32>(width) * factor);
    if (shared.filter)
        shared.filter->SetZoomAndRotation(zoom, rotation);
    // Without an owner that has a view state the old request is gone and no new one takes its
    // place.
    if (!shared.owner || !shared.owner->HasViewState())
        return;
    sRequest request;
    request.cells = cells;
    request.centreX = centreX;
    request.centreZ = centreZ;
    shared.requests.push_back(request);
    shared.Push(kLoaderEventNewRequest);
    _WakeWorker();
}

// Restarts the first request around a new centre at the same zoom and rotation. Held resources
// stay, because they still fit that view, and no event is queued, so the simulation is not paused
// again. Without a request it does nothing.
void cVYRModelBackgroundLoader::MoveRequest(const KWRect& cells, Sint32 centreX, Sint32 centreZ)
{
    sShared& shared = *mShared;
    cPXCriticalSectionLock hold(shared.lock);
    if (shared.requests.empty())
        return;
    sRequest& request = shared.requests.front();
    request.progress = 0;
    request.cells = cells;
    request.centreX = centreX;
    request.centreZ = centreZ;
    shared.done.clear();
    // Started here because the worker starts a spiral only for a request in the new phase, and
    // this one may already be running.
    shared.StartSpiral(request);
}

// Widens the rectangle on all four sides by a margin that can grow with the available memory. With
// the defaults at zoom 0 the factor is 0 and the minimum 8, so {10, 10, 20, 20} becomes {2, 2, 28,
// 28}. An invalid zoom leaves the rectangle alone.
void cVYRModelBackgroundLoader::ExpandRectangle(KWRect& cells, Sint32 zoom) const
{
    if (!_LoaderZoomValid(zoom))
        return;
    const sShared& shared = *mShared;
    Uint32 available = 0;
    // If the memory size cannot be read it counts as 0, which leaves the minimum margin.
    const Float64 memory =
        PXGetPhysicalMemoryMB(nullptr, &available) ? static_cast<Float64>(available) : 0.0;
    const Sint64 scaled = static_cast<Sint64>(memory * shared.marginFactor[zoom]);
    const Sint64 margin =
        std::clamp<Sint64>(std::max<Sint64>(scaled, shared.marginMinimum[zoom]), 0, 0x7FFFFFFF);
    const auto grow = [margin](Sint32 value, Sint64 sign)
    {
        // The sum is formed in 64 bits and clamped, so an edge near the limit of Sint32 stays at
        // the limit instead of wrapping.
        return static_cast<Sint32>(
            std::clamp<Sint64>(value + sign * margin, -0x7FFFFFFF - 1, 0x7FFFFFFF));
    };
    cells = {grow(cells.left, -1), grow(cells.top, -1), grow(cells.right, 1),
             grow(cells.bottom, 1)};
}

// The worker looks at the flag between cell passes, so a pass already under way still finishes.
// Requests and queued cells are kept for Resume.
void cVYRModelBackgroundLoader::Pause()
{
    mShared->paused = true;
}

void cVYRModelBackgroundLoader::Resume()
{
    mShared->paused = false;
}

// If a drain runs out of time the whole list is kept, and the next call goes through it again from
// the first event. The list is cleared only after every event was handled. The drain timer starts
// once per call, so all drains in the list share one time limit.
void cVYRModelBackgroundLoader::DeliverEvents()
{
    sShared& shared = *mShared;
    cPXCriticalSectionLock hold(shared.lock);
    if (!shared.eventsPending)
        return;
    shared.drainTimer.Start();
    for (Uint32 event : shared.events)
        if (!_HandleEvent(event))
            return;
    shared.events.clear();
    shared.eventsPending = false;
}

// Returns false only for a drain that left cells waiting, which tells DeliverEvents to stop there.
// Unknown events count as handled.
bool cVYRModelBackgroundLoader::_HandleEvent(Uint32 event)
{
    sShared& shared = *mShared;
    switch (event)
    {
        case kLoaderEventCellsDone:
            return _DrainCells();
        case kLoaderEventRequestDone:
            if (shared.owner)
                shared.owner->ClearLoadRequestInProgress();
            return true;
        case kLoaderEventListEmpty:
            // A request queued since the worker found the list empty keeps it awake.
            if (mThreadState != kThreadSuspended && shared.requests.empty() && mThread.IsRunning())
            {
                // The lock is held here, so the worker is not in the middle of a pass when it is
                // suspended.
                mThread.Suspend();
                mThreadState = kThreadSuspended;
            }
            return true;
        case kLoaderEventNewRequest:
            shared.SetSimulationPaused(true);
            return true;
        case kLoaderEventResume:
            shared.SetSimulationPaused(false);
            return true;
        default:
            return true;
    }
}

// Looks the occupants up again instead of keeping them from the worker's pass, so the refresh
// works with what stands in the cell now. Returns true when no cell is left.
bool cVYRModelBackgroundLoader::_DrainCells()
{
    sShared& shared = *mShared;
    // Read once for the whole drain; after the last request is popped this is 0, and the limits
    // come from the start of the curves.
    const Float32 at = shared.FirstProgress();
    const Float32 minimumCells = shared.Curve(kLoaderDrainCells, at);
    const Float32 timeLimit = shared.Curve(kLoaderDrainTime, at);
    Uint32 built = 0;
    while (!shared.done.empty())
    {
        const auto [x, z] = shared.done.front();
        cVYROccupantRefList list;
        shared.CellOccupants(x, z, list);
        if (shared.owner)
            for (const cKWRefPtr<cIVYROccupant>& occupant : list)
                shared.owner->RefreshModels(occupant, shared.zoom, shared.rotation);
        if (shared.occupants)
            shared.occupants->ReleaseOccupantList(list);
        shared.done.pop_front();
        ++built;
        // Both limits must be passed before it stops. With the defaults at least 101 cells are
        // refreshed, if that many wait, and more until 0.4 s have gone by.
        if (static_cast<Float32>(built) > minimumCells &&
            static_cast<Float32>(shared.drainTimer.GetElapsed()) > timeLimit)
            break;
    }
    return shared.done.empty();
}

// Drops the requests, the waiting cells and the held resources but leaves the thread running and
// the queued events in place; a drain event delivered later finds no cells and finishes at once.
void cVYRModelBackgroundLoader::ClearRequests()
{
    sShared& shared = *mShared;
    cPXCriticalSectionLock hold(shared.lock);
    shared.requests.clear();
    shared.DropLoadState();
}
