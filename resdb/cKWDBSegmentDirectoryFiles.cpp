#include "resdb/cKWDBSegmentDirectoryFiles.h"

#include "framework/KWLog.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cKWLocationRegistry.h"
#include "resdb/cIKWPersistResourceKeyFilter.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWDBFileRecord.h"
#include "util/PXCRC.h"
#include "util/PXFileSystem.h"
#include "util/PXNumbers.h"
#include "util/cPXDirectoryIterator.h"
#include "util/cPXFile.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace
{

constexpr const char* kDefinitionScheme = "CN_DBSDF";
constexpr const char* kNameHashOption = ":filenameasinstanceid";
constexpr std::string_view kDataDirectoryPlaceholder = "%DataDirectory%";
constexpr std::string_view kLanguagePlaceholder = "%Language%";
constexpr Uint32 kHexKeyDigits = 8;
constexpr Uint32 kHashedInstanceBits = 0xFF000000;

bool _IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of eight hexadecimal digits.
Uint32 _HexValue(std::string_view digits)
{
    Uint32 value = 0;
    for (char c : digits.substr(0, kHexKeyDigits))
    {
        const Uint32 digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = (value << 4) | digit;
    }
    return value;
}

// Splits at the last '.': the base name before it, the extension after it without the dot.
void _SplitFileName(const cPXString& fileName, cPXString& base, cPXString& extension)
{
    const Sint32 dot = fileName.FindLast('.');
    if (dot < 0)
    {
        base = fileName;
        extension.Clear();
        return;
    }
    base = fileName.Left(static_cast<Uint32>(dot));
    extension = fileName.Mid(static_cast<Uint32>(dot) + 1);
}

cPXString _Lowered(const cPXString& text)
{
    cPXString lowered(text);
    lowered.MakeLower();
    return lowered;
}

bool _HasSeparator(const cPXString& text)
{
    return text.Find('/') >= 0 || text.Find('\\') >= 0;
}

} // namespace

cKWDBSegmentDirectoryFiles::cKWDBSegmentDirectoryFiles() = default;

cKWDBSegmentDirectoryFiles::~cKWDBSegmentDirectoryFiles()
{
    _CloseAllRecords();
}

cIKWUnknown* cKWDBSegmentDirectoryFiles::Create()
{
    return static_cast<cIKWDBSegment*>(new (std::nothrow) cKWDBSegmentDirectoryFiles);
}

bool cKWDBSegmentDirectoryFiles::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWDBSegmentDirectoryFilesIID)
        return cKWDBSegment::QueryInterface(iid, out);
    *out = static_cast<cIKWDBSegmentDirectoryFiles*>(this);
    AddRef();
    return true;
}

Uint32 cKWDBSegmentDirectoryFiles::AddRef()
{
    return cKWDBSegment::AddRef();
}

Uint32 cKWDBSegmentDirectoryFiles::Release()
{
    return cKWDBSegment::Release();
}

void cKWDBSegmentDirectoryFiles::Destroy()
{
    Shutdown();
    delete this;
}

bool cKWDBSegmentDirectoryFiles::Init(Uint32 segmentId, const cIKWString* path, Uint32)
{
    cPXString folder;
    {
        cPXCriticalSectionLock lock(mLock);
        if (mbInitialised)
            return false;
        mbInitialised = true;
        mbFolderMustExist = true;
        SetSegmentID(segmentId);
        if (path)
            folder = *path;
        if (!_ReadDefinitions())
        {
            KWLogError("Error: cKWDBSegmentDirectoryFiles::Init : the folder definitions could "
                       "not be read (%08x)\n",
                       mGroupID);
        }
        else
        {
            _ReplacePlaceholders(folder);
            if (SetPath(folder) && Open(true, true))
                return true;
        }
    }
    // Outside the lock: shutting down waits for a refresh under way, which takes the lock.
    Shutdown();
    return false;
}

bool cKWDBSegmentDirectoryFiles::InitDefault()
{
    cPXCriticalSectionLock lock(mLock);
    mbInitialised = true;
    return true;
}

bool cKWDBSegmentDirectoryFiles::Shutdown()
{
    mTimer.Stop();
    cPXCriticalSectionLock lock(mLock);
    if (!mbInitialised)
        return true;
    mbInitialised = false;
    Close();
    mNextInstance = 1;
    mPath.Clear();
    mGroupID = 0;
    mSegmentID = 0;
    mbHexPrefix = true;
    mbHexSuffix = false;
    return true;
}

void cKWDBSegmentDirectoryFiles::GetPath(cIKWString& out)
{
    cPXCriticalSectionLock lock(mLock);
    out.Copy(mPath);
}

bool cKWDBSegmentDirectoryFiles::SetPath(const cIKWString& path)
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode != 0)
        return false;
    mPath = path;
    // An empty path stays empty rather than becoming the root folder.
    if (!mPath.IsEmpty() && !mPath.EndsWith("/") && !mPath.EndsWith("\\"))
        mPath.Append('/');
    return true;
}

bool cKWDBSegmentDirectoryFiles::Open(bool read, bool write)
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode != 0)
        return true;
    if (!mbInitialised || mPath.IsEmpty() || (!read && !write))
        return false;
    if (write && mbFolderMustExist && !PXDirectoryExists(mPath))
    {
        KWLogError("Error: cKWDBSegmentDirectoryFiles::Open : the folder does not exist (%s)\n",
                   mPath.c_str());
        return false;
    }
    if (!mpIterator)
        mpIterator = std::make_unique<cPXDirectoryIterator>(mPath);
    // A segment that could not read its rules or its folder stays closed.
    if (!_ReadDefinitions() || !ScanFolder())
    {
        Close();
        return false;
    }
    mOpenMode = (read ? kKWDBRecordModeRead : 0) | (write ? kKWDBRecordModeWrite : 0);
    if (mbAutoRefresh)
        _StartTimer();
    return _Changed(true);
}

bool cKWDBSegmentDirectoryFiles::IsOpen()
{
    return mOpenMode != 0;
}

bool cKWDBSegmentDirectoryFiles::Close()
{
    cPXCriticalSectionLock lock(mLock);
    _CloseAllRecords();
    mOpenMode = 0;
    mTypeTable.Clear();
    mFiles.clear();
    mpIterator.reset();
    return _Changed(true);
}

Uint32 cKWDBSegmentDirectoryFiles::GetSegmentID()
{
    return mSegmentID;
}

void cKWDBSegmentDirectoryFiles::SetSegmentID(const Uint32& segmentId)
{
    mSegmentID = segmentId;
    if (mGroupID == 0)
        mGroupID = segmentId;
}

Uint32 cKWDBSegmentDirectoryFiles::GetRecordCount(const cIKWPersistResourceKeyFilter* filter)
{
    return GetResourceKeyList(nullptr, filter);
}

Uint32 cKWDBSegmentDirectoryFiles::GetResourceKeyList(cIKWResourceKeyList* list,
                                                      const cIKWPersistResourceKeyFilter* filter)
{
    // A refresh may change the map from the timer's thread.
    cPXCriticalSectionLock lock(mLock);
    Uint32 count = 0;
    for (const auto& [key, entry] : mFiles)
    {
        if (filter && !filter->Accepts(key))
            continue;
        if (list)
            list->AddKey(key);
        ++count;
    }
    return count;
}

void cKWDBSegmentDirectoryFiles::SetGroupID(Uint32 group)
{
    mGroupID = group;
}

Uint32 cKWDBSegmentDirectoryFiles::GetGroupID()
{
    return mGroupID;
}

bool cKWDBSegmentDirectoryFiles::GetTypeTableCopy(cKWDBFileTypeTable** out)
{
    if (!out)
        return false;
    cKWDBFileTypeTable* table = cKWDBFileTypeTable::Create();
    if (!table)
        return false;
    cPXCriticalSectionLock lock(mLock);
    table->CopyFrom(mTypeTable);
    table->AddRef();
    *out = table;
    return true;
}

bool cKWDBSegmentDirectoryFiles::AddTypeRule(Uint32 type, const cIKWString& extension)
{
    cPXCriticalSectionLock lock(mLock);
    return mTypeTable.AddRule(type, extension);
}

void cKWDBSegmentDirectoryFiles::SetHexNameMode(bool prefix, bool suffix)
{
    mbHexPrefix = prefix;
    mbHexSuffix = suffix;
}

void cKWDBSegmentDirectoryFiles::SetNameHashMode(bool on)
{
    mbNameHash = on;
}

bool cKWDBSegmentDirectoryFiles::GetFileName(const cKWPersistResourceKey& key, cIKWString& out)
{
    cPXCriticalSectionLock lock(mLock);
    const auto entry = mFiles.find(key);
    if (entry == mFiles.end())
        return false;
    out.Copy(entry->second.fileName);
    return true;
}

bool cKWDBSegmentDirectoryFiles::GetFilePath(const cKWPersistResourceKey& key, cIKWString& out)
{
    cPXCriticalSectionLock lock(mLock);
    const auto entry = mFiles.find(key);
    if (entry == mFiles.end())
        return false;
    out.Copy(mPath + entry->second.fileName);
    return true;
}

bool cKWDBSegmentDirectoryFiles::MakeKeyForFile(const cIKWString& baseName,
                                                const cIKWString& extension,
                                                cKWPersistResourceKey& out)
{
    Uint32 type = 0;
    if (!mTypeTable.FindTypeForExtension(extension, type))
        return false;
    const std::string_view name(baseName.ToChar(), baseName.Strlen());
    const Uint32 length = static_cast<Uint32>(name.size());
    const Uint32 window = std::min<Uint32>(length, 2 * kHexKeyDigits);
    Uint32 group = mGroupID;
    Uint32 instance = 0;
    bool found = false;
    if (length >= kHexKeyDigits && mbHexPrefix)
    {
        Uint32 digits = 0;
        while (digits < window && _IsHexDigit(name[digits]))
            ++digits;
        if (digits >= kHexKeyDigits)
        {
            instance = _HexValue(name);
            if (digits == 2 * kHexKeyDigits)
                group = _HexValue(name.substr(kHexKeyDigits));
            found = true;
        }
    }
    if (length >= kHexKeyDigits && !found && mbHexSuffix)
    {
        Uint32 digits = 0;
        while (digits < window && _IsHexDigit(name[length - 1 - digits]))
            ++digits;
        if (digits == 2 * kHexKeyDigits)
        {
            group = _HexValue(name.substr(length - kHexKeyDigits));
            instance = _HexValue(name.substr(length - 2 * kHexKeyDigits));
            found = true;
        }
        else if (digits >= kHexKeyDigits)
        {
            instance = _HexValue(name.substr(length - kHexKeyDigits));
            found = true;
        }
    }
    if (!found && mbNameHash)
    {
        // Hashed instances have their top byte set, so they stay clear of hexadecimal names.
        instance = kHashedInstanceBits | PXStringCRC24(cPXString(baseName).c_str(), false);
        found = true;
    }
    if (!found)
        return false;
    out.Set(type, group, instance);
    return true;
}

bool cKWDBSegmentDirectoryFiles::IsRecordFile(const cIKWString& fileName)
{
    cPXString base;
    cPXString extension;
    _SplitFileName(cPXString(fileName), base, extension);
    cKWPersistResourceKey key;
    return MakeKeyForFile(base, extension, key);
}

bool cKWDBSegmentDirectoryFiles::MakeUniqueKey(Uint32 type, cKWPersistResourceKey& out)
{
    cPXCriticalSectionLock lock(mLock);
    if (!mbInitialised)
        return false;
    while (mNextInstance != 0xFFFFFFFF)
    {
        const cKWPersistResourceKey key(type, mGroupID, mNextInstance++);
        if (mFiles.find(key) == mFiles.end())
        {
            out = key;
            return true;
        }
    }
    return false;
}

Uint32 cKWDBSegmentDirectoryFiles::GetFileNames(cIKWString** names, Uint32 maximum)
{
    cPXCriticalSectionLock lock(mLock);
    if (!names)
        return static_cast<Uint32>(mFiles.size());
    Uint32 count = 0;
    for (const auto& [key, entry] : mFiles)
    {
        if (count >= maximum || !names[count])
            break;
        names[count++]->Copy(entry.fileName);
    }
    return count;
}

bool cKWDBSegmentDirectoryFiles::IsAutoRefresh()
{
    return mbAutoRefresh;
}

bool cKWDBSegmentDirectoryFiles::SetAutoRefresh(bool on, Uint32 seconds)
{
    if (!on && mbAutoRefresh)
        mTimer.Stop();
    cPXCriticalSectionLock lock(mLock);
    if (on && !mbAutoRefresh)
    {
        mbAutoRefresh = true;
        _StartTimer();
    }
    mbAutoRefresh = on;
    mRefreshSeconds = std::max(seconds, kMinRefreshSeconds);
    return true;
}

bool cKWDBSegmentDirectoryFiles::Refresh()
{
    cPXString folder;
    {
        cPXCriticalSectionLock lock(mLock);
        if (!mbInitialised)
            return false;
        folder = mPath;
    }
    std::vector<cPXString> listed;
    cPXDirectoryIterator iterator(folder);
    const bool listing = iterator.ListFiles(listed);

    cPXCriticalSectionLock lock(mLock);
    bool passed = false;
    if (listing && mbInitialised)
    {
        std::erase_if(listed, [this](const cPXString& name) { return !IsRecordFile(name); });
        if (!listed.empty() && !mFiles.empty())
        {
            std::vector<cPXString> known;
            for (const auto& [key, entry] : mFiles)
                known.push_back(entry.fileName);
            // Names compare without regard to case; a new file keeps the name it was listed by,
            // since this file system tells names apart by case.
            std::erase_if(listed,
                          [&known](const cPXString& name)
                          {
                              const cPXString lowered = _Lowered(name);
                              const auto match =
                                  std::find_if(known.begin(), known.end(),
                                               [&](const cPXString& knownName)
                                               { return _Lowered(knownName) == lowered; });
                              if (match == known.end())
                                  return false;
                              known.erase(match);
                              return true;
                          });
            for (const cPXString& gone : known)
                UpdateFile(gone, false);
            for (const cPXString& added : listed)
                UpdateFile(added, true);
            passed = !known.empty() || !listed.empty();
        }
    }
    if (mbAutoRefresh)
        _StartTimer();
    // Changes made to the folder outside the game, files edited in place among them, are
    // taken in here.
    return _Changed(passed);
}

bool cKWDBSegmentDirectoryFiles::OpenRecordForRewrite(const cKWPersistResourceKey& key,
                                                      cIKWDBRecord** out)
{
    return OpenFileRecord(key, out, kKWDBFileModeRewrite);
}

bool cKWDBSegmentDirectoryFiles::OpenFileRecord(const cKWPersistResourceKey& key,
                                                cIKWDBRecord** out, Uint32 mode)
{
    cPXCriticalSectionLock lock(mLock);
    return _OpenFileRecord(key, out, mode);
}

bool cKWDBSegmentDirectoryFiles::ScanFolder()
{
    cPXCriticalSectionLock lock(mLock);
    if (!mpIterator)
        return false;
    if (!PXDirectoryExists(mPath))
    {
        KWLogError("Error: cKWDBSegmentDirectoryFiles::ScanFolder : the folder does not exist "
                   "(%s)\n",
                   mPath.c_str());
        return false;
    }
    std::vector<cPXString> names;
    if (!mpIterator->ListFiles(names) && !PXFileHasAccess(mPath, kPXAccessRead))
    {
        KWLogError("Error: cKWDBSegmentDirectoryFiles::ScanFolder : the folder cannot be read "
                   "(%s)\n",
                   mPath.c_str());
        return false;
    }
    for (const cPXString& name : names)
        _AddFile(name, true);
    return _Changed(true);
}

bool cKWDBSegmentDirectoryFiles::UpdateFile(const cIKWString& fileName, bool add)
{
    cPXCriticalSectionLock lock(mLock);
    const cPXString name(fileName);
    if (add)
    {
        _AddFile(name, false);
        return _Changed(false);
    }
    const cPXString lowered = _Lowered(name);
    for (auto entry = mFiles.begin(); entry != mFiles.end(); ++entry)
    {
        if (entry->second.openRecords.empty() && _Lowered(entry->second.fileName) == lowered)
        {
            mFiles.erase(entry);
            return _Changed(true);
        }
    }
    return false;
}

bool cKWDBSegmentDirectoryFiles::MakeFileNameForKey(const cKWPersistResourceKey& key,
                                                    cIKWString& name, cIKWString& extension)
{
    cPXString ruleExtension;
    // A rule's extension that names another folder would let a write leave this one.
    if (!mTypeTable.FindExtensionForType(key, ruleExtension) || _HasSeparator(ruleExtension))
        return false;
    cPXString text;
    text.Sprintf("%08x", key.instance);
    if (key.group != mGroupID)
        text.AppendSprintf("%08x", key.group);
    name.Copy(text);
    extension.Copy(ruleExtension);
    return true;
}

bool cKWDBSegmentDirectoryFiles::_DoesRecordExist(const cKWPersistResourceKey& key)
{
    return mFiles.find(key) != mFiles.end();
}

Sint32 cKWDBSegmentDirectoryFiles::_GetRecordSize(const cKWPersistResourceKey& key)
{
    const auto entry = mFiles.find(key);
    if (!mbInitialised || entry == mFiles.end())
        return -1;
    for (cKWDBFileRecord* record : entry->second.openRecords)
    {
        if (record->GetFileMode() != kKWDBFileModeRead)
            return static_cast<Sint32>(record->GetSize());
    }
    return PXFindFile(mPath + entry->second.fileName);
}

bool cKWDBSegmentDirectoryFiles::_OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out,
                                             Uint32 mode)
{
    if (mode & kKWDBRecordModeWrite)
        return _OpenFileRecord(key, out, kKWDBFileModeRewrite);
    if (mode & kKWDBRecordModeRead)
        return _OpenFileRecord(key, out, kKWDBFileModeRead);
    return false;
}

bool cKWDBSegmentDirectoryFiles::_CreateNewRecord(const cKWPersistResourceKey& key,
                                                  cIKWDBRecord** out)
{
    return _OpenFileRecord(key, out, kKWDBFileModeCreate);
}

bool cKWDBSegmentDirectoryFiles::_CloseRecord(cIKWDBRecord& record)
{
    return _EndRecord(record, true);
}

bool cKWDBSegmentDirectoryFiles::_AbortRecord(cIKWDBRecord& record)
{
    return _EndRecord(record, false);
}

bool cKWDBSegmentDirectoryFiles::_DeleteRecord(const cKWPersistResourceKey& key)
{
    const auto entry = mFiles.find(key);
    if (!mbInitialised || entry == mFiles.end() || !entry->second.openRecords.empty())
        return false;
    const cPXString path = mPath + entry->second.fileName;
    mFiles.erase(entry);
    PXDeleteFile(path);
    return true;
}

Sint32 cKWDBSegmentDirectoryFiles::_ReadRecord(const cKWPersistResourceKey& key, void* buffer,
                                               Uint32& size)
{
    const auto entry = mFiles.find(key);
    const Uint32 asked = size;
    size = 0;
    if (!mbInitialised || entry == mFiles.end())
        return -1;
    const auto& open = entry->second.openRecords;
    if (!open.empty() && open.front()->GetFileMode() != kKWDBFileModeRead)
        return -1;
    const cPXString path = mPath + entry->second.fileName;
    if (!buffer)
        return PXFindFile(path);
    cPXFile file;
    if (!file.Open(path, kPXFileAccessRead))
        return -1;
    const Uint32 count = std::min(asked, file.GetSize());
    if (!file.ReadExact(buffer, count))
        return -1;
    size = count;
    return static_cast<Sint32>(count);
}

void cKWDBSegmentDirectoryFiles::_OnDefinition(const cIKWString& group, const cIKWString& rules,
                                               void* context)
{
    auto* segment = static_cast<cKWDBSegmentDirectoryFiles*>(context);
    if (PXHexToUint32(group.ToChar()) == segment->mGroupID)
        segment->_ApplyRules(cPXString(rules));
}

void cKWDBSegmentDirectoryFiles::_OnRefreshTimer(void* context)
{
    static_cast<cKWDBSegmentDirectoryFiles*>(context)->Refresh();
}

bool cKWDBSegmentDirectoryFiles::_ReadDefinitions()
{
    const cKWLocationRegistryPtr registry;
    return !registry ||
           registry->ForEachLocation(cPXString(kDefinitionScheme), _OnDefinition, this);
}

void cKWDBSegmentDirectoryFiles::_ApplyRules(const cPXString& rules)
{
    cPXString remaining(rules);
    while (!remaining.IsEmpty())
    {
        cPXString item;
        const Sint32 comma = remaining.Find(',');
        if (comma < 0)
        {
            item = remaining;
            remaining.Clear();
        }
        else
        {
            item = remaining.Left(static_cast<Uint32>(comma));
            remaining = remaining.Mid(static_cast<Uint32>(comma) + 1);
        }
        item.Trim();
        if (item.IsEmpty())
            return;
        item.MakeLower();
        cPXString typeText;
        cPXString extension = item;
        const Sint32 colon = item.Find(':');
        if (colon >= 0)
        {
            typeText = item.Left(static_cast<Uint32>(colon));
            extension = item.Mid(static_cast<Uint32>(colon) + 1);
        }
        const Sint32 option = extension.Find(kNameHashOption);
        if (option >= 0)
        {
            mbNameHash = true;
            extension.Truncate(static_cast<Uint32>(option));
        }
        mTypeTable.AddRule(PXHexToUint32(typeText.c_str()), extension);
    }
}

void cKWDBSegmentDirectoryFiles::_ReplacePlaceholders(cPXString& path) const
{
    const Sint32 data = path.Find(kDataDirectoryPlaceholder.data());
    if (data >= 0)
    {
        const cKWSysServicePtr<cIKWFileSystemService> files(kKWFileSystemServiceID,
                                                            kKWFileSystemServiceIID);
        cPXString folder;
        if (files && files->GetDataDirectory(folder))
            path = folder + path.Mid(static_cast<Uint32>(data) + kDataDirectoryPlaceholder.size());
    }
    const Sint32 language = path.Find(kLanguagePlaceholder.data());
    if (language >= 0)
    {
        cIKWLanguageManager* manager = KWGetCachedLanguageManager();
        cPXString name;
        if (manager && manager->GetLanguageName(name, 0))
            path = path.Left(static_cast<Uint32>(language)) + name +
                   path.Mid(static_cast<Uint32>(language) + kLanguagePlaceholder.size());
    }
}

bool cKWDBSegmentDirectoryFiles::_OpenFileRecord(const cKWPersistResourceKey& key,
                                                 cIKWDBRecord** out, Uint32 mode)
{
    if (!mbInitialised || !out || mode < kKWDBFileModeRead || mode > kKWDBFileModeCreate)
        return false;
    auto entry = mFiles.find(key);
    if (entry != mFiles.end())
    {
        // Readers share a file; a writer has it alone. A key that has a file is not created.
        const auto& open = entry->second.openRecords;
        if (mode == kKWDBFileModeCreate ||
            (!open.empty() &&
             (mode != kKWDBFileModeRead || open.front()->GetFileMode() != kKWDBFileModeRead)))
            return false;
    }
    else if (mode != kKWDBFileModeCreate)
    {
        return false;
    }

    cPXString fileName;
    if (mode == kKWDBFileModeCreate)
    {
        cPXString base;
        cPXString extension;
        if (!MakeFileNameForKey(key, base, extension))
            return false;
        fileName = base + "." + extension;
    }
    else
    {
        fileName = entry->second.fileName;
    }

    cKWRefPtr<cKWDBFileRecord> record = new (std::nothrow) cKWDBFileRecord(this);
    if (!record || !record->Open(key, mPath + fileName, mode))
        return false;
    if (entry == mFiles.end())
        entry = mFiles.emplace(key, sFileEntry{fileName, {}}).first;
    entry->second.openRecords.push_back(record);
    record->AddRef();
    void* handedOut = nullptr;
    if (!record->QueryInterface(kKWDBRecordIID, &handedOut))
    {
        entry->second.openRecords.pop_back();
        record->AbortFile();
        record->Release();
        return false;
    }
    *out = static_cast<cIKWDBRecord*>(handedOut);
    return true;
}

bool cKWDBSegmentDirectoryFiles::_EndRecord(cIKWDBRecord& record, bool keep)
{
    cKWPersistResourceKey key;
    record.GetKey(key);
    const auto entry = mFiles.find(key);
    if (entry == mFiles.end())
        return false;
    auto& open = entry->second.openRecords;
    const auto found = std::find_if(open.begin(), open.end(),
                                    [&record](cKWDBFileRecord* item)
                                    { return static_cast<cIKWDBRecord*>(item) == &record; });
    if (found == open.end())
        return false;
    cKWDBFileRecord* fileRecord = *found;
    open.erase(found);
    // A close whose bytes did not reach the file is a failure; an abort always ends the record.
    const bool closed = keep ? fileRecord->CloseFile() : (fileRecord->AbortFile(), true);
    fileRecord->Release();
    return closed;
}

bool cKWDBSegmentDirectoryFiles::_AddFile(const cPXString& fileName, bool logSkipped)
{
    cPXString base;
    cPXString extension;
    _SplitFileName(fileName, base, extension);
    cKWPersistResourceKey key;
    if (!MakeKeyForFile(base, extension, key))
    {
        Uint32 type = 0;
        if (logSkipped && mTypeTable.FindTypeForExtension(extension, type))
            KWLogWarning("Warning: cKWDBSegmentDirectoryFiles::ScanFolder : the file name gives "
                         "no resource key (%s%s)\n",
                         mPath.c_str(), fileName.c_str());
        return false;
    }
    if (mFiles.find(key) != mFiles.end())
    {
        if (logSkipped)
            KWLogWarning("Warning: cKWDBSegmentDirectoryFiles::ScanFolder : another file has "
                         "the same resource key (%s%s)\n",
                         mPath.c_str(), fileName.c_str());
        return false;
    }
    mFiles.emplace(key, sFileEntry{fileName, {}});
    return true;
}

void cKWDBSegmentDirectoryFiles::_StartTimer()
{
    if (!mbInitialised || mTimer.IsRunning())
        return;
    // A random delay keeps the folders of several segments from being listed all at once.
    const Uint32 seconds = mRandom.Range(mRefreshSeconds, 2 * mRefreshSeconds);
    mTimer.SetCallback(_OnRefreshTimer, this);
    mTimer.StartOnce(seconds * 1000, static_cast<cIKWDBSegment*>(this));
}

void cKWDBSegmentDirectoryFiles::_CloseAllRecords()
{
    for (auto& [key, entry] : mFiles)
    {
        for (cKWDBFileRecord* record : entry.openRecords)
        {
            record->CloseFile();
            record->Release();
        }
        entry.openRecords.clear();
    }
}
