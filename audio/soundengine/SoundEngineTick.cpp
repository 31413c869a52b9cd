#include "audio/soundengine/SoundEngineTick.h"

#include "audio/soundengine/SoundEngineState.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "audio/soundengine/cISndVoiceOutput.h"

#include <algorithm>

namespace
{

// Past this many ticks the schedule starts again from 0, before its products can overflow.
constexpr Sint32 kSndScheduleRestartTicks = 30000;

void SndAdvanceTableIndex(Uint8& index, Uint8 length)
{
    ++index;
    if (index >= length)
        index = 0;
}

// A step that reaches or passes the target ends the fade there.
void SndStepFade(SndVoice& voice)
{
    const Sint64 level = static_cast<Sint64>(voice.fadeLevel) + voice.fadeStep;
    const bool reached =
        voice.fadeStep >= 0 ? level >= voice.fadeTarget : level <= voice.fadeTarget;
    if (reached)
    {
        voice.fadeLevel = voice.fadeTarget;
        voice.fadeStep = 0;
    }
    else
    {
        voice.fadeLevel = static_cast<Sint32>(level);
    }
}

// Answers false when the envelope has run past its last segment.
bool SndStepEnvelope(SndVoice& voice, bool& changed)
{
    --voice.segmentTicks;
    if (voice.envelopeRate != 0)
    {
        voice.envelopeLevel += voice.envelopeRate;
        changed = true;
    }
    if (voice.segmentTicks != 0)
        return true;
    ++voice.segment;
    // Compared as signed bytes: a count of 128 or more ends at the first change.
    if (static_cast<Sint8>(voice.segment) >= static_cast<Sint8>(voice.segmentCount))
        return false;
    SoundEngineEnterEnvelopePoint(voice, SoundEngineEnvelopePoint(voice, voice.segment));
    return true;
}

} // namespace

void SoundEngineTick()
{
    SoundEngineState& engine = gSoundEngine;
    ++engine.tickNesting;
    ++engine.engineTime;
    // The count is read on every call: a callback may remove entries.
    for (Uint8 i = 0; i < engine.tickCallbackCount; ++i)
        engine.tickCallbacks[i]();

    for (Sint32 i = 0; i < engine.voiceCount; ++i)
    {
        SndVoice& voice = engine.voices[i];
        if (voice.state != kSndVoicePlaying || voice.handle < 0)
            continue;
        bool changed = false;
        // The pitch moves with its table alone; nothing else changes it in a tick.
        if (voice.pitchTable)
        {
            SndAdvanceTableIndex(voice.pitchTableIndex, voice.pitchTableLength);
            voice.pitchRatio = 0;
            SoundEngineComputePitch(i);
            if (engine.voiceOutput)
                engine.voiceOutput->ApplyRate(i);
        }
        if (voice.volumeTable)
        {
            SndAdvanceTableIndex(voice.volumeTableIndex, voice.volumeTableLength);
            changed = true;
        }
        if (voice.fadeStep != 0)
        {
            SndStepFade(voice);
            changed = true;
            if (voice.fadeLevel < 0)
            {
                SoundEngineStopVoice(voice.handle);
                continue;
            }
        }
        if (!SndStepEnvelope(voice, changed))
        {
            SoundEngineStopVoice(voice.handle);
            continue;
        }
        if (changed)
        {
            SoundEngineComputeVolume(i);
            if (voice.firstVoice == kSndFirstVoice && engine.voiceOutput)
                engine.voiceOutput->ApplyVolume(i);
        }
    }
    --engine.tickNesting;
}

void SoundEngineMixWithTicks(SndTickSchedule& schedule, Uint16 outputRate, Sint32 frames,
                             tSndMixFrames mix, void* context)
{
    while (frames > 0)
    {
        if (schedule.framesUntilTick <= 0)
        {
            ++schedule.mixerTickCount;
            SoundEngineTick();
            // Intervals are whole blocks of 16 frames that keep to the exact 1/100 s grid.
            schedule.framesUntilTick =
                (outputRate * schedule.mixerTickCount / 100 - schedule.framesScheduled) &
                0x0FFFFFF0;
            schedule.framesScheduled += schedule.framesUntilTick;
            if (schedule.mixerTickCount > kSndScheduleRestartTicks)
            {
                schedule.mixerTickCount = 0;
                schedule.framesScheduled = 0;
            }
        }
        const Sint32 chunk = std::min(schedule.framesUntilTick, frames);
        if (chunk > 0)
            mix(context, chunk);
        schedule.framesUntilTick -= chunk;
        frames -= chunk;
    }
}
