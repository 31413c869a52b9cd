#pragma once

#include "framework/cIKWMessageTarget.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "util/cKWRefCount.h"

class cIKWWin;

// The query window's controller: the handler of the window's notifications while it runs
// modally. A close notification (0 or 1) ends the run with its code; a moved funding slider shows
// its monthly cost, writes the funding back and refills the fields that depend on it.
class cVYRQueryWindowController : public cKWRefCount,
                                  public cIKWWinGenHandler,
                                  public cIKWMessageTarget
{
public:
    explicit cVYRQueryWindowController(cIKWWin* window);
    cVYRQueryWindowController(const cVYRQueryWindowController&) = delete;
    cVYRQueryWindowController& operator=(const cVYRQueryWindowController&) = delete;

    // kKWWinGenHandlerIID gives the handler, kKWMessageTargetIID the message target.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWRefCount::AddRef(); }
    Uint32 Release() override { return cKWRefCount::Release(); }

    // Holds the object (the window's occupant) instead of the one held; true when it is set.
    bool SetHeldObject(cIKWUnknown* object);
    cIKWUnknown* GetHeldObject() const { return mpHeld; }
    cIKWWin* GetWindow() const { return mpWindow; }
    // Ends the window's modal run with the result and lets go of the window and the object.
    void EndQueryWindow(Sint32 result);

    // True only for a close notification it handled.
    bool OnQueryWindowNotification(cIKWWin* window, const KWWinMsg& msg);
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }
    bool DoMessage(cIKWMessage*) override { return false; }

protected:
    ~cVYRQueryWindowController() override;

private:
    void _DropWindow();

    // Referenced twice, as the window's owner and as its notifier.
    cIKWWin* mpWindow = nullptr;
    cIKWUnknown* mpHeld = nullptr;
};

// The query window's bar filter: a bitmap field with a fill attached draws as a value bar.
class cVYRQueryBarFilter final : public cKWRefCountOf<cIKWWinMsgFilter>
{
public:
    cVYRQueryBarFilter() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override;
    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override;
};
