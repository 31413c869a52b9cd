#pragma once

#include "framework/cIKWMessageTarget.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"
#include "web/ftp/cPXFTPConnection.h"

#include <deque>
#include <memory>

class cPXHostResolver;

// Reports of the client to its target, delivered by a direct DoMessage call.
constexpr Uint32 kPXFTPMessageJobDone = 0xc4eccd8c;
constexpr Uint32 kPXFTPMessageProgress = 0xc4eccd8d;

// Job statuses.
constexpr Uint32 kPXFTPStatusSuccess = 0;
constexpr Uint32 kPXFTPStatusPending = 1;
constexpr Uint32 kPXFTPStatusNoHost = 3;

// One queued download; its first word is the id QueueDownload gave. The file lands in the
// folder under the file name of the URL's path.
struct cPXFTPJob
{
    Uint32 id = 0;
    Uint32 status = 1;
    cPXString url;
    cPXString folder;
    Uint32 startTime = 0;
    Uint32 progress = 0;
    Uint32 tag = 0;
};

// Downloads "ftp" URLs in the background for the WWW system and reports each job to its target.
// One worker thread runs the jobs in turn, each on a connection of its own.
class cPXFTPClient : public cIKWMessageTarget
{
public:
    struct sWorker;

    cPXFTPClient();
    virtual ~cPXFTPClient();
    cPXFTPClient(const cPXFTPClient&) = delete;
    cPXFTPClient& operator=(const cPXFTPClient&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    // Turns a connection's retrieve progress into the client's progress of the job.
    bool DoMessage(cIKWMessage* message) override;

    // The same target again changes nothing.
    virtual void SetNotifyTarget(cIKWMessageTarget* target);
    virtual void SetDownloadFolder(const cPXString& path);
    // The job id, or 0 when refused. No folder, or an empty one, means the download folder.
    virtual Uint32 QueueDownload(const cPXString& url, const cPXString* folder, Uint32 tag);
    virtual void SetActive(bool active);
    // The password of the anonymous logins; kPXFTPDefaultPassword unless set.
    void SetPassword(const cPXString& password);
    // The per-reply and connect time limit, in seconds.
    void SetTimeout(Uint32 seconds) { mTimeoutSeconds = seconds; }

    bool IsActive() const { return mbActive; }
    cIKWMessageTarget* GetNotifyTarget() const { return mTarget.get(); }
    const cPXString& GetDownloadFolder() const { return mDownloadFolder; }

protected:
    Uint32 mRefCount = 0;
    bool mbActive = false;
    cPXCriticalSection mLock;
    cKWRefPtr<cIKWMessageTarget> mTarget;
    cPXString mDownloadFolder;

private:
    // With the lock held: the worker runs when there is work.
    void _StartWorker();
    static void _RunWorker(std::shared_ptr<sWorker> worker);
    void _RunJob(sWorker& worker);

    Uint32 mLastId = 0;
    Uint32 mTimeoutSeconds = 15;
    cPXString mPassword = kPXFTPDefaultPassword;
    std::deque<cPXFTPJob> mQueue;
    std::shared_ptr<sWorker> mWorker;
    cPXHostResolver* mResolver = nullptr;
};

// Where the job's file lands: its folder, or the client's download folder when it has none,
// followed by the file name of the URL's path.
cPXString PXFTPJobLocalPath(const cPXFTPJob& job, const cPXString& downloadFolder);
