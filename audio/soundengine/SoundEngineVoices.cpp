/*
 * Runs the life of a voice in gSoundEngine's voice table: takes records for a set of one or more
 * channels, fills the first from a bank region and a play request, hands it to voiceOutput, and
 * later changes, stops or frees it. A set is known by its first voice, whose handle joins the
 * table index with a generation number, so an outdated handle is told from the slot's next user.
 * Sets may share a play group, and calls by handle then reach its playing sets. Calls by handle or
 * voice index run under the engine's lock through SndLockedIf; allocating, starting and releasing
 * do not take it for their own table work.
 */
#include "audio/soundengine/SoundEngineVoice.h"

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineBank.h"
#include "audio/soundengine/cISndVoiceOutput.h"

#include <algorithm>

namespace
{

// From this priority up a voice is passed over when SoundEngineAllocateVoices looks for one to
// steal, whatever the priority of the request.
constexpr Uint8 kSndNeverStolen = 101;
// One step above the low byte of a handle, which holds the voice index: generations count in bits
// 8 to 30 and leave the index bits alone.
constexpr Sint32 kSndGenerationStep = 256;

// The generator's base words; the configured seed is added to each.
constexpr Uint32 kSndRandomBase[6] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372,
                                      0xa54ff53a, 0x510e527f, 0x9b05688c};

Sint32 SndClampInt(Sint32 value, Sint32 lowest, Sint32 highest)
{
    return std::min(std::max(value, lowest), highest);
}

// Leaves handle, members and firstVoice as they were: a free state is enough for
// SoundEngineIsHandleCurrent to refuse the old handle. The time stamp now tells since when the
// record is free, which is what the allocation orders free voices by.
void SndFreeVoice(SndVoice& voice)
{
    voice.state = kSndVoiceFree;
    voice.playGroup = 0;
    voice.groupEnd = 0;
    voice.timeStamp = gSoundEngine.engineTime;
}

// Lets the output go, then frees the records: the other channels first, the first voice last,
// since its release may keep it waiting for its group's partner.
void SndStopSet(Sint32 first)
{
    SoundEngineState& engine = gSoundEngine;
    if (engine.voiceOutput)
        engine.voiceOutput->Release(first);
    const SndVoice& voice = engine.voices[first];
    // The member list is copied first, so that the walk below does not depend on a record that is
    // being released.
    Sint16 members[kSndMaxChannels];
    const Uint8 count = std::min(voice.channels, kSndMaxChannels);
    std::copy(voice.members, voice.members + kSndMaxChannels, members);
    for (Uint8 i = 1; i < count; ++i)
    {
        if (members[i] >= 0 && members[i] < engine.voiceCount && members[i] != first)
            SoundEngineReleaseVoice(members[i]);
    }
    SoundEngineReleaseVoice(first);
}

// The first voice's handle of any voice of a set.
Sint32 SndSetHandle(const SndVoice& voice)
{
    if (voice.firstVoice == kSndFirstVoice)
        return voice.handle;
    // A record whose link points outside the table gives -1, which SoundEngineIsHandleCurrent
    // refuses, so the caller then frees just that record.
    if (voice.firstVoice >= gSoundEngine.voiceCount)
        return -1;
    return gSoundEngine.voices[voice.firstVoice].handle;
}

// Calls apply for every playing first voice of the handle's group, or the handle's own voice.
template <typename tApply>
void SndForGroup(Sint32 handle, tApply apply)
{
    SoundEngineState& engine = gSoundEngine;
    const Sint32 index = handle & 0xFF;
    // The group number is taken by value before the walk: apply may free the very voice it came
    // from, which sets its playGroup to 0. The caller must have checked the handle, as the index
    // is used here without a test.
    const Uint8 group = engine.voices[index].playGroup;
    if (group == 0)
    {
        apply(index);
        return;
    }
    for (Sint32 i = 0; i < engine.voiceCount; ++i)
    {
        const SndVoice& voice = engine.voices[i];
        // The state is read anew at each step, since stopping one set can free another of the same
        // group. Voices that wait for a partner are passed over.
        if (voice.playGroup == group && voice.state == kSndVoicePlaying && voice.handle >= 0)
            apply(i);
    }
}

// Runs apply under the engine's lock when valid() holds there; its result, or -8 / -10.
template <typename tValid, typename tApply>
Sint32 SndLockedIf(tValid valid, tApply apply)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    // Tested with the lock held, so that what valid() found still stands when apply runs.
    if (!valid())
        return kSoundEngineBadArgument;
    return apply();
}

// Runs apply under the engine's lock when the handle is current; its result, or -8 / -10.
template <typename tApply>
Sint32 SndWithHandle(Sint32 handle, tApply apply)
{
    return SndLockedIf([handle] { return SoundEngineIsHandleCurrent(handle); }, apply);
}

// Calls apply as SndForGroup does when the handle is current; the handle's voice, or -8 / -10.
template <typename tApply>
Sint32 SndForCurrentGroup(Sint32 handle, tApply apply)
{
    return SndWithHandle(handle,
                         [&]
                         {
                             SndForGroup(handle, apply);
                             return handle & 0xFF;
                         });
}

} // namespace

// Random generator

void SoundEngineSeedRandom(Uint32 seed)
{
    // The sums wrap at 32 bits. All six words are set, the counter in the last one too, so equal
    // seeds give equal sequences.
    for (int i = 0; i < 6; ++i)
        gSoundEngine.random[i] = kSndRandomBase[i] + seed;
}

Uint32 SoundEngineRandom()
{
    Uint32* const w = gSoundEngine.random;
    Uint32& counter = w[5];
    // W4 += C, then each word takes the one below it, each sum with the carry of the last.
    Uint64 sum = static_cast<Uint64>(w[4]) + counter;
    w[4] = static_cast<Uint32>(sum);
    // Runs from the low word up, so each word adds its neighbour's new value, not the old one. The
    // carry, sum >> 32, is 0 or 1.
    for (int i = 3; i >= 0; --i)
    {
        sum = static_cast<Uint64>(w[i]) + w[i + 1] + (sum >> 32);
        w[i] = static_cast<Uint32>(sum);
    }
    // When the counter wraps to 0, the overflow is carried into the other words, from w[4] towards
    // w[0], and stops at the first word that does not wrap as well.
    if (++counter == 0)
    {
        for (int i = 4; i >= 0; --i)
        {
            if (++w[i] != 0)
                break;
        }
    }
    return w[0];
}

Sint32 SoundEngineRandomSpread(Sint32 range)
{
    const Sint32 r = SndClampInt(range, 0, 65536);
    // The draw lies in -16384..16383 and the shift by 14 rounds down. With range 100 the ends give
    // -100 and 99; with range 1 half of the draws give -1 and the others 0. A range of 0 gives 0
    // but still uses up one random number.
    const Sint32 draw = static_cast<Sint32>(SoundEngineRandom() & 0x7FFF) - 16384;
    return static_cast<Sint32>((static_cast<Sint64>(draw) * r) >> 14);
}

// A full turn is 65536, so the left half climbs towards the wrap: pan 32 gives 57344 and pan 63
// gives 65280, then 64 starts again at 0. On the right, pan 96 gives 32 * 16383 / 63 = 8321.
// Values above 127 count as 127.
Uint16 SoundEnginePanAngle(Uint8 pan)
{
    if (pan > 127)
        pan = 127;
    // Left to front over the first half, front to right over the second.
    if (pan < 64)
        return static_cast<Uint16>(49152 + pan * 256);
    return static_cast<Uint16>((pan - 64) * 16383 / 63);
}

// Handles and allocation

bool SoundEngineIsHandleCurrent(Sint32 handle)
{
    const SoundEngineState& engine = gSoundEngine;
    if (handle < 0 || (handle & 0xFF) >= engine.voiceCount)
        return false;
    // The low byte finds the record and the whole handle must match: 0x305 is refused once voice 5
    // has been given out again as 0x705. A voice that waits for its group still counts as current,
    // while the further channels of a set hold -1 and match no handle.
    const SndVoice& voice = engine.voices[handle & 0xFF];
    return voice.state != kSndVoiceFree && voice.handle == handle;
}

Sint32 SoundEngineAllocateVoices(Uint8 count, Uint8 priority, Sint32 lowest, Sint32 highest)
{
    SoundEngineState& engine = gSoundEngine;
    lowest = std::max(lowest, 0);
    highest = std::min<Sint32>(highest, engine.voiceCount);
    if (count == 0 || count > kSndMaxChannels)
        return kSoundEngineBadArgument;
    // Counted unsigned: the step past the largest value comes back negative and restarts at 0.
    const Uint32 generation = static_cast<Uint32>(engine.generation) + kSndGenerationStep;
    // After 0x7FFFFF00 the next step would set the sign bit and make handles look like error
    // codes, so the count returns to 0. It moves on even when no voices are found below.
    engine.generation = generation > 0x7FFFFFFFu ? 0 : static_cast<Sint32>(generation);

    Sint32 chosen[kSndMaxChannels];
    Uint8 found = 0;
    auto taken = [&](Sint32 index)
    { return std::find(chosen, chosen + found, index) != chosen + found; };
    while (found < count)
    {
        // First pass: the free record with the oldest time stamp, the lower index on a tie.
        // Resting records longest before reuse also keeps an old handle's slot from being refilled
        // at once when others are free.
        Sint32 best = -1;
        for (Sint32 i = lowest; i < highest; ++i)
        {
            const SndVoice& voice = engine.voices[i];
            if (voice.state != kSndVoiceFree || taken(i))
                continue;
            if (best < 0 || voice.timeStamp < engine.voices[best].timeStamp)
                best = i;
        }
        if (best < 0)
            break;
        chosen[found++] = best;
    }
    // With equal stealing a request of priority 50 may take voices up to 50, without it up to 49.
    // A request of priority 0 then gets a limit of -1 and steals nothing.
    const Sint32 limit = engine.config.allowEqualStealing ? priority : priority - 1;
    while (found < count)
    {
        // Second pass, reached when the free records do not suffice: the lowest priority goes
        // first, and among equals the one started earliest. Any channel of a set can be picked,
        // not just its first voice.
        Sint32 best = -1;
        for (Sint32 i = lowest; i < highest; ++i)
        {
            const SndVoice& voice = engine.voices[i];
            if (taken(i) || voice.priority >= kSndNeverStolen || voice.priority > limit)
                continue;
            const SndVoice* other = best >= 0 ? &engine.voices[best] : nullptr;
            if (!other || voice.priority < other->priority ||
                (voice.priority == other->priority && voice.timeStamp < other->timeStamp))
                best = i;
        }
        // Up to here voices have been picked but none stopped or written, so a request that cannot
        // be met in full costs no playing sound.
        if (best < 0)
            return kSoundEngineNoFreeEntry;
        chosen[found++] = best;
    }
    // Puts the lowest index first, which makes it the set's first voice and the index part of its
    // handle.
    std::sort(chosen, chosen + count);
    const Sint32 first = chosen[0];
    for (Uint8 i = 0; i < count; ++i)
    {
        SndVoice& voice = engine.voices[chosen[i]];
        if (voice.state != kSndVoiceFree)
        {
            // Stealing one channel ends its whole set, and the set's play group with it, through
            // SoundEngineStopVoice. This may also free voices chosen for later turns of this loop;
            // they are then found free and just taken.
            const Sint32 victim = SndSetHandle(voice);
            if (SoundEngineIsHandleCurrent(victim))
                SoundEngineStopVoice(victim);
            else
                SndFreeVoice(voice);
        }
        // A stolen group may leave a waiting partner of ours behind: it ends here.
        if (voice.state != kSndVoiceFree)
            SndFreeVoice(voice);
        voice.state = kSndVoicePlaying;
        voice.timeStamp = engine.engineTime;
        voice.priority = priority;
        voice.playGroup = 0;
        voice.groupEnd = 0;
        voice.channels = count;
        // The first voice's list is cleared in the first turn, before later turns enter their
        // indexes in it. Unused places stay -1.
        std::fill(voice.members, voice.members + kSndMaxChannels, Sint16{-1});
        if (i == 0)
        {
            // Index 5 with generation 0x300 gives handle 0x305. This needs the low byte of the
            // generation to be clear and the index to fit in it.
            voice.handle = first | engine.generation;
            voice.members[0] = static_cast<Sint16>(first);
            voice.firstVoice = kSndFirstVoice;
        }
        else
        {
            voice.handle = -1;
            engine.voices[first].members[i] = static_cast<Sint16>(chosen[i]);
            voice.firstVoice = static_cast<Uint16>(first);
        }
    }
    return first;
}

// Starting a region

Sint32 SoundEngineStartRegion(const SndPatchRegion& region, const Uint8* bank, Uint16 slot,
                              Uint16 soundIndex, const SndPlayRequest& request, Sint32 randomPitch)
{
    SoundEngineState& engine = gSoundEngine;
    if (region.channels < 1 || region.channels > kSndMaxChannels)
        return kSoundEngineBadArgument;
    // The answer when no class matches at all; after that it holds the error of the latest class
    // tried.
    Sint32 error = kSoundEngineNoFreeEntry;
    Uint8 cursor = 0;
    for (;;)
    {
        const Uint16 voiceClass = SoundEngineMatchClass(region, cursor);
        if (voiceClass == 0)
            return error;
        // Software voices fill the table from 0 and hardware voices follow them. A class with both
        // bits is taken as software, and one with neither leaves an empty range, so the allocation
        // fails and the next class is tried.
        Sint32 lowest = 0, highest = 0;
        if (voiceClass & kSndClassSoftware)
            highest = engine.softwareVoices;
        else if (voiceClass & kSndClassHardware)
            lowest = engine.softwareVoices, highest = engine.voiceCount;
        const Sint32 first =
            SoundEngineAllocateVoices(region.channels, region.priority, lowest, highest);
        if (first < 0)
        {
            error = first;
            continue;
        }
        SndVoice& voice = engine.voices[first];
        const Uint8 pan = static_cast<Uint8>(
            SndClampInt(region.pan + SoundEngineRandomSpread(region.panSpread), 0, 127));
        voice.panAngle = SoundEnginePanAngle(pan);
        // In cents, 100 to the semitone: tuning 20 with note 62 over root key 60 gives 220 before
        // the random parts. The sum is clamped because the field has 16 bits.
        voice.pitchOffset = static_cast<Sint16>(
            SndClampInt(region.tuning + (request.note - region.rootKey) * 100 + randomPitch +
                            SoundEngineRandomSpread(region.pitchSpread),
                        -32768, 32767));
        voice.volumeCurve = region.volumeCurve;
        voice.bendCurve = region.bendCurve;
        voice.envelope = region.envelope ? region.envelope : kSndHoldEnvelope;
        // A table of no entries would be read at its first byte: it counts as none.
        voice.volumeTable = region.volumeTableLength ? region.volumeTable : nullptr;
        voice.pitchTable = region.pitchTableLength ? region.pitchTable : nullptr;
        voice.fadeStep = 0;
        voice.fadeTarget = 0;
        // Held with 16 fraction bits, like the envelope level below. With step and target at 0 no
        // fade is under way.
        voice.fadeLevel = request.volume << 16;
        const Sint32 volume =
            SndClampInt(region.volume + SoundEngineRandomSpread(region.volumeSpread), 0, 127);
        // Velocity scales the region's volume, 127 leaving it whole: volume 100 at velocity 64
        // gives 6400 / 127 = 50.
        voice.baseVolume = static_cast<Uint8>(volume * request.velocity / 127);
        voice.bend = request.bend;
        voice.bendRange = static_cast<Uint16>(region.bendRange * 100);
        // Level, envelope and segment must be set before the envelope point is entered: the point
        // is read through the voice, and its rate leads from the level that stands here. A region
        // without an envelope gets the hold envelope with a single segment.
        voice.envelopeLevel = region.initialLevel << 16;
        voice.segment = 0;
        voice.segmentCount = region.envelope ? region.segmentCount : 1;
        SoundEngineEnterEnvelopePoint(voice, SoundEngineEnvelopePoint(voice, 0));
        voice.volumeTableLength = voice.volumeTable ? region.volumeTableLength : 0;
        voice.pitchTableLength = voice.pitchTable ? region.pitchTableLength : 0;
        voice.pitchDepth = static_cast<Sint16>(SndClampInt(region.pitchDepth, -32768, 32767));
        voice.volumeTableIndex = 0;
        // Starts at a random entry within the first volumeStartRange ones, but inside the table:
        // range 8 on a table of 5 gives 0..4. The tests also keep the modulo from dividing by 0.
        if (region.volumeStartRange != 0 && voice.volumeTableLength != 0)
            voice.volumeTableIndex = static_cast<Uint8>(
                SoundEngineRandom() % std::min(region.volumeStartRange, voice.volumeTableLength));
        voice.pitchTableIndex = 0;
        // Here the region's value is a mere switch: when it is not 0, the start is drawn from the
        // whole table.
        if (region.pitchRandomStart != 0 && voice.pitchTableLength != 0)
            voice.pitchTableIndex =
                static_cast<Uint8>(SoundEngineRandom() % voice.pitchTableLength);
        voice.speed = request.speed;
        voice.pitchFactor = request.pitchFactor;
        // Makes SoundEngineComputePitch work the ratio out afresh; otherwise the ratio of the
        // slot's last user would stand.
        voice.pitchRatio = 0;
        voice.soundIndex = soundIndex;
        voice.bankSlot = slot;
        // The sum wraps at 16 bits, which is a full turn: 60000 + 16383 comes out as 10847.
        voice.azimuth = static_cast<Uint16>(request.azimuth + voice.panAngle);
        voice.elevation = request.elevation;
        voice.length = region.length;
        voice.loopEnd = region.loopEnd;
        voice.sampleRate = region.sampleRate;
        voice.codec = region.codec;
        voice.voiceClass = voiceClass;
        voice.regionByte = region.regionByte;
        // The stereo defaults stand on a stereo output: the region's own angles are for others.
        const bool stereo = region.channels == 2 && engine.config.speakers == 2;
        for (Uint8 i = 0; i < kSndMaxChannels; ++i)
        {
            voice.channelAngles[i] = engine.channelAngles[region.channels][i];
            if (!stereo && i < region.channels)
                voice.channelAngles[i] =
                    static_cast<Uint16>(voice.channelAngles[i] + region.channelAngles[i]);
        }
        voice.mixGain = request.mixGain;
        voice.send = request.send;
        voice.sendFactor = region.sendFactor;
        // These read the fields filled above and must come before Start, which takes the set's
        // sound from its voice records.
        SoundEngineComputePitch(first);
        SoundEngineComputeSend(first);
        SoundEngineComputeVolume(first);

        SndOutputStart start;
        start.loopStart = region.loopStart;
        start.loopEnd = region.loopEnd;
        start.lowPass = request.lowPass;
        start.highPass = request.highPass;
        for (Uint8 i = 0; i < region.channels; ++i)
        {
            // The region keeps offsets into the bank. Without a bank each channel gets a null
            // pointer and 0 readable bytes.
            start.channelData[i] = bank ? bank + region.channelData[i] : nullptr;
            start.channelBytes[i] = bank ? region.channelBytes[i] : 0;
            start.timeStretch[i] = region.timeStretch[i];
            start.timeStretchLength[i] = region.timeStretchLength[i];
        }
        start.decoderParameter = region.decoderParameter;
        start.region = region.identifier;
        // An engine without an output counts as a failed start: the records are given back and the
        // next class is tried.
        const Sint32 started =
            engine.voiceOutput ? engine.voiceOutput->Start(first, start) : kSoundEngineFailed;
        if (started >= 0)
            return voice.handle;
        error = started;
        // The output never took the set: only its records go.
        for (Uint8 i = region.channels; i-- > 0;)
        {
            const Sint16 member = voice.members[i];
            if (member >= 0)
                SoundEngineReleaseVoice(member);
        }
    }
}

// Stopping and releasing

Sint32 SoundEngineStopVoice(Sint32 handle)
{
    return SndForCurrentGroup(handle, [](Sint32 index) { SndStopSet(index); });
}

// A group's end voice outlives its own sound: while other sets of the group are in use it turns to
// waiting, which keeps its handle current and the group number taken. With sets A, B and end voice
// E, E finishing first waits, A is then simply freed, and B, the last partner, frees E along with
// itself.
void SoundEngineReleaseVoice(Sint32 voiceIndex)
{
    SoundEngineState& engine = gSoundEngine;
    if (voiceIndex < 0 || voiceIndex >= engine.voiceCount)
        return;
    SndVoice& voice = engine.voices[voiceIndex];
    if (voice.playGroup == 0)
    {
        SndFreeVoice(voice);
        return;
    }
    Sint32 inUse = 0;
    Sint32 end = -1;
    for (Sint32 i = 0; i < engine.voiceCount; ++i)
    {
        const SndVoice& other = engine.voices[i];
        // Counts sets, not channels, so just first voices are looked at. The voice being released
        // is still in use here and counts itself if it is one.
        if (other.playGroup != voice.playGroup || other.state == kSndVoiceFree ||
            other.firstVoice != kSndFirstVoice)
            continue;
        ++inUse;
        if (other.groupEnd)
            end = i;
    }
    if (inUse != 1)
    {
        // Two left, this one and the waiting end voice: nothing remains to wait for, so both go.
        if (end >= 0 && end != voiceIndex && engine.voices[end].state == kSndVoiceWaiting &&
            inUse == 2)
        {
            SndFreeVoice(engine.voices[end]);
            SndFreeVoice(voice);
            return;
        }
        // Applies to a playing end voice; one that is already waiting falls through and is freed.
        if (end == voiceIndex && voice.state == kSndVoicePlaying)
        {
            voice.state = kSndVoiceWaiting;
            return;
        }
    }
    SndFreeVoice(voice);
}

// Steps from 255 to 1, since 0 stands for no group. Waiting voices keep their number in use too.
// If all 255 are taken, the last one tried is given out again.
Uint8 SoundEngineNextPlayGroup()
{
    SoundEngineState& engine = gSoundEngine;
    Uint8 group = engine.lastPlayGroup;
    for (int tries = 0; tries < 255; ++tries)
    {
        group = group == 255 ? 1 : static_cast<Uint8>(group + 1);
        bool used = false;
        for (Sint32 i = 0; i < engine.voiceCount && !used; ++i)
            used = engine.voices[i].state != kSndVoiceFree && engine.voices[i].playGroup == group;
        if (!used)
            break;
    }
    engine.lastPlayGroup = group;
    return group;
}

// Per-handle setters

Sint32 SoundEngineSetVoiceMixGain(Sint32 handle, Uint8 gain)
{
    return SndForCurrentGroup(handle,
                              [gain](Sint32 index)
                              {
                                  SndVoice& voice = gSoundEngine.voices[index];
                                  voice.mixGain = gain;
                                  // A software voice has its volume applied at once; for other
                                  // classes this call just stores the gain.
                                  if ((voice.voiceClass & kSndClassSoftware) &&
                                      gSoundEngine.voiceOutput)
                                      gSoundEngine.voiceOutput->ApplyVolume(index);
                              });
}

Sint32 SoundEngineSetVoiceSend(Sint32 handle, Uint8 send)
{
    return SndForCurrentGroup(handle,
                              [send](Sint32 index)
                              {
                                  gSoundEngine.voices[index].send = send;
                                  // Must come before ApplySend, which passes on the sendValue held
                                  // in the record.
                                  SoundEngineComputeSend(index);
                                  if (gSoundEngine.voiceOutput)
                                      gSoundEngine.voiceOutput->ApplySend(index);
                              });
}

Sint32 SoundEngineGetRemainingTime(Sint32 handle)
{
    return SndWithHandle(
        handle,
        [handle]
        {
            // Stays at this negative code if every voice loops or reports no position; any real
            // time, even 0, replaces it.
            Sint32 longest = kSoundEngineNoMatch;
            SndForGroup(
                handle,
                [&longest](Sint32 index)
                {
                    const SndVoice& voice = gSoundEngine.voices[index];
                    if (voice.loopEnd >= 1 || !gSoundEngine.voiceOutput)
                        return;
                    const Sint32 position = gSoundEngine.voiceOutput->GetPlayPosition(index);
                    if (position < 0)
                        return;
                    Sint64 left = 0x7FFFFFFF;
                    // A rate or speed of 0 would never end: the longest time stands for it.
                    if (voice.rateFactor > 16 && voice.sampleRate != 0 && voice.speed != 0)
                    {
                        // Samples become 10 ms units, then are divided by rate factor and speed,
                        // both with 4096 as 1. For example, 48000 samples left at 48000 Hz give
                        // 100, and a rate factor of 8192 with speed 4096 halves that to 50. A
                        // position past the length counts as 0 left.
                        const Sint64 samples =
                            std::max<Sint64>(static_cast<Sint64>(voice.length) - position, 0);
                        left = ((((samples * 100 / voice.sampleRate) << 12) / voice.rateFactor)
                                << 12) /
                               voice.speed;
                        left = std::min<Sint64>(left, 0x7FFFFFFF);
                    }
                    longest = std::max(longest, static_cast<Sint32>(left));
                });
            return longest;
        });
}

// Per-voice operations

namespace
{

// Runs apply on a playing first voice that has an output; its result, or -8 / -10.
template <typename tApply>
Sint32 SndWithFirstVoice(Sint32 voiceIndex, tApply apply)
{
    SoundEngineState& engine = gSoundEngine;
    return SndLockedIf(
        [&]
        {
            if (voiceIndex < 0 || voiceIndex >= engine.voiceCount)
                return false;
            const SndVoice& voice = engine.voices[voiceIndex];
            // The output is tested here because apply gets it by reference. A waiting voice is
            // refused, as its sound has already been let go.
            return voice.state == kSndVoicePlaying && voice.firstVoice == kSndFirstVoice &&
                   voice.handle >= 0 && engine.voiceOutput;
        },
        [&] { return apply(engine.voices[voiceIndex], *engine.voiceOutput); });
}

} // namespace

Sint32 SoundEngineSetVoiceRateFactor(Sint32 voiceIndex, Uint16 rateFactor)
{
    return SndWithFirstVoice(voiceIndex,
                             [&](SndVoice& voice, cISndVoiceOutput& output)
                             {
                                 // The record is written first because the output reads the factor
                                 // from there. pitchRatio stays as it is, so the next
                                 // SoundEngineComputePitch replaces this factor.
                                 voice.rateFactor = rateFactor;
                                 output.ApplyRate(voiceIndex);
                                 return kSoundEngineOK;
                             });
}

Sint32 SoundEngineSetVoiceSpeed(Sint32 voiceIndex, Uint16 speed)
{
    return SndWithFirstVoice(voiceIndex,
                             [&](SndVoice& voice, cISndVoiceOutput& output)
                             {
                                 voice.speed = speed;
                                 output.ApplySpeed(voiceIndex);
                                 return kSoundEngineOK;
                             });
}

Sint32 SoundEngineSetVoiceLowPass(Sint32 voiceIndex, Uint16 hertz)
{
    return SndWithFirstVoice(voiceIndex,
                             [&](SndVoice&, cISndVoiceOutput& output)
                             {
                                 // The cutoff goes straight to the output and is not kept in the
                                 // voice record, as with the high pass below.
                                 output.SetLowPass(voiceIndex, hertz);
                                 return kSoundEngineOK;
                             });
}

Sint32 SoundEngineSetVoiceHighPass(Sint32 voiceIndex, Uint16 hertz)
{
    return SndWithFirstVoice(voiceIndex,
                             [&](SndVoice&, cISndVoiceOutput& output)
                             {
                                 output.SetHighPass(voiceIndex, hertz);
                                 return kSoundEngineOK;
                             });
}

Sint32 SoundEngineSetVoicePosition(Sint32 voiceIndex, Uint16 azimuth, Sint16 elevation)
{
    return SndWithFirstVoice(voiceIndex,
                             [&](SndVoice& voice, cISndVoiceOutput& output)
                             {
                                 // Replaces the azimuth whole: the pan angle that was added when
                                 // the region started is not added again.
                                 voice.azimuth = azimuth;
                                 voice.elevation = elevation;
                                 output.ApplyPosition(voiceIndex);
                                 return kSoundEngineOK;
                             });
}

Sint32 SoundEngineSetVoiceSendValue(Sint32 voiceIndex, Uint16 sendValue)
{
    return SndWithFirstVoice(voiceIndex,
                             [&](SndVoice& voice, cISndVoiceOutput& output)
                             {
                                 // Sets the value directly, without the voice's send and
                                 // SoundEngineComputeSend.
                                 voice.sendValue = sendValue;
                                 output.ApplySend(voiceIndex);
                                 return kSoundEngineOK;
                             });
}

Sint32 SoundEngineGetVoicePlayPosition(Sint32 voiceIndex)
{
    // A negative answer may come from the checks or from the output itself, when it has no
    // position to report.
    return SndWithFirstVoice(voiceIndex, [&](SndVoice&, cISndVoiceOutput& output)
                             { return output.GetPlayPosition(voiceIndex); });
}
