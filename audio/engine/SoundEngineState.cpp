/*
 * Defines gSoundEngine, the one sound engine state object, with external linkage.
 */
#include "audio/engine/SoundEngineState.h"

SoundEngineState gSoundEngine;
