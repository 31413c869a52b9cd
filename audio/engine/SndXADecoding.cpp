/*
 * Reads the header of an XA stream and supplies the numbers its ADPCM blocks are decoded with.
 * Header fields are put together byte by byte, low byte first, so the buffer needs no alignment. A
 * block's header byte holds a predictor index in its high nibble and a shift in its low one, which
 * the coefficient and step functions take apart.
 */
#include "audio/engine/SndXADecoding.h"

#include <algorithm>

namespace
{
constexpr float kSndXAFirst[4] = {0.0f, 0.9375f, 1.796875f, 1.53125f};
constexpr float kSndXASecond[4] = {0.0f, 0.0f, -0.8125f, -0.859375f};

Uint16 SndXAHalf(const Uint8* bytes)
{
    return static_cast<Uint16>(bytes[0] | bytes[1] << 8);
}

Uint32 SndXAWord(const Uint8* bytes)
{
    return Uint32{bytes[0]} | Uint32{bytes[1]} << 8 | Uint32{bytes[2]} << 16 |
           Uint32{bytes[3]} << 24;
}

Uint8 SndXAPredictor(Uint8 header)
{
    const Uint8 index = header >> 4;
    return index < 4 ? index : 0;
}
} // namespace

bool SndXAHasTag(const Uint8* bytes)
{
    return bytes[0] == 0x58 && bytes[1] == 0x41;
}

bool SndXAParseHeader(const Uint8 (&bytes)[kSndXAHeaderBytes], cSndXAStreamHeader& out)
{
    if (!SndXAHasTag(bytes))
        return false;
    out.decodedSize = SndXAWord(bytes + 4);
    out.formatTag = SndXAHalf(bytes + 8);
    out.channels = SndXAHalf(bytes + 10);
    out.samplesPerSecond = SndXAWord(bytes + 12);
    out.averageBytesPerSecond = SndXAWord(bytes + 16);
    out.blockAlign = SndXAHalf(bytes + 20);
    out.bitsPerSample = SndXAHalf(bytes + 22);
    return true;
}

Uint32 SndXADecodableSize(Uint32 claimed, Uint16 channels, Uint64 streamBytes)
{
    if (channels != 1 && channels != 2)
        return 0;
    // A block gives 28 samples of two bytes per channel, and a partial block at the end counts for
    // nothing. 100 mono bytes hold 6 whole blocks, so a claim of 1000 is cut to 6 x 28 x 2 = 336.
    const Uint64 blockBytes = channels == 1 ? kSndXAMonoBlockBytes : kSndXAStereoBlockBytes;
    const Uint64 decodable = streamBytes / blockBytes * kSndXABlockSamples * 2 * channels;
    return static_cast<Uint32>(std::min<Uint64>(claimed, decodable));
}

float SndXAFirstCoefficient(Uint8 header)
{
    return kSndXAFirst[SndXAPredictor(header)];
}

float SndXASecondCoefficient(Uint8 header)
{
    return kSndXASecond[SndXAPredictor(header)];
}

float SndXAStep(Uint8 header, Uint8 nibble)
{
    const Uint8 shift = header & 0x0f;
    // Keeps the shift count below from going negative. With shift 2, nibble 15 stands for -1 and
    // gives -1024.
    if (shift > 12)
        return 0.0f;
    const Sint32 value = (nibble & 0x0f) >= 8 ? (nibble & 0x0f) - 16 : (nibble & 0x0f);
    return static_cast<float>(value * (1 << (12 - shift)));
}

cSndFormat SndXAFormat(const cSndXAStreamHeader& stream)
{
    cSndFormat format{};
    // Set to PCM whatever the stream's own tag, as this describes the decoded samples.
    format.formatTag = 1;
    format.channels = stream.channels;
    format.samplesPerSecond = stream.samplesPerSecond;
    format.averageBytesPerSecond = stream.averageBytesPerSecond;
    format.blockAlign = stream.blockAlign;
    format.bitsPerSample = stream.bitsPerSample;
    format.extraSize = 0;
    return format;
}
