#pragma once

#include "ui/window/cIKWWinGenHandler.h"

// A generic window's handler kept alive by references: it answers ids 1 and the handler with
// itself, takes no field messages unless it says otherwise, and is deleted at its last release,
// after _OnLastRelease. While it is being deleted a reference taken and given back again does
// not delete it twice.
class cKWWinGenHandlerBase : public cIKWWinGenHandler
{
public:
    cKWWinGenHandlerBase(const cKWWinGenHandlerBase&) = delete;
    cKWWinGenHandlerBase& operator=(const cKWWinGenHandlerBase&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

    Uint32 GetRefCount() const { return mRefCount; }

protected:
    cKWWinGenHandlerBase() = default;
    virtual ~cKWWinGenHandlerBase() = default;
    // Runs once, when the last reference goes and before the handler is deleted.
    virtual void _OnLastRelease() {}
    // Gives back a reference taken with AddRef without deleting the handler at 0: for a handler
    // that holds itself while its constructor hands it out.
    void _DropWithoutDelete() { --mRefCount; }

private:
    Uint32 mRefCount = 0;
};
