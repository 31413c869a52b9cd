#pragma once

#include "util/cIKWUnknown.h"

struct KWTickMessage;
struct KWWinMsg;

constexpr Uint32 kPXWinKeyAcceleratorCID = 0x42e967be;
constexpr Uint32 kPXWinKeyAcceleratorIID = 0xe2c1b3c4;

// Key values: bits 0-15 the virtual key code, 16 Shift, 17 Control, 18 Alt, 28 on release.
constexpr Uint32 kPXKeyShift = 0x10000;
constexpr Uint32 kPXKeyControl = 0x20000;
constexpr Uint32 kPXKeyAlt = 0x40000;
constexpr Uint32 kPXKeyRelease = 0x10000000;

// A window's key bindings: each bound key sends its tick message through the tick message
// server when a key record matches it.
class cIPXWinKeyAccelerator : public cIKWUnknown
{
public:
    // Takes the tick message server; Dispatch sends nothing before it.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // A key already bound keeps its binding; true either way.
    virtual bool AddBinding(Uint32 key, const KWTickMessage& message) = 0;
    virtual bool AddCommand(Uint32 key, Uint32 type) = 0;
    virtual bool RemoveBinding(Uint32 key) = 0;
    // Compares keys without the modifier bits or the release bit when not asked to match them.
    virtual bool IsKeyBound(Uint32 key, bool matchModifiers, bool matchRelease) = 0;
    // Never for the Shift, Control and Alt keys themselves or a modifier word of all ones.
    virtual bool Lookup(Uint32 virtualKey, Uint32 modifiers, bool pressed, KWTickMessage* out) = 0;
    virtual bool LookupType(Uint32 virtualKey, Uint32 modifiers, bool pressed, Uint32* outType) = 0;
    // Key-down and key-up records only.
    virtual bool Translate(const KWWinMsg* msg, KWTickMessage* out) = 0;
    virtual bool TranslateType(const KWWinMsg* msg, Uint32* outType) = 0;
    // How many bindings send the type; their keys, in key order, up to *inOutCount of them,
    // with *inOutCount set to the number written.
    virtual Uint32 FindKeysForType(Uint32 type, Uint32* keys, Uint32* inOutCount) = 0;
    // Sends what a key-down or key-up record is bound to; true when a binding matched.
    virtual bool Dispatch(const KWWinMsg* msg) = 0;
};
