#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;

constexpr Uint32 kVYRWinAuraBarIID = 0x4a5d1208;
constexpr Uint32 kVYRWinAuraBarClassID = 0xaa5d16a9;

// A bar showing a value from 0 to 1: filled to the value, or one row of a stack of bar pictures
// chosen by the value.
class cIVYRWinAuraBar : public cIKWUnknown
{
public:
    // Null goes back to the filled bar.
    virtual void SetImage(cIKWBitmap* image) = 0;
    // Kept to 0 .. 1.
    virtual void SetValue(double value) = 0;
    virtual double GetValue() = 0;
};

// The bar's value for a mayor rating from -100 to 100.
inline double VYRAuraBarValueOfRating(double rating)
{
    return rating * 0.005 + 0.5;
}
