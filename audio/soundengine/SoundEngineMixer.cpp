/*
 * Mixes the playing voices into blocks of 16-bit output. Samples are pulled from a voice's chain
 * of stages into scratch memory, added to one float bus per speaker and to a reverb bus, passed
 * through the reverb and then converted. All state sits in one global, whose buffers and voice
 * table share a single allocation from the engine heap, so the init must succeed before a voice is
 * created or anything is mixed. The gain setters store only targets; the next mixed block ramps to
 * them. A voice that ends or is stopped leaves its last sample as a residual that fades out in the
 * following block.
 */
#include "audio/soundengine/SoundEngineMixer.h"

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineReverb.h"
#include "audio/soundengine/SoundEngineStages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

SndMixerState gSndMixer;

namespace
{

constexpr std::uintptr_t kSndMixAlign = 64;
constexpr Uint8 kSndCPUHasSSE = 2;

// Rounds the cursor up to 64 bytes, answers that address and moves the cursor past the bytes asked
// for. From address 100 with 40 bytes it answers 128 and leaves the cursor at 168.
float* SndAlignUp(Uint8*& cursor, std::size_t bytes)
{
    const std::uintptr_t at =
        (reinterpret_cast<std::uintptr_t>(cursor) + kSndMixAlign - 1) & ~(kSndMixAlign - 1);
    cursor = reinterpret_cast<Uint8*>(at) + bytes;
    return reinterpret_cast<float*>(at);
}

// Adds r * (16 - k) / 17 to the first 16 samples, so a sudden end fades instead of stepping.
void SndSpreadResidual(float* bus, float& residual, Sint32 count)
{
    if (residual == 0.0f)
        return;
    const Sint32 spread = std::min(count, kSndRampSamples);
    // A residual of 17 adds 16, 15, 14 and so on down to 1.
    for (Sint32 k = 0; k < spread; ++k)
        bus[k] += residual * static_cast<float>(kSndRampSamples - k) / 17.0f;
    residual = 0.0f;
}

// The gain moves in steps of 1/17 and meets neither end: from 0 to 1 the first sample gets 1/17
// and the sixteenth 16/17. The samples after the ramp, mixed with the plain gain, make the last
// step.
void SndRamp(float* bus, const float* samples, Sint32 count, float from, float to)
{
    for (Sint32 k = 0; k < count; ++k)
        bus[k] += samples[k] * (from + (to - from) * static_cast<float>(k + 1) / 17.0f);
}

// Answers what the chain's first stage reports: the samples now in scratch[0], 0 for silence, or a
// negative value when the voice has ended. A voice without a chain counts as silent, not as ended.
Sint32 SndPullVoice(SndSoftVoice& voice, Sint32 count)
{
    if (!voice.head || !voice.head->process)
        return 0;
    return voice.head->process(voice.head, count, gSndMixer.scratch[1], gSndMixer.scratch[0],
                               voice.head->channel);
}

// The voice's chain goes and its last sample fades out of the buses over the next block.
void SndEndVoice(SndSoftVoice& voice)
{
    SndMixerState& mixer = gSndMixer;
    SoundEngineReleaseChain(voice.head);
    // Uses the gain last mixed with, not the target, so the fade starts at the level last heard.
    // Residuals add up when several voices end before the next block.
    for (Uint8 s = 0; s < mixer.speakers; ++s)
        mixer.residual[s] += voice.last * voice.gain[s];
    mixer.reverbResidual += voice.last * voice.send;
    voice = SndSoftVoice{};
}

// A voice that sends keeps the reverb awake.
void SndSend(float send, const float* samples, Sint32 at, Sint32 count)
{
    SndMixerState& mixer = gSndMixer;
    if (mixer.reverbMode == 0 || send == 0.0f)
        return;
    mixer.kernel(mixer.reverbBus + at, samples, count, send);
    mixer.reverbIdle = 0;
}

// Pulls up to twice per block: first a short piece that carries a gain change, then the rest at
// constant gain. Both pulls overwrite scratch[0], so the first piece must be in the buses before
// the second pull.
void SndMixVoice(Sint32 index, Sint32 count)
{
    SndMixerState& mixer = gSndMixer;
    SndSoftVoice& voice = mixer.voices[index];
    Sint32 done = 0;
    if (voice.gainsChanged)
    {
        const Sint32 ramp = std::min(count, kSndRampSamples);
        const Sint32 got = SndPullVoice(voice, ramp);
        if (got >= 1)
        {
            const float* samples = mixer.scratch[0];
            voice.last = samples[got - 1];
            for (Uint8 s = 0; s < mixer.speakers; ++s)
            {
                if (voice.gain[s] != voice.targetGain[s])
                    SndRamp(mixer.bus[s], samples, got, voice.gain[s], voice.targetGain[s]);
                else if (voice.gain[s] != 0.0f)
                    mixer.kernel(mixer.bus[s], samples, got, voice.gain[s]);
            }
            // The send is not ramped: it takes its new value with the first sample.
            SndSend(voice.targetSend, samples, 0, got);
            // Counts the whole ramp as done even if fewer samples came, so the gap stays silent.
            // The rest then starts 16 floats, or 64 bytes, into the bus, which keeps the alignment
            // the SSE kernel needs.
            done = ramp;
        }
        // Also reached when the ramp pull gave nothing. The gains then jump to their targets, done
        // stays 0, and the second pull asks for the whole block and handles an end of the voice.
        std::copy(voice.targetGain, voice.targetGain + kSndMaxSpeakers, voice.gain);
        voice.send = voice.targetSend;
        voice.gainsChanged = 0;
    }
    if (done >= count)
        return;
    const Sint32 got = SndPullVoice(voice, count - done);
    if (got < 0)
    {
        // The slot is emptied before the release callback hears of it, so the callback finds no
        // chain there.
        SndEndVoice(voice);
        if (mixer.release)
            mixer.release(index);
        return;
    }
    if (got == 0)
        return;
    const float* samples = mixer.scratch[0];
    voice.last = samples[got - 1];
    for (Uint8 s = 0; s < mixer.speakers; ++s)
    {
        if (voice.gain[s] != 0.0f)
            mixer.kernel(mixer.bus[s] + done, samples, got, voice.gain[s]);
    }
    SndSend(voice.send, samples, done, got);
}

void SndMixBlock(Sint16* outputs[kSndMaxSpeakers], Sint32 count)
{
    SndMixerState& mixer = gSndMixer;
    for (Uint8 s = 0; s < mixer.speakers; ++s)
    {
        std::fill(mixer.bus[s], mixer.bus[s] + count, 0.0f);
        SndSpreadResidual(mixer.bus[s], mixer.residual[s], count);
    }
    if (mixer.reverbMode != 0)
        SndSpreadResidual(mixer.reverbBus, mixer.reverbResidual, count);
    // Cleared with the reverb off too, or the ends of voices would pile up until it is switched
    // on.
    mixer.reverbResidual = 0.0f;
    for (Sint32 i = 0; i < mixer.voiceCount; ++i)
    {
        if (mixer.voices[i].state == kSndSoftVoicePlaying)
            SndMixVoice(i, count);
    }
    // Must follow the voices, which fill the buses, and precede the conversion, which reads them.
    SoundEngineReverbProcess(mixer.bus, mixer.speakers, count);
    if (mixer.interleave)
    {
        // Speaker 1 (left with the stereo angles) first in every frame.
        SoundEngineConvertToPCM16(mixer.bus[1], mixer.staging, count, 2);
        SoundEngineConvertToPCM16(mixer.bus[0], mixer.staging + 1, count, 2);
        std::memcpy(outputs[0], mixer.staging, std::size_t(count) * 2 * sizeof(Sint16));
        // Moves the caller's own pointer on, so the next block lands behind this one.
        outputs[0] += std::size_t(count) * 2;
        return;
    }
    for (Uint8 s = 0; s < mixer.speakers; ++s)
    {
        SoundEngineConvertToPCM16(mixer.bus[s], outputs[s], count, 1);
        outputs[s] += count;
    }
}

// Bends a linear share of 0 to 127 upwards and keeps both ends: 0 gives 0, 63 gives 126 - 31 = 95,
// and 127 gives 127.
Sint32 SndCurve(Sint32 x)
{
    return 2 * x - x * x / 127;
}

} // namespace

Sint32 SoundEngineMixerInit(Uint16 rate, Sint32 voices, Uint8 speakers, bool interleave,
                            tSndVoiceRelease release)
{
    SndMixerState& mixer = gSndMixer;
    // Makes a repeated init start from an empty state; if the allocation below fails, the mixer
    // stays that way.
    SoundEngineMixerFree();
    speakers = std::clamp<Uint8>(speakers, 1, kSndMaxSpeakers);
    interleave = interleave && speakers == 2;
    voices = std::max(voices, 0);
    const std::size_t bytes = kSndMixAlign * 8 + 2 * kSndScratchFloats * sizeof(float) +
                              (speakers + 1) * kSndMixBlock * sizeof(float) +
                              kSndMixBlock * 2 * sizeof(Sint16) +
                              std::size_t(voices) * sizeof(SndSoftVoice);
    void* memory = SoundEngineAlloc(static_cast<Uint32>(bytes));
    if (!memory)
        return kSoundEngineNoFreeEntry;
    mixer.memory = memory;
    Uint8* cursor = static_cast<Uint8*>(memory);
    mixer.scratch[0] = SndAlignUp(cursor, kSndScratchFloats * sizeof(float));
    mixer.scratch[1] = SndAlignUp(cursor, kSndScratchFloats * sizeof(float));
    for (Uint8 s = 0; s < speakers; ++s)
        mixer.bus[s] = SndAlignUp(cursor, kSndMixBlock * sizeof(float));
    mixer.reverbBus = SndAlignUp(cursor, kSndMixBlock * sizeof(float));
    mixer.staging =
        reinterpret_cast<Sint16*>(SndAlignUp(cursor, kSndMixBlock * 2 * sizeof(Sint16)));
    // The voices come last because their number varies. They are constructed here since the heap
    // does not clear what it hands out.
    mixer.voices = new (SndAlignUp(cursor, 0)) SndSoftVoice[voices];
    mixer.rate = rate;
    mixer.voiceCount = voices;
    mixer.speakers = speakers;
    mixer.interleave = interleave ? 1 : 0;
    mixer.release = release;
    mixer.reverbMode = 0;
    // Bytes one block takes in one output: 4 per frame when interleaved, else 2.
    mixer.stride = (interleave ? speakers : 1) * kSndMixBlock * 2;
    std::fill(std::begin(mixer.residual), std::end(mixer.residual), 0.0f);
    mixer.reverbResidual = 0.0f;
    // Asleep until a voice sends.
    mixer.reverbIdle = 3000;
    SoundEngineRegisterDecoders();
    mixer.kernel =
        (gSoundEngine.cpuFlags & kSndCPUHasSSE) ? SoundEngineMixSSE : SoundEngineMixPlain;
    // The angles lie in rows of four, one row per speaker count: two speakers read from index 4.
    const Uint16* angles = gSoundEngine.config.speakerAngles + 4 * (speakers - 1);
    SoundEngineBuildPanTable(speakers, angles);
    return kSoundEngineOK;
}

void SoundEngineMixerFree()
{
    SndMixerState& mixer = gSndMixer;
    // The voice table lies in the memory freed below, so the chains must go first.
    for (Sint32 i = 0; i < mixer.voiceCount; ++i)
        SoundEngineReleaseChain(mixer.voices[i].head);
    // The reverb works on the mixer's buses: it goes with them.
    if (mixer.memory)
        SoundEngineReverbRelease();
    SoundEngineFree(mixer.memory);
    mixer = SndMixerState{};
}

// Splits the request into pieces the buses can hold and advances the output pointers. Without an
// init it returns with the outputs untouched.
void SoundEngineMix(Sint16* outputs[kSndMaxSpeakers], Sint32 count)
{
    if (!gSndMixer.memory)
        return;
    while (count > 0)
    {
        const Sint32 block = std::min(count, kSndMixBlock);
        SndMixBlock(outputs, block);
        count -= block;
    }
}

void SoundEngineBuildPanTable(Uint8 speakers, const Uint16* angles)
{
    SndMixerState& mixer = gSndMixer;
    for (Sint32 d = 0; d < 256; ++d)
    {
        Uint8* gains = mixer.pan[d];
        std::fill(gains, gains + kSndMaxSpeakers, Uint8{0});
        if (speakers <= 1)
        {
            gains[0] = 127;
            continue;
        }
        const Sint32 angle = d * 256;
        // Starts with the pair that spans 0, last speaker to first; it stays if no neighbouring
        // pair encloses the angle. With speakers at 16384 and 49152, angle 0 becomes 65536 between
        // 49152 and 81920, and both gains are 95.
        Sint32 low = speakers - 1, high = 0;
        for (Sint32 i = 0; i + 1 < speakers; ++i)
        {
            if (angles[i] <= angle && angle <= angles[i + 1])
            {
                low = i, high = i + 1;
                break;
            }
        }
        Sint32 lowAngle = angles[low], highAngle = angles[high], at = angle;
        // Across 0 the distances run on past the full circle.
        if (highAngle < lowAngle)
        {
            highAngle += 65536;
            if (at < lowAngle)
                at += 65536;
        }
        const Sint32 span = highAngle - lowAngle;
        // Two speakers at the same angle would divide by zero; one takes the full gain.
        if (span <= 0)
        {
            gains[low] = 127;
            continue;
        }
        gains[low] = static_cast<Uint8>(SndCurve(127 * (highAngle - at) / span));
        gains[high] = static_cast<Uint8>(SndCurve(127 * (at - lowAngle) / span));
    }
}

void SoundEnginePanGains(Uint16 angle, Uint16* gains)
{
    const SndMixerState& mixer = gSndMixer;
    // The angle's high byte picks the table row, and 127 * 258 = 32766 is the largest gain.
    for (Uint8 s = 0; s < std::max<Uint8>(mixer.speakers, 1); ++s)
        gains[s] = static_cast<Uint16>(mixer.pan[angle >> 8][s] * 258);
}

void SoundEngineMixerSetGain(Sint32 voice, Uint8 speaker, float gain)
{
    SndMixerState& mixer = gSndMixer;
    if (voice < 0 || voice >= mixer.voiceCount || speaker >= kSndMaxSpeakers)
        return;
    mixer.voices[voice].targetGain[speaker] = gain;
    mixer.voices[voice].gainsChanged = 1;
}

void SoundEngineMixerSetSend(Sint32 voice, float gain)
{
    SndMixerState& mixer = gSndMixer;
    if (voice < 0 || voice >= mixer.voiceCount)
        return;
    mixer.voices[voice].targetSend = mixer.reverbMode == 2 ? gain * 1.5f : gain;
    mixer.voices[voice].gainsChanged = 1;
}

// Clears the slot, gains included, so gains and send must be set after this call and before the
// play. The old chain is dropped without a fade.
bool SoundEngineMixerCreateVoice(Sint32 index, Uint8 codec, Uint8 channels, Sint32 loopStart,
                                 Sint32 loopEnd, Uint32 length, const Uint8* data, Uint32 dataBytes)
{
    SndMixerState& mixer = gSndMixer;
    if (index < 0 || index >= mixer.voiceCount)
        return false;
    SndSoftVoice& voice = mixer.voices[index];
    SoundEngineReleaseChain(voice.head);
    voice = SndSoftVoice{};
    SndDecoderParams params;
    params.data = data;
    params.dataBytes = dataBytes;
    params.channels = channels;
    params.length = length;
    params.loopStart = loopStart;
    params.loopEnd = loopEnd;
    params.codec = codec;
    params.voiceIndex = index;
    params.cpuFlags = gSoundEngine.cpuFlags;
    // A codec without a decoder leaves the chain empty: the voice is silent until stopped.
    tSndStagePosition position = nullptr;
    SndStage* const decoder = SoundEngineCreateDecoder(params, &position);
    // True if the codec has no decoder at all, false if it has one that could not be created.
    if (!decoder)
        return !SoundEngineHasDecoder(SoundEngineDecoderSlot(codec, loopEnd > 0, !data));
    SoundEngineInsertStage(voice.head, decoder);
    voice.position = position;
    voice.positionStage = decoder;
    return true;
}

void SoundEngineMixerPlayVoice(Sint32 index)
{
    SndMixerState& mixer = gSndMixer;
    if (index < 0 || index >= mixer.voiceCount)
        return;
    SndSoftVoice& voice = mixer.voices[index];
    // Takes the targets at once, so a new voice starts at its full gain without a ramp.
    std::copy(voice.targetGain, voice.targetGain + kSndMaxSpeakers, voice.gain);
    voice.send = voice.targetSend;
    voice.gainsChanged = 0;
    voice.state = kSndSoftVoicePlaying;
}

void SoundEngineMixerStopVoice(Sint32 index)
{
    SndMixerState& mixer = gSndMixer;
    if (index < 0 || index >= mixer.voiceCount)
        return;
    // Fades through the residual like a natural end, but does not call the release callback.
    SndEndVoice(mixer.voices[index]);
}

void SoundEngineMixPlain(float* dst, const float* src, Sint32 count, float gain)
{
    for (Sint32 i = 0; i < count; ++i)
        dst[i] += src[i] * gain;
}

// Gives the plain loop's sums four floats at a time. With a count of 40, samples 39 down to 32 are
// added singly, then two blocks of 16 follow. The aligned loads and stores fault on addresses that
// are not multiples of 16, hence the check.
void SoundEngineMixSSE(float* dst, const float* src, Sint32 count, float gain)
{
#if defined(__SSE__)
    // The buses and scratch are 64-byte aligned; anything else takes the plain path.
    if ((reinterpret_cast<std::uintptr_t>(dst) & 15) != 0 ||
        (reinterpret_cast<std::uintptr_t>(src) & 15) != 0)
    {
        SoundEngineMixPlain(dst, src, count, gain);
        return;
    }
    // Single samples from the end until the rest is whole blocks of 16.
    while (count % 16 != 0)
    {
        --count;
        dst[count] += src[count] * gain;
    }
    const __m128 g = _mm_set1_ps(gain);
    for (Sint32 i = 0; i < count; i += 16)
    {
        for (Sint32 j = 0; j < 16; j += 4)
            _mm_store_ps(dst + i + j, _mm_add_ps(_mm_load_ps(dst + i + j),
                                                 _mm_mul_ps(_mm_load_ps(src + i + j), g)));
    }
#else
    SoundEngineMixPlain(dst, src, count, gain);
#endif
}
