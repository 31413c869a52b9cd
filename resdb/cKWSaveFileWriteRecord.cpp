/*
 * Encodes values into one save-file record, in the form the read record expects. Open finds or
 * creates the record and puts the write position at its start or its end. Simple values go through
 * _Do as small lambdas on the typed record. Objects and references call out with this record as
 * the stream, so nested writes land in the same record and share mbOK, which those methods update
 * by hand.
 */
#include "resdb/cKWSaveFileWriteRecord.h"

#include "framework/cIKWSerializableObject.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPersistObjectTable.h"
#include "resdb/cKWDBPackedReadWriteRecord.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

namespace
{

// Must equal kVariantObjectTag of the read record. Variants that hold no object get 0 in its
// place.
constexpr Uint32 kObjectVariantTag = 0xa9bee9ac;

} // namespace

cKWSaveFileWriteRecord::cKWSaveFileWriteRecord() = default;

cKWSaveFileWriteRecord::~cKWSaveFileWriteRecord() = default;

bool cKWSaveFileWriteRecord::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWriteStreamIID || iid == kKWWriteRecordIID || iid == kKWUnknownIID)
    {
        *out = static_cast<cIKWWriteRecord*>(this);
        AddRef();
        return true;
    }
    return false;
}

// ---- Stream values

bool cKWSaveFileWriteRecord::WriteSint8(Sint8 value)
{
    // The parameter is generic so that one lambda serves both the concrete packed record and the
    // typed interface.
    return _Do([&](auto& record) { return record.WriteSint8(value); });
}

bool cKWSaveFileWriteRecord::WriteUint8(Uint8 value)
{
    return _Do([&](auto& record) { return record.WriteUint8(value); });
}

bool cKWSaveFileWriteRecord::WriteSint16(Sint16 value)
{
    return _Do([&](auto& record) { return record.WriteSint16(value); });
}

bool cKWSaveFileWriteRecord::WriteUint16(Uint16 value)
{
    return _Do([&](auto& record) { return record.WriteUint16(value); });
}

bool cKWSaveFileWriteRecord::WriteSint32(Sint32 value)
{
    return _Do([&](auto& record) { return record.WriteSint32(value); });
}

bool cKWSaveFileWriteRecord::WriteUint32(Uint32 value)
{
    return _Do([&](auto& record) { return record.WriteUint32(value); });
}

bool cKWSaveFileWriteRecord::WriteSint64(Sint64 value)
{
    return _Do([&](auto& record) { return record.WriteSint64(value); });
}

bool cKWSaveFileWriteRecord::WriteUint64(Uint64 value)
{
    return _Do([&](auto& record) { return record.WriteUint64(value); });
}

bool cKWSaveFileWriteRecord::WriteFloat32(Float32 value)
{
    return _Do([&](auto& record) { return record.WriteFloat32(value); });
}

bool cKWSaveFileWriteRecord::WriteFloat64(Float64 value)
{
    return _Do([&](auto& record) { return record.WriteFloat64(value); });
}

bool cKWSaveFileWriteRecord::WriteChars(const char* text)
{
    // Null marks the record as failed, while an empty text is written like any other string.
    if (!text)
    {
        mbOK = false;
        return false;
    }
    // The text is stored in the same form as by WriteString, which is what ReadCString relies on
    // when it reads through ReadString.
    return WriteString(cPXString(text));
}

bool cKWSaveFileWriteRecord::WriteString(const cIKWString& text)
{
    return _Do([&](auto& record) { return record.WriteString(text); });
}

bool cKWSaveFileWriteRecord::WriteObject(cIKWSerializableObject* object)
{
    if (!mbOK)
        return false;
    // The last operand is evaluated after Write has returned, so a nested write that failed is not
    // hidden by an object that reports success.
    mbOK = object && object->Write(*this) && mbOK;
    return mbOK;
}

bool cKWSaveFileWriteRecord::WriteBytes(const void* data, Uint32 size)
{
    return _Do([&](auto& record) { return record.WriteBytes(data, size); });
}

// ---- The record

bool cKWSaveFileWriteRecord::Open(cIKWDBSegmentSaveFile* segment, const cKWPersistResourceKey* key,
                                  bool fromStart)
{
    // Any record still open goes back first. Close returns the failure state too, so an earlier
    // failure ends the call here.
    if (!Close())
        return false;
    if (!segment || !key)
    {
        mbOK = false;
        mpSegment.Reset();
        return false;
    }
    mpSegment = segment;
    // Success is judged below by mpRecord alone, so a pointer left from before would pass for a
    // newly opened record.
    mpRecord.Reset();
    mpDirect = nullptr;
    cIKWDBSegment* database = segment->GetDBSegment();
    cIKWDBRecord* opened = nullptr;
    // Creation is tried only when opening fails, so an existing record keeps its contents for
    // appending.
    if (database &&
        (database->OpenRecord(*key, &opened, kKWDBRecordModeWrite) ||
         database->CreateNewRecord(*key, &opened)) &&
        opened)
    {
        // Written from its start, a record holds only what is written now.
        if (KWQuery(opened, kKWDBTypedRecordIID, mpRecord.AsOutParam()))
        {
            mpDirect = dynamic_cast<cKWDBPackedReadWriteRecord*>(mpRecord.get());
            // The size is cut before the seek. For a stored record of 100 bytes, writing 40 from
            // the start leaves 40, with no old bytes behind them; without fromStart the next byte
            // goes to position 100.
            if (fromStart)
                mpRecord->SetSize(0);
            mpRecord->Seek(fromStart ? 0 : mpRecord->GetSize());
        }
        else
            database->CloseRecord(*opened);
        // The query gave mpRecord a reference of its own, so the one from opening or creating is
        // dropped either way.
        opened->Release();
    }
    mbOK = mpRecord != nullptr;
    // Without a record the segment is let go as well, so a failed open does not keep it alive.
    if (!mbOK)
        mpSegment.Reset();
    return mbOK;
}

// ---- References, keys and variants

bool cKWSaveFileWriteRecord::WriteObjectRef(cIKWSerializableObject* object)
{
    cIKWPersistObjectTable* table = mpSegment ? mpSegment->GetObjectTable() : nullptr;
    if (!mbOK || !table)
        return false;
    // The table writes through this record, so mbOK may turn false during the call and is read
    // only afterwards.
    mbOK = table->WriteObjectRef(this, object) && mbOK;
    return mbOK;
}

bool cKWSaveFileWriteRecord::WriteResourceKey(const cKWPersistResourceKey* key)
{
    // A null key makes the step return false without reaching the typed record, so it counts as a
    // failed write.
    return _Do([&](auto& record) { return key && record.WriteKey(*key); });
}

bool cKWSaveFileWriteRecord::WriteVariant(const cKWVariant* value)
{
    if (!value)
    {
        mbOK = false;
        return false;
    }
    const bool isObject = value->GetType() == cKWVariant::kTypeObject;
    // The tag comes first because the reader chooses the decoding by it: the object tag announces
    // a reference, 0 the typed record's own variant.
    if (!WriteUint32(isObject ? kObjectVariantTag : 0))
        return false;
    bool written = false;
    if (isObject)
    {
        void* raw = nullptr;
        cKWRefPtr<cIKWSerializableObject> object;
        // Attach takes over the reference that QueryObject gave. If the object cannot be
        // serialised, object stays null and WriteObjectRef is called with null.
        if (value->QueryObject(kKWSerializableObjectIID, &raw))
            object.Attach(static_cast<cIKWSerializableObject*>(raw));
        written = WriteObjectRef(object);
    }
    else
        written = mpRecord->WriteVariant(*value);
    // WriteObjectRef can return false with mbOK unchanged when there is no object table, and the
    // direct WriteVariant call does not touch mbOK at all, so both results are merged here.
    mbOK = written && mbOK;
    return written;
}
