/*
 * Drives the intersection placement control and the network draw control through their mouse, key
 * and message handlers, then checks what the fake view shows, what the tools were asked and what
 * the budget paid. The fixture puts its own manager into the city's subsystem table; that manager
 * makes logging tools, and a tool hands out a logging controller. Tools and controller write to
 * one shared log, so the order of calls across objects can be compared. The intersection tests
 * swap the city's fit checks for a table of successful tries. Rules go into a global map before a
 * control is made, and a control needs its window and Init before events reach it.
 */
#include "city/VYRViewMessages.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cKWMessage.h"
#include "networks/placement/cIVYRNetworkView.h"
#include "networks/placement/cVYRIntersectionPlacementControl.h"
#include "networks/placement/cVYRNetworkDrawControl.h"
#include "networks/rules/IntersectionRule.h"
#include "tests/networks/NetworkEffectStandIns.h"
#include "tests/networks/RecordingNetworkManager.h"
#include "tests/networks/TestCityView.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

// A controller that writes what it is asked into the log and answers as the test sets.
class cTestController : public cTestCounted<cIVYRNetworkView>
{
public:
    // The log is held by reference and belongs to the fixture, which therefore has to outlive the
    // controller.
    explicit cTestController(std::vector<std::string>& log) : mLog(log) {}
    bool Shutdown() override
    {
        mLog.push_back("controller end");
        return true;
    }
    // Differs from the 0x101 that the cursor field starts with, so the draw test can tell cursor
    // choice 0 from choice 1.
    Uint32 GetRuleWord2() const override { return 0x100; }
    Uint32 GetRuleWord5() const override { return cursor; }
    // Only the first extent carries the footprint. With 3 in it, the draw test expects an outline
    // three cells wide.
    void GetExtents(Uint32& a, Uint32& b) const override
    {
        a = footprint;
        b = 0;
    }
    void Activate() override { mLog.push_back("controller start"); }
    void Deactivate() override { mLog.push_back("controller stop"); }
    // Logs the coordinates as they arrive, which shows that the control passes positions and not
    // cell indexes: a press at cell 10 is logged as "down 168,168".
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32) override
    {
        mLog.push_back("down " + std::to_string(x) + "," + std::to_string(y));
        dragging = true;
        return true;
    }
    bool OnMouseUp(Sint32, Sint32, Uint32) override
    {
        mLog.push_back("up");
        dragging = false;
        return true;
    }
    bool OnMouseMove(Sint32, Sint32, Uint32) override
    {
        mLog.push_back("move");
        return consumesMoves;
    }
    void Cancel() override
    {
        mLog.push_back("cancel");
        dragging = false;
    }
    // Reports the flag that a press sets and a release or Cancel clears. One test also sets the
    // flag by hand to stand for a drag that began without a press.
    bool IsDragging() const override { return dragging; }
    Uint32 GetRuleWord6() const override { return cursorBase; }
    Sint32 GetDragDirection() const override { return direction; }
    // Logs whether the view is being set or taken away, so the shutdown order can be checked. The
    // pointer is stored without taking a reference.
    void SetView(cIVYRView3DWin* to) override
    {
        view = to;
        mLog.push_back(to ? "controller view" : "controller no view");
    }

    Uint32 cursor = 0x101;
    Uint32 footprint = 1;
    bool dragging = false;
    bool consumesMoves = true;
    // While these two keep their defaults the draw test sees the plain cursor 0x101 during a drag;
    // with base 0x200 and direction 3 it sees 0x203 instead.
    Uint32 cursorBase = 0;
    Sint32 direction = -1;
    cIVYRView3DWin* view = nullptr;

private:
    std::vector<std::string>& mLog;
};

// A recording tool that hands out the test controller, and answers a cost and a failure.
class cControllerTool : public cRecordingTool
{
public:
    cControllerTool(Uint32 toolType, std::vector<std::string>& log, cTestController*& made)
        : cRecordingTool(toolType, log), mMade(made), mToolLog(log)
    {
    }
    // The reference taken here goes to the caller through the out pointer. The fixture's pointer
    // is set to the same object but holds no reference, so a test may use it only while the
    // control still keeps the controller.
    bool CreateNetworkView(cIVYRNetworkView** out) override
    {
        mMade = new cTestController(mToolLog);
        mMade->AddRef();
        *out = mMade;
        return true;
    }
    void Reset() override { mToolLog.push_back(Name() + " reset"); }
    Uint32 EstimateCost() override { return cost; }
    // One string drives both answers: an empty one means there is no failure, and any other text
    // is both the reason and the proof that there is one.
    bool HasFailureReason() const override { return !failure.empty(); }
    void GetFailureReasonText(cIKWString& out) override { out.FromChar(failure.c_str()); }

    Uint32 cost = 0;
    std::string failure;

private:
    cTestController*& mMade;
    std::vector<std::string>& mToolLog;
};

// Replaces just the tool factory of the real manager, so creating, finding and shutting down tools
// still runs the manager's own code. Whatever casts its tools to cControllerTool depends on this
// factory making no other kind.
class cControllerManager : public cVYRNetworkManager
{
public:
    cControllerManager(std::vector<std::string>& log, cTestController*& made)
        : mLog(log), mMade(made)
    {
    }

protected:
    cIVYRNetworkPlacementTool* _MakeTool(Uint32 type) override
    {
        return new cControllerTool(type, mLog, mMade);
    }

private:
    std::vector<std::string>& mLog;
    cTestController*& mMade;
};

class NetworkInputControl : public cRecordingNetworkManagerTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the lines below already write to testCity.
        cRecordingNetworkManagerTest::SetUp();
        manager = new cControllerManager(toolLog, controller);
        testCity->subsystems[kVYRSubsystemNetworkManager] =
            static_cast<cIVYRNetworkManager*>(manager.get());
        testCity->subsystems[kVYRSubsystemEffectsManager] = &effects;
        // Has to follow the changes to the subsystem table and precede the manager's Init, so that
        // code reading the cached subsystems meets the new entries.
        CacheCitySubsystems();
        manager->Init();
        // Chosen between the prices used below: 250 can be paid and 5000 cannot.
        budget.funds = 1000;
    }
    // Undoes SetUp before the base cleans up: the manager is shut down and released, the base
    // fixture's manager goes back into its slot, and the effects slot is emptied because the
    // effects object dies with this fixture. The cache is refreshed last, so that the base's
    // TearDown does not meet the old entries.
    void TearDown() override
    {
        manager->Shutdown();
        manager.Reset();
        // Erasing an id that a test has already removed, or that was added twice, does nothing, so
        // the list may hold stale and repeated ids.
        for (Uint32 id : addedRules)
            gIntersectionRules.erase(id);
        testCity->subsystems[kVYRSubsystemNetworkManager] =
            static_cast<cIVYRNetworkManager*>(networks.get());
        testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
        CacheCitySubsystems();
        cRecordingNetworkManagerTest::TearDown();
    }
    // A rule on the rotation ring and the type ring the test gives.
    void AddRule(Uint32 id, Uint32 nextRotation, Uint32 prevRotation, const std::string& effect,
                 Sint32 handleX = 0, Sint32 handleZ = 0)
    {
        IntersectionRule rule;
        rule.id = id;
        rule.nextRotation = nextRotation;
        rule.prevRotation = prevRotation;
        // The type ring closes on the rule itself, so only the rotation ring links different
        // rules. A test that needs type steps changes these links in the map afterwards.
        rule.nextType = rule.prevType = id;
        rule.previewEffect = effect;
        rule.handleX = handleX;
        rule.handleZ = handleZ;
        // Each rule gets its own text key, such as 0x7e5d5002 for rule 2. The tests expect the
        // tooltip to fall back to kMissingText for these keys.
        rule.placeQueryText = 0x7e5d5000 + id;
        rule.pieces.push_back({0x4b00, 1, 0, 2.0f, 0.0f});
        // The map holds a copy, so later changes must go through gIntersectionRules. Adding an id
        // that is already there overwrites its rule.
        gIntersectionRules[id] = rule;
        addedRules.push_back(id);
    }
    // Returns the Highway tool, the one the intersection control also works with, so a cost or
    // failure set here is what the control reads. The cast holds because the manager makes only
    // cControllerTool objects.
    cControllerTool& IntersectionTool()
    {
        return *static_cast<cControllerTool*>(manager->GetNetworkTool(kVYRNetworkHighway, false));
    }
    // The screen position of a cell's middle: the test view's screen is the world's x and z.
    static Sint32 At(Sint32 cell) { return cell * 16 + 8; }

    cKWRefPtr<cControllerManager> manager;
    // Null until a draw control's tool makes its controller; it does not own the object.
    cTestController* controller = nullptr;
    cTestEffects effects;
    cTestCityView view;
    std::vector<Uint32> addedRules;
};

// The rule tests answer from the test's table of successful tries.
class cTestIntersectionControl : public cVYRIntersectionPlacementControl
{
public:
    using cVYRIntersectionPlacementControl::cVYRIntersectionPlacementControl;

    // Keeps the grid limits but ignores what stands in the city. Clearing the fits flag rejects
    // every rule at every cell, which stands for a rule that has no valid place at all.
    bool RuleFitsCity(const IntersectionRule& rule, Sint32 x, Sint32 z, Sint32 cellsX,
                      Sint32 cellsZ) const override
    {
        return fits && x >= 0 && z >= 0 && x < cellsX && z < cellsZ && rule.id != 0;
    }
    // Records each attempt in order. A trial succeeds only if its rule and cell are listed, while
    // a real build always succeeds, so the click tests need no extra entries.
    bool TryRule(cIVYRNetworkPlacementTool&, Sint32 x, Sint32 z, Uint32 ruleId, bool build) override
    {
        tried.push_back({ruleId, static_cast<Uint32>(x), static_cast<Uint32>(z), build});
        return build || succeeds.count({ruleId, x, z});
    }
    void PlaySound(Uint32 soundId) override { sounds.push_back(soundId); }

    bool fits = true;
    // Keys are rule id, x, z in that order. Left empty, the set makes every trial fail.
    std::set<std::tuple<Uint32, Sint32, Sint32>> succeeds;
    std::vector<std::tuple<Uint32, Uint32, Uint32, bool>> tried;
    std::vector<Uint32> sounds;
};

// Sets the window and makes the control current before Init, since keys are ignored by a control
// that is not current. The view keeps only a raw pointer, so the caller must hold the returned
// reference while events are sent. EXPECT is used because ASSERT macros need a function that
// returns void.
cKWRefPtr<cTestIntersectionControl> _MakeIntersectionControl(cTestCityView& view, Uint32 ruleId)
{
    cKWRefPtr<cTestIntersectionControl> control(new cTestIntersectionControl(ruleId));
    control->SetCursorWindow(&view);
    view.current = control.get();
    EXPECT_TRUE(control->Init());
    return control;
}

class cTestDrawControl : public cVYRNetworkDrawControl
{
public:
    using cVYRNetworkDrawControl::cVYRNetworkDrawControl;
    // Answers from a flag instead of the real mouse, so a test can claim the button is held when
    // the control becomes current again.
    bool IsPrimaryButtonDown() const override { return buttonDown; }
    bool buttonDown = false;
};

// Another control of the view, of the id given.
class cOtherControl : public cVYRViewInputControl
{
public:
    // Sets only the id, because that is what decides whether a running drag survives the change to
    // this control.
    explicit cOtherControl(Uint32 id) { mControlId = id; }
};

// Slot 1 carries the control that was current and slot 2 the one taking over. The first may be
// null, as when a control becomes current with none before it.
void _SendChange(cIKWMessageTarget& target, cVYRViewInputControl* from, cVYRViewInputControl* to)
{
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageChangeInputControl);
    message->SetDataPointer(1, from);
    message->SetDataPointer(2, to);
    target.DoMessage(message.get());
}

} // namespace

TEST_F(NetworkInputControl, AllRotationsAreTriedAtAnOffsetBeforeTheNextAndTheFoundOneIsBuilt)
{
    AddRule(1, 2, 2, "cross");
    AddRule(2, 1, 1, "cross");
    IntersectionTool().cost = 250;
    cKWRefPtr<cTestIntersectionControl> control = _MakeIntersectionControl(view, 1);
    // Only the second rotation fits, and only one cell further along x.
    control->succeeds.insert({2, 11, 10});
    // The search tries rules 1 and 2 at cell 10, then both again one cell along x, and stops at
    // the first success: rule 2 at cell 11.
    control->OnMouseMove(At(10), At(10), 0);

    using tTry = std::tuple<Uint32, Uint32, Uint32, bool>;
    EXPECT_EQ(control->tried,
              (std::vector<tTry>{
                  {1, 10, 10, false}, {2, 10, 10, false}, {1, 11, 10, false}, {2, 11, 10, false}}));
    EXPECT_TRUE(control->IsPlaceable());
    EXPECT_EQ(control->GetRuleID(), 2u);
    // The control moves to the cell where the rule fitted, 11, and not to the hovered cell 10.
    EXPECT_EQ(control->GetCellX(), 11);
    EXPECT_EQ(control->GetCost(), 250);
    EXPECT_EQ(control->GetCursorID(), cVYRIntersectionPlacementControl::kIdPlacement);
    EXPECT_EQ(view.pointerText, cVYRIntersectionPlacementControl::kMissingText);
    EXPECT_EQ(view.pointerId, cVYRIntersectionPlacementControl::kTooltipId);
    EXPECT_EQ(view.shownCost, 250);
    ASSERT_TRUE(control->GetPreviewEffect());
    EXPECT_EQ(control->GetPreviewName(), "cross");
    EXPECT_TRUE(control->GetPreviewEffect()->IsRunning());
    const cVYRModelTransform& placed =
        static_cast<cTestEffect*>(control->GetPreviewEffect())->transform;
    // The first piece: two units along x from the origin cell's middle, a quarter turn.
    EXPECT_FLOAT_EQ(placed.translation[0], 11.5f * 16 + 2);
    // 11.5 * 16 + 2 = 186: the middle of cell 11 plus the piece's own offset of two units.
    EXPECT_FLOAT_EQ(placed.translation[1], 0.5f);
    // The sine of a quarter turn is not exact in floating point, hence the tolerance.
    EXPECT_NEAR(placed.rotation[0][2], -1.0f, 1e-6f);
    // Every try happens in one drag of the tool.
    EXPECT_EQ(ToolLog("Highway init").size(), 1u);
    EXPECT_EQ(ToolLog("Highway shutdown").size(), 1u);

    control->tried.clear();
    // The press is over cell 10 but builds rule 2 at cell 11: it reuses the last search's result
    // and makes no new trial. The price of 250 leaves 750 of the 1000.
    control->OnMouseDown(At(10), At(10), cVYRViewInputControl::kFlagLeftButton);
    EXPECT_EQ(control->tried, (std::vector<tTry>{{2, 11, 10, true}}));
    EXPECT_EQ(budget.funds, 750);
    EXPECT_TRUE(control->HasMouseCapture());
    control->OnMouseUp(At(10), At(10), 0);
    EXPECT_EQ(control->sounds,
              (std::vector<Uint32>{cVYRIntersectionPlacementControl::kSoundBuilt}));
    EXPECT_FALSE(control->HasMouseCapture());
    control->Shutdown();
}

TEST_F(NetworkInputControl, WhenNothingFitsTheFirstRuleShowsRedUnderTheMouse)
{
    AddRule(1, 2, 2, "tee", 1, 0);
    AddRule(2, 1, 1, "cross", 1, 0);
    IntersectionTool().failure = "Blocked";
    cKWRefPtr<cTestIntersectionControl> control = _MakeIntersectionControl(view, 1);
    // No success is listed, so the ring of two rules is tried at all five offsets, ten tries in
    // all, and the control falls back to the rule it started with.
    control->OnMouseMove(At(20), At(20), 0);
    // Five offsets, each over the whole ring.
    EXPECT_EQ(control->tried.size(), 10u);
    EXPECT_FALSE(control->IsPlaceable());
    EXPECT_EQ(control->GetRuleID(), 1u);
    ASSERT_TRUE(control->GetCurrentRule());
    EXPECT_EQ(control->GetCurrentRule()->id, 1u);
    EXPECT_EQ(control->GetPreviewName(), "tee_red");
    // The rule's handle lies one cell along x, so hovering over cell 20 puts the rule's origin at
    // 19.
    EXPECT_EQ(control->GetCellX(), 19);
    EXPECT_EQ(control->GetCursorID(), cVYRIntersectionPlacementControl::kIdNoPlacement);
    // The later failures of the shown rule leave its failure text; no cost is shown.
    EXPECT_EQ(view.pointerText, "Blocked");
    EXPECT_FALSE(view.costDisplay);

    // The press plays the first sound and the release the second, so a failed click is heard
    // twice, and in this order.
    control->OnMouseDown(At(20), At(20), cVYRViewInputControl::kFlagLeftButton);
    control->OnMouseUp(At(20), At(20), 0);
    EXPECT_EQ(control->sounds,
              (std::vector<Uint32>{cVYRIntersectionPlacementControl::kSoundNothingFits,
                                   cVYRIntersectionPlacementControl::kSoundFailedRelease}));

    // A rule that never fits inside the city has no preview at all.
    control->fits = false;
    // The pointer moves to another cell so that a fresh search runs with every rule rejected.
    // Unlike a failed trial, which still leaves a red preview, this must clear the rule, the
    // preview and the tooltip.
    control->OnMouseMove(At(21), At(20), 0);
    EXPECT_FALSE(control->GetCurrentRule());
    EXPECT_FALSE(control->GetPreviewEffect());
    EXPECT_TRUE(control->GetPreviewName().empty());
    EXPECT_TRUE(view.pointerText.empty());
    control->Shutdown();
}

TEST_F(NetworkInputControl, APlacementTheCityCannotPayForShowsRed)
{
    AddRule(1, 1, 1, "cross");
    IntersectionTool().cost = 5000;
    cKWRefPtr<cTestIntersectionControl> control = _MakeIntersectionControl(view, 1);
    // The rule itself fits here, so the price of 5000 against funds of 1000 is the only reason for
    // the red preview.
    control->succeeds.insert({1, 10, 10});
    control->OnMouseMove(At(10), At(10), 0);
    EXPECT_FALSE(control->IsPlaceable());
    EXPECT_EQ(control->GetPreviewName(), "cross_red");
    EXPECT_EQ(view.pointerText, cVYRIntersectionPlacementControl::kMissingText);
    EXPECT_EQ(view.shownCost, 5000);
    // Emptied so that a build attempted by the press would stand out. The press must stop before
    // the tool is asked, which also leaves the funds untouched.
    control->tried.clear();
    control->OnMouseDown(At(10), At(10), cVYRViewInputControl::kFlagLeftButton);
    EXPECT_TRUE(control->tried.empty());
    EXPECT_EQ(budget.funds, 1000);
    EXPECT_EQ(control->sounds,
              (std::vector<Uint32>{cVYRIntersectionPlacementControl::kSoundNothingFits}));
    control->Shutdown();
}

TEST_F(NetworkInputControl, RingsThatDoNotCloseAreWalkedOnce)
{
    // 1 -> 2 -> 3 -> 2 never comes back to 1.
    AddRule(1, 2, 3, "cross");
    AddRule(2, 3, 1, "cross");
    AddRule(3, 2, 2, "cross");
    cKWRefPtr<cTestIntersectionControl> control = _MakeIntersectionControl(view, 1);
    // Each walk goes 1, 2, 3 and ends because 3 leads back to 2, which was already visited. Three
    // rules at five offsets give 15 tries; a walk that waited only for rule 1 to return would not
    // end.
    control->OnMouseMove(At(10), At(10), 0);
    EXPECT_EQ(control->tried.size(), 15u);
    EXPECT_EQ(control->GetRuleID(), 1u);
    control->Shutdown();
}

TEST_F(NetworkInputControl, EveryProbeWalksTheSameRingFromTheCurrentRule)
{
    const struct
    {
        const char* what;
        // Pairs of a rule id and the id it turns into. An id with no pair of its own, such as 9,
        // has no rule in the map, so the walk must end there.
        std::vector<std::pair<Uint32, Uint32>> nextRotations;
        Uint32 start;
        std::vector<Uint32> ring;
    } cases[] = {
        {"closed", {{1, 2}, {2, 3}, {3, 1}}, 1, {1, 2, 3}},
        {"into a missing rule", {{1, 2}, {2, 9}}, 1, {1, 2}},
        {"missing start", {{2, 2}}, 1, {}},
        {"one rule", {{1, 1}}, 1, {1}},
        {"closed from inside a longer walk", {{1, 2}, {2, 3}, {3, 2}}, 2, {2, 3}},
    };
    for (const auto& c : cases)
    {
        // The link to the previous rotation points back at the rule itself, so a search that
        // followed the wrong link would try one rule only and fail the comparison.
        for (const auto& [id, next] : c.nextRotations)
            AddRule(id, next, id, "cross");
        cKWRefPtr<cTestIntersectionControl> control = _MakeIntersectionControl(view, c.start);
        control->OnMouseMove(At(10), At(10), 0);
        // The size is asserted before the tries are indexed. With a missing start both sides are
        // 0, the loop below does not run, and no remainder by zero is taken.
        ASSERT_EQ(control->tried.size(), 5 * c.ring.size()) << c.what;
        for (size_t i = 0; i < control->tried.size(); ++i)
            EXPECT_EQ(std::get<0>(control->tried[i]), c.ring[i % c.ring.size()]) << c.what;
        control->Shutdown();
        // Rules left over would change later cases: the one with a missing start needs rule 1 to
        // be gone.
        for (const auto& rule : c.nextRotations)
            gIntersectionRules.erase(rule.first);
    }

    // The rule found is where the next move's walk begins.
    AddRule(1, 2, 3, "cross");
    AddRule(2, 3, 1, "cross");
    AddRule(3, 1, 2, "cross");
    cKWRefPtr<cTestIntersectionControl> control = _MakeIntersectionControl(view, 1);
    control->succeeds.insert({2, 10, 10});
    control->OnMouseMove(At(10), At(10), 0);
    EXPECT_EQ(control->GetRuleID(), 2u);
    control->tried.clear();
    // The listed success is at cell 10, so everything fails at cell 20 and the full order becomes
    // visible: 2, 3, 1 at each of the five offsets.
    control->OnMouseMove(At(20), At(20), 0);
    ASSERT_EQ(control->tried.size(), 15u);
    for (size_t i = 0; i < control->tried.size(); ++i)
        EXPECT_EQ(std::get<0>(control->tried[i]), std::vector<Uint32>({2, 3, 1})[i % 3]);
    control->Shutdown();
}

TEST_F(NetworkInputControl, KeysTurnTheRuleAndRefreshThePreviewInPlace)
{
    AddRule(1, 2, 2, "cross");
    AddRule(2, 1, 1, "tee");
    // AddRule ties both type links to the rule itself. These two lines let Tab lead from 1 to 2
    // and Shift with Tab lead back.
    gIntersectionRules[1].nextType = 2;
    gIntersectionRules[2].prevType = 1;
    cKWRefPtr<cTestIntersectionControl> control = _MakeIntersectionControl(view, 1);
    // This move sets the hovered cell but leaves no preview, so the preview checked after the
    // first key must come from the key press.
    control->fits = false;
    control->OnMouseMove(At(10), At(10), 0);
    control->fits = true;
    const struct
    {
        Uint32 key;
        Uint32 flags;
        Uint32 rule;
    } keys[] = {
        {cVYRViewInputControl::kKeyEnd, 0, 2},
        {cVYRViewInputControl::kKeyHome, 0, 1},
        {cVYRViewInputControl::kKeyTab, 0, 2},
        {cVYRViewInputControl::kKeyTab, cVYRViewInputControl::kFlagShift, 1},
    };
    // The rows depend on each other, as each starts from the rule the one before left current: End
    // goes 1 to 2, Home back to 1, Tab to 2 and Shift with Tab to 1. No trial succeeds, so the
    // previews are the red ones.
    for (const auto& c : keys)
    {
        control->tried.clear();
        EXPECT_TRUE(control->OnKeyDown(c.key, c.flags)) << c.key;
        EXPECT_EQ(control->GetRuleID(), c.rule) << c.key;
        // The same cell is searched again from the new rule.
        ASSERT_FALSE(control->tried.empty()) << c.key;
        EXPECT_EQ(std::get<0>(control->tried.front()), c.rule) << c.key;
        EXPECT_EQ(control->GetPreviewName(), c.rule == 1 ? "cross_red" : "tee_red") << c.key;
    }
    EXPECT_FALSE(control->OnKeyDown('A', 0));
    EXPECT_TRUE(control->OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
    EXPECT_EQ(view.pops, (std::vector<bool>{false}));
    // Only the current control hears keys.
    view.current = nullptr;
    EXPECT_FALSE(control->OnKeyDown(cVYRViewInputControl::kKeyEnd, 0));

    // Leaving the window drops the preview effect altogether, while the outline effect is kept and
    // only stopped.
    control->OnMouseLeave();
    EXPECT_FALSE(control->GetPreviewEffect());
    EXPECT_FALSE(control->GetOutlineEffect()->IsRunning());
    EXPECT_FALSE(control->IsCellOverlayShown());
    EXPECT_TRUE(view.pointerText.empty());
    control->Shutdown();
}

TEST_F(NetworkInputControl, TheDrawControlDrivesItsToolsController)
{
    cKWRefPtr<cTestDrawControl> control(new cTestDrawControl(kVYRNetworkRoad));
    control->SetCursorWindow(&view);
    view.current = control.get();
    // Drops what the manager's start has logged, so the comparison below covers the control's Init
    // alone: the tool starts first, and the controller gets its view before it is activated.
    toolLog.clear();
    ASSERT_TRUE(control->Init());
    ASSERT_TRUE(controller);
    EXPECT_EQ(toolLog,
              (std::vector<std::string>{"Road init", "controller view", "controller start"}));
    EXPECT_EQ(controller->view, &view);
    EXPECT_EQ(control->GetCursorChoice(0), 0x100u);
    EXPECT_EQ(control->GetCursorChoice(1), 0x101u);
    ASSERT_TRUE(control->GetOutlineEffect());

    // The outline covers the footprint's square ending at the hovered cell.
    const struct
    {
        Uint32 footprint;
        Float32 centre;
        Float32 scale;
    } footprints[] = {{1, 10 * 16 + 8, 16}, {3, 10 * 16 + 8 - 16, 48}};
    // With footprint 3 and the mouse in cell 10 the centre is 168 - 16 = 152 and the size 48,
    // which covers 128 to 176, cells 8 to 10. Row 12 lies two cells beyond column 10, hence the 32
    // added for z.
    for (const auto& c : footprints)
    {
        controller->footprint = c.footprint;
        control->OnMouseMove(At(10), At(12), 0);
        const auto& outline = static_cast<cTestEffect*>(control->GetOutlineEffect())->transform;
        EXPECT_FLOAT_EQ(outline.translation[0], c.centre) << c.footprint;
        EXPECT_FLOAT_EQ(outline.translation[2], c.centre + 32) << c.footprint;
        EXPECT_FLOAT_EQ(outline.scale, c.scale) << c.footprint;
        EXPECT_TRUE(control->GetOutlineEffect()->IsRunning());
        EXPECT_TRUE(control->IsCellOverlayShown());
        // Away and back, so that the next move counts.
        control->OnMouseMove(At(30), At(30), 0);
    }

    toolLog.clear();
    EXPECT_TRUE(control->OnMouseDown(At(10), At(10), cVYRViewInputControl::kFlagLeftButton));
    EXPECT_EQ(view.dragBegins, 1);
    EXPECT_TRUE(control->IsDragging());
    EXPECT_TRUE(control->HasMouseCapture());
    EXPECT_FALSE(control->GetOutlineEffect()->IsRunning());
    EXPECT_EQ(control->GetCursorID(), 0x101u);

    // The drag's arrow turns against the camera.
    controller->cursorBase = 0x200;
    controller->direction = 3;
    const struct
    {
        Uint32 rotation;
        Uint32 cursor;
    } turns[] = {{0, 0x203}, {1, 0x201}, {3, 0x205}};
    // Each quarter turn of the camera takes two steps off the drag direction, counted in eighths
    // of a circle: 3 - 2 = 1 for one turn, and 3 - 6 = -3, which wraps to 5, for three.
    for (const auto& c : turns)
    {
        view.cameraRotation = c.rotation;
        EXPECT_TRUE(control->OnMouseMove(At(11), At(10), cVYRViewInputControl::kFlagLeftButton));
        EXPECT_EQ(control->GetCursorID(), c.cursor) << c.rotation;
    }
    // All three moves went to the same cell and still reached the controller, so during a drag
    // repeated positions are not filtered out.
    EXPECT_EQ(toolLog, (std::vector<std::string>{"down 168,168", "move", "move", "move"}));

    // Once the drag ends, the cursor comes from the controller's plain cursor again and not from
    // the direction, so the new value must show up after the release.
    controller->cursor = 0x102;
    EXPECT_TRUE(control->OnMouseUp(At(11), At(10), 0));
    EXPECT_FALSE(control->IsDragging());
    EXPECT_FALSE(control->HasMouseCapture());
    EXPECT_EQ(control->GetCursorID(), 0x102u);
    EXPECT_FALSE(control->OnMouseUp(At(11), At(10), 0));

    toolLog.clear();
    control->Shutdown();
    // The controller is stopped and loses its view before the tool shuts down, and its own end
    // comes last. The fixture's controller pointer is not to be used after this.
    EXPECT_EQ(toolLog, (std::vector<std::string>{"controller stop", "controller no view",
                                                 "Road shutdown", "controller end"}));
    EXPECT_FALSE(control->GetController());
}

TEST_F(NetworkInputControl, TheDrawControlCancelsADragItCannotFinish)
{
    cKWRefPtr<cTestDrawControl> control(new cTestDrawControl(kVYRNetworkRoad));
    control->SetCursorWindow(&view);
    view.current = control.get();
    ASSERT_TRUE(control->Init());
    control->OnMouseDown(At(10), At(10), cVYRViewInputControl::kFlagLeftButton);

    // A move without the left button: the release was lost.
    toolLog.clear();
    // The controller gets the move first and the cancel after it, and the control still reports
    // the move as handled.
    EXPECT_TRUE(control->OnMouseMove(At(12), At(10), 0));
    EXPECT_EQ(toolLog, (std::vector<std::string>{"move", "cancel"}));

    // Current again while the button is held: the mouse is captured again.
    control->ReleaseMouse();
    // The capture is dropped first, so that finding it again after the message proves the message
    // took it.
    control->buttonDown = true;
    _SendChange(*control, nullptr, control.get());
    EXPECT_TRUE(control->HasMouseCapture());

    // A control that keeps drags going changes nothing; any other cancels the drag.
    cKWRefPtr<cOtherControl> keeper(new cOtherControl(cVYRNetworkDrawControl::kKeepsDragControlId));
    cKWRefPtr<cOtherControl> other(new cOtherControl(0x1234));
    toolLog.clear();
    // The controller's own flag has been false since the cancel above, so the drag reported after
    // this message is state that the control keeps itself. The single "cancel" in the log shows
    // that the first change passed without touching the controller.
    _SendChange(*control, control.get(), keeper.get());
    EXPECT_TRUE(control->IsDragging());
    _SendChange(*control, control.get(), other.get());
    EXPECT_FALSE(control->IsDragging());
    EXPECT_FALSE(control->HasMouseCapture());
    EXPECT_EQ(toolLog, (std::vector<std::string>{"cancel"}));
    cKWRefPtr<cKWMessage> elsewhere = KWCreateMessage(kVYRMessageViewZRChange3);
    EXPECT_FALSE(control->DoMessage(elsewhere.get()));

    // Escape cancels a drag first, then ends the control.
    controller->dragging = true;
    // The flag was set directly, with no press before it, so Escape has to ask the controller
    // whether a drag is running. Only the second Escape, with no drag left, takes the control off
    // the view.
    EXPECT_TRUE(control->OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
    EXPECT_FALSE(controller->dragging);
    EXPECT_TRUE(view.pops.empty());
    EXPECT_TRUE(control->OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
    EXPECT_EQ(view.pops, (std::vector<bool>{false}));
    EXPECT_FALSE(control->OnKeyDown(cVYRViewInputControl::kKeyTab, 0));
    control->Shutdown();
}
