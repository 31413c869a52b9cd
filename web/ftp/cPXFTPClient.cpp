#include "web/ftp/cPXFTPClient.h"

#include "framework/cIKWMessageTarget.h"
#include "util/PXMemory.h"
#include "util/PXPath.h"
#include "web/url/cPXURL.h"

cPXFTPClient::~cPXFTPClient() = default;

Uint32 cPXFTPClient::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cPXFTPClient::Release()
{
    const Uint32 count = PXAtomicAdd(&mRefCount, -1);
    if (count != 0 && count != 0xffffffffu)
        return count;
    delete this;
    return 0;
}

void cPXFTPClient::SetNotifyTarget(cIKWMessageTarget* target)
{
    cPXCriticalSectionLock lock(mLock);
    if (mTarget.get() != target)
        mTarget = target;
}

void cPXFTPClient::SetDownloadFolder(const cPXString& path)
{
    cPXCriticalSectionLock lock(mLock);
    mDownloadFolder = path;
    if (!mDownloadFolder.IsEmpty() &&
        !PXIsPathSeparator(mDownloadFolder[mDownloadFolder.size() - 1]))
        mDownloadFolder.Append('/');
}

Uint32 cPXFTPClient::QueueDownload(const cPXString&, const cPXString*, Uint32)
{
    // Waits for web/: the job queue and its worker, which logs in and retrieves over the socket
    // layer; until then every download is refused.
    return 0;
}

void cPXFTPClient::SetActive(bool active)
{
    mbActive = active;
}

cPXString PXFTPJobLocalPath(const cPXFTPJob& job, const cPXString& downloadFolder)
{
    cPXString path = job.folder.IsEmpty() ? downloadFolder : job.folder;
    cPXURL url(job.url);
    cPXString name;
    PXGetPathFileName(url.GetPath(), name, true);
    path.Append(name);
    return path;
}
