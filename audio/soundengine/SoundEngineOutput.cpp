/*
 * Keeps one or more looping 16-bit buffers supplied with mixed samples from a background thread.
 * SoundEngineOpenOutput sets up the mixer, device and buffers. The thread then takes the engine's
 * lock, runs SoundEngineOutputPass, unlocks and sleeps. A pass turns the first buffer's play
 * cursor into a target, lets SoundEngineAdaptLead correct the lead, and has the gap up to the
 * target mixed straight into locked buffer memory. gSndOutput holds the shared state, so changes
 * to it while the thread runs belong under that lock. The same device also supplies the buffers
 * for hardware samples, which is why it must be open first.
 */
#include "audio/soundengine/SoundEngineOutput.h"

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineChannel.h"
#include "audio/soundengine/SoundEngineStages.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "platform/PXPlatformThread.h"
#include "platform/PXSoundBuffer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

SndOutputState gSndOutput;

namespace
{

// Clears the low four bits, so that sizes derived from a rate are whole steps of 16 samples.
constexpr Sint32 kSndBlockMask = 0xffff0;
// A cursor that stands still for more passes than this is treated like a lost buffer and gets a
// Restore.
constexpr Sint32 kSndStallLimit = 100;
constexpr Sint32 kSndQuietPasses = 3000;
// Must exceed the step below: after a fold the written total is still above 0x01000000, so the
// written > 0 test in SoundEngineAdaptLead holds.
constexpr Sint32 kSndTotalsLimit = 0x11000000;
constexpr Sint32 kSndTotalsStep = 0x10000000;
constexpr Uint32 kSndPriorityLevel = 2;
constexpr Uint32 kSndTimeCritical = 6;
// Speaker angles are 16-bit fractions of a turn: 65536 would be the full circle, 16384 a quarter.
constexpr float kSndAngleToRadians = 6.28318530718f / 65536.0f;

cPXSoundFormat SndPCMFormat(Uint16 channels, Uint32 rate)
{
    // Tag 1 is plain PCM. Stereo at 48000 gives 4 bytes per frame and 192000 bytes per second.
    cPXSoundFormat format;
    format.formatTag = 1;
    format.channels = channels;
    format.samplesPerSecond = rate;
    format.bitsPerSample = 16;
    format.blockAlign = static_cast<Uint16>(channels * 2);
    format.averageBytesPerSecond = rate * format.blockAlign;
    return format;
}

Sint32 SndBufferBytes(const SndOutputState& output)
{
    // Size of one buffer, not of the set. With 19200 samples per speaker, interleaved stereo needs
    // 76800 bytes, while a per-speaker buffer needs 38400.
    return output.length * 2 * (output.interleaved ? output.speakers : 1);
}

void SndReleaseBuffers(SndOutputState& output)
{
    // The device goes last because the other objects were created through it. Clearing the
    // pointers and the count makes a second call do nothing and SoundEngineOutputIsOpen answer
    // false.
    for (cPXSoundBuffer*& buffer : output.buffers)
    {
        if (buffer)
        {
            buffer->Stop();
            buffer->Release();
        }
        buffer = nullptr;
    }
    output.bufferCount = 0;
    if (output.primary)
        output.primary->Release();
    output.primary = nullptr;
    if (output.device)
        output.device->Release();
    output.device = nullptr;
}

// Zeroes the whole buffer, so that it plays silence until the first pass writes.
bool SndClearBuffer(cPXSoundBuffer* buffer)
{
    void* part1 = nullptr;
    void* part2 = nullptr;
    Uint32 bytes1 = 0, bytes2 = 0;
    if (buffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, kPXSoundLockWhole) != kPXSoundOk)
        return false;
    std::memset(part1, 0, bytes1);
    buffer->Unlock(part1, bytes1, part2, bytes2);
    return true;
}

// One attempt at the configured layout; false with result set when it cannot be had.
bool SndTryOpen(SndOutputState& output, Sint32& result, bool& perSpeakerFailed)
{
    // Expects bufferCount to be 0 on entry, since buffers are appended to it. A failure leaves
    // whatever was made so far in output, for SoundEngineOpenOutput to close.
    SoundEngineState& engine = gSoundEngine;
    SndEngineConfig& config = engine.config;
    const Uint16 rate = config.outputRate;
    const bool perSpeaker = config.perSpeakerBuffers != 0;
    // At least 1, because the angle table below is indexed with speakers - 1.
    output.speakers = std::clamp<Uint8>(config.speakers, 1, kSndMaxSpeakers);
    output.interleaved = !perSpeaker ? 1 : 0;
    result = SoundEngineMixerInit(rate, engine.softwareVoices, output.speakers,
                                  !perSpeaker && output.speakers >= 2, SoundEngineReleaseVoice);
    if (result < 0)
        return false;
    output.length = SoundEngineOutputLength(rate);
    output.maxLead = SoundEngineOutputMaxLead(output.length);
    output.lead = SoundEngineOutputFirstLead(rate);
    // Starting the played total at 20 ms (960 samples at 48000) instead of 0 makes written -
    // played the margin beyond 20 ms, so SoundEngineAdaptLead reacts before the cursor really
    // catches up.
    output.played = (rate / 50) & kSndBlockMask;
    output.written = 0;
    output.writePosition = 0;
    output.lastPlay = 0;
    output.smallestLead = output.length;
    output.quietPasses = 0;
    output.stalls = 0;
    output.schedule = SndTickSchedule{};
    output.hardwarePolls = 0;

    const Uint32 created = PXSoundCreateDevice(nullptr, &output.device);
    if (created != kPXSoundOk || !output.device)
    {
        result = SoundEngineDeviceResult(created);
        return false;
    }
    output.device->SetCooperativeLevel(nullptr, kSndPriorityLevel);

    // The primary buffer is optional: if it cannot be made, opening goes on without it.
    cPXSoundBufferDesc primary;
    primary.flags = kPXSoundBufferPrimary;
    if (engine.hasHardwareClass || perSpeaker)
        primary.flags |= kPXSoundBufferCtrl3D;
    if (output.device->CreateBuffer(primary, &output.primary) == kPXSoundOk && output.primary)
        output.primary->SetFormat(SndPCMFormat(2, rate));

    const cPXSoundFormat format = SndPCMFormat(perSpeaker ? 1 : output.speakers, rate);
    cPXSoundBufferDesc desc;
    desc.flags = kPXSoundBufferCursorAccurate;
    if (perSpeaker)
        desc.flags |= kPXSoundBufferCtrl3D | kPXSoundBufferLocHardware;
    desc.bytes = static_cast<Uint32>(SndBufferBytes(output));
    desc.format = &format;
    const Uint8 count = perSpeaker ? output.speakers : 1;
    // The table has a row of four angles for each speaker count, so three speakers start at entry
    // 8.
    const Uint16* angles = config.speakerPositions + 4 * (output.speakers - 1);
    for (Uint8 i = 0; i < count; ++i)
    {
        cPXSoundBuffer* buffer = nullptr;
        if (output.device->CreateBuffer(desc, &buffer) != kPXSoundOk || !buffer)
        {
            // Set only in the per-speaker layout, as that is the one failure for which another
            // layout is tried.
            perSpeakerFailed = perSpeaker;
            result = kSoundEngineFailed;
            return false;
        }
        // Counted as soon as it exists, so that a failure on a later speaker still releases it.
        output.buffers[output.bufferCount++] = buffer;
        if (perSpeaker)
        {
            // An angle of 16384 gives a quarter turn, which places the buffer at about (1, 0, 0);
            // angle 0 places it at (0, 0, 1).
            const float angle = angles[i] * kSndAngleToRadians;
            buffer->Set3DPosition(std::sin(angle), 0.0f, std::cos(angle));
        }
        SndClearBuffer(buffer);
    }
    // Start them all first and rewind them all afterwards, to keep the buffers close together: a
    // pass reads the cursor of the first one and uses it for the rest.
    for (Uint8 i = 0; i < output.bufferCount; ++i)
        output.buffers[i]->Play(0, 0, kPXSoundPlayLooping);
    for (Uint8 i = 0; i < output.bufferCount; ++i)
        output.buffers[i]->SetCurrentPosition(0);
    result = kSoundEngineOK;
    return true;
}

struct SndPartMix
{
    // Filled by SndWritePart with the locked addresses and handed through the tick scheduler's
    // untyped context; valid only while those locks are held.
    Sint16* outputs[kSndMaxSpeakers] = {};
};

void SndMixPart(void* context, Sint32 frames)
{
    SoundEngineMix(static_cast<SndPartMix*>(context)->outputs, frames);
}

// Mixes one part of the region into every buffer; a failed lock skips it.
void SndWritePart(SndOutputState& output, Sint32 at, Sint32 samples)
{
    // Counted even if a lock fails below, because the caller moves the write position regardless
    // and the total has to follow it.
    output.written += samples;
    const Uint32 shift = output.interleaved ? output.speakers : 1;
    void* parts[kSndMaxSpeakers] = {};
    Uint32 sizes[kSndMaxSpeakers] = {};
    SndPartMix mix;
    Uint8 locked = 0;
    for (; locked < output.bufferCount; ++locked)
    {
        void* second = nullptr;
        Uint32 secondBytes = 0;
        const Uint32 offset = static_cast<Uint32>(at) << shift;
        const Uint32 bytes = static_cast<Uint32>(samples) << shift;
        if (output.buffers[locked]->Lock(offset, bytes, &parts[locked], &sizes[locked], &second,
                                         &secondBytes, 0) != kPXSoundOk ||
            sizes[locked] != bytes)
            break;
        mix.outputs[locked] = static_cast<Sint16*>(parts[locked]);
    }
    // One mix fills the buffers together, so it needs them all locked. Otherwise the tick schedule
    // is not run for this part either.
    if (locked == output.bufferCount)
        SoundEngineMixWithTicks(output.schedule, gSndMixer.rate, samples, SndMixPart, &mix);
    for (Uint8 i = 0; i < locked; ++i)
        output.buffers[i]->Unlock(parts[i], sizes[i], nullptr, 0);
    if (gSoundEngine.pollHardware)
        SoundEnginePollHardwareChannels();
}

void SndMixerThread()
{
    SndOutputState& output = gSndOutput;
    PXPlatformSetThreadPriority(PXPlatformCurrentThreadId(), kSndTimeCritical);
    while (output.running.load())
    {
        SoundEngineLock();
        SoundEngineOutputPass();
        // Read under the lock: the record is written whole by the configuration calls.
        const Uint8 sleepMs = gSoundEngine.config.sleepMs;
        SoundEngineUnlock();
        // Sleeping outside the lock gives other threads their chance at the engine between passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    }
    // The thread's last act on the shared state; SoundEngineStopMixerThread waits for it before
    // joining.
    output.alive.store(0);
}

} // namespace

Sint32 SoundEngineOutputLength(Uint16 rate)
{
    // At 44100 this is 17640, cut to 17632 by the mask.
    return (rate * 400 / 1000) & kSndBlockMask;
}

Sint32 SoundEngineOutputFirstLead(Uint16 rate)
{
    return (rate * 20 / 1000) & kSndBlockMask;
}

Sint32 SoundEngineOutputMaxLead(Sint32 length)
{
    return (length * 8 / 10) & kSndBlockMask;
}

Sint32 SoundEngineOpenOutput()
{
    // Makes at most two attempts: the fallback turns per-speaker buffers off, and without them a
    // failure is final.
    SndOutputState& output = gSndOutput;
    SndEngineConfig& config = gSoundEngine.config;
    for (;;)
    {
        Sint32 result = kSoundEngineOK;
        bool perSpeakerFailed = false;
        if (SndTryOpen(output, result, perSpeakerFailed))
            return kSoundEngineOK;
        // Needed before a retry as well as on giving up, since it empties the buffer list that
        // SndTryOpen appends to.
        SoundEngineCloseOutput();
        if (!perSpeakerFailed)
            return result;
        // Interleaved stereo is what every device can take.
        config.perSpeakerBuffers = 0;
        // The engine's configuration itself is changed, so later opens start from the fallback
        // too. A mono setting stays mono.
        config.mostSpeakers = 2;
        config.speakers = std::min<Uint8>(config.speakers, 2);
    }
}

void SoundEngineCloseOutput()
{
    // No lock is taken around the release, so a caller must hold the engine's lock if the mixer
    // thread is running.
    SndReleaseBuffers(gSndOutput);
    SoundEngineMixerFree();
}

bool SoundEngineOutputIsOpen()
{
    return gSndOutput.device && gSndOutput.bufferCount > 0;
}

void SoundEngineOutputPass()
{
    // Traced at 48000 in interleaved stereo: cursor byte 4096 is sample 1024 per speaker, a lead
    // of 960 puts the target at 1984, and with the write position at 1472 this pass mixes 512
    // samples.
    SndOutputState& output = gSndOutput;
    if (!SoundEngineOutputIsOpen())
        return;
    cPXSoundBuffer* const first = output.buffers[0];
    Uint32 status = 0;
    first->GetStatus(&status);
    // Nothing is mixed in a pass that restores or restarts the buffers; writing resumes with the
    // next one.
    if ((status & kPXSoundStatusLost) || output.stalls > kSndStallLimit)
    {
        for (Uint8 i = 0; i < output.bufferCount; ++i)
            output.buffers[i]->Restore();
        output.stalls = 0;
        return;
    }
    if (!(status & kPXSoundStatusPlaying))
    {
        for (Uint8 i = 0; i < output.bufferCount; ++i)
            output.buffers[i]->Play(0, 0, kPXSoundPlayLooping);
        output.stalls = 0;
        return;
    }
    Uint32 cursor = 0;
    first->GetCurrentPosition(&cursor, nullptr);
    Sint32 play = static_cast<Sint32>(cursor / 2);
    if (output.interleaved)
        play /= output.speakers;
    play &= ~15;
    // Distance round the ring: from 19184 to 32 in a buffer of 19200 is 48. It is right only if
    // less than one whole buffer was played since the last pass.
    const Sint32 moved = ((play - output.lastPlay) % output.length + output.length) % output.length;
    output.played += moved;
    output.stalls = moved == 0 ? output.stalls + 1 : 0;

    // Samples from the write position forward to a target, wrapping at the end, so the result lies
    // in 0 to length - 16.
    auto region = [&](Sint32 target)
    { return ((target - output.writePosition) % output.length + output.length) % output.length; };
    Sint32 target = ((play + output.lead) & ~15) % output.length;
    // A target just behind the write position means the writing is ahead: reach past it.
    for (Sint32 guard = 0; region(target) >= output.length - 16 && guard < output.length / 16;
         ++guard)
    {
        // With the write position at 1600 and a target of 1584 the region would be 19184, nearly
        // the whole buffer. One step moves the target to 1600 and leaves nothing to write.
        output.lead += 16;
        target = ((play + output.lead) & ~15) % output.length;
    }
    // Called before this pass writes, so that it sees the margin the previous pass left. The
    // target is already fixed, so a changed lead counts from the next pass.
    if (!gSoundEngine.emulatedDriver)
        SoundEngineAdaptLead();
    output.lastPlay = play;
    if (target >= output.writePosition)
    {
        if (target > output.writePosition)
            SndWritePart(output, output.writePosition, target - output.writePosition);
    }
    else
    {
        // The region wraps, and each part is locked separately. From 19008 to 160 in a buffer of
        // 19200, that is 192 samples at the end and 160 at the start.
        SndWritePart(output, output.writePosition, output.length - output.writePosition);
        output.writePosition = 0;
        if (target > 0)
            SndWritePart(output, 0, target);
    }
    output.writePosition = target;
    if (gSoundEngine.hardwareStreaming)
        SoundEngineServiceHardwareStreams();
}

void SoundEngineAdaptLead()
{
    SndOutputState& output = gSndOutput;
    if (output.written > kSndTotalsLimit)
    {
        // Taking the same amount from both totals leaves their difference, the margin, unchanged.
        output.written -= kSndTotalsStep;
        output.played -= kSndTotalsStep;
    }
    Sint32 now = output.written - output.played;
    if (now >= output.length)
    {
        now -= output.length;
        output.written -= output.length;
    }
    if (now >= 0)
    {
        ++output.quietPasses;
        // Remembers the tightest margin since the lead was last considered for shortening.
        output.smallestLead = std::min(output.smallestLead, now);
        if (output.quietPasses > kSndQuietPasses && output.quietPasses % 10 == 0)
        {
            // Shortens by one step of 16, as 320 becomes 319 and then 304. This is first
            // considered at quiet pass 3010 and then every tenth pass, until a shortfall resets
            // the count.
            if (output.smallestLead > 16)
                output.lead = (output.lead - 1) & ~15;
            output.smallestLead = output.length;
        }
        return;
    }
    // Before anything is written the seeded played total makes the margin negative, which is no
    // shortfall.
    if (output.written > 0)
    {
        // Adds the shortfall, rounded up to 16: a lead of 320 with a margin of -20 becomes 352,
        // within maxLead.
        output.lead = std::min((output.lead - now + 15) & ~15, output.maxLead);
        output.quietPasses = 0;
    }
}

void SoundEngineStartMixerThread()
{
    SndOutputState& output = gSndOutput;
    if (output.thread.joinable())
        return;
    // Both flags are set before the thread exists; set later, it could find running at 0 and leave
    // at once.
    output.running.store(1);
    output.alive.store(1);
    output.thread = std::thread(SndMixerThread);
}

void SoundEngineStopMixerThread()
{
    SndOutputState& output = gSndOutput;
    if (!output.thread.joinable())
        return;
    // Do not call this while holding the engine's lock: the thread may be waiting for it to finish
    // its pass, and the loop below would then never end.
    output.running.store(0);
    while (output.alive.load())
        std::this_thread::yield();
    output.thread.join();
}

void SoundEngineDecodeHardwareSample(Uint32 index, Sint16* out, Uint32 frames)
{
    const SndHardwareSample& sample = gSoundEngine.hardwareSamples[index];
    // Silence first, so that an unhandled codec, a missing decoder or a sample shorter than the
    // buffer leaves zeros.
    std::fill(out, out + frames, Sint16{0});
    Uint8 codec = 0;
    switch (sample.codec)
    {
        case 4:
        case 8:
        case 9:
        case 10:
            codec = sample.codec;
            break;
        default:
            return;
    }
    // Sized in 64 bits: the length comes from the bank.
    std::vector<float> work(std::size_t((Uint64(sample.length) * 4 + 20000) / sizeof(float)));
    SndDecoderParams params;
    params.data = sample.data;
    params.dataBytes = sample.dataBytes;
    params.length = sample.length;
    params.codec = codec;
    params.cpuFlags = gSoundEngine.cpuFlags;
    SndStage* decoder = SoundEngineCreateDecoder(params, nullptr);
    if (!decoder)
        return;
    // Decodes from the very start even when only the loop is wanted; the loop part is picked out
    // afterwards.
    decoder->process(decoder, static_cast<Sint32>(sample.length), nullptr, work.data(), 0);
    SoundEngineReleaseChain(decoder);
    const Uint32 from = sample.loopEnd > 0 ? static_cast<Uint32>(std::max(sample.loopStart, 0)) : 0;
    // Limits the copy to what was decoded: length 1000, start 900 and 200 frames wanted gives 100,
    // and a start past the end gives 0.
    const Uint32 count = std::min<Uint32>(frames, sample.length - std::min(from, sample.length));
    SoundEngineConvertToPCM16(work.data() + from, out, static_cast<Sint32>(count), 1);
}

Uint32 SoundEngineCreateHardwareSampleBuffer(Uint32 index)
{
    SoundEngineState& engine = gSoundEngine;
    SndOutputState& output = gSndOutput;
    // Entry 0 is refused because 0 is the answer for failure.
    if (index == 0 || index >= kSndHardwareSampleCount || !output.device)
        return 0;
    SndHardwareSample& sample = engine.hardwareSamples[index];
    // Sized in 64 bits: the lengths come from the bank, and a buffer past the layer's largest
    // is not made at all rather than made short.
    const Uint64 frames = sample.loopEnd > 0
                              ? Uint64(Sint64(sample.loopEnd) - std::max(sample.loopStart, 0) + 1)
                              : sample.length;
    // The loop end is inclusive: 100 to 299 is 200 frames, or 400 bytes. An end well before the
    // start wraps to a huge unsigned count and is refused here as well.
    if (frames == 0 || frames * 2 > kPXSoundBufferMaxBytes)
        return 0;
    const cPXSoundFormat format = SndPCMFormat(1, sample.sampleRate);
    cPXSoundBufferDesc desc;
    desc.flags = kPXSoundBufferCtrlVolume | kPXSoundBufferCtrlFrequency | kPXSoundBufferCtrl3D;
    desc.bytes = Uint32(frames * 2);
    desc.format = &format;
    cPXSoundBuffer* buffer = nullptr;
    if (output.device->CreateBuffer(desc, &buffer) != kPXSoundOk || !buffer)
        return 0;
    // The entry holds the buffer from here on, until SoundEngineReleaseHardwareSampleBuffer.
    sample.buffer = buffer;
    void* part1 = nullptr;
    void* part2 = nullptr;
    Uint32 bytes1 = 0, bytes2 = 0;
    if (buffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, kPXSoundLockWhole) != kPXSoundOk)
        return index;
    SoundEngineDecodeHardwareSample(index, static_cast<Sint16*>(part1), bytes1 / 2);
    if (buffer->Unlock(part1, bytes1, part2, bytes2) == kPXSoundOk)
        return index;
    buffer->Release();
    sample.buffer = nullptr;
    return 0;
}

void SoundEngineReleaseHardwareSampleBuffer(Uint32 index)
{
    if (index == 0 || index >= kSndHardwareSampleCount)
        return;
    SndHardwareSample& sample = gSoundEngine.hardwareSamples[index];
    if (sample.buffer)
        static_cast<cPXSoundBuffer*>(sample.buffer)->Release();
    // Cleared so that a repeated release finds nothing to do.
    sample.buffer = nullptr;
}
