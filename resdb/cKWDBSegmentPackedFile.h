#pragma once

#include "resdb/KWPackedFileFormat.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBSegmentPackedFile.h"
#include "resdb/cKWDBPackedMemoryRecord.h"
#include "resdb/cKWDBSegment.h"
#include "resdb/cKWNodePool.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class cKWDBPackedRecord;
class cKWDBPackedReadWriteRecord;

// The segment over one packed database file. The index lives in memory; records are handed out
// as file, memory or read-write records and stored, compressed where the rules ask, when they
// are closed. Flushing writes the index, the free-range table and last the header, and a flush
// never overwrites what the header on disk still refers to: new data goes to space that was free
// at the last flush or to the end of the file, and space freed since then is reused only after
// the next header is written. A flush that fails thus leaves the file readable as it was after
// the last one that succeeded.
class cKWDBSegmentPackedFile : public cKWDBSegment, public cIKWDBSegmentPackedFile
{
public:
    cKWDBSegmentPackedFile();

    // The base of a packed database in the file, or -1.
    static Sint32 ProbePackedFile(const cIKWString& path, bool searchEmbedded);

    // cIKWUnknown
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cIKWDBSegment
    bool Init(Uint32 segmentId, const cIKWString* path, Uint32 flags) override;
    bool InitDefault() override;
    bool Shutdown() override;
    bool Open(bool read, bool write) override;
    bool IsOpen() override;
    bool Close() override;
    bool Flush() override;
    void GetPath(cIKWString& out) override;
    bool SetPath(const cIKWString& path) override;
    Uint32 GetSegmentID() override;
    void SetSegmentID(const Uint32& segmentId) override;
    Uint32 GetRecordCount(const cIKWPersistResourceKeyFilter* filter) override;
    using cKWDBSegment::GetResourceKeyList;
    Uint32 GetResourceKeyList(cIKWResourceKeyList* list,
                              const cIKWPersistResourceKeyFilter* filter) override;

    // cIKWDBSegmentPackedFile
    cIKWDBSegment* GetDBSegment() override { return this; }
    Uint32 GetBaseOffset() override;
    bool SetBaseOffset(Uint32 offset) override;
    void GetHeaderOwnerValues(Uint32& value1, Uint32& value2) override;
    void GetOwnerValues(Uint32& value1, Uint32& value2) override;
    void SetOwnerValues(Uint32 value1, Uint32 value2) override;
    bool SetBufferSizes(Sint32 readSize, Sint32 writeSize) override;
    bool SetPolicy(Uint32 flags) override;
    void SetCompactionRatio(Float32 ratio) override;
    bool IsRecordOpen(const cKWPersistResourceKey& key) override;
    bool CreateRecordFile(cIKWDBSegment* segment, cIKWStreamAdapter** out) override;
    Sint32 GetStoredSize(const cKWPersistResourceKey& key) override;
    Sint32 ReadStoredRecord(const cKWPersistResourceKey& key, void* buffer, Uint32& size) override;
    bool WriteStoredRecord(const cKWPersistResourceKey& key, const void* data,
                           Uint32 size) override;
    Sint32 GetRecordOffset(const cKWPersistResourceKey& key) override;
    Uint32 GetTypeCount() override;
    Uint32 GetGroupCount() override;
    void SetTypeGroupTracking(bool on) override;
    Sint32 CopyRecordsFromFile(const cIKWString& path, const cIKWPersistResourceKeyFilter* filter,
                               bool fromOther, bool keepSource) override;
    Sint32 CopyRecords(cIKWDBSegment* segment, const cIKWPersistResourceKeyFilter* filter,
                       bool fromOther, bool keepSource) override;
    bool Compact() override;
    void SetCompressAll(bool on) override;
    void SetTypeCompressed(Uint32 type, bool on) override;
    void SetGroupCompressed(Uint32 group, bool on) override;
    bool IsCompressed(const cKWPersistResourceKey& key) override;
    void SetCompressedEntry(const cKWPersistResourceKey& key, bool compressed,
                            Uint32 uncompressedSize) override;
    Sint32 GetCompressedSize(const cKWPersistResourceKey& key) override;
    bool AllocateSpace(Uint32& offset, Uint32 size) override;
    bool FreeSpace(Uint32 offset, Uint32 size) override;
    bool GetFreeSpace(Uint32& count, Uint32& bytes) override;
    bool OpenRecordForWrite(const cKWPersistResourceKey& key, cIKWDBRecord** out) override;
    bool ExportRecordToFile(const cKWPersistResourceKey& key, const cIKWString& path) override;
    bool WriteRecordFromFile(const cKWPersistResourceKey& key, const cIKWString& path) override;
    bool GetTimes(Uint32& creation, Uint32& modification) override;
    bool SeekTo(Uint32 offset) override;
    bool ReadAt(void* buffer, Uint32 offset, Uint32 size) override;
    bool ReadAtMost(void* buffer, Uint32 offset, Uint32& size) override;
    bool WriteAt(const void* data, Uint32 offset, Uint32 size) override;

protected:
    ~cKWDBSegmentPackedFile() override;

    void Destroy() override;

    bool _DoesRecordExist(const cKWPersistResourceKey& key) override;
    Sint32 _GetRecordSize(const cKWPersistResourceKey& key) override;
    bool _OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode) override;
    bool _CreateNewRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out) override;
    bool _CloseRecord(cIKWDBRecord& record) override;
    bool _AbortRecord(cIKWDBRecord& record) override;
    bool _DeleteRecord(const cKWPersistResourceKey& key) override;
    Sint32 _ReadRecord(const cKWPersistResourceKey& key, void* buffer, Uint32& size) override;
    bool _WriteRecord(const cKWPersistResourceKey& key, const void* data, Uint32 size) override;

private:
    struct sIndexEntry
    {
        Uint32 offset = 0;
        Uint32 size = 0;
    };
    using tIndex =
        std::unordered_map<cKWPersistResourceKey, sIndexEntry, cKWPersistResourceKeyHash,
                           std::equal_to<cKWPersistResourceKey>,
                           tKWNodeAllocator<std::pair<const cKWPersistResourceKey, sIndexEntry>>>;
    using tOpenRecords =
        std::multimap<cKWPersistResourceKey, cKWDBPackedRecord*, std::less<cKWPersistResourceKey>,
                      tKWNodeAllocator<std::pair<const cKWPersistResourceKey, cKWDBPackedRecord*>>>;
    using tBytes = cKWDBPackedMemoryRecord::tBytes;
    // Writes a plain record of the given size into the space at the offset.
    using tRecordWriter = std::function<bool(Uint32 offset)>;

    bool _IsWritable() const { return (mOpenMode & kKWDBRecordModeWrite) != 0; }
    void _LogError(const char* operation, const char* what) const;

    cPXString _FolderOfFile() const;
    void _RemoveInterruptedCompactions() const;
    bool _OpenFile();
    // Opens the file in the mode set; when that fails the segment is left closed.
    bool _OpenFileOrClose();
    bool _StartAfresh();
    bool _ReadDatabase();
    // Takes the free ranges; for writing only those that nothing else claims, and false when
    // records or tables overlap.
    bool _TakeLayout(const std::vector<sKWDBPFHole>& holes, Uint64 length);
    void _DropState();
    bool _WriteNewHeader();
    Uint64 _DatabaseLength();

    cKWDBPackedRecord* _FindOpenRecord(const cKWPersistResourceKey& key) const;
    cKWDBPackedRecord* _FindOpenRecord(const cIKWDBRecord& record) const;
    tOpenRecords::const_iterator _FindOpenEntry(const cIKWDBRecord& record) const;
    // SeekTo and ReadAt for a caller that holds the lock already.
    bool _SeekFile(Uint32 offset);
    bool _ReadFile(void* buffer, Uint32 offset, Uint32 size);
    // Serves a read from the block read ahead; false when the caller must read the file.
    bool _ReadAhead(void* buffer, Uint32 offset, Uint32 size);
    bool _ShouldCompress(const cKWPersistResourceKey& key, Uint32 size) const;
    bool _ReadStored(const sIndexEntry& entry, std::vector<Uint8>& out);
    // Reads and expands a compressed record of the entry into out.
    bool _ReadCompressed(const sIndexEntry& entry, Uint32 plainSize, std::vector<Uint8>& out);
    bool _Decompress(const Uint8* stored, Uint32 storedSize, Uint32 expectedSize, void* out,
                     Uint32 capacity);
    bool _RegisterRecord(cKWDBPackedRecord* record, cIKWDBRecord** out);
    bool _EndRecord(cIKWDBRecord& record, bool store);
    // Keeps the buffer of a memory record that is closing for the next one to read into.
    void _KeepSpareBytes(const tBytes& bytes);

    void _Count(const cKWPersistResourceKey& key, Sint32 delta);
    void _AddIndexEntry(const cKWPersistResourceKey& key, Uint32 offset, Uint32 size);
    bool _RemoveStoredRecord(const cKWPersistResourceKey& key);
    bool _StoreBytes(const cKWPersistResourceKey& key, const Uint8* data, Uint32 size,
                     bool mayCompress);
    bool _StoreWrittenRecord(cKWDBPackedReadWriteRecord& record);
    // Stores the plain bytes compressed when that pays; answers false when it stored nothing.
    bool _StoreCompressed(const cKWPersistResourceKey& key, const Uint8* data, Uint32 size,
                          bool& failed);
    bool _StorePlain(const cKWPersistResourceKey& key, Uint32 size, const tRecordWriter& writer);

    void _ListFreeRange(Uint32 offset, Uint32 size);
    void _MergedFreeRanges(const std::vector<sKWDBPFHole>& extra,
                           std::map<Uint32, Uint32>& out) const;
    bool _TakeSpace(Uint32& offset, Uint32 size, bool reuse);
    bool _IsCompactionDue();
    bool _FlushState();
    bool _WriteDirectory();
    bool _DoCompact();
    bool _CopyOneRecord(cIKWDBSegment& source, cIKWDBSegment& target,
                        const cKWPersistResourceKey& key);

    bool mbInitialised = false;
    Uint32 mSegmentID = 0;
    Uint32 mOpenMode = 0;
    // Opening fills the index with one node per record and closing empties it; the nodes of
    // both come from a pool of the segment's own, as do those of the open records.
    cKWNodePool mIndexNodes;
    tIndex mIndex{tIndex::allocator_type(mIndexNodes)};
    bool mbIndexChanged = false;
    cPXString mPath;
    cPXFile mFile;
    Uint32 mBaseOffset = 0;
    Sint32 mReadBufferSize = -1;
    Sint32 mWriteBufferSize = -1;
    Uint32 mOwnerValue1 = 0;
    Uint32 mOwnerValue2 = 0;
    Uint32 mReadIntoMemoryLimit = 512;
    // Each open record holds one reference of ours.
    cKWNodePool mOpenRecordNodes;
    tOpenRecords mOpenRecords{tOpenRecords::allocator_type(mOpenRecordNodes)};
    // The header as it stands in the file.
    sKWDBPFHeader mHeader;
    Uint32 mPolicy = kKWDBPolicyAutoCompact | kKWDBPolicyReuseFreeSpace;
    Float32 mCompactionRatio = 0.15f;
    // Free ranges by size, one per size; all of it was free when the header was last written.
    std::map<Uint32, Uint32> mFreeRanges;
    // Space freed since the header was last written, which that header may still refer to.
    std::vector<sKWDBPFHole> mPendingFree;
    // Space taken since the header was last written: freed again, it is free at once.
    std::set<std::pair<Uint32, Uint32>> mNewSpace;
    bool mbFreeRangesChanged = false;
    bool mbCompacting = false;
    bool mbTracking = false;
    std::map<Uint32, Uint32> mTypeCounts;
    std::map<Uint32, Uint32> mGroupCounts;
    bool mbDirectoryChanged = false;
    bool mbCompressAll = true;
    std::set<Uint32> mTypesToCompress;
    std::set<Uint32> mGroupsToCompress;
    std::map<cKWPersistResourceKey, Uint32> mCompressedEntries;
    std::vector<Uint8> mScratch;
    // A small buffer that no record holds any more, so that reading many small records in turn
    // does not allocate one each.
    tBytes mpSpareBytes;
    // Reads that follow one another in a file this segment cannot write come from a block read
    // ahead, as a system call costs more than copying what it brings. The block is dropped once
    // a change through any segment is counted, and on closing.
    static constexpr Uint32 kReadAheadSize = 32768;
    struct sReadAhead
    {
        std::vector<Uint8> bytes;
        Uint64 start = 0;
        Uint32 length = 0;
        Uint64 changes = 0;
        Uint64 next = 0; // where the last read ended
    };
    sReadAhead mReadAhead;
};
