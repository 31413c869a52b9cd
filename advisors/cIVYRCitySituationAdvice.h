#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRCitySituationAdviceIID = 0x6beb1e8a;

// The mission of a city situation advice, as far as its texts read it.
class cIVYRCitySituationAdvice : public cIKWUnknown
{
public:
    // What failing the mission does to the mayor rating around its place.
    virtual void GetFailureAura(Float32& radius, Float32& magnitude) = 0;
    virtual Sint64 GetFailureMoney() = 0;
};
