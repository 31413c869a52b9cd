#pragma once

#include "platform/PXPlatformDisplay.h"
#include "util/PXTypes.h"

#include <vector>

// The display mode the game starts in: a size and colour depth, full screen or as a window on
// the desktop.
struct sVYRDisplayMode
{
    Uint32 width = 0;
    Uint32 height = 0;
    // Bits per pixel; 0 takes the desktop's.
    Uint32 depth = 0;
    bool windowed = false;

    bool operator==(const sVYRDisplayMode&) const = default;
};

enum class eVYRDisplayModeOutcome
{
    // The display offers the mode asked for.
    kAsAsked,
    // A sound mode that this display does not offer (another display, a size it does not list).
    kUnavailable,
    // A mode no display offers: no size, a negative or an absurd one, or a colour depth the
    // display lacks.
    kInvalid,
};

struct sVYRDisplayModeChoice
{
    sVYRDisplayMode mode;
    eVYRDisplayModeOutcome outcome = eVYRDisplayModeOutcome::kAsAsked;
};

// The largest side a mode may have; 16384 is the largest viewport OpenGL drivers offer.
constexpr Uint32 kVYRLargestDisplaySide = 16384;

// Chooses the mode to start in from the one asked for and what the display offers: every size
// the display lists at the desktop's depth full screen, and as a window up to the desktop's
// size. A mode that cannot be had gives way to the largest window that fits (below the
// desktop's size unless a window was asked for), or to the desktop's own size full screen when
// no window does; a depth other than the desktop's gives way to the desktop's.
sVYRDisplayModeChoice VYRChooseDisplayMode(const sVYRDisplayMode& wanted,
                                           const sPXDisplaySettings& desktop,
                                           const std::vector<sPXDisplaySettings>& listed);

// What the display offers now, through the display layer; false without a display.
bool VYRReadDisplayModes(sPXDisplaySettings& desktop, std::vector<sPXDisplaySettings>& listed);
