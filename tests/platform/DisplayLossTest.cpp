// The run's end when its X display goes away, on a display of the test's own
// (tests/platform/CMakeLists.txt starts it). A broken connection is made by shutting its socket;
// each case runs in a child process, which the break may end. Elsewhere the test skips itself.

#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformVideo.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

constexpr int kSavedExitCode = 7;

bool _OnX11Display()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return std::getenv("DISPLAY") && driver && std::strcmp(driver, "x11") == 0;
}

// A window of the game's kind, whose connection the layer watches.
SDL_Window* _WatchedWindow()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_Window* window = SDL_CreateWindow("loss", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    if (window)
        PXPlatformWatchDisplay(window);
    return window;
}

Display* _WindowDisplay(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) ? info.info.x11.display : nullptr;
}

void _Break(Display* display)
{
    shutdown(ConnectionNumber(display), SHUT_RDWR);
    XSync(display, False);
}

void _SaveAndEnd()
{
    std::fputs("the city saved\n", stderr);
    _exit(kSavedExitCode);
}

} // namespace

// The break of a connection the window layer does not watch (the window library keeps one of
// its own) would end the process in the X library at once: the run's handler saves first, and
// its exit code is the process's. The watched connection's break is only marked: the run goes on
// to end as a quit does.
TEST(DisplayLossOnDisplay, EveryBrokenConnectionEndsTheRunThroughItsHandler)
{
    if (!_OnX11Display())
        GTEST_SKIP() << "no X display of the test's own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDL_Window* window = _WatchedWindow();
            Display* other = XOpenDisplay(nullptr);
            if (!window || !other)
                _exit(2);
            PXSetDisplayLostHandler(&_SaveAndEnd);
            _Break(other);
            _exit(0);
        },
        ::testing::ExitedWithCode(kSavedExitCode), "The display went away(.|\n)*the city saved");
    EXPECT_EXIT(
        {
            SDL_Window* window = _WatchedWindow();
            Display* own = window ? _WindowDisplay(window) : nullptr;
            if (!own)
                _exit(2);
            PXSetDisplayLostHandler(&_SaveAndEnd);
            _Break(own);
            std::fputs(PXDisplayWasLost() ? "marked lost\n" : "not marked\n", stderr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "The display went away(.|\n)*marked lost");
}
