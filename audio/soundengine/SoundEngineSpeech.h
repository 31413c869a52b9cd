#pragma once

#include "audio/soundengine/SoundEngineStages.h"

// The speech codec's reader of bank data: the object engine's linear-prediction decoder, whose
// frames it hands out as floats. It reads no further than the data's known bytes, and a voice
// whose data has no known end gets no reader.
SndStage* SoundEngineInitSpeech(const SndDecoderParams& params, tSndStagePosition* position);
Uint32 SoundEngineSpeechStateBytes();
