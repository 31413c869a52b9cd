/*
 * Checks that the plain and streaming copy and fill routines leave identical memory, including the
 * bytes around the range written.
 */
#include "gfx/software/SWBulk.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Both forms over starts and lengths around the 16-byte blocks the streaming form writes.
TEST(SwBulk, StreamingAndPlainFormsWriteTheSameBytes)
{
    const SWBulkRoutines& plain = SWGetPlainBulkRoutines();
    const SWBulkRoutines& streaming = SWGetStreamingBulkRoutines();
    std::vector<Uint8> source(300);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<Uint8>(i * 7 + 3);
    for (std::size_t start : {0u, 1u, 4u, 15u, 16u, 17u})
        for (std::size_t length : {0u, 1u, 3u, 15u, 16u, 33u, 64u, 255u})
        {
            // The 0xEE filler makes a write before or after the range show up. The furthest end is
            // 17 + 255 = 272, inside the 300 bytes.
            std::vector<Uint8> a(300, 0xEE), b(300, 0xEE);
            plain.copyBytes(a.data() + start, source.data() + 5, length);
            streaming.copyBytes(b.data() + start, source.data() + 5, length);
            SWFinishBulk();
            EXPECT_EQ(a, b) << start << " " << length;

            std::vector<Uint32> c(80, 1), d(80, 1);
            const std::size_t count = length / 4;
            // Moves the start by 0 to 3 dwords, since a fill begins on a whole dword: a start of
            // 15 gives 3, or 12 bytes into a block.
            plain.fillDwords(c.data() + start % 4, 0xA1B2C3D4u, count);
            streaming.fillDwords(d.data() + start % 4, 0xA1B2C3D4u, count);
            SWFinishBulk();
            EXPECT_EQ(c, d) << start << " " << count;
        }
}

} // namespace
