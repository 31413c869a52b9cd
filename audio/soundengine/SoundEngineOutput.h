#pragma once

#include "audio/soundengine/SoundEngineMixer.h"
#include "audio/soundengine/SoundEngineTick.h"
#include "util/PXTypes.h"

#include <atomic>
#include <thread>

class cPXSoundDevice;
class cPXSoundBuffer;

// The engine's contact with the sound layer: the output buffer(s) the mixer thread keeps filled
// a controlled distance (the lead) ahead of the play cursor. Positions and lengths are samples
// per speaker, multiples of 16.
struct SndOutputState
{
    cPXSoundDevice* device = nullptr;
    cPXSoundBuffer* primary = nullptr;
    cPXSoundBuffer* buffers[kSndMaxSpeakers] = {}; // one interleaved, or one per speaker
    Uint8 bufferCount = 0;
    Uint8 interleaved = 0;
    Uint8 speakers = 0;
    Sint32 length = 0;
    Sint32 writePosition = 0;
    Sint32 lastPlay = 0;
    Sint32 lead = 0;
    Sint32 maxLead = 0;
    Sint32 played = 0; // totals, kept below 0x11000000
    Sint32 written = 0;
    Sint32 smallestLead = 0;
    Sint32 quietPasses = 0;
    Sint32 stalls = 0; // passes the play cursor did not move
    SndTickSchedule schedule;
    Uint32 hardwarePolls = 0;
    std::atomic<Uint8> running{0};
    std::atomic<Uint8> alive{0};
    std::thread thread;
};

extern SndOutputState gSndOutput;

// Sizes at an output rate: 400 ms of buffer, 20 ms of first lead, at most 80% of the buffer.
Sint32 SoundEngineOutputLength(Uint16 rate);
Sint32 SoundEngineOutputFirstLead(Uint16 rate);
Sint32 SoundEngineOutputMaxLead(Sint32 length);

// Opens the device with the configured format, the mixer and the output buffers playing
// silence; falls back to interleaved stereo when per-speaker buffers cannot be made. 0 or the
// engine's error code.
Sint32 SoundEngineOpenOutput();
void SoundEngineCloseOutput();
bool SoundEngineOutputIsOpen();

// One mixing pass; the caller holds the engine's lock.
void SoundEngineOutputPass();
// Moves the lead towards what the play cursor needs; once per pass.
void SoundEngineAdaptLead();

// The thread that runs a pass under the engine's lock, then sleeps the configured time.
void SoundEngineStartMixerThread();
void SoundEngineStopMixerThread();

// Fills a buffer of the layer for hardware sample entry index: its loop part when it loops.
// Answers index, or 0 when the buffer could not be made or filled.
Uint32 SoundEngineCreateHardwareSampleBuffer(Uint32 index);
void SoundEngineReleaseHardwareSampleBuffer(Uint32 index);
// The float samples of a hardware sample's data, converted to 16 bits into out (frames of it).
void SoundEngineDecodeHardwareSample(Uint32 index, Sint16* out, Uint32 frames);
