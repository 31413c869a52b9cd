#include "app/VYRDisplayModeChoice.h"

#include <algorithm>

namespace
{

bool _ModeIsListed(const std::vector<sPXDisplaySettings>& listed, Uint32 depth, Uint32 width,
                   Uint32 height)
{
    return std::any_of(listed.begin(), listed.end(),
                       [&](const sPXDisplaySettings& s) {
                           return s.bitsPerPixel == depth && s.width == width && s.height == height;
                       });
}

// A window asked for fits up to the desktop's size, as the graphics system takes one (a
// desktop without window frames has room for it); one the game picks in its place leaves room
// for the frame, below the desktop's size both ways.
bool _ModeFitsAsWindow(const sPXDisplaySettings& desktop, Uint32 width, Uint32 height, bool asked)
{
    return asked ? width <= desktop.width && height <= desktop.height
                 : width < desktop.width && height < desktop.height;
}

bool _ModeSizeIsSane(Uint32 width, Uint32 height)
{
    return width > 0 && height > 0 && width <= kVYRLargestDisplaySide &&
           height <= kVYRLargestDisplaySide;
}

} // namespace

sVYRDisplayModeChoice VYRChooseDisplayMode(const sVYRDisplayMode& wanted,
                                           const sPXDisplaySettings& desktop,
                                           const std::vector<sPXDisplaySettings>& listed)
{
    sVYRDisplayModeChoice choice;
    choice.mode = wanted;
    const Uint32 depth = desktop.bitsPerPixel;
    if (wanted.depth != 0 && wanted.depth != depth)
        choice.outcome = eVYRDisplayModeOutcome::kInvalid;
    choice.mode.depth = depth;
    if (!_ModeSizeIsSane(wanted.width, wanted.height))
        choice.outcome = eVYRDisplayModeOutcome::kInvalid;
    else if (_ModeIsListed(listed, depth, wanted.width, wanted.height) &&
             (!wanted.windowed || _ModeFitsAsWindow(desktop, wanted.width, wanted.height, true)))
        return choice;
    else if (choice.outcome == eVYRDisplayModeOutcome::kAsAsked)
        choice.outcome = eVYRDisplayModeOutcome::kUnavailable;

    // The largest window that fits, of the desktop's size only when a window was asked for; of
    // two of a size, the wider.
    const sPXDisplaySettings* best = nullptr;
    for (const sPXDisplaySettings& s : listed)
    {
        if (s.bitsPerPixel != depth || !_ModeSizeIsSane(s.width, s.height) ||
            !_ModeFitsAsWindow(desktop, s.width, s.height, wanted.windowed))
            continue;
        const Uint64 pixels = Uint64{s.width} * s.height;
        const Uint64 bestPixels = best ? Uint64{best->width} * best->height : 0;
        if (!best || pixels > bestPixels || (pixels == bestPixels && s.width > best->width))
            best = &s;
    }
    if (best)
        choice.mode = {best->width, best->height, depth, true};
    else
        choice.mode = {desktop.width, desktop.height, depth, false};
    return choice;
}

bool VYRReadDisplayModes(sPXDisplaySettings& desktop, std::vector<sPXDisplaySettings>& listed)
{
    listed.clear();
    if (!PXGetDesktopDisplaySettings(desktop) || desktop.width == 0 || desktop.height == 0)
        return false;
    sPXDisplaySettings setting;
    for (Uint32 i = 0; PXGetDisplaySettings(i, setting); ++i)
        listed.push_back(setting);
    return true;
}
