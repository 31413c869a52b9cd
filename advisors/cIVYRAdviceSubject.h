#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRAdviceSubjectCID = 0x6a26d049;
constexpr Uint32 kVYRAdviceSubjectIID = 0x6a26d050;

// What a piece of advice is about: a place in city cells, an object and a number of the
// creator's choosing. Made through the object factory, filled and handed to an advisor.
class cIVYRAdviceSubject : public cIKWUnknown
{
public:
    // In city cells; clamped to the city.
    virtual void SetLocation(Float32 x, Float32 z) = 0;
    // Holds the object with a reference; null clears it.
    virtual bool SetObject(cIKWUnknown* object) = 0;
    virtual Uint32 SetValue1(Uint32 value) = 0;
};
