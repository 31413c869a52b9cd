#pragma once

// The fixed stream forms that every stored object of the game shares: object and resource
// references, which need a save-file record, and plain values, which any stream carries. The
// value helpers return the stream so that calls chain; they never report failure themselves,
// since a record's failure sticks and is tested after a run of them.

#include "framework/cIKWWriteStream.h"
#include "framework/cKWServiceAllocator.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <list>
#include <utility>
#include <vector>

class cIKWReadStream;
class cIKWUnknown;
class cIVYROccupant;
class cKWVariant;
class cPXTimer;
class cVYROccupantTransform;

// Stored counts at or above these are damage.
constexpr Uint32 kVYRMaxVectorCount = 1000000;
constexpr Uint32 kVYRMaxReferenceCount = 10000000;

// The occupants of a stored list, and of every occupant query's result.
using cVYROccupantRefList =
    std::list<cKWRefPtr<cIVYROccupant>, cKWServiceAllocator<cKWRefPtr<cIVYROccupant>>>;

// What a save-file record still holds to be read; false for a stream that cannot tell.
bool VYRGetBytesLeft(cIKWReadStream& stream, Uint64& out);

// References. Reading hands out the object in the asked interface, or null.
bool VYRReadObjectRef(cIKWReadStream& stream, Uint32 iid, void** out, bool loadNow);
// An object that is not a stored object goes as a null reference.
bool VYRWriteObjectRef(cIKWWriteStream& stream, cIKWUnknown* object);
bool VYRIsSerializable(cIKWUnknown* object);
bool VYRReadResourceRef(cIKWReadStream& stream, Uint32 iid, void** out);
// A null or foreign object goes as the key 0, 0, 0 and answers false.
bool VYRWriteResourceRef(cIKWWriteStream& stream, cIKWUnknown* resource);
cIKWReadStream& VYRReadVariant(cIKWReadStream& stream, cKWVariant& value);
cIKWWriteStream& VYRWriteVariant(cIKWWriteStream& stream, const cKWVariant& value);

// Plain values.
cIKWReadStream& VYRReadBool(cIKWReadStream& stream, bool& value);
cIKWWriteStream& VYRWriteBool(cIKWWriteStream& stream, bool value);
cIKWReadStream& VYRReadUint32x3(cIKWReadStream& stream, Uint32 (&values)[3]);
cIKWWriteStream& VYRWriteUint32x3(cIKWWriteStream& stream, const Uint32 (&values)[3]);
cIKWReadStream& VYRReadSint32x4(cIKWReadStream& stream, Sint32 (&values)[4]);
cIKWWriteStream& VYRWriteSint32x4(cIKWWriteStream& stream, const Sint32 (&values)[4]);
cIKWReadStream& VYRReadTimer(cIKWReadStream& stream, cPXTimer& timer);
cIKWWriteStream& VYRWriteTimer(cIKWWriteStream& stream, const cPXTimer& timer);
cIKWReadStream& VYRReadFloat2(cIKWReadStream& stream, Float32 (&values)[2]);
cIKWWriteStream& VYRWriteFloat2(cIKWWriteStream& stream, const Float32 (&values)[2]);
cIKWReadStream& VYRReadTriple(cIKWReadStream& stream, Float32 (&point)[3]);
cIKWWriteStream& VYRWriteTriple(cIKWWriteStream& stream, const Float32 (&point)[3]);
cIKWReadStream& VYRReadFloat6(cIKWReadStream& stream, Float32 (&values)[6]);
cIKWWriteStream& VYRWriteFloat6(cIKWWriteStream& stream, const Float32 (&values)[6]);
// Row by row.
cIKWReadStream& VYRReadMatrix3(cIKWReadStream& stream, Float32 (&matrix)[3][3]);
cIKWWriteStream& VYRWriteMatrix3(cIKWWriteStream& stream, const Float32 (&matrix)[3][3]);
cIKWReadStream& VYRReadMatrix4(cIKWReadStream& stream, Float32 (&matrix)[4][4]);
cIKWWriteStream& VYRWriteMatrix4(cIKWWriteStream& stream, const Float32 (&matrix)[4][4]);
// The flags, then only the parts that they mark.
cIKWReadStream& VYRReadOccupantTransform(cIKWReadStream& stream, cVYROccupantTransform& transform);
cIKWWriteStream& VYRWriteOccupantTransform(cIKWWriteStream& stream,
                                           const cVYROccupantTransform& transform);
// Every part, then the change counter.
cIKWReadStream& VYRReadOccupantTransformFull(cIKWReadStream& stream,
                                             cVYROccupantTransform& transform);
cIKWWriteStream& VYRWriteOccupantTransformFull(cIKWWriteStream& stream,
                                               const cVYROccupantTransform& transform);

// Values of one byte each, in order. A save-file record takes and gives them as one run of bytes,
// the form that a write or read per value gives it; any other stream, which may render each value
// (as a text stream does), has a call per value.
cIKWWriteStream& VYRWriteByteRun(cIKWWriteStream& stream, const Uint8* values, Uint32 count);
cIKWWriteStream& VYRWriteByteRun(cIKWWriteStream& stream, const Sint8* values, Uint32 count);
cIKWReadStream& VYRReadByteRun(cIKWReadStream& stream, Uint8* values, Uint32 count);
cIKWReadStream& VYRReadByteRun(cIKWReadStream& stream, Sint8* values, Uint32 count);

// A count, then the elements. A count of kVYRMaxVectorCount or more leaves the vector as it was;
// storage grows only with elements actually read.
cIKWReadStream& VYRReadVector(cIKWReadStream& stream, std::vector<Uint8>& values);
cIKWWriteStream& VYRWriteVector(cIKWWriteStream& stream, const std::vector<Uint8>& values);
cIKWReadStream& VYRReadUint32Vector(cIKWReadStream& stream, std::vector<Uint32>& values);
cIKWWriteStream& VYRWriteUint32Vector(cIKWWriteStream& stream, const std::vector<Uint32>& values);
cIKWReadStream& VYRReadFloatVector(cIKWReadStream& stream, std::vector<Float32>& values);
cIKWWriteStream& VYRWriteFloatVector(cIKWWriteStream& stream, const std::vector<Float32>& values);

// Rows, columns (the first row's length), then every cell row by row; a shorter row is filled
// with zeros and a longer one cut, so that the stored cells always match the two counts.
cIKWWriteStream& VYRWriteBitGrid(cIKWWriteStream& stream,
                                 const std::vector<std::vector<bool>>& grid);
cIKWWriteStream& VYRWriteByteGrid(cIKWWriteStream& stream,
                                  const std::vector<std::vector<Uint8>>& grid);
// Rows and columns, then a byte per cell row by row; a bit is set by any byte but 0. Counts of
// kVYRMaxVectorCount or more, more cells than the record holds, or a stream that fails on the
// way leave the grid as it was.
cIKWReadStream& VYRReadBitGrid(cIKWReadStream& stream, std::vector<std::vector<bool>>& grid);
cIKWReadStream& VYRReadByteGrid(cIKWReadStream& stream, std::vector<std::vector<Uint8>>& grid);
// A count, then the (x, y) pairs; false, with points unusable, when the stream failed. Storage
// grows only with pairs actually read.
bool VYRReadFloatPairList(cIKWReadStream& stream, std::vector<std::pair<Float32, Float32>>& points);
// The pairs handed in order to the curve's SetPoints, unless the stream failed.
template <typename tCurve>
cIKWReadStream& VYRReadFloatPairs(cIKWReadStream& stream, tCurve& curve)
{
    std::vector<std::pair<Float32, Float32>> points;
    if (VYRReadFloatPairList(stream, points))
        curve.SetPoints(points);
    return stream;
}
// The points of a piecewise linear curve, x then y, in order.
cIKWWriteStream& VYRWriteCurve(cIKWWriteStream& stream,
                               const std::vector<std::pair<Float32, Float32>>& points);

// A count, then one object reference per element.
template <typename tList>
cIKWWriteStream& VYRWriteList(cIKWWriteStream& stream, const tList& objects)
{
    Uint32 count = 0;
    for (auto it = objects.begin(); it != objects.end(); ++it)
        ++count;
    stream.WriteUint32(count);
    for (const auto& object : objects)
        VYRWriteObjectRef(stream, object);
    return stream;
}
// Empties the list, then appends each reference read as an occupant, a null reference or a
// foreign object as a null element. A count of 0, of kVYRMaxReferenceCount or more, or beyond
// what a save-file record still holds reads nothing further; so does any count from a stream
// that is no such record.
cIKWReadStream& VYRReadOccupantRefList(cIKWReadStream& stream, cVYROccupantRefList& list);
