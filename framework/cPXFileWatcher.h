#pragma once

#include "platform/PXPlatformFolderWatch.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXThread.h"

#include <string>

class cIKWMessageTarget;
class cIKWString;

// Posted through the message server when a watched folder changes.
constexpr Uint32 kMessageTypeFileChangeNotification = 0x87163754;

// Watches one folder on a thread of its own. Each batch of changes of the kinds in the change
// mask (the kPXWatch... numbers; 1, file names, unless set) posts one file-change message through
// the framework's message server: to the target alone when one is set, else to every target
// registered for the type. The settings take effect at the next Start. Stop, also run by the
// destructor, ends the thread and waits for it.
class cPXFileWatcher : private cIPXThreadBody
{
public:
    static constexpr Uint32 kOptionSubFolders = 0x01;

    cPXFileWatcher() = default;
    ~cPXFileWatcher();
    cPXFileWatcher(const cPXFileWatcher&) = delete;
    cPXFileWatcher& operator=(const cPXFileWatcher&) = delete;

    void SetFolder(const cIKWString& folder);
    void SetChangeMask(Uint32 mask);
    void SetOptions(Uint32 options);
    // Held with a reference until replaced or the watcher goes; null posts to every target.
    void SetTarget(cIKWMessageTarget* target);

    // False while it runs, and when the folder cannot be watched or no thread can be made.
    bool Start();
    void Stop();
    bool IsRunning();

private:
    Uint32 Run() override;
    void _Post();

    cPXCriticalSection mLock;
    std::string mFolder;
    Uint32 mChangeMask = kPXWatchFileNames;
    Uint32 mOptions = 0;
    cKWRefPtr<cIKWMessageTarget> mpTarget;

    cPXPlatformFolderWatch mWatch;
    cPXThread mThread;
};
