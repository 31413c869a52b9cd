#pragma once

// The program's message pump over the window system's event queue. It works with no window
// open: the quit message and the messages posted from code need no display.

#include <cstdint>

enum ePXMessageType : std::uint32_t
{
    kPXMessageNone = 0,
    // Ends the run loop; param holds the exit code.
    kPXMessageQuit = 1,
    // A window-system event, kept whole in native for the window layer.
    kPXMessageNative = 2,
    // A call posted with PXPostCall; dispatching the message runs it.
    kPXMessageCall = 3,
};

struct PXMessage
{
    std::uint32_t type = kPXMessageNone;
    std::int64_t param = 0;
    alignas(8) unsigned char native[64] = {};
};

// Start and Stop nest; the pump runs from the first Start to the matching last Stop.
bool PXMessagePumpStart();
void PXMessagePumpStop();
bool PXMessagePumpIsRunning();

// Removes the next waiting message into message; false when none is waiting.
bool PXPeekMessage(PXMessage& message);
// Blocks until the next message and removes it; false when it is the quit message.
bool PXGetMessage(PXMessage& message);
// Blocks until a message is waiting, without removing it.
void PXWaitMessage();
// The same for at most the milliseconds; false when none came in that time.
bool PXWaitMessageTimeout(std::uint32_t milliseconds);
// Hands a native message to the dispatcher; a quit message goes nowhere.
void PXDispatchMessage(const PXMessage& message);
// Queues the quit message from any thread; false when the pump is not running.
bool PXPostQuitMessage(std::int32_t exitCode);

// Runs on the thread that dispatches the message.
using PXPostedCall = void (*)(std::uint64_t word, std::uint32_t value);
// Queues a call from any thread; false when the pump is not running.
bool PXPostCall(PXPostedCall call, std::uint64_t word, std::uint32_t value);

using PXMessageDispatcher = void (*)(const PXMessage& message, void* context);
// The window layer's receiver of dispatched messages; null removes it.
void PXSetMessageDispatcher(PXMessageDispatcher dispatcher, void* context);
