#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cISndRegisters;

constexpr Uint32 kSndRegisterMapperIID = 0xddcf3bd7;

// Carries a sound's parameters onto its playback target: Attach copies the static ones when the
// target is first attached, Update recomputes volume, pan or distances on every update.
class cISndRegisterMapper : public cIKWUnknown
{
public:
    virtual Uint32 GetID() = 0;
    virtual bool GetName(cIKWString& out) = 0;
    virtual bool Update(cISndRegisters* source, cISndRegisters* target) = 0;
    virtual bool Attach(cISndRegisters* source, cISndRegisters* target) = 0;
    virtual ~cISndRegisterMapper() = default;
};
