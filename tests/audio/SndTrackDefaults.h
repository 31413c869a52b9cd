/*
 * Gives the listed track operations inert answers: null for objects, false for success or state,
 * zero for numbers. A test's own track derives from this class and overrides just the calls it
 * cares about. No member data is kept, so no call here changes the answer of a later one.
 */
#pragma once

// What a stand-in track answers for the operations it does not take up.

#include "audio/cISndTrack.h"

class cSndTrackDefaults : public cISndTrack
{
public:
    cISndSound* GetSound() override { return nullptr; }
    cISnd3DSound* Get3DSound() override { return nullptr; }
    cISndTrackIdSet* GetIdSet() override { return nullptr; }
    cISndRegisters* GetRegisters() override { return nullptr; }
    bool Init(cISndRegisterSet*) override { return false; }
    // False comes back with the out pointer untouched, so a caller has to check the result before
    // using it. The same goes for QueryHitList and GetInstructionAddress.
    bool QueryDefinition(Uint32, void**) override { return false; }
    bool SetOwnHitList(cISndHitList*) override { return false; }
    bool QueryHitList(Uint32, void**) override { return false; }
    Float32 GetDuration() override { return 0.0f; }
    bool ClearRegisters() override { return false; }
    bool Tick(Uint32) override { return false; }
    bool Reserved4(Uint32, Uint32, Uint32, Uint32) override { return false; }
    bool Start() override { return false; }
    // The flag is dropped: GetSuspendFlag still answers false after SetSuspendFlag(true).
    void SetSuspendFlag(bool) override {}
    bool GetSuspendFlag() override { return false; }
    bool Step() override { return false; }
    bool GetInstructionAddress(const Uint8**) override { return false; }
    bool Reserved3a(Uint32, Uint32, Uint32) override { return false; }
    bool Reserved3b(Uint32, Uint32, Uint32) override { return false; }
    Uint32 GetRefCount() override { return 0; }
    bool Update(Uint32) override { return false; }
    bool Reserved2a(Uint32, Uint32) override { return false; }
    bool LoadTrack(Uint32) override { return false; }
    bool Reserved2b(Uint32, Uint32) override { return false; }
    bool StopChannel() override { return false; }
    bool SetRegister25(Uint32) override { return false; }
    bool SetRegister26(Uint32) override { return false; }
    bool SetRegister23(Uint32) override { return false; }
    bool OnRegisterChanged(Uint32) override { return false; }
    Sint32 GetRegister(Uint32) override { return 0; }
};
