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
