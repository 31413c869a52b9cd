#pragma once

#include "ui/window/cIKWWinGenHandler.h"

// The handler the layouts give every generic window they make: it takes only the window's
// initialisation, so that the window's Init succeeds, and leaves every other message to the
// window. While it lives it holds the module's class director.
class cKWWinGenDefaultHandler final : public cIKWWinGenHandler
{
public:
    cKWWinGenDefaultHandler() = default;
    cKWWinGenDefaultHandler(const cKWWinGenDefaultHandler&) = delete;
    cKWWinGenDefaultHandler& operator=(const cKWWinGenDefaultHandler&) = delete;

    // Ids 1 and kKWWinGenHandlerIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // Deletes the handler at a count of 0.
    Uint32 Release() override;

    bool HandleMsg(cIKWWinGen*, KWWinMsg*) override { return false; }
    bool HandleMsgFields(cIKWWinGen* window, Uint32 type, std::uintptr_t word1,
                         std::uintptr_t word2, std::uintptr_t word3) override;

private:
    ~cKWWinGenDefaultHandler() = default;

    Uint32 mRefCount = 0;
};
