#pragma once

// The crash handler: signal handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that run on
// an alternate stack and write, into the report folder, a text report "Exception Report
// <date> <time>.txt" (the signal, the fault address, the registers and a stack trace) and a dump
// of the same name with the extension ".mdmp" in this program's own format (see the source).
// The report's path goes to standard error, then the notifications are called, and the signal
// takes its default course and ends the process. A fault inside the handler ends the process at
// once with a line on standard error, and a handler that does not end within
// kPXCrashHandlerSeconds is cut short, so a crash never hangs.

constexpr unsigned kPXCrashHandlerSeconds = 10;
constexpr int kPXMaxCrashNotifications = 8;
using PXCrashNotification = void (*)(const char* reportPath, void* context);

// Sets the folder (kept with a trailing '/'); may be called again at any time.
void PXPlatformSetCrashReportFolder(const char* folder);
// Installs the handlers for the process, and the alternate stack for the calling thread; false
// when a handler could not be installed.
bool PXPlatformInstallCrashHandler();
// Adds a function called, on the crashing thread, after a report was written (with the text
// report's path, empty when it could not be written); false when all places are taken.
bool PXPlatformAddCrashNotification(PXCrashNotification notification, void* context);
// Whether the folder holds text reports or dumps.
bool PXPlatformHasCrashReports(const char* folder);
