#pragma once

#include "effects/cIVYRDisasterLayer.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cFireDisasterManagerDefaults : public cIVYRFireDisasterManager
{
public:
    bool IgniteAt(Sint32, Sint32, Uint32, Uint32) override { return false; }
    bool ExtinguishAt(Sint32, Sint32, Uint32) override { return false; }
    void SetFireCause(Uint32) override {}
    Uint32 GetBurningFireCount() override { return 0; }
};
