/*
 * Lets ground automata run without a real city: a test adds pieces to a map, and the map answers
 * from containers and fields the test fills or reads back. Piece flags and path sets decide what a
 * cell or neighbour query finds. UseGroundCity has to run before the code under test asks for the
 * current city, and the city, map and pieces must outlive that use, since they are linked by plain
 * pointers. The simulator and path finder log part of what they are asked, so a test can check the
 * questions as well as the outcome.
 */
#pragma once

// A small street network for the ground automata tests: pieces on cells carrying placed path
// sets, a traffic network map that keeps their automata lists and answers its queries from
// plain tables, and a ground kind whose manager the test gives.

#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRGroundAutomaton.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/traffic/cIVYRTrafficPathFinder.h"
#include "tests/automata/PathStandIns.h"
#include "tests/city/StandIn.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include <algorithm>
#include <iterator>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>

// A piece of one cell; its flags carry the network types, its path set is the test's.
class cGroundPiece : public cTestNetworkOccupant
{
public:
    cGroundPiece(Sint32 x, Sint32 z, Uint32 flags = 1) : cellX(x), cellZ(z), flags(flags) {}
    // Clears the output first, so a refused interface leaves null behind. The tunnel branch hands
    // out a member without counting a reference on the piece, while the network branch counts one
    // that the caller gives back with Release.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        *out = nullptr;
        if (iid == kVYRNetworkTunnelOccupantIID && tunnel)
        {
            *out = &tunnelEnd;
            return true;
        }
        if (iid != kVYRNetworkOccupantIID)
            return false;
        *out = static_cast<cIVYRNetworkOccupant*>(this);
        AddRef();
        return true;
    }
    // Counting never deletes the piece, so it can be a local of the test; it only has to live
    // longer than the references held to it.
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    // A mask of 0 passes here but fails in HasAnyFlag. With flags 5 and mask 6 the shared bit is
    // 4: not all of the mask, so false here, yet true there.
    bool HasAllFlags(Uint32 mask) const override { return (flags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (flags & mask) != 0; }
    bool IsInserted() const override { return true; }
    cIVYROccupant* AsOccupant() override { return occupant; }
    cIVYRPathInfo* GetPathInfo() override { return info.get(); }
    Float32 GetHeightAt(Float32, Float32) const override { return height; }
    void GetCell(Sint32& x, Sint32& z) const override
    {
        x = cellX;
        z = cellZ;
    }
    Sint64 GetOwnerValue() const override { return 0; }
    void GetCornerHeights(Float32 (&h)[4]) const override { h[0] = h[1] = h[2] = h[3] = 0; }
    Float32 GetCornerHeight(Uint32) const override { return 0; }
    void SetCornerHeights(const Float32 (&)[4]) override {}

    // A path of the piece's set; points in world metres.
    cVYRPathRecord& Path(Uint32 key, std::initializer_list<cVYRPathPoint> points)
    {
        return AddTestPath(*info, key, points);
    }

    // Lives inside its piece, so it has no count of its own and reports a fixed 1. It has no
    // opposite end, so code that follows a tunnel through gets null.
    class cTunnelEnd : public cIVYRNetworkTunnelOccupant
    {
    public:
        bool QueryInterface(Uint32, void**) override { return false; }
        Uint32 AddRef() override { return 1; }
        Uint32 Release() override { return 1; }
        cIVYRNetworkOccupant* GetOtherEnd() const override { return nullptr; }
    };

    Sint32 cellX;
    Sint32 cellZ;
    Uint32 flags;
    bool tunnel = false;
    cTunnelEnd tunnelEnd;
    Float32 height = 0.0f;
    cIVYROccupant* occupant = nullptr;
    cKWRefPtr<cVYRPathInfo> info = MakePathSet();
    Uint32 refs = 0;
};

// The map of the fixture: one record per piece, cells by position, controls and counts from
// tables the test fills.
class cGroundMap final : public cStandIn<cIVYRTrafficNetworkMap>
{
public:
    // Puts the new record at the head of its cell's list, so the piece added last is found first.
    // The cell is read here only, so a later change of cellX or cellZ does not move it. Add each
    // piece once: a second call replaces the record that the cell's list still points at.
    void Add(cGroundPiece& piece)
    {
        auto record = std::make_unique<cVYRTrafficMapPiece>();
        record->occupant = &piece;
        cVYRTrafficMapPiece*& first = cells[{piece.cellX, piece.cellZ}];
        record->next = first;
        first = record.get();
        records[&piece] = std::move(record);
    }
    void RefreshAllSignals() override {}
    // Sides by falling weight, ties in side order, so that tests know the order drawn.
    Uint8 ShuffleDirections(const Float32 (&weights)[4], Uint8 (&order)[4]) override
    {
        // Counts the sides with a usable weight; they come first in the order after sorting.
        // Weights {0, 2, 0, 1} give count 2 and order {1, 3, 0, 2}: side 1, then side 3, and the
        // tied zeros keep their side order, for which the sort must be stable.
        Uint8 count = 0;
        for (Uint8 i = 0; i < 4; ++i)
        {
            order[i] = i;
            count += weights[i] > 0.00001f;
        }
        std::stable_sort(order, order + 4,
                         [&weights](Uint8 a, Uint8 b) { return weights[a] > weights[b]; });
        return count;
    }
    cIVYRNetworkOccupant* FindOccupantAtPosition(const Float32* p, Uint32 mask, bool) const override
    {
        return FindOccupantAt(static_cast<Sint32>(p[0] / 16), static_cast<Sint32>(p[2] / 16), mask,
                              false);
    }
    cIVYRNetworkOccupant* FindOccupantAt(Sint32 x, Sint32 z, Uint32 mask, bool) const override
    {
        for (cVYRTrafficMapPiece* r = GetCellPiecesChecked(x, z); r; r = r->next)
            if (r->occupant->HasAnyFlag(mask))
                return r->occupant;
        return nullptr;
    }
    cIVYRNetworkOccupant* GetFirstOccupantAtPosition(const Float32* p) const override
    {
        // Rounds down so that positions left of the origin fall in negative cells: -5 m gives
        // -0.3125 and cell -1, which holds no piece unless one was added there.
        return GetFirstOccupantAt(static_cast<Sint32>(std::floor(p[0] / 16)),
                                  static_cast<Sint32>(std::floor(p[2] / 16)));
    }
    cIVYRNetworkOccupant* GetOccupantInRange(Sint32, Sint32, Float32, Float32) const override
    {
        return nullptr;
    }
    cIVYRNetworkOccupant* GetFirstOccupantAt(Sint32 x, Sint32 z) const override
    {
        cVYRTrafficMapPiece* r = GetCellPiecesChecked(x, z);
        return r ? r->occupant : nullptr;
    }
    cVYRTrafficMapPiece* FindPieceInRange(Sint32, Sint32, Float32, Float32) const override
    {
        return nullptr;
    }
    cVYRTrafficMapPiece* GetCellPieces(Sint32 x, Sint32 z) const override
    {
        return GetCellPiecesChecked(x, z);
    }
    cVYRTrafficMapPiece* GetCellPiecesChecked(Sint32 x, Sint32 z) const override
    {
        // The counter and the hook run on every lookup that comes through here, before the cell is
        // read, so a piece the hook adds already shows in this answer. The counter is mutable
        // because the query is const.
        ++cellVisits;
        if (onCellVisit)
            onCellVisit();
        const auto it = cells.find({x, z});
        return it == cells.end() ? nullptr : it->second;
    }
    // The first piece across the side with a path of the type (0: any); with check, the piece
    // must have a path entering from the facing side.
    cVYRTrafficMapPiece* GetNeighbourPiece(cIVYRNetworkOccupant* piece, Uint32 side, bool check,
                                           Uint32 type) const override
    {
        if (!piece || side > 3)
            return nullptr;
        Sint32 x = 0;
        Sint32 z = 0;
        piece->GetCell(x, z);
        // Steps in x and z by side: 0 is -x, 1 is -z, 2 is +x and 3 is +z. Opposite sides lie two
        // apart, and the facing side below depends on that.
        static constexpr Sint32 kStep[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        // Reads the table directly, so looking at a neighbour neither raises cellVisits nor runs
        // onCellVisit.
        for (cVYRTrafficMapPiece* r = cells.count({x + kStep[side][0], z + kStep[side][1]})
                                          ? cells.at({x + kStep[side][0], z + kStep[side][1]})
                                          : nullptr;
             r; r = r->next)
        {
            cIVYRPathInfo* info = r->occupant->GetPathInfo();
            // Leaving by side 3 means entering the neighbour by (3 + 2) % 4 = 1.
            const Uint8 facing = static_cast<Uint8>((side + 2) % 4);
            if (!info)
                continue;
            if (VYRGroundHasPath(*info, type, check ? facing : kVYRPathAnySide, kVYRPathAnySide))
                return r;
        }
        return nullptr;
    }
    cVYRTrafficMapPiece* FindPiece(cIVYRNetworkOccupant* piece) const override
    {
        const auto it = records.find(piece);
        return it == records.end() ? nullptr : it->second.get();
    }
    const Sint32* GetVisibleCellRect() const override { return rect; }
    Float32 GetSurfaceHeight(Float32, Float32) const override { return ground; }
    Float32* GetChannelValueA(cIVYRNetworkOccupant* p, Uint32 c, Uint32 k) override
    {
        // Indexing creates a zero entry for a new key, so the caller gets a pointer to write
        // through even on first use. Map entries do not move, so the pointer survives later
        // insertions, and the test reads the same value in averages. The other value queries below
        // work alike, except GetChannelValueCByParts, which has no table.
        return &averages[{p, c, k}];
    }
    Float32* GetPieceRecordValue(cIVYRNetworkOccupant* p, Sint32 k) override
    {
        return &pieceValues[{p, k}];
    }
    Uint32* GetChannelValueB(cIVYRNetworkOccupant* p, Uint32 c, Uint32 k) override
    {
        return &timers[{p, c, k}];
    }
    Uint16* GetPieceRecordCount(cIVYRNetworkOccupant* p, Sint32 k) override
    {
        return &pieceCounts[{p, k}];
    }
    Uint16* GetChannelValueC(cIVYRNetworkOccupant* p, Uint32 c, Uint32 k) override
    {
        return &counts[{p, c, k}];
    }
    Uint16* GetChannelValueCByParts(cIVYRNetworkOccupant*, Uint32, Uint32, Uint32, Uint32) override
    {
        return nullptr;
    }
    bool FindNetworkOccupantsNear(const Sint32 (&)[4], Sint32, Uint32,
                                  cVYRNetworkOccupantRefs& out, Sint32) override
    {
        // Adds to what out already holds and ignores the rectangle and mask: tests decide the
        // result through near alone.
        for (cIVYRNetworkOccupant* piece : near)
            out.emplace_back(piece);
        return !out.empty();
    }
    bool FindNetworkOccupantsNearOccupant(cIVYROccupant*, Sint32 margin, Uint32,
                                          cVYRNetworkOccupantRefs& out, Sint32 exclude) override
    {
        // Only this search is counted and logged; the one by rectangle above leaves no trace.
        ++nearSearches;
        nearReach = {margin, exclude};
        for (cIVYRNetworkOccupant* piece : near)
            out.emplace_back(piece);
        return !out.empty();
    }
    Sint16 CountAutomataOnPiece(cIVYRNetworkOccupant* piece, Uint32 key) const override
    {
        // Looks up without inserting, so asking leaves the table as the test filled it. An absent
        // pair counts as 0.
        const auto it = congestion.find({piece, key});
        return it == congestion.end() ? 0 : it->second;
    }
    bool CanOccupantConnect(cIVYRNetworkOccupant*, Uint32, Uint32, Uint32) const override
    {
        return false;
    }
    bool CanCellConnect(Sint32, Sint32, Uint32, Uint32, Uint32) const override { return false; }
    bool AddAutomatonToPiece(cIKWUnknown* automaton, cIVYRNetworkOccupant* piece) override
    {
        cVYRTrafficMapPiece* record = FindPiece(piece);
        if (!record || !automaton)
            return false;
        // A second add of the same automaton is refused, so the piece lists it once and one
        // removal is enough to clear it.
        for (const auto& on : record->automata)
            if (on == automaton)
                return false;
        record->automata.emplace_back(automaton);
        return true;
    }
    bool RemoveAutomatonFromPiece(cIKWUnknown* automaton, cIVYRNetworkOccupant* piece,
                                  Uint32 key) override
    {
        // Logged before the piece is looked up, so attempts on pieces the map does not know are
        // recorded too.
        removals.emplace_back(piece, key);
        cVYRTrafficMapPiece* record = FindPiece(piece);
        if (!record)
            return false;
        return std::erase(record->automata, cKWRefPtr<cIKWUnknown>(automaton)) > 0;
    }
    void UpdateSignals(Float32) override {}
    Uint32 GetSignalState(cIVYRNetworkOccupant*, cIKWUnknown*, Uint32,
                          Float32* elapsed) const override
    {
        // One state for every piece and automaton, with no time elapsed, so a signal changes only
        // when the test writes to signal.
        ++signalQueries;
        if (elapsed)
            *elapsed = 0.0f;
        return signal;
    }
    bool IsIntersection(cIVYRNetworkOccupant*) const override { return false; }
    const cVYRTrafficSignalTable* GetSignals() const override { return nullptr; }
    void RefreshSignalWaiting(cIVYRNetworkOccupant*) override {}
    void SwitchSignalsAt(cIVYROccupant*) override {}
    void AddWaitingAutomaton(cIKWUnknown*, Sint32, Sint32) override {}
    void RemoveWaitingAutomaton(cIKWUnknown*, Sint32, Sint32) override {}
    Uint32 GetDirectionEntry(cIVYRNetworkOccupant*, Uint32) const override { return 0; }
    // The paths leaving an edge of a piece, and the selected one, as the test lists them.
    Uint32 GetDirectionEntries(cIVYRNetworkOccupant* piece, Uint32 edge, std::vector<Uint32>& ids,
                               Uint16& selected) const override
    {
        // With no entry for the piece and edge, ids and selected keep what the caller had in them;
        // only the 0 returned tells that nothing was found.
        const auto it = entries.find({piece, edge});
        if (it == entries.end())
            return 0;
        ids = it->second.first;
        selected = it->second.second;
        return static_cast<Uint32>(ids.size());
    }
    std::map<std::pair<cIVYRNetworkOccupant*, Uint32>, std::pair<std::vector<Uint32>, Uint16>>
        entries;
    bool StepDirectionEntries(cIVYRNetworkOccupant*) override { return false; }
    bool SnapToNetwork(Float32 (&)[3], Uint32) const override { return false; }
    bool KeepOnNetwork(Uint32, Float32 (&)[3], const Float32 (&)[3]) const override
    {
        return false;
    }
    bool RecomputeVisibleRect() override { return true; }
    void AddPendingOccupant(cIVYRNetworkOccupant*) override {}
    void AddNetworkOccupant(cIVYRNetworkOccupant*, bool) override {}
    void RemoveNetworkOccupant(cIVYRNetworkOccupant*) override {}
    void RebuildAfterLoad() override {}
    void OnAnimationTick(Uint32, Float32) override {}
    bool GetViewWorldRect(Float32 (&)[4]) const override { return false; }

    using tKey = std::tuple<cIVYRNetworkOccupant*, Uint32, Uint32>;
    std::map<std::pair<Sint32, Sint32>, cVYRTrafficMapPiece*> cells;
    std::map<cIVYRNetworkOccupant*, std::unique_ptr<cVYRTrafficMapPiece>> records;
    std::map<tKey, Float32> averages;
    std::map<tKey, Uint32> timers;
    std::map<tKey, Uint16> counts;
    std::map<std::pair<cIVYRNetworkOccupant*, Uint32>, Sint16> congestion;
    std::map<std::pair<cIVYRNetworkOccupant*, Sint32>, Float32> pieceValues;
    std::map<std::pair<cIVYRNetworkOccupant*, Sint32>, Uint16> pieceCounts;
    std::vector<std::pair<cIVYRNetworkOccupant*, Uint32>> removals;
    std::vector<cIVYRNetworkOccupant*> near;
    Uint32 signal = 0;
    mutable int signalQueries = 0;
    mutable int cellVisits = 0;
    int nearSearches = 0;
    // The margin and the excluded ring of the last search near an occupant.
    std::pair<Sint32, Sint32> nearReach{-1, -1};
    std::function<void()> onCellVisit;
    Sint32 rect[4] = {0, 0, 3, 3};
    Float32 ground = 0.0f;
};

// A city that names the map as its traffic network map.
class cGroundCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemEffectsManager)
            return effects;
        if (which == kVYRSubsystemDisasterLayer)
            return disasters;
        return which == kVYRSubsystemTrafficNetworkMap ? map : nullptr;
    }
    cIVYRCitySubsystem* map = nullptr;
    cIVYRCitySubsystem* effects = nullptr;
    cIVYRCitySubsystem* disasters = nullptr;
};

// The fixtures' city of 16 x 16 cells with the map, made the current city, and the ground
// tuning as it starts.
inline void UseGroundCity(cGroundCity& city, cGroundMap& map)
{
    city.SetCitySize(256.0f, 256.0f);
    city.map = &map;
    SetVYRCity(&city);
    // The tuning is shared by the whole process; a fresh copy undoes what an earlier test changed.
    // To try other values, a test sets them after this call, as this would overwrite them.
    VYRGetGroundTuning() = sVYRGroundTuning{};
}

// A ground kind: its manager is the test's, its length the radius given.
class cGroundKind : public cVYRGroundAutomaton
{
public:
    cGroundKind() : cVYRGroundAutomaton(0, {}) {}
    cVYRGroundAutomataManager* GetManager() const override { return manager; }
    bool IsRailAutomaton() const override { return rail; }
    // Length and radius are one field here: the value goes into mRadius unhalved.
    void SetLength(Float32 length) { mRadius = length; }
    void SetOccupantType(Uint32 type) { mType = type; }
    void Place(Float32 x, Float32 y, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = y;
        mPosition[2] = z;
    }
    void SetSpeedNow(Float32 speed) { mSpeed = cVYRFader{speed, speed, 0.0f, 0.0f}; }
    void SetAheadForTest(cIVYRAutomaton* ahead) { mAutomatonAhead = ahead; }
    void SetSegmentForTest(Uint32 index) { mSegmentIndex = index; }
    void SetTarget(const Float32 (&point)[3], cIVYROccupant* origin) override
    {
        // Only notes the target and does not call the base class, so a test sees what the caller
        // chose without the automaton acting on it.
        std::copy(std::begin(point), std::end(point), target);
        targetOrigin = origin;
    }
    cVYRGroundAutomataManager* manager = nullptr;
    bool rail = false;
    Float32 target[3] = {};
    cIVYROccupant* targetOrigin = nullptr;
};

// A traffic simulator whose trip counts are one table for every cell and class, and whose path
// finder, when the test gives one, is handed out.
class cGroundTrips final : public cStandIn<cTestTrafficSimulator>
{
public:
    // Counts a reference for the caller, who gives it back with Release. With no finder the output
    // is null and the result false.
    bool CreatePathFinder(cIVYRTrafficPathFinder** out) override
    {
        *out = finder;
        if (finder)
            finder->AddRef();
        return finder != nullptr;
    }
    const sVYRCellModeRecord& GetCellModeRecord(Sint32 x, Sint32 z, Uint32 trafficClass,
                                                bool reverse) const override
    {
        // Logs cell, class and direction before answering, so a test can compare the questions in
        // order: cell (2, 3), class 1, reversed becomes {2, 3, 1, 1}. The answer is a reference to
        // counts, so later changes to counts show through it.
        asked.push_back({x, z, static_cast<Sint32>(trafficClass), reverse ? 1 : 0});
        return counts;
    }
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    void GetTripClassShares(Uint32, Float32 (&shares)[3]) const override
    {
        shares[0] = shares[1] = shares[2] = 0;
    }
    Float32 GetFreightRate() const override { return 0; }
    Float32 GetCellTripRate(Uint32, Sint32, Sint32) const override { return tripRate; }

    sVYRCellModeRecord counts;
    Float32 tripRate = 0.0f;
    cIVYRTrafficPathFinder* finder = nullptr;
    mutable std::vector<std::array<Sint32, 4>> asked;
};

// The transport type of the fixtures' cars.
constexpr Uint32 kGroundCar = 1;

// A path finder that logs its set-up and answers with a given route.
class cGroundPathFinder final : public cIVYRTrafficPathFinder
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    // Flags pile up over calls: setting 1 and then 4 gives 5, and clearing 1 leaves 4.
    void SetFlags(Uint32 mask) override { flags |= mask; }
    void ClearFlags(Uint32 mask) override { flags &= ~mask; }
    void ClearAllFlags() override { flags = 0; }
    // Only the address is kept; the steps are written in FindPath, so the caller's object must
    // still exist then.
    void SetStepsOut(cVYRTrafficRouteSteps* out) override { steps = out; }
    void SetSearchKind(Uint32 kind) override { searchKind = kind; }
    void AddCategories(Uint8) override {}
    void RemoveCategories(Uint8) override {}
    void ClearCategories() override {}
    // Replaces the mask rather than adding to it, and the two calls below leave it alone, so
    // travelTypes holds the last mask allowed.
    void AllowTravelTypes(Uint16 mask, bool) override { travelTypes = mask; }
    void DisallowTravelTypes(Uint16) override {}
    void ClearTravelTypes() override {}
    void SetStartCostTable(const Float32*) override {}
    void SetCost(Float32) override {}
    void SetTripCount(Uint32) override {}
    void SetOrigin(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) override
    {
        origin = {x0, z0, x1, z1};
    }
    void SetDestination(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) override
    {
        destination = {x0, z0, x1, z1};
    }
    void SetTimeBudget(Uint32) override {}
    void CancelResume() override {}
    Uint32 FindPath() override
    {
        // Copies the route, so the same finder can answer again. The result comes from its own
        // field, so a test sets route and result independently.
        if (steps)
            *steps = route;
        return result;
    }
    Uint32 GetAssignedTrips() const override { return 0; }
    Float32 GetCost() const override { return 0; }
    Float32 GetScaledCost() const override { return 0; }
    void GetResultCell(Uint32& x, Uint32& z) const override { x = z = 0; }
    Uint32 GetResultTravelType() const override { return 0; }
    void ApplyTripsToTraffic(Uint32) override {}
    bool IsRouteStillValid() override { return true; }
    // Leaves the log as it is, so flags, origin and destination can still be read after the caller
    // resets the finder.
    void Reset() override {}
    void BuildPathRecord(std::vector<Uint8>&, Uint32&) override {}

    cVYRTrafficRouteSteps route;
    Uint32 result = 1;
    Uint32 flags = 0;
    Uint32 searchKind = 0;
    Uint16 travelTypes = 0;
    std::array<Sint32, 4> origin{};
    std::array<Sint32, 4> destination{};
    cVYRTrafficRouteSteps* steps = nullptr;
    Uint32 refs = 0;
};
