/*
 * Decodes a bit stream into frames of samples by linear prediction. SndSpeechStart has to succeed
 * first, since it sets the bit position, the gain table and the cleared filter state that
 * SndSpeechDecodeFrame carries from frame to frame. A frame takes two passes: its bits become
 * excitation in decoder.buffer, then SpeechSynthesise filters that in place into output. Between
 * the passes the newest excitation is saved as history for the pitch part of the next frame.
 */
#include "audio/engine/SndSpeechDecoder.h"

#include <algorithm>
#include <cmath>

namespace
{
// Half of the 64 coded coefficients; SndSpeechReflection mirrors the others with the opposite
// sign. Indexes 0 and 32 both give 0.
constexpr float kSndSpeechRCHalf[33] = {
    0.0f,          -0.996775985f,  -0.990327001f, -0.98387903f,  -0.977430999f, -0.970982015f,
    -0.964533985f, -0.958085001f,  -0.95163703f,  -0.930754006f, -0.904959977f, -0.87916702f,
    -0.853372991f, -0.827579021f,  -0.801786005f, -0.775991976f, -0.750198007f, -0.724404991f,
    -0.698611021f, -0.670634985f,  -0.619047999f, -0.567460001f, -0.515873015f, -0.464286f,
    -0.412698001f, -0.361110985f,  -0.309524f,    -0.257937014f, -0.206349f,    -0.154762f,
    -0.103174999f, -0.0515870005f, 0.0f};

constexpr Uint32 kSndSpeechBufferSize = kSndSpeechHistory + kSndSpeechFrameSamples;

// A field of up to 8 bits; false when the data ends first.
bool SpeechBits(SndSpeechDecoder& decoder, Uint32 count, Uint32& out)
{
    // The sum is made in 64 bits so that it cannot wrap. On failure neither the position nor out
    // changes.
    if (Uint64(decoder.bitAt) + count > Uint64(decoder.size) * 8)
        return false;
    Uint32 value = 0;
    for (Uint32 i = 0; i < count; ++i)
    {
        const Uint32 at = decoder.bitAt + i;
        value |= Uint32((decoder.data[at >> 3] >> (at & 7)) & 1) << i;
    }
    decoder.bitAt += count;
    out = value;
    return true;
}

bool SpeechBit(SndSpeechDecoder& decoder, Uint32& out)
{
    return SpeechBits(decoder, 1, out);
}

// 1 bits up to the first 0 (consumed), at most limit of them; false when the data ends first.
bool SpeechOnes(SndSpeechDecoder& decoder, Uint32 limit, Uint32& ones)
{
    ones = 0;
    Uint32 bit = 0;
    while (ones < limit)
    {
        if (!SpeechBit(decoder, bit))
            return false;
        if (bit == 0)
            return true;
        ++ones;
    }
    // Stopping at the limit consumes no closing 0: with limit 8, eight 1 bits are a complete
    // prefix.
    return true;
}

bool SpeechSigned(SndSpeechDecoder& decoder, Uint32 magnitude, float& out)
{
    Uint32 sign = 0;
    if (!SpeechBit(decoder, sign))
        return false;
    out = sign ? float(magnitude) : -float(magnitude);
    return true;
}

// Magnitudes from 7 up: each leading 1 bit adds one and a set sign bit means positive, so the bits
// 1, 1, 0, 1 give +9.
bool SpeechLargeValue(SndSpeechDecoder& decoder, float& out)
{
    Uint32 ones = 0;
    if (!SpeechOnes(decoder, ~Uint32{0}, ones))
        return false;
    return SpeechSigned(decoder, 7 + ones, out);
}

// One code of the two-state excitation code. run receives the zeros of a run, else 0.
bool SpeechCodedValue(SndSpeechDecoder& decoder, Uint32& state, float& value, Uint32& run)
{
    run = 0;
    Uint32 ones = 0;
    Uint32 bit = 0;
    if (state == 0)
    {
        // State 0 has its shortest codes for small values: 00 is 0, 01 is -1 and 10 is +1. Two to
        // seven 1 bits give a signed magnitude of 2 or more and move to state 1.
        if (!SpeechOnes(decoder, 8, ones))
            return false;
        if (ones == 0)
        {
            if (!SpeechBit(decoder, bit))
                return false;
            value = bit ? -1.0f : 0.0f;
            return true;
        }
        if (ones == 1)
        {
            value = 1.0f;
            return true;
        }
        if (ones <= 6)
        {
            state = 1;
            return SpeechSigned(decoder, ones, value);
        }
        if (ones == 7)
        {
            state = 1;
            return SpeechLargeValue(decoder, value);
        }
    }
    else
    {
        // State 1 spends fewer bits on larger values: -2 is 100 here but 1100 in state 0. A
        // leading 0 means magnitude 0 or 1 and drops back to state 0.
        if (!SpeechOnes(decoder, 7, ones))
            return false;
        if (ones == 0)
        {
            if (!SpeechBit(decoder, bit))
                return false;
            if (bit == 0)
            {
                value = 0.0f;
                state = 0;
                return true;
            }
            state = 0;
            return SpeechSigned(decoder, 1, value);
        }
        if (ones <= 5)
            return SpeechSigned(decoder, ones + 1, value);
        if (ones == 6)
            return SpeechLargeValue(decoder, value);
    }
    // Reached from either state when its longest prefix is read, eight 1 bits in state 0 or seven
    // in state 1. Six more bits give a run of 7 to 70 zeros.
    Uint32 n = 0;
    if (!SpeechBits(decoder, 6, n))
        return false;
    state = 0;
    value = 0.0f;
    run = 7 + n;
    return true;
}

// count values at the given stride into e, in the frame's excitation mode.
bool SpeechExcitation(SndSpeechDecoder& decoder, bool coded, float* e, Uint32 first, Uint32 stride,
                      Uint32 count)
{
    Uint32 state = 0;
    Uint32 done = 0;
    while (done < count)
    {
        float value = 0.0f;
        Uint32 run = 0;
        if (coded)
        {
            if (!SpeechCodedValue(decoder, state, value, run))
                return false;
        }
        else
        {
            Uint32 bit = 0;
            if (!SpeechBit(decoder, bit))
                return false;
            if (bit)
            {
                if (!SpeechBit(decoder, bit))
                    return false;
                value = bit ? 2.0f : -2.0f;
            }
        }
        // A run may be longer than the room left: 40 zeros with 10 positions to go write 10. This
        // keeps the writes inside e.
        const Uint32 positions = run ? std::min(run, count - done) : 1;
        for (Uint32 i = 0; i < positions; ++i, ++done)
            e[first + done * stride] = value;
    }
    return true;
}

float SpeechAt(const float* e, Sint32 t)
{
    return t >= 0 && t < Sint32(kSndSpeechSubframeSamples) ? e[t] : 0.0f;
}

void SpeechSynthesise(SndSpeechDecoder& decoder, Uint32 from, Uint32 to)
{
    float lpc[kSndSpeechOrder];
    SndSpeechToPrediction(decoder.rc, lpc);
    float* const frame = decoder.buffer + kSndSpeechHistory;
    for (Uint32 n = from; n < to; ++n)
    {
        double sum = frame[n];
        for (Uint32 j = 0; j < kSndSpeechOrder; ++j)
            sum += double(lpc[j]) * double(decoder.memory[j]);
        const float y = static_cast<float>(sum);
        std::copy_backward(decoder.memory, decoder.memory + kSndSpeechOrder - 1,
                           decoder.memory + kSndSpeechOrder);
        // The filter feeds back the unrounded output, so rounding the samples to whole numbers
        // never disturbs later ones.
        decoder.memory[0] = y;
        // Ties to even under the default rounding mode.
        frame[n] = std::nearbyint(y);
    }
}
} // namespace

float SndSpeechReflection(Uint32 index)
{
    // The mask keeps larger arguments inside the table. Index 63 gives -kSndSpeechRCHalf[1], about
    // +0.997.
    index &= 63;
    return index <= 32 ? kSndSpeechRCHalf[index] : -kSndSpeechRCHalf[64 - index];
}

void SndSpeechToPrediction(const float rc[kSndSpeechOrder], float lpc[kSndSpeechOrder])
{
    // The lattice filter starts in its state just after a unit impulse, so first collects the next
    // twelve samples of the impulse response. The last inner loop then solves for the direct
    // coefficients that give the same response. With rc[0] = 0.5 and the rest 0, first begins
    // -0.5, 0.25 and lpc is -0.5 followed by zeros.
    float tmp[kSndSpeechOrder] = {1.0f};
    for (Uint32 k = 0; k + 1 < kSndSpeechOrder; ++k)
        tmp[1 + k] = rc[k];
    float first[kSndSpeechOrder] = {};
    for (Uint32 i = 0; i < kSndSpeechOrder; ++i)
    {
        float x = -tmp[11] * rc[11];
        // j has to count down: each tmp[j] is moved up to tmp[j + 1] before the next round
        // replaces it.
        for (Sint32 j = 10; j >= 0; --j)
        {
            x = x - tmp[j] * rc[j];
            tmp[j + 1] = x * rc[j] + tmp[j];
        }
        first[i] = tmp[0] = x;
        for (Uint32 j = 0; j < i; ++j)
            x = x - first[i - 1 - j] * lpc[j];
        lpc[i] = x;
    }
}

bool SndSpeechStart(SndSpeechDecoder& decoder, const Uint8* data, Uint32 size)
{
    decoder = SndSpeechDecoder{};
    decoder.data = data;
    decoder.size = data ? size : 0;
    Uint32 flag = 0, t = 0, g = 0, r = 0;
    if (!SpeechBits(decoder, 1, flag) || !SpeechBits(decoder, 4, t) || !SpeechBits(decoder, 4, g) ||
        !SpeechBits(decoder, 6, r))
        return false;
    decoder.reducedBandwidth = flag != 0;
    // With t up to 15 and r up to 63, the threshold is 17 to 32 and each gain is 1.04 to 1.103
    // times the one before it.
    decoder.threshold = 32 - t;
    const float ratio = 1.04f + 0.001f * float(r);
    decoder.gain[0] = float(g + 1) * 8.0f;
    for (Uint32 i = 1; i < 64; ++i)
        decoder.gain[i] = decoder.gain[i - 1] * ratio;
    return true;
}

// On failure the coefficients, the filter memory and the history are as before, but bitAt may have
// moved and the frame area may be partly overwritten, so the call cannot simply be repeated.
bool SndSpeechDecodeFrame(SndSpeechDecoder& decoder)
{
    float target[kSndSpeechOrder];
    Uint32 i0 = 0;
    for (Uint32 k = 0; k < kSndSpeechOrder; ++k)
    {
        Uint32 index = 0;
        if (!SpeechBits(decoder, k < 4 ? 6 : 5, index))
            return false;
        if (k == 0)
            i0 = index;
        // The first four coefficients can use the whole table. The 5-bit indexes of the other
        // eight reach only entries 16 to 47, about -0.75 to +0.72.
        target[k] = SndSpeechReflection(k < 4 ? index : 16 + index);
    }
    float delta[kSndSpeechOrder];
    // A quarter of the way to the target. The four synthesis steps add it one at a time, so the
    // filter changes gradually and reaches the target at sample 36.
    for (Uint32 k = 0; k < kSndSpeechOrder; ++k)
        delta[k] = (target[k] - decoder.rc[k]) * 0.25f;
    // The raw index of the first coefficient also chooses the excitation mode, so the stream has
    // no separate bit for it.
    const bool coded = i0 < decoder.threshold;

    float* const buffer = decoder.buffer;
    for (Uint32 s = 0; s < 4; ++s)
    {
        Uint32 lag = 0, pitchIndex = 0, gainIndex = 0;
        if (!SpeechBits(decoder, 8, lag) || !SpeechBits(decoder, 4, pitchIndex) ||
            !SpeechBits(decoder, 6, gainIndex))
            return false;
        const Sint32 at = Sint32(kSndSpeechHistory + kSndSpeechSubframeSamples * s);
        // The pitch source starts 108 to 363 samples back, so all 108 samples read lie before this
        // subframe. In subframe 0 a lag above 216 makes it negative: lag 255 gives 324 - 108 - 255
        // = -39.
        const Sint32 source = at - Sint32(kSndSpeechSubframeSamples) - Sint32(lag);
        const float pitchGain = float(pitchIndex) * 0.06666667f;
        float amplitude = decoder.gain[gainIndex];

        float e[kSndSpeechSubframeSamples] = {};
        if (!decoder.reducedBandwidth)
        {
            if (!SpeechExcitation(decoder, coded, e, 0, 1, kSndSpeechSubframeSamples))
                return false;
        }
        else
        {
            Uint32 offset = 0, zero = 0;
            if (!SpeechBit(decoder, offset) || !SpeechBit(decoder, zero) ||
                !SpeechExcitation(decoder, coded, e, offset, 2, kSndSpeechSubframeSamples / 2))
                return false;
            if (!zero)
            {
                for (Uint32 j = 0; j < kSndSpeechSubframeSamples / 2; ++j)
                {
                    // Fills the positions of the other parity. Neighbours at odd distances are all
                    // decoded samples, so writing in place does not affect later sums.
                    const Sint32 t = Sint32(1 - offset + 2 * j);
                    e[t] = 0.018032679f * (SpeechAt(e, t - 5) + SpeechAt(e, t + 5)) -
                           0.114591561f * (SpeechAt(e, t - 3) + SpeechAt(e, t + 3)) +
                           0.597385943f * (SpeechAt(e, t - 1) + SpeechAt(e, t + 1));
                }
                amplitude *= 0.5f;
            }
        }
        for (Uint32 i = 0; i < kSndSpeechSubframeSamples; ++i)
        {
            // A lag reaching before the history finds nothing there.
            const Sint32 from = source + Sint32(i);
            const float pitch = from >= 0 ? buffer[from] : 0.0f;
            buffer[at + Sint32(i)] = amplitude * e[i] + pitchGain * pitch;
        }
    }
    // Has to come before the synthesis, which overwrites the excitation with output. The last 324
    // excitation samples become the history of the next frame.
    std::copy(buffer + kSndSpeechFrameSamples, buffer + kSndSpeechBufferSize, buffer);

    static constexpr Uint32 kSteps[4][2] = {{0, 12}, {12, 24}, {24, 36}, {36, 432}};
    for (const auto& step : kSteps)
    {
        for (Uint32 k = 0; k < kSndSpeechOrder; ++k)
            decoder.rc[k] += delta[k];
        SpeechSynthesise(decoder, step[0], step[1]);
    }
    return true;
}
