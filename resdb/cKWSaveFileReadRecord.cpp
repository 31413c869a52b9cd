/*
 * Decodes values from one open save-file record and stops reading at the first failure. Open gets
 * the typed record from the segment, and simple reads go through _Do, which skips the read once
 * mbOK is false. A caller can therefore make many reads in a row and test the state once at the
 * end. Objects and references call out to the object or to the object table with this record as
 * the stream, so their nested reads share the same state.
 */
#include "resdb/cKWSaveFileReadRecord.h"

#include "framework/KWLog.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPersistObjectTable.h"
#include "resdb/cKWDBPackedMemoryRecord.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstring>

namespace
{

// Bounds the stack buffer in Skip, so long stretches are dropped without a heap allocation.
constexpr Uint32 kSkipBlock = 1024;
// Must equal kObjectVariantTag of the write record, or stored object references would be decoded
// as plain variants.
constexpr Uint32 kVariantObjectTag = 0xa9bee9ac;

} // namespace

cKWSaveFileReadRecord::cKWSaveFileReadRecord() = default;

cKWSaveFileReadRecord::~cKWSaveFileReadRecord() = default;

bool cKWSaveFileReadRecord::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWReadStreamIID || iid == kKWReadRecordIID || iid == kKWUnknownIID)
    {
        *out = static_cast<cIKWReadRecord*>(this);
        AddRef();
        return true;
    }
    return false;
}

// ---- Stream values

bool cKWSaveFileReadRecord::Skip(Uint32 bytes)
{
    Uint8 scratch[kSkipBlock];
    // Whole blocks go first and the rest byte by byte: 2500 bytes take two reads of 1024 and 452
    // single ones. After a failure the remaining calls return at once, so the loops need no test.
    for (Uint32 i = 0; i < bytes / kSkipBlock; ++i)
        ReadBytes(scratch, kSkipBlock);
    Sint8 ignored = 0;
    for (Uint32 i = 0; i < bytes % kSkipBlock; ++i)
        ReadSint8(&ignored);
    return mbOK;
}

bool cKWSaveFileReadRecord::ReadSint8(Sint8* out)
{
    // The generic lambda compiles for the concrete packed record as well as for the typed
    // interface, and DoStep picks one. If the record has already failed the lambda does not run
    // and the output keeps its old value.
    return _Do([&](auto& record) { return record.ReadSint8(out); });
}

bool cKWSaveFileReadRecord::ReadUint8(Uint8* out)
{
    return _Do([&](auto& record) { return record.ReadUint8(out); });
}

bool cKWSaveFileReadRecord::ReadSint16(Sint16* out)
{
    return _Do([&](auto& record) { return record.ReadSint16(out); });
}

bool cKWSaveFileReadRecord::ReadUint16(Uint16* out)
{
    return _Do([&](auto& record) { return record.ReadUint16(out); });
}

bool cKWSaveFileReadRecord::ReadSint32(Sint32* out)
{
    return _Do([&](auto& record) { return record.ReadSint32(out); });
}

bool cKWSaveFileReadRecord::ReadUint32(Uint32* out)
{
    return _Do([&](auto& record) { return record.ReadUint32(out); });
}

bool cKWSaveFileReadRecord::ReadSint64(Sint64* out)
{
    return _Do([&](auto& record) { return record.ReadSint64(out); });
}

bool cKWSaveFileReadRecord::ReadUint64(Uint64* out)
{
    return _Do([&](auto& record) { return record.ReadUint64(out); });
}

bool cKWSaveFileReadRecord::ReadFloat32(Float32* out)
{
    return _Do([&](auto& record) { return record.ReadFloat32(out); });
}

bool cKWSaveFileReadRecord::ReadFloat64(Float64* out)
{
    return _Do([&](auto& record) { return record.ReadFloat64(out); });
}

bool cKWSaveFileReadRecord::ReadCString(char* buffer, Uint32 size)
{
    cPXString text;
    // A failed read leaves no partial text, so the buffer below receives an empty string.
    if (!ReadString(text))
        text.Resize(0);
    if (buffer && size > 0)
    {
        // One place is kept for the terminator: 10 characters into a buffer of 8 give 7 and the
        // zero. The test for size > 0 keeps the subtraction from wrapping.
        const Uint32 length = std::min(text.Strlen(), size - 1);
        std::memcpy(buffer, text.ToChar(), length);
        buffer[length] = '\0';
    }
    return mbOK;
}

bool cKWSaveFileReadRecord::ReadString(cIKWString& out)
{
    return _Do([&](auto& record) { return record.ReadString(out); });
}

bool cKWSaveFileReadRecord::ReadObject(cIKWSerializableObject* object)
{
    if (!mbOK)
        return false;
    // mbOK is read last, after Read has returned, so a failed nested read counts even if the
    // object reports success.
    mbOK = object && object->Read(*this) && mbOK;
    return mbOK;
}

bool cKWSaveFileReadRecord::ReadBytes(void* data, Uint32 size)
{
    return _Do([&](auto& record) { return record.ReadBytes(data, size); });
}

void cKWSaveFileReadRecord::_LogFailure() const
{
    if (!mpRecord)
        return;
    cKWPersistResourceKey key;
    mpRecord->GetRecord()->GetKey(key);
    KWLogError("Error: cKWSaveFileReadRecord::Read : record %08x %08x %08x: read beyond the "
               "record at byte %u (%08x)\n",
               key.type, key.group, key.instance, mpRecord->GetPosition(), mpRecord->GetSize());
}

// ---- The record

bool cKWSaveFileReadRecord::Open(cIKWDBSegmentSaveFile* segment, const cKWPersistResourceKey* key)
{
    // Close also returns the failure state, so an object that has failed does not go on to open
    // another record.
    if (!Close())
        return false;
    if (!segment || !key)
    {
        mbOK = false;
        return false;
    }
    mpSegment = segment;
    cIKWDBSegment* database = segment->GetDBSegment();
    cIKWDBRecord* opened = nullptr;
    if (database && database->OpenRecord(*key, &opened, kKWDBRecordModeRead) && opened)
    {
        mpRecord.Reset();
        // A record without the typed interface is of no use here and goes straight back to the
        // segment.
        if (!KWQuery(opened, kKWDBTypedRecordIID, mpRecord.AsOutParam()))
            database->CloseRecord(*opened);
        // mpRecord holds its own reference from the query, so the one from OpenRecord is dropped
        // in both cases.
        opened->Release();
    }
    // Null is no failure here: DoStep then goes through the virtual interface.
    mpDirect = dynamic_cast<cKWDBPackedMemoryRecord*>(mpRecord.get());
    mbOK = mpRecord != nullptr;
    return mbOK;
}

// ---- References, keys and variants

bool cKWSaveFileReadRecord::ReadObjectRef(cIKWSerializableObject** out, bool loadNow)
{
    // Cleared before the tests, so the early return below leaves the caller with null.
    if (out)
        *out = nullptr;
    cIKWPersistObjectTable* table = mpSegment ? mpSegment->GetObjectTable() : nullptr;
    if (!mbOK || !table)
        return false;
    mbOK = table->ReadObjectRef(this, out, loadNow) && mbOK;
    return mbOK;
}

bool cKWSaveFileReadRecord::ReadResourceKey(cKWPersistResourceKey* key)
{
    return _Do([&](auto& record) { return record.ReadKey(key); });
}

bool cKWSaveFileReadRecord::ReadVariant(cKWVariant* value)
{
    // A stored variant is a Uint32 tag followed by either an object reference or the typed
    // record's own variant. Every tag other than the object tag is read as the second kind.
    Uint32 tag = 0;
    if (!value || !ReadUint32(&tag))
    {
        mbOK = false;
        return false;
    }
    if (tag == kVariantObjectTag)
    {
        cKWRefPtr<cIKWSerializableObject> object;
        if (!ReadObjectRef(object.AsOutParam(), false))
        {
            // ReadObjectRef can return false without touching mbOK when there is no object table,
            // so the failure is recorded here.
            mbOK = false;
            return false;
        }
        if (object)
            value->SetUnknown(object);
        return true;
    }
    cKWVariant* read = nullptr;
    // This bypasses _Do, so a failure must be stored by hand. The tag was read successfully, which
    // proves that mpRecord is set.
    if (!mpRecord->ReadVariant(&read) || !read)
    {
        mbOK = false;
        return false;
    }
    value->Assign(*read);
    read->Release();
    return true;
}
