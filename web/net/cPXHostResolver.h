#pragma once

#include "util/PXTypes.h"

#include <atomic>
#include <set>

class cIKWMessageTarget;
class cPXString;

// The completion of a queued look-up, delivered on a worker thread: word 1 the request id, word 2
// the address in network order (0 when the name was not found), word 3 the host name's
// cPXString, valid while the message is delivered.
constexpr Uint32 kPXHostResolvedMessage = 0x43544312;

constexpr Uint32 kPXHostCacheDefaultLifetime = 1800;
constexpr Uint32 kPXResolverWorkers = 3;

// A cached look-up.
struct sPXHostCacheEntry
{
    Uint32 address = 0;
    Uint32 lifetime = 0;
    Sint64 storedTime = 0;
};

// Turns host names into IPv4 addresses: dotted texts and cached names at once, the rest on the
// calling thread or, with a target, on a process-wide pool of up to three workers that report by
// message. The object is a small counted handle; the pool is shared by all of them.
class cPXHostResolver
{
public:
    enum eResult : Uint32
    {
        kResolveFailed = 0,
        kResolveKnown = 1,
        kResolveQueued = 2,
    };

    cPXHostResolver() = default;
    virtual ~cPXHostResolver();
    cPXHostResolver(const cPXHostResolver&) = delete;
    cPXHostResolver& operator=(const cPXHostResolver&) = delete;

    virtual bool Init();
    virtual bool Shutdown();
    virtual Uint32 AddRef();
    virtual Uint32 Release();

    // Every out argument and the target may be null.
    Uint32 Resolve(const cPXString& host, Uint32* id, cIKWMessageTarget* target, Uint32* address);
    Uint32 Resolve(const char* host, Uint32* id, cIKWMessageTarget* target, Uint32* address);
    // False when no queued request has the id (a worker may have taken it already).
    bool CancelRequest(Uint32 id);
    Uint32 CancelRequests(const std::set<Uint32>& ids);

    std::set<Uint32>& GetRequestIds() { return mRequestIds; }
    bool IsInitialised() const { return mbInitialised; }

private:
    bool mbInitialised = false;
    std::atomic<Uint32> mRefCount{0};
    std::set<Uint32> mRequestIds;
};

// A lifetime of 0 means the default; names are kept lower-cased.
bool PXAddToHostCache(const char* host, Uint32 address, Uint32 lifetime);
// The caller holds the pool lock (PXLockResolverPool); an expired entry is erased and misses.
bool PXLookupHostCache(const char* host, sPXHostCacheEntry* out);
void PXLockResolverPool();
void PXUnlockResolverPool();
// Stops the workers, waiting at most the seconds (all ones: no limit); the workers removed.
Uint32 ShutdownResolverPool(Uint32 seconds);
// The workers that hold a slot now.
Uint32 PXResolverWorkerCount();
