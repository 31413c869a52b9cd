#include "resdb/cKWPersistWriteRecord.h"

#include "framework/cIKWWriteStream.h"
#include "resdb/KWPersistRecordSupport.h"
#include "resdb/cIKWPersistSerializableReferent.h"

#include <new>

namespace
{

template <typename T, typename W>
void _WriteEach(cIKWWriteStream* stream, const T* data, Uint32 count, W write)
{
    if (!stream || !data)
        return;
    for (Uint32 i = 0; i < count; ++i)
        (stream->*write)(data[i]);
}

} // namespace

cIKWUnknown* cKWPersistWriteRecord::Create()
{
    return static_cast<cIKWPersistWriteRecord*>(new (std::nothrow) cKWPersistWriteRecord);
}

void cKWPersistWriteRecord::WriteResource(cIKWPersistSerializableReferent* resource,
                                          cIKWWriteStream* stream)
{
    if (!resource || !stream)
        return;
    cKWRefPtr<cIKWPersistObjectCollector> collector =
        KWNewPersistObjectCollector("cKWPersistWriteRecord::WriteResource");
    if (!collector)
        return;
    mFrames.push_back(collector);
    collector->WriteResource(resource, stream);

    stream->WriteUint32(collector->GetDependentCount());
    for (Uint32 i = 0; i < collector->GetDependentCount(); ++i)
    {
        const cKWPersistResourceKey key = KWPersistKeyOf(collector->GetDependent(i));
        stream->WriteUint32(key.group);
        stream->WriteUint32(key.instance);
        stream->WriteUint32(key.type);
    }
    const Uint32 count = collector->GetObjectCount();
    stream->WriteUint32(count);
    for (Uint32 i = 0; i < count; ++i)
        stream->WriteUint32(KWPersistClassID(collector->GetObject(i)));
    for (Uint32 i = 0; i < count; ++i)
        collector->GetObject(i)->Write(this);
    stream->Flush();
    KWNotifyPersistDependents(*collector);
    mFrames.pop_back();
}

void cKWPersistWriteRecord::WriteBool(const char*, bool value)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteUint8(static_cast<Uint8>(value));
}

void cKWPersistWriteRecord::WriteSint8(const char*, Sint8 value)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteSint8(value);
}

void cKWPersistWriteRecord::WriteUint8(const char*, Uint8 value)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteUint8(value);
}

void cKWPersistWriteRecord::WriteSint16(const char*, Sint16 value)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteSint16(value);
}

void cKWPersistWriteRecord::WriteUint16(const char*, Uint16 value)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteUint16(value);
}

void cKWPersistWriteRecord::WriteSint32(const char*, Sint32 value)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteSint32(value);
}

void cKWPersistWriteRecord::WriteUint32(const char*, Uint32 value)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteUint32(value);
}

void cKWPersistWriteRecord::WriteFloat32(const char*, Float32 value)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteFloat32(value);
}

void cKWPersistWriteRecord::WriteFloat64(const char*, Float64 value)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteFloat64(value);
}

void cKWPersistWriteRecord::WriteBoolArray(const char*, const bool* data, Uint32 count)
{
    cIKWWriteStream* stream = GetStream();
    if (!stream || !data)
        return;
    for (Uint32 i = 0; i < count; ++i)
        stream->WriteUint8(static_cast<Uint8>(data[i]));
}

void cKWPersistWriteRecord::WriteSint8Array(const char*, const Sint8* data, Uint32 count)
{
    if (cIKWWriteStream* stream = GetStream(); stream && data)
        stream->WriteBytes(data, count);
}

void cKWPersistWriteRecord::WriteUint8Array(const char*, const Uint8* data, Uint32 count)
{
    if (cIKWWriteStream* stream = GetStream(); stream && data)
        stream->WriteBytes(data, count);
}

void cKWPersistWriteRecord::WriteSint16Array(const char*, const Sint16* data, Uint32 count)
{
    _WriteEach(GetStream(), data, count, &cIKWWriteStream::WriteSint16);
}

void cKWPersistWriteRecord::WriteUint16Array(const char*, const Uint16* data, Uint32 count)
{
    _WriteEach(GetStream(), data, count, &cIKWWriteStream::WriteUint16);
}

void cKWPersistWriteRecord::WriteSint32Array(const char*, const Sint32* data, Uint32 count)
{
    _WriteEach(GetStream(), data, count, &cIKWWriteStream::WriteSint32);
}

void cKWPersistWriteRecord::WriteUint32Array(const char*, const Uint32* data, Uint32 count)
{
    _WriteEach(GetStream(), data, count, &cIKWWriteStream::WriteUint32);
}

void cKWPersistWriteRecord::WriteFloat32Array(const char*, const Float32* data, Uint32 count)
{
    _WriteEach(GetStream(), data, count, &cIKWWriteStream::WriteFloat32);
}

void cKWPersistWriteRecord::WriteFloat64Array(const char*, const Float64* data, Uint32 count)
{
    _WriteEach(GetStream(), data, count, &cIKWWriteStream::WriteFloat64);
}

void cKWPersistWriteRecord::WriteChars(const char*, const char* text)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteChars(text ? text : "");
}

void cKWPersistWriteRecord::WriteString(const char*, const cIKWString& text)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteString(text);
}

void cKWPersistWriteRecord::WriteObject(const char*, cIKWPersistSerializable* object)
{
    cIKWWriteStream* stream = GetStream();
    if (!stream)
        return;
    stream->WriteUint32(KWPersistClassID(object));
    if (object)
        object->Write(this);
}

void cKWPersistWriteRecord::WriteObjectRef(const char* name, cIKWUnknown* object)
{
    WriteReferentRef(name, KWPersistReferentOf(object));
}

void cKWPersistWriteRecord::WriteReferentRef(const char*, cIKWPersistSerializableReferent* referent)
{
    cIKWPersistObjectCollector* collector = _Collector();
    cIKWWriteStream* stream = GetStream();
    if (!stream)
        return;
    stream->WriteUint8(referent ? 1 : 0);
    if (!referent)
        return;
    // A collected object other than the resource is one of the resource's own, so its owner
    // need not be asked: that spares touching the object.
    const Uint32 position = collector->FindObject(referent);
    if (position != cIKWPersistObjectCollector::kNotFound && position != 0)
    {
        stream->WriteUint8(0);
        stream->WriteUint32(position);
        return;
    }
    cIKWPersistSerializableReferent* owner = referent->GetOwner();
    const bool external = owner != collector->GetResource();
    stream->WriteUint8(external ? 1 : 0);
    stream->WriteUint32(external ? collector->FindDependent(owner)
                                 : collector->FindObject(referent));
}

void cKWPersistWriteRecord::WriteTypeInfo(const cKWPersistTypeInfo& info)
{
    cIKWWriteStream* stream = GetStream();
    if (!stream)
        return;
    if (info.typeName)
        stream->WriteString(*info.typeName);
    else
        stream->WriteChars("");
    stream->WriteUint32(info.classId);
    stream->WriteUint32(info.version);
}
