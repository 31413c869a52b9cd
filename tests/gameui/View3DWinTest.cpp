/*
 * Drives the real city view through a framework, message server and window manager that the
 * fixture installs. cViewCOM hands the view a recording renderer and tick manager, but real camera
 * and projection objects, so a call on the view passes through the renderer to the camera and can
 * be read back there. Start adds the view to the main window, and StartCity then sends the two
 * set-up messages. cProbeView replaces the clocks, so time moves only as a test adds to it.
 * Services, cached subsystems and the current city are globals, which tests put back before their
 * own objects go.
 */
#include "app/VYRAppMessages.h"
#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cVYRAnimationTickManager.h"
#include "app/cVYRCheatCodeManager.h"
#include "app/cVYRSuspendScope.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/paths/cVYRPathDisplay.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRCity.h"
#include "city/cVYROccupantFilter.h"
#include "city/cVYROccupantModelManager.h"
#include "city/cVYRRealisticOccupantFilter.h"
#include "city/cVYRTextDecalOccupant.h"
#include "effects/cVYREffectsManager.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gameui/app/cVYRWinApp.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/commands/cVYRCityCommands.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/panels/cVYRCityLoadingScreen.h"
#include "gameui/query/cVYRQueryTool.h"
#include "gameui/tools/cVYRBuildingFootprintTestTool.h"
#include "gameui/tools/cVYRCellAutomatonTool.h"
#include "gameui/tools/cVYRDemolishSignsTool.h"
#include "gameui/tools/cVYRDemolishTool.h"
#include "gameui/tools/cVYRDisasterTool.h"
#include "gameui/tools/cVYRDispatchTool.h"
#include "gameui/tools/cVYRFloraBrushTool.h"
#include "gameui/tools/cVYRLabelTool.h"
#include "gameui/tools/cVYRPlopTool.h"
#include "gameui/tools/cVYRSignTool.h"
#include "gameui/tools/cVYRTerrainBrushTool.h"
#include "gameui/tools/cVYRTerrainLevelTool.h"
#include "gameui/tools/cVYRViewScrollDragControl.h"
#include "gameui/tools/cVYRZoningTool.h"
#include "gfx/2d/cKWBitmap.h"
#include "image/cIKWImageIO.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/placement/cVYRIntersectionPlacementControl.h"
#include "networks/placement/cVYRNetworkDrawControl.h"
#include "networks/underground/cVYRPipeFilter.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewProjection.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWCursorResource.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWReadRecordRef.h"
#include "resdb/cKWWriteRecordRef.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "terrain/engine/cTRNTerrain.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "tests/city/FakeApp.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/effects/EffectsManagerStandIn.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/image/ImageIOStandIn.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/terrain/cTestTerrain.h"
#include "tests/ui/CursorFileBytes.h"
#include "tests/ui/CursorStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/services/cKWCursorManager.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "util/cKWVariant.h"
#include "util/cPXCommandLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{

constexpr Float32 kPi = std::numbers::pi_v<Float32>;

// A window command {type, word 1, word 2, word 3} as the view's window gets it.
bool WindowCommand(cVYRView3DWin& view, const std::array<Uint32, 4>& command)
{
    KWWinMsg msg;
    msg.type = command[0];
    msg.word1 = command[1];
    msg.word2 = command[2];
    msg.word3 = command[3];
    return view.DoWinMsg(msg);
}

cKWRefPtr<cIVYROccupantFilter> ViewFilterOf(const cIVYRView3DWin& view)
{
    cKWRefPtr<cIVYROccupantFilter> filter;
    view.GetViewFilter(filter);
    return filter;
}

// The renderer under its real class id: the camera calls go to the view's camera control, and
// the terrain under every screen point is (screen x, 0, screen y).
class cViewRenderer final : public cTestRenderScene
{
public:
    bool Init() override
    {
        ++inits;
        return true;
    }
    // Stays null until the view hands its control over. Until then the zoom and rotation calls
    // below answer false, which is how a view without its camera is seen to refuse them.
    void SetCameraControl(cVYRCameraControl* control) override { camera = control; }
    bool SetZoom(Sint32 level) override { return camera && camera->SetZoom(level); }
    bool ZoomIn() override { return camera && camera->ZoomIn(); }
    bool ZoomOut() override { return camera && camera->ZoomOut(); }
    bool SetRotation(Sint32 r) override { return camera && camera->SetRotation(r); }
    bool RotateNext() override { return camera && camera->RotateNext(); }
    bool RotatePrevious() override { return camera && camera->RotatePrevious(); }
    bool SetZoomAndRotation(Sint32 z, Sint32 r) override
    {
        return camera && camera->SetZoomAndRotation(z, r);
    }
    // The pixel is echoed as a world position: (200, 100) gives (200, 0, 100). A test can thus
    // read off the camera's target which pixel was centred on. Each call is also noted in picks,
    // so an empty list proves that the ground was not asked.
    bool PickTerrainAtScreen(Sint32 x, Sint32 y, Float32 (&out)[3], bool, Sint32) override
    {
        out[0] = static_cast<Float32>(x);
        out[1] = 0.0f;
        out[2] = static_cast<Float32>(y);
        picks.push_back({x, y});
        return true;
    }
    bool Draw() override
    {
        ++draws;
        return true;
    }
    void RedrawAll() override { ++redraws; }
    // The object under every screen point, when one is set.
    bool PickObjectAtScreen(Sint32, Sint32, cIVYROccupantFilter*,
                            cKWRefPtr<cIVYRModelDrawable>& out) override
    {
        // With no object set the pick misses, and a right click goes on to the ground pick. With
        // one set, the same object answers for all pixels, whatever the filter.
        out = object;
        return object != nullptr;
    }
    // The sides of each picture handed over, with its world-anchored flag.
    bool SetBackgroundImage(cIKWBitmap* image, bool worldAnchored) override
    {
        // The width alone is kept, and 0 for a null picture. That is enough to tell the pictures
        // of a case apart, since the ones the view is expected to hand over are square.
        backgrounds.push_back({image ? image->GetWidth() : 0, worldAnchored});
        return true;
    }
    int inits = 0;
    int draws = 0;
    int redraws = 0;
    std::vector<std::pair<Sint32, Sint32>> picks;
    cKWRefPtr<cIVYRModelDrawable> object;
    std::vector<std::pair<Uint32, bool>> backgrounds;
};

// Ground of one height everywhere.
class cViewTerrain final : public cTestTerrain
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constants because the terrain is a local of its test: a release by the view
    // must not delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Float32 GetAltitude(Float32, Float32) const override { return ground; }
    // Null until a test sets overlays. That gives the contour command a terrain which exists but
    // offers no overlay list, a case apart from having no terrain.
    cIVYRDecalShadowList* GetOverlayList() const override { return overlays; }
    Float32 ground = 0.0f;
    cIVYRDecalShadowList* overlays = nullptr;
};

// The ground's overlays: notes what is added and removed, and answers a handle per add.
class cViewOverlays final : public cIVYRDecalShadowList
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    // This and the other ways of adding a decal refuse with kVYRNoDecal and write nothing to the
    // log. AddContourDecal is the one that succeeds, so the log's add entries are contour
    // overlays.
    Sint32 AddDecalFromSource(cIVYRDecalSource*, const Float32 (&)[2], Float32, Float32) override
    {
        return kVYRNoDecal;
    }
    Sint32 AddDecal(cVYRTexture*, const Float32 (&)[2], Float32, Float32) override
    {
        return kVYRNoDecal;
    }
    Sint32 AddDecalByKey(const cKWPersistResourceKey&, const Float32 (&)[2], Float32,
                         Float32) override
    {
        return kVYRNoDecal;
    }
    Sint32 AddDecalById(Uint32, const Float32 (&)[2], Float32, Float32) override
    {
        return kVYRNoDecal;
    }
    Sint32 AddRingDecal(Uint32, const Float32 (&)[2], Float32, Float32) override
    {
        return kVYRNoDecal;
    }
    Sint32 AddContourDecal(Uint32 id) override
    {
        log.push_back("add " + std::to_string(id));
        return next++;
    }
    Sint32 AddShadowDecalByKey(const cKWPersistResourceKey&, const Float32 (&)[2], Float32,
                               Float32, bool) override
    {
        return kVYRNoDecal;
    }
    Sint32 AddShadowDecalById(Uint32, const Float32 (&)[2], Float32, Float32, bool) override
    {
        return kVYRNoDecal;
    }
    Sint32 AddShadow(cVYRTexture*, Uint32, const void*, const Float32*, const Float32 (&)[6],
                     const void*) override
    {
        return kVYRNoDecal;
    }
    void SetPosition(Sint32, const Float32 (&)[2]) override {}
    void SetPlacement(Sint32, const cVYRDecalPlacement&) override {}
    Sint32 GetPlacement(Sint32 handle, cVYRDecalPlacement&) override { return handle; }
    void Remove(Sint32 handle) override { log.push_back("remove " + std::to_string(handle)); }
    void SetEnabled(Sint32, bool) override {}
    void SetOpacity(Sint32, Float32) override {}
    void SetColour(Sint32, const Float32 (&)[3]) override {}
    void SetDrawState(Sint32, Uint8) override {}
    void SetAmbientOverride(Sint32, Uint32) override {}
    void SetHeightProjection(Sint32, Float32, Float32) override {}
    bool IsEnabled(Sint32) override { return true; }
    Float32 GetOpacity(Sint32) override { return 1.0f; }
    Float32* GetColour(Float32 (&rgb)[3], Sint32) override { return rgb; }
    Uint8 GetDrawState(Sint32) override { return 0; }
    bool IsAmbientOverride(Sint32) override { return false; }
    void Describe(cIKWString&) override {}
    std::vector<std::string> log;
    // Handles count up from 3 and are not reused. The first overlay gets 3, and one laid after its
    // removal gets 4, so a test can tell a fresh overlay from an old handle that was kept.
    Sint32 next = 3;
};

// The animation ticks under their real class id.
class cViewTicks final : public cIVYRAnimationTickManager
{
public:
    // Answers its own interface id and id 1, and leaves out untouched for others. The cast before
    // storing matters, because the caller reads the address back from a void pointer as that
    // interface.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRAnimationTickManagerIID && iid != 1)
            return false;
        *out = static_cast<cIVYRAnimationTickManager*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool AddTickTarget(cIKWMessageTarget*, Uint32) override { return true; }
    bool RemoveTickTarget(cIKWMessageTarget*, Uint32) override { return true; }
    void Tick() override { ++ticks; }
    bool IsPaused() const override { return paused; }
    void SetPaused(bool on) override { paused = on; }
    void Suspend(bool) override {}
    void SetStepTime(Uint32) override {}
    void RequestStep() override { ++steps; }
    Uint32 GetCurrentFrame() const override { return 0; }
    Uint64 GetAnimationClock() const override { return 0; }
    // The count goes up and down but reaching 0 deletes nothing, since the object is a member of
    // the factory cViewCOM and lives as long as the fixture.
    Uint32 refs = 0;
    int ticks = 0;
    bool paused = false;
    int steps = 0;
};

// The object factory: the stand-ins under the real ids, the camera control and view
// projection as the game makes them, and the rest from the game's class director.
class cViewCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // Counted before anything is decided, so made holds the requests for a class, refused ones
        // included. A count of 1 after two set-ups shows that the view asked once, and 0 that it
        // never asked.
        ++made[classId];
        if (classId == kVYR3DRenderCID)
            return renderer.QueryInterface(iid, out);
        if (classId == kVYRAnimationTickManagerCID)
            return ticks.QueryInterface(iid, out);
        // Without a reader set, this id is not caught here and falls through to the class director
        // like any other class.
        if (classId == kKWImageIOCID && imageIO)
            return imageIO->QueryInterface(iid, out);
        if (classId == kVYRCameraControlCID)
        {
            // The local pointer keeps the new camera alive while it is queried. QueryInterface
            // takes the caller's reference, so when the local one goes at the end of the block the
            // caller's remains.
            cKWRefPtr<cVYRCameraControl> camera(cVYRCameraControl::New());
            return camera->QueryInterface(iid, out);
        }
        if (classId == kVYRViewProjectionCID)
        {
            cKWRefPtr<cVYRViewProjection> projection(cVYRViewProjection::New());
            *out = projection.get();
            // The projection is handed out directly and not through QueryInterface, so the
            // caller's reference has to be taken by hand. Without it the object would go with the
            // local pointer, and out would point at freed memory.
            projection->AddRef();
            return true;
        }
        // Checked after the doubles and the two camera classes, so refusing has an effect on the
        // classes that come from the directors below.
        if (refused.count(classId))
            return false;
        // The cursor files the data set's cursors are read from, as the program makes them.
        if (classId == kKWCursorObjectCID)
            return GetWinModuleDirector()->GetClassObject(classId, iid, out);
        return VYRGetCOMDirector().GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    cViewRenderer renderer;
    cViewTicks ticks;
    // The image reader in place of the game's, when set.
    cIKWImageIO* imageIO = nullptr;
    std::map<Uint32, int> made;
    // Class ids the factory declines to make, with one refused from the start. A test that wants
    // the real class takes its id out before the view starts, as
    // TheViewStartsItsOccupantModelManager does.
    std::set<Uint32> refused{0xa9c741b3};
};

// Records every message of the types it was given, with its first two data words.
class cRecorder final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // The type and words are copied, because the message need not outlive the call. The entry
        // is added before onMessage runs, so a callback that looks at seen finds the current
        // message there already.
        seen.push_back({message->GetType(), message->GetData(1), message->GetData(2)});
        if (onMessage)
            onMessage(message);
        return true;
    }
    // The defaulted comparison lets a test compare the whole list at once, which checks the number
    // of messages, their order and their words in one expectation.
    struct sSeen
    {
        Uint32 type;
        Uint32 word1;
        Uint32 word2;
        bool operator==(const sSeen&) const = default;
    };
    std::vector<sSeen> seen;
    // Runs while the message is being delivered, so a test can catch the state of that moment. The
    // view level test uses it to show that the level is already 3 when the first of its two
    // messages arrives.
    std::function<void(cIKWMessage*)> onMessage;
    std::vector<Uint32> Types() const
    {
        std::vector<Uint32> types;
        for (const sSeen& s : seen)
            types.push_back(s.type);
        return types;
    }
};

// Keeps two views of the same calls: codes holds what is registered now, and registrations counts
// the calls. A code registered twice leaves codes unchanged but raises the count, which is how a
// repeated Init would show.
class cCheats final : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 codeId, const cIKWString& word) override
    {
        ++registrations;
        codes[codeId] = word.ToChar();
        return true;
    }
    bool UnregisterCheatCode(Uint32 codeId) override { return codes.erase(codeId) != 0; }
    bool AddNotificationTarget(cIKWMessageTarget*, Uint32) override { return true; }
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32) override { return true; }
    std::map<Uint32, std::string> codes;
    int registrations = 0;
};

// Answers for the application from plain fields. Some answers are cached by CacheAppServices, so a
// test that sets renderSettings calls that function again, and once more after setting it back to
// null.
class cDeveloperApp final : public cFakeAppBase
{
public:
    bool GetDeveloperFlag() const override { return developer; }
    bool QuitGame(bool ask, bool save) override
    {
        quits.push_back({ask, save});
        return true;
    }
    cVYRPreferences* GetPreferences() override { return &preferences; }
    cVYRRenderSettings* GetRenderSettings() override { return renderSettings; }
    // An empty path answers false, which stands for having no ini file. The string is written in
    // either case. GetProgramFolder below works the same way.
    bool GetIniFilePath(cIKWString& out) override
    {
        out.FromChar(iniPath.c_str());
        return !iniPath.empty();
    }
    bool GetProgramFolder(cIKWString& out) override
    {
        out.FromChar(programFolder.c_str());
        return !programFolder.empty();
    }
    std::string iniPath;
    std::string programFolder;
    bool developer = false;
    cVYRRenderSettings* renderSettings = nullptr;
    cVYRPreferences preferences;
    std::vector<std::pair<bool, bool>> quits;
};

// The view with its clocks, pop-up state and camera scroll under the test's hand.
class cProbeView final : public cVYRView3DWin
{
public:
    using cVYRView3DWin::cVYRView3DWin;
    // The frame clock is in microseconds and the camera hold clock in milliseconds, and they are
    // independent. A test can let frames pass without ageing the hold, or age the hold by 5000 ms
    // and run a single frame to release it.
    Uint64 now = 1000000;
    Uint64 holdNow = 0;
    bool safe = true;
    bool enabled = true;

protected:
    Uint64 _FrameMicroseconds() override { return now; }
    Uint64 _HoldMilliseconds() override { return holdNow; }
    bool _PopupsSafe() override { return safe; }
    bool _PopupsEnabled() override { return enabled; }
};

// A control that notes what reaches it and takes what the test says.
class cNoteControl final : public cVYRViewInputControl
{
public:
    // The log is held by reference and has to outlive the control. Sharing one log among several
    // controls is what lets a test compare the order in which they were told something.
    cNoteControl(std::vector<std::string>& log, std::string name) : mLog(log), mName(name) {}
    bool Init() override
    {
        mLog.push_back(mName + " init");
        // With initOk false the control reports that it could not start, after the attempt was
        // logged. The view is then expected to leave it off the stack or the secondary list.
        return initOk;
    }
    bool Shutdown() override
    {
        mLog.push_back(mName + " shutdown");
        return true;
    }
    bool OnMouseWheel(Sint32, Sint32, Uint32, Sint32) override
    {
        mLog.push_back(mName + " wheel");
        return takes;
    }
    bool OnRightMouseDown(Sint32, Sint32, Uint32) override { return takes; }
    // Logged as "exit" and declined. Expected texts therefore read "tool exit", although the
    // method speaks of leaving.
    bool OnMouseLeave() override
    {
        mLog.push_back(mName + " exit");
        return false;
    }
    void OnActivate() override { mLog.push_back(mName + " activate"); }
    void OnDeactivate() override { mLog.push_back(mName + " deactivate"); }
    bool SuppressesEdgeScroll() const override { return blocksEdge; }
    bool initOk = true;
    bool takes = false;
    bool blocksEdge = false;

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

class View3DWin : public ::testing::Test
{
protected:
    // The framework comes first because the services are added to it, and the application pointer
    // is set before CacheAppServices reads from it. The factory found on entry is kept in
    // mpComBefore for TearDown. The main window gets 800 by 600, the size the view is later
    // expected to cover and the base of the edge scroll coordinates.
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(ticks.get());
        frameWork.AddSystemService(messages.get());
        messages->Init();
        mpComBefore = KWGetCOM();
        KWSetCOM(&com);
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        VYRSetCachedCheatCodeManager(&cheats);
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 800, 600);
    }
    void TearDown() override
    {
        // Tests that close the view themselves also reset this pointer, so nothing is done twice
        // here. Otherwise the view goes first, while the message server, window manager and
        // factory it uses are still in place.
        if (view)
        {
            view->Shutdown();
            manager->GetMainWindow()->RemoveChild(view.get());
            view.Reset();
        }
        // The recorder is a plain member whose count keeps nothing alive, so it has to be taken
        // off the message server before the fixture goes.
        for (Uint32 type : listened)
            messages->RemoveTarget(&recorder, type);
        VYRSetCachedCheatCodeManager(nullptr);
        manager->Shutdown();
        manager.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        KWSetCOM(mpComBefore);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        frameWork.RemoveSystemService(ticks.get());
        KWSetFrameWork(nullptr);
    }
    // The view as the application window makes it: a child of the root, initialised there.
    cProbeView& Start()
    {
        // No Init is called here: adding the window to its parent initialises the view, as the
        // Init test finds right after Start. A second call replaces the pointer, so a test that
        // starts several views shuts down and removes the former one first.
        view = new cProbeView(manager.get(), manager->GetKeyboardState());
        manager->GetMainWindow()->AddChild(view.get());
        return *view;
    }
    // Started and set up for a city that runs.
    cProbeView& StartCity()
    {
        cProbeView& v = Start();
        // The first message has the view make its renderer, camera, projection and ticks, and the
        // second ends the set-up and lets frames run. Neither carries a city here. Tests that need
        // the city's size send the same two with a city as data pointer 1.
        Deliver(0x26d31ec0);
        Deliver(0x26d31ec1);
        return v;
    }
    void Deliver(Uint32 type)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        // Send delivers before it returns, so the effect can be checked on the next line. What the
        // view itself posts in answer may wait in the queue, which is why several tests call
        // ProcessQueue before they look at the recorder.
        messages->Send(message.get());
    }
    void Listen(std::initializer_list<Uint32> types)
    {
        for (Uint32 type : types)
        {
            messages->AddTarget(&recorder, type);
            // Remembered so that TearDown can take the recorder off again, type by type.
            listened.push_back(type);
        }
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cViewCOM com;
    cIKWCOM* mpComBefore = nullptr;
    cDeveloperApp app;
    cCheats cheats;
    cKWRefPtr<cTestBaseWinMgr> manager;
    cKWRefPtr<cProbeView> view;
    cRecorder recorder;
    std::vector<Uint32> listened;
    std::vector<std::string> log;
};

TEST_F(View3DWin, EveryInterfaceIsOneObjectOnOneCount)
{
    cProbeView& v = Start();
    const Uint32 ids[] = {1, kVYRView3DWinIID, kKWMessageTargetIID, kKWWinMsgFilterIID, kKWWinIID};
    // AddRef answers the new count, so one less is the count before the call, and the Release that
    // follows undoes this probe. Five successful queries must then raise the count by exactly
    // five, whichever base class took the reference.
    const Uint32 before = v.KWWin::AddRef() - 1;
    v.KWWin::Release();
    std::vector<void*> answers;
    for (Uint32 id : ids)
    {
        void* out = nullptr;
        ASSERT_TRUE(v.QueryInterface(id, &out)) << std::hex << id;
        answers.push_back(out);
    }
    EXPECT_EQ(v.KWWin::AddRef() - 1, before + std::size(ids));
    v.KWWin::Release();
    // The view has several base classes at different addresses. Comparing the raw pointers with
    // each static_cast shows that a query returned the right part of the object, since a wrong one
    // would crash only later, when called.
    EXPECT_EQ(answers[0], static_cast<cIVYRView3DWin*>(&v));
    EXPECT_EQ(answers[1], static_cast<cIVYRView3DWin*>(&v));
    EXPECT_EQ(answers[2], static_cast<cIKWMessageTarget*>(&v));
    EXPECT_EQ(answers[3], static_cast<cIKWWinMsgFilter*>(&v));
    EXPECT_EQ(answers[4], static_cast<cIKWWin*>(static_cast<KWWin*>(&v)));
    // Gives back the five references of the queries. They are all released through one interface,
    // which works because every base shares a single count.
    for (size_t i = 0; i < std::size(ids); ++i)
        static_cast<cIVYRView3DWin*>(&v)->Release();

    // The pointer holds its own address, a value no query would produce, so any write by the
    // refused query would be noticed.
    void* untouched = &untouched;
    EXPECT_FALSE(v.QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &untouched);
}

TEST_F(View3DWin, InitNamesCoversAndRegistersOnceAndShutdownTwiceIsHarmless)
{
    struct sCase
    {
        bool developer;
        size_t codes;
    };
    // Ten codes are registered for a player and thirteen in developer mode, and one of the three
    // extra ones is checked by its id. Each round starts a new view, with the registration count
    // set back to 0.
    for (const sCase c : {sCase{false, 10}, sCase{true, 13}})
    {
        app.developer = c.developer;
        cheats.registrations = 0;
        cProbeView& v = Start();
        EXPECT_TRUE(v.IsInitialised());
        EXPECT_STREQ(v.GetCaption().ToChar(), "cVYRView3DWin");
        EXPECT_EQ(v.GetID(), 0x9a47b417u);
        EXPECT_EQ(v.GetWidth(), 800);
        EXPECT_EQ(v.GetHeight(), 600);
        EXPECT_EQ(cheats.codes.size(), c.codes);
        EXPECT_EQ(cheats.codes.count(0x8dab1879), c.developer ? 1u : 0u);
        EXPECT_EQ(cheats.codes[0x4a82253e], "We shall not permit!");
        EXPECT_EQ(VYRGetCachedView3DWin(), static_cast<cIVYRView3DWin*>(&v));

        // A second Init answers true but registers nothing, so the count stays at 10 or 13. A
        // second Shutdown is equally harmless and answers true as well.
        EXPECT_TRUE(v.Init());
        EXPECT_EQ(cheats.registrations, static_cast<int>(c.codes)) << "a second Init repeats";

        EXPECT_TRUE(v.Shutdown());
        EXPECT_TRUE(cheats.codes.empty());
        EXPECT_EQ(VYRGetCachedView3DWin(), nullptr);
        EXPECT_TRUE(v.Shutdown());
        // Shutdown does not detach the window. It has to leave the main window by hand before the
        // pointer is dropped, so that the next round starts with one view.
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
    }
}

TEST_F(View3DWin, TwoPreCityInitsMakeEachRenderObjectOnce)
{
    // The factory counts requests, so a 1 after two identical messages shows that the second found
    // the objects already there. The last lines follow the flag: set-up is on after the first
    // message type and over after the second.
    cProbeView& v = Start();
    Deliver(0x26d31ec0);
    Deliver(0x26d31ec0);
    EXPECT_EQ(com.made[kVYRViewProjectionCID], 1);
    EXPECT_EQ(com.made[kVYRCameraControlCID], 1);
    EXPECT_EQ(com.made[kVYR3DRenderCID], 1);
    EXPECT_EQ(com.made[kVYRAnimationTickManagerCID], 1);
    EXPECT_EQ(com.renderer.inits, 1);
    ASSERT_NE(v.GetCameraControl(), nullptr);
    EXPECT_EQ(com.renderer.camera, v.GetCameraControl());
    EXPECT_EQ(v.GetCameraControl()->GetView(), v.GetViewProjection());
    EXPECT_NE(ViewFilterOf(v).get(), nullptr);
    EXPECT_TRUE(v.IsCitySetUp());
    Deliver(0x26d31ec1);
    EXPECT_FALSE(v.IsCitySetUp());
}

TEST_F(View3DWin, TheLoadingScreenShowsFromInitTakesProgressAndGoesWithTheCity)
{
    cProbeView& v = Start();
    // The screen is borrowed from the view and exists before any city message. It must not be used
    // after the second set-up message, when the view answers null for it.
    cVYRCityLoadingScreen* screen = v.GetLoadingScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsActive());
    // The set-up tells its own progress once, a value that keeps the screen moving.
    Listen({kVYRMessageProgressMessage});
    Deliver(0x26d31ec0);
    EXPECT_EQ(recorder.seen, (std::vector<cRecorder::sSeen>{{kVYRMessageProgressMessage, 2, 0}}));
    VYRSendProgressMessage(0, cPXString("Reticulating"));
    EXPECT_STREQ(screen->GetLine(0).ToChar(), "Reticulating");
    Deliver(0x26d31ec1);
    EXPECT_EQ(v.GetLoadingScreen(), nullptr);
}

TEST_F(View3DWin, FramesRunOnlyForACityAtTheMinimumIntervalAndScrollByTheClampedTime)
{
    cProbeView& v = Start();
    v.OnDraw();
    EXPECT_EQ(com.ticks.ticks, 0) << "no city yet";
    Deliver(0x26d31ec0);
    v.OnDraw();
    EXPECT_EQ(com.renderer.draws, 0) << "the city is still being set up";
    Deliver(0x26d31ec1);
    v.OnDraw();
    EXPECT_EQ(com.ticks.ticks, 1);
    EXPECT_EQ(com.renderer.draws, 1);

    v.SetMinFrameInterval(10000.0f);
    // The interval is a strict bound: with 10000 microseconds set, a frame exactly 10000 later is
    // skipped and one at 10001 runs. The skipped frame does not restart the wait, or the extra
    // microsecond would not be enough.
    v.now += 10000;
    v.OnFrame();
    EXPECT_EQ(com.ticks.ticks, 1) << "not above the interval";
    v.now += 1;
    v.OnFrame();
    EXPECT_EQ(com.ticks.ticks, 2);
    v.SetMinFrameInterval(0.0f);

    // A two-second gap counts as half a second: 0.5 x 1.0 x 25 along the view's right axis.
    cVYRCameraControl* camera = v.GetCameraControl();
    const Vec3 start = camera->GetTarget();
    v.SetScroll(true, 0.0f, 1.0f);
    v.now += 2000000;
    v.OnFrame();
    const Vec3 moved = camera->GetTarget();
    // A second camera of the same view size is scrolled by the expected 12.5 units from the same
    // start. The expected place thus comes from the camera's own arithmetic, and the test need not
    // know how the view's axes lie in the world.
    cKWRefPtr<cVYRCameraControl> twin(cVYRCameraControl::New());
    cKWRefPtr<cVYRViewProjection> projection(cVYRViewProjection::New());
    twin->SetViewSize(800, 600);
    twin->AttachView(Vec3{512.0f, 0.0f, 512.0f}, projection.get());
    // Set after AttachView, whose own starting point of 512, 512 would otherwise be the one the
    // twin scrolls from.
    twin->SetTarget(start);
    twin->ScrollBy(0.0f, 12.5f);
    EXPECT_NEAR(moved.x, twin->GetTarget().x, 1e-3);
    EXPECT_NEAR(moved.z, twin->GetTarget().z, 1e-3);
    EXPECT_TRUE(v.IsCameraHeld());
}

// The city's effects play at the pace of the view's frames: each frame hands them its seconds,
// a long gap counting as half a second, and a frame held back by the minimum interval none.
TEST_F(View3DWin, TheViewsFramesAdvanceTheCitysEffects)
{
    // Notes the seconds given to each Update and creates no effects, so the test sees the pace of
    // the frames and nothing else.
    class cFrameEffects final : public cEffectsManagerStandIn
    {
    public:
        using cEffectsManagerStandIn::CreateEffect;
        bool CreateEffect(const char*, cIVYREffect** out) override
        {
            *out = nullptr;
            return false;
        }
        void Update(Float32 dt) override { updates.push_back(dt); }
        std::vector<Float32> updates;
    };
    cFrameEffects effects;
    gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = &effects;
    cProbeView& v = StartCity();
    // A first frame sets the view's clock, and its update is thrown away. The rows below then
    // measure from a known moment.
    v.OnFrame();
    effects.updates.clear();
    const struct
    {
        Uint64 elapsed;
        Float32 interval;
        // 40000 microseconds arrive as 0.04 seconds. 2000000 would be 2 seconds but are cut to
        // 0.5. With an interval of 10000 a frame after 5000 is held back, so no update is seen at
        // all.
        std::vector<Float32> seen;
    } frames[] = {{40000, 0.0f, {0.04f}}, {2000000, 0.0f, {0.5f}}, {5000, 10000.0f, {}}};
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.elapsed);
        effects.updates.clear();
        v.SetMinFrameInterval(f.interval);
        v.now += f.elapsed;
        v.OnFrame();
        ASSERT_EQ(effects.updates.size(), f.seen.size());
        for (size_t i = 0; i < f.seen.size(); ++i)
            EXPECT_NEAR(effects.updates[i], f.seen[i], 1e-6);
    }
    v.SetMinFrameInterval(0.0f);
    // The effects object is a local of this test, so the cached pointer to it is cleared before
    // the fixture shuts the view down.
    gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = nullptr;
}

// The program's tick manager, where there is one, is the one the view drives: a city object
// registered with it gets the view's ticks, the view makes no manager of its own, and the
// registration outlives the view.
TEST_F(View3DWin, TheViewTicksTheProgramsTickManagerThatTheCitysObjectsRegisterWith)
{
    cKWRefPtr<cVYRAnimationTickManager> program(new cVYRAnimationTickManager());
    // Added before the view starts, because the view looks for a running tick manager during its
    // set-up and asks the factory for one just when it finds none. The request count of 0 below
    // shows which way it went.
    ASSERT_TRUE(frameWork.AddSystemService(program.get()));
    program->Init();
    cRecorder terrain;
    ASSERT_TRUE(VYRAddAnimationTickTarget(&terrain, 0x10));
    cProbeView& v = StartCity();
    EXPECT_EQ(com.made[kVYRAnimationTickManagerCID], 0);
    v.OnFrame();
    // The extra 40 milliseconds give the manager time for an animation step between the two
    // frames. The test asks for at least one tick, as the exact number is the manager's affair.
    v.now += 40000;
    v.OnFrame();
    const auto ticks = std::count_if(terrain.seen.begin(), terrain.seen.end(), [](const auto& seen)
                                     { return seen.type == kVYRMessageAnimationTick; });
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(com.ticks.ticks, 0);
    view->Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    // Emptied after the view is gone, so whatever the next Tick leaves here came to a target that
    // is still registered.
    terrain.seen.clear();
    program->Tick();
    EXPECT_FALSE(terrain.seen.empty()) << "the view's end leaves the program's registrations";
    VYRRemoveAnimationTickTarget(&terrain, 0x10);
    frameWork.RemoveSystemService(program.get());
}

// The occupant model manager the view makes is started, so it hears the city's messages.
TEST_F(View3DWin, TheViewStartsItsOccupantModelManager)
{
    // Takes the class off the refused list before the view starts, so the set-up gets the real
    // manager and not a refusal.
    com.refused.erase(kVYROccupantModelManagerCID);
    cProbeView& v = StartCity();
    auto* models = dynamic_cast<cVYROccupantModelManager*>(v.GetModelLoader());
    ASSERT_NE(models, nullptr);
    EXPECT_FALSE(models->IsSaving());
    // The message goes to the server, not to the manager. The saving flag can change only if the
    // manager has registered itself, which is what starting it does.
    Deliver(kVYRMessagePreSave);
    EXPECT_TRUE(models->IsSaving());
    Deliver(kVYRMessagePostSave);
    EXPECT_FALSE(models->IsSaving());
}

TEST_F(View3DWin, ASuspendedGameHoldsTheFrameStepsAndTheViewModeGatesFeatures)
{
    cProbeView& v = StartCity();
    {
        // The scope's lifetime is the suspension: it ends at the closing brace, and the same 20
        // millisecond step that did nothing inside then ticks once.
        const cVYRSuspendScope suspended(false, false, false, true);
        v.now += 20000;
        v.OnFrame();
        EXPECT_EQ(com.ticks.ticks, 0);
    }
    v.now += 20000;
    v.OnFrame();
    EXPECT_EQ(com.ticks.ticks, 1);

    // The view starts at level 1, where 7 is allowed and 6 is not. Level 2 turns both round, and 0
    // and 11 are refused there as well.
    EXPECT_TRUE(VYRViewModeAllows(7));
    EXPECT_FALSE(VYRViewModeAllows(6));
    v.SetViewLevel(2);
    EXPECT_FALSE(VYRViewModeAllows(7)) << "generators hold outside mode 1";
    EXPECT_TRUE(VYRViewModeAllows(6));
    EXPECT_FALSE(VYRViewModeAllows(0));
    EXPECT_FALSE(VYRViewModeAllows(11));
}

// A dialog over a suspended city is dragged: the window manager repaints the view under the
// place the dialog left, and the view draws its held scene there, so no copy of the dialog
// stays behind; its frame steps stay held, so the picture is the one it had.
TEST_F(View3DWin, ASuspendedViewDrawsItsHeldSceneUnderADraggedDialog)
{
    cProbeView& v = StartCity();
    auto* renderer = static_cast<cViewRenderer*>(v.GetRenderer());
    ASSERT_NE(renderer, nullptr);
    cKWRefPtr<KWWin> dialog(new KWWin(manager.get(), manager->GetKeyboardState()));
    ASSERT_TRUE(v.AddChild(dialog.get()));
    dialog->SetArea(100, 100, 400, 260);
    cVYRCameraControl* camera = v.GetCameraControl();
    // A scroll is started on purpose, so that any frame step slipping through the suspension would
    // move the camera away from held.
    v.SetScroll(true, kPi / 2, 1.0f);
    v.OnFrame();
    const Vec3 held = camera->GetTarget();
    const int ticks = com.ticks.ticks;
    {
        const cVYRSuspendScope suspended(false, false, false, true);
        // A first repaint clears what is still pending from before, so the counts that follow
        // belong to the moves alone.
        manager->GetMainWindow()->Redraw();
        const int drawsBefore = renderer->draws;
        // The dialog goes to (130, 110), (160, 120) and (190, 130), and each repaint must draw the
        // scene exactly once. Time moves on by 20 milliseconds a step as well, so the unchanged
        // ticks and target are due to the suspension and not to a clock that stood still.
        for (int step = 1; step <= 3; ++step)
        {
            dialog->MoveTo(100 + 30 * step, 100 + 10 * step);
            v.now += 20000;
            manager->GetMainWindow()->Redraw();
            EXPECT_EQ(renderer->draws, drawsBefore + step) << "the view under move " << step;
        }
        EXPECT_EQ(com.ticks.ticks, ticks) << "no tick while suspended";
        EXPECT_NEAR(camera->GetTarget().x, held.x, 1e-4) << "the scroll holds";
        EXPECT_NEAR(camera->GetTarget().z, held.z, 1e-4);
    }
    // Before the city runs there is no scene to draw: the loading screen stands in for it.
    v.SetFrameUpdatesOn(false);
    const int drawsOff = renderer->draws;
    dialog->MoveTo(10, 10);
    manager->GetMainWindow()->Redraw();
    EXPECT_EQ(renderer->draws, drawsOff);
    v.RemoveChild(dialog.get());
}

// A scroll that runs when a dialog suspends the game goes on after it from where it was: the
// seconds the dialog was open are not one clamped step of the camera.
TEST_F(View3DWin, AScrollResumesAfterASuspensionWithoutTheTimeItWasHeld)
{
    cProbeView& v = StartCity();
    cVYRCameraControl* camera = v.GetCameraControl();
    v.SetScroll(true, 5 * kPi / 4, 1.0f);
    v.OnFrame();
    const Vec3 before = camera->GetTarget();
    {
        const cVYRSuspendScope suspended(false, false, false, true);
        // Five seconds pass inside the suspension and five more after it. If either gap were
        // counted, it would be cut to half a second and move the camera by 12.5 units, far above
        // the 0.01 allowed below.
        v.now += 5000000;
        v.OnFrame();
    }
    v.now += 5000000;
    v.OnFrame();
    // Held across the dialog it would be half a second: 12.5 units.
    const Vec3 resumed = camera->GetTarget();
    EXPECT_NEAR(resumed.x, before.x, 0.01) << "the first frame after starts the clock";
    EXPECT_NEAR(resumed.z, before.z, 0.01);
    EXPECT_TRUE(v.IsScrolling());

    // From then on each frame steps by its own time: 20 ms is 0.02 x 1.0 x 25 along the angle.
    v.now += 20000;
    v.OnFrame();
    // The twin starts at the place the resumed scroll left. It moves by 0.5 units, which is 0.02
    // seconds times 25, along the same angle, so the comparison covers direction and distance
    // together.
    cKWRefPtr<cVYRCameraControl> twin(cVYRCameraControl::New());
    cKWRefPtr<cVYRViewProjection> projection(cVYRViewProjection::New());
    twin->SetViewSize(800, 600);
    twin->AttachView(Vec3{512.0f, 0.0f, 512.0f}, projection.get());
    twin->SetTarget(resumed);
    twin->ScrollBy(5 * kPi / 4, 0.5f);
    EXPECT_NEAR(camera->GetTarget().x, twin->GetTarget().x, 1e-3);
    EXPECT_NEAR(camera->GetTarget().z, twin->GetTarget().z, 1e-3);
}

// A tool that counts the pointer moves reaching it.
class cMoveCountControl final : public cVYRViewInputControl
{
public:
    // Declines the move after counting it, so the view's own handling of the pointer goes on as
    // usual.
    bool OnMouseMove(Sint32, Sint32, Uint32) override
    {
        ++moves;
        return false;
    }
    int moves = 0;
};

// The game's messages reach the view through the message server and each does its part; the
// end of the game for a failed budget waits until pop-ups are safe, once however often it comes.
TEST_F(View3DWin, GameMessagesDoTheirWorkAndTheEndOfTheGameWaitsOnce)
{
    cProbeView& v = StartCity();
    auto* renderer = static_cast<cViewRenderer*>(v.GetRenderer());
    ASSERT_NE(renderer, nullptr);
    cKWRefPtr<KWWin> disasters(new KWWin(manager.get(), manager->GetKeyboardState()));
    // The view finds this window by its id among its children, and a plain window is enough to see
    // it disabled and enabled again.
    disasters->SetID(0x8991ee08);
    ASSERT_TRUE(v.AddChild(disasters.get()));
    cKWRefPtr<cMoveCountControl> tool(new cMoveCountControl());
    ASSERT_TRUE(v.PushInputControl(tool.get(), 0));
    // The pointer comes over the middle of the view, away from its scrolling edges.
    KWWinMsg pointer;
    pointer.type = kKWWinMsgMouseMove;
    pointer.word1 = 400;
    pointer.word2 = 300;
    // Sent through the window manager and not to the view, so that the manager too takes the
    // pointer to be over the view at (400, 300).
    manager->HandleMouseInput(pointer);
    // Ages the hold clock by 5 seconds, well over the 2 second delay, and runs one frame, which is
    // where the hold is dropped. The assertion makes sure that a hold seen afterwards comes from
    // the message under test.
    const auto release = [&]
    {
        v.holdNow += 5000;
        v.now += 20000;
        v.OnFrame();
        ASSERT_FALSE(v.IsCameraHeld());
    };

    Deliver(kVYRMessagePostViewFilterChange);
    EXPECT_EQ(renderer->redraws, 1) << "a new filter redraws everything";

    release();
    for (Uint32 type : {kVYRMessageViewZRChange3, kVYRMessageViewTChange3})
    {
        SCOPED_TRACE(type);
        release();
        // Taken after the release, whose frame might itself move the pointer's tool. The next
        // message must then add exactly one.
        const int moves = tool->moves;
        Deliver(type);
        EXPECT_TRUE(v.IsCameraHeld());
        EXPECT_EQ(tool->moves, moves + 1) << "the tool follows the moved view";
    }
    v.DoWinMsg({kKWWinMsgMouseLeave, 0, 0, 0});
    release();
    const int outside = tool->moves;
    Deliver(kVYRMessageViewZRChange3);
    EXPECT_EQ(tool->moves, outside) << "no pointer over the view, no move";
    release();
    Deliver(kVYRMessagePostViewRefresh);
    EXPECT_TRUE(v.IsCameraHeld());

    Deliver(0xca1b1e64);
    EXPECT_FALSE(disasters->IsEnabled()) << "a disaster period runs";
    Deliver(0xaa1b2002);
    EXPECT_TRUE(disasters->IsEnabled());

    ASSERT_EQ(v.GetDeferredMessageCount(), 0u);
    v.safe = false;
    // Both messages arrive while pop-ups are held back, and the second is not queued beside the
    // first, so the count is 1. No frame runs in between, which is why that entry is still waiting
    // when the third message acts at once.
    Deliver(kVYRMessageEndGameForBudgetFailure);
    Deliver(kVYRMessageEndGameForBudgetFailure);
    EXPECT_EQ(v.GetDeferredMessageCount(), 1u);
    EXPECT_TRUE(app.quits.empty()) << "held, the game goes on";
    v.safe = true;
    Deliver(kVYRMessageEndGameForBudgetFailure);
    EXPECT_EQ(v.GetDeferredMessageCount(), 1u) << "safe: not held again";
    EXPECT_EQ(app.quits, (std::vector<std::pair<bool, bool>>{{false, false}}))
        << "the game quits without asking and without saving";

    // The save takes the tool off the stack, so that no tool is current while the city is written.
    Deliver(kVYRMessagePreSave);
    EXPECT_EQ(v.GetCurrentInputControl(), nullptr) << "no tool while the city is saved";
    v.RemoveChild(disasters.get());
}

TEST_F(View3DWin, TheCameraHoldIsOnePauseReleasedAfterTwoQuietSeconds)
{
    cProbeView& v = StartCity();
    v.holdNow = 100;
    EXPECT_TRUE(v.ZoomIn());
    // The second move comes while the first still holds the camera and renews the one hold.
    // Measured from the first move, 2900 ms would have passed at 3000 and the hold would be gone,
    // so the two checks below show that the delay runs from the last move.
    v.holdNow = 1000;
    EXPECT_TRUE(v.RotateNext());
    EXPECT_TRUE(v.IsCameraHeld());
    v.holdNow = 3000;
    v.OnFrame();
    EXPECT_TRUE(v.IsCameraHeld()) << "2000 ms since the last move is not above the delay";
    v.holdNow = 3001;
    v.OnFrame();
    EXPECT_FALSE(v.IsCameraHeld());
}

TEST_F(View3DWin, DeferredMessagesGoOneAFrameWhenSafeAndAreDroppedWhileDisabled)
{
    // The view has no city here, which shows that waiting messages are handled by OnFrame even
    // when no scene is drawn.
    cProbeView& v = Start();
    Listen({0x11111111});
    for (int i = 0; i < 3; ++i)
        v.DeferMessage(KWCreateMessage(0x11111111).get());
    v.safe = false;
    v.OnFrame();
    EXPECT_EQ(v.GetDeferredMessageCount(), 3u);
    v.safe = true;
    v.OnFrame();
    EXPECT_EQ(v.GetDeferredMessageCount(), 2u);
    // With pop-ups disabled a frame still takes one message off the list but does not pass it on.
    // The list goes 3, 3, 2, 1, and yet a single message reaches the recorder.
    v.enabled = false;
    v.OnFrame();
    EXPECT_EQ(v.GetDeferredMessageCount(), 1u);
    // What a frame releases is posted and not sent, so the recorder sees it only once the queue is
    // worked off.
    messages->ProcessQueue(100);
    EXPECT_EQ(recorder.seen.size(), 1u) << "the second was dropped";
}

TEST_F(View3DWin, ScrollMessagesComeInPairsAndAStopRunsDownBySteps)
{
    cProbeView& v = StartCity();
    Listen({kVYRMessageMouseScrollBegin, kVYRMessageMouseScrollEnd});
    // Ending a scroll that never began tells nobody, so the begin and end messages stay in pairs.
    v.SetScroll(false, 0.0f, 1.0f);
    EXPECT_TRUE(recorder.seen.empty());
    // Through the view's interface the scroll answers its angle in whole radians.
    cIVYRView3DWin& view = v;
    EXPECT_EQ(view.SetScroll(true, 0.0f, 3.0f), 0);
    // Pi is cut to 3, not rounded. The second start changes the angle of the running scroll and
    // sends no second begin message.
    EXPECT_EQ(view.SetScroll(true, kPi, 3.0f), 3);
    EXPECT_EQ(recorder.Types(), std::vector<Uint32>{kVYRMessageMouseScrollBegin});
    EXPECT_FLOAT_EQ(v.GetScrollAngle(), kPi);

    EXPECT_TRUE(view.BeginScrollStop());
    // The stop is gradual: after frames one and two the view still scrolls, and the third frame
    // ends it. The end message belongs to that last step, so a listener must not expect it
    // straight after BeginScrollStop.
    for (int frame = 1; frame <= 3; ++frame)
    {
        v.now += 16000;
        v.OnFrame();
        EXPECT_EQ(v.IsScrolling(), frame < 3) << frame;
    }
    EXPECT_EQ(recorder.Types(),
              (std::vector<Uint32>{kVYRMessageMouseScrollBegin, kVYRMessageMouseScrollEnd}));
    EXPECT_TRUE(view.BeginScrollStop()) << "nothing to stop";
    EXPECT_EQ(view.GetDataMapWindow(), nullptr) << "no data map under this view";
    // An angle that is no number, or too large for the answer, answers 0.
    const Float32 angles[] = {std::numeric_limits<Float32>::quiet_NaN(),
                              std::numeric_limits<Float32>::infinity(), -3.0e9f, 3.0e9f};
    for (const Float32 angle : angles)
        EXPECT_EQ(view.SetScroll(false, angle, 0.0f), 0) << angle;
    EXPECT_FALSE(v.IsScrolling());
}

TEST_F(View3DWin, ZoomRangeFollowsTheClosestZoomPreferenceAndMovesTheLevel)
{
    for (bool closest : {true, false})
    {
        app.preferences.SetClosestZoom(closest);
        cProbeView& v = StartCity();
        v.SetZoomRange(0, 5);
        // Asking for 9 succeeds but is cut to the top of the range, 5 with the closest zoom
        // preferred and 4 without. The range 0 to 3 then pulls the level down to 3, a wider range
        // leaves it there with room to zoom in, and -4 is cut to 0.
        ASSERT_TRUE(v.SetZoom(9));
        const Sint32 top = closest ? 5 : 4;
        EXPECT_EQ(static_cast<Sint32>(v.GetZoom()), top);
        EXPECT_FALSE(v.CanZoomIn());
        EXPECT_FALSE(v.ZoomIn());
        v.SetZoomRange(0, 3);
        EXPECT_EQ(v.GetZoom(), 3u) << "the level moves into the range";
        v.SetZoomRange(0, 7);
        EXPECT_TRUE(v.CanZoomIn());
        EXPECT_TRUE(v.SetZoom(-4));
        EXPECT_EQ(v.GetZoom(), 0u);
        EXPECT_FALSE(v.ZoomOut());
        v.Shutdown();
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
    }
}

TEST_F(View3DWin, FourRotationsComeBackAndPicksWithoutRendererGiveZeros)
{
    cProbeView& v = Start();
    // Filled with 7 so that the zeros can only have been written by the failed pick. hit likewise
    // starts non-null and must come back null, which lets callers test the pointer alone.
    Float32 point[3] = {7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(v.PickWorldPoint(10, 20, point, 0));
    EXPECT_EQ(point[0] + point[1] + point[2], 0.0f);
    EXPECT_FALSE(v.RotateNext());
    cIVYROccupant* hit = reinterpret_cast<cIVYROccupant*>(&v);
    EXPECT_FALSE(v.PickOccupant(1, 1, nullptr, &hit));
    EXPECT_EQ(hit, nullptr);

    Deliver(0x26d31ec0);
    const Uint32 start = v.GetCameraRotation();
    // Rotations run from 0 to 3 and wrap, so four steps end where they began. One step back from
    // start is the same as three forward: from 0 it gives 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(v.RotateNext());
    EXPECT_EQ(v.GetCameraRotation(), start);
    EXPECT_TRUE(v.RotatePrevious());
    EXPECT_EQ(v.GetCameraRotation(), (start + 3) % 4);
}

TEST_F(View3DWin, FilterSendsBothMessagesAlwaysAndLevelIsStoredBeforeItsMessages)
{
    cProbeView& v = Start();
    Listen({kVYRMessagePreViewFilterChange, kVYRMessagePostViewFilterChange,
            kVYRMessagePreViewLevelChange, kVYRMessagePostViewLevelChange});
    const cKWRefPtr<cIVYROccupantFilter> none;
    // Giving no filter to a view that has just started still sends both messages, so listeners may
    // not take them as proof of a different filter.
    v.SetViewFilter(none);
    EXPECT_EQ(recorder.Types(), (std::vector<Uint32>{kVYRMessagePreViewFilterChange,
                                                     kVYRMessagePostViewFilterChange}));
    recorder.seen.clear();

    std::vector<Uint32> levelsSeen;
    // Reads the level while each message is being delivered. Both entries are 3, so even the
    // message sent before the change finds the new level stored. Level 1, which the view already
    // had, sends nothing.
    recorder.onMessage = [&](cIKWMessage*) { levelsSeen.push_back(v.GetViewLevelValue()); };
    v.SetViewLevel(1);
    EXPECT_TRUE(recorder.seen.empty());
    v.SetViewLevel(3);
    EXPECT_EQ(recorder.Types(),
              (std::vector<Uint32>{kVYRMessagePreViewLevelChange, kVYRMessagePostViewLevelChange}));
    EXPECT_EQ(levelsSeen, (std::vector<Uint32>{3, 3}));

    // The view is at level 3 here. The second type is at home on that level and needs no change,
    // while the first belongs to another one. A tool class that is not the network tool's wants to
    // leave level 3 even with the second type.
    EXPECT_TRUE(v.ToolWantsOtherViewLevel(0x4a2b2467, 0x299237bf));
    EXPECT_FALSE(v.ToolWantsOtherViewLevel(0x4a2b2467, 0x2992f72c));
    EXPECT_TRUE(v.ToolWantsOtherViewLevel(0x1, 0x2992f72c));
}

TEST_F(View3DWin, PushPostsBeforeTheStackChangesAndModeTwoLeavesOnlyTheNewControl)
{
    cProbeView& v = Start();
    std::vector<std::pair<const void*, const void*>> changes;
    std::vector<size_t> depths;
    Listen({kVYRMessageChangeInputControl});
    // Data pointer 1 is the control that was current and 2 the one that takes over. The addresses
    // are only compared and not followed, so it does not matter if a control has gone by the time
    // the queue is worked off.
    recorder.onMessage = [&](cIKWMessage* m) {
        changes.push_back({m->GetDataPointer(1), m->GetDataPointer(2)});
    };
    cKWRefPtr<cNoteControl> a(new cNoteControl(log, "a"));
    cKWRefPtr<cNoteControl> b(new cNoteControl(log, "b"));
    cKWRefPtr<cNoteControl> c(new cNoteControl(log, "c"));
    v.PushInputControl(a.get(), 0);
    v.PushInputControl(b.get(), 0);
    EXPECT_NE(std::find(log.begin(), log.end(), "a exit"), log.end())
        << "the covered control hears the pointer leave";
    EXPECT_NE(std::find(log.begin(), log.end(), "a deactivate"), log.end());
    v.PushInputControl(c.get(), 0);
    messages->ProcessQueue(100);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], (std::pair<const void*, const void*>{nullptr, a.get()}));
    EXPECT_EQ(changes[2], (std::pair<const void*, const void*>{b.get(), c.get()}));
    changes.clear();

    cKWRefPtr<cNoteControl> d(new cNoteControl(log, "d"));
    // With mode 2 the new control goes on top and the ones under it are taken away. The changes
    // are posted as if c were popped to show b, and b to show a. Removing a uncovers nothing and
    // posts nothing, hence three messages and not four.
    v.PushInputControl(d.get(), 2);
    messages->ProcessQueue(100);
    EXPECT_EQ(v.GetInputControlCount(), 1u);
    EXPECT_EQ(v.GetCurrentInputControl(), d.get());
    // The push, then the pops that left a control on top: c over b, b over a.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], (std::pair<const void*, const void*>{c.get(), d.get()}));
    EXPECT_EQ(changes[1], (std::pair<const void*, const void*>{c.get(), b.get()}));
    EXPECT_EQ(changes[2], (std::pair<const void*, const void*>{b.get(), a.get()}));
    changes.clear();

    cKWRefPtr<cNoteControl> failing(new cNoteControl(log, "f"));
    // The change message is posted before Init is tried, so a control that fails to start is still
    // announced. Listeners must ask the view which control is current and not rely on the message.
    failing->initOk = false;
    v.PushInputControl(failing.get(), 0);
    messages->ProcessQueue(100);
    EXPECT_EQ(v.GetCurrentInputControl(), d.get()) << "a failed Init is not pushed";
    EXPECT_EQ(changes.size(), 1u) << "but its change message went out";
    changes.clear();

    // This pop removes d and leaves the stack empty, which succeeds silently. The next one finds
    // nothing to remove and answers false.
    EXPECT_TRUE(v.PopInputControl(false));
    EXPECT_FALSE(v.PopInputControl(false));
    messages->ProcessQueue(100);
    EXPECT_TRUE(changes.empty()) << "a pop that empties the stack posts nothing";
}

TEST_F(View3DWin, APopShowsTheNewTopsCursorAndTheLastPopTheDefaultCursor)
{
    cProbeView& v = Start();
    // The cursor set keeps the last one shown past the test.
    static cCursorStandIn arrowOfTheView, crossOfTheTool;
    cIKWCursorManager* cursors = manager->GetCursorManager();
    ASSERT_NE(cursors, nullptr);
    cursors->AddCursor(&arrowOfTheView, 0xc16c4e1b);
    cursors->AddCursor(&crossOfTheTool, 0x41);
    std::vector<std::pair<const void*, const void*>> changes;
    Listen({kVYRMessageChangeInputControl});
    recorder.onMessage = [&](cIKWMessage* m) {
        changes.push_back({m->GetDataPointer(1), m->GetDataPointer(2)});
    };

    cKWRefPtr<cNoteControl> bare(new cNoteControl(log, "bare"));
    cKWRefPtr<cNoteControl> crossed(new cNoteControl(log, "crossed"));
    cKWRefPtr<cNoteControl> top(new cNoteControl(log, "top"));
    // A control needs both a window and a cursor id to show anything. crossed gets both, while
    // bare and top get neither, which makes up the cases below.
    crossed->SetCursorWindow(&v);
    crossed->SetCursor(0x41);
    v.PushInputControl(bare.get(), 0);
    EXPECT_EQ(v.GetCursor(), nullptr) << "a control without a cursor shows nothing as it comes";
    v.PushInputControl(crossed.get(), 0);
    EXPECT_EQ(v.GetCursor(), &crossOfTheTool);
    v.PushInputControl(top.get(), 0);
    EXPECT_EQ(v.GetCursor(), &crossOfTheTool) << "nor does a cursorless control hide the last one";
    messages->ProcessQueue(100);
    changes.clear();

    using Change = std::pair<const void*, const void*>;
    struct sStep
    {
        const char* what;
        cIKWCursor* shown;
        std::vector<Change> posted;
    };
    const sStep steps[] = {
        {"the covered control's cursor comes back", &crossOfTheTool, {{top.get(), crossed.get()}}},
        {"a covered control without a cursor leaves none", nullptr, {{crossed.get(), bare.get()}}},
        {"the last pop shows the view's default and posts nothing", &arrowOfTheView, {}},
    };
    for (const sStep& step : steps)
    {
        EXPECT_TRUE(v.PopInputControl(false)) << step.what;
        // The queue is worked off and the list cleared at each step, so posted holds the messages
        // of that one pop.
        messages->ProcessQueue(100);
        EXPECT_EQ(v.GetCursor(), step.shown) << step.what;
        EXPECT_EQ(changes, step.posted) << step.what;
        changes.clear();
    }
    EXPECT_FALSE(v.PopInputControl(false));

    // A quiet pop leaves the window as it was and tells nobody.
    v.PushInputControl(bare.get(), 0);
    // Gives the window a cursor different from the default one. An ordinary last pop would replace
    // it with the arrow, so finding it unchanged shows that the quiet pop left the window alone.
    v.SetCursor(&crossOfTheTool, true);
    messages->ProcessQueue(100);
    changes.clear();
    EXPECT_TRUE(v.PopInputControl(true));
    messages->ProcessQueue(100);
    EXPECT_EQ(v.GetCursor(), &crossOfTheTool);
    EXPECT_TRUE(changes.empty());
    v.SetCursor(nullptr, false);
    // The set is shared beyond this view, so the two ids are given back and cannot answer lookups
    // in later tests.
    cursors->RemoveCursor(0x41);
    cursors->RemoveCursor(0xc16c4e1b);
}

TEST_F(View3DWin, ToolsGoOnTheStackAndAPopTakesTheCurrentOneAway)
{
    cProbeView& v = Start();
    cKWRefPtr<cNoteControl> a(new cNoteControl(log, "a"));
    cKWRefPtr<cNoteControl> b(new cNoteControl(log, "b"));
    a->SetId(0x88f154fb);
    b->SetId(0x22);
    // Id 0 is the answer for having no control, so no tool may use it as its own id. After a pop
    // the control underneath is current again with the id it had.
    EXPECT_EQ(VYRCurrentInputControlId(&v), 0u);
    EXPECT_TRUE(v.PushInputControl(a.get(), 0));
    EXPECT_TRUE(v.PushInputControl(b.get(), 0));
    EXPECT_EQ(VYRCurrentInputControlId(&v), 0x22u);
    EXPECT_TRUE(v.PopInputControl(false));
    EXPECT_EQ(VYRCurrentInputControlId(&v), 0x88f154fbu);
    v.PushInputControl(b.get(), 0);
    v.PopAllInputControls(false);
    EXPECT_EQ(v.GetInputControlCount(), 0u);
    EXPECT_EQ(VYRCurrentInputControlId(&v), 0u);
    EXPECT_FALSE(v.PopInputControl(false)) << "an empty stack";
}

TEST_F(View3DWin, SecondaryControlsAreAddedOnlyWhenTheyStartAndRemovedEveryTime)
{
    cProbeView& v = Start();
    cKWRefPtr<cNoteControl> a(new cNoteControl(log, "a"));
    cKWRefPtr<cNoteControl> failing(new cNoteControl(log, "f"));
    failing->initOk = false;
    EXPECT_TRUE(v.AddSecondaryInputControl(a.get()));
    // The control that fails to start is not kept, although the call answers true: the result does
    // not say that the control was added. Adding a twice makes two entries, so the count is 2, and
    // a single removal of a takes both away.
    EXPECT_TRUE(v.AddSecondaryInputControl(failing.get()));
    EXPECT_TRUE(v.AddSecondaryInputControl(a.get()));
    EXPECT_EQ(v.GetSecondaryInputControlCount(), 2u);
    EXPECT_FALSE(v.RemoveSecondaryInputControl(failing.get()));
    EXPECT_TRUE(v.RemoveSecondaryInputControl(a.get()));
    EXPECT_EQ(v.GetSecondaryInputControlCount(), 0u);
}

TEST_F(View3DWin, TheWheelZoomsOnlyWhenNoStackedControlTakesIt)
{
    cProbeView& v = StartCity();
    v.SetZoom(2);
    struct sCase
    {
        bool taken;
        Sint32 delta;
        Uint32 zoom;
    };
    // The rows build on each other from level 2. A taken wheel leaves 2, a delta of 1 goes to 3, 0
    // counts as turning back and gives 2, and -120 gives 1. The sign alone decides, not the size,
    // so 1 and 120 are one step alike.
    const sCase cases[] = {{true, 120, 2}, {false, 1, 3}, {false, 0, 2}, {false, -120, 1}};
    cKWRefPtr<cNoteControl> tool(new cNoteControl(log, "tool"));
    v.PushInputControl(tool.get(), 0);
    for (const sCase& c : cases)
    {
        tool->takes = c.taken;
        v.OnMouseWheel(10, 10, 0, c.delta);
        EXPECT_EQ(v.GetZoom(), c.zoom) << c.taken << " " << c.delta;
    }
}

TEST_F(View3DWin, EdgeScrollAnglesAndTheirCombinationWithKeys)
{
    cProbeView& v = StartCity();
    v.SetScrollSpeeds(0.2f, 0.5f);
    struct sCase
    {
        Sint32 x, y;
        Sint32 keyX, keyY;
        bool scrolling;
        Float32 angle;
        Float32 speed;
    };
    // Both speeds grow by a fifth with each zoom level: the factor is 1 at level 0 and 1.44 at
    // level 2.
    const Float32 zoomScale = std::pow(1.2f, static_cast<Float32>(v.GetZoom()));
    // Angles run clockwise on the screen: 0 is right, pi / 2 down, pi left, and the top left
    // corner 5 pi / 4. In the fifth row the pointer is at the top edge while the right key is
    // held. The two combine to 7 pi / 4, up and right, and the key speed 0.5 wins over the edge
    // speed 0.2.
    const sCase cases[] = {
        {1, 300, 0, 0, true, kPi, 0.2f},         {799, 300, 0, 0, true, 0.0f, 0.2f},
        {1, 1, 0, 0, true, 5 * kPi / 4, 0.2f},   {400, 599, 0, 0, true, kPi / 2, 0.2f},
        {400, 1, 1, 0, true, 7 * kPi / 4, 0.5f}, {400, 300, 0, 0, false, 0.0f, 0.0f},
    };
    for (const sCase& c : cases)
    {
        // The scroll is stopped on both sides of the key change, because setting the keys can
        // start one of its own. What IsScrolling answers below is then the work of OnMouseMove.
        v.SetScroll(false, 0.0f, 0.0f);
        v.SetKeyScroll(c.keyX, c.keyY);
        v.SetScroll(false, 0.0f, 0.0f);
        v.OnMouseMove(c.x, c.y, 0);
        EXPECT_EQ(v.IsScrolling(), c.scrolling) << c.x << "," << c.y;
        if (c.scrolling)
        {
            EXPECT_NEAR(v.GetScrollAngle(), c.angle, 1e-5) << c.x << "," << c.y;
            EXPECT_NEAR(v.GetScrollSpeed(), c.speed * zoomScale, 1e-5);
        }
        v.SetKeyScroll(0, 0);
    }

    app.preferences.SetEdgeScrolling(false);
    v.SetScroll(false, 0.0f, 0.0f);
    v.OnMouseMove(1, 300, 0);
    EXPECT_FALSE(v.IsScrolling()) << "the preference is off";
}

TEST_F(View3DWin, ARightClickCentresOnlyWithoutADragOrModifier)
{
    struct sCase
    {
        Sint32 dragX;
        Uint32 flags;
        bool centres;
    };
    // A drag of 3 pixels still counts as a click, and 4 does not. Shift and Alt block the
    // centring, while the flag 0x10 has no say in it.
    const sCase cases[] = {{3, 0, true},
                           {4, 0, false},
                           {0, cVYRViewInputControl::kFlagShift, false},
                           {0, cVYRViewInputControl::kFlagAlt, false},
                           {0, 0x10, true}};
    cProbeView& v = StartCity();
    for (const sCase& c : cases)
    {
        com.renderer.picks.clear();
        v.OnMouseDownR(200, 100, c.flags);
        EXPECT_NE(dynamic_cast<cVYRViewScrollDragControl*>(v.GetCurrentInputControl()), nullptr)
            << "an unclaimed press starts the drag control";
        v.OnMouseMove(200 + c.dragX, 100, c.flags);
        v.OnMouseUpR(200 + c.dragX, 100, c.flags);
        EXPECT_EQ(!com.renderer.picks.empty(), c.centres) << c.dragX << " " << c.flags;
        if (c.centres)
        {
            // The renderer turns pixels into world positions unchanged, so a target of 203 after a
            // press at 200 shows that the place of the release is centred, not that of the press.
            EXPECT_FLOAT_EQ(v.GetCameraControl()->GetTarget().x,
                            static_cast<Float32>(200 + c.dragX));
        }
        v.PopAllInputControls(true);
    }
}

TEST_F(View3DWin, LeavingTheViewMovesTheCursorAwayAndTellsTheControls)
{
    cProbeView& v = StartCity();
    cKWRefPtr<cNoteControl> tool(new cNoteControl(log, "tool"));
    cKWRefPtr<cNoteControl> side(new cNoteControl(log, "side"));
    v.PushInputControl(tool.get(), 0);
    v.AddSecondaryInputControl(side.get());
    // One pixel from the left edge, so an edge scroll is running when the pointer leaves.
    v.OnMouseMove(1, 300, 0);
    EXPECT_TRUE(v.IsScrolling());
    log.clear();
    v.OnMouseExitView();
    Sint32 x = 0, y = 0;
    v.GetCursorPosition(x, y);
    // The position is moved far outside the window, so no later look at the old place near the
    // edge can start a scroll again. The stacked tool hears of the leaving before the secondary
    // control.
    EXPECT_EQ(x, -10000);
    EXPECT_EQ(y, -10000);
    EXPECT_EQ(log, (std::vector<std::string>{"tool exit", "side exit"}));
}

TEST_F(View3DWin, AKeyBothTheControlsAndTheAcceleratorDeclineIsNotTaken)
{
    cProbeView& v = Start();
    KWWinMsg key;
    key.word1 = 0x41;
    KWWinMsg msg;
    // An unhandled key arrives wrapped: word 2 says what kind of message it was, and word 3 is the
    // address of the original. key is therefore a local that has to live until DoWinMsg returns.
    msg.type = kKWWinMsgUnhandledKey;
    msg.word2 = kKWWinMsgKeyDown;
    msg.word3 = reinterpret_cast<std::uintptr_t>(&key);
    EXPECT_FALSE(v.DoWinMsg(msg));
}

TEST_F(View3DWin, TheCameraAndScrollCommandsReachTheViewAsTheirMessages)
{
    cProbeView& v = StartCity();
    Uint32 count = 0;
    const KWCommandRecord* table = cVYRView3DWin::GetCommandTable(count);
    ASSERT_GT(count, 0u);
    EXPECT_STREQ(table[0].name, "ToggleGodPanel");
    EXPECT_EQ(table[count - 1].id, 0xcab22c64u);
    EXPECT_STREQ(table[count - 1].name, "AnimationRecorder");

    v.SetZoom(2);
    // A command without arguments arrives as a message whose type is the command's id. Deliver
    // thus takes the same way into the view as a key or menu would.
    Deliver(0x6a935cb7); // ZoomIn
    EXPECT_EQ(v.GetZoom(), 3u);
    Deliver(0x6a935cbd); // Zoom0
    EXPECT_EQ(v.GetZoom(), 0u);

    Deliver(0x6a935cd8); // ScrollLeft
    EXPECT_TRUE(v.IsScrolling());
    EXPECT_NEAR(v.GetScrollAngle(), kPi, 1e-5);
    Deliver(0x6a935cdd); // ScrollUp, while left is held: nothing
    EXPECT_NEAR(v.GetScrollAngle(), kPi, 1e-5);
    Deliver(0x2a948272); // ScrollUpStop stops both axes
    // Moves the pointer to the middle of the window, so that no edge scroll takes over from the
    // keys while the scroll runs down.
    v.OnMouseMove(400, 300, 0);
    // The bound of 100 frames keeps a scroll that never ends from hanging the test. The check
    // after the loop then reports it.
    for (int frame = 0; frame < 100 && v.IsScrolling(); ++frame)
    {
        v.now += 16000;
        v.OnFrame();
    }
    EXPECT_FALSE(v.IsScrolling());

    const Vec3 before = v.GetCameraControl()->GetTarget();
    // A single step moves the target at once, with no frame in between and no scroll left running.
    Deliver(0x2a9484ff); // ScrollRightOnce
    EXPECT_NE(v.GetCameraControl()->GetTarget().x + v.GetCameraControl()->GetTarget().z,
              before.x + before.z);
}

TEST_F(View3DWin, ToolTipsByDescendingPriorityNewestFirstAmongEquals)
{
    cProbeView& v = Start();
    const cPXString first("first"), second("second"), high("high"), low("low");
    // Priority 9 leads, the two of priority 5 follow with the later one first, and priority 1 is
    // last, which gives 3, 2, 1, 4.
    v.SetToolTip(1, 5, &first, nullptr, 0);
    v.SetToolTip(2, 5, &second, nullptr, 0);
    v.SetToolTip(3, 9, &high, nullptr, 0);
    v.SetToolTip(4, 1, &low, nullptr, 0);
    std::vector<Uint32> order;
    for (const auto& tip : v.GetToolTips())
        order.push_back(tip.id);
    EXPECT_EQ(order, (std::vector<Uint32>{3, 2, 1, 4}));
    // A known id takes the new texts and mode but keeps its priority and its place.
    const cPXString again("again"), none("");
    // Asks for priority 9, which would put the tip at the front if it were taken over. The tip
    // keeps its 1 and stays last, while the title, the body emptied by null and the mode do
    // change.
    v.SetToolTip(4, 9, &again, nullptr, 1);
    order.clear();
    for (const auto& tip : v.GetToolTips())
        order.push_back(tip.id);
    EXPECT_EQ(order, (std::vector<Uint32>{3, 2, 1, 4}));
    const auto& changed = v.GetToolTips().back();
    EXPECT_EQ(changed.priority, 1u);
    EXPECT_STREQ(changed.title.ToChar(), "again");
    EXPECT_EQ(changed.body.Strlen(), 0u);
    EXPECT_EQ(changed.mode, 1u);
    v.SetToolTip(2, 5, &second, &high, 0);
    v.SetToolTip(2, 5, nullptr, &high, 0);
    EXPECT_EQ(std::next(v.GetToolTips().begin())->title.Strlen(), 0u) << "a null title empties it";
    // Texts of no length count as none: the entry goes.
    v.SetToolTip(4, 1, &none, &none, 0);
    v.SetToolTip(1, 5, nullptr, nullptr, 0);
    // An unknown id is ignored. With 4 gone for its empty texts, 1 for its null ones and 3 by
    // request, tip 2 is left.
    v.RemoveToolTip(42);
    v.RemoveToolTip(3);
    order.clear();
    for (const auto& tip : v.GetToolTips())
        order.push_back(tip.id);
    EXPECT_EQ(order, (std::vector<Uint32>{2}));
}

TEST_F(View3DWin, ViewTagsAnnounceOnlyTheFirstUseAndTheLastEnd)
{
    cProbeView& v = Start();
    Listen({kVYRMessageViewConditionChanged});
    // Tags are counted. The second add and the first removal pass silently, because the tag is in
    // use before and after. The next removal brings the count to 0 and is announced, and the one
    // after that finds no tag and neither announces nor goes below 0.
    v.AddViewTag(7);
    v.AddViewTag(7);
    v.RemoveViewTag(7);
    EXPECT_TRUE(v.HasViewTag(7));
    v.RemoveViewTag(7);
    v.RemoveViewTag(7);
    EXPECT_FALSE(v.HasViewTag(7));
    EXPECT_EQ(recorder.seen,
              (std::vector<cRecorder::sSeen>{{kVYRMessageViewConditionChanged, 7, 1},
                                             {kVYRMessageViewConditionChanged, 7, 0}}));
}

// A city is saved with its view and opened again in a view of its own, in the order the
// application keeps: the load before the set-up for the city.
TEST_F(View3DWin, AReopenedCityGetsItsViewTagsAndCameraBackWithoutTagAnnouncements)
{
    cScratchSaveFile file;
    {
        cProbeView& saved = StartCity();
        // The program here cannot make the model manager's class or the stand-in renderer's: a
        // reference to them would fail the whole save file's load.
        for (Uint32 tag : {7u, 7u, 7u, 9u, 11u})
            saved.AddViewTag(tag);
        // A target away from the middle of any default view, so finding it again after the load
        // cannot be chance.
        ASSERT_TRUE(saved.GetCameraControl()->SetTarget(Vec3{300.0f, 0.0f, 420.0f}));
        cKWRefPtr<cKWDBSegmentSaveFile> segment = file.Open(true);
        cKWRefPtr<cKWMessage> save = KWCreateMessage(kVYRMessageSave);
        // The save message carries the segment as data pointer 1, and the view writes its record
        // while the message is sent. Only then are the objects saved and the file closed. Loading
        // mirrors this: objects first, then the load message, then Close.
        save->SetDataPointer(1, segment->GetDBSegment());
        messages->Send(save.get());
        ASSERT_TRUE(segment->SaveObjects());
        ASSERT_TRUE(segment->Close());
        saved.Shutdown();
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
    }
    cProbeView& v = Start();
    Listen({kVYRMessageViewConditionChanged});
    cKWRefPtr<cKWDBSegmentSaveFile> segment = file.Open(false);
    ASSERT_TRUE(segment->LoadObjects());
    cKWRefPtr<cKWMessage> load = KWCreateMessage(kVYRMessageLoad);
    load->SetDataPointer(1, segment->GetDBSegment());
    messages->Send(load.get());
    segment->Close();
    // The counts come back and not just the tags: 7 was added three times and still needs three
    // removals. Nothing is announced, since no tag began or ended by loading.
    EXPECT_EQ(v.GetViewTags(), (std::unordered_map<Uint32, Uint32>{{7, 3}, {9, 1}, {11, 1}}));
    EXPECT_TRUE(v.HasViewTag(9));
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_FALSE(v.IsNewCity());
    ASSERT_NE(v.GetCameraControl(), nullptr);
    // The set-up attaches the saved camera to the view and keeps where it looked.
    Deliver(0x26d31ec0);
    Deliver(0x26d31ec1);
    EXPECT_EQ(v.GetCameraControl()->GetView(), v.GetViewProjection());
    EXPECT_EQ(com.renderer.camera, v.GetCameraControl());
    EXPECT_FLOAT_EQ(v.GetCameraControl()->GetTarget().x, 300.0f);
    EXPECT_FLOAT_EQ(v.GetCameraControl()->GetTarget().z, 420.0f);
    // The last holder of a loaded tag still ends it.
    v.RemoveViewTag(9);
    EXPECT_EQ(recorder.seen, (std::vector<cRecorder::sSeen>{{kVYRMessageViewConditionChanged, 9, 0}}));
}

// Records of the view's key written by hand: the version, four null references, then the words.
TEST_F(View3DWin, AViewRecordIsReadOnlyAsFarAsItHoldsAndALaterVersionIsLeftAlone)
{
    struct sCase
    {
        const char* name;
        Uint16 version;
        std::vector<Uint32> words;
        std::unordered_map<Uint32, Uint32> tags;
        bool newCity;
    };
    // The first word is the number of pairs, and each pair is a tag and its count. The view holds
    // tag 5 twice before each load, so {2, 5, 4, 6, 1} raises 5 to 4 and adds 6. A huge pair count
    // stops where the record ends, a tag without its count is dropped, and version 5 leaves the
    // tags and the new city flag alone.
    const std::vector<sCase> cases = {
        {"no tags", 4, {0}, {{5, 2}}, false},
        {"pairs replace, others stay", 4, {2, 5, 4, 6, 1}, {{5, 4}, {6, 1}}, false},
        {"a count of 0 holds nothing", 4, {2, 8, 0, 6, 3}, {{5, 2}, {6, 3}}, false},
        {"a count beyond the record", 4, {0xffffffff, 8, 1}, {{5, 2}, {8, 1}}, false},
        {"a pair cut short", 4, {2, 8, 1, 9}, {{5, 2}, {8, 1}}, false},
        {"an older version", 3, {1, 8, 1}, {{5, 2}, {8, 1}}, false},
        {"a later version", 5, {1, 8, 1}, {{5, 2}}, true},
    };
    cProbeView& v = Start();
    Listen({kVYRMessageViewConditionChanged});
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cScratchSaveFile file;
        {
            cKWRefPtr<cKWDBSegmentSaveFile> segment = file.Open(true);
            {
                // The record lives in a scope of its own, so that it is finished before the
                // objects are saved and the file is closed.
                cKWWriteRecordRef record(segment->GetDBSegment(), 0xa9c8647c, 0xe9c8647e, 1,
                                         c.version);
                ASSERT_TRUE(record.IsValid());
                // The four object references come before the tags and have to be present even when
                // null, since the words are read from where the references end.
                for (int i = 0; i < 4; ++i)
                    ASSERT_TRUE(VYRWriteObjectRef(*record.mpRecord, nullptr));
                for (Uint32 word : c.words)
                    record.mpRecord->WriteUint32(word);
            }
            ASSERT_TRUE(segment->SaveObjects());
            ASSERT_TRUE(segment->Close());
        }
        // A new city's set-up, which the record of a save file then marks as loaded.
        cKWRefPtr<cKWMessage> opening = KWCreateMessage(0x26d31ec0);
        // Data word 2 marks the city as new. IsNewCity is then true before the load, so a false
        // afterwards shows that the record was accepted, and a true that it was left alone.
        opening->SetData(2, 1);
        messages->Send(opening.get());
        v.AddViewTag(5);
        v.AddViewTag(5);
        recorder.seen.clear();
        cKWRefPtr<cKWDBSegmentSaveFile> segment = file.Open(false);
        segment->LoadObjects();
        v.LoadRecord(segment->GetDBSegment());
        segment->Close();
        EXPECT_EQ(v.GetViewTags(), c.tags);
        EXPECT_EQ(v.IsNewCity(), c.newCity);
        EXPECT_TRUE(recorder.seen.empty());
        // A null reference in the record leaves the view's own objects in place.
        EXPECT_NE(v.GetCameraControl(), nullptr);
        // One view serves all the rows, so the tags are counted down to nothing again. The next
        // row then starts with tag 5 at 2 and no others.
        for (const auto& [tag, count] : c.tags)
            for (Uint32 i = 0; i < count; ++i)
                v.RemoveViewTag(tag);
    }
}

// The command by its id, as a key or link runs it: the switch flips each time, and the contour
// overlay follows it on the terrain that offers an overlay list.
TEST_F(View3DWin, TheContourCommandLaysAndLiftsTheTerrainsContourOverlay)
{
    cViewTerrain terrain;
    cViewOverlays overlays;
    cProbeView& v = StartCity();
    // Without a terrain the switch still flips; the next press finds no overlay to take away.
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
    // The switch and the overlay are separate states: the switch goes on although there is no
    // terrain, and the handle stays -1. The next press turns it off and must not ask for the
    // removal of handle -1, which the empty log confirms.
    v.DoCommand(0x2a94a04b, nullptr, nullptr);
    EXPECT_TRUE(v.IsContourDisplayOn());
    EXPECT_EQ(v.GetContourHandle(), -1);
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(&terrain);
    v.DoCommand(0x2a94a04b, nullptr, nullptr);
    EXPECT_FALSE(v.IsContourDisplayOn());
    EXPECT_TRUE(overlays.log.empty());
    terrain.overlays = &overlays;
    v.DoCommand(0x2a94a04b, nullptr, nullptr);
    EXPECT_TRUE(v.IsContourDisplayOn());
    EXPECT_EQ(v.GetContourHandle(), 3);
    v.DoCommand(0x2a94a04b, nullptr, nullptr);
    EXPECT_EQ(v.GetContourHandle(), -1);
    v.DoCommand(0x2a94a04b, nullptr, nullptr);
    EXPECT_EQ(v.GetContourHandle(), 4);
    // The third entry lays the overlay anew, and the view has to take the new handle 4. If it kept
    // 3, the next removal would name an overlay that is gone.
    EXPECT_EQ(overlays.log,
              (std::vector<std::string>{"add " + std::to_string(0x07f94205), "remove 3",
                                        "add " + std::to_string(0x07f94205)}));
    // The terrain and the overlay list are locals and go before the fixture shuts the view down,
    // so the view must not find them in the cache any more.
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
}

TEST_F(View3DWin, TheApplicationWindowShowsTheRegisteredViewWhenACityOpens)
{
    // The view is made as the game makes it, with the program's window manager.
    frameWork.AddSystemService(manager.get());
    cFakeApp shellApp;
    cKWRefPtr<cVYRWinApp> window(
        new cVYRWinApp(&shellApp, manager.get(), manager->GetKeyboardState()));
    manager->GetMainWindow()->AddChild(window.get());
    ASSERT_TRUE(window->ReplaceScreenWithCityView());
    void* raw = nullptr;
    ASSERT_NE(window->GetCityView(), nullptr);
    // The query adds a reference, which the Release further down gives back once the window has
    // been looked at. Without it the view would outlive HideScreen.
    ASSERT_TRUE(window->GetCityView()->QueryInterface(kVYRView3DWinIID, &raw));
    auto* shown = static_cast<cIVYRView3DWin*>(raw);
    EXPECT_EQ(shown, VYRGetCachedView3DWin());
    auto* asWindow = dynamic_cast<KWWin*>(shown);
    ASSERT_NE(asWindow, nullptr);
    EXPECT_TRUE(asWindow->IsVisible());
    EXPECT_EQ(asWindow->GetID(), 0x9a47b417u);
    EXPECT_EQ(asWindow->GetParent(), window.get());
    shown->Release();
    // Leaving the city while the manager dispatches: the view is shut down at once, so that
    // its commands are gone before the region screen registers the ones they share.
    manager->BeginDispatch();
    window->HideScreen();
    EXPECT_EQ(VYRGetCachedView3DWin(), nullptr);
    manager->EndDispatch();
    window->Shutdown();
    manager->GetMainWindow()->RemoveChild(window.get());
    // The manager was added as a service by this test alone, so it is taken out again before the
    // fixture shuts it down.
    frameWork.RemoveSystemService(manager.get());
}

TEST_F(View3DWin, TheDemolishAndZoneCommandsInstallTheirToolsInAFoundedCity)
{
    constexpr Uint32 kDemolish = 0x6a935d36;
    cProbeView& v = StartCity();
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    // Both commands arrive while the city exists but is not yet founded, and they are dropped
    // without a tool.
    v.DoCommand(kDemolish, 0, 0);
    v.DoCommand(0x6a935cf7, 0, 0);
    EXPECT_EQ(v.GetInputControlCount(), 0u) << "a city not yet founded";

    city->SetEstablished(true);
    cKWRefPtr<cNoteControl> below(new cNoteControl(log, "below"));
    v.PushInputControl(below.get(), 0);
    // The bulldozer goes on top, and only once.
    v.DoCommand(kDemolish, 0, 0);
    EXPECT_EQ(VYRCurrentInputControlId(&v), kVYRDemolishToolID);
    EXPECT_EQ(v.GetInputControlCount(), 2u);
    // The current tool is compared by its id, so a repeated command leaves the stack at two, the
    // bulldozer over the control that was there.
    v.DoCommand(kDemolish, 0, 0);
    EXPECT_EQ(v.GetInputControlCount(), 2u);

    // Each zone command replaces every control with the zoning tool of its kind.
    const struct
    {
        Uint32 command;
        Uint32 kind;
    } zones[] = {{0x6a935d2e, 0}, {0x6a935cf7, 1}, {0x6a935d0b, 2}, {0x6a935d0e, 3},
                 {0x6a935d11, 4}, {0x6a935d17, 5}, {0x6a935d1a, 6}, {0x6a935d1d, 7},
                 {0x6a935d25, 8}, {0x6a935d2b, 9}, {0x6a935d28, 14}};
    for (const auto& zone : zones)
    {
        v.DoCommand(zone.command, 0, 0);
        ASSERT_EQ(v.GetInputControlCount(), 1u) << std::hex << zone.command;
        ASSERT_EQ(VYRCurrentInputControlId(&v), kVYRZoningToolID);
        EXPECT_EQ(static_cast<cVYRZoningTool*>(v.GetCurrentInputControl())->GetZoneKind(),
                  zone.kind);
    }
    v.PushZoneTool(15);
    EXPECT_EQ(static_cast<cVYRZoningTool*>(v.GetCurrentInputControl())->GetZoneKind(), 15u);
    // Kinds end at 15. With 16 nothing is pushed and the tool with 15 stays current.
    v.PushZoneTool(16);
    EXPECT_EQ(static_cast<cVYRZoningTool*>(v.GetCurrentInputControl())->GetZoneKind(), 15u);
    // Panels and scripts select tools by class and type through a window command.
    EXPECT_TRUE(WindowCommand(v, {3, 0x49d993d4, 0x4a2b2466, 3}));
    EXPECT_EQ(static_cast<cVYRZoningTool*>(v.GetCurrentInputControl())->GetZoneKind(), 3u);
    // Word 1 must be the selector id, or the message is not the view's and the answer is false. A
    // known selector with an unusable kind, such as 16 on the next line, answers true and still
    // changes nothing, so the result says who the message was for and not whether it worked.
    EXPECT_FALSE(WindowCommand(v, {3, 0x12345678, 0x4a2b2466, 4}));
    EXPECT_TRUE(WindowCommand(v, {3, 0x49d993d4, 0x4a2b2466, 16}));
    EXPECT_EQ(static_cast<cVYRZoningTool*>(v.GetCurrentInputControl())->GetZoneKind(), 3u);
    EXPECT_TRUE(WindowCommand(v, {3, 0x49d993d4, 0x6a5ac478, 7}));
    EXPECT_EQ(VYRCurrentInputControlId(&v), kVYRTerrainLevelToolID);
    EXPECT_EQ(v.GetInputControlCount(), 1u);
    v.PopAllInputControls(true);
    // The current city is a global pointer to this test's object, so it is cleared before the
    // object goes.
    ClearVYRCity(city.get());
}

// The query buttons install the query tool of their mode once; it does not stay under another.
TEST_F(View3DWin, TheQueryCommandsInstallTheQueryToolOfTheirMode)
{
    constexpr Uint32 kQuery = 0x6a935cf3;
    constexpr Uint32 kTrafficQuery = 0x6a935cf4;
    cProbeView& v = StartCity();
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    city->SetEstablished(true);
    cKWRefPtr<cNoteControl> below(new cNoteControl(log, "below"));
    v.PushInputControl(below.get(), 0);

    // The query tool is laid over the control already there and does not replace it, which makes
    // two on the stack.
    v.DoCommand(kQuery, 0, 0);
    ASSERT_EQ(VYRCurrentInputControlId(&v), kVYRQueryControlID);
    auto* query = static_cast<cVYRQueryTool*>(v.GetCurrentInputControl());
    EXPECT_EQ(query->GetHoverDelay(), 50u);
    // Its balloon is a hidden child of the view.
    ASSERT_NE(query->GetHoverTip(), nullptr);
    EXPECT_EQ(query->GetHoverTip()->GetParent(), static_cast<cIKWWin*>(&v));
    EXPECT_FALSE(query->GetHoverTip()->IsVisible());
    v.DoCommand(kQuery, 0, 0);
    EXPECT_EQ(v.GetCurrentInputControl(), query) << "nothing new for the same tool";
    EXPECT_EQ(v.GetInputControlCount(), 2u);

    // A debug click wants the developer mode and Shift, Control and Alt held.
    cKWKeyboardState* keys = manager->GetKeyboardState();
    // The keys are pressed in the manager's own keyboard state, which the tool reads. They are let
    // go one by one, since they would otherwise count as held for whatever the test does next.
    for (Uint32 key : {0x10u, 0x11u, 0x12u})
        keys->KeyDown(key);
    EXPECT_FALSE(query->IsDebugClick()) << "not in developer mode";
    app.developer = true;
    EXPECT_TRUE(query->IsDebugClick());
    keys->KeyUp(0x11);
    // With two of the three keys still down and developer mode on, the click is an ordinary one:
    // all four conditions have to hold together.
    EXPECT_FALSE(query->IsDebugClick());
    keys->KeyUp(0x10);
    keys->KeyUp(0x12);
    app.developer = false;

    // The two query modes do not stack on each other. The first tool goes, the traffic query takes
    // its place, and the control underneath stays, so the count is 2 and not 3.
    v.DoCommand(kTrafficQuery, 0, 0);
    EXPECT_EQ(VYRCurrentInputControlId(&v), kVYRTrafficQueryControlID);
    EXPECT_EQ(v.GetInputControlCount(), 2u) << "the query tool was popped first";

    // The traffic query's legends, as its layout gives them: the route legend goes to the top
    // right corner, the collapsed one stays hidden until the legend collapses.
    auto* traffic = static_cast<cVYRQueryTool*>(v.GetCurrentInputControl());
    cKWRefPtr<KWWin> root(new KWWin(manager.get(), manager->GetKeyboardState()));
    ASSERT_TRUE(v.AddChild(root.get()));
    const std::pair<Uint32, Sint32> legends[] = {{kVYRQueryRouteLegendID, 200},
                                                 {kVYRQueryCollapsedLegendID, 300}};
    for (const auto& [id, width] : legends)
    {
        cKWRefPtr<KWWin> legend(new KWWin(manager.get(), manager->GetKeyboardState()));
        legend->SetID(id);
        legend->SetArea(0, 0, width, 40);
        ASSERT_TRUE(root->AddChild(legend.get()));
    }
    // The legends are moved from their layout window to the view, so afterwards their places are
    // measured in the view. For a width of 800 the route legend, 200 wide, ends at 798 and starts
    // at 598.
    traffic->AdoptLegend(root.get());
    cIKWWin* route = traffic->GetRouteLegend();
    cIKWWin* collapsed = traffic->GetCollapsedLegend();
    ASSERT_NE(route, nullptr);
    ASSERT_NE(collapsed, nullptr);
    EXPECT_EQ(route->GetParent(), static_cast<cIKWWin*>(&v));
    EXPECT_EQ(route->GetRight(), v.GetWidth() - 2);
    EXPECT_EQ(route->GetTop(), 2);
    EXPECT_TRUE(route->IsVisible());
    EXPECT_FALSE(collapsed->IsVisible());
    traffic->SetLegendCollapsed(true);
    EXPECT_FALSE(route->IsVisible());
    EXPECT_TRUE(collapsed->IsVisible());
    // Both legends share their right edge and top, not their left edge. The collapsed one is 300
    // wide and so starts at 498, and collapsing swaps which of the two is visible.
    EXPECT_EQ(collapsed->GetLeft(), route->GetRight() - 300);
    EXPECT_EQ(collapsed->GetTop(), 2);
    traffic->SetLegendCollapsed(false);
    EXPECT_TRUE(route->IsVisible());
    EXPECT_FALSE(collapsed->IsVisible());
    v.DoCommand(0x6a935d36, 0, 0);
    EXPECT_EQ(VYRCurrentInputControlId(&v), kVYRDemolishToolID);
    EXPECT_EQ(v.GetInputControlCount(), 2u);
    v.PopAllInputControls(true);
    ClearVYRCity(city.get());
}

// The network commands start the network library's draw control of their type, made through
// the maker the game's class director installs, in place of every other control.
TEST_F(View3DWin, TheNetworkCommandsStartTheDrawControlOfTheirNetworkType)
{
    // Called for its effect: making the class director installs the function that builds network
    // tools, without which the commands would have nothing to start.
    VYRGetCOMDirector();
    ASSERT_NE(cVYRView3DWin::NetworkToolMaker(), nullptr);
    cProbeView& v = StartCity();
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    v.DoCommand(0x6a935dc0, 0, 0);
    EXPECT_EQ(v.GetInputControlCount(), 0u) << "a city not yet founded";
    city->SetEstablished(true);
    const struct
    {
        Uint32 command;
        Uint32 type;
    } networks[] = {{0x6a935dc0, 0}, {0x6a935dc2, 3}, {0x6a935dee, 4}, {0x6a935deb, 5},
                    {0x6be098fa, 11}, {0x4be098fd, 12}};
    for (const auto& network : networks)
    {
        // A fresh control is pushed in every round, so the count of 1 after the command proves
        // that the network tool cleared the stack and did not just take the top.
        cKWRefPtr<cNoteControl> below(new cNoteControl(log, "below"));
        v.PushInputControl(below.get(), 0);
        v.DoCommand(network.command, 0, 0);
        ASSERT_EQ(v.GetInputControlCount(), 1u) << std::hex << network.command;
        auto* tool = dynamic_cast<cVYRNetworkDrawControl*>(v.GetCurrentInputControl());
        ASSERT_NE(tool, nullptr) << std::hex << network.command;
        EXPECT_EQ(tool->GetNetworkType(), network.type);
    }
    v.PopAllInputControls(true);
    ClearVYRCity(city.get());
}

// The pipe taken from a menu is laid below the ground: the view goes to the pipes' level, where
// the terrain shows its underground view and the pipe view's filter picks what stands on the
// surface; the street taken next brings the surface back with the filter it had. A pipe laid
// by a script's own tool leaves the view where it was.
TEST_F(View3DWin, ThePipeTakenFromAMenuShowsTheGroundFromBelowUntilASurfaceToolIsTaken)
{
    VYRGetCOMDirector();
    ASSERT_NE(cVYRView3DWin::NetworkToolMaker(), nullptr);
    cProbeView& v = StartCity();
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    city->SetEstablished(true);
    const cKWRefPtr<cTRNTerrain> terrain(new cTRNTerrain());
    const cKWRefPtr<cVYRNetworkManager> networks(new cVYRNetworkManager());
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
    gVYRCachedCitySubsystems[kVYRSubsystemNetworkManager] =
        static_cast<cIVYRNetworkManager*>(networks.get());
    const cKWRefPtr<cIVYROccupantFilter> surface(new cVYRRealisticOccupantFilter());
    v.SetViewFilter(surface);
    Listen({kVYRMessagePostViewLevelChange});
    // The recorder asks the terrain at the moment of each level message. This tells apart a view
    // that changes the terrain first and one that sends the message first, which the state after
    // the call could not.
    std::vector<bool> undergroundWhenTold;
    recorder.onMessage = [&](cIKWMessage*)
    { undergroundWhenTold.push_back(terrain->IsUndergroundView()); };

    const Uint32 kNetworkTool = 0x4a2b2467;
    const struct
    {
        const char* step;
        Uint32 type;
        Uint32 level;
        bool pipeFilter;
    } steps[] = {
        {"the pipe", 0x2992f72c, 3, true},    {"the pipe again", 0x2992f72c, 3, true},
        {"the street", 0xea6e379d, 1, false}, {"the subway", 0x299237bf, 2, false},
        {"the road", 0x8c329937, 1, false},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        // The last argument marks a choice from a menu, which may move the view to the tool's
        // level. PushNetworkTool further down starts the same pipe tool directly, and the level
        // stays at 1.
        v.SelectTool(kNetworkTool, step.type, true);
        auto* tool = dynamic_cast<cVYRNetworkDrawControl*>(v.GetCurrentInputControl());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(v.GetViewLevelValue(), step.level);
        EXPECT_EQ(terrain->IsUndergroundView(), step.level == 3);
        EXPECT_EQ(dynamic_cast<cVYRPipeFilter*>(ViewFilterOf(v).get()) != nullptr, step.pipeFilter);
        if (!step.pipeFilter)
            EXPECT_EQ(ViewFilterOf(v).get(), surface.get());
    }
    // Told after the terrain changed: down, up, to the tunnels (no underground view), up.
    EXPECT_EQ(undergroundWhenTold, (std::vector<bool>{true, false, false, false}));
    // The pipes' command takes the pipe as the menu does.
    v.DoCommand(0x6a935dee, 0, 0);
    EXPECT_EQ(v.GetViewLevelValue(), 3u);
    v.DoCommand(0x6a935dc0, 0, 0);
    EXPECT_EQ(v.GetViewLevelValue(), 1u);
    // A terrain command is no tool: the level stays.
    v.SelectTool(kNetworkTool, 0x2992f72c, true);
    v.SelectTool(0x6a5ac478, 7, true);
    EXPECT_EQ(v.GetViewLevelValue(), 3u);
    v.SetViewLevel(1);
    EXPECT_FALSE(terrain->IsUndergroundView());
    v.PushNetworkTool(4, 0);
    EXPECT_EQ(v.GetViewLevelValue(), 1u);
    // A view that closes below the ground leaves the next city's ground drawn from above.
    v.SelectTool(kNetworkTool, 0x2992f72c, true);
    ASSERT_TRUE(terrain->IsUndergroundView());
    EXPECT_TRUE(v.Shutdown());
    EXPECT_FALSE(terrain->IsUndergroundView());
    EXPECT_EQ(v.GetViewLevelValue(), 1u);
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
    gVYRCachedCitySubsystems[kVYRSubsystemNetworkManager] = nullptr;
    ClearVYRCity(city.get());
}

} // namespace

// Once the city runs, the view lies behind every other window of its parent and stays there,
// takes the keyboard, keeps the markers clickable through a resident control and lets go of
// its loading screen.
TEST_F(View3DWin, TheRunningCityViewLiesBehindThePanelsAndTakesTheKeyboard)
{
    cKWRefPtr<KWWin> panel(new KWWin(manager.get(), manager->GetKeyboardState()));
    cIKWWin* main = manager->GetMainWindow();
    // The panel is added before the view, so the view lies over it until the city runs. Without
    // that the final order would prove nothing.
    ASSERT_TRUE(main->AddChild(panel.get()));
    cProbeView& v = Start();
    Deliver(0x26d31ec0);
    EXPECT_EQ(v.GetSecondaryInputControlCount(), 0u);
    Deliver(0x26d31ec1);
    std::vector<cIKWWin*> order;
    // The callback collects the children as they are listed, front to back, through the context
    // pointer, so the last entry is the rearmost window. Answering true keeps the listing going to
    // the end.
    main->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &order);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), static_cast<cIKWWin*>(&v)) << "behind the panel";
    // A window that can be sorted would come to the front when clicked and cover the panels. With
    // the flag off the view keeps its place behind them.
    EXPECT_FALSE(v.GetFlag(kKWWinFlagSortable));
    EXPECT_EQ(manager->GetFocus(), static_cast<cIKWWin*>(&v));
    EXPECT_EQ(v.GetSecondaryInputControlCount(), 1u) << "the marker control";
    EXPECT_EQ(v.GetLoadingScreen(), nullptr);
    EXPECT_FALSE(v.IsCitySetUp());
    main->RemoveChild(panel.get());
}

// A right click on an object centres the camera on the object brought down to the ground under
// it, without asking for the ground point under the cursor.
TEST_F(View3DWin, ARightClickOnAnObjectCentresOnTheGroundUnderIt)
{
    cViewTerrain terrain;
    // Ground at 12 and an object at 40 give the camera two different heights to choose from, so
    // the target's y tells which one was used.
    terrain.ground = 12.0f;
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(&terrain);
    cKWRefPtr<cTestModelInstance> object(new cTestModelInstance(1, {0, 0, 0, 1, 1, 1}));
    cVYRModelTransform placed;
    placed.translation[0] = 300.0f;
    placed.translation[1] = 40.0f;
    placed.translation[2] = 120.0f;
    object->SetTransform(placed);
    com.renderer.object = object.get();
    cProbeView& v = StartCity();
    // Pressed and released on the same pixel, so the drag rule does not get in the way. The
    // object's x and z are unlike the pixel's 200 and 100, and a ground pick would show in the
    // target too.
    v.OnMouseDownR(200, 100, 0);
    v.OnMouseUpR(200, 100, 0);
    EXPECT_TRUE(com.renderer.picks.empty()) << "no ground pick under the cursor";
    const Vec3 target = v.GetCameraControl()->GetTarget();
    EXPECT_FLOAT_EQ(target.x, 300.0f);
    EXPECT_FLOAT_EQ(target.z, 120.0f);
    EXPECT_FLOAT_EQ(target.y, 12.0f) << "the ground under the object, not its own height";
    v.PopAllInputControls(true);
    // The view's model manager took the terrain when the city started: it lets go of it before
    // the terrain goes.
    v.Shutdown();
    com.renderer.object = nullptr;
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
}

// A model that the renderer picks stands for the occupant it is associated with: the pick
// answers that occupant with a reference of the caller's; a model that stands for nothing, or
// for what is no occupant, answers none.
TEST_F(View3DWin, APickedModelAnswersTheOccupantItStandsFor)
{
    const cKWRefPtr<cVYRBuildingOccupant> building(static_cast<cVYRBuildingOccupant*>(
        static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
    cKWRefPtr<cTestModelInstance> object(new cTestModelInstance(1, {0, 0, 0, 1, 1, 1}));
    com.renderer.object = object.get();
    cProbeView& v = StartCity();
    cIKWUnknown* const notAnOccupant = object.get();
    // The owner is typed loosely, so the view has to ask whether it is an occupant. The third row
    // names the model itself as its owner, a valid object that is none, and must give the same
    // null as having no owner.
    const std::pair<cIKWUnknown*, cIVYROccupant*> cases[] = {
        {static_cast<cIVYROccupant*>(building.get()), static_cast<cIVYROccupant*>(building.get())},
        {nullptr, nullptr},
        {notAnOccupant, nullptr},
    };
    for (const auto& [owner, expected] : cases)
    {
        object->owner = owner;
        cIVYROccupant* hit = nullptr;
        EXPECT_EQ(v.PickOccupant(5, 5, nullptr, &hit), expected != nullptr);
        EXPECT_EQ(hit, expected);
        // The pick leaves a reference with the caller on success. Keeping it would hold the
        // building beyond the end of the test.
        if (hit)
            hit->Release();
    }
    // The model keeps its owner as a bare pointer, so the link is cut before the building goes.
    object->owner = nullptr;
    v.PopAllInputControls(true);
    com.renderer.object = nullptr;
}

// The running city's extent bounds the camera.
TEST_F(View3DWin, TheCameraTakesTheExtentOfTheCityThatStarts)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetCitySize(2048.0f, 1024.0f);
    cProbeView& v = Start();
    for (Uint32 type : {0x26d31ec0u, 0x26d31ec1u})
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        // The data pointer is untyped, so the city is cast to the very interface the view reads it
        // back as. With several bases another cast could give another address.
        message->SetDataPointer(1, static_cast<cIVYRCity*>(city.get()));
        messages->Send(message.get());
    }
    ASSERT_NE(v.GetCameraControl(), nullptr);
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    // The two sides differ, 2048 by 1024, so exchanged axes would be noticed.
    v.GetCameraControl()->GetViewParams(x, z);
    EXPECT_EQ(x, 2048.0f);
    EXPECT_EQ(z, 1024.0f);
}

TEST_F(View3DWin, PlacementsAndTheDeveloperCheatsInstallThePlopTool)
{
    cProbeView& v = StartCity();
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    const std::array<Uint32, 4> select = {3, 0x49d993d4, kVYRPlopToolClass, 0x5100};
    // Handled, and so answered true, but without effect: before the city is founded no tool comes.
    // The same command works once the city is established.
    EXPECT_TRUE(WindowCommand(v, select));
    EXPECT_EQ(v.GetInputControlCount(), 0u) << "a city not yet founded";

    city->SetEstablished(true);
    EXPECT_TRUE(WindowCommand(v, select));
    ASSERT_EQ(VYRCurrentInputControlId(&v), kVYRPlopToolID);
    auto* plop = static_cast<cVYRPlopTool*>(v.GetCurrentInputControl());
    EXPECT_EQ(plop->GetMode(), cVYRPlopTool::kModeLot);
    EXPECT_EQ(plop->GetLotConfigurationId(), 0x5100u);

    // "ParcelX" asks for a lot, "StructureDip" for a building; each replaces the tool.
    const struct
    {
        Uint32 code;
        Uint32 mode;
    } cheats[] = {{0x4ac096c6, cVYRPlopTool::kModeLot}, {0x4ac096ca, cVYRPlopTool::kModeBuilding}};
    for (const auto& cheat : cheats)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageCheatCode);
        // Both rounds send the same typed word, and yet the modes differ. The view goes by the
        // code's id in data word 1 and not by the text.
        cPXString typed("ParcelX");
        message->SetData1(cheat.code);
        message->SetDataPointer(2, static_cast<cIKWString*>(&typed));
        EXPECT_TRUE(v.DoMessage(message));
        ASSERT_EQ(v.GetInputControlCount(), 1u);
        plop = static_cast<cVYRPlopTool*>(v.GetCurrentInputControl());
        EXPECT_EQ(plop->GetId(), kVYRPlopToolID);
        EXPECT_EQ(plop->GetMode(), cheat.mode) << std::hex << cheat.code;
        // A lot id of 0 means that nothing is chosen yet. The former tool carried 0x5100, so this
        // also shows that a new tool was made and not the old one switched.
        EXPECT_EQ(plop->GetLotConfigurationId(), 0u);
    }
    cKWRefPtr<cKWMessage> other = KWCreateMessage(kVYRMessageCheatCode);
    other->SetData1(0x12345678);
    EXPECT_FALSE(v.DoMessage(other));
    v.PopAllInputControls(true);
    ClearVYRCity(city.get());
}

TEST_F(View3DWin, TheViewsCodesTypedThroughTheManagerDoTheirWork)
{
    cKWRefPtr<cVYRCheatCodeManager> real(new cVYRCheatCodeManager());
    // Put in place before the view starts, because the view registers its codes during Init with
    // whichever manager is cached then.
    VYRSetCachedCheatCodeManager(real.get());
    app.developer = true;
    cProbeView& v = StartCity();
    ASSERT_NE(v.GetCameraControl(), nullptr);
    const auto type = [&](const char* text)
    {
        Uint32 code = 0;
        EXPECT_TRUE(real->ProcessCheatText(cPXString(text), code)) << text;
    };

    // The free zoom is clamped; a value that is not a number, or none, leaves it.
    const std::pair<const char*, Float32> zooms[] = {
        {"MassIn 0.5", 0.9f}, {"massin 100", 64.0f}, {"MassIn 2.5", 2.5f},
        {"MassIn nan", 2.5f}, {"MassIn inf", 2.5f},  {"MassIn", 2.5f},
    };
    for (const auto& [text, factor] : zooms)
    {
        type(text);
        EXPECT_FLOAT_EQ(v.GetCameraControl()->GetZoomFactor(), factor) << text;
    }

    // The rows alternate, so each finds the opposite state. A missing word and an unknown one both
    // turn the probe on from off, and "off" is understood in either case.
    const std::pair<const char*, bool> probes[] = {
        {"GroundLookup", true}, {"GroundLookup OFF", false}, {"GroundLookup maybe", true},
        {"groundlookup off", false}};
    for (const auto& [text, on] : probes)
    {
        type(text);
        EXPECT_EQ(v.GetGroundProbeFlag(), on) << text;
    }

    EXPECT_FALSE(v.IsAnimationDebugOn());
    type("LookAtMeRun");
    EXPECT_TRUE(v.IsAnimationDebugOn());
    EXPECT_FALSE(v.IsUnlockAllOn());
    type("We shall not permit!");
    EXPECT_TRUE(v.IsUnlockAllOn());

    // The filter switches: each flips its own switch of the realistic filter and keeps the other.
    const auto switches = [&]
    {
        const auto* filter =
            dynamic_cast<const cVYRRealisticOccupantFilter*>(ViewFilterOf(v).get());
        EXPECT_NE(filter, nullptr);
        return filter ? std::vector<bool>{filter->keepLotBaseTextures, filter->keepGroup5001,
                                          filter->keepProps}
                      : std::vector<bool>{};
    };
    const cKWRefPtr<cVYRRealisticOccupantFilter> start(new cVYRRealisticOccupantFilter());
    // Props are kept in the starting filter and dropped in the first expected row, so a code
    // carries over the two switches it knows and nothing else.
    start->keepProps = true;
    v.SetViewFilter(cKWRefPtr<cIVYROccupantFilter>(start.get()));
    const std::pair<const char*, std::vector<bool>> flips[] = {
        {"Plotopy", {true, false, false}},
        {"Plotopy", {false, false, false}},
        {"CrispyNib", {false, true, false}},
        {"Plotopy", {true, true, false}},
    };
    for (const auto& [text, expected] : flips)
    {
        type(text);
        EXPECT_EQ(switches(), expected) << text;
    }
    // A filter of another class, even one the realistic filter derives from, starts afresh.
    v.SetViewFilter(cKWRefPtr<cIVYROccupantFilter>(new cVYRDefaultOccupantFilter()));
    // With no realistic filter to read from, the code does not flip its switch on. It installs a
    // realistic filter with the three switches off, and a second use would then start from there.
    type("CrispyNib");
    EXPECT_EQ(switches(), (std::vector<bool>{false, false, false}));

    // "VXN" puts the cell automaton in place of the current tools, "levy" the footprint test.
    for (const char* text : {"VXN", "levy"})
    {
        // A control is on the stack before each code, so the count of 1 afterwards means it was
        // replaced. The two casts then make sure that each code brought its own tool and not the
        // other's.
        const cKWRefPtr<cNoteControl> control(new cNoteControl(log, "note"));
        v.PushInputControl(control.get(), 0);
        ASSERT_EQ(v.GetInputControlCount(), 1u);
        type(text);
        const bool footprint = std::string(text) == "levy";
        EXPECT_EQ(v.GetInputControlCount(), 1u) << text;
        EXPECT_EQ(dynamic_cast<cVYRBuildingFootprintTestTool*>(v.GetCurrentInputControl()) !=
                      nullptr,
                  footprint)
            << text;
        EXPECT_EQ(dynamic_cast<cVYRCellAutomatonTool*>(v.GetCurrentInputControl()) != nullptr,
                  !footprint)
            << text;
        v.PopAllInputControls(true);
    }

    // What each code answers to the manager's message.
    const struct
    {
        Uint32 code;
        const char* line;
        bool result;
    } answers[] = {
        {0xca7bc5b5, "MassIn", false},      {0xca7bc5b5, "MassIn 3", true},
        {0x88f3d4bb, "MosaicFlag", false},  {0x88f3d4bc, "ZJ shadows", true},
        {0x88f3d4bb, "MosaicFlag a 1", true}, {0x6a7a276e, "Plotopy", false},
        {0xaa7a2746, "CrispyNib", false},   {0x6976afa0, "Capturer", true},
        {0x12345678, "other", false},
    };
    for (const auto& answer : answers)
    {
        const cPXCommandLine words(answer.line);
        EXPECT_EQ(v.DoCheatCode(answer.code, words), answer.result) << answer.line;
    }

    Uint32 count = 0;
    // Called without a list, the manager just counts its words: the ten for players and the three
    // for developers.
    EXPECT_EQ(real->GetCodeWords(nullptr, count), 13u) << "the developer's three as well";
    v.Shutdown();
    EXPECT_EQ(real->GetCodeWords(nullptr, count), 0u) << "the view takes its codes with it";
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    // The real manager is a local, so the fixture's own is put back before it goes.
    VYRSetCachedCheatCodeManager(&cheats);
}

// Commands arrive as the command server sends them, with or without arguments.
TEST_F(View3DWin, BuildingPlacementAndAnimationCommandsAndCancel)
{
    cProbeView& v = StartCity();
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    city->SetEstablished(true);
    const auto run = [&](Uint32 id, const std::vector<cKWVariant>& arguments = {})
    {
        cKWRefPtr<cKWCommandParameters> in(new cKWCommandParameters());
        for (const cKWVariant& argument : arguments)
            in->AppendValue(argument);
        // Without arguments the view gets a null parameter list and not an empty one, so the
        // commands have to cope with null.
        v.DoCommand(id, arguments.empty() ? nullptr : in.get(), nullptr);
    };

    // Each building command starts the plop tool with its type; the lot command with its
    // argument, and nothing without one or with 0.
    const std::pair<Uint32, Uint32> buildings[] = {
        {0x6a935dc9, 0x05000001}, {0x6a935e0d, 0xea273867}, {0x6a935e17, 0x4a2829d1}};
    for (const auto& [command, type] : buildings)
    {
        run(command);
        ASSERT_EQ(VYRCurrentInputControlId(&v), kVYRPlopToolID) << std::hex << command;
        EXPECT_EQ(static_cast<cVYRPlopTool*>(v.GetCurrentInputControl())->GetLotConfigurationId(),
                  type);
    }
    run(0x6a935cf1);
    EXPECT_EQ(v.GetInputControlCount(), 0u) << "Cancel pops the tools";
    // First no argument at all, then a 0. Both must leave the stack empty, as Cancel left it,
    // before 0x5200 is accepted and starts the tool.
    run(0xec3e82f8);
    run(0xec3e82f8, {cKWVariant(Uint32{0})});
    EXPECT_EQ(v.GetInputControlCount(), 0u);
    run(0xec3e82f8, {cKWVariant(Uint32{0x5200})});
    ASSERT_EQ(VYRCurrentInputControlId(&v), kVYRPlopToolID);
    EXPECT_EQ(static_cast<cVYRPlopTool*>(v.GetCurrentInputControl())->GetLotConfigurationId(),
              0x5200u);
    v.PopAllInputControls(true);

    // The animation is paused and stepped only after the developer's code.
    cIVYRAnimationTickManager* animation = v.GetAnimationTickManager();
    ASSERT_NE(animation, nullptr);
    auto* ticks = static_cast<cViewTicks*>(animation);
    // Pause and step are tried before the code is given, and both must be ignored. After the code
    // the same command works as a toggle: the first run pauses, the last one lets the animation go
    // on, and the step in between is asked for while it is paused.
    run(0x6a9753ea);
    run(0x6a9753ed);
    EXPECT_FALSE(animation->IsPaused()) << "before the code";
    EXPECT_EQ(ticks->steps, 0);
    const cPXCommandLine code("LookAtMeRun");
    EXPECT_TRUE(v.DoCheatCode(0x4a972f37, code));
    run(0x6a9753ea);
    EXPECT_TRUE(animation->IsPaused());
    run(0x6a9753ed);
    EXPECT_EQ(ticks->steps, 1);
    run(0x6a9753ea);
    EXPECT_FALSE(animation->IsPaused());
    ClearVYRCity(city.get());
}

// The render-setting codes set a switch, an integer or a real render property by name and say
// so on the message server; a value that does not read or an unknown name changes nothing.
TEST_F(View3DWin, TheRenderSettingCodesSetPropertiesByName)
{
    const cKWRefPtr<cVYRRenderSettings> settings(cVYRRenderSettings::New());
    app.renderSettings = settings.get();
    // The view reads the settings through the cached services, so the cache is filled again after
    // the pointer is set, and once more after it is taken back.
    CacheAppServices();
    cProbeView& v = Start();
    Listen({kVYRMessageRenderSettingsChanged});
    const Uint32 shadows = cIVYRRenderSettings::kRenderShadows;
    const Uint32 quality = cIVYRRenderSettings::kShadowQuality;
    const Uint32 density = cIVYRRenderSettings::kParticleDensity;
    settings->SetBool(shadows, true);
    const struct
    {
        const char* line;
        bool result;
        bool shadows;
        Sint32 quality;
        Float32 density;
        // The rows build on each other. RenderShadows goes off by its 0, on by ZJ and off by
        // MosaicFlag without a value, so a missing value flips a switch. "lots" and the unknown
        // name answer true but change and post nothing, and only the row without a name answers
        // false. posted is therefore what tells a real change.
        bool posted;
    } cases[] = {
        {"MosaicFlag RenderShadows 0", true, false, 2, 1.0f, true},
        {"ZJ rendershadows", true, true, 2, 1.0f, true},
        {"MosaicFlag RenderShadows", true, false, 2, 1.0f, true},
        {"MosaicFlag ShadowQuality 1", true, false, 1, 1.0f, true},
        {"MosaicFlag ShadowQuality lots", true, false, 1, 1.0f, false},
        {"MosaicFlag ParticleDensity 0.5", true, false, 1, 0.5f, true},
        {"MosaicFlag NoSuchThing 1", true, false, 1, 0.5f, false},
        {"MosaicFlag", false, false, 1, 0.5f, false},
    };
    for (const auto& c : cases)
    {
        const cPXCommandLine words(c.line);
        recorder.seen.clear();
        // The two codes share one table, and the first word of the row picks the id. In play the
        // cheat manager makes this match.
        EXPECT_EQ(v.DoCheatCode(words.GetArgument(0).IsEqual("ZJ", false) ? 0x88f3d4bc : 0x88f3d4bb,
                                words),
                  c.result)
            << c.line;
        messages->ProcessQueue(100);
        EXPECT_EQ(settings->GetBool(shadows), c.shadows) << c.line;
        EXPECT_EQ(settings->GetInt(quality), c.quality) << c.line;
        EXPECT_FLOAT_EQ(settings->GetFloat(density), c.density) << c.line;
        EXPECT_EQ(!recorder.Types().empty(), c.posted) << c.line;
    }
    app.renderSettings = nullptr;
    CacheAppServices();
}

namespace
{
// A framework that gives the command line the test makes.
class cLineFrameWork final : public cKWFrameWork
{
public:
    // The view reads its switches from the framework, so replacing this one answer is enough to
    // give it a command line of the test's own.
    cPXCommandLine* GetCommandLine() const override { return line.get(); }
    std::unique_ptr<cPXCommandLine> line;
};
} // namespace

// The player's overrides: the ini file's section first, then the MosaicFlag switches in their
// order, the later winning; a switch without two fields changes nothing.
TEST_F(View3DWin, RenderOverridesComeFromTheIniFileThenTheCommandLine)
{
    const cKWRefPtr<cVYRRenderSettings> settings(cVYRRenderSettings::New());
    app.renderSettings = settings.get();
    const std::string ini = ::testing::TempDir() + "view_overrides.ini";
    // The same name stands in two sections with different values. If the reader ignored the
    // section headings, the 0 under Other could reach the settings.
    std::ofstream(ini) << "[Other]\nShadowQuality = 0\n"
                          "[Render Properties]\nShadowQuality = 1\nParticleDensity = 0.25\n"
                          "RenderShadows = off\n";
    app.iniPath = ini;
    CacheAppServices();
    cProbeView& v = Start();
    cLineFrameWork lined;
    // A comma or a space may part the name from the value. The last two switches have one field
    // and three, so they are passed over. ShadowQuality is 1 from the ini file and then 3 from its
    // switch.
    const char* words[] = {"game", "-MosaicFlag:ShadowQuality,3", "-MosaicFlag:ParticleDensity 0.75",
                           "-MosaicFlag:lonely", "-MosaicFlag:a,b,c"};
    lined.line = std::make_unique<cPXCommandLine>(5, words);
    // The other framework holds none of the fixture's services, so it is current for this one call
    // alone and exchanged back at once.
    KWSetFrameWork(&lined);
    v.ApplyRenderOverrides();
    KWSetFrameWork(&frameWork);
    EXPECT_EQ(settings->GetInt(cIVYRRenderSettings::kShadowQuality), 3) << "the switch wins";
    EXPECT_FLOAT_EQ(settings->GetFloat(cIVYRRenderSettings::kParticleDensity), 0.75f);
    EXPECT_FALSE(settings->GetBool(cIVYRRenderSettings::kRenderShadows)) << "from the ini file";
    EXPECT_FLOAT_EQ(v.GetScrollSpeedFactor(), 1.0f) << "no tunables: the defaults stay";
    app.renderSettings = nullptr;
    app.iniPath.clear();
    CacheAppServices();
    std::remove(ini.c_str());
}

// The menus select network tools by their tool types; other types select nothing. The terrain
// commands 5 and 6 ask for erosion, told apart by data word 1.
TEST_F(View3DWin, NetworkToolTypesAndTheErosionCommands)
{
    VYRGetCOMDirector();
    cProbeView& v = StartCity();
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    v.SelectTool(0x4a2b2467, 0x8c329937, false);
    EXPECT_EQ(v.GetInputControlCount(), 0u) << "a city not yet founded";
    city->SetEstablished(true);
    // The type ids of the menus and the network types are different numbers, and these rows pair
    // them. The count of 1 in each round shows that the tools replace one another.
    const std::pair<Uint32, Uint32> types[] = {
        {0x8c329937, 0}, {0x00000029, 1}, {0x299237bf, 7}, {0x2992f72c, 4}, {0x0be0998f, 12}};
    for (const auto& [type, network] : types)
    {
        v.SelectTool(0x4a2b2467, type, false);
        auto* tool = dynamic_cast<cVYRNetworkDrawControl*>(v.GetCurrentInputControl());
        ASSERT_NE(tool, nullptr) << std::hex << type;
        EXPECT_EQ(tool->GetNetworkType(), network) << std::hex << type;
        EXPECT_EQ(v.GetInputControlCount(), 1u);
    }
    // An unknown type is dropped before the current tool is touched, so the tool of the last row,
    // type 12, is still there.
    v.SelectTool(0x4a2b2467, 0x12345678, false);
    EXPECT_EQ(dynamic_cast<cVYRNetworkDrawControl*>(v.GetCurrentInputControl())->GetNetworkType(),
              12u)
        << "an unknown type leaves the tool";
    ASSERT_NE(cVYRView3DWin::IntersectionToolMaker(), nullptr);
    v.SelectTool(0x4a2b2467, 0x6a470123, false);
    auto* intersection = dynamic_cast<cVYRIntersectionPlacementControl*>(v.GetCurrentInputControl());
    ASSERT_NE(intersection, nullptr);
    // The rule is part of the type itself: of 0x6a470123 the low half 0x0123 is the rule number,
    // and the upper half marks the type as an intersection.
    EXPECT_EQ(intersection->GetRuleID(), 0x123u) << "the type's low 16 bits";
    EXPECT_EQ(v.GetInputControlCount(), 1u);
    v.PopAllInputControls(true);

    Listen({0x470bd214});
    // The two commands install no tool. Each posts the same message, with word 1 as 0 for command
    // 5 and 1 for command 6.
    for (Uint32 command : {5u, 6u})
        v.SelectTool(0x6a5ac478, command, false);
    messages->ProcessQueue(100);
    EXPECT_EQ(recorder.seen, (std::vector<cRecorder::sSeen>{{0x470bd214, 0, 0}, {0x470bd214, 1, 0}}));
    ClearVYRCity(city.get());
}

// The terraforming panel's two brush classes select the terrain brush tool for the brush given
// as the type, free only with the first; no established city is needed. A cheat code selects
// the footprint test.
TEST_F(View3DWin, BrushToolClassesAndTheLevyCodeSelectTheirTools)
{
    cProbeView& v = StartCity();
    // The brush id is the same in both rows, so the class alone decides whether the brush is free.
    const struct
    {
        Uint32 toolClass;
        bool free;
    } cases[] = {{0x4a2b2462, true}, {0x8a313c52, false}};
    for (const auto& c : cases)
    {
        v.SelectTool(c.toolClass, 0x4a524342, false);
        auto* tool = dynamic_cast<cVYRTerrainBrushTool*>(v.GetCurrentInputControl());
        ASSERT_NE(tool, nullptr) << std::hex << c.toolClass;
        EXPECT_EQ(tool->GetBrushId(), 0x4a524342u);
        EXPECT_EQ(tool->IsFree(), c.free) << std::hex << c.toolClass;
        EXPECT_EQ(v.GetInputControlCount(), 1u) << "the only control";
    }
    // The developer's "levy" shows the footprint test in its place.
    EXPECT_TRUE(v.DoCheatCode(0x8dab1879, cPXCommandLine("levy")));
    EXPECT_NE(dynamic_cast<cVYRBuildingFootprintTestTool*>(v.GetCurrentInputControl()), nullptr);
    EXPECT_EQ(v.GetInputControlCount(), 1u);
    v.PopAllInputControls(true);
}

namespace
{

// A city whose effects are the real effects manager's.
class cEffectsCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // Answers with its own effects manager and leaves all other subsystems to the real city.
        // CacheCitySubsystems then picks this one up for the view and its tools.
        return which == kVYRSubsystemEffectsManager ? effects.get() : cVYRCity::GetSubsystem(which);
    }
    cKWRefPtr<cVYREffectsManager> effects{new cVYREffectsManager()};
};

} // namespace

TEST_F(View3DWin, TheEmergencyDisasterAndFloraChoicesInstallTheirTools)
{
    cProbeView& v = StartCity();
    cKWRefPtr<cEffectsCity> city(new cEffectsCity());
    SetVYRCity(city.get());
    CacheCitySubsystems();
    // The disaster below is named "quake", and its tool looks for effects of that name with these
    // two endings. Without the descriptions the tool would come up with no button and no trigger.
    for (const char* name : {"quake_button", "quake_trigger"})
    {
        sVYREffectDescription description;
        description.name = cPXString(name);
        city->effects->AddDescription(description);
    }
    // The air units need no founded city; the ground units do.
    const struct
    {
        Uint32 command;
        Uint32 kind;
        bool founded;
    } dispatches[] = {
        {0x8c0b0e46, 5, false}, {0xec0b0e6a, 6, false}, {0xca935dbd, 0, true},
        {0x6a935d39, 1, true},
    };
    for (const auto& d : dispatches)
    {
        SCOPED_TRACE(d.kind);
        v.PopAllInputControls(true);
        v.DoCommand(d.command, 0, 0);
        if (d.founded)
        {
            EXPECT_EQ(v.GetInputControlCount(), 0u) << "a city not yet founded";
            // The city is founded for this one command and unfounded again, so the next row meets
            // the same refusal first. The air units in the first two rows are sent without it.
            city->SetEstablished(true);
            v.DoCommand(d.command, 0, 0);
            city->SetEstablished(false);
        }
        auto* tool = dynamic_cast<cVYRDispatchTool*>(v.GetCurrentInputControl());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetDispatchKind(), d.kind);
        EXPECT_EQ(v.GetInputControlCount(), 1u);
    }

    // A flora choice plants its flora type.
    v.SelectTool(0xea5ad08d, 0x7a4a0101, false);
    auto* brush = dynamic_cast<cVYRFloraBrushTool*>(v.GetCurrentInputControl());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->GetFloraType(), 0x7a4a0101u);
    EXPECT_EQ(v.GetInputControlCount(), 1u);

    // Disasters come from their exemplars: the effect name, else the id switch; the optional
    // value goes with either.
    cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
    frameWork.AddSystemService(resources);
    // Adds an exemplar under the given id and hands back its properties for filling in. The
    // returned pointer is borrowed: the exemplar lives on in the resource manager, which therefore
    // has to stay until the disasters are done.
    const auto disaster = [&resources](Uint32 id) {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, 0x29b6c670, id);
        exemplar->SetKey(key);
        EXPECT_TRUE(resources->AddResourceWithKey(key, exemplar));
        return exemplar->GetPropertySet();
    };
    SetPropertyString(disaster(0x101), 0x4a08c700, cPXString("quake"));
    cIKWPropertyHolder* byId = disaster(0x102);
    SetPropertyUint32(byId, 0x4a08c702, 1);
    SetPropertyUint32(byId, 0x4a08c701, 77);
    // This one exists but has neither a name nor an id, and 0x104 is not there at all. Both must
    // end without a tool, while 0x101 goes by its name and 0x102 by its id, with 77 as the value.
    disaster(0x103);
    const struct
    {
        Uint32 id;
        bool made;
        bool valued;
    } disasters[] = {{0x101, true, false}, {0x102, true, true}, {0x103, false, false},
                     {0x104, false, false}};
    for (const auto& d : disasters)
    {
        SCOPED_TRACE(d.id);
        v.PopAllInputControls(true);
        v.SelectTool(0x4a2b2464, d.id, false);
        auto* tool = dynamic_cast<cVYRDisasterTool*>(v.GetCurrentInputControl());
        ASSERT_EQ(tool != nullptr, d.made);
        if (!tool)
            continue;
        EXPECT_EQ(tool->GetDisasterId(), d.id);
        EXPECT_EQ(tool->HasDisasterValue(), d.valued);
        // The named disaster finds its effects: the button plays and a press sets it off.
        EXPECT_EQ(tool->HasTrigger(), d.id == 0x101);
        cIVYREffect* button = tool->GetEffect(cVYREffectTriggerTool::kButton);
        // 0x102 is made by its id and has no effect name, so it gets a tool but no playing button.
        EXPECT_EQ(button && button->IsRunning(), d.id == 0x101);
        if (d.valued)
            EXPECT_EQ(tool->GetDisasterValue(), 77u);
    }
    // The tools are popped first, as they hold effects of this manager. Then the manager shuts
    // down, the city is cleared, and the cache is filled again without it.
    v.PopAllInputControls(true);
    frameWork.RemoveSystemService(resources);
    city->effects->Shutdown();
    ClearVYRCity(city.get());
    CacheCitySubsystems();
}

// A pylon picked up keeps its place against the cursor: the offset is where the point shows on
// the screen less the mouse, in whole pixels, and there is none without a valid view.
TEST_F(View3DWin, APickOffsetIsTheProjectedPointLessTheMouse)
{
    cProbeView& v = StartCity();
    Sint32 offset[2] = {7, 7};
    const Float32 point[3] = {2148.0f, 0.0f, 2048.0f};
    // Without a valid view transform the answer is false, and the 7 that stays in offset shows
    // that a failed call writes nothing.
    EXPECT_FALSE(v.GetPickOffset(point, 400, 300, offset));
    EXPECT_EQ(offset[0], 7);

    // An 800 x 600 view looking down on (2048, 0, 2048).
    cVYRViewProjection projection;
    cVYRCameraControl camera;
    // 2 world units to a pixel over 800 by 600 pixels make 1600 by 1200 units, which is the box
    // from -800 to 800 and -600 to 600 given to the projection below. pixelsPerWorld is the
    // inverse and has to agree with it.
    camera.worldPerPixel = 2.0f;
    camera.pixelsPerWorld = 0.5f;
    camera.SetViewSize(800, 600);
    const Float32 pitch = kVYRZoomPitch[0];
    const Float32 yaw = kVYRZoomYawOffset[0];
    // The unit vector along which the camera looks, from the pitch and yaw of zoom level 0. The
    // eye is placed 3000 units back along it, well between the near and far planes at 1 and 6001.
    const Float32 look[3] = {std::cos(pitch) * std::sin(yaw), -std::sin(pitch),
                             -std::cos(pitch) * std::cos(yaw)};
    projection.SetScreenSize(800.0f, 600.0f);
    projection.SetOrthographic(-800.0f, 800.0f, -600.0f, 600.0f, 1.0f, 6001.0f);
    projection.SetEyePosition(
        {2048.0f - look[0] * 3000.0f, -look[1] * 3000.0f, 2048.0f - look[2] * 3000.0f});
    projection.LookAt({2048.0f, 0.0f, 2048.0f}, {0.0f, 1.0f, 0.0f});
    com.renderer.projection = &projection;
    cVYRViewTransform& transform = com.renderer.view;
    transform.renderer = &com.renderer;
    transform.worldSizeX = 4096.0f;
    transform.worldSizeZ = 4096.0f;
    transform.UpdateFromCamera(camera);
    ASSERT_TRUE(transform.IsValid());
    // ProjectToScreen overwrites the vector it is given with the screen position, so it works on a
    // copy and point stays a world position for the calls below.
    Vec3 shown{point[0], point[1], point[2]};
    transform.ProjectToScreen(shown);
    // The point lies right of the screen's middle.
    EXPECT_GT(shown.x, 420.0f);
    const struct
    {
        Sint32 x, y;
    } mice[] = {{400, 300}, {0, 0}, {790, 590}};
    for (const auto& m : mice)
    {
        ASSERT_TRUE(v.GetPickOffset(point, m.x, m.y, offset));
        // The difference is cut towards zero. If the point showed at 430.6, a mouse at 400 would
        // give 30 and one at 790 would give -359, not -360. The mice on both sides of the point
        // cover the two signs.
        EXPECT_EQ(offset[0], Sint32(shown.x - Float32(m.x))) << m.x;
        EXPECT_EQ(offset[1], Sint32(shown.y - Float32(m.y))) << m.y;
    }
    // The projection and the camera are locals, while the transform belongs to the fixture's
    // renderer. The links are cut and the transform computed once more, so nothing goes on using
    // them after the test.
    com.renderer.projection = nullptr;
    transform.renderer = nullptr;
    transform.UpdateFromCamera(camera);
    v.PopAllInputControls(true);
}

TEST_F(View3DWin, TheSignCommandsInstallTheSignToolsAndTheSwitchEndsThem)
{
    cProbeView& v = StartCity();
    struct sCase
    {
        Uint32 command;
        Uint32 tool;
    };
    const sCase cases[] = {{0x0b980581, kVYRSignToolID},
                          {0x0b980587, kVYRLabelToolID},
                          {0xabcdee11, kVYRDemolishSignsToolID}};
    for (const sCase& c : cases)
    {
        // No city is set in this test, so the sign tools, unlike zoning, do not wait for a founded
        // one.
        v.DoCommand(c.command, nullptr, nullptr);
        ASSERT_EQ(v.GetInputControlCount(), 1u) << std::hex << c.command;
        EXPECT_EQ(VYRCurrentInputControlId(&v), c.tool) << std::hex << c.command;
        EXPECT_TRUE(v.GetCurrentInputControl()->IsInitialized());
        // Hiding the signs takes the tool that works on them away.
        v.DoCommand(0x6b98058a, nullptr, nullptr);
        EXPECT_EQ(v.GetInputControlCount(), 0u) << std::hex << c.command;
    }
    // Another tool stays when the signs are switched.
    const cKWRefPtr<cNoteControl> control(new cNoteControl(log, "note"));
    v.PushInputControl(control.get(), 0);
    v.DoCommand(0x6b98058a, nullptr, nullptr);
    EXPECT_EQ(v.GetInputControlCount(), 1u);
    v.PopAllInputControls(true);
}

// Pictures by file name, of the sides the test gives them, whatever the files hold; every path
// read is noted.
class cBackgroundReader final : public cImageIOStandIn
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWImageIOIID)
            return false;
        *out = static_cast<cIKWImageIO*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    bool ReadFromPathNew(const cPXString& path, cIKWBitmap** out, Uint32 format) override
    {
        const std::string name = std::filesystem::path(path.ToChar()).filename().string();
        // Noted before the picture is looked up, so a file the reader then refuses still appears
        // in the list. The folder is cut off, which keeps the expected names free of the temporary
        // path.
        read.push_back(name);
        formats.push_back(format);
        const auto found = sides.find(name);
        if (found == sides.end())
            return false;
        cKWRefPtr<cKWBitmap> picture(new cKWBitmap);
        // A side of 0 is a bitmap never created.
        if (found->second.first && found->second.second)
            picture->Create(found->second.first, found->second.second,
                            cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
        *out = picture.get();
        // The local pointer lets go at the end of the function, so the caller needs a reference of
        // its own.
        picture->AddRef();
        return true;
    }

    // Starts at 1 for the fixture that owns the reader. When it is 1 again after all the views
    // have closed, the view has given back every reference it took.
    Uint32 refs = 1;
    std::map<std::string, std::pair<Uint32, Uint32>> sides;
    std::vector<std::string> read;
    std::vector<Uint32> formats;
};

// The program's folder with the picture files a case names, empty; the reader gives them sides.
class View3DWinBackground : public View3DWin
{
protected:
    void SetUp() override
    {
        View3DWin::SetUp();
        // The process id in the name keeps test programs that run at the same time out of each
        // other's files. Leftovers of an earlier run with the same id are removed first.
        folder = std::filesystem::temp_directory_path() /
                 ("vh_view_background_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        app.programFolder = folder.string() + "/";
        // Set after the base SetUp and before any Start, since the view asks the factory for the
        // reader while the city is being set up.
        com.imageIO = &reader;
    }
    void TearDown() override
    {
        // The view is closed by the base class and may use the reader until then, so the reader
        // and the folder go afterwards.
        View3DWin::TearDown();
        com.imageIO = nullptr;
        std::filesystem::remove_all(folder);
    }
    // A file of the name, and the sides the reader gives it (none: the reader cannot read it).
    void Picture(const std::string& name, Uint32 width, Uint32 height)
    {
        // The file has to exist on the disk as well as in sides. The view asks the reader just for
        // files it finds, so a case without files reads nothing at all.
        std::ofstream(folder / name) << "picture";
        reader.sides[name] = {width, height};
    }
    void Unreadable(const std::string& name) { std::ofstream(folder / name) << "picture"; }
    std::filesystem::path folder;
    cBackgroundReader reader;
};

// The city's set-up looks for the flat picture, then for the zoom's: each extension in turn
// until a square picture with a side that is a power of two is read.
TEST_F(View3DWinBackground, TheSetUpTakesTheFirstSquarePowerOfTwoPicture)
{
    struct sCase
    {
        const char* name;
        std::vector<std::tuple<std::string, Uint32, Uint32>> pictures;
        std::vector<std::string> unreadable;
        std::vector<std::string> read;
        std::vector<std::pair<Uint32, bool>> given;
        Uint32 mode;
    };
    // The read lists show the order in which the extensions are tried: bmp before jpg before gif,
    // and the flat picture before the zoom's. 512 by 256 fails for not being square, and 96 by 96
    // for not being a power of two. The mode is 0 for no picture, 1 for the flat one and 2 for the
    // zoom's.
    const sCase cases[] = {
        {"none", {}, {}, {}, {}, 0},
        {"a wide flat picture gives way to the next extension",
         {{"Background2D.bmp", 512, 256}, {"Background2D.jpg", 128, 128}},
         {},
         {"Background2D.bmp", "Background2D.jpg"},
         {{128, false}},
         1},
        {"the flat picture wins over the zoom's",
         {{"Background2D.png", 64, 64}, {"Background3D0.png", 32, 32}},
         {},
         {"Background2D.png"},
         {{64, false}},
         1},
        {"the zoom's picture, world-anchored",
         {{"Background3D0.tga", 32, 32}},
         {},
         {"Background3D0.tga"},
         {{32, true}},
         2},
        {"a side of 0, a side that is no power of two and an unreadable file give nothing",
         {{"Background2D.bmp", 0, 0}, {"Background2D.jpg", 96, 96}},
         {"Background2D.gif", "Background3D0.png"},
         {"Background2D.bmp", "Background2D.jpg", "Background2D.gif", "Background3D0.png"},
         {},
         0},
        {"a picture of another zoom, or with no extension of the list, is not looked at",
         {{"Background3D2.png", 32, 32}, {"Background2D.jpeg", 32, 32}},
         {},
         {},
         {},
         0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        reader.sides.clear();
        reader.read.clear();
        com.renderer.backgrounds.clear();
        for (const auto& [name, width, height] : c.pictures)
            Picture(name, width, height);
        for (const std::string& name : c.unreadable)
            Unreadable(name);
        cProbeView& v = StartCity();
        // The names of the zoom pictures carry the level, so the cases hold only if the city opens
        // at level 0. Background3D2.png is there to be passed over.
        ASSERT_EQ(v.GetZoom(), 0u);
        EXPECT_EQ(reader.read, c.read);
        EXPECT_EQ(com.renderer.backgrounds, c.given);
        EXPECT_EQ(v.GetBackgroundMode(), c.mode);
        // The list is not emptied between the cases, so this looks at the reads of the earlier
        // ones as well.
        for (Uint32 format : reader.formats)
            EXPECT_EQ(format, kKWPixelFormat_X8R8G8B8);
        v.Shutdown();
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
    }
    EXPECT_EQ(reader.refs, 1u) << "the view lets the reader go";
}

// A zoom change loads the picture of the new zoom; once the flat picture was found the zoom's
// are never looked for, and once the zoom's were, the flat one is not.
TEST_F(View3DWinBackground, AZoomChangeLoadsTheNewZoomsPictureOfTheKindFoundFirst)
{
    Picture("Background3D0.png", 32, 32);
    Picture("Background3D3.png", 64, 64);
    cProbeView& v = StartCity();
    ASSERT_EQ(com.renderer.backgrounds, (std::vector<std::pair<Uint32, bool>>{{32, true}}));
    // A flat picture that comes later is not the kind found.
    Picture("Background2D.png", 16, 16);
    reader.read.clear();
    // The kind was settled at the start, by Background3D0.png. The new level is therefore looked
    // up as Background3D3.png, and the flat picture that has appeared since is not even read.
    ASSERT_TRUE(v.SetZoom(3));
    EXPECT_EQ(reader.read, std::vector<std::string>{"Background3D3.png"});
    EXPECT_EQ(com.renderer.backgrounds.back(), (std::pair<Uint32, bool>{64, true}));
    // A zoom without a picture of its own keeps the one shown.
    const size_t given = com.renderer.backgrounds.size();
    ASSERT_TRUE(v.SetZoom(2));
    // Level 2 has no file, so nothing is handed to the renderer and the picture of level 3 stays,
    // as does the mode.
    EXPECT_EQ(com.renderer.backgrounds.size(), given);
    EXPECT_EQ(v.GetBackgroundMode(), 2u);
    v.Shutdown();
    manager->GetMainWindow()->RemoveChild(view.get());
    view.Reset();
    com.renderer.backgrounds.clear();

    // A new view starts undecided: the flat picture is found first, and stays.
    cProbeView& flat = StartCity();
    EXPECT_EQ(flat.GetBackgroundMode(), 1u);
    reader.read.clear();
    ASSERT_TRUE(flat.SetZoom(3));
    // In the flat mode a zoom change reads the same picture again, although the one for level 3
    // exists. The renderer gets it twice in all, once at the start and once here.
    EXPECT_EQ(reader.read, std::vector<std::string>{"Background2D.png"});
    EXPECT_EQ(com.renderer.backgrounds,
              (std::vector<std::pair<Uint32, bool>>{{16, false}, {16, false}}));
}

// Without a program folder nothing is looked for where the program happens to run.
TEST_F(View3DWinBackground, NoProgramFolderLooksNowhere)
{
    app.programFolder.clear();
    std::filesystem::path before = std::filesystem::current_path();
    // The picture lies in the folder the program now runs in. A view that joined an empty folder
    // with the file name would find it there, so the empty read list is a real answer. The former
    // folder is set again before the checks, as TearDown removes this one.
    std::filesystem::current_path(folder);
    Picture("Background2D.png", 16, 16);
    cProbeView& v = StartCity();
    std::filesystem::current_path(before);
    EXPECT_TRUE(reader.read.empty());
    EXPECT_TRUE(com.renderer.backgrounds.empty());
    EXPECT_FALSE(v.LoadBackground());
}

// The view's camera, as the follow camera and the path display drive it: the camera control's
// target and velocity, the ground the renderer's view transform covers, screen positions and
// ground points through it, and render layers drawn with the frame.
TEST_F(View3DWin, TheViewsCameraDrivesTheCameraControlAndTheRenderersViewAndLayers)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetCitySize(1024.0f, 1024.0f);
    // Uses Start and its own two messages, because the city has to go along as data pointer 1 to
    // give the camera its extent.
    cProbeView& v = Start();
    EXPECT_EQ(v.GetCamera(), nullptr) << "no camera before the city";
    for (Uint32 type : {0x26d31ec0u, 0x26d31ec1u})
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetDataPointer(1, static_cast<cIVYRCity*>(city.get()));
        messages->Send(message.get());
    }
    cVYRCameraControl* control = v.GetCameraControl();
    ASSERT_NE(control, nullptr);
    cIVYRViewCamera* camera = v.GetCamera();
    ASSERT_NE(camera, nullptr);
    // The same address both times, so a caller may keep the pointer for as long as the view lives
    // and need not ask again.
    EXPECT_EQ(v.GetCamera(), camera) << "one camera for the view's life";

    camera->SetTarget({300.0f, 0.0f, 500.0f});
    Float32 point[3] = {};
    ASSERT_TRUE(v.GetCameraPoint(point));
    EXPECT_EQ(point[0], 300.0f);
    EXPECT_EQ(point[2], 500.0f);
    camera->GetTarget(point);
    EXPECT_EQ(point[2], 500.0f);
    camera->SetVelocity({1.0f, 0.0f, -2.0f});
    // The bad velocity differs in all its parts from the one before, so a z of -2 shows that the
    // call was dropped whole and not taken over in part.
    camera->SetVelocity({std::nanf(""), 0.0f, 0.0f});
    EXPECT_EQ(control->GetVelocity().z, -2.0f) << "a velocity that is not finite is refused";

    com.renderer.hasView = false;
    Float32 rect[4] = {};
    // Without a valid view in the renderer both questions answer false, so callers have to look at
    // the result before they use the rectangle or the position.
    EXPECT_FALSE(v.GetVisibleGroundRect(rect));
    Float32 screen[2] = {};
    EXPECT_FALSE(camera->ProjectToScreen(point, screen));
    com.renderer.hasView = true;
    // The renderer computes its view from the projection the view's camera control drives.
    com.renderer.projection = v.GetViewProjection();
    // The transform needs its renderer and the size of the world before UpdateFromCamera can
    // compute anything, hence this order.
    cVYRViewTransform& transform = com.renderer.view;
    transform.renderer = &com.renderer;
    transform.worldSizeX = transform.worldSizeZ = 1024.0f;
    transform.UpdateFromCamera(*control);
    ASSERT_TRUE(v.GetVisibleGroundRect(rect));
    // The rectangle is ordered low x, low z, high x, high z, and the camera's target at 300, 500
    // has to lie inside it.
    EXPECT_LT(rect[0], 300.0f);
    EXPECT_GT(rect[2], 300.0f);
    EXPECT_LT(rect[1], 500.0f);
    EXPECT_GT(rect[3], 500.0f);
    Sint32 width = 0, height = 0;
    camera->GetScreenSize(width, height);
    ASSERT_TRUE(camera->ProjectToScreen({300.0f, 0.0f, 500.0f}, screen));
    EXPECT_NEAR(screen[0], width / 2.0f, 2.0f) << "the target stands in the middle";
    EXPECT_NEAR(screen[1], height / 2.0f, 2.0f);
    Float32 ground[3] = {};
    ASSERT_TRUE(camera->GetGroundPoint({40.0f, 60.0f}, ground));
    // The pixel (40, 60) came back as x 40, which is what this renderer answers for the ground.
    // The camera thus asks the view's pick and computes nothing itself.
    EXPECT_EQ(ground[0], 40.0f) << "the view's own pick";

    cKWRefPtr<cVYRPathDisplay> path(new cVYRPathDisplay());
    // The city is a valid object but no render layer, so it is refused before anything reaches the
    // renderer. The path display is one, and its phase and order arrive there unchanged.
    EXPECT_FALSE(camera->AddDrawnObject(static_cast<cIVYRCity*>(city.get()), 5, 1000))
        << "no render layer";
    ASSERT_TRUE(camera->AddDrawnObject(path.get(), 5, 1000));
    ASSERT_EQ(com.renderer.hooks.size(), 1u);
    EXPECT_EQ(com.renderer.hooks[0].phase, 5u);
    EXPECT_EQ(com.renderer.hooks[0].order, 1000u);
    EXPECT_TRUE(camera->RemoveDrawnObject(path.get()));
    EXPECT_TRUE(com.renderer.hooks.empty());
    // The projection belongs to the view, which goes before the renderer does, so the renderer
    // must not keep pointing at it.
    com.renderer.projection = nullptr;
}

namespace
{

// A graphics system that draws the cursors itself, as the game's does while the pointer of the
// window system is hidden, so that cursor files become pictures.
class cDrawnCursorGraphics final : public cGraphicSystemStandIn
{
public:
    bool CreateBitmap(cIKWBitmap** out) override
    {
        *out = new cKWBitmap;
        (*out)->AddRef();
        return true;
    }
    // Answering false puts the graphics system in charge of drawing the pointer, and that is what
    // makes the cursor code turn its files into pictures.
    bool IsSystemCursorShown() override { return false; }
    // The picture is kept as a bare address and the hot spot is ignored. Tests compare it with the
    // image of the cursor expected to be showing.
    void SetCursorBitmap(cIKWBitmap* image, Uint16, Uint16) override { drawn = image; }
    cIKWBitmap* drawn = nullptr;
};

// The right drag with its button held whatever the platform says.
class cHeldScrollDragControl final : public cVYRViewScrollDragControl
{
protected:
    // The drag asks the platform whether its button is still down, and in a test it is not.
    // Without this answer the drag would end before a move could change its cursor.
    bool _IsDragButtonDown() const override { return true; }
};

} // namespace

// The right drag's cursors are the data set's by their ids: the view's drag shows the four-way
// arrow as it starts and the up arrow once the pointer is 200 pixels above the press, both read
// through the window manager's cursor set and drawn by the graphics system.
TEST_F(View3DWin, TheRightDragsCursorsComeFromTheDataSet)
{
    cKWRefPtr<cDrawnCursorGraphics> graphics(new cDrawnCursorGraphics());
    ASSERT_TRUE(frameWork.AddSystemService(graphics.get()));
    cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
    ASSERT_TRUE(frameWork.AddSystemService(resources.get()));
    // Lookups of services may have been cached before these two were added. The caches are emptied
    // so that the new ones are found, and again at the end when they have been removed.
    KWInvalidateServiceCaches();
    cKWRefPtr<cTestSegment> segment(new cTestSegment(1));
    ASSERT_TRUE(resources->AddSegment(segment.get()));
    // One file's bytes serve for both ids. The two cursors look the same but are separate objects,
    // so the test compares them by address.
    const std::vector<Uint8> bytes = CursorFileBytes();
    for (Uint32 id :
         {cVYRViewScrollDragControl::kCursorNeutral, cVYRViewScrollDragControl::kCursorUp})
        segment->Put({0xaa5c3144, cKWCursorManager::kShippedCursorGroup, id},
                     cBytes(bytes.begin(), bytes.end()));
    cIKWCursorManager* cursors = manager->GetCursorManager();
    ASSERT_NE(cursors, nullptr);
    cProbeView& v = StartCity();
    v.OnMouseDownR(200, 300, 0x20);
    ASSERT_NE(dynamic_cast<cVYRViewScrollDragControl*>(v.GetCurrentInputControl()), nullptr);
    cIKWCursor* still = cursors->FindCursor(cVYRViewScrollDragControl::kCursorNeutral);
    ASSERT_NE(still, nullptr);
    ASSERT_NE(still->GetImage(), nullptr);
    EXPECT_EQ(v.GetCursor(), still) << "shown as the drag starts";
    EXPECT_EQ(graphics->drawn, still->GetImage());
    // The release ends the drag, and the view takes the control off the stack by itself. The next
    // part pushes its own, whose button counts as held.
    v.OnMouseUpR(200, 300, 0);
    EXPECT_EQ(v.GetInputControlCount(), 0u);

    cKWRefPtr<cHeldScrollDragControl> held(new cHeldScrollDragControl());
    v.PushInputControl(held.get(), 0);
    held->BeginDrag(200, 300);
    EXPECT_EQ(v.GetCursor(), still);
    // From y 300 to 100 is 200 pixels up with x unchanged, which makes the direction plain.
    v.OnMouseMove(200, 100, 0x20);
    cIKWCursor* up = cursors->FindCursor(cVYRViewScrollDragControl::kCursorUp);
    ASSERT_NE(up, nullptr);
    EXPECT_NE(up, still);
    EXPECT_EQ(v.GetCursor(), up) << "200 pixels up";
    EXPECT_EQ(graphics->drawn, up->GetImage());
    // A direction without a cursor in the data set keeps the arrow shown.
    v.OnMouseMove(400, 300, 0x20);
    EXPECT_EQ(v.GetCursor(), up);

    v.PopAllInputControls(true);
    v.SetCursor(nullptr, false);
    // Shutting the cursor set down and starting it again drops the cursors read here, whose
    // pictures came from this graphics system, before the system itself is removed.
    cursors->Shutdown();
    cursors->Init();
    frameWork.RemoveSystemService(resources.get());
    frameWork.RemoveSystemService(graphics.get());
    KWInvalidateServiceCaches();
}

// A scripted network drag covers the player's tool with the type's tool for its length and,
// when it finishes, leaves the player's tool current again with its cursor, telling the
// listeners of both changes; a player's tool that went meanwhile is not brought back.
TEST_F(View3DWin, AScriptedNetworkDragGivesThePlayersToolBackAfterIt)
{
    VYRGetCOMDirector();
    ASSERT_NE(cVYRView3DWin::NetworkToolMaker(), nullptr);
    static cCursorStandIn crossOfTheTool;
    cIKWCursorManager* cursors = manager->GetCursorManager();
    cursors->AddCursor(&crossOfTheTool, 0x41);
    cProbeView& v = StartCity();
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    std::vector<std::pair<const void*, const void*>> changes;
    Listen({kVYRMessageChangeInputControl});
    recorder.onMessage = [&](cIKWMessage* m) {
        changes.push_back({m->GetDataPointer(1), m->GetDataPointer(2)});
    };

    cKWRefPtr<cNoteControl> players(new cNoteControl(log, "player"));
    players->SetCursorWindow(&v);
    players->SetCursor(0x41);
    v.PushInputControl(players.get(), 0);
    messages->ProcessQueue(100);
    changes.clear();
    log.clear();
    const void* road = nullptr;
    {
        // Making the drag object pushes the tool for network type 0 over the player's. The city is
        // not founded here, so a scripted drag does not wait for that as the commands do.
        cVYRScriptedNetworkDrag drag(0);
        auto* tool = dynamic_cast<cVYRNetworkDrawControl*>(v.GetCurrentInputControl());
        ASSERT_NE(tool, nullptr);
        road = tool;
        EXPECT_EQ(drag.GetControl(), tool);
        EXPECT_EQ(v.GetInputControlCount(), 2u) << "the player's tool is covered, not removed";
        // The player's tool hears of the leaving and the deactivation but of no shutdown, which is
        // why it can be used again without a new Init.
        EXPECT_EQ(log, (std::vector<std::string>{"player exit", "player deactivate"}));
        // Finishing takes the drag's tool off, and the object forgets it, so its end at the
        // closing brace has nothing left to undo.
        drag.Finish();
        EXPECT_EQ(drag.GetControl(), nullptr);
    }
    EXPECT_EQ(v.GetCurrentInputControl(), players.get());
    EXPECT_EQ(v.GetInputControlCount(), 1u);
    EXPECT_EQ(v.GetCursor(), &crossOfTheTool) << "its cursor is back";
    EXPECT_EQ(std::count(log.begin(), log.end(), "player shutdown"), 0);
    messages->ProcessQueue(100);
    EXPECT_EQ(changes, (std::vector<std::pair<const void*, const void*>>{{players.get(), road},
                                                                         {road, players.get()}}));

    // The player's tool taken off while the drag played stays off; so does the drag's own
    // tool, which is no longer current.
    {
        cVYRScriptedNetworkDrag drag(3);
        ASSERT_NE(drag.GetControl(), nullptr);
        // Takes away both the drag's tool and the player's while the drag still runs. Finish must
        // then see that its tool is no longer current and leave the new control on top, and not
        // pop whatever it finds there.
        v.PopAllInputControls(true);
        cKWRefPtr<cNoteControl> later(new cNoteControl(log, "later"));
        v.PushInputControl(later.get(), 0);
        drag.Finish();
        EXPECT_EQ(v.GetCurrentInputControl(), later.get());
        EXPECT_EQ(v.GetInputControlCount(), 1u);
    }
    v.PopAllInputControls(true);
    v.SetCursor(nullptr, false);
    cursors->RemoveCursor(0x41);
    ClearVYRCity(city.get());
}

namespace
{

// Rejects the occupants it names and takes every other.
class cRejectingFilter final : public cVYROccupantFilter
{
public:
    // Asked anew for each occupant, so the set can be changed after the filter is installed. What
    // is already shown does not follow by itself: it changes with the next filter change, or when
    // the occupant is made.
    bool IsOccupantIncluded(cIVYROccupant* occupant) override { return !rejected.count(occupant); }
    std::set<cIVYROccupant*> rejected;
};

class cFilteredAutomaton final : public cVYRAutomatonBase
{
public:
    cFilteredAutomaton() : cVYRAutomatonBase(0, {}) {}
};

} // namespace

// The view's filter decides what the city's managers show: switching it hides the automata and
// text decals it rejects and shows them again, and what is made later follows the filter then
// current. The view installs its own filter at the city's start, which shows both.
TEST_F(View3DWin, TheFilterShowsAndHidesAutomataAndTextDecals)
{
    cProbeView& v = StartCity();
    cIVYRAutomataManager* made = nullptr;
    ASSERT_TRUE(KWQuery(VYRCreateVehicleManager(), kVYRAutomataManagerIID, &made));
    cKWRefPtr<cVYRAutomataManager> automata(static_cast<cVYRAutomataManager*>(made));
    // The query gave made a reference, and the smart pointer has taken one of its own. The first
    // is given back here, so that the pointer alone decides how long the manager lives.
    made->Release();
    ASSERT_TRUE(automata->Init());
    // Close enough for the vehicles to show.
    ASSERT_TRUE(v.SetZoom(automata->GetMinVisibleZoom()));
    cKWRefPtr<cFilteredAutomaton> kept(new cFilteredAutomaton());
    cKWRefPtr<cFilteredAutomaton> dropped(new cFilteredAutomaton());
    automata->AddAutomaton(kept.get());
    automata->AddAutomaton(dropped.get());
    cKWRefPtr<cVYRTextDecalOccupant> decal(new cVYRTextDecalOccupant());
    decal->Init();
    // Automata and decals keep their state in different flags, Visible and Shown, which is why
    // there are two helpers.
    const auto visible = [](cIVYROccupant* occupant)
    { return occupant->TestFlags(kVYROccupantFlagVisible); };
    const auto shown = [](cIVYROccupant* occupant)
    { return occupant->TestFlags(kVYROccupantFlagShown); };
    EXPECT_TRUE(visible(kept.get()));
    EXPECT_TRUE(visible(dropped.get()));
    EXPECT_TRUE(shown(decal.get())) << "the view's start filter keeps text decals";

    const cKWRefPtr<cRejectingFilter> filter(new cRejectingFilter());
    // One of two like automata is rejected, so the kept one shows that the filter works by
    // occupant and does not switch the whole kind off.
    filter->rejected = {dropped.get(), decal.get()};
    v.SetViewFilter(cKWRefPtr<cIVYROccupantFilter>(filter.get()));
    EXPECT_TRUE(visible(kept.get()));
    EXPECT_FALSE(visible(dropped.get()));
    EXPECT_FALSE(shown(decal.get()));

    // Made under the filter: rejected ones start hidden, also when the zoom shows automata again.
    cKWRefPtr<cFilteredAutomaton> late(new cFilteredAutomaton());
    cKWRefPtr<cVYRTextDecalOccupant> lateDecal(new cVYRTextDecalOccupant());
    // Put on the list before the automaton is added and the decal started, because the filter is
    // asked at that moment.
    filter->rejected.insert(late.get());
    filter->rejected.insert(lateDecal.get());
    automata->AddAutomaton(late.get());
    lateDecal->Init();
    EXPECT_FALSE(visible(late.get()));
    EXPECT_FALSE(shown(lateDecal.get()));
    // Turning the automata on again as a group must still respect the filter: the rejected one
    // stays hidden and the other stays visible.
    automata->SetAutomataVisible(true);
    EXPECT_FALSE(visible(dropped.get()));
    EXPECT_TRUE(visible(kept.get()));

    // No filter at all shows everything again.
    v.SetViewFilter(cKWRefPtr<cIVYROccupantFilter>());
    for (cIVYROccupant* occupant : {kept.get(), dropped.get(), late.get()})
        EXPECT_TRUE(visible(occupant));
    EXPECT_TRUE(shown(decal.get()));
    EXPECT_TRUE(shown(lateDecal.get()));

    // A script can send the messages with any data words: only held filters count, so words
    // that point nowhere change nothing.
    for (Uint32 type : {kVYRMessagePreViewFilterChange, kVYRMessagePostViewFilterChange})
    {
        cKWRefPtr<cKWMessage> forged = KWCreateMessage(type);
        forged->SetData(1, 0xdeadbeef);
        forged->SetData(2, 0x10);
        messages->Send(forged.get());
    }
    EXPECT_TRUE(visible(dropped.get()));
    EXPECT_TRUE(shown(decal.get()));

    // The occupants leave the city before the manager shuts down, and all of it happens while the
    // view and the message server are still there.
    lateDecal->Shutdown();
    decal->Shutdown();
    automata->Shutdown();
}
