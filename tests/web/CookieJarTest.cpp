#include "WebScratch.h"

#include "tests/util/FakeClock.h"
#include "util/cPXIniFile.h"
#include "web/url/cPXURL.h"
#include "web/www/cKWCookieJar.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

constexpr Sint64 kCookieNow = 1000000000;

class CookieJar : public ::testing::Test
{
protected:
    CookieJar() : mFolder("cookies")
    {
        mClock.SetCalendarSeconds(kCookieNow);
        mFile = mFolder.Path("CookieData.ini");
    }
    // A jar on the scratch file that has read it (an empty file name change would not).
    void _UseFile(cKWCookieJar& jar) { jar.SetFileName(cPXString(mFile)); }

    bool _Add(const char* text, const char* url)
    {
        const cPXString from(url);
        return mJar.AddCookieText(text, &from);
    }
    std::string _Header(const char* url)
    {
        cPXString header;
        mJar.GetCookieHeader(cPXString(url), header);
        return header.str();
    }

    cFakeClock mClock;
    cWebScratchFolder mFolder;
    std::string mFile;
    cKWCookieJar mJar;
};

TEST_F(CookieJar, DefaultsDomainAndPathIntoTheText)
{
    const cPXString url("http://a.b.c/x/y.html");
    cKWCookie cookie;
    cookie.text = "a=1";
    mJar.ParseCookie(cookie, &url);
    EXPECT_STREQ(cookie.domain.c_str(), ".b.c");
    EXPECT_STREQ(cookie.path.c_str(), "/x/y.html");
    EXPECT_STREQ(cookie.text.c_str(), "a=1;  domain=.b.c; path=/x/y.html");
    EXPECT_EQ(cookie.expiry, kKWCookieSession);
    ASSERT_TRUE(mJar.AddCookie(cookie, &url));

    EXPECT_EQ(_Header("http://q.b.c/x/y.html"), "a=1");
    EXPECT_EQ(_Header("http://a.b.c/x/y.html?z"), "a=1");
    EXPECT_EQ(_Header("http://a.b.c/x/"), "");
    EXPECT_EQ(_Header("http://a.b.d/x/y.html"), "");

    cKWCookie reparsed;
    reparsed.text = cookie.text;
    mJar.ParseCookie(reparsed, nullptr);
    EXPECT_STREQ(reparsed.domain.c_str(), ".b.c");
    EXPECT_STREQ(reparsed.path.c_str(), "/x/y.html");
}

TEST_F(CookieJar, StoresOnlyWhatTheSendingURLMaySet)
{
    const struct
    {
        const char* text;
        const char* url;
        bool stored;
    } cases[] = {
        {"a=1", "http://a.b.c/x", true},
        {"a=1", "http://localhost/x", false},
        {"a=1", "http://b.c/x", false},
        {"a=1; Domain=b.c", "http://a.b.c/", true},
        {"a=1; Domain=.c", "http://a.b.c/", false},
        {"a=1; Domain=b.c.", "http://a.b.c/", false},
        {"a=1; Domain=.b.c", "http://x.a.b.c/", false},
        {"a=1; Domain=.d.e", "http://a.b.c/", false},
        {"a=1; Path=/x", "http://a.b.c/x/y", true},
        {"a=1; Path=/y", "http://a.b.c/x/y", false},
        {"a=1; Port=8080", "http://a.b.c/", false},
        {"a=1; Port=80,8080", "http://a.b.c:8080/", true},
        {"a=1; Port", "http://a.b.c:81/", true},
        {"a=1", "http://127.0.0.1/", true},
        {"a=1; Max-Age=0", "http://a.b.c/", false},
        {"a=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT", "http://a.b.c/", false},
        {"a=1; Discard", "http://a.b.c/", false},
        {"", "http://a.b.c/", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " from " + c.url);
        mJar.Clear();
        EXPECT_EQ(_Add(c.text, c.url), c.stored);
        EXPECT_EQ(mJar.GetCookieCount(), c.stored ? 1u : 0u);
    }

    cKWCookie loopback;
    ASSERT_TRUE(_Add("a=1", "http://127.0.0.1/"));
    ASSERT_TRUE(mJar.GetMatchingCookie(cPXString("http://127.0.0.1/"), loopback, 0));
    EXPECT_STREQ(loopback.domain.c_str(), ".0.0.1");
}

TEST_F(CookieJar, LaterAttributesWinAndExpiriesAreClamped)
{
    const struct
    {
        const char* text;
        Uint32 expiry;
    } cases[] = {
        {"a=1; Expires=never", kCookieNow + 86400},
        {"a=1; Max-Age=60", kCookieNow + 60},
        {"a=1; Max-Age=60; Max-Age=120", kCookieNow + 120},
        {"a=1; Discard; Max-Age=5", kCookieNow + 5},
        {"a=1; Max-Age=5; Discard", kKWCookieDiscard},
        {"a=1; Max-Age=99999999999999999999", 0xFFFFFFFFu},
        {"a=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT", 784111777u},
        {"a=1; max-age=-1", kCookieNow},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        cKWCookie cookie;
        cookie.text = c.text;
        mJar.ParseCookie(cookie, nullptr);
        EXPECT_EQ(cookie.expiry, c.expiry);
    }

    cKWCookie cookie;
    cookie.text = "a=\"x;y\"; Version=99999999999; Port=\"80, 99999999999\"; Secure; Comment=c";
    mJar.ParseCookie(cookie, nullptr);
    EXPECT_STREQ(cookie.attributes.at(0).second.c_str(), "x;y");
    EXPECT_EQ(cookie.version, 0x7fffffff);
    EXPECT_EQ(cookie.ports[0], 80u);
    EXPECT_EQ(cookie.ports[1], 0xFFFFFFFFu);
    EXPECT_EQ(cookie.ports[2], 0u);
    EXPECT_EQ(cookie.secure, 1u);
    EXPECT_STREQ(cookie.comment.c_str(), "c");

    // A zero clock still never turns a long Max-Age into the session or discard marker.
    mClock.SetCalendarSeconds(0);
    cKWCookie early;
    early.text = "a=1; Max-Age=1";
    mJar.ParseCookie(early, nullptr);
    EXPECT_GT(early.expiry, kKWCookieSession);
}

TEST_F(CookieJar, ExpiredOrDiscardedCookieDeletesItsNamesake)
{
    for (const char* removal : {"SID=2; Max-Age=0", "SID=2; Discard",
                                "SID=2; Expires=Sun, 06 Nov 1994 08:49:37 GMT"})
    {
        SCOPED_TRACE(removal);
        mJar.Clear();
        ASSERT_TRUE(_Add("SID=1; Max-Age=600", "http://a.b.c/"));
        ASSERT_TRUE(_Add("Other=1", "http://a.b.c/"));
        EXPECT_FALSE(_Add(removal, "http://a.b.c/"));
        EXPECT_EQ(_Header("http://a.b.c/"), "Other=1");
    }

    mJar.Clear();
    ASSERT_TRUE(_Add("SID=1", "http://a.b.c/"));
    ASSERT_TRUE(_Add("SID=2", "http://a.b.c/"));
    ASSERT_TRUE(_Add("SID=3; Path=/p", "http://a.b.c/p"));
    EXPECT_EQ(mJar.GetCookieCount(), 2u) << "a replaced cookie, and one with another path";
    EXPECT_EQ(_Header("http://a.b.c/p"), "SID=2; SID=3; $Path=/p");
}

TEST_F(CookieJar, MatchesBySchemePortAndExpiry)
{
    ASSERT_TRUE(_Add("s=1; Secure", "https://a.b.c/"));
    ASSERT_TRUE(_Add("p=1; Port=80,8080", "http://a.b.c/"));
    ASSERT_TRUE(_Add("t=1; Max-Age=10", "http://a.b.c/"));
    ASSERT_TRUE(_Add("q=1; Port", "http://a.b.c/"));
    EXPECT_EQ(_Header("http://a.b.c/"), "p=1; $Port=80,8080; t=1; q=1; $Port=");
    EXPECT_EQ(_Header("https://a.b.c/"), "s=1; p=1; $Port=80,8080; t=1; q=1; $Port=");
    EXPECT_EQ(_Header("http://a.b.c:8080/"), "p=1; $Port=80,8080; t=1");
    EXPECT_EQ(_Header("http://a.b.c:81/"), "t=1");
    mClock.SetCalendarSeconds(kCookieNow + 10);
    EXPECT_EQ(_Header("http://a.b.c:81/"), "");

    cKWCookie second;
    EXPECT_TRUE(mJar.GetMatchingCookie(cPXString("http://a.b.c/"), second, 1));
    EXPECT_STREQ(second.attributes.at(0).first.c_str(), "q");
    EXPECT_FALSE(mJar.GetMatchingCookie(cPXString("http://a.b.c/"), second, 2));
}

TEST_F(CookieJar, HeaderHoistsOneVersionToTheFront)
{
    ASSERT_TRUE(_Add("SID=31d4; Path=/; Version=1", "http://a.b.c/"));
    EXPECT_EQ(_Header("http://a.b.c/"), "$Version=1; SID=31d4; $Path=/");
    ASSERT_TRUE(_Add("lang=en; Path=/; Version=1; Comment=x; Max-Age=100", "http://a.b.c/"));
    EXPECT_EQ(_Header("http://a.b.c/"), "$Version=1; SID=31d4; $Path=/; lang=en; $Path=/");
}

TEST_F(CookieJar, SavesPersistentCookiesAndReadsThemBack)
{
    _UseFile(mJar);
    ASSERT_TRUE(_Add("keep=1; Max-Age=600", "http://a.b.c/x/y.html"));
    ASSERT_TRUE(_Add("session=1", "http://a.b.c/"));
    ASSERT_TRUE(mJar.Save());
    cPXIniFile ini{cPXString(mFile)};
    cPXString value;
    ASSERT_TRUE(ini.GetValue("CookieData", "CookieData00000", value));
    EXPECT_STREQ(value.c_str(), "keep=1; Max-Age=600;  domain=.b.c; path=/x/y.html");
    EXPECT_FALSE(ini.GetValue("CookieData", "CookieData00001", value)) << "session cookie saved";

    for (bool hex : {false, true})
    {
        SCOPED_TRACE(hex ? "hex" : "text");
        mJar.SetHexStorage(hex);
        ASSERT_TRUE(mJar.Save());
        cKWCookieJar other;
        _UseFile(other);
        EXPECT_EQ(other.GetCookieCount(), 1u);
        cPXString header;
        other.GetCookieHeader(cPXString("http://z.b.c/x/y.html"), header);
        EXPECT_STREQ(header.c_str(), "keep=1; $domain=.b.c; $path=/x/y.html");
    }
}

TEST_F(CookieJar, EmptyOrSessionOnlyJarLeavesNoFile)
{
    cWebScratchFolder::Write(mFile, "[CookieData]\nCookieData00000 = old=1;  domain=.b.c; path=/\n");
    _UseFile(mJar);
    mJar.Clear();
    ASSERT_TRUE(mJar.Save());
    EXPECT_FALSE(std::filesystem::exists(mFile));
    ASSERT_TRUE(_Add("session=1", "http://a.b.c/"));
    ASSERT_TRUE(mJar.Save());
    EXPECT_FALSE(std::filesystem::exists(mFile));
}

TEST_F(CookieJar, LoadingStopsAtAGapAndReadsAnyBinaryMarker)
{
    const struct
    {
        const char* file;
        Uint32 cookies;
    } cases[] = {
        {"[CookieData]\nCookieData00000 = a=1;  domain=.b.c; path=/\n"
         "CookieData00002 = b=1;  domain=.b.c; path=/\n",
         1},
        // "a=1;  domain=.b.c; path=/" as hexadecimal, with a marker of 0.
        {"[Admin]\nBinary = 0\n[CookieData]\n"
         "CookieData00000 = 613D313B2020646F6D61696E3D2E622E633B20706174683D2F\n",
         1},
        {"[CookieData]\nCookieData00000 = a=1; Max-Age=0;  domain=.b.c; path=/\n"
         "CookieData00001 = b=1;  domain=.b.c; path=/\nCookieData00002 = b=2;  domain=.b.c; path=/\n",
         1},
        {"not an ini file at all\n", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        cWebScratchFolder::Write(mFile, c.file);
        cKWCookieJar jar;
        _UseFile(jar);
        EXPECT_EQ(jar.GetCookieCount(), c.cookies);
    }
    cWebScratchFolder::Write(mFile, cases[2].file);
    cKWCookie cookie;
    cKWCookieJar jar;
    _UseFile(jar);
    ASSERT_TRUE(jar.GetMatchingCookie(cPXString("http://a.b.c/"), cookie, 0));
    EXPECT_STREQ(cookie.text.c_str(), "b=2;  domain=.b.c; path=/") << "a later namesake replaces";
}

TEST_F(CookieJar, InitReadsAndShutdownWritesTheFile)
{
    {
        cKWCookieJar jar;
        _UseFile(jar);
        jar.Init();
        const cPXString url("http://a.b.c/");
        ASSERT_TRUE(jar.AddCookieText("a=1; Max-Age=100", &url));
        jar.Shutdown();
        EXPECT_EQ(jar.GetCookieCount(), 0u);
    }
    auto* jar = new cKWCookieJar;
    jar->AddRef();
    _UseFile(*jar);
    jar->Init();
    EXPECT_EQ(jar->GetCookieCount(), 1u);
    EXPECT_EQ(jar->Release(), 0u);
    EXPECT_TRUE(std::filesystem::exists(mFile));
}

TEST_F(CookieJar, StoresACookieGivenOnlyItsTextAndCopiesCookiesOut)
{
    const cPXString url("http://a.b.c/x/y.html");
    cKWCookie unparsed;
    unparsed.text = "a=1";
    ASSERT_TRUE(mJar.AddCookie(unparsed, &url)) << "parsed on the way in";
    cKWCookie blank;
    blank.text = "\"\"";
    EXPECT_FALSE(mJar.AddCookie(blank, &url));
    EXPECT_FALSE(mJar.AddCookie(cKWCookie(), &url));
    ASSERT_TRUE(mJar.AddCookieText("b=2", &url));

    cKWCookie out[4];
    Uint32 count = 4;
    ASSERT_TRUE(mJar.GetCookies(out, count));
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(out[0].text.c_str(), "a=1;  domain=.b.c; path=/x/y.html");
    EXPECT_STREQ(out[1].attributes.at(0).first.c_str(), "b");
    count = 1;
    ASSERT_TRUE(mJar.GetCookies(out, count));
    EXPECT_EQ(count, 1u);
}

// A jar of a small capacity, to fill it.
class cSmallCookieJar : public cKWCookieJar
{
public:
    explicit cSmallCookieJar(Uint32 capacity) { mCapacity = capacity; }
};

TEST_F(CookieJar, FullJarDropsExpiredThenEarliestExpiring)
{
    cSmallCookieJar jar(6);
    const cPXString url("http://a.b.c/");
    ASSERT_TRUE(jar.AddCookieText("soon=1; Max-Age=5", &url));
    ASSERT_TRUE(jar.AddCookieText("late=1; Max-Age=5000", &url));
    ASSERT_TRUE(jar.AddCookieText("session=1", &url));
    ASSERT_TRUE(jar.AddCookieText("mid=1; Max-Age=50", &url));
    ASSERT_TRUE(jar.AddCookieText("later=1; Max-Age=6000", &url));
    ASSERT_TRUE(jar.AddCookieText("latest=1; Max-Age=7000", &url));
    mClock.SetCalendarSeconds(kCookieNow + 10);
    ASSERT_TRUE(jar.AddCookieText("new=1", &url));
    cPXString header;
    jar.GetCookieHeader(cPXString("http://a.b.c/"), header);
    EXPECT_STREQ(header.c_str(), "later=1; latest=1; new=1")
        << "the expired one goes first, then session and earliest until four places are free";
}

} // namespace
