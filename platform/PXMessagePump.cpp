#include "platform/PXMessagePump.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

static_assert(sizeof(SDL_Event) <= sizeof(PXMessage::native));

namespace
{

std::mutex gPumpMutex;
int gPumpStarts = 0;
// Registered once per process: SDL hands out user event types from a counter of its own.
Uint32 gQuitEventType = static_cast<Uint32>(-1);
Uint32 gCallEventType = static_cast<Uint32>(-1);
PXMessageDispatcher gDispatcher = nullptr;
void* gDispatcherContext = nullptr;

void _ToMessage(const SDL_Event& event, PXMessage& message)
{
    if (event.type == gQuitEventType)
    {
        message.type = kPXMessageQuit;
        message.param = event.user.code;
        return;
    }
    if (event.type == gCallEventType)
    {
        message.type = kPXMessageCall;
        message.param = 0;
        std::memcpy(message.native, &event, sizeof(event));
        return;
    }
    message.type = kPXMessageNative;
    message.param = 0;
    std::memcpy(message.native, &event, sizeof(event));
}

} // namespace

bool PXMessagePumpStart()
{
    std::lock_guard<std::mutex> lock(gPumpMutex);
    if (gPumpStarts > 0)
    {
        ++gPumpStarts;
        return true;
    }
    // The crash reporter and the shell own the process signals, not the window system.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return false;
    if (gQuitEventType == static_cast<Uint32>(-1))
    {
        gQuitEventType = SDL_RegisterEvents(2);
        if (gQuitEventType == static_cast<Uint32>(-1))
        {
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
            return false;
        }
        gCallEventType = gQuitEventType + 1;
    }
    ++gPumpStarts;
    return true;
}

void PXMessagePumpStop()
{
    std::lock_guard<std::mutex> lock(gPumpMutex);
    if (gPumpStarts == 0 || --gPumpStarts > 0)
        return;
    // A quit left in the queue would end the next run at once.
    SDL_FlushEvent(gQuitEventType);
    SDL_FlushEvent(gCallEventType);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool PXMessagePumpIsRunning()
{
    std::lock_guard<std::mutex> lock(gPumpMutex);
    return gPumpStarts > 0;
}

bool PXPeekMessage(PXMessage& message)
{
    // Not SDL_PollEvent: it stops at the end of a polling cycle even while messages wait.
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1)
        return false;
    _ToMessage(event, message);
    return true;
}

bool PXGetMessage(PXMessage& message)
{
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 1)
    {
        message.type = kPXMessageNone;
        return false;
    }
    _ToMessage(event, message);
    return message.type != kPXMessageQuit;
}

void PXWaitMessage()
{
    SDL_WaitEvent(nullptr);
}

bool PXWaitMessageTimeout(std::uint32_t milliseconds)
{
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds)) == 1;
}

void PXDispatchMessage(const PXMessage& message)
{
    if (message.type == kPXMessageCall)
    {
        SDL_Event event;
        std::memcpy(&event, message.native, sizeof(event));
        PXPostedCall call = nullptr;
        std::memcpy(&call, &event.user.data1, sizeof(call));
        if (call)
            call(reinterpret_cast<std::uintptr_t>(event.user.data2),
                 static_cast<std::uint32_t>(event.user.code));
        return;
    }
    if (message.type != kPXMessageNative)
        return;
    PXMessageDispatcher dispatcher;
    void* context;
    {
        std::lock_guard<std::mutex> lock(gPumpMutex);
        dispatcher = gDispatcher;
        context = gDispatcherContext;
    }
    if (dispatcher)
        dispatcher(message, context);
}

bool PXPostQuitMessage(std::int32_t exitCode)
{
    std::lock_guard<std::mutex> lock(gPumpMutex);
    if (gPumpStarts == 0)
        return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = gQuitEventType;
    event.user.code = exitCode;
    return SDL_PushEvent(&event) == 1;
}

bool PXPostCall(PXPostedCall call, std::uint64_t word, std::uint32_t value)
{
    std::lock_guard<std::mutex> lock(gPumpMutex);
    if (gPumpStarts == 0 || call == nullptr)
        return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = gCallEventType;
    event.user.code = static_cast<Sint32>(value);
    static_assert(sizeof(call) == sizeof(event.user.data1));
    std::memcpy(&event.user.data1, &call, sizeof(call));
    event.user.data2 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(word));
    return SDL_PushEvent(&event) == 1;
}

void PXSetMessageDispatcher(PXMessageDispatcher dispatcher, void* context)
{
    std::lock_guard<std::mutex> lock(gPumpMutex);
    gDispatcher = dispatcher;
    gDispatcherContext = context;
}
