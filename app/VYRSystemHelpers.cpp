/*
 * Mostly thin forwarding to the platform layer, with two pieces of its own: a counter that nests
 * the task-key suppression and is read by the key test, and a table that turns fault names into
 * platform faults.
 */
#include "app/VYRSystemHelpers.h"

#include "platform/PXCrashHandler.h"
#include "platform/PXPlatformProcess.h"
#include "platform/PXPlatformShell.h"
#include "util/PXSystemInfo.h"
#include "util/cPXString.h"

namespace
{

// Touched by the main thread only.
Sint32 gTaskKeySuppression = 0;

constexpr Sint32 kFPUPrecision24 = 0;
constexpr Uint32 kVirtualKeyTab = 0x09;
constexpr Uint32 kVirtualKeyEscape = 0x1b;

struct sTestFault
{
    const char* name;
    const char* shortName;
    ePXPlatformFault fault;
};

constexpr sTestFault kTestFaults[] = {
    {"access violation", "av", ePXPlatformFault::AccessViolation},
    {"illegal instruction", "ii", ePXPlatformFault::IllegalInstruction},
    {"division by zero", "dz", ePXPlatformFault::DivisionByZero},
    {"stack overflow", "so", ePXPlatformFault::StackOverflow},
    {"stack trash", "st", ePXPlatformFault::StackTrash},
};

} // namespace

void VYRSuppressTaskKeys(bool on)
{
    // Calls must come in pairs, since the counter has no floor: an off that comes first leaves it
    // at -1, and the next on then reaches just 0, which still counts as off.
    gTaskKeySuppression += on ? 1 : -1;
}

bool VYRAreTaskKeysSuppressed()
{
    return gTaskKeySuppression > 0;
}

bool VYRIsSuppressedTaskKey(Uint32 virtualKey, bool altDown, bool controlDown)
{
    if (!VYRAreTaskKeysSuppressed())
        return false;
    return (altDown && (virtualKey == kVirtualKeyTab || virtualKey == kVirtualKeyEscape)) ||
           (controlDown && virtualKey == kVirtualKeyEscape);
}

void VYRSetErrorMode() {}

bool VYRSetProcessAffinity(Sint32 count)
{
    if (count < 1)
        count = 1;
    Uint32 mask = 0;
    // A count of 4 gives the mask 0xF. The loop ends once the 32 bits are set, so a huge count
    // costs no more than 32 rounds, and the remainder keeps the shift within the width of the
    // type.
    for (Sint32 i = 0; i < count && mask != 0xFFFFFFFFu; ++i)
        mask |= 1u << (i % 32);
    return PXPlatformSetProcessAffinity(mask);
}

void VYRSetFPUSinglePrecision()
{
    PXSetFPUPrecision(kFPUPrecision24);
}

bool VYRIsAppForeground()
{
    return PXPlatformIsAppForeground();
}

void VYRRaiseTestFault(const char* name)
{
    if (!name)
        return;
    cPXString lower(name);
    lower.MakeLower();
    for (const sTestFault& entry : kTestFaults)
        if (lower.IsEqual(entry.name) || lower.IsEqual(entry.shortName))
            PXPlatformRaiseFault(entry.fault);
}

void VYRRaiseTestFaultWithReporter(const char* name)
{
    PXPlatformInstallCrashHandler();
    VYRRaiseTestFault(name);
}
