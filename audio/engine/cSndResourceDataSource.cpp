/*
 * Keeps the key, cached validity and counted lock shared by resource-backed data sources. Derived
 * classes supply _LockWhole and _Probe, which Lock and IsValid call when needed. The key must be
 * set before validity is first asked, because a new key does not clear the cached answer.
 */
#include "audio/engine/cSndResourceDataSource.h"

#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXMemory.h"

cSndResourceDataSource::~cSndResourceDataSource()
{
    PXFree(mpLockBlock);
}

bool cSndResourceDataSource::SetResourceKey(const cKWPersistResourceKey& key)
{
    mKey = key;
    return true;
}

bool cSndResourceDataSource::GetResourceKey(cKWPersistResourceKey& out)
{
    out = mKey;
    return true;
}

bool cSndResourceDataSource::Lock(void** data, Uint32* size)
{
    // Counted before decoding and taken back on failure, so a failed first lock leaves the count
    // at zero and the next call tries again.
    ++mLockCount;
    if (mLockCount == 1)
    {
        void* block = nullptr;
        Uint32 blockSize = 0;
        if (!_LockWhole(block, blockSize))
        {
            --mLockCount;
            return false;
        }
        mpLockBlock = block;
        mLockSize = blockSize;
    }
    if (data)
        *data = mpLockBlock;
    if (size)
        *size = mLockSize;
    return true;
}

bool cSndResourceDataSource::Unlock()
{
    if (mLockCount == 0)
        return false;
    // Three locks need three unlocks, and the third frees the block; pointers given out by Lock
    // end with it.
    if (--mLockCount == 0)
    {
        PXFree(mpLockBlock);
        mpLockBlock = nullptr;
    }
    return true;
}

void cSndResourceDataSource::_DiscardLock()
{
    // Callers' pointers into the block end here even if they never unlocked.
    PXFree(mpLockBlock);
    mpLockBlock = nullptr;
    mLockCount = 0;
}

bool cSndResourceDataSource::IsValid()
{
    if (!mbValidKnown)
    {
        mbValid = _Probe();
        mbValidKnown = true;
    }
    return mbValid;
}

bool cSndResourceDataSource::SetValid(bool valid)
{
    mbValid = valid;
    mbValidKnown = true;
    return true;
}

bool cSndResourceDataSource::SetPosition(Uint32 position)
{
    mPosition = position;
    return true;
}

bool cSndResourceDataSource::_OpenKeyRecord(cKWRefPtr<cIKWDBRecord>& record) const
{
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    cIKWDBRecord* raw = nullptr;
    if (!resources || !resources->OpenRecord(mKey, &raw, false) || !raw)
        return false;
    record.Attach(raw);
    return true;
}
