// The water of a city of the game with the repository's data set: pipes laid with the game's own
// commands through the pipe tool, pumps placed on their lots, and the plumbing simulator's
// floods over what they built.

#include "GameCityFixture.h"
#include "gameui/minimap/VYRColourRamp.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace
{

using cPlumbing = cVYRPlumbingSimulator;

constexpr Uint32 kPlantLot = 0x6a4e5001;
constexpr Uint32 kPumpLot = 0x6a4e5002;
constexpr Uint32 kCottageLot = 0x6a4e1011;
// The data set's view of the Water data map.
const cKWPersistResourceKey kWaterViewKey{0x6534284a, 0x690f693f, 0x4a0b680a};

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

// The Water data map paints the water grid through its view's colours: a pipe and a home that
// the water reaches show in its legend's "Water reaches" colour, a pipe no pump feeds and a home
// beside it in its "No water" colour, and ground without either in none.
TEST_F(CityWater, TheWaterMapShowsDryPipesAndHomesInTheLegendsOtherColour)
{
    ASSERT_NE(NewCity("Waterton"), nullptr);
    Lot(kPlantLot, 7, 9);
    Lot(kPumpLot, 10, 10);
    Pipe(10, 10, 20, 10);
    Lot(kCottageLot, 12, 11);
    Pipe(30, 30, 40, 30);
    Lot(kCottageLot, 35, 31);
    Place("ZurSpeedFast");
    cVYRPlumbingSimulator* water = Water();
    ASSERT_NO_FATAL_FAILURE(SettleUntil([&] { return water->GetWaterProduction() > 0; }));

    cKWRefPtr<cIKWPersistResourceManager> resources;
    ASSERT_TRUE(GetResourceManagerService(resources));
    cKWRefPtr<cIKWExemplar> view;
    ASSERT_TRUE(resources->GetResource(kWaterViewKey, kKWExemplarIID, view.AsPPVoid(), 0, 0));
    std::vector<Uint32> stops, legend;
    ASSERT_TRUE(GetPropertyUint32Array(view->GetPropertySet(), 0x4a0b47e4, stops));
    ASSERT_TRUE(GetPropertyUint32Array(view->GetPropertySet(), 0x4a0b47f2, legend));
    ASSERT_EQ(legend.size(), 2u) << "the colours of water that reaches and of none";
    std::array<Uint32, 256> palette{};
    VYRBuildColourRamp(palette.data(), 256, stops.data(), Uint32(stops.size() & ~size_t(1)));
    const auto shown = [&](int x, int z) { return palette[water->GetWaterValue(x, z)]; };
    const auto rgb = [](Uint32 colour) { return colour & 0xffffff; };
    const struct
    {
        int x, z;
        Uint32 colour;
        const char* what;
    } cells[] = {
        {15, 10, legend[0], "a watered pipe"},
        {12, 11, legend[0], "a watered home"},
        {35, 30, legend[1], "a dry pipe"},
        {35, 31, legend[1], "a dry home"},
    };
    for (const auto& cell : cells)
    {
        EXPECT_EQ(rgb(shown(cell.x, cell.z)), rgb(cell.colour))
            << cell.what << ", grid value " << int(water->GetWaterValue(cell.x, cell.z));
        EXPECT_NE(shown(cell.x, cell.z) >> 24, 0u) << cell.what << " is painted";
    }
    EXPECT_EQ(shown(50, 50) >> 24, 0u) << "bare ground far from the pipes";
}
