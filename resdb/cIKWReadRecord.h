#pragma once

#include "framework/cIKWReadStream.h"
#include "resdb/cKWPersistResourceKey.h"

class cIKWDBSegmentSaveFile;
class cIKWDBTypedRecord;
class cKWVariant;

constexpr Uint32 kKWReadRecordIID = 0x4999a8f5;

// A record of a save file opened for reading, which is also the stream that every stored
// object reads itself from. Its failure sticks: after the first failed operation every further
// one answers false and reads nothing.
class cIKWReadRecord : public cIKWReadStream
{
public:
    virtual bool Open(cIKWDBSegmentSaveFile* segment, const cKWPersistResourceKey* key) = 0;
    // Hands the record back to the segment; false, with the record kept, when that fails.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    // Without a new reference.
    virtual cIKWDBTypedRecord* GetTypedRecord() const = 0;
    virtual cIKWDBSegmentSaveFile* GetSegment() const = 0;
    // A stored object reference, resolved through the save file's object table; out receives a
    // reference, or null for a null reference. With loadNow the object reads its data at once.
    virtual bool ReadObjectRef(cIKWSerializableObject** out, bool loadNow) = 0;
    virtual bool ReadResourceKey(cKWPersistResourceKey* key) = 0;
    // A tag word, then an object reference or the typed record's variant form.
    virtual bool ReadVariant(cKWVariant* value) = 0;
};
