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

bool cKWMovieDirector::OnStart(cIKWCOM* /*com*/)
{
    KWMovieFrameDecoder() = KWGetMovieFrameDecoder();
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->AddHook(static_cast<cIKWFrameWorkHook*>(this));
    return true;
}

bool cKWMovieDirector::PostFrameWorkShutdown()
{
    // Only our own decoder is taken away; one installed by someone else stays.
    if (KWMovieFrameDecoder() == KWGetMovieFrameDecoder())
        KWMovieFrameDecoder() = nullptr;
    return true;
}

cKWMovieDirector* KWGetMovieDirector()
{
    static cKWMovieDirector director;
    return &director;
}
