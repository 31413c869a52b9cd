#pragma once

#include "framework/cIKWMemoryService.h"
#include "framework/cKWSystemService.h"

#include <cstddef>

// The memory allocator service. The framework registers it itself, at the highest priority, so
// that it is there before any other service and stops last.
class cKWMemoryService : public cKWSystemService, public cIKWMemoryService
{
public:
    static constexpr Sint32 kPriority = 0x7fffffff;

    cKWMemoryService();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    void* Allocate(Uint32 bytes) override;
    void Free(void* block) override;
};

// Through the service when the framework has one, else straight from the same allocator, so a
// block may be freed by either path.
void* KWServiceAllocate(std::size_t bytes);
void KWServiceFree(void* block);
