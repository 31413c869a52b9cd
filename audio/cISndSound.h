#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cISndDataSource;
class cISndDevice;
class cPXSoundBuffer;

// The output layer's sound, made through the class registry.
constexpr Uint32 kSndDSSoundClassID = 0xfded7f31;
constexpr Uint32 kSndSoundIID = 0x206077d2;
constexpr Uint32 kSnd3DSystemIID = 0x49d28669;
constexpr Uint32 kSndSoundConfigIID = 0x3b143f0a;
constexpr Uint32 kSndSourceAttachIID = 0x09d002d2;
constexpr Uint32 kSndNotifyIID = 0xe9d00a9a;

// Stream modes of a sound's data.
enum eSndStreamMode : Uint32
{
    kSndStreamStatic = 0,
    kSndStreamAlways = 1,
    kSndStreamWhenLarge = 2,
};

// Play modes: restart, keep a playing sound going, or add a voice.
enum eSndPlayMode : Uint32
{
    kSndPlayDefault = 0,
    kSndPlayRestart = 1,
    kSndPlayKeep = 2,
    kSndPlayAddVoice = 3,
};

// Every sound of the engine: samples, categories and tracks play, stop, fade and move alike.
// Volumes and pans run 0..1024.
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
    virtual Uint32 CountVoiceSlots() = 0;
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
    virtual bool SetPan(Sint32 pan) = 0;
    virtual Uint32 GetFrequency() = 0;
    virtual bool SetFrequency(Uint32 hertz) = 0;
    virtual Uint32 GetBaseFrequency() = 0;
    virtual bool SetTwoArguments(Uint32 a, Uint32 b) = 0;
    virtual bool SetReverbMix(Uint32 level) = 0;
    virtual Sint32 GetPriority() = 0;
    virtual void SetPriority(Sint32 priority) = 0;
    virtual void SetName(const cIKWString& name) = 0;
    virtual bool GetName(cIKWString& out) = 0;
    virtual bool SetFileRange(const char* text, Uint32 length, Uint32 streamMode) = 0;
    virtual bool SetFile(const cIKWString& name, Uint32 streamMode) = 0;
};

// The output buffer under a sound.
class cISndDirectBuffer : public cIKWUnknown
{
public:
    virtual cPXSoundBuffer* GetDirectSoundBuffer() = 0;
    // Makes the sound own the device's primary buffer.
    virtual bool AttachAsPrimary(cISndDevice* device) = 0;
};

class cISndSoundConfig : public cIKWUnknown
{
public:
    virtual Uint32 GetStreamThreshold() = 0;
    virtual bool SetStreamThreshold(Uint32 bytes) = 0;
    virtual bool SetStreamMode(Uint32 mode) = 0;
    // 1..6 units of about three seconds of ring.
    virtual void SetStreamLength(Uint32 length) = 0;
};

class cISndSourceAttach : public cIKWUnknown
{
public:
    virtual bool SetDataSource(cISndDataSource* source, Uint32 streamMode) = 0;
    virtual cISndDataSource* GetDataSource() = 0;
};

// Told when a sound's playback ends.
class cISndEndListener : public cIKWUnknown
{
public:
    virtual void OnSoundEnded(cISndSound* sound) = 0;
};

class cISndNotify : public cIKWUnknown
{
public:
    virtual bool SetEndListener(cISndEndListener* listener) = 0;
    virtual bool ClearEndListener() = 0;
    // Milliseconds still to play; 0xFFFFFFFF for a looping stream.
    virtual Uint32 GetTimeRemaining() = 0;
};
