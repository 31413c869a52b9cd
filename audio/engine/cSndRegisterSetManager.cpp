/*
 * Loads register sets by instance number and reads, writes and removes their registers. KeyOf
 * turns an instance into a resource key, and the register calls go through _GetSet, which holds
 * the set just for the length of one call. The global calls are the same calls made on one fixed
 * instance. PostChange reports removals and global changes to the sound event service, while a
 * plain SetRegister posts nothing. The resource manager is taken once at construction; without it,
 * loads and lookups return false.
 */
#include "audio/engine/cSndRegisterSetManager.h"

#include "audio/cISndEventService.h"
#include "audio/cISndRegisterSet.h"
#include "audio/engine/cSndAnyValue.h"
#include "framework/KWSystemServices.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

cSndRegisterSetManager::cSndRegisterSetManager() : mpResources(KWGetCachedResourceManager()) {}

cSndRegisterSetManager::~cSndRegisterSetManager() = default;

cIKWUnknown* cSndRegisterSetManager::Create()
{
    return static_cast<cISndRegisterSetManager*>(new cSndRegisterSetManager());
}

cKWPersistResourceKey cSndRegisterSetManager::KeyOf(Uint32 instance)
{
    return cKWPersistResourceKey(kSndRegisterSetResourceType, kSndRegisterSetResourceGroup,
                                 instance);
}

bool cSndRegisterSetManager::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndRegisterSetManagerIID))
        return false;
    *out = static_cast<cISndRegisterSetManager*>(this);
    AddRef();
    return true;
}

Uint32 cSndRegisterSetManager::AddRef()
{
    return mRefCount.fetch_add(1) + 1;
}

Uint32 cSndRegisterSetManager::Release()
{
    // fetch_sub gives the count before the call: from 3 it gives 3 and 2 is returned, while an old
    // count of 1 means that the last holder has gone.
    const Uint32 previous = mRefCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

bool cSndRegisterSetManager::LoadRegisterSet(Uint32 instance)
{
    if (!mpResources)
        return false;
    const cKWPersistResourceKey key = KeyOf(instance);
    cIKWPersistResource* raw = nullptr;
    if (!mpResources->LoadResource(key, kKWPersistResourceIID, reinterpret_cast<void**>(&raw), 0,
                                   0) ||
        !raw)
        return false;
    // The loaded resource arrives with a reference for the caller, which Attach takes over without
    // adding another.
    cKWRefPtr<cIKWPersistResource> resource;
    resource.Attach(raw);
    mpResources->AddResource(resource.get());
    // Loading an instance again replaces its entry, so the map holds one reference for an instance
    // however often it was loaded.
    mLoaded[instance] = resource;
    return true;
}

bool cSndRegisterSetManager::UnloadRegisterSet(Uint32 instance)
{
    // The reference held here goes first, whatever the resource manager then answers about its own
    // copy.
    mLoaded.erase(instance);
    return mpResources && mpResources->RemoveResource(KeyOf(instance));
}

bool cSndRegisterSetManager::IsRegisterSetLoaded(Uint32 instance)
{
    return mpResources && mpResources->IsResourceCached(KeyOf(instance));
}

// On success out owns the reference that GetResource handed over, so the set lives at least until
// the caller's local pointer ends. On failure out is left as it was.
bool cSndRegisterSetManager::_GetSet(Uint32 instance, cKWRefPtr<cISndRegisterSet>& out)
{
    cISndRegisterSet* raw = nullptr;
    if (!mpResources ||
        !mpResources->GetResource(KeyOf(instance), kSndRegisterSetIID,
                                  reinterpret_cast<void**>(&raw), 0, 0) ||
        !raw)
        return false;
    out.Attach(raw);
    return true;
}

bool cSndRegisterSetManager::SetRegisterU32(Uint32 instance, Uint32 registerId, Uint32 value)
{
    return SetRegister(instance, registerId, AnyUint32(value));
}

bool cSndRegisterSetManager::SetRegister(Uint32 instance, Uint32 registerId,
                                         const cSndAnyValue& value)
{
    cKWRefPtr<cISndRegisterSet> set;
    return _GetSet(instance, set) && set->SetValue(registerId, value);
}

bool cSndRegisterSetManager::GetRegister(Uint32 instance, Uint32 registerId, cSndAnyValue& value)
{
    cKWRefPtr<cISndRegisterSet> set;
    return _GetSet(instance, set) && set->GetValue(registerId, value);
}

bool cSndRegisterSetManager::HasRegister(Uint32 instance, Uint32 registerId)
{
    cKWRefPtr<cISndRegisterSet> set;
    return _GetSet(instance, set) && set->HasValue(registerId);
}

bool cSndRegisterSetManager::RemoveRegister(Uint32 instance, Uint32 registerId)
{
    cKWRefPtr<cISndRegisterSet> set;
    // A missing set counts as nothing removed. The event below is posted in either case, so the
    // return value alone tells whether a register went away.
    const bool removed = _GetSet(instance, set) && set->RemoveValue(registerId);
    PostChange(kSndEventRegisterRemoved, instance, registerId, 0, 0);
    return removed;
}

bool cSndRegisterSetManager::SetGlobalRegisterU32(Uint32 registerId, Uint32 value)
{
    return SetGlobalRegister(registerId, AnyUint32(value));
}

bool cSndRegisterSetManager::SetGlobalRegister(Uint32 registerId, const cSndAnyValue& value)
{
    // The result is kept while the event is posted; listeners are told of the attempt even when
    // the set was missing or refused the value.
    const bool set = SetRegister(kSndGlobalRegisterSetInstance, registerId, value);
    PostChange(kSndEventGlobalRegisterSet, registerId, 0, 0, 0);
    return set;
}

bool cSndRegisterSetManager::GetGlobalRegister(Uint32 registerId, cSndAnyValue& value)
{
    return GetRegister(kSndGlobalRegisterSetInstance, registerId, value);
}

bool cSndRegisterSetManager::HasGlobalRegister(Uint32 registerId)
{
    return HasRegister(kSndGlobalRegisterSetInstance, registerId);
}

bool cSndRegisterSetManager::RemoveGlobalRegister(Uint32 registerId)
{
    // Two events result: RemoveRegister posts its own, with the global instance first and the
    // register second, and the global event follows with the register first.
    RemoveRegister(kSndGlobalRegisterSetInstance, registerId);
    PostChange(kSndEventGlobalRegisterRemoved, registerId, 0, 0, 0);
    return true;
}

void cSndRegisterSetManager::PostChange(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4)
{
    // Looked up for every post: a pointer kept for the process would outlive a service that
    // was shut down and made again.
    cKWRefPtr<cISndEventService> events;
    // With no event service to be had, the change goes unreported and the caller is not told.
    if (GetSoundSystemService(events) && events)
        events->PostEventFull(eventId, static_cast<cISndRegisterSetManager*>(this), d1, d2, d3, d4);
}
