#pragma once

#include "audio/soundengine/cISndVoiceOutput.h"

// The engine's own output: the sound layer's device with the mixer thread, and every voice set
// played through the operations of its channel record (software chain or hardware buffer).
class cSndVoiceOutput : public cISndVoiceOutput
{
public:
    // The one the engine uses unless a caller has put another in its place.
    static cSndVoiceOutput& Get();

    Sint32 StartOutput() override;
    void StopOutput() override;
    Uint32 CreateHardwareSample(Uint32 index) override;
    void ReleaseHardwareSample(Uint32 index) override;

    Sint32 Start(Sint32 voiceIndex, const SndOutputStart& start) override;
    void Release(Sint32 voiceIndex) override;
    void ApplyRate(Sint32 voiceIndex) override;
    void ApplyVolume(Sint32 voiceIndex) override;
    void ApplySpeed(Sint32 voiceIndex) override;
    void ApplyPosition(Sint32 voiceIndex) override;
    void ApplySend(Sint32 voiceIndex) override;
    void SetLowPass(Sint32 voiceIndex, Uint16 hertz) override;
    void SetHighPass(Sint32 voiceIndex, Uint16 hertz) override;
    Sint32 GetPlayPosition(Sint32 voiceIndex) override;
};
