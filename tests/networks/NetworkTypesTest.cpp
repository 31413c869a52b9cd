/*
 * Pins the lookup tables and bit arithmetic that describe networks. The first tests map a type to
 * its name, display text, bit and code, and a name back to its type. The later ones cover the edge
 * word, which packs four sides into 32 bits, the offsets of sides and corners, and the direction
 * of a step between two cells. The expected values are mostly literals in case tables, so a
 * reordered type or table shows up as a failure here.
 */
#include "networks/VYRNetworkTypes.h"

#include <gtest/gtest.h>

#include <string>

// The mask is 1 shifted left by the type, so GroundHighway, type 12, gives 0x1000. The code
// follows no such order and can't be turned back into a type: Street and OneWayRoad both have 0,
// which is also the answer for an unknown type.
TEST(NetworkTypes, NamesMasksAndCodesFollowTheTypeOrder)
{
    struct sCase
    {
        Uint32 type;
        const char* name;
        const char* display;
        Uint32 mask;
        Uint32 code;
    };
    const sCase cases[] = {
        {kVYRNetworkRoad, "Road", "road", 0x0001, 2},
        {kVYRNetworkRail, "Rail", "rail", 0x0002, 1},
        {kVYRNetworkHighway, "Highway", "highway", 0x0004, 3},
        {kVYRNetworkStreet, "Street", "street", 0x0008, 0},
        {kVYRNetworkPipe, "Pipe", "pipe", 0x0010, 5},
        {kVYRNetworkPowerLine, "PowerLine", "powerLine", 0x0020, 4},
        {kVYRNetworkAvenue, "Avenue", "avenue", 0x0040, 8},
        {kVYRNetworkSubway, "Subway", "subway", 0x0080, 6},
        {kVYRNetworkLightRail, "LightRail", "light rail", 0x0100, 7},
        {kVYRNetworkMonorail, "Monorail", "monorail", 0x0200, 11},
        {kVYRNetworkOneWayRoad, "OneWayRoad", "one-way road", 0x0400, 0},
        {kVYRNetworkDirtRoad, "DirtRoad", "dirt road", 0x0800, 10},
        {kVYRNetworkGroundHighway, "GroundHighway", "ground highway", 0x1000, 12},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(VYRNetworkTypeName(c.type), c.name);
        EXPECT_STREQ(VYRNetworkTypeDisplayName(c.type), c.display);
        EXPECT_EQ(VYRNetworkTypeBit(c.type), c.mask);
        EXPECT_EQ(VYRNetworkCode(c.type), c.code);
        EXPECT_EQ(VYRNetworkTypeFromName(c.name), c.type);
    }
    // The three bits 0x0004, 0x0100 and 0x0200 make 0x0304; GroundHighway is not among the
    // elevated types.
    EXPECT_EQ(kVYRElevatedNetworkTypes, VYRNetworkTypeBit(kVYRNetworkHighway) |
                                            VYRNetworkTypeBit(kVYRNetworkLightRail) |
                                            VYRNetworkTypeBit(kVYRNetworkMonorail));
}

TEST(NetworkTypes, TypesPastTheTableHaveNoNameBitOrCode)
{
    // 13 is the first value past the table. From 32 on, shifting a 32-bit one by the type would be
    // undefined, so the bit lookup has to check the range before it shifts.
    for (const Uint32 type : {13u, 14u, 31u, 32u, 0xffffffffu})
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(VYRNetworkTypeName(type), nullptr);
        EXPECT_EQ(VYRNetworkTypeDisplayName(type), nullptr);
        EXPECT_EQ(VYRNetworkTypeBit(type), 0u);
        EXPECT_EQ(VYRNetworkCode(type), 0u);
    }
}

TEST(NetworkTypes, NameLookupIgnoresCaseAndAnswersNoneForStrangers)
{
    struct sCase
    {
        const char* text;
        Uint32 type;
    };
    // Only the whole name matches, in any case. A prefix, an extra letter, a trailing space and
    // the display text "light rail" all answer none.
    const sCase cases[] = {
        {"POWERLINE", kVYRNetworkPowerLine}, {"powerline", kVYRNetworkPowerLine},
        {"powerLine", kVYRNetworkPowerLine}, {"gRoUnDhIgHwAy", kVYRNetworkGroundHighway},
        {"light rail", kVYRNetworkTypeNone}, {"Roads", kVYRNetworkTypeNone},
        {"Roa", kVYRNetworkTypeNone},        {"", kVYRNetworkTypeNone},
        {"Pipe ", kVYRNetworkTypeNone},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VYRNetworkTypeFromName(c.text), c.type);
    }
}

TEST(NetworkTypes, SideMasksOfEdgeWords)
{
    // Each side owns one byte, side 0 the lowest. Bits 0 and 1 of it mean a connection, bit 2 is
    // the flag, and an edge is either of them. In 0x05000600, side 3 holds 5 and side 1 holds 6,
    // so all three masks are 0b1010.
    struct sCase
    {
        Uint32 word;
        Uint32 connections;
        Uint32 edges;
        Uint32 flags;
    };
    const sCase cases[] = {
        {0x00030100, 0b0110, 0b0110, 0b0000},
        {0x04000000, 0b0000, 0b1000, 0b1000},
        {0x00000000, 0b0000, 0b0000, 0b0000},
        // Sub-codes alone (bits 3-7) count for nothing.
        {0xf8f8f8f8, 0b0000, 0b0000, 0b0000},
        {0xffffffff, 0b1111, 0b1111, 0b1111},
        {0x02000000, 0b1000, 0b1000, 0b0000},
        {0x00000007, 0b0001, 0b0001, 0b0001},
        {0x05000600, 0b1010, 0b1010, 0b1010},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.word));
        EXPECT_EQ(VYRConnectionMask(c.word), c.connections);
        EXPECT_EQ(VYREdgeMask(c.word), c.edges);
        EXPECT_EQ(VYREdgeFlagMask(c.word), c.flags);
        for (Uint32 side = 0; side < 4; ++side)
            EXPECT_EQ(SideHasConnection(c.word, side), ((c.connections >> side) & 1) != 0);
    }
    // Side 4 has no byte in the word, so the answer is false even with every bit set.
    EXPECT_FALSE(SideHasConnection(0xffffffff, 4));
}

TEST(NetworkTypes, SidesFaceTheirNeighboursAndPairWithTheirOpposites)
{
    for (Uint32 side = 0; side < 4; ++side)
    {
        const Uint32 opposite = VYROppositeSide(side);
        EXPECT_EQ(kVYRNetworkSideDX[side], -kVYRNetworkSideDX[opposite]);
        EXPECT_EQ(kVYRNetworkSideDZ[side], -kVYRNetworkSideDZ[opposite]);
    }
    // These four fix the order of the sides: 0 faces -x, 1 faces -z, 2 faces +x and 3 faces +z.
    EXPECT_EQ(kVYRNetworkSideDX[0], -1);
    EXPECT_EQ(kVYRNetworkSideDZ[1], -1);
    EXPECT_EQ(kVYRNetworkSideDX[2], 1);
    EXPECT_EQ(kVYRNetworkSideDZ[3], 1);
    // Corners 0 and 2 are the ends of the default diagonal.
    EXPECT_EQ(kVYRNetworkCornerDX[0] + kVYRNetworkCornerDZ[0], 0);
    EXPECT_EQ(kVYRNetworkCornerDX[2] + kVYRNetworkCornerDZ[2], 2);
}

TEST(NetworkTypes, StepDirections)
{
    // Direction 0 runs along x and also stands for no step, 2 runs along z, 1 is the diagonal
    // where x and z change the same way, and 3 the one where they change opposite ways. Swapping
    // the ends keeps the direction.
    struct sCase
    {
        Uint32 x1, z1, x2, z2;
        Uint8 direction;
    };
    const sCase cases[] = {
        {5, 7, 9, 7, 0},
        {5, 7, 5, 7, 0},
        {5, 7, 5, 2, 2},
        {5, 7, 6, 8, 1},
        {5, 7, 6, 6, 3},
        {6, 6, 5, 7, 3},
        {6, 8, 5, 7, 1},
        // Compared unsigned: a wrapped coordinate lies above every other.
        {0xffffffff, 7, 0, 8, 3},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.z1) + " -> " +
                     std::to_string(c.x2) + "," + std::to_string(c.z2));
        EXPECT_EQ(VYRNetworkStepDirection(c.x1, c.z1, c.x2, c.z2), c.direction);
    }
}
