// The polyphase synthesis filterbank: each time slot's 32-point DCT goes into a ring of the last
// 16 slots, and each output sample is one dot product of a ring row with the window.
#include "audio/engine/mpeg/MpegSynthesis.h"

#include "audio/engine/mpeg/CMpegBase.h"
#include "audio/engine/mpeg/MpegTables.h"

#include <cmath>

namespace
{
// Turns 32 subband values per channel into 32 interleaved 16-bit samples, along a fixed-point and
// a float path of the same shape. SynthStep picks the ring columns, the DCT fills one column in
// each half of the ring, and the dot products then read just one half. Both paths step the same
// mRingPosition, and a slot's output also depends on the 15 slots before it, so calls must follow
// slot order. The cosine and window tables are built once and only read afterwards.
constexpr double kSynthPi = 3.14159265358979323846;

// The window coefficient of output sample j for the slot of age a, with the filterbank's signs.
Sint32 SynthCoefficient(int j, int age, bool fixed)
{
    // Quartering turns units of 1/65536 into 1/16384, the scale that the shift by 13 in
    // SynthesisMMX relies on.
    const Sint32 d = MpegWindowD(32 * age + j);
    // Scaled before the sign is applied: truncation toward zero keeps the table symmetric.
    const Sint32 magnitude = fixed ? d / 4 : d;
    if (j < 16)
        return age % 2 == 0 ? magnitude : -magnitude;
    // An even age would need X[32] here, which is zero for this DCT, and column B has no row 16 to
    // hold it. The zero coefficient keeps that cell out of the sum.
    if (j == 16)
        return age % 2 == 0 ? 0 : -magnitude;
    // Above 16 the callers read row 32 - j instead. For even ages X[16 + j] equals -X[48 - j],
    // which flips the sign; for odd ages X[16 - j] equals X[j - 16], so the minus stays.
    return -magnitude;
}

struct sSynthTables
{
    // For each ring phase, the coefficients of each output sample in ring column order.
    Sint16 fixedWindow[16][32][16];
    float floatWindow[16][32][16];
    float evenCos[16][16];
    float oddCos[16][16];

    sSynthTables()
    {
        for (int phase = 0; phase < 16; ++phase)
            for (int j = 0; j < 32; ++j)
                for (int age = 0; age < 16; ++age)
                {
                    // Age 0 sits at column phase and older slots follow, wrapping round: phase 15,
                    // age 1 is column 0.
                    const int column = (phase + age) % 16;
                    fixedWindow[phase][j][column] =
                        static_cast<Sint16>(SynthCoefficient(j, age, true));
                    // Halving units of 1/65536 scales the result by 32768, so the float sums are
                    // already in 16-bit sample units.
                    floatWindow[phase][j][column] =
                        static_cast<float>(SynthCoefficient(j, age, false)) * 0.5f;
                }
        for (int r = 0; r < 16; ++r)
            for (int n = 0; n < 16; ++n)
            {
                evenCos[r][n] = static_cast<float>(std::cos(r * (2 * n + 1) * kSynthPi / 32));
                oddCos[r][n] =
                    static_cast<float>(std::cos((2 * r + 1) * (2 * n + 1) * kSynthPi / 64));
            }
    }
};

const sSynthTables& SynthTables()
{
    static const sSynthTables tables;
    return tables;
}

// Builds the tables during start-up rather than in the first slot. Code that runs earlier can
// still call SynthTables, which builds them on first use.
const sSynthTables& gSynthTablesAtStart = SynthTables();

struct sSynthCoefficients
{
    Sint16 table[2][16][16];
    // The same by column: [matrix][n][r], so that the 16 sums of a matrix grow side by side.
    Sint32 columns[2][16][16];
    sSynthCoefficients()
    {
        for (int r = 0; r < 16; ++r)
            for (int n = 0; n < 16; ++n)
            {
                table[0][r][n] = static_cast<Sint16>(static_cast<int>(
                    16384 * std::cos((2 * r + 1) * (2 * n + 1) * kSynthPi / 64) + 0.5));
                table[1][r][n] = static_cast<Sint16>(
                    static_cast<int>(16384 * std::cos(r * (2 * n + 1) * kSynthPi / 32) + 0.5));
            }
        for (int m = 0; m < 2; ++m)
            for (int r = 0; r < 16; ++r)
                for (int n = 0; n < 16; ++n)
                    columns[m][n][r] = table[m][r][n];
    }
};

const sSynthCoefficients gSynthCoefficients;

// Where the slot at ring position p writes and which half it reads.
struct sSynthColumns
{
    int halfA, columnA, halfB, columnB, readHalf, phase;
};

// The ring steps back one position at the start of every slot.
sSynthColumns SynthStep(Uint8& position)
{
    // Adding 15 modulo 16 steps back by one without going negative: 0 becomes 15.
    position = static_cast<Uint8>((position + 15) & 15);
    const int p = position;
    // Column A always lands in an even column and column B in an odd one, and the half read is the
    // one that just received column B. For p = 5, A goes to half 1 column 6 and B to half 0 column
    // 5; half 0 column 6 still holds A of the previous slot, at age 1.
    if (p % 2 == 1)
        return {1, (p + 1) % 16, 0, p, 0, p};
    return {0, p, 1, p + 1, 1, p + 1};
}

Sint16 SynthSaturate(Sint32 value)
{
    return static_cast<Sint16>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

// Sixteen products of up to 2^30 can total 2^34, so the sum is unsigned, where wrapping is well
// defined.
Sint32 SynthDot(const Sint16* row, const Sint16* coefficients)
{
    // 32-bit sums that wrap, as the multiply-add instructions form them.
    Uint32 sum = 0;
    for (int c = 0; c < 16; ++c)
        sum += static_cast<Uint32>(Sint32{row[c]} * Sint32{coefficients[c]});
    return static_cast<Sint32>(sum);
}
} // namespace

const Sint16 (&MpegDctCoefficients())[2][16][16]
{
    return gSynthCoefficients.table;
}

void MpegDct32MMX(Sint16* columnA, Sint16* columnB, const Sint16* input, int stride)
{
    Sint16 even[16];
    Sint16 odd[16];
    for (int n = 0; n < 16; ++n)
    {
        // Mirrored inputs share a cosine up to sign, so one 32 by 32 product splits into two of 16
        // by 16. The sums keep 16 bits: 20000 + 20000 would become -25536.
        even[n] = static_cast<Sint16>(input[n] + input[31 - n]);
        odd[n] = static_cast<Sint16>(input[n] - input[31 - n]);
    }
    // 32-bit sums that wrap, as the multiply-add instructions form them.
    Uint32 evenSum[16] = {};
    Uint32 oddSum[16] = {};
    for (int n = 0; n < 16; ++n)
    {
        const Sint32* evenColumn = gSynthCoefficients.columns[1][n];
        const Sint32* oddColumn = gSynthCoefficients.columns[0][n];
        for (int r = 0; r < 16; ++r)
        {
            evenSum[r] += static_cast<Uint32>(evenColumn[r] * Sint32{even[n]});
            oddSum[r] += static_cast<Uint32>(oddColumn[r] * Sint32{odd[n]});
        }
    }
    Sint16 x[32];
    for (int r = 0; r < 16; ++r)
    {
        // The coefficients are scaled by 16384, which the shift by 14 removes, rounding down.
        x[2 * r] = static_cast<Sint16>(static_cast<Sint32>(evenSum[r]) >> 14);
        x[2 * r + 1] = static_cast<Sint16>(static_cast<Sint32>(oddSum[r]) >> 14);
    }
    // X[16] goes into row 0 of both columns; only column A has a row 16, holding X[0].
    for (int j = 0; j <= 16; ++j)
        columnA[j * stride] = x[16 - j];
    for (int j = 0; j < 16; ++j)
        columnB[j * stride] = x[16 + j];
}

void MpegDct32Float(const float* input, float* columnA, float* columnB, int stride)
{
    const sSynthTables& tables = SynthTables();
    float even[16];
    float odd[16];
    for (int n = 0; n < 16; ++n)
    {
        even[n] = input[n] + input[31 - n];
        odd[n] = input[n] - input[31 - n];
    }
    float x[32];
    for (int r = 0; r < 16; ++r)
    {
        float sumEven = 0;
        float sumOdd = 0;
        for (int n = 0; n < 16; ++n)
        {
            sumEven += tables.evenCos[r][n] * even[n];
            sumOdd += tables.oddCos[r][n] * odd[n];
        }
        x[2 * r] = sumEven;
        x[2 * r + 1] = sumOdd;
    }
    for (int j = 0; j <= 16; ++j)
        columnA[j * stride] = x[16 - j];
    for (int j = 0; j < 16; ++j)
        columnB[j * stride] = x[16 + j];
}

void MpegStoreSample(Sint16* to, float value)
{
    // Clipping comes before the cast because converting an out-of-range float to an integer is
    // undefined. NaN fails every comparison, including with itself, and is stored as 0.
    if (value >= 32767.0f)
        *to = 32767;
    else if (value <= -32768.0f)
        *to = -32768;
    else if (value == value)
        *to = static_cast<Sint16>(value);
    else
        *to = 0;
}

void CMpegBase::SynthesisMMX(Sint16* out, const Sint16* input)
{
    // Stepped once per slot, outside the loop, so that all channels use the same columns.
    const sSynthColumns where = SynthStep(mRingPosition);
    const sSynthTables& tables = SynthTables();
    for (Uint32 channel = 0; channel < mChannels; ++channel)
    {
        auto& ring = mSynthesis.fixedRing[channel];
        MpegDct32MMX(&ring[where.halfA][0][where.columnA], &ring[where.halfB][0][where.columnB],
                     input + 32 * channel, 16);
        // Without an output buffer the slot still enters the ring, so later slots find their full
        // history.
        if (!out)
            continue;
        const auto& half = ring[where.readHalf];
        const auto& window = tables.fixedWindow[where.phase];
        Sint16* to = out + channel;
        for (int j = 0; j < 16; ++j)
            to[j * mChannels] = SynthSaturate(SynthDot(half[j], window[j]) >> 13);
        {
            // Only the upper halves of sample 16's products count.
            Uint32 sum = 0;
            // The phase is always odd, so the odd columns hold the even ages, whose coefficient
            // here is zero.
            for (int c = 0; c < 16; c += 2)
            {
                const Sint32 product = Sint32{half[16][c]} * Sint32{window[16][c]};
                sum += static_cast<Uint32>(product) & 0xffff0000u;
            }
            to[16 * mChannels] = SynthSaturate(static_cast<Sint32>(sum) >> 13);
        }
        for (int j = 17; j < 32; ++j)
            to[j * mChannels] = SynthSaturate(SynthDot(half[32 - j], window[j]) >> 13);
    }
}

void CMpegBase::SynthesisFloat(Sint16* out, const float* input)
{
    const sSynthColumns where = SynthStep(mRingPosition);
    const sSynthTables& tables = SynthTables();
    for (Uint32 channel = 0; channel < mChannels; ++channel)
    {
        auto& ring = mSynthesis.floatRing[channel];
        MpegDct32Float(input + 32 * channel, &ring[where.halfA][0][where.columnA],
                       &ring[where.halfB][0][where.columnB], 16);
        if (!out)
            continue;
        const auto& half = ring[where.readHalf];
        const auto& window = tables.floatWindow[where.phase];
        Sint16* to = out + channel;
        for (int j = 0; j < 32; ++j)
        {
            // Rows 1 to 15 serve two samples each: j = 17 reads row 15 again, with its own
            // coefficients.
            const float* row = half[j <= 16 ? j : 32 - j];
            float sum = 0;
            for (int c = 0; c < 16; ++c)
                sum += row[c] * window[j][c];
            MpegStoreSample(to + j * mChannels, sum);
        }
    }
}
