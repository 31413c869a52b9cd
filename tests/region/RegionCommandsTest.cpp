/*
 * Checks how a size word becomes a number of tiles, with 0 for a word that names no size, and how
 * a free tile is measured.
 */
#include "region/screen/VYRRegionCommands.h"

#include <gtest/gtest.h>

TEST(RegionCommands, SizeWordsAreComparedExactly)
{
    const struct
    {
        const char* word;
        Uint32 tiles;
    } cases[] = {
        {"small", 1}, {"medium", 4}, {"large", 16}, {"any", 0}, {"Small", 0}, {"large ", 0},
        {"0", 1},     {"1", 4},      {"2", 16},     {"3", 0},   {"4294967295", 0},
        {"99999999999", 0}, {"-1", 0}, {"2x", 0}, {"", 0}, {"banana", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRRequiredCityTiles(VYRCitySizeCodeFromWord(c.word)), c.tiles) << c.word;
}

TEST(RegionCommands, FreeTileMeasuredByCityOrRecord)
{
    EXPECT_EQ(VYRFreeTileSizeInTiles(true, false, 2, 2, 0), 4u) << "the city's own size";
    EXPECT_EQ(VYRFreeTileSizeInTiles(true, true, 2, 2, 0), 1u) << "\"empty\": the record's";
    EXPECT_EQ(VYRFreeTileSizeInTiles(false, false, 0, 0, 2), 16u);
    // A negative side gives 0; the record's code 1, a medium tile, does not step in.
    EXPECT_EQ(VYRFreeTileSizeInTiles(true, false, -3, 4, 1), 0u);
}
