/*
 * Maps a building's purpose and wealth to demand ids and codes, answers questions about zone
 * types, and turns a building exemplar into a record. The lookups keep no state, so their answers
 * depend on their arguments and fixed tables alone. VYRReadBuildingRecord draws on them:
 * VYRDemandIdOf picks out which listed capacity is the building's own, and VYROccupantGroupMask
 * packs its groups into one word.
 */
#include "simulation/development/VYRBuildingTypes.h"

#include "framework/KWLog.h"
#include "resdb/KWPropertyFunctions.h"

#include <algorithm>
#include <iterator>

Uint32 VYRDemandIdOf(Uint32 purpose, Uint32 wealth)
{
    if (wealth < 1 || wealth > 3)
        return 0;
    switch (purpose)
    {
        case 1:
            return 0x1000 + 0x10 * wealth;
        case 2:
            return 0x3100 + 0x10 * wealth;
        case 3:
            // Purpose 3 has no demand at wealth 1; wealth 2 gives 0x3320.
            return wealth == 1 ? 0 : 0x3300 + 0x10 * wealth;
        case 5:
        case 6:
        case 7:
        case 8:
            // Wealth doesn't enter the id here, so VYRWealthOfDemandId need not give it back:
            // purpose 5 at wealth 3 gives 0x4100, which answers 1.
            return 0x4100 + 0x100 * (purpose - 5);
        default:
            return 0;
    }
}

Uint32 VYRWealthOfDemandId(Uint32 demandId)
{
    switch (demandId)
    {
        case 0x1010:
        case 0x3110:
        case 0x4100:
            return 1;
        case 0x1020:
        case 0x3120:
        case 0x3320:
        case 0x4200:
        case 0x4300:
            return 2;
        case 0x1030:
        case 0x3130:
        case 0x3330:
        case 0x4400:
            return 3;
        default:
            return 0;
    }
}

Uint8 VYRPurposeWealthCode(Uint32 purpose, Uint32 wealth)
{
    // Each purpose takes four codes in a row, so codes stay distinct only for a wealth below 4:
    // purpose 2 at wealth 3 gives 12, purpose 3 at wealth 0 gives 13.
    return static_cast<Uint8>(purpose * 4 + wealth + 1);
}

bool VYRZoneAccepts(Sint32 zoneAtCell, Sint32 requested)
{
    if (zoneAtCell == requested)
        return true;
    // The rule runs one way: zone 3 takes a request for 1, but zone 1 refuses one for 3.
    switch (zoneAtCell)
    {
        case 2:
            return requested == 1;
        case 3:
            return requested == 1 || requested == 2;
        case 5:
            return requested == 4;
        case 6:
            return requested == 4 || requested == 5;
        case 9:
            return requested == 8;
        case 11:
        case 12:
        case 15:
            return requested == 0;
        default:
            return false;
    }
}

Uint32 VYRZoneGroupOfZoneType(Sint32 zoneType)
{
    // The range test must come first, as type 0 would wrap in the unsigned cast. Type 6 gives 5 /
    // 3 + 1 = 2.
    return zoneType >= 1 && zoneType <= 9 ? static_cast<Uint32>(zoneType - 1) / 3 + 1 : 0;
}

Uint32 VYROccupantGroupMask(const std::vector<Uint32>& groups)
{
    Uint32 mask = 0;
    for (Uint32 group : groups)
    {
        const Uint32* end = std::end(kVYRBuildingGroupTable);
        const Uint32* at = std::find(std::begin(kVYRBuildingGroupTable), end, group);
        // The table index is the bit number, so reordering the table changes every mask: 0x1300
        // stands at 7 and gives 0x80. Groups outside the table are dropped.
        if (at != end)
            mask |= 1u << (at - kVYRBuildingGroupTable);
    }
    return mask;
}

void VYRReadBuildingRecord(const cIKWPropertyHolder* exemplar, const char* name,
                           sVYRBuildingRecord& out)
{
    out = {};
    Uint8 byte = 0;
    if (GetPropertyUint8(exemplar, kVYRBuildingPurposeProperty, byte))
        out.purpose = byte;
    if (GetPropertyUint8(exemplar, kVYRBuildingWealthProperty, byte))
    {
        // Content error: no demand has such a wealth.
        if (byte >= 4)
            KWLogWarning("Building %s has a bad wealth property.", name ? name : "");
        else
            out.wealth = byte;
    }
    std::vector<Uint32> pairs;
    GetPropertyUint32Array(exemplar, kVYRBuildingCapacityProperty, pairs);
    // The list alternates demand id and capacity. An odd last value is ignored, a repeated id
    // keeps its last capacity, and capacities are cut to 16 bits.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        out.capacities[pairs[i]] = static_cast<Uint16>(pairs[i + 1]);
    // The own demand always has an entry, 0 when the list names none.
    out.ownCapacity = out.capacities[VYRDemandIdOf(out.purpose, out.wealth)];
    out.constructionDays = 30;
    GetPropertyUint8(exemplar, kVYRBuildingConstructionDaysProperty, out.constructionDays);
    GetPropertyBool(exemplar, kVYRBuildingSharedProperty, out.shared);
    std::vector<Uint32> groups;
    GetPropertyUint32Array(exemplar, kVYRBuildingOccupantGroupsProperty, groups);
    out.groupMask = VYROccupantGroupMask(groups);
    std::vector<Float32> size;
    GetPropertyFloat32Array(exemplar, kVYRBuildingSizeProperty, size);
    // Copies three values at most, and fewer from a short list, so the rest keep their reset
    // values.
    std::copy_n(size.begin(), std::min<size_t>(size.size(), 3), out.size);
    GetPropertySint64(exemplar, kVYRBuildingOrderValueProperty, out.orderValue);
}
