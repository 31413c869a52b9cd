/*
 * Builds small sound banks in memory and checks what the engine makes of them, from single tags up
 * to playing voices. The SoundBankTags tests hand a finished bank straight to the region parser
 * and start no engine. The SoundEngineBankTest tests run one, load the bank into a slot, play by
 * slot and sound number, and read the outcome from gSoundEngine and from the call trace in
 * mOutput. That trace is one growing string, so tests clear it just before the step they want to
 * see. The engine points into the bank's own bytes, so a bank has to be handed to Keep and stay
 * there while it is loaded.
 */
#include "audio/soundengine/SoundEngineBank.h"
#include "audio/soundengine/SoundBankWriter.h"
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineOutput.h"
#include "audio/soundengine/SoundEngineTick.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "audio/soundengine/cSndVoiceOutput.h"
#include "tests/audio/SoundBankInputs.h"
#include "tests/audio/SoundEngineRunning.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <set>
#include <string>

namespace
{

// Sample data for a 16-bit region of the given samples.
std::vector<Uint8> Samples16(Uint32 samples)
{
    // Two bytes a sample: 100 samples give the 200 bytes that the codec length cases further down
    // are measured against.
    return std::vector<Uint8>(samples * 2, 0x11);
}

// One mono 16-bit region of 100 samples, with the tags a test adds before its end.
void WriteRegion(cSoundBankWriter& writer, size_t data,
                 const std::function<void(cSoundBankWriter&)>& tags = {})
{
    // Tag 160 picks the codec, 8 being the 16-bit one. Tag 133 is the length in samples, not
    // bytes, and tag 136 is the address of the first channel's data.
    writer.Tag(160, 8, 1);
    writer.Tag(133, 100, 2);
    writer.TagAt(136, data);
    // An empty function means a plain region; calling it would throw std::bad_function_call. The
    // added tags come last on purpose of order: a repeated tag replaces the earlier value, so a
    // test can override the codec, length or data address written above.
    if (tags)
        tags(writer);
}

// A bank of one sound made of the given regions.
std::vector<Uint8> OneSoundBank(const std::vector<std::function<void(cSoundBankWriter&)>>& regions)
{
    cSoundBankWriter writer(1);
    // All regions share this one blob. Blobs end up behind the tags at the end of the bank, in the
    // order they were added, which is why tests can find them by counting back from bank.size().
    const size_t data = writer.Blob(Samples16(100));
    writer.BeginSound(0);
    for (size_t i = 0; i < regions.size(); ++i)
    {
        WriteRegion(writer, data, regions[i]);
        // The separator goes between regions only. One after the last region would open a further
        // region, and a region without tags still parses, with nothing but defaults.
        if (i + 1 < regions.size())
            writer.NextRegion();
    }
    writer.End();
    return writer.Finish();
}

// The first region of sound 0.
bool ParseFirst(const std::vector<Uint8>& bank, SndPatchRegion& region, bool& last,
                Uint32* end = nullptr)
{
    // The entry of sound 0 is the four bytes at 20, and its value counts from the end of that
    // entry. In a bank of one sound it is 4, so the first tag is at 20 + 4 + 4 = 28, the number
    // other tests use directly. The copy by memcpy makes no demand on the alignment of the bytes.
    Uint32 regionOffset = 0;
    std::memcpy(&regionOffset, bank.data() + 20, 4);
    Uint32 offset = 20 + regionOffset + 4;
    // The parser moves offset past the region it reads, so afterwards it is the start of the next
    // region. The result says whether all that the region refers to lies inside the bank; last
    // says whether the sound ends here.
    const bool fits =
        SoundEngineParseRegion(bank.data(), SoundEngineBankSize(bank.data()), offset, region, last);
    if (end)
        *end = offset;
    return fits;
}

// Adds bank handling to the running-engine fixture. No engine is started by default: each test
// picks its voices and classes through Start or StartSoftware, and the bank calls fail until it
// does.
class SoundEngineBankTest : public SoundEngineRunningTest
{
protected:
    // Software voices only unless a test starts otherwise.
    void StartSoftware(Uint8 voices = 8) { ASSERT_EQ(Start(voices), kSoundEngineOK); }

    // Banks stay in place until the engine's shutdown, which unloads them.
    std::vector<Uint8>& Keep(std::vector<Uint8> bank)
    {
        mBanks.push_back(std::move(bank));
        // The reference stays good while further banks are kept, since a list does not move its
        // elements. Tests rely on this when they hold one bank and keep a second.
        return mBanks.back();
    }

    // Folds the two results of a load into one: the negative error code if it failed, else the
    // slot. The success value of SoundEngineLoadBank itself is not a slot number, so tests that
    // need it call the function directly.
    Sint32 Load(const std::vector<Uint8>& bank)
    {
        Sint32 slot = -1;
        const Sint32 loaded = SoundEngineLoadBank(&slot, bank.data());
        return loaded < 0 ? loaded : slot;
    }

    void TearDown() override
    {
        // The engine goes down first, while the banks are still there. Clearing them before that
        // would leave slots and voices pointing into freed memory during the shutdown.
        SoundEngineRunningTest::TearDown();
        mBanks.clear();
    }

    // A list rather than a vector, as Keep hands out references to its elements.
    std::list<std::vector<Uint8>> mBanks;
};

} // namespace

TEST(SoundBankTags, ValuesAreSignedBigEndianOfOneToFourBytes)
{
    // The first data byte carries the sign whatever the length. FF 38 is 65336 as an unsigned
    // number, less 65536 gives -200, while 01 00 stays 256. A value of 128 to 255 therefore needs
    // two bytes if it is to read as positive.
    const struct
    {
        std::vector<Uint8> data;
        Sint32 value;
    } cases[] = {
        {{0x7F}, 127},
        {{0xFF}, -1},
        {{0xFF, 0x38}, -200},
        {{0x01, 0x00}, 256},
        {{0x80, 0x00, 0x00}, -8388608},
        {{0x01, 0x02, 0x03}, 0x010203},
        {{0xFF, 0xFF, 0xFF, 0xFE}, -2},
        {{0x12, 0x34, 0x56, 0x78}, 0x12345678},
    };
    for (const auto& c : cases)
    {
        cSoundBankWriter writer(1);
        writer.BeginSound(0);
        writer.Raw(134, c.data); // loop start: a 32-bit field
        writer.End();
        SndPatchRegion region;
        bool last = false;
        ASSERT_TRUE(ParseFirst(writer.Finish(), region, last));
        EXPECT_EQ(region.loopStart, c.value) << c.data.size();
    }
}

TEST(SoundBankTags, PaddingSeparatorsUnknownTagsAndLongLengths)
{
    cSoundBankWriter writer(1);
    writer.BeginSound(0);
    // 252 and 253 stand alone, without a length byte or data. Were either read as an ordinary tag,
    // the next byte would be taken for its length and the rest of the stream would be misread.
    writer.Byte(252);
    writer.Byte(253);
    writer.Raw(77, {1, 2, 3});
    // 255 then 00 00 01 00: 256 bytes of data, which must all be skipped.
    writer.Raw(200, std::vector<Uint8>(256, 7));
    writer.Byte(252);
    writer.Tag(7, 72, 1);
    writer.NextRegion();
    writer.Tag(7, 50, 1);
    writer.End();
    const std::vector<Uint8> bank = writer.Finish();
    // Counted from the first tag at 28: two single bytes, then tag 77 with its length and 3 data
    // bytes fill 28 to 34. Tag 200 is at 35 and its length starts at 36, where 255 announces a
    // four-byte big-endian length, here 00 00 01 00 = 256.
    EXPECT_EQ(std::vector<Uint8>(bank.begin() + 36, bank.begin() + 41),
              (std::vector<Uint8>{255, 0, 0, 1, 0}));
    SndPatchRegion region;
    // Starts as true so that the check for false below proves the parser wrote it.
    bool last = true;
    Uint32 end = 0;
    ASSERT_TRUE(ParseFirst(bank, region, last, &end));
    EXPECT_EQ(region.rootKey, 72);
    EXPECT_FALSE(last);
    // A copy, because the parser advances the offset it is given and the start of the second
    // region is needed once more below.
    Uint32 offset = end;
    ASSERT_TRUE(SoundEngineParseRegion(bank.data(), static_cast<Uint32>(bank.size()), offset,
                                       region, last));
    EXPECT_EQ(region.rootKey, 50);
    EXPECT_TRUE(last);
    // A region is identified by the address of its first tag, which is how the tests recognise it
    // later in the output and in the hardware map.
    EXPECT_EQ(region.identifier, bank.data() + end);
}

TEST(SoundBankTags, EveryTagFillsItsFieldAndLeavesTheDefaultOtherwise)
{
    SndPatchRegion defaults;
    bool last = false;
    {
        // A sound with no tags at all is still one valid region, so what is left in it are the
        // parser's own defaults.
        cSoundBankWriter writer(1);
        writer.BeginSound(0);
        writer.End();
        ASSERT_TRUE(ParseFirst(writer.Finish(), defaults, last));
    }
    EXPECT_EQ(defaults.velocityLow, 0);
    EXPECT_EQ(defaults.velocityHigh, 127);
    EXPECT_EQ(defaults.keyHigh, 127);
    EXPECT_EQ(defaults.rootKey, 60);
    EXPECT_EQ(defaults.regionByte, 0xFF);
    EXPECT_EQ(defaults.segmentCount, 1);
    EXPECT_EQ(defaults.pan, 64);
    EXPECT_EQ(defaults.codec, 10);
    EXPECT_EQ(defaults.volume, 127);
    EXPECT_EQ(defaults.initialLevel, 127);
    EXPECT_EQ(defaults.unusedTag37, 1);
    EXPECT_EQ(defaults.channels, 1);
    EXPECT_EQ(defaults.sampleRate, 22050);
    EXPECT_EQ(defaults.loopStart, -1);
    EXPECT_EQ(defaults.loopEnd, -1);
    EXPECT_EQ(defaults.decoderParameter, -1);
    EXPECT_EQ(defaults.envelope, nullptr);
    EXPECT_EQ(defaults.classBits, 0);

    const struct
    {
        Uint8 tag;
        Sint32 value;
        // Sint64 holds both the signed fields and the full range of the unsigned 32-bit ones, so
        // one comparison serves them all.
        std::function<Sint64(const SndPatchRegion&)> field;
    } cases[] = {
        {1, 5, [](const SndPatchRegion& r) { return r.velocityLow; }},
        {2, 90, [](const SndPatchRegion& r) { return r.velocityHigh; }},
        {3, 20, [](const SndPatchRegion& r) { return r.keyLow; }},
        {4, 80, [](const SndPatchRegion& r) { return r.keyHigh; }},
        {6, 77, [](const SndPatchRegion& r) { return r.priority; }},
        {7, 48, [](const SndPatchRegion& r) { return r.rootKey; }},
        {8, 3, [](const SndPatchRegion& r) { return r.regionByte; }},
        {10, 2, [](const SndPatchRegion& r) { return r.bendRange; }},
        {12, 10, [](const SndPatchRegion& r) { return r.pan; }},
        {13, 9, [](const SndPatchRegion& r) { return r.panSpread; }},
        {14, 100, [](const SndPatchRegion& r) { return r.volume; }},
        {15, 4, [](const SndPatchRegion& r) { return r.volumeSpread; }},
        {16, -30, [](const SndPatchRegion& r) { return r.tuning; }},
        {17, 25, [](const SndPatchRegion& r) { return r.pitchSpread; }},
        {19, 40, [](const SndPatchRegion& r) { return r.sendFactor; }},
        {26, 12, [](const SndPatchRegion& r) { return r.decoderParameter; }},
        {28, 0, [](const SndPatchRegion& r) { return r.initialLevel; }},
        {31, 6, [](const SndPatchRegion& r) { return r.volumeStartRange; }},
        {34, -50, [](const SndPatchRegion& r) { return r.pitchDepth; }},
        {35, 1, [](const SndPatchRegion& r) { return r.pitchRandomStart; }},
        {36, 300, [](const SndPatchRegion& r) { return r.randomPitch; }},
        {37, 0, [](const SndPatchRegion& r) { return r.unusedTag37; }},
        {128, 9, [](const SndPatchRegion& r) { return r.unusedTag128; }},
        {130, 2, [](const SndPatchRegion& r) { return r.channels; }},
        {132, 44100, [](const SndPatchRegion& r) { return r.sampleRate; }},
        {133, 0, [](const SndPatchRegion& r) { return r.length; }},
        {134, 10, [](const SndPatchRegion& r) { return r.loopStart; }},
        {135, 90, [](const SndPatchRegion& r) { return r.loopEnd; }},
        {140, 0x24, [](const SndPatchRegion& r) { return r.classBits; }},
        {156, 1000, [](const SndPatchRegion& r) { return r.channelAngles[0]; }},
        {159, 2000, [](const SndPatchRegion& r) { return r.channelAngles[3]; }},
        {160, 9, [](const SndPatchRegion& r) { return r.codec; }},
    };
    for (const auto& c : cases)
    {
        // Each tag gets a bank of its own, so a value can't come from a tag tried before it.
        cSoundBankWriter writer(1);
        writer.BeginSound(0);
        // A loop end needs a loop start and a length it lies inside (of a codec whose data is
        // only checked at its start).
        if (c.tag == 135)
            writer.Tag(133, 100), writer.Tag(134, 0), writer.Tag(160, 4);
        writer.Tag(c.tag, c.value);
        writer.End();
        SndPatchRegion region;
        ASSERT_TRUE(ParseFirst(writer.Finish(), region, last)) << int(c.tag);
        EXPECT_EQ(c.field(region), c.value) << int(c.tag);
    }
}

TEST(SoundBankTags, RepeatedTagsKeepTheLastButAttachmentsAddUp)
{
    cSoundBankWriter writer(1);
    writer.BeginSound(0);
    writer.Tag(7, 40, 1);
    writer.Tag(7, 41, 1);
    // Five attachments of 1 to 5 bytes, with room for four. The last stored length being 4 shows
    // that the fifth is dropped and does not overwrite the fourth.
    for (int i = 0; i < 5; ++i)
        writer.Raw(20, std::vector<Uint8>(i + 1, 0));
    writer.End();
    const std::vector<Uint8> bank = writer.Finish();
    SndPatchRegion region;
    bool last = false;
    ASSERT_TRUE(ParseFirst(bank, region, last));
    EXPECT_EQ(region.rootKey, 41);
    EXPECT_EQ(region.attachmentCount, 4);
    EXPECT_EQ(region.attachmentLengths[0], 1u);
    EXPECT_EQ(region.attachmentLengths[3], 4u);
}

TEST(SoundBankTags, FlagsGiveTheClassBitsWhenTag140IsAbsent)
{
    // Four flag bits count: 0x01 and 0x02 keep their value, 0x80 becomes 32 and 0x40 stays 64. So
    // 0xC3 gives 64 + 32 + 2 + 1 = 0x63, and 0x3C gives 0. With tag 140 present its value is taken
    // alone: flags 0x81 would give 0x21, but the result is 0x91. A tag 140 of 0 also counts as
    // present.
    const struct
    {
        Sint32 flags;
        Sint32 classTag; // -1 = none
        Uint16 classBits;
    } cases[] = {
        {0x01, -1, 1},    {0x02, -1, 2}, {0x80, -1, 32},     {0x40, -1, 64},
        {0xC3, -1, 0x63}, {0x3C, -1, 0}, {0x81, 0x91, 0x91}, {0, 0, 0},
    };
    for (const auto& c : cases)
    {
        cSoundBankWriter writer(1);
        writer.BeginSound(0);
        writer.Tag(161, c.flags, 1);
        if (c.classTag >= 0)
            writer.Tag(140, c.classTag, 2);
        writer.End();
        SndPatchRegion region;
        bool last = false;
        ASSERT_TRUE(ParseFirst(writer.Finish(), region, last));
        EXPECT_EQ(region.classBits, c.classBits) << c.flags;
    }
}

TEST(SoundBankTags, AddressesAreTheTagsDataPlusItsValue)
{
    cSoundBankWriter writer(1);
    // Two envelope segments take 16 bytes, 8 each. The curve and the table are each used by two
    // tags below, as addresses may share a target.
    const size_t envelope = writer.Blob(SoundBankEnvelope({{10, 100}, {-1, 0}}));
    const size_t curve = writer.Blob(std::vector<Uint8>(128, 5));
    const size_t table = writer.Blob({1, 2, 3});
    const size_t stretch = writer.Blob({});
    (void)stretch;
    writer.BeginSound(0);
    writer.Tag(9, 2, 1);
    writer.TagTo(25, envelope);
    writer.TagTo(18, curve);
    writer.TagTo(23, curve);
    // The 3-byte table is the last thing in the bank, so a length of 3 ends exactly at the bank's
    // end and still fits.
    writer.Tag(30, 3, 1);
    writer.TagTo(29, table);
    writer.Tag(33, 2, 1);
    writer.TagTo(32, table);
    // Tags 138 and 152 carry their data in the stream itself: the region points at the tag's own
    // bytes and, for 152, also keeps their count.
    writer.Raw(138, {9, 9});
    writer.Raw(152, {4, 4, 4});
    writer.End();
    const std::vector<Uint8> bank = writer.Finish();
    SndPatchRegion region;
    bool last = false;
    ASSERT_TRUE(ParseFirst(bank, region, last));
    // The blobs fill the end of the bank: 16 bytes of envelope, 128 of curve and 3 of table. The
    // empty fourth blob adds nothing.
    const Uint8* blobs = bank.data() + bank.size() - (16 + 128 + 3);
    EXPECT_EQ(reinterpret_cast<const Uint8*>(region.envelope), blobs);
    EXPECT_EQ(region.volumeCurve, blobs + 16);
    EXPECT_EQ(reinterpret_cast<const Uint8*>(region.bendCurve), blobs + 16);
    EXPECT_EQ(reinterpret_cast<const Uint8*>(region.volumeTable), blobs + 16 + 128);
    EXPECT_EQ(reinterpret_cast<const Uint8*>(region.pitchTable), blobs + 16 + 128);
    ASSERT_NE(region.decoderTable, nullptr);
    EXPECT_EQ(region.decoderTable[0], 9);
    EXPECT_EQ(region.timeStretchLength[0], 3);
    EXPECT_EQ(region.timeStretch[0][2], 4);
}

TEST(SoundBankTags, RegionsThatReachPastTheBankAreSkipped)
{
    struct sCase
    {
        const char* name;
        std::function<void(cSoundBankWriter&)> tags;
        bool fits;
    };
    // Each case adds its tags to the plain 100-sample region, and where it repeats a tag the later
    // value wins. An address of 0 points at the tag's own data, so the 200 bytes of samples behind
    // the tags leave enough room; this is why the four-channel case fits. A loop end is the last
    // sample played, so 99 is the highest for 100 samples. The missing loop start fails because
    // its default is -1.
    const sCase cases[] = {
        {"fits", [](cSoundBankWriter&) {}, true},
        {"curve past the end", [](cSoundBankWriter& w) { w.Tag(18, 250); }, false},
        {"bend curve before the start", [](cSoundBankWriter& w) { w.Tag(23, -100000); }, false},
        {"envelope of more segments than the bank holds",
         [](cSoundBankWriter& w) { w.Tag(9, 200, 1), w.Tag(25, 0); }, false},
        {"volume table too long", [](cSoundBankWriter& w) { w.Tag(30, 250, 1), w.Tag(29, 0); },
         false},
        {"pitch table too long", [](cSoundBankWriter& w) { w.Tag(33, 250, 1), w.Tag(32, 0); },
         false},
        {"channel data past the end", [](cSoundBankWriter& w) { w.Tag(136, 0x7FFFFFF0); }, false},
        {"channel data longer than the bank", [](cSoundBankWriter& w) { w.Tag(133, 100000); },
         false},
        {"second channel's data missing",
         [](cSoundBankWriter& w) { w.Tag(130, 2, 1), w.Tag(137, -1); }, false},
        {"no channels", [](cSoundBankWriter& w) { w.Tag(130, 0, 1); }, false},
        {"five channels", [](cSoundBankWriter& w) { w.Tag(130, 5, 1); }, false},
        {"four channels",
         [](cSoundBankWriter& w) { w.Tag(130, 4, 1), w.Tag(137, 0), w.Tag(148, 0), w.Tag(149, 0); },
         true},
        // The regions hold 100 samples.
        {"loop on the last sample", [](cSoundBankWriter& w) { w.Tag(134, 99), w.Tag(135, 99); },
         true},
        {"loop end at the length", [](cSoundBankWriter& w) { w.Tag(134, 10), w.Tag(135, 100); },
         false},
        {"loop start after its end", [](cSoundBankWriter& w) { w.Tag(134, 60), w.Tag(135, 50); },
         false},
        {"loop start before the data", [](cSoundBankWriter& w) { w.Tag(134, -5), w.Tag(135, 50); },
         false},
        {"loop start missing", [](cSoundBankWriter& w) { w.Tag(135, 50); }, false},
        {"loop end 0 does not loop", [](cSoundBankWriter& w) { w.Tag(134, 500), w.Tag(135, 0); },
         true},
        // Each codec's length against the 200 bytes of data it points at.
        {"8-bit samples filling the data",
         [](cSoundBankWriter& w) { w.Tag(160, 9, 1), w.Tag(133, 200); }, true},
        {"8-bit samples past the data",
         [](cSoundBankWriter& w) { w.Tag(160, 9, 1), w.Tag(133, 201); }, false},
        {"ADPCM frames filling the data",
         [](cSoundBankWriter& w) { w.Tag(160, 10, 1), w.Tag(133, 13 * 28); }, true},
        {"ADPCM frames past the data",
         [](cSoundBankWriter& w) { w.Tag(160, 10, 1), w.Tag(133, 13 * 28 + 1); }, false},
        {"speech frames the data can hold",
         [](cSoundBankWriter& w) { w.Tag(160, 4, 1), w.Tag(133, 11 * 432); }, true},
        {"speech frames past the data",
         [](cSoundBankWriter& w) { w.Tag(160, 4, 1), w.Tag(133, 11 * 432 + 1); }, false},
        {"speech of billions of samples",
         [](cSoundBankWriter& w) { w.Tag(160, 4, 1), w.Tag(133, Sint32(2231505800u)); }, false},
        {"16-bit samples of a length that wraps in 32 bits",
         [](cSoundBankWriter& w) { w.Tag(133, Sint32(0x80000064u)); }, false},
        {"a codec without a decoder only starts inside the bank",
         [](cSoundBankWriter& w) { w.Tag(160, 14, 1), w.Tag(133, 100000); }, true},
    };
    // Some lengths here are chosen for their arithmetic. 0x80000064 samples of two bytes are
    // 0x1000000C8 bytes, which cut to 32 bits is 200, just the size of the data, so the size must
    // be computed in a wider type. Likewise 13 * 28 = 364 ADPCM samples fill 13 frames, and one
    // more needs a fourteenth that the 200 bytes can't hold.
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SndPatchRegion region;
        bool last = false;
        EXPECT_EQ(ParseFirst(OneSoundBank({c.tags}), region, last), c.fits);
    }
}

TEST(SoundBankTags, AStreamThatReachesTheBanksEndEndsThere)
{
    // A tag whose data runs past the end, a long length cut short, and no end tag at all.
    const std::vector<std::vector<Uint8>> tails = {{7, 10, 1}, {7, 255, 0, 0}, {7, 1, 60}};
    for (const std::vector<Uint8>& tail : tails)
    {
        cSoundBankWriter writer(1);
        writer.BeginSound(0);
        for (const Uint8 byte : tail)
            writer.Byte(byte);
        // Without End and without blobs the tail is the last thing in the bank, so any read beyond
        // it would leave the buffer.
        const std::vector<Uint8> bank = writer.Finish();
        SndPatchRegion region;
        bool last = false;
        Uint32 end = 0;
        // The result is not checked here, only where the parser stopped: at the bank's end, with
        // the region marked as the last so that a caller's loop over regions ends.
        ParseFirst(bank, region, last, &end);
        EXPECT_TRUE(last);
        EXPECT_EQ(end, bank.size());
    }
}

TEST_F(SoundEngineBankTest, SlotsAreTakenFreedAndRefusedWhileBusy)
{
    StartSoftware();
    // The inner braces are one region without added tags. The same bank may be loaded into several
    // slots at once.
    const std::vector<Uint8>& bank = Keep(OneSoundBank({{}}));
    Sint32 slot = -1;
    EXPECT_EQ(SoundEngineLoadBank(&slot, bank.data()), 8);
    // The lowest free slot is taken: 0 to 15 in turn here, and slot 3 again below once it has been
    // freed.
    EXPECT_EQ(slot, 0);
    for (Sint32 i = 1; i < 16; ++i)
        EXPECT_EQ(Load(bank), i);
    EXPECT_EQ(Load(bank), kSoundEngineNoFreeEntry);
    EXPECT_EQ(SoundEngineUnloadBank(3), kSoundEngineOK);
    EXPECT_EQ(SoundEngineUnloadBank(3), kSoundEngineBadArgument);
    EXPECT_EQ(SoundEngineUnloadBank(16), kSoundEngineBadArgument);
    // -2 is an error but -1 is not: it unloads all slots, as the end of this test shows.
    EXPECT_EQ(SoundEngineUnloadBank(-2), kSoundEngineBadArgument);
    const SndPlayRequest request;
    EXPECT_EQ(SoundEnginePlaySound(3, 0, &request), kSoundEngineBadArgument);
    EXPECT_EQ(Load(bank), 3);

    // The mark is set by hand to stand for a bank in use elsewhere. While it is set, both
    // unloading and playing are turned away with an error of their own, and it must be cleared
    // again or the slot could not be unloaded at the end.
    gSoundEngine.bankSlots[5].busy = 1;
    EXPECT_EQ(SoundEngineUnloadBank(5), kSoundEngineBusy);
    EXPECT_EQ(SoundEnginePlaySound(5, 0, &request), kSoundEngineBusy);
    gSoundEngine.bankSlots[5].busy = 0;

    // The bank has one sound, so 0 is the only valid number.
    EXPECT_EQ(SoundEnginePlaySound(0, 1, &request), kSoundEngineBadArgument);
    EXPECT_EQ(SoundEnginePlaySound(0, -1, &request), kSoundEngineBadArgument);
    EXPECT_EQ(SoundEngineUnloadBank(-1), kSoundEngineOK);
    for (Sint32 i = 0; i < 16; ++i)
        EXPECT_EQ(gSoundEngine.bankSlots[i].bank, nullptr);
}

TEST_F(SoundEngineBankTest, BanksNeedARunningEngine)
{
    const std::vector<Uint8>& bank = Keep(OneSoundBank({{}}));
    const SndPlayRequest request;
    Sint32 slot = -1;
    EXPECT_EQ(SoundEngineLoadBank(&slot, bank.data()), kSoundEngineNotInitialised);
    EXPECT_EQ(SoundEngineUnloadBank(0), kSoundEngineNotInitialised);
    EXPECT_EQ(SoundEnginePlaySound(0, 0, &request), kSoundEngineNotInitialised);
}

TEST_F(SoundEngineBankTest, ASoundWithoutDataPlaysNothing)
{
    StartSoftware();
    // Two sounds are declared but only sound 1 is written, so sound 0 has an entry without
    // regions.
    cSoundBankWriter writer(2);
    writer.BeginSound(1);
    writer.End();
    const std::vector<Uint8>& bank = Keep(writer.Finish());
    const Sint32 slot = Load(bank);
    ASSERT_EQ(slot, 0);
    const SndPlayRequest request;
    EXPECT_EQ(SoundEnginePlaySound(slot, 0, &request), kSoundEngineBadArgument);
    // The O is from starting the output; a voice start would have added a P.
    EXPECT_EQ(mOutput.calls, "O");
}

TEST_F(SoundEngineBankTest, VelocityAndKeyRangesAreInclusive)
{
    StartSoftware();
    struct sCase
    {
        Uint8 low, high, velocity;
        bool plays;
    };
    // Both ends of a range belong to it: 10 to 10 takes velocity 10 and 0 to 127 takes velocity 0,
    // while 126 as the upper end shuts out 127. The key range is the single note 60, which is also
    // the note of a default request.
    const sCase cases[] = {
        {0, 127, 0, true}, {0, 126, 127, false}, {10, 10, 10, true}, {11, 20, 10, false}};
    for (const sCase& c : cases)
    {
        const std::vector<Uint8>& bank = Keep(OneSoundBank({[&](cSoundBankWriter& w)
                                                            {
                                                                w.Tag(1, c.low, 1);
                                                                w.Tag(2, c.high, 1);
                                                                w.Tag(3, 60, 1);
                                                                w.Tag(4, 60, 1);
                                                            }}));
        const Sint32 slot = Load(bank);
        SndPlayRequest request;
        request.velocity = c.velocity;
        const Sint32 handle = SoundEnginePlaySound(slot, 0, &request);
        EXPECT_EQ(handle >= 0, c.plays) << int(c.velocity);
        // A sound in which no region matches gives the same error as one that finds no free voice.
        if (!c.plays)
            EXPECT_EQ(handle, kSoundEngineNoFreeEntry);
        // The velocity is now inside the range, so only the note can be the reason for the
        // refusal.
        request.velocity = c.low;
        request.note = 61;
        EXPECT_EQ(SoundEnginePlaySound(slot, 0, &request), kSoundEngineNoFreeEntry);
        SoundEngineUnloadBank(slot);
    }
}

TEST_F(SoundEngineBankTest, AStartedRegionTakesItsSettingsFromRegionAndRequest)
{
    StartSoftware();
    cSoundBankWriter writer(1);
    const size_t data = writer.Blob(Samples16(100));
    const size_t envelope = writer.Blob(SoundBankEnvelope({{4, 127}, {-1, 127}}));
    writer.BeginSound(0);
    WriteRegion(writer, data,
                [&](cSoundBankWriter& w)
                {
                    w.Tag(7, 57, 1);   // root key
                    w.Tag(16, 30, 2);  // tuning
                    w.Tag(12, 0, 1);   // pan left
                    w.Tag(14, 100, 1); // volume
                    w.Tag(6, 33, 1);   // priority
                    w.Tag(28, 0, 1);   // initial level
                    w.Tag(9, 2, 1);
                    w.TagTo(25, envelope);
                    w.Tag(10, 2, 1); // bend range
                    w.Tag(19, 64, 1);
                    w.Tag(132, 11025, 2);
                    w.Tag(135, 0, 1);
                });
    writer.End();
    const std::vector<Uint8>& bank = Keep(writer.Finish());
    const Sint32 slot = Load(bank);
    SndPlayRequest request;
    request.note = 60;
    request.velocity = 127;
    request.volume = 90;
    request.azimuth = 100;
    request.elevation = -5;
    request.pitchFactor = 8192;
    request.speed = 2048;
    request.mixGain = 70;
    request.send = 50;
    request.lowPass = 4000;
    mOutput.calls.clear();
    const Sint32 handle = SoundEnginePlaySound(slot, 0, &request);
    ASSERT_GE(handle, 0);
    // The low byte of a handle is the index of its voice.
    const SndVoice& voice = gSoundEngine.voices[handle & 0xFF];
    EXPECT_EQ(mOutput.calls, "P" + std::to_string(handle & 0xFF));
    // Angles divide a full turn into 65536, so hard left is three quarters of it, 49152. The
    // request's azimuth is added to that.
    EXPECT_EQ(voice.panAngle, 49152);
    EXPECT_EQ(voice.azimuth, 49152 + 100);
    EXPECT_EQ(voice.elevation, -5);
    // Pitch is in hundredths of a semitone: note 60 is three semitones above root key 57, which
    // gives 300, plus the tuning of 30. The bend range of 2 semitones becomes 200 in the same way.
    EXPECT_EQ(voice.pitchOffset, 30 + 300);
    EXPECT_EQ(voice.baseVolume, 100);
    EXPECT_EQ(voice.fadeLevel, 90 << 16);
    EXPECT_EQ(voice.envelopeLevel, 0);
    EXPECT_EQ(voice.segmentTicks, 4);
    // Levels are kept with 16 fraction bits. The first segment climbs from 0 to 127 in 4 ticks, so
    // each tick adds (127 << 16) / 4.
    EXPECT_EQ(voice.envelopeRate, (127 << 16) / 4);
    EXPECT_EQ(voice.segmentCount, 2);
    EXPECT_EQ(voice.bendRange, 200);
    EXPECT_EQ(voice.priority, 33);
    EXPECT_EQ(voice.pitchFactor, 8192);
    EXPECT_EQ(voice.speed, 2048);
    // Factors have 12 fraction bits, so 4096 is 1 and the request's 8192 doubles the rate. The
    // factor for 330 hundredths is multiplied in and the shift by 12 brings the product back to
    // scale.
    EXPECT_EQ(voice.rateFactor, (8192 * SoundEnginePitchToFactor(330)) >> 12);
    EXPECT_EQ(voice.mixGain, 70);
    EXPECT_EQ(voice.send, 50);
    EXPECT_EQ(voice.sendFactor, 64);
    EXPECT_EQ(voice.sampleRate, 11025);
    EXPECT_EQ(voice.length, 100u);
    EXPECT_EQ(voice.codec, 8);
    EXPECT_EQ(voice.voiceClass, 36);
    EXPECT_EQ(voice.bankSlot, slot);
    EXPECT_EQ(voice.volume, 0); // the envelope starts at 0
    EXPECT_EQ(mOutput.lastStart.lowPass, 4000);
    // The envelope's 16 bytes were added after the 200 of samples, so the samples start 216 bytes
    // before the end.
    EXPECT_EQ(mOutput.lastStart.channelData[0], bank.data() + bank.size() - 16 - 200);
    EXPECT_EQ(mOutput.lastStart.channelBytes[0], 16u + 200u) << "up to the bank's end";
    EXPECT_EQ(mOutput.lastStart.region, bank.data() + 20 + 4 + 4);

    // Ticks driven by the test run the envelope up to full level, then hold.
    for (int i = 0; i < 4; ++i)
        SoundEngineTick();
    EXPECT_EQ(voice.segment, 1);
    // Envelope, region volume and request volume are multiplied and divided by 127 twice: 127 *
    // 100 * 90 / 16129 = 70, rounded down.
    EXPECT_EQ(voice.volume, 127 * 100 * 90 / (127 * 127));
    EXPECT_EQ(voice.state, kSndVoicePlaying);
}

TEST_F(SoundEngineBankTest, TwoMatchingRegionsGiveOneHandleThatStopsBoth)
{
    StartSoftware();
    const std::vector<Uint8>& bank =
        Keep(OneSoundBank({[](cSoundBankWriter& w) { w.Tag(36, 1200, 2); },
                           [](cSoundBankWriter& w) { w.Tag(16, 5, 1); }}));
    const Sint32 slot = Load(bank);
    const SndPlayRequest request;
    mOutput.calls.clear();
    const Sint32 handle = SoundEnginePlaySound(slot, 0, &request);
    // The handle is that of the last set started, here voice 1, and it stands for the whole group.
    ASSERT_EQ(handle & 0xFF, 1);
    EXPECT_EQ(mOutput.calls, "P0 P1");
    const SndVoice& first = gSoundEngine.voices[0];
    const SndVoice& second = gSoundEngine.voices[1];
    EXPECT_NE(first.playGroup, 0);
    // The shared group number ties the sets together and groupEnd marks the last of them, whose
    // handle the caller holds.
    EXPECT_EQ(first.playGroup, second.playGroup);
    EXPECT_EQ(first.groupEnd, 0);
    EXPECT_EQ(second.groupEnd, 1);
    // One random pitch for the play, drawn from the first region.
    EXPECT_EQ(second.pitchOffset, first.pitchOffset + 5);
    EXPECT_GE(first.pitchOffset, -1200);
    EXPECT_LT(first.pitchOffset, 1200);

    mOutput.calls.clear();
    EXPECT_EQ(SoundEngineStopVoice(handle), 1);
    // Starts are traced by voice index but stops by full handle. A voice that was stopped still
    // holds its handle, which is what lets the expected text be built afterwards.
    EXPECT_EQ(mOutput.calls, "S" + std::to_string(first.handle) + " S" + std::to_string(handle));
    EXPECT_EQ(first.state, kSndVoiceFree);
    EXPECT_EQ(second.state, kSndVoiceFree);

    // A single matching set has no play group: its own handle names it.
    const std::vector<Uint8>& single = Keep(OneSoundBank({{}}));
    const Sint32 other = Load(single);
    const Sint32 alone = SoundEnginePlaySound(other, 0, &request);
    ASSERT_GE(alone, 0);
    EXPECT_EQ(gSoundEngine.voices[alone & 0xFF].playGroup, 0);
}

TEST_F(SoundEngineBankTest, AfterAFailedRegionEveryStartedSetIsStopped)
{
    StartSoftware(4);
    // The first region plays at a priority that is never stolen; the second needs all four.
    const std::vector<Uint8>& bank =
        Keep(OneSoundBank({[](cSoundBankWriter& w) { w.Tag(6, 101, 1); }, [](cSoundBankWriter& w)
                           { w.Tag(130, 4, 1), w.Tag(137, 0), w.Tag(148, 0), w.Tag(149, 0); }}));
    const Sint32 slot = Load(bank);
    const SndPlayRequest request;
    mOutput.calls.clear();
    EXPECT_EQ(SoundEnginePlaySound(slot, 0, &request), kSoundEngineNoFreeEntry);
    // Voice 0 is started and then stopped again: with it taken, three voices remain for a region
    // that needs four. A play that fails partway must leave nothing sounding, as the caller gets
    // no handle to stop it with.
    EXPECT_EQ(mOutput.calls, "P0 S" + std::to_string(gSoundEngine.voices[0].handle));
    for (Sint32 i = 0; i < 4; ++i)
        EXPECT_EQ(gSoundEngine.voices[i].state, kSndVoiceFree) << i;
}

TEST_F(SoundEngineBankTest, AnOutputThatFailsTriesTheNextClassThenGivesItsError)
{
    StartSoftware(2);
    const std::vector<Uint8>& bank = Keep(OneSoundBank({{}}));
    const Sint32 slot = Load(bank);
    const SndPlayRequest request;
    mOutput.startResult = kSoundEngineFailed;
    mOutput.calls.clear();
    EXPECT_EQ(SoundEnginePlaySound(slot, 0, &request), kSoundEngineFailed);
    // Only the software class is running here, so there is one attempt and the output's own error
    // is passed on. The voice must be free again, or each failed start would use one up.
    EXPECT_EQ(mOutput.calls, "P0");
    EXPECT_EQ(gSoundEngine.voices[0].state, kSndVoiceFree);
}

TEST_F(SoundEngineBankTest, StereoRegionsKeepTheStereoAnglesOnAStereoOutput)
{
    StartSoftware();
    const auto stereo = [](cSoundBankWriter& w)
    {
        w.Tag(130, 2, 1);
        w.Tag(137, 0);
        w.Tag(156, 1000, 2);
        w.Tag(157, 2000, 2);
    };
    const std::vector<Uint8>& bank = Keep(OneSoundBank({stereo}));
    const Sint32 slot = Load(bank);
    const SndPlayRequest request;
    const Sint32 handle = SoundEnginePlaySound(slot, 0, &request);
    ASSERT_GE(handle, 0);
    const SndVoice& voice = gSoundEngine.voices[handle & 0xFF];
    EXPECT_EQ(voice.channels, 2);
    EXPECT_EQ(voice.members[1], (handle & 0xFF) + 1);
    // A pair is placed hard left and hard right, and the region's angles of 1000 and 2000 are not
    // added.
    EXPECT_EQ(voice.channelAngles[0], 49152);
    EXPECT_EQ(voice.channelAngles[1], 16384);
    SoundEngineStopVoice(handle);

    // Three channels add the region's angles to the defaults.
    const std::vector<Uint8>& three = Keep(OneSoundBank({[](cSoundBankWriter& w)
                                                         {
                                                             w.Tag(130, 3, 1);
                                                             w.Tag(137, 0);
                                                             w.Tag(148, 0);
                                                             w.Tag(156, 1000, 2);
                                                         }}));
    const Sint32 other = Load(three);
    const Sint32 triple = SoundEnginePlaySound(other, 0, &request);
    ASSERT_GE(triple, 0);
    // The default angles are a sixth of a turn to each side: 65536 / 6 = 10922 and 54613 on the
    // other. The second channel has no angle tag, so it stays at its default.
    EXPECT_EQ(gSoundEngine.voices[triple & 0xFF].channelAngles[0], 54613 + 1000);
    EXPECT_EQ(gSoundEngine.voices[triple & 0xFF].channelAngles[1], 10922);
}

// The first voice of a stereo set can end before the other, which plays on without a handle:
// unloading the bank still ends it, as nothing may read an unloaded bank.
TEST_F(SoundEngineBankTest, AVoiceItsSetLeftPlayingEndsWhenItsBankIsUnloaded)
{
    StartSoftware();
    const std::vector<Uint8>& bank = Keep(OneSoundBank({[](cSoundBankWriter& w)
                                                        {
                                                            w.Tag(130, 2, 1);
                                                            w.Tag(137, 0);
                                                        }}));
    const Sint32 slot = Load(bank);
    const SndPlayRequest request;
    const Sint32 handle = SoundEnginePlaySound(slot, 0, &request);
    ASSERT_GE(handle, 0);
    const Sint32 first = handle & 0xFF;
    // Read while the set is still whole, before the first voice is released.
    const Sint32 other = gSoundEngine.voices[first].members[1];
    ASSERT_GE(other, 0);
    // The first voice's sample ends: the mixer releases it alone.
    SoundEngineReleaseVoice(first);
    ASSERT_EQ(gSoundEngine.voices[other].state, kSndVoicePlaying);
    // With a handle of -1 no caller can stop this voice, so the unload has to find it by other
    // means than a handle.
    ASSERT_EQ(gSoundEngine.voices[other].handle, -1);
    EXPECT_EQ(SoundEngineUnloadBank(slot), kSoundEngineOK);
    EXPECT_EQ(gSoundEngine.voices[other].state, kSndVoiceFree);
}

TEST_F(SoundEngineBankTest, ClassesMatchByModeCategoryAndKind)
{
    ASSERT_EQ(Start(4, 4, {145, 146, 36}), kSoundEngineOK);
    struct sCase
    {
        Uint16 classBits;
        Uint8 channels;
        std::vector<Uint16> classes;
    };
    // Kind bits bind hardware classes only: a software class still takes a static region.
    const sCase cases[] = {
        {0, 1, {145, 146, 36}}, {0, 2, {36}},         {0x20, 1, {36}}, {0x80, 1, {145, 146}},
        {0x01, 1, {145, 36}},   {0x02, 1, {146, 36}}, {0x04, 1, {36}}, {0x10, 1, {145, 146}},
        {0x92, 1, {146}},       {0x40, 1, {}},        {0x08, 1, {}},
    };
    for (const sCase& c : cases)
    {
        SndPatchRegion region;
        region.classBits = c.classBits;
        region.channels = c.channels;
        std::vector<Uint16> matched;
        Uint8 cursor = 0;
        // The cursor remembers the place in the class list between calls, and 0 ends the list. It
        // must start at 0 for each region.
        while (const Uint16 voiceClass = SoundEngineMatchClass(region, cursor))
            matched.push_back(voiceClass);
        EXPECT_EQ(matched, c.classes) << c.classBits << " " << int(c.channels);
    }
}

TEST_F(SoundEngineBankTest, StaticHardwareRegionsGetSamplesAtLoadAndLoseThemAtUnload)
{
    ASSERT_EQ(Start(4, 4, {145, 36}), kSoundEngineOK);
    ASSERT_NE(gSoundEngine.hardwareMap, nullptr);
    const std::vector<Uint8>& bank =
        Keep(OneSoundBank({{},
                           [](cSoundBankWriter& w) { w.Tag(161, 0x80, 1); },
                           [](cSoundBankWriter& w) { w.Tag(135, 50, 1), w.Tag(134, 10, 1); }}));
    mOutput.calls.clear();
    const Sint32 slot = Load(bank);
    // Samples are numbered from 1, and map entries from 0, so entry 0 links to sample 1. A region
    // without a sample takes up neither.
    ASSERT_EQ(slot, 0);
    // The second region is of category 32: software only.
    EXPECT_EQ(mOutput.calls, "H1 H2");
    // This region gives its loop end ahead of its loop start and still loads, so the order of the
    // two tags doesn't matter.
    const SndHardwareSample& looped = gSoundEngine.hardwareSamples[2];
    EXPECT_EQ(looped.loopStart, 10);
    EXPECT_EQ(looped.loopEnd, 50);
    EXPECT_EQ(looped.length, 100u);
    EXPECT_EQ(looped.codec, 8);
    EXPECT_EQ(looped.outputBits, 8);
    EXPECT_EQ(gSoundEngine.hardwareMap[0].sample, 1u);
    EXPECT_EQ(gSoundEngine.hardwareMap[1].sample, 2u);

    SndPlayRequest request;
    const Sint32 handle = SoundEnginePlaySound(slot, 0, &request);
    ASSERT_GE(handle, 0);
    mOutput.calls.clear();
    EXPECT_EQ(SoundEngineUnloadBank(slot), kSoundEngineOK);
    // Voices are stopped before the samples go, since a hardware voice may still be playing from
    // one.
    EXPECT_EQ(mOutput.calls.substr(0, 1), "S");
    EXPECT_NE(mOutput.calls.find("h1 h2"), std::string::npos);
    EXPECT_EQ(gSoundEngine.hardwareSamples[1].data, nullptr);
    EXPECT_EQ(gSoundEngine.hardwareMap[0].region, nullptr);
    for (Sint32 i = 0; i < gSoundEngine.voiceCount; ++i)
        EXPECT_EQ(gSoundEngine.voices[i].state, kSndVoiceFree);
}

TEST_F(SoundEngineBankTest, ASampleThatCannotBeMadeLeavesNoMapEntry)
{
    ASSERT_EQ(Start(4, 4, {145, 36}), kSoundEngineOK);
    mOutput.refuseSamples = true;
    const std::vector<Uint8>& bank = Keep(OneSoundBank({{}}));
    // The load itself succeeds; a refused sample only leaves the region without a hardware link.
    ASSERT_EQ(Load(bank), 0);
    EXPECT_EQ(gSoundEngine.hardwareMap[0].region, nullptr);
    EXPECT_EQ(gSoundEngine.hardwareSamples[1].data, nullptr);
}

TEST_F(SoundEngineBankTest, MoreStaticRegionsThanSamplesFillTheTableAndNoFurther)
{
    ASSERT_EQ(Start(4, 4, {145, 36}), kSoundEngineOK);
    // 300 empty functions, so 300 plain regions, more than there are samples to give out.
    std::vector<std::function<void(cSoundBankWriter&)>> regions(300);
    const std::vector<Uint8>& bank = Keep(OneSoundBank(regions));
    mOutput.calls.clear();
    ASSERT_EQ(Load(bank), 0);
    Uint32 made = 0;
    for (size_t at = mOutput.calls.find('H'); at != std::string::npos;
         at = mOutput.calls.find('H', at + 1))
        ++made;
    // Sample 0 is never handed out, so 255 is the most that can be made; the remaining 45 regions
    // get none and the load still succeeds.
    EXPECT_EQ(made, 255u);
    Uint32 linked = 0;
    for (Uint32 i = 0; i < kSndHardwareSampleCount; ++i)
        linked += gSoundEngine.hardwareMap[i].region ? 1 : 0;
    EXPECT_EQ(linked, 255u);
    EXPECT_EQ(SoundEngineUnloadBank(0), kSoundEngineOK);
    for (Uint32 i = 0; i < kSndHardwareSampleCount; ++i)
        EXPECT_EQ(gSoundEngine.hardwareMap[i].region, nullptr);
}

TEST_F(SoundEngineBankTest, AMovedBankPlaysFromItsNewPlace)
{
    StartSoftware();
    const std::vector<Uint8>& bank = Keep(OneSoundBank({{}}));
    const Sint32 slot = Load(bank);
    std::vector<Uint8>& moved = Keep(std::vector<Uint8>(bank.size(), 0));
    EXPECT_EQ(SoundEngineMoveBank(slot, moved.data()), kSoundEngineOK);
    EXPECT_EQ(gSoundEngine.bankSlots[slot].bank, moved.data());
    // The move copies the bytes unchanged. That works because addresses in a bank are relative to
    // its own tags and need no adjusting.
    EXPECT_EQ(moved, bank);
    const SndPlayRequest request;
    ASSERT_GE(SoundEnginePlaySound(slot, 0, &request), 0);
    EXPECT_EQ(mOutput.lastStart.region, moved.data() + 28);
    // The next slot was never loaded, and an empty slot can't be moved.
    EXPECT_EQ(SoundEngineMoveBank(slot + 1, moved.data()), kSoundEngineBadArgument);
}

TEST_F(SoundEngineBankTest, ShutdownUnloadsEveryBank)
{
    ASSERT_EQ(Start(4, 4, {145, 36}), kSoundEngineOK);
    const std::vector<Uint8>& bank = Keep(OneSoundBank({{}}));
    ASSERT_EQ(Load(bank), 0);
    const SndPlayRequest request;
    const Sint32 handle = SoundEnginePlaySound(0, 0, &request);
    ASSERT_GE(handle, 0);
    mOutput.calls.clear();
    // The trace shows the order a shutdown keeps: send off, voice stopped, its sample released,
    // and the output closed last, as the steps before it still call the output.
    EXPECT_GE(SoundEngineShutdown(), 0);
    // The rooms go off first, and every voice gets its send of 0.
    EXPECT_EQ(mOutput.calls,
              "E" + std::to_string(handle & 0xFF) + "=0 S" + std::to_string(handle) + " h1 o");
    EXPECT_EQ(gSoundEngine.hardwareSamples[1].data, nullptr);
}

TEST_F(SoundEngineBankTest, ARegionTakesTheNextClassWhenVoicesOrTheOutputFail)
{
    ASSERT_EQ(Start(2, 1, {145, 36}), kSoundEngineOK);
    const std::vector<Uint8>& bank =
        Keep(OneSoundBank({[](cSoundBankWriter& w) { w.Tag(6, 101, 1); }}));
    const Sint32 slot = Load(bank);
    const SndPlayRequest request;
    // The one hardware voice first, then, with it never to be stolen, the software ones.
    const Sint32 hardware = SoundEnginePlaySound(slot, 0, &request);
    // Hardware voices come after the software ones, so with two software voices the hardware voice
    // has index 2.
    ASSERT_EQ(hardware & 0xFF, 2);
    EXPECT_EQ(gSoundEngine.voices[2].voiceClass, 145);
    const Sint32 software = SoundEnginePlaySound(slot, 0, &request);
    ASSERT_EQ(software & 0xFF, 0);
    EXPECT_EQ(gSoundEngine.voices[0].voiceClass, 36);
    SoundEngineStopVoice(hardware);

    // A hardware output that fails gives the set back and the software class plays it.
    mOutput.hardwareStartResult = kSoundEngineFailed;
    mOutput.calls.clear();
    const Sint32 fallback = SoundEnginePlaySound(slot, 0, &request);
    ASSERT_EQ(fallback & 0xFF, 1);
    EXPECT_EQ(mOutput.calls, "P2 P1");
    EXPECT_EQ(gSoundEngine.voices[2].state, kSndVoiceFree);
    // The hardware output fails again and no software voice is left: the last error counts.
    mOutput.calls.clear();
    // Voices 0 and 1 are both still held at priority 101, by the second play and by the fallback,
    // so the software class finds nothing to take and no further P appears.
    EXPECT_EQ(SoundEnginePlaySound(slot, 0, &request), kSoundEngineNoFreeEntry);
    EXPECT_EQ(mOutput.calls, "P2");
}

TEST_F(SoundEngineBankTest, TablesStartAtRandomPlacesInsideTheirRanges)
{
    // With a single voice each play takes it over from the one before, so the starts can all be
    // read from voice 0.
    StartSoftware(1);
    cSoundBankWriter writer(1);
    const size_t data = writer.Blob(Samples16(100));
    const size_t table = writer.Blob({64, 64, 64, 64, 64, 64, 64, 64, 64, 64});
    writer.BeginSound(0);
    WriteRegion(writer, data,
                [&](cSoundBankWriter& w)
                {
                    // The volume table has 10 entries but tag 31 limits the start to the first 4,
                    // so 0 to 3. Tag 35 is a switch: the pitch table may start at any of its 7
                    // entries, 0 to 6.
                    w.Tag(30, 10, 1);
                    w.Tag(31, 4, 1);
                    w.TagTo(29, table);
                    w.Tag(33, 7, 1);
                    w.Tag(35, 1, 1);
                    w.TagTo(32, table);
                });
    writer.End();
    const Sint32 slot = Load(Keep(writer.Finish()));
    const SndPlayRequest request;
    std::set<int> volumeStarts, pitchStarts;
    // Enough plays that each of the 11 possible starts turns up if they are drawn evenly; missing
    // one of seven in 200 draws has a chance of about (6/7)^200.
    for (int i = 0; i < 200; ++i)
    {
        const Sint32 handle = SoundEnginePlaySound(slot, 0, &request);
        ASSERT_GE(handle, 0);
        volumeStarts.insert(gSoundEngine.voices[0].volumeTableIndex);
        pitchStarts.insert(gSoundEngine.voices[0].pitchTableIndex);
    }
    EXPECT_EQ(volumeStarts, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(pitchStarts, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(SoundEngineBankTest, TheTickCountsItsNesting)
{
    StartSoftware(1);
    // Static, so that the lambda can write to it without a capture and still convert to a plain
    // function pointer.
    static Uint8 seen;
    // Set on each run, because a static is initialised only once and a repeated run would find the
    // old value.
    seen = 0;
    ASSERT_EQ(SoundEngineAddTickCallback([] { seen = gSoundEngine.tickNesting; }), kSoundEngineOK);
    SoundEngineTick();
    // The count is 1 while a callback runs inside the tick and back at 0 once the tick returns.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(gSoundEngine.tickNesting, 0);
    EXPECT_EQ(gSoundEngine.engineTime, 1u);
}

TEST_F(SoundEngineBankTest, AMovedBanksHardwareSamplesAreStillReleasedAtUnload)
{
    ASSERT_EQ(Start(4, 4, {145, 36}), kSoundEngineOK);
    const std::vector<Uint8>& bank = Keep(OneSoundBank({{}}));
    const Sint32 slot = Load(bank);
    ASSERT_EQ(gSoundEngine.hardwareMap[0].sample, 1u);
    std::vector<Uint8>& moved = Keep(std::vector<Uint8>(bank.size(), 0));
    ASSERT_EQ(SoundEngineMoveBank(slot, moved.data()), kSoundEngineOK);
    // The map holds a pointer into the bank, so a move has to shift it along; the region is again
    // 28 bytes from the start, now of the new place.
    EXPECT_EQ(gSoundEngine.hardwareMap[0].region, moved.data() + 28);
    mOutput.calls.clear();
    EXPECT_EQ(SoundEngineUnloadBank(slot), kSoundEngineOK);
    EXPECT_EQ(mOutput.calls, "h1");
    EXPECT_EQ(gSoundEngine.hardwareSamples[1].data, nullptr);
}

TEST_F(SoundEngineBankTest, ABankWithARegionLongerThanAnySoundIsRefusedByName)
{
    StartSoftware();
    // The highest length allowed, the first one beyond it, and the largest a 32-bit field holds,
    // which is written as -1 and must be taken as unsigned.
    for (const Uint32 length : {kSndRegionMaxSamples, kSndRegionMaxSamples + 1, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(length);
        // A codec without a decoder: nothing but the cap bounds its length.
        const std::vector<Uint8>& bank = Keep(OneSoundBank(
            {[length](cSoundBankWriter& w) { w.Tag(160, 14, 1), w.Tag(133, Sint32(length)); }}));
        Sint32 slot = -1;
        // Capturing starts right before the load and ends right after it, so the text is from this
        // load alone.
        testing::internal::CaptureStderr();
        const Sint32 loaded = SoundEngineLoadBank(&slot, bank.data(), "traffic horns");
        const std::string log = testing::internal::GetCapturedStderr();
        if (length <= kSndRegionMaxSamples)
        {
            EXPECT_EQ(loaded, 8);
            EXPECT_EQ(log, "");
            EXPECT_EQ(SoundEngineUnloadBank(slot), kSoundEngineOK);
            continue;
        }
        EXPECT_EQ(loaded, kSoundEngineBadArgument);
        // A refused bank leaves the caller's slot untouched and takes up none of the 16 slots.
        EXPECT_EQ(slot, -1);
        EXPECT_NE(log.find("sound bank traffic horns refused"), std::string::npos) << log;
        for (Sint32 i = 0; i < 16; ++i)
            EXPECT_EQ(gSoundEngine.bankSlots[i].bank, nullptr);
    }
}

// The bank the fuzzer found, loaded into an engine with static hardware classes and the game's
// own output, which decodes static regions whole: its speech region of billions of samples cannot
// be held by its data, so nothing is made for it, and its short regions still load and play.
TEST_F(SoundEngineBankTest, AnOverlongSpeechRegionIsHeldToItsData)
{
    // The real output takes the recording one's place before the engine starts, so mOutput's trace
    // plays no part in this test.
    gSoundEngine.voiceOutput = &cSndVoiceOutput::Get();
    ASSERT_EQ(Start(8, 4, {145, 36}), kSoundEngineOK);
    // With the thread stopped nothing mixes in the background while the test loads, plays and
    // reads the engine's state.
    SoundEngineStopMixerThread();
    // As the fuzz target hands it on: the control block that carries a bank holds its two sizes
    // to what it read.
    std::vector<Uint8>& bank = Keep(SoundBankOverlongSpeech());
    // The two sizes are the 32-bit numbers at bytes 8 and 12 of the bank. The first is set to the
    // true size of the buffer, as the parser's bounds come from it.
    const Uint32 sizes[2] = {Uint32(bank.size()), 0};
    std::memcpy(bank.data() + 8, sizes, sizeof(sizes));
    Sint32 slot = -1;
    ASSERT_GE(SoundEngineLoadBank(&slot, bank.data(), "found"), 0);
    // Starts at 1, the first sample number handed out. Entries without data were never filled and
    // are passed over.
    for (Uint32 i = 1; i < kSndHardwareSampleCount; ++i)
    {
        const SndHardwareSample& sample = gSoundEngine.hardwareSamples[i];
        if (sample.data)
            EXPECT_LE(sample.length, 5000u) << i;
    }
    // The number of sounds is the 16-bit value at byte 6 of the bank.
    Uint16 sounds = 0;
    std::memcpy(&sounds, bank.data() + 6, 2);
    for (Sint32 sound = 0; sound < sounds; ++sound)
    {
        const SndPlayRequest request;
        // The result is not checked, as a sound may have nothing that can play. What counts is
        // that each one can be tried and that the bank still unloads afterwards.
        SoundEnginePlaySound(slot, sound, &request);
    }
    EXPECT_EQ(SoundEngineUnloadBank(slot), kSoundEngineOK);
}
