/*
 * Fills the middle of small arrays and checks each element, so that a write before the start or
 * past the count shows up.
 */
#include "util/PXMemFill.h"

#include <gtest/gtest.h>

#include <cstring>

// Every fill must write exactly its count from its start, whatever the alignment.
TEST(MemFill, Fill16WritesExactlyCountWordsAtAnyAlignment)
{
    for (Uint32 start = 0; start < 2; ++start)
    {
        for (Uint32 count = 0; count < 10; ++count)
        {
            // Aligned to 4 bytes, so a fill from words[1] starts halfway into a 32-bit unit and
            // one from words[2] on its boundary. The longest fill ends at word 10, leaving guard
            // words behind it.
            alignas(4) Uint16 words[16];
            for (Uint16& word : words)
            {
                word = 0xEEEE;
            }
            PXFill16(words + 1 + start, 0x1234, count);
            for (Uint32 i = 0; i < 16; ++i)
            {
                const bool inside = i >= 1 + start && i < 1 + start + count;
                EXPECT_EQ(words[i], inside ? 0x1234 : 0xEEEE)
                    << "start " << start << " count " << count << " word " << i;
            }
        }
    }
}

TEST(MemFill, MemSet32AndMemSetWriteExactlyCount)
{
    // The count means words for PXMemSet32 and bytes for PXMemSet; with 5, elements 1 to 5 change
    // and 0, 6 and 7 stay zero.
    for (Uint32 count : {0u, 1u, 5u})
    {
        Uint32 words[8] = {};
        PXMemSet32(words + 1, 0xDEADBEEF, count);
        for (Uint32 i = 0; i < 8; ++i)
        {
            EXPECT_EQ(words[i], i >= 1 && i < 1 + count ? 0xDEADBEEFu : 0u) << count << " " << i;
        }

        Uint8 bytes[8] = {};
        PXMemSet(bytes + 1, 0xAB, count);
        for (Uint32 i = 0; i < 8; ++i)
        {
            EXPECT_EQ(bytes[i], i >= 1 && i < 1 + count ? 0xAB : 0) << count << " " << i;
        }
    }
}
