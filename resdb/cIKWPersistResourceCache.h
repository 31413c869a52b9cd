#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWPersistResource;
class cIKWPersistResourceKeyFilter;
class cIKWResourceKeyList;

constexpr Uint32 kKWPersistResourceCacheIID = 0x6bb923e4;

// Keeps loaded resources by key so that a second request answers the same object, and drops
// those that nobody but the cache holds. A key filter may restrict a cache to some keys.
class cIKWPersistResourceCache : public cIKWUnknown
{
public:
    virtual void Clear() = 0;
    // Holds a reference to the filter; null removes it.
    virtual void SetKeyFilter(cIKWPersistResourceKeyFilter* filter) = 0;
    // Without a new reference.
    virtual cIKWPersistResourceKeyFilter* GetKeyFilter() const = 0;
    // The cached resource with a reference added.
    virtual bool FindResource(const cKWPersistResourceKey& key, cIKWPersistResource** out) = 0;
    // Never replaces a cached resource; the resource is given the key.
    virtual bool AddResource(const cKWPersistResourceKey& key, cIKWPersistResource* resource) = 0;
    virtual bool RemoveResource(const cKWPersistResourceKey& key) = 0;
    virtual bool HasResource(const cKWPersistResourceKey& key) = 0;
    virtual bool AcceptsKey(const cKWPersistResourceKey& key) = 0;
    // Adds the keys of the cached resources that the cache's filter and the given filter both
    // accept to the list when one is given; answers how many passed.
    virtual Uint32 GetResourceKeyList(cIKWResourceKeyList* list,
                                      const cIKWPersistResourceKeyFilter* filter) = 0;
    virtual Uint32 GetResourceKeyListByType(cIKWResourceKeyList* list, Uint32 type) = 0;
    // Called on every tick of the resource manager with its tick value.
    virtual bool Tick(Uint32 tick) = 0;
    virtual bool IsAutoPurge() = 0;
    virtual void SetAutoPurge(bool on) = 0;
    // Releases the resources that only the cache holds, in passes; true when any went.
    virtual bool Purge() = 0;
    virtual void ReleaseAll() = 0;
    virtual bool PurgeOnce() = 0;
};
