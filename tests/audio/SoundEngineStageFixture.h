#pragma once

// A heap of the engine's own over a block the test owns, and a source stage that hands out a
// list of values and counts what it was asked for.

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineStages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Hands out its values, then zeros, or its end when endAtLast; counts what it was asked for.
struct SndListSource : SndStage
{
    std::vector<float> values;
    std::size_t at = 0;
    Sint32 pulled = 0;
    Sint32 largest = 0; // the largest request
    bool endAtLast = false;
    static Sint32 Process(SndStage* stage, Sint32 count, float*, float* out, Uint8)
    {
        SndListSource& source = *static_cast<SndListSource*>(stage);
        source.largest = std::max(source.largest, count);
        if (source.endAtLast && source.at >= source.values.size())
            return -1;
        for (Sint32 i = 0; i < count; ++i, ++source.at)
            out[i] = source.at < source.values.size() ? source.values[source.at] : 0.0f;
        source.pulled += count;
        return count;
    }
    explicit SndListSource(std::vector<float> list = {}) : values(std::move(list))
    {
        process = Process;
        order = kSndOrderDecoder;
        embedded = 1;
    }
};

// 0, 1, 2, ... count - 1.
inline std::vector<float> SndRamp(Sint32 count)
{
    std::vector<float> values(count);
    for (Sint32 i = 0; i < count; ++i)
        values[i] = static_cast<float>(i);
    return values;
}

class SoundEngineStageHeapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBlock.assign(200000, 0);
        SoundEngineHeapLayOver(mBlock.data(), static_cast<Uint32>(mBlock.size()));
        mBaseline = SoundEngineHeapBlockCount();
    }
    void TearDown() override { gSoundEngine.heap = nullptr; }

    // Every stage a test made went back to the heap.
    void ExpectHeapEmpty() { EXPECT_EQ(SoundEngineHeapBlockCount(), mBaseline); }

    std::vector<Uint8> mBlock;
    Uint32 mBaseline = 0;
};
