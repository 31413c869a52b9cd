#include "framework/cKWMemoryService.h"

#include "framework/KWSystemServices.h"

#include <new>

namespace
{

// The one place the service takes its memory from.
void* _AllocateBlock(std::size_t bytes)
{
    return ::operator new(bytes, std::nothrow);
}

void _FreeBlock(void* block)
{
    ::operator delete(block);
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
