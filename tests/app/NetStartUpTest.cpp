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
bool _PortAnswers()
{
    if (!PXSocketStartup(0x0002, nullptr))
        return false;
    cPXStreamSocket client;
    bool connected = false;
    const bool answered =
        client.Create() &&
        client.ConnectTo(cPXSocketAddress(htons(kPXNetCommandPort), htonl(INADDR_LOOPBACK)),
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
        if (c.option)
            arguments.push_back(c.option);
        ASSERT_TRUE(Start(arguments));
        EXPECT_EQ(_PortAnswers(), c.listens);
        Stop();
        EXPECT_FALSE(_PortAnswers()) << "the generator goes with the application";
    }
}
