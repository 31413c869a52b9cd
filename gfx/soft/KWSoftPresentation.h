#pragma once

#include "gfx/soft/cIKWSoftPresenter.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <vector>

struct sPXWindow;

// One-shot timer that retries making the surfaces, started on the driver's window.
constexpr Uint32 kKWSoftRetryTimerID = 14758;
constexpr Uint32 kKWSoftRetryTimerMilliseconds = 1000;

// What the software driver keeps for showing its frames: the current presenter, the mode it
// asks for and, per presenter buffer, the tile words of the tiles as last presented.
class cKWSoftPresentation
{
public:
    virtual ~cKWSoftPresentation() = default;

    // Starts the driver window's retry timer.
    virtual void StartRetryTimer() = 0;
    // The surfaces are new: the frame is set up for them again.
    virtual void ResetFrame() = 0;

    cKWRefPtr<cIKWSoftPresenter> presenter;
    bool flipping = true;
    sPXWindow* window = nullptr;
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 bitsPerPixel = 0;
    bool fullScreen = false;
    std::vector<std::vector<Uint32>> presentedTileWords;
};

// Opens the current presenter for the mode; when it cannot, a new window-surface presenter
// takes its place once. False when that fails too.
bool KWSoftOpenPresenter(cKWSoftPresentation& state);
// Makes the surfaces again after a resize or on the retry timer; true when they were made.
bool KWSoftRecreatePresenter(cKWSoftPresentation& state);
// After a failed Present: surfaces that cannot be restored are released and retried on the
// timer; every buffer's presented tiles are forgotten.
void KWSoftHandlePresentFailure(cKWSoftPresentation& state);
// Shows (x, y, width, height), or with runs the runs of changed tiles, 16 x 16 pixels each,
// clipped to frameWidth x frameHeight. runs: per tile row its index, then (first, end) tile
// pairs, then 0xff.
void KWSoftPresentChanged(cKWSoftPresentation& state, Sint32 x, Sint32 y, Sint32 width,
                          Sint32 height, const std::vector<Uint8>* runs, Sint32 frameWidth,
                          Sint32 frameHeight);
