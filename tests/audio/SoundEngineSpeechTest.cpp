/*
 * Decodes a small hand-built speech stream through the engine's codec 4 reader and compares single
 * samples with the pulses coded into it. SpeechTwoFrames makes the stream, Reader opens a decoder
 * stage on it and Pull asks that stage for samples. The tests finish by comparing the heap's block
 * count with mBaseline, so a reader that is not fully released makes them fail.
 */
#include "audio/soundengine/SoundEngineSpeech.h"
#include "audio/soundengine/SoundEngineOutput.h"
#include "audio/soundengine/SoundEngineState.h"
#include "tests/audio/SoundEngineStageFixture.h"
#include "tests/audio/SpeechStreams.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const sSpeechSubframe kEngineSilence{0, 0, 0, SpeechCodedZeros(108)};

// Two frames with every coefficient 0: their output is their excitation, 8 at the first sample
// and -8 at sample 432 + 5.
std::vector<Uint8> SpeechTwoFrames(bool second = true)
{
    // A subframe codes 108 samples and a frame has four, 432 in all. The pulse takes one place
    // among the zeros: 1 + 107 in the first frame, 5 + 1 + 102 in the second.
    cSpeechBits bits = SpeechStream(false);
    SpeechFrame(
        bits, SpeechFlatIndexes(0),
        {{0, 0, 0, "10" + SpeechCodedZeros(107)}, kEngineSilence, kEngineSilence, kEngineSilence});
    if (second)
        SpeechFrame(bits, SpeechFlatIndexes(0),
                    {{0, 0, 0, SpeechCodedZeros(5) + "01" + SpeechCodedZeros(102)},
                     kEngineSilence,
                     kEngineSilence,
                     kEngineSilence});
    return std::vector<Uint8>(bits.Bytes().begin(), bits.Bytes().end());
}

class SoundEngineSpeechTest : public SoundEngineStageHeapTest
{
protected:
    void SetUp() override
    {
        SoundEngineStageHeapTest::SetUp();
        SoundEngineRegisterDecoders();
    }
    // The length is in samples, and bytes is how far the data may be read. The caller keeps the
    // data alive and releases the stage; mPosition belongs to the reader created last.
    SndStage* Reader(const std::vector<Uint8>& data, Uint32 length, Uint32 bytes)
    {
        SndDecoderParams params;
        params.data = data.data();
        params.dataBytes = bytes;
        params.length = length;
        params.codec = 4;
        return SoundEngineCreateDecoder(params, &mPosition);
    }
    static Sint32 Pull(SndStage* stage, Sint32 count, std::vector<float>& out)
    {
        // The filler is a value no test expects, so a sample the stage leaves unwritten cannot
        // pass for a zero.
        out.assign(count, -12345.0f);
        return stage->process(stage, count, nullptr, out.data(), 0);
    }

    tSndStagePosition mPosition = nullptr;
};
} // namespace

TEST_F(SoundEngineSpeechTest, TheOneShotReaderGivesFloatFramesThenZerosThenItsEnd)
{
    EXPECT_EQ(SoundEngineDecoderSlot(4, false, false), 9);
    EXPECT_TRUE(SoundEngineHasDecoder(9));
    EXPECT_FALSE(SoundEngineHasDecoder(10)) << "no looping speech";
    const std::vector<Uint8> data = SpeechTwoFrames();
    SndStage* reader = Reader(data, 500, Uint32(data.size()));
    ASSERT_NE(reader, nullptr);
    std::vector<float> out;
    ASSERT_EQ(Pull(reader, 300, out), 300);
    EXPECT_EQ(out[0], 8.0f);
    EXPECT_EQ(out[1], 0.0f);
    ASSERT_EQ(Pull(reader, 300, out), 300);
    // Sample 437 is index 137 of the second request, which began at 300.
    EXPECT_EQ(out[432 + 5 - 300], -8.0f) << "the second frame, served across requests";
    EXPECT_EQ(out[199], 0.0f);
    EXPECT_EQ(out[200], 0.0f) << "zeros past the length of 500";
    EXPECT_EQ(out[299], 0.0f);
    // The second request returned 300 although only 200 samples were left. The position stops at
    // the length, and the end is reported by the next request.
    EXPECT_EQ(mPosition(reader), 500);
    EXPECT_EQ(Pull(reader, 10, out), -1);
    SoundEngineReleaseChain(reader);
    EXPECT_EQ(SoundEngineHeapBlockCount(), mBaseline);
}

TEST_F(SoundEngineSpeechTest, DataThatEndsEarlyEndsTheSoundAndUnknownEndsGetNoReader)
{
    // The length of 5000 is far more than the stream holds, so only the byte limit can end this
    // sound.
    const std::vector<Uint8> data = SpeechTwoFrames();
    // Only the first frame's bytes are readable.
    SndStage* reader = Reader(data, 5000, Uint32(SpeechTwoFrames(false).size()));
    ASSERT_NE(reader, nullptr);
    std::vector<float> out;
    ASSERT_EQ(Pull(reader, 1000, out), 1000);
    EXPECT_EQ(out[0], 8.0f);
    EXPECT_EQ(out[437], 0.0f) << "the second frame is not there";
    EXPECT_EQ(Pull(reader, 10, out), -1);
    SoundEngineReleaseChain(reader);

    EXPECT_EQ(Reader(data, 500, 0), nullptr) << "no bound to read within";
    EXPECT_EQ(SoundEngineHeapBlockCount(), mBaseline);
}

TEST_F(SoundEngineSpeechTest, HardwareSamplesDecodeThroughTheSameReader)
{
    const std::vector<Uint8> data = SpeechTwoFrames();
    SndHardwareSample& sample = gSoundEngine.hardwareSamples[7];
    sample = SndHardwareSample{};
    sample.data = data.data();
    sample.dataBytes = Uint32(data.size());
    // Two whole frames, 2 x 432.
    sample.length = 864;
    sample.codec = 4;
    std::vector<Sint16> pcm(864, 99);
    SoundEngineDecodeHardwareSample(7, pcm.data(), 864);
    EXPECT_EQ(pcm[0], 8);
    EXPECT_EQ(pcm[1], 0);
    EXPECT_EQ(pcm[437], -8);
    EXPECT_EQ(pcm[863], 0);
    // The slot is global and points into this test's local data, so it is emptied before that data
    // goes.
    sample = SndHardwareSample{};
    // Nothing is released here, so the decode call must have freed its own reader.
    EXPECT_EQ(SoundEngineHeapBlockCount(), mBaseline);
}
