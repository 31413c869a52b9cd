#pragma once

#include "util/cIKWUnknown.h"

class cIKWMessageTarget;
class cIKWString;

constexpr Uint32 kKWDirectoryWatcherCID = 0xe953da68;
constexpr Uint32 kKWDirectoryWatcherIID = 0xe953da64;

// Posted for each change a directory watcher sees: data word 1 is its tag, object 1 a string
// with the watched folder's path.
constexpr Uint32 kMessageTypeDirectoryChanged = 0x6ae76406;

// Filter bits: the kinds of change to report.
constexpr Uint32 kKWWatchFileNames = 0x01;
constexpr Uint32 kKWWatchFolderNames = 0x02;
constexpr Uint32 kKWWatchAttributes = 0x04;
constexpr Uint32 kKWWatchSize = 0x08;
constexpr Uint32 kKWWatchLastWrite = 0x10;
constexpr Uint32 kKWWatchSecurity = 0x20;
// Option bits.
constexpr Uint32 kKWWatchSubFolders = 0x01;
constexpr Uint32 kKWWatchOnce = 0x02;

// Watches one folder on a thread of its own and posts a report through the message server for
// each change of the kinds asked for: to the target alone when one is set, else to every target
// of the message type.
class cIKWDirectoryWatcher : public cIKWUnknown
{
public:
    virtual Uint32 GetOptions() = 0;
    virtual bool Init() = 0;
    // Stops a running watcher and drops the target.
    virtual bool Shutdown() = 0;
    // False while running, with a filter of 0, without a folder, or when no thread starts.
    virtual bool Start() = 0;
    // False when not running; else asks the thread to end and waits for it up to 3 seconds.
    virtual bool Stop() = 0;
    // Held with a reference; null posts to every target.
    virtual void SetTarget(cIKWMessageTarget* target) = 0;
    virtual void SetTag(Uint32 tag) = 0;
    // Ignored while running.
    virtual void SetWatch(const cIKWString& path, Uint32 filter, Uint32 options) = 0;
    virtual bool IsRunning() = 0;
    virtual void GetPath(cIKWString& out) = 0;
    virtual Uint32 GetFilter() = 0;
};
