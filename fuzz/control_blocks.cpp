// Attaches arbitrary bytes as a control bank and loads the rest as a control block of a running
// sound engine, then starts, updates and stops its events, sets its globals, runs ticks and mixes
// a few blocks. Nothing may be read outside the bytes given, and detaching must leave no voice
// playing and no block of the engine's heap behind.
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineControl.h"
#include "audio/soundengine/SoundEngineMixer.h"
#include "audio/soundengine/SoundEngineOutput.h"
#include "audio/soundengine/SoundEngineTick.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

void _CheckControl(bool condition)
{
    if (!condition)
        std::abort();
}

// One engine for the whole run; the mixer thread is stopped so that the run mixes by itself.
Uint32 _StartControlEngine()
{
    static std::vector<Uint8> block(400000);
    static const Uint32 baseline = []
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        SndEngineConfig config{};
        SoundEngineGetConfig(&config);
        config.softwareVoices = 8;
        SoundEngineSetConfig(&config);
        _CheckControl(SoundEngineInit(block.data(), static_cast<Uint32>(block.size())) == 0);
        SoundEngineStopMixerThread();
        return SoundEngineHeapBlockCount();
    }();
    return baseline;
}

void _MixControlBlocks()
{
    static Sint16 frames[kSndMaxSpeakers * kSndMixBlock * 2];
    Sint16* outputs[kSndMaxSpeakers] = {};
    for (Uint8 s = 0; s < kSndMaxSpeakers; ++s)
        outputs[s] = frames + s * kSndMixBlock * 2;
    SoundEngineMix(outputs, kSndMixBlock);
}

} // namespace

// The first two bytes give the bank's length; the block follows the bank.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Uint32 baseline = _StartControlEngine();
    if (size < 2)
        return 0;
    const size_t bankLength = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
    // Copies of exactly the lengths given, so that the sanitiser sees any read past them.
    std::vector<Uint8> bank(data + 2, data + 2 + bankLength);
    std::vector<Uint8> block(data + 2 + bankLength, data + size);
    SoundEngineLock();
    if (SoundEngineAttachControlBank(bank.data(), static_cast<Uint32>(bank.size())) == 0)
    {
        const Sint32 slot = SoundEngineLoadControlBlock(
            block.data(), static_cast<Uint32>(block.size()), "fuzz", 0, nullptr);
        for (Sint32 event = 0; event < 4; ++event)
        {
            const Sint32 args[4] = {event, 1, 32767, 16384};
            const Sint32 n = SoundEngineStartEvent(args, 4);
            SoundEngineSetGlobalParam(event, 90);
            for (int tick = 0; tick < 4; ++tick)
                SoundEngineTick();
            _MixControlBlocks();
            const Sint32 again[3] = {event, 2, -5};
            SoundEngineUpdateEvent(n, again, 3);
            SoundEngineTick();
            SoundEngineStopEvent(n, args, 1);
        }
        if (slot >= 0)
            _CheckControl(SoundEngineUnloadControlBlock(slot) == 0);
        _CheckControl(SoundEngineDetachControlBank() == 0);
    }
    SoundEngineUnlock();
    for (Sint32 i = 0; i < gSoundEngine.voiceCount; ++i)
        _CheckControl(gSoundEngine.voices[i].state != kSndVoicePlaying);
    _CheckControl(SoundEngineHeapBlockCount() == baseline);
    return 0;
}
