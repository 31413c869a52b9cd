#pragma once

#include "audio/soundengine/SoundEngineState.h"

// Results of the engine's entry points: 0 on success, negative on failure.
constexpr Sint32 kSoundEngineOK = 0;
constexpr Sint32 kSoundEngineNoFreeEntry = -9;
constexpr Sint32 kSoundEngineNotInitialised = -10;

// The engine's mutex; the thread that holds it may take it again. Callers outside the engine
// bracket engine work with these.
void SoundEngineLock();
void SoundEngineUnlock();

// Appends a function called at the start of every tick, only while the engine is initialised;
// -9 when the list is full.
Sint32 SoundEngineAddTickCallback(tSoundEngineTickCallback callback);
// Removes the first equal entry; the later ones move down, keeping their order.
Sint32 SoundEngineRemoveTickCallback(tSoundEngineTickCallback callback);
