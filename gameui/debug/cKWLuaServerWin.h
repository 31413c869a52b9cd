#pragma once

#include "framework/cIKWMessageTarget.h"
#include "ui/window/KWWinGen.h"
#include "util/cKWRefPtr.h"

#include <span>

class cIKWLuaScriptServer;

// The debugger windows' own messages to themselves.
constexpr Uint32 kKWWinMsgLuaDebugRefresh = 0x8ba2bc62;
constexpr Uint32 kKWWinMsgLuaDebugPoll = 0x2bab105e;

// Starts a debugger window as they all start: the script server taken, drawn in its own buffer,
// moveable with a close box and without the default keys.
void KWLuaStartDebugWindow(KWWinGen& window, cKWRefPtr<cIKWLuaScriptServer>& server);

// A debugger window that follows the script server's messages: it answers for its own class and
// as a message target, and asks itself for a refresh once it is started.
class cKWLuaServerWin : public KWWinGen, public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWinGen::AddRef(); }
    Uint32 Release() override { return KWWinGen::Release(); }

protected:
    cKWLuaServerWin(Uint32 classId, std::span<const Uint32> messages);
    ~cKWLuaServerWin() override;

    // Started and following the messages, with a refresh posted to itself; false when it was
    // started already.
    bool _StartFollowing();
    void _RegisterMessages(bool on);

    cKWRefPtr<cIKWLuaScriptServer> mpServer;

private:
    Uint32 mClassId;
    std::span<const Uint32> mMessages;
    bool mbRegistered = false;
};
