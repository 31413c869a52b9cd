/*
 * Checks the helpers that turn boat headings and search attempts into numbered compass directions
 * and grid steps, along with clearing a dock record and applying tuning. The direction checks are
 * tables of inputs and expected results, and two of them call static helpers that need no boat.
 * The remaining tests use the fixture for a boat, lots, paths and a manager.
 */
#include "tests/automata/WatercraftFixture.h"

using WatercraftUtilities = cWaterTest;

TEST(WatercraftDirections, CandidatesAlternateAroundTheDirectionAndWrap)
{
    // Attempt 0 is the direction itself. Odd attempts go up by (attempt + 1) / 2 and even ones
    // down by attempt / 2, modulo 8: attempt 5 from 6 gives 9, so 1, and attempt 4 from 1 gives
    // -1, so 7.
    const struct
    {
        Uint32 attempt;
        Uint32 direction;
        Uint32 out;
    } cases[] = {{7, 6, 2}, {2, 0, 7}, {0, 5, 5}, {1, 7, 0},
                 {4, 1, 7}, {5, 6, 1}, {6, 2, 7}, {3, 6, 0}};
    for (const auto& c : cases)
    {
        Uint32 out = 99;
        cVYRWatercraft::DirectionAtOffset(c.attempt, c.direction, out);
        EXPECT_EQ(out, c.out) << c.attempt << " " << c.direction;
    }
}

TEST(WatercraftDirections, StepsGoClockwiseFromTheLowerLeftAndNineIsNone)
{
    // Index 8 leaves the cell unchanged, so it can stand for no direction.
    const Sint32 steps[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1},
                                {0, 1},   {-1, 1}, {-1, 0}, {0, 0}};
    for (Uint32 d = 0; d < 9; ++d)
    {
        Sint32 x = 10;
        Sint32 z = 20;
        cVYRWatercraft::StepInDirection(d, x, z);
        EXPECT_EQ(x, 10 + steps[d][0]) << d;
        EXPECT_EQ(z, 20 + steps[d][1]) << d;
    }
}

TEST_F(WatercraftUtilities, HeadingFallsIntoItsEighthAndFacingAllowsTwoDegrees)
{
    // The axes lie at the odd directions and the diagonals at the even ones, with borders 22.5
    // degrees to either side. (0.95, 0.31) is about 18 degrees off the x axis and so still 3.
    const struct
    {
        Float32 x;
        Float32 z;
        Uint32 direction;
    } cases[] = {{0.7071f, -0.7071f, 2},  {0.95f, 0.31f, 3},      {0.0f, 1.0f, 5},
                 {0.0f, -1.0f, 1},        {1.0f, 0.0f, 3},        {-1.0f, 0.0f, 7},
                 {-0.7071f, -0.7071f, 0}, {-0.7071f, 0.7071f, 6}, {0.7071f, 0.7071f, 4},
                 {0.2f, -0.98f, 1},       {-0.2f, 0.98f, 5},      {-3.0f, 0.5f, 7}};
    cKWRefPtr<cTestBoat> boat = Boat();
    for (const auto& c : cases)
    {
        boat->Place(512.0f, terrain.seaLevel, 512.0f, c.x, c.z);
        EXPECT_EQ(boat->HeadingToDirection(), c.direction) << c.x << " " << c.z;
    }

    // An x of 0.03 against z of 1 is about 1.7 degrees off the heading, 0.04 about 2.3.
    const struct
    {
        Float32 x;
        Float32 z;
        bool faces;
    } facing[] = {
        {0.0f, 5.0f, true}, {0.03f, 1.0f, true}, {0.04f, 1.0f, false}, {0.0f, -1.0f, false}};
    for (const auto& c : facing)
    {
        boat->Place(512.0f, terrain.seaLevel, 512.0f, 0.0f, 3.0f);
        EXPECT_EQ(boat->FacesDirection({c.x, 0.0f, c.z}), c.faces) << c.x << " " << c.z;
        Float32 heading[3];
        boat->GetDirection(heading);
        EXPECT_FLOAT_EQ(heading[2], 1.0f) << "the base's heading is normalised on the way";
    }
}

TEST_F(WatercraftUtilities, ClearingADockRecordKeepsItsFlagsAndCursor)
{
    cVYRFerryDock dock;
    dock.terminal = lots.Add(3, 3);
    dock.path = Path({{1, 1}, {2, 1}});
    dock.position[1] = 5.0f;
    dock.heading[2] = 1.0f;
    dock.reserved = 1;
    dock.cursor = 4;
    dock.cursorSet = 1;
    dock.isSet = 1;
    cVYRWatercraft::ClearDockRecord(dock);
    EXPECT_FALSE(dock.terminal);
    EXPECT_TRUE(dock.path.empty());
    // A plain clear() may keep the vector's storage, so the capacity shows that the memory is
    // given up too.
    EXPECT_EQ(dock.path.capacity(), 0u);
    EXPECT_EQ(dock.position[1], 0.0f);
    EXPECT_EQ(dock.heading[2], 0.0f);
    EXPECT_EQ(dock.reserved, 1);
    EXPECT_EQ(dock.cursor, 4u);
    EXPECT_EQ(dock.cursorSet, 1);
    EXPECT_EQ(dock.isSet, 1);
}

TEST_F(WatercraftUtilities, TuningSetsTheLimitAndLeavesTheZoomWithoutItsExemplar)
{
    cTestWaterManager& m = Manager();
    m.SetMaxAutomata(7);
    const Uint8 zoom = m.GetMinVisibleZoom();
    EXPECT_TRUE(m.ApplyTuning());
    EXPECT_EQ(m.GetMaxAutomata(), VYRGetAutomataTuning().watercraftLimit);
    EXPECT_EQ(m.GetMinVisibleZoom(), zoom) << "no resource manager, no exemplar";
}
