/*
 * Decodes compressed movie frames one 16 x 16 macroblock at a time into packed 7-bit samples.
 * VideoBeginFrame points the bit reader at the data and prepares the dequantising factors;
 * VideoDecodeMacroblock then goes on from the bit where the last call stopped, so macroblocks must
 * be asked for in coded order. A block is either built from run-level codes by a two-pass inverse
 * transform or copied from the reference frame with a constant offset. Both kinds land in the
 * scratch arrays as 16.16 values centred on zero, which _Clamp turns into output bytes. All state
 * sits in gVideo, without a lock.
 */
#include "web/movie/KWVideoFrameDecoder.h"

#include "image/pixmet/lossy/PixmetMacroblockTables.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{

// The coded order is MPEG-1's zig-zag with rows and columns exchanged.
constexpr Uint8 kVideoScan[64] = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 33, 26, 19, 12, 5,  6,
    13, 20, 27, 34, 41, 48, 56, 49, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58,
    51, 44, 37, 30, 23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63,
};

// Multipliers for _K in units of 1/65536: about 1.3066, 0.7071, 0.5412 and 0.3827.
constexpr Sint64 kC1 = 85627;
constexpr Sint64 kC2 = 46341;
constexpr Sint64 kC3 = 35468;
constexpr Sint64 kC4 = 25080;

enum eCodeKind : Uint8
{
    // Must stay zero: the tables are cleared with memset, and a bit pattern that no code claims
    // then reads as this kind and ends the block.
    kCodeNone,
    kCodeLevel,
    kCodeEscape,
    kCodeEnd,
    kCodeLonger,
};

// A look-up entry: the bits it takes (sign included) and what they mean; kCodeLonger names the
// second-level table of the following 8 bits.
struct sCodeEntry
{
    Uint8 kind;
    Uint8 length;
    Uint8 run;
    Uint8 table;
    Sint16 level;
};

struct sMotionEntry
{
    Uint8 length;
    Sint8 value;
};

struct sVideoState
{
    bool built = false;
    Uint8 clamp[256];
    sCodeEntry first[512];
    sCodeEntry second[8][256];
    Uint8 secondCount = 0;
    sMotionEntry motion[64];
    Sint32 S[64];

    // The bit reader: its cache, valid bits, next word and the end of the readable bytes.
    Uint32 cache = 0;
    // Between calls of _Take this is 16 to 32, so a peek of up to 16 bits finds them all in the
    // cache.
    Sint32 count = 0;
    const Uint8* data = nullptr;
    std::size_t next = 0;
    std::size_t readable = 0;

    bool inter = false;
    Uint32 D[64];
    Uint32 coefficients[64];
    Uint32 intermediate[64];
    Uint32 luma[16][16];
    Uint32 chroma[2][8][8];
};

sVideoState gVideo;

// Fills every slot whose index begins with the code, so one look-up finds it. The 3-bit code 110
// has base 6 << 6 = 384 and takes slots 384 to 447. A code over 9 bits puts a link under its first
// 9 bits and the rest in a second-level table, which makes 17 bits the longest that fits.
void _AddCode(Uint32 bits, Uint32 length, const sCodeEntry& entry)
{
    if (length <= 9)
    {
        const Uint32 base = bits << (9 - length);
        for (Uint32 i = 0; i < (1u << (9 - length)); ++i)
        {
            sCodeEntry& e = gVideo.first[base + i];
            e = entry;
            e.length = Uint8(length);
        }
        return;
    }
    const Uint32 prefix = bits >> (length - 9);
    sCodeEntry& link = gVideo.first[prefix];
    if (link.kind != kCodeLonger)
    {
        link = {kCodeLonger, 9, 0, gVideo.secondCount++, 0};
    }
    sCodeEntry* table = gVideo.second[link.table];
    const Uint32 rest = length - 9;
    const Uint32 low = bits & ((1u << rest) - 1);
    for (Uint32 i = 0; i < (1u << (8 - rest)); ++i)
    {
        sCodeEntry& e = table[(low << (8 - rest)) + i];
        e = entry;
        // Counts just the bits past the ninth, because the reader has already taken nine to follow
        // the link.
        e.length = Uint8(rest);
    }
}

void _BuildTables()
{
    // Indexed by the low byte of a signed value: -70 sits at 186 and gives 0, 10 gives 74 and 100
    // gives 127.
    for (Sint32 v = -128; v < 128; ++v)
        gVideo.clamp[Uint8(v)] = Uint8((v < -64 ? -64 : v > 63 ? 63 : v) + 64);
    std::memset(gVideo.first, 0, sizeof gVideo.first);
    std::memset(gVideo.second, 0, sizeof gVideo.second);
    gVideo.secondCount = 0;
    // The sign is the last bit of a code, so each code is entered twice, one bit longer, and the
    // look-up gives the signed level directly.
    for (const PixmetRunLevelCode& code : kPixmetRunLevelCodes)
        for (Uint32 sign = 0; sign < 2; ++sign)
        {
            const Sint16 level = Sint16(sign ? -Sint32(code.level) : Sint32(code.level));
            _AddCode((Uint32(code.bits) << 1) | sign, code.length + 1u,
                     {kCodeLevel, 0, code.run, 0, level});
        }
    _AddCode(kPixmetEscapeBits, kPixmetEscapeLength, {kCodeEscape, 0, 0, 0, 0});
    _AddCode(kPixmetEndOfBlockBits, kPixmetEndOfBlockLength, {kCodeEnd, 0, 0, 0, 0});
    for (Uint32 i = 0; i < 64; ++i)
    {
        // A leading 0 is the whole code for 0; 10 and four bits give 1 to 16, 11 and four bits
        // give -16 to -1. So 100011 is index 35 and gives 3 + 1 = 4, and 111111 gives 15 - 16 =
        // -1.
        if ((i >> 5) == 0)
            gVideo.motion[i] = {1, 0};
        else if ((i >> 4) == 2)
            gVideo.motion[i] = {6, Sint8((i & 15) + 1)};
        else
            gVideo.motion[i] = {6, Sint8(Sint32(i & 15) - 16)};
    }
    const double pi = 3.14159265358979323846;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
        {
            // Scaling that _Transform leaves out is put into the dequantising factors here: 8192
            // at row 0, column 0, and 8192 / 1.38704, rounded to 5906, at row 0, column 1.
            const double ar = r == 0 ? 1.0 : std::sqrt(2.0) * std::cos(r * pi / 16);
            const double ac = c == 0 ? 1.0 : std::sqrt(2.0) * std::cos(c * pi / 16);
            gVideo.S[r * 8 + c] = Sint32(std::lround(8192.0 / (ar * ac)));
        }
    gVideo.built = true;
}

Uint32 _NextWord()
{
    // Only bytes the caller vouched for are read; zeros follow them.
    Uint32 word = 0;
    if (gVideo.data && gVideo.next + 2 <= gVideo.readable)
        word = Uint32{gVideo.data[gVideo.next]} | Uint32{gVideo.data[gVideo.next + 1]} << 8;
    // Advances past the end too, so every later word is zero as well.
    gVideo.next += 2;
    return word;
}

// Looks at the next n bits without using them; n must not be 0, as a shift by 32 is undefined.
Uint32 _Peek(Uint32 n)
{
    return gVideo.cache >> (32 - n);
}

Uint32 _Take(Uint32 n)
{
    const Uint32 value = _Peek(n);
    gVideo.cache = n == 32 ? 0 : gVideo.cache << n;
    gVideo.count -= Sint32(n);
    // The new word goes right below the bits still valid: with 23 bits held, taking 9 leaves 14,
    // the word is shifted left by 2 and count becomes 30.
    if (gVideo.count < 16)
    {
        gVideo.cache |= _NextWord() << (16 - gVideo.count);
        gVideo.count += 16;
    }
    return value;
}

// Sign-extends a field of that many bits: with 10 bits, 0x3FF gives -1 and 0x200 gives -512.
Sint32 _Signed(Uint32 value, Uint32 bits)
{
    return Sint32(value << (32 - bits)) >> (32 - bits);
}

Sint32 _Motion()
{
    const sMotionEntry& entry = gVideo.motion[_Peek(6)];
    _Take(entry.length);
    return entry.value;
}

// K(x, C): x x C / 65536 truncated, x taken as a signed 32-bit value.
Uint32 _K(Uint32 x, Sint64 c)
{
    return Uint32(Sint64(Sint32(x)) * c / 65536);
}

// One pass of the transform; the arithmetic wraps at 32 bits as the format's does.
void _Transform(const Uint32* in, Uint32* out, int step, bool first)
{
    // With in[0] alone set, the full arithmetic would also give in[0] in all eight places, so this
    // changes nothing but the time taken.
    if (first && !(in[1] | in[2] | in[3] | in[4] | in[5] | in[6] | in[7]))
    {
        for (int i = 0; i < 8; ++i)
            out[i * step] = in[0];
        return;
    }
    const Uint32 e = in[5] - in[3];
    const Uint32 f = in[1] + in[7];
    const Uint32 g = in[1] - in[7];
    const Uint32 h = in[3] + in[5];
    const Uint32 t1 = _K(g + e, kC4);
    const Uint32 t2 = _K(e, kC3) + t1;
    const Uint32 t3 = _K(f - h, kC2);
    const Uint32 t4 = _K(g, kC1) - t1;
    const Uint32 t5 = t3 + t4;
    const Uint32 t6 = t2 + t3;
    const Uint32 s0 = in[0] + in[4];
    const Uint32 s1 = in[0] - in[4];
    const Uint32 m = _K(in[2] - in[6], kC2);
    const Uint32 s2 = in[2] + in[6] + m;
    const Uint32 s3 = m + s1;
    const Uint32 s4 = s1 - m;
    const Uint32 u = t4 + f + h;
    out[0 * step] = u + s0 + s2;
    out[7 * step] = s0 + s2 - u;
    out[1 * step] = t5 + s3;
    out[6 * step] = s3 - t5;
    out[2 * step] = t6 + s4;
    out[5 * step] = s4 - t6;
    out[3 * step] = t2 + s0 - s2;
    out[4 * step] = s0 - s2 - t2;
}

// Decodes one block's coefficients; true when it held only its DC coefficient.
bool _DecodeCoefficients()
{
    Uint32* coefficients = gVideo.coefficients;
    std::memset(coefficients, 0, sizeof gVideo.coefficients);
    // The first coefficient has no run-level code: it is a plain signed 8-bit level.
    coefficients[0] = Uint32(_Signed(_Take(8), 8)) * gVideo.D[0];
    Sint32 p = 1;
    for (;;)
    {
        const sCodeEntry* entry = &gVideo.first[_Peek(9)];
        if (entry->kind == kCodeLonger)
        {
            const Uint32 table = entry->table;
            _Take(9);
            entry = &gVideo.second[table][_Peek(8)];
        }
        // The end code is only peeked at here; the _Take(2) after the loop moves the reader past
        // it.
        if (entry->kind == kCodeEnd || entry->kind == kCodeNone)
            break;
        _Take(entry->length);
        Sint32 level = entry->level;
        Sint32 run = entry->run;
        if (entry->kind == kCodeEscape)
        {
            level = _Signed(_Take(10), 10);
            run = Sint32(_Take(6));
        }
        p += run;
        // A run may lead past the last position; the level is then dropped, but its bits are used
        // and the reader stays in step. From p = 1, a run of 2 puts the level at scan entry 3,
        // which is place 2, and p goes on to 4.
        if (p <= 63)
        {
            const Uint32 s = kVideoScan[p];
            coefficients[s] = Uint32(level) * gVideo.D[s];
        }
        ++p;
    }
    _Take(2);
    return p == 1;
}

// Decodes a block's coefficients into size x size samples at out, rows pitch apart.
void _IntraBlock(Uint32* out, int pitch)
{
    if (_DecodeCoefficients())
    {
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                out[r * pitch + c] = gVideo.coefficients[0];
        return;
    }
    // The first pass writes the result of each row down a column, so the second pass finds columns
    // as rows and the block ends upright despite the exchanged scan.
    for (int r = 0; r < 8; ++r)
        _Transform(gVideo.coefficients + 8 * r, gVideo.intermediate + r, 8, true);
    for (int r = 0; r < 8; ++r)
        _Transform(gVideo.intermediate + 8 * r, out + r * pitch, 1, false);
}

Uint8 _Clamp(Uint32 sample)
{
    // Bits 16 to 23 are the integer part, read as a signed byte, so it must stay within -128 to
    // 127 to be clamped to the right side.
    return gVideo.clamp[(sample >> 16) & 0xFF];
}

} // namespace

void VideoBeginFrame(const Uint8* data, Uint32 size, Uint32 inter, Uint32 quantiser)
{
    if (!gVideo.built)
        _BuildTables();
    gVideo.data = data;
    gVideo.next = 0;
    // The four bytes past size count as readable, so the buffer must really hold them.
    gVideo.readable = data ? std::size_t(size) + 4 : 0;
    const Uint32 first = _NextWord();
    const Uint32 second = _NextWord();
    gVideo.cache = first << 16 | second;
    gVideo.count = 32;
    gVideo.inter = inter != 0;
    // S[0] is 8192, so this is 4096 times the matrix entry, whatever the quantiser.
    gVideo.D[0] = Uint32((Sint64{kPixmetDefaultIntraMatrix[0]} << 15) * gVideo.S[0] / 65536);
    for (int k = 1; k < 64; ++k)
        gVideo.D[k] = Uint32(
            ((Sint64{kPixmetDefaultIntraMatrix[k]} * Sint64{quantiser}) << 12) * gVideo.S[k] / 65536);
}

void VideoDecodeMacroblock(const Uint8* reference, Uint8* output, Uint32 width)
{
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(width / 2) * 4;
    Uint32 predicted = 0;
    bool moved = false;
    if (gVideo.inter)
    {
        // A 1 bit takes all six blocks from the reference, 01 is followed by a six-bit mask, and
        // 00 takes none. The byte 01010011 gives mask 0x13: blocks 0, 1 and 4 are predicted, 2, 3
        // and 5 are coded. In a key frame the mask stays 0 and the reference is not read.
        if (_Peek(1))
        {
            _Take(1);
            predicted = 0x3F;
            moved = true;
        }
        else if (_Peek(2) == 1)
        {
            predicted = _Take(8) & 0x3F;
            moved = true;
        }
        else
            _Take(2);
    }
    const Uint8* source = reference;
    Sint32 half = 0;
    if (moved)
    {
        const Sint32 x = _Motion();
        const Sint32 y = _Motion();
        // A word holds two pixels, so an x of -3 goes back two words and sets half to 1: -4 + 1 =
        // -3.
        source = reference + y * rowBytes + (x >> 1) * 4;
        half = x & 1;
    }
    for (int block = 0; block < 6; ++block)
    {
        const bool fromReference = (predicted >> block) & 1;
        if (block < 4)
        {
            const int bx = (block & 1) * 8;
            const int by = (block >> 1) * 8;
            Uint32* out = &gVideo.luma[by][bx];
            if (!fromReference)
            {
                _IntraBlock(out, 16);
                continue;
            }
            // The motion code is used again for the offset of the block, -16 to 16.
            const Sint32 d = _Motion();
            const Uint8* rows = source + by * rowBytes + (bx / 2) * 4;
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                {
                    // Pixel n of a row is the left (byte 3) or right (byte 2) luma of word n / 2.
                    const Sint32 n = half + c;
                    const Uint8* word = rows + r * rowBytes + (n >> 1) * 4;
                    const Sint32 sample = word[(n & 1) ? 2 : 3];
                    // Taking off 64 centres the sample like the transform's output, and _Clamp
                    // adds it back: 100 with d = -3 becomes 33 and leaves as 97.
                    out[r * 16 + c] = Uint32(sample + d - 64) << 16;
                }
            continue;
        }
        Uint32* out = &gVideo.chroma[block - 4][0][0];
        if (!fromReference)
        {
            _IntraBlock(out, 8);
            continue;
        }
        const Sint32 d = _Motion();
        const int byte = block == 4 ? 1 : 0;
        // Chroma is read from every second row and once per word, so half plays no part.
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k)
                out[r * 8 + k] = Uint32(source[2 * r * rowBytes + k * 4 + byte] + d - 64) << 16;
    }
    // Writing waits for all six blocks, as each word mixes two luma samples with both chromas; one
    // chroma row serves two output rows.
    for (int i = 0; i < 16; ++i)
    {
        Uint8* row = output + i * rowBytes;
        for (int k = 0; k < 8; ++k)
        {
            Uint8* word = row + k * 4;
            word[3] = _Clamp(gVideo.luma[i][2 * k]);
            word[2] = _Clamp(gVideo.luma[i][2 * k + 1]);
            word[1] = _Clamp(gVideo.chroma[0][i >> 1][k]);
            word[0] = _Clamp(gVideo.chroma[1][i >> 1][k]);
        }
    }
}
