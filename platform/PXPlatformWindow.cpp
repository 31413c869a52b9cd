#include "platform/PXPlatformWindow.h"

#include "platform/PXMessagePump.h"
#include "platform/PXPlatformVideo.h"

#include <SDL.h>

#include <cstring>
#include <map>
#include <string>

struct sPXWindow
{
    SDL_Window* window = nullptr;
    PXWindowProcedure procedure = nullptr;
    void* userData = nullptr;
    bool shown = false;
};

struct sPXGLContext
{
    SDL_GLContext context = nullptr;
};

namespace
{

std::map<std::string, PXWindowProcedure> gWindowClasses;
std::map<Uint32, sPXWindow*> gWindows;

std::intptr_t _SendWindowMessage(sPXWindow* window, const sPXWindowMessage& message)
{
    return window->procedure(window, message);
}

sPXWindow* _FindWindow(Uint32 windowId)
{
    const auto found = gWindows.find(windowId);
    return found == gWindows.end() ? nullptr : found->second;
}

// The window an event belongs to; 0 for events of no window.
Uint32 _EventWindowId(const SDL_Event& event)
{
    switch (event.type)
    {
        case SDL_WINDOWEVENT:
            return event.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return event.key.windowID;
        case SDL_TEXTINPUT:
            return event.text.windowID;
        case SDL_MOUSEMOTION:
            return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return event.button.windowID;
        case SDL_MOUSEWHEEL:
            return event.wheel.windowID;
        default:
            return 0;
    }
}

void _DispatchWindowEvent(const PXMessage& pumped, void*)
{
    SDL_Event event;
    std::memcpy(&event, pumped.native, sizeof(event));
    sPXWindow* window = _FindWindow(_EventWindowId(event));
    if (!window)
        return;
    sPXWindowMessage message;
    message.native = &event;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
    {
        message.type = kPXWindowMessageSize;
        message.width = event.window.data1;
        message.height = event.window.data2;
    }
    _SendWindowMessage(window, message);
}

} // namespace

bool PXPlatformStartVideo()
{
    // Started once and never stopped: the OpenGL libraries under the window system keep state
    // that does not survive being unloaded and loaded again.
    static const bool started = []
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        // Held so that the library stays while no window is open.
        SDL_GL_LoadLibrary(nullptr);
        return true;
    }();
    return started;
}

std::intptr_t PXDefaultWindowProcedure(sPXWindow*, const sPXWindowMessage&)
{
    return 0;
}

bool PXRegisterWindowClass(const char* name, PXWindowProcedure procedure)
{
    if (!name || !procedure)
        return false;
    return gWindowClasses.emplace(name, procedure).second;
}

bool PXUnregisterWindowClass(const char* name)
{
    return name && gWindowClasses.erase(name) == 1;
}

bool PXIsWindowClassRegistered(const char* name)
{
    return name && gWindowClasses.count(name) == 1;
}

sPXWindow* PXCreateWindow(const sPXWindowDesc& desc)
{
    const auto found = gWindowClasses.find(desc.className ? desc.className : "");
    if (found == gWindowClasses.end() || desc.width == 0 || desc.height == 0 ||
        !PXPlatformStartVideo())
        return nullptr;
    const sPXGLPixelFormat& format = desc.pixelFormat;
    const bool deep = format.colorBits > 16;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, deep ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, deep ? 8 : 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, deep ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, static_cast<int>(format.depthBits));
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, static_cast<int>(format.stencilBits));
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffered ? 1 : 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (desc.style & kPXWindowStyleFullScreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    if (!(desc.style & (kPXWindowStyleFramed | kPXWindowStyleFullScreen)))
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* sdlWindow =
        SDL_CreateWindow(desc.title ? desc.title : "", desc.x, desc.y, static_cast<int>(desc.width),
                         static_cast<int>(desc.height), flags);
    if (!sdlWindow)
        return nullptr;
    if (desc.style & kPXWindowStyleFullScreen)
    {
        SDL_DisplayMode mode;
        SDL_zero(mode);
        mode.w = static_cast<int>(desc.width);
        mode.h = static_cast<int>(desc.height);
        SDL_SetWindowDisplayMode(sdlWindow, &mode);
    }
    auto* window = new sPXWindow;
    window->window = sdlWindow;
    window->procedure = found->second;
    if (gWindows.empty())
        PXSetMessageDispatcher(_DispatchWindowEvent, nullptr);
    gWindows[SDL_GetWindowID(sdlWindow)] = window;
    return window;
}

void PXDestroyWindow(sPXWindow* window)
{
    if (!window)
        return;
    gWindows.erase(SDL_GetWindowID(window->window));
    if (gWindows.empty())
        PXSetMessageDispatcher(nullptr, nullptr);
    SDL_DestroyWindow(window->window);
    delete window;
}

void PXShowWindow(sPXWindow* window)
{
    SDL_ShowWindow(window->window);
    if (window->shown)
        return;
    window->shown = true;
    sPXWindowMessage message;
    message.type = kPXWindowMessageSize;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PXGetWindowClientSize(window, width, height);
    message.width = static_cast<std::int32_t>(width);
    message.height = static_cast<std::int32_t>(height);
    _SendWindowMessage(window, message);
}

void PXGetWindowClientSize(sPXWindow* window, std::uint32_t& width, std::uint32_t& height)
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window->window, &w, &h);
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
}

void PXSetWindowUserData(sPXWindow* window, void* data)
{
    window->userData = data;
}

void* PXGetWindowUserData(sPXWindow* window)
{
    return window->userData;
}

sPXGLContext* PXCreateGLContext(sPXWindow* window)
{
    SDL_GLContext context = SDL_GL_CreateContext(window->window);
    if (!context)
        return nullptr;
    auto* result = new sPXGLContext;
    result->context = context;
    return result;
}

bool PXMakeGLContextCurrent(sPXWindow* window, sPXGLContext* context)
{
    return SDL_GL_MakeCurrent(window ? window->window : nullptr,
                              context ? context->context : nullptr) == 0;
}

void PXDeleteGLContext(sPXGLContext* context)
{
    if (!context)
        return;
    SDL_GL_DeleteContext(context->context);
    delete context;
}

void PXSwapGLBuffers(sPXWindow* window)
{
    SDL_GL_SwapWindow(window->window);
}

void* PXGetGLProcAddress(const char* name)
{
    if (!SDL_GL_GetCurrentContext())
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}
