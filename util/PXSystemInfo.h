#pragma once

#include "util/PXTypes.h"

class cIKWString;

// Physical memory in MiB, each rounded up to a multiple of 4 (0 stays 0). Null outputs are
// skipped. Always true.
bool PXGetPhysicalMemoryMB(Uint32* total, Uint32* available);
// The rounding used there: ((megabytes - 1) | 3) + 1 in 32-bit arithmetic.
Uint32 PXRoundUpToFourMB(Uint32 megabytes);

// The process memory figures, sizes in KB.
struct KWProcessMemoryInfo
{
    Uint32 pageFaults = 0;
    Uint32 peakWorkingSetKB = 0;
    Uint32 workingSetKB = 0;
    Uint32 pageFileKB = 0;
    Uint32 peakPageFileKB = 0;
};
// The working set is the resident set; page-file use is the process's private data memory, and
// its peak the peak of the address space. All 0 and false when the figures cannot be read.
bool KWGetProcessMemoryInfo(KWProcessMemoryInfo& out);

// The x87 precision control. On x86_64 arithmetic runs in SSE registers, so setting does nothing
// and the precision reads as 53-bit (1).
Sint32 PXGetFPUPrecision();
void PXSetFPUPrecision(Sint32 mode);

// Sets a variable of the process environment; a null value removes it. False for a missing name
// or one that holds "=".
bool PXSetEnvironmentVariable(const char* name, const char* value);

// The system's version word as the game reads it: major version in the low byte, minor in the
// next, the top bit set for the old consumer family ("Windows %u.%u", else "Windows NT %u.%u").
void PXFormatWindowsVersionText(Uint32 version, cIKWString& out);
// The running system's version in that form, the kernel's major and minor numbers standing in
// for the system's. Always true.
bool PXGetWindowsVersionText(cIKWString& out);
// The user's login name and the machine's name; when the system cannot tell, the fallback when
// given, else "?" and "localhost". True when the system told.
bool PXGetUserName(cIKWString& out, const cIKWString* fallback = nullptr);
bool PXGetComputerName(cIKWString& out, const cIKWString* fallback = nullptr);
// The rule of both: the name the system gave (null when it gave none), else the fallback, else
// the last resort; true when the system gave one.
bool PXChooseName(const char* name, cIKWString& out, const cIKWString* fallback,
                  const char* lastResort);
