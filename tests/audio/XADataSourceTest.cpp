/*
 * Runs small XA images through the resource source and the file source and compares the decoded
 * 16-bit samples. Resource() and File() store the same kind of image and return an unopened
 * source, which XADrain() reads to its end. A mono block decodes to 28 samples, or 56 bytes, and
 * the expected sizes follow from that. The two sources agree on header errors and unpredicted
 * samples but differ in predictor rounding and in what a position means, so those tests expect
 * different values from each. Reads advance the predictor history, so the order of calls matters.
 */
#include "audio/engine/cSndXAFileDataSource.h"
#include "audio/engine/cSndXAResourceDataSource.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/audio/XAImages.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr Uint32 kXASoundType = 0x2026960b;

std::vector<Sint16> XASamples(const Uint8* bytes, Uint32 count)
{
    std::vector<Sint16> samples(count / 2);
    // count is in bytes, and an odd last byte is dropped. The copy avoids reading Sint16 values
    // through a byte pointer that may not be aligned for them, and the check keeps a null pointer
    // from an empty vector out of memcpy.
    if (!samples.empty())
        std::memcpy(samples.data(), bytes, samples.size() * 2);
    return samples;
}

// Everything a source delivers, in reads of the given size.
std::vector<Sint16> XADrain(cISndDataSource& source, Uint32 chunk = 256)
{
    std::vector<Uint8> all;
    std::vector<Uint8> buffer(chunk);
    // Ends at the first read that returns 0. For a mono file source, chunk must be a multiple of
    // 4: one data byte decodes to two samples, 4 bytes, and the file source drops the sample that
    // a request leaves over.
    for (Uint32 got; (got = source.Read(buffer.data(), chunk)) != 0;)
        all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    return XASamples(all.data(), Uint32(all.size()));
}

std::vector<Sint16> XAFirst(const std::vector<Sint16>& samples, std::size_t count)
{
    // Returns fewer samples when there are not enough, so that a comparison fails instead of
    // reading past the end.
    return {samples.begin(), samples.begin() + std::min(count, samples.size())};
}

// Both sources over the same bytes: the resource through a real resource manager, the file in a
// folder of its own.
class XASourceTest : public cTestFolder
{
protected:
    void SetUp() override
    {
        // The folder is prepared first and removed last, around the life of the framework
        // services.
        cTestFolder::SetUp();
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(mpManager));
        ASSERT_TRUE(mpManager->AddSegment(mpSegment));
    }
    void TearDown() override
    {
        mpManager->Shutdown();
        mFrameWork.RemoveSystemService(mpManager);
        KWSetFrameWork(nullptr);
        cTestFolder::TearDown();
    }
    cKWRefPtr<cSndXAResourceDataSource> Resource(const std::string& bytes, Uint32 instance = 1)
    {
        // Calls with the same instance put their bytes under the same key. A test that needs two
        // records at once has to pass a second instance.
        const cKWPersistResourceKey key(kXASoundType, 1, instance);
        mpSegment->Put(key, cBytes(bytes.begin(), bytes.end()));
        cKWRefPtr<cSndXAResourceDataSource> source(new cSndXAResourceDataSource());
        source->SetResourceKey(key);
        return source;
    }
    cKWRefPtr<cSndXAFileDataSource> File(const std::string& bytes, const std::string& name = "a.xa")
    {
        WriteFile(name, bytes);
        cKWRefPtr<cSndXAFileDataSource> source(new cSndXAFileDataSource());
        source->SetFileName(PathOf(name).c_str());
        return source;
    }

    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWPersistResourceManager> mpManager{new cKWPersistResourceManager};
    cKWRefPtr<cTestSegment> mpSegment{new cTestSegment(1)};
};
} // namespace

TEST_F(XASourceTest, HeadersAreCheckedAndTheirFaultsNamed)
{
    struct sCase
    {
        const char* name;
        std::string bytes;
        bool opens;
        Uint32 error;
    };
    const std::string block = XAMonoBlock(0x0c);
    // Error 3 stands for a wrong tag or format tag, 4 for a header that ends too soon. The last
    // literal converts to a string only up to its first zero, so that image is just the two bytes
    // "XA".
    const sCase cases[] = {
        {"good", XAImage({block}), true, 0},
        {"other tag", XAHeader(56, 1, 1, "XB") + block, false, 3},
        {"format tag 2", XAHeader(56, 1, 2) + block, false, 3},
        {"format cut short", XAHeader(56).substr(0, 20), false, 4},
        {"tag cut short", "XA\0\0", false, 4},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto resource = Resource(c.bytes);
        EXPECT_EQ(resource->Open(), c.opens);
        EXPECT_EQ(resource->IsOpen(), c.opens);
        EXPECT_EQ(resource->GetLastError(), c.error);
        auto file = File(c.bytes);
        EXPECT_EQ(file->Open(), c.opens);
        EXPECT_EQ(file->IsOpen(), c.opens) << "a failed open leaves the file closed";
        EXPECT_EQ(file->GetLastError(), c.error);
    }
    auto missing = cKWRefPtr<cSndXAFileDataSource>(new cSndXAFileDataSource());
    missing->SetFileName(PathOf("none.xa").c_str());
    EXPECT_FALSE(missing->Open());
    // The numbers are not shared with the wave file source, which reports a missing file as 4;
    // here 4 is a truncated header.
    EXPECT_EQ(missing->GetLastError(), 1u);

    auto good = Resource(XAImage({block}));
    ASSERT_TRUE(good->Open());
    const cSndFormat* format = good->GetFormat();
    // The format describes the decoded output, 16-bit PCM, not the packed nibbles in the record.
    EXPECT_EQ(format->formatTag, 1);
    EXPECT_EQ(format->channels, 1);
    EXPECT_EQ(format->samplesPerSecond, 22050u);
    EXPECT_EQ(format->bitsPerSample, 16);
    EXPECT_EQ(format->extraSize, 0);
}

TEST_F(XASourceTest, NibblesDecodeThroughTheStepTable)
{
    struct sCase
    {
        Uint8 header;
        int high;
        int low;
        Sint16 first;
        Sint16 second;
    };
    // The low four bits of the header are the shift, and a sample is nibble x 4096 >> shift: for
    // 0x0b, 3 x 4096 >> 11 = 6. Shifts 13 to 15 break the formula: 7 x 4096 >> 13 would be 3, but
    // 0 is expected.
    const sCase cases[] = {
        {0x0c, 1, 7, 1, 7},           // shift 12: the nibble itself
        {0x0c, -8, -1, -8, -1},       // nibbles are signed
        {0x0b, 3, -2, 6, -4},         // shift 11 doubles
        {0x00, 7, -8, 28672, -32768}, // shift 0: times 4096
        {0x0d, 7, -8, 0, 0},          // shifts 13 to 15 give nothing
        {0x0f, 7, 1, 0, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(int(c.header));
        const std::string image = XAImage({XAMonoBlock(c.header, {c.high, c.low})});
        // The list needs one element type, so both sources are converted to the interface pointer.
        // It holds its references until the loop ends.
        for (cKWRefPtr<cISndDataSource> source :
             {cKWRefPtr<cISndDataSource>(Resource(image)), cKWRefPtr<cISndDataSource>(File(image))})
        {
            ASSERT_TRUE(source->Open());
            const std::vector<Sint16> samples = XADrain(*source);
            ASSERT_EQ(samples.size(), 28u);
            EXPECT_EQ(samples[0], c.first);
            EXPECT_EQ(samples[1], c.second);
            // The header's high four bits choose the predictor, and 0 means none, so a zero nibble
            // gives 0 whatever came before it.
            EXPECT_EQ(samples[2], 0);
        }
    }
}

// The block before ends on 8 with 0 before it; the second block predicts from that history.
TEST_F(XASourceTest, TheResourceKeepsFloatHistoryAndTheFileFlooredIntegers)
{
    std::vector<int> rising(28, 0);
    // The last nibble of the first block, doubled by shift 11, gives the 8 that the second block
    // starts from.
    rising[27] = 4;
    struct sCase
    {
        Uint8 header;
        std::vector<Sint16> resource;
        std::vector<Sint16> file;
    };
    // For 0x1c each sample is 0.9375 of the one before. The resource goes 7.5, 7.03, 6.59, 6.18
    // and rounds only what it delivers; the file floors at each step, 7, 6, 5, 4, and so drifts
    // further down.
    const sCase cases[] = {
        // 7.5 rounds to even 8 and stays 7.5; the file floors it to 7 and goes on from 7.
        {0x1c, {8, 7, 7, 6}, {7, 6, 5, 4}},
        // 14.375, then 14.375 x 1.796875 - 8 x 0.8125 = 19.33 against 14 x 1.796875 - 6.5.
        {0x2c, {14, 19, 23, 26}, {14, 18, 20, 21}},
        // Predictors past the four of the format predict nothing.
        {0x5c, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(int(c.header));
        const std::string image = XAImage({XAMonoBlock(0x0b, rising), XAMonoBlock(c.header)});
        auto resource = Resource(image);
        ASSERT_TRUE(resource->Open());
        const std::vector<Sint16> fromResource = XADrain(*resource);
        ASSERT_EQ(fromResource.size(), 56u);
        EXPECT_EQ(fromResource[27], 8);
        // Samples 28 to 31 open the second block. Its nibbles are all 0, so these values are pure
        // prediction.
        EXPECT_EQ(std::vector<Sint16>(fromResource.begin() + 28, fromResource.begin() + 32),
                  c.resource);
        auto file = File(image);
        ASSERT_TRUE(file->Open());
        const std::vector<Sint16> fromFile = XADrain(*file);
        ASSERT_EQ(fromFile.size(), 56u);
        EXPECT_EQ(std::vector<Sint16>(fromFile.begin() + 28, fromFile.begin() + 32), c.file);
    }
}

TEST_F(XASourceTest, StereoInterleavesLeftAndRight)
{
    // Each channel has its own header: the left nibbles come out as they are, the right ones
    // doubled, so -1, -2, -3 become -2, -4, -6. A swap of the channels or of their headers would
    // show.
    const std::string image = XAImage({XAStereoBlock(0x0c, 0x0b, {1, 2, 3}, {-1, -2, -3})}, 2);
    for (cKWRefPtr<cISndDataSource> source :
         {cKWRefPtr<cISndDataSource>(Resource(image)), cKWRefPtr<cISndDataSource>(File(image))})
    {
        ASSERT_TRUE(source->Open());
        // Reads of 8 bytes hold two stereo frames, so the 112 decoded bytes take 14 reads and
        // decoding has to resume inside the block.
        const std::vector<Sint16> samples = XADrain(*source, 8);
        ASSERT_EQ(samples.size(), 56u);
        EXPECT_EQ(XAFirst(samples, 8), (std::vector<Sint16>{1, -2, 2, -4, 3, -6, 0, 0}));
    }
}

TEST_F(XASourceTest, TheFileDecodesWholeDataBytesAndDropsWhatARequestLeaves)
{
    auto file = File(XAImage({XAMonoBlock(0x0c, {1, 2, 3, 4, 5, 6})}));
    ASSERT_TRUE(file->Open());
    Uint8 bytes[8] = {};
    // Three samples need two data bytes, 1 2 and 3 4. The 4 does not fit and is not kept, so the
    // next read starts at the third byte with 5.
    ASSERT_EQ(file->Read(bytes, 6), 6u);
    EXPECT_EQ(XASamples(bytes, 6), (std::vector<Sint16>{1, 2, 3}));
    ASSERT_EQ(file->Read(bytes, 4), 4u);
    EXPECT_EQ(XASamples(bytes, 4), (std::vector<Sint16>{5, 6})) << "4 went with its byte";
    EXPECT_EQ(file->GetPosition(), 0u);
    EXPECT_FALSE(file->SetPosition(0));
}

TEST_F(XASourceTest, TheDecodedSizeEndsTheSoundAndIsCutToTheBlocks)
{
    const std::string block = XAMonoBlock(0x0c, {1});
    struct sCase
    {
        const char* name;
        std::string image;
        Uint32 size;
    };
    // Two mono blocks hold 112 bytes. A smaller claim such as 60 stands and ends the sound two
    // samples into the second block; a larger one is cut to the whole blocks present. A channel
    // count of 3 still opens but has nothing to deliver.
    const sCase cases[] = {
        {"not a multiple of a block", XAImage({block, block}, 1, 60), 60},
        {"more than the blocks hold", XAImage({block, block}, 1, 0xffffffff), 112},
        {"no whole block", XAHeader(0xffffffff) + block.substr(0, 6), 0},
        {"a broken last block", XAImage({block, block.substr(0, 14)}, 1, 112), 56},
        {"three channels", XAHeader(112, 3) + block + block, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (cKWRefPtr<cISndDataSource> source : {cKWRefPtr<cISndDataSource>(Resource(c.image)),
                                                  cKWRefPtr<cISndDataSource>(File(c.image))})
        {
            ASSERT_TRUE(source->Open());
            EXPECT_EQ(source->GetDataSize(), c.size);
            EXPECT_EQ(XADrain(*source, 64).size() * 2, c.size);
            void* block = nullptr;
            // Starts at 1 so that an expected size of 0 shows the lock really wrote it.
            Uint32 size = 1;
            // The drain has used up the sound, so the source goes back to the start before the
            // lock.
            source->Rewind();
            ASSERT_TRUE(source->Lock(&block, &size));
            EXPECT_EQ(size, c.size) << "the lock holds no more than the blocks decode";
            source->Unlock();
        }
    }
}

// A single block of -8 and then nothing: the resource's history decays towards 0, the file's
// floors stay at -8.
TEST_F(XASourceTest, RewindKeepsThePredictorHistory)
{
    const std::string image = XAImage({XAMonoBlock(0x1c, {-8})});
    auto resource = Resource(image);
    ASSERT_TRUE(resource->Open());
    EXPECT_EQ(XADrain(*resource)[0], -8);
    ASSERT_TRUE(resource->Rewind());
    EXPECT_EQ(resource->GetPosition(), 0u);
    // After 27 more steps of x 0.9375 the history is about -1.4. The first nibble then gives -8 -
    // 1.31 = -9.31, which rounds to -9; a cleared history would give -8 again.
    EXPECT_EQ(XADrain(*resource)[0], -9);

    auto file = File(image);
    ASSERT_TRUE(file->Open());
    const std::vector<Sint16> fresh = XADrain(*file);
    EXPECT_EQ(XAFirst(fresh, 3), (std::vector<Sint16>{-8, -8, -8}));
    ASSERT_TRUE(file->Rewind());
    // The file's history is still -8, so the sample is -8 - 7.5 = -15.5, floored to -16.
    EXPECT_EQ(XADrain(*file)[0], -16);
}

TEST_F(XASourceTest, ResourcePositionsAreCountersAndValidityIsRemembered)
{
    auto source = Resource(XAImage({XAMonoBlock(0x0c, {1, 2})}));
    EXPECT_TRUE(source->IsValid());
    EXPECT_FALSE(source->IsOpen()) << "the test closes again";
    ASSERT_TRUE(source->Open());
    // Without a lock, the position limits only how much is still delivered. Moving it does not
    // seek in the packed data, so the read below starts at the first sample.
    ASSERT_TRUE(source->SetPosition(50));
    Uint8 bytes[16] = {};
    ASSERT_EQ(source->Read(bytes, 16), 6u) << "56 - 50 bytes are left to deliver";
    EXPECT_EQ(XASamples(bytes, 4), (std::vector<Sint16>{1, 2})) << "the stream did not move";
    ASSERT_TRUE(source->SetPosition(1000));
    EXPECT_EQ(source->Read(bytes, 16), 0u) << "past the end";

    // The record now has a bad header, so a fresh check would fail. The source still answers from
    // its first check until SetValid() overrides it.
    mpSegment->Put(cKWPersistResourceKey(kXASoundType, 1, 1), cBytes{'n', 'o'});
    EXPECT_TRUE(source->IsValid()) << "asked once";
    EXPECT_TRUE(source->SetValid(false));
    EXPECT_FALSE(source->IsValid());
    EXPECT_FALSE(Resource("no")->IsValid());
}

TEST_F(XASourceTest, ResourceLocksHoldTheWholeSoundUntilTheLastUnlock)
{
    const std::string image = XAImage({XAMonoBlock(0x0c, {1, 2, 3}), XAMonoBlock(0x1c, {7, -7})});
    // The reference has its own key and its own source, so draining it leaves the position and
    // history of the locked source untouched.
    auto reference = Resource(image, 2);
    ASSERT_TRUE(reference->Open());
    const std::vector<Sint16> decoded = XADrain(*reference);
    ASSERT_EQ(decoded.size(), 56u);

    auto source = Resource(image);
    void* block = nullptr;
    Uint32 size = 0;
    // The source was never opened: Lock() opens it, decodes both blocks and closes it again.
    ASSERT_TRUE(source->Lock(&block, &size));
    ASSERT_EQ(size, 112u);
    EXPECT_EQ(XASamples(static_cast<const Uint8*>(block), size), decoded);
    EXPECT_FALSE(source->IsOpen()) << "the record is closed once the block is full";
    void* again = nullptr;
    ASSERT_TRUE(source->Lock(&again, nullptr));
    EXPECT_EQ(again, block);

    // Reads come from the block at the position.
    ASSERT_TRUE(source->SetPosition(56));
    Uint8 bytes[4] = {};
    ASSERT_EQ(source->Read(bytes, 4), 4u);
    EXPECT_EQ(XASamples(bytes, 4), (std::vector<Sint16>{decoded[28], decoded[29]}));

    // Two locks are held, and with the record already closed, Close() counts as an Unlock(). The
    // block has to survive it, which the read of its last sample below relies on.
    EXPECT_TRUE(source->Close()) << "ends one lock";
    EXPECT_TRUE(source->IsLocked());
    EXPECT_EQ(static_cast<const Sint16*>(block)[55], decoded[55]);
    EXPECT_TRUE(source->Unlock());
    EXPECT_FALSE(source->IsLocked());
    EXPECT_FALSE(source->Unlock());

    // Lock() opens the source first, so a bad header makes it fail.
    EXPECT_FALSE(Resource("none")->Lock(&block, &size));
}

TEST_F(XASourceTest, FileLocksReportTheirBlockUntilUnlocked)
{
    auto file = File(XAImage({XAMonoBlock(0x0c, {4, 5})}));
    ASSERT_TRUE(file->Open());
    void* block = nullptr;
    Uint32 size = 0;
    // The file source is opened before it is locked here. One mono block gives 56 bytes, and a
    // single Unlock() ends the lock.
    ASSERT_TRUE(file->Lock(&block, &size));
    ASSERT_EQ(size, 56u);
    EXPECT_TRUE(file->IsLocked());
    EXPECT_EQ(static_cast<const Sint16*>(block)[0], 4);
    EXPECT_EQ(static_cast<const Sint16*>(block)[1], 5);
    EXPECT_TRUE(file->Unlock());
    EXPECT_FALSE(file->IsLocked());
}
