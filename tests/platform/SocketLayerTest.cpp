/*
 * Runs the socket layer against real TCP sockets on the loopback interface and checks its results,
 * its error codes and the options it sets in the system. Small helpers open listeners on free
 * ports and build connected pairs within one thread. The start-up count, the version limit and the
 * host lookup belong to the whole process, so each test has to leave them as it found them. After
 * a failing call the tests ask for the last error at once, before another call can replace it.
 */
#include "platform/PXSocketLayer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Holds one start-up of the layer for a test.
struct sLayerStarted
{
    // Declare this before any socket helper in a test: locals are destroyed in reverse, so the
    // sockets are closed before the start-up is given back. The null pointer shows that the
    // granted version may be ignored.
    sLayerStarted() { EXPECT_TRUE(PXSocketStartup(0x0002, nullptr)); }
    ~sLayerStarted() { EXPECT_TRUE(PXSocketCleanup()); }
};

// Takes the port in host order. Port 0 lets the system pick a free one at bind time.
sockaddr_in _Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// After a bind to port 0 this is the way to learn which port the system chose, returned in host
// order.
std::uint16_t _PortOf(tPXSocketHandle handle)
{
    sockaddr_in address{};
    EXPECT_TRUE(PXSocketGetName(handle, &address));
    return ntohs(address.sin_port);
}

// A listening socket on a free loopback port.
tPXSocketHandle _Listener(int backlog)
{
    const tPXSocketHandle listener = PXSocketOpen(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in any = _Loopback(0);
    EXPECT_TRUE(PXSocketBind(listener, &any));
    EXPECT_TRUE(PXSocketListen(listener, backlog));
    return listener;
}

// A connected pair of TCP sockets on the loopback interface.
struct sLoopbackPair
{
    // Connecting before accepting works in one thread because the system completes the connection
    // into the listener's queue, from which the accept then takes it.
    sLoopbackPair()
    {
        const tPXSocketHandle listener = _Listener(1);
        client = PXSocketOpen(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in target = _Loopback(_PortOf(listener));
        bool closed = false;
        EXPECT_TRUE(PXSocketConnect(client, &target, 1000, &closed));
        server = PXSocketAccept(listener, nullptr);
        EXPECT_NE(server, kPXNoSocket);
        // The accepted connection has its own descriptor and outlives the listener.
        PXSocketClose(listener);
    }
    ~sLoopbackPair()
    {
        // A test that closes one end itself must set its handle to `kPXNoSocket`. Otherwise the
        // number would be closed twice, and by then the system may have given it to another
        // socket.
        if (client != kPXNoSocket)
            PXSocketClose(client);
        if (server != kPXNoSocket)
            PXSocketClose(server);
    }

    tPXSocketHandle client = kPXNoSocket;
    tPXSocketHandle server = kPXNoSocket;
};

} // namespace

TEST(SocketLayer, ErrnoTableGivesTheSocketLibraryCodes)
{
    // EAGAIN has two meanings: on a non-blocking socket the call would have to wait (10035), on a
    // blocking one its time-out ran out (10060). EBADF and ENOTSOCK share one code. An errno
    // outside the table passes unchanged, as ENOENT shows, and 0 stays 0.
    const struct
    {
        int error;
        bool blocking;
        std::uint32_t code;
    } cases[] = {
        {EAGAIN, false, 10035},
        {EAGAIN, true, 10060},
        {EINPROGRESS, false, 10035},
        {ECONNREFUSED, false, 10061},
        {ENOTCONN, false, 10057},
        {EADDRINUSE, false, 10048},
        {EBADF, false, 10038},
        {ENOTSOCK, false, 10038},
        {ECONNRESET, true, 10054},
        {ENOENT, false, ENOENT},
        {0, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PXSocketCodeOfErrno(c.error, c.blocking), c.code) << "errno " << c.error;
}

TEST(SocketLayer, CountsStartUpsAndRefusesSocketsWithoutOne)
{
    // This holds only while no start-up is open, so it also depends on the other tests having
    // given theirs back.
    EXPECT_EQ(PXSocketOpen(AF_INET, SOCK_STREAM, 0), kPXNoSocket);
    EXPECT_EQ(PXSocketLastError(), kPXSocketErrorNotStarted);
    EXPECT_FALSE(PXSocketCleanup());

    std::uint16_t granted = 0;
    ASSERT_TRUE(PXSocketStartup(0x0002, &granted));
    EXPECT_EQ(granted, 0x0002);
    ASSERT_TRUE(PXSocketStartup(0x0101, &granted));
    EXPECT_EQ(granted, 0x0101);
    // Two start-ups minus one clean-up leaves one, so sockets can still be opened; only the second
    // clean-up shuts the layer again.
    EXPECT_TRUE(PXSocketCleanup());
    const tPXSocketHandle handle = PXSocketOpen(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(handle, kPXNoSocket) << "one start-up is still held";
    PXSocketClose(handle);
    EXPECT_TRUE(PXSocketCleanup());
    EXPECT_EQ(PXSocketOpen(AF_INET, SOCK_STREAM, 0), kPXNoSocket);

    // A limit of 1 turns down 0x0002 but admits 0x0101, so the low byte is what counts against it.
    PXSocketLimitVersion(1);
    EXPECT_FALSE(PXSocketStartup(0x0002, &granted));
    EXPECT_EQ(PXSocketLastError(), kPXSocketErrorVersionRefused);
    EXPECT_TRUE(PXSocketStartup(0x0101, &granted));
    EXPECT_TRUE(PXSocketCleanup());
    // The limit outlives the test; left at 1 it would refuse the 0x0002 that `sLayerStarted` asks
    // for.
    PXSocketLimitVersion(2);
}

TEST(SocketLayer, WaitsPollAndReportTheirFailures)
{
    sLayerStarted started;
    sLoopbackPair pair;
    EXPECT_EQ(PXSocketWait(pair.server, 1, 0), 0) << "a time-out of 0 polls";
    // The second argument is a set of bits, and the result holds those that are ready. An idle
    // connection has nothing to read (1) but room to send (2), so asking for 3 gives 2.
    EXPECT_EQ(PXSocketWait(pair.server, 3, 0), 2);
    ASSERT_EQ(PXSocketSend(pair.client, "abc", 3, 0), 3);
    EXPECT_EQ(PXSocketWait(pair.server, 1, 0xFFFFFFFFu), 1) << "all ones waits for the data";
    std::uint32_t pending = 0;
    EXPECT_TRUE(PXSocketBytesAvailable(pair.server, &pending));
    EXPECT_EQ(pending, 3u);

    // Duplicating and closing at once yields a number that is no longer open, without touching the
    // pair's own handle.
    const int closed = dup(pair.server);
    close(closed);
    EXPECT_EQ(PXSocketWait(closed, 1, 0), -1);
    EXPECT_EQ(PXSocketLastError(), kPXSocketErrorNotSocket);
}

TEST(SocketLayer, ReceiveTimeOutOnABlockingSocketIsTheTimeOutCode)
{
    sLayerStarted started;
    sLoopbackPair pair;
    char byte = 0;
    // When this time-out runs out the system reports the same errno as for a non-blocking socket
    // without data. The layer therefore has to look at the socket's mode to choose the code.
    ASSERT_TRUE(PXSocketSetOption(pair.server, kPXSocketOptionReceiveTimeout, 20));
    EXPECT_EQ(PXSocketReceive(pair.server, &byte, 1, 0), -1);
    EXPECT_EQ(PXSocketLastError(), kPXSocketErrorTimedOut);

    // The time-out is still set, but the mode now decides: the same empty read gives the
    // would-block code.
    ASSERT_TRUE(PXSocketSetNonBlocking(pair.server, true));
    EXPECT_EQ(PXSocketReceive(pair.server, &byte, 1, 0), -1);
    EXPECT_EQ(PXSocketLastError(), kPXSocketErrorWouldBlock);
}

TEST(SocketLayer, OptionsConvertTimesAndLinger)
{
    sLayerStarted started;
    const tPXSocketHandle handle = PXSocketOpen(AF_INET, SOCK_STREAM, 0);
    std::int32_t value = 0;
    ASSERT_TRUE(PXSocketSetOption(handle, kPXSocketOptionSendTimeout, 1500));
    ASSERT_TRUE(PXSocketGetOption(handle, kPXSocketOptionSendTimeout, &value));
    EXPECT_EQ(value, 1500);
    // Asks the system directly, since a set and a get that shared one wrong unit would still
    // agree. 1500 must arrive as 1 second and 500000 microseconds.
    timeval raw{};
    socklen_t length = sizeof(raw);
    ASSERT_EQ(getsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &raw, &length), 0);
    EXPECT_EQ(raw.tv_sec, 1);
    EXPECT_EQ(raw.tv_usec, 500000);

    // One integer carries both linger fields: the upper half switches it on, the lower 16 bits
    // hold the time. (1 << 16) | 7 is 65543 and splits into 1 and 7.
    ASSERT_TRUE(PXSocketSetOption(handle, kPXSocketOptionLinger, (1 << 16) | 7));
    linger record{};
    length = sizeof(record);
    ASSERT_EQ(getsockopt(handle, SOL_SOCKET, SO_LINGER, &record, &length), 0);
    EXPECT_EQ(record.l_onoff, 1);
    EXPECT_EQ(record.l_linger, 7);
    ASSERT_TRUE(PXSocketGetOption(handle, kPXSocketOptionLinger, &value));
    EXPECT_EQ(value, (1 << 16) | 7);
    PXSocketClose(handle);
}

TEST(SocketLayer, SendToAGonePeerFailsWithoutASignal)
{
    sLayerStarted started;
    sLoopbackPair pair;
    // The default disposition of SIGPIPE would end the test program.
    struct sigaction previous
    {
    };
    struct sigaction defaultAction
    {
    };
    defaultAction.sa_handler = SIG_DFL;
    // If the test runner ignored SIGPIPE, a send that raises it would go unnoticed, so the default
    // is forced here and the earlier action restored at the end.
    sigaction(SIGPIPE, &defaultAction, &previous);
    PXSocketClose(pair.server);
    pair.server = kPXNoSocket;
    long sent = 0;
    // The first sends may succeed, because the system learns that the peer is gone only from its
    // answer to the data. The loop goes on until a send fails, with 100 tries as the bound.
    for (int i = 0; i < 100 && sent >= 0; ++i)
        sent = PXSocketSend(pair.client, "x", 1, 0);
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(PXSocketLastError(), 10054u);
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST(SocketLayer, RefusedAndTimedConnects)
{
    sLayerStarted started;
    // Opening a listener and closing it again finds a port on which nothing listens, so the
    // connect below is refused at once.
    const tPXSocketHandle gone = _Listener(1);
    const sockaddr_in refused = _Loopback(_PortOf(gone));
    PXSocketClose(gone);
    const tPXSocketHandle client = PXSocketOpen(AF_INET, SOCK_STREAM, 0);
    bool closed = false;
    EXPECT_FALSE(PXSocketConnect(client, &refused, 1000, &closed));
    // A refused connect leaves the handle open and the caller closes it; after a time-out, further
    // down, the layer has closed it already. `closed` tells the two apart.
    EXPECT_FALSE(closed);
    EXPECT_EQ(PXSocketLastError(), 10061u);
    EXPECT_FALSE(PXSocketIsNonBlocking(client)) << "a timed connect leaves the socket blocking";
    PXSocketClose(client);

    // A listener whose queue is full drops further connection requests, so they wait.
    const tPXSocketHandle full = _Listener(0);
    const sockaddr_in target = _Loopback(_PortOf(full));
    // Even a backlog of 0 may let a connection or so into the queue, so the test does not count on
    // a number: it connects until one attempt times out, four at most.
    tPXSocketHandle queued[4];
    int pending = 0;
    bool timedOut = false;
    for (tPXSocketHandle& handle : queued)
    {
        handle = PXSocketOpen(AF_INET, SOCK_STREAM, 0);
        if (!PXSocketConnect(handle, &target, 100, &closed))
        {
            timedOut = true;
            EXPECT_TRUE(closed);
            EXPECT_EQ(PXSocketLastError(), kPXSocketErrorTimedOut);
            EXPECT_EQ(fcntl(handle, F_GETFD), -1) << "the timed-out handle is closed";
            // The slot is cleared because its descriptor number is free again and may be reused.
            handle = kPXNoSocket;
            break;
        }
        ++pending;
    }
    EXPECT_TRUE(timedOut);
    // Only the first `pending` slots hold open sockets. If the second connect timed out, `pending`
    // is 1 and the slots after the cleared one were not assigned at all.
    for (int i = 0; i < pending; ++i)
        PXSocketClose(queued[i]);
    PXSocketClose(full);
}

TEST(SocketLayer, HostLookupCanBeScripted)
{
    // A lambda without captures converts to the plain function pointer the layer takes. It fills
    // in an address even for a name it refuses, so only the return value separates the two lookups
    // below.
    const auto scripted = [](const char* name, std::uint32_t* address, void*)
    {
        *address = 0x0100007f;
        return std::strcmp(name, "scripted.test") == 0;
    };
    PXSocketSetHostLookup(scripted, nullptr);
    std::uint32_t address = 0;
    EXPECT_TRUE(PXSocketLookupHost("scripted.test", &address));
    EXPECT_EQ(address, 0x0100007fu);
    EXPECT_FALSE(PXSocketLookupHost("other.test", &address));
    // The lookup function is shared by the whole process, so it is taken out again before the test
    // ends.
    PXSocketSetHostLookup(nullptr, nullptr);
    EXPECT_EQ(PXSocketInetAddr("127.0.0.1"), htonl(INADDR_LOOPBACK));
}
