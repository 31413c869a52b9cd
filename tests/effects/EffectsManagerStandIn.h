#pragma once

#include "tests/city/StandIn.h"

#include "effects/cIVYREffectsManager.h"

// An effects manager whose effects the test plays itself: its frame update does nothing.
class cEffectsManagerStandIn : public cStandIn<cIVYREffectsManager>
{
public:
    void Update(Float32) override {}
};
