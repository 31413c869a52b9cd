/*
 * Checks the sound engine's settings, its start and shutdown, its master volume, its processor
 * flags and its heap from the outside, through its calls and the global gSoundEngine record they
 * share. Because that record outlives a single test, a test that bends it by hand has to put it
 * back or rebuild it first. Settings are given before the start, since a running engine takes
 * almost none of them. The start then lays a heap over the caller's block and takes its tables
 * from there. The running tests read what the engine asked of its output from the log in
 * mOutput.calls, while the heap tests lay the heap over small blocks and need no running engine.
 */
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "platform/PXSoundBuffer.h"
#include "tests/audio/SoundEngineRunning.h"
#include "util/PXCPU.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace
{

// The settable words of the engine's record, as SetConfig leaves them from the given ones.
SndEngineConfig AppliedConfig(const std::function<void(SndEngineConfig&)>& change,
                              const std::function<void(SndEngineConfig&)>& machine = {})
{
    // The reset keeps one case's settings and machine limits out of the next one.
    gSoundEngine.config = SoundEngineDefaults();
    if (machine)
        machine(gSoundEngine.config);
    // The copy is taken after the machine step, so limits changed there are in the engine's own
    // record as well. What change does reaches only the copy, as with a real caller.
    SndEngineConfig config = gSoundEngine.config;
    change(config);
    EXPECT_EQ(SoundEngineSetConfig(&config), kSoundEngineOK);
    SndEngineConfig out{};
    SoundEngineGetConfig(&out);
    return out;
}

} // namespace

// The settings are read straight from the defaults, so this also fixes the values that the cases
// further down rely on, such as 128 software voices and 2 speakers.
TEST_F(SoundEngineRunningTest, DefaultsCarryTheOneLookAtTheDevice)
{
    const SndEngineConfig& config = SoundEngineDefaults();
    EXPECT_EQ(config.lowestRate, 11025);
    EXPECT_EQ(config.highestRate, 48000);
    EXPECT_EQ(config.fewestSpeakers, 1);
    EXPECT_EQ(config.mostSoftwareVoices, 128);
    // The platform layer mixes every buffer alike and reports 256 hardware 3D buffers: the
    // byte keeps 255, and with 5 or more of them the output may have 4 speakers.
    EXPECT_EQ(config.mostHardwareVoices, 255);
    EXPECT_EQ(config.mostSpeakers, 4);
    EXPECT_EQ(config.eaxAvailable, 0);
    EXPECT_EQ(config.useEAX, 0);
    EXPECT_EQ(config.supportedClassCount, 3);
    EXPECT_EQ(config.supportedClasses[0], 36);
    EXPECT_EQ(config.supportedClasses[1], 145);
    EXPECT_EQ(config.supportedClasses[2], 146);
    EXPECT_EQ(config.bankSlotCount, 16);
    EXPECT_EQ(config.outputRate, 22050);
    EXPECT_EQ(config.softwareVoices, 24);
    EXPECT_EQ(config.hardwareVoices, 0);
    EXPECT_EQ(config.sleepMs, 10);
    EXPECT_EQ(config.allowEqualStealing, 1);
    EXPECT_EQ(config.resamplerQuality, 25);
    EXPECT_EQ(config.streamRecordCount, 16);
    EXPECT_EQ(config.speakers, 2);
    EXPECT_EQ(config.marker, 90);
    EXPECT_EQ(config.classCount, 1);
    EXPECT_EQ(config.classes[0], 36);
    // Sixteen words in groups of four. Neighbours in the last group lie 16384 apart, and a group
    // with fewer angles is filled up with 0.
    const Uint16 angles[16] = {0,     0,     0,     0, 16384, 49152, 0,     0,
                               10922, 32768, 54613, 0, 8192,  24576, 40960, 57344};
    EXPECT_EQ(std::memcmp(config.speakerAngles, angles, sizeof(angles)), 0);
    EXPECT_EQ(config.speakerPositions[15], 60074);
}

TEST_F(SoundEngineRunningTest, TheDeviceIsProbedOnceAndItsAnswerKept)
{
    // Both words are saved because the failed probe provoked below would otherwise stay in the
    // global record and make later starts fail. The checks in between are EXPECTs, which do not
    // leave the test, so the lines that restore them are reached even after a mismatch.
    const Uint8 probed = gSoundEngine.probed;
    const Sint32 kept = gSoundEngine.probeResult;
    gSoundEngine.probed = 0;
    // No sound driver of that name: the device cannot be opened.
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SndEngineConfig config{};
    // The record is filled in even though the answer is an error: a caller gets limits for a
    // machine without hardware voices, with 2 speakers at most and a single class.
    EXPECT_EQ(SoundEngineGetConfig(&config), kSoundEngineNotInitialised);
    EXPECT_EQ(config.mostHardwareVoices, 0);
    EXPECT_EQ(config.mostSpeakers, 2);
    EXPECT_EQ(config.supportedClassCount, 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The driver is there again, but the engine does not look a second time.
    EXPECT_EQ(SoundEngineGetConfig(&config), kSoundEngineNotInitialised);
    EXPECT_EQ(config.mostHardwareVoices, 0);
    // Nor does its start: it answers the stored result.
    gSoundEngine.voiceCount = 0;
    EXPECT_EQ(SoundEngineInit(mBlock.data(), kBlockSize), kSoundEngineNotInitialised);
    EXPECT_EQ(SoundEngineIsInitialised(), 0);
    gSoundEngine.probed = probed;
    gSoundEngine.probeResult = kept;
}

// The mapping loses detail: an invalid parameter and a refusal both come out as
// kSoundEngineFailed, so the platform's code cannot be recovered from the engine's.
TEST(SoundEngineDevice, PlatformAnswersBecomeTheEnginesCodes)
{
    const struct
    {
        Uint32 platform;
        Sint32 engine;
    } cases[] = {
        {kPXSoundOk, kSoundEngineOK},
        {kPXSoundErrNoDriver, kSoundEngineNotInitialised},
        {kPXSoundErrBusy, kSoundEngineBusy},
        {kPXSoundErrInvalidParam, kSoundEngineFailed},
        {kPXSoundErrRefused, kSoundEngineFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundEngineDeviceResult(c.platform), c.engine) << std::hex << c.platform;
}

TEST_F(SoundEngineRunningTest, SetConfigBringsTheSettableWordsInsideTheMachine)
{
    // One case: change edits the caller's copy, machine edits the engine's own limits beforehand,
    // and expect sees the settings read back. An empty machine leaves the default limits.
    struct sCase
    {
        const char* name;
        std::function<void(SndEngineConfig&)> change;
        std::function<void(SndEngineConfig&)> machine;
        std::function<void(const SndEngineConfig&)> expect;
    };
    const sCase cases[] = {
        {"no hardware voices: hardware classes go and the list closes up",
         [](SndEngineConfig& c)
         {
             // Class 36 stands last behind a 0 and a hardware class, so it has to move up two
             // places, and the places behind it must read 0 afterwards.
             c.classCount = 3, c.classes[0] = 0, c.classes[1] = 145, c.classes[2] = 36;
             c.hardwareVoices = 0;
         },
         {},
         [](const SndEngineConfig& c)
         {
             EXPECT_EQ(c.classCount, 1);
             EXPECT_EQ(c.classes[0], 36);
             EXPECT_EQ(c.classes[1], 0);
             EXPECT_EQ(gSoundEngine.hasHardwareClass, 0);
         }},
        {"more than 256 voices: the hardware voices give way",
         [](SndEngineConfig& c)
         {
             // Together 300 voices, 44 too many, so 100 hardware voices shrink to 256 - 200 = 56.
             // The machine's software limit is raised to 255 for this case; at the default 128 the
             // sum would be 228 and the total would not be tested.
             c.softwareVoices = 200, c.hardwareVoices = 100;
             c.classCount = 2, c.classes[0] = 36, c.classes[1] = 145;
         },
         [](SndEngineConfig& m) { m.mostSoftwareVoices = 255; },
         [](const SndEngineConfig& c)
         {
             EXPECT_EQ(c.softwareVoices, 200);
             EXPECT_EQ(c.hardwareVoices, 56);
             EXPECT_EQ(gSoundEngine.voiceCount, 256);
             EXPECT_EQ(gSoundEngine.pollHardware, 1);
             EXPECT_EQ(gSoundEngine.hardwareStreaming, 0);
         }},
        {"hardware voices without a hardware class are none",
         [](SndEngineConfig& c) { c.hardwareVoices = 10, c.softwareVoices = 8; },
         {},
         [](const SndEngineConfig& c)
         {
             // The list still holds only the default class 36, so the 10 hardware voices drop to 0
             // and the total is the 8 software ones.
             EXPECT_EQ(c.hardwareVoices, 0);
             EXPECT_EQ(gSoundEngine.voiceCount, 8);
         }},
        {"voices past the machine's most",
         [](SndEngineConfig& c)
         {
             // Each kind is held to its own limit: 200 becomes 128 and 20 becomes 12. The sum of
             // 140 stays under 256, so the shared total plays no part here.
             c.softwareVoices = 200, c.hardwareVoices = 20;
             c.classCount = 2, c.classes[0] = 36, c.classes[1] = 146;
         },
         [](SndEngineConfig& m) { m.mostHardwareVoices = 12; },
         [](const SndEngineConfig& c)
         {
             EXPECT_EQ(c.softwareVoices, 128);
             EXPECT_EQ(c.hardwareVoices, 12);
             // Class 146 in the list sets this; with 145 in the case of 256 voices it stays 0.
             EXPECT_EQ(gSoundEngine.hardwareStreaming, 1);
         }},
        {"sleep 0 becomes 1",
         [](SndEngineConfig& c) { c.sleepMs = 0; },
         {},
         [](const SndEngineConfig& c) { EXPECT_EQ(c.sleepMs, 1); }},
        {"sleep 255 becomes 200",
         [](SndEngineConfig& c) { c.sleepMs = 255; },
         {},
         [](const SndEngineConfig& c) { EXPECT_EQ(c.sleepMs, 200); }},
        {"rates inside the lowest and highest",
         [](SndEngineConfig& c) { c.outputRate = 8000; },
         {},
         [](const SndEngineConfig& c) { EXPECT_EQ(c.outputRate, 11025); }},
        {"rates above the highest",
         [](SndEngineConfig& c) { c.outputRate = 50000; },
         {},
         [](const SndEngineConfig& c) { EXPECT_EQ(c.outputRate, 48000); }},
        {"no speakers are the fewest",
         [](SndEngineConfig& c) { c.speakers = 0; },
         {},
         [](const SndEngineConfig& c) { EXPECT_EQ(c.speakers, 1); }},
        {"four speakers without buffers of their own are two",
         [](SndEngineConfig& c) { c.speakers = 4; },
         {},
         [](const SndEngineConfig& c) { EXPECT_EQ(c.speakers, 2); }},
        {"four speakers with buffers of their own stay",
         [](SndEngineConfig& c) { c.speakers = 4, c.perSpeakerBuffers = 1; },
         {},
         [](const SndEngineConfig& c)
         {
             EXPECT_EQ(c.speakers, 4);
             EXPECT_EQ(c.perSpeakerBuffers, 1);
         }},
        {"a device of 4 hardware voices has no buffers per speaker, so 2 speakers",
         [](SndEngineConfig& c) { c.speakers = 4, c.perSpeakerBuffers = 1; },
         [](SndEngineConfig& m) { m.mostHardwareVoices = 4; },
         [](const SndEngineConfig& c)
         {
             // The flag has to be settled before the speakers are counted. With the flag as given,
             // 4 speakers would stay, as in the case before; once it is cleared, 4 falls back to
             // 2.
             EXPECT_EQ(c.perSpeakerBuffers, 0);
             EXPECT_EQ(c.speakers, 2);
         }},
        {"stream records at most 32",
         [](SndEngineConfig& c) { c.streamRecordCount = 40; },
         {},
         [](const SndEngineConfig& c) { EXPECT_EQ(c.streamRecordCount, 32); }},
        {"EAX only where it is",
         [](SndEngineConfig& c) { c.useEAX = 1; },
         {},
         [](const SndEngineConfig& c) { EXPECT_EQ(c.useEAX, 0); }},
        {"SSE only where the processor has it",
         [](SndEngineConfig& c) { c.allowSSE = 1; },
         {},
         [](const SndEngineConfig& c)
         {
             // The expected value comes from the processor the test runs on, so the case holds
             // with and without SSE.
             const bool sse = (PXGetCPUFeatures() >> 25) & 1;
             EXPECT_EQ(c.allowSSE, sse ? 1 : 0);
             EXPECT_EQ((gSoundEngine.cpuFlags & 2) != 0, sse);
         }},
        {"SSE refused clears the processor's bit",
         [](SndEngineConfig& c) { c.allowSSE = 0; },
         {},
         [](const SndEngineConfig& c)
         {
             EXPECT_EQ(c.allowSSE, 0);
             // Refusing SSE must reach cpuFlags too, not just the setting, even on a processor
             // that has it.
             EXPECT_EQ(gSoundEngine.cpuFlags & 2, 0);
         }},
        {"a class count past the list is the list",
         [](SndEngineConfig& c)
         {
             c.classCount = 200;
             // The whole list is filled because entries of 0 are dropped, as the first case shows.
             // With gaps, the resulting count would not tell where 200 was cut off.
             for (Uint16& entry : c.classes)
                 entry = 36;
         },
         {},
         [](const SndEngineConfig& c) { EXPECT_EQ(c.classCount, 20); }},
        {"the caller's words come back as given",
         [](SndEngineConfig& c) { c.callerWords[0] = 0xfeedf00d, c.callerWords[5] = 7; },
         {},
         [](const SndEngineConfig& c)
         {
             EXPECT_EQ(c.callerWords[0], 0xfeedf00du);
             EXPECT_EQ(c.callerWords[5], 7u);
         }},
        {"the machine part is the engine's",
         [](SndEngineConfig& c) { c.mostSoftwareVoices = 3, c.lowestRate = 1; },
         {},
         [](const SndEngineConfig& c)
         {
             // Values written to the limits in the caller's copy are ignored, and the engine's own
             // come back. That is why the machine step has to write to gSoundEngine.config itself.
             EXPECT_EQ(c.mostSoftwareVoices, 128);
             EXPECT_EQ(c.lowestRate, 11025);
         }},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.expect(AppliedConfig(c.change, c.machine));
    }
}

// The engine answers OK although it drops all but one of the changes, so a caller can only learn
// what was taken by reading the settings back.
TEST_F(SoundEngineRunningTest, ARunningEngineTakesOnlyTheResamplerQuality)
{
    ASSERT_EQ(Start(8), kSoundEngineOK);
    SndEngineConfig before{};
    SoundEngineGetConfig(&before);
    SndEngineConfig changed = before;
    changed.resamplerQuality = 80;
    changed.sleepMs = 50;
    changed.softwareVoices = 2;
    changed.outputRate = 44100;
    changed.classes[0] = 145;
    EXPECT_EQ(SoundEngineSetConfig(&changed), kSoundEngineOK);
    SndEngineConfig after{};
    SoundEngineGetConfig(&after);
    // With the one accepted change carried over, the whole record can be compared bytewise, which
    // also catches changes in fields not touched here.
    before.resamplerQuality = 80;
    EXPECT_EQ(std::memcmp(&after, &before, sizeof(after)), 0);
    EXPECT_EQ(gSoundEngine.voiceCount, 8);
}

TEST_F(SoundEngineRunningTest, StartAndShutdownKeepTheirOrderAndAnswers)
{
    EXPECT_EQ(SoundEngineShutdown(), kSoundEngineNotRunning);
    ASSERT_EQ(Start(8), kSoundEngineOK);
    EXPECT_EQ(SoundEngineIsInitialised(), 1);
    EXPECT_EQ(mOutput.calls, "O");
    EXPECT_EQ(gSoundEngine.exitRegistered, 1);
    EXPECT_EQ(gSoundEngine.masterVolume, 127);
    EXPECT_EQ(gSoundEngine.engineTime, 0u);
    // The tables come from the caller's block.
    const auto inBlock = [&](const void* p)
    {
        const Uint8* byte = static_cast<const Uint8*>(p);
        return byte >= mBlock.data() && byte < mBlock.data() + mBlock.size();
    };
    EXPECT_TRUE(inBlock(gSoundEngine.voices));
    EXPECT_TRUE(inBlock(gSoundEngine.bankSlots));
    EXPECT_EQ(SoundEngineHeapBlockCount(), 2u);
    // The default speaker angles in another order: the pair 16384, 49152 is swapped, and 10922,
    // 32768, 54613 becomes 54613, 10922, 32768.
    EXPECT_EQ(gSoundEngine.channelAngles[2][0], 49152);
    EXPECT_EQ(gSoundEngine.channelAngles[2][1], 16384);
    EXPECT_EQ(gSoundEngine.channelAngles[3][0], 54613);
    EXPECT_EQ(gSoundEngine.channelAngles[3][1], 10922);
    EXPECT_EQ(gSoundEngine.channelAngles[3][2], 32768);
    EXPECT_EQ(gSoundEngine.channelAngles[4][3], 24576);

    // A second start changes nothing.
    mBlock[100] = 0x5A;
    EXPECT_EQ(SoundEngineInit(mBlock.data(), kBlockSize), kSoundEngineOK);
    EXPECT_EQ(mBlock[100], 0x5A);
    EXPECT_EQ(mOutput.calls, "O");

    // One of the eight voices is taken so that the shutdown has something to silence. The log
    // expected below names this handle and no other.
    ASSERT_GE(SoundEngineAllocateVoices(1, 0, 0, 8), 0);
    const Sint32 handle = gSoundEngine.voices[0].handle;
    mOutput.calls.clear();
    // Peak use in percent, of the block's lowest free count ever.
    SoundEngineFree(SoundEngineAlloc(kBlockSize / 2));
    // Worked out before the shutdown, because the heap is gone afterwards. The block was freed at
    // once, yet the peak stays at 50 or more since the lowest free count does not rise again. The
    // product is taken in 64 bits so that a large block times 100 cannot wrap.
    const Sint32 peak = static_cast<Sint32>(
        static_cast<Uint64>(kBlockSize - SoundEngineHeapLowestFree()) * 100 / kBlockSize);
    EXPECT_GE(peak, 50);
    // A successful shutdown answers the peak percentage rather than kSoundEngineOK, so callers
    // must not compare it with that code.
    EXPECT_EQ(SoundEngineShutdown(), peak);
    // The rooms go off first, and every voice gets its send of 0.
    EXPECT_EQ(mOutput.calls, "E0=0 S" + std::to_string(handle) + " o");
    EXPECT_EQ(SoundEngineIsInitialised(), 0);
    // A second shutdown has an answer of its own, while the other calls on a stopped engine report
    // that it is not initialised and the heap hands out null.
    EXPECT_EQ(SoundEngineShutdown(), kSoundEngineNotRunning);
    EXPECT_EQ(SoundEngineSetMasterVolume(10), kSoundEngineNotInitialised);
    EXPECT_EQ(SoundEngineStopVoice(handle), kSoundEngineNotInitialised);
    EXPECT_EQ(SoundEngineAlloc(16), nullptr);

    // And it starts again on the same block.
    mOutput.calls.clear();
    ASSERT_EQ(SoundEngineInit(mBlock.data(), kBlockSize), kSoundEngineOK);
    EXPECT_EQ(mOutput.calls, "O");
    EXPECT_EQ(SoundEngineHeapBlockCount(), 2u);
}

TEST_F(SoundEngineRunningTest, AnOutputThatDoesNotStartLeavesTheEngineStopped)
{
    mOutput.startOutputResult = kSoundEngineBusy;
    EXPECT_EQ(Start(4, 4, {145, 36}), kSoundEngineBusy);
    EXPECT_EQ(SoundEngineIsInitialised(), 0);
    // The output is told to stop even though its start failed, and the tables are let go, so no
    // pointer into the caller's block is left behind.
    EXPECT_EQ(mOutput.calls, "O o");
    EXPECT_EQ(gSoundEngine.hardwareMap, nullptr);
    EXPECT_EQ(gSoundEngine.voices, nullptr);
    EXPECT_EQ(SoundEngineShutdown(), kSoundEngineNotRunning);
    mOutput.startOutputResult = kSoundEngineOK;
    // Init is called directly, without setting the configuration again. The hardware map that
    // appears shows that the settings survived the failed start.
    EXPECT_EQ(SoundEngineInit(mBlock.data(), kBlockSize), kSoundEngineOK);
    EXPECT_NE(gSoundEngine.hardwareMap, nullptr);
}

TEST_F(SoundEngineRunningTest, TheMasterVolumeGoesToEveryFirstVoiceThatPlays)
{
    ASSERT_EQ(Start(4), kSoundEngineOK);
    // A stereo set on 0 and 1, a mono one on 2; 3 is free.
    ASSERT_EQ(SoundEngineAllocateVoices(2, 0, 0, 4), 0);
    ASSERT_EQ(SoundEngineAllocateVoices(1, 0, 0, 4), 2);
    // The free voice 3 gets full levels too, so its absence from the log can only come from its
    // being free.
    for (Sint32 i = 0; i < 4; ++i)
    {
        SndVoice& voice = gSoundEngine.voices[i];
        voice.baseVolume = 127;
        // The envelope and fade levels carry their value 16 bits up, the base volume does not.
        // With all three at 127, the volume sent equals the master volume, 64 for 64.
        voice.envelopeLevel = 127 << 16;
        voice.fadeLevel = 127 << 16;
    }
    mOutput.calls.clear();
    EXPECT_EQ(SoundEngineSetMasterVolume(64), kSoundEngineOK);
    EXPECT_EQ(gSoundEngine.masterVolume, 64);
    // Voice 1 is missing because it is the second of the stereo set; the set is addressed through
    // its first voice.
    EXPECT_EQ(mOutput.calls, "V0=64 V2=64");
    mOutput.calls.clear();
    // 200 is above the range and is cut to 127, with an OK answer.
    EXPECT_EQ(SoundEngineSetMasterVolume(200), kSoundEngineOK);
    EXPECT_EQ(gSoundEngine.masterVolume, 127);
    EXPECT_EQ(mOutput.calls, "V0=127 V2=127");
}

TEST(SoundEngineCPU, FlagsFollowTheProcessor)
{
    const Uint8 flags = SoundEngineReadCPUFlags();
    EXPECT_EQ(flags & 1, 1);
    // The features are read only when CPUID is there, because the && stops before the second call
    // otherwise.
    EXPECT_EQ((flags & 2) != 0, PXIsCPUIDSupported() && ((PXGetCPUFeatures() >> 25) & 1));
    // No processor made today reports 3DNow!.
    EXPECT_EQ(flags & 4, 0);
}

// The heap over a block of the test's own.
class SoundEngineHeapTest : public ::testing::Test
{
protected:
    static constexpr Uint32 kSize = 4096;
    void SetUp() override
    {
        // The 16 spare bytes leave room for the shifted start: 3 + 4096 still ends inside the 4112
        // bytes.
        mBlock.assign(kSize + 16, 0);
        // An odd start: the header and the descriptors must not need alignment.
        mStart = mBlock.data() + 3;
        SoundEngineHeapLayOver(mStart, kSize);
    }
    // The heap pointer is global and points into mBlock, which goes away with the fixture.
    void TearDown() override { gSoundEngine.heap = nullptr; }

    std::vector<Uint8> mBlock;
    Uint8* mStart = nullptr;
};

TEST_F(SoundEngineHeapTest, HeaderKeepsTwoAddressesAndTheCounts)
{
    constexpr Uint32 kHeader = 2 * sizeof(void*) + 16;
    // With 8-byte pointers this is 4096 - 32 - 8 - 15 = 4041: the header, one descriptor and the
    // worst loss to rounding up to 16 are taken off beforehand.
    EXPECT_EQ(SoundEngineHeapFreeCount(), kSize - kHeader - 8 - 15);
    EXPECT_EQ(SoundEngineHeapLowestFree(), kSize - 15);
    EXPECT_EQ(SoundEngineHeapBlockCount(), 0u);
    Uint8* first = static_cast<Uint8*>(SoundEngineAlloc(1));
    // The first block begins at the first multiple of 16 behind the header. For a start at 0x1003
    // and a 32-byte header: 0x1023 + 15 = 0x1032, rounded down to 0x1030.
    const std::uintptr_t expected =
        (reinterpret_cast<std::uintptr_t>(mStart) + kHeader + 15) & ~std::uintptr_t(15);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first), expected);
    Uint8* header[2];
    // Copied bytewise because mStart is odd and must not be read through a pointer to pointers.
    // The first address is the first block, the second the descriptor in the last 8 bytes.
    std::memcpy(header, mStart, sizeof(header));
    EXPECT_EQ(header[0], first);
    EXPECT_EQ(header[1], mStart + kSize - 8);
}

TEST_F(SoundEngineHeapTest, OneByteCostsSixteenAndADescriptorUntilFreed)
{
    const Uint32 free = SoundEngineHeapFreeCount();
    void* block = SoundEngineAlloc(1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(SoundEngineHeapFreeCount(), free - 8);
    EXPECT_EQ(SoundEngineHeapLowestFree(), free - 8 - 16);
    EXPECT_EQ(SoundEngineHeapBlockCount(), 1u);
    const Sint32 peak = SoundEngineGetHeapUsage();
    // With 8-byte pointers the lowest free count is 4041 - 24 = 4017, so 79 of 4096 bytes count as
    // used, and the division cuts that down to 1 percent.
    EXPECT_EQ(peak, static_cast<Sint32>((kSize - (free - 24)) * 100 / kSize));

    // Pointers that start no block change nothing.
    SoundEngineFree(static_cast<Uint8*>(block) + 16);
    // This is the heap's header, and the address freed before it lies just past the 16 bytes of
    // the block; neither is the start of a block.
    SoundEngineFree(mStart);
    SoundEngineFree(nullptr);
    EXPECT_EQ(SoundEngineHeapBlockCount(), 1u);

    SoundEngineFree(block);
    EXPECT_EQ(SoundEngineHeapFreeCount(), free);
    EXPECT_EQ(SoundEngineHeapBlockCount(), 0u);
    // Freeing gives the room back but leaves the peak alone.
    EXPECT_EQ(SoundEngineGetHeapUsage(), peak);
}

TEST_F(SoundEngineHeapTest, FirstFitByAddressReusesTheGapsOfFreedBlocks)
{
    Uint8* a = static_cast<Uint8*>(SoundEngineAlloc(32));
    Uint8* b = static_cast<Uint8*>(SoundEngineAlloc(48));
    Uint8* c = static_cast<Uint8*>(SoundEngineAlloc(16));
    // Sizes that are multiples of 16 lie next to each other without padding, so freeing b opens a
    // gap of exactly 48 bytes.
    EXPECT_EQ(b, a + 32);
    EXPECT_EQ(c, b + 48);
    SoundEngineFree(b);
    // Too big for the gap: after the last block. Small enough: in the gap.
    EXPECT_EQ(SoundEngineAlloc(64), c + 16);
    // 17 is rounded up to 32, which leaves 16 of the 48 bytes; the next request fills them at b +
    // 32.
    EXPECT_EQ(SoundEngineAlloc(17), b);
    EXPECT_EQ(SoundEngineAlloc(16), b + 32);
    SoundEngineFree(a);
    // A request for 0 bytes succeeds and gets an address, here the gap at the front, so null
    // always means failure.
    EXPECT_EQ(SoundEngineAlloc(0), a);
}

TEST_F(SoundEngineHeapTest, AFullHeapNeverLetsBlocksReachTheDescriptors)
{
    std::vector<Uint8*> blocks;
    while (Uint8* block = static_cast<Uint8*>(SoundEngineAlloc(16)))
    {
        // Blocks and descriptors share one stretch of memory. Filling each block to its last byte
        // would spoil any descriptor it overlapped, and the frees below would then miss their
        // blocks.
        std::memset(block, 0xFF, 16);
        blocks.push_back(block);
    }
    ASSERT_GT(blocks.size(), 100u);
    EXPECT_EQ(SoundEngineHeapBlockCount(), blocks.size());
    // Every descriptor still names its block: each free finds it.
    for (Uint8* block : blocks)
        SoundEngineFree(block);
    EXPECT_EQ(SoundEngineHeapBlockCount(), 0u);
    EXPECT_EQ(SoundEngineHeapFreeCount(), kSize - (2 * sizeof(void*) + 16) - 8 - 15);
}

// Rounding 0xFFFFFFFF or 0xFFFFFFF1 up to 16 in 32 bits gives 0, which would pass for a request of
// 0 bytes and succeed. kSize does not wrap, but the header and descriptor leave too little room
// for it.
TEST_F(SoundEngineHeapTest, SizesThatWrapWhenRoundedFail)
{
    for (const Uint32 size : {0xFFFFFFFFu, 0xFFFFFFF1u, kSize})
        EXPECT_EQ(SoundEngineAlloc(size), nullptr) << size;
    EXPECT_EQ(SoundEngineHeapBlockCount(), 0u);
    gSoundEngine.heap = nullptr;
    EXPECT_EQ(SoundEngineAlloc(16), nullptr);
}

TEST(SoundEngineHeapSmall, ABlockTooSmallForTheHeaderHandsOutNothing)
{
    Uint8 block[40] = {};
    SoundEngineHeapLayOver(block, 20);
    EXPECT_EQ(SoundEngineAlloc(1), nullptr);
    // With 8-byte pointers the header and one descriptor use up all 40 bytes. Taking the 15 for
    // rounding off as well goes below zero, which in unsigned arithmetic would look like a huge
    // free count.
    SoundEngineHeapLayOver(block, sizeof(block));
    EXPECT_EQ(SoundEngineAlloc(1), nullptr);
    // There is no fixture here to do this, and block leaves the stack when the test ends.
    gSoundEngine.heap = nullptr;
}
