#pragma once

#include <cstddef>

// Memory for machine code written at run time. A block is never writable and executable at
// once: it is mapped read-write, filled, then switched to read-execute; switching it back to
// read-write lets more code be written into it.

// A read-write block of bytes (a multiple of the page size is not required); null on failure.
void* PXExecMemoryAllocate(std::size_t bytes);
// Switches the pages holding [address, address + bytes) of a block; false when refused.
bool PXExecMemoryMakeWritable(void* address, std::size_t bytes);
bool PXExecMemoryMakeExecutable(void* address, std::size_t bytes);
// Releases a block from PXExecMemoryAllocate with the size it was allocated with.
void PXExecMemoryRelease(void* block, std::size_t bytes);
