/*
 * Copies the driver's 32-bit frame to a window surface, converting pixels to the surface's depth
 * and, where tile numbers fit in bytes, sending just the 16 by 16 tiles that changed. _Present
 * compares tileWords with the words kept from the last pass, turns the differences into dirtyRuns,
 * copies those runs under the presenter's lock and then passes them to ShowFrame. UsePresenter
 * must come first, since it sets the presenter and sizes the kept words. _ProbeSurfaceFormat sets
 * output565, which the 16-bit conversion depends on.
 */
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/KWSoftPresentation.h"
#include "gfx/soft/cIKWSoftPresenter.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "platform/PXPlatformWindow.h"

#include <algorithm>
#include <cstring>

namespace
{

// Added to each byte before it is cut to 5 or 6 bits, by row and column modulo 4.
constexpr Uint8 kSWPresentDither[4][4] = {{0, 4, 1, 5}, {6, 2, 7, 3}, {1, 5, 0, 4}, {7, 3, 6, 2}};

// Holds a plain reference, so the driver must outlive this object.
class SWDriverPresentation : public cKWSoftPresentation
{
public:
    explicit SWDriverPresentation(cKWGDriverSoftware& driver) : mDriver(driver) {}

    // The driver window's procedure reopens presentation when the timer runs out.
    void StartRetryTimer() override
    {
        PXSetWindowTimer(window, kKWSoftRetryTimerID, kKWSoftRetryTimerMilliseconds);
    }
    void ResetFrame() override
    {
        mDriver.FreeFrame();
        mDriver.SetupFrame();
    }

private:
    cKWGDriverSoftware& mDriver;
};

// x and y are positions in the whole frame, with both pointers at column 0, so the dither pattern
// lines up between separately copied tiles. Depths other than 16, 24 and 32 write nothing.
void SWPresentConvertRow(const Uint32* source, Uint8* destination, Sint32 x, Sint32 y, Sint32 count,
                         Uint32 bitsPerPixel, bool is565)
{
    switch (bitsPerPixel)
    {
        case 32:
            std::memcpy(destination + 4 * std::size_t(x), source + x, std::size_t(count) * 4);
            break;
        case 24:
            for (Sint32 i = x; i < x + count; ++i)
            {
                destination[3 * i] = Uint8(source[i]);
                destination[3 * i + 1] = Uint8(source[i] >> 8);
                destination[3 * i + 2] = Uint8(source[i] >> 16);
            }
            break;
        case 16:
            for (Sint32 i = x; i < x + count; ++i)
            {
                const Uint32 d = kSWPresentDither[y & 3][i & 3];
                // The clamp keeps a bright value inside its own field: 252 + 7 is 259, and 259 >>
                // 3 is 32, which would spill into the neighbouring colour. Clamped to 255 it gives
                // 31.
                const Uint32 b = std::min<Uint32>((source[i] & 0xFF) + d, 255);
                const Uint32 g = std::min<Uint32>(((source[i] >> 8) & 0xFF) + d, 255);
                const Uint32 r = std::min<Uint32>(((source[i] >> 16) & 0xFF) + d, 255);
                const Uint16 packed = is565 ? Uint16((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
                                            : Uint16((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
                std::memcpy(destination + 2 * std::size_t(i), &packed, 2);
            }
            break;
        default:
            break;
    }
}

} // namespace

cKWSoftPresentation* cKWGDriverSoftware::_NewPresentation(cKWGDriverSoftware& driver)
{
    return new SWDriverPresentation(driver);
}

void cKWGDriverSoftware::UsePresenter(cIKWSoftPresenter* presenter)
{
    presentation->presenter = cKWRefPtr<cIKWSoftPresenter>(presenter);
    _ResizePresentedTiles();
}

// Without a created presenter or a lock, output565 stays false and 16-bit rows are packed with
// five green bits. The mask 0x07e0 covers six bits, 5 to 10.
void cKWGDriverSoftware::_ProbeSurfaceFormat()
{
    output565 = false;
    cIKWSoftPresenter* presenter = presentation->presenter;
    KWSoftSurfaceLock lock;
    if (presenter && presenter->IsCreated() && presenter->Lock(&lock))
    {
        output565 = lock.greenMask == 0x07e0;
        presenter->Unlock();
    }
}

// Zeroed words match no tile in _BuildDirtyRuns, so the next pass sends the whole frame. Both
// lists share one index, so this must run again when tileWords changes size.
void cKWGDriverSoftware::_ResizePresentedTiles()
{
    cIKWSoftPresenter* presenter = presentation->presenter;
    presentation->presentedTileWords.assign(presenter ? presenter->GetBufferCount() : 0,
                                            std::vector<Uint32>(tileWords.size(), 0));
}

// Each row is stored as its number, pairs of start and exclusive end columns, then 0xff. Row 2
// with tiles 1, 2 and 5 changed gives 2, 1, 3, 5, 6, 0xff. Tile counts must stay below 255, or an
// end column could read as the end mark. A tile whose word is 0 always counts as changed.
void cKWGDriverSoftware::_BuildDirtyRuns()
{
    dirtyRuns.clear();
    std::vector<Uint32>* presented =
        presentation->presentedTileWords.empty() ? nullptr : &presentation->presentedTileWords[0];
    for (Uint32 row = 0; row < tileRows; ++row)
    {
        dirtyRuns.push_back(static_cast<Uint8>(row));
        Sint32 open = -1;
        for (Uint32 column = 0; column < tilesPerRow; ++column)
        {
            const std::size_t i = std::size_t(row) * tilesPerRow + column;
            const Uint32 word = tileWords[i];
            const bool unchanged = word != 0 && presented && (*presented)[i] == word;
            if (unchanged)
            {
                if (open >= 0)
                {
                    dirtyRuns.push_back(static_cast<Uint8>(open));
                    dirtyRuns.push_back(static_cast<Uint8>(column));
                    open = -1;
                }
                continue;
            }
            if (presented)
                (*presented)[i] = word;
            if (open < 0)
                open = static_cast<Sint32>(column);
        }
        // A run that reaches the right edge has no unchanged tile after it to close it.
        if (open >= 0)
        {
            dirtyRuns.push_back(static_cast<Uint8>(open));
            dirtyRuns.push_back(static_cast<Uint8>(tilesPerRow));
        }
        dirtyRuns.push_back(0xff);
    }
}

void cKWGDriverSoftware::_Present()
{
    cIKWSoftPresenter* presenter = presentation->presenter;
    if (!presenter || !presenter->IsCreated() || !colourBase)
        return;
    // The run list holds tile numbers in bytes.
    const bool runsFit = tilesPerRow < 255 && tileRows < 255;
    if (runsFit)
        _BuildDirtyRuns();
    KWSoftSurfaceLock lock;
    if (!presenter->Lock(&lock))
        KWSoftHandlePresentFailure(*presentation);
    else
    {
        const Sint32 w = static_cast<Sint32>(frameWidth), h = static_cast<Sint32>(frameHeight);
        auto copy = [&](Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
        {
            // The last tile can overhang the frame: a run ending at tile 7 gives 112, which is cut
            // to 100 in a frame 100 wide.
            right = std::min({right, w, static_cast<Sint32>(lock.width)});
            bottom = std::min({bottom, h, static_cast<Sint32>(lock.height)});
            for (Sint32 y = top; y < bottom; ++y)
                SWPresentConvertRow(
                    reinterpret_cast<const Uint32*>(colourBase + std::size_t(colourPitch) * y),
                    lock.bits + std::ptrdiff_t(lock.pitch) * y, left, y, right - left,
                    lock.bitsPerPixel, output565);
        };
        if (!runsFit)
            copy(0, 0, w, h);
        else
            for (std::size_t i = 0; i < dirtyRuns.size();)
            {
                const Sint32 row = dirtyRuns[i++];
                while (i < dirtyRuns.size() && dirtyRuns[i] != 0xff)
                {
                    copy(16 * dirtyRuns[i], 16 * row, 16 * dirtyRuns[i + 1], 16 * row + 16);
                    i += 2;
                }
                ++i;
            }
        presenter->Unlock();
    }
    ShowFrame(0, 0, static_cast<Sint32>(frameWidth), static_cast<Sint32>(frameHeight), runsFit);
}

void cKWGDriverSoftware::ShowFrame(Sint32 x, Sint32 y, Sint32 width, Sint32 height, bool useRuns)
{
    // When _Present skips the rebuild, dirtyRuns may still describe an earlier frame, so null is
    // passed instead.
    KWSoftPresentChanged(*presentation, x, y, width, height, useRuns ? &dirtyRuns : nullptr,
                         static_cast<Sint32>(frameWidth), static_cast<Sint32>(frameHeight));
}
