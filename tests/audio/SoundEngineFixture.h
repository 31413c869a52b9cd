#pragma once

// The engine's global state set up for a test: initialised, with a voice table of the test's own
// and an output that writes down what it is handed.

#include "audio/soundengine/SoundEngineState.h"
#include "audio/soundengine/cISndVoiceOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Writes each call as "R<index>=<rate factor>", "V<index>=<volume>", "T<index>=<speed>",
// "A<index>=<azimuth>,<elevation>", "E<index>=<send value>", "L"/"K"<index>=<low/high-pass Hz>,
// "S<handle>" (a set let go),
// "P<index>" (a set started), "H<index>" (a hardware sample made) and "h<index>" (one let go).
// Starts answer startResult (hardwareStartResult for hardware classes); hardware samples are made
// unless refuseSamples.
class cRecordingVoiceOutput : public cISndVoiceOutput
{
public:
    Sint32 StartOutput() override
    {
        Note("O");
        return startOutputResult;
    }
    void StopOutput() override { Note("o"); }
    Uint32 CreateHardwareSample(Uint32 index) override
    {
        Note("H" + std::to_string(index));
        return refuseSamples ? 0 : index;
    }
    void ReleaseHardwareSample(Uint32 index) override { Note("h" + std::to_string(index)); }
    Sint32 Start(Sint32 voiceIndex, const SndOutputStart& start) override
    {
        Note("P" + std::to_string(voiceIndex));
        lastStart = start;
        if (gSoundEngine.voices[voiceIndex].voiceClass & kSndClassHardware)
            return hardwareStartResult;
        return startResult;
    }
    void Release(Sint32 voiceIndex) override
    {
        Note("S" + std::to_string(gSoundEngine.voices[voiceIndex].handle));
    }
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
    void ApplySpeed(Sint32 voiceIndex) override
    {
        Note("T" + std::to_string(voiceIndex) + "=" +
             std::to_string(gSoundEngine.voices[voiceIndex].speed));
    }
    void ApplyPosition(Sint32 voiceIndex) override
    {
        Note("A" + std::to_string(voiceIndex) + "=" +
             std::to_string(gSoundEngine.voices[voiceIndex].azimuth) + "," +
             std::to_string(gSoundEngine.voices[voiceIndex].elevation));
    }
    void ApplySend(Sint32 voiceIndex) override
    {
        Note("E" + std::to_string(voiceIndex) + "=" +
             std::to_string(gSoundEngine.voices[voiceIndex].sendValue));
    }
    void SetLowPass(Sint32 voiceIndex, Uint16 hertz) override
    {
        Note("L" + std::to_string(voiceIndex) + "=" + std::to_string(hertz));
    }
    void SetHighPass(Sint32 voiceIndex, Uint16 hertz) override
    {
        Note("K" + std::to_string(voiceIndex) + "=" + std::to_string(hertz));
    }
    Sint32 GetPlayPosition(Sint32) override { return playPosition; }

    std::string calls;
    Sint32 startOutputResult = 0;
    Sint32 startResult = 0;
    Sint32 hardwareStartResult = 0; // what starts of hardware classes answer
    bool refuseSamples = false;
    Sint32 playPosition = 0;
    SndOutputStart lastStart;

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
        gSoundEngine.softwareVoices = 0;
        gSoundEngine.voiceOutput = nullptr;
        gSoundEngine.tickCallbackCount = 0;
        gSoundEngine.initialised = 0;
        gSoundEngine.config.allowEqualStealing = 1;
        gSoundEngine.lastPlayGroup = 0;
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
        gSoundEngine.softwareVoices = count;
        gSoundEngine.voiceOutput = &mOutput;
        // What the tests take for granted, whichever test ran before in the program.
        gSoundEngine.config.allowEqualStealing = 1;
        gSoundEngine.lastPlayGroup = 0;
    }

    std::vector<SndVoice> mVoices;
    cRecordingVoiceOutput mOutput;
};
