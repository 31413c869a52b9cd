#pragma once

#include "util/PXTypes.h"

// The processing stages of a voice: a decoder that reads the bank's sample data, then stages
// that stretch, resample and filter it. Every sample between stages is a float in 16-bit scale.

struct SndStage;

// Writes up to count samples into out and answers how many; negative once the source has ended.
// scratch is room the stage may use for its own input.
using tSndStageProcess = Sint32 (*)(SndStage* stage, Sint32 count, float* scratch, float* out,
                                    Uint8 channel);
using tSndStageRelease = void (*)(SndStage* stage);
// A decoder's samples consumed so far.
using tSndStagePosition = Sint32 (*)(const SndStage* stage);

// The common head of every stage. Chains are sorted by ascending order key; the consumer calls
// the head, and each stage pulls its input from its next stage.
struct SndStage
{
    tSndStageProcess process = nullptr;
    tSndStageRelease release = nullptr;
    SndStage* next = nullptr;
    SndStage* previous = nullptr;
    Uint16 order = 0;
    Uint8 channel = 0;
    Uint8 embedded = 0; // lives inside a channel record: never freed with the chain
};

// Order keys of the software chain.
constexpr Uint16 kSndOrderLowPass = 40;
constexpr Uint16 kSndOrderHighPass = 80;
constexpr Uint16 kSndOrderResampler = 160;
constexpr Uint16 kSndOrderTimeStretch = 200;
constexpr Uint16 kSndOrderDecoder = 240;

// Links stage before the first stage whose key is equal or higher.
void SoundEngineInsertStage(SndStage*& head, SndStage* stage);
void SoundEngineRemoveStage(SndStage*& head, SndStage* stage);
// Releases every stage and frees the ones taken from the heap; head becomes null.
void SoundEngineReleaseChain(SndStage*& head);
// The samples of the stage's upstream; 0 when it has none.
Sint32 SoundEnginePullStage(SndStage* stage, Sint32 count, float* scratch, float* out);

// The decoder table: 27 slots, codec base + variant (0 one-shot, 1 looping, 2 no bank data).
constexpr Uint8 kSndDecoderSlots = 27;
// The slot of a codec, or -1 for a codec without a base.
Sint32 SoundEngineDecoderSlot(Uint8 codec, bool looping, bool streamFed);
// Fills the table with the decoders this engine has; the mixer's start does this.
void SoundEngineRegisterDecoders();
bool SoundEngineHasDecoder(Sint32 slot);

struct SndDecoderParams
{
    const Uint8* data = nullptr;
    Uint32 dataBytes = 0; // readable from data; 0 when only its start is known
    Uint8 channels = 1;
    Uint32 length = 0; // samples
    Sint32 loopStart = -1;
    Sint32 loopEnd = -1; // above 0: looping
    Uint8 codec = 0;
    Sint32 voiceIndex = -1;
    Uint8 cpuFlags = 1;
};

// A decoder stage for the codec, or null when its slot is empty or the heap is full. position
// receives the decoder's position operation.
SndStage* SoundEngineCreateDecoder(const SndDecoderParams& params, tSndStagePosition* position);

// Resampler: a 16.16 step bounded to 4.0; linear below quality 50, cubic from 50.
SndStage* SoundEngineCreateResampler();
void SoundEngineSetResamplerStep(SndStage* resampler, Uint32 step);
// The resampler's interpolators, x in [0, 1).
float SoundEngineInterpolateLinear(const float y[4], float x);
float SoundEngineInterpolateCubic(const float y[4], float x);

// One-pole low-pass at cut-off Hz of an output rate.
SndStage* SoundEngineCreateLowPass(float cutoff, float rate);
void SoundEngineSetLowPass(SndStage* lowPass, float cutoff, float rate);

// The 9-tap FIR designs, cut-offs as fractions of the output rate. taps receives h[-4..4].
void SoundEngineDesignLowPass(float fc, float taps[9]);
void SoundEngineDesignHighPass(float fc, float taps[9]);
void SoundEngineDesignBandPass(float f1, float f2, float taps[9]);
SndStage* SoundEngineCreateHighPass(float fc);
void SoundEngineSetHighPass(SndStage* highPass, float fc);
// The series the filter designs use.
float SoundEngineSine(float x);
float SoundEngineCosine(float x);

// The time stretcher of a channel's table: byte 1 half the frame length, bytes 2..5 a sample
// count, from byte 6 one byte per frame lengthening the half frame to the waveform's period.
// Null when the table is shorter than its head or its half frame is 0. speed is 4.12.
SndStage* SoundEngineCreateTimeStretch(const Uint8* table, Uint32 tableLength);
void SoundEngineSetTimeStretchSpeed(SndStage* stretch, Uint16 speed);
// The ratio a speed value gives, bounded to 0.5..2.0.
float SoundEngineTimeStretchRatio(Uint16 speed);

// Rounds each float to nearest and saturates it to 16 bits; stride in samples between outputs.
void SoundEngineConvertToPCM16(const float* in, Sint16* out, Sint32 count, Sint32 stride);
Sint16 SoundEngineConvertSample(float value);

// 4-bit ADPCM: one 15-byte frame into 28 samples, with the two previous outputs as history.
void SoundEngineDecodeADPCMFrame(const Uint8* frame, float history[2], float out[28]);
