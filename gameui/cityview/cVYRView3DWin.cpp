#include "gameui/cityview/cVYRView3DWin.h"

#include "advisors/cIVYR24HourClock.h"
#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "app/cVYRAnimationTickManager.h"
#include "app/cVYRPreferences.h"
#include "city/VYRCityGlobals.h"
#include "city/VYROccupantRules.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cVYRLinearCurve.h"
#include "city/cVYROccupantModelManager.h"
#include "city/cVYRRealisticOccupantFilter.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/common/cIVYRWinTrendBar.h"
#include "gameui/common/cVYRButtonMenuItem.h"
#include "gameui/common/cVYRWinButtonMenu.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/minimap/cIVYRWinRCI.h"
#include "gameui/panels/advice/cVYRAdviceListController.h"
#include "gameui/panels/advice/cVYRAdvicePopupController.h"
#include "gameui/panels/budget/cVYRBudgetPanelController.h"
#include "gameui/panels/cVYRCityLoadingScreen.h"
#include "gameui/panels/cVYRGameMenuController.h"
#include "gameui/panels/cVYRTractDeveloperPanel.h"
#include "gameui/panels/graphs/cVYRGraphPanel.h"
#include "gameui/panels/mypell/cVYRMyPellPanel.h"
#include "gameui/tools/cVYRViewMarkerControl.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "image/cIKWImageIO.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/view/cVYRViewProjection.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "util/cPXCommandLine.h"
#include "web/dialogs/VYRModalDialogs.h"
#include "web/dialogs/cVYRClockPanel.h"
#include "web/dialogs/cVYRTipsPanel.h"

#include <algorithm>
#include <chrono>

namespace
{

cVYRView3DWin* gView3DCurrent = nullptr;

constexpr Uint32 kView3DTextGroup = 0x6a231eaa;
constexpr Uint32 kView3DKeysInstance = 0x6a9362ef;
constexpr Uint32 kView3DModelLoaderCID = 0xa9c741b3;
constexpr Uint32 kView3DWinToolChoice = 0x49d993d4;
// The dialog that tells the player the city's end, run before the game quits.
constexpr Uint32 kView3DEndGameDialogLayout = 0x0a5cf71d;
constexpr Uint32 kView3DEndGameDialogID = 0x2a5cfb2c;

// The message types the view listens to.
constexpr Uint32 kView3DNotifications[] = {
    0xa6b79602, 0xa6b79612, 0xa6b79621, 0x06cdb65b, 0xaa7fb7e0, 0x4a7fb7e2, 0x4a7fb7e9, 0xabbbca64,
    0x26d31ec0, 0x26d31ec1, 0x26d31ec4, 0x26d31ec5, 0x0ab99380, 0x26c63341, 0x26c63343, 0x26c63344,
    0x0772fad4, 0x08dac3e8, 0x08dac3e7, 0x66956816, 0x66956814, 0x44778231, 0x44778233, 0x26d31ec2,
    0xaa5cf1e3, 0xca1b1e64, 0xaa1b2002, 0x4a44667f, 0xac083d7d,
};

constexpr Uint32 kView3DFundingPercentageChanged = 0x08dac3e7;
constexpr Uint32 kView3DIdealFundingChanged = 0x08dac3e8;
constexpr Uint32 kView3DPauseChanged = 0xaa7fb7e0;
constexpr Uint32 kView3DHiddenPauseChanged = 0x4a7fb7e2;
constexpr Uint32 kView3DSituationActivationChanged = 0xabbbca64;
constexpr Uint32 kView3DSituationProgressChanged = 0xac083d7d;
// The data set's situation window, which a mission shows from its start to its end.
constexpr Uint32 kView3DSituationTimerLayout = 0x7a5c0001;
constexpr Uint32 kView3DPauseButton = 0xc998bb81;
constexpr Uint32 kView3DSpeedChanged = 0x4a7fb7e9;
constexpr Uint32 kView3DNewMonth = 0x66956816;
constexpr Uint32 kView3DClockTimeChanged = 0x44778231;
constexpr Uint32 kView3DDisplayTimeChanged = 0x44778233;
constexpr Uint32 kView3DDisasterPeriodStarted = 0xca1b1e64;
constexpr Uint32 kView3DDisasterPeriodEnded = 0xaa1b2002;
// The disaster panel and the button that opens it, which a running disaster period disables.
constexpr Uint32 kView3DDisasterPanel = 0x49923239;
constexpr Uint32 kView3DDisasterButton = 0x8991ee08;

constexpr Uint32 kView3DPreCityInit = 0x26d31ec0;
constexpr Uint32 kView3DPostCityInit = 0x26d31ec1;
constexpr Uint32 kView3DPreCityShutdown = 0x26d31ec2;
// The city's save file is read and written: the view's record goes with it.
constexpr Uint32 kView3DLoad = 0x26c63341;
constexpr Uint32 kView3DSave = 0x26c63344;

struct sView3DCheatCode
{
    Uint32 id;
    const char* word;
};
// The last three only for developers.
constexpr sView3DCheatCode kView3DCheatCodes[] = {
    {0x6546c45d, "VXN"},          {0xca7bc5b5, "MassIn"},
    {0xaa7a2746, "CrispyNib"},    {0x6a7a276e, "Plotopy"},
    {0x8ab730ae, "GroundLookup"}, {0x88f3d4bb, "MosaicFlag"},
    {0x88f3d4bc, "ZJ"},           {0x6976afa0, "Capturer"},
    {0x4a972f37, "LookAtMeRun"},  {0x4a82253e, "We shall not permit!"},
    {0x4ac096c6, "ParcelX"},      {0x4ac096ca, "StructureDip"},
    {0x8dab1879, "levy"},
};
constexpr size_t kView3DAlwaysCheatCodes = 10;

// Selected item ids of the remembered item menus, by state number from 1.
constexpr std::pair<Uint32, Uint32> kView3DMenuDefaults[] = {
    {1, 1},           {2, 4},           {3, 7},           {14, 0x8c329937},
    {15, 0x31},       {16, 0x29},       {17, 0x299237bf}, {20, 0x6a33e1ba},
    {21, 0x2a33e1a3}, {22, 0xea353064}, {23, 0x2a312f97}, {24, 0x0a5242df},
};

Uint64 _View3DMicroseconds()
{
    return static_cast<Uint64>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

cIVYRSimulator* _View3DSimulator()
{
    return VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
}

} // namespace

cVYRView3DWin::cVYRView3DWin()
{
    _Construct();
}

cVYRView3DWin::cVYRView3DWin(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    _Construct();
}

void cVYRView3DWin::_Construct()
{
    for (const auto& [state, item] : kView3DMenuDefaults)
        mMenuStates[state - 1][1] = item;
    for (Uint32 id : kView3DNotifications)
        mNotifications.insert(id);
    _AddCommandNotifications();
    gView3DCurrent = this;
    VYRSetCachedView3DWin(this);
}

cVYRView3DWin::~cVYRView3DWin()
{
    if (cIKWWinMgr* manager = GetWinMgr(); manager && manager->GetFocusHome() == this)
        manager->SetFocusHome(nullptr);
    if (gView3DCurrent == this)
        gView3DCurrent = nullptr;
    if (VYRGetCachedView3DWin() == this)
        VYRSetCachedView3DWin(nullptr);
    if (VYRGetCityImageCapture() == &mImageCapture)
        VYRSetCityImageCapture(nullptr);
}

cIKWUnknown* cVYRView3DWin::Create()
{
    auto* view = new cVYRView3DWin();
    return static_cast<cIVYRView3DWin*>(view);
}

cVYRView3DWin* cVYRView3DWin::GetCurrent()
{
    return gView3DCurrent;
}

bool cVYRView3DWin::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    void* answer = nullptr;
    if (iid == 1 || iid == kVYRView3DWinIID)
        answer = static_cast<cIVYRView3DWin*>(this);
    else if (iid == kKWMessageTargetIID)
        answer = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWWinMsgFilterIID)
        answer = static_cast<cIKWWinMsgFilter*>(this);
    else if (iid == kKWWinIID)
        answer = static_cast<cIKWWin*>(static_cast<KWWin*>(this));
    else
        return false;
    AddRef();
    *out = answer;
    return true;
}

template <class T>
bool cVYRView3DWin::_MakeObject(Uint32 classId, Uint32 iid, cKWRefPtr<T>& out)
{
    if (out)
        return false;
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (com && com->GetClassObject(classId, iid, &raw) && raw)
    {
        out.Attach(static_cast<T*>(raw));
        return true;
    }
    return false;
}

// Start-up

void cVYRView3DWin::_RegisterNotifications(bool on)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (Uint32 id : mNotifications)
    {
        if (on)
            server->AddTarget(static_cast<cIKWMessageTarget*>(this), id);
        else
            server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), id);
    }
}

void cVYRView3DWin::_RegisterCheatCodes(bool on)
{
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    if (!cheats)
        return;
    const size_t count =
        mCheatCodesWithDeveloperFlag ? std::size(kView3DCheatCodes) : kView3DAlwaysCheatCodes;
    for (size_t i = 0; i < count; ++i)
    {
        if (on)
        {
            cheats->AddNotificationTarget(static_cast<cIKWMessageTarget*>(this),
                                          kView3DCheatCodes[i].id);
            cheats->RegisterCheatCode(kView3DCheatCodes[i].id,
                                      cPXString(kView3DCheatCodes[i].word));
        }
        else
        {
            cheats->RemoveNotificationTarget(static_cast<cIKWMessageTarget*>(this),
                                             kView3DCheatCodes[i].id);
            cheats->UnregisterCheatCode(kView3DCheatCodes[i].id);
        }
    }
}

bool cVYRView3DWin::Init()
{
    if (mInitialised)
        return mInitResult;
    _RegisterNotifications(true);
    _RegisterCommands(true);
    const cIVYRApp* app = VYRGetCachedApp();
    mCheatCodesWithDeveloperFlag = app && app->GetDeveloperFlag();
    _RegisterCheatCodes(true);
    mInitResult = KWWin::Init();
    mInitialised = true;
    mPlopModeRegistry.RefreshPlopModes();
    SetCaption(cPXString("cVYRView3DWin"));
    SetID(kVYRView3DWinClassID);
    if (cIKWWin* parent = GetParent())
        SetArea(0, 0, parent->GetWidth(), parent->GetHeight());
    mFrameUpdatesOn = false;
    mFrameClockStarted = false;

    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIPXWinKeyAcceleratorRes> keys;
    const cKWPersistResourceKey key(kPXWinKeyAcceleratorResType, kView3DTextGroup,
                                    kView3DKeysInstance);
    cKWRefPtr<cIPXWinKeyAccelerator> accelerator;
    if (resources &&
        resources->GetResource(key, kPXWinKeyAcceleratorResIID, keys.AsPPVoid(), 0, 0) && keys &&
        _MakeObject(kPXWinKeyAcceleratorCID, kPXWinKeyAcceleratorIID, accelerator))
    {
        accelerator->Init();
        keys->CopyTo(accelerator.get());
        SetKeyAccelerator(accelerator.get());
    }
    mStarted = true;
    VYRSetCityImageCapture(&mImageCapture);
    // The application keeps no loading record, so the loading screen is never plain.
    KWRect area;
    GetArea(area);
    mLoadingScreen = new cVYRCityLoadingScreen(area, false);
    mLoadingScreen->Show();
    // The keys of a window that closes, hides or goes come back to the city.
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->SetFocusHome(this);
    return mInitResult;
}

bool cVYRView3DWin::Shutdown()
{
    if (!mInitialised)
        return true;
    mFrameUpdatesOn = false;
    // The underground view is the program's, not the city's: the next city opens on the surface.
    if (mViewLevel == kVYRViewLevelPlumbing)
        if (auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
            terrain->SetUndergroundView(false);
    mViewLevel = kVYRViewLevelSurface;
    // The recorder writes its settings and takes its capture frame off the view.
    _ShowAnimationWindow(false);
    _RegisterCheatCodes(false);
    PopAllInputControls(true);
    RemoveAllSecondaryInputControls();
    mPlopModeRegistry.ClearPlopModes();
    _DestroyChildWindows();
    SetKeyAccelerator(nullptr);
    if (mLoadingScreen)
        mLoadingScreen->Hide();
    mLoadingScreen.Reset();
    _RegisterCommands(false);
    _RegisterNotifications(false);
    if (gView3DCurrent == this)
        gView3DCurrent = nullptr;
    if (VYRGetCachedView3DWin() == this)
        VYRSetCachedView3DWin(nullptr);
    if (VYRGetCityImageCapture() == &mImageCapture)
        VYRSetCityImageCapture(nullptr);
    if (mAnimationTickManager && mOwnsAnimationTickManager)
        mAnimationTickManager->Shutdown();
    mAnimationTickManager.Reset();
    if (auto* models = dynamic_cast<cVYROccupantModelManager*>(mModelLoader.get()))
        models->Shutdown();
    mModelLoader.Reset();
    mImageIO.Reset();
    if (mRenderer)
    {
        if (VYRGetCurrent3DRender() == mRenderer.get())
            cVYR3DRender::ClearCurrent();
        mRenderer->Shutdown();
    }
    mRenderer.Reset();
    mRendererStarted = false;
    mRendererReady = false;
    mViewFilter.Reset();
    mpSurfaceViewFilter.Reset();
    if (mCameraControl)
        mCameraControl->DetachView();
    mCameraControl.Reset();
    mViewProjection.Reset();
    mInitialised = false;
    return KWWin::Shutdown();
}

// Set-up for a city

void cVYRView3DWin::SetUpForCity()
{
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    mCitySetUp = true;
    // Once: an empty value in the overrides flips its switch each time it is applied.
    if (!mRenderOverridesApplied)
    {
        mRenderOverridesApplied = true;
        ApplyRenderOverrides();
    }
    if (!mViewProjection &&
        !_MakeObject(kVYRViewProjectionCID, kVYRViewProjectionIID, mViewProjection))
        mViewProjection = cVYRViewProjection::New();
    if (!mCameraControl && !_MakeObject(kVYRCameraControlCID, kVYRCameraControlCID, mCameraControl))
        mCameraControl = cVYRCameraControl::New();
    // A camera of the city's save file comes unattached; it keeps its saved target. A new one
    // looks at the middle of the city, whatever its size.
    if (mCameraControl)
    {
        Vec3 middle{512.0f, 0.0f, 512.0f};
        if (mpOpeningCity && mpOpeningCity->GetCityWidth() > 0.0f &&
            mpOpeningCity->GetCityDepth() > 0.0f)
            middle = {mpOpeningCity->GetCityWidth() / 2.0f, 0.0f,
                      mpOpeningCity->GetCityDepth() / 2.0f};
        mCameraControl->SetViewSize(width, height);
        mCameraControl->AttachView(middle, mViewProjection.get());
    }
    if (mLoadingScreen)
    {
        cPXString text;
        VYRLoadLocalizedText(text, kView3DTextGroup, mNewCity ? 0xaa76563a : 0xaa765647);
        if (!mNewCity)
            if (const cIVYRCity* city = mpOpeningCity)
            {
                cPXString named;
                city->GetCityName(named);
                named.Append(" ", 1);
                named.Append(text);
                text = named;
            }
        mLoadingScreen->Update(0, text);
    }
    if (!mViewFilter)
    {
        // The city starts with everything on the surface shown, signs and decorations too.
        const cKWRefPtr<cVYRRealisticOccupantFilter> filter(new cVYRRealisticOccupantFilter());
        filter->keepLotBaseTextures = true;
        filter->keepGroup5001 = true;
        filter->keepProps = true;
        mViewFilter = filter.get();
    }
    if (!mRenderer && !_MakeObject(kVYR3DRenderCID, kVYR3DRenderIID, mRenderer))
        mRenderer = new cVYR3DRender();
    if (mRenderer && !mRendererStarted)
    {
        mRendererStarted = true;
        // The graphic system's drawing interface hands over the device the city is drawn with.
        if (const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost())
        {
            mRenderer->SetGraphicSystem(host.get());
            mRenderer->SetDriver(host->GetDriver());
        }
        mRenderer->SetViewSize(static_cast<Uint32>(std::max(width, 0)),
                               static_cast<Uint32>(std::max(height, 0)));
        mRenderer->SetViewProjection(mViewProjection.get());
        mRenderer->SetCameraControl(mCameraControl.get());
        mRendererReady = mRenderer->Init();
        // The terrain, render objects and effects of the city reach the renderer through the
        // program-wide current view, so it is set before the city starts.
        if (auto* renderer = dynamic_cast<cVYR3DRender*>(mRenderer.get()))
            renderer->MakeCurrent();
    }
    if (!mImageIO)
        _MakeObject(kKWImageIOCID, kKWImageIOIID, mImageIO);
    LoadBackground();
    if (!mAnimationTickManager)
    {
        // The city's occupants, automata and panels register with the program's animation tick
        // service, so the view ticks that one; its own instance only stands in without it.
        mOwnsAnimationTickManager =
            !KWGetSystemService(kVYRAnimationTickManagerSysServiceId, kVYRAnimationTickManagerIID,
                                mAnimationTickManager);
        if (mOwnsAnimationTickManager &&
            !_MakeObject(kVYRAnimationTickManagerCID, kVYRAnimationTickManagerIID,
                         mAnimationTickManager))
        {
            const cKWRefPtr<cIKWUnknown> made(cVYRAnimationTickManager::Create());
            if (made)
                made->QueryInterface(kVYRAnimationTickManagerIID, mAnimationTickManager.AsPPVoid());
        }
        if (mAnimationTickManager && mOwnsAnimationTickManager)
            mAnimationTickManager->Init();
    }
    // The occupants' models are built once the manager listens to the city's messages: it is
    // started at once, to follow the occupants from the city's first message on.
    if (!mModelLoader && !_MakeObject(kView3DModelLoaderCID, kView3DModelLoaderCID, mModelLoader))
        mModelLoader = cVYROccupantModelManager::Create();
    // Also the manager of the city's save file, which has not started yet.
    if (auto* models = dynamic_cast<cVYROccupantModelManager*>(mModelLoader.get()))
        models->Init();
    if (mLoadingScreen)
        mLoadingScreen->Update(1, cPXString());
    // The view's own progress, heard by whoever follows the city's loading, itself included.
    VYRSendProgressMessage(2, cPXString());
    if (!mUIRoot)
        _CreateChildWindows();
    if (mLoadingScreen)
        mLoadingScreen->Update(1, cPXString());
}

void cVYRView3DWin::OnPostCityInit()
{
    if (mLoadingScreen)
        mLoadingScreen->Update(1, cPXString());
    // The city view lies behind every panel and stays there.
    if (cIKWWin* parent = GetParent())
        parent->SendChildToBack(this);
    SetFlag(kKWWinFlagSortable, false);
    SetZoomRange(0, 5);
    if (mCameraControl)
        mCameraControl->Init();
    mFrameUpdatesOn = true;
    // The camera keeps within the city's extent.
    const cIVYRCity* city = mpOpeningCity ? mpOpeningCity : VYRGetCity();
    if (mCameraControl && city)
        mCameraControl->SetViewParams(city->GetCityWidth(), city->GetCityDepth());
    mFrameClockStarted = false;
    if (auto* clock = VYRGetCachedCitySubsystemAs<cIVYR24HourClock>(kVYRSubsystem24HourClock))
    {
        if (const cVYRPreferences* preferences = VYRGetCachedPreferences())
            clock->SetDisplayMode(preferences->GetLightingMode());
        _UpdateClock(clock->GetHour(), clock->GetMinute());
        _UpdateTimeOfDayLighting();
    }
    _UpdateZoomButtons();
    _UpdateDateText();
    _UpdatePopulationText();
    _CheckDayNightButtons();
    UpdateSpeedButtons();
    _SetUpRatingMeter();
    _SetUpDemandBars();
    _SetUpTrendBars();
    if (city && city->IsEstablished())
        _OnCityEstablished();
    else
        _ResetAfterObliterate();
    mCitySetUp = false;
    // The markers over the city's objects are clickable whatever tool is active.
    const cKWRefPtr<cVYRViewInputControl> markers(new cVYRViewMarkerControl());
    AddSecondaryInputControl(markers.get());
    // The tips come once a run, when the data set has any and the player left their check
    // button on; the clock when the player left it shown.
    cIVYRApp* app = VYRGetCachedApp();
    const cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    if ((!preferences || preferences->GetTipsCheckButton()) && !cVYRTipsPanel::WasShown() &&
        cVYRTipsPanel::HasTips())
    {
        cVYRTipsPanel::Show(mpTips.AsOutParam());
    }
    if (preferences && preferences->GetClockShown())
        cVYRClockPanel::Show();
    // Only after them: each takes the keys as it is built, and the city's keys work at once,
    // before any click.
    if (cIKWWinMgr* manager = GetWinMgr(); manager && manager->IsWindow(this))
        manager->SetFocus(this);
    if (mLoadingScreen)
    {
        mLoadingScreen->Update(1, cPXString());
        mLoadingScreen->Hide();
    }
    mLoadingScreen.Reset();
}

void cVYRView3DWin::_SetUpDemandBars()
{
    // Residential, commercial and industrial demand, each the sum of its wealth or kind demands.
    struct sDemandBar
    {
        Uint32 window;
        Sint32 count;
        Uint32 ids[5];
        Uint32 colour;
    };
    static constexpr sDemandBar kBars[] = {
        {0x09d27eb0, 3, {0x1010, 0x1020, 0x1030}, 0xff00c800},
        {0x29d27ec0, 5, {0x3110, 0x3120, 0x3320, 0x3130, 0x3330}, 0xff0000c8},
        {0x49d27ed0, 3, {0x4200, 0x4300, 0x4400}, 0xffc8c800},
    };
    for (const sDemandBar& entry : kBars)
    {
        cKWRefPtr<cIVYRWinRCI> bar;
        if (!FindWindowByIDAs(entry.window, kVYRWinRCIIID, bar.AsPPVoid()) || !bar)
            continue;
        bar->SetBarColour(entry.colour);
        bar->SetDemandIds(entry.ids, entry.count);
        // A click on a bar reaches the view, whatever window the layout put it in.
        if (cIKWWin* window = bar->GetWindow())
            window->SetNotifyTarget(this);
    }
}

void cVYRView3DWin::_SetUpTrendBars()
{
    constexpr Uint32 kCityStateWindow = 0x6a64e3c0;
    constexpr Uint32 kTrendBars[] = {0x6a5e6edc, 0x6a5e6edd, 0x6a5e6ede,
                                     0x6a5e6edf, 0x6a5e6ee0, 0x6a5e6ee1};
    constexpr Uint32 kTrendBarPictureGroup = 0x46a006b0;
    constexpr Uint32 kTrendBarFill = 0x14015580, kTrendBarArrows = 0x14015584;
    constexpr Uint32 kTrendBarGroup = 0x690f693f;
    constexpr Uint32 kTrendBarHistoryProperty = 0x6a6564f4;
    constexpr Uint32 kTrendBarCurveProperty = 0x6a6564f6;
    cIKWWin* state = FindWindowByID(kCityStateWindow);
    if (!state)
        return;
    cKWRefPtr<cIKWBitmap> fill, arrows;
    fill.Attach(LoadLayoutImage(kTrendBarPictureGroup, kTrendBarFill));
    arrows.Attach(LoadLayoutImage(kTrendBarPictureGroup, kTrendBarArrows));
    cKWPersistResourceManagerPtr resources;
    for (Uint32 id : kTrendBars)
    {
        cKWRefPtr<cIVYRWinTrendBar> bar;
        if (!state->FindWindowByIDAs(id, kVYRWinTrendBarIID, bar.AsPPVoid()) || !bar)
            continue;
        bar->SetImages(fill.get(), arrows.get());
        cKWRefPtr<cIKWExemplar> exemplar;
        if (!resources ||
            !resources->GetResource({kKWExemplarType, kTrendBarGroup, id}, kKWExemplarIID,
                                    exemplar.AsPPVoid(), 0, 0) ||
            !exemplar)
            continue;
        const cIKWPropertyHolder* set = exemplar->GetPropertySet();
        Uint32 history = 0x0a5cbf37;
        cVYRPiecewiseLinearCurve curve;
        const cIKWProperty* points = set ? set->GetProperty(kTrendBarCurveProperty) : nullptr;
        // Without the statistic the bar keeps only its pictures.
        if (GetPropertyUint32(set, kTrendBarHistoryProperty, history) && points &&
            curve.SetFromProperty(points))
            bar->SetHistory(history, curve);
    }
}

// Frames

Uint64 cVYRView3DWin::_FrameMicroseconds()
{
    return _View3DMicroseconds();
}

Uint64 cVYRView3DWin::_HoldMilliseconds()
{
    return _View3DMicroseconds() / 1000;
}

bool cVYRView3DWin::_PopupsSafe()
{
    return ArePopupModalDialogsSafe();
}

bool cVYRView3DWin::_PopupsEnabled()
{
    return IsPopupModalDialogsEnabled();
}

bool cVYRView3DWin::OnDraw()
{
    OnFrame();
    // The city is drawn once it runs; before that the loading screen stands in for it. A
    // suspended view still draws its held scene: its frame steps stop, so the picture stays
    // as it was, and a window dragged over it leaves no copy of itself behind.
    if (mFrameUpdatesOn && mRenderer && mRendererReady)
        mRenderer->Draw();
    return true;
}

void cVYRView3DWin::SetSuspended(bool on)
{
    // The time spent suspended is no frame time: the first frame after it starts the clock
    // again, so a scroll still running does not jump by the clamped step.
    if (mSuspended && !on)
        mFrameClockStarted = false;
    mSuspended = on;
}

bool cVYRView3DWin::OnFrame()
{
    if (mFrameUpdatesOn && !mSuspended)
    {
        const Uint64 now = _FrameMicroseconds();
        if (!mFrameClockStarted)
        {
            mFrameClockStarted = true;
            mLastFrameMicroseconds = now;
        }
        const Uint64 elapsed = now - mLastFrameMicroseconds;
        if (mMinFrameInterval == 0.0f || static_cast<Float32>(elapsed) > mMinFrameInterval)
        {
            mLastFrameMicroseconds = now;
            const Float32 dt = std::min(static_cast<Float32>(elapsed) * 0.000001f, 0.5f);
            _UpdateCostLabel(dt);
            // The city's effects play on at the frame's pace.
            if (auto* effects =
                    VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager))
                effects->Update(dt);
            if (mScrolling)
            {
                bool moved = false;
                _MoveCamera(mScrollAngle, dt * mScrollSpeed * 25.0f, moved);
                if (mScrollStopping)
                {
                    mScrollSpeed -= mScrollStopStep;
                    if (mScrollSpeed <= 0.0f)
                    {
                        _ScrollEnd();
                        mScrolling = false;
                        mScrollStopping = false;
                    }
                }
                if (moved)
                    _EngageCameraHold();
            }
            if (mCameraHoldOn && _HoldMilliseconds() - mCameraHoldStart > mCameraHoldDelay)
                _ReleaseCameraHold();
            // The renderer has no frame update of its own; the tick manager moves the animations.
            if (mAnimationTickManager)
                mAnimationTickManager->Tick();
            // The count-down follows the mission's clock, which the tick has moved on.
            UpdateSituationTimer();
        }
    }
    if (!mDeferredMessages.empty() && _PopupsSafe())
    {
        cKWRefPtr<cIKWMessage> message = mDeferredMessages.front();
        mDeferredMessages.pop_front();
        cIKWMessageServer* server = KWGetCachedMessageServer();
        if (server && _PopupsEnabled())
            server->Post(message.get(), false);
    }
    return true;
}

void cVYRView3DWin::_MoveCamera(Float32 angle, Float32 distance, bool& moved)
{
    moved = mCameraControl && mCameraControl->ScrollBy(angle, distance);
}

void cVYRView3DWin::DeferMessage(cIKWMessage* message)
{
    if (message)
        mDeferredMessages.emplace_back(message);
}

void cVYRView3DWin::_EngageCameraHold()
{
    if (!mCameraHoldOn)
        if (cIVYRSimulator* simulator = _View3DSimulator())
            simulator->HiddenPause();
    mCameraHoldOn = true;
    mCameraHoldStart = _HoldMilliseconds();
}

void cVYRView3DWin::_ReleaseCameraHold()
{
    if (!mCameraHoldOn)
        return;
    mCameraHoldOn = false;
    if (cIVYRSimulator* simulator = _View3DSimulator())
        simulator->HiddenUnpause();
}

// Window messages and game messages

bool cVYRView3DWin::DoWinMsg(const KWWinMsg& msg)
{
    switch (msg.type)
    {
        case kKWWinMsgMouseMove:
            _UpdateTimeTip();
            return KWWin::DoWinMsg(msg);
        case kKWWinMsgMouseEnter:
            mMouseInside = true;
            _UpdateTimeTip();
            return KWWin::DoWinMsg(msg);
        case kKWWinMsgMouseLeave:
            mMouseInside = false;
            _UpdateTimeTip();
            return KWWin::DoWinMsg(msg);
        case kKWWinMsgKillFocus:
            if (mCitySetUp || mFrameUpdatesOn)
            {
                mKeyScroll[0] = mKeyScroll[1] = 0;
                mEdgeScroll[0] = mEdgeScroll[1] = 0;
                _EvaluateScroll();
                BeginScrollStop();
                OnMouseExitView();
            }
            return true;
        case kKWWinMsgKeyDown:
        case kKWWinMsgKeyUp:
            // Left to come back as an unhandled key: the controls and then the accelerator's
            // command, run through the command server, take it there.
            return false;
        case kKWWinMsgNotify:
            // A tool picked from an item menu.
            if (msg.word1 == kView3DWinToolChoice)
            {
                SetFocus();
                const auto toolClass = static_cast<Uint32>(msg.word2);
                const auto toolType = static_cast<Uint32>(msg.word3);
                // A vehicle no manager offers, or none the city can hand over, is answered as
                // refused.
                if (toolClass == kVYRDrivableToolClass)
                    return _SelectDrivableVehicle(toolType);
                SelectTool(toolClass, toolType, true);
                return true;
            }
            break;
        case kKWWinMsgUnhandledKey:
            if (msg.word2 == kKWWinMsgKeyDown || msg.word2 == kKWWinMsgKeyUp)
                return _HandleKey(msg);
            break;
        default:
            break;
    }
    return KWWin::DoWinMsg(msg);
}

bool cVYRView3DWin::_HandleKey(const KWWinMsg& msg)
{
    const auto* key = reinterpret_cast<const KWWinMsg*>(msg.word3);
    if (!key)
        return false;
    const bool down = msg.word2 == kKWWinMsgKeyDown;
    const auto code = static_cast<Uint32>(key->word1);
    const auto modifiers = static_cast<Uint32>(key->word2);
    if (down ? OnKeyDown(code, modifiers) : OnKeyUp(code, modifiers))
        return true;
    cIPXWinKeyAccelerator* accelerator = KWWin::GetKeyAccelerator();
    Uint32 command = 0;
    if (!accelerator || !accelerator->LookupType(code, modifiers, down, &command) || command == 0)
        return false;
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->ExecuteCommand(command, nullptr, nullptr);
    return true;
}

bool cVYRView3DWin::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    switch (message->GetType())
    {
        case kView3DPreCityInit:
            mNewCity = message->GetData(2) != 0;
            mpOpeningCity = static_cast<cIVYRCity*>(message->GetDataPointer(1));
            SetUpForCity();
            return true;
        case kVYRMessageProgressMessage:
            if (mLoadingScreen)
            {
                cPXString text;
                if (const auto* given = dynamic_cast<const cIKWString*>(message->GetObject(1)))
                    text.Copy(*given);
                mLoadingScreen->Update(message->GetData(1), text);
            }
            return true;
        case kView3DPostCityInit:
            OnPostCityInit();
            return true;
        case kVYRMessageCheatCode:
        {
            const auto* text = message->GetDataAs<cIKWString>(2);
            return DoCheatCode(message->GetData(1), cPXCommandLine(text ? text->ToChar() : ""));
        }
        case kView3DPreCityShutdown:
            _ResetInputControls();
            mFrameUpdatesOn = false;
            return true;
        case kVYRMessageCityEstablished:
            _OnCityEstablished();
            return true;
        case kVYRMessageCityNameChanged:
            _UpdateCityNameText();
            return true;
        case kVYRMessageCityObliterated:
            _ResetAfterObliterate();
            return true;
        case kVYRMessagePreSave:
            // No tool is active while the city is saved.
            PopAllInputControls(false);
            return true;
        case kView3DSave:
            SaveRecord(message->GetDataAs<cIKWUnknown>(1));
            return true;
        case kView3DLoad:
            LoadRecord(message->GetDataAs<cIKWUnknown>(1));
            return true;
        case kVYRMessageFundsChanged:
        case kView3DFundingPercentageChanged:
        case kView3DIdealFundingChanged:
            _UpdateFundsText();
            return true;
        case kView3DNewMonth:
            UpdateRatingMeter();
            return true;
        case kVYRMessageZurNewDay:
            _UpdateDateText();
            _UpdatePopulationText();
            return true;
        case kVYRMessagePostViewFilterChange:
            if (mRenderer)
                mRenderer->RedrawAll();
            return true;
        case kVYRMessageViewZRChange3:
        case kVYRMessageViewTChange3:
            _OnViewMoved(message->GetType() == kVYRMessageViewZRChange3);
            return true;
        case kVYRMessagePostViewRefresh:
            _EngageCameraHold();
            return true;
        case kView3DSituationActivationChanged:
            // A mission's start, which names its situation, opens the situation window with
            // its count-down; its end closes it. A drive without a mission names none.
            if (message->GetData1() == 0)
                RemoveSituationTimer();
            else if (message->GetObject2())
                ShowSituationTimer(kView3DSituationTimerLayout);
            _UpdatePauseDisplay();
            _UpdateSituationTexts(message->GetData1() != 0, true);
            return true;
        case kView3DPauseChanged:
        case kView3DHiddenPauseChanged:
            _UpdatePauseDisplay();
            return true;
        case kView3DSituationProgressChanged:
            // The next target has its own description.
            _UpdateSituationTexts(true, true);
            return true;
        case kView3DSpeedChanged:
            UpdateSpeedButtons();
            return true;
        case kView3DClockTimeChanged:
            _UpdateClock(message->GetData(2), message->GetData(3));
            return true;
        case kView3DDisplayTimeChanged:
            _UpdateTimeOfDayLighting();
            return true;
        case kVYRMessageEndGameForBudgetFailure:
            _OnEndGame(message);
            return true;
        case kView3DDisasterPeriodStarted:
            if (mModalPanelId == kView3DDisasterPanel)
                CloseModalPanel();
            _EnableDisasterButton(false);
            return true;
        case kView3DDisasterPeriodEnded:
            _EnableDisasterButton(true);
            return true;
        default:
            if (mNotifications.count(message->GetType()) == 0)
                return false;
            DoCommand(message->GetType(), message->GetDataAs<cKWCommandParameters>(1),
                      message->GetDataAs<cKWCommandParameters>(2));
            return true;
    }
}

void cVYRView3DWin::_OnViewMoved(bool zoomOrRotation)
{
    if (zoomOrRotation)
    {
        _UpdateZoomButtons();
        // The picture per zoom follows the zoom.
        LoadBackground();
    }
    _EngageCameraHold();
    // The current tool follows the moved view as if the pointer had moved.
    if (cIKWWinMgr* manager = GetWinMgr(); mMouseInside && manager)
    {
        Sint32 x = 0;
        Sint32 y = 0;
        manager->GetCursorPosInWindow(this, x, y);
        OnMouseMove(x, y, mMouseFlags);
    }
}

void cVYRView3DWin::_OnEndGame(cIKWMessage* message)
{
    if (_PopupsSafe())
    {
        // The city's end is told, and whatever the answer the game ends: the city is not saved.
        VYRRunModalDialog(kView3DEndGameDialogLayout, kView3DEndGameDialogID);
        if (cIVYRApp* app = VYRGetCachedApp())
            app->QuitGame(false, false);
        return;
    }
    // Held until pop-ups are safe, once however often it comes meanwhile.
    for (const cKWRefPtr<cIKWMessage>& held : mDeferredMessages)
        if (held->GetType() == message->GetType())
            return;
    DeferMessage(message);
}

void cVYRView3DWin::_UpdatePauseDisplay()
{
    // The pause button shows whether the game is paused; checking it runs no command, only a
    // click does.
    cKWRefPtr<cIKWWinBtn> button;
    if (const cIVYRSimulator* simulator = _View3DSimulator();
        simulator && mUIRoot &&
        mUIRoot->FindWindowByIDAs(kView3DPauseButton, kKWWinBtnIID, button.AsPPVoid()) && button)
    {
        button->SetChecked(simulator->IsPaused());
        // A paused game's button pulses once a second until the game goes on.
        button->Blink(simulator->IsPaused() ? -16 : 0, 1000);
    }
    UpdateSpeedButtons();
}

void cVYRView3DWin::_EnableDisasterButton(bool on)
{
    if (cIKWWin* button = FindWindowByID(kView3DDisasterButton))
        button->SetFlag(kKWWinFlagEnabled, on);
    UpdateStatusIcon();
}

bool cVYRView3DWin::FilterWinMsg(cIKWWin* window, const KWWinMsg& msg)
{
    return DoWinProcMessage(window, msg);
}
