#include "app/cIVYRAnimationTickManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/tools/cVYRTerrainBrushTool.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "terrain/cITRNCellOverlay.h"
#include "tests/city/StandIn.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "tests/simulation/cTestBudgetSimulator.h"
#include "tests/terrain/TerrainShapingFixture.h"
#include "tests/util/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr Uint32 kRaiseBrush = 0x5151;
constexpr Uint32 kRaiseShape = 0x77;

// A view over the ground: pixel (x, y) is the world point (x, 0, y); off the map for negative
// pixels, where only the plane at a height is met.
class cBrushView final : public cView3DWinDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The view is a member of the fixture, so references are not counted and a release never
    // deletes it.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool PickWorldPoint(Sint32 x, Sint32 y, Float32 (&point)[3], Uint32) override
    {
        point[0] = static_cast<Float32>(x);
        point[1] = 0.0f;
        point[2] = static_cast<Float32>(y);
        // The point is filled in even when the pick fails, so a caller has to go by the result.
        // Pixels beyond the far edges still count as hits.
        return x >= 0 && y >= 0;
    }
    bool PickAtHeight(Sint32 x, Sint32 y, Float32 height, Float32 (&point)[3]) override
    {
        point[0] = static_cast<Float32>(x);
        point[1] = height;
        point[2] = static_cast<Float32>(y);
        // Never fails, which gives a running stroke a point to follow where PickWorldPoint has
        // none.
        return true;
    }
    cVYRViewInputControl* GetCurrentInputControl() const override { return current; }
    bool PopInputControl(bool) override { return false; }
    Uint32 GetCameraRotation() const override { return 0; }
    void StopKeyScroll() override { ++keyScrollStops; }
    void ShowCostLabel(Uint32 amount, Uint32 cost) override { labels.push_back({amount, cost}); }
    void FreezeCostLabel(bool on) override { freezes.push_back(on); }

    cVYRViewInputControl* current = nullptr;
    int keyScrollStops = 0;
    std::vector<std::pair<Uint32, Uint32>> labels;
    std::vector<bool> freezes;
};

class cBrushBudget final : public cStandIn<cTestBudgetSimulator>
{
public:
    Sint64 GetTotalFunds() const override { return funds; }
    bool SpendFunds(Sint64 amount) override
    {
        // Funds never drop below zero here. The refuse switch turns down a payment the funds would
        // cover, which keeps a refused payment apart from an empty budget.
        if (refuse || amount > funds)
            return false;
        funds -= amount;
        spent.push_back(amount);
        return true;
    }
    Sint64 funds = 1000;
    bool refuse = false;
    std::vector<Sint64> spent;
};

class TerrainBrushTool : public cTerrainShapingTest
{
protected:
    void SetUp() override
    {
        cTerrainShapingTest::SetUp();
        StartTerrain(8);
        Flat(50.0f);
        // One pixel 10 above neutral over the whole footprint: each application at strength
        // 1 raises the covered ground by 10 x the entry's strength of 0.5.
        Shape(kRaiseShape, 1, 1, {138});
        // The pixel 138 lies 10 above 128, and 10 x 0.5 is 5, so one application at strength 1
        // takes the flat ground from 50 to 55.
        AddBrush(kRaiseBrush, kTRNBrushRaiseLower, 40.0f, 0.5f, kRaiseShape, 128);
        TRNGetBrushTable()[kRaiseBrush].cost = 10;
        // This and the cached view are plain pointers to fixture members; TearDown has to clear
        // them before those members go away.
        gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = &budget;
        VYRSetCachedView3DWin(&view);
        cVYRTerrainBrushTool::ForgetTunables();
    }
    void TearDown() override
    {
        // Shutting down first ends a stroke that a failed test left running, while the view, the
        // budget and the terrain can still be reached.
        if (tool)
            tool->Shutdown();
        tool.Reset();
        view.current = nullptr;
        VYRSetCachedView3DWin(nullptr);
        gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = nullptr;
        cVYRTerrainBrushTool::ForgetTunables();
        cTerrainShapingTest::TearDown();
    }
    // Replaces the tool of an earlier call after shutting it down, so a test looping over cases
    // begins each one with default strength and size and nothing spent.
    cVYRTerrainBrushTool& Start(bool free = false)
    {
        if (tool)
            tool->Shutdown();
        tool = new cVYRTerrainBrushTool(kRaiseBrush, free);
        // Set before any input is sent, because the tool takes its keys only while it is the
        // view's current control.
        view.current = tool.get();
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    // Goes straight to the tool's message target, so a test decides exactly how many ticks the
    // tool has seen.
    void SendTick()
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAnimationTick);
        tool->GetMessageTarget()->DoMessage(message.get());
    }
    // The ground at the middle of the map, where every stroke of these tests starts.
    Float32 Middle() const { return Altitude(4, 4); }
    // A pixel equals a world unit in this view and cells are 16 units wide, so 64 is vertex 4, the
    // one Middle() reads.
    static constexpr Sint32 kMiddle = 64;

    cFakeClock clock;
    cBrushView view;
    cBrushBudget budget;
    cKWRefPtr<cVYRTerrainBrushTool> tool;
};

} // namespace

TEST_F(TerrainBrushTool, LaterApplicationsScaleWithTheTimeSinceTheLastUpToTwice)
{
    cVYRTerrainBrushTool& t = Start(true);
    ASSERT_TRUE(t.OnMouseDown(kMiddle, kMiddle, 0x10));
    ASSERT_TRUE(t.IsStroking());
    EXPECT_FLOAT_EQ(Middle(), 55.0f) << "the press applies once, unscaled";
    EXPECT_EQ(view.keyScrollStops, 1);

    struct sStep
    {
        const char* what;
        Uint64 waitMs;
        // A full interval of 100 ms is worth 5: 50 ms gives 2.5, 150 ms gives 7.5, and 5000 ms is
        // capped at two intervals, 10.
        Float32 rise;
    };
    // Ten applications a second: 50 ms earns half the strength, 150 ms one and a half, a
    // long rest no more than twice.
    const sStep steps[] = {
        {"half an interval", 50, 2.5f},
        {"one and a half", 150, 7.5f},
        {"a long rest", 5000, 10.0f},
    };
    for (const sStep& s : steps)
    {
        const Float32 before = Middle();
        // The clock moves before the ticks, so all three see the same time. The strength comes
        // from the time since the last application, not from the number of ticks.
        clock.AdvanceMilliseconds(s.waitMs);
        SendTick();
        SendTick();
        EXPECT_FLOAT_EQ(Middle(), before) << s.what << ": two ticks do nothing";
        SendTick();
        EXPECT_NEAR(Middle() - before, s.rise, 1e-3f) << s.what;
    }
    EXPECT_FLOAT_EQ(t.GetStrength(), 1.0f) << "the scaling is for one application only";
    EXPECT_TRUE(t.OnMouseUp(kMiddle, kMiddle, 0));
    EXPECT_FALSE(t.IsStroking());
    // Three ticks would be enough for another application if the stroke were still running.
    SendTick();
    SendTick();
    SendTick();
    // The sum of all the applications: 55 from the press, then 2.5, 7.5 and 10.
    EXPECT_NEAR(Middle(), 75.0f, 1e-3f) << "no stroke, no application";
}

TEST_F(TerrainBrushTool, AMoveAppliesAlongThePathOncePerTick)
{
    cVYRTerrainBrushTool& t = Start(true);
    ASSERT_TRUE(t.OnMouseDown(16, 64, 0x10));
    // Vertex 7 is at x = 112, 96 units from the press at 16 and out of its reach, so any later
    // rise there comes from a move.
    const Float32 far = Altitude(7, 4);
    EXPECT_FLOAT_EQ(far, 50.0f);
    clock.AdvanceMilliseconds(100);
    // A move applies by itself; no tick has been sent yet.
    EXPECT_TRUE(t.OnMouseMove(112, 64, 0x10));
    EXPECT_GT(Altitude(7, 4), far) << "the segment to the new point is applied";
    const Float32 after = Altitude(7, 4);
    clock.AdvanceMilliseconds(100);
    EXPECT_TRUE(t.OnMouseMove(112, 100, 0x10));
    EXPECT_FLOAT_EQ(Altitude(7, 4), after) << "a second move before the tick is held back";
    // The move held back is not kept for later either.
    EXPECT_EQ(t.GetQueueLength(), 0u);
    // One tick is enough to let the next move through, while a resting pointer needs three for an
    // application.
    SendTick();
    EXPECT_TRUE(t.OnMouseMove(112, 64, 0x10));
    EXPECT_GT(Altitude(7, 4), after) << "after the tick the pointer moves the brush again";
}

TEST_F(TerrainBrushTool, ChargesEachApplicationAndRefusesAStrokeWithoutFunds)
{
    struct sCase
    {
        const char* what;
        bool free;
        Sint64 funds;
        bool refuse;
        // 0x10 alone is a plain press; the cases add 0x01 for shift and 0x02 for control.
        Uint32 flags;
        bool stroke;
        Sint64 charged;
        // 50 plus 5 times the strength: 55 at 1, 51.25 at control's 0.25 and 70 at shift's 4. A
        // refused payment leaves the ground at 50 although the stroke has begun.
        Float32 ground;
    };
    // A brush costing 10: at the control strength of 0.25 an application costs 2.5, charged 3.
    const sCase cases[] = {
        {"full strength", false, 1000, false, 0x10, true, 10, 55.0f},
        {"control held", false, 1000, false, 0x12, true, 3, 51.25f},
        {"shift held", false, 1000, false, 0x11, true, 40, 70.0f},
        {"no funds", false, 0, false, 0x10, false, 0, 50.0f},
        {"in debt", false, -5, false, 0x10, false, 0, 50.0f},
        {"the budget refuses", false, 1000, true, 0x10, true, 0, 50.0f},
        {"free without funds", true, 0, false, 0x10, true, 0, 55.0f},
    };
    for (const sCase& c : cases)
    {
        // The terrain outlives each case, so the ground raised by the one before is levelled
        // again.
        Flat(50.0f);
        budget.funds = c.funds;
        budget.refuse = c.refuse;
        budget.spent.clear();
        view.labels.clear();
        view.freezes.clear();
        cVYRTerrainBrushTool& t = Start(c.free);
        // The press is taken even when no stroke starts, as with no funds.
        EXPECT_TRUE(t.OnMouseDown(kMiddle, kMiddle, c.flags)) << c.what;
        EXPECT_EQ(t.IsStroking(), c.stroke) << c.what;
        EXPECT_NEAR(Middle(), c.ground, 1e-3f) << c.what;
        EXPECT_EQ(t.GetSpent(), c.charged) << c.what;
        EXPECT_EQ(budget.funds, c.funds - c.charged) << c.what;
        if (c.free || !c.stroke)
            EXPECT_TRUE(view.labels.empty()) << c.what;
        else
        {
            ASSERT_EQ(view.labels.size(), 1u) << c.what;
            // A refused payment still shows its price of 10 although nothing is charged; otherwise
            // the label shows what was paid.
            const Uint32 price = c.refuse ? 10 : static_cast<Uint32>(c.charged);
            EXPECT_EQ(view.labels[0], (std::pair<Uint32, Uint32>{price, price})) << c.what;
        }
        if (c.stroke)
        {
            // The stroke goes on after a refused payment; the release leaves the spent cost.
            clock.AdvanceMilliseconds(100);
            // The 100 ms just passed are one whole interval, so the third tick applies at the same
            // strength and price as the press.
            SendTick();
            SendTick();
            SendTick();
            EXPECT_TRUE(t.OnMouseUp(kMiddle, kMiddle, 0)) << c.what;
            // Each application is rounded up by itself: with control held, two cost 3 + 3 = 6 and
            // not 5.
            EXPECT_EQ(t.GetSpent(), 2 * c.charged) << c.what;
            // The release freezes the label exactly once, even for a free brush that never showed
            // one.
            EXPECT_EQ(view.freezes, std::vector<bool>{true}) << c.what;
        }
    }
}

TEST_F(TerrainBrushTool, ShiftedKeysSetTheStrengthAndSize)
{
    struct sCase
    {
        Uint32 key;
        bool taken;
        Float32 strength, size;
    };
    // Codes from 0x70 to 0x79 set the strength, 0.1 at the first and 1.0 at the last. Digits set
    // the size in tenths, 0x35 giving 0.5, with 0x30 standing for the full 1.0. 0x7a lies just
    // past the first range and is refused.
    const sCase cases[] = {
        {0x70, true, 0.1f, 1.0f},  {0x79, true, 1.0f, 1.0f}, {0x30, true, 1.0f, 1.0f},
        {0x31, true, 1.0f, 0.1f},  {0x35, true, 1.0f, 0.5f}, {0x7a, false, 1.0f, 1.0f},
        {0x41, false, 1.0f, 1.0f},
    };
    for (const sCase& c : cases)
    {
        cVYRTerrainBrushTool& t = Start(true);
        EXPECT_FALSE(t.OnKeyDown(c.key, 0)) << std::hex << c.key << " without shift";
        EXPECT_EQ(t.OnKeyDown(c.key, 0x01), c.taken) << std::hex << c.key;
        EXPECT_FLOAT_EQ(t.GetStrength(), c.strength) << std::hex << c.key;
        EXPECT_FLOAT_EQ(t.GetSize(), c.size) << std::hex << c.key;
        // A press starts from the set values.
        t.OnMouseDown(kMiddle, kMiddle, 0x10);
        EXPECT_FLOAT_EQ(t.GetStrength(), c.strength) << std::hex << c.key;
        t.OnMouseUp(kMiddle, kMiddle, 0);
    }
    // The first row took this same key with shift, so the refusal can only come from the tool no
    // longer being current.
    view.current = nullptr;
    EXPECT_FALSE(tool->OnKeyDown(0x70, 0x01)) << "only while current";
}

TEST_F(TerrainBrushTool, EveryEndOfAStrokeRestoresTheCellOverlayFlag)
{
    cITRNCellOverlay* overlay = terrain->GetCellOverlay();
    ASSERT_NE(overlay, nullptr);
    // SetHighlightFlag returns the previous value, so the flag is read by setting it and then
    // putting the old value back.
    const auto flag = [overlay]
    {
        const bool now = overlay->SetHighlightFlag(true);
        overlay->SetHighlightFlag(now);
        return now;
    };
    for (const bool byShutdown : {false, true})
    {
        // Set on beforehand, so that a flag left off by the stroke cannot pass for a restored one.
        overlay->SetHighlightFlag(true);
        cVYRTerrainBrushTool& t = Start(true);
        t.OnMouseDown(kMiddle, kMiddle, 0x10);
        EXPECT_FALSE(flag()) << "off while stroking";
        if (byShutdown)
            t.Shutdown();
        else
            t.OnMouseUp(kMiddle, kMiddle, 0);
        EXPECT_TRUE(flag()) << (byShutdown ? "shut down" : "released");
        EXPECT_FALSE(t.IsStroking());
    }
}

TEST_F(TerrainBrushTool, OffTheGroundTheStrokeKeepsToItsStartingHeight)
{
    cVYRTerrainBrushTool& t = Start(true);
    EXPECT_TRUE(t.OnMouseDown(-10, -10, 0x10)) << "a press off the ground is taken";
    EXPECT_FALSE(t.IsStroking());
    ASSERT_TRUE(t.OnMouseDown(kMiddle, kMiddle, 0x10));
    // Read after the press, so only the later tick and move can account for a rise. The vertex is
    // at x = 16, on the way from the press at 64 to the map's edge.
    const Float32 edge = Altitude(1, 4);
    clock.AdvanceMilliseconds(100);
    SendTick();
    // Off the map the brush follows the plane at the stroke's height, held inside the map.
    EXPECT_TRUE(t.OnMouseMove(-40, 64, 0x10));
    EXPECT_GT(Altitude(1, 4), edge) << "applied at the map's edge";
}

TEST_F(TerrainBrushTool, TunablesAreReadOnceAndBadValuesKeepTheirDefaults)
{
    cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
    // The tool finds its exemplar through the framework's services, so the manager has to be
    // registered before the tunables are read.
    frameWork.AddSystemService(resources);
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    const cKWPersistResourceKey key(0x6534284a, 0x88cd66e9, 1);
    exemplar->SetKey(key);
    ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
    cIKWPropertyHolder* set = exemplar->GetPropertySet();
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    // Good and bad values alternate, which shows that one bad property does not spoil the others.
    SetPropertyUint32(set, 0x69db8d00, 7);
    SetPropertyFloat32(set, 0x69db8d01, nan);
    SetPropertyFloat32(set, 0x69db8d02, 0.5f);
    SetPropertyFloat32(set, 0x69db8d03, inf);
    SetPropertyFloat32(set, 0x69db8d04, -2.0f);
    SetPropertyFloat32(set, 0x69db8d05, 0.5f);
    cVYRTerrainBrushTool::ForgetTunables();
    // A reference to the shared values, so the checks on it come before the next ForgetTunables.
    const sVYRTerrainBrushTunables& read = cVYRTerrainBrushTool::GetTunables();
    EXPECT_EQ(read.batchSize, 7u);
    EXPECT_FLOAT_EQ(read.controlStrength, 0.25f) << "NaN";
    EXPECT_FLOAT_EQ(read.controlSize, 0.5f);
    EXPECT_FLOAT_EQ(read.shiftStrength, 4.0f) << "infinite";
    EXPECT_FLOAT_EQ(read.shiftSize, 1.0f) << "negative";
    // The property holds seconds between applications and the rate is its reciprocal: 1 / 0.5 = 2.
    EXPECT_FLOAT_EQ(read.rate, 2.0f) << "one application every half second";

    SetPropertyFloat32(set, 0x69db8d02, 0.75f);
    EXPECT_FLOAT_EQ(cVYRTerrainBrushTool::GetTunables().controlSize, 0.5f) << "read once";
    // Zero and infinity are turned down as well: their reciprocals would be an infinite rate and a
    // rate of zero. Each falls back to ten a second.
    for (const Float32 interval : {nan, -1.0f, 0.0f, inf})
    {
        SetPropertyFloat32(set, 0x69db8d05, interval);
        cVYRTerrainBrushTool::ForgetTunables();
        EXPECT_FLOAT_EQ(cVYRTerrainBrushTool::GetTunables().rate, 10.0f) << interval;
    }
    // Keeps the values of this exemplar from reaching later tests.
    cVYRTerrainBrushTool::ForgetTunables();
    frameWork.RemoveSystemService(resources);
}

TEST(TerrainBrushToolCost, TheChargeRoundsUpAndSaturatesIn64Bits)
{
    constexpr Sint64 top = std::numeric_limits<Sint64>::max();
    constexpr Sint64 bottom = std::numeric_limits<Sint64>::min();
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    struct sCase
    {
        Sint64 cost;
        Float32 strength;
        Sint64 charged;
    };
    // Products round up, NaN charges nothing, and results too large for 64 bits stop at the limit
    // on their side. Since top is odd, half of it ends in .5 and rounds up to top / 2 + 1.
    const sCase cases[] = {
        {10, 0.25f, 3},     {10, 1.0f, 10},   {10, 2.0f, 20},
        {7, 0.0f, 0},       {10, nan, 0},     {10, inf, top},
        {-10, inf, bottom}, {top, 2.0f, top}, {top, 0.5f, top / 2 + 1},
        {1, 1e30f, top},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(cVYRTerrainBrushTool::ApplicationCost(c.cost, c.strength), c.charged)
            << c.cost << " x " << c.strength;
}
