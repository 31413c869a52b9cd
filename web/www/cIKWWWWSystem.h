#pragma once

#include "util/cIKWUnknown.h"
#include "util/cPXString.h"

class cIKWMessageTarget;
class cIKWWWWProtocolHandler;
class cKWCookieJar;
class cKWDiskCache;
class cPXFTPClient;
class cPXHTTPClient;
class cPXURL;
struct cKWWWWRequest;

constexpr Uint32 kKWWWWSystem_SystemServiceID = 0x449b1939;
constexpr Sint32 kKWWWWSystemPriority = 0;
constexpr Uint32 kKWWWWSystemIID = 0x449b1912;
// The class the application asks the object factory for before it makes the service itself.
constexpr Uint32 kKWWWWSystemCID = 0x849b190a;

// Messages to a requester. Word 1 is the service's cIKWWWWSystem. Done: word 2 is 1 when the
// document was obtained, word 3 the request. Progress: word 2 points to bytes received, bytes
// expected and percent, word 3 is the request.
constexpr Uint32 kKWWWWMessageRequestDone = 0x75758483;
constexpr Uint32 kKWWWWMessageRequestProgress = 0x75758484;

// Delivery modes: how the requester wants the document, in memory or as a file path.
constexpr Sint32 kKWWWWModeMemory = 0;
constexpr Sint32 kKWWWWModeMemoryBelowLarge = 1;
constexpr Sint32 kKWWWWModeMemoryBelowSmall = 2;
constexpr Sint32 kKWWWWModeFile = 3;
constexpr Sint32 kKWWWWModeByType = 4;

// Fetches documents by URL from local files, protocol handlers, HTTP and FTP, and hands each to
// its requester in a message.
class cIKWWWWSystem : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool Start() = 0;
    virtual void SetDefaultTarget(cIKWMessageTarget* target) = 0;
    virtual cIKWMessageTarget* GetDefaultTarget() = 0;
    virtual void SetDefaultCallerData(Uint32 callerData) = 0;
    virtual Uint32 GetDefaultCallerData() = 0;
    virtual bool GetCacheDirectory(cPXString& out) = 0;
    virtual bool SetDirectory(const cPXString& folder) = 0;
    virtual void EnableCookies(bool enable) = 0;
    virtual bool CookiesEnabled() = 0;
    virtual void EnableCache(bool enable) = 0;
    virtual bool CacheEnabled() = 0;
    // The request's id, or 0 when refused.
    virtual Uint32 Load(const cPXURL& url, cIKWMessageTarget* target, Sint32 mode,
                        Uint32 callerData, bool useCache) = 0;
    virtual Uint32 Load(const cPXString& url, cIKWMessageTarget* target, Sint32 mode,
                        Uint32 callerData, bool useCache) = 0;
    // 2 while the request is pending, else 0.
    virtual Uint32 GetRequestState(Uint32 id) = 0;
    // Valid only until the request completes.
    virtual cKWWWWRequest* FindRequest(Uint32 id) = 0;
    virtual Uint32 GetHttpTransfer(Uint32 id) = 0;
    virtual Uint32 GetFtpTransfer(Uint32 id) = 0;
    virtual bool Cancel(Uint32 id) = 0;
    virtual Uint32 CancelAll() = 0;
    virtual bool IsCached(const cPXString& url) = 0;
    virtual bool AddProtocolHandler(cIKWWWWProtocolHandler* handler) = 0;
    virtual void RemoveProtocolHandler(cIKWWWWProtocolHandler* handler) = 0;
    virtual void RemoveAllProtocolHandlers() = 0;
    virtual cPXHTTPClient* GetHttpClient() = 0;
    virtual cPXFTPClient* GetFtpClient() = 0;
    virtual cKWDiskCache* GetDiskCache() = 0;
    virtual cKWCookieJar* GetCookieJar() = 0;
    // Forgets the cache's entry of the address and its file, under the lock the transfers take:
    // what a requester found it cannot use is asked for again next time.
    virtual bool RemoveFromCache(const cPXString& url) = 0;
};
