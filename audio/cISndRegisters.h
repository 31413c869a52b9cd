#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kSndRegistersIID = 0xfd584467;

// The registers of a sound: 32-bit values under register ids. An id below 256 is a register
// number that the implementation first turns into its id. Quiet writes do not tell the sound.
class cISndRegisters : public cIKWUnknown
{
public:
    virtual bool SetRegister(Uint32 id, Uint32 value, bool quiet) = 0;
    // 0 for a register that nothing holds.
    virtual Sint32 GetRegister(Uint32 id) = 0;
    virtual void ClearRegister(Uint32 id, bool quiet) = 0;
    virtual bool HasRegister(Uint32 id) = 0;
    virtual bool SetRegisterFloat(Uint32 id, Float32 value, bool quiet) = 0;
    virtual Float32 GetRegisterFloat(Uint32 id) = 0;
};
