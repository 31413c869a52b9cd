/*
 * Declares the reference-counted manager that reaches register sets by instance number. Two views
 * of a set exist side by side: the map of sets loaded through this object, and the resource
 * manager's cache, which the register calls read. LoadRegisterSet feeds both and UnloadRegisterSet
 * takes from both.
 */
#pragma once

#include "audio/cISndRegisterSetManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"

#include <atomic>
#include <map>

class cIKWPersistResource;
class cIKWPersistResourceManager;
class cISndRegisterSet;

constexpr Uint32 kSndRegisterSetManagerClassID = 0x9d4c6b95;

// The sound event service's register-set manager. It holds each set it loaded, and reaches a
// set's registers through the resource manager's cache, so a set cached by anyone serves.
class cSndRegisterSetManager final : public cISndRegisterSetManager
{
public:
    cSndRegisterSetManager();
    ~cSndRegisterSetManager() override;
    cSndRegisterSetManager(const cSndRegisterSetManager&) = delete;
    cSndRegisterSetManager& operator=(const cSndRegisterSetManager&) = delete;

    static cIKWUnknown* Create();
    static cKWPersistResourceKey KeyOf(Uint32 instance);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool LoadRegisterSet(Uint32 instance) override;
    bool UnloadRegisterSet(Uint32 instance) override;
    bool IsRegisterSetLoaded(Uint32 instance) override;
    bool SetRegisterU32(Uint32 instance, Uint32 registerId, Uint32 value) override;
    bool SetRegister(Uint32 instance, Uint32 registerId, const cSndAnyValue& value) override;
    bool GetRegister(Uint32 instance, Uint32 registerId, cSndAnyValue& value) override;
    bool HasRegister(Uint32 instance, Uint32 registerId) override;
    bool RemoveRegister(Uint32 instance, Uint32 registerId) override;
    bool SetGlobalRegisterU32(Uint32 registerId, Uint32 value) override;
    bool SetGlobalRegister(Uint32 registerId, const cSndAnyValue& value) override;
    bool GetGlobalRegister(Uint32 registerId, cSndAnyValue& value) override;
    bool HasGlobalRegister(Uint32 registerId) override;
    bool RemoveGlobalRegister(Uint32 registerId) override;
    void PostChange(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4) override;

    // Asks this object's own map, whereas IsRegisterSetLoaded asks the cache, so the two can
    // differ for a set that someone else loaded.
    bool HoldsRegisterSet(Uint32 instance) const { return mLoaded.count(instance) != 0; }

private:
    bool _GetSet(Uint32 instance, cKWRefPtr<cISndRegisterSet>& out);

    // Starts at zero: a new object belongs to nobody until its first AddRef, and a Release at a
    // count of one deletes it.
    std::atomic<Uint32> mRefCount{0};
    cKWRefPtr<cIKWPersistResourceManager> mpResources;
    // Each entry keeps its resource alive until it is unloaded, replaced by another load, or this
    // manager is destroyed.
    std::map<Uint32, cKWRefPtr<cIKWPersistResource>> mLoaded;
};
