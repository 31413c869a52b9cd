#pragma once

#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistResourceCache.h"
#include "resdb/cIKWPersistResourceKeyFilter.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXHeapAllocated.h"

#include <atomic>
#include <unordered_map>

// The default resource cache: a map from key to resource under its own lock. The count has a
// lock of its own, so counting never waits for a long purge. With auto-purge on, every 129th
// tick runs one purge pass.
class cKWPersistResourceCache : public cIKWPersistResourceCache, public cPXHeapAllocated
{
public:
    cKWPersistResourceCache() = default;
    cKWPersistResourceCache(const cKWPersistResourceCache&) = delete;
    cKWPersistResourceCache& operator=(const cKWPersistResourceCache&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    void Clear() override;
    void SetKeyFilter(cIKWPersistResourceKeyFilter* filter) override;
    cIKWPersistResourceKeyFilter* GetKeyFilter() const override { return mpKeyFilter; }
    bool FindResource(const cKWPersistResourceKey& key, cIKWPersistResource** out) override;
    bool AddResource(const cKWPersistResourceKey& key, cIKWPersistResource* resource) override;
    bool RemoveResource(const cKWPersistResourceKey& key) override;
    bool HasResource(const cKWPersistResourceKey& key) override;
    bool AcceptsKey(const cKWPersistResourceKey& key) override;
    Uint32 GetResourceKeyList(cIKWResourceKeyList* list,
                              const cIKWPersistResourceKeyFilter* filter) override;
    Uint32 GetResourceKeyListByType(cIKWResourceKeyList* list, Uint32 type) override;
    bool Tick(Uint32 tick) override;
    bool IsAutoPurge() override;
    void SetAutoPurge(bool on) override;
    // Up to 8 passes, while a pass releases something: a released resource may have held others.
    bool Purge() override;
    // Takes no lock: called under the map lock or once the cache is no longer shared.
    void ReleaseAll() override;
    bool PurgeOnce() override;

protected:
    ~cKWPersistResourceCache() override;

private:
    using cMap = std::unordered_map<cKWPersistResourceKey, cKWRefPtr<cIKWPersistResource>,
                                    cKWPersistResourceKeyHash>;

    cPXCriticalSection mMapLock;
    cMap mMap;
    cPXCriticalSection mCountLock;
    Uint32 mTickCounter = 0;
    std::atomic<bool> mbAutoPurge{false};
    cKWRefPtr<cIKWPersistResourceKeyFilter> mpKeyFilter;
    Uint32 mRefCount = 0;
};
