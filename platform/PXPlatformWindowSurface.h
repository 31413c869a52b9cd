#pragma once

#include <cstdint>

// Frames drawn by the processor and shown in a window: either copied into the window's own
// frame in memory, or drawn by a renderer of the window from a texture of the frame's size.
// Main thread only.

struct sPXWindow;
struct sPXRect;

// Pixels in memory: row 0 at bits, each next row pitch bytes further (negative for a frame
// kept bottom-up), the channels by their masks (alpha 0 for none).
struct sPXPixelBuffer
{
    std::uint8_t* bits = nullptr;
    std::int32_t pitch = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;
};

// Copies rect of source, clipped to the source and the window, to the same place in the
// window's frame and shows it there. False when the window system gives the window no frame
// in memory or the source's layout is not one it converts.
bool PXPresentToWindowSurface(sPXWindow* window, const sPXPixelBuffer& source, const sPXRect& rect);
// rect of what the window shows, through its renderer when it has one of the layer's, else
// its own frame: 0xAARRGGBB words, a row of rect's width after the other. False when rect does
// not lie inside what is shown.
bool PXReadWindowPixels(sPXWindow* window, const sPXRect& rect, std::uint32_t* out);

// A renderer of a window showing a texture of width x height, filled from a frame in memory
// that keeps its pixels from one present to the next.
struct sPXWindowRenderer;

// bitsPerPixel 16 gives a 5-6-5 frame, 24 one of three bytes blue, green, red, any other 32-bit
// words 0x00RRGGBB. With vsync each present waits for the display's next frame. Null when the
// window cannot have a renderer (a window without OpenGL, or one that has a renderer already).
sPXWindowRenderer* PXCreateWindowRenderer(sPXWindow* window, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t bitsPerPixel,
                                          bool vsync);
void PXDestroyWindowRenderer(sPXWindowRenderer* renderer);
// Whether graphics hardware draws the texture (else a renderer of the processor does).
bool PXIsWindowRendererAccelerated(const sPXWindowRenderer* renderer);
// The frame in memory; its address stays while the renderer lives.
const sPXPixelBuffer& PXGetWindowRendererFrame(const sPXWindowRenderer* renderer);
// Copies rect of the frame (null: all of it), clipped to the frame, into the texture and shows
// the texture unscaled at the window's top-left corner. False while the renderer is lost.
bool PXPresentWindowRenderer(sPXWindowRenderer* renderer, const sPXRect* rect);
// The window system reset the renderer's targets or device since it was made or last restored:
// its texture is gone.
bool PXIsWindowRendererLost(const sPXWindowRenderer* renderer);
// Makes the texture again from the frame; false when it cannot, the renderer staying lost.
bool PXRestoreWindowRenderer(sPXWindowRenderer* renderer);
