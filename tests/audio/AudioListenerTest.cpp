// The audio listener between the real message server and sound event service: a city of 64 x 64
// cells with a sea level, and a city view whose camera the test moves.

#include "app/VYRAppMessages.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEngineCOMDirector.h"
#include "audio/engine/cSndEventCOMDirector.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioListener.h"
#include "audio/game/cVYRAudioSoundManager.h"
#include "city/VYRCityGlobals.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "tests/audio/AudioVoiceStandIns.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A terrain whose sea level is a plain public field, so a test can raise the sea after SetUp has
// already handed the terrain to the city.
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
    // The same terrain pointer answers for two subsystem ids and any other id gets nullptr, so
    // code under test that asks for something else has to cope with a null subsystem.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemTerrain || which == kVYRSubsystemOccupantManager ? terrain
                                                                                      : nullptr;
    }
    Sint32 GetCellCountX() const override { return 64; }
    Sint32 GetCellCountZ() const override { return 64; }
    // Gives the world position at 16 units a cell. Cell 32, half of the 64 in each direction,
    // lands on 32 * 16 = 512, the middle that the zoomed-out cases expect.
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
        // Data slot 1 must point to at least three floats, read as x, y and z. They are copied
        // into the log, so the entries outlive the message.
        const auto* position = static_cast<const Float32*>(message->GetDataPointer(1));
        moves.push_back({position[0], position[1], position[2]});
        return true;
    }
    // Announced positions in order of arrival: the size counts the announcements and back() is the
    // latest.
    std::vector<std::array<Float32, 3>> moves;
};

class AudioListenerTest : public SndEventTest
{
protected:
    // The order matters: the message server runs before anything is sent or subscribed, and the
    // city, the view and the move log are in place before the listener's Init, so it starts with
    // its surroundings complete. No city-open message is sent here; each test that needs an open
    // city sends it itself.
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
    // The listener shuts down first, while the messages, view and city still exist. The
    // process-wide view and city pointers are then cleared because they point at members of this
    // fixture, which is destroyed after each test.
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
        // The message carries nothing but its type, so the new camera has to be in the current
        // view transform before it is sent.
        mView.zoomIndex = zoom;
        mView.eye = eye;
        mView.lookAt = at;
        Send(kVYRMessageViewTChange3);
        // Runs the queue so that announcements posted during the view change reach mpMoves before
        // the caller counts them.
        mpMessages->ProcessQueue(100);
    }
    // Asks the sound service rather than the listener, so a test sees what the service was really
    // told. The array starts at zero.
    std::array<Float32, 3> Heard()
    {
        std::array<Float32, 3> position{};
        mpService->GetPosition(position[0], position[1], position[2]);
        return position;
    }

    cKWRefPtr<cKWMessageServer> mpMessages{new cKWMessageServer()};
    std::unique_ptr<cExemplarServices> mpResources;
    // Declared ahead of mCity, which keeps a pointer to it, so it is destroyed after the city.
    cSeaTerrain mTerrain;
    cListenerCity mCity;
    cVYRViewTransform mView;
    cKWRefPtr<cMoveLog> mpMoves{new cMoveLog()};
    cKWRefPtr<cVYRAudioListener> mpListener{new cVYRAudioListener()};
};

using tPoint = std::array<Float32, 3>;

// Lends the audio code a COM object without a full framework. It lives on the test's stack, so
// AddRef and Release count nothing. Class requests go to the audio, sound event and resource
// directors in turn, stopping at the first that succeeds.
class cListenerCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetAudioModuleDirector()->GetClassObject(classId, iid, out) ||
               GetSndEventCOMDirector()->GetClassObject(classId, iid, out) ||
               KWGetResDBCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};
} // namespace

TEST_F(AudioListenerTest, TheListenerHangsAboveWhatTheCameraLooksAtAndFarOutAboveTheCity)
{
    Send(kVYRMessagePostCityInit);
    // Sea and look-at point are both at y = 0, so the heard y is the zoom's height alone. Zooms 0
    // and 1 give 512, 512 for x and z; from zoom 2 on they are those of the look-at point.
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
    // The line falls 300 in all and meets the sea after 200, two thirds of the way, so x and z are
    // each 100 + 200 * 2/3 = 233.333.
    EXPECT_NEAR(at[0], 233.333f, 0.01f);
    EXPECT_FLOAT_EQ(at[1], 50.0f);
    EXPECT_NEAR(at[2], 233.333f, 0.01f);
    // The height is added to the raised point, not to the original y of -50.
    EXPECT_NEAR(Heard()[1], 50.0f + 73.0f, 0.01f);
}

TEST_F(AudioListenerTest, AMoveIsAnnouncedOnlyPastTheZoomsThreshold)
{
    Send(kVYRMessagePostCityInit);
    mpMessages->ProcessQueue(100);
    // Drops whatever opening the city announced, so the counts below start from zero.
    mpMoves->moves.clear();
    // At zoom 4 the threshold is 1.625 cells, 26 units.
    Look(4, {500.0f, 300.0f, 500.0f}, {500.0f, 0.0f, 600.0f});
    // An assertion that ends the test on failure, because back() on an empty vector is undefined.
    ASSERT_EQ(mpMoves->moves.size(), 1u) << "from the eye of the last announcement";
    EXPECT_EQ(mpMoves->moves.back(), (tPoint{500.0f, 73.0f, 600.0f}));
    Look(4, {520.0f, 300.0f, 500.0f}, {520.0f, 0.0f, 600.0f});
    EXPECT_EQ(mpMoves->moves.size(), 1u) << "20 units";
    EXPECT_EQ(Heard(), (tPoint{520.0f, 73.0f, 600.0f})) << "the listener follows all the same";
    // The eye is 7 units from the previous one at x = 520 but 27 from x = 500, where the last
    // announcement was made. Small moves therefore add up until they pass the 26 units.
    Look(4, {527.0f, 300.0f, 500.0f}, {500.0f, 0.0f, 640.0f});
    EXPECT_EQ(mpMoves->moves.size(), 2u) << "27 units";
    // A rotation about a kept eye is no move; zoom 0 wants 26 cells.
    Look(0, {527.0f, 300.0f, 500.0f}, {900.0f, 0.0f, 100.0f});
    // 26 cells are 416 units: this eye is 400 away from the last announced one and stays silent,
    // while the next is 420 away and is announced.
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
    // A different look-at point from before, so a listener still following the view would show up
    // as 30, 73, 40. Closing the city leaves the last position standing instead of resetting it.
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
                  "PropCount=0x00000003\r\n"
                  "0xca359f17:{\"Heights\"}=Float32:3:{1000,500,250}\r\n"
                  "0x2a35a25f:{\"HeightScale\"}=Float32:0:{2}\r\n"
                  "0x2a36e3cb:{\"EngineSetting\"}=Float32:0:{2.5}\r\n"));
    // Kept apart from mJournal, where the output writes, so that the comparison below sees just
    // the refresh event and also proves that it came once.
    tSndJournal refreshed;
    cKWRefPtr<cSndHandlerStandIn> handler(new cSndHandlerStandIn(refreshed, "refresh", true));
    mpService->AddEventHandler(handler.get());
    // Posted events wait for an output.
    cKWRefPtr<cSndOutputStandIn> output(new cSndOutputStandIn(mJournal));
    mpService->AddOutput(output.get());
    Send(kKWMessageExemplarChanged);
    // The refresh is posted, not sent directly, so it reaches the handler during this update.
    mpService->Update(20);
    EXPECT_EQ(refreshed, tSndJournal{"refresh:" + std::to_string(kSndEventRefreshSounds) + "/0"});
    // Zooms 0 and 2 come from the exemplar, 1000 * 2 and 250 * 2. Zooms 3 and 4 are beyond its
    // three values and double their defaults, 145 and 73.
    for (auto [zoom, height] : {std::pair{0, 2000.0f}, {2, 500.0f}, {3, 290.0f}, {4, 146.0f}})
        EXPECT_FLOAT_EQ(VYRGetAudioListenerHeight(zoom), height) << zoom;
    // The engine setting reaches the engine's 3D listening as its roll-off.
    float rolloff = 0.0f;
    mpService->GetListenerProps()->GetRolloffFactor(rolloff);
    EXPECT_FLOAT_EQ(rolloff, 2.5f);
    // The handler writes into a journal local to this test, so it must leave the service before
    // the test returns.
    mpService->RemoveEventHandler(handler.get());
    mpService->RemoveOutput(output.get());
    // The table is the process's: a listener of the defaults puts it back.
    cKWRefPtr<cVYRAudioListener> plain(new cVYRAudioListener());
    plain->UpdateHeights();
    EXPECT_FLOAT_EQ(VYRGetAudioListenerHeight(4), 73.0f);
}

// The started module's sound manager holds a looping 3D sound while it is beyond four times its
// radius from the director's listener, and starts it again when it comes back; a 2D loop is
// heard wherever it is.
TEST_F(AudioListenerTest, ALooping3DSoundIsHeldBeyondItsOuterRangeOfTheListener)
{
    cListenerCOM com;
    KWSetCOM(&com);
    cKWRefPtr<cSndDataSourceManager> support(new cSndDataSourceManager());
    ASSERT_TRUE(mFrameWork.AddSystemService(support.get()));
    ASSERT_TRUE(support->Init());
    cKWRefPtr<cSndOutputStandIn> output(new cSndOutputStandIn(mJournal));
    mpService->AddOutput(output.get());
    cKWRefPtr<cAudioCreatorStandIn> creator(new cAudioCreatorStandIn(mJournal));
    support->AddSoundCreator(creator.get());
    mpResources->segment->Put({0, 0x8a5971c5, 0xea8a1115}, TextBytes("[Config]\n"));
    cVYRAudioCOMDirector* director = GetAudioModuleDirector();
    // Starts the module, which creates the sound manager fetched next. The COM object, data source
    // manager, creator and configuration resource are put in place beforehand.
    director->PostFrameWorkInit();
    cVYRAudioSoundManager* sounds = GetAudioDirectorMember();
    ASSERT_NE(sounds, nullptr);
    // Sent after the director has started, so that its own listener also learns that a city is
    // open and follows the Look below.
    Send(kVYRMessagePostCityInit);
    Look(4, {100.0f, 300.0f, 400.0f}, {100.0f, 0.0f, 100.0f});
    ASSERT_EQ(Heard(), (tPoint{100.0f, 73.0f, 100.0f}));

    // Radius 100: heard within 400.
    creator->looping = {0x3d, 0x2d};
    // The preset must be set before the start event, and it changes between the two starts so that
    // the voices differ in register 0x39 while sharing the radius of 100.
    creator->preset = {{0x38, 100}, {0x39, 0x7dcded3d}};
    mpService->SendEventData(kSndEventStartSound, 0x3d, 0, 0, 0);
    creator->preset = {{0x38, 100}, {0x39, 0x7dcded2d}};
    mpService->SendEventData(kSndEventStartSound, 0x2d, 0, 0, 0);
    ASSERT_EQ(creator->voices.size(), 2u);
    // Register 0x34 holds the id by which later events and FindRecord address the playing sound.
    // Voices are stored in starting order, so 0 is the 3D sound and 1 the 2D one.
    const Uint32 placed = Uint32(creator->voices[0]->registers[0x34]);
    const Uint32 flat = Uint32(creator->voices[1]->registers[0x34]);
    mJournal.clear();
    // Distances include the listener's height: at z = 300 it is the root of 200² + 73², about 213.
    // The journal names a sound by its decimal id, so 61 is 0x3d. Going from 600 to 650 expects no
    // second stop, as the sound is already held.
    const struct
    {
        Sint32 z;
        tSndJournal heard;
    } moves[] = {
        {300, {}},                                                     // 213 away
        {600, {"61 stop"}},                                            // 505 away
        {650, {}},                                                     // still out
        {450, {"61 start " + std::to_string(placed) + " 1024 512 0"}}, // 357 away
    };
    for (const auto& move : moves)
    {
        mpService->SendEventData(kSndEventSetPosition, placed, 100, 0, Uint32(move.z));
        // The 2D loop is put 4900 units away along z in each round; a stop for it would add an
        // entry and break the comparison. No Update runs in between, so holding and restarting
        // happen while the position event is handled.
        mpService->SendEventData(kSndEventSetPosition, flat, 100, 0, 5000);
        EXPECT_EQ(mJournal, move.heard) << move.z;
        mJournal.clear();
    }
    EXPECT_NE(sounds->FindRecord(flat), nullptr);
    EXPECT_EQ(sounds->FindRecord(flat)->holdCount, 0u) << "a 2D loop is never out of range";

    // The director goes first, while the output, the data source manager and the COM object it was
    // started with still exist. The COM pointer is cleared last because com is a local of this
    // test.
    director->PreFrameWorkShutdown();
    mpService->RemoveOutput(output.get());
    support->Shutdown();
    mFrameWork.RemoveSystemService(support.get());
    KWSetCOM(nullptr);
}
