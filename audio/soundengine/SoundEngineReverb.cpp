#include "audio/soundengine/SoundEngineReverb.h"

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineMixer.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "audio/soundengine/cISndVoiceOutput.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr Uint8 kSndReverbOff = 0;
constexpr Uint8 kSndReverbSimple = 2;
constexpr Sint32 kSndReverbIdleBlocks = 3000;
constexpr Uint32 kSndReverbGroups = 3;
constexpr Uint32 kSndReverbGroupLines = 6;
constexpr Uint8 kSndDescriptionSimple = 0;

struct SndEnvironmentRecord
{
    Sint32 number = 0;
    Uint8 send = 0;
    std::intptr_t p1 = 0;
    std::intptr_t p2 = 0;
};

// A damped all-pass: a delay line whose written value is low-passed and scaled by the decay.
struct SndReverbLine
{
    Sint32 at = 0;
    Sint32 length = 0;
    float* buffer = nullptr;
    float a = 0.0f;
    float minusA = 0.0f;
    float state = 0.0f;
    float damped = 0.0f;   // f k
    float undamped = 0.0f; // (1 - f) k
};

struct SndReverbState
{
    SndEnvironmentRecord software;
    SndEnvironmentRecord hardware;
    float* buffers = nullptr; // A then B, a block each
    SndReverbLine lines[kSndReverbGroups][kSndReverbGroupLines] = {};
    Uint8 lineCount[kSndReverbGroups] = {};
};

SndReverbState gSndReverb;

// The built-in room: four lines in series on the bus, decay 250.
constexpr Uint8 kSndBuiltInRoom[] = {'F', 'X', kSndDescriptionSimple, 0, 4, 0, 0, 250,
                                     0,   100, 64,                     0, 0, 70, 64, 95,
                                     0,   49,  76,                     0, 0, 34, 76, 95};

bool SndIsPrime(Sint64 n)
{
    if (n < 2)
        return false;
    for (Sint64 d = 2; d * d <= n; ++d)
    {
        if (n % d == 0)
            return false;
    }
    return true;
}

Sint32 SndFirstPrimeFrom(Sint64 n)
{
    while (!SndIsPrime(n))
        ++n;
    return static_cast<Sint32>(n);
}

void SndReverbOff()
{
    SndReverbState& reverb = gSndReverb;
    for (auto& group : reverb.lines)
    {
        for (SndReverbLine& line : group)
        {
            SoundEngineFree(line.buffer);
            line = SndReverbLine{};
        }
    }
    std::fill(std::begin(reverb.lineCount), std::end(reverb.lineCount), Uint8{0});
    SoundEngineFree(reverb.buffers);
    reverb.buffers = nullptr;
    gSndMixer.reverbMode = kSndReverbOff;
}

// Builds the simple reverb of the description; false leaves it off.
bool SndBuildSimple(const Uint8* description)
{
    SndReverbState& reverb = gSndReverb;
    const Uint16 rate = gSndMixer.rate;
    for (Uint32 g = 0; g < kSndReverbGroups; ++g)
    {
        if (description[4 + g] > kSndReverbGroupLines)
            return false;
    }
    const float k = (description[7] + 100) / 350.0f;
    const Uint8* at = description + 8;
    for (Uint32 g = 0; g < kSndReverbGroups; ++g)
    {
        for (Uint32 i = 0; i < description[4 + g]; ++i, at += 4)
        {
            const Sint64 delay = (at[0] << 8) | at[1];
            const Sint32 length = SndFirstPrimeFrom(std::max<Sint64>(3, delay * rate / 1000));
            void* buffer = SoundEngineAlloc(static_cast<Uint32>(length * sizeof(float)));
            if (!buffer)
                return false;
            SoundEngineZero(buffer, static_cast<Uint32>(length * sizeof(float)));
            SndReverbLine& line = reverb.lines[g][i];
            const float a = static_cast<Sint8>(at[2]) / 127.0f;
            const float f = static_cast<Sint8>(at[3]) / 127.0f;
            line.buffer = static_cast<float*>(buffer);
            line.length = length;
            line.a = a;
            line.minusA = -a;
            line.damped = f * k;
            line.undamped = (1.0f - f) * k;
            reverb.lineCount[g] = static_cast<Uint8>(i + 1);
        }
    }
    return true;
}

void SndApplySoftware()
{
    SndReverbOff();
    const SndEnvironmentRecord& record = gSndReverb.software;
    if (record.number == kSndEnvironmentOff || !gSndMixer.memory)
        return;
    const Uint8* description = kSndBuiltInRoom;
    if (record.number == kSndEnvironmentCustom)
    {
        // Tuning data may pick the custom room without giving one.
        if (record.p1 == 0)
            return;
        description = reinterpret_cast<const Uint8*>(record.p1);
    }
    if (description[2] != kSndDescriptionSimple)
        return; // the graph rooms ship with no data of this program
    void* buffers = SoundEngineAlloc(2 * kSndMixBlock * sizeof(float));
    if (!buffers)
        return;
    SoundEngineZero(buffers, 2 * kSndMixBlock * sizeof(float));
    gSndReverb.buffers = static_cast<float*>(buffers);
    if (!SndBuildSimple(description))
    {
        SndReverbOff();
        return;
    }
    std::fill(gSndMixer.reverbBus, gSndMixer.reverbBus + kSndMixBlock, 0.0f);
    gSndMixer.reverbMode = kSndReverbSimple;
}

void SndRunLine(SndReverbLine& line, const float* in, float* out, Sint32 count)
{
    for (Sint32 i = 0; i < count; ++i)
    {
        const float x = in[i];
        const float y = line.minusA * x + line.buffer[line.at];
        line.state = line.damped * line.state + line.undamped * (line.a * y + x + 1e-30f);
        line.buffer[line.at] = line.state;
        if (++line.at >= line.length)
            line.at = 0;
        out[i] = y;
    }
}

void SndRunGroup(Uint32 group, const float* in, float* out, Sint32 count)
{
    for (Uint32 i = 0; i < gSndReverb.lineCount[group]; ++i)
    {
        SndRunLine(gSndReverb.lines[group][i], in, out, count);
        in = out;
    }
}

void SndReapplySends()
{
    SoundEngineState& engine = gSoundEngine;
    for (Sint32 i = 0; i < engine.voiceCount; ++i)
    {
        const SndVoice& voice = engine.voices[i];
        if (voice.state != kSndVoicePlaying || voice.firstVoice != kSndFirstVoice ||
            voice.handle < 0)
            continue;
        SoundEngineComputeSend(i);
        if (engine.voiceOutput)
            engine.voiceOutput->ApplySend(i);
    }
}

bool SndSelectsSoftware(Uint32 selector)
{
    return (selector & 0x1F8) == 0 || (selector & kSndEnvironmentSoftware);
}

bool SndSelectsHardware(Uint32 selector)
{
    return (selector & 0x1F8) == 0 ||
           (selector & (kSndEnvironmentHardware | kSndEnvironmentHardwareToo));
}

} // namespace

Sint32 SoundEngineSetEnvironment(Uint32 selector, Sint32 level, Sint32 environment,
                                 std::intptr_t p1, std::intptr_t p2)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    if ((selector & 7) != 0)
        return kSoundEngineOK;
    {
        cPXCriticalSectionLock hold(engine.lock);
        if (SndSelectsSoftware(selector))
        {
            gSndReverb.software.number = environment;
            gSndReverb.software.p1 = p1;
            gSndReverb.software.p2 = p2;
            SndApplySoftware();
        }
        // The sound layer has no property sets, so the hardware reverb cannot be reached: its
        // record is kept and hardware voices play dry.
        if (SndSelectsHardware(selector))
        {
            gSndReverb.hardware.number = environment;
            gSndReverb.hardware.p1 = p1;
            gSndReverb.hardware.p2 = p2;
        }
    }
    return SoundEngineSetEnvironmentSend(selector, environment != kSndEnvironmentOff ? level : 0);
}

Sint32 SoundEngineSetEnvironmentSend(Uint32 selector, Sint32 level)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    const Uint8 send = static_cast<Uint8>(std::clamp(level, 0, 127));
    if (SndSelectsSoftware(selector))
        gSndReverb.software.send = engine.environmentSend[0] = send;
    if (SndSelectsHardware(selector))
        gSndReverb.hardware.send = engine.environmentSend[1] = send;
    SndReapplySends();
    return kSoundEngineOK;
}

void SoundEngineReverbProcess(float* const* buses, Uint8 speakers, Sint32 count)
{
    SndMixerState& mixer = gSndMixer;
    if (mixer.reverbMode == kSndReverbOff)
        return;
    float* bus = mixer.reverbBus;
    if (mixer.reverbIdle < kSndReverbIdleBlocks)
    {
        ++mixer.reverbIdle;
        float* a = gSndReverb.buffers;
        float* b = gSndReverb.buffers + kSndMixBlock;
        SndRunGroup(0, bus, bus, count);
        SndRunGroup(1, bus, a, count);
        SndRunGroup(2, bus, b, count);
        for (Uint8 s = 0; s < speakers; ++s)
        {
            // Each side takes the buffer its group filled.
            const float* from = bus;
            if ((s & 1) && gSndReverb.lineCount[2])
                from = b;
            else if (!(s & 1) && gSndReverb.lineCount[1])
                from = a;
            for (Sint32 i = 0; i < count; ++i)
                buses[s][i] += from[i];
        }
    }
    std::fill(bus, bus + count, 0.0f);
}

void SoundEngineReverbRelease()
{
    SndReverbOff();
}

Sint32 SoundEngineReverbLineLengths(Uint32 group, Sint32* lengths, Sint32 capacity)
{
    if (group >= kSndReverbGroups)
        return 0;
    const Sint32 count = gSndReverb.lineCount[group];
    for (Sint32 i = 0; i < count && i < capacity; ++i)
        lengths[i] = gSndReverb.lines[group][i].length;
    return count;
}
