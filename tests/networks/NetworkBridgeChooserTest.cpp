// The bridge chooser of the network view, built from the data set's layouts under the real window
// manager and layout service, over a tool that offers bridges as the test sets and over the real
// tool crossing a lake.

#include "app/cVYRAnimationTickManager.h"
#include "framework/cPXLanguageManager.h"
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"
#include "networks/placement/cVYRNetworkView.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/networks/PlacementToolFixture.h"
#include "tests/networks/TestCityView.h"
#include "tests/ui/LayoutControls.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/window/KWWin.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using cView = cVYRNetworkView;

// A tool whose bridges are what the test sets: the entries offered after a drag, the one the
// solve chose, the entries whose path is refused, and each entry's price and base height. It
// notes the entry and height of every solve.
class cChooserTool : public cStagedPlacementTool
{
public:
    using cStagedPlacementTool::cStagedPlacementTool;
    bool GetResultIds(std::vector<Uint32>& out) const override
    {
        out = offered;
        return !out.empty();
    }
    Sint32 GetLastBridgeCandidateEntry() const override { return chosen; }
    bool GetLastBridgeCandidateDeck(Float32& out) const override
    {
        out = deck;
        return true;
    }
    bool GetLastBridgeCandidateBaseHeight(Float32& out) const override
    {
        const auto found = bases.find(GetPieceOverride());
        out = found == bases.end() ? 0.0f : found->second;
        return true;
    }
    Uint8 GetLastBridgeCandidateFlag() const override { return fixedHeight; }
    bool HasFailureReason() const override
    {
        return refused.count(GetPieceOverride()) || cStagedPlacementTool::HasFailureReason();
    }
    Uint32 EstimateCost() override
    {
        const auto found = costs.find(GetPieceOverride());
        return found == costs.end() ? cost : found->second;
    }
    void SolveAndBuild(bool commit, bool allowDiagonal, bool allowExtension, Uint32 type) override
    {
        solves.push_back({commit, GetPieceOverride(), GetHeightOverride()});
        cStagedPlacementTool::SolveAndBuild(commit, allowDiagonal, allowExtension, type);
    }

    struct sSolve
    {
        bool commit;
        Sint32 entry;
        Float32 height;
        bool operator==(const sSolve&) const = default;
    };
    std::vector<Uint32> offered;
    Sint32 chosen = -1;
    Float32 deck = 0.0f;
    std::map<Sint32, Float32> bases;
    Uint8 fixedHeight = 0;
    std::set<Sint32> refused;
    std::map<Sint32, Uint32> costs;
    std::vector<sSolve> solves;
};

// The city view's window lies under the window manager's main window.
class cChooserCityView : public cTestCityView
{
public:
    cIKWWin* GetWindow() override { return viewWindow; }
    cIKWWin* viewWindow = nullptr;
};

BridgeEntry NamedEntry(const char* name)
{
    BridgeEntry entry;
    entry.name = name;
    entry.usableOverWater = 1;
    return entry;
}

} // namespace

class cBridgeChooserTest : public cPlacementToolTest
{
protected:
    void SetUp() override
    {
        cPlacementToolTest::SetUp();
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 800, 600);
        frameWork.AddSystemService(tickServer.get());
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(builder.get());
        builder->Init();
        frameWork.AddSystemService(layouts.get());
        ASSERT_TRUE(layouts->parser->Init());
        frameWork.AddSystemService(ticks.get());
        frameWork.AddSystemService(colours.get());
        frameWork.AddSystemService(languages.get());
        KWSetCOM(&toolkit);
        viewWindow = new KWWin(manager.get(), nullptr);
        viewWindow->SetArea(0, 0, 800, 600);
        manager->GetMainWindow()->AddChild(viewWindow.get());
        cityView.viewWindow = viewWindow.get();
        gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries = {
            NamedEntry("Girder"), NamedEntry("Truss"), NamedEntry("Arch")};
        tool = new cChooserTool(kVYRNetworkRoad);
        tool->Init();
        view = new cView();
        view->Init(tool, kVYRNetworkRoad);
        view->SetView(&cityView);
        budget.funds = 1000;
    }
    void TearDown() override
    {
        view->Shutdown();
        view = nullptr;
        tool->Shutdown();
        tool = nullptr;
        manager->GetMainWindow()->DestroyChild(viewWindow.get());
        viewWindow = nullptr;
        KWSetCOM(&com);
        frameWork.RemoveSystemService(languages.get());
        frameWork.RemoveSystemService(colours.get());
        frameWork.RemoveSystemService(ticks.get());
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(manager.get());
        frameWork.RemoveSystemService(tickServer.get());
        manager->Shutdown();
        manager = nullptr;
        cPlacementToolTest::TearDown();
    }
    static Sint32 At(Sint32 cell) { return cell * 16 + 8; }
    // A drag along row 5 whose release opens the chooser with the tool's offer.
    void Drag()
    {
        ASSERT_TRUE(view->OnMouseDown(At(2), At(5), 0));
        view->OnMouseMove(At(20), At(5), 0);
        tool->solves.clear();
        ASSERT_TRUE(view->OnMouseUp(At(20), At(5), 0));
    }
    cIKWWin* Chooser() const
    {
        return view->GetChooser() ? view->GetChooser()->GetWindow() : nullptr;
    }
    cIKWWin* Control(Uint32 id) const
    {
        return Chooser() ? Chooser()->FindWindowByID(id) : nullptr;
    }
    bool Shown(Uint32 id) const { return Control(id) && Control(id)->IsVisible(); }
    std::string Caption(Uint32 id) const
    {
        return Control(id) ? Control(id)->GetCaption().ToChar() : "<none>";
    }
    // The entries' buttons in their grid order: each caption, and whether it is chosen.
    std::vector<std::pair<std::string, bool>> Entries() const
    {
        std::vector<std::pair<std::string, bool>> out;
        for (Uint32 i = 0; Control(cView::kChooserFirstChoiceID + i); ++i)
        {
            cKWRefPtr<cIKWWinBtn> button;
            Chooser()->FindWindowByIDAs(cView::kChooserFirstChoiceID + i, kKWWinBtnIID,
                                        button.AsPPVoid());
            out.push_back(
                {Caption(cView::kChooserFirstChoiceID + i), button && button->IsChecked()});
        }
        return out;
    }
    void Click(Uint32 id)
    {
        auto* button = dynamic_cast<KWWinBtn*>(Control(id));
        ASSERT_NE(button, nullptr) << std::hex << id;
        button->NotifyClick();
        manager->ProcessPostedMessages();
    }
    void SetSlider(Uint32 id, Sint32 value)
    {
        cKWRefPtr<cIKWWinSlider> slider;
        ASSERT_TRUE(Chooser()->FindWindowByIDAs(id, kKWWinSliderIID, slider.AsPPVoid()));
        slider->SetValue(value);
    }

    cKWRefPtr<cKWTickMessageServer> tickServer{new cKWTickMessageServer()};
    cKWRefPtr<cTestBaseWinMgr> manager;
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cDataLayoutService> layouts{
        new cDataLayoutService({{cView::kChooserLayout, "bridge-chooser.txt"},
                                {cView::kChooserEntryLayout, "bridge-chooser-entry.txt"}})};
    cKWRefPtr<cVYRAnimationTickManager> ticks{new cVYRAnimationTickManager()};
    cKWRefPtr<cTestColorSystem> colours{new cTestColorSystem()};
    cKWRefPtr<cPXLanguageManager> languages{new cPXLanguageManager()};
    cToolkitTestCOM toolkit{nullptr, [this](Uint32 c, Uint32 i, void** o)
                            { return com.GetClassObject(c, i, o); }};
    cKWRefPtr<KWWin> viewWindow;
    cChooserCityView cityView;
    cKWRefPtr<cChooserTool> tool;
    cKWRefPtr<cView> view;
};

// The bridge the solve chose is listed first, also when the offer lacks it; an entry whose path
// cannot be solved is left out, so the two listed take the first two ids, the first chosen and
// previewed. A drag with no bridge offered builds at once.
TEST_F(cBridgeChooserTest, OpensWithTheChosenBridgeFirstAndOnlyTheSolvableOnes)
{
    const struct
    {
        const char* name;
        std::vector<Uint32> offered;
        Sint32 chosen;
        std::set<Sint32> refused;
        std::vector<std::pair<std::string, bool>> entries;
    } cases[] = {
        {"the chosen one moved to the front",
         {0, 1, 2},
         2,
         {},
         {{"Arch", true}, {"Girder", false}, {"Truss", false}}},
        {"the chosen one not offered",
         {0, 1},
         2,
         {},
         {{"Arch", true}, {"Girder", false}, {"Truss", false}}},
        {"the second cannot be solved", {0, 1, 2}, -1, {1}, {{"Girder", true}, {"Arch", false}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        tool->offered = c.offered;
        tool->chosen = c.chosen;
        tool->refused = c.refused;
        Drag();
        ASSERT_NE(Chooser(), nullptr);
        EXPECT_EQ(Entries(), c.entries);
        EXPECT_EQ(Caption(cView::kChooserNameID), c.entries.front().first);
        EXPECT_TRUE(view->IsDragging()) << "the drag stays open while the player chooses";
        ASSERT_FALSE(tool->solves.empty());
        EXPECT_EQ(tool->solves.back().entry, Sint32(view->GetChoices().front().entry));
        EXPECT_FALSE(tool->solves.back().commit);
        view->Cancel();
    }
    tool->offered.clear();
    Drag();
    EXPECT_EQ(Chooser(), nullptr);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_TRUE(tool->solves.back().commit);
}

// Build closes the chooser and builds the chosen bridge at the chosen height; Cancel closes it
// and builds nothing. Picking the entry already chosen solves nothing again; picking another
// solves it, shows its name and price, and builds it.
TEST_F(cBridgeChooserTest, BuildsThePickedBridgeAndCancelBuildsNothing)
{
    tool->offered = {0, 1};
    tool->chosen = 0;
    tool->bases = {{0, 20.0f}, {1, 24.0f}};
    tool->costs = {{0, 100}, {1, 300}};
    Drag();
    EXPECT_EQ(Caption(cView::kChooserCostID), "\xc2\xa7"
                                              "100");
    const size_t opened = tool->solves.size();
    Click(cView::kChooserFirstChoiceID);
    EXPECT_EQ(tool->solves.size(), opened) << "the chosen entry is not solved again";
    Click(cView::kChooserFirstChoiceID + 1);
    EXPECT_EQ(Entries(),
              (std::vector<std::pair<std::string, bool>>{{"Girder", false}, {"Truss", true}}));
    EXPECT_EQ(tool->solves.back(), (cChooserTool::sSolve{false, 1, 24.0f}));
    EXPECT_EQ(Caption(cView::kChooserNameID), "Truss");
    EXPECT_EQ(Caption(cView::kChooserCostID), "\xc2\xa7"
                                              "300");
    tool->solves.clear();
    Click(cView::kChooserBuildID);
    EXPECT_EQ(Chooser(), nullptr);
    EXPECT_FALSE(view->IsDragging());
    ASSERT_EQ(tool->solves.size(), 2u);
    EXPECT_EQ(tool->solves.back(), (cChooserTool::sSolve{true, 1, 24.0f}));
    EXPECT_EQ(budget.funds, 700);

    Drag();
    tool->solves.clear();
    Click(cView::kChooserCancelID);
    EXPECT_EQ(Chooser(), nullptr);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_TRUE(tool->solves.empty());
    EXPECT_EQ(budget.funds, 700);
}

// The height slider raises the deck by a tenth of its value over the bridge's base height; the
// path is solved again once, at the next animation tick, however often the slider moved.
TEST_F(cBridgeChooserTest, TheHeightSliderIsSolvedAtTheNextTick)
{
    tool->offered = {0};
    tool->bases = {{0, 20.0f}};
    Drag();
    const size_t opened = tool->solves.size();
    SetSlider(cView::kChooserHeightID, 10);
    SetSlider(cView::kChooserHeightID, 25);
    EXPECT_FLOAT_EQ(view->GetHeightOffset(), 2.5f);
    EXPECT_FLOAT_EQ(view->GetHeightOverride(), 22.5f);
    EXPECT_EQ(tool->solves.size(), opened) << "solved before the tick";
    ticks->Tick();
    ASSERT_EQ(tool->solves.size(), opened + 1);
    EXPECT_FLOAT_EQ(tool->solves.back().height, 22.5f);
    ticks->Tick();
    EXPECT_EQ(tool->solves.size(), opened + 1) << "a tick without a change solves nothing";
}

// The indicators tell whether the deck clears the water by 30; a bridge of fixed height hides
// them with the slider and its label. Entries the city cannot afford are red, and choosing one
// leaves the build button disabled.
TEST_F(cBridgeChooserTest, IndicatorsFollowTheDeckAndTheFundsEnableTheBuild)
{
    terrain.seaLevel = 10.0f;
    const struct
    {
        const char* name;
        Float32 deck;
        Uint8 fixed;
        bool clears, low, slider;
    } cases[] = {
        {"clears", 40.0f, 0, true, false, true},
        {"low", 39.0f, 0, false, true, true},
        {"fixed height", 40.0f, 1, false, false, false},
    };
    tool->offered = {0};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        tool->deck = c.deck;
        tool->fixedHeight = c.fixed;
        Drag();
        EXPECT_EQ(Shown(cView::kChooserClearsID), c.clears);
        EXPECT_EQ(Shown(cView::kChooserTooLowID), c.low);
        EXPECT_EQ(Shown(cView::kChooserHeightID), c.slider);
        EXPECT_EQ(Shown(cView::kChooserHeightLabelID), c.slider);
        EXPECT_TRUE(Control(cView::kChooserBuildID)->IsEnabled());
        view->Cancel();
    }
    tool->fixedHeight = 0;
    tool->offered = {0, 1};
    tool->chosen = 0;
    tool->costs = {{0, 100}, {1, 5000}};
    Drag();
    cKWRefPtr<cIKWWinBtn> dear;
    ASSERT_TRUE(Chooser()->FindWindowByIDAs(cView::kChooserFirstChoiceID + 1, kKWWinBtnIID,
                                            dear.AsPPVoid()));
    Uint32 colour = 0;
    EXPECT_TRUE(dear->GetColorRGB(0, colour));
    EXPECT_EQ(colour, 0xffff0000u) << "the dear bridge in opaque red";
    cKWRefPtr<cIKWWinBtn> price;
    ASSERT_TRUE(
        Chooser()->FindWindowByIDAs(cView::kChooserFirstChoiceID, kKWWinBtnIID, price.AsPPVoid()));
    EXPECT_TRUE(price->GetColorRGB(0, colour));
    EXPECT_NE(colour, 0xffff0000u) << "the cheap bridge in red";
    Click(cView::kChooserFirstChoiceID + 1);
    EXPECT_FALSE(Control(cView::kChooserBuildID)->IsEnabled());
    Click(cView::kChooserBuildID);
    EXPECT_EQ(budget.funds, 1000) << "a disabled build button builds nothing";
}

// When no bridge offered can be solved, the chooser says so and only lets the player cancel.
TEST_F(cBridgeChooserTest, AChooserWithNoSolvableBridgeSaysSoAndBuildsNothing)
{
    tool->offered = {0, 1};
    tool->refused = {0, 1};
    Drag();
    ASSERT_NE(Chooser(), nullptr);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Caption(cView::kChooserNameID), "## Missing failure reason string ##");
    EXPECT_FALSE(Control(cView::kChooserBuildID)->IsEnabled());
    EXPECT_FALSE(Shown(cView::kChooserClearsID));
    EXPECT_FALSE(Shown(cView::kChooserTooLowID));
    tool->solves.clear();
    Click(cView::kChooserBuildID);
    EXPECT_TRUE(tool->solves.empty());
    Click(cView::kChooserCancelID);
    EXPECT_EQ(Chooser(), nullptr);
    EXPECT_EQ(budget.funds, 1000);
}

// A button down in the city while the chooser is open cancels the drag and closes the chooser;
// so does the view going away.
TEST_F(cBridgeChooserTest, ANewDragOrTheViewGoingCloseTheChooser)
{
    tool->offered = {0};
    Drag();
    ASSERT_NE(Chooser(), nullptr);
    ASSERT_TRUE(view->OnMouseDown(At(3), At(3), 0));
    EXPECT_EQ(Chooser(), nullptr);
    view->OnMouseUp(At(3), At(3), 0);
    ASSERT_NE(Chooser(), nullptr);
    view->SetView(nullptr);
    EXPECT_EQ(Chooser(), nullptr);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_EQ(viewWindow->GetChildCount(), 0u);
}

namespace
{

// The real tool, keeping the bridge pieces it makes; its tile rules are not read here, so every
// run takes a piece.
class cLakeTool : public cVYRNetworkPlacementTool
{
public:
    using cVYRNetworkPlacementTool::cVYRNetworkPlacementTool;
    cIVYROccupant* CreatePieceOccupant(Uint32 classId, VYRNetworkCellRecord& record) override
    {
        cIVYROccupant* made = cVYRNetworkPlacementTool::CreatePieceOccupant(classId, record);
        if (auto* piece = dynamic_cast<cVYRNetworkOccupantWithPreBuiltModel*>(made))
            pieces.emplace_back(piece);
        return made;
    }
    Uint32 SolvePieces(Uint32, Uint32) override { return mSolvedCount; }
    Uint32 UpdateHighlights(Uint32 count) override { return count; }
    std::vector<cKWRefPtr<cVYRNetworkOccupantWithPreBuiltModel>> pieces;
};

} // namespace

// Over a lake on the cells 10 to 14 of row 5, the real tool offers both of the road's bridges
// for a drag across it: the longer one it chose first, then the shorter; the player picks the
// shorter and builds it, and the lake's cells hold its span pieces.
TEST_F(cBridgeChooserTest, TheRealToolOffersTheLakesBridgesAndBuildsThePickedOne)
{
    terrain.altitude = 20.0f;
    for (Uint32 x = 10; x <= 14; ++x)
        terrain.water.insert({x, 5});
    for (Uint32 x = 10; x <= 15; ++x)
        for (Uint32 z = 5; z <= 6; ++z)
        {
            terrain.heights[{x, z}] = 2.0f;
            terrain.waterDepths[z * (terrain.cellsX + 1) + x] = 8.0f;
        }
    BridgeEntry shorter = NamedEntry("Short");
    shorter.minLength = 4;
    shorter.spanModel = 200;
    BridgeEntry longer = NamedEntry("Long");
    longer.minLength = 6;
    longer.spanModel = 300;
    gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries = {shorter, longer};
    gNetworkTypeRules[kVYRNetworkRoad].tuning.angleA = 1.0f;
    cKWRefPtr<cLakeTool> lake(new cLakeTool(kVYRNetworkRoad));
    ASSERT_TRUE(lake->Init());
    cKWRefPtr<cView> crossing(new cView());
    crossing->Init(lake, kVYRNetworkRoad);
    crossing->SetView(&cityView);
    view->Shutdown();
    view = crossing;
    budget.funds = 100000;
    ASSERT_TRUE(view->OnMouseDown(At(2), At(5), 0));
    view->OnMouseMove(At(25), At(5), 0);
    ASSERT_TRUE(view->OnMouseUp(At(25), At(5), 0));
    ASSERT_NE(Chooser(), nullptr) << view->GetFailureText().ToChar();
    EXPECT_EQ(Entries(),
              (std::vector<std::pair<std::string, bool>>{{"Long", true}, {"Short", false}}));
    Click(cView::kChooserFirstChoiceID + 1);
    Click(cView::kChooserBuildID);
    EXPECT_FALSE(view->IsDragging());
    std::set<Uint32> spans;
    for (const auto& piece : lake->pieces)
        if (piece->AsOccupant()->IsInitialized())
            spans.insert(static_cast<cIVYRNetworkOccupant*>(piece.get())->GetTextureId());
    EXPECT_TRUE(spans.count(200)) << "no span of the shorter bridge";
    EXPECT_FALSE(spans.count(300)) << "a span of the longer bridge";
    view->Shutdown();
    for (const auto& piece : lake->pieces)
        occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
    lake->Shutdown();
}
