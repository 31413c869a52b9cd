#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"
#include "web/http/cPXHTTPMessage.h"

class cIKWMessageTarget;

// Reports of the client to its target, delivered by a direct DoMessage call.
constexpr Uint32 kPXHTTPMessageRequestDone = 0x789af322;
constexpr Uint32 kPXHTTPMessageProgress = 0x789af323;

// One request as the client queues and works on it; its first word is the id Request gave.
struct cPXHTTPRequestEntry
{
    Uint32 id = 0;
    Uint32 status = 1;
    Uint32 startTime = 0;
    Uint32 attempt = 1;
    Uint32 progress = 0;
    cPXHTTPMessage* request = nullptr;
    cPXHTTPMessage* response = nullptr;
    Uint32 tag = 0;
};

// Fetches HTTP documents in the background for the WWW system and reports each to its target.
class cPXHTTPClient
{
public:
    cPXHTTPClient() = default;
    virtual ~cPXHTTPClient();
    cPXHTTPClient(const cPXHTTPClient&) = delete;
    cPXHTTPClient& operator=(const cPXHTTPClient&) = delete;

    virtual Uint32 AddRef();
    virtual Uint32 Release();
    virtual bool Init();
    virtual bool Shutdown();

    virtual void SetNotifyTarget(cIKWMessageTarget* target);
    virtual void SetSpoolFolder(const cPXString& path);
    virtual void SetSpoolSuffix(const cPXString& suffix);
    // The request id, or 0 when refused.
    virtual Uint32 Request(Uint32 method, const cPXString& url, const cPXString* body,
                           bool bodyInFile, const tPXHTTPHeader* headers, Uint32 headerCount,
                           Uint32 tag);
    virtual bool Cancel(Uint32 id);
    // The new hold count of the running worker; 0 when none runs.
    virtual Sint32 Hold(bool on);

    bool IsInitialised() const { return mbInitialised; }
    cIKWMessageTarget* GetNotifyTarget() const { return mTarget.get(); }
    const cPXString& GetSpoolFolder() const { return mSpoolFolder; }
    const cPXString& GetSpoolSuffix() const { return mSpoolSuffix; }

protected:
    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    cPXCriticalSection mLock;
    cKWRefPtr<cIKWMessageTarget> mTarget;
    cPXString mSpoolFolder;
    cPXString mSpoolSuffix = ".tmp";
};
