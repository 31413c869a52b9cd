#pragma once

#include "effects/cIVYREffectsManager.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cEffectsManagerDefaults : public cIVYREffectsManager
{
public:
    bool CreateEffect(Uint32, Uint32, cIVYREffect** out) override
    {
        *out = nullptr;
        return false;
    }
    void DoStartActions(cVYREffect&) override {}
    void DoStopActions(cVYREffect&) override {}
};
