// The audio event handler on the real message servers, sound event service and sound-scape
// manager: game messages go in, and the sound events that the handler and the scapes post are
// read back after the service's update, each handle shown as the sound it started. The radio
// is a stand-in that writes down what it is told.

#include "advisors/avatars/cVYRMyPell.h"
#include "app/VYRAppMessages.h"
#include "audio/cISndRegisters.h"
#include "audio/cISndUpdatable.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/game/cVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioScapeManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/pedestrians/VYRCrowdMessages.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWTickMessage.h"
#include "framework/cKWFileSystemService.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWTickMessageServer.h"
#include "gfx/platform/cKWMouseMessage.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cVYRRoadConstructionJob.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "tests/audio/RadioStandIn.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/city/OccupantFixture.h"
#include "tests/render/CityStartStandIns.h"
#include "ui/window/KWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Writes down the sound events; a handle reads as the sound it started.
class cHandlerEventLog : public cKWRefCountOf<cISndEventHandler>
{
public:
    cHandlerEventLog() { mbHeap = true; }
    bool QueryInterface(Uint32, void**) override { return false; }
    // Answers true for the five kinds it writes down and false for the rest, so torch and refresh
    // events leave no line. In a start event word 1 is the sound and word 2 the handle; in level,
    // stop and position events word 1 is the handle.
    bool HandleEvent(cISndEventMessage* event) override
    {
        cIKWMessage* m = event->GetMessage();
        const auto word = [m](Uint32 i) { return m->GetData(i); };
        switch (event->GetEventID())
        {
            case kSndEventStartSound:
                // Must come before the line is built, because Name looks the handle up here. A
                // second start under the same handle replaces the first sound's entry.
                sounds[word(2)] = word(1);
                lines.push_back("start " + Name(word(2)) +
                                (word(3) ? " flags " + std::to_string(word(3)) : ""));
                break;
            case kSndEventPlayInterfaceSound:
                // An interface sound is written by its own id; no handle is looked up for it.
                lines.push_back("interface " + Hex(word(1)));
                break;
            case kSndEventSetLevel:
                lines.push_back("level " + Name(word(1)) + " " + std::to_string(Sint32(word(2))));
                break;
            case kSndEventStopSound:
                // The handle stays in the map after a stop, so a second stop of the same sound
                // still reads as its name. The torch test needs that when the torch is put away.
                lines.push_back("stop " + Name(word(1)));
                break;
            case kSndEventSetPosition:
                lines.push_back("at " + Name(word(1)) + " " + std::to_string(Sint32(word(2))) +
                                "," + std::to_string(Sint32(word(3))) + "," +
                                std::to_string(Sint32(word(4))));
                break;
            default:
                return false;
        }
        return true;
    }
    // Lower case without leading zeros: 0x09c66951 reads as 9c66951, which is how the expected
    // lines have to be written.
    static std::string Hex(Uint32 value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%x", value);
        return text;
    }
    // A handle that no start has named is shown as its own number. The count check keeps the
    // lookup from adding entries, since one test compares the whole map.
    std::string Name(Uint32 handle) { return Hex(sounds.count(handle) ? sounds[handle] : handle); }
    std::map<Uint32, Uint32> sounds;
    std::vector<std::string> lines;
};

// A city whose establishment the test sets.
class cEstablishedCity : public cStartCity
{
public:
    bool IsEstablished() const override { return established; }
    bool established = true;
};

using tLines = std::vector<std::string>;

class AudioEventHandlerTest : public SndEventTest
{
protected:
    // Servers, sound service, scapes, radio and files are all in place before the handler is made.
    // The handler is only constructed here; each test calls Init itself, so that it can watch the
    // start or change things before it.
    void SetUp() override
    {
        SndEventTest::SetUp();
        // The list needs one common pointer type, hence the cast of the tick server to its message
        // server base.
        for (cKWMessageServer* server :
             {mpMessages.get(), static_cast<cKWMessageServer*>(mpTicks.get())})
        {
            ASSERT_TRUE(mFrameWork.AddSystemService(server));
            ASSERT_TRUE(server->Init());
        }
        ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpService.get())));
        StartService();
        mpService->AddOutput(mpOutput.get());
        mpService->AddEventHandler(mpLog.get());
        ASSERT_TRUE(mFrameWork.AddSystemService(mpSupport.get()));
        ASSERT_TRUE(mpSupport->Init());
        ASSERT_TRUE(mpScapes->Init());
        ASSERT_TRUE(mFrameWork.AddSystemService(mpRadio.get()));
        ASSERT_TRUE(mFrameWork.AddSystemService(mpFiles.get()));
        // The tests count the mayor's station, written kmay, as 0 and the region's, written krgn,
        // as 1, in the order added here.
        mpRadio->AddStandInStation(kPXRadioMayorStation);
        mpRadio->AddStandInStation(kPXRadioRegionStation);
        mpHandler = cKWRefPtr<cVYRAudioEventHandler>(new cVYRAudioEventHandler());
    }
    void TearDown() override
    {
        // The handler goes first, while the radio, the scapes and the servers that it lets go of
        // still exist. After a test that has shut it down already this is a repeated call, which
        // does no harm.
        mpHandler->Shutdown();
        mpHandler.Reset();
        mFrameWork.RemoveSystemService(mpRadio.get());
        mFrameWork.RemoveSystemService(mpFiles.get());
        mpScapes->Shutdown();
        mpSupport->Shutdown();
        mFrameWork.RemoveSystemService(mpSupport.get());
        mpService->RemoveEventHandler(mpLog.get());
        mpService->RemoveOutput(mpOutput.get());
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        for (cKWMessageServer* server :
             {mpMessages.get(), static_cast<cKWMessageServer*>(mpTicks.get())})
        {
            server->Shutdown();
            mFrameWork.RemoveSystemService(server);
        }
        SndEventTest::TearDown();
    }
    // Started, with a city running, and the notes of the start forgotten.
    void StartInCity()
    {
        ASSERT_TRUE(mpHandler->Init());
        SetVYRCity(&mCity);
        // With a city that is not established the start posts no change to the mayor's station.
        // The global city is needed only while the message is handled and is cleared right after;
        // the handler goes on treating the city as running until kVYRMessagePreCityShutdown.
        mCity.established = false;
        Send(kVYRMessagePostCityInit);
        ClearVYRCity(&mCity);
        // Empties the message queue first, then the sound events and the radio notes, so that a
        // test sees only what it causes itself.
        Deliver();
        Posted();
        mRadioNotes.clear();
    }
    // What was posted since the last look.
    tLines Posted()
    {
        // Posted events reach the log during the update. The swap empties the log's lines, while
        // its map of handles stays, so that sounds started earlier keep their names.
        mpService->Update(20);
        tLines lines;
        lines.swap(mpLog->lines);
        return lines;
    }
    tRadioJournal RadioNotes()
    {
        // Needs no update of the sound service, as the radio writes its notes when it is called.
        // Notes caused by posted messages appear only after Deliver.
        tRadioJournal notes;
        notes.swap(mRadioNotes);
        return notes;
    }
    static cKWRefPtr<cKWMessage> Make(Uint32 type, std::initializer_list<Uint32> words = {},
                                      cIKWUnknown* object = nullptr)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        // Words are counted from 1.
        Uint32 index = 1;
        for (Uint32 word : words)
            message->SetData(index++, word);
        // Object 2 and word 2 do not displace each other: the moved-in messages carry a kind in
        // word 2 together with the home as object 2.
        if (object)
            message->SetObject(2, object);
        return message;
    }
    void Send(Uint32 type, std::initializer_list<Uint32> words = {}, cIKWUnknown* object = nullptr)
    {
        // Handled before the call returns, unlike messages that the handler posts itself, which
        // wait for Deliver.
        mpMessages->Send(Make(type, words, object).get());
    }
    // The message server's queue, delivered.
    void Deliver() { mpMessages->ProcessQueue(100); }
    void Modal(Uint32 type, cIKWWin* window)
    {
        // The record lives on the stack and carries the window as a bare address, without a
        // reference. It is therefore sent at once, and the caller keeps the window alive while it
        // counts as modal.
        KWTickMessage record{type, 0, reinterpret_cast<std::uintptr_t>(window), 0};
        mpTicks->Send(&record);
    }
    void Click(Uint32 code, Sint32 x, Sint32 y)
    {
        cKWRefPtr<cKWMouseMessage> mouse(new cKWMouseMessage());
        const KWPoint point{x, y};
        mouse->Set(code, &point, 0, 0);
        // Goes straight to the handler, past the servers, so the click tests depend on no
        // registration for mouse messages.
        mpHandler->DoMessage(
            static_cast<cIKWMessage*>(static_cast<cIKWMouseMessage*>(mouse.get())));
    }
    static cKWRefPtr<cTestOccupant> At(Float32 x, Float32 z)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        occupant->SetPosition(x, 0.0f, z);
        return occupant;
    }
    Uint32 Groups(Uint32 scape)
    {
        // A scape that is not found counts as 0 groups, just like one that has been emptied.
        const cVYRAudioScapeManager::sScape* found = mpScapes->FindScape(scape);
        return found ? Uint32(found->groups.size()) : 0;
    }

    cKWRefPtr<cKWMessageServer> mpMessages{new cKWMessageServer()};
    cKWRefPtr<cKWTickMessageServer> mpTicks{new cKWTickMessageServer()};
    cKWRefPtr<cSndOutputStandIn> mpOutput{new cSndOutputStandIn(mJournal)};
    cKWRefPtr<cSndDataSourceManager> mpSupport{new cSndDataSourceManager()};
    cKWRefPtr<cHandlerEventLog> mpLog{new cHandlerEventLog()};
    cKWRefPtr<cVYRAudioScapeManager> mpScapes{new cVYRAudioScapeManager()};
    tRadioJournal mRadioNotes;
    cKWRefPtr<cRadioStandIn> mpRadio{new cRadioStandIn(mRadioNotes)};
    // The folder given here decides the radio folder expected in the first test:
    // /vh_nowhere/game/Apps/ leads to /vh_nowhere/game/Res/Music/Radio/. No such folder has to
    // exist.
    cKWRefPtr<cKWFileSystemService> mpFiles{
        new cKWFileSystemService(cPXString("/vh_nowhere/game/Apps/"))};
    cKWRefPtr<cVYRAudioEventHandler> mpHandler;
    cEstablishedCity mCity;
};

} // namespace

TEST_F(AudioEventHandlerTest, InitJoinsTheRadioAndTheServersAndShutdownLeavesThem)
{
    // Without the scape manager it cannot start.
    mpScapes->Shutdown();
    EXPECT_FALSE(mpHandler->Init());
    EXPECT_FALSE(mpHandler->IsInitialised());
    // Clears up after the failed start: the handler is shut down and taken off the sound service,
    // the scapes come back and the notes are dropped, so that the next Init is seen on its own.
    mpHandler->Shutdown();
    mpService->RemoveEventHandler(mpHandler.get());
    ASSERT_TRUE(mpScapes->Init());
    mRadioNotes.clear();

    ASSERT_TRUE(mpHandler->Init());
    EXPECT_EQ(RadioNotes(), (tRadioJournal{"folder /vh_nowhere/game/Res/Music/Radio/", "off",
                                           "volume 0", "paused", "off", "volume 0"}))
        << "the one radio folder below the data folder; without preferences the music is off";
    Deliver();
    EXPECT_EQ(RadioNotes(), (tRadioJournal{"krgn filter list", "krgn filter mode 2",
                                           "kmay filter list", "kmay filter mode 2"}))
        << "both stations' music filters are posted at the start";
    ASSERT_TRUE(mpHandler->Init());
    EXPECT_EQ(RadioNotes(), tRadioJournal{}) << "a second Init changes nothing";

    // Its messages reach it; those of a city only while the city runs.
    Send(kMessageRadioStop);
    EXPECT_EQ(RadioNotes(), tRadioJournal{"stop"});
    cKWRefPtr<cTestOccupant> home = At(8.0f, 8.0f);
    Send(kVYRMessageMyPells_MyPellMovedIn, {0, 1}, static_cast<cIVYROccupant*>(home.get()));
    EXPECT_EQ(Posted(), tLines{}) << "no city yet";
    SetVYRCity(&mCity);
    mCity.established = true;
    // Station 1 counts as the one playing, so the change to the mayor's station shows as a play
    // line; with station 0 current the radio would only be unpaused.
    mpRadio->current = 1;
    Send(kVYRMessagePostCityInit);
    ClearVYRCity(&mCity);
    // The handler posts the station change instead of calling the radio directly, so nothing is
    // noted before the queue is delivered.
    Deliver();
    EXPECT_EQ(RadioNotes(), (tRadioJournal{"unpaused", "play station kmay fade 0 4000"}))
        << "an established city plays the mayor's station";
    Send(kVYRMessageMyPells_MyPellMovedIn, {0, 1}, static_cast<cIVYROccupant*>(home.get()));
    // A scape sound starts at level 0 and then gets its place, here that of the only home in the
    // group.
    EXPECT_EQ(Posted(), (tLines{"start 4a5e7ffc", "level 4a5e7ffc 0", "at 4a5e7ffc 8,0,8"}));
    Send(kVYRMessagePreCityShutdown);
    EXPECT_EQ(Posted(), tLines{"stop 4a5e7ffc"}) << "the city's end clears every scape";
    Send(kVYRMessageMyPells_MyPellMovedIn, {0, 1}, static_cast<cIVYROccupant*>(home.get()));
    EXPECT_EQ(Posted(), tLines{});

    EXPECT_TRUE(mpHandler->Shutdown());
    EXPECT_FALSE(mpHandler->IsInitialised());
    EXPECT_EQ(RadioNotes(), tRadioJournal{"off"});
    // Both paths are tried after shutdown: a radio message sent directly, and a city message whose
    // station change would show up only after Deliver.
    Send(kMessageRadioStop);
    Send(kVYRMessageCityEstablished);
    Deliver();
    EXPECT_EQ(RadioNotes(), tRadioJournal{}) << "unregistered, and the radio let go";
    // A repeated shutdown succeeds as well.
    EXPECT_TRUE(mpHandler->Shutdown());
}

TEST_F(AudioEventHandlerTest, DispatchesSoundForTheKindsThatAreHeard)
{
    StartInCity();
    cKWRefPtr<cTestOccupant> unit(new cTestOccupant());
    // The handle is the low 32 bits of the object's address. It has to be taken from the same
    // cIVYROccupant base that goes into the message, since another base of the object may lie at
    // another address.
    const auto handle =
        Uint32(reinterpret_cast<std::uintptr_t>(static_cast<cIVYROccupant*>(unit.get())));
    for (Uint32 kind = 0; kind <= 7; ++kind)
    {
        // Kinds 2, 3, 4 and 7 stay silent, at the begin as well as at the end.
        const bool heard = kind == 0 || kind == 1 || kind == 5 || kind == 6;
        Send(kMessageTypeDispatchBegin, {kind}, static_cast<cIVYROccupant*>(unit.get()));
        Send(kMessageTypeDispatchEnd, {kind}, static_cast<cIVYROccupant*>(unit.get()));
        // The end starts its sound under the same handle as the begin, so there is no stop line
        // between the two.
        EXPECT_EQ(Posted(), (heard ? tLines{"start 29d99e9e", "start 9c66951"} : tLines{}))
            << "kind " << kind;
    }
    EXPECT_EQ(mpLog->sounds.count(handle), 1u) << "the unit's identity is the handle";
    // No unit, no kind, or follow and activate: nothing.
    Send(kMessageTypeDispatchBegin, {0});
    Send(kMessageTypeDispatchBegin, {}, static_cast<cIVYROccupant*>(unit.get()));
    Send(0x49f10111, {0}, static_cast<cIVYROccupant*>(unit.get()));
    Send(0xc9f1011a, {0}, static_cast<cIVYROccupant*>(unit.get()));
    EXPECT_EQ(Posted(), tLines{});
}

// Two dispatches under way at once, each with its unit as the dispatch manager posts it: each
// begin sound plays under its own unit's handle, and the first one's end replaces its own begin
// sound only.
TEST_F(AudioEventHandlerTest, TwoDispatchesAtOnceAreHeardUnderHandlesOfTheirOwn)
{
    StartInCity();
    cKWRefPtr<cVYRVehicle> first(new cVYRVehicle());
    cKWRefPtr<cVYRVehicle> second(new cVYRVehicle());
    // Both units pass as the cIVYRAutomaton base, and the handles below are taken from these same
    // pointers.
    cIKWUnknown* units[2] = {static_cast<cIVYRAutomaton*>(first.get()),
                             static_cast<cIVYRAutomaton*>(second.get())};
    const Uint32 handles[2] = {Uint32(reinterpret_cast<std::uintptr_t>(units[0])),
                               Uint32(reinterpret_cast<std::uintptr_t>(units[1]))};
    // Handles keep only 32 bits of the address; if the two were equal, the checks below could not
    // tell the units apart.
    ASSERT_NE(handles[0], handles[1]);
    Send(kMessageTypeDispatchBegin, {1, 1}, units[0]);
    Send(kMessageTypeDispatchBegin, {1, 2}, units[1]);
    EXPECT_EQ(Posted(), (tLines{"start 29d99e9e", "start 29d99e9e"}));
    // Comparing the whole map also shows that no third handle came into use.
    EXPECT_EQ(mpLog->sounds,
              (std::map<Uint32, Uint32>{{handles[0], 0x29d99e9e}, {handles[1], 0x29d99e9e}}));
    Send(kMessageTypeDispatchEnd, {1, 1}, units[0]);
    EXPECT_EQ(Posted(), tLines{"start 9c66951"});
    // Only the first unit's entry changes to the end sound; the second still holds its begin
    // sound.
    EXPECT_EQ(mpLog->sounds,
              (std::map<Uint32, Uint32>{{handles[0], 0x09c66951}, {handles[1], 0x29d99e9e}}));
}

TEST_F(AudioEventHandlerTest, AnAutomatonsSoundStartsAtItsPlaceAndTheThrottledOneWaits)
{
    StartInCity();
    cKWRefPtr<cVYRVehicle> car(new cVYRVehicle());
    // The place loses its fraction towards zero: 120.7, 4.2, -33.9 is heard at 120, 4, -33.
    // Rounding down would have given -34.
    car->SetPosition(120.7f, 4.2f, -33.9f);
    cIKWUnknown* object = static_cast<cIVYRAutomaton*>(car.get());
    Send(kVYRMessageAutomataPlaySFX, {0x1234, 77}, object);
    EXPECT_EQ(Posted(), (tLines{"start 1234 flags 1", "at 1234 120,4,-33"}));
    Send(kVYRMessageAutomataStopSFX, {0x1234, 77}, object);
    EXPECT_EQ(Posted(), tLines{"stop 1234"});

    // The throttled effect starts once within its interval (at least a second); others never wait.
    Send(kVYRMessageAutomataPlaySFX, {kSndThrottledAutomatonEffect, 78}, object);
    // Follows the first throttled play at once, well within the second, so it leaves no line.
    Send(kVYRMessageAutomataPlaySFX, {kSndThrottledAutomatonEffect, 79}, object);
    Send(kVYRMessageAutomataPlaySFX, {0x1234, 80}, object);
    Send(kVYRMessageAutomataPlaySFX, {0x1234, 81}, object);
    // Three of the four plays are heard: the first throttled one and both of 0x1234.
    EXPECT_EQ(Posted(),
              (tLines{"start a9f14c47 flags 1", "at a9f14c47 120,4,-33", "start 1234 flags 1",
                      "at 1234 120,4,-33", "start 1234 flags 1", "at 1234 120,4,-33"}));

    // An object that is no automaton makes no sound.
    cKWRefPtr<cTestOccupant> stone(new cTestOccupant());
    // The message is well formed and differs from the plays above only in its object, so it is the
    // object's type that is turned down.
    Send(kVYRMessageAutomataPlaySFX, {0x1234, 82}, static_cast<cIVYROccupant*>(stone.get()));
    EXPECT_EQ(Posted(), tLines{});
}

TEST_F(AudioEventHandlerTest, CrowdsCheerAndBooAndFallSilentFromBothScapes)
{
    StartInCity();
    cKWRefPtr<cTestOccupant> crowd = At(108.0f, 208.0f);
    cIKWUnknown* object = static_cast<cIVYROccupant*>(crowd.get());
    Send(kVYRMessageCrowdReactionResult, {1, 0}, object);
    EXPECT_EQ(Posted(), (tLines{"start 49de8a94", "level 49de8a94 0", "at 49de8a94 108,0,208"}));
    // -3 travels as an unsigned word and has to be read as signed again; the sign of word 1
    // chooses between cheering and booing.
    Send(kVYRMessageCrowdReactionResult, {Uint32(-3), 0}, object);
    EXPECT_EQ(Posted(), (tLines{"start a9de8b59", "level a9de8b59 0", "at a9de8b59 108,0,208"}))
        << "a negative reaction boos";
    EXPECT_EQ(Groups(kScapeCrowdCheer) + Groups(kScapeCrowdBoo), 2u);
    // Reaction 0 goes to both scapes, so each of the two sounds is stopped, whichever kind had
    // started.
    Send(kVYRMessageCrowdReactionResult, {0, 0}, object);
    EXPECT_EQ(Posted(), (tLines{"stop 49de8a94", "stop a9de8b59"}));
    EXPECT_EQ(Groups(kScapeCrowdCheer) + Groups(kScapeCrowdBoo), 0u);
    // Without word 2 the message means nothing.
    Send(kVYRMessageCrowdReactionResult, {1}, object);
    EXPECT_EQ(Posted(), tLines{});
}

TEST_F(AudioEventHandlerTest, MovedInJinglesByKindJoinAGroupWithinFiftyUnits)
{
    StartInCity();
    // Word 2 chooses a pair of sounds, and word 1 chooses within the pair by being 0 or not, so
    // that 5 counts like 1. An unknown kind such as 9, or a missing word 2, falls back to
    // 0x69f01280.
    const struct
    {
        std::initializer_list<Uint32> words;
        Uint32 sound;
    } cases[] = {
        {{0, 1}, 0x4a5e7ffc}, {{1, 1}, 0x0a5e802c}, {{0, 2}, 0x2a5e7f2c},
        {{5, 2}, 0x0a5e7f51}, {{0, 3}, 0x2a5e8067}, {{1, 3}, 0x6a5e8088},
        {{0, 9}, 0x69f01280}, {{0}, 0x69f01280},    {{}, 0x69f01280},
    };
    Float32 x = 0.0f;
    for (const auto& c : cases)
    {
        x += 1000.0f;
        cKWRefPtr<cTestOccupant> home = At(x, 0.0f);
        Send(kVYRMessageMyPells_MyPellMovedIn, c.words, static_cast<cIVYROccupant*>(home.get()));
        const tLines posted = Posted();
        // Fatal, because front() must not be called on an empty list.
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(posted.front(), "start " + cHandlerEventLog::Hex(c.sound)) << x;
        // Clears the group before the next case, and the Posted call after it throws away the stop
        // line that this causes.
        mpScapes->ClearScapes(0, false);
        Posted();
    }
    // A second of a kind 40 units from the first joins its group: no second jingle.
    cKWRefPtr<cTestOccupant> first = At(0.0f, 0.0f);
    cKWRefPtr<cTestOccupant> near = At(40.0f, 0.0f);
    Send(kVYRMessageMyPells_MyPellMovedIn, {0, 1}, static_cast<cIVYROccupant*>(first.get()));
    Posted();
    Send(kVYRMessageMyPells_MyPellMovedIn, {0, 1}, static_cast<cIVYROccupant*>(near.get()));
    // The centre of homes at x 0 and 40 is (0 + 40) / 2 = 20.
    EXPECT_EQ(Posted(), tLines{"at 4a5e7ffc 20,0,0"}) << "only moved to the group's centre";
    EXPECT_EQ(Groups(0x4a5e7ffc), 1u);
}

TEST_F(AudioEventHandlerTest, ARoadCrewIsHeardWhereItsPieceIsUntilItStops)
{
    StartInCity();
    cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
    const Float32 corners[4][3] = {{64, 0, 32}, {64, 0, 48}, {80, 0, 48}, {80, 0, 32}};
    ASSERT_TRUE(piece->InitWithCorners(corners));
    Float32 at[3] = {};
    // The place is asked from the piece itself, so the test does not depend on which point of the
    // 16 by 16 square the piece reports.
    piece->AsOccupant()->GetPosition(at);
    // The casts cut off fractions in the same way as the expected whole numbers in the log.
    const std::string place = std::to_string(Sint32(at[0])) + "," + std::to_string(Sint32(at[1])) +
                              "," + std::to_string(Sint32(at[2]));
    cIKWUnknown* object = piece->AsOccupant();
    // Word 1 tells the crews apart, word 2 is 1 for a start and 0 for an end, and word 3 holds the
    // flags.
    Send(kVYRMsgConstructionRoadCrewStart, {7, 1, 0}, object);
    EXPECT_EQ(Posted(), (tLines{"start aa62c82a", "level aa62c82a 0", "at aa62c82a " + place}));
    Send(kVYRMsgConstructionRoadCrewStart, {8, 1, 2}, object);
    EXPECT_EQ(Posted(), (tLines{"start ea62c800", "level ea62c800 0", "at ea62c800 " + place}))
        << "flag bit 1 picks the other crew";
    // The end message names no piece: the crew still stops.
    Send(kVYRMsgConstructionRoadCrewStart, {7, 0, 0});
    // The crew is found by its number 7 alone. Crew 8 gets no stop line and plays on.
    EXPECT_EQ(Posted(), tLines{"stop aa62c82a"});
    EXPECT_EQ(Groups(kScapeRoadCrew), 0u);
    // A plain occupant is no road piece: nothing starts.
    cKWRefPtr<cTestOccupant> plain(new cTestOccupant());
    Send(kVYRMsgConstructionRoadCrewStart, {9, 1, 0}, static_cast<cIVYROccupant*>(plain.get()));
    EXPECT_EQ(Posted(), tLines{});
}

TEST_F(AudioEventHandlerTest, RadioMessagesSwitchStationsFiltersAndTheMusic)
{
    // No city is started here: the radio messages are heard without one.
    ASSERT_TRUE(mpHandler->Init());
    Deliver();
    mRadioNotes.clear();
    // The station already playing is only unpaused; an unknown word does nothing at all.
    Send(kMessageSetRadioStation, {0});
    EXPECT_EQ(RadioNotes(), tRadioJournal{"unpaused"});
    Send(kMessageSetRadioStation, {1, 250});
    // Word 2 is the fade time, 250 here; the changes that the city causes use 4000.
    EXPECT_EQ(RadioNotes(), (tRadioJournal{"unpaused", "play station krgn fade 0 250"}));
    Send(kMessageSetRadioStation, {2});
    // Station 2 does not exist, and the message is dropped before the radio is even unpaused.
    EXPECT_EQ(RadioNotes(), tRadioJournal{});
    // The city's changes post the station to play.
    mpRadio->current = 1;
    Send(kVYRMessageCityEstablished);
    Deliver();
    EXPECT_EQ(RadioNotes(), (tRadioJournal{"unpaused", "play station kmay fade 0 4000"}));
    Send(kVYRMessageCityObliterated);
    Deliver();
    EXPECT_EQ(RadioNotes(), (tRadioJournal{"unpaused", "play station krgn fade 0 4000"}));

    // The message carries only a pointer to this list, so the list has to live until the message
    // is handled. Send does that before it returns.
    tPXRadioFilterList filters{"a.mp3", "b.mp3"};
    cKWRefPtr<cKWMessage> filter = Make(kMessageRadioSetStationFilter, {1});
    filter->SetDataPointer(2, &filters);
    mpMessages->Send(filter.get());
    // Without word 3 the filter mode is 2, with 1 in it the mode is 1.
    filter->SetData(3, 1);
    mpMessages->Send(filter.get());
    // The third message names station 2, which does not exist, so three messages give only two
    // pairs of notes.
    filter->SetData(1, 2);
    mpMessages->Send(filter.get());
    EXPECT_EQ(RadioNotes(), (tRadioJournal{"krgn filter list a.mp3 b.mp3", "krgn filter mode 2",
                                           "krgn filter list a.mp3 b.mp3", "krgn filter mode 1"}));

    Send(kMessageRadioEnable, {1, 600});
    Send(kMessageRadioEnable, {1});
    Send(kMessageRadioEnable, {0});
    Send(kMessageRadioSetPaused, {1});
    // The first message sets the volume before it switches on. The second finds the radio on
    // already and leaves no note; the third and the fourth give off and paused.
    EXPECT_EQ(RadioNotes(), (tRadioJournal{"volume 600", "on", "start music", "off", "paused"}))
        << "switching on starts the music; the same state again does nothing";

    cKWRefPtr<cKWMessage> play = KWCreateMessage(kMessageRadioPlayFile);
    cKWRefPtr<cPXString> path(cPXString::Create());
    path->FromChar("Res/Music/own.mp3");
    // Here the path is object 1, a string object, and not a word of the message.
    play->SetObject(1, static_cast<cIKWString*>(path.get()));
    mpMessages->Send(play.get());
    EXPECT_EQ(RadioNotes(), tRadioJournal{"play file Res/Music/own.mp3"});
    // Focus moves the radio only while the music switch is on; no preferences, no switch.
    Send(kMessageTypeAppGainLoseFocus, {1});
    EXPECT_EQ(RadioNotes(), tRadioJournal{});
}

TEST_F(AudioEventHandlerTest, AClickOutsideTheLastModalWindowSoundsTheWarning)
{
    ASSERT_TRUE(mpHandler->Init());
    cKWRefPtr<KWWin> first(new KWWin());
    first->SetArea(0, 0, 300, 200);
    cKWRefPtr<KWWin> last(new KWWin());
    last->SetArea(100, 50, 200, 150);
    // The smaller window opens last and lies within the first, so a point can be inside the first
    // window and still bring the warning.
    Modal(kKWWinMsgModalBegin, first.get());
    Modal(kKWWinMsgModalBegin, last.get());
    EXPECT_EQ(mpHandler->GetModalWindowCount(), 2u);
    // The edges belong to the window: 100, 50 and 200, 150 give no warning, while x 99 and 201 or
    // y 49 and 151 do. Releases and moves do not warn even far outside.
    const struct
    {
        Uint32 code;
        Sint32 x, y;
        bool warned;
    } clicks[] = {
        {kKWMouseCodeLeftDown, 100, 50, false},
        {kKWMouseCodeLeftDown, 200, 150, false},
        {kKWMouseCodeLeftDown, 99, 100, true},
        {kKWMouseCodeRightDown, 150, 151, true},
        {9, 201, 100, true},
        {kKWMouseCodeLeftUp, 10, 10, false},
        {kKWMouseCodeMove, 10, 10, false},
        {kKWMouseCodeLeftDown, 150, 49, true},
    };
    for (const auto& click : clicks)
    {
        Click(click.code, click.x, click.y);
        EXPECT_EQ(Posted(), click.warned ? tLines{"interface aa62c9d5"} : tLines{})
            << click.code << " at " << click.x << "," << click.y;
    }
    // The window opened last closes: the first one's area counts again.
    Modal(kKWWinMsgModalEnd, last.get());
    EXPECT_EQ(mpHandler->GetModalWindowCount(), 1u);
    // 20, 20 lies outside the closed window but inside the first one, so silence here shows which
    // area is in use.
    Click(kKWMouseCodeLeftDown, 20, 20);
    EXPECT_EQ(Posted(), tLines{});
    Modal(kKWWinMsgModalEnd, first.get());
    Click(kKWMouseCodeLeftDown, 900, 900);
    EXPECT_EQ(Posted(), tLines{}) << "no modal window, no warning";
}

TEST_F(AudioEventHandlerTest, TheTorchHissesFlamesAndFollowsTheDragSpeed)
{
    ASSERT_TRUE(mpHandler->Init());
    // The events go through the sound event service, which hands them to the handler. For drag
    // events a and b are the position and c is the time stamp.
    const auto torch = [this](Uint32 event, Uint32 a = 0, Uint32 b = 0, Uint32 c = 0)
    { mpService->SendEventData(event, a, b, c, 0); };
    torch(kSndEventTorchSelected);
    EXPECT_EQ(Posted(), (tLines{"start 6a10ac51", "level 6a10ac51 1024"}));
    torch(kSndEventTorchActive, 1);
    // The three flame sounds start before the hiss stops.
    EXPECT_EQ(Posted(),
              (tLines{"start 6a10abcf", "level 6a10abcf 1024", "start a10ad41", "level a10ad41 600",
                      "start 2aa73c50", "level 2aa73c50 1024", "stop 6a10ac51"}));
    torch(kSndEventTorchActive, 1);
    EXPECT_EQ(Posted(), tLines{}) << "already flaming";
    // Not dragging: no level change.
    torch(kSndEventTorchDragMove, 10, 0, 1000);
    EXPECT_EQ(Posted(), tLines{});
    // Sets the point and time that the next move is measured from; the smoothed speed begins at 0.
    torch(kSndEventTorchDragBegin, 10, 0, 1000);
    // The same time stamp: speed 0, and the smoothed speed halves.
    torch(kSndEventTorchDragMove, 5000, 5000, 1000);
    EXPECT_EQ(Posted(), (tLines{"level a10ad41 600", "level 2aa73c50 600"}));
    // A huge jump counts as 60: smoothed 30, v = 212.
    torch(kSndEventTorchDragMove, 5000, 105000, 1001);
    // Smoothed speed is the mean of the old one and the new: (0 + 60) / 2 = 30. 212 is 30/60 of
    // the 424 that lie between 600 and the full level 1024.
    EXPECT_EQ(Posted(), (tLines{"level a10ad41 812", "level 2aa73c50 812"}));
    // Far corners whose squares overflow 32 bits still count as fast: smoothed 45, v = 318.
    torch(kSndEventTorchDragMove, Uint32(-2000000000), Uint32(2000000000), 1002);
    // (30 + 60) / 2 = 45, and 45/60 of 424 is 318, so the level is 600 + 318 = 918.
    EXPECT_EQ(Posted(), (tLines{"level a10ad41 918", "level 2aa73c50 918"}));
    torch(kSndEventTorchDragEnd, 0, 0, 5000);
    torch(kSndEventTorchActive, 0, 0, 5000);
    // Going inactive stops the two flame sounds and brings the hiss back, so the torch is again as
    // it was after being selected.
    EXPECT_EQ(Posted(),
              (tLines{"stop a10ad41", "stop 2aa73c50", "start 6a10ac51", "level 6a10ac51 1024"}));
    torch(kSndEventTorchDeselected, 0, 0, 5000);
    // Putting the torch away stops all three sounds without asking which of them still play.
    EXPECT_EQ(Posted(), (tLines{"stop 6a10ac51", "stop a10ad41", "stop 2aa73c50"}));
}

namespace
{
// A playing sound as the sound event service keeps it, an update client with registers: it
// writes down every register written to it.
class cRefreshedSound final : public cISndUpdatable, public cISndRegisters
{
public:
    // Both bases lead to cIKWUnknown, so the plain unknown is answered through one fixed base,
    // cISndUpdatable, and an object keeps one identity. The caller gets a reference of its own; on
    // an unknown id out stays untouched.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kSndRegistersIID)
            *out = static_cast<cISndRegisters*>(this);
        else if (iid == kSndUpdatableIID || iid == kKWUnknownIID)
            *out = static_cast<cISndUpdatable*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override
    {
        // The count is returned only while the object lives. After delete this no member may be
        // read, so the last release returns a constant.
        if (--mRefCount > 0)
            return mRefCount;
        delete this;
        return 0;
    }
    bool Update(Uint32) override { return true; }
    bool SetRegister(Uint32 id, Uint32 value, bool quiet) override
    {
        values[id] = Sint32(value);
        // A quiet write is marked in the text, so an expected line without the mark also proves
        // that the write was announced as a change.
        writes.push_back(std::to_string(id) + "=" + std::to_string(Sint32(value)) +
                         (quiet ? " quiet" : ""));
        return true;
    }
    // A register that was not set reads as 0 and is not added, which is why the second sound below
    // is expected to take 32=0.
    Sint32 GetRegister(Uint32 id) override { return values.count(id) ? values[id] : 0; }
    void ClearRegister(Uint32 id, bool) override { values.erase(id); }
    bool HasRegister(Uint32 id) override { return values.count(id) != 0; }
    bool SetRegisterFloat(Uint32, Float32, bool) override { return false; }
    Float32 GetRegisterFloat(Uint32) override { return 0.0f; }

    std::map<Uint32, Sint32> values;
    std::vector<std::string> writes;

private:
    // Starts at 0; the first cKWRefPtr to hold the object adds the first reference.
    Uint32 mRefCount = 0;
};
} // namespace

// After a change of the audio tuning the listener posts a refresh: every sound that plays takes
// its position register again, written as a change, so that it applies the new tuning.
TEST_F(AudioEventHandlerTest, ARefreshMakesEverySoundApplyItsRegistersAgain)
{
    ASSERT_TRUE(mpHandler->Init());
    cKWRefPtr<cRefreshedSound> first(new cRefreshedSound());
    cKWRefPtr<cRefreshedSound> second(new cRefreshedSound());
    // Put straight into the map, past SetRegister, so that it leaves no entry in writes; 0x20 is
    // the 32 in the expected text.
    first->values[0x20] = -120;
    ASSERT_TRUE(mpService->AddUpdateClient(first.get(), 20));
    ASSERT_TRUE(mpService->AddUpdateClient(second.get(), 20));
    // Posted, so the refresh happens in the service's update inside the Posted call below, whose
    // lines are of no interest here.
    mpService->PostEventData(kSndEventRefreshSounds, 0, 0, 0, 0);
    Posted();
    EXPECT_EQ(first->writes, std::vector<std::string>{"32=-120"});
    EXPECT_EQ(second->writes, std::vector<std::string>{"32=0"});
    // The service outlives this test body, so both sounds leave it before their own references go.
    mpService->RemoveUpdateClient(first.get());
    mpService->RemoveUpdateClient(second.get());
}
