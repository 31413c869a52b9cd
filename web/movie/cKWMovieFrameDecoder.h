#pragma once

#include "framework/cKWCOMDirector.h"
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

// Starting it installs the frame decoder for the movie windows; the framework's shutdown removes
// it again.
class cKWMovieDirector : public cKWCOMDirector
{
public:
    bool OnStart(cIKWCOM* com) override;
    bool PostFrameWorkShutdown() override;
};

// The one director, made on the first call; no reference is added.
cKWMovieDirector* KWGetMovieDirector();
