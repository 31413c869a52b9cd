/*
 * Looks host names up through a shared cache and a process-wide queue served by a few worker
 * threads. Resolve answers dotted addresses and cached names at once; otherwise it queues a
 * request when it has a target, or blocks in the look-up itself. A worker takes requests in order,
 * caches the address it finds and sends the target a message from its own thread. One pool lock
 * guards the queue, cache, slots and id counter, and workers let go of it during look-ups and
 * message delivery.
 */
#include "web/net/cPXHostResolver.h"

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "platform/PXSocketLayer.h"
#include "util/PXClock.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"
#include "util/cPXThread.h"
#include "web/net/cPXSocketAddress.h"

#include <cctype>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace
{

struct sResolveRequest
{
    // Keeps the resolver alive until the request is cancelled or its message has been delivered.
    cKWRefPtr<cPXHostResolver> owner;
    Uint32 id = 0;
    cPXString host;
    cKWRefPtr<cIKWMessageTarget> target;
};

struct sResolverSlot
{
    std::unique_ptr<cPXThread> thread;
    // Set by a worker about to wait and cleared under the lock by whoever wakes it, so a second
    // request arriving meanwhile does not count on the same worker.
    bool idle = false;
    bool stop = false;
};

struct sResolverPool
{
    cPXCriticalSection lock;
    std::deque<sResolveRequest> queue;
    std::map<std::string, sPXHostCacheEntry> cache;
    Uint32 lastId = 0;
    sResolverSlot slots[kPXResolverWorkers];
};

sResolverPool& _Pool()
{
    static sResolverPool pool;
    return pool;
}

// Names that differ only in case share an entry, and null gives the empty key. The cast to
// unsigned char is needed because tolower is undefined for other negative values.
std::string _CacheKey(const char* host)
{
    std::string key(host ? host : "");
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// With the pool lock held.
Uint32 _NewRequestId()
{
    // The first id is 1. All resolvers share the counter, so CancelRequest can find a request by
    // its id alone.
    return ++_Pool().lastId;
}

Uint32 _ResolverWorker(void* argument);

// With the pool lock held: an idle worker takes the request, else a free slot gets one; with all
// three busy, the first to finish takes it.
void _WakeOrStartWorker()
{
    sResolverPool& pool = _Pool();
    for (sResolverSlot& slot : pool.slots)
    {
        if (slot.thread && slot.idle)
        {
            slot.idle = false;
            slot.thread->Wake();
            return;
        }
    }
    for (Uint32 i = 0; i < kPXResolverWorkers; ++i)
    {
        sResolverSlot& slot = pool.slots[i];
        if (!slot.thread)
        {
            slot.thread = std::make_unique<cPXThread>();
            // The new thread begins by taking the pool lock, which the caller still holds, so it
            // cannot see a half-made slot. A failed start empties the slot again.
            if (!slot.thread->Start(_ResolverWorker, reinterpret_cast<void*>(std::uintptr_t{i})))
                slot.thread.reset();
            return;
        }
    }
}

Uint32 _OccupiedSlots()
{
    Uint32 occupied = 0;
    for (const sResolverSlot& slot : _Pool().slots)
        occupied += slot.thread ? 1 : 0;
    return occupied;
}

// Runs on a pool thread; the argument is the slot index carried in a pointer, not an address.
Uint32 _ResolverWorker(void* argument)
{
    const Uint32 index = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(argument));
    sResolverPool& pool = _Pool();
    sResolverSlot& slot = pool.slots[index];
    for (;;)
    {
        pool.lock.Lock();
        if (slot.stop)
        {
            // The slot is emptied by the shutdown, which counts the thread it removes.
            slot.idle = false;
            pool.lock.Unlock();
            return 0;
        }
        if (pool.queue.empty())
        {
            // Just the last occupied slot stays to wait: with two workers and an empty queue, the
            // first to get here leaves, and the second finds itself alone and goes idle.
            if (_OccupiedSlots() > 1)
            {
                // Leaving frees the slot; the thread runs on to its end without its object.
                slot.thread.reset();
                pool.lock.Unlock();
                return 0;
            }
            slot.idle = true;
            pool.lock.Unlock();
            PXWaitUntilWoken();
            pool.lock.Lock();
            slot.idle = false;
            pool.lock.Unlock();
            continue;
        }
        // Once taken out under the lock, the request is beyond the reach of CancelRequest and
        // other workers. It lives to the end of this pass, which keeps the host text valid for the
        // message.
        sResolveRequest request = std::move(pool.queue.front());
        pool.queue.pop_front();
        pool.lock.Unlock();

        Uint32 address = 0;
        // A failed look-up is not cached, so the next request for the name asks again; the target
        // is still told, with address 0.
        if (PXSocketLookupHost(request.host.ToChar(), &address))
            PXAddToHostCache(request.host.ToChar(), address, 0);
        else
            address = 0;
        const cKWRefPtr<cKWMessage> message(new cKWMessage(kPXHostResolvedMessage));
        message->SetData(1, request.id);
        message->SetData(2, address);
        message->SetDataPointer(3, &request.host);
        // The pool lock is not held here, so a target that calls back into the resolver does not
        // block the other workers by doing so.
        if (request.target)
            request.target->DoMessage(message.get());
    }
}

} // namespace

cPXHostResolver::~cPXHostResolver()
{
    Shutdown();
}

bool cPXHostResolver::Init()
{
    mbInitialised = true;
    return true;
}

bool cPXHostResolver::Shutdown()
{
    if (mbInitialised)
    {
        // Covers the ids that callers put in through GetRequestIds; Resolve adds none itself. A
        // request that a worker has already taken still sends its message.
        CancelRequests(mRequestIds);
        mRequestIds.clear();
        mbInitialised = false;
    }
    return true;
}

Uint32 cPXHostResolver::AddRef()
{
    return mRefCount.fetch_add(1) + 1;
}

Uint32 cPXHostResolver::Release()
{
    // Workers drop their references while the owner may drop its own.
    const Uint32 previous = mRefCount.fetch_sub(1);
    // Judged by the value fetch_sub returned, not by reading the count again: of two threads
    // releasing at once, just the one that saw 1 deletes the object.
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

Uint32 cPXHostResolver::Resolve(const cPXString& host, Uint32* id, cIKWMessageTarget* target,
                                Uint32* address)
{
    sResolverPool& pool = _Pool();
    const char* text = host.ToChar();
    if (PXIsDottedAddress(text))
    {
        const Uint32 parsed = PXParseAddress(text);
        if (address)
            *address = parsed;
        cPXCriticalSectionLock lock(pool.lock);
        const Uint32 newId = _NewRequestId();
        if (id)
            *id = newId;
        // An address of 0 stands for failure, so a dotted text that parses to 0 is reported as
        // failed, though it still gets an id.
        return parsed != 0 ? kResolveKnown : kResolveFailed;
    }
    {
        // This scope ends before the blocking look-up below, which would otherwise hold up the
        // workers and all other callers.
        cPXCriticalSectionLock lock(pool.lock);
        sPXHostCacheEntry entry;
        if (PXLookupHostCache(text, &entry))
        {
            if (address)
                *address = entry.address;
            const Uint32 newId = _NewRequestId();
            if (id)
                *id = newId;
            return kResolveKnown;
        }
        if (target)
        {
            const Uint32 newId = _NewRequestId();
            if (id)
                *id = newId;
            sResolveRequest request;
            request.owner = this;
            request.id = newId;
            request.host = host;
            request.target = target;
            pool.queue.push_back(std::move(request));
            _WakeOrStartWorker();
            return kResolveQueued;
        }
    }
    // Reached without a target: the caller waits for the answer. On failure the id is left as it
    // was.
    Uint32 found = 0;
    if (!PXSocketLookupHost(text, &found))
    {
        if (address)
            *address = 0;
        return kResolveFailed;
    }
    if (address)
        *address = found;
    {
        cPXCriticalSectionLock lock(pool.lock);
        const Uint32 newId = _NewRequestId();
        if (id)
            *id = newId;
    }
    PXAddToHostCache(text, found, 0);
    return kResolveKnown;
}

Uint32 cPXHostResolver::Resolve(const char* host, Uint32* id, cIKWMessageTarget* target,
                                Uint32* address)
{
    return Resolve(cPXString(host ? host : ""), id, target, address);
}

bool cPXHostResolver::CancelRequest(Uint32 id)
{
    sResolverPool& pool = _Pool();
    sResolveRequest removed;
    {
        cPXCriticalSectionLock lock(pool.lock);
        auto it = pool.queue.begin();
        while (it != pool.queue.end() && it->id != id)
            ++it;
        if (it == pool.queue.end())
            return false;
        removed = std::move(*it);
        pool.queue.erase(it);
    }
    // Released outside the lock: the last reference may be this very resolver's.
    return true;
}

Uint32 cPXHostResolver::CancelRequests(const std::set<Uint32>& ids)
{
    // CancelRequest takes the same lock again on this thread, so the pool lock must allow nested
    // locking.
    cPXCriticalSectionLock lock(_Pool().lock);
    Uint32 removed = 0;
    for (const Uint32 id : ids)
        removed += CancelRequest(id) ? 1 : 0;
    return removed;
}

bool PXAddToHostCache(const char* host, Uint32 address, Uint32 lifetime)
{
    sResolverPool& pool = _Pool();
    sPXHostCacheEntry entry;
    entry.address = address;
    entry.lifetime = lifetime != 0 ? lifetime : kPXHostCacheDefaultLifetime;
    entry.storedTime = PXGetClockSource().GetCalendarSeconds();
    cPXCriticalSectionLock lock(pool.lock);
    // Replaces an older entry for the name, so its lifetime starts afresh.
    pool.cache[_CacheKey(host)] = entry;
    return true;
}

bool PXLookupHostCache(const char* host, sPXHostCacheEntry* out)
{
    sResolverPool& pool = _Pool();
    const auto it = pool.cache.find(_CacheKey(host));
    if (it == pool.cache.end())
        return false;
    const Sint64 now = PXGetClockSource().GetCalendarSeconds();
    // Stored at 1000 with a lifetime of 1800, an entry is found up to 2799 and erased at 2800. The
    // erase is why even a look-up needs the pool lock.
    if (it->second.storedTime + static_cast<Sint64>(it->second.lifetime) <= now)
    {
        pool.cache.erase(it);
        return false;
    }
    if (out)
        *out = it->second;
    return true;
}

void PXLockResolverPool()
{
    _Pool().lock.Lock();
}

void PXUnlockResolverPool()
{
    _Pool().lock.Unlock();
}

// Raises stop in each slot, then checks four times a second, waking idle workers and emptying the
// slots of threads that have ended. Requests still queued are left in the queue.
Uint32 ShutdownResolverPool(Uint32 seconds)
{
    sResolverPool& pool = _Pool();
    const bool forever = seconds == 0xFFFFFFFFu;
    const Sint64 deadline = PXGetClockSource().GetCalendarSeconds() + seconds;
    Uint32 removed = 0;
    {
        cPXCriticalSectionLock lock(pool.lock);
        for (sResolverSlot& slot : pool.slots)
            slot.stop = true;
    }
    for (;;)
    {
        Uint32 occupied = 0;
        {
            cPXCriticalSectionLock lock(pool.lock);
            for (sResolverSlot& slot : pool.slots)
            {
                if (!slot.thread)
                    continue;
                // Counted before the slot is emptied, so the pass that removes the last worker is
                // followed by one that finds none.
                ++occupied;
                if (slot.idle)
                {
                    slot.idle = false;
                    slot.thread->Wake();
                }
                else if (!slot.thread->IsRunning())
                {
                    slot.thread.reset();
                    ++removed;
                }
            }
        }
        if (occupied == 0 || (!forever && PXGetClockSource().GetCalendarSeconds() >= deadline))
            break;
        PXSleepMicroseconds(250000, false);
    }
    cPXCriticalSectionLock lock(pool.lock);
    // Lowered again so that workers started for later requests do not end at once.
    for (sResolverSlot& slot : pool.slots)
        slot.stop = false;
    return removed;
}

Uint32 PXResolverWorkerCount()
{
    cPXCriticalSectionLock lock(_Pool().lock);
    return _OccupiedSlots();
}
