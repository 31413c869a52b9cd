// The sound-scape manager and the fire handler on the real sound event service and message
// server: the sound events they post are read back after the service's update, each handle
// shown as the sound id it was started with.

#include "app/VYRAppMessages.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioEventHandlerDisasterFire.h"
#include "audio/game/cVYRAudioScapeManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRFireOccupant.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/city/OccupantFixture.h"
#include "tests/render/CityStartStandIns.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
constexpr Uint32 kSmallFire = 0x29dc19ef;
constexpr Uint32 kMidFire = 0x09dc19a2;

// Writes down the scape's sound events; a handle reads as the sound it started.
class cScapeEventLog : public cKWRefCountOf<cISndEventHandler>
{
public:
    cScapeEventLog() { mbHeap = true; }
    bool QueryInterface(Uint32, void**) override { return false; }
    // Returns true for the four events it writes down and false for the rest. A start carries the
    // sound id in word 1 and the handle in word 2; the other three carry the handle in word 1.
    bool HandleEvent(cISndEventMessage* event) override
    {
        cIKWMessage* m = event->GetMessage();
        const auto word = [m](Uint32 i) { return m->GetData(i); };
        switch (event->GetEventID())
        {
            case kSndEventStartSound:
                // Must be noted before the line is written, since Name looks the handle up here.
                // Entries are not erased on a stop, so a stopped sound can still be named and the
                // map's size counts the handles started.
                sounds[word(2)] = word(1);
                lines.push_back("start " + Name(word(2)));
                break;
            case kSndEventSetLevel:
                lines.push_back("level " + Name(word(1)) + " " + std::to_string(Sint32(word(2))));
                break;
            case kSndEventStopSound:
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
    std::string Name(Uint32 handle)
    {
        char text[16];
        // Prints hex without leading zeros, so 0x09dc19a2 reads 9dc19a2 in the expected lines. A
        // handle whose start was not seen reads 0. Eight digits and the terminator fit the buffer.
        std::snprintf(text, sizeof text, "%x", sounds.count(handle) ? sounds[handle] : 0);
        return text;
    }
    std::map<Uint32, Uint32> sounds;
    std::vector<std::string> lines;
};

class AudioScapeTest : public SndEventTest
{
protected:
    // The log is attached before the scape manager starts, so it sees the manager's events from
    // the first one. The fire handler is not started here; tests that need it call its Init
    // themselves.
    void SetUp() override
    {
        SndEventTest::SetUp();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpMessages.get()));
        ASSERT_TRUE(mpMessages->Init());
        ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpService.get())));
        StartService();
        mpService->AddOutput(mpOutput.get());
        mpService->AddEventHandler(mpLog.get());
        ASSERT_TRUE(mFrameWork.AddSystemService(mpSupport.get()));
        ASSERT_TRUE(mpSupport->Init());
        ASSERT_TRUE(mpScapes->Init());
    }
    // Stops the users before what they use: fire handler, scapes, data sources, then the sound
    // service and the message server. The fire handler is shut down even in tests that did not
    // start it.
    void TearDown() override
    {
        mpFires->Shutdown();
        mpScapes->Shutdown();
        mpSupport->Shutdown();
        mFrameWork.RemoveSystemService(mpSupport.get());
        mpService->RemoveEventHandler(mpLog.get());
        mpService->RemoveOutput(mpOutput.get());
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        mpMessages->Shutdown();
        mFrameWork.RemoveSystemService(mpMessages.get());
        SndEventTest::TearDown();
    }
    // What the scapes posted since the last look.
    std::vector<std::string> Posted()
    {
        // Sound events wait in the service until this update hands them to the log. The swap
        // empties the log, so the next call shows new lines only.
        mpService->Update(20);
        std::vector<std::string> lines;
        lines.swap(mpLog->lines);
        return lines;
    }
    cKWRefPtr<cTestOccupant> Fire(Float32 x, Float32 z, bool fire = true)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        occupant->SetPosition(x, 0.0f, z);
        // What makes an occupant a fire is that it answers for this interface. Without the entry
        // it stands at the same spot but must be ignored.
        if (fire)
            occupant->answers.insert(kVYRFireOccupantIID);
        return occupant;
    }
    // The occupant travels as object 2 of the message. Send reaches the handler at once, so tests
    // read the groups right afterwards without working a message queue.
    void Tell(Uint32 type, cTestOccupant* occupant)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetObject(2, static_cast<cIVYROccupant*>(occupant));
        mpMessages->Send(message.get());
    }
    // An unknown scape and a scape without groups both read as 0.
    Uint32 Groups(Uint32 scape)
    {
        const cVYRAudioScapeManager::sScape* found = mpScapes->FindScape(scape);
        return found ? Uint32(found->groups.size()) : 0;
    }

    cKWRefPtr<cKWMessageServer> mpMessages{new cKWMessageServer()};
    cKWRefPtr<cSndOutputStandIn> mpOutput{new cSndOutputStandIn(mJournal)};
    cKWRefPtr<cSndDataSourceManager> mpSupport{new cSndDataSourceManager()};
    cKWRefPtr<cScapeEventLog> mpLog{new cScapeEventLog()};
    cKWRefPtr<cVYRAudioScapeManager> mpScapes{new cVYRAudioScapeManager()};
    cKWRefPtr<cVYRAudioEventHandlerDisasterFire> mpFires{new cVYRAudioEventHandlerDisasterFire()};
};

using tLines = std::vector<std::string>;

// A city of 1024 x 1024 units whose one subsystem is its occupant manager.
class cFireCity : public cStartCity
{
public:
    explicit cFireCity(cIVYRCitySubsystem* occupants) : mpOccupants(occupants)
    {
        width = depth = 1024.0f;
    }
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // Any other subsystem is null, so code run against this city has to manage with occupants
        // alone.
        return which == kVYRSubsystemOccupantManager ? mpOccupants : nullptr;
    }

private:
    // Not owned: the manager has to live for as long as the city is in use.
    cIVYRCitySubsystem* mpOccupants;
};
} // namespace

TEST_F(AudioScapeTest, FiresAtOneSpotPlayOneLoopThatSwapsPastNineFires)
{
    ASSERT_TRUE(mpFires->Init());
    // Holds whether or not a second Init succeeds: if it does, AddScape must refuse the id that
    // the first Init already took.
    EXPECT_FALSE(mpFires->Init() && mpScapes->AddScape("Fires", kVYRScapeFires, 0, 100.0f))
        << "one Fires scape";
    std::vector<cKWRefPtr<cTestOccupant>> fires;
    for (Uint32 i = 0; i < 10; ++i)
        fires.push_back(Fire(200.0f, 300.0f));
    Tell(kVYRMessageInsertOccupant, fires[0].get());
    EXPECT_EQ(Posted(), (tLines{"start 29dc19ef", "level 29dc19ef 0", "at 29dc19ef 200,0,300"}));
    // Brings the spot to nine fires, the most that the first loop covers; the events are thrown
    // away so that the tenth fire's swap stands alone.
    for (Uint32 i = 1; i < 9; ++i)
        Tell(kVYRMessageInsertOccupant, fires[i].get());
    Posted();
    Tell(kVYRMessageInsertOccupant, fires[9].get());
    // Going up stops the old loop before starting the new one. On the way back to nine, the check
    // below has the start and its level come before the stop.
    EXPECT_EQ(Posted(), (tLines{"stop 29dc19ef", "start 9dc19a2", "level 9dc19a2 0",
                                "at 9dc19a2 200,0,300"}));
    Tell(kVYRMessageInsertOccupant, fires[9].get());
    // The repeated insert posts nothing either, as the next check lists the removal's events
    // alone.
    EXPECT_EQ(mpScapes->FindScape(kVYRScapeFires)->memberTotal, 10u) << "a fire is kept once";
    Tell(kVYRMessageRemoveOccupant, fires[9].get());
    EXPECT_EQ(Posted(), (tLines{"start 29dc19ef", "level 29dc19ef 0", "stop 9dc19a2",
                                "at 29dc19ef 200,0,300"}));
    EXPECT_EQ(Groups(kVYRScapeFires), 1u);

    // Not a fire; then a fire 150 units off, which founds a second group with a loop of its own.
    Tell(kVYRMessageInsertOccupant, Fire(200.0f, 450.0f, false).get());
    EXPECT_EQ(Posted(), tLines{});
    // Kept in a variable because the same occupant must be named again for its removal; the one
    // that is no fire was needed for a single message.
    const cKWRefPtr<cTestOccupant> far = Fire(200.0f, 450.0f);
    Tell(kVYRMessageInsertOccupant, far.get());
    EXPECT_EQ(Posted(), (tLines{"start 29dc19ef", "level 29dc19ef 0", "at 29dc19ef 200,0,450"}));
    EXPECT_EQ(Groups(kVYRScapeFires), 2u);
    Tell(kVYRMessageRemoveOccupant, far.get());
    // Its group had no other member, so the group and its loop end, while the ten-fire spot's
    // group remains untouched.
    EXPECT_EQ(Posted(), tLines{"stop 29dc19ef"});
    EXPECT_EQ(Groups(kVYRScapeFires), 1u);
}

TEST_F(AudioScapeTest, FiresOfTheCityAreCollectedWhenItStarts)
{
    cKWRefPtr<cVYROccupantManager> manager(new cVYROccupantManager());
    cVYROccupantManager* occupants = manager.get();
    occupants->SetSize(1024.0f, 1024.0f);
    ASSERT_TRUE(occupants->Init());
    const cKWRefPtr<cTestOccupant> early = Fire(100.0f, 100.0f);
    ASSERT_TRUE(occupants->InsertOccupant(early.get(), 0));
    const cKWRefPtr<cTestOccupant> other = Fire(600.0f, 600.0f, false);
    ASSERT_TRUE(occupants->InsertOccupant(other.get(), 0));
    // Inserted before the handler starts: heard only from the next city start.
    ASSERT_TRUE(mpFires->Init());
    EXPECT_EQ(Groups(kVYRScapeFires), 0u);
    cFireCity city(static_cast<cIVYROccupantManager*>(occupants));
    // The handler is given no occupant manager directly; it comes to it through the current city,
    // which must therefore be set before the start message.
    SetVYRCity(&city);
    mpMessages->Send(KWCreateMessage(kVYRMessagePostCityInit).get());
    // One group from two occupants: the one at 600, 600 is not a fire.
    EXPECT_EQ(Groups(kVYRScapeFires), 1u);
    EXPECT_EQ(Posted(), (tLines{"start 29dc19ef", "level 29dc19ef 0", "at 29dc19ef 100,0,100"}));
    // The city is a local object, so the global must let go of it before the test ends.
    ClearVYRCity(&city);
    occupants->Shutdown();
}

TEST_F(AudioScapeTest, MembersJoinGroupsWithinTheRadiusAndKeysAreOnePerScape)
{
    ASSERT_TRUE(mpScapes->AddScape("Crowds", 7, 0, 100.0f));
    ASSERT_TRUE(mpScapes->AddScapeSound(7, 0x70, 1, 0, 1, 0x7fffffff));
    EXPECT_FALSE(mpScapes->AddScapeSound(7, 0x70, 1, 0, 1, 2)) << "one definition per sound";
    EXPECT_TRUE(mpScapes->AddInstance(7, 1, {0.0f, 0.0f, 0.0f}, 0.0f));
    // Exactly at the radius of the centre: the same group.
    EXPECT_TRUE(mpScapes->AddInstance(7, 2, {100.0f, 0.0f, 0.0f}, 0.0f));
    // The radius is inclusive: at a distance of exactly 100 the second member still joins.
    EXPECT_EQ(Groups(7), 1u);
    // A refused add does not move the member either: key 2 stays at 100, which the centre of 50
    // below depends on.
    EXPECT_FALSE(mpScapes->AddInstance(7, 2, {0.0f, 0.0f, 0.0f}, 0.0f)) << "the key is a member";
    // Scape 8 was not added before; the first instance creates it, under the name checked below.
    EXPECT_TRUE(mpScapes->AddInstance(8, 2, {0.0f, 0.0f, 0.0f}, 0.0f)) << "another scape";
    const cVYRAudioScapeManager::sScape* nameless = mpScapes->FindScape(8);
    ASSERT_NE(nameless, nullptr);
    EXPECT_STREQ(nameless->name.ToChar(), "nameless");
    Posted();
    // Two starts in all, 0x70 and 8, so the two members of scape 7 share one sound.
    EXPECT_EQ(mpLog->sounds.size(), 2u);
    EXPECT_EQ(mpLog->Name(nameless->groups.front().sounds.front().handle), "8")
        << "a nameless scape plays the sound of its own id";

    // On entry count is the room in groups, three floats apiece; on return it is the number
    // written. The total counts members: one group here, but two members at 0 and 100, whose mean
    // is 50.
    Uint32 count = 4;
    Uint32 total = 0;
    Float32 centres[12] = {};
    ASSERT_TRUE(mpScapes->GetGroupCentres(7, centres, count, total));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(total, 2u);
    EXPECT_FLOAT_EQ(centres[0], 50.0f);
    count = 0;
    EXPECT_FALSE(mpScapes->GetGroupCentres(7, centres, count, total)) << "no room";

    // Moving an unknown key reports success and changes nothing, while removing one reports
    // failure.
    EXPECT_TRUE(mpScapes->MoveInstance(7, 99, {1.0f, 2.0f, 3.0f}, 0.0f)) << "an unknown key";
    EXPECT_FALSE(mpScapes->RemoveInstance(7, 99));
    EXPECT_TRUE(mpScapes->RemoveInstance(7, 1));
    EXPECT_TRUE(mpScapes->RemoveInstance(7, 2));
    // With key 1 gone the centre shifts from 50 to the remaining member at 100; removing that one
    // stops the sound.
    EXPECT_EQ(Posted(), (tLines{"at 70 100,0,0", "stop 70"})) << "the last member ends the group";
    EXPECT_EQ(Groups(7), 0u);
}

TEST_F(AudioScapeTest, ANewGroupsSoundsFadeInAndClearingKeepsOccupiedGroupsOnce)
{
    ASSERT_TRUE(mpScapes->AddScape(
        "Jingles", 9, cVYRAudioScapeManager::kKeepOccupiedGroups | cVYRAudioScapeManager::kOwnSound,
        50.0f));
    ASSERT_TRUE(mpScapes->AddInstance(9, 1, {0.0f, 0.0f, 0.0f}, 0.0f));
    Posted();
    mpScapes->OnIdle(16);
    // 1024 / 7 is 146.28, cut to 146.
    EXPECT_EQ(Posted(), (tLines{"level 9 146", "level 9 146"})) << "a seventh of 1024, twice";
    for (int frame = 0; frame < 60; ++frame)
        mpScapes->OnIdle(16);
    Posted();
    EXPECT_EQ(mpScapes->FindScape(9)->groups.front().components[0], 1024);
    // Once the level stands at 1024, a further idle must not post it again.
    mpScapes->OnIdle(16);
    EXPECT_EQ(Posted(), tLines{}) << "faded in";

    // The first clearing takes the members away but spares the group and its sound. The second
    // finds the group without members and ends it. The single stop read afterwards shows that the
    // first one posted nothing.
    EXPECT_TRUE(mpScapes->ClearScape(9));
    EXPECT_EQ(Groups(9), 1u) << "an occupied group stays";
    EXPECT_EQ(mpScapes->FindScape(9)->memberTotal, 0u);
    EXPECT_TRUE(mpScapes->ClearScape(9));
    EXPECT_EQ(Groups(9), 0u);
    EXPECT_EQ(Posted(), tLines{"stop 9"});
    EXPECT_FALSE(mpScapes->ClearScape(10));
}

TEST_F(AudioScapeTest, GroupPositionsAreReducedOnAGridWhenThereIsNoRoomForThemAll)
{
    ASSERT_TRUE(mpScapes->AddScape("Crews", 11, 0, 10.0f));
    // Sixteen groups on a 4 x 4 lattice of 100 units.
    Uint32 key = 0;
    for (Uint32 row = 0; row < 4; ++row)
        for (Uint32 column = 0; column < 4; ++column)
            ASSERT_TRUE(mpScapes->AddInstance(
                11, ++key, {50.0f + 100.0f * column, 0.0f, 50.0f + 100.0f * row}, 0.0f));
    // Lower x and z, then upper x and z. The lattice has its points at 50, 150, 250 and 350 on
    // both axes, a hundred apart with a radius of 10, so each instance founds its own group.
    const Float32 rect[4] = {0.0f, 0.0f, 400.0f, 400.0f};
    Float32 out[3 * 16] = {};
    // With too little room the rectangle is split into n by n cells, n being the root of the
    // capacity cut to a whole number. Capacity 5 gives n = 2 and four results. The first cell
    // holds x of 50 and 150, mean 100; a single cell averages all four columns to 200.
    const struct
    {
        Uint32 capacity;
        Uint32 written;
        Float32 firstX;
    } cases[] = {
        {16, 16, 50.0f}, // room for all
        {4, 4, 100.0f},  // 2 x 2 cells of 200 units: the mean of four
        {5, 4, 100.0f},  // n is the whole square root
        {1, 1, 200.0f},  // one cell
        {0, 0, 0.0f},    // no room writes nothing
    };
    for (const auto& c : cases)
    {
        // Room on entry and result on return, so it has to be set afresh for each case. The total
        // stays 16 however many positions are written.
        Uint32 count = c.capacity;
        Uint32 total = 0;
        // Without this the previous case's value would still be in the buffer, and the
        // zero-capacity case could not show that nothing was written.
        std::fill(std::begin(out), std::end(out), 0.0f);
        EXPECT_TRUE(mpScapes->GetGroupPositions(11, rect, out, count, total, false)) << c.capacity;
        EXPECT_EQ(count, c.written) << c.capacity;
        EXPECT_EQ(total, 16u);
        EXPECT_FLOAT_EQ(out[0], c.firstX) << c.capacity;
    }
    // A rectangle narrower than a unit a cell puts every group into column 0.
    const Float32 thin[4] = {0.0f, 0.0f, 1.0f, 400.0f};
    // Room for four gives two columns and two rows, but half a unit per column is too narrow to
    // divide by. The rows still separate z of 50 and 150 from 250 and 350, leaving two positions.
    Uint32 count = 4;
    Uint32 total = 0;
    EXPECT_TRUE(mpScapes->GetGroupPositions(11, thin, out, count, total, false));
    EXPECT_EQ(count, 2u);
    // Near positions: the groups of one scape within reach of another's.
    ASSERT_TRUE(mpScapes->AddScape("Near", 12, 0, 10.0f));
    // About 7 units from the group at 50, 50 and so within 10; the next groups of the lattice are
    // some 95 away.
    ASSERT_TRUE(mpScapes->AddInstance(12, 1, {55.0f, 0.0f, 55.0f}, 0.0f));
    count = 16;
    EXPECT_TRUE(mpScapes->GetNearGroupPositions(11, 12, rect, out, count, total, false));
    EXPECT_EQ(count, 1u);
    // The position returned is that of scape 11's group at 50, not of the instance at 55 used for
    // the search.
    EXPECT_FLOAT_EQ(out[0], 50.0f);
}
