/*
 * Compresses a byte block into a stream of match and literal commands and expands such streams
 * again. PixmetLzCompress leaves room for the header, has PixmetLzEncode put the commands behind
 * it and writes the header last. The encoder walks the input once, finds earlier places whose
 * first three bytes hash alike through sLzChains, and hands matches and waiting literals to
 * cLzWriter, which keeps the output position. PixmetLzDecompress checks the header and the room
 * first, then leaves the commands to KWDecodeRecordCodes.
 */
#include "image/pixmet/PixmetLz.h"

#include "image/pixmet/Pixmet.h"
#include "resdb/cKWRecordCompressor.h"

#include <algorithm>

namespace
{

constexpr Uint32 kLzHeadCount = 65536;
constexpr Uint32 kLzLinkCount = 131072;
constexpr Uint32 kLzLinkMask = kLzLinkCount - 1;
// One less than the link table's size, so a position still in reach has not had its link slot
// taken by the position 131072 later. The distance less one stays at most 131070, within the 17
// bits of the longest command.
constexpr Sint32 kLzWindow = 131071;
constexpr Sint32 kLzLongest = 1028;
// 112 literals give the command byte 0xE0 + 27 = 0xFB, the last one before 0xFC to 0xFF, which end
// the stream.
constexpr Sint32 kLzLongestRun = 112;
constexpr Uint32 kLzShortLimit = 0xFFFFFF;

// The result stays below 65536, so it indexes the head table directly: bytes 1, 2, 3 give 0x0103 ^
// 0x0020 = 0x0123. Different triples may share a value.
Uint32 _LzHash(const Uint8* p)
{
    return ((Uint32{p[0]} << 8) | p[2]) ^ (Uint32{p[1]} << 4);
}

// The positions chained by the hash of their first three bytes, newest first.
struct sLzChains
{
    Sint32* head = nullptr;
    Sint32* link = nullptr;

    void Insert(const Uint8* in, Sint32 pos)
    {
        const Uint32 h = _LzHash(in + pos);
        link[Uint32(pos) & kLzLinkMask] = head[h];
        head[h] = pos;
    }
};

class cLzWriter
{
public:
    explicit cLzWriter(Uint8* out) : mOut(out) {}

    void Byte(Uint32 value) { mOut[mSize++] = Uint8(value); }
    void Bytes(const Uint8* from, Sint32 count)
    {
        std::copy(from, from + count, mOut + mSize);
        mSize += Uint32(count);
    }
    // Runs of whole groups of four literals while more than three wait; answers what is left.
    Sint32 Runs(const Uint8* from, Sint32 count)
    {
        while (count > 3)
        {
            const Sint32 run = std::min(count & ~3, kLzLongestRun);
            Byte(0xE0 + Uint32(run) / 4 - 1);
            Bytes(from, run);
            from += run;
            count -= run;
        }
        return count;
    }
    Uint32 Size() const { return mSize; }

private:
    Uint8* mOut;
    Uint32 mSize = 0;
};

// cost picks the form and is also its byte count. The encoder accepts a match only when it is
// longer than its cost, so length minus 3, 4 or 5 never goes negative; literals is 0 to 3. With d
// 300, length 5 and 1 literal the short form is 0x29, 0x2C.
void _LzMatchCommand(cLzWriter& writer, Uint32 cost, Uint32 d, Uint32 length, Uint32 literals)
{
    if (cost == 2)
    {
        writer.Byte(((d >> 8) << 5) + ((length - 3) << 2) + literals);
        writer.Byte(d & 0xFF);
    }
    else if (cost == 3)
    {
        writer.Byte(0x80 + length - 4);
        writer.Byte((literals << 6) + (d >> 8));
        writer.Byte(d & 0xFF);
    }
    else
    {
        writer.Byte(0xC0 + ((d >> 16) << 4) + (((length - 5) >> 8) << 2) + literals);
        writer.Byte((d >> 8) & 0xFF);
        writer.Byte(d & 0xFF);
        writer.Byte((length - 5) & 0xFF);
    }
}

} // namespace

Uint32 PixmetLzMatchLength(const Uint8* a, const Uint8* b, Uint32 limit)
{
    Uint32 length = 0;
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

Uint32 PixmetLzEncode(const void* input, Uint32 size, void* output, bool matchStartsOnly)
{
    if ((!input && size) || !output || size > kPixmetLzMaxInput)
        return 0;
    sLzChains chains;
    chains.head = static_cast<Sint32*>(PixmetMalloc(kLzHeadCount * sizeof(Sint32)));
    chains.link = chains.head ? static_cast<Sint32*>(PixmetMalloc(kLzLinkCount * sizeof(Sint32)))
                              : nullptr;
    if (!chains.link)
    {
        if (chains.head)
            PixmetFree(chains.head);
        return 0;
    }
    std::fill(chains.head, chains.head + kLzHeadCount, -1);

    const Uint8* in = static_cast<const Uint8*>(input);
    cLzWriter writer(static_cast<Uint8*>(output));
    Sint32 pos = 0;
    Sint32 pending = 0;
    Sint32 remaining = Sint32(size) - 4;
    while (remaining >= 0)
    {
        const Sint32 limit = std::min(remaining, kLzLongest);
        const Sint32 windowStart = std::max(0, pos - kLzWindow);
        Sint32 bestLength = 2;
        Sint32 bestCost = 2;
        Sint32 bestD = 0;
        for (Sint32 c = chains.head[_LzHash(in + pos)]; c >= windowStart;
             c = chains.link[Uint32(c) & kLzLinkMask])
        {
            // A candidate that differs at this offset cannot beat the best length, so the full
            // comparison is spared.
            if (in[pos + bestLength] != in[c + bestLength])
                continue;
            const Sint32 length = Sint32(PixmetLzMatchLength(in + pos, in + c, Uint32(limit)));
            if (length <= bestLength)
                continue;
            const Sint32 d = pos - c - 1;
            const Sint32 cost = d < 1024 && length <= 10 ? 2 : d < 16384 && length <= 67 ? 3 : 4;
            // Weighs bytes saved, not length: 10 bytes at cost 2 save 8, so 11 bytes at cost 3 do
            // not replace them. On a tie the newer position stays.
            if (length - cost > bestLength - bestCost)
            {
                bestLength = length;
                bestCost = cost;
                bestD = d;
                if (length >= kLzLongest)
                    break;
            }
        }

        // Without a match both values are still 2. The byte then just joins the waiting literals;
        // nothing is written before the next match or the end.
        if (bestCost >= bestLength || remaining < 4)
        {
            chains.Insert(in, pos);
            ++pending;
            ++pos;
            --remaining;
            continue;
        }
        const Sint32 literals = writer.Runs(in + pos - pending, pending);
        _LzMatchCommand(writer, Uint32(bestCost), Uint32(bestD), Uint32(bestLength),
                        Uint32(literals));
        writer.Bytes(in + pos - literals, literals);
        const Sint32 entered = matchStartsOnly ? 1 : bestLength;
        for (Sint32 i = 0; i < entered; ++i)
            chains.Insert(in, pos + i);
        pos += bestLength;
        remaining -= bestLength;
        pending = 0;
    }

    // What is left: the bytes waiting and those never visited (fewer than four when the input
    // was long enough to search at all).
    const Sint32 left = std::min<Sint32>(pending + remaining + 4, Sint32(size));
    const Uint8* tail = in + Sint32(size) - left;
    const Sint32 last = writer.Runs(tail, left);
    // Empty input arrives here with nothing left and yields the single byte 0xFC, so a result of 0
    // always means failure.
    writer.Byte(0xFC + Uint32(last));
    writer.Bytes(tail + left - last, last);

    PixmetFree(chains.link);
    PixmetFree(chains.head);
    return writer.Size();
}

Uint32 PixmetLzCompress(void* output, const void* in, Uint32 size)
{
    if (!output)
        return 0;
    Uint8* out = static_cast<Uint8*>(output);
    const Uint32 header = size <= kLzShortLimit ? 5 : 6;
    // The commands go in before the header, so a failed encode leaves the output untouched.
    const Uint32 commands = PixmetLzEncode(in, size, out + header, false);
    if (!commands)
        return 0;
    out[1] = 0xFB;
    if (header == 5)
    {
        out[0] = 0x10;
        out[2] = Uint8(size >> 16);
        out[3] = Uint8(size >> 8);
        out[4] = Uint8(size);
    }
    else
    {
        out[0] = 0x90;
        out[2] = Uint8(size >> 24);
        out[3] = Uint8(size >> 16);
        out[4] = Uint8(size >> 8);
        out[5] = Uint8(size);
    }
    return header + commands;
}

bool PixmetIsLzStream(const void* input, std::size_t inSize)
{
    if (!input || inSize < 2)
        return false;
    const Uint8* in = static_cast<const Uint8*>(input);
    const Uint32 id = (Uint32{in[0]} << 8) | in[1];
    return id == 0x10FB || id == 0x11FB || id == 0x90FB || id == 0x91FB;
}

// A stream that states size 0 also returns 0; a nonzero consumedOut tells it from a failure.
Uint32 PixmetLzDecompress(void* out, std::size_t room, const void* input, std::size_t inSize,
                          std::size_t* consumedOut)
{
    if (consumedOut)
        *consumedOut = 0;
    if (!PixmetIsLzStream(input, inSize))
        return 0;
    const Uint8* in = static_cast<const Uint8*>(input);
    // Bit 0x8000 of the identifier makes the fields four bytes wide, bit 0x0100 adds a leading
    // field that is skipped.
    const std::size_t field = (in[0] & 0x80) ? 4 : 3;
    const std::size_t header = 2 + ((in[0] & 0x01) ? 2 * field : field);
    if (inSize < header)
        return 0;
    Uint32 size = 0;
    for (std::size_t i = header - field; i < header; ++i)
        size = (size << 8) | in[i];
    if (size > room || (!out && size))
        return 0;
    std::size_t codes = 0;
    if (!KWDecodeRecordCodes(in + header, inSize - header, out, size, &codes))
        return 0;
    if (consumedOut)
        *consumedOut = header + codes;
    return size;
}
