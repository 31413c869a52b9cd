#pragma once

#include "util/PXTypes.h"

// The frame decoder of the movie clips. Frames are packed 2 bytes per pixel as {Cr, Cb, Y right,
// Y left} per pixel pair, 7-bit samples, in 16 x 16 macroblocks.
class cIKWMovieFrameDecoder
{
public:
    virtual ~cIKWMovieFrameDecoder() = default;
    // Sets up the bit reader on the frame's bytes (4 readable bytes follow them) and the
    // quantization; the decoder never reads beyond size + 4.
    virtual void StartFrame(const Uint8* data, Uint32 size, Uint32 predicted, Uint32 quantizer) = 0;
    // Decodes the next macroblock into current at its position, predicting from reference
    // (motion vectors move the reference position); width is the buffers' width in pixels.
    virtual void DecodeMacroblock(const Uint8* reference, Uint8* current, Uint32 width) = 0;
};

// The process's decoder, installed by the subsystem that holds it; null until then.
inline cIKWMovieFrameDecoder*& KWMovieFrameDecoder()
{
    static cIKWMovieFrameDecoder* decoder = nullptr;
    return decoder;
}
