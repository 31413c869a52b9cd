#pragma once

#include "tests/city/StandIn.h"
#include "tests/effects/EffectsManagerDefaults.h"

#include "effects/cIVYREffectsManager.h"

// An effects manager whose effects the test plays itself: its frame update does nothing.
class cEffectsManagerStandIn : public cStandIn<cEffectsManagerDefaults>
{
public:
    void Update(Float32) override {}
};
