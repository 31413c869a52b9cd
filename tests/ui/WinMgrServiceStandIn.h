#pragma once

// The window manager stand-in as the framework's window manager service, for game code that
// looks the manager up: a test sets what it answers on capture, modal runs and input
// coalescing, and reads the message boxes it was asked to show.
#include "framework/cKWSystemService.h"
#include "tests/ui/WinMgrStandIn.h"
#include "util/cPXString.h"

#include <functional>
#include <string>
#include <vector>

class cWinMgrServiceStandIn final : public cKWSystemService, public cWinMgrStandIn
{
public:
    struct sBox
    {
        std::string text;
        std::string caption;
        Uint32 style;
    };

    cWinMgrServiceStandIn() : cKWSystemService(kKWWinMgrDefaultSysServiceID, 1250000) {}

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWWinMgrIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWWinMgr*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool IsModalRunning() override { return modalRunning; }
    Uint32 CoalescePendingInput() override { return coalesced; }
    // What the modal run answers: the test's function, else the stand-in's failure.
    Sint32 DoModal(cIKWWin* window) override
    {
        return onModal ? (modalRuns.push_back(window), onModal(window))
                       : cWinMgrStandIn::DoModal(window);
    }
    Sint32 MessageBox(const cIKWString& text, const cIKWString& caption, Uint32 style) override
    {
        boxes.push_back({text.ToChar(), caption.ToChar(), style});
        return 0;
    }

    bool modalRunning = false;
    Uint32 coalesced = 0;
    std::vector<sBox> boxes;
    std::function<Sint32(cIKWWin*)> onModal;
};
