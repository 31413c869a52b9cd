/*
 * Gives each voice set its sound, as software voices in the mixer or as a hardware buffer, static
 * or streamed through a ring. SoundEngineStartChannel chooses by voice class, and the chosen start
 * function fills the record at the set's first voice index and leaves an operations table there,
 * through which later control goes. A non-null operations pointer marks a live record, so it is
 * set last on start and cleared first on release. SoundEngineServiceHardwareStreams refills the
 * rings by pulling their stage chains, while SoundEnginePollHardwareChannels stops static buffers
 * that have ended.
 */
#include "audio/soundengine/SoundEngineChannel.h"

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineOutput.h"
#include "audio/soundengine/SoundEngineStages.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "audio/soundengine/cISndVoiceOutput.h"
#include "platform/PXSoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{

// Cap on the 16.16 step: 0x40000 is 4.0, so a software voice consumes at most four source samples
// for each output sample.
constexpr Uint32 kSndMostSoftwareStep = 0x40000;
constexpr Uint32 kSndStartLatencyMs = 100;
// Angles use the whole 16-bit range for one turn, so 16384 is a quarter turn and unsigned 16-bit
// addition wraps by itself.
constexpr float kSndRadiansPerAngle = 6.28318530718f / 65536.0f;

// Owned here and indexed like gSoundEngine.voices; a software set's members use the same index for
// gSndMixer.voices, so the three arrays must agree.
SndChannel* gSndChannels = nullptr;
Sint32 gSndChannelCount = 0;

const SndVoice& SndVoiceAt(Sint32 voice)
{
    return gSoundEngine.voices[voice];
}

// The members of a set, itself first.
template <typename tVisit>
void SndForMembers(Sint32 first, tVisit visit)
{
    // A slot that is negative or past the mixer's voices is skipped, but i still counts it, so
    // channelAngles[i] and channelData[i] stay matched to their member. With three channels and
    // members 4, -1, 6 the visitor sees (0, 4) and (2, 6).
    const SndVoice& voice = SndVoiceAt(first);
    const Uint8 count = std::min(voice.channels, kSndMaxChannels);
    for (Uint8 i = 0; i < count; ++i)
    {
        const Sint16 member = voice.members[i];
        if (member >= 0 && member < gSndMixer.voiceCount)
            visit(i, member);
    }
}

// Unlinks the stage before freeing it, since the chain would otherwise lead into freed memory.
// Both pointers are references: the head may change when the first stage goes, and the caller's
// field becomes null so that the next filter setting builds a new stage. A null stage is left
// alone.
void SndFreeStage(SndStage*& head, SndStage*& stage)
{
    if (!stage)
        return;
    SoundEngineRemoveStage(head, stage);
    if (stage->release)
        stage->release(stage);
    SoundEngineFree(stage);
    stage = nullptr;
}

// Software sets

void SndSoftRelease(Sint32 first)
{
    SndForMembers(first, [](Uint8, Sint16 member) { SoundEngineMixerStopVoice(member); });
}

void SndSoftSetRate(Sint32 first, Uint16 factor)
{
    const SndVoice& voice = SndVoiceAt(first);
    const Uint32 step =
        SoundEngineSoftwareStep(factor, voice.sampleRate, gSoundEngine.config.outputRate);
    SndForMembers(first,
                  [step](Uint8, Sint16 member)
                  {
                      SndSoftVoice& soft = gSndMixer.voices[member];
                      // Made at the first rate setting and reused after that. The return leaves
                      // only this visit, so the other members still get their step.
                      if (!soft.resampler)
                      {
                          soft.resampler = SoundEngineCreateResampler();
                          if (!soft.resampler)
                              return;
                          SoundEngineInsertStage(soft.head, soft.resampler);
                      }
                      SoundEngineSetResamplerStep(soft.resampler, step);
                  });
}

void SndSoftSetVolume(Sint32 first)
{
    const SndVoice& voice = SndVoiceAt(first);
    // Folds the set's gain and volume and the 32768 scale of the pan gains into one factor. With
    // mixGain 127 and volume 127 the factor is 1/32768, and a pan gain of 16384 reaches the mixer
    // as 0.5.
    const float scale = static_cast<float>(voice.mixGain) * static_cast<float>(voice.volume) /
                        (127.0f * 127.0f * 32768.0f);
    SndForMembers(first,
                  [scale](Uint8, Sint16 member)
                  {
                      const SndChannel& channel = gSndChannels[member];
                      for (Uint8 s = 0; s < gSndMixer.speakers; ++s)
                          SoundEngineMixerSetGain(member, s, channel.panGains[s] * scale);
                  });
}

void SndSoftSetPosition(Sint32 first, Uint16 azimuth, Sint16)
{
    const SndVoice& voice = SndVoiceAt(first);
    SndForMembers(first,
                  [&](Uint8 i, Sint16 member)
                  {
                      // The cast wraps the sum into one turn: azimuth 0xF000 plus a channel angle
                      // of 0x2000 gives 0x1000.
                      const Uint16 angle = static_cast<Uint16>(azimuth + voice.channelAngles[i]);
                      SoundEnginePanGains(angle, gSndChannels[member].panGains);
                  });
    // The new pan gains are only stored in the channel records until this call multiplies them by
    // the volume and hands them to the mixer.
    SndSoftSetVolume(first);
}

void SndSoftSetSpeed(Sint32 first, Uint16 speed)
{
    SndForMembers(first,
                  [speed](Uint8, Sint16 member)
                  {
                      SndSoftVoice& soft = gSndMixer.voices[member];
                      if (soft.timeStretch)
                          SoundEngineSetTimeStretchSpeed(soft.timeStretch, speed);
                  });
}

void SndSoftSetSend(Sint32 first, Uint16 value)
{
    const SndVoice& voice = SndVoiceAt(first);
    const float gain =
        static_cast<float>(value) * static_cast<float>(voice.volume) / (127.0f * 32767.0f);
    SndForMembers(first, [gain](Uint8, Sint16 member) { SoundEngineMixerSetSend(member, gain); });
}

void SndSoftSetLowPass(Sint32 first, Uint16 hertz)
{
    const float rate = gSoundEngine.config.outputRate;
    // Cutoff as a fraction of half the output rate: 12000 Hz at a 48000 Hz output gives 0.5. A
    // missing rate gives 1.0, which takes the filter out instead of dividing by zero.
    const float normalised = rate > 0.0f ? hertz / (rate / 2.0f) : 1.0f;
    SndForMembers(first,
                  [&](Uint8, Sint16 member)
                  {
                      SndSoftVoice& soft = gSndMixer.voices[member];
                      if (normalised >= 1.0f)
                      {
                          SndFreeStage(soft.head, soft.lowPass);
                          return;
                      }
                      if (soft.lowPass)
                      {
                          SoundEngineSetLowPass(soft.lowPass, hertz, rate);
                          return;
                      }
                      soft.lowPass = SoundEngineCreateLowPass(hertz, rate);
                      if (soft.lowPass)
                          SoundEngineInsertStage(soft.head, soft.lowPass);
                  });
}

void SndSoftSetHighPass(Sint32 first, Uint16 hertz)
{
    const float rate = gSoundEngine.config.outputRate;
    SndForMembers(first,
                  [&](Uint8, Sint16 member)
                  {
                      SndSoftVoice& soft = gSndMixer.voices[member];
                      // Zero hertz means no high-pass, and the stage is removed. Unlike the
                      // low-pass, this filter takes its cutoff as a fraction of the full rate: 480
                      // Hz at 48000 gives 0.01.
                      if (hertz == 0 || rate <= 0.0f)
                      {
                          SndFreeStage(soft.head, soft.highPass);
                          return;
                      }
                      if (soft.highPass)
                      {
                          SoundEngineSetHighPass(soft.highPass, hertz / rate);
                          return;
                      }
                      soft.highPass = SoundEngineCreateHighPass(hertz / rate);
                      if (soft.highPass)
                          SoundEngineInsertStage(soft.head, soft.highPass);
                  });
}

Sint32 SndSoftPlayPosition(Sint32 first)
{
    const SndSoftVoice& soft = gSndMixer.voices[first];
    if (!soft.position || !soft.positionStage)
        return -1;
    return soft.position(soft.positionStage);
}

const SndChannelOperations kSndSoftwareOperations = []
{
    SndChannelOperations ops;
    ops.release = SndSoftRelease;
    ops.setRate = SndSoftSetRate;
    ops.setVolume = SndSoftSetVolume;
    ops.setSpeed = SndSoftSetSpeed;
    ops.setSend = SndSoftSetSend;
    ops.setPosition = SndSoftSetPosition;
    ops.setLowPass = SndSoftSetLowPass;
    ops.setHighPass = SndSoftSetHighPass;
    ops.playPosition = SndSoftPlayPosition;
    return ops;
}();

Sint32 SndStartSoftware(Sint32 first, const SndOutputStart& start)
{
    const SndVoice& voice = SndVoiceAt(first);
    // SndForMembers cannot be left early, so made turns the remaining visits into no-ops once one
    // voice could not be created.
    bool made = true;
    SndForMembers(first,
                  [&](Uint8 i, Sint16 member)
                  {
                      if (!made)
                          return;
                      made = SoundEngineMixerCreateVoice(
                          member, voice.codec, voice.channels, start.loopStart, start.loopEnd,
                          voice.length, start.channelData[i], start.channelBytes[i]);
                      if (!made)
                          return;
                      // Only a channel whose region measured its periods can change speed.
                      SndSoftVoice& soft = gSndMixer.voices[member];
                      soft.timeStretch = SoundEngineCreateTimeStretch(start.timeStretch[i],
                                                                      start.timeStretchLength[i]);
                      if (soft.timeStretch)
                          SoundEngineInsertStage(soft.head, soft.timeStretch);
                  });
    if (!made)
    {
        SndSoftRelease(first);
        return kSoundEngineNoFreeEntry;
    }
    gSndChannels[first].operations = &kSndSoftwareOperations;
    return kSoundEngineOK;
}

// Hardware static sets

SndHardwareHolder& SndHolder(Sint32 first)
{
    return gSndChannels[first].holder;
}

// Also used by the streaming release. The buffer is stopped before its reference is given up, and
// resetting the holder leaves a null buffer, which SoundEngineStreamAvailable reads as nothing to
// fill.
void SndHardRelease(Sint32 first)
{
    SndHardwareHolder& holder = SndHolder(first);
    if (holder.buffer)
    {
        holder.buffer->Stop();
        holder.buffer->Release();
    }
    holder = SndHardwareHolder{};
}

void SndHardSetRate(Sint32 first, Uint16 factor)
{
    SndHardwareHolder& holder = SndHolder(first);
    const Uint32 frequency = SoundEngineHardwareFrequency(factor, SndVoiceAt(first).sampleRate);
    if (holder.buffer->SetFrequency(frequency) != kPXSoundOk)
        return;
    holder.frequency = frequency;
    // Samples played in the latency time, rounded down to a multiple of 16: 22050 Hz and 100 ms
    // give 2205, kept as 2192. The 64-bit product leaves room for high rates and long latencies.
    holder.writeAhead = static_cast<Sint32>(Uint64(frequency) * holder.latencyMs / 1000) & ~15;
}

void SndHardSetVolume(Sint32 first)
{
    SndHolder(first).buffer->SetVolume(SoundEngineVolumeToAttenuation(SndVoiceAt(first).volume));
}

void SndHardSetPosition(Sint32 first, Uint16 azimuth, Sint16 elevation)
{
    const float az = azimuth * kSndRadiansPerAngle;
    // The elevation is read as an unsigned angle, which leaves sine and cosine unchanged: -16384
    // becomes 49152, three quarters of a turn, and its sine is -1.
    const float el = static_cast<Uint16>(elevation) * kSndRadiansPerAngle;
    // A unit vector: azimuth 0 and elevation 0 give (0, 0, 1), and azimuth 16384 gives (1, 0, 0).
    SndHolder(first).buffer->Set3DPosition(std::sin(az) * std::cos(el), std::sin(el),
                                           std::cos(az) * std::cos(el));
}

void SndHardSetLatency(Sint32 first, Uint32 ms)
{
    SndHardwareHolder& holder = SndHolder(first);
    holder.latencyMs = ms;
    // Uses the frequency from the last successful SndHardSetRate, so the rate must be set first;
    // with frequency still 0 the write-ahead would be 0.
    holder.writeAhead = static_cast<Sint32>(Uint64(holder.frequency) * ms / 1000) & ~15;
}

Sint32 SndHardPlayPosition(Sint32 first)
{
    Uint32 play = 0;
    if (SndHolder(first).buffer->GetCurrentPosition(&play, nullptr) != kPXSoundOk)
        return -1;
    return static_cast<Sint32>(play / 2);
}

bool SndHardFinished(Sint32 first)
{
    Uint32 status = 0;
    SndHolder(first).buffer->GetStatus(&status);
    return !(status & kPXSoundStatusPlaying);
}

const SndChannelOperations kSndHardwareOperations = []
{
    SndChannelOperations ops;
    ops.release = SndHardRelease;
    ops.setRate = SndHardSetRate;
    ops.setVolume = SndHardSetVolume;
    ops.setPosition = SndHardSetPosition;
    ops.setLatency = SndHardSetLatency;
    ops.playPosition = SndHardPlayPosition;
    ops.finished = SndHardFinished;
    return ops;
}();

// Matches by the address of the region, not by its contents. Sample index 0 means that the link
// has no sample, and an index past the table is passed over in the same way.
const SndHardwareSample* SndFindHardwareSample(const Uint8* region)
{
    const SoundEngineState& engine = gSoundEngine;
    if (!engine.hardwareMap)
        return nullptr;
    for (Uint32 i = 0; i < kSndHardwareSampleCount; ++i)
    {
        const SndHardwareSampleLink& link = engine.hardwareMap[i];
        if (link.region == region && link.sample != 0 && link.sample < kSndHardwareSampleCount)
            return &engine.hardwareSamples[link.sample];
    }
    return nullptr;
}

Sint32 SndStartStreaming(Sint32 first, const SndOutputStart& start);

Sint32 SndStartHardware(Sint32 first, const SndOutputStart& start)
{
    const SndVoice& voice = SndVoiceAt(first);
    if (voice.channels > 1)
        return kSoundEngineNoMatch;
    if (!(voice.voiceClass & kSndClassStatic))
        return SndStartStreaming(first, start);
    if (!start.region)
        return kSoundEngineNoStream;
    const SndHardwareSample* sample = SndFindHardwareSample(start.region);
    if (!sample || !sample->buffer || !gSndOutput.device)
        return kSoundEngineNoFreeEntry;
    SndHardwareHolder& holder = SndHolder(first);
    holder = SndHardwareHolder{};
    if (gSndOutput.device->DuplicateBuffer(static_cast<cPXSoundBuffer*>(sample->buffer),
                                           &holder.buffer) != kPXSoundOk ||
        !holder.buffer)
    {
        holder = SndHardwareHolder{};
        return kSoundEngineNoFreeEntry;
    }
    holder.looping = sample->loopEnd > 0 ? 1 : 0;
    holder.frequencyFactor = static_cast<float>(voice.sampleRate) / 4096.0f;
    gSndChannels[first].operations = &kSndHardwareOperations;
    return kSoundEngineOK;
}

// Hardware streaming sets: a ring the passes keep filled through the set's own chain.

constexpr Uint16 kSndStreamOrderRing = 0;
// Places in the chain, set before a stage is inserted. Requests run from the ring at 0 towards the
// decoder at 5, and samples come back the other way: decoded, stretched, filtered as floats, then
// turned to 16 bits just before the ring.
constexpr Uint16 kSndStreamOrderConverter = 1;
constexpr Uint16 kSndStreamOrderLowPass = 2;
constexpr Uint16 kSndStreamOrderHighPass = 3;
constexpr Uint16 kSndStreamOrderTimeStretch = 4;
constexpr Uint16 kSndStreamOrderDecoder = 5;

// Writes 16-bit samples where its consumer asked for floats: the ring's locked part.
Sint32 SndRunConverter(SndStage* stage, Sint32 count, float* scratch, float* out, Uint8)
{
    // The first count floats of scratch receive the samples and the stages further in get the
    // space behind them, so scratch must hold more than count.
    const Sint32 got = SoundEnginePullStage(stage, count, scratch + count, scratch);
    if (got > 0)
        SoundEngineConvertToPCM16(scratch, reinterpret_cast<Sint16*>(out), got, 1);
    return got;
}

Sint32 SndRunRing(SndStage* stage, Sint32 count, float*, float*, Uint8 voice)
{
    SndHardwareHolder& holder = gSndChannels[voice].holder;
    // Once the decoder has ended, the ring goes on with silence until the samples already written
    // have been heard. With a tail of 2192 and requests of 256, eight calls leave 144 and the
    // ninth goes below 2 and returns -1, at which the service loop stops the voice.
    if (holder.tail >= 0)
    {
        holder.tail -= count;
        if (holder.tail <= 1)
            return -1;
    }
    void* parts[2] = {};
    Uint32 bytes[2] = {};
    // The locked range may wrap at the end of the ring and then comes as two parts: 256 samples
    // from position 16300 are 84 at the end and 172 at the start.
    if (holder.buffer->Lock(static_cast<Uint32>(holder.writePosition) * 2,
                            static_cast<Uint32>(count) * 2, &parts[0], &bytes[0], &parts[1],
                            &bytes[1], 0) != kPXSoundOk)
        return 0;
    for (int i = 0; i < 2; ++i)
    {
        if (!parts[i] || bytes[i] == 0)
            continue;
        const Sint32 samples = static_cast<Sint32>(bytes[i] / 2);
        const Sint32 got = SoundEnginePullStage(stage, samples, gSndMixer.scratch[0],
                                                reinterpret_cast<float*>(parts[i]));
        // A short pull is padded with zeros so that old ring contents are not heard again; a
        // result of 1 or less clears the whole part.
        if (got > 1)
            std::memset(static_cast<Sint16*>(parts[i]) + got, 0, std::size_t(samples - got) * 2);
        else
            std::memset(parts[i], 0, bytes[i]);
        // Armed at the first end mark. The write-ahead is the distance that the play cursor may
        // still have to cover.
        if (got < 0 && holder.tail < 0)
            holder.tail = holder.writeAhead;
    }
    holder.buffer->Unlock(parts[0], bytes[0], parts[1], bytes[1]);
    holder.writePosition = (holder.writePosition + count) % kSndRingSamples;
    return count;
}

void SndStreamRelease(Sint32 first)
{
    SndChannel& channel = gSndChannels[first];
    // The buffer goes first, so nothing plays from the ring while its stages are being freed. The
    // pointers cleared afterwards name stages of that chain, and the setters use null to tell that
    // a stage is absent.
    SndHardRelease(first);
    SoundEngineReleaseChain(channel.head);
    channel.decoder = channel.timeStretch = channel.lowPass = channel.highPass = nullptr;
    channel.position = nullptr;
}

void SndStreamSetSpeed(Sint32 first, Uint16 speed)
{
    if (gSndChannels[first].timeStretch)
        SoundEngineSetTimeStretchSpeed(gSndChannels[first].timeStretch, speed);
}

// The ring's filters run at the sample's own rate.
void SndStreamSetLowPass(Sint32 first, Uint16 hertz)
{
    SndChannel& channel = gSndChannels[first];
    const float rate = SndVoiceAt(first).sampleRate;
    // A sample rate of 22050 puts the limit at 11025 Hz, and from there up the stage is removed.
    // The zero rate is tested first, before the division.
    if (rate <= 0.0f || hertz / (rate / 2.0f) >= 1.0f)
    {
        SndFreeStage(channel.head, channel.lowPass);
        return;
    }
    if (channel.lowPass)
    {
        SoundEngineSetLowPass(channel.lowPass, hertz, rate);
        return;
    }
    channel.lowPass = SoundEngineCreateLowPass(hertz, rate);
    if (!channel.lowPass)
        return;
    channel.lowPass->order = kSndStreamOrderLowPass;
    SoundEngineInsertStage(channel.head, channel.lowPass);
}

void SndStreamSetHighPass(Sint32 first, Uint16 hertz)
{
    SndChannel& channel = gSndChannels[first];
    const float rate = SndVoiceAt(first).sampleRate;
    if (hertz == 0 || rate <= 0.0f)
    {
        SndFreeStage(channel.head, channel.highPass);
        return;
    }
    if (channel.highPass)
    {
        SoundEngineSetHighPass(channel.highPass, hertz / rate);
        return;
    }
    channel.highPass = SoundEngineCreateHighPass(hertz / rate);
    if (!channel.highPass)
        return;
    channel.highPass->order = kSndStreamOrderHighPass;
    SoundEngineInsertStage(channel.head, channel.highPass);
}

Sint32 SndStreamPlayPosition(Sint32 first)
{
    const SndChannel& channel = gSndChannels[first];
    return channel.position && channel.decoder ? channel.position(channel.decoder) : -1;
}

// Rate, volume, position and latency act on the buffer, while speed and filters act on the chain.
// finished is null because a ring loops without end; the end is told by SndRunRing returning -1.
const SndChannelOperations kSndStreamingOperations = []
{
    SndChannelOperations ops;
    ops.release = SndStreamRelease;
    ops.setRate = SndHardSetRate;
    ops.setVolume = SndHardSetVolume;
    ops.setSpeed = SndStreamSetSpeed;
    ops.setPosition = SndHardSetPosition;
    ops.setLowPass = SndStreamSetLowPass;
    ops.setHighPass = SndStreamSetHighPass;
    ops.setLatency = SndHardSetLatency;
    ops.available = SoundEngineStreamAvailable;
    ops.playPosition = SndStreamPlayPosition;
    return ops;
}();

Sint32 SndStartStreaming(Sint32 first, const SndOutputStart& start)
{
    const SndVoice& voice = SndVoiceAt(first);
    SndChannel& channel = gSndChannels[first];
    channel.head = nullptr;
    SndDecoderParams params;
    params.data = start.channelData[0];
    params.dataBytes = start.channelBytes[0];
    params.length = voice.length;
    params.loopStart = start.loopStart;
    params.loopEnd = start.loopEnd;
    params.codec = voice.codec;
    params.voiceIndex = first;
    params.cpuFlags = gSoundEngine.cpuFlags;
    channel.decoder = SoundEngineCreateDecoder(params, &channel.position);
    if (channel.decoder)
    {
        channel.decoder->order = kSndStreamOrderDecoder;
        SoundEngineInsertStage(channel.head, channel.decoder);
    }
    void* memory = SoundEngineAlloc(sizeof(SndStage));
    // The converter cannot be missing: without it the chain would put floats into the 16-bit ring.
    // That is why it is tested together with the buffer below.
    SndStage* converter = memory ? new (memory) SndStage() : nullptr;
    if (converter)
    {
        converter->process = SndRunConverter;
        converter->order = kSndStreamOrderConverter;
        SoundEngineInsertStage(channel.head, converter);
    }
    channel.timeStretch =
        SoundEngineCreateTimeStretch(start.timeStretch[0], start.timeStretchLength[0]);
    if (channel.timeStretch)
    {
        channel.timeStretch->order = kSndStreamOrderTimeStretch;
        SoundEngineInsertStage(channel.head, channel.timeStretch);
    }
    SndHardwareHolder& holder = SndHolder(first);
    holder = SndHardwareHolder{};
    holder.streaming = 1;
    cPXSoundFormat format;
    format.channels = 1;
    format.samplesPerSecond = kSndRingRate;
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    format.averageBytesPerSecond = kSndRingRate * 2;
    cPXSoundBufferDesc desc;
    desc.flags = kPXSoundBufferCtrl3D | kPXSoundBufferCtrlFrequency | kPXSoundBufferCtrlVolume |
                 kPXSoundBufferLocHardware;
    desc.bytes = kSndRingSamples * 2;
    desc.format = &format;
    if (!converter || !gSndOutput.device ||
        gSndOutput.device->CreateBuffer(desc, &holder.buffer) != kPXSoundOk || !holder.buffer)
    {
        holder = SndHardwareHolder{};
        SoundEngineReleaseChain(channel.head);
        channel.decoder = channel.timeStretch = nullptr;
        return kSoundEngineNoFreeEntry;
    }
    holder.frequencyFactor = static_cast<float>(voice.sampleRate) / 4096.0f;
    channel.ring = SndStage{};
    channel.ring.process = SndRunRing;
    channel.ring.order = kSndStreamOrderRing;
    // SndRunRing gets this value back as its voice and finds the channel by it, so the index has
    // to fit in 8 bits.
    channel.ring.channel = static_cast<Uint8>(first);
    channel.ring.embedded = 1;
    SoundEngineInsertStage(channel.head, &channel.ring);
    channel.operations = &kSndStreamingOperations;
    return kSoundEngineOK;
}

Sint32 SndPlay(Sint32 first)
{
    const SndVoice& voice = SndVoiceAt(first);
    if (voice.voiceClass & kSndClassSoftware)
    {
        SndForMembers(first, [](Uint8, Sint16 member) { SoundEngineMixerPlayVoice(member); });
        return kSoundEngineOK;
    }
    SndHardwareHolder& holder = SndHolder(first);
    // A ring starts a write-ahead of silence before the cursor: the buffer's first write-ahead
    // is what plays before the ring writer's first data, whatever the memory held.
    if (holder.streaming)
    {
        // The position must lie inside the ring, so the write-ahead is reduced to it. With 2192
        // samples, 4384 bytes are cleared and the first data goes to sample 2192.
        const Uint32 ahead = static_cast<Uint32>(holder.writeAhead % kSndRingSamples);
        if (ahead > 0)
        {
            void* parts[2] = {};
            Uint32 bytes[2] = {};
            if (holder.buffer->Lock(0, ahead * 2, &parts[0], &bytes[0], &parts[1], &bytes[1], 0) !=
                kPXSoundOk)
                return kSoundEngineFailed;
            for (int i = 0; i < 2; ++i)
                if (parts[i])
                    std::memset(parts[i], 0, bytes[i]);
            holder.buffer->Unlock(parts[0], bytes[0], parts[1], bytes[1]);
        }
        holder.writePosition = static_cast<Sint32>(ahead);
    }
    const Uint32 flags = holder.looping || holder.streaming ? kPXSoundPlayLooping : 0;
    if (holder.buffer->Play(0, 0, flags) != kPXSoundOk)
        return kSoundEngineFailed;
    return kSoundEngineOK;
}

} // namespace

bool SoundEngineCreateChannels(Sint32 voices)
{
    // Live sounds of an earlier array are released first. Memory for at least one record is
    // requested, even for zero voices.
    SoundEngineFreeChannels();
    voices = std::max(voices, 0);
    void* memory =
        SoundEngineAlloc(static_cast<Uint32>(std::max<Sint32>(voices, 1) * sizeof(SndChannel)));
    if (!memory)
        return false;
    gSndChannels = new (memory) SndChannel[voices];
    gSndChannelCount = voices;
    return true;
}

void SoundEngineFreeChannels()
{
    // Each live channel still owns buffers and stages, so they are released before the records
    // that hold them are freed.
    for (Sint32 i = 0; i < gSndChannelCount; ++i)
    {
        if (gSndChannels[i].operations)
            SoundEngineReleaseChannel(i);
    }
    SoundEngineFree(gSndChannels);
    gSndChannels = nullptr;
    gSndChannelCount = 0;
}

SndChannel* SoundEngineChannel(Sint32 voice)
{
    if (voice < 0 || voice >= gSndChannelCount)
        return nullptr;
    return &gSndChannels[voice];
}

Sint32 SoundEngineStartChannel(Sint32 first, const SndOutputStart& start)
{
    SndChannel* const channel = SoundEngineChannel(first);
    if (!channel)
        return kSoundEngineBadArgument;
    if (channel->operations)
        SoundEngineReleaseChannel(first);
    const SndVoice& voice = SndVoiceAt(first);
    Sint32 result = kSoundEngineNoMatch;
    if (voice.voiceClass & kSndClassSoftware)
        result =
            first < gSndMixer.voiceCount ? SndStartSoftware(first, start) : kSoundEngineBadArgument;
    else if (voice.voiceClass & kSndClassHardware)
        result = SndStartHardware(first, start);
    if (result < 0)
        return result;
    const SndChannelOperations& ops = *channel->operations;
    if (ops.setRate)
        ops.setRate(first, voice.rateFactor);
    if (ops.setVolume)
        ops.setVolume(first);
    if (ops.setPosition)
        ops.setPosition(first, voice.azimuth, voice.elevation);
    if (ops.setLowPass)
        ops.setLowPass(first, start.lowPass);
    if (ops.setHighPass)
        ops.setHighPass(first, start.highPass);
    if (ops.setSpeed)
        ops.setSpeed(first, voice.speed);
    // After the rate, because the write-ahead is computed from the frequency, and before play,
    // because SndPlay clears that much of the ring.
    if (ops.setLatency)
        ops.setLatency(first, kSndStartLatencyMs);
    result = SndPlay(first);
    if (result < 0)
    {
        SoundEngineReleaseChannel(first);
        return result;
    }
    if (ops.setSend)
        ops.setSend(first, voice.sendValue);
    return kSoundEngineOK;
}

void SoundEngineReleaseChannel(Sint32 first)
{
    SndChannel* const channel = SoundEngineChannel(first);
    if (!channel || !channel->operations)
        return;
    const SndChannelOperations* ops = channel->operations;
    // Cleared before the callback, so that a release arriving again for this channel returns at
    // once.
    channel->operations = nullptr;
    if (ops->release)
        ops->release(first);
}

void SoundEnginePollHardwareChannels()
{
    SndOutputState& output = gSndOutput;
    if (++output.hardwarePolls % 4 != 0)
        return;
    SoundEngineState& engine = gSoundEngine;
    for (Sint32 i = engine.softwareVoices; i < gSndChannelCount && i < engine.voiceCount; ++i)
    {
        const SndChannel& channel = gSndChannels[i];
        const SndVoice& voice = engine.voices[i];
        if (channel.operations && channel.operations->finished && voice.handle >= 0 &&
            channel.operations->finished(i))
            SoundEngineStopVoice(voice.handle);
    }
}

void SoundEngineServiceHardwareStreams()
{
    SoundEngineState& engine = gSoundEngine;
    for (Sint32 i = engine.softwareVoices; i < gSndChannelCount && i < engine.voiceCount; ++i)
    {
        SndChannel& channel = gSndChannels[i];
        if (!channel.head || channel.operations != &kSndStreamingOperations)
            continue;
        Sint32 available = 0;
        do
        {
            // Asked again for each block, since both cursors move. With two and a half blocks open
            // it writes a block, another block, then half a block, and ends because the last
            // amount was not above one block.
            available = SoundEngineStreamAvailable(i);
            const Sint32 count = std::min(available, kSndMixBlock);
            if (count <= 0)
                break;
            // The head is the ring writer, which pulls the rest of the chain. A negative result
            // means that the tail has played out; stopping the voice may free this chain, so the
            // loop is left at once.
            if (channel.head->process(channel.head, count, gSndMixer.scratch[0],
                                      gSndMixer.scratch[1], channel.head->channel) < 0)
            {
                if (engine.voices[i].handle >= 0)
                    SoundEngineStopVoice(engine.voices[i].handle);
                break;
            }
        } while (available > kSndMixBlock);
    }
}

Sint32 SoundEngineStreamAvailable(Sint32 voice)
{
    const SndChannel* channel = SoundEngineChannel(voice);
    if (!channel || !channel->holder.buffer || !channel->holder.streaming)
        return 0;
    const SndHardwareHolder& holder = channel->holder;
    Uint32 cursor = 0;
    holder.buffer->GetCurrentPosition(&cursor, nullptr);
    const Sint32 play = static_cast<Sint32>(cursor / 2) & ~15;
    const Sint32 ahead = play + holder.writeAhead - holder.writePosition;
    // Brings the distance into 0..16383 across the wrap. Play 16000, write-ahead 2192 and write
    // position 1000 give 17192, so 808; play 0 with write position 16000 gives -13808, so 2576.
    return ((ahead % kSndRingSamples) + kSndRingSamples) % kSndRingSamples;
}

Uint32 SoundEngineSoftwareStep(Uint16 factor, Uint16 sampleRate, Uint16 outputRate)
{
    if (outputRate == 0)
        return 0x10000;
    // The factor has 12 fraction bits, and times 16 it has 16. Factor 4096 with a 22050 Hz sample
    // and a 44100 Hz output gives 32768, half a source sample per output sample. The product needs
    // 64 bits.
    const Uint64 step = Uint64(factor) * sampleRate * 16 / outputRate;
    return static_cast<Uint32>(std::min<Uint64>(step, kSndMostSoftwareStep));
}

Uint32 SoundEngineHardwareFrequency(Uint16 factor, Uint16 sampleRate)
{
    // The device's secondary rates, asked once.
    static Uint32 lowest = 0, highest = 0;
    // highest is 0 until the question has been settled. Without a usable answer the layer's own
    // limits are stored, and these too are kept.
    if (highest == 0)
    {
        cPXSoundCaps caps;
        if (gSndOutput.device && gSndOutput.device->GetCaps(caps) == kPXSoundOk &&
            caps.maxSecondaryRate >= caps.minSecondaryRate && caps.maxSecondaryRate > 0)
            lowest = caps.minSecondaryRate, highest = caps.maxSecondaryRate;
        else
            lowest = kPXSoundFrequencyMin, highest = kPXSoundFrequencyMax;
    }
    const double frequency = double(factor) * (double(sampleRate) / 4096.0);
    return static_cast<Uint32>(std::clamp<double>(frequency, lowest, highest));
}
