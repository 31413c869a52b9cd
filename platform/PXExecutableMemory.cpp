#include "platform/PXExecutableMemory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

// The page-aligned range that covers [address, address + bytes).
bool PXExecPageRange(void* address, std::size_t bytes, void*& start, std::size_t& length)
{
    if (!address || bytes == 0)
        return false;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(address) + bytes;
    start = reinterpret_cast<void*>(first);
    length = end - first;
    return true;
}

bool PXExecProtect(void* address, std::size_t bytes, int protection)
{
    void* start = nullptr;
    std::size_t length = 0;
    return PXExecPageRange(address, bytes, start, length) &&
           mprotect(start, length, protection) == 0;
}

} // namespace

void* PXExecMemoryAllocate(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

bool PXExecMemoryMakeWritable(void* address, std::size_t bytes)
{
    return PXExecProtect(address, bytes, PROT_READ | PROT_WRITE);
}

bool PXExecMemoryMakeExecutable(void* address, std::size_t bytes)
{
    return PXExecProtect(address, bytes, PROT_READ | PROT_EXEC);
}

void PXExecMemoryRelease(void* block, std::size_t bytes)
{
    if (block && bytes)
        munmap(block, bytes);
}
