#include "resdb/cKWDBSegmentDirectory.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWPersistResourceKeyFilter.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWResourceKeyList.h"
#include "util/cPXDirectoryIterator.h"

#include <new>

namespace
{

constexpr const char* kDefaultPattern = "*.dat";

// Through the object factory when there is one, else directly.
template <typename T>
bool _Make(cIKWCOM* com, Uint32 classId, Uint32 iid, cIKWUnknown* (*make)(), cKWRefPtr<T>& out)
{
    void* created = nullptr;
    if (com)
    {
        if (!com->GetClassObject(classId, iid, &created) || !created)
            return false;
        out.Attach(static_cast<T*>(created));
        return true;
    }
    // The creation hold goes when this returns, so a refused interface frees the object.
    const cKWRefPtr<cIKWUnknown> made = make();
    if (!made || !made->QueryInterface(iid, &created))
        return false;
    out.Attach(static_cast<T*>(created));
    return true;
}

cIKWUnknown* _NewPackedFile()
{
    return static_cast<cIKWDBSegment*>(new (std::nothrow) cKWDBSegmentPackedFile);
}

} // namespace

cKWDBSegmentDirectory::cKWDBSegmentDirectory() : mPattern(kDefaultPattern) {}

cIKWUnknown* cKWDBSegmentDirectory::Create()
{
    return static_cast<cIKWDBSegment*>(new (std::nothrow) cKWDBSegmentDirectory);
}

bool cKWDBSegmentDirectory::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWDBSegmentDirectoryIID)
        return cKWDBSegment::QueryInterface(iid, out);
    *out = static_cast<cIKWDBSegmentDirectory*>(this);
    AddRef();
    return true;
}

Uint32 cKWDBSegmentDirectory::AddRef()
{
    return cKWDBSegment::AddRef();
}

Uint32 cKWDBSegmentDirectory::Release()
{
    return cKWDBSegment::Release();
}

void cKWDBSegmentDirectory::Destroy()
{
    // Closing lets go of the packed files, which would otherwise stay open for good.
    Close();
    delete this;
}

bool cKWDBSegmentDirectory::Init(Uint32 segmentId, const cIKWString* path, Uint32)
{
    SetSegmentID(segmentId);
    if (path)
        SetPath(*path);
    return InitDefault();
}

bool cKWDBSegmentDirectory::InitDefault()
{
    mbInitialised = true;
    return true;
}

bool cKWDBSegmentDirectory::Shutdown()
{
    if (mbOpen)
        Close();
    mbInitialised = false;
    return true;
}

bool cKWDBSegmentDirectory::Open(bool read, bool write)
{
    if (!read || write || mPath.IsEmpty())
        return false;
    if (mbOpen)
        return true;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!_Make(com, kKWResourceKeyListCID, kKWResourceKeyListIID, cKWResourceKeyList::Create, keys))
        return false;

    std::vector<cPXString> paths;
    cPXDirectoryIterator iterator(mPath, mPattern);
    iterator.CollectFiles(mPath, paths, true);
    for (const cPXString& path : paths)
    {
        cKWRefPtr<cIKWDBSegment> file;
        if (!_Make(com, kKWDBSegmentPackedFileCID, kKWDBSegmentIID, _NewPackedFile, file))
            return false;
        file->SetPath(path);
        file->SetSegmentID(mSegmentID);
        if (!file->InitDefault() || !file->Open(true, false))
        {
            KWLogWarning("Warning: cKWDBSegmentDirectory::Open : the packed file cannot be "
                         "opened and is skipped (%s)\n",
                         path.c_str());
            file->Shutdown();
            continue;
        }
        mFiles.push_back(file);
        keys->Clear();
        file->GetResourceKeyList(keys, nullptr);
        mpIndexing = file;
        keys->ForEach(_IndexKey, this);
        mpIndexing = nullptr;
    }
    mbOpen = !mFiles.empty();
    return _Changed(mbOpen);
}

bool cKWDBSegmentDirectory::IsOpen()
{
    return mbOpen;
}

bool cKWDBSegmentDirectory::Close()
{
    cPXCriticalSectionLock lock(mLock);
    for (const cKWRefPtr<cIKWDBSegment>& file : mFiles)
    {
        file->Close();
        file->Shutdown();
    }
    mFiles.clear();
    mIndex.clear();
    mbOpen = false;
    return _Changed(true);
}

void cKWDBSegmentDirectory::GetPath(cIKWString& out)
{
    out.Copy(mPath);
}

bool cKWDBSegmentDirectory::SetPath(const cIKWString& path)
{
    if (mbOpen)
        return false;
    mPath = path;
    return true;
}

Uint32 cKWDBSegmentDirectory::GetSegmentID()
{
    return mSegmentID;
}

void cKWDBSegmentDirectory::SetSegmentID(const Uint32& segmentId)
{
    mSegmentID = segmentId;
}

Uint32 cKWDBSegmentDirectory::GetRecordCount(const cIKWPersistResourceKeyFilter* filter)
{
    cPXCriticalSectionLock lock(mLock);
    if (!filter)
        return static_cast<Uint32>(mIndex.size());
    Uint32 count = 0;
    for (const auto& [key, file] : mIndex)
        count += filter->Accepts(key) ? 1 : 0;
    return count;
}

Uint32 cKWDBSegmentDirectory::GetResourceKeyList(cIKWResourceKeyList* list,
                                                 const cIKWPersistResourceKeyFilter* filter)
{
    cPXCriticalSectionLock lock(mLock);
    Uint32 count = 0;
    for (const cKWRefPtr<cIKWDBSegment>& file : mFiles)
        count += file->GetResourceKeyList(list, filter);
    return count;
}

void cKWDBSegmentDirectory::SetPattern(const cIKWString& pattern)
{
    mPattern = pattern;
}

Sint32 cKWDBSegmentDirectory::ExportToPackedFile(const cIKWString& path,
                                                 const cIKWPersistResourceKeyFilter* filter)
{
    cKWRefPtr<cKWDBSegmentPackedFile> target = new (std::nothrow) cKWDBSegmentPackedFile;
    if (!target)
        return -1;
    Sint32 count = -1;
    if (target->InitDefault() && target->SetPath(path) && target->Open(true, true))
    {
        count = ExportTo(target, filter);
        target->Close();
    }
    else
    {
        KWLogError("Error: cKWDBSegmentDirectory::ExportToPackedFile : the target cannot be "
                   "opened for writing (%s)\n",
                   cPXString(path).c_str());
    }
    target->Shutdown();
    return count;
}

Sint32 cKWDBSegmentDirectory::ExportTo(cIKWDBSegmentPackedFile* target,
                                       const cIKWPersistResourceKeyFilter* filter)
{
    if (!target)
        return -1;
    cPXCriticalSectionLock lock(mLock);
    Sint32 count = 0;
    for (const cKWRefPtr<cIKWDBSegment>& file : mFiles)
    {
        cKWRefPtr<cIKWDBSegmentPackedFile> packed;
        if (!KWQuery(file.get(), kKWDBSegmentPackedFileIID, packed.AsOutParam()))
            continue;
        // A file whose copy failed adds nothing rather than taking from the count.
        const Sint32 copied = packed->CopyRecords(target->GetDBSegment(), filter, false, true);
        if (copied > 0)
            count += copied;
    }
    return count;
}

bool cKWDBSegmentDirectory::GetSegmentForKey(const cKWPersistResourceKey& key, cIKWDBSegment** out)
{
    cPXCriticalSectionLock lock(mLock);
    cIKWDBSegment* file = _FindFile(key);
    if (!file || !out)
        return false;
    file->AddRef();
    *out = file;
    return true;
}

Uint32 cKWDBSegmentDirectory::GetSegmentCount()
{
    return static_cast<Uint32>(mFiles.size());
}

cIKWDBSegment* cKWDBSegmentDirectory::GetSegmentAt(Uint32 index)
{
    return index < mFiles.size() ? mFiles[index].get() : nullptr;
}

void cKWDBSegmentDirectory::SetSegmentForKey(const cKWPersistResourceKey& key,
                                             cIKWDBSegment* segment)
{
    if (segment)
        mIndex[key] = segment;
    NoteChange();
}

void cKWDBSegmentDirectory::RemoveKey(const cKWPersistResourceKey& key)
{
    mIndex.erase(key);
    NoteChange();
}

bool cKWDBSegmentDirectory::_DoesRecordExist(const cKWPersistResourceKey& key)
{
    cIKWDBSegment* file = _FindFile(key);
    return file && file->DoesRecordExist(key);
}

Sint32 cKWDBSegmentDirectory::_GetRecordSize(const cKWPersistResourceKey& key)
{
    // A missing record is -1, as every segment answers it, not a size of 0.
    cIKWDBSegment* file = _FindFile(key);
    return file ? file->GetRecordSize(key) : -1;
}

bool cKWDBSegmentDirectory::_OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out,
                                        Uint32 mode)
{
    cIKWDBSegment* file = _FindFile(key);
    return file && file->OpenRecord(key, out, mode);
}

bool cKWDBSegmentDirectory::_CloseRecord(cIKWDBRecord& record)
{
    cIKWDBSegment* file = _FindFile(record);
    return file && file->CloseRecord(record);
}

bool cKWDBSegmentDirectory::_AbortRecord(cIKWDBRecord& record)
{
    cIKWDBSegment* file = _FindFile(record);
    return file && file->AbortRecord(record);
}

Sint32 cKWDBSegmentDirectory::_ReadRecord(const cKWPersistResourceKey& key, void* buffer,
                                          Uint32& size)
{
    cIKWDBSegment* file = _FindFile(key);
    if (!file)
    {
        size = 0;
        return -1;
    }
    return file->ReadRecord(key, buffer, size);
}

void cKWDBSegmentDirectory::_IndexKey(const cKWPersistResourceKey& key, void* context)
{
    auto* segment = static_cast<cKWDBSegmentDirectory*>(context);
    segment->SetSegmentForKey(key, segment->mpIndexing);
}

cIKWDBSegment* cKWDBSegmentDirectory::_FindFile(const cKWPersistResourceKey& key) const
{
    if (!mbOpen)
        return nullptr;
    const auto entry = mIndex.find(key);
    return entry == mIndex.end() ? nullptr : entry->second;
}

cIKWDBSegment* cKWDBSegmentDirectory::_FindFile(const cIKWDBRecord& record) const
{
    cKWPersistResourceKey key;
    record.GetKey(key);
    return _FindFile(key);
}
