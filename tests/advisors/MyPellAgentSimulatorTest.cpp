/*
 * Runs cVYRMyPellAgentSimulator against seven avatars that write down each request as a string, so
 * the tests compare logs instead of real avatar behaviour. The fixture sets the city and its
 * disaster layer, adds the avatars to the advisor system and only then calls Init on the
 * simulator. Tests then call the simulator directly or post messages with Send, and read the
 * outcome from the avatars' logs with Last. Logs grow until ClearLogs empties them, so a test that
 * checks several steps clears them in between.
 */
#include "tests/advisors/AdvisorDefaults.h"
#include "tests/advisors/MyPellDefaults.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "advisors/avatars/cVYRMyPellAgentSimulator.h"
#include "advisors/cIVYR24HourClock.h"
#include "advisors/cIVYRMyPell.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/MyPellTestSupport.h"
#include "tests/city/StandIn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An avatar that notes what the simulator asks of it.
class cNotingPell final : public cAdvisorDefaults, public cMyPellDefaults
{
public:
    explicit cNotingPell(Uint32 id) : mID(id) {}
    // The object has two interface bases, so the casts pick the right subobject before the address
    // is stored in a void pointer. The plain unknown interface is answered through the advisor
    // base alone, which gives one stable identity. An id that is not listed returns false and
    // leaves out untouched.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kVYRMyPellIID)
            *out = static_cast<cIVYRMyPell*>(this);
        else if (iid == kVYRAdvisorIID || iid == kKWUnknownIID)
            *out = static_cast<cIVYRAdvisor*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // The count starts at 0, so the first smart pointer brings it to 1. A release at 1 deletes the
    // object without writing the count again, and 0 is returned as a constant because the member
    // is gone by then.
    Uint32 Release() override
    {
        if (refs > 1)
            return --refs;
        delete this;
        return 0;
    }
    bool Init(Uint32) override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetAdvisorID() override { return mID; }
    cIVYRAdvice* FindAdviceBySerial(Uint32) override { return nullptr; }
    bool OnAdvisorTick(Uint32) override { return true; }
    bool QueueEvent(Uint32, cIVYRAdviceSubject*) override { return true; }

    cIVYRAdvisor* GetAdviceSubject() override { return this; }
    bool SetIdentity(Uint8 status, const cIKWString&, bool, Uint32, const cIKWString&, Uint32,
                     const cIKWString&) override
    {
        statusByte = status;
        // Becoming active is what takes the avatar's slot: the AddAvatar test relies on the next
        // call passing over it.
        active = true;
        return Note("identity");
    }
    bool IsActive() const override { return active; }
    Uint8 GetStatusByte() const override { return statusByte; }
    cIVYRBuildingOccupant* GetHomeBuilding() const override { return home; }
    bool GoToWork() override { return Note("work"); }
    bool GoHome() override { return Note("home"); }
    bool ShowHomeBalloon() override { return Note("balloon"); }
    bool ShowNameLabel() override { return Note("show"); }
    bool HideNameLabel() override { return Note("hide"); }
    bool BeginDispatch() override { return Note("marker"); }
    void ClearMarkerAndBalloons() override { Note("clear"); }
    void SetPylonVisible(bool on) override { Note(on ? "pylon on" : "pylon off"); }
    void OnBuildingLost(cIVYRBuildingOccupant*, Uint32 kind) override
    {
        // Kinds are logged in decimal, so 0xca380b06 reads "lost 3392670470". Expected strings
        // must be built with std::to_string as well.
        Note("lost " + std::to_string(kind));
    }
    void OnDisaster(Uint32 kind, Sint32, Sint32) override
    {
        Note("disaster " + std::to_string(kind));
    }
    bool ApplyAdviceCommand(Uint32 command) override
    {
        return Note("command " + std::to_string(command));
    }
    // The result is always true, which lets the overrides above log and report success in one
    // statement.
    bool Note(const std::string& what)
    {
        log.push_back(what);
        return true;
    }

    Uint32 refs = 0;
    bool active = false;
    Uint8 statusByte = 0;
    cIVYRBuildingOccupant* home = nullptr;
    std::vector<std::string> log;

private:
    Uint32 mID;
};

class cBusyDisasterLayer : public cStandIn<cDisasterLayerDefaults>
{
public:
    // There is no manager to ask, so the simulator has only the busy flag and the messages to go
    // by.
    cIVYRDisasterManager* GetDisasterManager(Uint32) override { return nullptr; }
    bool IsDisasterInProgress() const override { return busy; }
    bool busy = false;
};

class MyPellAgentSimulatorTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        // The tables are empty, so the avatars in these tests are the ones added by the loop
        // below.
        ASSERT_TRUE(Run("game = {} advisors = {} advices = {}"));
        MakeSystem();
        city.subsystems.push_back({kVYRSubsystemDisasterLayer, &layer});
        SetVYRCity(&city);
        // Ids 1 to 6 in map order, and the special one.
        for (const Uint32 id : {3u, 1u, 30u, 2u, 6u, 5u, 4u})
        {
            // The ids arrive out of order, 3 first and 30 third, while the slot test expects 1 to
            // 5 in sequence. That shows the slots follow the ids and not the order of adding.
            cKWRefPtr<cNotingPell> pell(new cNotingPell(id));
            pells[id] = pell;
            system->AddAdvisor(pell.get());
        }
        simulator = new cVYRMyPellAgentSimulator();
        ASSERT_TRUE(simulator->Init());
    }
    // Undoes SetUp backwards: the simulator shuts down and is released while the avatars and the
    // city still exist, and the city is cleared before the base fixture goes.
    void TearDown() override
    {
        simulator->Shutdown();
        simulator = nullptr;
        pells.clear();
        ClearVYRCity(&city);
        cAdvisorFixture::TearDown();
    }
    // Builds a message from up to four numbers. A pointer, when given, is written to field 1 after
    // d1 and so replaces it; callers that pass one give 0 for d1.
    void Send(Uint32 type, Uint32 d1, Uint32 d2 = 0, Uint32 d3 = 0, Uint32 d4 = 0,
              const void* pointer = nullptr)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(1, d1);
        if (pointer)
            message->SetDataPointer(1, pointer);
        message->SetData(2, d2);
        message->SetData(3, d3);
        message->SetData(4, d4);
        messages->Send(message.get());
    }
    // The newest note of an avatar, or an empty string when nothing was logged. The id must be one
    // added in SetUp, since indexing the map with another would insert a null pointer and then
    // read through it.
    std::string Last(Uint32 id)
    {
        const auto& log = pells[id]->log;
        return log.empty() ? "" : log.back();
    }
    void ClearLogs()
    {
        for (auto& [id, pell] : pells)
            pell->log.clear();
    }

    cPellTestCity city;
    cBusyDisasterLayer layer;
    std::map<Uint32, cKWRefPtr<cNotingPell>> pells;
    cKWRefPtr<cVYRMyPellAgentSimulator> simulator;
};

TEST_F(MyPellAgentSimulatorTest, CollectsFiveOrdinaryAvatarsAndTheSpecialOne)
{
    for (Uint32 slot = 0; slot < 5; ++slot)
        EXPECT_EQ(simulator->GetSlot(slot), static_cast<cIVYRMyPell*>(pells[slot + 1].get()));
    // Slot 5 belongs to the special avatar with id 30. Avatar 6 finds no slot, because the five
    // ordinary ones are taken by ids 1 to 5.
    EXPECT_EQ(simulator->GetSlot(5), static_cast<cIVYRMyPell*>(pells[30].get()));
}

TEST_F(MyPellAgentSimulatorTest, DailyScheduleReachesOrdinaryAvatarsOnly)
{
    // Hours 8, 17 and 22 each cause one request; 9 and 0 stand for hours at which nothing may be
    // logged.
    const std::vector<std::pair<Uint32, std::string>> cases = {
        {8, "work"}, {17, "home"}, {22, "balloon"}, {9, ""}, {0, ""},
    };
    for (const auto& [hour, what] : cases)
    {
        ClearLogs();
        // The hour travels in field 2, so field 1 is filled with 0.
        Send(kVYRMessageClockHourChanged, 0, hour);
        for (Uint32 id = 1; id <= 5; ++id)
            EXPECT_EQ(Last(id), what) << hour;
        EXPECT_EQ(Last(30), "") << "the special avatar keeps its own hours";
        EXPECT_EQ(Last(6), "") << "a sixth ordinary avatar is not collected";
    }
}

TEST_F(MyPellAgentSimulatorTest, SelectionShowsOneAndHidesTheOthers)
{
    simulator->SelectAvatar(pells[30].get());
    // The whole log is compared, so both the order of the three calls and the absence of others
    // are checked.
    EXPECT_EQ(pells[30]->log, (std::vector<std::string>{"show", "marker", "pylon on"}));
    EXPECT_EQ(pells[1]->log, (std::vector<std::string>{"hide", "clear", "pylon off"}));
    ClearLogs();
    simulator->DeselectAll();
    EXPECT_EQ(pells[30]->log, (std::vector<std::string>{"hide", "clear", "pylon off"}));
    ClearLogs();
    // Null is not the same as DeselectAll: avatar 2 ends with its pylon on here, where deselecting
    // ends with it off.
    simulator->SelectAvatar(nullptr);
    EXPECT_EQ(Last(2), "pylon on");
}

TEST_F(MyPellAgentSimulatorTest, AddAvatarTakesTheFirstFreeSlot)
{
    const cPXString name("Ann");
    for (Uint32 id = 1; id <= 5; ++id)
    {
        // Avatar 1 gets status 11, avatar 2 gets 12 and so on. The call names no avatar; it lands
        // on number id because those before it are already active.
        simulator->AddAvatar(name, true, 1, name, 0, name, static_cast<Uint8>(10 + id));
        EXPECT_TRUE(pells[id]->active);
    }
    ClearLogs();
    // A sixth call finds no inactive ordinary avatar. The special one is still inactive, yet its
    // log must stay empty too.
    simulator->AddAvatar(name, true, 1, name, 0, name, 99);
    for (const auto& [id, pell] : pells)
        EXPECT_TRUE(pell->log.empty()) << "five active avatars change nothing";
    // Status 13 is 10 + 3, so it finds avatar 3, which sits in slot index 2.
    simulator->SelectByStatus(13);
    Sint32 index = -1;
    EXPECT_EQ(simulator->GetSelected(index), static_cast<cIVYRMyPell*>(pells[3].get()));
    EXPECT_EQ(index, 2);
    cVYRMyPellList active;
    EXPECT_TRUE(simulator->GetActiveAvatars(active));
    EXPECT_EQ(active.size(), 5u);
    // No avatar has status 77, and the search then leaves nothing selected instead of keeping
    // avatar 3.
    simulator->SelectByStatus(77);
    EXPECT_EQ(simulator->GetSelected(index), nullptr);
}

TEST_F(MyPellAgentSimulatorTest, RemovedBuildingsCarryTheDisasterKind)
{
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    cIVYROccupant* occupant = building->GetOccupant();
    // The kind is in field 4. The removal messages below do not carry it, so the simulator has to
    // remember it from here.
    Send(kVYRMessageDisasterPeriodStarted, 0, 4, 5, 0xca380b06);
    EXPECT_EQ(Last(1), "disaster " + std::to_string(0xca380b06u));
    struct sCase
    {
        Uint32 reason;
        bool busy;
        Uint32 kind;
    };
    // The remembered kind is passed on only for reason 4 while a disaster is in progress. With
    // either condition missing the avatars are told 0.
    const std::vector<sCase> cases = {
        {4, true, 0xca380b06},
        {4, false, 0},
        {1, true, 0},
    };
    for (const sCase& c : cases)
    {
        layer.busy = c.busy;
        Send(kVYRMessageRemoveOccupant, 0, 0, kVYROccupantTypeBuilding, c.reason, occupant);
        EXPECT_EQ(Last(2), "lost " + std::to_string(c.kind)) << c.reason << " " << c.busy;
    }
}

TEST_F(MyPellAgentSimulatorTest, AdviceCommandsGoToTheAvatarNamed)
{
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageAdvisors_AdviceCommand));
    message->SetData(1, 0x6a4a5e9e);
    // The message is built by hand because Send cannot set an object. The cast matters: the
    // receiver gets the avatar through its cIVYRMyPell base.
    message->SetObject(2, static_cast<cIVYRMyPell*>(pells[4].get()));
    messages->Send(message.get());
    EXPECT_EQ(Last(4), "command " + std::to_string(0x6a4a5e9eu));
    EXPECT_EQ(Last(1), "");
}

TEST_F(MyPellAgentSimulatorTest, RecordIsVersionOneOnly)
{
    std::vector<Uint8> bytes = records.Of(*simulator);
    cKWRefPtr<cVYRMyPellAgentSimulator> read(new cVYRMyPellAgentSimulator());
    EXPECT_TRUE(records.Read(*read, bytes));
    // Only the version changes in bytes that were just read successfully, so the refusal can come
    // from nothing else.
    cAdvisorRecords::SetVersion(bytes, 2);
    EXPECT_FALSE(records.Read(*read, bytes));
}
} // namespace
