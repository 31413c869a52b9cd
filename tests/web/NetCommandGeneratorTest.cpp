/*
 * Checks the generator that takes commands over a loopback port: how it reads a request, decodes
 * it, runs the command and writes the reply. A request is a plain line or an HTTP POST, and the
 * form number found while reading decides how the reply is written. The static steps are tested
 * directly, over connected socket pairs where a socket is needed; the last tests start the
 * generator and reach it through the port. There it works by a poll message in the message
 * server's queue, so a connection is served only after the test moves the fake clock and pumps the
 * queue.
 */
#include "NetTestSupport.h"

#include "framework/cKWCommandMessage.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "tests/util/FakeClock.h"
#include "tests/util/PortLock.h"
#include "util/cPXString.h"
#include "web/net/cPXNetCommandGenerator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{

constexpr Uint32 kCityNameCommand = 0x7e5a0001;

// Sends the request to the port and reads the reply up to the generator's close.
std::string _Exchange(const std::string& request)
{
    cPXStreamSocket client;
    if (!client.Create())
        return "<no socket>";
    bool connected = false;
    // Both the result of the call and the flag it sets have to be true. A failure comes back as
    // text in angle brackets, which a test can compare like a reply.
    if (!client.ConnectTo(cPXSocketAddress(htons(kPXNetCommandPort), htonl(INADDR_LOOPBACK)),
                          connected, 5000) ||
        !connected)
        return "<no connection>";
    Uint32 length = static_cast<Uint32>(request.size());
    client.Send(request.data(), length, 0);
    std::string reply;
    char chunk[256];
    for (;;)
    {
        // The length goes in as the room in chunk and comes back as the bytes received, so it is
        // set again on each round; 0 means that the other side has closed.
        length = sizeof(chunk);
        if (!client.Receive(chunk, length) || length == 0)
            break;
        reply.append(chunk, length);
    }
    return reply;
}

// A framework with a message server and a command server that knows one command, GetCityName,
// whose output is the city's name.
class NetCommandFrameWork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        messages->Init();
        commands->Init();
        city->onMessage = [](cIKWMessage* message)
        {
            void* raw = nullptr;
            ASSERT_TRUE(message->QueryInterface(kKWCommandMessageIID, &raw));
            cKWRefPtr<cKWCommandMessage> command;
            // Attach takes over the reference that QueryInterface added, so the command is
            // released once when the handler returns.
            command.Attach(static_cast<cKWCommandMessage*>(raw));
            command->GetOutputParameters()->SetValue(0, cKWVariant("Old Harbour"));
        };
        ASSERT_TRUE(commands->RegisterCommand(kCityNameCommand, "GetCityName", nullptr));
        messages->AddTarget(city, kCityNameCommand);
    }
    void TearDown() override
    {
        // The servers shut down in the reverse order of their Init, and the framework is unset
        // last, so both can still find it.
        commands->Shutdown();
        messages->Shutdown();
        KWSetFrameWork(nullptr);
    }

    // What the command server writes for the command line.
    std::string _OutputOf(const char* commandLine)
    {
        cPXString output;
        // Taken from the command server itself, so the reply tests do not depend on how it lays
        // out its output.
        cPXNetCommandGenerator::ExecuteCommand(cPXString(commandLine), output);
        return output.str();
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    cNetStarted net;
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cTestTarget> city{new cTestTarget("city")};
};

class NetCommandPort : public NetCommandFrameWork
{
protected:
    // The port number is fixed, so tests that listen on it hold a lock for their whole run; the
    // tests on socket pairs use the base fixture and need none.
    cPortLock port{kPXNetCommandPort};
};

// Pumps the message server, the clock a poll interval on each round, until the exchange ends.
std::string _ServeExchange(cKWMessageServer& messages, cFakeClock& clock,
                           const std::string& request)
{
    std::atomic<bool> done{false};
    std::string reply;
    // The exchange blocks until the reply has ended, so it runs on its own thread while this one
    // pumps the server that has to answer it.
    std::thread client(
        [&]
        {
            reply = _Exchange(request);
            done = true;
        });
    // The bound only keeps a broken exchange from hanging the run.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < giveUp)
    {
        // One millisecond more than the interval, so that a waiting poll is due on this round.
        clock.AdvanceMilliseconds(kPXNetCommandPollInterval + 1);
        messages.ProcessQueue(16);
        std::this_thread::yield();
    }
    client.join();
    return reply;
}

} // namespace

TEST(NetCommandRequest, ReadsBothFormsWithTheirEdgeCases)
{
    cNetStarted net;
    // Longer than a line may be; it is refused both with a line end behind it and without one.
    const std::string bigLine(70000, 'x');
    const struct
    {
        const char* name;
        // Sent and followed by a close. The body cmd=GetCityName+now has the 19 bytes its header
        // states, and its + decodes to a space. With a stated length of 400 the close ends the
        // body early, and the %41 in it becomes A. A percent with fewer than two characters after
        // it is dropped together with them, so ab%4 gives ab.
        std::string bytes;
        bool ok;
        const char* commandLine;
        // 1 for a plain line, 2 for an HTTP POST; not compared when the request is refused.
        Uint32 form;
    } cases[] = {
        {"plain with CR LF", "GetCityName\r\nrest", true, "GetCityName", 1},
        {"plain ended by the close", "GetCityName", true, "GetCityName", 1},
        {"nothing before the close", "", false, "", 0},
        {"POST with its length", "POST / HTTP/1.1\r\nContent-Length: 19\r\n\r\ncmd=GetCityName+now",
         true, "GetCityName now", 2},
        {"length header in other capitals",
         "POST / HTTP/1.0\r\nCONTENT-length: 11\r\n\r\nGetCityName", true, "GetCityName", 2},
        {"short body ended by the close",
         "POST / HTTP/1.1\r\ncontent-length: 400\r\n\r\ncmd=Echo%41B", true, "EchoAB", 2},
        {"no length: body to the line end", "POST / HTTP/1.1\r\nHost: x\r\n\r\ncmd=a+b\r\nmore",
         true, "a b", 2},
        {"POST without HTTP/", "POST something\n", true, "POST something", 1},
        {"a trailing percent", "POST / HTTP/1.1\r\n\r\ncmd=ab%", true, "ab", 2},
        {"a percent and one character", "POST / HTTP/1.1\r\n\r\ncmd=ab%4", true, "ab", 2},
        {"empty body", "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", true, "", 2},
        {"headers cut off", "POST / HTTP/1.1\r\nHost: x\r\n", false, "", 0},
        {"length that is no number", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\ncmd=a", false,
         "", 0},
        {"length past the bound", "POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\ncmd=a",
         false, "", 0},
        {"a line past the bound", bigLine + "\n", false, "", 0},
        {"no line end within the bound", bigLine, false, "", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cSocketPair pair;
        pair.WriteAndClose(c.bytes);
        cPXString commandLine;
        Uint32 form = 0;
        const bool ok = cPXNetCommandGenerator::ReadRequest(pair.server, commandLine, form);
        // Closed before Join: a refused request may leave bytes unread, and the writing side must
        // not be left waiting for someone to take them.
        pair.server.Close();
        pair.Join();
        EXPECT_EQ(ok, c.ok);
        if (ok)
        {
            EXPECT_EQ(commandLine.str(), c.commandLine);
            EXPECT_EQ(form, c.form);
        }
    }
}

TEST(NetCommandRequest, FormValuesDecode)
{
    const struct
    {
        // The value starts after the first =, so a=b=c gives b=c, and a body without one is taken
        // whole. In %4z two characters do follow the percent, but the hex digits stop at z, so the
        // result is the single character 4.
        const char* body;
        const char* value;
    } cases[] = {
        {"cmd=Say+hello", "Say hello"},
        {"Whole+body", "Whole body"},
        {"a=b=c", "b=c"},
        {"x=%41%62", "Ab"},
        {"x=%", ""},
        {"x=ab%4", "ab"},
        {"x=%4z", "\x04"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cPXNetCommandGenerator::DecodeFormValue(cPXString(c.body)).str(),
                  std::string(c.value))
            << c.body;
}

TEST(NetCommandRequest, ReadsStopWhenAReceiveMovesNothing)
{
    cNetStarted net;
    cPumpRunning pump;
    cSocketPair pair;
    // Nothing is sent to this pair. A blocking read would wait; this one comes back with no bytes,
    // and with the largest possible bound it cannot be the bound that stops it. Text already in
    // the buffer then still counts as a line.
    ASSERT_TRUE(pair.server.EnableAsyncEvents(kPXSocketEventRead)) << "non-blocking";
    cPXString line;
    std::string buffer;
    EXPECT_FALSE(cPXNetCommandGenerator::ReadLine(pair.server, line, buffer, 0xFFFFFFFFu));
    buffer = "partial";
    ASSERT_TRUE(cPXNetCommandGenerator::ReadLine(pair.server, line, buffer, 0xFFFFFFFFu));
    EXPECT_EQ(line.str(), "partial");
}

TEST_F(NetCommandFrameWork, RepliesByteForByte)
{
    const std::string output = _OutputOf("GetCityName");
    // Makes sure that the command really ran, so that the replies below are not compared around an
    // empty output.
    EXPECT_NE(output.find("Old Harbour"), std::string::npos);
    const struct
    {
        // Form 1 gets the bare output and a line end. Form 2 gets headers first, and there the
        // header lines end in a bare LF while the blank line after them is CR LF; the comparison
        // is exact, so a change to either fails.
        Uint32 form;
        std::string reply;
    } cases[] = {
        {1, output + "\n"},
        {2, "HTTP/1.1 200 OK\nServer: cPXNetCommandGenerator/1.0\nContent-type: text/plain\n"
            "Connection: close\n\r\nCommand:\n   GetCityName\nResult:\n   " +
                output + "\n"},
    };
    for (const auto& c : cases)
    {
        cSocketPair pair;
        ASSERT_TRUE(cPXNetCommandGenerator::SendReply(pair.server, cPXString("GetCityName"),
                                                      cPXString(output), c.form));
        pair.server.Close();
        std::string received;
        char chunk[128];
        Uint32 length = sizeof(chunk);
        while (pair.client.Receive(chunk, length) && length > 0)
        {
            received.append(chunk, length);
            length = sizeof(chunk);
        }
        EXPECT_EQ(received, c.reply);
    }

    cSocketPair gone;
    gone.client.Close();
    EXPECT_FALSE(cPXNetCommandGenerator::SendReply(gone.server, cPXString("x"), cPXString("y"), 1));
}

TEST_F(NetCommandFrameWork, AnswersItsInterfacesAndPostsItsPoll)
{
    const cKWRefPtr<cPXNetCommandGenerator> generator(new cPXNetCommandGenerator());
    const struct
    {
        Uint32 iid;
        bool answered;
    } ids[] = {{1, true}, {0x2bbda365, true}, {0x2bbda368, true}, {0x452294aa, true}, {7, false}};
    for (const auto& id : ids)
    {
        void* out = nullptr;
        EXPECT_EQ(generator->QueryInterface(id.iid, &out), id.answered) << std::hex << id.iid;
        // An interface that was answered carries a reference, which has to be given back.
        if (out)
            static_cast<cIKWUnknown*>(out)->Release();
    }
    EXPECT_TRUE(generator->DoMessage(nullptr));
    EXPECT_EQ(messages->GetQueueLength(), 0u);
    ASSERT_TRUE(generator->Shutdown()) << "shutting down what never started";
    EXPECT_EQ(messages->GetQueueLength(), 0u);
}

TEST_F(NetCommandPort, ServesBothFormsOnTheLoopbackPort)
{
    cFakeClock clock;
    const cKWRefPtr<cPXNetCommandGenerator> generator(new cPXNetCommandGenerator());
    ASSERT_TRUE(generator->Init());
    ASSERT_TRUE(generator->Init());
    EXPECT_EQ(messages->GetQueueLength(), 1u) << "one poll message, also after a second Init";
    ASSERT_EQ(generator->GetListeningSocket().GetState(), cPXStreamSocket::kStateListening);
    cPXSocketAddress local;
    ASSERT_TRUE(generator->GetListeningSocket().GetLocalName(local));
    EXPECT_EQ(local.GetAddress(), htonl(INADDR_LOOPBACK)) << "the loopback address only";
    EXPECT_EQ(ntohs(local.GetPort()), kPXNetCommandPort);
    bool reuse = false;
    ASSERT_TRUE(generator->GetListeningSocket().GetReuseAddress(reuse));
    EXPECT_TRUE(reuse);

    const std::string output = _OutputOf("GetCityName");
    EXPECT_EQ(_ServeExchange(*messages, clock, "GetCityName\n"), output + "\n");
    const std::string posted =
        _ServeExchange(*messages, clock,
                       "POST / HTTP/1.1\r\nHost: 127.0.0.1:50020\r\nContent-Length: 15\r\n"
                       "Content-Type: application/x-www-form-urlencoded\r\n\r\ncmd=GetCityName");
    // A backward search from position 0 can match only there, so this tests how the reply starts.
    EXPECT_EQ(posted.rfind("HTTP/1.1 200 OK\n", 0), 0u);
    EXPECT_NE(posted.find("Command:\n   GetCityName\nResult:\n   " + output + "\n"),
              std::string::npos);

    ASSERT_TRUE(generator->Shutdown());
    EXPECT_FALSE(generator->GetListeningSocket().IsValid());
    // Nothing pumps the queue now, so this can run on the test's own thread only because the
    // connection fails.
    EXPECT_EQ(_Exchange("GetCityName\n"), "<no connection>") << "nothing listens after Shutdown";
}

TEST_F(NetCommandPort, TwoConnectionsAreServedOnTwoPolls)
{
    cFakeClock clock;
    const cKWRefPtr<cPXNetCommandGenerator> generator(new cPXNetCommandGenerator());
    ASSERT_TRUE(generator->Init());
    // Both requests wait in the backlog before the first poll.
    cPXStreamSocket clients[2];
    for (cPXStreamSocket& client : clients)
    {
        ASSERT_TRUE(client.Create());
        bool connected = false;
        ASSERT_TRUE(client.ConnectTo(
            cPXSocketAddress(htons(kPXNetCommandPort), htonl(INADDR_LOOPBACK)), connected, 5000));
        ASSERT_TRUE(connected);
        Uint32 length = 12;
        ASSERT_TRUE(client.Send("GetCityName\n", length, 0));
    }
    // Looks, without waiting, whether a reply has arrived.
    const auto served = [&clients](int i) { return clients[i].WaitReadable(0); };

    messages->ProcessQueue(16);
    EXPECT_FALSE(served(0)) << "no poll before the interval has passed";
    clock.AdvanceMilliseconds(kPXNetCommandPollInterval + 1);
    messages->ProcessQueue(16);
    // Different answers mean that exactly one of the two was served; which one is left open.
    EXPECT_NE(served(0), served(1)) << "one connection a poll";
    messages->ProcessQueue(16);
    EXPECT_NE(served(0), served(1)) << "the next poll waits for the interval";
    clock.AdvanceMilliseconds(kPXNetCommandPollInterval + 1);
    messages->ProcessQueue(16);
    const std::string output = _OutputOf("GetCityName") + "\n";
    for (cPXStreamSocket& client : clients)
    {
        char reply[256];
        Uint32 length = sizeof(reply);
        ASSERT_TRUE(client.WaitReadable(0));
        ASSERT_TRUE(client.Receive(reply, length));
        EXPECT_EQ(std::string(reply, length), output);
    }
    generator->Shutdown();
}

TEST_F(NetCommandPort, AGeneratorLeftRunningGoesWithTheMessageServer)
{
    // Only the server's registration keeps it: the server's shutdown releases it once, and
    // its own shutdown must not reach back into the server (under the address sanitizer a
    // second delete fails the test).
    {
        const cKWRefPtr<cPXNetCommandGenerator> generator(new cPXNetCommandGenerator());
        ASSERT_TRUE(generator->Init());
    }
    // TearDown shuts the message server down once more, so a second Shutdown has to be harmless.
    messages->Shutdown();
    EXPECT_EQ(_Exchange("GetCityName\n"), "<no connection>") << "its port closed with it";
}
