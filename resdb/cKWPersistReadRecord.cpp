/*
 * Reads a binary resource record back into objects: first the keys of the resources it depends on,
 * then a table of class ids, then the object bodies in table order. An accepted ReadResource call
 * pushes a frame holding its stream, dependents and objects, and pops it at the end. The bodies
 * call back into the element reads, which reach the innermost frame through GetStream. References
 * are stored as indexes into that frame's two tables, so both are filled before the first body
 * runs. A stopped frame gives no stream, and its later reads then yield zeros, empty strings and
 * null objects.
 */
#include "resdb/cKWPersistReadRecord.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWReadStream.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistSerializableReferent.h"
#include "resdb/cIKWPersistSerializableResource.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <new>
#include <utility>

namespace
{

// Limits only the first reservation, not the table: a count of 1,000,000 reserves 65,536 entries,
// and the vector grows past that if the ids really arrive.
constexpr Uint32 kReservedObjects = 1 << 16;

// A new object of the class in the interface, or null.
template <typename T>
cKWRefPtr<T> _Create(Uint32 classId, Uint32 iid)
{
    // The pointer arrives as void*, so iid must name the interface T; a mismatch would make the
    // cast below wrong without any error.
    cKWRefPtr<T> object;
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (classId != 0 && com && com->GetClassObject(classId, iid, &raw) && raw)
        object.Attach(static_cast<T*>(raw));
    return object;
}

} // namespace

cIKWUnknown* cKWPersistReadRecord::Create()
{
    // The count starts at 0, so the caller takes the first reference. A failed allocation gives
    // null.
    return static_cast<cIKWPersistReadRecord*>(new (std::nothrow) cKWPersistReadRecord);
}

bool cKWPersistReadRecord::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWPersistReadRecordIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWPersistReadRecord*>(this);
    AddRef();
    return true;
}

Uint32 cKWPersistReadRecord::Release()
{
    // The last reference deletes without counting down, and so does a Release on a new object
    // whose count is still 0.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// Reading a resource

void cKWPersistReadRecord::ReadResource(cIKWPersistSerializableReferent* resource,
                                        cIKWReadStream* stream)
{
    if (!resource || !stream)
        return;
    // With 64 frames open, the next call is refused before it pushes anything, so the caller's
    // frame stays innermost and no pop is owed.
    if (mFrames.size() >= kMaxNesting)
    {
        KWLogError("Error: cKWPersistReadRecord::ReadResource : resources nest too deeply "
                   "(%08x)\n",
                   static_cast<Uint32>(mFrames.size()));
        return;
    }
    mFrames.emplace_back();
    mFrames.back().stream = stream;

    // While it is read, the resource is known under its key, so that a dependent resource
    // whose record lists it gets this very object.
    cKWPersistResourceManagerPtr manager;
    cIKWPersistResource* persist = resource->GetPersistResource();
    cKWPersistResourceKey key;
    if (persist)
        persist->GetKey(key);
    // True only when this call added the entry. A key that was already cached belongs to someone
    // else, and the removal below must leave it alone.
    const bool registered = manager && persist && !manager->IsResourceCached(key) &&
                            manager->AddResourceWithKey(key, persist);

    // The order follows the record's layout. If the dependents stop the frame, the object table
    // sees the flag and returns false, so no body is read.
    _ReadDependents();
    if (_ReadObjectTable(mFrames.back(), resource))
    {
        // The frame's table holds every object until the frame is popped; a body may push
        // nested frames, so the frame is found by its index.
        const size_t frame = mFrames.size() - 1;
        for (size_t i = 0; i < mFrames[frame].objects.size() && !mFrames[frame].stopped; ++i)
            mFrames[frame].objects[i]->Read(this);
    }
    if (registered)
        manager->RemoveResource(key);
    // Drops the frame's references to its objects, dependents and stream, and makes the calling
    // resource's frame innermost again.
    mFrames.pop_back();
}

void cKWPersistReadRecord::_ReadDependents()
{
    // Held by a reference of its own, because loading a dependent may push frames and move the
    // vector's elements.
    const cKWRefPtr<cIKWReadStream> stream = mFrames.back().stream;
    Uint32 count = 0;
    // A key takes 12 bytes, three Uint32 values. A count of 10 needs 120 bytes, so with 100 left
    // the frame is stopped before any key is read.
    if (!stream->ReadUint32(&count) ||
        !_Fits(stream, count, 12, "dependent resource count larger than the record"))
        return;
    cKWPersistResourceManagerPtr manager;
    for (Uint32 i = 0; i < count && !stream->IsFailed(); ++i)
    {
        cKWPersistResourceKey key;
        stream->ReadUint32(&key.group);
        stream->ReadUint32(&key.instance);
        stream->ReadUint32(&key.type);
        // Stays null when the key's type is 0 or the load fails, but is pushed all the same:
        // external references use the position in the list, and a gap would shift the later ones.
        cKWRefPtr<cIKWUnknown> dependent;
        void* raw = nullptr;
        if (key.type == 0)
            KWLogWarning("Null dependent resource with group ID = %xu, instance ID = %xu, type = "
                         "%xu\n",
                         key.group, key.instance, key.type);
        else if (manager &&
                 manager->GetResource(key, kKWPersistSerializableResourceIID, &raw, 0, 0) && raw)
            dependent.Attach(static_cast<cIKWUnknown*>(raw));
        else
            KWLogWarning("Cannot load dependent resource with group ID = %xu, instance ID = %xu, "
                         "type = %xu\n",
                         key.group, key.instance, key.type);
        // Loading a dependent may read other resources, so the frame is found again.
        mFrames.back().dependents.push_back(dependent);
    }
}

bool cKWPersistReadRecord::_ReadObjectTable(sFrame& frame,
                                            cIKWPersistSerializableReferent* resource)
{
    Uint32 count = 0;
    // The count includes the resource itself, so 0 means there is nothing to read, not even its
    // body. Each entry has a class id of 4 bytes.
    if (frame.stopped || !frame.stream->ReadUint32(&count) || count == 0 ||
        !_Fits(frame.stream, count, 4, "object count larger than the record"))
        return false;
    // A stream that cannot tell its size may claim more than it holds: the reservation is
    // capped, and the table grows only as class ids arrive.
    frame.objects.reserve(std::min<Uint32>(count, kReservedObjects));
    // Entry 0 is the caller's resource, which already exists, so its class id is read below only
    // to move past it.
    frame.objects.emplace_back(resource);
    Uint32 ignored = 0;
    frame.stream->ReadUint32(&ignored);
    bool complete = true;
    // With a count of 5 and entry 3 impossible to make, the table ends with entries 0 to 2, the
    // ids of 3 and 4 are still consumed, and three bodies are read. References to 3 or 4 then give
    // null.
    for (Uint32 i = 1; i < count && !frame.stream->IsFailed(); ++i)
    {
        Uint32 classId = 0;
        frame.stream->ReadUint32(&classId);
        // The bodies carry no length: none after a missing object can be found, but every
        // class id is read so that the bodies before it start in their place.
        if (!complete)
            continue;
        cKWRefPtr<cIKWPersistSerializableReferent> object =
            _Create<cIKWPersistSerializableReferent>(classId, kKWPersistSerializableReferentIID);
        if (!object)
        {
            KWLogError("Error: cKWPersistReadRecord::ReadResource : object %u of class %08x "
                       "cannot be made; the read stops before it (%08x)\n",
                       i, classId, classId);
            complete = false;
            continue;
        }
        frame.objects.push_back(std::move(object));
    }
    // A missing class still gives true, so the bodies before it are read; a failed stream gives
    // false and none are.
    return !frame.stream->IsFailed();
}

bool cKWPersistReadRecord::_Fits(cIKWReadStream* stream, Uint32 count, Uint32 size,
                                 const char* what)
{
    cKWRefPtr<cIKWDBTypedRecord> record;
    // A stream without this interface cannot report its size, so the count is accepted and the
    // later reads have to detect the end.
    if (!KWQuery(stream, kKWDBTypedRecordIID, record.AsOutParam()))
        return true;
    const Uint32 size32 = record->GetSize();
    const Uint32 position = record->GetPosition();
    // A position beyond the size counts as nothing left; the plain subtraction would wrap to a
    // huge number.
    const Uint64 left = size32 > position ? size32 - position : 0;
    // Multiplied in 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and seem to
    // fit.
    if (static_cast<Uint64>(count) * size <= left)
        return true;
    _Stop(what, count);
    return false;
}

void cKWPersistReadRecord::_Stop(const char* what, Uint32 value)
{
    KWLogError("Error: cKWPersistReadRecord::ReadResource : %s (%08x)\n", what, value);
    // Only the innermost frame is stopped. Once it is popped, the resource that caused the nested
    // read goes on with its own stream.
    if (!mFrames.empty())
        mFrames.back().stopped = true;
}

cIKWReadStream* cKWPersistReadRecord::GetStream()
{
    if (mFrames.empty() || mFrames.back().stopped)
        return nullptr;
    return mFrames.back().stream.get();
}

// Elements

template <typename T, typename R>
T cKWPersistReadRecord::_Read(R read)
{
    // The stream leaves the value alone when it fails, so a failed read gives 0.
    T value{};
    // The stream is asked for again on each value, so a stop inside an earlier read takes effect
    // at once.
    if (cIKWReadStream* stream = GetStream())
        (stream->*read)(&value);
    return value;
}

template <typename T, typename R>
void cKWPersistReadRecord::_ReadEach(T* out, Uint32 count, R read)
{
    // A null array consumes nothing from the stream. Otherwise, after a failure, the elements
    // already read are kept and the rest become 0.
    if (!out)
        return;
    for (Uint32 i = 0; i < count; ++i)
        out[i] = _Read<T>(read);
}

// The name is ignored, as in the other reads: values are found by order alone, so a body must read
// them exactly as they were written. A bool takes one byte, and any nonzero value is true.
bool cKWPersistReadRecord::ReadBool(const char*)
{
    return _Read<Uint8>(&cIKWReadStream::ReadUint8) != 0;
}

Sint8 cKWPersistReadRecord::ReadSint8(const char*)
{
    return _Read<Sint8>(&cIKWReadStream::ReadSint8);
}

Uint8 cKWPersistReadRecord::ReadUint8(const char*)
{
    return _Read<Uint8>(&cIKWReadStream::ReadUint8);
}

Sint16 cKWPersistReadRecord::ReadSint16(const char*)
{
    return _Read<Sint16>(&cIKWReadStream::ReadSint16);
}

Uint16 cKWPersistReadRecord::ReadUint16(const char*)
{
    return _Read<Uint16>(&cIKWReadStream::ReadUint16);
}

Sint32 cKWPersistReadRecord::ReadSint32(const char*)
{
    return _Read<Sint32>(&cIKWReadStream::ReadSint32);
}

Uint32 cKWPersistReadRecord::ReadUint32(const char*)
{
    return _Read<Uint32>(&cIKWReadStream::ReadUint32);
}

Float32 cKWPersistReadRecord::ReadFloat32(const char*)
{
    return _Read<Float32>(&cIKWReadStream::ReadFloat32);
}

Float64 cKWPersistReadRecord::ReadFloat64(const char*)
{
    return _Read<Float64>(&cIKWReadStream::ReadFloat64);
}

void cKWPersistReadRecord::ReadBoolArray(const char* name, bool* out, Uint32 count)
{
    for (Uint32 i = 0; out && i < count; ++i)
        out[i] = ReadBool(name);
}

void cKWPersistReadRecord::ReadSint8Array(const char* name, Sint8* out, Uint32 count)
{
    ReadUint8Array(name, reinterpret_cast<Uint8*>(out), count);
}

void cKWPersistReadRecord::ReadUint8Array(const char*, Uint8* out, Uint32 count)
{
    cIKWReadStream* stream = GetStream();
    if (!out || count == 0)
        return;
    // Read in one block, so a failure clears the whole array, including bytes that may have
    // arrived.
    if (!stream || !stream->ReadBytes(out, count))
        std::fill(out, out + count, 0);
}

void cKWPersistReadRecord::ReadSint16Array(const char*, Sint16* out, Uint32 count)
{
    _ReadEach(out, count, &cIKWReadStream::ReadSint16);
}

void cKWPersistReadRecord::ReadUint16Array(const char*, Uint16* out, Uint32 count)
{
    _ReadEach(out, count, &cIKWReadStream::ReadUint16);
}

void cKWPersistReadRecord::ReadSint32Array(const char*, Sint32* out, Uint32 count)
{
    _ReadEach(out, count, &cIKWReadStream::ReadSint32);
}

void cKWPersistReadRecord::ReadUint32Array(const char*, Uint32* out, Uint32 count)
{
    _ReadEach(out, count, &cIKWReadStream::ReadUint32);
}

void cKWPersistReadRecord::ReadFloat32Array(const char*, Float32* out, Uint32 count)
{
    _ReadEach(out, count, &cIKWReadStream::ReadFloat32);
}

void cKWPersistReadRecord::ReadFloat64Array(const char*, Float64* out, Uint32 count)
{
    _ReadEach(out, count, &cIKWReadStream::ReadFloat64);
}

void cKWPersistReadRecord::ReadString(const char*, cIKWString& out)
{
    // Emptied first, so a stopped read does not leave the caller's old text behind.
    out.Resize(0);
    // The stream reads a text in pieces as its bytes arrive, so a claimed length beyond the
    // record costs nothing.
    if (cIKWReadStream* stream = GetStream())
        stream->ReadString(out);
}

void cKWPersistReadRecord::Skip(const char*, Uint32 bytes)
{
    if (cIKWReadStream* stream = GetStream())
        stream->Skip(bytes);
}

// An embedded object is stored in place as a class id followed by its body; id 0 means null and
// has no body.
void cKWPersistReadRecord::ReadObject(const char* name, Uint32 iid, void** out)
{
    if (out)
        *out = nullptr;
    const Uint32 classId = ReadUint32(name);
    if (classId == 0 || !GetStream())
        return;
    // The depth is counted per frame, so a nested resource starts again at 0.
    if (mFrames.back().objectDepth >= kMaxNesting)
    {
        _Stop("embedded objects nest too deeply", classId);
        return;
    }
    cKWRefPtr<cIKWPersistSerializable> object =
        _Create<cIKWPersistSerializable>(classId, kKWPersistSerializableIID);
    if (!object)
    {
        _Stop("embedded object class cannot be made", classId);
        return;
    }
    // The frame is looked up again after the body, since Read may push frames and move the
    // vector's storage.
    ++mFrames.back().objectDepth;
    object->Read(this);
    --mFrames.back().objectDepth;
    // Without an out pointer the body has still been read, which keeps the stream at the next
    // value.
    if (out)
        object->QueryInterface(iid, out);
}

void cKWPersistReadRecord::ReadObjectRef(const char* name, Uint32 iid, void** out)
{
    if (out)
        *out = nullptr;
    // A null reference is this one byte; any other takes six: this flag, the external flag and a
    // four-byte index.
    if (ReadUint8(name) == 0)
        return;
    const bool external = ReadUint8(name) != 0;
    const Uint32 index = ReadUint32(name);
    if (!GetStream() || !out)
        return;
    // With three objects, index 2 resolves and index 3 gives null. The object found may not have
    // read its own body yet, so a caller should store the pointer and not rely on its contents.
    const sFrame& frame = mFrames.back();
    cIKWUnknown* entry = nullptr;
    if (external && index < frame.dependents.size())
        entry = frame.dependents[index].get();
    else if (!external && index < frame.objects.size())
        entry = frame.objects[index].get();
    if (entry)
        entry->QueryInterface(iid, out);
}

cKWPersistTypeInfo cKWPersistReadRecord::ReadTypeInfo()
{
    cKWPersistTypeInfo info;
    // The info gets the string before it is filled; ReadString then writes into that same object.
    cPXString* name = cPXString::Create();
    info.typeName = name;
    ReadString(nullptr, *name);
    info.classId = ReadUint32(nullptr);
    info.version = ReadUint32(nullptr);
    return info;
}
