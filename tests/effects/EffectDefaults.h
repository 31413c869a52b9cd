#pragma once

#include "effects/cIVYREffectsManager.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cEffectDefaults : public cIVYREffect
{
public:
    void SetParameter(Uint32, const Float32*, Uint32) override {}
    bool AttachTo(cIVYROccupant*) override { return false; }
    void SetFinishMessage(Uint32, Uint32) override {}
    bool TestFlag(Uint32) const override { return false; }
};
