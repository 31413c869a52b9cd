/*
 * Stands in for a database's storage and its client types by keeping everything in memory. A
 * segment hands out records that work on copies of its stored bytes, and closing a record opened
 * for writing copies those bytes back. A factory creates byte-holding resources and fills them
 * from such records. Public counters and fail or refuse flags let a test watch each step or make
 * it fail. Objects are reference counted, and their destructors report to optional counters that
 * must outlive them.
 */
#pragma once

// In-memory records and segments for the resource database tests.

#include "resdb/cIKWPersistResourceKeyFilter.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWDBSegment.h"
#include "resdb/cKWDBTypedRecord.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWPersistResourceFactoryBase.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using cBytes = std::vector<Uint8>;

// A record over a byte vector. Reads past the end fail without moving; writes grow it.
class cTestRecord : public cKWDBTypedRecord
{
public:
    cTestRecord(const cKWPersistResourceKey& key, cIKWDBSegment* segment, bool littleEndian,
                cBytes bytes = {})
        : cKWDBTypedRecord(key, segment, littleEndian), bytes(std::move(bytes))
    {
    }

    bool ReadBytes(void* buffer, Uint32 size) override
    {
        // Testing size first keeps the subtraction from wrapping below zero. With 3 bytes stored,
        // reading 2 at position 2 compares 2 > 1 and fails, leaving position at 2.
        if (failReads || size > bytes.size() || position > bytes.size() - size)
            return false;
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (size > 0)
            std::memcpy(buffer, bytes.data() + position, size);
        position += size;
        return true;
    }
    bool WriteBytes(const void* data, Uint32 size) override
    {
        if (failWrites)
            return false;
        // Bytes already present are overwritten and only the excess grows the vector: writing 2
        // bytes at position 3 of a 4-byte record leaves 5 bytes.
        if (position + size > bytes.size())
            bytes.resize(position + size);
        if (size > 0)
            std::memcpy(bytes.data() + position, data, size);
        position += size;
        return true;
    }
    Uint32 GetSize() override { return static_cast<Uint32>(bytes.size()); }
    bool SetSize(Uint32 size) override
    {
        // The position stays where it was, so after shrinking it can lie past the end. Reads then
        // fail until a seek, while a write fills the gap with zeros.
        bytes.resize(size);
        return true;
    }
    Uint32 GetPosition() override { return position; }
    bool Seek(Uint32 to) override
    {
        // Seeking to exactly the size is allowed; that is where a write appends.
        if (!canSeek || to > bytes.size())
            return false;
        position = to;
        return true;
    }
    bool SeekRelative(Sint32 offset) override
    {
        // The sum is formed in 64 bits so that a step before the start shows as negative: position
        // 2 with offset -3 gives -1 and fails instead of wrapping to a huge position.
        const Sint64 to = static_cast<Sint64>(position) + offset;
        return to >= 0 && Seek(static_cast<Uint32>(to));
    }

    cIKWDBSegment* Segment() const { return mpSegment; }
    Uint16 RefCount() const { return mRefCount; }

    cBytes bytes;
    Uint32 position = 0;
    bool failReads = false;
    bool failWrites = false;
    bool canSeek = true;
};

// A segment of records kept in memory. Records opened for writing are stored when closed.
class cTestSegment : public cKWDBSegment
{
public:
    using cKWDBSegment::GetResourceKeyList;

    explicit cTestSegment(Uint32 segmentId = 0, bool littleEndian = true)
        : mSegmentID(segmentId), mbLittleEndian(littleEndian)
    {
    }

    // Stores the record as a writing segment would, change signal included.
    void Put(const cKWPersistResourceKey& key, cBytes bytes)
    {
        // Goes straight into the map, so neither the open and close counters nor refuseOpen play a
        // part.
        records[key] = std::move(bytes);
        NoteChange();
    }

    bool Init(Uint32 segmentId, const cIKWString*, Uint32) override
    {
        mSegmentID = segmentId;
        return true;
    }
    bool InitDefault() override { return true; }
    bool Shutdown() override { return true; }
    bool Open(bool, bool) override { return true; }
    bool IsOpen() override { return true; }
    bool Close() override { return true; }
    bool Flush() override { return true; }
    void GetPath(cIKWString& out) override { out.FromChar(path.c_str()); }
    bool SetPath(const cIKWString& newPath) override
    {
        path = newPath.ToChar();
        return true;
    }
    Uint32 GetSegmentID() override { return mSegmentID; }
    void SetSegmentID(const Uint32& segmentId) override { mSegmentID = segmentId; }
    Uint32 GetRecordCount(const cIKWPersistResourceKeyFilter* filter) override
    {
        // A null list makes the listing count only, so both calls agree on what the filter
        // accepts.
        return GetResourceKeyList(nullptr, filter);
    }
    Uint32 GetResourceKeyList(cIKWResourceKeyList* list,
                              const cIKWPersistResourceKeyFilter* filter) override
    {
        // Held for the whole walk, including the calls into the filter and the list. Keys are
        // visited in the map's sorted order, and a null filter accepts every key.
        cPXCriticalSectionLock lock(mLock);
        Uint32 count = 0;
        for (const auto& [key, bytes] : records)
        {
            if (filter && !filter->Accepts(key))
                continue;
            if (list)
                list->AddKey(key);
            ++count;
        }
        return count;
    }

    Uint32 RefCount() const { return mRefCount; }
    // Counts records handed out and neither closed nor aborted yet; a refused close leaves its
    // record counted.
    size_t OpenRecordCount() const { return mOpen.size(); }

    std::map<cKWPersistResourceKey, cBytes> records;
    std::string path = "test segment";
    // The three counters count attempts, so refused or failed calls are included. Creating a
    // record also counts as an open.
    int opens = 0;
    int closes = 0;
    int aborts = 0;
    bool refuseOpen = false;
    bool refuseClose = false;
    bool failRecordReads = false;
    int* deaths = nullptr;

protected:
    ~cTestSegment() override
    {
        if (deaths)
            ++*deaths;
    }

    bool _DoesRecordExist(const cKWPersistResourceKey& key) override
    {
        return records.count(key) > 0;
    }
    Sint32 _GetRecordSize(const cKWPersistResourceKey& key) override
    {
        const auto found = records.find(key);
        // Minus one marks a missing record, which keeps it apart from an empty one of size 0.
        return found == records.end() ? -1 : static_cast<Sint32>(found->second.size());
    }
    bool _OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode) override
    {
        ++opens;
        const auto found = records.find(key);
        // A missing key is an error only for a reader. With the write bit set, the caller gets an
        // empty record, and the key enters the map only when that record is closed.
        if (refuseOpen || (found == records.end() && !(mode & kKWDBRecordModeWrite)))
            return false;
        return _Hand(key, found == records.end() ? cBytes{} : found->second, mode, out);
    }
    bool _CreateNewRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out) override
    {
        ++opens;
        // Unlike opening for write, creation never hands out a record for a key that already
        // exists.
        if (refuseOpen || records.count(key))
            return false;
        return _Hand(key, {}, kKWDBRecordModeReadWrite, out);
    }
    bool _CloseRecord(cIKWDBRecord& record) override
    {
        ++closes;
        // A refused close stops before _Detach, so the record stays open and its bytes are not
        // stored; it can still be closed or aborted later.
        return !refuseClose && _Detach(record, true);
    }
    bool _AbortRecord(cIKWDBRecord& record) override
    {
        ++aborts;
        // Discards what was written, and refuseClose has no effect here.
        return _Detach(record, false);
    }
    bool _DeleteRecord(const cKWPersistResourceKey& key) override { return records.erase(key) > 0; }
    Sint32 _ReadRecord(const cKWPersistResourceKey& key, void* buffer, Uint32& size) override
    {
        const auto found = records.find(key);
        if (found == records.end())
            return -1;
        const Uint32 stored = static_cast<Uint32>(found->second.size());
        // Without a buffer this is a size query, and the caller's size is left as it was.
        if (!buffer)
            return static_cast<Sint32>(stored);
        // On entry size is the buffer's capacity, on return the number of bytes copied. With 10
        // bytes stored and a capacity of 4, 4 bytes are copied and 4 is returned; the cut is not
        // reported as a failure.
        size = std::min(size, stored);
        std::memcpy(buffer, found->second.data(), size);
        return static_cast<Sint32>(size);
    }
    bool _WriteRecord(const cKWPersistResourceKey& key, const void* data, Uint32 size) override
    {
        const Uint8* bytes = static_cast<const Uint8*>(data);
        records[key] = cBytes(bytes, bytes + size);
        return true;
    }

private:
    bool _Hand(const cKWPersistResourceKey& key, cBytes bytes, Uint32 mode, cIKWDBRecord** out)
    {
        // The record gets its own copy of the bytes, so edits stay invisible to the segment until
        // _Detach stores them.
        cKWRefPtr<cTestRecord> record(new cTestRecord(key, this, mbLittleEndian, bytes));
        record->SetOpenMode(static_cast<Uint16>(mode));
        record->failReads = failRecordReads;
        mOpen.push_back(record);
        // This reference goes to the caller with the out pointer. The one in mOpen is separate,
        // and _Detach drops only that one.
        record->AddRef();
        *out = record.get();
        return true;
    }
    bool _Detach(cIKWDBRecord& record, bool keep)
    {
        // Finds the record by address, comparing both sides as the same base type. A record of
        // another segment, or one closed before, is not found and the call fails.
        const auto found = std::find_if(
            mOpen.begin(), mOpen.end(),
            [&](const auto& open) { return static_cast<cIKWDBRecord*>(open.get()) == &record; });
        if (found == mOpen.end())
            return false;
        cKWPersistResourceKey key;
        record.GetKey(key);
        // A record opened without the write bit never changes the map, even if its bytes were
        // altered. The copy must come before the erase, which invalidates the iterator and may
        // release the record.
        if (keep && (record.GetOpenMode() & kKWDBRecordModeWrite))
            records[key] = (*found)->bytes;
        mOpen.erase(found);
        return true;
    }

    Uint32 mSegmentID;
    bool mbLittleEndian;
    std::vector<cKWRefPtr<cTestRecord>> mOpen;
};

constexpr Uint32 kTestResourceIID = 0x7e5a0001;

// A resource that keeps the bytes of its record and may hold another resource.
class cTestResource : public cKWPersistResourceBase
{
public:
    explicit cTestResource(std::atomic<int>* deaths = nullptr) : mpDeaths(deaths) {}

    bool QueryInterface(Uint32 iid, void** out) override
    {
        // This id yields a pointer to the concrete class, so the caller must cast the result to
        // cTestResource. The added reference belongs to the caller.
        if (iid != kTestResourceIID)
            return cKWPersistResourceBase::QueryInterface(iid, out);
        *out = this;
        AddRef();
        return true;
    }

    cBytes bytes;
    // An owning reference: the held resource lives at least as long as this one, which lets tests
    // build chains.
    cKWRefPtr<cIKWPersistResource> held;

protected:
    ~cTestResource() override
    {
        if (mpDeaths)
            ++*mpDeaths;
    }

private:
    std::atomic<int>* mpDeaths;
};

// A factory of cTestResource for the types it is given; it reads and writes the record's bytes.
class cTestFactory : public cKWPersistResourceFactoryBase
{
public:
    using cKWPersistResourceFactoryBase::CreateInstance;

    explicit cTestFactory(std::set<Uint32> servedTypes, std::atomic<int>* deaths = nullptr)
        : types(std::move(servedTypes)), resourceDeaths(deaths)
    {
    }

    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override
    {
        // Counted before the type is checked, so refused types count too.
        ++plainCreations;
        return _Make(type, iid, out);
    }
    bool CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32 hint1, Uint32 hint2) override
    {
        ++hintedCreations;
        // The hints are only recorded; the created resource is the same as without them.
        lastHints[0] = hint1;
        lastHints[1] = hint2;
        return _Make(type, iid, out);
    }
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override
    {
        ++reads;
        auto* target = static_cast<cTestResource*>(resource);
        // Asks for the record's full size from its current position, so the record must stand at
        // 0. The resize happens even when the read is then made to fail.
        target->bytes.resize(record->GetSize());
        return !failReads &&
               record->ReadBytes(target->bytes.data(), static_cast<Uint32>(target->bytes.size()));
    }
    bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override
    {
        const auto* source = static_cast<cTestResource*>(resource);
        // Truncating first keeps the tail of a longer old record from surviving behind shorter new
        // bytes.
        return !failWrites && record->SetSize(0) &&
               record->WriteBytes(source->bytes.data(), static_cast<Uint32>(source->bytes.size()));
    }

    Uint32 RefCount() const { return mRefCount; }

    std::set<Uint32> types;
    std::atomic<int>* resourceDeaths;
    std::atomic<int> plainCreations{0};
    std::atomic<int> hintedCreations{0};
    std::atomic<int> reads{0};
    Uint32 lastHints[2] = {};
    bool failReads = false;
    bool failWrites = false;
    // Counts the death of the factory itself, whereas resourceDeaths is passed on to the resources
    // it makes.
    int* deaths = nullptr;

protected:
    ~cTestFactory() override
    {
        if (deaths)
            ++*deaths;
    }

private:
    bool _Make(Uint32 type, Uint32 iid, void** out)
    {
        if (!types.count(type))
            return false;
        cKWRefPtr<cTestResource> resource(new cTestResource(resourceDeaths));
        // On success the query adds the caller's reference before the local one goes. If the
        // resource refuses the id, the local reference is the last and destroys it, with out
        // untouched.
        return resource->QueryInterface(iid, out);
    }
};
