#pragma once

// The crash handler: signal handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that run on
// an alternate stack and write, into the report folder, a text report "Exception Report
// <date> <time>.txt" (the signal, the fault address, the registers and a stack trace) and a dump
// of the same name with the extension ".mdmp" in this program's own format (see the source).
// After writing, the signal takes its default course and ends the process.

// Sets the folder (kept with a trailing '/'); may be called again at any time.
void PXPlatformSetCrashReportFolder(const char* folder);
// Installs the handlers for the process, and the alternate stack for the calling thread; false
// when a handler could not be installed.
bool PXPlatformInstallCrashHandler();
// Whether the folder holds text reports or dumps.
bool PXPlatformHasCrashReports(const char* folder);
