/*
 * Runs queued FTP downloads one after another on a worker thread and reports their progress and
 * end to a notify target. QueueDownload adds a job and starts a worker unless one is marked as
 * running; the worker takes jobs until it finds the queue empty, then gives up its reference to
 * the client. The lock guards the queue, the settings made by callers and the worker's state. The
 * target is called on the worker's thread with the lock released.
 */
#include "web/ftp/cPXFTPClient.h"

#include "framework/cKWMessage.h"
#include "util/PXClock.h"
#include "util/PXMemory.h"
#include "util/PXPath.h"
#include "web/net/PXDetachedWorker.h"
#include "web/net/cPXHostResolver.h"
#include "web/url/cPXURL.h"

#include <algorithm>

// Shared by the client and the thread. The messages to the target point at this job, which the
// next one overwrites, so a target that needs it later must copy it.
struct cPXFTPClient::sWorker
{
    cPXFTPClient* client = nullptr;
    bool running = false;
    cPXFTPJob job;
};

namespace
{

// The job the worker on this thread is running, for the progress its connection reports.
thread_local cPXFTPJob* tRunningJob = nullptr;

cPXString _FTPWithSeparator(const cPXString& folder)
{
    cPXString result = folder;
    // An empty folder stays empty, because _RunJob reads that as the download folder; a lone
    // separator would name the root instead.
    if (!result.IsEmpty() && !PXIsPathSeparator(result[result.size() - 1]))
        result.Append('/');
    return result;
}

} // namespace

cPXFTPClient::cPXFTPClient() : mResolver(new cPXHostResolver())
{
    mResolver->AddRef();
    mResolver->Init();
}

cPXFTPClient::~cPXFTPClient()
{
    mbActive = false;
    mResolver->Release();
}

bool cPXFTPClient::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWMessageTargetIID)
        return false;
    *out = static_cast<cIKWMessageTarget*>(this);
    AddRef();
    return true;
}

Uint32 cPXFTPClient::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cPXFTPClient::Release()
{
    const Uint32 count = PXAtomicAdd(&mRefCount, -1);
    // 0xffffffff is what a count of 0 becomes, so an object released without ever being referenced
    // is deleted too.
    if (count != 0 && count != 0xffffffffu)
        return count;
    delete this;
    return 0;
}

bool cPXFTPClient::DoMessage(cIKWMessage* message)
{
    if (message->GetType() != kPXFTPMessageRetrieveProgress || tRunningJob == nullptr)
        return true;
    // The reference is taken under the lock and used outside it: the target stays alive through
    // the call even if SetNotifyTarget replaces it, and a slow one does not hold up QueueDownload.
    cKWRefPtr<cIKWMessageTarget> target;
    {
        cPXCriticalSectionLock lock(mLock);
        target = mTarget;
    }
    if (!target)
        return true;
    const Uint32 bytes = message->GetData(2);
    const Uint32 total = message->GetData(3);
    // The third word is the percentage: 30 of 120 bytes gives 25. The product is formed in 64 bits
    // because bytes * 100 overflows 32 bits above 42949672. An unknown total of 0 reports 50, and
    // more bytes than the total stop at 100.
    Uint32 words[3] = {bytes, total,
                       total == 0 ? 50
                                  : static_cast<Uint32>(std::min<Uint64>(
                                        static_cast<Uint64>(bytes) * 100 / total, 100))};
    const cKWRefPtr<cKWMessage> progress(new cKWMessage(kPXFTPMessageProgress));
    progress->SetDataPointer(1, this);
    // Points at a local array, valid only until the target's DoMessage returns.
    progress->SetDataPointer(2, words);
    progress->SetDataPointer(3, tRunningJob);
    target->DoMessage(progress.get());
    return true;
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
    mDownloadFolder = _FTPWithSeparator(path);
}

void cPXFTPClient::SetPassword(const cPXString& password)
{
    cPXCriticalSectionLock lock(mLock);
    mPassword = password;
}

Uint32 cPXFTPClient::QueueDownload(const cPXString& url, const cPXString* folder, Uint32 tag)
{
    if (url.IsEmpty())
        return 0;
    cPXCriticalSectionLock lock(mLock);
    cPXFTPJob job;
    job.id = ++mLastId;
    job.url = url;
    // Settled when the job is queued, so a later SetDownloadFolder changes only jobs whose folder
    // is still empty.
    job.folder =
        folder != nullptr && !folder->IsEmpty() ? _FTPWithSeparator(*folder) : mDownloadFolder;
    job.tag = tag;
    mQueue.push_back(job);
    _StartWorker();
    return job.id;
}

void cPXFTPClient::SetActive(bool active)
{
    mbActive = active;
}

void cPXFTPClient::_StartWorker()
{
    // The caller holds mLock, which guards mWorker and its running flag.
    if (!mWorker)
    {
        mWorker = std::make_shared<sWorker>();
        mWorker->client = this;
    }
    if (!mWorker->running)
        PXStartDetachedWorker(*this, mWorker, _RunWorker);
}

void cPXFTPClient::_RunWorker(std::shared_ptr<sWorker> worker)
{
    cPXFTPClient* client = worker->client;
    for (;;)
    {
        {
            // Held only while a job is taken, not during the download, so that callers can go on
            // queueing.
            cPXCriticalSectionLock lock(client->mLock);
            if (client->mQueue.empty())
                break;
            worker->job = client->mQueue.front();
            client->mQueue.pop_front();
            worker->job.startTime = static_cast<Uint32>(PXGetClockSource().GetCalendarSeconds());
        }
        client->_RunJob(*worker);
    }
    {
        cPXCriticalSectionLock lock(client->mLock);
        worker->running = false;
        // Lets go of this worker only, not of another that has taken its place; the parameter
        // keeps the struct alive until the function returns.
        if (client->mWorker == worker)
            client->mWorker.reset();
    }
    // Gives back the reference the worker ran on. It has to follow the locked block, since it can
    // delete the client together with mLock.
    client->Release();
}

void cPXFTPClient::_RunJob(sWorker& worker)
{
    // The status is written only for an unknown host or a success; another scheme, a failed login
    // or a failed transfer leaves it as queued.
    cPXFTPJob& job = worker.job;
    cPXURL url(job.url);
    if (url.GetSchemeCode() == kPXURLSchemeFTP)
    {
        const cKWRefPtr<cPXFTPConnection> connection(new cPXFTPConnection());
        const cPXString host = url.GetHost();
        Uint32 address = 0;
        bool known = true;
        if (PXIsDottedAddress(host.c_str()))
            address = PXParseAddress(host.c_str());
        else
            known = mResolver->Resolve(host, nullptr, nullptr, &address) ==
                    cPXHostResolver::kResolveKnown;
        if (!known)
            job.status = kPXFTPStatusNoHost;
        else
        {
            cPXString password;
            cPXString folder;
            {
                cPXCriticalSectionLock lock(mLock);
                password = mPassword;
                folder = job.folder.IsEmpty() ? mDownloadFolder : job.folder;
            }
            cPXSocketAddress server(0, address);
            if (url.GetPort() != 0)
                server.SetPort(static_cast<Uint16>(((url.GetPort() & 0xff) << 8) |
                                                   ((url.GetPort() >> 8) & 0xff)));
            connection->SetServerAddress(server);
            connection->SetTarget(this);
            connection->SetTimeout(mTimeoutSeconds * 1000);
            // The steps below rely on each other's results, and DoMessage finds the job only on
            // this thread, so the connection must finish each call before it returns.
            connection->SetAsynchronous(false);
            connection->SetWantedType(kPXFTPTypeImage);
            connection->SetPassword(password);
            connection->SetInUse(true);
            tRunningJob = &job;
            if (connection->Login())
            {
                cPXString name;
                PXGetPathFileName(url.GetPath(), name, true);
                const cPXString local = folder + name;
                // The url decides the name, so it has to pass the check before Retrieve gets the
                // path built from it.
                if (PXFTPIsPlainFileName(name) && connection->Retrieve(url.GetPath(), &local))
                    job.status = kPXFTPStatusSuccess;
            }
            tRunningJob = nullptr;
            if (connection->GetState() != cPXFTPConnection::kStateDisconnected)
                connection->Logout(true);
            connection->Reset();
        }
    }
    // Means the job has ended, also when it failed; the status tells which.
    job.progress = 100;
    cKWRefPtr<cIKWMessageTarget> target;
    {
        cPXCriticalSectionLock lock(mLock);
        target = mTarget;
    }
    if (!target)
        return;
    const cKWRefPtr<cKWMessage> message(new cKWMessage(kPXFTPMessageJobDone));
    message->SetDataPointer(1, this);
    message->SetData(2, job.status == kPXFTPStatusSuccess ? 1 : 0);
    message->SetDataPointer(3, &job);
    target->DoMessage(message.get());
}

cPXString PXFTPJobLocalPath(const cPXFTPJob& job, const cPXString& downloadFolder)
{
    // Chooses folder and name as _RunJob does, so both must change together. The folder is joined
    // as it stands and needs its closing separator: "dl/" and a url path of "/pub/a.zip" give
    // "dl/a.zip".
    cPXString path = job.folder.IsEmpty() ? downloadFolder : job.folder;
    cPXURL url(job.url);
    cPXString name;
    PXGetPathFileName(url.GetPath(), name, true);
    path.Append(name);
    return path;
}
