/*
 * Builds and runs the chain of stages that produces a voice's samples, a list sorted by order. A
 * request travels along next through SoundEnginePullStage until a decoder answers it; samples come
 * back as floats on the 16-bit scale, and a result of 0 or less means that no more follow. Stages
 * keep their history between requests, so a sound can be pulled block by block. The decoder table
 * is shared and must be filled by SoundEngineRegisterDecoders before a decoder can be created.
 */
#include "audio/soundengine/SoundEngineStages.h"

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineSpeech.h"
#include "audio/soundengine/SoundEngineState.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

constexpr float kSndPi = 3.14159265358979f;
// One header byte and 14 data bytes with two 4-bit samples each, which makes 28 samples.
constexpr Sint32 kSndADPCMFrameBytes = 15;
constexpr Sint32 kSndADPCMFrameSamples = 28;
constexpr Uint32 kSndUnitStep = 0x10000;
constexpr Uint32 kSndMostStep = 0x40000;
constexpr Uint8 kSndCubicQuality = 50;

template <typename tStage>
tStage* SndNewStage()
{
    void* memory = SoundEngineAlloc(sizeof(tStage));
    return memory ? new (memory) tStage() : nullptr;
}

// Decoders

using tSndDecoderInit = SndStage* (*)(const SndDecoderParams& params, tSndStagePosition* position);

struct SndDecoderSlotEntry
{
    tSndDecoderInit init = nullptr;
    Uint32 stateBytes = 0;
};

SndDecoderSlotEntry gSndDecoders[kSndDecoderSlots];

Sint32 SndCodecBase(Uint8 codec)
{
    switch (codec)
    {
        case 7:
        case 8:
            return 3;
        case 9:
            return 0;
        case 10:
            return 6;
        case 4:
            return 9;
        case 14:
            return 12;
        case 15:
            return 15;
        case 16:
            return 18;
        case 64:
            return 21;
        case 20:
            return 24;
        default:
            return -1;
    }
}

struct SndPCMReader : SndStage
{
    const Uint8* data = nullptr;
    Uint32 length = 0;
    Uint32 position = 0;
    Uint32 loopStart = 0;
    Uint32 loopEnd = 0;
    Uint32 consumed = 0;
    Uint8 wide = 1; // 16-bit samples
};

// Both widths come out on the 16-bit scale: an 8-bit -128 becomes -32768. The copy through memcpy
// lets 16-bit data start at an odd address.
float SndPCMSample(const SndPCMReader& reader, Uint32 at)
{
    if (!reader.wide)
        return static_cast<float>(static_cast<Sint8>(reader.data[at])) * 256.0f;
    Sint16 value;
    std::memcpy(&value, reader.data + std::size_t(at) * 2, sizeof(value));
    return static_cast<float>(value);
}

Sint32 SndPCMPosition(const SndStage* stage)
{
    return static_cast<Sint32>(static_cast<const SndPCMReader*>(stage)->consumed);
}

Sint32 SndPCMOneShot(SndStage* stage, Sint32 count, float*, float* out, Uint8)
{
    SndPCMReader& reader = *static_cast<SndPCMReader*>(stage);
    if (reader.position >= reader.length)
        return -1;
    const Uint32 take =
        std::min<Uint32>(static_cast<Uint32>(count), reader.length - reader.position);
    for (Uint32 i = 0; i < take; ++i)
        out[i] = SndPCMSample(reader, reader.position + i);
    std::fill(out + take, out + count, 0.0f);
    reader.position += take;
    reader.consumed += take;
    // The zeros close the sound; the next request learns of its end.
    if (take < static_cast<Uint32>(count))
        reader.position = reader.length;
    return count;
}

// loopEnd is the last sample played, not one past it: with loopStart 2 and loopEnd 5 the reader
// gives 0..5 and then repeats 2..5, four samples a pass. consumed counts on through the passes,
// while position jumps back.
Sint32 SndPCMLooping(SndStage* stage, Sint32 count, float*, float* out, Uint8)
{
    SndPCMReader& reader = *static_cast<SndPCMReader*>(stage);
    for (Sint32 i = 0; i < count; ++i)
    {
        out[i] = SndPCMSample(reader, reader.position);
        reader.position =
            reader.position >= reader.loopEnd ? reader.loopStart : reader.position + 1;
    }
    reader.consumed += static_cast<Uint32>(count);
    return count;
}

SndStage* SndInitPCM(const SndDecoderParams& params, tSndStagePosition* position)
{
    SndPCMReader* reader = SndNewStage<SndPCMReader>();
    if (!reader)
        return nullptr;
    reader->data = params.data;
    reader->length = params.length;
    reader->wide = params.codec != 9;
    const bool looping = params.loopEnd > 0;
    if (looping)
    {
        reader->loopStart = static_cast<Uint32>(std::max(params.loopStart, 0));
        reader->loopEnd = static_cast<Uint32>(params.loopEnd);
    }
    reader->process = looping ? SndPCMLooping : SndPCMOneShot;
    if (position)
        *position = SndPCMPosition;
    return reader;
}

struct SndADPCMReader : SndStage
{
    const Uint8* data = nullptr;
    Uint32 length = 0;
    Uint32 frame = 0;     // next frame to decode
    Uint32 delivered = 0; // samples handed out of the current pass through the data
    Uint32 consumed = 0;
    float history[2] = {};
    float buffer[kSndADPCMFrameSamples] = {};
    Sint32 buffered = 0; // samples of buffer not yet served
    Sint32 bufferAt = 0;
    // Looping: the loop's frame and the history before it, saved when that frame is decoded.
    Uint8 looping = 0;
    Uint32 loopStart = 0;
    Uint32 loopEnd = 0;
    Uint32 loopFrame = 0;
    float loopHistory[2] = {};
    Uint8 ended = 0;
};

Sint32 SndADPCMPosition(const SndStage* stage)
{
    return static_cast<Sint32>(static_cast<const SndADPCMReader*>(stage)->consumed);
}

void SndADPCMNextFrame(SndADPCMReader& reader)
{
    // The history has to be saved before the decode overwrites it. On a restart the same values
    // are saved again, since SndADPCMRestartLoop has put them back first.
    if (reader.looping && reader.frame == reader.loopFrame)
        std::copy(reader.history, reader.history + 2, reader.loopHistory);
    SoundEngineDecodeADPCMFrame(reader.data + std::size_t(reader.frame) * kSndADPCMFrameBytes,
                                reader.history, reader.buffer);
    ++reader.frame;
    reader.buffered = kSndADPCMFrameSamples;
    reader.bufferAt = 0;
}

// Back to the loop start with the history it had, discarding its frame's samples before it.
void SndADPCMRestartLoop(SndADPCMReader& reader)
{
    reader.frame = reader.loopFrame;
    std::copy(reader.loopHistory, reader.loopHistory + 2, reader.history);
    SndADPCMNextFrame(reader);
    // A loop may start inside a frame: loopStart 100 lies in frame 3 (samples 84..111), so 16
    // samples are skipped and 12 served.
    const Sint32 skip = static_cast<Sint32>(reader.loopStart % kSndADPCMFrameSamples);
    reader.bufferAt = skip;
    reader.buffered = kSndADPCMFrameSamples - skip;
    reader.delivered = reader.loopStart;
}

Sint32 SndADPCMRead(SndStage* stage, Sint32 count, float*, float* out, Uint8)
{
    SndADPCMReader& reader = *static_cast<SndADPCMReader*>(stage);
    if (reader.ended)
        return -1;
    const Uint32 last = reader.looping ? reader.loopEnd + 1 : reader.length;
    Sint32 done = 0;
    while (done < count)
    {
        if (reader.delivered >= last)
        {
            if (!reader.looping)
                break;
            SndADPCMRestartLoop(reader);
        }
        if (reader.buffered == 0)
            SndADPCMNextFrame(reader);
        const Sint32 take = std::min<Sint32>(
            {count - done, reader.buffered, static_cast<Sint32>(last - reader.delivered)});
        std::copy(reader.buffer + reader.bufferAt, reader.buffer + reader.bufferAt + take,
                  out + done);
        reader.bufferAt += take;
        reader.buffered -= take;
        reader.delivered += static_cast<Uint32>(take);
        done += take;
    }
    reader.consumed += static_cast<Uint32>(done);
    // A sound that ends exactly with the block is marked as ended too; otherwise the next request
    // would return a block of zeros before the end was reported.
    if (done < count)
    {
        std::fill(out + done, out + count, 0.0f);
        reader.ended = 1;
    }
    else if (!reader.looping && reader.delivered >= reader.length)
        reader.ended = 1;
    return count;
}

SndStage* SndInitADPCM(const SndDecoderParams& params, tSndStagePosition* position)
{
    SndADPCMReader* reader = SndNewStage<SndADPCMReader>();
    if (!reader)
        return nullptr;
    reader->data = params.data;
    reader->length = params.length;
    if (params.loopEnd > 0)
    {
        reader->looping = 1;
        reader->loopStart = static_cast<Uint32>(std::max(params.loopStart, 0));
        reader->loopEnd = static_cast<Uint32>(params.loopEnd);
        reader->loopFrame = reader->loopStart / kSndADPCMFrameSamples;
    }
    reader->process = SndADPCMRead;
    if (position)
        *position = SndADPCMPosition;
    return reader;
}

// Resampler

struct SndResampler : SndStage
{
    Uint32 step = kSndUnitStep;
    Uint32 fraction = 0;
    float window[4] = {}; // y[-1], y0, y1, y2
    Uint8 primed = 0;     // y0..y2 read
};

// Steps through the input at a fixed-point rate and interpolates between y0 and y1. The input
// needed is worked out beforehand and pulled in one go: with step 0x18000 (1.5), fraction 0 and
// count 4 it is 6 samples, plus 3 on the first call to fill the window. The window and fraction
// carry over, so blocks join without a seam.
Sint32 SndResample(SndStage* stage, Sint32 count, float* scratch, float* out, Uint8)
{
    SndResampler& resampler = *static_cast<SndResampler*>(stage);
    const Sint32 prime = resampler.primed ? 0 : 3;
    const Sint32 needed =
        prime + static_cast<Sint32>((resampler.fraction + Uint64(resampler.step) * count) >> 16);
    Sint32 got = 0;
    if (needed > 0)
    {
        // The input goes at the start of scratch and the stages behind get only the part after it,
        // so their own scratch work leaves it alone.
        got = SoundEnginePullStage(stage, needed, scratch + needed, scratch);
        if (got <= 0)
            return got;
        std::fill(scratch + got, scratch + needed, 0.0f);
    }
    Sint32 at = 0;
    if (!resampler.primed)
    {
        resampler.window[0] = 0.0f;
        std::copy(scratch, scratch + 3, resampler.window + 1);
        at = 3;
        resampler.primed = 1;
    }
    const bool cubic = gSoundEngine.config.resamplerQuality >= kSndCubicQuality;
    float* const y = resampler.window;
    for (Sint32 i = 0; i < count; ++i)
    {
        const float x = static_cast<float>(resampler.fraction) / 65536.0f;
        out[i] = cubic ? SoundEngineInterpolateCubic(y, x) : SoundEngineInterpolateLinear(y, x);
        resampler.fraction += resampler.step;
        while (resampler.fraction >= kSndUnitStep)
        {
            resampler.fraction -= kSndUnitStep;
            y[0] = y[1], y[1] = y[2], y[2] = y[3];
            y[3] = scratch[at++];
        }
    }
    return count;
}

// Filters

struct SndLowPass : SndStage
{
    float a = 1.0f;
    float b = 0.0f;
    float y = 0.0f;
};

// One-pole filter, worked in place on out. y carries over to the next block, and a result of 0 or
// less from the source is passed on with y unchanged.
Sint32 SndRunLowPass(SndStage* stage, Sint32 count, float* scratch, float* out, Uint8)
{
    SndLowPass& filter = *static_cast<SndLowPass*>(stage);
    const Sint32 got = SoundEnginePullStage(stage, count, scratch, out);
    for (Sint32 i = 0; i < got; ++i)
    {
        filter.y = filter.b * filter.y + filter.a * out[i];
        out[i] = filter.y;
    }
    return got;
}

struct SndFIR : SndStage
{
    float taps[9] = {};
    float past[8] = {}; // the last eight inputs, oldest first
};

Sint32 SndRunFIR(SndStage* stage, Sint32 count, float* scratch, float* out, Uint8)
{
    SndFIR& filter = *static_cast<SndFIR*>(stage);
    const Sint32 got = SoundEnginePullStage(stage, count, scratch, out);
    for (Sint32 i = 0; i < got; ++i)
    {
        const float input = out[i];
        float sum = filter.taps[0] * input;
        // past[7] is the newest earlier input, so tap k meets the input k samples back: tap 1
        // takes past[7], tap 8 past[0].
        for (Sint32 k = 1; k < 9; ++k)
            sum += filter.taps[k] * filter.past[8 - k];
        std::copy(filter.past + 1, filter.past + 8, filter.past);
        filter.past[7] = input;
        out[i] = sum;
    }
    return got;
}

// One side of a nine-point Hamming window, enough because the taps are symmetric: 1.0 at the
// centre (k = 0), 0.54 at k = 2 and 0.08 at the outermost tap.
float SndHamming(Sint32 k)
{
    return 0.54f + 0.46f * SoundEngineCosine(static_cast<float>(k) * kSndPi / 4.0f);
}

// h[-4..4] from the five designed values, windowed and scaled by 1 / |sum|.
void SndFinishTaps(const float half[5], bool alternating, float taps[9])
{
    float designed[5];
    for (Sint32 k = 0; k < 5; ++k)
        designed[k] = half[k] * SndHamming(k);
    // The filter's gain at 0 Hz or, with alternating signs, at half the sample rate. Each outer
    // value counts twice because it is used on both sides of the centre.
    float sum = designed[0];
    for (Sint32 k = 1; k < 5; ++k)
        sum += 2.0f * designed[k] * (alternating && (k & 1) ? -1.0f : 1.0f);
    const float scale = sum != 0.0f ? 1.0f / std::abs(sum) : 1.0f;
    for (Sint32 k = 0; k < 5; ++k)
        taps[4 + k] = taps[4 - k] = designed[k] * scale;
}

// Time stretcher

constexpr Sint32 kSndStretchHead = 6;
// Enough for the longest piece behind the read position and a frame and a piece ahead of it.
constexpr Sint32 kSndStretchKeep = 520;
// Room for kSndStretchKeep samples behind read, the up to 765 that a frame asks for ahead of it,
// and the surplus of a 256-sample pull.
constexpr Sint32 kSndStretchWindow = 1792;
constexpr Sint32 kSndStretchLongestFrame = 256;

struct SndTimeStretch : SndStage
{
    const Uint8* table = nullptr;
    Uint32 tableLength = 0;
    Sint32 half = 0;
    float ratio = 1.0f;
    float error = 0.0f; // input taken minus output given times the ratio
    Sint64 base = 0;    // input position of window[0]
    Sint32 filled = 0;  // samples in the window
    Sint32 read = 0;    // where the next frame starts, in the window
    Uint8 sourceEnded = 0;
    Uint8 ended = 0;
    float frame[kSndStretchLongestFrame] = {};
    Sint32 frameLength = 0;
    Sint32 frameAt = 0;
    float window[kSndStretchWindow] = {};
};

// The period byte of the frame at an input position; 0 past the table's end.
Sint32 SndStretchPeriod(const SndTimeStretch& stretch, Sint64 position)
{
    // One period byte covers 2 * half input samples, after the six bytes of the head: with half
    // 100, position 450 reads table[8].
    const Sint64 index = kSndStretchHead + position / (2 * stretch.half);
    return index < stretch.tableLength ? stretch.table[index] : 0;
}

// Reads until the window holds want samples past the read position, or the source ends.
void SndStretchFill(SndTimeStretch& stretch, Sint32 want, float* scratch)
{
    // Drops old input but keeps kSndStretchKeep samples behind read, as a slower frame joins to
    // input a piece back. base moves by the same amount, so base + read still names the same input
    // sample.
    if (stretch.read > kSndStretchKeep)
    {
        const Sint32 drop = stretch.read - kSndStretchKeep;
        std::copy(stretch.window + drop, stretch.window + stretch.filled, stretch.window);
        stretch.filled -= drop;
        stretch.read -= drop;
        stretch.base += drop;
    }
    while (!stretch.sourceEnded && stretch.filled - stretch.read < want)
    {
        const Sint32 room = std::min(kSndStretchWindow - stretch.filled, 256);
        if (room <= 0)
            break;
        const Sint32 got =
            SoundEnginePullStage(&stretch, room, scratch, stretch.window + stretch.filled);
        if (got <= 0)
        {
            stretch.sourceEnded = 1;
            break;
        }
        stretch.filled += got;
    }
}

// The next output frame: as it stands, or joined over its length to the input a piece later
// (faster) or earlier (slower), whichever leaves the smaller timing error.
bool SndStretchFrame(SndTimeStretch& stretch, float* scratch)
{
    // Half a table frame: a piece of half a frame plus its period can then take one frame's
    // worth of input away (twice the speed) or give it again (half the speed).
    const Sint32 length = stretch.half;
    const Sint32 piece = stretch.half + SndStretchPeriod(stretch, stretch.base + stretch.read);
    SndStretchFill(stretch, length + piece, scratch);
    const Sint32 ahead = stretch.filled - stretch.read;
    if (ahead <= 0)
        return false;
    // The timing error if the frame goes out as it stands. With half 100, period 60, ratio 2 and
    // error 0, normal is -100; joining to the later input makes it 60, so 160 samples are skipped.
    // The next frame has normal -40, which neither join improves, and goes out plain.
    const float normal = stretch.error + length - length * stretch.ratio;
    float best = normal;
    Sint32 shift = 0;
    if (ahead >= length + piece && std::abs(normal + piece) < std::abs(best))
        best = normal + piece, shift = piece;
    if (stretch.read >= piece && std::abs(normal - piece) < std::abs(best))
        best = normal - piece, shift = -piece;
    const Sint32 count = std::min(length, ahead);
    const float* from = stretch.window + stretch.read;
    for (Sint32 i = 0; i < count; ++i)
    {
        // Rises from 1 / (count + 1) to count / (count + 1), so the frame begins close to the old
        // position and ends close to the shifted one, where the next frame goes on.
        const float fade = static_cast<float>(i + 1) / static_cast<float>(count + 1);
        stretch.frame[i] = shift == 0 ? from[i] : from[i] * (1.0f - fade) + from[i + shift] * fade;
    }
    stretch.read += count + shift;
    stretch.error = shift == 0 ? stretch.error + count - count * stretch.ratio : best;
    stretch.frameLength = count;
    stretch.frameAt = 0;
    return true;
}

// May answer fewer than count samples, without padding, when the source ends; the resampler pads
// such a short block itself. A frame left partly used is served first on the next request.
Sint32 SndRunTimeStretch(SndStage* stage, Sint32 count, float* scratch, float* out, Uint8)
{
    SndTimeStretch& stretch = *static_cast<SndTimeStretch*>(stage);
    if (stretch.ended)
        return -1;
    Sint32 done = 0;
    while (done < count)
    {
        if (stretch.frameAt == stretch.frameLength && !SndStretchFrame(stretch, scratch))
        {
            // What it still held went out; the next request learns of the end.
            stretch.ended = 1;
            break;
        }
        const Sint32 take = std::min(count - done, stretch.frameLength - stretch.frameAt);
        std::copy(stretch.frame + stretch.frameAt, stretch.frame + stretch.frameAt + take,
                  out + done);
        stretch.frameAt += take;
        done += take;
    }
    return done == 0 && stretch.ended ? -1 : done;
}

} // namespace

// Chains

void SoundEngineInsertStage(SndStage*& head, SndStage* stage)
{
    // The lowest order ends up at the head. A stage whose order is already present goes in front
    // of the older one.
    SndStage* before = nullptr;
    SndStage* at = head;
    while (at && at->order < stage->order)
    {
        before = at;
        at = at->next;
    }
    stage->previous = before;
    stage->next = at;
    if (at)
        at->previous = stage;
    if (before)
        before->next = stage;
    else
        head = stage;
}

void SoundEngineRemoveStage(SndStage*& head, SndStage* stage)
{
    if (stage->previous)
        stage->previous->next = stage->next;
    else if (head == stage)
        head = stage->next;
    if (stage->next)
        stage->next->previous = stage->previous;
    stage->next = stage->previous = nullptr;
}

// next is read before the stage is released and freed. Embedded stages get their release call but
// are not freed here. No destructor runs, so whatever a stage holds has to be given back in
// release.
void SoundEngineReleaseChain(SndStage*& head)
{
    SndStage* stage = head;
    head = nullptr;
    while (stage)
    {
        SndStage* const next = stage->next;
        if (stage->release)
            stage->release(stage);
        if (!stage->embedded)
            SoundEngineFree(stage);
        stage = next;
    }
}

// The data path between stages: runs the stage at next with that stage's own channel. With no
// source, or one without a process, the answer is 0, which the callers here treat as the end.
Sint32 SoundEnginePullStage(SndStage* stage, Sint32 count, float* scratch, float* out)
{
    SndStage* const source = stage->next;
    if (!source || !source->process)
        return 0;
    return source->process(source, count, scratch, out, source->channel);
}

// Decoders

Sint32 SoundEngineDecoderSlot(Uint8 codec, bool looping, bool streamFed)
{
    // Being stream-fed outranks looping. Codec 10 with a loop gives 6 + 1 = 7; codec 4 with a loop
    // gives 10, a slot that SoundEngineRegisterDecoders leaves empty, so no decoder is created for
    // it.
    const Sint32 base = SndCodecBase(codec);
    if (base < 0)
        return -1;
    return base + (streamFed ? 2 : looping ? 1 : 0);
}

void SoundEngineRegisterDecoders()
{
    std::fill(std::begin(gSndDecoders), std::end(gSndDecoders), SndDecoderSlotEntry{});
    // The two PCM widths share their readers; the stream-fed variants have no streams to read.
    for (Sint32 base : {0, 3})
    {
        gSndDecoders[base + 0] = {SndInitPCM, sizeof(SndPCMReader)};
        gSndDecoders[base + 1] = {SndInitPCM, sizeof(SndPCMReader)};
    }
    gSndDecoders[6] = {SndInitADPCM, sizeof(SndADPCMReader)};
    gSndDecoders[7] = {SndInitADPCM, sizeof(SndADPCMReader)};
    gSndDecoders[9] = {SoundEngineInitSpeech, SoundEngineSpeechStateBytes()};
}

bool SoundEngineHasDecoder(Sint32 slot)
{
    return slot >= 0 && slot < kSndDecoderSlots && gSndDecoders[slot].init;
}

SndStage* SoundEngineCreateDecoder(const SndDecoderParams& params, tSndStagePosition* position)
{
    if (position)
        *position = nullptr;
    const Sint32 slot = SoundEngineDecoderSlot(params.codec, params.loopEnd > 0, !params.data);
    if (!SoundEngineHasDecoder(slot))
        return nullptr;
    SndStage* const decoder = gSndDecoders[slot].init(params, position);
    if (decoder)
        decoder->order = kSndOrderDecoder;
    return decoder;
}

// Bits 4 and 5 of the header pick the predictor and the low four bits the scale, 2 to the power of
// 12 - shift. Each signed 4-bit value is scaled and added to a prediction from the last two
// outputs. With header 0x12, history {1000, 0} and a first nibble of 15, the result is 937.5 -
// 1024 = -86.5.
void SoundEngineDecodeADPCMFrame(const Uint8* frame, float history[2], float out[28])
{
    static constexpr float kC1[4] = {0.0f, 0.9375f, 1.796875f, 1.53125f};
    static constexpr float kC2[4] = {0.0f, 0.0f, -0.8125f, -0.859375f};
    const Uint8 filter = (frame[0] >> 4) & 3;
    const Uint8 shift = frame[0] & 0x0F;
    // From 13 on the shift count would be negative, so the scale is 0 and only the prediction
    // remains.
    const float scale = shift >= 13 ? 0.0f : static_cast<float>(1 << (12 - shift));
    float p1 = history[0];
    float p2 = history[1];
    for (Sint32 i = 0; i < kSndADPCMFrameSamples; ++i)
    {
        const Uint8 byte = frame[1 + i / 2];
        const Sint32 nibble = (i & 1) ? (byte & 0x0F) : (byte >> 4);
        const Sint32 value = nibble >= 8 ? nibble - 16 : nibble;
        const float sample =
            p1 * kC1[filter] + p2 * kC2[filter] + static_cast<float>(value) * scale;
        p2 = p1;
        p1 = sample;
        out[i] = sample;
    }
    // Newest first, for the next frame; frames therefore have to be decoded in order.
    history[0] = p1;
    history[1] = p2;
}

// Resampler

SndStage* SoundEngineCreateResampler()
{
    SndResampler* resampler = SndNewStage<SndResampler>();
    if (!resampler)
        return nullptr;
    resampler->process = SndResample;
    resampler->order = kSndOrderResampler;
    return resampler;
}

void SoundEngineSetResamplerStep(SndStage* resampler, Uint32 step)
{
    // At most four inputs per output, which keeps one request at no more than 4 * count + 3 input
    // samples in scratch.
    static_cast<SndResampler*>(resampler)->step = std::min(step, kSndMostStep);
}

float SoundEngineInterpolateLinear(const float y[4], float x)
{
    return y[1] + (y[2] - y[1]) * x;
}

float SoundEngineInterpolateCubic(const float y[4], float x)
{
    const float ym1 = y[0], y0 = y[1], y1 = y[2], y2 = y[3];
    // The curve passes through y0 at x = 0 and y1 at x = 1. Its slope at either end is half the
    // difference of that point's two neighbours (c at y0), so successive segments join smoothly.
    const float a = (3.0f * (y0 - y1) - ym1 + y2) / 2.0f;
    const float b = 2.0f * y1 + ym1 - (5.0f * y0 + y2) / 2.0f;
    const float c = (y1 - ym1) / 2.0f;
    return ((a * x + b) * x + c) * x + y0;
}

// Filters

SndStage* SoundEngineCreateLowPass(float cutoff, float rate)
{
    SndLowPass* filter = SndNewStage<SndLowPass>();
    if (!filter)
        return nullptr;
    filter->process = SndRunLowPass;
    filter->order = kSndOrderLowPass;
    SoundEngineSetLowPass(filter, cutoff, rate);
    return filter;
}

void SoundEngineSetLowPass(SndStage* lowPass, float cutoff, float rate)
{
    SndLowPass& filter = *static_cast<SndLowPass*>(lowPass);
    // a + b is 1, so a steady level passes at full strength. Cutoff 1200 at rate 48000 gives a =
    // 0.05 and b = 0.95; a rate of 0 gives a = 1, which passes the input unchanged. y is left
    // alone, so the cutoff can change while a voice plays.
    filter.a = rate > 0.0f ? 2.0f * cutoff / rate : 1.0f;
    filter.b = 1.0f - filter.a;
}

float SoundEngineCosine(float x)
{
    // Reduced to -pi..pi, where the series to x^12 holds to about 1e-4; further out it would not.
    const float period = 2.0f * kSndPi;
    // The cast truncates towards zero, so what remains lies between -period and period, and the
    // two tests that follow bring it into range: 7 becomes about 0.717.
    x -= period * static_cast<float>(static_cast<Sint32>(x / period));
    if (x < 0.0f)
        x += period;
    if (x > kSndPi)
        x -= period;
    const float x2 = x * x;
    float term = 1.0f, sum = 1.0f;
    for (Sint32 n = 1; n <= 6; ++n)
    {
        term *= -x2 / static_cast<float>((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

float SoundEngineSine(float x)
{
    return SoundEngineCosine(x - kSndPi / 2.0f);
}

void SoundEngineDesignLowPass(float fc, float taps[9])
{
    // fc is a fraction of half the sample rate, so 0.25 at 48000 Hz means 6000 Hz. The centre
    // value is set apart because the formula would divide by zero at k = 0; its limit there is fc.
    float half[5] = {fc};
    for (Sint32 k = 1; k < 5; ++k)
        half[k] = SoundEngineSine(k * kSndPi * fc) / (k * kSndPi);
    SndFinishTaps(half, false, taps);
}

void SoundEngineDesignHighPass(float fc, float taps[9])
{
    fc = std::min(fc, 0.8f);
    float half[5] = {fc + 1.0f};
    for (Sint32 k = 1; k < 5; ++k)
        half[k] = -SoundEngineSine(k * kSndPi * fc) / (k * kSndPi);
    SndFinishTaps(half, true, taps);
}

void SoundEngineDesignBandPass(float f1, float f2, float taps[9])
{
    f1 = std::min(f1, 0.8f);
    float half[5] = {f2 - f1};
    // The difference of two low-pass responses, sin(k * pi * f2) - sin(k * pi * f1), written as a
    // product.
    for (Sint32 k = 1; k < 5; ++k)
        half[k] = 2.0f * SoundEngineSine(k * kSndPi * (f2 - f1) / 2.0f) *
                  SoundEngineCosine(k * kSndPi * (f2 + f1) / 2.0f) / (k * kSndPi);
    SndFinishTaps(half, false, taps);
}

SndStage* SoundEngineCreateHighPass(float fc)
{
    SndFIR* filter = SndNewStage<SndFIR>();
    if (!filter)
        return nullptr;
    filter->process = SndRunFIR;
    filter->order = kSndOrderHighPass;
    SoundEngineDesignHighPass(fc, filter->taps);
    return filter;
}

void SoundEngineSetHighPass(SndStage* highPass, float fc)
{
    SoundEngineDesignHighPass(fc, static_cast<SndFIR*>(highPass)->taps);
}

// Time stretcher

SndStage* SoundEngineCreateTimeStretch(const Uint8* table, Uint32 tableLength)
{
    // half comes from table[1] and SndStretchPeriod divides by it, so 0 is refused, as is a table
    // shorter than its head.
    if (!table || tableLength < kSndStretchHead || table[1] == 0)
        return nullptr;
    SndTimeStretch* stretch = SndNewStage<SndTimeStretch>();
    if (!stretch)
        return nullptr;
    stretch->process = SndRunTimeStretch;
    stretch->order = kSndOrderTimeStretch;
    // The table is kept by pointer, not copied, and has to outlive the stage.
    stretch->table = table;
    stretch->tableLength = tableLength;
    stretch->half = table[1];
    return stretch;
}

float SoundEngineTimeStretchRatio(Uint16 speed)
{
    // 4096 is normal speed: 6144 gives 1.5, and values below 2048 or above 8192 are held at 0.5
    // and 2.
    return std::clamp(static_cast<float>(speed) / 4096.0f, 0.5f, 2.0f);
}

void SoundEngineSetTimeStretchSpeed(SndStage* stretch, Uint16 speed)
{
    static_cast<SndTimeStretch*>(stretch)->ratio = SoundEngineTimeStretchRatio(speed);
}

// Conversion

Sint16 SoundEngineConvertSample(float value)
{
    // Saturated first: the rounding trick below keeps only 20 bits and would wrap beyond them.
    value = std::clamp(value, -32768.0f, 32767.0f);
    // 12582912 is 1.5 * 2^23, where neighbouring floats are 1 apart, so the addition itself rounds
    // to a whole number and leaves it in the low bits. The shifts then extend the sign from bit
    // 19: 2.6 gives 0x4B400003 and so 3, -1 gives 0x4B3FFFFF and so -1.
    const float shifted = value + 12582912.0f;
    Sint32 bits;
    std::memcpy(&bits, &shifted, sizeof(bits));
    const Sint32 rounded = static_cast<Sint32>(static_cast<Uint32>(bits) << 12) >> 12;
    return static_cast<Sint16>(std::clamp(rounded, -32768, 32767));
}

// With stride 2, one call on out and another on out + 1 interleave two channels, as the samples
// between are left untouched.
void SoundEngineConvertToPCM16(const float* in, Sint16* out, Sint32 count, Sint32 stride)
{
    for (Sint32 i = 0; i < count; ++i)
        out[std::size_t(i) * stride] = SoundEngineConvertSample(in[i]);
}
