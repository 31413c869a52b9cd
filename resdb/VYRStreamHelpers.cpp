/*
 * Reads and writes saved values field by field, so each reader must take the same fields in the
 * same order as its writer. Plain values go through the stream's own calls; references, variants
 * and block-wise byte runs need the record interface behind the stream, which _Query asks for on
 * the spot. Vectors, grids and reference lists check their stored count before any element is
 * read. Functions that return the stream do not report a failed read themselves: the caller has to
 * ask the stream.
 */
#include "resdb/VYRStreamHelpers.h"

#include "city/cIVYROccupant.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cVYROccupantTransform.h"
#include "util/cKWVariant.h"
#include "util/cPXTimer.h"

#include <algorithm>

namespace
{

// Elements are taken in pieces of this many, so storage follows what was really read.
constexpr Uint32 kVectorPiece = 4096;

// The reference gained lasts as long as the returned pointer, so a call made through a temporary
// is good until its full expression ends.
template <typename T>
cKWRefPtr<T> _Query(cIKWUnknown* object, Uint32 iid)
{
    cKWRefPtr<T> result;
    KWQuery(object, iid, result.AsOutParam());
    return result;
}

// A stored count at or above its limit is damage; the record's key names where.
void _LogRefusedCount(cIKWReadStream& stream, const char* function, Uint32 count)
{
    // For a stream that is no record the key is logged as constructed; the function's name and the
    // count still tell something.
    cKWPersistResourceKey key;
    cKWRefPtr<cIKWReadRecord> record = _Query<cIKWReadRecord>(&stream, kKWReadRecordIID);
    if (record && record->GetTypedRecord())
        record->GetTypedRecord()->GetRecord()->GetKey(key);
    KWLogError("Error: %s : record %08x %08x %08x: count too large (%08x)\n", function, key.type,
               key.group, key.instance, count);
}

// The array length comes from the argument's type, so a caller cannot pass a wrong count. Single
// reads are not tested; a failure is left for the caller to ask the stream about.
template <typename T, Uint32 N>
void _ReadFloats(cIKWReadStream& stream, T (&values)[N])
{
    for (T& value : values)
        stream.ReadFloat32(&value);
}

template <typename T, Uint32 N>
void _WriteFloats(cIKWWriteStream& stream, const T (&values)[N])
{
    for (T value : values)
        stream.WriteFloat32(value);
}

// count elements into filled, which grows only with what was read; false when the stream failed.
template <typename T, typename tRead>
bool _ReadElements(cIKWReadStream& stream, Uint32 count, std::vector<T>& filled, tRead read)
{
    // The vector passed in loses its contents at once, so a caller that must keep the old values
    // on failure passes a local one, as _ReadVector does.
    filled.clear();
    for (Uint32 done = 0; done < count && !stream.IsFailed();)
    {
        // A count of 10000 is taken as 4096, 4096 and 1808 elements. With a damaged count, the
        // vector is at most one piece longer than what the stream really gave.
        const Uint32 piece = std::min(kVectorPiece, count - done);
        filled.resize(done + piece);
        // Failure is looked for between pieces, not between elements, so the tail of the last
        // piece may hold nothing that was read. The false result covers it.
        for (Uint32 i = 0; i < piece; ++i)
            read(stream, &filled[done + i]);
        done += piece;
    }
    return !stream.IsFailed();
}

template <typename T, typename tRead>
cIKWReadStream& _ReadVector(cIKWReadStream& stream, std::vector<T>& values, tRead read,
                            const char* function)
{
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return stream;
    if (count >= kVYRMaxVectorCount)
    {
        _LogRefusedCount(stream, function, count);
        return stream;
    }
    // Elements are gathered aside and moved in at the end, so a stream failing halfway leaves
    // values whole. A count of 0 succeeds and empties it.
    std::vector<T> filled;
    if (_ReadElements(stream, count, filled, read))
        values = std::move(filled);
    return stream;
}

// Rows and columns, then one byte per cell row by row. Counts at the limit, or more cells than
// the record holds, leave the grid as it was; so does a stream that fails on the way.
template <typename tCell>
cIKWReadStream& _ReadGrid(cIKWReadStream& stream, std::vector<std::vector<tCell>>& grid,
                          const char* function)
{
    Uint32 rows = 0;
    Uint32 columns = 0;
    stream.ReadUint32(&rows);
    if (!stream.ReadUint32(&columns))
        return stream;
    if (rows >= kVYRMaxVectorCount || columns >= kVYRMaxVectorCount)
    {
        _LogRefusedCount(stream, function, std::max(rows, columns));
        return stream;
    }
    Uint64 left = 0;
    // Two Uint32 counts can multiply past 32 bits: 65536 by 65536 would wrap to 0 and pass the
    // check below, hence the 64-bit product.
    const Uint64 cells = static_cast<Uint64>(rows) * columns;
    // With 12 bytes left, 3 rows of 5 columns need 15 and are refused before any row is stored. A
    // stream that cannot tell its bytes left skips this check and relies on the count limits and
    // on the read failing.
    if (VYRGetBytesLeft(stream, left) && cells > left)
    {
        // The log takes 32 bits, so a larger product is shown as ffffffff rather than cut to its
        // low half.
        _LogRefusedCount(stream, function, static_cast<Uint32>(std::min<Uint64>(cells, ~0u)));
        return stream;
    }
    std::vector<std::vector<tCell>> filled;
    // Rows pass through bytes because the element reader needs a pointer to each element, which
    // std::vector<bool> cannot give. The one buffer serves every row, as _ReadElements clears it
    // first.
    std::vector<Uint8> bytes;
    for (Uint32 row = 0; row < rows; ++row)
    {
        if (!_ReadElements(stream, columns, bytes,
                           [](cIKWReadStream& s, Uint8* v) { s.ReadUint8(v); }))
            return stream;
        // A bit is set by any byte but 0.
        filled.emplace_back(bytes.begin(), bytes.end());
    }
    grid = std::move(filled);
    return stream;
}

// These overloads let the byte-run templates pick the signed or unsigned stream call from the
// element type.
void _WriteValue(cIKWWriteStream& stream, Uint8 value)
{
    stream.WriteUint8(value);
}

void _WriteValue(cIKWWriteStream& stream, Sint8 value)
{
    stream.WriteSint8(value);
}

void _ReadValue(cIKWReadStream& stream, Uint8* value)
{
    stream.ReadUint8(value);
}

void _ReadValue(cIKWReadStream& stream, Sint8* value)
{
    stream.ReadSint8(value);
}

// No count is written, so the reader has to know the length from elsewhere. The one-byte assertion
// lets count serve both as elements and as the byte length given to WriteBytes.
template <typename T>
cIKWWriteStream& _WriteByteRun(cIKWWriteStream& stream, const T* values, Uint32 count)
{
    static_assert(sizeof(T) == 1);
    if (count == 0)
        return stream;
    // A record takes the run in one call; another kind of stream gets it value by value.
    if (cKWRefPtr<cIKWWriteRecord> record = _Query<cIKWWriteRecord>(&stream, kKWWriteRecordIID))
        record->WriteBytes(values, count);
    else
        for (Uint32 i = 0; i < count; ++i)
            _WriteValue(stream, values[i]);
    return stream;
}

// The caller provides space for count values. They are written in place, so a failed read may
// leave the run partly replaced.
template <typename T>
cIKWReadStream& _ReadByteRun(cIKWReadStream& stream, T* values, Uint32 count)
{
    static_assert(sizeof(T) == 1);
    if (count == 0)
        return stream;
    if (cKWRefPtr<cIKWReadRecord> record = _Query<cIKWReadRecord>(&stream, kKWReadRecordIID))
        record->ReadBytes(values, count);
    else
        for (Uint32 i = 0; i < count; ++i)
            _ReadValue(stream, values + i);
    return stream;
}

// A four-byte count comes first, then the elements: three Uint32 values take 4 + 12 = 16 bytes.
// Keep the size below kVYRMaxVectorCount, since _ReadVector refuses a count at or above it.
template <typename T, typename tWrite>
cIKWWriteStream& _WriteVector(cIKWWriteStream& stream, const std::vector<T>& values, tWrite write)
{
    stream.WriteUint32(static_cast<Uint32>(values.size()));
    for (T value : values)
        write(stream, value);
    return stream;
}

// The first row sets the width for all, because the format has one column count. Rows of 3, 2 and
// 4 cells are written as 3 by 3: the second gets a 0 at its end and the fourth cell of the third
// is not written. An empty grid is just two zero counts.
template <typename tCell>
cIKWWriteStream& _WriteGrid(cIKWWriteStream& stream, const std::vector<std::vector<tCell>>& grid)
{
    const Uint32 rows = static_cast<Uint32>(grid.size());
    const Uint32 columns = rows ? static_cast<Uint32>(grid[0].size()) : 0;
    stream.WriteUint32(rows);
    stream.WriteUint32(columns);
    for (const std::vector<tCell>& row : grid)
        for (Uint32 column = 0; column < columns; ++column)
            stream.WriteUint8(column < row.size() ? static_cast<Uint8>(row[column]) : 0);
    return stream;
}

// The part readers set their own flag and raise the change counter, so both transform readers
// below share that bookkeeping and need not repeat it.
void _ReadRotation(cIKWReadStream& stream, cVYROccupantTransform& transform)
{
    VYRReadMatrix3(stream, transform.rotation);
    transform.flags |= cVYROccupantTransform::kRotated;
    ++transform.changeCounter;
}

void _ReadTranslation(cIKWReadStream& stream, cVYROccupantTransform& transform)
{
    VYRReadTriple(stream, transform.translation);
    transform.flags |= cVYROccupantTransform::kTranslated;
    ++transform.changeCounter;
}

void _ReadScale(cIKWReadStream& stream, cVYROccupantTransform& transform)
{
    stream.ReadFloat32(&transform.scale);
    // A scale of exactly 1 counts as no scaling, so the flag goes and VYRWriteOccupantTransform
    // later leaves the four bytes out. The counter below rises either way.
    if (transform.scale == 1.0f)
        transform.flags &= static_cast<Uint8>(~cVYROccupantTransform::kScaled);
    else
        transform.flags |= cVYROccupantTransform::kScaled;
    ++transform.changeCounter;
}

} // namespace

// False means the stream has no typed record to measure, which differs from true with out at 0, a
// record read to its end.
bool VYRGetBytesLeft(cIKWReadStream& stream, Uint64& out)
{
    cKWRefPtr<cIKWReadRecord> record = _Query<cIKWReadRecord>(&stream, kKWReadRecordIID);
    cIKWDBTypedRecord* typed = record ? record->GetTypedRecord() : nullptr;
    if (!typed)
        return false;
    const Uint32 size = typed->GetSize();
    const Uint32 position = typed->GetPosition();
    // Size 100 at position 40 leaves 60. A position at or past the end gives 0, where the unsigned
    // subtraction could wrap to a huge number.
    out = position < size ? size - position : 0;
    return true;
}

// ---- References

bool VYRReadObjectRef(cIKWReadStream& stream, Uint32 iid, void** out, bool loadNow)
{
    if (!out)
        return false;
    *out = nullptr;
    cKWRefPtr<cIKWReadRecord> record = _Query<cIKWReadRecord>(&stream, kKWReadRecordIID);
    cKWRefPtr<cIKWSerializableObject> object;
    if (!record || !record->ReadObjectRef(object.AsOutParam(), loadNow))
        return false;
    // A reference read as no object is a success with a null out, so callers must test the pointer
    // as well as the result. Otherwise QueryInterface decides, and false means the object lacks
    // the interface asked for.
    return !object || object->QueryInterface(iid, out);
}

bool VYRWriteObjectRef(cIKWWriteStream& stream, cIKWUnknown* object)
{
    cKWRefPtr<cIKWWriteRecord> record = _Query<cIKWWriteRecord>(&stream, kKWWriteRecordIID);
    if (!record)
        return false;
    // An object without the serializable interface is passed on as a null pointer;
    // VYRIsSerializable lets a caller find that out beforehand.
    return record->WriteObjectRef(_Query<cIKWSerializableObject>(object, kKWSerializableObjectIID));
}

bool VYRIsSerializable(cIKWUnknown* object)
{
    return _Query<cIKWSerializableObject>(object, kKWSerializableObjectIID) != nullptr;
}

bool VYRReadResourceRef(cIKWReadStream& stream, Uint32 iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cKWRefPtr<cIKWReadRecord> record = _Query<cIKWReadRecord>(&stream, kKWReadRecordIID);
    if (!record)
        return false;
    // All three key fields are read before the manager is looked at, so the stream stands behind
    // the reference even when the resource cannot be had.
    cKWPersistResourceKey key;
    record->ReadUint32(&key.type);
    record->ReadUint32(&key.group);
    record->ReadUint32(&key.instance);
    cKWPersistResourceManagerPtr manager;
    return !record->IsFailed() && manager && manager->GetResource(key, iid, out, 0, 0);
}

bool VYRWriteResourceRef(cIKWWriteStream& stream, cIKWUnknown* resource)
{
    cKWRefPtr<cIKWWriteRecord> record = _Query<cIKWWriteRecord>(&stream, kKWWriteRecordIID);
    if (!record)
        return false;
    cKWRefPtr<cIKWPersistResource> persistent =
        _Query<cIKWPersistResource>(resource, kKWPersistResourceIID);
    // Without a persistent resource the key is written as constructed. The reader takes three
    // fields in any case, so leaving them out would shift all that follows; the false result
    // reports the missing resource.
    cKWPersistResourceKey key;
    if (persistent)
        persistent->GetKey(key);
    record->WriteUint32(key.type);
    record->WriteUint32(key.group);
    record->WriteUint32(key.instance);
    return persistent && !record->IsFailed();
}

// On a stream that is no read record nothing is consumed and value stays as it was, and the
// returned stream does not show the difference.
cIKWReadStream& VYRReadVariant(cIKWReadStream& stream, cKWVariant& value)
{
    if (cKWRefPtr<cIKWReadRecord> record = _Query<cIKWReadRecord>(&stream, kKWReadRecordIID))
        record->ReadVariant(&value);
    return stream;
}

cIKWWriteStream& VYRWriteVariant(cIKWWriteStream& stream, const cKWVariant& value)
{
    if (cKWRefPtr<cIKWWriteRecord> record = _Query<cIKWWriteRecord>(&stream, kKWWriteRecordIID))
        record->WriteVariant(&value);
    return stream;
}

// ---- Plain values

cIKWReadStream& VYRReadBool(cIKWReadStream& stream, bool& value)
{
    Uint8 byte = 0;
    // Any byte but 0 reads as true, and a failed read leaves the caller's value alone.
    if (stream.ReadUint8(&byte))
        value = byte != 0;
    return stream;
}

cIKWWriteStream& VYRWriteBool(cIKWWriteStream& stream, bool value)
{
    stream.WriteUint8(value ? 1 : 0);
    return stream;
}

// The fixed-size readers fill the caller's array directly, so unlike the vector readers they may
// leave it half replaced when the stream fails.
cIKWReadStream& VYRReadUint32x3(cIKWReadStream& stream, Uint32 (&values)[3])
{
    for (Uint32& value : values)
        stream.ReadUint32(&value);
    return stream;
}

cIKWWriteStream& VYRWriteUint32x3(cIKWWriteStream& stream, const Uint32 (&values)[3])
{
    for (Uint32 value : values)
        stream.WriteUint32(value);
    return stream;
}

cIKWReadStream& VYRReadSint32x4(cIKWReadStream& stream, Sint32 (&values)[4])
{
    for (Sint32& value : values)
        stream.ReadSint32(&value);
    return stream;
}

cIKWWriteStream& VYRWriteSint32x4(cIKWWriteStream& stream, const Sint32 (&values)[4])
{
    for (Sint32 value : values)
        stream.WriteSint32(value);
    return stream;
}

// The stored form is ten bytes: one for the unit, eight for the count, one for the running state.
// The timer is reset before the fields go in, so nothing of its earlier state is mixed with them.
cIKWReadStream& VYRReadTimer(cIKWReadStream& stream, cPXTimer& timer)
{
    Uint8 unit = 0;
    Uint64 count = 0;
    Uint8 running = 0;
    stream.ReadUint8(&unit);
    stream.ReadUint64(&count);
    stream.ReadUint8(&running);
    timer.Reset();
    timer.RestorePersistedFields(unit, count, running != 0);
    return stream;
}

cIKWWriteStream& VYRWriteTimer(cIKWWriteStream& stream, const cPXTimer& timer)
{
    Uint8 unit = 0;
    Uint64 count = 0;
    bool running = false;
    timer.GetPersistedFields(unit, count, running);
    stream.WriteUint8(unit);
    stream.WriteUint64(count);
    stream.WriteUint8(running ? 1 : 0);
    return stream;
}

cIKWReadStream& VYRReadFloat2(cIKWReadStream& stream, Float32 (&values)[2])
{
    _ReadFloats(stream, values);
    return stream;
}

cIKWWriteStream& VYRWriteFloat2(cIKWWriteStream& stream, const Float32 (&values)[2])
{
    _WriteFloats(stream, values);
    return stream;
}

cIKWReadStream& VYRReadTriple(cIKWReadStream& stream, Float32 (&point)[3])
{
    _ReadFloats(stream, point);
    return stream;
}

cIKWWriteStream& VYRWriteTriple(cIKWWriteStream& stream, const Float32 (&point)[3])
{
    _WriteFloats(stream, point);
    return stream;
}

cIKWReadStream& VYRReadFloat6(cIKWReadStream& stream, Float32 (&values)[6])
{
    _ReadFloats(stream, values);
    return stream;
}

cIKWWriteStream& VYRWriteFloat6(cIKWWriteStream& stream, const Float32 (&values)[6])
{
    _WriteFloats(stream, values);
    return stream;
}

// Nine floats, row by row, 36 bytes in all. Each row is itself an array of three, from which
// _ReadFloats takes its length.
cIKWReadStream& VYRReadMatrix3(cIKWReadStream& stream, Float32 (&matrix)[3][3])
{
    for (auto& row : matrix)
        _ReadFloats(stream, row);
    return stream;
}

cIKWWriteStream& VYRWriteMatrix3(cIKWWriteStream& stream, const Float32 (&matrix)[3][3])
{
    for (const auto& row : matrix)
        _WriteFloats(stream, row);
    return stream;
}

cIKWReadStream& VYRReadMatrix4(cIKWReadStream& stream, Float32 (&matrix)[4][4])
{
    for (auto& row : matrix)
        _ReadFloats(stream, row);
    return stream;
}

cIKWWriteStream& VYRWriteMatrix4(cIKWWriteStream& stream, const Float32 (&matrix)[4][4])
{
    for (const auto& row : matrix)
        _WriteFloats(stream, row);
    return stream;
}

// ---- Occupant transforms

cIKWReadStream& VYRReadOccupantTransform(cIKWReadStream& stream, cVYROccupantTransform& transform)
{
    Uint8 flags = 0;
    stream.ReadUint8(&flags);
    // Parts absent from the stream must not survive from an earlier state, so a transform with any
    // flag set is reset first. One without flags is left alone, and its counter does not move for
    // nothing.
    if (transform.flags != 0)
    {
        transform.Reset();
        ++transform.changeCounter;
    }
    // The stored byte only selects the parts; the flags of the transform are set by the part
    // readers. A stored scale of 1 therefore ends up without its flag.
    if (flags & cVYROccupantTransform::kRotated)
        _ReadRotation(stream, transform);
    if (flags & cVYROccupantTransform::kTranslated)
        _ReadTranslation(stream, transform);
    if (flags & cVYROccupantTransform::kScaled)
        _ReadScale(stream, transform);
    return stream;
}

// Only flagged parts follow the flags byte: a transform that is merely scaled takes 1 + 4 = 5
// bytes, one with all three parts 1 + 36 + 12 + 4 = 53. The order has to match the reader's.
cIKWWriteStream& VYRWriteOccupantTransform(cIKWWriteStream& stream,
                                           const cVYROccupantTransform& transform)
{
    stream.WriteUint8(transform.flags);
    if (transform.flags & cVYROccupantTransform::kRotated)
        VYRWriteMatrix3(stream, transform.rotation);
    if (transform.flags & cVYROccupantTransform::kTranslated)
        VYRWriteTriple(stream, transform.translation);
    if (transform.flags & cVYROccupantTransform::kScaled)
        stream.WriteFloat32(transform.scale);
    return stream;
}

// This form has no flags byte: all parts are present, 56 bytes with the counter. It cannot be told
// from the short form by its data, so the caller must know which one was written.
cIKWReadStream& VYRReadOccupantTransformFull(cIKWReadStream& stream,
                                             cVYROccupantTransform& transform)
{
    _ReadRotation(stream, transform);
    _ReadTranslation(stream, transform);
    _ReadScale(stream, transform);
    // The counter is restored last because each part reader has just raised it. If it cannot be
    // read, the raised value stays.
    Uint32 counter = 0;
    if (stream.ReadUint32(&counter))
        transform.changeCounter = static_cast<Uint8>(counter);
    return stream;
}

cIKWWriteStream& VYRWriteOccupantTransformFull(cIKWWriteStream& stream,
                                               const cVYROccupantTransform& transform)
{
    VYRWriteMatrix3(stream, transform.rotation);
    VYRWriteTriple(stream, transform.translation);
    stream.WriteFloat32(transform.scale);
    stream.WriteUint32(transform.changeCounter);
    return stream;
}

// ---- Byte runs, vectors, grids, curves and lists

cIKWWriteStream& VYRWriteByteRun(cIKWWriteStream& stream, const Uint8* values, Uint32 count)
{
    return _WriteByteRun(stream, values, count);
}

cIKWWriteStream& VYRWriteByteRun(cIKWWriteStream& stream, const Sint8* values, Uint32 count)
{
    return _WriteByteRun(stream, values, count);
}

cIKWReadStream& VYRReadByteRun(cIKWReadStream& stream, Uint8* values, Uint32 count)
{
    return _ReadByteRun(stream, values, count);
}

cIKWReadStream& VYRReadByteRun(cIKWReadStream& stream, Sint8* values, Uint32 count)
{
    return _ReadByteRun(stream, values, count);
}

// The function's name is handed along for the log line about a refused count. Unlike
// VYRReadByteRun, this expects the count in the stream and replaces the vector.
cIKWReadStream& VYRReadVector(cIKWReadStream& stream, std::vector<Uint8>& values)
{
    return _ReadVector(
        stream, values, [](cIKWReadStream& s, Uint8* v) { s.ReadUint8(v); }, "VYRReadVector");
}

cIKWWriteStream& VYRWriteVector(cIKWWriteStream& stream, const std::vector<Uint8>& values)
{
    return _WriteVector(stream, values, [](cIKWWriteStream& s, Uint8 v) { s.WriteUint8(v); });
}

cIKWReadStream& VYRReadUint32Vector(cIKWReadStream& stream, std::vector<Uint32>& values)
{
    return _ReadVector(
        stream, values, [](cIKWReadStream& s, Uint32* v) { s.ReadUint32(v); },
        "VYRReadUint32Vector");
}

cIKWWriteStream& VYRWriteUint32Vector(cIKWWriteStream& stream, const std::vector<Uint32>& values)
{
    return _WriteVector(stream, values, [](cIKWWriteStream& s, Uint32 v) { s.WriteUint32(v); });
}

cIKWReadStream& VYRReadFloatVector(cIKWReadStream& stream, std::vector<Float32>& values)
{
    return _ReadVector(
        stream, values, [](cIKWReadStream& s, Float32* v) { s.ReadFloat32(v); },
        "VYRReadFloatVector");
}

cIKWWriteStream& VYRWriteFloatVector(cIKWWriteStream& stream, const std::vector<Float32>& values)
{
    return _WriteVector(stream, values, [](cIKWWriteStream& s, Float32 v) { s.WriteFloat32(v); });
}

// Each bit takes a whole byte, 1 or 0, so a grid of 10 by 10 needs 8 + 100 = 108 bytes.
cIKWWriteStream& VYRWriteBitGrid(cIKWWriteStream& stream,
                                 const std::vector<std::vector<bool>>& grid)
{
    return _WriteGrid(stream, grid);
}

cIKWWriteStream& VYRWriteByteGrid(cIKWWriteStream& stream,
                                  const std::vector<std::vector<Uint8>>& grid)
{
    return _WriteGrid(stream, grid);
}

// A count, then x and y for each point: three points take 4 + 24 = 28 bytes. VYRReadFloatPairList
// reads this same layout.
cIKWWriteStream& VYRWriteCurve(cIKWWriteStream& stream,
                               const std::vector<std::pair<Float32, Float32>>& points)
{
    stream.WriteUint32(static_cast<Uint32>(points.size()));
    for (const auto& [x, y] : points)
    {
        stream.WriteFloat32(x);
        stream.WriteFloat32(y);
    }
    return stream;
}

// The points are read straight into the caller's vector. On false it is untouched if the count
// could not be read, and otherwise holds an incomplete list that should not be used.
bool VYRReadFloatPairList(cIKWReadStream& stream, std::vector<std::pair<Float32, Float32>>& points)
{
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    return _ReadElements(stream, count, points,
                         [](cIKWReadStream& s, std::pair<Float32, Float32>* point)
                         {
                             s.ReadFloat32(&point->first);
                             s.ReadFloat32(&point->second);
                         });
}

cIKWReadStream& VYRReadBitGrid(cIKWReadStream& stream, std::vector<std::vector<bool>>& grid)
{
    return _ReadGrid(stream, grid, "VYRReadBitGrid");
}

cIKWReadStream& VYRReadByteGrid(cIKWReadStream& stream, std::vector<std::vector<Uint8>>& grid)
{
    return _ReadGrid(stream, grid, "VYRReadByteGrid");
}

cIKWReadStream& VYRReadOccupantRefList(cIKWReadStream& stream, cVYROccupantRefList& list)
{
    // Cleared before anything is read, so each early return leaves an empty list, where the vector
    // and grid readers keep the old contents.
    list.clear();
    Uint32 count = 0;
    if (!stream.ReadUint32(&count) || count == 0)
        return stream;
    // A reference takes at least its four-byte id; a stream that is no save-file record holds
    // none, and a read of one there would consume nothing, to the count's end.
    Uint64 left = 0;
    const bool bounded = VYRGetBytesLeft(stream, left);
    // With 10 bytes left, 10 / 4 gives 2, so a count of 3 is refused. Dividing the bytes avoids
    // multiplying the count, which could overflow.
    if (count >= kVYRMaxReferenceCount || !bounded || count > left / 4)
    {
        _LogRefusedCount(stream, "VYRReadOccupantRefList", count);
        return stream;
    }
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        void* occupant = nullptr;
        // The result is not needed: a reference that yields no occupant leaves the pointer null
        // and is still added, so later entries keep their positions and users of the list must
        // expect null.
        VYRReadObjectRef(stream, kVYROccupantIID, &occupant, false);
        cKWRefPtr<cIVYROccupant> element;
        // Attach takes over the reference that QueryInterface gave, without adding another; the
        // list's copy then holds its own.
        element.Attach(static_cast<cIVYROccupant*>(occupant));
        list.push_back(element);
    }
    return stream;
}
