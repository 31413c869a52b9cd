/*
 * Runs the modules of a control graph one at a time: SoundEngineModuleEvaluate switches on the
 * type, reads the inputs and the constants in the loaded record, and leaves the result in word 0
 * or, for the demultiplexer, in the module's storage. What a module remembers between runs sits in
 * its words, wide values and storage, so each call counts as one tick. SoundEngineModuleStorage
 * gives the storage size, and SoundEngineModuleInit must set the starting words before the first
 * run. Players take a longer path: SndPlayer picks a sound identifier, and its top two bits choose
 * a handler that starts, updates or stops the voice. SoundEngineModuleRelease ends that voice when
 * the module goes away.
 */
#include "audio/soundengine/SoundEngineModules.h"

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineBank.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "audio/soundengine/cISndVoiceOutput.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Indexed by the type number, so the order of the rows matters. The first number covers the
// furthest constant the type's code reads: type 30 reads four bytes at 28, hence 32.
constexpr SndModuleType kSndModuleTypes[kSndModuleTypeCount] = {
    {0, 0, 0},                 // 0: none
    {12, 24, kSndOutWords},    // 1 argument holder
    {12, 24, kSndOutWords},    // 2 trigger pulse
    {12, 24, kSndOutWords},    // 3 trigger pulse
    {20, 68, kSndOutWords},    // 4 player
    {28, 28, kSndOutWords},    // 5 range trigger
    {24, 32, kSndOutWords},    // 6 breakpoint envelope
    {24, 24, kSndOutWords},    // 7 counter
    {28, 32, kSndOutWords},    // 8 random choice
    {16, 20, kSndOutWords},    // 9 selector
    {16, 20, kSndOutArray},    // 10 demultiplexer
    {20, 20, kSndOutWords},    // 11 bounded sum
    {16, 20, kSndOutWords},    // 12 floored difference
    {20, 20, kSndOutWords},    // 13 scaled product
    {16, 20, kSndOutWords},    // 14 bounded product
    {12, 20, kSndOutWords},    // 15 quotient
    {12, 20, kSndOutWords},    // 16 remainder
    {24, 20, kSndOutWords},    // 17 range map, 16-bit table
    {16, 28, kSndOutWords},    // 18 delayed pulse
    {16, 32, kSndOutWords},    // 19 delay line
    {16, 16, kSndOutConstant}, // 20 constant
    {16, 28, kSndOutWords},    // 21 low-frequency oscillator
    {12, 20, kSndOutWords},    // 22 pass-through
    {16, 20, kSndOutWords},    // 23 maximum
    {16, 20, kSndOutWords},    // 24 minimum
    {20, 24, kSndOutWords},    // 25 edge sampler
    {0, 0, 0},                 // 26: none
    {0, 0, 0},                 // 27: none
    {12, 24, kSndOutWords},    // 28 kill
    {20, 28, kSndOutWords},    // 29 event out
    {32, 20, kSndOutWords},    // 30 range map, table of 1, 2 or 4 bytes
    {12, 60, kSndOutWords},    // 31 glide
    {12, 20, kSndOutWords},    // 32 any-positive pulse
};

constexpr Sint32 kSndMaxS32 = std::numeric_limits<Sint32>::max();
constexpr Sint32 kSndMinS32 = std::numeric_limits<Sint32>::min();

// The modules compute in 64 bits and come back through here, so a result past the range sticks at
// the limit: 2147483647 + 1 stays 2147483647 and does not turn negative.
Sint32 SndSaturate(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, kSndMinS32, kSndMaxS32));
}

// Defined for reversed limits too, where std::clamp is not: the upper limit is applied last and
// wins, so 5 between 10 and 3 gives 3.
Sint32 SndClampTo(Sint32 value, Sint32 lowest, Sint32 highest)
{
    return std::min(std::max(value, lowest), highest);
}

// An input the module lacks reads as 0, so callers need no check of their own.
Sint32 SndIn(const SndModule& module, Uint32 k)
{
    return k < module.inputCount ? module.inputs[k] : 0;
}

// The offset is in bytes from the start of the record, not in words.
Sint32 SndRec(const SndModule& module, Uint32 at)
{
    return SndReadS32(module.record + at);
}

// A count the record gives for its inputs, never past the inputs it has.
Uint32 SndRecordInputs(const SndModule& module, Uint32 at)
{
    return static_cast<Uint32>(std::clamp<Sint32>(SndRec(module, at), 0, module.inputCount));
}

// True on the step from 0 or below to 1 or above: 0, 5, 7, 0, 3 gives true at 5 and at 3. It
// updates previous, so it must be called once per run; a second call would find no edge.
bool SndRising(Sint32 now, Sint32& previous)
{
    const bool rising = now >= 1 && previous <= 0;
    previous = now;
    return rising;
}

// 65535 sin(i 2 pi / 1024) for the first quarter of the wave, both ends included.
struct SndSineTable
{
    // 257 entries, because the second and fourth quarters read values[256 - at], which reaches
    // entry 256, the peak, when at is 0.
    Sint32 values[257];
    SndSineTable()
    {
        for (int i = 0; i <= 256; ++i)
            values[i] = static_cast<Sint32>(std::lround(65535.0 * std::sin(i * 2.0 * M_PI / 1024)));
    }
};

// A full turn is 65536 phase units. Dropping the low 6 bits leaves 1024 steps, the top two bits of
// which choose the quarter: phase 0x4000 is step 256, quarter 1, at 0, so values[256] = 65535.
Sint32 SndSine(Uint32 phase)
{
    static const SndSineTable table;
    const Uint32 step = (phase >> 6) & 1023;
    const Uint32 at = step & 255;
    switch (step >> 8)
    {
        case 0:
            return table.values[at];
        case 1:
            return table.values[256 - at];
        case 2:
            return -table.values[at];
        default:
            return -table.values[256 - at];
    }
}

// Per type: the words it keeps besides its output (word 0).

void SndTrigger(SndModule& m)
{
    Sint32& out = m.words[0];
    Sint32& phase = m.words[1];
    if (out < 1)
        return;
    // The first run that finds a value leaves it standing, so the links copied after that run
    // still carry it; the second run clears it. A 5 written before run 1 reads 5 after run 1 and 0
    // after run 2.
    if (!phase)
    {
        phase = 1;
        return;
    }
    out = 0;
    phase = 0;
}

// Fires when the input enters the range at 12 to 16, and fires again only after a run in the range
// at 20 to 24 has cleared fired. An input that stays in the first range alone gives 1, 1, 0, 0:
// hold keeps the output up for a second run. A value in both ranges goes through fire, hold,
// re-arm and fire again, and the output stays 1, since re-arming does not touch it.
void SndRangeTrigger(SndModule& m)
{
    Sint32& out = m.words[0];
    Sint32& fired = m.words[1];
    Sint32& hold = m.words[2];
    const Sint32 x = SndIn(m, 0);
    const bool on = x >= SndRec(m, 12) && x <= SndRec(m, 16);
    const bool off = x >= SndRec(m, 20) && x <= SndRec(m, 24);
    if (on && !fired)
        fired = 1, hold = 1, out = 1;
    else if (hold > 0)
        --hold;
    else if (!off || !fired)
        out = 0;
    else
        fired = 0;
}

// Gate 1 runs the segments, 3 runs them from the release segment, 2 freezes the output and the
// elapsed time, and other values silence it. Each point is 8 bytes: the segment's length in ms,
// then the value reached at its end.
void SndEnvelope(SndModule& m, const SndModuleContext& c)
{
    Sint32& out = m.words[0];
    Sint32& elapsed = m.words[1];
    Sint32& segment = m.words[2];
    Sint32& start = m.words[3];
    Sint32& previous = m.words[4];
    const Uint8* points = c.block + SndRead32(m.record + 12);
    const Sint32 count = std::max<Sint32>(SndReadS16(m.record + 16), 0);
    // Counted from 1: a release of 3 means segment 2. A 0 never passes the test below, so gate 3
    // then just carries on.
    const Sint32 release = SndReadS16(m.record + 18);
    const Sint32 gate = SndIn(m, 0);
    const auto value = [&](Sint32 i) { return SndReadS32(points + 8 * i + 4); };
    // Only a change from 0 to 1 restarts. Going from 2 or 3 back to 1 continues where the envelope
    // stands.
    if (gate == 1 && previous == 0)
    {
        elapsed = 0, segment = 0;
        start = out = SndRec(m, 20);
    }
    else if (gate == 3 && previous != 3 && release - 1 > segment && release - 1 < count)
    {
        elapsed = 0;
        segment = release - 1;
        // The jump goes forward only, and the output takes the value of the point before the
        // release segment, whatever level it had reached.
        start = out = segment >= 1 ? value(segment - 1) : SndRec(m, 20);
    }
    previous = gate;
    if (gate == 1 || gate == 3)
    {
        if (segment < 0 || segment >= count)
            return;
        elapsed += c.tickMs;
        // The length of this segment alone, not a time since the start. Past this test it exceeds
        // elapsed, so the division below has a positive divisor. From 0 to 1000 in 100 ms with a
        // 10 ms tick, the first run gives 100.
        const Sint32 time = SndReadS32(points + 8 * segment);
        if (elapsed < time)
        {
            out = SndSaturate(start + (Sint64(value(segment)) - start) * elapsed / time);
            return;
        }
        // Time beyond the end is dropped, not carried over: a 25 ms segment at a 10 ms tick takes
        // three runs, and the next one starts from 0.
        elapsed = 0;
        start = value(segment);
        ++segment;
        // Finishing the last segment gives 0 rather than its value, and later runs return early
        // with that 0 until the gate starts the envelope again.
        out = segment >= count ? 0 : start;
    }
    else if (gate != 2)
    {
        out = 0;
    }
}

void SndCounter(SndModule& m)
{
    Sint32& out = m.words[0];
    const Sint32 lowest = SndRec(m, 12), highest = SndRec(m, 16);
    const Sint32 load = SndIn(m, 1);
    // Taken before the load is looked at, so an edge that arrives during a load is used up and
    // does not count later.
    const bool rising = SndRising(SndIn(m, 0), m.words[1]);
    if (load >= lowest && load <= highest)
    {
        out = load;
        return;
    }
    if (!rising)
        return;
    // Counts up when the constant is not 0, otherwise down, wrapping at the ends: with 0 to 3, 3
    // goes to 0. Comparing before stepping also brings an output beyond the limit back, and avoids
    // overflow at the ends of Sint32.
    if (SndRec(m, 20))
        out = out >= highest ? lowest : out + 1;
    else
        out = out <= lowest ? highest : out - 1;
}

void SndRandom(SndModule& m, const SndModuleContext& c)
{
    Sint32& out = m.words[0];
    if (!SndRising(SndIn(m, 0), m.words[1]))
        return;
    const Sint32 lowest = SndRec(m, 12);
    // Both ends count, and 64 bits hold the full Sint32 range.
    const Sint64 values = Sint64(SndRec(m, 16)) - lowest + 1;
    if (values <= 0)
        return;
    const Uint32 weights = SndRead32(m.record + 20);
    const Sint32 mode = SndRec(m, 24);
    // The weights are one byte per value, in percent. With 30 and 70, r = 29 picks the first value
    // and r = 30 the second. If they add up to less than 100, a higher r leaves the output as it
    // was.
    if (mode == 0 && weights)
    {
        const Uint8* table = c.block + weights;
        const Uint32 r = SoundEngineRandom() % 100;
        Uint32 sum = 0;
        for (Sint64 i = 0; i < values; ++i)
        {
            sum += table[i];
            if (sum > r)
            {
                out = SndSaturate(lowest + i);
                return;
            }
        }
        return;
    }
    // Draws without repeats until each value has been used. The storage is there only for this
    // mode without a weight table, as SoundEngineModuleStorage decides.
    if (mode == 2 && m.storage)
    {
        // One use count per value and the round: a value is free while its count is the round.
        Uint16 round;
        std::memcpy(&round, m.storage, 2);
        Uint16* uses = reinterpret_cast<Uint16*>(m.storage + 4);
        const Sint64 first = SoundEngineRandom() % Uint64(values);
        // The second pass is for a used-up round: with three values and round 0, three draws raise
        // each count to 1, the fourth finds none at 0, makes the round 1 and finds all of them
        // free.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            for (Sint64 k = 0; k < values; ++k)
            {
                const Sint64 i = (first + k) % values;
                if (uses[i] != round)
                    continue;
                // Count and round are both 16-bit and wrap from 65535 to 0 alike, so the
                // comparison for equality survives the wrap.
                uses[i] = static_cast<Uint16>(round + 1);
                out = SndSaturate(lowest + i);
                return;
            }
            ++round;
            std::memcpy(m.storage, &round, 2);
        }
        return;
    }
    out = SndSaturate(lowest + Sint64(SoundEngineRandom() % Uint64(values)));
}

void SndLFO(SndModule& m, const SndModuleContext& c)
{
    Sint32& out = m.words[0];
    Sint32& phase = m.words[1];
    Sint32& step = m.words[2];
    // Input 0 is the period in ms: 1000 at a 10 ms tick gives 655360 / 1000 = 655 phase units per
    // run, about 100 runs a turn. A period below 1 counts as 1, and the step is capped just under
    // a full turn. With fewer than two inputs the step keeps its stored value.
    if (m.inputCount >= 2)
        step = static_cast<Sint32>(
            std::min<Sint64>((Sint64(c.tickMs) << 16) / std::max(SndIn(m, 0), 1), 65535));
    phase = (phase + step) & 0xFFFF;
    const Sint64 amplitude = SndIn(m, 1);
    const bool unipolar = SndRead16(m.record + 14) != 0;
    Sint64 value = 0;
    switch (SndRead16(m.record + 12))
    {
        case 0:
            value = amplitude * SndSine(static_cast<Uint32>(phase)) >> 16;
            if (unipolar)
                value = (amplitude + value) / 2;
            break;
        case 1:
            // Square wave: low in the first half of the turn, high in the second.
            value = phase >= 0x8000 ? amplitude : (unipolar ? 0 : -amplitude);
            break;
        case 2:
            // Rising saw. With amplitude 1000 at phase 0x4000 it gives 250 when unipolar, and 500
            // - 1000 = -500 otherwise.
            value = unipolar ? amplitude * phase >> 16 : (amplitude * phase >> 15) - amplitude;
            break;
        default:
        {
            // Climbs to 0x8000 at mid-turn and falls back, so the triangle peaks at exactly the
            // amplitude in both forms.
            const Sint64 rise = phase < 0x8000 ? phase : 0x10000 - phase;
            value = unipolar ? amplitude * rise >> 15 : (amplitude * rise >> 14) - amplitude;
            break;
        }
    }
    out = SndSaturate(value);
}

// A negative timer means idle; a rising input 0 starts it from 0, also while it is already
// running. With a delay of 30 and a 10 ms tick, the timer reads 0, 10, 20 and 30 on successive
// runs, so the output becomes 1 three runs after the edge and goes back to 0 on the run after
// that.
void SndDelayedPulse(SndModule& m, const SndModuleContext& c)
{
    Sint32& out = m.words[0];
    Sint32& timer = m.words[1];
    if (SndRising(SndIn(m, 0), m.words[2]))
        timer = 0;
    if (timer < 0)
        return;
    // The record's constant caps the wait, however large the delay on input 1 is.
    const bool reached = timer >= SndIn(m, 1) || timer > SndRec(m, 12);
    if (reached && out == 0)
    {
        out = 1;
    }
    else if (reached)
    {
        timer = -1;
        out = 0;
        return;
    }
    timer = SndSaturate(Sint64(timer) + c.tickMs);
}

void SndDelayLine(SndModule& m, const SndModuleContext& c)
{
    if (!m.storage)
        return;
    // The first four bytes hold the write position; the rest is a ring of 16-bit samples.
    const Sint32 slots = static_cast<Sint32>((m.storageBytes - 4) / 2);
    Sint32 at;
    std::memcpy(&at, m.storage, 4);
    Sint16* line = reinterpret_cast<Sint16*>(m.storage + 4);
    // Moves on and writes before reading, so a delay of 0 returns this run's own input.
    at = (at + 1) % slots;
    line[at] = static_cast<Sint16>(SndClampTo(SndIn(m, 0), -32768, 32767));
    std::memcpy(m.storage, &at, 4);
    // Milliseconds become slots; a delay longer than the ring gives its oldest slot.
    const Sint32 back = SndClampTo(SndIn(m, 1) / c.tickMs, 0, slots - 1);
    // Adding slots keeps the index from going negative before the remainder is taken.
    m.words[0] = line[(at - back + slots) % slots];
}

void SndEdge(SndModule& m, const SndModuleContext& c)
{
    const Uint32 count = SndRecordInputs(m, 12);
    const Uint8* table = c.block + SndRead32(m.record + 16);
    Sint16* previous = reinterpret_cast<Sint16*>(m.storage);
    for (Uint32 k = 0; k < count && m.storage; ++k)
    {
        const Sint32 now = m.inputs[k];
        // The output keeps its value until an edge. When several inputs rise in one run, the last
        // one's table entry wins.
        if (previous[k] <= 0 && now >= 1)
            m.words[0] = SndReadS32(table + 4 * k);
        // Clamped rather than cut to 16 bits: 65536 cut would become 0 and look like a low input,
        // giving a false edge next run.
        previous[k] = static_cast<Sint16>(SndClampTo(now, -32768, 32767));
    }
}

void SndEventOut(SndModule& m)
{
    Sint32* stored = reinterpret_cast<Sint32*>(m.storage);
    const Uint32 count = m.inputCount;
    if (!stored)
        return;
    bool changed = false;
    // Only a change in some input starts the event; steady inputs start nothing.
    for (Uint32 k = 0; k < count; ++k)
        changed = changed || stored[k] != m.inputs[k];
    if (!changed)
        return;
    // Stored first, so that the start this causes does not see a change again.
    Sint32 args[256];
    // The record's event word goes first and the inputs follow. inputCount is a Uint8, so at most
    // 1 + 255 = 256 entries are used.
    args[0] = SndRec(m, 16);
    for (Uint32 k = 0; k < count; ++k)
        stored[k] = args[1 + k] = m.inputs[k];
    SoundEngineStartEventFromGraph(args, static_cast<Sint32>(1 + count));
}

// Both ends of the range map onto table ends, and the range may run backwards, since both
// differences then turn negative: 5 entries from 100 down to 0 with x = 25 gives 4 * -75 / -100 =
// entry 3.
void SndRangeMap16(SndModule& m, const SndModuleContext& c)
{
    const Sint32 length = SndReadS16(m.record + 16);
    const Sint32 lowest = SndReadS16(m.record + 18);
    const Sint32 highest = SndRec(m, 20);
    if (length <= 0)
    {
        m.words[0] = 0;
        return;
    }
    const Sint64 x = SndClampTo(SndIn(m, 0), std::min(lowest, highest), std::max(lowest, highest));
    const Sint64 span = Sint64(highest) - lowest;
    const Sint64 index = span == 0 ? 0 : (length - 1) * (x - lowest) / span;
    m.words[0] = SndReadS16(c.block + SndRead32(m.record + 12) +
                            2 * std::clamp<Sint64>(index, 0, length - 1));
}

// Unlike SndRangeMap16, this cuts the range into equal parts and gives 0 for a reversed one. With
// 0 to 99 and 4 entries, 25 falls in entry 1 and 99 in entry 3. The + 1 counts the upper end and
// keeps the divisor above 0.
void SndRangeMap(SndModule& m, const SndModuleContext& c)
{
    const Sint32 entries = SndRec(m, 16);
    const Sint32 lowest = SndRec(m, 20), highest = SndRec(m, 24);
    const Sint32 width = SndRec(m, 28);
    if (entries <= 0 || highest < lowest)
    {
        m.words[0] = 0;
        return;
    }
    const Sint64 x = SndClampTo(SndIn(m, 0), lowest, highest);
    const Sint64 index =
        std::clamp<Sint64>((x - lowest) * entries / (Sint64(highest) - lowest + 1), 0, entries - 1);
    const Uint8* at = c.block + SndRead32(m.record + 12) + index * width;
    // Entries are signed at each width, and a width other than 1 or 2 is read as four bytes.
    m.words[0] = width == 1   ? static_cast<Sint8>(*at)
                 : width == 2 ? SndReadS16(at)
                              : SndReadS32(at);
}

// Moves the output towards input 2 over input 0 ms, scaled by input 1. The accumulator holds the
// output times 2^36 and the step has 24 fraction bits, so an input 1 of 4096 gives the nominal
// speed: 0 to 1000 in 100 ms at a 10 ms tick moves 100 per run.
void SndGlide(SndModule& m, const SndModuleContext& c)
{
    Sint32& out = m.words[0];
    Sint32& target = m.words[1];
    Sint32& time = m.words[2];
    Sint32& gliding = m.words[3];
    Sint64& accumulator = m.wide[0];
    Sint64& step = m.wide[1];
    const Sint32 newTime = SndIn(m, 0), newTarget = SndIn(m, 2);
    if (newTarget == out)
        return;
    // A new target or time restarts the glide from the current output, so there is no jump.
    if (!gliding || newTarget != target || newTime != time)
    {
        gliding = 1;
        target = newTarget;
        time = newTime;
        accumulator = Sint64(out) << 36;
        if (newTime < 1)
        {
            out = newTarget;
            return;
        }
        // Below 2^36 times the tick before the shift: the step fits in 64 bits.
        step = ((Sint64(newTarget) - out) * c.tickMs << 24) / newTime;
    }
    // A 32-bit input times a 64-bit step can pass 64 bits, hence the wider type and the clamp.
    const __int128 next = __int128(accumulator) + __int128(SndIn(m, 1)) * step;
    accumulator = static_cast<Sint64>(std::clamp<__int128>(next, std::numeric_limits<Sint64>::min(),
                                                           std::numeric_limits<Sint64>::max()));
    Sint64 value = accumulator >> 36;
    // The sign of the step tells the direction, and with it which side of the target is an
    // overshoot.
    if ((step >= 0 && value > target) || (step < 0 && value < target))
        value = target;
    out = SndSaturate(value);
}

// The player: words 0 playing, 1 remaining ms, 2 position ms, 3 voice handle (the outputs);
// 4 sound identifier, 5 previous mode, 6.. the inputs as last applied.
constexpr Uint32 kSndPlayerSound = 4;
constexpr Uint32 kSndPlayerMode = 5;
constexpr Uint32 kSndPlayerLast = 6;
// In order: 0 rate, 1 speed, 2 volume, 3 azimuth, 4 elevation, 5 send, 6 index into the sound
// list, 7 mode, 8 low pass, 9 high pass, 10 mix gain. The copies take words 6 to 16, which must
// stay within kSndModuleWords.
constexpr Uint32 kSndPlayerInputs = 11;

// Indexed by the top two bits of the sound identifier. An empty entry makes the player do nothing.
tSndSoundHandler gSndSoundHandlers[4] = {};

// Reads the output's 8-byte entry in the block, where a positive 16-bit number at byte 4 means
// connected. The player uses it to skip queries whose result no link would carry.
bool SndOutputConnected(const SndModule& m, Uint32 output, const Uint8* block)
{
    if (output >= m.outputCount)
        return false;
    return SndReadS16(block + SndRead32(m.record + 8) + 8 * output + 4) > 0;
}

// The inputs as the player takes them: rate and volume clamped first.
void SndPlayerInputs(const SndModule& m, Sint32 (&in)[kSndPlayerInputs])
{
    for (Uint32 k = 0; k < kSndPlayerInputs; ++k)
        in[k] = SndIn(m, k);
    // Clamped before the comparison with the last inputs, so a move from 70000 to 80000 is no
    // change: both are 65535.
    in[0] = SndClampTo(in[0], 0, 65535);
    in[2] = SndClampTo(in[2], 0, 32767);
}

// A handle that is no longer current is dropped without a stop call. The handle ends as -1, so
// calling this twice does no more than calling it once.
void SndPlayerStop(SndModule& m)
{
    Sint32& handle = m.words[3];
    if (handle >= 0 && SoundEngineIsHandleCurrent(handle))
        SoundEngineStopVoice(handle);
    handle = -1;
    m.words[0] = m.words[1] = m.words[2] = 0;
}

void SndPlayerStart(SndModule& m, const SndModuleContext& c, const Sint32 (&in)[kSndPlayerInputs])
{
    SndPlayRequest request;
    request.pitchFactor = static_cast<Uint16>(in[0]);
    // 0..32767 becomes 0..127.
    request.volume = static_cast<Uint8>(in[2] >> 8);
    request.azimuth = static_cast<Uint16>(in[3]);
    request.elevation = static_cast<Sint16>(SndClampTo(in[4], -16384, 16383));
    request.send = static_cast<Uint8>(SndClampTo(in[5], 0, 32767) >> 8);
    request.lowPass = static_cast<Uint16>(SndClampTo(in[8], 0, 65535));
    request.highPass = static_cast<Uint16>(SndClampTo(in[9], 0, 65535));
    request.speed = static_cast<Uint16>(SndClampTo(in[1], 0, 65535));
    // A player without the input keeps the request's mix gain.
    if (c.version >= 9 && m.inputCount > 10)
        request.mixGain = static_cast<Uint8>(SndClampTo(in[10], 0, 32767) >> 8);
    // Stored before the voice starts, so that SndPlayerApply, which follows in the same run, finds
    // no change and does not send the same values again.
    std::copy(in, in + kSndPlayerInputs, m.words + kSndPlayerLast);
    const Sint32 handle =
        c.firstBank < 0
            ? kSoundEngineBadArgument
            : SoundEnginePlaySound(c.firstBank, m.words[kSndPlayerSound] & 0x3FFF, &request);
    if (handle >= 0)
    {
        m.words[0] = 1;
        m.words[1] = 0x7FFFFFFF;
        m.words[2] = 0;
        m.words[3] = handle;
    }
    else
    {
        // A failed start is not retried while the mode stays at 1: the caller still records the
        // mode, and a new start needs a 0 first.
        m.words[0] = m.words[1] = m.words[2] = 0;
        m.words[3] = -1;
    }
}

// The changed inputs go to the playing voice.
void SndPlayerApply(SndModule& m, const SndModuleContext& c, const Sint32 (&in)[kSndPlayerInputs])
{
    SoundEngineState& engine = gSoundEngine;
    const Sint32 handle = m.words[3];
    // The low byte of a handle is the voice's index. Some of the calls below take the index,
    // others the whole handle.
    const Sint32 index = handle & 0xFF;
    Sint32* last = m.words + kSndPlayerLast;
    const auto changed = [&](Uint32 k) { return in[k] != last[k]; };
    if (changed(0))
        SoundEngineSetVoiceRateFactor(index, static_cast<Uint16>(in[0]));
    if (changed(2))
    {
        // Setting the level also ends a fade in progress, which would otherwise keep moving it.
        // The volume must be computed before the output applies it.
        SndVoice& voice = engine.voices[index];
        voice.fadeStep = 0;
        voice.fadeLevel = in[2] << 8;
        SoundEngineComputeVolume(index);
        if (engine.voiceOutput)
            engine.voiceOutput->ApplyVolume(index);
    }
    if (changed(3) || changed(4))
        SoundEngineSetVoicePosition(index, static_cast<Uint16>(in[3]),
                                    static_cast<Sint16>(SndClampTo(in[4], -16384, 16383)));
    if (changed(5))
        SoundEngineSetVoiceSend(handle, static_cast<Uint8>(SndClampTo(in[5], 0, 32767) >> 8));
    if (changed(8))
        SoundEngineSetVoiceLowPass(index, static_cast<Uint16>(SndClampTo(in[8], 0, 65535)));
    if (changed(9))
        SoundEngineSetVoiceHighPass(index, static_cast<Uint16>(SndClampTo(in[9], 0, 65535)));
    if (changed(1))
        SoundEngineSetVoiceSpeed(index, static_cast<Uint16>(SndClampTo(in[1], 0, 65535)));
    if (c.version >= 9 && m.inputCount > 10 && changed(10))
        SoundEngineSetVoiceMixGain(handle, static_cast<Uint8>(SndClampTo(in[10], 0, 32767) >> 8));
    // Last, because changed compares against these words.
    std::copy(in, in + kSndPlayerInputs, last);
}

// Mode 0 stops, 1 plays, and 2 keeps a playing sound going but never starts one: after a stop it
// counts as 0. The sequence 0, 1, 2, 1 therefore starts one voice.
void SndSamplePlayer(SndModule& m, const SndModuleContext& c, Sint32 mode)
{
    Sint32 in[kSndPlayerInputs];
    SndPlayerInputs(m, in);
    Sint32& previous = m.words[kSndPlayerMode];
    if (mode == 2 && previous != 1)
        mode = 0;
    if (mode == 1 && previous == 0)
        SndPlayerStart(m, c, in);
    else if (mode == 0 && previous != 0)
        SndPlayerStop(m);
    // Keep playing goes on as playing does: the next 2 is not a new start either.
    previous = mode == 2 ? 1 : mode;
    if (previous != 1 || m.words[3] < 0)
        return;
    const Sint32 handle = m.words[3];
    // The voice has ended. The mode word stays 1, so a mode held at 1 does not play the sound
    // again; it has to pass through 0.
    if (!SoundEngineIsHandleCurrent(handle))
    {
        m.words[0] = m.words[1] = m.words[2] = 0;
        return;
    }
    const Sint32 index = handle & 0xFF;
    if (SndOutputConnected(m, 1, c.block))
    {
        const Sint32 left = SoundEngineGetRemainingTime(handle);
        // Ten turns the engine's time into the ms of this output; a negative time shows as the
        // largest value.
        m.words[1] = left < 0 ? 0x7FFFFFFF : SndSaturate(Sint64(left) * 10);
    }
    if (SndOutputConnected(m, 2, c.block))
    {
        const Sint32 position = SoundEngineGetVoicePlayPosition(index);
        const Uint16 rate = gSoundEngine.voices[index].sampleRate;
        // Samples to ms: 22050 at a rate of 44100 gives 500. A rate of 0 gives 0 instead of a
        // division by zero.
        m.words[2] = position < 0 || rate == 0 ? 0 : SndSaturate(Sint64(position) * 1000 / rate);
    }
    SndPlayerApply(m, c, in);
}

void SndPlayer(SndModule& m, const SndModuleContext& c)
{
    const Sint32 mode = SndIn(m, 7);
    // The sound is chosen only at a start, so changing input 6 while it plays has no effect. The
    // index is clamped into the list, and an empty list gives identifier 0.
    if (mode == 1 && m.words[kSndPlayerMode] == 0)
    {
        const Uint8* list = c.block + SndRead32(m.record + 12);
        const Sint32 count = SndReadS16(list + 4);
        const Uint8* ids = c.block + SndRead32(list);
        m.words[kSndPlayerSound] =
            count <= 0 ? 0 : SndRead16(ids + 2 * SndClampTo(SndIn(m, 6), 0, count - 1));
    }
    // Identifier 0x4005 goes to handler 1, which plays sound 5 from the low 14 bits.
    const tSndSoundHandler handler = gSndSoundHandlers[(m.words[kSndPlayerSound] >> 14) & 3];
    if (handler)
        handler(m, c, mode);
}

} // namespace

const SndModuleType& SoundEngineModuleType(Uint8 type)
{
    static const SndModuleType kNone{};
    return type < kSndModuleTypeCount ? kSndModuleTypes[type] : kNone;
}

// Works in 64 bits, so large counts in a record do not wrap into a small size. The layouts must
// match what the evaluation functions expect.
Sint64 SoundEngineModuleStorage(const Uint8* record)
{
    const Uint8 type = record[4];
    const Sint64 inputs = record[5];
    const auto word = [record](Uint32 at) { return Sint64(SndReadS32(record + at)); };
    switch (type)
    {
        case kSndTypeDemux:
            return 4 * std::max<Sint64>(word(12), 0);
        // One 16-bit slot per 10 in the record, plus the position, rounded up to four bytes: 50
        // gives 5 slots, 14 bytes, rounded to 16, which SndDelayLine then uses as 6 slots.
        case kSndTypeDelayLine:
            // At least one slot, so that the line always has a place to write.
            return (2 * std::max<Sint64>(word(12) / 10, 1) + 4 + 3) & ~Sint64(3);
        case kSndTypeRandom:
        {
            if (word(24) != 2 || SndRead32(record + 20) != 0)
                return 0;
            const Sint64 values = word(16) - word(12) + 1;
            return values <= 0 ? 0 : 2 * values + 4;
        }
        case kSndTypeEdge:
            return 2 * inputs + 2;
        case kSndTypeEventOut:
            return 4 * inputs;
        default:
            return 0;
    }
}

void SoundEngineModuleInit(SndModule& module, Sint32 instance)
{
    switch (module.type)
    {
        // Idle. Left at 0, the timer would count as running and send a pulse without an edge.
        case kSndTypePulse:
            module.words[1] = -1;
            break;
        case kSndTypeKill:
        case kSndTypeEventOut:
            module.words[1] = instance;
            break;
        // Starts at the end it counts away from: the lowest value when counting up, the highest
        // when counting down.
        case kSndTypeCounter:
            module.words[0] = SndRec(module, 20) ? SndRec(module, 12) : SndRec(module, 16);
            break;
        // 0 would pass for a handle, since the checks accept anything from 0 up.
        case kSndTypePlayer:
            module.words[3] = -1;
            break;
        default:
            break;
    }
}

void SoundEngineModuleEvaluate(SndModule& m, const SndModuleContext& c)
{
    Sint32& out = m.words[0];
    switch (m.type)
    {
        case 2:
        case 3:
            SndTrigger(m);
            break;
        case 4:
            SndPlayer(m, c);
            break;
        case 5:
            SndRangeTrigger(m);
            break;
        case 6:
            SndEnvelope(m, c);
            break;
        case 7:
            SndCounter(m);
            break;
        case 8:
            SndRandom(m, c);
            break;
        case 9:
        {
            // Input 0 picks one of the inputs after it, so 1 means the first of them; 0 or a
            // number past the end gives 0.
            const Sint32 at = SndIn(m, 0);
            out = at >= 1 && at < m.inputCount ? m.inputs[at] : 0;
            break;
        }
        case 10:
        {
            Sint32* outputs = reinterpret_cast<Sint32*>(m.storage);
            const Uint32 count = m.storageBytes / 4;
            // Output number input 0, counted from 1, gets input 1, and the others get 0. Comparing
            // in 64 bits keeps the - 1 from overflowing.
            for (Uint32 k = 0; k < count; ++k)
                outputs[k] = Sint64(k) == Sint64(SndIn(m, 0)) - 1 ? SndIn(m, 1) : 0;
            break;
        }
        case 11:
        {
            Sint64 sum = 0;
            for (Uint32 k = 0, n = SndRecordInputs(m, 12); k < n; ++k)
                sum += m.inputs[k];
            out = SndSaturate(std::min<Sint64>(sum, SndRec(m, 16)));
            break;
        }
        case 12:
            out = SndSaturate(std::max<Sint64>(Sint64(SndIn(m, 0)) - SndIn(m, 1), SndRec(m, 12)));
            break;
        case 13:
        {
            const Sint64 divisor = SndRec(m, 12);
            Sint64 value = SndIn(m, 0);
            // Saturating after each factor keeps the next product within 64 bits. With divisor
            // 100, inputs 200, 50 and 50 give 100, then 50.
            for (Uint32 k = 1, n = SndRecordInputs(m, 16); k < n; ++k)
                value = divisor == 0 ? 0 : SndSaturate(value * m.inputs[k] / divisor);
            out = SndSaturate(value);
            break;
        }
        case 14:
            out = SndSaturate(std::min<Sint64>(Sint64(SndIn(m, 0)) * SndIn(m, 1), SndRec(m, 12)));
            break;
        case 15:
            // Divisors below 1 give 0, which rules out both division by zero and the overflow of
            // the lowest Sint32 divided by -1.
            out = SndIn(m, 1) >= 1 ? SndIn(m, 0) / SndIn(m, 1) : 0;
            break;
        case 16:
        {
            const Sint32 divisor = SndIn(m, 1);
            // -1 is taken out because the lowest Sint32 % -1 overflows; the remainder would be 0
            // anyway.
            out = divisor == 0 || divisor == -1 ? 0 : SndIn(m, 0) % divisor;
            break;
        }
        case 17:
            SndRangeMap16(m, c);
            break;
        case 18:
            SndDelayedPulse(m, c);
            break;
        case 19:
            SndDelayLine(m, c);
            break;
        case 21:
            SndLFO(m, c);
            break;
        case 22:
            out = SndIn(m, 0);
            break;
        case 23:
        {
            // Starting from 0 means that inputs which are all negative give 0, not the largest of
            // them.
            Sint32 value = 0;
            for (Uint32 k = 0, n = SndRecordInputs(m, 12); k < n; ++k)
                value = std::max(value, m.inputs[k]);
            out = value;
            break;
        }
        case 24:
        {
            // Without inputs the result stays at the largest Sint32.
            Sint32 value = kSndMaxS32;
            for (Uint32 k = 0, n = SndRecordInputs(m, 12); k < n; ++k)
                value = std::min(value, m.inputs[k]);
            out = value;
            break;
        }
        case 25:
            SndEdge(m, c);
            break;
        case 29:
            SndEventOut(m);
            break;
        case 30:
            SndRangeMap(m, c);
            break;
        case 31:
            SndGlide(m, c);
            break;
        case 32:
        {
            // The 1 lasts one run, and the inputs are not looked at in the run that clears it, so
            // an input held positive gives 1, 0, 1, 0.
            if (out == 1)
            {
                out = 0;
                break;
            }
            for (Uint32 k = 0; k < m.inputCount; ++k)
            {
                if (m.inputs[k] > 0)
                    out = 1;
            }
            break;
        }
        default: // 1, 20 and 28 do nothing of their own
            break;
    }
}

// The voice lives in the engine, not in the module, so a player dropped without this call would
// leave it playing.
void SoundEngineModuleRelease(SndModule& module)
{
    if (module.type == kSndTypePlayer)
        SndPlayerStop(module);
}

// Until this has run, players whose identifiers lie in 0x4000 to 0x7FFF do nothing. Calling it
// again changes nothing.
void SoundEngineInstallSampleHandler()
{
    gSndSoundHandlers[1] = SndSamplePlayer;
}
