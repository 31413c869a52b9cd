#pragma once

#include <cstdint>
#include <string>

// Machine and process figures and the environment, as thin calls over Linux.

// Physical memory and the part of it that is available without swapping, in bytes.
bool PXPlatformPhysicalMemory(std::uint64_t& totalBytes, std::uint64_t& availableBytes);

// The process's memory figures: page faults, resident set and its peak, private (data) memory
// and the peak of the address space, sizes in bytes.
struct sPXPlatformProcessMemory
{
    std::uint64_t pageFaults = 0;
    std::uint64_t residentBytes = 0;
    std::uint64_t peakResidentBytes = 0;
    std::uint64_t privateBytes = 0;
    std::uint64_t peakVirtualBytes = 0;
};
bool PXPlatformProcessMemory(sPXPlatformProcessMemory& out);

// Sets a variable of the process environment; a null value removes it.
bool PXPlatformSetEnvironment(const char* name, const char* value);

// The value of a variable of the process environment; false when it is not set or is empty.
bool PXPlatformGetEnvironment(const char* name, std::string& out);

// The login name of the process's user, the machine's host name and the kernel's major and minor
// version; false when the system cannot tell.
bool PXPlatformUserName(std::string& out);
bool PXPlatformComputerName(std::string& out);
bool PXPlatformSystemVersion(unsigned& major, unsigned& minor);
