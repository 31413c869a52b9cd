#pragma once

// The signals that ask a program to end (SIGINT, SIGTERM). Once caught, the first one goes to
// the handler on a thread of the layer's own, so the program can end through its normal quit
// path from any state; a second one ends the process at once with exit code 128 + signal, so
// that a quit that does not come through never hangs. A child the process forks ends on the
// signals as a program does, and with the process.

using PXQuitSignalHandler = void (*)(int signal, void* context);

// Once per process; false when the signals could not be caught.
bool PXPlatformCatchQuitSignals(PXQuitSignalHandler handler, void* context);
