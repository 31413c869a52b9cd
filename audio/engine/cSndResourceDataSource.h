#pragma once

#include "audio/engine/cSndCountedDataSource.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"

class cIKWDBRecord;

// What the data sources of sound resources keep alike: their count, their key, the validity once
// probed, the position counter and the block a lock holds the whole sound in. Each kind decodes
// its own format.
class cSndResourceDataSource : public cSndCountedDataSource
{
public:
    cSndResourceDataSource() = default;
    // A lock nested deeper than the kind's own close still owns its block.
    ~cSndResourceDataSource() override;
    bool SetFileName(const char*) override { return false; }
    bool GetFileName(cIKWString&) override { return false; }
    bool SetResourceKey(const cKWPersistResourceKey& key) override;
    bool GetResourceKey(cKWPersistResourceKey& out) override;
    // The first lock decodes the whole sound into a block that later locks share.
    bool Lock(void** data, Uint32* size) override;
    bool Unlock() override;
    bool IsLocked() override { return mLockCount != 0; }
    // Probed once, unless set.
    bool IsValid() override;
    bool SetValid(bool valid) override;
    Uint32 GetPosition() override { return mPosition; }
    // Moves the position counter only.
    bool SetPosition(Uint32 position) override;

protected:
    // The whole sound in a new block of PXAlloc and its size; false leaves nothing allocated.
    virtual bool _LockWhole(void*& block, Uint32& size) = 0;
    // Whether the resource opens as this kind of sound; no record is left open.
    virtual bool _Probe() = 0;
    // Lets go of a lock however deep.
    void _DiscardLock();
    // The key's record opened for reading into record; false, record untouched, without one.
    bool _OpenKeyRecord(cKWRefPtr<cIKWDBRecord>& record) const;

    cKWPersistResourceKey mKey;
    Uint32 mPosition = 0;
    void* mpLockBlock = nullptr;
    Uint32 mLockCount = 0;

private:
    Uint32 mLockSize = 0;
    bool mbValid = false;
    bool mbValidKnown = false;
};
