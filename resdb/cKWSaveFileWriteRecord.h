#pragma once

#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWSaveFileRecordOf.h"

class cKWDBPackedReadWriteRecord;

// The record through which stored objects write themselves: the typed record of one open
// record of the save file does the encoding, this class adds the sticky failure state, object
// references registered with the object table and variants whose objects are object references.
class cKWSaveFileWriteRecord
    : public cKWSaveFileRecordOf<cIKWWriteRecord, cKWDBPackedReadWriteRecord>
{
public:
    cKWSaveFileWriteRecord();
    cKWSaveFileWriteRecord(const cKWSaveFileWriteRecord&) = delete;
    cKWSaveFileWriteRecord& operator=(const cKWSaveFileWriteRecord&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;

    bool Flush() override { return true; }
    bool WriteSint8(Sint8 value) override;
    bool WriteUint8(Uint8 value) override;
    bool WriteSint16(Sint16 value) override;
    bool WriteUint16(Uint16 value) override;
    bool WriteSint32(Sint32 value) override;
    bool WriteUint32(Uint32 value) override;
    bool WriteSint64(Sint64 value) override;
    bool WriteUint64(Uint64 value) override;
    bool WriteFloat32(Float32 value) override;
    bool WriteFloat64(Float64 value) override;
    bool WriteChars(const char* text) override;
    bool WriteString(const cIKWString& text) override;
    bool WriteObject(cIKWSerializableObject* object) override;
    bool WriteBytes(const void* data, Uint32 size) override;

    bool Open(cIKWDBSegmentSaveFile* segment, const cKWPersistResourceKey* key,
              bool fromStart) override;
    bool WriteObjectRef(cIKWSerializableObject* object) override;
    bool WriteResourceKey(const cKWPersistResourceKey* key) override;
    bool WriteVariant(const cKWVariant* value) override;

protected:
    // Released without closing: the opener closes first.
    virtual ~cKWSaveFileWriteRecord();

private:
    template <typename tWrite>
    bool _Do(tWrite write)
    {
        return DoStep(write);
    }
};
