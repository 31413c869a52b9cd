/*
 * Tests an intersection rule against the placement tool's cell records around an origin (x0, z0),
 * and queues the cells whose records differ from what the rule asks. A tagged cell leads through
 * its tag to a check, whose network tests, two at most, are compared with the cell's record under
 * their masks. TestIntersectionRule stops at the first cell that fails and answers mismatch or
 * blocked, while ApplyChecksToCells walks the same cells and appends to the tool's extra cells.
 * One-way roads add a comparison of direction bits, two a side, in the layout that GetSidePairMask
 * and GetOneWayPattern share.
 */
#include "networks/rules/IntersectionRule.h"

#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/occupants/VYRNetworkOccupantSelection.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRectBitGrid.h"

#include <memory>
#include <tuple>

namespace
{

constexpr Uint32 kIntersectionMatchLayoutFlag = 0x100000;
// Indexed by a rule's oneWayDirection through GetOneWayPattern. The bytes have the bit layout of a
// record's oneWayCode, so the two can be XORed directly.
constexpr Uint8 kIntersectionMatchOneWayPatterns[8] = {0x22, 0xAA, 0x88, 0x99,
                                                       0x11, 0x55, 0x44, 0x66};

// The tool's record of the cell at an offset from the origin; none off the key range.
VYRNetworkCellRecord* IntersectionMatchRecord(cVYRNetworkPlacementTool& tool, Sint32 x0, Sint32 dx,
                                              Sint32 z0, Sint32 dz)
{
    // Added in 64 bits so the sum can't overflow, and checked before packing because a negative
    // value cast to Uint32 would become a huge coordinate.
    const Sint64 x = Sint64(x0) + dx, z = Sint64(z0) + dz;
    if (x < 0 || z < 0 || x > 0xffff || z > 0xffff)
        return nullptr;
    return tool.GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
}

// The network tests of the check against the record; seen gets the types tested.
Uint32 IntersectionMatchNetworks(const IntersectionCheck& check, const VYRNetworkCellRecord& record,
                                 Uint32& seen)
{
    // A type outside 0 to kVYRNetworkTypeCount - 1 marks an unused slot, which is skipped and adds
    // nothing to seen.
    const struct
    {
        Sint8 type;
        Uint32 edges, mask;
    } tests[2] = {{check.typeA, check.edgesA, check.maskA},
                  {check.typeB, check.edgesB, check.maskB}};
    seen = 0;
    for (const auto& test : tests)
    {
        if (test.type < 0 || test.type >= static_cast<Sint8>(kVYRNetworkTypeCount))
            continue;
        const Uint32 t = static_cast<Uint32>(test.type);
        // A missing type is blocked, a present one with other edges a mismatch; testing presence
        // first decides which of the two is reported.
        if (!(record.typeMask & (1u << t)))
            return kIntersectionRuleBlocked;
        seen |= 1u << t;
        // XOR leaves the differing bits and the mask drops those the rule ignores: 0x02 asked
        // under mask 0xFF against 0x0202 in the cell gives 0x0200, masked 0, and passes. A zero
        // mask accepts any edges.
        if ((record.edges[t] ^ test.edges) & test.mask)
            return kIntersectionRuleMismatch;
    }
    // Has to follow the loop, when seen holds both types asked for; any further type of
    // kVYRNetworkFlagTypes in the cell then blocks.
    if (!check.multiOk && (record.typeMask & kVYRNetworkFlagTypes & ~seen))
        return kIntersectionRuleBlocked;
    return kIntersectionRuleFits;
}

// The edge word the check asks of a one-way road; the second test's when both ask one.
Uint32 IntersectionMatchOneWayEdges(const IntersectionCheck& check)
{
    return check.typeB == static_cast<Sint8>(kVYRNetworkOneWayRoad)   ? check.edgesB
           : check.typeA == static_cast<Sint8>(kVYRNetworkOneWayRoad) ? check.edgesA
                                                                      : 0;
}

// The check of the tag; null without one. A rule asks few checks, and walking a few is cheaper
// than hashing the tag into the table's buckets.
const IntersectionCheck* IntersectionMatchFindCheck(const IntersectionRule& rule, Uint8 tag)
{
    constexpr size_t kWalkedChecks = 8;
    if (rule.checks.size() <= kWalkedChecks)
    {
        for (const auto& [key, check] : rule.checks)
            if (key == tag)
                return &check;
        return nullptr;
    }
    const auto found = rule.checks.find(tag);
    return found == rule.checks.end() ? nullptr : &found->second;
}

} // namespace

// The first non-optional check tagged at offset (0, 0) wins, and null means the origin is not
// tested. The pointer leads into rule.checks and lasts no longer than that entry.
const IntersectionCheck* FindOriginCheck(const IntersectionRule& rule)
{
    for (const IntersectionCell& cell : rule.taggedCells)
    {
        if (cell.x != 0 || cell.z != 0)
            continue;
        const IntersectionCheck* check = IntersectionMatchFindCheck(rule, cell.tag);
        if (check && !check->optional)
            return check;
    }
    return nullptr;
}

// Packs the used slots to the front: a check with only typeB in range lands at index 0, so readers
// need just the first count entries.
IntersectionNetworkTest::IntersectionNetworkTest(const IntersectionCheck& check)
{
    for (const auto& [t, e, m] : {std::tuple{check.typeA, check.edgesA, check.maskA},
                                  std::tuple{check.typeB, check.edgesB, check.maskB}})
    {
        if (t < 0 || t >= static_cast<Sint8>(kVYRNetworkTypeCount))
            continue;
        types |= 1u << t;
        type[count] = static_cast<Uint32>(t);
        edges[count] = e;
        mask[count] = m;
        ++count;
    }
    // Types whose presence rules the cell out, the same set IntersectionMatchNetworks derives from
    // seen.
    others = check.multiOk ? 0 : kVYRNetworkFlagTypes & ~types;
}

// A side s is in use when the low two bits of byte s are not both zero, and it then gets both of
// its bits in the mask. 0x00020002 uses sides 0 and 2 and gives 0x03 | 0x30 = 0x33.
Uint8 GetSidePairMask(Uint32 edgeWord)
{
    Uint8 mask = 0;
    for (Uint32 s = 0; s < 4; ++s)
        if ((edgeWord >> (8 * s)) & 3)
            mask |= static_cast<Uint8>(3u << (2 * s));
    return mask;
}

Uint8 GetOneWayPattern(Uint32 direction)
{
    return kIntersectionMatchOneWayPatterns[direction & 7];
}

// A non-null origin stands in for the record at offset (0, 0) and spares its lookup. Tagged cells
// come before plus cells, so the first failure in that order decides the answer.
Uint32 TestIntersectionRule(const IntersectionRule& rule, Sint32 x0, Sint32 z0,
                            cVYRNetworkPlacementTool& tool, const VYRNetworkCellRecord* origin)
{
    for (const IntersectionCell& cell : rule.taggedCells)
    {
        const IntersectionCheck* found = IntersectionMatchFindCheck(rule, cell.tag);
        if (!found || found->optional)
            continue;
        const IntersectionCheck& check = *found;
        const VYRNetworkCellRecord* record =
            origin && cell.x == 0 && cell.z == 0
                ? origin
                : IntersectionMatchRecord(tool, x0, cell.x, z0, cell.z);
        if (!record)
            return kIntersectionRuleMismatch;
        if (check.inFootprint)
        {
            const bool occupantGroup =
                record->occupant && record->occupant->HasAllFlags(kIntersectionMatchLayoutFlag);
            if (occupantGroup || record->inLayout)
            {
                if (!rule.hasReplacement)
                    return kIntersectionRuleBlocked;
                // An occupant with the layout flag must have its anchor exactly at the replacement
                // offset: x0 10 with replacementX -1 asks for anchor x 9. The comparison is in 64
                // bits so that a negative sum can't equal a large unsigned anchor.
                Uint32 ax = 0, az = 0;
                if (occupantGroup && (!record->occupant->GetAnchorCell(ax, az) ||
                                      Sint64(ax) != Sint64(x0) + rule.replacementX ||
                                      Sint64(az) != Sint64(z0) + rule.replacementZ))
                    return kIntersectionRuleBlocked;
            }
            // Also stops a prebuilt cell that got past the replacement test through its occupant
            // alone.
            if (record->prebuilt && !record->inLayout)
                return kIntersectionRuleBlocked;
        }
        Uint32 seen = 0;
        if (const Uint32 result = IntersectionMatchNetworks(check, *record, seen);
            result != kIntersectionRuleFits)
            return result;
        // Direction is compared only on the sides the one-way edge word uses, and only outside the
        // footprint; inside it a differing direction does not reject the rule.
        if ((seen & (1u << kVYRNetworkOneWayRoad)) && !check.inFootprint &&
            ((record->oneWayCode ^ GetOneWayPattern(rule.oneWayDirection)) &
             GetSidePairMask(IntersectionMatchOneWayEdges(check))))
            return kIntersectionRuleMismatch;
    }
    if (rule.plusCells.empty())
        return kIntersectionRuleFits;
    std::vector<VYRNetworkCell> cells;
    cKWRefPtr<cVYRNetworkOccupantFilter> networks(
        new cVYRNetworkOccupantFilter(cVYRNetworkPlacementTool::kSurfaceNetworkMask));
    for (const IntersectionPoint& point : rule.plusCells)
    {
        // A plus cell off the key range is blocked, whereas a tagged cell there is a mismatch.
        const Sint64 wideX = Sint64(x0) + point.x, wideZ = Sint64(z0) + point.z;
        if (wideX < 0 || wideZ < 0 || wideX > 0xffff || wideZ > 0xffff)
            return kIntersectionRuleBlocked;
        const Sint32 x = static_cast<Sint32>(wideX), z = static_cast<Sint32>(wideZ);
        if (cITRNTerrain* terrain = tool.GetTerrain();
            terrain && terrain->CellHasWater(static_cast<Uint32>(x), static_cast<Uint32>(z)))
            return kIntersectionRuleBlocked;
        if (cIVYROccupantManager* manager = tool.GetOccupantManager())
        {
            cIVYROccupant* found = nullptr;
            if (manager->GetOccupantInCell(&found, x, z, networks) && found)
            {
                // Only the occupant's presence counts, so the reference received is given back
                // before leaving.
                found->Release();
                return kIntersectionRuleBlocked;
            }
        }
        cells.push_back({x, z});
    }
    // CheckLotsAlongPath takes these as arguments, but only its yes or no is used here; they are
    // dropped on return.
    std::unique_ptr<cPXRectBitGrid> grid;
    Sint64 cost = 0;
    cVYROccupantSet occupants;
    return CheckLotsAlongPath(cells, grid, cost, occupants, tool.GetOccupantFilter())
               ? kIntersectionRuleFits
               : kIntersectionRuleBlocked;
}

// Optional checks take part here, unlike in TestIntersectionRule. A cell can yield two extra
// cells, one for each used slot, and the result is true even when nothing was added.
bool IntersectionRule::ApplyChecksToCells(Sint32 x0, Sint32 z0,
                                          cVYRNetworkPlacementTool& tool) const
{
    for (const IntersectionCell& cell : taggedCells)
    {
        const auto found = checks.find(cell.tag);
        if (found == checks.end())
            continue;
        const IntersectionCheck& check = found->second;
        const Sint64 wideX = Sint64(x0) + cell.x, wideZ = Sint64(z0) + cell.z;
        const struct
        {
            Sint8 type;
            Uint32 edges, mask;
        } tests[2] = {{check.typeA, check.edgesA, check.maskA},
                      {check.typeB, check.edgesB, check.maskB}};
        for (const auto& test : tests)
        {
            if (test.type < 0 || test.type >= static_cast<Sint8>(kVYRNetworkTypeCount))
                continue;
            const Uint32 t = static_cast<Uint32>(test.type);
            VYRNetworkCellRecord* record = IntersectionMatchRecord(tool, x0, cell.x, z0, cell.z);
            // A null record counts as a mismatch, and the short circuit keeps its edges from being
            // read.
            const bool mismatch = !record || ((record->edges[t] ^ test.edges) & test.mask);
            Uint8 sides = 0, pattern = 0;
            bool wrongWay = false;
            if (t == kVYRNetworkOneWayRoad)
            {
                sides = GetSidePairMask(test.edges);
                const Uint8 f = record ? record->oneWayCode : 0;
                pattern = GetOneWayPattern(oneWayDirection);
                wrongWay = ((f ^ pattern) & sides) != 0;
                // Swaps the two bits of each pair, so f | swapped is 3 for a side with any
                // direction bit and 0 for a side with none.
                const Uint8 swapped = static_cast<Uint8>(((f & 0x55) << 1) | ((f >> 1) & 0x55));
                // Outside the footprint, a side that already has another direction is left alone:
                // f 0x02, pattern 0x11 and sides 0x33 give 0x33 & 0x13 & 0x03 = 0x03, and the test
                // is skipped. With f 0 the result is 0, and the cell is queued as wrongWay.
                if (!check.inFootprint && (sides & (f ^ pattern) & (f | swapped)))
                    continue;
            }
            if (record && !mismatch && !wrongWay)
                continue;
            VYRExtraCell extra;
            extra.x = static_cast<Uint32>(wideX);
            extra.z = static_cast<Uint32>(wideZ);
            extra.edgeWord = test.edges;
            extra.networkType = t;
            // The mask names the bits that matter and this their values: sides 0x33 with pattern
            // 0x11 give 0x11. Both stay 0 for other network types.
            extra.oneWayBits = static_cast<Uint8>(sides & pattern);
            extra.oneWayMask = sides;
            tool.GetExtraCells().push_back(extra);
        }
    }
    return true;
}
