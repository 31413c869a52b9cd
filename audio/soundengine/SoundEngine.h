#pragma once

#include "audio/soundengine/SoundEngineState.h"

// Results of the engine's entry points: 0 on success, negative on failure.
constexpr Sint32 kSoundEngineOK = 0;
constexpr Sint32 kSoundEngineFailed = -1;
constexpr Sint32 kSoundEngineNoMatch = -7;
constexpr Sint32 kSoundEngineBadArgument = -8;
constexpr Sint32 kSoundEngineNoFreeEntry = -9;
constexpr Sint32 kSoundEngineNotInitialised = -10;
constexpr Sint32 kSoundEngineNoInstance = -13;
constexpr Sint32 kSoundEngineNotRunning = -14;
constexpr Sint32 kSoundEngineNoStream = -15;
constexpr Sint32 kSoundEngineBusy = -18;

// Copies the whole record to out; the first call probes the device and fills the defaults.
// Answers the probe's result. Works before the engine starts.
Sint32 SoundEngineGetConfig(SndEngineConfig* out);
// Takes the settable and caller words and applies them; a running engine only changes the
// resampler quality.
Sint32 SoundEngineSetConfig(const SndEngineConfig* in);

// Starts the engine on the caller's block, which every allocation of the engine comes from
// until shutdown. 0 also while already running.
Sint32 SoundEngineInit(void* block, Uint32 size);
// Answers the peak heap use in percent, or -14 when the engine is not running.
Sint32 SoundEngineShutdown();
Sint32 SoundEngineIsInitialised();

// The engine's mutex; the thread that holds it may take it again. Callers outside the engine
// bracket engine work with these.
void SoundEngineLock();
void SoundEngineUnlock();

// 0..127; re-applied to every playing set.
Sint32 SoundEngineSetMasterVolume(Uint8 volume);

// Appends a function called at the start of every tick, only while the engine is initialised;
// -9 when the list is full.
Sint32 SoundEngineAddTickCallback(tSoundEngineTickCallback callback);
// Removes the first equal entry; the later ones move down, keeping their order.
Sint32 SoundEngineRemoveTickCallback(tSoundEngineTickCallback callback);

// The heap over the engine's block: first fit by address, sizes rounded up to 16. Neither takes
// the lock. Alloc answers null when no gap fits.
void* SoundEngineAlloc(Uint32 size);
// A pointer that is not the start of a live block is ignored.
void SoundEngineFree(void* block);
// The peak use of the block in percent.
Sint32 SoundEngineGetHeapUsage();
void SoundEngineZero(void* block, Uint32 size);
// Lays the heap's header over a zeroed block; the engine's start does this.
void SoundEngineHeapLayOver(void* block, Uint32 size);

// The heap's own figures, as its header keeps them.
Uint32 SoundEngineHeapFreeCount();
Uint32 SoundEngineHeapLowestFree();
Uint32 SoundEngineHeapBlockCount();

// The processor's flags: 1, plus 2 for SSE and 4 for 3DNow!.
Uint8 SoundEngineReadCPUFlags();
// The engine's result for an answer of the platform sound layer when the device is opened.
Sint32 SoundEngineDeviceResult(Uint32 platformResult);
