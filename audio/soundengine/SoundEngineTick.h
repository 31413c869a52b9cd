#pragma once

#include "util/PXTypes.h"

// The engine's control-rate step, once per 1/100 s of mixed output: counts the engine time, runs
// the tick callbacks and moves every playing voice one step on (pitch and volume tables, fade,
// envelope), handing changed rates and volumes to the voice output. Runs on the mixer thread
// with the engine's mutex held.
void SoundEngineTick();

// Where the render loop stands against the tick grid; all 0 when an output buffer is set up.
struct SndTickSchedule
{
    Sint32 mixerTickCount = 0;
    Sint32 framesScheduled = 0;
    Sint32 framesUntilTick = 0;
};

using tSndMixFrames = void (*)(void* context, Sint32 frames);

// Splits a request of frames at the tick boundaries of an output of the given rate: each tick
// that falls due runs before the frames of its interval, which go to mix.
void SoundEngineMixWithTicks(SndTickSchedule& schedule, Uint16 outputRate, Sint32 frames,
                             tSndMixFrames mix, void* context);
