#include "resdb/cKWPersistWriteRecordBase.h"

bool cKWPersistWriteRecordBase::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWPersistWriteRecordIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWPersistWriteRecord*>(this);
    AddRef();
    return true;
}

Uint32 cKWPersistWriteRecordBase::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

cIKWPersistObjectCollector* cKWPersistWriteRecordBase::_Collector() const
{
    return mFrames.empty() ? nullptr : mFrames.back().get();
}

cIKWWriteStream* cKWPersistWriteRecordBase::GetStream()
{
    cIKWPersistObjectCollector* collector = _Collector();
    return collector ? collector->GetStream() : nullptr;
}
