#pragma once

#include "app/cIVYRFileCopier.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXEvent.h"
#include "util/cPXString.h"
#include "util/cPXThread.h"

#include <list>
#include <set>
#include <vector>

// The background file copier. One worker thread of low priority copies the listed files one
// after another, a chunk at a time with a pause after each, into a progress file named after the
// destination and the whole mebibytes it holds ("<destination>.<count>.inc"), renamed at every
// further mebibyte and to the destination when complete. A progress file left by a process that
// ended mid-copy is taken up again by the next run; an orderly stop drops it. Once every listed
// file has arrived the copier turns its preference off.
//
// The list ("FileList.txt" in the program folder unless set) holds lines of two numbers and a
// path relative to the source folder, separated by commas; ';' starts a comment line. A path's
// name part may hold wildcards. Paths that are absolute or climb out through ".." are refused.
class cVYRBackgroundFileCopier : public cIVYRFileCopier, private cIPXThreadBody
{
public:
    static constexpr Uint32 kChunkBytes = 0x8000;
    static constexpr Uint32 kProgressStepBytes = 0x100000;
    static constexpr Uint32 kDefaultSpeed = 50;
    static constexpr Uint32 kMaxSpeed = 100;

    cVYRBackgroundFileCopier() = default;
    cVYRBackgroundFileCopier(const cVYRBackgroundFileCopier&) = delete;
    cVYRBackgroundFileCopier& operator=(const cVYRBackgroundFileCopier&) = delete;

    // cIKWUnknown: ids 1, kVYRFileCopierIID and kVYRBackgroundFileCopierCID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The last reference shuts the copier down. A worker that did not stop in time keeps the
    // object alive and frees it when it ends.
    Uint32 Release() override;

    // cIVYRFileCopier
    bool Init() override;
    bool Shutdown() override;
    // Builds the job queue from the list and starts the worker, when the copier is enabled and
    // initialised, not yet running, and the list names files still to copy.
    bool Start() override;
    // The worker ends its current file at the next mebibyte, within 20 seconds.
    bool Stop() override;
    bool IsRunning() override;
    // The preference is set and the source and destination folders differ.
    bool IsEnabled() override;
    void SetEnabled(bool enabled) override;
    Uint32 AdjustCounter(bool up) override;
    Uint32 GetSpeed() override;
    void SetSpeed(Uint32 percentage) override;
    bool GetListFilePath(cPXString& out) override;
    void SetListFilePath(const cPXString& path) override;

protected:
    ~cVYRBackgroundFileCopier() override;

    // The background-copy flag of the application's preferences (clear without an
    // application), and storing it there with the preferences saved.
    virtual bool _GetPreferenceFlag();
    virtual void _StorePreferenceFlag(bool enabled);
    // The hard-disk and the installation media's data folders; empty when unknown.
    virtual void _GetDataFolders(cPXString& data, cPXString& mediaData);
    // The pause after a chunk; a stop wakes it early.
    virtual void _Throttle(Uint32 microseconds);

private:
    struct sJob
    {
        cPXString source;
        cPXString destination;
        cPXString progressPath;
    };

    Uint32 Run() override;

    void _FillFolders();
    bool _BuildJobQueue(const cPXString& listPath);
    void _AddListPath(const cPXString& path, std::set<cPXString>& relativePaths) const;
    void _AddJob(const cPXString& source, const cPXString& destination);
    void _StartWorker();
    // True when the destination is in place afterwards.
    bool _CopyJob(sJob& job);
    bool _CopyData(sJob& job);
    bool _FinishJob(const sJob& job, bool succeeded);
    bool _KeepRunning();

    Uint32 mRefCount = 0;
    cPXCriticalSection mLock;
    bool mbInitialised = false;
    Uint32 mSpeed = kDefaultSpeed;
    Uint32 mCounter = 0;
    bool mbRunning = false;
    cPXString mListFilePath;
    std::list<sJob> mJobs;
    cPXString mDestinationFolder;
    cPXString mSourceFolder;
    std::vector<Uint8> mBuffer;
    cPXThread mWorker;
    cPXEvent mWakeEvent;
    bool mbWorkerBusy = false;
    bool mbKeepRunning = false;
    // Set when the last reference went while the worker was still busy.
    bool mbOrphaned = false;
};
