#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <string>
#include <unordered_map>

class cPXFile;

// A document held in memory, shared by the cache entry and every caller of GetData. The last
// Release frees the buffer (a PXAlloc block) and the block.
struct cKWDiskCacheData
{
    Uint8* buffer = nullptr;
    Uint32 size = 0;
    Uint32 refCount = 1;

    void AddRef() { ++refCount; }
    void Release();
};

struct cKWDiskCacheEntry
{
    // The entry's file inside the cache folder, a bare name; empty when it has none.
    cPXString fileName;
    cKWDiskCacheData* data = nullptr;
    Uint32 size = 0;
    Uint32 flag = 0;
    Sint32 lifetime = 0;
    Sint32 created = 0;
    Sint32 lastAccess = 0;
    Sint32 expiry = 0;
};

// Lifetimes given to the add operations: the cache's default, and never expiring.
constexpr Sint32 kKWDiskCacheDefaultLifetime = -1;
constexpr Sint32 kKWDiskCacheNoExpiry = -2;
constexpr Sint32 kKWDiskCacheNever = 0x7fffffff;

// Fetched documents by URL, in memory, in a file of the cache folder, or both. Entries with a
// file survive the program through an index file; expired entries go when looked up and in a
// sweep every 41 counted operations. The cache has no lock: its owner serialises the calls.
class cKWDiskCache
{
public:
    cKWDiskCache() = default;
    virtual ~cKWDiskCache();
    cKWDiskCache(const cKWDiskCache&) = delete;
    cKWDiskCache& operator=(const cKWDiskCache&) = delete;

    virtual bool Init();
    virtual bool Shutdown();
    virtual Uint32 AddRef();
    virtual Uint32 Release();
    virtual bool GetDirectory(cPXString& out) const;
    virtual bool SetDirectory(const cPXString& path);
    virtual bool SetIndexName(const cPXString& name);
    virtual bool RenameIndex(const cPXString& name);
    virtual bool SetItemSizeLimit(Uint32 limit);
    virtual bool SetSizeLimit(Uint32 limit);
    virtual bool SetDefaultLifetime(Sint32 seconds);
    virtual bool IsCached(const cPXString& url);
    virtual bool HasData(const cPXString& url);
    virtual bool HasFile(const cPXString& url);
    // The caller gets one reference on the data and releases it.
    virtual bool GetData(const cPXString& url, cKWDiskCacheData** out);
    virtual bool GetFilePath(const cPXString& url, cPXString* out);
    virtual bool GetEntry(const cPXString& url, cKWDiskCacheEntry** out);
    virtual bool CopyEntry(const cPXString& url, cKWDiskCacheEntry& out);
    virtual bool EnsureFile(const cPXString& url);
    virtual Uint32 GetSize(const cPXString& url);
    virtual Uint32 GetCreationTime(const cPXString& url);
    virtual Sint32 Now() const;
    // Without copy the cache takes over the PXAlloc buffer and frees it later.
    virtual bool AddData(const cPXString& url, void* data, Uint32 size, bool copy, Uint8 flag,
                         Sint32 lifetime);
    virtual bool AddFile(const cPXString& url, const cPXString& path, bool copy, Uint8 flag,
                         Sint32 lifetime);
    virtual bool Remove(const cPXString& url);
    virtual bool MakeFileName(const cPXString& url, cIKWString& outName);
    virtual bool CreateFile(const cPXString& url, cPXFile& file, const cPXString* folder);

    // A file handed to a reader stays while it is held, even when its entry goes meanwhile. At
    // the last release a file that no entry names is deleted: its entry went, or the cache never
    // kept it. Paths outside the folder are not held.
    bool HoldFile(const cPXString& path);
    void ReleaseFile(const cPXString& path);

    Uint32 GetSizeLimit() const { return mSizeLimit; }
    Uint32 GetItemSizeLimit() const { return mItemSizeLimit; }

private:
    struct sURLHash
    {
        std::size_t operator()(const std::string& url) const;
    };
    using tEntries = std::unordered_map<std::string, cKWDiskCacheEntry, sURLHash>;

    void _Purge(tEntries::iterator entry);
    void _DeleteFile(const cPXString& name);
    bool _HeldName(const cPXString& path, cPXString& name) const;
    bool _Check(const cPXString& url, tEntries::iterator& found);
    void _CountOperation();
    void _Sweep();
    bool _WriteFile(cKWDiskCacheEntry& entry, const Uint8* data, Uint32 size);
    Uint32 _FileSize(const cKWDiskCacheEntry& entry) const;
    bool _FindFreeName(const cPXString& url, const cPXString& folder, cPXString& name);
    void _GiveFile(cKWDiskCacheEntry& entry, const cPXString& url);
    Sint32 _Expiry(Sint32 lifetime, Sint32 now) const;
    void _ReadIndex();
    void _RemoveOrphanFiles();
    void _WriteIndex();

    bool mbInitialised = false;
    Uint32 mRefCount = 0;
    cPXString mFolder;
    cPXString mIndexName = "FileCache.ini";
    tEntries mEntries;
    // The holds of each held file, by its bare name.
    std::unordered_map<std::string, Uint32> mHeld;
    Uint32 mSizeLimit = 3000000;
    Uint32 mItemSizeLimit = 500000;
    Sint32 mDefaultLifetime = 432000;
    Uint32 mOperationsSinceSweep = 0;
};

// The extension a cache file of the URL gets before ".cache": the URL's text from its last '.'
// when 2 to 8 characters long, keeping only letters, digits and '.'; empty otherwise.
cPXString KWDiskCacheExtension(const cPXString& url);
// Whether an index's file name names a file directly inside the folder.
bool KWIsBareFileName(const cPXString& name);
