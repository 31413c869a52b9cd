/*
 * Checks reading, combining and clearing a square bit map, with a guard word behind it to reveal
 * writes past the end.
 */
#include "util/PXBitMaps.h"

#include <gtest/gtest.h>

#include <vector>

TEST(BitMaps, CellsAreBitsOfRowMajorWordsAndClearAndXorCoverTheWholeSquare)
{
    constexpr Uint32 kWidth = 64;
    std::vector<Uint32> bits(kWidth * kWidth / 32 + 1, 0);
    const Uint32 guard = 0xdeadbeef;
    bits.back() = guard;
    // Cell (33, 2) is bit 1 of word (2 * 64 + 33) / 32 = 5.
    bits[5] = 1u << 1;
    EXPECT_TRUE(GetBit(bits.data(), kWidth, 33, 2));
    EXPECT_FALSE(GetBit(bits.data(), kWidth, 1, 2));
    EXPECT_FALSE(GetBit(bits.data(), kWidth, 33, 3));

    std::vector<Uint32> other(bits.size(), 0);
    other[5] = (1u << 1) | (1u << 31);
    other[127] = 1u << 31;
    // The square takes 64 * 64 / 32 = 128 words, so index 127 is its last and 128 the guard. A
    // nonzero word here would flip the guard's low bit if the XOR ran one word too far.
    other.back() = 1;
    XorBits(bits.data(), other.data(), kWidth);
    EXPECT_FALSE(GetBit(bits.data(), kWidth, 33, 2));
    EXPECT_TRUE(GetBit(bits.data(), kWidth, 63, 2));
    EXPECT_TRUE(GetBit(bits.data(), kWidth, 63, 63)) << "the last cell";
    EXPECT_EQ(bits.back(), guard) << "nothing past the square";

    ClearBits(bits.data(), kWidth);
    for (size_t i = 0; i + 1 < bits.size(); ++i)
        EXPECT_EQ(bits[i], 0u) << i;
    EXPECT_EQ(bits.back(), guard);
}
