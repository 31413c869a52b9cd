#pragma once

#include "city/cIVYROccupantFilter.h"
#include "framework/cIKWMessageTarget.h"
#include "gameui/cVYRViewInputControl.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "util/cKWRefPtr.h"

#include <set>
#include <string>
#include <vector>

class cIKWMessage;
class cIPXWinKeyAccelerator;
class cIVYRAutomataManager;
class cIVYRAutomaton;
class cIVYRSimulator;
class cVYRMarkerManager;
class cVYRPathOverlay;
struct cVYRAutomatonControlledState;
struct cVYRKeyFx;

// The mode's class id, which is also its input-control id: the automata framework tells the
// drive mode from the other tools of the city view by it.
constexpr Uint32 kVYRPlayerDriveControlCID = 0x2b709676;
constexpr Uint32 kVYRMessagePlayerDriveControlCallback = 0x0bb324bd;
constexpr Uint32 kVYRCommandMinimizeDrivingPanel = 0xac1f0449;
constexpr Uint32 kVYRCommandMaximizeDrivingPanel = 0xcc1f0457;
constexpr Uint32 kVYRCommandToggleDrivingPanel = 0xac1f045d;
constexpr Uint32 kVYRCommandZoomIn = 0x6a935cb7;
constexpr Uint32 kVYRCommandZoomOut = 0x6a935cba;
// Panel exemplars for drives whose automaton names none.
constexpr Uint32 kVYRAircraftPanelExemplar = 0x6be8846c;
constexpr Uint32 kVYRVehiclePanelExemplar = 0x0be8824f;

struct sVYRDrivingPanelDial
{
    Float32 mMinimum = 0.0f;
    Float32 mMaximum = 0.0f;
    Float32 mValue = 0.0f;
};

// The window ids of the drive's panels under the view's top window.
constexpr Uint32 kVYRDrivingPanelMaximisedID = 0x4bcb938a;
constexpr Uint32 kVYRDrivingPanelMinimisedID = 0xec1a5cbf;
constexpr Uint32 kVYRDrivingPanelMinimisedLayout = 0x8c1a5c9f;

// The dashboard of a drive as the mode keeps it: its two panel windows, how its dials are
// dressed and what the last refresh put on them.
struct sVYRDrivingPanel
{
    struct sDressing
    {
        Uint32 mWindowId = 0;
        Uint32 mImage = 0;
        Uint32 mSetting = 0;
    };

    // The panel exists while its maximised window does.
    bool IsBuilt() const { return mpMaximised != nullptr; }
    bool IsMaximisedVisible() const { return mpMaximised && mpMaximised->IsVisible(); }
    bool IsMinimisedVisible() const { return mpMinimised && mpMinimised->IsVisible(); }

    cKWRefPtr<cIKWWin> mpMaximised;
    cKWRefPtr<cIKWWin> mpMinimised;
    Uint32 mLayout = 0;
    Uint32 mDrivingAidLayout = 0;
    std::vector<sDressing> mDressings;
    sVYRDrivingPanelDial mSpeed;
    sVYRDrivingPanelDial mThrottle;
    sVYRDrivingPanelDial mAltitude;
    sVYRDrivingPanelDial mAngle;
    sVYRDrivingPanelDial mDials[4];
    std::string mAltitudeText;
    std::string mFundsText;
    std::string mCountText;
    bool mbLatchLit = false;
    bool mbReady = false;
};

// The player steers one automaton of the city: the mode sits on the city view's input-control
// stack, turns keys and mouse buttons into the automaton's numbered drive controls, runs the
// key effects of its group and ends the drive when the automaton goes or is wrecked.
class cVYRPlayerDriveControl final : public cVYRViewInputControl,
                                     public cIKWMessageTarget,
                                     public cIKWWinMsgFilter
{
public:
    static constexpr Uint32 kStandardCursorID = 0xc16c4e1b;
    // A drive ends this long after the automaton reports its wreck.
    static constexpr Float32 kEndDelayMs = 9000.0f;
    static constexpr Uint32 kNoControl = 13;
    static constexpr Uint32 kAudioParameterCount = 3;

    cVYRPlayerDriveControl();
    ~cVYRPlayerDriveControl() override;
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYRViewInputControl::AddRef(); }
    Uint32 Release() override { return cVYRViewInputControl::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool SuppressesEdgeScroll() const override { return true; }
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnRightMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnRightMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    // The view dropping the control ends the drive.
    void Deactivate() override { EndDrive(); }

    bool DoMessage(cIKWMessage* message) override;
    // The panels' buttons: zoom in and out, minimise and maximise.
    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override;

    // Once per mode: a later drive keeps the panels. A missing exemplar leaves the drive without.
    void BuildDrivingPanels(Uint32 exemplarId);
    void DestroyDrivingPanels();
    // The dials and texts from the driven automaton's drive record.
    void UpdateDrivingPanel();
    // Without a maximised panel the commands change nothing.
    void MinimizeDrivingPanel();
    void MaximizeDrivingPanel();
    void ToggleDrivingPanel();
    // The panel's zoom buttons enabled as far as the view can zoom.
    void UpdateZoomButtons();
    const sVYRDrivingPanel& GetDrivingPanel() const { return mPanel; }
    // The automaton's own panel exemplar, else the one of its kind.
    static Uint32 GetPanelExemplarId(cIVYRAutomaton* automaton);

    // Lets go of any driven automaton and pauses the world until the player clicks one.
    void StartPicking();
    // The automaton's drive target (a train car answers its train) becomes the driven one.
    void TakeControl(cIVYRAutomaton* automaton);
    void ReleaseControl();
    // Tells the callback targets, lets the automaton go and asks the view to drop the mode.
    void EndDrive();
    // Null and a target already listed are ignored.
    void AddCallbackTarget(cIKWMessageTarget* target);

    // Runs the key effect of the code on the driven automaton; true when the effect overrides
    // the code's own handling.
    bool ApplyKeyEffect(Uint32 code, bool pressed);
    // False for code 8 (the right mouse button's) and codes above 12.
    bool OnControlDown(Uint32 code);
    bool OnControlUp(Uint32 code);
    // The per-frame step: cursor, sound parameters and the end timer.
    void Tick(Float32 elapsedMs);

    cIVYRAutomaton* GetDrivenAutomaton() const { return mpDriven.get(); }
    // Null before Init and after Shutdown.
    cVYRPathOverlay* GetPathOverlay() const { return mpOverlay.get(); }
    cIVYRAutomaton* GetHoverCandidate() const { return mpHover.get(); }
    bool GetControl4Latch() const { return mbControl4Latch; }
    bool GetControl10Latch() const { return mbControl10Latch; }
    Float32 GetMaxSpeed() const { return mMaxSpeed; }
    Float32 GetAudioParameter(Uint32 index) const
    {
        return index < kAudioParameterCount ? mAudioParameters[index] : 0.0f;
    }
    bool IsEndTimerRunning() const { return mbEndTimerRunning; }
    // The cells the traffic path overlay marks; (-1, -1) for none.
    void GetHoveredCell(Sint32 (&cell)[2]) const;
    void GetClickedCell(Sint32 (&cell)[2]) const;
    // The panel buttons of codes 2 and 3, shown pressed while the code is held.
    bool IsPanelButtonPressed(Uint32 code) const;
    // How often a key effect has been set going or stopped.
    Uint32 GetKeyEffectRuns() const { return mKeyEffectRuns; }

private:
    // Driven, and neither wrecked (flag 0x08000000) nor being removed.
    bool _IsUsable() const;
    cVYRAutomatonControlledState* _DriveRecord() const;
    bool _IsInputSuspended() const;
    void _ClearHover();
    // The automaton of the drivable occupant under the screen point, or null.
    cKWRefPtr<cIVYRAutomaton> _PickDrivable(Sint32 x, Sint32 y) const;
    // A click on a network piece with paths sounds there and marks its cell for the path
    // overlay; false when the click found none.
    bool _ClickNetworkPiece(Sint32 x, Sint32 y);
    void _PauseWorld();
    // Disables the disaster layer once while held; releasing enables it again.
    void _HoldDisasters(bool hold);
    void _ResumeWorld();
    void _SetControl(Uint32 code, bool on);
    // A fired effect starts once at its bone; otherwise a state of 1 starts it, 0 stops it.
    void _RunKeyEffect(const cVYRKeyFx& effect, Uint8 state, bool fired);
    // The key effect's named controller on the driven occupant: made when missing and enabled
    // while the effect is on.
    void _RunKeyController(const cVYRKeyFx& effect, Uint8 state);
    void _SetCursorFor(const cVYRAutomatonControlledState* record);
    void _TakeCityObjects();
    void _DropCityObjects();
    // The drive's keys in place of the view's while the mode is initialised.
    void _InstallKeyAccelerator();
    void _RestoreKeyAccelerator();
    // The panel buttons of codes 2 and 3 look pressed while their codes are held.
    void _ShowPanelButtonPressed(size_t index, bool pressed);

    cKWRefPtr<cIVYRAutomaton> mpDriven;
    cVYRMarkerManager* mpMarkers = nullptr;
    Uint32 mMarkerHandle = 0;
    Float32 mMaxSpeed = 0.042f;
    bool mbControl4Latch = false;
    bool mbControl10Latch = false;
    // The disable of the city's disaster layer that the drive holds.
    bool mbDisastersHeld = false;
    Float32 mEndTimerMs = 0.0f;
    bool mbEndTimerRunning = false;
    // Keys pressed or held while input waited for a mission's count-in, not let go since.
    std::set<Uint32> mHeldWhileSuspended;
    cKWRefPtr<cIVYRAutomaton> mpHover;
    // Passes the occupants a click may take over while picking.
    cKWRefPtr<cIVYROccupantFilter> mpDrivable;
    cKWRefPtr<cIVYROccupantFilter> mpNetworkPieces;
    std::vector<cKWRefPtr<cIKWMessageTarget>> mCallbackTargets;
    // Vehicle, pedestrian, aircraft and watercraft.
    cKWRefPtr<cIVYRAutomataManager> mpManagers[4];
    cKWRefPtr<cIVYRSimulator> mpSimulator;
    bool mbCommandsRegistered = false;
    bool mbTicking = false;
    // Whether a drive hid the view's control bar, which the end of drive mode shows again.
    bool mbHidControlPanel = false;
    bool mbPanelPressed[2] = {};
    cKWRefPtr<cVYRPathOverlay> mpOverlay;
    Float32 mAudioParameters[kAudioParameterCount] = {};
    Uint32 mKeyEffectRuns = 0;
    sVYRDrivingPanel mPanel;
    cKWRefPtr<cIPXWinKeyAccelerator> mpSavedKeyAccelerator;
    cKWRefPtr<cIPXWinKeyAccelerator> mpDrivingKeyAccelerator;
};
