#pragma once

#include "effects/cIVYRDisasterLayer.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cDisasterManagerDefaults : public cIVYRDisasterManager
{
public:
    bool SpillAt(Sint32, Sint32) override { return false; }
};
