/*
 * Turns platform memory figures, the system version and the user and machine names into the 32-bit
 * and string forms its callers use. Byte counts are scaled to KB or MB, and the version is packed
 * into one word before it is unpacked into text. Both name queries ask the platform first and
 * leave the choice of a substitute to PXChooseName. No result is cached here.
 */
#include "util/PXSystemInfo.h"

#include "platform/PXPlatformSystem.h"
#include "util/cPXString.h"

namespace
{

// Saturates: the sanitisers reserve terabytes of address space.
Uint32 _Kilobytes(Uint64 bytes)
{
    const Uint64 kilobytes = bytes / 1024;
    return kilobytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<Uint32>(kilobytes);
}

} // namespace

Uint32 PXRoundUpToFourMB(Uint32 megabytes)
{
    // Setting the low two bits of megabytes - 1 gives the last value before a multiple of 4: 5
    // becomes 4 | 3 = 7, then 8, and 8 becomes 7, then 8. For 0 the subtraction wraps to
    // 0xFFFFFFFF and the addition wraps back to 0.
    return ((megabytes - 1) | 3) + 1;
}

bool PXGetPhysicalMemoryMB(Uint32* total, Uint32* available)
{
    Uint64 totalBytes = 0, availableBytes = 0;
    PXPlatformPhysicalMemory(totalBytes, availableBytes);
    if (total)
        *total = PXRoundUpToFourMB(static_cast<Uint32>(totalBytes >> 20));
    if (available)
        *available = PXRoundUpToFourMB(static_cast<Uint32>(availableBytes >> 20));
    return true;
}

bool KWGetProcessMemoryInfo(KWProcessMemoryInfo& out)
{
    out = KWProcessMemoryInfo{};
    sPXPlatformProcessMemory figures;
    if (!PXPlatformProcessMemory(figures))
        return false;
    out.pageFaults = static_cast<Uint32>(figures.pageFaults);
    out.peakWorkingSetKB = _Kilobytes(figures.peakResidentBytes);
    out.workingSetKB = _Kilobytes(figures.residentBytes);
    out.pageFileKB = _Kilobytes(figures.privateBytes);
    out.peakPageFileKB = _Kilobytes(figures.peakVirtualBytes);
    return true;
}

Sint32 PXGetFPUPrecision()
{
    return 1;
}

void PXSetFPUPrecision(Sint32) {}

bool PXSetEnvironmentVariable(const char* name, const char* value)
{
    return PXPlatformSetEnvironment(name, value);
}

namespace
{

constexpr Uint32 kConsumerFamilyBit = 0x80000000u;

} // namespace

void PXFormatWindowsVersionText(Uint32 version, cIKWString& out)
{
    const Uint32 major = version & 0xff;
    const Uint32 minor = (version >> 8) & 0xff;
    if (version & kConsumerFamilyBit)
        out.Sprintf("Windows %u.%u", major, minor);
    else
        out.Sprintf("Windows NT %u.%u", major, minor);
}

bool PXGetWindowsVersionText(cIKWString& out)
{
    unsigned major = 0;
    unsigned minor = 0;
    PXPlatformSystemVersion(major, minor);
    // Only the low 16 bits are filled, so the top bit stays clear and the text takes the NT form:
    // 6 and 8 pack to 0x0806 and print as "Windows NT 6.8".
    PXFormatWindowsVersionText((major & 0xff) | (minor & 0xff) << 8, out);
    return true;
}

bool PXChooseName(const char* name, cIKWString& out, const cIKWString* fallback,
                  const char* lastResort)
{
    if (name)
        out.FromChar(name);
    else if (fallback)
        out.Copy(*fallback);
    else
        out.FromChar(lastResort);
    return name != nullptr;
}

bool PXGetUserName(cIKWString& out, const cIKWString* fallback)
{
    std::string name;
    const bool known = PXPlatformUserName(name);
    return PXChooseName(known ? name.c_str() : nullptr, out, fallback, "?");
}

bool PXGetComputerName(cIKWString& out, const cIKWString* fallback)
{
    std::string name;
    const bool known = PXPlatformComputerName(name);
    return PXChooseName(known ? name.c_str() : nullptr, out, fallback, "localhost");
}
