// Registers arbitrary bytes as a sample bank of a running sound engine, plays every sound with a
// few requests, mixes a few blocks of it, runs ticks and unloads it. Nothing may be read outside
// the bank, and unloading must leave no voice playing and no block of the engine's heap behind.
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineBank.h"
#include "audio/soundengine/SoundEngineMixer.h"
#include "audio/soundengine/SoundEngineOutput.h"
#include "audio/soundengine/SoundEngineTick.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "audio/soundengine/cSndVoiceOutput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

void _CheckBank(bool condition)
{
    if (!condition)
        std::abort();
}

// The engine's own output, checking every volume it is handed. The mixer thread is stopped, so
// the blocks below are mixed by the run itself.
class cBankFuzzOutput : public cSndVoiceOutput
{
public:
    void ApplyVolume(Sint32 voiceIndex) override
    {
        _CheckBank(gSoundEngine.voices[voiceIndex].volume <= 127);
        cSndVoiceOutput::ApplyVolume(voiceIndex);
    }
};

// A few blocks of every playing software voice, so that decoders and stages read the bank.
void _MixBlocks()
{
    static Sint16 frames[kSndMaxSpeakers * kSndMixBlock * 2];
    SoundEngineLock();
    for (int block = 0; block < 3; ++block)
    {
        Sint16* outputs[kSndMaxSpeakers] = {};
        for (Uint8 s = 0; s < kSndMaxSpeakers; ++s)
            outputs[s] = frames + s * kSndMixBlock * 2;
        SoundEngineMix(outputs, kSndMixBlock);
    }
    SoundEngineUnlock();
}

// One engine for the whole run, with software and static hardware classes.
Uint32 _StartEngine()
{
    static cBankFuzzOutput output;
    static std::vector<Uint8> block(200000);
    static const Uint32 baseline = []
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        gSoundEngine.voiceOutput = &output;
        SndEngineConfig config{};
        SoundEngineGetConfig(&config);
        config.softwareVoices = 8;
        config.hardwareVoices = 4;
        config.classCount = 2;
        config.classes[0] = 145;
        config.classes[1] = 36;
        SoundEngineSetConfig(&config);
        _CheckBank(SoundEngineInit(block.data(), static_cast<Uint32>(block.size())) == 0);
        SoundEngineStopMixerThread();
        return SoundEngineHeapBlockCount();
    }();
    return baseline;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Uint32 baseline = _StartEngine();
    if (size < 20)
        return 0;
    // The control block that carries a bank checks its sizes against what it read.
    std::vector<Uint8> bank(data, data + size);
    Uint32 first = 0, second = 0;
    std::memcpy(&first, bank.data() + 8, 4);
    std::memcpy(&second, bank.data() + 12, 4);
    if (static_cast<Uint64>(first) + second > size)
    {
        first = static_cast<Uint32>(size);
        second = 0;
        std::memcpy(bank.data() + 8, &first, 4);
        std::memcpy(bank.data() + 12, &second, 4);
    }
    Sint32 slot = -1;
    if (SoundEngineLoadBank(&slot, bank.data()) < 0)
        return 0;
    Uint16 sounds = 0;
    std::memcpy(&sounds, bank.data() + 6, 2);
    for (Sint32 sound = 0; sound < sounds && sound < 64; ++sound)
    {
        for (const Uint8 note : {Uint8(0), Uint8(60), Uint8(127)})
        {
            SndPlayRequest request;
            request.note = note;
            request.velocity = static_cast<Uint8>(127 - note);
            const Sint32 handle = SoundEnginePlaySound(slot, sound, &request);
            if (handle >= 0)
                SoundEngineGetRemainingTime(handle);
        }
        _MixBlocks();
        for (int tick = 0; tick < 8; ++tick)
            SoundEngineTick();
    }
    _CheckBank(SoundEngineUnloadBank(slot) == 0);
    for (Sint32 i = 0; i < gSoundEngine.voiceCount; ++i)
        _CheckBank(gSoundEngine.voices[i].state != kSndVoicePlaying);
    // Waiting voices end with their partner: none is left once every set stopped.
    _CheckBank(SoundEngineHeapBlockCount() == baseline);
    return 0;
}
