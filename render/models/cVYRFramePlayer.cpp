#include "render/models/cVYRFramePlayer.h"

#include "render/models/cIVYRAnimatedModel.h"

#include <cmath>

namespace
{

constexpr Uint8 kFramePlayerLoop = 3;
constexpr Uint8 kFramePlayerPingPong = 2;
constexpr Uint32 kFramePlayerMaxCatchUpSteps = 0x10000;

} // namespace

Uint32 cVYRFramePlayer::NextFrame(Uint32 c, Uint32 n)
{
    if (n <= 1)
        return c;
    if (direction > 0)
    {
        if (c + 1 < n)
            return c + 1;
        if (playMode == kFramePlayerLoop)
            return 0;
        if (playMode == kFramePlayerPingPong)
        {
            direction = -1;
            return c - 1;
        }
    }
    else if (direction < 0)
    {
        if (c > 0)
            return c - 1;
        if (playMode == kFramePlayerLoop)
            return n - 1;
        if (playMode == kFramePlayerPingPong)
        {
            direction = 1;
            return c + 1;
        }
    }
    else
        return c;
    direction = 0;
    progress = 0.0f;
    return c;
}

Uint32 cVYRFramePlayer::Tick(cIVYRAnimatedModel& model, Float32 elapsedMs)
{
    if (rate == kUnset)
        model.SetFrameRate(kModelRate);
    if (rate == 0.0f)
        return 0;
    progress += elapsedMs * rate * static_cast<Float32>(direction);
    if (!(std::fabs(progress) >= 1.0f))
        return 0;
    if (std::fabs(progress) < 2.0f)
    {
        _StepWithProgress(model);
        return 2;
    }
    if (!catchUp)
    {
        model.StepFrame();
        progress = 1.0f;
        return 2;
    }
    // A float this large no longer moves by one: an hour-long gap must not hang the tick.
    for (Uint32 steps = 0; std::fabs(progress) >= 1.0f && direction != 0; ++steps)
    {
        if (steps == kFramePlayerMaxCatchUpSteps)
        {
            progress = std::fmod(progress, 1.0f);
            break;
        }
        _StepWithProgress(model);
    }
    return 2;
}

void cVYRFramePlayer::_StepWithProgress(cIVYRAnimatedModel& model)
{
    // The step's own direction is taken off, and what is left carries on in the new direction:
    // a ping-pong turn must not add a frame's worth, and stopping a model that plays once has
    // zeroed the progress.
    const Sint8 stepped = direction;
    model.StepFrame();
    if (direction == 0)
        return;
    progress -= stepped;
    if (direction != stepped)
        progress = -progress;
}
