#include "WWWStandIns.h"
#include "WebScratch.h"

#include "framework/cKWMessage.h"
#include "tests/util/FakeClock.h"
#include "util/cKWRefPtr.h"
#include "web/url/cPXURL.h"
#include "web/www/cKWCookieJar.h"
#include "web/www/cKWDiskCache.h"
#include "web/www/cKWWWWSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

namespace
{

constexpr Sint64 kWWWNow = 1000000000;

// A response as the HTTP client hands it over: the request, and the response with its headers.
struct sStandInTransaction
{
    explicit sStandInTransaction(Uint32 handle, const std::string& url)
        : request(new cPXHTTPMessage()), response(new cPXHTTPMessage())
    {
        request->url = url;
        response->url = url;
        entry.id = handle;
        entry.request = request.get();
        entry.response = response.get();
    }
    void Header(const char* name, const std::string& value)
    {
        AddHeader(*response, {cPXString(name), cPXString(value)});
    }

    cKWRefPtr<cPXHTTPMessage> request;
    cKWRefPtr<cPXHTTPMessage> response;
    cPXHTTPRequestEntry entry;
};

class WWWSystem : public ::testing::Test
{
protected:
    WWWSystem() : mScratch("www")
    {
        mClock.SetCalendarSeconds(kWWWNow);
        mHttp = new cStandInHTTPClient();
        mFtp = new cStandInFTPClient();
        mWWW = new cKWWWWSystem(mHttp.get(), mFtp.get());
        mFolder = mScratch.Folder("HTTPCache");
        mWWW->Init();
        EXPECT_TRUE(mWWW->SetDirectory(cPXString(mFolder)));
        mWWW->EnableCache(true);
        mWWW->Start();
    }
    ~WWWSystem() override
    {
        mWWW->Shutdown();
        mWWW.Reset();
    }

    // Reports the way the clients do: a direct call on a thread of their own.
    void _Report(Uint32 type, Uint32 word2, const void* word3)
    {
        std::thread worker(
            [&]
            {
                const cKWRefPtr<cKWMessage> message(new cKWMessage(type));
                message->SetData(2, word2);
                message->SetDataPointer(3, word3);
                static_cast<cIKWMessageTarget*>(mWWW.get())->DoMessage(message.get());
            });
        worker.join();
    }
    void _ReportProgress(Uint32 type, const Uint32 (&values)[3], const void* transfer)
    {
        std::thread worker(
            [&]
            {
                const cKWRefPtr<cKWMessage> message(new cKWMessage(type));
                message->SetDataPointer(2, values);
                message->SetDataPointer(3, transfer);
                static_cast<cIKWMessageTarget*>(mWWW.get())->DoMessage(message.get());
            });
        worker.join();
    }
    Uint32 _Load(const std::string& url, cRecordingTarget& target, Sint32 mode,
                 Uint32 callerData = 7, bool useCache = true)
    {
        return mWWW->Load(cPXString(url), &target, mode, callerData, useCache);
    }
    void _CacheData(const std::string& url, const std::string& bytes)
    {
        ASSERT_TRUE(mWWW->GetDiskCache()->AddData(cPXString(url), const_cast<char*>(bytes.data()),
                                                  static_cast<Uint32>(bytes.size()), true, 1, 600));
    }
    std::string _FileURL(const std::string& path) const { return "file://" + path; }
    // A spooled body in the cache's folder, as the HTTP client leaves it.
    cPXString spooledBody(const std::string& url)
    {
        const std::string path = mFolder + std::to_string(++mSpooled) + ".png.cache";
        cWebScratchFolder::Write(path, "picture of " + url);
        return cPXString(path);
    }
    Uint32 mSpooled = 0;
    // Requesters outlive the service's shutdown, which drops what pending requests hold.
    cRecordingTarget& _NewTarget() { return mTargets.emplace_back(); }

    cFakeClock mClock;
    cWebScratchFolder mScratch;
    std::deque<cRecordingTarget> mTargets;
    std::string mFolder;
    cKWRefPtr<cStandInHTTPClient> mHttp;
    cKWRefPtr<cStandInFTPClient> mFtp;
    cKWRefPtr<cKWWWWSystem> mWWW;
};

TEST_F(WWWSystem, AnswersItsInterfacesAndIsAServiceOfPriorityZero)
{
    EXPECT_EQ(mWWW->GetServiceID(), 0x449b1939u);
    EXPECT_EQ(mWWW->GetServicePriority(), 0);
    struct
    {
        Uint32 iid;
        void* expected;
    } const cases[] = {
        {1, static_cast<cIKWWWWSystem*>(mWWW.get())},
        {0x449b1912, static_cast<cIKWWWWSystem*>(mWWW.get())},
        {0x287fb697, static_cast<cIKWSystemService*>(mWWW.get())},
        {0x452294aa, static_cast<cIKWMessageTarget*>(mWWW.get())},
    };
    for (const auto& c : cases)
    {
        void* out = nullptr;
        ASSERT_TRUE(mWWW->QueryInterface(c.iid, &out)) << std::hex << c.iid;
        EXPECT_EQ(out, c.expected) << std::hex << c.iid;
        mWWW->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(mWWW->QueryInterface(0x12345678, &out));
}

TEST_F(WWWSystem, LoadWithoutAnyTargetIsRefusedAndTheDefaultsStandIn)
{
    const std::string path = mScratch.Path("page.txt");
    cWebScratchFolder::Write(path, "text");
    EXPECT_EQ(mWWW->Load(cPXString(_FileURL(path)), nullptr, 0, 0, true), 0u);

    cRecordingTarget& fallback = _NewTarget();
    mWWW->SetDefaultTarget(&fallback);
    mWWW->SetDefaultCallerData(99);
    EXPECT_EQ(mWWW->GetDefaultTarget(), &fallback);
    const Uint32 id = mWWW->Load(cPXString(_FileURL(path)), nullptr, 0, 0, true);
    ASSERT_EQ(fallback.Received().size(), 1u);
    EXPECT_EQ(fallback.Received()[0].request.id, id);
    EXPECT_EQ(fallback.Received()[0].request.callerData, 99u);
    // Only the default target's own reference is left once the request has ended.
    EXPECT_EQ(fallback.refCount, 1u);
    mWWW->SetDefaultTarget(nullptr);
    EXPECT_EQ(fallback.refCount, 0u);
}

TEST_F(WWWSystem, LocalFilesComeInMemoryOrAsPathByMode)
{
    const std::string path = mScratch.Path("big.bin");
    const std::string bytes(600000, 'x');
    cWebScratchFolder::Write(path, bytes);
    struct
    {
        Sint32 mode;
        bool isFile;
    } const cases[] = {{0, false}, {1, true}, {2, true}, {3, true}};
    for (const auto& c : cases)
    {
        cRecordingTarget& target = _NewTarget();
        const Uint32 id = _Load(_FileURL(path), target, c.mode);
        const auto got = target.Received();
        ASSERT_EQ(got.size(), 1u) << c.mode;
        EXPECT_EQ(got[0].type, kKWWWWMessageRequestDone);
        EXPECT_EQ(got[0].system, static_cast<cIKWWWWSystem*>(mWWW.get()));
        EXPECT_EQ(got[0].word2, 1u);
        EXPECT_EQ(got[0].request.id, id);
        EXPECT_EQ(got[0].request.kind, kKWWWWRequestLocal);
        EXPECT_EQ(got[0].request.percent, 100u);
        EXPECT_EQ(got[0].request.isFile, c.isFile) << c.mode;
        EXPECT_EQ(got[0].request.data.str(), c.isFile ? path : bytes) << c.mode;
        EXPECT_EQ(target.refCount, 0u);
    }
}

TEST_F(WWWSystem, AMissingFileIsAnsweredAsFailedAndRefused)
{
    cRecordingTarget& target = _NewTarget();
    EXPECT_EQ(_Load(_FileURL(mScratch.Path("nowhere/none.htm")), target, 0), 0u);
    const auto got = target.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].word2, 0u);
    EXPECT_EQ(got[0].request.status, 0u);
    EXPECT_EQ(got[0].request.percent, 0u);
    EXPECT_EQ(target.refCount, 0u);
}

TEST_F(WWWSystem, AFileNotFoundAtItsPathIsTakenFromTheCurrentFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(mScratch.Root());
    cWebScratchFolder::Write(mScratch.Path("here.txt"), "beside");
    cRecordingTarget& target = _NewTarget();
    const Uint32 id = _Load("file:///no/such/folder/here.txt", target, 0);
    std::filesystem::current_path(before);
    EXPECT_NE(id, 0u);
    ASSERT_EQ(target.Received().size(), 1u);
    EXPECT_EQ(target.Received()[0].request.data.str(), "beside");
}

TEST_F(WWWSystem, ModeByTypeTakesTheExtensionWithoutRegardToCase)
{
    struct
    {
        const char* name;
        Sint32 mode;
    } const cases[] = {{"PAGE.HTM", 1}, {"a.shtml", 1}, {"a.asp", 1},
                       {"a.plg", 1},    {"pic.png", 3}, {"noextension", 3}};
    for (const auto& c : cases)
    {
        const std::string path = mScratch.Path(c.name);
        cWebScratchFolder::Write(path, "<p>");
        cRecordingTarget& target = _NewTarget();
        _Load(_FileURL(path), target, kKWWWWModeByType);
        ASSERT_EQ(target.Received().size(), 1u) << c.name;
        EXPECT_EQ(target.Received()[0].request.mode, c.mode) << c.name;
    }
}

TEST_F(WWWSystem, HandlersAnswerBeforeTheSchemeAndUnknownSchemesAreRefused)
{
    cStandInHandler handler("http://game/");
    cStandInHandler failing("http://", false);
    EXPECT_FALSE(mWWW->AddProtocolHandler(&failing));
    EXPECT_EQ(failing.refCount, 0u);
    ASSERT_TRUE(mWWW->AddProtocolHandler(&handler));
    EXPECT_EQ(handler.inits, 1u);

    cRecordingTarget& target = _NewTarget();
    const Uint32 first = _Load("http://game/page.html", target, 0);
    EXPECT_EQ(first, 2u) << "the first id handed out";
    ASSERT_EQ(target.Received().size(), 1u);
    EXPECT_EQ(target.Received()[0].request.data.str(), "handled");
    EXPECT_EQ(target.Received()[0].request.kind, kKWWWWRequestLocal);
    EXPECT_TRUE(mHttp->asked.empty());

    for (const char* refused : {"https://secure/page.html", "news://host/group", "mailto:a@b"})
        EXPECT_EQ(_Load(refused, target, 0), 0u) << refused;
    EXPECT_EQ(target.Received().size(), 1u);
    // Ids rise by one per request of any kind.
    EXPECT_EQ(_Load("http://other/page.html", target, 0), first + 1);
    EXPECT_EQ(_Load("ftp://files/a.zip", target, 3), first + 2);

    mWWW->RemoveProtocolHandler(&handler);
    EXPECT_EQ(handler.shutdowns, 1u);
    EXPECT_EQ(handler.refCount, 0u);
}

TEST_F(WWWSystem, CachedDocumentsAreAnsweredDuringTheCall)
{
    const std::string url = "http://host/big.png";
    _CacheData(url, std::string(1000000, 'c'));
    struct
    {
        Sint32 mode;
        bool isFile;
    } const cases[] = {{1, false}, {2, true}, {0, false}, {3, true}};
    for (const auto& c : cases)
    {
        cRecordingTarget& target = _NewTarget();
        const Uint32 id = _Load(url, target, c.mode, 5);
        const auto got = target.Received();
        ASSERT_EQ(got.size(), 1u) << c.mode;
        EXPECT_EQ(got[0].request.id, id);
        EXPECT_EQ(got[0].request.kind, kKWWWWRequestHttp);
        EXPECT_EQ(got[0].request.status, 1u);
        EXPECT_EQ(got[0].request.percent, 100u);
        EXPECT_EQ(got[0].request.transfer, nullptr);
        EXPECT_EQ(got[0].request.callerData, 5u);
        EXPECT_EQ(got[0].request.isFile, c.isFile) << c.mode;
        if (c.isFile)
            EXPECT_EQ(cWebScratchFolder::Read(got[0].request.data.str()).size(), 1000000u);
        else
            EXPECT_EQ(got[0].request.data.size(), 1000000u);
        EXPECT_EQ(target.refCount, 0u);
    }
    EXPECT_TRUE(mHttp->asked.empty());

    cRecordingTarget& fresh = _NewTarget();
    EXPECT_NE(_Load(url, fresh, 1, 5, false), 0u);
    EXPECT_EQ(mHttp->asked.size(), 1u) << "useCache false goes to the network";
    EXPECT_TRUE(fresh.Received().empty());
}

TEST_F(WWWSystem, TwoLoadsOfOneAddressShareOneTransfer)
{
    cRecordingTarget& first = _NewTarget();
    cRecordingTarget& second = _NewTarget();
    const std::string url = "http://host/page.html";
    const Uint32 a = _Load(url, first, 0, 11);
    const Uint32 b = _Load(url, second, 3, 22);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_EQ(mHttp->asked.size(), 1u);
    EXPECT_EQ(mHttp->asked[0].method, kPXHTTPMethodGet);
    EXPECT_EQ(mWWW->GetRequestState(a), 2u);
    EXPECT_EQ(mWWW->GetRequestState(b), 2u);
    EXPECT_EQ(mWWW->GetHttpTransfer(a), 1u);
    EXPECT_EQ(mWWW->FindRequest(b), nullptr) << "a waiting request is not active";

    sStandInTransaction transaction(1, url);
    transaction.response->body = "<html>";
    _Report(kPXHTTPMessageRequestDone, 1, &transaction.entry);

    const auto gotA = first.Received();
    const auto gotB = second.Received();
    ASSERT_EQ(gotA.size(), 1u);
    ASSERT_EQ(gotB.size(), 1u);
    EXPECT_EQ(gotA[0].request.id, a);
    EXPECT_EQ(gotA[0].request.callerData, 11u);
    EXPECT_EQ(gotB[0].request.id, b);
    EXPECT_EQ(gotB[0].request.callerData, 22u);
    for (const auto* got : {&gotA[0], &gotB[0]})
    {
        EXPECT_EQ(got->word2, 1u);
        EXPECT_EQ(got->request.data.str(), "<html>");
        // The waiting request's mode 3 would have asked for a file.
        EXPECT_FALSE(got->request.isFile);
        EXPECT_EQ(got->request.transfer, &transaction.entry);
    }
    EXPECT_EQ(mWWW->GetRequestState(a), 0u);
    EXPECT_EQ(mWWW->GetRequestState(b), 0u);
    EXPECT_EQ(first.refCount, 0u);
    EXPECT_EQ(second.refCount, 0u);
    EXPECT_TRUE(transaction.response->body.IsEmpty());
}

// When the first requester of an address goes, the ones joined to it keep the transfer and are
// answered by it.
TEST_F(WWWSystem, ACancelledRequestLeavesItsTransferToTheRequestsJoinedToIt)
{
    cRecordingTarget& gone = _NewTarget();
    cRecordingTarget& second = _NewTarget();
    cRecordingTarget& third = _NewTarget();
    const std::string url = "http://host/pic.png";
    const Uint32 a = _Load(url, gone, 3, 1);
    const Uint32 b = _Load(url, second, 3, 2);
    const Uint32 c = _Load(url, third, 3, 3);
    EXPECT_TRUE(mWWW->Cancel(a));
    EXPECT_TRUE(mHttp->cancelled.empty()) << "the transfer runs on";
    EXPECT_EQ(mWWW->GetRequestState(a), 0u);
    EXPECT_EQ(gone.refCount, 0u);

    sStandInTransaction transaction(1, url);
    transaction.response->body = "picture";
    _Report(kPXHTTPMessageRequestDone, 1, &transaction.entry);
    EXPECT_TRUE(gone.Received().empty());
    for (const auto& [target, id] : {std::pair{&second, b}, std::pair{&third, c}})
    {
        const auto got = target->Received();
        ASSERT_EQ(got.size(), 1u) << id;
        EXPECT_EQ(got[0].request.id, id);
        EXPECT_EQ(got[0].request.callerData, id - a + 1);
        EXPECT_EQ(cWebScratchFolder::Read(got[0].request.data.str()), "picture");
        EXPECT_EQ(target->refCount, 0u);
    }
    EXPECT_EQ(mWWW->GetRequestState(b), 0u);
    EXPECT_EQ(mWWW->GetRequestState(c), 0u);
}

// Reads the file of a file result at the end of its delivery, after something else happened.
class cLateReader : public cRecordingTarget
{
public:
    bool DoMessage(cIKWMessage* message) override
    {
        const auto* request = message->GetDataAs<const cKWWWWRequest>(3);
        if (message->GetType() == kKWWWWMessageRequestDone && request && request->isFile)
        {
            if (auto run = std::exchange(meanwhile, nullptr))
                run();
            read = cWebScratchFolder::Read(request->data.str());
        }
        return cRecordingTarget::DoMessage(message);
    }
    std::function<void()> meanwhile;
    std::string read;
};

// A page with moved.png, redirected to pic2.png, and pic2.png itself: the redirect's response
// is kept under pic2.png too, and takes the place of the entry whose file pic2's requester is
// still reading.
TEST_F(WWWSystem, AFileResultOutlastsANewerResponseOfItsAddressWhileItIsRead)
{
    const std::string pic2 = "http://host/pic2.png";
    const std::string moved = "http://host/moved.png";
    static cLateReader reader;
    cRecordingTarget& other = _NewTarget();
    ASSERT_NE(mWWW->Load(cPXString(pic2), &reader, 3, 1, true), 0u);
    ASSERT_NE(_Load(moved, other, 3), 0u);
    const auto spooled = [&](const char* name, const char* bytes)
    {
        cWebScratchFolder::Write(mFolder + name, bytes);
        return cPXString(mFolder + name);
    };
    sStandInTransaction direct(1, pic2);
    direct.response->body = spooled("1.png.cache", "first");
    direct.response->bodyInFile = true;
    sStandInTransaction redirected(2, moved);
    redirected.request->firstUrl = moved;
    redirected.request->url = pic2;
    redirected.response->body = spooled("2.png.cache", "second");
    redirected.response->bodyInFile = true;
    reader.meanwhile = [&] { _Report(kPXHTTPMessageRequestDone, 1, &redirected.entry); };
    _Report(kPXHTTPMessageRequestDone, 1, &direct.entry);

    EXPECT_EQ(reader.read, "first");
    EXPECT_FALSE(std::filesystem::exists(mFolder + "1.png.cache")) << "gone once read";
    cPXString path;
    ASSERT_TRUE(mWWW->GetDiskCache()->GetFilePath(cPXString(pic2), &path));
    EXPECT_EQ(cWebScratchFolder::Read(path.str()), "second");
    ASSERT_EQ(other.Received().size(), 1u);
    EXPECT_EQ(cWebScratchFolder::Read(other.Received()[0].request.data.str()), "second");
}

// A permanent redirect's document is kept under the address asked for too, in a file of its
// own; a temporary one is asked again on the next visit.
TEST_F(WWWSystem, OnlyAPermanentRedirectIsCachedUnderTheAddressAskedFor)
{
    Uint32 handle = 0;
    for (const bool permanent : {true, false})
    {
        SCOPED_TRACE(permanent ? "301" : "302");
        const std::string asked = std::string("http://host/moved") + (permanent ? "1" : "2");
        const std::string target = asked + "-target.png";
        cRecordingTarget& first = _NewTarget();
        ASSERT_NE(_Load(asked, first, 0), 0u);
        sStandInTransaction transaction(++handle, asked);
        transaction.request->firstUrl = asked;
        transaction.request->url = target;
        transaction.request->movedPermanently = permanent;
        transaction.response->body = spooledBody(target);
        transaction.response->bodyInFile = true;
        _Report(kPXHTTPMessageRequestDone, 1, &transaction.entry);
        EXPECT_TRUE(mWWW->IsCached(cPXString(target)));
        EXPECT_EQ(mWWW->IsCached(cPXString(asked)), permanent);
        cRecordingTarget& again = _NewTarget();
        _Load(asked, again, 0);
        EXPECT_EQ(mHttp->asked.size(), handle + (permanent ? 0 : 1));
        if (permanent)
        {
            ASSERT_EQ(again.Received().size(), 1u);
            EXPECT_EQ(again.Received()[0].request.data.str(), "picture of " + target);
            cPXString a, b;
            ASSERT_TRUE(mWWW->GetDiskCache()->GetFilePath(cPXString(asked), &a));
            ASSERT_TRUE(mWWW->GetDiskCache()->GetFilePath(cPXString(target), &b));
            EXPECT_NE(a, b) << "each entry has its own file";
        }
        else
            ++handle;
    }
}

TEST_F(WWWSystem, TheClientIsHeldWhileARequestStartsAndARefusalDropsTheTarget)
{
    cRecordingTarget& target = _NewTarget();
    ASSERT_NE(_Load("http://host/a.html", target, 0), 0u);
    ASSERT_EQ(mHttp->holdsSeenAtRequest.size(), 1u);
    EXPECT_EQ(mHttp->holdsSeenAtRequest[0], 1);
    EXPECT_EQ(mHttp->Holds(), 0);
    EXPECT_EQ(target.refCount, 1u) << "the pending request holds its target";

    mHttp->refuse = true;
    cRecordingTarget& refused = _NewTarget();
    EXPECT_EQ(_Load("http://host/b.html", refused, 0), 0u);
    EXPECT_EQ(refused.refCount, 0u);
    EXPECT_TRUE(refused.Received().empty());
    EXPECT_EQ(mHttp->Holds(), 0);
}

TEST_F(WWWSystem, CookiesGoOutAsOneHeaderOnlyWhenEnabled)
{
    const cPXString site("http://www.example.com/");
    ASSERT_TRUE(mWWW->GetCookieJar()->AddCookieText(cPXString("id=1; Path=/"), &site));
    cRecordingTarget& target = _NewTarget();
    _Load("http://www.example.com/a.html", target, 0);
    ASSERT_EQ(mHttp->asked.size(), 1u);
    ASSERT_EQ(mHttp->asked[0].headers.size(), 1u);
    EXPECT_EQ(mHttp->asked[0].headers[0].first.str(), "Cookie");
    EXPECT_NE(mHttp->asked[0].headers[0].second.Find("id=1"), -1);

    mWWW->EnableCookies(false);
    _Load("http://www.example.com/b.html", target, 0);
    ASSERT_EQ(mHttp->asked.size(), 2u);
    EXPECT_TRUE(mHttp->asked[1].headers.empty());
}

TEST_F(WWWSystem, PortsAboveSixteenBitsAreRefusedBeforeTheClients)
{
    cRecordingTarget& target = _NewTarget();
    EXPECT_EQ(_Load("http://host:65616/a.html", target, 0), 0u);
    EXPECT_EQ(_Load("ftp://host:4294967295/a.zip", target, 3), 0u);
    EXPECT_TRUE(mHttp->asked.empty());
    EXPECT_TRUE(mFtp->asked.empty());
    EXPECT_TRUE(target.Received().empty());
    EXPECT_EQ(target.refCount, 0u);
    EXPECT_NE(_Load("http://host:65535/a.html", target, 0), 0u);
}

TEST_F(WWWSystem, DoneResultsChangeFormByModeAndSize)
{
    const std::string spooled = mScratch.Path("spooled.cache");
    struct
    {
        const char* name;
        Sint32 mode;
        bool bodyInFile;
        Uint32 size;
        bool deliveredAsFile;
    } const cases[] = {
        {"memory to file for mode 3", 3, false, 10, true},
        {"file to memory for mode 0", 0, true, 600000, false},
        {"small file to memory for mode 2", 2, true, 1000, false},
        {"large file stays for mode 2", 2, true, 600000, true},
        {"large file to memory for mode 1", 1, true, 600000, false},
        {"memory stays whatever its size", 2, false, 600000, false},
    };
    // The requesters read a file while they are told: the cache, switched off, keeps none.
    static std::deque<cLateReader> readers;
    Uint32 handle = 0;
    for (const auto& c : cases)
    {
        mWWW->EnableCache(false);
        cLateReader& target = readers.emplace_back();
        const std::string url = "http://host/doc" + std::to_string(handle) + ".bin";
        ASSERT_NE(_Load(url, target, c.mode), 0u) << c.name;
        sStandInTransaction transaction(++handle, url);
        const std::string bytes(c.size, 'b');
        if (c.bodyInFile)
        {
            cWebScratchFolder::Write(spooled, bytes);
            transaction.response->body = spooled;
            transaction.response->bodyInFile = true;
        }
        else
        {
            transaction.response->body = bytes;
        }
        _Report(kPXHTTPMessageRequestDone, 1, &transaction.entry);
        const auto got = target.Received();
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].request.isFile, c.deliveredAsFile) << c.name;
        const std::string delivered = c.deliveredAsFile ? target.read : got[0].request.data.str();
        EXPECT_EQ(delivered, bytes) << c.name;
        EXPECT_EQ(std::filesystem::exists(spooled), c.bodyInFile && c.deliveredAsFile)
            << c.name << ": a spool file read into memory is deleted";
        if (c.deliveredAsFile && !c.bodyInFile)
        {
            EXPECT_EQ(std::filesystem::path(got[0].request.data.str()).parent_path().string() + "/",
                      mFolder)
                << "a new file in the cache folder";
            EXPECT_FALSE(std::filesystem::exists(got[0].request.data.str()))
                << c.name << ": not kept by the cache, gone once told";
        }
    }
}

// A picture's body the cache does not keep, in memory or spooled into the cache's folder, is
// read by both requesters of its address while they are told and is then deleted: nothing of it
// stays in the folder. One the cache keeps stays with its entry.
TEST_F(WWWSystem, ABodyTheCacheDoesNotKeepIsDeletedOnceItsRequestersHaveIt)
{
    const struct
    {
        const char* name;
        const char* header;
        const char* value;
        bool spooled;
        bool kept;
    } cases[] = {
        {"no-store", "Cache-Control", "no-store", false, false},
        {"no-store, spooled", "Cache-Control", "no-store", true, false},
        {"pragma no-cache", "Pragma", "no-cache", false, false},
        {"already expired, spooled", "Expires", "Thu, 01 Jan 1970 00:00:00 GMT", true, false},
        {"kept an hour", "Cache-Control", "max-age=3600", false, true},
        {"kept an hour, spooled", "Cache-Control", "max-age=3600", true, true},
    };
    static std::deque<cLateReader> readers;
    Uint32 handle = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string url = "http://host/pic" + std::to_string(handle) + ".png";
        cLateReader& first = readers.emplace_back();
        cLateReader& second = readers.emplace_back();
        ASSERT_NE(mWWW->Load(cPXString(url), &first, 3, 1, true), 0u);
        ASSERT_NE(mWWW->Load(cPXString(url), &second, 3, 1, true), 0u) << "joins the first";
        sStandInTransaction transaction(++handle, url);
        transaction.Header(c.header, c.value);
        if (c.spooled)
        {
            transaction.response->body = spooledBody(url);
            transaction.response->bodyInFile = true;
        }
        else
            transaction.response->body = "picture of " + url;
        _Report(kPXHTTPMessageRequestDone, 1, &transaction.entry);
        EXPECT_EQ(first.read, "picture of " + url);
        EXPECT_EQ(second.read, "picture of " + url);
        ASSERT_EQ(first.Received().size(), 1u);
        const std::string delivered = first.Received()[0].request.data.str();
        EXPECT_EQ(std::filesystem::exists(delivered), c.kept) << delivered;
        EXPECT_EQ(mWWW->GetDiskCache()->HasFile(cPXString(url)), c.kept);
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder))
        if (entry.path().extension() == ".cache")
            files.push_back(entry.path().filename().string());
    EXPECT_EQ(files.size(), 2u) << "the two kept bodies only";
}

TEST_F(WWWSystem, AFailedTransferIsReportedToEveryRequesterOfTheAddress)
{
    cRecordingTarget& first = _NewTarget();
    cRecordingTarget& second = _NewTarget();
    _Load("http://host/x.html", first, 0);
    _Load("http://host/x.html", second, 0);
    sStandInTransaction transaction(1, "http://host/x.html");
    transaction.response->body = "partial";
    _Report(kPXHTTPMessageRequestDone, 0, &transaction.entry);
    for (cRecordingTarget* target : {&first, &second})
    {
        const auto got = target->Received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].word2, 0u);
        EXPECT_EQ(got[0].request.status, 0u);
        EXPECT_EQ(got[0].request.percent, 0u);
    }
    EXPECT_FALSE(mWWW->IsCached(cPXString("http://host/x.html")));
}

TEST_F(WWWSystem, StaleAndCancelledReportsChangeNothing)
{
    cRecordingTarget& target = _NewTarget();
    const Uint32 http = _Load("http://host/a.html", target, 0);
    const Uint32 ftp = _Load("ftp://host/a.zip", target, 3);
    const Uint32 waiting = _Load("http://host/a.html", target, 0);
    EXPECT_EQ(mWWW->GetFtpTransfer(ftp), 1u);
    EXPECT_EQ(mWWW->GetHttpTransfer(ftp), 0u);

    // An FTP job and an HTTP transfer may share a number: each report finds only its own kind.
    cPXFTPJob job;
    job.id = 1;
    job.url = "ftp://host/a.zip";
    sStandInTransaction stale(7, "http://host/a.html");
    _Report(kPXHTTPMessageRequestDone, 1, &stale.entry);
    EXPECT_TRUE(target.Received().empty());

    EXPECT_TRUE(mWWW->Cancel(ftp));
    EXPECT_TRUE(mHttp->cancelled.empty()) << "the FTP job runs on";
    _Report(kPXFTPMessageJobDone, 1, &job);
    EXPECT_TRUE(target.Received().empty());
    EXPECT_EQ(mWWW->GetRequestState(http), 2u) << "an FTP report never ends an HTTP request";

    // The request joined to the cancelled one takes its transfer over; cancelled in turn, the
    // transfer stops.
    EXPECT_TRUE(mWWW->Cancel(http));
    EXPECT_TRUE(mHttp->cancelled.empty());
    EXPECT_EQ(mWWW->GetHttpTransfer(waiting), 1u);
    EXPECT_TRUE(mWWW->Cancel(waiting));
    ASSERT_EQ(mHttp->cancelled.size(), 1u);
    EXPECT_EQ(mHttp->cancelled[0], 1u);
    EXPECT_FALSE(mWWW->Cancel(waiting));
    sStandInTransaction late(1, "http://host/a.html");
    _Report(kPXHTTPMessageRequestDone, 1, &late.entry);
    EXPECT_TRUE(target.Received().empty());
    EXPECT_EQ(target.refCount, 0u);
}

TEST_F(WWWSystem, AFoundRequestStaysValidWhileOthersStartAndEnd)
{
    cRecordingTarget& target = _NewTarget();
    const Uint32 first = _Load("http://host/first.html", target, 0);
    const cKWWWWRequest* found = mWWW->FindRequest(first);
    ASSERT_NE(found, nullptr);
    for (int i = 0; i < 40; ++i)
        _Load("http://host/other" + std::to_string(i) + ".html", target, 0);
    mWWW->Cancel(first + 1);
    EXPECT_EQ(found->id, first);
    EXPECT_EQ(found->url.str(), "http://host/first.html");
    EXPECT_EQ(found->transferHandle, 1u);
}

TEST_F(WWWSystem, CancelAllCountsEveryPendingRequest)
{
    cRecordingTarget& target = _NewTarget();
    _Load("http://host/a.html", target, 0);
    _Load("http://host/a.html", target, 0);
    _Load("ftp://host/b.zip", target, 3);
    EXPECT_EQ(mWWW->CancelAll(), 3u);
    EXPECT_EQ(mWWW->CancelAll(), 0u);
    EXPECT_EQ(target.refCount, 0u);
}

TEST_F(WWWSystem, FTPResultsAreTheClientsFileNeverCachedOrJoined)
{
    const std::string folder = mFtp->GetDownloadFolder().str();
    cWebScratchFolder::Write(folder + "a.zip", "zipbytes");
    struct
    {
        Sint32 mode;
        bool isFile;
    } const cases[] = {{3, true}, {0, false}};
    for (const auto& c : cases)
    {
        cRecordingTarget& target = _NewTarget();
        const Uint32 first = _Load("ftp://host/dir/a.zip", target, c.mode);
        const Uint32 second = _Load("ftp://host/dir/a.zip", target, c.mode);
        ASSERT_NE(first, 0u);
        ASSERT_NE(second, 0u);
        cPXFTPJob job;
        job.id = mWWW->GetFtpTransfer(first);
        job.url = "ftp://host/dir/a.zip";
        _Report(kPXFTPMessageJobDone, 1, &job);
        const auto got = target.Received();
        ASSERT_EQ(got.size(), 1u) << "the second download is a job of its own";
        EXPECT_EQ(got[0].request.kind, kKWWWWRequestFtp);
        EXPECT_EQ(got[0].request.isFile, c.isFile);
        EXPECT_EQ(got[0].request.data.str(), c.isFile ? folder + "a.zip" : "zipbytes");
        EXPECT_EQ(mWWW->GetRequestState(second), 2u);
        EXPECT_FALSE(mWWW->IsCached(cPXString("ftp://host/dir/a.zip")));
        mWWW->CancelAll();
    }
    EXPECT_EQ(mFtp->asked.size(), 4u);
    mFtp->refuse = true;
    cRecordingTarget& refused = _NewTarget();
    EXPECT_EQ(_Load("ftp://host/dir/a.zip", refused, 3), 0u);
    EXPECT_EQ(refused.refCount, 0u);
}

TEST_F(WWWSystem, ProgressIsPassedOnToTheRequester)
{
    cRecordingTarget& target = _NewTarget();
    const Uint32 http = _Load("http://host/a.html", target, 0);
    const Uint32 ftp = _Load("ftp://host/a.zip", target, 3);
    sStandInTransaction transaction(mWWW->GetHttpTransfer(http), "http://host/a.html");
    cPXFTPJob job;
    job.id = mWWW->GetFtpTransfer(ftp);
    _ReportProgress(kPXHTTPMessageProgress, {3000, 6000, 50}, &transaction.entry);
    _ReportProgress(kPXFTPMessageProgress, {1, 2, 3}, &job);
    _ReportProgress(kPXHTTPMessageProgress, {1, 1, 1}, nullptr);
    const auto got = target.Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, kKWWWWMessageRequestProgress);
    EXPECT_EQ(got[0].request.id, http);
    EXPECT_EQ(got[0].progress[0], 3000u);
    EXPECT_EQ(got[0].progress[1], 6000u);
    EXPECT_EQ(got[0].progress[2], 50u);
    EXPECT_EQ(got[1].request.id, ftp);
    EXPECT_EQ(got[1].progress[2], 3u);
}

TEST_F(WWWSystem, RequestsFromManyThreadsAreEachAnsweredOnceWhileReportsArrive)
{
    mWWW->EnableCache(false);
    constexpr int kLoaders = 4;
    constexpr int kLoadsEach = 40;
    std::vector<cRecordingTarget*> targets;
    for (int i = 0; i < kLoaders; ++i)
        targets.push_back(&_NewTarget());
    std::atomic<int> loadersLeft{kLoaders};
    std::vector<std::thread> loaders;
    for (int i = 0; i < kLoaders; ++i)
        loaders.emplace_back(
            [&, i]
            {
                for (int n = 0; n < kLoadsEach; ++n)
                    EXPECT_NE(
                        _Load("http://host/" + std::to_string(n % 5) + ".html", *targets[i], 0),
                        0u);
                --loadersLeft;
            });
    // The client's worker: reports every transfer it was given, in order, as they come.
    std::thread reporter(
        [&]
        {
            Uint32 handle = 1;
            for (;;)
            {
                const std::string url = mHttp->AskedURL(handle);
                if (url.empty())
                {
                    if (loadersLeft == 0 && mHttp->AskedURL(handle).empty())
                        return;
                    std::this_thread::yield();
                    continue;
                }
                sStandInTransaction transaction(handle++, url);
                transaction.response->body = url;
                const cKWRefPtr<cKWMessage> message(new cKWMessage(kPXHTTPMessageRequestDone));
                message->SetData(2, 1);
                message->SetDataPointer(3, &transaction.entry);
                static_cast<cIKWMessageTarget*>(mWWW.get())->DoMessage(message.get());
            }
        });
    for (std::thread& loader : loaders)
        loader.join();
    reporter.join();
    for (cRecordingTarget* target : targets)
    {
        const auto got = target->Received();
        EXPECT_EQ(got.size(), static_cast<size_t>(kLoadsEach));
        for (const auto& answer : got)
            EXPECT_EQ(answer.request.data.str(), answer.request.url.str());
        EXPECT_EQ(target->refCount, 0u);
    }
}

// The cache entry's expiry for a response with these headers, or 0 when nothing was stored.
class WWWCacheResponse : public WWWSystem
{
protected:
    Sint32 _StoredExpiry(const std::vector<std::pair<const char*, std::string>>& headers,
                         bool& stored)
    {
        const std::string url = "http://host/r" + std::to_string(++mCount);
        sStandInTransaction transaction(1, url);
        transaction.response->body = "body";
        for (const auto& [name, value] : headers)
            transaction.Header(name, value);
        cKWWWWRequest request;
        stored = mWWW->CacheResponse(request, &transaction.entry);
        cKWDiskCacheEntry entry;
        if (!mWWW->GetDiskCache()->CopyEntry(cPXString(url), entry))
            return 0;
        return entry.expiry;
    }
    Uint32 mCount = 0;
};

TEST_F(WWWCacheResponse, KeepsAResponseUntilItsComputedExpiry)
{
    const std::string date = "Sun, 09 Sep 2001 01:46:40 GMT"; // the fake clock's now
    struct
    {
        const char* name;
        std::vector<std::pair<const char*, std::string>> headers;
        bool stored;
        Sint64 expiry;
    } const cases[] = {
        {"max-age from the date",
         {{"Date", date}, {"Cache-Control", "max-age=60"}},
         true,
         kWWWNow + 60},
        {"three days by default", {}, true, kWWWNow + 259200},
        {"three days from the date", {{"Date", date}}, true, kWWWNow + 259200},
        {"expires", {{"Expires", "Sun, 09 Sep 2001 02:46:40 GMT"}}, true, kWWWNow + 3600},
        {"private", {{"Cache-Control", "max-age=60, private"}}, false, 0},
        {"no-store in capitals", {{"Cache-Control", "NO-STORE"}}, false, 0},
        {"pragma", {{"Pragma", "no-cache"}}, false, 0},
        {"pragma is case-sensitive", {{"Pragma", "No-Cache"}}, true, kWWWNow + 259200},
        {"expires in the past", {{"Expires", "Sun, 09 Sep 2001 00:46:40 GMT"}}, false, 0},
        {"a date far behind", {{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}}, false, 0},
        {"a date that is no date", {{"Date", "yesterday"}}, false, 0},
        {"max-age that is no number", {{"Cache-Control", "max-age=soon"}}, false, 0},
        {"max-age of zero", {{"Cache-Control", "max-age=0"}}, false, 0},
        {"a seventh directive is not read",
         {{"Cache-Control", "a, b, c, d, e, f, private"}},
         true,
         kWWWNow + 259200},
        {"max-age beyond the clock never expires",
         {{"Cache-Control", "max-age=99999999999999999999"}},
         true,
         kKWDiskCacheNever},
        {"an expiry past 2038 never expires",
         {{"Expires", "Sun, 06 Nov 2094 08:49:37 GMT"}},
         true,
         kKWDiskCacheNever},
    };
    for (const auto& c : cases)
    {
        bool stored = false;
        const Sint32 expiry = _StoredExpiry(c.headers, stored);
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(expiry, c.expiry) << c.name;
    }
}

TEST_F(WWWCacheResponse, StoresNothingWithoutTheCacheOrABody)
{
    mWWW->EnableCache(false);
    bool stored = true;
    EXPECT_EQ(_StoredExpiry({}, stored), 0);
    EXPECT_FALSE(stored);
    cKWWWWRequest request;
    EXPECT_FALSE(mWWW->CacheResponse(request, nullptr));
    cPXHTTPRequestEntry bare;
    EXPECT_FALSE(mWWW->CacheResponse(request, &bare));
}

TEST_F(WWWSystem, ASecondLoadAfterTheResponseIsAnsweredFromTheCache)
{
    cRecordingTarget& target = _NewTarget();
    const std::string url = "http://host/cached.html";
    _Load(url, target, 1);
    sStandInTransaction transaction(1, url);
    transaction.response->body = "<p>kept</p>";
    transaction.Header("Cache-Control", "max-age=60");
    _Report(kPXHTTPMessageRequestDone, 1, &transaction.entry);
    ASSERT_TRUE(mWWW->IsCached(cPXString(url)));

    cRecordingTarget& again = _NewTarget();
    _Load(url, again, 1);
    ASSERT_EQ(again.Received().size(), 1u);
    EXPECT_EQ(again.Received()[0].request.data.str(), "<p>kept</p>");
    EXPECT_EQ(mHttp->asked.size(), 1u);
}

TEST_F(WWWSystem, TakesThirtyTwoCookiesOfEachHeaderSetCookie2First)
{
    sStandInTransaction transaction(1, "http://www.example.com/");
    for (int i = 0; i < 33; ++i)
        transaction.Header("Set-Cookie", "plain" + std::to_string(i) + "=1");
    for (int i = 0; i < 33; ++i)
        transaction.Header("Set-Cookie2", "two" + std::to_string(i) + "=1");
    EXPECT_TRUE(mWWW->TakeCookies(transaction.response.get()));
    cKWCookieJar& jar = *mWWW->GetCookieJar();
    ASSERT_EQ(jar.GetCookieCount(), 64u);
    std::vector<cKWCookie> cookies(64);
    Uint32 count = 64;
    ASSERT_TRUE(jar.GetCookies(cookies.data(), count));
    EXPECT_EQ(cookies[0].attributes[0].first.str(), "two0");
    EXPECT_EQ(cookies[31].attributes[0].first.str(), "two31");
    EXPECT_EQ(cookies[32].attributes[0].first.str(), "plain0");

    jar.Clear();
    mWWW->EnableCookies(false);
    EXPECT_TRUE(mWWW->TakeCookies(transaction.response.get()));
    EXPECT_EQ(jar.GetCookieCount(), 0u);
}

TEST_F(WWWSystem, SetDirectoryPointsTheJarTheClientsAndTheCacheAtTheFolder)
{
    const std::string folder = mScratch.Path("Other");
    EXPECT_TRUE(mWWW->SetDirectory(cPXString(folder)));
    cPXString name;
    mWWW->GetCookieJar()->GetFileName(name);
    EXPECT_EQ(name.str(), folder + "/CookieData.ini");
    EXPECT_EQ(mHttp->GetSpoolFolder().str(), folder + "/");
    EXPECT_EQ(mHttp->GetSpoolSuffix().str(), ".cache");
    EXPECT_EQ(mFtp->GetDownloadFolder().str(), folder + "/");
    cPXString cache;
    EXPECT_TRUE(mWWW->GetCacheDirectory(cache));
    EXPECT_EQ(cache.str(), folder + "/");
    EXPECT_TRUE(mHttp->IsInitialised());
    EXPECT_TRUE(mFtp->IsActive());
}

TEST_F(WWWSystem, ShutdownCancelsDetachesAndSavesTheCookies)
{
    cStandInHandler handler("vyr://");
    ASSERT_TRUE(mWWW->AddProtocolHandler(&handler));
    const cPXString site("http://www.example.com/");
    ASSERT_TRUE(mWWW->GetCookieJar()->AddCookieText(
        cPXString("id=1; Path=/; expires=Sun, 06 Nov 2033 08:49:37 GMT"), &site));
    _CacheData("http://www.example.com/kept.html", "kept");
    cRecordingTarget& target = _NewTarget();
    _Load("http://host/a.html", target, 0);
    ASSERT_EQ(mHttp->GetNotifyTarget(), static_cast<cIKWMessageTarget*>(mWWW.get()));

    EXPECT_TRUE(mWWW->Shutdown());
    EXPECT_EQ(mHttp->cancelled.size(), 1u);
    EXPECT_EQ(target.refCount, 0u);
    EXPECT_EQ(handler.shutdowns, 1u);
    EXPECT_EQ(handler.refCount, 0u);
    EXPECT_EQ(mHttp->GetNotifyTarget(), nullptr);
    EXPECT_EQ(mFtp->GetNotifyTarget(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(mFolder + "CookieData.ini"));
    EXPECT_TRUE(std::filesystem::exists(mFolder + "FileCache.ini"));
}

} // namespace
