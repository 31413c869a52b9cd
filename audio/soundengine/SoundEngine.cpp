/*
 * Configures, starts and stops the sound engine, whose state lives in the global gSoundEngine.
 * SoundEngineGetConfig fills in defaults and probes the device once; SoundEngineSetConfig copies
 * the caller's settable words over them and clamps them to the machine's limits. SoundEngineInit
 * lays the heap over the caller's block, allocates the voice and bank slot tables from it, starts
 * the output and then marks the engine initialised. SoundEngineShutdown takes this down again and
 * lets go of the heap. Nested calls take the engine's lock again, so it must stay recursive.
 */
#include "audio/soundengine/SoundEngine.h"

#include "audio/soundengine/SoundEngineReverb.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "audio/soundengine/cISndVoiceOutput.h"
#include "audio/soundengine/cSndVoiceOutput.h"
#include "platform/PXSoundBuffer.h"
#include "util/PXCPU.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace
{

constexpr Uint32 kSndSSEBit = 1u << 25;
constexpr Uint32 kSnd3DNowBit = 1u << 31;
constexpr Uint8 kSndCPUSSE = 2;
constexpr Uint8 kSndCPU3DNow = 4;
constexpr Uint16 kSndMaxVoices = 256;
constexpr Uint8 kSndMaxClassEntries = 20;

// The hardware voices the device offers; the record keeps them in a byte.
constexpr Uint32 kSndMaxHardwareVoicesByte = 255;

// Widens first, so that a machine part with fewest above most still ends inside the range.
template <typename T>
T SndBound(T value, T lowest, T highest)
{
    // With value 1, lowest 4 and highest 2 this gives 4 and then 2. std::clamp is undefined when
    // lowest is above highest.
    return std::min(std::max(value, lowest), highest);
}

// Copies one byte range of the record, so the order of the fields in SndEngineConfig decides what
// counts as settable. What lies outside the range keeps its value in to.
void SndCopySettable(SndEngineConfig& to, const SndEngineConfig& from)
{
    std::memcpy(reinterpret_cast<Uint8*>(&to) + kSndConfigSettableStart,
                reinterpret_cast<const Uint8*>(&from) + kSndConfigSettableStart,
                kSndConfigSettableEnd - kSndConfigSettableStart);
}

void SndFillDefaults(SndEngineConfig& config)
{
    // Resets the whole record, so nothing from before survives in fields that are not set below.
    // SndProbeDevice then adjusts the speaker limit and the supported classes to the device.
    config = SndEngineConfig{};
    config.lowestRate = 11025;
    config.highestRate = 48000;
    config.fewestSpeakers = 1;
    config.mostSpeakers = 2;
    config.mostSoftwareVoices = 128;
    config.supportedClassCount = 1;
    config.supportedClasses[0] = 36;
    config.bankSlotCount = 16;
    config.outputRate = 22050;
    config.softwareVoices = 24;
    config.sleepMs = 10;
    config.allowEqualStealing = 1;
    config.allowSSE = 1;
    config.resamplerQuality = 25;
    config.streamRecordCount = 16;
    config.speakers = 2;
    config.marker = 90;
    config.classCount = 1;
    config.classes[0] = 36;
    constexpr Uint16 kAngles[16] = {0,     0,     0,     0, 16384, 49152, 0,     0,
                                    10922, 32768, 54613, 0, 8192,  24576, 40960, 57344};
    constexpr Uint16 kPositions[16] = {0,     0,     0,     0, 8192, 57344, 0,     0,
                                       10922, 32768, 54613, 0, 5461, 27306, 38229, 60074};
    std::copy(std::begin(kAngles), std::end(kAngles), config.speakerAngles);
    std::copy(std::begin(kPositions), std::end(kPositions), config.speakerPositions);
}

// The one look at the device: its hardware 3D buffers and whether EAX is there.
Sint32 SndProbeDevice(SndEngineConfig& config)
{
    cPXSoundDevice* device = nullptr;
    const Uint32 created = PXSoundCreateDevice(nullptr, &device);
    if (created != kPXSoundOk || !device)
        return SoundEngineDeviceResult(created);
    device->SetCooperativeLevel(nullptr, 2);
    cPXSoundCaps caps;
    if (device->GetCaps(caps) != kPXSoundOk)
    {
        device->Release();
        return kSoundEngineFailed;
    }
    gSoundEngine.emulatedDriver = caps.emulated ? 1 : 0;
    // 300 buffers become 255; without the bound, the cast to a byte would leave 44.
    const Uint32 hardware = std::min(caps.maxHw3DAll, kSndMaxHardwareVoicesByte);
    config.mostHardwareVoices = static_cast<Uint8>(hardware);
    // Four speakers need at least five hardware voices, in step with SndApplyConfig, which turns
    // per-speaker buffers off at four or fewer.
    config.mostSpeakers = hardware >= 5 ? 4 : 2;
    if (hardware > 0)
    {
        config.supportedClassCount = 3;
        config.supportedClasses[1] = 145;
        config.supportedClasses[2] = 146;
    }
    cPXSoundBufferDesc desc;
    desc.flags = kPXSoundBufferPrimary | kPXSoundBufferCtrl3D;
    cPXSoundBuffer* primary = nullptr;
    // EAX counts as available only if a primary 3D buffer can be created, whatever the caps say.
    // Failing to create one does not fail the probe.
    if (device->CreateBuffer(desc, &primary) == kPXSoundOk && primary)
    {
        config.eaxAvailable = caps.eax ? 1 : 0;
        primary->Release();
    }
    config.useEAX = config.eaxAvailable;
    device->Release();
    return kSoundEngineOK;
}

// The settable words of a stopped engine, brought inside what the machine allows.
void SndApplyConfig(SoundEngineState& engine)
{
    // The order of the steps matters. Voice counts are settled before classes, since a hardware
    // class is dropped when no hardware voice is left, and the engine's own copies are taken at
    // the end, from the final values.
    SndEngineConfig& config = engine.config;
    // Per-speaker buffers are settled first, so that the speaker rule below sees the final say.
    if (config.mostHardwareVoices <= 4)
        config.perSpeakerBuffers = 0;
    config.speakers = SndBound(config.speakers, config.fewestSpeakers, config.mostSpeakers);
    // A request for 4 speakers without per-speaker buffers ends as 2, even where mostSpeakers is
    // 4.
    if (!config.perSpeakerBuffers && config.speakers >= 3)
        config.speakers = 2;
    config.outputRate = SndBound(config.outputRate, config.lowestRate, config.highestRate);
    config.softwareVoices = std::min(config.softwareVoices, config.mostSoftwareVoices);
    config.hardwareVoices = std::min(config.hardwareVoices, config.mostHardwareVoices);
    config.streamRecordCount = std::min<Uint8>(config.streamRecordCount, 32);
    if (!config.eaxAvailable)
        config.useEAX = 0;

    Uint16 voices = static_cast<Uint16>(config.softwareVoices + config.hardwareVoices);
    // The excess comes off the hardware voices: 128 software and 200 hardware voices make 328, so
    // 72 are taken away and 128 hardware voices remain.
    if (voices > kSndMaxVoices)
    {
        config.hardwareVoices =
            static_cast<Uint8>(config.hardwareVoices - (voices - kSndMaxVoices));
        voices = kSndMaxVoices;
    }

    config.classCount = std::min(config.classCount, kSndMaxClassEntries);
    // Drops empty classes, and hardware ones without voices, and closes the gaps: {36, 0, 36}
    // becomes {36, 36} with a count of 2. Each removal shortens the list, so starting over at 0
    // still comes to an end.
    for (Uint8 i = 0; i < config.classCount;)
    {
        if (config.hardwareVoices == 0 && (config.classes[i] & kSndClassHardware))
            config.classes[i] = 0;
        if (config.classes[i] != 0)
        {
            ++i;
            continue;
        }
        std::copy(config.classes + i + 1, config.classes + config.classCount, config.classes + i);
        config.classes[--config.classCount] = 0;
        i = 0;
    }
    // Worked out again from the classes that are left, so a dropped class leaves no flag behind.
    // pollHardware later decides whether SndStartOutput allocates the hardware map.
    engine.hasHardwareClass = engine.pollHardware = engine.hardwareStreaming = 0;
    for (Uint8 i = 0; i < config.classCount; ++i)
    {
        const Uint16 voiceClass = config.classes[i];
        if (!(voiceClass & kSndClassHardware))
            continue;
        engine.hasHardwareClass = 1;
        if (voiceClass & kSndClassStatic)
            engine.pollHardware = 1;
        if (voiceClass & kSndClassStreaming)
            engine.hardwareStreaming = 1;
    }
    // Hardware voices that no class can use are given up here, before voiceCount is taken below.
    if (!engine.hasHardwareClass)
        config.hardwareVoices = 0;

    config.sleepMs = SndBound<Uint8>(config.sleepMs, 1, 200);
    engine.cpuFlags = SoundEngineReadCPUFlags();
    // The setting and the processor flag are cleared together, so that config and cpuFlags agree.
    // The 3DNow flag is left alone.
    if (!config.allowSSE || !(engine.cpuFlags & kSndCPUSSE))
    {
        config.allowSSE = 0;
        engine.cpuFlags &= static_cast<Uint8>(~kSndCPUSSE);
    }

    engine.softwareVoices = config.softwareVoices;
    // A voiceCount other than 0 also tells SoundEngineInit that a configuration has been applied.
    engine.voiceCount = static_cast<Sint16>(config.softwareVoices + config.hardwareVoices);
    engine.bankSlotCount = config.bankSlotCount;
}

// Gives std::atexit the void function it needs. After a normal shutdown it does nothing, because
// the engine is no longer initialised.
void SndShutdownAtExit()
{
    SoundEngineShutdown();
}

// Everything of the output that lives in the engine's block, then the output itself.
Sint32 SndStartOutput(SoundEngineState& engine)
{
    // Shutdown leaves this flag set, so starting the engine again does not register the handler
    // twice.
    if (!engine.exitRegistered)
    {
        engine.exitRegistered = 1;
        std::atexit(SndShutdownAtExit);
    }
    if (engine.pollHardware)
    {
        void* map = SoundEngineAlloc(kSndHardwareSampleCount * sizeof(SndHardwareSampleLink));
        if (!map)
            return kSoundEngineNoFreeEntry;
        engine.hardwareMap = new (map) SndHardwareSampleLink[kSndHardwareSampleCount];
    }
    if (!engine.voiceOutput)
        engine.voiceOutput = &cSndVoiceOutput::Get();
    return engine.voiceOutput->StartOutput();
}

void SndStopOutput(SoundEngineState& engine, bool outputStarted)
{
    if (outputStarted && engine.voiceOutput)
        engine.voiceOutput->StopOutput();
    SoundEngineFree(engine.hardwareMap);
    engine.hardwareMap = nullptr;
}

void SndFreeTables(SoundEngineState& engine)
{
    // Freeing and clearing happen under one hold of the lock, so another holder never finds a
    // pointer to a freed table.
    cPXCriticalSectionLock hold(engine.lock);
    SoundEngineFree(engine.voices);
    SoundEngineFree(engine.bankSlots);
    engine.voices = nullptr;
    engine.bankSlots = nullptr;
}

void SndFillChannelAngles(SoundEngineState& engine)
{
    const SndEngineConfig& config = engine.config;
    Uint16(&angles)[kSndMaxChannels + 1][kSndMaxChannels] = engine.channelAngles;
    // Rows are chosen by channel count and columns by channel. Entries not set below, such as row
    // 1, stay 0.
    std::fill(&angles[0][0], &angles[0][0] + sizeof(angles) / sizeof(Uint16), Uint16{0});
    if (config.speakers == 2)
        angles[2][0] = 49152, angles[2][1] = 16384;
    else
        angles[2][0] = 57344, angles[2][1] = 8192;
    // Takes entries 10, 8 and 9 of the speaker angles, which by default gives 54613, 10922 and
    // 32768.
    angles[3][0] = config.speakerAngles[8 + 2];
    angles[3][1] = config.speakerAngles[8 + 0];
    angles[3][2] = config.speakerAngles[8 + 1];
    angles[4][0] = 57344, angles[4][1] = 8192, angles[4][2] = 40960, angles[4][3] = 24576;
}

} // namespace

Sint32 SoundEngineDeviceResult(Uint32 platformResult)
{
    switch (platformResult)
    {
        case kPXSoundOk:
            return kSoundEngineOK;
        case kPXSoundErrBusy:
            return kSoundEngineBusy;
        case kPXSoundErrNoDriver:
            return kSoundEngineNotInitialised;
        default:
            return kSoundEngineFailed;
    }
}

Uint8 SoundEngineReadCPUFlags()
{
    Uint8 flags = 1;
    if (!PXIsCPUIDSupported())
        return flags;
    if (PXGetCPUFeatures() & kSndSSEBit)
        flags |= kSndCPUSSE;
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 0x80000000 answers the highest extended leaf in eax, so it is asked first; the 3DNow
    // bit means something only if leaf 0x80000001 exists.
    if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) && eax >= 0x80000001u &&
        __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (edx & kSnd3DNowBit))
        flags |= kSndCPU3DNow;
#endif
    return flags;
}

Sint32 SoundEngineGetConfig(SndEngineConfig* out)
{
    SoundEngineState& engine = gSoundEngine;
    cPXCriticalSectionLock hold(engine.lock);
    if (!engine.probed)
    {
        // Set whatever the probe's outcome, so a failed probe is not repeated and later calls
        // answer the same stored result.
        engine.probed = 1;
        SndFillDefaults(engine.config);
        engine.probeResult = SndProbeDevice(engine.config);
        SndCopySettable(engine.backup, engine.config);
    }
    if (out)
        *out = engine.config;
    return engine.probeResult;
}

Sint32 SoundEngineSetConfig(const SndEngineConfig* in)
{
    if (!in)
        return kSoundEngineBadArgument;
    SoundEngineState& engine = gSoundEngine;
    cPXCriticalSectionLock hold(engine.lock);
    // The clamps need the machine part.
    SoundEngineGetConfig(nullptr);
    // Overwrites the settable words even on a running engine; the branch below then puts them back
    // from backup. Asking a running engine for 64 software voices and quality 40 leaves the voices
    // as they were and sets the quality to 40.
    SndCopySettable(engine.config, *in);
    std::copy(std::begin(in->callerWords), std::end(in->callerWords), engine.config.callerWords);
    // The mixer reads the resampler quality from the record as it is, running or not.
    if (engine.initialised)
    {
        const Uint8 quality = engine.config.resamplerQuality;
        SndCopySettable(engine.config, engine.backup);
        engine.config.resamplerQuality = quality;
    }
    else
    {
        SndApplyConfig(engine);
    }
    // Keeps the values after clamping, so that a later call on a running engine restores what is
    // really in use.
    SndCopySettable(engine.backup, engine.config);
    return kSoundEngineOK;
}

Sint32 SoundEngineInit(void* block, Uint32 size)
{
    SoundEngineState& engine = gSoundEngine;
    // A second start leaves the engine on its first block and does not look at the arguments.
    if (engine.initialised)
        return kSoundEngineOK;
    if (!block)
        return kSoundEngineBadArgument;
    SoundEngineZero(block, size);
    SoundEngineHeapLayOver(block, size);
    // Zero means that no configuration has given the engine voices yet. The defaults then go
    // through SoundEngineSetConfig, which clamps them and sets the voiceCount and bankSlotCount
    // that size the tables below.
    if (engine.voiceCount == 0)
    {
        SndEngineConfig own;
        const Sint32 probed = SoundEngineGetConfig(&own);
        if (probed < 0)
        {
            engine.heap = nullptr;
            return probed;
        }
        SoundEngineSetConfig(&own);
    }
    SoundEngineSeedRandom(engine.config.randomSeed);
    {
        cPXCriticalSectionLock hold(engine.lock);
        const Sint32 voices = std::max<Sint32>(engine.voiceCount, 0);
        void* voiceTable = SoundEngineAlloc(static_cast<Uint32>(voices * sizeof(SndVoice)));
        void* slotTable =
            SoundEngineAlloc(static_cast<Uint32>(engine.bankSlotCount * sizeof(SndBankSlot)));
        // If one table was allocated it needs no free, because dropping the heap gives up the
        // whole block.
        if (!voiceTable || !slotTable)
        {
            engine.heap = nullptr;
            return kSoundEngineNoFreeEntry;
        }
        engine.voices = new (voiceTable) SndVoice[voices];
        engine.bankSlots = new (slotTable) SndBankSlot[engine.bankSlotCount];
    }
    // gSoundEngine outlives a run, so what the last run left is reset here, before the output
    // starts.
    engine.engineTime = 0;
    engine.masterVolume = 127;
    engine.tickCallbackCount = 0;
    engine.tickNesting = 0;
    engine.lastPlayGroup = 0;
    engine.bankHook = nullptr;
    std::fill(std::begin(engine.hardwareSamples), std::end(engine.hardwareSamples),
              SndHardwareSample{});
    const Sint32 started = SndStartOutput(engine);
    if (started < 0)
    {
        // The heap pointer is cleared last, because these two calls still free blocks of that
        // heap.
        SndStopOutput(engine, true);
        SndFreeTables(engine);
        engine.heap = nullptr;
        return started;
    }
    // The mixer thread already runs: what its passes read is set under the lock.
    cPXCriticalSectionLock hold(engine.lock);
    engine.initialised = 1;
    // The mixer built its panning table when the output opened, for the speakers it got.
    SndFillChannelAngles(engine);
    return kSoundEngineOK;
}

Sint32 SoundEngineShutdown()
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotRunning;
    SoundEngineSetEnvironment(0, 0, kSndEnvironmentOff, -1, -1);
    // The hooks run while initialised is still set, before the voices are stopped and without this
    // function holding the lock.
    for (tSoundEngineHook hook : engine.shutdownHooks)
    {
        if (hook)
            hook();
    }
    {
        cPXCriticalSectionLock hold(engine.lock);
        for (Sint32 i = 0; i < engine.voiceCount; ++i)
        {
            // The state is read afresh for each index, so a voice that an earlier stop has already
            // ended is passed over.
            if (engine.voices[i].state == kSndVoicePlaying && engine.voices[i].handle >= 0)
                SoundEngineStopVoice(engine.voices[i].handle);
        }
    }
    if (engine.bankHook)
        engine.bankHook(-1);
    SndStopOutput(engine, true);
    SndFreeTables(engine);
    // Has to be read before the heap pointer is cleared. It is the peak, so the frees above do not
    // lower it.
    const Sint32 peak = SoundEngineGetHeapUsage();
    engine.initialised = 0;
    engine.heap = nullptr;
    return peak;
}

Sint32 SoundEngineIsInitialised()
{
    return gSoundEngine.initialised ? 1 : 0;
}

void SoundEngineLock()
{
    gSoundEngine.lock.Lock();
}

void SoundEngineUnlock()
{
    gSoundEngine.lock.Unlock();
}

Sint32 SoundEngineSetMasterVolume(Uint8 volume)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    engine.masterVolume = std::min<Uint8>(volume, 127);
    for (Sint32 i = 0; i < engine.voiceCount; ++i)
    {
        const SndVoice& voice = engine.voices[i];
        // Voices other than the first of a set are skipped, so each playing set is handled once.
        if (voice.state != kSndVoicePlaying || voice.firstVoice != kSndFirstVoice ||
            voice.handle < 0)
            continue;
        SoundEngineComputeVolume(i);
        if (engine.voiceOutput)
            engine.voiceOutput->ApplyVolume(i);
    }
    return kSoundEngineOK;
}

// The caller normally holds the lock already; taking it again costs nothing and keeps the list
// whole for one that does not.
Sint32 SoundEngineAddTickCallback(tSoundEngineTickCallback callback)
{
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    if (!gSoundEngine.initialised)
        return kSoundEngineNotInitialised;
    if (gSoundEngine.tickCallbackCount >= kSoundEngineTickCallbackCapacity)
        return kSoundEngineNoFreeEntry;
    // Duplicates are accepted: a callback added twice takes two entries, and one removal takes out
    // just the first.
    gSoundEngine.tickCallbacks[gSoundEngine.tickCallbackCount++] = callback;
    return kSoundEngineOK;
}

Sint32 SoundEngineRemoveTickCallback(tSoundEngineTickCallback callback)
{
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    if (!gSoundEngine.initialised)
        return kSoundEngineNotInitialised;
    tSoundEngineTickCallback* const list = gSoundEngine.tickCallbacks;
    const Uint8 count = gSoundEngine.tickCallbackCount;
    for (Uint8 i = 0; i < count; ++i)
    {
        if (list[i] != callback)
            continue;
        // Removing B from A, B, C, D gives A, C, D, and the entry left over at the end is cleared.
        for (Uint8 later = i + 1; later < count; ++later)
            list[later - 1] = list[later];
        list[count - 1] = nullptr;
        gSoundEngine.tickCallbackCount = count - 1;
        break;
    }
    // Also the answer when the callback was not in the list.
    return kSoundEngineOK;
}
