// The underground view's colour of one cell from its water status, the piece below it and the
// building on it.

#include "terrain/view/TRNUndergroundOverlay.h"

#include <gtest/gtest.h>

namespace
{

// Status bits as the table combines them: a row may or several together in one byte, as in
// kWatered | kUser.
constexpr Uint8 kWatered = 0x01;
constexpr Uint8 kUser = 0x02;
constexpr Uint8 kPipe = 0x08;

} // namespace

// Runs a table of cells through TRNUndergroundCell. A pipe or connection counts only if the status
// has kPipe. A whole pipe or a connection leaves nothing to draw, while a corner pipe leaves one
// half of the cell to be coloured.
TEST(UndergroundOverlay, ACellsColourFollowsItsServiceAndWhatLiesBelowIt)
{
    const sTRNUndergroundPiece none;
    // The last two flags mark the halves a pipe covers: corner has only the first of them, so its
    // rows expect secondOnly, and otherCorner expects firstOnly. The third flag comes back as
    // diagonal in those rows.
    const sTRNUndergroundPiece straight{true, false, false, true, true};
    const sTRNUndergroundPiece corner{true, false, true, true, false};
    const sTRNUndergroundPiece otherCorner{true, false, false, false, true};
    const sTRNUndergroundPiece connection{false, true, false, false, false};
    const struct
    {
        const char* name;
        Uint8 status;
        bool split;
        sTRNUndergroundPiece below;
        bool building;
        bool showUnserved;
        bool drawn;
        // Expected colours: 3 for unserved ground, 2 for watered ground, 0 for a dry user and 1
        // for a watered user. On a building's half, water without kUser still gives 0.
        Uint32 colour;
        bool diagonal, secondOnly, firstOnly;
    } cases[] = {
        {"unserved open ground", 0, false, none, false, true, true, 3, false, false, false},
        {"unserved ground left out", 0, false, none, false, false, false, 0, false, false, false},
        {"watered ground", kWatered, true, none, false, false, true, 2, true, false, false},
        {"a dry user", kUser, false, none, false, false, true, 0, false, false, false},
        {"a watered user", kWatered | kUser, false, none, false, false, true, 1, false, false,
         false},
        // A pipe the status does not tell of is not asked.
        {"a piece without the pipe bit", 0, false, straight, false, true, true, 3, false, false,
         false},
        {"a whole pipe shows itself", kPipe | kWatered, false, straight, false, true, false, 0,
         false, false, false},
        {"a connection shows itself", kPipe, true, connection, false, true, false, 0, false, false,
         false},
        {"a corner pipe leaves its second half", kPipe | kWatered, false, corner, false, false,
         true, 2, true, true, false},
        {"the other corner leaves its first half", kPipe, false, otherCorner, false, true, true, 3,
         false, false, true},
        {"an unserved half left out", kPipe, false, otherCorner, false, false, false, 0, false,
         false, false},
        // On a building's cell the half is served only when watered and a user.
        {"a watered building's half", kPipe | kWatered, false, corner, true, false, true, 0, true,
         true, false},
        {"a served building's half", kPipe | kWatered | kUser, false, corner, true, false, true, 1,
         true, true, false},
        {"a dry building's half is drawn anyway", kPipe, false, corner, true, false, true, 0, true,
         true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const sTRNUndergroundCell cell =
            TRNUndergroundCell(c.status, c.split, c.below, c.building, c.showUnserved);
        // A cell that is not drawn has no meaningful colour or halves, so the other fields are
        // compared only after this one.
        ASSERT_EQ(cell.drawn, c.drawn);
        if (!cell.drawn)
            continue;
        EXPECT_EQ(cell.colour, c.colour);
        EXPECT_EQ(cell.diagonal, c.diagonal);
        EXPECT_EQ(cell.secondOnly, c.secondOnly);
        EXPECT_EQ(cell.firstOnly, c.firstOnly);
    }
}

TEST(UndergroundOverlay, WithoutATuningTheDefaultColoursAndTheUnservedCellsStand)
{
    sTRNUndergroundColours colours;
    colours.showUnservedCells = false;
    // Both fields start with values that differ from the expected defaults, so the checks pass
    // only if the read overwrites them.
    colours.colours[0][0] = 1;
    TRNReadUndergroundColours(colours);
    EXPECT_TRUE(colours.showUnservedCells);
    const Uint8 unserved[4] = {0x74, 0x77, 0xB6, 0x66};
    // Row 3 is the colour index the table above expects for unserved ground.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(colours.colours[3][k], unserved[k]);
    EXPECT_EQ(colours.colours[0][0], 0x00);
}
