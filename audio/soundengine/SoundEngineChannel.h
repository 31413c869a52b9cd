#pragma once

#include "audio/soundengine/SoundEngineMixer.h"
#include "audio/soundengine/SoundEngineStages.h"
#include "util/PXTypes.h"

struct SndOutputStart;
struct SndStage;
class cPXSoundBuffer;

// What a voice set's sound answers to: the operations its output kind fills in, each possibly
// null. They are called on the set's first voice index.
struct SndChannelOperations
{
    void (*release)(Sint32 voice) = nullptr;
    void (*setRate)(Sint32 voice, Uint16 factor) = nullptr;
    void (*setVolume)(Sint32 voice) = nullptr;
    void (*setSpeed)(Sint32 voice, Uint16 speed) = nullptr;
    void (*setSend)(Sint32 voice, Uint16 value) = nullptr;
    void (*setPosition)(Sint32 voice, Uint16 azimuth, Sint16 elevation) = nullptr;
    void (*setLowPass)(Sint32 voice, Uint16 hertz) = nullptr;
    void (*setHighPass)(Sint32 voice, Uint16 hertz) = nullptr;
    void (*setLatency)(Sint32 voice, Uint32 ms) = nullptr;
    Sint32 (*available)(Sint32 voice) = nullptr;
    Sint32 (*playPosition)(Sint32 voice) = nullptr;
    bool (*finished)(Sint32 voice) = nullptr;
};

// The hardware buffer a hardware set plays on.
struct SndHardwareHolder
{
    cPXSoundBuffer* buffer = nullptr;
    Uint8 streaming = 0;
    Uint8 looping = 0;
    float frequencyFactor = 0.0f; // sample rate / 4096
    Uint32 frequency = 0;         // last set
    Uint32 latencyMs = 100;
    Sint32 writeAhead = 0;    // samples
    Sint32 writePosition = 0; // in the ring
    Sint32 tail = -1;         // samples left after the decoder ended; -1 while it runs
};

// The ring of a streaming hardware set: 16384 samples of mono 16-bit.
constexpr Sint32 kSndRingSamples = 16384;
constexpr Uint32 kSndRingRate = 22050;

// One record per voice index.
struct SndChannel
{
    Uint16 panGains[kSndMaxSpeakers] = {}; // 0..32766, software voices
    SndHardwareHolder holder;
    // A streaming hardware set's chain, headed by the ring writer that lives here.
    SndStage ring;
    SndStage* head = nullptr;
    SndStage* decoder = nullptr;
    SndStage* timeStretch = nullptr;
    SndStage* lowPass = nullptr;
    SndStage* highPass = nullptr;
    tSndStagePosition position = nullptr;
    const SndChannelOperations* operations = nullptr;
};

// The channel records, one per voice, taken from the engine's heap while the output runs.
bool SoundEngineCreateChannels(Sint32 voices);
void SoundEngineFreeChannels();
SndChannel* SoundEngineChannel(Sint32 voice);

// Starts the set's sound on the output its class names, in the order rate, volume, position,
// filters, speed, latency, play, send. 0 or a negative code.
Sint32 SoundEngineStartChannel(Sint32 voice, const SndOutputStart& start);
// Lets the set's sound go; its operations are cleared.
void SoundEngineReleaseChannel(Sint32 voice);
// Every 4th call, stops the static hardware sets whose buffers have finished.
void SoundEnginePollHardwareChannels();
// Keeps every streaming hardware ring filled to its write-ahead; once per mixing pass.
void SoundEngineServiceHardwareStreams();
// Samples a streaming ring can take now: from the write position to the write-ahead past the
// play cursor.
Sint32 SoundEngineStreamAvailable(Sint32 voice);

// The 16.16 resampler step of a software voice: factor (4.12) x sample rate / output rate.
Uint32 SoundEngineSoftwareStep(Uint16 factor, Uint16 sampleRate, Uint16 outputRate);
// The hardware frequency of a rate factor, within the layer's secondary rates.
Uint32 SoundEngineHardwareFrequency(Uint16 factor, Uint16 sampleRate);
