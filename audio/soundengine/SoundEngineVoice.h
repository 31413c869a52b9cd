#pragma once

#include "util/PXTypes.h"

struct SndVoice;
struct SoundEnvelopePoint;

// Pitch, volume and envelope computations of the voices in the engine's voice table.

// The 4.12 factor of a pitch in cents, about 4096 x 2^(cents / 1200); never decreasing.
Sint32 SoundEnginePitchToFactor(Sint32 cents);

// Computes the voice's pitch ratio when it is 0 (from its pitch offset, bend and pitch table),
// and in every case its rate factor from the ratio.
void SoundEngineComputePitch(Sint32 voiceIndex);

// Computes the voice's volume, 0..127, from its base volume, envelope and fade levels, the master
// volume, its volume table entry and its volume curve.
void SoundEngineComputeVolume(Sint32 voiceIndex);

// The output buffer attenuation of a volume, in hundredths of a decibel: -10000 (silence) at 0,
// 0 at 127.
Sint16 SoundEngineVolumeToAttenuation(Sint32 volume);

// Puts the voice's envelope on a point: its ticks and the rate that leads from the current level
// to the point's. Used when a voice starts (on point 0) and when a segment ends.
void SoundEngineEnterEnvelopePoint(SndVoice& voice, const SoundEnvelopePoint& point);
