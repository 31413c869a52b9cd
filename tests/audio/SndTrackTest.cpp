// The track object: its interfaces and registers, its channel, starting, fading, waiting and
// stopping, its children, and the programs that stop other tracks or take a sequence group.

#include "audio/cISndCategory.h"
#include "audio/cISndRegisterSetManager.h"
#include "audio/engine/SndTrackNumbers.h"
#include "audio/engine/cSndResourceFactory.h"
#include "audio/engine/cSndSampleSoundCreator.h"
#include "audio/engine/cSndTrackResource.h"
#include "tests/audio/SndTrackFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace
{
// The one sound id that cSndChannelCreator answers. The duration test files its preset source
// under the same id.
constexpr Uint32 kOtherChannelId = 0x6001;
constexpr Uint32 kChildSoundId = 0x5001;
constexpr Uint32 kChildTrackId = 0x7001;
// Milliseconds, far more than the tests let pass in updates, so a track parked on this wait stays
// there until something stops it.
constexpr Uint32 kLongWait = 100000;

// Makes a new recording channel for one sound id and counts what it made.
class cSndChannelCreator : public cKWRefCountOf<cISndCreator>
{
public:
    cSndChannelCreator() { mbHeap = true; }
    // Answers the creator interface alone. The reference added here belongs to the caller; on a
    // refusal the out pointer is left as it was.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndCreatorIID)
            return false;
        *out = static_cast<cISndCreator*>(this);
        AddRef();
        return true;
    }
    // Refuses other sound ids, which lets the tests provoke the track's report for a sample that
    // is not found. The count goes up before the interface is queried, so it counts channels made,
    // not channels handed out.
    bool CreateSound(Uint32 soundId, Uint32, Uint32, Uint32 iid, void** out) override
    {
        if (soundId != kOtherChannelId)
            return false;
        ++made;
        last = new cSndRecordingChannel();
        return last->QueryInterface(iid, out);
    }
    int made = 0;
    // Holds a reference of its own to the newest channel, besides the one the query gives the
    // caller.
    cKWRefPtr<cSndRecordingChannel> last;
};

class SndTrackObjectTest : public SndTrackTest
{
protected:
    // The track program: the entry, then what the test writes.
    void Program(const std::function<void(cSndTrackAssembler&)>& code,
                 Uint32 trackId = kSndTestTrackId)
    {
        cSndTrackAssembler program;
        program.Entry(trackId);
        code(program);
        // The loaded block becomes the last one in mBlocks, where some tests fetch it to check
        // offsets or to unload it.
        Load(program);
    }
    // The tracks registered with the event service for updates whose sound id is given.
    std::vector<cISndTrack*> UpdatedTracks(Uint32 soundId)
    {
        // The visitor is a lambda without captures that gets two integers, so the wanted id and
        // the result list travel as the address of this struct in the first of them. It lives on
        // the stack, which is enough because the visit is over before the function returns.
        struct sFind
        {
            Uint32 id;
            std::vector<cISndTrack*> found;
        } find{soundId, {}};
        mpService->VisitUpdateClients(
            [](cISndUpdatable* client, std::uintptr_t a, std::uintptr_t)
            {
                auto* search = reinterpret_cast<sFind*>(a);
                // Not each client of the event service has to be a track, so the interface is
                // asked for first. This reference lasts for one visit only.
                cKWRefPtr<cISndTrack> track;
                if (client->QueryInterface(kSndTrackIID, track.AsPPVoid()) &&
                    track->GetSound()->GetSoundId() == search->id)
                    search->found.push_back(track.get());
                return true;
            },
            reinterpret_cast<std::uintptr_t>(&find), 0);
        // The pointers carry no reference. A caller that needs a track beyond the next stop must
        // take one, as the test of the children's registers does.
        return find.found;
    }
};

TEST_F(SndTrackObjectTest, ATrackAnswersItsEightInterfacesAndCountsItsReferences)
{
    // Counts are compared with this start value, so tracks that are alive for other reasons do not
    // matter.
    const Uint32 before = cSndTrack::GetLiveCount();
    auto* track = new cSndTrack();
    EXPECT_EQ(cSndTrack::GetLiveCount(), before + 1);
    // A new track starts at 0 references; this one is the test's own. Each query below must add
    // exactly one, which makes 2, and the release brings it back to 1.
    track->AddRef();
    for (Uint32 iid : {1u, kSndTrackIID, kSndRegistersIID, kSnd3DSoundIID, kSndSoundIID,
                       kSndRefreshableIID, kSndUpdatableIID, kSndTrackIdSetIID, kSndNotifyIID})
    {
        cIKWUnknown* out = nullptr;
        EXPECT_TRUE(track->QueryInterface(iid, reinterpret_cast<void**>(&out))) << std::hex << iid;
        EXPECT_EQ(track->GetRefCount(), 2u);
        out->Release();
    }
    void* out = nullptr;
    // The track has registers but is no register set. The test of the local target depends on that
    // refusal.
    for (Uint32 iid : {kSndRegisterSetIID, kSndSourceAttachIID, kSndHitListIID, 0u})
        EXPECT_FALSE(track->QueryInterface(iid, &out)) << std::hex << iid;
    track->AddRef();
    EXPECT_EQ(track->Release(), 1u);
    // The last reference goes here and the track deletes itself, so from now on only the static
    // live count may be asked.
    EXPECT_EQ(track->Release(), 0u);
    EXPECT_EQ(cSndTrack::GetLiveCount(), before);
}

// A read asks the track's own set, then its definition, then the definition's parents one after
// another, and the first set that holds the register answers. A register nobody holds reads as 0.
TEST_F(SndTrackObjectTest, RegisterNumbersTranslateAndReadsWalkTheChainInOrder)
{
    const cKWRefPtr<cSndSoundDefinition> far = Define(0x901, {{6, 66}, {7, 70}});
    // A parent is named by the instance of its key, so 0x901 must stand both here and in the
    // parent register of the set that refers to it.
    far->SetKey({kSndSoundDefinitionType, kSndRegisterGroup, 0x901});
    far->SetValue(kSndParentRegister, AnyUint32(0x900));
    mpResources->AddResource(static_cast<cISndResource*>(far.get()));
    const cKWRefPtr<cSndSoundDefinition> parent = Define(0x900, {{5, 55}, {6, 60}});
    parent->SetKey({kSndSoundDefinitionType, kSndRegisterGroup, 0x900});
    // The parents name each other: the walk ends when a set comes round again.
    parent->SetValue(kSndParentRegister, AnyUint32(0x901));
    mpResources->AddResource(static_cast<cISndResource*>(parent.get()));
    cKWRefPtr<cSndTrack> track = MakeTrack({{4, 44}, {5, 50}});
    track->GetRegisters();
    cKWRefPtr<cSndSoundDefinition> definition;
    // Fetches the definition that MakeTrack gave the track, adds the parent to it and passes it to
    // Init again.
    ASSERT_TRUE(track->QueryDefinition(kSndRegisterSetIID, reinterpret_cast<void**>(&definition)));
    definition->SetValue(kSndParentRegister, AnyUint32(0x900));
    track->Init(definition.get());
    EXPECT_EQ(track->GetSoundId(), kSndTestSoundId);

    const struct
    {
        Uint32 number;
        Sint32 value;
        bool held;
    } reads[] = {
        {4, 44, true},  // the definition's
        {5, 50, true},  // the definition hides its parent
        {6, 60, false}, // the parent's, which HasRegister does not ask
        {7, 70, false}, // the parent's parent
        {8, 0, false},  // nobody's
    };
    for (const auto& r : reads)
    {
        EXPECT_EQ(track->GetRegister(r.number), r.value) << r.number;
        EXPECT_EQ(track->HasRegister(r.number), r.held) << r.number;
    }
    track->SetRegister(4, 9, true);
    EXPECT_EQ(track->GetRegister(4), 9) << "the own value hides the definition's";
    // Empties only the track's own set, so the 44 of the definition shows through again.
    track->ClearRegisters();
    EXPECT_EQ(track->GetRegister(4), 44);

    // Integer access turns the number 0 into the id 0xff141c48 first, so the value is found under
    // either.
    track->SetRegister(0, 5, false);
    EXPECT_EQ(track->GetRegister(0xff141c48), 5);
    EXPECT_EQ(track->GetRegister(0), 5);
    for (Uint32 id : {13u, 200u})
    {
        track->SetRegister(id, 7, false);
        EXPECT_EQ(track->GetRegister(id), 7);
        EXPECT_TRUE(track->HasRegister(id));
    }
    // The float goes in under the plain 0, not under the translated id. Both values therefore
    // exist side by side, and the integer read of register 0 still finds 5.
    track->SetRegisterFloat(0, 1.5f, false);
    EXPECT_EQ(track->GetRegisterFloat(0), 1.5f);
    EXPECT_EQ(track->GetRegisterFloat(0xff141c48), 0.0f) << "floats are not translated";
    EXPECT_EQ(track->GetRegister(0), 5);
}

TEST_F(SndTrackObjectTest, TheChannelIsMadeOnceForItsSoundIdAndRefusedWhenItCannotBe)
{
    cKWRefPtr<cSndChannelCreator> creator(new cSndChannelCreator());
    mpManager->AddSoundCreator(static_cast<cISndCreator*>(creator.get()));
    cKWRefPtr<cSndTrack> track = MakeTrack();
    TakeReports();
    // A write to register 18 that is not quiet makes the track create its channel. The second
    // write names the same sound id, so the channel is kept and the creator is not asked again.
    track->SetRegister(18, kOtherChannelId, false);
    track->SetRegister(18, kOtherChannelId, false);
    EXPECT_EQ(creator->made, 1);
    EXPECT_TRUE(TakeReports().empty());

    // The first row asks for an id that nobody can create. The second asks for the track's own
    // sound id, held in 0xff6f9546, which would make the track its own channel.
    const struct
    {
        Uint32 soundId;
        Uint32 own;
        const char* report;
    } refusals[] = {
        {0x6666, 0, "Sample file not found"},
        {kSndTestSoundId, kSndTestSoundId, "Recursive sound id"},
    };
    for (const auto& r : refusals)
    {
        // Quiet, so that the write to register 18 is the one that sets off the attempt and each
        // row yields a single report.
        track->SetRegister(0xff6f9546, r.own, true);
        track->SetRegister(18, r.soundId, false);
        EXPECT_EQ(TakeReports(), std::vector<std::string>{r.report});
    }
    // Without a channel the note is refused.
    track->SetRegister(0xff6f9546, 0, true);
    // Sound id 0 leaves the track without a channel. The note then reports twice: once for the
    // note and once for the patch it could not set.
    track->SetRegister(18, 0, false);
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdNote).R(4).R(5); });
    track->SetRegister(18, 0, true);
    track->Step();
    EXPECT_EQ(TakeReports(),
              (std::vector<std::string>{"Attempt to play note with no channel",
                                        "Could not set patch - file or resource not found"}));
    track->StopNow();
    mpManager->RemoveSoundCreator(static_cast<cISndCreator*>(creator.get()));
}

// The transposed frequency is written back to register 23, so each update starts from the result
// of the last one: with 12 semitones 22050 becomes 44100 and then 88200. With 0 the same value is
// sent twice.
TEST_F(SndTrackObjectTest, ThePitchUpdateTransposesTheFrequencyItSends)
{
    const struct
    {
        Uint32 semitones;
        std::vector<std::string> sent;
    } cases[] = {
        {12, {"r23=44100", "r23=88200"}},
        {0, {"r23=22050", "r23=22050"}},
    };
    for (const auto& c : cases)
    {
        // Starts without a channel, so that assigning it below sends the first frequency at a
        // known moment.
        cKWRefPtr<cSndTrack> track = MakeTrack({{18, 0}});
        track->SetRegister(23, 22050, true);
        track->SetRegister(54, c.semitones, true);
        track->SetRegister(55, c.semitones, true);
        mpChannel->Take();
        track->SetRegister(18, kSndTestChannelId, false);
        // Reports the change by hand and by the register's id, not its number. This is the second
        // update, with no new value written in between.
        track->OnRegisterChanged(SndRegisterId(23));
        std::vector<std::string> sent;
        // Assigning a channel may send other registers as well; only the lines that begin with
        // "r23=" count here.
        for (const std::string& line : mpChannel->Take())
            if (line.rfind("r23=", 0) == 0)
                sent.push_back(line);
        EXPECT_EQ(sent, c.sent) << c.semitones;
        // substr(4) skips "r23=", which leaves the number to compare with the register.
        EXPECT_EQ(track->GetRegister(23), std::stoi(c.sent.back().substr(4)));
    }
}

TEST_F(SndTrackObjectTest, PlayWithParametersStoresThemByTheParameterMode)
{
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdWait).R(6); });
    // Register 16 selects where the parameters go besides registers 0 to 3. In mode 3 the first
    // goes to 52 and the next two to 21 and 22; mode 5 does the same with 52 and 32 to 34. The
    // zeros show which targets a mode leaves alone, and mode 9 leaves all three that are checked.
    const struct
    {
        Uint32 mode;
        std::vector<std::pair<Uint32, Sint32>> expect;
    } cases[] = {
        {1, {{21, 11}, {22, 22}, {52, 0}}},
        {2, {{52, 11}, {21, 0}}},
        {3, {{52, 11}, {21, 22}, {22, 33}}},
        {4, {{32, 11}, {33, 22}, {34, 33}, {52, 0}}},
        {5, {{52, 11}, {32, 22}, {33, 33}, {34, 44}}},
        {9, {{21, 0}, {32, 0}, {52, 0}}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cSndTrack> track = MakeTrack({{16, c.mode}, {6, kLongWait}});
        EXPECT_TRUE(track->PlayWithParameters(11, 22, 33, 44));
        EXPECT_TRUE(track->IsRunning());
        // Registers 0 to 3 take the four parameters in any mode: 11, 22, 33 and 44.
        for (Uint32 number : {0u, 1u, 2u, 3u})
            EXPECT_EQ(track->GetRegister(number), Sint32(11 * (number + 1)));
        for (const auto& [number, value] : c.expect)
            EXPECT_EQ(track->GetRegister(number), value) << "mode " << c.mode << " " << number;
        track->StopNow();
    }

    // A playing track restarts only when register 49 says so.
    for (Uint32 restart : {0u, 1u})
    {
        cKWRefPtr<cSndTrack> track = MakeTrack({{6, kLongWait}, {49, restart}});
        ASSERT_TRUE(track->PlayWithParameters(1, 0, 0, 0));
        // The second call answers true in both cases, so register 0 has to tell them apart: 2 if
        // the new parameters were taken, 1 if the first play simply goes on.
        EXPECT_TRUE(track->PlayWithParameters(2, 0, 0, 0));
        EXPECT_EQ(track->GetRegister(0), restart ? 2 : 1);
        EXPECT_TRUE(track->IsRunning());
        track->StopNow();
    }
}

TEST_F(SndTrackObjectTest, StartIsRefusedOrHeldBackByItsRegisters)
{
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdWait).R(6); });
    // A category at volume 0 answers true but does not start.
    mpEngine->GetCategory(0x77)->GetSound()->SetVolume(0);
    // Register 48 names the category. The answer true means here that nothing failed, not that the
    // track plays, so a caller must ask IsRunning.
    cKWRefPtr<cSndTrack> muted = MakeTrack({{48, 0x77}});
    EXPECT_TRUE(muted->Start());
    EXPECT_FALSE(muted->IsRunning());

    cKWRefPtr<cSndTrack> noList = MakeTrack({{63, 0x1234}});
    EXPECT_FALSE(noList->Start()) << "the hit list of register 63 is not there";
    EXPECT_FALSE(noList->IsRunning());

    // Register 17 names the program, and no block holds one with this id.
    cKWRefPtr<cSndTrack> noCode = MakeTrack({{17, 0x7777}});
    EXPECT_FALSE(noCode->Start());
    EXPECT_FALSE(noCode->IsRunning());

    // Register 60 delays the start. The track counts as running at once, but its program is held
    // back by the wait counter.
    cKWRefPtr<cSndTrack> delayed = MakeTrack({{60, 300}, {6, kLongWait}});
    // A running track holds one extra reference to itself. The count shows that a second start
    // does not add another and that StopNow gives it back.
    const Uint32 held = delayed->GetRefCount();
    EXPECT_TRUE(delayed->Start());
    EXPECT_EQ(delayed->GetWaitCounter(), 300);
    EXPECT_EQ(delayed->GetRegister(44), 1);
    EXPECT_TRUE(delayed->Start()) << "a second start keeps one running reference";
    EXPECT_EQ(delayed->GetRefCount(), held + 1);
    delayed->StopNow();
    EXPECT_EQ(delayed->GetRefCount(), held);
    EXPECT_EQ(delayed->GetRegister(44), 0);
}

// The rate in register 41 is in thousandths of a level per millisecond: 1024 levels over 500 ms
// make 2.048, stored as 2048. The target is what register 20 held before the start; the level
// itself begins at 0.
TEST_F(SndTrackObjectTest, AFadeInRampsTheFadeLevelUpOnEachTick)
{
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdNoteb).B(0).Op(kTrackCmdWait).R(6); });
    cKWRefPtr<cSndTrack> track = MakeTrack(
        {{61, 500}, {20, 1024}, {6, kLongWait}, {57, kSndRegisterMapper2DID}, {21, 1024}});
    ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
    EXPECT_EQ(track->GetRegister(41), 2048);
    EXPECT_EQ(track->GetRegister(20), 0);
    std::vector<Sint32> levels;
    for (int tick = 0; tick < 7; ++tick)
    {
        track->Update(100);
        levels.push_back(track->GetRegister(20));
    }
    // Each tick adds 100 * 2048 / 1000 = 204.8, cut to 204. Five ticks thus reach 1020 and not
    // 1024, and the sixth is held to the target instead of going on to 1224. Register 42 drops to
    // 0 when the fade is over.
    EXPECT_EQ(levels, (std::vector<Sint32>{204, 408, 612, 816, 1020, 1024, 1024}));
    EXPECT_EQ(track->GetRegister(42), 0);
    // The mapper carries the level onto the channel's volume.
    EXPECT_EQ(mpChannel->GetRegister(21), 1024);
    track->StopNow();
}

TEST_F(SndTrackObjectTest, AWaitHoldsTheProgramForItsMilliseconds)
{
    // The second wait parks the program after one increment, so register 4 tells whether the first
    // wait is over, and nothing else changes it.
    Program([](cSndTrackAssembler& a)
            { a.Op(kTrackCmdWait).R(6).Op(kTrackCmdInc).R(4).Op(kTrackCmdWait).R(7); });
    // Updates come every 100 ms, so a wait of 250 is over at the third one, after 300. A wait of 0
    // or less does not hold the program at all.
    const struct
    {
        Sint32 wait;
        std::vector<Sint32> counts;
    } cases[] = {
        {250, {0, 0, 1, 1}},
        {-5, {1, 1, 1, 1}},
        {0, {1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cSndTrack> track = MakeTrack({{6, Uint32(c.wait)}, {7, kLongWait}});
        ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
        std::vector<Sint32> counts;
        for (int tick = 0; tick < 4; ++tick)
        {
            track->Update(100);
            counts.push_back(track->GetRegister(4));
        }
        EXPECT_EQ(counts, c.counts) << c.wait;
        track->StopNow();
    }
}

TEST_F(SndTrackObjectTest, StopFadesOutWithAFadeOutTimeAndAtOnceWithout)
{
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdNoteb).B(0).Op(kTrackCmdWait).R(6); });
    cKWRefPtr<cSndTrack> now = MakeTrack({{20, 1024}, {6, kLongWait}});
    ASSERT_TRUE(now->PlayWithParameters(0, 0, 0, 0));
    mpChannel->Take();
    // Register 62 is not set, so Stop ends the track within the call. The channel gets both a stop
    // and a stop now, in that order.
    EXPECT_TRUE(now->Stop());
    EXPECT_FALSE(now->IsRunning());
    EXPECT_EQ(mpChannel->Take(), (std::vector<std::string>{"stop", "stop now"}));

    // The same 2048 as for a fade in of 500 ms. The track goes on running while it fades, and the
    // updates must keep coming for it to end.
    cKWRefPtr<cSndTrack> fading = MakeTrack({{20, 1024}, {62, 500}, {6, kLongWait}});
    ASSERT_TRUE(fading->PlayWithParameters(0, 0, 0, 0));
    EXPECT_TRUE(fading->Stop());
    EXPECT_TRUE(fading->IsRunning());
    EXPECT_EQ(fading->GetRegister(41), 2048);
    std::vector<Sint32> levels;
    // The limit of 10 keeps a fade that never ends from hanging the test.
    while (fading->IsRunning() && levels.size() < 10)
    {
        fading->Update(100);
        levels.push_back(fading->GetRegister(20));
    }
    // Each tick takes off 204, so 4 is left after 500 ms. The sixth tick is held at 0, and
    // reaching 0 is what stops the track.
    EXPECT_EQ(levels, (std::vector<Sint32>{820, 616, 412, 208, 4, 0}));
    EXPECT_FALSE(fading->IsRunning());
}

TEST_F(SndTrackObjectTest, StopNowPutsTheProgramBackAtItsStart)
{
    Program(
        [](cSndTrackAssembler& a)
        { a.Op(kTrackCmdCall).To("sub").Op(kTrackCmdEnd).Label("sub").Op(kTrackCmdWait).R(6); });
    cKWRefPtr<cSndTrack> track = MakeTrack({{6, kLongWait}});
    ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
    // The program waits inside the subroutine, so there is a return address, a wait and a moved
    // pointer for StopNow to clear.
    EXPECT_EQ(track->GetCallDepth(), 1u);
    EXPECT_EQ(track->GetWaitCounter(), Sint32(kLongWait));
    track->StopNow();
    EXPECT_EQ(track->GetCallDepth(), 0u);
    EXPECT_EQ(track->GetWaitCounter(), 0);
    EXPECT_EQ(PointerIn(*track, mBlocks.back().get()), 0u);
}

TEST_F(SndTrackObjectTest, ARunWithoutAWaitEndsAtItsFirstTooManyInstructionsReport)
{
    Program([](cSndTrackAssembler& a)
            { a.Label("top").Op(kTrackCmdInc).R(4).Op(kTrackCmdJump).To("top"); });
    cKWRefPtr<cSndTrack> track = MakeTrack();
    TakeReports();
    ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
    // The start runs the program at once, so the report is there before any update. Reaching the
    // limit ends this run but not the track.
    EXPECT_EQ(TakeReports(), std::vector<std::string>{
                                 "Too many instructions executed without wait (infinite loop?)"});
    EXPECT_EQ(track->GetRegister(4), 51) << "102 instructions, every other one an increment";
    track->Update(10);
    // The next update goes on in the loop and gets another 102 instructions, which adds 51 more
    // increments.
    EXPECT_EQ(track->GetRegister(4), 102);
    track->StopNow();
}

TEST_F(SndTrackObjectTest, AnEndedTrackWithoutChildrenStopsOnItsNextUpdate)
{
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdNoteb).B(0).Op(kTrackCmdEnd); });
    cKWRefPtr<cSndTrack> track = MakeTrack();
    const Uint32 held = track->GetRefCount();
    ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
    // The end already ran within the start. The channel is stopped only by the next update, which
    // is why its lines are taken first.
    EXPECT_FALSE(track->IsRunning());
    mpChannel->Take();
    // The service still holds its update reference until the track stops.
    const Uint32 registered = track->GetRefCount();
    track->Update(10);
    EXPECT_EQ(mpChannel->Take(), (std::vector<std::string>{"stop", "stop now"}));
    // Being back at the count from before the play shows that the reference for running and the
    // one for the updates are both gone.
    EXPECT_EQ(track->GetRefCount(), held) << registered;
}

TEST_F(SndTrackObjectTest, ANoteStopsAfterItsLengthInUpdates)
{
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdNote).R(4).R(5).Op(kTrackCmdWait).R(6); });
    // The start's own run counts as the first update.
    cKWRefPtr<cSndTrack> track = MakeTrack({{5, 3}, {6, kLongWait}});
    mpChannel->Take();
    ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
    // "stop now" is left out by comparing the whole line, so a stop in this list would mean that a
    // note had ended during the start.
    std::vector<std::string> plays;
    for (const std::string& line : mpChannel->Take())
        if (line.rfind("play", 0) == 0 || line == "stop")
            plays.push_back(line);
    EXPECT_EQ(plays, std::vector<std::string>{"play 1024 0 1"});
    // The length is 3: the start's run was the first update, this is the second and the next one
    // is the third, at which the note stops. The milliseconds passed do not matter.
    track->Update(10);
    EXPECT_TRUE(mpChannel->playing);
    track->Update(10);
    EXPECT_FALSE(mpChannel->playing) << "stopped on the second update";
    track->StopNow();

    cKWRefPtr<cSndTrack> endless = MakeTrack({{5, Uint32(-1)}, {6, kLongWait}});
    ASSERT_TRUE(endless->PlayWithParameters(0, 0, 0, 0));
    for (int tick = 0; tick < 5; ++tick)
        endless->Update(10);
    EXPECT_TRUE(mpChannel->playing) << "a negative length never ends the note";
    endless->StopNow();
}

TEST_F(SndTrackObjectTest, ChildrenGetTheParentsRegistersExceptThoseTheirDefinitionHolds)
{
    // The parent plays the sound named in register 4, then parks. The child runs its own program,
    // which is loaded under another track id.
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdPlayTrack).R(4).Op(kTrackCmdWait).R(6); });
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdWait).R(6); }, kChildTrackId);
    // Register 5 is the one to watch: the child's definition and the parent both have a value for
    // it. Register 8 comes from the parent alone.
    Define(kChildSoundId, {{17, kChildTrackId}, {5, 500}, {6, kLongWait}});
    cKWRefPtr<cSndTrack> track = MakeTrack({{6, kLongWait}});
    track->SetRegister(4, kChildSoundId, true);
    track->SetRegister(5, 55, true);
    track->SetRegister(8, 88, true);
    track->SetRegisterFloat(0x1234, 1.5f, true);
    ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
    // The parent creates the child itself, so the test finds it among the tracks that get updates,
    // by its sound id.
    const std::vector<cISndTrack*> children = UpdatedTracks(kChildSoundId);
    ASSERT_EQ(children.size(), 1u);
    // Keeps the child alive after the parent has stopped, so that the last check does not read a
    // deleted object.
    const cKWRefPtr<cISndTrack> held(children[0]);
    cISndRegisters* child = held->GetRegisters();
    EXPECT_TRUE(children[0]->GetSound()->IsPlaying());
    EXPECT_EQ(child->GetRegister(8), 88);
    EXPECT_EQ(child->GetRegister(5), 500) << "the child's definition holds it";
    Uint32 bits = 0;
    const Float32 half = 1.5f;
    // Compares the bit pattern: the child's integer register holds the float's 32 bits, not a
    // value converted to 1 or 2.
    std::memcpy(&bits, &half, 4);
    EXPECT_EQ(Uint32(child->GetRegister(0x1234)), bits) << "a float arrives as its bits";

    // Not quiet, so the change is passed on to the playing child. The same write to register 5
    // must not get through, because the definition's 500 has precedence.
    track->SetRegister(8, 89, false);
    track->SetRegister(5, 56, false);
    EXPECT_EQ(child->GetRegister(8), 89);
    EXPECT_EQ(child->GetRegister(5), 500);

    track->StopNow();
    EXPECT_FALSE(held->GetSound()->IsPlaying()) << "children stop with their parent";
}

TEST_F(SndTrackObjectTest, StopTrackAndKillTrackStopTheFirstTrackOfTheDefinition)
{
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdWait).R(6); });
    // One instruction stops the sound in register 4, the other kills the one in register 5.
    // Neither target has a fade-out time, so both are over when the instructions are done.
    Program([](cSndTrackAssembler& a)
            { a.Op(kTrackCmdStopTrack).R(4).Op(kTrackCmdKillTrack).R(5).Op(kTrackCmdWait).R(6); },
            kChildTrackId);
    // Both targets run the same program and differ only in their sound id, which is how the two
    // instructions find them.
    Define(kChildSoundId, {{17, kSndTestTrackId}, {6, kLongWait}});
    Define(0x5002, {{17, kSndTestTrackId}, {6, kLongWait}});
    Define(0x5003, {{17, kChildTrackId}, {6, kLongWait}, {4, kChildSoundId}, {5, 0x5002}});
    const auto make = [this](Uint32 id)
    {
        cKWRefPtr<cISndSound> sound;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns
        // one.
        EXPECT_TRUE(mpManager->CreateSound(id, 0, 0, kSndSoundIID, sound.AsPPVoid()));
        return sound;
    };
    const cKWRefPtr<cISndSound> first = make(kChildSoundId);
    const cKWRefPtr<cISndSound> second = make(0x5002);
    const cKWRefPtr<cISndSound> stopper = make(0x5003);
    ASSERT_TRUE(first->PlayWithParameters(0, 0, 0, 0));
    ASSERT_TRUE(second->PlayWithParameters(0, 0, 0, 0));
    EXPECT_TRUE(first->IsPlaying() && second->IsPlaying());
    // Both instructions run within the start, before the wait, so the checks below need no update.
    ASSERT_TRUE(stopper->PlayWithParameters(0, 0, 0, 0));
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_FALSE(second->IsPlaying());
    EXPECT_TRUE(stopper->IsPlaying());
    stopper->StopNow();
}

TEST_F(SndTrackObjectTest, ASequenceGroupIsTakenOverByFadingItsHolderOut)
{
    // Holder and taker run this same program: first the kill for the group in register 4, then the
    // claim, which puts the holder's sound id into register 5.
    Program(
        [](cSndTrackAssembler& a)
        {
            a.Op(kTrackCmdSeqGroupKill)
                .R(4)
                .Op(kTrackCmdSeqGroupTrackId)
                .R(4)
                .R(5)
                .Op(kTrackCmdWait)
                .R(6);
        });
    cKWRefPtr<cSndTrack> holder = MakeTrack({{4, 9}, {6, kLongWait}, {20, 1024}});
    ASSERT_TRUE(holder->PlayWithParameters(0, 0, 0, 0));
    // Nobody has group 9 yet, so the kill lets the program pass and the first track claims the
    // group in its start.
    EXPECT_EQ(holder->GetRegister(5), Sint32(kSndTestSoundId));

    Define(kChildSoundId, {{17, kSndTestTrackId}, {18, kSndTestChannelId}, {4, 9}, {6, kLongWait}});
    cKWRefPtr<cISndSound> taker;
    ASSERT_TRUE(mpManager->CreateSound(kChildSoundId, 0, 0, kSndSoundIID, taker.AsPPVoid()));
    cKWRefPtr<cISndTrack> takerTrack;
    ASSERT_TRUE(taker->QueryInterface(kSndTrackIID, takerTrack.AsPPVoid()));
    ASSERT_TRUE(taker->PlayWithParameters(0, 0, 0, 0));
    // The kill does not stop the holder but starts a fast fade: 50000 thousandths are 50 levels
    // per millisecond, so 1024 is gone in about 21 ms. Register 40 names the register that fades,
    // and 42 is 1 while it does.
    EXPECT_EQ(holder->GetRegister(41), 50000);
    EXPECT_EQ(Uint32(holder->GetRegister(40)), SndRegisterId(20));
    EXPECT_EQ(holder->GetRegister(42), 1);
    EXPECT_EQ(takerTrack->GetRegister(5), 0) << "the taker waits";

    // 100 ms would take off 5000 levels, so the level is held at 0. The holder is still to be
    // stopped by the taker, whose kill sees the 0 on its next try.
    holder->Update(100);
    EXPECT_EQ(holder->GetRegister(20), 0);
    // Two milliseconds are enough to end the wait between two tries of the kill.
    takerTrack->Update(2);
    EXPECT_FALSE(holder->IsRunning()) << "a holder at level 0 is stopped";
    // The kill goes on to the next instruction without taking the group in that step.
    EXPECT_EQ(takerTrack->GetRegister(5), Sint32(kSndTestSoundId));
    taker->StopNow();
}

TEST_F(SndTrackObjectTest, TheDurationIsTheChannelDataOverItsByteRate)
{
    // 2205 samples of 16 bits in one channel are 4410 bytes; at 22050 a second the byte rate is
    // 44100, which gives 0.1 s.
    cKWRefPtr<cSndMemorySource> source(
        new cSndMemorySource(SndConstant16(2205, 100), 16, 1, 22050));
    // Filed under the id that register 18 of the sample track names, which is how its channel
    // comes to this source.
    mpManager->SetPresetSource(source.get(), kOtherChannelId);
    cKWRefPtr<cSndSampleSoundCreator> samples(new cSndSampleSoundCreator());
    mpManager->AddSoundCreator(static_cast<cISndCreator*>(samples.get()));
    mpManager->SetSettingA(kSndPlayer2DClassID);
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdNoteb).B(0).Op(kTrackCmdWait).R(6); });
    // Covers the two cases that give 0: before the play the track has no channel, and afterwards
    // it has a recording channel with no data behind it.
    cKWRefPtr<cSndTrack> recording = MakeTrack({{6, kLongWait}});
    EXPECT_EQ(recording->GetDuration(), 0.0f) << "no channel";
    ASSERT_TRUE(recording->PlayWithParameters(0, 0, 0, 0));
    EXPECT_EQ(recording->GetDuration(), 0.0f) << "a channel without a source";
    recording->StopNow();
    cKWRefPtr<cSndTrack> sample = MakeTrack({{6, kLongWait}, {18, kOtherChannelId}});
    ASSERT_TRUE(sample->PlayWithParameters(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(sample->GetDuration(), 0.1f) << "4410 bytes at 44100 a second";
    sample->StopNow();
    mpManager->RemoveSoundCreator(static_cast<cISndCreator*>(samples.get()));
}

TEST_F(SndTrackObjectTest, TheTrackCreatorInitsTheTrackAndEmptiesItsOwnRegisters)
{
    Define(kChildSoundId, {{17, kSndTestTrackId}, {4, 44}});
    cKWRefPtr<cISndTrack> track;
    ASSERT_TRUE(mpManager->CreateSound(kChildSoundId, 0, 0, kSndTrackIID, track.AsPPVoid()));
    EXPECT_EQ(track->GetSound()->GetSoundId(), kChildSoundId);
    // The value comes from the definition, so it shows that the creator passed it to Init; the
    // track's own set starts without register 5.
    EXPECT_EQ(track->GetRegister(4), 44);
    EXPECT_FALSE(track->GetRegisters()->HasRegister(5));
}

TEST_F(SndTrackObjectTest, TheDefaultErrorHandlerStopsTheReportingTrack)
{
    mpEngine->Shutdown();
    cKWRefPtr<cSndEngineService> engine(new cSndEngineService());
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdThrow).Op(kTrackCmdWait).R(6); });
    cKWRefPtr<cSndTrack> track = MakeTrack({{6, kLongWait}});
    mpEngine->SetErrorHandler(nullptr);
    // A fresh engine service keeps the default handler.
    mFrameWork.RemoveSystemService(mpEngine.get());
    // The first engine service has to be removed before another can take its place. The track to
    // be tested is made after this.
    ASSERT_TRUE(mFrameWork.AddSystemService(engine.get()));
    engine->Init();
    // Program loaded the block into the other engine, so the new one would find no code for the
    // track without this.
    engine->AddTrackDataBlock(static_cast<cISndTrackDataBlock*>(mBlocks.back().get()));
    cKWRefPtr<cSndTrack> reporting = MakeTrack({{6, kLongWait}});
    // The throw reports, and the default handler stops the track from within that report. It also
    // sets the suspend flag, which sets this stop apart from an ordinary end.
    reporting->PlayWithParameters(0, 0, 0, 0);
    EXPECT_FALSE(reporting->IsRunning());
    EXPECT_TRUE(reporting->GetSuspendFlag());
    // Undoes the exchange in reverse order, so the fixture has its own engine registered and
    // initialised again.
    engine->Shutdown();
    mFrameWork.RemoveSystemService(engine.get());
    ASSERT_TRUE(mFrameWork.AddSystemService(mpEngine.get()));
    mpEngine->Init();
}
TEST_F(SndTrackObjectTest, ATrackResourceIsNeverReadAndItsCloneSharesWhatTheTrackHolds)
{
    cKWRefPtr<cSndResourceFactory> factory(new cSndResourceFactory());
    cKWRefPtr<cISndResource> resource;
    ASSERT_TRUE(factory->CreateInstance(kSndTrackClassID, kSndResourceIID, resource.AsPPVoid()));
    EXPECT_EQ(resource->GetRefCount(), 1u);
    // Filled by GetKey, which returns a pointer to the key. A new track resource has type and
    // group set and instance 0.
    cKWPersistResourceKey key;
    EXPECT_EQ(*resource->GetKey(key), cKWPersistResourceKey(kSndTrackClassID, 0, 0));
    EXPECT_FALSE(resource->Read(nullptr, 0, 0));
    EXPECT_FALSE(resource->Write(nullptr, 0, 0));
    // An instance other than 0, so that the clone's key shows whether it was copied.
    resource->SetInstance(0x42);

    cKWRefPtr<cISndTrack> track;
    ASSERT_TRUE(resource->QueryInterface(kSndTrackIID, track.AsPPVoid()));
    const cKWRefPtr<cSndSoundDefinition> definition =
        Define(kSndTestSoundId, {{17, kSndTestTrackId}, {18, kSndTestChannelId}, {4, 44}});
    track->Init(definition.get());
    track->GetRegisters()->SetRegister(5, 55, true);
    track->GetIdSet()->AddId(7);
    // Frees the pointer for the query that fetches the original track again at the end.
    track.Reset();

    cKWRefPtr<cISndResource> copy;
    ASSERT_TRUE(resource->Clone(kSndResourceIID, copy.AsPPVoid()));
    EXPECT_EQ(copy->GetRefCount(), 1u) << "the clone's only reference is the caller's";
    EXPECT_EQ(*copy->GetKey(key), cKWPersistResourceKey(kSndTrackClassID, 0, 0x42));
    cKWRefPtr<cISndTrack> copied;
    ASSERT_TRUE(copy->QueryInterface(kSndTrackIID, copied.AsPPVoid()));
    EXPECT_EQ(copied->GetRegister(4), 44);
    EXPECT_EQ(copied->GetSound()->GetSoundId(), kSndTestSoundId);
    // The id set is read by copying it out, here to show that the clone has the 7 added to the
    // original.
    std::set<Uint32> ids;
    copied->GetIdSet()->CopyIds(ids);
    EXPECT_EQ(ids, std::set<Uint32>{7});
    // The own register set is shared, not copied.
    copied->GetRegisters()->SetRegister(5, 56, true);
    ASSERT_TRUE(resource->QueryInterface(kSndTrackIID, track.AsPPVoid()));
    EXPECT_EQ(track->GetRegister(5), 56);
}
TEST_F(SndTrackObjectTest, PauseLeavesTheUpdatesAndResumeComesBackToThemAtOnce)
{
    Program(
        [](cSndTrackAssembler& a) {
            a.Label("top").Op(kTrackCmdInc).R(4).Op(kTrackCmdWait).R(6).Op(kTrackCmdJump).To("top");
        });
    cKWRefPtr<cSndTrack> track = MakeTrack({{6, 100}});
    ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
    EXPECT_EQ(UpdatedTracks(kSndTestSoundId).size(), 1u);
    EXPECT_EQ(track->GetRegister(4), 1);
    mpChannel->Take();
    EXPECT_TRUE(track->Pause(true));
    EXPECT_TRUE(track->IsPaused());
    // Pausing takes the track off the list of updated clients, and resuming puts it back, once.
    EXPECT_TRUE(UpdatedTracks(kSndTestSoundId).empty());
    EXPECT_EQ(mpChannel->Take(), std::vector<std::string>{"pause"});
    // Called by hand, as the service no longer does it. The 1000 ms must neither run the program
    // nor count toward the wait.
    track->Update(1000);
    EXPECT_EQ(track->GetRegister(4), 1) << "a paused track does not run";
    // Resume runs at once with no time gone, and the wait is still what was left of it.
    EXPECT_TRUE(track->Resume());
    EXPECT_EQ(track->GetRegister(4), 1);
    // All of the 100 ms wait was still open, so exactly this update ends it; the jump and the
    // second increment follow in the same run.
    track->Update(100);
    EXPECT_EQ(track->GetRegister(4), 2);
    EXPECT_EQ(UpdatedTracks(kSndTestSoundId).size(), 1u);
    track->StopNow();
    EXPECT_TRUE(UpdatedTracks(kSndTestSoundId).empty());
}

TEST_F(SndTrackObjectTest, TheParentWalkEndsWhenTheChainIsFull)
{
    // Definitions 0x901.. each name the next as parent and hold register 4 + k.
    for (Uint32 k = 0; k < 12; ++k)
    {
        // Definition 0x901 + k holds register 4 + k with the value 100 + k, so each register read
        // below tells how far along the chain the walk came.
        const cKWRefPtr<cSndSoundDefinition> set = Define(0x901 + k, {{4 + k, 100 + k}});
        set->SetKey({kSndSoundDefinitionType, kSndRegisterGroup, 0x901 + k});
        set->SetValue(kSndParentRegister, AnyUint32(0x902 + k));
        mpResources->AddResource(static_cast<cISndResource*>(set.get()));
    }
    cKWRefPtr<cSndTrack> track = MakeTrack({});
    cKWRefPtr<cSndSoundDefinition> definition;
    ASSERT_TRUE(track->QueryDefinition(kSndRegisterSetIID, reinterpret_cast<void**>(&definition)));
    // Makes 0x901 the first of the parents, directly behind the track's own definition.
    definition->SetValue(kSndParentRegister, AnyUint32(0x901));
    track->Init(definition.get());
    // The own set, the definition and eight parents: 0x901..0x908.
    for (Uint32 k = 0; k < 12; ++k)
        EXPECT_EQ(track->GetRegister(4 + k), k < 8 ? Sint32(100 + k) : 0) << k;
}

TEST_F(SndTrackObjectTest, ARunningTrackKeepsTheCodeOfAnUnloadedBlock)
{
    Program(
        [](cSndTrackAssembler& a) {
            a.Label("top").Op(kTrackCmdInc).R(4).Op(kTrackCmdWait).R(6).Op(kTrackCmdJump).To("top");
        });
    cKWRefPtr<cSndTrack> track = MakeTrack({{6, 100}});
    ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
    cSndTrackDataBlock* block = mBlocks.back().get();
    // The engine gives up the block here and the test its reference on the next line, so the
    // running track must keep the code alive itself. The block pointer is not used after that.
    mpEngine->RemoveTrackDataBlock(block);
    mBlocks.clear();
    EXPECT_EQ(mpEngine->GetTrackCode(kSndTestTrackId), nullptr);
    for (int tick = 0; tick < 3; ++tick)
        track->Update(100);
    // One increment in the start and one for each update of 100 ms, all from the unloaded code. A
    // new start looks the code up by its id again, and there it fails.
    EXPECT_EQ(track->GetRegister(4), 4);
    TakeReports();
    track->StopNow();
    EXPECT_FALSE(track->Start()) << "a new start finds no code";
}

TEST_F(SndTrackObjectTest, AnEndedTrackPlaysOnWhileItsChildDoes)
{
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdEnd); });
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdWait).R(6).Op(kTrackCmdEnd); },
            kChildTrackId);
    Define(kChildSoundId, {{17, kChildTrackId}, {6, 250}});
    // Register 58 names a sound that is played as a child along with the track, without an
    // instruction for it.
    cKWRefPtr<cSndTrack> track = MakeTrack({{58, kChildSoundId}});
    ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
    // IsRunning tells about the track's own program, which has ended; IsPlaying also counts its
    // children.
    EXPECT_FALSE(track->IsRunning());
    EXPECT_TRUE(track->IsPlaying()) << "the child of register 58 plays";
    const std::vector<cISndTrack*> children = UpdatedTracks(kChildSoundId);
    ASSERT_EQ(children.size(), 1u);
    const cKWRefPtr<cISndTrack> child(children[0]);
    // After two rounds 200 of the child's 250 ms are gone; the update after the loop brings it to
    // 300 and ends it.
    for (int tick = 0; tick < 2; ++tick)
    {
        // The child goes first, so the parent sees the child's state of the same round.
        child->Update(100);
        track->Update(100);
        EXPECT_TRUE(track->IsPlaying()) << tick;
    }
    child->Update(100);
    EXPECT_FALSE(child->GetSound()->IsPlaying());
    // The parent does not stop when the child ends but on its own next update, and only then does
    // it leave the list of updated clients.
    track->Update(100);
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_TRUE(UpdatedTracks(kSndTestSoundId).empty());
}

TEST_F(SndTrackObjectTest, TheLocalTargetIsTheRegisterSetOfTheChildItNames)
{
    Program(
        [](cSndTrackAssembler& a)
        {
            // The order matters: the child must be playing before the write to register 47 looks
            // for a sound with that id. The target is then found and fails only for want of a
            // register set.
            a.Op(kTrackCmdPlayTrack)
                .R(4)
                .Op(kTrackCmdLoadl)
                .R(47)
                .L(kChildSoundId)
                .Op(kTrackCmdWait)
                .R(6);
        });
    Program([](cSndTrackAssembler& a) { a.Op(kTrackCmdWait).R(6); }, kChildTrackId);
    Define(kChildSoundId, {{17, kChildTrackId}, {6, kLongWait}});
    cKWRefPtr<cSndTrack> track = MakeTrack({{4, kChildSoundId}, {6, kLongWait}});
    TakeReports();
    ASSERT_TRUE(track->PlayWithParameters(0, 0, 0, 0));
    EXPECT_EQ(
        TakeReports(),
        std::vector<std::string>{"Attempt to set target to object with no register interface"})
        << "a track child answers no register set";
    track->StopNow();
}

TEST(SndTrackNumbers, WideResultsAreTruncatedAndHeldToTheirRange)
{
    const Sint32 most = std::numeric_limits<Sint32>::max();
    const Sint32 least = std::numeric_limits<Sint32>::min();
    // Widened before adding 1, because the sum would overflow in Sint32 before the function ever
    // saw it.
    EXPECT_EQ(SndTrackSaturate(Sint64(most) + 1), most);
    EXPECT_EQ(SndTrackSaturate(Sint64(least) - 1), least);
    // Fractions are cut toward zero, so -2.7 becomes -2. Values beyond the range stop at its ends,
    // and a NaN, which has no order, becomes 0.
    const struct
    {
        double value;
        Sint32 whole;
    } wholes[] = {{2.7, 2}, {-2.7, -2}, {1e20, most}, {-1e20, least}, {std::nan(""), 0}};
    for (const auto& w : wholes)
        EXPECT_EQ(SndTrackWhole(w.value), w.whole) << w.value;
    // Twelve semitones double or halve the frequency. A move too far up stops at the largest
    // Uint32, one too far down ends at 0, and a frequency of 0 stays 0 whatever the move.
    const struct
    {
        Uint32 frequency;
        Sint32 semitones;
        Uint32 moved;
    } moves[] = {
        {22050, 12, 44100},
        {22050, -12, 11025},
        {22050, 24, 88200},
        {22050, 0, 22050},
        {22050, 1000, std::numeric_limits<Uint32>::max()},
        {22050, std::numeric_limits<Sint32>::min(), 0},
        {0, 7, 0},
    };
    for (const auto& m : moves)
        EXPECT_EQ(SndTrackTranspose(m.frequency, m.semitones), m.moved) << m.semitones;
}
TEST_F(SndTrackObjectTest, WritesReachTheChannelByTheChangeDispatch)
{
    cKWRefPtr<cSndTrack> track = MakeTrack({{57, kSndRegisterMapper2DID}});
    track->SetRegister(18, kSndTestChannelId, false);
    // The rows share one track, so their order counts. Register 20 is 0 until its row writes 1024
    // and register 21 is 0 until the row after, which is why the mapped volume stays 0 up to the
    // 512. Registers 4 and 0x1234 have no line at all: their changes do not concern the channel.
    const struct
    {
        Uint32 number;
        Uint32 value;
        std::vector<std::string> lines;
    } cases[] = {
        {19, 7, {"r19=7"}},
        {25, 7, {"r25=7"}},
        {51, 7, {"r51=7"}},
        {61, 7, {"r61=7"}},
        {62, 7, {"r62=7"}},
        {77, 7, {"r77=7"}},
        // The mapper carries pan and the volume of registers 21 and 20.
        {22, 300, {"r22=300", "r21=0"}},
        {20, 1024, {"r22=300", "r21=0"}},
        {21, 512, {"r22=300", "r21=512"}},
        {24, 1, {"pause"}},
        {24, 0, {"resume"}},
        {4, 7, {}},
        {0x1234, 7, {}},
    };
    for (const auto& c : cases)
    {
        mpChannel->Take();
        EXPECT_TRUE(track->SetRegister(c.number, c.value, false));
        EXPECT_EQ(mpChannel->Take(), c.lines) << c.number;
    }
    mpChannel->Take();
    // Float writes take the register's id, since a plain number would not be translated.
    track->SetRegisterFloat(SndRegisterId(74), 1.5f, false);
    track->SetRegisterFloat(0xff3071b9, 0.5f, false);
    EXPECT_EQ(mpChannel->Take(), (std::vector<std::string>{"r74=1.5f", "0xff3071b9=0.5f"}));
    track->SetRegister(19, 8, true);
    EXPECT_TRUE(mpChannel->Take().empty()) << "a quiet write tells nobody";
}
TEST_F(SndTrackObjectTest, GlobalAndObjectPropertiesGoThroughTheServicesRegisterSetManager)
{
    // The first instruction writes the value of register 5 to the global property named in
    // register 4, the second reads that property into register 6. The third sets a parameter of
    // the object named in register 52: register 7 has the value, register 9 the parameter.
    Program(
        [](cSndTrackAssembler& a)
        {
            a.Op(kTrackCmdSetLocalGlobal).R(4).R(5);
            a.Op(kTrackCmdSetGlobalLocal).R(6).L(0xabcd);
            a.Op(kTrackCmdSetAppData).R(7).R(8).R(9);
        });
    cISndRegisterSetManager* cache = mpService->GetRegisterSetManagerRaw();
    ASSERT_NE(cache, nullptr);
    // Adds an empty register set to the resources under the given instance, where the manager
    // finds it when a property is written or read.
    const auto cached = [this](Uint32 instance)
    {
        cKWRefPtr<cSndRegisterSetResource> set(new cSndRegisterSetResource());
        set->SetKey({kSndRegisterSetResourceType, kSndRegisterSetResourceGroup, instance});
        mpResources->AddResource(static_cast<cISndResource*>(set.get()));
        return set;
    };
    // The loaded row comes first and removes its sets, so the second finds neither and each of the
    // three instructions reports.
    const struct
    {
        bool loaded;
        Sint32 read;
        std::vector<std::string> reports;
    } cases[] = {
        {true, 9, {}},
        {false,
         0,
         {"Could not set global property at kTrackCmdSetLocalGlobal",
          "Could not get global property at kTrackCmdSetGlobalLocal",
          "Could not set global property"}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cSndRegisterSetResource> global;
        cKWRefPtr<cSndRegisterSetResource> object;
        if (c.loaded)
        {
            global = cached(kSndGlobalRegisterSetInstance);
            object = cached(0x77);
        }
        // Register 6 starts at 1, so the 0 expected after a failed read shows that the instruction
        // wrote it and did not just leave the register alone.
        cKWRefPtr<cSndTrack> track =
            MakeTrack({{4, 0xabcd}, {5, 9}, {6, 1}, {52, 0x77}, {7, 5}, {9, 0xbeef}});
        TakeReports();
        for (int i = 0; i < 3; ++i)
            track->Step();
        EXPECT_EQ(TakeReports(), c.reports);
        EXPECT_EQ(track->GetRegister(6), c.read);
        if (c.loaded)
        {
            AnyUint32 value;
            // Read back through the manager and not through the track, to show that the value
            // arrived in the object's own set.
            EXPECT_TRUE(cache->GetRegister(0x77, 0xbeef, value));
            EXPECT_EQ(value.Get(), 5u) << "the object's parameter";
            mpResources->RemoveResource({kSndRegisterSetResourceType, kSndRegisterSetResourceGroup,
                                         kSndGlobalRegisterSetInstance});
            mpResources->RemoveResource(
                {kSndRegisterSetResourceType, kSndRegisterSetResourceGroup, 0x77});
        }
        track->StopNow();
    }
}
} // namespace
