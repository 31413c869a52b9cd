#pragma once

#include "framework/cIKWMessage.h"

constexpr Uint32 kKeyboardMessageType = 0x7a104750;
constexpr Uint32 kKWIIDKeyboardMessage = 0x1a104742;

enum eKWKeyboardCode : Sint32
{
    // One byte of typed UTF-8 text, sign-extended.
    kKWKeyboardCodeChar = 4,
    // A virtual-key code.
    kKWKeyboardCodeKeyDown = 5,
    kKWKeyboardCodeKeyUp = 6,
};

// A key or a character with the modifier flags of KWInputModifiers.h and the repeat count. A
// new message has code -1 and zero words.
class cIKWKeyboardMessage : public cIKWMessage
{
public:
    virtual void Set(Uint32 code, Sint32 key, Uint32 flags, Uint32 count) = 0;
    virtual Uint32 GetCode() const = 0;
    virtual Sint32 GetKey() const = 0;
    virtual Uint32 GetFlags() const = 0;
    virtual Uint32 GetCount() const = 0;
};
