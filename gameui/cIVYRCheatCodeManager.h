#pragma once

#include "util/cIKWUnknown.h"

class cIKWMessageTarget;
class cIKWString;

// A typed code reaches every target added for its id: data word 1 the code id, data word 2 the
// typed text (a string object).
constexpr Uint32 kVYRMessageCheatCode = 0x230e27ac;

// The cheat-code manager: code words registered under ids, and the targets that hear them.
class cIVYRCheatCodeManager : public cIKWUnknown
{
public:
    virtual bool RegisterCheatCode(Uint32 codeId, const cIKWString& word) = 0;
    virtual bool UnregisterCheatCode(Uint32 codeId) = 0;
    virtual bool AddNotificationTarget(cIKWMessageTarget* target, Uint32 codeId) = 0;
    virtual bool RemoveNotificationTarget(cIKWMessageTarget* target, Uint32 codeId) = 0;
};

// The application's cheat-code manager, without a reference; null while there is none, and then
// no code is registered.
inline cIVYRCheatCodeManager*& VYRCheatCodeManagerSlot()
{
    static cIVYRCheatCodeManager* manager = nullptr;
    return manager;
}
inline cIVYRCheatCodeManager* VYRGetCachedCheatCodeManager()
{
    return VYRCheatCodeManagerSlot();
}
inline void VYRSetCachedCheatCodeManager(cIVYRCheatCodeManager* manager)
{
    VYRCheatCodeManagerSlot() = manager;
}
