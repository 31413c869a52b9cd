#include "advisors/clock/cVYR24HourClock.h"
#include "advisors/tutorial/VYRTutorialLegacy.h"
#include "advisors/tutorial/cVYRTutorialController.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "advisors/tutorial/cVYRTutorialTask.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRLot.h"
#include "framework/cKWMessage.h"
#include "networks/power/cIVYRPowerLineOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "tests/advisors/DispatchManagerStandIn.h"
#include "tests/advisors/TutorialTestSupport.h"
#include "tests/city/DemolitionDefaults.h"
#include "tests/city/StandIn.h"
#include "tests/networks/TestCityView.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "tests/terrain/cTestTerrain.h"
#include "util/cPXRectBitGrid.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace
{

// Tutorial 0x50: a zoning task of zone type 2 over cells 2..4 x 2..3, then a highlight task;
// tutorial 0x53 that highlight, then a building placement. Each task zooms to its action.
constexpr const char* kControllerScripts = R"(
tutorial_registry = { tutorials = {
    [0x50] = { order = 1, task_first = 1, task_count = 2, region_dir = "k" },
    [0x51] = { order = 2, task_first = 2, task_count = 2147483647, region_dir = "k" } } }
local function task(action, text) return { instruction_msg = text, try_again_msg = "text@77",
    zoomLevel = action, cameraX = 0, cameraZ = 0, window_offsetX = 0, window_offsetY = 0,
    no_edge_scroll = 0, csi = 0, task_action = { function_index = action, startX = 2,
    startZ = 2, endX = 4, endZ = 3, extraData = 2, target_guid = "a1" } } end
tutorial_registry.tutorials[0x52] = { task_first = 3, task_count = 1 }
tutorial_registry.tutorials[0x53] = { task_first = 2, task_count = 2 }
tutorialtasks = { task(1, "text@1"), task(8, "text@2"), task(3, "text@3") }
)";

// A city whose cells are one world unit.
class cTutorialPointerCity final : public cStartCity
{
public:
    // The cast cuts off the fraction, so world (3.5, 2.5) falls in cell (3, 2).
    void WorldToCell(Float32 x, Float32 z, Sint32& cellX, Sint32& cellZ) const override
    {
        cellX = static_cast<Sint32>(x);
        cellZ = static_cast<Sint32>(z);
    }
};

// Each test begins with tutorial 0x50 running at step 0. Its range is entries 1 and 2 of the task
// table, so step 0 has action 1 (zoning) and step 1 has action 8 (highlight).
class TutorialController : public cTutorialFixture
{
protected:
    void SetUp() override
    {
        cTutorialFixture::SetUp();
        StartScripts(kControllerScripts);
        MakeSystem();
        // The cheat text names the tutorial that StartTutorial then begins, so it has to come
        // first; the controller is fetched after the start.
        system->OnCheatText("save 0x50");
        system->StartTutorial();
        controller = system->GetController();
    }
    void Zone(const KWRect& cells, Uint32 zone)
    {
        cPXRectBitGrid mask(cells, true);
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageZoningChange));
        // The message carries a bare pointer to a mask on this stack frame, which is why it goes
        // straight to DoMessage and is not queued. Slot 2 is the mask and slot 3 the zone type.
        message->SetDataPointer(2, &mask);
        message->SetData(3, zone);
        controller->DoMessage(message.get());
    }
    std::string Shown() { return controller->GetShownText().ToChar(); }
    cVYRTutorialController* controller = nullptr;
};

// The tests have no text for these keys, so what is shown is the placeholder followed by the key:
// text@77 is the try-again message and text@1 the first task's instruction.
const std::string kTryAgain = "***_NOT_IN_TEXT_DATABASE_*** text@77";
const std::string kFirst = "***_NOT_IN_TEXT_DATABASE_*** text@1";

} // namespace

TEST_F(TutorialController, ZoningAdvancesOnlyWhenItCoversTheRectangleWithTheZone)
{
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Shown(), kFirst);
    // Rectangles are left, top, right, bottom with both ends included. The first row has the right
    // zone 2 but stops at x = 3 where the task needs 4; the second covers every cell, but with
    // zone 3. The rows with zones 15 and 0 do not count as a try, so the instruction stays.
    const struct
    {
        KWRect cells;
        Uint32 zone;
        std::string shown;
    } misses[] = {
        {{2, 2, 3, 3}, 2, kTryAgain},
        {{0, 0, 9, 9}, 3, kTryAgain},
        {{0, 0, 1, 1}, 15, kFirst},
        {{0, 0, 9, 9}, 0, kFirst},
    };
    for (const auto& c : misses)
    {
        // Setting the step anew brings back the instruction, so the try-again text of one row is
        // not mistaken for the next row's.
        system->SetTutorialStep(0x50, 0);
        Zone(c.cells, c.zone);
        EXPECT_EQ(system->GetStep(), 0u) << c.zone;
        EXPECT_EQ(Shown(), c.shown) << c.zone;
    }
    system->NotifyZoningRefused(1);
    EXPECT_EQ(Shown(), kTryAgain);

    // Cells 1..5 x 1..5 enclose the wanted 2..4 x 2..3; zoning more than was asked for is
    // accepted.
    Zone({1, 1, 5, 5}, 2);
    EXPECT_EQ(system->GetStep(), 1u);
    EXPECT_EQ(system->GetCurrentTask()->GetAction(), 8);
}

TEST_F(TutorialController, TheNextLinkAdvancesAndOtherLinksAreLeftToTheView)
{
    // True leaves the link to the view, false means the controller has used it up. The next link
    // is matched without regard to letter case.
    EXPECT_TRUE(controller->OnLinkFollowed("vyr://html/other"));
    EXPECT_EQ(system->GetStep(), 0u);
    EXPECT_FALSE(controller->OnLinkFollowed("VYR://Action/Next_Tutorial"));
    EXPECT_EQ(system->GetStep(), 1u);
    // Past the last task the tutorial ends as completed.
    EXPECT_FALSE(controller->OnLinkFollowed(kVYRTutorialNextLink));
    Drain();
    EXPECT_FALSE(system->IsTutorialRunning());
    EXPECT_FALSE(registry->FindTutorial(0x50)->inProgress);
}

TEST_F(TutorialController, TheQuitDialogFinishesTheTutorialOnlyOnItsLastTask)
{
    using Controller = cVYRTutorialController;
    // Tutorial 0x50 has two tasks, so step 0 is early and step 1 the last. Ending or leaving at
    // step 0 stops the tutorial but leaves it in progress; at step 1 it also counts as finished.
    // Of these buttons, the leave button alone raises the application's exit count.
    const struct
    {
        Uint32 step;
        Uint32 button;
        bool running;
        bool finished;
        int exits;
    } cases[] = {
        {0, Controller::kQuitCancelButton, true, false, 0},
        {0, Controller::kQuitEndButton, false, false, 0},
        {1, Controller::kQuitEndButton, false, true, 0},
        {0, Controller::kQuitLeaveButton, false, false, 1},
        {1, Controller::kQuitLeaveButton, false, true, 1},
    };
    for (const auto& c : cases)
    {
        system->OnCheatText("save 0x50");
        system->StartTutorial();
        // A jump to the last task counts as being on it.
        ASSERT_TRUE(system->SetTutorialStep(0x50, c.step));
        app.exits = 0;
        EXPECT_TRUE(system->GetController()->OnButtonClicked(c.button));
        Drain();
        EXPECT_EQ(system->IsTutorialRunning(), c.running) << c.step << " " << c.button;
        EXPECT_EQ(!registry->FindTutorial(0x50)->inProgress, c.finished)
            << c.step << " " << c.button;
        EXPECT_EQ(app.exits, c.exits) << c.step << " " << c.button;
        // The cancel row is still running here; it is ended as not completed, so that the save
        // below meets a stopped tutorial in every row.
        if (c.running)
            system->EndTutorial(false);
        // Quitting early still counts once the city is saved.
        cKWRefPtr<cKWMessage> save(new cKWMessage(kVYRMessagePreSave));
        system->DoMessage(save.get());
        EXPECT_FALSE(registry->FindTutorial(0x50)->inProgress) << c.step << " " << c.button;
    }
}

TEST_F(TutorialController, ARangeThatOverflowsOrLeavesTheTasksPlaysNoTask)
{
    // Tutorial 0x51 begins at entry 2 and claims 2147483647 tasks; 2 + 2147483647 is past the
    // largest signed 32-bit number, so the end of its range does not fit that type. Tutorial 0x99
    // is not in the registry. Both give -1.
    EXPECT_EQ(controller->SetTask(0x51, 0), -1);
    EXPECT_EQ(controller->SetTask(0x99, 0), -1);
    EXPECT_EQ(controller->SetTask(0x50, 1), 1);
    // The failed start leaves -1 as the step, which reads as 0xFFFFFFFF when taken as unsigned.
    system->SetTutorialStep(0x51, 0);
    EXPECT_EQ(system->GetStep(), 0xFFFFFFFFu);
}

TEST_F(TutorialController, PointerActionsAreHeldToTheTaskRectangle)
{
    cTutorialPointerCity city;
    cTestCityView view;
    // The constructor puts the city and view in place and the destructor takes them out, so an
    // ASSERT that leaves the loop early still clears the globals. The scope is declared after both
    // objects and so is destroyed before them.
    const struct sScope
    {
        sScope(cIVYRCity* city, cIVYRView3DWin* view) : city(city)
        {
            SetVYRCity(city);
            VYRSetCachedView3DWin(view);
        }
        ~sScope()
        {
            VYRSetCachedView3DWin(nullptr);
            ClearVYRCity(city);
        }
        cIVYRCity* city;
    } scope(&city, &view);
    constexpr Sint32 press = cVYRTutorialController::kPointerPress;
    constexpr Sint32 drag = cVYRTutorialController::kPointerDrag;
    constexpr Sint32 release = cVYRTutorialController::kPointerRelease;
    // Rows run in order: a press inside lets the drag begin, a release or a miss ends it.
    const struct
    {
        // For the zoning task, the press at (0, 0) is refused in the first row, allowed in the
        // fourth because the press at (3, 2) has begun a drag, and refused again once the release
        // has ended it. During the drag (9, 9) is refused and (4, 3) allowed. The highlight lets a
        // press outside through, and the placement checks the press but not the drag.
        Uint32 tutorial;
        Uint32 step;
        Sint32 phase;
        Sint32 x;
        Sint32 y;
        bool picks;
        bool allowed;
    } rows[] = {
        {0x50, 0, press, 0, 0, true, false},  {0x50, 0, drag, 9, 9, true, true},
        {0x50, 0, press, 3, 2, true, true},   {0x50, 0, press, 0, 0, true, true},
        {0x50, 0, drag, 9, 9, true, false},   {0x50, 0, drag, 4, 3, true, true},
        {0x50, 0, release, 9, 9, true, true}, {0x50, 0, press, 0, 0, true, false},
        {0x50, 0, press, 2, 3, true, true},   {0x50, 0, release, 0, 0, false, true},
        {0x50, 0, press, 5, 3, true, false},  {0x50, 1, press, 0, 0, true, true},
        {0x52, 0, press, 9, 9, true, false},  {0x52, 0, press, 4, 2, true, true},
        {0x52, 0, drag, 9, 9, true, true},
    };
    Uint32 tutorial = 0x50;
    Uint32 step = 0;
    for (const auto& r : rows)
    {
        // The step is set only when a row changes task, so that consecutive rows of one task share
        // the drag state.
        if (r.tutorial != tutorial || r.step != step)
        {
            ASSERT_TRUE(system->SetTutorialStep(r.tutorial, r.step));
            tutorial = r.tutorial;
            step = r.step;
        }
        view.picks = r.picks;
        Sint32 x = r.x;
        Sint32 y = r.y;
        EXPECT_EQ(system->FilterCityPointer(x, y, r.phase), r.allowed)
            << std::hex << r.tutorial << " " << r.step << " " << r.phase << " " << r.x << ","
            << r.y;
    }
}

TEST_F(TutorialController, TheCityViewZoomsForEachTaskAndLosesTheToolOnlyAfterActions)
{
    cTestCityView view;
    VYRSetCachedView3DWin(&view);
    // SetUp started the tutorial before this view was cached, so the step is set again to make the
    // task zoom. Each task's zoomLevel equals its action, so the zoom list reads as the list of
    // actions played.
    ASSERT_TRUE(system->SetTutorialStep(0x50, 0));
    EXPECT_EQ(view.zooms, std::vector<Sint32>{1});
    // The zoning tool goes once the zoning is done.
    Zone({1, 1, 5, 5}, 2);
    ASSERT_EQ(system->GetStep(), 1u);
    EXPECT_EQ(view.zooms, (std::vector<Sint32>{1, 8}));
    EXPECT_EQ(view.pops, std::vector<bool>{false});
    // After a highlight the player keeps the tool.
    ASSERT_TRUE(system->SetTutorialStep(0x53, 0));
    // Tutorial 0x53 began at entry 2, the highlight, which gives the second 8; the link now leads
    // to the placement and its 3. The pop list stays at one entry through both moves.
    EXPECT_FALSE(controller->OnLinkFollowed(kVYRTutorialNextLink));
    EXPECT_EQ(system->GetCurrentTask()->GetAction(), 3);
    EXPECT_EQ(view.zooms, (std::vector<Sint32>{1, 8, 8, 3}));
    EXPECT_EQ(view.pops, std::vector<bool>{false});
    // The end closes the item menu's panel, then the panel under it.
    EXPECT_TRUE(view.closes.empty());
    system->EndTutorial(false);
    EXPECT_EQ(view.closes, (std::vector<std::string>{"second modal panel", "modal panel"}));
    VYRSetCachedView3DWin(nullptr);
}

TEST_F(TutorialController, PointerActionsNeedTheCityView)
{
    Sint32 x = 3;
    Sint32 y = 4;
    EXPECT_FALSE(controller->FilterCityPointer(x, y, cVYRTutorialController::kPointerPress));
}

TEST(TutorialLegacyComments, LegacyCommentsGiveTheirSettingsInOrder)
{
    using tSettings = std::vector<std::pair<std::string, std::string>>;
    // Keys and values come out in lower case and the quotes are dropped. A word without = is
    // skipped, and the settings of several comments join one list. The first = splits, so a=b=c
    // gives a and b=c. A missing space before legacy, another first word, a missing end mark or
    // spaces around = give nothing.
    const struct
    {
        const char* text;
        tSettings settings;
    } cases[] = {
        {"<!-- legacy id=0xA1 winflag_visible=YES -->",
         {{"id", "0xa1"}, {"winflag_visible", "yes"}}},
        {"a <!-- Legacy id=1 --> b <!-- legacy href=\"Vyr://X\" plain -->",
         {{"id", "1"}, {"href", "vyr://x"}}},
        {"<!--legacy id=1 -->", {}},
        {"<!-- other id=1 -->", {}},
        {"<!-- legacy id=1", {}},
        {"<!-- legacy  Key = v -->", {}},
        {"<!-- legacy a=b=c -->", {{"a", "b=c"}}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        tSettings got;
        for (const sVYRLegacySetting& setting : VYRParseLegacyComments(c.text))
            got.emplace_back(setting.key.ToChar(), setting.value.ToChar());
        EXPECT_EQ(got, c.settings) << c.text;
    }
}

namespace
{

// A road piece at a cell, joined on the sides it is given.
class cTutorialLinePiece final : public cTestNetworkOccupant
{
public:
    cTutorialLinePiece(Sint32 x, Sint32 z, Uint32 flags, std::set<Uint32> sides)
        : mX(x), mZ(z), mFlags(flags), mSides(std::move(sides))
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRNetworkOccupantIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRNetworkOccupant*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefs; }
    // Pieces live on the test's stack, so a count of zero deletes nothing; it stops at 0 instead
    // of wrapping.
    Uint32 Release() override { return mRefs > 0 ? --mRefs : 0; }
    bool HasAllFlags(Uint32 mask) const override { return (mFlags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (mFlags & mask) != 0; }
    // The second argument is ignored. For a line along x the tests take sides 0 and 2 as joined
    // along it, and 1 and 3 as across it.
    bool HasConnectionOnSide(Uint32 side, Uint8) const override { return mSides.count(side) > 0; }
    cIVYROccupant* AsOccupant() override { return nullptr; }
    bool IsInserted() const override { return true; }
    Float32 GetHeightAt(Float32, Float32) const override { return 0; }
    Sint64 GetOwnerValue() const override { return 0; }
    void GetCell(Sint32& x, Sint32& z) const override
    {
        x = mX;
        z = mZ;
    }

private:
    Sint32 mX;
    Sint32 mZ;
    Uint32 mFlags;
    std::set<Uint32> mSides;
    Uint32 mRefs = 0;
};

class cTutorialLineTerrain final : public cStandIn<cTestTerrain>
{
public:
    Uint32 GetCellCountX() const override { return 16; }
    Uint32 GetCellCountZ() const override { return 16; }
};

// A power wire or pole at a cell; marked ones are the line tool's previews.
class cTutorialPowerPiece final : public cIVYRPowerLineOccupant, public cIVYRPowerPoleOccupant
{
public:
    cTutorialPowerPiece(bool pole, Sint32 x, Sint32 z, Uint8 mark)
        : mbPole(pole), mX(x), mZ(z), mMark(mark)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // One class plays both kinds, so it answers only for the interface that mbPole picks; a
        // wire asked for its pole side refuses although the cast would work. No reference is
        // counted, as the object is on the stack.
        if (iid == kVYRPowerLineOccupantIID && !mbPole)
            *out = static_cast<cIVYRPowerLineOccupant*>(this);
        else if (iid == kVYRPowerPoleOccupantIID && mbPole)
            *out = static_cast<cIVYRPowerPoleOccupant*>(this);
        else
            return false;
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    // The pointer goes by way of the wire base even for a pole; QueryInterface is what tells the
    // two apart.
    cIKWUnknown* AsUnknown() { return static_cast<cIVYRPowerLineOccupant*>(this); }

    void GetPoles(cIVYRPowerPoleOccupant**, cIVYRPowerPoleOccupant**, bool*) override {}
    void SetPoles(cIVYRPowerPoleOccupant*, cIVYRPowerPoleOccupant*, bool) override {}
    void GetCell(Sint32& x, Sint32& z) const override
    {
        x = mX;
        z = mZ;
    }
    // This and GetSimulationMark give the same stored value, so one constructor argument marks a
    // wire or a pole as a preview.
    Uint8 IsMarked() const override { return mMark; }
    void SetMarked(Uint8) override {}

    cIVYROccupant* GetOccupant() override { return nullptr; }
    Uint32 GetConnectionCount() const override { return 0; }
    bool GetSpanCells(Uint32, std::vector<VYRNetworkCell>&) override { return false; }
    void DisconnectAll(bool) override {}
    cIVYRPowerPoleOccupant* GetConnectedPole(Uint32) const override { return nullptr; }
    void InsertWires() override {}
    Uint64 GetWireStyle() const override { return 0; }
    bool IsZapping() const override { return false; }
    void SetZapping(bool) override {}
    Uint8 GetSimulationMark() const override { return mMark; }
    void SetSimulationMark(Uint8) override {}
    bool Init(cIKWExemplar*, Uint32) override { return true; }
    bool GetSpanCellsTo(cIVYRPowerPoleOccupant*, std::vector<VYRNetworkCell>&) override
    {
        return false;
    }
    void RemoveWireTo(cIVYRPowerPoleOccupant*, bool) override {}
    void AddRenderObject(cIVYRModelDrawable**, Uint32&) override {}
    void OnViewChanged(Sint32, Sint32) override {}

private:
    bool mbPole;
    Sint32 mX;
    Sint32 mZ;
    Uint8 mMark;
};

// Tutorial 0x60: a road (type 0) from (1, 1) to (3, 1), then a highlight; tutorial 0x61 the
// same over a power line.
constexpr const char* kLineScripts = R"(
tutorial_registry = { tutorials = { [0x60] = { task_first = 1, task_count = 2 },
    [0x61] = { task_first = 3, task_count = 2 } } }
local function task(action) return { try_again_msg = "text@9", zoomLevel = 0, cameraX = 0,
    cameraZ = 0, window_offsetX = 0, window_offsetY = 0, no_edge_scroll = 0, csi = 0,
    task_action = { function_index = action, startX = 1, startZ = 1, endX = 3, endZ = 1,
    extraData = 0 } } end
tutorialtasks = { task(2), task(8), task(17), task(8) }
)";

const std::string kLineTryAgain = "***_NOT_IN_TEXT_DATABASE_*** text@9";

// Tests start in tutorial 0x60, where step 0 is the road line over cells (1, 1) to (3, 1) and step
// 1 a highlight. The terrain is cached before the system starts and uncached before the base
// teardown.
class TutorialLine : public cTutorialFixture
{
protected:
    void SetUp() override
    {
        cTutorialFixture::SetUp();
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = &terrain;
        StartScripts(kLineScripts);
        MakeSystem();
        system->OnCheatText("save 0x60");
        system->StartTutorial();
    }
    void TearDown() override
    {
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
        cTutorialFixture::TearDown();
    }
    void Place(cIKWUnknown* piece)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageInsertOccupant));
        message->SetObject(2, piece);
        system->GetController()->DoMessage(message.get());
    }
    void Place(cTutorialLinePiece& piece) { Place(static_cast<cIVYRNetworkOccupant*>(&piece)); }
    std::string Shown() const { return system->GetController()->GetShownText().ToChar(); }
    cTutorialLineTerrain terrain;
};

} // namespace

TEST_F(TutorialLine, APieceCountsOnlyOfTheTypeAndJoinedAlongTheLine)
{
    // Type 0 goes with flag 0x1. A piece of flag 0x2, or one that also has 0x200000 or 0x80000000,
    // is passed over in silence; a piece of the right type with the wrong joins shows the
    // try-again text. The silent rows come first because nothing sets the text back between rows.
    const struct
    {
        Uint32 flags;
        std::set<Uint32> sides;
        bool triesAgain;
    } misses[] = {
        {0x2, {0, 2}, false},
        {0x1 | 0x200000, {0, 2}, false},
        {0x1 | 0x80000000u, {0, 2}, false},
        {0x1, {1, 3}, true},
        {0x1, {0}, true},
    };
    for (const auto& c : misses)
    {
        cTutorialLinePiece piece(2, 1, c.flags, c.sides);
        Place(piece);
        EXPECT_EQ(system->GetStep(), 0u) << c.flags;
        EXPECT_EQ(Shown() == kLineTryAgain, c.triesAgain) << c.flags;
    }
    // One joined piece at the middle cell is enough for a road; cells 1 and 3 stay empty.
    cTutorialLinePiece joined(2, 1, 0x1, {0, 2});
    Place(joined);
    EXPECT_EQ(system->GetStep(), 1u);
}

TEST_F(TutorialLine, PowerWiresAndPolesCoverTheLineAndPreviewsDoNotCount)
{
    ASSERT_TRUE(system->SetTutorialStep(0x61, 0));
    ASSERT_EQ(system->GetCurrentTask()->GetAction(), 17);
    // Coverage adds up over the messages: the marked pieces at x = 1 are ignored, the real wire
    // covers cell 1, the pole at 9 is off the line, and the pole at 2 covers cell 2. Cell 3 is
    // still open at the end, so the step stays 0.
    const struct
    {
        bool pole;
        Sint32 x;
        Uint8 mark;
        bool triesAgain;
    } pieces[] = {
        {false, 1, 1, false}, {true, 1, 1, false}, {false, 1, 0, true},
        {true, 9, 0, true},   {true, 2, 0, true},
    };
    for (const auto& c : pieces)
    {
        cTutorialPowerPiece piece(c.pole, c.x, 1, c.mark);
        Place(piece.AsUnknown());
        EXPECT_EQ(system->GetStep(), 0u) << c.pole << c.x;
        EXPECT_EQ(Shown() == kLineTryAgain, c.triesAgain) << c.pole << c.x;
    }
    // A road piece is no power line.
    cTutorialLinePiece road(3, 1, 0x1, {0, 2});
    // Cell 3 is the last one open, so a road piece that counted would finish the task here.
    Place(road);
    EXPECT_EQ(system->GetStep(), 0u);
    cTutorialPowerPiece last(false, 3, 1, 0);
    Place(last.AsUnknown());
    EXPECT_EQ(system->GetStep(), 1u);
}

namespace
{

// Dispatches whose targets the test places; every other question answers nothing.
class cTutorialDispatches final : public cDispatchManagerStandIn
{
public:
    bool GetDispatchInfo(Uint32 id, cVYRDispatchRecord& out) override
    {
        // An unknown id returns false and leaves the record alone. Places 0 and 2 of the target
        // are its x and z on the ground; place 1 is not written.
        const auto found = targets.find(id);
        if (found == targets.end())
            return false;
        out.id = id;
        out.target[0] = found->second.first;
        out.target[2] = found->second.second;
        return true;
    }

    std::map<Uint32, std::pair<Float32, Float32>> targets;
};

class cTutorialResidents final : public cResidentialStandIn
{
public:
    Sint32 GetPopulation() const override { return population; }
    // The caller's variable is handed back unwritten, so the share is whatever the caller had in
    // it.
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override { return &out; }
    Sint32 population = 0;
};

// Tutorial 0x70 over cells 2..4 x 2..3: a lot state change, a dispatch, the fire out, a
// population above 100, then a highlight.
constexpr const char* kCheckScripts = R"(
tutorial_registry = { tutorials = { [0x70] = { task_first = 1, task_count = 5 } } }
local function task(action) return { instruction_msg = "text@" .. action,
    try_again_msg = "text@99", zoomLevel = 0, cameraX = 0, cameraZ = 0, window_offsetX = 0,
    window_offsetY = 0, no_edge_scroll = 0, csi = 0, task_action = { function_index = action,
    startX = 2, startZ = 2, endX = 4, endZ = 3, extraData = 100 } } end
tutorialtasks = { task(5), task(9), task(12), task(13), task(8) }
)";

class TutorialChecks : public cTutorialFixture
{
protected:
    void SetUp() override
    {
        cTutorialFixture::SetUp();
        SetVYRCity(&city);
        gVYRCachedCitySubsystems[kVYRSubsystemDispatchManager] = &dispatches;
        gVYRCachedCitySubsystems[kVYRSubsystemResidentialSimulator] = &residents;
        gVYRCachedCitySubsystems[kVYRSubsystemDisasterLayer] = &disasters;
        gVYRCachedCitySubsystems[kVYRSubsystem24HourClock] =
            static_cast<cIVYR24HourClock*>(clock.get());
        StartScripts(kCheckScripts);
        MakeSystem();
        system->OnCheatText("save 0x70");
        system->StartTutorial();
    }
    void TearDown() override
    {
        gVYRCachedCitySubsystems[kVYRSubsystemDispatchManager] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemResidentialSimulator] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemDisasterLayer] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystem24HourClock] = nullptr;
        ClearVYRCity(&city);
        cTutorialFixture::TearDown();
    }
    void Deliver(Uint32 type, Uint32 word1, Uint32 word2, cIKWUnknown* object = nullptr)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        // A message can hold a number and an object under the same index: a lot's state change has
        // its new state as word 2 and the lot as object 2.
        message->SetData(1, word1);
        message->SetData(2, word2);
        if (object)
            message->SetObject(2, object);
        system->GetController()->DoMessage(message.get());
    }
    std::string Shown() const { return system->GetController()->GetShownText().ToChar(); }
    // Instructions are numbered by action, so Text(9) means that the dispatch task is showing its
    // instruction; Text(99) is the try-again message shared by all tasks.
    static std::string Text(int n)
    {
        return "***_NOT_IN_TEXT_DATABASE_*** text@" + std::to_string(n);
    }

    cTutorialPointerCity city;
    cTutorialDispatches dispatches;
    cTutorialResidents residents;
    cTutorialTestDisasters disasters;
    cKWRefPtr<cVYR24HourClock> clock{new cVYR24HourClock()};
};

} // namespace

TEST_F(TutorialChecks, ALotStateChangeCountsOnlyForTheRectangleAndStateSix)
{
    // The lot at (2, 2) of 3 by 2 cells covers 2..4 x 2..3, exactly the task's rectangle; the one
    // of 2 by 2 ends at x = 3.
    cKWRefPtr<cVYRLot> exact(new cVYRLot(2, 2, 3, 2, 0));
    cKWRefPtr<cVYRLot> other(new cVYRLot(2, 2, 2, 2, 0));
    cTutorialResidents notALot;
    // State 5 and an object that is no lot are passed over, while a lot of the wrong extent in
    // state 6 shows the try-again text. That row is last because the text then stays.
    const struct
    {
        cIKWUnknown* object;
        Uint32 state;
        std::string shown;
    } misses[] = {
        {static_cast<cIVYRLot*>(exact.get()), 5, Text(5)},
        {static_cast<cIVYRCitySubsystem*>(&notALot), 6, Text(5)},
        {static_cast<cIVYRLot*>(other.get()), 6, Text(99)},
    };
    for (const auto& c : misses)
    {
        Deliver(kMessageStateChanged, 0, c.state, c.object);
        EXPECT_EQ(system->GetStep(), 0u) << c.state;
        EXPECT_EQ(Shown(), c.shown) << c.state;
    }
    Deliver(kMessageStateChanged, 0, 6, static_cast<cIVYRLot*>(exact.get()));
    EXPECT_EQ(system->GetStep(), 1u);
}

TEST_F(TutorialChecks, AFireDispatchInsideAdvancesAndItsEndPutsTheFireOut)
{
    ASSERT_TRUE(system->SetTutorialStep(0x70, 1));
    // Target 7 falls in cell (9, 9), outside the rectangle, and target 8 in cell (3, 2), inside
    // it. Id 6 has no entry, so asking for it fails.
    dispatches.targets[7] = {9.5f, 9.5f};
    dispatches.targets[8] = {3.5f, 2.5f};
    // A dispatch of another kind, or to an unknown or outside target, does not count.
    Deliver(kMessageTypeDispatchBegin, 2, 8);
    EXPECT_EQ(Shown(), Text(9));
    // Word 1 is the kind of dispatch, 1 being the one that counts, and word 2 is its id.
    Deliver(kMessageTypeDispatchBegin, 1, 6);
    EXPECT_EQ(Shown(), Text(99));
    Deliver(kMessageTypeDispatchBegin, 1, 7);
    EXPECT_EQ(system->GetStep(), 1u);
    EXPECT_EQ(Shown(), Text(99));
    // No dispatch has been accepted yet, so an end of the right kind changes nothing.
    Deliver(kMessageTypeDispatchEnd, 1, 0);
    EXPECT_EQ(system->GetStep(), 1u);

    Deliver(kMessageTypeDispatchBegin, 1, 8);
    EXPECT_EQ(system->GetStep(), 2u);
    EXPECT_EQ(Shown(), Text(12));
    EXPECT_TRUE(system->GetController()->IsDispatchRunning());
    // The fire watch comes after this delivery, and watches on while a fire burns.
    disasters.fires.burning = 1;
    Drain();
    EXPECT_EQ(system->GetStep(), 2u);
    // A second round shows that the watch also holds the step after an earlier look has found a
    // fire.
    Drain();
    EXPECT_EQ(system->GetStep(), 2u);
    Deliver(kMessageTypeDispatchEnd, 2, 0);
    EXPECT_EQ(system->GetStep(), 2u);
    // The step advances although burning is still 1: the end of the right kind of dispatch is
    // enough by itself.
    Deliver(kMessageTypeDispatchEnd, 1, 0);
    EXPECT_EQ(system->GetStep(), 3u);
    EXPECT_FALSE(system->GetController()->IsDispatchRunning());
}

TEST_F(TutorialChecks, TheFireWatchAdvancesOnceTheLastFireIsOut)
{
    ASSERT_TRUE(system->SetTutorialStep(0x70, 1));
    dispatches.targets[8] = {3.5f, 2.5f};
    disasters.fires.burning = 2;
    Deliver(kMessageTypeDispatchBegin, 1, 8);
    ASSERT_EQ(system->GetStep(), 2u);
    Drain();
    EXPECT_EQ(system->GetStep(), 2u);
    // With no fire left, the next round of the watch moves the step on without any dispatch end
    // message.
    disasters.fires.burning = 0;
    Drain();
    EXPECT_EQ(system->GetStep(), 3u);
    EXPECT_FALSE(system->GetController()->IsDispatchRunning());
    // A zero count shows that the watch gave back every reference it took on the fires.
    EXPECT_EQ(disasters.fires.refs, 0);
    // The truck's return after that advances nothing more.
    Deliver(kMessageTypeDispatchEnd, 1, 0);
    // The fire task is over and step 3 waits for population, so neither the late end nor a
    // leftover watch may move it.
    Drain();
    EXPECT_EQ(system->GetStep(), 3u);
}

TEST_F(TutorialChecks, EveryStartedTaskShowsTheCityAtNoon)
{
    EXPECT_EQ(clock->GetDisplayMode(), 1);
    // The mode is changed by hand first, so the 1 seen afterwards was set by starting the task.
    clock->SetDisplayMode(0);
    ASSERT_TRUE(system->SetTutorialStep(0x70, 3));
    EXPECT_EQ(clock->GetDisplayMode(), 1);
}

TEST_F(TutorialChecks, ANewMonthAdvancesOncePopulationIsAboveTheTaskNumber)
{
    ASSERT_TRUE(system->SetTutorialStep(0x70, 3));
    // The task's extraData is 100 and the comparison is strict: 100 people are not enough, 101
    // are.
    for (const Sint32 population : {0, 100})
    {
        residents.population = population;
        Deliver(kVYRMessageZurNewMonth, 0, 0);
        EXPECT_EQ(system->GetStep(), 3u) << population;
    }
    residents.population = 101;
    Deliver(kVYRMessageZurNewMonth, 0, 0);
    EXPECT_EQ(system->GetStep(), 4u);
    // Only action 13 looks at the month.
    Deliver(kVYRMessageZurNewMonth, 0, 0);
    EXPECT_EQ(system->GetStep(), 4u);
}

namespace
{

// Notes the cells it is asked to clear and the words that come with them.
class cPlacementDemolition final : public cStandIn<cDemolitionDefaults>
{
public:
    bool DemolishCells(bool execute, const cPXRectBitGrid* cells, Uint32 mode, Uint32 flags,
                       bool rezone, cIVYROccupantFilter* filter, Sint64*, cVYROccupantSet*,
                       cIVYROccupant*, Uint32, Uint32) override
    {
        // The rectangle's right and bottom cells belong to it, so both loops run up to and
        // including them; for 5, 5, 6, 5 they look at (5, 5) and (6, 5). The all flag tells a full
        // mask from one with holes.
        const KWRect& r = cells->GetRect();
        bool all = true;
        for (Sint32 z = r.top; z <= r.bottom; ++z)
            for (Sint32 x = r.left; x <= r.right; ++x)
                all = all && cells->IsSet(x, z);
        calls.push_back({execute, r, all, mode, flags, rezone, filter == nullptr});
        return true;
    }
    bool DemolishLots(bool, const cVYRLotRefList*, Uint32, Uint32, bool, cIVYROccupantFilter*,
                      Sint64*, cVYROccupantSet*) override
    {
        return false;
    }
    bool DemolishOccupant(bool, cIVYROccupant*, Uint32, Uint32, Sint64*, bool,
                          std::vector<cKWRefPtr<cIVYROccupant>>*) override
    {
        return false;
    }
    Uint32 LevelTerrain(bool, bool, Sint32, Sint32, Sint32, Sint32, Float32, cIVYRLot*, Uint32,
                        Uint32) override
    {
        return 0;
    }
    void PlayOccupantDemolitionEffect(cIVYROccupant*, Uint32, cIVYRLot*, bool, Uint32,
                                      Uint32) override
    {
    }
    void PlayAreaDemolitionEffect(Uint32, Uint32, Uint32, const Sint32 (&)[4]) override {}

    struct sCall
    {
        bool execute;
        KWRect cells;
        bool filled;
        Uint32 mode;
        Uint32 flags;
        bool rezone;
        bool noFilter;
    };
    std::vector<sCall> calls;
};

// Tutorial 0x52 has the single task at entry 3, placing the building with target a1. Tests swap
// lots.lot to choose the lot the building is found on.
class TutorialPlacement : public cTutorialFixture
{
protected:
    void SetUp() override
    {
        cTutorialFixture::SetUp();
        SetVYRCity(&city);
        lots.everywhere = true;
        gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = &lots;
        gVYRCachedCitySubsystems[kVYRSubsystemDemolition] = &demolition;
        StartScripts(kControllerScripts);
        MakeSystem();
        system->OnCheatText("save 0x52");
        system->StartTutorial();
    }
    void TearDown() override
    {
        gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemDemolition] = nullptr;
        ClearVYRCity(&city);
        cTutorialFixture::TearDown();
    }
    // A building of the key over cells 5..6 x 5.
    void Place(Uint32 key)
    {
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetBuildingKey(key);
        building->SetBoundingBox({80.0f, 0.0f, 80.0f}, {112.0f, 10.0f, 96.0f});
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageInsertOccupant));
        message->SetObject(2, static_cast<cIVYROccupant*>(building.get()));
        system->GetController()->DoMessage(message.get());
    }
    std::string Shown() const { return system->GetController()->GetShownText().ToChar(); }

    cTutorialPointerCity city;
    cTutorialTestLots lots;
    cPlacementDemolition demolition;
};

} // namespace

TEST_F(TutorialPlacement, TheTargetBuildingElsewhereGoesAtOnceAndOnItsLotAdvances)
{
    ASSERT_EQ(system->GetCurrentTask()->GetAction(), 3);
    const std::string tryAgain = "***_NOT_IN_TEXT_DATABASE_*** text@77";
    // Another building is no concern of the task.
    Place(0xb2);
    // The task's target is the string a1, which matches the building key 0xa1, so 0xb2 is passed
    // over.
    EXPECT_TRUE(demolition.calls.empty());
    EXPECT_NE(Shown(), tryAgain);

    // Two ways to be elsewhere: no lot at all, and a 2 by 2 lot at (2, 2) that leaves out column 4
    // of the rectangle.
    const struct
    {
        cKWRefPtr<cIVYRLot> lot;
    } elsewhere[] = {{nullptr}, {new cVYRLot(2, 2, 2, 2, 0)}};
    for (const auto& c : elsewhere)
    {
        demolition.calls.clear();
        lots.lot = c.lot;
        Place(0xa1);
        ASSERT_EQ(demolition.calls.size(), 1u);
        const auto& call = demolition.calls[0];
        EXPECT_TRUE(call.execute);
        EXPECT_TRUE(KWRectEquals(call.cells, {5, 5, 6, 5}));
        EXPECT_TRUE(call.filled);
        EXPECT_EQ(call.mode, 0u);
        EXPECT_EQ(call.flags, 1u);
        EXPECT_FALSE(call.rezone);
        EXPECT_TRUE(call.noFilter);
        EXPECT_EQ(Shown(), tryAgain);
        EXPECT_EQ(system->GetStep(), 0u);
    }
    demolition.calls.clear();
    // The lot now matches the rectangle 2..4 x 2..3 while the building's box is still over cells 5
    // and 6, so it is the lot's extent that decides.
    lots.lot = new cVYRLot(2, 2, 3, 2, 0);
    Place(0xa1);
    EXPECT_TRUE(demolition.calls.empty());
    // The tutorial's one task is done.
    Drain();
    EXPECT_FALSE(system->IsTutorialRunning());
    EXPECT_FALSE(registry->FindTutorial(0x52)->inProgress);
}

TEST_F(TutorialController, NoMoreTasksAreMadeThanTheTableHasEntries)
{
    // getn answers a field n first: a script's n of two billion made the controller reserve and
    // load that many tasks.
    const struct
    {
        // Each chunk runs after a fresh table of three tasks. With n = 2 the third task is left
        // out, a negative n gives none, and an entry at 9 past the gap is not reached.
        const char* chunk;
        size_t tasks;
    } cases[] = {
        {"", 3},
        {"tutorialtasks.n = 2", 2},
        // The getn of an n far past the table is its last element: the three tasks it holds.
        {"tutorialtasks.n = 2000000000", 3},
        {"tutorialtasks.n = -5", 0},
        {"tutorialtasks[9] = kept[1]", 3},
    };
    // The original table stays reachable as kept, because each row replaces tutorialtasks and the
    // n set by one row must not last into the next.
    ASSERT_TRUE(Run("kept = tutorialtasks"));
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Run(std::string("tutorialtasks = { kept[1], kept[2], kept[3] } ") + c.chunk));
        EXPECT_TRUE(controller->LoadTasks()) << c.chunk;
        EXPECT_EQ(controller->GetTasks().size(), c.tasks) << c.chunk;
    }
}
