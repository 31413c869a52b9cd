#pragma once

#include "util/PXTypes.h"

// The application's life-cycle messages, sent at once through the message server: before and
// after the application's own initialisation, and first thing in its shutdown.
constexpr Uint32 kVYRMessagePreAppInit = 0x28e9397a;
constexpr Uint32 kVYRMessagePostAppInit = 0x28e9397b;
constexpr Uint32 kVYRMessagePreAppShutdown = 0x28e9397c;
// A crash report was written, or code called from the run loop threw. No data words, no objects.
constexpr Uint32 kVYRMessageUnhandledException = 0x49a780b2;
