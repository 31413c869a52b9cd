#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWDBRecord;
class cIKWPersistResourceKeyFilter;
class cIKWResourceKeyList;
class cIKWString;

constexpr Uint32 kKWDBSegmentIID = 0x656b8f0c;

// One source of records in the resource database: a packed database file, a city's save file,
// a folder of loose files or a folder tree of packed files. Records are named by resource key.
class cIKWDBSegment : public cIKWUnknown
{
public:
    // Once only: takes the path when one is given and the owner's segment id.
    virtual bool Init(Uint32 segmentId, const cIKWString* path, Uint32 flags) = 0;
    virtual bool InitDefault() = 0;
    virtual bool Shutdown() = 0;
    // Writing implies reading.
    virtual bool Open(bool read, bool write) = 0;
    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool Flush() = 0;
    virtual void GetPath(cIKWString& out) = 0;
    // Refused while open.
    virtual bool SetPath(const cIKWString& path) = 0;
    // Holds the segment across several calls; re-entrant for the thread that holds it.
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;
    virtual Uint32 GetSegmentID() = 0;
    virtual void SetSegmentID(const Uint32& segmentId) = 0;
    virtual Uint32 GetRecordCount(const cIKWPersistResourceKeyFilter* filter) = 0;
    // True when the segment holds at least one key; the keys are added to the list.
    virtual bool GetResourceKeyList(cIKWResourceKeyList* list) = 0;
    // Adds every key that the filter accepts (every key without a filter) to the list when one
    // is given, and answers how many passed.
    virtual Uint32 GetResourceKeyList(cIKWResourceKeyList* list,
                                      const cIKWPersistResourceKeyFilter* filter) = 0;
    virtual bool DoesRecordExist(const cKWPersistResourceKey& key) = 0;
    // -1 for a missing record.
    virtual Sint32 GetRecordSize(const cKWPersistResourceKey& key) = 0;
    // On success out holds the record with one reference for the caller.
    virtual bool OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode) = 0;
    virtual bool CreateNewRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out) = 0;
    // Keeps what was written to the record and ends its use. The pointer form also releases the
    // caller's reference when the segment took the record back; the pointer keeps its value.
    virtual bool CloseRecord(cIKWDBRecord*& record) = 0;
    virtual bool CloseRecord(cIKWDBRecord& record) = 0;
    // Ends the record's use without keeping its changes.
    virtual bool AbortRecord(cIKWDBRecord*& record) = 0;
    virtual bool AbortRecord(cIKWDBRecord& record) = 0;
    virtual bool DeleteRecord(const cKWPersistResourceKey& key) = 0;
    // Without a buffer: the record's size. With one: copies up to size bytes, stores the count
    // in size and answers it. -1 when the record cannot be read.
    virtual Sint32 ReadRecord(const cKWPersistResourceKey& key, void* buffer, Uint32& size) = 0;
    virtual bool WriteRecord(const cKWPersistResourceKey& key, const void* data, Uint32 size) = 0;
};
