/*
 * Finds, builds, caches and stores resources by key. GetResource looks through the caches first;
 * on a miss it picks a factory by the key's type and the first segment that has the key, opens the
 * record, lets the factory build the resource and caches the result. Saving goes the other way,
 * from the resource through its factory into a record of the segment the caller names. The cache
 * lock is held for the whole of a load, create or save, while the factory and segment locks cover
 * just the lookups. Changes to the factory and segment tables end with cKWDBSegment::NoteChange.
 */
#include "resdb/cKWPersistResourceManager.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "resdb/KWDataAudit.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cKWDBSegment.h"
#include "resdb/cKWPersistResourceCache.h"
#include "resdb/cKWResourceKeyList.h"
#include "resdb/cKWTypeKeyFilter.h"
#include "util/PXMemory.h"
#include "util/cPXString.h"

#include <algorithm>

namespace
{

// The list a key listing adds to: the caller's, a new one handed out in *list, or none when
// the caller only counts.
cIKWResourceKeyList* _TargetList(cIKWResourceKeyList** list)
{
    // A null return means "count without listing", both for a caller that passed no list and for
    // one whose new list could not be allocated.
    if (!list)
        return nullptr;
    // A list made here carries one reference, which belongs to the caller. A list the caller
    // brought is added to and its count is left alone.
    if (!*list)
    {
        *list = new (std::nothrow) cKWResourceKeyList;
        if (*list)
            (*list)->AddRef();
    }
    return *list;
}

// Hands a record back to its segment; a record the segment will not take back is released all
// the same, so the caller's reference never leaks.
bool _EndRecord(cIKWDBSegment* segment, cIKWDBRecord* record, bool keep)
{
    // The segment gets a copy of the pointer, so record still names the object for the Release
    // below whatever the call does to its argument.
    cIKWDBRecord* ended = record;
    if (keep ? segment->CloseRecord(ended) : segment->AbortRecord(ended))
        return true;
    record->Release();
    return false;
}

// A null segment, or one that gives no path, is logged with an empty path.
void _LogResourceFailure(const char* operation, const char* what, const cKWPersistResourceKey& key,
                         cIKWDBSegment* segment)
{
    cPXString path;
    if (segment)
        segment->GetPath(path);
    KWLogError("Error: cKWPersistResourceManager::%s : %s %08x %08x %08x in %s\n", operation, what,
               key.type, key.group, key.instance, path.c_str());
}

} // namespace

cKWPersistResourceManager::cKWPersistResourceManager()
    : cKWSystemService(kKWPersistResourceManagerServiceID, kKWPersistResourceManagerPriority)
{
    // When this allocation fails the manager still works with no cache: GetResource then loads
    // from the segments on each call, because _CacheResource finds nothing to take the resource.
    if (cIKWPersistResourceCache* cache = new (std::nothrow) cKWPersistResourceCache)
        mCaches.emplace_back(cache);
}

cIKWUnknown* cKWPersistResourceManager::Create()
{
    // The cast names the base through which the object becomes a cIKWUnknown. It leaves a null
    // from the failed allocation null.
    return static_cast<cIKWPersistResourceManager*>(new (std::nothrow) cKWPersistResourceManager);
}

bool cKWPersistResourceManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWPersistResourceManagerIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWPersistResourceManager*>(this);
    AddRef();
    return true;
}

Uint32 cKWPersistResourceManager::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cKWPersistResourceManager::Release()
{
    // Create hands out a count of 0, so a Release with no AddRef before it takes the count from 0
    // to 0xFFFFFFFF. That value destroys the manager just as reaching 0 does.
    const Uint32 count = PXAtomicAdd(&mRefCount, -1);
    if (count != 0 && count != 0xFFFFFFFFu)
        return count;
    delete this;
    return 0;
}

bool cKWPersistResourceManager::Shutdown()
{
    // These locals are declared before the locks and so are destroyed after them: the last
    // references to caches, factories and segments go once all three locks are free. Moving the
    // declarations below the locks would run those destructors under them.
    cSegmentList segments;
    std::multimap<Uint32, cKWRefPtr<cIKWPersistResourceFactory>> factories;
    std::vector<cKWRefPtr<cIKWPersistResourceCache>> caches;
    cPXCriticalSectionLock cacheLock(mCacheLock);
    cPXCriticalSectionLock factoryLock(mFactoryLock);
    cPXCriticalSectionLock segmentLock(mSegmentLock);
    // Clearing is explicit because a cache that is also referenced elsewhere would outlive the
    // manager's reference with its resources still inside.
    for (const auto& cache : mCaches)
        cache->Clear();
    // The list stays empty from here on, since the default cache is made in the constructor alone;
    // resources are not cached again until AddCache is called.
    caches.swap(mCaches);
    factories.swap(mFactories);
    mFactoryClassByType.clear();
    segments.swap(mSegments);
    cKWDBSegment::NoteChange();
    return true;
}

bool cKWPersistResourceManager::OnTick(Uint32 tickCount)
{
    cPXCriticalSectionLock lock(mCacheLock);
    for (const auto& cache : mCaches)
        cache->Tick(tickCount);
    return true;
}

// Resources

bool cKWPersistResourceManager::GetResource(const cKWPersistResourceKey& key, Uint32 iid,
                                            void** out, Uint32 extra1, Uint32 extra2)
{
    if (!out)
        return false;
    // Held from the search to the caching, so a second thread asking for the same missing key
    // waits and then finds the cached resource instead of loading it again. The lock has to be
    // reentrant: building a resource may ask the manager for others on this thread.
    cPXCriticalSectionLock lock(mCacheLock);
    cKWRefPtr<cIKWPersistResource> resource;
    for (const auto& cache : mCaches)
    {
        if (cache->FindResource(key, resource.AsOutParam()))
            break;
    }
    if (!resource)
    {
        // The load asks for the base resource interface, not iid, because that is what the caches
        // hold and what the cast below relies on. The caller's iid is answered at the end, for
        // cached and loaded resources alike.
        void* loaded = nullptr;
        if (!_LoadResource(key, kKWPersistResourceIID, &loaded, extra1, extra2))
        {
            *out = nullptr;
            return false;
        }
        resource.Attach(static_cast<cIKWPersistResource*>(loaded));
        // The result is not checked: a resource that no cache takes is still returned to the
        // caller.
        _CacheResource(key, resource);
    }
    // A resource without the interface asked for stays cached, so a later call with another iid
    // can still use it.
    if (resource->QueryInterface(iid, out))
        return true;
    *out = nullptr;
    return false;
}

// Skips the caches in both directions: nothing is looked up there and the result is not added, so
// two calls with one key build two separate resources.
bool cKWPersistResourceManager::LoadResource(const cKWPersistResourceKey& key, Uint32 iid,
                                             void** out, Uint32 extra1, Uint32 extra2)
{
    if (!out)
        return false;
    // Loading takes the cache lock before any factory lock, here as everywhere.
    cPXCriticalSectionLock lock(mCacheLock);
    if (_LoadResource(key, iid, out, extra1, extra2))
        return true;
    *out = nullptr;
    return false;
}

bool cKWPersistResourceManager::CreateResource(Uint32 type, Uint32 iid, void** out, Uint32 extra1,
                                               Uint32 extra2)
{
    if (!out)
        return false;
    cPXCriticalSectionLock lock(mCacheLock);
    cKWPersistResourceKey key;
    {
        // The counter lock covers just the numbering and is free again before the factory runs.
        // Instances start at 0xFFFF in group 0, so the first key is (type, 0, 0xFFFF) and the next
        // (type, 0, 0x10000). A creation that fails afterwards has still used up its number.
        cPXCriticalSectionLock counterLock(mCounterLock);
        key.Set(type, mNewResourceGroup, mNextInstance++);
    }
    return _CreateAndCache(key, iid, out, extra1, extra2);
}

bool cKWPersistResourceManager::CreateResourceWithKey(const cKWPersistResourceKey& key, Uint32 iid,
                                                      void** out, Uint32 extra1, Uint32 extra2)
{
    if (!out)
        return false;
    cPXCriticalSectionLock lock(mCacheLock);
    return _CreateAndCache(key, iid, out, extra1, extra2);
}

// Both callers hold the cache lock and have checked out. No segment is consulted: the resource is
// new and its contents are whatever the factory's CreateInstance gives it.
bool cKWPersistResourceManager::_CreateAndCache(const cKWPersistResourceKey& key, Uint32 iid,
                                                void** out, Uint32 extra1, Uint32 extra2)
{
    void* created = nullptr;
    if (!_CreateResource(key, kKWPersistResourceIID, &created, extra1, extra2) || !created)
    {
        *out = nullptr;
        return false;
    }
    cKWRefPtr<cIKWPersistResource> resource;
    resource.Attach(static_cast<cIKWPersistResource*>(created));
    resource->SetKey(key);
    // The interface is asked for before caching, so a request the resource cannot answer leaves
    // nothing behind in the caches: the local reference is dropped on return.
    if (!resource->QueryInterface(iid, out))
    {
        *out = nullptr;
        return false;
    }
    _CacheResource(key, resource);
    return true;
}

bool cKWPersistResourceManager::AddResource(cIKWPersistResource* resource)
{
    if (!resource)
        return false;
    cKWPersistResourceKey key;
    resource->GetKey(key);
    cPXCriticalSectionLock lock(mCacheLock);
    // A key that is present in any cache is refused, even if a different cache would be the one to
    // accept it. The test and the insertion share one hold of the lock, so no other thread can add
    // the key between them.
    return !IsResourceCached(key) && _CacheResource(key, resource);
}

bool cKWPersistResourceManager::AddResourceWithKey(const cKWPersistResourceKey& key,
                                                   cIKWPersistResource* resource)
{
    if (!resource)
        return false;
    // Set first because AddResource reads the key back from the resource. The new key stays on the
    // resource even when the caches refuse it.
    resource->SetKey(key);
    return AddResource(resource);
}

bool cKWPersistResourceManager::RemoveResource(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mCacheLock);
    // Stops at the first cache that gives the key up; a copy in a later cache is left there.
    for (const auto& cache : mCaches)
    {
        if (cache->RemoveResource(key))
            return true;
    }
    return false;
}

bool cKWPersistResourceManager::IsResourceCached(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mCacheLock);
    return std::any_of(mCaches.begin(), mCaches.end(),
                       [&key](const auto& cache) { return cache->HasResource(key); });
}

bool cKWPersistResourceManager::SaveResources(const cIKWResourceKeyList& keys,
                                              cIKWDBSegment* segment)
{
    bool all = true;
    for (Uint32 i = 0; i < keys.GetCount(); ++i)
    {
        // The save stands to the left of &&, so one failure does not stop the keys after it. Null
        // keys are skipped, and an empty list gives true.
        if (const cKWPersistResourceKey* key = keys.GetKey(i))
            all = SaveResourceByKey(*key, segment) && all;
    }
    return all;
}

bool cKWPersistResourceManager::SaveResourceByKey(const cKWPersistResourceKey& key,
                                                  cIKWDBSegment* segment)
{
    void* found = nullptr;
    // A resource that is not cached is loaded from the registered segments first, so this also
    // copies a stored resource into the given segment.
    if (!GetResource(key, kKWPersistResourceIID, &found, 0, 0))
        return false;
    cKWRefPtr<cIKWPersistResource> resource;
    resource.Attach(static_cast<cIKWPersistResource*>(found));
    return SaveResource(resource, key, segment);
}

bool cKWPersistResourceManager::SaveResource(cIKWPersistResource* resource,
                                             const cKWPersistResourceKey& key,
                                             cIKWDBSegment* segment)
{
    if (!resource || !segment)
        return false;
    cPXCriticalSectionLock lock(mCacheLock);
    cKWRefPtr<cIKWPersistResourceFactory> factory;
    // The factory follows the resource's own type, while the record follows the key argument, so a
    // resource can be stored under a key other than its own. This comes before the record is
    // opened, so an unknown type leaves the segment untouched.
    if (!GetFactoryForResource(resource, factory.AsOutParam()))
        return false;
    // The record of the key asked for, rewritten from its start when the segment has it: a
    // shorter resource keeps nothing of the old one.
    cIKWDBRecord* record = nullptr;
    const bool opened = segment->DoesRecordExist(key)
                            ? segment->OpenRecord(key, &record, kKWDBRecordModeReadWrite)
                            : segment->CreateNewRecord(key, &record);
    // A record that cannot be cut to 0 is aborted, and the cleared pointer leads into the failure
    // branch below, which logs and returns false.
    if (opened && record && record->GetSize() != 0 && !record->SetSize(0))
    {
        _EndRecord(segment, record, false);
        record = nullptr;
    }
    if (!opened || !record)
    {
        _LogResourceFailure("SaveResource", "could not open the record of", key, segment);
        return false;
    }
    if (!factory->Write(resource, record))
    {
        _EndRecord(segment, record, false);
        _LogResourceFailure("SaveResource", "could not write", key, segment);
        return false;
    }
    // Success depends on the segment taking the record back, not just on the factory having
    // written it.
    if (_EndRecord(segment, record, true))
        return true;
    _LogResourceFailure("SaveResource", "could not store", key, segment);
    return false;
}

bool cKWPersistResourceManager::DoesRecordExist(const cKWPersistResourceKey& key)
{
    // Asks the registered segments alone; a resource that exists just in a cache gives false.
    cPXCriticalSectionLock lock(mSegmentLock);
    return std::any_of(mSegments.begin(), mSegments.end(),
                       [&key](const auto& segment) { return segment->DoesRecordExist(key); });
}

// Key listings

Uint32
cKWPersistResourceManager::GetCachedResourceKeyList(cIKWResourceKeyList** list,
                                                    const cIKWPersistResourceKeyFilter* filter)
{
    cPXCriticalSectionLock lock(mCacheLock);
    cIKWResourceKeyList* target = _TargetList(list);
    Uint32 count = 0;
    // The counts of the caches are added up. With no list, or when none could be made, target is
    // null and the caches still report how many keys pass the filter.
    for (const auto& cache : mCaches)
        count += cache->GetResourceKeyList(target, filter);
    return count;
}

Uint32 cKWPersistResourceManager::GetCachedResourceKeyListByType(cIKWResourceKeyList** list,
                                                                 Uint32 type)
{
    const cKWTypeKeyFilter filter(type);
    return GetCachedResourceKeyList(list, &filter);
}

Uint32 cKWPersistResourceManager::GetResourceKeyList(cIKWResourceKeyList** list,
                                                     const cIKWPersistResourceKeyFilter* filter)
{
    cIKWResourceKeyList* target = _TargetList(list);
    Uint32 count = 0;
    // Works on a copy of the list, so the segment lock is not held while the segments go through
    // their records. The counts are added as the segments report them, without comparing keys
    // between segments.
    for (const auto& segment : _SegmentSnapshot())
        count += segment->GetResourceKeyList(target, filter);
    return count;
}

Uint32 cKWPersistResourceManager::GetResourceKeyListByType(cIKWResourceKeyList** list, Uint32 type)
{
    const cKWTypeKeyFilter filter(type);
    return GetResourceKeyList(list, &filter);
}

// Factories

bool cKWPersistResourceManager::RegisterFactory(Uint32 factoryClassId, Uint32 type,
                                                cIKWPersistResourceFactory* factory)
{
    // The caller's factory gets a reference of the manager's own. One made through GetClassObject
    // arrives with its reference, which Attach takes over without adding another.
    cKWRefPtr<cIKWPersistResourceFactory> held(factory);
    if (!held)
    {
        // The factory is made before the factory lock is taken, so its constructor does not run
        // under that lock.
        cIKWCOM* com = KWGetCOM();
        void* created = nullptr;
        if (!com || !com->GetClassObject(factoryClassId, kKWPersistResourceFactoryIID, &created) ||
            !created)
        {
            KWLogError("Error: cKWPersistResourceManager::RegisterFactory : could not create the "
                       "factory (%08x)\n",
                       factoryClassId);
            return false;
        }
        held.Attach(static_cast<cIKWPersistResourceFactory*>(created));
    }
    cPXCriticalSectionLock lock(mFactoryLock);
    // Two tables describe a registration: class to factory, and type to class. Registering one
    // class for types A and B adds two entries to each, and both types then resolve to the factory
    // entered first for that class.
    mFactories.emplace(factoryClassId, std::move(held));
    mFactoryClassByType.emplace(type, factoryClassId);
    cKWDBSegment::NoteChange();
    return true;
}

bool cKWPersistResourceManager::UnregisterFactory(Uint32 factoryClassId)
{
    // Declared before the lock so that the factories collected here are released after it is
    // dropped. The loop moves the references out, leaving null pointers for the erase to destroy.
    std::vector<cKWRefPtr<cIKWPersistResourceFactory>> removed;
    cPXCriticalSectionLock lock(mFactoryLock);
    const auto [first, last] = mFactories.equal_range(factoryClassId);
    for (auto entry = first; entry != last; ++entry)
        removed.push_back(std::move(entry->second));
    mFactories.erase(first, last);
    // A type left naming the class would hide any other factory registered for that type.
    std::erase_if(mFactoryClassByType,
                  [factoryClassId](const auto& entry) { return entry.second == factoryClassId; });
    cKWDBSegment::NoteChange();
    return !removed.empty();
}

bool cKWPersistResourceManager::GetFactoryByType(Uint32 type, cIKWPersistResourceFactory** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cPXCriticalSectionLock lock(mFactoryLock);
    // The first registration wins: equal keys keep their order of insertion.
    const auto classEntry = mFactoryClassByType.lower_bound(type);
    // lower_bound lands on the first entry not below type, which may belong to a higher type,
    // hence the comparison. If type 5 was registered with class 0x10 and then 0x20, this finds
    // 0x10; once 0x10 is unregistered, it finds 0x20.
    if (classEntry == mFactoryClassByType.end() || classEntry->first != type)
        return false;
    const auto factoryEntry = mFactories.lower_bound(classEntry->second);
    if (factoryEntry == mFactories.end() || factoryEntry->first != classEntry->second)
        return false;
    *out = factoryEntry->second;
    (*out)->AddRef();
    return true;
}

bool cKWPersistResourceManager::GetFactory(const cKWPersistResourceKey& key,
                                           cIKWPersistResourceFactory** out)
{
    return GetFactoryByType(key.type, out);
}

bool cKWPersistResourceManager::GetFactoryForResource(cIKWPersistResource* resource,
                                                      cIKWPersistResourceFactory** out)
{
    if (!resource)
    {
        if (out)
            *out = nullptr;
        return false;
    }
    // The type comes from the resource itself and not from its key.
    return GetFactoryByType(resource->GetType(), out);
}

Uint32 cKWPersistResourceManager::GetFactoryCount()
{
    cPXCriticalSectionLock lock(mFactoryLock);
    // Counts registrations, not classes: one class registered for two types counts twice.
    return static_cast<Uint32>(mFactories.size());
}

cIKWPersistResourceFactory* cKWPersistResourceManager::GetFactoryByIndex(Uint32 index)
{
    cPXCriticalSectionLock lock(mFactoryLock);
    if (index >= mFactories.size())
        return nullptr;
    // Order is by class ID, and by registration within a class, so an index can shift when a
    // factory comes or goes. No reference is added, unlike GetFactoryByType: the pointer lasts as
    // long as the registration or another reference does.
    return std::next(mFactories.begin(), index)->second;
}

// Segments

bool cKWPersistResourceManager::RegisterSegment(cIKWDBSegment* segment)
{
    return AddSegment(segment);
}

bool cKWPersistResourceManager::AddSegment(cIKWDBSegment* segment)
{
    return _PutSegment(segment, true);
}

bool cKWPersistResourceManager::AddSegmentToBack(cIKWDBSegment* segment)
{
    return _PutSegment(segment, false);
}

// Order decides which segment serves a key, as lookups start at the front. With A listed, adding B
// at the front gives B, A and B's records hide A's; adding B again at the back gives A, B and
// reverses that. A segment is listed once, since adding it again moves it.
bool cKWPersistResourceManager::_PutSegment(cIKWDBSegment* segment, bool atFront)
{
    if (!segment)
        return false;
    // This reference keeps a segment that is already listed alive while its old entry is erased.
    cKWRefPtr<cIKWDBSegment> held(segment);
    cPXCriticalSectionLock lock(mSegmentLock);
    const auto listed = std::find(mSegments.begin(), mSegments.end(), held);
    if (listed != mSegments.end())
        mSegments.erase(listed);
    if (atFront)
        mSegments.push_front(std::move(held));
    else
        mSegments.push_back(std::move(held));
    cKWDBSegment::NoteChange();
    return true;
}

bool cKWPersistResourceManager::RemoveSegment(cIKWDBSegment* segment)
{
    // Receives the list's reference and outlives the lock, so a segment whose last reference this
    // was is destroyed after the lock is released.
    cKWRefPtr<cIKWDBSegment> removed;
    cPXCriticalSectionLock lock(mSegmentLock);
    const auto listed = std::find_if(mSegments.begin(), mSegments.end(),
                                     [segment](const auto& held) { return held == segment; });
    if (!segment || listed == mSegments.end())
        return false;
    removed = std::move(*listed);
    mSegments.erase(listed);
    cKWDBSegment::NoteChange();
    return true;
}

bool cKWPersistResourceManager::IsSegmentRegistered(cIKWDBSegment* segment)
{
    cPXCriticalSectionLock lock(mSegmentLock);
    return segment && std::any_of(mSegments.begin(), mSegments.end(),
                                  [segment](const auto& held) { return held == segment; });
}

bool cKWPersistResourceManager::FindSegmentByID(Uint32 segmentId, cIKWDBSegment** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cPXCriticalSectionLock lock(mSegmentLock);
    // The first segment with the ID wins, and the caller gets a reference to release.
    for (const auto& segment : mSegments)
    {
        if (segment->GetSegmentID() == segmentId)
        {
            *out = segment;
            (*out)->AddRef();
            return true;
        }
    }
    return false;
}

bool cKWPersistResourceManager::FindSegmentForKey(const cKWPersistResourceKey& key,
                                                  cIKWDBSegment** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cPXCriticalSectionLock lock(mSegmentLock);
    // Front to back, so the segment nearest the front hides the same key further back. The
    // reference added under the lock keeps the segment usable after another thread removes it from
    // the list.
    for (const auto& segment : mSegments)
    {
        if (segment->DoesRecordExist(key))
        {
            *out = segment;
            (*out)->AddRef();
            return true;
        }
    }
    return false;
}

Uint32 cKWPersistResourceManager::GetSegmentCount()
{
    cPXCriticalSectionLock lock(mSegmentLock);
    return static_cast<Uint32>(mSegments.size());
}

cIKWDBSegment* cKWPersistResourceManager::GetSegmentByIndex(Uint32 index)
{
    cPXCriticalSectionLock lock(mSegmentLock);
    // Gives a borrowed pointer without a reference, and null past the end. FindSegmentByID or
    // GetSegments suit a caller that has to keep the segment.
    return index < mSegments.size() ? mSegments[index].get() : nullptr;
}

void cKWPersistResourceManager::ForEachSegment(KWSegmentCallback callback, void* context)
{
    if (!callback)
        return;
    for (const auto& segment : _SegmentSnapshot())
    {
        // A callback that returns false ends the walk.
        if (!callback(segment, context))
            return;
    }
}

Uint32 cKWPersistResourceManager::GetSegments(cIKWDBSegment** segments, Uint32& count)
{
    cPXCriticalSectionLock lock(mSegmentLock);
    const Uint32 total = static_cast<Uint32>(mSegments.size());
    // With a null array this just reports the size needed. Otherwise count is the room on entry
    // and the number filled on return, while the result is the full total: room for 2 with 3
    // segments fills 2, sets count to 2 and returns 3. The caller releases the segments it
    // receives.
    if (!segments)
    {
        count = total;
        return total;
    }
    const Uint32 copied = std::min(count, total);
    for (Uint32 i = 0; i < copied; ++i)
    {
        segments[i] = mSegments[i];
        segments[i]->AddRef();
    }
    count = copied;
    return total;
}

cKWPersistResourceManager::cSegmentList cKWPersistResourceManager::_SegmentSnapshot()
{
    cPXCriticalSectionLock lock(mSegmentLock);
    // The copy holds a reference to each segment, so those in it stay alive even if they are
    // removed while the caller walks it.
    return mSegments;
}

// Records

bool cKWPersistResourceManager::OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out,
                                           bool write)
{
    if (!out)
        return false;
    *out = nullptr;
    cKWRefPtr<cIKWDBSegment> segment;
    if (!FindSegmentForKey(key, segment.AsOutParam()))
        return false;
    // Just the first segment that has the key is tried; when it refuses the mode, later segments
    // are not asked.
    if (segment->OpenRecord(key, out, write ? kKWDBRecordModeReadWrite : kKWDBRecordModeRead))
        return true;
    *out = nullptr;
    return false;
}

bool cKWPersistResourceManager::CloseRecord(const cKWPersistResourceKey&, cIKWDBRecord*& record)
{
    if (!record)
        return false;
    // The reference is given up whatever Close answers, so after a false the caller has no record
    // left to retry with.
    const bool closed = record->Close();
    record->Release();
    record = nullptr;
    return closed;
}

// Caches

bool cKWPersistResourceManager::AddCache(cIKWPersistResourceCache* cache)
{
    if (!cache)
        return false;
    cPXCriticalSectionLock lock(mCacheLock);
    if (std::find(mCaches.begin(), mCaches.end(), cache) != mCaches.end())
        return false;
    // New caches go to the end, so those added earlier have the first choice of a key in
    // _CacheResource and are searched first.
    mCaches.emplace_back(cache);
    return true;
}

bool cKWPersistResourceManager::RemoveCache(cIKWPersistResourceCache* cache)
{
    // Declared ahead of the lock, so a cache that loses its last reference here is destroyed once
    // the lock is free.
    cKWRefPtr<cIKWPersistResourceCache> removed;
    cPXCriticalSectionLock lock(mCacheLock);
    const auto listed = std::find(mCaches.begin(), mCaches.end(), cache);
    if (!cache || listed == mCaches.end())
        return false;
    removed = std::move(*listed);
    mCaches.erase(listed);
    return true;
}

bool cKWPersistResourceManager::IsAutoPurge()
{
    cPXCriticalSectionLock lock(mCacheLock);
    // True as soon as one cache purges by itself, although SetAutoPurge sets them all alike.
    return std::any_of(mCaches.begin(), mCaches.end(),
                       [](const auto& cache) { return cache->IsAutoPurge(); });
}

void cKWPersistResourceManager::SetAutoPurge(bool on)
{
    cPXCriticalSectionLock lock(mCacheLock);
    for (const auto& cache : mCaches)
        cache->SetAutoPurge(on);
}

bool cKWPersistResourceManager::PurgeResources()
{
    cPXCriticalSectionLock lock(mCacheLock);
    bool released = false;
    // Purge stands to the left of ||, so it runs on all the caches even after one has released
    // something.
    for (const auto& cache : mCaches)
        released = cache->Purge() || released;
    return released;
}

// Loading

bool cKWPersistResourceManager::_CacheResource(const cKWPersistResourceKey& key,
                                               cIKWPersistResource* resource)
{
    cPXCriticalSectionLock lock(mCacheLock);
    for (const auto& cache : mCaches)
    {
        // The first accepting cache settles the matter: if its AddResource fails, later caches are
        // not tried. False also comes back when none accepts the key.
        if (cache->AcceptsKey(key))
            return cache->AddResource(key, resource);
    }
    return false;
}

bool cKWPersistResourceManager::_CreateResource(const cKWPersistResourceKey& key, Uint32 iid,
                                                void** out, Uint32 extra1, Uint32 extra2)
{
    cKWRefPtr<cIKWPersistResourceFactory> factory;
    // Gives a resource that has no key from here; _CreateAndCache sets it. The local reference
    // keeps the factory alive during the call, even if it is unregistered meanwhile.
    return GetFactory(key, factory.AsOutParam()) &&
           factory->CreateInstance(key.type, iid, out, extra1, extra2);
}

bool cKWPersistResourceManager::_LoadResource(const cKWPersistResourceKey& key, Uint32 iid,
                                              void** out, Uint32 extra1, Uint32 extra2)
{
    cKWRefPtr<cIKWPersistResourceFactory> factory;
    cKWRefPtr<cIKWDBSegment> segment;
    // The factory is looked up before the segment, so a type without a factory fails without the
    // missing-resource audit, which is kept for keys that no segment has. Both lookups drop their
    // locks on return; the two references carry the load from there.
    if (!GetFactory(key, factory.AsOutParam()))
        return false;
    if (!FindSegmentForKey(key, segment.AsOutParam()))
    {
        KWAuditMissingResource(key);
        return false;
    }
    return _LoadResourceFromSegment(key, factory, segment, iid, out, extra1, extra2);
}

bool cKWPersistResourceManager::_LoadResourceFromSegment(const cKWPersistResourceKey& key,
                                                         cIKWPersistResourceFactory* factory,
                                                         cIKWDBSegment* segment, Uint32 iid,
                                                         void** out, Uint32 extra1, Uint32 extra2)
{
    cIKWDBRecord* record = nullptr;
    if (!segment->OpenRecord(key, &record, kKWDBRecordModeRead) || !record)
    {
        if (record)
            _EndRecord(segment, record, false);
        _LogResourceFailure("_LoadResourceFromSegment", "could not open the record of", key,
                            segment);
        return false;
    }
    void* built = nullptr;
    // On failure the record is still open and has to go back to the segment, which is why this
    // branch ends it before logging.
    if (!factory->CreateResource(record, kKWPersistResourceIID, &built, extra1, extra2) || !built)
    {
        _EndRecord(segment, record, false);
        _LogResourceFailure("_LoadResourceFromSegment", "could not build", key, segment);
        return false;
    }
    cKWRefPtr<cIKWPersistResource> resource;
    resource.Attach(static_cast<cIKWPersistResource*>(built));
    // Makes sure the resource carries the key asked for, whether or not the factory has set one
    // already.
    resource->SetKey(key);
    const bool answered = resource->QueryInterface(iid, out);
    // The record is closed whether or not the interface was there, and a failing close does not
    // undo the load, as _EndRecord releases the record then. If QueryInterface failed, the
    // resource goes with its local reference.
    _EndRecord(segment, record, true);
    return answered;
}
