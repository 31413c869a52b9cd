// The demand indicator over real demands and the real message server: it adds up the watched
// demands, follows their demand-changed messages and draws its bar into a 120 x 60 screen.

#include "city/VYRCityGlobals.h"
#include "framework/cKWMessageServer.h"
#include "gameui/minimap/cVYRWinRCI.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/demand/cVYRDemand.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/simulation/DemandSimulatorStandIn.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/util/RectCompare.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{

// The demands by their key.
class cBarDemands final : public cDemandSimulatorStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetDemandModelID() const override { return 0; }
    // The two parts are simply added, so only their sum has to match a key of the map. A key
    // without a demand answers null, and the bar has to pass over it, as it does for 0x1030 in the
    // totals test.
    cIVYRDemand* GetDemand(Uint32 base, Uint32 offset) override
    {
        const auto found = demands.find(base + offset);
        return found == demands.end() ? nullptr : found->second.get();
    }
    void UpdateBuildingContribution(Uint32, const Float32*, const Float32*) override {}
    void GetWealthSplit(Float32 (&)[4], Uint32, Uint32) override {}
    Sint32 GetWorkforceFor(Uint32) override { return 0; }
    void GetDemandValues(std::map<Uint32, Sint32>&) override {}
    bool AddDemand(cIVYRDemand*) override { return false; }

    // Keyed by the demand's id plus kDemandKeyOffset. The reference held here keeps a demand alive
    // after Demand() has returned its bare pointer.
    std::map<Uint32, cKWRefPtr<cVYRDemand>> demands;
};

class cBarCity final : public cStartCity
{
public:
    // Only the demand simulator is answered from the member; the other subsystems come from the
    // base city. With the member null the city has no simulator, which the last test relies on.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemDemandSimulator ? demands : cStartCity::GetSubsystem(which);
    }
    cIVYRCitySubsystem* demands = nullptr;
};

class DemandBar : public cControlDrawWorld
{
protected:
    // The message server and the city with its simulator are in place before the bar is made, so
    // whatever the bar looks up while it is attached and shown can be found.
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        frameWork.AddSystemService(messages.get());
        messages->Init();
        city.demands = &demands;
        SetVYRCity(&city);
        bar = new cVYRWinRCI(&manager, manager.GetKeyboardState());
        // The bar is 50 high, so demand grows upwards from about row 25, and column 5, which
        // BarTop() reads, lies in the middle of its width of 10.
        bar->SetArea(0, 0, 10, 50);
        root->AddChild(bar.get());
        bar->Show();
        bar->SetBarColour(0xff00c800);
    }
    // Undone from the inside out: the bar is removed and released while the demands, the city and
    // the message server still exist. The demands are shut down before the map drops their
    // references, and the server goes after everything that may use it.
    void TearDown() override
    {
        root->RemoveChild(bar.get());
        bar.Reset();
        for (auto& [key, demand] : demands.demands)
            demand->Shutdown();
        demands.demands.clear();
        ClearVYRCity(&city);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        cControlDrawWorld::TearDown();
    }
    // A demand of the id under the simulator's key, with its limits and need.
    cVYRDemand* Demand(Uint32 id, Float32 limit, Float32 need)
    {
        // Use each id once in a test. A second demand under the same key takes the first one's
        // place in the map, and TearDown() then shuts down only the second.
        cKWRefPtr<cVYRDemand> demand(new cVYRDemand());
        demand->Init();
        demand->SetDemandID(id + cVYRWinRCI::kDemandKeyOffset);
        demand->SetUpperCap(limit);
        demand->SetLowerCap(-limit);
        // The need is set before Update(), and the tests that change a need later keep the same
        // order before they read the totals.
        demand->SetNeed(need);
        demand->Update(false);
        demands.demands[id + cVYRWinRCI::kDemandKeyOffset] = demand;
        return demand.get();
    }
    // The first row from the top that the bar covers in the window's middle column.
    Sint32 BarTop()
    {
        // Scans from the top edge downwards and compares the colour without its alpha, so
        // 0xff00c800 is looked for as 0x00c800. If no row matches, the answer is -1, which cannot
        // be mistaken for a row.
        for (Uint32 y = 0; y < 50; ++y)
            if (Pixel(5, y) == 0x00c800)
                return static_cast<Sint32>(y);
        return -1;
    }

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cBarDemands demands;
    cBarCity city;
    cKWRefPtr<cVYRWinRCI> bar;
};

} // namespace

// The bar's rectangle from the middle line, for both directions and both orientations, and for
// limits that have no logarithm.
TEST(DemandBarScale, BarGrowsFromTheMiddleHalfByLogarithmHalfByValue)
{
    struct sCase
    {
        const char* name;
        Sint32 width, height, value, low, high;
        KWRect bar;
    };
    // The length is half the logarithm's share and half the value's share of the limit. For 1 of 2
    // over a half of 50 that is (ln 1 / ln 2 + 1 / 2) / 2 = 0.25, or 12.5 rows, and the top edge
    // 37.5 is cut to 37. For 1 of 1000 the share is only 0.0005, yet one row is still drawn.
    const sCase cases[] = {
        {"the full limit reaches the top", 20, 100, 1000, -1000, 1000, {0, 0, 20, 50}},
        {"the full surplus reaches the bottom", 20, 100, -1000, -1000, 1000, {0, 51, 20, 101}},
        {"one unit of demand", 20, 100, 1, -1000, 1000, {0, 49, 20, 50}},
        {"a quarter of the way by value", 20, 100, 1, -2, 2, {0, 37, 20, 50}},
        {"across, demand fills rightwards from 51", 100, 20, 1000, -1000, 1000,
         {51, 0, 101, 20}},
        {"across, surplus fills leftwards up to 50", 100, 20, -1000, -1000, 1000, {0, 0, 50, 20}},
        {"no demand draws nothing", 20, 100, 0, -1000, 1000, {0, 0, 0, 0}},
        {"beyond the limit stops at the edge", 20, 100, 5000, -1000, 1000, {0, 0, 20, 50}},
        // No logarithm of a limit of 1 or less: the value alone, doubled, and at most the edge.
        {"an upper limit of 1", 20, 100, 5, -1000, 1, {0, 0, 20, 50}},
        {"no upper limit", 20, 100, 3, -1000, 0, {0, 0, 20, 50}},
        {"a lower limit of -1", 20, 100, -1, -1, 1000, {0, 51, 20, 101}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cVYRWinRCI::BarRect(c.width, c.height, c.value, c.low, c.high), c.bar);
    }
}

TEST_F(DemandBar, AddsUpTheWatchedDemandsAndFollowsTheirMessages)
{
    Demand(0x1010, 1000, 500);
    cVYRDemand* rising = Demand(0x1020, 500, 0);
    cVYRDemand* other = Demand(0x4200, 500, 0);
    // 0x1030 and 0 have no demand in the simulator and must add nothing: the limits stay at 1000 +
    // 500. 0x4200 exists there but is not in the list.
    const Uint32 ids[] = {0x1010, 0x1020, 0x1030, 0};
    ASSERT_TRUE(bar->SetDemandIds(ids, 4)) << "the totals changed";
    EXPECT_EQ(bar->GetTotalLow(), -1500);
    EXPECT_EQ(bar->GetTotalHigh(), 1500);
    EXPECT_EQ(bar->GetTotalValue(), 500);
    messages->ProcessQueue(100000);
    Frame();
    // 500 of 1500 over a half of 25: ln 500 / ln 1500 + 1 / 3 of it.
    EXPECT_EQ(BarTop(), 9);
    EXPECT_EQ(Pixel(5, 25), 0u) << "the bar ends at the middle line";

    rising->SetNeed(200);
    rising->Update(false);
    // If this unwatched demand were counted, the total would be 1000 instead of 500 + 200.
    other->SetNeed(300);
    other->Update(false);
    messages->ProcessQueue(100000);
    EXPECT_EQ(bar->GetTotalValue(), 700);
    // Without the clearing, BarTop() could find pixels left by the first frame instead of the new
    // bar.
    system->screen->Clear(0, nullptr);
    Frame();
    // From 500 to 700 of 1500 the logarithm's share rises from 0.85 to 0.90 and the value's from
    // 0.33 to 0.47, so the top moves up by only two rows.
    EXPECT_EQ(BarTop(), 7);

    cKWRefPtr<cIKWMessage> unwatched = KWCreateMessage(0x12345678);
    EXPECT_FALSE(bar->DoMessage(unwatched.get())) << "every message is answered false";
}

namespace
{

// The bar over a window that counts its invalidations.
class cCountingRCI final : public cVYRWinRCI
{
public:
    using cVYRWinRCI::cVYRWinRCI;
    void Invalidate() override
    {
        ++invalidations;
        // The base is still called, so counting does not change how the bar behaves.
        cVYRWinRCI::Invalidate();
    }
    int invalidations = 0;
};

} // namespace

// Each demand's limits and value are cut to whole units as they are added, not their sum; the
// bar is redrawn only when a watched demand's message changes the totals.
TEST_F(DemandBar, TotalsAreCutAtEachAdditionAndOnlyAChangeRedraws)
{
    // This bar is not put under the root window; its messages are handed to it directly by the
    // lambda below.
    cKWRefPtr<cCountingRCI> counting(new cCountingRCI(&manager, manager.GetKeyboardState()));
    counting->Init();
    Demand(0x1010, 10.6f, 5.7f);
    cVYRDemand* second = Demand(0x1020, 10.6f, 5.7f);
    Demand(0x1030, 10.6f, 5.7f);
    const Uint32 ids[] = {0x1010, 0x1020, 0x1030};
    ASSERT_TRUE(counting->SetDemandIds(ids, 3));
    // Each 10.6 is cut to 10 before the next is added, so three make 30. The lower limits are cut
    // towards zero as well: three times -10 is -30, where rounding down would give -33.
    EXPECT_EQ(counting->GetTotalHigh(), 30) << "31.8 summed first";
    EXPECT_EQ(counting->GetTotalLow(), -30);
    EXPECT_EQ(counting->GetTotalValue(), 15) << "17.1 summed first";
    messages->ProcessQueue(100000);
    // The count starts only after the setup's messages have run, so the checks below see just the
    // redraws caused by the lambda.
    counting->invalidations = 0;

    const auto tell = [&](Uint32 id)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kMsgTypeDemandChanged);
        // Data word 1 carries the demand's full key, offset included, and not the bare id given to
        // SetDemandIds().
        message->SetData(1, id);
        counting->DoMessage(message.get());
    };
    tell(0x1020 + cVYRWinRCI::kDemandKeyOffset);
    EXPECT_EQ(counting->invalidations, 0) << "nothing changed";
    second->SetNeed(8.2f);
    second->Update(false);
    // The second demand has already changed here, so a bar that added up again on any demand's
    // message would redraw now.
    tell(0x4200 + cVYRWinRCI::kDemandKeyOffset);
    EXPECT_EQ(counting->invalidations, 0) << "an unwatched demand";
    tell(0x1020 + cVYRWinRCI::kDemandKeyOffset);
    EXPECT_EQ(counting->invalidations, 1);
    // 5 + 8 + 5, as 8.2 is cut to 8.
    EXPECT_EQ(counting->GetTotalValue(), 18);
    tell(0x1020);
    EXPECT_EQ(counting->invalidations, 1) << "the same totals again";
    counting->Shutdown();
}

TEST_F(DemandBar, KeepsSixteenIdsAndNeedsADemandSimulator)
{
    std::vector<Uint32> ids(20);
    for (Uint32 i = 0; i < 20; ++i)
        ids[i] = 0x1000 + i;
    // Index 15 is the sixteenth id and the last one kept, index 16 the first one dropped. Both
    // demands need 50, so a total of 100 would show that the dropped one was counted.
    Demand(0x1000 + 15, 100, 50);
    Demand(0x1000 + 16, 100, 50);
    bar->SetDemandIds(ids.data(), 20);
    EXPECT_EQ(bar->GetDemandCount(), 16);
    EXPECT_EQ(bar->GetTotalValue(), 50) << "the seventeenth id is not watched";

    city.demands = nullptr;
    const Uint32 one = 0x1000 + 16;
    EXPECT_FALSE(bar->SetDemandIds(&one, 1));
    EXPECT_EQ(bar->GetTotalValue(), 50) << "the totals stay without a simulator";
}
