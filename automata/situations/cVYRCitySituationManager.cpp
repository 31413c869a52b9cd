/*
 * Offers the advisor's city situations to automata and follows the one mission in progress to its
 * outcome. Init registers the manager for messages, ticks and script calls, and Shutdown undoes
 * this; in between, DoMessage is the entry point that turns advice, occupant and automaton events
 * into offers, pop-ups or state changes. The tick runs the start countdown, then evaluates the
 * mission, and after a short end delay applies the outcome and posts a pop-up. mpSituation, mState
 * and the two timers are shared by these paths. Success counts are stored with the city, while
 * completed ids also come from the player's preferences.
 */
#include "automata/situations/cVYRCitySituationManager.h"

#include "automata/situations/VYRCitySituationRules.h"

#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRCitySituationAdvice.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/markers/cVYRMarkerManager.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWPropertyHolder.h"
#include "script/cIKWLuaState.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "simulation/props/VYRPropProperties.h"
#include "ui/window/cIKWWinGen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// The added and removed messages carry the situation as their second object, which DoMessage
// queries before use.
constexpr Uint32 kSituationAdviceAdded = 0x8a09fa64;
constexpr Uint32 kSituationAdviceRemoved = 0x8a09fa65;
constexpr Uint32 kSituationAdviceRemovedAll = 0x8a09fa67;
constexpr Uint32 kSituationPostCityInit = 0x26d31ec1;

// Registered in this order at Init and removed at Shutdown.
constexpr Uint32 kSituationMessages[] = {
    kVYRMessageInsertOccupant,
    kVYRMessageRemoveOccupant,
    kVYRMessageCitySituationDismissed,
    kVYRMessageShowSituationPopup,
    kSituationAdviceAdded,
    kSituationAdviceRemoved,
    kSituationAdviceRemovedAll,
    kVYRMessageMissionEffectStarted,
    kVYRMessageActivateCitySituation,
    kSituationPostCityInit,
};

constexpr Uint32 kSituationTickPriority = 0xff;
// Read refuses a higher version and expects the marker flag only above version 1, so a change to
// what Write stores needs a new number here and a branch there.
constexpr Uint16 kSituationRecordVersion = 2;
constexpr Uint32 kSituationOfferMarkerKind = 4;
// Counted down by the tick's own milliseconds: at 16 ms a tick it lasts 250 ticks.
constexpr Float32 kSituationCountdownMs = 4000.0f;
constexpr Uint32 kSituationTimeWarningSound = 0x6c32871f;
constexpr Uint32 kSituationCrashedFlag = 0x8000000;

// Shared by every manager of the process; the automata tuning writes it too.
Uint8 gSituationMaxOffers = 0;

} // namespace

cVYRCitySituationManager::cVYRCitySituationManager() : mRandom(~0u)
{
    std::fill(std::begin(mCallbacks), std::end(mCallbacks), -2);
}

cVYRCitySituationManager::~cVYRCitySituationManager() = default;

// The cast names one interface first because the class reaches cIKWUnknown through several bases,
// and a direct conversion would be ambiguous.
cIKWUnknown* cVYRCitySituationManager::Create()
{
    return static_cast<cIVYRCitySituationManager*>(new cVYRCitySituationManager());
}

// The cast for each id matters: the bases lie at different addresses, so returning plain this
// would hand out the wrong one. Success adds a reference that the caller must release; an unknown
// id leaves *out untouched.
bool cVYRCitySituationManager::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kVYRCitySituationManagerIID)
        *out = static_cast<cIVYRCitySituationManager*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWWinMsgTargetIID)
        *out = static_cast<cIKWWinMsgTarget*>(this);
    else if (iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else if (iid == kKWUnknownIID)
        *out = static_cast<cIKWUnknown*>(static_cast<cIKWSerializableObject*>(this));
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRCitySituationManager::Release()
{
    // Only the last reference goes on to Shutdown, so a manager dropped without an explicit
    // shutdown still unregisters itself. If Shutdown has already run, the second call returns at
    // once on mbInitialised.
    if (mRefCount > 1)
        return --mRefCount;
    // Shutdown takes and gives back references: keep the count above 0 while it runs.
    mRefCount = 1;
    Shutdown();
    mRefCount = 0;
    delete this;
    return 0;
}

// ---- Life cycle

bool cVYRCitySituationManager::Init()
{
    // A repeated call must not register the message, tick and script targets twice, since Shutdown
    // removes them once.
    if (mbInitialised)
        return true;
    cIVYRApp* app = VYRGetCachedApp();
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    if (app && app->GetDeveloperFlag() && cheats)
    {
        cheats->AddNotificationTarget(static_cast<cIKWMessageTarget*>(this), 0);
        cPXString word("evtstarter");
        cheats->RegisterCheatCode(kVYRSituationCheatCode, word);
    }
    _RegisterMessages(true);
    cIVYRCity* city = VYRGetCity();
    // Fetched before ApplyMaxOffers and _ShowOfferMarkers below, which do nothing to the markers
    // while this pointer is null.
    if (auto* dispatch =
            city ? static_cast<cIVYRDispatchManager*>(city->GetDispatchManager()) : nullptr)
        mpMarkers = dispatch->GetMarkerManager();
    VYRAddAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kSituationTickPriority);
    // The managers that the start countdown suspends and resumes. An entry may be null when the
    // city lacks the subsystem, so _Tick tests each one.
    if (city)
        for (const eVYRCitySubsystem which :
             {kVYRSubsystemVehicleManager, kVYRSubsystemAircraftManager,
              kVYRSubsystemPedestrianManager, kVYRSubsystemWatercraftManager})
            mManagers.emplace_back(static_cast<cIVYRAutomataManager*>(city->GetSubsystem(which)));
    mpLotGrid = city ? static_cast<cIVYRZoneDeveloper*>(city->GetLotManager()) : nullptr;
    mpAgentSimulator = city ? city->GetMyPellAgentSimulator() : nullptr;
    // Set before _RegisterScript, in the mirror image of Shutdown, which unregisters before it
    // lets the state go.
    mpScript = app ? app->GetGameLuaState() : nullptr;
    _RegisterScript(true);
    ApplyMaxOffers();
    _ShowOfferMarkers();
    // What the player completed in any city counts as done once.
    if (const cVYRPreferences* profile = app ? app->GetPreferences() : nullptr)
        for (Uint32 index = 0; index < cVYRPreferences::kCompletedSituationCount; ++index)
        {
            // The stored list ends at its first 0, so ids after a gap are not read.
            const Uint32 id = profile->GetCompletedSituation(index);
            if (id == 0)
                break;
            // Assigned rather than added, so an id that occurs twice in the list still counts as
            // 1.
            mSuccessCounts[id] = 1;
        }
    mbInitialised = true;
    return true;
}

bool cVYRCitySituationManager::Shutdown()
{
    // Nothing to undo before Init or after an earlier Shutdown; this also makes the call from
    // Release harmless after an explicit one.
    if (!mbInitialised)
        return true;
    mpAgentSimulator.Reset();
    mpLotGrid.Reset();
    mpServiceObject.Reset();
    ClosePopup();
    _StopEffect(mpCountdownEffect);
    _StopCellEffects();
    mManagers.clear();
    VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kSituationTickPriority);
    // Taken off the server before the mission ends and the offers are withdrawn, so what those
    // steps send no longer comes back through this registration.
    _RegisterMessages(false);
    EndMission();
    mUsedTargets.clear();
    _WithdrawAll();
    // Cleared only now: the mission's end and the withdrawal of the offers above still run with
    // the marker manager at hand.
    mpMarkers = nullptr;
    _RegisterScript(false);
    mpScript.Reset();
    cIVYRApp* app = VYRGetCachedApp();
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    if (app && app->GetDeveloperFlag() && cheats)
    {
        cheats->RemoveNotificationTarget(static_cast<cIKWMessageTarget*>(this), 0);
        cheats->UnregisterCheatCode(kVYRSituationCheatCode);
    }
    mbInitialised = false;
    return true;
}

void cVYRCitySituationManager::_RegisterMessages(bool add)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cIKWMessageTarget* target = this;
    // One table serves both directions, so a type added to it is also removed. DoMessage handles
    // further types that are not in the table, such as the animation tick, whose target Init adds
    // separately.
    for (const Uint32 type : kSituationMessages)
        add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
}

// ---- Queries

Uint16 cVYRCitySituationManager::GetSuccessCount(Uint32 situationId) const
{
    // A lookup with find adds no entry, so asking about an unknown situation does not grow the
    // record that Write saves.
    const auto it = mSuccessCounts.find(situationId);
    return it == mSuccessCounts.end() ? 0 : it->second;
}

void cVYRCitySituationManager::GetCurrentTargetName(cIKWString& out)
{
    out.FromChar(GetTargetName().c_str());
}

void cVYRCitySituationManager::GetSuccessAura(Float32& radius, Float32& magnitude)
{
    // Zeroed first, so that a caller without a current situation reads 0 for both instead of
    // leftover values.
    radius = magnitude = 0.0f;
    if (mpSituation)
        mpSituation->GetSuccessAura(radius, magnitude);
}

Sint64 cVYRCitySituationManager::GetSuccessMoney()
{
    Sint64 money = 0;
    if (mpSituation)
        mpSituation->GetSuccessMoney(money);
    return money;
}

bool cVYRCitySituationManager::GetOutcomeAura(Float32* radius, Float32* magnitude) const
{
    if (!mpSituation || !radius || !magnitude)
        return false;
    // Any state but failed selects the success values, so a mission still running reports what
    // success would bring. GetOutcomeMoney chooses the same way, which keeps aura and money in
    // step.
    return mState == kVYRMissionFailed ? mpSituation->GetFailureAura(*radius, *magnitude)
                                       : mpSituation->GetSuccessAura(*radius, *magnitude);
}

bool cVYRCitySituationManager::GetOutcomeMoney(Sint64* money) const
{
    if (!mpSituation || !money)
        return false;
    return mState == kVYRMissionFailed ? mpSituation->GetFailureMoney(*money)
                                       : mpSituation->GetSuccessMoney(*money);
}

void cVYRCitySituationManager::SetMaxOffers(Uint8 count)
{
    // The shared value is stored even without markers; Init later passes it on through
    // ApplyMaxOffers.
    gSituationMaxOffers = count;
    if (mpMarkers)
        mpMarkers->SetKindLimit(kSituationOfferMarkerKind, count);
}

// Works with no city open: the value then waits in the shared variable for the next Init. With a
// running manager it reaches the markers at once.
void cVYRCitySituationManager::ApplyTuningMaxOffers(Uint8 count)
{
    gSituationMaxOffers = count;
    cIVYRCity* city = VYRGetCity();
    cIVYRCitySubsystem* subsystem =
        city ? city->GetSubsystem(kVYRSubsystemCitySituationManager) : nullptr;
    cKWRefPtr<cIVYRCitySituationManager> running;
    // The downcast relies on this class being what answers to the interface id in that subsystem
    // slot.
    if (KWQuery(subsystem, kVYRCitySituationManagerIID, running.AsOutParam()) && running)
        static_cast<cVYRCitySituationManager*>(running.get())->ApplyMaxOffers();
}

Uint8 cVYRCitySituationManager::GetMaxOffers() const
{
    return gSituationMaxOffers;
}

void cVYRCitySituationManager::SetShowOfferMarkers(bool show)
{
    // The flag is kept apart from the markers, so a choice made while there are none is applied by
    // Init and saved by Write.
    mbShowOfferMarkers = show;
    _ShowOfferMarkers();
}

void cVYRCitySituationManager::_ShowOfferMarkers()
{
    if (mpMarkers)
        mpMarkers->SetKindHidden(kSituationOfferMarkerKind, !mbShowOfferMarkers);
}

bool cVYRCitySituationManager::ApplyMaxOffers()
{
    // Writes the shared count back unchanged; the point of the call is to pass it to this
    // manager's markers.
    SetMaxOffers(GetMaxOffers());
    return true;
}

void cVYRCitySituationManager::ResetSuccessCounts()
{
    // Both stores have to be emptied: completed ids left in the preferences would return as counts
    // of 1 at the next Init.
    mSuccessCounts.clear();
    cIVYRApp* app = VYRGetCachedApp();
    if (cVYRPreferences* profile = app ? app->GetPreferences() : nullptr)
    {
        profile->ClearCompletedSituations();
        app->SavePreferences();
    }
}

// ---- Messages

bool cVYRCitySituationManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    switch (message->GetType())
    {
        case kSituationAdviceAdded:
            if (cIVYRCitySituationAdvice* situation = _AsSituation(message->GetObject2()))
                _Offer(situation);
            return true;
        case kSituationAdviceRemoved:
            if (cIVYRCitySituationAdvice* situation = _AsSituation(message->GetObject2()))
                _Withdraw(situation);
            return true;
        case kSituationAdviceRemovedAll:
            return true;
        case kSituationPostCityInit:
            // Read sets this flag. In a loaded city the situations already active with the advisor
            // are offered here in one pass, through the same _Offer that the added message uses.
            if (mbLoadedFromSave)
                for (cIVYRCitySituationAdvice* situation : _AdvisorSituations())
                    _Offer(situation);
            return true;
        case kVYRMessageInsertOccupant:
        {
            // Data word 1 carries the occupant as a pointer. Occupants that are not automata fail
            // the query and are passed over, still as a handled message.
            cIVYROccupant* occupant = message->GetDataAs<cIVYROccupant>(1);
            cKWRefPtr<cIVYRAutomaton> automaton;
            if (!occupant || !KWQuery(occupant, kVYRAutomatonIID, automaton.AsOutParam()))
                return true;
            // A preview occupant is no one to send on a mission.
            const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
            if (!properties || !properties->HasProperty(kVYRSimulationExemptProperty))
                _OfferAutomaton(automaton);
            return true;
        }
        case kVYRMessageRemoveOccupant:
            _OnOccupantRemoved(message->GetDataAs<cIVYROccupant>(1));
            return true;
        case kVYRMessageAutomataEvent:
            _OnAutomataEvent(message->GetDataAs<cIVYRAutomaton>(1), message->GetData2(),
                             message->GetData3());
            return true;
        case kVYRMessageAnimationTick:
        {
            // The word holds the bits of a float, so they are copied and not converted: 16.0f
            // arrives as 0x41800000, which a numeric cast would turn into 1098907648.
            const Uint32 bits = message->GetData3();
            Float32 dt = 0.0f;
            std::memcpy(&dt, &bits, sizeof dt);
            _Tick(dt);
            return true;
        }
        case kVYRMessagePlayerDriveControlCallback:
            // A finished mission is left alone here, so an outcome already reached is not turned
            // into an abandoned mission.
            if (mpSituation && !IsFinished())
                AbandonMission();
            return true;
        case kVYRMessageActivateCitySituation:
            ActivateSituation(message->GetData1(), message->GetData2() != 0,
                              message->GetData3());
            return true;
        case kVYRMessageShowSituationPopup:
        {
            // Counted references hold both objects across ClosePopup, which might otherwise
            // release the last hold on one before ShowPopup uses it.
            cKWRefPtr<cIVYRCitySituationAdvice> situation = _AsSituation(message->GetObject2());
            cKWRefPtr<cIVYRAutomaton> automaton =
                message->HasData(1) ? message->GetDataAs<cIVYRAutomaton>(1) : nullptr;
            // The situation window gives way to the pop-up.
            if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
                view->RemoveSituationTimer();
            ClosePopup();
            ShowPopup(situation, automaton);
            return true;
        }
        case kVYRMessageCitySituationDismissed:
        {
            cIVYRCitySituationAdvice* situation = _AsSituation(message->GetObject2());
            // Drive mode ends whichever situation was dismissed, but only the current one is
            // abandoned; dismissing another offer leaves the mission running.
            SetDriveMode(false);
            if (situation && situation == mpSituation.get())
                AbandonMission();
            return true;
        }
        case kVYRMessageMissionEffectStarted:
            // Kept so that _Tick can watch it: once the effect stops running, the reference is
            // dropped.
            if (mpSituation && mpSituation->HasMissionFlags(kVYRMissionService))
                mpServiceObject = message->GetObject2();
            return true;
        case kVYRMessageCheatCode:
            _OnCheatCode(message);
            return true;
        default:
            return false;
    }
}

void cVYRCitySituationManager::_OnCheatCode(cIKWMessage* message)
{
    if (message->GetData1() != kVYRSituationCheatCode)
        return;
    const auto* text = message->GetDataAs<const cIKWString>(2);
    const Uint32 id = VYRSituationCheatId(text ? text->ToChar() : nullptr);
    // 0 marks text that could not be read as an id. A valid id takes the ordinary activation
    // message, so a cheat goes through the same case of DoMessage as other requests.
    if (id != 0)
        SendGameMessage(kVYRMessageActivateCitySituation, id, 1, 0);
}

void cVYRCitySituationManager::_OnAutomataEvent(cIVYRAutomaton* automaton, Uint32 event,
                                                Uint32 value)
{
    if (!automaton)
        return;
    // Null was turned away above, so this comparison cannot match an empty mission automaton.
    const bool isMission = automaton == mpMissionAutomaton.get();
    cKWRefPtr<cIVYRAutomaton> targetAutomaton;
    if (mpTarget)
        KWQuery(mpTarget.get(), kVYRAutomatonIID, targetAutomaton.AsOutParam());
    switch (event)
    {
        case 2:
            // Limited to a running mission: a success waiting out its end delay is not overturned
            // by this event.
            if (isMission && mpSituation && mState == kVYRMissionRunning)
                _SetState(kVYRMissionFailed);
            break;
        case 9:
            // Evaluated with 0 ms, so the event can settle the mission between ticks without
            // counting time twice. Events of the target matter as much as those of the mission
            // automaton.
            if ((isMission || automaton == targetAutomaton.get()) && mpSituation)
                _SetState(_Evaluate(0.0f));
            break;
        case 11:
            _OnAutomatonLost(automaton);
            break;
        case 12:
            // For this event only the value 20 counts as losing the automaton; other values are
            // ignored.
            if (value == 20)
                _OnAutomatonLost(automaton);
            break;
        default:
            break;
    }
}

void cVYRCitySituationManager::_SendActivationChange(cIVYRCitySituationAdvice* situation,
                                                     Uint32 on)
{
    SendGameMessageNow(kVYRMessageCitySituationActivationChange, on, 0, 0, 0, situation);
}

void cVYRCitySituationManager::_PostShowPopup(cIVYRCitySituationAdvice* situation,
                                              cIVYRAutomaton* automaton)
{
    // Posted and not sent, so the pop-up opens when the queue is served, not in the middle of the
    // tick or handler that asked for it. The message returns through DoMessage.
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageShowSituationPopup));
    message->SetObject2(situation);
    if (automaton)
    {
        message->SetDataPointer(1, automaton);
        // The queued message holds the automaton, so that word 1 cannot outlive it.
        message->SetObject1(automaton);
    }
    server->Post(message, false);
}

// ---- The tick

void cVYRCitySituationManager::_Tick(Float32 dtMs)
{
    // At most one of the three timed phases below runs in a tick, and busy holds back the
    // evaluation of the mission while one is under way.
    bool busy = false;
    if (mbCountdownPending)
    {
        // Must be matched by the ResumeUpdates loop below; until the countdown runs out the
        // automata of these managers stand still.
        for (const auto& manager : mManagers)
            if (manager)
                manager->SuspendUpdates();
        mbCountdownPending = false;
        mCountdownMs = kSituationCountdownMs;
        _StopEffect(mpCountdownEffect);
        if (const cVYRPlayerDriveControl* control = cVYRAutomataManager::DriveControl())
            if (const cIVYRAutomaton* driven = control->GetDrivenAutomaton())
            {
                Float32 at[3];
                driven->GetPosition(at);
                mpCountdownEffect = _StartEffect("count_down", at);
            }
        // The countdown is seen only: its effect carries no sound of its own.
        busy = true;
    }
    else if (mCountdownMs > 0.0f)
    {
        mCountdownMs -= dtMs;
        // busy stays false on the tick that ends the countdown, so the mission is evaluated in
        // that same tick.
        if (mCountdownMs <= 0.0f)
        {
            mCountdownMs = 0.0f;
            _StopEffect(mpCountdownEffect);
            for (const auto& manager : mManagers)
                if (manager)
                    manager->ResumeUpdates();
        }
        else
            busy = true;
    }
    else if (mpSituation && mEndDelay > 0.0f)
    {
        // The delay is in seconds while the tick is in milliseconds, hence the division: a delay
        // of 1 lasts about 20 ticks of 50 ms.
        mEndDelay -= dtMs / 1000.0f;
        if (mEndDelay <= 0.0f)
        {
            mEndDelay = 0.0f;
            // A local reference keeps the situation for the pop-up, whatever applying the outcome
            // does to mpSituation.
            cKWRefPtr<cIVYRCitySituationAdvice> situation = mpSituation;
            if (mState == kVYRMissionSucceeded)
                _ApplySuccess(situation);
            else if (mState == kVYRMissionFailed)
                _ApplyFailure(situation);
            _PostShowPopup(situation, nullptr);
        }
        // Set on the delay's last tick too, so a mission whose outcome was just applied is not
        // evaluated again in this pass.
        busy = true;
    }
    // The held object need not be an effect. The cast gives null for other kinds, and those stay
    // held.
    if (const auto* service = dynamic_cast<const cIVYREffect*>(mpServiceObject.get());
        service && !service->IsRunning())
        mpServiceObject.Reset();
    if (mpSituation && !busy)
    {
        // Given once, and only for limits of 30 or more: a limit of 120 warns from 90 on, while a
        // limit of 20 gives no warning.
        if (!mbTimeWarningGiven && mTimeLimit >= 30.0f && mElapsed >= mTimeLimit - 30.0f &&
            mpMissionAutomaton)
        {
            mbTimeWarningGiven = true;
            mpMissionAutomaton->PlaySound(kSituationTimeWarningSound);
        }
        _SetState(_Evaluate(dtMs));
        _PursuitPulse(dtMs);
    }
}

void cVYRCitySituationManager::_SetState(Uint32 state)
{
    // Evaluation reports the state on each pass; returning on an unchanged one keeps the end delay
    // from starting over.
    if (state == mState)
        return;
    mState = state;
    if (mpSituation && (state == kVYRMissionSucceeded || state == kVYRMissionFailed))
    {
        // Starting this timer is what leads to the outcome: _Tick applies it when the delay runs
        // out. For an automaton with the crashed flag the situation can lengthen the delay but not
        // shorten it: 4 gives 4 seconds, 0.5 still gives 1.
        mEndDelay = 1.0f;
        if (mpMissionAutomaton && mpMissionAutomaton->TestFlag(kSituationCrashedFlag))
            mEndDelay = std::max(1.0f, mpSituation->GetDelayAfterDisabled());
    }
}

// ---- Advisor

cIVYRAdvisor* cVYRCitySituationManager::_Advisor() const
{
    cIVYRCity* city = VYRGetCity();
    auto* system = city ? static_cast<cIVYRAdvisorSystem*>(city->GetAdvisorSystem()) : nullptr;
    // Null without a city or an advisor system, so callers test the result.
    return system ? system->GetAdvisor(static_cast<Sint32>(kVYRCitySituationsAdvisorID))
                  : nullptr;
}

cIVYRCitySituationAdvice* cVYRCitySituationManager::_AsSituation(cIKWUnknown* object)
{
    // The query's own reference ends with this local pointer. A caller that needs the situation
    // beyond the current message must take a reference, as the pop-up case does.
    cKWRefPtr<cIVYRCitySituationAdvice> situation;
    if (!object || !KWQuery(object, kVYRCitySituationAdviceIID, situation.AsOutParam()))
        return nullptr;
    // The message or the advisor holds the situation while it is used.
    return situation.get();
}

Uint32 cVYRCitySituationManager::_SituationId(const cIVYRCitySituationAdvice* situation)
{
    // A situation without advice gives 0, the same as no situation, so 0 cannot serve as a key for
    // one.
    cIVYRAdvice* advice = situation ? situation->GetAdvice() : nullptr;
    return advice ? advice->GetGUID() : 0;
}

Sint32 cVYRCitySituationManager::_Priority(const cIVYRCitySituationAdvice* situation)
{
    cIVYRAdvice* advice = situation ? situation->GetAdvice() : nullptr;
    // Missing advice ranks the same as a real priority of 0.
    return advice ? advice->GetPriority() : 0;
}

std::vector<cIVYRCitySituationAdvice*> cVYRCitySituationManager::_AdvisorSituations() const
{
    // Collected into a separate list, so the caller does not loop over the advisor's own container
    // while offering. The pointers are borrowed from the advisor and not counted.
    std::vector<cIVYRCitySituationAdvice*> out;
    if (cIVYRAdvisor* advisor = _Advisor())
        for (const auto& entry : advisor->GetActiveAdvice())
            if (cIVYRCitySituationAdvice* situation = _AsSituation(entry.first.get()))
                out.push_back(situation);
    return out;
}

void cVYRCitySituationManager::_RemoveAdvice(cIVYRCitySituationAdvice* situation)
{
    cIVYRAdvisor* advisor = _Advisor();
    // Does nothing when the advisor or the advice is gone, so callers need not check first.
    if (advisor && situation && situation->GetAdvice())
        advisor->RemoveAdvice(situation->GetAdvice());
}

// ---- The record

bool cVYRCitySituationManager::Write(cIKWWriteStream& stream)
{
    // The layout is a 2-byte version, a 4-byte count, 6 bytes an entry and then the marker flag:
    // three entries take 2 + 4 + 18 = 24 bytes before the flag. Read depends on this order.
    stream.WriteUint16(kSituationRecordVersion);
    stream.WriteUint32(static_cast<Uint32>(mSuccessCounts.size()));
    for (const auto& [id, count] : mSuccessCounts)
    {
        stream.WriteUint32(id);
        stream.WriteUint16(count);
    }
    VYRWriteBool(stream, mbShowOfferMarkers);
    // Errors are checked once at the end, so a failure in an earlier write is still reported.
    return !stream.IsFailed();
}

bool cVYRCitySituationManager::Read(cIKWReadStream& stream)
{
    // All values go into locals first, and members change only after the last check, so a refused
    // record leaves the manager as it was.
    Uint16 version = 0;
    Uint32 count = 0;
    if (!stream.ReadUint16(&version) || version > kSituationRecordVersion ||
        !stream.ReadUint32(&count))
        return false;
    // An entry is 6 bytes: a count beyond what remains is damage, refused before reading on.
    Uint64 left = 0;
    // The product is taken in 64 bits: 715827883 * 6 would wrap to 2 in 32 bits and pass. When the
    // stream cannot tell what remains, the fixed maximum is the only bound.
    if (count >= kVYRMaxVectorCount ||
        (VYRGetBytesLeft(stream, left) && static_cast<Uint64>(count) * 6 > left))
        return false;
    std::map<Uint32, Uint16> counts;
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 id = 0;
        Uint16 value = 0;
        if (!stream.ReadUint32(&id) || !stream.ReadUint16(&value))
            return false;
        // emplace keeps the first entry when a record lists an id twice.
        counts.emplace(id, value);
    }
    // Records of version 1 and below carry no flag, so their offer markers are shown.
    bool show = true;
    if (version > 1)
        VYRReadBool(stream, show);
    if (stream.IsFailed())
        return false;
    // Tells the post-init message to offer the advisor's active situations; set only for a record
    // read in full.
    mbLoadedFromSave = true;
    mSuccessCounts = std::move(counts);
    mbShowOfferMarkers = show;
    return true;
}
