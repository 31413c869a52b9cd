#pragma once

// An engine started the way the game starts it, on a block the test owns, with an output that
// writes down what it is handed and no mixer thread: ticks are the test's to drive.

#include "audio/soundengine/SoundEngine.h"
#include "tests/audio/SoundEngineFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// The defaults as the first look at the device left them.
inline const SndEngineConfig& SoundEngineDefaults()
{
    static const SndEngineConfig defaults = []
    {
        SndEngineConfig config{};
        SoundEngineGetConfig(&config);
        return config;
    }();
    return defaults;
}

class SoundEngineRunningTest : public ::testing::Test
{
protected:
    static constexpr Uint32 kBlockSize = 200000;

    void SetUp() override
    {
        SoundEngineDefaults();
        mBlock.assign(kBlockSize, 0xCD);
        gSoundEngine.voiceCount = 0;
        gSoundEngine.voiceOutput = &mOutput;
    }
    void TearDown() override
    {
        SoundEngineShutdown();
        gSoundEngine.voiceOutput = nullptr;
        gSoundEngine.voiceCount = 0;
        // The machine part is the engine's own; tests that widen it get it back here.
        gSoundEngine.config = SoundEngineDefaults();
        gSoundEngine.backup = SoundEngineDefaults();
    }

    // Software voices only, the classes given, then the engine's start.
    Sint32 Start(Uint8 softwareVoices, Uint8 hardwareVoices = 0, std::vector<Uint16> classes = {36})
    {
        SndEngineConfig config{};
        SoundEngineGetConfig(&config);
        config.softwareVoices = softwareVoices;
        config.hardwareVoices = hardwareVoices;
        config.classCount = static_cast<Uint8>(classes.size());
        for (size_t i = 0; i < classes.size(); ++i)
            config.classes[i] = classes[i];
        SoundEngineSetConfig(&config);
        return SoundEngineInit(mBlock.data(), kBlockSize);
    }

    std::vector<Uint8> mBlock;
    cRecordingVoiceOutput mOutput;
};
