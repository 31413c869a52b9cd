#pragma once

#include "util/PXTypes.h"

// What a voice set's output needs of its region when it starts.
struct SndOutputStart
{
    Sint32 loopStart = -1;
    Sint32 loopEnd = -1;
    Uint16 lowPass = 0xFFFF; // Hz; 65535 = off
    Uint16 highPass = 0;     // Hz; 0 = off
    const Uint8* channelData[4] = {};
    Uint32 channelBytes[4] = {}; // readable from each channel's data
    Sint32 decoderParameter = -1;
    const Uint8* timeStretch[4] = {};
    Uint16 timeStretchLength[4] = {};
    const Uint8* region = nullptr; // the region's identifier, key of the hardware sample map
};

// The output side of the engine: opens the device and runs the mixer, makes the buffers of
// hardware samples, and carries each voice set's sound (software chain or hardware buffer).
// Voice sets are named by their first voice's index; the voice code reaches the output only
// through these operations.
// cSndVoiceOutput is the engine's own; tests put recording stand-ins in its place.
class cISndVoiceOutput
{
public:
    virtual ~cISndVoiceOutput() = default;

    // Takes its channel records and decode buffers from the engine's heap, opens the device and
    // starts the mixer thread; 0 or the engine's error code.
    virtual Sint32 StartOutput() = 0;
    virtual void StopOutput() = 0;
    // Fills the buffer of hardware sample entry index; answers index, or 0 on failure.
    virtual Uint32 CreateHardwareSample(Uint32 index) = 0;
    virtual void ReleaseHardwareSample(Uint32 index) = 0;

    // Starts the set's sound from its voice records; 0 or a negative code.
    virtual Sint32 Start(Sint32 voiceIndex, const SndOutputStart& start) = 0;
    // Lets go of the set's sound; the engine frees the voice records after it.
    virtual void Release(Sint32 voiceIndex) = 0;
    // The voice's rate factor, volume, speed, azimuth and elevation, and send value as they
    // stand in its record.
    virtual void ApplyRate(Sint32 voiceIndex) = 0;
    virtual void ApplyVolume(Sint32 voiceIndex) = 0;
    virtual void ApplySpeed(Sint32 voiceIndex) = 0;
    virtual void ApplyPosition(Sint32 voiceIndex) = 0;
    virtual void ApplySend(Sint32 voiceIndex) = 0;
    virtual void SetLowPass(Sint32 voiceIndex, Uint16 hertz) = 0;
    virtual void SetHighPass(Sint32 voiceIndex, Uint16 hertz) = 0;
    // In samples; negative when the output has no position to report.
    virtual Sint32 GetPlayPosition(Sint32 voiceIndex) = 0;
};
