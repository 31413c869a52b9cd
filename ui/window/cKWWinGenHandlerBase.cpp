#include "ui/window/cKWWinGenHandlerBase.h"

namespace
{

// The count a handler holds while it is deleted: far from both ends, so no release reaches 0.
constexpr Uint32 kDyingRefCount = 0x40000000;

} // namespace

bool cKWWinGenHandlerBase::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWWinGenHandlerIID)
        return false;
    *out = static_cast<cIKWWinGenHandler*>(this);
    AddRef();
    return true;
}

Uint32 cKWWinGenHandlerBase::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = kDyingRefCount;
    _OnLastRelease();
    delete this;
    return 0;
}
