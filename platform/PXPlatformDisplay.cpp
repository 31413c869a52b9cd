#include "platform/PXPlatformDisplay.h"

#include "platform/PXPlatformVideo.h"

#include <SDL.h>

#include <vector>

namespace
{

sPXDisplaySettings _DisplayToSettings(const SDL_DisplayMode& mode)
{
    sPXDisplaySettings settings;
    settings.width = static_cast<std::uint32_t>(mode.w);
    settings.height = static_cast<std::uint32_t>(mode.h);
    // A mode of 8-bit channels in 32-bit pixels counts as 32 bits, as the game's drivers
    // expect.
    settings.bitsPerPixel = SDL_BYTESPERPIXEL(mode.format) == 4
                                ? 32
                                : static_cast<std::uint32_t>(SDL_BITSPERPIXEL(mode.format));
    settings.refreshRate = static_cast<std::uint32_t>(mode.refresh_rate);
    return settings;
}

// The first display of the window system. Sizes full-screen windows show at are kept for the
// window layer to read at their creation.
class cPXSystemDisplaySource : public cPXDisplaySource
{
public:
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        SDL_DisplayMode mode;
        if (!PXPlatformStartVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return false;
        out = _DisplayToSettings(mode);
        return true;
    }

    bool GetSettings(std::uint32_t index, sPXDisplaySettings& out) override
    {
        const std::vector<sPXDisplaySettings> list = _List();
        if (index >= list.size())
            return false;
        out = list[index];
        return true;
    }

    bool ChangeResolution(std::uint32_t width, std::uint32_t height) override
    {
        for (const sPXDisplaySettings& settings : _List())
            if (settings.width == width && settings.height == height)
                return true;
        return false;
    }

    void RestoreResolution() override {}

private:
    // Some displays list no modes of their own (the offscreen one lists an empty one): the
    // desktop's settings are always among them.
    std::vector<sPXDisplaySettings> _List()
    {
        std::vector<sPXDisplaySettings> list;
        sPXDisplaySettings desktop;
        if (!GetDesktopSettings(desktop))
            return list;
        bool hasDesktop = false;
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i)
        {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
                continue;
            const sPXDisplaySettings settings = _DisplayToSettings(mode);
            hasDesktop = hasDesktop ||
                         (settings.width == desktop.width && settings.height == desktop.height &&
                          settings.bitsPerPixel == desktop.bitsPerPixel);
            list.push_back(settings);
        }
        if (!hasDesktop)
            list.push_back(desktop);
        return list;
    }
};

cPXSystemDisplaySource gSystemDisplaySource;
cPXDisplaySource* gDisplaySource = &gSystemDisplaySource;

} // namespace

bool PXGetDesktopDisplaySettings(sPXDisplaySettings& out)
{
    return gDisplaySource->GetDesktopSettings(out);
}

bool PXGetDisplaySettings(std::uint32_t index, sPXDisplaySettings& out)
{
    return gDisplaySource->GetSettings(index, out);
}

bool PXChangeScreenResolution(std::uint32_t width, std::uint32_t height)
{
    return gDisplaySource->ChangeResolution(width, height);
}

void PXRestoreScreenResolution()
{
    gDisplaySource->RestoreResolution();
}

void PXSetDisplaySource(cPXDisplaySource* source)
{
    gDisplaySource = source ? source : &gSystemDisplaySource;
}
