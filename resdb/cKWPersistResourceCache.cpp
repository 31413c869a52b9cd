/*
 * Keeps resources alive by key until they are removed, cleared or purged. Lookups, changes and
 * purge passes share the map lock, while the cache's own reference count uses another. A purge
 * drops the resources that nobody but the cache still holds, either on request or from Tick. The
 * key filter affects only AcceptsKey and the key lists; adding and finding do not consult it.
 */
#include "resdb/cKWPersistResourceCache.h"

#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWTypeKeyFilter.h"

#include <vector>

namespace
{

constexpr Uint32 kTicksPerPurge = 128;
constexpr Uint32 kMaxPurgePasses = 8;

} // namespace

cKWPersistResourceCache::~cKWPersistResourceCache()
{
    ReleaseAll();
}

bool cKWPersistResourceCache::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWPersistResourceCacheIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWPersistResourceCache*>(this);
    AddRef();
    return true;
}

Uint32 cKWPersistResourceCache::AddRef()
{
    cPXCriticalSectionLock lock(mCountLock);
    return ++mRefCount;
}

Uint32 cKWPersistResourceCache::Release()
{
    {
        // The block ends before the delete, because the lock guards a member that the delete
        // destroys.
        cPXCriticalSectionLock lock(mCountLock);
        if (mRefCount > 1)
            return --mRefCount;
    }
    delete this;
    return 0;
}

void cKWPersistResourceCache::Clear()
{
    cPXCriticalSectionLock lock(mMapLock);
    ReleaseAll();
}

void cKWPersistResourceCache::SetKeyFilter(cIKWPersistResourceKeyFilter* filter)
{
    mpKeyFilter = filter;
}

bool cKWPersistResourceCache::FindResource(const cKWPersistResourceKey& key,
                                           cIKWPersistResource** out)
{
    // The reference for the caller is added under the map lock, so a purge pass cannot see the
    // count of 1 and drop the resource in between.
    cPXCriticalSectionLock lock(mMapLock);
    const auto found = mMap.find(key);
    if (found == mMap.end() || !found->second)
        return false;
    *out = found->second;
    (*out)->AddRef();
    return true;
}

bool cKWPersistResourceCache::AddResource(const cKWPersistResourceKey& key,
                                          cIKWPersistResource* resource)
{
    if (!resource)
        return false;
    cPXCriticalSectionLock lock(mMapLock);
    // A taken key is refused before SetKey, so the rejected resource keeps its old key and the
    // first one stays in place.
    if (mMap.count(key))
        return false;
    resource->SetKey(key);
    mMap.emplace(key, resource);
    return true;
}

bool cKWPersistResourceCache::RemoveResource(const cKWPersistResourceKey& key)
{
    // Declared before the lock, so it is destroyed after it.
    cKWRefPtr<cIKWPersistResource> removed;
    cPXCriticalSectionLock lock(mMapLock);
    const auto found = mMap.find(key);
    if (found == mMap.end())
        return false;
    // Released after the lock, once the entry is gone, so a destructor may call back.
    removed = std::move(found->second);
    mMap.erase(found);
    return true;
}

bool cKWPersistResourceCache::HasResource(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mMapLock);
    return mMap.count(key) > 0;
}

bool cKWPersistResourceCache::AcceptsKey(const cKWPersistResourceKey& key)
{
    return !mpKeyFilter || mpKeyFilter->Accepts(key);
}

Uint32 cKWPersistResourceCache::GetResourceKeyList(cIKWResourceKeyList* list,
                                                   const cIKWPersistResourceKeyFilter* filter)
{
    cPXCriticalSectionLock lock(mMapLock);
    Uint32 count = 0;
    for (const auto& [mapKey, resource] : mMap)
    {
        if (!resource)
            continue;
        cKWPersistResourceKey key;
        // The listed key is the resource's own, which can differ from the map's key if it was
        // changed after the add.
        resource->GetKey(key);
        if ((mpKeyFilter && !mpKeyFilter->Accepts(key)) || (filter && !filter->Accepts(key)))
            continue;
        // The list may be null, which just counts the matches.
        if (list)
            list->AddKey(key);
        ++count;
    }
    return count;
}

Uint32 cKWPersistResourceCache::GetResourceKeyListByType(cIKWResourceKeyList* list, Uint32 type)
{
    const cKWTypeKeyFilter filter(type);
    return GetResourceKeyList(list, &filter);
}

bool cKWPersistResourceCache::Tick(Uint32)
{
    // The counter moves only while auto-purge is on; switching it off keeps the count where it
    // was.
    if (mbAutoPurge.load() && ++mTickCounter > kTicksPerPurge)
    {
        mTickCounter = 0;
        PurgeOnce();
    }
    return true;
}

bool cKWPersistResourceCache::IsAutoPurge()
{
    cPXCriticalSectionLock lock(mCountLock);
    return mbAutoPurge.load();
}

void cKWPersistResourceCache::SetAutoPurge(bool on)
{
    cPXCriticalSectionLock lock(mCountLock);
    mbAutoPurge.store(on);
}

bool cKWPersistResourceCache::Purge()
{
    bool released = false;
    // If A alone holds B, the first pass drops A, whose end releases B, and the second drops B.
    // Longer chains may need another call.
    for (Uint32 pass = 0; pass < kMaxPurgePasses && PurgeOnce(); ++pass)
        released = true;
    return released;
}

void cKWPersistResourceCache::ReleaseAll()
{
    // The map is emptied by the swap before any reference is dropped, so no resource destructor
    // runs while the map is being changed.
    cMap released;
    released.swap(mMap);
}

bool cKWPersistResourceCache::PurgeOnce()
{
    // Must stay declared above the lock: locals are destroyed in reverse order, so the lock is
    // given up first and the resources are released after it.
    std::vector<cKWRefPtr<cIKWPersistResource>> released;
    cPXCriticalSectionLock lock(mMapLock);
    for (auto entry = mMap.begin(); entry != mMap.end();)
    {
        // Only the cache's own reference left.
        if (!entry->second || entry->second->GetRefCount() < 2)
        {
            // An entry without a resource is erased but not counted, so it alone does not make
            // Purge run another pass.
            if (entry->second)
                released.push_back(std::move(entry->second));
            entry = mMap.erase(entry);
        }
        else
            ++entry;
    }
    // Released after the walk, outside the lock: a resource's destructor may release or remove
    // other resources.
    return !released.empty();
}
