#include "advisors/cIVYRTutorialSystem.h"
#include "app/VYRServiceCache.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gameui/panels/graphs/cVYRGraphLineWindow.h"
#include "gameui/panels/graphs/cVYRGraphPanel.h"
#include "gfx/2d/cKWBitmap.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarText.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRBudgetSimulator.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/history/cVYRHistoryWarehouse.h"
#include "tests/advisors/TutorialSystemDefaults.h"
#include "tests/city/FakeApp.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/StandIn.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/charts/KWWinBarGraph.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/cPXDate.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kResidents = 0x7e5a0001;
constexpr Uint32 kJobs = 0x7e5a0002;
constexpr Uint32 kFactories = 0x7e5a0003;

// A tutorial that runs and holds back every window command.
class cRefusingTutorial final : public cStandIn<cTutorialSystemDefaults>
{
public:
    bool IsTutorialRunning() const override { return true; }
    bool OnWindowCommand(const Uint32 (&)[4]) override
    {
        ++asked;
        return false;
    }
    bool OnItemMenuShown(cIKWUnknown*) override { return true; }
    int asked = 0;
};

// A graph definition as the data set writes one.
struct sDefinition
{
    // 1 gives a line chart, 2 a bar chart and 3 a chart that is only placed and titled.
    Uint32 kind = 1;
    std::vector<Uint32> ids;
    // The second operand for each entry of ids; operations says how the two are combined, and
    // scales multiplies the result.
    std::vector<Uint32> seconds;
    std::vector<Uint32> operations;
    std::vector<Float32> scales;
    std::vector<Uint32> groups;
    std::vector<Uint8> colours;
    std::vector<Uint8> groupColours;
    // A bound is written only if its flag is set, so a fixed 0 can be told from no fixed bound.
    bool fixedMax = false, fixedMin = false, fixedStep = false;
    Float32 max = 0, min = 0, step = 0;
};

cKWRefPtr<cKWExemplar> Definition(const sDefinition& d)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    cIKWPropertyHolder* set = exemplar->GetPropertySet();
    SetPropertyUint32(set, 0xaa4c0d1b, d.kind);
    SetPropertyString(set, 0x20, cPXString("Test graph"));
    // An empty list leaves its property out altogether, so the panel meets a definition without it
    // and not one with an empty array.
    if (!d.ids.empty())
        SetPropertyUint32Array(set, 0x6a4aee40, d.ids);
    if (!d.seconds.empty())
        SetPropertyUint32Array(set, 0x6a4aee5f, d.seconds);
    if (!d.operations.empty())
        SetPropertyUint32Array(set, 0x6a4aee68, d.operations);
    if (!d.scales.empty())
        SetPropertyFloat32Array(set, 0x6a4aeee2, d.scales);
    if (!d.groups.empty())
        SetPropertyUint32Array(set, 0x6a4aeee3, d.groups);
    if (!d.colours.empty())
        SetPropertyUint8Array(set, 0x6a4aeedf, d.colours);
    if (!d.groupColours.empty())
        SetPropertyUint8Array(set, 0x6a4aeee4, d.groupColours);
    if (d.fixedMax)
        SetPropertyFloat32(set, 0x6a4aeded, d.max);
    if (d.fixedMin)
        SetPropertyFloat32(set, 0xea4aedc6, d.min);
    if (d.fixedStep)
        SetPropertyFloat32(set, 0x6a4aedef, d.step);
    return exemplar;
}

// A graph definition of the data set, read from its exemplar's text.
cKWRefPtr<cKWExemplar> DataSetDefinition(const char* file)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    // If the file cannot be opened, the loop never runs and the exemplar comes back empty, which
    // shows only in the test's later checks.
    std::ifstream in(std::string(VH_SOURCE_DIR "/data/exemplars/graphs/") + file);
    for (std::string line; std::getline(in, line);)
    {
        // The value lies between the first }= and the last brace, both left out: with }= at 20 and
        // the last brace at 30 it is the 8 characters from 22 to 29. Lines without this form are
        // skipped, also one whose last brace is the one of }= itself.
        const size_t equals = line.find("}=");
        const size_t end = line.rfind('}');
        if (line.rfind("0x", 0) != 0 || equals == std::string::npos || end <= equals + 1)
            continue;
        cKWVariant value;
        const char* problem = nullptr;
        EXPECT_TRUE(
            cKWExemplarText::ParseValue(line.substr(equals + 2, end - equals - 2), value, problem))
            << line;
        // The property's id is the first ten characters, 0x and eight hex digits.
        exemplar->GetPropertySet()->AddPropertyValue(
            static_cast<Uint32>(std::stoul(line.substr(0, 10), nullptr, 16)), &value, false);
    }
    return exemplar;
}

Uint32 Day(Uint32 year, Uint32 month, Uint32 day)
{
    // Takes the year first, whereas cPXDate wants month, day, year.
    return cPXDate::DayNumberFromDate(month, day, year);
}

// The graph window's layout under a stand-in for the city view, over the city's real history
// warehouse, with the program's window manager and message server.
class GraphPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages.get());
        messages->Init();
        // The COM object of the test program is kept and put back in TearDown, so later tests find
        // it unchanged.
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 1024, 768);
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(layouts.get());
        ASSERT_TRUE(layouts->parser->Init());
        CacheAppServices();
        view = new cHookWin(manager.get(), nullptr, "view");
        view->SetArea(0, 0, 1024, 768);
        manager->GetMainWindow()->AddChild(view.get());
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &driver;
        gVYRCachedCitySubsystems[kVYRSubsystemHistoryWarehouse] = history.get();
        history->Init();
        driver.day = Day(2010, 6, 15);

        ASSERT_TRUE(layouts->LoadWindowFromLayout(
            cKWPersistResourceKey(0, 0x96a006b0, kVYRGraphPanelLayout), view.get(),
            kVYRGraphWindowID, kKWWinIID, window.AsPPVoid()));
        panel = new cVYRGraphPanel(window.get());
        ASSERT_TRUE(panel->Init());
    }
    void TearDown() override
    {
        // Goes backwards through SetUp: the panel and its window go while the warehouse, window
        // manager and message server still work, and the framework goes last because the services
        // are removed from it.
        panel->Shutdown();
        panel.Reset();
        window.Reset();
        history->Shutdown();
        history.Reset();
        ClearCitySubsystemCache();
        SetVYRCity(nullptr);
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(manager.get());
        manager->Shutdown();
        manager.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        KWSetCOM(comBefore);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        KWSetFrameWork(nullptr);
    }

    void Record(Uint32 day, Uint32 key, Sint32 value)
    {
        // RecordValue takes no day and dates the value by the simulator, so the day is moved for
        // the call and put back. Charts opened later still count from the old today.
        const Uint32 today = driver.day;
        driver.day = day;
        history->RecordValue(key, value);
        driver.day = today;
    }
    // The panel open on the definition's chart.
    void Open(const sDefinition& d)
    {
        panel->Show();
        panel->LoadGraph(Definition(d).get());
        // A failed assertion here leaves only this helper; the calling test goes on and would find
        // Chart() null.
        ASSERT_NE(panel->GetChart(), nullptr);
    }
    KWWinChart* Chart() const { return dynamic_cast<KWWinChart*>(panel->GetChart()); }
    // Null when the chart is of another class, which the tests use to tell the kinds apart.
    cVYRGraphLineWindow* Lines() const
    {
        return dynamic_cast<cVYRGraphLineWindow*>(panel->GetChart());
    }
    KWWinBarGraph* Bars() const { return dynamic_cast<KWWinBarGraph*>(panel->GetChart()); }
    cIKWWin* Page() const { return view->FindWindowByID(kVYRGraphPageID); }
    // A press of the control as it reports to the panel window.
    void Click(Uint32 id) const { window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0}); }
    void MonthEnd()
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageZurNewMonth);
        messages->Send(message.get());
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cDataLayoutService> layouts{
        new cDataLayoutService({{kVYRGraphPanelLayout, "city-graphs.txt"}})};
    cToolkitTestCOM com;
    cIKWCOM* comBefore = nullptr;
    cFakeAppBase app;
    cFakeSimulator driver;
    cKWRefPtr<cVYRHistoryWarehouse> history{new cVYRHistoryWarehouse()};
    cKWRefPtr<cTestBaseWinMgr> manager;
    cKWRefPtr<cHookWin> view;
    cKWRefPtr<cIKWWin> window;
    cKWRefPtr<cVYRGraphPanel> panel;
};

TEST_F(GraphPanel, ValueAxisFromTheDataAndTheFixedBounds)
{
    struct sCase
    {
        const char* name;
        Sint32 value;
        Float32 scale;
        bool fixed;
        Float32 max, min, step;
        Float32 top, bottom, expectedStep;
        Sint32 decimals;
    };
    // Without fixed bounds the top is the scaled value over 0.95, which leaves headroom: 430 /
    // 0.95 = 452.6316 and 7 / 0.95 = 7.368421. Small tops are rounded up further: 2.5 / 0.95 =
    // 2.63 becomes 3, and 0.42 becomes 1. Reversed bounds get the step of a span of 1, and the
    // span of 2e30 gets 5e8, as for a span of about 4.3e9.
    const sCase cases[] = {
        {"430 gets a step of 50 and headroom", 430, 1.0f, false, 0, 0, 0, 452.6316f, 0, 50, 0},
        {"2.5 rounds up to 3 by halves", 5, 0.5f, false, 0, 0, 0, 3, 0, 0.5f, 1},
        {"0.4 is shown up to 1", 4, 0.1f, false, 0, 0, 0, 1, 0, 0.2f, 1},
        {"fixed bounds and step win over the data", 430, 1.0f, true, 100, 0, 25, 100, 0, 25, 0},
        {"fixed bounds alone get a step of 20", 430, 1.0f, true, 100, 0, 0, 100, 0, 20, 0},
        {"7 gets a step of 2", 7, 1.0f, false, 0, 0, 0, 7.368421f, 0, 2, 0},
        {"a million gets steps of 200000", 1000000, 1.0f, false, 0, 0, 0, 1052631.6f, 0, 200000, 0},
        {"bounds the wrong way round span nothing", 50, 1.0f, true, -5, 5, 0, 1, 5, 0.2f, 1},
        {"a span past 2^32 is clamped", 10, 1.0f, true, 1e30f, -1e30f, 0, 1e30f, -1e30f, 5e8f, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        history->ClearSeries(kResidents);
        Record(Day(2001, 1, 1), kResidents, c.value);
        sDefinition d;
        d.ids = {kResidents};
        d.scales = {c.scale};
        if (c.fixed)
        {
            d.fixedMax = d.fixedMin = true;
            d.max = c.max;
            d.min = c.min;
            // A step of 0 in the table means that none is fixed; the panel then works one out, 20
            // for the bounds 0 and 100.
            d.fixedStep = c.step != 0;
            d.step = c.step;
        }
        Open(d);
        KWWinChart* chart = Chart();
        // The tolerance is a share of the value because the tops run from 1 to 1e30; at 452.63 it
        // is about 0.0045.
        EXPECT_NEAR(chart->GetAxisMax(1), c.top, std::fabs(c.top) * 1e-5f);
        EXPECT_FLOAT_EQ(chart->GetAxisMin(1), c.bottom);
        EXPECT_NEAR(chart->GetMajorStep(1), c.expectedStep, c.expectedStep * 1e-5f);
        EXPECT_EQ(chart->GetDecimals(1), c.decimals);
    }
}

TEST_F(GraphPanel, AChartWithoutValuesShowsZeroToOne)
{
    Open({});
    EXPECT_FLOAT_EQ(Chart()->GetAxisMax(1), 1.0f);
    EXPECT_FLOAT_EQ(Chart()->GetAxisMin(1), 0.0f);
    EXPECT_FLOAT_EQ(Chart()->GetMajorStep(1), 0.2f);
}

TEST_F(GraphPanel, LinePointsFollowTheTimeRange)
{
    // The value on each day is its distance from the first sample, interpolated between two.
    const Uint32 first = Day(1999, 1, 1);
    const Uint32 newest = Day(2030, 1, 1);
    Record(first, kResidents, 0);
    // Two samples suffice: the value rises by one a day, so the interpolated value of any day
    // between them is the number of days since the first.
    Record(newest, kResidents, Sint32(newest - first));
    // Points up to this day are expected at 0, although the series already has values from 1999
    // on.
    const Uint32 startDay = Day(2000, 1, 1);
    struct sCase
    {
        const char* name;
        Uint32 today;
        Uint32 range;
    };
    const sCase cases[] = {
        {"a year of months", Day(2010, 6, 15), 0},
        {"a year just after the start", startDay + 200, 0},
        {"ten years reaching before the start", Day(2005, 3, 3), 2},
        {"five hundred years", Day(2012, 1, 9), 5},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        driver.day = c.today;
        sDefinition d;
        d.ids = {kResidents};
        Open(d);
        panel->SetTimeRange(c.range);
        const cVYRGraphPanel::sTimeRange& range = cVYRGraphPanel::kTimeRanges[c.range];
        const std::vector<float>& values = Lines()->GetValues().at(0);
        ASSERT_EQ(values.size(), range.points + 1);
        // The last point is at today minus four days, rounded up to a whole step.
        const Uint32 s = range.daysPerPoint;
        // Integer division rounds up after adding s - 1. With s = 30 and today 1000, the day 996
        // gives 1025 / 30 = 34, so the last point is at 1020.
        const Uint32 last = (c.today - 4 + s - 1) / s * s;
        EXPECT_GE(last, c.today - 4);
        EXPECT_LT(last, c.today - 4 + s);
        for (size_t p = 0; p < values.size(); ++p)
        {
            const Uint32 at = last - Uint32(range.points - p) * s;
            // A point is still 0 if the step that ends there begins on or before the start day, so
            // the first point past the start is 0 too.
            const bool before = at - s <= startDay;
            EXPECT_NEAR(values[p], before ? 0.0f : float(at - first), 0.01f) << "point " << p;
        }
        EXPECT_EQ(Lines()->GetCategoryLabels().size(), range.points + 1);
    }
}

TEST_F(GraphPanel, TheSliderChoosesTheRangeAndItsLabel)
{
    Record(Day(2001, 1, 1), kResidents, 40);
    sDefinition d;
    d.ids = {kResidents};
    Open(d);
    cKWRefPtr<cIKWWinSlider> slider;
    ASSERT_TRUE(
        Page()->FindWindowByIDAs(kVYRGraphRangeSliderID, kKWWinSliderIID, slider.AsPPVoid()));
    ASSERT_TRUE(Page()->IsVisible());
    EXPECT_TRUE(slider->GetWindow()->IsVisible());
    // Setting the slider is enough to reach the panel; no click is sent. Range 5 has 100 steps and
    // so 101 points, range 1 has 60 and so 61.
    slider->SetValue(5);
    EXPECT_EQ(panel->GetTimeRange(), 5u);
    EXPECT_EQ(Lines()->GetValues().at(0).size(), 101u);
    slider->SetValue(1);
    EXPECT_EQ(panel->GetTimeRange(), 1u);
    EXPECT_EQ(Lines()->GetValues().at(0).size(), 61u);
    // A layout whose slider reaches past the table gets the table's last span.
    slider->SetMaxValue(9);
    slider->SetValue(9);
    EXPECT_EQ(panel->GetTimeRange(), 5u);
    EXPECT_EQ(Lines()->GetValues().at(0).size(), 101u);
}

// A definition of the third kind gets its chart with the title and the looks, without the time
// span controls, and month ends leave it as it is.
TEST_F(GraphPanel, TheThirdKindIsOnlyPlacedAndTitled)
{
    Record(Day(2001, 1, 1), kResidents, 40);
    sDefinition d;
    d.kind = 3;
    d.ids = {kResidents};
    Open(d);
    ASSERT_NE(Chart(), nullptr);
    EXPECT_EQ(Lines(), nullptr);
    EXPECT_EQ(Bars(), nullptr);
    EXPECT_TRUE(Chart()->IsVisible());
    EXPECT_EQ(Chart()->GetTitleColor(), 0x3f4967u);
    for (Uint32 id : {kVYRGraphRangeSliderID, kVYRGraphRangeLabelID, kVYRGraphRangeControlID})
        EXPECT_FALSE(Page()->FindWindowByID(id)->IsVisible()) << std::hex << id;
    KWRect area;
    Chart()->GetArea(area);
    EXPECT_EQ(area.left, 4);
    EXPECT_EQ(area.bottom, 186);
    // The month end after this must leave the axis alone, unlike that of a line chart, which is
    // redrawn.
    const float top = Chart()->GetAxisMax(1);
    MonthEnd();
    EXPECT_EQ(Chart()->GetAxisMax(1), top);

    // A kind the panel does not know leaves it without chart.
    d.kind = 7;
    panel->LoadGraph(Definition(d).get());
    EXPECT_EQ(panel->GetChart(), nullptr);
    MonthEnd();
}

TEST_F(GraphPanel, TheFourOperationsDivideOnlyByMoreThanNothing)
{
    struct sCase
    {
        Uint32 operation;
        Sint32 first, second;
        float expected;
    };
    // 0 takes the first value alone, 1 adds, 2 subtracts, 3 multiplies and 4 divides. Dividing by
    // 0 gives 0 and not infinity, and the unknown 9 acts like 0. The scale of 0.5 comes last, so 6
    // times 3 is drawn as 9.
    const sCase cases[] = {
        {0, 6, 3, 6}, {1, 6, 3, 9}, {2, 6, 3, 3},  {3, 6, 3, 18},
        {4, 6, 3, 2}, {4, 6, 0, 0}, {4, -6, 0, 0}, {9, 6, 3, 6},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "operation " << c.operation << ", " << c.first << " and " << c.second);
        history->ClearSeries(kResidents);
        history->ClearSeries(kJobs);
        Record(Day(2001, 1, 1), kResidents, c.first);
        Record(Day(2001, 1, 1), kJobs, c.second);
        sDefinition d;
        d.ids = {kResidents};
        d.seconds = {kJobs};
        d.operations = {c.operation};
        d.scales = {0.5f};
        Open(d);
        const std::vector<float>& values = Lines()->GetValues().at(0);
        ASSERT_FALSE(values.empty());
        EXPECT_FLOAT_EQ(values.back(), c.expected * 0.5f);
    }
}

TEST_F(GraphPanel, LogBarsKeepTheirBoundsAndNeedBoundsBeyondOne)
{
    struct sCase
    {
        Float32 max, min;
        Sint32 value;
        float expected;
    };
    // The expected height is the mean of the value and its logarithm stretched to the bound: for
    // 10 within 1000, ln 10 / ln 1000 is 1/3, so (10 + 333.333) / 2 = 171.6667. At the bound both
    // parts are 1000. Negative values mirror this with the lower bound.
    const sCase cases[] = {
        {1000, -1000, 1000, 1000},
        {1000, -1000, 10, 171.6667f},
        {1000, -1000, -1000, -1000},
        {1000, -1000, 0, 0},
        {1000, -1000, -10, -171.6667f},
        // ln 1 is 0: such bounds leave the value as it is.
        {1, -1000, 10, 10},
        {1000, -1, 10, 10},
        {0.5f, -0.5f, -10, -10},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " within " << c.min << " to " << c.max);
        history->ClearSeries(kResidents);
        Record(Day(2001, 1, 1), kResidents, c.value);
        sDefinition d;
        d.kind = 2;
        d.ids = {kResidents};
        // Operation 5 is the logarithmic one, which takes its range from the fixed bounds below.
        d.operations = {5};
        d.fixedMax = d.fixedMin = true;
        d.max = c.max;
        d.min = c.min;
        Open(d);
        ASSERT_NE(Bars(), nullptr);
        const auto& values = Bars()->GetValues();
        ASSERT_EQ(values.size(), 1u);
        ASSERT_EQ(values[0].size(), 1u);
        EXPECT_NEAR(values[0][0], c.expected, 0.01f);
        // A bound of 1 has the logarithm 0, and dividing by it would let an infinite value reach
        // the axis. One such bound is enough to turn the scaling off, even for a value on the
        // other side: 10 stays 10 within -1 to 1000.
        EXPECT_TRUE(std::isfinite(Chart()->GetAxisMax(1)));
    }
}

TEST_F(GraphPanel, BarGroupsPastSixteenAndShortColoursAreLeftOut)
{
    Record(Day(2001, 1, 1), kResidents, 5);
    Record(Day(2001, 1, 1), kJobs, 7);
    Record(Day(2001, 1, 1), kFactories, 9);
    sDefinition d;
    d.kind = 2;
    d.ids = {kResidents, kJobs, kFactories};
    // The series of jobs falls in group 16, one past the last of 0 to 15, and is left out.
    d.groups = {0, 16, 1};
    // The second group's colour lacks its last byte.
    d.groupColours = {0x10, 0x20, 0x30, 0x40, 0x50};
    Open(d);
    const auto& values = Bars()->GetValues();
    ASSERT_EQ(values.size(), 2u);
    // Rows are groups and columns are series, so group 1 has its 9 in the third column and zeros
    // for the other two series.
    EXPECT_EQ(values[0], (std::vector<float>{5, 0, 0}));
    EXPECT_EQ(values[1], (std::vector<float>{0, 0, 9}));
    const auto& styles = Bars()->GetStyles();
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0].fillColor, 0x102030u);
    // With two bytes of three the colour is not used, and the group gets a default fill.
    EXPECT_EQ(styles[1].fillColor, 0xaabbc3u);
    EXPECT_EQ(styles[1].frameColor, 0x677176u);
}

TEST_F(GraphPanel, CheckBoxesDropLinesAndAreRememberedByHistoryId)
{
    Record(Day(2001, 1, 1), kResidents, 5);
    Record(Day(2001, 1, 1), kJobs, 7);
    Record(Day(2001, 1, 1), kFactories, 9);
    sDefinition three;
    three.ids = {kResidents, kJobs, kFactories};
    three.colours = {0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff};
    Open(three);
    cKWRefPtr<cIKWWinBtn> box;
    ASSERT_TRUE(Chart()->GetChildByIDAs(kVYRGraphCheckBoxID + 1, kKWWinBtnIID, box.AsPPVoid()));
    EXPECT_TRUE(box->IsChecked());
    box->SetChecked(false);
    Click(kVYRGraphCheckBoxID + 1);
    // The rows still number three, but the shown series close up: factories moves to row 1 and
    // takes its blue along, and the last row is empty.
    ASSERT_EQ(Lines()->GetValues().size(), 3u);
    EXPECT_EQ(Lines()->GetValues()[0].back(), 5.0f);
    EXPECT_EQ(Lines()->GetValues()[1].back(), 9.0f);
    EXPECT_TRUE(Lines()->GetValues()[2].empty());
    EXPECT_EQ(Lines()->GetStyles()[1].color, 0x0000ffu);

    // Two series get no boxes; the choice comes back with a graph of the same series.
    sDefinition two;
    two.ids = {kJobs, kResidents};
    Open(two);
    EXPECT_FALSE(Chart()->GetChildByID(kVYRGraphCheckBoxID));
    // The jobs line is drawn here although its box was cleared: were it dropped, residents would
    // have moved up to row 0.
    EXPECT_EQ(Lines()->GetValues()[1].back(), 5.0f);
    sDefinition again = three;
    // Jobs stays at box 1 while the other two trade places, so row 0 now shows factories with 9
    // and row 1 residents with 5.
    again.ids = {kFactories, kJobs, kResidents};
    Open(again);
    ASSERT_TRUE(Chart()->GetChildByIDAs(kVYRGraphCheckBoxID + 1, kKWWinBtnIID, box.AsPPVoid()));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(Lines()->GetValues()[0].back(), 9.0f);
    EXPECT_EQ(Lines()->GetValues()[1].back(), 5.0f);
}

TEST_F(GraphPanel, MonthEndsRedrawOnlyWhileTheChartExists)
{
    Record(Day(2001, 1, 1), kResidents, 5);
    sDefinition d;
    d.ids = {kResidents};
    Open(d);
    // Ten days back lies before the newest point, which is at today minus four or later, so the
    // value shows there once redrawn. Recording alone does not change the chart.
    Record(driver.day - 10, kResidents, 12);
    EXPECT_EQ(Lines()->GetValues()[0].back(), 5.0f);
    MonthEnd();
    EXPECT_EQ(Lines()->GetValues()[0].back(), 12.0f);

    // Hiding takes the chart away, and a month end must not bring it back, neither in the panel
    // nor as a further child of the page.
    panel->Hide();
    EXPECT_EQ(panel->GetChart(), nullptr);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(Page()->IsVisible());
    MonthEnd();
    EXPECT_EQ(panel->GetChart(), nullptr);
    EXPECT_EQ(Page()->GetChildCount(), 5u);
}

// The data set's Money graph draws the money the budget simulator booked at its month's end in
// thousands, as its history keeps the funds: the funds, and the month's income and expense.
TEST_F(GraphPanel, TheMoneyGraphDrawsWhatTheBudgetBookedInThousands)
{
    const cKWRefPtr<cVYRBudgetSimulator> budget(new cVYRBudgetSimulator());
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = budget.get();
    cVYRDepartmentBudget* department = budget->GetOrCreateDepartmentBudget(0x100, 0x4a357b40);
    ASSERT_NE(department, nullptr);
    cVYRLineItem* item = department->CreateLineItem(0x101, false);
    ASSERT_NE(item, nullptr);
    item->SetIdealCost(1500);
    item->SetActualCost(1500);
    item->SetIncome(2500);
    budget->OnDepartmentFundingChanged(department);
    const auto book = [&](Uint32 day, Sint64 funds)
    {
        driver.day = day;
        budget->SetTotalFunds(funds);
        cKWRefPtr<cKWMessage> month = KWCreateMessage(kVYRMessageZurNewMonth);
        // The message goes straight to the budget and not through the server. The balance after
        // the second booking is 32788 + 2500 - 1500 = 33788.
        budget->DoMessage(month.get());
    };
    book(Day(2010, 5, 1), 95120);
    book(Day(2010, 6, 1), 32788);
    ASSERT_EQ(budget->GetTotalFunds(), 33788) << "the booking's balance";
    ASSERT_EQ(budget->GetLastMonthIncome(), 2500);
    ASSERT_EQ(budget->GetLastMonthExpense(), 1500);
    driver.day = Day(2010, 6, 20);
    panel->Show();
    panel->LoadGraph(DataSetDefinition("money.txt").get());
    ASSERT_NE(Lines(), nullptr);
    const auto& values = Lines()->GetValues();
    ASSERT_EQ(values.size(), 3u);
    // Within one thousand, so funds kept as whole thousands, 33 or 34, pass as well.
    EXPECT_NEAR(values[0].back(), 33.788f, 1.0f) << "the funds";
    EXPECT_FLOAT_EQ(values[1].back(), 2.5f) << "the month's income";
    EXPECT_FLOAT_EQ(values[2].back(), 1.5f) << "the month's expense";
    EXPECT_GT(Chart()->GetAxisMax(1), 33.788f) << "the axis reaches the funds";
    EXPECT_LT(Chart()->GetAxisMax(1), 1000.0f) << "the axis is of the money in thousands";
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = nullptr;
}

TEST_F(GraphPanel, PagesAndGraphButtons)
{
    panel->Show();
    cIKWWin* list = view->FindWindowByID(kVYRGraphListPageID);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(Page()->IsVisible());
    Click(kVYRGraphToListPageButtonID);
    EXPECT_TRUE(list->IsVisible());
    EXPECT_FALSE(Page()->IsVisible());
    EXPECT_FALSE(panel->IsOnGraphPage());
    Click(kVYRGraphSwapPageButtonID);
    EXPECT_TRUE(Page()->IsVisible());
    // A graph's button shows its page and lights both its buttons.
    Click(kVYRGraphToListPageButtonID);
    // The second set of buttons counts like the first: number 3 opens graph 3 and also lights
    // button 3 of the first set.
    Click(kVYRGraphSecondButtonID + 3);
    EXPECT_EQ(panel->GetGraphId(), 3u);
    EXPECT_TRUE(Page()->IsVisible());
    EXPECT_FALSE(list->IsVisible());
    cKWRefPtr<cIKWWinBtn> button;
    ASSERT_TRUE(window->FindWindowByIDAs(kVYRGraphButtonID + 3, kKWWinBtnIID, button.AsPPVoid()));
    EXPECT_TRUE(button->IsChecked());
    ASSERT_TRUE(window->FindWindowByIDAs(kVYRGraphButtonID + 14, kKWWinBtnIID, button.AsPPVoid()));
    EXPECT_FALSE(button->IsChecked());
    // The graph buttons of the window's group report to the panel window.
    EXPECT_EQ(button->GetWindow()->GetNotifyTarget(), window.get());
}

TEST_F(GraphPanel, AnActiveTutorialSwallowsTheCommandsItRefuses)
{
    cStartCity city;
    SetVYRCity(&city);
    cRefusingTutorial tutorial;
    gVYRCachedCitySubsystems[kVYRSubsystemTutorialSystem] = &tutorial;
    panel->Show();
    const KWWinMsg msg{kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRGraphToListPageButtonID, 0};
    // Called directly to see the result: true means the message is used up, although the page did
    // not change.
    EXPECT_TRUE(panel->HandleMsg(nullptr, const_cast<KWWinMsg*>(&msg)));
    EXPECT_EQ(tutorial.asked, 1);
    EXPECT_TRUE(panel->IsOnGraphPage());
    EXPECT_TRUE(Page()->IsVisible());
    gVYRCachedCitySubsystems[kVYRSubsystemTutorialSystem] = nullptr;
}

// Segments through the line routine on a surface of its own: what leaves the surface is cut at
// its edge rather than dropped, and the sanitizer sees any write past the surface's pixels.
TEST_F(GraphPanel, LineSegmentsAreClippedToTheSurface)
{
    struct sCase
    {
        const char* name;
        KWPoint from, to;
        Uint32 expected;
    };
    constexpr Sint32 kWidth = 40;
    constexpr Sint32 kHeight = 30;
    // Both ends are drawn: 5 to 20 makes 16 pixels. On the surface of 40 by 30, a line from 30 to
    // the right edge leaves 10 (30 to 39), and the upright one fills all 30 rows.
    const sCase cases[] = {
        {"inside", {5, 5}, {20, 5}, 16},
        {"leaving at the right", {30, 10}, {100, 10}, 10},
        {"crossing from top to bottom", {7, -50}, {7, 80}, 30},
        {"entirely outside", {-30, -5}, {-2, -40}, 0},
        {"far past both ends", {-100000, 3}, {100000, 3}, 40},
    };
    cKWRefPtr<cVYRGraphLineWindow> chart(
        new cVYRGraphLineWindow(manager.get(), manager->GetKeyboardState()));
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cKWBitmap> outer(new cKWBitmap);
        ASSERT_TRUE(outer->Create(kWidth, kHeight, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
        outer->Clear(0x000000, nullptr);
        // A line wholly outside also returns true, and the surface must be unlocked again in that
        // case too.
        EXPECT_TRUE(chart->DrawLine(outer.get(), c.from.x, c.from.y, c.to.x, c.to.y, 0xff0000, 1));
        EXPECT_FALSE(outer->IsLocked());
        Uint32 red = 0;
        // This format has no alpha, so the top byte is masked off before the comparison.
        for (Sint32 y = 0; y < kHeight; ++y)
            for (Sint32 x = 0; x < kWidth; ++x)
                red += (outer->GetPixel(Uint32(x), Uint32(y)) & 0xffffff) == 0xff0000;
        EXPECT_EQ(red, c.expected);
    }
    // On a surface with alpha the line is opaque, or the window behind the chart shows through.
    cKWRefPtr<cKWBitmap> alpha(new cKWBitmap);
    ASSERT_TRUE(alpha->Create(kWidth, kHeight, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    alpha->Clear(0, nullptr);
    // The first line lies inside and the second is cut at both sides, so the alpha is checked with
    // and without clipping.
    EXPECT_TRUE(chart->DrawLine(alpha.get(), 0, 0, 39, 20, 0x3f4967, 1));
    EXPECT_TRUE(chart->DrawLine(alpha.get(), -5, 4, 50, 4, 0x3f4967, 1));
    for (Sint32 x = 0; x < kWidth; ++x)
        EXPECT_EQ(alpha->GetPixel(Uint32(x), 4), 0xff3f4967u) << x;
    EXPECT_EQ(alpha->GetPixel(39, 20), 0xff3f4967u);
    chart->Shutdown();
}

} // namespace
