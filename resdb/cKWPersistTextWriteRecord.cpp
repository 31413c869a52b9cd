#include "resdb/cKWPersistTextWriteRecord.h"

#include "framework/cIKWWriteStream.h"
#include "resdb/KWPersistRecordSupport.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistSerializableReferent.h"

#include <cstdio>
#include <new>

cIKWUnknown* cKWPersistTextWriteRecord::Create()
{
    return static_cast<cIKWPersistWriteRecord*>(new (std::nothrow) cKWPersistTextWriteRecord);
}

// Pieces

void cKWPersistTextWriteRecord::_Chars(const char* text)
{
    if (cIKWWriteStream* stream = GetStream())
        stream->WriteChars(text ? text : "");
}

void cKWPersistTextWriteRecord::_Hex(Uint32 value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", value);
    _Chars(text);
}

void cKWPersistTextWriteRecord::_Key(cIKWPersistResource* resource)
{
    cKWPersistResourceKey key;
    if (resource)
        resource->GetKey(key);
    _Chars("G:");
    _Hex(key.group);
    _Chars(" I:");
    _Hex(key.instance);
    _Chars(" T:");
    _Hex(key.type);
}

void cKWPersistTextWriteRecord::_TypeName(cIKWPersistSerializable* object)
{
    cKWRefPtr<cIKWUnknown> holder;
    const cKWPersistTypeInfo* info = object ? object->GetTypeInfo(holder) : nullptr;
    cIKWWriteStream* stream = GetStream();
    if (stream && info && info->typeName)
        stream->WriteString(*info->typeName);
}

bool cKWPersistTextWriteRecord::_Field(const char* label, const char* name)
{
    if (!GetStream())
        return false;
    _Chars("      ");
    _Chars(label);
    _Chars(" ");
    _Chars(name);
    return true;
}

template <typename T, typename W>
void cKWPersistTextWriteRecord::_Value(const char* label, const char* name, T value, W write)
{
    if (!_Field(label, name))
        return;
    _Chars(" = ");
    (GetStream()->*write)(value);
    _Chars("\n");
}

template <typename T, typename W>
void cKWPersistTextWriteRecord::_Array(const char* label, const char* name, const T* data,
                                       Uint32 count, W write)
{
    if (!_Field(label, name))
        return;
    _Chars("[");
    GetStream()->WriteUint32(count);
    _Chars("] = ");
    for (Uint32 i = 0; data && i < count; ++i)
    {
        write(data[i]);
        _Chars(", ");
    }
    _Chars("\n");
}

// The resource

void cKWPersistTextWriteRecord::WriteResource(cIKWPersistSerializableReferent* resource,
                                              cIKWWriteStream* stream)
{
    if (!resource || !stream)
        return;
    cKWRefPtr<cIKWPersistObjectCollector> collector =
        KWNewPersistObjectCollector("cKWPersistTextWriteRecord::WriteResource");
    if (!collector)
        return;
    mFrames.push_back(collector);
    collector->WriteResource(resource, stream);

    _Chars("Resource ");
    _TypeName(resource);
    _Chars(" ");
    _Key(resource->GetKeyResource());
    _Chars("\n");
    for (Uint32 i = 0; i < collector->GetDependentCount(); ++i)
    {
        cIKWPersistSerializableReferent* dependent = collector->GetDependent(i);
        _Chars("   Dep. Resource #");
        stream->WriteUint32(i);
        _Chars(" ");
        _TypeName(dependent);
        _Chars(" ");
        _Key(dependent->GetKeyResource());
        _Chars("\n");
    }
    const Uint32 count = collector->GetObjectCount();
    const auto objectLine = [&](Uint32 i)
    {
        _Chars("   Object #");
        stream->WriteUint32(i);
        _Chars(" ");
        _TypeName(collector->GetObject(i));
        _Chars("\n");
    };
    for (Uint32 i = 0; i < count; ++i)
        objectLine(i);
    _Chars("\n");
    for (Uint32 i = 0; i < count; ++i)
    {
        objectLine(i);
        _Chars("   {\n");
        collector->GetObject(i)->Write(this);
        _Chars("   }\n\n");
    }
    _Chars("\n");
    stream->Flush();
    KWNotifyPersistDependents(*collector);
    mFrames.pop_back();
}

// Elements

void cKWPersistTextWriteRecord::WriteBool(const char* name, bool value)
{
    if (!_Field("bool", name))
        return;
    _Chars(" = ");
    _Chars(value ? "true" : "false");
    _Chars("\n");
}

void cKWPersistTextWriteRecord::WriteSint8(const char* name, Sint8 value)
{
    _Value("Sint8", name, value, &cIKWWriteStream::WriteSint8);
}

void cKWPersistTextWriteRecord::WriteUint8(const char* name, Uint8 value)
{
    _Value("Uint8", name, value, &cIKWWriteStream::WriteUint8);
}

void cKWPersistTextWriteRecord::WriteSint16(const char* name, Sint16 value)
{
    _Value("Sint16", name, value, &cIKWWriteStream::WriteSint16);
}

void cKWPersistTextWriteRecord::WriteUint16(const char* name, Uint16 value)
{
    _Value("Uint16", name, value, &cIKWWriteStream::WriteUint16);
}

void cKWPersistTextWriteRecord::WriteSint32(const char* name, Sint32 value)
{
    _Value("Sint32", name, value, &cIKWWriteStream::WriteSint32);
}

void cKWPersistTextWriteRecord::WriteUint32(const char* name, Uint32 value)
{
    _Value("Uint32", name, value, &cIKWWriteStream::WriteUint32);
}

void cKWPersistTextWriteRecord::WriteFloat32(const char* name, Float32 value)
{
    _Value("Float32", name, value, &cIKWWriteStream::WriteFloat32);
}

void cKWPersistTextWriteRecord::WriteFloat64(const char* name, Float64 value)
{
    _Value("Float64", name, value, &cIKWWriteStream::WriteFloat64);
}

void cKWPersistTextWriteRecord::WriteBoolArray(const char* name, const bool* data, Uint32 count)
{
    _Array("bool", name, data, count, [this](bool value) { _Chars(value ? "true" : "false"); });
}

#define VH_TEXT_ARRAY(Type)                                                                        \
    void cKWPersistTextWriteRecord::Write##Type##Array(const char* name, const Type* data,         \
                                                       Uint32 count)                               \
    {                                                                                              \
        _Array(#Type, name, data, count, [this](Type value) { GetStream()->Write##Type(value); }); \
    }
VH_TEXT_ARRAY(Sint8)
VH_TEXT_ARRAY(Uint8)
VH_TEXT_ARRAY(Sint16)
VH_TEXT_ARRAY(Uint16)
VH_TEXT_ARRAY(Sint32)
VH_TEXT_ARRAY(Uint32)
VH_TEXT_ARRAY(Float32)
VH_TEXT_ARRAY(Float64)
#undef VH_TEXT_ARRAY

void cKWPersistTextWriteRecord::WriteChars(const char* name, const char* text)
{
    if (!_Field("PXChar*", name))
        return;
    _Chars(" = ");
    _Chars(text);
    _Chars("\n");
}

void cKWPersistTextWriteRecord::WriteString(const char* name, const cIKWString& text)
{
    if (!_Field("PXString", name))
        return;
    _Chars(" = ");
    GetStream()->WriteString(text);
    _Chars("\n");
}

void cKWPersistTextWriteRecord::WriteObject(const char*, cIKWPersistSerializable* object)
{
    if (!GetStream())
        return;
    _Chars("      Object KWCLSID: ");
    _Hex(KWPersistClassID(object));
    if (object)
    {
        _Chars("\n      {\n");
        object->Write(this);
        _Chars("      }\n");
    }
    _Chars("\n");
}

void cKWPersistTextWriteRecord::WriteObjectRef(const char* name, cIKWUnknown* object)
{
    WriteReferentRef(name, KWPersistReferentOf(object));
}

void cKWPersistTextWriteRecord::WriteReferentRef(const char* name,
                                                 cIKWPersistSerializableReferent* referent)
{
    if (!_Field("cIKWPersistSerializableReferent*", name))
        return;
    _Chars(" = ");
    cIKWPersistObjectCollector* collector = mFrames.back().get();
    cIKWWriteStream* stream = GetStream();
    if (!referent)
        _Chars("0");
    else if (cIKWPersistSerializableReferent* owner = referent->GetOwner();
             owner == collector->GetResource())
    {
        _Chars("Object #");
        stream->WriteUint32(collector->FindObject(referent));
        _Chars(" ");
        _TypeName(referent);
        _Chars(" KWCLSID: ");
        _Hex(KWPersistClassID(referent));
    }
    else
    {
        _Chars("Object ID ");
        stream->WriteUint32(owner ? owner->GetObjectID(referent) : 0);
        _Chars(" ");
        _TypeName(referent);
        _Chars(" in dep. resource #");
        stream->WriteUint32(collector->FindDependent(owner));
        _Chars(" ");
        _Key(owner ? owner->GetPersistResource() : nullptr);
    }
    _Chars("\n");
}

void cKWPersistTextWriteRecord::WriteTypeInfo(const cKWPersistTypeInfo& info)
{
    cIKWWriteStream* stream = GetStream();
    if (!stream)
        return;
    _Chars("      TypeName: ");
    if (info.typeName)
        stream->WriteString(*info.typeName);
    _Chars(" KWCLSID: ");
    _Hex(info.classId);
    _Chars(" Version: ");
    stream->WriteUint32(info.version);
    _Chars("\n");
}
