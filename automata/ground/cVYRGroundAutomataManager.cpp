/*
 * Fills the city's network with ground automata and looks after them: it spawns traffic in the
 * visible cells, sends automata on routed trips, serves queued requests, keeps watch areas and
 * repairs automata whose piece goes away. Update drives this in a fixed order: watch areas, layer
 * spawning, requests, then the base class. The scan position, the current layer and the time
 * gathered by each layer last from tick to tick, so that a scan cut off by its time budget resumes
 * where it stopped. Layer spawning needs a traffic map and trips need a traffic simulator; without
 * them these steps do nothing.
 */
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/VYRAutomataRecordCounts.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cVYRAutomatonLocation.h"
#include "automata/ground/VYRGroundKinds.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRGroundAutomaton.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "city/VYRCityGlobals.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/traffic/cIVYRTrafficPathFinder.h"
#include "util/PXClock.h"

#include <algorithm>
#include <cmath>

namespace
{

// Write stores this version. Read also takes 2, whose record ends before the watch areas.
constexpr Uint16 kManagerVersion = 3;
constexpr Uint16 kWatchAreasVersion = 1;
// Centre, radius and the eight rectangle words, the reference, the flag and the time.
constexpr Uint32 kWatchAreaBytes = 4 * 11 + 4 + 1 + 4;

// Gives a counted reference to the concrete class, or null for a null object or one that does not
// answer the interface. The downcast relies on every object that answers this interface id being a
// cVYRGroundAutomaton; another class answering it would break each caller here.
cKWRefPtr<cVYRGroundAutomaton> ManagerGround(cIKWUnknown* object)
{
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    if (object)
        object->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid());
    return cKWRefPtr<cVYRGroundAutomaton>(static_cast<cVYRGroundAutomaton*>(ground.get()));
}

Uint32 ClockMs()
{
    return PXTickCount();
}

// The cell rectangle of the piece's occupant part, its own cell without one.
void _PieceCells(cIVYRNetworkOccupant* piece, Sint32 (&cells)[4])
{
    // A piece with an occupant part may cover several cells, given as lowest x, lowest z, highest
    // x, highest z, with both ends included.
    if (cIVYROccupant* part = piece->AsOccupant())
    {
        part->GetCellRect(cells);
        return;
    }
    // Cell (5, 9) becomes {5, 9, 5, 9}, so callers can test it like any larger rectangle.
    piece->GetCell(cells[0], cells[1]);
    cells[2] = cells[0];
    cells[3] = cells[1];
}

} // namespace

// Rebuilds both squares from centre and radius. It must run after either changes, because
// membership tests read just the rectangles. Radius 3 around (10, 20) gives an inner square of x 8
// to 12 and z 18 to 22 and an outer one of x 7 to 13 and z 17 to 23. At radius 0 both are the
// centre cell alone.
void cVYRWatchArea::Recompute()
{
    const Sint32 in = std::max(radius - 1, 0);
    inner[0] = centreX - in;
    inner[1] = centreZ - in;
    inner[2] = centreX + in;
    inner[3] = centreZ + in;
    outer[0] = centreX - radius;
    outer[1] = centreZ - radius;
    outer[2] = centreX + radius;
    outer[3] = centreZ + radius;
}

cVYRGroundAutomataManager::cVYRGroundAutomataManager() : mClock(&ClockMs) {}

cVYRGroundAutomataManager::~cVYRGroundAutomataManager() = default;

cIVYRTrafficNetworkMap* cVYRGroundAutomataManager::_Map() const
{
    return mTrafficNetworkMap.get();
}

void cVYRGroundAutomataManager::UseTrafficMap(cIVYRTrafficNetworkMap* map)
{
    mTrafficNetworkMap = map;
}

// A simulator given before Init stays in use, since Init asks the city for one only while none is
// held.
void cVYRGroundAutomataManager::UseTrafficSimulator(cIVYRTrafficSimulator* simulator)
{
    mTrafficSimulator = simulator;
}

bool cVYRGroundAutomataManager::Init()
{
    // A second call must not reset a scan that is under way.
    if (IsInitialized())
        return true;
    const bool ok = cVYRAutomataManager::Init();
    // A negative position means that no scan is running; the next SpawnTick with work to do then
    // chooses a layer and starts at the corner of the visible rectangle.
    mScanX = -1;
    mScanZ = -1;
    mCurrentLayer = kNoLayer;
    if (cIVYRCity* city = VYRGetCity())
        if (!mTrafficSimulator)
            mTrafficSimulator = static_cast<cIVYRTrafficSimulator*>(
                city->GetSubsystem(kVYRSubsystemTrafficSimulator));
    mWorkTimer.Start();
    return ok;
}

bool cVYRGroundAutomataManager::Shutdown()
{
    if (IsInitialized())
    {
        // The references and requests go before the base class shuts down. The areas are removed
        // one at a time because _RemoveWatchArea also withdraws their attractors from the
        // controller manager, which clearing the list would not do.
        mTrafficSimulator.Reset();
        mSpawnRequests.clear();
        while (!mWatchAreas.empty())
            _RemoveWatchArea(mWatchAreas.begin());
    }
    return cVYRAutomataManager::Shutdown();
}

bool cVYRGroundAutomataManager::IsAutomatonInView(cIVYRAutomaton* automaton)
{
    if (!automaton)
        return false;
    Float32 p[3];
    automaton->GetPosition(p);
    // The margin of 48 metres is three cells on each side, so with a left edge at 160 an automaton
    // at x 112 still counts as in view. Height plays no part.
    return p[0] >= mViewRect[0] - 48.0f && p[2] >= mViewRect[1] - 48.0f &&
           p[0] <= mViewRect[2] + 48.0f && p[2] <= mViewRect[3] + 48.0f;
}

bool cVYRGroundAutomataManager::OnOccupantRemoved(cIVYROccupant* occupant)
{
    // Requests for the occupant are dropped first, as they hold a reference to it and would go on
    // spawning toward it. If it is a network piece too, the automata on it are then repaired.
    std::erase_if(mSpawnRequests, [occupant](const cVYRSpawnRequest& request)
                  { return request.target.get() == occupant; });
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (occupant && occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) && piece)
        OnPieceRemoved(piece.get());
    return cVYRAutomataManager::OnOccupantRemoved(occupant);
}

bool cVYRGroundAutomataManager::OnPostCityInit()
{
    const bool ok = cVYRAutomataManager::OnPostCityInit();
    RebuildAfterLoad();
    return ok;
}

bool cVYRGroundAutomataManager::Update(Uint32 tickA, Float32 dt)
{
    // Watch areas run on the clock and not on dt, so they expire even while spawning is suspended
    // or the simulation is paused.
    UpdateWatchAreas(mClock());
    if (mMaxAutomata > 0 && !mUpdatesSuspended && !IsSimulationPaused())
    {
        // Hidden automata stop the layer scan but not the requests; CreateAutomatonFrom hides what
        // it makes for them.
        if (mAutomataVisible)
            SpawnTick(dt);
        if (!mSpawnRequests.empty())
            ProcessSpawnRequests(dt);
    }
    return cVYRAutomataManager::Update(tickA, dt);
}

// ---- Automata ahead, requests

void cVYRGroundAutomataManager::ReplaceAutomatonAhead(cIVYRAutomaton* automaton)
{
    // Each automaton that has the given one ahead searches anew for what it follows. The others
    // keep their leader, and a null argument changes nothing.
    for (const cKWRefPtr<cIVYRAutomaton>& each : mAutomata)
    {
        const cKWRefPtr<cVYRGroundAutomaton> ground = ManagerGround(each.get());
        if (ground && automaton && ground->GetAutomatonAhead() == automaton)
            ground->SetAutomatonAhead(ground->FindAutomatonAhead());
    }
}

bool cVYRGroundAutomataManager::QueueSpawnRequest(Uint32 group, cIVYROccupant* object, Uint32 count,
                                                  Uint8 mode, Uint8 side, Uint32 flags)
{
    if (!object)
        return false;
    cVYRSpawnRequest request;
    request.group = group;
    request.target = object;
    request.count = count;
    request.mode = mode;
    request.side = side;
    // The added bit has the value of kVYRGroundFlagDriveState. RemoveRandomAutomaton passes over
    // automata that carry it, so thinning out traffic does not take the requested ones.
    request.flags = flags | 0x2000000;
    mSpawnRequests.push_back(request);
    return true;
}

void cVYRGroundAutomataManager::ProcessSpawnRequests(Float32 dt)
{
    cIVYRTrafficNetworkMap* map = _Map();
    for (auto it = mSpawnRequests.begin(); it != mSpawnRequests.end();)
    {
        cVYRSpawnRequest& request = *it;
        // Both dt and the timer are in milliseconds; a request whose timer is still above 0 waits
        // for a later tick.
        request.timerMs -= dt;
        if (request.timerMs > 0.0f)
        {
            ++it;
            continue;
        }
        // Trips to the object come from the ring of pieces between side and side + 2 cells
        // around it; automata placed near it stand on the pieces next to it.
        const bool trips = request.mode == 0;
        const Sint32 inner = trips ? request.side : 0;
        const Sint32 outer = trips ? inner + 2 : 1;
        cVYRNetworkOccupantRefs pieces;
        if (map && request.target)
            map->FindNetworkOccupantsNearOccupant(request.target.get(), outer,
                                                  kVYRAutomatonRoadTypes, pieces, inner);
        // Pieces are drawn at random without putting them back, so one pass tries each piece at
        // most once. It ends when the count is met or the pieces run out.
        while (request.count > 0 && !pieces.empty())
        {
            const size_t pick = mRandom.Uniform(static_cast<Uint32>(pieces.size()));
            // The reference is copied before the erase, which destroys the list's own entry;
            // without the copy the piece could go while it is still needed below.
            const cKWRefPtr<cIVYRNetworkOccupant> piece = pieces[pick];
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(pick));
            cIVYRAutomaton* made = nullptr;
            // Mode 0 makes a trip from the piece to the target with a route of at least 3 cells.
            // Its all-zero key lets CreateAutomatonFrom choose a template by group. Other modes
            // place an automaton on the piece without a route to the target.
            if (request.mode == 0)
            {
                const Uint32 none[3] = {};
                made = CreateAutomatonFrom(
                    request.group, cVYRAutomatonLocation(piece->AsOccupant()),
                    cVYRAutomatonLocation(request.target.get()), request.flags, 3, none, 0);
            }
            else
                made = SpawnOnPiece(piece.get(), request.side, request.group, request.flags, 0);
            if (made)
                --request.count;
        }
        // A pass that leaves some of the count open uses up one attempt, and the request is
        // dropped once the attempts exceed kRequestAttempts. Otherwise it comes back after a
        // second for the remainder alone, since count was lowered for each automaton made.
        if (request.count == 0 || ++request.attempts > kRequestAttempts)
        {
            it = mSpawnRequests.erase(it);
            continue;
        }
        request.timerMs = 1000.0f;
        ++it;
    }
}

// ---- Trips

bool cVYRGroundAutomataManager::_SourceCells(const cVYRAutomatonLocation& source,
                                             Sint32 (&cells)[4]) const
{
    // An occupant gives its whole rectangle and a point gives one cell; other kinds are left to
    // GetLocationCellRect, which may find none.
    if (source.kind == cVYRAutomatonLocation::kOccupant && source.occupant)
    {
        source.occupant->GetCellRect(cells);
        return true;
    }
    if (source.kind != cVYRAutomatonLocation::kPoint)
        return GetLocationCellRect(source, cells);
    // Rounding down instead of cutting off keeps points outside the map outside: x 40 is cell 2,
    // but x -3 is cell -1 and not cell 0.
    cells[0] = cells[2] = static_cast<Sint32>(std::floor(source.x / 16.0f));
    cells[1] = cells[3] = static_cast<Sint32>(std::floor(source.z / 16.0f));
    return true;
}

bool cVYRGroundAutomataManager::SetUpAutomaton(cIVYRAutomaton* automaton,
                                               const cVYRAutomatonLocation& from,
                                               const cVYRAutomatonLocation& to, Uint32 flags,
                                               Uint32 minimumRoute)
{
    cIVYRCity* city = VYRGetCity();
    if (!automaton || !city)
        return false;
    Sint32 start[4];
    // A source without cells falls back to where the automaton stands, provided that cell is in
    // the city. The destination has no such fallback.
    if (!_SourceCells(from, start))
    {
        Float32 p[3];
        automaton->GetPosition(p);
        start[0] = start[2] = static_cast<Sint32>(std::floor(p[0] / 16.0f));
        start[1] = start[3] = static_cast<Sint32>(std::floor(p[2] / 16.0f));
        if (!city->IsCellInCity(start[0], start[1]))
            return false;
    }
    Sint32 end[4];
    if (!_SourceCells(to, end))
        return false;
    cKWRefPtr<cIVYRTrafficPathFinder> finder;
    if (!mTrafficSimulator || !mTrafficSimulator->CreatePathFinder(finder.AsOutParam()) || !finder)
        return false;
    const cKWRefPtr<cVYRGroundAutomaton> ground = ManagerGround(automaton);
    if (!ground || !IsGroundAutomaton(automaton))
        return false;
    // The flags are set before the search and stay set if it fails. CreateAutomatonFrom removes
    // the automaton in that case; another caller has to allow for them.
    automaton->SetFlag(flags, true);
    cVYRTrafficRouteSteps steps;
    finder->SetOrigin(start[0], start[1], start[2], start[3]);
    // The finder takes travel types as a bit mask, so class 2 is passed as 4.
    finder->AllowTravelTypes(static_cast<Uint16>(1u << mLayerOneClass), true);
    finder->ClearAllFlags();
    finder->SetFlags(kVYRPathIgnoreLimits | kVYRPathClosestOnFailure | kVYRPathNoFerries);
    finder->SetSearchKind(3);
    finder->SetStepsOut(&steps);
    finder->SetDestination(end[0], end[1], end[2], end[3]);
    // Result 1 alone is accepted below. The steps are written to the local list through
    // SetStepsOut, so that list has to outlive this call.
    const Uint32 found = finder->FindPath();
    automaton->SetFlag(kVYRAutomatonFlagReachedDest, false);
    cVYRCellRoute route;
    for (const sVYRTrafficRouteStep& step : steps)
        route.push_back({step.x, step.z, step.travelType});
    // The automaton gets the route only after the result and the length have passed, because the
    // comma expression is reached last. An empty route is refused even when minimumRoute is 0.
    if (found != 1 || route.size() < minimumRoute || route.empty() ||
        !(ground->GetCellRoute() = route, ground->BeginCellRoute(0)))
        return false;
    // The route is running by now, so the flags that would make the automaton ignore paths or
    // stand still are cleared before it picks up speed.
    automaton->SetFlag(kVYRAutomatonFlagSpecialRoute, true);
    automaton->SetFlag(kVYRGroundFlagIgnorePaths | 0x100 | 0x200 | kVYRAutomatonFlagStopped, false);
    ground->ResumeSpeed();
    Float32 target[3] = {to.x, to.y, to.z};
    if (to.kind == cVYRAutomatonLocation::kOccupant && to.occupant)
        to.occupant->GetPosition(target);
    const bool fromOccupant = from.kind == cVYRAutomatonLocation::kOccupant;
    automaton->SetTarget(target, fromOccupant ? from.occupant : nullptr);
    return true;
}

cIVYRAutomaton* cVYRGroundAutomataManager::CreateAutomatonFrom(
    Uint32 group, const cVYRAutomatonLocation& from, const cVYRAutomatonLocation& to, Uint32 flags,
    Uint32 minimumRoute, const Uint32 (&key)[3], Uint32 priority)
{
    cKWPersistResourceKey templateKey{key[0], key[1], key[2]};
    const sVYRAutomatonTemplateRecord* chosen = nullptr;
    // An all-zero key means that the caller leaves the choice open: the template is then chosen by
    // group and source cell, with -1 as the cell when the source has none. Any other key is looked
    // up as it stands.
    if (key[0] == 0 && key[1] == 0 && key[2] == 0)
    {
        Sint32 cells[4] = {-1, -1, -1, -1};
        _SourceCells(from, cells);
        chosen = ChooseTemplate(group, 0, cells[0], cells[1]);
        if (chosen)
            templateKey = chosen->mKey;
    }
    else
        chosen = FindTemplateByKey(templateKey);
    cKWRefPtr<cIVYRAutomaton> made;
    made.Attach(CreateAutomaton(group, flags, templateKey, chosen, static_cast<Uint8>(priority)));
    if (!made)
        return nullptr;
    // The automaton joins the manager before its route is set up, so a failure has to take it out
    // again through RemoveAutomaton. On success the caller gets a plain pointer and no reference
    // of its own.
    AddAutomaton(made.get());
    if (!SetUpAutomaton(made.get(), from, to, flags, minimumRoute))
    {
        RemoveAutomaton(made.get(), true);
        return nullptr;
    }
    // While automata are hidden a new one starts hidden too, except for an emergency automaton.
    if (!mAutomataVisible && !made->TestFlag(kVYRAutomatonFlagEmergency))
        made->SetVisible(false);
    return made.get();
}

// ---- Spawning

bool cVYRGroundAutomataManager::IsSpawnLayerInViewMode(Uint32 layer) const
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    // Without a view the level counts as 1, so layers 1 to 5 and 7 to 10 can spawn and layer 6
    // cannot. Layer 0 and layers above 10 spawn in no mode.
    const Uint32 mode = view ? view->GetViewLevelValue() : 1;
    if ((layer >= 1 && layer <= 5) || (layer >= 7 && layer <= 10))
        return mode == 1;
    return layer == 6 && mode == 2;
}

// mCurrentLayer is an index into mSpawnLayers, while this returns the layer number stored there,
// or 0 when no layer is chosen. Write saves this number, and Read searches for its index.
Uint32 cVYRGroundAutomataManager::GetCurrentLayer() const
{
    return mCurrentLayer < mSpawnLayers.size() ? mSpawnLayers[mCurrentLayer].layer : 0;
}

// Ends the turn of the current layer. Its gathered time goes back to 0, but mCurrentLayer stays,
// so that the next SpawnTick moves on to the layer after it.
void cVYRGroundAutomataManager::_DropScan()
{
    mScanX = -1;
    mScanZ = -1;
    if (mCurrentLayer < mSpawnLayers.size())
        mSpawnLayers[mCurrentLayer].accumulatedMs = 0.0f;
}

Float64 cVYRGroundAutomataManager::GetLayerWeight(Uint32) const
{
    // No kind gives a layer its curve, so every layer weighs the same.
    return 1.0;
}

void cVYRGroundAutomataManager::SpawnTick(Float32 dt)
{
    cIVYRTrafficNetworkMap* map = _Map();
    const Uint32 enabled = VYRGetGroundTuning().enabledLayers;
    if (!map || mSpawnLayers.empty() || enabled == 0)
        return;
    const Sint32* rect = map->GetVisibleCellRect();
    // Every layer gathers time, the waiting ones too. When its turn comes, a layer spawns for the
    // whole time since its last turn and not just for one tick.
    for (sSpawnLayer& layer : mSpawnLayers)
        layer.accumulatedMs += dt;
    if (mScanX >= 0 && mScanZ >= 0 && mCurrentLayer < mSpawnLayers.size())
    {
        // The visible rectangle may have moved since the last tick; cells now left of it or above
        // it are skipped.
        mScanX = std::max(mScanX, rect[0]);
        mScanZ = std::max(mScanZ, rect[1]);
    }
    else
    {
        mScanX = rect[0];
        mScanZ = rect[1];
        const size_t n = mSpawnLayers.size();
        // Layers take turns in list order, passing over those whose bit is clear and numbers of 32
        // or more, which have no bit. With layers 1, 2 and 7 and a mask of 0x82, layer 7 follows
        // layer 1. The count of tries stops the search when no layer is enabled.
        size_t next = mCurrentLayer < n ? (mCurrentLayer + 1) % n : 0;
        if (n > 1)
            for (size_t tries = 0; tries < n && (mSpawnLayers[next].layer >= 32 ||
                                                 !(enabled & (1u << mSpawnLayers[next].layer)));
                 ++tries)
                next = (next + 1) % n;
        mCurrentLayer = next;
        const Uint32 chosen = mSpawnLayers[next].layer;
        if (n > 1 && (chosen >= 32 || !(enabled & (1u << chosen))))
        {
            _DropScan();
            return;
        }
    }
    const Uint32 layer = mSpawnLayers[mCurrentLayer].layer;
    // A layer that does not belong to the view shown gives up its turn and loses its gathered
    // time, so it does not burst out when the view changes back.
    if (!IsSpawnLayerInViewMode(layer))
    {
        _DropScan();
        return;
    }
    const Float32 factor = GetTimeOfDayFactor(layer);
    // A factor this close to 0 would scale the spawn rates to nothing, so the scan is spared.
    if (std::fabs(factor) < 0.001f)
    {
        _DropScan();
        return;
    }
    // Layer 8 walks the list of crimes instead of the cells. Like the cell scan it may need
    // several ticks, and the turn ends when it reports the end of its list.
    if (layer == 8)
    {
        if (SpawnAtCrimes(factor))
            _DropScan();
        return;
    }
    if (_ScanCells(layer, factor, GetLayerWeight(layer)))
        _DropScan();
}

// Returns true once the whole visible rectangle is done and false when the time budget ran out
// first. The position is kept in mScanX and mScanZ, so the next call goes on from there.
bool cVYRGroundAutomataManager::_ScanCells(Uint32 layer, Float32 factor, Float64 layerWeight)
{
    cIVYRTrafficNetworkMap* map = _Map();
    const Sint32* rect = map->GetVisibleCellRect();
    const bool byKind = layer == 1 || layer == 2 || layer == 3 || layer == 7;
    mWorkTimer.Start();
    for (; mScanZ <= rect[3]; ++mScanZ, mScanX = rect[0])
        for (; mScanX <= rect[2];)
        {
            const Sint32 x = mScanX;
            const Sint32 z = mScanZ;
            for (cVYRTrafficMapPiece* record = map->GetCellPiecesChecked(x, z); record;
                 record = record->next)
            {
                if (byKind)
                    SpawnOnPieceByKind(record->occupant, record, x, z,
                                       mSpawnLayers.front().accumulatedMs);
                else
                    SpawnOnPieceWeighted(record->occupant, record, layer, x, z, factor,
                                         layerWeight);
            }
            // The step comes before the time check, so a call handles at least one cell and the
            // next one does not repeat it.
            ++mScanX;
            if (mWorkTimer.GetElapsedTimeFloat() >= kSpawnBudgetMs)
            {
                // Returning here skips the outer loop's own step, so the row change is made by
                // hand. With x 10 to 12 and z 5 to 6 visible, a stop after (12, 5) resumes at (10,
                // 6); a stop after (12, 6) leaves z at 7 and counts as finished.
                if (mScanX > rect[2])
                {
                    mScanX = rect[0];
                    ++mScanZ;
                }
                return mScanZ > rect[3];
            }
        }
    return true;
}

void cVYRGroundAutomataManager::SpawnOnPieceWeighted(cIVYRNetworkOccupant* piece,
                                                     cVYRTrafficMapPiece* record, Uint32 layer,
                                                     Sint32 x, Sint32 z, Float32 factor,
                                                     Float64 layerWeight)
{
    cIVYRTrafficNetworkMap* map = _Map();
    // Bit 1 marks the inner square of a watch area, where this weighted spawning stops.
    if (!piece || !map || (GetWatchAreaMembership(x, z) & 1))
        return;
    const Float32 cap = GetLayerCap(layer);
    const Uint32 type = GetLayerTransportType(layer);
    const Float32 timeMs = mSpawnLayers[mCurrentLayer].accumulatedMs;
    const Float32 t = timeMs * 0.001f;
    Float32 weights[4][4] = {};
    BuildTurnWeights(piece, record, layer, factor, weights);
    cIVYRPathInfo* info = piece->GetPathInfo();
    for (Uint8 e = 0; e < 4; ++e)
    {
        const bool spawning = IsEntrySpawning(piece, e);
        for (Uint8 k = 0; k < 4; ++k)
        {
            // A channel key holds the transport type in the top byte, the entry side in the second
            // lowest and the exit side in the lowest: type 2 from side 1 to side 3 is 0x02000103.
            const Uint32 key = type << 24 | Uint32{e} << 8 | k;
            Float32* average = map->GetChannelValueA(piece, layer, key);
            const Uint16* count = map->GetChannelValueC(piece, layer, key);
            // A running average that leans toward the present count as more time has passed. With
            // an average of 1, a count of 3 and one second gone it becomes (3 + 1) / 2 = 2; after
            // three seconds it would be 2.5.
            if (average && count)
                *average = (static_cast<Float32>(*count) * t + *average) / (t + 1.0f);
            const bool hasPath = info && info->CountPaths(type, e, k) > 0;
            // A turn that has traffic but no path is passed on whatever the entry, since
            // _SpawnOnPath looks for another exit. A turn with a path also needs an entry that
            // spawns.
            if (weights[e][k] > 0.0f && (!hasPath || spawning))
                SpawnOnPath(piece, record, layer, timeMs, e, k,
                            std::min(static_cast<Float32>(weights[e][k] * layerWeight), cap),
                            weights[e][k]);
        }
    }
}

cIVYRAutomaton* cVYRGroundAutomataManager::SpawnOnPath(cIVYRNetworkOccupant* piece,
                                                       cVYRTrafficMapPiece*, Uint32 layer,
                                                       Float32 timeMs, Uint8 entry, Uint8 exit,
                                                       Float32 rate, Float32)
{
    return _SpawnOnPath(piece, layer, timeMs, entry, exit, rate, false);
}

cIVYRAutomaton* cVYRGroundAutomataManager::SpawnOnPathAwayFromCamera(cIVYRNetworkOccupant* piece,
                                                                     cVYRTrafficMapPiece*,
                                                                     Uint32 layer, Uint8 entry,
                                                                     Uint8 exit)
{
    // Time and rate are 0 because _SpawnOnPath does not look at them in this mode; it tests the
    // distance to the followed automaton instead.
    return _SpawnOnPath(piece, layer, 0.0f, entry, exit, 0.0f, true);
}

cIVYRAutomaton* cVYRGroundAutomataManager::_SpawnOnPath(cIVYRNetworkOccupant* piece, Uint32 layer,
                                                        Float32 timeMs, Uint8 entry, Uint8 exit,
                                                        Float32 rate, bool awayFromCamera)
{
    cIVYRTrafficNetworkMap* map = _Map();
    cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
    if (!info || !map)
        return nullptr;
    const Uint32 type = GetLayerTransportType(layer);
    const Uint32 spawnLayer = GetLayerAutomataLayer(layer);
    // When the wanted turn has no path, the side opposite the wanted exit is tried first and then
    // the remaining ones. For exit 1 the order is 3, 0, 2.
    if (info->CountPaths(type, entry, exit) == 0)
    {
        Uint8 found = kVYRPathAnySide;
        const Uint8 opposite = static_cast<Uint8>((exit + 2) % 4);
        if (info->CountPaths(type, entry, opposite) > 0)
            found = opposite;
        else
            for (Uint8 k = 0; k < 4 && found == kVYRPathAnySide; ++k)
                if (k != exit && k != opposite && info->CountPaths(type, entry, k) > 0)
                    found = k;
        exit = found;
    }
    const Uint32 paths = info->CountPaths(type, entry, exit);
    if (paths == 0)
        return nullptr;
    Uint32 foundKey = 0;
    // foundKey names the path drawn. The timer, the count and StartOnPath below all have to use
    // this key and not the sides asked for, as the exit may have changed.
    const cVYRPathRecord* path =
        info->PickRandomPathMatching(type, entry, exit, mRandom, &foundKey, nullptr);
    if (!path || path->points.empty())
        return nullptr;
    if (!awayFromCamera)
    {
        // The waiting time is added before the path is checked for automata, so it goes on growing
        // while the path is occupied.
        Uint32* timer = map->GetChannelValueB(piece, layer, foundKey);
        if (timer)
            *timer += static_cast<Uint32>(timeMs);
        // A path that already carries an automaton of this layer gets no second one.
        const Uint16* onPath = map->GetChannelValueC(piece, layer, foundKey);
        if (onPath && *onPath > 0)
            return nullptr;
        // A rate of 0 would wait forever: nothing spawns instead of dividing by it.
        if (!(rate > 0.0f) || !timer || static_cast<Float32>(*timer) < 1000.0f / rate)
            return nullptr;
    }
    // These layers keep their automata apart: a single rail automaton on any piece within two
    // cells, a square of 5 by 5, stops the spawn.
    if (spawnLayer == 4 || spawnLayer == 5 || spawnLayer == 6 || spawnLayer == 9 ||
        spawnLayer == 10)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        piece->GetCell(x, z);
        for (Sint32 cz = z - 2; cz <= z + 2; ++cz)
            for (Sint32 cx = x - 2; cx <= x + 2; ++cx)
                for (cVYRTrafficMapPiece* near = map->GetCellPiecesChecked(cx, cz); near;
                     near = near->next)
                    for (const cKWRefPtr<cIKWUnknown>& on : near->automata)
                    {
                        const cKWRefPtr<cVYRGroundAutomaton> ground = ManagerGround(on.get());
                        if (ground && ground->IsRailAutomaton())
                            return nullptr;
                    }
    }
    const Float32 start[3] = {path->points.front().x, path->points.front().y,
                              path->points.front().z};
    // The start has to be at least two path lengths from the followed automaton, so a path of 16
    // metres needs 32. With none followed, any distance will do.
    if (awayFromCamera && sFollowedAutomaton)
    {
        Float32 camera[3];
        sFollowedAutomaton->GetPosition(camera);
        const Float32 d[3] = {start[0] - camera[0], start[1] - camera[1], start[2] - camera[2]};
        if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < 2.0f * path->length)
            return nullptr;
    }
    const Uint32 group = GetLayerGroup(layer);
    cKWPersistResourceKey templateKey;
    PickTemplateForPiece(group, piece, templateKey);
    cIVYRAutomaton* made = CreateAndAddAutomaton(group, start, kVYRAutomatonFlagSelfControl,
                                                 templateKey, nullptr, 0, nullptr);
    const cKWRefPtr<cVYRGroundAutomaton> ground = ManagerGround(made);
    // From here on the automaton belongs to the manager, so each failure has to remove it, or it
    // would stay in the city without a path.
    if (!ground)
    {
        if (made)
            RemoveAutomaton(made, true);
        return nullptr;
    }
    ground->SetLayer(spawnLayer);
    if (!ground->StartOnPath(piece, foundKey, false))
    {
        RemoveAutomaton(made, true);
        return nullptr;
    }
    // The first call sets the level to 0 at once and the second raises it to 1 over the tuned
    // time; without the first there would be nothing to fade in from.
    made->StartFade(0.0f, 0.0f);
    made->StartFade(1.0f, VYRGetAutomataTuning().fadeSeconds);
    // Both ends of the range can be drawn, unlike a car count: 10 and 30 give 10 plus a draw below
    // 21. The cap at 255 keeps a large tuning value from wrapping in the byte.
    if (spawnLayer == 7 || spawnLayer == 8)
    {
        const Uint32* range = VYRGetGroundTuning().lifespanRange;
        const Uint32 low = std::min(range[0], range[1]);
        const Uint32 high = std::max(range[0], range[1]);
        ground->SetLifespan(
            static_cast<Uint8>(std::min<Uint32>(low + mRandom.Uniform(high - low + 1), 255)));
    }
    // Nothing gives a tunable car length, so a train keeps the car count it drew.
    return made;
}

bool cVYRGroundAutomataManager::SpawnAtCrimes(Float32 factor)
{
    cIVYRCity* city = VYRGetCity();
    cIVYRTrafficNetworkMap* map = _Map();
    auto* crimes = city ? static_cast<cIVYRCrimeSimulator*>(city->GetCrimeSimulator()) : nullptr;
    std::vector<sVYRCrimeIncidentInfo> records;
    // Without records the cursor returns to the start and the turn counts as finished, so
    // SpawnTick can go on to another layer.
    if (!map || !crimes || !crimes->GetCrimeIncidents(records))
    {
        mCrimeCursor = 0;
        return true;
    }
    const Sint32* rect = map->GetVisibleCellRect();
    mWorkTimer.Start();
    for (; mCrimeCursor < records.size(); ++mCrimeCursor)
    {
        // The check comes before the record is touched, so the cursor still points at an incident
        // that has not been looked at. The list is fetched anew on each call, and the cursor is
        // simply a position in it.
        if (mWorkTimer.GetElapsedTimeFloat() >= kSpawnBudgetMs)
            return false;
        const sVYRCrimeIncidentInfo& crime = records[mCrimeCursor];
        if (crime.handled || crime.cellX < rect[0] || crime.cellZ < rect[1] ||
            crime.cellX > rect[2] || crime.cellZ > rect[3])
            continue;
        cVYRTrafficMapPiece* found = map->GetCellPiecesChecked(crime.cellX, crime.cellZ);
        // The crime's own cell is preferred; failing that, the first piece found row by row in the
        // 3 by 3 cells around it is used.
        for (Sint32 dz = -1; dz <= 1 && !found; ++dz)
            for (Sint32 dx = -1; dx <= 1 && !found; ++dx)
                found = map->GetCellPiecesChecked(crime.cellX + dx, crime.cellZ + dz);
        if (!found || !found->occupant)
            continue;
        const auto atCell = static_cast<Uint32>(
            std::count_if(records.begin(), records.end(),
                          [&crime](const sVYRCrimeIncidentInfo& other)
                          { return other.cellX == crime.cellX && other.cellZ == crime.cellZ; }));
        // The cursor doubles as the incident's number, so the list must stay in the simulator's
        // order. An incident is marked handled only when an automaton was made; otherwise a later
        // pass tries it again.
        if (SpawnCrimeAutomaton(found->occupant, found, factor, atCell, crime.typeId))
            crimes->SetIncidentHandled(static_cast<Uint32>(mCrimeCursor), 1);
    }
    mCrimeCursor = 0;
    return true;
}

bool cVYRGroundAutomataManager::SpawnCrimeAutomaton(cIVYRNetworkOccupant* piece,
                                                    cVYRTrafficMapPiece* record, Float32 factor,
                                                    Uint32 crimesAtCell, Uint32 value)
{
    if (!piece || !record)
        return false;
    const Float32 layerTime =
        mCurrentLayer < mSpawnLayers.size() ? mSpawnLayers[mCurrentLayer].accumulatedMs : 0.0f;
    // The number wanted grows with the crimes in the cell and the time gathered. Two crimes, 5000
    // ms, a tuning factor of 0.0002 and a time-of-day factor of 1 give 2: a new automaton is made
    // while fewer than two are listed, and the fourth and later ones are dismissed. The default
    // tuning factor of 0 spawns none.
    const Float32 limit = static_cast<Float32>(crimesAtCell) * layerTime *
                          VYRGetGroundTuning().crimeSpawnFactor * factor;
    Uint32 count = 0;
    // The loop runs over a copy that holds its own references, so a dismissal may change the
    // record's list without disturbing it.
    const std::vector<cKWRefPtr<cIKWUnknown>> listed = record->automata;
    for (const cKWRefPtr<cIKWUnknown>& entry : listed)
    {
        const cKWRefPtr<cVYRGroundAutomaton> ground = ManagerGround(entry.get());
        if (!ground || ground->GetLayer() != 8)
            continue;
        ++count;
        if (static_cast<Float32>(count) > limit + 1.0f)
            ground->Dismiss(false);
    }
    if (!(static_cast<Float32>(count) < limit))
        return false;
    cIVYRPathInfo* info = piece->GetPathInfo();
    Uint32 key = 0;
    const cVYRPathRecord* path =
        info ? info->PickRandomPathMatching(mDefaultTransportType, kVYRPathAnySide, kVYRPathAnySide,
                                            mRandom, &key, nullptr)
             : nullptr;
    if (!path)
        return false;
    cVYRPathPoint point{};
    // The automaton appears at a random point of the path and not at its start, so SetPath below
    // is told to keep the position.
    info->GetRandomPointOnPath(key, point);
    const sVYRAutomatonTemplateRecord* chosen = ChooseTemplateByFlag(mDefaultGroup, value, 8);
    // A crime type without a template of its own falls back to the templates of value 1.
    if (!chosen)
        chosen = ChooseTemplateByFlag(mDefaultGroup, 1, 8);
    if (!chosen)
        return false;
    const Float32 at[3] = {point.x, point.y, point.z};
    cIVYRAutomaton* made = CreateAndAddAutomaton(0x4102, at, kVYRAutomatonFlagSelfControl,
                                                 chosen->mKey, nullptr, 0, nullptr);
    const cKWRefPtr<cVYRGroundAutomaton> ground = ManagerGround(made);
    if (!ground || !IsGroundAutomaton(made))
        return false;
    ground->SetLayer(8);
    ground->SetPath(piece, key, path, true);
    return true;
}

void cVYRGroundAutomataManager::RemoveRandomAutomaton(cVYRTrafficMapPiece* record,
                                                      Uint32 transportType)
{
    if (!record)
        return;
    std::vector<cKWRefPtr<cVYRGroundAutomaton>> candidates;
    for (const cKWRefPtr<cIKWUnknown>& entry : record->automata)
    {
        const cKWRefPtr<cVYRGroundAutomaton> ground = ManagerGround(entry.get());
        // Left alone are automata not under their own control, emergency and driven ones, those of
        // the collision class, and those still fading in or already fading out, which the level of
        // 0.95 sorts out. One of the rest is dismissed at random.
        if (ground && GetTransportType(ground.get()) == transportType &&
            ground->IsSelfControlled() && !ground->TestFlag(kVYRAutomatonFlagCollisionClass) &&
            !ground->TestFlag(kVYRAutomatonFlagEmergency) &&
            !ground->TestFlag(kVYRGroundFlagDriveState) && ground->GetFadeLevel() > 0.95f)
            candidates.push_back(ground);
    }
    if (!candidates.empty())
        candidates[mRandom.Uniform(static_cast<Uint32>(candidates.size()))]->Dismiss(false);
}

// Puts an automaton on a random path of the piece at once, without the timer, rate and occupancy
// tests of _SpawnOnPath. It accepts road vehicles and pedestrians alone; one of another kind, or
// one that cannot start on the path, is removed again and null is returned.
cIVYRAutomaton* cVYRGroundAutomataManager::SpawnOnPiece(cIVYRNetworkOccupant* piece, Uint8,
                                                        Uint32 group, Uint32 flags,
                                                        Uint32 transportType)
{
    cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
    if (!info)
        return nullptr;
    if (transportType == 0)
        transportType = mDefaultTransportType;
    Uint32 key = 0;
    const cVYRPathRecord* path = info->PickRandomPathMatching(
        transportType, kVYRPathAnySide, kVYRPathAnySide, mRandom, &key, nullptr);
    if (!path || path->points.empty())
        return nullptr;
    const Float32 start[3] = {path->points.front().x, path->points.front().y,
                              path->points.front().z};
    cKWPersistResourceKey templateKey;
    PickTemplateForPiece(group, piece, templateKey);
    cIVYRAutomaton* made =
        CreateAndAddAutomaton(group, start, flags, templateKey, nullptr, 0, nullptr);
    const cKWRefPtr<cVYRGroundAutomaton> ground = ManagerGround(made);
    if (ground && IsGroundAutomaton(made))
    {
        ground->SetLayer(7);
        if (ground->StartOnPath(piece, key, false))
            return made;
    }
    if (made)
        RemoveAutomaton(made, true);
    return nullptr;
}

bool cVYRGroundAutomataManager::PickTemplateForPiece(Uint32 group, cIVYRNetworkOccupant* piece,
                                                     cKWPersistResourceKey& key)
{
    Sint32 x = -1;
    Sint32 z = -1;
    if (piece)
        piece->GetCell(x, z);
    // The piece's cell is passed along with the group, or -1 for both without a piece. When
    // nothing is chosen, key keeps the value it came with.
    const sVYRAutomatonTemplateRecord* chosen = ChooseTemplate(group, 0, x, z);
    if (!chosen)
        return false;
    key = chosen->mKey;
    return true;
}

void cVYRGroundAutomataManager::BuildTurnWeights(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece*,
                                                 Uint32 layer, Float32 factor,
                                                 Float32 (&weights)[4][4])
{
    // Cleared first, so that each early return below leaves no turn with a weight.
    for (auto& row : weights)
        std::fill(std::begin(row), std::end(row), 0.0f);
    if (layer == 7 || layer == 8)
    {
        FillPersistentTurnWeights(piece, layer, weights);
        return;
    }
    // The traffic class by layer number: -1 marks a layer without one and -2 the layer that uses
    // mLayerOneClass. Layers 3 and 4 map crosswise, to classes 4 and 3. The table ends at layer
    // 10, hence the test before it is read.
    static constexpr Sint32 kClassByLayer[11] = {-1, -2, 2, 4, 3, 5, 6, -1, -1, 7, 8};
    if (layer > 10 || kClassByLayer[layer] == -1 || !piece || !mTrafficSimulator)
        return;
    const Uint32 trafficClass =
        kClassByLayer[layer] == -2 ? mLayerOneClass : static_cast<Uint32>(kClassByLayer[layer]);
    // The sign and the size of this factor are used apart: a negative one asks for the other cell
    // record, and its absolute value scales the counts.
    const Float32 f = GetTurnWeightFactor(piece, layer);
    Sint32 cells[4] = {};
    _PieceCells(piece, cells);
    const sVYRCellModeRecord& counts =
        mTrafficSimulator->GetCellModeRecord(cells[0], cells[1], trafficClass, f < 0.0f);
    // The counts lie flat with four exits to each entry, so entry 2 to exit 1 is element 9. A
    // count of 40 with a factor of 0.5 and f at -0.1 weighs 2.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            weights[i][j] =
                static_cast<Float32>(counts.publishedTurns[i * 4 + j]) * factor * std::fabs(f);
}

// ---- Watch areas

void cVYRGroundAutomataManager::AddWatchArea(cIVYROccupant* object, Sint32 radius,
                                             Uint32 milliseconds)
{
    if (!object)
        return;
    cVYRWatchArea area;
    Sint32 cells[4] = {};
    object->GetCellRect(cells);
    // The middle cell, rounded down: cells 4 to 7 give 5. UpdateWatchAreas later replaces it with
    // the cell of the object's position.
    area.centreX = (cells[0] + cells[2]) / 2;
    area.centreZ = (cells[1] + cells[3]) / 2;
    area.radius = radius;
    area.remainingMs = milliseconds;
    area.object = object;
    area.Recompute();
    if (mControllerManager)
    {
        Float32 position[3];
        object->GetPosition(position);
        // Whether an attractor was added is remembered in the area, as _RemoveWatchArea withdraws
        // attractors only for areas that have one.
        area.registered =
            mControllerManager->AddAttractor(VYRGetTrafficAccidentName().c_str(), object, position);
    }
    mWatchAreas.push_back(area);
}

void cVYRGroundAutomataManager::AddFollowingWatchArea(cIVYRAutomaton* automaton, Sint32 radius)
{
    if (!automaton)
        return;
    Float32 p[3];
    automaton->GetPosition(p);
    cVYRWatchArea area;
    area.centreX = static_cast<Sint32>(std::floor(p[0] / 16.0f));
    area.centreZ = static_cast<Sint32>(std::floor(p[2] / 16.0f));
    area.radius = radius;
    // The highest value means no time limit: UpdateWatchAreas does not count it down, and no
    // elapsed time can exceed it. Such an area stays until RemoveWatchAreasOf or another removal
    // takes it.
    area.remainingMs = 0xffffffff;
    area.object = automaton->GetOccupant();
    area.Recompute();
    mWatchAreas.push_back(area);
}

void cVYRGroundAutomataManager::RemoveWatchAreasOf(cIVYRAutomaton* automaton)
{
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    for (auto it = mWatchAreas.begin(); it != mWatchAreas.end();)
    {
        // The next position is taken before the removal, because erasing a list element makes its
        // iterator unusable.
        auto next = std::next(it);
        if (occupant && it->object.get() == occupant)
            _RemoveWatchArea(it);
        it = next;
    }
}

void cVYRGroundAutomataManager::_RemoveWatchArea(std::list<cVYRWatchArea>::iterator it)
{
    // The attractors are withdrawn before the erase, while the area still holds its reference to
    // the object.
    if (it->registered && mControllerManager)
        mControllerManager->RemoveAttractors(it->object.get());
    mWatchAreas.erase(it);
}

// Returns the bits of all areas together: 3 in an inner square, 2 in the border ring alone and 0
// outside. With radius 3 around (10, 20), cell (12, 20) gives 3 and cell (13, 20) gives 2.
Uint32 cVYRGroundAutomataManager::GetWatchAreaMembership(Sint32 x, Sint32 z) const
{
    Uint32 bits = 0;
    for (const cVYRWatchArea& area : mWatchAreas)
    {
        if (x >= area.inner[0] && z >= area.inner[1] && x <= area.inner[2] && z <= area.inner[3])
            bits |= 1;
        if (x >= area.outer[0] && z >= area.outer[1] && x <= area.outer[2] && z <= area.outer[3])
            bits |= 2;
    }
    return bits;
}

// The last area is the one added most recently. Without areas x and z are left as they were.
bool cVYRGroundAutomataManager::GetLastWatchAreaCentre(Sint32& x, Sint32& z) const
{
    if (mWatchAreas.empty())
        return false;
    x = mWatchAreas.back().centreX;
    z = mWatchAreas.back().centreZ;
    return true;
}

void cVYRGroundAutomataManager::UpdateWatchAreas(Uint32 nowMs)
{
    if (nowMs < mNextWatchUpdate)
        return;
    const Uint32 elapsed = nowMs - mLastWatchUpdate;
    for (auto it = mWatchAreas.begin(); it != mWatchAreas.end();)
    {
        auto next = std::next(it);
        // An area expires when less time is left than has passed: 100 ms left after 250 ms removes
        // it, while exactly 250 left goes down to 0 and lasts until the next update.
        if (it->remainingMs < elapsed)
            _RemoveWatchArea(it);
        else
        {
            if (it->remainingMs != 0xffffffff)
                it->remainingMs -= elapsed;
            // The area moves with its object, and the rectangles are rebuilt with the new centre.
            if (it->object)
            {
                Float32 p[3];
                it->object->GetPosition(p);
                it->centreX = static_cast<Sint32>(std::floor(p[0] / 16.0f));
                it->centreZ = static_cast<Sint32>(std::floor(p[2] / 16.0f));
                it->Recompute();
            }
        }
        it = next;
    }
    mLastWatchUpdate = nowMs;
    mNextWatchUpdate = nowMs + kWatchUpdatePeriodMs;
}

// ---- Repairs

void cVYRGroundAutomataManager::OnPieceRemoved(cIVYRNetworkOccupant* piece)
{
    if (!piece)
        return;
    Sint32 cells[4] = {};
    _PieceCells(piece, cells);
    // Ending a trip may take an automaton out of mAutomata, so the loop runs over a copy whose
    // references also keep each automaton alive.
    const std::list<cKWRefPtr<cIVYRAutomaton>> automata = mAutomata;
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : automata)
    {
        const cKWRefPtr<cVYRGroundAutomaton> ground = ManagerGround(automaton.get());
        if (!ground)
            continue;
        if (ground->GetNetworkOccupant() == piece)
        {
            // The path is cleared before the trip ends, so that nothing done there works on the
            // piece that is going away.
            ground->SetPath(nullptr, 0, nullptr, false);
            ground->EndTrip();
            continue;
        }
        // Automata that ignore paths are not tied to a piece, so they are matched by the cell they
        // stand in. Those that ignore roads as well do not need the piece and carry on.
        if (!automaton->TestFlag(kVYRGroundFlagIgnorePaths) ||
            automaton->TestFlag(kVYRAutomatonFlagIgnoreRoads))
            continue;
        Float32 p[3];
        automaton->GetPosition(p);
        const auto x = static_cast<Sint32>(std::floor(p[0] / 16.0f));
        const auto z = static_cast<Sint32>(std::floor(p[2] / 16.0f));
        if (x >= cells[0] && z >= cells[1] && x <= cells[2] && z <= cells[3])
            ground->EndTrip();
    }
}

// Runs from OnPostCityInit, after the base class, and acts only on a manager restored from a save.
// Automata that came back with a piece get their path again from it.
void cVYRGroundAutomataManager::RebuildAfterLoad()
{
    if (!mRestoredFromSave)
        return;
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
    {
        const cKWRefPtr<cVYRGroundAutomaton> ground = ManagerGround(automaton.get());
        if (!ground)
            continue;
        if (ground->GetNetworkOccupant())
            ground->RestorePath();
        if (ground->IsColliding())
            ground->FindAutomatonAhead();
    }
}

// ---- Record

bool cVYRGroundAutomataManager::Write(cIKWWriteStream& stream)
{
    // The order of the fields is the format: Read takes them in the same order, so a field added
    // or moved here needs a new version and a matching branch there.
    stream.WriteUint16(kManagerVersion);
    if (!cVYRAutomataManager::Write(stream))
        return false;
    stream.WriteUint32(mDefaultTransportType);
    // The layer number is saved and not its index, so a changed order of mSpawnLayers does not
    // select a different layer on loading.
    stream.WriteUint32(GetCurrentLayer());
    stream.WriteUint16(kWatchAreasVersion);
    stream.WriteUint32(static_cast<Uint32>(mWatchAreas.size()));
    for (const cVYRWatchArea& area : mWatchAreas)
    {
        stream.WriteSint32(area.centreX);
        stream.WriteSint32(area.centreZ);
        stream.WriteUint32(static_cast<Uint32>(area.radius));
        VYRWriteSint32x4(stream, area.inner);
        VYRWriteSint32x4(stream, area.outer);
        VYRWriteObjectRef(stream, area.object.get());
        VYRWriteBool(stream, area.registered);
        stream.WriteUint32(area.remainingMs);
    }
    return !stream.IsFailed();
}

bool cVYRGroundAutomataManager::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || (version != 2 && version != 3))
        return false;
    if (!cVYRAutomataManager::Read(stream))
        return false;
    Uint32 layer = 0;
    if (!stream.ReadUint32(&mDefaultTransportType) || !stream.ReadUint32(&layer))
        return false;
    // A saved layer that is not in the list leaves no layer chosen.
    mCurrentLayer = kNoLayer;
    for (size_t i = 0; i < mSpawnLayers.size(); ++i)
        if (mSpawnLayers[i].layer == layer)
            mCurrentLayer = i;
    // Version 2 has no watch areas, so reading on would take the bytes of whatever follows.
    if (version < 3)
        return !stream.IsFailed();
    Uint16 areasVersion = 0;
    Uint32 count = 0;
    // The count is checked against the size of one record, 44 + 4 + 1 + 4 = 53 bytes, before any
    // record is read.
    if (!stream.ReadUint16(&areasVersion) || areasVersion != kWatchAreasVersion ||
        !stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, kWatchAreaBytes, "cVYRGroundAutomataManager::Read",
                              "watch areas"))
        return false;
    // Areas from before the load go through _RemoveWatchArea, so their attractors are withdrawn
    // too.
    while (!mWatchAreas.empty())
        _RemoveWatchArea(mWatchAreas.begin());
    for (Uint32 i = 0; i < count; ++i)
    {
        cVYRWatchArea area;
        Uint32 radius = 0;
        stream.ReadSint32(&area.centreX);
        stream.ReadSint32(&area.centreZ);
        stream.ReadUint32(&radius);
        area.radius = static_cast<Sint32>(radius);
        VYRReadSint32x4(stream, area.inner);
        VYRReadSint32x4(stream, area.outer);
        if (!VYRReadObjectRef(stream, kVYROccupantIID, area.object.AsPPVoid(), false))
            return false;
        VYRReadBool(stream, area.registered);
        stream.ReadUint32(&area.remainingMs);
        // The stream is checked once for all the fields, before the area is added. On failure the
        // areas read earlier stay in the list.
        if (stream.IsFailed())
            return false;
        mWatchAreas.push_back(area);
    }
    return true;
}
