#include "web/www/cKWWWWDirector.h"

#include "framework/cKWFrameWork.h"
#include "web/cIKWMovieFrameDecoder.h"
#include "web/movie/cKWMovieFrameDecoder.h"
#include "web/window/cKWHTMLWindow.h"
#include "web/window/cKWHTMLWindowDirector.h"

cKWWWWDirector::cKWWWWDirector()
{
    AddDirector(KWGetHTMLWindowDirector());
    RegisterClass(kKWHTMLWindowCID, cKWHTMLWindow::Create);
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
