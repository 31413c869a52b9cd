#pragma once

#include "util/PXTypes.h"

class cIKWUnknown;

// The light of the scene at a point, as colour bytes.
class cIVYRLighting
{
public:
    virtual void GetColour(const Float32 (&position)[3], Uint8& red, Uint8& green, Uint8& blue) = 0;
    // For a surface facing the unit normal.
    virtual void GetColour(const Float32 (&position)[3], const Float32 (&normal)[3], Uint8& red,
                           Uint8& green, Uint8& blue) = 0;
    // The current ambient colour.
    virtual void GetLightColour(Float32 (&rgb)[3]) = 0;
    // False when the object has no light of its own.
    virtual bool GetObjectLight(cIKWUnknown* object, Float32 (&rgb)[3]) = 0;

protected:
    ~cIVYRLighting() = default;
};
