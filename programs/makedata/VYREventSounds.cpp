/*
 * Makes an event table and a sound bank for a synthesised engine hum, and proves the pair by
 * playing it through the real sound engine. The table sends the start and stop of a channel and
 * the value of a level group to modules inside the bank, where a small network turns the level
 * into volume and pitch. The check loads both, starts the sound, moves the level and stops it
 * again, with a voice output that counts calls instead of playing. Table and bank must be made
 * with the same bank identifier, or the table's triggers point at another bank.
 */
#include "programs/makedata/VYREventSounds.h"

#include "audio/soundengine/SoundBankWriter.h"
#include "audio/soundengine/SoundControlWriter.h"
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineControl.h"
#include "audio/soundengine/SoundEngineState.h"
#include "audio/soundengine/SoundEngineTick.h"
#include "audio/soundengine/cISndVoiceOutput.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace SoundControl;

namespace
{

constexpr Uint16 kHumEvent = 1;
// The ids by which the event table reaches into the bank: the table names its targets with them,
// and the bank creates its start, stop and speed modules under the same numbers.
constexpr Uint32 kStartTrigger = 1000;
constexpr Uint32 kStopHolder = 1001;
constexpr Uint32 kSpeedHolder = 301;
constexpr Uint32 kHumRate = 22050;
// The group levels arrive as 0..127.
constexpr Sint32 kGroupTop = 127;
// The hum's volume (of 32767) at rest and what each step of the speed adds to it, and the
// pitch factor (of 4096) each step adds.
constexpr Sint32 kIdleVolume = 14000;
// At the top level of 127 the volume is 14000 + 127 * 140 = 31780, still below 32767. A larger
// step or resting value has to keep that sum in range.
constexpr Sint32 kVolumeStep = 140;
// At level 127 the factor is 4096 + 127 * 20 = 6636, about 1.62 times the resting pitch.
constexpr Sint32 kPitchStep = 20;
constexpr Uint32 kEventPoolBytes = 200000;

// Gives one second of 16-bit samples, two bytes for each. As hertz is a whole number, every
// harmonic completes whole periods within the second, so the end meets the start without a jump
// when the sound repeats.
std::vector<Uint8> HumSamples(Uint32 hertz)
{
    // A fundamental with falling harmonics, which a plain sine would not sound like an engine.
    constexpr double kHarmonics[] = {1.0, 0.55, 0.35, 0.2, 0.12};
    std::vector<Uint8> bytes(kHumRate * 2);
    for (Uint32 i = 0; i < kHumRate; ++i)
    {
        double value = 0.0;
        for (size_t h = 0; h < std::size(kHarmonics); ++h)
            value += kHarmonics[h] * std::sin(2.0 * M_PI * double(hertz * (h + 1)) * i / kHumRate);
        // The harmonic weights add up to 2.22, so the division holds the peak at 20000 or less,
        // within a Sint16. Changing the weights means changing this divisor too.
        const Sint16 sample = static_cast<Sint16>(std::lround(value * 20000.0 / 2.22));
        std::memcpy(bytes.data() + 2 * i, &sample, 2);
    }
    return bytes;
}

// Hears nothing: it only counts what the engine asks of a device.
class cCountingVoiceOutput final : public cISndVoiceOutput
{
public:
    Sint32 StartOutput() override { return kSoundEngineOK; }
    void StopOutput() override {}
    Uint32 CreateHardwareSample(Uint32) override { return 0; }
    void ReleaseHardwareSample(Uint32) override {}
    Sint32 Start(Sint32, const SndOutputStart&) override
    {
        ++starts;
        return kSoundEngineOK;
    }
    void Release(Sint32) override { ++releases; }
    void ApplyRate(Sint32) override { ++rates; }
    void ApplyVolume(Sint32) override { ++volumes; }
    void ApplySpeed(Sint32) override {}
    void ApplyPosition(Sint32) override {}
    void ApplySend(Sint32) override {}
    void SetLowPass(Sint32, Uint16) override {}
    void SetHighPass(Sint32, Uint16) override {}
    Sint32 GetPlayPosition(Sint32) override { return -1; }

    // The check compares starts and releases as exact totals, but volumes and rates only as before
    // and after values, because the engine may apply those more than once.
    Uint32 starts = 0, releases = 0, rates = 0, volumes = 0;
};

// The engine's device probe runs on SDL's silent driver while the builder looks; the caller's
// choice comes back after.
class cSilentAudioDriver
{
public:
    cSilentAudioDriver()
    {
        // The value is copied into a string because the setenv below may invalidate the pointer
        // from getenv. An empty optional means the variable was not set at all, which the
        // destructor restores by unsetting it.
        if (const char* given = std::getenv("SDL_AUDIODRIVER"))
            mGiven = given;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~cSilentAudioDriver()
    {
        if (mGiven)
            setenv("SDL_AUDIODRIVER", mGiven->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::optional<std::string> mGiven;
};

// Runs the sound through one life in a fixed order: attach the table, load the bank, start, change
// the level, stop. It leaves the bank attached on failure and success alike; the caller detaches
// it and shuts the engine down.
bool CheckStarted(const std::vector<Uint8>& table, std::vector<Uint8>& bank,
                  cCountingVoiceOutput& output, std::string& why)
{
    const auto refuse = [&why](const std::string& text)
    {
        why = text;
        return false;
    };
    if (SoundEngineAttachControlBank(table.data(), static_cast<Uint32>(table.size())) != 0)
        return refuse("the engine refuses the event table");
    // The callback hands back the block it was given, so the bank stays in the caller's buffer,
    // which must outlive the engine's use of it.
    const Sint32 slot =
        SoundEngineLoadControlBlock(bank.data(), static_cast<Uint32>(bank.size()), "bank", 0,
                                    [](void* block, Uint32, Uint32) { return block; });
    if (slot < 0)
        return refuse("the engine refuses the event bank (" + std::to_string(slot) + ")");
    // The sound runs on the engine's tick, as it does on the mixer thread in the game.
    const Sint32 channel[1] = {0};
    const Sint32 instance = SoundEngineStartEvent(channel, 1);
    SoundEngineTick();
    if (instance < 0 || SoundEngineControlInstanceCount(slot, 0) != 1 || output.starts != 1)
        return refuse("channel 0 does not start the bank's sound");
    // Starting the sound may already have applied volume and rate, so the counts are taken here
    // and only a rise after the level change counts as steering.
    const Uint32 volumes = output.volumes, rates = output.rates;
    SoundEngineSetGlobalParam(0, kGroupTop);
    SoundEngineTick();
    if (output.volumes == volumes || output.rates == rates)
        return refuse("level group 0 does not steer the sound");
    // The stop goes through the table's stop trigger, and the tick after it lets the bank act
    // before the instance count and the single release are checked.
    SoundEngineStopEvent(instance, channel, 1);
    SoundEngineTick();
    if (SoundEngineControlInstanceCount(slot, 0) != 0 || output.releases != 1)
        return refuse("the stop of channel 0 does not end the sound");
    return true;
}

} // namespace

// The one event answers channel 0 by starting and stopping the hum. The first global carries level
// group 0, in the range 0 to 127, to the speed module; the two after it are left without
// arguments.
std::vector<Uint8> VYRMakeEventTable(Uint16 bankIdentifier)
{
    cBankWriter table;
    table.Event({}, {table.Trigger(bankIdentifier, kHumEvent, kStartTrigger)}, {},
                {table.Trigger(bankIdentifier, kHumEvent, kStopHolder)});
    table.Global({table.Argument(0, kGroupTop, bankIdentifier, kHumEvent, kSpeedHolder)});
    table.Global({});
    table.Global({});
    return table.Finish();
}

std::vector<Uint8> VYRMakeEngineHumBank(Uint16 bankIdentifier, Uint32 hertz)
{
    cSoundBankWriter samples(1);
    // The samples are stored first, because the sound's tag 136 needs the place that Blob returns.
    const size_t data = samples.Blob(HumSamples(hertz));
    samples.BeginSound(0);
    samples.Tag(160, 8, 1);
    samples.Tag(133, static_cast<Sint32>(kHumRate));
    samples.Tag(134, 0);
    // Samples count from 0, so the last of the 22050 is 22049.
    samples.Tag(135, static_cast<Sint32>(kHumRate - 1));
    samples.TagAt(136, data);
    samples.Tag(132, static_cast<Sint32>(kHumRate), 2);
    samples.Tag(19, 127, 1);
    samples.End();

    // The control block is a graph: Module returns a handle, and Connect leads an output of one
    // handle to a numbered input of another. A module must therefore be created before it can be
    // connected.
    cBlockWriter bank(9, bankIdentifier);
    // Run by the engine's tick, so that the sound follows the level group between operations.
    bank.Event(kHumEvent, 2, 0, 0);
    bank.Module(kStartTrigger, 2, 0);
    const size_t stop = bank.Module(kStopHolder, 1, 0);
    const size_t speed = bank.Module(kSpeedHolder, 1, 0);
    const auto constant = [&bank](Uint32 id, Sint32 value)
    { return bank.Module(id, 20, 0, Words({value})); };
    const size_t play = constant(20, 1);
    const size_t unity = constant(21, 4096);
    const size_t open = constant(22, 65535);
    const size_t full = constant(23, 32767);
    const size_t idle = constant(24, kIdleVolume);
    const size_t volumeStep = constant(25, kVolumeStep);
    const size_t pitchStep = constant(26, kPitchStep);
    // Volume and pitch: the resting value plus the speed's steps.
    const size_t louder = bank.Module(401, 14, 2, Words({32767}));
    const size_t volume = bank.Module(402, 11, 2, Words({2, 32767}));
    const size_t higher = bank.Module(403, 14, 2, Words({32767}));
    const size_t pitch = bank.Module(404, 11, 2, Words({2, 65535}));
    // The level is multiplied by its step and added to the resting value, once for volume and once
    // for pitch. Level 10 gives a volume of 14000 + 1400 = 15400 and a pitch of 4096 + 200 = 4296.
    bank.Connect(speed, 0, louder, 0);
    bank.Connect(volumeStep, 0, louder, 1);
    bank.Connect(idle, 0, volume, 0);
    bank.Connect(louder, 0, volume, 1);
    bank.Connect(speed, 0, higher, 0);
    bank.Connect(pitchStep, 0, higher, 1);
    bank.Connect(unity, 0, pitch, 0);
    bank.Connect(higher, 0, pitch, 1);
    // The player has inputs 0 to 10; those not connected below are 3, 4, 6 and 9.
    const size_t player = bank.Module(500, 4, 11);
    bank.Sounds(player, {0x4000});
    bank.Connect(pitch, 0, player, 0);
    bank.Connect(unity, 0, player, 1);
    bank.Connect(volume, 0, player, 2);
    bank.Connect(full, 0, player, 5);
    bank.Connect(play, 0, player, 7);
    bank.Connect(open, 0, player, 8);
    bank.Connect(full, 0, player, 10);
    // The stop trigger feeds a module of its own, apart from the player, and the check relies on
    // it to end the whole event instance.
    bank.Connect(stop, 0, bank.Module(28, 28, 1), 0);
    bank.SampleBank(0, samples.Finish());
    return bank.Finish();
}

bool VYRCheckEventSounds(const std::vector<Uint8>& table, const std::vector<Uint8>& bank,
                         std::string& why)
{
    // Declared first, so the silent driver is chosen before the engine starts and the caller's
    // choice returns after everything else here is gone.
    const cSilentAudioDriver silent;
    cCountingVoiceOutput output;
    SoundEngineState& engine = gSoundEngine;
    engine.voiceOutput = &output;
    std::vector<Uint8> pool(kEventPoolBytes);
    // The engine plays the bank where it lies.
    std::vector<Uint8> kept = bank;
    SndEngineConfig config{};
    bool checked = false;
    if (SoundEngineGetConfig(&config) < 0 || SoundEngineSetConfig(&config) < 0 ||
        SoundEngineInit(pool.data(), kEventPoolBytes) < 0)
        why = "the sound engine does not start";
    else
        checked = CheckStarted(table, kept, output, why);
    // Runs after a failed start or check as well. The engine must let go of the output, the pool
    // and the bank copy before these locals are destroyed, and the global state must not keep a
    // pointer to the output.
    SoundEngineDetachControlBank();
    SoundEngineShutdown();
    engine.voiceOutput = nullptr;
    return checked;
}
