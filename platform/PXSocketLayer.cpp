#include "platform/PXSocketLayer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{

thread_local std::uint32_t tSocketLastError = 0;

std::mutex gSocketStartupLock;
std::uint32_t gSocketStartups = 0;
unsigned gSocketHighestMajor = 2;

std::mutex gHostLookupLock;
PXSocketHostLookup gHostLookup = nullptr;
void* gHostLookupContext = nullptr;

struct sErrnoCode
{
    int error;
    std::uint32_t code;
};

// EAGAIN is not here: what it means depends on the socket's blocking mode.
constexpr sErrnoCode kErrnoCodes[] = {
    {EINTR, 10004},        {EBADF, 10038},           {EACCES, 10013},
    {EFAULT, 10014},       {EINVAL, 10022},          {EMFILE, 10024},
    {EINPROGRESS, 10035},  {EALREADY, 10037},        {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {ECONNRESET, 10054},   {EPIPE, 10054},           {ENOBUFS, 10055},
    {EISCONN, 10056},      {ENOTCONN, 10057},        {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},
    {ELOOP, 10062},        {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065}, {ENOTEMPTY, 10066},       {EUSERS, 10068},
    {EDQUOT, 10069},       {ESTALE, 10070},          {EREMOTE, 10071},
};

bool _SocketStarted()
{
    std::lock_guard lock(gSocketStartupLock);
    return gSocketStartups > 0;
}

void _FailWithErrno(tPXSocketHandle handle)
{
    const int error = errno;
    bool blocking = true;
    if (error == EAGAIN || error == EWOULDBLOCK)
        blocking = !PXSocketIsNonBlocking(handle);
    tSocketLastError = PXSocketCodeOfErrno(error, blocking);
}

std::uint64_t _NowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// poll for the events, again after EINTR for the time left; time-outs past what poll takes as a
// positive count are waited in pieces. Answers poll's result.
int _PollFor(tPXSocketHandle handle, short events, std::uint32_t timeout, short* revents)
{
    constexpr std::uint64_t kLongestPiece = 0x7fffffff;
    const bool forever = timeout == 0xFFFFFFFFu;
    const std::uint64_t deadline = _NowMilliseconds() + timeout;
    for (;;)
    {
        int piece = -1;
        if (!forever)
        {
            const std::uint64_t now = _NowMilliseconds();
            const std::uint64_t left = now >= deadline ? 0 : deadline - now;
            piece = static_cast<int>(left > kLongestPiece ? kLongestPiece : left);
        }
        pollfd entry{handle, events, 0};
        const int result = poll(&entry, 1, piece);
        if (result < 0 && errno == EINTR)
            continue;
        if (result == 0 && !forever && _NowMilliseconds() < deadline)
            continue;
        *revents = entry.revents;
        if (result > 0 && (entry.revents & POLLNVAL))
        {
            errno = EBADF;
            return -1;
        }
        return result;
    }
}

int _OptionName(std::uint32_t option)
{
    switch (option)
    {
        case kPXSocketOptionBroadcast:
            return SO_BROADCAST;
        case kPXSocketOptionDebug:
            return SO_DEBUG;
        case kPXSocketOptionLinger:
            return SO_LINGER;
        case kPXSocketOptionDontRoute:
            return SO_DONTROUTE;
        case kPXSocketOptionKeepAlive:
            return SO_KEEPALIVE;
        case kPXSocketOptionOutOfBandInline:
            return SO_OOBINLINE;
        case kPXSocketOptionReceiveBuffer:
            return SO_RCVBUF;
        case kPXSocketOptionSendBuffer:
            return SO_SNDBUF;
        case kPXSocketOptionReuseAddress:
            return SO_REUSEADDR;
        case kPXSocketOptionSendTimeout:
            return SO_SNDTIMEO;
        case kPXSocketOptionReceiveTimeout:
            return SO_RCVTIMEO;
        default:
            return -1;
    }
}

bool _SystemLookup(const char* name, std::uint32_t* address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    bool ok = false;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next)
    {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr)
        {
            *address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            ok = true;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}

} // namespace

std::uint32_t PXSocketLastError()
{
    return tSocketLastError;
}

void PXSocketSetLastError(std::uint32_t code)
{
    tSocketLastError = code;
}

std::uint32_t PXSocketCodeOfErrno(int error, bool wouldBlockMeansTimeOut)
{
    if (error == EAGAIN || error == EWOULDBLOCK)
        return wouldBlockMeansTimeOut ? kPXSocketErrorTimedOut : kPXSocketErrorWouldBlock;
    for (const sErrnoCode& entry : kErrnoCodes)
    {
        if (entry.error == error)
            return entry.code;
    }
    return static_cast<std::uint32_t>(error);
}

bool PXSocketStartup(std::uint16_t version, std::uint16_t* granted)
{
    const unsigned major = version & 0xff;
    const unsigned minor = version >> 8;
    std::lock_guard lock(gSocketStartupLock);
    if (major > gSocketHighestMajor || major < 1 || (major == 1 && minor < 1))
    {
        tSocketLastError = kPXSocketErrorVersionRefused;
        return false;
    }
    ++gSocketStartups;
    if (granted != nullptr)
        *granted = version;
    return true;
}

bool PXSocketCleanup()
{
    std::lock_guard lock(gSocketStartupLock);
    if (gSocketStartups == 0)
    {
        tSocketLastError = kPXSocketErrorNotStarted;
        return false;
    }
    --gSocketStartups;
    return true;
}

void PXSocketLimitVersion(unsigned highestMajor)
{
    std::lock_guard lock(gSocketStartupLock);
    gSocketHighestMajor = highestMajor;
}

tPXSocketHandle PXSocketOpen(int family, int type, int protocol)
{
    if (!_SocketStarted())
    {
        tSocketLastError = kPXSocketErrorNotStarted;
        return kPXNoSocket;
    }
    const int handle = socket(family, type | SOCK_CLOEXEC, protocol);
    if (handle < 0)
        _FailWithErrno(kPXNoSocket);
    return handle < 0 ? kPXNoSocket : handle;
}

bool PXSocketClose(tPXSocketHandle handle)
{
    if (close(handle) == 0)
        return true;
    _FailWithErrno(handle);
    return false;
}

bool PXSocketShutdown(tPXSocketHandle handle, int how)
{
    if (shutdown(handle, how) == 0)
        return true;
    _FailWithErrno(handle);
    return false;
}

bool PXSocketBind(tPXSocketHandle handle, const void* address)
{
    if (bind(handle, static_cast<const sockaddr*>(address), sizeof(sockaddr_in)) == 0)
        return true;
    _FailWithErrno(handle);
    return false;
}

bool PXSocketListen(tPXSocketHandle handle, int backlog)
{
    if (listen(handle, backlog) == 0)
        return true;
    _FailWithErrno(handle);
    return false;
}

tPXSocketHandle PXSocketAccept(tPXSocketHandle handle, void* address)
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    int accepted;
    do
        accepted = accept4(handle, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    while (accepted < 0 && errno == EINTR);
    if (accepted < 0)
    {
        _FailWithErrno(handle);
        return kPXNoSocket;
    }
    if (address != nullptr)
        std::memcpy(address, &peer, sizeof(peer));
    return accepted;
}

bool PXSocketConnect(tPXSocketHandle handle, const void* address, std::uint32_t timeout,
                     bool* handleClosed)
{
    *handleClosed = false;
    const auto* peer = static_cast<const sockaddr*>(address);
    const bool waited = timeout != 0 && timeout != 0xFFFFFFFFu && !PXSocketIsNonBlocking(handle);
    if (!waited)
    {
        if (connect(handle, peer, sizeof(sockaddr_in)) == 0)
            return true;
        _FailWithErrno(handle);
        return false;
    }
    // A timed connect is a non-blocking one waited for; the socket is blocking again after it.
    if (!PXSocketSetNonBlocking(handle, true))
        return false;
    bool connected = connect(handle, peer, sizeof(sockaddr_in)) == 0;
    int error = connected ? 0 : errno;
    if (!connected && error == EINPROGRESS)
    {
        short revents = 0;
        const int ready = _PollFor(handle, POLLOUT, timeout, &revents);
        if (ready == 0)
        {
            close(handle);
            *handleClosed = true;
            tSocketLastError = kPXSocketErrorTimedOut;
            return false;
        }
        error = errno;
        if (ready > 0)
        {
            socklen_t length = sizeof(error);
            if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
        connected = error == 0;
    }
    PXSocketSetNonBlocking(handle, false);
    if (!connected)
        tSocketLastError = PXSocketCodeOfErrno(error, true);
    return connected;
}

long PXSocketReceive(tPXSocketHandle handle, void* buffer, std::uint32_t length,
                     std::uint32_t flags)
{
    int systemFlags = 0;
    if (flags & kPXSocketFlagOutOfBand)
        systemFlags |= MSG_OOB;
    if (flags & kPXSocketFlagPeek)
        systemFlags |= MSG_PEEK;
    ssize_t received;
    do
        received = recv(handle, buffer, length, systemFlags);
    while (received < 0 && errno == EINTR);
    if (received < 0)
        _FailWithErrno(handle);
    return received;
}

long PXSocketSend(tPXSocketHandle handle, const void* buffer, std::uint32_t length,
                  std::uint32_t flags)
{
    // A peer that has gone fails the send instead of ending the program by SIGPIPE.
    int systemFlags = MSG_NOSIGNAL;
    if (flags & kPXSocketFlagOutOfBand)
        systemFlags |= MSG_OOB;
    ssize_t sent;
    do
        sent = send(handle, buffer, length, systemFlags);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        _FailWithErrno(handle);
    return sent;
}

bool PXSocketGetName(tPXSocketHandle handle, void* address)
{
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        _FailWithErrno(handle);
        return false;
    }
    std::memcpy(address, &local, sizeof(local));
    return true;
}

bool PXSocketGetPeerName(tPXSocketHandle handle, void* address)
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
    {
        _FailWithErrno(handle);
        return false;
    }
    std::memcpy(address, &peer, sizeof(peer));
    return true;
}

bool PXSocketSetOption(tPXSocketHandle handle, std::uint32_t option, std::int32_t value)
{
    const int name = _OptionName(option);
    int result;
    if (name < 0)
    {
        errno = ENOPROTOOPT;
        result = -1;
    }
    else if (name == SO_SNDTIMEO || name == SO_RCVTIMEO)
    {
        const std::uint32_t milliseconds = static_cast<std::uint32_t>(value);
        timeval time{};
        time.tv_sec = milliseconds / 1000;
        time.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
        result = setsockopt(handle, SOL_SOCKET, name, &time, sizeof(time));
    }
    else if (name == SO_LINGER)
    {
        linger record{};
        record.l_onoff = (value >> 16) & 1;
        record.l_linger = value & 0xffff;
        result = setsockopt(handle, SOL_SOCKET, name, &record, sizeof(record));
    }
    else
    {
        const int plain = value;
        result = setsockopt(handle, SOL_SOCKET, name, &plain, sizeof(plain));
    }
    if (result == 0)
        return true;
    _FailWithErrno(handle);
    return false;
}

bool PXSocketGetOption(tPXSocketHandle handle, std::uint32_t option, std::int32_t* value)
{
    const int name = _OptionName(option);
    int result;
    if (name < 0)
    {
        errno = ENOPROTOOPT;
        result = -1;
    }
    else if (name == SO_SNDTIMEO || name == SO_RCVTIMEO)
    {
        timeval time{};
        socklen_t length = sizeof(time);
        result = getsockopt(handle, SOL_SOCKET, name, &time, &length);
        *value = static_cast<std::int32_t>(time.tv_sec * 1000 + time.tv_usec / 1000);
    }
    else if (name == SO_LINGER)
    {
        linger record{};
        socklen_t length = sizeof(record);
        result = getsockopt(handle, SOL_SOCKET, name, &record, &length);
        *value = ((record.l_onoff != 0 ? 1 : 0) << 16) | (record.l_linger & 0xffff);
    }
    else
    {
        int plain = 0;
        socklen_t length = sizeof(plain);
        result = getsockopt(handle, SOL_SOCKET, name, &plain, &length);
        *value = plain;
    }
    if (result == 0)
        return true;
    _FailWithErrno(handle);
    return false;
}

bool PXSocketSetNonBlocking(tPXSocketHandle handle, bool nonBlocking)
{
    const int flags = fcntl(handle, F_GETFL);
    if (flags < 0 ||
        fcntl(handle, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0)
    {
        tSocketLastError = PXSocketCodeOfErrno(errno, false);
        return false;
    }
    return true;
}

bool PXSocketIsNonBlocking(tPXSocketHandle handle)
{
    const int flags = handle < 0 ? -1 : fcntl(handle, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

int PXSocketWait(tPXSocketHandle handle, std::uint32_t mask, std::uint32_t timeout)
{
    short events = 0;
    if (mask & 1)
        events |= POLLIN;
    if (mask & 2)
        events |= POLLOUT;
    short revents = 0;
    if (_PollFor(handle, events, timeout, &revents) < 0)
    {
        _FailWithErrno(handle);
        return -1;
    }
    // A closed or failed connection counts as readable, as select reports it.
    const bool readable = (revents & (POLLIN | POLLHUP | POLLERR)) != 0 && (mask & 1);
    const bool writable = (revents & (POLLOUT | POLLHUP | POLLERR)) != 0 && (mask & 2);
    return (readable ? 1 : 0) | (writable ? 2 : 0);
}

bool PXSocketBytesAvailable(tPXSocketHandle handle, std::uint32_t* count)
{
    int pending = 0;
    if (ioctl(handle, FIONREAD, &pending) != 0)
    {
        _FailWithErrno(handle);
        return false;
    }
    *count = static_cast<std::uint32_t>(pending);
    return true;
}

std::uint32_t PXSocketInetAddr(const char* text)
{
    return inet_addr(text);
}

bool PXSocketLookupHost(const char* name, std::uint32_t* address)
{
    PXSocketHostLookup lookup;
    void* context;
    {
        std::lock_guard lock(gHostLookupLock);
        lookup = gHostLookup;
        context = gHostLookupContext;
    }
    if (lookup != nullptr)
        return lookup(name, address, context);
    return _SystemLookup(name, address);
}

void PXSocketSetHostLookup(PXSocketHostLookup lookup, void* context)
{
    std::lock_guard lock(gHostLookupLock);
    gHostLookup = lookup;
    gHostLookupContext = context;
}
