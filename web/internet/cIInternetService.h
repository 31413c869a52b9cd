#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cInternetConnection;

constexpr Uint32 kInternetServiceID = 0x1cab77d3;
constexpr Uint32 kInternetServiceIID = 0x1cab77d5;

// Simple web access for the game: cookies, whole-URL reads, HTTP requests over a connection,
// URL escaping and the system's web browser. Every call blocks until it is done.
class cIInternetService : public cIKWUnknown
{
public:
    // The cookie text of the URL ("name=value; name=value"); false when it has none.
    virtual bool GetCookie(const cIKWString& url, cIKWString& out) = 0;
    virtual bool SetCookie(const cIKWString& url, const cIKWString& name, const cIKWString& value,
                           const cIKWString& path) = 0;
    virtual bool SetCookie(const cIKWString& url, const cIKWString& name,
                           const cIKWString& value) = 0;
    virtual bool DeleteCookie(const cIKWString& url, const cIKWString& name,
                              const cIKWString& path) = 0;
    virtual bool DeleteCookie(const cIKWString& url, const cIKWString& name) = 0;
    // Appends the whole answer of the URL.
    virtual bool ReadURL(const cIKWString& url, cIKWString& out) = 0;
    // A connection with one reference for the caller; null when none can be made. A secure one
    // goes to port 443 whatever the port.
    virtual cInternetConnection* Connect(const cIKWString& server, Uint16 port, bool secure) = 0;
    // GET of the path, over HTTPS first when asked, else (or when that fails) plain HTTP.
    virtual bool HTTPGet(const cIKWString& server, const cIKWString& path, cIKWString& out,
                         Uint16 port, bool trySecureFirst) = 0;
    // Percent-escapes every byte outside the letters, digits, "$-_.+!*()," and extraSafe.
    virtual bool EscapeURL(const cIKWString& in, cIKWString& out, const cIKWString* extraSafe) = 0;
    // True when the browser was started on the URL.
    virtual bool LaunchBrowser(const cIKWString& url) = 0;
};
