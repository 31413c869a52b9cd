/*
 * Reads MP3 data through the source class and compares what comes out with the fixtures' own frame
 * lists and a direct decode. A source is opened by path, by resource key or through a creator, and
 * is then read until it gives nothing more. Opening already reads on trial, which sets the format,
 * decides validity and uses up the decoder's start-up delay, so the expected lengths count whole
 * frames. Two tests go through a resource manager installed globally, which TearDown has to take
 * out again.
 */
#include "audio/engine/cSndResourceDataSourceCreator.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWDBSegmentDirectoryFiles.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "tests/audio/MpegFixtures.h"
#include "tests/audio/SndSampleFixture.h"
#include "tests/util/TestFolder.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
std::string MP3Bytes(const std::vector<Uint8>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Everything a source delivers, in reads of the given size, as 16-bit values.
std::vector<Sint16> MP3Drain(cISndDataSource& source, Uint32 chunk = 4000)
{
    // Read counts bytes and the vector counts values, so the default 4000 bytes are 2000 values. A
    // stereo MPEG-1 frame has 4608 bytes, so reads end inside frames and the source must carry the
    // rest over.
    std::vector<Sint16> all;
    std::vector<Sint16> buffer(chunk / 2);
    for (Uint32 got; (got = source.Read(buffer.data(), chunk)) != 0;)
        all.insert(all.end(), buffer.begin(), buffer.begin() + got / 2);
    return all;
}

// The share of a signal's energy at the given frequencies.
double MP3ToneShare(const std::vector<Sint16>& samples, double rate,
                    std::initializer_list<double> tones)
{
    double total = 0;
    for (Sint16 s : samples)
        total += double(s) * s;
    double found = 0;
    for (double tone : tones)
    {
        double re = 0, im = 0;
        for (std::size_t n = 0; n < samples.size(); ++n)
        {
            re += samples[n] * std::cos(2 * M_PI * tone * n / rate);
            im += samples[n] * std::sin(2 * M_PI * tone * n / rate);
        }
        // One Fourier bin per tone. A sine of amplitude A over N samples has energy A * A * N / 2,
        // and re * re + im * im is about (A * N / 2) squared, so the factor 2 / N gives that
        // energy back and a pure tone scores about 1. Tones must lie well apart, or they are
        // counted twice.
        found += 2 * (re * re + im * im) / samples.size();
    }
    return total > 0 ? found / total : 0;
}

class MP3SourceTest : public cTestFolder
{
protected:
    cKWRefPtr<cSndMP3DataSource> File(const std::string& bytes, const std::string& name = "a.mp3")
    {
        WriteFile(name, bytes);
        cKWRefPtr<cSndMP3DataSource> source(new cSndMP3DataSource());
        source->SetFileName(PathOf(name).c_str());
        return source;
    }
    void TearDown() override
    {
        // Tests that never call LooseFile have no manager and nothing to undo. The global
        // framework pointer is cleared because it points at mFrameWork, a member that dies with
        // the fixture.
        if (mpManager)
        {
            mpManager->Shutdown();
            mFrameWork.RemoveSystemService(mpManager);
            KWSetFrameWork(nullptr);
        }
        cTestFolder::TearDown();
    }
    // A loose file of a folder segment in group 0x31 of a real resource manager; its key.
    cKWPersistResourceKey LooseFile(const std::string& name, const std::string& bytes)
    {
        // Call this once per test: a second call would overwrite mpManager, through which TearDown
        // finds the manager. The folder has to be written before it is scanned.
        WriteFile("sounds/" + name + ".mp3", bytes);
        KWSetFrameWork(&mFrameWork);
        mpManager = new cKWPersistResourceManager;
        EXPECT_TRUE(mFrameWork.AddSystemService(mpManager));
        cKWRefPtr<cKWDBSegmentDirectoryFiles> loose(new cKWDBSegmentDirectoryFiles);
        const cPXString folder(PathOf("sounds/"));
        EXPECT_TRUE(loose->Init(7, &folder, 0));
        loose->SetGroupID(0x31);
        loose->SetHexNameMode(true, false);
        EXPECT_TRUE(loose->Open(true, true));
        // The folder's own definitions replace the rules on opening.
        loose->AddTypeRule(kSndResourceType, cPXString("mp3"));
        EXPECT_TRUE(loose->ScanFolder());
        EXPECT_TRUE(mpManager->AddSegment(loose));
        cKWPersistResourceKey key;
        EXPECT_TRUE(loose->MakeKeyForFile(cPXString(name), cPXString("mp3"), key));
        return key;
    }

    const std::string mJoint = MP3Bytes(MpegReadFixture("joint.mp3"));
    // Declared before mpManager, so the reference to the manager is dropped while the framework
    // still exists.
    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWPersistResourceManager> mpManager;
};
} // namespace

TEST_F(MP3SourceTest, AFileDecodesFromItsFirstFrameAfterTheTrialRead)
{
    // Capitals in the extension open too.
    auto source = File(mJoint, "Song.MP3");
    ASSERT_TRUE(source->IsOpen());
    EXPECT_TRUE(source->IsValid());
    const std::vector<Sint16> pcm = MP3Drain(*source);
    // A bare decode makes no trial read and loses its first 1105 samples, hence the index shift
    // below. At i = 1152 the comparison starts at clean sample 47, the first one of the second
    // frame.
    const sMpegPcm clean = MpegDecodeAll(MpegReadFixture("joint.mp3"), true);
    const std::size_t frames = MpegSplitFrames(MpegReadFixture("joint.mp3")).size();
    // The trial read dropped the start-up delay: the first read gets the first frame whole.
    ASSERT_EQ(pcm.size(), frames * 1152 * 2);
    EXPECT_EQ(source->GetFormat()->channels, 2);
    EXPECT_EQ(source->GetFormat()->samplesPerSecond, 44100u);
    EXPECT_EQ(source->GetFormat()->blockAlign, 4);
    // From the second frame on the trial decode's history no longer shows.
    for (std::size_t i = 1152; i < frames * 1152; ++i)
    {
        ASSERT_EQ(pcm[2 * i], clean.samples[0][i - 1105]) << i;
        ASSERT_EQ(pcm[2 * i + 1], clean.samples[1][i - 1105]) << i;
    }
    std::vector<Sint16> right;
    for (std::size_t i = 1; i < pcm.size(); i += 2)
        right.push_back(pcm[i]);
    EXPECT_GT(MP3ToneShare(right, 44100, {660}), 0.9);
}

TEST_F(MP3SourceTest, AMonoFileDeliversOneValuePerSampleFrame)
{
    cKWRefPtr<cSndMP3DataSource> source(new cSndMP3DataSource());
    // Until a frame is read the format is the one of construction.
    EXPECT_EQ(source->GetFormat()->channels, 2);
    EXPECT_EQ(source->GetFormat()->blockAlign, 4);
    WriteFile("mono.mp3", MP3Bytes(MpegReadFixture("mono.mp3")));
    source->SetFileName(PathOf("mono.mp3").c_str());
    ASSERT_TRUE(source->IsValid());
    // The trial read of Open has set the mono format.
    EXPECT_EQ(source->GetFormat()->channels, 1);
    EXPECT_EQ(source->GetFormat()->blockAlign, 2);
    EXPECT_EQ(source->GetFormat()->averageBytesPerSecond, 88200u);
    std::vector<Sint16> buffer(2048);
    // These are 2048 mono samples: the 1152 of the first frame and 896 of the second, so the drain
    // below starts inside a frame.
    EXPECT_EQ(source->Read(buffer.data(), 4096), 4096u);
    // Less than one sample frame gives nothing.
    EXPECT_EQ(source->Read(buffer.data(), 1), 0u);
    std::vector<Sint16> rest = MP3Drain(*source);
    const std::size_t frames = MpegSplitFrames(MpegReadFixture("mono.mp3")).size();
    // The 2048 values already read are added back. The one-byte read in between must not have
    // consumed or ended anything, or the sum falls short.
    EXPECT_EQ(rest.size() + 2048, frames * 1152);
    EXPECT_GT(MP3ToneShare(rest, 44100, {440, 3100}), 0.85);
}

TEST_F(MP3SourceTest, TagsAtEitherEndLeaveTheAudioAsItIs)
{
    const std::vector<Sint16> plain = MP3Drain(*File(mJoint, "plain.mp3"));
    ASSERT_FALSE(plain.empty());
    struct sCase
    {
        const char* name;
        std::string bytes;
    };
    // The size bytes are taken whole: 1, 200 is 128 + 200.
    const std::string id3 = std::string("ID3\x03\0\0\0\0\x01\xc8", 10) + std::string(328, 'x');
    // An ID3v1 tag is 128 bytes long, here 3 + 125.
    const std::string trailer = "TAG" + std::string(125, ' ');
    const sCase cases[] = {
        {"leading", id3 + mJoint},
        {"trailing", mJoint + trailer},
        {"both", id3 + mJoint + trailer},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto source = File(c.bytes, std::string(c.name) + ".mp3");
        EXPECT_TRUE(source->IsValid());
        EXPECT_EQ(MP3Drain(*source), plain);
    }
}

TEST_F(MP3SourceTest, FilesThatGiveNoSoundAreInvalid)
{
    std::string layerOne = mJoint;
    std::string mpeg25 = mJoint;
    for (const sMpegFrame& frame : MpegSplitFrames(MpegReadFixture("joint.mp3")))
    {
        // Setting both layer bits turns 0xfb into 0xff, Layer I; clearing both version bits on the
        // next line gives 0xe3, MPEG 2.5. Each frame is patched, so no intact header is left
        // further on.
        layerOne[frame.offset + 1] = static_cast<char>(layerOne[frame.offset + 1] | 0x06);
        mpeg25[frame.offset + 1] = static_cast<char>(mpeg25[frame.offset + 1] & ~0x18);
    }
    // A free-format header: bit-rate index 0.
    std::string freeFormat = mJoint;
    // Patching the first header alone must be enough: the source is not to search on for the next
    // good frame.
    freeFormat[2] = static_cast<char>(freeFormat[2] & 0x0f);
    struct sCase
    {
        const char* name;
        std::string bytes;
    };
    // The first case is one byte short of a frame header. In the last, the size bytes 7f 7f mean
    // 127 * 128 + 127 = 16383, and the case relies on joint.mp3 being shorter than that.
    const sCase cases[] = {
        {"short", std::string("\xff\xfb\x90", 3)},
        {"garbage", std::string(5000, 'x')},
        {"layer one", layerOne},
        {"mpeg 2.5", mpeg25},
        {"free format", freeFormat},
        {"tag past the end", std::string("ID3\x03\0\0\0\0\x7f\x7f", 10) + mJoint},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto source = File(c.bytes);
        EXPECT_FALSE(source->IsValid());
        std::vector<Sint16> buffer(2048);
        EXPECT_EQ(source->Read(buffer.data(), 4096), 0u);
        // The format stays usable: a read never divides by a zero block size.
        EXPECT_NE(source->GetFormat()->blockAlign, 0);
        EXPECT_EQ(source->GetDataSize(), 0u);
    }
    auto wrongName = File(mJoint, "a.wav");
    EXPECT_FALSE(wrongName->IsOpen());
    EXPECT_FALSE(wrongName->IsValid());
    cKWRefPtr<cSndMP3DataSource> missing(new cSndMP3DataSource());
    EXPECT_FALSE(missing->SetFileName(PathOf("none.mp3").c_str()));
    // With no file open the position is all ones, which a caller can tell from offset 0.
    EXPECT_EQ(missing->GetPosition(), 0xffffffffu);
}

TEST_F(MP3SourceTest, LoopingGoesOnWithoutANewDelay)
{
    auto source = File(mJoint);
    const std::vector<Sint16> first = MP3Drain(*source);
    // Rewind and SetPosition(0) both loop. If either reset the decoder, 1105 samples would be
    // dropped again and the pass would come out shorter.
    ASSERT_TRUE(source->Rewind());
    const std::vector<Sint16> second = MP3Drain(*source);
    ASSERT_TRUE(source->SetPosition(0));
    const std::vector<Sint16> third = MP3Drain(*source);
    // The sizes are checked fatally first because std::equal below reads as many values from the
    // second range as the first one has.
    ASSERT_EQ(second.size(), first.size());
    ASSERT_EQ(third.size(), first.size());
    // Behind the first frame a loop plays exactly what the first pass did.
    const std::size_t frame = 1152 * 2;
    EXPECT_TRUE(std::equal(first.begin() + frame, first.end(), second.begin() + frame));
    EXPECT_TRUE(std::equal(first.begin() + frame, first.end(), third.begin() + frame));
    // A loop seam runs on from the end of the file: the first samples after it are not silent.
    EXPECT_NE(second[0], 0);

    // Any other position must be a frame header, or the read ends at once.
    const std::vector<sMpegFrame> frames = MpegSplitFrames(MpegReadFixture("joint.mp3"));
    ASSERT_TRUE(source->SetPosition(static_cast<Uint32>(frames[3].offset)));
    EXPECT_EQ(source->GetPosition(), frames[3].offset);
    EXPECT_EQ(MP3Drain(*source).size(), (frames.size() - 3) * frame);
    // One byte past a header SetPosition still succeeds; it is the read that finds no frame there.
    ASSERT_TRUE(source->SetPosition(static_cast<Uint32>(frames[3].offset + 1)));
    EXPECT_TRUE(MP3Drain(*source).empty());
    source->Close();
    EXPECT_FALSE(source->SetPosition(10));
}

TEST_F(MP3SourceTest, TheLengthEstimateCountsKilobitsOf1024Bits)
{
    // Whole 128 kbit/s frames, padded out to 1,310,720 bytes.
    const std::vector<Uint8> joint = MpegReadFixture("joint.mp3");
    std::string bytes;
    while (bytes.size() + joint.size() <= 1310720)
        bytes += MP3Bytes(joint);
    // The zero padding counts too, as the estimate goes by the file's size: 1310720 * 8 bits /
    // (128 * 1024) is 80 seconds, times 176400 bytes per second is 14112000. Kilobits of 1000 bits
    // would give 81.92 seconds.
    bytes.resize(1310720, '\0');
    auto source = File(bytes);
    ASSERT_TRUE(source->IsValid());
    EXPECT_EQ(source->GetDataSize(), 14112000u);
}

TEST_F(MP3SourceTest, AResourceKeyOpensTheLooseFileThatHoldsIt)
{
    const cKWPersistResourceKey key = LooseFile("00000005", mJoint);
    cKWRefPtr<cSndMP3DataSource> source(new cSndMP3DataSource());
    EXPECT_TRUE(source->SetResourceKey(key));
    EXPECT_TRUE(source->IsValid());
    EXPECT_EQ(MP3Drain(*source).size(), MP3Drain(*File(mJoint)).size());
    cKWRefPtr<cSndMP3DataSource> absent(new cSndMP3DataSource());
    EXPECT_FALSE(absent->SetResourceKey(cKWPersistResourceKey(kSndResourceType, 1, 99)));
}

TEST_F(MP3SourceTest, TheResourceCreatorMakesTheMP3SourceByClass)
{
    const cKWPersistResourceKey key = LooseFile("00000006", mJoint);
    tSndJournal journal;
    cSndStandCOM com(journal);
    // The global pointer refers to an object on this test's stack, so it is cleared again at the
    // end.
    KWSetCOM(&com);
    cKWRefPtr<cSndResourceDataSourceCreator> creator(new cSndResourceDataSourceCreator());
    // The text must name the group LooseFile set. CreateDataSource below gets just the key's
    // instance, so the group has to come from this list.
    creator->AddGroup(0, cPXString("0x31"));
    cISndDataSource* source = nullptr;
    ASSERT_TRUE(creator->CreateDataSource(key.instance, 0, 0, kSndDataSourceIID,
                                          reinterpret_cast<void**>(&source)));
    EXPECT_NE(dynamic_cast<cSndMP3DataSource*>(source), nullptr);
    EXPECT_TRUE(source->IsValid());
    EXPECT_EQ(MP3Drain(*source).size(), MP3Drain(*File(mJoint)).size());
    // The raw pointer holds a counted reference that no smart pointer gives back.
    source->Release();
    KWSetCOM(nullptr);
}

TEST_F(MP3SourceTest, TheDirectorMakesTheSourceAndItsCreator)
{
    WriteFile("b.mp3", mJoint);
    cKWCOMDirector* director = GetSndMP3COMDirector();
    EXPECT_EQ(director->GetDirectorID(), kSndMP3DirectorID);
    cKWRefPtr<cISndFileDataSourceCreator> creator;
    ASSERT_TRUE(director->GetClassObject(kSndMP3DataSourceCreatorClassID,
                                         kSndFileDataSourceCreatorIID, creator.AsPPVoid()));
    cKWRefPtr<cISndDataSource> source;
    ASSERT_TRUE(creator->CreateDataSource(cPXString(PathOf("b.mp3")), kSndDataSourceIID,
                                          source.AsPPVoid()));
    EXPECT_TRUE(source->IsValid());
    EXPECT_FALSE(MP3Drain(*source).empty());
    // Made straight from its class ID the source has been given no file, so it must report closed.
    cKWRefPtr<cISndDataSource> byClass;
    ASSERT_TRUE(
        director->GetClassObject(kSndMP3DataSourceClassID, kSndDataSourceIID, byClass.AsPPVoid()));
    EXPECT_FALSE(byClass->IsOpen());
}

TEST_F(MP3SourceTest, AStreamTurningFromMonoToStereoStaysInTheCallersBuffer)
{
    // Whole frames of each file, back to back.
    auto whole = [](const char* name)
    {
        const std::vector<Uint8> bytes = MpegReadFixture(name);
        const sMpegFrame last = MpegSplitFrames(bytes).back();
        return MP3Bytes(bytes).substr(0, last.offset + last.info.frameLength);
    };
    const std::string mixed = whole("mono.mp3") + whole("joint.mp3") + whole("mono.mp3");
    auto source = File(mixed);
    ASSERT_TRUE(source->IsValid());
    // A read of 4000 bytes may fill the first 2000 values; the 100 behind them are a guard
    // pattern. 2000 mono samples fit, but 2000 stereo sample frames would be 4000 values, so a
    // count worked out before the change of format would overrun.
    std::vector<Sint16> buffer(2100, 0x5a5a);
    std::size_t total = 0;
    for (Uint32 got; (got = source->Read(buffer.data(), 4000)) != 0;)
    {
        ASSERT_LE(got, 4000u);
        total += got;
        ASSERT_TRUE(
            std::all_of(buffer.begin() + 2000, buffer.end(), [](Sint16 v) { return v == 0x5a5a; }));
    }
    EXPECT_GT(total, 100000u);
}
