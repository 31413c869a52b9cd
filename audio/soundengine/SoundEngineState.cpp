/*
 * Defines the one state object that the engine's functions share.
 */
#include "audio/soundengine/SoundEngineState.h"

SoundEngineState gSoundEngine;
