#include "advisors/advisors/cVYRAdvisorCitySituations.h"
#include "advisors/cIVYRMyPell.h"
#include "advisors/cIVYRMyPellAgentSimulator.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/MyPellDefaults.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/StandIn.h"

#include <functional>

namespace
{

// The avatar the mission triggers are about; it counts its publications.
class cMissionPell final : public cMyPellDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    cIVYRAdvisor* GetAdviceSubject() override { return nullptr; }
    // Runs the test's hook in the middle of the advisor's update, so a test can change the Lua
    // state at the moment the avatar publishes. The hook is optional, and calling an empty
    // std::function would throw, hence the check.
    bool PublishScriptTable() override
    {
        if (onPublish)
            onPublish();
        return true;
    }
    std::function<void()> onPublish;
};

class cPellSimulator final : public cStandIn<cIVYRMyPellAgentSimulator>
{
public:
    bool GetActiveAvatars(cVYRMyPellList&) override { return false; }
    void AddAvatar(const cIKWString&, bool, Uint32, const cIKWString&, Uint32, const cIKWString&,
                   Uint8) override
    {
    }
    void SelectAvatar(cIVYRMyPell*) override {}
    void DeselectAll() override {}
    cIVYRMyPell* FindByHome(cIVYRBuildingOccupant*) override { return nullptr; }
    void EndAvatarTool() override {}
    void SelectByStatus(Uint8) override {}
    cIVYRMyPell* GetSelected(Sint32& index) override
    {
        index = selected ? 2 : -1;
        return selected;
    }
    cIVYRMyPell* selected = nullptr;
};

// A city whose resident-avatar simulator the test sets.
class cPellCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemMyPellAgentSimulator ? pell : cVYRCity::GetSubsystem(which);
    }
    cIVYRCitySubsystem* pell = nullptr;
};

// Keeps the advice messages it hears with the advice's GUID.
class cSituationLog final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        cKWRefPtr<cIVYRAdvice> advice;
        // A message without an advice in data slot 2 is accepted but leaves no trace in the log.
        if (message->GetObject(2, kVYRAdviceIID, advice.AsPPVoid()) && advice)
            seen.emplace_back(message->GetType(), advice->GetGUID());
        return true;
    }
    std::vector<std::pair<Uint32, Uint32>> seen;
};

class CitySituationsAdvisor : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        simulator.date.SetDate(3, 1, 2001);
        simulator.day = simulator.date.GetDayNumber();
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
        MakeSystem();
        // Lua lists count from 1, so want[1] drives 0x81 and want[2] drives 0x82; both are nil,
        // and so false, in the empty table loaded here. The other two have a trigger that holds at
        // once but are no resident missions: neither sets mypell_mission, and 0x84 has another
        // class_id as well. They guard against UpdateMissionAdvice touching too much.
        ASSERT_TRUE(Run(
            "game = {} want = {} advisors = { {id = 0x1d, advice_type = 4, class_id = 0x4be372cd} }"
            " advices = {"
            " {type = 4, guid = 0x81, class_id = 0x8be3753b, title = 't', mypell_mission = true,"
            "  trigger = 'want[1]', timeout = 5, frequency = 10},"
            " {type = 4, guid = 0x82, class_id = 0x8be3753b, title = 't', mypell_mission = true,"
            "  trigger = 'want[2]', once = 1},"
            " {type = 4, guid = 0x83, class_id = 0x8be3753b, title = 't', trigger = '1'},"
            " {type = 4, guid = 0x84, class_id = 0x8a09f5f4, title = 't', trigger = '1'} }"));
        advisor = new cVYRAdvisorCitySituations();
        ASSERT_TRUE(advisor->Init(1));
        ASSERT_EQ(advisor->GetEntries().size(), 4u);
        city = new cPellCity();
        SetVYRCity(city.get());
        for (Uint32 type : {kVYRMessageAdvisors_AdviceAdded, kVYRMessageAdvisors_AdviceRemoved})
            messages->AddTarget(&heard, type);
    }
    void TearDown() override
    {
        // The advisor goes first, while the city and the simulator can still be reached. The
        // globals are cleared because they point at objects that end with the fixture.
        advisor->Shutdown();
        advisor.Reset();
        ClearVYRCity(city.get());
        city.Reset();
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = nullptr;
        cAdvisorFixture::TearDown();
    }
    void Drain() { messages->ProcessQueue(messages->GetQueueLength()); }
    // Returns a copy made at the time of the call, so a test asks again after each update instead
    // of keeping the result. An unknown GUID gives an empty entry with no advice to dereference.
    cVYRAdvisor::sEntry Entry(Uint32 guid) const
    {
        for (const cVYRAdvisor::sEntry& entry : advisor->GetEntries())
            if (entry.advice->GetGUID() == guid)
                return entry;
        return {};
    }

    cFakeSimulator simulator;
    cPellSimulator pell;
    cSituationLog heard;
    cKWRefPtr<cPellCity> city;
    cKWRefPtr<cVYRAdvisorCitySituations> advisor;
};

TEST_F(CitySituationsAdvisor, NothingHappensWithoutTheResidentAvatarSimulator)
{
    ASSERT_TRUE(Run("want = {true, true}"));
    advisor->UpdateMissionAdvice();
    Drain();
    EXPECT_TRUE(advisor->GetActiveAdvice().empty());
    EXPECT_TRUE(heard.seen.empty());
}

TEST_F(CitySituationsAdvisor, ResidentMissionsAreShownAndWithdrawnAtOnce)
{
    city->pell = &pell;
    advisor->OnAdvisorTick(0);
    Drain();
    heard.seen.clear();
    ASSERT_TRUE(Run("want = {true, false}"));
    advisor->UpdateMissionAdvice();
    Drain();
    const Sint32 today = advisor->GetToday();
    EXPECT_EQ(heard.seen,
              (std::vector<std::pair<Uint32, Uint32>>{{kVYRMessageAdvisors_AdviceRemoved, 0x82},
                                                      {kVYRMessageAdvisors_AdviceAdded, 0x81}}))
        << "the false one is withdrawn although it was not shown; only missions of the resident";
    EXPECT_EQ(Entry(0x82).nextEligibleDay, cVYRAdvisor::kNeverAgain) << "a once advice";
    EXPECT_EQ(Entry(0x81).expiryDay, today + 5);
    ASSERT_EQ(advisor->GetActiveAdvice().size(), 1u);

    simulator.date.AddDay();
    simulator.day = simulator.date.GetDayNumber();
    advisor->OnAdvisorTick(0);
    Drain();
    heard.seen.clear();
    advisor->UpdateMissionAdvice();
    Drain();
    EXPECT_EQ(std::count(heard.seen.begin(), heard.seen.end(),
                         std::make_pair(kVYRMessageAdvisors_AdviceAdded, 0x81u)),
              1)
        << "announced again";
    // The timeout of 5 counts from the new day: (today + 1) + 5.
    EXPECT_EQ(Entry(0x81).expiryDay, today + 6) << "a new expiry";

    ASSERT_TRUE(Run("want = {false, false}"));
    heard.seen.clear();
    advisor->UpdateMissionAdvice();
    Drain();
    EXPECT_EQ(std::count(heard.seen.begin(), heard.seen.end(),
                         std::make_pair(kVYRMessageAdvisors_AdviceRemoved, 0x81u)),
              1);
    EXPECT_FALSE(Entry(0x81).advice->HasFlags(kAdviceFlagShown));
    // Withdrawn on day today + 1 with a frequency of 10, so the mission stays away for ten days
    // from then.
    EXPECT_EQ(Entry(0x81).nextEligibleDay, today + 1 + 10);
    EXPECT_TRUE(advisor->GetActiveAdvice().find(Entry(0x81).advice) ==
                advisor->GetActiveAdvice().end());
}

TEST_F(CitySituationsAdvisor, RemovingToleratesAShownAdviceOutsideTheShownSet)
{
    cIVYRAdvice* stray = Entry(0x83).advice.get();
    EXPECT_FALSE(advisor->RemoveAdvice(nullptr));
    EXPECT_FALSE(advisor->RemoveAdvice(stray)) << "not shown";
    // Sets the flag without the advisor's knowledge: the advice claims to be shown, yet the shown
    // set does not hold it. RemoveAdvice then returns true, but neither clears the flag nor posts
    // a message.
    stray->SetFlags(kAdviceFlagShown, true);
    Drain();
    heard.seen.clear();
    EXPECT_TRUE(advisor->RemoveAdvice(stray));
    Drain();
    EXPECT_TRUE(stray->HasFlags(kAdviceFlagShown)) << "left alone";
    EXPECT_TRUE(heard.seen.empty());
    EXPECT_EQ(advisor->GetClassID(), kVYRAdvisorCitySituationsCID);
}

} // namespace

TEST_F(CitySituationsAdvisor, TheSelectedAvatarPublishesItsFieldsBeforeTheTriggersRun)
{
    city->pell = &pell;
    advisor->OnAdvisorTick(0);
    Drain();
    heard.seen.clear();
    // Without a selection the missions are still worked through.
    ASSERT_TRUE(Run("want = {true, false}"));
    advisor->UpdateMissionAdvice();
    Drain();
    EXPECT_FALSE(heard.seen.empty());
    // Hides 0x81 and leaves its trigger false. If the triggers ran before the avatar published,
    // the mission would still be hidden after the last update.
    ASSERT_TRUE(Run("want = {false, false}"));
    advisor->UpdateMissionAdvice();
    EXPECT_TRUE(advisor->GetActiveAdvice().empty());
    // The triggers read what the selected avatar published just before them.
    cMissionPell avatar;
    // ASSERT_TRUE needs a function that returns void, as this lambda does; a failure leaves only
    // the lambda, and the test goes on.
    avatar.onPublish = [this] { ASSERT_TRUE(Run("want = {true, false}")); };
    pell.selected = &avatar;
    advisor->UpdateMissionAdvice();
    ASSERT_EQ(advisor->GetActiveAdvice().size(), 1u);
    EXPECT_EQ(advisor->GetActiveAdvice().begin()->first->GetGUID(), 0x81u);
}
