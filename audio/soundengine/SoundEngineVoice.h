#pragma once

#include "util/PXTypes.h"

struct SndVoice;
struct SoundEnvelopePoint;
struct SndPatchRegion;
struct SndPlayRequest;

// Pitch, volume and envelope computations of the voices in the engine's voice table.

// The 4.12 factor of a pitch in cents, about 4096 x 2^(cents / 1200); never decreasing.
Sint32 SoundEnginePitchToFactor(Sint32 cents);

// Computes the voice's pitch ratio when it is 0 (from its pitch offset, bend and pitch table),
// and in every case its rate factor from the ratio.
void SoundEngineComputePitch(Sint32 voiceIndex);

// Computes the voice's volume, 0..127, from its base volume, envelope and fade levels, the master
// volume, its volume table entry and its volume curve.
void SoundEngineComputeVolume(Sint32 voiceIndex);

// The send to the environment of the voice's kind.
void SoundEngineComputeSend(Sint32 voiceIndex);

// The output buffer attenuation of a volume, in hundredths of a decibel: -10000 (silence) at 0,
// 0 at 127.
Sint16 SoundEngineVolumeToAttenuation(Sint32 volume);

// Puts the voice's envelope on a point: its ticks and the rate that leads from the current level
// to the point's. Used when a voice starts (on point 0) and when a segment ends.
void SoundEngineEnterEnvelopePoint(SndVoice& voice, const SoundEnvelopePoint& point);
// Point i of the voice's envelope, read where the bank keeps it.
SoundEnvelopePoint SoundEngineEnvelopePoint(const SndVoice& voice, Uint32 index);

// The engine's random generator.
void SoundEngineSeedRandom(Uint32 seed);
Uint32 SoundEngineRandom();
// Uniform in [-range, range), range taken as 0..65536.
Sint32 SoundEngineRandomSpread(Sint32 range);

// The angle of a pan value: 0 left (49152), 64 front (0), 127 right (16383).
Uint16 SoundEnginePanAngle(Uint8 pan);

// Whether the handle names a set that is playing now.
bool SoundEngineIsHandleCurrent(Sint32 handle);

// Takes count voices of [lowest, highest) at priority: free ones first, the longest free first,
// then the lowest priority ones are stolen. Answers the first voice's index, or -9 with nothing
// changed.
Sint32 SoundEngineAllocateVoices(Uint8 count, Uint8 priority, Sint32 lowest, Sint32 highest);

// Starts one voice set of the region on the next voice class it accepts; the set's handle or
// the last error.
Sint32 SoundEngineStartRegion(const SndPatchRegion& region, const Uint8* bank, Uint16 slot,
                              Uint16 soundIndex, const SndPlayRequest& request, Sint32 randomPitch);

// Stops the handle's play group, or its own set without one; answers the voice index, -8 / -10.
Sint32 SoundEngineStopVoice(Sint32 handle);
// Frees one voice record once its output is gone; the mixer calls it for ended software voices.
void SoundEngineReleaseVoice(Sint32 voiceIndex);

// The next play-group number: 1..255, past the ones still in use.
Uint8 SoundEngineNextPlayGroup();

// Set over the handle's group; the handle's voice index, -8 / -10.
Sint32 SoundEngineSetVoiceMixGain(Sint32 handle, Uint8 gain);
Sint32 SoundEngineSetVoiceSend(Sint32 handle, Uint8 send);
// The longest time left of the group's voices that do not loop, in 10 ms units; -7 when none.
Sint32 SoundEngineGetRemainingTime(Sint32 handle);

// What the control graph's player gives the first voice of a set: each goes to the set's
// output. -8 for a voice that is not a playing first voice, -10 when not initialised.
Sint32 SoundEngineSetVoiceRateFactor(Sint32 voiceIndex, Uint16 rateFactor);
Sint32 SoundEngineSetVoiceSpeed(Sint32 voiceIndex, Uint16 speed);
Sint32 SoundEngineSetVoiceLowPass(Sint32 voiceIndex, Uint16 hertz);
Sint32 SoundEngineSetVoiceHighPass(Sint32 voiceIndex, Uint16 hertz);
Sint32 SoundEngineSetVoicePosition(Sint32 voiceIndex, Uint16 azimuth, Sint16 elevation);
Sint32 SoundEngineSetVoiceSendValue(Sint32 voiceIndex, Uint16 sendValue);
// The output's play position in samples, or a negative code.
Sint32 SoundEngineGetVoicePlayPosition(Sint32 voiceIndex);
