#pragma once

#include "resdb/cIKWReadRecord.h"
#include "resdb/cKWSaveFileRecordOf.h"

class cKWDBPackedMemoryRecord;

// The record through which stored objects read themselves: the typed record of one open record
// of the save file does the decoding, this class adds the sticky failure state, object
// references through the object table and variants whose objects are object references.
class cKWSaveFileReadRecord : public cKWSaveFileRecordOf<cIKWReadRecord, cKWDBPackedMemoryRecord>
{
public:
    cKWSaveFileReadRecord();
    cKWSaveFileReadRecord(const cKWSaveFileReadRecord&) = delete;
    cKWSaveFileReadRecord& operator=(const cKWSaveFileReadRecord&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;

    // Reads and drops the bytes.
    bool Skip(Uint32 bytes) override;
    bool ReadSint8(Sint8* out) override;
    bool ReadUint8(Uint8* out) override;
    bool ReadSint16(Sint16* out) override;
    bool ReadUint16(Uint16* out) override;
    bool ReadSint32(Sint32* out) override;
    bool ReadUint32(Uint32* out) override;
    bool ReadSint64(Sint64* out) override;
    bool ReadUint64(Uint64* out) override;
    bool ReadFloat32(Float32* out) override;
    bool ReadFloat64(Float64* out) override;
    // Cut to the buffer, always zero-terminated.
    bool ReadCString(char* buffer, Uint32 size) override;
    bool ReadString(cIKWString& out) override;
    bool ReadObject(cIKWSerializableObject* object) override;
    bool ReadBytes(void* data, Uint32 size) override;

    bool Open(cIKWDBSegmentSaveFile* segment, const cKWPersistResourceKey* key) override;
    bool ReadObjectRef(cIKWSerializableObject** out, bool loadNow) override;
    bool ReadResourceKey(cKWPersistResourceKey* key) override;
    bool ReadVariant(cKWVariant* value) override;

protected:
    // Released without closing: the opener closes first.
    virtual ~cKWSaveFileReadRecord();

private:
    // Runs the read unless the record has failed, and keeps its result.
    template <typename tRead>
    bool _Do(tRead read)
    {
        if (!mbOK)
            return false;
        if (!DoStep(read))
            _LogFailure();
        return mbOK;
    }
    // Once, when the record fails: a stored length or count that the record does not hold.
    void _LogFailure() const;
};
