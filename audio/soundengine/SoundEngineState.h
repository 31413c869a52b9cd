#pragma once

#include "util/PXTypes.h"
#include "util/cPXCriticalSection.h"

class cISndVoiceOutput;

// The engine is one set of process-wide variables behind free functions. Every time value of
// voice data counts engine ticks of 1/100 s of mixed output.

// One point of a volume envelope.
struct SoundEnvelopePoint
{
    Sint32 ticks = 0;  // duration; negative holds the point's level for good
    Sint32 target = 0; // level on the 0..127 volume scale
};

// Voice states.
constexpr Uint8 kSndVoiceFree = 0;
constexpr Uint8 kSndVoicePlaying = 1;

// The ticks of a held envelope point: long past any realistic run.
constexpr Sint32 kSndEnvelopeHold = 0x7FFFFFFF;

// One voice slot of the voice table. Slot i is voice index i.
struct SndVoice
{
    // The set's handle on its first voice (slot index in the low byte, a running serial above);
    // negative on the other voices and while the slot has no sound.
    Sint32 handle = -1;

    // Fade and envelope levels, steps and rates are 16.16 fixed point; the integer parts of the
    // levels are volume factors (127 = full).

    // Fade: a volume slide towards a target; a step of 0 means no fade runs.
    Sint32 fadeStep = 0;
    Sint32 fadeTarget = 0;
    Sint32 fadeLevel = 0;

    // Envelope: the level moves by the rate each tick until the segment's ticks run out.
    Sint32 envelopeRate = 0;
    Sint32 envelopeLevel = 0;
    Sint32 segmentTicks = 0;

    Uint8 baseVolume = 0;
    Uint8 volume = 0; // effective volume 0..127, computed

    // Read as signed bytes: a count of 128 or more ends the envelope at its first change.
    Uint8 segmentCount = 0;
    Uint8 segment = 0;

    Uint8 bend = 64; // 64 = no bend

    // Modulation tables, one entry per tick: the volume table is the tremolo, the pitch table
    // the vibrato.
    Uint8 volumeTableLength = 0;
    Uint8 pitchTableLength = 0;
    Uint8 volumeTableIndex = 0;
    Uint8 pitchTableIndex = 0;

    Uint8 state = kSndVoiceFree;

    const SoundEnvelopePoint* envelope = nullptr;
    const Uint8* volumeCurve = nullptr; // 128 entries mapping volume to volume, or null
    const Sint8* bendCurve = nullptr;   // 128 entries mapping the bend, or null
    const Sint8* volumeTable = nullptr; // null = no tremolo
    const Sint8* pitchTable = nullptr;  // null = no vibrato

    Sint16 pitchDepth = 0;  // cents at a full swing of the pitch table
    Uint16 bendRange = 0;   // cents at full bend
    Sint16 pitchOffset = 0; // cents
    Uint16 pitchRatio = 0;  // 4.12 ratio of the pitch; 0 = compute afresh
    Uint16 pitchFactor = 0; // 4.12 multiplier of the request
    Uint16 rateFactor = 0;  // 4.12 factor handed to the output
};

// Capacity of the tick-callback list.
constexpr Uint8 kSoundEngineTickCallbackCapacity = 12;

using tSoundEngineTickCallback = void (*)();

// The engine's global state.
struct SoundEngineState
{
    Uint8 initialised = 0;
    Uint8 masterVolume = 127;
    Uint8 tickCallbackCount = 0;
    Sint16 voiceCount = 0; // 0 or less: no voices
    Uint32 engineTime = 0; // ticks since the engine started, wrapping
    tSoundEngineTickCallback tickCallbacks[kSoundEngineTickCallbackCapacity] = {};
    SndVoice* voices = nullptr;
    // Where rates, volumes and stops of voices go.
    cISndVoiceOutput* voiceOutput = nullptr;
    // The engine's mutex: recursive for its holder. The mixer thread holds it while it renders,
    // so the tick and its callbacks run under it.
    cPXCriticalSection lock;
};

extern SoundEngineState gSoundEngine;
