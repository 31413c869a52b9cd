/*
 * Puts pixels from memory onto a window by two paths and reads them back. PXPresentToWindowSurface
 * converts a caller's buffer straight into SDL's window surface. An sPXWindowRenderer keeps a
 * frame of its own in memory, which the caller fills and PXPresentWindowRenderer uploads to a
 * texture and shows. Living renderers stand in gPXWindowRenderers: an event watch walks it to mark
 * them lost after a reset, and PXReadWindowPixels searches it to choose where to read. A lost
 * renderer refuses to present or read until PXRestoreWindowRenderer has rebuilt it from its frame.
 */
#include "platform/PXPlatformWindowSurface.h"

#include "platform/PXPlatformVideo.h"
#include "platform/PXPlatformWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <vector>

// The window is borrowed; renderer and texture are owned, and between calls they are either both
// set or both null. frame.bits points into memory, so memory must not be resized while the frame
// is in use.
struct sPXWindowRenderer
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    bool vsync = false;
    bool accelerated = false;
    // Set by the event watch, cleared only by a successful restore.
    bool lost = false;
    std::vector<std::uint8_t> memory;
    sPXPixelBuffer frame;
};

namespace
{

std::vector<sPXWindowRenderer*> gPXWindowRenderers;

// Resets come as events to whoever pumps; the watch sees them as they are queued.
int _PXWatchRendererResets(void*, SDL_Event* event)
{
    // Either reset marks every renderer, whichever one it came from; a needless rebuild costs only
    // time, as the frame in memory survives.
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET)
        for (sPXWindowRenderer* renderer : gPXWindowRenderers)
            renderer->lost = true;
    return 0;
}

// rect clipped to width x height; false when nothing is left.
bool _PXClip(const sPXRect& rect, std::uint32_t width, std::uint32_t height, SDL_Rect& out)
{
    // 64-bit values let signed edges meet unsigned sizes without wrapping. In 640 x 480, the rect
    // (-5, 10)-(700, 20) becomes x 0, y 10, 640 wide, 10 high.
    const std::int64_t left = std::max<std::int64_t>(rect.left, 0);
    const std::int64_t top = std::max<std::int64_t>(rect.top, 0);
    const std::int64_t right = std::min<std::int64_t>(rect.right, width);
    const std::int64_t bottom = std::min<std::int64_t>(rect.bottom, height);
    if (right <= left || bottom <= top)
        return false;
    out = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
           static_cast<int>(bottom - top)};
    return true;
}

// rect must lie inside width x height: a read gives exactly the words asked for.
bool _PXInside(const sPXRect& rect, int width, int height)
{
    // Empty rects are refused too. With left and top at least 0, the callers' right - left cannot
    // overflow.
    return rect.left >= 0 && rect.top >= 0 && rect.right > rect.left && rect.bottom > rect.top &&
           rect.right <= width && rect.bottom <= height;
}

// Needs format, frame and memory filled in. The whole frame is uploaded at once, so the texture
// matches memory from the start, also after a restore. On failure nothing stays allocated and both
// pointers are null, so the caller may simply delete r or try again later.
bool _PXMakeTexture(sPXWindowRenderer& r)
{
    const Uint32 flags = r.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    r.renderer = SDL_CreateRenderer(r.window, -1, flags);
    if (!r.renderer)
        return false;
    SDL_RendererInfo info;
    r.accelerated =
        SDL_GetRendererInfo(r.renderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED);
    r.texture =
        SDL_CreateTexture(r.renderer, r.format, SDL_TEXTUREACCESS_STREAMING,
                          static_cast<int>(r.frame.width), static_cast<int>(r.frame.height));
    if (r.texture && SDL_UpdateTexture(r.texture, nullptr, r.memory.data(), r.frame.pitch) == 0)
        return true;
    if (r.texture)
        SDL_DestroyTexture(r.texture);
    SDL_DestroyRenderer(r.renderer);
    r.texture = nullptr;
    r.renderer = nullptr;
    return false;
}

void _PXDropTexture(sPXWindowRenderer& r)
{
    // The texture goes first: destroying the renderer frees its textures as well, and the pointer
    // would then dangle.
    if (r.texture)
        SDL_DestroyTexture(r.texture);
    if (r.renderer)
        SDL_DestroyRenderer(r.renderer);
    r.texture = nullptr;
    r.renderer = nullptr;
}

bool _PXDrawTexture(sPXWindowRenderer& r)
{
    // Drawn at the window's origin without scaling, into the back buffer; nothing shows until
    // SDL_RenderPresent.
    const SDL_Rect whole = {0, 0, static_cast<int>(r.frame.width),
                            static_cast<int>(r.frame.height)};
    return SDL_RenderCopy(r.renderer, r.texture, nullptr, &whole) == 0;
}

// out takes (right - left) * (bottom - top) ARGB words, rows packed without padding.
bool _PXReadSurface(SDL_Window* native, const sPXRect& rect, std::uint32_t* out)
{
    SDL_Surface* surface = SDL_GetWindowSurface(native);
    if (!surface || !_PXInside(rect, surface->w, surface->h))
        return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    const int width = rect.right - rect.left;
    const auto* from = static_cast<const std::uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(surface->pitch) * rect.top +
                       static_cast<std::size_t>(surface->format->BytesPerPixel) * rect.left;
    const bool read =
        SDL_ConvertPixels(width, rect.bottom - rect.top, surface->format->format, from,
                          surface->pitch, SDL_PIXELFORMAT_ARGB8888, out, width * 4) == 0;
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    return read;
}

// Reads what the texture holds, so changes to the frame not yet presented are missing. The texture
// is drawn again first because the back buffer is undefined after a present; the window itself
// does not change.
bool _PXReadRenderer(sPXWindowRenderer* renderer, const sPXRect& rect, std::uint32_t* out)
{
    if (renderer->lost || !renderer->texture ||
        !_PXInside(rect, static_cast<int>(renderer->frame.width),
                   static_cast<int>(renderer->frame.height)) ||
        !_PXDrawTexture(*renderer))
        return false;
    const SDL_Rect area = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    return SDL_RenderReadPixels(renderer->renderer, &area, SDL_PIXELFORMAT_ARGB8888, out,
                                area.w * 4) == 0;
}

} // namespace

// A pixel at x, y of the source lands at x, y of the client area, unscaled. A rect with nothing
// left after clipping counts as success.
bool PXPresentToWindowSurface(sPXWindow* window, const sPXPixelBuffer& source, const sPXRect& rect)
{
    SDL_Window* native = PXPlatformNativeWindow(window);
    if (!native || !source.bits)
        return false;
    // The window's frame stays in memory of the window system's own, so that a renderer can
    // still be made on the window later.
    static const bool ownFrame = SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    (void)ownFrame;
    const Uint32 format =
        SDL_MasksToPixelFormatEnum(static_cast<int>(source.bitsPerPixel), source.redMask,
                                   source.greenMask, source.blueMask, source.alphaMask);
    SDL_Surface* surface = SDL_GetWindowSurface(native);
    if (format == SDL_PIXELFORMAT_UNKNOWN || !surface)
        return false;
    SDL_Rect area;
    if (!_PXClip(rect, source.width, source.height, area))
        return true;
    // The part inside the source is clipped again to the surface, which may be smaller: 640 x 480
    // pixels on a 320 x 240 window leave 320 x 240.
    const sPXRect inSource = {area.x, area.y, area.x + area.w, area.y + area.h};
    if (!_PXClip(inSource, static_cast<std::uint32_t>(surface->w),
                 static_cast<std::uint32_t>(surface->h), area))
        return true;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    const std::size_t sourceBytes = source.bitsPerPixel / 8;
    const std::size_t targetBytes = surface->format->BytesPerPixel;
    bool converted = true;
    // Row by row, as the source may run bottom-up.
    for (int y = area.y; y < area.y + area.h && converted; ++y)
    {
        // The signed pitch lets rows run backwards in memory: bits is the top row, and with a
        // pitch of -2560 row 2 starts 5120 bytes before it.
        const std::uint8_t* from = source.bits + static_cast<std::ptrdiff_t>(source.pitch) * y +
                                   sourceBytes * static_cast<std::size_t>(area.x);
        auto* to = static_cast<std::uint8_t*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(surface->pitch) * y +
                   targetBytes * static_cast<std::size_t>(area.x);
        converted =
            SDL_ConvertPixels(area.w, 1, format, from, static_cast<int>(sourceBytes) * area.w,
                              surface->format->format, to, surface->pitch) == 0;
    }
    // Reached after a failed row as well, so the surface never stays locked; the window is updated
    // only when all rows were converted.
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    return converted && SDL_UpdateWindowSurfaceRects(native, &area, 1) == 0;
}

sPXWindowRenderer* PXCreateWindowRenderer(sPXWindow* window, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t bitsPerPixel,
                                          bool vsync)
{
    SDL_Window* native = PXPlatformNativeWindow(window);
    // The limit keeps a row at 65536 bytes or less, well inside the 32-bit pitch.
    if (!native || width == 0 || height == 0 || width > 16384 || height > 16384)
        return nullptr;
    auto* r = new sPXWindowRenderer;
    r->window = native;
    r->vsync = vsync;
    // Any depth other than 16 or 24 gets 32-bit words, so callers must go by the frame's own masks
    // and bitsPerPixel.
    r->format = bitsPerPixel == 16   ? SDL_PIXELFORMAT_RGB565
                : bitsPerPixel == 24 ? SDL_PIXELFORMAT_BGR24
                                     : SDL_PIXELFORMAT_RGB888;
    int depth = 0;
    SDL_PixelFormatEnumToMasks(r->format, &depth, &r->frame.redMask, &r->frame.greenMask,
                               &r->frame.blueMask, &r->frame.alphaMask);
    // Words of 8-bit channels count as 32 bits.
    r->frame.bitsPerPixel = static_cast<std::uint32_t>(SDL_BYTESPERPIXEL(r->format)) * 8;
    r->frame.width = width;
    r->frame.height = height;
    // Rows start on 4-byte boundaries, as the renderer's uploads expect.
    r->frame.pitch = static_cast<std::int32_t>((width * SDL_BYTESPERPIXEL(r->format) + 3) & ~3u);
    // Sized by the pitch, not the width: 5 pixels of 24 bits take 15 bytes, padded to 16, so 3
    // rows need 48. The zeros make the first picture black.
    r->memory.assign(static_cast<std::size_t>(r->frame.pitch) * height, 0);
    r->frame.bits = r->memory.data();
    if (!_PXMakeTexture(*r))
    {
        delete r;
        return nullptr;
    }
    // One watch serves all renderers: the first adds it, the last to be destroyed removes it.
    if (gPXWindowRenderers.empty())
        SDL_AddEventWatch(_PXWatchRendererResets, nullptr);
    gPXWindowRenderers.push_back(r);
    return r;
}

void PXDestroyWindowRenderer(sPXWindowRenderer* renderer)
{
    if (!renderer)
        return;
    // Taken off the list before it is freed, so that neither the watch nor PXReadWindowPixels can
    // reach a dead renderer.
    gPXWindowRenderers.erase(
        std::remove(gPXWindowRenderers.begin(), gPXWindowRenderers.end(), renderer),
        gPXWindowRenderers.end());
    if (gPXWindowRenderers.empty())
        SDL_DelEventWatch(_PXWatchRendererResets, nullptr);
    _PXDropTexture(*renderer);
    delete renderer;
}

bool PXIsWindowRendererAccelerated(const sPXWindowRenderer* renderer)
{
    return renderer->accelerated;
}

// The caller draws through the frame's bits. They keep their address through a restore and are
// valid until the renderer is destroyed.
const sPXPixelBuffer& PXGetWindowRendererFrame(const sPXWindowRenderer* renderer)
{
    return renderer->frame;
}

// Uploads only rect, or the whole frame when rect is null; changes outside it stay unseen until a
// later present covers them. False means nothing was shown or a reset came in meanwhile.
bool PXPresentWindowRenderer(sPXWindowRenderer* renderer, const sPXRect* rect)
{
    if (renderer->lost || !renderer->texture)
        return false;
    const sPXPixelBuffer& frame = renderer->frame;
    SDL_Rect area = {0, 0, static_cast<int>(frame.width), static_cast<int>(frame.height)};
    if (rect && !_PXClip(*rect, frame.width, frame.height, area))
        return true;
    // First byte of the area: with 32-bit pixels and a pitch of 2560, x 10, y 2 lies at 5120 + 40
    // = 5160.
    const std::uint8_t* from = frame.bits + static_cast<std::ptrdiff_t>(frame.pitch) * area.y +
                               static_cast<std::size_t>(SDL_BYTESPERPIXEL(renderer->format)) *
                                   static_cast<std::size_t>(area.x);
    // The texture holds what the window shows, so the whole of it is drawn each time: the
    // window's back buffer is undefined after a present.
    if (SDL_UpdateTexture(renderer->texture, &area, from, frame.pitch) != 0 ||
        !_PXDrawTexture(*renderer))
        return false;
    SDL_RenderPresent(renderer->renderer);
    return !renderer->lost;
}

bool PXIsWindowRendererLost(const sPXWindowRenderer* renderer)
{
    return renderer->lost;
}

bool PXRestoreWindowRenderer(sPXWindowRenderer* renderer)
{
    if (!renderer->lost && renderer->texture)
        return true;
    // The old renderer must go before a new one is made, as SDL allows one per window. If making
    // it fails, lost stays set and a later call tries again. The restored picture shows at the
    // next present.
    _PXDropTexture(*renderer);
    if (!_PXMakeTexture(*renderer))
        return false;
    renderer->lost = false;
    return true;
}

bool PXReadWindowPixels(sPXWindow* window, const sPXRect& rect, std::uint32_t* out)
{
    SDL_Window* native = PXPlatformNativeWindow(window);
    if (!native)
        return false;
    // A window with a renderer is read through it alone; when that fails there is no falling back
    // to the surface, which does not hold the renderer's picture.
    for (sPXWindowRenderer* renderer : gPXWindowRenderers)
        if (renderer->window == native)
            return _PXReadRenderer(renderer, rect, out);
    return _PXReadSurface(native, rect, out);
}
