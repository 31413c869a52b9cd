#include "ui/layout/classes/cKWWinGenDefaultHandler.h"

#include "ui/layout/cKWWinLayoutCOMDirector.h"

bool cKWWinGenDefaultHandler::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWWinGenHandlerIID)
        return false;
    *out = static_cast<cIKWWinGenHandler*>(this);
    AddRef();
    return true;
}

Uint32 cKWWinGenDefaultHandler::AddRef()
{
    KWGetWinLayoutCOMDirector()->AddRef();
    return ++mRefCount;
}

Uint32 cKWWinGenDefaultHandler::Release()
{
    KWGetWinLayoutCOMDirector()->Release();
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cKWWinGenDefaultHandler::HandleMsgFields(cIKWWinGen*, Uint32 type, std::uintptr_t,
                                              std::uintptr_t, std::uintptr_t)
{
    return type == kKWWinGenMsgInit;
}
