/*
 * Starts and stops the whole application and looks from outside at what its network service does:
 * whether sockets work, and whether the command generator accepts connections on its port. The
 * command line decides if and where the generator listens, so the tests start the application once
 * for each option and probe the ports with a client socket of their own.
 */
#include "AppFixture.h"

#include "platform/PXSocketLayer.h"
#include "tests/util/PortLock.h"
#include "web/net/cPXNetCommandGenerator.h"
#include "web/net/cPXNetManager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace
{

// Whether something accepts connections on the net command port; the test's own start-up of
// the socket layer keeps it usable while the application's service is stopped.
bool _PortAnswers(Uint16 port = kPXNetCommandPort)
{
    // Each successful start-up is paired with the clean-up below; a failed one has nothing to
    // undo.
    if (!PXSocketStartup(0x0002, nullptr))
        return false;
    cPXStreamSocket client;
    bool connected = false;
    // The call's success is not enough: connected must be set too. Port and address are passed in
    // network byte order.
    const bool answered =
        client.Create() &&
        client.ConnectTo(cPXSocketAddress(htons(port), htonl(INADDR_LOOPBACK)),
                         connected, 2000) &&
        connected;
    client.Close();
    PXSocketCleanup();
    return answered;
}

class NetStartUp : public cAppFixture
{
};

class NetCommandPortStartUp : public cAppFixture
{
protected:
    // Held as a member, so the lock lasts for the whole test, over all its starts and stops.
    cPortLock port{kPXNetCommandPort};
};

} // namespace

TEST_F(NetStartUp, TheNetworkServiceRunsWithTheApplication)
{
    ASSERT_TRUE(Start());
    cKWRefPtr<cIKWSystemService> service;
    ASSERT_TRUE(KWGetSystemService(kPXNetManager_SystemServiceID, kPXNetManagerIID, service));
    EXPECT_TRUE(static_cast<cPXNetManager*>(service.get())->IsStarted());
    cPXStreamSocket socket;
    EXPECT_TRUE(socket.Create()) << "sockets work while the services run";
    // The test gives up its reference before the services are stopped.
    service.Reset();
    Stop();
    cPXStreamSocket after;
    EXPECT_FALSE(after.Create());
    EXPECT_EQ(after.GetErrorIndex(), 48u) << "the service stopped the socket layer";
}

TEST_F(NetCommandPortStartUp, TheGeneratorListensOnlyWhenTheCommandLineAsksForIt)
{
    const struct
    {
        const char* option;
        bool listens;
    } cases[] = {
        {"-NetCommandGenerator:on", true},
        {"-NetCommandGenerator:ENABLED", true},
        {"-NetCommandGenerator:off", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option ? c.option : "no option");
        std::vector<std::string> arguments;
        // The null case starts with no argument at all, to show that the generator is off by
        // default.
        if (c.option)
            arguments.push_back(c.option);
        ASSERT_TRUE(Start(arguments));
        EXPECT_EQ(_PortAnswers(), c.listens);
        Stop();
        // The next case uses the same port, so it has to be free again by now.
        EXPECT_FALSE(_PortAnswers()) << "the generator goes with the application";
    }
}

// A port of the command line's moves the generator there; what is no port leaves the fixed one.
TEST_F(NetCommandPortStartUp, TheCommandLineMayGiveTheGeneratorAnotherPort)
{
    // Has to be the 50027 written in the options below; if the constant changes, those texts must
    // change with it.
    const Uint16 other = kPXNetCommandPort + 7;
    const cPortLock otherLock{other};
    const struct
    {
        // Refused are 0, 65536, which is one more than 16 bits hold, a number with a letter behind
        // it, and an empty value.
        const char* option;
        Uint16 listening;
    } cases[] = {
        {"-NetCommandPort:50027", other},
        {"-NetCommandPort:0", kPXNetCommandPort},
        {"-NetCommandPort:65536", kPXNetCommandPort},
        {"-NetCommandPort:50027x", kPXNetCommandPort},
        {"-NetCommandPort:", kPXNetCommandPort},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        ASSERT_TRUE(Start({"-NetCommandGenerator:on", c.option}));
        EXPECT_TRUE(_PortAnswers(c.listening));
        // The port not chosen must be silent, so the generator has moved rather than opened a
        // second port.
        EXPECT_EQ(_PortAnswers(c.listening == other ? kPXNetCommandPort : other), false);
        Stop();
    }
}
