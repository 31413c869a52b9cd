/*
 * Pins down the byte layout of the stored preferences record: where each setting lies, its
 * default, and how records from earlier times are read. The tests work on the raw bytes from
 * GetBytes and SetBytes next to the accessors, so a field that moves or grows is noticed even when
 * setter and getter still agree. Marks inside the record tell which groups of settings it really
 * holds; a group without its mark reads as its defaults. A change to the layout has to be made in
 * the offsets here as well.
 */
#include "app/cVYRPreferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace
{

using enum eVYRGraphicOption;

// Byte offsets in the record. The 256 tutorial IDs of 4 bytes start at 3892 and end at 3892 + 1024
// = 4916, just where the situations begin; those are 64 IDs of 4 bytes, so the play settings begin
// at 4916 + 256 = 5172.
constexpr Uint32 kGraphicsAt = 3852;
constexpr Uint32 kAudioAt = 5800;
constexpr Uint32 kSituationsAt = 4916;
constexpr Uint32 kPlayAt = kSituationsAt + 4 * 64;

// A region name longer than the 64 bytes the record keeps of it.
constexpr char kLongRegionName[] =
    "Alpha 2, a region whose name runs on well past what is kept of it";

// A copy of the whole record, so it can be compared or changed without touching the preferences.
std::vector<Uint8> Bytes(const cVYRPreferences& preferences)
{
    return std::vector<Uint8>(preferences.GetBytes(),
                              preferences.GetBytes() + cVYRPreferences::kSize);
}

std::vector<Uint8> Slice(const std::vector<Uint8>& bytes, Uint32 at, Uint32 count)
{
    return std::vector<Uint8>(bytes.begin() + at, bytes.begin() + at + count);
}

} // namespace

TEST(PreferencesTest, NewRecordHoldsTheVersionAndTheDefaultGraphicAndAudioOptionsOnly)
{
    const std::vector<Uint8> bytes = Bytes(cVYRPreferences());
    // The version, 21, as four bytes with the lowest first.
    EXPECT_EQ(Slice(bytes, 0, 4), (std::vector<Uint8>{21, 0, 0, 0}));
    // First-time flag, levels and switches, width 1024, height 768, no colour depth, and the
    // building load speed last.
    const std::vector<Uint8> graphics = {1, 3, 3, 3, 3, 1, 1, 1, 1, 1, 3, 1, 1, 0, 0,
                                         0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 3};
    // Bytes 13 to 15 of the block are padding, which puts the width at 16, the height at 20, the
    // colour depth at 24 and the load speed at 28.
    EXPECT_EQ(Slice(bytes, kGraphicsAt, cVYRGraphicOptions::kSize), graphics);
    // Effect sounds on; effect and music levels 1024, music on, no flags, the defaults pending,
    // empty track rows, no own music, and the mark of a record that has the audio settings;
    // then the tips window's check button on, no tip shown yet, the clock off, and the mark of a
    // record that has those.
    EXPECT_EQ(bytes[4], 1);
    std::vector<Uint8> audio = {0, 4, 0, 0, 0, 4, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    // Two rows of 30 track flags and the own music switch, 61 bytes. With the 17 before them they
    // put the audio mark at offset 78.
    audio.resize(audio.size() + 2 * cVYRPreferences::kTrackFlagCount + 1, 0);
    audio.push_back(1);
    audio.insert(audio.end(), {1, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(Slice(bytes, kAudioAt, Uint32(audio.size())), audio);
    // No completed situations, both model values 0, the lighting mode 0, the automata tied to
    // the simulation, the play options on (the region edges checked; options 1, 2 and 4;
    // expanded tool tips); the closest zoom, edge scrolling and the drift layer on, no borders,
    // information and icon modes 0, city detail 3, no background copy, difficulty 0, no region
    // view position, no region name; and the mark of a record that has these.
    std::vector<Uint8> play = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1,    1, 1, 1, 1,   1,
                               0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0x80};
    // The 35 bytes above and the 64 of the name put the mark at offset 99, which makes the block
    // 100 bytes long. A view position that is not set is stored as 0x80000000 in both coordinates.
    play.resize(play.size() + cVYRPreferences::kRegionNameSize, 0);
    play.push_back(1);
    EXPECT_EQ(Slice(bytes, kPlayAt, Uint32(play.size())), play);
    // Starts behind the version and the effect sound switch, which are checked above. All bytes
    // outside the three blocks must be 0, so a new field with another default shows up here.
    for (Uint32 at = 5; at < cVYRPreferences::kSize; ++at)
    {
        if (at >= kPlayAt && at < kPlayAt + play.size())
            continue;
        if (at >= kGraphicsAt && at < kGraphicsAt + cVYRGraphicOptions::kSize)
            continue;
        if (at >= kAudioAt && at < kAudioAt + audio.size())
            continue;
        ASSERT_EQ(bytes[at], 0) << "at " << at;
    }
}

TEST(PreferencesTest, AccessorsWriteTheirFieldsInPlaceLittleEndian)
{
    using tChanges = std::vector<std::pair<Uint32, std::vector<Uint8>>>;
    // GetGraphicOptions is copied into a local, so a change reaches the record only when the
    // options are set again.
    const auto withOptions = [](std::function<void(cVYRGraphicOptions&)> change)
    {
        return [change](cVYRPreferences& p)
        {
            cVYRGraphicOptions options = p.GetGraphicOptions();
            change(options);
            p.SetGraphicOptions(options);
        };
    };
    const struct
    {
        const char* field;
        std::function<void(cVYRPreferences&)> set;
        tChanges changes;
    } cases[] = {
        {"effect sounds", [](cVYRPreferences& p) { p.SetEffectSoundsOn(false); }, {{4, {0}}}},
        {"effect and music levels",
         [](cVYRPreferences& p)
         {
             // 0x01020304 is stored as 4, 3, 2, 1, and 720, which is 0x2d0, as 0xd0, 2, 0, 0.
             p.SetEffectSoundLevel(0x01020304);
             p.SetMusicLevel(720);
         },
         {{kAudioAt, {4, 3, 2, 1, 0xd0, 2, 0, 0}}}},
        {"music switch, audio flags and the defaults",
         [](cVYRPreferences& p)
         {
             // The switch is one byte at offset 8; three unused bytes follow, so that the flags
             // begin at 12.
             p.SetMusicOn(0);
             p.SetAudioFlags(0x80000001);
             p.SetAudioDefaultsPending(false);
         },
         {{kAudioAt + 8, {0, 0, 0, 0, 1, 0, 0, 0x80, 0}}}},
        {"track rows and own music",
         [](cVYRPreferences& p)
         {
             // The mayor's row begins at 17 and the region's at 47, so the region's last flag, 29,
             // lies at 76 = 17 + 59, with the own music switch right behind it.
             p.GetMayorTrackFlags()[0] = 7;
             p.GetRegionTrackFlags()[29] = 9;
             p.SetOwnMusic(true);
         },
         {{kAudioAt + 17, {7}}, {kAudioAt + 17 + 59, {9, 1}}}},
        {"tips check button, last tip and clock",
         [](cVYRPreferences& p)
         {
             p.SetTipsCheckButton(false);
             p.SetLastTipInstance(0x01020304);
             p.SetClockShown(true);
         },
         {{kAudioAt + 79, {0, 4, 3, 2, 1, 1}}}},
        {"model loader tuning and model detail",
         [](cVYRPreferences& p)
         {
             // Value 0x15 lies at offset 0 and 0x16 at offset 4. Both are signed: -2 is stored as
             // 0xfe and three times 0xff.
             EXPECT_TRUE(p.SetValue(0x15, 3));
             EXPECT_TRUE(p.SetValue(0x16, -2));
         },
         {{kPlayAt, {3, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff}}}},
        {"lighting mode, automata and region edges",
         [](cVYRPreferences& p)
         {
             EXPECT_TRUE(p.SetLightingMode(2));
             p.SetAutomataTiedToSimulation(false);
             p.SetOption3(false);
         },
         {{kPlayAt + 8, {2, 0, 0}}}},
        {"play options and tool tips",
         [](cVYRPreferences& p)
         {
             // Option 2 lies between the other two and must keep its 1.
             p.SetOption1(false);
             p.SetOption4(false);
             p.SetExpandedToolTips(false);
         },
         {{kPlayAt + 11, {0, 1, 0, 0}}}},
        {"city view and region view switches",
         [](cVYRPreferences& p)
         {
             p.SetClosestZoom(false);
             p.SetEdgeScrolling(false);
             p.SetDriftLayerVisible(false);
             p.SetRegionBorders(true);
             p.SetRegionInfoMode(1);
             p.SetRegionIconMode(2);
             EXPECT_TRUE(p.SetCityDetail(1));
             // A refused level leaves the 1 set just before.
             EXPECT_FALSE(p.SetCityDetail(4));
             p.SetBackgroundCopy(true);
         },
         {{kPlayAt + 15, {0, 0, 0, 1, 1, 2, 1, 1}}}},
        {"difficulty, region view and region name",
         [](cVYRPreferences& p)
         {
             // -1 fills its four bytes with 0xff, and -256 has a zero in its lowest byte only.
             p.SetNewCityDifficulty(-1);
             p.SetRegionViewPosition(0x01020304, -256);
             // The size given counts the terminating null. The record keeps 64 bytes with no null
             // among them, and the mark right behind the name must not be overwritten.
             p.SetRegionName(kLongRegionName, sizeof kLongRegionName);
         },
         {{kPlayAt + 23, {0xff, 0xff, 0xff, 0xff, 4, 3, 2, 1, 0, 0xff, 0xff, 0xff}},
          {kPlayAt + 35, std::vector<Uint8>(kLongRegionName, kLongRegionName + 64)}}},
        {"first tutorial",
         [](cVYRPreferences& p) { p.SetTutorialId(0, 0x8a5b7a6c); },
         {{3892, {0x6c, 0x7a, 0x5b, 0x8a}}}},
        {"last tutorial",
         [](cVYRPreferences& p) { p.SetTutorialId(255, 0x01020304); },
         {{3892 + 4 * 255, {4, 3, 2, 1}}}},
        {"colour depth",
         withOptions([](cVYRGraphicOptions& o) { o.SetColourDepth(32); }),
         {{kGraphicsAt + 24, {32, 0, 0, 0}}}},
        {"screen size",
         withOptions(
             [](cVYRGraphicOptions& o)
             {
                 // 1600 is 0x640 and 1200 is 0x4b0, each stored in four bytes with the lowest
                 // first.
                 o.SetScreenWidth(1600);
                 o.SetScreenHeight(1200);
             }),
         {{kGraphicsAt + 16, {0x40, 0x06, 0, 0, 0xb0, 0x04, 0, 0}}}},
        {"first time, renderer and load speed",
         withOptions(
             [](cVYRGraphicOptions& o)
             {
                 o.SetFirstTime(false);
                 o.SetOption(kRenderer, 0xff);
                 o.SetOption(kBuildingLoadSpeed, 2);
             }),
         {{kGraphicsAt, {0}}, {kGraphicsAt + 7, {0xff}}, {kGraphicsAt + 28, {2}}}},
    };
    for (const auto& c : cases)
    {
        cVYRPreferences preferences;
        // The expected record is the default one with only the listed bytes changed. Comparing all
        // of it catches a setter that writes too far or in the wrong place, not just one that
        // fails to write.
        std::vector<Uint8> expected = Bytes(preferences);
        for (const auto& [at, bytes] : c.changes)
            std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
        c.set(preferences);
        EXPECT_EQ(Bytes(preferences), expected) << c.field;
    }
}

TEST(PreferencesTest, ReadsBackWhatItWrote)
{
    cVYRPreferences preferences;
    preferences.SetEffectSoundsOn(true);
    preferences.SetTutorialId(7, 0xea5d6dc8);
    cVYRGraphicOptions options;
    options.SetOption(kShadows, 1);
    options.SetScreenWidth(1280);
    preferences.SetGraphicOptions(options);

    EXPECT_TRUE(preferences.GetEffectSoundsOn());
    EXPECT_EQ(preferences.GetTutorialId(7), 0xea5d6dc8u);
    // The neighbour of the ID just set is still 0.
    EXPECT_EQ(preferences.GetTutorialId(6), 0u);
    const cVYRGraphicOptions back = preferences.GetGraphicOptions();
    EXPECT_EQ(back.GetOption(kShadows), 1);
    // Options that were not set keep the defaults that a new cVYRGraphicOptions starts with.
    EXPECT_EQ(back.GetOption(kTextureQuality), 3);
    EXPECT_EQ(back.GetScreenWidth(), 1280u);
    EXPECT_EQ(back.GetScreenHeight(), 768u);
    EXPECT_TRUE(back.IsFirstTime());
}

TEST(PreferencesTest, TutorialIndicesPastTheArrayAreRefused)
{
    cVYRPreferences preferences;
    const std::vector<Uint8> before = Bytes(preferences);
    // The count itself is the first index past the array. Written anyway, it would land on the
    // first completed situation.
    EXPECT_FALSE(preferences.SetTutorialId(cVYRPreferences::kTutorialIdCount, 5));
    EXPECT_EQ(preferences.GetTutorialId(cVYRPreferences::kTutorialIdCount), 0u);
    EXPECT_EQ(Bytes(preferences), before);
}

TEST(PreferencesTest, StoredRecordIsTakenWholeOnlyAtItsVersion)
{
    cVYRPreferences written;
    written.SetTutorialId(3, 99);
    std::vector<Uint8> stored = Bytes(written);
    // Bytes no accessor knows, the graphic block's padding among them, survive.
    stored[100] = 0x5a;
    // Offset 13 is the first padding byte of the graphic block.
    stored[kGraphicsAt + 13] = 0x77;

    cVYRPreferences read;
    ASSERT_TRUE(read.SetBytes(stored.data()));
    EXPECT_EQ(Bytes(read), stored);
    cVYRPreferences copy;
    // The padding travels with the options from one record to another, so the block is carried
    // over as a whole and not field by field.
    copy.SetGraphicOptions(read.GetGraphicOptions());
    EXPECT_EQ(Bytes(copy)[kGraphicsAt + 13], 0x77);

    // The versions next to 21, none at all, and 0x15000000, which is 21 with its bytes in the
    // wrong order.
    for (const Uint32 version : {0u, 20u, 22u, 0x15000000u})
    {
        std::vector<Uint8> other = stored;
        for (Uint32 i = 0; i < 4; ++i)
            other[i] = static_cast<Uint8>(version >> (8 * i));
        cVYRPreferences kept;
        EXPECT_FALSE(kept.SetBytes(other.data())) << version;
        // A refused record changes nothing: the preferences still hold what they held before the
        // call.
        EXPECT_EQ(Bytes(kept), Bytes(cVYRPreferences())) << version;
    }
}

// A record stored before the play settings had their bytes reads with their defaults; one
// stored since keeps them, and a lighting mode no clock has reads as day and night.
TEST(PreferencesTest, PlaySettingsOfAnOlderRecordTakeTheirDefaults)
{
    // The settings differ from their defaults, so a value lost on the way cannot pass for one that
    // was kept.
    cVYRPreferences written;
    written.SetLightingMode(1);
    written.SetAutomataTiedToSimulation(false);
    written.SetOption3(false);
    written.SetOption2(false);
    written.SetRegionName("Alpha", 5);
    written.SetCityDetail(2);
    written.SetValue(0x16, 2);
    written.AddCompletedSituation(0x4a0b);
    const std::vector<Uint8> kept = Bytes(written);

    cVYRPreferences read;
    ASSERT_TRUE(read.SetBytes(kept.data()));
    EXPECT_EQ(read.GetLightingMode(), 1);
    EXPECT_FALSE(read.GetAutomataTiedToSimulation());
    EXPECT_FALSE(read.GetOption3());
    EXPECT_FALSE(read.GetOption2());
    EXPECT_STREQ(read.GetRegionName().data(), "Alpha");
    EXPECT_EQ(read.GetCityDetail(), 2);
    EXPECT_EQ(read.GetValue(0x16), 2);
    EXPECT_EQ(read.GetCompletedSituation(0), 0x4a0bu);

    // An older record has zeros in all of these bytes, the mark among them; a damaged one may
    // hold anything.
    std::vector<Uint8> older = kept;
    // Clears the 256 bytes of situations and the 100 of play settings, whose last byte is the
    // mark.
    std::fill_n(older.begin() + kSituationsAt, 4 * 64 + 100, Uint8{0});
    // Without the mark the situations are not believed either: this stray byte must be gone after
    // reading.
    older[kSituationsAt] = 0x77;
    cVYRPreferences fromOlder;
    ASSERT_TRUE(fromOlder.SetBytes(older.data()));
    EXPECT_EQ(Bytes(fromOlder), Bytes(cVYRPreferences()));

    std::vector<Uint8> damaged = kept;
    // The mark stays set here, so each value is judged by itself: 0xc8 is no lighting mode and
    // reads as 0, and detail 0 reads as 3. The automata switch beside them keeps its stored value,
    // so one bad byte does not reset the block.
    damaged[kPlayAt + 8] = 0xc8;
    damaged[kPlayAt + 21] = 0;
    cVYRPreferences fromDamaged;
    ASSERT_TRUE(fromDamaged.SetBytes(damaged.data()));
    EXPECT_EQ(fromDamaged.GetLightingMode(), 0);
    EXPECT_EQ(fromDamaged.GetCityDetail(), 3) << "no detail level of its own";
    EXPECT_FALSE(fromDamaged.GetAutomataTiedToSimulation());
}

TEST(PreferencesTest, CompletedSituationsTakeTheFirstFreePlaceOnceUntilFull)
{
    cVYRPreferences preferences;
    // 0 marks a free place, so it cannot be an ID.
    EXPECT_FALSE(preferences.AddCompletedSituation(0));
    for (Uint32 id = 1; id <= cVYRPreferences::kCompletedSituationCount; ++id)
        ASSERT_TRUE(preferences.AddCompletedSituation(0x100 + id)) << id;
    EXPECT_FALSE(preferences.AddCompletedSituation(0x999)) << "full";
    // The IDs run from 0x101 to 0x140, as 64 is 0x40, so place n holds 0x101 + n.
    EXPECT_EQ(preferences.GetCompletedSituation(63), 0x140u);
    EXPECT_EQ(preferences.GetCompletedSituation(64), 0u) << "past the list";

    // A place freed by a stored record is taken before the later ones; an id already there is
    // not added twice.
    std::vector<Uint8> stored = Bytes(preferences);
    // Frees place 5, which held 0x106; its neighbours stay as they are.
    std::fill_n(stored.begin() + kSituationsAt + 4 * 5, 4, Uint8{0});
    cVYRPreferences read;
    ASSERT_TRUE(read.SetBytes(stored.data()));
    // 0x140 sits in place 63, behind the free place 5. Refusing it means the whole list is
    // searched for the ID before a free place is taken.
    EXPECT_FALSE(read.AddCompletedSituation(0x140));
    EXPECT_TRUE(read.AddCompletedSituation(0x999));
    EXPECT_EQ(read.GetCompletedSituation(5), 0x999u);
    EXPECT_EQ(read.GetCompletedSituation(6), 0x107u);

    read.ClearCompletedSituations();
    for (Uint32 index = 0; index < cVYRPreferences::kCompletedSituationCount; ++index)
        ASSERT_EQ(read.GetCompletedSituation(index), 0u) << index;
}

// A record stored before the audio or the tips and clock settings had their bytes reads with
// their defaults; one stored since keeps what it holds.
TEST(PreferencesTest, SettingsNewerThanTheStoredRecordTakeTheirDefaults)
{
    // The audio mark lies behind 17 bytes of settings, 60 track flags and the own music switch: 17
    // + 60 + 1 = 78. From 79 follow the check button, the last tip in four bytes and the clock,
    // which puts the second mark at 85.
    constexpr Uint32 kAudioMark = kAudioAt + 78;
    constexpr Uint32 kTipsMark = kAudioAt + 85;
    const struct
    {
        const char* name;
        // The two marks work separately: with the audio mark alone the stored effect switch
        // counts, while the tips settings still fall back to their defaults.
        bool audioMark, tipsMark;
        bool effectsOn, tipsCheck;
        Uint32 lastTip;
    } cases[] = {
        {"before either", false, false, true, true, 0},
        {"before the tips", true, false, false, true, 0},
        {"with both", true, true, false, false, 0x2a},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cVYRPreferences written;
        written.SetEffectSoundsOn(false);
        written.SetTipsCheckButton(false);
        written.SetLastTipInstance(0x2a);
        std::vector<Uint8> stored = Bytes(written);
        // Clearing a mark in an otherwise full record leaves the stored values in place, so the
        // test shows that the mark decides and not the bytes behind it.
        stored[kAudioMark] = c.audioMark ? 1 : 0;
        stored[kTipsMark] = c.tipsMark ? 1 : 0;
        cVYRPreferences read;
        ASSERT_TRUE(read.SetBytes(stored.data()));
        // The effect sound switch is byte 4, far from the audio block, yet it follows the audio
        // mark too.
        EXPECT_EQ(read.GetEffectSoundsOn(), c.effectsOn);
        EXPECT_EQ(read.GetTipsCheckButton(), c.tipsCheck);
        EXPECT_EQ(read.GetLastTipInstance(), c.lastTip);
        // The clock was not switched on in any case, so its stored value and its default are both
        // off.
        EXPECT_FALSE(read.GetClockShown());
    }
}
