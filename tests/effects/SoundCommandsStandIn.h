#pragma once

// A sound system service that makes no sounds and keeps every command it is sent, with its four
// words, in order.
#include "tests/ui/SoundSystemStandIn.h"

#include <array>
#include <vector>

class cSoundCommandsStandIn final : public cSoundServiceStandInBase
{
public:
    bool CreateSound(Uint32, Uint32, void**, Uint32, Uint32, Uint32, Uint32) override
    {
        return false;
    }
    bool PlaySound(cIKWUnknown*) override { return false; }
    bool DoCommand(Uint32 id, Uint32 a, Uint32 b, Uint32 c, Uint32 d) override
    {
        commands.push_back({id, a, b, c, d});
        return true;
    }
    std::vector<std::array<Uint32, 5>> commands;
};
