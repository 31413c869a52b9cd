/*
 * Keeps a frame on screen through a presenter that may fail or be replaced. Opening and recreating
 * both make the surfaces through one helper and fall back to the GDI presenter; showing a frame
 * sends either one rectangle or the changed tile runs, and a failed Present leads to a restore or
 * to the retry timer. The cKWSoftPresentation passed in carries all the state between calls.
 */
#include "gfx/soft/KWSoftPresentation.h"

#include "gfx/soft/cIKWSoftPresenter.h"
#include "gfx/soft/cKWSoftPresenterGDI.h"
#include "platform/PXPlatformWindow.h"

#include <algorithm>
#include <cstdint>

namespace
{

Uint32 KWSoftCreateSurfaces(cKWSoftPresentation& state)
{
    // Asked for on each creation, because a replacement presenter is a new object that has not
    // been told yet.
    if (!state.flipping)
        state.presenter->DisableFlipping();
    return state.presenter->Create(state.window, state.width, state.height, state.bitsPerPixel,
                                   state.fullScreen);
}

// The window-surface presenter serves every desktop: it replaces one that cannot.
bool KWSoftReplaceByGDI(cKWSoftPresentation& state)
{
    // The old presenter is shut down before the assignment drops this reference to it.
    state.presenter->Shutdown();
    state.presenter = cKWRefPtr<cIKWSoftPresenter>(new cKWSoftPresenterGDI);
    return state.presenter->Init();
}

} // namespace

sPXRect KWSoftPresenterRect(Sint32 x, Sint32 y, Sint32 width, Sint32 height)
{
    // The sum is taken in 64 bits and then clamped: x = 2147483600 with width 100 gives a right
    // edge of 2147483647 instead of wrapping negative.
    const auto edge = [](Sint64 v)
    { return static_cast<Sint32>(std::clamp<Sint64>(v, INT32_MIN, INT32_MAX)); };
    return sPXRect{x, y, edge(Sint64(x) + width), edge(Sint64(y) + height)};
}

bool KWSoftOpenPresenter(cKWSoftPresentation& state)
{
    if (!state.presenter || !state.presenter->Init())
        return false;
    if (KWSoftCreateSurfaces(state) == kKWSoftPresenterCreated)
        return true;
    // Here a try-later result also brings in the replacement, whereas KWSoftRecreatePresenter
    // waits on the timer for it.
    return KWSoftReplaceByGDI(state) && KWSoftCreateSurfaces(state) == kKWSoftPresenterCreated;
}

bool KWSoftRecreatePresenter(cKWSoftPresentation& state)
{
    if (!state.presenter)
        return false;
    Uint32 result = KWSoftCreateSurfaces(state);
    // A result the presenters do not name cannot serve either.
    if (result >= kKWSoftPresenterCannotServe)
    {
        if (!KWSoftReplaceByGDI(state))
            return false;
        result = KWSoftCreateSurfaces(state);
    }
    if (result == kKWSoftPresenterTryLater)
        state.StartRetryTimer();
    else if (result == kKWSoftPresenterCreated)
        state.ResetFrame();
    return result == kKWSoftPresenterCreated;
}

void KWSoftHandlePresentFailure(cKWSoftPresentation& state)
{
    if (!state.presenter->Restore())
    {
        state.presenter->Destroy();
        state.StartRetryTimer();
    }
    // The vectors keep their sizes; only their words become 0.
    for (std::vector<Uint32>& words : state.presentedTileWords)
        std::fill(words.begin(), words.end(), 0);
}

void KWSoftPresentChanged(cKWSoftPresentation& state, Sint32 x, Sint32 y, Sint32 width,
                          Sint32 height, const std::vector<Uint8>* runs, Sint32 frameWidth,
                          Sint32 frameHeight)
{
    if (width == 0 || height == 0 || !state.presenter || !state.presenter->IsCreated())
        return;
    const bool flipping = state.presenter->IsFlipping();
    if (!runs || flipping)
    {
        if (!state.presenter->Present(x, y, width, height))
            KWSoftHandlePresentFailure(state);
    }
    else
    {
        std::size_t i = 0;
        while (i < runs->size())
        {
            const Sint32 row = (*runs)[i++];
            while (i + 1 < runs->size() && (*runs)[i] != 0xff)
            {
                // The bytes 2, 1, 4, 0xff mean row 2, tiles 1 to 3: x from 16 to 64 and y from 32
                // to 48. A pair cannot start with tile 255, since that byte ends the row.
                const Sint32 first = (*runs)[i], end = (*runs)[i + 1];
                i += 2;
                const Sint32 left = 16 * first, top = 16 * row;
                const Sint32 right = std::min(16 * end, frameWidth);
                const Sint32 bottom = std::min(top + 16, frameHeight);
                if (!state.presenter->Present(left, top, right - left, bottom - top))
                {
                    // A failure ends this row; the next row is still shown.
                    KWSoftHandlePresentFailure(state);
                    while (i < runs->size() && (*runs)[i] != 0xff)
                        ++i;
                }
            }
            ++i;
        }
    }
    if (flipping)
    {
        // The front entry moves behind the other buffers' entries, so the list turns in step with
        // the flips. Taking the smaller count keeps the rotation inside the vector.
        const std::size_t count = std::min<std::size_t>(state.presenter->GetBufferCount(),
                                                        state.presentedTileWords.size());
        if (count > 1)
            std::rotate(state.presentedTileWords.begin(), state.presentedTileWords.begin() + 1,
                        state.presentedTileWords.begin() + static_cast<std::ptrdiff_t>(count));
    }
}
