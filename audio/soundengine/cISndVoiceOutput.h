#pragma once

#include "util/PXTypes.h"

// The output side of the voices, as the engine's tick reaches it: hands a voice's rate factor
// and volume to the voice's output channel, and stops a voice with its group.
// Waits for audio/: the output channels (software mixer and hardware buffers) that implement it.
class cISndVoiceOutput
{
public:
    virtual ~cISndVoiceOutput() = default;

    virtual void ApplyRate(Sint32 voiceIndex) = 0;
    virtual void ApplyVolume(Sint32 voiceIndex) = 0;
    // Answers the slot index, or a negative code for a handle that is not current.
    virtual Sint32 StopVoice(Sint32 handle) = 0;
};
