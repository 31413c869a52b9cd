/*
 * Makes seeded test data of several kinds and holds a plain compressor and expander to go with it.
 * Each Make function fills a buffer from a generator started with the seed and cuts it to the
 * exact size, so a failing sample can be made again from its size and seed. kSampleKinds lists
 * them by name for callers that want to loop over all. ReferenceCompress writes a record of a
 * 9-byte header and copy codes, and ReferenceExpand decodes that layout, checking each step
 * against the record's end and the stated length.
 */
#include "tests/resdb/RecordSamples.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace
{

// The order matters: MakeText picks early entries far more often than late ones.
const char* const kWords[] = {
    "the",    "of",       "and",    "zone",   "road",    "power",  "water",    "city",
    "budget", "tax",      "mayor",  "rail",   "traffic", "park",   "tower",    "harbour",
    "fire",   "police",   "school", "clinic", "demand",  "growth", "pipe",     "bridge",
    "tunnel", "exemplar", "lot",    "render", "terrain", "region", "neighbour"};

} // namespace

cBytes MakeText(size_t size, Uint32 seed)
{
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < size)
    {
        // Squaring skews the choice towards the first words, as in real prose.
        const Uint32 r = rng() % 1000;
        // With 31 words the divisor is 32258, so r = 500 gives 250000 / 32258 = 7, and about half
        // of all draws fall on the first eight words. The largest r, 999, gives 30, the last
        // index.
        const size_t word = (r * r) / (1000 * 1000 / std::size(kWords));
        text += kWords[std::min(word, std::size(kWords) - 1)];
        // Of 16 draws, one ends a sentence, one sets a comma and the rest a space. A number added
        // below follows the separator and so sticks to the front of the next word.
        const Uint32 p = rng() % 16;
        text += p == 0 ? ".\n" : p == 1 ? ", " : " ";
        if (rng() % 50 == 0)
            text += std::to_string(rng() % 100000);
    }
    // The loop stops at or past the size, so the last word may be cut short.
    text.resize(size);
    return cBytes(text.begin(), text.end());
}

cBytes MakeBinary(size_t size, Uint32 seed)
{
    std::mt19937 rng(seed);
    cBytes out;
    static const Uint8 kOpcodes[][4] = {{0x48, 0x89, 0xe5, 0x00},
                                        {0x48, 0x83, 0xec, 0x20},
                                        {0xe8, 0x00, 0x00, 0x00},
                                        {0x8b, 0x45, 0xfc, 0x00},
                                        {0xc3, 0x90, 0x90, 0x90}};
    while (out.size() < size)
    {
        switch (rng() % 4)
        {
            case 0: // a table of small little-endian words
                for (int i = 0; i < 16; ++i)
                {
                    // Values below 4096 need only two bytes, which leaves two zeros in each word.
                    const Uint32 v = rng() % 4096;
                    out.insert(out.end(), {Uint8(v), Uint8(v >> 8), 0, 0});
                }
                break;
            case 1: // padding
                // The count can be 0. The outer loop then simply draws again.
                out.insert(out.end(), rng() % 64, 0);
                break;
            case 2: // code
                for (int i = 0; i < 12; ++i)
                {
                    const auto& op = kOpcodes[rng() % std::size(kOpcodes)];
                    // Only the first three bytes of a row are copied; the fourth is random, so
                    // near repeats differ at every fourth byte.
                    out.insert(out.end(), op, op + 3);
                    out.push_back(Uint8(rng()));
                }
                break;
            default: // addresses
                for (int i = 0; i < 8; ++i)
                {
                    // The values are multiples of 16 from 0x401000 to 0x500ff0, so neighbouring
                    // words share their high bytes and the low four bits are zero.
                    const Uint32 v = 0x401000 + (rng() % 65536) * 16;
                    out.insert(out.end(), {Uint8(v), Uint8(v >> 8), Uint8(v >> 16), 0});
                }
                break;
        }
    }
    out.resize(size);
    return out;
}

cBytes MakeImage(size_t size, Uint32 seed)
{
    std::mt19937 rng(seed);
    cBytes out(size);
    const size_t width = 256;
    for (size_t i = 0; i < size; i += 4)
    {
        const size_t pixel = i / 4;
        const size_t x = pixel % width;
        const size_t y = pixel / width;
        // The picture is cut into tiles of 64 by 48 pixels, a third of them in one plain colour.
        // In the top row x / 64 runs 0, 1, 2, 3, so the first and last tiles are flat. The others
        // hold gradients with noise of 0 to 3.
        const bool flat = ((x / 64) + (y / 48)) % 3 == 0;
        const Uint8 noise = flat ? 0 : Uint8(rng() % 4);
        const Uint8 rgba[4] = {Uint8(flat ? 0x30 : x + noise), Uint8(flat ? 0x80 : y * 2 + noise),
                               Uint8(flat ? 0x30 : (x + y) / 2), 0xFF};
        // The second condition guards a size that isn't a multiple of 4: with 6 bytes, the second
        // pixel writes only two.
        for (size_t c = 0; c < 4 && i + c < size; ++c)
            out[i + c] = rgba[c];
    }
    return out;
}

cBytes MakeNoise(size_t size, Uint32 seed)
{
    std::mt19937 rng(seed);
    cBytes out(size);
    for (auto& b : out)
        b = Uint8(rng());
    return out;
}

cBytes MakeRuns(size_t size, Uint32 seed)
{
    std::mt19937 rng(seed);
    cBytes out;
    while (out.size() < size)
    {
        // Mostly short runs, now and then one longer than a code can carry.
        const size_t length = rng() % 8 == 0 ? 1 + rng() % 3000 : 1 + rng() % 20;
        // With three values to choose from, one run in three continues the value before it and
        // makes a longer run.
        out.insert(out.end(), length, Uint8(rng() % 3));
    }
    out.resize(size);
    return out;
}

cBytes MakeTwoSymbols(size_t size, Uint32 seed)
{
    std::mt19937 rng(seed);
    cBytes out(size);
    for (auto& b : out)
        b = Uint8('a' + rng() % 2);
    return out;
}

cBytes MakeFarRepeats(size_t size, Uint32 seed)
{
    const cBytes block = MakeNoise(3000, seed);
    // Another seed than the block's keeps the choices here from replaying the numbers the block
    // was made of.
    std::mt19937 rng(seed + 1);
    cBytes out;
    while (out.size() < size)
    {
        // Gaps that put the repeats past 1024, 16384 and 131071 bytes apart.
        static const size_t kGaps[] = {900, 15000, 40000, 135000};
        const cBytes gap = MakeNoise(kGaps[rng() % std::size(kGaps)], rng());
        out.insert(out.end(), gap.begin(), gap.end());
        const size_t from = rng() % 2000;
        // The piece starts at 1999 at most and is 1 to 1000 bytes long, so it ends by 2999, inside
        // the block of 3000.
        out.insert(out.end(), block.begin() + from, block.begin() + from + 1 + rng() % 1000);
    }
    out.resize(size);
    return out;
}

cBytes MakeRunsInNoise(size_t size, Uint32 seed)
{
    std::mt19937 rng(seed);
    cBytes out;
    while (out.size() < size)
    {
        // Runs of one byte, mostly short, a few around the longest match, some far apart,
        // followed by one of a few bytes so that the same run and follower recur.
        const size_t gap = rng() % 16 == 0 ? 20000 + rng() % 20000 : rng() % 40;
        for (size_t i = 0; i < gap; ++i)
            out.push_back(Uint8(rng()));
        const size_t length = rng() % 10 == 0 ? 1020 + rng() % 20 : 3 + rng() % 12;
        out.insert(out.end(), length, rng() % 4 == 0 ? 0xFF : 0x00);
        // The follower is 1 to 3, never 0x00 or 0xFF, so it always ends the run before it.
        out.push_back(Uint8(1 + rng() % 3));
    }
    out.resize(size);
    return out;
}

cBytes MakeSaveLike(size_t size, Uint32 seed)
{
    static const char* const kNames[] = {"cVYRLot", "cVYRBuildingOccupant", "cVYRPropOccupant",
                                         "cVYRNetworkOccupant", "cVYRFloraOccupant"};
    std::mt19937 rng(seed);
    cBytes out;
    auto put32 = [&out](Uint32 value)
    {
        out.insert(out.end(),
                   {Uint8(value), Uint8(value >> 8), Uint8(value >> 16), Uint8(value >> 24)});
    };
    for (Uint32 id = 1; out.size() < size; ++id)
    {
        const Uint32 kind = rng() % std::size(kNames);
        put32(0x7e5a0000 + kind);
        put32(id);
        // A third of the links are 0, the others point at one of up to 50 earlier ids. Taking the
        // remainder by min(id, 50) keeps the subtraction from going below zero: id 1 can only give
        // 0.
        put32(rng() % 3 == 0 ? 0 : id - 1 - rng() % std::min<Uint32>(id, 50));
        put32(rng() % 256);
        put32(rng() % 2 ? 0x3f800000 : Uint32(rng()));
        out.insert(out.end(), 4 + rng() % 12, 0);
        const std::string name = kNames[kind];
        put32(Uint32(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        for (Uint32 cell = rng() % 6; cell; --cell)
            out.insert(out.end(), {Uint8(rng() % 64), Uint8(rng() % 64), 0, 1});
    }
    out.resize(size);
    return out;
}

// The length is part of the type, so a tenth entry won't compile until the 9 is raised.
const cSampleKind kSampleKinds[9] = {{"text", MakeText},
                                     {"binary", MakeBinary},
                                     {"image", MakeImage},
                                     {"noise", MakeNoise},
                                     {"runs", MakeRuns},
                                     {"twoSymbols", MakeTwoSymbols},
                                     {"farRepeats", MakeFarRepeats},
                                     {"runsInNoise", MakeRunsInNoise},
                                     {"saveLike", MakeSaveLike}};

// Walks the input once, taking at each position the earlier match that saves the most bytes, or
// else leaving the byte as a pending literal. The header has three bytes for the plain length, so
// the input must be shorter than 16777216 bytes. Empty input gives the header and one end code, 10
// bytes.
cBytes ReferenceCompress(const cBytes& input, bool fast)
{
    const Sint32 n = Sint32(input.size());
    // Hashing near the end reads two bytes past it, as the game's padded buffers allow.
    cBytes in = input;
    in.resize(input.size() + 2, 0);
    // The tables are the same for every call: set afresh, not made afresh, since making them
    // (three quarters of a megabyte, filled word by word) cost more than most searches.
    static thread_local std::vector<Sint32> head(65536);
    static thread_local std::vector<Sint32> chain(131072);
    // Bytes of 0xFF make each entry -1, which is below every search limit and so ends a chain.
    std::memset(head.data(), 0xFF, head.size() * sizeof(Sint32));
    std::memset(chain.data(), 0, chain.size() * sizeof(Sint32));
    // The result fits 16 bits, the size of head: bytes 1, 2, 3 give 0x0103 ^ 0x0020 = 0x0123.
    // Different bytes can share a hash, so the search still compares the data itself.
    auto hash = [&](Sint32 p) { return ((in[p] << 8) | in[p + 2]) ^ (in[p + 1] << 4); };
    auto insert = [&](Sint32 p)
    {
        // The old head has to be linked before it is replaced; the other way round, the position
        // would link to itself and the search could loop forever.
        chain[p % 131072] = head[hash(p)];
        head[hash(p)] = p;
    };

    // Nine bytes are held free for the header, which needs the final size and is filled in last.
    cBytes out(9);
    auto literals = [&](Sint32 from, Sint32 count)
    { out.insert(out.end(), in.begin() + from, in.begin() + from + count); };
    Sint32 p = 0;
    Sint32 pending = 0;
    // Writes pending literals in groups of 4 up to 112 and leaves 0 to 3 for the next code. With
    // 118 pending, it writes 112 under code 0xFB, then 4 under 0xE0, and 2 remain. A larger group
    // would reach 0xFC, where the end codes begin.
    auto flush = [&]
    {
        while (pending > 3)
        {
            const Sint32 count = std::min(pending / 4 * 4, 112);
            out.push_back(Uint8(0xE0 + count / 4 - 1));
            literals(p - pending, count);
            pending -= count;
        }
    };
    while (p < n)
    {
        const Sint32 r = n - p;
        if (r < 3)
        {
            ++pending;
            ++p;
            continue;
        }
        const Sint32 maxLen = std::min(r, 1028);
        const Sint32 limit = std::max(p - 131071, 0);
        // Length 2 at cost 2 stands for no gain, so a match has to save at least one byte to be
        // taken.
        Sint32 bestLength = 2;
        Sint32 bestCost = 2;
        Sint32 bestDistance = 0;
        // Links lead strictly backwards. The limit also keeps them valid: a slot of chain is
        // reused only 131072 positions later, and candidates are at most 131071 back.
        for (Sint32 c = head[hash(p)]; c >= limit; c = chain[c % 131072])
        {
            // A longer match must agree at this offset, so one comparison rejects most candidates
            // that couldn't win.
            if (in[p + bestLength] != in[c + bestLength])
                continue;
            Sint32 length = 0;
            while (length < maxLen && in[p + length] == in[c + length])
                ++length;
            if (length > bestLength)
            {
                const Sint32 d = p - c;
                // The cost is the size of the code needed. Four bytes found 20000 back cost 4 and
                // are refused, as nothing is saved. That is also why L - 3, L - 4 and L - 5 below
                // can't go negative.
                const Sint32 cost = d <= 1024 && length <= 10    ? 2
                                    : d <= 16384 && length <= 67 ? 3
                                                                 : 4;
                if (length - cost > bestLength - bestCost)
                {
                    bestLength = length;
                    bestCost = cost;
                    bestDistance = d;
                }
            }
            if (bestLength >= 1028 || bestLength == maxLen)
                break;
        }
        if (bestLength - bestCost == 0)
        {
            insert(p);
            ++pending;
            ++p;
            continue;
        }
        // The match codes have two bits for the literal count, so pending must be down to 3 or
        // less first.
        flush();
        const Sint32 o = bestDistance - 1;
        const Sint32 L = bestLength;
        // Length 5 at distance 300 with one literal gives o = 299 = 0x12B and the bytes 0x29 0x2B.
        if (bestCost == 2)
            out.insert(out.end(), {Uint8(((o >> 8) << 5) | ((L - 3) << 2) | pending), Uint8(o)});
        else if (bestCost == 3)
            out.insert(out.end(),
                       {Uint8(0x80 | (L - 4)), Uint8((pending << 6) | (o >> 8)), Uint8(o)});
        else
            out.insert(out.end(), {Uint8(0xC0 | ((o >> 16) << 4) | (((L - 5) >> 8) << 2) | pending),
                                   Uint8(o >> 8), Uint8(o), Uint8(L - 5)});
        literals(p - pending, pending);
        pending = 0;
        // The fast mode records only the start of a match, the full one every position inside it,
        // which lets later matches begin there.
        for (Sint32 q = p; q < (fast ? p + 1 : p + L); ++q)
            insert(q);
        p += L;
    }
    flush();
    out.push_back(Uint8(0xFC + pending));
    literals(n - pending, pending);

    const Uint32 size = Uint32(out.size());
    // The record's own size, header included, is stored low byte first, but the plain length high
    // byte first.
    const Uint8 header[9] = {
        Uint8(size), Uint8(size >> 8), Uint8(size >> 16), Uint8(size >> 24), 0x10,
        0xFB,        Uint8(n >> 16),   Uint8(n >> 8),     Uint8(n)};
    std::copy(header, header + 9, out.begin());
    return out;
}

// Answers true only if the end code arrives with exactly the stated length produced. After false,
// plain may hold what was decoded so far.
bool ReferenceExpand(const cBytes& record, cBytes& plain)
{
    plain.clear();
    if (record.size() < 9 || record[5] != 0xFB || (record[4] != 0x10 && record[4] != 0x11))
        return false;
    const size_t header = record[4] == 0x11 ? 12 : 9;
    if (record.size() < header)
        return false;
    // The plain length is in the last three header bytes in both header sizes.
    const size_t stated =
        (size_t(record[header - 3]) << 16) | (size_t(record[header - 2]) << 8) | record[header - 1];
    size_t at = header;
    // Reads count bytes, high byte first. The position never passes the end, so the subtraction
    // can't wrap, and a refused read leaves it where it was.
    auto take = [&](size_t count, size_t& value)
    {
        if (record.size() - at < count)
            return false;
        value = 0;
        for (size_t i = 0; i < count; ++i)
            value = value << 8 | record[at++];
        return true;
    };
    for (;;)
    {
        size_t b0 = 0;
        if (!take(1, b0))
            return false;
        size_t literals = 0;
        size_t length = 0;
        size_t distance = 0;
        size_t rest = 0;
        if (b0 < 0x80)
        {
            if (!take(1, rest))
                return false;
            literals = b0 & 3;
            length = ((b0 >> 2) & 7) + 3;
            distance = ((b0 >> 5) << 8) + rest + 1;
        }
        else if (b0 < 0xC0)
        {
            if (!take(2, rest))
                return false;
            // The two bytes hold the literal count in the top 2 bits and the distance less one in
            // the lower 14.
            literals = rest >> 14;
            length = (b0 & 0x3F) + 4;
            distance = (rest & 0x3FFF) + 1;
        }
        else if (b0 < 0xE0)
        {
            if (!take(3, rest))
                return false;
            literals = b0 & 3;
            length = (((b0 >> 2) & 3) << 8) + (rest & 0xFF) + 5;
            // The distance has 17 bits, the top one taken from the code byte. For 100000 that bit
            // adds 65536 and the two bytes give 34463, plus one.
            distance = (((b0 >> 4) & 1) << 16) + (rest >> 8) + 1;
        }
        else if (b0 < 0xFC)
            literals = ((b0 & 0x1F) + 1) * 4;
        else
            literals = b0 & 3;
        // Literals come before the match is copied, as the distance counts back from the output
        // with them included.
        for (size_t i = 0; i < literals; ++i)
        {
            size_t byte = 0;
            if (plain.size() == stated || !take(1, byte))
                return false;
            plain.push_back(Uint8(byte));
        }
        if (b0 >= 0xFC)
            return plain.size() == stated;
        // Codes that carry only literals have length and distance 0 and pass through here without
        // copying.
        if (distance > plain.size() || length > stated - plain.size())
            return false;
        // Copying byte by byte lets a match overlap its own output: distance 1 with length 5
        // repeats the last byte five times.
        for (size_t i = 0; i < length; ++i)
            plain.push_back(plain[plain.size() - distance]);
    }
}
