#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kSndOutputIID = 0xc9d25f29;

// A sound output registered with the sound event service: the output device, the 3D system.
class cISndOutput : public cIKWUnknown
{
public:
    virtual bool ApplyMasterVolume(Uint32 volume) = 0;
    virtual Uint32 GetMasterVolume() = 0;
    virtual bool SetOutputFlag(Uint32 ignored) = 0;
    virtual bool MarkOutput() = 0;
    virtual bool GetOutputFlag() = 0;
};
