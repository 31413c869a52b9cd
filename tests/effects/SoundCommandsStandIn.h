#pragma once

// A sound system service that makes no sounds and keeps every event posted to it, with its four
// words, in order.
#include "tests/ui/SoundSystemStandIn.h"

#include <array>
#include <vector>

class cSoundCommandsStandIn final : public cSoundServiceStandInBase
{
public:
    bool PostEventData(Uint32 id, Uint32 a, Uint32 b, Uint32 c, Uint32 d) override
    {
        commands.push_back({id, a, b, c, d});
        return true;
    }
    std::vector<std::array<Uint32, 5>> commands;
};
