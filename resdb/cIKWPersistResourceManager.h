#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWDBRecord;
class cIKWDBSegment;
class cIKWPersistResource;
class cIKWPersistResourceCache;
class cIKWPersistResourceFactory;
class cIKWPersistResourceKeyFilter;
class cIKWResourceKeyList;

constexpr Uint32 kKWPersistResourceManagerIID = 0x656b8efc;
constexpr Uint32 kKWPersistResourceManagerCID = 0x656b8f27;
constexpr Uint32 kKWPersistResourceManagerServiceID = 0x056b906e;
constexpr Sint32 kKWPersistResourceManagerPriority = 1000000;

// Front to back until the callback answers false.
using KWSegmentCallback = bool (*)(cIKWDBSegment* segment, void* context);

// The service through which the game finds resources by key: the ordered segments, the factories
// by resource type and the caches of loaded resources. Segments are searched front to back, so
// the segment added last at the front wins a key. The two extra values pass unchanged to the
// factory (callers pass 0). Operations that hand out an object leave out null when they fail.
class cIKWPersistResourceManager : public cIKWUnknown
{
public:
    // From a cache, else loaded from the first segment that holds the key and cached.
    virtual bool GetResource(const cKWPersistResourceKey& key, Uint32 iid, void** out,
                             Uint32 extra1, Uint32 extra2) = 0;
    // A fresh object from the first segment that holds the key; the caches are neither asked
    // nor filled.
    virtual bool LoadResource(const cKWPersistResourceKey& key, Uint32 iid, void** out,
                              Uint32 extra1, Uint32 extra2) = 0;
    // A new cached resource under (type, the new-resource group, the next free instance).
    virtual bool CreateResource(Uint32 type, Uint32 iid, void** out, Uint32 extra1,
                                Uint32 extra2) = 0;
    virtual bool CreateResourceWithKey(const cKWPersistResourceKey& key, Uint32 iid, void** out,
                                       Uint32 extra1, Uint32 extra2) = 0;
    // Caches the resource under its own key unless that key is cached already.
    virtual bool AddResource(cIKWPersistResource* resource) = 0;
    virtual bool AddResourceWithKey(const cKWPersistResourceKey& key,
                                    cIKWPersistResource* resource) = 0;
    virtual bool RemoveResource(const cKWPersistResourceKey& key) = 0;
    virtual bool IsResourceCached(const cKWPersistResourceKey& key) = 0;
    // True when every key was saved.
    virtual bool SaveResources(const cIKWResourceKeyList& keys, cIKWDBSegment* segment) = 0;
    virtual bool SaveResourceByKey(const cKWPersistResourceKey& key, cIKWDBSegment* segment) = 0;
    // Writes the resource through its type's factory into the segment's record of the key,
    // creating the record when the segment lacks it.
    virtual bool SaveResource(cIKWPersistResource* resource, const cKWPersistResourceKey& key,
                              cIKWDBSegment* segment) = 0;
    // Some segment holds the key.
    virtual bool DoesRecordExist(const cKWPersistResourceKey& key) = 0;
    // The key listings add to the list in *list, or to a new one handed out with a reference when
    // *list is null, and answer the number of keys added. The filter is borrowed for the call.
    virtual Uint32 GetCachedResourceKeyList(cIKWResourceKeyList** list,
                                            const cIKWPersistResourceKeyFilter* filter) = 0;
    virtual Uint32 GetCachedResourceKeyListByType(cIKWResourceKeyList** list, Uint32 type) = 0;
    // In segment order: a key held by two segments is listed twice.
    virtual Uint32 GetResourceKeyList(cIKWResourceKeyList** list,
                                      const cIKWPersistResourceKeyFilter* filter) = 0;
    virtual Uint32 GetResourceKeyListByType(cIKWResourceKeyList** list, Uint32 type) = 0;
    // Without a factory object, one is created by class id through the object factory. One
    // factory class serves several types by being registered once per type.
    virtual bool RegisterFactory(Uint32 factoryClassId, Uint32 type,
                                 cIKWPersistResourceFactory* factory) = 0;
    virtual bool UnregisterFactory(Uint32 factoryClassId) = 0;
    // The factories hand out one reference each.
    virtual bool GetFactoryByType(Uint32 type, cIKWPersistResourceFactory** out) = 0;
    virtual bool GetFactory(const cKWPersistResourceKey& key, cIKWPersistResourceFactory** out) = 0;
    virtual bool GetFactoryForResource(cIKWPersistResource* resource,
                                       cIKWPersistResourceFactory** out) = 0;
    virtual Uint32 GetFactoryCount() = 0;
    // Without a new reference; null past the end.
    virtual cIKWPersistResourceFactory* GetFactoryByIndex(Uint32 index) = 0;
    virtual bool RegisterSegment(cIKWDBSegment* segment) = 0;
    // Puts the segment at the front (moving it when it is listed already).
    virtual bool AddSegment(cIKWDBSegment* segment) = 0;
    // Puts the segment at the back, behind every other.
    virtual bool AddSegmentToBack(cIKWDBSegment* segment) = 0;
    virtual bool RemoveSegment(cIKWDBSegment* segment) = 0;
    virtual bool IsSegmentRegistered(cIKWDBSegment* segment) = 0;
    virtual bool FindSegmentByID(Uint32 segmentId, cIKWDBSegment** out) = 0;
    // The first segment, front to back, that holds the key.
    virtual bool FindSegmentForKey(const cKWPersistResourceKey& key, cIKWDBSegment** out) = 0;
    virtual Uint32 GetSegmentCount() = 0;
    // Without a new reference; null past the end.
    virtual cIKWDBSegment* GetSegmentByIndex(Uint32 index) = 0;
    virtual void ForEachSegment(KWSegmentCallback callback, void* context) = 0;
    // Copies up to count segments into the array, each with a reference, sets count to the
    // number copied and answers the number of segments. Without an array count becomes that
    // number.
    virtual Uint32 GetSegments(cIKWDBSegment** segments, Uint32& count) = 0;
    // The record of the key in the first segment that holds it.
    virtual bool OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, bool write) = 0;
    // Closes the record through its own Close and releases the caller's reference.
    virtual bool CloseRecord(const cKWPersistResourceKey& key, cIKWDBRecord*& record) = 0;
    virtual bool AddCache(cIKWPersistResourceCache* cache) = 0;
    virtual bool RemoveCache(cIKWPersistResourceCache* cache) = 0;
    virtual bool IsAutoPurge() = 0;
    virtual void SetAutoPurge(bool on) = 0;
    // Every cache drops what only it holds; true when any resource went.
    virtual bool PurgeResources() = 0;

    Uint32 GetResourceKeyList(cIKWResourceKeyList** list, Uint32 type)
    {
        return GetResourceKeyListByType(list, type);
    }
};
