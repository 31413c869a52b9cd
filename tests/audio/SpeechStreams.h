#pragma once

// "UTM0" speech resources written by the tests: a bit writer for the stream, least significant
// bit of each byte first, and the frames of the codec from their fields.

#include "tests/audio/WaveImages.h"

#include <string>
#include <vector>

class cSpeechBits
{
public:
    // A field of count bits, its least significant bit first.
    cSpeechBits& Field(Uint32 value, Uint32 count)
    {
        for (Uint32 i = 0; i < count; ++i)
            Bit((value >> i) & 1);
        return *this;
    }
    // Bits in reading order, as "1101".
    cSpeechBits& Code(const std::string& bits)
    {
        for (char c : bits)
            Bit(c == '1');
        return *this;
    }
    cSpeechBits& Bit(bool on)
    {
        if (mCount % 8 == 0)
            mBytes.push_back(0);
        if (on)
            mBytes.back() = static_cast<char>(mBytes.back() | (1 << (mCount % 8)));
        ++mCount;
        return *this;
    }
    const std::string& Bytes() const { return mBytes; }
    Uint32 Count() const { return mCount; }

private:
    std::string mBytes;
    Uint32 mCount = 0;
};

// The bits of a field in reading order, for building codes.
inline std::string SpeechField(Uint32 value, Uint32 count)
{
    std::string out;
    for (Uint32 i = 0; i < count; ++i)
        out.push_back(((value >> i) & 1) ? '1' : '0');
    return out;
}

// count zeros in the coded excitation, from the given state: runs of at most 70, then the
// two-bit zeros of state 0.
inline std::string SpeechCodedZeros(Uint32 count, Uint32 state = 0)
{
    std::string out;
    while (count >= 7)
    {
        const Uint32 run = std::min<Uint32>(count, 70);
        out += (state ? "1111111" : "11111111") + SpeechField(run - 7, 6);
        state = 0;
        count -= run;
    }
    for (; count > 0; --count)
        out += "00";
    return out;
}

// The simple excitation's zeros.
inline std::string SpeechSimpleZeros(Uint32 count)
{
    return std::string(count, '0');
}

struct sSpeechSubframe
{
    Uint32 lag = 0;
    Uint32 pitch = 0;
    Uint32 gain = 0;
    std::string excitation; // bits in reading order, offset and zero flag first when reduced
};

// Indexes that leave every reflection coefficient at 0: i0 of 0 codes its excitation, 32 does
// not.
inline std::vector<Uint32> SpeechFlatIndexes(Uint32 i0)
{
    std::vector<Uint32> indexes{i0, 0, 0, 0};
    indexes.resize(12, 16);
    return indexes;
}

inline void SpeechFrame(cSpeechBits& bits, const std::vector<Uint32>& indexes,
                        const std::vector<sSpeechSubframe>& subframes)
{
    for (std::size_t k = 0; k < 12; ++k)
        bits.Field(indexes[k], k < 4 ? 6 : 5);
    for (const sSpeechSubframe& s : subframes)
        bits.Field(s.lag, 8).Field(s.pitch, 4).Field(s.gain, 6).Code(s.excitation);
}

// The stream header: reduced bandwidth, threshold 32 - t, base gain (g + 1) x 8, ratio r.
inline cSpeechBits SpeechStream(bool reduced, Uint32 t = 0, Uint32 g = 0, Uint32 r = 0)
{
    cSpeechBits bits;
    bits.Bit(reduced).Field(t, 4).Field(g, 4).Field(r, 6);
    return bits;
}

inline std::string SpeechImage(const std::string& stream, Uint32 decodedSize,
                               Uint32 formatSize = 20, const char* tag = "UTM0")
{
    std::string out(tag, 4);
    WaveAppendWord(out, decodedSize);
    WaveAppendWord(out, formatSize);
    WaveAppendHalf(out, 0x55); // as stored
    WaveAppendHalf(out, 1);
    WaveAppendWord(out, 22050);
    WaveAppendWord(out, 44100);
    WaveAppendHalf(out, 2);
    WaveAppendHalf(out, 16);
    WaveAppendHalf(out, 7); // extra size, as stored
    WaveAppendHalf(out, 0);
    return out + stream;
}
