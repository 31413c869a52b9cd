#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

class cIKWMessageTarget;

// Reports of the client to its target, delivered by a direct DoMessage call.
constexpr Uint32 kPXFTPMessageJobDone = 0xc4eccd8c;
constexpr Uint32 kPXFTPMessageProgress = 0xc4eccd8d;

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
class cPXFTPClient
{
public:
    cPXFTPClient() = default;
    virtual ~cPXFTPClient();
    cPXFTPClient(const cPXFTPClient&) = delete;
    cPXFTPClient& operator=(const cPXFTPClient&) = delete;

    virtual Uint32 AddRef();
    virtual Uint32 Release();

    // The same target again changes nothing.
    virtual void SetNotifyTarget(cIKWMessageTarget* target);
    virtual void SetDownloadFolder(const cPXString& path);
    // The job id, or 0 when refused. No folder, or an empty one, means the download folder.
    virtual Uint32 QueueDownload(const cPXString& url, const cPXString* folder, Uint32 tag);
    virtual void SetActive(bool active);

    bool IsActive() const { return mbActive; }
    cIKWMessageTarget* GetNotifyTarget() const { return mTarget.get(); }
    const cPXString& GetDownloadFolder() const { return mDownloadFolder; }

protected:
    Uint32 mRefCount = 0;
    bool mbActive = false;
    cPXCriticalSection mLock;
    cKWRefPtr<cIKWMessageTarget> mTarget;
    cPXString mDownloadFolder;
};

// Where the job's file lands: its folder, or the client's download folder when it has none,
// followed by the file name of the URL's path.
cPXString PXFTPJobLocalPath(const cPXFTPJob& job, const cPXString& downloadFolder);
