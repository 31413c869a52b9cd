/*
 * Runs a thread that waits on a folder watch and posts one message for each reported batch of
 * changes. Start opens the watch and launches Run, which loops until a wait ends with anything but
 * Changed; Stop interrupts that wait. The settings are shared under mLock, which the thread holds
 * just long enough to copy the target.
 */
#include "framework/cPXFileWatcher.h"

#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "util/PXPath.h"
#include "util/cIKWString.h"

#include <string_view>

cPXFileWatcher::~cPXFileWatcher()
{
    Stop();
}

void cPXFileWatcher::SetFolder(const cIKWString& folder)
{
    cPXCriticalSectionLock lock(mLock);
    mFolder = PXToSystemPath(std::string_view(folder.ToChar(), folder.Strlen()));
}

void cPXFileWatcher::SetChangeMask(Uint32 mask)
{
    cPXCriticalSectionLock lock(mLock);
    mChangeMask = mask;
}

void cPXFileWatcher::SetOptions(Uint32 options)
{
    cPXCriticalSectionLock lock(mLock);
    mOptions = options;
}

void cPXFileWatcher::SetTarget(cIKWMessageTarget* target)
{
    cPXCriticalSectionLock lock(mLock);
    // _Post reads the target afresh for each batch, so a new one also applies to a watch that is
    // already running.
    mpTarget = target;
}

bool cPXFileWatcher::Start()
{
    cPXCriticalSectionLock lock(mLock);
    if (mThread.IsRunning())
        return false;
    // Opened here, so that every change after a successful Start is seen.
    if (!mWatch.Open(mFolder.c_str(), mChangeMask, (mOptions & kOptionSubFolders) != 0))
    {
        KWLogError("Error: cPXFileWatcher::Start : Cannot watch '%s'\n", mFolder.c_str());
        return false;
    }
    if (mThread.Start(this))
        return true;
    KWLogError("Error: cPXFileWatcher::Start : Cannot start the watch thread\n");
    mWatch.Close();
    return false;
}

void cPXFileWatcher::Stop()
{
    // Not under the lock: the thread takes it to post, and is waited for here.
    mWatch.Interrupt();
    // The watch must stay open until Run has returned, since the thread is still using it up to
    // then.
    mThread.Wait();
    mWatch.Close();
}

bool cPXFileWatcher::IsRunning()
{
    return mThread.IsRunning();
}

Uint32 cPXFileWatcher::Run()
{
    unsigned changes = 0;
    // The value Wait fills in is not passed on: the message tells that something changed, not
    // what.
    while (mWatch.Wait(changes) == cPXPlatformFolderWatch::eWait::Changed)
        _Post();
    return 0;
}

void cPXFileWatcher::_Post()
{
    cKWRefPtr<cIKWMessageServer> server;
    // Without a server or a message this batch is dropped, and the thread goes on watching.
    if (!GetMessageServer(server))
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kMessageTypeFileChangeNotification);
    if (!message)
        return;
    cKWRefPtr<cIKWMessageTarget> target;
    {
        cPXCriticalSectionLock lock(mLock);
        // The counted copy keeps the target alive if SetTarget replaces it meanwhile, and lets the
        // posting happen with the lock released.
        target = mpTarget;
    }
    if (target)
        server->PostToTarget(message.get(), target.get());
    else
        server->Post(message.get(), false);
}
