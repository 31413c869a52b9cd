#pragma once

// The engine's global state set up for a test: initialised, with a voice table of the test's own
// and an output that writes down what it is handed.

#include "audio/soundengine/SoundEngineState.h"
#include "audio/soundengine/cISndVoiceOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Writes each call as "R<index>=<rate factor>", "V<index>=<volume>" or "S<handle>".
class cRecordingVoiceOutput : public cISndVoiceOutput
{
public:
    void ApplyRate(Sint32 voiceIndex) override
    {
        Note("R" + std::to_string(voiceIndex) + "=" +
             std::to_string(gSoundEngine.voices[voiceIndex].rateFactor));
    }
    void ApplyVolume(Sint32 voiceIndex) override
    {
        Note("V" + std::to_string(voiceIndex) + "=" +
             std::to_string(gSoundEngine.voices[voiceIndex].volume));
    }
    Sint32 StopVoice(Sint32 handle) override
    {
        Note("S" + std::to_string(handle));
        return handle & 0xFF;
    }

    std::string calls;

private:
    void Note(const std::string& call)
    {
        if (!calls.empty())
            calls += ' ';
        calls += call;
    }
};

class SoundEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { UseVoices(0); }
    void TearDown() override
    {
        gSoundEngine.voices = nullptr;
        gSoundEngine.voiceCount = 0;
        gSoundEngine.voiceOutput = nullptr;
        gSoundEngine.tickCallbackCount = 0;
        gSoundEngine.initialised = 0;
    }

    void UseVoices(Sint16 count)
    {
        mVoices.assign(count > 0 ? count : 0, SndVoice{});
        gSoundEngine.initialised = 1;
        gSoundEngine.masterVolume = 127;
        gSoundEngine.tickCallbackCount = 0;
        gSoundEngine.engineTime = 0;
        gSoundEngine.voices = mVoices.data();
        gSoundEngine.voiceCount = count;
        gSoundEngine.voiceOutput = &mOutput;
    }

    std::vector<SndVoice> mVoices;
    cRecordingVoiceOutput mOutput;
};
