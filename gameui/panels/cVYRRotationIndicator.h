#pragma once

#include "framework/cIKWMessageTarget.h"
#include "ui/window/cIKWWinGenHandler.h"

class cIKWWin;

constexpr Uint32 kVYRRotationIndicatorWindowID = 0xea8cad14;

// Keeps a row of child windows in step with the view's rotation: of the children numbered after
// the indicator window's own id, only the one at the current rotation shows.
class cVYRRotationIndicator final : public cIKWWinGenHandler, public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Attached, it listens to the city's start and the view's rotation changes; detached, no more.
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }
    bool DoMessage(cIKWMessage* message) override;

    void UpdateRotation();

private:
    ~cVYRRotationIndicator() = default;
    void _Listen(bool on);

    Uint32 mRefCount = 0;
    cIKWWin* mpWindow = nullptr;
};
