#pragma once

#include "resdb/cIKWResourceKeyList.h"
#include "util/cPXHeapAllocated.h"

#include <vector>

// The key list that enumerations fill.
class cKWResourceKeyList : public cIKWResourceKeyList, public cPXHeapAllocated
{
public:
    cKWResourceKeyList() = default;
    cKWResourceKeyList(const cKWResourceKeyList&) = delete;
    cKWResourceKeyList& operator=(const cKWResourceKeyList&) = delete;

    // A new list with a count of 0.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool AddKeys(const cIKWResourceKeyList& other) override;
    bool AddKey(const cKWPersistResourceKey& key) override;
    bool RemoveKey(const cKWPersistResourceKey& key) override;
    bool Clear() override;
    void ForEach(KWResourceKeyCallback callback, void* context) const override;
    bool HasKey(const cKWPersistResourceKey& key) const override;
    Uint32 GetCount() const override;
    const cKWPersistResourceKey* GetKey(Uint32 index) const override;

    // Room for that many more keys, so that a long enumeration fills the list without moving
    // it as it grows; false when there is no memory for it (the list stays usable).
    bool Reserve(Uint32 count);

protected:
    ~cKWResourceKeyList() override = default;

private:
    Uint32 mRefCount = 0;
    std::vector<cKWPersistResourceKey> mKeys;
};
