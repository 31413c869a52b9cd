#pragma once

// A small writer of movie clips for the data set and for the tests: the coded frame syntax of the
// movie window's frame decoder (DC bytes, run/level codes and escapes, mode prefixes, motion
// vectors and offsets) and the MAD chunks around it. It also keeps the frame the decoder must
// produce, in the decoder's packed 7-bit YUV form, so that what plays can be checked against it.
// Not part of the game.

#include "image/pixmet/lossy/PixmetMacroblockTables.h"
#include "util/PXTypes.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace VYRMovie
{

using tBytes = std::vector<Uint8>;

// Rows of zeros the movie window keeps above and below its frames for motion vectors.
constexpr Uint32 kMargin = 17;

// Bits into 16-bit little-endian words, the first bit in the top bit of each word.
class cFrameBits
{
public:
    void Put(Uint32 value, Uint32 count)
    {
        for (Uint32 i = count; i-- > 0;)
        {
            mWord = (mWord << 1) | ((value >> i) & 1);
            if (++mPending == 16)
                _Flush();
        }
    }

    void DC(Sint32 value) { Put(Uint32(value) & 0xFF, 8); }
    void End() { Put(kPixmetEndOfBlockBits, kPixmetEndOfBlockLength); }

    // A coefficient after a run of zeros, by its code when the table has one.
    void RunLevel(Uint32 run, Sint32 level)
    {
        const Uint32 magnitude = Uint32(level < 0 ? -level : level);
        for (const PixmetRunLevelCode& code : kPixmetRunLevelCodes)
            if (code.run == run && code.level == magnitude)
            {
                Put(code.bits, code.length);
                Put(level < 0 ? 1 : 0, 1);
                return;
            }
        Escape(run, level);
    }

    // The frame decoder's escape: a 10-bit level, then the run.
    void Escape(Uint32 run, Sint32 level)
    {
        Put(kPixmetEscapeBits, kPixmetEscapeLength);
        Put(Uint32(level) & 0x3FF, 10);
        Put(run, 6);
    }

    // "0" for 0, "10" and v - 1 for 1..16, "11" and v + 16 for -16..-1.
    void Motion(Sint32 v)
    {
        if (v == 0)
            Put(0, 1);
        else if (v > 0)
            Put(0x20 | Uint32(v - 1), 6);
        else
            Put(0x30 | Uint32(v + 16), 6);
    }

    void AllPredicted() { Put(1, 1); }
    void SomePredicted(Uint32 mask) { Put(0x40 | (mask & 0x3F), 8); }
    void NonePredicted() { Put(0, 2); }

    // The words written, the last one filled with zeros, and one more zero word: the decoder may
    // look ahead past the last macroblock.
    tBytes Finish()
    {
        while (mPending)
            Put(0, 1);
        _Flush();
        mPending = 0;
        return mBytes;
    }

private:
    void _Flush()
    {
        mBytes.push_back(Uint8(mWord));
        mBytes.push_back(Uint8(mWord >> 8));
        mWord = 0;
        mPending = 0;
    }

    tBytes mBytes;
    Uint32 mWord = 0;
    Uint32 mPending = 0;
};

// A frame as the decoder writes it: width / 2 words a row, each {second chroma, first chroma,
// right luma, left luma}, with kMargin rows of zeros above and below.
struct sFrame
{
    Uint32 width = 0;
    Uint32 height = 0;
    tBytes bytes;

    sFrame() = default;
    sFrame(Uint32 w, Uint32 h)
        : width(w), height(h), bytes(std::size_t(w) * 2 * (h + 2 * kMargin), 0)
    {
    }

    std::size_t RowBytes() const { return std::size_t(width) * 2; }
    // The frame's first byte, past the top margin.
    Uint8* Frame() { return bytes.data() + kMargin * RowBytes(); }
    const Uint8* Frame() const { return bytes.data() + kMargin * RowBytes(); }
    Uint8& At(Uint32 x, Uint32 y, Uint32 byte)
    {
        return Frame()[y * RowBytes() + (x / 2) * 4 + byte];
    }
};

// The decoder's clamp into 7-bit samples of a signed value.
inline Uint8 Clamp7(Sint32 v)
{
    const Sint32 byte = Sint32(Sint8(Uint8(v)));
    return Uint8(std::clamp(byte, -64, 63) + 64);
}

// The DC byte whose block decodes flat to the 7-bit sample s: the DC-only block holds
// dc x 32768, that is dc / 2 in the sample's bits.
inline Sint32 DCFor(Uint32 sample)
{
    return std::clamp(2 * (Sint32(sample) - 64), -128, 127);
}

// A key frame of flat blocks: per macroblock the four luma samples and the two chroma samples
// that colour() gives for its macroblock column and row. Writes the coded frame and the frame
// the decoder makes.
template <typename tColour>
tBytes KeyFrame(sFrame& frame, tColour colour)
{
    cFrameBits bits;
    for (Uint32 my = 0; my < frame.height / 16; ++my)
        for (Uint32 mx = 0; mx < frame.width / 16; ++mx)
        {
            Uint32 samples[6];
            colour(mx, my, samples);
            for (int block = 0; block < 6; ++block)
            {
                bits.DC(DCFor(samples[block]));
                bits.End();
            }
            for (Uint32 y = 0; y < 16; ++y)
                for (Uint32 x = 0; x < 16; ++x)
                {
                    const Sint32 dc = DCFor(samples[(y / 8) * 2 + x / 8]);
                    frame.At(mx * 16 + x, my * 16 + y, (x & 1) ? 2 : 3) = Clamp7(dc >> 1);
                    if ((x & 1) == 0)
                    {
                        frame.At(mx * 16 + x, my * 16 + y, 1) = Clamp7(DCFor(samples[4]) >> 1);
                        frame.At(mx * 16 + x, my * 16 + y, 0) = Clamp7(DCFor(samples[5]) >> 1);
                    }
                }
        }
    return bits.Finish();
}

// A predicted frame in which every macroblock copies the reference moved by (dx, dy) (dx even)
// with the offset d on every block. next receives the frame the decoder makes from reference.
inline tBytes MovedFrame(const sFrame& reference, sFrame& next, Sint32 dx, Sint32 dy, Sint32 d)
{
    cFrameBits bits;
    next = sFrame(reference.width, reference.height);
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(reference.RowBytes());
    for (Uint32 my = 0; my < reference.height / 16; ++my)
        for (Uint32 mx = 0; mx < reference.width / 16; ++mx)
        {
            bits.AllPredicted();
            bits.Motion(dx);
            bits.Motion(dy);
            for (int block = 0; block < 6; ++block)
                bits.Motion(d);
            // The same reads as the decoder's: rows run on into their neighbours, the margins
            // give zeros.
            const Uint8* source = reference.Frame() + std::ptrdiff_t(my * 16 + 0) * rowBytes +
                                  std::ptrdiff_t(mx * 8) * 4 + dy * rowBytes + (dx >> 1) * 4;
            Uint8* out =
                next.Frame() + std::ptrdiff_t(my * 16) * rowBytes + std::ptrdiff_t(mx * 8) * 4;
            for (Sint32 i = 0; i < 16; ++i)
                for (Sint32 k = 0; k < 8; ++k)
                {
                    const Uint8* word = source + i * rowBytes + k * 4;
                    const Uint8* chroma = source + (i >> 1) * 2 * rowBytes + k * 4;
                    Uint8* to = out + i * rowBytes + k * 4;
                    to[3] = Clamp7(word[3] + d - 64);
                    to[2] = Clamp7(word[2] + d - 64);
                    to[1] = Clamp7(chroma[1] + d - 64);
                    to[0] = Clamp7(chroma[0] + d - 64);
                }
        }
    return bits.Finish();
}

inline void Put32(tBytes& out, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(Uint8(value >> (8 * i)));
}

// A video chunk: "MADk" for a key frame, "MADm" for a predicted one.
inline tBytes VideoChunk(bool key, Uint32 width, Uint32 height, Uint32 milliseconds,
                         Uint8 quantiser, const tBytes& coded)
{
    tBytes chunk = key ? tBytes{'M', 'A', 'D', 'k'} : tBytes{'M', 'A', 'D', 'm'};
    Put32(chunk, Uint32(24 + coded.size()));
    Put32(chunk, 0);
    Put32(chunk, milliseconds << 16);
    chunk.push_back(Uint8(width));
    chunk.push_back(Uint8(width >> 8));
    chunk.push_back(Uint8(height));
    chunk.push_back(Uint8(height >> 8));
    chunk.push_back(0);
    chunk.push_back(quantiser);
    chunk.push_back(0);
    chunk.push_back(0);
    chunk.insert(chunk.end(), coded.begin(), coded.end());
    return chunk;
}

// A clip of coloured blocks: a key frame, then frames that move it by (dx, dy) each, every
// frame milliseconds long. frames receives the decoder's frames in order.
inline tBytes BlocksClip(Uint32 width, Uint32 height, Uint32 count, Sint32 dx, Sint32 dy,
                         Uint32 milliseconds, Uint32 seed, std::vector<sFrame>* frames = nullptr)
{
    sFrame frame(width, height);
    const tBytes key = KeyFrame(frame,
                                [seed](Uint32 mx, Uint32 my, Uint32* samples)
                                {
                                    const Uint32 n = (mx * 7 + my * 13 + seed * 5) % 11;
                                    for (int i = 0; i < 4; ++i)
                                        samples[i] = 40 + (n * 17 + Uint32(i) * 9) % 80;
                                    samples[4] = 24 + (n * 29) % 80;
                                    samples[5] = 24 + (n * 41 + 30) % 80;
                                });
    tBytes clip = VideoChunk(true, width, height, milliseconds, 8, key);
    if (frames)
        frames->push_back(frame);
    for (Uint32 i = 1; i < count; ++i)
    {
        sFrame next;
        const tBytes coded = MovedFrame(frame, next, dx, dy, 0);
        const tBytes chunk = VideoChunk(false, width, height, milliseconds, 8, coded);
        clip.insert(clip.end(), chunk.begin(), chunk.end());
        frame = next;
        if (frames)
            frames->push_back(frame);
    }
    return clip;
}

} // namespace VYRMovie
