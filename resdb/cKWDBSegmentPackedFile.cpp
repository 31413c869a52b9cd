/*
 * Keeps many keyed records in one file, which holds a header, the records' bytes, an index table
 * and a table of free ranges. Opening loads these tables into maps, and lookups then use the maps
 * alone. Storing a record takes space, writes the bytes and changes the maps; the header on disk
 * refers to the old tables until _FlushState writes new ones and then the header. Space the old
 * header may still refer to is therefore not reused before that. Offsets in the maps count from
 * mBaseOffset. Methods with a leading underscore take no lock themselves.
 */
#include "resdb/cKWDBSegmentPackedFile.h"

#include "framework/KWLog.h"
#include "resdb/KWSpareRooms.h"
#include "resdb/cIKWPersistResourceKeyFilter.h"
#include "resdb/cKWDBPackedFileRecord.h"
#include "resdb/cKWDBPackedMemoryRecord.h"
#include "resdb/cKWDBPackedReadWriteRecord.h"
#include "resdb/cKWObjectFileAdapter.h"
#include "resdb/cKWRecordCompressor.h"
#include "resdb/cKWResourceKeyList.h"
#include "util/PXClock.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cKWRefPtr.h"
#include "util/cPXDirectoryIterator.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace
{

// Compressed records whose stored form is no larger than this are read through mScratch, which is
// kept between calls; a larger one gets a buffer of its own.
constexpr Uint32 kScratchSize = 2048;
constexpr Uint32 kCopyBlockSize = 16384;
constexpr Uint32 kExportBlockSize = 1024;
// Positions in the file are 32 bits wide, so sums of offsets and sizes are made in 64 bits and
// compared with this before they are narrowed.
constexpr Uint32 kMaxOffset = 0xFFFFFFFF;
// The directory of compressed records is itself stored as a record under this key, so it has an
// index entry and takes space like the others. GetResourceKeyList leaves its type out, which also
// keeps CopyRecords from copying it: the target writes a directory of its own.
const cKWPersistResourceKey kDirectoryKey(kKWDBPFDirectoryType, kKWDBPFDirectoryGroup,
                                          kKWDBPFDirectoryInstance);
// Used both to name the temporary copy in _DoCompact and to find leftovers in
// _RemoveInterruptedCompactions. The two must agree, or leftovers stay beside the file.
constexpr const char* kCompactionPrefix = "TempDBSegmentPackedFile_";

Uint32 _Now()
{
    return static_cast<Uint32>(PXGetClockSource().GetCalendarSeconds());
}

// Record sizes come from the file or from the caller, so running out of memory is reported as an
// ordinary failure of the operation and not thrown through it.
bool _Resize(std::vector<Uint8>& bytes, size_t size)
{
    try
    {
        bytes.resize(size);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

} // namespace

cKWDBSegmentPackedFile::cKWDBSegmentPackedFile() = default;

cKWDBSegmentPackedFile::~cKWDBSegmentPackedFile() = default;

// Gives 0 for a file that starts with the database magic, the position of an embedded database if
// one was asked for and found, and -1 otherwise. A file too short for the magic fails ReadExact
// and goes on to the embedded search like one with a different start.
Sint32 cKWDBSegmentPackedFile::ProbePackedFile(const cIKWString& path, bool searchEmbedded)
{
    cPXFile file{cPXString(path)};
    if (!file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return -1;
    Uint8 magic[4];
    if (file.ReadExact(magic, sizeof magic) && magic[0] == 'D' && magic[1] == 'B' &&
        magic[2] == 'P' && magic[3] == 'F')
        return 0;
    if (!searchEmbedded)
        return -1;
    const Sint64 base = KWDBPFFindEmbeddedBase(file, file.GetSize());
    // A position above 0x7FFFFFFF does not fit the signed result and counts as not found. A
    // negative answer from the search is handed on as it is.
    return base <= 0x7FFFFFFF ? static_cast<Sint32>(base) : -1;
}

// ---- cIKWUnknown

bool cKWDBSegmentPackedFile::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWDBSegmentPackedFileIID)
    {
        *out = static_cast<cIKWDBSegmentPackedFile*>(this);
        AddRef();
        return true;
    }
    return cKWDBSegment::QueryInterface(iid, out);
}

Uint32 cKWDBSegmentPackedFile::AddRef()
{
    return cKWDBSegment::AddRef();
}

Uint32 cKWDBSegmentPackedFile::Release()
{
    return cKWDBSegment::Release();
}

// Closing has to come before the base class's Destroy, while the maps and the file are still
// there: a writable segment that was never closed is flushed at this point.
void cKWDBSegmentPackedFile::Destroy()
{
    if (IsOpen())
        Close();
    if (mbInitialised)
        Shutdown();
    cKWDBSegment::Destroy();
}

// ---- Life cycle

bool cKWDBSegmentPackedFile::Init(Uint32 segmentId, const cIKWString* path, Uint32)
{
    cPXCriticalSectionLock lock(mLock);
    if (mbInitialised)
        return false;
    mbInitialised = true;
    // A null path leaves the one given earlier through SetPath in place. Open refuses as long as
    // the path is empty.
    if (path)
        mPath = *path;
    mSegmentID = segmentId;
    return true;
}

// Unlike Init, this succeeds when called again and leaves path and id alone. Temporary segments,
// as in _DoCompact and CopyRecordsFromFile, use it and then set their path.
bool cKWDBSegmentPackedFile::InitDefault()
{
    cPXCriticalSectionLock lock(mLock);
    mbInitialised = true;
    return true;
}

// The result is true even if the closing fails, so a caller that must know whether the last
// changes reached the file calls Close first and looks at its answer.
bool cKWDBSegmentPackedFile::Shutdown()
{
    cPXCriticalSectionLock lock(mLock);
    if (mbInitialised)
    {
        mbInitialised = false;
        if (mOpenMode != 0)
            Close();
        mScratch = {};
    }
    return true;
}

bool cKWDBSegmentPackedFile::Open(bool read, bool write)
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode != 0 || mPath.IsEmpty() || !mbInitialised || (!read && !write))
        return false;
    // Set before the file is opened, because _SeekFile refuses to work while the mode is 0 and
    // reading the directory goes through it. Asking for writing alone gives reading as well.
    mOpenMode = write ? kKWDBRecordModeReadWrite : kKWDBRecordModeRead;
    return _Changed(_OpenFileOrClose());
}

// A failure partway through reading leaves maps that are only half filled, so they are cleared and
// the mode goes back to 0; a later Open can then try again. _DoCompact also uses this to take up
// the file it has just replaced.
bool cKWDBSegmentPackedFile::_OpenFileOrClose()
{
    if (_OpenFile())
        return true;
    _DropState();
    mFile.Close();
    mOpenMode = 0;
    return false;
}

bool cKWDBSegmentPackedFile::IsOpen()
{
    cPXCriticalSectionLock lock(mLock);
    return mOpenMode != 0;
}

bool cKWDBSegmentPackedFile::Close()
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode == 0)
        return true;
    // Each step below runs even if an earlier one failed, as the call stands to the left of &&,
    // and one failure makes the whole result false. The loop ends because _EndRecord erases the
    // entry it is given, whether or not storing works.
    bool ok = true;
    // Read-only records are let go too, so that nothing stays registered across a reopening.
    while (!mOpenRecords.empty())
        ok = _EndRecord(*mOpenRecords.begin()->second->GetRecord(), _IsWritable()) && ok;
    // After the records, since storing them changes the index, and before _DropState, which
    // forgets whatever has not been written.
    if (_IsWritable())
        ok = _FlushState() && ok;
    _DropState();
    ok = mFile.Close() && ok;
    mOpenMode = 0;
    return _Changed(ok);
}

// Records still open for writing are not included: their bytes enter the file when they are
// closed. A segment that is closed or open for reading only has nothing to write, which counts as
// success.
bool cKWDBSegmentPackedFile::Flush()
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode == 0 || !_IsWritable())
        return true;
    return _FlushState();
}

void cKWDBSegmentPackedFile::GetPath(cIKWString& out)
{
    cPXCriticalSectionLock lock(mLock);
    out.Copy(mPath);
}

bool cKWDBSegmentPackedFile::SetPath(const cIKWString& path)
{
    cPXCriticalSectionLock lock(mLock);
    // While the file is open, mPath has to go on naming it, since compaction puts its copy in
    // place by that path.
    if (mOpenMode != 0)
        return false;
    mPath = path;
    return true;
}

Uint32 cKWDBSegmentPackedFile::GetSegmentID()
{
    cPXCriticalSectionLock lock(mLock);
    return mSegmentID;
}

void cKWDBSegmentPackedFile::SetSegmentID(const Uint32& segmentId)
{
    cPXCriticalSectionLock lock(mLock);
    mSegmentID = segmentId;
}

Uint32 cKWDBSegmentPackedFile::GetRecordCount(const cIKWPersistResourceKeyFilter* filter)
{
    cPXCriticalSectionLock lock(mLock);
    // This counts the index entries, the compression directory among them. With a filter the count
    // comes from GetResourceKeyList, which leaves the directory out.
    if (!filter)
        return static_cast<Uint32>(mIndex.size());
    return GetResourceKeyList(nullptr, filter);
}

// With a null list this only counts, which is how GetRecordCount and _DoCompact use it, and the
// sorting is skipped. The result is the number of accepted keys either way.
Uint32 cKWDBSegmentPackedFile::GetResourceKeyList(cIKWResourceKeyList* list,
                                                  const cIKWPersistResourceKeyFilter* filter)
{
    cPXCriticalSectionLock lock(mLock);
    // The keys are copied while their entries are at hand, so the list is filled from the
    // sorted copies alone.
    struct sListed
    {
        Uint32 offset;
        cKWPersistResourceKey key;
        bool operator<(const sListed& other) const
        {
            // Empty records all lie at the same offset, so the key breaks the tie and the order is
            // the same on every call.
            return offset != other.offset ? offset < other.offset : key < other.key;
        }
    };
    std::vector<sListed> keys;
    keys.reserve(mIndex.size());
    for (const auto& [key, entry] : mIndex)
        if (key.type != kKWDBPFDirectoryType && (!filter || filter->Accepts(key)))
            keys.push_back(sListed{entry.offset, key});
    if (list)
    {
        // In the order of the file, so that whoever reads every record reads it front to back.
        std::sort(keys.begin(), keys.end());
        if (auto* own = dynamic_cast<cKWResourceKeyList*>(list))
            own->Reserve(static_cast<Uint32>(keys.size()));
        for (const sListed& entry : keys)
            list->AddKey(entry.key);
    }
    return static_cast<Uint32>(keys.size());
}

// ---- Opening and reading the file

void cKWDBSegmentPackedFile::_LogError(const char* operation, const char* what) const
{
    KWLogError("Error: cKWDBSegmentPackedFile::%s : %s (%s)\n", operation, what, mPath.c_str());
}

cPXString cKWDBSegmentPackedFile::_FolderOfFile() const
{
    cPXString folder;
    PXGetPathDirectory(mPath, folder);
    // Never the system's temporary folder: a compacted copy must be renamed onto the file.
    return folder.IsEmpty() ? cPXString("./") : folder;
}

void cKWDBSegmentPackedFile::_RemoveInterruptedCompactions() const
{
    const cPXString folder = _FolderOfFile();
    std::vector<cPXString> names;
    cPXDirectoryIterator(folder, cPXString(kCompactionPrefix) + cPXString("*.tmp"))
        .ListFiles(names);
    // When _DoCompact opens its copy for writing, that copy matches the pattern too, so the
    // segment's own path is left out. Copies that another compaction still holds are spared by
    // PXDeleteFileUnlessHeld.
    for (const cPXString& name : names)
        if (folder + name != mPath)
            PXDeleteFileUnlessHeld(folder + name);
}

bool cKWDBSegmentPackedFile::_OpenFile()
{
    const Uint32 access = kPXFileAccessRead | (_IsWritable() ? kPXFileAccessWrite : 0);
    // What a compaction that was cut short left beside the file is only ever a copy.
    if (_IsWritable())
        _RemoveInterruptedCompactions();
    mFile.SetPath(mPath);
    if (!mFile.Open(access, _IsWritable() ? kPXFileOpenAlways : kPXFileOpenExisting,
                    kPXFileShareRead))
    {
        _LogError("Open", "the file cannot be opened");
        return false;
    }
    // The sizes given to SetBufferSizes are kept in the segment and applied again to each newly
    // opened file.
    mFile.SetBufferSizes(mReadBufferSize, mWriteBufferSize);
    // A file that writing has just created has length 0 and gets a header here. For reading only,
    // nothing is written, and the file goes to _ReadDatabase like the others.
    if (mFile.GetSize() == 0 && _IsWritable())
        return _StartAfresh();
    return _ReadDatabase();
}

// The file is cut to end right after the header, so the empty index and the header agree. A base
// offset set beforehand is respected: with a base of 512 the header lies at 512 and the file ends
// at 512 plus the header size.
bool cKWDBSegmentPackedFile::_StartAfresh()
{
    _DropState();
    mHeader = KWDBPFMakeHeader(mOwnerValue1, mOwnerValue2, _Now());
    if (_WriteNewHeader() && mFile.SetLength(mBaseOffset + kKWDBPFHeaderSize) && mFile.Sync())
        return true;
    _LogError("Open", "a new header cannot be written");
    return false;
}

bool cKWDBSegmentPackedFile::_WriteNewHeader()
{
    Uint8 bytes[kKWDBPFHeaderSize];
    KWDBPFEncodeHeader(mHeader, bytes);
    return mFile.SeekTo(mBaseOffset) == mBaseOffset && mFile.WriteExact(bytes, sizeof bytes);
}

// The order follows from what needs what: the header locates the tables, _TakeLayout checks the
// index against the free ranges, and the compression directory is a record that is found through
// the index. On failure the maps may be half filled; _OpenFileOrClose clears them.
bool cKWDBSegmentPackedFile::_ReadDatabase()
{
    const Uint64 fileLength = mFile.GetSize();
    // The offset from SetBaseOffset is tried first, and the file is searched only if no header can
    // be read there. Whichever works is stored in mBaseOffset, so that later offsets count from
    // it.
    Uint32 base = mBaseOffset;
    sKWDBPFHeader header;
    const char* failure = KWDBPFReadHeader(mFile, base, fileLength, header);
    if (failure)
    {
        const Sint64 embedded = KWDBPFFindEmbeddedBase(mFile, fileLength);
        if (embedded >= 0)
        {
            base = static_cast<Uint32>(embedded);
            failure = KWDBPFReadHeader(mFile, base, fileLength, header);
        }
    }
    if (failure)
    {
        // Starting a file afresh would destroy whatever it holds: a file that is not empty and
        // holds no readable database is refused for writing as well as for reading.
        _LogError("Open", failure);
        mFile.Close();
        return false;
    }
    mBaseOffset = base;
    mHeader = header;

    std::vector<sKWDBPFIndexEntry> index;
    failure = KWDBPFReadIndex(mFile, base, fileLength, header, index);
    std::vector<sKWDBPFHole> holes;
    if (!failure)
        failure = KWDBPFReadHoles(mFile, base, fileLength, header, holes);
    if (failure)
    {
        _LogError("Open", failure);
        return false;
    }
    mIndex.reserve(index.size());
    for (const sKWDBPFIndexEntry& entry : index)
    {
        const cKWPersistResourceKey key(entry.type, entry.group, entry.instance);
        // If the table names a key twice, the first entry is kept and only that one is counted.
        if (mIndex.emplace(key, sIndexEntry{entry.offset, entry.size}).second)
            _Count(key, 1);
    }
    // Needs mIndex filled, as it checks the records' ranges. Offsets in the tables count from the
    // base, so the length is given without what lies before it.
    if (!_TakeLayout(holes, fileLength - base))
    {
        _LogError("Open", "records or tables of the file overlap");
        return false;
    }

    const auto directory = mIndex.find(kDirectoryKey);
    // Without a directory no record is compressed, and the file is complete as read.
    if (directory == mIndex.end())
        return true;
    std::vector<Uint8> bytes;
    if (!_ReadStored(directory->second, bytes))
    {
        _LogError("Open", "the compression directory cannot be read");
        return false;
    }
    std::vector<sKWDBPFDirectoryEntry> entries;
    KWDBPFDecodeDirectory(bytes.data(), static_cast<Uint32>(bytes.size()), entries);
    for (const sKWDBPFDirectoryEntry& entry : entries)
    {
        const cKWPersistResourceKey key(entry.type, entry.group, entry.instance);
        // Entries for keys that have no record are ignored, and so is one for the directory
        // itself, which is always stored plain so that it can be read before this map exists.
        if (key == kDirectoryKey || mIndex.find(key) == mIndex.end())
            continue;
        // No compressed record can state a larger size.
        if (entry.uncompressedSize > cKWRecordCompressor::kMaxUncompressedSize)
        {
            _LogError("Open", "a compression directory entry is out of range");
            return false;
        }
        // Being in this map is what marks a record as compressed; the value is its size once
        // unpacked, while mIndex holds the size it takes in the file.
        mCompressedEntries[key] = entry.uncompressedSize;
    }
    return true;
}

bool cKWDBSegmentPackedFile::_TakeLayout(const std::vector<sKWDBPFHole>& holes, Uint64 length)
{
    if (!_IsWritable())
    {
        // Nothing is written in this mode, so the free ranges only serve GetFreeSpace and are not
        // checked against the records.
        for (const sKWDBPFHole& hole : holes)
            if (KWDBPFIsUsableHole(hole, length))
                mFreeRanges.emplace(hole.size, hole.offset);
        return true;
    }
    // Writing frees and reuses space, so a range that two things claim would lose one of them.
    std::vector<std::pair<Uint64, Uint64>> used;
    used.reserve(mIndex.size() + 3);
    // Ranges are kept as start and end, with the end not included, so neighbours may touch: 100 to
    // 200 followed by 200 to 300 passes the check below, since 200 is not less than 200.
    used.emplace_back(0, kKWDBPFHeaderSize);
    used.emplace_back(mHeader.indexOffset, static_cast<Uint64>(mHeader.indexOffset) +
                                               mHeader.indexEntryCount * kKWDBPFIndexEntrySize);
    used.emplace_back(mHeader.holeOffset, static_cast<Uint64>(mHeader.holeOffset) +
                                              mHeader.holeEntryCount * kKWDBPFHoleEntrySize);
    for (const auto& entry : mIndex)
        used.emplace_back(entry.second.offset,
                          static_cast<Uint64>(entry.second.offset) + entry.second.size);
    // An empty record or table claims no bytes, yet one whose offset lies inside another range
    // would look like an overlap below, so empty ranges go out first.
    std::erase_if(used, [](const auto& range) { return range.first == range.second; });
    std::sort(used.begin(), used.end());
    // In sorted order, comparing neighbours is enough: as long as no overlap has been found, the
    // range before is also the one that reaches furthest.
    for (size_t i = 1; i < used.size(); ++i)
        if (used[i].first < used[i - 1].second)
            return false;

    // A free range that overlaps anything else is not used.
    std::vector<sKWDBPFHole> sorted(holes);
    std::sort(sorted.begin(), sorted.end(),
              [](const sKWDBPFHole& a, const sKWDBPFHole& b) { return a.offset < b.offset; });
    Uint64 freeEnd = 0;
    for (const sKWDBPFHole& hole : sorted)
    {
        const Uint64 end = static_cast<Uint64>(hole.offset) + hole.size;
        // Finds the first used range that starts after the hole does. Pairing the offset with the
        // largest possible end puts a range that starts exactly there before this point, where the
        // test of the previous range rejects the hole. With 0 to 100 and 200 to 300 in use, a hole
        // from 100 to 200 is clear: the next range starts at 200 and the previous one ends at 100.
        const auto next = std::upper_bound(used.begin(), used.end(),
                                           std::pair<Uint64, Uint64>(hole.offset, ~0ull));
        const bool clear = (next == used.end() || next->first >= end) &&
                           (next == used.begin() || std::prev(next)->second <= hole.offset);
        // freeEnd is where the last accepted hole ends, so of two holes that overlap only the one
        // that comes first is taken. A rejected hole does not fail the opening; its space is just
        // not reused.
        if (!KWDBPFIsUsableHole(hole, length) || !clear || hole.offset < freeEnd)
            continue;
        mFreeRanges.emplace(hole.size, hole.offset);
        freeEnd = end;
    }
    return true;
}

// Forgets what was read from the file, including changes not yet flushed. mHeader, the open mode
// and the open records are left alone, so a caller that wants changes kept must flush first, and
// GetHeaderOwnerValues still answers after Close.
void cKWDBSegmentPackedFile::_DropState()
{
    mIndex.clear();
    mIndexNodes.Trim();
    mbIndexChanged = false;
    mTypeCounts.clear();
    mGroupCounts.clear();
    mFreeRanges.clear();
    mPendingFree.clear();
    mNewSpace.clear();
    mbFreeRangesChanged = false;
    mCompressedEntries.clear();
    mbDirectoryChanged = false;
    mpSpareBytes.reset();
    mReadAhead = sReadAhead{};
}

// The end of the file as an offset from the base, which is where _TakeSpace appends. If the size
// cannot be found, or the file ends before the base, the answer is 0.
Uint64 cKWDBSegmentPackedFile::_DatabaseLength()
{
    const Uint32 size = mFile.GetSize();
    if (size == kPXFileInvalidPosition || size < mBaseOffset)
        return 0;
    return size - mBaseOffset;
}

// ---- Records

cKWDBPackedRecord* cKWDBSegmentPackedFile::_FindOpenRecord(const cKWPersistResourceKey& key) const
{
    // Several readers can be registered under one key, and whichever is found will do: the opening
    // methods never register a read-write record beside another, so its kind tells whether the key
    // is being read or written.
    const auto it = mOpenRecords.find(key);
    return it == mOpenRecords.end() ? nullptr : it->second;
}

cKWDBPackedRecord* cKWDBSegmentPackedFile::_FindOpenRecord(const cIKWDBRecord& record) const
{
    const auto it = _FindOpenEntry(record);
    return it == mOpenRecords.end() ? nullptr : it->second;
}

cKWDBSegmentPackedFile::tOpenRecords::const_iterator
cKWDBSegmentPackedFile::_FindOpenEntry(const cIKWDBRecord& record) const
{
    cKWPersistResourceKey key;
    record.GetKey(key);
    // The key narrows the search to the readers of one record, and the address then picks the one
    // meant. A record that this segment has not opened, or has already ended, gives end().
    const auto [first, last] = mOpenRecords.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second->GetRecord() == &record)
            return it;
    return mOpenRecords.end();
}

// An empty record succeeds without touching the file, so its offset, which may be the very end of
// the file, is never read from.
bool cKWDBSegmentPackedFile::_ReadStored(const sIndexEntry& entry, std::vector<Uint8>& out)
{
    return _Resize(out, entry.size) &&
           (entry.size == 0 || _ReadFile(out.data(), entry.offset, entry.size));
}

bool cKWDBSegmentPackedFile::_Decompress(const Uint8* stored, Uint32 storedSize,
                                         Uint32 expectedSize, void* out, Uint32 capacity)
{
    // A null block would make the call allocate one of its own for an empty record.
    Uint8 none = 0;
    void* destination = out ? out : &none;
    Uint32 size = capacity;
    // The unpacked size must be the one the directory stated, or the record counts as damaged even
    // if unpacking itself went well.
    if (KWDecompressRecord(stored, storedSize, destination, size) && size == expectedSize)
        return true;
    _LogError("ReadRecord", "a compressed record is damaged");
    return false;
}

// plainSize comes from the compression directory and is compared with the size the stored bytes
// state for themselves. Only if both agree is the output allocated and unpacked.
bool cKWDBSegmentPackedFile::_ReadCompressed(const sIndexEntry& entry, Uint32 plainSize,
                                             std::vector<Uint8>& out)
{
    std::vector<Uint8> large;
    const Uint8* stored = nullptr;
    if (entry.size <= kScratchSize)
    {
        // The one scratch block serves every small read, so its bytes hold only until the next
        // one. They are unpacked before this method returns, under the caller's lock.
        mScratch.resize(kScratchSize);
        if (entry.size && !_ReadFile(mScratch.data(), entry.offset, entry.size))
            return false;
        stored = mScratch.data();
    }
    else
    {
        if (!_ReadStored(entry, large))
            return false;
        stored = large.data();
    }
    // The plain block is allocated only for a size that the stored bytes can produce.
    Uint32 stated = 0;
    if (!KWGetDecompressedSize(stored, entry.size, stated) || stated != plainSize)
    {
        _LogError("ReadRecord", "a compressed record is damaged");
        return false;
    }
    return _Resize(out, plainSize) &&
           _Decompress(stored, entry.size, plainSize, out.data(), plainSize);
}

bool cKWDBSegmentPackedFile::_RegisterRecord(cKWDBPackedRecord* record, cIKWDBRecord** out)
{
    cKWPersistResourceKey key;
    record->GetKey(key);
    mOpenRecords.emplace(key, record);
    // One reference belongs to mOpenRecords and is released by _EndRecord; the other goes to the
    // caller with the returned pointer. The opening method's own smart pointer holds a further
    // one, which ends with its scope.
    record->AddRef();
    record->AddRef();
    *out = record->GetRecord();
    return true;
}

// Ends a record for closing, aborting and for Close of the whole segment; store tells whether
// written bytes are kept. If storing fails the record is ended all the same, and the result
// reports the failure. The caller's own reference stays with the caller.
bool cKWDBSegmentPackedFile::_EndRecord(cIKWDBRecord& record, bool store)
{
    const auto open = _FindOpenEntry(record);
    if (open == mOpenRecords.end())
        return false;
    cKWDBPackedRecord* packed = open->second;
    bool ok = true;
    // Storing never opens or closes a record, so the entry stays valid.
    if (store && packed->GetKind() == kKWDBPackedRecordReadWrite && _IsWritable())
        ok = _StoreWrittenRecord(*static_cast<cKWDBPackedReadWriteRecord*>(packed));
    mOpenRecords.erase(open);
    // Done while the segment's reference still keeps the record alive, so that its buffer can
    // serve the next record that is opened.
    if (packed->GetKind() == kKWDBPackedRecordMemory)
        _KeepSpareBytes(static_cast<cKWDBPackedMemoryRecord*>(packed)->GetBytes());
    packed->Detach();
    packed->Release();
    return ok;
}

// The buffer is taken by reference because a copy of the shared pointer would raise its count to 2
// by itself, and the test for a single owner could then never succeed.
void cKWDBSegmentPackedFile::_KeepSpareBytes(const tBytes& bytes)
{
    // Only a buffer that no other reader shares, and a small one: the segment never sits on a
    // large block.
    if (!bytes || bytes.use_count() != 1 || bytes->capacity() > mReadIntoMemoryLimit)
        return;
    // A reader that gave up its share on another thread is done with the bytes.
    std::atomic_thread_fence(std::memory_order_acquire);
    mpSpareBytes = bytes;
}

bool cKWDBSegmentPackedFile::_DoesRecordExist(const cKWPersistResourceKey& key)
{
    // A record that was created but not yet closed has no index entry, so the open records are
    // looked at too.
    return mOpenMode != 0 && (mIndex.count(key) != 0 || _FindOpenRecord(key));
}

// Gives the size a reader would see: the present size of a record that is being written, the
// unpacked size of a compressed one, otherwise the stored size. A missing record or a closed
// segment gives -1.
Sint32 cKWDBSegmentPackedFile::_GetRecordSize(const cKWPersistResourceKey& key)
{
    if (mOpenMode == 0)
        return -1;
    if (cKWDBPackedRecord* open = _FindOpenRecord(key);
        open && open->GetKind() == kKWDBPackedRecordReadWrite)
        return static_cast<Sint32>(open->GetSize());
    const auto it = mIndex.find(key);
    if (it == mIndex.end())
        return -1;
    const auto compressed = mCompressedEntries.find(key);
    return static_cast<Sint32>(compressed != mCompressedEntries.end() ? compressed->second
                                                                      : it->second.size);
}

bool cKWDBSegmentPackedFile::_OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out,
                                         Uint32 mode)
{
    if (mOpenMode == 0 || !out)
        return false;
    // The write bit decides, whether or not the read bit is set too. A mode with neither bit is
    // refused below.
    if (mode & kKWDBRecordModeWrite)
        return OpenRecordForWrite(key, out);
    if ((mode & kKWDBRecordModeRead) == 0)
        return false;

    cKWRefPtr<cKWDBPackedRecord> record;
    // A further reader reuses what the first one has: the shared bytes in memory, or the same
    // place in the file. Nothing is read or unpacked again. A record being written is not shared.
    if (cKWDBPackedRecord* open = _FindOpenRecord(key))
    {
        if (open->GetKind() == kKWDBPackedRecordReadWrite)
            return false;
        if (open->GetKind() == kKWDBPackedRecordMemory)
            record = new cKWDBPackedMemoryRecord(
                key, this, static_cast<cKWDBPackedMemoryRecord*>(open)->GetBytes());
        else
            record = new cKWDBPackedFileRecord(
                key, this, static_cast<cKWDBPackedFileRecord*>(open)->GetStart(), open->GetSize());
        return _RegisterRecord(record, out);
    }

    const auto it = mIndex.find(key);
    if (it == mIndex.end())
        return false;
    const sIndexEntry entry = it->second;
    const auto compressed = mCompressedEntries.find(key);
    // Only a large plain record is read from the file piece by piece. A compressed one is always
    // unpacked into memory as a whole, whatever its size, because its stored bytes are not the
    // record's bytes.
    if (compressed == mCompressedEntries.end() && entry.size > mReadIntoMemoryLimit)
    {
        record = new cKWDBPackedFileRecord(key, this, entry.offset, entry.size);
        return _RegisterRecord(record, out);
    }

    // Moving the pointer out leaves mpSpareBytes null, so the spare buffer goes to a single record
    // and the next one allocates its own unless another buffer has been put back.
    tBytes bytes = mpSpareBytes ? std::move(mpSpareBytes) : std::make_shared<std::vector<Uint8>>();
    if (compressed == mCompressedEntries.end())
    {
        if (!_ReadStored(entry, *bytes))
            return false;
    }
    else if (!_ReadCompressed(entry, compressed->second, *bytes))
        return false;
    record = new cKWDBPackedMemoryRecord(key, this, std::move(bytes));
    return _RegisterRecord(record, out);
}

// Refuses while the record is open in whatever way, readers included, so a writer has it to
// itself. A key that has no record yet gets a new, empty one.
bool cKWDBSegmentPackedFile::OpenRecordForWrite(const cKWPersistResourceKey& key,
                                                cIKWDBRecord** out)
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode == 0 || !_IsWritable() || !out || _FindOpenRecord(key))
        return false;
    const auto it = mIndex.find(key);
    if (it == mIndex.end())
        return _CreateNewRecord(key, out);
    // The new object takes the present bytes, but the index entry and the stored record stay as
    // they are until the record is closed. Aborting therefore leaves the old record in force.
    cKWRefPtr<cKWDBPackedReadWriteRecord> record = new cKWDBPackedReadWriteRecord(key, this);
    const auto compressed = mCompressedEntries.find(key);
    if (compressed == mCompressedEntries.end())
    {
        if (!record->Load(it->second.offset, it->second.size))
            return false;
    }
    else
    {
        std::vector<Uint8> plain;
        if (!_ReadCompressed(it->second, compressed->second, plain))
            return false;
        record->Take(std::move(plain));
    }
    return _RegisterRecord(record, out);
}

// Takes no space and adds no index entry: both happen when the record is closed, so an aborted new
// record leaves no trace in the maps.
bool cKWDBSegmentPackedFile::_CreateNewRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out)
{
    if (mOpenMode == 0 || !_IsWritable() || !out || mIndex.count(key) || _FindOpenRecord(key))
        return false;
    cKWRefPtr<cKWDBPackedRecord> record = new cKWDBPackedReadWriteRecord(key, this);
    return _RegisterRecord(record, out);
}

bool cKWDBSegmentPackedFile::_CloseRecord(cIKWDBRecord& record)
{
    return mOpenMode != 0 && _EndRecord(record, true);
}

bool cKWDBSegmentPackedFile::_AbortRecord(cIKWDBRecord& record)
{
    return mOpenMode != 0 && _EndRecord(record, false);
}

bool cKWDBSegmentPackedFile::_DeleteRecord(const cKWPersistResourceKey& key)
{
    if (mOpenMode == 0 || !_IsWritable() || _FindOpenRecord(key))
        return false;
    return _RemoveStoredRecord(key);
}

// A null buffer asks for the unpacked size and sets size to 0. Otherwise size is the room on entry
// and the bytes delivered on return. A missing record, or one being written, gives -1; a failed
// read gives 0 with size 0. A plain record of 100 bytes read with size 40 gives its first 40
// bytes, while a compressed one needs room for all 100 and gives -1.
Sint32 cKWDBSegmentPackedFile::_ReadRecord(const cKWPersistResourceKey& key, void* buffer,
                                           Uint32& size)
{
    if (mOpenMode == 0)
        return -1;
    const cKWDBPackedRecord* open = _FindOpenRecord(key);
    const auto it = mIndex.find(key);
    if ((open && open->GetKind() == kKWDBPackedRecordReadWrite && _IsWritable()) ||
        it == mIndex.end())
    {
        size = 0;
        return -1;
    }
    const sIndexEntry entry = it->second;
    const auto compressed = mCompressedEntries.find(key);
    if (!buffer)
    {
        size = 0;
        return static_cast<Sint32>(compressed != mCompressedEntries.end() ? compressed->second
                                                                          : entry.size);
    }
    if (compressed == mCompressedEntries.end())
    {
        size = std::min(size, entry.size);
        if (size == 0 || _ReadFile(buffer, entry.offset, size))
            return static_cast<Sint32>(size);
        size = 0;
        return 0;
    }
    // Unpacking produces the whole record in one go, so a buffer for only a part of it is refused
    // before anything is read.
    if (size < compressed->second)
    {
        size = 0;
        return -1;
    }
    std::vector<Uint8> stored;
    if (_ReadStored(entry, stored) &&
        _Decompress(stored.data(), entry.size, compressed->second, buffer, size))
    {
        size = compressed->second;
        return static_cast<Sint32>(size);
    }
    size = 0;
    return 0;
}

bool cKWDBSegmentPackedFile::_WriteRecord(const cKWPersistResourceKey& key, const void* data,
                                          Uint32 size)
{
    if (mOpenMode == 0 || !_IsWritable() || _FindOpenRecord(key) || (!data && size))
        return false;
    return _StoreBytes(key, static_cast<const Uint8*>(data), size, true);
}

// ---- Storing records

bool cKWDBSegmentPackedFile::_ShouldCompress(const cKWPersistResourceKey& key, Uint32 size) const
{
    // The format's own limits on size and type come first. Past them, one of the three settings is
    // enough: all records, this type or this group.
    return KWDBPFIsCompressible(size, key.type) &&
           (mbCompressAll || mTypesToCompress.count(key.type) ||
            mGroupsToCompress.count(key.group));
}

void cKWDBSegmentPackedFile::_Count(const cKWPersistResourceKey& key, Sint32 delta)
{
    if (!mbTracking)
        return;
    for (auto [counts, value] : {std::pair{&mTypeCounts, key.type}, {&mGroupCounts, key.group}})
    {
        Uint32& count = (*counts)[value];
        // Adding -1 to the unsigned count wraps to the right result, and the signed test then
        // removes what is used up: a count of 1 becomes 0 and is erased. The size of each map is
        // thus the number of types or groups in use, which GetTypeCount and GetGroupCount return.
        count += delta;
        if (static_cast<Sint32>(count) < 1)
            counts->erase(value);
    }
}

// Expects that a former entry of the key has been removed already: the count goes up by one on
// each call, and the space of an overwritten entry would not be freed.
void cKWDBSegmentPackedFile::_AddIndexEntry(const cKWPersistResourceKey& key, Uint32 offset,
                                            Uint32 size)
{
    mIndex[key] = sIndexEntry{offset, size};
    mbIndexChanged = true;
    _Count(key, 1);
    NoteChange();
}

bool cKWDBSegmentPackedFile::_RemoveStoredRecord(const cKWPersistResourceKey& key)
{
    const auto it = mIndex.find(key);
    if (it == mIndex.end())
        return false;
    // Copied because the iterator is gone after the erase, while offset and size are still needed
    // to free the space.
    const sIndexEntry entry = it->second;
    _Count(key, -1);
    if (mCompressedEntries.erase(key))
        mbDirectoryChanged = true;
    mIndex.erase(it);
    FreeSpace(entry.offset, entry.size);
    mbIndexChanged = true;
    return _Changed(true);
}

bool cKWDBSegmentPackedFile::_StoreBytes(const cKWPersistResourceKey& key, const Uint8* data,
                                         Uint32 size, bool mayCompress)
{
    // The new bytes never overwrite the old ones in place. If the header on disk still refers to
    // the old range, FreeSpace holds it back until the next flush, so the database on disk stays
    // whole in the meantime.
    _RemoveStoredRecord(key);
    // Also an entry that was set for a key before it was stored.
    if (mCompressedEntries.erase(key))
        mbDirectoryChanged = true;
    if (size == 0)
    {
        // An empty record still needs an offset past the header to be accepted when read.
        _AddIndexEntry(key, kKWDBPFHeaderSize, 0);
        return true;
    }
    if (mayCompress && _ShouldCompress(key, size))
    {
        // Compression has three outcomes: the record is stored, it is not worth packing and goes
        // on to be stored plain, or the file could not take the bytes. Only the last sets this
        // flag and ends the attempt, as plain storing would need still more space.
        bool failed = false;
        if (_StoreCompressed(key, data, size, failed))
            return true;
        if (failed)
            return false;
    }
    return _StorePlain(key, size, [&](Uint32 offset) { return WriteAt(data, offset, size); });
}

bool cKWDBSegmentPackedFile::_StoreWrittenRecord(cKWDBPackedReadWriteRecord& record)
{
    cKWPersistResourceKey key;
    record.GetKey(key);
    const Uint32 size = record.GetSize();
    // A null result means that the bytes are not held in memory. An empty record needs none, so it
    // takes the first path either way.
    const std::vector<Uint8>* bytes = record.GetMemoryBytes();
    if (bytes || size == 0)
        return _StoreBytes(key, bytes ? bytes->data() : nullptr, size, true);
    // The bytes are in the temporary file: only compression needs them in memory.
    if (_ShouldCompress(key, size))
    {
        std::vector<Uint8> copy;
        return record.CopyBytes(copy) &&
               _StoreBytes(key, copy.data(), static_cast<Uint32>(copy.size()), true);
    }
    // The same preparation as in _StoreBytes, which cannot be used here because it wants all bytes
    // in memory. The record writes itself from its temporary file into the space it is given.
    _RemoveStoredRecord(key);
    if (mCompressedEntries.erase(key))
        mbDirectoryChanged = true;
    return _StorePlain(key, size, [&](Uint32 offset) { return record.StoreTo(offset, size); });
}

// A false result with failed unset tells the caller to store the record plain; with failed set,
// the file could not be written. The output room for 1000 bytes is 1000 - 200 + 1 = 801, so a
// result that saves less than about a fifth does not fit and is given up.
bool cKWDBSegmentPackedFile::_StoreCompressed(const cKWPersistResourceKey& key, const Uint8* data,
                                              Uint32 size, bool& failed)
{
    // Room for the largest record worth keeping: the compressor gives up once it would pass it.
    Uint32 packedSize = size - size / 5 + 1;
    std::vector<Uint8> packed;
    // The room goes back for the next record whatever becomes of this one.
    struct cKeep
    {
        std::vector<Uint8>& bytes;
        ~cKeep() { KWKeepSpareRoom(bytes); }
    } keep{packed};
    if (!KWTakeSpareRoom(packed, 0, packedSize) && !_Resize(packed, packedSize))
        return false;
    // packedSize goes in as the room and comes back as the number of bytes produced, which is the
    // size that is then allocated and listed in the index.
    void* destination = packed.data();
    if (!KWCompressRecord(data, size, destination, packedSize) ||
        !KWDBPFKeepsCompressed(packedSize, size))
        return false;
    Uint32 offset = 0;
    if (!_TakeSpace(offset, packedSize, (mPolicy & kKWDBPolicyReuseFreeSpace) != 0))
    {
        failed = true;
        return false;
    }
    if (!WriteAt(packed.data(), offset, packedSize))
    {
        FreeSpace(offset, packedSize);
        failed = true;
        return false;
    }
    mCompressedEntries[key] = size;
    mbDirectoryChanged = true;
    _AddIndexEntry(key, offset, packedSize);
    return true;
}

// The writer is handed the offset and puts the bytes there itself, so that memory, a temporary
// file or an outside file can be the source. The index entry is added only after it succeeds;
// otherwise the space goes back.
bool cKWDBSegmentPackedFile::_StorePlain(const cKWPersistResourceKey& key, Uint32 size,
                                         const tRecordWriter& writer)
{
    Uint32 offset = 0;
    if (!_TakeSpace(offset, size, (mPolicy & kKWDBPolicyReuseFreeSpace) != 0))
        return false;
    if (!writer(offset))
    {
        FreeSpace(offset, size);
        return false;
    }
    _AddIndexEntry(key, offset, size);
    return true;
}

// ---- Free space

void cKWDBSegmentPackedFile::_ListFreeRange(Uint32 offset, Uint32 size)
{
    // Nothing inside the header is ever free, whatever a damaged file claims.
    if (offset < kKWDBPFHeaderSize || size == 0)
        return;
    // A second range of a listed size is not kept.
    mFreeRanges.emplace(size, offset);
    mbFreeRangesChanged = true;
}

void cKWDBSegmentPackedFile::_MergedFreeRanges(const std::vector<sKWDBPFHole>& extra,
                                               std::map<Uint32, Uint32>& out) const
{
    // The map is keyed by size, so ranges already listed win over later ones of equal size. With
    // 64 bytes listed at 1000 and 64 pending at 5000, only the one at 1000 is in the result; the
    // other stays unused until a compaction.
    out = mFreeRanges;
    for (const std::vector<sKWDBPFHole>* list : {&mPendingFree, &extra})
        for (const sKWDBPFHole& hole : *list)
            if (hole.offset >= kKWDBPFHeaderSize && hole.size != 0)
                out.emplace(hole.size, hole.offset);
}

bool cKWDBSegmentPackedFile::_TakeSpace(Uint32& offset, Uint32 size, bool reuse)
{
    if (reuse)
    {
        // The smallest range that is large enough. With 40 bytes free at 500 and 100 free at 900,
        // a request for 70 takes 900 and lists the remaining 30 bytes at 970.
        const auto it = mFreeRanges.lower_bound(size);
        if (it != mFreeRanges.end())
        {
            // Copies both numbers, since the entry they come from is erased on the next line. A
            // remainder of 0 is ignored by _ListFreeRange.
            const auto [rangeSize, rangeOffset] = *it;
            mFreeRanges.erase(it);
            mbFreeRangesChanged = true;
            _ListFreeRange(rangeOffset + size, rangeSize - size);
            offset = rangeOffset;
            mNewSpace.emplace(offset, size);
            return true;
        }
    }
    // No free range fits or none may be used, so the space is added at the end. The file is
    // lengthened at once, because its length is what tells the next request where the end is.
    const Uint64 end = _DatabaseLength();
    if (end + mBaseOffset + size > kMaxOffset ||
        !mFile.SetLength(static_cast<Uint32>(end + mBaseOffset + size)))
    {
        _LogError("AllocateSpace", "the file cannot be lengthened");
        return false;
    }
    offset = static_cast<Uint32>(end);
    // Remembers the exact pair, so that FreeSpace can tell space taken since the last flush from
    // space that the header on disk may refer to.
    mNewSpace.emplace(offset, size);
    return true;
}

bool cKWDBSegmentPackedFile::AllocateSpace(Uint32& offset, Uint32 size)
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode == 0 || !_IsWritable())
        return false;
    return _TakeSpace(offset, size, (mPolicy & kKWDBPolicyReuseFreeSpace) != 0);
}

// Wants the same offset and size that were taken: a part of a new range is not found in mNewSpace
// and waits for the next flush like old space. Offset 0 means that there is nothing to free.
// Neighbouring ranges are not joined.
bool cKWDBSegmentPackedFile::FreeSpace(Uint32 offset, Uint32 size)
{
    cPXCriticalSectionLock lock(mLock);
    if (offset == 0 || size == 0)
        return true;
    // Space taken since the last header write is referred to by nothing on disk.
    if (mNewSpace.erase({offset, size}))
        _ListFreeRange(offset, size);
    else
        mPendingFree.push_back({offset, size});
    mbFreeRangesChanged = true;
    return true;
}

bool cKWDBSegmentPackedFile::GetFreeSpace(Uint32& count, Uint32& bytes)
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode == 0)
        return false;
    std::map<Uint32, Uint32> ranges;
    // Includes what is waiting for the next flush, so the figures can be higher than what
    // _TakeSpace could reuse at this moment.
    _MergedFreeRanges({}, ranges);
    count = static_cast<Uint32>(ranges.size());
    bytes = 0;
    for (const auto& range : ranges)
        bytes += range.first;
    return true;
}

// ---- Flushing and compaction

bool cKWDBSegmentPackedFile::_IsCompactionDue()
{
    Uint32 count = 0;
    Uint32 bytes = 0;
    GetFreeSpace(count, bytes);
    const Float32 total = static_cast<Float32>(bytes);
    const Float32 length = static_cast<Float32>(_DatabaseLength());
    // Compares free bytes with used ones, not with the whole file: 200 free of 1000 gives 200 /
    // 800 = 0.25. The first test keeps the divisor above zero.
    return total < length && total / (length - total) > mCompactionRatio;
}

bool cKWDBSegmentPackedFile::_WriteDirectory()
{
    std::vector<sKWDBPFDirectoryEntry> entries;
    entries.reserve(mCompressedEntries.size());
    for (const auto& [key, size] : mCompressedEntries)
        entries.push_back({key.type, key.group, key.instance, size});
    std::vector<Uint8> bytes;
    KWDBPFEncodeDirectory(entries, bytes);
    // Stored without compression, because the directory must be readable before it is known which
    // records are compressed. This also replaces the index entry of the old directory, so it has
    // to happen before the index is written.
    if (!_StoreBytes(kDirectoryKey, bytes.data(), static_cast<Uint32>(bytes.size()), false))
        return false;
    mbDirectoryChanged = false;
    return true;
}

// Writes, in this order, the directory, the index, the free ranges and the header. Until the
// header is written the file still describes the state of the last flush, and the tables that
// state uses are not overwritten, so a failure partway leaves it readable.
bool cKWDBSegmentPackedFile::_FlushState()
{
    if (mbDirectoryChanged && !_WriteDirectory())
    {
        _LogError("Flush", "the compression directory cannot be written");
        return false;
    }
    // The result is not needed: if compaction is refused, for example because records are open,
    // the ordinary flush below does the work. After a successful one the maps have been read anew,
    // and only the header is left to write.
    if ((mPolicy & kKWDBPolicyAutoCompact) && _IsCompactionDue())
        Compact();
    // A compacted file that cannot be opened again leaves the segment closed.
    if (mOpenMode == 0)
        return false;

    // Changes go into a copy, so that mHeader goes on describing what is on disk if a step fails.
    sKWDBPFHeader header = mHeader;
    // What the new header no longer refers to, and the space this flush takes.
    std::vector<sKWDBPFHole> released;
    std::vector<sKWDBPFHole> taken;
    bool ok = true;
    if (mbIndexChanged)
    {
        // The old index table becomes free with this flush, but it is only listed in the new table
        // and not offered to _TakeSpace yet, since the header on disk still points at it. An empty
        // table has size 0 and is skipped when the lists are merged.
        released.push_back({mHeader.indexOffset, mHeader.indexEntryCount * kKWDBPFIndexEntrySize});
        const Uint64 bytes = static_cast<Uint64>(mIndex.size()) * kKWDBPFIndexEntrySize;
        header.indexEntryCount = static_cast<Uint32>(mIndex.size());
        header.indexSize = static_cast<Uint32>(bytes);
        header.indexOffset = 0;
        if (bytes > kMaxOffset)
            ok = false;
        else if (bytes > 0)
        {
            std::vector<Uint8> raw(bytes);
            size_t at = 0;
            for (const auto& [key, entry] : mIndex)
            {
                KWDBPFEncodeIndexEntry(
                    {key.type, key.group, key.instance, entry.offset, entry.size}, raw.data() + at);
                at += kKWDBPFIndexEntrySize;
            }
            ok = _TakeSpace(header.indexOffset, header.indexSize,
                            (mPolicy & kKWDBPolicyReuseFreeSpace) != 0);
            if (ok)
            {
                taken.push_back({header.indexOffset, header.indexSize});
                ok = WriteAt(raw.data(), header.indexOffset, header.indexSize);
            }
        }
    }
    // Copied after the index has its space, so that the range it took is no longer listed as free.
    // mFreeRanges itself stays unmerged until the header is written.
    std::map<Uint32, Uint32> ranges = mFreeRanges;
    if (ok && (mbFreeRangesChanged || !mPendingFree.empty() || !released.empty()))
    {
        // The old table of free ranges is released too, so a new table lists the place of the one
        // before it.
        released.push_back({mHeader.holeOffset, mHeader.holeEntryCount * kKWDBPFHoleEntrySize});
        _MergedFreeRanges(released, ranges);
        header.holeEntryCount = static_cast<Uint32>(ranges.size());
        header.holeSize = header.holeEntryCount * kKWDBPFHoleEntrySize;
        header.holeOffset = 0;
        if (!ranges.empty())
        {
            std::vector<Uint8> raw(header.holeSize);
            size_t at = 0;
            for (const auto& [size, offset] : ranges)
            {
                KWDBPFEncodeHole({offset, size}, raw.data() + at);
                at += kKWDBPFHoleEntrySize;
            }
            // The table goes to the end, so that taking its space leaves the list it holds as
            // it is.
            ok = _TakeSpace(header.holeOffset, header.holeSize, false);
            if (ok)
            {
                taken.push_back({header.holeOffset, header.holeSize});
                ok = WriteAt(raw.data(), header.holeOffset, header.holeSize);
            }
        }
    }
    if (ok)
    {
        header.magic = kKWDBPFMagic;
        header.majorVersion = kKWDBPFMajorVersion;
        header.minorVersion = kKWDBPFMinorVersion;
        header.indexMajorVersion = kKWDBPFIndexMajorVersion;
        header.ownerValue2 = mOwnerValue2;
        header.modificationTime = _Now();
        // Everything the header refers to reaches the disk before the header is written, so a
        // power loss never leaves a header that points at data the disk does not hold.
        Uint8 bytes[kKWDBPFHeaderSize];
        KWDBPFEncodeHeader(header, bytes);
        ok = mFile.Sync() && mFile.SeekTo(mBaseOffset) == mBaseOffset &&
             mFile.WriteExact(bytes, sizeof bytes) && mFile.Sync();
    }
    if (!ok)
    {
        // The tables just written are referred to by nothing. FreeSpace finds them in mNewSpace
        // and lists them for immediate reuse, while mPendingFree and the change flags stay set, so
        // the next flush tries everything again.
        for (const sKWDBPFHole& hole : taken)
            FreeSpace(hole.offset, hole.size);
        _LogError("Flush", "the file cannot be written");
        return false;
    }
    // Only now does the disk agree with the maps. Ranges that were pending may be reused from here
    // on, and space that was new is now referred to by the header, so freeing it has to wait for
    // another flush.
    mHeader = header;
    mFreeRanges = std::move(ranges);
    mPendingFree.clear();
    mNewSpace.clear();
    mbIndexChanged = false;
    mbFreeRangesChanged = false;
    return true;
}

bool cKWDBSegmentPackedFile::Compact()
{
    cPXCriticalSectionLock lock(mLock);
    // The thread that compacts already holds the lock and can enter it again, so the flag and not
    // the lock stops a compaction from starting inside another.
    if (mbCompacting)
        return false;
    mbCompacting = true;
    const bool result = _DoCompact();
    mbCompacting = false;
    return result;
}

bool cKWDBSegmentPackedFile::_DoCompact()
{
    if (mOpenMode == 0)
        return false;
    Uint32 count = 0;
    Uint32 bytes = 0;
    GetFreeSpace(count, bytes);
    // With no free range and no table of free ranges there is nothing to gain, and that counts as
    // success even for a segment open for reading only.
    if (count == 0 && mHeader.holeOffset == 0 && mHeader.holeEntryCount == 0)
        return true;
    // An embedded database is not rewritten: its file holds more than the database.
    if (!_IsWritable() || !mOpenRecords.empty() || mBaseOffset != 0)
        return false;

    // Without records there is nothing to copy: a header with empty tables is written and the file
    // is cut right behind it.
    if (mIndex.empty())
    {
        sKWDBPFHeader header = mHeader;
        header.indexEntryCount = header.indexOffset = header.indexSize = 0;
        header.holeEntryCount = header.holeOffset = header.holeSize = 0;
        header.ownerValue2 = mOwnerValue2;
        header.modificationTime = _Now();
        Uint8 raw[kKWDBPFHeaderSize];
        KWDBPFEncodeHeader(header, raw);
        // The new header goes first, so that the file never refers past its end.
        if (!mFile.Sync() || mFile.SeekTo(0) != 0 || !mFile.WriteExact(raw, sizeof raw) ||
            !mFile.Sync() || !mFile.SetLength(kKWDBPFHeaderSize))
            return false;
        mHeader = header;
        _DropState();
        return true;
    }

    cPXString temporary(kCompactionPrefix);
    // Held until it is renamed or deleted, so that a database opened for writing beside this one
    // does not take the copy for a leftover of an interrupted compaction.
    const Sint32 hold = PXMakeHeldTempFileName(_FolderOfFile(), temporary);
    if (hold < 0)
    {
        _LogError("Compact", "no temporary file can be made");
        return false;
    }
    // The copy is whole on the disk before one rename puts it in the file's place: the path
    // always names a whole database, and until the rename this file stays as it is.
    cKWRefPtr<cKWDBSegmentPackedFile> copy = new cKWDBSegmentPackedFile();
    copy->InitDefault();
    copy->SetPath(temporary);
    // The first value is carried over from the present header and the second from the settings,
    // just as an ordinary flush would leave them.
    copy->SetOwnerValues(mHeader.ownerValue1, mOwnerValue2);
    // With no policy bits set, the copy does not start a compaction of its own when its closing
    // flushes it.
    copy->SetPolicy(0);
    // The copy gets the same compression settings, so records that are plain here but now meet
    // them are packed on the way. Records already compressed are copied as stored.
    copy->mbCompressAll = mbCompressAll;
    copy->mTypesToCompress = mTypesToCompress;
    copy->mGroupsToCompress = mGroupsToCompress;
    // The copy replaces this file only when it holds every record.
    bool ok =
        copy->Open(true, true) && CopyRecords(copy, nullptr, false, true) ==
                                      static_cast<Sint32>(GetResourceKeyList(nullptr, nullptr));
    // Closing is what writes the copy's index and header, so its result counts as well: a copy
    // that could not be flushed must not replace the file.
    ok = copy->Close() && ok;
    copy->Shutdown();
    ok = ok && PXReplaceFile(temporary, mPath);
    if (!ok)
        PXDeleteFile(temporary);
    PXLetGoOfFile(hold);
    if (!ok)
    {
        _LogError("Compact", "the compacted copy cannot replace the file");
        return false;
    }
    // The file itself is taken up again: reopening through the segment's own operations would
    // reach a subclass in the middle of its flush.
    mFile.Close();
    _DropState();
    return _OpenFileOrClose();
}

// ---- Copying

bool cKWDBSegmentPackedFile::_CopyOneRecord(cIKWDBSegment& source, cIKWDBSegment& target,
                                            const cKWPersistResourceKey& key)
{
    // The list of keys may be older than the source's present state, so a record that has gone is
    // left out and not counted.
    if (!source.DoesRecordExist(key))
        return false;
    auto* packedSource = dynamic_cast<cKWDBSegmentPackedFile*>(&source);
    auto* packedTarget = dynamic_cast<cKWDBSegmentPackedFile*>(&target);
    std::vector<Uint8> bytes;
    // Between two packed files the stored bytes are copied as they are, without unpacking and
    // packing them again.
    if (packedSource && packedTarget && packedSource->IsCompressed(key))
    {
        const Sint32 stored = packedSource->GetStoredSize(key);
        const Sint32 plain = packedSource->GetRecordSize(key);
        Uint32 size = static_cast<Uint32>(stored);
        if (stored < 0 || plain < 0 || !_Resize(bytes, size) ||
            packedSource->ReadStoredRecord(key, bytes.data(), size) != stored ||
            !packedTarget->WriteStoredRecord(key, bytes.data(), size))
            return false;
        // Has to follow WriteStoredRecord, which removes a mark set earlier for this key. Without
        // it the target would hand out the packed bytes as the record itself.
        packedTarget->SetCompressedEntry(key, true, static_cast<Uint32>(plain));
        return true;
    }
    const Sint32 plain = source.GetRecordSize(key);
    Uint32 size = static_cast<Uint32>(plain);
    // A read that delivers fewer bytes than the size stated counts as a failure, so no shortened
    // record is written. An empty record is not read at all.
    if (plain < 0 || !_Resize(bytes, size) ||
        (size > 0 && source.ReadRecord(key, bytes.data(), size) != plain))
        return false;
    return target.WriteRecord(key, bytes.data(), size);
}

Sint32 cKWDBSegmentPackedFile::CopyRecords(cIKWDBSegment* segment,
                                           const cIKWPersistResourceKeyFilter* filter,
                                           bool fromOther, bool keepSource)
{
    if (!segment)
        return 0;
    // Both locks in one order whichever way the copy goes, so that copies between two segments
    // in opposite directions at once cannot each hold the lock the other waits for.
    cIKWDBSegment* const self = this;
    cIKWDBSegment* const first = std::less<cIKWDBSegment*>()(self, segment) ? self : segment;
    cIKWDBSegment* const second = first == self ? segment : self;
    first->Lock();
    second->Lock();
    cIKWDBSegment& source = fromOther ? *segment : *static_cast<cIKWDBSegment*>(this);
    cIKWDBSegment& target = fromOther ? *static_cast<cIKWDBSegment*>(this) : *segment;
    // The keys are collected before the copying starts, so deleting records from the source does
    // not disturb the loop.
    cKWRefPtr<cKWResourceKeyList> keys = new cKWResourceKeyList();
    source.GetResourceKeyList(keys, filter);
    Sint32 count = 0;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey key = *keys->GetKey(i);
        // A record that fails is skipped and the others are still copied. The caller sees this
        // only in the count, which _DoCompact compares with the number of records. Deleting from
        // the source comes after the copy, so a failed record stays where it was.
        if (!_CopyOneRecord(source, target, key))
            continue;
        ++count;
        if (!keepSource)
            source.DeleteRecord(key);
    }
    second->Unlock();
    first->Unlock();
    return count;
}

Sint32 cKWDBSegmentPackedFile::CopyRecordsFromFile(const cIKWString& path,
                                                   const cIKWPersistResourceKeyFilter* filter,
                                                   bool fromOther, bool keepSource)
{
    cPXCriticalSectionLock lock(mLock);
    // The other file is written to when it is the target, and also when it is the source but its
    // records are to be removed after copying. Only copying from it and keeping its records leaves
    // it open for reading alone.
    const bool write = !fromOther || !keepSource;
    cKWRefPtr<cKWDBSegmentPackedFile> other = new cKWDBSegmentPackedFile();
    other->InitDefault();
    other->SetPath(path);
    if (!other->Open(true, write))
        return -1;
    const Sint32 count = CopyRecords(other, filter, fromOther, keepSource);
    // Records written into a file that then fails to be written were not copied.
    const bool closed = other->Close();
    other->Shutdown();
    return closed || !write ? count : -1;
}

// ---- Settings and queries

Uint32 cKWDBSegmentPackedFile::GetBaseOffset()
{
    cPXCriticalSectionLock lock(mLock);
    return mBaseOffset;
}

bool cKWDBSegmentPackedFile::SetBaseOffset(Uint32 offset)
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode != 0)
        return false;
    // For an existing file this is where the header is looked for first. _ReadDatabase replaces it
    // if the database turns out to lie elsewhere, so GetBaseOffset can give a different number
    // after opening.
    mBaseOffset = offset;
    return true;
}

// These are the values in the header as last read or written, while GetOwnerValues gives the ones
// set for later writing.
void cKWDBSegmentPackedFile::GetHeaderOwnerValues(Uint32& value1, Uint32& value2)
{
    cPXCriticalSectionLock lock(mLock);
    value1 = mHeader.ownerValue1;
    value2 = mHeader.ownerValue2;
}

void cKWDBSegmentPackedFile::GetOwnerValues(Uint32& value1, Uint32& value2)
{
    cPXCriticalSectionLock lock(mLock);
    value1 = mOwnerValue1;
    value2 = mOwnerValue2;
}

// The second value enters the header at the next flush. The first is used only when a new header
// is made for an empty file; a flush or a compaction keeps the one the file has.
void cKWDBSegmentPackedFile::SetOwnerValues(Uint32 value1, Uint32 value2)
{
    cPXCriticalSectionLock lock(mLock);
    mOwnerValue1 = value1;
    mOwnerValue2 = value2;
}

bool cKWDBSegmentPackedFile::SetBufferSizes(Sint32 readSize, Sint32 writeSize)
{
    cPXCriticalSectionLock lock(mLock);
    if (!mFile.SetBufferSizes(readSize, writeSize))
        return false;
    // Kept only after the file has accepted them, so that _OpenFile does not apply refused sizes
    // at the next opening.
    mReadBufferSize = readSize;
    mWriteBufferSize = writeSize;
    return true;
}

bool cKWDBSegmentPackedFile::SetPolicy(Uint32 flags)
{
    cPXCriticalSectionLock lock(mLock);
    mPolicy = flags;
    return true;
}

void cKWDBSegmentPackedFile::SetCompactionRatio(Float32 ratio)
{
    cPXCriticalSectionLock lock(mLock);
    mCompactionRatio = ratio;
}

bool cKWDBSegmentPackedFile::IsRecordOpen(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mLock);
    return _FindOpenRecord(key) != nullptr;
}

bool cKWDBSegmentPackedFile::CreateRecordFile(cIKWDBSegment* segment, cIKWStreamAdapter** out)
{
    if (!out)
        return false;
    auto* adapter = new cKWObjectFileAdapter();
    adapter->SetSegment(segment);
    // This reference belongs to the caller, who has to release it.
    adapter->AddRef();
    *out = adapter;
    return true;
}

// The size in the file, which for a compressed record is the packed size, whereas _GetRecordSize
// gives the unpacked one.
Sint32 cKWDBSegmentPackedFile::GetStoredSize(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mLock);
    const auto it = mIndex.find(key);
    return mOpenMode == 0 || it == mIndex.end() ? -1 : static_cast<Sint32>(it->second.size);
}

Sint32 cKWDBSegmentPackedFile::ReadStoredRecord(const cKWPersistResourceKey& key, void* buffer,
                                                Uint32& size)
{
    cPXCriticalSectionLock lock(mLock);
    // Asks for a size just as _ReadRecord does, which for a compressed record is the unpacked one.
    // The room needed for the stored bytes comes from GetStoredSize.
    if (!buffer)
        return _ReadRecord(key, nullptr, size);
    const cKWDBPackedRecord* open = _FindOpenRecord(key);
    const auto it = mIndex.find(key);
    if (mOpenMode == 0 || it == mIndex.end() ||
        (open && open->GetKind() == kKWDBPackedRecordReadWrite && _IsWritable()))
    {
        size = 0;
        return -1;
    }
    size = std::min(size, it->second.size);
    if (size == 0 || _ReadFile(buffer, it->second.offset, size))
        return static_cast<Sint32>(size);
    size = 0;
    return 0;
}

bool cKWDBSegmentPackedFile::WriteStoredRecord(const cKWPersistResourceKey& key, const void* data,
                                               Uint32 size)
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode == 0 || !_IsWritable() || _FindOpenRecord(key) || (!data && size))
        return false;
    // The bytes are stored as given and the record counts as plain afterwards. If they are packed
    // already, the caller must follow with SetCompressedEntry, as _CopyOneRecord does.
    return _StoreBytes(key, static_cast<const Uint8*>(data), size, false);
}

Sint32 cKWDBSegmentPackedFile::GetRecordOffset(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mLock);
    const auto it = mIndex.find(key);
    return mOpenMode == 0 || it == mIndex.end() ? -1 : static_cast<Sint32>(it->second.offset);
}

Uint32 cKWDBSegmentPackedFile::GetTypeCount()
{
    cPXCriticalSectionLock lock(mLock);
    if (!mTypeCounts.empty())
        return static_cast<Uint32>(mTypeCounts.size());
    // Without tracked counts the types are gathered on each call. Open records are included
    // because a newly created one has no index entry yet; the set takes care of keys found in
    // both.
    std::set<Uint32> types;
    for (const auto& entry : mIndex)
        types.insert(entry.first.type);
    for (const auto& entry : mOpenRecords)
        types.insert(entry.first.type);
    return static_cast<Uint32>(types.size());
}

Uint32 cKWDBSegmentPackedFile::GetGroupCount()
{
    cPXCriticalSectionLock lock(mLock);
    if (!mGroupCounts.empty())
        return static_cast<Uint32>(mGroupCounts.size());
    std::set<Uint32> groups;
    for (const auto& entry : mIndex)
        groups.insert(entry.first.group);
    for (const auto& entry : mOpenRecords)
        groups.insert(entry.first.group);
    return static_cast<Uint32>(groups.size());
}

void cKWDBSegmentPackedFile::SetTypeGroupTracking(bool on)
{
    cPXCriticalSectionLock lock(mLock);
    if (on == mbTracking)
        return;
    mTypeCounts.clear();
    mGroupCounts.clear();
    // Must be set before the loop, because _Count does nothing while tracking is off. When
    // tracking is turned off, the same loop therefore leaves both maps empty.
    mbTracking = on;
    for (const auto& entry : mIndex)
        _Count(entry.first, 1);
}

void cKWDBSegmentPackedFile::SetCompressAll(bool on)
{
    cPXCriticalSectionLock lock(mLock);
    // Takes effect when a record is next stored. Records in the file stay as they are until they
    // are rewritten or copied by a compaction, and turning this off does not unpack the ones
    // already compressed.
    mbCompressAll = on;
}

void cKWDBSegmentPackedFile::SetTypeCompressed(Uint32 type, bool on)
{
    cPXCriticalSectionLock lock(mLock);
    if (on)
        mTypesToCompress.insert(type);
    else
        mTypesToCompress.erase(type);
}

void cKWDBSegmentPackedFile::SetGroupCompressed(Uint32 group, bool on)
{
    cPXCriticalSectionLock lock(mLock);
    if (on)
        mGroupsToCompress.insert(group);
    else
        mGroupsToCompress.erase(group);
}

bool cKWDBSegmentPackedFile::IsCompressed(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mLock);
    return mCompressedEntries.count(key) != 0;
}

// Changes only the mark and the stated size, never the stored bytes, so the two must match:
// reading a marked record fails if its bytes do not unpack to exactly this size.
void cKWDBSegmentPackedFile::SetCompressedEntry(const cKWPersistResourceKey& key, bool compressed,
                                                Uint32 uncompressedSize)
{
    cPXCriticalSectionLock lock(mLock);
    if (!compressed)
    {
        if (mCompressedEntries.erase(key))
            mbDirectoryChanged = true;
        NoteChange();
        return;
    }
    // An existing entry is left alone by emplace, which gives the chance to compare the sizes.
    // Setting the same size again does not make the next flush rewrite the directory.
    const auto [it, added] = mCompressedEntries.emplace(key, uncompressedSize);
    if (added || it->second != uncompressedSize)
        mbDirectoryChanged = true;
    it->second = uncompressedSize;
    NoteChange();
}

Sint32 cKWDBSegmentPackedFile::GetCompressedSize(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mLock);
    const auto it = mIndex.find(key);
    if (mOpenMode == 0 || it == mIndex.end() || !mCompressedEntries.count(key))
        return -1;
    return static_cast<Sint32>(it->second.size);
}

// ---- Files

bool cKWDBSegmentPackedFile::ExportRecordToFile(const cKWPersistResourceKey& key,
                                                const cIKWString& path)
{
    cPXCriticalSectionLock lock(mLock);
    // Asked before the target is opened, since opening it for writing would empty an existing file
    // even if the record is missing.
    const Sint32 size = _GetRecordSize(key);
    if (size < 0)
        return false;
    const cPXString target(path);
    cPXString folder;
    PXGetPathDirectory(target, folder);
    if (!folder.IsEmpty() && !PXDirectoryExists(folder))
        PXCreateDirectoryTree(folder);
    cPXFile file(target);
    if (!file.Open(kPXFileAccessWrite, kPXFileCreateAlways, kPXFileShareRead))
        return false;
    cIKWDBRecord* record = nullptr;
    bool ok = _OpenRecord(key, &record, kKWDBRecordModeRead);
    if (ok)
    {
        auto* packed = _FindOpenRecord(*record);
        std::vector<Uint8> block(kExportBlockSize);
        // Copies in blocks of at most kExportBlockSize: 2500 bytes go out as 1024, 1024 and 452.
        for (Uint32 done = 0; ok && done < static_cast<Uint32>(size);)
        {
            const Uint32 count = std::min(kExportBlockSize, static_cast<Uint32>(size) - done);
            ok = packed->ReadBytes(block.data(), count) && file.WriteExact(block.data(), count);
            done += count;
        }
        // Ends the registration and drops the segment's reference; the Release after it drops the
        // one _OpenRecord gave to this method. Both are needed for the record to be destroyed.
        _EndRecord(*record, false);
        record->Release();
    }
    // Closing counts as part of writing, since buffered bytes may only go out then. After a
    // failure the incomplete file is deleted.
    ok = file.Close() && ok;
    if (!ok)
        PXDeleteFile(target);
    return ok;
}

bool cKWDBSegmentPackedFile::WriteRecordFromFile(const cKWPersistResourceKey& key,
                                                 const cIKWString& path)
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode == 0 || !_IsWritable() || _FindOpenRecord(key))
        return false;
    // The file is opened before the old record goes, so a missing file loses nothing.
    cPXFile file{cPXString(path)};
    if (!file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return false;
    const Uint32 size = file.GetSize();
    // An empty file, or one to be compressed, is read whole and goes the usual way. The others are
    // copied in blocks, so that a large file never has to fit into memory.
    if (size == 0 || _ShouldCompress(key, size))
    {
        std::vector<Uint8> bytes;
        if (!_Resize(bytes, size) || (size && !file.ReadExact(bytes.data(), size)))
            return false;
        return _StoreBytes(key, bytes.data(), size, true);
    }
    _RemoveStoredRecord(key);
    if (mCompressedEntries.erase(key))
        mbDirectoryChanged = true;
    return _StorePlain(key, size,
                       [&](Uint32 offset)
                       {
                           std::vector<Uint8> block(kCopyBlockSize);
                           // With blocks of 16384, a file of 40000 bytes goes in as 16384, 16384
                           // and 7232. If a block fails, _StorePlain gives the space back and adds
                           // no index entry.
                           for (Uint32 done = 0; done < size;)
                           {
                               const Uint32 count = std::min(kCopyBlockSize, size - done);
                               if (!file.ReadExact(block.data(), count) ||
                                   !WriteAt(block.data(), offset + done, count))
                                   return false;
                               done += count;
                           }
                           return true;
                       });
}

bool cKWDBSegmentPackedFile::GetTimes(Uint32& creation, Uint32& modification)
{
    cPXCriticalSectionLock lock(mLock);
    if (mOpenMode == 0)
        return false;
    creation = mHeader.creationTime;
    modification = mHeader.modificationTime;
    return true;
}

bool cKWDBSegmentPackedFile::SeekTo(Uint32 offset)
{
    cPXCriticalSectionLock lock(mLock);
    return _SeekFile(offset);
}

bool cKWDBSegmentPackedFile::_SeekFile(Uint32 offset)
{
    // Added in 64 bits, so that a base and an offset that together pass the 32-bit range are
    // refused and do not wrap round to a place near the start of the file.
    const Uint64 position = static_cast<Uint64>(mBaseOffset) + offset;
    return mOpenMode != 0 && position <= kMaxOffset &&
           mFile.SeekTo(static_cast<Uint32>(position)) == position;
}

bool cKWDBSegmentPackedFile::ReadAt(void* buffer, Uint32 offset, Uint32 size)
{
    cPXCriticalSectionLock lock(mLock);
    return _ReadFile(buffer, offset, size);
}

bool cKWDBSegmentPackedFile::_ReadFile(void* buffer, Uint32 offset, Uint32 size)
{
    // The direct read seeks afresh, because an attempt to read ahead may have moved the file
    // position before giving up.
    return _ReadAhead(buffer, offset, size) || (_SeekFile(offset) && mFile.ReadExact(buffer, size));
}

// Serves small reads that follow one another from one larger block. False means only that the
// block could not serve this read, and the caller then reads directly; it does not by itself mean
// an error.
bool cKWDBSegmentPackedFile::_ReadAhead(void* buffer, Uint32 offset, Uint32 size)
{
    sReadAhead& ahead = mReadAhead;
    const Uint64 position = static_cast<Uint64>(mBaseOffset) + offset;
    const Uint64 last = ahead.next;
    // Noted on every call, served or not, so that a run of reads is still recognised after a
    // direct one.
    ahead.next = position + size;
    // Used only in a segment open for reading, where this segment does not change the file under
    // the block. A request above half a block would gain little and is read directly.
    if (mOpenMode == 0 || _IsWritable() || size == 0 || size > kReadAheadSize / 2)
        return false;
    // The block serves the read only if it covers all of it and no change has been counted since
    // it was filled. If the last read ended at 5000, a new block is read for one that starts at
    // 5000 or a little later, but not for one at 4000.
    if (ahead.changes != GetChangeCount() || position < ahead.start ||
        position + size > ahead.start + ahead.length)
    {
        // A block is read only for a read that goes on where the last one ended, or a little
        // past it; the count is taken first, as a change is counted once it is complete.
        if (position < last || position - last >= kReadAheadSize / 2 || position > kMaxOffset)
            return false;
        const Uint64 changes = GetChangeCount();
        ahead.bytes.resize(kReadAheadSize);
        // Set to 0 before the read, so that after a failure the old start and length cannot pass
        // off half-overwritten bytes as a valid block.
        ahead.length = 0;
        Uint32 count =
            static_cast<Uint32>(std::min<Uint64>(kReadAheadSize, kMaxOffset - position + 1));
        if (!_SeekFile(offset) || !mFile.Read(ahead.bytes.data(), count))
            return false;
        ahead.start = position;
        ahead.length = count;
        ahead.changes = changes;
        // Near the end of the file the read can deliver less than was asked for. If the request is
        // not wholly inside the block, it is left to the direct read, which then reports the
        // failure.
        if (position + size > ahead.start + ahead.length)
            return false;
    }
    std::memcpy(buffer, ahead.bytes.data() + (position - ahead.start), size);
    return true;
}

// Unlike ReadAt, this accepts fewer bytes than asked for: size is the room on entry and comes back
// from the file as the number read. It does not use the read-ahead block.
bool cKWDBSegmentPackedFile::ReadAtMost(void* buffer, Uint32 offset, Uint32& size)
{
    cPXCriticalSectionLock lock(mLock);
    if (!_SeekFile(offset))
    {
        size = 0;
        return false;
    }
    return mFile.Read(buffer, size);
}

// Records and tables are written through here, into space that _TakeSpace gave out before. The
// header is written with mFile directly, as its place is fixed and never allocated.
bool cKWDBSegmentPackedFile::WriteAt(const void* data, Uint32 offset, Uint32 size)
{
    cPXCriticalSectionLock lock(mLock);
    return _Changed(_IsWritable() && _SeekFile(offset) && mFile.WriteExact(data, size));
}
