/*
 * Runs the HTTP client, and the WWW system on top of it, against a loopback server over real
 * sockets, and checks both what is reported and what the server was asked. Requests return an id
 * at once and finish elsewhere; the notify target copies each finished result under a lock, and a
 * test waits for it by id. The server's handlers build their answers from the request text, and
 * some wait at a gate until the test has arranged the queue behind them. The client is shut down
 * before the resolver pool and before the target it reports to goes away.
 */
#include "LoopbackHTTPServer.h"
#include "NetTestSupport.h"
#include "WWWDocumentTarget.h"
#include "WebLog.h"
#include "WebScratch.h"

#include "platform/PXSocketLayer.h"
#include "util/cPXString.h"
#include "web/http/cPXHTTPClient.h"
#include "web/net/cPXHostResolver.h"
#include "web/www/cKWWWWRequest.h"
#include "web/www/cKWWWWSystem.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

namespace
{

// Takes the text between the first two spaces: "GET /c HTTP/1.1" gives "/c". Without a space, npos
// + 1 wraps to 0 and the whole text comes back.
std::string _PathOf(const std::string& request)
{
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

// What the client reported for each request, copied during the delivery.
class cHTTPReports : public cCountedTarget<cIKWMessageTarget, kKWMessageTargetIID>
{
public:
    // The defaults are also what WaitFor returns when nothing arrived, so an id of 0 marks a
    // missing report.
    struct sReport
    {
        Uint32 id = 0;
        Uint32 status = 0;
        bool ok = false;
        std::string body;
        bool inFile = false;
        std::string url;
        std::string firstUrl;
    };

    // Receives the client's messages and answers true to those that are not a finished request.
    // The entry is read in full during the call, so the stored report does not depend on it
    // afterwards.
    bool DoMessage(cIKWMessage* message) override
    {
        if (message->GetType() != kPXHTTPMessageRequestDone)
            return true;
        const auto* entry = message->GetDataAs<cPXHTTPRequestEntry>(3);
        sReport report;
        report.id = entry->id;
        report.status = entry->status;
        report.ok = message->GetData(2) != 0;
        // A request can end without a response, for instance when no connection was made; body and
        // addresses then stay empty.
        if (entry->response)
        {
            report.body = entry->response->body.str();
            report.inFile = entry->response->bodyInFile;
            report.url = entry->response->url.str();
            report.firstUrl = entry->response->firstUrl.str();
            // For a spooled body the response holds the file's path. The content is read now,
            // while the file is there.
            if (report.inFile)
            {
                std::ifstream in(report.body, std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                spooled = text.str();
            }
        }
        // Taken after the file has been read, so spooled is complete before the report can be
        // seen. A test that has waited for the id may then read spooled without the lock.
        std::lock_guard lock(mMutex);
        mReports[report.id] = report;
        mArrived.notify_all();
        return true;
    }
    // Waits up to 30 seconds, so a lost report fails the test instead of hanging it. The condition
    // looks in the map, so a report that came before the call counts too, and it stays there to be
    // asked for again.
    sReport WaitFor(Uint32 id)
    {
        std::unique_lock lock(mMutex);
        mArrived.wait_for(lock, std::chrono::seconds(30), [&] { return mReports.count(id) > 0; });
        return mReports.count(id) ? mReports[id] : sReport{};
    }
    std::size_t Count()
    {
        std::lock_guard lock(mMutex);
        return mReports.size();
    }

    // Content of the latest spooled body; the next one overwrites it.
    std::string spooled;

private:
    std::mutex mMutex;
    std::condition_variable mArrived;
    std::map<Uint32, sReport> mReports;
};

// Computes Content-Length from the body. The blank line follows extra directly, so every header
// line passed there must end with its own CR LF.
cLoopbackHTTPServer::sAnswer _Ok(const std::string& body, const std::string& extra = "")
{
    return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
            "\r\n" + body};
}

class HTTPClient : public ::testing::Test
{
protected:
    // The spool folder is made on disk first; target and folder are set before any test can send a
    // request.
    HTTPClient() : scratch("http")
    {
        std::filesystem::create_directories(scratch.Folder("spool"));
        client->Init();
        client->SetNotifyTarget(reports.get());
        client->SetSpoolFolder(cPXString(scratch.Folder("spool")));
    }
    // The client stops first, while reports and the scratch folder still exist; the resolver pool
    // follows once the client no longer needs it.
    ~HTTPClient() override
    {
        client->Shutdown();
        ShutdownResolverPool(0xFFFFFFFFu);
    }

    // Sends a plain GET without body or extra headers. An id of 0 would mean the request was
    // refused, and no report follows for that.
    Uint32 Get(const std::string& url)
    {
        return client->Request(kPXHTTPMethodGet, cPXString(url), nullptr, false, nullptr, 0, 0);
    }

    // Declared first, so the network is started before the client is made and ends after it is
    // gone.
    cNetStarted net;
    cWebScratchFolder scratch;
    cKWRefPtr<cPXHTTPClient> client{new cPXHTTPClient()};
    cKWRefPtr<cHTTPReports> reports{new cHTTPReports()};
};

} // namespace

TEST_F(HTTPClient, SendsTheRequestTextAndUsesTheConnectionAgain)
{
    // The first answer waits until the second request is queued behind it.
    std::mutex gate;
    // The gate's three variables stand before the server, so they outlive the handler that refers
    // to them.
    std::condition_variable opened;
    bool open = false;
    cLoopbackHTTPServer server(
        [&](const std::string& request)
        {
            std::unique_lock lock(gate);
            // The limit keeps a failed test from blocking the handler for good.
            opened.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
            return _Ok("page " + _PathOf(request));
        });
    const tPXHTTPHeader header{cPXString("Accept"), cPXString("*/*")};
    const Uint32 first = client->Request(kPXHTTPMethodGet, cPXString(server.Url("/a/b.html?q=1")),
                                         nullptr, false, &header, 1, 7);
    ASSERT_NE(first, 0u);
    const Uint32 second = Get(server.Url("/c"));
    {
        // Changed under the lock, so the handler cannot miss the change between its check and its
        // wait.
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    const auto report = reports->WaitFor(first);
    EXPECT_EQ(report.status, kPXHTTPStatusSuccess);
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.body, "page /a/b.html?q=1");
    EXPECT_EQ(reports->WaitFor(second).body, "page /c");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The caller's own header goes out before Host.
    EXPECT_EQ(requests[0], "GET /a/b.html?q=1 HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\n\r\n")
        << "the Host header holds the host without its port";
    EXPECT_EQ(server.Connections(), 1) << "the live connection served both";
    EXPECT_EQ(client->Request(8, cPXString(server.Url("/")), nullptr, false, nullptr, 0, 0), 0u)
        << "PATCH is refused";
    EXPECT_EQ(client->Request(kPXHTTPMethodPut, cPXString(server.Url("/")), nullptr, false, nullptr,
                              0, 0),
              0u)
        << "a PUT needs its body";
}

TEST_F(HTTPClient, ReadsBodiesByLengthChunkedOrToTheClose)
{
    // Each path is one way to mark the end of a body. "/close" ends with the connection, "/keep"
    // promises to stay open without a length and so has no body, and "/chunked" carries an
    // extension after its second size. "/head" announces 500 bytes that never come, which a HEAD
    // request must not wait for.
    const std::map<std::string, cLoopbackHTTPServer::sAnswer> answers = {
        {"/length", _Ok("0123456789")},
        {"/close", {"HTTP/1.0 200 OK\r\nServer: x\r\n\r\nuntil the close", true}},
        {"/keep", {"HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\n"}},
        {"/chunked",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nHello\r\n7;x=y\r\n, world\r\n"
          "0\r\n\r\n"}},
        {"/empty", _Ok("")},
        {"/head", {"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n"}},
        {"/huge", {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nx"}},
        {"/wrapping", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\nx"}},
    };
    cLoopbackHTTPServer server([&](const std::string& request)
                               { return answers.at(_PathOf(request)); });
    // "/length" is asked again at the end to show that a normal answer is still read properly
    // after the one without its announced body.
    const struct
    {
        const char* path;
        Uint32 method;
        const char* body;
    } cases[] = {
        {"/length", kPXHTTPMethodGet, "0123456789"},
        {"/close", kPXHTTPMethodGet, "until the close"},
        {"/keep", kPXHTTPMethodGet, ""},
        {"/chunked", kPXHTTPMethodGet, "Hello, world"},
        {"/empty", kPXHTTPMethodGet, ""},
        {"/head", 3, ""},
        {"/length", kPXHTTPMethodGet, "0123456789"},
    };
    for (const auto& c : cases)
    {
        const Uint32 id =
            client->Request(c.method, cPXString(server.Url(c.path)), nullptr, false, nullptr, 0, 0);
        // Waiting inside the loop keeps one request under way at a time, so a failure belongs to
        // the path it names.
        const auto report = reports->WaitFor(id);
        EXPECT_EQ(report.status, kPXHTTPStatusSuccess) << c.path;
        EXPECT_EQ(report.body, c.body) << c.path;
    }
    // A length past 32 bits, and a chunk size that wraps with its CR LF, are refused.
    EXPECT_EQ(reports->WaitFor(Get(server.Url("/huge"))).status, kPXHTTPStatusFailed);
    // FFFFFFFF plus the two bytes of the line end is 1 in 32 bits. Added without a check, it would
    // look like a tiny chunk.
    EXPECT_EQ(reports->WaitFor(Get(server.Url("/wrapping"))).status, kPXHTTPStatusLost);
}

TEST_F(HTTPClient, LargeBodiesAreSpooled)
{
    // Long enough to be written to a file instead of being kept in memory.
    const std::string big(20000, 'z');
    cLoopbackHTTPServer server([&](const std::string&) { return _Ok(big); });
    const Uint32 id = Get(server.Url("/big.gif"));
    const auto report = reports->WaitFor(id);
    ASSERT_EQ(report.status, kPXHTTPStatusSuccess);
    EXPECT_TRUE(report.inFile);
    // rfind with position 0 tests for a prefix: the file must lie in the spool folder.
    EXPECT_EQ(report.body.rfind(scratch.Folder("spool"), 0), 0u) << report.body;
    // The extension of the requested path is kept in the temporary name.
    EXPECT_NE(report.body.find(".gif.tmp"), std::string::npos) << report.body;
    EXPECT_EQ(reports->spooled, big);
}

TEST_F(HTTPClient, FollowsRedirectsAndJudgesStatuses)
{
    cLoopbackHTTPServer server(
        [](const std::string& request) -> cLoopbackHTTPServer::sAnswer
        {
            const std::string path = _PathOf(request);
            if (path == "/moved")
                return {"HTTP/1.1 302 Found\r\nLocation: here/target\r\nContent-Length: 0\r\n\r\n"};
            // Each answer adds an x, so no address comes up twice and the chain ends by its
            // length, not because a loop was noticed.
            if (path.rfind("/loop", 0) == 0)
                return {"HTTP/1.1 302 Found\r\nLocation: " + path +
                        "x\r\nContent-Length: 0\r\n\r\n"};
            if (path == "/proxy")
                return {"HTTP/1.1 305 Use Proxy\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n"};
            if (path == "/secret")
                return {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"};
            if (path == "/here/target")
                return _Ok("arrived");
            return {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
        });
    const auto moved = reports->WaitFor(Get(server.Url("/moved")));
    EXPECT_EQ(moved.status, kPXHTTPStatusSuccess);
    EXPECT_EQ(moved.body, "arrived");
    EXPECT_EQ(moved.url, server.Url("/here/target")) << "the relative Location resolved";
    // The address first asked for is kept beside the one that delivered the body.
    EXPECT_EQ(moved.firstUrl, server.Url("/moved"));
    const struct
    {
        const char* path;
        Uint32 status;
    } cases[] = {
        {"/loop", kPXHTTPStatusFailed},
        {"/proxy", kPXHTTPStatusFailed},
        {"/secret", kPXHTTPStatusUnauthorised},
        {"/nothing", kPXHTTPStatusFailed},
    };
    for (const auto& c : cases)
    {
        const auto report = reports->WaitFor(Get(server.Url(c.path)));
        EXPECT_EQ(report.status, c.status) << c.path;
        EXPECT_FALSE(report.ok);
    }
    Uint32 loops = 0;
    // Counts "/loop" and the five longer paths it led to, "/loopx" up to "/loopxxxxx".
    for (const std::string& request : server.Requests())
        loops += _PathOf(request).rfind("/loop", 0) == 0 ? 1 : 0;
    EXPECT_EQ(loops, 6u) << "five redirects followed, the sixth refused";
}

// A redirect out of HTTP, into a loop, between this machine and the network either way, or past
// the fifth is refused and said in the log; nothing is fetched from where it pointed.
TEST_F(HTTPClient, RedirectsThatLeaveLoopOrCrossAreRefusedWithAMessage)
{
    cWebKeptLog log;
    // A name of the network that leads to the test's server.
    const auto far = [](const char* name, std::uint32_t* address, void*)
    {
        if (std::string(name) != "far.example")
            return false;
        *address = htonl(INADDR_LOOPBACK);
        return true;
    };
    // From here on far.example resolves to the loopback address, so both names reach the same
    // server and a redirect that was followed would show up there as "/x".
    PXSocketSetHostLookup(far, nullptr);
    // The handler needs the port for its Location lines, but it is known only once the server
    // exists. It is captured by reference and filled in before the first request.
    Uint16 port = 0;
    cLoopbackHTTPServer server(
        [&](const std::string& request) -> cLoopbackHTTPServer::sAnswer
        {
            const std::string path = _PathOf(request);
            const auto to = [](const std::string& location) -> cLoopbackHTTPServer::sAnswer {
                return {"HTTP/1.1 302 Found\r\nLocation: " + location +
                        "\r\nContent-Length: 0\r\n\r\n"};
            };
            const std::string here = "http://127.0.0.1:" + std::to_string(port);
            if (path == "/file")
                return to("file:///etc/passwd");
            if (path == "/secure")
                return to("https://127.0.0.1/x");
            if (path == "/self")
                return to("/self");
            // These two point at each other, so the loop appears on the second redirect: /back,
            // /forth, /back.
            if (path == "/back")
                return to("/forth");
            if (path == "/forth")
                return to("/back");
            if (path == "/out")
                return to("http://far.example:" + std::to_string(port) + "/x");
            if (path == "/in")
                return to(here + "/x");
            // Never repeats an address, so it runs into the limit on the number of redirects.
            if (path.rfind("/grow", 0) == 0)
                return to(path + "x");
            return _Ok("fetched");
        });
    port = server.port;
    const std::string far1 = "http://far.example:" + std::to_string(server.port);
    const struct
    {
        std::string url;
        const char* why;
    } cases[] = {
        {server.Url("/file"), "it leaves HTTP"},
        {server.Url("/secure"), "it leaves HTTP"},
        {server.Url("/self"), "it loops"},
        {server.Url("/back"), "it loops"},
        {server.Url("/out"), "it crosses between this machine and the network"},
        {far1 + "/in", "it crosses between this machine and the network"},
        {server.Url("/grow"), "it is one too many"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        const auto report = reports->WaitFor(Get(c.url));
        EXPECT_EQ(report.status, kPXHTTPStatusFailed);
        EXPECT_FALSE(report.ok);
        // Exactly one message is expected. The log is cleared after each case because the two loop
        // cases share their text, as do the two crossings.
        EXPECT_EQ(log.Count({"cPXHTTPClient", "Refused the redirect of", c.why}), 1u);
        log.Clear();
    }
    // The lookup applies beyond this test's objects, so it is put back for the tests that follow.
    PXSocketSetHostLookup(nullptr, nullptr);
    for (const std::string& request : server.Requests())
        EXPECT_NE(_PathOf(request), "/x");
}

// A body longer than the client's limit is refused with a message, whether its length is given
// or it only grows, and no spooled part of it stays.
TEST_F(HTTPClient, ABodyPastTheLimitIsRefusedAndLeavesNoFile)
{
    cWebKeptLog log;
    client->SetBodyLimit(20000);
    cLoopbackHTTPServer server(
        [](const std::string& request) -> cLoopbackHTTPServer::sAnswer
        {
            const std::string path = _PathOf(request);
            // Exactly at the limit for the one that fits, 10000 bytes above it for the others.
            const std::string body(path == "/fits.gif" ? 20000 : 30000, 'b');
            if (path == "/chunked.gif")
            {
                std::ostringstream size;
                // Chunk sizes are hexadecimal: 30000 is written as 7530.
                size << std::hex << body.size();
                return {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + size.str() +
                        "\r\n" + body + "\r\n0\r\n\r\n"};
            }
            if (path == "/unsized.gif")
                return {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, true};
            return _Ok(body);
        });
    // The first case can be refused on its header alone. The other two give no total, so the
    // client notices the limit only while the body arrives.
    const struct
    {
        const char* path;
        const char* message;
    } cases[] = {
        {"/long.gif", "its Content-Length of 30000 bytes is above the limit of 20000"},
        {"/chunked.gif", "its body grew past the limit of 20000 bytes"},
        {"/unsized.gif", "its body grew past the limit of 20000 bytes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const auto report = reports->WaitFor(Get(server.Url(c.path)));
        EXPECT_EQ(report.status, kPXHTTPStatusFailed);
        EXPECT_EQ(log.Count({"cPXHTTPClient", c.message}), 1u);
        log.Clear();
        // Looked at right after the report, so the client must have removed its partial file
        // before it reported the failure.
        for (const auto& left : std::filesystem::directory_iterator(scratch.Folder("spool")))
            ADD_FAILURE() << "left behind: " << left.path();
    }
    // Asked after the loop, because an accepted body is spooled into the very folder the loop
    // expects to find empty.
    const auto fits = reports->WaitFor(Get(server.Url("/fits.gif")));
    EXPECT_EQ(fits.status, kPXHTTPStatusSuccess);
    EXPECT_EQ(reports->spooled, std::string(20000, 'b'));
}

TEST_F(HTTPClient, HostsThatCannotBeReachedAndCancelling)
{
    const auto noName = [](const char*, std::uint32_t*, void*) { return false; };
    // Makes every name unknown, so the result does not depend on the machine's own resolver.
    PXSocketSetHostLookup(noName, nullptr);
    const auto unknown = reports->WaitFor(Get("http://nowhere.invalid/"));
    PXSocketSetHostLookup(nullptr, nullptr);
    EXPECT_EQ(unknown.status, kPXHTTPStatusNoHost);

    Uint16 closedPort = 0;
    {
        cPXStreamSocket gone;
        ASSERT_TRUE(gone.Create());
        // Port 0 lets the system choose a free port. The socket never listens and is closed at the
        // end of the block, so connecting to that port is refused.
        ASSERT_TRUE(gone.Bind(cPXSocketAddress(0, htonl(INADDR_LOOPBACK))));
        cPXSocketAddress local;
        gone.GetLocalName(local);
        closedPort = ntohs(local.GetPort());
    }
    const auto refused =
        reports->WaitFor(Get("http://127.0.0.1:" + std::to_string(closedPort) + "/"));
    EXPECT_EQ(refused.status, kPXHTTPStatusNoConnection);

    // The first answer waits until the queue behind it has been changed.
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    cLoopbackHTTPServer server(
        [&](const std::string&)
        {
            std::unique_lock lock(gate);
            opened.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
            return _Ok("x");
        });
    // The first answer is held at the gate, so the other two are still waiting when one of them is
    // cancelled.
    const Uint32 kept = Get(server.Url("/kept"));
    const Uint32 dropped = Get(server.Url("/dropped"));
    const Uint32 last = Get(server.Url("/last"));
    EXPECT_TRUE(client->Cancel(dropped));
    // The first call took the request out of the queue, so the second finds nothing to cancel.
    EXPECT_FALSE(client->Cancel(dropped));
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    EXPECT_EQ(reports->WaitFor(kept).status, kPXHTTPStatusSuccess);
    // Queued behind the dropped request, so by the time it is reported the client has passed the
    // place where that one stood.
    EXPECT_EQ(reports->WaitFor(last).status, kPXHTTPStatusSuccess);
    for (const std::string& request : server.Requests())
        EXPECT_NE(_PathOf(request), "/dropped") << "the cancelled request never went out";
    // The four are the unknown host, the refused connection, kept and last.
    EXPECT_EQ(reports->Count(), 4u) << "and is not reported";
}

// The WWW system fetches a page over HTTP from the loopback server and keeps it in its cache,
// with the cookie the server set.
TEST(WWWOverHTTP, FetchesAPageAndKeepsItsCacheAndCookies)
{
    cNetStarted net;
    cWebScratchFolder scratch("wwwhttp");
    const std::string folder = scratch.Folder("HTTPCache");
    std::filesystem::create_directories(folder);
    cLoopbackHTTPServer server(
        [](const std::string&)
        {
            // The max-age of the answer allows it to be cached, and the cookie's Max-Age makes it
            // outlast the session, so both have something to leave on disk.
            return _Ok("<html><body>Hello over HTTP</body></html>",
                       "Content-Type: text/html\r\nCache-Control: max-age=600\r\n"
                       "Set-Cookie: visit=1; Path=/; Max-Age=3600\r\n");
        });
    // Made outside the block, so it outlives the system that delivers to it.
    const cKWRefPtr<cWWWDocumentTarget> target(new cWWWDocumentTarget());
    {
        const cKWRefPtr<cKWWWWSystem> www(new cKWWWWSystem());
        www->Init();
        // The system gets its directory before the cache and the cookies are switched on, and
        // starts last.
        ASSERT_TRUE(www->SetDirectory(cPXString(folder)));
        www->EnableCache(true);
        www->EnableCookies(true);
        www->Start();
        ASSERT_NE(www->Load(cPXString(server.Url("/index.html")), target.get(), 4, 0, true), 0u);
        EXPECT_EQ(target->Wait(), "<html><body>Hello over HTTP</body></html>");
        // The files are looked for after this, when the system has been shut down and released.
        www->Shutdown();
    }
    ShutdownResolverPool(0xFFFFFFFFu);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "FileCache.ini"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "CookieData.ini"));
    std::ifstream cookies(folder + "CookieData.ini");
    std::ostringstream text;
    text << cookies.rdbuf();
    EXPECT_NE(text.str().find("visit"), std::string::npos) << text.str();
}

// A picture behind a permanent redirect comes from the cache on the next visit; behind a
// temporary one the redirect and its target are asked again.
TEST(WWWOverHTTP, OnlyAPermanentRedirectIsAnsweredFromTheCacheNextTime)
{
    cNetStarted net;
    cWebScratchFolder scratch("wwwredirect");
    // Both picture addresses lead to the same target and differ in the status alone, so a
    // difference in the counts comes from how the redirect is kept.
    cLoopbackHTTPServer server(
        [](const std::string& request) -> cLoopbackHTTPServer::sAnswer
        {
            const std::string path = _PathOf(request);
            if (path == "/permanent.png" || path == "/temporary.png")
                return {std::string("HTTP/1.1 ") +
                        (path == "/permanent.png" ? "301 Moved Permanently" : "302 Found") +
                        "\r\nLocation: /picture.png\r\nContent-Length: 0\r\n\r\n"};
            return _Ok("picture");
        });
    {
        const cKWRefPtr<cKWWWWSystem> www(new cKWWWWSystem());
        www->Init();
        ASSERT_TRUE(www->SetDirectory(cPXString(scratch.Folder("HTTPCache"))));
        www->EnableCache(true);
        www->Start();
        // Requests reaching the server over two visits. Permanent: redirect and picture on the
        // first, none on the second, 2 in all. Temporary: both on each visit, 4 in all.
        const struct
        {
            const char* path;
            std::size_t requests;
        } cases[] = {{"/permanent.png", 2}, {"/temporary.png", 4}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.path);
            // The server's record runs through both cases, so each case counts from where it
            // began.
            const std::size_t before = server.Requests().size();
            for (int visit = 0; visit < 2; ++visit)
            {
                // A new target for each visit, so that Wait cannot return the document of the
                // visit before.
                const cKWRefPtr<cWWWDocumentTarget> target(new cWWWDocumentTarget());
                ASSERT_NE(www->Load(cPXString(server.Url(c.path)), target.get(), 0, 0, true), 0u);
                EXPECT_EQ(target->Wait(), "picture");
            }
            EXPECT_EQ(server.Requests().size() - before, c.requests);
        }
        www->Shutdown();
    }
    ShutdownResolverPool(0xFFFFFFFFu);
}

TEST(HTTPChunkedBody, DecodesFromAByteSourceAndRefusesBadSizes)
{
    const struct
    {
        // What was already received with the headers; rest is what the source still has to give.
        const char* name;
        std::string first;
        std::string rest;
        ePXHTTPRead result;
        // The body expected in the sink, even after a failure: the chunk that announces 8 bytes
        // and breaks off has already passed on "abc". A in the split case is hexadecimal for 10,
        // 100000000 is one past the largest 32-bit value, and FFFFFFFE plus the line end wraps to
        // 0.
        const char* body;
    } cases[] = {
        {"two chunks and an empty trailer", "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n", "",
         kPXHTTPReadDone, "Wikipedia"},
        {"split across receives", "4\r\nWi", "ki\r\nA;ext=1\r\n0123456789\r\n0\r\nX: y\r\n\r\n",
         kPXHTTPReadDone, "Wiki0123456789"},
        {"a size without digits", "zz\r\nab\r\n", "", kPXHTTPReadLost, ""},
        {"a size past 32 bits", "100000000\r\n", "", kPXHTTPReadLost, ""},
        {"a size that wraps with its line end", "FFFFFFFE\r\n", "", kPXHTTPReadLost, ""},
        {"a source that runs dry inside a chunk", "8\r\nabc", "", kPXHTTPReadLost, "abc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string rest = c.rest;
        std::string body;
        const ePXHTTPRead result = PXReadChunkedBody(
            c.first,
            [&](std::string& into)
            {
                if (rest.empty())
                    return kPXHTTPReadLost;
                // At most three bytes a time, so sizes, line ends and data are cut across several
                // receives.
                into += rest.substr(0, 3);
                rest.erase(0, 3);
                return kPXHTTPReadDone;
            },
            [&](const char* data, std::size_t size)
            {
                // The sink may get a chunk in pieces, so it appends; returning true lets the
                // decoding go on.
                body.append(data, size);
                return true;
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(body, c.body);
    }
}

TEST_F(HTTPClient, TheTimeOutCoversTheWholeRequestAndLostConnectionsAreTriedAgain)
{
    cLoopbackHTTPServer server(
        [](const std::string& request) -> cLoopbackHTTPServer::sAnswer
        {
            const std::string path = _PathOf(request);
            // The body arrives slowly but steadily, so a time limit that started afresh with each
            // receive would not run out.
            if (path == "/trickle")
                return {"HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n" + std::string(400, 't'),
                        true, std::chrono::milliseconds(10)};
            // Closes without sending anything, which the client sees as a lost connection.
            if (path == "/reset")
                return {"", true};
            return {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false};
        });
    client->SetTimeout(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reports->WaitFor(Get(server.Url("/trickle"))).status, kPXHTTPStatusTimedOut)
        << "data still arriving do not lengthen the request's time";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // The short limit was for the slow answer; the attempts counted below need more time.
    client->SetTimeout(15);

    // Counts at the server, because the client reports a request once, however many attempts it
    // took.
    const auto count = [&](const std::string& path)
    {
        const auto requests = server.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [&](const std::string& request) { return _PathOf(request) == path; });
    };
    EXPECT_EQ(reports->WaitFor(Get(server.Url("/reset"))).status, kPXHTTPStatusLost);
    EXPECT_EQ(count("/reset"), 3) << "three attempts in all";
    // After an HTTP/1.0 answer the same worker gives a lost connection up at once.
    const Uint32 old = Get(server.Url("/old"));
    // Queued right behind /old so that the same worker takes it.
    const Uint32 reset = Get(server.Url("/reset"));
    EXPECT_EQ(reports->WaitFor(old).status, kPXHTTPStatusSuccess);
    EXPECT_EQ(reports->WaitFor(reset).status, kPXHTTPStatusLost);
    // Three attempts from before and a single one now.
    EXPECT_EQ(count("/reset"), 4);
}

TEST_F(HTTPClient, CancellingTheRunningRequestStartsANewWorkerForTheRest)
{
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    // Set by the server's handler and read by the test's thread, hence atomic.
    std::atomic<bool> slowArrived{false};
    cLoopbackHTTPServer server(
        [&](const std::string& request)
        {
            if (_PathOf(request) == "/slow")
            {
                slowArrived = true;
                std::unique_lock lock(gate);
                opened.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
            }
            return _Ok("done");
        });
    const Uint32 slow = Get(server.Url("/slow"));
    const Uint32 after = Get(server.Url("/after"));
    // Waits until the server has the request. Cancelled earlier, it might still be in the queue,
    // which is a different case from cancelling one that runs.
    while (!slowArrived)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(client->Cancel(slow));
    {
        std::lock_guard lock(gate);
        // The gate opens after the cancel, so the answer to /slow comes when nobody wants it any
        // more.
        open = true;
    }
    opened.notify_all();
    // Answered although the worker that had /slow was given up, so the rest of the queue was
    // carried over.
    EXPECT_EQ(reports->WaitFor(after).body, "done");
    EXPECT_EQ(reports->Count(), 1u) << "the cancelled request is not reported";
    EXPECT_FALSE(client->Cancel(slow));
}
