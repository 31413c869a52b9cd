/*
 * Passes encoded blocks through the movie sound stream's ring with one thread decoding and another
 * reading, then checks the samples heard. Each block decodes to one repeated value, so a lost,
 * repeated or misplaced block shows.
 */
#include "ui/services/cKWMovieSoundStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

// The mixer drains the ring on its own thread while the movie decodes into it: every sample
// arrives once and in order.
TEST(MovieSoundThreads, TheMixerReadsWhatTheDecoderWritesInOrder)
{
    cKWMovieSoundStream stream;
    stream.ResetRing();
    constexpr Uint32 kBlocks = 4000;
    std::vector<Uint8> data;
    for (Uint32 b = 0; b < kBlocks; ++b)
    {
        data.push_back(0x0c);
        // Fourteen bytes hold 28 four-bit values, all equal to b % 8: block 3 is filled with 0x33
        // and must be heard as 28 samples of 3.
        data.insert(data.end(), 14, static_cast<Uint8>((b % 8) << 4 | (b % 8)));
    }
    std::atomic<bool> done{false};
    std::vector<Sint16> heard;
    std::thread mixer(
        [&]
        {
            Sint16 buffer[256];
            while (true)
            {
                // Read before the ring: if writing had already ended, an empty read proves the
                // ring drained. Read afterwards, it could miss samples written in between.
                const bool last = done.load();
                const Uint32 bytes = stream.ReadPCM(buffer, sizeof(buffer));
                heard.insert(heard.end(), buffer, buffer + bytes / 2);
                if (last && bytes == 0)
                    break;
            }
        });
    for (Uint32 b = 0; b < kBlocks; b += 100)
        while (!stream.DecodeMono(data.data() + b * 15, 100))
            std::this_thread::yield();
    done = true;
    mixer.join();
    ASSERT_GE(heard.size(), kBlocks * 28u);
    for (Uint32 i = 0; i < kBlocks * 28; i += 28)
        ASSERT_EQ(heard[i], static_cast<Sint16>((i / 28) % 8)) << i;
}

} // namespace
