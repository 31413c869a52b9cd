#pragma once

#include "resdb/cIKWDBSegment.h"
#include "util/cPXCriticalSection.h"

#include <atomic>

// The base of every segment kind: the reference count and the segment's re-entrant lock, and the
// public record operations as locked calls of the protected ones that each kind supplies. The
// count is atomic rather than kept under the lock: every record a segment hands out holds the
// segment, so it changes twice a record. A kind that overrides the two-argument
// GetResourceKeyList brings the one-argument form back into view with a using-declaration, and
// locks the listing itself when it needs to.
class cKWDBSegment : public cIKWDBSegment
{
public:
    cKWDBSegment() = default;
    cKWDBSegment(const cKWDBSegment&) = delete;
    cKWDBSegment& operator=(const cKWDBSegment&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The Release that would take the count below 1 calls Destroy.
    Uint32 Release() override;

    bool Lock() override;
    bool Unlock() override;
    bool GetResourceKeyList(cIKWResourceKeyList* list) override;
    Uint32 GetResourceKeyList(cIKWResourceKeyList* list,
                              const cIKWPersistResourceKeyFilter* filter) override;
    bool DoesRecordExist(const cKWPersistResourceKey& key) override;
    Sint32 GetRecordSize(const cKWPersistResourceKey& key) override;
    bool OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode) override;
    bool CreateNewRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out) override;
    bool CloseRecord(cIKWDBRecord*& record) override;
    bool CloseRecord(cIKWDBRecord& record) override;
    bool AbortRecord(cIKWDBRecord*& record) override;
    bool AbortRecord(cIKWDBRecord& record) override;
    bool DeleteRecord(const cKWPersistResourceKey& key) override;
    Sint32 ReadRecord(const cKWPersistResourceKey& key, void* buffer, Uint32& size) override;
    bool WriteRecord(const cKWPersistResourceKey& key, const void* data, Uint32 size) override;

    // Counts every change that can alter what a segment answers, in any segment: a record
    // written, created or deleted, a segment opened, closed or refreshed, and a resource
    // manager's segments or factories changed. Whoever keeps what it read drops it once the
    // count has moved.
    static Uint64 GetChangeCount();
    // Called after the change is complete, so a reader that saw the old count read old data.
    static void NoteChange();

protected:
    ~cKWDBSegment() override = default;

    // Notes a change after the operation that answered result, and answers it.
    static bool _Changed(bool result);

    // Deletes the segment; a kind closes and shuts itself down first.
    virtual void Destroy();

    // Called with the segment's lock held.
    virtual bool _DoesRecordExist(const cKWPersistResourceKey& key) = 0;
    virtual Sint32 _GetRecordSize(const cKWPersistResourceKey& key) = 0;
    virtual bool _OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode) = 0;
    virtual bool _CreateNewRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out) = 0;
    virtual bool _CloseRecord(cIKWDBRecord& record) = 0;
    virtual bool _AbortRecord(cIKWDBRecord& record) = 0;
    virtual bool _DeleteRecord(const cKWPersistResourceKey& key) = 0;
    virtual Sint32 _ReadRecord(const cKWPersistResourceKey& key, void* buffer, Uint32& size) = 0;
    virtual bool _WriteRecord(const cKWPersistResourceKey& key, const void* data, Uint32 size) = 0;

    std::atomic<Uint32> mRefCount{0};
    cPXCriticalSection mLock;
};
