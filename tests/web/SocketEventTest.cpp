/*
 * Drives socket events from end to end: a socket with a listener asks for events, the watcher
 * posts them to the message pump, and the test's own thread dispatches them to a recording target.
 * Nothing is heard until the pump is dispatched, so the tests can look at an event while it is
 * still queued. They show that an event stays quiet until its matching call, that dropping the
 * registration also drops what is queued, and that a running pump is required.
 */
#include "NetTestSupport.h"

#include "platform/PXSocketWatcher.h"
#include "web/net/cPXStreamSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>

namespace
{

Uint32 _Count(const cSocketEventTarget& heard, Uint32 type)
{
    return static_cast<Uint32>(std::count(heard.types.begin(), heard.types.end(), type));
}

} // namespace

// Each event comes once, and again only after the call that re-enables it.
TEST(SocketEvents, ComeOnceUntilTheirCallReenablesThem)
{
    // Locals are destroyed in reverse order: the sockets go first, then the pump drains and stops,
    // then the network service shuts down.
    cNetStarted net;
    cPumpRunning pump;
    const cKWRefPtr<cSocketEventTarget> heard(new cSocketEventTarget());
    cPXStreamSocket listener;
    ASSERT_TRUE(listener.Create());
    ASSERT_TRUE(listener.Bind(cPXSocketAddress(0, htonl(INADDR_LOOPBACK))));
    ASSERT_TRUE(listener.Listen(5));
    cPXSocketAddress target;
    ASSERT_TRUE(listener.GetLocalName(target));
    listener.SetListener(heard.get());
    ASSERT_TRUE(listener.EnableAcceptEvents());
    const Uint32 setUps = PXSocketWatcherSetUps();
    EXPECT_EQ(setUps, 1u);

    cPXStreamSocket clients[2];
    bool connected = false;
    // Both connects finish before anything is accepted, because the listen queue of 5 holds them.
    // That leaves two clients behind a single accept event.
    for (cPXStreamSocket& client : clients)
    {
        ASSERT_TRUE(client.Create());
        ASSERT_TRUE(client.ConnectTo(target, connected, 2000));
    }
    ASSERT_TRUE(pump.DispatchUntil([&] { return _Count(*heard, kPXSocketMessageAccept) >= 1; }));
    // DispatchUntil stops as soon as the count reaches 1, so this extra pass would deliver a
    // wrongly queued second event.
    pump.Dispatch();
    EXPECT_EQ(_Count(*heard, kPXSocketMessageAccept), 1u) << "two waiting, one event";
    cPXStreamSocket served;
    ASSERT_TRUE(listener.AcceptInto(served, connected));
    ASSERT_TRUE(connected);
    ASSERT_TRUE(pump.DispatchUntil([&] { return _Count(*heard, kPXSocketMessageAccept) >= 2; }))
        << "the accept re-enabled it for the second";

    const cKWRefPtr<cSocketEventTarget> reader(new cSocketEventTarget());
    served.SetListener(reader.get());
    ASSERT_TRUE(served.EnableAsyncEvents(kPXSocketEventRead | kPXSocketEventClose));
    EXPECT_EQ(PXSocketWatcherSetUps(), setUps) << "the watcher is set up once per process";
    Uint32 length = 3;
    ASSERT_TRUE(clients[0].Send("abc", length, 0));
    ASSERT_TRUE(pump.DispatchUntil([&] { return _Count(*reader, kPXSocketMessageRead) >= 1; }));
    length = 3;
    ASSERT_TRUE(clients[0].Send("def", length, 0));
    char buffer[8];
    Uint32 received = 0;
    // Until the receive, the new bytes bring no second event.
    ASSERT_TRUE(served.BytesAvailable(received, kPXSocketWaitForever));
    pump.Dispatch();
    EXPECT_EQ(_Count(*reader, kPXSocketMessageRead), 1u);
    // Taking 2 of the 6 bytes sent leaves data unread, so the receive both re-enables the read
    // event and gives it something to report.
    received = 2;
    ASSERT_TRUE(served.Receive(buffer, received));
    ASSERT_TRUE(pump.DispatchUntil([&] { return _Count(*reader, kPXSocketMessageRead) >= 2; }));

    clients[0].Close();
    // The close is reported although bytes are still unread on this side.
    ASSERT_TRUE(pump.DispatchUntil([&] { return _Count(*reader, kPXSocketMessageClose) >= 1; }));
    EXPECT_EQ(served.GetState(), cPXStreamSocket::kStateClosed);
    EXPECT_EQ(reader->words2.back(), 0u);
}

TEST(SocketEvents, MaskZeroDropsTheRegistrationAndItsQueuedEvents)
{
    cNetStarted net;
    cPumpRunning pump;
    cSocketPair pair;
    const cKWRefPtr<cSocketEventTarget> heard(new cSocketEventTarget());
    pair.server.SetListener(heard.get());
    ASSERT_TRUE(pair.server.EnableAsyncEvents(kPXSocketEventRead));
    EXPECT_TRUE(pair.server.HasNotifyWindow());
    Uint32 length = 1;
    ASSERT_TRUE(pair.client.Send("x", length, 0));
    // Let the watcher post the event without dispatching it, then drop the registration.
    ASSERT_TRUE(PXWaitMessageTimeout(20000));
    // The read event is already in the queue here, so turning events off has to silence it as well
    // as stop new ones.
    ASSERT_TRUE(pair.server.DisableAsyncEvents());
    EXPECT_FALSE(pair.server.HasNotifyWindow());
    pump.Dispatch();
    EXPECT_TRUE(heard->types.empty());

    // The unread "x" is still waiting, so enabling again reports it without another send.
    ASSERT_TRUE(pair.server.EnableAsyncEvents(kPXSocketEventRead)) << "enabled again";
    EXPECT_TRUE(pair.server.HasNotifyWindow());
    ASSERT_TRUE(pump.DispatchUntil([&] { return !heard->types.empty(); }));
    EXPECT_EQ(heard->types[0], kPXSocketMessageRead);
}

TEST(SocketEvents, NeedTheMessagePump)
{
    cNetStarted net;
    cSocketPair pair;
    // No pump is started here, and the enable call reports that by failing instead of registering
    // events nobody could dispatch.
    EXPECT_FALSE(pair.server.EnableAsyncEvents(kPXSocketEventRead));
}
