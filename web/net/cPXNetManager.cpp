#include "web/net/cPXNetManager.h"

#include "platform/PXSocketLayer.h"

cPXNetManager::cPXNetManager() : cKWSystemService(kPXNetManager_SystemServiceID, 0) {}

cPXNetManager::~cPXNetManager()
{
    if (mbStarted)
        cPXNetManager::Shutdown();
}

bool cPXNetManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWSystemServiceIID && iid != kPXNetManagerIID)
        return false;
    *out = static_cast<cIKWSystemService*>(this);
    AddRef();
    return true;
}

bool cPXNetManager::Init()
{
    if (mbStarted)
        return true;
    mLastError = 0;
    mMajorVersion = 2;
    mMinorVersion = 0;
    mbStarted = true;
    Uint16 granted = 0;
    if (!PXSocketStartup(0x0002, &granted))
    {
        mMajorVersion = 1;
        mMinorVersion = 1;
        if (!PXSocketStartup(0x0101, &granted))
        {
            mLastError = PXSocketLastError();
            return false;
        }
    }
    mbLayerStarted = true;
    mMajorVersion = granted & 0xff;
    mMinorVersion = granted >> 8;
    return true;
}

bool cPXNetManager::Shutdown()
{
    if (!mbStarted)
        return true;
    mbStarted = false;
    if (!mbLayerStarted)
    {
        mLastError = kPXSocketErrorNotStarted;
        return false;
    }
    mbLayerStarted = false;
    if (PXSocketCleanup())
        return true;
    mLastError = PXSocketLastError();
    return false;
}

void* cPXNetManager::GetRemoteAccessEntry(Uint32 index) const
{
    return index < kRemoteAccessEntries ? mRemoteAccessTable[index] : nullptr;
}
