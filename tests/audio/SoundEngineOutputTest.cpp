#include "audio/soundengine/SoundEngineOutput.h"
#include "audio/soundengine/SoundEngineBank.h"
#include "audio/soundengine/SoundEngineChannel.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "audio/soundengine/cSndVoiceOutput.h"
#include "platform/PXSoundBuffer.h"
#include "audio/soundengine/SoundBankWriter.h"
#include "tests/audio/SoundEngineRunning.h"
#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <list>
#include <thread>

namespace
{

// A 16-bit tone of the given frequency and amplitude.
std::vector<Uint8> SoundTone(Uint32 samples, double hertz, Uint32 rate, double amplitude)
{
    std::vector<Uint8> data(std::size_t(samples) * 2);
    for (Uint32 i = 0; i < samples; ++i)
    {
        const Sint16 value =
            static_cast<Sint16>(std::lround(amplitude * std::sin(2 * M_PI * hertz * i / rate)));
        std::memcpy(data.data() + std::size_t(i) * 2, &value, 2);
    }
    return data;
}

// A bank of one mono 16-bit sound with the tags the test adds.
std::vector<Uint8> SoundToneBank(const std::vector<Uint8>& samples, Uint32 length, Uint16 rate,
                                 const std::function<void(cSoundBankWriter&)>& tags = {})
{
    cSoundBankWriter writer(1);
    const size_t data = writer.Blob(samples);
    writer.BeginSound(0);
    writer.Tag(160, 8, 1);
    writer.Tag(133, static_cast<Sint32>(length));
    writer.TagAt(136, data);
    writer.Tag(132, rate, 2);
    if (tags)
        tags(writer);
    writer.End();
    return writer.Finish();
}

// The engine on its own output, with the mixer thread stopped so that each pass is the test's.
class SoundEngineOutputTest : public SoundEngineRunningTest
{
protected:
    void SetUp() override
    {
        SoundEngineRunningTest::SetUp();
        gSoundEngine.voiceOutput = nullptr;
        PXSoundTestSwitch() = cPXSoundTestSwitch{};
        PXSoundTestSwitch().holdCallback = true;
    }
    void TearDown() override
    {
        SoundEngineUnloadBank(-1);
        SoundEngineRunningTest::TearDown();
        PXSoundTestSwitch() = cPXSoundTestSwitch{};
    }
    // Every pass is the test's: on a loaded machine the mixer thread may write a pass of
    // silence before it is stopped, and the engine is then started afresh.
    Sint32 StartHeld(Uint8 software, Uint8 hardware = 0, std::vector<Uint16> classes = {36})
    {
        for (int attempt = 0;; ++attempt)
        {
            const Sint32 started = Start(software, hardware, classes);
            SoundEngineStopMixerThread();
            if (started != kSoundEngineOK || gSndOutput.written == 0 || attempt == 20)
                return started;
            SoundEngineShutdown();
            gSoundEngine.voiceOutput = nullptr;
        }
    }
    Sint32 Load(const std::vector<Uint8>& bank)
    {
        mBanks.push_back(bank);
        Sint32 slot = -1;
        EXPECT_EQ(SoundEngineLoadBank(&slot, mBanks.back().data()), 8);
        return slot;
    }
    static Uint32 Status()
    {
        Uint32 status = 0;
        gSndOutput.buffers[0]->GetStatus(&status);
        return status;
    }
    // Moves the output's play cursor by samples of its rate.
    static void Advance(Uint32 samples)
    {
        std::vector<Sint16> sink(
            std::size_t(samples) * 2 * kPXSoundMixRate / gSoundEngine.config.outputRate * 2 + 16);
        PXSoundMix(sink.data(), samples * kPXSoundMixRate / gSoundEngine.config.outputRate);
    }

    std::list<std::vector<Uint8>> mBanks;
};

} // namespace

TEST(SoundEngineOutputSizes, BuffersAndLeadsFollowTheRate)
{
    struct
    {
        Uint16 rate;
        Sint32 length, lead, maxLead;
    } cases[] = {
        {44100, 17632, 880, 14096},
        {22050, 8816, 432, 7040},
        {11025, 4400, 208, 3520},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SoundEngineOutputLength(c.rate), c.length) << c.rate;
        EXPECT_EQ(SoundEngineOutputFirstLead(c.rate), c.lead) << c.rate;
        EXPECT_EQ(SoundEngineOutputMaxLead(c.length), c.maxLead) << c.rate;
    }
}

TEST_F(SoundEngineOutputTest, OpeningPlaysAnInterleavedBufferOfSilence)
{
    SndEngineConfig config{};
    SoundEngineGetConfig(&config);
    config.outputRate = 44100;
    SoundEngineSetConfig(&config);
    ASSERT_EQ(StartHeld(4), kSoundEngineOK);
    EXPECT_EQ(gSoundEngine.voiceOutput, &cSndVoiceOutput::Get());
    ASSERT_TRUE(SoundEngineOutputIsOpen());
    EXPECT_EQ(gSndOutput.bufferCount, 1);
    EXPECT_EQ(gSndOutput.interleaved, 1);
    EXPECT_EQ(gSndOutput.buffers[0]->GetBytes(), 70528u);
    EXPECT_EQ(gSndOutput.lead, 880);
    cPXSoundFormat format;
    gSndOutput.buffers[0]->GetFormat(format);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samplesPerSecond, 44100u);
    EXPECT_EQ(format.bitsPerSample, 16);
    gSndOutput.primary->GetFormat(format);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.samplesPerSecond, 44100u);
    EXPECT_TRUE(Status() & kPXSoundStatusLooping);
    EXPECT_EQ(gSndMixer.speakers, 2);
    EXPECT_EQ(gSndMixer.interleave, 1);
    EXPECT_EQ(gSndMixer.voiceCount, 4);

    // Shutting down lets go of the device and the mixer's blocks.
    SoundEngineShutdown();
    EXPECT_FALSE(SoundEngineOutputIsOpen());
    EXPECT_FALSE(PXSoundIsOutputOpen());
    EXPECT_EQ(gSndMixer.memory, nullptr);
}

TEST_F(SoundEngineOutputTest, PerSpeakerBuffersStandAtTheSpeakersDirections)
{
    SndEngineConfig config{};
    SoundEngineGetConfig(&config);
    config.perSpeakerBuffers = 1;
    config.speakers = 4;
    SoundEngineSetConfig(&config);
    ASSERT_EQ(StartHeld(2), kSoundEngineOK);
    ASSERT_EQ(gSndOutput.bufferCount, 4);
    EXPECT_EQ(gSndOutput.interleaved, 0);
    EXPECT_EQ(gSndMixer.interleave, 0);
    for (Uint8 i = 0; i < 4; ++i)
    {
        cPXSoundFormat format;
        gSndOutput.buffers[i]->GetFormat(format);
        EXPECT_EQ(format.channels, 1);
        EXPECT_EQ(gSndOutput.buffers[i]->GetBytes(), 8816u * 2);
        float x = 0, y = 1, z = 0;
        gSndOutput.buffers[i]->Get3DPosition(&x, &y, &z);
        const double angle = config.speakerPositions[12 + i] * 2 * M_PI / 65536;
        EXPECT_NEAR(x, std::sin(angle), 1e-4) << int(i);
        EXPECT_NEAR(z, std::cos(angle), 1e-4) << int(i);
        EXPECT_EQ(y, 0.0f);
    }
}

TEST_F(SoundEngineOutputTest, PerSpeakerBuffersTheDeviceRefusesFallBackToInterleavedStereo)
{
    SndEngineConfig config{};
    SoundEngineGetConfig(&config);
    config.perSpeakerBuffers = 1;
    config.speakers = 3;
    SoundEngineSetConfig(&config);
    // A device that makes no buffers at all fails in the stereo layout too.
    PXSoundTestSwitch().refuseBuffers = true;
    EXPECT_EQ(Start(2), kSoundEngineFailed);
    EXPECT_FALSE(SoundEngineIsInitialised());
    EXPECT_FALSE(SoundEngineOutputIsOpen());
    SoundEngineGetConfig(&config);
    EXPECT_EQ(config.perSpeakerBuffers, 0);
    EXPECT_EQ(config.mostSpeakers, 2);
    EXPECT_EQ(config.speakers, 2);
    PXSoundTestSwitch().refuseBuffers = false;
    ASSERT_EQ(StartHeld(2), kSoundEngineOK);
    EXPECT_EQ(gSndOutput.bufferCount, 1);
    EXPECT_EQ(gSndOutput.interleaved, 1);
    EXPECT_EQ(gSndOutput.speakers, 2);
}

TEST_F(SoundEngineOutputTest, APassWritesFromTheWritePositionToTheLeadAheadOfTheCursor)
{
    ASSERT_EQ(StartHeld(2), kSoundEngineOK);
    const Sint32 length = gSndOutput.length;
    SoundEngineOutputPass();
    EXPECT_EQ(gSndOutput.writePosition, 432);
    EXPECT_EQ(gSndOutput.written, 432);
    // The cursor moves 1000 samples: counted as played, rounded down to 16.
    Advance(1000);
    SoundEngineOutputPass();
    EXPECT_EQ(gSndOutput.lastPlay, 992);
    EXPECT_EQ(gSndOutput.writePosition, 992 + 432);
    // Near the end the region wraps and is written in two parts.
    Advance(length - 1000 - 100);
    const Sint32 before = gSndOutput.written;
    const Sint32 from = gSndOutput.writePosition;
    const Sint32 lead = gSndOutput.lead;
    SoundEngineOutputPass();
    const Sint32 play = gSndOutput.lastPlay;
    EXPECT_EQ(play, (length - 100) & ~15);
    EXPECT_EQ(gSndOutput.writePosition, play + lead - length);
    EXPECT_EQ(gSndOutput.written - before, length - from + gSndOutput.writePosition);
}

TEST_F(SoundEngineOutputTest, LostStoppedAndFrozenBuffersAreBroughtBack)
{
    ASSERT_EQ(StartHeld(2), kSoundEngineOK);
    SoundEngineOutputPass();

    // A stopped buffer plays again.
    gSndOutput.buffers[0]->Stop();
    SoundEngineOutputPass();
    EXPECT_TRUE(Status() & kPXSoundStatusPlaying);

    // A lost one is restored on the pass after, then played.
    PXSoundTestSwitch().loseBuffers = true;
    gSndOutput.buffers[0]->Stop();
    SoundEngineOutputPass();
    EXPECT_TRUE(Status() & kPXSoundStatusLost);
    SoundEngineOutputPass();
    EXPECT_FALSE(Status() & kPXSoundStatusLost);
    SoundEngineOutputPass();
    EXPECT_TRUE(Status() & kPXSoundStatusPlaying);

    // A cursor that stands still for more than 100 passes: restored once, then counted afresh.
    PXSoundTestSwitch().freezeCursors = true;
    SoundEngineOutputPass();
    gSndOutput.stalls = 0;
    for (int pass = 0; pass < 101; ++pass)
        SoundEngineOutputPass();
    EXPECT_EQ(gSndOutput.stalls, 101);
    const Sint32 written = gSndOutput.written;
    SoundEngineOutputPass();
    EXPECT_EQ(gSndOutput.stalls, 0);
    EXPECT_EQ(gSndOutput.written, written);
    SoundEngineOutputPass();
    EXPECT_EQ(gSndOutput.stalls, 1);
}

TEST_F(SoundEngineOutputTest, TheLeadGrowsOnAnUnderrunAndShrinksAfterQuietPasses)
{
    ASSERT_EQ(StartHeld(2), kSoundEngineOK);
    SndOutputState& output = gSndOutput;
    // The play cursor 100 samples past what was written.
    output.lead = 432;
    output.written = 5000;
    output.played = 5100;
    SoundEngineAdaptLead();
    EXPECT_EQ(output.lead, 544);
    EXPECT_EQ(output.quietPasses, 0);
    // Never beyond the largest lead.
    output.played = 9000;
    output.lead = 6000;
    SoundEngineAdaptLead();
    EXPECT_EQ(output.lead, 7040);
    // Nothing written yet: nothing to learn.
    output.written = 0;
    output.lead = 432;
    SoundEngineAdaptLead();
    EXPECT_EQ(output.lead, 432);

    // 3000 quiet passes with room to spare, then 16 less on every 10th.
    output.written = 5500;
    output.played = 5000;
    output.quietPasses = 0;
    output.smallestLead = output.length;
    for (int pass = 0; pass < 3009; ++pass)
        SoundEngineAdaptLead();
    EXPECT_EQ(output.lead, 432);
    SoundEngineAdaptLead();
    EXPECT_EQ(output.lead, 416);
    for (int pass = 0; pass < 10; ++pass)
        SoundEngineAdaptLead();
    EXPECT_EQ(output.lead, 400);
    // A lead of 16 or less seen since leaves it where it is.
    output.written = output.played + 16;
    for (int pass = 0; pass < 10; ++pass)
        SoundEngineAdaptLead();
    EXPECT_EQ(output.lead, 400);

    // The totals are brought down before they grow too large.
    output.written = 0x11000010;
    output.played = 0x11000000;
    SoundEngineAdaptLead();
    EXPECT_EQ(output.written, 0x01000010);
    EXPECT_EQ(output.played, 0x01000000);
}

TEST_F(SoundEngineOutputTest, ASoftwareVoiceGetsItsChainGainsAndEnd)
{
    ASSERT_EQ(StartHeld(4), kSoundEngineOK);
    std::vector<Uint8> samples(400 * 2);
    for (Uint32 i = 0; i < 400; ++i)
    {
        const Sint16 value = 8000;
        std::memcpy(samples.data() + i * 2, &value, 2);
    }
    // 11025 Hz on a 22050 Hz output, panned left.
    const Sint32 slot =
        Load(SoundToneBank(samples, 400, 11025, [](cSoundBankWriter& w) { w.Tag(12, 0, 1); }));
    SndPlayRequest request;
    request.lowPass = 5000;
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    const Sint32 handle = SoundEnginePlaySound(slot, 0, &request);
    ASSERT_GE(handle, 0);
    const Sint32 index = handle & 0xFF;
    const SndSoftVoice& soft = gSndMixer.voices[index];
    EXPECT_EQ(soft.state, kSndSoftVoicePlaying);
    ASSERT_NE(soft.resampler, nullptr);
    ASSERT_NE(soft.lowPass, nullptr);
    EXPECT_EQ(soft.highPass, nullptr);
    EXPECT_EQ(soft.head, soft.lowPass);
    // Left is speaker 1: full volume and pan.
    EXPECT_NEAR(soft.gain[1], 32766.0 / 32768.0, 1e-6);
    EXPECT_EQ(soft.gain[0], 0.0f);

    // At or above half the output rate the low-pass goes; a high-pass comes and goes.
    SoundEngineSetVoiceLowPass(index, 11025);
    EXPECT_EQ(soft.lowPass, nullptr);
    EXPECT_EQ(soft.head, soft.resampler);
    SoundEngineSetVoiceHighPass(index, 300);
    EXPECT_EQ(soft.head, soft.highPass);
    SoundEngineSetVoiceHighPass(index, 0);
    EXPECT_EQ(soft.highPass, nullptr);

    // Half a sample of data per output sample.
    std::vector<Sint16> out(512 * 2);
    Sint16* outputs[kSndMaxSpeakers] = {out.data()};
    SoundEngineMix(outputs, 512);
    EXPECT_EQ(SoundEngineGetVoicePlayPosition(index), 256 + 3);
    EXPECT_EQ(out[2 * 100], 8000);
    EXPECT_EQ(out[2 * 100 + 1], 0);

    // The data runs out: the voice is released and its handle no longer plays.
    out.assign(1024 * 2, 0);
    outputs[0] = out.data();
    SoundEngineMix(outputs, 1024);
    EXPECT_FALSE(SoundEngineIsHandleCurrent(handle));
    EXPECT_EQ(gSoundEngine.voices[index].state, kSndVoiceFree);
    EXPECT_EQ(soft.state, kSndSoftVoiceFree);
}

TEST_F(SoundEngineOutputTest, HardwareOutputsRefuseWhatTheyCannotPlay)
{
    // Only a static hardware class that takes stereo regions: they play nowhere.
    ASSERT_EQ(StartHeld(2, 2, {kSndClassHardware | kSndClassStatic}), kSoundEngineOK);
    const std::vector<Uint8> tone = SoundTone(2000, 1000, 44100, 1000);
    const Sint32 stereo = Load(SoundToneBank(
        tone, 1000, 44100, [](cSoundBankWriter& w) { w.Tag(130, 2, 1), w.Tag(137, 0); }));
    SndPlayRequest request;
    EXPECT_EQ(SoundEnginePlaySound(stereo, 0, &request), kSoundEngineNoMatch);

    // A mono region got its buffer when it was loaded and plays on a duplicate of it.
    const Sint32 mono = Load(SoundToneBank(tone, 2000, 44100));
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    const Sint32 handle = SoundEnginePlaySound(mono, 0, &request);
    ASSERT_GE(handle, 0);
    const Sint32 index = handle & 0xFF;
    EXPECT_GE(index, 2);
    SndHardwareHolder& holder = SoundEngineChannel(index)->holder;
    ASSERT_NE(holder.buffer, nullptr);
    Uint32 frequency = 0;
    holder.buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 44100u);
    EXPECT_EQ(holder.writeAhead, 4400); // 100 ms
    // Its direction: azimuth clockwise from the front, elevation up.
    SoundEngineSetVoicePosition(index, 16384, 0);
    float x = 0, y = 0, z = 0;
    holder.buffer->Get3DPosition(&x, &y, &z);
    EXPECT_NEAR(x, 1.0f, 1e-5);
    EXPECT_NEAR(y, 0.0f, 1e-5);
    EXPECT_NEAR(z, 0.0f, 1e-5);
    SoundEngineSetVoicePosition(index, 0, 16384);
    holder.buffer->Get3DPosition(&x, &y, &z);
    EXPECT_NEAR(y, 1.0f, 1e-5);
    EXPECT_NEAR(z, 0.0f, 1e-5);
    // Four times the rate is more than the layer plays.
    SoundEngineSetVoiceRateFactor(index, 16384);
    holder.buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, kPXSoundFrequencyMax);

    // Without a region, or with one not in the map.
    const Sint32 other = index == 2 ? 3 : 2;
    SndVoice& voice = gSoundEngine.voices[other];
    const SndVoice saved = voice;
    voice.voiceClass = 145;
    voice.channels = 1;
    SndOutputStart start;
    EXPECT_EQ(cSndVoiceOutput::Get().Start(other, start), kSoundEngineNoStream);
    const Uint8 elsewhere = 0;
    start.region = &elsewhere;
    EXPECT_EQ(cSndVoiceOutput::Get().Start(other, start), kSoundEngineNoFreeEntry);
    voice = saved;

    // Once its buffer has played out, the poll of the passes stops it.
    Advance(3000);
    for (int pass = 0; pass < 8; ++pass)
    {
        Advance(400);
        SoundEngineOutputPass();
    }
    EXPECT_FALSE(SoundEngineIsHandleCurrent(handle));
    EXPECT_EQ(holder.buffer, nullptr);
}

namespace
{

// The engine heard through SDL's disk driver: what it wrote, S16 stereo at the layer's rate.
class SoundEngineDiskTest : public SoundEngineOutputTest
{
protected:
    void SetUp() override
    {
        mFolder.SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", mFolder.PathOf("out.raw").c_str(), 1);
        SoundEngineOutputTest::SetUp();
        PXSoundTestSwitch().holdCallback = false;
    }
    void TearDown() override
    {
        SoundEngineOutputTest::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        mFolder.TearDown();
    }

    struct sHeard
    {
        Uint32 cycles = 0;
        Sint32 left = 0, right = 0; // peaks
    };
    // What the driver has written so far, and where its first sound starts.
    std::vector<Sint16> Written(std::size_t& start)
    {
        std::ifstream file(mFolder.PathOf("out.raw"), std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
        std::vector<Sint16> frames(raw.size() / 2);
        if (!frames.empty())
            std::memcpy(frames.data(), raw.data(), frames.size() * 2);
        start = 0;
        while (start + 1 < frames.size() && frames[start] == 0 && frames[start + 1] == 0)
            start += 2;
        return frames;
    }
    // Until a quarter of a second has been written from the first sound, or five seconds: on a
    // loaded machine the first sound may come late, and a fixed wait cut it short.
    void WaitForAQuarterSecond()
    {
        for (int i = 0; i < 100; ++i)
        {
            std::size_t start = 0;
            const std::vector<Sint16> frames = Written(start);
            if (start < frames.size() && frames.size() - start >= std::size_t(kPXSoundMixRate) / 2)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Rising zero crossings of the left channel (the right when left is silent) over a quarter
    // of a second from the first sound heard, and the peaks.
    sHeard Listen()
    {
        std::size_t start = 0;
        const std::vector<Sint16> frames = Written(start);
        sHeard heard;
        const std::size_t end = std::min(frames.size(), start + std::size_t(kPXSoundMixRate) / 2);
        std::size_t channel = 0;
        for (std::size_t i = start; i + 1 < end; i += 2)
        {
            heard.left = std::max<Sint32>(heard.left, std::abs(frames[i]));
            heard.right = std::max<Sint32>(heard.right, std::abs(frames[i + 1]));
        }
        if (heard.left == 0)
            channel = 1;
        for (std::size_t i = start + 2 + channel; i + 1 < end; i += 2)
        {
            if (frames[i - 2] < 0 && frames[i] >= 0)
                ++heard.cycles;
        }
        return heard;
    }

    struct sFolder : cTestFolder
    {
        void SetUp() override { cTestFolder::SetUp(); }
        void TearDown() override { cTestFolder::TearDown(); }
        void TestBody() override {}
        using cTestFolder::PathOf;
    } mFolder;
};

} // namespace

TEST_F(SoundEngineDiskTest, ABankSoundIsHeardAtItsPitchLevelAndPan)
{
    struct
    {
        Uint8 pan;
        Sint32 left, right;
    } cases[] = {
        {0, 16000, 0},      // full left
        {64, 11968, 11968}, // front: 95/127 on each side
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.pan));
        ASSERT_EQ(Start(4), kSoundEngineOK);
        const std::vector<Uint8> tone = SoundTone(22050, 1000, 22050, 16000);
        const Uint8 pan = c.pan;
        const Sint32 slot = Load(
            SoundToneBank(tone, 22050, 22050, [pan](cSoundBankWriter& w) { w.Tag(12, pan, 1); }));
        SndPlayRequest request;
        ASSERT_GE(SoundEnginePlaySound(slot, 0, &request), 0);
        WaitForAQuarterSecond();
        SoundEngineUnloadBank(-1);
        SoundEngineShutdown();
        const sHeard heard = Listen();
        // A quarter of a second of 1 kHz.
        EXPECT_NEAR(heard.cycles, 250u, 4);
        EXPECT_NEAR(heard.left, c.left, 250);
        EXPECT_NEAR(heard.right, c.right, 250);
    }
}

TEST_F(SoundEngineOutputTest, AChannelWithPeriodsGetsATimeStretcherForItsSpeed)
{
    ASSERT_EQ(StartHeld(4), kSoundEngineOK);
    const std::vector<Uint8> tone = SoundTone(4000, 500, 22050, 8000);
    std::vector<Uint8> table = {0, 40, 0, 0, 0x0F, 0xA0};
    table.resize(6 + 60, 4);
    std::vector<Uint8> still = table;
    still[1] = 0;
    const Sint32 measured =
        Load(SoundToneBank(tone, 4000, 22050, [&](cSoundBankWriter& w) { w.Raw(152, table); }));
    const Sint32 unmeasured =
        Load(SoundToneBank(tone, 4000, 22050, [&](cSoundBankWriter& w) { w.Raw(152, still); }));
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    SndPlayRequest request;
    request.speed = 8192;
    const Sint32 handle = SoundEnginePlaySound(measured, 0, &request);
    ASSERT_GE(handle, 0);
    const SndSoftVoice& soft = gSndMixer.voices[handle & 0xFF];
    ASSERT_NE(soft.timeStretch, nullptr);
    EXPECT_EQ(soft.head, soft.resampler);
    EXPECT_EQ(soft.resampler->next, soft.timeStretch);
    EXPECT_EQ(soft.timeStretch->next->order, kSndOrderDecoder);
    // Twice the speed: about twice the data for the samples mixed.
    std::vector<Sint16> out(1024 * 2);
    Sint16* outputs[kSndMaxSpeakers] = {out.data()};
    SoundEngineMix(outputs, 1024);
    const Sint32 position = SoundEngineGetVoicePlayPosition(handle & 0xFF);
    EXPECT_GT(position, 1800);
    EXPECT_LT(position, 2048 + 1024);

    const Sint32 plain = SoundEnginePlaySound(unmeasured, 0, &request);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(gSndMixer.voices[plain & 0xFF].timeStretch, nullptr);
}

TEST_F(SoundEngineOutputTest, AStreamingHardwareVoiceRunsOneWriteAheadPastItsData)
{
    ASSERT_EQ(StartHeld(2, 2, {kSndClassHardware | kSndClassStreaming}), kSoundEngineOK);
    std::vector<Uint8> samples(1000 * 2);
    for (Uint32 i = 0; i < 1000; ++i)
    {
        const Sint16 value = 5000;
        std::memcpy(samples.data() + i * 2, &value, 2);
    }
    const Sint32 slot = Load(SoundToneBank(samples, 1000, 22050));
    SndPlayRequest request;
    const Sint32 handle = SoundEnginePlaySound(slot, 0, &request);
    ASSERT_GE(handle, 0);
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    const Sint32 index = handle & 0xFF;
    SndChannel& channel = *SoundEngineChannel(index);
    SndHardwareHolder& holder = channel.holder;
    ASSERT_NE(holder.buffer, nullptr);
    EXPECT_EQ(holder.buffer->GetBytes(), 32768u);
    // The chain: ring writer, converter, decoder.
    std::vector<Uint16> keys;
    for (SndStage* at = channel.head; at; at = at->next)
        keys.push_back(at->order);
    EXPECT_EQ(keys, (std::vector<Uint16>{0, 1, 5}));
    EXPECT_EQ(holder.writeAhead, 2192); // 100 ms at the sample's rate
    EXPECT_EQ(holder.writePosition, 2192);
    EXPECT_EQ(SoundEngineStreamAvailable(index), 0);

    // The passes keep the ring a write-ahead past its cursor, with the sample's data.
    Advance(512);
    EXPECT_EQ(SoundEngineStreamAvailable(index), 512);
    SoundEngineOutputPass();
    EXPECT_EQ(holder.writePosition, 2192 + 512);
    EXPECT_EQ(SoundEngineStreamAvailable(index), 0);
    void* part = nullptr;
    void* second = nullptr;
    Uint32 bytes = 0, secondBytes = 0;
    ASSERT_EQ(holder.buffer->Lock(2192 * 2, 512 * 2, &part, &bytes, &second, &secondBytes, 0),
              kPXSoundOk);
    const Sint16* ring = static_cast<const Sint16*>(part);
    EXPECT_EQ(ring[0], 5000);
    EXPECT_EQ(ring[511], 5000);
    holder.buffer->Unlock(part, bytes, second, secondBytes);
    EXPECT_EQ(SoundEngineGetVoicePlayPosition(index), 512);

    // After the data, one write-ahead more, then the voice ends.
    Sint32 after = -1;
    for (int pass = 0; pass < 40 && SoundEngineIsHandleCurrent(handle); ++pass)
    {
        Advance(256);
        SoundEngineOutputPass();
        if (after >= 0)
            after += 256;
        else if (holder.tail >= 0)
            after = 0;
    }
    EXPECT_FALSE(SoundEngineIsHandleCurrent(handle));
    EXPECT_GE(after, 2192 - 512);
    EXPECT_LE(after, 2192 + 512);
    EXPECT_EQ(channel.head, nullptr);
}

// A streaming hardware voice starts on a ring whose memory holds what a card left in it: its
// Play silences the first write-ahead, which the cursor plays before the ring writer's first
// data, and leaves the rest to the writer; the write position stands a write-ahead on.
TEST_F(SoundEngineOutputTest, AStreamingHardwareVoiceStartsOnAWriteAheadOfSilence)
{
    PXSoundTestSwitch().newBufferFill = 0x55;
    ASSERT_EQ(StartHeld(2, 2, {kSndClassHardware | kSndClassStreaming}), kSoundEngineOK);
    std::vector<Uint8> samples(1000 * 2);
    for (Uint32 i = 0; i < 1000; ++i)
    {
        const Sint16 value = 5000;
        std::memcpy(samples.data() + i * 2, &value, 2);
    }
    const Sint32 slot = Load(SoundToneBank(samples, 1000, 22050));
    SndPlayRequest request;
    const Sint32 handle = SoundEnginePlaySound(slot, 0, &request);
    PXSoundTestSwitch().newBufferFill = 0;
    ASSERT_GE(handle, 0);
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    SndHardwareHolder& holder = SoundEngineChannel(handle & 0xFF)->holder;
    ASSERT_NE(holder.buffer, nullptr);
    ASSERT_EQ(holder.writeAhead, 2192);
    EXPECT_EQ(holder.writePosition, 2192);
    Uint32 status = 0;
    ASSERT_EQ(holder.buffer->GetStatus(&status), kPXSoundOk);
    EXPECT_NE(status & kPXSoundStatusPlaying, 0u);
    void* part = nullptr;
    void* second = nullptr;
    Uint32 bytes = 0, secondBytes = 0;
    ASSERT_EQ(holder.buffer->Lock(0, 32768, &part, &bytes, &second, &secondBytes, 0), kPXSoundOk);
    const Uint8* ring = static_cast<const Uint8*>(part);
    const auto ahead = static_cast<std::size_t>(holder.writeAhead) * 2;
    EXPECT_EQ(std::count(ring, ring + ahead, Uint8(0)), static_cast<std::ptrdiff_t>(ahead))
        << "the first write-ahead is silence";
    EXPECT_EQ(std::count(ring + ahead, ring + bytes, Uint8(0x55)),
              static_cast<std::ptrdiff_t>(bytes - ahead))
        << "the ring past it is the writer's";
    holder.buffer->Unlock(part, bytes, second, secondBytes);
}

TEST_F(SoundEngineOutputTest, TheLayerPlaysExactlyWhatThePassMixed)
{
    ASSERT_EQ(StartHeld(2), kSoundEngineOK);
    std::vector<Uint8> samples(2000 * 2);
    for (Uint32 i = 0; i < 2000; ++i)
    {
        const Sint16 value = static_cast<Sint16>(i * 8);
        std::memcpy(samples.data() + i * 2, &value, 2);
    }
    const Sint32 slot =
        Load(SoundToneBank(samples, 2000, 22050, [](cSoundBankWriter& w) { w.Tag(12, 127, 1); }));
    SndPlayRequest request;
    ASSERT_GE(SoundEnginePlaySound(slot, 0, &request), 0);
    SoundEngineLock();
    SoundEngineOutputPass();
    SoundEngineUnlock();
    // The layer mixes at twice the output's rate, on the right only: each sample, then the
    // point halfway to the next, which is what interpolation makes of a ramp once it is past
    // the silence before the start.
    std::vector<Sint16> heard(432 * 2 * 2);
    PXSoundMix(heard.data(), 432 * 2);
    for (Sint32 frame = 0; frame < 432 * 2; ++frame)
    {
        ASSERT_EQ(heard[frame * 2], 0) << frame;
        if (frame < 12 || frame >= 432 * 2 - 12)
            continue;
        const double sample = frame / 2.0;
        ASSERT_NEAR(heard[frame * 2 + 1], sample * 8 * 32766.0 / 32768.0, 1.0) << frame;
    }
}

TEST_F(SoundEngineOutputTest, AnEmulatedDriverKeepsItsLead)
{
    ASSERT_EQ(StartHeld(2), kSoundEngineOK);
    gSoundEngine.emulatedDriver = 1;
    SoundEngineOutputPass();
    Advance(2000);
    SoundEngineOutputPass();
    EXPECT_EQ(gSndOutput.lead, 432);
    gSoundEngine.emulatedDriver = 0;
    Advance(2000);
    SoundEngineOutputPass();
    EXPECT_GT(gSndOutput.lead, 432);
}
