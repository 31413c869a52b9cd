// The water of a city of the game with the repository's data set: pipes laid with the game's own
// commands through the pipe tool, pumps placed on their lots, and the plumbing simulator's
// floods over what they built.

#include "GameCityFixture.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using cPlumbing = cVYRPlumbingSimulator;

constexpr Uint32 kPlantLot = 0x6a4e5001;
constexpr Uint32 kPumpLot = 0x6a4e5002;
constexpr Uint32 kCottageLot = 0x6a4e1011;

class CityWater : public cGameCityFixture
{
protected:
    cVYRPlumbingSimulator* Water()
    {
        return dynamic_cast<cVYRPlumbingSimulator*>(
            VYRGetCachedCitySubsystemAs<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator));
    }
    // Days of the game until the cycle asked for by what was built has ended, and what the
    // test waits for is so, within a season.
    void SettleUntil(const std::function<bool()>& state = [] { return true; })
    {
        cVYRPlumbingSimulator* water = Water();
        ASSERT_NE(water, nullptr);
        for (int day = 0; day < 90; ++day)
        {
            ASSERT_TRUE(RunDays(1));
            if (water->GetState() == cPlumbing::kStateIdle && !water->IsRestartRequested() &&
                state())
                return;
        }
        FAIL() << "the water's cycle did not end as waited for";
    }
    void Place(const std::string& line) { ASSERT_TRUE(Command(line)) << line; }
    void Pipe(int x1, int z1, int x2, int z2)
    {
        Place("PlaceNetwork pipe " + std::to_string(x1) + " " + std::to_string(z1) + " " +
              std::to_string(x2) + " " + std::to_string(z2));
    }
    void Lot(Uint32 id, int x, int z)
    {
        Place("PlaceLot " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(z) +
              " 0");
    }
    Uint8 Sides(int x, int z)
    {
        return Water()->GetCellFlags(x, z) & (cPlumbing::kFlagWest | cPlumbing::kFlagNorth |
                                              cPlumbing::kFlagEast | cPlumbing::kFlagSouth);
    }
};

} // namespace

// Pipes joined to those already laid carry their water on: a pipe laid on from an end, a pipe
// laid across a straight one and a second pump's pipe laid onto the first one's from the side
// each turn the old piece into a bend, a crossing or a junction that the flood passes, and the
// second pump joins the first one's network instead of serving its homes a second time.
TEST_F(CityWater, PipesJoinedToTheLaidOnesCarryTheirWaterOn)
{
    ASSERT_NE(NewCity("Waterton"), nullptr);
    // The pumps run on the power of the plant between them.
    Lot(kPlantLot, 7, 9);
    Lot(kPumpLot, 10, 10);
    Pipe(10, 10, 20, 10);
    // Homes along the pipe.
    for (int x : {12, 15, 18})
        Lot(kCottageLot, x, 9);
    Place("ZurSpeedFast");
    // The plant's power reaches the pump within weeks.
    cVYRPlumbingSimulator* water = Water();
    ASSERT_NO_FATAL_FAILURE(SettleUntil([&] { return water->GetWaterProduction() > 0; }));
    ASSERT_EQ(water->GetWaterProduction(), 1000);
    const Sint32 consumed = water->GetWaterConsumption();
    ASSERT_GT(consumed, 0) << "the homes take water";
    EXPECT_EQ(Sides(20, 10), cPlumbing::kFlagWest) << "the pipe's east end";

    Pipe(20, 10, 20, 20);
    Pipe(14, 1, 14, 20);
    SettleUntil();
    const struct
    {
        int x, z;
        Uint8 sides;
        const char* what;
    } joined[] = {
        {20, 10, cPlumbing::kFlagWest | cPlumbing::kFlagSouth, "the end, now a bend"},
        {14, 10,
         cPlumbing::kFlagWest | cPlumbing::kFlagNorth | cPlumbing::kFlagEast |
             cPlumbing::kFlagSouth,
         "the straight, now a crossing"},
    };
    for (const auto& cell : joined)
        EXPECT_EQ(Sides(cell.x, cell.z), cell.sides) << cell.what;
    for (const auto& [x, z] : {std::pair{20, 20}, {14, 1}, {14, 20}})
        EXPECT_TRUE(water->HasWater(x, z)) << x << "," << z << ": the joined pipe's far end";
    EXPECT_EQ(water->GetWaterConsumption(), consumed) << "no new home";

    // The second pump's pipe meets the first one's from the south.
    Lot(kPumpLot, 8, 12);
    Pipe(8, 12, 17, 12);
    Pipe(17, 12, 17, 10);
    SettleUntil();
    EXPECT_EQ(Sides(17, 10), cPlumbing::kFlagWest | cPlumbing::kFlagEast | cPlumbing::kFlagSouth)
        << "the straight, now a junction";
    EXPECT_EQ(water->GetWaterSourceCount(), 2u);
    EXPECT_EQ(water->GetWaterProduction(), 2000);
    EXPECT_EQ(water->GetWaterConsumption(), consumed)
        << "a pump that joins a network of no new home adds no consumption";
}
