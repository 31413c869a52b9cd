#pragma once

#include "util/PXTypes.h"

class cIVYRAnimatedModel;

// The play state that animated and billboard models share: a rate, the fraction of a frame
// gathered, a play mode and a direction.
struct cVYRFramePlayer
{
    static constexpr Float32 kUnset = -100.0f;
    static constexpr Float32 kModelRate = -200.0f;

    // The frame after current of count frames, turning or stopping at the ends by the mode;
    // current itself when the player stops or has one frame.
    Uint32 NextFrame(Uint32 current, Uint32 count);
    // Steps the model by its StepFrame as far as the elapsed time goes; 2 when it stepped.
    Uint32 Tick(cIVYRAnimatedModel& model, Float32 elapsedMs);

    // Frames per millisecond.
    Float32 rate = kUnset;
    Float32 progress = 0.0f;
    // 3 loops, 2 ping-pongs, any other plays once.
    Uint8 playMode = 3;
    Sint8 direction = 1;
    Uint8 catchUp = 0;

private:
    void _StepWithProgress(cIVYRAnimatedModel& model);
};
