#pragma once

#include "web/cIKWMovieFrameDecoder.h"

// The movie window's view of the video frame decoder.
class cKWMovieFrameDecoder final : public cIKWMovieFrameDecoder
{
public:
    void StartFrame(const Uint8* data, Uint32 size, Uint32 predicted, Uint32 quantizer) override;
    void DecodeMacroblock(const Uint8* reference, Uint8* current, Uint32 width) override;
};

// The process's one decoder object.
cKWMovieFrameDecoder* KWGetMovieFrameDecoder();
