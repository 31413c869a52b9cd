/*
 * Owns the running tutorial of a city: creates and drops the controller that plays it, keeps the
 * tutorial id and step for the save stream, and passes window commands, menus and pointer input
 * on. Control arrives by message, by direct calls and by cheat text. The controller exists between
 * StartTutorial and EndTutorial, and without it input is let through. Read restores just the
 * fields; the message that the city is initialised then restarts the tutorial if the registry
 * still has it in progress. A tutorial that was quit is recorded as finished at the next save.
 */
#include "advisors/tutorial/cVYRTutorialSystem.h"

#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRTutorialRegistry.h"
#include "advisors/tutorial/cVYRTutorialController.h"
#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "script/cIKWLuaState.h"
#include "util/PXNumbers.h"
#include "util/cIKWString.h"
#include "util/cPXCommandLine.h"

namespace
{
cVYRTutorialSystem* sTutorialSystem = nullptr;

// The cheat message is not listed here: Init asks the cheat manager for it, and in debug mode
// alone.
constexpr Uint32 kTutorialSystemMessages[] = {kVYRMessageTutorial_EndTutorial,
                                              kVYRMessagePostCityInitComplete, kVYRMessagePreSave};
constexpr const char* kTutorialCheatWord = "Zivorizu";
constexpr Uint32 kTutorialNoId = 0xFFFFFFFFu;
// Window-command record words.
constexpr Uint32 kTutorialCommandKind = 3;
// For the two click codes the button id is in word 2 of the record; for a chosen item the id is in
// word 3.
constexpr Uint32 kTutorialButtonClicked = 0x287259f6;
constexpr Uint32 kTutorialButtonClickedAlt = 0x287259f7;
constexpr Uint32 kTutorialItemChosen = 0x49d993d4;

cIVYRTutorialRegistry* _TutorialRegistry()
{
    cIVYRApp* app = VYRGetCachedApp();
    return app ? app->GetTutorialRegistry() : nullptr;
}
} // namespace

cVYRTutorialSystem::cVYRTutorialSystem()
{
    sTutorialSystem = this;
}

cVYRTutorialSystem::~cVYRTutorialSystem()
{
    // The message server keeps no reference to its targets.
    if (mbInitialized)
        Shutdown();
    // The controller holds a plain reference to this system and may outlive it through other
    // references, so it is detached before the system goes.
    if (mpController)
        mpController->Detach();
    mpController.Reset();
    mpLua.Reset();
    if (sTutorialSystem == this)
        sTutorialSystem = nullptr;
}

cIKWUnknown* cVYRTutorialSystem::Create()
{
    return static_cast<cIVYRTutorialSystem*>(new cVYRTutorialSystem());
}

cVYRTutorialSystem* cVYRTutorialSystem::Get()
{
    return sTutorialSystem;
}

bool cVYRTutorialSystem::QueryInterface(Uint32 iid, void** out)
{
    // Each interface is cast explicitly because the bases lie at different addresses, which a void
    // pointer can't correct later. The unknown interface shares the first cast.
    if (iid == kVYRTutorialSystemIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRTutorialSystem*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRTutorialSystem::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // What the destructor lets go must not come back here.
    mRefCount = 1000;
    delete this;
    return 0;
}

void cVYRTutorialSystem::_RegisterMessages(bool add)
{
    auto* target = static_cast<cIKWMessageTarget*>(this);
    if (add)
        KWAddNotifications(kTutorialSystemMessages, target);
    else
        KWRemoveNotifications(kTutorialSystemMessages, target);
}

bool cVYRTutorialSystem::Init()
{
    mbInitialized = true;
    _RegisterMessages(true);
    const cIVYRApp* app = VYRGetCachedApp();
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    if (cheats && app && app->IsDebugMode())
    {
        // The manager tells its targets by message, with the code and its words.
        cheats->AddNotificationTarget(static_cast<cIKWMessageTarget*>(this), 0);
        cheats->RegisterCheatCode(kCheatCode, cPXString(kTutorialCheatWord));
    }
    return true;
}

bool cVYRTutorialSystem::Shutdown()
{
    if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
    {
        cheats->RemoveNotificationTarget(static_cast<cIKWMessageTarget*>(this), 0);
        cheats->UnregisterCheatCode(kCheatCode);
    }
    if (mpController)
    {
        mpController->Detach();
        mpController.Reset();
    }
    _RegisterMessages(false);
    mbInitialized = false;
    return true;
}

void cVYRTutorialSystem::StartTutorial()
{
    // A controller that is already there is kept and not initialised again. The step isn't chosen
    // here; callers that want a certain one call SetTutorialStep afterwards.
    if (!mpController)
    {
        mpController = new cVYRTutorialController(*this);
        mpController->Init();
    }
    mbRunning = true;
    mbEndedIncomplete = false;
    if (cIVYRTutorialRegistry* registry = _TutorialRegistry())
        registry->SetTutorialInProgress(mTutorialID, true);
}

bool cVYRTutorialSystem::EndTutorial(bool completed)
{
    if (mpController)
    {
        // Held until the detach is done: the controller may be what asked for the end.
        cKWRefPtr<cVYRTutorialController> controller = mpController;
        // Cleared before Detach, so calls that come back into the system meanwhile find no
        // controller.
        mpController.Reset();
        controller->Detach();
    }
    // Quitting leaves the registry's state as it is for now; mbEndedIncomplete remembers it for
    // the next save.
    if (completed)
        if (cIVYRTutorialRegistry* registry = _TutorialRegistry())
            registry->SetTutorialInProgress(mTutorialID, false);
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
    {
        view->CloseSecondModalPanel();
        view->CloseModalPanel();
    }
    mbRunning = false;
    mbEndedIncomplete = !completed;
    return completed;
}

cIKWLuaState* cVYRTutorialSystem::GetLuaState()
{
    if (!mpLua)
        if (cIVYRAdvisorSystem* advisors = VYRGetAdvisorSystem())
            mpLua = advisors->GetLuaState();
    return mpLua.get();
}

bool cVYRTutorialSystem::IsEdgeScrollAllowed() const
{
    const cVYRTutorialTask* task = GetCurrentTask();
    return !task || cVYRTutorialController::TaskAllowsEdgeScroll(task);
}

cVYRTutorialTask* cVYRTutorialSystem::GetCurrentTask() const
{
    return mpController ? mpController->GetCurrentTask() : nullptr;
}

bool cVYRTutorialSystem::OnWindowCommand(const Uint32 (&command)[4])
{
    // Every path returns true: the controller is told of the command but does not block it.
    if (!mpController || command[0] != kTutorialCommandKind)
        return true;
    if (command[1] == kTutorialButtonClicked || command[1] == kTutorialButtonClickedAlt)
        mpController->OnCommand(command[2]);
    else if (command[1] == kTutorialItemChosen)
        mpController->OnCommand(command[3]);
    return true;
}

void cVYRTutorialSystem::RefreshWindowStates()
{
    if (mpController)
        mpController->RefreshWindowStates();
}

bool cVYRTutorialSystem::OnItemMenuShown(cIKWUnknown* menu)
{
    if (mpController)
        mpController->OnItemMenuShown(menu);
    return true;
}

bool cVYRTutorialSystem::FilterCityPointer(Sint32& x, Sint32& y, Sint32 phase)
{
    return mpController ? mpController->FilterCityPointer(x, y, phase) : true;
}

bool cVYRTutorialSystem::SetTutorialStep(Uint32 tutorialId, Uint32 step)
{
    // Without a controller neither the id nor the step is changed, which is why the cheat's reset
    // calls StartTutorial first.
    if (!mpController)
        return false;
    const Sint32 result = mpController->SetTask(tutorialId, step);
    mTutorialID = tutorialId;
    mStep = static_cast<Uint32>(result);
    return true;
}

bool cVYRTutorialSystem::NotifyZoningRefused(Uint32 code)
{
    if (mpController)
        mpController->OnZoningRefused(code);
    return true;
}

bool cVYRTutorialSystem::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessagePreSave:
            // After a quit the first save comes here with the flag set: the tutorial is marked
            // finished and the flag cleared, so later saves do nothing. No controller is needed,
            // as the quit has dropped it already.
            if (mbEndedIncomplete)
                EndTutorial(true);
            break;
        case kVYRMessageTutorial_EndTutorial:
            // Word 1 is 0 for a completed tutorial. Once the controller is gone a further end
            // message is ignored, so it can't mark a quit tutorial as finished.
            if (mpController)
                EndTutorial(message->GetData(1) == 0);
            break;
        case kVYRMessagePostCityInitComplete:
            // The restart is tried once, and counts as done even when the registry lacks the
            // tutorial or has it finished. mbRunning comes from Read or an earlier start.
            if (!mbRestartDone && mbRunning)
            {
                const cIVYRTutorialRegistry* registry = _TutorialRegistry();
                const cVYRTutorialEntry* entry =
                    registry ? registry->FindTutorial(mTutorialID) : nullptr;
                if (entry && entry->inProgress)
                    StartTutorial();
                mbRestartDone = true;
            }
            break;
        case kVYRMessageCheatCode:
            if (message->GetData(1) == kCheatCode)
            {
                const auto* text = static_cast<const cIKWString*>(message->GetDataPointer(2));
                OnCheatText(text ? text->ToChar() : "");
            }
            break;
        default:
            break;
    }
    return true;
}

void cVYRTutorialSystem::_ResetTutorial(Uint32 id)
{
    cIVYRApp* app = VYRGetCachedApp();
    if (cIVYRRegion* region = app ? app->GetCurrentRegion() : nullptr)
        region->ResetTutorialCity(id);
}

void cVYRTutorialSystem::_SaveTutorial(Uint32 id)
{
    cIVYRApp* app = VYRGetCachedApp();
    if (!app)
        return;
    cKWRefPtr<cIVYRRegionalCity> city;
    // The city gets the id before the save. Without a current regional city the save is made all
    // the same.
    if (cIKWUnknown* current = app->GetCurrentRegionalCity();
        current && current->QueryInterface(kVYRRegionalCityIID, city.AsPPVoid()))
        city->SetTutorialID(id);
    app->SaveCityWithMessages(true, false);
}

void cVYRTutorialSystem::OnCheatText(const char* text)
{
    // The code word is put back when missing, so the verb is argument 1 in both forms and the
    // counts below include the code word: "step 4" becomes three arguments, with 4 as the number.
    cPXCommandLine words(text);
    // The message form leaves the code word out; the window form keeps it.
    if (!words.GetArgument(0).IsEqual(cPXString(kTutorialCheatWord), false))
        words = cPXCommandLine(
            (cPXString(kTutorialCheatWord) + cPXString(" ") + cPXString(text ? text : ""))
                .ToChar());
    cPXString verb = words.GetArgument(1);
    verb.MakeLower();
    const Uint32 count = words.GetArgumentCount();
    cIVYRApp* app = VYRGetCachedApp();
    if (count == 3)
    {
        const Uint32 n = PXStrToUint32(words.GetArgument(2).ToChar());
        if (verb.IsEqual("reset") && app)
        {
            _ResetTutorial(n);
            StartTutorial();
            SetTutorialStep(n, 0);
        }
        else if (verb.IsEqual("save") && n != 0 && n != kTutorialNoId)
        {
            // The fields are set before the save because Write reads them. mbEndedIncomplete has
            // to be clear by then: a pre-save message finding it set would end the tutorial and
            // turn mbRunning off.
            mbRunning = true;
            mTutorialID = n;
            mStep = 0;
            mbEndedIncomplete = false;
            _SaveTutorial(n);
        }
        else if (verb.IsEqual("step"))
            SetTutorialStep(mTutorialID, n);
    }
    else if (count == 2)
    {
        if (verb.IsEqual("save"))
            _SaveTutorial(mTutorialID);
        else if (verb.IsEqual("next") && mpController)
            mpController->NextTask();
        else if (verb.IsEqual("quit") && mpController)
            EndTutorial(false);
        else if (verb.IsEqual("reset") && app)
        {
            _ResetTutorial(mTutorialID);
            StartTutorial();
            SetTutorialStep(mTutorialID, 0);
        }
    }
}

bool cVYRTutorialSystem::Write(cIKWWriteStream& stream)
{
    if (!stream.IsOK())
        return false;
    // Read takes the same fields in this order, 2 + 1 + 4 + 4 = 11 bytes; a change to them needs a
    // new kVersion, as Read refuses other versions.
    stream.WriteUint16(kVersion);
    stream.WriteUint8(mbRunning ? 1 : 0);
    stream.WriteSint32(static_cast<Sint32>(mStep));
    stream.WriteSint32(static_cast<Sint32>(mTutorialID));
    return stream.IsOK();
}

bool cVYRTutorialSystem::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    if (!stream.IsOK())
        return false;
    // Read into locals first, so that a stream that breaks off leaves the members as they were.
    Uint8 running = 0;
    Sint32 step = 0;
    Sint32 id = 0;
    if (!stream.ReadUint8(&running) || !stream.ReadSint32(&step) || !stream.ReadSint32(&id) ||
        !stream.IsOK())
        return false;
    mbRunning = running != 0;
    mStep = static_cast<Uint32>(step);
    mTutorialID = VYRMapDefaultId(static_cast<Uint32>(id));
    return true;
}

bool VYRTutorialAllows(const Uint32 (&command)[4])
{
    auto* system = VYRGetCachedCitySubsystemAs<cIVYRTutorialSystem>(kVYRSubsystemTutorialSystem);
    // With no city, no tutorial system or no running tutorial the command is allowed without being
    // shown to the controller.
    if (!VYRGetCity() || !system || !system->IsTutorialRunning())
        return true;
    return system->OnWindowCommand(command);
}
