#include "advisors/advice/cVYRAdvice.h"
#include "advisors/advice/cVYRAdviceSubject.h"
#include "advisors/cIVYRMyPell.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCity.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"
#include "simulation/cIVYROrdinance.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "simulation/neighbours/cVYRNeighborDeal.h"
#include "tests/advisors/AdvisorDefaults.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/MyPellDefaults.h"
#include "tests/simulation/OrdinanceDefaults.h"
#include "tests/simulation/OrdinanceSimulatorDefaults.h"
#include "tests/ui/WinMgrServiceStandIn.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "tests/advisors/AdvisorViewStandIn.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/StandIn.h"
#include "tests/render/RenderTestSupport.h"
#include "render/VYRCurrentView.h"
#include "render/camera/cVYRCameraControl.h"
#include "util/cPXDate.h"

#include <array>
#include <cmath>
#include <map>

namespace
{

// Values are the day asked; the trend and the count are the test's.
class cScriptHistory final : public cStandIn<cIVYRHistoryWarehouse>
{
public:
    bool GetSampleCount(Uint32 key, const cIPXDate& from, const cIPXDate& to,
                        Float32& count) override
    {
        Note(key, from, to);
        count = 4.0f;
        return key != 0;
    }
    bool GetTrend(Uint32 key, const cIPXDate& from, const cIPXDate& to, Float32& slope,
                  Float32& intercept) override
    {
        Note(key, from, to);
        slope = trend;
        intercept = 0.0f;
        return key != 0;
    }
    bool GetStatistics(Uint32, const cIPXDate&, const cIPXDate&, Float32&, Float32&,
                       Float32&) override
    {
        return false;
    }
    bool GetValueAt(Uint32 key, const cIPXDate& date, Float32& value) override
    {
        Note(key, date, date);
        value = static_cast<Float32>(date.GetDayNumber() % 1000);
        return key != 0;
    }
    bool CompactSeries(Uint32, const cIPXDate&, const cIPXDate&, Uint32) override { return false; }
    bool ClearSeries(Uint32) override { return false; }
    bool RemoveSamples(Uint32, const cIPXDate&, const cIPXDate&) override { return false; }
    void RecordValue(Uint32, Sint32) override {}
    bool SetSeriesLimit(Uint32, Uint32) override { return false; }
    void Note(Uint32 key, const cIPXDate& from, const cIPXDate& to)
    {
        asked = {key, from.GetDayNumber(), to.GetDayNumber()};
    }
    Float32 trend = 0.0f;
    std::array<Uint32, 3> asked = {};
};

class cScriptOrdinance final : public cStandIn<cOrdinanceDefaults>
{
public:
    const cIKWString* GetName() const override { return &name; }
    Sint64 GetEnactFee() const override { return 500; }
    Sint64 GetRepealFee() const override { return -20; }
    Sint64 GetBaseMonthlyAmount() const override { return 75; }
    cIKWPropertyHolder* GetPropertyHolder() override { return nullptr; }
    cPXString name{"Smoke Detectors"};
};

class cScriptOrdinances final : public cStandIn<cOrdinanceSimulatorDefaults>
{
public:
    bool IsOrdinanceAvailable(Uint32 id) override { return id == 4; }
    bool IsOrdinanceOn(Uint32 id) override { return on.count(id) && on[id]; }
    bool SetOrdinanceOn(Uint32 id, bool value) override
    {
        on[id] = value;
        return true;
    }
    cIVYROrdinance* GetOrdinance(Uint32 id) override { return id == 4 ? &ordinance : nullptr; }
    Sint64 GetMonthlyExpenses() const override { return 0; }
    Sint64 GetMonthlyIncome() const override { return 0; }
    Sint32 SumOrdinanceProperty(Uint32, Uint32) override { return 0; }
    Float32 MultiplyOrdinanceProperty(Uint32, Uint32) override { return 1.0f; }
    std::map<Uint32, bool> on;
    cScriptOrdinance ordinance;
};

// An advisor of id 0x40 that also answers for the resident.
class cScriptPellAdvisor final : public cAdvisorDefaults, public cMyPellDefaults
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kVYRMyPellIID && pell)
            *out = static_cast<cIVYRMyPell*>(this);
        else if (iid == kVYRAdvisorIID || iid == kKWUnknownIID)
            *out = static_cast<cIVYRAdvisor*>(this);
        else
            return false;
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(Uint32) override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetAdvisorID() override { return 0x40; }
    cIKWString& GetCaption() override { return caption; }
    const char* GetCaptionText() override { return caption.c_str(); }
    cIVYRAdvice* FindAdviceBySerial(Uint32) override { return nullptr; }
    bool OnAdvisorTick(Uint32) override { return true; }
    bool QueueEvent(Uint32 id, cIVYRAdviceSubject*) override
    {
        events.push_back(id);
        return true;
    }
    bool RemoveAdvice(cIVYRAdvice* advice) override
    {
        removed = advice;
        return true;
    }
    cIVYRAdvisor* GetAdviceSubject() override { return this; }
    Uint32 GetNearestDistance(Uint32 kind) override { return kind + 10; }
    bool FindNearestFacility1(Float32& out, Uint32) override
    {
        out = grade;
        return true;
    }
    bool StartGuideTool() override
    {
        ++dispatched;
        return true;
    }

    bool pell = true;
    cPXString caption{"Resident"};
    Float32 grade = 0.25f;
    int dispatched = 0;
    cIVYRAdvice* removed = nullptr;
    std::vector<Uint32> events;
};

// Keeps data word 1 of each message and whether it carried an object 2.
class cScriptFeedbackLog final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        data.push_back(message->GetData(1));
        objects.push_back(message->GetObject(2) != nullptr);
        return true;
    }
    std::vector<Uint32> data;
    std::vector<bool> objects;
};

struct sScriptCase
{
    const char* expression;
    const char* result;
};

class GameScriptFunctions : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        ASSERT_TRUE(Run("game = {} advices = { {type = 1, guid = 0x77, title = 't', event = 0x31,"
                        " class_id = 0x8a09f5f4} }"));
        MakeSystem();
        advice = new cVYRAdvice();
        ASSERT_TRUE(advice->Load(1));
        advice->SetAdvisorID(0x40);
        subject = new cVYRAdviceSubject();
        subject->SetValue1(0xfffffff0);
        advice->SetSubject(subject.get());
        VYRSetCachedView3DWin(&view);
    }
    void TearDown() override
    {
        while (system->GetContextAdvice())
            system->PopContextAdvice();
        VYRSetCachedView3DWin(nullptr);
        for (eVYRCitySubsystem which :
             {kVYRSubsystemSimulator, kVYRSubsystemHistoryWarehouse,
              kVYRSubsystemOrdinanceSimulator, kVYRSubsystemCivicBuildingSimulator})
            gVYRCachedCitySubsystems[which] = nullptr;
        cAdvisorFixture::TearDown();
    }
    void WithContext() { system->PushContextAdvice(advice.get()); }
    void Check(const std::vector<sScriptCase>& cases)
    {
        for (const sScriptCase& c : cases)
            EXPECT_EQ(lua.Eval(c.expression), c.result) << c.expression;
    }

    cKWRefPtr<cVYRAdvice> advice;
    cKWRefPtr<cVYRAdviceSubject> subject;
    cAdvisorViewStandIn view;
};

TEST_F(GameScriptFunctions, TheListHasItsFixedOrderAndItsThreeGlobals)
{
    const std::vector<sVYRAdvisorScriptFunction>& list = cVYRAdvisorSystem::GetScriptFunctions();
    ASSERT_EQ(list.size(), 47u);
    EXPECT_STREQ(list.front().name, "advice_info");
    EXPECT_STREQ(list[37].name, "print") << "the first run ends";
    EXPECT_STREQ(list[38].name, "tool_plop_network");
    EXPECT_STREQ(list.back().name, "window_graph");
    std::vector<std::string> globals;
    for (const sVYRAdvisorScriptFunction& entry : list)
        if (entry.global)
            globals.emplace_back(entry.name);
    EXPECT_EQ(globals,
              (std::vector<std::string>{"_combine_guids", "_dofile_from_resource", "print"}));
    Check({{"type(game.trend_value)", "function"},
           {"type(game.window_graph)", "function"},
           {"type(_combine_guids)", "function"},
           {"type(game._combine_guids)", "nil"}});
}

TEST_F(GameScriptFunctions, MisuseAnswersItsNotAvailableValueAndNeverRaises)
{
    Check({
        {"_combine_guids(2147483648, 0)", "-2147483648"},
        {"_combine_guids(5)", "-1"},
        {"_combine_guids(5, 'x')", "-1"},
        {"_combine_guids(1, 6, 3)", "5"},
        {"game.difficulty_level()", "-1"},
        {"game.trend_value(7, 3)", "0"},
        {"game.random_chance(100)", "nil"},
        {"game.event_building_distance()", "nil"},
        {"game.event_disaster_distance()", "nil"},
        {"game.mypell_distance_to_closest_building(3)", "nil"},
        {"game.is_tutorial()", "0"},
        {"game.is_tutorial(-1)", "0"},
        {"game.get_reward_building_state(5)", "0"},
        {"game.reward_instance_count(5)", "0"},
        {"game.ordinance_is_on(4)", "nil"},
        {"game.ordinance_name(4)", "nil"},
        {"game.ordinance_enact_fee(4)", "0"},
        {"type(game.advice_subject())", "userdata"},
        {"game.expire_advice()", "nil"},
        {"game.retire_advice()", "nil"},
        {"game.trigger_event()", "nil"},
        {"game.camera_zoom('far')", "nil"},
        {"game.camera_jump(5)", "nil"},
        {"game.unlock_reward_building()", "nil"},
        {"game.nd_cancel({})", "nil"},
        {"game.window_query(3)", "nil"},
        {"game.advice_info()", "nil"},
        {"game.event_feedback(1)", "nil"},
    });
    EXPECT_EQ(messages->GetQueueLength(), 0u) << "no feedback without a context advice";
}

TEST_F(GameScriptFunctions, TrendsReadTheHistoryFromMonthsBeforeToday)
{
    cFakeSimulator simulator;
    simulator.day = 2452000;
    cScriptHistory history;
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
    gVYRCachedCitySubsystems[kVYRSubsystemHistoryWarehouse] = &history;
    struct sCase
    {
        const char* expression;
        double result;
        std::array<Uint32, 3> asked;
    };
    const sCase cases[] = {
        {"game.trend_value(7, 3, 2)", (2452000 - 60) % 1000, {3, 2452000 - 60, 2452000 - 60}},
        {"game.trend_value(7, -1)", (2452000 + 30) % 1000, {7, 2452000 + 30, 2452000 + 30}},
        {"game.trend_count(7, 1)", 4, {7, 2452000 - 29, 2452000}},
        {"game.trend_count(7, 1e12)", 4, {7, 0, 2452000}},
        {"game.trend_slope(7, 2)", 0, {7, 2452000 - 60, 2452000}},
        {"game.trend_value(0, 2)", 0, {0, 2452000 - 60, 2452000 - 60}},
    };
    for (const sCase& c : cases)
    {
        EXPECT_EQ(std::stod(lua.Eval(c.expression)), c.result) << c.expression;
        EXPECT_EQ(history.asked, c.asked) << c.expression;
    }
    history.trend = 1.0f;
    EXPECT_NEAR(std::stod(lua.Eval("game.trend_slope(7, 2)")), 50.0, 1e-3);
    history.trend = 1e30f;
    const double steep = std::stod(lua.Eval("game.trend_slope(7, 2)"));
    EXPECT_GT(steep, 99.9);
    EXPECT_LT(steep, 100.0);
    EXPECT_EQ(lua.Eval("game.trend_value(7)"), "0") << "one argument";
    EXPECT_EQ(lua.Eval("game.trend_value(7, 'x')"), "0");
}

TEST_F(GameScriptFunctions, TheContextAdviceAnswersForItsSubjectEventAndAdvisor)
{
    cScriptPellAdvisor advisor;
    system->AddAdvisor(&advisor);
    WithContext();
    Check({
        {"game.event_disaster_distance()", "4294967280"},
        {"game.event_building_distance()", "nil"},
        {"game.mypell_distance_to_closest_building(3)", "13"},
        {"game.mypell_distance_to_closest_landmark_or_reward(3)", "13"},
        {"game.mypell_local_school_grade(1)", "25"},
        {"game.mypell_local_hospital_grade(1)", "nil"},
        {"game.mypell_distance_to_closest_building()", "nil"},
    });
    lua.Eval("game.mypell_dispatch_tool()");
    EXPECT_EQ(advisor.dispatched, 1);
    advisor.pell = false;
    EXPECT_EQ(lua.Eval("game.mypell_distance_to_closest_building(3)"), "nil");

    ASSERT_TRUE(Run("s = game.advice_subject()"));
    EXPECT_EQ(lua.Eval("type(s)"), "userdata");
    EXPECT_EQ(subject->Release(), 1u) << "a copy, not the advice's own subject";
    subject->AddRef();
    ASSERT_TRUE(Run("s = nil"));
    lua->SetGCThreshold(0);

    lua.Eval("game.retire_advice()");
    EXPECT_EQ(advisor.removed, advice.get());
    lua.Eval("game.expire_advice()");
    EXPECT_TRUE(advice->HasFlags(kAdviceFlagDismissed));

    lua.Eval("game.event_feedback(9)");
    lua.Eval("game.event_feedback('x')");
    cScriptFeedbackLog feedback;
    messages->AddTarget(&feedback, 0x31);
    messages->ProcessQueue(messages->GetQueueLength());
    EXPECT_EQ(feedback.data, (std::vector<Uint32>{9, 0}));
    EXPECT_EQ(feedback.objects, (std::vector<bool>{true, true}));
    // The log lives on this stack frame; the server must not reach it at its shutdown.
    messages->RemoveTarget(&feedback, 0x31);

    system->RegisterEventAdvisor(0x55, &advisor);
    lua.Eval("game.trigger_event(0x55)");
    EXPECT_EQ(advisor.events, std::vector<Uint32>{0x55});
    system->RemoveAdvisor(0x40);
}

TEST_F(GameScriptFunctions, SubjectsOfTheSubjectTagCarryTheirObjects)
{
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    building->AddToGroup(0x1500);
    cKWRefPtr<cVYRAdviceSubject> held(new cVYRAdviceSubject());
    held->SetObject(static_cast<cIVYROccupant*>(building.get()));
    system->SetGameNumberWithSubject("l_house", 1.0, held.get());
    cKWRefPtr<cVYRNeighborDeal> deal(new cVYRNeighborDeal());
    deal->SetFlags(kVYRDealActive, true);
    cKWRefPtr<cVYRAdviceSubject> dealt(new cVYRAdviceSubject());
    dealt->SetObject(static_cast<cIVYRNeighborDeal*>(deal.get()));
    system->SetGameNumberWithSubject("l_deal", 1.0, dealt.get());
    system->SetGameObject("thing", static_cast<cIVYROccupant*>(building.get()));
    Check({
        {"game.building_is_group(game.l_house_subject, 5376)", "1"},
        {"game.building_is_group(game.l_house_subject, 5377)", "nil"},
        {"game.building_is_group(game.l_deal_subject, 5376)", "nil"},
        {"game.building_is_group(game.thing, 5376)", "nil"},
        {"game.building_is_group(game.l_house_subject)", "nil"},
        {"game.nd_cancel(game.l_house_subject)", "nil"},
        {"game.nd_cancel(game.thing)", "nil"},
    });
    EXPECT_FALSE(deal->HasAnyFlag(kVYRDealCancelled));
    lua.Eval("game.nd_cancel(game.l_deal_subject)");
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealCancelled));
    ASSERT_TRUE(Run("game.l_house_subject = nil game.l_deal_subject = nil game.thing = nil"));
    lua->SetGCThreshold(0);
}

TEST_F(GameScriptFunctions, RandomChanceDrawsFromTheSystemsGenerator)
{
    EXPECT_EQ(lua.Eval("game.random_chance(100)"), "nil") << "no context advice";
    WithContext();
    system->GetRandom()->Seed(7);
    std::string always;
    std::string never;
    for (int i = 0; i < 20; ++i)
    {
        always += lua.Eval("game.random_chance(100)");
        never += lua.Eval("game.random_chance(0)");
    }
    EXPECT_EQ(always, std::string(20, '1'));
    std::string nils;
    for (int i = 0; i < 20; ++i)
        nils += "nil";
    EXPECT_EQ(never, nils);
    Check({{"game.random_chance(0/0)", "nil"},
           {"game.random_chance(1e300)", "1"},
           {"game.random_chance()", "nil"}});
}

TEST_F(GameScriptFunctions, RewardBuildingsAreUnlockedAndReadByNumberOrHexText)
{
    cTestCivic civic;
    gVYRCachedCitySubsystems[kVYRSubsystemCivicBuildingSimulator] = &civic;
    civic.records[0x99] = {0x1, 3, cPXString("kept")};
    Check({
        {"game.get_reward_building_state('0x1A2B')", "1"},
        {"game.get_reward_building_state(0x99)", "1"},
        {"game.reward_instance_count('99')", "3"},
        {"game.reward_instance_count(0x1a2b)", "0"},
        {"game.get_reward_building_state({})", "0"},
    });
    lua.Eval("game.unlock_reward_building(0x1a2b)");
    lua.Eval("game.unlock_reward_building(0x99)");
    lua.Eval("game.unlock_reward_building('0x98')");
    Check({
        {"game.get_reward_building_state('1a2b')", "2"},
        {"game.get_reward_building_state(0x99)", "2"},
    });
    EXPECT_EQ(civic.records[0x99].count, 3u) << "the rest of the record stays";
    EXPECT_EQ(civic.records[0x99].text, cPXString("kept"));
    EXPECT_EQ(civic.records.count(0x98), 0u) << "unlocking takes numbers only";
}

TEST_F(GameScriptFunctions, OrdinancesAreAskedAndSwitchedThroughTheSimulator)
{
    cScriptOrdinances ordinances;
    gVYRCachedCitySubsystems[kVYRSubsystemOrdinanceSimulator] = &ordinances;
    lua.Eval("game.ordinance_set_on(4)");
    lua.Eval("game.ordinance_set_off(5)");
    Check({
        {"game.ordinance_is_on(4)", "1"},
        {"game.ordinance_is_on(5)", "nil"},
        {"game.ordinance_is_available(4)", "1"},
        {"game.ordinance_is_available(5)", "nil"},
        {"type(game.ordinance_name(4))", "userdata"},
        {"game.ordinance_description(4)", "nil"},
        {"game.ordinance_name(5)", "nil"},
        {"game.ordinance_enact_fee(4)", "500"},
        {"game.ordinance_repeal_fee(4)", "-20"},
        {"game.ordinance_monthly_cost(4)", "75"},
        {"game.ordinance_monthly_cost(5)", "0"},
    });
}

TEST_F(GameScriptFunctions, ToolAndWindowCommandsReachTheCityView)
{
    using tRecord = std::array<Uint32, 4>;
    struct sCase
    {
        const char* expression;
        std::vector<tRecord> commands;
        std::vector<tRecord> notifications;
    };
    const sCase cases[] = {
        {"game.tool_plop_network(7)", {{3, 0x49d993d4, 0x4a2b2467, 7}}, {}},
        {"game.tool_plop_zone(1)", {{3, 0x49d993d4, 0x4a2b2466, 1}}, {}},
        {"game.tool_plop_building(2)", {{3, 0x49d993d4, 0x6a2b245f, 2}}, {}},
        {"game.tool_plop_flora(3)", {{3, 0x49d993d4, 0xea5ad08d, 3}}, {}},
        {"game.window_budget(1)", {{0xea5bdfbc, 1, 0, 0}}, {}},
        {"game.window_map(2)", {{0x6a5bdfcd, 2, 0, 0}}, {}},
        {"game.window_graph(4)", {{0x6a720993, 4, 0, 0}}, {}},
        {"game.window_graph('x')", {}, {}},
        {"game.tool_button(5)", {}, {{3, 0x287259f6, 5, 0}}},
        {"game.tool_button(5, 6)", {}, {}},
        {"game.tool_button(0)", {}, {}},
        {"game.tool_button('5')", {}, {}},
    };
    const cKWRefPtr<cRecordingViewWindow> window(new cRecordingViewWindow());
    view.window = window.get();
    for (const sCase& c : cases)
    {
        window->commands.clear();
        view.notifications.clear();
        EXPECT_EQ(lua.Eval(c.expression), "nil") << c.expression;
        EXPECT_EQ(window->commands, c.commands) << c.expression;
        EXPECT_EQ(view.notifications, c.notifications) << c.expression;
    }
    view.window = nullptr;
    VYRSetCachedView3DWin(nullptr);
    EXPECT_EQ(lua.Eval("game.tool_plop_zone(1)"), "nil") << "no view, nothing";
}

TEST_F(GameScriptFunctions, TheDifficultyComesFromTheCity)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    const std::pair<Uint32, const char*> cases[] = {{0, "0"}, {1, "1"}, {2, "2"}};
    for (const auto& [level, result] : cases)
    {
        city->SetDifficultyLevel(level);
        EXPECT_EQ(lua.Eval("game.difficulty_level()"), result) << level;
    }
    ClearVYRCity(city.get());
}

TEST_F(GameScriptFunctions, TutorialAsksTheApplicationForTheCurrentTutorial)
{
    app.tutorial = 0x1f;
    EXPECT_EQ(lua.Eval("game.is_tutorial()"), "0") << "no city, no tutorial";
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    struct sCase
    {
        Uint32 current;
        const char* expression;
        const char* result;
    };
    const sCase cases[] = {
        {0x1f, "game.is_tutorial()", "1"},         {0x1f, "game.is_tutorial(-1)", "1"},
        {0x1f, "game.is_tutorial(0x1f)", "1"},     {0x1f, "game.is_tutorial(0x20)", "0"},
        {0x1f, "game.is_tutorial('x')", "1"},      {0x1f, "game.is_tutorial(0x1f, 3)", "1"},
        {0xFFFFFFFFu, "game.is_tutorial()", "0"},  {0xFFFFFFFFu, "game.is_tutorial(-1)", "0"},
        {0xFFFFFFFFu, "game.is_tutorial(5)", "0"}, {0, "game.is_tutorial(0)", "1"},
    };
    for (const sCase& c : cases)
    {
        app.tutorial = c.current;
        EXPECT_EQ(lua.Eval(c.expression), c.result) << c.expression << " at " << c.current;
    }
    ClearVYRCity(city.get());
}

} // namespace

TEST_F(GameScriptFunctions, ScriptErrorsAreShownInAMessageBox)
{
    cKWRefPtr<cWinMgrServiceStandIn> windows(new cWinMgrServiceStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(windows.get()));
    Check({
        {"game.camera_zoom('far')", "nil"},
        {"game.camera_jump(5)", "nil"},
    });
    ASSERT_EQ(windows->boxes.size(), 2u);
    EXPECT_EQ(windows->boxes[0].text, "'zoom_level' was not specified or valid range of zooms.");
    EXPECT_EQ(windows->boxes[0].caption, "game.LUAExtension_camera_zoom()");
    EXPECT_EQ(windows->boxes[0].style, kKWWinMsgBoxOK);
    EXPECT_EQ(windows->boxes[1].text, "The subject for camera jump is unknown...");
    frameWork.RemoveSystemService(windows.get());
}

namespace
{

class cScriptCameraRenderer final : public cTestRenderScene
{
public:
    cVYRCameraControl* GetCameraControl() override { return camera.get(); }
    cKWRefPtr<cVYRCameraControl> camera;
};

} // namespace

TEST_F(GameScriptFunctions, CameraJumpAndZoomMoveTheCityViewsCamera)
{
    cScriptCameraRenderer renderer;
    VYRSetCurrent3DRender(&renderer);
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    building->SetPosition(100.0f, 7.0f, 200.0f);
    cKWRefPtr<cVYRAdviceSubject> placed(new cVYRAdviceSubject());
    placed->SetLocation(3.0f, 4.5f);
    cKWRefPtr<cVYRAdviceSubject> held(new cVYRAdviceSubject());
    held->SetObject(static_cast<cIVYROccupant*>(building.get()));
    system->SetGameNumberWithSubject("l_place", 1.0, placed.get());
    system->SetGameNumberWithSubject("l_house", 1.0, held.get());

    // Without a camera the calls do nothing; they never raise.
    Check({{"game.camera_jump(game.l_place_subject)", "nil"}, {"game.camera_zoom(2)", "nil"}});
    renderer.camera = cVYRCameraControl::New();
    const Vec3 start{8.0f, 0.0f, 8.0f};
    const struct
    {
        const char* call;
        Vec3 target;
    } jumps[] = {
        // A place is in cells, on the ground of the city (without a terrain at height 0).
        {"game.camera_jump(game.l_place_subject)", {48.0f, 0.0f, 72.0f}},
        {"game.camera_jump(game.l_house_subject)", {100.0f, 7.0f, 200.0f}},
        {"game.camera_jump(5)", start},
        {"game.camera_jump()", start},
    };
    for (const auto& jump : jumps)
    {
        renderer.camera->SetTarget(start);
        lua.Eval(jump.call);
        const Vec3& target = renderer.camera->GetTarget();
        EXPECT_FLOAT_EQ(target.x, jump.target.x) << jump.call;
        EXPECT_FLOAT_EQ(target.y, jump.target.y) << jump.call;
        EXPECT_FLOAT_EQ(target.z, jump.target.z) << jump.call;
    }
    const struct
    {
        const char* call;
        Sint32 zoom;
    } zooms[] = {
        {"game.camera_zoom(2)", 2},
        {"game.camera_zoom(4)", 4},
        {"game.camera_zoom(-3)", 4},
        {"game.camera_zoom('far')", 4},
        {"game.camera_zoom(1)", 1},
    };
    for (const auto& zoom : zooms)
    {
        lua.Eval(zoom.call);
        EXPECT_EQ(renderer.camera->GetZoom(), zoom.zoom) << zoom.call;
    }
    VYRSetCurrent3DRender(nullptr);
    ASSERT_TRUE(Run("game.l_place_subject = nil game.l_house_subject = nil"));
    lua->SetGCThreshold(0);
}
