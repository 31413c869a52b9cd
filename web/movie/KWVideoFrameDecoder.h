#pragma once

// The movie clips' frame decoder: one 16 x 16 macroblock of packed 7-bit YUV a call. Frames hold
// two pixels a 32-bit word (byte 3 the left luma, byte 2 the right, byte 1 the first chroma,
// byte 0 the second). Its tables and bit reader are process-wide: one frame at a time.

#include "util/PXTypes.h"

// Starts a frame on its size bytes of coded data (16-bit little-endian words read from their top
// bit); the reader takes zeros beyond size + 4 bytes. inter is 0 for a key frame.
void VideoBeginFrame(const Uint8* data, Uint32 size, Uint32 inter, Uint32 quantiser);
// Decodes the next macroblock into output from the reference at the same place; both point at
// the macroblock's top-left word of frames width pixels wide. Motion vectors read up to 17 rows
// above and below the reference frame, which the caller must hold.
void VideoDecodeMacroblock(const Uint8* reference, Uint8* output, Uint32 width);
