#pragma once

#include "util/PXTypes.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <utility>
#include <vector>

class cPXURL;

// Expiry markers of a cookie.
constexpr Uint32 kKWCookieDiscard = 1;
constexpr Uint32 kKWCookieSession = 2;

// One HTTP cookie as received and as parsed from its text. Only the text is saved; parsing it
// again without a URL gives the same cookie, since parsing appends the defaulted domain and path.
struct cKWCookie
{
    cPXString text;
    // Every ";"-separated part of the text; the first pair is the cookie's own name and value.
    std::vector<std::pair<cPXString, cPXString>> attributes;
    cPXString comment;
    cPXString commentUrl;
    cPXString domain;
    cPXString path;
    Sint32 version = 0;
    Uint32 expiry = kKWCookieSession;
    // A 0 entry ends the list; a first entry of 0 allows every port.
    Uint32 ports[16] = {};
    Uint32 secure = 0;

    // The same cookie: first names, domains and paths equal byte for byte.
    bool IsSameCookie(const cKWCookie& other) const;
};

// The HTTP cookies of the WWW system: decides which cookies a URL may set, answers which match
// a request, composes the "Cookie" header and keeps persistent cookies in an INI file.
class cKWCookieJar
{
public:
    static constexpr Uint32 kDefaultCapacity = 16384;

    cKWCookieJar() = default;
    virtual ~cKWCookieJar();
    cKWCookieJar(const cKWCookieJar&) = delete;
    cKWCookieJar& operator=(const cKWCookieJar&) = delete;

    virtual bool Init();
    virtual bool Shutdown();
    virtual Uint32 AddRef();
    virtual Uint32 Release();
    virtual void SetHexStorage(bool hex);
    virtual bool GetFileName(cPXString& out);
    virtual bool SetFileName(const cPXString& name);
    // A null URL stores without the checks (cookies read back from the file).
    virtual bool AddCookie(const cKWCookie& cookie, const cPXString* url);
    virtual bool AddCookieText(const cPXString& text, const cPXString* url);
    virtual bool Clear();
    virtual bool GetCookieHeader(cPXURL& url, cPXString& out);
    virtual bool GetCookieHeader(const cPXString& url, cPXString& out);
    virtual bool GetCookies(cKWCookie* out, Uint32& count);
    virtual bool ParseCookie(cKWCookie& cookie, const cPXString* url);
    virtual bool GetMatchingCookie(cPXURL& url, cKWCookie& out, Uint32 index);
    virtual bool GetMatchingCookie(const cPXString& url, cKWCookie& out, Uint32 index);
    virtual bool DeleteFile();
    virtual bool Load();
    virtual bool Save();

    Uint32 GetCookieCount();

protected:
    // Purges the expired cookies, then evicts the earliest-expiring ones until four places are
    // free.
    void _MakeRoom();
    bool _Matches(const cKWCookie& cookie, cPXURL& url, Uint32 now) const;

    bool mbInitialised = false;
    Uint32 mRefCount = 0;
    bool mbHexStorage = false;
    Uint32 mCapacity = kDefaultCapacity;
    cPXCriticalSection mLock;
    std::vector<cKWCookie> mCookies;
    cPXString mFileName = "CookieData.ini";
};

// The current time in seconds as the jar keeps it.
Uint32 KWCookieNow();
