// The audio listener between the real message server and sound event service: a city of 64 x 64
// cells with a sea level, and a city view whose camera the test moves.

#include "app/VYRAppMessages.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioListener.h"
#include "city/VYRCityGlobals.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class cSeaTerrain : public cStartTerrain
{
public:
    Float32 GetSeaLevel() const override { return sea; }
    Float32 sea = 0.0f;
};

// A city of 64 x 64 cells of 16 units, with its terrain standing in for every subsystem the
// listener asks for.
class cListenerCity : public cStartCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemTerrain || which == kVYRSubsystemOccupantManager ? terrain
                                                                                      : nullptr;
    }
    Sint32 GetCellCountX() const override { return 64; }
    Sint32 GetCellCountZ() const override { return 64; }
    void CellToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const override
    {
        ox = Float32(x) * 16.0f;
        oz = Float32(z) * 16.0f;
    }
};

// Counts the listener's announcements of a move.
class cMoveLog : public cKWRefCountOf<cIKWMessageTarget>
{
public:
    cMoveLog() { mbHeap = true; }
    bool QueryInterface(Uint32, void**) override { return false; }
    bool DoMessage(cIKWMessage* message) override
    {
        const auto* position = static_cast<const Float32*>(message->GetDataPointer(1));
        moves.push_back({position[0], position[1], position[2]});
        return true;
    }
    std::vector<std::array<Float32, 3>> moves;
};

class AudioListenerTest : public SndEventTest
{
protected:
    void SetUp() override
    {
        SndEventTest::SetUp();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpMessages.get()));
        ASSERT_TRUE(mpMessages->Init());
        mpResources = std::make_unique<cExemplarServices>(mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpService.get())));
        StartService();
        mCity.terrain = &mTerrain;
        SetVYRCity(&mCity);
        VYRSetCurrentViewTransform(&mView);
        mView.up = {0.0f, 1.0f, 0.0f};
        mpMessages->AddTarget(mpMoves.get(), kMessageListenerPosChanged);
        ASSERT_TRUE(mpListener->Init());
    }
    void TearDown() override
    {
        mpListener->Shutdown();
        mpMessages->RemoveTarget(mpMoves.get(), kMessageListenerPosChanged);
        VYRSetCurrentViewTransform(nullptr);
        ClearVYRCity(&mCity);
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        mpResources.reset();
        mpMessages->Shutdown();
        mFrameWork.RemoveSystemService(mpMessages.get());
        SndEventTest::TearDown();
    }
    void Send(Uint32 type) { mpMessages->Send(KWCreateMessage(type).get()); }
    // The camera at a zoom level, its eye and the point it looks at, announced as the view does.
    void Look(Sint32 zoom, Vec3 eye, Vec3 at)
    {
        mView.zoomIndex = zoom;
        mView.eye = eye;
        mView.lookAt = at;
        Send(kVYRMessageViewTChange3);
        mpMessages->ProcessQueue(100);
    }
    std::array<Float32, 3> Heard()
    {
        std::array<Float32, 3> position{};
        mpService->GetPosition(position[0], position[1], position[2]);
        return position;
    }

    cKWRefPtr<cKWMessageServer> mpMessages{new cKWMessageServer()};
    std::unique_ptr<cExemplarServices> mpResources;
    cSeaTerrain mTerrain;
    cListenerCity mCity;
    cVYRViewTransform mView;
    cKWRefPtr<cMoveLog> mpMoves{new cMoveLog()};
    cKWRefPtr<cVYRAudioListener> mpListener{new cVYRAudioListener()};
};

using tPoint = std::array<Float32, 3>;
} // namespace

TEST_F(AudioListenerTest, TheListenerHangsAboveWhatTheCameraLooksAtAndFarOutAboveTheCity)
{
    Send(kVYRMessagePostCityInit);
    const struct
    {
        Sint32 zoom;
        tPoint heard;
    } cases[] = {
        {0, {512.0f, 1336.0f, 512.0f}}, // the middle of the city, whatever the camera looks at
        {1, {512.0f, 667.0f, 512.0f}},  {2, {100.0f, 333.0f, 200.0f}}, {4, {100.0f, 73.0f, 200.0f}},
        {7, {100.0f, 73.0f, 200.0f}}, // a zoom past the closest is the closest
    };
    for (const auto& c : cases)
    {
        Look(c.zoom, {400.0f, 500.0f, 900.0f}, {100.0f, 0.0f, 200.0f});
        EXPECT_EQ(Heard(), c.heard) << c.zoom;
    }
}

TEST_F(AudioListenerTest, ALookAtPointUnderTheSeaIsTakenUpToItsSurface)
{
    mTerrain.sea = 50.0f;
    Send(kVYRMessagePostCityInit);
    // From (100, 250, 100) towards (300, -50, 300): the line meets y = 50 at (233.3, 50, 233.3).
    Look(4, {100.0f, 250.0f, 100.0f}, {300.0f, -50.0f, 300.0f});
    const Float32* at = mpListener->GetLookAt();
    EXPECT_NEAR(at[0], 233.333f, 0.01f);
    EXPECT_FLOAT_EQ(at[1], 50.0f);
    EXPECT_NEAR(at[2], 233.333f, 0.01f);
    EXPECT_NEAR(Heard()[1], 50.0f + 73.0f, 0.01f);
}

TEST_F(AudioListenerTest, AMoveIsAnnouncedOnlyPastTheZoomsThreshold)
{
    Send(kVYRMessagePostCityInit);
    mpMessages->ProcessQueue(100);
    mpMoves->moves.clear();
    // At zoom 4 the threshold is 1.625 cells, 26 units.
    Look(4, {500.0f, 300.0f, 500.0f}, {500.0f, 0.0f, 600.0f});
    ASSERT_EQ(mpMoves->moves.size(), 1u) << "from the eye of the last announcement";
    EXPECT_EQ(mpMoves->moves.back(), (tPoint{500.0f, 73.0f, 600.0f}));
    Look(4, {520.0f, 300.0f, 500.0f}, {520.0f, 0.0f, 600.0f});
    EXPECT_EQ(mpMoves->moves.size(), 1u) << "20 units";
    EXPECT_EQ(Heard(), (tPoint{520.0f, 73.0f, 600.0f})) << "the listener follows all the same";
    Look(4, {527.0f, 300.0f, 500.0f}, {500.0f, 0.0f, 640.0f});
    EXPECT_EQ(mpMoves->moves.size(), 2u) << "27 units";
    // A rotation about a kept eye is no move; zoom 0 wants 26 cells.
    Look(0, {527.0f, 300.0f, 500.0f}, {900.0f, 0.0f, 100.0f});
    Look(0, {927.0f, 300.0f, 500.0f}, {900.0f, 0.0f, 100.0f});
    EXPECT_EQ(mpMoves->moves.size(), 2u);
    Look(0, {527.0f, 300.0f, 920.0f}, {900.0f, 0.0f, 100.0f});
    EXPECT_EQ(mpMoves->moves.size(), 3u);
}

TEST_F(AudioListenerTest, TheViewIsFollowedOnlyWhileACityIsOpen)
{
    Look(4, {500.0f, 300.0f, 500.0f}, {10.0f, 0.0f, 20.0f});
    EXPECT_EQ(Heard(), (tPoint{0.0f, 0.0f, 0.0f})) << "no city opened yet";
    Send(kVYRMessagePostCityInit);
    Look(4, {500.0f, 300.0f, 500.0f}, {10.0f, 0.0f, 20.0f});
    EXPECT_EQ(Heard(), (tPoint{10.0f, 73.0f, 20.0f}));
    Send(kVYRMessagePreCityShutdown);
    Look(4, {500.0f, 300.0f, 500.0f}, {30.0f, 0.0f, 40.0f});
    EXPECT_EQ(Heard(), (tPoint{10.0f, 73.0f, 20.0f}));
}

TEST_F(AudioListenerTest, AChangedTuningExemplarRebuildsTheHeightsAndRefreshesTheSounds)
{
    Send(kVYRMessagePostCityInit);
    EXPECT_FLOAT_EQ(VYRGetAudioListenerHeight(4), 73.0f);
    // Three heights of five: the last two keep their defaults, and the scale doubles them all.
    mpResources->segment->Put(
        {kKWExemplarType, 0xca25875d, 0x6a359c5c},
        TextBytes("EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n"
                  "PropCount=0x00000002\r\n"
                  "0xca359f17:{\"Heights\"}=Float32:3:{1000,500,250}\r\n"
                  "0x2a35a25f:{\"HeightScale\"}=Float32:0:{2}\r\n"));
    tSndJournal refreshed;
    cKWRefPtr<cSndHandlerStandIn> handler(new cSndHandlerStandIn(refreshed, "refresh", true));
    mpService->AddEventHandler(handler.get());
    // Posted events wait for an output.
    cKWRefPtr<cSndOutputStandIn> output(new cSndOutputStandIn(mJournal));
    mpService->AddOutput(output.get());
    Send(kKWMessageExemplarChanged);
    mpService->Update(20);
    EXPECT_EQ(refreshed, tSndJournal{"refresh:" + std::to_string(kSndEventRefreshSounds) + "/0"});
    for (auto [zoom, height] : {std::pair{0, 2000.0f}, {2, 500.0f}, {3, 290.0f}, {4, 146.0f}})
        EXPECT_FLOAT_EQ(VYRGetAudioListenerHeight(zoom), height) << zoom;
    mpService->RemoveEventHandler(handler.get());
    mpService->RemoveOutput(output.get());
    // The table is the process's: a listener of the defaults puts it back.
    cKWRefPtr<cVYRAudioListener> plain(new cVYRAudioListener());
    plain->UpdateHeights();
    EXPECT_FLOAT_EQ(VYRGetAudioListenerHeight(4), 73.0f);
}
