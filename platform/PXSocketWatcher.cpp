/*
 * Turns readiness reported by poll into one-shot socket events. PXSocketWatch stores a
 * registration in a map and wakes a detached thread, which snapshots the armed interests, polls
 * without the lock, then disarms and posts what it found. The posted call looks the registration
 * up again by id on the pumping thread and runs the callback, so erasing the entry is enough to
 * drop queued events. Map, id counter and armed bits share gWatchLock, and a change to what should
 * be polled has to be followed by _Wake, as a poll already waiting keeps its old snapshot.
 */
#include "platform/PXSocketWatcher.h"

#include "platform/PXMessagePump.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr std::uint32_t kRead = 1;
constexpr std::uint32_t kWrite = 2;
constexpr std::uint32_t kOutOfBand = 4;
constexpr std::uint32_t kAccept = 8;
constexpr std::uint32_t kConnect = 16;
constexpr std::uint32_t kClose = 32;

struct sWatch
{
    int handle = -1;
    std::uint32_t mask = 0;
    // The part of the mask still waiting to be reported; at 0 the handle is left out of the poll
    // until a rearm.
    std::uint32_t armed = 0;
    PXSocketEventCallback callback = nullptr;
    void* context = nullptr;
};

std::mutex gWatchLock;
std::map<std::uint64_t, sWatch> gWatches;
// Ids count up and are not reused, so a queued event cannot reach a later registration of the same
// handle.
std::uint64_t gLastWatchId = 0;
int gWakeHandle = -1;
std::uint32_t gSetUps = 0;

void _Wake()
{
    // Adding 1 to the eventfd counter makes it readable, which ends a poll that waits without a
    // timeout.
    const std::uint64_t one = 1;
    if (gWakeHandle >= 0)
        (void)!write(gWakeHandle, &one, sizeof(one));
}

int _SocketError(int handle)
{
    // Reading SO_ERROR also clears it, so the pending error can be fetched once.
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    return error;
}

// The socket library's codes for the errors an event carries; the layer's table is above this
// file's reach, so the few a connection reports are named here.
std::uint32_t _EventCode(int error)
{
    switch (error)
    {
        case 0:
            return 0;
        case ECONNREFUSED:
            return 10061;
        case ECONNRESET:
            return 10054;
        case ETIMEDOUT:
            return 10060;
        case ENETUNREACH:
            return 10051;
        case EHOSTUNREACH:
            return 10065;
        case ECONNABORTED:
            return 10053;
        default:
            return static_cast<std::uint32_t>(error);
    }
}

void _Deliver(std::uint64_t id, std::uint32_t value)
{
    // The copy lets the callback run without the lock; it may then call PXSocketWatchRearm or
    // PXSocketUnwatch, which take the same non-recursive mutex.
    sWatch watch;
    {
        std::lock_guard lock(gWatchLock);
        const auto it = gWatches.find(id);
        if (it == gWatches.end())
            return;
        watch = it->second;
    }
    watch.callback(watch.context, watch.handle, value & 0xffff, value >> 16);
}

void _Post(std::uint64_t id, std::uint32_t event, std::uint32_t error)
{
    // Event and error share 32 bits: a refused connect is 16 | 10061 << 16, and _Deliver splits it
    // at bit 16 again.
    PXPostCall(_Deliver, id, event | (error << 16));
}

short _Interest(const sWatch& watch)
{
    short events = 0;
    if (watch.armed & (kRead | kAccept))
        events |= POLLIN;
    if (watch.armed & (kWrite | kConnect))
        events |= POLLOUT;
    if (watch.armed & kOutOfBand)
        events |= POLLPRI;
    if (watch.armed & kClose)
        events |= POLLRDHUP;
    return events;
}

// With the lock held: the events the poll result gives, disarmed as they are posted.
void _Handle(std::uint64_t id, sWatch& watch, short revents)
{
    // While a connect is pending nothing else is looked at, as the other bits get armed from the
    // mask once it succeeds.
    if (watch.armed & kConnect)
    {
        if (revents & (POLLOUT | POLLERR | POLLHUP))
        {
            const int error = _SocketError(watch.handle);
            _Post(id, kConnect, _EventCode(error));
            // A connection made is watched as the mask asks, write first as it is writable.
            watch.armed = error != 0 ? 0 : watch.mask & ~(kConnect | kAccept);
        }
        return;
    }
    if ((watch.armed & kAccept) && (revents & POLLIN))
    {
        watch.armed &= ~kAccept;
        _Post(id, kAccept, 0);
    }
    if ((watch.armed & kRead) && (revents & POLLIN))
    {
        // At end of stream POLLIN is set too, but the peek returns 0; no read is posted then and
        // the close branch reports it. MSG_PEEK leaves the byte for the callback.
        char byte;
        if (recv(watch.handle, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0)
        {
            watch.armed &= ~kRead;
            _Post(id, kRead, 0);
        }
    }
    if ((watch.armed & kOutOfBand) && (revents & POLLPRI))
    {
        watch.armed &= ~kOutOfBand;
        _Post(id, kOutOfBand, 0);
    }
    if ((watch.armed & kWrite) && (revents & POLLOUT))
    {
        watch.armed &= ~kWrite;
        _Post(id, kWrite, 0);
    }
    if (revents & (POLLRDHUP | POLLHUP | POLLERR))
    {
        if (watch.armed & kClose)
            _Post(id, kClose, _EventCode(_SocketError(watch.handle)));
        // Nothing more comes from a closed connection.
        watch.armed = 0;
    }
}

void _WatchLoop()
{
    std::vector<pollfd> entries;
    std::vector<std::uint64_t> ids;
    for (;;)
    {
        entries.clear();
        ids.clear();
        entries.push_back({gWakeHandle, POLLIN, 0});
        {
            std::lock_guard lock(gWatchLock);
            for (const auto& [id, watch] : gWatches)
            {
                // Entries without interest must stay out, since poll reports POLLHUP and POLLERR
                // even for an empty event set and the loop would spin.
                const short events = _Interest(watch);
                if (events == 0)
                    continue;
                entries.push_back({watch.handle, events, 0});
                ids.push_back(id);
            }
        }
        if (poll(entries.data(), entries.size(), -1) < 0)
            continue;
        // Reading resets the counter; otherwise the next poll would return at once.
        if (entries[0].revents & POLLIN)
        {
            std::uint64_t count;
            (void)!read(gWakeHandle, &count, sizeof(count));
        }
        std::lock_guard lock(gWatchLock);
        for (std::size_t i = 1; i < entries.size(); ++i)
        {
            const auto it = gWatches.find(ids[i - 1]);
            // A registration changed meanwhile is polled again with its new interest.
            if (it == gWatches.end() || entries[i].revents == 0 ||
                it->second.handle != entries[i].fd)
                continue;
            // The descriptor is not open; left armed, it would end each following poll
            // immediately.
            if (entries[i].revents & POLLNVAL)
            {
                it->second.armed = 0;
                continue;
            }
            _Handle(it->first, it->second, entries[i].revents);
        }
    }
}

// With the lock held: the one watcher thread of the process.
bool _SetUp()
{
    if (gWakeHandle >= 0)
        return true;
    gWakeHandle = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (gWakeHandle < 0)
        return false;
    try
    {
        std::thread(_WatchLoop).detach();
    }
    catch (const std::system_error&)
    {
        // Going back to -1 lets a later PXSocketWatch try the set-up again.
        close(gWakeHandle);
        gWakeHandle = -1;
        return false;
    }
    ++gSetUps;
    return true;
}

bool _IsConnected(int handle)
{
    // getpeername fails on a listening or unconnected socket, which is what PXSocketWatch needs to
    // tell apart.
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    return getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

} // namespace

std::uint64_t PXSocketWatch(int handle, std::uint32_t mask, PXSocketEventCallback callback,
                            void* context)
{
    if (handle < 0 || callback == nullptr || !PXMessagePumpIsRunning())
        return 0;
    sWatch watch;
    watch.handle = handle;
    watch.mask = mask;
    // Connect is armed by a pending connect; a connection that is not there yet has nothing to
    // read, write or close.
    watch.armed = mask & ~kConnect;
    if (!_IsConnected(handle))
        watch.armed &= kAccept;
    watch.callback = callback;
    watch.context = context;
    std::uint64_t id;
    {
        std::lock_guard lock(gWatchLock);
        if (!_SetUp())
            return 0;
        id = ++gLastWatchId;
        gWatches[id] = watch;
    }
    _Wake();
    return id;
}

void PXSocketUnwatch(std::uint64_t id)
{
    {
        std::lock_guard lock(gWatchLock);
        gWatches.erase(id);
    }
    _Wake();
}

void PXSocketWatchRearm(std::uint64_t id, std::uint32_t events)
{
    {
        std::lock_guard lock(gWatchLock);
        const auto it = gWatches.find(id);
        if (it == gWatches.end())
            return;
        sWatch& watch = it->second;
        // A handle watched with 1 | 2 | 16 and rearmed with 16 waits for the connect alone, even
        // if read was armed before.
        if (events & kConnect & watch.mask)
        {
            // A pending connect: once it completes, read, write and close follow the mask.
            watch.armed = kConnect;
        }
        else
            watch.armed |= events & watch.mask;
    }
    _Wake();
}

std::uint32_t PXSocketWatcherSetUps()
{
    std::lock_guard lock(gWatchLock);
    return gSetUps;
}
