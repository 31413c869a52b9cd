#pragma once

// XA ADPCM streams written by the tests: a 24-byte header and blocks of nibbles given as signed
// values -8..7, high nibble first.

#include "tests/audio/WaveImages.h"

#include <string>
#include <vector>

inline std::string XAHeader(Uint32 decodedSize, Uint32 channels = 1, Uint32 formatTag = 1,
                            const char* tag = "XA")
{
    std::string out(tag, 2);
    WaveAppendHalf(out, 0);
    WaveAppendWord(out, decodedSize);
    WaveAppendHalf(out, formatTag);
    WaveAppendHalf(out, channels);
    WaveAppendWord(out, 22050);
    WaveAppendWord(out, 22050 * 2 * channels);
    WaveAppendHalf(out, 2 * channels);
    WaveAppendHalf(out, 16);
    return out;
}

// The data byte of two samples.
inline char XAByte(int high, int low)
{
    return static_cast<char>(((high & 0x0f) << 4) | (low & 0x0f));
}

// A mono block: the header byte, then 28 nibbles (missing ones are 0).
inline std::string XAMonoBlock(Uint8 header, std::vector<int> nibbles = {})
{
    nibbles.resize(28, 0);
    std::string out(1, static_cast<char>(header));
    for (std::size_t i = 0; i < 28; i += 2)
        out.push_back(XAByte(nibbles[i], nibbles[i + 1]));
    return out;
}

// A stereo block: both headers, then the data bytes of the two channels in turn.
inline std::string XAStereoBlock(Uint8 left, Uint8 right, std::vector<int> leftNibbles = {},
                                 std::vector<int> rightNibbles = {})
{
    leftNibbles.resize(28, 0);
    rightNibbles.resize(28, 0);
    std::string out{static_cast<char>(left), static_cast<char>(right)};
    for (std::size_t i = 0; i < 28; i += 2)
    {
        out.push_back(XAByte(leftNibbles[i], leftNibbles[i + 1]));
        out.push_back(XAByte(rightNibbles[i], rightNibbles[i + 1]));
    }
    return out;
}

// A whole stream whose header claims what its blocks decode to, unless a size is given.
inline std::string XAImage(const std::vector<std::string>& blocks, Uint32 channels = 1,
                           std::optional<Uint32> decodedSize = std::nullopt)
{
    std::string body;
    for (const std::string& block : blocks)
        body += block;
    const Uint32 size = decodedSize ? *decodedSize : Uint32(blocks.size() * 56 * channels);
    return XAHeader(size, channels) + body;
}
