#include "app/cIVYRAnimationTickManager.h"
#include "audio/game/cIVYRAudioRUDUEventSystem.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/cIVYRCitySituationManager.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/drive/cVYRPathOverlay.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWSystemService.h"
#include "gameui/minimap/cIVYRWinMiniMap.h"
#include "gameui/panels/cVYRWinImageGauge.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/automata/AircraftStandIns.h"
#include "tests/automata/AirplaneStandIns.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/CitySituationManagerDefaults.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/StandIn.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "tests/networks/TestCityView.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/WinMgrServiceStandIn.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinMsg.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kDriveGroup = 0x5001;
constexpr Uint32 kKeyThrottle = 0x57;
constexpr Uint32 kKeyLatch = 0x4c;
constexpr Uint32 kKeyAim = 0x41;
constexpr Uint32 kKeyOneShot = 0x31;
constexpr Uint32 kKeyToggle = 0x32;
constexpr Uint32 kKeyOverride = 0x33;
// Left out of the key table that SetUp fills, so the control finds no code for it and lets the key
// pass.
constexpr Uint32 kKeyUnmapped = 0x5a;

// An automaton whose speed and occupant type are plain fields a test can set at will. The type
// starts at 0, which the drive does not accept as a pick, so tests that click on it or hover over
// it set a real type first.
class cDrivenKind : public cVYRAutomatonBase
{
public:
    cDrivenKind() : cVYRAutomatonBase(0, {}) {}
    // The group ties the automaton to its drive parameters and key effects: with kDriveGroup set,
    // taking control finds the MaxSpeed and effects that SetUp puts on that group.
    void UseGroup(Uint32 group) { mGroupId = group; }
    Float32 GetSpeed() const override { return speed; }
    Uint32 GetOccupantType() const override { return type; }
    Float32 speed = 0.0f;
    Uint32 type = 0;
};

// Counts the calls besides keeping the paused state, so a test can tell one pause and one resume
// from several that happen to end in the same state.
class cDriveSimulator : public cFakeSimulator
{
public:
    void Pause() override
    {
        paused = true;
        ++pauses;
    }
    void Unpause() override
    {
        paused = false;
        ++resumes;
    }
    int pauses = 0;
    int resumes = 0;
};

// Keeps the messages it is sent: type and the three data words.
class cDriveCallbackTarget : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is fixed because the targets live on the stack. Holding a reference does not keep
    // one alive, so the control must drop its pointer before the test's scope ends.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Index 0 is the message type and indices 1 to 3 are the data words, so received[0][2] is
        // the second data word of the first message.
        received.push_back(
            {message->GetType(), message->GetData1(), message->GetData2(), message->GetData3()});
        return true;
    }
    std::vector<std::array<Uint32, 4>> received;
};

// Builds the animation tick that stands for one frame. Nothing in the control advances by real
// time here; timers, sounds and the panel move when a test sends one of these.
cKWRefPtr<cIKWMessage> DriveTick(Float32 milliseconds)
{
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAnimationTick);
    // The elapsed time travels as the bit pattern of the float, not as a rounded number: 16.0f
    // goes in as 0x41800000. A plain conversion to Uint32 would store 16, which reads back as a
    // float close to zero.
    message->SetData(3, std::bit_cast<Uint32>(milliseconds));
    return cKWRefPtr<cIKWMessage>(message.get());
}

// The test city view with a window of 800 by 600 for the drive's panels, which notes what the
// drive asks of its driving layout and aid.
class cDriveCityView final : public cTestCityView
{
public:
    // The panel positions expected further down are worked out from this size, so a change here
    // changes them too.
    cDriveCityView() { window->SetArea(0, 0, 800, 600); }
    cIKWWin* GetWindow() override { return window.get(); }
    bool CanZoomIn() const override { return zoomIn; }
    bool CanZoomOut() const override { return zoomOut; }
    void SetControlPanelHidden(bool hidden) override
    {
        // Layout and aid calls go into the same list, so a test can check their order relative to
        // each other as well as their number.
        steps.push_back(hidden ? "layout on" : "layout off");
    }
    void OpenDrivingAid(Uint32 layout) override
    {
        // The layout id is logged in decimal, so 0x502 appears as "aid 1282".
        steps.push_back("aid " + std::to_string(layout));
        // Calling an empty std::function throws, so the hook runs only when a test has set one.
        if (onAid)
            onAid();
    }
    void CloseDrivingAid() override { steps.push_back("aid closed"); }
    void UpdateDrivingAid() override { ++aidUpdates; }
    // The pointed occupant, or the one behind it, that the drive's filter takes first.
    bool PickOccupant(Sint32, Sint32, cIVYROccupantFilter* filter, cIVYROccupant** out) override
    {
        *out = nullptr;
        // The pointed occupant is offered first and the one behind it second, and a null filter
        // accepts either. With a car in front of a road piece, a filter for automata gets the car,
        // while a filter for network pieces skips it and gets the road.
        for (cIVYROccupant* occupant : {pointed, behind})
            if (occupant && (!filter || filter->IsOccupantIncluded(occupant)))
            {
                *out = occupant;
                // The caller receives its own reference and has to release it.
                occupant->AddRef();
                return true;
            }
        // Reached with out still null, so a failed pick cannot leave an old pointer with the
        // caller.
        return false;
    }
    // Plain pointers without a reference. A test that points them at its own local object resets
    // them before that object goes.
    cIVYROccupant* pointed = nullptr;
    cIVYROccupant* behind = nullptr;
    // What opening the aid does besides, as the aid's windows do as they are made.
    std::function<void()> onAid;
    // The two defaults differ so that a check of the zoom buttons can tell one from the other.
    bool zoomIn = true;
    bool zoomOut = false;
    std::vector<std::string> steps;
    int aidUpdates = 0;
};

// The shared fixture: a city with script, simulator, vehicle and effects subsystems, one occupant
// group with drive parameters, one automaton in that group and the control under test. Nothing is
// driven when a test starts; each calls TakeControl or clicks to begin.
class cPlayerDrive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scope.city->extra[kVYRSubsystemAutomataScriptSystem] = scripts.get();
        scope.city->extra[kVYRSubsystemSimulator] = &simulator;
        scope.city->extra[kVYRSubsystemVehicleManager] = vehicles.get();
        scope.city->extra[kVYRSubsystemEffectsManager] = &effects;
        // Comes after the entries above. A test that later adds the situation manager or the
        // network map calls this again so that the change is picked up.
        CacheCitySubsystems();
        group = scripts->CreateOccupantGroup(cPXString("driven"), kDriveGroup, true);
        group->mPlayerDrive = std::make_unique<cVYRPlayerDriveParams>();
        // The scale for the speed sound and the speed dial. An automaton at 0.02 is therefore at
        // half of it.
        group->mPlayerDrive->MaxSpeed = 0.04f;
        // Three codes cover the three behaviours: 5 runs once per press, 6 has neither the
        // one-shot nor the hold flag and so toggles, and 11 holds and overrides its code.
        AddEffect(5, cVYRKeyFx::kOneShot | cVYRKeyFx::kHasEffect);
        AddEffect(6, cVYRKeyFx::kHasEffect);
        AddEffect(11, cVYRKeyFx::kOverride | cVYRKeyFx::kHold | cVYRKeyFx::kHasEffect);
        // Pairs of key and control code. Code 8 is given a key on purpose of testing that the
        // keyboard cannot drive it.
        const std::pair<Uint32, Uint32> keys[] = {{kKeyThrottle, 0}, {kKeyLatch, 4},
                                                  {kKeyAim, 8},      {kKeyOneShot, 5},
                                                  {kKeyToggle, 6},   {kKeyOverride, 11}};
        for (const auto& [key, code] : keys)
            scripts->SetDriveKey(key, code);
        automaton->UseGroup(kDriveGroup);
        // The window is set before Init and before any drive, as taking control already asks the
        // view for its zoom range and driving layout.
        control->SetCursorWindow(&view);
        control->Init();
    }
    void TearDown() override
    {
        // Some tests have shut the control down themselves by now, so this can be a second
        // Shutdown and has to be harmless. It comes before the cache is cleared, while the
        // subsystems are still there for the control to let go of.
        control->Shutdown();
        // Ending an ordinary drive leaves the controlled state on the automaton for its fade, so
        // the states are cleared by hand before the automaton goes.
        automaton->ClearStates();
        ClearCitySubsystemCache();
    }
    // Registers an effect for a control code on the driven group. With an empty bone the effect is
    // found under its own name, otherwise under the bone's.
    void AddEffect(Uint8 code, Uint32 flags, const char* name = "spark", const char* bone = "")
    {
        cVYRKeyFx effect;
        effect.mEffect = cPXString(name);
        effect.mBone = cPXString(bone);
        effect.mFlags = flags;
        group->InsertKeyEffect(code, effect);
    }
    // The drive's record is the automaton's controlled state itself, so it is there to read once
    // control has been taken. The cast relies on that state id belonging to this one class.
    cVYRAutomatonControlledState* Record() const
    {
        return static_cast<cVYRAutomatonControlledState*>(
            automaton->FindState(kVYRStateControlled));
    }
    // A negative time means the control is off. Zero already counts as on, so a press can be
    // checked before any tick has passed. The record is used unchecked, so the automaton must have
    // its controlled state.
    bool IsOn(Uint32 code) const { return Record()->mControls[code].mOnTime >= 0.0f; }
    // A full press and release with no repeat flag, enough to flip a latch or a toggle once.
    void Press(Uint32 key)
    {
        control->OnKeyDown(key, 0);
        control->OnKeyUp(key, 0);
    }

    // Members are destroyed in reverse order, so the city declared first outlives everything below
    // it and the control declared last goes first.
    cAircraftCityScope scope;
    cKWRefPtr<cVYRAutomataScriptSystem> scripts{static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create()))};
    cKWRefPtr<cIVYRAutomataManager> vehicles{
        static_cast<cIVYRAutomataManager*>(VYRCreatePedestrianManager())};
    cDriveSimulator simulator;
    cCountingEffects effects;
    cDriveCityView view;
    // Owned by the script system, not by the fixture; valid as long as scripts keeps the group.
    cVYROccupantGroup* group = nullptr;
    cKWRefPtr<cDrivenKind> automaton{new cDrivenKind()};
    cKWRefPtr<cVYRPlayerDriveControl> control{new cVYRPlayerDriveControl()};
};

} // namespace

TEST_F(cPlayerDrive, IsTheDriveModeToTheViewAndTheFramework)
{
    EXPECT_EQ(control->GetId(), kVYRPlayerDriveControlCID);
    EXPECT_EQ(control->GetCursorID(), cVYRPlayerDriveControl::kStandardCursorID);
    EXPECT_TRUE(control->SuppressesEdgeScroll());
    for (Uint32 iid : {kKWUnknownIID, kKWMessageTargetIID, kVYRViewInputControlIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(control->QueryInterface(iid, &out)) << iid;
        // A successful query hands out a reference, which is given back here so that the control's
        // count is unchanged after the loop.
        static_cast<cIKWUnknown*>(out)->Release();
    }
}

// Code 4's latch starts on and code 10's starts off, so the first press of the latch key turns
// code 4 off. The record's own control follows the latch, not the key.
TEST_F(cPlayerDrive, TakingControlPushesTheDriveStateAndSetsTheLatches)
{
    control->TakeControl(automaton.get());
    EXPECT_EQ(control->GetDrivenAutomaton(), automaton.get());
    EXPECT_EQ(automaton->GetCurrentStateId(), kVYRStateControlled);
    EXPECT_FLOAT_EQ(control->GetMaxSpeed(), 0.04f);
    EXPECT_TRUE(control->GetControl4Latch());
    EXPECT_FALSE(control->GetControl10Latch());
    // The latch turns on the press only; two presses bring it back.
    control->OnKeyDown(kKeyLatch, 0);
    EXPECT_FALSE(control->GetControl4Latch());
    EXPECT_FALSE(IsOn(4));
    control->OnKeyUp(kKeyLatch, 0);
    EXPECT_FALSE(IsOn(4));
    Press(kKeyLatch);
    EXPECT_TRUE(control->GetControl4Latch());
    EXPECT_TRUE(IsOn(4));
}

TEST_F(cPlayerDrive, TheDriveHoldsTheViewsZoomToItsParametersUntilReleased)
{
    group->mPlayerDrive->MinZoom = 3;
    group->mPlayerDrive->StartingZoom = 4;
    control->TakeControl(automaton.get());
    // The group's zooms count from one and the view's from zero: MinZoom 3 becomes 2 and
    // StartingZoom 4 becomes 3, while the upper end stays at 5.
    EXPECT_EQ(view.zoomRanges, (std::vector<std::pair<Sint32, Sint32>>{{2, 5}}));
    EXPECT_EQ(view.zooms, std::vector<Sint32>{3});
    control->ReleaseControl();
    // Releasing adds a second range call that reopens 0 to 5. Without it the view would stay held
    // to the drive's range after the drive had ended.
    EXPECT_EQ(view.zoomRanges, (std::vector<std::pair<Sint32, Sint32>>{{2, 5}, {0, 5}}));
}

// Follows input down to the automaton's record. The return value says whether the input was used
// up, which is separate from whether it changed anything.
TEST_F(cPlayerDrive, KeysBecomeControlCodes)
{
    control->TakeControl(automaton.get());
    EXPECT_TRUE(control->OnKeyDown(kKeyThrottle, 0));
    EXPECT_TRUE(IsOn(0));
    EXPECT_TRUE(control->OnKeyUp(kKeyThrottle, 0));
    EXPECT_FALSE(IsOn(0));
    // An auto-repeat is taken and does nothing.
    EXPECT_TRUE(control->OnKeyDown(kKeyThrottle, 0x40000000));
    // The key was let go just before, so a repeat that counted as a press would switch code 0 back
    // on.
    EXPECT_FALSE(IsOn(0));
    // A key with no code passes on to the next handler.
    EXPECT_FALSE(control->OnKeyDown(kKeyUnmapped, 0));
    // Code 8 belongs to the right mouse button, not to the keyboard.
    control->OnKeyDown(kKeyAim, 0);
    // The key is mapped to code 8, yet the code stays off; the mapping alone does not let a key
    // reach it.
    EXPECT_FALSE(IsOn(8));
    // Code 8 is refused here as well, so a caller that passes codes directly cannot stand in for
    // the mouse button. Code 13 is turned down in the same way.
    EXPECT_FALSE(control->OnControlDown(8));
    EXPECT_FALSE(control->OnControlDown(13));
    control->OnRightMouseDown(0, 0, 0);
    EXPECT_TRUE(IsOn(8));
    control->OnRightMouseUp(0, 0, 0);
    EXPECT_FALSE(IsOn(8));
    // The panel's buttons of codes 2 and 3 follow their codes.
    control->OnControlDown(3);
    EXPECT_TRUE(control->IsPanelButtonPressed(3));
    control->OnControlUp(3);
    EXPECT_FALSE(control->IsPanelButtonPressed(3));
    // Code 9 inverts the record's toggle.
    control->OnControlDown(9);
    // The record's toggle starts at 0, so one press of code 9 makes it 1. The release is not
    // needed for the change.
    EXPECT_EQ(Record()->mToggle, 1);
}

// Separates three things a key can change: the effect's stored state, the count of effect runs,
// and the control code on the automaton. Each kind of effect touches a different set of them.
TEST_F(cPlayerDrive, KeyEffectsOneShotToggleAndOverride)
{
    control->TakeControl(automaton.get());
    // A one-shot keeps its state 0 and runs on the press only.
    control->OnKeyDown(kKeyOneShot, 0);
    EXPECT_EQ(Record()->mEffectEnabled[5], 0);
    EXPECT_EQ(control->GetKeyEffectRuns(), 1u);
    control->OnKeyUp(kKeyOneShot, 0);
    // The release leaves the count at 1, since a one-shot has nothing left to do when its key
    // comes up.
    EXPECT_EQ(control->GetKeyEffectRuns(), 1u);
    EXPECT_FALSE(IsOn(5)) << "the code itself runs too, and ends on the release";
    // A toggle flips on the press and ignores the release.
    Press(kKeyToggle);
    EXPECT_EQ(Record()->mEffectEnabled[6], 1);
    Press(kKeyToggle);
    EXPECT_EQ(Record()->mEffectEnabled[6], 0);
    // One run from the one-shot and two from the toggle's two presses make 3. The toggle's
    // releases add none.
    EXPECT_EQ(control->GetKeyEffectRuns(), 3u);
    // An override keeps the code from the automaton, also when its state does not change.
    control->OnKeyDown(kKeyOverride, 0);
    EXPECT_EQ(Record()->mEffectEnabled[11], 1);
    // The hold sets the effect's state to 1 but code 11 stays off, as the override takes the press
    // for itself.
    EXPECT_FALSE(IsOn(11));
    control->OnKeyDown(kKeyOverride, 0);
    EXPECT_FALSE(IsOn(11));
    // Without a driven automaton no effect runs.
    control->ReleaseControl();
    // Returning false tells the caller that no effect took the code, so the absence of a driven
    // automaton is an ordinary answer and not an error.
    EXPECT_FALSE(control->ApplyKeyEffect(5, true));
}

// Checks the effects that really run on the automaton, where the previous test looked only at the
// record. An effect is looked up by its attachment point, which is the bone when there is one and
// the effect's name otherwise.
TEST_F(cPlayerDrive, KeyEffectsRunOnTheDrivenAutomaton)
{
    constexpr Uint32 kKeyFlare = 0x34;
    constexpr Uint32 kKeyHorn = 0x35;
    AddEffect(7, cVYRKeyFx::kOneShot | cVYRKeyFx::kHasEffect, "flare", "fx_gun");
    // No bone is given, so this one is looked up as "horn". The hold flag ties it to the key being
    // down.
    AddEffect(9, cVYRKeyFx::kHold | cVYRKeyFx::kHardTransition | cVYRKeyFx::kHasEffect, "horn");
    scripts->SetDriveKey(kKeyFlare, 7);
    scripts->SetDriveKey(kKeyHorn, 9);
    control->TakeControl(automaton.get());
    // A missing effect counts as not running, so the check works before the first press as well as
    // after a stop.
    const auto running = [this](const char* point)
    {
        cIVYREffect* effect = automaton->GetEffects().FindEffect(point);
        return effect && effect->IsRunning();
    };

    // A one-shot is made at its bone and started on the press.
    control->OnKeyDown(kKeyFlare, 0);
    EXPECT_TRUE(running("fx_gun"));
    control->OnKeyUp(kKeyFlare, 0);
    EXPECT_TRUE(running("fx_gun")) << "the release does not stop a one-shot";

    // A held effect runs while its key is down, made under its own name when missing.
    control->OnKeyDown(kKeyHorn, 0);
    EXPECT_TRUE(running("horn"));
    control->OnKeyUp(kKeyHorn, 0);
    EXPECT_FALSE(running("horn"));
    // One entry for the flare and one for the horn. The horn has been stopped but keeps its entry,
    // so stopping does not remove it.
    EXPECT_EQ(automaton->GetEffects().GetEntryCount(), 2u);
    // The toggle's effect goes on with the first press and off with the second.
    Press(kKeyToggle);
    EXPECT_TRUE(running("spark"));
    Press(kKeyToggle);
    EXPECT_FALSE(running("spark"));
}

// Finds the controller it made last on any occupant.
class cKeyControllers : public cAutomataControllersByName
{
public:
    cIVYRAutomataController* FindOccupantControllerByName(cIVYROccupant*,
                                                          const char*) const override
    {
        // Null until something has been made, which is what leads the drive to make a controller
        // on the first press. After that the same one is found again.
        return made.empty() ? nullptr : made.back().get();
    }
};

TEST_F(cPlayerDrive, AKeyEffectsControllerIsMadeOnceAndFollowsTheEffect)
{
    constexpr Uint32 kKeySiren = 0x36;
    cVYRKeyFx effect;
    effect.mController = cPXString("siren_repulsor");
    // With neither the one-shot nor the hold flag set, the controller toggles: on, off, on over
    // the three presses below.
    effect.mFlags = cVYRKeyFx::kHasController;
    group->InsertKeyEffect(10, effect);
    scripts->SetDriveKey(kKeySiren, 10);
    cKeyControllers controllers;
    scope.city->extra[kVYRSubsystemAutomataControllerManager] = &controllers;
    control->TakeControl(automaton.get());

    Press(kKeySiren);
    // ASSERT and not EXPECT, because the lines that follow index made[0].
    ASSERT_EQ(controllers.log, std::vector<std::string>{"make siren_repulsor"});
    EXPECT_TRUE(controllers.made[0]->HasFlag(kVYRControllerEnabled));
    Press(kKeySiren);
    EXPECT_FALSE(controllers.made[0]->HasFlag(kVYRControllerEnabled)) << "toggled off";
    Press(kKeySiren);
    EXPECT_TRUE(controllers.made[0]->HasFlag(kVYRControllerEnabled));
    EXPECT_EQ(controllers.log, std::vector<std::string>{"make siren_repulsor"})
        << "the one found is used again";
    // The controller manager is a local, and TearDown shuts the control down after it has gone, so
    // the city must not still point at it.
    scope.city->extra.erase(kVYRSubsystemAutomataControllerManager);
}

// Escape has to work in both states: while the player is still picking and while an automaton is
// driven. Each time the view is asked to pop the mode exactly once.
TEST_F(cPlayerDrive, EscapeEndsTheDriveEvenWithoutAnAutomaton)
{
    EXPECT_TRUE(control->OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
    EXPECT_EQ(view.pops.size(), 1u);
    control->TakeControl(automaton.get());
    EXPECT_TRUE(control->OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
    EXPECT_EQ(view.pops.size(), 2u);
    EXPECT_EQ(control->GetDrivenAutomaton(), nullptr);
    // The automaton is flagged for removal and not destroyed here, so the fixture's pointer stays
    // good.
    EXPECT_TRUE(automaton->TestFlag(kVYRAutomatonFlagRemove)) << "removed with a fade";
}

// Pausing covers two things, the simulator and the vehicle manager's updates, and both must be
// undone together once an automaton is taken.
TEST_F(cPlayerDrive, PickingPausesTheWorldUntilAnAutomatonIsTaken)
{
    control->StartPicking();
    EXPECT_TRUE(simulator.IsPaused());
    EXPECT_TRUE(vehicles->AreUpdatesSuspended());
    // The right mouse button does nothing while none is driven.
    EXPECT_TRUE(control->OnRightMouseDown(0, 0, 0));
    // A click beside any automaton takes none; a click on the drivable one takes it.
    EXPECT_TRUE(control->OnMouseDown(5, 5, 0));
    // The click is used up even though it hit nothing, and it ends neither the picking nor the
    // pause.
    EXPECT_EQ(control->GetDrivenAutomaton(), nullptr);
    EXPECT_TRUE(simulator.IsPaused());
    // The pick depends on the occupant type as well as on what is under the pointer.
    automaton->type = kVYROccupantTypePedestrian;
    view.pointed = automaton.get();
    EXPECT_TRUE(control->OnMouseDown(5, 5, 0));
    EXPECT_EQ(control->GetDrivenAutomaton(), automaton.get());
    EXPECT_FALSE(simulator.IsPaused());
    EXPECT_FALSE(vehicles->AreUpdatesSuspended());
    // Exactly one pause and one resume, so the click that missed did not pause a second time or
    // resume early.
    EXPECT_EQ(simulator.pauses, 1);
    EXPECT_EQ(simulator.resumes, 1);
}

// Three ways a drive can leave its automaton, told apart by whether it is marked for removal and
// which state it is left in. Whichever applies, the control ends up with nothing driven.
TEST_F(cPlayerDrive, EndingADriveByKindOfAutomaton)
{
    struct sCase
    {
        const char* name;
        bool returning;
        bool wrecked;
        bool removed;
        // Zero means no state is left. The first case keeps the controlled state while it fades;
        // the other two have it popped.
        Uint32 stateAfter;
    } cases[] = {
        {"an ordinary automaton fades out", false, false, true, kVYRStateControlled},
        {"group 0x4003 goes back to what it did", true, false, false, 0},
        {"a wreck fades out with its drive state popped", false, true, true, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh automaton for each case, since the flags and states left by one ending would
        // decide the next.
        cKWRefPtr<cDrivenKind> driven(new cDrivenKind());
        driven->UseGroup(kDriveGroup);
        // The group list is set on the automaton's occupant properties, apart from the drive group
        // given by UseGroup. The case needs both: one to be driven, the other to be returned.
        if (c.returning)
            SetPropertyUint32Array(driven->GetOccupant()->GetPropertyHolder(),
                                   kVYROccupantGroupsProperty, {0x4003});
        control->TakeControl(driven.get());
        if (c.wrecked)
            driven->SetFlag(kVYRAutomatonFlagBit27, true);
        control->EndDrive();
        EXPECT_EQ(driven->TestFlag(kVYRAutomatonFlagRemove), c.removed);
        EXPECT_EQ(driven->GetCurrentStateId(), c.stateAfter);
        EXPECT_EQ(control->GetDrivenAutomaton(), nullptr);
        // The first case still has its controlled state here, so it is cleared before the last
        // reference to the automaton goes.
        driven->ClearStates();
    }
}

// The same target is added twice and a null once; one message must come out. A duplicate entry
// would deliver it twice, and a stored null would be called when the drive ends.
TEST_F(cPlayerDrive, CallbackTargetsHearTheEndOnce)
{
    cDriveCallbackTarget target;
    control->AddCallbackTarget(&target);
    control->AddCallbackTarget(&target);
    control->AddCallbackTarget(nullptr);
    control->EndDrive();
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_EQ(target.received[0][0], kVYRMessagePlayerDriveControlCallback);
    EXPECT_EQ(target.received[0][2], 1u);
    EXPECT_EQ(target.received[0][3], 0u);
    // The control keeps its targets until it shuts down, which must come before this one goes.
    control->Shutdown();
}

TEST_F(cPlayerDrive, AWreckEndsTheDriveNineSecondsLaterAndARemovalAtOnce)
{
    control->TakeControl(automaton.get());
    // Nothing was registered by hand, so the event arriving shows that TakeControl made the
    // control a listener of the automaton. Event 11 only starts the timer; event 3 further down
    // ends the drive directly.
    automaton->SendEvent(11, 0);
    EXPECT_TRUE(control->IsEndTimerRunning());
    // One millisecond short of the 9000 that end the drive. The next tick adds the last one, which
    // pins the limit and shows that the time adds up over ticks.
    control->DoMessage(DriveTick(8999.0f));
    EXPECT_EQ(control->GetDrivenAutomaton(), automaton.get());
    control->DoMessage(DriveTick(1.0f));
    EXPECT_EQ(control->GetDrivenAutomaton(), nullptr);
    // The end by timer also pops the mode from the view, as Escape does.
    EXPECT_EQ(view.pops.size(), 1u);

    cKWRefPtr<cDrivenKind> other(new cDrivenKind());
    control->TakeControl(other.get());
    // Another automaton's events are not the driven one's.
    automaton->AddListener(control.get());
    // The listener was added by hand so that this event surely reaches the control. It must then
    // be dropped because its sender is not the driven automaton.
    automaton->SendEvent(3, 0);
    EXPECT_EQ(control->GetDrivenAutomaton(), other.get());
    automaton->RemoveListener(control.get());
    other->SendEvent(3, 0);
    EXPECT_EQ(control->GetDrivenAutomaton(), nullptr);
    EXPECT_EQ(view.pops.size(), 2u);
    other->ClearStates();
}

// Parameter 0 is the speed against MaxSpeed and parameter 1 is the throttle within its range. Both
// are worked out on a tick, so each case sends one before reading them.
TEST_F(cPlayerDrive, SoundParametersFollowSpeedAndThrottle)
{
    control->TakeControl(automaton.get());
    automaton->speed = -0.01f;
    struct sCase
    {
        // In the third case the sign is dropped: (0.6 - 0.2) / (1.0 - 0.2) = 0.5. In the fourth
        // the low end lies above the high one and plays no part: 0.3 / 0.6 = 0.5. A high end of
        // zero or less gives 0, so nothing is divided by it.
        Float32 value, low, high, expected;
    } cases[] = {
        {0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.2f, -1.0f, 0.0f}, {-0.6f, 0.2f, 1.0f, 0.5f},
        {0.3f, 1.0f, 0.6f, 0.5f}, {0.0f, 0.0f, 2.0f, 0.0f},
    };
    for (const sCase& c : cases)
    {
        Record()->mThrottle[0] = c.value;
        Record()->mThrottle[1] = c.low;
        Record()->mThrottle[2] = c.high;
        control->DoMessage(DriveTick(16.0f));
        EXPECT_FLOAT_EQ(control->GetAudioParameter(1), c.expected) << c.value << " " << c.high;
        // The speed is -0.01 and the maximum 0.04, so driving backwards sounds like driving
        // forwards: 0.01 / 0.04 = 0.25.
        EXPECT_FLOAT_EQ(control->GetAudioParameter(0), 0.25f);
    }
    // Set before another automaton is taken, so the new drive begins with a maximum of zero. The
    // speed of 0.01 would otherwise be divided by it.
    group->mPlayerDrive->MaxSpeed = 0.0f;
    cKWRefPtr<cDrivenKind> stillScale(new cDrivenKind());
    stillScale->UseGroup(kDriveGroup);
    stillScale->speed = 0.01f;
    control->TakeControl(stillScale.get());
    control->DoMessage(DriveTick(16.0f));
    EXPECT_EQ(control->GetAudioParameter(0), 0.0f) << "no speed scale gives 0";
    // The automaton is local, so the control lets go of it before it is cleared and dropped.
    control->ReleaseControl();
    stillScale->ClearStates();
}

// The pointer has three uses here: it marks a cell of the ground, names a hover candidate while
// nothing is driven, and feeds raw coordinates to the record once something is.
TEST_F(cPlayerDrive, TheMouseMarksCellsAndFeedsTheDriveRecord)
{
    Sint32 cell[2];
    control->OnMouseMove(40, 72, 0);
    control->GetHoveredCell(cell);
    // Cells are 16 units wide, so 40 / 16 = 2.5 and 72 / 16 = 4.5 fall in cells 2 and 4.
    EXPECT_EQ(cell[0], 2);
    EXPECT_EQ(cell[1], 4);
    view.picks = false;
    control->OnMouseMove(40, 72, 0);
    control->GetHoveredCell(cell);
    // When the view picks no ground the cell goes to -1 and does not keep the last good one.
    EXPECT_EQ(cell[0], -1);
    // While nothing is driven, a drivable automaton under the pointer is the hover candidate;
    // one the drive cannot take, or none, clears it and the view's label.
    view.pointed = automaton.get();
    automaton->type = kVYROccupantTypeAircraft;
    control->OnMouseMove(40, 72, 0);
    EXPECT_EQ(control->GetHoverCandidate(), automaton.get());
    automaton->type = 0x1234;
    // Only the difference counts, as earlier moves may have cleared the label already.
    const int clears = view.clears;
    control->OnMouseMove(40, 72, 0);
    EXPECT_EQ(control->GetHoverCandidate(), nullptr);
    EXPECT_EQ(view.clears, clears + 1);
    automaton->type = kVYROccupantTypeVehicle;
    control->OnMouseMove(40, 72, 0);
    EXPECT_EQ(control->GetHoverCandidate(), automaton.get());
    view.pointed = nullptr;
    control->OnMouseMove(40, 72, 0);
    EXPECT_EQ(control->GetHoverCandidate(), nullptr);
    control->TakeControl(automaton.get());
    EXPECT_EQ(control->GetHoverCandidate(), nullptr) << "taking control clears it";
    control->OnMouseMove(12, -3, 0);
    // The coordinates go in unchanged, the negative one included; they are not held to the window.
    EXPECT_EQ(Record()->mMouse[0], 12);
    EXPECT_EQ(Record()->mMouse[1], -3);
}

namespace
{

constexpr Uint32 kPanelExemplar = 0x77001;

constexpr Uint32 kPanelLayout = 0x501;
constexpr Uint32 kPanelSpeedDial = 0xebcb9403;
constexpr Uint32 kPanelThrottleDial = 0x2bcb940b;
constexpr Uint32 kPanelAltitudeDial = 0x2bcbce68;
constexpr Uint32 kPanelAngleDial = 0x6bcbce73;
constexpr Uint32 kPanelThirdRecordDial = 0xebf98d37;
constexpr Uint32 kPanelAltitudeText = 0xec0ea996;
constexpr Uint32 kPanelFundsText = 0xac0ea9db;
constexpr Uint32 kPanelCountText = 0x8c3923ae;
constexpr Uint32 kPanelReadyButton = 0x6c3a0a6f;
constexpr Uint32 kPanelLatchButton = 0x0c16c9b9;
constexpr Uint32 kPanelZoomIn = 0x4992046a;
constexpr Uint32 kPanelZoomOut = 0xe9920494;
constexpr Uint32 kPanelCode3Button = 0x6bcb93f5;
constexpr Uint32 kPanelMap = 0x0bc3b559;

// The panel's map, which notes the layer flags it is set to.
class cPanelMap final : public KWWin, public cIVYRWinMiniMap
{
public:
    explicit cPanelMap(cIKWWinMgr* manager) : KWWin(manager, nullptr) {}
    // Both bases declare the interface methods. Only the map's own id is answered here; anything
    // else goes to the window, so the map can still be used as an ordinary child window.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRWinMiniMapIID)
            return KWWin::QueryInterface(iid, out);
        *out = static_cast<cIVYRWinMiniMap*>(this);
        AddRef();
        return true;
    }
    // Both bases share the window's count, so a reference taken through the map interface keeps
    // the whole object alive.
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    cIKWWin* GetWindow() override { return this; }
    void SetOverlayImage(cIKWBitmap*) override {}
    void SetAllZoneColours(Uint32) override {}
    void ClearZoneColours() override {}
    void SetZoneColour(Uint32, Uint32) override {}
    Uint32 SetFlags(Uint32 mask, Uint32 value) override
    {
        // Mask and value are kept as a pair for each call, which lets a test check both which bits
        // were touched and how often.
        flags.push_back({mask, value});
        return value;
    }
    void Refresh() override {}
    std::vector<std::pair<Uint32, Uint32>> flags;
};

// The panel windows the layout service hands out: the maximised one (300 by 80) holds its dials,
// texts and buttons, the count text and ready button one window deeper; the minimised one is 60
// by 20.
class cPlayerDrivePanel : public cPlayerDrive
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(resources);
        frameWork.AddSystemService(layouts.get());
        // The windows are initialised before they are sized and given children.
        maximised->Init();
        minimised->Init();
        maximised->SetArea(0, 0, 300, 80);
        for (Uint32 id : {kPanelSpeedDial, kPanelThrottleDial, kPanelAltitudeDial, kPanelAngleDial,
                          kPanelThirdRecordDial})
            Add(maximised.get(), cKWRefPtr<KWWin>(new cVYRWinImageGauge(&view.winMgr, nullptr)),
                id);
        for (Uint32 id : {kPanelAltitudeText, kPanelFundsText})
            Add(maximised.get(), cKWRefPtr<KWWin>(new KWWin(&view.winMgr, nullptr)), id);
        for (Uint32 id : {kPanelLatchButton, kPanelZoomIn, kPanelZoomOut, kPanelCode3Button})
            Add(maximised.get(), cKWRefPtr<KWWin>(new KWWinBtn(&view.winMgr, nullptr)), id);
        // The fixture keeps its own reference to the map so that its log can be read; the panel
        // holds another through its child list.
        Add(maximised.get(), cKWRefPtr<KWWin>(map.get()), kPanelMap);
        // An extra level in the tree. The count text and ready button below it are reached only by
        // a search that goes deeper than the direct children.
        const cKWRefPtr<KWWin> inner(new KWWin(&view.winMgr, nullptr));
        Add(maximised.get(), inner, 0x77);
        Add(inner.get(), cKWRefPtr<KWWin>(new KWWin(&view.winMgr, nullptr)), kPanelCountText);
        Add(inner.get(), cKWRefPtr<KWWin>(new KWWinBtn(&view.winMgr, nullptr)), kPanelReadyButton);
        minimised->SetArea(0, 0, 60, 20);
        // Keyed by layout and window id. The maximised window is found under the layout the
        // exemplar names, the minimised one under a fixed layout that no exemplar property has to
        // give.
        layouts->windows[{kPanelLayout, kVYRDrivingPanelMaximisedID}] = maximised.get();
        layouts->windows[{kVYRDrivingPanelMinimisedLayout, kVYRDrivingPanelMinimisedID}] =
            minimised.get();
        // The base set-up runs last because it initialises the control, and the framework, layouts
        // and windows are to be in place by then.
        cPlayerDrive::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the control is shut down first, while the services and the
        // framework are still registered.
        cPlayerDrive::TearDown();
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(resources);
        KWSetFrameWork(nullptr);
    }
    // Initialises the child before giving it its id and parent. The parent takes over keeping it
    // alive, so callers can pass a temporary.
    static void Add(cIKWWin* parent, const cKWRefPtr<KWWin>& child, Uint32 id)
    {
        child->Init();
        child->SetID(id);
        parent->AddChild(child.get());
    }
    cIVYRWinImageGauge* Dial(Uint32 id) const
    {
        void* dial = nullptr;
        if (!maximised->GetChildByIDAs(id, kVYRWinImageGaugeIID, &dial) || !dial)
            return nullptr;
        // The query's reference is given back at once. The pointer remains usable because the
        // panel still holds the gauge as its child.
        static_cast<cIVYRWinImageGauge*>(dial)->Release();
        return static_cast<cIVYRWinImageGauge*>(dial);
    }
    std::string Caption(Uint32 id) const
    {
        cIKWWin* window = maximised->FindWindowByID(id);
        // The placeholder keeps a missing window apart from one whose caption is empty. The search
        // goes below the direct children, which the count text needs.
        return window ? window->GetCaption().ToChar() : "(none)";
    }
    bool ButtonFlag(Uint32 id, Uint32 flag) const
    {
        cKWRefPtr<cIKWWinBtn> button;
        // The smart pointer takes over the reference from the search and drops it on return. A
        // button that is not found reads as a flag that is not set.
        return maximised->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) &&
               button->GetBtnFlag(flag);
    }
    // The automaton names the panel exemplar, which the resource manager holds.
    cIKWPropertyHolder* AddPanelExemplar()
    {
        // This property on the automaton gives the exemplar's instance id; the type and group in
        // the key below are fixed.
        SetPropertyUint32(automaton->GetPropertyHolder(), 0x2be8fbf3, kPanelExemplar);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(kKWExemplarType, 0x690f693f, kPanelExemplar);
        exemplar->SetKey(key);
        EXPECT_TRUE(resources->AddResourceWithKey(key, exemplar));
        // The resource manager keeps the exemplar alive after the local pointer goes, so tests can
        // go on adding properties to the returned set.
        return exemplar->GetPropertySet();
    }
    const sVYRDrivingPanel& Panel() const { return control->GetDrivingPanel(); }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager()};
    cKWRefPtr<cLayoutServiceStandIn> layouts{new cLayoutServiceStandIn()};
    cKWRefPtr<KWWin> maximised{new KWWin(&view.winMgr, nullptr)};
    cKWRefPtr<KWWin> minimised{new KWWin(&view.winMgr, nullptr)};
    cKWRefPtr<cPanelMap> map{new cPanelMap(&view.winMgr)};
};

// A panel command is a message whose type is the command itself, with no data set.
cKWRefPtr<cIKWMessage> PanelCommand(Uint32 command)
{
    return cKWRefPtr<cIKWMessage>(KWCreateMessage(command).get());
}

} // namespace

// Type 0 and a null automaton give the same default, an aircraft gives another, and the
// automaton's own property wins over its type. The aircraft type is still set when the property is
// added, which shows which of the two comes first.
TEST_F(cPlayerDrivePanel, TheExemplarComesFromTheAutomatonElseFromItsKind)
{
    EXPECT_EQ(cVYRPlayerDriveControl::GetPanelExemplarId(automaton.get()), 0x0be8824fu);
    automaton->type = kVYROccupantTypeAircraft;
    EXPECT_EQ(cVYRPlayerDriveControl::GetPanelExemplarId(automaton.get()), 0x6be8846cu);
    AddPanelExemplar();
    EXPECT_EQ(cVYRPlayerDriveControl::GetPanelExemplarId(automaton.get()), kPanelExemplar);
    EXPECT_EQ(cVYRPlayerDriveControl::GetPanelExemplarId(nullptr), 0x0be8824fu);
}

// Follows one panel from a drive that has none, through building, switching and a second drive, to
// Shutdown. The step log grows across the whole test, so later counts include the earlier drives.
TEST_F(cPlayerDrivePanel, BuiltOncePerModeAndSwitchedByItsCommands)
{
    // Without its exemplar a drive has no panel, and the commands change nothing; the view
    // still takes its driving layout.
    control->TakeControl(automaton.get());
    EXPECT_FALSE(Panel().IsBuilt());
    EXPECT_EQ(view.steps, std::vector<std::string>{"layout on"});
    // Must be ignored when nothing has been built, as there is no window to hide or show.
    control->DoMessage(PanelCommand(kVYRCommandMinimizeDrivingPanel));
    EXPECT_FALSE(Panel().IsMinimisedVisible());
    control->ReleaseControl();

    cIKWPropertyHolder* properties = AddPanelExemplar();
    // The checks below tie these two properties to the maximised panel's layout and the driving
    // aid's layout. The three arrays after them run in parallel: window ids, images and settings.
    SetPropertyUint32(properties, 0x2be8e61b, kPanelLayout);
    SetPropertyUint32(properties, 0xec1b2361, 0x502);
    SetPropertyUint32Array(properties, 0x2be8e834, {0xa1, kPanelThrottleDial, kPanelSpeedDial});
    SetPropertyUint32Array(properties, 0x2be8e6cb, {0xb1, 0xb2, 0xb3});
    SetPropertyUint32Array(properties, 0xabe8e6cc, {0xc1, 12});
    control->TakeControl(automaton.get());
    ASSERT_TRUE(Panel().IsBuilt());
    EXPECT_TRUE(Panel().IsMaximisedVisible());
    EXPECT_FALSE(Panel().IsMinimisedVisible());
    EXPECT_EQ(Panel().mLayout, kPanelLayout);
    EXPECT_EQ(Panel().mDrivingAidLayout, 0x502u);
    ASSERT_EQ(Panel().mDressings.size(), 2u) << "only dials all three arrays hold are dressed";
    // Entry 1 is read across all three arrays: the throttle dial, image 0xb2 and setting 12. The
    // speed dial is third and the settings hold two, so it gets no entry.
    EXPECT_EQ(Panel().mDressings[1].mWindowId, kPanelThrottleDial);
    EXPECT_EQ(Panel().mDressings[1].mImage, 0xb2u);
    EXPECT_EQ(Panel().mDressings[1].mSetting, 12u);
    // The throttle dial takes its setting as its frame count; the speed dial is not dressed.
    EXPECT_EQ(Dial(kPanelThrottleDial)->GetFrameCount(), 12u);
    EXPECT_EQ(Dial(kPanelSpeedDial)->GetFrameCount(), 0u);
    // Both panels sit at the bottom centre of the view's window, the minimised one hidden.
    EXPECT_EQ(Panel().mpMaximised.get(), static_cast<cIKWWin*>(maximised.get()));
    EXPECT_EQ(maximised->GetParent(), static_cast<cIKWWin*>(view.window.get()));
    // Centred across and flush with the bottom: (800 - 300) / 2 = 250 and 600 - 80 = 520. The
    // minimised one below works out as (800 - 60) / 2 = 370 and 600 - 20 = 580.
    EXPECT_EQ(maximised->GetLeft(), 250);
    EXPECT_EQ(maximised->GetTop(), 520);
    EXPECT_EQ(minimised->GetParent(), static_cast<cIKWWin*>(view.window.get()));
    EXPECT_EQ(minimised->GetLeft(), 370);
    EXPECT_EQ(minimised->GetTop(), 580);
    // The first "layout on" is from the drive without a panel. Releasing that drive logged
    // nothing, so the layout is not switched off between drives.
    EXPECT_EQ(view.steps, (std::vector<std::string>{"layout on", "layout on", "aid 1282"}));
    // The panel's map shows the situation layer without the zones, set once.
    EXPECT_EQ(map->flags, (std::vector<std::pair<Uint32, Uint32>>{{0x11, 0x10}}));
    // The zoom buttons follow what the view allows, also after a zoom.
    EXPECT_TRUE(maximised->GetChildByID(kPanelZoomIn)->IsEnabled());
    EXPECT_FALSE(maximised->GetChildByID(kPanelZoomOut)->IsEnabled());
    view.zoomIn = false;
    view.zoomOut = true;
    // The buttons are set again on this command and not when the view changes, so a zoom that sent
    // no command would leave them out of date.
    control->DoMessage(PanelCommand(0xa6b79602));
    EXPECT_FALSE(maximised->GetChildByID(kPanelZoomIn)->IsEnabled());
    EXPECT_TRUE(maximised->GetChildByID(kPanelZoomOut)->IsEnabled());

    control->DoMessage(PanelCommand(kVYRCommandToggleDrivingPanel));
    EXPECT_FALSE(Panel().IsMaximisedVisible());
    EXPECT_TRUE(Panel().IsMinimisedVisible());
    control->DoMessage(PanelCommand(kVYRCommandToggleDrivingPanel));
    EXPECT_TRUE(Panel().IsMaximisedVisible());
    EXPECT_FALSE(Panel().IsMinimisedVisible());
    control->DoMessage(PanelCommand(kVYRCommandMinimizeDrivingPanel));
    // A later drive in the same mode keeps the panels as they are.
    control->TakeControl(automaton.get());
    EXPECT_TRUE(Panel().IsMinimisedVisible());
    control->DoMessage(PanelCommand(kVYRCommandMaximizeDrivingPanel));
    EXPECT_TRUE(Panel().IsMaximisedVisible());
    // The three steps from before and one more "layout on". A second "aid 1282" would mean the aid
    // had been opened again on every drive.
    EXPECT_EQ(view.steps.size(), 4u) << "a later drive keeps the panels and the aid";
    EXPECT_EQ(map->flags.size(), 1u);
    control->Shutdown();
    EXPECT_FALSE(Panel().IsBuilt());
    // The windows are taken off the view but live on, as the fixture still holds them. Left
    // attached, they would remain in the view's window after the mode had gone.
    EXPECT_EQ(maximised->GetParent(), nullptr);
    EXPECT_EQ(minimised->GetParent(), nullptr);
    EXPECT_EQ(view.steps.back(), "layout off");
    // The aid is closed before the layout is switched off.
    EXPECT_EQ(view.steps[view.steps.size() - 2], "aid closed");
}

// The aid's windows take the focus as they are made; once the aid is open the focus is back on
// the window that had it, where the drive's keys come, Escape among them.
TEST_F(cPlayerDrivePanel, OpeningTheAidLeavesTheFocusWhereItWas)
{
    cKWRefPtr<cWinMgrServiceStandIn> windows{new cWinMgrServiceStandIn()};
    ASSERT_TRUE(frameWork.AddSystemService(windows.get()));
    cKWRefPtr<KWWin> keys{new KWWin(windows.get(), nullptr)};
    cKWRefPtr<KWWin> aid{new KWWin(windows.get(), nullptr)};
    keys->Init();
    aid->Init();
    windows->SetFocus(keys.get());
    ASSERT_EQ(windows->GetFocus(), static_cast<cIKWWin*>(keys.get()));
    // Stands for an aid window that grabs the focus while it is made. It captures locals by
    // reference, so it must be cleared before this test returns.
    view.onAid = [&] { windows->SetFocus(aid.get()); };
    cIKWPropertyHolder* properties = AddPanelExemplar();
    SetPropertyUint32(properties, 0x2be8e61b, kPanelLayout);
    SetPropertyUint32(properties, 0xec1b2361, 0x502);
    control->TakeControl(automaton.get());
    EXPECT_EQ(view.steps.back(), "aid 1282");
    // The aid took the focus during OpenDrivingAid, so finding it here on the first window means
    // the drive saved it beforehand and put it back afterwards.
    EXPECT_EQ(windows->GetFocus(), static_cast<cIKWWin*>(keys.get()));
    // An aid that leaves the focus alone is left alone too.
    control->Shutdown();
    view.onAid = nullptr;
    windows->SetFocus(aid.get());
    // The aid is opened once per mode, so a Shutdown and a new Init are needed to see it open
    // again. This also shows that the control can be started afresh.
    control->Init();
    control->TakeControl(automaton.get());
    EXPECT_EQ(windows->GetFocus(), static_cast<cIKWWin*>(aid.get()));
    control->Shutdown();
    view.onAid = nullptr;
    aid->Shutdown();
    keys->Shutdown();
    // The service goes after the windows made with it have been shut down.
    frameWork.RemoveSystemService(windows.get());
}

TEST_F(cPlayerDrivePanel, TheFilterTakesOnlyThePanelsOwnButtons)
{
    // The first four cases are clicks from ids the panel owns. The last three each break one
    // condition: an unknown id, a notification that is not a click, and a message that is not a
    // notification. A message that is not consumed stays available to others.
    const std::pair<KWWinMsg, bool> cases[] = {
        {{kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x4992046a, 0}, true},
        {{kKWWinMsgNotify, kKWWinBtnMsgClicked, 0xe9920494, 0}, true},
        {{kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x2c16c9cb, 0}, true},
        {{kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x4c1a5cc9, 0}, true},
        {{kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x12345678, 0}, false},
        {{kKWWinMsgNotify, 0x1, 0x4992046a, 0}, false},
        {{kKWWinMsgKeyDown, kKWWinBtnMsgClicked, 0x4992046a, 0}, false},
    };
    for (const auto& [message, consumed] : cases)
        EXPECT_EQ(control->FilterWinMsg(nullptr, message), consumed) << message.word2;
    void* filter = nullptr;
    ASSERT_TRUE(control->QueryInterface(kKWWinMsgFilterIID, &filter));
    static_cast<cIKWWinMsgFilter*>(filter)->Release();
}

// Checks two layers: the values the control works out, read through Panel(), and what the windows
// then show. They can differ, because a gauge holds its value to its own range while the
// worked-out value may lie outside it.
TEST_F(cPlayerDrivePanel, DialsAndTextsFollowTheDriveRecord)
{
    SetPropertyUint32(AddPanelExemplar(), 0x2be8e61b, kPanelLayout);
    SetPropertyUint32Array(automaton->GetPropertyHolder(), kVYROccupantGroupsProperty, {0x4004});
    automaton->speed = 0.03f;
    control->TakeControl(automaton.get());
    cVYRAutomatonControlledState* record = Record();
    ASSERT_NE(record, nullptr);
    // The throttle is stored as value, minimum, maximum.
    record->mThrottle[0] = -2.0f;
    record->mThrottle[1] = -1.0f;
    record->mThrottle[2] = 3.0f;
    // The count shown is the first counter less the second: 12 - 5 = 7.
    record->mPanelCounters[0] = 12;
    record->mPanelCounters[1] = 5;
    record->mPanelReady = 1;
    record->mPanelAngle = 0.9f;
    // The dial triples are ordered differently from the throttle: minimum, maximum, value. Here 7
    // lies above the maximum of 2.
    record->mPanelDials[2][0] = 1.0f;
    record->mPanelDials[2][1] = 2.0f;
    record->mPanelDials[2][2] = 7.0f;

    // The terrain stands at 10 under the automaton.
    struct sAltitude
    {
        Float32 y;
        const char* text;
        Float32 dial;
    };
    // The text is the height above the terrain, and the dial turns once per 100. A height of 250
    // leaves 50, exact multiples such as 100 and 300 show a full 100 and not 0, and a negative
    // height of -10 is passed on as it is.
    const sAltitude altitudes[] = {{260.0f, "250", 50.0f},
                                   {110.0f, "100", 100.0f},
                                   {0.0f, "-10", -10.0f},
                                   {310.0f, "300", 100.0f}};
    for (const sAltitude& a : altitudes)
    {
        automaton->SetPosition(100.0f, a.y, 100.0f);
        control->DoMessage(DriveTick(16.0f));
        EXPECT_EQ(Panel().mAltitudeText, a.text);
        EXPECT_FLOAT_EQ(Panel().mAltitude.mValue, a.dial) << a.text;
        EXPECT_FLOAT_EQ(Panel().mAltitude.mMaximum, 100.0f);
    }
    EXPECT_FLOAT_EQ(Panel().mSpeed.mMaximum, 0.04f);
    EXPECT_FLOAT_EQ(Panel().mSpeed.mValue, 0.03f);
    EXPECT_FLOAT_EQ(Panel().mThrottle.mValue, -1.0f) << "below its minimum shows the minimum";
    record->mThrottle[0] = 5.0f;
    control->DoMessage(DriveTick(16.0f));
    // Held to the maximum of 3, as -2 was held to the minimum of -1 before. The throttle is
    // limited by the control itself, unlike the angle and the record's dials.
    EXPECT_FLOAT_EQ(Panel().mThrottle.mValue, 3.0f);
    EXPECT_FLOAT_EQ(Panel().mAngle.mValue, 0.9f) << "the angle is shown as it is";
    // About 30 degrees in radians. The value of 0.9 lies beyond the range, and the gauge window
    // alone cuts it to 0.5235988.
    EXPECT_FLOAT_EQ(Panel().mAngle.mMinimum, -0.5235988f);
    EXPECT_FLOAT_EQ(Panel().mDials[2].mValue, 7.0f);
    EXPECT_FLOAT_EQ(Panel().mDials[2].mMaximum, 2.0f);
    EXPECT_EQ(Panel().mCountText, "7");
    EXPECT_TRUE(Panel().mbReady);
    EXPECT_TRUE(Panel().mbLatchLit);
    // The panel's windows show the same, the count and ready button found below a child.
    EXPECT_FLOAT_EQ(Dial(kPanelSpeedDial)->GetMaximum(), 0.04f);
    EXPECT_FLOAT_EQ(Dial(kPanelSpeedDial)->GetValue(), 0.03f);
    EXPECT_FLOAT_EQ(Dial(kPanelThrottleDial)->GetValue(), 3.0f);
    EXPECT_FLOAT_EQ(Dial(kPanelAltitudeDial)->GetValue(), 100.0f);
    EXPECT_FLOAT_EQ(Dial(kPanelAngleDial)->GetValue(), 0.5235988f) << "the dial keeps its range";
    EXPECT_FLOAT_EQ(Dial(kPanelThirdRecordDial)->GetMinimum(), 1.0f);
    // The worked-out value is 7, but the gauge was given a range of 1 to 2 and stops at its end.
    EXPECT_FLOAT_EQ(Dial(kPanelThirdRecordDial)->GetValue(), 2.0f);
    EXPECT_EQ(Caption(kPanelAltitudeText), "300");
    EXPECT_EQ(Caption(kPanelCountText), "7");
    EXPECT_TRUE(ButtonFlag(kPanelReadyButton, kKWWinBtnFlagPressed));
    EXPECT_TRUE(ButtonFlag(kPanelLatchButton, kKWWinBtnFlagToggle));
    Press(kKeyLatch);
    // The latch and the ready flag change in the record first; the buttons follow on the next
    // tick.
    record->mPanelReady = 0;
    control->DoMessage(DriveTick(16.0f));
    EXPECT_FALSE(ButtonFlag(kPanelLatchButton, kKWWinBtnFlagToggle));
    EXPECT_FALSE(ButtonFlag(kPanelReadyButton, kKWWinBtnFlagPressed));
    EXPECT_GE(view.aidUpdates, 3) << "the aid is updated with the panel every frame";
    control->OnControlDown(3);
    // Code 3's button changes with the code itself, with no tick in between.
    EXPECT_TRUE(ButtonFlag(kPanelCode3Button, kKWWinBtnFlagPressed));
    control->OnControlUp(3);
    EXPECT_FALSE(ButtonFlag(kPanelCode3Button, kKWWinBtnFlagPressed));
    // A record whose counters would overflow an int still prints their difference.
    record->mPanelCounters[0] = 2147483647;
    record->mPanelCounters[1] = -2;
    control->DoMessage(DriveTick(16.0f));
    // 2147483647 - (-2) is 2147483649, more than a 32-bit int can hold, so the subtraction has to
    // be done in a wider type.
    EXPECT_EQ(Panel().mCountText, "2147483649");
}

namespace
{

// A situation manager with no missions or targets. The countdown flag is the one thing a test
// changes; the other answers are empty, so that nothing else about a mission takes part.
class cDriveSituations final : public cStandIn<cCitySituationManagerDefaults>
{
public:
    bool IsSourceKind(Uint32) const override { return false; }
    Uint32 GetOfferCount() const override { return 0; }
    bool SelectOfferedSituation(cIKWUnknown*, cIVYRCitySituationAdvice*) override
    {
        return false;
    }
    cIVYRCitySituationAdvice* GetCurrentMission() override { return nullptr; }
    Sint32 GetCurrentTargetIndex() override { return 0; }
    Sint32 GetTargetCount() override { return 0; }
    Sint32 GetRemainingTargetCount() override { return 0; }
    void GetCurrentTargetName(cIKWString&) override {}
    void GetSuccessAura(Float32&, Float32&) override {}
    Sint64 GetSuccessMoney() override { return 0; }
    Float32 GetTimeLimit() const override { return 0.0f; }
    Float32 GetTimeRemaining() const override { return 0.0f; }
    bool IsCountingDown() const override { return countingDown; }
    bool countingDown = true;
};

} // namespace

// During a countdown input is used up but held back. What counts afterwards is which keys are
// still down when the countdown ends, and the drive finds that out on its next tick.
TEST_F(cPlayerDrive, InputWaitsWhileAMissionCountsDown)
{
    cDriveSituations situations;
    scope.city->extra[kVYRSubsystemCitySituationManager] = &situations;
    // The manager was added after SetUp filled the cache, so the cache is filled again before
    // control is taken.
    CacheCitySubsystems();
    control->TakeControl(automaton.get());
    EXPECT_TRUE(control->OnKeyDown(kKeyThrottle, 0)) << "taken, not passed on";
    EXPECT_FALSE(IsOn(0));
    control->OnRightMouseDown(0, 0, 0);
    // Code 8 is held back too, though it comes from the mouse and not through the key table.
    EXPECT_FALSE(IsOn(8));
    // The key still held, and one held since the briefing whose repeats are all that arrive,
    // drive once the countdown is over; one let go meanwhile does not.
    control->OnKeyUp(kKeyThrottle, 0);
    EXPECT_TRUE(control->OnKeyDown(kKeyThrottle, 0));
    // No first press is sent, just repeats. During the countdown a repeat is enough to mark the
    // key as held, because the real press may have come before the drive was listening.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(control->OnKeyDown(kKeyToggle, 0x40000000));
    control->DoMessage(DriveTick(16.0f));
    EXPECT_FALSE(IsOn(0)) << "nothing while it counts down";
    EXPECT_FALSE(IsOn(6));
    situations.countingDown = false;
    // The first tick after the countdown presses the keys still held, with no new key event.
    control->DoMessage(DriveTick(16.0f));
    EXPECT_TRUE(IsOn(0)) << "the held key once the drive begins";
    EXPECT_TRUE(IsOn(6)) << "the key held through the briefing";
    control->OnKeyUp(kKeyThrottle, 0);
    control->OnKeyUp(kKeyToggle, 0);
    situations.countingDown = true;
    // Pressed and let go within the countdown, so nothing is left to press on the tick that
    // follows.
    control->OnKeyDown(kKeyThrottle, 0);
    control->OnKeyUp(kKeyThrottle, 0);
    situations.countingDown = false;
    control->DoMessage(DriveTick(16.0f));
    EXPECT_FALSE(IsOn(0)) << "a key let go during the countdown";
    EXPECT_TRUE(control->OnKeyDown(kKeyThrottle, 0x40000000));
    EXPECT_FALSE(IsOn(0)) << "a repeat once the drive runs is no press";
    // The manager is a local, so it is taken out of both the city and the cache before it goes out
    // of scope and TearDown runs.
    scope.city->extra.erase(kVYRSubsystemCitySituationManager);
    CacheCitySubsystems();
}

namespace
{

// Counts what the drive does to the disaster layer.
class cDriveDisasters final : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32) override { return nullptr; }
    // A running balance, not a plain count: disabling adds one and enabling takes one away. It
    // shows an extra enable as -1, where a simple flag would hide it.
    void SetEnabled(bool enabled) override { disables += enabled ? -1 : 1; }
    int disables = 0;
};

} // namespace

// The disable belongs to the drive and not to the vehicle, so changing vehicles must neither add a
// second nor drop the first.
TEST_F(cPlayerDrive, DisastersHoldOffWhileThePlayerDrivesHoweverManyVehiclesAreTaken)
{
    cDriveDisasters disasters;
    scope.city->extra[kVYRSubsystemDisasterLayer] = &disasters;
    control->TakeControl(automaton.get());
    EXPECT_EQ(disasters.disables, 1);
    // Another vehicle, or the same again, keeps the one disable.
    cKWRefPtr<cDrivenKind> other(new cDrivenKind());
    other->UseGroup(kDriveGroup);
    control->TakeControl(other.get());
    control->TakeControl(automaton.get());
    EXPECT_EQ(disasters.disables, 1);
    control->EndDrive();
    // Three takes and one end leave the balance at 0, which a disable for each vehicle could not.
    EXPECT_EQ(disasters.disables, 0);
    control->EndDrive();
    EXPECT_EQ(disasters.disables, 0) << "a second end gives back nothing it did not take";
    // A mode shut down in the middle of a drive gives the disasters back too.
    control->TakeControl(automaton.get());
    control->Shutdown();
    EXPECT_EQ(disasters.disables, 0);
    other->ClearStates();
    // The layer is a local, and TearDown shuts the control down once more after it has gone, so
    // the city's pointer is cleared first.
    scope.city->extra[kVYRSubsystemDisasterLayer] = nullptr;
}

namespace
{

// The event system as a service that writes down what the drive asks of it.
class cDriveAudioEvents final : public cKWSystemService, public cIVYRAudioRUDUEventSystem
{
public:
    cDriveAudioEvents() : cKWSystemService(kRUDUEventsSystemServiceID, 0) {}
    // Both bases bring their own interface methods, so the audio interface is answered here and
    // the rest is left to the service. The shared count below keeps the two in step.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRAudioRUDUEventSystemIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIVYRAudioRUDUEventSystem*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool LoadEventBankFromProperty(const cIKWPropertyHolder* set, Uint32 id) override
    {
        // Stays 0 when the set lacks the property, which would show in the log as "load 0".
        Uint32 bank = 0;
        GetPropertyUint32(set, id, bank);
        calls.push_back("load " + std::to_string(bank));
        return true;
    }
    bool UnloadEventBankFromProperty(const cIKWPropertyHolder* set, Uint32 id) override
    {
        Uint32 bank = 0;
        GetPropertyUint32(set, id, bank);
        calls.push_back("unload " + std::to_string(bank));
        return true;
    }
    bool StartEventChannel(Uint32 channel) override
    {
        calls.push_back("start " + std::to_string(channel));
        return true;
    }
    bool StopEventChannel(Uint32 channel) override
    {
        calls.push_back("stop " + std::to_string(channel));
        return true;
    }
    bool SetEventGroupLevel0(Float32 level) override { return Level(0, level); }
    bool SetEventGroupLevel1(Float32 level) override { return Level(1, level); }
    bool SetEventGroupLevel2(Float32 level) override { return Level(2, level); }
    void StopAllEventChannels() override { calls.push_back("stop all"); }
    void ApplyEventLevel() override {}

    // Levels are kept apart from the call log, because they are set on every tick and would
    // otherwise break the exact comparisons of the log.
    bool Level(int group, Float32 level)
    {
        levels[group] = level;
        return true;
    }
    std::vector<std::string> calls;
    // Begins at a value the test does not expect, so a level of 0 proves that the drive has set
    // it.
    Float32 levels[3] = {-1.0f, -1.0f, -1.0f};
};

class cPlayerDriveAudio : public cPlayerDrive
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        // The service is registered before the base set-up initialises the control.
        frameWork.AddSystemService(events.get());
        cPlayerDrive::SetUp();
        // The bank is named by the automaton's own properties, so it has to be there before
        // TakeControl loads the sounds.
        SetPropertyUint32(automaton->GetPropertyHolder(), kVYRAudioEventBankProperty, 77);
    }
    void TearDown() override
    {
        cPlayerDrive::TearDown();
        frameWork.RemoveSystemService(events.get());
        KWSetFrameWork(nullptr);
    }
    std::vector<std::string> Calls()
    {
        std::vector<std::string> out;
        // Empties the log while returning it, so each check sees only the calls made since the
        // last one.
        out.swap(events->calls);
        return out;
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cDriveAudioEvents> events{new cDriveAudioEvents()};
};

} // namespace

TEST_F(cPlayerDriveAudio, TheDriveLoadsTheVehiclesSoundsAndPlaysItsControls)
{
    control->TakeControl(automaton.get());
    // The bank is loaded before the first channel is started, and channel 0 runs for the whole
    // drive.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"load 77", "start 0"}));
    for (Float32 level : events->levels)
        EXPECT_EQ(level, 0.0f);

    // Each control code's sound plays while it is held; codes without one play nothing.
    const struct
    {
        Uint32 code;
        // Event -1 marks a code with no sound. Codes 2 and 3 share event 3, and code 5 still plays
        // its sound although it also has a one-shot effect.
        int event;
    } codes[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {5, 6}, {7, 4}, {6, -1}, {9, -1}, {11, -1}};
    for (const auto& c : codes)
    {
        SCOPED_TRACE(c.code);
        control->OnControlDown(c.code);
        control->OnControlUp(c.code);
        const std::vector<std::string> want =
            c.event < 0 ? std::vector<std::string>{}
                        : std::vector<std::string>{"start " + std::to_string(c.event),
                                                   "stop " + std::to_string(c.event)};
        EXPECT_EQ(Calls(), want);
    }

    automaton->speed = 0.02f;
    Record()->mThrottle[0] = 0.5f;
    Record()->mThrottle[2] = 1.0f;
    control->DoMessage(DriveTick(16.0f));
    // 0.02 against a maximum of 0.04 gives 0.5 for the speed, and a throttle of 0.5 in a range
    // from 0 to 1 gives 0.5 for the second group.
    EXPECT_FLOAT_EQ(events->levels[0], 0.5f);
    EXPECT_FLOAT_EQ(events->levels[1], 0.5f);

    control->ReleaseControl();
    const std::vector<std::string> calls = Calls();
    // Guards the two lookups below. More calls may follow, so only the order of the first two is
    // fixed: the channel is stopped before its bank is unloaded.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "stop 0");
    EXPECT_EQ(calls[1], "unload 77");
}

namespace
{

// A road piece in a cell that the view can pick.
class cClickedPiece : public cTestOccupant, public cTestNetworkOccupant
{
public:
    cClickedPiece(Sint32 x, Sint32 z) : cellX(x), cellZ(z) {}
    // The piece is two objects in one. A filter that asks for the network interface gets that
    // part, while other queries are answered as an ordinary occupant.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRNetworkOccupantIID)
            return cTestOccupant::QueryInterface(iid, out);
        *out = static_cast<cIVYRNetworkOccupant*>(this);
        AddRef();
        return true;
    }
    // One count serves both bases, so a reference taken through the network interface keeps the
    // occupant part alive too.
    Uint32 AddRef() override { return cTestOccupant::AddRef(); }
    Uint32 Release() override { return cTestOccupant::Release(); }
    // The piece carries the road bit alone, so a mask with a further network bit fails here but
    // passes HasAnyFlag.
    bool HasAllFlags(Uint32 mask) const override { return (kRoad & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (kRoad & mask) != 0; }
    bool IsInserted() const override { return false; }
    cIVYROccupant* AsOccupant() override { return this; }
    Float32 GetHeightAt(Float32, Float32) const override { return 0; }
    void GetCell(Sint32& x, Sint32& z) const override
    {
        x = cellX;
        z = cellZ;
    }
    Sint64 GetOwnerValue() const override { return 0; }

    static constexpr Uint32 kRoad = 1u << kVYRNetworkRoad;
    Sint32 cellX;
    Sint32 cellZ;
};

} // namespace

TEST_F(cPlayerDrive, AClickOnAPieceWithPathsMarksItsCellUntilTheButtonIsUp)
{
    cGroundMap map;
    scope.city->extra[kVYRSubsystemTrafficNetworkMap] = &map;
    // The network map was added after SetUp, so the cache is refreshed before the first click
    // needs it.
    CacheCitySubsystems();
    cKWRefPtr<cClickedPiece> piece(new cClickedPiece(3, 4));
    cVYRPathOverlay* overlay = control->GetPathOverlay();
    ASSERT_NE(overlay, nullptr);
    view.pointed = piece.get();

    // Without paths the click is not the piece's.
    EXPECT_TRUE(control->OnMouseDown(5, 5, 0));
    // A cell of -1 means that none is marked.
    EXPECT_EQ(overlay->mClickedCell[0], -1);

    // The key is the pointer to the network part of the piece. With two bases that address can
    // differ from the occupant's, so the cast has to give the same pointer that QueryInterface
    // hands out.
    map.entries[{static_cast<cIVYRNetworkOccupant*>(piece.get()), 2}] = {{0x01000002}, 0};
    EXPECT_TRUE(control->OnMouseDown(5, 5, 0));
    EXPECT_EQ(overlay->mClickedCell[0], 3);
    EXPECT_EQ(overlay->mClickedCell[1], 4);
    EXPECT_EQ(control->GetDrivenAutomaton(), nullptr) << "the click took nothing over";
    EXPECT_TRUE(control->OnMouseUp(5, 5, 0));
    EXPECT_EQ(overlay->mClickedCell[0], -1);
    EXPECT_EQ(overlay->mClickedCell[1], -1);

    // Anything but a network piece is not picked for it.
    view.pointed = automaton.get();
    EXPECT_TRUE(control->OnMouseDown(5, 5, 0));
    EXPECT_EQ(overlay->mClickedCell[0], -1);
    EXPECT_TRUE(control->OnMouseUp(5, 5, 0));
    control->ReleaseControl();

    // While picking, a car on the road is taken, not the road under it marked; once one is
    // driven, the road under the pointer is marked.
    automaton->type = kVYROccupantTypeVehicle;
    // The car is in front and the road behind it. The first click picks the car, so no cell is
    // marked. On the second click a drive is running, the automaton is passed over and the road
    // behind it is marked.
    view.behind = piece.get();
    EXPECT_TRUE(control->OnMouseDown(5, 5, 0));
    EXPECT_EQ(control->GetDrivenAutomaton(), static_cast<cIVYRAutomaton*>(automaton.get()));
    EXPECT_EQ(overlay->mClickedCell[0], -1);
    EXPECT_TRUE(control->OnMouseUp(5, 5, 0));
    EXPECT_TRUE(control->OnMouseDown(5, 5, 0));
    EXPECT_EQ(overlay->mClickedCell[0], 3);
    EXPECT_TRUE(control->OnMouseUp(5, 5, 0));
    control->ReleaseControl();
    // The piece and the map are locals while the view and the city belong to the fixture, so these
    // pointers are dropped before the test returns.
    view.pointed = view.behind = nullptr;
    scope.city->extra[kVYRSubsystemTrafficNetworkMap] = nullptr;
    CacheCitySubsystems();
}
