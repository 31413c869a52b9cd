#include "resdb/KWSpareRooms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace
{

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

std::vector<Uint8> Filled(std::size_t size, Uint8 value = 0x5a)
{
    return std::vector<Uint8>(size, value);
}

// Each case starts with no rooms kept: a thread of its own keeps its own.
void OnFreshThread(void (*body)())
{
    std::thread(body).join();
}

} // namespace

// A taken room is the memory a released buffer had, holding the used bytes, then zeros where the
// earlier owner's bytes were.
TEST(SpareRooms, ATakenRoomHoldsTheUsedBytesThenZeros)
{
    OnFreshThread(
        []
        {
            std::vector<Uint8> released = Filled(256 * kKiB);
            const Uint8* memory = released.data();
            KWKeepSpareRoom(released);
            EXPECT_TRUE(released.empty());
            std::vector<Uint8> buffer = {'a', 'b', 'c', 0, 0};
            ASSERT_TRUE(KWTakeSpareRoom(buffer, 3, 100 * kKiB));
            EXPECT_EQ(buffer.data(), memory);
            ASSERT_EQ(buffer.size(), 100 * kKiB);
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "abc");
            EXPECT_EQ(std::count(buffer.begin() + 3, buffer.end(), 0), 100 * kKiB - 3);
            // The room is gone until it comes back.
            std::vector<Uint8> other;
            EXPECT_FALSE(KWTakeSpareRoom(other, 0, 100 * kKiB));
        });
}

// Which rooms are kept and which is taken: small buffers and small sizes are left to the
// allocator, the smallest room that fits is taken, and a thread keeps at most eight rooms and
// four megabytes, the smaller ones making way for a larger one.
TEST(SpareRooms, KeepsAndTakesWithinItsLimits)
{
    struct sCase
    {
        const char* name;
        std::vector<std::size_t> kept;
        std::size_t take;
        std::size_t expected; // capacity of the room taken, 0 for none
    };
    static const sCase cases[] = {
        {"nothing kept", {}, 64 * kKiB, 0},
        {"a small buffer is not kept", {64 * kKiB - 1}, 64 * kKiB - 1, 0},
        {"a small size takes no room", {1 * kMiB}, 64 * kKiB - 1, 0},
        {"the smallest that fits", {1 * kMiB, 128 * kKiB, 512 * kKiB}, 200 * kKiB, 512 * kKiB},
        {"an exact fit", {128 * kKiB, 64 * kKiB}, 64 * kKiB, 64 * kKiB},
        {"none fits", {128 * kKiB, 256 * kKiB}, 257 * kKiB, 0},
        {"too large to keep", {4 * kMiB + 1}, 65 * kKiB, 0},
        {"a ninth room takes the smallest's place",
         {65 * kKiB, 66 * kKiB, 67 * kKiB, 68 * kKiB, 69 * kKiB, 70 * kKiB, 71 * kKiB, 72 * kKiB,
          200 * kKiB},
         65 * kKiB, 66 * kKiB},
        {"a ninth smaller than all is not kept",
         {66 * kKiB, 67 * kKiB, 68 * kKiB, 69 * kKiB, 70 * kKiB, 71 * kKiB, 72 * kKiB, 73 * kKiB,
          65 * kKiB},
         65 * kKiB, 66 * kKiB},
        {"past four megabytes a smaller one is not kept", {2 * kMiB, 2 * kMiB, 1 * kMiB}, 1 * kMiB,
         2 * kMiB},
        {"a larger one pushes out as many as it must", {2 * kMiB, 2 * kMiB, 3 * kMiB}, 1 * kMiB,
         3 * kMiB},
    };
    static const sCase* current = nullptr;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        current = &c;
        OnFreshThread(
            []
            {
                for (std::size_t size : current->kept)
                {
                    std::vector<Uint8> buffer = Filled(size);
                    KWKeepSpareRoom(buffer);
                    // What is not kept stays with its owner.
                    if (size < 64 * kKiB || size > 4 * kMiB)
                        EXPECT_EQ(buffer.size(), size);
                }
                std::vector<Uint8> buffer;
                const bool taken = KWTakeSpareRoom(buffer, 0, current->take);
                EXPECT_EQ(taken, current->expected != 0);
                if (taken)
                {
                    EXPECT_EQ(buffer.capacity(), current->expected);
                    EXPECT_EQ(buffer.size(), current->take);
                }
            });
    }
}
