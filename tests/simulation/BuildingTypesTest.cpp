/*
 * Checks the free functions that map purpose and wealth to demand ids, decide which zones take
 * which kinds, and fill a building record from an exemplar. The mapping tests walk tables that
 * include out-of-range input, where the answer is 0. The record tests set properties on a fresh
 * holder, read it and compare the fields. No city is needed; only the bad wealth test touches
 * shared state, the log service.
 */
#include "framework/KWLog.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/development/VYRBuildingTypes.h"
#include "tests/simulation/KeptLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(BuildingTypes, DemandIdsGoBothWays)
{
    const struct
    {
        // The way back is not a true inverse. Purposes 5 to 8 ignore wealth within 1 to 3, so
        // purpose 5 at wealth 3 gives 0x4100, which reads back as wealth 1. Demand id 0 stands for
        // no demand and reads back as wealth 0.
        Uint32 purpose, wealth, demandId, wealthBack;
    } cases[] = {
        {1, 1, 0x1010, 1}, {1, 2, 0x1020, 2}, {1, 3, 0x1030, 3}, {2, 1, 0x3110, 1},
        {2, 2, 0x3120, 2}, {2, 3, 0x3130, 3}, {3, 1, 0, 0},      {3, 2, 0x3320, 2},
        {3, 3, 0x3330, 3}, {4, 2, 0, 0},      {5, 1, 0x4100, 1}, {5, 3, 0x4100, 1},
        {6, 1, 0x4200, 2}, {7, 3, 0x4300, 2}, {8, 1, 0x4400, 3}, {1, 0, 0, 0},
        {5, 0, 0, 0},      {9, 1, 0, 0},      {1, 4, 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(VYRDemandIdOf(c.purpose, c.wealth), c.demandId) << c.purpose << " " << c.wealth;
        EXPECT_EQ(VYRWealthOfDemandId(c.demandId), c.wealthBack) << std::hex << c.demandId;
    }
    EXPECT_EQ(VYRWealthOfDemandId(0x1040), 0u);
    EXPECT_EQ(VYRPurposeWealthCode(3, 2), 15);
}

TEST(BuildingTypes, DenserZonesTakeTheirLighterKinds)
{
    // By the zone at the cell, the lighter kinds it also takes.
    std::vector<std::vector<Sint32>> accepted(16);
    accepted[2] = {1};
    accepted[3] = {1, 2};
    accepted[5] = {4};
    accepted[6] = {4, 5};
    accepted[9] = {8};
    accepted[11] = accepted[12] = accepted[15] = {0};
    for (Sint32 cell = 0; cell < 16; ++cell)
        for (Sint32 requested = 0; requested < 16; ++requested)
        {
            // All 256 pairs are tried, so refusals are tested too: a cell of zone 3 takes 1, but a
            // cell of zone 1 does not take 3.
            const bool listed = std::find(accepted[cell].begin(), accepted[cell].end(),
                                          requested) != accepted[cell].end();
            EXPECT_EQ(VYRZoneAccepts(cell, requested), requested == cell || listed)
                << requested << " at " << cell;
        }
}

TEST(BuildingTypes, ZoneTypesFallIntoThreeGroups)
{
    // The index is the zone type: 1 to 3, 4 to 6 and 7 to 9 form the groups, and the rest,
    // negative input included, give 0.
    const Uint32 groups[] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 0, 0, 0};
    for (Sint32 zone = 0; zone < 16; ++zone)
        EXPECT_EQ(VYRZoneGroupOfZoneType(zone), groups[zone]) << zone;
    EXPECT_EQ(VYRZoneGroupOfZoneType(-1), 0u);
}

TEST(BuildingTypes, RecordReadsItsExemplar)
{
    cKWRefPtr<cKWPropertyHolder> exemplar(new cKWPropertyHolder());
    SetPropertyUint8(exemplar, kVYRBuildingPurposeProperty, 1);
    SetPropertyUint8(exemplar, kVYRBuildingWealthProperty, 2);
    // A later pair replaces an earlier; the trailing single element is no pair.
    SetPropertyUint32Array(exemplar, kVYRBuildingCapacityProperty,
                           {0x1020, 40, 0x1010, 7, 0x1020, 0x10050, 0x3110});
    SetPropertyUint32Array(exemplar, kVYRBuildingOccupantGroupsProperty, {0x1001, 0x150b, 0x7777});
    SetPropertyFloat32Array(exemplar, kVYRBuildingSizeProperty, {8.0f, 12.0f, 16.0f, 99.0f});
    SetPropertyBool(exemplar, kVYRBuildingSharedProperty, true);
    SetPropertySint64(exemplar, kVYRBuildingOrderValueProperty, -5);
    sVYRBuildingRecord record;
    VYRReadBuildingRecord(exemplar, "b", record);
    EXPECT_EQ(record.purpose, 1u);
    EXPECT_EQ(record.wealth, 2u);
    // Capacities keep their low 16 bits, so the later 0x10050 for 0x1020 is stored as 0x50, not
    // 40.
    EXPECT_EQ(record.capacities, (cVYRCapacityGroup{{0x1010, 7}, {0x1020, 0x50}}));
    // Own capacity is the entry whose demand id follows from purpose and wealth, here 0x1020 for
    // purpose 1 and wealth 2.
    EXPECT_EQ(record.ownCapacity, 0x50);
    EXPECT_EQ(record.constructionDays, 30) << "absent";
    EXPECT_TRUE(record.shared);
    EXPECT_EQ(record.groupMask, (1u << 1) | (1u << 24));
    EXPECT_EQ(std::vector<Float32>(record.size, record.size + 3),
              (std::vector<Float32>{8.0f, 12.0f, 16.0f}));
    EXPECT_EQ(record.orderValue, -5);

    // Purpose 3 serves no demand at wealth 1: its own entry is added with 0.
    cKWRefPtr<cKWPropertyHolder> office(new cKWPropertyHolder());
    SetPropertyUint8(office, kVYRBuildingPurposeProperty, 3);
    SetPropertyUint8(office, kVYRBuildingWealthProperty, 1);
    SetPropertyUint32Array(office, kVYRBuildingCapacityProperty, {0x3320, 10});
    SetPropertyUint8(office, kVYRBuildingConstructionDaysProperty, 4);
    // The record still holds the first exemplar's values, so a field the reader failed to reset
    // would show here.
    VYRReadBuildingRecord(office, "o", record);
    EXPECT_EQ(record.ownCapacity, 0);
    EXPECT_EQ(record.capacities, (cVYRCapacityGroup{{0, 0}, {0x3320, 10}}));
    EXPECT_EQ(record.constructionDays, 4);
    EXPECT_FALSE(record.shared) << "a second read starts afresh";
    EXPECT_EQ(record.groupMask, 0u);
}

TEST(BuildingTypes, BadWealthRegistersNoneAndSaysSo)
{
    cKeptLog log;
    KWSetLogService(&log);
    // 4 is the first value past the highest wealth, 200 one far beyond it.
    for (Uint8 wealth : {4, 200})
    {
        cKWRefPtr<cKWPropertyHolder> exemplar(new cKWPropertyHolder());
        SetPropertyUint8(exemplar, kVYRBuildingPurposeProperty, 1);
        SetPropertyUint8(exemplar, kVYRBuildingWealthProperty, wealth);
        SetPropertyUint32Array(exemplar, kVYRBuildingCapacityProperty, {0x1010, 9});
        sVYRBuildingRecord record;
        VYRReadBuildingRecord(exemplar, "Tall House", record);
        EXPECT_EQ(record.wealth, 0u) << int(wealth);
        EXPECT_EQ(record.ownCapacity, 0) << "wealth 0 serves no demand";
    }
    // The log is a local, so it is unregistered before the test can return; the loop uses only
    // EXPECT checks, which cannot skip this line.
    KWClearLogService(&log);
    ASSERT_EQ(log.texts.size(), 2u);
    EXPECT_NE(log.texts[0].find("Building Tall House has a bad wealth property."),
              std::string::npos);
}
