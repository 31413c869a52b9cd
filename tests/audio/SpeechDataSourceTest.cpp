/*
 * Tests the speech data source from stored resource bytes to decoded 16-bit samples. Frames are
 * built bit by bit, wrapped in a header and put into a test segment, where a source finds them by
 * resource key. The samples come out through Read, which decodes on demand, or through Lock, which
 * decodes the whole sound into one block. Each frame starts with a recognisable sample, so the
 * first value at a frame's start tells which frame was decoded. The last test checks which kind of
 * source the creator chooses for given bytes.
 */
#include "audio/engine/cSndResourceDataSourceCreator.h"
#include "audio/engine/cSndSpeechResourceDataSource.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/audio/SpeechStreams.h"
#include "tests/audio/XAImages.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Put and Source must use the same type, or the source's key would not match the stored resource.
constexpr Uint32 kSpeechSoundType = 0x2026960b;
// Four subframes of 108 samples make 432 samples, at two bytes each.
constexpr Uint32 kFrameBytes = 864;

const sSpeechSubframe kSilence{0, 0, 0, SpeechCodedZeros(108)};

// A frame whose coefficients are all 0, so that its output is its excitation: its first
// sample is the code given (at amplitude gain[0]), the rest silence.
void SpeechMarkedFrame(cSpeechBits& bits, const std::string& code, Uint32 state)
{
    // The code stands for one sample and 107 zeros complete the subframe's 108. The state is the
    // one the code leaves behind, because the zeros after it must be written in that state's
    // codes: "1101" needs state 1, "10" and "01" need state 0.
    SpeechFrame(bits, SpeechFlatIndexes(0),
                {{0, 0, 0, code + SpeechCodedZeros(107, state)}, kSilence, kSilence, kSilence});
}

// Copies the bytes rather than casting the pointer, which keeps alignment and aliasing rules. An
// odd last byte is dropped by the division.
std::vector<Sint16> SpeechSamples(const std::vector<Uint8>& bytes)
{
    std::vector<Sint16> samples(bytes.size() / 2);
    // An empty vector may give a null data pointer, which memcpy must not receive even for a size
    // of 0.
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Sets up a framework with a resource manager and one segment held in memory. A source is given
// only a key, so it depends on this global framework to reach its bytes.
class SpeechSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(mpManager));
        ASSERT_TRUE(mpManager->AddSegment(mpSegment));
    }
    // Undoes SetUp in reverse order. The global pointer is cleared last, because mFrameWork is a
    // member and would leave it dangling once the fixture is destroyed.
    void TearDown() override
    {
        mpManager->Shutdown();
        mFrameWork.RemoveSystemService(mpManager);
        KWSetFrameWork(nullptr);
    }
    void Put(Uint32 group, Uint32 instance, const std::string& bytes)
    {
        mpSegment->Put({kSpeechSoundType, group, instance}, cBytes(bytes.begin(), bytes.end()));
    }
    cKWRefPtr<cSndSpeechResourceDataSource> Source(const std::string& bytes)
    {
        // Each call stores under the same key, so a later call within one test puts new bytes in
        // place of the earlier ones. The returned source is not open yet.
        Put(1, 1, bytes);
        cKWRefPtr<cSndSpeechResourceDataSource> source(new cSndSpeechResourceDataSource());
        source->SetResourceKey({kSpeechSoundType, 1, 1});
        return source;
    }
    // Reads count bytes into a buffer first filled with 0xAA.
    std::vector<Uint8> Read(cISndDataSource& source, Uint32 count, Uint32& got)
    {
        // The filler differs from silence, so a zero found afterwards was written by Read and not
        // left over from the buffer.
        std::vector<Uint8> bytes(count, 0xaa);
        got = source.Read(bytes.data(), count);
        return bytes;
    }

    // Declared before the two references, so it is destroyed after them.
    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWPersistResourceManager> mpManager{new cKWPersistResourceManager};
    cKWRefPtr<cTestSegment> mpSegment{new cTestSegment(1)};
};

// Three frames starting 8, 16 and -8.
std::string SpeechThreeFrames()
{
    cSpeechBits bits = SpeechStream(false);
    SpeechMarkedFrame(bits, "10", 0);
    // Gain[0] is 8 in this stream, and the codes mean +1, +2 and -1, hence 8, 16 and -8.
    SpeechMarkedFrame(bits, "1101", 1);
    SpeechMarkedFrame(bits, "01", 0);
    return bits.Bytes();
}
} // namespace

// Validity concerns the header alone, while opening also needs the start of a stream. That is why
// an image with a good header and no stream is valid and still fails to open.
TEST_F(SpeechSourceTest, TheHeaderNeedsItsTagAFormatOfTwentyBytesAndARecord)
{
    const std::string stream = SpeechThreeFrames();
    struct sCase
    {
        const char* name;
        std::string bytes;
        bool valid;
        bool opens;
    };
    const sCase cases[] = {
        {"good", SpeechImage(stream, 3 * kFrameBytes), true, true},
        {"other tag", SpeechImage(stream, 100, 20, "UTM1"), false, false},
        {"format of 18", SpeechImage(stream, 100, 18), false, false},
        {"cut inside the header", SpeechImage("", 100).substr(0, 31), false, false},
        {"no stream", SpeechImage("", 100), true, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto source = Source(c.bytes);
        EXPECT_EQ(source->IsValid(), c.valid);
        EXPECT_FALSE(source->IsOpen());
        EXPECT_EQ(source->Open(), c.opens);
        EXPECT_EQ(source->IsOpen(), c.opens);
    }
    auto source = Source(SpeechImage(stream, 3 * kFrameBytes));
    ASSERT_TRUE(source->Open());
    EXPECT_EQ(source->GetDataSize(), 3 * kFrameBytes);
    EXPECT_EQ(source->GetFormat()->formatTag, 0x55) << "as stored";
    EXPECT_EQ(source->GetFormat()->extraSize, 7);
    EXPECT_EQ(source->GetFormat()->samplesPerSecond, 22050u);
    // 99 is neither a whole sample nor a whole frame: the position is a plain counter that returns
    // what was set.
    ASSERT_TRUE(source->SetPosition(99));
    EXPECT_EQ(source->GetPosition(), 99u);
}

// 1000 bytes are 500 samples: the first frame's 432 and 68 of the second. The remaining 364 are
// not kept for the next call, which begins with the third frame. A caller that wants unbroken
// sound must therefore ask for multiples of 864 bytes.
TEST_F(SpeechSourceTest, ReadsDecodeWholeFramesAndDropWhatTheRequestLeaves)
{
    auto source = Source(SpeechImage(SpeechThreeFrames(), 3 * kFrameBytes));
    ASSERT_TRUE(source->Open());
    Uint32 got = 0;
    const std::vector<Sint16> first = SpeechSamples(Read(*source, 1000, got));
    ASSERT_EQ(got, 1000u);
    EXPECT_EQ(first[0], 8);
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[432], 16) << "the second frame";
    EXPECT_EQ(first[499], 0);
    const std::vector<Sint16> next = SpeechSamples(Read(*source, 4, got));
    ASSERT_EQ(got, 4u);
    EXPECT_EQ(next[0], -8) << "364 samples of the second frame were dropped";
    EXPECT_EQ(source->GetPosition(), 0u) << "reads leave the counter alone";

    ASSERT_TRUE(source->Rewind());
    EXPECT_EQ(SpeechSamples(Read(*source, 2, got))[0], 8) << "from the start again";
}

TEST_F(SpeechSourceTest, AnOutOfRangeSampleSilencesItsRequestAndEndsTheSound)
{
    // Base gain 128; gain[63] = 128 x 1.04^63 = 1513 times a large value of 22 leaves 16 bits.
    cSpeechBits bits = SpeechStream(false, 0, 15, 0);
    SpeechMarkedFrame(bits, "10", 0);
    // The large value is 7 plus the 15 ones after its prefix, so 22, and the last 1 makes it
    // positive. It stands at sample 100 of the second frame, with 100 zeros before it and 7 after
    // it to fill the 108.
    SpeechFrame(bits, SpeechFlatIndexes(0),
                {{0, 0, 63,
                  SpeechCodedZeros(100) + "11111110" + std::string(15, '1') + "0" + "1" +
                      SpeechCodedZeros(7, 1)},
                 kSilence,
                 kSilence,
                 kSilence});
    // A good frame follows, so the end reported below comes from the bad sample and not from
    // running out of data.
    SpeechMarkedFrame(bits, "10", 0);
    auto source = Source(SpeechImage(bits.Bytes(), 3 * kFrameBytes));
    ASSERT_TRUE(source->Open());
    Uint32 got = 0;
    const std::vector<Uint8> request = Read(*source, 2000, got);
    // One whole frame and 100 samples of two bytes. The count still covers them although their
    // contents are zeroed with the rest, so it is no measure of audible sound.
    EXPECT_EQ(got, kFrameBytes + 200) << "the bytes written before the sample";
    EXPECT_EQ(std::count(request.begin(), request.end(), 0), 2000) << "all of it silenced";
    EXPECT_TRUE(source->HasEnded());
    const std::vector<Uint8> after = Read(*source, 10, got);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(std::count(after.begin(), after.end(), 0), 10);
}

TEST_F(SpeechSourceTest, TheSoundEndsWhereItsDataEndsKeepingWhatWasDecoded)
{
    cSpeechBits bits = SpeechStream(false);
    SpeechMarkedFrame(bits, "10", 0);
    bits.Field(5, 6); // the start of a frame that is not there
    // The header promises ten frames while the stream holds one and six stray bits.
    auto source = Source(SpeechImage(bits.Bytes(), 10 * kFrameBytes));
    ASSERT_TRUE(source->Open());
    Uint32 got = 0;
    const std::vector<Sint16> samples = SpeechSamples(Read(*source, 2000, got));
    EXPECT_EQ(got, kFrameBytes);
    EXPECT_EQ(samples[0], 8);
    EXPECT_TRUE(std::all_of(samples.begin() + 432, samples.end(), [](Sint16 s) { return !s; }));
    EXPECT_TRUE(source->HasEnded()) << "the header's decoded size does not keep it going";
    EXPECT_EQ(Read(*source, 2, got)[0], 0);
    EXPECT_EQ(got, 0u);
}

// Lock opens the source, decodes as many bytes as the header states and closes it again. Later
// locks return the same block and are counted, and the block stays readable until the last one
// ends. Close on a locked source takes away one lock, as Unlock does.
TEST_F(SpeechSourceTest, LocksHoldTheDecodedSoundBeyondTheSource)
{
    const std::string stream = SpeechThreeFrames();
    // One frame more than the stream holds: the block's end is silence.
    auto source = Source(SpeechImage(stream, 4 * kFrameBytes));
    void* block = nullptr;
    Uint32 size = 0;
    ASSERT_TRUE(source->Lock(&block, &size));
    ASSERT_EQ(size, 4 * kFrameBytes);
    const Sint16* samples = static_cast<const Sint16*>(block);
    EXPECT_EQ(samples[0], 8);
    EXPECT_EQ(samples[432], 16);
    EXPECT_EQ(samples[864], -8);
    EXPECT_TRUE(std::all_of(samples + 1296, samples + 1728, [](Sint16 s) { return !s; }));
    EXPECT_FALSE(source->IsOpen()) << "closed once the block is full";
    EXPECT_EQ(source->GetDataSize(), 4 * kFrameBytes);

    void* again = nullptr;
    // The size may be left out by passing null.
    ASSERT_TRUE(source->Lock(&again, nullptr));
    EXPECT_EQ(again, block);
    EXPECT_TRUE(source->Close()) << "ends one lock";
    EXPECT_TRUE(source->IsLocked());
    EXPECT_EQ(samples[864], -8);
    EXPECT_TRUE(source->Unlock());
    EXPECT_FALSE(source->IsLocked());

    // A header's odd size: the byte past the last whole sample is silence, and the lock ends.
    auto odd = Source(SpeechImage(stream, 2 * kFrameBytes + 3));
    // 1731 bytes hold 865 whole samples, the last being the third frame's first, and one byte over
    // at offset 1730.
    ASSERT_TRUE(odd->Lock(&block, &size));
    ASSERT_EQ(size, 2 * kFrameBytes + 3);
    const Uint8* bytes = static_cast<const Uint8*>(block);
    EXPECT_EQ(static_cast<const Sint16*>(block)[864], -8);
    EXPECT_EQ(bytes[2 * kFrameBytes + 2], 0);
    EXPECT_TRUE(odd->Unlock());

    // Three frames take at least 3 x 136 bits: no stream this short makes a gigabyte.
    auto liar = Source(SpeechImage(stream, 0x40000000));
    // The size must be checked against the stream's length before memory is taken, and the refusal
    // must not leave a lock counted.
    EXPECT_FALSE(liar->Lock(&block, &size));
    EXPECT_FALSE(liar->IsLocked());
}

// One resource can satisfy more than one format's check, so the order in which the creator tries
// them decides the result. The first sample read, 3 or 8, confirms that the chosen source also
// decodes its own data.
TEST_F(SpeechSourceTest, TheResourceCreatorTriesXAThenSpeechBeforeWave)
{
    cKWRefPtr<cSndResourceDataSourceCreator> creator(new cSndResourceDataSourceCreator());
    // This names the group 1 under which both resources are put.
    creator->AddGroup(0, cPXString("1"));
    // An XA stream whose bytes also hold the chunks a WAVE scan would find.
    std::string xa = XAImage({XAMonoBlock(0x0c, {3})});
    xa.resize(64, '\0');
    xa += WaveImage({{"fmt ", WaveFormatBody(16)}, {"data", WaveCountingData(10)}}, false);
    Put(1, 10, xa);
    Put(1, 11, SpeechImage(SpeechThreeFrames(), 3 * kFrameBytes));

    cISndDataSource* source = nullptr;
    ASSERT_TRUE(
        creator->CreateDataSource(10, 0, 0, kSndDataSourceIID, reinterpret_cast<void**>(&source)));
    EXPECT_EQ(source->GetDataSize(), 56u) << "read as XA, not as the WAVE it also holds";
    ASSERT_TRUE(source->Open());
    Sint16 sample = 0;
    EXPECT_EQ(source->Read(&sample, 2), 2u);
    EXPECT_EQ(sample, 3);
    // CreateDataSource hands over a reference in a raw pointer, so it must be released before the
    // pointer is reused for the second source.
    source->Release();

    ASSERT_TRUE(
        creator->CreateDataSource(11, 0, 0, kSndDataSourceIID, reinterpret_cast<void**>(&source)));
    EXPECT_EQ(source->GetFormat()->formatTag, 0x55) << "the speech source's stored format";
    ASSERT_TRUE(source->Open());
    EXPECT_EQ(source->Read(&sample, 2), 2u);
    EXPECT_EQ(sample, 8);
    source->Release();
}
