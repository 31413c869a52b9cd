#pragma once

// The picture library's lossy stream for true-colour shape-file pictures: a "PM" header, then
// intra-coded 4:2:0 macroblocks in MPEG-1 video's entropy coding, a trailer, an optional plain
// alpha plane and 16 zero bytes. Encoder and decoder keep process-wide state: one call at a time
// (the library's lock serialises them).

#include "util/PXTypes.h"

#include <cstddef>

struct PixmetImageInfo;

// The header's fields bound a stream to 255 x 255 macroblocks and lengths below 2^20.
constexpr Sint32 kPixmetLossyMaxSide = 4080;
constexpr Uint32 kPixmetLossyMaxLength = 1u << 20;

// Encodes the W x H pixels (width and height rounded up to 16; the source supplies the padding)
// whose rows are stride bytes apart; the stream's length, or 0 when it would not fit room, the
// padded sides pass 4080 or the length would reach 2^20.
Uint32 PixmetLossyEncode(const Uint8* pixels, Uint8* out, std::size_t room, Sint32 width,
                         Sint32 height, Sint32 stride, bool alpha, Sint32 scale, bool fourBitAlpha);
// The shape-file writer's entry: scale from the info's quality, alpha from its alpha bits.
Uint32 PixmetLossyEncodeImage(const PixmetImageInfo& info, Sint32 stride, const Uint8* pixels,
                              Uint8* out, std::size_t room);
// The scale a quality asks for: 100 gives 1, 75 gives 5, 0 gives 17, limited to 1..17.
Sint32 PixmetLossyScaleForQuality(Sint32 quality);

// Decodes width x height opaque pixels from the streamSize bytes of stream (reading zeros past
// them); false for a null stream.
bool PixmetLossyDecode(Uint8* pixels, Sint32 stride, const Uint8* stream, std::size_t streamSize,
                       Sint32 width, Sint32 height, Uint32 options);
bool PixmetLossyReadHeader(const Uint8* stream, std::size_t streamSize, Sint32* paddedWidth,
                           Sint32* paddedHeight, Sint32* alphaBits, Sint32* scale,
                           Uint32* length);
bool PixmetLossyIsStream(const Uint8* data, std::size_t size);
