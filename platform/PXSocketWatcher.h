#pragma once

// Asynchronous socket events as the window system of the original delivers them: a watcher
// thread polls the registered handles and posts each event through the message pump, and the
// dispatch on the pumping thread calls the registration's callback. Each event comes once, and
// again only after PXSocketWatchRearm; connect is armed by the pending connect, close comes once.
// Event bits: 1 read, 2 write, 4 out-of-band, 8 accept, 16 connect, 32 close.

#include <cstdint>

using PXSocketEventCallback = void (*)(void* context, int handle, std::uint32_t event,
                                       std::uint32_t error);

// The registration's id, or 0 when the pump or the watcher cannot run.
std::uint64_t PXSocketWatch(int handle, std::uint32_t mask, PXSocketEventCallback callback,
                            void* context);
// Drops the registration; its events still queued are dropped with it.
void PXSocketUnwatch(std::uint64_t id);
// Re-enables the events (within the registration's mask).
void PXSocketWatchRearm(std::uint64_t id, std::uint32_t events);
// How often the watcher was set up in this process (once at most).
std::uint32_t PXSocketWatcherSetUps();
