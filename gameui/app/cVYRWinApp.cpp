/*
 * Runs the window that holds the game's current screen, from intro or splash screen to region
 * screen or city view. Init registers for commands and cheat codes and shows the first screen;
 * Shutdown undoes this. At most one screen is held at a time: the Show methods refuse while
 * mpScreen is set, so a change goes through HideScreen or ReplaceScreenWithCityView. Keys that no
 * window handled become commands through the key accelerator, and messages arrive both through
 * DoWinMsg and through the member message target. Draw also measures the frame rate.
 */
#include "gameui/app/cVYRWinApp.h"

#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "gameui/debug/cKWLuaScriptListWin.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "gameui/common/cVYRWinCheatCodeDialog.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "region/screen/cVYRWinRegionScreen.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "util/cPXCommandLine.h"
#include "util/cPXString.h"
#include "web/dialogs/cVYRClockPanel.h"

#include <set>

namespace
{

constexpr Uint32 kKeysGroup = 0x6a231eaa;
constexpr Uint32 kKeysInstance = 0x6a9362f1;
constexpr const char* kCaption = "WinVYRApp";
// The code word that opens the hidden panel.
const cPXString& _CheatWord()
{
    static const cPXString word("OpenDoor");
    return word;
}

// Set by Init and cleared by Shutdown. It holds no reference, so it does not keep the window
// alive.
cVYRWinApp* gWinApp = nullptr;
// While this is null, OpenCheatCodeDialog builds its own dialog.
tVYRCheatCodeDialogMaker gCheatCodeDialogMaker = nullptr;

} // namespace

void VYRSetCheatCodeDialogMaker(tVYRCheatCodeDialogMaker maker)
{
    gCheatCodeDialogMaker = maker;
}

cVYRWinApp* VYRGetCachedWinApp()
{
    return gWinApp;
}

cVYRWinApp::cVYRWinApp(cIVYRApp* app) : mpApp(app) {}

cVYRWinApp::cVYRWinApp(cIVYRApp* app, cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context), mpApp(app)
{
}

cVYRWinApp::~cVYRWinApp()
{
    // Does nothing when Shutdown has already run, since that clears mbInitialized.
    Shutdown();
}

bool cVYRWinApp::QueryInterface(Uint32 iid, void** out)
{
    // The message target is a member object, not a base class, so the pointer handed out is the
    // member's while the reference is counted on the window.
    if (iid == kKWMessageTargetIID)
    {
        *out = static_cast<cIKWMessageTarget*>(&mMessageTarget);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

bool cVYRWinApp::Init()
{
    if (mbInitialized)
        return true;
    // Set before the work below, so a second call cannot register the targets and the cheat code
    // twice.
    mbInitialized = true;
    KWWin::Init();
    cPXString caption(kCaption);
    SetCaption(caption);
    SetID(kVYRWinAppID);
    SetFlag(kKWWinFlagSortable, false);
    // The size is taken from the parent once, so the window must have its parent before Init to
    // fill it.
    if (cIKWWin* parent = GetParent())
        SetArea(0, 0, parent->GetWidth(), parent->GetHeight());
    _LoadKeyAccelerator();
    mFrameTimer.Start();
    // Set before the first screen is made, so VYRGetCachedWinApp already answers while that screen
    // starts.
    gWinApp = this;

    cKWFrameWork* frameWork = KWFrameWork();
    const cPXCommandLine* commandLine = frameWork ? frameWork->GetCommandLine() : nullptr;
    cPXString intro;
    // Only an intro option with the value off leads to the splash screen. No framework, no command
    // line, no such option or another value leads to the intro.
    const bool introOff = commandLine && commandLine->GetOptionValue("intro", intro, true) &&
                          intro.IsEqual("off", true);
    const bool shown = introOff ? ShowSplashScreen() : ShowIntro();
    // Without the intro or the splash screen the game still starts, on the screen they lead to.
    if (!shown)
        ShowRegionScreen();

    KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, mpGraphicSystem);
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->AddTarget(&mMessageTarget, kCommandID_OpenCheatCodeDialog);
    if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
    {
        cheats->AddNotificationTarget(&mMessageTarget, 0);
        // The id given here comes back in the cheat message, where DoWinMsg and DoMessage compare
        // it before opening the panel.
        cheats->RegisterCheatCode(kVYRWinAppCheatCodeID, _CheatWord());
    }
    KWLuaRegisterScriptDebugCommands(true);
    // The panel the player left open at the last run opens again.
    if (const cVYRPreferences* preferences = mpApp ? mpApp->GetPreferences() : nullptr;
        preferences && preferences->GetClockShown())
        OpenHiddenPanel();
    return true;
}

bool cVYRWinApp::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    SetKeyAccelerator(nullptr);
    mpKeyAccelerator.Reset();
    KWLuaRegisterScriptDebugCommands(false);
    // Takes back what Init registered, so that neither the cheat manager nor the message server
    // keeps a pointer to mMessageTarget, which dies with this window.
    if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
    {
        cheats->RemoveNotificationTarget(&mMessageTarget, 0);
        cheats->UnregisterCheatCode(kVYRWinAppCheatCodeID);
    }
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->RemoveTarget(&mMessageTarget, kCommandID_OpenCheatCodeDialog);
    if (mpScreen)
    {
        // The local reference keeps the screen alive once mpScreen lets go, until it is shut down
        // and removed from the children.
        const cKWRefPtr<cIKWWin> screen = mpScreen;
        mpScreen.Reset();
        mpCityView = nullptr;
        screen->Shutdown();
        RemoveChild(screen.get());
    }
    mpGraphicSystem.Reset();
    // Another window may have taken the slot since; its entry must stay.
    if (gWinApp == this)
        gWinApp = nullptr;
    KWWin::Shutdown();
    return true;
}

// Fills the table that turns keys into commands. If the resource or the accelerator class is not
// available, mpKeyAccelerator stays null and _HandleKey turns down every key, but the game still
// starts.
void cVYRWinApp::_LoadKeyAccelerator()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIPXWinKeyAcceleratorRes> keys;
    const cKWPersistResourceKey key(kPXWinKeyAcceleratorResType, kKeysGroup, kKeysInstance);
    if (!resources ||
        !resources->GetResource(key, kPXWinKeyAcceleratorResIID, keys.AsPPVoid(), 0, 0) || !keys)
        return;
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (!com || !com->GetClassObject(kPXWinKeyAcceleratorCID, kPXWinKeyAcceleratorIID, &raw) ||
        !raw)
        return;
    // Attach takes over the reference that GetClassObject handed out instead of adding another.
    mpKeyAccelerator.Attach(static_cast<cIPXWinKeyAccelerator*>(raw));
    mpKeyAccelerator->Init();
    keys->CopyTo(mpKeyAccelerator.get());
}

// Screens

cKWRefPtr<cIKWWin> cVYRWinApp::_MakeScreen(Uint32 classId)
{
    cKWRefPtr<cIKWWin> screen;
    // The region screen is built directly; other screens come from the class registry by their id,
    // and the result is null when that fails.
    if (classId == kVYRWinRegionScreenCID)
    {
        screen = new cVYRWinRegionScreen(GetWinMgr(), GetWinMgrContext());
        return screen;
    }
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (com && com->GetClassObject(classId, kKWWinIID, &raw) && raw)
    {
        screen.Attach(static_cast<cIKWWin*>(raw));
        return screen;
    }
    // The set lives as long as the process and insert reports true only for a new id, so each
    // missing class is logged once however often it is asked for.
    static std::set<Uint32> logged;
    if (logged.insert(classId).second)
        KWLogWarning("Warning: cVYRWinApp : The screen %08x cannot be shown: its class is not "
                     "registered\n",
                     classId);
    return screen;
}

// Takes its own reference in mpScreen, so callers may pass a pointer from a temporary. A null
// screen changes nothing and gives false, which lets Init fall back to the region screen.
bool cVYRWinApp::_ShowScreen(cIKWWin* screen, cIKWUnknown* cityView)
{
    if (!screen)
        return false;
    mpScreen = screen;
    mpCityView = cityView;
    AddChild(screen);
    screen->Show();
    cIKWWinMgr* manager = GetWinMgr();
    // Focus goes to the screen only if the manager still knows it as a window after Show.
    if (manager && manager->IsWindow(screen))
        manager->SetFocus(screen);
    return true;
}

bool cVYRWinApp::ShowIntro()
{
    // A screen that is already up is never replaced here; HideScreen has to come first.
    if (mpScreen)
        return false;
    return _ShowScreen(_MakeScreen(kVYRWinIntroVideoScreenCID).get(), nullptr);
}

bool cVYRWinApp::ShowSplashScreen()
{
    if (mpScreen)
        return false;
    return _ShowScreen(_MakeScreen(kVYRWinSplashScreenCID).get(), nullptr);
}

bool cVYRWinApp::ShowRegionScreen()
{
    if (mpScreen)
        return false;
    return _ShowScreen(_MakeScreen(kVYRWinRegionScreenCID).get(), nullptr);
}

bool cVYRWinApp::ShowCityView()
{
    if (mpScreen)
        return false;
    const cKWRefPtr<cIKWWin> screen = _MakeScreen(kVYRView3DWinCID);
    // The view object and its window share one count: the screen's reference covers both.
    return _ShowScreen(screen.get(), screen.get());
}

bool cVYRWinApp::ReplaceScreenWithCityView()
{
    if (mpCityView)
        return true;
    // The new view is made before the old screen is hidden, so if it cannot be made the player
    // keeps the current screen instead of an empty window.
    const cKWRefPtr<cIKWWin> view = _MakeScreen(kVYRView3DWinCID);
    if (!view)
        return false;
    HideScreen();
    return _ShowScreen(view.get(), view.get());
}

bool cVYRWinApp::HideScreen()
{
    if (!mpScreen)
        return false;
    // Both members are cleared before the screen shuts down, so code that runs during its shutdown
    // finds no current screen. The local reference keeps it alive meanwhile.
    const cKWRefPtr<cIKWWin> screen = mpScreen;
    mpScreen.Reset();
    mpCityView = nullptr;
    // Shut down now, even when the manager destroys it later: the screens share command ids,
    // and the next screen registers them as it starts.
    screen->Shutdown();
    if (!KWWin::DestroyWindow(screen.get()))
    {
        // Without a manager nothing would take it down later.
        screen->Shutdown();
        RemoveChild(screen.get());
    }
    return true;
}

// Messages

bool cVYRWinApp::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgUnhandledKey &&
        (msg.word2 == kKWWinMsgKeyDown || msg.word2 == kKWWinMsgKeyUp))
        return _HandleKey(msg);
    if (msg.type == kVYRMessageCheatCode && msg.word1 == kVYRWinAppCheatCodeID)
    {
        OpenHiddenPanel();
        return true;
    }
    // Unlike the key and cheat cases, a focus change also goes on to the base class.
    if (msg.type == kMessageTypeAppGainLoseFocus)
        _OnFocusChange(msg);
    return KWWin::DoWinMsg(msg);
}

bool cVYRWinApp::_HandleKey(const KWWinMsg& msg)
{
    // word3 holds the address of the original key message, whose first two words are looked up.
    // Whoever sends the unhandled-key message must keep that original alive during the call.
    const auto* key = reinterpret_cast<const KWWinMsg*>(msg.word3);
    Uint32 command = 0;
    // Command 0 counts as no command, so the key is reported as not handled.
    if (!key || !mpKeyAccelerator ||
        !mpKeyAccelerator->LookupType(static_cast<Uint32>(key->word1),
                                      static_cast<Uint32>(key->word2),
                                      msg.word2 == kKWWinMsgKeyDown, &command) ||
        command == 0)
        return false;
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->ExecuteCommand(command, nullptr, nullptr);
    // A key with a command counts as handled even when there is no command server to run it.
    return true;
}

// Tells the app directly, then sends a message of the same type through the message server for
// other listeners. The app is told even when there is no server.
void cVYRWinApp::_OnFocusChange(const KWWinMsg& msg)
{
    const bool gained = msg.word1 != 0;
    if (mpApp)
        mpApp->OnFocusChange(gained);
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> notice = server ? KWCreateMessage(kMessageTypeAppGainLoseFocus) : nullptr;
    if (!notice)
        return;
    notice->SetData(1, static_cast<Uint32>(msg.word1));
    server->Send(notice);
}

bool cVYRWinApp::cMessageTarget::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    if (message->GetType() == kCommandID_OpenCheatCodeDialog)
        mWindow.OpenCheatCodeDialog(kCommandID_OpenCheatCodeDialog);
    else if (message->GetType() == kVYRMessageCheatCode &&
             message->GetData1() == kVYRWinAppCheatCodeID)
        mWindow.OpenHiddenPanel();
    return true;
}

bool cVYRWinApp::OpenCheatCodeDialog(Uint32 commandId)
{
    cIKWWinMgr* manager = GetWinMgr();
    if (commandId != kCommandID_OpenCheatCodeDialog || !manager)
        return false;
    cKWRefPtr<cIKWWin> dialog;
    // A maker hands over its reference and must return a dialog ready to run, because only the
    // built-in dialog is added as a child and initialized here.
    if (gCheatCodeDialogMaker)
        dialog.Attach(gCheatCodeDialogMaker());
    else
    {
        dialog = new cVYRWinCheatCodeDialog(manager, GetWinMgrContext());
        AddChild(dialog.get());
        dialog->Init();
    }
    if (!dialog)
        return false;
    // The dialog is destroyed only after its modal run ends; the local reference keeps the object
    // valid through both calls.
    manager->DoModal(dialog.get());
    manager->DestroyWindow(dialog.get());
    return false;
}

bool cVYRWinApp::OpenHiddenPanel()
{
    cIKWWinMgr* manager = GetWinMgr();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main)
        return false;
    // An open panel is found by its id and brought to the front, so asking twice does not build a
    // second one.
    if (const cKWRefPtr<cIKWWin> panel(main->GetChildByID(kVYRHiddenPanelID)); panel)
    {
        panel->Show();
        main->BringChildToFront(panel.get());
    }
    // Built from its layout with its controller, whose closing clears the setting again.
    else if (!cVYRClockPanel::Show())
        return false;
    // Saved only once the panel is showing; Init reads it at the next start to open the panel
    // again.
    if (cVYRPreferences* preferences = mpApp ? mpApp->GetPreferences() : nullptr)
        preferences->SetClockShown(true);
    return true;
}

// Frames

Uint64 cVYRWinApp::_FrameMicroseconds()
{
    return mFrameTimer.GetElapsed();
}

bool cVYRWinApp::Draw()
{
    ++mFrameCount;
    // A frame too short to measure keeps the last rate rather than dividing by zero.
    if (const Uint64 elapsed = _FrameMicroseconds(); elapsed != 0)
        mFrameRate = static_cast<Float32>(1000000.0 / static_cast<Float64>(elapsed));
    // Restarted before drawing, so the time this frame takes to draw counts towards the next
    // measurement.
    mFrameTimer.Start();
    return KWWin::Draw();
}
