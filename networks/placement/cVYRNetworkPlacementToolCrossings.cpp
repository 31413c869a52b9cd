/*
 * Settles the cells where a dragged network meets another one, and places whole intersections by
 * rule. FindRuleLayouts looks along the path for existing networks that a rule fits, and
 * ResolveCrossings gives a cell with two networks one crossing piece; both also note cells in
 * mPendingQueries, for which RunIntersectionQueries asks the player to confirm an intersection.
 * The list of placed cells and the placedIndex of the records refer to each other, so the override
 * and verifier passes have to change both together. PropagateOneWay carries lane directions on
 * from the path's ends, but not into cells marked inLayout. PlaceIntersectionAt runs the planning,
 * piece and height steps for a single rule, as a trial or committed.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "gameui/cIVYRConfirmDialog.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/occupants/VYRNetworkOccupantSelection.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/rules/IntersectionRule.h"
#include "networks/rules/NetworkCrossingTables.h"
#include "networks/rules/NetworkTypeRules.h"
#include "networks/rules/VYREdgeWords.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRectBitGrid.h"
#include "util/cPXString.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace
{

// Side s of a cell lies at these offsets: 0 is x-1, 1 is z-1, 2 is x+1 and 3 is z+1. The opposite
// side is therefore (s + 2) & 3, and bit 1 of the number tells the negative sides from the
// positive ones, which OneWayCarry relies on.
constexpr Sint32 kCrossingsSideDx[4] = {-1, 0, 1, 0};
constexpr Sint32 kCrossingsSideDz[4] = {0, -1, 0, 1};
// Road, Street, Avenue and DirtRoad: a one-way direction never crosses them.
constexpr Uint32 kCrossingsTwoWayStreets = 0x849;
// Played once a confirmed intersection is in place.
constexpr Uint32 kCrossingsConfirmedSound = 0xea5ec59f;
// The least number of substitutions ApplyRuleOverrides allows; longer lists get eight per cell. 10
// cells get 100, 20 cells get 160.
constexpr Sint32 kCrossingsOverrideBudget = 100;
constexpr Sint32 kCrossingsOverrideRetries = 100;

// The rule's preview at its first piece over the query's cell, started; null without one.
cKWRefPtr<cIVYREffect> CrossingsShowPreview(const IntersectionRule& rule, Uint32 x, Uint32 z)
{
    if (rule.previewEffect.empty() || rule.pieces.empty())
        return nullptr;
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    cKWRefPtr<cIVYREffect> effect;
    // A failed creation and a success that leaves no effect both end in null, so the caller has to
    // test the preview before stopping it.
    if (!effects || !effects->CreateEffect(rule.previewEffect.c_str(), effect.AsOutParam()) ||
        !effect)
        return nullptr;
    const IntersectionPiece& piece = rule.pieces.front();
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    // A cell is 16 units wide, so cell 3 has its centre at (3 + 0.5) * 16 = 56, and the piece's
    // own offset is added to that. The height is the altitude at vertex (x, z), or 0 without a
    // terrain.
    const Float32 at[3] = {(static_cast<Float32>(x) + 0.5f) * 16.0f + piece.x,
                           terrain ? terrain->GetVertexAltitude(x, z) : 0.0f,
                           (static_cast<Float32>(z) + 0.5f) * 16.0f + piece.z};
    cVYRModelTransform place;
    PlaceIntersectionPreview(piece, at, place);
    effect->SetTransform(place);
    effect->Start(0);
    return effect;
}

Uint32 CrossingsSide(Uint32 word, Uint32 side)
{
    // An edge word holds one byte per side, side 0 lowest: in 0x00020002 sides 0 and 2 carry the
    // value 2, and sides 1 and 3 are unconnected.
    return (word >> (8 * side)) & 0xff;
}

// Every connected side of the weak word has the same connection type in the strong one.
bool CrossingsIsCovered(Uint32 weak, Uint32 strong)
{
    for (Uint32 s = 0; s < 4; ++s)
    {
        // Just the low two bits of a side are compared. A weak 0x00020002 is covered by 0x02020202
        // but not by 0x00020200, where side 0 is empty. A weak word without connections is covered
        // by anything.
        const Uint32 w = CrossingsSide(weak, s) & 3;
        if (w != 0 && (CrossingsSide(strong, s) & 3) != w)
            return false;
    }
    return true;
}

// True when both types are elevated or both are not. The bool conversion is needed because the
// masked bits of two different elevated types are never equal as numbers.
bool CrossingsOneClass(Uint32 a, Uint32 b)
{
    return bool(kVYRElevatedNetworkTypes & (1u << a)) == bool(kVYRElevatedNetworkTypes & (1u << b));
}

// On equal priority only the dragged type beats one that is not dragged. A type never beats
// itself, so ResolveCrossings can compare a list of types with itself.
bool CrossingsStronger(Uint32 s, Uint32 w, Uint32 dragged)
{
    return kNetworkOverridePriority[w] < kNetworkOverridePriority[s] ||
           (kNetworkOverridePriority[w] == kNetworkOverridePriority[s] && s == dragged &&
            w != dragged);
}

// Drops type w from the record and the one-way code that came with it.
void CrossingsDropType(VYRNetworkCellRecord& record, Uint32 w)
{
    // The type's word is zeroed before UpdateCombinedEdges runs, so that the combined edges no
    // longer count it.
    record.typeMask &= ~(1u << w);
    record.edges[w] = 0;
    record.UpdateCombinedEdges();
    if (w == kVYRNetworkOneWayRoad)
        record.oneWayCode = 0;
}

// Clears the one-way code on the sides whose connection in the word is as given.
Uint8 CrossingsClearOneWay(Uint8 code, Uint32 word, bool whereConnected)
{
    // With the word 0x00020002 and the code 0xff, clearing where connected leaves 0xcc (sides 1
    // and 3), and clearing where not connected leaves 0x33 (sides 0 and 2).
    for (Uint32 s = 0; s < 4; ++s)
        if (((CrossingsSide(word, s) & 3) != 0) == whereConnected)
            code &= static_cast<Uint8>(~(3u << (2 * s)));
    return code;
}

} // namespace

// Works on cells that hold two or more network types. Three or more are first thinned to two; then
// the weaker of the pair is dropped, or trimmed and matched to an intersection piece. A cell that
// gets a piece is added to mPlacedCells and solved. One that gets none is passed over, but drops
// and trims made until then stay in its record.
void cVYRNetworkPlacementTool::ResolveCrossings(const tVYRCellKeySet& keys,
                                                std::vector<Uint32>& solved, Uint32 dragged)
{
    for (const Uint32 key : keys)
    {
        VYRNetworkCellRecord* record = GetCellRecord(key);
        if (!record)
            continue;
        // A lambda rather than a value, because CrossingsDropType changes the mask while the loop
        // runs.
        auto types = [&] { return record->typeMask & kVYRNetworkFlagTypes; };
        if (std::popcount(types()) < 2)
            continue;
        bool stuck = false;
        while (std::popcount(types()) >= 3 && !stuck)
        {
            // Each round compares the three lowest-numbered types. One goes if another of the
            // three is stronger, covers its sides and is of the same elevation class. A fourth
            // type is not looked at until one of these has gone; if none can go, the cell is stuck
            // and left alone.
            Uint32 lowest[3] = {}, found = 0;
            for (Uint32 t = 0; t < kVYRNetworkTypeCount && found < 3; ++t)
                if (types() & (1u << t))
                    lowest[found++] = t;
            stuck = true;
            for (Uint32 w : lowest)
            {
                for (Uint32 s : lowest)
                    if (CrossingsStronger(s, w, dragged) &&
                        CrossingsIsCovered(record->edges[w], record->edges[s]) &&
                        CrossingsOneClass(w, s))
                    {
                        CrossingsDropType(*record, w);
                        stuck = false;
                        break;
                    }
                if (!stuck)
                    break;
            }
        }
        if (stuck || std::popcount(types()) != 2 || record->joinable)
            continue;
        // With exactly two bits left, the lowest and the highest set bit are the two types: a mask
        // of 0x009 gives a = 0 and b = 31 - 28 = 3.
        const Uint32 a = static_cast<Uint32>(std::countr_zero(types()));
        const Uint32 b = 31u - static_cast<Uint32>(std::countl_zero(types()));
        // On a tie a counts as the stronger one unless b alone is the dragged type, so there is a
        // definite s and w even where CrossingsStronger would favour neither.
        Uint32 s = a;
        if (kNetworkOverridePriority[b] > kNetworkOverridePriority[a] ||
            (kNetworkOverridePriority[b] == kNetworkOverridePriority[a] && b == dragged &&
             a != dragged))
            s = b;
        const Uint32 w = s == a ? b : a;
        if (CrossingsIsCovered(record->edges[w], record->edges[s]))
        {
            // The weaker type adds no side of its own, so no crossing piece is looked for. It is
            // dropped only if the stronger type's rules allow that; otherwise both types stay in
            // the cell.
            if (gNetworkTypeRules[s].allowedOverrides & (1u << w))
                CrossingsDropType(*record, w);
            continue;
        }
        if (CrossingsOneClass(w, s))
        {
            // Sides that both types join in the same way are left to the stronger one, and the
            // weak word loses the whole byte there. A weak 0x00020002 against a strong 0x02000202
            // keeps only side 2 and becomes 0x00020000. The solution is looked up with the trimmed
            // word.
            Uint32 word = record->edges[w];
            for (Uint32 side = 0; side < 4; ++side)
            {
                const Uint32 c = CrossingsSide(word, side) & 3;
                if (c != 0 && (CrossingsSide(record->edges[s], side) & 3) == c)
                    word &= ~(0xffu << (8 * side));
            }
            record->edges[w] = word;
            record->UpdateCombinedEdges();
            // The trimmed sides no longer connect, so a direction left on them would belong to no
            // one-way road.
            if (w == kVYRNetworkOneWayRoad)
                record->oneWayCode = CrossingsClearOneWay(record->oneWayCode, word, false);
        }
        for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
            if ((kCrossingsTwoWayStreets & types() & (1u << t)))
                record->oneWayCode =
                    CrossingsClearOneWay(record->oneWayCode, record->edges[t], true);
        const IntersectionSolution* solution =
            FindIntersectionSolution(a, b, record->edges[a], record->edges[b]);
        if (!solution)
            continue;
        // The index is taken before the push, while the size still equals the slot the new entry
        // will get.
        record->placedIndex = static_cast<Sint32>(mPlacedCells.size());
        mPlacedCells.push_back({solution->pieceId, solution->orientation, key});
        solved.push_back(key);
        mPendingQueries.push_back({record->x, record->z, 0});
    }
}

// Removes one entry and keeps the later records in step with the list: withdrawing entry 1 of 4
// moves entries 2 and 3 down, so their records go to 1 and 2. The erase comes last, since the keys
// are read from the entries at their old places. The cell goes back to mCellsToSolve to get
// another piece.
void cVYRNetworkPlacementTool::_WithdrawPlacedCell(std::vector<VYRPlacedCell>& placed, size_t index)
{
    mCellsToSolve.insert(placed[index].cellKey);
    // The withdrawn cell's own index would name another entry: it falls back to its occupant.
    if (VYRNetworkCellRecord* own = mCellRecords.Find(placed[index].cellKey))
        own->placedIndex = -1;
    for (size_t later = index + 1; later < placed.size(); ++later)
        if (VYRNetworkCellRecord* record = mCellRecords.Find(placed[later].cellKey))
            --record->placedIndex;
    placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(index));
}

// Substitutes pairs of neighbouring pieces until a whole pass over the list changes nothing. False
// means that the budget ran out, or that a rule removes a piece while force is off; substitutions
// made until then stay in placed. With force the piece is withdrawn and the work goes on.
bool cVYRNetworkPlacementTool::ApplyRuleOverrides(std::vector<VYRPlacedCell>& placed, bool force)
{
    if (gRuleOverrides.empty())
        return true;
    // Two rules could keep undoing each other, so each substitution costs one unit. Withdrawals
    // cost nothing but still come to an end: each shortens the list, and only a paid substitution
    // can lengthen it.
    Sint32 budget = std::max(static_cast<Sint32>(8 * placed.size()), kCrossingsOverrideBudget);
    for (bool changed = true; changed;)
    {
        changed = false;
        for (size_t i = 0; i < placed.size(); ++i)
        {
            bool again = true;
            // After a substitution the entry holds another piece, so its four sides are looked at
            // again from side 0. The limit lets the pass move on after 101 rounds on one entry.
            for (Sint32 retry = 0; again && retry <= kCrossingsOverrideRetries; ++retry)
            {
                again = false;
                for (Uint8 k = 0; k < 4 && !again; ++k)
                {
                    // Entries are reached by index each time, never by a kept reference, because
                    // the push_back further down may move the list's storage.
                    const Sint32 x =
                        static_cast<Sint32>(placed[i].cellKey & 0xffff) + kCrossingsSideDx[k];
                    const Sint32 z =
                        static_cast<Sint32>(placed[i].cellKey >> 16) + kCrossingsSideDz[k];
                    if (!IsInCity(x, z))
                        continue;
                    const Uint32 key =
                        VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z));
                    VYRNetworkCellRecord* neighbour = GetCellRecord(key);
                    if (!neighbour)
                        continue;
                    // An index outside the list does not name a planned piece. Such a neighbour
                    // takes part with the piece that already stands in its cell, or not at all if
                    // there is none.
                    const bool inPlan = neighbour->placedIndex >= 0 &&
                                        static_cast<size_t>(neighbour->placedIndex) < placed.size();
                    if (!inPlan && !neighbour->occupant)
                        continue;
                    RuleOverridePiece b;
                    bool existing = !inPlan;
                    if (inPlan)
                        b = {placed[neighbour->placedIndex].pieceId,
                             placed[neighbour->placedIndex].orientation};
                    else
                        b = {neighbour->occupant->GetTextureId(),
                             neighbour->occupant->GetOrientation()};
                    // Prebuilt and joinable cells enter the match as piece 0 instead of the piece
                    // they hold, and are treated as existing even when they have an entry in the
                    // list.
                    if (neighbour->prebuilt || neighbour->joinable)
                    {
                        b.pieceId = 0;
                        existing = true;
                    }
                    RuleOverridePiece a{placed[i].pieceId, placed[i].orientation};
                    Uint32 res = MatchOverride(gRuleOverrides.equal_range(a.pieceId), a, b, k);
                    // The table is searched by the first piece of a rule. A planned neighbour gets
                    // its own turn as that first piece, but an existing one does not, so its pair
                    // is also tried the other way round. The side is then the one seen from the
                    // neighbour: 0 becomes 2, 1 becomes 3.
                    if (res == kRuleOverrideNone && existing)
                        res = MatchOverride(gRuleOverrides.equal_range(b.pieceId), b, a,
                                            static_cast<Uint8>((k + 2) & 3));
                    if (res == kRuleOverrideApplied)
                    {
                        if (--budget < 0)
                            return false;
                        changed = again = true;
                        placed[i].pieceId = a.pieceId;
                        placed[i].orientation = a.orientation;
                        // An existing neighbour joins the plan under a new entry at the end. The
                        // loop over i reads the size afresh, so that entry gets its turn in the
                        // same pass.
                        if (existing)
                        {
                            neighbour->placedIndex = static_cast<Sint32>(placed.size());
                            placed.push_back({b.pieceId, b.orientation, key});
                        }
                        else
                            placed[neighbour->placedIndex] = {b.pieceId, b.orientation, key};
                    }
                    else if (res == kRuleOverrideRemovesA)
                    {
                        if (!force)
                            return false;
                        _WithdrawPlacedCell(placed, i);
                        // The withdrawal has shifted the entries, so the pass starts over: i takes
                        // the largest size_t, both inner loops are left, and ++i wraps round to 0.
                        i = static_cast<size_t>(-1);
                        break;
                    }
                }
                if (i == static_cast<size_t>(-1))
                    break;
            }
        }
    }
    return true;
}

// Withdraws pieces whose surroundings do not match the verifiers listed for their id. An id may
// have several verifiers, of which one that holds in full is enough; a piece without any is kept.
// False tells the caller that at least one cell went back to mCellsToSolve.
bool cVYRNetworkPlacementTool::ApplyTileVerifiers(std::vector<VYRPlacedCell>& placed)
{
    if (gTileVerifiers.empty())
        return true;
    bool kept = true;
    for (size_t i = 0; i < placed.size();)
    {
        const VYRPlacedCell entry = placed[i];
        const auto range = gTileVerifiers.equal_range(entry.pieceId);
        bool keep = range.first == range.second;
        for (auto it = range.first; it != range.second && !keep; ++it)
        {
            keep = true;
            for (const TileVerifierPiece& check : it->second)
            {
                Sint32 dx = 0, dz = 0;
                GetNeighbourOffset(check.cell, dx, dz);
                // The check's offset is written for orientation 0 and is turned like the piece.
                // Bit 0 makes (dx, dz) into (-dz, dx), bit 1 negates both, and 0x80 mirrors x
                // last. For 0x81 the offset (0, 1) becomes (-1, 0) and then (1, 0); mirroring
                // before the turn would give (-1, 0).
                if (entry.orientation & 1)
                    dx = -std::exchange(dz, dx);
                if (entry.orientation & 2)
                {
                    dx = -dx;
                    dz = -dz;
                }
                if (entry.orientation & 0x80)
                    dx = -dx;
                const Sint32 x = static_cast<Sint32>(entry.cellKey & 0xffff) + dx;
                const Sint32 z = static_cast<Sint32>(entry.cellKey >> 16) + dz;
                const VYRNetworkCellRecord* record =
                    IsInCity(x, z) ? GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x),
                                                                  static_cast<Uint32>(z)))
                                   : nullptr;
                // A planned piece takes precedence over the one standing in the cell, so the check
                // sees the plan's result.
                Uint32 piece = 0;
                Uint8 orientation = 0;
                if (record && record->placedIndex >= 0 &&
                    static_cast<size_t>(record->placedIndex) < placed.size())
                {
                    piece = placed[record->placedIndex].pieceId;
                    orientation = placed[record->placedIndex].orientation;
                }
                else if (record && record->occupant)
                {
                    piece = record->occupant->GetTextureId();
                    orientation = record->occupant->GetOrientation();
                }
                // The neighbour's orientation as seen from this piece. If both or neither are
                // mirrored, the turns are subtracted: neighbour 1 and entry 3 give 1 - 3 + 8 = 6,
                // and 6 & 0x83 = 2. Without the 8 the result would be negative and set the mirror
                // bit 0x80. If one is mirrored the turns are added: 0x81 and 2 give 0x83.
                const Uint8 relative =
                    ((orientation ^ entry.orientation) & 0x80)
                        ? static_cast<Uint8>((orientation + entry.orientation) & 0x83)
                        : static_cast<Uint8>((orientation - entry.orientation + 8) & 0x83);
                // A neighbour outside the city has no record, so a check that points there fails.
                if (!record || piece != check.pieceId || relative != check.orientation)
                {
                    keep = false;
                    break;
                }
            }
        }
        if (keep)
            ++i;
        else
        {
            // i is not advanced here, because the erase moves the next entry into this slot.
            _WithdrawPlacedCell(placed, i);
            kept = false;
        }
    }
    return kept;
}

// Collects in mDraftRuns the places along the first count runs where an auto-placed rule fits an
// existing network. Consecutive runs with a fit share one layout, which belongs to the rule that
// fitted first; a run without a fit closes it. The return value is count on each path.
Uint32 cVYRNetworkPlacementTool::FindRuleLayouts(Uint32 count, Uint32)
{
    mDraftRuns.clear();
    if (count < 1)
        return count;
    bool open = false;
    VYRRuleLayout layout;
    // The rule of the open layout, as the table holds it under the layout's id.
    const IntersectionRule* openRule = nullptr;
    auto close = [&]
    {
        const IntersectionRule& rule = *openRule;
        // The rule gives both numbers as offsets from the run where the layout was opened: start
        // run 5 with offsets -1 and 2 gives firstRun 4 and runIndex 7. A negative first offset
        // works through unsigned wrap-around; runIndex is signed and may itself be negative.
        layout.firstRun = layout.startRun + static_cast<Uint32>(rule.stepOffsets[0]);
        layout.runIndex = static_cast<Sint32>(layout.startRun) + rule.stepOffsets[1];
        mDraftRuns.push_back(layout);
        mPendingQueries.push_back({layout.x, layout.z, 0});
        open = false;
    };
    // Asked for at the first cell of an existing network: most drags cross none.
    const IntersectionAutoRuleIndex* rules = nullptr;
    // The cell the candidates were collected for: a drag often crosses roads of one shape in a
    // row, whose cells ask the same rules, and asks again at the next move.
    sRuleCandidates& collected = mRuleCandidates;
    const std::vector<Uint32>& candidates = collected.rules;
    // Neither the records' look-ups nor the rules' tests change the runs or the path.
    const VYRSegmentRecord* const runs = mSegments.data();
    const VYRNetworkCell* const cells = mPathCells.data();
    const size_t runCount = std::min<size_t>(count, mSegments.size());
    const size_t cellCount = mPathCells.size();
    // Null stands alike for a cell outside the city, one without a record and one without a piece,
    // so the walks below stop only at cells with something built on them.
    const auto pieceAt = [&](Uint32 i) -> const VYRNetworkCellRecord*
    {
        const Sint32 x = cells[i].x, z = cells[i].z;
        if (!IsInCity(x, z))
            return nullptr;
        const VYRNetworkCellRecord* record =
            GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
        return record && record->occupant ? record : nullptr;
    };
    // Over cells noted empty a cell's record is a stored one or none, so where no stored record
    // holds a piece, as after a drag over empty land, no cell has one; a walk of the records
    // costs less than one of the cells where they are not many more.
    if (count <= mPathRunsNotedEmpty && mCellRecords.Size() <= cellCount &&
        std::none_of(mCellRecords.GetRecords().begin(), mCellRecords.GetRecords().end(),
                     [](const auto& entry) { return entry.second.occupant.get() != nullptr; }))
        return count;
    // Up to the first cell with an existing piece the walk only looks at the cells, which a
    // walk of its own does at less cost: most drags cross no network. Runs that each go on at
    // the cell after the last of the one before are looked at as one stretch of cells, of a
    // few runs at a time so that a piece met early leaves the runs after it unread.
    constexpr Uint32 kStretchRuns = 16;
    Uint32 firstRun = 0, firstCell = 0;
    const VYRNetworkCellRecord* firstRecord = nullptr;
    bool found = false;
    for (Uint32 r = 0; r < runCount && !found;)
    {
        // The cell after the stretch's last.
        size_t after = size_t(runs[r].lastCell) + 1;
        Uint32 end = r + 1;
        // Runs 0-3, 4-7 and 9-12 make a first stretch of cells 0 to 7, with after = 8. The third
        // run starts at 9 and so opens the next stretch. A run without cells is not joined to
        // others.
        if (runs[r].firstCell < after)
            for (; end < runCount && end - r < kStretchRuns && runs[end].firstCell == after &&
                   runs[end].firstCell <= runs[end].lastCell;
                 ++end)
                after = size_t(runs[end].lastCell) + 1;
        const size_t stop = std::min(after, cellCount);
        for (size_t i = runs[r].firstCell; i < stop; ++i)
            if ((firstRecord = pieceAt(static_cast<Uint32>(i))))
            {
                firstCell = static_cast<Uint32>(i);
                firstRun = r;
                // The hit lies somewhere in the stretch, and layout.startRun needs the exact run:
                // for cell 5 in runs 0-3 and 4-7, firstRun moves on by one. The loop ends because
                // one run of the stretch holds the cell.
                while (runs[firstRun].lastCell < firstCell)
                    ++firstRun;
                found = true;
                break;
            }
        r = end;
    }
    if (!found)
        return count;
    for (Uint32 r = firstRun; r < runCount; ++r)
    {
        bool matched = false;
        const VYRSegmentRecord& run = runs[r];
        for (Uint32 i = r == firstRun ? firstCell : run.firstCell;
             i <= run.lastCell && i < cellCount; ++i)
        {
            // The first cell's record was read by the walk that found it.
            const VYRNetworkCellRecord* record =
                r == firstRun && i == firstCell ? firstRecord : pieceAt(i);
            if (!record)
                continue;
            const Sint32 x = cells[i].x, z = cells[i].z;
            const Uint32 typeMask = record->typeMask;
            if (!rules)
                rules = &gIntersectionRules.GetAutoPlacedRules();
            // The list is reused only while the type mask, the edge words and the build of the
            // index all agree. The build matters because the candidates are mere numbers into
            // rules and would name other entries in a different build.
            if (collected.build != rules->GetBuild() || typeMask != collected.typeMask ||
                !std::equal(std::begin(collected.edges), std::end(collected.edges), record->edges))
            {
                rules->Collect(typeMask, record->edges, collected.rules);
                collected.build = rules->GetBuild();
                collected.typeMask = typeMask;
                std::copy(record->edges, record->edges + kVYRNetworkTypeCount, collected.edges);
            }
            for (const Uint32 c : candidates)
            {
                // The mask, origin and city tests come first, so that the full rule test is run
                // only for candidates that pass them.
                const IntersectionAutoRuleIndex::Candidate& candidate = (*rules)[c];
                if (!(candidate.networkMask & typeMask) ||
                    !candidate.origin.Admits(typeMask, record->edges) ||
                    !candidate.rule->IsInsideCity(x, z, mCellsX, mCellsZ) ||
                    TestIntersectionRule(*candidate.rule, x, z, *this, record) !=
                        kIntersectionRuleFits)
                    continue;
                // Any fit counts as a match, since it keeps an open layout going, but only the
                // first one opens it and decides its rule and origin.
                matched = true;
                if (open)
                    continue;
                layout = VYRRuleLayout();
                layout.ruleId = candidate.id;
                layout.x = static_cast<Uint32>(x);
                layout.z = static_cast<Uint32>(z);
                layout.startRun = r;
                openRule = candidate.rule;
                open = true;
                // The footprint is marked as soon as the layout opens. PropagateOneWay carries no
                // direction into cells marked this way.
                _SetRuleLayoutCells(layout, *openRule, 1);
            }
        }
        if (!matched && open)
            close();
    }
    // A layout that reaches the last run has met no unmatched run to close it.
    if (open)
        close();
    return count;
}

void cVYRNetworkPlacementTool::_RuleLayoutKeys(const VYRRuleLayout& layout,
                                               const IntersectionRule& rule,
                                               std::vector<Uint32>& keys) const
{
    // Appends to keys without clearing it, so several layouts can be gathered in one list. Where a
    // footprint reaches past the city border, just the cells inside are added.
    for (const IntersectionPoint& cell : rule.footprint)
    {
        const Sint32 x = static_cast<Sint32>(layout.x) + cell.x;
        const Sint32 z = static_cast<Sint32>(layout.z) + cell.z;
        if (IsInCity(x, z))
            keys.push_back(VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
    }
}

// For callers that hold only the layout. FindRuleLayouts has the rule at hand and skips this
// look-up by id.
void cVYRNetworkPlacementTool::SetRuleLayoutCells(const VYRRuleLayout& layout, Uint8 value)
{
    _SetRuleLayoutCells(layout, gIntersectionRules.Get(layout.ruleId), value);
}

void cVYRNetworkPlacementTool::_SetRuleLayoutCells(const VYRRuleLayout& layout,
                                                   const IntersectionRule& rule, Uint8 value)
{
    // The keys _RuleLayoutKeys gives, in its order, without a list of them.
    for (const IntersectionPoint& cell : rule.footprint)
    {
        const Sint32 x = static_cast<Sint32>(layout.x) + cell.x;
        const Sint32 z = static_cast<Sint32>(layout.z) + cell.z;
        if (!IsInCity(x, z))
            continue;
        if (VYRNetworkCellRecord* record =
                GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z))))
            record->inLayout = value;
    }
}

void cVYRNetworkPlacementTool::SetSolvedRuleLayouts(Uint8 value)
{
    for (const VYRRuleLayout& layout : mDraftRuns)
    {
        // The cast keeps the comparison signed: a negative runIndex counts as below the solved
        // count, while as an unsigned number it would be huge. The walk ends at the first layout
        // beyond the count, so those after it in mDraftRuns are not reached, whatever their index.
        if (layout.runIndex >= static_cast<Sint32>(mSolvedCount))
            break;
        SetRuleLayoutCells(layout, value);
    }
}

namespace
{

constexpr Uint32 kCrossingsTunnelFlag = 0x80000;

// One cell of a wave and the side by which the wave entered it, which is -1 for the path cells it
// starts from.
struct OneWayWork
{
    Uint32 x;
    Uint32 z;
    Sint32 from;
};

// A one-way code packs two bits per side, side 0 lowest, with 0 for no direction: 0x11 has the
// value 1 on sides 0 and 2 and nothing on 1 and 3.
Uint8 OneWayCodeAt(Uint8 code, Uint32 side)
{
    return static_cast<Uint8>((code >> (2 * side)) & 3);
}

void OneWaySetCode(Uint8& code, Uint32 side, Uint8 value)
{
    // The old bits are cleared first, as an or alone would turn a stored 1 and a new 2 into 3.
    code = static_cast<Uint8>((code & ~(3u << (2 * side))) | (value << (2 * side)));
}

// A direction carried between two sides of one sign group turns round.
Uint8 OneWayCarry(Uint8 code, Uint32 from, Uint32 to)
{
    // Sides 0 and 1 are one group, 2 and 3 the other. Straight on from 0 to 2 a code of 1 stays 1;
    // round the corner from 0 to 1 it becomes 1 ^ 3 = 2.
    return ((from ^ to) & 2) == 0 ? static_cast<Uint8>(code ^ 3) : code;
}

} // namespace

// Works in two parts. Waves from the first and last run carry the direction from cell to cell
// until a junction, a marked layout or a side that already agrees stops them. Then the cells to
// solve are searched for lanes that reach one side with different directions, and that side loses
// its direction in both cells that share it.
void cVYRNetworkPlacementTool::PropagateOneWay(Uint32 type, bool toSolveStored)
{
    std::vector<OneWayWork> current, next;
    auto seed = [&](Uint32 run)
    {
        if (run >= mSegments.size())
            return;
        for (Uint32 i = mSegments[run].firstCell;
             i <= mSegments[run].lastCell && i < mPathCells.size(); ++i)
            current.push_back(
                {static_cast<Uint32>(mPathCells[i].x), static_cast<Uint32>(mPathCells[i].z), -1});
    };
    if (mSegmentCount > 0)
        seed(0);
    if (mSegmentCount > 1)
        seed(mSegmentCount - 1);
    // Each cell takes one change from the waves, so that a ring or two meeting waves end.
    tCellKeySet changed;
    while (!current.empty())
    {
        for (const OneWayWork& entry : current)
        {
            const Uint32 key = VYRPackCellKey(entry.x, entry.z);
            VYRNetworkCellRecord* record = GetCellRecord(key);
            if (!record)
                continue;
            // planned tells the side search further down that this cell can be where a direction
            // comes from, and queued keeps a cell from being collected a second time.
            record->planned = 1;
            if (!record->queued)
            {
                record->queued = 1;
                mCellsToSolve.insert(key);
            }
            Uint32 sides = 0;
            // With no connected side there is nothing to carry, and with three or more there is no
            // single way on, so a wave ends at junctions. The junction itself has been queued by
            // then.
            for (Uint32 s = 0; s < 4; ++s)
                sides += (CrossingsSide(record->edges[type], s) & 7) != 0;
            if (sides < 1 || sides > 2)
                continue;
            // At a tunnel entrance the side facing the other end leads to that end and not to the
            // adjacent cell. From (10, 5) with the other end at (20, 5) portal is 2, so side 2
            // leads to (20, 5) instead of (11, 5).
            Sint32 portal = -1, otherX = 0, otherZ = 0;
            if (record->occupant && record->occupant->HasAllFlags(kCrossingsTunnelFlag))
            {
                cIVYRNetworkTunnelOccupant* tunnel = nullptr;
                if (record->occupant->QueryInterface(kVYRNetworkTunnelOccupantIID,
                                                     reinterpret_cast<void**>(&tunnel)))
                {
                    if (cIVYRNetworkOccupant* other = tunnel->GetOtherEnd())
                    {
                        other->GetCell(otherX, otherZ);
                        const Sint32 x = static_cast<Sint32>(entry.x);
                        const Sint32 z = static_cast<Sint32>(entry.z);
                        portal = otherX < x ? 0 : otherZ < z ? 1 : otherX > x ? 2 : 3;
                    }
                    // QueryInterface handed out a reference, which has to be given back whether or
                    // not the tunnel has another end.
                    tunnel->Release();
                }
            }
            Sint32 from = entry.from, to = -1;
            VYRNetworkCellRecord* target = nullptr;
            for (Uint32 s = 0; s < 4; ++s)
            {
                if (OneWayCodeAt(record->oneWayCode, s) == 0)
                    continue;
                const Sint32 x = static_cast<Sint32>(s) == portal
                                     ? otherX
                                     : static_cast<Sint32>(entry.x) + kCrossingsSideDx[s];
                const Sint32 z = static_cast<Sint32>(s) == portal
                                     ? otherZ
                                     : static_cast<Sint32>(entry.z) + kCrossingsSideDz[s];
                if (!IsInCity(x, z))
                    continue;
                VYRNetworkCellRecord* neighbour =
                    GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
                if (!neighbour || neighbour->inLayout)
                    continue;
                // In a starting cell the first planned neighbour becomes the source; in a cell
                // entered by a wave the source is fixed. Another side with a direction is the way
                // on, and of several the highest-numbered wins.
                if (neighbour->planned && (from == -1 || from == static_cast<Sint32>(s)))
                    from = static_cast<Sint32>(s);
                else
                {
                    to = static_cast<Sint32>(s);
                    target = neighbour;
                }
            }
            if (from < 0 || to < 0)
                continue;
            const Uint32 f = static_cast<Uint32>(from), t = static_cast<Uint32>(to);
            const Uint8 want = OneWayCarry(OneWayCodeAt(record->oneWayCode, f), f, t);
            const Uint32 targetKey = VYRPackCellKey(target->x, target->z);
            if (OneWayCodeAt(record->oneWayCode, t) == want || changed.count(targetKey))
                continue;
            changed.insert(targetKey);
            // Both cells hold a code for the side they share, so both get the same value. Side t
            // here is side (t + 2) & 3 there, which is also where the next wave enters.
            OneWaySetCode(record->oneWayCode, t, want);
            OneWaySetCode(target->oneWayCode, (t + 2) & 3, want);
            next.push_back({target->x, target->z, static_cast<Sint32>((t + 2) & 3)});
        }
        current.swap(next);
        next.clear();
    }

    // The set's cells in its order, then each round's queued cells in theirs: a round adds its
    // cells to the set only once its walk is done, so the first may walk the set itself. A round
    // that queues none, as most do, makes no set for them.
    // Where every cell to solve has a stored record and none stored carries a lane, the walk
    // reads no other and changes nothing; the records, not many more, cost less to look at.
    if (toSolveStored && mCellRecords.Size() <= 4 * mCellsToSolve.size() &&
        std::none_of(mCellRecords.GetRecords().begin(), mCellRecords.GetRecords().end(),
                     [](const auto& entry) { return entry.second.oneWayCode != 0; }))
        return;
    std::optional<tCellKeySet> queued;
    const auto walk = [&](const Uint32 key)
    {
        VYRNetworkCellRecord* record = GetCellRecord(key);
        // A cell without one-way lanes carries none to its sides.
        if (!record || record->oneWayCode == 0)
            return;
        Uint8 lanes[4] = {};
        for (Uint32 i = 0; i < 4; ++i)
        {
            const Uint8 c = OneWayCodeAt(record->oneWayCode, i);
            if (c == 0)
                continue;
            // The low two bits of an edge tell how many sides further on the lane leaves: 2 on
            // side 0 leads to side 2, and 3 on side 1 leads to (1 + 3) & 3 = 0.
            const Uint32 u = (i + (CrossingsSide(record->edges[type], i) & 3)) & 3;
            const Uint8 carried = OneWayCarry(c, i, u);
            // If side 0 brings code 1 to side 2 and side 1 then brings code 2 there, the two
            // disagree and side 2 is set to 0. The neighbour's matching side is cleared too, and
            // its own lanes are then checked in the next round unless it was queued before.
            if (lanes[u] != 0 && lanes[u] != carried)
            {
                OneWaySetCode(record->oneWayCode, u, 0);
                const Sint32 x = static_cast<Sint32>(record->x) + kCrossingsSideDx[u];
                const Sint32 z = static_cast<Sint32>(record->z) + kCrossingsSideDz[u];
                VYRNetworkCellRecord* neighbour =
                    IsInCity(x, z) ? GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x),
                                                                  static_cast<Uint32>(z)))
                                   : nullptr;
                if (neighbour)
                {
                    OneWaySetCode(neighbour->oneWayCode, (u + 2) & 3, 0);
                    if (!neighbour->queued)
                    {
                        neighbour->queued = 1;
                        if (!queued)
                            queued.emplace().reserve(100);
                        queued->insert(VYRPackCellKey(neighbour->x, neighbour->z));
                    }
                }
            }
            lanes[u] = carried;
        }
    };
    for (const Uint32 key : mCellsToSolve)
        walk(key);
    std::vector<Uint32> check;
    while (queued)
    {
        // The keys are copied to check because the set is reset before the walk. A set exists
        // afterwards only if the walk queued something, which is what ends the loop; each record
        // is queued once, so the rounds run out.
        mCellsToSolve.insert(queued->begin(), queued->end());
        check.assign(queued->begin(), queued->end());
        queued.reset();
        for (const Uint32 key : check)
            walk(key);
    }
}

void cVYRNetworkPlacementTool::SetConfirmDialog(cIVYRConfirmDialog* dialog)
{
    mpConfirmDialog = dialog;
}

// Plans the rule's intersection with its origin at the given cell and replaces whatever path and
// plan the tool held. Each failure returns before _CommitSolvedHeights and RealizeCells are
// reached.
bool cVYRNetworkPlacementTool::PlaceIntersectionAt(Uint32 x, Uint32 z, Uint32 ruleId, bool commit)
{
    mCellsToSolve.clear();
    mPlacedCells.clear();
    mCellRecords.Clear();
    mDraftRuns.clear();
    mBridgeCandidates.clear();
    mTunnels.clear();
    mbCommitMode = commit;
    // An unknown id would place an empty rule made up on the spot.
    const auto found = gIntersectionRules.find(ruleId);
    if (found == gIntersectionRules.end())
        return false;
    const IntersectionRule& rule = found->second;
    const Uint32 ruleType = static_cast<Uint32>(rule.GetOriginNetworkType()) % kVYRNetworkTypeCount;
    VYRRuleLayout layout;
    layout.ruleId = ruleId;
    layout.x = x;
    layout.z = z;
    mDraftRuns.push_back(layout);
    // The steps below work on a path, so the intersection is presented as one: a single run with a
    // single cell, and the counts all at 1.
    mSegments = {{0, 0, kSegmentPlain}};
    mPathCells = {{static_cast<Sint32>(x), static_cast<Sint32>(z)}};
    mSegmentCount = mStraightCount = mSolvedCount = 1;
    mDirectionCode = 0;
    std::vector<VYRNetworkCell> cells;
    for (const IntersectionPoint& cell : rule.plusCells)
        cells.push_back({static_cast<Sint32>(x) + cell.x, static_cast<Sint32>(z) + cell.z});
    for (const VYRExtraCell& extra : mExtraCells)
    {
        const VYRNetworkCellRecord* record = mCellRecords.Find(VYRPackCellKey(extra.x, extra.z));
        if (!record || !record->joinable)
            cells.push_back({static_cast<Sint32>(extra.x), static_cast<Sint32>(extra.z)});
    }
    mLayoutDemolitionCost = 0;
    {
        cVYROccupantSet occupants;
        Sint64 cost = 0;
        const bool lotsAllow = _CheckLotsAlongPath(cells, cost, occupants);
        // Stored before the result is tested, so the cost is available even when the lots refuse.
        mLayoutDemolitionCost = static_cast<Uint64>(cost);
        if (!lotsAllow)
            return false;
    }
    const Uint32 solved = mSolvedCount;
    if (CheckBlockedCells(solved, ruleType, true) < mSolvedCount)
    {
        mFailureReason = kVYRNetworkFailBlocked;
        return false;
    }
    // The rule is tested after the path and the extra cells are planned, because
    // TestIntersectionRule is given this tool and so its planned state.
    PlanPathCells(ruleType);
    ApplyExtraCells();
    if (TestIntersectionRule(rule, static_cast<Sint32>(x), static_cast<Sint32>(z), *this) !=
        kIntersectionRuleFits)
    {
        mFailureReason = kVYRNetworkFailPieces;
        return false;
    }
    SetSolvedRuleLayouts(1);
    CollectCellsToSolve();
    if (SolvePieces(ruleType, 0) < 1)
    {
        mFailureReason = kVYRNetworkFailPieces;
        return false;
    }
    bool heights = false;
    // Levels 0 to 2 are tried in turn until vertex and corner heights both succeed at one of them.
    // Level 3 is the last try, and there the half that fails sets the failure reason.
    for (Uint32 level = 0; level <= 2 && !heights; ++level)
        heights = SolveVertexHeights(level) && SolveCornerHeights(ruleType);
    if (!heights)
    {
        if (!SolveVertexHeights(3))
        {
            mFailureReason = kVYRNetworkFailVertexHeights;
            return false;
        }
        if (!SolveCornerHeights(mNetworkType))
        {
            mFailureReason = kVYRNetworkFailCornerHeights;
            return false;
        }
    }
    if (mbCommitMode)
        _CommitSolvedHeights();
    // One list passes through all three calls, so the rule's models are finished together with the
    // plain pieces.
    std::vector<cIVYROccupant*> created;
    RealizeCells(mPlacedCells, &created, false);
    ApplyRuleModels(created);
    _FinishCreatedOccupants(created);
    return true;
}

// At each pending cell the first rule that has a question text and fits decides. A failed trial,
// too little money or a refusal ends that cell without trying another rule.
void cVYRNetworkPlacementTool::RunIntersectionQueries()
{
    mCellRecords.Clear();
    cIVYRNetworkManager* manager =
        VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    if (!manager)
        return;
    for (const VYRPendingQuery& query : mPendingQueries)
    {
        cKWRefPtr<cIVYRNetworkPlacementTool> highway(
            manager->GetPlacementTool(kVYRNetworkHighway, true));
        if (!highway)
            continue;
        // Init is paired with the Shutdown after the rule loop, so that loop must be left by break
        // and not by return.
        highway->Init();
        auto* tool = dynamic_cast<cVYRNetworkPlacementTool*>(highway.get());
        for (const auto& [id, rule] : gIntersectionRules)
        {
            if (!tool || rule.convertQueryText == 0 ||
                TestIntersectionRule(rule, static_cast<Sint32>(query.x),
                                     static_cast<Sint32>(query.z), *tool) != kIntersectionRuleFits)
                continue;
            // The trial without commit gives the tool the plan whose cost is estimated next.
            if (!tool->PlaceIntersectionAt(query.x, query.z, id, false))
                break;
            const Uint32 cost = tool->EstimateCost();
            // Without a budget simulator funds is -1 and the loop ends here, so budget is not null
            // at SpendFunds. Funds equal to the cost are enough: 500 against 500 goes on.
            const Sint64 funds = budget ? budget->GetTotalFunds() : -1;
            if (funds < 0 || funds < static_cast<Sint64>(cost) || !mpConfirmDialog)
                break;
            const cKWRefPtr<cIVYREffect> preview = CrossingsShowPreview(rule, query.x, query.z);
            cPXString text, caption;
            if (!cVYRLocalizedString::Load(text, kVYRNetworkFailureTextGroup, rule.convertQueryText,
                                           nullptr))
                text.FromChar(kMissingQueryText);
            if (mpConfirmDialog->ShowConfirmDialog(caption, text, nullptr, nullptr))
            {
                // The same placement is run again with commit on. Nothing has to be reset in
                // between, as PlaceIntersectionAt clears the plan itself.
                tool->PlaceIntersectionAt(query.x, query.z, id, true);
                budget->SpendFunds(cost);
                KWPlayUISound(kCrossingsConfirmedSound);
            }
            if (preview)
                preview->Stop(0);
            break;
        }
        highway->Shutdown();
    }
}

void cVYRNetworkPlacementTool::ApplyRuleModels(std::vector<cIVYROccupant*>& created)
{
    for (const VYRRuleLayout& layout : mDraftRuns)
    {
        // The same stop as in SetSolvedRuleLayouts; the two must stay alike so that the layouts
        // marked there are the ones that get models.
        if (layout.runIndex >= static_cast<Sint32>(mSolvedCount))
            break;
        BuildRuleModels(layout.x, layout.z, layout.ruleId, created, mbCommitMode, false);
    }
}

void cVYRNetworkPlacementTool::BuildRuleModels(Uint32 x, Uint32 z, Uint32 ruleId,
                                               std::vector<cIVYROccupant*>& created, bool commit,
                                               bool usable)
{
    const IntersectionRule& rule = gIntersectionRules.Get(ruleId);
    // The mode is switched for the time of the loop and put back at the end. A return added in
    // between would leave the tool in the wrong mode.
    const bool wasCommitMode = mbCommitMode;
    mbCommitMode = commit;
    for (const IntersectionPoint& cell : rule.footprint)
    {
        // Without commit the loop ends at its first cell and nothing is created.
        if (!commit)
            break;
        const Sint32 cx = static_cast<Sint32>(x) + cell.x, cz = static_cast<Sint32>(z) + cell.z;
        const RuleCellInfo* info = rule.FindLayoutCell(cell.x, cell.z);
        VYRNetworkCellRecord* record =
            IsInCity(cx, cz)
                ? GetCellRecord(VYRPackCellKey(static_cast<Uint32>(cx), static_cast<Uint32>(cz)))
                : nullptr;
        if (!record || !info)
            continue;
        // Piece ids are a base plus the cell's code: base 0x1000 and code 0x20 give 0x1020.
        // Without a path base 0 is passed on, since the bare code would look like a path id.
        CreatePreBuiltPieceOccupant(*record, &created, usable, rule.autoTileBase + info->cellCode,
                                    info->orientation, x, z,
                                    rule.autoPathBase ? rule.autoPathBase + info->cellCode : 0);
    }
    mbCommitMode = wasCommitMode;
}
