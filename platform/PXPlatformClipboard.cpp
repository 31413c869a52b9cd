#include "platform/PXPlatformClipboard.h"

#include "platform/PXPlatformVideo.h"

#include <SDL.h>

#include <memory>
#include <mutex>
#include <vector>

namespace
{

struct ClipboardWatch
{
    PXClipboardListener listener;
    void* data;
};

// SDL calls watches for every event as it is queued; only clipboard changes are passed on.
int ClipboardWatchEvent(void* watchData, SDL_Event* event)
{
    if (event->type == SDL_CLIPBOARDUPDATE)
    {
        const auto* watch = static_cast<const ClipboardWatch*>(watchData);
        watch->listener(watch->data);
    }
    return 1;
}

std::mutex gClipboardWatchLock;
std::vector<std::unique_ptr<ClipboardWatch>> gClipboardWatches;

} // namespace

bool PXPlatformSetClipboardText(const std::string& text)
{
    return PXPlatformStartVideo() && SDL_SetClipboardText(text.c_str()) == 0;
}

bool PXPlatformGetClipboardText(std::string& out)
{
    if (!PXPlatformStartVideo() || !SDL_HasClipboardText())
        return false;
    char* text = SDL_GetClipboardText();
    const bool read = text && *text;
    if (read)
        out = text;
    SDL_free(text);
    return read;
}

bool PXPlatformAddClipboardListener(PXClipboardListener listener, void* data)
{
    if (!listener || !PXPlatformStartVideo())
        return false;
    const std::lock_guard<std::mutex> hold(gClipboardWatchLock);
    gClipboardWatches.push_back(std::make_unique<ClipboardWatch>(ClipboardWatch{listener, data}));
    SDL_AddEventWatch(ClipboardWatchEvent, gClipboardWatches.back().get());
    return true;
}

void PXPlatformRemoveClipboardListener(PXClipboardListener listener, void* data)
{
    const std::lock_guard<std::mutex> hold(gClipboardWatchLock);
    for (auto it = gClipboardWatches.begin(); it != gClipboardWatches.end(); ++it)
        if ((*it)->listener == listener && (*it)->data == data)
        {
            SDL_DelEventWatch(ClipboardWatchEvent, it->get());
            gClipboardWatches.erase(it);
            return;
        }
}
