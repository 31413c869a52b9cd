#pragma once

#include "framework/cIKWMessage.h"
#include "util/KWRect.h"

constexpr Uint32 kMouseMessageType = 0xfa0c6390;
constexpr Uint32 kKWIIDMouseMessage = 0x1a0c615f;

enum eKWMouseCode : Sint32
{
    kKWMouseCodeLeftDown = 7,
    kKWMouseCodeRightDown = 8,
    kKWMouseCodeLeftUp = 10,
    kKWMouseCodeRightUp = 11,
    kKWMouseCodeMove = 13,
    kKWMouseCodeWheel = 14,
};

// The mouse in the canvas window's client coordinates, clamped to the canvas, with the modifier
// flags of KWInputModifiers.h and the wheel's delta. A new message has code -1 and zero words.
class cIKWMouseMessage : public cIKWMessage
{
public:
    virtual void Set(Uint32 code, const KWPoint* point, Uint32 flags, Sint32 delta) = 0;
    virtual Uint32 GetCode() const = 0;
    virtual void GetPoint(KWPoint* out) const = 0;
    virtual Sint32 GetDelta() const = 0;
    virtual Uint32 GetFlags() const = 0;
};
