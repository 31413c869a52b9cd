/*
 * Reads sample banks in place, keeps them in the engine's slots and starts their sounds. A bank
 * holds a header, a table of self-relative offsets and, for a sound with data, a run of regions
 * written as tag streams. Parsing a region collects its tag values first and turns addresses into
 * pointers at the end, when the table lengths are known. Loading, unloading and playing each walk
 * the streams again with temporary region records. Slots, voices and hardware samples are shared
 * through gSoundEngine and changed under its lock. A bank's memory has to stay valid from loading
 * until unloading or moving.
 */
#include "audio/soundengine/SoundEngineBank.h"

#include "audio/engine/SndSpeechDecoder.h"
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineMixer.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "audio/soundengine/cISndVoiceOutput.h"
#include "framework/KWLog.h"

#include <algorithm>
#include <cstring>

const SoundEnvelopePoint kSndHoldEnvelope[1] = {{kSndEnvelopeHold, 127}};

namespace
{

// Tags 252 to 255 are single bytes with no length or data after them, so a stream can be padded
// with 252 or 253 at any point between tags. Other tags are followed by a length byte and that
// many bytes of data.
constexpr Uint8 kSndTagPadding = 252;
constexpr Uint8 kSndTagSeparator = 253;
constexpr Uint8 kSndTagNextRegion = 254;
constexpr Uint8 kSndTagEnd = 255;
// A length byte of 255 is an escape: the real length follows as 4 big-endian bytes. Lengths of 0
// to 254 fit in the byte itself, while 255 bytes of data need the long form.
constexpr Uint8 kSndLongLength = 255;

constexpr Uint32 kSndBankHeaderSize = 20;
constexpr Uint32 kSndCurveSize = 128;
constexpr Sint32 kSndLoadedResult = 8;

constexpr Uint16 kSndModeBits = 0x71C;
constexpr Uint16 kSndCategoryBits = 0xE0;
constexpr Uint16 kSndKindBits = 0x03;

// Tag streams store numbers big-endian, unlike the bank's header and offset table, which go
// through the little-endian readers below.
Uint32 SndReadBig32(const Uint8* data)
{
    return (Uint32(data[0]) << 24) | (Uint32(data[1]) << 16) | (Uint32(data[2]) << 8) | data[3];
}

// memcpy lets the value lie at an unaligned address. The bytes are taken in the host's order, so
// the result is little-endian only on a little-endian platform.
Uint32 SndReadLittle32(const Uint8* data)
{
    Uint32 value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

Uint16 SndReadLittle16(const Uint8* data)
{
    Uint16 value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

// Data of 1 to 4 bytes is a signed big-endian number.
Sint32 SndTagValue(const Uint8* data, Uint32 length)
{
    // Data of another length is no number and reads as 0. That is normal for tags whose data is a
    // block, which use the pointer and length instead.
    if (length < 1 || length > 4)
        return 0;
    Uint32 value = 0;
    for (Uint32 i = 0; i < length; ++i)
        value = (value << 8) | data[i];
    // Moves the number's top bit up to bit 31, so that the arithmetic shift back extends the sign.
    // The single byte 0xFF gives shift 24 and becomes -1. The bytes BB 80 become -17536, and a
    // cast to Uint16 turns that back into 48000. A field of 32 unsigned bits gets no such repair,
    // so a shorter number for it needs a leading zero byte when its top bit is set.
    const Uint32 shift = 32 - 8 * length;
    return static_cast<Sint32>(value << shift) >> shift;
}

// The fewest bytes of sample data that length samples of the codec take; 0 for a codec without
// a decoder, whose data only has to start inside the bank.
Uint64 SndCodecBytes(Uint8 codec, Uint32 length)
{
    switch (codec)
    {
        case 4:
        {
            // The stream header, then frames of 432 samples of at least their indexes each.
            const Uint64 frames =
                (Uint64(length) + kSndSpeechFrameSamples - 1) / kSndSpeechFrameSamples;
            // The 7 rounds bits up to whole bytes. Frames are rounded up as well, so one sample
            // past a full frame counts as another frame.
            return (kSndSpeechHeaderBits + frames * kSndSpeechLeastFrameBits + 7) / 8;
        }
        case 7:
        case 8:
            return Uint64(length) * 2;
        case 9:
            return length;
        case 10:
            // Blocks of 28 samples take 15 bytes, and a partial block counts whole: 100 samples
            // make (100 + 27) / 28 = 4 blocks, or 60 bytes.
            return (Uint64(length) + 27) / 28 * 15;
        default:
            return 0;
    }
}

// An address tag's target: the tag's data plus its value, a self-relative offset.
struct SndRelative
{
    bool present = false;
    Sint64 offset = 0; // from the bank's start
};

// Address targets held back until the stream ends, since the tag giving a table's length may come
// after the one giving its address.
struct SndRegionParse
{
    SndRelative volumeCurve, bendCurve, envelope, volumeTable, pitchTable;
};

// Checks the offset before subtracting it, so the remaining size cannot wrap below zero. With a
// bank of 100 bytes, offset 90 takes a length of 10 but not 11, and offset 100 takes only length
// 0.
bool SndFits(Uint32 bankSize, Sint64 offset, Uint64 length)
{
    return offset >= 0 && static_cast<Uint64>(offset) <= bankSize &&
           length <= bankSize - static_cast<Uint64>(offset);
}

// Stores one tag's value in the region, cut to the width of its field. Fields without a tag keep
// the defaults of SndPatchRegion, and a value tag that occurs twice leaves its last value. Block
// tags keep a pointer into the bank, not a copy.
void SndApplyTag(SndPatchRegion& region, SndRegionParse& parse, Uint8 tag, Sint32 value,
                 const Uint8* data, Uint32 length, Sint64 dataOffset)
{
    // The offset counts from the tag's data, not from the tag byte, and may be negative. Data at
    // bank offset 500 with value -120 points to offset 380.
    const SndRelative relative{true, dataOffset + value};
    switch (tag)
    {
        case 1:
            region.velocityLow = static_cast<Uint8>(value);
            break;
        case 2:
            region.velocityHigh = static_cast<Uint8>(value);
            break;
        case 3:
            region.keyLow = static_cast<Uint8>(value);
            break;
        case 4:
            region.keyHigh = static_cast<Uint8>(value);
            break;
        case 6:
            region.priority = static_cast<Uint8>(value);
            break;
        case 7:
            region.rootKey = static_cast<Uint8>(value);
            break;
        case 8:
            region.regionByte = static_cast<Uint8>(value);
            break;
        case 9:
            region.segmentCount = static_cast<Uint8>(value);
            break;
        case 10:
            region.bendRange = static_cast<Uint8>(value);
            break;
        case 12:
            region.pan = static_cast<Uint8>(value);
            break;
        case 13:
            region.panSpread = static_cast<Uint8>(value);
            break;
        case 14:
            region.volume = static_cast<Uint8>(value);
            break;
        case 15:
            region.volumeSpread = static_cast<Uint8>(value);
            break;
        case 16:
            region.tuning = static_cast<Sint16>(value);
            break;
        case 17:
            region.pitchSpread = static_cast<Sint16>(value);
            break;
        case 18:
            parse.volumeCurve = relative;
            break;
        case 19:
            region.sendFactor = static_cast<Uint8>(value);
            break;
        case 20:
            // Attachments are the one tag that accumulates. A fifth one is dropped, as the arrays
            // hold four.
            if (region.attachmentCount < 4)
            {
                region.attachments[region.attachmentCount] = data;
                region.attachmentLengths[region.attachmentCount] = length;
                ++region.attachmentCount;
            }
            break;
        case 23:
            parse.bendCurve = relative;
            break;
        case 25:
            parse.envelope = relative;
            break;
        case 26:
            region.decoderParameter = value;
            break;
        case 28:
            region.initialLevel = static_cast<Uint8>(value);
            break;
        case 29:
            parse.volumeTable = relative;
            break;
        case 30:
            region.volumeTableLength = static_cast<Uint8>(value);
            break;
        case 31:
            region.volumeStartRange = static_cast<Uint8>(value);
            break;
        case 32:
            parse.pitchTable = relative;
            break;
        case 33:
            region.pitchTableLength = static_cast<Uint8>(value);
            break;
        case 34:
            region.pitchDepth = value;
            break;
        case 35:
            region.pitchRandomStart = static_cast<Uint8>(value);
            break;
        case 36:
            region.randomPitch = value;
            break;
        case 37:
            region.unusedTag37 = static_cast<Uint8>(value);
            break;
        case 128:
            region.unusedTag128 = static_cast<Uint8>(value);
            break;
        case 130:
            region.channels = static_cast<Uint8>(value);
            break;
        case 132:
            region.sampleRate = static_cast<Uint16>(value);
            break;
        case 133:
            region.length = static_cast<Uint32>(value);
            break;
        case 134:
            region.loopStart = value;
            break;
        case 135:
            region.loopEnd = value;
            break;
        // Channels 0 and 1 use tags 136 and 137, but channels 2 and 3 use 148 and 149, so the
        // index cannot be computed from the tag as it is for tags 152 to 159.
        case 136:
            region.channelData[0] = static_cast<Uint32>(value);
            break;
        case 137:
            region.channelData[1] = static_cast<Uint32>(value);
            break;
        case 138:
            region.decoderTable = data;
            break;
        case 140:
            region.classBits = static_cast<Uint16>(value);
            break;
        case 148:
            region.channelData[2] = static_cast<Uint32>(value);
            break;
        case 149:
            region.channelData[3] = static_cast<Uint32>(value);
            break;
        case 152:
        case 153:
        case 154:
        case 155:
            region.timeStretch[tag - 152] = data;
            region.timeStretchLength[tag - 152] =
                static_cast<Uint16>(std::min<Uint32>(length, 0xFFFF));
            break;
        case 156:
        case 157:
        case 158:
        case 159:
            region.channelAngles[tag - 156] = static_cast<Uint16>(value);
            break;
        case 160:
            region.codec = static_cast<Uint8>(value);
            break;
        case 161:
            region.flags = static_cast<Uint8>(value);
            break;
        // Unknown tags are ignored; the parser still steps over their data by its length.
        default:
            break;
    }
}

// Turns the address tags into pointers once every length is known, checking that each table
// lies inside the bank.
bool SndResolveRegion(const Uint8* bank, Uint32 bankSize, const SndRegionParse& parse,
                      SndPatchRegion& region)
{
    // Comes first because the count bounds the loop over the four-entry channel arrays below.
    if (region.channels < 1 || region.channels > kSndMaxChannels)
        return false;
    auto place = [&](const SndRelative& relative, Uint64 length, const Uint8*& out)
    {
        // A missing address tag is no failure: the pointer stays null, which tells later code that
        // the region has no such table.
        if (!relative.present)
            return true;
        if (!SndFits(bankSize, relative.offset, length))
            return false;
        out = bank + relative.offset;
        return true;
    };
    const Uint8* volumeCurve = nullptr;
    const Uint8* bendCurve = nullptr;
    const Uint8* envelope = nullptr;
    const Uint8* volumeTable = nullptr;
    const Uint8* pitchTable = nullptr;
    // An envelope with a segment count of 0 is checked as one point, and the count is raised to 1
    // below to match.
    const Uint64 segments = std::max<Uint8>(region.segmentCount, 1);
    if (!place(parse.volumeCurve, kSndCurveSize, volumeCurve) ||
        !place(parse.bendCurve, kSndCurveSize, bendCurve) ||
        !place(parse.envelope, segments * sizeof(SoundEnvelopePoint), envelope) ||
        !place(parse.volumeTable, region.volumeTableLength, volumeTable) ||
        !place(parse.pitchTable, region.pitchTableLength, pitchTable))
        return false;
    region.volumeCurve = volumeCurve;
    region.bendCurve = reinterpret_cast<const Sint8*>(bendCurve);
    region.envelope = reinterpret_cast<const SoundEnvelopePoint*>(envelope);
    region.volumeTable = reinterpret_cast<const Sint8*>(volumeTable);
    region.pitchTable = reinterpret_cast<const Sint8*>(pitchTable);
    if (region.envelope && region.segmentCount == 0)
        region.segmentCount = 1;
    // The looping readers and a hardware buffer's loop part read between the loop points.
    if (region.loopEnd > 0 && (region.loopStart < 0 || region.loopStart > region.loopEnd ||
                               static_cast<Uint32>(region.loopEnd) >= region.length))
        return false;
    const Uint64 channelBytes = SndCodecBytes(region.codec, region.length);
    for (Uint8 i = 0; i < region.channels; ++i)
    {
        // Asking for at least 1 byte makes the start lie inside the bank even for a codec whose
        // size is unknown or a region of length 0.
        if (!SndFits(bankSize, region.channelData[i], std::max<Uint64>(channelBytes, 1)))
            return false;
        // Codecs of variable rate can be held to the bank only by its end.
        region.channelBytes[i] = bankSize - region.channelData[i];
    }
    // Explicit class bits from tag 140 win. The flags of tag 161 are translated only when there
    // are none: flags 0x81 give the static class plus 32.
    if (region.classBits == 0)
    {
        if (region.flags & 0x01)
            region.classBits |= kSndClassStatic;
        if (region.flags & 0x02)
            region.classBits |= kSndClassStreaming;
        if (region.flags & 0x80)
            region.classBits |= 32;
        if (region.flags & 0x40)
            region.classBits |= 64;
    }
    return true;
}

// Call this with the engine lock held, and keep holding it while using the slot, or another thread
// could empty the slot after the check. error is written only when the answer is false.
bool SndSlotUsable(Sint32 slot, Sint32& error)
{
    const SoundEngineState& engine = gSoundEngine;
    if (slot < 0 || slot >= engine.bankSlotCount || !engine.bankSlots[slot].bank)
    {
        error = kSoundEngineBadArgument;
        return false;
    }
    if (engine.bankSlots[slot].busy)
    {
        error = kSoundEngineBusy;
        return false;
    }
    return true;
}

// The sound's regions start 4 bytes past its offset; 0 when it has no data.
Uint32 SndSoundOffset(const Uint8* bank, Uint32 bankSize, Sint32 sound)
{
    const Uint32 count = SndReadLittle16(bank + 6);
    if (sound < 0 || static_cast<Uint32>(sound) >= count)
        return 0;
    // An entry's value counts from the entry itself. Sound 3 has its entry at 20 + 3 * 4 = 32; a
    // value of 100 there gives offset 132, with the regions starting at 136. As entries lie past
    // the header, a real offset is never 0, which leaves 0 free to mean no data. The 64-bit sums
    // cannot wrap.
    const Uint64 entry = kSndBankHeaderSize + Uint64(sound) * 4;
    if (entry + 4 > bankSize)
        return 0;
    const Uint32 relative = SndReadLittle32(bank + entry);
    if (relative == 0)
        return 0;
    const Uint64 offset = entry + relative;
    if (offset + 4 >= bankSize)
        return 0;
    return static_cast<Uint32>(offset);
}

// Calls visit for every region of every sound of the bank that fits.
template <typename tVisit>
void SndForEachRegion(const Uint8* bank, tVisit visit)
{
    const Uint32 bankSize = SoundEngineBankSize(bank);
    const Uint32 count = SndReadLittle16(bank + 6);
    for (Uint32 sound = 0; sound < count; ++sound)
    {
        const Uint32 soundOffset = SndSoundOffset(bank, bankSize, static_cast<Sint32>(sound));
        if (soundOffset == 0)
            continue;
        Uint32 offset = soundOffset + 4;
        bool last = false;
        // A region that fails its checks but ends with tag 254 leaves last false, so the regions
        // after it are still visited. A broken stream sets last and ends this sound alone.
        while (!last && offset < bankSize)
        {
            SndPatchRegion region;
            if (SoundEngineParseRegion(bank, bankSize, offset, region, last))
                visit(region);
        }
    }
}

// Passing null finds a free entry, because a cleared link has a null region.
SndHardwareSampleLink* SndFindLink(const Uint8* region)
{
    SndHardwareSampleLink* map = gSoundEngine.hardwareMap;
    if (!map)
        return nullptr;
    for (Uint32 i = 0; i < kSndHardwareSampleCount; ++i)
    {
        if (map[i].region == region)
            return &map[i];
    }
    return nullptr;
}

// Decodes a mono region into a buffer of its own for every static hardware class it may take.
void SndPrepareHardwareSamples(const Uint8* bank, const SndPatchRegion& region)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.hardwareMap || region.channels != 1)
        return;
    Uint8 cursor = 0;
    // Each call resumes after the class matched before. Once the region has a link, its remaining
    // classes are skipped; after a failed attempt the link is cleared, so the next class tries
    // again.
    while (const Uint16 voiceClass = SoundEngineMatchClass(region, cursor))
    {
        if (!(voiceClass & kSndClassHardware) || !(voiceClass & kSndClassStatic) ||
            SndFindLink(region.identifier))
            continue;
        // The map holds 256 regions; past them a region takes its next class at play.
        SndHardwareSampleLink* link = SndFindLink(nullptr);
        if (!link)
            return;
        link->region = region.identifier;
        link->sample = 0;
        // Index 0 stands for no sample, so the search starts at 1. A sample entry without data is
        // free.
        Uint32 index = 0;
        for (Uint32 i = 1; i < kSndHardwareSampleCount && index == 0; ++i)
        {
            if (!engine.hardwareSamples[i].data)
                index = i;
        }
        if (index != 0)
        {
            SndHardwareSample& sample = engine.hardwareSamples[index];
            // The entry is filled in before the output is called, since the call passes only the
            // index. The output confirms success by answering that same index; otherwise both the
            // entry and the link are cleared again.
            sample = SndHardwareSample{};
            sample.data = bank + region.channelData[0];
            sample.dataBytes = region.channelBytes[0];
            sample.length = region.length;
            sample.loopStart = region.loopStart;
            sample.loopEnd = region.loopEnd;
            sample.sampleRate = region.sampleRate;
            sample.codec = region.codec;
            if (!engine.voiceOutput || engine.voiceOutput->CreateHardwareSample(index) != index)
            {
                sample = SndHardwareSample{};
                index = 0;
            }
        }
        if (index == 0)
            *link = SndHardwareSampleLink{};
        else
            link->sample = index;
    }
}

void SndReleaseHardwareSamples(const SndPatchRegion& region)
{
    SoundEngineState& engine = gSoundEngine;
    SndHardwareSampleLink* link = SndFindLink(region.identifier);
    if (!link || !region.identifier)
        return;
    if (link->sample != 0 && link->sample < kSndHardwareSampleCount)
    {
        if (engine.voiceOutput)
            engine.voiceOutput->ReleaseHardwareSample(link->sample);
        engine.hardwareSamples[link->sample] = SndHardwareSample{};
    }
    *link = SndHardwareSampleLink{};
}

} // namespace

bool SoundEngineParseRegion(const Uint8* bank, Uint32 bankSize, Uint32& offset,
                            SndPatchRegion& region, bool& last)
{
    region = SndPatchRegion{};
    // The address of the stream's first byte names the region later, when its hardware sample is
    // looked up. It stays valid only while the bank stays where it is.
    region.identifier = bank + offset;
    SndRegionParse parse;
    // Stays true unless tag 254 is met, so a stream that breaks off also ends the sound's run of
    // regions.
    last = true;
    while (offset < bankSize)
    {
        const Uint8 tag = bank[offset++];
        if (tag == kSndTagPadding || tag == kSndTagSeparator)
            continue;
        if (tag == kSndTagEnd)
            return SndResolveRegion(bank, bankSize, parse, region);
        if (tag == kSndTagNextRegion)
        {
            last = false;
            return SndResolveRegion(bank, bankSize, parse, region);
        }
        // A tag whose length or data runs past the bank ends the stream there.
        if (offset >= bankSize)
            break;
        Uint32 length = bank[offset++];
        if (length == kSndLongLength)
        {
            if (bankSize - offset < 4)
                break;
            length = SndReadBig32(bank + offset);
            offset += 4;
        }
        // Compares with what is left rather than adding to offset, which a huge length could wrap.
        // Setting offset to the bank's end makes the caller's loop stop.
        if (length > bankSize - offset)
        {
            offset = bankSize;
            return false;
        }
        const Uint8* data = bank + offset;
        SndApplyTag(region, parse, tag, SndTagValue(data, length), data, length, offset);
        offset += length;
    }
    offset = bankSize;
    return false;
}

// Start with cursor at 0 and pass it back unchanged to get the next match. At most 20 configured
// classes are looked at.
Uint16 SoundEngineMatchClass(const SndPatchRegion& region, Uint8& cursor)
{
    const SndEngineConfig& config = gSoundEngine.config;
    const Uint16 wanted = region.classBits;
    while (cursor < std::min<Uint8>(config.classCount, 20))
    {
        const Uint16 offered = config.classes[cursor++];
        Uint16 mode = offered & kSndModeBits;
        // A region that names no mode takes whatever is offered; one that does keeps only the
        // shared bits and passes over a class that shares none. The category works alike: offered
        // 0xA0 with wanted 0x20 gives 0x20, while wanted 0x40 skips the class.
        if (wanted & kSndModeBits)
            mode &= wanted;
        Uint16 category = offered & kSndCategoryBits;
        if (wanted & kSndCategoryBits)
            category &= wanted;
        if (mode == 0 && (wanted & kSndModeBits))
            continue;
        if (category == 0 && (wanted & kSndCategoryBits))
            continue;
        Uint16 kind = 0;
        // Kind bits count only for hardware classes; for others they are left out of the result.
        if (offered & kSndClassHardware)
        {
            kind = offered & kSndKindBits;
            if (wanted & kSndKindBits)
            {
                kind &= wanted;
                if (kind == 0)
                    continue;
            }
        }
        if (region.channels != 1 && (category & kSndClassCategory128))
            continue;
        return static_cast<Uint16>(mode | category | kind);
    }
    return 0;
}

Uint32 SoundEngineBankSize(const Uint8* bank)
{
    // The sum is made in 64 bits and capped, so two large parts cannot wrap to a small size. The
    // range checks rely on this figure, so the buffer must really hold that many bytes.
    const Uint64 size = Uint64(SndReadLittle32(bank + 8)) + SndReadLittle32(bank + 12);
    return static_cast<Uint32>(std::min<Uint64>(size, 0xFFFFFFFFu));
}

Sint32 SoundEngineLoadBank(Sint32* slotOut, const Uint8* bank, const char* name)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    if (!bank || SoundEngineBankSize(bank) < kSndBankHeaderSize)
        return kSoundEngineBadArgument;
    // Every region's samples are decoded whole into buffers of their own at registration, so a
    // length past what any sound of the game holds is refused before anything is made for it.
    Uint64 longest = 0;
    // Runs before a slot is claimed, so a refused bank leaves nothing to undo. Regions that fail
    // to parse do not count towards the longest.
    SndForEachRegion(bank, [&longest](const SndPatchRegion& region)
                     { longest = std::max<Uint64>(longest, region.length); });
    if (longest > kSndRegionMaxSamples)
    {
        KWLogError("Error: SoundEngineLoadBank : sound bank %s refused, a region of %llu samples "
                   "is longer than %u\n",
                   name && *name ? name : "(unnamed)", static_cast<unsigned long long>(longest),
                   kSndRegionMaxSamples);
        return kSoundEngineBadArgument;
    }
    engine.bankHook = SoundEngineUnloadBank;
    Sint32 slot = -1;
    {
        cPXCriticalSectionLock hold(engine.lock);
        for (Sint32 i = 0; i < engine.bankSlotCount && slot < 0; ++i)
        {
            if (!engine.bankSlots[i].bank)
                slot = i;
        }
        if (slot < 0)
            return kSoundEngineNoFreeEntry;
        engine.bankSlots[slot].bank = bank;
        // Marks the slot as taken before the lock is let go. Until the hardware samples are ready,
        // playing, moving or unloading it answers kSoundEngineBusy.
        engine.bankSlots[slot].busy = 1;
    }
    if (slotOut)
        *slotOut = slot;
    {
        cPXCriticalSectionLock hold(engine.lock);
        SndForEachRegion(bank, [bank](const SndPatchRegion& region)
                         { SndPrepareHardwareSamples(bank, region); });
        engine.bankSlots[slot].busy = 0;
    }
    return kSndLoadedResult;
}

Sint32 SoundEngineUnloadBank(Sint32 slot)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    if (slot == -1)
    {
        // The lock is taken per slot inside the nested call. A slot that answers an error, such as
        // a busy one, stays loaded, and the result is still kSoundEngineOK.
        for (Sint32 i = 0; i < engine.bankSlotCount; ++i)
        {
            if (engine.bankSlots[i].bank)
                SoundEngineUnloadBank(i);
        }
        return kSoundEngineOK;
    }
    cPXCriticalSectionLock hold(engine.lock);
    Sint32 error = 0;
    if (!SndSlotUsable(slot, error))
        return error;
    engine.bankSlots[slot].busy = 1;
    for (Sint32 i = 0; i < engine.voiceCount; ++i)
    {
        const SndVoice& voice = engine.voices[i];
        if (voice.state == kSndVoicePlaying && voice.handle >= 0 && voice.bankSlot == slot)
            SoundEngineStopVoice(voice.handle);
    }
    // A set's other voice may play on after its first one ended, with no handle to stop it by:
    // it reads the bank too, and is ended on its own. Its class is the first voice's, which it
    // need not carry: the mixer passes over an index that is none of its voices.
    for (Sint32 i = 0; i < engine.voiceCount; ++i)
    {
        const SndVoice& voice = engine.voices[i];
        if (voice.state != kSndVoicePlaying || voice.bankSlot != slot)
            continue;
        SoundEngineMixerStopVoice(i);
        if (engine.voiceOutput)
            engine.voiceOutput->Release(i);
        SoundEngineReleaseVoice(i);
    }
    // Comes after the voices are stopped, so none is left playing a sample being released, and
    // before the slot is cleared, because the regions are found by reading the bank through it.
    SndForEachRegion(engine.bankSlots[slot].bank, SndReleaseHardwareSamples);
    engine.bankSlots[slot] = SndBankSlot{};
    return kSoundEngineOK;
}

Sint32 SoundEngineMoveBank(Sint32 slot, Uint8* to)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    Sint32 error = 0;
    if (!to || !SndSlotUsable(slot, error))
        return to ? error : kSoundEngineBadArgument;
    const Uint8* from = engine.bankSlots[slot].bank;
    const Uint32 size = SoundEngineBankSize(from);
    // memmove allows the two places to overlap, as when a bank is shifted down a little. The
    // target must have room for the bank's full size.
    std::memmove(to, from, size);
    engine.bankSlots[slot].bank = to;
    // Regions are known by their address: the hardware samples follow the bank, or unloading
    // it could no longer find and release them.
    const auto moved = [&](const Uint8*& address)
    {
        // Addresses outside the old bank, including null ones of free entries, are left alone. A
        // region 0x40 bytes into the old bank ends up 0x40 bytes into the new one.
        if (address >= from && address < from + size)
            address = to + (address - from);
    };
    if (engine.hardwareMap)
    {
        for (Uint32 i = 0; i < kSndHardwareSampleCount; ++i)
            moved(engine.hardwareMap[i].region);
    }
    for (SndHardwareSample& sample : engine.hardwareSamples)
        moved(sample.data);
    return kSoundEngineOK;
}

Sint32 SoundEnginePlaySound(Sint32 slot, Sint32 sound, const SndPlayRequest* request)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    if (!request)
        return kSoundEngineBadArgument;
    cPXCriticalSectionLock hold(engine.lock);
    Sint32 error = 0;
    if (!SndSlotUsable(slot, error))
        return error;
    const Uint8* bank = engine.bankSlots[slot].bank;
    if (sound < 0 || sound >= SndReadLittle16(bank + 6))
        return kSoundEngineBadArgument;
    // SoundEnginePlayPatch takes the lock again while it is held here, so the lock must allow the
    // same thread to enter twice.
    return SoundEnginePlayPatch(bank, slot, sound, *request);
}

Sint32 SoundEnginePlayPatch(const Uint8* bank, Sint32 slot, Sint32 sound,
                            const SndPlayRequest& request)
{
    SoundEngineState& engine = gSoundEngine;
    cPXCriticalSectionLock hold(engine.lock);
    const Uint32 bankSize = SoundEngineBankSize(bank);
    const Uint32 soundOffset = SndSoundOffset(bank, bankSize, sound);
    if (soundOffset == 0)
        return kSoundEngineBadArgument;
    const Uint8 group = SoundEngineNextPlayGroup();
    // Sets that a later region stole are dropped as they go, so the list never outgrows the
    // voice table.
    Sint32 started[256];
    Uint32 startedCount = 0;
    // Remains the answer when no region matches the note and velocity.
    Sint32 result = kSoundEngineNoFreeEntry;
    Sint32 randomPitch = 0;
    bool first = true;
    Uint32 offset = soundOffset + 4;
    bool last = false;
    while (!last && offset < bankSize)
    {
        SndPatchRegion region;
        const bool fits = SoundEngineParseRegion(bank, bankSize, offset, region, last);
        // Drawn from the first region even if its note or velocity range rules it out, then shared
        // by the regions started, so that layers of one sound shift in pitch together.
        if (first && region.randomPitch != 0)
            randomPitch = SoundEngineRandomSpread(region.randomPitch);
        first = false;
        if (!fits || request.velocity < region.velocityLow ||
            request.velocity > region.velocityHigh || request.note < region.keyLow ||
            request.note > region.keyHigh)
            continue;
        const Sint32 handle =
            SoundEngineStartRegion(region, bank, static_cast<Uint16>(slot),
                                   static_cast<Uint16>(sound), request, randomPitch);
        // A play is all or nothing: if one region cannot start, the sets already started are
        // stopped and the error is returned. A handle may have gone stale when a later region took
        // its voice, hence the check before stopping.
        if (handle < 0)
        {
            for (Uint32 i = 0; i < startedCount; ++i)
            {
                if (SoundEngineIsHandleCurrent(started[i]))
                    SoundEngineStopVoice(started[i]);
            }
            return handle;
        }
        Uint32 kept = 0;
        for (Uint32 i = 0; i < startedCount; ++i)
        {
            if (SoundEngineIsHandleCurrent(started[i]))
                started[kept++] = started[i];
        }
        startedCount = kept;
        if (startedCount < 256)
            started[startedCount++] = handle;
        result = handle;
    }
    // Checks the list once more after the last start, so that the group holds only sets that still
    // exist.
    Uint32 kept = 0;
    for (Uint32 i = 0; i < startedCount; ++i)
    {
        if (SoundEngineIsHandleCurrent(started[i]))
            started[kept++] = started[i];
    }
    if (kept == 1)
    {
        // The low byte of a handle is its index in the voice table. A set left alone needs no
        // group, which 0 expresses.
        engine.voices[started[0] & 0xFF].playGroup = 0;
    }
    else if (kept > 1)
    {
        for (Uint32 i = 0; i < kept; ++i)
        {
            SndVoice& voice = engine.voices[started[i] & 0xFF];
            voice.playGroup = group;
            // Marks the last set of the group: with three sets kept, the values are 0, 0 and 1.
            voice.groupEnd = i + 1 == kept ? 1 : 0;
        }
    }
    return result;
}
