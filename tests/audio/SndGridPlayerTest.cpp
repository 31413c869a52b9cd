#include "audio/engine/grid/cSndGridCOMDirector.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "tests/audio/SndGridFixture.h"
#include "tests/util/TestFolder.h"
#include "util/PXCRC.h"
#include "util/cPXCriticalSection.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
// A sink that notes its calls keyed by nothing but their order.
class cSndGridSinkStandIn : public cKWRefCountOf<cISndGridVoiceSink>
{
public:
    // Keeps only a reference to the journal, so the journal must outlive the sink. The fixture
    // owns it and the tests hold the sink in a local pointer.
    explicit cSndGridSinkStandIn(tSndJournal& journal) : mJournal(journal) { mbHeap = true; }
    bool QueryInterface(Uint32, void**) override { return false; }
    bool Start(const char* name, Uint32 id, cSndGridCell*, bool headRelative, bool loop,
               Float32 fadeIn) override
    {
        // The two flags are written without a space between them, so a head-relative looping start
        // reads "11" in the expected text.
        mJournal.push_back("sink start " + std::string(name) + " " + std::to_string(id) + " " +
                           std::to_string(headRelative) + std::to_string(loop) + " " +
                           SndNumber(fadeIn));
        return accept;
    }
    void Stop(cSndGridCell*, Float32 fade) override
    {
        mJournal.push_back("sink stop " + SndNumber(fade));
    }
    void SetPosition(cSndGridCell*, Float32 x, Float32 y, Float32 z) override
    {
        mJournal.push_back("sink position " + SndNumber(x) + "," + SndNumber(y) + "," +
                           SndNumber(z));
    }
    void SetVolume(cSndGridCell*, Float32 v) override
    {
        mJournal.push_back("sink volume " + SndNumber(v));
    }
    void SetPitch(cSndGridCell*, Float32 ratio) override
    {
        mJournal.push_back("sink pitch " + SndNumber(ratio));
    }
    void SetDistances(cSndGridCell*, Float32 lo, Float32 hi) override
    {
        mJournal.push_back("sink distances " + SndNumber(lo) + "," + SndNumber(hi));
    }
    // The answer is whatever the test last put in playing. A fading voice asks this on a beat to
    // learn whether its sound is done, so a test ends the fade by setting the field to false.
    bool IsPlaying(cSndGridCell*) override { return playing; }
    // Set to false to make Start refuse. The call is still written to the journal before the
    // refusal is returned.
    bool accept = true;
    bool playing = true;

private:
    tSndJournal& mJournal;
};

// Takes the header by value and forces it to one row and one column, so a caller may set other
// fields but the cell is always found at (0, 0).
std::string OneCell(const sSndGridLine& cell, sSndGridHeader header = {})
{
    header.rows = 1;
    header.columns = 1;
    return SndGridText(header, {cell});
}

// Counts sounding voices over the given rows and columns. Positions without a voice are skipped,
// and the const_cast is there because GetVoice is called on a player passed as const.
Uint32 CountStarted(const cSndGridPlayer& player, Sint32 rows, Sint32 columns)
{
    Uint32 count = 0;
    for (Sint32 r = 0; r < rows; ++r)
        for (Sint32 c = 0; c < columns; ++c)
            if (cSndGridVoice* v = const_cast<cSndGridPlayer&>(player).GetVoice(r, c))
                count += v->IsActive() ? 1 : 0;
    return count;
}
} // namespace

// Plays each name twice, first directly and then through a sink, because the two paths treat an id
// of 0 differently. The direct path passes 0 on as it is, while the sink gets the hash of the name
// instead. A hashed id has its top byte set to ff, and the hash is taken without folder or
// extension: "sounds/birds.wav" hashes "birds".
TEST_F(SndGridTest, AClipNameNamesItsSoundByIdOrByName)
{
    struct
    {
        const char* name;
        Uint32 directId;
        // The id held by the cell after playing. It stays 0 for "sounds/birds.wav", so the hashed
        // id is worked out for the call and not written back to the cell.
        Uint32 storedId;
        Uint32 sinkId;
    } const cases[] = {
        {"0000ab12.mp3", 0x0000ab12, 0x0000ab12, 0x0000ab12},
        // Eight digits and no dot: the text before the dot is empty, so the id is 0.
        {"00aa0bb1", 0, 0, PXStringCRC24("00aa0bb1", false) | 0xff000000u},
        {"sounds/birds.wav", PXStringCRC24("birds", false) | 0xff000000u, 0,
         PXStringCRC24("birds", false) | 0xff000000u},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        sSndGridLine line;
        line.name = entry.name;
        cKWRefPtr<cSndGridPlayer> player = StartedPlayer(OneCell(line));
        cSndGridVoice* voice = player->GetVoice(0, 0);
        ASSERT_NE(voice, nullptr);
        // Drops ids noted while the player was starting, so the size check below counts this Play
        // alone.
        mpCreator->ids.clear();
        ASSERT_TRUE(voice->Play());
        ASSERT_EQ(mpCreator->ids.size(), 1u);
        EXPECT_EQ(mpCreator->ids[0], entry.directId);
        EXPECT_EQ(voice->GetCell()->GetSoundId(), entry.storedId);
        // An active voice refuses Play, so it has to be reset before the second round through the
        // sink.
        voice->Reset();

        cKWRefPtr<cSndGridSinkStandIn> sink(new cSndGridSinkStandIn(mJournal));
        voice->SetSink(sink.get());
        mJournal.clear();
        ASSERT_TRUE(voice->Play());
        ASSERT_FALSE(JournalWith("sink start").empty());
        // The spaces around the id make the search match a whole field, not digits inside a longer
        // number.
        EXPECT_NE(JournalWith("sink start")[0].find(" " + std::to_string(entry.sinkId) + " "),
                  std::string::npos)
            << JournalWith("sink start")[0];
        player->Shutdown();
    }
}

// Pins the exact order of calls on the direct path: flags, distances and position come before the
// play call, volume and frequency after it.
TEST_F(SndGridTest, PlayMakesPlacesAndTunesTheSound)
{
    sSndGridLine line;
    line.volume = 512;
    // Equal bounds leave a single possible pitch, so the frequency in the expected journal is
    // exact.
    line.pitchMin = line.pitchMax = -2;
    line.loopBeats = 4;
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(OneCell(line));
    cSndGridVoice* voice = player->GetVoice(0, 0);
    // Position and distances are stored before Play and the journal is cleared after them, so the
    // entries checked below come from Play itself.
    voice->SetPosition(10, 20, 30);
    voice->SetDistances(5, 50);
    mJournal.clear();
    ASSERT_TRUE(voice->Play());
    // The first Play uses the volume left from before (0); the one computed then follows.
    const tSndJournal expected = {"register 28=1", "head relative 1",   "min 5",
                                  "max 50",        "position 10,20,30", "play 0 loop 1 mode 1",
                                  "volume 512",    "frequency 19644"};
    EXPECT_EQ(mJournal, expected);
    EXPECT_EQ(voice->GetBeatsLeft(), 4);
    EXPECT_EQ(voice->GetState(), cSndGridVoice::kPlaying);
    // Refusals: already active, disabled.
    EXPECT_FALSE(voice->Play());
    voice->Reset();
    voice->SetDisabled(true);
    EXPECT_FALSE(voice->Play());
    voice->SetDisabled(false);
    // The voice is idle and enabled again by now, so the refusal of the creator is the only reason
    // left for Play to fail.
    mpCreator->refuse = true;
    EXPECT_FALSE(voice->Play());
    player->Shutdown();
}

// Follows a voice with a sink from start to idle. The id arrives as 43794, which is 0xab12 read
// from the name. Volume and pitch are plain factors here: full volume 1024 becomes 1, and a pitch
// of -2 becomes 1 / 1.122462, two steps of a twelfth of an octave down.
TEST_F(SndGridTest, TheSinkPathMakesItsSevenCalls)
{
    sSndGridLine line;
    line.pitchMin = line.pitchMax = -2;
    line.fadeIn = 1;
    line.fadeTime = 300;
    line.name = "0000ab12.mp3";
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(OneCell(line));
    cKWRefPtr<cSndGridSinkStandIn> sink(new cSndGridSinkStandIn(mJournal));
    cSndGridVoice* voice = player->GetVoice(0, 0);
    voice->SetSink(sink.get());
    voice->SetPosition(1, 2, 3);
    voice->SetDistances(4, 5);
    mJournal.clear();
    ASSERT_TRUE(voice->Play());
    const tSndJournal expected = {"sink start 0000ab12.mp3 43794 11 1", "sink position 1,2,3",
                                  "sink distances 4,5", "sink volume 1",
                                  "sink pitch " + SndNumber(Float32(1.0 / 1.122462048309373))};
    EXPECT_EQ(mJournal, expected);
    // A stop with a fade time leaves the voice fading until the sink is done.
    mJournal.clear();
    voice->Stop();
    EXPECT_EQ(voice->GetState(), cSndGridVoice::kFadingOut);
    // The sink still reports playing, so a beat must not end the fade. Only once playing is false
    // does the next beat make the voice idle.
    voice->OnBeat();
    EXPECT_EQ(voice->GetState(), cSndGridVoice::kFadingOut);
    sink->playing = false;
    voice->OnBeat();
    EXPECT_EQ(voice->GetState(), cSndGridVoice::kIdle);
    // Two stops reach the sink over the whole sequence, both with the fade time of the cell. The
    // state checks alone would not show the second one.
    EXPECT_EQ(mJournal, (tSndJournal{"sink stop 300", "sink stop 300"}));
    // A refused start leaves the voice playing, as the text of the rule has it.
    voice->Reset();
    sink->accept = false;
    EXPECT_FALSE(voice->Play());
    player->Shutdown();
}

// Counts the beats from retirement to idle. A voice retired with 3 beats left is idle after the
// first beat, one with 1 beat left only after the second.
TEST_F(SndGridTest, ARetiredLoopEndsOnTheBeatAfterItsPassRunsOut)
{
    struct
    {
        Sint32 beatsLeftWhenRetired;
        Sint32 beatsUntilIdle;
    } const cases[] = {{3, 1}, {1, 2}};
    for (const auto& entry : cases)
    {
        sSndGridLine line;
        // A fresh Play sets the beats left to loopBeats, so the wanted remainder is reached
        // without sending beats first.
        line.loopBeats = entry.beatsLeftWhenRetired;
        cKWRefPtr<cSndGridPlayer> player = StartedPlayer(OneCell(line));
        cSndGridVoice* voice = player->GetVoice(0, 0);
        ASSERT_TRUE(voice->Play());
        voice->SetRetire(true);
        Sint32 beats = 0;
        // The limit of 10 keeps a voice that never ends from hanging the run. The count would then
        // be 10 and fail the comparison below.
        while (voice->IsActive() && beats < 10)
        {
            voice->OnBeat();
            ++beats;
        }
        EXPECT_EQ(beats, entry.beatsUntilIdle) << entry.beatsLeftWhenRetired;
        EXPECT_EQ(voice->GetSound(), nullptr);
        player->Shutdown();
    }
}

// Without a fade time Stop drops the sound at once. With 250 it starts a fade from 1024 to 0 and
// keeps the sound until a beat finds its volume at 0.
TEST_F(SndGridTest, StopFadesWithAFadeTimeAndCutsWithout)
{
    for (Sint32 fadeTime : {0, 250})
    {
        sSndGridLine line;
        line.fadeTime = fadeTime;
        cKWRefPtr<cSndGridPlayer> player = StartedPlayer(OneCell(line));
        cSndGridVoice* voice = player->GetVoice(0, 0);
        ASSERT_TRUE(voice->Play());
        // Play creates the sound, so it can only be fetched from the creator's list after Play.
        cSndGridSoundStandIn* sound = mpCreator->sounds.back().get();
        mJournal.clear();
        voice->Stop();
        if (fadeTime == 0)
        {
            EXPECT_EQ(voice->GetState(), cSndGridVoice::kIdle);
            EXPECT_EQ(voice->GetSound(), nullptr);
        }
        else
        {
            EXPECT_EQ(voice->GetState(), cSndGridVoice::kFadingOut);
            EXPECT_EQ(JournalWith("fade"), (std::vector<std::string>{"fade 1024 0 250 1"}));
            // A fading voice still counts as active, so it cannot be started again until the fade
            // is over.
            EXPECT_FALSE(voice->Play());
            voice->OnBeat();
            EXPECT_EQ(voice->GetState(), cSndGridVoice::kFadingOut);
            sound->volume = 0;
            voice->OnBeat();
            EXPECT_EQ(voice->GetState(), cSndGridVoice::kIdle);
        }
        player->Shutdown();
    }
}

// Checks the volume product with three different factors, so that a missing or doubled factor
// shows in the result.
TEST_F(SndGridTest, VolumeIsTheIntegerChainOfCellPlayerTableAndVoice)
{
    sSndGridLine line;
    line.volume = 700;
    sSndGridHeader header;
    header.volume = 600;
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(OneCell(line, header));
    cSndGridVoice* voice = player->GetVoice(0, 0);
    ASSERT_TRUE(voice->Play());
    // Player volume starts at the table's 600; SetVolume sets both player and voice.
    player->SetVolume(900);
    // The order of the integer divisions matters, as each one drops its fraction. Here 900 *
    // 716800 / 1048576 gives 615, and 600 * 900 * 615 / 1048576 gives 316. The products stay
    // within Sint32, the largest being 645120000. Larger inputs need that checked again.
    const Sint32 step2 = 900 * (700 * 1024) / 1048576;
    EXPECT_EQ(voice->GetComputedVolume(), 600 * 900 * step2 / 1048576);
    player->Shutdown();
}

// Pan runs from 0 to 1024 with the middle at 512, and maps to -100 to 100: 768 gives (768 - 512) *
// 100 / 512 = 50 and 256 gives -50. With a random direction, two centred axes give one of the four
// axis ends. If only one axis is centred, that one goes to -100 or 100 and the other keeps its
// place.
TEST_F(SndGridTest, ApplyPanPlacesTheSoundOrPicksARandomSide)
{
    struct
    {
        Sint32 panX, panZ, randomDirection;
        std::vector<std::string> allowed;
    } const cases[] = {
        {768, 256, 0, {"position 50,0,-50"}},
        {512,
         512,
         1,
         {"position 0,0,100", "position 0,0,-100", "position -100,0,0", "position 100,0,0"}},
        {1024, 512, 1, {"position 100,0,100", "position 100,0,-100"}},
    };
    for (const auto& entry : cases)
    {
        sSndGridLine line;
        line.panX = entry.panX;
        line.panZ = entry.panZ;
        line.randomDirection = entry.randomDirection;
        cKWRefPtr<cSndGridPlayer> player = StartedPlayer(OneCell(line));
        cSndGridVoice* voice = player->GetVoice(0, 0);
        ASSERT_TRUE(voice->Play());
        // Play places the sound too, so its entries are removed before exactly one position call
        // is expected.
        mJournal.clear();
        voice->ApplyPan();
        ASSERT_EQ(mJournal.size(), 1u);
        EXPECT_NE(std::find(entry.allowed.begin(), entry.allowed.end(), mJournal[0]),
                  entry.allowed.end())
            << mJournal[0];
        player->Shutdown();
    }
}

TEST_F(SndGridTest, TheDirectorMakesTheFiveClassesAndThePlayerAnswersOnlyItsInterface)
{
    cSndGridCOMDirector* director = GetSndGridCOMDirector();
    EXPECT_EQ(director->GetDirectorID(), kSndGridDirectorID);
    cISndGridPlayer* player = nullptr;
    ASSERT_TRUE(director->GetClassObject(kSndGridPlayerClassID, kSndGridPlayerIID,
                                         reinterpret_cast<void**>(&player)));
    // GetClassObject hands over one reference. AddRef therefore answers 2, and the two releases
    // bring the count to 1 and then 0.
    EXPECT_EQ(player->AddRef(), 2u);
    player->Release();
    EXPECT_EQ(player->Release(), 0u);
    void* refused = nullptr;
    // The refused object is destroyed: the leak check of the sanitizer would see it otherwise.
    EXPECT_FALSE(director->GetClassObject(kSndGridPlayerClassID, kKWUnknownIID, &refused));
    EXPECT_EQ(refused, nullptr);
    cISndGridScatter* scatter = nullptr;
    ASSERT_TRUE(director->GetClassObject(kSndGridScatterClassID, kSndGridScatterIID,
                                         reinterpret_cast<void**>(&scatter)));
    // The interfaces are separate bases of one object and may have different addresses. The
    // expected pointer is therefore reached by way of the full class, so that the casts adjust it.
    EXPECT_EQ(scatter->GetPlayerInterface(),
              static_cast<cISndGridPlayer*>(static_cast<cSndGridScatter*>(scatter)));
    scatter->Release();
    for (Uint32 classId : {kSndGridTableClassID, kSndGridCellClassID, kSndGridVoiceClassID})
    {
        cIKWUnknown* made = nullptr;
        EXPECT_TRUE(
            director->GetClassObject(classId, kKWUnknownIID, reinterpret_cast<void**>(&made)))
            << classId;
        if (made)
            made->Release();
    }
    // A voice made by class id has no owner and cannot play.
    cISndGridVoice* orphan = nullptr;
    ASSERT_TRUE(director->GetClassObject(kSndGridVoiceClassID, kSndGridVoiceIID,
                                         reinterpret_cast<void**>(&orphan)));
    EXPECT_FALSE(orphan->Play());
    orphan->Release();
}

TEST_F(SndGridTest, StartSetsTheBeatsAndJoinsTheSlowUpdateList)
{
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText({}, {{}, {}, {}, {}}));
    EXPECT_EQ(player->GetBeatInCycle(), 7);
    EXPECT_EQ(player->GetNextBeat(), 7);
    EXPECT_EQ(player->GetBaseBeat(), 7);
    bool found = false;
    // The visitor captures nothing and gets its context as two integers: the client to look for
    // and the flag to set. The player must be cast to cISndUpdatable before it becomes an integer,
    // or the address compared could be that of another base.
    mpService->VisitUpdateClients(
        [](cISndUpdatable* client, std::uintptr_t a, std::uintptr_t b)
        {
            if (client == reinterpret_cast<cISndUpdatable*>(a))
                *reinterpret_cast<bool*>(b) = true;
            return true;
        },
        reinterpret_cast<std::uintptr_t>(static_cast<cISndUpdatable*>(player.get())),
        reinterpret_cast<std::uintptr_t>(&found));
    EXPECT_TRUE(found);
    player->Stop();
    EXPECT_FALSE(player->IsStarted());
    player->Shutdown();
}

// Checks both ends and the middle of the 0 to 1000 range on each axis. The window is held in from
// the edge by its radius: with 9 columns and radius 1, permille 0 gives column 1. When the radius
// leaves no room, as with 4 rows and radius 2, both ends give the same row.
TEST_F(SndGridTest, PermillePositionsSnapAndClampPerAxis)
{
    struct
    {
        const char* what;
        Sint32 count, radius, zoned, permille;
        bool rows;
        Sint32 expected;
    } const cases[] = {
        {"9 columns, radius 1, zoned", 9, 1, 1, 500, false, 4},
        {"9 columns, radius 1", 9, 1, 0, 500, false, 4},
        {"9 columns, radius 1, zoned, start", 9, 1, 1, 0, false, 1},
        {"4 rows, radius 2, end", 4, 2, 0, 1000, true, 2},
        {"4 rows, radius 2, start", 4, 2, 0, 0, true, 2},
        {"2 columns, radius 2: clamped to 0 before the end", 2, 2, 0, 1000, false, 1},
        {"2 rows, radius 2: the row axis ends below the count", 2, 2, 0, 1000, true, 1},
        {"1 row, radius 3: the row axis clamps to 0", 1, 3, 0, 0, true, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        // One loop body serves both axes. The conditional assignments below send count and radius
        // to the axis under test and give the other a single line.
        sSndGridHeader header;
        header.zoned = entry.zoned;
        (entry.rows ? header.rows : header.columns) = entry.count;
        (entry.rows ? header.columns : header.rows) = 1;
        (entry.rows ? header.rowRadius : header.columnRadius) = entry.radius;
        cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText(header, {}));
        if (entry.rows)
        {
            player->SetRowPermille(entry.permille);
            EXPECT_EQ(player->GetRow(), entry.expected);
        }
        else
        {
            player->SetColumnPermille(entry.permille);
            EXPECT_EQ(player->GetColumn(), entry.expected);
        }
        player->Shutdown();
    }
}

// Records on which beats of the cycle a voice starts. A cycle of 8 starts voices on beats 7 and 2,
// a cycle of 6 on beat 5 and a cycle of 1 on none.
TEST_F(SndGridTest, BeatsFallDueAtTheTempoAndStartOnTheirBeatsOfTheCycle)
{
    struct
    {
        Sint32 beatsPerCycle;
        std::vector<Sint32> startBeats;
    } const cases[] = {{8, {7, 2}}, {6, {5}}, {1, {}}};
    for (const auto& entry : cases)
    {
        sSndGridHeader header;
        header.beatsPerCycle = entry.beatsPerCycle;
        header.rows = header.columns = 1;
        sSndGridLine line;
        // The loop is far longer than the run, so a voice started here is still active when it is
        // looked at after the update.
        line.loopBeats = 1000;
        cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText(header, {line}));
        std::vector<Sint32> started;
        for (int beat = 0; beat < 2 * entry.beatsPerCycle + 2; ++beat)
        {
            // Read before Update, which moves the player on to the next beat.
            const Sint32 inCycle = player->GetBeatInCycle();
            player->Update(250);
            mClock.AdvanceMilliseconds(500);
            if (player->GetVoice(0, 0)->IsActive())
            {
                started.push_back(inCycle);
                // Frees the single voice so that it can start again on the next start beat.
                player->GetVoice(0, 0)->Reset();
            }
        }
        std::vector<Sint32> expected;
        for (Sint32 beat : entry.startBeats)
            if (std::find(expected.begin(), expected.end(), beat) == expected.end())
                expected.push_back(beat);
        // Keeps each beat once, in the order first seen. The comparison therefore also checks that
        // 7 comes before 2.
        std::vector<Sint32> distinct;
        for (Sint32 beat : started)
            if (std::find(distinct.begin(), distinct.end(), beat) == distinct.end())
                distinct.push_back(beat);
        EXPECT_EQ(distinct, expected) << entry.beatsPerCycle;
        player->Shutdown();
    }
}

TEST_F(SndGridTest, OneUpdateProcessesEveryBeatDueAndTempoZeroNone)
{
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText({}, {}));
    // The base beat is 7, so beat 9 lies two beats on. At 1000 ms that makes a beat 500 ms long.
    EXPECT_EQ(player->BeatToMs(9), 1000u);
    player->Update(250);
    const Sint32 before = player->GetNextBeat();
    mClock.AdvanceMilliseconds(1200);
    player->Update(250);
    // Beats at 500 and 1000 ms fell due after the one at 0.
    EXPECT_EQ(player->GetNextBeat() - before, 2);
    // The clock now stands at exactly 1500 ms, and the third beat is counted. A beat is due at its
    // own time, not only after it.
    mClock.AdvanceMilliseconds(300);
    player->Update(250);
    EXPECT_EQ(player->GetNextBeat() - before, 3);
    // SetTempo keeps the beat in cycle and restarts the clock.
    const Sint32 inCycle = player->GetBeatInCycle();
    player->SetTempo(60);
    EXPECT_EQ(player->GetNextBeat(), player->GetBaseBeat() + inCycle);
    EXPECT_EQ(player->GetBeatInCycle(), inCycle);
    player->SetTempo(0);
    // Without a tempo the time of a beat is the largest Uint32, so no beat comes due and the count
    // stays frozen through the minute below.
    EXPECT_EQ(player->BeatToMs(player->GetNextBeat()), 0xFFFFFFFFu);
    const Sint32 frozen = player->GetNextBeat();
    mClock.AdvanceMilliseconds(60000);
    player->Update(250);
    EXPECT_EQ(player->GetNextBeat(), frozen);
    player->Shutdown();
}

// Goes 1 ms past the 86400000 ms of a day. The first update takes the beat in cycle from 7 to 8.
// After the day, base beat and next beat both restart from that 8, so the position in the cycle
// survives.
TEST_F(SndGridTest, AfterADayTheClockStartsOver)
{
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText({}, {}));
    player->Update(250);
    player->SetTempo(1);
    mClock.AdvanceMilliseconds(86400001);
    player->Update(250);
    EXPECT_EQ(player->GetBaseBeat(), 8);
    EXPECT_EQ(player->GetNextBeat(), 8);
    EXPECT_EQ(player->GetBeatInCycle(), 8);
    player->Shutdown();
}

// Checks the choice first through Update, with one thing changed per case, and then by calling
// ChooseCellToStart and CellScore directly.
TEST_F(SndGridTest, TheChoiceOfCellsFollowsItsRules)
{
    // Two cells of class 20; the first in the visiting order wins, a sounding group blocks,
    // intensity 0 and disabled emitters start nothing.
    sSndGridHeader header;
    header.rows = 1;
    header.columns = 2;
    sSndGridLine a;
    a.name = "a.wav";
    sSndGridLine b;
    b.name = "b.wav";
    struct
    {
        const char* what;
        std::function<void(cSndGridPlayer&)> arrange;
        Uint32 expectedStarted;
    } const cases[] = {
        {"both eligible: one starts per start beat", [](cSndGridPlayer&) {}, 1},
        {"intensity 0", [](cSndGridPlayer& p) { p.SetIntensity(0); }, 0},
        {"every emitter disabled",
         [](cSndGridPlayer& p)
         {
             for (Uint32 r = 0; r < 3; ++r)
                 for (Uint32 c = 0; c < 3; ++c)
                     p.SetEmitterEnabled(r, c, false);
         },
         0},
        {"held", [](cSndGridPlayer& p) { p.SetHold(true); }, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText(header, {a, b}));
        entry.arrange(*player);
        // A beat is due at time 0, so a single update already makes the choice and the clock need
        // not move.
        player->Update(250);
        EXPECT_EQ(CountStarted(*player, 1, 2), entry.expectedStarted);
        if (entry.expectedStarted == 0 && !player->GetVoice(0, 0)->IsDisabled())
        {
            // Toggling obeys the emitters too.
            player->ToggleCell(0, 0);
            // Intensity 0 and hold stop only the starts made by Update. A cell toggled by hand
            // still sounds under both, but not without an enabled emitter.
            EXPECT_EQ(player->GetVoice(0, 0)->IsActive(),
                      std::string(entry.what) != "every emitter disabled");
        }
        player->Shutdown();
    }

    // Ties keep the earlier position; the group rule comes before class 20.
    a.group = b.group = 3;
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText(header, {a, b}));
    Sint32 row = -1;
    Sint32 column = -1;
    // The visit starts at a column drawn from the generator (window 0..1 around column 1) and
    // the first of the equal scores met wins: the start column itself.
    cPXRandom draws(7);
    // Repeats the player's first draw: a value of 0 to 4 less 1 gives -1 to 3, held to 0 or 1. It
    // holds only while this generator gives the same sequence as the player's, so another draw
    // made before the choice would break the prediction.
    const Sint32 start = std::clamp(Sint32((draws.NextRaw() & 0xFF) % 5) - 1, 0, 1);
    ASSERT_TRUE(player->ChooseCellToStart(row, column, 0));
    EXPECT_EQ(column, start);
    EXPECT_EQ(player->CellScore(0, column, 3), 101);
    ASSERT_TRUE(player->GetVoice(0, column)->Play());
    // The other cell shares group 3 with the voice now playing and scores 0. With one cell
    // sounding and the other blocked, nothing is left to choose.
    EXPECT_EQ(player->CellScore(0, 1 - column, 0), 0);
    EXPECT_FALSE(player->ChooseCellToStart(row, column, 0));
    player->Shutdown();
}

TEST_F(SndGridTest, ExcludedAndClassZeroCellsScoreNothingAndAnEmptyWindowCountsTen)
{
    sSndGridHeader header;
    header.rows = 1;
    header.columns = 3;
    sSndGridLine loud;
    sSndGridLine excluding;
    excluding.weightClass = 10;
    // Excludes the loud cell at (0, 0). The second pair lies outside this grid of one row and
    // three columns, so an entry that matches no cell is covered too.
    excluding.tail = " (0,0) (7,7)";
    sSndGridLine empty;
    empty.name = "none";
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText(header, {loud, excluding, empty}));
    ASSERT_EQ(player->GetColumn(), 2);
    cSndGridCell* cell = player->GetTable()->GetCell(0, 1);
    EXPECT_EQ(player->CellScore(0, 2, 0), 0);
    ASSERT_TRUE(player->GetVoice(0, 0)->Play());
    // Class 20 would score 100, as seen further down, so the 0 can only come from the exclusion.
    cell->SetWeightClass(20);
    EXPECT_EQ(player->CellScore(0, 1, 0), 0) << "excluded by a sounding cell";
    // A retiring voice no longer excludes; a class above 20 is held to it and stored.
    player->GetVoice(0, 0)->SetRetire(true);
    cell->SetWeightClass(99);
    EXPECT_EQ(player->CellScore(0, 1, 0), 100);
    EXPECT_EQ(cell->GetWeightClass(), 20);
    cell->SetWeightClass(0);
    EXPECT_EQ(player->CellScore(0, 1, 0), 0);
    // A window count taken over an empty window reads as 10 when a cell is scored.
    player->SetRadius(0, 0);
    player->CountWindow();
    ASSERT_EQ(player->GetCellsInWindow(), 0);
    // The window is widened without counting again, so the stored count is still 0 and the 10 read
    // below was put there by CellScore.
    player->SetRadius(0, 2);
    cell->SetWeightClass(10);
    player->CellScore(0, 1, 0);
    EXPECT_EQ(player->GetCellsInWindow(), 10);
    player->Shutdown();
}

// With a column radius of 0 the window is the single column 0, and the default cells are of class
// 20. A voice outside the window is chosen even at class 20, whereas one inside is chosen only
// after its class is lowered to 5.
TEST_F(SndGridTest, RetiringPrefersPlayingVoicesOutsideTheWindowAndSparesClassTwenty)
{
    sSndGridHeader header;
    header.rows = 1;
    header.columns = 5;
    header.columnRadius = 0;
    std::vector<sSndGridLine> cells(5);
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText(header, cells));
    player->SetColumnPermille(0);
    ASSERT_EQ(player->GetColumn(), 0);
    ASSERT_TRUE(player->GetVoice(0, 0)->Play());
    Sint32 row = -1;
    Sint32 column = -1;
    // Only the window cell plays and it is of class 20: nothing to retire.
    EXPECT_FALSE(player->ChooseCellToRetire(row, column));
    ASSERT_TRUE(player->GetVoice(0, 3)->Play());
    ASSERT_TRUE(player->ChooseCellToRetire(row, column));
    EXPECT_EQ(column, 3);
    player->GetTable()->GetCell(0, 0)->SetWeightClass(5);
    player->GetVoice(0, 3)->Reset();
    ASSERT_TRUE(player->ChooseCellToRetire(row, column));
    EXPECT_EQ(column, 0);
    player->Shutdown();
}

// Leaves two of the nine positions enabled, in the first and last row of the middle column. The
// row decides x, -100 for row 0 and 100 for row 2, and z stays 0.
TEST_F(SndGridTest, PickEmitterUsesOnlyEnabledPositions)
{
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(OneCell(sSndGridLine()));
    cSndGridVoice* voice = player->GetVoice(0, 0);
    for (Uint32 r = 0; r < 3; ++r)
        for (Uint32 c = 0; c < 3; ++c)
            player->SetEmitterEnabled(r, c, (r == 0 && c == 1) || (r == 2 && c == 1));
    player->SetEmitterDistances(7, 70);
    std::set<Sint32> xs;
    // The pick is random, so it is repeated often enough for both positions to turn up in the set.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(player->PickEmitter(*voice));
        EXPECT_EQ(voice->GetPositionZ(), 0);
        xs.insert(voice->GetPositionX());
    }
    EXPECT_EQ(xs, (std::set<Sint32>{-100, 100}));
    EXPECT_FALSE(player->SetEmitterEnabled(3, 0, true));
    EXPECT_FALSE(player->SetEmitterPosition(0, 3, 0, 0, 0));
    EXPECT_FALSE(player->SetEmitterLastRowIndex(3));
    // Only row 0 in use: the one enabled position there.
    ASSERT_TRUE(player->SetEmitterLastRowIndex(0));
    ASSERT_TRUE(player->PickEmitter(*voice));
    EXPECT_EQ(voice->GetPositionX(), -100);
    for (Uint32 r = 0; r < 3; ++r)
        for (Uint32 c = 0; c < 3; ++c)
            player->SetEmitterEnabled(r, c, false);
    // With no position enabled the pick reports failure, which is also why Update starts nothing
    // in that state.
    EXPECT_FALSE(player->PickEmitter(*voice));
    player->Shutdown();
}

// A fade is cut into 20 steps: the period is 1000 / 20 = 50 ms and the step is -1024 / 20 = -51
// with the fraction dropped. Twenty steps leave 1024 - 1020 = 4, so a further one is needed to
// reach 0. There the fade ends and, because the last argument is true, the player stops.
TEST_F(SndGridTest, FadeToStepsEveryFiftiethOfTheDurationAndStopsAtTheEnd)
{
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText({}, {}));
    ASSERT_TRUE(player->FadeTo(1000, 0, true));
    EXPECT_EQ(player->GetFadeStep(), -51);
    EXPECT_EQ(mpTimer->period, 50u);
    for (int step = 0; step < 20; ++step)
        mpTimer->Fire();
    EXPECT_EQ(player->CurrentVolume(), 4);
    EXPECT_TRUE(player->IsStarted());
    {
        // A step while anyone holds the player lock gives up.
        cPXCriticalSectionLock hold(SndGridPlayerLock());
        mpTimer->Fire();
        EXPECT_EQ(player->CurrentVolume(), 4);
    }
    mpTimer->Fire();
    EXPECT_EQ(player->CurrentVolume(), 0);
    EXPECT_FALSE(player->IsFading());
    EXPECT_FALSE(player->IsStarted());

    // Step 0: at once. Period 0: the client's default.
    player->Start();
    player->SetVolume(500);
    // A difference of 10 over 20 steps is a step of 0, which would never arrive, so the volume is
    // set directly.
    player->FadeTo(500, 510, false);
    EXPECT_EQ(player->CurrentVolume(), 510);
    EXPECT_FALSE(player->IsFading());
    // From 510 the step is -510 / 20 = -25, while the period 10 / 20 comes to 0 and falls back to
    // the default.
    player->FadeTo(10, 0, false);
    EXPECT_EQ(player->GetFadeStep(), -25);
    EXPECT_EQ(mpTimer->period, cKWCallbackClient::kDefaultPeriod);
    player->Shutdown();
    // The last fade was still running, so Shutdown itself has to disarm the timer.
    EXPECT_FALSE(mpTimer->IsArmed());
}

// A failed read still counts as a load: the player gets a default table of 4 rows. Eight beats of
// 500 ms then pass without the creator being asked for a sound.
TEST_F(SndGridTest, AMissingFileGivesAPlayerThatStartsAndNeverSounds)
{
    cKWRefPtr<cISndGridPlayer> player;
    ASSERT_TRUE(mCOM.GetClassObject(kSndGridPlayerClassID, kSndGridPlayerIID, player.AsPPVoid()));
    EXPECT_TRUE(player->LoadFromFile(cPXString("/nonexistent/none.grid")));
    ASSERT_NE(player->GetTable(), nullptr);
    EXPECT_EQ(player->GetTable()->rows, 4);
    player->Start();
    for (int i = 0; i < 8; ++i)
    {
        mClock.AdvanceMilliseconds(500);
        static_cast<cSndGridPlayer*>(player.get())->Update(250);
    }
    EXPECT_TRUE(mpCreator->ids.empty());
    player->Shutdown();
}

// Adds a temporary folder to the grid fixture. The folder is set up last and torn down first, so
// it exists only while the base fixture does.
class SndGridFilesTest : public SndGridTest
{
protected:
    void SetUp() override
    {
        SndGridTest::SetUp();
        mFolder.SetUp();
    }
    void TearDown() override
    {
        mFolder.TearDown();
        SndGridTest::TearDown();
    }
    // The folder helper is itself a test class, so it needs a TestBody before an object of it can
    // be made. The using lines open its members to the tests here.
    struct sFolder : cTestFolder
    {
        void TestBody() override {}
        using cTestFolder::PathOf;
        using cTestFolder::SetUp;
        using cTestFolder::TearDown;
        using cTestFolder::WriteFile;
    } mFolder;
};

TEST_F(SndGridFilesTest, ASecondLoadKeepsTheFirstTableForTheVoices)
{
    sSndGridLine first;
    first.name = "first.wav";
    mFolder.WriteFile("a.grid", OneCell(first));
    // The second file has other contents, so a voice moved to its table would no longer read
    // "first.wav".
    mFolder.WriteFile("b.grid", SndGridText({}, {}));
    cKWRefPtr<cSndGridPlayer> player(new cSndGridPlayer());
    ASSERT_TRUE(player->LoadFromFile(cPXString(mFolder.PathOf("a.grid"))));
    cSndGridVoice* voice = player->GetVoice(0, 0);
    ASSERT_TRUE(player->LoadFromFile(cPXString(mFolder.PathOf("b.grid"))));
    // Init ran once: the voice still plays the first table's cell, which must still be there.
    ASSERT_EQ(player->GetVoice(0, 0), voice);
    player->Start();
    ASSERT_TRUE(voice->Play());
    EXPECT_STREQ(voice->GetCell()->GetName().c_str(), "first.wav");
    player->Shutdown();
}

// Checks when the scatter triggers: never without enabled grids or at volume 0, and otherwise once
// the time since the last trigger exceeds the interval.
TEST_F(SndGridFilesTest, TheScatterPlaysOneWindowVoiceAtItsIntervalFromEnabledGridsOnly)
{
    sSndGridLine line;
    line.loop = 0;
    mFolder.WriteFile("a.grid", OneCell(line));
    cKWRefPtr<cISndGridPlayer> scatter;
    ASSERT_TRUE(mCOM.GetClassObject(kSndGridScatterClassID, kSndGridPlayerIID, scatter.AsPPVoid()));
    auto* own = static_cast<cSndGridScatter*>(scatter.get());
    ASSERT_TRUE(scatter->Init());
    // The scatter does not trigger at volume 0, so the volume is set before any timing is checked.
    scatter->SetVolume(1024);
    for (Uint32 id : {0u, 1u, 2u, 3u})
        ASSERT_TRUE(scatter->LoadFromFile(cPXString(mFolder.PathOf("a.grid")), id));
    EXPECT_NE(scatter->GetTable(2), nullptr);
    EXPECT_EQ(scatter->GetTable(9), nullptr);
    scatter->Start();
    mClock.AdvanceMilliseconds(10000);
    own->Update(250);
    EXPECT_TRUE(own->GetActiveVoices().empty()) << "silent until enabled";
    cISndGridScatter* primary = nullptr;
    // QueryInterface hands out a reference of its own, which is given back by the Release near the
    // end.
    ASSERT_TRUE(scatter->QueryInterface(kSndGridScatterIID, reinterpret_cast<void**>(&primary)));
    for (Uint32 id : {0u, 1u, 2u, 3u})
        primary->SetGridEnabled(id, true);
    // Four ids were enabled but only three grids count. Id 0 adds none, while ids 1 to 5 in the
    // later scatter test all do.
    EXPECT_EQ(own->GetEnabledGridCount(), 3);
    EXPECT_EQ(own->GetWindowVoiceCount(), 3);
    // Three grids: a clip after more than 4 s.
    mClock.AdvanceMilliseconds(4001);
    own->Update(250);
    EXPECT_EQ(own->GetActiveVoices().size(), 1u);
    // Exactly 4000 ms is not enough. The extra millisecond below triggers the second clip, so the
    // comparison is strict.
    mClock.AdvanceMilliseconds(4000);
    own->Update(250);
    EXPECT_EQ(own->GetActiveVoices().size(), 1u);
    mClock.AdvanceMilliseconds(1);
    own->Update(250);
    EXPECT_EQ(own->GetActiveVoices().size(), 2u);
    // Volume 0 stops triggering.
    scatter->SetVolume(0);
    mClock.AdvanceMilliseconds(9000);
    own->Update(250);
    EXPECT_EQ(own->GetActiveVoices().size(), 2u);
    primary->Release();
    scatter->Stop();
}

TEST(SndGridDirector, TheAudioDirectorAdoptsTheGridDirectorUnderTheRoot)
{
    // Without a framework or a factory the engines' starts add nothing; the adoption stays.
    ASSERT_TRUE(GetAudioModuleDirector()->OnStart(nullptr));
    cKWRefPtr<cISndGridPlayer> player;
    // Asks the root director, not the grid director, so success shows that requests are passed on
    // to the adopted one.
    ASSERT_TRUE(KWGetCOMDirector()->GetClassObject(kSndGridPlayerClassID, kSndGridPlayerIID,
                                                   player.AsPPVoid()));
    EXPECT_FALSE(player->IsStarted());
}

// All cells have weight class 0, so the total weight is 0 and the weighted draw has nothing to
// divide among the voices. A trigger must still pick one.
TEST_F(SndGridFilesTest, TheScatterKeepsToFourVoicesAndPlaysEvenAWeightlessWindow)
{
    sSndGridLine line;
    line.loop = 0;
    line.weightClass = 0;
    mFolder.WriteFile("quiet.grid", OneCell(line));
    cKWRefPtr<cISndGridPlayer> scatter;
    ASSERT_TRUE(mCOM.GetClassObject(kSndGridScatterClassID, kSndGridPlayerIID, scatter.AsPPVoid()));
    auto* own = static_cast<cSndGridScatter*>(scatter.get());
    ASSERT_TRUE(scatter->Init());
    scatter->SetVolume(1024);
    for (Uint32 id = 1; id <= 5; ++id)
    {
        ASSERT_TRUE(scatter->LoadFromFile(cPXString(mFolder.PathOf("quiet.grid")), id));
        own->SetGridEnabled(id, true);
    }
    EXPECT_EQ(own->GetTotalWeight(), 0);
    scatter->Start();
    // Five grids: every 2 s; R = 0 meets the running sum 0 at the first window voice.
    std::vector<size_t> sizes;
    for (int interval = 0; interval < 6; ++interval)
    {
        // One millisecond over the 2 s interval, so each update triggers once until four entries
        // are held.
        mClock.AdvanceMilliseconds(2001);
        own->Update(250);
        sizes.push_back(own->GetActiveVoices().size());
    }
    // The list grows by one per trigger even when the same voice is chosen again, so the limit of
    // four counts entries and not different voices.
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 2, 3, 4, 4, 4}));
    // Every trigger chose the first window voice again.
    for (cSndGridVoice* voice : own->GetActiveVoices())
        EXPECT_EQ(voice, own->GetActiveVoices().front());
    // In test-output mode the scatter neither rebuilds nor updates.
    mpService->SetTestOutputMode(true);
    own->SetGridEnabled(3, false);
    EXPECT_EQ(own->GetEnabledGridCount(), 5);
    mpService->SetTestOutputMode(false);
    own->SetGridEnabled(3, false);
    EXPECT_EQ(own->GetEnabledGridCount(), 4);
    scatter->Stop();
}

// A table of the most beats a cycle can have: its cycle and beat count hold at their last value
// instead of overflowing (the sanitizer fails the test otherwise).
TEST_F(SndGridTest, TheLargestCycleOfBeatsHoldsAtItsLastBeat)
{
    sSndGridHeader header;
    // The largest Sint32. Adding one to a count that has reached it would overflow, which is
    // undefined for signed integers.
    header.beatsPerCycle = 0x7fffffff;
    header.rows = header.columns = 1;
    sSndGridLine line;
    line.loopBeats = 1000;
    cKWRefPtr<cSndGridPlayer> player = StartedPlayer(SndGridText(header, {line}));
    for (int beat = 0; beat < 4; ++beat)
    {
        player->Update(250);
        mClock.AdvanceMilliseconds(500);
    }
    // A count that had wrapped round would be negative, so a lower bound of 1 is enough to show
    // it.
    EXPECT_GE(player->GetBeatInCycle(), 1);
    EXPECT_GE(player->GetNextBeat(), 1);
    player->Shutdown();
}
