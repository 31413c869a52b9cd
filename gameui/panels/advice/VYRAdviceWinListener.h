#pragma once

#include "ui/window/cIKWWinGenHandler.h"

#include <cstdint>

// The handler an advice controller gives its windows: it counts as the controller, and their
// messages go to the controller's OnWinMessage.
template <typename tOwner>
class cVYRAdviceWinListener final : public cIKWWinGenHandler
{
public:
    explicit cVYRAdviceWinListener(tOwner& owner) : mOwner(owner) {}
    bool QueryInterface(Uint32 iid, void** out) override { return mOwner.QueryInterface(iid, out); }
    Uint32 AddRef() override { return mOwner.AddRef(); }
    Uint32 Release() override { return mOwner.Release(); }
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override
    {
        return mOwner.OnWinMessage(window, msg);
    }
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

private:
    tOwner& mOwner;
};
