#pragma once

#include "framework/cIKWDirectoryWatcher.h"
#include "util/cPXString.h"

#include <memory>

// The directory watcher. Its thread shares a block with it (lock, flags, target, tag and the
// folder watch), held by both, so that a thread that outlives a timed-out Stop never touches
// freed state.
class cKWDirectoryWatcher : public cIKWDirectoryWatcher
{
public:
    cKWDirectoryWatcher();
    cKWDirectoryWatcher(const cKWDirectoryWatcher&) = delete;
    cKWDirectoryWatcher& operator=(const cKWDirectoryWatcher&) = delete;

    // A new watcher with a count of 0.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    Uint32 GetOptions() override;
    bool Init() override;
    bool Shutdown() override;
    bool Start() override;
    bool Stop() override;
    void SetTarget(cIKWMessageTarget* target) override;
    void SetTag(Uint32 tag) override;
    void SetWatch(const cIKWString& path, Uint32 filter, Uint32 options) override;
    bool IsRunning() override;
    void GetPath(cIKWString& out) override;
    Uint32 GetFilter() override;

    struct sState;

protected:
    ~cKWDirectoryWatcher() override;

private:
    Uint32 mRefCount = 0;
    cPXString mPath;
    Uint32 mFilter = 0;
    Uint32 mOptions = 0;
    std::shared_ptr<sState> mState;
};
