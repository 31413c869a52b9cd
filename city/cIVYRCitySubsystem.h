#pragma once

#include "util/cIKWUnknown.h"

// What every city subsystem's interface begins with: the city drives each one through Init and
// Shutdown and holds it by one reference. The results are not examined.
class cIVYRCitySubsystem : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
};
