#pragma once

#include "audio/cISndDataSource.h"
#include "util/PXTypes.h"

// What both XA sources share: the stream's layout and the ADPCM tables.

constexpr Uint32 kSndXAHeaderBytes = 24;
// The tag, the two free bytes and the decoded size come before the format.
constexpr Uint32 kSndXATagBytes = 8;
constexpr Uint32 kSndXAMonoBlockBytes = 15;
constexpr Uint32 kSndXAStereoBlockBytes = 30;
constexpr Uint32 kSndXABlockSamples = 28;
constexpr Uint32 kSndXAInputBytes = 3840;

struct cSndXAStreamHeader
{
    Uint32 decodedSize = 0;
    Uint16 formatTag = 0;
    Uint16 channels = 0;
    Uint32 samplesPerSecond = 0;
    Uint32 averageBytesPerSecond = 0;
    Uint16 blockAlign = 0;
    Uint16 bitsPerSample = 0;
};

// Whether the bytes start with "XA".
bool SndXAHasTag(const Uint8* bytes);
// The 24 header bytes: tag "XA", two free bytes, the decoded size and a PCM format. False for
// another tag; the format tag is left for the caller to check.
bool SndXAParseHeader(const Uint8 (&bytes)[kSndXAHeaderBytes], cSndXAStreamHeader& out);

// The errors both sources report for their header.
constexpr Uint32 kSndXAErrorBadHeader = 3;
constexpr Uint32 kSndXAErrorCannotRead = 4;
// The header read through read(bytes, count), false when the bytes cannot be had, and parsed;
// 0, or the error. A format other than PCM is a bad header.
template <typename tRead>
Uint32 SndXAReadHeader(tRead read, cSndXAStreamHeader& out)
{
    Uint8 header[kSndXAHeaderBytes];
    if (!read(header, kSndXATagBytes))
        return kSndXAErrorCannotRead;
    if (!SndXAHasTag(header))
        return kSndXAErrorBadHeader;
    if (!read(header + kSndXATagBytes, kSndXAHeaderBytes - kSndXATagBytes))
        return kSndXAErrorCannotRead;
    if (!SndXAParseHeader(header, out) || out.formatTag != 1)
        return kSndXAErrorBadHeader;
    return 0;
}
// The PCM format the stream decodes to.
cSndFormat SndXAFormat(const cSndXAStreamHeader& stream);

// The decoded size as far as the stream's whole blocks can decode it: a header may claim more
// than the data holds. Channel counts other than 1 and 2 decode nothing.
Uint32 SndXADecodableSize(Uint32 claimed, Uint16 channels, Uint64 streamBytes);

// The two predictor coefficients of a block header's high nibble. Indexes past the four
// predictors of the format decode as predictor 0.
float SndXAFirstCoefficient(Uint8 header);
float SndXASecondCoefficient(Uint8 header);
// The step of a nibble at the header's shift: the nibble as a signed 4-bit number times
// 2^(12 - shift); 0 for shifts 13 to 15.
float SndXAStep(Uint8 header, Uint8 nibble);
