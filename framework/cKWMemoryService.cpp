/*
 * Puts the program allocator behind a counted service interface, and lets callers allocate through
 * plain functions before that service exists and after it has gone.
 */
#include "framework/cKWMemoryService.h"

#include "framework/KWSystemServices.h"
#include "util/PXMemory.h"

namespace
{

// The program-wide allocator: its blocks are aligned for anything that fits in them.
void* _AllocateBlock(std::size_t bytes)
{
    return PXAlloc(bytes);
}

void _FreeBlock(void* block)
{
    PXFree(block);
}

} // namespace

cKWMemoryService::cKWMemoryService() : cKWSystemService(kKWMemorySysServiceID, kPriority) {}

bool cKWMemoryService::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWMemoryServiceIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWMemoryService*>(this);
    AddRef();
    return true;
}

void* cKWMemoryService::Allocate(Uint32 bytes)
{
    return _AllocateBlock(bytes);
}

void cKWMemoryService::Free(void* block)
{
    _FreeBlock(block);
}

void* KWServiceAllocate(std::size_t bytes)
{
    cIKWMemoryService* service = KWGetCachedMemoryService();
    if (!service)
        return _AllocateBlock(bytes);
    // The interface takes a 32-bit size: without this test a request for 0x100000010 bytes would
    // be cut to 16 and yield a block far too small.
    if (bytes > 0xffffffffu)
        return nullptr;
    return service->Allocate(static_cast<Uint32>(bytes));
}

void KWServiceFree(void* block)
{
    cIKWMemoryService* service = KWGetCachedMemoryService();
    if (service)
        service->Free(block);
    else
        _FreeBlock(block);
}
