#include "audio/cISndRefreshable.h"
#include "audio/cISndRegisters.h"
#include "audio/engine/SndRegisterTable.h"
#include "audio/engine/cSndSample.h"
#include "tests/audio/SndSampleFixture.h"

#include <gmock/gmock.h>

#include <limits>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace
{
// Register ids of the table that these tests name.
constexpr Uint32 kVolumeId = 0xff90aac8;
constexpr Uint32 kPitchFactorId = 0xff3071b9;

class SndSampleTest : public SndStandTest
{
protected:
    void SetUp() override
    {
        SndStandTest::SetUp();
        mpSample = cKWRefPtr<cSndSample>(new cSndSample());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the sample, and with it its hold on a player, goes before the
        // stand is taken down.
        mpSample.Reset();
        SndStandTest::TearDown();
    }
    // A sample whose players are the stand's, 2D unless register 28 is set first.
    void UsePlayers()
    {
        // Both classes are named at once because the choice between them falls later, when the
        // sample makes its player and goes by register 28.
        mpManager->SetSettingA(kSndPlayer2DClassID);
        mpManager->SetSettingB(kSndPlayer3DClassID);
    }
    // Gives the player made last, since a sample makes another one after Close, or null before the
    // first. The pointer is borrowed from mCOM.players.
    cSndPlayerStandIn* Player() const
    {
        return mCOM.players.empty() ? nullptr : mCOM.players.back().get();
    }
    // The journal from now on.
    void Forget() { mJournal.clear(); }

    cKWRefPtr<cSndSample> mpSample;
    cKWRefPtr<cSndMemorySource> mpSource{
        new cSndMemorySource(SndConstant16(64, 100), 16, 1, 22050)};
};
} // namespace

// Below 80 most entries tested have an id, but 13, 15, 43 and 73 come back as they are, as does
// 80, the first number past the table. The full id is left alone too, so translating it twice does
// no harm: 21 gives 0xff90aac8, and 0xff90aac8 gives itself.
TEST(SndRegisterTable, NumbersUpTo79StandForTheirIdsUnlessTheTableLeavesThemAlone)
{
    const struct
    {
        Uint32 given;
        Uint32 id;
    } cases[] = {
        {0, 0xff141c48},  {12, 0xff4da274},         {13, 13},       {15, 15},
        {18, 0xffaec905}, {21, 0xff90aac8},         {43, 43},       {73, 73},
        {74, 0xff734343}, {79, 0xff0150f2},         {80, 80},       {200, 200},
        {255, 255},       {0xff90aac8, 0xff90aac8}, {0x100, 0x100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SndRegisterId(c.given), c.id) << c.given;
}

TEST_F(SndSampleTest, AnswersExactlyItsSixInterfacesAndCountsItsHolders)
{
    for (Uint32 iid :
         {0x206077d2u, 0x306077d2u, 0x5b34f0afu, 0xfd584467u, 0xaa11a64fu, 0x09d002d2u})
    {
        void* out = nullptr;
        ASSERT_TRUE(mpSample->QueryInterface(iid, &out)) << std::hex << iid;
        // A granted interface comes with a reference of its own. Giving it back keeps the count at
        // 1, which the AddRef check below relies on.
        static_cast<cIKWUnknown*>(out)->Release();
    }
    for (Uint32 iid : {1u, kSndRegisterSetIID, kSndEffectAIID, kSndNotifyIID})
    {
        void* out = nullptr;
        EXPECT_FALSE(mpSample->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_FALSE(mpSample->QueryInterface(kSndSoundIID, nullptr));

    EXPECT_EQ(mpSample->AddRef(), 2u);
    EXPECT_TRUE(mpSample->Init());
    EXPECT_EQ(mpSample->Release(), 1u) << "Init leaves the holders' count alone";
    cKWRefPtr<cISnd3DSound> threeD;
    ASSERT_TRUE(mpSample->QueryInterface(kSnd3DSoundIID, threeD.AsPPVoid()));
    // The cast picks the cISndSound part of the sample, so both sides are pointers to the same
    // base and equal addresses mean the same object.
    EXPECT_EQ(threeD->GetSound(), static_cast<cISndSound*>(mpSample.get()));
    cKWRefPtr<cISndRefreshable> refreshable;
    ASSERT_TRUE(mpSample->QueryInterface(kSndRefreshableIID, refreshable.AsPPVoid()));
    EXPECT_TRUE(refreshable->Refresh());
}

TEST_F(SndSampleTest, TranslatesRegisterNumbersInAllSixOperations)
{
    EXPECT_TRUE(mpSample->SetRegister(21, 700, true));
    EXPECT_EQ(mpSample->GetRegister(kVolumeId), 700);
    EXPECT_TRUE(mpSample->HasRegister(kVolumeId));
    EXPECT_TRUE(mpSample->SetRegisterFloat(74, 1.5f, true));
    EXPECT_EQ(mpSample->GetRegisterFloat(0xff734343), 1.5f) << "floats are translated too";
    EXPECT_EQ(mpSample->GetRegisterFloat(74), 1.5f);
    EXPECT_FALSE(mpSample->HasRegister(0xff734343u + 1));
    mpSample->ClearRegister(0xff734343, false);
    EXPECT_FALSE(mpSample->HasRegister(74));
    mpSample->ClearRegister(21, true);
    EXPECT_FALSE(mpSample->HasRegister(kVolumeId));

    mpSample->SetRegister(13, 7, true);
    mpSample->SetRegister(200, 9, true);
    EXPECT_EQ(mpSample->GetRegister(13), 7) << "a number without an id is its own id";
    EXPECT_EQ(mpSample->GetRegister(200), 9);
    EXPECT_EQ(mpSample->GetRegister(0xff000013), 0) << "nothing holds it";
    // Integers and floats are kept apart and not converted: register 13 holds the integer 7, and
    // the float read still gives 0.
    EXPECT_EQ(mpSample->GetRegisterFloat(13), 0.0f) << "held only as an integer";
}

TEST_F(SndSampleTest, ReadsThroughTheParentChainAndStopsBeforeARepeatedSet)
{
    // The first argument is the set's own instance, the second the parent it names, with 0 for
    // none. 0x5e1f names itself, and 0x1 and 0x2 name each other, so following parents without a
    // check would never end.
    AddSet(0xa, 0xb);
    AddSet(0xb, 0xc);
    AddSet(0xc, 0);
    AddSet(0x5e1f, 0x5e1f);
    AddSet(0x1, 0x2);
    AddSet(0x2, 0x1);
    const struct
    {
        Uint32 parent;
        std::vector<Uint32> chain;
    } cases[] = {
        {0xa, {0xa, 0xb, 0xc}}, {0xbad, {}}, {0x5e1f, {0x5e1f}}, {0x1, {0x1, 0x2}}, {0, {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(mpSample->SetRegister(kSndParentRegister, c.parent, false));
        std::vector<Uint32> chain;
        // Entry 0 comes before the parents, so the walk starts at 1 and the expected lists hold
        // parents only. A parent of 0, or 0xbad, which was not added, leaves the list empty; 0x1
        // gives 0x1 and 0x2 and stops there.
        for (std::size_t i = 1; i < mpSample->GetChain().size(); ++i)
        {
            cKWRefPtr<cISndResource> resource;
            ASSERT_TRUE(
                mpSample->GetChain()[i]->QueryInterface(kSndResourceIID, resource.AsPPVoid()));
            chain.push_back(resource->GetInstance());
        }
        EXPECT_EQ(chain, c.chain) << std::hex << c.parent;
    }

    // An own float loses to a parent's integer, though the own set holds the id.
    cKWRefPtr<cSndRegisterSetResource> parent = AddSet(0xd, 0);
    parent->SetValue(kVolumeId, AnyUint32(300));
    mpSample->SetRegister(kSndParentRegister, 0xd, false);
    mpSample->SetRegisterFloat(21, 0.25f, true);
    // Each read looks for a value of its own kind: the integer read passes over the sample's 0.25
    // and finds 300 in the parent, while the float read stops at 0.25.
    EXPECT_EQ(mpSample->GetRegister(21), 300);
    EXPECT_TRUE(mpSample->HasRegister(21));
    EXPECT_EQ(mpSample->GetRegisterFloat(21), 0.25f);
    mpSample->SetRegister(21, 800, true);
    EXPECT_EQ(mpSample->GetRegister(21), 800) << "the own integer hides the parent's";
}

TEST_F(SndSampleTest, WithoutAPlayerClassNothingPlaysAndWritesAreKept)
{
    mpSample->SetDataSource(mpSource.get(), 2);
    EXPECT_TRUE(mpSample->Prepare());
    EXPECT_TRUE(mpSample->Play(1024, true, 0));
    EXPECT_TRUE(mpSample->PlayWithParameters(1, 2, 3, 4));
    EXPECT_FALSE(mpSample->IsPlaying());
    EXPECT_FALSE(mpSample->IsLoaded());
    EXPECT_TRUE(mCOM.players.empty());
    EXPECT_TRUE(mpSample->SetVolume(333));
    EXPECT_TRUE(mpSample->SetPan(100));
    EXPECT_TRUE(mpSample->Pause(false));
    EXPECT_EQ(mpSample->GetVolume(), 333u);
    EXPECT_EQ(mpSample->GetPan(), 100);
    EXPECT_TRUE(mpSample->IsPaused()) << "Pause pauses whatever its argument";
    // A source was set at the top, yet none is reported while there is no player. The sound id and
    // base frequency are 0 likewise.
    EXPECT_EQ(mpSample->GetDataSource(), nullptr);
    EXPECT_EQ(mpSample->GetSoundId(), 0u);
    EXPECT_EQ(mpSample->GetBaseFrequency(), 0u);
    EXPECT_TRUE(mpSample->Stop());
    EXPECT_TRUE(mpSample->Unload());
}

TEST_F(SndSampleTest, A2DPlayerIsMadeOnFirstNeedAndGetsSourcePanAndVolume)
{
    UsePlayers();
    mpSample->SetDataSource(mpSource.get(), 0);
    mpSample->SetRegister(21, 512, true);
    mpSample->SetRegister(20, 512, true);
    mpSample->SetRegister(22, 300, true);
    mpSample->SetRegister(51, 1, true);
    EXPECT_TRUE(mCOM.players.empty()) << "registers alone make no player";
    EXPECT_TRUE(mpSample->Play(1024, false, 0));
    ASSERT_EQ(mCOM.players.size(), 1u);
    EXPECT_THAT(mJournal, Contains("init"));
    EXPECT_THAT(mJournal, Contains("source set mode 2"));
    EXPECT_THAT(mJournal, Contains("pan 300"));
    EXPECT_THAT(mJournal, Contains("volume 256"));
    // Play was given 1024, but the player starts at register 21 times register 20 over 1024: 512 x
    // 512 / 1024 = 256.
    EXPECT_THAT(mJournal, Contains("play 256 loop 1 mode 1"));
    EXPECT_EQ(mpSample->GetEffectiveVolume(), 256);
    EXPECT_EQ(mpSample->GetDataSource(), mpSource.get());
    EXPECT_TRUE(mpSample->IsPlaying());

    mpSample->Play(0, false, 0);
    EXPECT_EQ(mCOM.players.size(), 1u) << "the player is kept";
    Forget();
    Player()->prepares = false;
    EXPECT_FALSE(mpSample->Play(0, false, 0)) << "a player that cannot prepare";
    EXPECT_THAT(mJournal, Not(Contains(StartsWith("play "))));

    Forget();
    mpSample->SetRegister(24, 1, false);
    mpSample->SetRegister(24, 0, false);
    EXPECT_TRUE(mpSample->Stop());
    EXPECT_THAT(mJournal, ElementsAre("pause 1", "resume", "stop"));

    EXPECT_TRUE(mpSample->Close());
    // Still the same three lines: Close drops the player without telling it to stop again.
    EXPECT_THAT(mJournal, ElementsAre("pause 1", "resume", "stop")) << "Close lets go";
    EXPECT_FALSE(mpSample->IsPlaying());
    mpSample->Prepare();
    EXPECT_EQ(mCOM.players.size(), 2u) << "a new player after Close";
}

TEST_F(SndSampleTest, A3DPlayerGetsDistancesPositionAndVelocityButNoPan)
{
    UsePlayers();
    // Has to come before Prepare, which makes the player and so settles its kind.
    mpSample->SetRegister(28, 1, true);
    mpSample->SetRegister(29, 1, true);
    mpSample->SetRegister(30, 5, true);
    mpSample->SetRegister(21, 1024, true);
    mpSample->SetRegister(20, 1024, true);
    mpSample->SetPosition(1.9f, -1.9f, 0.5f);
    mpSample->SetVelocity(3, 4, 5);
    EXPECT_TRUE(mpSample->Prepare());
    ASSERT_NE(Player(), nullptr);
    EXPECT_THAT(mJournal, Contains("head relative 1"));
    EXPECT_THAT(mJournal, Contains("min 5"));
    EXPECT_THAT(mJournal, Contains("max 100000")) << "register 31 is 0";
    EXPECT_THAT(mJournal, Contains("position 1,-1,0"));
    EXPECT_THAT(mJournal, Contains("velocity 3,4,5"));
    EXPECT_THAT(mJournal, Contains("volume 1024"));
    // A search with rfind from position 0 can match only at the very start, so this asks whether a
    // line begins with "pan".
    for (const std::string& line : mJournal)
        EXPECT_EQ(line.rfind("pan", 0), std::string::npos) << line;

    Forget();
    mpSample->SetMaxDistance(250.7f);
    EXPECT_THAT(mJournal, Contains("max 250"));
    Float32 distance = 0;
    mpSample->GetMaxDistance(&distance);
    EXPECT_EQ(distance, 250.0f);
    mpSample->GetMinDistance(&distance);
    EXPECT_EQ(distance, 5.0f);
    mpSample->GetMinDistance(nullptr);
    EXPECT_TRUE(mpSample->IsHeadRelative());
}

TEST_F(SndSampleTest, PositionsAreStoredAsWholeNumbersAndBadFloatsDoNotOverflow)
{
    mpSample->SetPosition(1.9f, -1.9f, 0.5f);
    Float32 x = 9, y = 9, z = 9;
    mpSample->GetPosition(&x, &y, &z);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(z, 0.0f);
    EXPECT_EQ(mpSample->GetRegister(33), -1);
    mpSample->GetPosition(nullptr, &y, nullptr);

    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // Converting NaN or a float outside the integer's range is undefined in C++, so such values
    // have to be caught first: NaN is stored as 0, 1e20 and -1e20 as the largest and smallest
    // Sint32.
    mpSample->SetPositionAndVelocity(nan, 1e20f, -1e20f, 2.5f, -0.5f, 7);
    EXPECT_EQ(mpSample->GetRegister(32), 0) << "NaN";
    EXPECT_EQ(mpSample->GetRegister(33), std::numeric_limits<Sint32>::max());
    EXPECT_EQ(mpSample->GetRegister(34), std::numeric_limits<Sint32>::min());
    Float32 vx = 0, vy = 9, vz = 0;
    mpSample->GetVelocity(&vx, &vy, &vz);
    EXPECT_EQ(vx, 2.0f);
    EXPECT_EQ(vy, 0.0f);
    EXPECT_EQ(vz, 7.0f);
    Float32 px = 5;
    mpSample->GetPositionAndVelocity(&px, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(px, 0.0f);
    mpSample->SetMinDistance(nan);
    EXPECT_EQ(mpSample->GetRegister(30), 0);
}

TEST_F(SndSampleTest, EffectiveVolumeIsVolumeTimesFadeOver1024WithoutOverflow)
{
    UsePlayers();
    mpSample->Prepare();
    const Sint32 most = std::numeric_limits<Sint32>::max();
    // Volume and fade are written unsigned but multiplied as signed numbers, so 0xffffffff counts
    // as -1 and gives -2 with a fade of 2048. The product of two large values does not fit in 32
    // bits; the result is held at the limits of Sint32 instead of wrapping.
    const struct
    {
        Uint32 volume;
        Uint32 fade;
        Sint32 effective;
    } cases[] = {
        {1024, 1024, 1024},
        {512, 512, 256},
        {0, 1024, 0},
        {1023, 1, 0},
        {0x7fffffff, 0x7fffffff, most},
        {0x80000000, 0x7fffffff, std::numeric_limits<Sint32>::min()},
        {0xffffffff, 1023, 0} /* -1 x 1023 / 1024 truncates toward zero */,
        {0xffffffff, 2048, -2},
    };
    for (const auto& c : cases)
    {
        mpSample->SetRegister(21, c.volume, true);
        // Of the two writes only this one is loud, so the player hears of the pair with both
        // values already in place.
        mpSample->SetRegister(20, c.fade, false);
        EXPECT_EQ(mpSample->GetEffectiveVolume(), c.effective) << c.volume << " x " << c.fade;
        // The journal shows the volume as unsigned, so an effective -2 is expected as 4294967294.
        EXPECT_EQ(mJournal.back(), "volume " + std::to_string(Uint32(c.effective)));
    }
}

TEST_F(SndSampleTest, PitchRecordsThePlayersFrequencyOrSendsTheOwnOneScaled)
{
    UsePlayers();
    mpSample->SetRegisterFloat(kPitchFactorId, 1.5f, true);
    mpSample->Prepare();
    EXPECT_EQ(mpSample->GetRegister(23), 33075) << "22050 x 1.5, recorded quietly";
    EXPECT_TRUE(mpSample->HasRegister(23));
    for (const std::string& line : mJournal)
        EXPECT_EQ(line.rfind("frequency", 0), std::string::npos) << "the player keeps its own";

    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // Once register 23 has been written, its value times the factor is sent. 1001 x 0.5 is 500.5
    // and is cut to 500; 4294967295 x 4 is held at the largest Uint32; a negative or NaN product
    // goes out as 0.
    const struct
    {
        Uint32 frequency;
        Float32 factor;
        const char* sent;
    } cases[] = {
        {22050, 2.0f, "frequency 44100"}, {11025, 1.0f, "frequency 11025"},
        {1001, 0.5f, "frequency 500"},    {0xffffffff, 4.0f, "frequency 4294967295"},
        {22050, -1.0f, "frequency 0"},    {22050, nan, "frequency 0"},
    };
    for (const auto& c : cases)
    {
        mpSample->SetRegisterFloat(kPitchFactorId, c.factor, true);
        mpSample->SetRegister(23, c.frequency, false);
        EXPECT_EQ(mJournal.back(), c.sent) << c.frequency << " x " << c.factor;
    }
    // Register 23 keeps the plain value written to it, not the product. The last case sent 0 but
    // left 22050 there, so a loud change of the factor alone sends 22050 x 1.
    mpSample->SetRegisterFloat(kPitchFactorId, 1.0f, false);
    EXPECT_EQ(mJournal.back(), "frequency 22050");

    Forget();
    Player()->loaded = false;
    mpSample->SetRegister(23, 8000, false);
    EXPECT_THAT(mJournal, IsEmpty()) << "nothing reaches a player that has nothing loaded";
}

TEST_F(SndSampleTest, RegisterChangesReachThePlayerByTheirTable)
{
    UsePlayers();
    mpSample->SetDataSource(mpSource.get(), 2);
    mpSample->Prepare();

    // Ramp active cannot stay set on a player that is not playing, and goes back quietly.
    EXPECT_TRUE(mpSample->SetRegister(42, 1, false));
    // The write is accepted, then undone because the player is not playing. It goes back to 0 and
    // is not cleared, so the register is still held.
    EXPECT_EQ(mpSample->GetRegister(42), 0);
    EXPECT_TRUE(mpSample->HasRegister(42));
    Player()->playing = true;
    mpSample->SetRegister(42, 1, false);
    EXPECT_EQ(mpSample->GetRegister(42), 1);
    Player()->playing = false;
    mpSample->SetRegister(42, 1, true);
    EXPECT_EQ(mpSample->GetRegister(42), 1) << "a quiet write is not checked";

    // A new sound id drops the data source: the player gets none on its next preparation.
    Forget();
    mpSample->SetRegister(18, 77, false);
    mpSample->Prepare();
    EXPECT_THAT(mJournal, Contains("source none mode 2"));

    Forget();
    mpSample->SetRegister(22, 900, false);
    mpSample->SetRegister(64, 5, false);
    EXPECT_THAT(mJournal, Contains("pan 900"));
    mpSample->SetRegister(0xff000001, 5, false);
    mpSample->ClearRegister(22, false);
    // The four lines come from registers 22 and 64; the other id and the clear that follow add
    // none.
    EXPECT_EQ(mJournal.size(), 4u) << "other registers and clears tell the player nothing";
}

TEST_F(SndSampleTest, EffectRegistersGoToTheEffectInterfacesOfPlayersThatHaveThem)
{
    UsePlayers();
    // A loud write to an effect register answers whether a player took it, so it fails without
    // one. The quiet write below has nothing to deliver and succeeds.
    EXPECT_FALSE(mpSample->SetRegisterFloat(79, 0.5f, false)) << "no player";
    EXPECT_TRUE(mpSample->SetRegisterFloat(79, 0.5f, true));
    mpSample->Prepare();
    EXPECT_FALSE(mpSample->SetRegisterFloat(79, 0.5f, false)) << "a player without effects";
    EXPECT_FALSE(mpSample->SetRegister(76, 3, false));
    EXPECT_EQ(mpSample->GetRegister(76), 3) << "the value is still stored";

    mCOM.playerEffects = true;
    // The player at hand was made without effects; Close and Prepare replace it with one made
    // after the flag was set.
    mpSample->Close();
    mpSample->Prepare();
    Forget();
    EXPECT_TRUE(mpSample->SetRegisterFloat(79, 0.5f, false));
    EXPECT_TRUE(mpSample->SetRegisterFloat(74, 1.25f, false));
    EXPECT_TRUE(mpSample->SetRegisterFloat(75, 2.5f, false));
    EXPECT_TRUE(mpSample->SetRegister(76, 3, false));
    EXPECT_TRUE(mpSample->SetRegister(77, 4, false));
    EXPECT_TRUE(mpSample->SetRegisterFloat(78, -1.0f, false));
    EXPECT_THAT(mJournal, ElementsAre("A float 0.5", "B1 1.25", "B2 2.5", "B3 3", "B4 4", "B5 -1"));
}
