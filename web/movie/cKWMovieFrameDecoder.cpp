/*
 * Passes both calls unchanged to the process-wide video decoder, so StartFrame must come before a
 * frame's macroblocks; the object handed out is static, holds no state and must not be deleted by
 * callers.
 */
#include "web/movie/cKWMovieFrameDecoder.h"

#include "framework/cKWFrameWork.h"
#include "web/movie/KWVideoFrameDecoder.h"

void cKWMovieFrameDecoder::StartFrame(const Uint8* data, Uint32 size, Uint32 predicted,
                                      Uint32 quantizer)
{
    VideoBeginFrame(data, size, predicted, quantizer);
}

void cKWMovieFrameDecoder::DecodeMacroblock(const Uint8* reference, Uint8* current, Uint32 width)
{
    VideoDecodeMacroblock(reference, current, width);
}

cKWMovieFrameDecoder* KWGetMovieFrameDecoder()
{
    static cKWMovieFrameDecoder decoder;
    return &decoder;
}
