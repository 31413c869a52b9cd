#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"
#include "web/http/cPXHTTPMessage.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class cIKWMessageTarget;
class cPXHostResolver;

// Reports of the client to its target, delivered by a direct DoMessage call.
constexpr Uint32 kPXHTTPMessageRequestDone = 0x789af322;
constexpr Uint32 kPXHTTPMessageProgress = 0x789af323;

// Final states of a request.
constexpr Uint32 kPXHTTPStatusSuccess = 0;
constexpr Uint32 kPXHTTPStatusPending = 1;
constexpr Uint32 kPXHTTPStatusBadRequest = 2;
constexpr Uint32 kPXHTTPStatusNoHost = 3;
constexpr Uint32 kPXHTTPStatusNoConnection = 4;
constexpr Uint32 kPXHTTPStatusTimedOut = 5;
constexpr Uint32 kPXHTTPStatusLost = 6;
constexpr Uint32 kPXHTTPStatusCancelled = 7;
constexpr Uint32 kPXHTTPStatusFailed = 8;
constexpr Uint32 kPXHTTPStatusUnauthorised = 9;

// How a read of a response ended.
enum ePXHTTPRead : Uint32
{
    kPXHTTPReadDone,
    kPXHTTPReadLost,
    kPXHTTPReadStopped,
};

// Decodes a chunked body whose first bytes are in the buffer: more appends the next bytes it
// receives to its argument (its failure ends the read), append takes the body's bytes chunk by
// chunk without the sizes and line ends. A size that is no hexadecimal number, one past 32 bits,
// or a size line or trailer that never ends fails the read.
ePXHTTPRead PXReadChunkedBody(std::string buffer,
                              const std::function<ePXHTTPRead(std::string&)>& more,
                              const std::function<bool(const char*, std::size_t)>& append);

// Bodies beyond this move from memory into a spool file.
constexpr Uint32 kPXHTTPSpoolThreshold = 16384;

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
    struct sWorker;

    cPXHTTPClient();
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
    // The id, or 0 for a message without method or URL.
    Uint32 Enqueue(cPXHTTPMessage* message, Uint32 tag);
    bool AbortCurrent();
    bool CancelAll();
    // Bodies longer than this many bytes are refused, and nothing of them is kept; 0 sets no
    // limit.
    void SetBodyLimit(Uint32 bytes) { mBodyLimit = bytes; }
    Uint32 GetBodyLimit() const { return mBodyLimit; }
    // The whole-request time limit.
    void SetTimeout(Uint32 seconds) { mTimeoutSeconds = seconds; }
    Uint32 GetTimeout() const { return mTimeoutSeconds; }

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

private:
    friend struct sWorker;
    // With the lock held: the worker runs when there is work.
    void _StartWorker();
    static void _RunWorker(std::shared_ptr<sWorker> worker);

    Uint32 mLastId = 0;
    std::atomic<Uint32> mBodyLimit{0};
    std::deque<cPXHTTPRequestEntry> mQueue;
    std::shared_ptr<sWorker> mWorker;
    cPXHostResolver* mResolver = nullptr;
    Uint32 mTimeoutSeconds = 15;
};
