#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kSndSoundIID = 0x206077d2;

// The common face of every playable sound of the object engine (output-layer sounds, samples,
// tracks), so that the engine plays, stops, fades and names any sound alike. Volumes run 0..1024.
class cISndSound : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Close() = 0;
    virtual bool PlayWithParameters(Uint32 p0, Uint32 p1, Uint32 p2, Uint32 p3) = 0;
    virtual bool Play(Uint32 volume, bool loop, Uint32 mode) = 0;
    virtual bool IsPlaying() = 0;
    virtual bool Stop() = 0;
    virtual bool StopNow() = 0;
    virtual bool StopAllVoices() = 0;
    virtual Uint32 GetVoiceSlotCount() = 0;
    virtual Uint32 GetSoundId() = 0;
    virtual void SetSoundId(Uint32 id) = 0;
    virtual bool Prepare() = 0;
    virtual bool Unload() = 0;
    virtual bool IsLoaded() = 0;
    virtual bool Pause(bool pause) = 0;
    virtual bool Resume() = 0;
    virtual bool IsPaused() = 0;
    virtual Uint32 GetVolume() = 0;
    virtual bool SetVolume(Uint32 volume) = 0;
    virtual bool Fade(Uint32 from, Uint32 to, Uint32 milliseconds, bool async) = 0;
    virtual bool IsFading() = 0;
    virtual Sint32 GetPan() = 0;
    virtual bool SetPan(Uint32 pan) = 0;
    virtual Uint32 GetFrequency() = 0;
    virtual bool SetFrequency(Uint32 hertz) = 0;
    virtual Uint32 GetBaseFrequency() = 0;
    virtual bool SetParameterPair(Uint32 a, Uint32 b) = 0;
    virtual bool SetReverbMix(Uint32 level) = 0;
    virtual Uint32 GetPriority() = 0;
    virtual void SetPriority(Uint32 priority) = 0;
    virtual bool SetName(const cIKWString& name) = 0;
    virtual bool GetName(cIKWString& name) = 0;
    virtual bool SetFileRange(const char* text, Uint32 length, Uint32 streamMode) = 0;
    virtual bool SetFile(const cIKWString& name, Uint32 streamMode) = 0;
};
