/*
 * Answers questions about memory, environment, user and machine from system calls and /proc. Both
 * memory functions read their /proc fields through _ReadKilobyteFields, and the getters answer
 * false when their source fails.
 */
#include "platform/PXPlatformSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{

// Reads "<key> <number> kB" lines of a /proc status file; false when the file cannot be read.
bool _ReadKilobyteFields(const char* path, const char* const* keys, std::uint64_t* values,
                         int count)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    char line[256];
    while (std::fgets(line, sizeof line, file))
        for (int i = 0; i < count; ++i)
        {
            // The keys hold their colon, so one name cannot match a longer one. "VmRSS: 2048 kB"
            // gives 2097152; a key that is not found leaves its value as the caller set it.
            const size_t length = std::strlen(keys[i]);
            if (std::strncmp(line, keys[i], length) == 0)
                values[i] = std::strtoull(line + length, nullptr, 10) * 1024u;
        }
    std::fclose(file);
    return true;
}

} // namespace

bool PXPlatformPhysicalMemory(std::uint64_t& totalBytes, std::uint64_t& availableBytes)
{
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0)
        return false;
    // The counts are in units of mem_unit bytes, so they are widened before the multiplication.
    totalBytes = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
    availableBytes = static_cast<std::uint64_t>(info.freeram + info.bufferram) * info.mem_unit;
    static const char* const keys[] = {"MemAvailable:"};
    std::uint64_t available = 0;
    // The kernel's own estimate also counts memory it can reclaim, so it replaces the sum above;
    // that sum stays when the field is missing.
    if (_ReadKilobyteFields("/proc/meminfo", keys, &available, 1) && available != 0)
        availableBytes = available;
    return true;
}

bool PXPlatformProcessMemory(sPXPlatformProcessMemory& out)
{
    // The order fixes the indexes of values used below.
    static const char* const keys[] = {"VmRSS:", "VmHWM:", "VmData:", "VmPeak:"};
    std::uint64_t values[4] = {};
    if (!_ReadKilobyteFields("/proc/self/status", keys, values, 4))
        return false;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return false;
    // Faults served from memory and those that needed the disk are added together.
    out.pageFaults = static_cast<std::uint64_t>(usage.ru_minflt + usage.ru_majflt);
    out.residentBytes = values[0];
    out.peakResidentBytes = values[1];
    out.privateBytes = values[2];
    out.peakVirtualBytes = values[3];
    return true;
}

bool PXPlatformSetEnvironment(const char* name, const char* value)
{
    if (!name || !*name || std::strchr(name, '='))
        return false;
    return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

bool PXPlatformGetEnvironment(const char* name, std::string& out)
{
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value || !*value)
        return false;
    out = value;
    return true;
}

bool PXPlatformUserName(std::string& out)
{
    char buffer[4096];
    passwd entry = {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found ||
        !found->pw_name || !*found->pw_name)
        return false;
    out = found->pw_name;
    return true;
}

bool PXPlatformComputerName(std::string& out)
{
    // One byte is held back and stays zero, since a cut host name may come without its terminator.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0])
        return false;
    out = name;
    return true;
}

bool PXPlatformSystemVersion(unsigned& major, unsigned& minor)
{
    utsname names = {};
    // A release such as "6.8.0-generic" gives 6 and 8; the rest is ignored.
    return uname(&names) == 0 && std::sscanf(names.release, "%u.%u", &major, &minor) == 2;
}
