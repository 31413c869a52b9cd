#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWBitmapTintIID = 0x86d72b57;

// The colour a bitmap is drawn modulated by. Opaque white reads as no tint.
class cIKWBitmapTint : public cIKWUnknown
{
public:
    virtual bool SetTint(Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) = 0;
    // False without a tint, leaving the outputs untouched.
    virtual bool GetTint(Uint8& red, Uint8& green, Uint8& blue, Uint8& alpha) const = 0;
};
