#pragma once

#include "city/cIVYRLot.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "util/PXTypes.h"

#include <vector>

class cIKWPropertyHolder;

// The properties of a building exemplar that make its record.
constexpr Uint32 kVYRBuildingPurposeProperty = 0x27812833;
constexpr Uint32 kVYRBuildingWealthProperty = 0x27812832;
constexpr Uint32 kVYRBuildingCapacityProperty = 0x27812834;
constexpr Uint32 kVYRBuildingSharedProperty = 0x27812836;
constexpr Uint32 kVYRBuildingConstructionDaysProperty = 0x499afa38;
constexpr Uint32 kVYRBuildingOccupantGroupsProperty = 0xaa1dd396;
constexpr Uint32 kVYRBuildingSizeProperty = 0x27812810;
constexpr Uint32 kVYRBuildingOrderValueProperty = 0x49cac341;
constexpr Uint32 kVYRBuildingFamiliesProperty = 0x27812870;

// The occupant groups a building's group mask has a bit for, by bit.
constexpr Uint32 kVYRBuildingGroupTable[31] = {
    0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1300, 0x1301, 0x1302, 0x1400,
    0x1401, 0x1402, 0x1500, 0x1501, 0x1502, 0x1503, 0x1504, 0x1505, 0x1506, 0x1507, 0x1508,
    0x1509, 0x150a, 0x150b, 0x2000, 0x2001, 0x2002, 0x3000, 0x3001, 0x3002};

// The demand a building of a purpose and wealth serves; 0 for none.
Uint32 VYRDemandIdOf(Uint32 purpose, Uint32 wealth);
// The wealth a demand id serves; 0 for an unknown id.
Uint32 VYRWealthOfDemandId(Uint32 demandId);
Uint8 VYRPurposeWealthCode(Uint32 purpose, Uint32 wealth);
// Whether the zone at a cell takes a request of the zone type or category: the denser zones
// of a kind also take the lighter ones (a high density zone takes a low density building).
bool VYRZoneAccepts(Sint32 zoneAtCell, Sint32 requested);
// 1 for zone types 1 to 3, 2 for 4 to 6, 3 for 7 to 9, else 0.
Uint32 VYRZoneGroupOfZoneType(Sint32 zoneType);
// Whether a lot in the state holds a building that counts: under construction or occupied.
constexpr bool VYRLotStateIsActive(Uint8 state)
{
    return state == kVYRLotStateConstructing || state == kVYRLotStateOccupied;
}
// Bit i for each listed group that the group table holds at i.
Uint32 VYROccupantGroupMask(const std::vector<Uint32>& groups);

// Reads a building's record from its exemplar; the name goes into the diagnostic of a bad
// wealth. The budget amount is left to the caller.
void VYRReadBuildingRecord(const cIKWPropertyHolder* exemplar, const char* name,
                           sVYRBuildingRecord& out);
