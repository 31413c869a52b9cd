#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWDBRecord;
class cIKWDBSegment;
class cIKWPersistResourceKeyFilter;
class cIKWStreamAdapter;
class cIKWString;

constexpr Uint32 kKWDBSegmentPackedFileIID = 0x286d4a6a;
constexpr Uint32 kKWDBSegmentPackedFileCID = 0x086d4a89;

// Segment policy bits.
constexpr Uint32 kKWDBPolicyAutoCompact = 1;
constexpr Uint32 kKWDBPolicyReuseFreeSpace = 2;

// The packed-file side of a segment over one packed database file: its place in the file, the
// header's owner values, the free space, which records are stored compressed, copying and
// compaction, and reads and writes at offsets from the database's base. Offsets, sizes and
// records are those of the packed database file format.
class cIKWDBSegmentPackedFile : public cIKWUnknown
{
public:
    // Without a new reference.
    virtual cIKWDBSegment* GetDBSegment() = 0;
    virtual bool InitDefault() = 0;
    virtual bool Shutdown() = 0;
    virtual Uint32 GetBaseOffset() = 0;
    // Refused while open.
    virtual bool SetBaseOffset(Uint32 offset) = 0;
    virtual void GetPath(cIKWString& out) = 0;
    virtual bool SetPath(const cIKWString& path) = 0;
    // The values of the header as read.
    virtual void GetHeaderOwnerValues(Uint32& value1, Uint32& value2) = 0;
    // The values that the next header written will carry.
    virtual void GetOwnerValues(Uint32& value1, Uint32& value2) = 0;
    virtual void SetOwnerValues(Uint32 value1, Uint32 value2) = 0;
    // -1 takes the file's default.
    virtual bool SetBufferSizes(Sint32 readSize, Sint32 writeSize) = 0;
    virtual bool SetPolicy(Uint32 flags) = 0;
    virtual void SetCompactionRatio(Float32 ratio) = 0;
    virtual bool IsRecordOpen(const cKWPersistResourceKey& key) = 0;
    // A new record-file adaptor bound to the segment, with one reference for the caller.
    virtual bool CreateRecordFile(cIKWDBSegment* segment, cIKWStreamAdapter** out) = 0;
    // The size in the file; -1 when missing or closed.
    virtual Sint32 GetStoredSize(const cKWPersistResourceKey& key) = 0;
    // Like ReadRecord, but a compressed record is copied as stored.
    virtual Sint32 ReadStoredRecord(const cKWPersistResourceKey& key, void* buffer,
                                    Uint32& size) = 0;
    // Like WriteRecord, but the bytes are stored as given, never compressed.
    virtual bool WriteStoredRecord(const cKWPersistResourceKey& key, const void* data,
                                   Uint32 size) = 0;
    virtual Sint32 GetRecordOffset(const cKWPersistResourceKey& key) = 0;
    virtual Uint32 GetTypeCount() = 0;
    virtual Uint32 GetGroupCount() = 0;
    virtual void SetTypeGroupTracking(bool on) = 0;
    // Copies the records that the filter accepts from the other segment (fromOther) or into it,
    // deleting each copied record from its source unless keepSource; answers the number copied,
    // -1 when the file cannot be opened.
    virtual Sint32 CopyRecordsFromFile(const cIKWString& path,
                                       const cIKWPersistResourceKeyFilter* filter, bool fromOther,
                                       bool keepSource) = 0;
    virtual Sint32 CopyRecords(cIKWDBSegment* segment, const cIKWPersistResourceKeyFilter* filter,
                               bool fromOther, bool keepSource) = 0;
    // Rewrites the file without its free space.
    virtual bool Compact() = 0;
    virtual bool IsOpen() = 0;
    virtual void SetCompressAll(bool on) = 0;
    virtual void SetTypeCompressed(Uint32 type, bool on) = 0;
    virtual void SetGroupCompressed(Uint32 group, bool on) = 0;
    virtual bool IsCompressed(const cKWPersistResourceKey& key) = 0;
    virtual void SetCompressedEntry(const cKWPersistResourceKey& key, bool compressed,
                                    Uint32 uncompressedSize) = 0;
    // The stored size of a compressed record, else -1.
    virtual Sint32 GetCompressedSize(const cKWPersistResourceKey& key) = 0;
    virtual bool AllocateSpace(Uint32& offset, Uint32 size) = 0;
    virtual bool FreeSpace(Uint32 offset, Uint32 size) = 0;
    virtual bool GetFreeSpace(Uint32& count, Uint32& bytes) = 0;
    virtual bool OpenRecordForWrite(const cKWPersistResourceKey& key, cIKWDBRecord** out) = 0;
    virtual bool ExportRecordToFile(const cKWPersistResourceKey& key, const cIKWString& path) = 0;
    virtual bool WriteRecordFromFile(const cKWPersistResourceKey& key, const cIKWString& path) = 0;
    virtual bool GetTimes(Uint32& creation, Uint32& modification) = 0;
    virtual bool SeekTo(Uint32 offset) = 0;
    virtual bool ReadAt(void* buffer, Uint32 offset, Uint32 size) = 0;
    // size becomes the number of bytes read.
    virtual bool ReadAtMost(void* buffer, Uint32 offset, Uint32& size) = 0;
    virtual bool WriteAt(const void* data, Uint32 offset, Uint32 size) = 0;
};
