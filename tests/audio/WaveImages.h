#pragma once

// RIFF WAVE images written by the tests: chunks in order, each with its own size word unless a
// test gives a false one.

#include "util/PXTypes.h"

#include <optional>
#include <string>
#include <vector>

struct sWaveChunk
{
    std::string id;
    std::string body;
    std::optional<Uint32> claimedSize = std::nullopt;
};

inline void WaveAppendWord(std::string& out, Uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

inline void WaveAppendHalf(std::string& out, Uint32 value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

// A format body of the given size (at least 16) for 16-bit samples.
inline std::string WaveFormatBody(Uint32 bytes, Uint32 tag = 1, Uint32 channels = 2,
                                  Uint32 rate = 22050)
{
    std::string body;
    WaveAppendHalf(body, tag);
    WaveAppendHalf(body, channels);
    WaveAppendWord(body, rate);
    WaveAppendWord(body, rate * channels * 2);
    WaveAppendHalf(body, channels * 2);
    WaveAppendHalf(body, 16);
    body.resize(bytes, '\x7f');
    return body.substr(0, bytes);
}

// Bytes 0, 1, 2, ... so that a read shows where it came from.
inline std::string WaveCountingData(Uint32 bytes)
{
    std::string data;
    for (Uint32 i = 0; i < bytes; ++i)
        data.push_back(static_cast<char>(i & 0xff));
    return data;
}

// Odd chunks are padded to an even size when pad is set, as RIFF files are; resources are
// written without padding.
inline std::string WaveImage(const std::vector<sWaveChunk>& chunks, bool pad = true,
                             const char* form = "WAVE")
{
    std::string inner = form;
    for (const sWaveChunk& chunk : chunks)
    {
        inner += chunk.id;
        WaveAppendWord(inner, chunk.claimedSize.value_or(static_cast<Uint32>(chunk.body.size())));
        inner += chunk.body;
        if (pad && (chunk.body.size() & 1))
            inner.push_back('\0');
    }
    std::string image = "RIFF";
    WaveAppendWord(image, static_cast<Uint32>(inner.size()));
    return image + inner;
}
