// The tract developer's paths through merged lots, the lock-down rule, farms and their fields, and
// the order its candidates are scored in.
#include "networks/VYRNetworkTypes.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "tests/simulation/TractRequestFixture.h"
#include "util/cPXRandom.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kPathsPlainHome = 0x7511;
constexpr Uint32 kPathsMonopolyHome = 0x7512;
constexpr Uint32 kPathsSmallFarm = 0x7513;
constexpr Uint32 kPathsLargeFarm = 0x7514;
constexpr Uint32 kPathsWorks = 0x7515;
constexpr Uint32 kPathsRoad = 1u << kVYRNetworkRoad;
constexpr Uint32 kPathsAvenue = 1u << kVYRNetworkAvenue;
constexpr Uint32 kPathsRail = 1u << kVYRNetworkRail;

// A network piece that answers its type flags.
class cPathsPiece final : public cFakePiece
{
public:
    using cFakePiece::cFakePiece;
    Uint32 GetFlags() const override { return flags; }
};

class TractPaths : public TractDevelopment
{
protected:
    void SetUp() override
    {
        TractDevelopment::SetUp();
        const auto own = [](Uint32 demandId, Uint32 amount)
        {
            return ExemplarLine(0x27812834, "Uint32", 2,
                                std::to_string(demandId) + "," + std::to_string(amount));
        };
        PutBuilding(kPathsPlainHome, 1, 1, {own(kRequestHomes, 4)});
        PutBuilding(kPathsMonopolyHome, 1, 1,
                    {own(kRequestHomes, 4), ExemplarLine(0x2781283f, "Bool", 0, "True")});
        PutBuilding(kPathsSmallFarm, 5, 1, {own(0x4100, 30)});
        PutBuilding(kPathsLargeFarm, 5, 1, {own(0x4100, 31)});
        PutBuilding(kPathsWorks, 6, 1, {own(0x4200, 4)});
        // The catalogue is read at the simulator's start.
        simulator->Shutdown();
        cVYRBuildingCatalogue::Get().Clear();
        Simulator();
    }
    void TearDown() override
    {
        network->Shutdown();
        pieces.clear();
        TractDevelopment::TearDown();
    }
    // Pieces of the network type at the cells.
    void Lay(Uint32 type, const std::vector<std::pair<Sint32, Sint32>>& cells)
    {
        for (const auto& [x, z] : cells)
            ASSERT_TRUE(network->InsertCellRecord(x, z, &pieces.emplace_back(x, z, type)));
    }
    // An empty lot of the zone facing the side.
    cAccessLot& Open(Uint8 x, Uint8 z, Uint8 width, Uint8 zone, Uint8 facing = 0)
    {
        cAccessLot& lot = AddLot(x, z, width, 1, facing, zone);
        lot.SetState(kVYRLotStateEmpty, 0, 0);
        return lot;
    }
    // Every reservation given back, as finished construction does.
    void ReleaseAll()
    {
        simulator->ReleaseConstructionResources(
            static_cast<Uint16>(100 - simulator->GetAvailableConstructionResources()));
    }
    cIVYRLot* Built() const
    {
        return builder.developed.empty() ? nullptr : std::get<0>(builder.developed[0]);
    }
    // A residential developer for group 1, an industrial one for group 3, with the
    // configuration and the building of that purpose; the zone they grow in.
    Uint8 GrowAs(Uint32 zoneGroup)
    {
        const bool homes = zoneGroup == 1;
        growth.zoneGroup = zoneGroup;
        growth.purpose = homes ? 1 : 6;
        growth.id = homes ? kRequestHomes : 0x4200;
        configuration.purpose = growth.purpose;
        configuration.building.ids = {homes ? kPathsPlainHome : kPathsWorks};
        const Uint8 zone = homes ? 1 : 8;
        configuration.zones = {zone};
        return zone;
    }
    // The names of the lots built first over 24 seeds of the tract developer's generator; the
    // lots are made anew for each seed, named by the maker.
    std::set<char> FirstBuilt(const std::function<std::map<cIVYRLot*, char>()>& make)
    {
        std::set<char> seen;
        for (Uint32 seed = 1; seed <= 24; ++seed)
        {
            const std::map<cIVYRLot*, char> names = make();
            for (const auto& [lot, name] : names)
                static_cast<cAccessLot*>(lot)->families = {6};
            cVYRTractDeveloper::GetRandom().Seed(seed);
            builder.developed.clear();
            std::vector<Sint32> results;
            Develop(3.0f, results);
            EXPECT_EQ(builder.developed.size(), 1u) << "seed " << seed;
            const auto it = names.find(Built());
            seen.insert(it == names.end() ? '?' : it->second);
            ReleaseAll();
            lotMap.lots.clear();
        }
        return seen;
    }

    std::deque<cPathsPiece> pieces;
};

TEST_F(TractPaths, ResidentialRequestsBuildInEveryResidentialDensity)
{
    configuration.zones = {1, 2, 3};
    for (Uint8 zone : {1, 2, 3})
    {
        Open(1, 1, 1, zone);
        builder.developed.clear();
        std::vector<Sint32> results;
        EXPECT_EQ(Develop(3.0f, results), 4) << int(zone);
        EXPECT_EQ(results, (std::vector<Sint32>{27})) << int(zone);
        lotMap.lots.clear();
    }
}

TEST_F(TractPaths, TheLotMapsAreaTestDecidesWhetherALotCanBeBuiltOn)
{
    configuration.zones = {1};
    // A refused lot's code shows through both passes only where it outranks the request's
    // own "no lot configuration" (5): the wrong zone (6) does, not ready (4) and the rest do not.
    const std::vector<Sint32> built{27};
    const std::vector<Sint32> hidden{5, 5};
    const std::pair<Sint32, std::vector<Sint32>> cases[] = {{kVYRZoneCellTaken, built},
                                                            {kVYRZoneCellFree, built},
                                                            {1, hidden},
                                                            {2, {6, 6}},
                                                            {3, hidden},
                                                            {4, hidden},
                                                            {0, hidden}};
    for (const auto& [status, code] : cases)
    {
        Open(1, 1, 1, 1);
        lotMap.areaStatus = status;
        builder.developed.clear();
        std::vector<Sint32> results;
        Develop(3.0f, results);
        EXPECT_EQ(results, code) << status;
        lotMap.lots.clear();
    }
    lotMap.areaStatus = kVYRZoneCellTaken;
}

TEST_F(TractPaths, OnlyWholeFacingLotsOfOneZoneAreMerged)
{
    struct sLot
    {
        Uint8 x;
        Uint8 width;
        Uint8 zone;
    };
    const struct
    {
        const char* what;
        std::vector<sLot> lots;
        Uint8 reach;
        bool merged;
        // The aggregate validation's code for the rectangle of the two cells.
        Sint32 counted;
    } cases[] = {
        {"two lots side by side", {{1, 1, 1}, {2, 1, 1}}, 1, true, 27},
        {"a cell without a lot", {{1, 1, 1}}, 1, false, -1},
        {"two densities", {{1, 1, 1}, {2, 1, 2}}, 1, false, 6},
        {"no lot faces a road", {{1, 1, 1}, {2, 1, 1}}, 0, false, 21},
        {"a lot reaching out of it", {{1, 1, 1}, {2, 3, 1}}, 1, false, 3},
    };
    configuration.sizeX = 2;
    configuration.zones = {1, 2};
    for (const auto& c : cases)
    {
        for (const sLot& lot : c.lots)
            Open(lot.x, 1, lot.width, lot.zone);
        traffic.reach = c.reach;
        builder.developed.clear();
        std::vector<Sint32> results;
        Develop(3.0f, results);
        ASSERT_EQ(builder.developed.size(), c.merged ? 1u : 0u) << c.what;
        if (c.merged)
        {
            EXPECT_EQ(results, (std::vector<Sint32>{27})) << c.what;
            ASSERT_EQ(lotMap.lots.size(), 1u) << c.what << ": the old lots are gone";
            Sint32 x1 = 0, z1 = 0, x2 = 0, z2 = 0;
            Built()->GetCellRect(x1, z1, x2, z2);
            EXPECT_EQ((std::vector<Sint32>{x1, z1, x2, z2}), (std::vector<Sint32>{1, 1, 2, 1}))
                << c.what;
        }
        else
        {
            EXPECT_EQ(lotMap.lots.size(), c.lots.size()) << c.what;
        }
        const auto& validation = tracts->GetStatistics()[kVYRCheckAggregateValidation];
        for (Sint32 code : {3, 6, 21, 27})
            EXPECT_EQ(validation[code] > 0, code == c.counted) << c.what << ", code " << code;
        lotMap.lots.clear();
    }
}

TEST_F(TractPaths, TheLockDownValueDecidesWhetherMonopolyBuildingsGrow)
{
    const struct
    {
        Uint32 lockDown;
        std::vector<Uint32> offered;
        // 0 when nothing is built.
        Uint32 built;
    } cases[] = {
        {0, {kPathsMonopolyHome, kPathsPlainHome}, kPathsPlainHome},
        {0, {kPathsMonopolyHome}, 0},
        {1, {kPathsMonopolyHome, kPathsPlainHome}, kPathsPlainHome},
        {1, {kPathsMonopolyHome}, kPathsMonopolyHome},
        {2, {kPathsMonopolyHome, kPathsPlainHome}, kPathsMonopolyHome},
        {2, {kPathsPlainHome}, 0},
        {3, {kPathsMonopolyHome}, kPathsMonopolyHome},
        {3, {kPathsPlainHome}, kPathsPlainHome},
    };
    for (const auto& c : cases)
    {
        growth.lockDown = c.lockDown;
        configuration.building.ids = c.offered;
        Open(1, 1, 1, 1);
        builder.developed.clear();
        std::vector<Sint32> results;
        Develop(3.0f, results);
        const std::string what = "lock-down " + std::to_string(c.lockDown) + " with " +
                                 std::to_string(c.offered.size()) + " offered";
        if (c.built == 0)
        {
            EXPECT_TRUE(builder.developed.empty()) << what;
            EXPECT_EQ(results, (std::vector<Sint32>{2, 2})) << what << ": a monopoly piece";
        }
        else
        {
            ASSERT_EQ(builder.developed.size(), 1u) << what;
            EXPECT_EQ(std::get<2>(builder.developed[0]), c.built) << what;
        }
        lotMap.lots.clear();
    }
}

TEST_F(TractPaths, AFarmNeedsFifteenFieldsAndTheirResourcesBesideItsOwn)
{
    const struct
    {
        const char* what;
        Uint8 fields;
        Sint32 reservedBefore;
        Uint32 farm;
        // The code of every candidate tried.
        Sint32 code;
        Sint32 availableAfter;
    } cases[] = {
        {"fourteen fields", 14, 0, kPathsSmallFarm, 0, 100},
        {"fifteen fields without 45 to reserve", 15, 56, kPathsSmallFarm, 0, 44},
        // 15 kept for the fields, 30 for the farm; without a field configuration the 15 come back.
        {"fifteen fields and 45 to reserve", 15, 55, kPathsSmallFarm, 27, 15},
        {"a farm too big beside the fields", 15, 55, kPathsLargeFarm, 20, 45},
    };
    growth.zoneGroup = 3;
    growth.purpose = 5;
    growth.id = 0x4100;
    growth.MakeGrid(32);
    configuration.purpose = 5;
    configuration.zones = {7};
    for (const auto& c : cases)
    {
        configuration.building.ids = {c.farm};
        // The farm's lot and its fields in one row, each lot reaching a road.
        for (Uint8 x = 0; x <= c.fields; ++x)
            Open(x, 1, 1, 7).access = true;
        if (c.reservedBefore > 0)
            ASSERT_TRUE(
                simulator->ReserveConstructionResources(static_cast<Uint16>(c.reservedBefore)));
        builder.developed.clear();
        std::vector<Sint32> results;
        Develop(100.0f, results);
        if (c.code == 27)
            EXPECT_EQ(results, (std::vector<Sint32>{27})) << c.what << ": the first farm ends it";
        else
            EXPECT_EQ(std::set<Sint32>(results.begin(), results.end()), std::set<Sint32>{c.code})
                << c.what;
        EXPECT_EQ(builder.developed.size(), c.code == 27 ? 1u : 0u) << c.what;
        EXPECT_EQ(simulator->GetAvailableConstructionResources(), c.availableAfter) << c.what;
        ReleaseAll();
        lotMap.lots.clear();
    }
}

TEST_F(TractPaths, CandidatesAreScoredByTheirZoneGroupsWeights)
{
    // Lot A at (1, 1) and lot B at (3, 3), each a candidate of its own; what lies around them.
    struct sSides
    {
        Uint32 type;
        std::vector<std::pair<Sint32, Sint32>> cells;
    };
    const std::vector<std::pair<Sint32, Sint32>> aroundA = {{1, 0}, {2, 1}, {1, 2}, {0, 1}};
    const std::vector<std::pair<Sint32, Sint32>> aroundB = {{3, 2}, {4, 3}, {3, 4}, {2, 3}};
    const struct
    {
        const char* what;
        Uint32 zoneGroup;
        sSides a;
        sSides b;
        // Which lot is built first over the seeds: 'A', 'B', or '*' for either, both seen.
        char first;
    } cases[] = {
        {"a rail costs more than three roads",
         1,
         {kPathsRail, {aroundA[0]}},
         {kPathsRoad, {aroundB[0], aroundB[1], aroundB[2]}},
         'B'},
        {"an avenue costs less than three roads",
         1,
         {kPathsAvenue, {aroundA[0]}},
         {kPathsRoad, {aroundB[0], aroundB[1], aroundB[2]}},
         'A'},
        {"two avenues cost more than three roads",
         1,
         {kPathsAvenue, {aroundA[0], aroundA[1]}},
         {kPathsRoad, {aroundB[0], aroundB[1], aroundB[2]}},
         'B'},
        {"industry seeks four rails whatever the draw", 3, {kPathsRail, aroundA}, {0, {}}, 'A'},
        {"a road is less than the random term", 3, {kPathsRoad, {aroundA[0]}}, {0, {}}, '*'},
    };
    for (const auto& c : cases)
    {
        const Uint8 zone = GrowAs(c.zoneGroup);
        network->Shutdown();
        ASSERT_TRUE(network->Init());
        pieces.clear();
        for (const sSides& sides : {c.a, c.b})
            if (sides.type != 0)
                Lay(sides.type, sides.cells);
        const std::set<char> seen = FirstBuilt(
            [&]() -> std::map<cIVYRLot*, char> {
                return {{&Open(1, 1, 1, zone), 'A'}, {&Open(3, 3, 1, zone), 'B'}};
            });
        if (c.first == '*')
            EXPECT_EQ(seen, (std::set<char>{'A', 'B'})) << c.what;
        else
            EXPECT_EQ(seen, (std::set<char>{c.first})) << c.what;
    }
}

TEST_F(TractPaths, MergingLotsCostsItsPenaltyOutsideIndustryOnly)
{
    // A lot of the configuration's size at (1, 3) to build on, with two road cells beside it
    // that cost a residential candidate 2, and two lots at (1, 1) and (2, 1) to merge into one
    // of that size.
    const struct
    {
        Uint32 zoneGroup;
        // The kinds built first over the seeds: N the whole lot, ? the merged one.
        std::set<char> first;
    } cases[] = {{1, {'N'}}, {3, {'N', '?'}}};
    configuration.sizeX = 2;
    Lay(kPathsRoad, {{1, 4}, {2, 4}});
    for (const auto& c : cases)
    {
        const Uint8 zone = GrowAs(c.zoneGroup);
        // The merged lot is new, so it goes by no name of these.
        const std::set<char> seen = FirstBuilt(
            [&]() -> std::map<cIVYRLot*, char>
            {
                return {{&Open(1, 1, 1, zone), 'a'},
                        {&Open(2, 1, 1, zone), 'b'},
                        {&Open(1, 3, 2, zone), 'N'}};
            });
        EXPECT_EQ(seen, c.first) << "zone group " << c.zoneGroup;
    }
}

} // namespace
