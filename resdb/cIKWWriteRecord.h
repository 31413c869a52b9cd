#pragma once

#include "framework/cIKWWriteStream.h"
#include "resdb/cKWPersistResourceKey.h"

class cIKWDBSegmentSaveFile;
class cIKWDBTypedRecord;
class cKWVariant;

constexpr Uint32 kKWWriteRecordIID = 0x6999a8fb;

// A record of a save file opened for writing, which is also the stream that every stored
// object writes itself into. Its failure sticks: after the first failed operation every further
// one answers false and writes nothing.
class cIKWWriteRecord : public cIKWWriteStream
{
public:
    // With fromStart writing begins at the first byte, else after what the record holds.
    virtual bool Open(cIKWDBSegmentSaveFile* segment, const cKWPersistResourceKey* key,
                      bool fromStart) = 0;
    // Hands the record back to the segment, which keeps what was written; false, with the
    // record kept, when that fails.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    // Without a new reference.
    virtual cIKWDBTypedRecord* GetTypedRecord() const = 0;
    virtual cIKWDBSegmentSaveFile* GetSegment() const = 0;
    // Writes the reference and registers the object with the save file's object table, which
    // then writes the object itself once; null writes a null reference.
    virtual bool WriteObjectRef(cIKWSerializableObject* object) = 0;
    virtual bool WriteResourceKey(const cKWPersistResourceKey* key) = 0;
    // A tag word, then an object reference for an object value or else the typed record's
    // variant form.
    virtual bool WriteVariant(const cKWVariant* value) = 0;
};
