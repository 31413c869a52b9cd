#pragma once

// Block texture streams: 4x4 blocks of S3 texture compression behind an 8-byte header that
// names the block kind and states the plain size. Pixels are 32-bit words stored as the bytes
// blue, green, red, alpha. The compressors read the image block by block (width 4, a new block
// every fourth row), as the shape-file writer lays it out.

#include "util/PXTypes.h"

#include <cstddef>

// Options word bits.
constexpr Uint32 kPixmetBlockOneBitAlpha = 2;
constexpr Uint32 kPixmetBlockFiveFiveFive = 0x0004;
constexpr Uint32 kPixmetBlockSwapped = 0x0008;
constexpr Uint32 kPixmetBlockExplicitAlpha = 0x0100;
constexpr Uint32 kPixmetBlockInterpolatedAlpha = 0x0200;
constexpr Uint32 kPixmetBlockKeepAlphaZero = 0x10000;
constexpr Uint32 kPixmetBlockKeepAlphaFull = 0x20000;

// Flags byte bits.
constexpr Uint8 kPixmetBlockFlagFiveFiveFive = 4;
constexpr Uint8 kPixmetBlockFlagPremultiplied = 8;

// Above this many plain bytes the header takes its long form.
constexpr Uint32 kPixmetBlockShortLimit = 16000000;

// The colour part of one block's work: what the fit is given and what it answers.
struct PixmetBlockColourFit
{
    Sint32 count;
    double colours[16][3];
    double weights[3];
    Sint32 modeAsked;
    Sint32 modeObtained;
    Sint32 endPoints[2][3];
    Uint32 indices[16];
};

// The interpolated alpha of one block: the gathered alphas (0..1), the keep options, and the
// value mode (6 or 8), end points (0..255) and one index per alpha that the fit answers.
struct PixmetBlockAlphaFit
{
    Sint32 count;
    float values[16];
    Uint32 options;
    Sint32 mode;
    Sint32 alpha0;
    Sint32 alpha1;
    Uint32 indices[16];
};

// The quality compressor: the header and the blocks of byteCount bytes of pixels; the bytes
// written. out holds 8 + byteCount / 8 bytes (byteCount / 4 with alpha blocks); a null options
// means 0. Uses static work areas: one call at a time.
Uint32 PixmetBlockCompress(Uint8* out, const Uint8* pixels, Uint32 byteCount,
                           const Uint32* options);
Uint32 PixmetBlockEncodeBlocks(Sint32 width, Sint32 height, Sint32 pitch, const Uint8* pixels,
                               Uint8* out, Uint32 options, const float* weights,
                               bool fiveFiveFive, bool swapped);
void PixmetBlockFitColours(PixmetBlockColourFit& fit);
void PixmetBlockFitAlpha(PixmetBlockAlphaFit& fit);
double PixmetBlockAlphaLevels(Sint32 mode, Sint32 count, const float* values, Sint32* endPoints,
                              Uint32* indices);

// The alpha blocks both compressors put before a colour block, for bw x bh pixels of a block
// whose rows are pitch bytes apart.
void PixmetBlockEncodeExplicitAlpha(const Uint8* pixels, Sint32 pitch, Sint32 bw, Sint32 bh,
                                    Uint8* out);
void PixmetBlockEncodeInterpolatedAlpha(const Uint8* pixels, Sint32 pitch, Sint32 bw, Sint32 bh,
                                        Uint32 options, Uint8* out);

// The header both compressors write for byteCount bytes and these options; its 8 bytes.
void PixmetBlockWriteHeader(Uint8* out, Uint32 byteCount, Uint32 options);

// The fast compressor: the same header and stream by a pair search over 5:6:5 colours. Needs no
// work areas of its own.
Uint32 PixmetBlockCompressFast(Uint8* out, const Uint8* pixels, Uint32 byteCount,
                               const Uint32* options);
Uint32 PixmetBlockEncodeStrip(const Uint8* pixels, Uint8* out, Sint32 width, Sint32 height,
                              Uint32 options);
// One colour block of columns x rows pixels, rows rowLength pixels apart.
void PixmetBlockEncodeFast(const Uint8* pixels, Uint8* out, Sint32 rowLength, Sint32 columns,
                           Sint32 rows, bool fiveFiveFive, bool swapped);

// Decodes the whole blocks that both the streamSize bytes of stream and the room bytes of out
// hold, up to the stated size rounded up to blocks, 64 bytes a block; the stated size, or 0 when
// the stream is not a block stream. sizeOut, when not null, receives size / 8.
Sint64 PixmetBlockDecompress(Uint8* out, std::size_t room, const Uint8* stream,
                             std::size_t streamSize, Sint64* sizeOut);
bool PixmetIsBlockStream(const Uint8* stream);
int PixmetIsBlockStreamExplicitAlpha(const Uint8* stream);
int PixmetIsBlockStreamInterpolatedAlpha(const Uint8* stream);
int PixmetIsBlockStreamSwapped(const Uint8* stream);
void PixmetDecodeColourBlock(Uint8* out, std::size_t pitch, const Uint8* block,
                             bool fiveFiveFive, bool swapped);
void PixmetDecodeExplicitAlpha(Uint8* out, std::size_t pitch, const Uint8* block);
void PixmetDecodeInterpolatedAlpha(Uint8* out, std::size_t pitch, const Uint8* block);
