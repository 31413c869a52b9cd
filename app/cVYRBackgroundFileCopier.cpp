#include "app/cVYRBackgroundFileCopier.h"

#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cKWFrameWork.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cPXDirectoryIterator.h"
#include "util/cPXFile.h"
#include "util/cPXTextFile.h"

#include <cstdlib>
#include <ctime>

namespace
{

constexpr const char* kListFileName = "FileList.txt";
constexpr const char* kProgressExtension = ".inc";
constexpr Uint32 kStopWaitSeconds = 20;
constexpr Uint32 kStopPollMicroseconds = 50000;
constexpr Uint32 kSlowestDelayMicroseconds = 500000;
constexpr Uint32 kFastestDelayMicroseconds = 50000;
constexpr Uint32 kDefaultSecondListValue = 50;

// The application interface, with a reference; empty without an application.
cKWRefPtr<cIVYRApp> _GetApp()
{
    cKWRefPtr<cIVYRApp> app;
    cIKWUnknown* application = KWGetApplication();
    void* raw = nullptr;
    if (application && application->QueryInterface(kVYRAppIID, &raw))
        app.Attach(static_cast<cIVYRApp*>(raw));
    return app;
}

bool _IsDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The mebibytes that a progress file's name records, or false when it records none.
bool _ProgressCount(const cPXString& progressPath, Uint32& count)
{
    const std::string path(progressPath.ToChar(), progressPath.Strlen());
    if (path.size() < 4 || path.compare(path.size() - 4, 4, kProgressExtension) != 0)
        return false;
    const std::string stem = path.substr(0, path.size() - 4);
    const size_t dot = stem.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string digits = stem.substr(dot + 1);
    // Positions are 32 bits wide.
    if (!_IsDigits(digits) || digits.size() > 4)
        return false;
    count = static_cast<Uint32>(std::strtoul(digits.c_str(), nullptr, 10));
    return count < 0x1000;
}

cPXString _ProgressPath(const cPXString& destination, Uint32 count)
{
    cPXString path(destination);
    path.AppendSprintf(".%u%s", count, kProgressExtension);
    return path;
}

// A list path may use either separator; it must stay inside the source folder.
bool _IsSafeRelativePath(const std::string& path)
{
    return !path.empty() && !PXIsPathSeparator(path[0]) && !PXHasParentStep(path);
}

Uint32 _SecondsNow()
{
    return static_cast<Uint32>(std::time(nullptr));
}

} // namespace

cVYRBackgroundFileCopier::~cVYRBackgroundFileCopier() = default;

// cIKWUnknown

bool cVYRBackgroundFileCopier::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRFileCopierIID && iid != kVYRBackgroundFileCopierCID)
        return false;
    *out = static_cast<cIVYRFileCopier*>(this);
    AddRef();
    return true;
}

Uint32 cVYRBackgroundFileCopier::AddRef()
{
    cPXCriticalSectionLock lock(mLock);
    return ++mRefCount;
}

Uint32 cVYRBackgroundFileCopier::Release()
{
    {
        cPXCriticalSectionLock lock(mLock);
        if (mRefCount > 1)
            return --mRefCount;
        mRefCount = 0;
    }
    Shutdown();
    {
        cPXCriticalSectionLock lock(mLock);
        // The worker still uses the object: it deletes it when it ends.
        if (mbWorkerBusy)
        {
            mbOrphaned = true;
            return 0;
        }
    }
    delete this;
    return 0;
}

// cIVYRFileCopier

bool cVYRBackgroundFileCopier::Init()
{
    cPXCriticalSectionLock lock(mLock);
    if (mbInitialised)
        return true;
    mbInitialised = true;
    _FillFolders();
    return true;
}

bool cVYRBackgroundFileCopier::Shutdown()
{
    {
        cPXCriticalSectionLock lock(mLock);
        if (!mbInitialised)
            return true;
        mbInitialised = false;
    }
    Stop();
    return true;
}

bool cVYRBackgroundFileCopier::Start()
{
    cPXCriticalSectionLock lock(mLock);
    if (!mbInitialised || mbRunning)
        return true;
    if (!IsEnabled() || mSourceFolder == mDestinationFolder)
        return true;
    cPXString listPath;
    if (!GetListFilePath(listPath) || !PXFileExists(listPath) || PXDirectoryExists(listPath))
        return true;
    if (!_BuildJobQueue(listPath))
        return true;
    mbRunning = true;
    _StartWorker();
    return true;
}

bool cVYRBackgroundFileCopier::Stop()
{
    mLock.Lock();
    mbKeepRunning = false;
    if (mWorker.IsRunning())
    {
        mWakeEvent.Set();
        mWorker.Wake();
        mWorker.Resume();
        const Uint32 start = _SecondsNow();
        while (mbWorkerBusy && _SecondsNow() - start < kStopWaitSeconds)
        {
            mLock.Unlock();
            PXSleepMicroseconds(kStopPollMicroseconds, false);
            mLock.Lock();
        }
    }
    mbRunning = false;
    mLock.Unlock();
    return true;
}

bool cVYRBackgroundFileCopier::IsRunning()
{
    cPXCriticalSectionLock lock(mLock);
    return mbRunning;
}

bool cVYRBackgroundFileCopier::IsEnabled()
{
    if (!_GetPreferenceFlag())
        return false;
    cPXCriticalSectionLock lock(mLock);
    _FillFolders();
    return !mSourceFolder.IsEmpty() && !mDestinationFolder.IsEmpty() &&
           mSourceFolder != mDestinationFolder;
}

void cVYRBackgroundFileCopier::SetEnabled(bool enabled)
{
    _StorePreferenceFlag(enabled);
}

Uint32 cVYRBackgroundFileCopier::AdjustCounter(bool up)
{
    cPXCriticalSectionLock lock(mLock);
    mCounter = up ? mCounter + 1 : mCounter - 1;
    return mCounter;
}

Uint32 cVYRBackgroundFileCopier::GetSpeed()
{
    cPXCriticalSectionLock lock(mLock);
    return mSpeed;
}

void cVYRBackgroundFileCopier::SetSpeed(Uint32 percentage)
{
    cPXCriticalSectionLock lock(mLock);
    mSpeed = percentage > kMaxSpeed ? kMaxSpeed : percentage;
}

bool cVYRBackgroundFileCopier::GetListFilePath(cPXString& out)
{
    cPXCriticalSectionLock lock(mLock);
    if (!mListFilePath.IsEmpty())
    {
        out = mListFilePath;
        return true;
    }
    cPXString programFolder;
    cKWRefPtr<cIVYRApp> app = _GetApp();
    if (app)
        app->GetProgramFolder(programFolder);
    if (programFolder.IsEmpty())
        return false;
    out = programFolder;
    out.Append(kListFileName);
    return true;
}

void cVYRBackgroundFileCopier::SetListFilePath(const cPXString& path)
{
    cPXCriticalSectionLock lock(mLock);
    mListFilePath = path;
}

// Hooks

bool cVYRBackgroundFileCopier::_GetPreferenceFlag()
{
    cKWRefPtr<cIVYRApp> app = _GetApp();
    if (!app)
        return false;
    cPXCriticalSectionLock lock(app->GetPreferencesLock());
    const cVYRPreferences* preferences = app->GetPreferences();
    return preferences && preferences->GetBackgroundCopy();
}

void cVYRBackgroundFileCopier::_StorePreferenceFlag(bool enabled)
{
    cKWRefPtr<cIVYRApp> app = _GetApp();
    if (!app)
        return;
    // The worker calls this: the change and the save it makes are one step under the lock.
    cPXCriticalSectionLock lock(app->GetPreferencesLock());
    cVYRPreferences* preferences = app->GetPreferences();
    if (!preferences)
        return;
    preferences->SetBackgroundCopy(enabled);
    app->SavePreferences();
}

void cVYRBackgroundFileCopier::_GetDataFolders(cPXString& data, cPXString& mediaData)
{
    cIKWFileSystemService* fileSystem = KWGetCachedFileSystemService();
    if (!fileSystem)
        return;
    fileSystem->GetDataDirectory(data);
    fileSystem->GetMediaDataDirectory(mediaData);
}

void cVYRBackgroundFileCopier::_Throttle(Uint32 microseconds)
{
    PXSleepMicroseconds(microseconds, true);
}

// The job queue

void cVYRBackgroundFileCopier::_FillFolders()
{
    if (!mDestinationFolder.IsEmpty() && !mSourceFolder.IsEmpty())
        return;
    cPXString data;
    cPXString mediaData;
    _GetDataFolders(data, mediaData);
    if (mDestinationFolder.IsEmpty())
        mDestinationFolder = data;
    if (mSourceFolder.IsEmpty())
        mSourceFolder = mediaData;
}

bool cVYRBackgroundFileCopier::_BuildJobQueue(const cPXString& listPath)
{
    cPXTextFile list;
    if (!list.Open(listPath))
        return false;
    std::set<cPXString> relativePaths;
    cPXString line;
    while (list.ReadLine(line))
    {
        line.Trim();
        if (line.IsEmpty() || line[0] == ';')
            continue;
        // Two numbers and a path; the numbers do not steer the copy.
        cPXString first;
        line.NextToken(',', first);
        cPXString second;
        line.NextToken(',', second);
        line.Trim();
        _AddListPath(line, relativePaths);
    }
    list.Close();
    for (const cPXString& relative : relativePaths)
    {
        cPXString source(mSourceFolder);
        source.Append(relative);
        cPXString destination(mDestinationFolder);
        destination.Append(relative);
        _AddJob(source, destination);
    }
    return !mJobs.empty();
}

void cVYRBackgroundFileCopier::_AddListPath(const cPXString& path,
                                            std::set<cPXString>& relativePaths) const
{
    const std::string relative = PXToSystemPath(std::string_view(path.ToChar(), path.Strlen()));
    if (!_IsSafeRelativePath(relative))
        return;
    cPXString source(mSourceFolder);
    source.Append(relative);
    if (PXFileExists(source) && !PXDirectoryExists(source))
    {
        relativePaths.insert(cPXString(relative.c_str()));
        return;
    }
    cPXString relativeFolder;
    cPXString pattern;
    PXSplitPath(cPXString(relative.c_str()), relativeFolder, pattern);
    cPXString folder(mSourceFolder);
    folder.Append(relativeFolder);
    cPXDirectoryIterator search(folder, pattern);
    cPXString name;
    while (search.FindNextFile(name))
    {
        cPXString match(relativeFolder);
        match.Append(name);
        relativePaths.insert(match);
    }
}

void cVYRBackgroundFileCopier::_AddJob(const cPXString& source, const cPXString& destination)
{
    sJob job;
    job.source = source;
    job.destination = destination;
    job.progressPath = _ProgressPath(destination, 0);

    cPXString destinationFolder;
    cPXString destinationName;
    PXSplitPath(destination, destinationFolder, destinationName);
    cPXString pattern(destinationName);
    pattern.Append(".*");
    pattern.Append(kProgressExtension);
    std::vector<cPXString> progressFiles;
    cPXDirectoryIterator search(destinationFolder, pattern);
    search.CollectFiles(destinationFolder, progressFiles, false);
    if (!progressFiles.empty())
    {
        job.progressPath = progressFiles.back();
        progressFiles.pop_back();
        for (const cPXString& extra : progressFiles)
            PXDeleteFile(extra);
    }

    if (PXFileExists(destination))
    {
        if (PXFileExists(job.progressPath))
            PXDeleteFile(job.progressPath);
        return;
    }
    mJobs.push_back(std::move(job));
}

// The worker

void cVYRBackgroundFileCopier::_StartWorker()
{
    // A worker that is still winding down picks the new queue up.
    mbKeepRunning = true;
    if (mbWorkerBusy)
    {
        mWakeEvent.Set();
        mWorker.Resume();
        return;
    }
    mbWorkerBusy = true;
    if (!mWorker.Start(static_cast<cIPXThreadBody*>(this)))
    {
        mbWorkerBusy = false;
        mbKeepRunning = false;
        mbRunning = false;
    }
}

bool cVYRBackgroundFileCopier::_KeepRunning()
{
    cPXCriticalSectionLock lock(mLock);
    return mbKeepRunning;
}

Uint32 cVYRBackgroundFileCopier::Run()
{
    cPXThread::SetCallingThreadPriority(cPXThread::kPriorityBelowNormal);
    bool queueEmpty = false;
    for (;;)
    {
        sJob job;
        {
            cPXCriticalSectionLock lock(mLock);
            if (!mbKeepRunning)
                break;
            if (mJobs.empty())
            {
                queueEmpty = true;
                break;
            }
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        _CopyJob(job);
    }
    // Every listed file has arrived: later runs need no copier.
    if (queueEmpty)
    {
        cPXCriticalSectionLock lock(mLock);
        _StorePreferenceFlag(false);
    }
    bool orphaned;
    {
        cPXCriticalSectionLock lock(mLock);
        mbWorkerBusy = false;
        orphaned = mbOrphaned;
    }
    if (orphaned)
        delete this;
    return 0;
}

bool cVYRBackgroundFileCopier::_CopyJob(sJob& job)
{
    if (PXFileExists(job.destination))
    {
        if (PXFileExists(job.progressPath))
            PXDeleteFile(job.progressPath);
        return true;
    }
    const bool complete = _CopyData(job);
    return _FinishJob(job, complete) && complete;
}

bool cVYRBackgroundFileCopier::_CopyData(sJob& job)
{
    cPXFile source(job.source);
    if (!source.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return false;
    cPXString destinationFolder;
    cPXString destinationName;
    PXSplitPath(job.destination, destinationFolder, destinationName);
    PXCreateDirectoryTree(destinationFolder);
    cPXFile progress(job.progressPath);
    if (!progress.Open(kPXFileAccessRead | kPXFileAccessWrite, kPXFileOpenAlways, kPXFileShareRead))
        return false;

    Uint32 count = 0;
    if (!_ProgressCount(job.progressPath, count) ||
        static_cast<Uint64>(count) * kProgressStepBytes != progress.GetSize())
        return false;
    Uint32 position = count * kProgressStepBytes;
    if (source.SeekTo(position) != position || progress.SeekTo(position) != position ||
        !progress.SetLength(position))
        return false;

    {
        cPXCriticalSectionLock lock(mLock);
        if (mBuffer.empty())
            mBuffer.resize(kChunkBytes);
    }
    for (;;)
    {
        const bool keepRunning = _KeepRunning();
        if (!keepRunning && position % kProgressStepBytes == 0)
            return false;
        Uint32 read = kChunkBytes;
        if (!source.Read(mBuffer.data(), read))
            return false;
        if (read == 0)
            return progress.Flush() && progress.SetLength(progress.GetPosition()) &&
                   progress.Close();
        if (!progress.WriteExact(mBuffer.data(), read))
            return false;
        position += read;
        if (position % kProgressStepBytes == 0)
        {
            if (!progress.Close())
                return false;
            const cPXString next = _ProgressPath(job.destination, position / kProgressStepBytes);
            if (!PXMoveFile(job.progressPath, next))
                return false;
            job.progressPath = next;
            progress.SetPath(next);
            if (!progress.Open(kPXFileAccessRead | kPXFileAccessWrite, kPXFileOpenExisting,
                               kPXFileShareRead) ||
                progress.SeekToEnd() != position)
                return false;
        }
        else if (keepRunning)
        {
            Uint32 speed;
            {
                cPXCriticalSectionLock lock(mLock);
                speed = mSpeed;
            }
            const Uint32 range = kSlowestDelayMicroseconds - kFastestDelayMicroseconds;
            _Throttle(range - range * speed / kMaxSpeed + kFastestDelayMicroseconds);
        }
    }
}

bool cVYRBackgroundFileCopier::_FinishJob(const sJob& job, bool succeeded)
{
    if (succeeded)
    {
        if (PXFileExists(job.destination))
            return PXDeleteFile(job.progressPath);
        return PXMoveFile(job.progressPath, job.destination);
    }
    if (PXFileExists(job.progressPath))
        return PXDeleteFile(job.progressPath);
    return true;
}
