#include "web/http/cPXHTTPClient.h"

#include "framework/cIKWMessageTarget.h"
#include "util/PXMemory.h"
#include "util/PXPath.h"

cPXHTTPClient::~cPXHTTPClient()
{
    Shutdown();
}

Uint32 cPXHTTPClient::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cPXHTTPClient::Release()
{
    const Uint32 count = PXAtomicAdd(&mRefCount, -1);
    if (count != 0 && count != 0xffffffffu)
        return count;
    delete this;
    return 0;
}

bool cPXHTTPClient::Init()
{
    mbInitialised = true;
    return true;
}

bool cPXHTTPClient::Shutdown()
{
    cPXCriticalSectionLock lock(mLock);
    mbInitialised = false;
    return true;
}

void cPXHTTPClient::SetNotifyTarget(cIKWMessageTarget* target)
{
    cPXCriticalSectionLock lock(mLock);
    mTarget = target;
}

void cPXHTTPClient::SetSpoolFolder(const cPXString& path)
{
    cPXCriticalSectionLock lock(mLock);
    mSpoolFolder = path;
    if (!mSpoolFolder.IsEmpty() && !PXIsPathSeparator(mSpoolFolder[mSpoolFolder.size() - 1]))
        mSpoolFolder.Append('/');
}

void cPXHTTPClient::SetSpoolSuffix(const cPXString& suffix)
{
    cPXCriticalSectionLock lock(mLock);
    mSpoolSuffix = suffix;
}

Uint32 cPXHTTPClient::Request(Uint32, const cPXString&, const cPXString*, bool,
                              const tPXHTTPHeader*, Uint32, Uint32)
{
    // Waits for web/: the request queue and its worker thread over the socket layer; until then
    // every request is refused.
    return 0;
}

bool cPXHTTPClient::Cancel(Uint32)
{
    return false;
}

Sint32 cPXHTTPClient::Hold(bool)
{
    // No worker runs yet, so there is nothing to hold.
    return 0;
}
