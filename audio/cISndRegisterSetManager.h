#pragma once

#include "util/cIKWUnknown.h"

class cSndAnyValue;

constexpr Uint32 kSndRegisterSetManagerIID = 0x5d4c6b90;
// Register sets are resources of this type and group; the instance names the set.
constexpr Uint32 kSndRegisterSetResourceType = 0xebfee345;
constexpr Uint32 kSndRegisterSetResourceGroup = 0xac31543d;
// The engine-wide set, loaded for the whole game.
constexpr Uint32 kSndGlobalRegisterSetInstance = 0xcc3014ee;
// Posted when a register of the global set changes or goes, and when any register is removed.
constexpr Uint32 kSndEventGlobalRegisterSet = 0xaa232cf8;
constexpr Uint32 kSndEventGlobalRegisterRemoved = 0xca232cff;
constexpr Uint32 kSndEventRegisterRemoved = 0xca232cf2;

// Keeps register sets loaded by instance and reads and writes their registers through the
// resource manager. A set that is not there makes every register operation answer false.
class cISndRegisterSetManager : public cIKWUnknown
{
public:
    // Loads the set and keeps it cached; a missing set stores nothing.
    virtual bool LoadRegisterSet(Uint32 instance) = 0;
    // The resource manager's answer to dropping the cached set.
    virtual bool UnloadRegisterSet(Uint32 instance) = 0;
    virtual bool IsRegisterSetLoaded(Uint32 instance) = 0;
    virtual bool SetRegisterU32(Uint32 instance, Uint32 registerId, Uint32 value) = 0;
    virtual bool SetRegister(Uint32 instance, Uint32 registerId, const cSndAnyValue& value) = 0;
    // value keeps its type: only a register of that type is copied into it.
    virtual bool GetRegister(Uint32 instance, Uint32 registerId, cSndAnyValue& value) = 0;
    virtual bool HasRegister(Uint32 instance, Uint32 registerId) = 0;
    // Whether the register was there; posts its removal either way.
    virtual bool RemoveRegister(Uint32 instance, Uint32 registerId) = 0;
    // The global forms post their change even when the global set is not loaded.
    virtual bool SetGlobalRegisterU32(Uint32 registerId, Uint32 value) = 0;
    virtual bool SetGlobalRegister(Uint32 registerId, const cSndAnyValue& value) = 0;
    virtual bool GetGlobalRegister(Uint32 registerId, cSndAnyValue& value) = 0;
    virtual bool HasGlobalRegister(Uint32 registerId) = 0;
    virtual bool RemoveGlobalRegister(Uint32 registerId) = 0;
    virtual ~cISndRegisterSetManager() = default;
    // A sound event with this manager as its object.
    virtual void PostChange(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4) = 0;
};
