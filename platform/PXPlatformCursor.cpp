/*
 * Reads and changes the mouse pointer through SDL, and holds the wheel setting in an atomic. The
 * calls that query, show or build a pointer start the video layer first and give up when it will
 * not start; the standard-cursor lookup only checks that SDL video is already running. An
 * sPXCursor pointer is an SDL_Cursor pointer under another type, cast on the way in and out.
 * Standard cursors live in a mutex-guarded table that the lookup fills and PXDestroyCursor
 * consults.
 */
#include "platform/PXPlatformCursor.h"

#include "platform/PXPlatformVideo.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

namespace
{

std::atomic<std::uint32_t> gWheelScrollLines{3};

constexpr std::uint32_t kStandardCursorCount = 18;

// The window system has no up arrow and no help cursor: both show the arrow.
constexpr int kNoStandardCursor = -1;
// Indexed by cursor id, so the order matters: entry 3 is the text beam. An entry left off the end
// would become 0, which SDL reads as the arrow, not as kNoStandardCursor.
constexpr int kStandardCursorKinds[kStandardCursorCount] = {
    kNoStandardCursor,          SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_CROSSHAIR,
    SDL_SYSTEM_CURSOR_IBEAM,    kNoStandardCursor,          SDL_SYSTEM_CURSOR_NO,
    SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
    SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_ARROW,
    kNoStandardCursor,          kNoStandardCursor,          kNoStandardCursor,
    SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_WAITARROW,
};

std::mutex gStandardCursorLock;
SDL_Cursor* gStandardCursors[kStandardCursorCount] = {};

bool IsStandardCursor(const SDL_Cursor* cursor)
{
    const std::lock_guard<std::mutex> hold(gStandardCursorLock);
    for (const SDL_Cursor* standard : gStandardCursors)
        if (standard && standard == cursor)
            return true;
    return false;
}

} // namespace

bool PXGetCursorScreenPosition(std::int32_t& x, std::int32_t& y)
{
    // x and y keep their old values when this fails.
    if (!PXPlatformStartVideo())
        return false;
    int left = 0;
    int top = 0;
    SDL_GetGlobalMouseState(&left, &top);
    x = left;
    y = top;
    return true;
}

void PXShowSystemCursor(bool show)
{
    if (PXPlatformStartVideo())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool PXIsSystemCursorShown()
{
    // SDL_QUERY reads the state without changing it.
    return PXPlatformStartVideo() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

std::uint32_t PXGetWheelScrollLines()
{
    return gWheelScrollLines.load();
}

void PXSetWheelScrollLines(std::uint32_t lines)
{
    gWheelScrollLines.store(lines);
}

sPXCursor* PXGetStandardCursor(std::uint32_t id)
{
    // The range test must come first, since the next test uses id as an index.
    if (id >= kStandardCursorCount || kStandardCursorKinds[id] == kNoStandardCursor ||
        SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    const std::lock_guard<std::mutex> hold(gStandardCursorLock);
    // The reference writes a new cursor straight back into the table. If SDL makes none, the slot
    // stays null and the next call tries again.
    SDL_Cursor*& cursor = gStandardCursors[id];
    if (!cursor)
        cursor = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(kStandardCursorKinds[id]));
    return reinterpret_cast<sPXCursor*>(cursor);
}

void PXConvertCursorPlanes(const std::uint8_t (&andPlane)[128], const std::uint8_t (&xorPlane)[128],
                           std::uint8_t (&data)[128], std::uint8_t (&mask)[128])
{
    // The window system draws data 1 with mask 1 black, data 0 with mask 1 white, data 0 with
    // mask 0 transparent and data 1 with mask 0 inverted.
    for (int i = 0; i < 128; ++i)
    {
        // Each bit is one pixel, so a byte converts eight at once. AND bits 1100 with XOR bits
        // 1010 give mask 0011 and data 1001: from the left inverted, transparent, white, black.
        const std::uint8_t transparent = andPlane[i], white = xorPlane[i];
        mask[i] = static_cast<std::uint8_t>(~transparent);
        data[i] = static_cast<std::uint8_t>((~transparent & ~white) | (transparent & white));
    }
}

sPXCursor* PXCreateCursorFromPlanes(const std::uint8_t (&andPlane)[128],
                                    const std::uint8_t (&xorPlane)[128], int hotX, int hotY)
{
    if (!PXPlatformStartVideo())
        return nullptr;
    std::uint8_t data[128], mask[128];
    PXConvertCursorPlanes(andPlane, xorPlane, data, mask);
    return reinterpret_cast<sPXCursor*>(SDL_CreateCursor(data, mask, 32, 32, hotX, hotY));
}

void PXDestroyCursor(sPXCursor* cursor)
{
    auto* sdlCursor = reinterpret_cast<SDL_Cursor*>(cursor);
    // Freeing a standard cursor would leave a dangling pointer in the table, which later lookups
    // would hand out again.
    if (sdlCursor && !IsStandardCursor(sdlCursor))
        SDL_FreeCursor(sdlCursor);
}

void PXSetCursor(sPXCursor* cursor)
{
    if (cursor)
        SDL_SetCursor(reinterpret_cast<SDL_Cursor*>(cursor));
}
