/*
 * Runs the mode in which the player picks a vehicle, pedestrian, aircraft or watercraft and steers
 * it. StartPicking freezes the world until a click hands an automaton to TakeControl, which pushes
 * the controlled state on it and sets up panel, sound, zoom and marker. ReleaseControl undoes what
 * is tied to that automaton, and EndDrive also leaves the mode. Keys turn into control codes or
 * key effects and mouse buttons into codes, which reach the driven automaton or its
 * controlled-state record; Tick reads that record for cursor and audio. Init must come first, as
 * it fetches the city objects that Shutdown later drops.
 */
#include "automata/drive/cVYRPlayerDriveControl.h"

#include "automata/drive/cVYRPathOverlay.h"

#include "app/cIVYRAnimationTickManager.h"
#include "audio/game/VYRAudioEvents.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/cIVYRAutomataController.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/cIVYRCitySituationManager.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "city/cVYROccupantFilter.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/markers/cVYRMarkerManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

namespace
{

// Bit in the flags of OnKeyDown that tells a repeat of a held key from its first press.
constexpr Uint32 kDriveAutoRepeat = 0x40000000;

// What the player may take over: road vehicles, pedestrians, aircraft and watercraft.
class cDrivableFilter final : public cVYROccupantFilter
{
public:
    bool IsOccupantTypeIncluded(Uint32 type) override
    {
        return type == kVYROccupantTypeVehicle || type == kVYROccupantTypePedestrian ||
               type == kVYROccupantTypeAircraft || type == kVYROccupantTypeWatercraft;
    }
};

constexpr Uint32 kDriveMessageZoomChange = 0xa6b79602;
// The click on a network piece whose paths the overlay shows.
constexpr Uint32 kDriveClickSound = 0x8be8d9ac;
// These three are compared with the second data field of an automata event message, and count only
// when the sender is the driven automaton.
constexpr Uint32 kDriveEventRemoved = 3;
constexpr Uint32 kDriveEventWrecked = 11;
constexpr Uint32 kDriveEventStateLeft = 13;
constexpr Uint32 kDriveWreckedFlag = kVYRAutomatonFlagBit27;
// Automata of this occupant group go back to what they did before the drive.
constexpr Uint32 kDriveReturningGroup = 0x4003;
// Automata of this group fire with the left mouse button.
constexpr Uint32 kDriveFiringGroup = 0x4006;
// The kind of marker set on the driven automaton. The kind below is hidden from Init to Shutdown,
// so that it does not show during the drive.
constexpr Uint32 kDriveMarkerKind = 6;
constexpr Uint32 kDriveHiddenMarkerKind = 4;
// Control code of the right mouse button. OnControlDown and OnControlUp refuse it, so a bound key
// cannot set or clear it through them.
constexpr Uint32 kDriveAimControl = 8;
// Codes with a button on the panel. The place in the array is the button's index, so code 2 is
// button 0 and code 3 is button 1.
constexpr Uint32 kDrivePanelButtonCodes[2] = {2, 3};
constexpr Uint32 kDriveKeysGroup = 0x6a231eaa;
constexpr Uint32 kDriveKeysInstance = 0x0c0eaad0;
// The city screen's restore button, which the hidden bar would show.
constexpr Uint32 kDriveRestoreButtonID = 0x43;

// The command ids here also stand in the message list below, because a command reaches DoMessage
// as a message of the same id. A new command needs an entry in both and a case in DoMessage.
const KWCommandRecord kDriveCommands[] = {
    {kVYRCommandMinimizeDrivingPanel, "MinimizeDrivingPanel", nullptr},
    {kVYRCommandMaximizeDrivingPanel, "MaximizeDrivingPanel", nullptr},
    {kVYRCommandToggleDrivingPanel, "ToggleDrivingPanel", nullptr},
};
// Init and Shutdown both walk this list, so whatever is subscribed is also unsubscribed. Animation
// ticks are not in it, as they have their own registration.
constexpr Uint32 kDriveMessageTypes[] = {kDriveMessageZoomChange, kVYRCommandMinimizeDrivingPanel,
                                         kVYRCommandMaximizeDrivingPanel,
                                         kVYRCommandToggleDrivingPanel};
// Order matters: mpManagers is filled in this order, and its element 0, the vehicle manager, is
// the one told which automaton to follow, even when that is not a vehicle.
constexpr eVYRCitySubsystem kDriveManagerSlots[4] = {
    kVYRSubsystemVehicleManager, kVYRSubsystemPedestrianManager, kVYRSubsystemAircraftManager,
    kVYRSubsystemWatercraftManager};

// False for a null automaton or one without an occupant, so callers may pass the driven automaton
// unchecked.
bool DriveInGroup(cIVYRAutomaton* automaton, Uint32 group)
{
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    return occupant && occupant->IsInGroup(group);
}

// The occupant group whose key effects and drive tables the automaton follows.
// The audio event a control code plays while held, or -1.
Sint32 DriveAudioEvent(Uint32 code)
{
    // Indexed by control code: code 0 plays event 1, codes 2 and 3 share event 3, and code 7 plays
    // event 4. Codes 4 and 6, and those from 8 up, play none.
    constexpr Sint32 kEvents[] = {1, 2, 3, 3, -1, 6, -1, 4};
    return code < std::size(kEvents) ? kEvents[code] : -1;
}

// The driven automaton's exemplar properties, which name its sound set.
const cIKWPropertyHolder* DriveSoundSet(cIVYRAutomaton* automaton)
{
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    return occupant ? occupant->GetPropertyHolder() : nullptr;
}

// Null when the automaton does not derive from cVYRAutomatonBase. It then has no key effects, and
// TakeControl keeps its default top speed and leaves the zoom as it is.
const cVYROccupantGroup* DriveGroup(cIVYRAutomaton* automaton)
{
    auto* base = dynamic_cast<cVYRAutomatonBase*>(automaton);
    return base ? base->GetTemplate() : nullptr;
}

// Looked up at each use and null when the city has no such manager, which callers take as no
// countdown running.
const cIVYRCitySituationManager* DriveSituations()
{
    return VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(
        kVYRSubsystemCitySituationManager);
}

// The drive code the key is bound to; kNoControl for none.
Uint32 DriveCodeForKey(Uint32 key)
{
    // Without the script system every key counts as unbound. Real codes lie below kNoControl, so
    // callers test with >= and cover both cases.
    const auto* scripts =
        VYRGetCachedCitySubsystemAs<cIVYRAutomataScriptSystem>(kVYRSubsystemAutomataScriptSystem);
    return scripts ? scripts->GetDriveCommandForKey(key) : cVYRPlayerDriveControl::kNoControl;
}

} // namespace

cVYRPlayerDriveControl::cVYRPlayerDriveControl()
{
    mControlId = kVYRPlayerDriveControlCID;
    mCursorId = kStandardCursorID;
}

cVYRPlayerDriveControl::~cVYRPlayerDriveControl() = default;

cIKWUnknown* cVYRPlayerDriveControl::Create()
{
    // The cast names the base through which the object is handed out, since the class is also a
    // message target and a window message filter.
    return static_cast<cVYRViewInputControl*>(new cVYRPlayerDriveControl());
}

bool cVYRPlayerDriveControl::QueryInterface(Uint32 iid, void** out)
{
    // Each interface is a different base of the object, so the cast has to be made before the
    // address goes into the void pointer; a bare this would give the caller the wrong base. The
    // reference added belongs to the caller.
    if (iid == kKWMessageTargetIID)
    {
        *out = static_cast<cIKWMessageTarget*>(this);
        AddRef();
        return true;
    }
    if (iid == kKWWinMsgFilterIID)
    {
        *out = static_cast<cIKWWinMsgFilter*>(this);
        AddRef();
        return true;
    }
    return cVYRViewInputControl::QueryInterface(iid, out);
}

// ---- Life cycle

bool cVYRPlayerDriveControl::Init()
{
    if (IsInitialized())
        return true;
    cVYRViewInputControl::Init();
    mbTicking = VYRAddAnimationTickTarget(this, 255);
    mpDrivable = new cDrivableFilter();
    mpNetworkPieces = new cVYRNetworkOccupantFilter();
    // Has to come before the marker kind is hidden below, which works on the marker manager
    // fetched here.
    _TakeCityObjects();
    ReleaseControl();
    mpOverlay = new cVYRPathOverlay();
    mpOverlay->Init();
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->AddRenderHook(mpOverlay, kVYRRenderHookAfterDynamic, 1000);
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        for (Uint32 type : kDriveMessageTypes)
            messages->AddTarget(this, type);
    if (mpMarkers)
        mpMarkers->SetKindHidden(kDriveHiddenMarkerKind, true);
    _InstallKeyAccelerator();
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        mbCommandsRegistered =
            commands->RegisterCommands(kDriveCommands, std::size(kDriveCommands));
    return true;
}

bool cVYRPlayerDriveControl::Shutdown()
{
    // Makes a second call harmless: the steps below run once for each successful Init.
    if (!IsInitialized())
        return true;
    // Unregisters only what Init managed to register, as recorded in mbCommandsRegistered.
    if (cIKWCommandServer* commands = KWGetCachedCommandServer(); commands && mbCommandsRegistered)
        commands->UnregisterCommands(kDriveCommands, std::size(kDriveCommands));
    mbCommandsRegistered = false;
    _RestoreKeyAccelerator();
    const cIVYRCitySituationManager* situations = DriveSituations();
    // Offer markers come back only if the situation manager wants them shown; without that manager
    // they come back regardless.
    if (mpMarkers && (!situations || situations->GetShowOfferMarkers()))
        mpMarkers->SetKindHidden(kDriveHiddenMarkerKind, false);
    // Cleared before the drive is let go, so a shutdown sends no end-of-drive callback. Only
    // EndDrive does that.
    mCallbackTargets.clear();
    ReleaseControl();
    _ClearHover();
    _HoldDisasters(false);
    _ResumeWorld();
    DestroyDrivingPanels();
    // A drive mode that ends without having driven leaves a bar the player hid as it was.
    if (cIVYRView3DWin* view = GetView(); view && mbHidControlPanel)
        view->SetControlPanelHidden(false);
    mbHidControlPanel = false;
    VYRStopAudioEvent(0);
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        for (Uint32 type : kDriveMessageTypes)
            messages->RemoveTarget(this, type);
    if (mbTicking)
        VYRRemoveAnimationTickTarget(this, 255);
    mbTicking = false;
    // Must follow ReleaseControl and _ResumeWorld, which still need the managers, the simulator
    // and the markers to undo what the mode did to them.
    _DropCityObjects();
    if (mpOverlay)
    {
        // The hook goes first, so the renderer no longer calls the overlay when its textures and
        // models are released.
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            renderer->RemoveRenderHook(mpOverlay);
        mpOverlay->ReleaseResources();
        mpOverlay = nullptr;
    }
    mpDrivable = nullptr;
    mpNetworkPieces = nullptr;
    // The framework lets go of the mode, so that a later drive starts a mode of its own.
    const cKWRefPtr<cVYRPlayerDriveControl> self(this);
    // Stopping the mode can give up the manager's reference to this object. The local reference
    // above keeps it alive until the base class has shut down.
    if (cVYRAutomataManager::DriveControl() == this)
        cVYRAutomataManager::StopDriveMode();
    return cVYRViewInputControl::Shutdown();
}

void cVYRPlayerDriveControl::_InstallKeyAccelerator()
{
    cIVYRView3DWin* view = GetView();
    cIKWWin* window = view ? view->GetWindow() : nullptr;
    cKWPersistResourceManagerPtr resources;
    cIKWCOM* com = KWGetCOM();
    // Also stops when the drive's keys are already in place; a second run would save the drive's
    // own accelerator as the one to restore.
    if (!window || !resources || !com || mpDrivingKeyAccelerator)
        return;
    cKWRefPtr<cIPXWinKeyAcceleratorRes> keys;
    const cKWPersistResourceKey key(kPXWinKeyAcceleratorResType, kDriveKeysGroup,
                                    kDriveKeysInstance);
    void* raw = nullptr;
    // A failure here returns before the window is touched, so the view keeps the keys it had and
    // there is nothing to restore.
    if (!resources->GetResource(key, kPXWinKeyAcceleratorResIID, keys.AsPPVoid(), 0, 0) || !keys ||
        !com->GetClassObject(kPXWinKeyAcceleratorCID, kPXWinKeyAcceleratorIID, &raw) || !raw)
        return;
    // Takes over the reference that came with the class object instead of adding another. The cast
    // fits because the object was asked for by this very interface id.
    mpDrivingKeyAccelerator.Attach(static_cast<cIPXWinKeyAccelerator*>(raw));
    mpDrivingKeyAccelerator->Init();
    keys->CopyTo(mpDrivingKeyAccelerator.get());
    // Read before the next line replaces it; _RestoreKeyAccelerator puts this one back.
    mpSavedKeyAccelerator = window->GetKeyAccelerator();
    window->SetKeyAccelerator(mpDrivingKeyAccelerator.get());
}

void cVYRPlayerDriveControl::_RestoreKeyAccelerator()
{
    if (!mpDrivingKeyAccelerator)
        return;
    cIVYRView3DWin* view = GetView();
    // Another may have taken the view's keys since; only the drive's own are given back.
    if (cIKWWin* window = view ? view->GetWindow() : nullptr;
        window && window->GetKeyAccelerator() == mpDrivingKeyAccelerator.get())
        window->SetKeyAccelerator(mpSavedKeyAccelerator.get());
    // Done after the window has been given its former keys, so it does not hold an accelerator
    // that is shut down.
    mpDrivingKeyAccelerator->Shutdown();
    mpDrivingKeyAccelerator = nullptr;
    mpSavedKeyAccelerator = nullptr;
}

void cVYRPlayerDriveControl::_TakeCityObjects()
{
    // Without a city the pointers stay null, and each use of them tests for that.
    cIVYRCity* city = VYRGetCity();
    if (!city)
        return;
    for (size_t i = 0; i < std::size(kDriveManagerSlots); ++i)
        mpManagers[i] =
            static_cast<cIVYRAutomataManager*>(city->GetSubsystem(kDriveManagerSlots[i]));
    mpSimulator = static_cast<cIVYRSimulator*>(city->GetSimulator());
    if (auto* dispatch = static_cast<cIVYRDispatchManager*>(city->GetDispatchManager()))
        mpMarkers = dispatch->GetMarkerManager();
}

void cVYRPlayerDriveControl::_DropCityObjects()
{
    for (auto& manager : mpManagers)
        manager = nullptr;
    mpSimulator = nullptr;
    mpMarkers = nullptr;
}

// ---- Taking and leaving the automaton

bool cVYRPlayerDriveControl::_IsUsable() const
{
    // Having an automaton is not enough: after a wreck mpDriven stays set until the end timer runs
    // out, and input must not reach it in that time.
    return mpDriven && !mpDriven->TestFlag(kDriveWreckedFlag | kVYRAutomatonFlagRemove);
}

// The record exists because TakeControl pushed the controlled state, and it is found wherever it
// lies among the automaton's states. Null while picking or once that state has gone, so callers
// test it every time.
cVYRAutomatonControlledState* cVYRPlayerDriveControl::_DriveRecord() const
{
    return mpDriven ? static_cast<cVYRAutomatonControlledState*>(
                          mpDriven->FindState(kVYRStateControlled))
                    : nullptr;
}

// True while a mission counts down. Key presses are then remembered for Tick to replay, while
// mouse buttons are ignored as controls.
bool cVYRPlayerDriveControl::_IsInputSuspended() const
{
    const cIVYRCitySituationManager* situations = DriveSituations();
    return situations && situations->IsCountingDown();
}

void cVYRPlayerDriveControl::_ClearHover()
{
    mpHover = nullptr;
    if (cIVYRView3DWin* view = GetView())
        view->RemoveToolTip(0xab73510c);
}

void cVYRPlayerDriveControl::_PauseWorld()
{
    if (mpSimulator && !mpSimulator->IsPaused())
        mpSimulator->Pause();
    for (auto& manager : mpManagers)
        if (manager)
            manager->SuspendUpdates();
}

void cVYRPlayerDriveControl::_ResumeWorld()
{
    // Tested first, as Shutdown and TakeControl also come here when nothing was paused.
    if (mpSimulator && mpSimulator->IsPaused())
        mpSimulator->Unpause();
    for (auto& manager : mpManagers)
        if (manager)
            manager->ResumeUpdates();
}

// The world stands still while the player chooses. TakeControl sets it going again as its last
// step; if nothing is chosen, Shutdown does.
void cVYRPlayerDriveControl::StartPicking()
{
    ReleaseControl();
    _ClearHover();
    _PauseWorld();
}

void cVYRPlayerDriveControl::TakeControl(cIVYRAutomaton* automaton)
{
    if (!automaton)
        return;
    _HoldDisasters(true);
    // The automaton to drive may be another than the one clicked. From here on only the target is
    // used, for the panel, the sounds, the state and the marker.
    cIVYRAutomaton* target = automaton->GetDriveTarget();
    if (!target)
        return;
    // Lets go of an earlier automaton before its replacement is set up; done later, it would undo
    // the new marker, zoom range and sound channel.
    ReleaseControl();
    _ClearHover();
    if (cIVYRView3DWin* view = GetView())
    {
        view->SetControlPanelHidden(true);
        // Remembered so that Shutdown gives the bar back only if this mode hid it.
        mbHidControlPanel = true;
        if (cIKWWin* top = view->GetWindow())
            if (cIKWWin* restore = top->GetChildByID(kDriveRestoreButtonID))
                restore->Hide();
    }
    BuildDrivingPanels(GetPanelExemplarId(target));
    if (cIVYRAudioRUDUEventSystem* events = VYRGetAudioEvents())
    {
        // The target's own sound bank is loaded before the channel starts; ReleaseControl undoes
        // the two in reverse order.
        events->LoadEventBankFromProperty(DriveSoundSet(target), kVYRAudioEventBankProperty);
        events->StartEventChannel(0);
    }
    std::fill(std::begin(mAudioParameters), std::end(mAudioParameters), 0.0f);
    for (Uint32 i = 0; i < kAudioParameterCount; ++i)
        VYRSetAudioParameter(i, 0.0f);
    mpDriven = target;
    // Creates the record that _DriveRecord finds. Key effects, mouse position and the audio values
    // in Tick all depend on it.
    target->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
    if (mpManagers[0])
        mpManagers[0]->SetFollowedAutomaton(target);
    // Used when the automaton's group has no drive parameters. Tick divides the speed by it to get
    // the first audio parameter.
    mMaxSpeed = 0.042f;
    if (const cVYROccupantGroup* group = DriveGroup(target))
        if (const cVYRPlayerDriveParams* drive = group->FindPlayerDriveParams())
        {
            mMaxSpeed = drive->MaxSpeed;
            // The parameters count zoom levels from 1; a missing one (0) leaves the range open.
            if (cIVYRView3DWin* view = GetView())
            {
                // A MinZoom of 3 gives the range 2 to 5. A MinZoom of 0 would give -1, which the
                // max raises to 0. ReleaseControl sets the range back to 0 to 5.
                view->SetZoomRange(std::max<Sint32>(static_cast<Sint32>(drive->MinZoom) - 1, 0),
                                   5);
                if (drive->StartingZoom != 0)
                    view->SetZoom(static_cast<Sint32>(drive->StartingZoom) - 1);
            }
        }
    // Each press flips a latch and sends the new value. Code 4 starts on, so its first press sends
    // off; code 10 starts off, so its first press sends on.
    mbControl4Latch = true;
    mbControl10Latch = false;
    if (mpMarkers)
        mMarkerHandle = mpMarkers->AddMarker(target->GetOccupant(), kDriveMarkerKind, 0, nullptr);
    // From here the automaton's removal, wreck and state changes arrive in DoMessage.
    // ReleaseControl takes the listener off again.
    target->AddListener(this);
    // A countdown left from an earlier wreck would otherwise end this new drive.
    mbEndTimerRunning = false;
    mEndTimerMs = 0.0f;
    UpdateZoomButtons();
    _ResumeWorld();
}

void cVYRPlayerDriveControl::_HoldDisasters(bool hold)
{
    // The layer counts disables, so the mode holds at most one of them: taking one vehicle after
    // another must not leave disasters off once the drive is over.
    if (hold == mbDisastersHeld)
        return;
    const cIVYRCity* city = VYRGetCity();
    auto* layer = city ? static_cast<cIVYRDisasterLayer*>(city->GetDisasterLayer()) : nullptr;
    // The flag stays as it was when there is no layer, so a later call tries again.
    if (!layer)
        return;
    // Runs only on a change of the flag: holding twice disables once, and one release then
    // balances it.
    layer->SetEnabled(!hold);
    mbDisastersHeld = hold;
}

// Gives up the automaton but not the mode: the panel, the hidden bar and the hold on disasters
// stay, so that TakeControl can go straight on to another. Does nothing when none is driven.
void cVYRPlayerDriveControl::ReleaseControl()
{
    if (!mpDriven)
        return;
    // Keeps the automaton alive through the steps below, even if being dismissed makes others drop
    // it.
    cKWRefPtr<cIVYRAutomaton> driven = mpDriven;
    // Comes first, so that events raised by popping the state or dismissing the automaton do not
    // come back to DoMessage and end the drive from within.
    driven->RemoveListener(this);
    if (mpMarkers && mMarkerHandle != 0)
        mpMarkers->RemoveMarker(mMarkerHandle, false);
    mMarkerHandle = 0;
    if (mpManagers[0])
        mpManagers[0]->SetFollowedAutomaton(nullptr);
    if (cIVYRView3DWin* view = GetView())
        view->SetZoomRange(0, 5);
    if (cIVYRAudioRUDUEventSystem* events = VYRGetAudioEvents())
    {
        // The bank is named by the occupant's properties, so it is unloaded before the automaton
        // may be dismissed.
        events->StopEventChannel(0);
        events->UnloadEventBankFromProperty(DriveSoundSet(driven.get()),
                                            kVYRAudioEventBankProperty);
    }
    // Acts only if the controlled state is still on top. Popping it returns the automaton to what
    // it did before; that is for wrecks and the returning group, and others are dismissed.
    if (driven->GetCurrentStateId() == kVYRStateControlled)
    {
        if (driven->TestFlag(kDriveWreckedFlag) || DriveInGroup(driven.get(), kDriveReturningGroup))
            driven->PopState();
        else
            driven->Dismiss(false);
    }
    mpDriven = nullptr;
}

// Leaves the mode: tells the callback targets, dismisses a wreck, releases the automaton, lets
// disasters go and takes this control off the view. Escape, the automaton's removal and the end
// timer all lead here.
void cVYRPlayerDriveControl::EndDrive()
{
    if (!mCallbackTargets.empty())
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePlayerDriveControlCallback);
        message->SetDataPointer(1, static_cast<cVYRViewInputControl*>(this));
        message->SetData2(1);
        message->SetData3(0);
        // Walks a copy, because a target may add to the list or shut the mode down while it
        // handles the message, which would break a loop over the member.
        const auto targets = mCallbackTargets;
        for (const auto& target : targets)
            target->DoMessage(message);
    }
    if (mpDriven && mpDriven->TestFlag(kDriveWreckedFlag))
        mpDriven->Dismiss(false);
    ReleaseControl();
    _ClearHover();
    _HoldDisasters(false);
    if (cIVYRView3DWin* view = GetView())
        view->PopInputControl(false);
}

void cVYRPlayerDriveControl::AddCallbackTarget(cIKWMessageTarget* target)
{
    // A target already held is not added again, so it gets one message at the end of the drive
    // however often it was registered.
    if (!target || std::any_of(mCallbackTargets.begin(), mCallbackTargets.end(),
                               [target](const auto& held) { return held.get() == target; }))
        return;
    mCallbackTargets.emplace_back(target);
}

// ---- Keys

bool cVYRPlayerDriveControl::OnKeyDown(Uint32 key, Uint32 flags)
{
    // A key held while a mission counts in, or held through its briefing so that only its
    // repeats arrive, is pressed once the drive begins.
    if (flags & kDriveAutoRepeat)
    {
        // Escape is left out, or a key still held from the briefing would end the drive as soon as
        // it began.
        if (_IsInputSuspended() && key != kKeyEscape)
            mHeldWhileSuspended.insert(key);
        return true;
    }
    // Tested before the suspension, so the player can leave during a countdown too.
    if (key == kKeyEscape)
    {
        EndDrive();
        return true;
    }
    if (_IsInputSuspended())
    {
        mHeldWhileSuspended.insert(key);
        return true;
    }
    const Uint32 code = DriveCodeForKey(key);
    if (code >= cVYRPlayerDriveControl::kNoControl)
        return false;
    // The key effect is tried first. If it overrides, the code does not reach the automaton as a
    // control; otherwise both happen.
    if (!ApplyKeyEffect(code, true))
        OnControlDown(code);
    return true;
}

bool cVYRPlayerDriveControl::OnKeyUp(Uint32 key, Uint32)
{
    // Comes before the suspension test, so that a key let go during the countdown is not pressed
    // when the drive begins.
    mHeldWhileSuspended.erase(key);
    if (_IsInputSuspended())
        return true;
    const Uint32 code = DriveCodeForKey(key);
    if (code >= cVYRPlayerDriveControl::kNoControl)
        return false;
    if (!ApplyKeyEffect(code, false))
        OnControlUp(code);
    return true;
}

void cVYRPlayerDriveControl::_RunKeyEffect(const cVYRKeyFx& effect, Uint8 state, bool fired)
{
    auto* base = dynamic_cast<cVYRAutomatonBase*>(mpDriven.get());
    if (!base)
        return;
    const char* name = effect.mEffect.c_str();
    // A one-shot effect starts at its bone, or at a place named like the effect when no bone is
    // given.
    if (fired)
        base->StartEffectAt(effect.mBone.str().empty() ? name : effect.mBone.c_str(), name);
    else if (state == 1)
        base->StartEffect(name, 1, true);
    else
        base->StopEffect(name, (effect.mFlags & cVYRKeyFx::kHardTransition) ? 0 : 1);
}

void cVYRPlayerDriveControl::_RunKeyController(const cVYRKeyFx& effect, Uint8 state)
{
    cIVYRCity* city = VYRGetCity();
    auto* controllers =
        city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
             : nullptr;
    cIVYROccupant* occupant = mpDriven ? mpDriven->GetOccupant() : nullptr;
    const char* name = effect.mController.c_str();
    if (!controllers || !occupant || effect.mController.str().empty())
        return;
    // An existing controller is used again. One is made only when switching on, so switching off
    // what never ran does nothing.
    cIVYRAutomataController* controller = controllers->FindOccupantControllerByName(occupant, name);
    if (!controller && state == 1)
        controller = controllers->CreateControllerByName(occupant, name, nullptr);
    if (controller)
        controller->SetFlag(kVYRControllerEnabled, state == 1);
}

// Works out the new on/off state of the code's effect, runs what changed, and returns true if the
// effect replaces the normal control. Also false when there is no usable automaton, no controlled
// state or no effect for the code.
bool cVYRPlayerDriveControl::ApplyKeyEffect(Uint32 code, bool pressed)
{
    cVYRAutomatonControlledState* record = _DriveRecord();
    const cVYROccupantGroup* group = _IsUsable() ? DriveGroup(mpDriven.get()) : nullptr;
    cVYRKeyFx effect;
    if (!record || !group || code >= kNoControl ||
        !group->GetKeyEffect(static_cast<Uint8>(code), effect))
        return false;
    const Uint8 old = record->mEffectEnabled[code];
    Uint8 now = old;
    bool fired = false;
    if (effect.mFlags & cVYRKeyFx::kOneShot)
    {
        // One-shots never stay on: the stored state remains 0, and the press alone counts as
        // fired.
        now = 0;
        fired = pressed;
    }
    else if (effect.mFlags & cVYRKeyFx::kHold)
        now = pressed ? 1 : 0;
    else if (pressed)
        now = old ? 0 : 1;
    record->mEffectEnabled[code] = now;
    // A release of a toggle or one-shot changes nothing and runs nothing. A one-shot press leaves
    // the state at 0, so fired has to let it through.
    if (now != old || fired)
    {
        if (effect.mFlags & cVYRKeyFx::kHasEffect)
            _RunKeyEffect(effect, now, fired);
        if (effect.mFlags & cVYRKeyFx::kHasController)
            _RunKeyController(effect, now);
        mKeyEffectRuns++;
    }
    return (effect.mFlags & cVYRKeyFx::kOverride) != 0;
}

// ---- Control codes

void cVYRPlayerDriveControl::_SetControl(Uint32 code, bool on)
{
    if (_IsUsable())
        mpDriven->SetControl(code, on);
}

bool cVYRPlayerDriveControl::OnControlDown(Uint32 code)
{
    if (code == kDriveAimControl || code >= kNoControl)
        return false;
    for (size_t i = 0; i < std::size(kDrivePanelButtonCodes); ++i)
        if (code == kDrivePanelButtonCodes[i])
            _ShowPanelButtonPressed(i, true);
    switch (code)
    {
        case 4:
            mbControl4Latch = !mbControl4Latch;
            _SetControl(4, mbControl4Latch);
            break;
        // Sets the control for as long as the key is held and also flips a toggle in the record.
        // The release clears the control but leaves the toggle.
        case 9:
            _SetControl(9, true);
            if (cVYRAutomatonControlledState* record = _DriveRecord(); record && _IsUsable())
                record->mToggle = record->mToggle ? 0 : 1;
            break;
        case 10:
            mbControl10Latch = !mbControl10Latch;
            _SetControl(10, mbControl10Latch);
            break;
        default:
            _SetControl(code, true);
            break;
    }
    // Skipped for an automaton that is wrecked or going, so a press then starts no sound.
    if (const Sint32 channel = DriveAudioEvent(code); channel >= 0 && _IsUsable())
        VYRStartAudioEvent(static_cast<Uint32>(channel));
    return true;
}

bool cVYRPlayerDriveControl::OnControlUp(Uint32 code)
{
    if (code == kDriveAimControl || code >= kNoControl)
        return false;
    for (size_t i = 0; i < std::size(kDrivePanelButtonCodes); ++i)
        if (code == kDrivePanelButtonCodes[i])
            _ShowPanelButtonPressed(i, false);
    // The latching codes change on the press only.
    if (code != 4 && code != 10)
        _SetControl(code, false);
    if (const Sint32 channel = DriveAudioEvent(code); channel >= 0 && _IsUsable())
        VYRStopAudioEvent(static_cast<Uint32>(channel));
    return true;
}

bool cVYRPlayerDriveControl::IsPanelButtonPressed(Uint32 code) const
{
    for (size_t i = 0; i < std::size(kDrivePanelButtonCodes); ++i)
        if (code == kDrivePanelButtonCodes[i])
            return mbPanelPressed[i];
    return false;
}

// ---- Mouse

bool cVYRPlayerDriveControl::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    // While picking, the click takes over the automaton under the pointer. It comes before the
    // piece under it: every road has paths, so a car on a road could not be taken otherwise.
    if (!mpDriven)
        if (const cKWRefPtr<cIVYRAutomaton> automaton = _PickDrivable(x, y))
        {
            TakeControl(automaton.get());
            return true;
        }
    if (_ClickNetworkPiece(x, y))
        return true;
    // Reached only if the click hit no piece with paths, so marking a piece does not also fire.
    if (_IsUsable() && !_IsInputSuspended() && DriveInGroup(mpDriven.get(), kDriveFiringGroup))
        _SetControl(7, true);
    return true;
}

cKWRefPtr<cIVYRAutomaton> cVYRPlayerDriveControl::_PickDrivable(Sint32 x, Sint32 y) const
{
    cKWRefPtr<cIVYROccupant> hit;
    cKWRefPtr<cIVYRAutomaton> automaton;
    cIVYRView3DWin* view = GetView();
    // Pedestrians, aircraft and watercraft can be hit too, as the filter allows. A hit that is no
    // automaton leaves the result null, as does a miss.
    if (view && view->PickOccupant(x, y, mpDrivable.get(), hit.AsOutParam()) && hit)
        KWQuery(hit.get(), kVYRAutomatonIID, automaton.AsOutParam());
    return automaton;
}

bool cVYRPlayerDriveControl::_ClickNetworkPiece(Sint32 x, Sint32 y)
{
    cIVYRView3DWin* view = GetView();
    const cIVYRCity* city = VYRGetCity();
    auto* map = city ? static_cast<cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr;
    cKWRefPtr<cIVYROccupant> hit;
    if (!view || !map || !view->PickOccupant(x, y, mpNetworkPieces.get(), hit.AsOutParam()) || !hit)
        return false;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (!KWQuery(hit.get(), kVYRNetworkOccupantIID, piece.AsOutParam()) || !piece)
        return false;
    // The map holds paths for the piece when one of its edges lists any.
    bool paths = false;
    std::vector<Uint32> ids;
    Uint16 selected = 0;
    // Stops at the first edge with entries. Only the count matters here; the ids and the selection
    // are not used.
    for (Uint32 edge = 0; edge < 4 && !paths; ++edge)
        paths = map->GetDirectionEntries(piece.get(), edge, ids, selected) > 0;
    if (!paths)
        return false;
    Float32 position[3];
    hit->GetPosition(position);
    VYRPlaySoundAt(kDriveClickSound, position);
    // Writes the piece's cell straight into the overlay, which lights it more until the button is
    // let go.
    if (mpOverlay)
        piece->GetCell(mpOverlay->mClickedCell[0], mpOverlay->mClickedCell[1]);
    return true;
}

bool cVYRPlayerDriveControl::OnMouseUp(Sint32, Sint32, Uint32)
{
    // A cell of -1, -1 stands for none. The mark is cleared even while input is suspended.
    if (mpOverlay)
        mpOverlay->mClickedCell[0] = mpOverlay->mClickedCell[1] = -1;
    // Sent without the group test of the press, so code 7 is cleared whatever the press did.
    if (_IsUsable() && !_IsInputSuspended())
        _SetControl(7, false);
    return true;
}

bool cVYRPlayerDriveControl::OnRightMouseDown(Sint32, Sint32, Uint32)
{
    if (_IsUsable() && !_IsInputSuspended())
        _SetControl(kDriveAimControl, true);
    return true;
}

bool cVYRPlayerDriveControl::OnRightMouseUp(Sint32, Sint32, Uint32)
{
    if (_IsUsable() && !_IsInputSuspended())
        _SetControl(kDriveAimControl, false);
    return true;
}

bool cVYRPlayerDriveControl::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    // Stays at -1, -1 when the pointer is not over the world, so the overlay lights no cell as
    // hovered.
    Sint32 cell[2] = {-1, -1};
    Float32 point[3] = {};
    cIVYRView3DWin* view = GetView();
    cIVYRCity* city = VYRGetCity();
    if (view && city && view->PickWorldPoint(x, y, point, 0))
        city->WorldToCell(point[0], point[2], cell[0], cell[1]);
    if (mpOverlay)
    {
        mpOverlay->mHoveredCell[0] = cell[0];
        mpOverlay->mHoveredCell[1] = cell[1];
    }
    // While driving, the pointer goes to the controlled state and the hover is left alone. Only
    // while picking is the automaton under it looked for.
    if (_IsUsable())
    {
        if (cVYRAutomatonControlledState* record = _DriveRecord())
        {
            record->mMouse[0] = x;
            record->mMouse[1] = y;
        }
        return true;
    }
    if (cKWRefPtr<cIVYRAutomaton> automaton = _PickDrivable(x, y))
        mpHover = automaton;
    else
        _ClearHover();
    return true;
}

void cVYRPlayerDriveControl::GetHoveredCell(Sint32 (&cell)[2]) const
{
    cell[0] = mpOverlay ? mpOverlay->mHoveredCell[0] : -1;
    cell[1] = mpOverlay ? mpOverlay->mHoveredCell[1] : -1;
}

void cVYRPlayerDriveControl::GetClickedCell(Sint32 (&cell)[2]) const
{
    cell[0] = mpOverlay ? mpOverlay->mClickedCell[0] : -1;
    cell[1] = mpOverlay ? mpOverlay->mClickedCell[1] : -1;
}

// ---- Messages and the tick

bool cVYRPlayerDriveControl::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageAnimationTick:
            // The elapsed time travels as the raw bits of a float in an integer field. A plain
            // conversion would turn those bits into a huge, wrong number.
            Tick(std::bit_cast<Float32>(message->GetData3()));
            break;
        case kVYRMessageAutomataEvent:
        {
            auto* sender = message->GetDataAs<cIVYRAutomaton>(1);
            const Uint32 event = message->GetData2();
            // Events of an automaton driven earlier are ignored, as are all while picking, when
            // mpDriven is null.
            if (!sender || sender != mpDriven.get())
                break;
            if (event == kDriveEventRemoved)
            {
                // Released first, so EndDrive finds no automaton and does not dismiss one that is
                // already being removed.
                ReleaseControl();
                EndDrive();
            }
            else if (event == kDriveEventWrecked)
            {
                VYRStopAudioEvent(0);
                if (mpMarkers && mMarkerHandle != 0)
                    mpMarkers->FlagMarkerForRemoval(mMarkerHandle);
                // The drive does not end at once. Tick counts from 0 up to kEndDelayMs and then
                // calls EndDrive.
                mbEndTimerRunning = true;
                mEndTimerMs = 0.0f;
            }
            // The sound stops only if no other controlled state is left on the automaton; leaving
            // one of two keeps it going.
            if (event == kDriveEventStateLeft && message->GetData3() == kVYRStateControlled &&
                !sender->FindState(kVYRStateControlled))
                VYRStopAudioEvent(0);
            break;
        }
        case kVYRCommandMinimizeDrivingPanel:
            MinimizeDrivingPanel();
            break;
        case kVYRCommandMaximizeDrivingPanel:
            MaximizeDrivingPanel();
            break;
        case kVYRCommandToggleDrivingPanel:
            ToggleDrivingPanel();
            break;
        case kDriveMessageZoomChange:
            UpdateZoomButtons();
            break;
        default:
            break;
    }
    return true;
}

void cVYRPlayerDriveControl::_SetCursorFor(const cVYRAutomatonControlledState* record)
{
    // An on-time of -1 means the control is off. An aim cursor of 0 means the automaton has none,
    // so the standard one stays.
    const bool aiming = record->mControls[kDriveAimControl].mOnTime != -1.0f && record->mAimCursor;
    const Uint32 cursor = aiming ? record->mAimCursor : kStandardCursorID;
    // Tick comes here every time, so the cursor is set only when it differs.
    if (cursor != GetCursorID())
        SetCursor(cursor);
}

void cVYRPlayerDriveControl::Tick(Float32 elapsedMs)
{
    if (!mHeldWhileSuspended.empty() && !_IsInputSuspended())
    {
        // Taken out of the member before the replay, since OnKeyDown adds to that set if input is
        // suspended again. The flags of 0 make each key count as a first press.
        const std::set<Uint32> held = std::move(mHeldWhileSuspended);
        mHeldWhileSuspended.clear();
        for (Uint32 key : held)
            OnKeyDown(key, 0);
    }
    if (_IsUsable())
    {
        if (const cVYRAutomatonControlledState* record = _DriveRecord())
        {
            _SetCursorFor(record);
            if (mPanel.IsBuilt())
            {
                UpdateDrivingPanel();
                if (cIVYRView3DWin* view = GetView())
                    view->UpdateDrivingAid();
            }
            // Speed as a share of the top speed, with the sign dropped so that reversing counts
            // alike: 0.021 against 0.042 gives 0.5.
            mAudioParameters[0] =
                mMaxSpeed > 0.0f ? std::fabs(mpDriven->GetSpeed()) / mMaxSpeed : 0.0f;
            const Float32 value = std::fabs(record->mThrottle[0]);
            const Float32 low = record->mThrottle[1];
            const Float32 high = record->mThrottle[2];
            // Places the throttle between the record's low and high values: 0.6 between 0.2 and
            // 1.0 gives 0.5. When high is not above low, it is the share of high instead, which
            // avoids dividing by zero. Written as a negation, the test also catches a NaN.
            if (!(high > 0.0f))
                mAudioParameters[1] = 0.0f;
            else if (high > low)
                mAudioParameters[1] = (value - low) / (high - low);
            else
                mAudioParameters[1] = value / high;
            VYRSetAudioParameter(0, mAudioParameters[0]);
            VYRSetAudioParameter(1, mAudioParameters[1]);
        }
    }
    if (mbEndTimerRunning)
    {
        // A NaN, infinite or negative time is not added, as one NaN would keep the sum from ever
        // reaching the delay.
        if (std::isfinite(elapsedMs) && elapsedMs > 0.0f)
            mEndTimerMs += elapsedMs;
        if (mEndTimerMs >= kEndDelayMs)
        {
            // Cleared before ending, so the next tick cannot end the drive a second time.
            mbEndTimerRunning = false;
            EndDrive();
        }
    }
}
