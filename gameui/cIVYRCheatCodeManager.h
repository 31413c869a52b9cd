#pragma once

#include "util/cIKWUnknown.h"

class cIKWMessageTarget;
class cIKWString;
class cPXString;

// The framework service that implements the manager.
constexpr Uint32 kVYRCheatCodeManagerServiceID = 0x69d9e74b;

// A typed code reaches every target added for its id: data word 1 the code id, data word 2 the
// typed text (a string object).
constexpr Uint32 kVYRMessageCheatCode = 0x230e27ac;

// The cheat-code manager: code words registered under ids, and the targets that hear them.
class cIVYRCheatCodeManager : public cIKWUnknown
{
public:
    // False when the word is already registered.
    virtual bool RegisterCheatCode(Uint32 codeId, const cIKWString& word) = 0;
    virtual bool UnregisterCheatCode(Uint32 codeId) = 0;
    // Code id 0 stands for every code; false when the target is already there for it.
    virtual bool AddNotificationTarget(cIKWMessageTarget* target, Uint32 codeId) = 0;
    virtual bool RemoveNotificationTarget(cIKWMessageTarget* target, Uint32 codeId) = 0;
    // A line as the player typed it: codeId becomes the id of the code word it begins with (0
    // when none), and that code's targets hear it. True when a code word was recognised.
    virtual bool ProcessCheatText(const cIKWString& text, Uint32& codeId) = 0;
    // The number of registered code words; with an array, up to count of them are copied into
    // it and count becomes the number copied.
    virtual Uint32 GetCodeWords(cPXString* words, Uint32& count) = 0;
    // The codes typed so far, as kept with the city.
    virtual void ClearRecordedEntries() = 0;
    // Without a buffer only the size; with one, false when size is too small for the state.
    virtual bool GetState(void* buffer, Uint32& size) = 0;
    // Ignored below 4 bytes, and refused when its counts do not fit the size.
    virtual bool SetState(const void* buffer, Uint32 size) = 0;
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
