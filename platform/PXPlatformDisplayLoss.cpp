#include "platform/PXMessagePump.h"
#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformVideo.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace
{

std::atomic<bool> gDisplayLost{false};
std::atomic<void (*)()> gLostHandler{nullptr};
#if defined(SDL_VIDEO_DRIVER_X11)
Display* gWatched = nullptr;
std::thread::id gMainThread;
#endif

#if defined(SDL_VIDEO_DRIVER_X11)
// Called by the X library in place of ending the process, once the connection is broken; every
// later call on the connection returns at once, so the run can end as a quit does.
void _OnDisplayGone(Display*, void*)
{
    if (gDisplayLost.exchange(true))
        return;
    std::fputs("The display went away: the game ends.\n", stderr);
    PXPostQuitMessage(kPXDisplayLostExitCode);
}

// Called for every connection before its exit handler. The window library keeps a second
// connection of its own, whose exit handler is still the library's: on its break the process
// would end there, before the city is saved. The main thread saves now; another thread waits
// for the main thread's quit, which ends the process.
int _OnFatalDisplayError(Display* display)
{
    if (display == gWatched)
        return 0;
    _OnDisplayGone(display, nullptr);
    void (*handler)() = gLostHandler.load();
    if (!handler)
        return 0;
    if (std::this_thread::get_id() == gMainThread)
        handler();
    for (;;)
        pause();
}
#endif

} // namespace

bool PXDisplayWasLost()
{
    return gDisplayLost.load();
}

void PXSetDisplayLostHandler(void (*handler)())
{
    gLostHandler.store(handler);
}

void PXPlatformWatchDisplay(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    static bool watched = false;
    if (watched || !window)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return;
    watched = true;
    // The library SDL loaded; an X library without the exit handler (before 1.7) ends the
    // process as it always did.
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return;
    using tSetExitHandler = void (*)(Display*, void (*)(Display*, void*), void*);
    using tIOHandler = int (*)(Display*);
    using tSetIOHandler = tIOHandler (*)(tIOHandler);
    auto* setExit = reinterpret_cast<tSetExitHandler>(dlsym(library, "XSetIOErrorExitHandler"));
    auto* setIO = reinterpret_cast<tSetIOHandler>(dlsym(library, "XSetIOErrorHandler"));
    if (setExit && setIO)
    {
        gWatched = info.info.x11.display;
        gMainThread = std::this_thread::get_id();
        setIO(_OnFatalDisplayError);
        setExit(info.info.x11.display, _OnDisplayGone, nullptr);
    }
    dlclose(library);
#else
    (void)window;
#endif
}
