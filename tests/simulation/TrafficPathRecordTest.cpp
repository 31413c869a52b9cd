/*
 * Checks the packed form of a route in both directions: the iterator against bytes written by
 * hand, the writer against the bytes it should make, and then the two together on random routes. A
 * route starts with a whole step giving code, x and z, and unit steps of unchanged code can follow
 * as runs of two-bit directions. Damaged records must end quietly at the last step that can be
 * read.
 */
#include "simulation/traffic/cVYRPathIterator.h"
#include "simulation/traffic/cVYRPathRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{

// A step as the iterator reports it. relative is 1 for a step that came out of a run, and 0xff
// stands for a missing entry side or exit direction at the ends of the route.
struct sRecordStep
{
    Sint32 x;
    Sint32 z;
    Uint8 code;
    Uint8 nextCode;
    Uint8 entrySide;
    Uint8 exitDirection;
    Uint8 relative;
};

std::vector<sRecordStep> RecordRead(const std::vector<Uint8>& record)
{
    std::vector<sRecordStep> steps;
    cVYRPathIterator it;
    it.Begin(record);
    cVYRPathStep step;
    // The limit keeps a reader that does not stop on a bad record from filling memory.
    while (it.Next(step) && steps.size() < 4096)
        steps.push_back({step.x, step.z, step.code, step.nextCode, step.entrySide,
                         step.exitDirection, step.relative});
    return steps;
}

// Steps are compared as text so that a failure prints both routes in readable form.
std::string RecordText(const std::vector<sRecordStep>& steps)
{
    std::string text;
    for (const sRecordStep& s : steps)
        text += "(" + std::to_string(s.x) + "," + std::to_string(s.z) + " c" +
                std::to_string(s.code) + ">" + std::to_string(s.nextCode) + " in" +
                std::to_string(s.entrySide) + " out" + std::to_string(s.exitDirection) + " r" +
                std::to_string(s.relative) + ")";
    return text;
}

} // namespace

TEST(TrafficPathRecord, RecordsReadAsTheirSteps)
{
    const Uint8 kEnd = 0xff;
    struct sCase
    {
        const char* what;
        // A whole step is three bytes: code, x, z, with the code in the low six bits. After the
        // first step, 0x40 marks a run: a count byte, then directions packed four to a byte,
        // lowest bits first. The first step is read as whole even with that bit set, as in 0xC5,
        // 3, 4, which is code 5 at (3, 4).
        std::vector<Uint8> record;
        // The last step has no successor and repeats its own code as nextCode. From (10, 10) to
        // (13, 5) the z difference of -5 outweighs 3 in x, so the exit is 1 and the next entry
        // side 3.
        std::vector<sRecordStep> steps;
    };
    // In the five-step case 0xFA holds 2, 2, 3, 3 and the low bits of 0xFC hold 0: twice +x, twice
    // +z, then -x, ending at (1, 2). Where the second direction byte is missing, the four steps of
    // the first are still read.
    const sCase cases[] = {
        {"empty", {}, {}},
        {"a lone absolute step", {0xC5, 3, 4}, {{3, 4, 5, 5, kEnd, kEnd, 0}}},
        {"five steps in two direction bytes, the second's upper bits unread",
         {1, 0, 0, 0x41, 5, 0xFA, 0xFC},
         {{0, 0, 1, 1, kEnd, 2, 0},
          {1, 0, 1, 1, 0, 2, 1},
          {2, 0, 1, 1, 0, 3, 1},
          {2, 1, 1, 1, 1, 3, 1},
          {2, 2, 1, 1, 1, 0, 1},
          {1, 2, 1, 1, 2, kEnd, 1}}},
        {"an absolute step to the same cell",
         {0, 2, 2, 7, 2, 2},
         {{2, 2, 0, 7, kEnd, 3, 0}, {2, 2, 7, 7, 1, kEnd, 0}}},
        {"jumps keep the longer axis, dz on a tie",
         {0, 10, 10, 0, 13, 5, 0, 18, 0},
         {{10, 10, 0, 0, kEnd, 1, 0}, {13, 5, 0, 0, 3, 1, 0}, {18, 0, 0, 0, 3, kEnd, 0}}},
        {"a code change after a run",
         {2, 5, 5, 0x42, 1, 0x02, 3, 9, 5},
         {{5, 5, 2, 2, kEnd, 2, 0}, {6, 5, 2, 3, 0, 2, 1}, {9, 5, 3, 3, 0, kEnd, 0}}},
        // Cut or corrupt records end at the last whole step.
        {"a first step cut short", {1, 0}, {}},
        {"a run header without its count", {1, 4, 4, 0x41}, {{4, 4, 1, 1, kEnd, kEnd, 0}}},
        {"a run of no steps", {1, 4, 4, 0x41, 0, 0xFF, 2, 9, 9}, {{4, 4, 1, 1, kEnd, kEnd, 0}}},
        {"a run missing its second direction byte",
         {1, 0, 0, 0x41, 6, 0xAA},
         {{0, 0, 1, 1, kEnd, 2, 0},
          {1, 0, 1, 1, 0, 2, 1},
          {2, 0, 1, 1, 0, 2, 1},
          {3, 0, 1, 1, 0, 2, 1},
          {4, 0, 1, 1, 0, kEnd, 1}}},
        {"an absolute step cut short", {1, 0, 0, 2, 5}, {{0, 0, 1, 1, kEnd, kEnd, 0}}},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(RecordText(RecordRead(c.record)), RecordText(c.steps)) << c.what;
}

TEST(TrafficPathRecord, WrittenRunsCloseAtTheirLimitAndOnAnyOtherStep)
{
    struct sAdd
    {
        Sint32 x;
        Sint32 z;
        Uint8 code;
        bool flag;
    };
    struct sCase
    {
        const char* what;
        std::vector<sAdd> adds;
        std::vector<Uint8> record;
    };
    std::vector<sAdd> long_run{{0, 0, 1, false}};
    // Steps 1 to 199 go along x to (199, 0), and the other 57 along z to (199, 57).
    for (Sint32 i = 1; i <= 256; ++i)
        long_run.push_back({i < 200 ? i : 199, i < 200 ? 0 : i - 199, 1, false});
    // 255 is the largest count that one byte can hold, so the 256th step needs a new run.
    std::vector<Uint8> long_record{1, 0, 0, 0x41, 255};
    for (Sint32 i = 0; i < 64; ++i)
    {
        // 199 steps of +x (code 2), then 56 of +z (code 3) fill the first run.
        Uint8 packed = 0;
        for (Sint32 j = 0; j < 4; ++j)
        {
            const Sint32 n = 4 * i + j;
            // 64 bytes have room for 256 directions. The last slot is unused and stays 0.
            if (n < 255)
                packed = static_cast<Uint8>(packed | (n < 199 ? 2 : 3) << (2 * j));
        }
        long_record.push_back(packed);
    }
    long_record.insert(long_record.end(), {0x41, 1, 3});
    // Code 0x45 is written as 5, since the two upper bits are marks and not part of the code. The
    // move to (1, 2) becomes the run 0x40, 1, 3. The jump to (4, 2) is a whole step with 0x80 for
    // its flag.
    const sCase cases[] = {
        {"nothing", {}, {}},
        {"one step, whose flag is never kept", {{7, 8, 0x45, true}}, {5, 7, 8}},
        {"255 unit steps and one more", long_run, long_record},
        {"a jump and a repeated cell are whole steps, flagged when asked",
         {{1, 1, 0, false}, {1, 2, 0, false}, {4, 2, 0, true}, {4, 2, 0, false}},
         {0, 1, 1, 0x40, 1, 3, 0x80, 4, 2, 0, 4, 2}},
        {"another code is a whole step",
         {{1, 1, 1, false}, {2, 1, 6, false}, {3, 1, 6, false}},
         {1, 1, 1, 6, 2, 1, 0x46, 1, 2}},
    };
    for (const sCase& c : cases)
    {
        std::vector<Uint8> record;
        {
            // The writer goes out of scope before the record is compared, so a run still open
            // after the last Add is finished by then.
            cVYRPathRecordWriter writer(record);
            for (const sAdd& add : c.adds)
                writer.Add(add.x, add.z, add.code, add.flag);
        }
        EXPECT_EQ(record, c.record) << c.what;
    }
}

TEST(TrafficPathRecord, RandomRoutesReadBackStepForStep)
{
    std::mt19937 random(81);
    for (int route = 0; route < 50; ++route)
    {
        struct sAdd
        {
            Sint32 x, z;
            Uint8 code;
            bool flag;
        };
        std::vector<sAdd> adds;
        // Positions stay within 0 to 255 and codes within 0 to 63, the ranges that a byte and six
        // bits can hold.
        Sint32 x = static_cast<Sint32>(random() % 256);
        Sint32 z = static_cast<Sint32>(random() % 256);
        Uint8 code = static_cast<Uint8>(random() % 64);
        const int length = 1 + static_cast<int>(random() % 600);
        for (int i = 0; i < length; ++i)
        {
            // Of twenty rolls, 0 changes the code and then steps on, 1 jumps, 2 stays on the same
            // cell and the rest are unit steps. A step against the edge is clamped and repeats the
            // cell as well.
            const Uint32 roll = random() % 20;
            if (roll == 0)
                code = static_cast<Uint8>(random() % 64);
            if (roll == 1)
            {
                x = static_cast<Sint32>(random() % 256);
                z = static_cast<Sint32>(random() % 256);
            }
            else if (i > 0 && roll != 2)
            {
                const Uint32 d = random() % 4;
                x = std::clamp(x + (d == 0 ? -1 : d == 2 ? 1 : 0), 0, 255);
                z = std::clamp(z + (d == 1 ? -1 : d == 3 ? 1 : 0), 0, 255);
            }
            adds.push_back({x, z, code, random() % 2 == 0});
        }
        std::vector<Uint8> record;
        {
            cVYRPathRecordWriter writer(record);
            for (const sAdd& add : adds)
                writer.Add(add.x, add.z, add.code, add.flag);
        }
        cVYRPathIterator it;
        it.Begin(record);
        cVYRPathStep step;
        for (size_t i = 0; i < adds.size(); ++i)
        {
            ASSERT_TRUE(it.Next(step)) << "route " << route << " step " << i;
            EXPECT_EQ(step.x, adds[i].x);
            EXPECT_EQ(step.z, adds[i].z);
            EXPECT_EQ(step.code, adds[i].code);
            EXPECT_EQ(step.nextCode, i + 1 < adds.size() ? adds[i + 1].code : adds[i].code);
            // This is checked one way: a flag read back must have been asked for, and not on the
            // first step. One asked for but not read back is accepted.
            if (step.flag)
                EXPECT_TRUE(adds[i].flag && i > 0);
        }
        // No step may be left over, such as one made from the unused bits of a last direction
        // byte.
        EXPECT_FALSE(it.Next(step)) << "route " << route;
    }
}
