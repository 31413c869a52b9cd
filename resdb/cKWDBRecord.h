#pragma once

#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBSegment.h"
#include "util/cKWRefPtr.h"

// The base of every record: its key, open mode and owning segment, with a plain 16-bit count
// (a record is used by one thread at a time). The segment kind supplies the raw operations.
class cKWDBRecord : public cIKWDBRecord
{
public:
    // The segment, when given, is held until Close or destruction.
    cKWDBRecord(const cKWPersistResourceKey& key, cIKWDBSegment* segment);
    explicit cKWDBRecord(cIKWDBSegment* segment);
    cKWDBRecord(const cKWDBRecord&) = delete;
    cKWDBRecord& operator=(const cKWDBRecord&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    cKWPersistResourceKey* GetKey(cKWPersistResourceKey& out) const override;
    Uint16 GetOpenMode() const override { return mOpenMode; }
    // The segment's CloseRecord with this record; the segment reference then goes.
    bool Close() override;
    void SetKey(const cKWPersistResourceKey& key) override { mKey = key; }
    void SetOpenMode(Uint16 mode) override { mOpenMode = mode; }

protected:
    ~cKWDBRecord() override = default;

    Uint16 mRefCount = 0;
    Uint16 mOpenMode = 0;
    cKWPersistResourceKey mKey;
    cKWRefPtr<cIKWDBSegment> mpSegment;
};
