#pragma once

#include "framework/KWFrameWorkIDs.h"

// The framework's memory allocator service: blocks that one module allocates and another frees,
// such as the nodes of lists handed across subsystems.
class cIKWMemoryService : public cIKWUnknown
{
public:
    static constexpr Uint32 kSystemServiceId = kKWMemorySysServiceID;

    // Null when no memory could be had.
    virtual void* Allocate(Uint32 bytes) = 0;
    // Null is ignored.
    virtual void Free(void* block) = 0;
};
