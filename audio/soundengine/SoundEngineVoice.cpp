/*
 * Derives the values a voice plays with: a 4.12 rate factor, a 0..127 volume, an attenuation and
 * an environment send. SoundEngineTick moves the table indices, fade and envelope first and then
 * calls in here, so these functions read positions that are already current. The volume is worked
 * out anew from its factors on each call, while the pitch ratio is kept until it is set to 0.
 * Voice indices are used unchecked and no lock is taken here; the tick runs with the engine's
 * mutex held.
 */
#include "audio/soundengine/SoundEngineVoice.h"

#include "audio/soundengine/SoundEngineState.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{

// The fraction of 2^(k/256) in 256ths, rounded to nearest.
constexpr Uint8 kSndPitchFractions[256] = {
    0,   1,   1,   2,   3,   3,   4,   5,   6,   6,   7,   8,   8,   9,   10,  11,  11,  12,  13,
    14,  14,  15,  16,  16,  17,  18,  19,  19,  20,  21,  22,  22,  23,  24,  25,  25,  26,  27,
    28,  29,  29,  30,  31,  32,  32,  33,  34,  35,  36,  36,  37,  38,  39,  40,  40,  41,  42,
    43,  44,  44,  45,  46,  47,  48,  48,  49,  50,  51,  52,  53,  53,  54,  55,  56,  57,  58,
    58,  59,  60,  61,  62,  63,  64,  65,  65,  66,  67,  68,  69,  70,  71,  72,  72,  73,  74,
    75,  76,  77,  78,  79,  80,  81,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,
    93,  94,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129,
    130, 131, 132, 133, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 149, 150,
    151, 152, 153, 154, 155, 156, 157, 159, 160, 161, 162, 163, 164, 165, 166, 168, 169, 170, 171,
    172, 173, 175, 176, 177, 178, 179, 180, 182, 183, 184, 185, 186, 188, 189, 190, 191, 192, 194,
    195, 196, 197, 198, 200, 201, 202, 203, 205, 206, 207, 208, 210, 211, 212, 214, 215, 216, 217,
    219, 220, 221, 222, 224, 225, 226, 228, 229, 230, 232, 233, 234, 236, 237, 238, 240, 241, 242,
    244, 245, 246, 248, 249, 250, 252, 253, 255,
};

// 2000 x log10(volume / 127), rounded, with the low end bent down to silence.
constexpr Sint16 kSndVolumeAttenuation[128] = {
    -10000, -4200, -3700, -3300, -3003, -2810, -2651, -2517, -2401, -2299, -2208, -2125, -2049,
    -1980,  -1915, -1855, -1799, -1747, -1697, -1650, -1606, -1563, -1523, -1484, -1447, -1412,
    -1378,  -1345, -1313, -1283, -1253, -1225, -1202, -1171, -1145, -1119, -1095, -1071, -1048,
    -1025,  -1003, -982,  -961,  -941,  -921,  -901,  -882,  -863,  -845,  -827,  -810,  -792,
    -776,   -759,  -743,  -727,  -711,  -696,  -681,  -666,  -651,  -637,  -623,  -609,  -601,
    -582,   -569,  -555,  -543,  -530,  -517,  -505,  -493,  -481,  -469,  -457,  -446,  -435,
    -423,   -412,  -401,  -391,  -380,  -369,  -359,  -349,  -339,  -329,  -319,  -309,  -299,
    -290,   -280,  -271,  -261,  -252,  -246,  -234,  -225,  -216,  -208,  -199,  -190,  -182,
    -174,   -165,  -157,  -149,  -141,  -133,  -125,  -117,  -109,  -101,  -94,   -86,   -79,
    -71,    -64,   -57,   -49,   -42,   -35,   -28,   -21,   -14,   -7,    0,
};

// Also the last index of the 128-entry curves and the attenuation table, so a clamp to it doubles
// as their bounds check.
constexpr Sint32 kSndMaxVolume = 127;

// Past 18 octaves up the factor no longer fits 32 bits; at 13 octaves down it is 0.
constexpr Sint32 kSndMaxOctavesUp = 18;
constexpr Sint32 kSndMaxOctavesDown = 13;

Uint16 SndSaturate16(Uint32 value)
{
    // A bare cast would turn 65536, the factor four octaves up, into 0, which in pitchRatio means
    // not yet computed.
    return static_cast<Uint16>(std::min<Uint32>(value, 0xFFFF));
}

// Levels and curves come from sound data: every factor is kept on the 0..127 volume scale.
Sint32 SndClamp127(Sint32 value)
{
    return std::clamp(value, 0, kSndMaxVolume);
}

} // namespace

// Whole octaves become shifts and the remainder a table lookup. For 700 cents the step is 149, its
// fraction 127, and the result 383 * 4096 >> 8 = 6128, about 1.496 in 4.12.
Sint32 SoundEnginePitchToFactor(Sint32 cents)
{
    // 64 bits wide because at 18 octaves up the scale is 2^30, and multiplying it by up to 511
    // passes 32 bits before the shift brings it back.
    Sint64 scale = 4096;
    if (cents >= 1200)
    {
        const Sint32 octaves = cents / 1200;
        if (octaves > kSndMaxOctavesUp)
            return std::numeric_limits<Sint32>::max();
        cents -= 1200 * octaves;
        scale <<= octaves;
    }
    else if (cents <= -1200)
    {
        // Leaves a remainder in -1199..0: -1300 gives one octave and -100, and exactly -1200 gives
        // one octave and 0.
        const Sint32 octaves = (-1200 - cents) / 1200 + 1;
        cents += 1200 * octaves;
        scale >>= std::min(octaves, kSndMaxOctavesDown);
    }
    // 256 steps per octave.
    const Sint32 step = std::max((cents * 13980) >> 16, -255);
    if (step >= 0)
        return static_cast<Sint32>(((256 + kSndPitchFractions[step]) * scale) >> 8);
    // A negative step borrows an octave: the index wraps up by 256 and the extra shift halves the
    // result. At -100 cents the step is -22, the fraction at 234 is 226, and 482 * 4096 >> 9 =
    // 3856.
    return static_cast<Sint32>(((256 + kSndPitchFractions[256 + step]) * scale) >> 9);
}

void SoundEngineComputePitch(Sint32 voiceIndex)
{
    SndVoice& voice = gSoundEngine.voices[voiceIndex];
    // Whoever changes the offset, bend or table position must zero the ratio, or the old pitch
    // stays in use.
    if (voice.pitchRatio == 0)
    {
        Sint32 cents = voice.pitchOffset;
        if (voice.bendRange != 0)
        {
            Sint32 bend = voice.bend;
            if (voice.bendCurve)
                bend = voice.bendCurve[SndClamp127(bend)];
            // 64 is the centre: with a range of 200 cents, a bend of 0 gives -200 and 127 gives
            // 196.
            cents += ((bend - 64) * voice.bendRange) >> 6;
        }
        if (voice.pitchTable)
            cents += ((voice.pitchTable[voice.pitchTableIndex] - 64) * voice.pitchDepth) >> 6;
        voice.pitchRatio = SndSaturate16(static_cast<Uint32>(SoundEnginePitchToFactor(cents)));
    }
    // Applied outside the cached part, so a new pitchFactor takes effect without clearing the
    // ratio. The cast keeps the product of two 16-bit values unsigned, where it still fits.
    voice.rateFactor =
        SndSaturate16((static_cast<Uint32>(voice.pitchFactor) * voice.pitchRatio) >> 12);
    // A streaming hardware buffer plays at most twice its rate.
    constexpr Uint16 kStreaming = kSndClassHardware | kSndClassStreaming;
    if ((voice.voiceClass & kStreaming) == kStreaming)
        voice.rateFactor = std::min<Uint16>(voice.rateFactor, 8192);
}

void SoundEngineComputeVolume(Sint32 voiceIndex)
{
    SndVoice& voice = gSoundEngine.voices[voiceIndex];
    // Each factor at most 127, so the product stays far inside 32 bits.
    Sint32 volume = SndClamp127(voice.baseVolume) * SndClamp127(voice.envelopeLevel >> 16) *
                    SndClamp127(voice.fadeLevel >> 16) * SndClamp127(gSoundEngine.masterVolume) /
                    (kSndMaxVolume * kSndMaxVolume * kSndMaxVolume);
    // Table entries are signed, so a negative one makes the product negative until the clamp below
    // turns it into silence. That clamp also keeps the curve index in range.
    if (voice.volumeTable)
        volume = voice.volumeTable[voice.volumeTableIndex] * volume / kSndMaxVolume;
    volume = SndClamp127(volume);
    if (voice.volumeCurve)
        volume = SndClamp127(voice.volumeCurve[volume]);
    voice.volume = static_cast<Uint8>(volume);
}

Sint16 SoundEngineVolumeToAttenuation(Sint32 volume)
{
    return kSndVolumeAttenuation[SndClamp127(volume)];
}

void SoundEngineEnterEnvelopePoint(SndVoice& voice, const SoundEnvelopePoint& point)
{
    // A point of no duration lasts one tick, reaching its level in that tick.
    voice.segmentTicks = point.ticks < 0 ? kSndEnvelopeHold : std::max(point.ticks, 1);
    // Starts from the level actually reached, so a remainder lost to truncation is not carried
    // into later segments. From 0 to 100 in 50 ticks the rate is 131072, or 2.0 a tick. A held
    // point divides by so many ticks that a level on the volume scale gets rate 0 and stays where
    // it is.
    const Sint64 rate =
        ((static_cast<Sint64>(SndClamp127(point.target)) << 16) - voice.envelopeLevel) /
        voice.segmentTicks;
    voice.envelopeRate = static_cast<Sint32>(std::clamp<Sint64>(
        rate, std::numeric_limits<Sint32>::min(), std::numeric_limits<Sint32>::max()));
}

SoundEnvelopePoint SoundEngineEnvelopePoint(const SndVoice& voice, Uint32 index)
{
    SoundEnvelopePoint point;
    // Copied bytewise because the bank data need not be aligned for the struct. The index is not
    // checked here; the tick compares it with segmentCount first.
    std::memcpy(&point, reinterpret_cast<const Uint8*>(voice.envelope) + index * sizeof(point),
                sizeof(point));
    return point;
}

void SoundEngineComputeSend(Sint32 voiceIndex)
{
    SndVoice& voice = gSoundEngine.voices[voiceIndex];
    const Uint8 environment =
        gSoundEngine.environmentSend[(voice.voiceClass & kSndClassHardware) ? 1 : 0];
    voice.sendValue =
        SndSaturate16((static_cast<Uint32>(voice.send) * voice.sendFactor * environment) >> 6);
}
