// Ambience layers on the real sound event service, with their tuning in exemplars and their
// filters made through the audio module's class table. The score players are recording stand-ins;
// the ambience manager, as a listener of the service, carries the layers' score commands out on
// them.

#include "audio/ambience/cVYRAudioAmbienceLayer.h"
#include "audio/ambience/cVYRAudioAmbienceManager.h"
#include "audio/cISndGridPlayer.h"
#include "audio/engine/cSndEventService.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioListener.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "tests/audio/AmbienceFixture.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/city/OccupantFixture.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

namespace
{
constexpr Uint32 kLayerInstance = 0x7a000001;
constexpr Uint32 kLoopSound = 0x5a000042;

// Data runs from PutLayer's exemplar text into Layer's Init, then through Scan to the event
// service, where the manager turns the score events into player calls. Told reads those calls and
// Loops the loop sounds, so PutLayer has to come before Layer, and both before Scan.
class AmbienceLayerTest : public SndEventTest
{
protected:
    void SetUp() override
    {
        SndEventTest::SetUp();
        KWSetCOM(&mCOM);
        mpResources = std::make_unique<cExemplarServices>(mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpService.get())));
        StartService();
        mpService->AddOutput(mpOutput.get());
        // The manager carries out the score commands; the log sees the loop sounds behind it.
        mpService->AddEventHandler(mpLog.get());
        mpService->AddEventHandler(mpManager.get());
        // The detail outlives a test, as it is set by a free function and one test below leaves it
        // at 7. Setting 2 here starts each test with the full activity of 100.
        VYRSetAmbienceDetail(2);
    }
    void TearDown() override
    {
        // The layers go first, while the manager and the log are still listening, so that the
        // Deliver after them can carry out their last stop and close commands. The rest undoes
        // SetUp in reverse.
        for (auto& layer : mLayers)
            layer->Shutdown();
        mLayers.clear();
        Deliver();
        mpService->RemoveEventHandler(mpManager.get());
        mpService->RemoveEventHandler(mpLog.get());
        mpService->RemoveOutput(mpOutput.get());
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        mpResources.reset();
        KWSetCOM(nullptr);
        SndEventTest::TearDown();
    }
    // The count goes into the exemplar text beside the properties and has to match their number:
    // the five lines of kHumLayer go with 5.
    void PutLayer(const std::string& properties, Uint32 count, Uint32 instance = kLayerInstance)
    {
        mpResources->segment->Put({kVYRAmbienceTuningType, kVYRAmbienceTuningGroup, instance},
                                  TextBytes(LayerExemplar(properties, count)));
    }
    // The list holds a reference to each layer, so the returned reference stays good when the list
    // grows and until TearDown clears it.
    cVYRAudioAmbienceLayer& Layer(Uint32 instance = kLayerInstance)
    {
        mLayers.emplace_back(new cVYRAudioAmbienceLayer(instance));
        EXPECT_TRUE(mLayers.back()->Init());
        return *mLayers.back();
    }
    void Deliver() { mpService->Update(20); }
    // What the players were told since the last call.
    std::vector<std::string> Told()
    {
        Deliver();
        std::vector<std::string> told;
        // The swap empties the log, so the next call sees just the commands sent after this one.
        // Loops drains its own list the same way, and neither reader touches the other's lines.
        told.swap(mCOM.log);
        return told;
    }
    std::vector<std::string> Loops()
    {
        Deliver();
        std::vector<std::string> lines;
        lines.swap(mpLog->lines);
        return lines;
    }
    cTestOccupant& Occupant(Float32 x, Float32 z, bool grouped)
    {
        auto& occupant = mOccupants.emplace_back(new cTestOccupant());
        occupant->SetPosition(x, 0.0f, z);
        if (grouped)
            occupant->AddToGroup(0x4002);
        return *occupant;
    }
    // One scan over the given occupants and an update.
    void Scan(cVYRAudioAmbienceLayer& layer, std::initializer_list<cTestOccupant*> occupants)
    {
        layer.BeginScan({0.0f, 0.0f, 300.0f, 300.0f});
        for (cTestOccupant* occupant : occupants)
            layer.TestOccupant(occupant);
        // The sounds are updated before the scan is closed, and the occupants just counted are
        // heard in this same call. The 16 is the frame's length in milliseconds, which the restart
        // test adds up to a second.
        layer.UpdateSounds(16, kLookAt, kListener);
        layer.EndScan();
    }

    static constexpr Float32 kLookAt[3] = {150.0f, 0.0f, 150.0f};
    static constexpr Float32 kListener[3] = {150.0f, 300.0f, 0.0f};
    cLayerCOM mCOM;
    std::unique_ptr<cExemplarServices> mpResources;
    cKWRefPtr<cSndOutputStandIn> mpOutput{new cSndOutputStandIn(mJournal)};
    cKWRefPtr<cLoopLog> mpLog{new cLoopLog()};
    cKWRefPtr<cVYRAudioAmbienceManager> mpManager{new cVYRAudioAmbienceManager()};
    std::vector<cKWRefPtr<cVYRAudioAmbienceLayer>> mLayers;
    std::vector<cKWRefPtr<cTestOccupant>> mOccupants;
};

// Always, then occupants in group 0x4002, counted in one cluster mode 1 set; level source 1.
const std::string kHumLayer = "0x00000020:{\"Name\"}=String:0:{\"City hum\"}\r\n"
                              "0x2a3fbde1:{\"AllOf\"}=Uint32:2:{0x0a426998,0xca5a6a5f}\r\n"
                              "0xea3fbdd7:{\"Scores\"}=Uint32:3:{0x11,0x22,0x33}\r\n"
                              "0x6a3fbdda:{\"Loop\"}=Uint32:0:{0x5a000042}\r\n"
                              "0x8a70b1a2:{\"LevelSource\"}=Uint32:0:{1}\r\n";

TEST_F(AmbienceLayerTest, AScanOfMatchingOccupantsStartsTheScoreAtTheirClustersAndTheLoop)
{
    PutLayer(kHumLayer, 5);
    cVYRAudioAmbienceLayer& layer = Layer();
    EXPECT_EQ(std::string(layer.GetName().ToChar()), "City hum");
    // The odd list's last half pair names no score.
    EXPECT_EQ(Told(), (std::vector<std::string>{"load 2026960b:00000011:00000022"}));

    cTestOccupant& near = Occupant(100.0f, 100.0f, true);
    cTestOccupant& other = Occupant(105.0f, 100.0f, false);
    cTestOccupant& far = Occupant(250.0f, 250.0f, true);
    cTestOccupant& beside = Occupant(110.0f, 100.0f, true);
    Scan(layer, {&near, &other, &far, &beside});
    EXPECT_TRUE(layer.IsActive());
    // The occupants at x 100 and 110 fall into one cluster and the one at 250 makes the second.
    // The level input counts occupants instead of clusters, so it is 3, and the ungrouped one at
    // 105 adds to neither.
    EXPECT_EQ(layer.GetEmitterCount(), 2u);
    EXPECT_EQ(layer.GetLevelInput(), 3.0f);
    // The default volume curve rises to 1024 at 20; activity stays 100.
    EXPECT_EQ(layer.GetScoreVolume(), 153u);
    // The outer distance below is multiplied before it is cut to an integer, so it is not inner
    // times 16: a height of 10.5 would give 168, where 10 times 16 is 160.
    const Sint32 inner = static_cast<Sint32>(VYRGetAudioListenerHeight(4));
    EXPECT_EQ(Told(),
              (std::vector<std::string>{
                  "distances " + std::to_string(inner) + " " +
                      std::to_string(static_cast<Sint32>(VYRGetAudioListenerHeight(4) * 16.0f)),
                  "positional", "start", "volume 153", "activity 100"}));
    cRecordingPlayer& player = *mCOM.players.front();
    EXPECT_TRUE(player.emitters[0][0]);
    EXPECT_TRUE(player.emitters[1][0]);
    EXPECT_FALSE(player.emitters[2][0]);
    EXPECT_FALSE(player.emitters[2][2]);
    // A cluster sounds where its first occupant stands: the pair at 100 and 110 reports 100, not
    // the mean of 105. Which cluster takes which emitter is left open, so both orders pass.
    const std::array<Sint32, 3> first{100, 0, 100};
    const std::array<Sint32, 3> second{250, 0, 250};
    EXPECT_TRUE((player.positions[0][0] == first && player.positions[1][0] == second) ||
                (player.positions[0][0] == second && player.positions[1][0] == first));
    const std::vector<std::string> loops = Loops();
    ASSERT_GE(loops.size(), 2u);
    EXPECT_EQ(loops[0], "start 5a000042 at level 1024");

    // Nothing changed: no score command is sent again.
    Scan(layer, {&near, &other, &far, &beside});
    EXPECT_EQ(Told(), std::vector<std::string>{});
}

// A loop sound that ended by itself (a sound that does not loop) is started again under a new
// handle, a second after its start; one that still plays is left alone.
TEST_F(AmbienceLayerTest, ALoopWhoseSoundEndedIsStartedAgain)
{
    PutLayer(kHumLayer, 5);
    cVYRAudioAmbienceLayer& layer = Layer();
    mpLog->listsSounds = true;
    cTestOccupant& near = Occupant(100.0f, 100.0f, true);
    Scan(layer, {&near});
    std::vector<std::string> loops = Loops();
    ASSERT_FALSE(loops.empty());
    EXPECT_EQ(loops[0], "start 5a000042 at level 1024");
    ASSERT_EQ(mpLog->sounds.size(), 1u);
    const Uint32 first = mpLog->sounds.begin()->first;
    // A hundred frames of 16 ms are 1.6 seconds, longer than the second a restart waits for, so a
    // restart that ignored a playing sound would show up here.
    for (int frame = 0; frame < 100; ++frame)
        Scan(layer, {&near});
    for (const std::string& line : Loops())
        EXPECT_EQ(line.find("start"), std::string::npos) << "still playing: " << line;

    mpLog->ended.insert(first);
    // Seventy frames make 1120 ms, enough for one restart. Only the first handle is marked as
    // ended, so the new sound counts as playing and a further start would break the count of one.
    for (int frame = 0; frame < 70; ++frame)
        Scan(layer, {&near});
    loops = Loops();
    ASSERT_EQ(std::count(loops.begin(), loops.end(), "start 5a000042 at level 1024"), 1)
        << "once, after a second of 16 ms frames";
    ASSERT_EQ(mpLog->sounds.size(), 2u);
    // The map is sorted by handle, so its last entry differs from the first sound only if the new
    // handle is the higher one.
    EXPECT_NE(mpLog->sounds.rbegin()->first, first);
}

TEST_F(AmbienceLayerTest, FocusLossFadesTheScoresOutAndItsReturnStartsThemAgain)
{
    PutLayer(kHumLayer, 5);
    cVYRAudioAmbienceLayer& layer = Layer();
    cTestOccupant& near = Occupant(100.0f, 100.0f, true);
    Scan(layer, {&near});
    Told();
    layer.SetFocusLost(true);
    EXPECT_EQ(Told(), (std::vector<std::string>{"fade 3000 0 stop"}));
    // No scan follows, so SetFocusLost itself has to send the commands. Five are expected, as at a
    // first start, with start at index 2.
    layer.SetFocusLost(false);
    const std::vector<std::string> again = Told();
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[2], "start");
    layer.Shutdown();
    EXPECT_EQ(Told(), (std::vector<std::string>{"stop", "close"}));
    EXPECT_EQ(Loops().back(), "stop 5a000042");
}

// In kHumLayer 0x0a426998 is the condition that holds every time and 0xca5a6a5f picks the
// occupants. The first case leaves the condition out, the second adds an any-of entry of another
// kind, and the third lists the condition under none-of, where being met rules the layer out.
TEST_F(AmbienceLayerTest, LayersWithoutAConditionOrWithOnlyOtherFamiliesInAnyOfStaySilent)
{
    const struct
    {
        const char* why;
        std::string properties;
        Uint32 count;
    } cases[] = {
        {"no condition",
         "0x2a3fbde1:{\"AllOf\"}=Uint32:1:{0xca5a6a5f}\r\n"
         "0xea3fbdd7:{\"Scores\"}=Uint32:2:{0x11,0x22}\r\n"
         "0x8a70b1a2:{\"LevelSource\"}=Uint32:0:{1}\r\n",
         3},
        {"any-of of another family",
         "0x2a3fbde1:{\"AllOf\"}=Uint32:2:{0x0a426998,0xca5a6a5f}\r\n"
         "0x0a410ba0:{\"AnyOf\"}=Uint32:1:{0x8a427f7c}\r\n"
         "0xea3fbdd7:{\"Scores\"}=Uint32:2:{0x11,0x22}\r\n"
         "0x8a70b1a2:{\"LevelSource\"}=Uint32:0:{1}\r\n",
         4},
        {"none-of met",
         "0x2a3fbde1:{\"AllOf\"}=Uint32:2:{0x0a426998,0xca5a6a5f}\r\n"
         "0x2a3fbde5:{\"NoneOf\"}=Uint32:1:{0x0a426998}\r\n"
         "0xea3fbdd7:{\"Scores\"}=Uint32:2:{0x11,0x22}\r\n"
         "0x8a70b1a2:{\"LevelSource\"}=Uint32:0:{1}\r\n",
         4},
    };
    Uint32 instance = kLayerInstance;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        PutLayer(c.properties, c.count, ++instance);
        cVYRAudioAmbienceLayer& layer = Layer(instance);
        Told();
        cTestOccupant& near = Occupant(100.0f, 100.0f, true);
        Scan(layer, {&near});
        EXPECT_EQ(Told(), std::vector<std::string>{});
        EXPECT_EQ(layer.GetScoreVolume(), 0u);
        EXPECT_EQ(layer.GetLoopLevel(), 0u);
    }
    // The layers shared one object per filter class.
    EXPECT_EQ(cVYRAudioAmbienceLayer::GetSharedFilterCount(), 3u);
}

// Detail 0, 1 and 2 give 50, 75 and 100, that is 50 plus 25 a step, and 7 is treated like 2. Each
// case sets the detail before the scan that sends the activity.
TEST_F(AmbienceLayerTest, DetailLowersTheActivityAndAMissingExemplarKeepsTheDefaults)
{
    const struct
    {
        Sint32 detail;
        const char* activity;
    } cases[] = {{0, "activity 50"}, {1, "activity 75"}, {2, "activity 100"}, {7, "activity 100"}};
    Uint32 instance = kLayerInstance + 100;
    for (const auto& c : cases)
    {
        VYRSetAmbienceDetail(c.detail);
        PutLayer(kHumLayer, 5, ++instance);
        cVYRAudioAmbienceLayer& layer = Layer(instance);
        cTestOccupant& near = Occupant(100.0f, 100.0f, true);
        Scan(layer, {&near});
        EXPECT_EQ(Told().back(), c.activity) << c.detail;
    }
    // Init succeeds without an exemplar too, and the name is then built from the instance. Sound 0
    // is refused, and so is a sound already in the list.
    cVYRAudioAmbienceLayer& missing = Layer(0x7a00ffff);
    EXPECT_EQ(std::string(missing.GetName().ToChar()), "Noname_0x7a00ffff");
    EXPECT_FALSE(missing.AddLoopSound(0));
    EXPECT_TRUE(missing.AddLoopSound(7));
    EXPECT_FALSE(missing.AddLoopSound(7));
}

// Twelve centres lie on a grid, x 5 to 305 and z 5 to 205 in steps of 100. Each third of the 300
// by 300 rectangle is 100 wide, which gives nine cells with room for one centre each.
TEST(AmbienceLayerShapes, ThinningKeepsOneCentrePerThirdOfTheRectangle)
{
    std::vector<std::vector<Float32>> centres;
    for (int i = 0; i < 12; ++i)
        centres.push_back({Float32(i % 4) * 100.0f + 5.0f, 0.0f, Float32(i / 4) * 100.0f + 5.0f});
    Float32 out[cVYRAudioAmbienceLayer::kMaxEmitters][3];
    const Float32 rect[4] = {0.0f, 0.0f, 300.0f, 300.0f};
    EXPECT_EQ(cVYRAudioAmbienceLayer::ThinCentres(centres, rect, out), 9u);
    // x 305 lies beyond the last third and is clamped into it, where x 205 came first.
    for (const auto& kept : out)
        EXPECT_NE(kept[0], 305.0f);
    EXPECT_EQ(out[3][0], 5.0f);
    EXPECT_EQ(out[3][2], 105.0f);
    const std::vector<std::vector<Float32>> few(centres.begin(), centres.begin() + 9);
    // Nine centres fit the output as they are, so they are copied without thinning. Sorting them
    // into cells would leave seven, as x 205 and 305 share a cell in two of the rows.
    EXPECT_EQ(cVYRAudioAmbienceLayer::ThinCentres(few, rect, out), 9u);
    EXPECT_EQ(out[8][0], few[8][0]);
    // A rectangle less than three units wide puts every centre into column 0.
    const Float32 narrow[4] = {0.0f, 0.0f, 2.0f, 300.0f};
    EXPECT_EQ(cVYRAudioAmbienceLayer::ThinCentres(centres, narrow, out), 3u);
}

// The listener looks along z. An emitter exactly on that line takes the whole weight, so the one
// at 45 degrees does not pull the result off it. With both emitters at right angles the plain mean
// is used: 10 and -30 give -10. In the last case the first emitter sits on the listener, has no
// direction and adds nothing.
TEST(AmbienceLayerShapes, TheSoundPositionStaysFiniteInLineAndAtRightAngles)
{
    const Float32 listener[3] = {0.0f, 0.0f, 0.0f};
    const Float32 lookAt[3] = {0.0f, 0.0f, 10.0f};
    const struct
    {
        const char* why;
        std::vector<std::array<Float32, 3>> emitters;
        std::array<Float32, 3> expected;
    } cases[] = {
        {"one in line", {{0, 0, 50}, {40, 0, 40}}, {0, 0, 50}},
        {"all at right angles", {{10, 0, 0}, {-30, 0, 0}}, {-10, 0, 0}},
        {"weighted", {{0, 0, 0}, {30, 0, 40}}, {30, 0, 40}},
    };
    for (const auto& c : cases)
    {
        Float32 emitters[9][3];
        for (std::size_t i = 0; i < c.emitters.size(); ++i)
            std::copy(c.emitters[i].begin(), c.emitters[i].end(), emitters[i]);
        Float32 out[3] = {-1, -1, -1};
        cVYRAudioAmbienceLayer::WeighSoundPosition(emitters, Uint32(c.emitters.size()), lookAt,
                                                   listener, 1.0f, out);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_TRUE(std::isfinite(out[k])) << c.why;
            EXPECT_NEAR(out[k], c.expected[k], 1e-3f) << c.why << " " << k;
        }
    }
}

// Casting -5, NaN or 1e30 from float to an unsigned integer is undefined in C++, so the clamp has
// to come first. Values in range lose their fraction: 12.9 becomes 12.
TEST(AmbienceLayerShapes, CurveValuesAreClampedBeforeTheyBecomeLevels)
{
    EXPECT_EQ(cVYRAudioAmbienceLayer::CurveLevel(std::numeric_limits<Float32>::quiet_NaN()), 0u);
    EXPECT_EQ(cVYRAudioAmbienceLayer::CurveLevel(-5.0f), 0u);
    EXPECT_EQ(cVYRAudioAmbienceLayer::CurveLevel(12.9f), 12u);
    // A Float32 cannot hold 0x7fffffff; its neighbours are 0x7fffff80 and 0x80000000. The test
    // therefore asks for a bound and not for an exact level.
    EXPECT_LE(cVYRAudioAmbienceLayer::CurveLevel(1.0e30f), 0x7fffffffu);
    EXPECT_LE(cVYRAudioAmbienceLayer::CurveLevel(std::numeric_limits<Float32>::infinity()),
              0x7fffffffu);
}
} // namespace
