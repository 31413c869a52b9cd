#pragma once

#include <cstdint>

// Thread identity and scheduling priority, as thin calls over Linux.

// The kernel's id of the calling thread.
std::uint64_t PXPlatformCurrentThreadId();

// Gives a thread one of the seven levels 0 (idle) to 6 (time critical), 3 being normal, as a
// nice value. A level that needs privileges the process lacks is brought to the nearest level it
// may take; the call never fails for lack of them.
void PXPlatformSetThreadPriority(std::uint64_t threadId, std::uint32_t level);
