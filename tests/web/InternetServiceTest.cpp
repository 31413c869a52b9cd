/*
 * Exercises cInternetService and the functions around it: escaping, cookies, the read loop,
 * fetching and posting, the choice and start of a browser, and registration in the framework.
 * Escaping and cookies are tested on a service that was never opened, while the fixture opens one
 * with Init and closes it after the test. Fetches go to a cLoopbackHTTPServer in the same process,
 * whose recorded requests show what was really sent. Cookies live in the layer below the service,
 * so the tests that set them also delete them.
 */
#include "LoopbackHTTPServer.h"
#include "NetTestSupport.h"
#include "WebScratch.h"

#include "app/VYRWebServices.h"
#include "framework/cKWFrameWork.h"
#include "platform/PXPlatformInternet.h"
#include "platform/cPXRegistryStore.h"
#include "util/cPXString.h"
#include "web/internet/cInternetService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <map>

namespace
{

// Opens a service over a scratch registry file for each test. The same file can be written through
// a cPXRegistryStore to change what the service finds there.
class InternetService : public ::testing::Test
{
protected:
    InternetService() : scratch("internet")
    {
        service = new cInternetService(scratch.Path("registry.txt"));
        EXPECT_TRUE(service->Init());
    }
    // Runs while the network and the scratch folder still exist, since members are destroyed after
    // this body. A test that closes the service midway must leave it in a state where Shutdown
    // still succeeds.
    ~InternetService() override { EXPECT_TRUE(service->Shutdown()); }

    // Declared first, so it is built before the folder and the service and destroyed after them.
    cNetStarted net;
    cWebScratchFolder scratch;
    cKWRefPtr<cInternetService> service;
};

} // namespace

TEST(InternetEscaping, KeepsTheSafeSetAndEscapesTheRest)
{
    const cKWRefPtr<cInternetService> service(new cInternetService(""));
    const cPXString slash("/");
    const struct
    {
        // A std::string and not a C string, because one case holds a zero byte in the middle,
        // which must come out as %00.
        std::string in;
        // Further characters to leave as they are: with "/" the text "a b/c" becomes "a%20b/c",
        // without it "a%20b%2Fc".
        const cPXString* extra;
        const char* out;
    } cases[] = {
        {"a b/c", nullptr, "a%20b%2Fc"},
        {"a b/c", &slash, "a%20b/c"},
        {"$-_.+!*(),", nullptr, "$-_.+!*(),"},
        {"Az09", nullptr, "Az09"},
        {"caf\xe9", nullptr, "caf%E9"},
        {"it's", nullptr, "it%27s"},
        {"100%", nullptr, "100%25"},
        {std::string("a\0b", 3), nullptr, "a%00b"},
        {"", nullptr, ""},
    };
    for (const auto& c : cases)
    {
        cPXString in(c.in);
        // The old content shows that EscapeURL replaces its output, unlike InternetReadAll, which
        // appends.
        cPXString out("old");
        EXPECT_TRUE(service->EscapeURL(in, out, c.extra));
        EXPECT_EQ(out.str(), c.out) << c.in;
        // Escaping makes the text longer, "a b/c" growing from 5 to 9 characters, so writing over
        // the input while still reading it would spoil the rest.
        EXPECT_TRUE(service->EscapeURL(in, in, c.extra)) << "in and out may be one string";
        EXPECT_EQ(in.str(), c.out);
    }
}

TEST(InternetCookies, CookiesAreKeptByHostAndPathWithoutASession)
{
    const cKWRefPtr<cInternetService> service(new cInternetService(""));
    const cPXString url("http://cookies.example/shop/cart");
    cPXString out;
    EXPECT_FALSE(service->GetCookie(url, out)) << "an empty store has no cookie";
    EXPECT_TRUE(service->SetCookie(url, cPXString("a"), cPXString("1")));
    // The path decides what is returned: /shop covers /shop/cart, so b is found next to a, while c
    // on /other is left out although its host is the same.
    EXPECT_TRUE(service->SetCookie(url, cPXString("b"), cPXString("22"), cPXString("/shop")));
    EXPECT_TRUE(service->SetCookie(url, cPXString("c"), cPXString("3"), cPXString("/other")));
    ASSERT_TRUE(service->GetCookie(url, out));
    EXPECT_EQ(out.str(), "a=1; b=22") << "exactly its characters, none lost at the end";
    EXPECT_FALSE(service->GetCookie(cPXString("http://elsewhere.example/"), out));
    // Each deletion names the path the cookie was set with; a was set without one and is deleted
    // without one.
    EXPECT_TRUE(service->DeleteCookie(url, cPXString("b"), cPXString("/shop")));
    EXPECT_TRUE(service->DeleteCookie(url, cPXString("a")));
    // The store is not empty here: c is still kept under /other, which does not match this
    // address.
    EXPECT_FALSE(service->GetCookie(url, out));
    EXPECT_FALSE(service->SetCookie(cPXString("no url"), cPXString("a"), cPXString("1")));

    // The layer reports the length, and copies only into a buffer that holds it.
    std::uint32_t size = 0;
    // A null buffer asks for the size alone. "c=3" gives 3, so no terminating zero is counted.
    ASSERT_TRUE(PXInternetGetCookie("http://cookies.example/other/x", nullptr, size));
    EXPECT_EQ(size, 3u);
    char small[2];
    std::uint32_t smallSize = sizeof(small);
    EXPECT_FALSE(PXInternetGetCookie("http://cookies.example/other/x", small, smallSize));
    // The path given here selects the cookie, not the path of the address, which is /shop/cart.
    EXPECT_TRUE(service->DeleteCookie(url, cPXString("c"), cPXString("/other")));
}

TEST(InternetReading, TheReadLoopKeepsWhatItGotWhenTheQueryFails)
{
    std::deque<std::string> blocks = {"abc", "de"};
    bool failQuery = false;
    // Stands for the query of how many bytes are ready: the size of the next block, or 0 at the
    // end, which stops the loop.
    const auto available = [&](Uint32& count)
    {
        if (failQuery)
            return false;
        count = blocks.empty() ? 0 : static_cast<Uint32>(blocks.front().size());
        return true;
    };
    const auto read = [&](void* buffer, Uint32 size, Uint32& got)
    {
        // There must be a block here, so the loop may not read after a query that reported 0.
        const std::string block = blocks.front();
        blocks.pop_front();
        got = std::min<Uint32>(size, static_cast<Uint32>(block.size()));
        std::memcpy(buffer, block.data(), got);
        // With two blocks, reading "abc" leaves one, so the next query fails and the loop stops at
        // "xabc". "de" stays behind for the second run, after which no block is left and the query
        // reports 0.
        failQuery = blocks.size() == 1;
        return true;
    };
    cPXString out("x");
    InternetReadAll(available, read, out);
    EXPECT_EQ(out.str(), "xabc") << "appended, and kept when the next query fails";
    failQuery = false;
    InternetReadAll(available, read, out);
    EXPECT_EQ(out.str(), "xabcde");
    // A failed read appends nothing and the loop asks again.
    int reads = 0;
    // The comma expression makes the query succeed whatever the count: 2 bytes are offered until
    // three reads have been made, then 0.
    InternetReadAll([&](Uint32& count) { return count = reads < 3 ? 2 : 0, true; },
                    [&](void* buffer, Uint32, Uint32& got)
                    {
                        std::memcpy(buffer, "zz", got = 2);
                        // The second of three reads fails although it filled the buffer. Only the
                        // first and third count, which adds "zzzz".
                        return ++reads != 2;
                    },
                    out);
    EXPECT_EQ(out.str(), "xabcdezzzz");
}

TEST_F(InternetService, ReadsGetsAndPostsOverTheLayer)
{
    // The handler runs on the server's thread and closes each connection after its answer. Every
    // answer sets the same cookie, with Path=/ so that it holds for the whole host.
    cLoopbackHTTPServer server(
        [](const std::string& request)
        {
            const std::string body = request.rfind("POST", 0) == 0 ? "posted" : "page";
            return cLoopbackHTTPServer::sAnswer{
                "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nSet-Cookie: visit=1; Path=/\r\n\r\n" + body,
                true};
        });
    cPXString out("<");
    ASSERT_TRUE(service->ReadURL(cPXString(server.Url("/a")), out));
    EXPECT_EQ(out.str(), "<page") << "appended to what the string held";
    cPXString cookie;
    // Asked for /b although it came with the answer for /a, which works because of its Path=/.
    ASSERT_TRUE(service->GetCookie(cPXString(server.Url("/b")), cookie));
    EXPECT_EQ(cookie.str(), "visit=1") << "the answer's cookie was kept";

    const cPXString host("127.0.0.1");
    cKWRefPtr<cInternetConnection> connection;
    connection.Attach(service->Connect(host, server.port, false));
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->SetConnectTimeout(2000));
    EXPECT_TRUE(connection->SetReceiveTimeout(2000));
    cPXString page;
    EXPECT_TRUE(connection->Get(cPXString("/path?q=1"), page));
    EXPECT_EQ(page.str(), "page");
    EXPECT_TRUE(connection->Post(cPXString("/form"),
                                 cPXString("Content-Type: application/x-www-form-urlencoded\r\n"),
                                 cPXString("k=v")));
    void* raw = nullptr;
    EXPECT_TRUE(connection->QueryInterface(kInternetConnectionIID, &raw));
    // A successful QueryInterface hands out a reference of its own, which has to be given back.
    static_cast<cInternetConnection*>(raw)->Release();
    // Any value that is not null will do: it shows that a refused interface also clears the
    // pointer.
    raw = &raw;
    EXPECT_FALSE(connection->QueryInterface(0x1234, &raw));
    EXPECT_EQ(raw, nullptr);

    const auto requests = server.Requests();
    // ReadURL, Get and Post made one request each, so index 1 is the Get and index 2 the Post.
    ASSERT_EQ(requests.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(requests[1].rfind("GET /path?q=1 HTTP/1.0\r\n", 0), 0u) << requests[1];
    EXPECT_NE(requests[1].find("User-Agent: Kelvor\r\n"), std::string::npos);
    EXPECT_NE(requests[1].find("Cookie: visit=1\r\n"), std::string::npos)
        << "requests send the cookies of their address";
    EXPECT_EQ(requests[2].rfind("POST /form HTTP/1.0\r\n", 0), 0u);
    EXPECT_NE(requests[2].find("Content-Type: application/x-www-form-urlencoded\r\n"),
              std::string::npos);

    // No HTTPS on port 443 here: the secure try fails and the plain one on the port answers.
    cPXString fetched;
    EXPECT_TRUE(service->HTTPGet(host, cPXString("/fallback"), fetched, server.port, true));
    EXPECT_EQ(fetched.str(), "page");
    cKWRefPtr<cInternetConnection> secure;
    secure.Attach(service->Connect(host, server.port, true));
    ASSERT_TRUE(secure);
    EXPECT_TRUE(secure->IsSecure());
    cPXString none;
    EXPECT_FALSE(secure->Get(cPXString("/"), none)) << "a secure connection goes to port 443";
    // The three earlier requests and the fallback one; neither secure try reached this server.
    EXPECT_EQ(server.Requests().size(), 4u);
    EXPECT_TRUE(
        service->DeleteCookie(cPXString(server.Url("/")), cPXString("visit"), cPXString("/")));
}

TEST_F(InternetService, WithoutItsSessionNothingIsFetched)
{
    EXPECT_TRUE(service->Shutdown());
    // Closing twice must succeed, as an owner may shut down a service that is already closed.
    EXPECT_TRUE(service->Shutdown()) << "a closed service shuts down again";
    EXPECT_FALSE(service->IsOpen());
    cPXString out;
    EXPECT_FALSE(service->ReadURL(cPXString("http://127.0.0.1:1/"), out));
    EXPECT_EQ(service->Connect(cPXString("127.0.0.1"), 80, false), nullptr);
    EXPECT_FALSE(service->HTTPGet(cPXString("127.0.0.1"), cPXString("/"), out, 1, true));
    EXPECT_TRUE(service->Init());
    EXPECT_TRUE(service->Init()) << "an open service starts over";
    EXPECT_TRUE(service->IsOpen());
    // The file is usually there on Linux, so the refusal comes from the scheme and not from a
    // missing file.
    EXPECT_FALSE(service->ReadURL(cPXString("file:///etc/hostname"), out))
        << "only http and https are read";
    EXPECT_FALSE(service->ReadURL(cPXString("http://127.0.0.1:1/"), out)) << "nothing answers";
    // Failed reads leave the string as it was, with no partial text or error page in it.
    EXPECT_TRUE(out.IsEmpty());

    void* raw = nullptr;
    ASSERT_TRUE(service->QueryInterface(kInternetServiceIID, &raw));
    // The service has several interfaces, whose addresses within the object may differ. A raw
    // pointer must therefore be cast to the very interface that was asked for.
    EXPECT_EQ(raw, static_cast<cIInternetService*>(service.get()));
    static_cast<cIInternetService*>(raw)->Release();
    ASSERT_TRUE(service->QueryInterface(kKWSystemServiceIID, &raw));
    static_cast<cIKWSystemService*>(raw)->Release();
    EXPECT_EQ(service->GetServiceID(), kInternetServiceID);
}

TEST(InternetBrowser, TheCommandFollowsTheOpenWindowsAndTheRegistry)
{
    const std::map<std::string, std::string> appPaths = {
        {kInternetAppPathNetscape, "C:\\Netscape\\Netscape.exe"},
        {kInternetAppPathExplorer, "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\""},
        {kInternetAppPathAOL, "C:\\AOL\\Aol.exe"},
    };
    // An empty text stands for a browser without a registered path, so the choice has to move on
    // to the next one.
    const auto onlyExplorer = [&](const char* key)
    { return std::string(key) == kInternetAppPathExplorer ? appPaths.at(key) : std::string(); };
    // at() throws for an unknown key, so asking for anything but the three paths fails the test.
    const auto all = [&](const char* key) { return appPaths.at(key); };
    const auto none = [](const char*) { return std::string(); };
    const std::string explorer = "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" -nohome";
    const struct
    {
        const char* name;
        std::string registered;
        // Titles of the open windows, which outweigh the registered browser: with Explorer
        // registered, "News - Netscape" still gives Netscape's path.
        std::vector<std::string> titles;
        std::function<std::string(const char*)> read;
        // The expected command is in lower case and without quotes, and whatever followed .exe,
        // such as -nohome, is dropped. A command without .exe keeps its arguments. The closing
        // space leaves room for the address.
        const char* command;
    } cases[] = {
        {"the registered browser whose window is open",
         explorer,
         {"Start - Microsoft Internet Explorer"},
         all,
         "c:\\program files\\internet explorer\\iexplore.exe "},
        {"an open browser other than the registered one",
         explorer,
         {"News - Netscape"},
         all,
         "c:\\netscape\\netscape.exe "},
        {"aol registered and no window: netscape's path",
         "c:\\aol\\aol.exe",
         {},
         all,
         "c:\\netscape\\netscape.exe "},
        {"aol registered and no netscape: explorer's path",
         "c:\\aol\\aol.exe",
         {},
         onlyExplorer,
         "c:\\program files\\internet explorer\\iexplore.exe "},
        {"aol open and registered",
         "C:\\AOL\\AOL.EXE",
         {"America  Online"},
         none,
         "c:\\aol\\aol.exe -u"},
        {"an empty title sets nothing",
         explorer,
         {""},
         none,
         "c:\\program files\\internet explorer\\iexplore.exe "},
        {"nothing known", "", {}, none, ""},
        {"a command without .exe", "Firefox --new-window", {}, none, "firefox --new-window "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InternetBrowserCommand(c.registered, c.titles, c.read), c.command);
    }
}

TEST_F(InternetService, TheBrowserIsTheStoresOpenerElseTheDesktopsAndNeverAShellLine)
{
    // Nothing has been stored yet, so the desktop's opener is the fallback.
    EXPECT_EQ(service->_FindBrowserCommand().str(), "xdg-open ");
    const cPXRegistryStore store(scratch.Path("registry.txt"));
    // Written through a second store on the same file. The service finds it without a new Init, so
    // it must read the opener on each search.
    ASSERT_TRUE(store.WriteString(kInternetRegisteredOpener, "", "\"/usr/bin/true\" %1"));
    EXPECT_EQ(service->_FindBrowserCommand().str(), "/usr/bin/true %1 ");
    EXPECT_FALSE(service->LaunchBrowser(cPXString("-e")))
        << "an address that reads as an option is refused";
    EXPECT_FALSE(service->LaunchBrowser(cPXString("")));
    // A shell would split this at the semicolon and create the file. The program ignores its
    // arguments and succeeds, so the launch counts as done.
    EXPECT_TRUE(
        service->LaunchBrowser(cPXString("http://x.example/; touch " + scratch.Path("ran"))));
    // An opener that does not exist must be reported as a failure, so that the caller learns no
    // browser came up.
    ASSERT_TRUE(store.WriteString(kInternetRegisteredOpener, "", "/no/such/browser"));
    EXPECT_FALSE(service->LaunchBrowser(cPXString("http://x.example/")));
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("ran"))) << "no shell ever read the address";
}

TEST(InternetStartUp, TheApplicationAddsTheServiceThatOthersReachByIdAndInterface)
{
    cKWFrameWork frameWork;
    ASSERT_TRUE(VYRCreateInternetService(&frameWork));
    // The first service already holds the id, so a second one is turned away and the first stays
    // in place.
    EXPECT_FALSE(VYRCreateInternetService(&frameWork)) << "one internet service only";
    EXPECT_FALSE(VYRCreateInternetService(nullptr));
    cKWRefPtr<cIInternetService> internet;
    // Other parts need only the two ids and the interface, not the class behind them.
    ASSERT_TRUE(
        frameWork.GetSystemService(kInternetServiceID, kInternetServiceIID, internet.AsPPVoid()));
    cPXString escaped;
    EXPECT_TRUE(internet->EscapeURL(cPXString("a b"), escaped, nullptr));
    EXPECT_EQ(escaped.str(), "a%20b");
}
