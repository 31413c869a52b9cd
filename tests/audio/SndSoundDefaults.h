/*
 * Keeps no state and answers with constants, apart from the few methods that lead back to Stop or
 * IsPlaying, so overriding one of those two changes the dependent ones as well.
 */
#pragma once

// Defaults for stand-ins of the sound interface: every operation answers as a silent sound
// would, so a stand-in overrides only what its test watches.

#include "audio/cISndSound.h"

class cSndSoundDefaults : public cISndSound
{
public:
    bool Init() override { return true; }
    bool Close() override { return true; }
    bool PlayWithParameters(Uint32, Uint32, Uint32, Uint32) override { return false; }
    bool Play(Uint32, bool, Uint32) override { return true; }
    bool IsPlaying() override { return false; }
    bool Stop() override { return true; }
    bool StopNow() override { return Stop(); }
    bool StopAllVoices() override { return Stop(); }
    Uint32 CountVoiceSlots() override { return 0; }
    Uint32 GetSoundId() override { return 0; }
    void SetSoundId(Uint32) override {}
    bool Prepare() override { return true; }
    bool Unload() override { return true; }
    bool IsLoaded() override { return false; }
    bool Pause(bool) override { return Stop(); }
    bool Resume() override { return true; }
    // With the default IsPlaying this is true from the start; an overridden IsPlaying turns it
    // round.
    bool IsPaused() override { return !IsPlaying(); }
    Uint32 GetVolume() override { return 1024; }
    bool SetVolume(Uint32) override { return true; }
    bool Fade(Uint32, Uint32, Uint32, bool) override { return true; }
    bool IsFading() override { return false; }
    Sint32 GetPan() override { return 512; }
    bool SetPan(Sint32) override { return true; }
    Uint32 GetFrequency() override { return 0; }
    bool SetFrequency(Uint32) override { return true; }
    Uint32 GetBaseFrequency() override { return 0; }
    bool SetTwoArguments(Uint32, Uint32) override { return false; }
    bool SetReverbMix(Uint32) override { return false; }
    Sint32 GetPriority() override { return 64; }
    void SetPriority(Sint32) override {}
    void SetName(const cIKWString&) override {}
    // Reports success but leaves the caller's string as it was.
    bool GetName(cIKWString&) override { return true; }
    bool SetFileRange(const char*, Uint32, Uint32) override { return true; }
    bool SetFile(const cIKWString&, Uint32) override { return true; }
};
