#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

// Scheme codes of a parsed URL.
constexpr Uint32 kPXURLSchemeNone = 0;
constexpr Uint32 kPXURLSchemeGeneric = 1;
constexpr Uint32 kPXURLSchemeHTTP = 2;
constexpr Uint32 kPXURLSchemeHTTPS = 3;
constexpr Uint32 kPXURLSchemeFile = 4;
constexpr Uint32 kPXURLSchemeFTP = 5;
constexpr Uint32 kPXURLSchemeMailTo = 6;
constexpr Uint32 kPXURLSchemeNews = 7;
constexpr Uint32 kPXURLSchemeIRC = 8;
constexpr Uint32 kPXURLSchemeRelative = 9;

// The program names the internet service looks for when it finds and starts a web browser.
inline constexpr const char* kPXBrowserProgramNames[] = {"iexplore.exe", "netscape.exe", "aol.exe"};

// One URL as text and, once parsed, as its parts. The parts are a cache of the text: a getter
// parses when they are stale, and Compose writes the parts back into the text. A record made
// from a text reads a text without "://" as a relative reference or a "name:" URL; a
// default-made one reads it as starting with a host name.
class cPXURL
{
public:
    cPXURL() = default;
    explicit cPXURL(const cPXString& text);
    explicit cPXURL(const char* text);

    void SetText(const cPXString& text, bool invalidate);
    const cPXString& GetText() const { return mText; }

    void SetScheme(const cPXString& value) { mScheme = value; }
    void SetUser(const cPXString& value) { mUser = value; }
    void SetPassword(const cPXString& value) { mPassword = value; }
    void SetHost(const cPXString& value) { mHost = value; }
    void SetPath(const cPXString& value) { mPath = value; }
    void SetParameters(const cPXString& value) { mParameters = value; }
    void SetQuery(const cPXString& value) { mQuery = value; }
    void SetFragment(const cPXString& value) { mFragment = value; }
    void SetPort(Uint32 port) { mPort = port; }

    const cPXString& GetScheme();
    const cPXString& GetUser();
    const cPXString& GetPassword();
    const cPXString& GetHost();
    const cPXString& GetPath();
    const cPXString& GetParameters();
    const cPXString& GetQuery();
    const cPXString& GetFragment();
    Uint32 GetSchemeCode();
    // The stored port; 0 when none was given. Never parses.
    Uint32 GetPort() const { return mPort; }
    bool IsParsed() const { return mbParsed; }

    bool IsRelative();
    bool Parse(const cPXString& text);
    void Compose();
    bool SetRelative(const cPXString& text, const cPXString* base);
    bool SetRelative(const cPXString& text, const cPXURL& base);

private:
    void _EnsureParsed();
    bool _Parse(const cPXString& text);
    void _UserPart(std::string& rest);
    void _HostPart(std::string& rest);
    void _WebPathPart(std::string& rest);
    void _FTPPathPart(std::string& rest);

    bool mbAllowGeneric = false;
    bool mbParsed = false;
    Uint32 mCode = kPXURLSchemeNone;
    cPXString mText;
    cPXString mScheme;
    cPXString mUser;
    cPXString mPassword;
    cPXString mHost;
    cPXString mPath;
    cPXString mParameters;
    cPXString mQuery;
    cPXString mFragment;
    Uint32 mPort = 0;
};

bool IsRelativeURL(const cPXString& text);
// Folds "./" and "../" steps of a URL path in place.
bool PXFoldURLPath(cPXString& path);
// %XX escapes to bytes; an escape with a non-hex digit gives a space.
bool PXDecodePercent(const cPXString& input, cPXString& output);
// A file URL's path as a local path ("/C|/x" reads as "C:/x"), unescaped.
bool PXURLToFilePath(const cPXString& path, cPXString& output);
