#pragma once

#include "city/cIVYROccupantFilter.h"
#include "framework/cIKWMessageTarget.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cityview/cVYRCityImageCapture.h"
#include "gameui/cityview/cVYRPlopModeRegistry.h"
#include "gameui/cityview/cVYRView3DWinCamera.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/window/KWWin.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class cIKWImageIO;
class cIKWReadStream;
class cIKWWriteStream;
class cIKWMessage;
class cIVYR3DRender;
class cIVYRAnimationTickManager;
class cVYRWinButtonMenu;
class cIVYRAutomataManager;
class cVYRButtonMenuItem;
class cVYRCameraControl;
class cVYRViewProjection;
class cVYRCityLoadingScreen;
class cIVYRCity;
class cIKWWinGen;
class cIKWWinText;
class cPXCommandLine;
class cVYRAdviceListController;
class cVYRAdvicePopupController;
class cVYRGameMenuController;
class cVYRBudgetPanelController;
class cVYRGraphPanel;
class cVYRTractDeveloperPanel;
class cVYRMyPellPanel;
class cVYRTipsPanel;
class cVYRWinCommonWindow;
struct KWCommandRecord;
class cKWCommandParameters;

constexpr Uint32 kVYRView3DWinIID = 0xfa47b3f9;
constexpr Uint32 kVYRView3DWinClassID = 0x9a47b417;

// The exclusive panels of the city screen, of which one at a time is open, by id.
constexpr Uint32 kVYRExclusiveAdvisorsPanel = 0x49edf9b7;
constexpr Uint32 kVYRExclusiveBudgetPanel = 0x41;
constexpr Uint32 kVYRExclusiveDataMap = 0x99887755;
constexpr Uint32 kVYRExclusiveGraphPanel = 0x15200002;
// The tool class of the vehicle menus' items: the type is the vehicle's model instance.
constexpr Uint32 kVYRDrivableToolClass = 0x0bb2e43e;
constexpr Uint32 kVYRMessagePreViewFilterChange = 0x06cdb65a;
constexpr Uint32 kVYRMessagePostViewLevelChange = 0xc6cdbf1b;

// The window in which the player sees and edits the open city. It owns what draws the city
// (view projection, camera control, renderer, animation ticks, model loader), holds the stack
// of input controls the tools are, and turns the mouse and keys into calls on them, or into
// its own zooming and scrolling when no control takes them.
class cVYRView3DWin : public cIVYRView3DWin,
                      public cIKWMessageTarget,
                      public cIKWWinMsgFilter,
                      public KWWin
{
public:
    cVYRView3DWin();
    cVYRView3DWin(cIKWWinMgr* manager, cKWKeyboardState* context);
    // For the class registry, under the base interface.
    static cIKWUnknown* Create();

    // One implementation for every base; every base counts on the window's count.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    // The window manager draws the view every frame; the frame update rides on it.
    bool OnDraw() override;
    // Always true.
    bool OnFrame();
    bool DoMessage(cIKWMessage* message) override;
    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override;

    // Input.
    bool OnChar(Uint8 ch) override;
    bool OnKeyDown(Uint32 key, Uint32 modifiers) override;
    bool OnKeyUp(Uint32 key, Uint32 modifiers) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseWheel(Sint32 x, Sint32 y, Uint32 flags, Sint32 delta) override;
    bool OnMouseLeave(cIKWWin* to) override;
    // The pointer left the view: edge scrolling ends and the tool tip moves away.
    void OnMouseExitView();

    // The picture behind the terrain from the program's folder: "Background2D" for every zoom,
    // else "Background3D" and the zoom's digit, as the first of the picture kinds found, square
    // with a side that is a power of two. Whichever kind is found first is the only kind looked
    // for from then on. True when the renderer was given a picture.
    bool LoadBackground();
    // 0 before a picture was found, 1 for one flat picture, 2 for a picture per zoom.
    Uint32 GetBackgroundMode() const { return mBackgroundMode; }

    // The view interface.
    cIKWWin* GetWindow() override { return this; }
    cIVYR3DRender* GetRenderer() const override { return mRenderer.get(); }
    cIKWUnknown* GetModelLoader() const override { return mModelLoader.get(); }
    cIVYRWinMapView* GetDataMapWindow() override;
    bool SetZoom(Sint32 level) override;
    bool ZoomIn() override;
    bool ZoomOut() override;
    bool SetZoomRange(Sint32 minimum, Sint32 maximum) override;
    bool CanZoomIn() const override;
    bool CanZoomOut() const override;
    bool SetRotation(Sint32 rotation) override;
    bool RotateNext() override;
    bool RotatePrevious() override;
    bool SetZoomAndRotation(Sint32 level, Sint32 rotation) override;
    Uint32 GetZoom() const override;
    Uint32 GetCameraRotation() const override;
    // The camera control's target: the point the camera looks at.
    bool GetCameraPoint(Float32 (&point)[3]) const override;
    // The ground the renderer's view transform covers, once it has been computed.
    bool GetVisibleGroundRect(Float32 (&rect)[4]) const override;
    cIVYRViewCamera* GetCamera() const override;
    // The view's own child windows, with their places in the view.
    void GetChildWindows(std::vector<cVYRViewChildWindow>& out) const override;
    void SetViewCursor(Uint32 cursorId) override;
    void GetViewFilter(cKWRefPtr<cIVYROccupantFilter>& out) const override { out = mViewFilter; }
    bool SetViewFilter(const cKWRefPtr<cIVYROccupantFilter>& filter) override;
    void GetViewLevel(Uint32& out) const override { out = mViewLevel; }
    void SetViewLevel(const Uint32& level) override;
    Uint32 GetViewLevelValue() const override { return mViewLevel; }
    void SetViewLevelValue(Uint32 level) override;
    // The view level a tool of the kind and sub-kind is used at: the pipes' below the ground,
    // the subway's in its tunnels, every other tool's on the surface.
    static Uint32 ViewLevelWantedBy(Uint32 kind, Uint32 subKind);
    // Whether a tool of the kind and sub-kind wants another view level than the current one.
    bool ToolWantsOtherViewLevel(Uint32 kind, Uint32 subKind) const;

    cVYRViewInputControl* GetCurrentInputControl() const override;
    // Modes: 0 keeps the stack, 1 pops the top first, 2 empties it first. Always true.
    bool PushInputControl(cVYRViewInputControl* control, Uint32 mode) override;
    bool PopInputControl(bool quiet) override;
    void PopAllInputControls(bool quiet) override;
    bool AddSecondaryInputControl(cVYRViewInputControl* control) override;
    bool RemoveSecondaryInputControl(cVYRViewInputControl* control) override;
    bool RemoveAllSecondaryInputControls() override;
    cIPXWinKeyAccelerator* GetKeyAccelerator() override { return KWWin::GetKeyAccelerator(); }
    void SetKeyAccelerator(cIPXWinKeyAccelerator* accelerator) override
    {
        KWWin::SetKeyAccelerator(accelerator);
    }
    size_t GetInputControlCount() const { return mInputControls.size(); }
    size_t GetSecondaryInputControlCount() const { return mSecondaryInputControls.size(); }

    Sint32 SetScroll(bool on, Float32 angle, Float32 speed) override;
    bool BeginScrollStop() override;
    // The key scroll direction ends, as when a control begins to drag over the view.
    void StopKeyScroll() override;
    bool IsScrolling() const { return mScrolling; }
    Float32 GetScrollAngle() const { return mScrollAngle; }
    Float32 GetScrollSpeed() const { return mScrollSpeed; }
    // The scroll keys' commands hold an axis at -1, 0 or 1.
    void SetKeyScroll(Sint32 x, Sint32 y);
    void SetScrollSpeeds(Float32 mouse, Float32 key);

    bool PickWorldPoint(Sint32 x, Sint32 y, Float32 (&point)[3], Uint32 flags) override;
    bool PickAtHeight(Sint32 x, Sint32 y, Float32 height, Float32 (&point)[3]) override;
    bool PickOccupant(Sint32 x, Sint32 y, cIVYROccupantFilter* filter,
                      cIVYROccupant** out) override;
    // Truncated to whole pixels.
    bool GetPickOffset(const Float32 (&point)[3], Sint32 x, Sint32 y,
                       Sint32 (&out)[2]) const override;

    // Tool tips: shown by descending priority, the newest first among equals.
    struct sToolTip
    {
        Uint32 id = 0;
        Uint32 priority = 0;
        cPXString title;
        cPXString body;
        Uint32 mode = 0;
    };
    // Null title and body remove the entry.
    void SetToolTip(Uint32 id, Uint32 priority, const cIKWString* title, const cIKWString* body,
                    Uint32 mode) override;
    void RemoveToolTip(Uint32 id) override;
    const std::list<sToolTip>& GetToolTips() const { return mToolTips; }
    // The balloon that shows the first tip by the pointer; null when the city screen has none.
    cVYRWinCommonWindow* GetToolTipWindow() const { return mCommonWindow.get(); }

    // The cost label keeps its state until it has a window of its own.
    void ShowCostLabel(Uint32 amount, Uint32 cost) override;
    void ShowAmountLabel(Uint32 amount) override { ShowCostLabel(amount, amount); }
    void FreezeCostLabel(bool on) override;
    void MoveToolTipToWorldPoint(const Float32 (&point)[3]) override;
    Uint32 GetCostLabelMode() const { return mCostMode; }
    Uint32 GetCostLabelColourState() const { return mCostColourState; }
    Uint32 GetCostLabelAmount() const { return mCostAmount; }
    // The label's window over the view, null when the city screen has none.
    cIKWWinBMP* GetCostLabelPicture() const { return mOverlayPicture.get(); }
    cIKWBitmap* GetCostLabelSurface() const { return mOverlaySurface.get(); }

    bool HasViewTag(Uint32 tag) const override;
    void AddViewTag(Uint32 tag) override;
    void RemoveViewTag(Uint32 tag) override;
    // Switches the ground's height contour; the overlay comes and goes with the terrain's
    // overlay list, when the terrain has one.
    void ToggleContourDisplay();
    cVYRPlopModeRegistry* GetPlopModeRegistry() override { return &mPlopModeRegistry; }
    bool IsContourDisplayOn() const { return mContourDisplayOn; }
    Sint32 GetContourHandle() const { return mContourHandle; }
    const std::unordered_map<Uint32, Uint32>& GetViewTags() const { return mViewTags; }
    // False once the city came from a save file.
    bool IsNewCity() const { return mNewCity; }

    // The view's record in a city's save file: its camera, renderer, model loader and the city's
    // simulation driver as object references, then the view tags with their use counts.
    void SaveRecord(cIKWUnknown* segment);
    // A record of a later version is left alone. Loaded objects are taken only while the view has
    // none of its own yet, as when a saved city opens, and no tag is announced.
    void LoadRecord(cIKWUnknown* segment);
    // The tag count, then a tag and its use count per tag.
    static bool WriteViewTags(cIKWWriteStream& stream,
                              const std::unordered_map<Uint32, Uint32>& tags);
    // A count from a save file is believed no further than the bytes the record still holds;
    // reading stops at the first pair that fails, and a pair with a count of 0 holds no tag and is
    // passed over. A tag read replaces its entry; others stay. False when a read failed.
    static bool ReadViewTags(cIKWReadStream& stream, std::unordered_map<Uint32, Uint32>& tags);

    // A remembers the plop tool's building, B its lot configuration.
    Uint32 GetOptionalValueA() const override { return mOptionalValueASet ? mOptionalValueA : 0; }
    Uint32 GetOptionalValueB() const override { return mOptionalValueBSet ? mOptionalValueB : 0; }
    void SetOptionalValueA(Uint32 value) override;
    void SetOptionalValueB(Uint32 value) override;
    bool GetGroundProbeFlag() const override { return mGroundProbeFlag; }
    void IgnoreTwoValues(Uint32, Uint32) override {}
    void ReportText(const char*) override {}
    void GetCursorPosition(Sint32& x, Sint32& y) const
    {
        x = mCursor[0];
        y = mCursor[1];
    }

    // The view's commands; the camera and scroll commands act here.
    static const KWCommandRecord* GetCommandTable(Uint32& count);
    // The command's arguments may be missing (keys and links give none); out is not used.
    bool DoCommand(Uint32 id, const cKWCommandParameters* in, cKWCommandParameters* out) override;
    // The zoning tool of the zone kind 0 to 15 as the only control; a larger kind does nothing.
    void PushZoneTool(Uint32 zoneKind);
    // The terrain brush tool for the brush as the only control; free charges nothing.
    void PushFootprintTool(Uint32 brushId, bool free);
    // Starts the input control that lays the network type (0 to 12), installed with mode as
    // PushInputControl takes it: by default in place of the current ones. Nothing when no maker
    // is installed.
    void PushNetworkTool(Uint32 networkType, Uint32 mode = 2);
    // The network tools live in a library above the view's: the game's class director installs
    // the function that makes one.
    using tNetworkToolMaker = cVYRViewInputControl* (*)(Uint32 networkType);
    static tNetworkToolMaker& NetworkToolMaker();
    // The second kind, placing an intersection by the rule the low 16 bits of a tool type give.
    static tNetworkToolMaker& IntersectionToolMaker();
    // The tool a panel, menu or script names by its class and type; unknown pairs do nothing.
    void SelectTool(Uint32 toolClass, Uint32 toolType, bool closePanel);
    // A code typed into the cheat-code dialog, with the typed line split into words (word 0 the
    // code word); true when the view acted on it.
    bool DoCheatCode(Uint32 codeId, const cPXCommandLine& words);
    // Opens the animation recorder over the view, or closes it; at most one is open. Always true.
    bool _ShowAnimationWindow(bool show);
    // The render property of the name (a switch, then an integer, then a real) set from the
    // text; an empty value flips a switch. False for an unknown name or a value that does not
    // read, which leaves the property as it was.
    bool SetRenderSetting(const cPXString& name, const cPXString& value);
    // The scrolling tunables from data, then the render properties the player names in the
    // ini file's "Render Properties" section and in MosaicFlag switches, the later winning.
    void ApplyRenderOverrides();
    Float32 GetScrollSpeedFactor() const { return mScrollSpeedFactor; }
    bool IsScrollScaled() const { return mScrollScaled; }
    // Set by their cheat codes: the animation steps, every building on the menus.
    bool IsAnimationDebugOn() const { return mAnimationDebug; }
    bool IsUnlockAllOn() const { return mUnlockAll; }
    // A command of the terraforming panel; 7 is the levelling tool.
    void RunTerrainCommand(Uint32 command);
    // The tool of the disaster exemplar as the only control; nothing without the exemplar.
    void SelectDisasterTool(Uint32 disasterId);
    // The emergency dispatch tool of the dispatch kind as the only control.
    void PushDispatchTool(Uint32 dispatchKind);

    // The situation timer: its window while shown, and the buttons of the window.
    void ShowSituationTimer(Uint32 layoutInstance) override;
    void RemoveSituationTimer() override;
    void UpdateSituationTimer() override;
    cIKWWin* GetSituationTimerWindow() const { return mSituationTimerWindow.get(); }

    // The set-up before a city starts; a later city reuses what exists.
    void SetUpForCity();
    // The view's own set-up once the city and its subsystems have started.
    void OnPostCityInit();
    bool IsCitySetUp() const { return mCitySetUp; }
    cVYRCameraControl* GetCameraControl() const { return mCameraControl.get(); }
    cIVYRAnimationTickManager* GetAnimationTickManager() const
    {
        return mAnimationTickManager.get();
    }
    cVYRViewProjection* GetViewProjection() const { return mViewProjection.get(); }
    // Whether the renderer has started and draws the city.
    bool IsRendererReady() const { return mRenderer && mRendererReady; }

    // Frames closer together than this (microseconds, 0 none) are not updated.
    void SetMinFrameInterval(Float32 microseconds) { mMinFrameInterval = microseconds; }
    void SetFrameUpdatesOn(bool on) { mFrameUpdatesOn = on; }
    bool IsCameraHeld() const { return mCameraHoldOn; }
    // The game holds the view's frame steps while it is suspended.
    void SetSuspended(bool on);
    bool IsSuspended() const { return mSuspended; }
    // Held back until pop-up dialogs are safe; one goes out a frame.
    void DeferMessage(cIKWMessage* message);
    size_t GetDeferredMessageCount() const { return mDeferredMessages.size(); }
    bool IsInitialised() const { return mInitialised; }
    cVYRCityLoadingScreen* GetLoadingScreen() const { return mLoadingScreen.get(); }

    // The game's current city view, without a reference.
    static cVYRView3DWin* GetCurrent();

    // The city screen around the view: the control bar, its restore button and the panels.
    // The four panel toggle commands; any other id does nothing.
    void TogglePanel(Uint32 commandId);
    void ShowPanelGroup(Sint32 index);
    void HidePanelGroup(Sint32 index);
    // Shows the exclusive panel with the id and closes the others; 0 closes them all.
    void ShowExclusivePanel(Uint32 id);
    Uint32 GetExclusivePanelId() const { return mExclusivePanelId; }
    // Hides the control bar with its open panel and shows the restore button, or the reverse.
    void SetControlPanelHidden(bool hidden) override;
    bool IsControlPanelHidden() const { return mControlPanelHidden; }
    // The drive's aid: what its layout put under the view.
    void OpenDrivingAid(Uint32 layout) override;
    void CloseDrivingAid() override;
    void UpdateDrivingAid() override;
    const std::vector<cKWRefPtr<cIKWWin>>& GetDrivingAid() const { return mDrivingAid; }
    Sint32 GetCurrentPanel() const { return mCurrentPanel; }
    cIKWWin* GetControlBar() const { return mUIRoot.get(); }
    cIKWWin* GetRestoreButton() const { return mRestoreButton.get(); }
    // The panel's own window, null when its layout did not load.
    cIKWWin* GetPanelWindow(Sint32 index) const;
    cVYRGameMenuController* GetGameMenuController() const { return mGameMenuController.get(); }
    cVYRBudgetPanelController* GetFundingController() const { return mFundingController.get(); }
    cVYRMyPellPanel* GetMyPellPanel() const { return mMyPellPanel.get(); }
    cVYRGraphPanel* GetGraphController() const { return mGraphController.get(); }
    cVYRTractDeveloperPanel* GetTractController() const { return mTractController.get(); }
    cVYRAdviceListController* GetAdviceListController() const { return mPanelHost.get(); }
    cVYRAdvicePopupController* GetAdvicePopupController() const { return mTipController.get(); }

    // A control notification from a button of the control bar or a panel; true when consumed.
    bool DoWinProcMessage(cIKWWin* source, const KWWinMsg& msg);
    // The modal panel of the layout: a second request for the open one closes it.
    void OpenModalPanel(Uint32 layout, Uint32 panelId, cIKWWin* source, Uint32 button);
    void OpenSecondModalPanel(Uint32 layout, Uint32 panelId, cIKWWin* source, Uint32 button);
    // The first modal panel as a menu: the layout's panel, above the pressed button, sized round
    // the list, which lays out its own items; a second request closes it. The saved state (null
    // for none) gets the list's row and selection back when it closes.
    void OpenMenuPanel(Uint32 layout, cIKWWin* source, Uint32 button, cVYRWinButtonMenu* list,
                       Uint32 panelId, std::array<Uint32, 2>* state);
    // The id by which the view knows a menu panel among the modal panels.
    static constexpr Uint32 kMenuPanelId = 5;
    void CloseModalPanel() override;
    void CloseSecondModalPanel() override;
    // The three speed buttons: the one of the simulator's speed is on, and each shows the lower
    // half of its picture while the game is paused, the upper half otherwise.
    void UpdateSpeedButtons();
    // The mayor-rating meter in the colour of the city's rating, with an arrow of up to three
    // rows of 7 pixels for the rise or fall since the last update.
    void UpdateRatingMeter();
    // The alert border's frame: a disaster, else a running situation, else the pause, else none.
    void UpdateStatusIcon();
    // The 24-hour clock's lighting mode (0 day and night, 1 day only, 2 night only) from the day
    // and night button that was pressed; the buttons then show the clock's mode.
    void SetDayNightButton(Uint32 button);
    cIKWWin* GetModalPanel() const { return mModalPanel.get(); }
    Uint32 GetModalPanelId() const { return mModalPanelId; }
    cIKWWin* GetSecondModalPanel() const { return mSecondModalPanel.get(); }
    Uint32 GetSecondModalPanelId() const { return mSecondModalPanelId; }
    // A building menu's sort key: cheaper buildings first, then by their order value. Costs
    // from 65,536 on pass 32 bits.
    static Uint64 BuildingMenuKey(Uint32 cost, Uint32 order)
    {
        return static_cast<Uint64>(cost) * 65536u + order;
    }
    // The occupant groups a building menu button lists, with the ordinance that widens the
    // first set in force or not; false for a button that opens no building menu.
    struct sBuildingMenu
    {
        std::vector<Uint32> include;
        std::vector<Uint32> exclude;
        Uint32 valueA = 0;
        Sint32 valueB = -1;
        Uint32 frame = 0;
        // 1-based into the saved menu states, 0 for none.
        Uint32 savedState = 0;
    };
    static bool GetBuildingMenu(Uint32 button, bool ordinanceOn, sBuildingMenu& out);

protected:
    ~cVYRView3DWin() override;
    // Seams for the tests: the frame clock, the camera-hold clock, whether pop-ups are safe
    // and allowed, the preferences and the graphics system's edge-scroll mode test.
    virtual Uint64 _FrameMicroseconds();
    virtual Uint64 _HoldMilliseconds();
    virtual bool _PopupsSafe();
    virtual bool _PopupsEnabled();
    virtual bool _ClosestZoomAllowed();
    virtual bool _EdgeScrollAllowed();
    virtual bool _GraphicsModeAllowsEdgeScroll() { return true; }
    // The tutorial system's say on a press (-1), release (1) or move (0); false drops it.
    virtual bool _TutorialAllows(Sint32& x, Sint32& y, Sint32 code, bool* edgeScroll);

private:
    void _Construct();
    template <class T>
    static bool _MakeObject(Uint32 classId, Uint32 iid, cKWRefPtr<T>& out);
    void _EngageCameraHold();
    void _ReleaseCameraHold();
    void _EvaluateScroll();
    void _ScrollBegin();
    void _ScrollEnd();
    void _RefreshToolTip();
    // The amount the cost label shows, as money.
    void _FormatCostAmount(cPXString& out) const;
    // A shown tip points at the cursor position.
    void _MoveToolTip();
    void _UpdateCostLabel(Float32 dt);
    // Fills the overlay's surface with the amount in the state's colour over a black outline.
    void _DrawCostLabel();
    // The overlay by the label's position, rising and fading while frozen.
    void _PlaceCostLabel();
    // The label's window with its right end 15 pixels left of and its top 15 above the point.
    void _SetCostLabelArea(Sint32 x, Sint32 y);
    void _PostChangeInputControl(cVYRViewInputControl* previous, cVYRViewInputControl* next);
    // The control's cursor (which may be none) in the view's window; no control, the default.
    void _ShowControlCursor(cVYRViewInputControl* control);
    void _ResetInputControls();
    // The pipes' level shows the ground's water service under the pipe view's filter; leaving
    // it brings back the surface's filter.
    void _ShowPlumbingLevel(bool shown);
    // The selection itself, without the view level that the taken tool wants.
    void _SelectTool(Uint32 toolClass, Uint32 toolType, bool closePanel);
    void _SendViewMessage(Uint32 type, const void* word1, const void* word2,
                          cIKWUnknown* object1 = nullptr, cIKWUnknown* object2 = nullptr);
    bool _HandleKey(const KWWinMsg& msg);
    void _RegisterNotifications(bool on);
    void _RegisterCheatCodes(bool on);
    void _RegisterCommands(bool on);
    void _AddCommandNotifications();
    // The commands beyond the tools and the camera; false for an id it does not know.
    bool _DoOtherCommand(Uint32 id, const cKWCommandParameters* in);
    // The sign, label and sign-removal tools and the signs switch; false for another id.
    bool _DoSignCommand(Uint32 id);
    void _CentreOnCursor(Sint32 x, Sint32 y);
    void _CreateChildWindows();
    void _DestroyChildWindows();
    bool _RunEstablishCityDialog();
    void _OnCityEstablished();
    void _ResetAfterObliterate();
    // A camera message: the zoom buttons (for a zoom or a turn), the camera hold and the tool.
    void _OnViewMoved(bool zoomOrRotation);
    // The end of the game for a failed budget, deferred while pop-ups are not safe.
    void _OnEndGame(cIKWMessage* message);
    void _EnableDisasterButton(bool on);
    void _UpdatePauseDisplay();
    // The control bar's demand indicators take their colours and demands.
    void _SetUpDemandBars();
    // The city-state window's six trend bars take their pictures, statistics and curves.
    void _SetUpTrendBars();
    // A window of a layout under the view, with the placement of the windows it added.
    cKWRefPtr<cIKWWin> _LoadChildWindow(Uint32 layout, Uint32 windowId);
    // A panel of the view is clicked, never typed into: the view keeps the keys, and the view's
    // Escape, not the panel's own, closes it.
    void _KeepKeysInView(cIKWWin* panel);
    void _OnButtonClick(cIKWWin* source, Uint32 button);
    void _OnTabToggle(Uint32 button);
    void _OnGodPanelButton(cIKWWin* source, const KWWinMsg& msg);
    // A running tutorial hears of the item menu the view shows and restricts it to its task's
    // item; false without one.
    bool _TellTutorialOfMenu(cVYRWinButtonMenu* list);
    void _OnBuildPanelButton(cIKWWin* source, const KWWinMsg& msg);
    bool _OnBuildingMenuButton(cIKWWin* source, Uint32 button);
    // The mission panel: the vehicle menus, the emergency call and the offer markers' switch.
    void _OnMissionPanelButton(cIKWWin* source, const KWWinMsg& msg);
    void _OpenVehicleMenu(cIKWWin* source, Uint32 button, cIVYRAutomataManager* manager,
                          Uint32 notice, std::array<Uint32, 2>* state);
    // The manager's templates a player may drive; empty without a city situation manager. One
    // the city cannot hand over is offered greyed, its description followed by the notice text
    // that says where one of the manager's kind comes from.
    cKWRefPtr<cVYRWinButtonMenu> _CollectDrivableItems(cIVYRAutomataManager* manager,
                                                       Uint32 notice);
    // The drivable vehicle whose model instance is the type: the player drives one of its kind.
    // False when no manager offers it or none of its kind could be handed over.
    bool _SelectDrivableVehicle(Uint32 toolType);
    // Opens the menu above the button, or closes it when it is the open one; the saved state
    // (null for none) gets the menu's row and selection back when it closes.
    void _OpenItemMenu(Uint32 menuId, cIKWWin* source, Uint32 button, cVYRWinButtonMenu* list,
                       Uint32 framePicture, std::array<Uint32, 2>* state);
    // The item menus of the brushes, the lot-placement family and the zone and network items.
    void _OpenKindMenuA(cIKWWin* source, Uint32 button, Uint32 menuId, Uint32 toolKind,
                        std::array<Uint32, 2>* state);
    void _OpenKindMenuB(cIKWWin* source, Uint32 button, Uint32 menuId, Uint32 toolKind,
                        std::array<Uint32, 2>* state);
    void _OpenKindMenuC(cIKWWin* source, Uint32 button, Uint32 menuId, Uint32 toolKind,
                        std::array<Uint32, 2>* state);
    void _OpenKindMenu(Uint32 kind, Uint32 framePicture, cIKWWin* source, Uint32 button,
                       Uint32 menuId, Uint32 toolKind, std::array<Uint32, 2>* state);
    cKWRefPtr<cVYRWinButtonMenu> _CreateBuildingMenuList(const sBuildingMenu& menu);
    // The buildings a menu of these groups offers, under their sort key, with whether the city
    // lets the player place each now.
    void _CollectBuildingItems(const std::vector<Uint32>& include,
                               const std::vector<Uint32>& exclude,
                               std::multimap<Uint64, cKWRefPtr<cVYRButtonMenuItem>>& out);
    // Whether the current input control is the tool an item of this class and type starts.
    bool _IsToolCurrent(Uint32 toolClass, Uint32 toolType);
    void _PlayGodClick();
    void _OpenPanelOf(cKWRefPtr<cIKWWin>& panel, Uint32& panelId, Uint32 layout, Uint32 id);
    void _SetButtonChecked(Uint32 id, bool on);
    bool _IsButtonChecked(Uint32 id) const;
    void _EnableButton(Uint32 id, bool on);
    void _UpdateDateText();
    void _UpdatePopulationText();
    void _UpdateFundsText();
    void _UpdateCityNameText();
    void _UpdateZoomButtons();
    // The time text, the clock picture and the time tip; an hour of 24 or more is the clock's.
    void _UpdateClock(Uint32 hour, Uint32 minute);
    void _UpdateTimeTip();
    // The title and description of the situation window: show false names no situation,
    // refresh takes the running situation's texts.
    void _UpdateSituationTexts(bool show, bool refresh);
    // The situation window's minimise, restore and end-of-drive buttons; false for another.
    bool _OnSituationButton(Uint32 button);
    // The scene's light for the clock's time of day, the view redrawn when it changed.
    void _UpdateTimeOfDayLighting();
    void _CheckDayNightButtons();
    // The meter's row and the falling arrow's place as the city starts; then the meter.
    void _SetUpRatingMeter();
    // The clock's lighting mode, 0 to 2.
    void _SetLightingMode(Uint32 mode);
    void _MoveCamera(Float32 angle, Float32 distance, bool& moved);

    // Walks: the stack from the top, the secondary list from the last added.
    template <class F>
    bool _WalkStack(F call);
    template <class F>
    bool _WalkSecondary(F call, bool all);

    bool mInitialised = false;
    bool mInitResult = false;
    bool mStarted = false;
    bool mCitySetUp = false;
    bool mSuspended = false;
    cKWRefPtr<cIVYRAnimationTickManager> mAnimationTickManager;
    bool mOwnsAnimationTickManager = false;
    cKWRefPtr<cVYRViewProjection> mViewProjection;
    cKWRefPtr<cVYRCameraControl> mCameraControl;
    // Made on first request; it refers to this view.
    mutable cKWRefPtr<cVYRView3DWinCamera> mViewCamera;
    // What the view shows while no input control is on its stack.
    Uint32 mViewCursorId = 0xc16c4e1b;
    cKWRefPtr<cIVYR3DRender> mRenderer;
    bool mRendererStarted = false;
    bool mRendererReady = false;
    // The camera of the city's region-view pictures while the view runs.
    cVYRCityImageCapture mImageCapture{*this};
    cKWRefPtr<cIKWUnknown> mModelLoader;
    cKWRefPtr<cIKWImageIO> mImageIO;
    Uint32 mBackgroundMode = 0;
    Float32 mMinFrameInterval = 0.0f;
    Uint64 mLastFrameMicroseconds = 0;
    bool mFrameClockStarted = false;
    bool mMouseInside = false;
    Uint32 mMouseFlags = 0;
    bool mGroundProbeFlag = false;
    bool mAnimationDebug = false;
    bool mUnlockAll = false;
    bool mRenderOverridesApplied = false;
    bool mCheatCodesWithDeveloperFlag = false;
    std::set<Uint32> mNotifications;
    std::vector<cKWRefPtr<cVYRViewInputControl>> mInputControls;
    std::vector<cKWRefPtr<cVYRViewInputControl>> mSecondaryInputControls;
    std::list<cKWRefPtr<cIKWMessage>> mDeferredMessages;
    bool mFrameUpdatesOn = false;
    Uint64 mCameraHoldStart = 0;
    bool mCameraHoldOn = false;
    Uint32 mCameraHoldDelay = 2000;
    std::array<std::array<Uint32, 2>, 25> mMenuStates{};
    cKWRefPtr<cIVYROccupantFilter> mViewFilter;
    // The filter that the pipes' level took the place of.
    cKWRefPtr<cIVYROccupantFilter> mpSurfaceViewFilter;
    Uint32 mViewLevel = 1;
    Float32 mScrollAngle = 0.0f;
    Float32 mScrollSpeed = 0.0f;
    bool mScrolling = false;
    Float32 mScrollSpeedFactor = 1.0f;
    bool mScrollScaled = false;
    bool mScrollStopping = false;
    Float32 mScrollStopStep = 0.0f;
    Float32 mMouseScrollSpeed = 0.2f;
    Float32 mKeyScrollSpeed = 0.2f;
    Sint32 mKeyScroll[2] = {0, 0};
    Sint32 mEdgeScroll[2] = {0, 0};
    Sint32 mRightButtonAnchor[2] = {0, 0};
    bool mDragged = false;
    Sint32 mMinZoom = 0;
    Sint32 mMaxZoom = 5;
    Sint32 mCursor[2] = {0, 0};
    std::list<sToolTip> mToolTips;
    // The cost label: 0 hidden, 1 following the cursor, 2 frozen and fading.
    Uint32 mCostMode = 0;
    Uint32 mCostAmount = 0;
    Uint32 mCost = 0;
    // The meter row at the last update and the falling arrow's place as laid out.
    Sint32 mPreviousMeterRow = 0;
    Sint32 mRatingTrendBase[2] = {0, 0};
    // 0 affordable, 1 beyond the funds, 2 frozen.
    Uint32 mCostColourState = 0;
    // The cursor's place the label follows, and where it froze.
    Sint32 mCostPosition[2] = {0, 0};
    Sint32 mCostFrozenPosition[2] = {0, 0};
    // The part of the overlay's surface the last drawn text covers.
    KWRect mCostTextArea{};
    cKWRefPtr<cIKWBitmap> mOverlaySurface;
    cKWRefPtr<cIKWWinBMP> mOverlayPicture;
    // The tool tips' balloon, and a picture kept for it.
    cKWRefPtr<cVYRWinCommonWindow> mCommonWindow;
    cKWRefPtr<cIKWBitmap> mCommonWindowPicture;
    Float32 mCostRemainingMs = 0.0f;
    std::unordered_map<Uint32, Uint32> mViewTags;
    cVYRPlopModeRegistry mPlopModeRegistry;
    bool mContourDisplayOn = false;
    // The contour's overlay while shown, else -1.
    Sint32 mContourHandle = -1;
    Uint32 mOptionalValueA = 0;
    Uint32 mOptionalValueB = 0;
    bool mOptionalValueASet = false;
    bool mOptionalValueBSet = false;
    cKWRefPtr<cVYRCityLoadingScreen> mLoadingScreen;
    bool mNewCity = true;
    // The city of the pre-city message, while it is set up.
    cIVYRCity* mpOpeningCity = nullptr;

    // The city screen's windows.
    cKWRefPtr<cIKWWin> mUIRoot;
    cKWRefPtr<cIKWWinGen> mUIRootGen;
    cKWRefPtr<cIKWWin> mRestoreButton;
    std::vector<cKWRefPtr<cIKWWin>> mChildWindows;
    std::array<std::vector<cIKWWin*>, 5> mPanelLists;
    std::array<cKWRefPtr<cIKWWinGen>, 5> mPanelGens;
    Sint32 mCurrentPanel = -1;
    // Mayor panel, MyPell panel and founded city's God panel open.
    std::array<bool, 3> mPanelFlags{};
    // The exclusive panel last shown, and the mark of a close that found nothing to close.
    Uint32 mExclusivePanelId = 0;
    bool mNoExclusivePanel = false;
    bool mPanelsEnabled = true;
    bool mControlPanelHidden = false;
    std::vector<cKWRefPtr<cIKWWin>> mDrivingAid;
    cKWRefPtr<cVYRGameMenuController> mGameMenuController;
    // The advice ticker and list beside the Mayor and MyPell panels.
    cKWRefPtr<cVYRAdviceListController> mPanelHost;
    // Pops important advice up with the advisor's face.
    cKWRefPtr<cVYRAdvicePopupController> mTipController;
    // The tips window the city opened over the game, while it is open.
    cKWRefPtr<cVYRTipsPanel> mpTips;
    cKWRefPtr<cVYRBudgetPanelController> mFundingController;
    cKWRefPtr<cVYRMyPellPanel> mMyPellPanel;
    // The graph panel on the graph window.
    cKWRefPtr<cVYRGraphPanel> mGraphController;
    // The tract developer's panel of building styles on its window.
    cKWRefPtr<cVYRTractDeveloperPanel> mTractController;
    // Date, funds and population.
    std::array<cKWRefPtr<cIKWWinText>, 3> mStatusWindows;
    // The two modal panels with the ids that toggle them; the second holds the item menus.
    cKWRefPtr<cIKWWin> mModalPanel;
    Uint32 mModalPanelId = 0;
    std::array<Uint32, 2>* mModalPanelState = nullptr;
    cKWRefPtr<cIKWWin> mSecondModalPanel;
    Uint32 mSecondModalPanelId = 0;
    std::array<Uint32, 2>* mSecondModalPanelState = nullptr;
    cKWRefPtr<cIKWWin> mSituationTimerWindow;
};
