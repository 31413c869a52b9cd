#pragma once

#include "framework/cKWSystemService.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWPersistResourceCache.h"
#include "resdb/cIKWPersistResourceFactory.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXHeapAllocated.h"

#include <deque>
#include <map>
#include <vector>

// The resource manager service. Locks, always taken in this order: the cache lock (held by
// every loading, creating and saving, and by the cache list), the factory lock, the segment lock,
// and the counter lock for the instances of new resources. Objects leave a list under its lock
// and are released after it, so a destructor may call back into the manager.
class cKWPersistResourceManager : public cKWSystemService,
                                  public cIKWPersistResourceManager,
                                  public cPXHeapAllocated
{
public:
    cKWPersistResourceManager();
    ~cKWPersistResourceManager() override = default;
    cKWPersistResourceManager(const cKWPersistResourceManager&) = delete;
    cKWPersistResourceManager& operator=(const cKWPersistResourceManager&) = delete;

    // A new manager with a count of 0 and its default cache, or null when memory runs out.
    static cIKWUnknown* Create();

    // The manager is shared by threads, so its count is interlocked.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // Drops the caches, factories and segments.
    bool Shutdown() override;
    // Every cache gets the tick.
    bool OnTick(Uint32 tickCount) override;

    bool GetResource(const cKWPersistResourceKey& key, Uint32 iid, void** out, Uint32 extra1,
                     Uint32 extra2) override;
    bool LoadResource(const cKWPersistResourceKey& key, Uint32 iid, void** out, Uint32 extra1,
                      Uint32 extra2) override;
    bool CreateResource(Uint32 type, Uint32 iid, void** out, Uint32 extra1, Uint32 extra2) override;
    bool CreateResourceWithKey(const cKWPersistResourceKey& key, Uint32 iid, void** out,
                               Uint32 extra1, Uint32 extra2) override;
    bool AddResource(cIKWPersistResource* resource) override;
    bool AddResourceWithKey(const cKWPersistResourceKey& key,
                            cIKWPersistResource* resource) override;
    bool RemoveResource(const cKWPersistResourceKey& key) override;
    bool IsResourceCached(const cKWPersistResourceKey& key) override;
    bool SaveResources(const cIKWResourceKeyList& keys, cIKWDBSegment* segment) override;
    bool SaveResourceByKey(const cKWPersistResourceKey& key, cIKWDBSegment* segment) override;
    bool SaveResource(cIKWPersistResource* resource, const cKWPersistResourceKey& key,
                      cIKWDBSegment* segment) override;
    bool DoesRecordExist(const cKWPersistResourceKey& key) override;
    Uint32 GetCachedResourceKeyList(cIKWResourceKeyList** list,
                                    const cIKWPersistResourceKeyFilter* filter) override;
    Uint32 GetCachedResourceKeyListByType(cIKWResourceKeyList** list, Uint32 type) override;
    using cIKWPersistResourceManager::GetResourceKeyList;
    Uint32 GetResourceKeyList(cIKWResourceKeyList** list,
                              const cIKWPersistResourceKeyFilter* filter) override;
    Uint32 GetResourceKeyListByType(cIKWResourceKeyList** list, Uint32 type) override;
    bool RegisterFactory(Uint32 factoryClassId, Uint32 type,
                         cIKWPersistResourceFactory* factory) override;
    bool UnregisterFactory(Uint32 factoryClassId) override;
    bool GetFactoryByType(Uint32 type, cIKWPersistResourceFactory** out) override;
    bool GetFactory(const cKWPersistResourceKey& key, cIKWPersistResourceFactory** out) override;
    bool GetFactoryForResource(cIKWPersistResource* resource,
                               cIKWPersistResourceFactory** out) override;
    Uint32 GetFactoryCount() override;
    cIKWPersistResourceFactory* GetFactoryByIndex(Uint32 index) override;
    bool RegisterSegment(cIKWDBSegment* segment) override;
    bool AddSegment(cIKWDBSegment* segment) override;
    bool AddSegmentToBack(cIKWDBSegment* segment) override;
    bool RemoveSegment(cIKWDBSegment* segment) override;
    bool IsSegmentRegistered(cIKWDBSegment* segment) override;
    bool FindSegmentByID(Uint32 segmentId, cIKWDBSegment** out) override;
    bool FindSegmentForKey(const cKWPersistResourceKey& key, cIKWDBSegment** out) override;
    Uint32 GetSegmentCount() override;
    cIKWDBSegment* GetSegmentByIndex(Uint32 index) override;
    // Walks a snapshot without the segment lock, so the callback may change the segments.
    void ForEachSegment(KWSegmentCallback callback, void* context) override;
    Uint32 GetSegments(cIKWDBSegment** segments, Uint32& count) override;
    bool OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, bool write) override;
    // The pointer is cleared with the reference.
    bool CloseRecord(const cKWPersistResourceKey& key, cIKWDBRecord*& record) override;
    bool AddCache(cIKWPersistResourceCache* cache) override;
    bool RemoveCache(cIKWPersistResourceCache* cache) override;
    bool IsAutoPurge() override;
    void SetAutoPurge(bool on) override;
    bool PurgeResources() override;

protected:
    // The first cache that accepts the key keeps the resource.
    bool _CacheResource(const cKWPersistResourceKey& key, cIKWPersistResource* resource);
    // An empty resource from the factory of the key's type.
    bool _CreateResource(const cKWPersistResourceKey& key, Uint32 iid, void** out, Uint32 extra1,
                         Uint32 extra2);
    bool _LoadResource(const cKWPersistResourceKey& key, Uint32 iid, void** out, Uint32 extra1,
                       Uint32 extra2);
    bool _LoadResourceFromSegment(const cKWPersistResourceKey& key,
                                  cIKWPersistResourceFactory* factory, cIKWDBSegment* segment,
                                  Uint32 iid, void** out, Uint32 extra1, Uint32 extra2);

private:
    using cSegmentList = std::deque<cKWRefPtr<cIKWDBSegment>>;

    bool _CreateAndCache(const cKWPersistResourceKey& key, Uint32 iid, void** out, Uint32 extra1,
                         Uint32 extra2);
    bool _PutSegment(cIKWDBSegment* segment, bool atFront);
    cSegmentList _SegmentSnapshot();

    cPXCriticalSection mFactoryLock;
    std::multimap<Uint32, cKWRefPtr<cIKWPersistResourceFactory>> mFactories;
    std::multimap<Uint32, Uint32> mFactoryClassByType;
    cPXCriticalSection mSegmentLock;
    cSegmentList mSegments;
    cPXCriticalSection mCacheLock;
    std::vector<cKWRefPtr<cIKWPersistResourceCache>> mCaches;
    cPXCriticalSection mCounterLock;
    Uint32 mNextInstance = 0xFFFF;
    Uint32 mNewResourceGroup = 0;
};
