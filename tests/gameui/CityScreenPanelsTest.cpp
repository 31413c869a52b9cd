#include "advisors/advice/cVYRCitySituationAdvice.h"
#include "advisors/avatars/tools/VYRMyPellTools.h"
#include "advisors/avatars/tools/cVYRMyPellHomePickerTool.h"
#include "advisors/avatars/tools/cVYRMyPellJobPickerTool.h"
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRMyPell.h"
#include "advisors/cIVYRMyPellAgentSimulator.h"
#include "advisors/cIVYRTutorialSystem.h"
#include "advisors/clock/cVYR24HourClock.h"
#include "app/VYRServiceCache.h"
#include "app/cIKWLayoutResolver.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/aircraft/cVYRAircraftManager.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/cIVYRCitySituationManager.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "automata/ground/cVYRVehicleManager.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/managers/sVYRAutomatonTemplateRecord.h"
#include "automata/pedestrians/cVYRPedestrianManager.h"
#include "automata/situations/cVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRCity.h"
#include "city/cVYRLotConfigurationManager.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWTickMessageServer.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "gameui/cIVYRViewCamera.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/common/IVYRWinAlertBorder.h"
#include "gameui/common/cVYRWinAdviceList.h"
#include "gameui/common/cVYRWinAlertBorder.h"
#include "gameui/common/cVYRWinButtonMenu.h"
#include "gameui/common/cVYRWinButtonMenuFrame.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/common/cVYRWinTrendBar.h"
#include "gameui/common/cVYRWinTruncatingText.h"
#include "gameui/datamap/cIVYRWinMapView.h"
#include "gameui/minimap/cIVYRWinRCI.h"
#include "gameui/minimap/cVYRWinMiniMap.h"
#include "gameui/panels/advice/cVYRAdviceListController.h"
#include "gameui/panels/budget/cVYRBudgetPanelController.h"
#include "gameui/panels/cVYRChoiceDialog.h"
#include "gameui/panels/cVYREstablishCityDialog.h"
#include "gameui/panels/cVYRGameMenuController.h"
#include "gameui/panels/cVYRRotationIndicator.h"
#include "gameui/panels/cVYRTerrainDialogs.h"
#include "gameui/panels/cVYRTractDeveloperPanel.h"
#include "gameui/panels/graphs/cVYRGraphPanel.h"
#include "gameui/panels/mypell/VYRChoiceList.h"
#include "gameui/panels/mypell/cVYRMyPellMoveInDialog.h"
#include "gameui/panels/mypell/cVYRMyPellPanel.h"
#include "gameui/tools/cVYRDemolishTool.h"
#include "gameui/tools/cVYRDisasterTool.h"
#include "gameui/tools/cVYRDispatchTool.h"
#include "gameui/tools/cVYRPlopTool.h"
#include "gameui/tools/cVYRTerrainBrushTool.h"
#include "gameui/tools/cVYRZoningTool.h"
#include "gfx/2d/cKWBitmap.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/lighting/cVYRLightingManager.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "terrain/engine/cTRNTerrain.h"
#include "tests/advisors/AdvisorDefaults.h"
#include "tests/advisors/CitySituationAdviceDefaults.h"
#include "tests/advisors/MyPellDefaults.h"
#include "tests/advisors/TutorialSystemDefaults.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "tests/automata/CitySituationManagerDefaults.h"
#include "tests/city/FakeApp.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/StandIn.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/simulation/cTestBudgetSimulator.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"
#include "tests/simulation/cTestTrafficSimulator.h"
#include "tests/terrain/cTestTerrain.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/SoundSystemStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinByID.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/fonts/cKWFont.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "util/cPXCommandLine.h"
#include "util/cPXString.h"
#include "web/window/cIKWHTMLWindow.h"
#include "web/www/cKWWWWDirector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// A window command {type, word 1, word 2, word 3} as the view's window gets it.
bool WindowCommand(cVYRView3DWin& view, const std::array<Uint32, 4>& command)
{
    return view.DoWinMsg({command[0], command[1], command[2], command[3]});
}

// A notification {type, word 1, button id, word 3} as a button of the view sends it to the
// view's message filter.
bool ButtonNotification(cVYRView3DWin& view, const std::array<Uint32, 4>& record)
{
    return view.FilterWinMsg(record[2] ? view.FindWindowByID(record[2]) : nullptr,
                             {record[0], record[1], record[2], record[3]});
}

constexpr Uint32 kPanelsControlBar = 0x0987b48f;
constexpr Uint32 kPanelsGodButton = 0x2988bc85;
constexpr Uint32 kPanelsMayorButton = 0xc988bc79;
constexpr Uint32 kPanelsMyPellButton = 0x4988bc6a;
constexpr Uint32 kPanelsOptionsButton = 0x8988bc94;
constexpr Uint32 kPanelsQueryButton = 0x99887766;
constexpr Uint32 kPanelsTrafficButton = 0x8b96b73e;
constexpr Uint32 kPanelsSaveCity = 0x6a935e36;

// Notes the camera steps the view asks for.
class cPanelsRenderer final : public cTestRenderScene
{
public:
    bool ZoomIn() override { return steps.emplace_back("zoom in"), true; }
    bool ZoomOut() override { return steps.emplace_back("zoom out"), true; }
    bool RotateNext() override { return steps.emplace_back("rotate cw"), true; }
    bool RotatePrevious() override { return steps.emplace_back("rotate ccw"), true; }
    std::vector<std::string> steps;
};

class cPanelsTicks final : public cIVYRAnimationTickManager
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRAnimationTickManagerIID && iid != 1)
            return false;
        *out = static_cast<cIVYRAnimationTickManager*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool AddTickTarget(cIKWMessageTarget*, Uint32) override { return true; }
    bool RemoveTickTarget(cIKWMessageTarget*, Uint32) override { return true; }
    void Tick() override {}
    bool IsPaused() const override { return false; }
    void SetPaused(bool) override {}
    void Suspend(bool) override {}
    void SetStepTime(Uint32) override {}
    void RequestStep() override {}
    Uint32 GetCurrentFrame() const override { return 0; }
    Uint64 GetAnimationClock() const override { return 0; }
};

// The game's class director but for the renderer and the animation ticks.
class cPanelsCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        if (classId == kVYR3DRenderCID)
            return renderer.QueryInterface(iid, out);
        if (classId == kVYRAnimationTickManagerCID)
            return ticks.QueryInterface(iid, out);
        if (classId == 0xa9c741b3)
            return false;
        return GetWinModuleDirector()->GetClassObject(classId, iid, out) ||
               KWGetMarkupCOMDirector()->GetClassObject(classId, iid, out) ||
               KWGetWinLayoutCOMDirector()->GetClassObject(classId, iid, out) ||
               (classId == kKWHTMLWindowCID &&
                KWGetWWWWDirector()->GetClassObject(classId, iid, out)) ||
               VYRGetCOMDirector().GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
    cPanelsRenderer renderer;
    cPanelsTicks ticks;
};

class cPanelsCheats final : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32, const cIKWString&) override { return true; }
    bool UnregisterCheatCode(Uint32) override { return true; }
    bool AddNotificationTarget(cIKWMessageTarget*, Uint32) override { return true; }
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32) override { return true; }
};

class cPanelsApp final : public cModalListApp
{
public:
    cVYRPreferences* GetPreferences() override { return &preferences; }
    bool GetPopupModalDialogsFlag() const override { return popups; }
    bool SaveCityWithMessages(bool confirm, bool quick) override
    {
        saves.push_back({confirm, quick});
        return saveWorks;
    }
    bool QuitGame(bool ask, bool save) override
    {
        leaves.push_back(std::string("quit") + (ask ? " ask" : "") + (save ? " save" : ""));
        return false;
    }
    bool ExitToRegion(bool ask) override
    {
        leaves.push_back(std::string("region") + (ask ? " ask" : ""));
        return false;
    }
    bool SavePreferences() override
    {
        ++preferenceSaves;
        return true;
    }
    cVYRPreferences preferences;
    Uint32 preferenceSaves = 0;
    bool popups = false;
    bool saveWorks = true;
    std::vector<std::pair<bool, bool>> saves;
    std::vector<std::string> leaves;
};

// Notes the commands that reach the message server.
class cPanelsCommandLog final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        seen.push_back(message->GetType());
        return true;
    }
    std::vector<Uint32> seen;
};

// The city view under the program's window manager, built from the data set's layouts, with
// a city of the test's making.
class CityScreenPanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(ticks.get());
        frameWork.AddSystemService(messages.get());
        messages->Init();
        frameWork.AddSystemService(commands.get());
        commands->Init();
        mpComBefore = KWGetCOM();
        KWSetCOM(&com);
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 800, 600);
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(layouts.get());
        ASSERT_TRUE(layouts->parser->Init());
        CacheAppServices();
        VYRSetCachedCheatCodeManager(&cheats);
        city = new cVYRCity();
        SetVYRCity(city.get());
    }
    void TearDown() override
    {
        if (view)
        {
            view->Shutdown();
            manager->GetMainWindow()->RemoveChild(view.get());
            view.Reset();
        }
        ClearVYRCity(city.get());
        city.Reset();
        VYRSetCachedCheatCodeManager(nullptr);
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(manager.get());
        manager->Shutdown();
        manager.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        KWSetCOM(mpComBefore);
        commands->Shutdown();
        frameWork.RemoveSystemService(commands.get());
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        frameWork.RemoveSystemService(ticks.get());
        KWSetFrameWork(nullptr);
    }
    cVYRView3DWin& StartCity(Sint32 width = 800, Sint32 height = 600)
    {
        manager->GetMainWindow()->SetArea(0, 0, width, height);
        view = new cVYRView3DWin(manager.get(), manager->GetKeyboardState());
        manager->GetMainWindow()->AddChild(view.get());
        Deliver(0x26d31ec0);
        Deliver(0x26d31ec1);
        return *view;
    }
    void Deliver(Uint32 type)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        messages->Send(message.get());
    }
    cKWRefPtr<cIKWWinBtn> Button(Uint32 id) const
    {
        cKWRefPtr<cIKWWinBtn> button;
        if (view && view->GetControlBar())
            view->GetControlBar()->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid());
        return button;
    }
    // The player's press of a toggle: the button changes and tells the bar, which the manager
    // delivers later.
    void Press(Uint32 id, bool on)
    {
        const cKWRefPtr<cIKWWinBtn> button = Button(id);
        ASSERT_TRUE(button) << std::hex << id;
        button->SetChecked(on);
        manager->ProcessPostedMessages();
    }
    bool Enabled(Uint32 id) const
    {
        const cKWRefPtr<cIKWWinBtn> button = Button(id);
        return button && button->GetWindow()->IsEnabled();
    }
    bool PanelShown(Sint32 index) const
    {
        cIKWWin* panel = view->GetPanelWindow(index);
        return panel && panel->IsVisible();
    }
    // What the last modal run was ended with, from the manager's posted input.
    Sint32 EndedWith() const
    {
        for (auto it = manager->inputs.rbegin(); it != manager->inputs.rend(); ++it)
            if ((*it)[0] == kKWWinMsgEndModal)
                return static_cast<Sint32>((*it)[2]);
        return kKWModalResultFailed;
    }
    static void Type(cIKWWin* dialog, Uint32 field, const char* text)
    {
        cKWRefPtr<cIKWWinTextEdit> edit;
        ASSERT_TRUE(dialog->FindWindowByIDAs(field, kKWWinTextEditIID, edit.AsPPVoid()));
        edit->SetText(text, static_cast<Uint32>(std::char_traits<char>::length(text)), true);
    }
    static void Click(cIKWWin* dialog, Uint32 id)
    {
        dialog->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cDataLayoutService> layouts{
        new cDataLayoutService({{0xc973b411, "city-control-bar.txt"},
                                {0x69e3d347, "city-god-panel.txt"},
                                {0x2bc90671, "city-mayor-panel.txt"},
                                {0x2a41436b, "city-naming-dialog.txt"},
                                {0xcbc3c2b9, "city-budget.txt"},
                                {0x2bc9060f, "city-maps.txt"},
                                {0x4bc906b5, "city-state.txt"},
                                {0x6bc9065a, "city-graphs.txt"},
                                {0x6bc61f19, "city-tract-panel.txt"},
                                {0x2a2aed99, "city-advice.txt"},
                                {0x09de3002, "city-emergency.txt"},
                                {0xaa1f1f57, "city-mypell-panel.txt"},
                                {0x0a243d80, "city-mypell-move-in.txt"},
                                {0x6a9455c9, "city-mypell-portrait.txt"},
                                {0x0a4d0c43, "terrain-edges-notice.txt"},
                                {0xca4d0b22, "terrain-edges-confirm.txt"},
                                {0x8a4d0a17, "terrain-edges-warning.txt"}})};
    cPanelsCOM com;
    cIKWCOM* mpComBefore = nullptr;
    cPanelsApp app;
    cPanelsCheats cheats;
    cKWRefPtr<cTestBaseWinMgr> manager;
    cKWRefPtr<cVYRView3DWin> view;
    cKWRefPtr<cVYRCity> city;
};

TEST_F(CityScreenPanels, TheControlBarSitsAtTheBottomAThirdInOnAWideView)
{
    const struct
    {
        Sint32 width, height, left;
    } cases[] = {{800, 600, 5}, {1800, 600, 5}, {1801, 600, 600 + 5}};
    for (const auto& c : cases)
    {
        cVYRView3DWin& v = StartCity(c.width, c.height);
        cIKWWin* bar = v.GetControlBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetID(), kPanelsControlBar);
        EXPECT_EQ(bar->GetParent(), static_cast<cIKWWin*>(&v));
        EXPECT_EQ(bar->GetLeft(), c.left) << c.width;
        EXPECT_EQ(bar->GetTop(), c.height - bar->GetHeight() + 11);
        EXPECT_TRUE(bar->IsVisible());
        EXPECT_FALSE(bar->GetFlag(kKWWinFlagAcceptFocus));
        EXPECT_FALSE(Button(kPanelsGodButton)->GetWindow()->GetFlag(kKWWinFlagAcceptFocus));
        v.Shutdown();
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
    }
}

// A city name too long for its place on the control bar is cut there on one line, ending in the
// suffix, instead of wrapping onto the date under it.
TEST_F(CityScreenPanels, ALongCityNameIsCutOnItsLineAndLeavesTheDateAlone)
{
    cVYRView3DWin& v = StartCity();
    city->SetCityName(cPXString("Neustadt an der langen Br\u00fccke"));
    Deliver(kVYRMessageCityNameChanged);
    cIKWWin* name = v.GetControlBar()->FindWindowByID(2);
    cIKWWin* date = v.GetControlBar()->FindWindowByID(1);
    ASSERT_TRUE(name && date);
    EXPECT_STREQ(name->GetCaption().ToChar(), "Neustadt an der langen Br\u00fccke");
    EXPECT_NE(dynamic_cast<cVYRWinTruncatingText*>(name), nullptr) << "a text that wraps";
    cKWRefPtr<cIKWWinText> text;
    ASSERT_TRUE(name->QueryInterface(kKWWinTextIID, text.AsPPVoid()) && text);
    EXPECT_FALSE(text->GetFlag(kKWWinTextFlagWrapped));
    EXPECT_LE(name->GetBottom(), date->GetTop());
}

// The control bar's three demand bars, set up as the city starts, tell the view of a click.
TEST_F(CityScreenPanels, TheDemandBarsNotifyTheView)
{
    cVYRView3DWin& v = StartCity();
    for (Uint32 id : {0x09d27eb0u, 0x29d27ec0u, 0x49d27ed0u})
    {
        cKWRefPtr<cIVYRWinRCI> bar;
        ASSERT_TRUE(v.FindWindowByIDAs(id, kVYRWinRCIIID, bar.AsPPVoid()) && bar) << std::hex << id;
        EXPECT_EQ(bar->GetWindow()->GetNotifyTarget(), static_cast<cIKWWin*>(&v)) << std::hex << id;
    }
    v.Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
}

// The pause button shows the game's pause as the pause messages come, without running its
// command: the pause stays as the simulator has it.
TEST_F(CityScreenPanels, ThePauseButtonShowsThePauseOfEachPauseMessage)
{
    struct cCountingSimulator final : cFakeSimulator
    {
        void Pause() override { ++changes; }
        void Unpause() override { ++changes; }
        int changes = 0;
    } simulator;
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
    cVYRView3DWin& v = StartCity();
    const struct
    {
        Uint32 message;
        bool paused;
    } cases[] = {{0xaa7fb7e0, true}, {0xaa7fb7e0, false}, {0x4a7fb7e2, true}, {0xabbbca64, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.paused);
        simulator.paused = c.paused;
        Deliver(c.message);
        manager->ProcessPostedMessages();
        EXPECT_EQ(Button(0xc998bb81)->IsChecked(), c.paused);
    }
    EXPECT_EQ(simulator.changes, 0) << "showing the pause ran the pause command";
    // A click on it still runs the command.
    Click(v.GetControlBar(), 0xc998bb81);
    manager->ProcessPostedMessages();
    EXPECT_EQ(simulator.changes, 1);
    view->Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = nullptr;
}

// A city not yet founded opens on the God panel, with the query tools and MyPell off; the other
// panels open one at a time, and an open panel's toggle closes it.
// The maps' layout gives the view its minimap, child 0x4203, made by the game's class registry:
// shown on the control bar's right end, refusing the focus, with its picture made and bound to
// the city.
TEST_F(CityScreenPanels, TheViewShowsTheMinimapOnTheControlBarsRightEnd)
{
    const cKWRefPtr<cGraphicSystemStandIn> graphics(new cGraphicSystemStandIn());
    frameWork.AddSystemService(graphics.get());
    city->SetCitySize(64 * 16.0f, 64 * 16.0f);
    cVYRView3DWin& v = StartCity();
    cKWRefPtr<cIVYRWinMiniMap> minimap;
    ASSERT_TRUE(v.GetChildByIDAs(0x4203, kVYRWinMiniMapIID, minimap.AsPPVoid()) && minimap);
    cIKWWin* window = minimap->GetWindow();
    cIKWWin* bar = v.GetControlBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(window->GetRight(), bar->GetRight());
    EXPECT_EQ(window->GetBottom(), bar->GetTop());
    EXPECT_TRUE(window->IsVisible());
    EXPECT_FALSE(window->GetFlag(kKWWinFlagAcceptFocus));
    auto* map = static_cast<cVYRWinMiniMap*>(window);
    EXPECT_EQ(map->GetImageSize(), 128u);
    EXPECT_TRUE(map->IsAttached());
    EXPECT_EQ(map->GetCellShift(), -1);
    ASSERT_NE(map->GetDisplaySurface(), nullptr);
    v.Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    frameWork.RemoveSystemService(graphics.get());
}

// The maps' layout makes the data map window and the panel's see-through containers of the
// game's own generic classes: their records switch the title bar, the fill and the frame off as
// the generic window's words say, so with the window builder's colours no title bar lies over
// the panel's heading, no frame over its edges, and nothing at the corner where the data map
// window sits.
TEST_F(CityScreenPanels, TheMapsWindowsOfTheGamesOwnClassesHaveNoTitleBar)
{
    const cKWRefPtr<cKWWinBuilder> builder(new cKWWinBuilder());
    frameWork.AddSystemService(builder.get());
    builder->Init();
    cVYRView3DWin& v = StartCity();
    const struct
    {
        Uint32 id;
        bool drawn;
    } windows[] = {
        {kVYRWinMapViewWindowID, false}, // the data map window, a generic window of its own
        {0x8a2871b2, true},              // the panel, a plain generic window, filled and framed
        {0xaa32bcd5, false},             // the groups, see-through
        {0x8a2871c3, false},             // the legend, see-through
        {0xaa32bcd4, false},             // the legend's frame, see-through
    };
    for (const auto& w : windows)
    {
        cKWRefPtr<cIKWWinGen> generic;
        ASSERT_TRUE(v.FindWindowByIDAs(w.id, kKWWinGenIID, generic.AsPPVoid()) && generic)
            << std::hex << w.id;
        EXPECT_TRUE(generic->GetGenFlag(kKWWinGenFlagNoTitleBar)) << std::hex << w.id;
        EXPECT_FALSE(generic->GetWindow()->HasChildWithID(kKWWinGenTitleBarID)) << std::hex << w.id;
        EXPECT_EQ(generic->GetGenFlag(kKWWinGenFlagNoFill), !w.drawn) << std::hex << w.id;
        EXPECT_EQ(generic->GetGenFlag(kKWWinGenFlagNoOutline), !w.drawn) << std::hex << w.id;
    }
    v.Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    builder->Shutdown();
    frameWork.RemoveSystemService(builder.get());
}

TEST_F(CityScreenPanels, ANewCityShowsTheGodPanelAndOnePanelIsOpenAtATime)
{
    cVYRView3DWin& v = StartCity();
    EXPECT_EQ(v.GetCurrentPanel(), 0);
    EXPECT_TRUE(PanelShown(0));
    EXPECT_FALSE(PanelShown(1));
    EXPECT_FALSE(Enabled(kPanelsQueryButton));
    EXPECT_FALSE(Enabled(kPanelsTrafficButton));
    EXPECT_FALSE(Enabled(kPanelsMyPellButton));
    EXPECT_FALSE(Button(kPanelsGodButton)->IsChecked()) << "the reset of a city not founded";
    // Every panel lies above the view, below the bar's top edge.
    cIKWWin* god = v.GetPanelWindow(0);
    EXPECT_EQ(god->GetBottom(), v.GetControlBar()->GetTop());

    // The Options panel has no layout in the data set: it becomes the open one all the same.
    Press(kPanelsOptionsButton, true);
    EXPECT_EQ(v.GetCurrentPanel(), 3);
    EXPECT_FALSE(PanelShown(0));
    Press(kPanelsGodButton, true);
    EXPECT_EQ(v.GetCurrentPanel(), 0);
    EXPECT_TRUE(PanelShown(0));
    EXPECT_FALSE(Button(kPanelsOptionsButton)->IsChecked());
    Press(kPanelsGodButton, false);
    EXPECT_EQ(v.GetCurrentPanel(), -1);
    EXPECT_FALSE(PanelShown(0));
    // A toggle going off that is not the open panel's changes nothing.
    Press(kPanelsGodButton, true);
    Press(kPanelsOptionsButton, false);
    EXPECT_EQ(v.GetCurrentPanel(), 0);

    // The panel commands, as keys give them, switch the tab buttons over.
    Deliver(0x6a935cab); // ToggleOptionsPanel
    manager->ProcessPostedMessages();
    EXPECT_EQ(v.GetCurrentPanel(), 3);
    EXPECT_TRUE(Button(kPanelsOptionsButton)->IsChecked());
    Deliver(0x6a935cab);
    manager->ProcessPostedMessages();
    EXPECT_EQ(v.GetCurrentPanel(), -1);
}

// The Mayor tab of a city not founded asks for the names first, offering the data set's names of
// a new city and its mayor, so that Found can found at once; only a confirmed dialog founds the
// city and opens the panel, and each refusal asks again next time.
TEST_F(CityScreenPanels, TheMayorTabFoundsTheCityThroughTheNamingDialog)
{
    cVYRView3DWin& v = StartCity();
    cKWRefPtr<cIKWWin> shown;
    bool okEnabledAtStart = false;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        shown = dialog;
        okEnabledAtStart = dialog->FindWindowByID(kVYREstablishOkButtonID)->IsEnabled();
        Click(dialog, kVYREstablishCancelButtonIDs[1]);
        return EndedWith();
    };
    Press(kPanelsMayorButton, true);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetID(), 0x6a414973u);
    EXPECT_TRUE(okEnabledAtStart) << "both names offered";
    EXPECT_EQ(app.modal, std::vector<cIKWWin*>{shown.get()});
    EXPECT_EQ(app.ended, std::vector<cIKWWin*>{shown.get()});
    EXPECT_FALSE(city->IsEstablished());
    EXPECT_FALSE(Button(kPanelsMayorButton)->IsChecked());
    EXPECT_EQ(v.GetCurrentPanel(), 0);
    EXPECT_EQ(shown->GetParent(), nullptr) << "the dialog is destroyed";
    EXPECT_FALSE(shown->GetFlag(kKWWinFlagInitialized));
    shown.Reset();
    EXPECT_EQ(manager->GetFocus(), static_cast<cIKWWin*>(&v));

    // Placed a third down, centred across.
    Sint32 left = 0;
    Sint32 top = 0;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        left = dialog->GetLeft();
        top = dialog->GetTop();
        Type(dialog, kVYREstablishCityNameFieldID, "  Varnholt\t ");
        Type(dialog, kVYREstablishMayorNameFieldID, "Ada");
        dialog->DoWinMsg({kKWWinMsgChar, 13, 0, 0});
        return EndedWith();
    };
    Press(kPanelsMayorButton, true);
    EXPECT_EQ(left, (800 - 300) / 2);
    EXPECT_EQ(top, (600 - 170) / 3);
    EXPECT_TRUE(city->IsEstablished());
    cPXString name;
    city->GetCityName(name);
    EXPECT_STREQ(name.ToChar(), "Varnholt") << "blanks and control characters cleaned";
    city->GetMayorName(name);
    EXPECT_STREQ(name.ToChar(), "Ada");
    EXPECT_STREQ(app.preferences.GetMayorNameText().ToChar(), "Ada");
    EXPECT_EQ(v.GetCurrentPanel(), 1);
    EXPECT_TRUE(PanelShown(1));
    EXPECT_FALSE(PanelShown(0));
    // The founding message enabled the city's buttons and named the city on the bar.
    EXPECT_TRUE(Enabled(kPanelsQueryButton));
    EXPECT_TRUE(Enabled(kPanelsTrafficButton));
    EXPECT_TRUE(Enabled(kPanelsMyPellButton));
    EXPECT_STREQ(v.GetControlBar()->FindWindowByID(2)->GetCaption().ToChar(), "Varnholt");

    // A founded city's God tab opens the founded God panel, whose layout the data set lacks.
    Press(kPanelsGodButton, true);
    EXPECT_EQ(v.GetCurrentPanel(), 4);
    EXPECT_FALSE(Button(kPanelsMayorButton)->IsChecked());
}

// Hiding the bar takes its open panel with it and shows the restore button, whose click
// brings both back through the command.
TEST_F(CityScreenPanels, TheRestoreButtonBringsTheHiddenBarBack)
{
    cVYRView3DWin& v = StartCity();
    ASSERT_NE(v.GetRestoreButton(), nullptr);
    EXPECT_EQ(v.GetRestoreButton()->GetID(), 0x43u);
    EXPECT_EQ(v.GetRestoreButton()->GetLeft(), 12);
    EXPECT_EQ(v.GetRestoreButton()->GetTop(), 600 - 28);
    EXPECT_FALSE(v.GetRestoreButton()->IsVisible());
    // The bar's own hide button runs the visibility command.
    v.GetControlBar()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x44, 0});
    EXPECT_TRUE(v.IsControlPanelHidden());
    EXPECT_FALSE(v.GetControlBar()->IsVisible());
    EXPECT_FALSE(PanelShown(0));
    EXPECT_TRUE(v.GetRestoreButton()->IsVisible());
    cKWRefPtr<cIKWWinBtn> restore;
    ASSERT_TRUE(v.GetRestoreButton()->QueryInterface(kKWWinBtnIID, restore.AsPPVoid()));
    restore->GetWindow()->DoWinMsg({kKWWinMsgKeyDown, 0x20, 0, 0});
    restore->GetWindow()->DoWinMsg({kKWWinMsgKeyUp, 0x20, 0, 0});
    manager->ProcessPostedMessages();
    EXPECT_FALSE(v.IsControlPanelHidden());
    EXPECT_TRUE(v.GetControlBar()->IsVisible());
    EXPECT_TRUE(PanelShown(0));
    EXPECT_FALSE(v.GetRestoreButton()->IsVisible());
}

// The game menu buttons of any panel run their commands, only while a city view exists and
// only for a click.
TEST_F(CityScreenPanels, AGameMenuPressInAPanelRunsItsCommandWhileTheViewExists)
{
    cPanelsCommandLog log;
    messages->AddTarget(&log, kPanelsSaveCity);
    cVYRView3DWin& v = StartCity();
    cIKWWin* god = v.GetPanelWindow(0);
    ASSERT_NE(god, nullptr);
    cKWRefPtr<cIKWWinGen> gen;
    ASSERT_TRUE(god->QueryInterface(kKWWinGenIID, gen.AsPPVoid()));
    EXPECT_EQ(gen->GetMsgHandler(), static_cast<cIKWWinGenHandler*>(v.GetGameMenuController()));
    // The panel's own Save button: its click reaches the menu, whose command the view carries
    // out through the application.
    cKWRefPtr<cIKWWinBtn> save;
    ASSERT_TRUE(god->FindWindowByIDAs(kVYRGameMenuSaveButtonID, kKWWinBtnIID, save.AsPPVoid()));
    save->GetWindow()->DoWinMsg({kKWWinMsgKeyDown, 0x20, 0, 0});
    save->GetWindow()->DoWinMsg({kKWWinMsgKeyUp, 0x20, 0, 0});
    manager->ProcessPostedMessages();
    EXPECT_EQ(log.seen, std::vector<Uint32>{kPanelsSaveCity});
    EXPECT_EQ(app.saves, (std::vector<std::pair<bool, bool>>{{true, false}}));
    manager->GetKeyboardState()->KeyDown(0x12);
    Deliver(kPanelsSaveCity);
    manager->GetKeyboardState()->KeyUp(0x12);
    Deliver(0x6a935e37); // SaveCityQuick
    EXPECT_EQ(app.saves,
              (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {true, true}}))
        << "Alt makes the save quick";
    log.seen.clear();
    god->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRGameMenuSaveButtonID, 0});
    EXPECT_EQ(log.seen, std::vector<Uint32>{kPanelsSaveCity});
    // A toggle change or an unknown button is not the menu's.
    KWWinMsg slider{kKWWinMsgNotify, 0x887113a3, kVYRGameMenuSaveButtonID, 0};
    EXPECT_FALSE(gen->GetMsgHandler()->HandleMsg(gen.get(), &slider));
    KWWinMsg unknown{kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x1234, 0};
    EXPECT_FALSE(gen->GetMsgHandler()->HandleMsg(gen.get(), &unknown));

    const cKWRefPtr<cVYRGameMenuController> menu(v.GetGameMenuController());
    v.Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    KWWinMsg pressed{kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRGameMenuSaveButtonID, 0};
    EXPECT_FALSE(menu->HandleMsg(nullptr, &pressed));
    EXPECT_EQ(log.seen.size(), 1u);
    messages->RemoveTarget(&log, kPanelsSaveCity);
    const struct
    {
        Uint32 button, command;
    } table[] = {{0x26c10a3d, 0x6a935e36}, {0xc98f4f48, 0x6a935e39}, {0x26c10a3e, 0x6a935e3c},
                 {0xca1da670, 0x6a935e45}, {0x8a1da655, 0x6a935e4b}, {0x6a935e36, 0}};
    for (const auto& entry : table)
        EXPECT_EQ(cVYRGameMenuController::CommandOfButton(entry.button), entry.command);
}

// A script that saves the city through the command server learns whether the save worked: the
// command's status and its first value.
TEST_F(CityScreenPanels, TheSaveCommandAnswersWhetherTheCityWasSaved)
{
    StartCity();
    for (const Uint32 command : {kPanelsSaveCity, 0x6a935e37u})
        for (const bool works : {true, false})
        {
            app.saveWorks = works;
            cKWRefPtr<cKWCommandParameters> in(new cKWCommandParameters());
            cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
            in->SetValue(0, cKWVariant(true));
            const Sint32 status = commands->ExecuteCommand(command, in.get(), out.get());
            EXPECT_EQ(status, works ? 0 : kKWCommandStatusFailed) << std::hex << command;
            const cKWVariant* value = out->FindValue(0);
            bool saved = !works;
            ASSERT_TRUE(value && value->GetBool(saved)) << std::hex << command;
            EXPECT_EQ(saved, works) << std::hex << command;
        }
    EXPECT_EQ(app.saves.size(), 4u) << "each command saved once";
}

// The panel's Quit and Region buttons, and the keys of both commands, ask before the game ends
// or the city is left.
TEST_F(CityScreenPanels, TheQuitButtonsAskTheApplicationToQuitOrLeaveTheCity)
{
    cVYRView3DWin& v = StartCity();
    cIKWWin* god = v.GetPanelWindow(0);
    ASSERT_NE(god, nullptr);
    for (const Uint32 button : {kVYRGameMenuQuitGameButtonID, kVYRGameMenuQuitCityButtonID})
    {
        ASSERT_NE(god->FindWindowByID(button), nullptr) << std::hex << button;
        god->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    }
    EXPECT_EQ(app.leaves, (std::vector<std::string>{"quit ask", "region ask"}));
    app.leaves.clear();
    Deliver(0x6a935e3c);
    Deliver(0x6a935e39);
    EXPECT_EQ(app.leaves, (std::vector<std::string>{"quit ask", "region ask"}));
}

constexpr const char* kPanelsNamingScript =
    R"(<LEGACY clsid=KWWinGen id=0x6a414973 area=(0,0,300,200) titlebar=no>
<CHILDREN>
<LEGACY clsid=KWWinTextEdit id=0xaa4149bf area=(10,10,290,30) caption="">
<LEGACY clsid=KWWinTextEdit id=0xaa4149d2 area=(10,40,290,60) caption="">
<LEGACY clsid=KWWinBtn id=0x2ab6c373 area=(10,70,60,90) caption="A">
<LEGACY clsid=KWWinBtn id=0x2ab6c374 area=(70,70,120,90) caption="B">
<LEGACY clsid=KWWinBtn id=0x2ab6c375 area=(130,70,180,90) caption="C">
<LEGACY clsid=KWWinBtn id=0x2a4144be area=(10,150,90,180) caption="OK">
<LEGACY clsid=KWWinBtn id=0x8a414491 area=(100,150,190,180) caption="Cancel">
</CHILDREN>
)";

// The naming dialog's own rules: OK wants a byte above a blank in both names, bytes from 0x80
// count, Tab swaps the fields with the whole text selected, and the choice is one of three.
TEST_F(CityScreenPanels, TheNamingDialogKeepsOkForTwoVisibleNamesAndSwapsFieldsOnTab)
{
    cKWRefPtr<cIKWWinGen> gen;
    ASSERT_TRUE(LoadWindowFromLayout(cKWPersistResourceKey(0, 0x96a006b0, 0x77), nullptr,
                                     0x6a414973, kKWWinGenIID, gen.AsPPVoid()) == false);
    layouts->scripts[0x77] = kPanelsNamingScript;
    ASSERT_TRUE(LoadWindowFromLayout(cKWPersistResourceKey(0, 0x96a006b0, 0x77), nullptr,
                                     0x6a414973, kKWWinGenIID, gen.AsPPVoid()));
    cIKWWin* dialog = gen->GetWindow();
    const cKWRefPtr<cVYREstablishCityDialog> controller(new cVYREstablishCityDialog(gen.get(), 1));
    gen->SetMsgHandler(controller.get());
    cKWRefPtr<cIKWWinBtn> choice[3];
    for (int i = 0; i < 3; ++i)
        dialog->FindWindowByIDAs(kVYREstablishChoiceButtonIDs[i], kKWWinBtnIID,
                                 choice[i].AsPPVoid());
    EXPECT_TRUE(!choice[0]->IsChecked() && choice[1]->IsChecked() && !choice[2]->IsChecked());
    Click(dialog, kVYREstablishChoiceButtonIDs[2]);
    EXPECT_EQ(controller->GetChoice(), 2u);
    EXPECT_TRUE(!choice[0]->IsChecked() && !choice[1]->IsChecked() && choice[2]->IsChecked());

    cIKWWin* ok = dialog->FindWindowByID(kVYREstablishOkButtonID);
    const struct
    {
        const char* city;
        const char* mayor;
        bool valid;
    } names[] = {{"   ", "Ada", false},     {"A", "Ada", true},      {"Town", "", false},
                 {"\xc3\xa9", "Ada", true}, {"\t\n ", "Ada", false}, {"Town", " x ", true}};
    for (const auto& n : names)
    {
        // The fields tell the dialog of each change themselves.
        Type(dialog, kVYREstablishCityNameFieldID, n.city);
        Type(dialog, kVYREstablishMayorNameFieldID, n.mayor);
        EXPECT_EQ(ok->IsEnabled(), n.valid) << n.city << "|" << n.mayor;
        EXPECT_EQ(controller->UpdateOkButton(), n.valid);
    }
    // Enter with an invalid name, or an OK press, does not close the dialog.
    Type(dialog, kVYREstablishMayorNameFieldID, "");
    dialog->DoWinMsg({kKWWinMsgChar, 13, 0, 0});
    Click(dialog, kVYREstablishOkButtonID);
    EXPECT_EQ(gen->GetMsgHandler(), static_cast<cIKWWinGenHandler*>(controller.get()));

    cKWRefPtr<cIKWWinTextEdit> cityField;
    cKWRefPtr<cIKWWinTextEdit> mayorField;
    dialog->FindWindowByIDAs(kVYREstablishCityNameFieldID, kKWWinTextEditIID, cityField.AsPPVoid());
    dialog->FindWindowByIDAs(kVYREstablishMayorNameFieldID, kKWWinTextEditIID,
                             mayorField.AsPPVoid());
    Type(dialog, kVYREstablishMayorNameFieldID, "Ada");
    manager->SetFocus(cityField->GetWindow());
    // Tab reaches the dialog through the field's forwarder; other characters stay the field's.
    const cKWRefPtr<cVYRDialogKeyForwarder> forwarder(new cVYRDialogKeyForwarder(dialog));
    EXPECT_FALSE(forwarder->FilterWinMsg(cityField->GetWindow(), {kKWWinMsgChar, 'a', 0, 0}));
    EXPECT_FALSE(forwarder->FilterWinMsg(cityField->GetWindow(), {kKWWinMsgKeyDown, 'A', 0, 0}));
    EXPECT_FALSE(forwarder->FilterWinMsg(cityField->GetWindow(), {kKWWinMsgKeyUp, 9, 0, 0}));
    EXPECT_FALSE(forwarder->FilterWinMsg(cityField->GetWindow(), {kKWWinMsgKeyDown, 0x109, 0, 0}));
    EXPECT_TRUE(forwarder->FilterWinMsg(cityField->GetWindow(), {kKWWinMsgChar, 9, 0, 0}));
    Uint32 from = 9;
    Uint32 to = 9;
    EXPECT_EQ(manager->GetFocus(), mayorField->GetWindow());
    mayorField->GetSelection(from, to);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 3u);
    cityField->GetSelection(from, to);
    EXPECT_EQ(from, to);
    // The platform's Tab comes as a key only.
    EXPECT_TRUE(forwarder->FilterWinMsg(mayorField->GetWindow(), {kKWWinMsgKeyDown, 9, 0, 0}));
    EXPECT_EQ(manager->GetFocus(), cityField->GetWindow());

    // Not running modally, a confirmed dialog is destroyed by its parent.
    const cKWRefPtr<cIKWWin> held(dialog);
    Click(dialog, kVYREstablishOkButtonID);
    EXPECT_EQ(gen->GetMsgHandler(), nullptr);
    EXPECT_EQ(held->GetParent(), nullptr);
}

class cPanelsBudget final : public cTestBudgetSimulator
{
public:
    Sint64 GetTotalFunds() const override { return funds; }
    Sint64 funds = 0;
};

// The funds on the bar follow each change, in dark red below zero.
TEST_F(CityScreenPanels, TheFundsTextTurnsDarkRedBelowZero)
{
    cPanelsBudget budget;
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = &budget;
    cVYRView3DWin& v = StartCity();
    cKWRefPtr<cIKWWinText> text;
    ASSERT_TRUE(v.FindWindowByIDAs(0x09e418fe, kKWWinTextIID, text.AsPPVoid()));
    const struct
    {
        Sint64 funds;
        Uint32 colour;
        const char* digits;
    } cases[] = {{-1, 0xff770000, "1"}, {0, 0xff445566, "0"}, {20000, 0xff445566, "20"}};
    for (const auto& c : cases)
    {
        budget.funds = c.funds;
        Deliver(0x0772fad4);
        Uint32 colour = 0;
        ASSERT_TRUE(text->GetColor(0, colour));
        EXPECT_EQ(colour, c.colour) << c.funds;
        const std::string shown = text->GetWindow()->GetCaption().ToChar();
        EXPECT_NE(shown.find("\u00a7"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.digits), std::string::npos) << shown;
    }
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = nullptr;
}

// The Mayor panel's budget button opens the budget window, which the view built under itself;
// a funds change refreshes it while shown, and hiding the Mayor panel closes it.
TEST_F(CityScreenPanels, TheMayorPanelsBudgetButtonOpensTheBudgetWindow)
{
    cPanelsBudget budget;
    budget.funds = 1234;
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = &budget;
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    cVYRBudgetPanelController* funding = v.GetFundingController();
    ASSERT_NE(funding, nullptr);
    ASSERT_NE(funding->GetWindow(), nullptr);
    EXPECT_EQ(funding->GetWindow()->GetParent(), static_cast<cIKWWin*>(&v));
    EXPECT_FALSE(funding->IsShown());

    Press(kPanelsMayorButton, true);
    ASSERT_TRUE(PanelShown(1));
    cIKWWin* mayor = v.GetPanelWindow(1);
    ASSERT_NE(mayor->FindWindowByID(kVYRBudgetExclusivePanelID), nullptr);
    mayor->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRBudgetExclusivePanelID, 0});
    EXPECT_TRUE(funding->IsShown());
    EXPECT_TRUE(funding->GetWindow()->IsVisible());
    EXPECT_EQ(funding->GetFigures().funds, 1234);

    budget.funds = 99;
    Deliver(0x0772fad4);
    EXPECT_TRUE(funding->IsDirty()) << "the funds text asks the shown panel to refresh";

    Press(kPanelsMayorButton, false);
    EXPECT_FALSE(funding->IsShown());
    EXPECT_FALSE(funding->GetWindow()->IsVisible());
    // The window takes its reference to this test's budget with it.
    v.Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = nullptr;
}

// The graph window loads hidden with its pages; the Mayor panel's Graphs button, like the demand
// bars' ids the view hears, opens it on the population graph's page, and the Mayor panel closing
// closes it with its chart.
TEST_F(CityScreenPanels, TheMayorPanelsGraphsButtonOpensTheGraphWindow)
{
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    cVYRGraphPanel* graphs = v.GetGraphController();
    ASSERT_NE(graphs, nullptr);
    cIKWWin* window = v.FindWindowByID(kVYRGraphWindowID);
    cIKWWin* page = v.FindWindowByID(kVYRGraphPageID);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window->GetParent(), static_cast<cIKWWin*>(&v));
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(page->IsVisible());
    // The pages stand at the view's top right, the window with the graph buttons beside them.
    EXPECT_EQ(page->GetRight(), v.GetWidth() - 10);
    EXPECT_EQ(window->GetRight(), page->GetLeft());

    Press(kPanelsMayorButton, true);
    ASSERT_TRUE(PanelShown(1));
    cIKWWin* mayor = v.GetPanelWindow(1);
    ASSERT_NE(mayor->FindWindowByID(0xaa9211b3), nullptr);
    mayor->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xaa9211b3, 0});
    EXPECT_TRUE(graphs->IsShown());
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(page->IsVisible());
    EXPECT_EQ(graphs->GetGraphId(), kVYRGraphDemandGraph);

    Press(kPanelsMayorButton, false);
    EXPECT_FALSE(graphs->IsShown());
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(graphs->GetChart(), nullptr);
    v.Shutdown();
    EXPECT_EQ(v.GetGraphController(), nullptr);
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
}

// The Mayor panel's budget, graphs and maps are exclusive: each opens as the one before closes;
// hiding the panel closes the open one, and showing the panel again shows its own page, none of
// them, whichever was open.
TEST_F(CityScreenPanels, TheMayorPanelsExclusivePanelsOpenOneAtATime)
{
    cPanelsBudget budget;
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = &budget;
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    cVYRBudgetPanelController* funding = v.GetFundingController();
    cVYRGraphPanel* graphs = v.GetGraphController();
    cIKWWin* map = v.FindWindowByID(kVYRWinMapViewWindowID);
    ASSERT_NE(funding, nullptr);
    ASSERT_NE(graphs, nullptr);
    ASSERT_NE(map, nullptr);
    // Other code reaches the map through the view's interface, without a reference.
    cKWRefPtr<cIVYRWinMapView> mapView;
    ASSERT_TRUE(map->QueryInterface(kVYRWinMapViewIID, mapView.AsPPVoid()));
    EXPECT_EQ(static_cast<cIVYRView3DWin&>(v).GetDataMapWindow(), mapView.get());
    Press(kPanelsMayorButton, true);
    cIKWWin* mayor = v.GetPanelWindow(1);
    ASSERT_NE(mayor, nullptr);
    const auto open = [&](Uint32 button)
    {
        ASSERT_NE(mayor->FindWindowByID(button), nullptr) << std::hex << button;
        mayor->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    };
    const auto shown = [&] {
        return std::vector<bool>{funding->IsShown(), graphs->IsShown(), map->IsVisible()};
    };
    const struct
    {
        Uint32 button;
        std::vector<bool> shown;
        Uint32 exclusive;
    } steps[] = {
        {kVYRExclusiveBudgetPanel, {true, false, false}, kVYRExclusiveBudgetPanel},
        {kVYRExclusiveDataMap, {false, false, true}, kVYRExclusiveDataMap},
        {0xaa9211b3, {false, true, false}, kVYRExclusiveGraphPanel},
        {kVYRExclusiveBudgetPanel, {true, false, false}, kVYRExclusiveBudgetPanel},
    };
    for (const auto& step : steps)
    {
        open(step.button);
        EXPECT_EQ(shown(), step.shown) << std::hex << step.button;
        EXPECT_EQ(v.GetExclusivePanelId(), step.exclusive) << std::hex << step.button;
    }
    for (const Uint32 last : {kVYRExclusiveBudgetPanel, kVYRExclusiveDataMap})
    {
        SCOPED_TRACE(last);
        open(last);
        Press(kPanelsMayorButton, false);
        EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
        Press(kPanelsMayorButton, true);
        EXPECT_EQ(shown(), (std::vector<bool>{false, false, false})) << "the panel's own page";
    }
    // The advisors' button is on the panel; without an advisor system it only closes the rest.
    open(kVYRExclusiveAdvisorsPanel);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(v.GetExclusivePanelId(), kVYRExclusiveAdvisorsPanel);
    v.Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = nullptr;
}

TEST(CityNames, ANameIsCleanedOfControlsAndOuterBlanksAndCutOnACharacter)
{
    const struct
    {
        const char* typed;
        Uint32 limit;
        const char* kept;
    } cases[] = {
        {"  Varnholt  ", 511, "Varnholt"},
        {"Var\tn\x7fholt", 511, "Varnholt"},
        {"   ", 511, ""},
        {"abcdef", 4, "abcd"},
        // "§" is two bytes: a cut inside it drops it whole.
        {"ab\xc2\xa7", 3, "ab"},
        {"ab\xc2\xa7", 4, "ab\xc2\xa7"},
    };
    for (const auto& c : cases)
    {
        cPXString name(c.typed);
        VYRCheckNameText(name, c.limit);
        EXPECT_STREQ(name.ToChar(), c.kept) << c.typed;
    }
}

// The buttons' window messages: only control notifications from windows that are not modal
// are the view's, and type 0x12 is consumed unseen.
TEST_F(CityScreenPanels, OnlyNotificationsFromWindowsThatAreNotModalReachTheButtons)
{
    cVYRView3DWin& v = StartCity();
    cIKWWin* bar = v.GetControlBar();
    ASSERT_NE(bar, nullptr);
    const struct
    {
        bool modal;
        KWWinMsg msg;
        bool consumed;
    } cases[] = {
        {false, {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x1234, 0}, true},
        {false, {kKWWinMsgNotify, kKWWinBtnMsgCheckChanged, 0x1234, 0}, true},
        {false, {kKWWinMsgNotify, 0x287259f8, 0x1234, 0}, false},
        {false, {0x12, 0, 0, 0}, true},
        {false, {kKWWinMsgChar, 13, 0, 0}, false},
        {true, {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x1234, 0}, false},
        {true, {0x12, 0, 0, 0}, false},
    };
    for (const auto& c : cases)
    {
        bar->SetFlag(kKWWinFlagModal, c.modal);
        EXPECT_EQ(v.DoWinProcMessage(bar, c.msg), c.consumed)
            << c.modal << " " << std::hex << c.msg.type << " " << c.msg.word1;
    }
    bar->SetFlag(kKWWinFlagModal, false);
}

// Each command button of the data set's bar and panels runs its view command through the
// command server.
TEST_F(CityScreenPanels, TheBarsAndPanelsButtonsRunTheirCommands)
{
    const struct
    {
        Sint32 panel; // -1 the control bar
        Uint32 button;
        Uint32 command;
    } cases[] = {
        {-1, 0xc998bb81, 0x6a935cad}, {-1, 0x6a4fbb31, 0x6a935cb0}, {-1, 0x4a4fbb60, 0x6a935cb2},
        {-1, 0x8998bbdf, 0x6a935cb5}, {-1, 0x4992046a, 0x6a935cb7}, {-1, 0xe9920494, 0x6a935cba},
        {-1, 0x2a4fbb08, 0x6a935cc9}, {-1, 0x8a4fbaea, 0x6a935ccc}, {-1, 0x99887766, 0x6a935cf3},
        {-1, 0x8b96b73e, 0x6a935cf4}, {1, 0xe999c820, 0x6a935d36},  {-1, 0x44, 0x6a935e3f},
    };
    cPanelsCommandLog log;
    for (const auto& c : cases)
        messages->AddTarget(&log, c.command);
    cVYRView3DWin& v = StartCity();
    for (const auto& c : cases)
    {
        cIKWWin* window = c.panel < 0 ? v.GetControlBar() : v.GetPanelWindow(c.panel);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->FindWindowByID(c.button), nullptr) << std::hex << c.button;
        log.seen.clear();
        window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, c.button, 0});
        EXPECT_EQ(log.seen, std::vector<Uint32>{c.command}) << std::hex << c.button;
    }
    for (const auto& c : cases)
        messages->RemoveTarget(&log, c.command);
}

// The bar's camera buttons zoom and turn the view; at the farthest zoom the zoom-out button is
// off and its press does nothing.
TEST_F(CityScreenPanels, TheBarsCameraButtonsZoomAndTurnTheView)
{
    cVYRView3DWin& v = StartCity();
    ASSERT_EQ(v.GetZoom(), 0u);
    EXPECT_TRUE(Enabled(0x4992046a));
    EXPECT_FALSE(Enabled(0xe9920494));
    for (const Uint32 button : {0x4992046au, 0xe9920494u, 0x2a4fbb08u, 0x8a4fbaeau})
        v.GetControlBar()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    EXPECT_EQ(com.renderer.steps, (std::vector<std::string>{"zoom in", "rotate cw", "rotate ccw"}));
}

// The Mayor panel's tool buttons pick the bulldozer, the de-zoning tool and the power lines;
// a tool button closes the open item panel first.
TEST_F(CityScreenPanels, TheMayorPanelsToolButtonsPickTheirTools)
{
    static std::vector<Uint32> made;
    made.clear();
    cVYRView3DWin::tNetworkToolMaker before = cVYRView3DWin::NetworkToolMaker();
    cVYRView3DWin::NetworkToolMaker() = [](Uint32 type) -> cVYRViewInputControl*
    {
        made.push_back(type);
        return nullptr;
    };
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    Press(kPanelsMayorButton, true);
    cIKWWin* mayor = v.GetPanelWindow(1);
    ASSERT_TRUE(mayor && mayor->IsVisible());
    const auto click = [&](Uint32 button)
    {
        ASSERT_NE(mayor->FindWindowByID(button), nullptr) << std::hex << button;
        mayor->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    };
    click(0xe999c820);
    EXPECT_EQ(VYRCurrentInputControlId(&v), kVYRDemolishToolID);
    click(0x30);
    const auto* zoning = dynamic_cast<cVYRZoningTool*>(v.GetCurrentInputControl());
    ASSERT_NE(zoning, nullptr);
    EXPECT_EQ(zoning->GetZoneKind(), 0u);
    EXPECT_EQ(v.GetInputControlCount(), 1u) << "the zoning tool replaces the bulldozer";

    layouts->scripts[0xcb95403e] =
        "<LEGACY clsid=KWWinGen id=0xab954023 area=(0,0,80,40) winflag_visible=no>\n";
    v.GetControlBar()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xab9537b7, 0});
    ASSERT_NE(v.GetSecondModalPanel(), nullptr);
    click(0x32);
    EXPECT_EQ(made, std::vector<Uint32>{5});
    EXPECT_EQ(v.GetSecondModalPanel(), nullptr);
    EXPECT_EQ(v.GetSecondModalPanelId(), 0u);
    cVYRView3DWin::NetworkToolMaker() = before;
}

// A sound service that notes the one-shot sounds.
class cPanelsSounds final : public cSoundServiceStandInBase
{
public:
    bool PostEventData(Uint32 eventId, Uint32 sound, Uint32, Uint32, Uint32) override
    {
        if (eventId == 1)
            played.push_back(sound);
        return true;
    }
    std::vector<Uint32> played;
};

// The God panel of the data set raises and lowers the whole land by the terrain's step, with one
// click each, and its erosion button asks for erosion; without a terrain the land buttons
// only click.
TEST_F(CityScreenPanels, TheGodPanelRaisesAndLowersTheWholeLand)
{
    const cKWRefPtr<cPanelsSounds> sounds(new cPanelsSounds());
    frameWork.AddSystemService(sounds.get());
    cPanelsCommandLog erosion;
    messages->AddTarget(&erosion, kVYRMessageTerrainDoErosion);
    city->SetCitySize(16 * 16.0f, 16 * 16.0f);
    const cKWRefPtr<cTRNTerrain> terrain(new cTRNTerrain());
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
    terrain->Init();
    terrain->OnPostCityInit();
    cVYRView3DWin& v = StartCity();
    cIKWWin* god = v.GetPanelWindow(0);
    ASSERT_TRUE(god && god->IsVisible());
    const Float32 step = terrain->GetRaiseLowerAllAmount();
    ASSERT_GT(step, 0.0f);
    const Float32 start[2] = {terrain->GetVertexAltitude(0, 0), terrain->GetVertexAltitude(8, 5)};
    const auto click = [&](Uint32 button)
    {
        ASSERT_NE(god->FindWindowByID(button), nullptr) << std::hex << button;
        god->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    };
    click(0x0aa44504);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(0, 0), start[0] + step);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(8, 5), start[1] + step);
    click(0x0aa44505);
    click(0x0aa44505);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(8, 5), start[1] - step);
    EXPECT_EQ(sounds->played, (std::vector<Uint32>(3, 0xea8b965c))) << "the sound of zoom 0";

    sounds->played.clear();
    click(0x0aa44503);
    god->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x0aa44502, 0});
    EXPECT_TRUE(erosion.seen.empty()) << "posted, not sent";
    messages->ProcessQueue(100);
    EXPECT_EQ(erosion.seen, (std::vector<Uint32>(2, kVYRMessageTerrainDoErosion)));
    EXPECT_EQ(sounds->played.size(), 2u);

    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
    sounds->played.clear();
    click(0x0aa44504);
    EXPECT_EQ(sounds->played.size(), 1u);
    messages->RemoveTarget(&erosion, kVYRMessageTerrainDoErosion);
    terrain->Shutdown();
    frameWork.RemoveSystemService(sounds.get());
}

// A terrain that notes, into the log the sounds share, the whole-land operations the
// terraforming commands call.
class cPanelsCommandTerrain final : public cTestTerrain
{
public:
    explicit cPanelsCommandTerrain(std::vector<std::string>& notes) : log(notes) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetTerrainType() const override { return type; }
    bool SetTerrainType(Uint32 value) override
    {
        log.push_back("ground " + std::to_string(value));
        type = value;
        return true;
    }
    void LevelPlateaus(bool notify) override
    {
        log.push_back(std::string("plateaus ") + (notify ? "notified" : "silent"));
    }
    bool ShapeShores(bool notify) override
    {
        log.push_back(std::string("shores ") + (notify ? "notified" : "silent"));
        return true;
    }
    Float32 GetRaiseLowerAllAmount() const override { return 20.0f; }
    void RaiseLowerAll(bool raise, Float32 amount) override
    {
        log.push_back((raise ? "raise " : "lower ") + std::to_string(static_cast<int>(amount)));
    }
    std::vector<std::string>& log;
    Uint32 type = 0;
};

// A sound service that notes the one-shot sounds into a log of its own or another's.
class cPanelsNotedSounds final : public cSoundServiceStandInBase
{
public:
    explicit cPanelsNotedSounds(std::vector<std::string>& notes) : log(notes) {}
    bool PostEventData(Uint32 eventId, Uint32 sound, Uint32, Uint32, Uint32) override
    {
        if (eventId == 1)
            log.push_back("click " + std::to_string(sound));
        return true;
    }
    std::vector<std::string>& log;
};

// Each of the terraforming panel's terrain commands 0 to 4 clicks with the God panel's sound of
// the zoom, and then runs: the ground is what the player confirms in the choice dialog, the two
// shapings run on the whole land and tell its watchers, and the land is raised and lowered by
// the terrain's step. Without a terrain the commands only click.
TEST_F(CityScreenPanels, TerrainCommandsZeroToFourClickAndThenRun)
{
    // The view holds the city's terrain to its end, after the test's own objects.
    static std::vector<std::string> log;
    static cPanelsCommandTerrain terrain(log);
    const cKWRefPtr<cPanelsNotedSounds> sounds(new cPanelsNotedSounds(log));
    frameWork.AddSystemService(sounds.get());
    terrain.type = 3;
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(&terrain);
    // The choice dialog with its OK button only: the choice it is given comes back.
    layouts->scripts[cVYRChoiceDialog::kLayoutInstance] =
        "<LEGACY clsid=KWWinGen id=0x10000001 area=(0,0,200,80) winflag_visible=no>\n"
        "<CHILDREN>\n"
        "<LEGACY clsid=KWWinBtn id=0xb area=(100,40,180,70) caption=\"OK\">\n"
        "</CHILDREN>\n";
    cVYRView3DWin& v = StartCity();
    const std::string click = "click " + std::to_string(0xea8b965c);
    std::vector<std::string> shown;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        shown = log;
        EXPECT_EQ(dialog->GetID(), cVYRChoiceDialog::kDialogWindowID);
        // A click on anything else is the dialog's and ends nothing.
        Click(dialog, 0x1234);
        EXPECT_EQ(EndedWith(), kKWModalResultFailed);
        Click(dialog, cVYRChoiceDialog::kOKButtonID);
        return EndedWith();
    };
    const struct
    {
        Uint32 command;
        std::vector<std::string> noted;
    } cases[] = {
        {0, {click, "ground 3"}},        {1, {click, "plateaus notified"}},
        {2, {click, "shores notified"}}, {3, {click, "raise 20"}},
        {4, {click, "lower 20"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        log.clear();
        v.SelectTool(0x6a5ac478, c.command, false);
        EXPECT_EQ(log, c.noted);
    }
    EXPECT_EQ(shown, std::vector<std::string>{click}) << "the click comes before the dialog";
    EXPECT_EQ(app.modal.size(), 1u) << "the choice ran modally";

    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
    for (Uint32 command = 0; command <= 4; ++command)
    {
        log.clear();
        v.SelectTool(0x6a5ac478, command, false);
        EXPECT_EQ(log, std::vector<std::string>{click}) << command;
    }
    manager->modalLoop = nullptr;
    frameWork.RemoveSystemService(sounds.get());
}

constexpr const char* kPanelsModalScript =
    "<LEGACY clsid=KWWinGen id=0xca35cbed area=(0,0,120,60) winflag_visible=no>\n";

// A modal panel button opens its panel under the view and a second press closes it; the Cancel
// command and a tab change close it too.
TEST_F(CityScreenPanels, AModalPanelButtonOpensAndClosesItsPanel)
{
    layouts->scripts[0xaa356502] = kPanelsModalScript;
    cVYRView3DWin& v = StartCity();
    cIKWWin* bar = v.GetControlBar();
    const auto press = [&] {
        bar->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xa9ed5617, 0});
    };
    press();
    ASSERT_NE(v.GetModalPanel(), nullptr);
    EXPECT_EQ(v.GetModalPanelId(), 0xca35cbedu);
    EXPECT_EQ(v.GetModalPanel()->GetParent(), static_cast<cIKWWin*>(&v));
    EXPECT_TRUE(v.GetModalPanel()->IsVisible());
    press();
    EXPECT_EQ(v.GetModalPanel(), nullptr);
    EXPECT_EQ(v.GetModalPanelId(), 0u);
    EXPECT_EQ(v.GetChildByID(0xca35cbed), nullptr) << "the closed panel leaves the view";

    press();
    Deliver(0x6a935cf1); // Cancel, with no tool to drop
    EXPECT_EQ(v.GetModalPanel(), nullptr);
    press();
    Press(kPanelsOptionsButton, true);
    EXPECT_EQ(v.GetModalPanel(), nullptr);
    // A panel whose layout is missing stays closed.
    layouts->scripts.erase(0xaa356502);
    press();
    EXPECT_EQ(v.GetModalPanel(), nullptr);
    EXPECT_EQ(v.GetModalPanelId(), 0u);
}

// The building menus' groups and saved states, with the ordinance that widens one of them.
TEST(CityBuildingMenus, EachMenuButtonListsItsGroupsAndKeepsItsState)
{
    const struct
    {
        Uint32 button;
        bool ordinance;
        std::vector<Uint32> include, exclude;
        Uint32 valueA;
        Sint32 valueB;
        Uint32 state;
    } cases[] = {
        {3, false, {0x1006}, {}, 0, -1, 8},
        {0x34, false, {0x150b}, {}, 0, -1, 0},
        {0x42, false, {0x1503, 0x1504, 0x1505, 0x1506}, {}, 0, -1, 7},
        {0x35, false, {0x1400}, {0x1402}, 0x4003, -1, 11},
        {0x35, true, {0x1400, 0x6a650ffe}, {0x1402}, 0x4003, -1, 11},
        {0x39, true, {0x1401}, {}, 0x4004, -1, 12},
        {0x40, false, {0x1402}, {0x1401}, 0, 0x2a49d7ca, 13},
        {0x6999bf56, false, {}, {}, 0x4000, -1, 14},
        {0xea6e379d, false, {}, {}, 0, -1, 0},
    };
    for (const auto& c : cases)
    {
        cVYRView3DWin::sBuildingMenu menu;
        ASSERT_TRUE(cVYRView3DWin::GetBuildingMenu(c.button, c.ordinance, menu)) << c.button;
        EXPECT_EQ(menu.include, c.include) << std::hex << c.button;
        EXPECT_EQ(menu.exclude, c.exclude) << std::hex << c.button;
        EXPECT_EQ(menu.valueA, c.valueA) << std::hex << c.button;
        EXPECT_EQ(menu.valueB, c.valueB) << std::hex << c.button;
        EXPECT_EQ(menu.savedState, c.state) << std::hex << c.button;
    }
    cVYRView3DWin::sBuildingMenu none;
    EXPECT_FALSE(cVYRView3DWin::GetBuildingMenu(0x32, false, none)) << "power lines: a tool";
    EXPECT_FALSE(cVYRView3DWin::GetBuildingMenu(0, false, none));
}

// Cheaper buildings come first, then by order; costs from 65,536 on would wrap in 32 bits and
// list the dearest first.
TEST(CityBuildingMenus, TheSortKeyPutsCheaperBuildingsFirstAtAnyCost)
{
    const struct
    {
        Uint32 cost, order;
        Uint32 laterCost, laterOrder;
    } cases[] = {
        {100, 0, 70000, 0}, {100, 65535, 65536, 0},    {0, 65535, 1, 0},
        {5, 1, 5, 2},       {70000, 9, 0xffffffff, 0},
    };
    for (const auto& c : cases)
        EXPECT_LT(cVYRView3DWin::BuildingMenuKey(c.cost, c.order),
                  cVYRView3DWin::BuildingMenuKey(c.laterCost, c.laterOrder))
            << c.cost << " before " << c.laterCost;
}

// The terrain's dialogs from the data set: each ends only by one of its buttons, which decides
// the answer, and gives the focus back to the window that had it.
TEST_F(CityScreenPanels, TheTerrainDialogsAnswerByTheButtonThatEndedThem)
{
    cVYRView3DWin& v = StartCity();
    const struct
    {
        const char* name;
        Uint32 press;
        bool answer;
    } cases[] = {
        {"confirm", cVYRTerrainDialog::kConfirmButtonID, true},
        {"confirm", cVYRTerrainDialog::kCancelButtonID, false},
        {"warning", cVYRTerrainDialog::kConfirmButtonID, true},
        {"warning", cVYRTerrainDialog::kCancelButtonID, false},
        {"notice", cVYRTerrainDialog::kConfirmButtonID, true},
    };
    for (const auto& c : cases)
    {
        manager->SetFocus(&v);
        manager->inputs.clear();
        cKWRefPtr<cIKWWin> shown;
        bool strayEnded = true;
        manager->modalLoop = [&](cIKWWin* dialog)
        {
            shown = dialog;
            EXPECT_TRUE(dialog->IsVisible());
            // A click on anything else is swallowed and ends nothing.
            EXPECT_TRUE(dialog->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x1234, 0}));
            strayEnded = EndedWith() != kKWModalResultFailed;
            EXPECT_NE(dialog->FindWindowByID(c.press), nullptr) << c.name;
            Click(dialog, c.press);
            return EndedWith();
        };
        const std::string name = c.name;
        cKWRefPtr<cVYRTerrainDialog> dialog(
            name == "confirm"   ? static_cast<cVYRTerrainDialog*>(new cVYRTerrainConfirmDialog())
            : name == "warning" ? static_cast<cVYRTerrainDialog*>(new cVYRTerrainWarningDialog())
                                : static_cast<cVYRTerrainDialog*>(new cVYRTerrainNoticeDialog()));
        EXPECT_EQ(dialog->Run(), c.answer) << c.name << " " << std::hex << c.press;
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_EQ(shown->GetID(), cVYRTerrainDialog::kDialogWindowID);
        EXPECT_FALSE(strayEnded) << c.name;
        EXPECT_EQ(shown->GetParent(), nullptr) << "the dialog is destroyed";
        EXPECT_EQ(manager->GetFocus(), static_cast<cIKWWin*>(&v)) << c.name;
        EXPECT_EQ(app.modal.back(), shown.get());
        EXPECT_EQ(app.ended.back(), shown.get());
    }
    // Without its layout the notice still counts as seen; the questions are refused.
    manager->modalLoop = nullptr;
    layouts->files.erase(0x0a4d0c43);
    layouts->files.erase(0xca4d0b22);
    const cKWRefPtr<cVYRTerrainDialog> notice(new cVYRTerrainNoticeDialog());
    const cKWRefPtr<cVYRTerrainDialog> confirm(new cVYRTerrainConfirmDialog());
    const size_t runs = app.modal.size();
    EXPECT_TRUE(notice->Run());
    EXPECT_FALSE(confirm->Run());
    EXPECT_EQ(app.modal.size(), runs) << "nothing was shown";
}

// The warning's check box asks not to be asked again: the region-edge question of the player's
// preferences follows it, and the preferences are saved only when it changed.
TEST_F(CityScreenPanels, TheWarningsCheckBoxTurnsTheRegionEdgeQuestionOff)
{
    StartCity();
    const struct
    {
        bool ticked;
        Uint32 press;
        bool question;
        Uint32 saves;
    } cases[] = {
        {false, cVYRTerrainDialog::kConfirmButtonID, true, 0},
        {true, cVYRTerrainDialog::kCancelButtonID, false, 1},
        {true, cVYRTerrainDialog::kConfirmButtonID, false, 1},
        {false, cVYRTerrainDialog::kConfirmButtonID, true, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ticked << " " << std::hex << c.press);
        manager->modalLoop = [&](cIKWWin* dialog)
        {
            cKWRefPtr<cIKWWinBtn> box;
            EXPECT_TRUE(dialog->FindWindowByIDAs(cVYRTerrainWarningDialog::kCheckBoxID,
                                                 kKWWinBtnIID, box.AsPPVoid()));
            if (box)
                box->SetChecked(c.ticked);
            Click(dialog, c.press);
            return EndedWith();
        };
        const cKWRefPtr<cVYRTerrainDialog> dialog(new cVYRTerrainWarningDialog());
        dialog->Run();
        EXPECT_EQ(app.preferences.GetOption3(), c.question);
        EXPECT_EQ(app.preferenceSaves, c.saves);
    }
    manager->modalLoop = nullptr;
}

// The God panel's edge button matches the city's edges through the real terrain: with the edges
// matching already, the player is told so; differing edges are asked about and confirmed over
// the highlighted cells, and a refusal at either dialog leaves the ground as it was.
TEST_F(CityScreenPanels, TheEdgesButtonTellsThatTheEdgesMatchAndDifferingEdgesAreAsked)
{
    app.popups = true;
    city->SetCitySize(16 * 16.0f, 16 * 16.0f);
    const cKWRefPtr<cTRNTerrain> terrain(new cTRNTerrain());
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
    terrain->Init();
    terrain->OnPostCityInit();
    cVYRView3DWin& v = StartCity();
    std::vector<std::string> layoutsShown;
    std::vector<Uint32> answers;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        manager->inputs.clear();
        const bool hasCheckBox =
            dialog->FindWindowByID(cVYRTerrainWarningDialog::kCheckBoxID) != nullptr;
        const bool hasCancel = dialog->FindWindowByID(cVYRTerrainDialog::kCancelButtonID);
        layoutsShown.push_back(hasCheckBox ? "warning" : hasCancel ? "confirm" : "notice");
        Click(dialog, answers.empty() ? cVYRTerrainDialog::kConfirmButtonID : answers.front());
        if (!answers.empty())
            answers.erase(answers.begin());
        return EndedWith();
    };
    cIKWWin* god = v.GetPanelWindow(0);
    ASSERT_NE(god->FindWindowByID(0x4a551a6b), nullptr);
    god->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x4a551a6b, 0});
    EXPECT_EQ(layoutsShown, std::vector<std::string>{"notice"});

    const Float32 before = terrain->GetVertexAltitudeByIndex(0);
    const struct
    {
        std::vector<Uint32> answers;
        std::vector<std::string> shown;
        bool applied;
    } cases[] = {
        {{cVYRTerrainDialog::kCancelButtonID}, {"warning"}, false},
        {{cVYRTerrainDialog::kConfirmButtonID, cVYRTerrainDialog::kCancelButtonID},
         {"warning", "confirm"},
         false},
        {{cVYRTerrainDialog::kConfirmButtonID, cVYRTerrainDialog::kConfirmButtonID},
         {"warning", "confirm"},
         true},
    };
    for (const auto& c : cases)
    {
        layoutsShown.clear();
        answers = c.answers;
        tTRNEdgeTargets targets{{0, before + 30.0f}};
        EXPECT_EQ(terrain->ReconcileTargets(targets, false, true), c.applied);
        EXPECT_EQ(layoutsShown, c.shown);
        EXPECT_EQ(terrain->GetVertexAltitudeByIndex(0) != before, c.applied);
    }
    manager->modalLoop = nullptr;
    v.Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
    terrain->Shutdown();
}

// The control bar's rotation indicator shows the child of the view's rotation once the city
// starts and as the camera turns; a zoom that keeps the rotation leaves it alone.
TEST_F(CityScreenPanels, TheRotationIndicatorFollowsTheViewsRotation)
{
    cVYRView3DWin& v = StartCity();
    cIKWWin* indicator = v.GetControlBar()->FindWindowByID(kVYRRotationIndicatorWindowID);
    ASSERT_NE(indicator, nullptr);
    const auto shown = [&]
    {
        std::vector<Uint32> ids;
        for (Uint32 i = 1; i <= 4; ++i)
            if (cIKWWin* child = indicator->FindWindowByID(kVYRRotationIndicatorWindowID + i);
                child && child->IsVisible())
                ids.push_back(i - 1);
        return ids;
    };
    EXPECT_EQ(shown(), std::vector<Uint32>{0});
    ASSERT_NE(v.GetCameraControl(), nullptr);
    v.GetCameraControl()->SetRotation(2);
    ASSERT_EQ(v.GetCameraRotation(), 2u);
    EXPECT_EQ(shown(), std::vector<Uint32>{2});

    // A zoom change whose records keep the rotation is not the indicator's.
    indicator->FindWindowByID(kVYRRotationIndicatorWindowID + 1)->Show();
    VYRZoomRotation before{1, 2};
    VYRZoomRotation after{2, 2};
    const cKWRefPtr<cKWMessage> zoom = KWCreateMessage(kVYRMessageViewZRChange3);
    zoom->SetDataPointer(1, &before);
    zoom->SetDataPointer(2, &after);
    messages->Send(zoom.get());
    EXPECT_EQ(shown(), (std::vector<Uint32>{0, 2}));
    // The city's start sets it right whatever the records say.
    Deliver(0x26d31ec1);
    EXPECT_EQ(shown(), std::vector<Uint32>{2});
}

// The city's tract developer in the subsystem cache while a test of its panel runs.
class cTractPanelDeveloper
{
public:
    cTractPanelDeveloper()
    {
        developer->SetStyles({0x2000, 0x2002});
        developer->SetUseAllStylesAtOnce(false);
        developer->SetYearsBetweenStyleChanges(7);
        gVYRCachedCitySubsystems[kVYRSubsystemTractDeveloper] =
            static_cast<cIVYRTractDeveloper*>(developer.get());
    }
    ~cTractPanelDeveloper() { gVYRCachedCitySubsystems[kVYRSubsystemTractDeveloper] = nullptr; }
    cTractPanelDeveloper(const cTractPanelDeveloper&) = delete;
    cTractPanelDeveloper& operator=(const cTractPanelDeveloper&) = delete;
    cIVYRTractDeveloper* operator->() const { return developer.get(); }

    cKWRefPtr<cVYRTractDeveloper> developer{new cVYRTractDeveloper()};
};

// The view loads the tract developer's panel hidden and expanded; opened, it shows the city's
// styles, option and years; the graph buttons close it, and the view's end shuts it down.
TEST_F(CityScreenPanels, TheTractPanelShowsTheDevelopersStylesAndClosesAsTheGraphsOpen)
{
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    const cTractPanelDeveloper developer;
    cVYRTractDeveloperPanel* tract = v.GetTractController();
    ASSERT_NE(tract, nullptr);
    cIKWWin* window = v.FindWindowByID(kVYRTractPanelWindowID);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), static_cast<cIKWWin*>(&v));
    EXPECT_FALSE(tract->IsVisible());
    EXPECT_TRUE(tract->IsExpanded());
    EXPECT_FALSE(window->FindWindowByID(kVYRTractPanelCollapsedID)->IsVisible());
    // Every control reports to the panel.
    EXPECT_EQ(window->FindWindowByID(kVYRTractPanelYearsSpinnerID)->GetNotifyTarget(), window);
    // The label and the years follow option A's fitted caption.
    cIKWWin* optionA = window->FindWindowByID(kVYRTractPanelOptionAID);
    cIKWWin* label = window->FindWindowByID(kVYRTractPanelOptionALabelID);
    cIKWWin* years = window->FindWindowByID(kVYRTractPanelOptionAControlID);
    EXPECT_EQ(label->GetLeft(), optionA->GetRight() + 2);
    EXPECT_EQ(years->GetLeft(), label->GetRight() + 8);

    tract->Refresh();
    EXPECT_TRUE(window->IsVisible());
    const std::vector<bool> on{true, false, true, false};
    for (Uint32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(KWWinGetChildToggleByID(window, 0x2000 + i), on[i]) << i;
        EXPECT_TRUE(window->FindWindowByID(0x2000 + i)->IsEnabled()) << i;
    }
    EXPECT_TRUE(KWWinGetChildToggleByID(window, kVYRTractPanelOptionAID));
    EXPECT_FALSE(KWWinGetChildToggleByID(window, kVYRTractPanelOptionBID));
    EXPECT_STREQ(window->FindWindowByID(kVYRTractPanelYearsTextID)->GetCaption().ToChar(), "7");
    cKWRefPtr<cIKWWinSpinner> spinner;
    ASSERT_TRUE(window->FindWindowByIDAs(kVYRTractPanelYearsSpinnerID, kKWWinSpinnerIID,
                                         spinner.AsPPVoid()));
    EXPECT_EQ(spinner->GetValue(), 7);

    Press(kPanelsMayorButton, true);
    v.GetPanelWindow(1)->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xaa9211b3, 0});
    EXPECT_TRUE(v.GetGraphController()->IsShown());
    EXPECT_FALSE(tract->IsVisible());
    v.Shutdown();
    EXPECT_EQ(v.GetTractController(), nullptr);
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
}

// The style buttons keep the developer's styles; the last style on cannot be switched off, and
// a style already listed is not listed twice.
TEST_F(CityScreenPanels, TheTractPanelKeepsAtLeastOneStyleOn)
{
    cVYRView3DWin& v = StartCity();
    const cTractPanelDeveloper developer;
    v.GetTractController()->Refresh();
    cIKWWin* window = v.FindWindowByID(kVYRTractPanelWindowID);
    ASSERT_NE(window, nullptr);
    // The player's click: the toggle turns, then tells the window it reports to its new state.
    const auto toggle = [&](Uint32 id, bool state)
    {
        KWWinSetChildToggleByID(window, id, state);
        window->FindWindowByID(id)->GetNotifyTarget()->DoWinMsg(
            {kKWWinMsgNotify, kKWWinBtnMsgClicked, id, state ? 1u : 0u});
        manager->ProcessPostedMessages();
    };
    const auto enabled = [&]
    {
        std::vector<bool> out;
        for (Uint32 i = 0; i < 4; ++i)
            out.push_back(window->FindWindowByID(0x2000 + i)->IsEnabled());
        return out;
    };
    struct sStep
    {
        Uint32 button;
        bool state;
        std::vector<Uint32> styles;
        std::vector<bool> enabled;
    };
    const sStep steps[] = {
        {0x2002, false, {0x2000}, {false, true, true, true}},
        {0x2003, true, {0x2000, 0x2003}, {true, true, true, true}},
        // A click that says on for a style already listed changes nothing.
        {0x2003, true, {0x2000, 0x2003}, {true, true, true, true}},
        // Off for a style not listed changes nothing either.
        {0x2001, false, {0x2000, 0x2003}, {true, true, true, true}},
        {0x2000, false, {0x2003}, {true, true, true, false}},
    };
    for (const sStep& step : steps)
    {
        toggle(step.button, step.state);
        EXPECT_EQ(*developer->GetStyles(), step.styles) << std::hex << step.button;
        EXPECT_EQ(enabled(), step.enabled) << std::hex << step.button;
    }
    // Refreshed with another style alone, that style's button is held on and the one held
    // before is free again.
    developer->SetStyles({0x2001});
    v.GetTractController()->Refresh();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true, true}));
}

// The two option buttons set the developer's option and stand as a pair; the spinner sets the
// years, shown as a plain number; the fold buttons switch between the panel's two parts.
TEST_F(CityScreenPanels, TheTractPanelsOptionsYearsAndFoldButtonsReachTheDeveloper)
{
    cVYRView3DWin& v = StartCity();
    const cTractPanelDeveloper developer;
    cVYRTractDeveloperPanel* tract = v.GetTractController();
    tract->Refresh();
    cIKWWin* window = v.FindWindowByID(kVYRTractPanelWindowID);
    ASSERT_NE(window, nullptr);
    const auto click = [&](Uint32 id)
    {
        window->FindWindowByID(id)->GetNotifyTarget()->DoWinMsg(
            {kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 1});
        manager->ProcessPostedMessages();
    };
    click(kVYRTractPanelOptionBID);
    EXPECT_TRUE(developer->GetUseAllStylesAtOnce());
    EXPECT_TRUE(KWWinGetChildToggleByID(window, kVYRTractPanelOptionBID));
    EXPECT_FALSE(KWWinGetChildToggleByID(window, kVYRTractPanelOptionAID));
    click(kVYRTractPanelOptionAID);
    EXPECT_FALSE(developer->GetUseAllStylesAtOnce());
    EXPECT_TRUE(KWWinGetChildToggleByID(window, kVYRTractPanelOptionAID));
    EXPECT_FALSE(KWWinGetChildToggleByID(window, kVYRTractPanelOptionBID));

    // The spinner itself tells the panel of its new value.
    cKWRefPtr<cIKWWinSpinner> spinner;
    ASSERT_TRUE(window->FindWindowByIDAs(kVYRTractPanelYearsSpinnerID, kKWWinSpinnerIID,
                                         spinner.AsPPVoid()));
    spinner->SetValue(12);
    manager->ProcessPostedMessages();
    EXPECT_EQ(developer->GetYearsBetweenStyleChanges(), 12);
    EXPECT_STREQ(window->FindWindowByID(kVYRTractPanelYearsTextID)->GetCaption().ToChar(), "12");

    cIKWWin* collapsed = window->FindWindowByID(kVYRTractPanelCollapsedID);
    cIKWWin* expanded = window->FindWindowByID(kVYRTractPanelExpandedID);
    const auto parts = [&] { return std::pair{collapsed->IsVisible(), expanded->IsVisible()}; };
    click(kVYRTractPanelSwitchID);
    EXPECT_FALSE(tract->IsExpanded());
    EXPECT_EQ(parts(), std::pair(true, false));
    click(kVYRTractPanelSwitchID);
    EXPECT_TRUE(tract->IsExpanded());
    EXPECT_EQ(parts(), std::pair(false, true));
    click(kVYRTractPanelCollapseID);
    EXPECT_EQ(parts(), std::pair(true, false));
    click(kVYRTractPanelCollapseID);
    EXPECT_EQ(parts(), std::pair(true, false));
    click(kVYRTractPanelExpandID);
    EXPECT_EQ(parts(), std::pair(false, true));
}

// A panel without its controls still hands the player's choices to the developer.
TEST_F(CityScreenPanels, ATractPanelWithoutControlsStillSetsTheDeveloper)
{
    layouts->scripts[0x6bc61f19] =
        "<LEGACY clsid=KWWinGen id=0xabc619d2 area=(0,0,80,40) winflag_visible=no>\n";
    cVYRView3DWin& v = StartCity();
    const cTractPanelDeveloper developer;
    cVYRTractDeveloperPanel* tract = v.GetTractController();
    ASSERT_NE(tract, nullptr);
    tract->Refresh();
    EXPECT_TRUE(tract->IsVisible());
    cIKWWin* window = v.FindWindowByID(kVYRTractPanelWindowID);
    window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x2001, 1});
    EXPECT_EQ(*developer->GetStyles(), (std::vector<Uint32>{0x2000, 0x2002, 0x2001}));
    window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRTractPanelOptionBID, 1});
    EXPECT_TRUE(developer->GetUseAllStylesAtOnce());
    window->DoWinMsg({kKWSpinnerChanged, kVYRTractPanelYearsSpinnerID, 3, 0});
    EXPECT_EQ(developer->GetYearsBetweenStyleChanges(), 3);
    window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRTractPanelSwitchID, 0});
    EXPECT_FALSE(tract->IsExpanded());
    tract->Hide();
    EXPECT_FALSE(tract->IsVisible());
}

// A running tutorial that holds back every window command of the tract panel.
class cTractPanelTutorial final : public cStandIn<cTutorialSystemDefaults>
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

// While a tutorial runs, a command it refuses is taken and reaches neither the developer nor
// the panel's parts.
TEST_F(CityScreenPanels, ARunningTutorialHoldsBackTheTractPanelsCommands)
{
    cVYRView3DWin& v = StartCity();
    const cTractPanelDeveloper developer;
    cVYRTractDeveloperPanel* tract = v.GetTractController();
    tract->Refresh();
    cIKWWin* window = v.FindWindowByID(kVYRTractPanelWindowID);
    ASSERT_NE(window, nullptr);
    cTractPanelTutorial tutorial;
    gVYRCachedCitySubsystems[kVYRSubsystemTutorialSystem] = &tutorial;
    const KWWinMsg refused[] = {{kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x2001, 1},
                                {kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRTractPanelOptionBID, 1},
                                {kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRTractPanelSwitchID, 0},
                                {kKWSpinnerChanged, kVYRTractPanelYearsSpinnerID, 3, 0}};
    for (const KWWinMsg& msg : refused)
        window->DoWinMsg(msg);
    gVYRCachedCitySubsystems[kVYRSubsystemTutorialSystem] = nullptr;
    EXPECT_EQ(tutorial.asked, 4);
    EXPECT_EQ(*developer->GetStyles(), (std::vector<Uint32>{0x2000, 0x2002}));
    EXPECT_FALSE(developer->GetUseAllStylesAtOnce());
    EXPECT_EQ(developer->GetYearsBetweenStyleChanges(), 7);
    EXPECT_TRUE(tract->IsExpanded());
}

// An item menu goes when the player turns to another panel, whether or not a first modal panel
// is open: it stays over no panel but the one it was opened from.
TEST_F(CityScreenPanels, AnItemMenuGoesWithItsPanel)
{
    layouts->scripts[0xcb95403e] =
        "<LEGACY clsid=KWWinGen id=0xab954023 area=(0,0,80,40) winflag_visible=no>\n";
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    Press(kPanelsMayorButton, true);
    v.GetControlBar()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xab9537b7, 0});
    ASSERT_NE(v.GetSecondModalPanel(), nullptr);
    ASSERT_EQ(v.GetModalPanel(), nullptr) << "no first panel under the menu";
    Press(kPanelsGodButton, true);
    EXPECT_EQ(v.GetSecondModalPanel(), nullptr);
    EXPECT_EQ(v.GetSecondModalPanelId(), 0u);
}

// Escape in the city view takes an open item menu down.
TEST_F(CityScreenPanels, EscapeTakesAnItemMenuDown)
{
    layouts->scripts[0xcb95403e] =
        "<LEGACY clsid=KWWinGen id=0xab954023 area=(0,0,80,40) winflag_visible=no>\n";
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    Press(kPanelsMayorButton, true);
    v.GetControlBar()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xab9537b7, 0});
    ASSERT_NE(v.GetSecondModalPanel(), nullptr);
    EXPECT_TRUE(v.OnKeyDown(27, 0));
    EXPECT_EQ(v.GetSecondModalPanel(), nullptr);
    EXPECT_EQ(v.GetSecondModalPanelId(), 0u);
}

// A tool chosen from a menu by a window command closes the item panel it came from; a terrain
// command closes the first modal panel; a script's choice without closing keeps them.
TEST_F(CityScreenPanels, AToolChosenFromAPanelClosesThePanel)
{
    layouts->scripts[0xcb95403e] =
        "<LEGACY clsid=KWWinGen id=0xab954023 area=(0,0,80,40) winflag_visible=no>\n";
    layouts->scripts[0xaa356502] = kPanelsModalScript;
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    cIKWWin* bar = v.GetControlBar();
    const auto open = [&](Uint32 button) {
        bar->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    };
    open(0xab9537b7);
    ASSERT_NE(v.GetSecondModalPanel(), nullptr);
    v.SelectTool(0x4a2b2466, 1, false);
    EXPECT_NE(v.GetSecondModalPanel(), nullptr);
    EXPECT_TRUE(WindowCommand(v, {3, 0x49d993d4, 0x4a2b2466, 3}));
    EXPECT_EQ(v.GetSecondModalPanel(), nullptr);
    const auto* zoning = dynamic_cast<cVYRZoningTool*>(v.GetCurrentInputControl());
    ASSERT_NE(zoning, nullptr);
    EXPECT_EQ(zoning->GetZoneKind(), 3u);

    open(0xa9ed5617);
    ASSERT_NE(v.GetModalPanel(), nullptr);
    EXPECT_TRUE(WindowCommand(v, {3, 0x49d993d4, 0x6a5ac478, 5}));
    EXPECT_EQ(v.GetModalPanel(), nullptr);
}

// The sign panel's toggle shows that signs and labels are visible when the panel opens.
TEST_F(CityScreenPanels, TheSignPanelsToggleShowsTheSignsAreVisible)
{
    layouts->scripts[0xcb95403e] =
        "<LEGACY clsid=KWWinGen id=0xab954023 area=(0,0,80,40) winflag_visible=no>\n"
        "<CHILDREN>\n"
        "<LEGACY clsid=KWWinBtn id=0xeb9541eb area=(0,0,20,20) caption=\"\">\n"
        "</CHILDREN>\n";
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    v.GetControlBar()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xab9537b7, 0});
    ASSERT_NE(v.GetSecondModalPanel(), nullptr);
    cKWRefPtr<cIKWWinBtn> toggle;
    ASSERT_TRUE(
        v.GetSecondModalPanel()->FindWindowByIDAs(0xeb9541eb, kKWWinBtnIID, toggle.AsPPVoid()));
    EXPECT_TRUE(toggle->IsChecked());
}

// The emergency button opens the data set's emergency panel as the second modal panel, whose
// police and fire buttons pick the dispatch tool of their kind, as the air units' buttons of any
// panel do, in a city not yet founded too; a second press closes the panel.
TEST_F(CityScreenPanels, TheEmergencyPanelsButtonsPickTheDispatchToolOfTheirKind)
{
    cVYRView3DWin& v = StartCity();
    cIKWWin* bar = v.GetControlBar();
    bar->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 1, 0});
    cIKWWin* panel = v.GetSecondModalPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(v.GetSecondModalPanelId(), 0x09de3002u);
    EXPECT_TRUE(panel->IsVisible());
    const struct
    {
        Uint32 button;
        Uint32 kind;
        bool onPanel;
    } buttons[] = {
        {0x33, 0, true}, {0x69a30679, 1, true}, {0x6bfc8c55, 5, false}, {0x4bfc8c2f, 6, false}};
    for (const auto& b : buttons)
    {
        SCOPED_TRACE(b.button);
        if (b.onPanel)
            ASSERT_NE(panel->FindWindowByID(b.button), nullptr) << "the panel has no such button";
        (b.onPanel ? panel : bar)->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, b.button, 0});
        const auto* tool = dynamic_cast<cVYRDispatchTool*>(v.GetCurrentInputControl());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetDispatchKind(), b.kind);
        EXPECT_EQ(v.GetInputControlCount(), 1u);
        EXPECT_EQ(v.GetSecondModalPanel(), panel) << "the panel stays while its tool is used";
    }
    bar->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 1, 0});
    EXPECT_EQ(v.GetSecondModalPanel(), nullptr);
    EXPECT_EQ(v.GetInputControlCount(), 0u);
}

} // namespace

// The residents' side of the MyPell panel: the avatars there, and who was asked to move in.
class cPanelsPellAdvisor final : public cAdvisorDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(Uint32) override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetAdvisorID() override { return 0x77; }
    const char* GetNameText() override { return name.c_str(); }
    cIVYRAdvice* FindAdviceBySerial(Uint32) override { return nullptr; }
    bool OnAdvisorTick(Uint32) override { return false; }
    bool QueueEvent(Uint32, cIVYRAdviceSubject*) override { return false; }
    cVYRActiveAdviceMap& GetActiveAdvice() override { return advice; }
    std::string name;
    cVYRActiveAdviceMap advice;
};

class cPanelsPell final : public cMyPellDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    cIVYRAdvisor* GetAdviceSubject() override { return &subject; }
    Uint8 GetStatusByte() const override { return slot; }
    bool IsActive() const override { return active; }
    Uint32 GetWealth() const override { return wealth; }
    Uint8 GetZodiac() const override { return zodiac; }
    Uint8 GetAge() const override { return 31; }
    const cIKWString* GetHomeLabel() const override { return &home; }
    bool GetHealthText(cIKWString& out) const override
    {
        out.FromChar("Fit");
        return true;
    }
    bool ResetAvatar() override
    {
        ++movedOut;
        return true;
    }
    bool StartGuideTool() override
    {
        ++guided;
        return true;
    }
    cPanelsPellAdvisor subject;
    bool active = true;
    Uint32 wealth = 2;
    Uint8 zodiac = 0;
    cPXString home{"Elm Row 4"};
    int movedOut = 0;
    int guided = 0;
    Uint8 slot = 0;
};

class cPanelsPellAgents final : public cIVYRMyPellAgentSimulator
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRMyPellAgentSimulatorIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRMyPellAgentSimulator*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool GetActiveAvatars(cVYRMyPellList& out) override
    {
        for (cPanelsPell* pell : there)
            out.emplace_back(pell);
        return !there.empty();
    }
    void AddAvatar(const cIKWString& name, bool, Uint32 zodiac, const cIKWString& text, Uint32,
                   const cIKWString&, Uint8 slot) override
    {
        movedIn.push_back(std::string(name.ToChar()) + "|" + std::to_string(zodiac) + "|" +
                          text.ToChar() + "|" + std::to_string(slot));
    }
    void SelectAvatar(cIVYRMyPell*) override {}
    void DeselectAll() override {}
    cIVYRMyPell* FindByHome(cIVYRBuildingOccupant*) override { return nullptr; }
    void EndAvatarTool() override {}
    void SelectByStatus(Uint8 status) override { selected.push_back(status); }
    cIVYRMyPell* GetSelected(Sint32&) override { return nullptr; }
    std::vector<cPanelsPell*> there;
    std::vector<std::string> movedIn;
    std::vector<Uint8> selected;
};

class cPanelsPellCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemMyPellAgentSimulator ? agents : cVYRCity::GetSubsystem(which);
    }
    cIVYRCitySubsystem* agents = nullptr;
};

// The MyPell tab opens the panel with five slots from the data set's layout; an empty slot runs
// the move-in dialog, whose OK waits for a name and then asks the agents to move the resident
// into that slot, and the moved-in resident fills its slot when the agents say so.
TEST_F(CityScreenPanels, TheMyPellTabShowsTheSlotsAndAnEmptySlotMovesAResidentIn)
{
    cPanelsPellAgents agents;
    ClearVYRCity(city.get());
    cKWRefPtr<cPanelsPellCity> pellCity(new cPanelsPellCity());
    pellCity->agents = &agents;
    city = cKWRefPtr<cVYRCity>(pellCity.get());
    SetVYRCity(city.get());

    cVYRView3DWin& v = StartCity();
    cVYRMyPellPanel* panel = v.GetMyPellPanel();
    ASSERT_NE(panel, nullptr);
    Deliver(0x6a935ca8); // ToggleMyPellPanel
    manager->ProcessPostedMessages();
    EXPECT_EQ(v.GetCurrentPanel(), 2);
    EXPECT_TRUE(panel->IsShown());
    const auto shown = [&](Uint32 id)
    {
        cIKWWin* window = v.FindWindowByID(id);
        return window && window->IsVisible();
    };
    EXPECT_TRUE(shown(kVYRMyPellSlotStripID));
    for (Uint32 i = 0; i < kVYRMyPellSlotCount; ++i)
    {
        EXPECT_TRUE(shown(kVYRMyPellEmptyButtons[i])) << i;
        EXPECT_FALSE(shown(kVYRMyPellSelectButtons[i])) << i;
    }
    EXPECT_TRUE(v.FindWindowByID(kVYRMyPellAddControlID)->IsEnabled());

    // The dialog opens over the view; a blank name keeps OK off until a letter is typed.
    std::vector<bool> okStates;
    std::vector<bool> rowsShown;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        EXPECT_EQ(dialog->GetID(), kVYRMoveInDialogID);
        for (Uint32 k = 0; k < 6; ++k)
            rowsShown.push_back(dialog->FindWindowByID(kVYRMoveInPageRowID + k)->IsVisible());
        // Without the other product's families there is nothing to reload.
        EXPECT_FALSE(dialog->FindWindowByID(kVYRMoveInReloadID)->IsEnabled());
        EXPECT_FALSE(dialog->FindWindowByID(kVYRMoveInNoticeID)->IsVisible());
        Type(dialog, kVYRMoveInNameFieldID, "   ");
        messages->ProcessQueue(100);
        okStates.push_back(dialog->FindWindowByID(kVYRMoveInOkID)->IsEnabled());
        Type(dialog, kVYRMoveInNameFieldID, " Ida");
        Type(dialog, kVYRMoveInFreeTextFieldID, "Likes trams");
        messages->ProcessQueue(100);
        okStates.push_back(dialog->FindWindowByID(kVYRMoveInOkID)->IsEnabled());
        Click(dialog, kVYRMoveInOkID);
        return EndedWith();
    };
    // The slot's buttons report to the panel window.
    cIKWWin* strip = v.FindWindowByID(kVYRMyPellSlotStripID);
    ASSERT_EQ(strip->FindWindowByID(kVYRMyPellEmptyButtons[2])->GetNotifyTarget(),
              v.GetPanelWindow(2));
    v.GetPanelWindow(2)->DoWinMsg(
        {kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRMyPellEmptyButtons[2], 0});
    manager->ProcessPostedMessages();
    EXPECT_EQ(okStates, (std::vector<bool>{false, true}));
    EXPECT_EQ(rowsShown, (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(agents.movedIn, std::vector<std::string>{" Ida|0|Likes trams|2"});
    EXPECT_EQ(v.FindWindowByID(kVYRMoveInDialogID), nullptr) << "the dialog is gone";
    EXPECT_EQ(panel->GetCurrent(), 2u);
    // The self tick ends with the dialog.
    messages->ProcessQueue(100);
    EXPECT_EQ(messages->GetQueueLength(), 0u);

    // The agents report the resident in slot 2, and one whose saved slot is out of range.
    cPanelsPell ida;
    ida.subject.name = "Ida";
    ida.slot = 2;
    cPanelsPell stray;
    stray.slot = 7;
    agents.there = {&ida, &stray};
    Deliver(0xaa25827c); // MyPellsChanged
    EXPECT_EQ(panel->GetSlot(2), &ida);
    EXPECT_EQ(panel->GetCount(), 1u) << "a slot of 5 or more is shown in no slot";
    EXPECT_TRUE(shown(kVYRMyPellSelectButtons[2]));
    EXPECT_FALSE(shown(kVYRMyPellEmptyButtons[2]));
    EXPECT_STREQ(v.FindWindowByID(kVYRMyPellNameCaptions[2])->GetCaption().ToChar(), "Ida");
    EXPECT_TRUE(shown(kVYRMyPellEmptyButtons[0]));

    // Her View button opens her advice page inside the panel window, which stays on screen
    // with it, and the information page likewise.
    const auto onScreen = [&](Uint32 id)
    {
        cIKWWin* window = v.FindWindowByID(id);
        for (; window && window != &v; window = window->GetParent())
            if (!window->IsVisible())
                return false;
        return window == &v;
    };
    v.GetPanelWindow(2)->DoWinMsg(
        {kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRMyPellSelectButtons[2], 0});
    EXPECT_TRUE(onScreen(kVYRMyPellFirstAdvicePageID));
    EXPECT_FALSE(shown(kVYRMyPellInformationPageID));
    v.GetPanelWindow(2)->DoWinMsg(
        {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x0aa1f2ea, 0}); // the information page
    EXPECT_TRUE(onScreen(kVYRMyPellInformationPageID));
    EXPECT_FALSE(shown(kVYRMyPellFirstAdvicePageID));
    EXPECT_STREQ(v.FindWindowByID(0x8a1f1eff)->GetCaption().ToChar(), "Ida");
    // Each of the page's figures and texts stands beside the word that says what it is.
    cIKWWin* page = v.FindWindowByID(kVYRMyPellInformationPageID);
    for (Uint32 id : {0x8a1f1f02u, 0x8a1f1f03u, 0x8a1f1f04u, 0x8a1f1f05u, 0x8a1f1f06u, 0x8a1f1f07u})
    {
        KWRect value{};
        page->FindWindowByID(id)->GetArea(value);
        struct sLabel
        {
            KWRect value;
            bool found = false;
        } label{value};
        page->EnumChildren(
            kKWWinIID,
            [](cIKWWin*, Uint32 childId, void* child, void* context)
            {
                auto& wanted = *static_cast<sLabel*>(context);
                auto* window = static_cast<cIKWWin*>(child);
                KWRect area{};
                window->GetArea(area);
                wanted.found |= childId == 0 && window->GetCaption().Strlen() > 0 &&
                                area.top == wanted.value.top && area.right <= wanted.value.left;
                return true;
            },
            &label);
        EXPECT_TRUE(label.found) << std::hex << id;
    }
    v.GetPanelWindow(2)->DoWinMsg(
        {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xaa1f1e96, 0}); // back to the overview
    EXPECT_TRUE(onScreen(kVYRMyPellSlotStripID));
    EXPECT_FALSE(shown(kVYRMyPellInformationPageID));

    // Moved out from her information page, she leaves her slot empty, her name gone with her.
    v.GetPanelWindow(2)->DoWinMsg(
        {kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRMyPellSelectButtons[2], 0});
    v.GetPanelWindow(2)->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x0aa1f2ea, 0});
    agents.there = {};
    v.GetPanelWindow(2)->DoWinMsg(
        {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xea57da69, 0}); // Move out
    EXPECT_EQ(ida.movedOut, 1);
    EXPECT_EQ(panel->GetSlot(2), nullptr);
    EXPECT_TRUE(onScreen(kVYRMyPellEmptyButtons[2]));
    EXPECT_FALSE(onScreen(kVYRMyPellNameCaptions[2])) << "no name stands in the empty slot";
    agents.there = {&ida};
    Deliver(0xaa25827c);
    EXPECT_TRUE(onScreen(kVYRMyPellNameCaptions[2])) << "a resident's slot names her";

    // Closed, the panel stops following the residents.
    Deliver(0x6a935ca8);
    manager->ProcessPostedMessages();
    EXPECT_FALSE(panel->IsShown());
    EXPECT_FALSE(shown(kVYRMyPellSlotStripID));
    agents.there = {};
    Deliver(0xaa25827c);
    EXPECT_EQ(panel->GetSlot(2), &ida) << "refreshed only while shown";

    // The residents here live on the stack: the view lets go of them first.
    view->Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
}

// Beside a resident's advice the panel's buttons start her home and job pickers on the city
// view and her guide tool, and open her two further pages, the second with her name; with her
// slot emptied the home picker still starts, for no one.
TEST_F(CityScreenPanels, AResidentsToolButtonsStartHerPickersAndOpenHerFurtherPages)
{
    cPanelsPellAgents agents;
    ClearVYRCity(city.get());
    cKWRefPtr<cPanelsPellCity> pellCity(new cPanelsPellCity());
    pellCity->agents = &agents;
    city = cKWRefPtr<cVYRCity>(pellCity.get());
    SetVYRCity(city.get());

    cVYRView3DWin& v = StartCity();
    Deliver(0x6a935ca8); // ToggleMyPellPanel
    manager->ProcessPostedMessages();
    cPanelsPell ida;
    ida.subject.name = "Ida";
    ida.slot = 1;
    agents.there = {&ida};
    Deliver(0xaa25827c); // MyPellsChanged
    const auto press = [&](Uint32 id) {
        v.GetPanelWindow(2)->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
    };
    const auto onScreen = [&](Uint32 id)
    {
        cIKWWin* window = v.FindWindowByID(id);
        for (; window && window != &v; window = window->GetParent())
            if (!window->IsVisible())
                return false;
        return window == &v;
    };
    press(kVYRMyPellSelectButtons[1]);
    ASSERT_TRUE(onScreen(kVYRMyPellFirstAdvicePageID));
    for (Uint32 id : {0x8bbaaa80u, 0x2bbaaa79u, 0x4bbaaa50u, 0xaa1f1ea3u, 0x4bba8aa1u})
        EXPECT_TRUE(onScreen(id)) << std::hex << id << " beside her advice";

    press(0x8bbaaa80);
    auto* home = dynamic_cast<cVYRMyPellHomePickerTool*>(v.GetCurrentInputControl());
    ASSERT_NE(home, nullptr) << "the home picker";
    EXPECT_EQ(home->GetAvatar(), &ida);
    EXPECT_EQ(VYRGetCurrentMyPellTool(), home);
    // Her portrait waits under the view, with the marks of her wealth of 2.
    cIKWWin* portrait = home->GetPortraitWindow();
    ASSERT_NE(portrait, nullptr) << "the data set's portrait layout";
    EXPECT_EQ(portrait->GetParent(), static_cast<cIKWWin*>(&v));
    EXPECT_FALSE(portrait->IsVisible());
    EXPECT_TRUE(portrait->GetFlag(kKWWinFlagIgnoreMouse));
    EXPECT_TRUE(portrait->FindWindowByID(0xcbf33d81)->IsVisible());
    EXPECT_FALSE(portrait->FindWindowByID(0xcbf33d8c)->IsVisible());
    press(0x2bbaaa79);
    auto* job = dynamic_cast<cVYRMyPellJobPickerTool*>(v.GetCurrentInputControl());
    ASSERT_NE(job, nullptr) << "the job picker, in the home picker's place";
    EXPECT_EQ(job->GetAvatar(), &ida);
    EXPECT_EQ(dynamic_cast<cVYRMyPellHomePickerTool*>(v.GetCurrentInputControl()), nullptr);
    press(0x4bbaaa50);
    EXPECT_EQ(ida.guided, 1);

    press(0xaa1f1ea3);
    EXPECT_TRUE(onScreen(kVYRMyPellThirdPageID));
    EXPECT_FALSE(onScreen(kVYRMyPellFirstAdvicePageID));
    press(0x4bba8aa1);
    EXPECT_TRUE(onScreen(kVYRMyPellFourthPageID));
    EXPECT_FALSE(onScreen(kVYRMyPellThirdPageID));
    EXPECT_STREQ(v.FindWindowByID(0x3a1f1efb)->GetCaption().ToChar(), "Ida");

    // She moves out: her slot is empty, the guide button has no one to guide.
    agents.there = {};
    Deliver(0xaa25827c);
    press(0x4bbaaa50);
    EXPECT_EQ(ida.guided, 1);
    press(0x8bbaaa80);
    home = dynamic_cast<cVYRMyPellHomePickerTool*>(v.GetCurrentInputControl());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->GetAvatar(), nullptr);

    VYREndCurrentMyPellTool();
    view->Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
}

// One advice of a resident, as the advice pages show it.
class cPanelsAdvice final : public cIVYRAdvice
{
public:
    cPanelsAdvice(Sint32 adviceMood, Sint32 adviceRank, Uint32 advisor, const char* titleText,
                  bool active)
        : mood(adviceMood), rank(adviceRank), advisorId(advisor), title(titleText),
          message(std::string("body of ") + titleText)
    {
        flags = (active ? 0x2 : 0) | 0x20;
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRAdviceIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRAdvice*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Load(Uint32) override { return false; }
    bool Shutdown() override { return true; }
    bool Clone(cIVYRAdvice**) override { return false; }
    Sint32 GetMood() override { return mood; }
    Sint32 GetPriority() override { return rank; }
    bool EvaluateTrigger() override { return false; }
    cPXString& GetTriggerText() override { return trigger; }
    Uint32 GetGUID() override { return 0; }
    Uint32 GetAdvisorID() override { return advisorId; }
    Uint32 SetAdvisorID(Uint32 id) override { return advisorId = id; }
    Uint32 GetSerial() override { return 0; }
    bool SetFlags(Uint32 mask, bool on) override
    {
        flags = on ? flags | mask : flags & ~mask;
        return true;
    }
    bool HasFlags(Uint32 mask) override { return (flags & mask) == mask; }
    Sint32 GetFrequency() override { return 0; }
    Sint32 GetTimeout() override { return 0; }
    cIKWString* GetTitle() override { return &title; }
    Uint32 GetTitleTextID() override { return 0; }
    cIKWString* GetMessage() override { return &message; }
    Uint32 GetMessageTextID() override { return 0; }
    bool RunScript(cIKWString*) override { return false; }
    void ApplyEffects() override {}
    bool SetSubject(cIVYRAdviceSubject*) override { return false; }
    cIVYRAdviceSubject* GetSubject() override { return nullptr; }
    Uint32 GetEvent() override { return 0; }
    Uint32 GetCommand() override { return 0; }
    bool RefreshText() override { return false; }
    bool IsShown() override { return true; }
    bool UpdateText() override { return false; }

    Sint32 mood;
    Sint32 rank;
    Uint32 advisorId;
    cPXString title;
    cPXString message;
    cPXString trigger;
    Uint32 flags = 0;
};

// Opening an occupied slot lists its resident's advice in the advisor's priority order, with
// the looks of the shared advice table; advice about another resident is not added, a remove
// command takes the current one's out, and a resident that is not there shows none.
TEST_F(CityScreenPanels, AnOccupiedSlotListsItsResidentsAdviceInPriorityOrder)
{
    // The advice outlives the resident that lists it.
    cPanelsAdvice fire(0, 40, 0x77, "Fire", true);
    cPanelsAdvice hello(7, 10, 0x77, "Hello", true);
    cPanelsAdvice old(1, 20, 0x77, "Old news", false);
    cPanelsPellAgents agents;
    cPanelsPell ida;
    ida.subject.name = "Ida";
    for (cPanelsAdvice* advice : {&fire, &hello, &old})
        ida.subject.advice.emplace(cKWRefPtr<cIVYRAdvice>(advice), 0);
    agents.there = {&ida};
    ClearVYRCity(city.get());
    cKWRefPtr<cPanelsPellCity> pellCity(new cPanelsPellCity());
    pellCity->agents = &agents;
    city = cKWRefPtr<cVYRCity>(pellCity.get());
    SetVYRCity(city.get());
    {
        cVYRView3DWin& v = StartCity();
        cVYRMyPellPanel* panel = v.GetMyPellPanel();
        ASSERT_NE(panel, nullptr);
        Deliver(0x6a935ca8); // ToggleMyPellPanel
        manager->ProcessPostedMessages();
        v.GetPanelWindow(2)->DoWinMsg(
            {kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRMyPellSelectButtons[0], 0});
        EXPECT_EQ(agents.selected.back(), 0u) << "the agents follow the chosen slot";

        const auto titles = [&]
        {
            std::vector<std::string> out;
            for (const cVYRMyPellPanel::sAdviceEntry& entry : panel->GetAdviceEntries())
                out.emplace_back(entry.advice->GetTitle()->ToChar());
            return out;
        };
        EXPECT_EQ(titles(), (std::vector<std::string>{"Hello", "Old news", "Fire"}));
        const std::vector<cVYRMyPellPanel::sAdviceEntry>& entries = panel->GetAdviceEntries();
        ASSERT_EQ(entries.size(), 3u);
        // Mood 7: the title twice and its first picture twice.
        EXPECT_EQ(entries[0].textA, entries[0].textB);
        EXPECT_EQ(entries[0].pictureA, 0x14416258u);
        EXPECT_EQ(entries[0].pictureB, 0x14416258u);
        EXPECT_EQ(entries[0].pictureC, 0x1441625Bu);
        // Inactive: grey whatever the mood, with the plain pictures.
        EXPECT_STREQ(entries[1].textB.c_str(), "<FONT COLOR=\"#8e9499\" FACE=\"StocletITC TT\" "
                                               "SIZE=3><B>Old news</B></FONT>");
        EXPECT_EQ(entries[1].pictureA, 0x1441625Au);
        EXPECT_EQ(entries[1].pictureB, 0x14416259u);
        // The alarm blinks; its body is the message; the highlight was cleared as it came in.
        EXPECT_STREQ(entries[2].textA.c_str(),
                     "<FONT COLOR=\"#3f4967\" FACE=\"Arta\" SIZE=3><I>body of Fire</I></FONT>");
        EXPECT_STREQ(entries[2].textB.c_str(),
                     "<BLINK><FONT COLOR=\"#f70a0b\" FACE=\"StocletITC TT\" SIZE=3><B>Fire"
                     "</B></FONT></BLINK>");
        EXPECT_EQ(entries[2].pictureA, 0x14416252u);
        EXPECT_FALSE(entries[2].highlighted);

        const auto send = [&](Uint32 type, cIVYRAdvice* advice)
        {
            cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
            message->SetObject(2, advice);
            messages->Send(message.get());
        };
        cPanelsAdvice elsewhere(3, 5, 0x99, "Not hers", true);
        send(0x8a09fa64, &elsewhere); // AdviceAdded
        EXPECT_EQ(titles(), (std::vector<std::string>{"Hello", "Old news", "Fire"}));
        cPanelsAdvice more(3, 5, 0x77, "More", true);
        send(0x8a09fa64, &more);
        EXPECT_EQ(titles(), (std::vector<std::string>{"Hello", "Old news", "Fire", "More"}));
        send(0xca09fa6c, &old); // the advice list's remove command
        EXPECT_EQ(titles(), (std::vector<std::string>{"Hello", "Fire", "More"}));

        // The information page: "§" per wealth level, the age, the descriptive texts; a sign
        // above 11 or a wealth out of range leaves its text empty.
        const auto caption = [&](Uint32 id) -> std::string
        { return v.FindWindowByID(id)->GetCaption().ToChar(); };
        struct sLook
        {
            Uint32 wealth;
            Uint8 zodiac;
            const char* wealthText;
        };
        const sLook looks[] = {
            {2, 0, "\xC2\xA7\xC2\xA7"}, {3, 200, "\xC2\xA7\xC2\xA7\xC2\xA7"}, {4, 11, ""}};
        for (const sLook& look : looks)
        {
            ida.wealth = look.wealth;
            ida.zodiac = look.zodiac;
            v.GetPanelWindow(2)->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x0aa1f2ea, 0});
            EXPECT_TRUE(v.FindWindowByID(0x6a61e29f)->IsVisible());
            EXPECT_EQ(caption(0x8a1f1f00), look.wealthText) << look.wealth;
            if (look.zodiac > 11)
                EXPECT_EQ(caption(0x8a1f1f01), "");
        }
        EXPECT_EQ(caption(0x8a1f1eff), "Ida");
        EXPECT_EQ(caption(0x8a1f1f02), "31");
        EXPECT_EQ(caption(0x8a1f1f03), "Elm Row 4");
        EXPECT_EQ(caption(0x8a1f1f04), "");
        EXPECT_EQ(caption(0x8a1f1f07), "Fit");
        // Moving out frees a slot and goes back to the overview.
        v.GetPanelWindow(2)->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xea57da69, 0});
        EXPECT_EQ(ida.movedOut, 1);
        EXPECT_FALSE(v.FindWindowByID(0x6a61e29f)->IsVisible());
        EXPECT_TRUE(v.GetPanelWindow(2)->IsVisible());

        ida.active = false;
        send(0x8a09fa65, &fire); // AdviceRemoved
        EXPECT_TRUE(panel->GetAdviceEntries().empty()) << "no valid resident, no entries";

        // The residents and advice here live on the stack: the view lets go of them first.
        view->Shutdown();
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
    }
}

// What a script of the game sees of the panel: the table "mypells_ui" whose two functions post
// the panel's car and pedestrian messages, gone again when the view shuts down.
TEST_F(CityScreenPanels, TheScriptTableOfTheMyPellPanelPostsTheChoiceMessages)
{
    cKWRefPtr<cKWLuaExtensionRegistry> registry(new cKWLuaExtensionRegistry());
    frameWork.AddSystemService(registry.get());
    cVYRView3DWin& v = StartCity();
    auto* table = static_cast<cIKWWinGenHandler*>(v.GetMyPellPanel());
    const KWLuaExtensionNode node = registry->FindObject(table);
    ASSERT_NE(node, nullptr);
    cPXString name;
    registry->GetName(node, name);
    EXPECT_STREQ(name.c_str(), "mypells_ui");

    struct sWalk
    {
        cIKWLuaExtensionRegistry* registry;
        std::map<std::string, KWLuaExtensionNode> leaves;
    } walk{registry.get(), {}};
    registry->Walk(
        node,
        [](KWLuaExtensionNode leaf, void* context)
        {
            auto& w = *static_cast<sWalk*>(context);
            cPXString leafName;
            if (w.registry->GetName(leaf, leafName))
                w.leaves[leafName.c_str()] = leaf;
            return true;
        },
        &walk);
    ASSERT_EQ(walk.leaves.count("pop_select_car_dialog"), 1u);
    ASSERT_EQ(walk.leaves.count("pop_select_pedestrian_dialog"), 1u);

    cPanelsCommandLog log;
    for (Uint32 type : {0xac08746eu, 0xac08746fu})
        messages->AddTarget(&log, type);
    EXPECT_TRUE(
        registry->RunLeafCommand(walk.leaves["pop_select_pedestrian_dialog"], nullptr, nullptr));
    EXPECT_TRUE(registry->RunLeafCommand(walk.leaves["pop_select_car_dialog"], nullptr, nullptr));
    EXPECT_TRUE(log.seen.empty()) << "posted, not sent";
    messages->ProcessQueue(100);
    EXPECT_EQ(log.seen, (std::vector<Uint32>{0xac08746f, 0xac08746e}));
    for (Uint32 type : {0xac08746eu, 0xac08746fu})
        messages->RemoveTarget(&log, type);

    view->Shutdown();
    EXPECT_EQ(registry->FindObject(table), nullptr) << "the table goes with the panel";
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    frameWork.RemoveSystemService(registry.get());
}

// Item menus of the Mayor panel's zone buttons, from item exemplars of the test's making: the
// menu, its item id and its order.
class CityItemMenus : public CityScreenPanels
{
protected:
    void SetUp() override
    {
        CityScreenPanels::SetUp();
        Resources();
    }
    void TearDown() override
    {
        CityScreenPanels::TearDown();
        resources->RemoveSegment(keys);
        frameWork.RemoveSystemService(resources.get());
    }
    // A fresh manager whose segment lists the exemplars that the cache holds.
    void Resources()
    {
        if (resources)
        {
            resources->RemoveSegment(keys);
            frameWork.RemoveSystemService(resources.get());
        }
        resources = new cKWPersistResourceManager();
        keys = new cTestSegment(1);
        frameWork.AddSystemService(resources.get());
        EXPECT_TRUE(resources->AddSegment(keys));
    }
    void Item(Uint32 menu, Uint32 id, Uint32 order, Uint32 kind = 0x2a3858e4)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, kind, ++made);
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        SetPropertyString(set, 0x20, cPXString("Zone"));
        SetPropertyUint32(set, 0x8a2602ba, menu);
        SetPropertyUint32(set, 0x8a2602bb, id);
        SetPropertyUint32(set, 0x8a2602b9, order);
        ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
        keys->Put(key, {});
    }
    cIKWWin* Mayor()
    {
        Press(kPanelsMayorButton, true);
        return view->GetPanelWindow(1);
    }
    static void Click(cIKWWin* panel, Uint32 button)
    {
        ASSERT_NE(panel->FindWindowByID(button), nullptr) << std::hex << button;
        panel->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    }
    cVYRWinButtonMenu* OpenMenu() const
    {
        cIKWWin* frame = view->GetSecondModalPanel();
        if (!frame || frame->GetID() != 0x8a6e61e0)
            return nullptr;
        return dynamic_cast<cVYRWinButtonMenu*>(frame->GetChildByID(0x8a2cad8b));
    }
    // The ids of the menu's items from the top, as the mouse finds them.
    static std::vector<Uint32> Rows(cVYRWinButtonMenu& menu)
    {
        std::vector<Uint32> ids;
        for (Sint32 row = 0; row < menu.GetVisibleRows(); ++row)
        {
            menu.DoWinMsg({kKWWinMsgMouseMove, 10, static_cast<Uint32>(row * 49 + 20), 0});
            if (const cVYRButtonMenuItem* item = menu.GetHoverItem())
                ids.push_back(item->GetID());
        }
        return ids;
    }
    static void Choose(cVYRWinButtonMenu& menu, Sint32 row)
    {
        menu.DoWinMsg({kKWWinMsgMouseMove, 10, static_cast<Uint32>(row * 49 + 20), 0});
        menu.DoWinMsg({kKWWinMsgLButtonDown, 10, static_cast<Uint32>(row * 49 + 20), 0});
        menu.DoWinMsg({kKWWinMsgLButtonUp, 10, static_cast<Uint32>(row * 49 + 20), 0});
    }
    Uint32 ZoneKind() const
    {
        const auto* zoning = dynamic_cast<cVYRZoningTool*>(view->GetCurrentInputControl());
        return zoning ? zoning->GetZoneKind() : 0xffffffff;
    }

    cKWRefPtr<cKWPersistResourceManager> resources;
    cKWRefPtr<cTestSegment> keys;
    Uint32 made = 0;
};

constexpr Uint32 kMenusHomes = 0x29920899;
constexpr Uint32 kMenusHomesMenu = 0x8a3f1505;

TEST_F(CityItemMenus, AZoneButtonOpensItsItemsAboveItAndAChosenItemStartsItsZoning)
{
    Item(kMenusHomesMenu, 3, 30);
    Item(kMenusHomesMenu, 1, 10);
    Item(0x8a3f14dc, 4, 5);
    Item(kMenusHomesMenu, 2, 20);
    city->SetEstablished(true);
    StartCity();
    cIKWWin* mayor = Mayor();
    ASSERT_TRUE(mayor && mayor->IsVisible());
    Click(mayor, kMenusHomes);
    cVYRWinButtonMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view->GetSecondModalPanelId(), kMenusHomesMenu);
    EXPECT_EQ(Rows(*menu), (std::vector<Uint32>{1, 2, 3})) << "only this menu's, by order";

    // The frame points at the button's centre and sits above the control bar.
    cIKWWin* frame = view->GetSecondModalPanel();
    KWRect button{}, placed{}, bar{};
    mayor->FindWindowByID(kMenusHomes)->GetScreenArea(button);
    frame->GetScreenArea(placed);
    view->GetControlBar()->GetScreenArea(bar);
    EXPECT_EQ(placed.left, (button.left + button.right) / 2 - 0x1b);
    const Sint32 pointer = (button.top + button.bottom) / 2 - 0x1d;
    EXPECT_LE(placed.top + 0x19, pointer);
    EXPECT_LE(placed.bottom, bar.top - 10 + 0x35) << "only the pointer may reach the button";
    // The pointer lets the mouse through: a press on the button's centre reaches the button.
    EXPECT_EQ(manager->GetMainWindow()->MouseWindowFromPoint((button.left + button.right) / 2,
                                                             (button.top + button.bottom) / 2),
              mayor->FindWindowByID(kMenusHomes));

    Choose(*menu, 1);
    EXPECT_EQ(ZoneKind(), 2u);
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr) << "the choice closes the menu";

    // Opened again after another tool, the menu shows its last item chosen and starts it.
    Click(mayor, 0xe999c820);
    ASSERT_EQ(ZoneKind(), 0xffffffffu);
    Click(mayor, kMenusHomes);
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetSelectedID(), 2u);
    EXPECT_EQ(ZoneKind(), 2u);

    // A second press closes it; another zone button opens its own menu instead.
    Click(mayor, kMenusHomes);
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr);
    Click(mayor, kMenusHomes);
    Click(mayor, 0xa998af42);
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view->GetSecondModalPanelId(), 0x8a3f14dcu);
    EXPECT_EQ(Rows(*menu), std::vector<Uint32>{4});
}

TEST_F(CityItemMenus, AMenuShowsOneToEightRowsAndSixOnALowView)
{
    const struct
    {
        Uint32 items;
        Sint32 height, rows;
    } cases[] = {{12, 768, 8}, {12, 600, 6}, {0, 768, 1}, {3, 768, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.items << " items on " << c.height);
        for (Uint32 i = 0; i < c.items; ++i)
            Item(kMenusHomesMenu, 100 + made, made);
        city->SetEstablished(true);
        StartCity(1024, c.height);
        Click(Mayor(), kMenusHomes);
        cVYRWinButtonMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetVisibleRows(), c.rows);
        EXPECT_EQ(menu->GetHeight(), c.rows * 49 - 5);
        view->Shutdown();
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
        Resources();
    }
}

// The Roads button's menu lists the network items of its value and starts the network tool of
// the chosen one; opened the first time, it starts the road, its remembered item.
TEST_F(CityItemMenus, TheRoadsButtonsMenuStartsTheNetworkToolOfTheChosenItem)
{
    static std::vector<Uint32> made;
    made.clear();
    const cVYRView3DWin::tNetworkToolMaker before = cVYRView3DWin::NetworkToolMaker();
    cVYRView3DWin::NetworkToolMaker() = [](Uint32 type) -> cVYRViewInputControl*
    {
        made.push_back(type);
        return nullptr;
    };
    Item(0x4000, 0x2b730c5b, 20);
    Item(0x4000, 0x8c329937, 10);
    Item(0x4005, 0x31, 10);
    city->SetEstablished(true);
    StartCity();
    cIKWWin* mayor = Mayor();
    ASSERT_NE(mayor, nullptr);
    Click(mayor, 0x2b730c5b);
    cVYRWinButtonMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Rows(*menu), (std::vector<Uint32>{0x8c329937, 0x2b730c5b}));
    EXPECT_EQ(made, std::vector<Uint32>{0}) << "the road";
    Choose(*menu, 1);
    EXPECT_EQ(made, (std::vector<Uint32>{0, 6})) << "then the avenue";
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr);
    cVYRView3DWin::NetworkToolMaker() = before;
}

// The God panel's brush buttons open their menus of brush items above them; a chosen brush
// starts its terrain brush tool, and each button toggles its own menu.
TEST_F(CityItemMenus, TheGodPanelsBrushButtonsOpenTheirMenusAndAChosenBrushStartsIt)
{
    const Uint32 brushes = 0x6a01fc2a;
    Item(0x6a33d682, 0x4a524342, 20, brushes);
    Item(0x6a33d682, 0xea33e2fd, 10, brushes);
    Item(0xea33d694, 0x0a33e37b, 10, brushes);
    Item(0x6a33d682, 0x77, 5) /* a zone item of the same menu id */;
    StartCity();
    cIKWWin* god = view->GetPanelWindow(0);
    ASSERT_TRUE(god && god->IsVisible());
    for (const Uint32 id : {0xc99231dau, 0x152231f3u})
    {
        cKWRefPtr<KWWin> button(new KWWin(manager.get(), manager->GetKeyboardState()));
        button->SetID(id);
        button->SetArea(100, 10, 140, 30);
        ASSERT_TRUE(god->AddChild(button.get()));
    }
    Click(god, 0xc99231da);
    cVYRWinButtonMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view->GetSecondModalPanelId(), 0x6a33d682u);
    EXPECT_EQ(Rows(*menu), (std::vector<Uint32>{0xea33e2fd, 0x4a524342}));
    Choose(*menu, 1);
    const auto* brush = dynamic_cast<cVYRTerrainBrushTool*>(view->GetCurrentInputControl());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->GetBrushId(), 0x4a524342u);
    EXPECT_TRUE(brush->IsFree());
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr);

    Click(god, 0xc99231da);
    ASSERT_NE(OpenMenu(), nullptr);
    Click(god, 0xc99231da);
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr) << "a second press closes the menu";
    Click(god, 0x152231f3);
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view->GetSecondModalPanelId(), 0xea33d694u);
    EXPECT_EQ(Rows(*menu), std::vector<Uint32>{0x0a33e37b});

    // The panel's fixed brush buttons start their brush, not free, and close the menu.
    const struct
    {
        Uint32 button, brush;
    } fixed[] = {{0xea32dde5, 0x4a524342}, {0xea32ddbb, 0xea33e2fd}, {0x4a32ddc7, 0x0a33e37b}};
    for (const auto& [button, brushId] : fixed)
    {
        god->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
        const auto* fixedBrush =
            dynamic_cast<cVYRTerrainBrushTool*>(view->GetCurrentInputControl());
        ASSERT_NE(fixedBrush, nullptr) << std::hex << button;
        EXPECT_EQ(fixedBrush->GetBrushId(), brushId);
        EXPECT_FALSE(fixedBrush->IsFree());
        EXPECT_EQ(view->GetSecondModalPanel(), nullptr);
    }
}

namespace
{

// What the view asks of the city's situation manager about drives and offers.
class cDriveSituations final : public cStandIn<cCitySituationManagerDefaults>
{
public:
    cIVYRCitySituationAdvice* GetCurrentMission() override { return nullptr; }
    Sint32 GetCurrentTargetIndex() override { return 0; }
    Sint32 GetTargetCount() override { return 0; }
    Sint32 GetRemainingTargetCount() override { return 0; }
    void GetCurrentTargetName(cIKWString&) override {}
    void GetSuccessAura(Float32&, Float32&) override {}
    Sint64 GetSuccessMoney() override { return 0; }
    Float32 GetTimeLimit() const override { return 0.0f; }
    Float32 GetTimeRemaining() const override { return 0.0f; }
    bool IsSourceKind(Uint32) const override { return false; }
    Uint32 GetOfferCount() const override { return 0; }
    bool SelectOfferedSituation(cIKWUnknown*, cIVYRCitySituationAdvice*) override { return false; }
    bool GetShowOfferMarkers() const override { return markers; }
    void SetShowOfferMarkers(bool on) override { markers = on; }
    bool StartForKinds(const std::vector<Uint32>& kinds, bool, bool) override
    {
        started.push_back(kinds);
        return true;
    }
    bool CanDriveKinds(const std::vector<Uint32>& kinds) override
    {
        return std::find(unavailable.begin(), unavailable.end(), kinds.at(0)) == unavailable.end();
    }
    bool markers = false;
    std::vector<std::vector<Uint32>> started;
    std::vector<Uint32> unavailable;
};

} // namespace

// The founded God panel's Drive button opens the drive panel with the offer markers' switch as
// the situation manager has it; the Cars and Aircraft buttons list their managers' drivable
// templates by name, and a chosen one closes its menu and asks the situation manager for a
// drive of the template's kind. The switch sets the markers, and each button toggles its menu.
TEST_F(CityItemMenus, TheDrivePanelsMenusListTheDrivableVehiclesAndAChosenOneIsDriven)
{
    layouts->files[0xaa53e3ea] = "city-god-panel-founded.txt";
    layouts->files[0x6bb27447] = "city-missions.txt";
    const cKWRefPtr<cVYRVehicleManager> vehicles(new cVYRVehicleManager());
    const cKWRefPtr<cVYRAircraftManager> aircraft(new cVYRAircraftManager());
    const auto add = [](cVYRAutomataManager& to, Uint32 type, Uint32 model, Uint32 group,
                        const char* name, bool drivable)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        SetPropertyUint32(set, 0x10, type);
        SetPropertyUint32Array(set, 0xaa1dd396, {group});
        SetPropertyUint32Array(set, 0x09c80416, {0x5ad0e817, 0x5a4e0004, model});
        SetPropertyUint32(set, 0x2c23a3a1, group);
        if (*name)
            SetPropertyString(set, 0x899afbad, cPXString(name));
        SetPropertyUint32(set, 0x8a2602b9, 40);
        if (drivable)
            SetPropertyBool(set, 0x8bbd735e, true);
        ASSERT_TRUE(to.AddTemplate(exemplar));
    };
    add(*vehicles, 22, 0x5a4e7001, 0x4002, "Runabout", true);
    add(*vehicles, 22, 0x5a4e7005, 0x4005, "School bus", false);
    add(*vehicles, 22, 0x5a4e7006, 0x4006, "", true) /* nameless: not offered */;
    add(*vehicles, 22, 0x5a4e7007, 0x4007, "Van", true);
    add(*aircraft, 0x18, 0x5a4e7101, 0x4301, "Helicopter", true);
    cDriveSituations situations;
    gVYRCachedCitySubsystems[kVYRSubsystemVehicleManager] =
        static_cast<cIVYRAutomataManager*>(vehicles.get());
    gVYRCachedCitySubsystems[kVYRSubsystemAircraftManager] =
        static_cast<cIVYRAutomataManager*>(aircraft.get());
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = &situations;
    city->SetEstablished(true);
    StartCity();
    Press(kPanelsGodButton, true);
    cIKWWin* god = view->GetPanelWindow(4);
    ASSERT_TRUE(god && god->IsVisible());

    Click(god, 0xabb27a7a);
    cIKWWin* panel = view->GetModalPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(view->GetModalPanelId(), 0x8bb27c12u);
    // The street resident's ride asks the advisors, who have no such resident here.
    Click(panel, 0xebf9e342);
    EXPECT_EQ(view->GetModalPanel(), panel);
    cKWRefPtr<cIKWWinBtn> markers;
    ASSERT_TRUE(panel->FindWindowByIDAs(0xebfac720, kKWWinBtnIID, markers.AsPPVoid()));
    EXPECT_FALSE(markers->IsChecked()) << "as the manager has it";
    markers->SetChecked(true);
    Click(panel, 0xebfac720);
    EXPECT_TRUE(situations.markers);

    Click(panel, 0xebfac717);
    cVYRWinButtonMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view->GetSecondModalPanelId(), 0xebfac717u + 0x6bb2e4bcu);
    EXPECT_EQ(Rows(*menu), (std::vector<Uint32>{0x5a4e7001, 0x5a4e7007}));
    menu->DoWinMsg({kKWWinMsgMouseMove, 10, 20, 0});
    ASSERT_NE(menu->GetHoverItem(), nullptr);
    EXPECT_EQ(std::string(menu->GetHoverItem()->GetName().c_str()), "Runabout");
    EXPECT_EQ(menu->GetHoverItem()->GetCost(), 40u);
    // The button closes its own menu; the aircraft's lists the aircraft manager's.
    Click(panel, 0xebfac717);
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr);
    Click(panel, 0xebfac718);
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Rows(*menu), std::vector<Uint32>{0x5a4e7101});
    Click(panel, 0xebfac717);
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    Choose(*menu, 1);
    EXPECT_EQ(situations.started, (std::vector<std::vector<Uint32>>{{0x4007}}));
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr) << "the drive closes the menu";
    EXPECT_EQ(view->GetModalPanel(), panel);

    // The window command that picks a vehicle answers whether it was handed over: a vehicle no
    // manager has, or a type of no vehicle at all, is refused and starts nothing.
    for (const Uint32 type : {0x5a4e7999u, 0u, 0xffffffffu})
    {
        SCOPED_TRACE(type);
        EXPECT_FALSE(WindowCommand(*view, {3, 0x49d993d4, kVYRDrivableToolClass, type}));
        EXPECT_EQ(situations.started.size(), 1u);
    }
    EXPECT_TRUE(WindowCommand(*view, {3, 0x49d993d4, kVYRDrivableToolClass, 0x5a4e7101}));
    EXPECT_EQ(situations.started.back(), std::vector<Uint32>{0x4301}) << "the helicopter's kind";
    situations.started.pop_back();
    // A vehicle the city cannot hand over is listed unavailable, its reason after its
    // description, and choosing it starts nothing.
    situations.unavailable = {0x4002};
    const cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory()};
    EXPECT_TRUE(
        resources->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType, textFactory));
    const std::string reason = "None drives in the city yet.";
    keys->Put({kKWTextResourceType, 0x6a231eaa, 0x0bb2e43f}, cBytes(reason.begin(), reason.end()));
    Click(panel, 0xebfac717);
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Rows(*menu), (std::vector<Uint32>{0x5a4e7001, 0x5a4e7007}));
    menu->DoWinMsg({kKWWinMsgMouseMove, 10, 20, 0});
    ASSERT_NE(menu->GetHoverItem(), nullptr);
    EXPECT_FALSE(menu->GetHoverItem()->IsEnabled());
    EXPECT_NE(std::string(menu->GetHoverItem()->GetDescription().c_str()).find(reason),
              std::string::npos)
        << menu->GetHoverItem()->GetDescription().c_str();
    menu->DoWinMsg({kKWWinMsgMouseMove, 10, 69, 0});
    ASSERT_NE(menu->GetHoverItem(), nullptr);
    EXPECT_TRUE(menu->GetHoverItem()->IsEnabled()) << "the van can be had";
    Choose(*menu, 0);
    EXPECT_EQ(situations.started.size(), 1u);
    Click(panel, 0xebfac717);
    // An aircraft the city cannot hand over says where one comes from, not where a car does.
    situations.unavailable = {0x4301};
    const std::string flies = "None flies in the city yet.";
    keys->Put({kKWTextResourceType, 0x6a231eaa, 0x0bb2e440}, cBytes(flies.begin(), flies.end()));
    Click(panel, 0xebfac718);
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    menu->DoWinMsg({kKWWinMsgMouseMove, 10, 20, 0});
    ASSERT_NE(menu->GetHoverItem(), nullptr);
    EXPECT_FALSE(menu->GetHoverItem()->IsEnabled());
    const std::string aircraftText = menu->GetHoverItem()->GetDescription().c_str();
    EXPECT_NE(aircraftText.find(flies), std::string::npos) << aircraftText;
    EXPECT_EQ(aircraftText.find(reason), std::string::npos) << aircraftText;
    Click(panel, 0xebfac718);
    situations.unavailable.clear();
    // Without a situation manager the menus are empty.
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = nullptr;
    Click(panel, 0xebfac717);
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetCount(), 0u);
    // A second press of Drive closes the panel with its menu.
    Click(god, 0xabb27a7a);
    EXPECT_EQ(view->GetModalPanel(), nullptr);
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr);
    gVYRCachedCitySubsystems[kVYRSubsystemVehicleManager] = nullptr;
    gVYRCachedCitySubsystems[kVYRSubsystemAircraftManager] = nullptr;
}

// The God panel's disasters from their exemplars: those that name a localised title, whatever
// their menu, each with its title and description.
class CityDisasterMenu : public CityItemMenus
{
protected:
    static constexpr Uint32 kGroup = 0x29b6c670;
    static constexpr Uint32 kButton = 0x69b9324a;
    void SetUp() override
    {
        CityItemMenus::SetUp();
        layouts->files[0xaa53e3ea] = "city-god-panel-founded.txt";
        layouts->files[0x4a2b2fe2] = "city-disaster-menu.txt";
        EXPECT_TRUE(resources->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                                               textFactory));
    }
    void Text(Uint32 instance, const std::string& text)
    {
        keys->Put({kKWTextResourceType, 0x6a231eaa, instance}, cBytes(text.begin(), text.end()));
    }
    // A disaster of that id whose title is the text of the instance (none for 0), set off by the
    // effects of the name.
    void Disaster(Uint32 id, Uint32 title, Uint32 order, Uint32 menu = 0)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, kGroup, id);
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        SetPropertyString(set, 0x20, cPXString("Disaster"));
        if (title != 0)
        {
            SetPropertyUint32Array(set, 0x8a416a99, {kKWTextResourceType, 0x6a231eaa, title});
            SetPropertyUint32Array(set, 0xca416ab5, {kKWTextResourceType, 0x6a231eaa, title + 1});
        }
        if (menu != 0)
            SetPropertyUint32(set, 0x8a2602ba, menu);
        SetPropertyUint32(set, 0x8a2602bb, id);
        SetPropertyUint32(set, 0x8a2602b9, order);
        SetPropertyString(set, 0x4a08c700, cPXString("quake"));
        ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
        keys->Put(key, {});
    }
    cIKWWin* God()
    {
        Press(kPanelsGodButton, true);
        return view->GetPanelWindow(4);
    }
    cVYRWinButtonMenu* MenuPanelList() const
    {
        cIKWWin* panel = view->GetModalPanel();
        if (!panel || view->GetModalPanelId() != cVYRView3DWin::kMenuPanelId)
            return nullptr;
        return dynamic_cast<cVYRWinButtonMenu*>(panel->GetChildByID(0x8a2cad8b));
    }
    Uint32 DisasterId() const
    {
        const auto* tool = dynamic_cast<cVYRDisasterTool*>(view->GetCurrentInputControl());
        return tool ? tool->GetDisasterId() : 0;
    }

    cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory()};
};

// The founded city's God panel has the disasters button: it opens the data set's menu panel above
// it with the disasters in their order, a pick starts that disaster's tool and closes the menu,
// and a second press closes the menu and puts the tool away.
TEST_F(CityDisasterMenu, TheGodPanelsDisastersButtonListsTheDisastersAndAPickStartsOne)
{
    Text(0x100, "Fire");
    Text(0x101, "Sets a building ablaze.");
    Text(0x200, "Toxic spill");
    Text(0x201, "Poisons the ground.");
    Disaster(0xd2, 0x200, 20);
    Disaster(0xd1, 0x100, 10);
    Disaster(0xd3, 0, 5) /* no localised title */;
    Disaster(0xd4, 0x100, 1, 0x4000) /* another menu's */;
    city->SetEstablished(true);
    StartCity();
    cIKWWin* god = God();
    ASSERT_TRUE(god && god->IsVisible());
    Click(god, kButton);
    cVYRWinButtonMenu* menu = MenuPanelList();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Rows(*menu), (std::vector<Uint32>{0xd1, 0xd2}));
    const cVYRButtonMenuItem* fire = menu->FindItem(0xd1);
    ASSERT_NE(fire, nullptr);
    EXPECT_STREQ(fire->GetName().ToChar(), "Fire");
    EXPECT_STREQ(fire->GetDescription().ToChar(), "Sets a building ablaze.");
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr) << "not an item menu";

    // The panel keeps its margins of 6 round two rows, centred above the button, which stays
    // clear for the press that closes it.
    cIKWWin* panel = view->GetModalPanel();
    KWRect button{}, placed{}, bar{}, list{};
    god->FindWindowByID(kButton)->GetScreenArea(button);
    panel->GetScreenArea(placed);
    menu->GetScreenArea(list);
    view->GetControlBar()->GetScreenArea(bar);
    EXPECT_EQ(list.bottom - list.top, 2 * 49 - 5);
    EXPECT_EQ(list.left - placed.left, 6);
    EXPECT_EQ(placed.bottom - list.bottom, 6);
    EXPECT_EQ(placed.right - placed.left, 44 + 12);
    EXPECT_LE(std::abs((placed.left + placed.right) / 2 - (button.left + button.right) / 2), 1);
    EXPECT_EQ(placed.bottom, button.top - 10);
    EXPECT_LT(button.top, bar.top);

    Choose(*menu, 1);
    EXPECT_EQ(DisasterId(), 0xd2u);
    EXPECT_EQ(MenuPanelList(), nullptr) << "a pick closes the menu";
    EXPECT_EQ(view->GetModalPanelId(), 0u);
    Click(god, kButton);
    menu = MenuPanelList();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view->GetCurrentInputControl(), nullptr) << "the menu puts the tool away";
    Choose(*menu, 0);
    EXPECT_EQ(DisasterId(), 0xd1u);
    EXPECT_EQ(view->GetInputControlCount(), 1u);
    EXPECT_EQ(MenuPanelList(), nullptr);

    // A second press closes the menu and puts the tool away.
    Click(god, kButton);
    ASSERT_NE(MenuPanelList(), nullptr);
    Click(god, kButton);
    EXPECT_EQ(view->GetModalPanel(), nullptr);
    EXPECT_EQ(view->GetModalPanelId(), 0u);
    EXPECT_EQ(view->GetCurrentInputControl(), nullptr);
    // Another modal panel gives way to the menu, and the menu to it.
    Click(god, kButton);
    ASSERT_NE(MenuPanelList(), nullptr);
    layouts->scripts[0xaa356502] = kPanelsModalScript;
    view->GetControlBar()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xa9ed5617, 0});
    EXPECT_EQ(view->GetModalPanelId(), 0xca35cbedu);
    Click(god, kButton);
    EXPECT_NE(MenuPanelList(), nullptr);
}

// Closing the first modal panel closes a menu opened from it first; the disasters' menu panel
// opens none, so closing it leaves the menu or the emergency panel beside it, and those close by
// their own buttons, leaving the disasters' menu; with no first panel open the menu stays.
TEST_F(CityDisasterMenu, ThePanelsBesideTheDisastersMenuCloseByTheirOwnButtons)
{
    layouts->files[0x09de3002] = "city-emergency.txt";
    layouts->scripts[0xaa356502] = kPanelsModalScript;
    Disaster(0xd1, 0x100, 10);
    Text(0x100, "Fire");
    city->SetEstablished(true);
    StartCity();
    cIKWWin* god = God();
    ASSERT_NE(god, nullptr);
    constexpr Uint32 kTrees = 0x4a22ea06;
    constexpr Uint32 kEmergency = 1;
    for (const Uint32 beside : {kTrees, kEmergency})
    {
        SCOPED_TRACE(beside);
        Click(god, beside);
        ASSERT_NE(view->GetSecondModalPanel(), nullptr);
        const Uint32 shown = view->GetSecondModalPanelId();
        Click(god, kButton);
        cVYRWinButtonMenu* menu = MenuPanelList();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(view->GetSecondModalPanelId(), shown) << "opening the disasters leaves it";
        Choose(*menu, 0);
        EXPECT_EQ(MenuPanelList(), nullptr);
        EXPECT_EQ(view->GetSecondModalPanelId(), shown) << "a disaster picked leaves it";
        Click(god, kButton);
        ASSERT_NE(MenuPanelList(), nullptr);
        Click(god, beside);
        EXPECT_EQ(view->GetSecondModalPanel(), nullptr) << "its own button closes it";
        EXPECT_NE(MenuPanelList(), nullptr) << "and leaves the disasters";
        Click(god, beside);
        Click(god, kButton);
        EXPECT_EQ(MenuPanelList(), nullptr);
        EXPECT_EQ(view->GetSecondModalPanelId(), shown);
        Click(god, beside);
        EXPECT_EQ(view->GetSecondModalPanel(), nullptr);
    }

    // Another first panel takes the menu opened from it along.
    view->GetControlBar()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xa9ed5617, 0});
    ASSERT_EQ(view->GetModalPanelId(), 0xca35cbedu);
    Click(god, kTrees);
    ASSERT_NE(view->GetSecondModalPanel(), nullptr);
    view->CloseModalPanel();
    EXPECT_EQ(view->GetModalPanel(), nullptr);
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr);
    EXPECT_EQ(view->GetSecondModalPanelId(), 0u);

    Click(god, kTrees);
    ASSERT_NE(view->GetSecondModalPanel(), nullptr);
    view->CloseModalPanel();
    EXPECT_NE(view->GetSecondModalPanel(), nullptr) << "no first panel was open";
}

// A menu panel shows one to six rows; with a saved state it opens at the saved row and item and
// keeps them when it closes. A missing layout or button leaves it closed.
TEST_F(CityDisasterMenu, AMenuPanelShowsOneToSixRowsAndKeepsItsSavedState)
{
    city->SetEstablished(true);
    StartCity();
    cIKWWin* god = God();
    ASSERT_NE(god, nullptr);
    const auto list = [](Uint32 count)
    {
        cKWRefPtr<cVYRWinButtonMenu> made(new cVYRWinButtonMenu());
        for (Uint32 i = 0; i < count; ++i)
        {
            cKWRefPtr<cVYRButtonMenuItem> item(new cVYRButtonMenuItem());
            item->id = 0x10 + i;
            item->command = 0x4a2b2464;
            made->AddItem(item.get());
        }
        return made;
    };
    for (const auto& [count, rows] : {std::pair{0u, 1}, {3u, 3}, {6u, 6}, {9u, 6}})
    {
        SCOPED_TRACE(count);
        const cKWRefPtr<cVYRWinButtonMenu> made = list(count);
        view->OpenMenuPanel(0x4a2b2fe2, god, kButton, made.get(), 0x8a2564a2, nullptr);
        ASSERT_EQ(MenuPanelList(), made.get());
        EXPECT_EQ(made->GetVisibleRows(), rows);
        view->CloseModalPanel();
    }

    std::array<Uint32, 2> state{2, 0x13};
    cKWRefPtr<cVYRWinButtonMenu> made = list(9);
    view->OpenMenuPanel(0x4a2b2fe2, god, kButton, made.get(), 0x8a2564a2, &state);
    EXPECT_EQ(made->GetScrollPos(), 2);
    EXPECT_EQ(made->GetSelectedID(), 0x13u);
    EXPECT_EQ(view->GetCurrentInputControl(), nullptr) << "the saved item is not started";
    made->ScrollTo(3);
    made->SelectByID(0x17);
    view->CloseModalPanel();
    EXPECT_EQ(state, (std::array<Uint32, 2>{3, 0x17}));

    made = list(2);
    view->OpenMenuPanel(0x4a2b2fe2, god, 0x1234, made.get(), 0x8a2564a2, nullptr);
    EXPECT_EQ(view->GetModalPanel(), nullptr) << "no such button";
    layouts->files.erase(0x4a2b2fe2);
    view->OpenMenuPanel(0x4a2b2fe2, god, kButton, made.get(), 0x8a2564a2, nullptr);
    EXPECT_EQ(view->GetModalPanel(), nullptr) << "no layout";
}

// The buildings the city knows, by id, with the exemplar each reads from.
class cMenuBuildings final : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    void ListBuildingIds(std::vector<Uint32>& out) const override
    {
        for (const auto& [id, key] : keys)
            out.push_back(id);
    }
    bool GetBuildingKey(Uint32 id, cKWPersistResourceKey& out) const override
    {
        const auto it = keys.find(id);
        if (it == keys.end())
            return false;
        out = it->second;
        return true;
    }
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    const sVYRBuildingRecord* FindBuildingRecord(Uint32) const override { return nullptr; }
    void ReleaseConstructionResources(Uint16) override {}
    std::map<Uint32, cKWPersistResourceKey> keys;
};

// The unique buildings standing and the records of counted building types.
class cMenuCivic final : public cStandIn<cIVYRCivicBuildingSimulator>
{
public:
    bool HasUniqueTag(Uint32 tag) override { return tags.count(tag) != 0; }
    cVYRCivicBuildingRecord* GetBuildingRecord(Uint32 id) override
    {
        const auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    void SetBuildingRecord(Uint32 id, const cVYRCivicBuildingRecord& record) override
    {
        records[id] = record;
    }
    Uint32 GetLandmarkCount() override { return 0; }
    std::set<Uint32> tags;
    std::map<Uint32, cVYRCivicBuildingRecord> records;
};

// The ferry terminals of each kind.
class cMenuTraffic final : public cStandIn<cTestTrafficSimulator>
{
public:
    Uint32 GetFerryTerminalCount(Uint32 kind) const override
    {
        const auto it = terminals.find(kind);
        return it == terminals.end() ? 0 : it->second;
    }
    std::map<Uint32, Uint32> terminals;
};

// A tutorial that is running or not and keeps the menus it was shown, and what it was told in
// order.
class cMenuTutorial final : public cStandIn<cTutorialSystemDefaults>
{
public:
    bool IsTutorialRunning() const override { return running; }
    bool OnItemMenuShown(cIKWUnknown* menu) override
    {
        shown.push_back(menu);
        told.push_back("shown");
        return true;
    }
    void RefreshWindowStates() override { told.push_back("refreshed"); }
    bool running = false;
    std::vector<cIKWUnknown*> shown;
    std::vector<std::string> told;
};

constexpr Uint32 kBuildingsPowerButton = 0x35;
constexpr Uint32 kBuildingsWaterButton = 0x39;
constexpr Uint32 kBuildingsGroup = 0x5a4e0001;

// Building menus of the Mayor panel from building exemplars and lots of the test's making, read
// through the resource manager and the real lot configuration manager.
class CityBuildingMenuItems : public CityItemMenus
{
protected:
    void SetUp() override
    {
        CityItemMenus::SetUp();
        Texts();
        gVYRCachedCitySubsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
        gVYRCachedCitySubsystems[kVYRSubsystemLotConfigurationManager] = lots.get();
        gVYRCachedCitySubsystems[kVYRSubsystemCivicBuildingSimulator] = &civic;
        gVYRCachedCitySubsystems[kVYRSubsystemTrafficSimulator] = &traffic;
        gVYRCachedCitySubsystems[kVYRSubsystemTutorialSystem] = &tutorial;
        EXPECT_TRUE(lots->Init());
        city->SetEstablished(true);
    }
    void TearDown() override
    {
        for (auto which :
             {kVYRSubsystemBuildingDevelopmentSimulator, kVYRSubsystemLotConfigurationManager,
              kVYRSubsystemCivicBuildingSimulator, kVYRSubsystemTrafficSimulator,
              kVYRSubsystemTutorialSystem})
            gVYRCachedCitySubsystems[which] = nullptr;
        lots->Shutdown();
        cVYRLotConfigurationManager::ClearLotConfigurations();
        CityItemMenus::TearDown();
    }
    void Texts()
    {
        EXPECT_TRUE(resources->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                                               textFactory));
        const std::string notice = "Only one may stand in a city.";
        keys->Put({kKWTextResourceType, 0x6a231eaa, 0x0a765619},
                  cBytes(notice.begin(), notice.end()));
    }
    // A building of the groups with a lot of its own (its id + 0x1000), placed for the cost.
    cIKWPropertyHolder* Building(Uint32 id, std::vector<Uint32> groups, Uint32 cost, Uint32 order,
                                 bool withLot = true)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, kBuildingsGroup, id);
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        SetPropertyString(set, 0x20, cPXString("Plant"));
        SetPropertyString(set, 0x8a2602a9, cPXString("Makes power."));
        SetPropertyUint32Array(set, 0xaa1dd396, groups);
        SetPropertyUint32(set, 0xea260589, id + 0x1000);
        SetPropertyUint32(set, 0x8a2602b9, cost);
        SetPropertyUint32(set, 0x49cac341, order);
        EXPECT_TRUE(resources->AddResourceWithKey(key, exemplar));
        keys->Put(key, {});
        buildings.keys[id] = key;
        if (withLot)
        {
            cKWRefPtr<cKWExemplar> lot(new cKWExemplar());
            const cKWPersistResourceKey lotKey(0x6534284a, 0xa8fbd372, id + 0x1000);
            lot->SetKey(lotKey);
            cIKWPropertyHolder* lotSet = lot->GetPropertySet();
            SetPropertyUint8(lotSet, 0x88edc789, 2);
            SetPropertyUint8Array(lotSet, 0x88edc790, {1, 1});
            SetPropertyUint8(lotSet, 0x4a4a88f0, 8);
            EXPECT_TRUE(resources->AddResourceWithKey(lotKey, lot));
            keys->Put(lotKey, {});
            EXPECT_TRUE(lots->LoadLotConfiguration(lotKey));
        }
        return set;
    }
    cVYRWinButtonMenu* Open(Uint32 button)
    {
        if (!view)
            StartCity();
        Click(Mayor(), button);
        return OpenMenu();
    }
    Uint32 PlopLot() const
    {
        const auto* plop = dynamic_cast<cVYRPlopTool*>(view->GetCurrentInputControl());
        return plop ? plop->GetLotConfigurationId() : 0;
    }

    cMenuBuildings buildings;
    cKWRefPtr<cVYRLotConfigurationManager> lots{new cVYRLotConfigurationManager()};
    cMenuCivic civic;
    cMenuTraffic traffic;
    cMenuTutorial tutorial;
    cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory()};
};

// Only the buildings of the button's groups that name a known lot and have a name are offered,
// cheaper first and then by order; costs of 65,600 and 70,000 must not wrap past one of 100.
// A choice starts the plop tool for the building's lot, and a later opening starts it again.
TEST_F(CityBuildingMenuItems, AMenuListsItsGroupsBuildingsCheaperFirstAndAChoiceStartsPlacing)
{
    Building(1, {0x1400}, 70000, 0);
    Building(9, {0x1400}, 65600, 0);
    Building(2, {0x1400}, 100, 5);
    Building(3, {0x1401, 0x1400}, 100, 2);
    Building(4, {0x1401}, 50, 0);
    Building(5, {0x1400}, 10, 0, false);
    SetPropertyUint32(Building(6, {0x1400}, 10, 0), 0xea260589, 0x7777);
    // Left out of the power menu by its second set of groups.
    Building(7, {0x1400, 0x1402}, 10, 0);
    cIKWPropertyHolder* nameless = Building(8, {0x1400}, 10, 0);
    nameless->RemoveProperty(0x20, false);

    cVYRWinButtonMenu* menu = Open(kBuildingsPowerButton);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view->GetSecondModalPanelId(), kBuildingsPowerButton);
    EXPECT_EQ(Rows(*menu), (std::vector<Uint32>{0x1003, 0x1002, 0x1009, 0x1001}));
    ASSERT_NE(menu->FindItem(0x1001), nullptr);
    EXPECT_EQ(menu->FindItem(0x1001)->GetCost(), 70000u);
    EXPECT_EQ(menu->FindItem(0x1001)->GetName(), cPXString("Plant"));

    Choose(*menu, 1);
    EXPECT_EQ(PlopLot(), 0x1002u);
    EXPECT_EQ(view->GetSecondModalPanel(), nullptr) << "the choice closes the menu";
    // Opened again after another tool, the menu places its last choice again.
    Click(Mayor(), 0xe999c820);
    ASSERT_EQ(PlopLot(), 0u);
    menu = Open(kBuildingsPowerButton);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetSelectedID(), 0x1002u);
    EXPECT_EQ(PlopLot(), 0x1002u);

    // The water menu lists its own group's buildings, one of them a power menu's too.
    menu = Open(kBuildingsWaterButton);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Rows(*menu), (std::vector<Uint32>{0x1004, 0x1003}));
}

// Whether a building may be placed: a unique one already standing, a counted type by its civic
// record or the cheat that unlocks all, and a kind of terminal the city has 16 of.
TEST_F(CityBuildingMenuItems, EachItemIsShownAndEnabledByTheCitysRules)
{
    const struct
    {
        const char* name;
        bool standing;
        bool counted;
        int status; // -1: no record
        Uint32 terminals;
        bool unlockAll;
        bool shown, enabled;
        const char* appended;
    } cases[] = {
        {"plain", false, false, -1, 0, false, true, true, ""},
        {"unique, standing", true, false, -1, 0, false, true, false,
         "\n\nOnly one may stand in a city."},
        {"unique, standing, all unlocked", true, false, -1, 0, true, true, false,
         "\n\nOnly one may stand in a city."},
        {"counted, no record", false, true, -1, 0, false, true, false, ""},
        {"counted, no record, all unlocked", false, true, -1, 0, true, true, true, ""},
        {"counted, locked", false, true, 0, 0, false, true, false, "\n\nNeeds a larger city."},
        {"counted, unlocked", false, true, 2, 0, false, true, true, ""},
        {"counted, hidden", false, true, 1, 0, false, false, false, ""},
        {"counted, hidden, all unlocked", false, true, 1, 0, true, true, true,
         "\n\nNeeds a larger city."},
        {"counted, unlocked, 16 terminals", false, true, 2, 16, false, true, false, ""},
        {"15 terminals", false, false, -1, 15, false, true, true, ""},
        {"16 terminals", false, false, -1, 16, false, true, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cIKWPropertyHolder* set = Building(++made + 100, {0x1400}, 10, 0);
        const Uint32 lot = made + 100 + 0x1000;
        SetPropertyUint32(set, 0xea2e078b, 0xabc0 + made);
        if (c.standing)
            civic.tags.insert(0xabc0 + made);
        if (c.counted)
            SetPropertyBool(set, 0xea3209f8, true);
        if (c.status >= 0)
            civic.records[made + 100] = {static_cast<Uint8>(c.status), 0,
                                         cPXString("Needs a larger city.")};
        SetPropertyUint8(set, 0x0bd86fd3, 1);
        traffic.terminals[1] = c.terminals;
        if (c.unlockAll)
        {
            if (!view)
                StartCity();
            view->DoCheatCode(0x4a82253e, cPXCommandLine(""));
        }
        cVYRWinButtonMenu* menu = Open(kBuildingsPowerButton);
        ASSERT_NE(menu, nullptr);
        cVYRButtonMenuItem* item = menu->FindItem(lot);
        EXPECT_EQ(item != nullptr, c.shown);
        if (item)
        {
            EXPECT_EQ(item->IsEnabled(), c.enabled);
            EXPECT_EQ(std::string(item->GetDescription().ToChar()),
                      std::string("Makes power.") + c.appended);
        }
        view->CloseSecondModalPanel();
        view->Shutdown();
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
        buildings.keys.clear();
        civic.tags.clear();
        civic.records.clear();
    }
}

// A remembered building that the city no longer lets the player place is neither started nor
// left chosen when its menu opens again.
TEST_F(CityBuildingMenuItems, ARememberedBuildingNoLongerAllowedIsNotStartedAgain)
{
    SetPropertyUint32(Building(1, {0x1400}, 100, 0), 0xea2e078b, 0x55);
    cVYRWinButtonMenu* menu = Open(kBuildingsPowerButton);
    ASSERT_NE(menu, nullptr);
    Choose(*menu, 0);
    ASSERT_EQ(PlopLot(), 0x1001u);
    Click(Mayor(), 0xe999c820);
    civic.tags.insert(0x55);
    menu = Open(kBuildingsPowerButton);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(PlopLot(), 0u);
    EXPECT_EQ(menu->GetSelectedItem(), nullptr);
    Choose(*menu, 0);
    EXPECT_EQ(PlopLot(), 0u) << "a disabled item is refused";
}

// A running tutorial is shown the menu and picks the item for the player, then walks the
// view's windows again, the new menu among them, so that it offers only the task's item: the
// remembered item does not start its tool then, and does again once the tutorial is over.
TEST_F(CityBuildingMenuItems, WhileATutorialRunsTheRememberedItemIsNotStarted)
{
    Building(1, {0x1400}, 100, 0);
    cVYRWinButtonMenu* menu = Open(kBuildingsPowerButton);
    ASSERT_NE(menu, nullptr);
    Choose(*menu, 0);
    ASSERT_EQ(PlopLot(), 0x1001u);
    Click(Mayor(), 0xe999c820);
    ASSERT_EQ(PlopLot(), 0u);

    tutorial.running = true;
    menu = Open(kBuildingsPowerButton);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(tutorial.shown, std::vector<cIKWUnknown*>{static_cast<IVYRWinButtonMenu*>(menu)});
    EXPECT_EQ(tutorial.told, (std::vector<std::string>{"shown", "refreshed"}));
    EXPECT_EQ(PlopLot(), 0u);
    Click(Mayor(), kBuildingsPowerButton);

    tutorial.running = false;
    menu = Open(kBuildingsPowerButton);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(tutorial.shown.size(), 1u);
    EXPECT_EQ(PlopLot(), 0x1001u);
}
// The advice window stands beside the Mayor and MyPell panels and ticks the advisors' advice.
TEST_F(CityScreenPanels, TheAdviceWindowShowsWithTheMyPellPanelAndTicksTheAdvice)
{
    cPanelsAdvice fire(0, 80, 0x77, "Fire", true);
    cPanelsAdvice park(5, 20, 0x77, "Park", true);
    {
        cVYRView3DWin& v = StartCity();
        const cKWRefPtr<cVYRAdviceListController> advice(v.GetAdviceListController());
        ASSERT_TRUE(advice);
        EXPECT_TRUE(advice->IsRegistered());
        cIKWWin* window = v.FindWindowByID(cVYRAdviceListController::kAdviceWindowID);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->IsVisible());
        EXPECT_FALSE(v.FindWindowByID(cVYRAdviceListController::kExpandedPanelID)->IsVisible());

        for (cPanelsAdvice* a : {&park, &fire})
        {
            cKWRefPtr<cKWMessage> message = KWCreateMessage(0x8a09fa64); // AdviceAdded
            message->SetObject(2, a);
            messages->Send(message.get());
        }
        Deliver(0x6a935ca8); // ToggleMyPellPanel
        manager->ProcessPostedMessages();
        EXPECT_TRUE(window->IsVisible());
        advice->DoMessage(KWCreateMessage(kVYRMessageAdviceTickerTick).get());
        EXPECT_EQ(advice->GetTickerSlot(0), &fire) << "only the urgent advice while there is some";
        cKWRefPtr<IVYRWinAdviceList> ticker;
        ASSERT_TRUE(window->FindWindowByIDAs(cVYRAdviceListController::kTickerListID,
                                             kVYRWinAdviceListIID, ticker.AsPPVoid()));
        std::string source;
        if (cIKWHTMLWindow* view =
                static_cast<cVYRWinAdviceList*>(ticker->GetWindow())->GetHTMLView())
            view->GetSource(source);
        EXPECT_NE(source.find("<B>Fire</B>"), std::string::npos) << source;

        Deliver(0x6a935ca8);
        manager->ProcessPostedMessages();
        EXPECT_FALSE(window->IsVisible()) << "it hides with the panel";

        view->Shutdown();
        EXPECT_FALSE(advice->IsRegistered()) << "the view's shutdown lets the advice go";
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
    }
}

// A resident's first advice page lists the advice in its list window; a row's close link asks
// for the advice's removal, and the panel takes it out and fills the list again.
TEST_F(CityScreenPanels, AResidentsAdvicePageShowsItsListWhoseCloseLinkRemovesTheAdvice)
{
    cPanelsAdvice fire(0, 40, 0x77, "Fire", true);
    cPanelsAdvice park(5, 10, 0x77, "Park", true);
    cPanelsPellAgents agents;
    cPanelsPell ida;
    ida.subject.name = "Ida";
    for (cPanelsAdvice* advice : {&fire, &park})
        ida.subject.advice.emplace(cKWRefPtr<cIVYRAdvice>(advice), 0);
    agents.there = {&ida};
    ClearVYRCity(city.get());
    cKWRefPtr<cPanelsPellCity> pellCity(new cPanelsPellCity());
    pellCity->agents = &agents;
    city = cKWRefPtr<cVYRCity>(pellCity.get());
    SetVYRCity(city.get());
    {
        cVYRView3DWin& v = StartCity();
        cVYRMyPellPanel* panel = v.GetMyPellPanel();
        ASSERT_NE(panel, nullptr);
        Deliver(0x6a935ca8); // ToggleMyPellPanel
        manager->ProcessPostedMessages();
        cIKWWin* pellWindow = v.GetPanelWindow(2);
        pellWindow->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYRMyPellSelectButtons[0], 0});
        pellWindow->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xaa90b2ca, 0});
        EXPECT_TRUE(v.FindWindowByID(kVYRMyPellFirstAdvicePageID)->IsVisible());
        IVYRWinAdviceList* list = panel->GetAdviceList();
        ASSERT_NE(list, nullptr);
        auto* window = static_cast<cVYRWinAdviceList*>(list->GetWindow());
        const auto source = [&]
        {
            std::string html;
            if (cIKWHTMLWindow* view = window->GetHTMLView())
                view->GetSource(html);
            return html;
        };
        const std::string html = source();
        const size_t parkAt = html.find("<B>Park</B>");
        const size_t fireAt = html.find("<BLINK><FONT COLOR=\"#f70a0b\" FACE=\"StocletITC TT\" "
                                        "SIZE=3><B>Fire</B></FONT></BLINK>");
        ASSERT_NE(parkAt, std::string::npos) << html;
        ASSERT_NE(fireAt, std::string::npos) << html;
        EXPECT_LT(parkAt, fireAt) << "in the resident's order, lowest priority first";
        EXPECT_NE(html.find("BACKGROUND=\"vyr://HTML/46a006b0/14416264\""), std::string::npos);
        EXPECT_NE(html.find("<IMG SRC=\"vyr://HTML/46a006b0/1441625D\">"), std::string::npos)
            << "good news shows its closed row's picture";

        window->GetHTMLView()->ClearOption(kKWHTMLOptionLinks);
        EXPECT_FALSE(window->GetHTMLView()->FollowLink(cPXString("vyr://action/close?item=0")));
        EXPECT_TRUE(park.HasFlags(0x8)) << "the closed advice is marked as dismissed";
        ASSERT_EQ(window->GetItems().size(), 1u) << "the panel filled the list again";
        EXPECT_EQ(window->GetItems().front().advice.get(), &fire);
        EXPECT_EQ(source().find("Park"), std::string::npos);

        view->Shutdown();
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
    }
}

// ---- The car and pedestrian choice

namespace
{

// A resident that keeps the car and the figure it is handed.
class cChoicePell final : public cMyPellDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    cIVYRAdvisor* GetAdviceSubject() override { return &subject; }
    Uint8 GetStatusByte() const override { return 0; }
    bool IsActive() const override { return true; }
    bool IsMale() const override { return male; }
    Uint32 GetWealth() const override { return wealth; }
    bool SetCarModel(cIKWUnknown* exemplar) override
    {
        car = exemplar;
        return true;
    }
    bool SetPedestrianModel(cIKWUnknown* exemplar) override
    {
        figure = exemplar;
        return true;
    }
    cPanelsPellAdvisor subject;
    bool male = true;
    Uint32 wealth = 3;
    cIKWUnknown* car = nullptr;
    cIKWUnknown* figure = nullptr;
};

class cChoiceAgents final : public cIVYRMyPellAgentSimulator
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRMyPellAgentSimulatorIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRMyPellAgentSimulator*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool GetActiveAvatars(cVYRMyPellList& out) override
    {
        for (cIVYRMyPell* pell : there)
            out.emplace_back(pell);
        return !there.empty();
    }
    void AddAvatar(const cIKWString&, bool, Uint32, const cIKWString&, Uint32, const cIKWString&,
                   Uint8) override
    {
    }
    void SelectAvatar(cIVYRMyPell*) override {}
    void DeselectAll() override {}
    cIVYRMyPell* FindByHome(cIVYRBuildingOccupant*) override { return nullptr; }
    void EndAvatarTool() override {}
    void SelectByStatus(Uint8) override {}
    cIVYRMyPell* GetSelected(Sint32&) override { return nullptr; }
    std::vector<cIVYRMyPell*> there;
};

class cChoiceCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemMyPellAgentSimulator)
            return agents;
        if (which == kVYRSubsystemVehicleManager)
            return vehicles.get();
        if (which == kVYRSubsystemPedestrianManager)
            return pedestrians.get();
        return cVYRCity::GetSubsystem(which);
    }
    cIVYRCitySubsystem* agents = nullptr;
    cKWRefPtr<cVYRVehicleManager> vehicles{new cVYRVehicleManager()};
    cKWRefPtr<cVYRPedestrianManager> pedestrians{new cVYRPedestrianManager()};
};

// One template, as the data set's automata exemplars give them; a property left at -1 is absent.
struct sChoiceTemplate
{
    const char* caption;
    Sint64 category;
    Sint32 order;
    Sint64 sex = -1;
};

} // namespace

class ChoiceDialog : public CityScreenPanels
{
protected:
    void SetUp() override
    {
        CityScreenPanels::SetUp();
        layouts->files[kVYRChoiceCarLayout] = "city-mypell-car-choice.txt";
        layouts->files[kVYRChoicePedestrianLayout] = "city-mypell-figure-choice.txt";
        ClearVYRCity(city.get());
        choiceCity = new cChoiceCity();
        choiceCity->agents = &agents;
        city = cKWRefPtr<cVYRCity>(choiceCity.get());
        SetVYRCity(city.get());
        StartCity();
        panel = view->GetMyPellPanel();
        ASSERT_NE(panel, nullptr);
        Deliver(0x6a935ca8); // ToggleMyPellPanel
        manager->ProcessPostedMessages();
    }
    void TearDown() override
    {
        // The resident lives here: the view lets go of it first.
        if (view)
        {
            view->Shutdown();
            manager->GetMainWindow()->RemoveChild(view.get());
            view.Reset();
        }
        CityScreenPanels::TearDown();
    }
    void MoveIn()
    {
        ida.subject.name = "Ida";
        agents.there = {&ida};
        Deliver(0xaa25827c); // MyPellsChanged
        panel->SelectSlot(0, true, false);
    }
    void AddTemplates(bool pedestrian, const std::vector<sChoiceTemplate>& templates)
    {
        for (const sChoiceTemplate& t : templates)
        {
            cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
            cIKWPropertyHolder* set = exemplar->GetPropertySet();
            SetPropertyUint32(set, 0x10, pedestrian ? 23 : 22);
            if (t.caption)
                SetPropertyString(set, 0x899afbad, cPXString(t.caption));
            if (t.category >= 0)
                SetPropertyUint32(set, kVYRChoiceCategoryProperty, static_cast<Uint32>(t.category));
            if (t.sex >= 0)
                SetPropertyUint32(set, kVYRChoiceSexProperty, static_cast<Uint32>(t.sex));
            SetPropertySint32(set, kVYRChoiceSortKeyProperty, t.order);
            if (pedestrian)
                ASSERT_TRUE(choiceCity->pedestrians->AddTemplate(exemplar.get()));
            else
                ASSERT_TRUE(choiceCity->vehicles->AddTemplate(exemplar.get()));
        }
    }
    // The template exemplar of the manager's position.
    cIKWUnknown* Template(bool pedestrian, Uint32 index) const
    {
        const auto& templates = pedestrian ? choiceCity->pedestrians->GetTemplates()
                                           : choiceCity->vehicles->GetTemplates();
        return templates[index].mExemplar.get();
    }
    // The captions of the item buttons shown, in order.
    static std::vector<std::string> Shown(cIKWWin* dialog)
    {
        std::vector<std::string> captions;
        for (Uint32 i = 0; i < kVYRChoiceCarsPerPage; ++i)
            if (cIKWWin* button = dialog->FindWindowByID(kVYRChoiceItemButtonID + i);
                button && button->IsVisible())
                captions.push_back(button->GetCaption().ToChar());
        return captions;
    }
    static bool Checked(cIKWWin* dialog, Uint32 id)
    {
        cKWRefPtr<cIKWWinBtn> button;
        return dialog->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button &&
               button->IsChecked();
    }
    void PressLook(bool pedestrian)
    {
        view->GetPanelWindow(2)->DoWinMsg(
            {kKWWinMsgNotify, kKWWinBtnMsgClicked,
             pedestrian ? kVYRMyPellPedestrianButtonID : kVYRMyPellCarButtonID, 0});
        manager->ProcessPostedMessages();
    }

    cChoiceAgents agents;
    cKWRefPtr<cChoiceCity> choiceCity;
    cVYRMyPellPanel* panel = nullptr;
    cChoicePell ida;
};

// The tabs open by the resident's wealth, a category remembered from a wealthier resident is
// lowered, and each tab lists its own category's cars by sort key, those of equal keys in the
// manager's order. OK hands the picked template to the resident; cancel leaves everything.
TEST_F(ChoiceDialog, TheCarTabsFollowTheWealthAndOkHandsThePickedCarOver)
{
    AddTemplates(false, {{"Alder", 0, 5},
                         {"Birch", 0, -1},
                         {"Cedar", -1, 0},
                         {"Dune", 1, 2},
                         {nullptr, 0, 5},
                         {"Elm", 2, 0}});
    MoveIn();
    std::vector<std::vector<std::string>> lists;
    std::vector<std::vector<bool>> tabs;
    std::vector<Uint32> answers;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        EXPECT_EQ(dialog->GetID(), kVYRChoiceDialogID);
        EXPECT_STREQ(dialog->FindWindowByID(kVYRChoiceNameCaptionID)->GetCaption().ToChar(), "Ida");
        std::vector<bool> state;
        for (Uint32 c = 0; c < 3; ++c)
        {
            state.push_back(dialog->FindWindowByID(kVYRChoiceFirstTabID + c)->IsEnabled());
            state.push_back(Checked(dialog, kVYRChoiceFirstTabID + c));
        }
        tabs.push_back(state);
        lists.push_back(Shown(dialog));
        EXPECT_TRUE(Checked(dialog, kVYRChoiceItemButtonID)) << "the first item is picked";
        if (answers.empty())
        {
            // A wealthy resident picks the third tab, and cancels.
            Click(dialog, kVYRChoiceFirstTabID + 2);
            lists.push_back(Shown(dialog));
            Click(dialog, kVYRChoiceCancelID);
        }
        else if (answers.size() == 1)
        {
            Click(dialog, kVYRChoiceItemButtonID + 1);
            EXPECT_TRUE(Checked(dialog, kVYRChoiceItemButtonID + 1));
            EXPECT_FALSE(Checked(dialog, kVYRChoiceItemButtonID));
            Click(dialog, kVYRChoiceOkID);
        }
        else
        {
            Click(dialog, kVYRChoiceItemButtonID + 2);
            Click(dialog, kVYRChoiceCloseID);
        }
        answers.push_back(static_cast<Uint32>(EndedWith()));
        return EndedWith();
    };

    PressLook(false);
    EXPECT_EQ(ida.car, nullptr) << "cancelled";
    EXPECT_EQ(panel->GetChoiceCategory(), 2u);

    ida.wealth = 1;
    PressLook(false);
    ASSERT_EQ(answers, (std::vector<Uint32>{0, 1}));
    EXPECT_EQ(tabs[0], (std::vector<bool>{true, true, true, false, true, false}));
    EXPECT_EQ(tabs[1], (std::vector<bool>{true, true, false, false, false, false}))
        << "wealth 1 opens the first tab only, and the remembered third one is lowered";
    EXPECT_EQ(lists[0], (std::vector<std::string>{"Birch", "Alder", "(Automata needs a name!)"}));
    EXPECT_EQ(lists[1], std::vector<std::string>{"Elm"});
    EXPECT_EQ(lists[2], lists[0]);
    EXPECT_EQ(ida.car, Template(false, 0)) << "the second button, Alder";
    EXPECT_EQ(static_cast<cIKWUnknown*>(panel->GetChosen()), Template(false, 0));
    EXPECT_EQ(ida.figure, nullptr);
    EXPECT_EQ(view->FindWindowByID(kVYRChoiceDialogID), nullptr) << "the dialog is gone";

    PressLook(false);
    EXPECT_EQ(answers.back(), 0u);
    EXPECT_EQ(ida.car, Template(false, 0)) << "cancel keeps the car";
    EXPECT_EQ(panel->GetChosen(), nullptr);
}

// 28 cars a page: the page buttons read from the first page on, the current one white and the
// others blue, those past the last page disabled; the arrows stay inside the pages.
TEST_F(ChoiceDialog, TheCarsArePagedTwentyEightAtATime)
{
    // The buttons' colours are the display's.
    const cKWRefPtr<cGraphicSystemStandIn> graphics(new cGraphicSystemStandIn());
    frameWork.AddSystemService(graphics.get());
    std::vector<sChoiceTemplate> cars;
    std::vector<std::string> names;
    for (int i = 1; i <= 30; ++i)
        names.push_back("Car " + std::to_string(i));
    for (int i = 0; i < 30; ++i)
        cars.push_back({names[static_cast<size_t>(i)].c_str(), 0, i});
    AddTemplates(false, cars);
    MoveIn();
    struct sSeen
    {
        Sint32 page;
        std::vector<std::string> shown;
        std::vector<std::string> captions;
        std::vector<bool> enabled;
        std::vector<Uint32> colours;
    };
    std::vector<sSeen> seen;
    const auto look = [&](cIKWWin* dialog)
    {
        sSeen s{panel->GetChoicePage(), Shown(dialog), {}, {}, {}};
        for (Uint32 k = 0; k < 6; ++k)
        {
            cKWRefPtr<cIKWWinBtn> button;
            ASSERT_TRUE(dialog->FindWindowByIDAs(kVYRChoiceFirstPageButtonID + k, kKWWinBtnIID,
                                                 button.AsPPVoid()));
            s.captions.push_back(button->GetCaption().ToChar());
            s.enabled.push_back(button->GetWindow()->IsEnabled());
            Uint32 rgb = 0;
            button->GetColorRGB(0, rgb);
            s.colours.push_back(rgb);
        }
        seen.push_back(s);
    };
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        look(dialog);
        for (Uint32 id :
             {kVYRChoiceNextPageID, kVYRChoiceNextPageID, kVYRChoicePreviousPageID,
              kVYRChoiceFirstPageButtonID + 1, kVYRChoicePreviousPageID, kVYRChoicePreviousPageID})
        {
            Click(dialog, id);
            look(dialog);
        }
        Click(dialog, kVYRChoiceNextPageID);
        Click(dialog, kVYRChoiceOkID);
        return EndedWith();
    };
    PressLook(false);
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(panel->GetChoiceCount(), 30u);
    EXPECT_EQ(panel->GetChoicePerPage(), 28u);
    const std::vector<Sint32> pages = {0, 1, 1, 0, 1, 0, 0};
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i].page, pages[i]) << i;
        EXPECT_EQ(seen[i].shown.size(), pages[i] == 0 ? 28u : 2u) << i;
        EXPECT_EQ(seen[i].shown.front(), pages[i] == 0 ? "Car 1" : "Car 29") << i;
        EXPECT_EQ(seen[i].captions, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
        EXPECT_EQ(seen[i].enabled, (std::vector<bool>{true, true, false, false, false, false}));
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ(seen[i].colours[k] & 0xffffff,
                      static_cast<Sint32>(k) == pages[i] ? 0xffffffu : 0x0000ffu)
                << i << " " << k;
    }
    EXPECT_EQ(ida.car, Template(false, 28)) << "the first button of the second page, Car 29";
    frameWork.RemoveSystemService(graphics.get());
}

// Figures go by the resident's sex where the template names one, 14 a page, and are handed over
// as the resident's figure; a list with nothing to offer shows one empty page.
TEST_F(ChoiceDialog, FiguresFollowTheResidentsSexAndAnEmptyListHasOnePage)
{
    AddTemplates(true,
                 {{"Woman", 0, 1, 1}, {"Man", 0, 2, 0}, {"Anyone", 0, 0}, {"Unlisted", -1, 0, 0}});
    MoveIn();
    std::vector<std::vector<std::string>> lists;
    bool tabsThere = true;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        lists.push_back(Shown(dialog));
        tabsThere = dialog->FindWindowByID(kVYRChoiceFirstTabID) != nullptr;
        EXPECT_EQ(dialog->FindWindowByID(kVYRChoiceItemButtonID + 14), nullptr);
        Click(dialog, kVYRChoiceItemButtonID + 1);
        Click(dialog, kVYRChoiceOkID);
        return EndedWith();
    };
    PressLook(true);
    ida.male = false;
    PressLook(true);
    EXPECT_FALSE(tabsThere);
    EXPECT_EQ(panel->GetChoicePerPage(), 14u);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{"Anyone", "Man"}));
    EXPECT_EQ(lists[1], (std::vector<std::string>{"Anyone", "Woman"}));
    EXPECT_EQ(ida.figure, Template(true, 0));
    EXPECT_EQ(ida.car, nullptr);

    // No car at all: every item button hidden, only the first page button enabled, and OK
    // hands nothing over.
    std::vector<bool> enabled;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        lists.push_back(Shown(dialog));
        for (Uint32 k = 0; k < 6; ++k)
            enabled.push_back(dialog->FindWindowByID(kVYRChoiceFirstPageButtonID + k)->IsEnabled());
        Click(dialog, kVYRChoiceOkID);
        return EndedWith();
    };
    PressLook(false);
    EXPECT_TRUE(lists.back().empty());
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(ida.car, nullptr);
    EXPECT_EQ(panel->GetChosen(), nullptr);
}

// Without a resident in the current slot nothing opens; the script's message opens the dialog
// as the button does.
TEST_F(ChoiceDialog, OnlyAnOccupiedSlotOpensTheChoiceAndTheScriptMessageDoesToo)
{
    AddTemplates(false, {{"Alder", 0, 5}});
    int runs = 0;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        ++runs;
        Click(dialog, kVYRChoiceOkID);
        return EndedWith();
    };
    PressLook(false);
    EXPECT_EQ(runs, 0);
    MoveIn();
    Deliver(0xac08746e); // the script's car dialog
    manager->ProcessPostedMessages();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ida.car, Template(false, 0));
}

TEST(ChoicePaging, PagesClampTheIndexAndThePageButtonsFollowItPastTheFifth)
{
    struct sCase
    {
        Uint32 count;
        Uint32 perPage;
        Sint32 index;
        sVYRChoicePage want;
    };
    const sCase cases[] = {
        {0, 28, 0, {1, 0, 0, 0}},     {0, 14, 3, {1, 0, 0, 0}},     {28, 28, 1, {1, 0, 0, 0}},
        {29, 28, 1, {2, 1, 28, 0}},   {30, 14, -2, {3, 0, 0, 0}},   {30, 14, 7, {3, 2, 28, 0}},
        {252, 28, 5, {9, 5, 140, 0}}, {252, 28, 6, {9, 6, 168, 1}}, {252, 28, 8, {9, 8, 224, 3}},
        {252, 28, 9, {9, 8, 224, 3}},
    };
    for (const sCase& c : cases)
    {
        const sVYRChoicePage got = VYRChoicePaging(c.count, c.perPage, c.index);
        EXPECT_EQ(got.pages, c.want.pages) << c.count << "/" << c.perPage << "@" << c.index;
        EXPECT_EQ(got.pageIndex, c.want.pageIndex) << c.count << "/" << c.perPage << "@" << c.index;
        EXPECT_EQ(got.start, c.want.start) << c.count << "/" << c.perPage << "@" << c.index;
        EXPECT_EQ(got.firstPageButton, c.want.firstPageButton)
            << c.count << "/" << c.perPage << "@" << c.index;
    }
}

TEST(ChoicePaging, TheCategoryIsLoweredToWhatTheWealthOpens)
{
    struct sCase
    {
        Uint32 remembered;
        Uint32 wealth;
        Uint32 category;
        std::vector<bool> open;
    };
    const sCase cases[] = {
        {2, 1, 0, {true, false, false}}, {2, 2, 1, {true, true, false}},
        {1, 3, 1, {true, true, true}},   {2, 0, 0, {true, false, false}},
        {0, 3, 0, {true, true, true}},   {2, 7, 2, {true, true, true}},
    };
    for (const sCase& c : cases)
    {
        EXPECT_EQ(VYRChoiceCategory(c.remembered, c.wealth), c.category)
            << c.remembered << " at wealth " << c.wealth;
        for (Uint32 tab = 0; tab < 3; ++tab)
            EXPECT_EQ(VYRChoiceTabOpen(tab, c.wealth), c.open[tab]) << tab << " at " << c.wealth;
    }
}

// A button picked on one page and hidden on a shorter one names no car: OK then hands nothing
// over, rather than a car of the page no longer shown.
TEST_F(ChoiceDialog, APickedButtonHiddenByAnotherPageHandsNothingOver)
{
    std::vector<sChoiceTemplate> cars;
    for (int i = 0; i < 30; ++i)
        cars.push_back({"Car", 0, i});
    AddTemplates(false, cars);
    MoveIn();
    bool hidden = false;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        Click(dialog, kVYRChoiceItemButtonID + 5);
        Click(dialog, kVYRChoiceNextPageID);
        hidden = !dialog->FindWindowByID(kVYRChoiceItemButtonID + 5)->IsVisible();
        Click(dialog, kVYRChoiceOkID);
        return EndedWith();
    };
    PressLook(false);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(panel->GetChoiceSelected(), kVYRChoiceItemButtonID + 5);
    EXPECT_EQ(ida.car, nullptr);
    EXPECT_EQ(panel->GetChosen(), nullptr);
}

// A window notification as a script sends it presses the named button as the player would, so
// a modal panel opens; the popups' closing takes the item menu and the modal panel down, and the
// view lists its child windows with their places for the markers to keep clear of.
TEST_F(CityScreenPanels, AScriptsNotificationPressesAButtonAndClosingPopupsTakesThemDown)
{
    layouts->scripts[0xaa356502] = kPanelsModalScript;
    layouts->scripts[0xcb95403e] =
        "<LEGACY clsid=KWWinGen id=0xab954023 area=(0,0,80,40) winflag_visible=no>\n";
    cVYRView3DWin& v = StartCity();
    EXPECT_FALSE(ButtonNotification(v, {2, kKWWinBtnMsgClicked, 0xa9ed5617, 0}))
        << "only notification records";
    ButtonNotification(v, {3, kKWWinBtnMsgClicked, 0, 0});
    EXPECT_EQ(v.GetModalPanel(), nullptr) << "no button, no panel";
    EXPECT_TRUE(ButtonNotification(v, {3, kKWWinBtnMsgClicked, 0xa9ed5617, 0}));
    ASSERT_NE(v.GetModalPanel(), nullptr);
    EXPECT_EQ(v.GetModalPanelId(), 0xca35cbedu);

    std::vector<cVYRViewChildWindow> children;
    v.GetChildWindows(children);
    const auto panel =
        std::find_if(children.begin(), children.end(),
                     [](const cVYRViewChildWindow& c) { return c.id == 0xca35cbed; });
    ASSERT_NE(panel, children.end());
    KWRect area;
    v.GetModalPanel()->GetArea(area);
    EXPECT_EQ(panel->rect.left, area.left);
    EXPECT_EQ(panel->rect.bottom, area.bottom);
    EXPECT_TRUE(panel->visible);
    EXPECT_FALSE(panel->hasAttachedObject);

    v.GetControlBar()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xab9537b7, 0});
    ASSERT_NE(v.GetSecondModalPanel(), nullptr);
    v.CloseSecondModalPanel();
    EXPECT_EQ(v.GetSecondModalPanel(), nullptr);
    EXPECT_NE(v.GetModalPanel(), nullptr) << "the item menu alone";
    v.GetControlBar()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xab9537b7, 0});
    ASSERT_NE(v.GetSecondModalPanel(), nullptr);
    v.CloseModalPanel();
    EXPECT_EQ(v.GetSecondModalPanel(), nullptr) << "the first panel takes the second with it";
    EXPECT_EQ(v.GetModalPanel(), nullptr);
}

// The indicators of the control bar and the view: the speed buttons, the alert border, the
// clock and the time of day's light, the day and night buttons and the cost label.

namespace
{

// The pictures the data set's layouts name, by instance, as the layout service finds them.
class cIndicatorPictures final : public cIKWLayoutResolver
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    cIKWUnknown* GetResource(const cKWPersistResourceKey& key) override
    {
        const auto found = pictures.find(key.instance);
        if (key.group != 0x46a006b0 || found == pictures.end())
            return nullptr;
        found->second->AddRef();
        return found->second.get();
    }
    bool GetText(const cKWPersistResourceKey&, cIKWString&) override { return false; }
    cIKWString* NewText(const cKWPersistResourceKey&) override { return nullptr; }
    cIKWBitmap* Add(Uint32 instance, Uint32 width, Uint32 height)
    {
        cKWRefPtr<cKWBitmap> picture(new cKWBitmap());
        EXPECT_TRUE(picture->Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
        pictures[instance] = picture.get();
        return picture.get();
    }
    std::map<Uint32, cKWRefPtr<cIKWBitmap>> pictures;
};

class cIndicatorSimulator final : public cFakeSimulator
{
public:
    Sint32 GetZurSpeed() const override { return speed; }
    bool SetZurSpeed(Sint32 value) override
    {
        speed = value;
        return true;
    }
    Sint32 speed = 0;
};

class cIndicatorDisasters final : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32) override { return nullptr; }
    bool IsDisasterInProgress() const override { return active; }
    bool active = false;
};

class cIndicatorSituations final : public cStandIn<cCitySituationManagerDefaults>
{
public:
    bool IsSourceKind(Uint32) const override { return false; }
    Uint32 GetOfferCount() const override { return 0; }
    bool SelectOfferedSituation(cIKWUnknown*, cIVYRCitySituationAdvice*) override { return false; }
    cIVYRCitySituationAdvice* GetCurrentMission() override { return mission; }
    Sint32 GetCurrentTargetIndex() override { return 0; }
    Sint32 GetTargetCount() override { return 0; }
    Sint32 GetRemainingTargetCount() override { return 0; }
    void GetCurrentTargetName(cIKWString&) override {}
    void GetSuccessAura(Float32& radius, Float32& magnitude) override { radius = magnitude = 0; }
    Sint64 GetSuccessMoney() override { return 0; }
    Float32 GetTimeLimit() const override { return total; }
    Float32 GetTimeRemaining() const override { return remaining; }
    cIVYRCitySituationAdvice* mission = nullptr;
    Float32 total = 0.0f;
    Float32 remaining = 0.0f;
};

constexpr Uint32 kIndicatorSpeedButtons[] = {0x6a4fbb31, 0x4a4fbb60, 0x8998bbdf};

class CityScreenIndicators : public CityScreenPanels
{
protected:
    void SetUp() override
    {
        CityScreenPanels::SetUp();
        layouts->resources = &pictures;
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
    }
    void TearDown() override
    {
        CityScreenPanels::TearDown();
        layouts->resources = nullptr;
        for (auto which :
             {kVYRSubsystemSimulator, kVYRSubsystemDisasterLayer, kVYRSubsystemCitySituationManager,
              kVYRSubsystem24HourClock, kVYRSubsystemBudgetSimulator})
            gVYRCachedCitySubsystems[which] = nullptr;
    }
    // The frame of the button's picture that it shows.
    KWRect Frame(Uint32 id) const
    {
        KWRect frame{};
        if (const cKWRefPtr<cIKWWinBtn> button = Button(id))
            button->GetFrameRect(frame);
        return frame;
    }
    cIKWBitmap* Border() const
    {
        cKWRefPtr<IVYRWinAlertBorder> border;
        if (!view->FindWindowByIDAs(kVYRWinAlertBorderWindowID, kVYRWinAlertBorderIID,
                                    border.AsPPVoid()) ||
            !border)
            return nullptr;
        return static_cast<cVYRWinAlertBorder*>(border->GetWindow())->GetBorderImage();
    }

    cIndicatorPictures pictures;
    cIndicatorSimulator simulator;
};

} // namespace

// Each speed button is on exactly at its speed, and the speed buttons' picture, two rows of
// frames, shows its lower row while the game is paused: after a speed message, a pause message
// and the speed commands alike.
TEST_F(CityScreenIndicators, TheSpeedButtonsShowTheSpeedAndTheirLowerRowWhilePaused)
{
    pictures.Add(0x6a4fbb70, 72, 32);
    cVYRView3DWin& v = StartCity();
    for (Uint32 id : kIndicatorSpeedButtons)
    {
        cIKWBitmap* picture = nullptr;
        ASSERT_TRUE(Button(id) && Button(id)->GetImage(picture) && picture) << std::hex << id;
    }
    const struct
    {
        Uint32 message;
        Sint32 speed;
        bool paused;
    } cases[] = {{0x4a7fb7e9, 1, false},
                 {0x4a7fb7e9, 2, false},
                 {0xaa7fb7e0, 2, true},
                 {0x4a7fb7e2, 0, true},
                 {0xaa7fb7e0, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.message << " " << c.speed << " " << c.paused);
        simulator.speed = c.speed;
        simulator.paused = c.paused;
        Deliver(c.message);
        for (Sint32 index = 0; index < 3; ++index)
        {
            EXPECT_EQ(Button(kIndicatorSpeedButtons[index])->IsChecked(), index == c.speed)
                << index;
            const KWRect frame = Frame(kIndicatorSpeedButtons[index]);
            EXPECT_EQ(frame.top, c.paused ? 16 : 0) << index;
            EXPECT_EQ(frame.bottom, c.paused ? 32 : 16) << index;
            EXPECT_EQ(frame.right - frame.left, 18) << "four state frames a row";
        }
    }
    // The speed commands of the keys and the script show the new speed at once, and go on.
    simulator.paused = true;
    const struct
    {
        Uint32 command;
        Sint32 speed;
    } commandCases[] = {{0x6a935cb5, 2}, {0x6a935cb0, 0}, {0x6a935cb2, 1}};
    for (const auto& c : commandCases)
    {
        v.DoCommand(c.command, nullptr, nullptr);
        EXPECT_EQ(simulator.speed, c.speed);
        for (Sint32 index = 0; index < 3; ++index)
            EXPECT_EQ(Button(kIndicatorSpeedButtons[index])->IsChecked(), index == c.speed)
                << std::hex << c.command << " " << index;
    }
    // Without a simulator nothing runs: no speed is on and the lower row shows.
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = nullptr;
    v.UpdateSpeedButtons();
    for (Uint32 id : kIndicatorSpeedButtons)
    {
        EXPECT_FALSE(Button(id)->IsChecked()) << std::hex << id;
        EXPECT_EQ(Frame(id).top, 16) << std::hex << id;
    }
}

// The alert border frames the view in the disaster's picture while a disaster runs, else in the
// situation's while one runs, else in the pause's while paused, else in none; it follows the
// pause and situation messages and the disaster period's start and end.
TEST_F(CityScreenIndicators, TheAlertBorderShowsADisasterBeforeASituationBeforeThePause)
{
    cIKWBitmap* disaster = pictures.Add(0x14315e60, 24, 24);
    cIKWBitmap* pause = pictures.Add(0x14315e61, 24, 24);
    cIKWBitmap* situation = pictures.Add(0x14315e62, 24, 24);
    cIndicatorDisasters disasters;
    cIndicatorSituations situations;
    const cKWRefPtr<cVYRCitySituationAdvice> mission(new cVYRCitySituationAdvice());
    gVYRCachedCitySubsystems[kVYRSubsystemDisasterLayer] = &disasters;
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = &situations;
    StartCity();
    ASSERT_EQ(Border(), nullptr) << "a running city without an alert";
    const struct
    {
        Uint32 message;
        bool disaster, situation, paused;
        cIKWBitmap* shown;
    } cases[] = {
        {0xaa7fb7e0, false, false, true, pause},    {0xabbbca64, false, true, true, situation},
        {0xca1b1e64, true, true, true, disaster},   {0xaa1b2002, false, true, false, situation},
        {0x4a7fb7e2, false, false, false, nullptr}, {0xaa1b2002, true, false, false, disaster},
        {0xaa7fb7e0, false, false, true, pause},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.disaster << " "
                                        << c.situation << " " << c.paused);
        disasters.active = c.disaster;
        situations.mission =
            c.situation ? static_cast<cIVYRCitySituationAdvice*>(mission.get()) : nullptr;
        simulator.paused = c.paused;
        Deliver(c.message);
        EXPECT_EQ(Border(), c.shown);
    }
}

// The day and night panel's three buttons set the clock's lighting mode and show it, as the
// three commands do; the clock then lights the scene at noon or at midnight, and in the cycle
// at its own time again.
TEST_F(CityScreenIndicators, TheDayAndNightButtonsSetTheClocksLightingAndShowIt)
{
    const cKWRefPtr<cVYR24HourClock> clock(new cVYR24HourClock());
    clock->SetHour(18);
    clock->SetMinute(30);
    gVYRCachedCitySubsystems[kVYRSubsystem24HourClock] = clock.get();
    const cKWRefPtr<cVYRLightingManager> light(new cVYRLightingManager());
    ASSERT_TRUE(light->Init());
    com.renderer.lighting = light.get();
    layouts->files[0xaa356502] = "city-day-night.txt";
    cVYRView3DWin& v = StartCity();
    EXPECT_FLOAT_EQ(light->GetHour(), 18.5f) << "the city starts in the clock's light";
    Click(v.GetControlBar(), 0xa9ed5617);
    ASSERT_NE(v.GetModalPanel(), nullptr);
    const auto checked = [&v](Uint32 id)
    {
        cKWRefPtr<cIKWWinBtn> button;
        return v.GetModalPanel()->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) &&
               button->IsChecked();
    };
    EXPECT_TRUE(checked(0xca35cb74)) << "the panel opens on the clock's mode";
    const struct
    {
        bool press;
        Uint32 id;
        Uint32 mode;
        Float32 hour;
    } cases[] = {{true, 0xca35cb76, 1, 12.0f},  {true, 0xca35cb78, 2, 0.0f},
                 {true, 0xca35cb74, 0, 18.5f},  {false, 0x6a935e21, 2, 0.0f},
                 {false, 0x6a935e1e, 1, 12.0f}, {false, 0x6a935e27, 0, 18.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        if (c.press)
            Click(v.GetModalPanel(), c.id);
        else
            v.DoCommand(c.id, nullptr, nullptr);
        // The clock tells of its new display time through the message server.
        messages->ProcessQueue(100);
        EXPECT_EQ(clock->GetMode(), c.mode);
        EXPECT_TRUE(checked(0xca35cb74) == (c.mode == 0) && checked(0xca35cb76) == (c.mode == 1) &&
                    checked(0xca35cb78) == (c.mode == 2))
            << "only the button of the mode is on";
        EXPECT_FLOAT_EQ(light->GetHour(), c.hour);
        EXPECT_EQ(app.preferences.GetLightingMode(), c.mode) << "kept for the next start";
    }
    EXPECT_EQ(app.preferenceSaves, 6u) << "saved at each change";
    v.DoCommand(0x6a935e27, nullptr, nullptr);
    EXPECT_EQ(app.preferenceSaves, 6u) << "the same mode again changes nothing";
    com.renderer.lighting = nullptr;
    light->Shutdown();
}

// A city opens in the lighting mode the player chose last; one the preferences do not know
// shows the day and night cycle.
TEST_F(CityScreenIndicators, TheCityOpensInTheLightingModeOfThePreferences)
{
    const cKWRefPtr<cVYR24HourClock> clock(new cVYR24HourClock());
    clock->SetHour(18);
    clock->SetMinute(30);
    gVYRCachedCitySubsystems[kVYRSubsystem24HourClock] = clock.get();
    const cKWRefPtr<cVYRLightingManager> light(new cVYRLightingManager());
    ASSERT_TRUE(light->Init());
    com.renderer.lighting = light.get();
    app.preferences.SetLightingMode(2);
    StartCity();
    EXPECT_EQ(clock->GetMode(), 2u);
    EXPECT_FLOAT_EQ(light->GetHour(), 0.0f) << "night only";
    EXPECT_EQ(app.preferenceSaves, 0u);
    com.renderer.lighting = nullptr;
    light->Shutdown();
}

// The time text and the clock's picture follow the clock's time messages: two frames an hour of
// the 37-pixel strip, the second from the half hour on; a message without an hour takes the
// clock's. The time tip shows over the clock's button.
TEST_F(CityScreenIndicators, TheClockShowsTheTimeAndTheFrameOfItsHalfHour)
{
    const cKWRefPtr<cVYR24HourClock> clock(new cVYR24HourClock());
    gVYRCachedCitySubsystems[kVYRSubsystem24HourClock] = clock.get();
    pictures.Add(0x13d14ca3, 37 * 48, 37);
    cVYRView3DWin& v = StartCity();
    // The clock's windows: the time text in the view, the picture in the bar's clock window.
    layouts->scripts[0x0c10c400] =
        "<LEGACY clsid=KWWinGen id=0xe9889775 area=(0,0,80,40) titlebar=no>\n<CHILDREN>\n"
        "<LEGACY clsid=KWWinText id=0x29ee06d8 area=(0,0,40,16) caption=\"\">\n"
        "<LEGACY clsid=KWWinBMP id=0x6a64e353 area=(40,0,77,37)>\n"
        "<LEGACY clsid=KWWinBtn id=0xaa75ca06 area=(40,0,77,37) caption=\"\">\n"
        "<LEGACY clsid=KWWinGen id=0xaa771fd7 area=(0,20,40,40) titlebar=no>\n<CHILDREN>\n"
        "<LEGACY clsid=KWWinText id=0xaa771fc7 area=(0,0,40,20) caption=\"\">\n</CHILDREN>\n"
        "</CHILDREN>\n";
    cKWRefPtr<cIKWWin> holder;
    holder.Attach(layouts->CreateWindowFromLayout(cKWPersistResourceKey(0, 0x96a006b0, 0x0c10c400),
                                                  v.GetControlBar(), 0xe9889775));
    ASSERT_TRUE(holder);
    cKWRefPtr<cIKWWinBMP> picture;
    ASSERT_TRUE(v.FindWindowByIDAs(0x6a64e353, kKWWinBMPIID, picture.AsPPVoid()) && picture);
    cIKWWin* text = v.FindWindowByID(0x29ee06d8);
    ASSERT_NE(text, nullptr);
    const struct
    {
        Uint32 clockHour, clockMinute, hour, minute;
        Sint32 frame;
        const char* digits;
    } cases[] = {{0, 0, 0, 0, 0, "0"},
                 {0, 29, 0, 25, 0, "25"},
                 {0, 30, 0, 30, 1, "30"},
                 {23, 59, 23, 55, 47, "23"},
                 {12, 31, 12, 30, 25, "12"},
                 {7, 10, 24, 10, 14, "7"},
                 {9, 45, 0xffffffff, 45, 19, "9"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.clockHour << ":" << c.clockMinute);
        clock->SetHour(c.clockHour);
        clock->SetMinute(c.clockMinute);
        cKWRefPtr<cKWMessage> message = KWCreateMessage(0x44778231);
        message->SetData(2, c.hour);
        message->SetData(3, c.minute);
        messages->Send(message.get());
        KWRect shown{};
        picture->GetImageRect(shown);
        EXPECT_EQ(shown.left, 37 * c.frame);
        EXPECT_EQ(shown.right, 37 * c.frame + 37);
        EXPECT_EQ(shown.bottom - shown.top, 37);
        const std::string caption = text->GetCaption().ToChar();
        EXPECT_NE(caption.find(c.digits), std::string::npos) << caption;
    }
    // The time tip shows the clock's hour while the pointer is over the clock's button, and
    // hides as the pointer moves on.
    cIKWWin* tip = v.FindWindowByID(0xaa771fd7);
    cIKWWin* tipText = v.FindWindowByID(0xaa771fc7);
    ASSERT_TRUE(tip && tipText);
    EXPECT_FALSE(tip->IsVisible()) << "the clock's message hid the tip";
    clock->SetHour(15);
    cKWRefPtr<cIKWWinBtn> clockButton;
    ASSERT_TRUE(v.FindWindowByIDAs(0xaa75ca06, kKWWinBtnIID, clockButton.AsPPVoid()));
    for (const bool over : {true, false})
    {
        clockButton->SetBtnFlag(kKWWinBtnFlagHilited, over);
        v.DoWinMsg({kKWWinMsgMouseMove, 10, 10, 0});
        EXPECT_EQ(tip->IsVisible(), over);
    }
    EXPECT_NE(std::string(tipText->GetCaption().ToChar()).find("15"), std::string::npos)
        << tipText->GetCaption().ToChar();
}

// The cost label is red for a price above the funds, and yellow for a price the funds cover or
// one of nothing, even in debt; a red label turns yellow as soon as the funds cover it, and a
// frozen one is white whatever it was.
TEST_F(CityScreenIndicators, TheCostLabelIsRedBeyondTheFundsAndTurnsYellowWhenTheyCoverIt)
{
    cPanelsBudget budget;
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = &budget;
    cVYRView3DWin& v = StartCity();
    const struct
    {
        Sint64 funds;
        Uint32 cost;
        Uint32 state;
    } cases[] = {{1000, 1000, 0},
                 {1000, 1001, 1},
                 {-5, 0, 0},
                 {-5, 1, 1},
                 {0, 1, 1},
                 {0, 0, 0},
                 {5000000000, 0xffffffff, 0}};
    for (const auto& c : cases)
    {
        budget.funds = c.funds;
        v.ShowAmountLabel(c.cost);
        EXPECT_EQ(v.GetCostLabelMode(), 1u);
        EXPECT_EQ(v.GetCostLabelColourState(), c.state) << c.funds << " " << c.cost;
    }
    budget.funds = 500;
    v.ShowAmountLabel(1001);
    ASSERT_EQ(v.GetCostLabelColourState(), 1u);
    budget.funds = 900;
    Deliver(0x0772fad4);
    EXPECT_EQ(v.GetCostLabelColourState(), 1u) << "still beyond the funds";
    budget.funds = 1001;
    Deliver(0x0772fad4);
    EXPECT_EQ(v.GetCostLabelColourState(), 0u) << "the funds cover it now";
    EXPECT_EQ(v.GetCostLabelAmount(), 1001u);
    v.ShowAmountLabel(5000);
    v.FreezeCostLabel(true);
    EXPECT_EQ(v.GetCostLabelMode(), 2u);
    EXPECT_EQ(v.GetCostLabelColourState(), 2u);
    // A frozen label is not shown again by the funds.
    budget.funds = 10000;
    Deliver(0x0772fad4);
    EXPECT_EQ(v.GetCostLabelMode(), 2u);
    v.FreezeCostLabel(false);
    EXPECT_EQ(v.GetCostLabelMode(), 0u);
    // A network's estimate below nothing or past the label's range shows at that end.
    const struct
    {
        Sint64 cost;
        Uint32 shown;
    } estimates[] = {{-1, 0},
                     {-5000000000, 0},
                     {std::numeric_limits<Sint64>::min(), 0},
                     {0, 0},
                     {0xfffffffe, 0xfffffffeu},
                     {0xffffffff, 0xffffffffu},
                     {Sint64{1} << 32, 0xffffffffu},
                     {std::numeric_limits<Sint64>::max(), 0xffffffffu},
                     {4242, 4242}};
    for (const auto& e : estimates)
    {
        v.ShowAmountLabel(VYRCostLabelAmount(e.cost));
        EXPECT_EQ(v.GetCostLabelAmount(), e.shown) << e.cost;
    }
}

namespace
{

class cIndicatorAura final : public cStandIn<cIVYRAuraSimulator>
{
public:
    Sint8 GetAuraAtCell(Sint32, Sint32) override { return 0; }
    void AddTransientEffectOfKind(Float32, Float32, Uint32) override {}
    void AddTransientEffect(Float32, Float32, Float32, Float32) override {}
    Sint8 GetCityAura() override { return rating; }
    Sint8 GetHighestAura(Sint32*, Sint32*) override { return 0; }
    Sint8 GetLowestAura(Sint32*, Sint32*) override { return 0; }
    void EndStrike(Uint32) override {}
    cIVYRZurGridSint8* GetAuraGrid() override { return nullptr; }
    cIVYRZurGridSint8* GetTransientGrid() override { return nullptr; }
    cIVYRZurGridSint16* GetParkEffectGrid() override { return nullptr; }
    cIVYRZurGridSint16* GetServiceEffectGrid() override { return nullptr; }
    Sint8 rating = 0;
};

} // namespace

// The meter shows the colour of the rating's row of its strip all over, from the first row at
// -100 and below to the last at +100 and above; each new month's arrow shows the rise or fall
// since the last month, at most three rows of 7 pixels, the falling one placed from its right.
TEST_F(CityScreenIndicators, TheRatingMeterShowsTheRatingsColourAndTheArrowOfItsWay)
{
    const cKWRefPtr<cGraphicSystemStandIn> graphics(new cGraphicSystemStandIn());
    frameWork.AddSystemService(graphics.get());
    cIndicatorAura aura;
    aura.rating = 0;
    gVYRCachedCitySubsystems[kVYRSubsystemAuraSimulator] = &aura;
    // A strip of 10 rows, row k in blue k.
    cIKWBitmap* strip = pictures.Add(0x14015549, 4, 10);
    for (Uint32 y = 0; y < 10; ++y)
        for (Uint32 x = 0; x < 4; ++x)
            strip->SetPixel(x, y, strip->MakeColor(0, 0, Uint8(y)));
    layouts->scripts[0x0c10c401] =
        "<LEGACY clsid=KWWinGen id=0xe9889775 area=(0,0,60,30) titlebar=no>\n<CHILDREN>\n"
        "<LEGACY clsid=KWWinBMP id=0x6a5a4156 area=(2,2,23,9)>\n"
        "<LEGACY clsid=KWWinBMP id=0xca5a415e area=(30,2,51,9)>\n</CHILDREN>\n";
    // The meter lies in the control bar, laid out before the city starts.
    view = new cVYRView3DWin(manager.get(), manager->GetKeyboardState());
    manager->GetMainWindow()->AddChild(view.get());
    Deliver(0x26d31ec0);
    cKWRefPtr<cIKWWin> meterWindow;
    meterWindow.Attach(layouts->CreateWindowFromLayout(
        cKWPersistResourceKey(0, 0x96a006b0, 0x0c10c401), view->GetControlBar(), 0xe9889775));
    ASSERT_TRUE(meterWindow);
    Deliver(0x26d31ec1);
    cKWRefPtr<cIKWWinGen> meter;
    ASSERT_TRUE(view->FindWindowByIDAs(0xe9889775, kKWWinGenIID, meter.AsPPVoid()) && meter);
    cIKWWin* rising = view->FindWindowByID(0x6a5a4156);
    cIKWWin* falling = view->FindWindowByID(0xca5a415e);
    const auto shownRow = [&meter]
    {
        Uint32 blt = 0;
        cIKWBitmap* image = nullptr;
        if (!meter->GetImageAndBltType(blt, image) || !image)
            return -1;
        Uint8 r = 0, g = 0, b = 0;
        const Uint32 first = image->GetPixel(0, 0);
        // Every pixel shows the one row.
        for (Uint32 y = 0; y < image->GetHeight(); ++y)
            if (image->GetPixel(3, y) != first)
                return -2;
        image->SplitColor(first, r, g, b);
        return static_cast<int>(b);
    };
    EXPECT_EQ(shownRow(), 5) << "a rating of 0 shows the middle row as the city starts";
    EXPECT_FALSE(rising->IsVisible());
    EXPECT_FALSE(falling->IsVisible());
    const struct
    {
        Sint8 rating;
        int row;
        Sint32 rise;
        Sint32 fall;
    } cases[] = {{20, 6, 1, 0},   {100, 9, 3, 0}, {127, 9, 0, 0}, {-100, 0, 0, 3},
                 {-128, 0, 0, 0}, {-80, 1, 1, 0}, {-50, 2, 1, 0}, {-60, 2, 0, 0},
                 {-70, 1, 0, 1},  {0, 5, 3, 0},   {-20, 4, 0, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.rating));
        aura.rating = c.rating;
        Deliver(0x66956816);
        EXPECT_EQ(shownRow(), c.row);
        EXPECT_EQ(rising->IsVisible(), c.rise > 0);
        if (c.rise > 0)
            EXPECT_EQ(rising->GetWidth(), 7 * c.rise);
        EXPECT_EQ(falling->IsVisible(), c.fall > 0);
        if (c.fall > 0)
        {
            EXPECT_EQ(falling->GetWidth(), 7 * c.fall);
            EXPECT_EQ(falling->GetLeft(), 30 + (3 - c.fall) * 7);
            EXPECT_EQ(falling->GetTop(), 2);
        }
    }
    gVYRCachedCitySubsystems[kVYRSubsystemAuraSimulator] = nullptr;
    view->Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    frameWork.RemoveSystemService(graphics.get());
}

// The data set's control bar holds the clock and, beside it, the mayor's meter, which comes and
// goes with the Mayor panel: the God panel of the founded city hides it again. The meter's rising
// arrow grows from its left, so the falling one stands to its right within the meter.
TEST_F(CityScreenIndicators, TheDataSetsBarHoldsTheClockAndTheMayorPanelBringsTheMeter)
{
    const cKWRefPtr<cVYR24HourClock> clock(new cVYR24HourClock());
    gVYRCachedCitySubsystems[kVYRSubsystem24HourClock] = clock.get();
    pictures.Add(0x13d14ca3, 37 * 48, 37);
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    cIKWWin* bar = v.GetControlBar();
    ASSERT_NE(bar, nullptr);
    for (Uint32 id : {0x6a64e353u, 0x29ee06d8u, 0xaa75ca06u, 0xaa771fd7u, 0xaa771fc7u, 0xe9889775u})
        EXPECT_NE(bar->FindWindowByID(id), nullptr) << std::hex << id;
    clock->SetHour(17);
    clock->SetMinute(40);
    cKWRefPtr<cKWMessage> message = KWCreateMessage(0x44778231);
    message->SetData(2, 17);
    message->SetData(3, 40);
    messages->Send(message.get());
    cKWRefPtr<cIKWWinBMP> picture;
    ASSERT_TRUE(bar->FindWindowByIDAs(0x6a64e353, kKWWinBMPIID, picture.AsPPVoid()) && picture);
    KWRect shown{};
    picture->GetImageRect(shown);
    EXPECT_EQ(shown.left, 37 * 35);
    cIKWWin* meter = bar->FindWindowByID(0xe9889775);
    ASSERT_NE(meter, nullptr);
    cIKWWin* rising = meter->FindWindowByID(0x6a5a4156);
    cIKWWin* falling = meter->FindWindowByID(0xca5a415e);
    ASSERT_TRUE(rising && falling);
    EXPECT_GE(falling->GetLeft(), rising->GetLeft() + 21);
    EXPECT_LE(falling->GetLeft() + 21, meter->GetWidth());
    EXPECT_FALSE(rising->IsVisible() || falling->IsVisible()) << "no change since the start";
    const struct
    {
        Uint32 button;
        bool meterShown;
    } presses[] = {
        {kPanelsMayorButton, true}, {kPanelsGodButton, false}, {kPanelsMayorButton, true}};
    EXPECT_FALSE(meter->IsVisible());
    for (const auto& press : presses)
    {
        Press(press.button, true);
        EXPECT_EQ(meter->IsVisible(), press.meterShown) << std::hex << press.button;
        EXPECT_TRUE(bar->FindWindowByID(0x6a64e353)->IsVisible()) << "the clock stays";
    }
}

// The pointer that the window manager moves onto the data set's clock brings up the hour tip, with
// the hour the clock has then; the tip follows a new hour while the pointer rests there, and goes
// when the pointer moves on to another of the bar's buttons or out over the city.
TEST_F(CityScreenIndicators, ThePointerRestingOnTheBarsClockShowsTheHourTip)
{
    const cKWRefPtr<cVYR24HourClock> clock(new cVYR24HourClock());
    gVYRCachedCitySubsystems[kVYRSubsystem24HourClock] = clock.get();
    pictures.Add(0x13d14ca3, 37 * 48, 37);
    city->SetEstablished(true);
    cVYRView3DWin& v = StartCity();
    cIKWWin* bar = v.GetControlBar();
    ASSERT_NE(bar, nullptr);
    cIKWWin* tip = bar->FindWindowByID(0xaa771fd7);
    cIKWWin* tipText = bar->FindWindowByID(0xaa771fc7);
    ASSERT_TRUE(tip && tipText);
    // The middle of a bar window on the screen.
    const auto middle = [&](Uint32 id)
    {
        cIKWWin* window = bar->FindWindowByID(id);
        Sint32 x = 0, y = 0;
        if (window)
        {
            x = window->GetWidth() / 2;
            y = window->GetHeight() / 2;
            window->WindowToScreen(x, y);
        }
        return std::pair<Sint32, Sint32>(x, y);
    };
    const auto clockAt = middle(0xaa75ca06), godAt = middle(kPanelsGodButton);
    const std::pair<Sint32, Sint32> cityAt(400, 200);
    ASSERT_EQ(manager->GetMainWindow()->MouseWindowFromPoint(clockAt.first, clockAt.second),
              bar->FindWindowByID(0xaa75ca06));
    const struct
    {
        const char* what;
        std::pair<Sint32, Sint32> at;
        Uint32 hour; // a clock message's hour, 24 for none
        bool shown;
        const char* hourText;
    } steps[] = {{"onto the clock", clockAt, 24, true, "15"},
                 {"a new hour while it rests", clockAt, 16, true, "16"},
                 {"on to the God tab", godAt, 24, false, nullptr},
                 {"back onto the clock", clockAt, 24, true, "16"},
                 {"out over the city", cityAt, 24, false, nullptr},
                 {"a new hour away from it", cityAt, 17, false, nullptr}};
    clock->SetHour(15);
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.hour < 24)
        {
            clock->SetHour(step.hour);
            cKWRefPtr<cKWMessage> message = KWCreateMessage(0x44778231);
            message->SetData(2, step.hour);
            message->SetData(3, 0);
            messages->Send(message.get());
        }
        KWWinMsg move{kKWWinMsgMouseMove, static_cast<Uint32>(step.at.first),
                      static_cast<Uint32>(step.at.second), 0};
        manager->HandleMouseInput(move);
        manager->ProcessPostedMessages();
        EXPECT_EQ(tip->IsVisible(), step.shown);
        if (step.hourText)
            EXPECT_NE(std::string(tipText->GetCaption().ToChar()).find(step.hourText),
                      std::string::npos)
                << tipText->GetCaption().ToChar();
    }
}

namespace
{

// DejaVu Sans for every text style.
class cIndicatorFonts final : public cWinBuilderServiceStandIn
{
public:
    cIndicatorFonts()
    {
        cKWRefPtr<cKWFont> face(new cKWFont);
        face->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        face->SetSize(10);
        face->SetEncoding(8);
        face->SetRenderMode(3);
        if (face->Open())
            font = face.get();
    }
    cIKWFont* GetFontStyle(Uint32) override { return font.get(); }
    cKWRefPtr<cIKWFont> font;
};

} // namespace

// The cost label is drawn in the colour of its state over a black outline, its right edge at
// the surface's 124th pixel; it shows 15 pixels up and left of the pointer and follows it, and a
// frozen label keeps its place, rises and fades and is gone after one and a half seconds.
TEST_F(CityScreenIndicators, TheCostLabelIsDrawnByThePointerAndAFrozenOneRisesAndGoes)
{
    const cKWRefPtr<cGraphicSystemStandIn> graphics(new cGraphicSystemStandIn());
    frameWork.AddSystemService(graphics.get());
    const cKWRefPtr<cIndicatorFonts> fonts(new cIndicatorFonts());
    ASSERT_TRUE(fonts->font) << "DejaVu Sans is missing";
    frameWork.AddSystemService(fonts.get());
    CacheAppServices();
    cPanelsBudget budget;
    budget.funds = 1000;
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = &budget;
    // The view's frames at the test's clock.
    class cClockedView final : public cVYRView3DWin
    {
    public:
        using cVYRView3DWin::cVYRView3DWin;
        Uint64 now = 0;

    protected:
        Uint64 _FrameMicroseconds() override { return now; }
    };
    const cKWRefPtr<cClockedView> clocked(
        new cClockedView(manager.get(), manager->GetKeyboardState()));
    view = clocked.get();
    manager->GetMainWindow()->AddChild(view.get());
    Deliver(0x26d31ec0);
    Deliver(0x26d31ec1);
    cVYRView3DWin& v = *view;
    v.OnFrame();
    cIKWWinBMP* picture = v.GetCostLabelPicture();
    cIKWBitmap* surface = v.GetCostLabelSurface();
    ASSERT_TRUE(picture && surface);
    EXPECT_EQ(surface->GetWidth(), 128u);
    EXPECT_EQ(surface->GetHeight(), 32u);
    cIKWWin* window = picture->GetWindow();
    EXPECT_FALSE(window->IsVisible());
    EXPECT_TRUE(window->GetFlag(kKWWinFlagIgnoreMouse));
    // The text's pixels of about a colour, and the rightmost column holding any.
    const auto count = [surface](Uint8 r, Uint8 g, Uint8 b, Sint32& rightmost)
    {
        size_t n = 0;
        rightmost = -1;
        for (Uint32 y = 0; y < surface->GetHeight(); ++y)
            for (Uint32 x = 0; x < surface->GetWidth(); ++x)
            {
                Uint8 pr = 0, pg = 0, pb = 0, pa = 0;
                surface->SplitColorA(surface->GetPixel(x, y), pr, pg, pb, pa);
                if (pa == 0)
                    continue;
                rightmost = std::max(rightmost, static_cast<Sint32>(x));
                // The glyphs' blending may round a full pixel one short.
                n += std::abs(pr - r) <= 2 && std::abs(pg - g) <= 2 && std::abs(pb - b) <= 2;
            }
        return n;
    };
    v.OnMouseMove(300, 200, 0);
    const struct
    {
        Uint32 cost;
        Uint8 r, g, b;
    } cases[] = {{1000, 255, 255, 40}, {1001, 255, 40, 40}};
    for (const auto& c : cases)
    {
        v.ShowAmountLabel(c.cost);
        Sint32 rightmost = -1;
        EXPECT_GT(count(c.r, c.g, c.b, rightmost), 10u) << c.cost;
        Sint32 edge = -1;
        EXPECT_GT(count(0, 0, 0, edge), 10u) << "the outline of " << c.cost;
        EXPECT_LE(rightmost, 124 + 3) << "right of the edge with its outline";
        EXPECT_GE(rightmost, 120);
        EXPECT_TRUE(window->IsVisible());
        EXPECT_EQ(window->GetRight(), 300 - 15);
        EXPECT_EQ(window->GetTop(), 200 - 15);
    }
    // The label follows the pointer.
    v.OnMouseMove(340, 260, 0);
    EXPECT_EQ(window->GetRight(), 340 - 15);
    EXPECT_EQ(window->GetTop(), 260 - 15);
    v.FreezeCostLabel(true);
    Sint32 rightmost = -1;
    EXPECT_GT(count(255, 255, 255, rightmost), 10u) << "a frozen label is white";
    // Each half second it has risen 0.13 pixels a millisecond more from where it froze, the
    // pointer's moves aside, and faded; at one and a half seconds it is gone.
    v.OnMouseMove(100, 100, 0);
    const struct
    {
        Sint32 top;
        Float32 alpha;
    } steps[] = {{245 - 66, 170.0f / 255.0f}, {245 - 133, 85.0f / 255.0f}};
    for (const auto& step : steps)
    {
        clocked->now += 500000;
        v.OnFrame();
        EXPECT_EQ(window->GetRight(), 340 - 15);
        EXPECT_NEAR(window->GetTop(), step.top, 1);
        bool on = false;
        Float32 alpha = 0.0f;
        picture->GetAlpha(on, alpha);
        EXPECT_NEAR(alpha, step.alpha, 0.01f);
        EXPECT_TRUE(window->IsVisible());
    }
    clocked->now += 500000;
    v.OnFrame();
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(v.GetCostLabelMode(), 0u);
    // Shown again, it is hidden again when the tool lets it go.
    v.ShowAmountLabel(10);
    EXPECT_TRUE(window->IsVisible());
    v.FreezeCostLabel(false);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(v.GetCostLabelMode(), 0u);
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = nullptr;
    view->Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    frameWork.RemoveSystemService(fonts.get());
    frameWork.RemoveSystemService(graphics.get());
}

// A cost spent at a place in the city (the driven limousine's action) shows at that place's
// screen position, and stays there when frozen while the pointer moves on; without a view of
// the city the label stays where it was.
TEST_F(CityScreenIndicators, ACostPlacedAtAWorldPointShowsAtItsScreenPlace)
{
    const cKWRefPtr<cGraphicSystemStandIn> graphics(new cGraphicSystemStandIn());
    frameWork.AddSystemService(graphics.get());
    const cKWRefPtr<cIndicatorFonts> fonts(new cIndicatorFonts());
    ASSERT_TRUE(fonts->font) << "DejaVu Sans is missing";
    frameWork.AddSystemService(fonts.get());
    CacheAppServices();
    cPanelsBudget budget;
    budget.funds = 1000;
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = &budget;
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetCitySize(1024.0f, 1024.0f);
    view = new cVYRView3DWin(manager.get(), manager->GetKeyboardState());
    manager->GetMainWindow()->AddChild(view.get());
    for (Uint32 type : {0x26d31ec0u, 0x26d31ec1u})
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetDataPointer(1, static_cast<cIVYRCity*>(city.get()));
        messages->Send(message.get());
    }
    cVYRView3DWin& v = *view;
    v.OnFrame();
    cIVYRViewCamera* camera = v.GetCamera();
    cVYRCameraControl* control = v.GetCameraControl();
    ASSERT_TRUE(camera && control);
    cIKWWinBMP* picture = v.GetCostLabelPicture();
    ASSERT_TRUE(picture);
    cIKWWin* window = picture->GetWindow();
    camera->SetTarget({300.0f, 0.0f, 500.0f});
    com.renderer.projection = v.GetViewProjection();
    cVYRViewTransform& transform = com.renderer.view;
    transform.renderer = &com.renderer;
    transform.worldSizeX = transform.worldSizeZ = 1024.0f;
    transform.UpdateFromCamera(*control);
    const Float32 limousine[3] = {340.0f, 0.0f, 520.0f};
    Float32 screen[2] = {};
    ASSERT_TRUE(camera->ProjectToScreen(limousine, screen));
    const Sint32 x = static_cast<Sint32>(std::lround(screen[0]));
    const Sint32 y = static_cast<Sint32>(std::lround(screen[1]));
    ASSERT_TRUE(x > 40 && y > 40 && x < v.GetWidth() && y < v.GetHeight()) << x << "," << y;

    v.OnMouseMove(20, 30, 0);
    v.ShowAmountLabel(50);
    EXPECT_EQ(window->GetRight(), 20 - 15) << "by the pointer first";
    const cPXString tipText("tip");
    v.SetToolTip(1, 0, nullptr, &tipText, 0);
    v.MoveToolTipToWorldPoint(limousine);
    EXPECT_EQ(window->GetRight(), x - 15);
    EXPECT_EQ(window->GetTop(), y - 15);
    ASSERT_TRUE(v.GetToolTipWindow());
    EXPECT_EQ(v.GetToolTipWindow()->GetAnchor().x, x) << "the tip points at the place too";
    EXPECT_EQ(v.GetToolTipWindow()->GetAnchor().y, y);
    v.RemoveToolTip(1);
    v.FreezeCostLabel(true);
    v.OnMouseMove(100, 100, 0);
    EXPECT_EQ(v.GetCostLabelMode(), 2u);
    EXPECT_EQ(window->GetRight(), x - 15) << "a frozen label keeps its place";
    EXPECT_TRUE(window->IsVisible());

    com.renderer.hasView = false;
    v.MoveToolTipToWorldPoint({900.0f, 0.0f, 900.0f});
    EXPECT_EQ(window->GetRight(), x - 15) << "no view of the city, no move";
    com.renderer.hasView = true;
    com.renderer.projection = nullptr;
    gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = nullptr;
    view->Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    frameWork.RemoveSystemService(fonts.get());
    frameWork.RemoveSystemService(graphics.get());
}

// The tool tips' balloon comes with the city screen, hidden and skinned. The first tip of the
// list shows in it by the pointer, where the window manager last saw the mouse, and follows the
// pointer's moves, also out of the view; a tip of the price mode also tells the view's amount;
// with the list emptied the balloon hides.
TEST_F(CityScreenIndicators, TheFirstToolTipShowsInTheBalloonByThePointerUntilTheListIsEmpty)
{
    const cKWRefPtr<cIndicatorFonts> fonts(new cIndicatorFonts());
    ASSERT_TRUE(fonts->font) << "DejaVu Sans is missing";
    frameWork.AddSystemService(fonts.get());
    CacheAppServices();
    pictures.Add(0x14416190, 80, 80);
    cVYRView3DWin& v = StartCity();
    cVYRWinCommonWindow* tip = v.GetToolTipWindow();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->GetParent(), static_cast<cIKWWin*>(&v));
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_TRUE(tip->GetFlag(kKWWinFlagIgnoreMouse));
    EXPECT_EQ(tip->GetSkin(), pictures.pictures[0x14416190].get());
    const auto text = [](const cIKWString& s) { return std::string(s.ToChar(), s.Strlen()); };
    const auto pointer = [this](Sint32 x, Sint32 y)
    {
        KWWinMsg move;
        move.type = kKWWinMsgMouseMove;
        move.word1 = Uint32(x);
        move.word2 = Uint32(y);
        manager->HandleMouseInput(move);
    };

    pointer(300, 200);
    const cPXString title("Zoning"), body("3 buildings in the way"), steep("Too steep");
    v.SetToolTip(1, 0, &title, &body, 0);
    EXPECT_TRUE(tip->IsVisible());
    EXPECT_EQ(text(tip->GetTitle()), "Zoning");
    EXPECT_EQ(text(tip->GetText()), "3 buildings in the way");
    EXPECT_EQ(tip->GetAnchor().x, 300);
    EXPECT_EQ(tip->GetAnchor().y, 200);
    KWRect first{};
    tip->GetArea(first);
    EXPECT_GT(first.right - first.left, 0);
    // A shown balloon stands beside the pointer, within reach of it.
    EXPECT_LT(std::abs((first.left + first.right) / 2 - 300), 200);
    EXPECT_LT(std::abs((first.top + first.bottom) / 2 - 200), 150);

    pointer(340, 260);
    EXPECT_EQ(tip->GetAnchor().x, 340);
    EXPECT_EQ(tip->GetAnchor().y, 260);
    KWRect moved{};
    tip->GetArea(moved);
    EXPECT_EQ(moved.left - first.left, 40) << "the balloon follows the pointer";

    // A tip of higher priority in the price mode shows first, with the amount under its text.
    v.ShowAmountLabel(250);
    v.SetToolTip(2, 5, nullptr, &steep, 1);
    EXPECT_EQ(text(tip->GetTitle()), "");
    const std::string priced = text(tip->GetText());
    EXPECT_EQ(priced.rfind("Too steep\n", 0), 0u) << priced;
    EXPECT_NE(priced.find("250"), std::string::npos) << priced;
    EXPECT_EQ(tip->GetAnchor().x, 340) << "a shown balloon stays where it is";

    // Out of the view the balloon goes with the cursor, out of sight but not hidden.
    v.OnMouseExitView();
    EXPECT_TRUE(tip->IsVisible());
    EXPECT_EQ(tip->GetAnchor().x, -10000);
    pointer(120, 150);
    EXPECT_EQ(tip->GetAnchor().x, 120);

    v.RemoveToolTip(2);
    EXPECT_EQ(text(tip->GetText()), "3 buildings in the way") << "no amount in mode 0";
    const cPXString none("");
    v.SetToolTip(1, 0, &none, &none, 0);
    EXPECT_TRUE(v.GetToolTips().empty()) << "two empty texts take the tip away";
    EXPECT_FALSE(tip->IsVisible());

    // Shown again, it comes up where the pointer is now.
    pointer(500, 100);
    v.SetToolTip(3, 0, nullptr, &body, 0);
    EXPECT_TRUE(tip->IsVisible());
    EXPECT_EQ(tip->GetAnchor().x, 500);
    EXPECT_EQ(tip->GetAnchor().y, 100);
    view->Shutdown();
    EXPECT_EQ(v.GetToolTipWindow(), nullptr);
    EXPECT_TRUE(v.GetToolTips().empty());
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    frameWork.RemoveSystemService(fonts.get());
}

// A tip of the price mode tells the price the cost label shows at that moment, and no price
// while the label is off: a drag refused after a dear building was placed names its reason
// alone, and a price that changes under an unchanged reason changes in the balloon too.
TEST_F(CityScreenIndicators, APriceTipTellsThePriceTheLabelShowsNowOrNone)
{
    const cKWRefPtr<cIndicatorFonts> fonts(new cIndicatorFonts());
    ASSERT_TRUE(fonts->font) << "DejaVu Sans is missing";
    frameWork.AddSystemService(fonts.get());
    CacheAppServices();
    cVYRView3DWin& v = StartCity();
    cVYRWinCommonWindow* tip = v.GetToolTipWindow();
    ASSERT_TRUE(tip);
    const auto shown = [tip]
    { return std::string(tip->GetText().ToChar(), tip->GetText().Strlen()); };
    const cPXString inTheWay("Something is in the way");
    // The plant's price, left on the label by the building tool.
    v.ShowAmountLabel(5000);
    v.SetToolTip(7, 0, nullptr, &inTheWay, 1);
    EXPECT_NE(shown().find("5"), std::string::npos) << shown();
    const struct
    {
        const char* step;
        std::function<void()> act;
        const char* price; // none: the reason alone
    } steps[] = {
        {"the refused path turns the label off", [&] { v.FreezeCostLabel(false); }, nullptr},
        {"the same reason set again", [&] { v.SetToolTip(7, 0, nullptr, &inTheWay, 1); }, nullptr},
        {"a price of the path's own", [&] { v.ShowAmountLabel(74); }, "74"},
        {"the price grows as the path does", [&] { v.ShowAmountLabel(88); }, "88"},
        {"the label frozen as the path is built", [&] { v.FreezeCostLabel(true); }, "88"},
        {"the frozen label gone", [&] { v.FreezeCostLabel(false); }, nullptr},
    };
    for (const auto& s : steps)
    {
        s.act();
        if (s.price)
            EXPECT_EQ(shown(), "Something is in the way\n\u00a7" + std::string(s.price)) << s.step;
        else
            EXPECT_EQ(shown(), "Something is in the way") << s.step;
    }
    view->Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    frameWork.RemoveSystemService(fonts.get());
}

namespace
{

// The city-state window's trend bars, with their exemplars of the test's making.
class CityTrendBars : public CityItemMenus
{
protected:
    void Bar(Uint32 id, bool history, bool curve)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, 0x690f693f, id);
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        if (history)
            SetPropertyUint32(set, 0x6a6564f4, id + 1);
        if (curve)
            SetPropertyFloat32Array(set, 0x6a6564f6, {0, 0, 100, 1});
        ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
        keys->Put(key, {});
    }
    const cVYRWinTrendBar* Find(Uint32 id) const
    {
        cIKWWin* state = view->FindWindowByID(0x6a64e3c0);
        return state ? dynamic_cast<const cVYRWinTrendBar*>(state->FindWindowByID(id)) : nullptr;
    }
};

} // namespace

// The city screen loads the city-state window hidden and gives each of its six trend bars the
// statistic and curve of its exemplar, which then move the bar: a bar whose exemplar lacks the
// statistic or the curve, or that has no exemplar, follows none.
TEST_F(CityTrendBars, EachTrendBarFollowsTheStatisticOfItsExemplar)
{
    Bar(0x6a5e6edc, true, true);
    Bar(0x6a5e6edd, false, true);
    Bar(0x6a5e6ede, true, false);
    Bar(0x6a5e6ee1, true, true);
    cVYRView3DWin& v = StartCity();
    cIKWWin* state = v.FindWindowByID(0x6a64e3c0);
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->IsVisible());
    EXPECT_FALSE(state->GetFlag(kKWWinFlagAcceptFocus));
    const struct
    {
        Uint32 id, history;
    } bars[] = {{0x6a5e6edc, 0x6a5e6edd}, {0x6a5e6edd, 0}, {0x6a5e6ede, 0},
                {0x6a5e6edf, 0},          {0x6a5e6ee0, 0}, {0x6a5e6ee1, 0x6a5e6ee2}};
    for (const auto& bar : bars)
    {
        const cVYRWinTrendBar* window = Find(bar.id);
        ASSERT_NE(window, nullptr) << std::hex << bar.id;
        EXPECT_EQ(window->GetModel().GetHistoryID(), bar.history) << std::hex << bar.id;
    }
    // A record of the first bar's statistic sets its target on the curve: 25 of 100 is a quarter.
    cKWRefPtr<cKWMessage> record = KWCreateMessage(kVYRMessageHistoryRecord);
    record->SetData(1, 0x6a5e6edd);
    record->SetData(2, 25);
    messages->Send(record.get());
    EXPECT_FLOAT_EQ(Find(0x6a5e6edc)->GetModel().GetTarget(), 0.25f);
    EXPECT_FLOAT_EQ(Find(0x6a5e6ee1)->GetModel().GetTarget(), 0.0f) << "another statistic";
}

namespace
{

// A mission as the situation manager reads it: its advice's title and one description per
// target.
class cTimerSituation final : public cCitySituationAdviceDefaults
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRCitySituationAdviceIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRCitySituationAdvice*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    cIVYRAdvice* GetAdvice() const override { return const_cast<cPanelsAdvice*>(&advice); }
    Sint32 GetCondition() const override { return condition; }
    const cIKWString& GetSuccessText() const override { return none; }
    const cIKWString& GetFailureText() const override { return none; }
    const cIKWString& GetProgressText(Uint16 n) const override
    {
        if (n == 0 || progress.empty())
            return none;
        return n <= progress.size() ? progress[n - 1u] : progress.front();
    }
    const cIKWString& GetRewardProgressText() const override { return none; }
    const cIKWString& GetRewardUnlockedText() const override { return none; }

    cPanelsAdvice advice{0, 50, 0x1d, "Catch the thief", true};
    std::vector<cPXString> progress;
    Sint32 condition = 1;
    cPXString none;
};

constexpr Uint32 kTimerLayout = 0x7a5c0001;

// A control that notes the keys it is given.
class cTimerDrive final : public cVYRViewInputControl
{
public:
    bool OnKeyDown(Uint32 key, Uint32) override
    {
        keys.push_back(key);
        return true;
    }
    std::vector<Uint32> keys;
};

class CityScreenSituation : public CityScreenIndicators
{
protected:
    void SetUp() override
    {
        CityScreenIndicators::SetUp();
        layouts->files[kTimerLayout] = "situation-timer.txt";
        gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = &situations;
    }
    cIKWWin* Timer() const { return view ? view->GetSituationTimerWindow() : nullptr; }
    cIKWWin* Part(Uint32 id) const { return Timer() ? Timer()->FindWindowByID(id) : nullptr; }
    bool Shown(Uint32 id) const { return Part(id) && Part(id)->IsVisible(); }
    std::string Caption(Uint32 id) const
    {
        return Part(id) ? Part(id)->GetCaption().ToChar() : "(none)";
    }
    // The count-down's text and colour.
    std::pair<std::string, Uint32> Countdown() const
    {
        cKWRefPtr<cIKWWinText> text;
        Uint32 colour = 0;
        if (!Timer() || !Timer()->FindWindowByIDAs(0x4c081a8e, kKWWinTextIID, text.AsPPVoid()) ||
            !text || !text->GetColor(0, colour))
            return {"(none)", 0};
        return {text->GetWindow()->GetCaption().ToChar(), colour};
    }
    Sint32 BlockHeight() const { return Part(0x10000005) ? Part(0x10000005)->GetHeight() : -1; }
    void Situation(Uint32 type, Uint32 on)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData(1, on);
        message->SetObject2(&mission);
        messages->Send(message.get());
    }
    void Press(Uint32 button)
    {
        Timer()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    }

    cIndicatorSituations situations;
    cTimerSituation mission;
};

constexpr Uint32 kTimerWhite = 0xffffffff;
constexpr Uint32 kTimerRed = 0xffff0000;

} // namespace

// The situation window opens once from its layout at the view's right edge with its texts
// folded, the folded bar hidden; a layout of 0 or one the data lacks opens nothing.
TEST_F(CityScreenSituation, TheWindowOpensOnceAtTheRightEdgeWithItsDescriptionFolded)
{
    cVYRView3DWin& v = StartCity(1024, 768);
    v.ShowSituationTimer(0);
    v.ShowSituationTimer(0x7a5cffff);
    EXPECT_EQ(Timer(), nullptr);
    EXPECT_EQ(v.FindWindowByID(0x10000006), nullptr);
    v.ShowSituationTimer(kTimerLayout);
    ASSERT_NE(Timer(), nullptr);
    EXPECT_EQ(Timer()->GetParent(), static_cast<cIKWWin*>(&v));
    KWRect area{};
    Timer()->GetArea(area);
    EXPECT_EQ(area.left, 1024 - 232 - 8);
    EXPECT_EQ(area.top, 48) << "the layout's height on the screen";
    EXPECT_FALSE(Shown(0xcc1a6983));
    EXPECT_TRUE(Shown(0x10000005));
    EXPECT_FALSE(Shown(0x0c3cb614));
    EXPECT_EQ(BlockHeight(), 24 + 8) << "down to the description's top";
    const Uint32 children = v.GetChildCount();
    cIKWWin* first = Timer();
    v.ShowSituationTimer(kTimerLayout);
    EXPECT_EQ(Timer(), first);
    EXPECT_EQ(v.GetChildCount(), children);
}

// The situation window is clicked while the player drives, never typed into: neither it nor its
// fold buttons take the keys from the view, so Escape stays the drive's.
TEST_F(CityScreenSituation, TheWindowTakesNoKeysFromTheView)
{
    cVYRView3DWin& v = StartCity(1024, 768);
    v.ShowSituationTimer(kTimerLayout);
    ASSERT_NE(Timer(), nullptr);
    manager->SetFocus(&v);
    for (cIKWWin* window : {Timer(), Timer()->FindWindowByID(0xcc1a6983),
                            Timer()->FindWindowByID(0x10000005)})
    {
        ASSERT_NE(window, nullptr);
        manager->SetFocus(window);
        EXPECT_EQ(manager->GetFocus(), static_cast<cIKWWin*>(&v)) << std::hex << window->GetID();
    }
}

// The count-down shows minutes and seconds of the whole seconds left, the hours dropped; it is
// red for the last minute down to 21 seconds and then on every odd second. A mission without a
// time, a time that does not convert, or no mission at all shows an empty white text.
TEST_F(CityScreenSituation, TheCountdownShowsMinutesAndSecondsRedInTheLastMinuteThenBlinking)
{
    cVYRView3DWin& v = StartCity();
    v.ShowSituationTimer(kTimerLayout);
    ASSERT_NE(Timer(), nullptr);
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const struct
    {
        bool running;
        Float32 remaining, total;
        const char* text;
        Uint32 colour;
    } cases[] = {
        {true, 3725.0f, 4000.0f, "02:05", kTimerWhite},
        {true, 90.9f, 120.0f, "01:30", kTimerWhite},
        {true, 60.0f, 120.0f, "01:00", kTimerWhite},
        {true, 59.9f, 120.0f, "00:59", kTimerRed},
        {true, 30.0f, 120.0f, "00:30", kTimerRed},
        {true, 21.0f, 120.0f, "00:21", kTimerRed},
        {true, 20.0f, 120.0f, "00:20", kTimerWhite},
        {true, 19.0f, 120.0f, "00:19", kTimerRed},
        {true, 18.0f, 120.0f, "00:18", kTimerWhite},
        {true, 0.5f, 120.0f, "00:00", kTimerWhite},
        {true, -1.0f, 120.0f, "00:00", kTimerRed},
        {true, 30.0f, 0.9f, "", kTimerWhite},
        {true, 30.0f, -5.0f, "", kTimerWhite},
        {true, nan, 120.0f, "", kTimerWhite},
        {true, 30.0f, nan, "", kTimerWhite},
        {true, 1e30f, 120.0f, "", kTimerWhite},
        {true, 30.0f, 1e30f, "", kTimerWhite},
        {true, -1e30f, 120.0f, "", kTimerWhite},
        {false, 30.0f, 120.0f, "", kTimerWhite},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.running << " " << c.remaining << " of " << c.total);
        situations.mission = c.running ? &mission : nullptr;
        situations.remaining = c.remaining;
        situations.total = c.total;
        v.UpdateSituationTimer();
        EXPECT_EQ(Countdown(), std::make_pair(std::string(c.text), c.colour));
    }
}

// A mission's start opens the window, which names the mission and the description of its
// current target, unfolded only while there is one; each new target changes them, and the
// mission's end closes the window. A drive without a mission opens none, and without a
// manager nothing changes.
TEST_F(CityScreenSituation, TheWindowOpensWithTheMissionFollowsItsTargetsAndClosesAtItsEnd)
{
    mission.progress = {cPXString("Follow the van")};
    cVYRView3DWin& v = StartCity();
    situations.mission = &mission;
    Situation(0xabbbca64, 1);
    ASSERT_NE(Timer(), nullptr) << "the start opens the window";
    EXPECT_EQ(Caption(0x8c087e51), "Catch the thief");
    EXPECT_EQ(Caption(0x6c3cb626), "Follow the van");
    EXPECT_TRUE(Shown(0x0c3cb614));
    EXPECT_EQ(BlockHeight(), 78 + 8) << "down to the description's bottom";
    const struct
    {
        const char* progress;
        bool unfolded;
    } targets[] = {{"Stop the van", true}, {"", false}, {"Stop the van", true}};
    for (const auto& t : targets)
    {
        SCOPED_TRACE(t.progress);
        mission.progress[0] = cPXString(t.progress);
        Situation(0xac083d7d, 0);
        EXPECT_EQ(Caption(0x8c087e51), "Catch the thief");
        EXPECT_EQ(Caption(0x6c3cb626), t.progress);
        EXPECT_EQ(Shown(0x0c3cb614), t.unfolded);
        EXPECT_EQ(BlockHeight(), t.unfolded ? 86 : 32);
    }
    situations.mission = nullptr;
    Situation(0xabbbca64, 0);
    EXPECT_EQ(Timer(), nullptr) << "the end closes it";
    EXPECT_EQ(v.FindWindowByID(0x10000006), nullptr);
    manager->ProcessPostedMessages();
    // A drive names no situation.
    cKWRefPtr<cKWMessage> drive = KWCreateMessage(0xabbbca64);
    drive->SetData(1, 1);
    messages->Send(drive.get());
    EXPECT_EQ(Timer(), nullptr);
    // The next mission opens it again.
    situations.mission = &mission;
    mission.progress[0] = cPXString("Follow the van");
    Situation(0xabbbca64, 1);
    ASSERT_NE(Timer(), nullptr);
    EXPECT_EQ(Caption(0x6c3cb626), "Follow the van");
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = nullptr;
    mission.progress[0] = cPXString("Stop the van");
    Situation(0xac083d7d, 0);
    EXPECT_EQ(Caption(0x6c3cb626), "Follow the van");
}

// The minimise button folds the texts into the small bar and the restore button brings them
// back; the end button ends a drive as its escape key does, and a removed window is gone from
// the view, which then updates nothing.
TEST_F(CityScreenSituation, ItsButtonsFoldTheTextsAndItIsTakenOffTheView)
{
    cVYRView3DWin& v = StartCity();
    v.ShowSituationTimer(kTimerLayout);
    ASSERT_NE(Timer(), nullptr);
    const struct
    {
        Uint32 button;
        bool bar, texts;
    } presses[] = {{0x4bb92c21, true, false}, {0x4bb92c21, true, false}, {0x4bb92c20, false, true}};
    for (const auto& p : presses)
    {
        Press(p.button);
        EXPECT_EQ(Shown(0xcc1a6983), p.bar) << std::hex << p.button;
        EXPECT_EQ(Shown(0x10000005), p.texts) << std::hex << p.button;
    }
    // The restore button sits in the folded bar: its press reaches the view as well.
    Press(0x4bb92c21);
    cIKWWin* restore = Part(0x4bb92c20);
    ASSERT_NE(restore, nullptr);
    ASSERT_EQ(restore->GetNotifyTarget(), Timer());
    Timer()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x4bb92c20, 0});
    EXPECT_TRUE(Shown(0x10000005));
    // The end button speaks to a drive only.
    const struct
    {
        Uint32 id;
        bool ended;
    } controls[] = {{0x2b709677, false}, {0x2b709676, true}};
    for (const auto& c : controls)
    {
        cKWRefPtr<cTimerDrive> drive(new cTimerDrive());
        drive->SetId(c.id);
        v.PushInputControl(drive.get(), 2);
        Press(0x4bb92c1f);
        EXPECT_EQ(drive->keys, c.ended ? std::vector<Uint32>{27} : std::vector<Uint32>{})
            << std::hex << c.id;
        v.PopAllInputControls(true);
    }
    v.RemoveSituationTimer();
    manager->ProcessPostedMessages();
    EXPECT_EQ(Timer(), nullptr);
    EXPECT_EQ(v.FindWindowByID(0x10000006), nullptr);
    v.UpdateSituationTimer();
    v.RemoveSituationTimer();
    // Once gone, it opens again.
    v.ShowSituationTimer(kTimerLayout);
    EXPECT_NE(Timer(), nullptr);
}

namespace
{

// A car the player may drive on a mission.
class cTimerCar final : public cVYRAutomatonBase
{
public:
    cTimerCar() : cVYRAutomatonBase(0, {})
    {
        SetFlag(kVYRAutomatonFlagSelfControl, true);
        mPosition[0] = 512.0f;
        mPosition[2] = 512.0f;
    }
};

// The game's situation manager, started and made the city's.
cKWRefPtr<cVYRCitySituationManager> StartSituationManager()
{
    cKWRefPtr<cVYRCitySituationManager> made;
    made.Attach(static_cast<cVYRCitySituationManager*>(
        static_cast<cIVYRCitySituationManager*>(cVYRCitySituationManager::Create())));
    made->AddRef();
    EXPECT_TRUE(made->Init());
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] =
        static_cast<cIVYRCitySituationManager*>(made.get());
    return made;
}

} // namespace

// With the game's situation manager running an escape mission of the default minute, the
// window opens as the mission starts and, frame by frame, counts the mission's own time down,
// red and blinking towards its end, and gives way to the outcome's pop-up when the time has
// run out.
TEST_F(CityScreenSituation, TheWindowCountsTheManagersMissionDownAndGivesWayToItsOutcome)
{
    cIKWBitmap* frame = pictures.Add(0x14315e62, 24, 24);
    city->SetCitySize(1024.0f, 1024.0f);
    cVYRView3DWin& v = StartCity();
    const cKWRefPtr<cVYRCitySituationManager> situationManager = StartSituationManager();
    const cKWRefPtr<cTimerCar> car(new cTimerCar());
    mission.condition = 2;
    ASSERT_TRUE(situationManager->SelectSituation(&mission, car.get(), true));
    messages->ProcessQueue(100);
    EXPECT_EQ(Timer(), nullptr) << "the briefing opens no window";
    situationManager->StartMission();
    ASSERT_NE(Timer(), nullptr) << "the mission's start opens it";
    EXPECT_EQ(Border(), frame) << "the mission's frame";
    EXPECT_EQ(Caption(0x8c087e51), "Catch the thief");
    const auto tick = [&](Float32 ms)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageAnimationTick));
        Uint32 bits = 0;
        std::memcpy(&bits, &ms, sizeof bits);
        message->SetData3(bits);
        situationManager->DoMessage(message);
    };
    // The four seconds' countdown before the drive goes by first; the frame that ends it
    // counts for the mission.
    tick(16.0f);
    tick(3000.0f);
    v.OnFrame();
    EXPECT_EQ(Countdown(), std::make_pair(std::string("01:00"), kTimerWhite));
    const struct
    {
        Float32 ms;
        const char* text;
        Uint32 colour;
    } steps[] = {{1000.0f, "00:59", kTimerRed},   {38000.0f, "00:21", kTimerRed},
                 {1000.0f, "00:20", kTimerWhite}, {1000.0f, "00:19", kTimerRed},
                 {1000.0f, "00:18", kTimerWhite}, {17500.0f, "00:00", kTimerWhite},
                 {250.0f, "00:00", kTimerWhite}};
    for (const auto& step : steps)
    {
        tick(step.ms);
        v.OnFrame();
        EXPECT_EQ(Countdown(), std::make_pair(std::string(step.text), step.colour)) << step.ms;
    }
    ASSERT_EQ(situationManager->GetMissionState(), kVYRMissionRunning);
    tick(1000.0f);
    EXPECT_EQ(situationManager->GetMissionState(), kVYRMissionFailed);
    tick(1000.0f);
    EXPECT_NE(Timer(), nullptr) << "until the outcome is shown";
    messages->ProcessQueue(100);
    EXPECT_TRUE(situationManager->IsPopupOpen());
    EXPECT_EQ(Timer(), nullptr);
    // Opened again for the outcome and closed with it.
    v.ShowSituationTimer(kTimerLayout);
    ASSERT_NE(Timer(), nullptr);
    sVYRSituationPopupEvent close;
    EXPECT_TRUE(situationManager->OnPopupEvent(close));
    EXPECT_EQ(Timer(), nullptr);
    EXPECT_EQ(Border(), frame) << "until the outcome is dismissed";
    messages->ProcessQueue(100);
    EXPECT_EQ(situationManager->GetCurrentSituation(), nullptr);
    EXPECT_EQ(Border(), nullptr) << "the ended mission's frame goes with it";
    situationManager->Shutdown();
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = nullptr;
    cVYRAutomataManager::StopDriveMode();
    car->Shutdown();
}

// The pop-up of the manager's situation is its layout's window, run modally over the city view
// with the page in its HTML control written in the control's colour; the briefing's accept
// starts the mission, and the failure's OK dismisses it, each closing the window.
TEST_F(CityScreenSituation, ThePopupRunsModallyOverTheViewAndItsButtonsAnswerIt)
{
    layouts->files[0x2bb16d50] = "situation-briefing.txt";
    layouts->files[0x4bbc080f] = "situation-failure.txt";
    city->SetCitySize(1024.0f, 1024.0f);
    cVYRView3DWin& v = StartCity();
    const cKWRefPtr<cVYRCitySituationManager> situationManager = StartSituationManager();
    const cKWRefPtr<cTimerCar> car(new cTimerCar());
    mission.condition = 2;
    std::vector<cKWRefPtr<cIKWWin>> shown;
    std::vector<std::string> pages;
    Uint32 answer = 6;
    manager->modalLoop = [&](cIKWWin* dialog)
    {
        shown.emplace_back(dialog);
        pages.push_back(situationManager->GetPopupPage().html);
        EXPECT_TRUE(situationManager->IsPopupOpen());
        EXPECT_EQ(situationManager->GetPopupWindow()->GetWindow(), dialog);
        EXPECT_EQ(dialog->GetParent(), static_cast<cIKWWin*>(&v));
        Click(dialog, answer);
        return EndedWith();
    };
    ASSERT_TRUE(situationManager->SelectSituation(&mission, car.get(), true));
    messages->ProcessQueue(100);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->GetID(), 0xebb16d71u);
    EXPECT_EQ(app.modal, std::vector<cIKWWin*>{shown[0].get()});
    EXPECT_EQ(app.ended, std::vector<cIKWWin*>{shown[0].get()});
    EXPECT_NE(pages[0].find("BGCOLOR=\"#e8ecf6\""), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Catch the thief"), std::string::npos);
    EXPECT_EQ(situationManager->GetMissionState(), kVYRMissionRunning);
    EXPECT_FALSE(situationManager->IsPopupOpen());
    EXPECT_EQ(situationManager->GetPopupWindow(), nullptr);
    manager->ProcessPostedMessages();
    EXPECT_EQ(v.FindWindowByID(0xebb16d71), nullptr) << "destroyed once answered";

    // The default minute runs out, and the failure's page comes a second later.
    answer = 1;
    const auto tick = [&](Float32 ms)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageAnimationTick));
        Uint32 bits = 0;
        std::memcpy(&bits, &ms, sizeof bits);
        message->SetData3(bits);
        situationManager->DoMessage(message);
    };
    for (Float32 ms : {16.0f, 4000.0f, 60000.0f, 1000.0f})
        tick(ms);
    ASSERT_EQ(situationManager->GetMissionState(), kVYRMissionFailed);
    messages->ProcessQueue(100);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1]->GetID(), 0xebbc081eu);
    EXPECT_NE(pages[1].find("BGCOLOR=\"#f6e4e0\""), std::string::npos) << pages[1];
    EXPECT_EQ(situationManager->GetPopupPage().layoutInstance, 0x4bbc080fu);
    EXPECT_FALSE(situationManager->IsPopupOpen());
    messages->ProcessQueue(100);
    EXPECT_EQ(situationManager->GetCurrentSituation(), nullptr) << "dismissed";
    situationManager->Shutdown();
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = nullptr;
    cVYRAutomataManager::StopDriveMode();
    car->Shutdown();
}

namespace
{

constexpr Uint32 kDriveRestoreButton = 0x43;

// A drivable automaton that stands where it is put.
class cDriveCar final : public cVYRAutomatonBase
{
public:
    cDriveCar() : cVYRAutomatonBase(0, {}) {}
};

// The city screen with the real drive mode on its view: the data set's panel and aid layouts and
// drive keys, and the vehicles' panel exemplar as the data set has it.
class CityScreenDrive : public CityItemMenus
{
protected:
    void SetUp() override
    {
        CityItemMenus::SetUp();
        layouts->files[0x4bcb9389] = "drive-panel.txt";
        layouts->files[0x8c1a5c9f] = "drive-panel-small.txt";
        layouts->files[0xec1b2362] = "drive-aid.txt";
        ASSERT_TRUE(resources->RegisterFactory(kPXWinKeyAcceleratorResFactoryCID,
                                               kPXWinKeyAcceleratorResType, keyFactory));
        std::ifstream in(std::string(VH_SOURCE_DIR) + "/data/keys/drive.txt");
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        keys->Put({kPXWinKeyAcceleratorResType, 0x6a231eaa, 0x0c0eaad0},
                  cBytes(text.begin(), text.end()));
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, 0x690f693f, kVYRVehiclePanelExemplar);
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        SetPropertyUint32(set, 0x2be8e61b, 0x4bcb9389);
        SetPropertyUint32(set, 0xec1b2361, 0xec1b2362);
        ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
        keys->Put(key, {});
    }
    void TearDown() override
    {
        car->ClearStates();
        CityItemMenus::TearDown();
    }
    // The view's command for the key as its accelerator gives it, 0 for none.
    Uint32 KeyCommand(Uint32 key) const
    {
        cIPXWinKeyAccelerator* accelerator = view->GetKeyAccelerator();
        Uint32 command = 0;
        return accelerator && accelerator->LookupType(key, 0, true, &command) ? command : 0;
    }
    cKWRefPtr<cPXWinKeyAcceleratorResFactory> keyFactory{new cPXWinKeyAcceleratorResFactory()};
    cKWRefPtr<cDriveCar> car{new cDriveCar()};
};

} // namespace

// Taking a car over hides the control bar, and the restore button it would leave, behind the
// driving panel at the bottom centre of the view; the aid sits at the top centre and the view's
// keys give way to the drive's. The panel's buttons fold and zoom it, and when the drive ends
// the panels and the aid go and the bar and the view's keys come back.
TEST_F(CityScreenDrive, ADriveSwapsTheBarForTheDrivingPanelUntilItEnds)
{
    cVYRView3DWin& v = StartCity();
    ASSERT_NE(v.GetControlBar(), nullptr);
    const Uint32 viewZoomIn = KeyCommand(0x21);
    const cKWRefPtr<cVYRPlayerDriveControl> control(new cVYRPlayerDriveControl());
    v.PushInputControl(control.get(), 2);
    EXPECT_EQ(KeyCommand(0x09), kVYRCommandToggleDrivingPanel) << "the drive's keys";
    EXPECT_EQ(KeyCommand(0x26), 0u) << "the forward key is the drive's control code 0";
    control->TakeControl(car.get());

    EXPECT_TRUE(v.IsControlPanelHidden());
    EXPECT_FALSE(v.GetControlBar()->IsVisible());
    EXPECT_FALSE(PanelShown(0));
    EXPECT_FALSE(v.GetChildByID(kDriveRestoreButton)->IsVisible());
    cIKWWin* panel = v.GetChildByID(kVYRDrivingPanelMaximisedID);
    cIKWWin* folded = v.GetChildByID(kVYRDrivingPanelMinimisedID);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(folded, nullptr);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_FALSE(folded->IsVisible());
    EXPECT_EQ(panel->GetLeft(), (800 - panel->GetWidth()) / 2);
    EXPECT_EQ(panel->GetTop(), 600 - panel->GetHeight());
    EXPECT_EQ(folded->GetTop(), 600 - folded->GetHeight());
    // Without a camera the view stands at its farthest zoom: only closer is open.
    EXPECT_TRUE(panel->GetChildByID(0x4992046a)->IsEnabled());
    EXPECT_FALSE(panel->GetChildByID(0xe9920494)->IsEnabled());
    ASSERT_EQ(v.GetDrivingAid().size(), 1u);
    cIKWWin* aid = v.GetDrivingAid().front().get();
    EXPECT_EQ(aid->GetParent(), static_cast<cIKWWin*>(&v));
    EXPECT_EQ(aid->GetLeft(), (800 - aid->GetWidth()) / 2);
    EXPECT_EQ(aid->GetTop(), 0);

    // Each frame shows the car's height over the ground: 100 more once it stands 100 higher.
    cKWRefPtr<cKWMessage> tick = KWCreateMessage(kVYRMessageAnimationTick);
    tick->SetData(3, std::bit_cast<Uint32>(16.0f));
    car->SetPosition(0.0f, 0.0f, 0.0f);
    control->DoMessage(tick.get());
    const std::string low = panel->GetChildByID(0xec0ea996)->GetCaption().ToChar();
    ASSERT_FALSE(low.empty());
    car->SetPosition(0.0f, 100.0f, 0.0f);
    control->DoMessage(tick.get());
    EXPECT_EQ(panel->GetChildByID(0xec0ea996)->GetCaption().ToChar(),
              std::to_string(std::stoi(low) + 100));

    // The panel's fold button and the folded panel's unfold button, through the commands.
    panel->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x2c16c9cb, 0});
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_TRUE(folded->IsVisible());
    folded->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x4c1a5cc9, 0});
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_FALSE(folded->IsVisible());
    // Tab, a key the drive does not steer with, reaches the view's keys: the drive's fold them.
    const KWWinMsg tab{kKWWinMsgKeyDown, 0x09, 0, 0};
    EXPECT_TRUE(v.DoWinMsg(
        {kKWWinMsgUnhandledKey, 0, kKWWinMsgKeyDown, reinterpret_cast<std::uintptr_t>(&tab)}));
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_TRUE(folded->IsVisible());
    EXPECT_TRUE(v.DoWinMsg(
        {kKWWinMsgUnhandledKey, 0, kKWWinMsgKeyDown, reinterpret_cast<std::uintptr_t>(&tab)}));
    EXPECT_TRUE(panel->IsVisible());

    // Escape ends the drive and the view drops the mode.
    const cKWRefPtr<cIKWWin> heldPanel(panel);
    EXPECT_TRUE(control->OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
    EXPECT_EQ(v.GetInputControlCount(), 0u);
    EXPECT_EQ(v.GetChildByID(kVYRDrivingPanelMaximisedID), nullptr);
    EXPECT_EQ(v.GetChildByID(kVYRDrivingPanelMinimisedID), nullptr);
    EXPECT_EQ(heldPanel->GetParent(), nullptr);
    EXPECT_TRUE(v.GetDrivingAid().empty());
    EXPECT_FALSE(v.IsControlPanelHidden());
    EXPECT_TRUE(v.GetControlBar()->IsVisible());
    EXPECT_TRUE(PanelShown(0));
    EXPECT_FALSE(v.GetChildByID(kDriveRestoreButton)->IsVisible());
    EXPECT_EQ(KeyCommand(0x21), viewZoomIn) << "the view's own keys are back";
    EXPECT_EQ(KeyCommand(0x09), 0u);
}

// A bar the player hid stays hidden when a drive mode ends before anything was driven; a drive
// that took a car brings the bar back with its layout.
TEST_F(CityScreenDrive, AModeThatDroveNothingLeavesTheBarAsThePlayerHadIt)
{
    cVYRView3DWin& v = StartCity();
    v.SetControlPanelHidden(true);
    const cKWRefPtr<cVYRPlayerDriveControl> control(new cVYRPlayerDriveControl());
    v.PushInputControl(control.get(), 2);
    control->StartPicking();
    control->OnKeyDown(cVYRViewInputControl::kKeyEscape, 0);
    EXPECT_TRUE(v.IsControlPanelHidden());
    EXPECT_TRUE(v.GetRestoreButton()->IsVisible());
    // Opening an aid twice keeps one; the view's own shutdown takes it down.
    v.OpenDrivingAid(0xec1b2362);
    v.OpenDrivingAid(0xec1b2362);
    ASSERT_EQ(v.GetDrivingAid().size(), 1u);
    const cKWRefPtr<cIKWWin> aid(v.GetDrivingAid().front());
    v.Shutdown();
    EXPECT_EQ(aid->GetParent(), nullptr);
    EXPECT_TRUE(v.GetDrivingAid().empty());
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
}
