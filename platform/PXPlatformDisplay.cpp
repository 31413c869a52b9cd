#include "platform/PXPlatformDisplay.h"

#include "platform/PXPlatformVideo.h"

#include <SDL.h>

#include <algorithm>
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
        // Smallest first, as the drivers' mode lists are read; the window system lists the
        // largest first.
        std::stable_sort(list.begin(), list.end(),
                         [](const sPXDisplaySettings& a, const sPXDisplaySettings& b)
                         {
                             return a.width != b.width     ? a.width < b.width
                                    : a.height != b.height ? a.height < b.height
                                                           : a.refreshRate < b.refreshRate;
                         });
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

bool PXQueryVideoMemory(std::uint32_t& freeBytes, std::uint32_t& totalBytes)
{
    // Reported in KiB by the NVIDIA and Mesa Gallium drivers; the software rasterisers keep no
    // memory of their own and do not say.
    constexpr int kTotalAvailableKiB = 0x9048;
    constexpr int kCurrentAvailableKiB = 0x9049;
    if (!SDL_GL_GetCurrentContext() || !SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info"))
        return false;
    using tGetIntegerv = void (*)(unsigned int, int*);
    auto getIntegerv = reinterpret_cast<tGetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    if (!getIntegerv)
        return false;
    int total = 0;
    int available = 0;
    getIntegerv(kTotalAvailableKiB, &total);
    getIntegerv(kCurrentAvailableKiB, &available);
    const auto bytes = [](int kib)
    {
        const std::uint64_t value = static_cast<std::uint64_t>(std::max(kib, 0)) * 1024;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xffffffffu));
    };
    freeBytes = bytes(available);
    totalBytes = bytes(total);
    return total > 0;
}
