#include "web/www/cKWWWWDirector.h"

#include "framework/cKWFrameWork.h"
#include "web/cIKWMovieFrameDecoder.h"
#include "web/movie/cKWMovieFrameDecoder.h"

cKWWWWDirector::cKWWWWDirector()
{
    // Waits for web/html/: adopt the HTML window module's director and register the HTML window
    // class 0xaa12e5f5 with the window's create function.
}

bool cKWWWWDirector::OnStart(cIKWCOM* /*com*/)
{
    KWMovieFrameDecoder() = KWGetMovieFrameDecoder();
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->AddHook(static_cast<cIKWFrameWorkHook*>(this));
    return true;
}

bool cKWWWWDirector::PostFrameWorkShutdown()
{
    // Only our own decoder is taken away; one installed by someone else stays.
    if (KWMovieFrameDecoder() == KWGetMovieFrameDecoder())
        KWMovieFrameDecoder() = nullptr;
    return true;
}

cKWWWWDirector* KWGetWWWWDirector()
{
    static cKWWWWDirector director;
    return &director;
}
