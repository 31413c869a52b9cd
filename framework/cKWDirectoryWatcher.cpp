#include "framework/cKWDirectoryWatcher.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "platform/PXPlatformFolderWatch.h"
#include "util/PXPath.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXThread.h"

#include <atomic>
#include <new>

namespace
{

// How long Stop waits for the thread.
constexpr Uint32 kStopWaitMicroseconds = 3000 * 1000;

// The filter bits and the kinds of change of the folder watch they select.
const struct
{
    Uint32 filter;
    unsigned kind;
} kFilterKinds[] = {
    {kKWWatchFileNames, kPXWatchFileNames},   {kKWWatchFolderNames, kPXWatchFolderNames},
    {kKWWatchAttributes, kPXWatchAttributes}, {kKWWatchSize, kPXWatchSize},
    {kKWWatchLastWrite, kPXWatchLastWrite},   {kKWWatchSecurity, kPXWatchSecurity},
};

unsigned _KindsOf(Uint32 filter)
{
    unsigned kinds = 0;
    for (const auto& entry : kFilterKinds)
        if (filter & entry.filter)
            kinds |= entry.kind;
    return kinds;
}

} // namespace

struct cKWDirectoryWatcher::sState
{
    cPXCriticalSection lock;
    std::atomic<bool> running{false};
    bool stopRequested = false;
    // Open while the thread watches; a stop request interrupts its wait, also one that comes
    // before the wait begins.
    cPXPlatformFolderWatch watch;
    bool watching = false;
    cPXThread thread;
    cKWRefPtr<cIKWMessageTarget> target;
    Uint32 tag = 0;
};

namespace
{

// What the thread is given: its settings as Start found them, and the shared block.
struct sJob
{
    std::shared_ptr<cKWDirectoryWatcher::sState> state;
    cPXString path;
    bool watching;
    bool once;
};

void _Report(cKWDirectoryWatcher::sState& state, const cPXString& path)
{
    cPXCriticalSectionLock lock(state.lock);
    cKWRefPtr<cIKWMessageServer> server;
    if (!GetMessageServer(server))
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kMessageTypeDirectoryChanged);
    // Held by the message alone: a string's count is not atomic, and the receiver takes its
    // own references on the main thread once it is posted.
    cPXString* copy = message ? cPXString::Create() : nullptr;
    if (!copy)
        return;
    copy->FromChar(path.ToChar(), path.Strlen());
    message->SetObject(1, copy);
    message->SetData(1, state.tag);
    if (state.target)
        server->PostToTarget(message.get(), state.target.get());
    else
        server->Post(message.get(), false);
}

Uint32 _Watch(sJob& job)
{
    cKWDirectoryWatcher::sState& state = *job.state;
    if (!job.watching)
        return static_cast<Uint32>(-1);
    bool stop = false;
    unsigned changes = 0;
    while (!stop && state.watch.Wait(changes) == cPXPlatformFolderWatch::eWait::Changed)
    {
        _Report(state, job.path);
        cPXCriticalSectionLock lock(state.lock);
        stop = job.once || state.stopRequested;
    }
    cPXCriticalSectionLock lock(state.lock);
    state.watch.Close();
    state.watching = false;
    return 0;
}

Uint32 _ThreadProc(void* argument)
{
    std::unique_ptr<sJob> job(static_cast<sJob*>(argument));
    const Uint32 code = _Watch(*job);
    cPXCriticalSectionLock lock(job->state->lock);
    job->state->running = false;
    return code;
}

} // namespace

cKWDirectoryWatcher::cKWDirectoryWatcher() : mState(std::make_shared<sState>()) {}

cKWDirectoryWatcher::~cKWDirectoryWatcher()
{
    Shutdown();
}

cIKWUnknown* cKWDirectoryWatcher::Create()
{
    return static_cast<cIKWDirectoryWatcher*>(new (std::nothrow) cKWDirectoryWatcher);
}

bool cKWDirectoryWatcher::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kKWDirectoryWatcherIID))
        return false;
    *out = static_cast<cIKWDirectoryWatcher*>(this);
    AddRef();
    return true;
}

Uint32 cKWDirectoryWatcher::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWDirectoryWatcher::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

Uint32 cKWDirectoryWatcher::GetOptions()
{
    cPXCriticalSectionLock lock(mState->lock);
    return mOptions;
}

bool cKWDirectoryWatcher::Init()
{
    return true;
}

bool cKWDirectoryWatcher::Shutdown()
{
    // Not under the lock: the thread takes it to report while Stop waits for it.
    if (IsRunning())
        Stop();
    cPXCriticalSectionLock lock(mState->lock);
    mState->target.Reset();
    return true;
}

bool cKWDirectoryWatcher::Start()
{
    cPXCriticalSectionLock lock(mState->lock);
    if (mState->running || mFilter == 0 || mPath.IsEmpty())
        return false;
    // A thread that has cleared the flag but not yet ended is not waited for under the lock:
    // the thread object refuses to start another then, and this Start answers false.
    // Opened here, so that every change after Start is seen. A folder that cannot be watched
    // still starts the thread, which ends at once.
    const unsigned kinds = _KindsOf(mFilter);
    mState->watching = kinds != 0 && mState->watch.Open(PXToSystemPath(mPath.view()).c_str(), kinds,
                                                        (mOptions & kKWWatchSubFolders) != 0);
    auto job = std::make_unique<sJob>(
        sJob{mState, mPath, mState->watching, (mOptions & kKWWatchOnce) != 0});
    mState->stopRequested = false;
    mState->running = true;
    if (!mState->thread.Start(_ThreadProc, job.get()))
    {
        mState->watch.Close();
        mState->watching = false;
        mState->running = false;
        return false;
    }
    job.release();
    return true;
}

bool cKWDirectoryWatcher::Stop()
{
    {
        cPXCriticalSectionLock lock(mState->lock);
        if (!mState->running)
            return false;
        mState->stopRequested = true;
        // Under the lock, so that the thread cannot close the watch meanwhile.
        if (mState->watching)
            mState->watch.Interrupt();
    }
    // A thread still busy after the wait keeps the shared block alive on its own.
    mState->thread.Wait(kStopWaitMicroseconds);
    return true;
}

void cKWDirectoryWatcher::SetTarget(cIKWMessageTarget* target)
{
    cPXCriticalSectionLock lock(mState->lock);
    mState->target = target;
}

void cKWDirectoryWatcher::SetTag(Uint32 tag)
{
    cPXCriticalSectionLock lock(mState->lock);
    mState->tag = tag;
}

void cKWDirectoryWatcher::SetWatch(const cIKWString& path, Uint32 filter, Uint32 options)
{
    cPXCriticalSectionLock lock(mState->lock);
    if (mState->running)
        return;
    mPath = path;
    mFilter = filter;
    mOptions = options;
}

bool cKWDirectoryWatcher::IsRunning()
{
    return mState->running;
}

void cKWDirectoryWatcher::GetPath(cIKWString& out)
{
    cPXCriticalSectionLock lock(mState->lock);
    out.Copy(mPath);
}

Uint32 cKWDirectoryWatcher::GetFilter()
{
    cPXCriticalSectionLock lock(mState->lock);
    return mFilter;
}
