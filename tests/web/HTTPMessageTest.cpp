#include "util/cKWRefPtr.h"
#include "web/ftp/cPXFTPClient.h"
#include "web/http/cPXHTTPClient.h"
#include "web/http/cPXHTTPMessage.h"

#include <gtest/gtest.h>

namespace
{

TEST(HTTPMessage, HeaderIdsNameTheTableAndLookupsCountOccurrencesWithoutCase)
{
    EXPECT_EQ(GetHeaderName(0), nullptr);
    EXPECT_EQ(GetHeaderName(55), nullptr);
    EXPECT_STREQ(GetHeaderName(1), "Cache-Control");
    EXPECT_STREQ(GetHeaderName(44), "Expires");
    EXPECT_STREQ(GetHeaderName(53), "Set-Cookie2");
    EXPECT_STREQ(GetHeaderName(54), "Cookie");

    cPXHTTPMessage message;
    AddHeader(message, {cPXString("HTTP/1.1 200 OK"), cPXString()});
    AddHeader(message, {cPXString("set-cookie"), cPXString("a=1")});
    AddHeader(message, {cPXString("Date"), cPXString("now")});
    AddHeader(message, {cPXString("SET-COOKIE"), cPXString("b=2")});
    struct
    {
        Uint32 id;
        Uint32 n;
        bool found;
        const char* value;
    } const cases[] = {
        {kPXHTTPHeaderSetCookie, 0, true, "a=1"}, {kPXHTTPHeaderSetCookie, 1, true, "b=2"},
        {kPXHTTPHeaderSetCookie, 2, false, ""},   {kPXHTTPHeaderDate, 0, true, "now"},
        {kPXHTTPHeaderSetCookie2, 0, false, ""},  {0, 0, false, ""},
    };
    for (const auto& c : cases)
    {
        cPXString value("stale");
        EXPECT_EQ(FindHeader(message, c.id, &value, c.n), c.found) << c.id << " " << c.n;
        EXPECT_EQ(value.str(), c.value) << c.id << " " << c.n;
    }
}

TEST(HTTPMessage, ASpooledBodyGoesWithItsMessage)
{
    const std::string path = std::string(VH_TEST_BINARY_DIR) + "/spooled_body.tmp";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    {
        const cKWRefPtr<cPXHTTPMessage> message(new cPXHTTPMessage());
        message->body = path;
        message->bodyInFile = true;
    }
    EXPECT_EQ(fopen(path.c_str(), "rb"), nullptr);
}

TEST(HTTPClients, FoldersEndInASeparatorOnceSetAndTheJobFileIsNamedAfterTheURL)
{
    cPXHTTPClient http;
    http.SetSpoolFolder(cPXString("/tmp/spool"));
    EXPECT_EQ(http.GetSpoolFolder().str(), "/tmp/spool/");
    http.SetSpoolFolder(cPXString());
    EXPECT_EQ(http.GetSpoolFolder().str(), "") << "no folder is not the root";
    EXPECT_EQ(http.GetSpoolSuffix().str(), ".tmp");

    cPXFTPClient ftp;
    ftp.SetDownloadFolder(cPXString("/tmp/down/"));
    EXPECT_EQ(ftp.GetDownloadFolder().str(), "/tmp/down/");
    cPXFTPJob job;
    job.url = "ftp://host/pub/dir/file.zip";
    EXPECT_EQ(PXFTPJobLocalPath(job, ftp.GetDownloadFolder()).str(), "/tmp/down/file.zip");
    job.folder = "/elsewhere/";
    EXPECT_EQ(PXFTPJobLocalPath(job, ftp.GetDownloadFolder()).str(), "/elsewhere/file.zip");
}

} // namespace

namespace
{

std::vector<std::pair<std::string, std::string>> _Headers(const cPXHTTPMessage& message)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const tPXHTTPHeader& header : message.headers)
        out.emplace_back(header.first.str(), header.second.str());
    return out;
}

using tHeaderList = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST(HTTPMessage, MethodTableAndItsReverse)
{
    EXPECT_EQ(GetMethodName(0), nullptr);
    EXPECT_STREQ(GetMethodName(2), "GET");
    EXPECT_STREQ(GetMethodName(10), "UNLINK");
    EXPECT_EQ(GetMethodName(11), nullptr);
    const struct
    {
        const char* text;
        Uint32 length;
        Uint32 code;
    } cases[] = {
        {"GETX", 3, 2},           {"get", 0xFFFFFFFFu, 0}, {"POST", 0xFFFFFFFFu, 4},
        {"GETX", 0xFFFFFFFFu, 0}, {"UNLINK", 6, 10},       {"OPTIONS", 3, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMethodCode(c.text, c.length), c.code) << c.text << " " << c.length;
}

TEST(HTTPMessage, HeaderBlocksParseIntoPairs)
{
    const struct
    {
        const char* name;
        const char* text;
        tHeaderList headers;
    } cases[] = {
        {"status line, length, a bare name",
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nX-Empty:\r\n\r\n",
         {{"HTTP/1.1 200 OK", ""}, {"Content-Length", "10"}, {"X-Empty", ""}}},
        {"continuation by a space", "Set-Cookie: a=1\r\n b=2\r\n\r\n", {{"Set-Cookie", "a=1b=2"}}},
        {"later colons are the value's", "Host: a:80\r\n", {{"Host", "a:80"}}},
        {"a tab after the break starts a nameless line, which is dropped",
         "A: 1\r\n\tlost\r\nB: 2\r\n",
         {{"A", "1"}, {"B", "2"}}},
        {"a pending pair at the end needs both parts", "A: 1\r\nB: 2", {{"A", "1"}, {"B", "2"}}},
        {"a pending name alone is dropped", "A: 1\r\nB:", {{"A", "1"}}},
        {"empty lines vanish", "\r\n\r\nA: 1\n\n\nB: 2\n", {{"A", "1"}, {"B", "2"}}},
    };
    for (const auto& c : cases)
    {
        cPXHTTPMessage message;
        EXPECT_EQ(ParseHeaderBlock(message, c.text), c.headers.size()) << c.name;
        EXPECT_EQ(_Headers(message), c.headers) << c.name;
    }
    cPXHTTPMessage message;
    ParseHeaderBlock(message, "Set-Cookie: a=1\r\nset-cookie: b=2\r\nDate: x\r\n");
    cPXString value;
    EXPECT_TRUE(FindHeaderByName(message, "SET-COOKIE", &value, 1));
    EXPECT_EQ(value.str(), "b=2");
    EXPECT_TRUE(RemoveHeader(message, kPXHTTPHeaderSetCookie, 0));
    EXPECT_FALSE(RemoveHeader(message, kPXHTTPHeaderSetCookie, 1));
    EXPECT_FALSE(RemoveHeader(message, 0, 0));
    EXPECT_EQ(_Headers(message), (tHeaderList{{"set-cookie", "b=2"}, {"Date", "x"}}));
}

TEST(HTTPMessage, StatusCodeAndVersionOfTheStatusLine)
{
    const struct
    {
        std::string line;
        Sint32 code;
        Sint32 major;
        Sint32 minor;
    } cases[] = {
        {"HTTP/1.1 404 Not Found", 404, 1, 1},
        {"HTTP/1.0 302Found", 302, 1, 0},
        {"HTTX/1.1 200 OK", 200, 0, 0},
        {"HTTP/x.1 200", 200, 0, 1},
        {"HTTP/1.1", 0, 1, 1},
        {"HTTP/1.1 99999999999999", 0x7fffffff, 1, 1},
        {"HTTP/1.1 200 " + std::string(400, 'x'), 0, 1, 1},
    };
    for (const auto& c : cases)
    {
        cPXHTTPMessage message;
        AddHeader(message, {cPXString(c.line), cPXString()});
        EXPECT_EQ(GetStatusCode(message), c.code) << c.line.substr(0, 30);
        Sint32 major = -5, minor = -5;
        EXPECT_TRUE(GetVersion(message, major, minor));
        EXPECT_EQ(major, c.major) << c.line.substr(0, 30);
        EXPECT_EQ(minor, c.minor) << c.line.substr(0, 30);
    }
    cPXHTTPMessage empty;
    EXPECT_EQ(GetStatusCode(empty), 0);
    Sint32 major = -5, minor = -5;
    EXPECT_TRUE(GetVersion(empty, major, minor));
    EXPECT_EQ(major, 0);
    AddHeader(empty, {cPXString("HTTP/1.1 200 OK"), cPXString()});
    EXPECT_TRUE(GetVersion(empty, major, minor));
    EXPECT_EQ(major, 0) << "read once, then kept";
}

TEST(HTTPMessage, DayAndMonthNamesAreWholeWordsInAnyCase)
{
    EXPECT_EQ(ParseDayName("mon", false), 1u);
    EXPECT_EQ(ParseDayName("SUN", false), 7u);
    EXPECT_EQ(ParseDayName("Sunday", false), 0u);
    EXPECT_EQ(ParseDayName("sunday", true), 7u);
    EXPECT_EQ(ParseDayName("Sun", true), 0u);
    EXPECT_EQ(ParseMonthName("nov"), 11u);
    EXPECT_EQ(ParseMonthName("November"), 0u);
    EXPECT_EQ(ParseMonthName(""), 0u);
}
