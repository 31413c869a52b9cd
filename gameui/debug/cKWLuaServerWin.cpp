/*
 * Starts a debugger window that follows the script server. _StartFollowing takes the server and
 * sets the window flags through KWLuaStartDebugWindow, registers the window for the message list
 * given at construction, and posts it a refresh. _RegisterMessages adds or removes that whole
 * list, with one flag telling which was done last.
 */
#include "gameui/debug/cKWLuaServerWin.h"

#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "script/cIKWLuaScriptServer.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

void KWLuaStartDebugWindow(KWWinGen& window, cKWRefPtr<cIKWLuaScriptServer>& server)
{
    KWGetSystemService(kKWLuaScriptServerSystemServiceID, kKWLuaScriptServerIID, server);
    window.SetFlag(kKWWinFlagPixelBuffer, true);
    cIKWWinGen* gen = window.GetGenInterface();
    gen->SetGenFlag(kKWWinGenFlagMoveable | kKWWinGenFlagCloseVisible, true);
    gen->SetGenFlag(kKWWinGenFlagCloseDisabled | kKWWinGenFlagDefaultKeys, false);
    // Named with its class, so the base Init runs directly: a virtual call would enter the derived
    // window's own Init, and from there possibly this function again.
    window.KWWinGen::Init();
}

cKWLuaServerWin::cKWLuaServerWin(Uint32 classId, std::span<const Uint32> messages)
    : mClassId(classId), mMessages(messages)
{
}

cKWLuaServerWin::~cKWLuaServerWin() = default;

bool cKWLuaServerWin::QueryInterface(Uint32 iid, void** out)
{
    if (iid == mClassId)
    {
        *out = this;
        AddRef();
        return true;
    }
    if (iid == kKWMessageTargetIID)
    {
        *out = static_cast<cIKWMessageTarget*>(this);
        AddRef();
        return true;
    }
    return KWWinGen::QueryInterface(iid, out);
}

bool cKWLuaServerWin::_StartFollowing()
{
    if (IsInitialized())
        return false;
    KWLuaStartDebugWindow(*this, mpServer);
    _RegisterMessages(true);
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->PostWinMsg(this, kKWWinMsgLuaDebugRefresh, 0, 0, 0);
    return true;
}

void cKWLuaServerWin::_RegisterMessages(bool on)
{
    // Asking for the state already held does nothing, so the list is not added twice or removed
    // without having been added.
    if (on == mbRegistered)
        return;
    auto* target = static_cast<cIKWMessageTarget*>(this);
    if (on)
        KWAddNotifications(mMessages, target);
    else
        KWRemoveNotifications(mMessages, target);
    mbRegistered = on;
}
