/*
 * Checks the socket layer from its plain values up to live connections: addresses, the error
 * table, stream socket states, options, handle ownership and the start and stop of the network
 * service. Connections run over loopback or a local socket pair, so no outside host is needed. A
 * socket can only be created while the service is started, which is why the stream tests first
 * hold a cNetStarted. Failures are checked by table index, where codes 10035 to 10071 map to the
 * code minus 10027. Lengths are passed in as the size wanted and come back as the bytes moved.
 */
#include "NetTestSupport.h"

#include "framework/cIKWMessage.h"
#include "platform/PXSocketLayer.h"
#include "util/cPXString.h"
#include "web/net/cPXNetManager.h"
#include "web/net/cPXSocketAddress.h"
#include "web/net/cPXSocketError.h"
#include "web/net/cPXStreamSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

TEST(SocketAddress, IsTheSystemRecordByteForByte)
{
    // The copy below is only valid while the class has exactly the size of the system record, so
    // no field or virtual method may be added to it.
    EXPECT_EQ(sizeof(cPXSocketAddress), sizeof(sockaddr_in));
    // Port and address are stored in network order, so port byte 0 is the high byte 0x12 whatever
    // the byte order of the host.
    const cPXSocketAddress address(htons(0x1234), inet_addr("192.168.1.5"));
    sockaddr_in record{};
    std::memcpy(&record, &address, sizeof(record));
    EXPECT_EQ(record.sin_family, AF_INET);
    EXPECT_EQ(ntohs(record.sin_port), 0x1234);
    EXPECT_EQ(record.sin_addr.s_addr, inet_addr("192.168.1.5"));
    const Uint8 expected[] = {192, 168, 1, 5};
    for (Uint32 i = 0; i < 4; ++i)
        EXPECT_EQ(address.GetAddressByte(i), expected[i]);
    EXPECT_EQ(address.GetPortByte(0), 0x12);
    EXPECT_EQ(address.GetPortByte(1), 0x34);
    // A default address has family 0, not AF_INET, so it can be told from one that was filled in.
    EXPECT_EQ(cPXSocketAddress().GetFamily(), 0);
}

TEST(SocketAddress, ParsesDottedAndAllDigitTexts)
{
    const struct
    {
        const char* text;
        Uint32 address;
    } cases[] = {
        {"10.0.0.1", inet_addr("10.0.0.1")},
        {"167772161", inet_addr("10.0.0.1")},
        {"", 0},
        {"host.example", 0xFFFFFFFFu},
        {"12ab", 0xFFFFFFFFu},
        // Past 32 bits the number is held at the largest signed value, never wrapped.
        {"4294967297", htonl(0x7fffffff)},
        {"99999999999999999999999", htonl(0x7fffffff)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PXParseAddress(c.text), c.address) << c.text;
    cPXSocketAddress address;
    address.SetAddressFromText("127.0.0.1");
    EXPECT_EQ(address.GetAddress(), htonl(INADDR_LOOPBACK));
    EXPECT_TRUE(PXIsDottedAddress("1.2.3.4"));
    EXPECT_FALSE(PXIsDottedAddress("localhost"));
}

TEST(SocketError, OneTableOfCodesIndexesAndTexts)
{
    // The rows take both ends of the run of consecutive codes, codes outside it, and unknown ones.
    // 10072 lies just past the run and must fall to index 1, not to 45, which belongs to 10101.
    const struct
    {
        Uint32 code;
        Uint32 index;
        const char* text;
    } cases[] = {
        {10004, 2, "(WSAEINTR): Interrupted system call"},
        {10035, 8, "(WSAEWOULDBLOCK): Operation would block"},
        {10071, 44, "(WSAEREMOTE): There are too many levels of remote in the path"},
        {10101, 45, "(WSAEDISCO): Disconnect"},
        {10091, 46, "(WSASYSNOTREADY): Network sub-system is not ready or unusable"},
        {10093, 48, "(WSANOTINITIALISED): Socket system is not initialized"},
        {11004, 52, "(WSANO_DATA): No information of the requested type was available"},
        {0, 1, "(?]: Unknown error or no error"},
        {10072, 1, "(?]: Unknown error or no error"},
        {2, 1, "(?]: Unknown error or no error"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PXSocketErrorIndex(c.code), c.index) << c.code;
        EXPECT_STREQ(PXSocketErrorText(c.code), c.text) << c.code;
    }
    // Codes 10035 to 10071 run one for one with the indexes 8 to 44.
    for (Uint32 code = 10035; code <= 10071; ++code)
        EXPECT_EQ(PXSocketErrorIndex(code), code - 10027);

    cPXSocketError error;
    EXPECT_EQ(error.GetIndex(), 1u);
    // 10061 - 10027 = 34, the index the refused connect tests below expect.
    error.SetError(10061);
    EXPECT_EQ(error.GetIndex(), 34u);
    cPXString text;
    error.Format(text);
    EXPECT_STREQ(text.ToChar(),
                 "Winsock error 10061 (WSAECONNREFUSED): The connection was refused");
}

TEST(StreamSocket, MovesThroughItsStates)
{
    cNetStarted started;
    cPXStreamSocket listener;
    ASSERT_TRUE(listener.Create());
    // Port 0 lets the system choose a free port, so tests cannot collide on a fixed one.
    // GetLocalName then reads back the port the clients must connect to.
    ASSERT_TRUE(listener.Bind(cPXSocketAddress(0, htonl(INADDR_LOOPBACK))));
    EXPECT_TRUE(listener.IsBound());
    ASSERT_TRUE(listener.Listen(5));
    EXPECT_EQ(listener.GetState(), cPXStreamSocket::kStateListening);
    cPXSocketAddress local;
    ASSERT_TRUE(listener.GetLocalName(local));
    EXPECT_EQ(local.GetAddress(), htonl(INADDR_LOOPBACK));
    EXPECT_NE(local.GetPort(), 0);

    cPXStreamSocket client;
    ASSERT_TRUE(client.Create());
    bool connected = false;
    ASSERT_TRUE(client.ConnectTo(local, connected, 2000));
    EXPECT_TRUE(connected);
    EXPECT_EQ(client.GetState(), cPXStreamSocket::kStateConnected);

    cPXStreamSocket served;
    // These parameters do not hinder the accept: the socket still ends up connected with the
    // accepted handle.
    served.SetParameters(9, 9, 9);
    bool accepted = false;
    ASSERT_TRUE(listener.WaitReadable(kPXSocketWaitForever));
    ASSERT_TRUE(listener.AcceptInto(served, accepted));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(served.GetState(), cPXStreamSocket::kStateConnected);
    // The accept itself records the peer's address, and GetPeerName asks for it again. The two
    // must agree on the port.
    EXPECT_EQ(served.GetPeerAddress().GetAddress(), htonl(INADDR_LOOPBACK));
    cPXSocketAddress peer;
    ASSERT_TRUE(served.GetPeerName(peer));
    EXPECT_EQ(peer.GetPort(), served.GetPeerAddress().GetPort());
    EXPECT_TRUE(served.CheckAlive());

    char buffer[16] = {};
    // With a length of 0 only the plain Receive is refused; peeking, out-of-band receiving and
    // both sends succeed. The refusal does not harm the connection, as the transfers below still
    // work.
    Uint32 length = 0;
    EXPECT_FALSE(served.Receive(buffer, length)) << "a receive of nothing is refused";
    EXPECT_TRUE(served.Peek(buffer, length));
    EXPECT_TRUE(served.ReceiveOutOfBand(buffer, length));
    EXPECT_TRUE(client.Send("x", length, 0));
    EXPECT_TRUE(client.SendOutOfBand("x", length, 0));

    length = 5;
    ASSERT_TRUE(client.Send("hello", length, 0));
    EXPECT_EQ(length, 5u);
    // Length now holds 5 from the send, so it is set back to the buffer's size before each
    // receiving call. The peek leaves the bytes in place, and the receive after it gets the same
    // "hello".
    length = sizeof(buffer);
    ASSERT_TRUE(served.WaitReadable(kPXSocketWaitForever));
    ASSERT_TRUE(served.Peek(buffer, length));
    EXPECT_EQ(std::string(buffer, length), "hello");
    length = sizeof(buffer);
    ASSERT_TRUE(served.Receive(buffer, length));
    EXPECT_EQ(std::string(buffer, length), "hello");

    // Ending only the sending side is enough for the peer to see the end of the stream. Its next
    // Receive fails with length 0 and index 30, which is code 10057, and closes the socket by
    // itself.
    EXPECT_TRUE(client.Shutdown(1));
    EXPECT_EQ(client.GetState(), cPXStreamSocket::kStateShutDown);
    length = sizeof(buffer);
    EXPECT_FALSE(served.Receive(buffer, length)) << "the peer closed";
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(served.GetErrorIndex(), 30u);
    EXPECT_FALSE(served.IsValid());
    EXPECT_EQ(served.GetState(), cPXStreamSocket::kStateClosed);
    EXPECT_FALSE(served.CheckAlive());

    // CloseHandle and Close differ in what they reset: both leave no handle, but only Close clears
    // the bound flag.
    EXPECT_TRUE(listener.CloseHandle());
    EXPECT_EQ(listener.GetState(), cPXStreamSocket::kStateClosed);
    EXPECT_TRUE(listener.IsBound()) << "closing the handle alone keeps the bound flag";
    EXPECT_TRUE(listener.Close());
    EXPECT_FALSE(listener.IsBound());
    EXPECT_TRUE(listener.Shutdown(2)) << "no handle, nothing to shut down";
}

TEST(StreamSocket, ConnectFailuresAndTimeOuts)
{
    cNetStarted started;
    // The inner scope binds a port, notes it and closes the socket again, which leaves an address
    // where nobody listens. A connect to it is refused at once instead of timing out.
    cPXSocketAddress gone;
    {
        cPXStreamSocket listener;
        ASSERT_TRUE(listener.Create());
        ASSERT_TRUE(listener.Bind(cPXSocketAddress(0, htonl(INADDR_LOOPBACK))));
        ASSERT_TRUE(listener.GetLocalName(gone));
    }
    cPXStreamSocket client;
    ASSERT_TRUE(client.Create());
    // Starts as true so that the check below proves ConnectTo clears it on failure.
    bool connected = true;
    EXPECT_FALSE(client.ConnectTo(gone, connected, 1000));
    EXPECT_FALSE(connected);
    EXPECT_EQ(client.GetErrorIndex(), 34u);

    // A full queue drops the request, so the connect waits until its time-out ends it.
    cPXStreamSocket full;
    ASSERT_TRUE(full.Create());
    ASSERT_TRUE(full.Bind(cPXSocketAddress(0, htonl(INADDR_LOOPBACK))));
    ASSERT_TRUE(full.Listen(0));
    cPXSocketAddress target;
    ASSERT_TRUE(full.GetLocalName(target));
    // How many connections a queue of length 0 still takes is up to the system, so up to four are
    // tried until one times out. The array outlives the loop, which keeps the earlier connections
    // open meanwhile.
    cPXStreamSocket queued[4];
    bool timedOut = false;
    for (cPXStreamSocket& socket : queued)
    {
        ASSERT_TRUE(socket.Create());
        if (!socket.ConnectTo(target, connected, 100))
        {
            timedOut = true;
            // Index 33 is code 10060, the time-out. Unlike a pending connect, a timed-out one also
            // gives up its handle, so the socket has to be created again before another try.
            EXPECT_EQ(socket.GetErrorIndex(), 33u);
            EXPECT_FALSE(socket.IsValid());
            EXPECT_EQ(socket.GetState(), cPXStreamSocket::kStateClosed);
            break;
        }
    }
    EXPECT_TRUE(timedOut);
}

TEST(StreamSocket, NonBlockingConnectCompletesByItsEvent)
{
    cNetStarted started;
    cPXStreamSocket listener;
    ASSERT_TRUE(listener.Create());
    ASSERT_TRUE(listener.Bind(cPXSocketAddress(0, htonl(INADDR_LOOPBACK))));
    ASSERT_TRUE(listener.Listen(5));
    cPXSocketAddress target;
    ASSERT_TRUE(listener.GetLocalName(target));

    cPumpRunning pump;
    const cKWRefPtr<cSocketEventTarget> heard(new cSocketEventTarget());
    cPXStreamSocket client;
    ASSERT_TRUE(client.Create());
    client.SetListener(heard.get());
    // Enabling events also makes the socket non-blocking, so it has to come before ConnectTo for
    // the connect to return while still pending.
    ASSERT_TRUE(client.EnableClientEvents());
    EXPECT_EQ(client.GetEventMask(), 0x37u);
    bool connected = true;
    // The true result means only that nothing failed. Callers must look at connected, or at index
    // 8 (10035, would block), to learn that the outcome will arrive as an event.
    ASSERT_TRUE(client.ConnectTo(target, connected, 1000)) << "a pending connect is no failure";
    EXPECT_FALSE(connected);
    EXPECT_EQ(client.GetErrorIndex(), 8u);

    // The watcher reports the connection, then that it can be written to.
    ASSERT_TRUE(pump.DispatchUntil([&] { return heard->types.size() >= 2; }));
    EXPECT_EQ(client.GetState(), cPXStreamSocket::kStateConnected);
    EXPECT_EQ(heard->types[0], kPXSocketMessageConnect);
    EXPECT_EQ(heard->words2[0], 0u);
    EXPECT_EQ(heard->sockets[0], &client);
    EXPECT_EQ(heard->types[1], kPXSocketMessageWrite);

    const std::size_t heardBefore = heard->types.size();
    // Events are matched by handle. One meant for another handle is turned down with false, and
    // the listener hears nothing.
    EXPECT_FALSE(client.OnSocketEvent(client.GetHandle() + 1, kPXSocketEventConnect, 0))
        << "an event of another handle";
    EXPECT_EQ(heard->types.size(), heardBefore);
    // Calls the handler directly to play a failed connect, which loopback would not give here. The
    // state becomes closed and the listener gets error flag 1, yet the handle stays: the close
    // event and the receive below still use it.
    ASSERT_TRUE(client.OnSocketEvent(client.GetHandle(), kPXSocketEventConnect, 10061));
    EXPECT_EQ(client.GetState(), cPXStreamSocket::kStateClosed) << "a connect event with an error";
    EXPECT_EQ(client.GetErrorIndex(), 34u);
    EXPECT_EQ(heard->words2.back(), 1u);
    client.OnSocketEvent(client.GetHandle(), kPXSocketEventClose, 0);
    EXPECT_EQ(heard->types.back(), kPXSocketMessageClose);

    char byte = 0;
    Uint32 length = 1;
    // On a non-blocking socket an empty receive succeeds with length 0, so a caller must check the
    // length before using the buffer.
    EXPECT_TRUE(client.Receive(&byte, length)) << "nothing waiting on a non-blocking socket";
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(client.GetErrorIndex(), 8u);
    EXPECT_TRUE(client.DisableAsyncEvents());
    EXPECT_EQ(client.GetEventMask(), 0u);
}

TEST(StreamSocket, BlockingReceiveRunsOutAsATimeOut)
{
    cNetStarted started;
    cSocketPair pair;
    // Nothing is ever sent, so the blocking receive waits its 20 milliseconds and fails with index
    // 33. The same empty socket in non-blocking mode would return true with index 8.
    ASSERT_TRUE(pair.server.SetReceiveTimeout(20));
    char byte = 0;
    Uint32 length = 1;
    EXPECT_FALSE(pair.server.Receive(&byte, length));
    EXPECT_EQ(pair.server.GetErrorIndex(), 33u);
}

TEST(StreamSocket, OptionsReachTheSystemRecord)
{
    cNetStarted started;
    cPXStreamSocket socket;
    ASSERT_TRUE(socket.Create());
    // Asks the system directly, past the socket class, so a setter and getter that share the same
    // mistake cannot agree with each other unnoticed. The value starts at -1, which no flag reads
    // as.
    const auto raw = [&socket](int name)
    {
        int value = -1;
        socklen_t length = sizeof(value);
        EXPECT_EQ(getsockopt(socket.GetHandle(), SOL_SOCKET, name, &value, &length), 0);
        return value;
    };
    bool on = true;
    ASSERT_TRUE(socket.SetRouting(false));
    EXPECT_EQ(raw(SO_DONTROUTE), 1) << "no routing is SO_DONTROUTE set";
    ASSERT_TRUE(socket.GetRouting(on));
    EXPECT_FALSE(on);
    ASSERT_TRUE(socket.SetRouting(true));
    EXPECT_EQ(raw(SO_DONTROUTE), 0);

    // Pairs each setter and getter with its system option, so a setter wired to the wrong option
    // shows up in the raw value. A new on/off option needs only one more row.
    const struct
    {
        bool (cPXSocket::*set)(bool);
        bool (cPXSocket::*get)(bool&);
        int name;
    } flags[] = {
        {&cPXSocket::SetBroadcast, &cPXSocket::GetBroadcast, SO_BROADCAST},
        {&cPXSocket::SetKeepAlive, &cPXSocket::GetKeepAlive, SO_KEEPALIVE},
        {&cPXSocket::SetOutOfBandInline, &cPXSocket::GetOutOfBandInline, SO_OOBINLINE},
        {&cPXSocket::SetReuseAddress, &cPXSocket::GetReuseAddress, SO_REUSEADDR},
    };
    // Each flag is set and then cleared, because a getter that always answered true would pass the
    // first half alone.
    for (const auto& flag : flags)
    {
        ASSERT_TRUE((socket.*flag.set)(true));
        EXPECT_EQ(raw(flag.name), 1);
        ASSERT_TRUE((socket.*flag.get)(on));
        EXPECT_TRUE(on);
        ASSERT_TRUE((socket.*flag.set)(false));
        ASSERT_TRUE((socket.*flag.get)(on));
        EXPECT_FALSE(on);
    }

    // Both debug pairs are one option; setting it takes a privilege the test may not have.
    ASSERT_TRUE(socket.SetDebugFlag(false));
    ASSERT_TRUE(socket.GetDebug(on));
    EXPECT_FALSE(on);
    if (socket.SetDebug(true))
    {
        ASSERT_TRUE(socket.GetDebugFlag(on));
        EXPECT_TRUE(on);
    }
    else
        EXPECT_EQ(socket.GetErrorIndex(), 4u) << "permission denied";

    Sint32 value = 0;
    ASSERT_TRUE(socket.SetReceiveBufferSize(8192));
    ASSERT_TRUE(socket.GetReceiveBufferSize(value));
    // The system may grant more than was asked (Linux doubles the size for its own bookkeeping),
    // so only the lower bound is checked.
    EXPECT_GE(value, 8192);
    ASSERT_TRUE(socket.SetSendBufferSize(16384));
    ASSERT_TRUE(socket.GetSendBufferSize(value));
    EXPECT_GE(value, 16384);
    ASSERT_TRUE(socket.SetSendTimeout(5000));
    ASSERT_TRUE(socket.GetSendTimeout(value));
    EXPECT_EQ(value, 5000);
    // Whole seconds: the system keeps time-outs in its own ticks.
    ASSERT_TRUE(socket.SetReceiveTimeout(2000));
    ASSERT_TRUE(socket.GetReceiveTimeout(value));
    EXPECT_EQ(value, 2000);
    Uint16 seconds = 0;
    // The two parts of linger, on or off and the seconds, are set and read back together in one
    // call.
    ASSERT_TRUE(socket.SetLinger(true, 9));
    ASSERT_TRUE(socket.GetLinger(on, seconds));
    EXPECT_TRUE(on);
    EXPECT_EQ(seconds, 9);
}

TEST(StreamSocket, AHandleNotOwnedIsLeftOpen)
{
    cNetStarted started;
    int handle = -1;
    {
        cPXStreamSocket socket;
        ASSERT_TRUE(socket.Create());
        handle = socket.GetHandle();
        // From here the destructor must leave the handle alone, and closing it becomes the job of
        // whoever took the number.
        socket.SetHandleNotOwned(true);
    }
    // F_GETFD fails with -1 on a closed handle, so it tells whether the number is still open
    // without changing it.
    EXPECT_NE(fcntl(handle, F_GETFD), -1);
    // Nobody else owns this handle any more; without the close it would leak for the rest of the
    // test run.
    close(handle);
    {
        cPXStreamSocket socket;
        ASSERT_TRUE(socket.Create());
        handle = socket.GetHandle();
    }
    // This holds only while nothing else opens a file or socket in between, as the system hands
    // out freed numbers again.
    EXPECT_EQ(fcntl(handle, F_GETFD), -1) << "an owned handle is closed with its socket";
}

TEST(NetManager, StartsAndStopsTheSocketLibraryOnce)
{
    const cKWRefPtr<cPXNetManager> manager(new cPXNetManager());
    EXPECT_EQ(manager->GetServiceID(), kPXNetManager_SystemServiceID);
    EXPECT_EQ(manager->GetServicePriority(), 0);
    for (Uint32 i = 0; i < cPXNetManager::kRemoteAccessEntries; ++i)
        EXPECT_EQ(manager->GetRemoteAccessEntry(i), nullptr);
    // An id that is not answered must leave the pointer null. An answered one hands out a
    // reference, which the loop gives back so that the manager can still be destroyed.
    const struct
    {
        Uint32 iid;
        bool answered;
    } ids[] = {{0x287fb697, true}, {0x94af390c, true}, {1, false}, {0x12345678, false}};
    for (const auto& id : ids)
    {
        void* out = nullptr;
        EXPECT_EQ(manager->QueryInterface(id.iid, &out), id.answered) << std::hex << id.iid;
        if (out)
            static_cast<cIKWSystemService*>(out)->Release();
    }

    // The manager exists but has not been started, so creating a socket fails with index 48, the
    // "not initialized" entry of the error table.
    cPXStreamSocket before;
    EXPECT_FALSE(before.Create());
    EXPECT_EQ(before.GetErrorIndex(), 48u) << "no socket before the service starts";

    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(manager->GetMajorVersion(), 2);
    EXPECT_EQ(manager->GetMinorVersion(), 0);
    // If the second Init counted as another start-up, the single Shutdown below would leave the
    // library running and the later Create would succeed.
    ASSERT_TRUE(manager->Init()) << "a second start-up does nothing";
    ASSERT_TRUE(manager->Shutdown());
    cPXStreamSocket after;
    EXPECT_FALSE(after.Create()) << "one stop undid the one start-up";
    // Stopping again after a completed stop is harmless and still returns true.
    EXPECT_TRUE(manager->Shutdown());
}

TEST(NetManager, FallsBackToVersionOneOne)
{
    // The limit makes the first version asked for, 2.0, unavailable, so Init has to succeed with
    // its second try, 1.1.
    PXSocketLimitVersion(1);
    const cKWRefPtr<cPXNetManager> older(new cPXNetManager());
    EXPECT_TRUE(older->Init());
    EXPECT_EQ(older->GetMajorVersion(), 1);
    EXPECT_EQ(older->GetMinorVersion(), 1);
    EXPECT_TRUE(older->Shutdown());

    // With limit 0 both tries are refused. Init returns false but IsStarted still answers true, so
    // that flag alone does not prove that sockets can be created.
    PXSocketLimitVersion(0);
    const cKWRefPtr<cPXNetManager> refused(new cPXNetManager());
    EXPECT_FALSE(refused->Init());
    EXPECT_TRUE(refused->IsStarted()) << "the started flag stays after both versions fail";
    EXPECT_EQ(refused->GetLastError(), kPXSocketErrorVersionRefused);
    // The limit outlives the managers, so it is put back to 2 before the test ends; otherwise
    // later tests in the same process could not start the service. Raising it does not start
    // anything, which is why Create still fails.
    PXSocketLimitVersion(2);
    cPXStreamSocket socket;
    EXPECT_FALSE(socket.Create());
    EXPECT_EQ(socket.GetErrorIndex(), 48u);
    EXPECT_FALSE(refused->Shutdown()) << "there was no start-up to give back";
}
