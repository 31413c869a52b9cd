/*
 * Turns a planned network path into tile pieces, then into occupants filed in the city, or into
 * preview occupants and coloured feedback quads. CollectCellsToSolve gathers the cells whose piece
 * must be chosen. SolvePieces fits their edge words, matches them against the rule sets and
 * appends the results to mPlacedCells. RealizeCells then builds, updates or draws those cells, and
 * _RealizeSolvedPath wraps that step with heights, bridges, tunnels, models and construction
 * crews. The steps share the cell records, mCellsToSolve, mPlacedCells and mSolvedCount, so the
 * order collect, solve, realise matters. Several member vectors and bit grids are scratch space
 * lent from one step to the next, and their content lasts until the next borrower.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYROccupantManager.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cVYRRoadConstructionJob.h"
#include "networks/occupants/VYRNetworkOccupantSelection.h"
#include "networks/occupants/VYRRaisedDeckGeometry.h"
#include "networks/occupants/cVYRNetworkBridgeOccupant.h"
#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "networks/occupants/cVYRNetworkObjectFilter.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"
#include "networks/occupants/cVYRNetworkTunnelOccupant.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "networks/rules/IntersectionRule.h"
#include "networks/rules/VYREdgeWords.h"
#include "networks/rules/cVYRTileRuleQuery.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace
{
// Corner heights closer to the ground than this are not raised.
constexpr Float32 kPlacementBuildGroundTolerance = 0.01f;
// Feedback quads of the elevated types are drawn this much above the corner heights; the built
// pieces do not use it.
constexpr Float32 kPlacementBuildElevatedLift = 15.5f;
constexpr Float32 kPlacementBuildEighthTurn = 0.7853975f;
// This is pi/16 in radians, so sixteen of them make half a circle and eight make a quarter turn.
// The value above it is pi/4.
constexpr Float32 kPlacementBuildSixteenthTurn = 0.19634955f;
constexpr Uint32 kPlacementBuildLayoutColour = 0xFF0000FF;
constexpr Uint32 kPlacementBuildPlanColour = 0xFF664D00;
constexpr Uint32 kPlacementBuildLayoutQuadColour = 0xFF8080FF;
constexpr Uint32 kPlacementBuildUnbuildableColour = 0x80FF0000;
// A preview piece takes just these bits of its record's type mask, so it carries none of the other
// mask bits until the plan is committed.
constexpr Uint32 kPlacementBuildRunKindFlags = 0x000C0000;
constexpr Uint32 kPlacementBuildPreBuiltGroup = 0xa8434037;
constexpr Uint32 kPlacementBuildTuningGroup = 0x084344e0;
// The joinable cells' vertices are held apart from the terrain's in the planned heights.
constexpr Uint32 kPlacementBuildJoinableVertexOffset = 100000;
constexpr Uint32 kPlacementBuildDemolishMode = 1;
constexpr Uint32 kPlacementBuildDemolishFlags = 0x2001;

// An edge word holds one byte for each side, side 0 in the lowest byte. The low three bits are the
// connection type and the upper five the sub-code, so 0x0B is type 3 with sub-code 1.
Uint32 PlacementBuildSideType(Uint32 word, Uint32 side)
{
    return SideByte(word, side) & 7;
}

// The connection type and flag of one side, keeping its sub-code.
void PlacementBuildSetLowBits(Uint32& word, Uint32 side, Uint32 value)
{
    // A side byte of 0x0B given the value 2 becomes 0x0A: type 3 turns into type 2 and sub-code 1
    // stays.
    SetSideByte(word, side, static_cast<Uint8>((SideByte(word, side) & ~7u) | (value & 7u)));
}

// A pole held by the city whose own cell is the cell goes through the demolition service.
void PlacementBuildDemolishPoleAnchoredAt(cIVYROccupant* occupant, const Sint32 (&cell)[2])
{
    if (occupant->GetOccupantType() != kVYROccupantTypePowerPole ||
        !occupant->TestFlags(kVYROccupantFlagFiled))
        return;
    cKWRefPtr<cIVYRPowerPoleOccupant> pole;
    if (!occupant->QueryInterface(kVYRPowerPoleOccupantIID, pole.AsPPVoid()))
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    pole->GetCell(x, z);
    auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    // The occupants found in a cell may include a pole that stands on another cell; such a pole is
    // left alone.
    if (x == cell[0] && z == cell[1] && demolition)
        demolition->DemolishOccupant(true, occupant, kPlacementBuildDemolishMode,
                                     kPlacementBuildDemolishFlags, nullptr, false, nullptr);
}

Float32 PlacementBuildLift(Uint32 type)
{
    return type == kVYRNetworkHighway || type == kVYRNetworkLightRail || type == kVYRNetworkMonorail
               ? kPlacementBuildElevatedLift
               : 0.0f;
}

// The orientation goes in and out: the remapping may change it together with the id, so a caller
// must read it after the call and should pass a copy when the stored value has to stay. Without a
// network manager both come back unchanged.
Uint32 PlacementBuildTextureId(Uint32 id, Uint8& orientation)
{
    cIVYRNetworkManager* networks = VYRGetNetworkManager();
    return networks ? networks->RemapTextureId(id, orientation) : id;
}

// The returned pointer is borrowed. The reference the query gave is dropped at once, so the
// pointer holds only while the caller keeps the occupant alive. Null means no occupant or one that
// is not a network piece.
cIVYRNetworkOccupant* PlacementBuildNetworkOf(cIVYROccupant* occupant)
{
    cIVYRNetworkOccupant* network = nullptr;
    if (occupant &&
        occupant->QueryInterface(kVYRNetworkOccupantIID, reinterpret_cast<void**>(&network)))
        network->Release();
    return network;
}

// This tests three bits of each byte, so a side of type 4 counts here, whereas
// PlacementBuildLinkedSides passes it over. The word 0x00000301 gives a count of 2 and the mask 3,
// for sides 0 and 1.
Uint32 PlacementBuildConnectedSides(Uint32 word, Uint32& mask)
{
    Uint32 count = 0;
    mask = 0;
    for (Uint32 side = 0; side < 4; ++side)
        if (SideByte(word, side) & 7)
        {
            ++count;
            mask |= 1u << side;
        }
    return count;
}

bool PlacementBuildWordIn(Uint32 word, std::initializer_list<Uint32> words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A bit for each side whose connection code (the low two bits of its byte) is not zero.
constexpr Uint32 PlacementBuildLinkedSides(Uint32 word)
{
    // The mask leaves one bit at positions 0, 8, 16 and 24. The factor has bits 24, 17, 10 and 3,
    // which move those four to positions 24, 25, 26 and 27; the other products land lower without
    // a carry or fall off the top. The shift then leaves a four-bit mask, as 3 for 0x00000301.
    return (((word | word >> 1) & 0x01010101u) * 0x01020408u) >> 24;
}

// Every side byte of every code against the side by side test.
constexpr bool PlacementBuildLinkedSidesHold()
{
    for (Uint32 byte = 0; byte < 256; ++byte)
        for (Uint32 side = 0; side < 4; ++side)
        {
            // The other three sides hold 0xfc, all bits set but the two that count, so the test
            // also proves that no sub-code or type 4 bit leaks into the mask.
            const Uint32 word = (byte << (8 * side)) | (0xfcfcfcfcu & ~(0xffu << (8 * side)));
            Uint32 expected = 0;
            for (Uint32 s = 0; s < 4; ++s)
                expected |= SideHasConnection(word, s) ? 1u << s : 0;
            if (PlacementBuildLinkedSides(word) != expected ||
                PlacementBuildLinkedSides(byte * 0x01010101u) != (byte & 3 ? 15u : 0u))
                return false;
        }
    return true;
}
// Evaluated while compiling: a change to SideHasConnection or to the multiplication that breaks
// their agreement stops the build.
static_assert(PlacementBuildLinkedSidesHold());

// The one network type of a record that carries exactly one.
bool PlacementBuildSingleType(const VYRNetworkCellRecord& record, Uint32& type)
{
    const Uint32 types = record.typeMask & kVYRNetworkFlagTypes;
    // Clearing the lowest set bit leaves zero just when one bit was set: 0x4 passes, while 0x6
    // leaves 0x4 and is refused. On refusal the type is not written.
    if (types == 0 || (types & (types - 1)) != 0)
        return false;
    // Each type's bit is its number, the last type's too.
    static_assert(kVYRNetworkGroundHighway + 1 == kVYRNetworkTypeCount &&
                  kVYRNetworkFlagTypes == (1u << kVYRNetworkTypeCount) - 1);
    type = static_cast<Uint32>(std::countr_zero(types));
    return true;
}

// The lowest and highest coordinates of the keys, each key taken by key(entry).
template <typename tEntries, typename tKey>
void PlacementBuildKeyBounds(const tEntries& entries, tKey key, Uint32 (&low)[2], Uint32 (&high)[2])
{
    // Without entries the box stays inside out, low above high, so a caller must not read it as a
    // real area.
    low[0] = low[1] = UINT_MAX;
    high[0] = high[1] = 0;
    for (const auto& entry : entries)
    {
        const Uint32 x = key(entry) & 0xffff, z = key(entry) >> 16;
        low[0] = std::min(low[0], x);
        low[1] = std::min(low[1], z);
        high[0] = std::max(high[0], x);
        high[1] = std::max(high[1], z);
    }
}
} // namespace

// Solving the runs into pieces

bool cVYRNetworkPlacementTool::CollectCellsToSolve()
{
    // The path's cells and the cells grown along connections join with their records; the cells
    // there before and the extra cells may have none.
    bool stored = mCellsToSolve.empty();
    // Every neighbour asked about lies in the city, so a bit per city cell tells the cells to
    // solve there; the set itself need not look for a cell that has one.
    mToSolveBits.Clear();
    for (Uint32 key : mCellsToSolve)
        if (IsInCity(static_cast<Sint32>(key & 0xffff), static_cast<Sint32>(key >> 16)))
            mToSolveBits.Add(_CityIndex(key));
    // Nothing reads the set until the cells grow, so the new ones go in at once, in turn.
    std::vector<Uint32>& fresh = mJoinedKeys;
    // The vector is borrowed from mJoinedKeys, which _ExpandOverEmptyArea fills as well. Its keys
    // must be in the set before that runs.
    fresh.clear();
    const auto add = [&](Uint32 key)
    {
        if (!IsInCity(static_cast<Sint32>(key & 0xffff), static_cast<Sint32>(key >> 16)))
        {
            // A key outside the city has no bit in the grid, so the set itself must filter
            // duplicates. The waiting keys are filed first to keep the order in which the cells
            // were added.
            mCellsToSolve.InsertAbsent(fresh);
            fresh.clear();
            mCellsToSolve.insert(key);
        }
        else if (mToSolveBits.AddIfClear(_CityIndex(key)))
            fresh.push_back(key);
    };
    std::vector<sSeedCell>& seeds = mSeedCells;
    seeds.clear();
    const VYRNetworkCell* const path = mPathCells.data();
    // No run is passed over here. Path cells that belong to tunnels, bridges and rule layouts join
    // with the rest and are taken out again at the end.
    _ForEachRunStretch(
        mSolvedCount, [](const VYRSegmentRecord&) { return false; },
        [&](size_t first, size_t end)
        {
            for (size_t i = first; i < end; ++i)
            {
                const Uint32 key =
                    VYRPackCellKey(static_cast<Uint32>(path[i].x), static_cast<Uint32>(path[i].z));
                VYRNetworkCellRecord* record = GetCellRecord(key);
                // A prebuilt cell keeps the piece it has, so no rule has to find one for it.
                if (!record || record->prebuilt)
                    continue;
                add(key);
                record->queued = 1;
                seeds.push_back({key, record});
            }
        });
    for (const VYRExtraCell& entry : mExtraCells)
    {
        // An extra cell in the city joins even without a record. It then cannot grow along
        // connections, and it turns the result to false.
        if (entry.x >= mCellsX || entry.z >= mCellsZ)
            continue;
        const Uint32 key = VYRPackCellKey(entry.x, entry.z);
        VYRNetworkCellRecord* record = GetCellRecord(key);
        if (record)
            record->queued = 1;
        stored = stored && record;
        seeds.push_back({key, record});
        add(key);
    }
    mCellsToSolve.InsertAbsent(fresh);
    // Records are only added until the growth ends and stay where they are, and no seed's is
    // added: a seed's record found here is the one its first step would look up.
    std::vector<Uint32>& grown = mGrowKeys;
    grown.clear();
    // This is the first growth step, taken by hand because the seeds' records are already known.
    // For an even row of seeds connected just to one another the test shows that the step would
    // add nothing.
    if (!_SeedsGrowNothing(seeds))
        for (const sSeedCell& seed : seeds)
            if (seed.record)
                _ExpandFromCell(seed.key, *seed.record, grown);
    // With the step above this makes four, so a cell joins when it is at most four connections
    // away from a seed.
    ExpandAlongConnections(grown, 3);
    // Rule layouts, tunnels and bridges of this placement build their own cells.
    const auto solved = [this](Sint64 run) { return run < static_cast<Sint64>(mSolvedCount); };
    for (VYRRuleLayout& layout : mDraftRuns)
    {
        // Stopping at the first unsolved entry relies on the list being in ascending order of run;
        // an entry out of order would leave the cells of later solved layouts in the set. The
        // tunnel and bridge loops below rely on the same order.
        if (!solved(layout.runIndex))
            break;
        // The keys computed here stay in the layout, where _DrawLayoutCells reads them later. A
        // layout whose rule is not found keeps the keys it had, and those are taken out.
        if (const IntersectionRule* rule = FindIntersectionRule(layout.ruleId))
            _RuleLayoutKeys(layout, *rule, layout.cellKeys);
        for (Uint32 key : layout.cellKeys)
            mCellsToSolve.erase(key);
    }
    for (const VYRTunnelRecord& tunnel : mTunnels)
    {
        if (!solved(tunnel.exitSegment))
            break;
        // Entry and exit runs are both included, with the runs between them. The extra tests stop
        // the walk at the end of the segments and of the path.
        for (Uint32 r = tunnel.entrySegment; r <= tunnel.exitSegment && r < mSegments.size(); ++r)
            for (Uint32 i = mSegments[r].firstCell;
                 i <= mSegments[r].lastCell && i < mPathCells.size(); ++i)
                mCellsToSolve.erase(VYRPackCellKey(static_cast<Uint32>(mPathCells[i].x),
                                                   static_cast<Uint32>(mPathCells[i].z)));
    }
    for (const VYRBridgeCandidate& bridge : mBridgeCandidates)
    {
        if (!solved(bridge.lastRun))
            break;
        for (const VYRBridgePiece& piece : bridge.pieces)
            mCellsToSolve.erase(
                VYRPackCellKey(static_cast<Uint32>(piece.x), static_cast<Uint32>(piece.z)));
    }
    // True means that the set was empty at the start and that no extra cell in the city lacked a
    // record, so each cell now in the set has one. Path and grown cells join only with a record.
    return stored;
}

// Walks outward one connection for each pass, starting from the given keys. The vector is used up:
// on return it holds the cells joined by the last pass, none if a pass found nothing new. It is
// swapped with mGrownKeys, so the caller must not pass that member itself.
void cVYRNetworkPlacementTool::ExpandAlongConnections(std::vector<Uint32>& keys, Uint32 passes)
{
    std::vector<Uint32>& next = mGrownKeys;
    for (Uint32 pass = 0; pass < passes && !keys.empty(); ++pass)
    {
        next.clear();
        for (Uint32 key : keys)
            if (const VYRNetworkCellRecord* record = mCellRecords.Find(key))
                _ExpandFromCell(key, *record, next);
        keys.swap(next);
    }
}

// A shortcut for the common straight path. True promises that expanding from these seeds would add
// no cell; false promises nothing and just leads to the normal walk, so each doubtful case may
// answer false.
bool cVYRNetworkPlacementTool::_SeedsGrowNothing(const std::vector<sSeedCell>& seeds) const
{
    // A single seed gives no direction to compare with, and the division below needs at least one
    // step.
    if (seeds.size() < 2)
        return false;
    const Uint32 first = seeds.front().key, last = seeds.back().key;
    const Sint64 x0 = first & 0xffff, z0 = first >> 16, x1 = last & 0xffff, z1 = last >> 16;
    const Sint64 steps = static_cast<Sint64>(seeds.size()) - 1;
    // The division drops a remainder, which the test below catches by stepping back up. Five seeds
    // from (10,5) to (14,5) give dx 1 and dz 0 and pass; five seeds from (10,5) to (13,5) give dx
    // 0 and fail.
    const Sint64 dx = (x1 - x0) / steps, dz = (z1 - z0) / steps;
    // The ends lie in the city and the keys step evenly from one to the other with no carry
    // between their halves, so every seed lies in the city between them, a side from the one
    // before, and is to solve by now.
    if (!IsInCity(static_cast<Sint32>(x0), static_cast<Sint32>(z0)) ||
        !IsInCity(static_cast<Sint32>(x1), static_cast<Sint32>(z1)) ||
        std::abs(dx) + std::abs(dz) != 1 || x0 + dx * steps != x1 || z0 + dz * steps != z1)
        return false;
    // The masks hold one bit each: the side that leads to the next seed and the side that leads to
    // the one before.
    Uint32 forward = 0, backward = 0;
    for (Uint32 side = 0; side < 4; ++side)
    {
        if (kVYRNetworkSideDX[side] == dx && kVYRNetworkSideDZ[side] == dz)
            forward = 1u << side;
        if (kVYRNetworkSideDX[side] == -dx && kVYRNetworkSideDZ[side] == -dz)
            backward = 1u << side;
    }
    // A seed whose every connection leads to a seed beside it adds nothing; one without a
    // stored record takes no step. A side is connected in the words of the seeds between the
    // ends together just when it is in one of them.
    const auto edges = [](const sSeedCell& seed)
    { return seed.record ? seed.record->combinedEdges : 0; };
    // One step expressed as a difference of packed keys. A step back wraps around in unsigned
    // arithmetic, and so does the subtraction of two keys, so the comparison holds in all four
    // directions.
    const Uint32 step = static_cast<Uint32>(dz * 0x10000 + dx);
    Uint32 between = 0;
    for (size_t i = 1; i + 1 < seeds.size(); ++i)
    {
        if (seeds[i].key - seeds[i - 1].key != step)
            return false;
        between |= edges(seeds[i]);
    }
    // The loop stopped before the last seed, so its step is compared here. The first seed may
    // connect only forward and the last only backward, since a connection outward could lead to a
    // cell that has yet to join.
    return last - seeds[seeds.size() - 2].key == step &&
           (PlacementBuildLinkedSides(between) & ~(forward | backward)) == 0 &&
           (PlacementBuildLinkedSides(edges(seeds.front())) & ~forward) == 0 &&
           (PlacementBuildLinkedSides(edges(seeds.back())) & ~backward) == 0;
}

void cVYRNetworkPlacementTool::_ExpandFromCell(Uint32 key, const VYRNetworkCellRecord& record,
                                               std::vector<Uint32>& next)
{
    // The connected sides whose neighbour lies in the city and is not yet to solve, found
    // first: most lead to a cell to solve, and a join changes no other neighbour's answer.
    const Uint32 x = key & 0xffff, z = key >> 16, width = mCellsX, depth = mCellsZ;
    Uint32 joining = 0;
    // Clearing the lowest set bit on each turn visits just the connected sides, lowest first.
    for (Uint32 sides = PlacementBuildLinkedSides(record.combinedEdges); sides; sides &= sides - 1)
    {
        const Uint32 side = static_cast<Uint32>(std::countr_zero(sides));
        // At column or row 0 a step outward wraps to a huge unsigned value, so the single
        // comparison with the width or depth refuses both edges of the city.
        const Uint32 nx = x + static_cast<Uint32>(kVYRNetworkSideDX[side]);
        const Uint32 nz = z + static_cast<Uint32>(kVYRNetworkSideDZ[side]);
        if (nx < width && nz < depth && !mToSolveBits.Has(static_cast<size_t>(nz) * width + nx))
            joining |= 1u << side;
    }
    for (; joining; joining &= joining - 1)
    {
        Uint32 neighbour = 0;
        // The result needs no test, as the loop above kept just the sides whose neighbour lies in
        // the city.
        NeighbourKey(key, static_cast<Uint32>(std::countr_zero(joining)), neighbour);
        _JoinAlongConnection(neighbour, next);
    }
}

// Takes one neighbour into the cells to solve and into the next growth step. A cell without a
// network record, a prebuilt one or one in a tunnel stops the growth there.
void cVYRNetworkPlacementTool::_JoinAlongConnection(Uint32 neighbour, std::vector<Uint32>& next)
{
    VYRNetworkCellRecord* other = GetCellRecord(neighbour);
    if (!other || other->prebuilt || other->inTunnel)
        return;
    // InsertAbsent expects a key the set does not hold; the caller's look at mToSolveBits ensures
    // that. The set and the bits must change together, or a later look would let the same cell in
    // twice.
    mCellsToSolve.InsertAbsent(neighbour);
    mToSolveBits.Add(_CityIndex(neighbour));
    other->queued = 1;
    next.push_back(neighbour);
}

// Adds to the output the source cells themselves and those cells within the radius that have a
// record which is not prebuilt. The output is not cleared first. Both ways below give the same
// cells in the same order; the first replaces single look-ups by one pass over the stored records,
// which needs an area known to hold nothing else.
void cVYRNetworkPlacementTool::ExpandToNeighbourhood(const tCellKeySet& source, tCellKeySet& out,
                                                     Uint32 radius)
{
    if (source.empty())
        return;
    Uint32 bounds[4];
    if (_IsNeighbourhoodEmpty(source, radius, bounds))
        _ExpandOverEmptyArea(source, out, radius, bounds);
    else
        _ExpandCellByCell(source, out, radius, bounds);
}

bool cVYRNetworkPlacementTool::_IsNeighbourhoodEmpty(const tCellKeySet& source, Uint32 radius,
                                                     Uint32 (&bounds)[4])
{
    // The rectangles of neighbouring cells overlap: each cell around is looked at once. A
    // rectangle's sides grow with its cell's, so the extreme cells' give the bounds.
    Uint32 low[2], high[2];
    PlacementBuildKeyBounds(
        source, [](Uint32 key) { return key; }, low, high);
    return _IsBoxNeighbourhoodEmpty(low, high, source.size(), radius, bounds);
}

// The bounds are written whatever the answer, because the cell by cell walk needs them when the
// answer is false.
bool cVYRNetworkPlacementTool::_IsBoxNeighbourhoodEmpty(const Uint32 (&low)[2],
                                                        const Uint32 (&high)[2], size_t count,
                                                        Uint32 radius, Uint32 (&bounds)[4])
{
    Uint32 rect[4];
    ClampedCellRect(low[0], low[1], radius, rect);
    bounds[0] = rect[0];
    bounds[1] = rect[1];
    ClampedCellRect(high[0], high[1], radius, rect);
    bounds[2] = rect[2];
    bounds[3] = rect[3];
    // The product is the number of looks the cell by cell walk would take at most: ten cells with
    // radius 1 give 10 * 3 * 3 = 90. It is handed over together with the area to be checked.
    return _NoteEmptyArea(bounds, count * (2 * radius + 1) * (2 * radius + 1)) &&
           bounds[2] < mCellsX && bounds[3] < mCellsZ;
}

// The slower walk, usable on any area. One byte for each cell of the bounds remembers which cells
// were looked at, so overlapping squares cost a single look-up for each cell.
void cVYRNetworkPlacementTool::_ExpandCellByCell(const tCellKeySet& source, tCellKeySet& out,
                                                 Uint32 radius, const Uint32 (&bounds)[4])
{
    const size_t width = bounds[2] >= bounds[0] ? bounds[2] - bounds[0] + 1 : 0;
    const size_t height = bounds[3] >= bounds[1] ? bounds[3] - bounds[1] + 1 : 0;
    std::vector<Uint8> seen(width * height, 0);
    // A cell seen is in the set or has no record to add; what was there before needs a look.
    const bool startedEmpty = out.empty();
    for (Uint32 key : source)
    {
        Uint32 rect[4];
        ClampedCellRect(key & 0xffff, key >> 16, radius, rect);
        for (Uint32 z = rect[1]; z <= rect[3]; ++z)
        {
            Uint8* row = seen.data() + (z - bounds[1]) * width;
            for (Uint32 x = rect[0]; x <= rect[2]; ++x)
            {
                const Uint32 cell = VYRPackCellKey(x, z);
                // A source cell joins whatever its record says, even prebuilt or without one; the
                // conditions below apply to the cells around it.
                if (cell == key)
                {
                    out.insert(cell);
                    row[x - bounds[0]] = 1;
                    continue;
                }
                if (row[x - bounds[0]])
                    continue;
                row[x - bounds[0]] = 1;
                if (!startedEmpty && out.count(cell))
                    continue;
                // GetCellRecord may read a record from the city and store it, so this walk can add
                // to mCellRecords, unlike the walk over an empty area.
                const VYRNetworkCellRecord* record = GetCellRecord(cell);
                if (record && !record->prebuilt)
                    out.insert(cell);
            }
        }
    }
}

void cVYRNetworkPlacementTool::_ExpandOverEmptyArea(const tCellKeySet& source, tCellKeySet& out,
                                                    Uint32 radius, const Uint32 (&bounds)[4])
{
    _JoinOverEmptyArea(source, radius, bounds, mJoinedKeys);
    // Each cell joins once, so into an empty set it goes without a look.
    if (out.empty())
        out.InsertAbsent(mJoinedKeys);
    else
        out.insert(mJoinedKeys.begin(), mJoinedKeys.end());
}

void cVYRNetworkPlacementTool::_JoinOverEmptyArea(const tCellKeySet& source, Uint32 radius,
                                                  const Uint32 (&bounds)[4],
                                                  std::vector<Uint32>& joined)
{
    // A cell without a stored record is then read as none, so it never joins; the others join
    // in the order the cell by cell walk meets them first.
    joined.clear();
    // Each row of the area takes a whole number of 64-bit words, column bounds[0] at bit 0.
    // Columns 10 to 80 span 71 cells and take 70 / 64 + 1 = 2 words.
    const size_t words = (bounds[2] - bounds[0]) / 64 + 1;
    const size_t rows = bounds[3] - bounds[1] + 1;
    mAreaRecordBits.assign(words * rows, 0);
    mAreaAddedBits.assign(words * rows, 0);
    // Counts for each row the records that have not joined yet. A row that reaches zero can be
    // passed over without reading its words.
    mAreaRowsLeft.assign(rows, 0);
    Uint32 firstRecordRow = UINT_MAX, lastRecordRow = 0;
    for (const auto& [key, record] : mCellRecords.GetRecords())
    {
        const Uint32 x = key & 0xffff, z = key >> 16;
        if (record.prebuilt || x < bounds[0] || x > bounds[2] || z < bounds[1] || z > bounds[3])
            continue;
        const size_t at = x - bounds[0];
        mAreaRecordBits[(z - bounds[1]) * words + at / 64] |= Uint64(1) << (at % 64);
        ++mAreaRowsLeft[z - bounds[1]];
        firstRecordRow = std::min(firstRecordRow, z);
        lastRecordRow = std::max(lastRecordRow, z);
    }
    // Without a single record the first row is still UINT_MAX and the last 0, so the comparison
    // fails and the general walk handles that case.
    if (firstRecordRow == lastRecordRow &&
        std::all_of(source.begin(), source.end(),
                    [firstRecordRow](Uint32 key) { return key >> 16 == firstRecordRow; }))
    {
        _JoinAlongRow(source, radius, bounds, firstRecordRow, joined);
        return;
    }
    Uint64* const recordBits = mAreaRecordBits.data();
    Uint64* const addedBits = mAreaAddedBits.data();
    Uint32* const rowsLeft = mAreaRowsLeft.data();
    const Uint32 left = bounds[0], top = bounds[1];
    for (Uint32 key : source)
    {
        Uint32 rect[4];
        ClampedCellRect(key & 0xffff, key >> 16, radius, rect);
        // A source beyond the city's far edge can have a rectangle clamped inside out, which holds
        // no cell.
        if (rect[0] > rect[2])
            continue;
        const Uint32 keyZ = key >> 16;
        const size_t keyAt = (key & 0xffff) - left;
        const size_t first = rect[0] - left, last = rect[2] - left;
        const size_t firstWord = first / 64, lastWord = last / 64;
        // The masks cut the first and last word to the rectangle. For columns 60 to 66 the first
        // mask keeps bits 60 to 63 of word 0 and the last keeps bits 0 to 2 of word 1; a rectangle
        // inside one word gets both.
        const Uint64 firstMask = ~Uint64(0) << (first % 64);
        const Uint64 lastMask = ~Uint64(0) >> (63 - last % 64);
        // Rows past those holding records add nothing but the cell itself.
        const Uint32 fromRow = std::max(rect[1], std::min(firstRecordRow, keyZ));
        // The key's own row always lies in the span, as it takes part in both limits. With no
        // records at all the span is that row alone.
        const Uint32 toRow = std::min(rect[3], std::max(lastRecordRow, keyZ));
        for (Uint32 z = fromRow; z <= toRow; ++z)
        {
            const size_t row = (z - top) * words;
            Uint32& recordsLeft = rowsLeft[z - top];
            // The cell itself always joins, in its place among the others; once joined, it and
            // a row whose records have all joined add nothing more.
            Uint64 own = 0;
            if (z == keyZ)
                own = (Uint64(1) << (keyAt % 64)) & ~addedBits[row + keyAt / 64];
            if (recordsLeft == 0 && own == 0)
                continue;
            for (size_t word = firstWord; word <= lastWord; ++word)
            {
                Uint64 mask = ~Uint64(0);
                if (word == firstWord)
                    mask &= firstMask;
                if (word == lastWord)
                    mask &= lastMask;
                const Uint64 records = recordBits[row + word] & ~addedBits[row + word] & mask;
                Uint64 joining = records | (keyAt / 64 == word ? own & mask : 0);
                // Marking the cells before listing them is what makes each one join once, even
                // though the squares of neighbouring sources overlap.
                addedBits[row + word] |= joining;
                for (; joining; joining &= joining - 1)
                {
                    const Uint32 at = static_cast<Uint32>(std::countr_zero(joining));
                    // The count drops just for cells that have a record. A source cell without one
                    // was not counted in mAreaRowsLeft, and subtracting it would wrap the count
                    // round.
                    recordsLeft -= static_cast<Uint32>((records >> at) & 1);
                    joined.push_back(VYRPackCellKey(static_cast<Uint32>(left + word * 64 + at), z));
                }
            }
        }
    }
}

void cVYRNetworkPlacementTool::_JoinAlongRow(const tCellKeySet& source, Uint32 radius,
                                             const Uint32 (&bounds)[4], Uint32 row,
                                             std::vector<Uint32>& joined)
{
    // The other rows hold neither a source nor a record, so they add nothing.
    const size_t words = (bounds[2] - bounds[0]) / 64 + 1;
    // The pointers go straight to the one row, so the loop below deals with a single line of bits.
    // Both bit arrays must have been filled by _JoinOverEmptyArea just before.
    const Uint64* const recordBits = mAreaRecordBits.data() + (row - bounds[1]) * words;
    Uint64* const addedBits = mAreaAddedBits.data() + (row - bounds[1]) * words;
    const Uint32 left = bounds[0];
    // Each source and each record joins at most once.
    joined.resize(source.size() + mAreaRowsLeft[row - bounds[1]]);
    // Writing through a pointer into space already made avoids a growth check for each key; the
    // final resize cuts off what was not used.
    Uint32* out = joined.data();
    for (Uint32 key : source)
    {
        const Uint32 x = key & 0xffff;
        const size_t first = (x > radius ? x - radius : 0) - left;
        const size_t last = (mCellsX ? std::min(x + radius, mCellsX - 1) : 0) - left;
        const size_t own = x - left;
        for (size_t word = first / 64; word <= last / 64; ++word)
        {
            Uint64 mask = ~Uint64(0);
            if (word == first / 64)
                mask &= ~Uint64(0) << (first % 64);
            if (word == last / 64)
                mask &= ~Uint64(0) >> (63 - last % 64);
            // A source past the city's edge is not among the cells it looks at.
            Uint64 joining = recordBits[word];
            if (word == own / 64)
                joining |= Uint64(1) << (own % 64);
            joining &= mask & ~addedBits[word];
            addedBits[word] |= joining;
            for (; joining; joining &= joining - 1)
                *out++ = VYRPackCellKey(
                    static_cast<Uint32>(left + word * 64 + std::countr_zero(joining)), row);
        }
    }
    joined.resize(static_cast<size_t>(out - joined.data()));
}

// Chooses a piece for each cell in mCellsToSolve and returns how many runs, counted from the
// first, can be built. The order is fixed: widen to the cells the rules may use, fit the edge
// words, resolve crossings, match the rule sets type by type, then judge what is left. A cell that
// found its piece has left mCellsToSolve and stands in mPlacedCells.
Uint32 cVYRNetworkPlacementTool::SolvePieces([[maybe_unused]] Uint32 type,
                                             [[maybe_unused]] Uint32 force)
{
    tCellKeySet work, rejected;
    work.reserve(kCellKeyBuckets);
    // A work set along a row is filed only for a step that walks the set itself.
    bool pending = false;
    // Puts the postponed keys into the work set, at most once. The keys still lie at the front of
    // mRowPlaces, so nothing may reuse that vector while pending is true.
    const auto file = [&]
    {
        if (pending)
            work.InsertAbsent(mRowPlaces.data(), mWorkCells.size());
        pending = false;
    };
    // Stripping twice changes nothing, so a fit that could act still finds the cells stripped.
    bool onlyToSolve = _ExpandCellsToSolve(work, pending), crossingFree = false;
    // The second call runs just for a work set made of the cells to solve alone. It has already
    // stripped the sub-codes when it answers, and true means FitCells would find nothing to fit.
    if (!onlyToSolve || !_StripWorkWithoutFits(crossingFree))
    {
        onlyToSolve = false;
        file();
        // Nothing else fills the rejected cells, and erasing from an empty set does nothing.
        rejected.reserve(kCellKeyBuckets);
        FitCells(work, rejected, true);
    }
    // Cells that could not be fitted are held back from the rule sets and returned after matching,
    // so that _CountSolvedRuns sees them as unsolved.
    for (Uint32 key : rejected)
        mCellsToSolve.erase(key);
    std::vector<Uint32> crossings;
    // Crossings are resolved only on cells of two network types or more.
    if (!onlyToSolve || !crossingFree)
        ResolveCrossings(mCellsToSolve, crossings, type);
    // The quick placement walks mWorkCells, which still lists the cells of resolved crossings.
    // Once there is a crossing that list no longer equals the cells to solve.
    onlyToSolve = onlyToSolve && crossings.empty();
    for (Uint32 key : crossings)
    {
        mCellsToSolve.erase(key);
        // A cell settled as a crossing must not come back as unsolved when the rejected cells are
        // returned.
        rejected.erase(key);
    }
    // Once every cell has its piece the later rule sets have nothing to match.
    for (Uint32 t = 0; t < kVYRNetworkTypeCount && !mCellsToSolve.empty(); ++t)
        for (const auto& set : gNetworkTypeRules[t].tileRuleSets)
        {
            if (!set || mCellsToSolve.empty())
                break;
            if (onlyToSolve)
            {
                // The quick way gets one try, on the first rule set reached. If it succeeds no
                // cell is left and the loops end; if it fails it has undone its placements, and
                // the general matching starts with the same set.
                onlyToSolve = false;
                if (_PlaceAllInOrder(*set, t))
                    continue;
            }
            file();
            tCellKeySet unsolved;
            unsolved.reserve(kCellKeyBuckets);
            MatchRuleSet(work, mCellsToSolve, unsolved, *set, t);
            // Matching empties the work set as it goes. The cells it could not match are the work
            // for the next rule set.
            if (!mCellsToSolve.empty())
                work.insert(unsolved.begin(), unsolved.end());
        }
    mCellsToSolve.insert(rejected.begin(), rejected.end());
    return _CountSolvedRuns(force);
}

// Turns the cells left unsolved into a number of usable runs. A run counts when no planned cell of
// it, or of a run before it, is left over.
Uint32 cVYRNetworkPlacementTool::_CountSolvedRuns(Uint32 force)
{
    // Overrides and verifiers look at the plan as a whole, so they run when each cell has a piece
    // or when the caller forces them. If either refuses, one run is given up.
    if ((force || mCellsToSolve.empty()) &&
        (!ApplyRuleOverrides(mPlacedCells, force != 0) || !ApplyTileVerifiers(mPlacedCells)))
        return mSolvedCount > 0 ? mSolvedCount - 1 : 0;
    Uint32 result = mSolvedCount;
    for (Uint32 key : mCellsToSolve)
    {
        const VYRNetworkCellRecord* record = mCellRecords.Find(key);
        if (record && record->planned)
        {
            // With four runs and an unsolved planned cell on run 2 the result is 2: runs 0 and 1
            // stay. A planned cell without a run, marked by a negative index, does not lower the
            // result.
            if (record->runIndex >= 0)
                result = std::min(result, static_cast<Uint32>(record->runIndex));
        }
        else if (result == mSolvedCount && result > 0)
            result = mSolvedCount - 1;
    }
    return result;
}

// Fills the work set with the cells to solve and the recorded cells around them. True means no
// other cell joined; mWorkCells then lists cells and records in the order the set would be walked.
// With pending also true the set itself is still empty and the caller must file the keys from
// mRowPlaces before walking it.
bool cVYRNetworkPlacementTool::_ExpandCellsToSolve(tCellKeySet& work, bool& pending)
{
    pending = false;
    if (mCellsToSolve.empty())
        return false;
    // The walk for the bounds takes each cell's record for the steps after. Keys order by row
    // first, so the lowest and the highest lie on the first and the last row, and where that is
    // one they are its ends.
    Uint32 lowKey = UINT_MAX, highKey = 0, last = *mCellsToSolve.begin();
    // Counts the steps to a higher key during the walk. All steps rising means the set is walked
    // from left to right, none rising means from right to left.
    size_t rises = 0;
    bool plain = true;
    mSourceCells.resize(mCellsToSolve.size());
    sWorkCell* cell = mSourceCells.data();
    for (Uint32 key : mCellsToSolve)
    {
        lowKey = std::min(lowKey, key);
        highKey = std::max(highKey, key);
        rises += key > last;
        last = key;
        VYRNetworkCellRecord* record = mCellRecords.Find(key);
        plain = plain && record && !record->prebuilt;
        *cell++ = {key, record};
    }
    Uint32 low[2] = {lowKey & 0xffff, lowKey >> 16}, high[2] = {highKey & 0xffff, highKey >> 16};
    // The lowest key need not have the lowest column. For the cells (9,1) and (2,3) it has column
    // 9, though the box starts at column 2.
    if (low[1] != high[1])
        PlacementBuildKeyBounds(
            mSourceCells, [](const sWorkCell& entry) { return entry.key; }, low, high);
    Uint32 bounds[4];
    if (!_IsBoxNeighbourhoodEmpty(low, high, mSourceCells.size(), kPieceRuleRadius, bounds))
    {
        _ExpandCellByCell(mCellsToSolve, work, kPieceRuleRadius, bounds);
        return false;
    }
    // With a cell to spare on the city's far sides every cell a rule looks at is then stored or
    // noted empty, and looking at it changes nothing.
    const bool spare = bounds[2] + 1 < mCellsX && bounds[3] + 1 < mCellsZ;
    mWorkCells.clear();
    // Records of the cells alone, on one row, are all the area holds: the cells join by
    // themselves, and the order of the set they fill needs no set.
    if (plain && spare && low[1] == high[1] && mCellRecords.Size() == mSourceCells.size() &&
        work.empty())
    {
        // A single cell has no rising step and passes as rising, since 0 + 1 equals 1. The
        // backward walk is taken only without gaps, because its short cut works by position rather
        // than by column.
        const bool rising = rises + 1 == mSourceCells.size(), falling = rises == 0;
        const bool gapless = highKey - lowKey + 1 == mSourceCells.size();
        const int walk = rising ? 1 : falling && gapless ? -1 : 0;
        _JoinRowOfSources(low[0], high[0], kPieceRuleRadius, walk);
        const size_t count = mSourceCells.size();
        // On success mRowWalk tells in which order the set would be walked if it were filled with
        // these keys, so the set can stay empty for now. Otherwise the keys are filed at once
        // below.
        pending = work.WalkOrderOfInsert(mRowPlaces.data(), count, mRowWalk);
        if (pending)
        {
            mWorkCells.resize(mRowWalk.size());
            // The first count entries of mRowPlaces are the keys in joining order and the next
            // count entries the source index of each. The walk order picks an entry of that second
            // part, which leads back to the cell and its record.
            for (size_t i = 0; i < mRowWalk.size(); ++i)
                mWorkCells[i] = mSourceCells[mRowPlaces[count + mRowWalk[i]]];
            return true;
        }
        work.InsertAbsent(mRowPlaces.data(), count);
    }
    else
        _ExpandOverEmptyArea(mCellsToSolve, work, kPieceRuleRadius, bounds);
    // The cells to solve always join, so the sizes tell that no other cell did.
    if (work.size() != mSourceCells.size() || !spare)
        return false;
    mWorkCells.resize(work.size());
    cell = mWorkCells.data();
    for (Uint32 key : work)
        *cell++ = {key, mCellRecords.Find(key)};
    return true;
}

// Works out the order in which the sources of one row join, without touching a set. The result
// must equal the order of the cell by cell walk, because the set's own order, and with it the
// order of matching, depends on it.
void cVYRNetworkPlacementTool::_JoinRowOfSources(Uint32 left, Uint32 right, Uint32 radius, int walk)
{
    // Each cell joins once, at the latest in its own square, with the cells of its square not
    // joined yet, left to right.
    const size_t count = mSourceCells.size();
    // Room for the keys, for the source indexes and for one slot per column with a radius to spare
    // on both sides. Three cells in columns 10 to 14 with radius 2 need 3 + 3 + 9 = 15 entries.
    mRowPlaces.resize(2 * count + right - left + 2 * radius + 1);
    const sWorkCell* const cells = mSourceCells.data();
    Uint32* const keys = mRowPlaces.data();
    Uint32* const joined = keys + count;
    if (walk > 0)
    {
        // Walked left to right, a cell's square holds no cell left of it not joined yet.
        for (size_t i = 0; i < count; ++i)
        {
            joined[i] = static_cast<Uint32>(i);
            keys[i] = cells[i].key;
        }
        return;
    }
    if (walk < 0)
    {
        // Walked right to left without a gap, the first cell's square takes the cells within
        // the radius of it, and each square after takes the cell a radius left of its own.
        const size_t first = std::min<size_t>(radius + 1, count);
        for (size_t i = 0; i < count; ++i)
        {
            // With columns 14, 13, 12, 11, 10 and radius 2, the first three places take indexes 2,
            // 1, 0, which are columns 12, 13, 14. Index 3, column 11, then joins through 13's
            // square, and index 4, column 10, through 12's.
            const size_t at = i < first ? first - 1 - i : i;
            joined[i] = static_cast<Uint32>(at);
            keys[i] = cells[at].key;
        }
        return;
    }
    Uint32* out = joined;
    const auto join = [&](size_t at)
    {
        keys[out - joined] = cells[at].key;
        *out++ = static_cast<Uint32>(at);
    };
    // Otherwise a bit per cell tells those not joined yet, the row's bits starting a radius
    // left of the first cell, so that a cell's square starts at its own bit.
    const size_t width = right - left + 2 * radius + 1;
    // Two words beyond the quotient leave room for the word after the one a square starts in,
    // which is read below even when the square does not reach it.
    mRowLeft.assign(width / 64 + 2, 0);
    Uint32* const slots = joined + count;
    for (size_t i = 0; i < count; ++i)
    {
        // The radius added here is what lets a cell's square start at the bit numbered by its own
        // distance from the left end.
        const size_t at = (mSourceCells[i].key & 0xffff) - left + radius;
        mRowLeft[at / 64] |= Uint64(1) << (at % 64);
        slots[at] = static_cast<Uint32>(i);
    }
    // A run of 2 * radius + 1 set bits: radius 2 gives (2 << 4) - 1 = 31, five bits. The square
    // must fit into one word, so the radius may not go above 31.
    const Uint64 square = (Uint64(2) << (2 * radius)) - 1;
    for (const sWorkCell& cell : mSourceCells)
    {
        const size_t first = (cell.key & 0xffff) - left;
        Uint64* const word = mRowLeft.data() + first / 64;
        // The square's bits may reach into the next word; shifted in two steps, a square
        // starting a word reads none of it.
        const unsigned shift = first % 64;
        Uint64 joining = ((word[0] >> shift) | ((word[1] << 1) << (63 - shift))) & square;
        word[0] &= ~(joining << shift);
        // The same two-step shift as in the reading above. With a shift of zero a single shift by
        // 64 would be undefined, while these two give zero.
        word[1] &= ~((joining >> 1) >> (63 - shift));
        for (; joining; joining &= joining - 1)
            join(slots[first + static_cast<size_t>(std::countr_zero(joining))]);
    }
}

// Does the stripping half of FitCells on mWorkCells and reports whether the fitting half can be
// left out. It also tells whether any cell carries two or more network types, as only such a cell
// can need a crossing. The loop runs to the end in either case, so the stripping is complete
// whatever the answer.
bool cVYRNetworkPlacementTool::_StripWorkWithoutFits(bool& crossingFree)
{
    // The cells around the work set that FitCells fits are the work set's own here, and a fit
    // acts only where a half side meets a fitting style.
    bool fitsNone = true;
    crossingFree = true;
    for (const sWorkCell& cell : mWorkCells)
    {
        VYRNetworkCellRecord* record = cell.record;
        if (!record)
            continue;
        const Uint32 types = record->typeMask & kVYRNetworkFlagTypes;
        crossingFree = crossingFree && (types & (types - 1)) == 0;
        Uint32 type = 0;
        // Cells with no type or several are not stripped, in keeping with FitCells, which passes
        // over the same cells.
        if (!PlacementBuildSingleType(*record, type))
            continue;
        StripEdgeSubcodes(record->edges[type]);
        record->UpdateCombinedEdges();
        const Uint32 style = gNetworkTypeRules[type].fittingStyle;
        // A half side's connection type is 1 or 3.
        if (style == 1 || style == 2)
            for (Uint32 side = 0; side < 4; ++side)
                fitsNone = fitsNone && (PlacementBuildSideType(record->edges[type], side) & 5) != 1;
    }
    return fitsNone;
}

// A quick form of MatchRuleSet for the case that each cell finds its piece in this one set. True
// means all are placed and mCellsToSolve is empty. False means the placed list is cut back to its
// old length and the cells to solve are untouched, so the general matching can start afresh.
bool cVYRNetworkPlacementTool::_PlaceAllInOrder(const cVYRTransmogrifyRuleSet& set, Uint32 type)
{
    // MatchRuleSet takes the first cell left in the work set, so they come in the set's order;
    // while none is left unsolved, the work set and the cells to solve hold the same cells
    // throughout, and every target still in the work set is placed.
    const auto index = [this](Uint32 key) { return _CityIndex(key); };
    const size_t firstPlaced = mPlacedCells.size();
    mPlacedCells.reserve(firstPlaced + mWorkCells.size());
    // Without forbidden types every piece may be placed, so a first rule of a centre word that
    // checks no neighbour is the one found wherever that word stands. Where every piece of a
    // rule goes on the centre, the first stands for them all.
    struct sFound
    {
        Uint32 centre;
        const std::vector<TransmogrifyPiece>* pieces;
        const TransmogrifyPiece* centrePiece;
    };
    // Up to four centre words are remembered with their rule. The result of any other look-up goes
    // into the single spare entry, so a returned pointer holds just until the next look-up.
    sFound found[4], looked = {};
    size_t foundCount = 0, lastFound = 0;
    const auto lookup = [&](Uint32 key, const VYRNetworkCellRecord& record) -> const sFound*
    {
        const Uint32 centre = record.edges[type];
        // Neighbouring cells mostly share their centre word.
        if (lastFound < foundCount && found[lastFound].centre == centre)
            return &found[lastFound];
        for (size_t i = 0; i < foundCount; ++i)
            if (found[i].centre == centre)
                return &found[lastFound = i];
        // The rules are ordered by their centre word, so this finds the first rule for the word,
        // or a later word when there is none.
        const auto rule = set.GetRules().lower_bound(centre);
        const bool plain =
            rule != set.GetRules().end() && rule->first == centre && rule->second.checks.empty();
        const std::vector<TransmogrifyPiece>* pieces = plain ? &rule->second.pieces : nullptr;
        if (!plain)
        {
            cVYRTileRuleQuery query(static_cast<Sint32>(key & 0xffff),
                                    static_cast<Sint32>(key >> 16), this, type, true);
            if (!set.FindRule(query, pieces) || !pieces)
                return nullptr;
        }
        bool centreOnly = !pieces->empty();
        for (const TransmogrifyPiece& piece : *pieces)
            centreOnly = centreOnly && piece.cell == 0;
        looked = {centre, pieces, centreOnly ? &pieces->front() : nullptr};
        // A rule that depends on the neighbours may differ at the next cell with the same centre
        // word, so it is not remembered.
        if (!plain || foundCount == std::size(found))
            return &looked;
        found[foundCount] = looked;
        return &found[lastFound = foundCount++];
    };
    const Uint32 typeBit = VYRNetworkTypeBit(type);
    // While every piece goes on its own rule's centre, no cell takes another's place and none
    // need be told apart as left; a piece elsewhere starts the walk again telling them. The
    // walk again places the same cells first, at the same indexes.
    bool tracked = false;
    bool placedAll = true;
    // At most two walks take place: a repeat is asked for only while tracked is false, and asking
    // sets it to true.
    for (bool walk = true; walk;)
    {
        walk = false;
        if (tracked)
        {
            mPlacedCells.erase(mPlacedCells.begin() + static_cast<std::ptrdiff_t>(firstPlaced),
                               mPlacedCells.end());
            mSolveLeft.Clear();
            for (const sWorkCell& cell : mWorkCells)
                mSolveLeft.Add(index(cell.key));
        }
        for (const sWorkCell& cell : mWorkCells)
        {
            const Uint32 key = cell.key;
            // A piece of an earlier rule has already taken this cell, so no rule is looked up for
            // it, as in the general matching.
            if (tracked && !mSolveLeft.Has(index(key)))
                continue;
            // A record stored stays where it is; a cell without one may read it now.
            VYRNetworkCellRecord* record = cell.record ? cell.record : GetCellRecord(key);
            // A plain record of the type alone may look its rule up.
            const bool allowed =
                record &&
                (((record->typeMask & kVYRNetworkFlagTypes) == typeBit && !record->joinable) ||
                 IsRuleLookupAllowed(*record, type));
            const sFound* const rule = allowed ? lookup(key, *record) : nullptr;
            if (!rule)
            {
                // One cell without a rule is enough to give up, since the general pass must then
                // leave it for the next rule set.
                placedAll = false;
                break;
            }
            // A second piece on the centre finds it placed.
            if (rule->centrePiece)
            {
                if (tracked)
                    mSolveLeft.Remove(index(key));
                _AddPlacedCell(*rule->centrePiece, key, record);
                continue;
            }
            bool centre = false;
            for (const TransmogrifyPiece& piece : *rule->pieces)
            {
                // Neighbourhood cell 0 is the centre, which lies in the city; a second piece
                // there finds it placed.
                if (piece.cell == 0)
                {
                    if (!centre)
                    {
                        if (tracked)
                            mSolveLeft.Remove(index(key));
                        _AddPlacedCell(piece, key, record);
                    }
                    centre = true;
                    continue;
                }
                if (!tracked)
                {
                    // The first piece off the centre ends the untracked walk. What was placed so
                    // far is dropped at the start of the next walk and placed again.
                    tracked = walk = true;
                    break;
                }
                Uint32 target = 0;
                if (!_PieceTarget(piece, key, target))
                    continue;
                if (target == key)
                    centre = true;
                // The target was placed before or was not among the cells to solve, so this piece
                // has nothing to fill.
                if (!mSolveLeft.Has(index(target)))
                    continue;
                mSolveLeft.Remove(index(target));
                _AddPlacedCell(piece, target, GetCellRecord(target));
            }
            if (walk)
                break;
            // A rule whose pieces all lie elsewhere leaves its own cell without one, which the
            // general matching counts as unsolved.
            if (!centre)
            {
                placedAll = false;
                break;
            }
        }
    }
    if (placedAll)
    {
        // Erasing every key leaves the buckets as clearing does.
        mCellsToSolve.clear();
        return true;
    }
    // The general pass places the same cells first, at the same indexes.
    mPlacedCells.erase(mPlacedCells.begin() + static_cast<std::ptrdiff_t>(firstPlaced),
                       mPlacedCells.end());
    return false;
}

// Adjusts the edge words of single-type cells so that half and straight sides meet in ways the
// rules know. Cells just outside the work set are visited too, because their shape can demand a
// code on a work cell's side. A cell that cannot be fitted moves from the work set to the rejected
// ones.
void cVYRNetworkPlacementTool::FitCells(tCellKeySet& work, tCellKeySet& rejected, bool strip)
{
    tCellKeySet around;
    around.reserve(kCellKeyBuckets);
    ExpandToNeighbourhood(work, around, 1);
    // Stripping is a pass of its own. Fitting one cell writes codes into its neighbours as well,
    // and stripping those neighbours later would wipe the codes out again.
    if (strip)
        for (Uint32 key : around)
        {
            VYRNetworkCellRecord* record = mCellRecords.Find(key);
            Uint32 type = 0;
            if (!record || !work.count(key) || !PlacementBuildSingleType(*record, type))
                continue;
            StripEdgeSubcodes(record->edges[type]);
            record->UpdateCombinedEdges();
        }
    for (Uint32 key : around)
    {
        VYRNetworkCellRecord* record = mCellRecords.Find(key);
        Uint32 type = 0;
        if (!record || !PlacementBuildSingleType(*record, type))
            continue;
        const bool inWork = work.count(key) > 0;
        bool fitted = true;
        if (gNetworkTypeRules[type].fittingStyle == 1)
            fitted = FitRoadCell(*record, type, work, inWork);
        else if (gNetworkTypeRules[type].fittingStyle == 2)
            fitted = FitRailCell(*record, type, work, inWork);
        if (!fitted)
        {
            // Removing the cell at once means that cells fitted after it treat it as fixed and do
            // not write to its sides.
            work.erase(key);
            rejected.insert(key);
        }
    }
}

// Marks the half sides that belong to a diagonal running on unbroken to a diagonal-only cell at
// both ends. FitRoadCell leaves marked sides as they are. The sides are marked in pairs, one of
// type 1 and one of type 3.
void cVYRNetworkPlacementTool::FindDiagonalChains(const VYRNetworkCellRecord& record,
                                                  bool (&flags)[4], Uint32 type)
{
    std::fill(std::begin(flags), std::end(flags), false);
    const Uint32 word = record.edges[type];
    // One walk from the cell across the side; true when it reaches a diagonal-only cell.
    const auto walk = [&](Uint32 side, Uint32 current)
    {
        Uint32 key = VYRPackCellKey(record.x, record.z);
        // A diagonal that closes on itself would be followed for ever; the limit ends the walk,
        // and the pair then stays unmarked.
        for (Uint32 steps = 0; steps <= mCellsX + mCellsZ; ++steps)
        {
            Uint32 next = 0;
            if (!NeighbourKey(key, side, next))
                return false;
            const VYRNetworkCellRecord* neighbour = GetCellRecord(next);
            if (!neighbour)
                return false;
            if (IsDiagonalOnlyCell(*neighbour, type))
                return true;
            // The walk climbs a staircase by turning at each cell. Leaving over side 0 with type
            // 1, it next looks at side (0 + 3) & 3 = 3, which must be type 3; from there it turns
            // to side (3 + 1) & 3 = 0, which must be type 1 again.
            side = (side + (current == 3 ? 1 : 3)) & 3;
            const Uint32 code = PlacementBuildSideType(neighbour->edges[type], side);
            // The two half types complete each other to 4, so any other sum means that the
            // diagonal stops or changes its lean here.
            if (code + current != 4)
                return false;
            current = code;
            key = next;
        }
        return false;
    };
    for (Uint32 s = 0; s < 4; ++s)
    {
        const Uint32 c = PlacementBuildSideType(word, s);
        if (flags[s] || (c != 1 && c != 3))
            continue;
        // A side of type 1 pairs with the next side and one of type 3 with the side before, so
        // both members of a pair find each other. The pair is marked from the first and skipped at
        // the second.
        const Uint32 p = c == 1 ? (s + 1) & 3 : (s + 3) & 3;
        const Uint32 cp = PlacementBuildSideType(word, p);
        if (c + cp != 4)
            continue;
        if (walk(s, c) && walk(p, cp))
            flags[s] = flags[p] = true;
    }
}

// Works on cells that mix straight and half sides. Each half side that is not part of a diagonal
// chain either gets sub-code 1, when its neighbour is a diagonal-only cell, or is turned into a
// plain straight side. False means that a fixed cell would have to change.
bool cVYRNetworkPlacementTool::FitRoadCell(VYRNetworkCellRecord& record, Uint32 type,
                                           tCellKeySet& work, bool inWork)
{
    VYREdgeSides sides;
    ClassifyEdgeSides(record.edges[type], sides);
    if (sides.straightCount == 0 || sides.halfCount == 0)
        return true;
    bool chained[4];
    FindDiagonalChains(record, chained, type);
    const Uint32 key = VYRPackCellKey(record.x, record.z);
    const auto fitSide = [](VYRNetworkCellRecord& cell, Uint32 side, Uint32 t, bool diagonal)
    {
        // The diagonal case keeps the half type and just marks it; the other case clears the
        // sub-code and sets type 2.
        SetSideSubcode(cell.edges[t], side, diagonal ? 1 : 0);
        if (!diagonal)
            PlacementBuildSetLowBits(cell.edges[t], side, 2);
        cell.UpdateCombinedEdges();
    };
    for (Uint32 i = 0; i < sides.halfCount; ++i)
    {
        const Uint32 s = sides.half[i];
        Uint32 neighbourKey = 0;
        if (chained[s] || !NeighbourKey(key, s, neighbourKey))
            continue;
        VYRNetworkCellRecord* neighbour = GetCellRecord(neighbourKey);
        if (!neighbour)
            continue;
        const bool diagonal = IsDiagonalOnlyCell(*neighbour, type);
        if (inWork)
        {
            if (record.prebuilt && diagonal)
                return false;
            fitSide(record, s, type, diagonal);
        }
        if (work.count(neighbourKey))
            fitSide(*neighbour, (s + 2) & 3, type, diagonal);
        else if (diagonal && neighbour->prebuilt)
            return false;
    }
    return true;
}

// Gives rail sides a sub-code that describes the sides next to them, and writes the same byte to
// the neighbour's facing side. False means that the code would have to go onto a prebuilt cell.
bool cVYRNetworkPlacementTool::FitRailCell(VYRNetworkCellRecord& record, Uint32 type,
                                           tCellKeySet& work, bool inWork)
{
    // The word is read once, so codes written for one side do not influence the decisions about
    // the sides after it.
    const Uint32 word = record.edges[type];
    const Uint32 key = VYRPackCellKey(record.x, record.z);
    for (Uint32 s = 0; s < 4; ++s)
    {
        const Uint32 c = PlacementBuildSideType(word, s);
        const Uint32 before = PlacementBuildSideType(word, (s + 3) & 3);
        const Uint32 after = PlacementBuildSideType(word, (s + 1) & 3);
        const Uint32 opposite = PlacementBuildSideType(word, (s + 2) & 3);
        Uint32 value = 0;
        bool qualifies = false;
        if (c == 1 || c == 3)
        {
            qualifies = opposite == c && before != 4 - c;
            const Uint32 through = c == 1 ? after : before;
            // A half side qualifies when the opposite side has the same type. In the word
            // 0x00010001 side 0 has type 1 and nothing on side 1, so the value is 1 and the byte
            // becomes (1 << 3) | 1 = 0x09.
            value = through == 2 || through == 4 - c ? 2 : 1;
        }
        else if (c == 2)
        {
            // A sum of three independent facts: 1 for a connected opposite side, 2 for type 1 on
            // the side before, 4 for type 3 on the side after. For side 0 of 0x00020302 that is 1
            // + 4 = 5, and the byte becomes (5 << 3) | 2 = 0x2A.
            value = (SideHasConnection(word, (s + 2) & 3) ? 1 : 0) + (before == 1 ? 2 : 0) +
                    (after == 3 ? 4 : 0);
            // An opposite connection alone gives 1, the ordinary straight track, which needs no
            // code.
            qualifies = value >= 2;
        }
        if (!qualifies)
            continue;
        const Uint8 code = static_cast<Uint8>((value << 3) | c);
        if (inWork)
        {
            if (record.prebuilt)
                return false;
            SetSideByte(record.edges[type], s, code);
            record.UpdateCombinedEdges();
        }
        Uint32 neighbourKey = 0;
        // At the city's edge there is no facing side to keep in step, so coding the cell's own
        // side is enough.
        if (!NeighbourKey(key, s, neighbourKey))
            continue;
        VYRNetworkCellRecord* neighbour = GetCellRecord(neighbourKey);
        if (!neighbour)
            continue;
        if (work.count(neighbourKey))
        {
            SetSideByte(neighbour->edges[type], (s + 2) & 3, code);
            neighbour->UpdateCombinedEdges();
        }
        else if (neighbour->prebuilt)
            return false;
    }
    return true;
}

// Tells whether a rule may choose a piece for this cell. The record must carry the given type and
// no other. A joinable cell already has an occupant, and the plan must then stay within what that
// occupant can become.
bool cVYRNetworkPlacementTool::IsRuleLookupAllowed(const VYRNetworkCellRecord& record,
                                                   Uint32 type) const
{
    const Uint32 types = record.typeMask & kVYRNetworkFlagTypes;
    if (types != VYRNetworkTypeBit(type))
        return false;
    if (!record.joinable)
        return true;
    if (!record.occupant || (record.occupant->GetFlags() & kVYRNetworkFlagTypes) != types)
        return false;
    Uint32 lower = 0, upper = 0;
    // The pair bounds the plan from both sides: the lower word holds connections that must stay,
    // the upper word those that may be there. An occupant without a pair sets no bounds.
    if (!record.occupant->GetTagPair(lower, upper))
        return true;
    const Uint32 planned = record.edges[type];
    // Only the plain codes 0 to 3 can be compared with the pair, so a sub-code or a type 4 side
    // refuses the cell.
    if (planned & ~0x03030303u)
        return false;
    for (Uint32 side = 0; side < 4; ++side)
    {
        // With lower 0x00020002 and upper 0x02020202, the plan 0x00020202 is allowed as it adds
        // side 1. The plan 0x00000202 is refused because it drops side 2, which the lower word
        // demands.
        if (SideHasConnection(lower, side) && SideByte(lower, side) != SideByte(planned, side))
            return false;
        if (SideHasConnection(planned, side) && SideByte(planned, side) != SideByte(upper, side))
            return false;
    }
    return true;
}

// Matches one rule set against the work set. Pending holds the cells that still need a piece,
// while work may also hold cells around them that a rule can claim. Each round takes at least the
// current cell out of the work set, so the loop ends.
void cVYRNetworkPlacementTool::MatchRuleSet(tCellKeySet& work, tCellKeySet& pending,
                                            tCellKeySet& unsolved,
                                            const cVYRTransmogrifyRuleSet& set, Uint32 type)
{
    while (!pending.empty() && !work.empty())
    {
        const Uint32 key = *work.begin();
        const Sint32 x = static_cast<Sint32>(key & 0xffff), z = static_cast<Sint32>(key >> 16);
        const VYRNetworkCellRecord* record = GetCellRecord(key);
        const std::vector<TransmogrifyPiece>* pieces = nullptr;
        if (record && IsRuleLookupAllowed(*record, type))
        {
            cVYRTileRuleQuery query(x, z, this, type, true);
            if (!set.FindRule(query, pieces))
                pieces = nullptr;
        }
        if (!pieces)
        {
            work.erase(key);
            unsolved.insert(key);
            continue;
        }
        bool centre = false;
        for (const TransmogrifyPiece& piece : *pieces)
        {
            Uint32 target = 0;
            if (!_PieceTarget(piece, key, target))
                continue;
            centre = centre || target == key;
            // A piece may take a cell that is still waiting or one given up earlier in this pass.
            // A cell in neither set is already taken or lies outside the work.
            if (!work.erase(target) && !unsolved.erase(target))
                continue;
            // A claimed cell that was not pending is used up without a new piece: it belonged to
            // the surroundings and keeps what it has.
            if (pending.erase(target))
                _AddPlacedCell(piece, target, GetCellRecord(target));
        }
        // The rule placed pieces around but not on the cell itself, so the cell goes on to the
        // next rule set.
        if (!centre)
        {
            work.erase(key);
            unsolved.insert(key);
        }
    }
}

// Turns a piece's place relative to the rule's centre into a cell key. A piece that falls outside
// the city gives false and leaves the target unwritten, and callers pass over it.
bool cVYRNetworkPlacementTool::_PieceTarget(const TransmogrifyPiece& piece, Uint32 key,
                                            Uint32& target) const
{
    Sint32 x = 0, z = 0;
    OffsetByNeighbour(piece, static_cast<Sint32>(key & 0xffff), static_cast<Sint32>(key >> 16), x,
                      z);
    if (!IsInCity(x, z))
        return false;
    target = VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z));
    return true;
}

// Finds a piece for one type on a cell without placing it; the feedback uses it for cells whose
// types are drawn one by one. The three outputs are written on success only.
bool cVYRNetworkPlacementTool::FindCellPiece(Uint32 x, Uint32 z, Uint32 type, Uint32& pieceId,
                                             Uint8& rotation, bool& mirrored)
{
    if (type >= kVYRNetworkTypeCount)
        return false;
    cVYRTileRuleQuery query(static_cast<Sint32>(x), static_cast<Sint32>(z), this, type, true);
    TilePieceChoice choice;
    if (!FindTilePiece(gNetworkTypeRules[type], query, choice))
        return false;
    pieceId = choice.pieceId;
    rotation = choice.rotation;
    mirrored = choice.mirrored;
    return true;
}

void cVYRNetworkPlacementTool::ApplyPendingEdges()
{
    for (const VYREdgeConnection& entry : mPendingEdges)
    {
        VYRNetworkCellRecord* record = GetCellRecord(entry.cellKey);
        if (!record || mNetworkType >= kVYRNetworkTypeCount)
            continue;
        Uint32& word = record->edges[mNetworkType];
        Uint32 bits = entry.edgeBits;
        // The straight test reads the word as it is before this entry's bits are added, but after
        // the entries before it, so the order of entries for one cell counts.
        bool straight = false;
        for (Uint32 side = 0; side < 4; ++side)
            straight = straight || (SideByte(word, side) & 3) == 2;
        // Beside a straight side a half connection becomes straight.
        if (straight)
            bits = (bits & ~0x01010101u) | ((bits & 0x01010101u) << 1);
        word |= bits;
        record->UpdateCombinedEdges();
    }
    mPendingEdges.clear();
}

// The occupants of planned cells

[[gnu::always_inline]] inline void
cVYRNetworkPlacementTool::_GetPieceCorners(const VYRNetworkCellRecord& record,
                                           Float32 (&corners)[4][3]) const
{
    // The corners go round the cell: 0 at low x and low z, 1 at low x and high z, 2 at high x and
    // high z, 3 at high x and low z. Record heights and vertex indexes use the same order.
    const Float32 x0 = static_cast<Float32>(record.x) * mCellSize;
    const Float32 x1 = static_cast<Float32>(record.x + 1) * mCellSize;
    const Float32 z0 = static_cast<Float32>(record.z) * mCellSize;
    const Float32 z1 = static_cast<Float32>(record.z + 1) * mCellSize;
    for (Uint32 c = 0; c < 4; ++c)
    {
        corners[c][0] = c < 2 ? x0 : x1;
        corners[c][1] = record.cornerHeight[c];
        corners[c][2] = c == 1 || c == 2 ? z1 : z0;
    }
}

// Makes the occupant for a record but does not file it. The caller gets one reference; in commit
// mode the record holds another. Any class id other than the three model kinds gives a plain
// piece, so 0 stands for plain.
cIVYROccupant* cVYRNetworkPlacementTool::CreatePieceOccupant(Uint32 classId,
                                                             VYRNetworkCellRecord& record)
{
    Float32 corners[4][3];
    _GetPieceCorners(record, corners);
    // The three model kinds share the pre-built piece.
    cVYRNetworkOccupantWithPreBuiltModel* preBuilt = nullptr;
    if (classId == kVYRNetworkPreBuiltOccupantCID)
        preBuilt = new cVYRNetworkOccupantWithPreBuiltModel();
    else if (classId == kVYRNetworkBridgeOccupantCID)
        preBuilt = new cVYRNetworkBridgeOccupant();
    else if (classId == kVYRNetworkTunnelOccupantCID)
        preBuilt = new cVYRNetworkTunnelOccupant();
    else
        return _MakePlainPiece(record, corners)->cVYRNetworkOccupant::AsOccupant();
    // The member tells the caller that the piece just made is a plain one. It must be reset here,
    // or a plain piece made earlier would be taken for this one.
    mpMadePlainPiece = nullptr;
    cIVYRNetworkOccupant* network = preBuilt;
    network->AddRef();
    if (mbCommitMode)
        record.occupant = network;
    network->SetFlags(mbCommitMode ? record.typeMask
                                   : record.typeMask & kPlacementBuildRunKindFlags);
    // The corners come before ComputeSurfaceTriangles, which builds the surface from them.
    network->InitWithCorners(corners);
    if (mbCommitMode)
        network->ClearFlags(kVYRNetworkFlagPreview);
    else
        network->SetFlags(kVYRNetworkFlagPreview);
    preBuilt->ComputeSurfaceTriangles();
    if (classId == kVYRNetworkTunnelOccupantCID)
    {
        // A tunnel piece is usable from the start; the other two kinds stay translucent until
        // something marks them usable.
        network->SetFlags(kVYRNetworkFlagUsable);
        network->ClearFlags(kVYRNetworkFlagTranslucent);
    }
    else
        network->SetFlags(kVYRNetworkFlagTranslucent);
    if (mbCommitMode)
    {
        // A preview piece gets no edge words and no one-way code, so it does not pass for a
        // working network.
        for (Uint32 types = record.typeMask & kVYRNetworkFlagTypes; types != 0; types &= types - 1)
        {
            const Uint32 t = static_cast<Uint32>(std::countr_zero(types));
            network->SetEdgeWord(static_cast<Uint8>(t), record.edges[t]);
        }
        network->SetOneWayCode(record.oneWayCode);
    }
    network->SetOwnerValue(static_cast<Sint64>(mRules.tuningCount9));
    return preBuilt->AsOccupant();
}

// The piece is of exactly its class, so the steps of its own go to the class without the
// interface's look-up. Inlined, as the plain piece of every planned cell is made here.
[[gnu::always_inline]] inline cVYRNetworkOccupant*
cVYRNetworkPlacementTool::_MakePlainPiece(VYRNetworkCellRecord& record,
                                          const Float32 (&corners)[4][3])
{
    cVYRNetworkOccupant* const piece = new cVYRNetworkOccupant();
    mpMadePlainPiece = piece;
    // The calls that name the class skip virtual dispatch. That holds because the object was
    // created here as exactly this class; a derived piece must not be made through this path.
    piece->cVYRNetworkOccupant::AddRef();
    cIVYRNetworkOccupant* const network = piece;
    const bool commit = mbCommitMode;
    if (commit)
    {
        // The record's reference, taken before the one it held is dropped.
        piece->cVYRNetworkOccupant::AddRef();
        cIVYRNetworkOccupant* const before = record.occupant.Detach();
        record.occupant.Attach(network);
        if (before)
            before->Release();
    }
    // A fresh plain piece holds no preview mark, and neither its start nor its clearing of that
    // mark tells anyone, so the mark is left out of its types instead of cleared after.
    network->SetFlags(commit ? record.typeMask & ~kVYRNetworkFlagPreview
                             : record.typeMask & kPlacementBuildRunKindFlags);
    network->InitWithCorners(corners);
    if (!commit)
        piece->cVYRNetworkOccupant::SetFlags(kVYRNetworkFlagPreview);
    piece->SetTranslucentFlag();
    if (commit)
    {
        for (Uint32 types = record.typeMask & kVYRNetworkFlagTypes; types != 0; types &= types - 1)
        {
            const Uint32 t = static_cast<Uint32>(std::countr_zero(types));
            piece->cVYRNetworkOccupant::SetEdgeWord(static_cast<Uint8>(t), record.edges[t]);
        }
        // A new plain piece holds no code of its own to clear.
        if (record.oneWayCode != 0)
            piece->cVYRNetworkOccupant::SetOneWayCode(record.oneWayCode);
    }
    piece->cVYRNetworkOccupant::SetOwnerValue(static_cast<Sint64>(mRules.tuningCount9));
    return piece;
}

// The entry is borrowed from the current type's rules; null means that no type is set or that the
// piece has no entry. Pieces without an entry are not given a raised deck.
const PieceEntry* cVYRNetworkPlacementTool::FindPieceEntry(Uint32 pieceId) const
{
    if (!mpTypeRules)
        return nullptr;
    const auto found = mpTypeRules->pieceEntries.find(pieceId);
    return found == mpTypeRules->pieceEntries.end() ? nullptr : &found->second;
}

// Group 0 asks for the current type's own piece group. The result is empty when the resource or
// the resource manager is missing, so callers must test it.
cKWRefPtr<cIKWExemplar> cVYRNetworkPlacementTool::GetPieceExemplar(Uint32 pieceId, Uint32 group)
{
    cKWRefPtr<cIKWExemplar> exemplar;
    if (group == 0)
        group = mpTypeRules ? mpTypeRules->pieceGroup : 0;
    cKWPersistResourceManagerPtr resources;
    if (resources)
        resources->GetResource(cKWPersistResourceKey(kKWExemplarType, group, pieceId),
                               kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    return exemplar;
}

// Has an effect just on a piece of the model class and when the exemplar is found; otherwise the
// piece is left as it was.
void cVYRNetworkPlacementTool::ApplyPieceExemplar(cIVYRNetworkOccupant* occupant, Uint32 pieceId,
                                                  const Float32 (&offset)[3], Uint8 rotation,
                                                  Uint32 group)
{
    auto* model = dynamic_cast<cVYRNetworkOccupantWithPreBuiltModel*>(occupant);
    if (!model)
        return;
    if (cKWRefPtr<cIKWExemplar> exemplar = GetPieceExemplar(pieceId, group))
        model->SetPreBuiltModel(exemplar, rotation, offset);
}

// Grades the cell by its highest corner above the ground: 0 when no corner is more than 0.01 above
// it, 1 while the highest is less than tuningFloat6 above, 2 from there on. Corners below the
// ground count as on it, and without a terrain the ground is 0.
Uint32 cVYRNetworkPlacementTool::ElevationClass(const VYRNetworkCellRecord& record) const
{
    Uint32 result = 0;
    for (Uint32 c = 0; c < 4; ++c)
    {
        const Float32 ground =
            mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(record.vertexIndex[c]) : 0.0f;
        const Float32 d = record.cornerHeight[c] - ground;
        if (d <= kPlacementBuildGroundTolerance)
            continue;
        result = std::max(result, d < mRules.tuningFloat6 ? 1u : 2u);
    }
    return result;
}

// Sets which of the two surface triangles a plain piece shows and which way its square is split. A
// piece that is not raised shows both. The raised mark must therefore be set before this is
// called.
void cVYRNetworkPlacementTool::ApplyEdgeFlags(cIVYRNetworkOccupant* occupant, Uint32 edgeWord)
{
    if (!occupant)
        return;
    constexpr Uint32 kSplit = kVYRNetworkFlagSplitOtherDiagonal;
    constexpr Uint32 kFirst = kVYRNetworkFlagFirstTriangle;
    constexpr Uint32 kSecond = kVYRNetworkFlagSecondTriangle;
    Uint32 set = kFirst | kSecond, clear = 0;
    if (occupant->HasAllFlags(kVYRNetworkFlagRaised))
    {
        // These words connect a corner of the cell, so a raised deck covers half of the square.
        // For 0x00000301 the split is turned, the first triangle shown and the second hidden; a
        // word in none of the four lists keeps both.
        if (PlacementBuildWordIn(edgeWord,
                                 {0x00000301, 0x00000009, 0x00000309, 0x00000B00, 0x00000B01}))
            set = kSplit | kFirst, clear = kSecond;
        else if (PlacementBuildWordIn(edgeWord,
                                      {0x0000000B, 0x0100000B, 0x01000003, 0x09000000, 0x09000003}))
            set = kFirst, clear = kSecond;
        else if (PlacementBuildWordIn(edgeWord,
                                      {0x000B0000, 0x00000900, 0x00030900, 0x00030100, 0x000B0100}))
            set = kSecond, clear = kFirst;
        else if (PlacementBuildWordIn(edgeWord,
                                      {0x00090000, 0x03090000, 0x03010000, 0x0B000000, 0x0B010000}))
            set = kSplit | kSecond, clear = kFirst;
    }
    occupant->SetFlags(set);
    // Only a triangle flag can be cleared here. A split flag set earlier stays.
    if (clear)
        occupant->ClearFlags(clear);
}

bool cVYRNetworkPlacementTool::NeighbourHasOtherTypeX(Uint32 x, Uint32 z, Uint32 mask)
{
    return _NeighbourHasOtherType(x, z, mask, true);
}

bool cVYRNetworkPlacementTool::NeighbourHasOtherTypeZ(Uint32 x, Uint32 z, Uint32 mask)
{
    return _NeighbourHasOtherType(x, z, mask, false);
}

// Looks at the two cells on either side along one axis and asks whether either carries a network
// type outside the mask. Neighbours beyond the city's edge are passed over, and a cell without a
// record counts as having no type.
bool cVYRNetworkPlacementTool::_NeighbourHasOtherType(Uint32 x, Uint32 z, Uint32 mask, bool alongX)
{
    const Uint32 v = alongX ? x : z;
    const Uint32 count = alongX ? mCellsX : mCellsZ;
    for (Sint32 step : {-1, 1})
    {
        if ((step < 0 && v == 0) || (step > 0 && v + 1 >= count))
            continue;
        const Uint32 nx = alongX ? x + step : x, nz = alongX ? z : z + step;
        const VYRNetworkCellRecord* record = GetCellRecord(VYRPackCellKey(nx, nz));
        if (record && (record->typeMask & kVYRNetworkFlagTypes & ~mask))
            return true;
    }
    return false;
}

// Decides whether the cell gets the extra model for the current zoom, and where. The offset is
// measured from the centre of the piece and the angle is in radians. On false the outputs may hold
// values that mean nothing.
bool cVYRNetworkPlacementTool::_ChooseZoomModelPlacement(const VYRNetworkCellRecord& record,
                                                         cIVYRNetworkOccupant& occupant,
                                                         Uint32 type, Uint8 orientation,
                                                         Float32 (&offset)[3], Float32& angle)
{
    const Uint32 w = record.edges[type];
    const Uint32 types = record.typeMask & kVYRNetworkFlagTypes;
    Float32 centre[3];
    occupant.GetCenter(centre);
    const Float32* h = record.cornerHeight;
    offset[0] = offset[1] = offset[2] = 0;
    angle = 0;
    if (types == VYRNetworkTypeBit(kVYRNetworkHighway) ||
        types == VYRNetworkTypeBit(kVYRNetworkAvenue))
    {
        // The height is the mean of corners 1 and 3, made relative to the centre of the piece.
        offset[1] = (h[1] + h[3]) * 0.5f - centre[1];
        if (PlacementBuildWordIn(
                w, {0x01030103, 0x03010301, 0x03000001, 0x00000103, 0x00010300, 0x01030000}))
        {
            angle = kPlacementBuildEighthTurn;
            return true;
        }
        if (PlacementBuildWordIn(w, {0x02040200, 0x00040200, 0x02040000}))
        {
            offset[0] = 8;
            // The two shorter words get a model wherever they stand. The straight word 0x02040200
            // gets one on odd rows, so a run has it on every second cell, and on an even row just
            // beside a cell that carries another type.
            return w != 0x02040200 || (record.z & 1) ||
                   NeighbourHasOtherTypeZ(record.x, record.z, record.typeMask);
        }
        if (PlacementBuildWordIn(w, {0x04020002, 0x04000002, 0x04020000}))
        {
            offset[2] = 8;
            // The same spacing for the other direction, counted along x.
            return w != 0x04020002 || (record.x & 1) ||
                   NeighbourHasOtherTypeX(record.x, record.z, record.typeMask);
        }
        return false;
    }
    Uint32 m = 0;
    const Uint32 n = PlacementBuildConnectedSides(w, m);
    const bool subcode = (w & 0xF8F8F8F8u) != 0;
    bool straight = false;
    for (Uint32 side = 0; side < 4; ++side)
        straight = straight || PlacementBuildSideType(w, side) == 2;
    bool found = false;
    // One connected side of an odd type, that is a half side: the end of a diagonal. The search
    // for the side ends, as one mask bit is known to be set.
    if (n == 1 && (w & 0x01010101u))
    {
        Uint32 side = 0;
        while (!(m & (1u << side)))
            ++side;
        const Float32 a = side == 1 || side == 2 ? 4.0f : -4.0f;
        const Float32 b = side == 2 || side == 3 ? 4.0f : -4.0f;
        if (PlacementBuildSideType(w, side) == 1)
            offset[0] = a + 0.65f * b, offset[2] = -0.65f * a + b;
        else
            offset[0] = b + 0.65f * a, offset[2] = 0.65f * b - a;
        angle = kPlacementBuildEighthTurn;
        found = true;
    }
    else if (w == 0x00000301 || w == 0x00030100)
    {
        offset[0] = w == 0x00000301 ? -4.0f : 4.0f;
        offset[2] = -4.0f;
        angle = -kPlacementBuildEighthTurn;
        found = true;
    }
    else if (n == 2 && (m == 3 || m == 6 || m == 9 || m == 12) && (subcode || straight))
    {
        Uint32 turned = w;
        // The word is brought back to the position of the unturned piece: bit 7 of the orientation
        // means mirrored, the low two bits are quarter turns. The mirror is undone first, then 4
        // minus the turns are added.
        if (orientation & 0x80)
            turned = MirrorEdgeWord(turned);
        turned = RotateEdgeWord(turned, (4 - (orientation & 3)) & 3);
        // Both values are directions in steps of a sixteenth of a circle, so four steps are a
        // quarter turn. Each turn of the word that brings the bend to sides 0 and 1 takes four
        // steps off both.
        Sint32 p = 0, q = 0;
        for (Uint32 turns = 0;
             turns < 4 && !(SideHasConnection(turned, 0) && SideHasConnection(turned, 1)); ++turns)
        {
            turned = RotateEdgeWord(turned, 1);
            p -= 4;
            q -= 4;
        }
        const Sint32 t0 = static_cast<Sint32>(SideByte(turned, 0) & 3);
        const Sint32 t1 = static_cast<Sint32>(SideByte(turned, 1) & 3);
        // Masking with 15 wraps a direction into the circle, for negative values too. With type 2
        // on sides 0 and 1 and no turn, p is 0 and q is (0 - 12) & 15 = 4.
        p = (p + 2 * (2 - t0)) & 15;
        q = (q - (2 * t1 + 8)) & 15;
        const auto correct = [](Sint32& value, Uint32 code)
        {
            // A side with a sub-code leans one step off its plain direction: 0x0A adds one step,
            // 0x12 takes one off, and the half types move by -1 for type 1 and +1 for type 3.
            if ((code >> 3) == 0)
                return;
            const Sint32 t = static_cast<Sint32>(code & 3);
            if (t == 2)
                value += (code & 0x10) ? -1 : 1;
            else
                value += t - 2;
        };
        correct(p, SideByte(turned, 0));
        correct(q, SideByte(turned, 1));
        if (p > q)
            std::swap(p, q);
        // When the two directions are more than half a circle apart the shorter way goes over the
        // wrap, so the lower one is moved up by a full circle before averaging.
        if (q - p > 8)
            p += 16;
        // The mean of the two directions plus a quarter turn. A step is pi/8 and the mean halves
        // the sum, hence pi/16 for each unit. For p 0 and q 4 that is 12 * pi/16, about 2.356.
        angle = static_cast<Float32>(p + q + 8) * kPlacementBuildSixteenthTurn;
        offset[0] = m == 3 || m == 9 ? -4.0f : 4.0f;
        offset[2] = m == 3 || m == 6 ? -4.0f : 4.0f;
        found = true;
    }
    else if (n >= 3 || (n == 2 && subcode) || (n == 1 && straight) ||
             (w == 0x02000200 &&
              ((record.z & 1) || NeighbourHasOtherTypeZ(record.x, record.z, record.typeMask))) ||
             (w == 0x00020002 &&
              ((record.x & 1) || NeighbourHasOtherTypeX(record.x, record.z, record.typeMask))))
        found = true;
    if (!found)
        return false;
    // The model sits on the surface, lowered where the quad slopes across its split.
    const bool split = occupant.HasAllFlags(kVYRNetworkFlagSplitOtherDiagonal);
    const VYRNetworkVertex* corner = nullptr;
    // A piece of another class has no corner list here, and its slope then counts as zero.
    if (auto* piece = dynamic_cast<cVYRNetworkOccupant*>(&occupant))
        corner = piece->GetCorners();
    Float32 slope = 0;
    for (Uint32 c : {split ? 0u : 1u, split ? 2u : 3u})
    {
        Float32 normal[3] = {0, 1, 0};
        if (corner)
            occupant.GetNormalAt(corner[c].x, corner[c].z, normal);
        // The test keeps a vertical face from dividing by zero. For the normal (0.6, 0.8, 0) the
        // slope is 0.75, and the model goes down by 0.65 * 0.75 = 0.4875.
        if (normal[1] != 0)
            slope = std::max(slope,
                             (std::fabs(normal[0]) + std::fabs(normal[2])) / std::fabs(normal[1]));
    }
    offset[1] = occupant.GetHeightAt(centre[0] + offset[0], centre[2] + offset[2]) - centre[1] -
                0.65f * slope;
    return true;
}

bool cVYRNetworkPlacementTool::CreateCellOccupants(VYRNetworkCellRecord& record,
                                                   std::vector<cIVYROccupant*>* occupants)
{
    // A record without a valid place in mPlacedCells is built with piece id 0 and orientation 0 on
    // its own cell.
    VYRPlacedCell piece = {0, 0, VYRPackCellKey(record.x, record.z)};
    if (record.placedIndex >= 0 && static_cast<size_t>(record.placedIndex) < mPlacedCells.size())
        piece = mPlacedCells[record.placedIndex];
    return BuildCellOccupants(record, piece, occupants);
}

// Inline, as the piece of every planned cell is filed through it.
inline void cVYRNetworkPlacementTool::_InsertPlanned(VYRNetworkCellRecord& record,
                                                     cIVYROccupant* occupant)
{
    // The mark tells whether the manager accepted the occupant. Without a manager it keeps its
    // former value.
    if (mpOccupantManager)
        record.inserted = mpOccupantManager->InsertOccupant(occupant, mMode) ? 1 : 0;
}

bool cVYRNetworkPlacementTool::BuildCellOccupants(VYRNetworkCellRecord& record,
                                                  const VYRPlacedCell& placed,
                                                  std::vector<cIVYROccupant*>* occupants)
{
    sPieceLookup lookup;
    _LookUpPiece(lookup, placed.pieceId, record.typeMask);
    return _BuildCellOccupants(record, placed, lookup, occupants);
}

// Gathers what depends on the piece id and type mask alone. RealizeCells keeps one such look-up
// for the whole list, so runs of equal cells need not search the tables again.
void cVYRNetworkPlacementTool::_ReadPieceLookup(sPieceLookup& lookup, Uint32 pieceId,
                                                Uint32 typeMask)
{
    const Uint32 types = typeMask & kVYRNetworkFlagTypes;
    lookup.looked = true;
    lookup.pieceId = pieceId;
    lookup.typeMask = typeMask;
    lookup.types = types;
    lookup.entry = FindPieceEntry(pieceId);
    lookup.grouped = false;
    // Asks whether any of the cell's types has a piece group. Just then can an exemplar turn the
    // cell into a model piece.
    for (Uint32 left = types; left != 0 && !lookup.grouped; left &= left - 1)
        lookup.grouped = gNetworkTypeRules[std::countr_zero(left)].pieceGroup != 0;
}

bool cVYRNetworkPlacementTool::_BuildCellOccupants(VYRNetworkCellRecord& record,
                                                   const VYRPlacedCell& placed,
                                                   const sPieceLookup& lookup,
                                                   std::vector<cIVYROccupant*>* occupants)
{
    const PieceEntry* entry = lookup.entry;
    cKWRefPtr<cIKWExemplar> exemplar;
    // The types are tried from the lowest number up and the first exemplar found wins; types
    // without a group are passed over.
    for (Uint32 types = lookup.grouped ? lookup.types : 0; types != 0 && !exemplar;
         types &= types - 1)
    {
        const Uint32 group = gNetworkTypeRules[std::countr_zero(types)].pieceGroup;
        if (group != 0)
            exemplar = GetPieceExemplar(placed.pieceId, group);
    }
    const bool preBuilt = bool(exemplar);
    cKWRefPtr<cIVYROccupant> created;
    mpMadePlainPiece = nullptr;
    created.Attach(CreatePieceOccupant(preBuilt ? kVYRNetworkPreBuiltOccupantCID : 0, record));
    // A piece handed back as this class made it, and still of exactly its class, answers the
    // piece's interface as itself.
    cVYRNetworkOccupant* own = mpMadePlainPiece;
    if (own && (static_cast<cIVYROccupant*>(own) != created.get() ||
                typeid(*own) != typeid(cVYRNetworkOccupant)))
        own = nullptr;
    mpMadePlainPiece = own;
    const Uint32 elevation = entry ? ElevationClass(record) : 0;
    // The short way needs an unraised plain piece of exactly the known class. Anything else goes
    // through _FileMadePiece, which handles models, raised decks and foreign classes.
    if (own && !preBuilt && elevation == 0 &&
        !own->cVYRNetworkOccupant::HasAnyFlag(kVYRNetworkFlagRaised))
        _FilePlainPiece(record, placed, *own, created);
    else if (!_FileMadePiece(record, placed, exemplar, entry, elevation, created))
        return false;
    mpMadePlainPiece = nullptr;
    // The list takes over the reference made here.
    if (occupants)
    {
        // The list holds plain pointers, each with a reference that its owner must release.
        // Detaching keeps the local holder from dropping that reference.
        occupants->push_back(created.get());
        created.Detach();
    }
    return true;
}

// Inlined, as the plain piece of every planned cell is filed here.
[[gnu::always_inline]] inline void
cVYRNetworkPlacementTool::_FilePlainPiece(VYRNetworkCellRecord& record, const VYRPlacedCell& placed,
                                          cVYRNetworkOccupant& piece, cIVYROccupant* occupant)
{
    piece.cVYRNetworkOccupant::SetTexture(placed.pieceId, placed.orientation);
    // Without the raised mark the edge flags are both triangles, which the texture set unless
    // the piece keeps its own; setting them again changes nothing and tells no one.
    constexpr Uint32 kBoth = kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle;
    if (!piece.cVYRNetworkOccupant::HasAllFlags(kBoth))
        piece.cVYRNetworkOccupant::SetFlags(kBoth);
    if (piece.cVYRNetworkOccupant::HasAnyFlag(kVYRNetworkFlagPreBuiltModel))
        piece.cVYRNetworkOccupant::ClearFlags(kVYRNetworkFlagPreBuiltModel);
    // The cell is cleared before the new piece is filed; afterwards the look would find the new
    // piece as well. The look is left out on an area known to be empty.
    if (mpOccupantFilter && mpOccupantManager && !_IsUnfiledCellOfEmptyArea(record.x, record.z))
        _ClearCellOccupants(record.x, record.z, *mpOccupantFilter);
    _InsertPlanned(record, occupant);
    // This check must follow each filing, since a piece that reaches over its cell's edge ends the
    // assumption that the next cells are empty.
    if (mbFilingOnEmpty)
        _NoteFiledBox(record, piece.GetBoundsMinimum(), piece.GetBoundsMaximum());
    if (piece.cVYRNetworkOccupant::HasAllFlags(kVYRNetworkFlagUsable))
        piece.cVYRNetworkOccupant::ClearFlags(kVYRNetworkFlagTranslucent);
    else
        piece.SetTranslucentFlag();
}

// The steps CreatePieceOccupant and _BuildCellOccupants take for a plain piece of this class's
// making, taken in one call on a cell without a piece group or a raised deck; false, having done
// nothing, for any other cell. Flattened, as the piece of every planned cell is made here.
[[gnu::flatten]] bool
cVYRNetworkPlacementTool::_BuildPlainPiece(VYRNetworkCellRecord& record,
                                           const VYRPlacedCell& placed, const sPieceLookup& lookup,
                                           std::vector<cIVYROccupant*>* occupants)
{
    // The tests come before anything is made, so a refusal leaves the record as it was and the
    // caller can take the long way.
    if (lookup.grouped || (record.typeMask & kVYRNetworkFlagRaised) ||
        (lookup.entry && ElevationClass(record) != 0))
        return false;
    Float32 corners[4][3];
    _GetPieceCorners(record, corners);
    cVYRNetworkOccupant* const piece = _MakePlainPiece(record, corners);
    cIVYROccupant* const occupant = piece->cVYRNetworkOccupant::AsOccupant();
    _FilePlainPiece(record, placed, *piece, occupant);
    mpMadePlainPiece = nullptr;
    // The list takes over the reference made here.
    if (occupants)
        occupants->push_back(occupant);
    else
        occupant->Release();
    return true;
}

// Finishes a piece that needs more than the short way: model, surface split, raised deck, edge
// flags, then clearing the cell and filing. False means that the occupant is not a network piece
// and nothing was filed.
bool cVYRNetworkPlacementTool::_FileMadePiece(VYRNetworkCellRecord& record,
                                              const VYRPlacedCell& placed, cIKWExemplar* exemplar,
                                              const PieceEntry* entry, Uint32 elevation,
                                              cIVYROccupant* created)
{
    cVYRNetworkOccupant* const own = mpMadePlainPiece;
    const bool preBuilt = exemplar != nullptr;
    cIVYRNetworkOccupant* network = own ? own : PlacementBuildNetworkOf(created);
    if (!network)
        return false;
    network->SetTexture(placed.pieceId, placed.orientation);
    if (auto* model =
            preBuilt ? dynamic_cast<cVYRNetworkOccupantWithPreBuiltModel*>(network) : nullptr)
    {
        network->ClearFlags(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle);
        network->SetFlags(kVYRNetworkFlagRaisedBase);
        const Uint32 types = network->GetFlags() & kVYRNetworkFlagTypes;
        // Split and extra model depend on one edge word, so they apply just to a piece with a
        // single network type.
        if (types != 0 && (types & (types - 1)) == 0)
        {
            const Uint32 type = NetworkTypeFromBit(types);
            const Uint32 w = record.edges[type];
            Uint32 m = 0;
            const Uint32 n = PlacementBuildConnectedSides(w, m);
            const Uint32 halves = w & 0x03030303u;
            const bool pairWord =
                PlacementBuildWordIn(w, {0x01030000, 0x00000103, 0x00010300, 0x03000001});
            // The split is turned for the words whose diagonal runs the other way. The pair
            // 0x00000103 has mask 3 and qualifies, while 0x00010300 has mask 6 and does not. It is
            // set before the triangles are computed, which depend on it.
            if ((n == 1 &&
                 PlacementBuildWordIn(halves, {0x00000003, 0x00000100, 0x00030000, 0x01000000})) ||
                (n == 2 && pairWord && (m == 3 || m == 12)) ||
                (n == 2 && !pairWord && (m == 9 || m == 6)) || (n == 4 && w == 0x01030103))
                network->SetFlags(kVYRNetworkFlagSplitOtherDiagonal);
            model->ComputeSurfaceTriangles();
            const std::vector<Uint32>& zoomModels = gNetworkTypeRules[type].tuning.tuningList2;
            Float32 offset[3] = {};
            Float32 angle = 0;
            if (!zoomModels.empty() && _ChooseZoomModelPlacement(record, *network, type,
                                                                 placed.orientation, offset, angle))
            {
                // A zoom beyond the end of the list falls back to its first model.
                const Uint32 zoomModel = zoomModels[mViewZoom < zoomModels.size() ? mViewZoom : 0];
                model->SetExtraModel(zoomModel, angle, offset[0], offset[1], offset[2]);
            }
        }
        const Float32 zero[3] = {0, 0, 0};
        model->SetPreBuiltModel(exemplar, placed.orientation, zero);
    }
    if (elevation != 0)
    {
        sVYRRaisedCell cell;
        cell.x = static_cast<Sint32>(record.x);
        cell.z = static_cast<Sint32>(record.z);
        std::copy(std::begin(record.vertexIndex), std::end(record.vertexIndex), cell.vertexIndex);
        std::copy(std::begin(record.cornerHeight), std::end(record.cornerHeight),
                  cell.cornerHeight);
        cell.verticesX = mVerticesX;
        cell.cellSize = mCellSize;
        cell.edgeWord = mNetworkType < kVYRNetworkTypeCount ? record.edges[mNetworkType] : 0;
        // The entry exists here, because the elevation is computed as 0 for a piece without one.
        VYRAddRaisedDeckGeometry(*network, cell, entry->outlineCorners, entry->columnPoints,
                                 elevation, mpTerrain);
        // ApplyEdgeFlags below asks for the raised mark, so the mark has to be set first.
        network->SetFlags(kVYRNetworkFlagRaised | kVYRNetworkFlagRaisedBase);
    }
    if (!preBuilt)
    {
        ApplyEdgeFlags(network,
                       mNetworkType < kVYRNetworkTypeCount ? record.edges[mNetworkType] : 0);
        // The plain class clears a model mark it does not hold without telling anyone.
        if (!own || own->cVYRNetworkOccupant::HasAnyFlag(kVYRNetworkFlagPreBuiltModel))
            network->ClearFlags(kVYRNetworkFlagPreBuiltModel);
    }
    ClearConflictingOccupants(record.x, record.z, mpOccupantFilter);
    _InsertPlanned(record, created);
    if (mbFilingOnEmpty)
        _NoteFiledPiece(record, created);
    if (network->HasAllFlags(kVYRNetworkFlagUsable))
        network->ClearFlags(kVYRNetworkFlagTranslucent);
    else
        network->SetFlags(kVYRNetworkFlagTranslucent);
    return true;
}

// Makes one piece of a larger ready-made layout from the exemplar of the given piece id. The
// anchor cell ties the piece to its layout. The order matters: the flags that decide the split
// come before the triangles are computed, and the cell is cleared before the piece is filed.
void cVYRNetworkPlacementTool::CreatePreBuiltPieceOccupant(VYRNetworkCellRecord& record,
                                                           std::vector<cIVYROccupant*>* occupants,
                                                           bool usable, Uint32 pieceId,
                                                           Uint8 orientation, Uint32 anchorX,
                                                           Uint32 anchorZ, Uint32 customPathId)
{
    cKWRefPtr<cIVYROccupant> created;
    created.Attach(CreatePieceOccupant(kVYRNetworkPreBuiltOccupantCID, record));
    cIVYRNetworkOccupant* network = PlacementBuildNetworkOf(created);
    if (!network)
        return;
    const Float32 zero[3] = {0, 0, 0};
    ApplyPieceExemplar(network, pieceId, zero, orientation, kPlacementBuildPreBuiltGroup);
    network->SetTexture(pieceId, orientation);
    network->ClearFlags(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle);
    network->SetFlags(kVYRNetworkFlagRaisedBase);
    const Float32* h = record.cornerHeight;
    // The split follows the ground: the flag is set when corners 1 and 3 together lie lower than
    // corners 0 and 2.
    if (h[1] + h[3] < h[0] + h[2])
        network->SetFlags(kVYRNetworkFlagSplitOtherDiagonal);
    if (auto* model = dynamic_cast<cVYRNetworkOccupantWithPreBuiltModel*>(network))
        model->ComputeSurfaceTriangles();
    if (customPathId != 0)
        network->SetCustomPathIdField(customPathId);
    ClearConflictingOccupants(record.x, record.z, mpOccupantFilter);
    _InsertPlanned(record, created);
    if (usable)
    {
        network->SetFlags(kVYRNetworkFlagUsable);
        network->ClearFlags(kVYRNetworkFlagTranslucent);
    }
    network->SetFlags(kVYRNetworkFlagIntersectionLayout | kVYRNetworkFlagPreBuiltModel);
    network->SetAnchorCell(anchorX, anchorZ);
    // Without a list the local holder drops its reference at the end, and the piece lives on
    // through those who hold it elsewhere.
    if (occupants)
    {
        occupants->push_back(created.get());
        created.Detach();
    }
}

// Empties one cell for a new piece. What the filter includes is removed directly; power poles
// standing on the cell go through the demolition service, except for networks that may share a
// cell with them. The occupant manager must exist, which the caller checks.
void cVYRNetworkPlacementTool::_ClearCellOccupants(Uint32 x, Uint32 z, cIVYROccupantFilter& filter)
{
    cVYROccupantRefList found;
    const Sint32 cell[2] = {static_cast<Sint32>(x), static_cast<Sint32>(z)};
    mpOccupantManager->GetOccupantsInCellRect(found, cell, cell, nullptr, UINT_MAX);
    // Any occupant found shows that the area was not empty after all, so later cells are looked at
    // again.
    if (!found.empty())
        mbFilingOnEmpty = false;
    // Pipes, power lines and subways share their cells with power poles.
    const bool keepsPoles = mNetworkType == kVYRNetworkPipe ||
                            mNetworkType == kVYRNetworkPowerLine ||
                            mNetworkType == kVYRNetworkSubway;
    for (const cKWRefPtr<cIVYROccupant>& occupant : found)
    {
        if (filter.IsOccupantIncluded(occupant))
            mpOccupantManager->RemoveOccupant(occupant, true, 0);
        else if (!keepsPoles)
            PlacementBuildDemolishPoleAnchoredAt(occupant, cell);
    }
    mpOccupantManager->ReleaseOccupantList(found);
}

// Builds one piece outside the path, as if committed. It uses a record of its own that is not
// stored, and leaves the placed list and the commit mode as it found them.
bool cVYRNetworkPlacementTool::PlaceSinglePiece(Sint32 x, Sint32 z, Uint32 pieceId, Uint32 usable,
                                                Uint32 type)
{
    if (!IsInCity(x, z) || type >= kVYRNetworkTypeCount)
        return false;
    VYRNetworkCellRecord record;
    record.x = static_cast<Uint32>(x);
    record.z = static_cast<Uint32>(z);
    record.typeMask = 1u << type;
    _FillVertexIndexes(record);
    for (Uint32 c = 0; c < 4; ++c)
    {
        const Float32 ground =
            mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(record.vertexIndex[c]) : 0.0f;
        // The corner takes the adjusted ground height, and the allowed range reaches tuningFloat5
        // to either side of it.
        record.cornerHeight[c] = AdjustHeight(ground);
        record.heightRange[c] = {record.cornerHeight[c] - mRules.tuningFloat5,
                                 record.cornerHeight[c] + mRules.tuningFloat5};
    }
    const bool wasCommitMode = mbCommitMode;
    mbCommitMode = true;
    // The one-cell piece rides on the placed list only for the call.
    record.placedIndex = static_cast<Sint32>(mPlacedCells.size());
    mPlacedCells.push_back({pieceId, 2, VYRPackCellKey(record.x, record.z)});
    std::vector<cIVYROccupant*> made;
    CreateCellOccupants(record, &made);
    mPlacedCells.pop_back();
    mbCommitMode = wasCommitMode;
    for (cIVYROccupant* occupant : made)
    {
        if (cIVYRNetworkOccupant* network = usable ? PlacementBuildNetworkOf(occupant) : nullptr)
        {
            network->SetUsable(true);
            network->ClearFlags(kVYRNetworkFlagTranslucent);
        }
        // Gives up the list's reference. The pointers may no longer be used after this, and the
        // return below asks just whether there were any.
        occupant->Release();
    }
    return !made.empty();
}

// Realising the plan, its feedback and its cost

const IntersectionRule* cVYRNetworkPlacementTool::FindIntersectionRule(Uint32 ruleId) const
{
    const auto found = gIntersectionRules.find(ruleId);
    return found == gIntersectionRules.end() ? nullptr : &found->second;
}

void cVYRNetworkPlacementTool::ReadPlannedCornerHeights(VYRNetworkCellRecord& record) const
{
    // Vertex 7 of a joinable cell is looked up as 100007, so its planned height stays apart from
    // the height of the same terrain vertex.
    const Uint32 offset = record.joinable ? kPlacementBuildJoinableVertexOffset : 0;
    for (Uint32 c = 0; c < 4; ++c)
        record.cornerHeight[c] = GetVertexHeight(record.vertexIndex[c] + offset);
}

// In commit mode this builds or updates the occupants of the placed cells; otherwise, or for a
// preview only, it draws them as coloured quads. New occupants go into the list, each with a
// reference for the caller to release.
void cVYRNetworkPlacementTool::RealizeCells(const std::vector<VYRPlacedCell>& cells,
                                            std::vector<cIVYROccupant*>* occupants,
                                            bool previewOnly)
{
    if (!mbCommitMode || previewOnly)
    {
        for (const VYRPlacedCell& placed : cells)
            if (VYRNetworkCellRecord* record = GetCellRecord(placed.cellKey))
            {
                // DrawCellFeedback draws from the record's corner heights, so they are brought up
                // to date first.
                ReadPlannedCornerHeights(*record);
                // GetPieceEdgeAt answers just for cells marked here, so a pure preview leaves the
                // mark alone.
                if (!previewOnly)
                    record->fromOccupant = 1;
                DrawCellFeedback(*record, record->inLayout ? kPlacementBuildLayoutColour
                                                           : kPlacementBuildPlanColour);
            }
        for (const VYRRuleLayout& layout : mDraftRuns)
            _DrawLayoutCells(layout, previewOnly);
        return;
    }
    // Must run before the first piece is filed, as it judges the area as it stands now.
    _BeginFilingOnEmptyArea(cells);
    const cIVYROccupantManager* manager = mpOccupantManager.get();
    // The cell edges may be computed directly only when the manager is exactly the known class; a
    // derived one could place its cells differently and is asked instead.
    mbManagerCellEdgesKnown =
        mbFilingOnEmpty && manager && typeid(*manager) == typeid(cVYROccupantManager);
    // The tool of exactly this class makes its pieces with this class's CreatePieceOccupant.
    const bool ownPieces = typeid(*this) == typeid(cVYRNetworkPlacementTool);
    sPieceLookup lookup;
    for (const VYRPlacedCell& placed : cells)
    {
        VYRNetworkCellRecord* record = GetCellRecord(placed.cellKey);
        if (!record)
            continue;
        record->fromOccupant = 1;
        cIVYRNetworkOccupant* there = record->occupant;
        // Only fresh pieces filed one to a cell keep the area's other cells empty.
        if (there)
            mbFilingOnEmpty = false;
        // Three cases follow. A piece that keeps its triangles is joined and updated in place. A
        // pre-built model stays and takes a new one-way code at most. Any other cell gets a new
        // piece.
        if (there && there->HasAllFlags(kVYRNetworkFlagKeepTriangles))
            _UpdateJoinedPiece(*record, placed);
        else if (there && there->HasAllFlags(kVYRNetworkFlagPreBuiltModel))
        {
            if ((record->typeMask & VYRNetworkTypeBit(kVYRNetworkOneWayRoad)) &&
                there->GetOneWayCode() != record->oneWayCode)
            {
                there->SetOneWayCode(record->oneWayCode);
                there->SetUsable(false);
                there->SetUsable(true);
            }
        }
        else
        {
            _LookUpPiece(lookup, placed.pieceId, record->typeMask);
            // The short way refuses a cell before changing anything, so the general way can take
            // over at once.
            if (!ownPieces || !_BuildPlainPiece(*record, placed, lookup, occupants))
                _BuildCellOccupants(*record, placed, lookup, occupants);
        }
    }
    // Both marks describe the area during this loop only. Left on, they would let later filings
    // skip the look for other occupants.
    mbFilingOnEmpty = false;
    mbManagerCellEdgesKnown = false;
}

// Checks whether the box around all placed cells holds no occupant. If so, each cell can be filed
// without searching it first; if not, or if the box leaves the city, the mark stays off and each
// cell is searched.
void cVYRNetworkPlacementTool::_BeginFilingOnEmptyArea(const std::vector<VYRPlacedCell>& cells)
{
    mbFilingOnEmpty = false;
    mFiledCells.Clear();
    Uint32 rect[4] = {UINT_MAX, UINT_MAX, 0, 0};
    for (const VYRPlacedCell& placed : cells)
    {
        const Uint32 x = placed.cellKey & 0xffff, z = placed.cellKey >> 16;
        rect[0] = std::min(rect[0], x);
        rect[1] = std::min(rect[1], z);
        rect[2] = std::max(rect[2], x);
        rect[3] = std::max(rect[3], z);
    }
    if (rect[2] >= mCellsX || rect[3] >= mCellsZ || !_IsAreaEmpty(rect, cells.size(), nullptr))
        return;
    std::copy(std::begin(rect), std::end(rect), mFilingRect);
    mbFilingOnEmpty = true;
}

// A plain piece made by this class gives its bounds directly; any other occupant is asked for its
// bounding box.
void cVYRNetworkPlacementTool::_NoteFiledPiece(const VYRNetworkCellRecord& record,
                                               cIVYROccupant* occupant)
{
    if (mpMadePlainPiece && occupant == static_cast<cIVYROccupant*>(mpMadePlainPiece))
    {
        _NoteFiledBox(record, mpMadePlainPiece->GetBoundsMinimum(),
                      mpMadePlainPiece->GetBoundsMaximum());
        return;
    }
    Float32 box[2][3];
    occupant->GetBoundingBox(box[0], box[1]);
    _NoteFiledBox(record, box[0], box[1]);
}

[[gnu::always_inline]] inline void
cVYRNetworkPlacementTool::_NoteFiledBox(const VYRNetworkCellRecord& record, const Float32 (&low)[3],
                                        const Float32 (&high)[3])
{
    // A piece within its own cell is found by no other cell's look.
    const Sint32 x = static_cast<Sint32>(record.x), z = static_cast<Sint32>(record.z);
    // Just x and z are compared, as height plays no part in finding the occupants of a cell.
    // Touching the edge still counts as within.
    const auto within = [&low, &high](Float32 x0, Float32 z0, Float32 x1, Float32 z1)
    { return low[0] >= x0 && high[0] <= x1 && low[2] >= z0 && high[2] <= z1; };
    if (mbManagerCellEdgesKnown)
    {
        // This may turn the mark off but does not turn it back on during the loop, as the callers
        // come here only while it is on.
        mbFilingOnEmpty =
            within(cVYROccupantManager::CellEdge(x), cVYROccupantManager::CellEdge(z),
                   cVYROccupantManager::CellEdge(x + 1), cVYROccupantManager::CellEdge(z + 1));
        return;
    }
    Float32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    mpOccupantManager->CellToWorld(x, z, x0, z0);
    mpOccupantManager->CellToWorld(x + 1, z + 1, x1, z1);
    mbFilingOnEmpty = within(x0, z0, x1, z1);
}

// Adapts an existing piece to new connections instead of replacing it. The edge words and texture
// are set first, then the piece is taken out and filed again.
void cVYRNetworkPlacementTool::_UpdateJoinedPiece(VYRNetworkCellRecord& record,
                                                  const VYRPlacedCell& placed)
{
    // Holds a reference of its own, so the piece outlives its removal from the city a few lines
    // on.
    cKWRefPtr<cIVYRNetworkOccupant> piece = record.occupant;
    bool hasExemplar = false;
    Uint32 lastWord = 0;
    for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
        if (record.typeMask & (1u << t))
        {
            piece->SetEdgeWord(static_cast<Uint8>(t), record.edges[t]);
            // After the loop this is the word of the highest type number the record carries; the
            // test at the end compares it with the piece's pair.
            lastWord = record.edges[t];
            if (!hasExemplar && gNetworkTypeRules[t].pieceGroup != 0)
                hasExemplar =
                    bool(GetPieceExemplar(placed.pieceId, gNetworkTypeRules[t].pieceGroup));
        }
    // A piece with a path of its own keeps its turn.
    const bool ownPath = piece->GetCustomPathIdProperty() != 0;
    piece->SetTexture(placed.pieceId, ownPath ? piece->GetOrientation() : placed.orientation);
    piece->SetFlags(kVYRNetworkFlagRaisedBase);
    piece->ClearFlags(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle);
    // The piece gets a path id equal to its piece id when an exemplar exists for it, and none
    // otherwise.
    if (!ownPath)
        piece->SetCustomPathIdField(hasExemplar ? placed.pieceId : 0);
    // Taken out and filed again so that the city sees the change.
    if (mpOccupantManager)
        mpOccupantManager->RemoveOccupant(piece->AsOccupant(), false, 0);
    piece->SetUsable(false);
    if (mpOccupantManager)
        mpOccupantManager->InsertOccupant(piece->AsOccupant(), mMode);
    Uint32 lower = 0, upper = 0;
    // The piece becomes usable when its connections have reached the upper word of its pair, that
    // is, when the junction is complete. A piece without a pair stays unusable here.
    piece->SetUsable(piece->GetTagPair(lower, upper) && upper == lastWord);
}

// Draws the cells of a rule layout, type by type, as the placed list has no piece for them. Where
// a type finds no piece a plain quad in another colour marks the cell.
void cVYRNetworkPlacementTool::_DrawLayoutCells(const VYRRuleLayout& layout, bool previewOnly)
{
    if (!mpFeedbackDrawable || !FindIntersectionRule(layout.ruleId))
        return;
    for (Uint32 key : layout.cellKeys)
    {
        VYRNetworkCellRecord* record = GetCellRecord(key);
        if (!record)
            continue;
        ReadPlannedCornerHeights(*record);
        if (!previewOnly)
            record->fromOccupant = 1;
        // Heights and mark are already updated for such a cell; it just has no connection to draw.
        if (record->combinedEdges == 0)
            continue;
        const Sint32 x = static_cast<Sint32>(record->x), z = static_cast<Sint32>(record->z);
        for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
        {
            if (record->edges[t] == 0)
                continue;
            Uint32 pieceId = 0;
            Uint8 rotation = 0;
            bool mirrored = false;
            if (FindCellPiece(record->x, record->z, t, pieceId, rotation, mirrored))
            {
                // The texture id is the piece id plus the view zoom, so each zoom has its own
                // texture. The remapping may also change the rotation, which is read after it.
                const Uint32 texture = PlacementBuildTextureId(mViewZoom + pieceId, rotation);
                mpFeedbackDrawable->AddTexturedQuad(x, z, kPlacementBuildLayoutColour,
                                                    record->cornerHeight, texture, rotation,
                                                    mirrored, PlacementBuildLift(t), false);
            }
            else
                mpFeedbackDrawable->AddPlainQuad(x, z, kPlacementBuildLayoutQuadColour,
                                                 record->cornerHeight, PlacementBuildLift(t),
                                                 false);
        }
    }
}

// Replaces the feedback of one planned cell by quads in the given colour. A record without a valid
// place in the placed list is left as drawn.
void cVYRNetworkPlacementTool::DrawCellFeedback(const VYRNetworkCellRecord& record, Uint32 colour)
{
    if (!record.planned || !mpFeedbackDrawable || record.placedIndex < 0 ||
        static_cast<size_t>(record.placedIndex) >= mPlacedCells.size())
        return;
    const VYRPlacedCell& placed = mPlacedCells[record.placedIndex];
    const Sint32 x = static_cast<Sint32>(record.x), z = static_cast<Sint32>(record.z);
    mpFeedbackDrawable->RemoveCell(x, z);
    const Uint32 types = record.typeMask & kVYRNetworkFlagTypes;
    const Uint32 elevated = types & kVYRElevatedNetworkTypes;
    if (types == 0)
        return;
    // When all types are elevated, or none is, the one placed piece shows the cell.
    if (elevated == 0 || elevated == types)
    {
        Uint8 orientation = placed.orientation;
        const Uint32 texture = PlacementBuildTextureId(mViewZoom + placed.pieceId, orientation);
        const Uint32 lowest = NetworkTypeFromBit(types);
        // The orientation is split for drawing: 0x83 means rotation 3 and mirrored.
        mpFeedbackDrawable->AddTexturedQuad(x, z, colour, record.cornerHeight, texture,
                                            orientation & 0x7F, (orientation >> 7) != 0,
                                            PlacementBuildLift(lowest), record.joinable != 0);
        return;
    }
    // Raised and ground networks on one cell each show their own piece.
    for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
    {
        Uint32 pieceId = 0;
        Uint8 rotation = 0;
        bool mirrored = false;
        if (!(types & (1u << t)) ||
            !FindCellPiece(record.x, record.z, t, pieceId, rotation, mirrored))
            continue;
        const Uint32 texture = PlacementBuildTextureId(mViewZoom + pieceId, rotation);
        mpFeedbackDrawable->AddTexturedQuad(x, z, colour, record.cornerHeight, texture, rotation,
                                            mirrored, PlacementBuildLift(t), record.joinable != 0);
    }
}

void cVYRNetworkPlacementTool::RefreshCellHeights(const tCellKeySet& keys)
{
    for (Uint32 key : keys)
    {
        VYRNetworkCellRecord* record = mCellRecords.Find(key);
        if (!record)
            continue;
        Float32 old[4];
        std::copy(std::begin(record->cornerHeight), std::end(record->cornerHeight), old);
        ReadPlannedCornerHeights(*record);
        // Cells with a placed piece are left to DrawCellFeedback, which redraws them with the new
        // heights. The others get an update just when a height has really changed.
        if (record->placedIndex < 0 && mpFeedbackDrawable &&
            !std::equal(std::begin(old), std::end(old), std::begin(record->cornerHeight)))
            mpFeedbackDrawable->UpdateCellHeights(static_cast<Sint32>(record->x),
                                                  static_cast<Sint32>(record->z),
                                                  record->cornerHeight, false);
    }
}

void cVYRNetworkPlacementTool::SetSolvedCount(Uint32 count)
{
    // The count is stored first, since the drawing below reads it to know where the unbuildable
    // runs begin.
    mSolvedCount = count;
    ShowUnbuildableRuns();
}

void cVYRNetworkPlacementTool::ShowUnbuildableRuns()
{
    if (!mpFeedbackDrawable)
        return;
    // The first unsolved run is left unmarked, unless nothing was solved or it is the last one. Of
    // five runs with two solved, runs 3 and 4 are marked; with four solved, run 4; with none
    // solved, all five.
    const bool skipFirst = mSolvedCount != 0 && mSolvedCount + 1 != mSegmentCount;
    const Float32 lift = mNetworkType == kVYRNetworkHighway ? kPlacementBuildElevatedLift : 0.0f;
    for (Uint32 r = mSolvedCount + (skipFirst ? 1 : 0); r < mSegmentCount && r < mSegments.size();
         ++r)
        for (Uint32 i = mSegments[r].firstCell; i <= mSegments[r].lastCell && i < mPathCells.size();
             ++i)
        {
            const VYRNetworkCell cell = mPathCells[i];
            mpFeedbackDrawable->RemoveCell(cell.x, cell.z);
            mpFeedbackDrawable->AddPlainQuad(cell.x, cell.z, kPlacementBuildUnbuildableColour,
                                             nullptr, lift, false);
        }
}

// Finds the lots that the solved path would hit, highlights them and notes the cost of removing
// them for EstimateCost. The result is the count passed in, or one less when the check refuses the
// path.
Uint32 cVYRNetworkPlacementTool::UpdateHighlights(Uint32 count)
{
    if (mSolvedCount == 0)
    {
        ClearHighlights();
        return 0;
    }
    std::vector<VYRNetworkCell>& cells = mHighlightCells;
    cells.clear();
    // A cell that joins an existing network is left out, as the piece there stays.
    const auto add = [&](Uint32 x, Uint32 z)
    {
        const VYRNetworkCellRecord* record = mCellRecords.Find(VYRPackCellKey(x, z));
        if (!record || !record->joinable)
            cells.push_back({static_cast<Sint32>(x), static_cast<Sint32>(z)});
    };
    // Without any record no cell can be joinable, so whole stretches are copied without a look-up
    // for each cell.
    if (mCellRecords.Size() == 0)
        _AppendRunCellsOffTunnels(cells);
    else
        _ForEachRunCell(mSolvedCount,
                        [&](Uint32, const VYRSegmentRecord& run, Uint32 i)
                        {
                            if (run.kind != kSegmentTunnel)
                                add(static_cast<Uint32>(mPathCells[i].x),
                                    static_cast<Uint32>(mPathCells[i].z));
                        });
    for (const VYRExtraCell& entry : mExtraCells)
        add(entry.x, entry.z);
    cVYROccupantSet current;
    Sint64 cost = static_cast<Sint64>(mLayoutDemolitionCost);
    const bool accepted = _CheckLotsAlongPath(cells, cost, current);
    mLayoutDemolitionCost = static_cast<Uint64>(cost);
    cVYROccupantSet previous;
    for (const auto& [key, occupant] : mHighlighted)
        previous.insert(occupant.get());
    // The old highlights are compared with the new ones before mHighlighted is cleared. That map
    // holds the references that keep the plain pointers in the previous set valid.
    UpdateHighlightedOccupants(previous, current);
    mHighlighted.clear();
    for (cIVYROccupant* occupant : current)
        mHighlighted.emplace(static_cast<Uint32>(mHighlighted.size()), occupant);
    return accepted ? count : count - 1;
}

void cVYRNetworkPlacementTool::_AppendRunCellsOffTunnels(std::vector<VYRNetworkCell>& cells) const
{
    const VYRNetworkCell* const path = mPathCells.data();
    _ForEachRunStretch(
        mSolvedCount, [](const VYRSegmentRecord& run) { return run.kind == kSegmentTunnel; },
        [&](size_t first, size_t end) { cells.insert(cells.end(), path + first, path + end); });
}

// The grid is kept as a spare rather than freed, so the next check can use its memory again. An
// empty mpOccupantsOnLayout is the sign that there is nothing to demolish.
void cVYRNetworkPlacementTool::_ReleaseLayoutGrid()
{
    if (mpOccupantsOnLayout)
        mpSpareLayoutGrid = std::move(mpOccupantsOnLayout);
}

// The old grid is put aside first, so an empty path ends with no grid in place. A path with cells
// gets the spare one back for the check to fill.
bool cVYRNetworkPlacementTool::_CheckLotsAlongPath(const std::vector<VYRNetworkCell>& cells,
                                                   Sint64& cost, cVYROccupantSet& occupants)
{
    _ReleaseLayoutGrid();
    // An empty path leaves no grid, as before.
    if (!cells.empty())
        mpOccupantsOnLayout = std::move(mpSpareLayoutGrid);
    return CheckLotsAlongPath(cells, mpOccupantsOnLayout, cost, occupants, mpOccupantFilter);
}

// Also gives up the layout grid, so DemolishLayoutOccupants finds nothing to do until the next
// check has filled one.
void cVYRNetworkPlacementTool::ClearHighlights()
{
    for (const auto& [key, occupant] : mHighlighted)
        occupant->SetHighlight(0, false);
    mHighlighted.clear();
    _ReleaseLayoutGrid();
}

void cVYRNetworkPlacementTool::RemovePreviewOccupants()
{
    _RemovePreviewOccupants(false);
}

// Takes the preview out of the city and clears the feedback. Bridges to be kept are taken out too,
// with a different removal flag, and stay with the tool for the next preview.
void cVYRNetworkPlacementTool::_RemovePreviewOccupants(bool keepBridges)
{
    if (mpFeedbackDrawable)
        mpFeedbackDrawable->Clear();
    if (mpOccupantManager)
        for (const auto& [key, occupant] : mPreviewOccupants)
            mpOccupantManager->RemoveOccupant(occupant,
                                              !(keepBridges && _IsKeptBridgeOccupant(occupant)), 0);
    mPreviewOccupants.clear();
    if (!keepBridges)
        _DropKeptBridges();
}

void cVYRNetworkPlacementTool::DemolishLayoutOccupants()
{
    auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    if (mpOccupantsOnLayout && demolition)
    {
        cKWRefPtr<cIVYROccupantFilter> networks(new cVYRNetworkObjectFilter());
        demolition->DemolishCells(true, mpOccupantsOnLayout.get(), kPlacementBuildDemolishMode,
                                  kPlacementBuildDemolishFlags, false, networks, nullptr, nullptr,
                                  nullptr, 0, 0);
    }
    // This comes last, because it gives up the grid that the demolition reads. It runs without a
    // grid as well, to take the highlights off.
    ClearHighlights();
}

// Answers with the edge word of the current network type, for cells that RealizeCells has marked
// and that carry one of the asked types. In all other cases the answer is 0, which reads as no
// connection.
Uint32 cVYRNetworkPlacementTool::GetPieceEdgeAt(Uint32 x, Uint32 z, Uint32 typeMask)
{
    const VYRNetworkCellRecord* record = mCellRecords.Find(VYRPackCellKey(x, z));
    if (!record || !record->fromOccupant || !(record->typeMask & typeMask) ||
        mNetworkType >= kVYRNetworkTypeCount)
        return 0;
    return record->edges[mNetworkType];
}

Uint32 cVYRNetworkPlacementTool::EstimateCost()
{
    // Summed wide and capped: a huge plan must never come out cheap.
    Sint64 total = 0;
    double heightChange = 0;
    for (const VYRPlacedCell& placed : mPlacedCells)
    {
        const VYRNetworkCellRecord* record = mCellRecords.Find(placed.cellKey);
        if (!record)
            continue;
        // Layout cells are left out here because their rule's own cost is added below.
        if (record->planned && !record->inLayout)
        {
            Uint32 cost = 0;
            for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
                if (record->typeMask & (1u << t))
                    cost = std::max(cost, gNetworkTypeRules[t].tuning.costPerCell);
            total += cost;
        }
        for (Uint32 c = 0; c < 4; ++c)
        {
            const Float32 ground =
                mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(record->vertexIndex[c]) : 0.0f;
            // A vertex shared by several placed cells counts once for each of them, and digging
            // counts the same as filling.
            heightChange += std::fabs(record->cornerHeight[c] - ground);
        }
    }
    for (const VYRBridgeCandidate& bridge : mBridgeCandidates)
    {
        if (bridge.networkType >= kVYRNetworkTypeCount)
            continue;
        const std::vector<BridgeEntry>& entries =
            gNetworkTypeRules[bridge.networkType].bridgeEntries;
        if (bridge.entryIndex >= entries.size())
            continue;
        const BridgeEntry& entry = entries[bridge.entryIndex];
        // The charge is for the steps between the first and last run: a bridge over runs 2 to 5
        // pays three times, plus the fixed cost. Tunnels below count their runs in the same way.
        total += static_cast<Sint64>(bridge.lastRun - bridge.firstRun) *
                     (static_cast<Sint64>(entry.costPerRun) + mRules.tuningCount7) +
                 entry.fixedCost;
    }
    for (const VYRTunnelRecord& tunnel : mTunnels)
        total += (static_cast<Sint64>(tunnel.exitSegment) - tunnel.entrySegment) *
                 static_cast<Sint64>(mRules.tuningCount8);
    for (const VYRRuleLayout& layout : mDraftRuns)
        if (const IntersectionRule* rule = FindIntersectionRule(layout.ruleId))
            total += rule->cost;
    total += static_cast<Sint64>(std::min<Uint64>(mLayoutDemolitionCost, UINT32_MAX));
    // The height changes are summed as fractions and rounded once at the end, so small changes are
    // not lost cell by cell.
    total += static_cast<Sint64>(std::nearbyint(heightChange * mRules.tuningFloat11));
    return static_cast<Uint32>(std::clamp<Sint64>(total, 0, UINT32_MAX));
}

// Returns an empty reference for types that crews do not build; callers must allow for having no
// job.
cKWRefPtr<cVYRRoadConstructionJob> cVYRNetworkPlacementTool::StartConstructionJob(Uint32 type)
{
    cKWRefPtr<cVYRRoadConstructionJob> job;
    if (!cVYRRoadConstructionJob::IsBuiltByCrews(type) || type >= kVYRNetworkTypeCount)
        return job;
    cKWRefPtr<cIKWExemplar> tuning;
    cKWPersistResourceManagerPtr resources;
    if (resources && kNetworkTuningExemplars[type] != 0)
        resources->GetResource(cKWPersistResourceKey(kKWExemplarType, kPlacementBuildTuningGroup,
                                                     kNetworkTuningExemplars[type]),
                               kKWExemplarIID, tuning.AsPPVoid(), 0, 0);
    // Without an exemplar the settings are read from a null property set, so the job is still
    // made.
    const VYRConstructionSettings settings =
        cVYRRoadConstructionJob::ReadSettings(tuning ? tuning->GetPropertySet() : nullptr);
    job = new cVYRRoadConstructionJob();
    job->Init(cVYRRoadConstructionJob::WidthCellsOf(type), settings.seconds, settings.vehicleSpeed,
              settings.vehicleModelA, settings.vehicleModelB, settings.vehiclePathType);
    return job;
}

// Prepares the city for the committed pieces. The lots in the way go first, then the terrain takes
// the planned heights. The list of changed vertices is filled by CommitVertexHeights, so the
// queueing of the cells around them has to follow it.
void cVYRNetworkPlacementTool::_CommitSolvedHeights()
{
    BeforeCommitCells();
    DemolishLayoutOccupants();
    std::vector<Uint32> changed;
    CommitVertexHeights(changed);
    QueueChangedExistingCells(mCellsTouched.Keys());
    QueueCellsAroundVertices(changed);
}

// Carries out the solved path, either for good or as a preview. The list holds one reference for
// each occupant made; the committed pieces or the preview map take their own, and the list's are
// released at the end.
void cVYRNetworkPlacementTool::_RealizeSolvedPath(bool commit, cIVYRRoadConstructionJob* job)
{
    std::vector<cIVYROccupant*> made;
    made.reserve(mPlacedCells.size());
    if (mSolvedCount > 0)
    {
        if (commit)
            _CommitSolvedHeights();
        else
            RefreshCellHeights(mCellsTouched.Keys());
        if (mbShowFeedback)
        {
            RealizeCells(mPlacedCells, &made, false);
            BuildBridgeOccupants(&made);
            BuildTunnels(mNetworkType);
            // The rule models are applied to the list of finished pieces, so they come after the
            // cells, bridges and tunnels.
            ApplyRuleModels(made);
        }
        else
            _DropKeptBridges();
    }
    else
        _DropKeptBridges();
    if (commit)
    {
        cVYRConstructionPieceList pieces;
        for (cIVYROccupant* occupant : made)
        {
            // The list takes over the reference the query gives.
            cIVYRNetworkOccupant* network = nullptr;
            if (KWQuery(occupant, kVYRNetworkOccupantIID, &network))
                pieces.emplace_back().Attach(network);
        }
        // Crews build a path that is straight in all its solved runs or in none, or any path of a
        // network one cell wide. A mixed path of a wider network is finished without them.
        const bool crews = mStraightCount == mSolvedCount || mStraightCount == 0 ||
                           (mpTypeRules && mpTypeRules->extentA == 1 && mpTypeRules->extentB == 1);
        if (job && crews)
        {
            // Made at their size and filled in place, which copies them as one block.
            std::vector<VYRConstructionSegment> segments(mSegments.size());
            for (size_t r = 0; r < segments.size(); ++r)
                segments[r] = {mSegments[r].firstCell, mSegments[r].lastCell, mSegments[r].kind};
            std::vector<VYRConstructionCell> cells(mPathCells.size());
            for (size_t i = 0; i < cells.size(); ++i)
                cells[i] = {mPathCells[i].x, mPathCells[i].z};
            if (auto* crewJob = dynamic_cast<cVYRRoadConstructionJob*>(job))
                crewJob->AddPath(pieces, segments, cells);
        }
        // Runs after the job has taken the list of pieces, and also when there is no job.
        VYRFinishPieces(pieces, true);
    }
    else
    {
        // The running number is just a key. RemovePreviewOccupants goes through this map to take
        // the preview out again.
        for (cIVYROccupant* occupant : made)
            mPreviewOccupants.emplace(static_cast<Uint32>(mPreviewOccupants.size()), occupant);
        if (mbShowFeedback)
            ShowUnbuildableRuns();
    }
    for (cIVYROccupant* occupant : made)
        occupant->Release();
}
