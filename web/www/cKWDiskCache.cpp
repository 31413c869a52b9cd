#include "web/www/cKWDiskCache.h"

#include "util/PXClock.h"
#include "util/PXFileSystem.h"
#include "util/PXMemory.h"
#include "util/PXPath.h"
#include "util/cPXDirectoryIterator.h"
#include "util/cPXFile.h"
#include "util/cPXIniFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace
{

constexpr Uint32 kNameTries = 10000;
constexpr Uint32 kSweepEvery = 40;
constexpr Uint32 kLargestIndexedSize = 4000000;
const char* const kIndexSection = "Cache Entries";

// Signed decimal digits that saturate at the field's range instead of wrapping.
Sint32 _ReadSigned(const std::string& text)
{
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+'))
        ++i;
    Sint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<Sint64>(INT_MAX) + 1)
            break;
    }
    value = negative ? -value : value;
    return static_cast<Sint32>(std::clamp<Sint64>(value, INT_MIN, INT_MAX));
}

Uint32 _ReadUnsigned(const std::string& text)
{
    Uint64 value = 0;
    for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + static_cast<Uint64>(text[i] - '0');
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<Uint32>(value);
}

// Folders compared the way the file system sees them.
std::string _FolderKey(const cPXString& folder)
{
    std::string key = PXToSystemPath(folder.str());
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

} // namespace

void cKWDiskCacheData::Release()
{
    if (refCount > 1)
    {
        --refCount;
        return;
    }
    PXFree(buffer);
    delete this;
}

cPXString KWDiskCacheExtension(const cPXString& url)
{
    const Sint32 dot = url.FindLast('.');
    if (dot < 0)
        return cPXString();
    const Uint32 length = url.size() - static_cast<Uint32>(dot);
    if (length < 2 || length > 8)
        return cPXString();
    cPXString ext;
    for (Uint32 i = static_cast<Uint32>(dot); i < url.size(); ++i)
    {
        const char c = url[i];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.')
            ext.Append(c);
    }
    return ext;
}

bool KWIsBareFileName(const cPXString& name)
{
    if (name.IsEmpty() || name.IsEqual(".") || name.IsEqual(".."))
        return false;
    return name.Find('/') < 0 && name.Find('\\') < 0;
}

std::size_t cKWDiskCache::sURLHash::operator()(const std::string& url) const
{
    Uint32 hash = 0;
    for (char c : url)
        hash = (hash * 2) ^ static_cast<Uint32>(static_cast<Sint32>(static_cast<signed char>(c)));
    return hash;
}

cKWDiskCache::~cKWDiskCache()
{
    Shutdown();
    for (auto& [url, entry] : mEntries)
        if (entry.data != nullptr)
            entry.data->Release();
}

Uint32 cKWDiskCache::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWDiskCache::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cKWDiskCache::GetDirectory(cPXString& out) const
{
    out = mFolder;
    return true;
}

bool cKWDiskCache::SetDirectory(const cPXString& path)
{
    if (path.IsEmpty())
        return false;
    mFolder = path;
    if (!PXIsPathSeparator(mFolder[mFolder.size() - 1]))
        mFolder.Append('/');
    return PXDirectoryExists(mFolder) || PXCreateDirectoryTree(mFolder);
}

bool cKWDiskCache::SetIndexName(const cPXString& name)
{
    mIndexName = name;
    return true;
}

bool cKWDiskCache::RenameIndex(const cPXString& name)
{
    const cPXString path = mFolder + mIndexName;
    if (PXFileExists(path))
        PXDeleteFile(path);
    mIndexName = name;
    return true;
}

bool cKWDiskCache::SetItemSizeLimit(Uint32 limit)
{
    mItemSizeLimit = limit;
    return true;
}

bool cKWDiskCache::SetSizeLimit(Uint32 limit)
{
    mSizeLimit = limit;
    return true;
}

bool cKWDiskCache::SetDefaultLifetime(Sint32 seconds)
{
    mDefaultLifetime = seconds;
    return true;
}

Sint32 cKWDiskCache::Now() const
{
    return static_cast<Sint32>(
        std::clamp<Sint64>(PXGetClockSource().GetCalendarSeconds(), INT_MIN, INT_MAX));
}

void cKWDiskCache::_Purge(tEntries::iterator entry)
{
    if (entry->second.data != nullptr)
        entry->second.data->Release();
    _DeleteFile(entry->second.fileName);
    mEntries.erase(entry);
}

void cKWDiskCache::_DeleteFile(const cPXString& name)
{
    // Names come from the index too: only a bare name is deleted, never a path beside the folder.
    if (!KWIsBareFileName(name))
        return;
    // A held file goes at its last release.
    if (mHeld.find(name.str()) == mHeld.end())
        PXDeleteFile(mFolder + name);
}

bool cKWDiskCache::_HeldName(const cPXString& path, cPXString& name) const
{
    cPXString directory;
    PXGetPathDirectory(path, directory);
    return !mFolder.IsEmpty() && _FolderKey(directory) == _FolderKey(mFolder) &&
           PXGetPathFileName(path, name, true) && KWIsBareFileName(name);
}

bool cKWDiskCache::HoldFile(const cPXString& path)
{
    cPXString name;
    if (!_HeldName(path, name))
        return false;
    ++mHeld[name.str()];
    return true;
}

void cKWDiskCache::ReleaseFile(const cPXString& path)
{
    cPXString name;
    if (!_HeldName(path, name))
        return;
    const auto held = mHeld.find(name.str());
    if (held == mHeld.end() || --held->second != 0)
        return;
    mHeld.erase(held);
    // A file no entry names is no one's once its readers have it: a response the cache did
    // not keep, or an entry that went while the file was held.
    const bool named =
        std::any_of(mEntries.begin(), mEntries.end(),
                    [&](const auto& entry) { return entry.second.fileName == name; });
    if (!named)
        PXDeleteFile(mFolder + name);
}

bool cKWDiskCache::_Check(const cPXString& url, tEntries::iterator& found)
{
    found = mEntries.find(url.str());
    if (found == mEntries.end())
        return false;
    if (Now() >= found->second.expiry)
    {
        _Purge(found);
        found = mEntries.end();
        return false;
    }
    return true;
}

void cKWDiskCache::_CountOperation()
{
    if (++mOperationsSinceSweep > kSweepEvery)
        _Sweep();
}

void cKWDiskCache::_Sweep()
{
    mOperationsSinceSweep = 0;
    const Uint32 now = static_cast<Uint32>(Now());
    for (auto it = mEntries.begin(); it != mEntries.end();)
    {
        auto next = std::next(it);
        if (static_cast<Uint32>(it->second.expiry) <= now)
            _Purge(it);
        it = next;
    }
}

bool cKWDiskCache::IsCached(const cPXString& url)
{
    tEntries::iterator found;
    return _Check(url, found);
}

bool cKWDiskCache::HasData(const cPXString& url)
{
    tEntries::iterator found;
    return _Check(url, found) && found->second.data != nullptr;
}

bool cKWDiskCache::HasFile(const cPXString& url)
{
    tEntries::iterator found;
    return _Check(url, found) && !found->second.fileName.IsEmpty();
}

bool cKWDiskCache::_WriteFile(cKWDiskCacheEntry& entry, const Uint8* data, Uint32 size)
{
    cPXFile file(mFolder + entry.fileName);
    if (!file.Open(kPXFileAccessWrite, kPXFileOpenAlways, kPXFileShareRead))
        return false;
    const bool written = file.WriteExact(data, size);
    return file.Close() && written;
}

Uint32 cKWDiskCache::_FileSize(const cKWDiskCacheEntry& entry) const
{
    if (!KWIsBareFileName(entry.fileName))
        return 0;
    cPXFile file(mFolder + entry.fileName);
    if (!file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return 0;
    return file.GetSize();
}

void cKWDiskCache::_GiveFile(cKWDiskCacheEntry& entry, const cPXString& url)
{
    if (entry.data == nullptr || !entry.fileName.IsEmpty())
        return;
    cPXString name;
    if (!MakeFileName(url, name))
        return;
    entry.fileName = name;
    if (!_WriteFile(entry, entry.data->buffer, entry.data->size))
    {
        PXDeleteFile(mFolder + entry.fileName);
        entry.fileName.Clear();
    }
}

bool cKWDiskCache::GetData(const cPXString& url, cKWDiskCacheData** out)
{
    _CountOperation();
    tEntries::iterator found;
    if (!_Check(url, found))
        return false;
    cKWDiskCacheEntry& entry = found->second;
    if (out != nullptr)
    {
        if (entry.data == nullptr)
        {
            bool read = false;
            cPXFile file(mFolder + entry.fileName);
            if (KWIsBareFileName(entry.fileName) &&
                file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
            {
                const Uint32 size = file.GetSize();
                if (size != 0)
                {
                    auto* block = new cKWDiskCacheData;
                    block->buffer = static_cast<Uint8*>(PXAlloc(size));
                    block->size = size;
                    entry.data = block;
                    entry.size = size;
                    read = block->buffer != nullptr && file.ReadExact(block->buffer, size);
                }
            }
            if (!read)
            {
                _Purge(found);
                return false;
            }
        }
        entry.data->AddRef();
        *out = entry.data;
    }
    entry.lastAccess = Now();
    return true;
}

bool cKWDiskCache::GetFilePath(const cPXString& url, cPXString* out)
{
    _CountOperation();
    tEntries::iterator found;
    if (!_Check(url, found))
        return false;
    cKWDiskCacheEntry& entry = found->second;
    if (out != nullptr)
    {
        _GiveFile(entry, url);
        *out = mFolder + entry.fileName;
    }
    entry.lastAccess = Now();
    return !entry.fileName.IsEmpty();
}

bool cKWDiskCache::GetEntry(const cPXString& url, cKWDiskCacheEntry** out)
{
    const auto found = mEntries.find(url.str());
    if (found == mEntries.end())
        return false;
    if (out != nullptr)
        *out = &found->second;
    return true;
}

bool cKWDiskCache::CopyEntry(const cPXString& url, cKWDiskCacheEntry& out)
{
    const auto found = mEntries.find(url.str());
    if (found == mEntries.end())
        return false;
    out = found->second;
    return true;
}

bool cKWDiskCache::EnsureFile(const cPXString& url)
{
    cPXString scratch;
    return GetFilePath(url, &scratch);
}

Uint32 cKWDiskCache::GetSize(const cPXString& url)
{
    const auto found = mEntries.find(url.str());
    return found == mEntries.end() ? 0 : found->second.size;
}

Uint32 cKWDiskCache::GetCreationTime(const cPXString& url)
{
    const auto found = mEntries.find(url.str());
    return found == mEntries.end() ? 0 : static_cast<Uint32>(found->second.created);
}

Sint32 cKWDiskCache::_Expiry(Sint32 lifetime, Sint32 now) const
{
    if (lifetime < 0)
        return kKWDiskCacheNever;
    // A lifetime that would pass the largest time never expires instead of wrapping.
    return static_cast<Sint32>(
        std::min<Sint64>(static_cast<Sint64>(now) + lifetime, kKWDiskCacheNever));
}

bool cKWDiskCache::AddData(const cPXString& url, void* data, Uint32 size, bool copy, Uint8 flag,
                           Sint32 lifetime)
{
    if (url.IsEmpty())
        return false;
    _CountOperation();
    const auto existing = mEntries.find(url.str());
    if (existing != mEntries.end())
        _Purge(existing);
    if (data == nullptr || size == 0)
        return false;

    auto* block = new cKWDiskCacheData;
    if (copy)
    {
        block->buffer = static_cast<Uint8*>(PXAlloc(size));
        if (block->buffer == nullptr)
        {
            delete block;
            return false;
        }
        std::memcpy(block->buffer, data, size);
    }
    else
        block->buffer = static_cast<Uint8*>(data);
    block->size = size;

    cKWDiskCacheEntry entry;
    entry.data = block;
    entry.size = size;
    entry.flag = flag;
    entry.lifetime = lifetime == kKWDiskCacheDefaultLifetime ? mDefaultLifetime : lifetime;
    entry.created = entry.lastAccess = Now();
    entry.expiry = _Expiry(entry.lifetime, entry.created);
    mEntries.emplace(url.str(), entry);
    return true;
}

bool cKWDiskCache::AddFile(const cPXString& url, const cPXString& path, bool copy, Uint8 flag,
                           Sint32 lifetime)
{
    if (url.IsEmpty())
        return false;
    _CountOperation();
    cKWDiskCacheEntry entry;
    PXGetPathFileName(path, entry.fileName, true);
    cPXString directory;
    PXGetPathDirectory(path, directory);
    if (!copy && _FolderKey(directory) != _FolderKey(mFolder))
        copy = true;
    const auto existing = mEntries.find(url.str());
    if (existing != mEntries.end())
    {
        // The entry's own file added again stays.
        if (!copy && existing->second.fileName == entry.fileName)
            existing->second.fileName.Clear();
        _Purge(existing);
    }

    entry.flag = flag;
    entry.lifetime = lifetime == kKWDiskCacheDefaultLifetime ? mDefaultLifetime : lifetime;
    entry.created = entry.lastAccess = Now();
    entry.expiry = _Expiry(entry.lifetime, entry.created);
    if (copy)
    {
        cPXString name;
        if (!MakeFileName(url, name))
            return false;
        entry.fileName = name;
        if (!PXCopyFile(path, mFolder + name, true))
        {
            PXDeleteFile(mFolder + name);
            return false;
        }
    }
    const Uint32 size = _FileSize(entry);
    if (size == 0 || size == 0xFFFFFFFFu)
        return false;
    entry.size = size;
    mEntries.emplace(url.str(), entry);
    return true;
}

bool cKWDiskCache::Remove(const cPXString& url)
{
    _CountOperation();
    const auto found = mEntries.find(url.str());
    if (found != mEntries.end())
        _Purge(found);
    return true;
}

bool cKWDiskCache::_FindFreeName(const cPXString& url, const cPXString& folder, cPXString& name)
{
    cPXString ext = KWDiskCacheExtension(url);
    ext.Append(".cache");
    Sint64 n = Now();
    for (Uint32 i = 0; i < kNameTries; ++i, --n)
    {
        cPXString candidate;
        candidate.Sprintf("%lld%s", static_cast<long long>(n), ext.c_str());
        cPXFile file(folder + candidate);
        if (file.Open(kPXFileAccessWrite, kPXFileCreateNew, 0))
        {
            file.Close();
            name = candidate;
            return true;
        }
    }
    return false;
}

bool cKWDiskCache::MakeFileName(const cPXString& url, cIKWString& outName)
{
    cPXString name;
    if (!_FindFreeName(url, mFolder, name))
        return false;
    outName.Assign(name);
    return true;
}

bool cKWDiskCache::CreateFile(const cPXString& url, cPXFile& file, const cPXString* folder)
{
    const cPXString& where = folder != nullptr ? *folder : mFolder;
    cPXString name;
    if (!_FindFreeName(url, where, name))
        return false;
    file.SetPath(where + name);
    return true;
}

bool cKWDiskCache::Init()
{
    if (mbInitialised)
        return true;
    if (mFolder.IsEmpty())
    {
        cPXString temp;
        PXGetTempFolder(temp);
        if (!temp.IsEmpty() && !PXIsPathSeparator(temp[temp.size() - 1]))
            temp.Append('/');
        temp.Append("Kelvor Network Cache/");
        mFolder = temp;
    }
    if (!PXDirectoryExists(mFolder))
        PXCreateDirectoryTree(mFolder);
    _ReadIndex();
    _RemoveOrphanFiles();
    mbInitialised = true;
    return true;
}

bool cKWDiskCache::Shutdown()
{
    if (!mbInitialised)
        return true;
    _WriteIndex();
    for (auto& [url, entry] : mEntries)
        if (entry.data != nullptr)
            entry.data->Release();
    mEntries.clear();
    mbInitialised = false;
    return true;
}

void cKWDiskCache::_ReadIndex()
{
    std::vector<std::string> lines;
    {
        cPXIniFile ini(mFolder + mIndexName);
        ini.ForEachEntry(
            kIndexSection,
            [](const cPXString&, const cPXString& value, void* context) {
                static_cast<std::vector<std::string>*>(context)->push_back(value.str());
            },
            &lines);
    }
    for (const std::string& line : lines)
    {
        // Seven fields from the right: the URL before them may hold commas, a file name not.
        std::size_t commas[7];
        std::size_t end = line.size();
        bool complete = true;
        for (int i = 6; i >= 0; --i)
        {
            const std::size_t comma = end == 0 ? std::string::npos : line.rfind(',', end - 1);
            if (comma == std::string::npos)
            {
                complete = false;
                break;
            }
            commas[i] = comma;
            end = comma;
        }
        if (!complete)
            continue;
        auto field = [&](int i) {
            const std::size_t from = commas[i] + 1;
            const std::size_t to = i < 6 ? commas[i + 1] : line.size();
            return line.substr(from, to - from);
        };
        const std::string url = line.substr(0, commas[0]);
        cKWDiskCacheEntry entry;
        entry.fileName = field(0);
        // A name that is no bare name would reach outside the folder when the entry goes.
        if (!KWIsBareFileName(entry.fileName))
            continue;
        entry.size = _ReadUnsigned(field(1));
        entry.flag = _ReadUnsigned(field(2));
        entry.lifetime = static_cast<Sint32>(_ReadUnsigned(field(3)));
        entry.created = _ReadSigned(field(4));
        entry.lastAccess = _ReadSigned(field(5));
        entry.expiry = _ReadSigned(field(6));
        const cPXString path = mFolder + entry.fileName;
        if (entry.size > kLargestIndexedSize)
        {
            PXDeleteFile(path);
            continue;
        }
        const Uint32 now = static_cast<Uint32>(Now());
        entry.created = static_cast<Sint32>(std::min(static_cast<Uint32>(entry.created), now));
        entry.lastAccess = static_cast<Sint32>(std::min(static_cast<Uint32>(entry.lastAccess), now));
        if (static_cast<Uint32>(entry.expiry) <= now)
        {
            PXDeleteFile(path);
            continue;
        }
        if (!PXFileExists(path) || PXDirectoryExists(path))
            continue;
        const auto existing = mEntries.find(url);
        if (existing != mEntries.end())
            existing->second = entry;
        else
            mEntries.emplace(url, entry);
    }
}

void cKWDiskCache::_RemoveOrphanFiles()
{
    cPXDirectoryIterator files(mFolder, "*.cache");
    std::vector<cPXString> names;
    files.ListFiles(names);
    for (const cPXString& name : names)
    {
        const bool named = std::any_of(mEntries.begin(), mEntries.end(), [&](const auto& entry) {
            return entry.second.fileName == name;
        });
        if (!named && KWIsBareFileName(name))
            PXDeleteFile(mFolder + name);
    }
}

void cKWDiskCache::_WriteIndex()
{
    const cPXString path = mFolder + mIndexName;
    if (PXFileExists(path))
        PXDeleteFile(path);
    cPXIniFile ini(path);
    Uint32 counter = 0;
    for (auto& [url, entry] : mEntries)
    {
        _GiveFile(entry, cPXString(url));
        if (entry.fileName.IsEmpty())
            continue;
        cPXString key;
        key.Sprintf("CacheEntry%05u", counter);
        cPXString value;
        value.Sprintf("%s,%s,%u,%u,%u,%d,%d,%d", url.c_str(), entry.fileName.c_str(), entry.size,
                      entry.flag, static_cast<Uint32>(entry.lifetime), entry.created,
                      entry.lastAccess, entry.expiry);
        if (ini.SetValue(kIndexSection, key, value))
            ++counter;
    }
    ini.Save();
}
