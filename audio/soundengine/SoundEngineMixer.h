#pragma once

#include "util/PXTypes.h"

struct SndStage;
using tSndStagePosition = Sint32 (*)(const SndStage* stage);

// The software mixer: pulls every playing software voice's chain, mixes it with per-speaker
// gains into one float bus per speaker, and converts the buses to 16-bit output. Samples inside
// are floats in 16-bit scale.

constexpr Uint8 kSndSoftVoiceFree = 0;
constexpr Uint8 kSndSoftVoicePlaying = 2;
constexpr Sint32 kSndMixBlock = 256;
constexpr Sint32 kSndRampSamples = 16;
constexpr Uint8 kSndMaxSpeakers = 4;
constexpr Sint32 kSndScratchFloats = 2096;

// One software voice: its gains and the chain that makes its samples.
struct SndSoftVoice
{
    Uint8 state = kSndSoftVoiceFree;
    Uint8 gainsChanged = 0;
    float gain[kSndMaxSpeakers] = {};
    float targetGain[kSndMaxSpeakers] = {};
    float send = 0.0f;
    float targetSend = 0.0f;
    float last = 0.0f; // the last sample the chain gave
    SndStage* head = nullptr;
    tSndStagePosition position = nullptr;
    const SndStage* positionStage = nullptr;
    SndStage* timeStretch = nullptr;
    SndStage* resampler = nullptr;
    SndStage* lowPass = nullptr;
    SndStage* highPass = nullptr;
};

using tSndVoiceRelease = void (*)(Sint32 voiceIndex);
// dst[i] += src[i] * gain.
using tSndMixKernel = void (*)(float* dst, const float* src, Sint32 count, float gain);

struct SndMixerState
{
    Uint16 rate = 0;
    Sint32 voiceCount = 0;
    Uint8 speakers = 0;
    Uint8 interleave = 0;
    Uint8 reverbMode = 0; // 0 off, 1 graph, 2 simple
    tSndVoiceRelease release = nullptr;
    float* scratch[2] = {};
    Sint16* staging = nullptr;
    float* bus[kSndMaxSpeakers] = {};
    float residual[kSndMaxSpeakers] = {};
    float* reverbBus = nullptr;
    float reverbResidual = 0.0f;
    Sint32 reverbIdle = 0;
    Sint32 stride = 0; // bytes of output per block
    SndSoftVoice* voices = nullptr;
    tSndMixKernel kernel = nullptr;
    Uint8 pan[256][kSndMaxSpeakers] = {};
    void* memory = nullptr; // the one heap block of the buffers above
};

extern SndMixerState gSndMixer;

// Takes its buffers and voice records from the engine's heap; 0, or -9 when the heap is full.
Sint32 SoundEngineMixerInit(Uint16 rate, Sint32 voices, Uint8 speakers, bool interleave,
                            tSndVoiceRelease release);
void SoundEngineMixerFree();

// Produces count samples for every speaker into outputs[speaker] (one interleaved output when
// interleaving: speaker 1 first in each frame), advancing each pointer as it goes.
void SoundEngineMix(Sint16* outputs[kSndMaxSpeakers], Sint32 count);

// The panning table for speakers at the configured angles.
void SoundEngineBuildPanTable(Uint8 speakers, const Uint16* angles);
// Per-speaker gains 0..32766 of a direction.
void SoundEnginePanGains(Uint16 angle, Uint16* gains);

void SoundEngineMixerSetGain(Sint32 voice, Uint8 speaker, float gain);
void SoundEngineMixerSetSend(Sint32 voice, float gain);

// A software voice with its decoder for the data; false when the heap is full. Stays free of the
// mix until played.
bool SoundEngineMixerCreateVoice(Sint32 voice, Uint8 codec, Uint8 channels, Sint32 loopStart,
                                 Sint32 loopEnd, Uint32 length, const Uint8* data,
                                 Uint32 dataBytes = 0);
// Starts mixing it with its current gains equal to the targets.
void SoundEngineMixerPlayVoice(Sint32 voice);
// Releases its chain from outside the mix, spreading its last sample into the residuals; the
// release function is not called.
void SoundEngineMixerStopVoice(Sint32 voice);

// The kernels: the plain one, and the SSE one the mixer takes when the processor has it.
void SoundEngineMixPlain(float* dst, const float* src, Sint32 count, float gain);
void SoundEngineMixSSE(float* dst, const float* src, Sint32 count, float gain);
