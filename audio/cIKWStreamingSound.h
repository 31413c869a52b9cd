#pragma once

#include "util/cIKWUnknown.h"

class cISndDataSource;

constexpr Uint32 kKWStreamingSoundCID = 0xfded7f31;
constexpr Uint32 kKWStreamingSoundIID = 0x206077d2;
constexpr Uint32 kKWSoundSourceHolderIID = 0x09d002d2;

// A sound the sound engine plays from buffers it refills from a source while it plays.
class cIKWStreamingSound : public cIKWUnknown
{
public:
    virtual bool Play(Uint32 a, Uint32 b, Uint32 c) = 0;
    // True while any of its buffers plays.
    virtual bool IsPlaying() = 0;
    virtual void Stop() = 0;
    // Stops the buffers, keeping the position.
    virtual void Pause(Uint32 value) = 0;
    // Plays again from the kept position.
    virtual void Resume() = 0;
    virtual bool IsPaused() = 0;
    // The tag the sound event service finds sounds by.
    virtual Uint32 GetTag() = 0;
};

// The streaming sound's second face: where its samples come from.
class cIKWSoundSourceHolder : public cIKWUnknown
{
public:
    static constexpr Uint32 kModeStreaming = 1;

    virtual bool SetSource(cISndDataSource* source, Uint32 mode) = 0;
};
