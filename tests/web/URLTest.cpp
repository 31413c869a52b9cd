#include "web/url/cPXURL.h"

#include <gtest/gtest.h>

namespace
{

struct sURLParseCase
{
    const char* text;
    bool fromText; // made from the text (true) or default-made with the text set
    bool parses;
    Uint32 code;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    Uint32 port;
    const char* path;
    const char* parameters;
    const char* query;
    const char* fragment;
};

const sURLParseCase kParseCases[] = {
    {"http://host.example:8080/a/b;p?q#f", true, true, kPXURLSchemeHTTP, "http", "", "",
     "host.example", 8080, "/a/b", ";p", "?q", "#f"},
    {"HTTPS://Secure.Example/x", true, true, kPXURLSchemeHTTPS, "https", "", "", "Secure.Example",
     0, "/x", "", "", ""},
    {"ftp://name:word@ftp.example/pub;type=i", true, true, kPXURLSchemeFTP, "ftp", "name", "word",
     "ftp.example", 0, "/pub", ";type=i", "", ""},
    {"ftp://ftp.example", true, true, kPXURLSchemeFTP, "ftp", "", "", "ftp.example", 0, "/", "", "",
     ""},
    {"www.example.com/x", false, true, kPXURLSchemeHTTP, "", "", "", "www.example.com", 0, "/x", "",
     "", ""},
    {"www.example.com/x", true, true, kPXURLSchemeRelative, "", "", "", "", 0, "www.example.com/x",
     "", "", ""},
    {"mailto:someone@example.com", true, true, kPXURLSchemeMailTo, "mailto", "", "", "", 0,
     "someone@example.com", "", "", ""},
    {"mailto:", true, false, kPXURLSchemeMailTo, "mailto", "", "", "", 0, "", "", "", ""},
    {"news:group.talk", true, true, kPXURLSchemeGeneric, "news", "", "", "", 0, "group.talk", "",
     "", ""},
    {"news://", true, true, kPXURLSchemeNews, "news", "", "", "", 0, "//", "", "", ""},
    {"file:///C|/dir/a.html", true, true, kPXURLSchemeFile, "file", "", "", "", 0, "/C|/dir/a.html",
     "", "", ""},
    {"URL:http://h/", true, true, kPXURLSchemeHTTP, "http", "", "", "h", 0, "/", "", "", ""},
    {"url:http://h", true, true, kPXURLSchemeHTTP, "http", "", "", "h", 0, "/", "", "", ""},
    {"http://h:123456789012345678/p", true, true, kPXURLSchemeHTTP, "http", "", "", "h",
     0xFFFFFFFFu, "/p", "", "", ""},
    {"http://h:99999/p", true, true, kPXURLSchemeHTTP, "http", "", "", "h", 99999, "/p", "", "", ""},
    {"http://h:/p", true, true, kPXURLSchemeHTTP, "http", "", "", "h", 0, "/p", "", "", ""},
    {"http://h?q=1#f", true, true, kPXURLSchemeHTTP, "http", "", "", "h", 0, "", "", "?q=1", "#f"},
    {"http://h/a?x;y#z", true, true, kPXURLSchemeHTTP, "http", "", "", "h", 0, "/a", "", "?x;y",
     "#z"},
    {"irc://u@chat.example/room", true, true, kPXURLSchemeIRC, "irc", "u", "", "chat.example", 0,
     "/room", "", "", ""},
    {"gopher://x/y", false, false, kPXURLSchemeNone, "", "", "", "", 0, "", "", "", ""},
    {"a/b.html#top", true, true, kPXURLSchemeRelative, "", "", "", "", 0, "a/b.html", "", "",
     "#top"},
};

TEST(URLRecord, ParsesEveryKindIntoItsParts)
{
    for (const sURLParseCase& c : kParseCases)
    {
        SCOPED_TRACE(c.text);
        cPXURL url;
        if (c.fromText)
            url = cPXURL(c.text);
        else
            url.SetText(c.text, true);
        EXPECT_EQ(url.GetSchemeCode(), c.code);
        EXPECT_EQ(url.IsParsed(), c.parses);
        if (!c.parses)
            continue;
        EXPECT_STREQ(url.GetScheme().c_str(), c.scheme);
        EXPECT_STREQ(url.GetUser().c_str(), c.user);
        EXPECT_STREQ(url.GetPassword().c_str(), c.password);
        EXPECT_STREQ(url.GetHost().c_str(), c.host);
        EXPECT_EQ(url.GetPort(), c.port);
        EXPECT_STREQ(url.GetPath().c_str(), c.path);
        EXPECT_STREQ(url.GetParameters().c_str(), c.parameters);
        EXPECT_STREQ(url.GetQuery().c_str(), c.query);
        EXPECT_STREQ(url.GetFragment().c_str(), c.fragment);
    }
}

TEST(URLRecord, HostWithoutSlashEndsAtParametersQueryOrFragment)
{
    const struct
    {
        const char* text;
        const char* host;
        const char* path;
        const char* parameters;
        const char* query;
    } cases[] = {
        {"http://h;p?q", "h", "", ";p", "?q"},
        {"http://h?q", "h", "", "", "?q"},
        {"http://h#f", "h", "", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        cPXURL url(c.text);
        EXPECT_STREQ(url.GetHost().c_str(), c.host);
        EXPECT_STREQ(url.GetPath().c_str(), c.path);
        EXPECT_STREQ(url.GetParameters().c_str(), c.parameters);
        EXPECT_STREQ(url.GetQuery().c_str(), c.query);
    }
}

TEST(URLRecord, PartsAreACacheOfTheText)
{
    cPXURL url("http://one.example/a");
    EXPECT_STREQ(url.GetHost().c_str(), "one.example");
    url.SetText("http://two.example/b", false);
    EXPECT_STREQ(url.GetHost().c_str(), "one.example") << "still parsed: no new parse";
    url.SetText("http://two.example/b", true);
    EXPECT_STREQ(url.GetHost().c_str(), "two.example");

    cPXURL failed;
    failed.SetText("nothing here", true);
    EXPECT_EQ(failed.GetSchemeCode(), kPXURLSchemeNone);
    EXPECT_FALSE(failed.IsParsed()) << "a failed parse leaves the flag clear";
    EXPECT_TRUE(failed.GetHost().IsEmpty());
}

TEST(URLRecord, ComposeRebuildsTheTextFromTheParts)
{
    cPXURL url("http://user:pw@h.example:81/a;p?q#f");
    url.Compose();
    EXPECT_STREQ(url.GetText().c_str(), "http://user:pw@h.example:81/a;p?q#f");
    url.SetHost("other.example");
    url.SetPassword("");
    url.Compose();
    EXPECT_STREQ(url.GetText().c_str(), "http://user@other.example:81/a;p?q#f");
    cPXURL mail("mailto:a@b.c");
    mail.Compose();
    EXPECT_STREQ(mail.GetText().c_str(), "mailto:a@b.c");
}

TEST(URLRecord, ResolvesRelativeReferencesAgainstABase)
{
    const struct
    {
        const char* text;
        const char* base;
        const char* expected;
    } cases[] = {
        {"../c.html", "http://h.example/a/b/d.html", "http://h.example/a/c.html"},
        {"/top.html", "http://h.example/a/b/d.html", "http://h.example/top.html"},
        {"", "http://h.example/a/b/d.html", "http://h.example/a/b/d.html"},
        {"e.html", "http://u@h.example:8080/a/d.html", "http://u@h.example:8080/a/e.html"},
        {"?q2", "http://h.example/a;p?q#f", "http://h.example/a;p?q2"},
        {"#g", "http://h.example/a;p?q#f", "http://h.example/a;p?q#g"},
        {"./x/./y.html", "http://h.example/a/", "http://h.example/a/x/y.html"},
        {"ftp://other.example/z", "http://h.example/a/", "ftp://other.example/z"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        cPXURL url;
        const cPXString base(c.base);
        EXPECT_TRUE(url.SetRelative(c.text, &base));
        EXPECT_STREQ(url.GetText().c_str(), c.expected);
    }

    cPXURL resolved;
    const cPXURL base("http://h.example/a/b/d.html");
    ASSERT_TRUE(resolved.SetRelative("../c.html", base));
    EXPECT_STREQ(resolved.GetHost().c_str(), "h.example");
    EXPECT_STREQ(resolved.GetPath().c_str(), "/a/c.html");

    cPXURL alone;
    EXPECT_TRUE(alone.SetRelative("http://x.example/p", cPXURL()));
    EXPECT_STREQ(alone.GetHost().c_str(), "x.example");
}

TEST(URLRecord, FoldsDotSegments)
{
    const struct
    {
        const char* path;
        const char* folded;
    } cases[] = {
        {"/a/./b", "/a/b"},         {"././x", "./x"},     {"/a/b/../c", "/a/c"},
        {"/../c", "/c"},            {"a/../c", "c"},      {"/a/b/..", "/a/"},
        {"/a/.", "/a/"},            {".", ""},            {"/a/b/c/../../d", "/a/d"},
        {"/a/../../b", "/b"},       {"../x", "../x"},     {"/x/..", "/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        cPXString path(c.path);
        EXPECT_TRUE(PXFoldURLPath(path));
        EXPECT_STREQ(path.c_str(), c.folded);
    }
}

TEST(URLRecord, DecodesEscapesAndMakesLocalPaths)
{
    const struct
    {
        const char* input;
        const char* decoded;
    } escapes[] = {{"a%20b", "a b"}, {"%41%4a", "AJ"}, {"%zz!", " !"}, {"x%4", "x%4"}, {"%", "%"},
                   {"%%41", " 1"}};
    for (const auto& c : escapes)
    {
        SCOPED_TRACE(c.input);
        cPXString out;
        EXPECT_TRUE(PXDecodePercent(c.input, out));
        EXPECT_STREQ(out.c_str(), c.decoded);
    }

    const struct
    {
        const char* path;
        const char* local;
    } files[] = {{"/x/a.html", "/x/a.html"}, {"/C|/dir/a%20b.txt", "C:/dir/a b.txt"}};
    for (const auto& c : files)
    {
        SCOPED_TRACE(c.path);
        cPXString out;
        EXPECT_TRUE(PXURLToFilePath(c.path, out));
        EXPECT_STREQ(out.c_str(), c.local);
    }
    cPXURL url("file:///x/a.html");
    cPXString local;
    PXURLToFilePath(url.GetPath(), local);
    EXPECT_STREQ(local.c_str(), "/x/a.html");
}

TEST(URLRecord, RelativeTextsAndBrowserNames)
{
    EXPECT_TRUE(IsRelativeURL("a/b.html"));
    EXPECT_FALSE(IsRelativeURL("http://h/"));
    EXPECT_STREQ(kPXBrowserProgramNames[0], "iexplore.exe");
    EXPECT_STREQ(kPXBrowserProgramNames[2], "aol.exe");
}

} // namespace
