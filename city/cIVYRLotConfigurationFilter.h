#pragma once

#include "util/cIKWUnknown.h"

class cIVYRLotConfiguration;

constexpr Uint32 kVYRLotConfigurationFilterIID = 0x68f0113a;

// A caller's test of lot configurations for the manager's filtered queries.
class cIVYRLotConfigurationFilter : public cIKWUnknown
{
public:
    virtual bool IsLotConfigurationIncluded(cIVYRLotConfiguration* configuration) = 0;
};
