#pragma once

#include "util/cIKWUnknown.h"

#include <set>

class cISnd3DSound;
class cISndHitList;
class cISndRegisterSet;
class cISndRegisters;
class cISndSound;

constexpr Uint32 kSndTrackIID = 0xbb1be367;
constexpr Uint32 kSndTrackIdSetIID = 0xdd583e2d;

// A set of 32-bit ids that a track hands to its register mapper.
class cISndTrackIdSet : public cIKWUnknown
{
public:
    virtual bool CopyIds(std::set<Uint32>& out) = 0;
    // Each of the three ends with IdsChanged.
    virtual bool AddId(Uint32 id) = 0;
    virtual bool RemoveId(Uint32 id) = 0;
    virtual bool ClearIds() = 0;
    virtual bool IdsChanged() = 0;
};

// A sound run by a small program of its own: its code comes from the loaded track data, its
// parameters and variables are registers, and it plays one sound of its own, its channel.
// The interface getters add no reference.
class cISndTrack : public cIKWUnknown
{
public:
    virtual cISndSound* GetSound() = 0;
    virtual cISnd3DSound* Get3DSound() = 0;
    virtual cISndTrackIdSet* GetIdSet() = 0;
    virtual cISndRegisters* GetRegisters() = 0;
    // The definition becomes the second set of the register chain, its parents the sets after it.
    virtual bool Init(cISndRegisterSet* definition) = 0;
    virtual bool QueryDefinition(Uint32 iid, void** out) = 0;
    virtual bool SetOwnHitList(cISndHitList* hitList) = 0;
    virtual bool QueryHitList(Uint32 iid, void** out) = 0;
    // Seconds of the channel's data; 0 when that cannot be told.
    virtual Float32 GetDuration() = 0;
    // Empties the track's own registers; the definition's show through again.
    virtual bool ClearRegisters() = 0;
    virtual bool Tick(Uint32 elapsedMs) = 0;
    virtual bool Reserved4(Uint32, Uint32, Uint32, Uint32) = 0;
    virtual bool Start() = 0;
    virtual void SetSuspendFlag(bool on) = 0;
    virtual bool GetSuspendFlag() = 0;
    // Runs exactly one instruction, starting the track first when it does not play.
    virtual bool Step() = 0;
    virtual bool GetInstructionAddress(const Uint8** out) = 0;
    virtual ~cISndTrack() = default;
    virtual bool Reserved3a(Uint32, Uint32, Uint32) = 0;
    virtual bool Reserved3b(Uint32, Uint32, Uint32) = 0;
    virtual Uint32 GetRefCount() = 0;
    virtual bool Update(Uint32 elapsedMs) = 0;
    virtual bool Reserved2a(Uint32, Uint32) = 0;
    // False when no loaded track data holds the id.
    virtual bool LoadTrack(Uint32 trackId) = 0;
    virtual bool Reserved2b(Uint32, Uint32) = 0;
    virtual bool StopChannel() = 0;
    virtual bool SetRegister25(Uint32 value) = 0;
    virtual bool SetRegister26(Uint32 value) = 0;
    virtual bool SetRegister23(Uint32 value) = 0;
    virtual bool OnRegisterChanged(Uint32 id) = 0;
    virtual Sint32 GetRegister(Uint32 id) = 0;
};
