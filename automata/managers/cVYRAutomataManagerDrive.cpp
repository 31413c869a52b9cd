/*
 * Handles the automata managers' cheat words, moves the camera after a followed automaton and
 * starts and stops the drive mode. The path display, the drive controller and the camera's follow
 * history are static, so the manager instances share them. RegisterCheatCodes and
 * UnregisterCheatCodes count their calls, and the first and last do the shared setup and teardown.
 * A cheat message reaches ProcessCheatCode, which may show or hide the path display, switch
 * shadows or call StartDriveMode. SetFollowedAutomaton seeds the follow state, which
 * UpdateFollowCamera then carries from one step to the next.
 */
#include "automata/managers/cVYRAutomataManager.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/cIVYRCitySituationManager.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "automata/paths/cVYRPathDisplay.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cIVYRViewCamera.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXCommandLine.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

constexpr Uint32 kDriveControllerCID = kVYRPlayerDriveControlCID;
constexpr Uint32 kDriveToolMode = 2;
// The top of the Uint8 range, so no newcomer can outrank the driven automaton when
// EvictForPriority looks for a victim.
constexpr Uint8 kDrivenPriority = 255;
// An automaton with this flag stays followed, but UpdateFollowCamera leaves the camera alone while
// it is set.
constexpr Uint32 kFollowIgnoredFlag = 0x8000000;
constexpr Uint32 kFollowZoomedIn = 4;

// The id comes back as the first data value of the cheat message; the word is what gets registered
// for it.
struct sManagerCheat
{
    Uint32 id;
    const char* word;
};
constexpr Uint32 kCheatMarkRoute = 0xe97fcbc8;
constexpr Uint32 kCheatVeilRoute = 0xe97fcbc9;
constexpr Uint32 kCheatDrive = 0x0b70c96d;
constexpr Uint32 kCheatDispatch = 0x6bb354c7;
constexpr Uint32 kCheatShadows = 0xcc478b79;
// Registered in this order.
constexpr sManagerCheat kManagerCheats[] = {
    {kCheatMarkRoute, "MarkRoute"}, {kCheatVeilRoute, "VeilRoute"}, {kCheatDrive, "uflyaway"},
    {kCheatDispatch, "NoPTQ"},      {kCheatShadows, "Wraith"},
};

// How far the camera leads the automaton, as a part of the screen, by zoom level.
constexpr Float32 kFollowLead[6] = {1.0f / 12.0f, 1.0f / 12.0f, 1.0f / 12.0f,
                                    0.1f,         0.125f,       1.0f / 6.0f};
// Share of the gap between the camera target and the wanted ground point that goes into the camera
// velocity.
constexpr Float32 kFollowPull = 0.825f;
constexpr Float32 kFollowBlendPerSecond = 2.5f;
// Compared with a component of a unit vector, so motion within about 14 degrees of one screen axis
// counts as no motion along the other.
constexpr Float32 kFollowTurn = 0.25f;
constexpr Uint32 kEdgeUp = 0x1;
constexpr Uint32 kEdgeRight = 0x2;
constexpr Uint32 kEdgeDown = 0x4;
constexpr Uint32 kEdgeLeft = 0x8;

cIVYRViewCamera* ManagerCamera()
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return view ? view->GetCamera() : nullptr;
}

// The drive mode behind the controller the class director made; null for any other control.
cVYRPlayerDriveControl* DriveControlOf(cIKWUnknown* controller)
{
    // QueryInterface adds a reference that is dropped at once, so the result is borrowed and is
    // good just as long as the caller's controller is held. The id check has to come before the
    // downcast, because other controls answer to the same interface.
    cVYRViewInputControl* control = nullptr;
    if (!controller ||
        !controller->QueryInterface(kVYRViewInputControlIID, reinterpret_cast<void**>(&control)))
        return nullptr;
    control->Release();
    return control->GetId() == kVYRPlayerDriveControlCID
               ? static_cast<cVYRPlayerDriveControl*>(control)
               : nullptr;
}

cIVYRAutomataManager* ManagerVehicles()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRAutomataManager*>(city->GetVehicleManager()) : nullptr;
}

// Decimal digits at the start of the text; 0 when it does not start with one.
Sint32 CheatNumber(const char* text)
{
    // The sum is 64 bits wide so that the clamp sees the true value: 2147483647 * 10 + 9 still
    // fits, and the result then stays at 2147483647 however many digits follow.
    Sint64 value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        value = std::min<Sint64>(value * 10 + (*text - '0'), std::numeric_limits<Sint32>::max());
    return static_cast<Sint32>(value);
}

} // namespace

Uint32 cVYRAutomataManager::sFollowEdgeFlags = 0;
Float32 cVYRAutomataManager::sFollowVelocity[3] = {};
Float32 cVYRAutomataManager::sFollowLastPosition[3] = {};
// Holds the reference from GetClassObject until StopDriveMode; non-null means that drive mode is
// on.
cIKWUnknown* cVYRAutomataManager::sDriveController = nullptr;
cVYRPathDisplay* cVYRAutomataManager::sPathDisplay = nullptr;

// ---- Cheat codes

void cVYRAutomataManager::RegisterCheatCodes()
{
    // Later instances just raise the count, so the words are registered once and the tuning is not
    // reloaded under a running manager.
    if (sInstanceCount++ != 0)
        return;
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    const cIVYRApp* app = VYRGetCachedApp();
    if (cheats && app && app->GetDeveloperFlag())
        for (const sManagerCheat& cheat : kManagerCheats)
            cheats->RegisterCheatCode(cheat.id, cPXString(cheat.word));
    // Starts from the defaults so that a value LoadTuning does not set is not left over from an
    // earlier load.
    sTuning = sVYRAutomataTuning();
    LoadTuning();
}

void cVYRAutomataManager::UnregisterCheatCodes()
{
    // The zero test keeps an unmatched call from wrapping the count; otherwise the last instance
    // out does the teardown.
    if (sInstanceCount == 0 || --sInstanceCount != 0)
        return;
    // Drops the reference on the followed automaton, which would otherwise outlive the managers.
    SetFollowedAutomaton(nullptr);
    if (sPathDisplay)
    {
        sPathDisplay->ClearPrepared();
        sPathDisplay->Release();
        sPathDisplay = nullptr;
    }
    if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
        for (const sManagerCheat& cheat : kManagerCheats)
            cheats->UnregisterCheatCode(cheat.id);
    // Puts the shared switches back, so the next first instance does not inherit a pause, a speed
    // or hidden shadows.
    sFollowCameraUpdating = false;
    sSpeedFactor = 1.0f;
    sSimulationPaused = false;
    sAutomataShadows = true;
    sTuning = sVYRAutomataTuning();
}

bool cVYRAutomataManager::ProcessCheatCode(cIKWMessage* notification)
{
    if (!notification || notification->GetType() != kVYRMessageCheatCode)
        return false;
    const Uint32 code = notification->GetData1();
    // Codes outside the table return false before the text is parsed. A listed code returns true
    // even when its case does nothing.
    if (std::none_of(std::begin(kManagerCheats), std::end(kManagerCheats),
                     [code](const sManagerCheat& cheat) { return cheat.id == code; }))
        return false;
    const cIKWString* text = notification->GetDataAs<cIKWString>(2);
    const cPXCommandLine words(text ? text->ToChar() : "");
    // Argument 0 is the cheat word itself, so two arguments mean that something was typed after
    // it.
    const bool hasArgument = words.GetArgumentCount() >= 2;
    const char* argument = hasArgument ? words.GetArgument(1).c_str() : "";
    switch (code)
    {
        case kCheatMarkRoute:
            // Created on first use and kept, so repeating the word changes the filter without
            // adding a second object to the camera. The AddRef here is matched by the Release in
            // the veil case or in UnregisterCheatCodes.
            if (!sPathDisplay)
            {
                sPathDisplay = new cVYRPathDisplay();
                sPathDisplay->AddRef();
                sPathDisplay->PrepareDrawState();
                sPathDisplay->SetDrawFlag(true);
                if (cIVYRViewCamera* camera = ManagerCamera())
                    camera->AddDrawnObject(sPathDisplay, 5, 1000);
            }
            // With an argument of 12 the display filters on number 12; with text such as "abc"
            // CheatNumber gives 0; without an argument the filter is opened to all numbers.
            sPathDisplay->SetNumberFilter(hasArgument ? CheatNumber(argument)
                                                      : cVYRPathDisplay::kAllNumbers);
            break;
        case kCheatVeilRoute:
            if (sPathDisplay)
            {
                // Taken off the camera before the release, so the camera is not left drawing an
                // object this class has given up.
                if (cIVYRViewCamera* camera = ManagerCamera())
                    camera->RemoveDrawnObject(sPathDisplay);
                sPathDisplay->ClearPrepared();
                sPathDisplay->Release();
                sPathDisplay = nullptr;
            }
            break;
        case kCheatDrive:
            // The word alone, or with any argument but "reset", starts drive mode with no
            // automaton, which leads to picking one.
            if (std::strcmp(argument, "reset") == 0)
            {
                // Forgets which situations have already run.
                if (auto* situations = VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(
                        kVYRSubsystemCitySituationManager))
                    situations->ResetSuccessCounts();
            }
            else
                StartDriveMode(nullptr, 0);
            break;
        case kCheatDispatch:
            // The dispatch manager keeps no dispatch table to take entry 4 from.
            break;
        case kCheatShadows:
            // Anything but "off" turns shadows on, including no argument.
            sAutomataShadows = std::strcmp(argument, "off") != 0;
            break;
    }
    return true;
}

// ---- Follow camera

void cVYRAutomataManager::SetFollowedAutomaton(cIVYRAutomaton* automaton)
{
    // Also protects the reference: the old automaton is released before the new one is retained,
    // which for the same object could destroy it.
    if (automaton == sFollowedAutomaton)
        return;
    if (sFollowedAutomaton)
        sFollowedAutomaton->Release();
    sFollowedAutomaton = automaton;
    if (!automaton)
        return;
    automaton->AddRef();
    cIVYRViewCamera* camera = ManagerCamera();
    if (!camera)
        return;
    sFollowCameraUpdating = true;
    // No option zooms onto followed automata, so the camera keeps its zoom.
    (void)kFollowZoomedIn;
    // Makes the first step see no movement. Without it the velocity would be measured from
    // wherever the previously followed automaton was last seen.
    automaton->GetPosition(sFollowLastPosition);
    camera->SetTarget(sFollowLastPosition);
    std::fill(std::begin(sFollowVelocity), std::end(sFollowVelocity), 0.0f);
    sFollowEdgeFlags = 0;
    // One step of 0.1 seconds right away, which moves the velocity a quarter of the way from zero
    // towards the wanted one.
    UpdateFollowCamera(100);
    // Needed as well as the resets inside UpdateFollowCamera, which can return before it touches
    // the flag.
    sFollowCameraUpdating = false;
}

void cVYRAutomataManager::UpdateFollowCamera(Uint32 milliseconds)
{
    const Float32 dt = static_cast<Float32>(milliseconds) * 0.001f;
    cIVYRViewCamera* camera = ManagerCamera();
    // A step of no time would make the velocity a NaN for good.
    if (!sFollowedAutomaton || sFollowedAutomaton->TestFlag(kFollowIgnoredFlag) || !camera ||
        !(dt > 0.0f))
        return;
    sFollowCameraUpdating = true;
    Float32 p[3];
    Float32 heading[3];
    sFollowedAutomaton->GetPosition(p);
    sFollowedAutomaton->GetDirection(heading);
    Float32 v[3];
    Float32 ahead[3];
    for (int i = 0; i < 3; ++i)
    {
        // Velocity in units per second: 2 units moved in a step of 100 ms give 20.
        v[i] = (p[i] - sFollowLastPosition[i]) / dt;
        ahead[i] = p[i] + heading[i];
    }
    cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    const bool onTerrain = terrain && terrain->IsInside(p[0], p[2]);
    // Ground height below the automaton: terrain or water surface, whichever is higher, sea level
    // outside the terrain, and the automaton's own height when there is no terrain.
    Float32 height = p[1];
    if (onTerrain)
        height = std::max(terrain->GetAltitude(p[0], p[2]),
                          terrain->GetWaterSurfaceAltitude(p[0], p[2]));
    else if (terrain)
        height = terrain->GetSeaLevel();
    const Float32 ground[3] = {p[0], height, p[2]};
    Float32 sp[2];
    Float32 sa[2];
    Float32 sg[2];
    // Without all three screen points no direction can be worked out, so the camera stays as it is
    // for this step.
    if (!camera->ProjectToScreen(p, sp) || !camera->ProjectToScreen(ahead, sa) ||
        !camera->ProjectToScreen(ground, sg))
    {
        sFollowCameraUpdating = false;
        return;
    }
    // Against the automaton's motion on the screen.
    Float32 d[2] = {sp[0] - sa[0], sp[1] - sa[1]};
    const Float32 length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    // A length of zero leaves both components at zero; the tests below then all fail and the
    // previous edges stay in use.
    if (length > 0.0f)
    {
        d[0] /= length;
        d[1] /= length;
    }
    // The vector points backwards, so a positive x means that the automaton heads left on the
    // screen and the aim point moves left of it.
    bool left = d[0] > kFollowTurn;
    bool right = d[0] < -kFollowTurn;
    bool up = d[1] < -kFollowTurn;
    bool down = d[1] > kFollowTurn;
    // Each axis falls back on its own last edge when the motion along it is too weak, which keeps
    // the camera from swinging when a heading wavers around the threshold.
    if (!left && !right)
    {
        left = (sFollowEdgeFlags & kEdgeLeft) != 0;
        right = (sFollowEdgeFlags & kEdgeRight) != 0;
    }
    if (!up && !down)
    {
        up = (sFollowEdgeFlags & kEdgeUp) != 0;
        down = (sFollowEdgeFlags & kEdgeDown) != 0;
    }
    sFollowEdgeFlags = 0;
    Sint32 width = 0;
    Sint32 screenHeight = 0;
    camera->GetScreenSize(width, screenHeight);
    // Zoom levels above 5 use the last entry, so the index stays inside the table. At zoom 0 a
    // screen 1200 wide gives a lead of 100.
    const Float32 lead = kFollowLead[std::min<Uint32>(camera->GetZoomLevel(), 5)];
    const Float32 leadX = std::round(static_cast<Float32>(width) * lead);
    const Float32 leadY = std::round(static_cast<Float32>(screenHeight) * lead);
    Float32 t[2] = {sp[0], sp[1]};
    if (left)
    {
        t[0] -= leadX;
        sFollowEdgeFlags |= kEdgeLeft;
    }
    else if (right)
    {
        t[0] += leadX;
        sFollowEdgeFlags |= kEdgeRight;
    }
    if (up)
    {
        t[1] -= leadY;
        // Keeps the ground under a raised automaton on the screen.
        if (onTerrain)
            t[1] += std::min(2.0f * leadY, std::round(std::fabs(sg[1] - sp[1])));
        sFollowEdgeFlags |= kEdgeUp;
    }
    else if (down)
    {
        t[1] += leadY;
        sFollowEdgeFlags |= kEdgeDown;
    }
    Float32 w[3];
    if (!camera->GetGroundPoint(t, w))
    {
        sFollowCameraUpdating = false;
        return;
    }
    Float32 c[3];
    camera->GetTarget(c);
    // Ties the smoothing to elapsed time: 0.1 s blends in 0.25 of the wanted velocity, and from
    // 0.4 s on the old velocity is replaced entirely.
    const Float32 blend = std::clamp(dt * kFollowBlendPerSecond, 0.0f, 1.0f);
    Float32 next[3];
    for (int i = 0; i < 3; ++i)
    {
        // The automaton's own velocity is added so that the camera keeps pace as well as closing
        // the gap. A gap of 10 and a speed of 20 give 28.25; from rest with a blend of 0.25 the
        // velocity becomes 7.0625, which moves the target 0.70625 in 0.1 s.
        const Float32 desired = kFollowPull * (w[i] - c[i]) + v[i];
        sFollowVelocity[i] = sFollowVelocity[i] * (1.0f - blend) + desired * blend;
        sFollowLastPosition[i] = p[i];
        next[i] = c[i] + sFollowVelocity[i] * dt;
    }
    camera->SetTarget(next);
    camera->SetVelocity(sFollowVelocity);
    sFollowCameraUpdating = false;
}

// ---- Drive mode

void cVYRAutomataManager::StartDriveMode(cIVYRAutomaton* automaton, Uint32 mode)
{
    cIKWCOM* com = KWGetCOM();
    // A held controller makes this a no-op, so a second start neither leaks the first controller
    // nor pushes another tool.
    if (sDriveController || !com ||
        !com->GetClassObject(kDriveControllerCID, kKWUnknownIID,
                             reinterpret_cast<void**>(&sDriveController)) ||
        !sDriveController)
    {
        return;
    }
    cVYRPlayerDriveControl* control = DriveControlOf(sDriveController);
    cKWRefPtr<cVYRViewInputControl> input;
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin();
        view && sDriveController->QueryInterface(kVYRViewInputControlIID, input.AsPPVoid()) &&
        input)
        view->PushInputControl(input.get(), kDriveToolMode);
    // The priority is set before the limit changes, because SetMaxAutomata spares priority 255
    // when it withdraws automata over the limit. With no automaton the limit stays as it is and
    // the control starts picking.
    if (automaton)
    {
        automaton->SetPriority(kDrivenPriority);
        if (cIVYRAutomataManager* vehicles = ManagerVehicles())
            vehicles->SetMaxAutomata(static_cast<Sint32>(sTuning.driveVehicleLimit));
        if (control)
            control->TakeControl(automaton);
    }
    else if (control)
        control->StartPicking();
    // The drive controller takes no mode.
    (void)mode;
}

void cVYRAutomataManager::StopDriveMode()
{
    // Restores the normal limit even when no controller is held.
    if (cIVYRAutomataManager* vehicles = ManagerVehicles())
        vehicles->SetMaxAutomata(static_cast<Sint32>(sTuning.vehicleLimit));
    // Clearing the pointer is what lets StartDriveMode run again.
    if (sDriveController)
    {
        sDriveController->Release();
        sDriveController = nullptr;
    }
}

cIVYRAutomaton* cVYRAutomataManager::DrivenAutomaton()
{
    // Null when drive mode is off or the controller is another kind of control. No reference is
    // added here for the caller.
    const cVYRPlayerDriveControl* control = DriveControlOf(sDriveController);
    return control ? control->GetDrivenAutomaton() : nullptr;
}

cVYRPlayerDriveControl* cVYRAutomataManager::DriveControl()
{
    return DriveControlOf(sDriveController);
}

bool cVYRAutomataManager::IsDriveToolActive() const
{
    // Asks for the view's current control, so a held drive controller is not enough if another
    // tool is on top.
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return VYRCurrentInputControlId(view) == kDriveControllerCID;
}
