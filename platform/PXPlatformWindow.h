#pragma once

#include <cstdint>

// Windows that draw with OpenGL, one context per window. A window belongs to a registered
// window class whose procedure receives the window's messages as the message pump dispatches
// them. Main thread only.

struct sPXWindow;
struct sPXGLContext;

enum ePXWindowMessageType : std::uint32_t
{
    // The client area has a new size (width, height); a window also gets one when first shown.
    kPXWindowMessageSize = 1,
    // Any other window-system event of the window, kept whole in native.
    kPXWindowMessageNative = 2,
};

struct sPXWindowMessage
{
    std::uint32_t type = kPXWindowMessageNative;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The window system's event; null for messages the layer makes itself.
    const void* native = nullptr;
};

using PXWindowProcedure = std::intptr_t (*)(sPXWindow* window, const sPXWindowMessage& message);

// The procedure of windows that handle nothing themselves: answers 0.
std::intptr_t PXDefaultWindowProcedure(sPXWindow* window, const sPXWindowMessage& message);

// False when a class of that name is registered already.
bool PXRegisterWindowClass(const char* name, PXWindowProcedure procedure);
// False when no class of that name is registered.
bool PXUnregisterWindowClass(const char* name);
bool PXIsWindowClassRegistered(const char* name);

// What a window's OpenGL contexts draw into; sizes are the least asked for.
struct sPXGLPixelFormat
{
    std::uint32_t colorBits = 32;
    std::uint32_t depthBits = 16;
    std::uint32_t stencilBits = 0;
    bool doubleBuffered = true;
};

enum : std::uint32_t
{
    // Covers the screen, shown at the window's own size.
    kPXWindowStyleFullScreen = 0x1,
    // A title bar and a frame around the client area.
    kPXWindowStyleFramed = 0x2,
};

struct sPXWindowDesc
{
    const char* className = "";
    const char* title = "";
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The client area; the frame of a framed window comes on top.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t style = 0;
    sPXGLPixelFormat pixelFormat;
};

// A hidden window of a registered class; null when the class is unknown or the window system
// cannot make it.
sPXWindow* PXCreateWindow(const sPXWindowDesc& desc);
void PXDestroyWindow(sPXWindow* window);
void PXShowWindow(sPXWindow* window);
void PXGetWindowClientSize(sPXWindow* window, std::uint32_t& width, std::uint32_t& height);
void PXSetWindowUserData(sPXWindow* window, void* data);
void* PXGetWindowUserData(sPXWindow* window);

// A context in the window's pixel format; null when none can be made.
sPXGLContext* PXCreateGLContext(sPXWindow* window);
// A null context leaves no context current.
bool PXMakeGLContextCurrent(sPXWindow* window, sPXGLContext* context);
void PXDeleteGLContext(sPXGLContext* context);
// Shows the back buffer of a double-buffered window.
void PXSwapGLBuffers(sPXWindow* window);
// An OpenGL entry point by name, for the current context; null when there is none.
void* PXGetGLProcAddress(const char* name);
