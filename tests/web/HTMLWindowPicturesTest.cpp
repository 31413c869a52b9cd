// Pictures of pages in the HTML window, fetched by the real WWW system from a loopback HTTP
// server, decoded by the image IO and drawn as the player sees them. The window's posted messages
// are delivered by the test as the window manager's queue delivers them.
#include "LoopbackHTTPServer.h"
#include "NetTestSupport.h"
#include "WebLog.h"
#include "WebScratch.h"

#include "gfx/2d/cKW2DGraphicsService.h"
#include "tests/image/PixmetSupport.h"
#include "tests/ui/WinMgrStandIn.h"
#include "tests/web/HTMLPageSupport.h"
#include "ui/window/KWWin.h"
#include "web/net/cPXHostResolver.h"
#include "web/window/cKWHTMLWindow.h"
#include "web/www/cKWWWWSystem.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace
{

constexpr Uint32 kSea = 0xFF1E5A8C;
constexpr Uint32 kSand = 0xFFD2B48C;
constexpr Uint32 kMoss = 0xFF4A7A2A;

// A window manager whose posted messages may come from any thread and wait for the test to
// deliver them.
class cPostedWinMgr final : public cWinMgrStandIn
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWWinMgrIID)
            return false;
        *out = static_cast<cIKWWinMgr*>(this);
        return true;
    }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    void PostWinMsgRecord(cIKWWin* window, const KWWinMsg& msg) override
    {
        std::lock_guard lock(mMutex);
        mQueue.emplace_back(window, msg);
        mPosted.notify_all();
    }
    // Waits, delivering nothing, until that many messages are queued; false when they are not
    // within half a minute.
    bool WaitForQueued(std::size_t count)
    {
        std::unique_lock lock(mMutex);
        return mPosted.wait_for(lock, std::chrono::seconds(30),
                                [&] { return mQueue.size() >= count; });
    }
    // Delivers posted messages, waiting for more, until the condition holds; false when it does
    // not within half a minute.
    bool DeliverUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done())
        {
            std::pair<cIKWWin*, KWWinMsg> next;
            {
                std::unique_lock lock(mMutex);
                if (!mPosted.wait_until(lock, deadline, [&] { return !mQueue.empty(); }))
                    return false;
                next = mQueue.front();
                mQueue.pop_front();
            }
            if (IsWindow(next.first))
                next.first->DoWinMsg(next.second);
        }
        return true;
    }

private:
    std::mutex mMutex;
    std::condition_variable mPosted;
    std::deque<std::pair<cIKWWin*, KWWinMsg>> mQueue;
};

// Counts the times it asks to be drawn again.
class cCountedHTMLWindow final : public cKWHTMLWindow
{
public:
    using cKWHTMLWindow::cKWHTMLWindow;
    void Invalidate() override
    {
        ++invalidated;
        cKWHTMLWindow::Invalidate();
    }
    int invalidated = 0;
};

// A picture file of one colour in the codec's form: indices into a palette, or 32-bit words.
std::string PictureOf(int codec, Uint32 colour, Sint32 side = 8)
{
    PixmetImageInfo info = TestInfo(side, side, 8, 0, 8, 8, 8);
    info.sourceDepth = 2;
    info.paletteCount = 4;
    info.palette[0] = 0xFF000000;
    info.palette[3] = colour;
    const std::vector<Uint8> bytes =
        TestWritePicture(codec, info, std::vector<Uint32>(std::size_t(side * side), 3));
    EXPECT_FALSE(bytes.empty()) << codec;
    return std::string(bytes.begin(), bytes.end());
}

cLoopbackHTTPServer::sAnswer Ok(const std::string& body)
{
    return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
            body};
}

cLoopbackHTTPServer::sAnswer Found(const std::string& location)
{
    return {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"};
}

} // namespace

class HTMLWindowPictures : public cHTMLPageWorld
{
protected:
    void SetUp() override
    {
        cHTMLPageWorld::SetUp();
        ASSERT_TRUE(frameWork.AddSystemService(service.get()));
        service->Init();
        service->CreateContextBitmap(graphics->screen.AsOutParam(), 240, 140,
                                     kKWPixelFormat_X8R8G8B8);
        www->Init();
        ASSERT_TRUE(www->SetDirectory(cPXString(scratch.Folder("HTTPCache"))));
        www->EnableCache(true);
        www->Start();
        host = new KWWin(&manager, nullptr);
        host->SetArea(0, 0, 240, 140);
        host->Init();
        manager.mainWindow = host.get();
    }
    void TearDown() override
    {
        OpenGate();
        for (auto& window : windows)
            host->DestroyChild(window.get());
        windows.clear();
        host->Shutdown();
        host.Reset();
        www->Shutdown();
        www.Reset();
        ShutdownResolverPool(0xFFFFFFFFu);
        graphics->screen.Reset();
        service->Shutdown();
        frameWork.RemoveSystemService(service.get());
        cHTMLPageWorld::TearDown();
    }

    // A window of the host at the left edge, the given pixels from the top.
    cCountedHTMLWindow& NewWindow(Sint32 top = 0)
    {
        cKWRefPtr<cCountedHTMLWindow> window(new cCountedHTMLWindow(&manager, nullptr));
        window->SetWWWSystem(www.get());
        window->SetArea(0, top, 108, top + 60);
        EXPECT_TRUE(host->AddChild(window.get()));
        windows.push_back(window);
        return *window;
    }
    // What the server answers for the path; a gated answer waits until the gate opens.
    void Serve(const std::string& path, cLoopbackHTTPServer::sAnswer answer, bool held = false)
    {
        std::lock_guard lock(gate);
        files[path] = std::move(answer);
        if (held)
            gated.insert(path);
    }
    void OpenGate()
    {
        {
            std::lock_guard lock(gate);
            open = true;
        }
        opened.notify_all();
    }
    std::string Page(const std::string& body) const
    {
        return "<HTML><BODY>" + body + "</BODY></HTML>";
    }
    std::string Base() const { return server.Url("/page.html"); }
    void Paint(cKWHTMLWindow& window)
    {
        graphics->screen->Clear(graphics->screen->MakeColor(255, 255, 255), nullptr);
        window.OnDraw();
    }
    // The screen's colour in the middle of the page's picture of that order.
    Uint32 PictureColour(cKWHTMLWindow& window, Uint32 index)
    {
        const auto* image = static_cast<const cKWHTMLImageElement*>(
            Find(window.GetDocument()->GetRoot(), kHTMLKind_Image, index));
        if (!image)
            return 0;
        const KWRect& r = image->GetBounds();
        // The document area starts past the window's margins.
        const Sint32 x = window.GetLeft() + 4 + (r.left + r.right) / 2;
        const Sint32 y = window.GetTop() + 4 + (r.top + r.bottom) / 2;
        return 0xFF000000 | graphics->screen->GetPixel(Uint32(x), Uint32(y));
    }
    static bool HasPicture(cKWHTMLWindow& window, Uint32 index)
    {
        const auto* image = static_cast<const cKWHTMLImageElement*>(
            Find(window.GetDocument() ? window.GetDocument()->GetRoot() : nullptr, kHTMLKind_Image,
                 index));
        return image && image->image;
    }

    // The server's answer to a request: the file of its path, once the gate is open for the
    // gated ones.
    cLoopbackHTTPServer::sAnswer Answer(const std::string& request)
    {
        const std::size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        std::unique_lock lock(gate);
        ++asked[path];
        if (gated.count(path))
            opened.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
        const auto found = files.find(path);
        if (found == files.end())
            return {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
        return found->second;
    }

    cNetStarted net;
    cWebScratchFolder scratch{"html_pictures"};
    // Guards the gate and the server's files.
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::map<std::string, cLoopbackHTTPServer::sAnswer> files;
    std::set<std::string> gated;
    // The requests the server had, by path.
    std::map<std::string, int> asked;
    cLoopbackHTTPServer server{[this](const std::string& request) { return Answer(request); }};
    cKWRefPtr<cKW2DGraphicsService> service{new cKW2DGraphicsService};
    cKWRefPtr<cKWWWWSystem> www{new cKWWWWSystem()};
    cPostedWinMgr manager;
    cKWRefPtr<KWWin> host;
    std::vector<cKWRefPtr<cCountedHTMLWindow>> windows;
};

// Bytes of no picture format a page names as a PNG are not kept by the cache: the page says
// the picture cannot be decoded, no file of it stays in the cache's folder and the index written
// at shutdown has no entry of it, and the next page that shows it asks the server again.
TEST_F(HTMLWindowPictures, APictureThatCannotBeDecodedIsNotKeptAndIsAskedForAgain)
{
    std::string garbage(500, '\0');
    Uint32 seed = 0x2545f491;
    for (char& byte : garbage)
    {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    Serve("/garbage.png", Ok(garbage));
    cWebKeptLog log;
    const std::string folder = scratch.Folder("HTTPCache");
    const auto cacheFiles = [&folder]
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".cache")
                names.push_back(entry.path().filename().string());
        return names;
    };
    const cPXString url(server.Url("/garbage.png").c_str());
    for (int view = 1; view <= 2; ++view)
    {
        cCountedHTMLWindow& window = NewWindow((view - 1) * 70);
        ASSERT_TRUE(
            window.LoadText(cPXString(Page("<IMG SRC=garbage.png WIDTH=8 HEIGHT=8>").c_str()),
                            cPXString(Base().c_str())));
        ASSERT_TRUE(manager.DeliverUntil(
            [&] {
                return log.Count({"cannot be decoded", "garbage.png"}) >= std::size_t(view);
            }))
            << "view " << view;
        {
            std::lock_guard lock(gate);
            EXPECT_EQ(asked["/garbage.png"], view) << "view " << view << " asks the server";
        }
        EXPECT_FALSE(www->IsCached(url)) << "view " << view;
        EXPECT_EQ(cacheFiles(), std::vector<std::string>{}) << "view " << view;
    }
    www->Shutdown();
    std::ifstream index(folder + "FileCache.ini");
    const std::string kept((std::istreambuf_iterator<char>(index)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(kept.find("garbage"), std::string::npos) << kept;
}

// A palette PNG and a GIF keep their colours on the page, not see-through.
TEST_F(HTMLWindowPictures, PalettePicturesAreDrawnInTheirColours)
{
    Serve("/palette.png", Ok(PictureOf(4, kSea)));
    Serve("/picture.gif", Ok(PictureOf(7, kSand)));
    cCountedHTMLWindow& window = NewWindow();
    ASSERT_TRUE(window.LoadText(
        cPXString(Page("<IMG SRC=palette.png ALIGN=TOP><IMG SRC=picture.gif ALIGN=TOP>").c_str()),
        cPXString(Base().c_str())));
    ASSERT_TRUE(
        manager.DeliverUntil([&] { return HasPicture(window, 0) && HasPicture(window, 1); }));
    Paint(window);
    EXPECT_EQ(PictureColour(window, 0), kSea);
    EXPECT_EQ(PictureColour(window, 1), kSand);
}

// A picture that arrives after the page was drawn asks for its own draw: nothing else repaints
// the window. A redirected picture the same.
TEST_F(HTMLWindowPictures, APictureArrivingAfterTheFirstDrawIsDrawn)
{
    Serve("/late.png", Ok(PictureOf(4, kMoss)), true);
    Serve("/moved.png", Found("/target.png"));
    Serve("/target.png", Ok(PictureOf(4, kSea)), true);
    Serve("/page.html", Ok(Page("<IMG SRC=late.png WIDTH=8 HEIGHT=8 ALIGN=TOP>"
                                "<IMG SRC=moved.png WIDTH=8 HEIGHT=8 ALIGN=TOP>")));
    cCountedHTMLWindow& window = NewWindow();
    ASSERT_TRUE(window.Navigate(cPXString(Base().c_str()), false));
    ASSERT_TRUE(manager.DeliverUntil([&] { return window.GetState() == kKWHTMLStateLoaded; }));
    Paint(window);
    EXPECT_NE(PictureColour(window, 0), kMoss);
    EXPECT_NE(PictureColour(window, 1), kSea);

    window.invalidated = 0;
    OpenGate();
    ASSERT_TRUE(
        manager.DeliverUntil([&] { return HasPicture(window, 0) && HasPicture(window, 1); }));
    EXPECT_GT(window.invalidated, 0) << "the window asked to be drawn again";
    Paint(window);
    EXPECT_EQ(PictureColour(window, 0), kMoss);
    EXPECT_EQ(PictureColour(window, 1), kSea);
}

// moved.png leads to pic2.png, which the page shows as well: the response of the redirect takes
// pic2's place in the cache while pic2's own is being read, and both pictures show.
TEST_F(HTMLWindowPictures, ARedirectAndItsTargetOnOnePageBothShow)
{
    Serve("/moved.png", Found("/pic2.png"));
    Serve("/pic2.png", Ok(PictureOf(4, kSand)));
    cCountedHTMLWindow& window = NewWindow();
    ASSERT_TRUE(window.LoadText(
        cPXString(Page("<IMG SRC=moved.png ALIGN=TOP><IMG SRC=pic2.png ALIGN=TOP>").c_str()),
        cPXString(Base().c_str())));
    // Both have arrived, the redirect's last, before the window's thread takes them in.
    ASSERT_TRUE(manager.WaitForQueued(2));
    ASSERT_TRUE(
        manager.DeliverUntil([&] { return HasPicture(window, 0) && HasPicture(window, 1); }));
    Paint(window);
    EXPECT_EQ(PictureColour(window, 0), kSand);
    EXPECT_EQ(PictureColour(window, 1), kSand);

    // A temporary redirect is not kept under its own address: the next visit asks it again.
    const std::size_t asked = server.Requests().size();
    cCountedHTMLWindow& again = NewWindow(70);
    ASSERT_TRUE(again.LoadText(cPXString(Page("<IMG SRC=moved.png ALIGN=TOP>").c_str()),
                               cPXString(Base().c_str())));
    ASSERT_TRUE(manager.DeliverUntil([&] { return HasPicture(again, 0); }));
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), asked + 2);
    EXPECT_EQ(requests[asked].rfind("GET /moved.png ", 0), 0u) << requests[asked];
}

// Two windows show one picture of the network; the first closes before it arrives, and the
// second still gets it.
TEST_F(HTMLWindowPictures, APictureReachesTheSecondWindowWhenTheFirstCloses)
{
    Serve("/shared.png", Ok(PictureOf(7, kMoss)), true);
    const std::string page = Page("<IMG SRC=\"" + server.Url("/shared.png") + "\" ALIGN=TOP>");
    cCountedHTMLWindow& first = NewWindow();
    cCountedHTMLWindow& second = NewWindow(70);
    ASSERT_TRUE(first.LoadText(cPXString(page.c_str()), cPXString(Base().c_str())));
    ASSERT_TRUE(second.LoadText(cPXString(page.c_str()), cPXString(Base().c_str())));
    host->DestroyChild(&first);
    windows.erase(windows.begin());
    OpenGate();
    ASSERT_TRUE(manager.DeliverUntil([&] { return HasPicture(second, 0); }));
    Paint(second);
    EXPECT_EQ(PictureColour(second, 0), kMoss);
    EXPECT_EQ(server.Requests().size(), 1u) << "one transfer for both";
}
