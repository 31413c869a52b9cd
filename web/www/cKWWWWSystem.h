#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWSystemService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "web/www/cIKWWWWProtocolHandler.h"
#include "web/www/cIKWWWWSystem.h"
#include "web/www/cKWWWWRequest.h"

#include <atomic>
#include <list>
#include <vector>

class cIKWMessage;
class cPXHTTPMessage;
struct cPXHTTPRequestEntry;

// The system service through which the game fetches documents by URL. Local files and protocol
// handlers are answered during Load; HTTP and FTP go to the clients, which report back on their
// own threads through the message-target part, and each report is passed on from there. HTTP
// responses are kept in the disk cache and their cookies in the cookie jar.
class cKWWWWSystem : public cKWSystemService, public cIKWWWWSystem, public cIKWMessageTarget
{
public:
    cKWWWWSystem();
    // Runs over the given clients instead of making its own (the tests' stand-ins).
    cKWWWWSystem(cPXHTTPClient* httpClient, cPXFTPClient* ftpClient);
    ~cKWWWWSystem() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // Notes in the log when the framework has started the service.
    void SetServiceRunning(bool running) override;

    // cIKWWWWSystem; Init and Shutdown are the service's too.
    bool Init() override;
    bool Shutdown() override;
    bool Start() override;
    void SetDefaultTarget(cIKWMessageTarget* target) override;
    cIKWMessageTarget* GetDefaultTarget() override { return mDefaultTarget.get(); }
    void SetDefaultCallerData(Uint32 callerData) override { mDefaultCallerData = callerData; }
    Uint32 GetDefaultCallerData() override { return mDefaultCallerData; }
    bool GetCacheDirectory(cPXString& out) override;
    bool SetDirectory(const cPXString& folder) override;
    void EnableCookies(bool enable) override { mbCookiesEnabled = enable; }
    bool CookiesEnabled() override { return mbCookiesEnabled; }
    void EnableCache(bool enable) override { mbCacheEnabled = enable; }
    bool CacheEnabled() override { return mbCacheEnabled; }
    Uint32 Load(const cPXURL& url, cIKWMessageTarget* target, Sint32 mode, Uint32 callerData,
                bool useCache) override;
    Uint32 Load(const cPXString& url, cIKWMessageTarget* target, Sint32 mode, Uint32 callerData,
                bool useCache) override;
    Uint32 GetRequestState(Uint32 id) override;
    cKWWWWRequest* FindRequest(Uint32 id) override;
    Uint32 GetHttpTransfer(Uint32 id) override;
    Uint32 GetFtpTransfer(Uint32 id) override;
    bool Cancel(Uint32 id) override;
    Uint32 CancelAll() override;
    bool IsCached(const cPXString& url) override;
    bool AddProtocolHandler(cIKWWWWProtocolHandler* handler) override;
    void RemoveProtocolHandler(cIKWWWWProtocolHandler* handler) override;
    void RemoveAllProtocolHandlers() override;
    cPXHTTPClient* GetHttpClient() override { return mHttpClient.get(); }
    cPXFTPClient* GetFtpClient() override { return mFtpClient.get(); }
    cKWDiskCache* GetDiskCache() override { return mDiskCache.get(); }
    bool RemoveFromCache(const cPXString& url) override;
    cKWCookieJar* GetCookieJar() override { return mCookieJar.get(); }

    // The message-target part: the clients' reports, and the steps of a request.
    bool DoMessage(cIKWMessage* message) override;
    virtual Uint32 LoadFile(cPXURL& url, cIKWMessageTarget* target, Sint32 mode, Uint32 callerData);
    virtual Uint32 LoadHttp(cPXURL& url, cIKWMessageTarget* target, Sint32 mode, Uint32 callerData,
                            bool useCache);
    virtual Uint32 LoadFtp(cPXURL& url, cIKWMessageTarget* target, Sint32 mode, Uint32 callerData);
    virtual Uint32 LoadNews(cPXURL& url, cIKWMessageTarget* target, Sint32 mode, Uint32 callerData);
    virtual bool CacheResponse(const cKWWWWRequest& request,
                               const cPXHTTPRequestEntry* transaction);
    virtual bool GetDocumentType(cPXURL& url, Sint32& type);
    virtual bool TakeCookies(const cPXHTTPMessage* response);
    virtual bool OnHttpProgress(cIKWMessage* message);
    virtual bool OnHttpDone(cIKWMessage* message);
    virtual bool OnFtpProgress(cIKWMessage* message);
    virtual bool OnFtpDone(cIKWMessage* message);
    virtual void NotifyDone(cIKWMessageTarget* target, const cKWWWWRequest& request);
    virtual void NotifyProgress(cIKWMessageTarget* target, const cKWWWWRequest& request,
                                Uint32 received, Uint32 expected, Uint32 percent);

private:
    void _Construct();
    Uint32 _NewId();
    // Removes and returns the active request of that kind and transfer handle.
    bool _TakeActive(Uint32 kind, Uint32 handle, cKWWWWRequest& out);
    bool _OnProgress(Uint32 kind, cIKWMessage* message);

    bool mbInitialised = false;
    Uint32 mLastRequestId = 1;
    cPXCriticalSection mLock;
    cKWRefPtr<cIKWMessageTarget> mDefaultTarget;
    Uint32 mDefaultCallerData = 0;
    // Lists, so that a record FindRequest gave stays where it is while others come and go.
    std::list<cKWWWWRequest> mActiveRequests;
    std::list<cKWWWWRequest> mWaitingRequests;
    // Switched from the main thread, read on the clients' threads too.
    std::atomic<bool> mbCookiesEnabled{true};
    std::atomic<bool> mbCacheEnabled{false};
    cKWRefPtr<cKWDiskCache> mDiskCache;
    cKWRefPtr<cPXHTTPClient> mHttpClient;
    cKWRefPtr<cPXFTPClient> mFtpClient;
    cKWRefPtr<cKWCookieJar> mCookieJar;
    std::vector<cKWRefPtr<cIKWWWWProtocolHandler>> mHandlers;
};
