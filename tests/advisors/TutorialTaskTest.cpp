#include "advisors/tutorial/cVYRTutorialTask.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRLot.h"
#include "effects/VYREffectCellRect.h"
#include "effects/cIVYRDisasterLayer.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/advisors/MyPellAutomataStandIns.h"
#include "tests/advisors/TutorialTestSupport.h"
#include "tests/city/StandIn.h"
#include "tests/effects/EffectStandIns.h"
#include "tests/networks/TestCityView.h"
#include "tests/simulation/WrappedLot.h"
#include "tests/terrain/cTestTerrain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

class cTaskTerrain : public cStandIn<cTestTerrain>
{
public:
    Uint32 GetCellCountX() const override { return 64; }
    Uint32 GetCellCountZ() const override { return 64; }
    Float32 GetCellSize() const override { return 16.0f; }
    // The slope differs along x and z, so swapped axes would give another height: at (64, 96) it
    // is 32 + 24 = 56.
    Float32 GetAltitude(Float32 x, Float32 z) const override { return x / 2.0f + z / 4.0f; }
};

class cTutorialCameraView final : public cTestCityView
{
public:
    cIVYRViewCamera* GetCamera() const override { return camera; }
    // Null until a test sets it, and not owned by the view.
    cIVYRViewCamera* camera = nullptr;
};

class TutorialTask : public ::testing::Test
{
protected:
    void SetUp() override { gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = &terrain; }
    // The terrain is a member of the fixture, so the global slot is emptied before it is
    // destroyed.
    void TearDown() override { gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr; }
    // Task 1 of a tutorialtasks of that one entry.
    cKWRefPtr<cVYRTutorialTask> Loaded(const std::string& entry)
    {
        // Each call replaces the whole global table, so index 1 is the entry just given, Lua
        // tables being counted from 1. The checks are EXPECT because a fatal assertion cannot be
        // used in a function that returns a value.
        EXPECT_EQ(lua->DoString(("tutorialtasks = { " + entry + " }").c_str()), 0) << entry;
        cKWRefPtr<cVYRTutorialTask> task(new cVYRTutorialTask());
        EXPECT_TRUE(task->Load(lua.operator->(), 1));
        return task;
    }
    // Writes the numbers that precede the action as well, because reading stops at the first one
    // left out. The caller supplies the outer braces.
    static std::string Action(const std::string& fields)
    {
        return "zoomLevel = 2, cameraX = 0, cameraZ = 0, window_offsetX = 7, window_offsetY = 8,"
               " no_edge_scroll = 0, csi = 1, task_action = { " +
               fields + " }";
    }
    // Takes the corners as x, z, x, z and gives no target_guid, so a task built from it names no
    // button.
    static std::string Rect(int action, int x1, int z1, int x2, int z2)
    {
        return Action("function_index = " + std::to_string(action) +
                      ", startX = " + std::to_string(x1) + ", startZ = " + std::to_string(z1) +
                      ", endX = " + std::to_string(x2) + ", endZ = " + std::to_string(z2) +
                      ", extraData = 3");
    }
    cLuaUniverse lua;
    cTaskTerrain terrain;
};

} // namespace

TEST_F(TutorialTask, FieldsAreReadInOrderAndAMissingNumberEndsTheReading)
{
    auto full = Loaded("{ " +
                       Action("function_index = 4, startX = 1, startZ = 2, endX = 3,"
                              " endZ = 4, extraData = 5, target_guid = \"0xA1\"") +
                       ", target_buttons = { \"b2\", \"0xc3\" } }");
    EXPECT_EQ(full->GetZoomLevel(), 2);
    EXPECT_EQ(full->GetWindowOffsetX(), 7);
    EXPECT_EQ(full->GetWindowOffsetY(), 8);
    EXPECT_TRUE(full->IsEdgeScrollAllowed());
    EXPECT_TRUE(full->GetCitySituations());
    EXPECT_STREQ(full->GetDecalName().ToChar(), "selection_yellow");
    EXPECT_EQ(full->GetAction(), 4);
    // endX ends up in right and endZ in bottom, so left and right count along x, top and bottom
    // along z.
    EXPECT_EQ(full->GetRect().right, 3);
    EXPECT_EQ(full->GetGivenRect().bottom, 4);
    EXPECT_EQ(full->GetExtraData(), 5);
    // Ids are hexadecimal with or without the prefix: "0xA1" gives 0xa1 and "b2" gives 0xb2.
    EXPECT_EQ(full->GetTargetGuid(), 0xa1u);
    // The button action's target comes first.
    EXPECT_EQ(full->GetTargetIds(), (std::vector<Uint32>{0xa1, 0xb2, 0xc3}));
    EXPECT_TRUE(full->IsTargetID(0xc3));
    EXPECT_TRUE(full->IsTargetGuid(0xa1));

    // Without zoomLevel nothing after it is read, the decal default included.
    auto cut = Loaded("{ cameraX = 5, task_action = { function_index = 1 }, decal_color = \"x\" }");
    EXPECT_EQ(cut->GetCameraX(), 0);
    EXPECT_EQ(cut->GetAction(), 0);
    EXPECT_TRUE(cut->GetDecalName().IsEmpty());
    // The reading stopped before the action, which stays 0, and such a task refuses to begin.
    EXPECT_FALSE(cut->BeginTask());

    // A string of digits is not a number.
    auto text = Loaded("{ zoomLevel = \"3\" }");
    EXPECT_EQ(text->GetZoomLevel(), 0);

    // A single string is no list of targets.
    auto single = Loaded("{ " +
                         Action("function_index = 8, startX = 0, startZ = 0, endX = 0,"
                                " endZ = 0, extraData = 0") +
                         ", target_buttons = \"0xb2\", decal_color = \"red\" }");
    // Action 8 has no target_guid here either, so nothing else could fill the list. The decal
    // colour after it is still read.
    EXPECT_TRUE(single->GetTargetIds().empty());
    EXPECT_STREQ(single->GetDecalName().ToChar(), "red");

    // An index past the table reads nothing.
    cKWRefPtr<cVYRTutorialTask> past(new cVYRTutorialTask());
    // The table holds the one entry loaded last, so index 2 is the first one past its end.
    past->Load(lua.operator->(), 2);
    EXPECT_EQ(past->GetAction(), 0);
}

TEST_F(TutorialTask, TextReferencesNameTheTutorialTextsAndShowWhenMissing)
{
    // The digits after "text@" are hexadecimal with or without 0x, so "text@100" is instance 0x100
    // and not 100. A reference that does not parse gives instance 0 but keeps the same group and
    // type.
    const struct
    {
        const char* reference;
        Uint32 instance;
    } cases[] = {{"text@100", 0x100}, {"text@0x2a", 0x2a}, {"text@zz", 0}, {"plain", 0}};
    for (const auto& c : cases)
    {
        cVYRTutorialText text;
        text.LoadReference(c.reference);
        cKWPersistResourceKey key;
        text.GetKey(key);
        EXPECT_EQ(key.instance, c.instance) << c.reference;
        EXPECT_EQ(key.group, 0xca554b03u);
        EXPECT_EQ(key.type, 0x2026960bu);
        // The text that cannot be found shows the marker followed by the reference exactly as
        // written, which keeps a wrong one recognisable on screen.
        EXPECT_EQ(std::string(text.ToChar()),
                  std::string("***_NOT_IN_TEXT_DATABASE_*** ") + c.reference);
    }
    // The entry has no zoomLevel and its message is read all the same, so the texts are read
    // before that number can end the reading.
    auto task = Loaded("{ try_again_msg = \"text@5\" }");
    EXPECT_TRUE(task->GetInstructionText().IsEmpty());
    EXPECT_FALSE(task->GetTryAgainText().IsEmpty());
}

TEST_F(TutorialTask, TheCameraGoesToTheCentreOnlyWhenBothCoordinatesAreZero)
{
    cTestViewCamera camera;
    cTutorialCameraView view;
    view.camera = &camera;
    VYRSetCachedView3DWin(&view);
    auto centred = Loaded("{ " + Rect(8, 2, 4, 7, 9) + " }");
    ASSERT_TRUE(centred->BeginTask());
    // Rect leaves both camera coordinates at 0, so the centre is used, halves dropped: (2 + 7) / 2
    // gives 4 and (4 + 9) / 2 gives 6.
    EXPECT_EQ(centred->GetCameraX(), 4);
    EXPECT_EQ(centred->GetCameraZ(), 6);
    EXPECT_EQ(camera.targetsSet, 1);
    // The cell is turned into world units by the cell size of 16: x is 4 * 16 = 64, z is 6 * 16 =
    // 96, and the height between them is the terrain's 56 at that point.
    EXPECT_EQ(std::vector<Float32>(camera.target, camera.target + 3),
              (std::vector<Float32>{64.0f, 56.0f, 96.0f}));
    EXPECT_TRUE(centred->IsBegun());
    EXPECT_TRUE(centred->EndTask());
    EXPECT_FALSE(centred->IsBegun());

    auto fixed = Loaded("{ zoomLevel = 0, cameraX = 0, cameraZ = 3, window_offsetX = 0,"
                        " window_offsetY = 0, no_edge_scroll = 0, csi = 0, task_action = {"
                        " function_index = 8, startX = 10, startZ = 10, endX = 20, endZ = 20,"
                        " extraData = 0 } }");
    fixed->BeginTask();
    // One coordinate other than zero is enough to keep both as given, so the centre (15, 15) is
    // not used.
    EXPECT_EQ(fixed->GetCameraX(), 0);
    EXPECT_EQ(fixed->GetCameraZ(), 3);
    // The count is still the one from the centred task.
    EXPECT_EQ(camera.targetsSet, 1);

    // A cell outside the city moves nothing.
    for (const char* cell :
         {"cameraX = 64, cameraZ = 3", "cameraX = -1, cameraZ = 3", "cameraX = 3, cameraZ = 64"})
    {
        // Valid cells run from 0 to 63, so 64 is the first beyond the far edge and -1 the first
        // before the near one.
        std::string entry = Rect(8, 2, 4, 7, 9);
        // 24 is the length of the text searched for. Both have to match what Action writes, since
        // a search that finds nothing makes replace throw.
        entry.replace(entry.find("cameraX = 0, cameraZ = 0"), 24, cell);
        Loaded("{ " + entry + " }")->BeginTask();
        EXPECT_EQ(camera.targetsSet, 1) << cell;
    }
    // The view and camera are locals, so the cache has to drop them before the test returns.
    VYRSetCachedView3DWin(nullptr);
}

TEST_F(TutorialTask, LinesStartWithTheirEndsCoveredAndCompleteCellByCell)
{
    // With action 2 the two end cells start out covered, and for a line of one cell they are the
    // same cell. Action 17 starts with nothing covered. The line from (3, 0) to (3, 2) keeps its
    // x, which makes it vertical.
    const struct
    {
        int action;
        int x1, z1, x2, z2;
        bool vertical;
        std::vector<std::pair<int, int>> covered;
    } cases[] = {
        {2, 5, 5, 5, 5, false, {{5, 5}}},
        {2, 1, 1, 4, 1, false, {{1, 1}, {4, 1}}},
        {2, 3, 0, 3, 2, true, {{3, 0}, {3, 2}}},
        {17, 1, 1, 3, 1, false, {}},
    };
    for (const auto& c : cases)
    {
        auto task = Loaded("{ " + Rect(c.action, c.x1, c.z1, c.x2, c.z2) + " }");
        EXPECT_EQ(task->IsVertical(), c.vertical) << c.action << " " << c.x1;
        std::vector<std::pair<int, int>> covered;
        for (const auto& row : task->GetCoverageRows())
            for (const auto& cell : row)
                if (cell.covered)
                    covered.emplace_back(cell.x, cell.z);
        EXPECT_EQ(covered, c.covered) << c.action << " " << c.x1;
    }

    auto line = Loaded("{ " + Rect(2, 1, 1, 4, 1) + " }");
    // The ends are covered from the start, so (2, 1) and (3, 1) are what remains. Cells off the
    // line change nothing, the first remaining cell is not yet enough, and the second completes
    // the line and answers true.
    EXPECT_FALSE(line->CoverCell(9, 9));
    EXPECT_FALSE(line->CoverCell(2, 1));
    EXPECT_FALSE(line->CoverCell(0, 1));
    EXPECT_TRUE(line->CoverCell(3, 1));
    auto dot = Loaded("{ " + Rect(2, 5, 5, 5, 5) + " }");
    // The single cell is already covered, so covering it again reports completion at once.
    EXPECT_TRUE(dot->CoverCell(5, 5));
    // Other actions have nothing to cover.
    auto zoning = Loaded("{ " + Rect(1, 1, 1, 4, 1) + " }");
    EXPECT_TRUE(zoning->CoverCell(50, 50));
}

TEST_F(TutorialTask, AHugeOrInvertedRectangleBuildsRowsOnlyWithinTheCity)
{
    // Rows run along z and columns along x, both clipped to cells 0 to 63. From x 0 to 2000000000
    // leaves 64 columns, and z 0 to 3 gives 4 rows. From x -2000000000 to 5 leaves cells 0 to 5,
    // so 6 columns. An inverted rectangle yields one cell, and one wholly outside the city yields
    // no rows.
    const struct
    {
        int x1, z1, x2, z2;
        size_t rows;
        size_t columns;
    } cases[] = {
        {0, 0, 2000000000, 3, 4, 64}, {-2000000000, 10, 5, 10, 1, 6}, {8, 8, 2, 2, 1, 1},
        {100, 100, 200, 200, 0, 0},   {-9, -9, -1, -1, 0, 0},
    };
    for (const auto& c : cases)
    {
        auto task = Loaded("{ " + Rect(17, c.x1, c.z1, c.x2, c.z2) + " }");
        const auto& rows = task->GetCoverageRows();
        ASSERT_EQ(rows.size(), c.rows) << c.x1;
        if (!rows.empty())
            EXPECT_EQ(rows.front().size(), c.columns) << c.x1;
    }
    // Without a terrain there is no city size to clip against, so even a small valid line builds
    // no rows.
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
    EXPECT_TRUE(Loaded("{ " + Rect(2, 0, 0, 3, 0) + " }")->GetCoverageRows().empty());
}

namespace
{

// A building that only answers who it is.
class cIgniteBuilding final : public cIVYRBuildingOccupant
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    cIVYROccupant* GetOccupant() override { return occupant; }
    Uint32 GetBuildingKey() const override { return 0; }
    void SetBuildingKey(Uint32) override {}
    Uint32 ReservedQuery() const override { return 0; }
    void ReservedSet(Uint32) override {}
    void SetBoundingBox(const Float32 (&)[3], const Float32 (&)[3]) override {}
    const Float32& GetCompletion() const override { return completion; }
    void SetCompletion(const Float32&) override {}
    // The record is null unless a test sets one, so this may be called just after that.
    const sVYRBuildingRecord& GetBuildingRecord() const override { return *record; }
    const cIKWString& GetBuildingDisplayName() const override { return name; }
    const cIKWString& GetBuildingExemplarName() const override { return name; }
    Sint32 GetOrientation() const override { return 0; }
    bool SetOrientation(Sint32) override { return false; }
    bool IsLit() const override { return false; }
    void SetLit(bool) override {}
    void SetCustomName(const cIKWString&) override {}
    bool GetName(cIKWString&) override { return false; }

    // An arbitrary address to compare with. The test's fire manager stores it and never follows
    // it.
    cIVYROccupant* occupant = reinterpret_cast<cIVYROccupant*>(0x40);
    const sVYRBuildingRecord* record = nullptr;
    Float32 completion = 1.0f;
    cPXString name;
};

// Wraps a real lot and replaces just the answer for its building.
class cIgniteLot final : public cWrappedLot
{
public:
    explicit cIgniteLot(cIVYRBuildingOccupant* building)
        : cWrappedLot(new cVYRLot(6, 6, 1, 1, 0)), mpBuilding(building)
    {
    }
    cIVYRBuildingOccupant* GetBuilding() const override { return mpBuilding; }

private:
    // Not owned: the building has to outlive the lot.
    cIVYRBuildingOccupant* mpBuilding;
};

} // namespace

TEST_F(TutorialTask, ADispatchTaskSetsTheNearestBuildingOnFireAndLetsGoOfTheManager)
{
    cIgniteBuilding building;
    cTutorialTestLots lots;
    lots.lot = new cIgniteLot(&building);
    // The lot answers under cell (6, 6) alone, so a fire shows that the search reached that cell.
    lots.cellX = 6;
    lots.cellZ = 6;
    cTutorialTestDisasters layer;
    gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = &lots;
    gVYRCachedCitySubsystems[kVYRSubsystemDisasterLayer] = &layer;
    // 5 to 7 contains the cell, while 0 to 4 stops short of it. The inverted rectangle from 6 to 2
    // has its centre at 4. From 6 to 2000000000 the centre is 1000000003, far outside, so the
    // search starts at the nearest city cell and still gets back to 6. From 100 to 200 no cell of
    // the city is left.
    const struct
    {
        int x1, z1, x2, z2;
        bool lit;
    } cases[] = {
        {5, 5, 7, 7, true},
        {6, 6, 6, 6, true},
        {0, 0, 4, 4, false},
        // The centre of an inverted rectangle lies outside its search.
        {6, 6, 2, 2, false},
        // A huge rectangle searches only the city, from the city cell nearest its centre.
        {-2000000000, -2000000000, 2000000000, 2000000000, true},
        {6, 6, 2000000000, 2000000000, true},
        {100, 100, 200, 200, false},
    };
    for (const auto& c : cases)
    {
        // One fire manager serves the whole table, so its records are emptied before each row.
        layer.fires.lit.clear();
        layer.fires.causes.clear();
        auto task = Loaded("{ " + Rect(9, c.x1, c.z1, c.x2, c.z2) + " }");
        EXPECT_TRUE(task->BeginTask());
        EXPECT_EQ(layer.fires.lit.size(), c.lit ? 1u : 0u) << c.x1 << "," << c.z1;
        if (c.lit)
        {
            EXPECT_EQ(layer.fires.lit[0], building.occupant);
            EXPECT_EQ(layer.fires.causes, std::vector<Uint32>{6}) << c.x1 << "," << c.z1;
        }
        else
            EXPECT_TRUE(layer.fires.causes.empty());
        // Getting the manager and asking it for the fire interface each add a reference. The count
        // is checked before EndTask, so BeginTask itself has to give back whatever it took.
        EXPECT_EQ(layer.fires.refs, 0) << c.x1 << "," << c.z1;
        task->EndTask();
    }
    gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = nullptr;
    gVYRCachedCitySubsystems[kVYRSubsystemDisasterLayer] = nullptr;
}

TEST_F(TutorialTask, TheHighlightCoversTheRectangleWithItsFarEdgesOneBeyond)
{
    cStandInEffectKind kind;
    const auto effects = VYRStandInEffects("selection_red", kind);
    gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = effects.get();
    // The effect keeps its parameters as 32-bit words holding float bits. Copying the bytes
    // recovers the numbers, where a plain conversion would turn the bit patterns into huge values.
    const auto corners = [](const std::vector<Uint32>& words)
    {
        std::vector<Float32> out(words.size());
        std::memcpy(out.data(), words.data(), words.size() * sizeof(Uint32));
        return out;
    };
    const struct
    {
        int x1, z1, x2, z2;
        // The near edges are the cell numbers and the far edges one more: 7 and 9 become 8 and 10,
        // and a single cell 3 spans 3 to 4. Adding one to 2147483647 would overflow a 32-bit
        // integer, so that edge has to stay.
        std::vector<Float32> rect;
    } cases[] = {
        {2, 4, 7, 9, {2, 4, 8, 10}},
        {3, 3, 3, 3, {3, 3, 4, 4}},
        // The last cell a script can name keeps its edge rather than wrapping round.
        {0, 0, 2147483647, 2147483647, {0, 0, 2147483647.0f, 2147483647.0f}},
    };
    // The manager keeps its effects, and they their parts, until it shuts down.
    for (const auto& c : cases)
    {
        // Parts of earlier rows stay in the list, so the row's own part is found by counting from
        // here.
        const size_t made = kind.parts.size();
        auto task =
            Loaded("{ decal_color = \"selection_red\", " + Rect(8, c.x1, c.z1, c.x2, c.z2) + " }");
        ASSERT_TRUE(task->BeginTask());
        ASSERT_EQ(kind.parts.size(), made + 1) << c.x2;
        const cStandInEffectPart& part = *kind.parts.back();
        EXPECT_TRUE(part.active);
        ASSERT_EQ(part.parameters.count(kVYREffectParameterCellRect), 1u) << c.x2;
        EXPECT_EQ(corners(part.parameters.at(kVYREffectParameterCellRect)), c.rect) << c.x2;
        task->EndTask();
        // Ending the task switches the part off without removing it, so the reference taken above
        // is still usable.
        EXPECT_FALSE(part.active);
    }
    // An effect the manager does not know shows nothing.
    const size_t made = kind.parts.size();
    // No decal_color is given, so the default selection_yellow applies, while the effects here
    // were set up with selection_red.
    auto unknown = Loaded("{ " + Rect(8, 1, 1, 2, 2) + " }");
    EXPECT_TRUE(unknown->BeginTask());
    EXPECT_EQ(kind.parts.size(), made);
    unknown->EndTask();
    // The slot is emptied before the shutdown, so nothing can reach the manager through it
    // afterwards.
    gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = nullptr;
    effects->Shutdown();
}

TEST_F(TutorialTask, TheCitySituationsSwitchIsTheTasksWhileItRuns)
{
    cPellSituations situations;
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = &situations;
    const struct
    {
        bool before;
        int csi;
        // The values set, in order. With the switch on before and csi 0 the task sets false and
        // the end sets true again.
        std::vector<bool> switches;
    } cases[] = {
        {true, 0, {false, true}},
        {false, 1, {true, false}},
        // The same value is set and nothing needs restoring.
        {true, 1, {true}},
        {false, 0, {false}},
    };
    for (const auto& c : cases)
    {
        // The situations object is shared by the rows, so its state and log are set afresh.
        situations.shown = c.before;
        situations.switches.clear();
        std::string entry = Rect(8, 1, 1, 2, 2);
        // 7 is the length of "csi = 1", which is how Action spells the field.
        entry.replace(entry.find("csi = 1"), 7, "csi = " + std::to_string(c.csi));
        auto task = Loaded("{ " + entry + " }");
        ASSERT_TRUE(task->BeginTask());
        EXPECT_EQ(situations.shown, c.csi > 0);
        // A second begin changes nothing.
        task->BeginTask();
        task->EndTask();
        EXPECT_EQ(situations.shown, c.before);
        EXPECT_EQ(situations.switches, c.switches) << c.before << c.csi;
    }
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = nullptr;
}
