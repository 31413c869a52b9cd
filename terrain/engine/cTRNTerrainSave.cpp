/*
 * Saves the terrain and loads it again as separate records in a segment: a header, the altitudes,
 * the flags and four edge lines. Write and Read put a version and a reference to the view in the
 * stream itself and hand the rest to the segment that the stream belongs to. Loading runs header,
 * altitudes, flags, because the header sets the grid size by which the other two records are
 * measured. ReadFromSegment does not read the edge records; TRNReadEdgeRecord fetches one of them
 * by edge number.
 */
#include "city/VYRCityGlobals.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWRecordStreams.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWRecordStreamReader.h"
#include "resdb/cKWRecordStreamWriter.h"
#include "terrain/engine/TRNTerrainRecords.h"
#include "terrain/view/cTRNTerrainView.h"
#include "terrain/engine/cTRNTerrain.h"

#include <vector>

namespace
{

constexpr Uint32 kTerrainViewIID = 0xc9b84e10;

Uint64 _BytesLeft(cIKWDBTypedRecord& record)
{
    const Uint32 size = record.GetSize(), position = record.GetPosition();
    // A position past the end gives 0. Subtracting without the test would wrap to a huge count and
    // let the size checks of the readers pass.
    return position < size ? size - position : 0;
}

} // namespace

// The record holds a count followed by that many floats, and each edge has its own instance
// number. An empty line is still written, as a count of 0.
bool TRNWriteEdgeRecord(cIKWDBSegment* segment, Uint32 edge, const std::vector<Float32>& altitudes)
{
    cKWRecordStreamWriter record(segment, kTRNAltitudeRecordType, kTRNTerrainCID,
                                 kTRNEdgeRecordInstance + edge, kTRNEdgeRecordVersion);
    return record.IsOpen() && record.mpRecord->WriteUint32(static_cast<Uint32>(altitudes.size())) &&
           (altitudes.empty() || record.mpRecord->WriteFloat32Array(
                                     altitudes.data(), static_cast<Uint32>(altitudes.size())));
}

bool TRNReadEdgeRecord(cIKWDBSegment* segment, Uint32 edge, Uint32 expectedCount,
                       std::vector<Float32>& out)
{
    cKWRecordStreamReader record(segment, kTRNAltitudeRecordType, kTRNTerrainCID,
                                 kTRNEdgeRecordInstance + edge);
    Uint32 count = 0;
    // Edges run from 0 to 3, and the version has to match exactly, unlike the stream and header
    // versions, where older ones are accepted.
    if (edge > 3 || !record.IsOpen() || record.mVersion != kTRNEdgeRecordVersion ||
        !record.mpRecord->ReadUint32(&count))
        return false;
    // The count must be the edge's own and the record must hold it.
    if (count != expectedCount || static_cast<Uint64>(count) * 4 > _BytesLeft(*record.mpRecord))
        return false;
    // Memory is taken only after the count has been checked, so a damaged count cannot cause a
    // huge allocation. Reading into a local vector leaves out unchanged on failure.
    std::vector<Float32> altitudes(count);
    if (count > 0 && !record.mpRecord->ReadFloat32Array(altitudes.data(), count))
        return false;
    out = std::move(altitudes);
    return true;
}

bool cTRNTerrain::Write(cIKWWriteStream& stream)
{
    // Read takes the version and then the view reference in this same order.
    stream.WriteUint16(kTRNTerrainVersion);
    VYRWriteObjectRef(stream, static_cast<cIVYRRenderLayer*>(mpView.get()));
    WriteToSegment(KWSegmentOfRecordStream(&stream, kKWWriteRecordIID));
    return !stream.IsFailed();
}

bool cTRNTerrain::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // A version newer than this code knows is refused before anything else is read, so the view
    // and the vertices stay as they were.
    if (!stream.ReadUint16(&version) || version > kTRNTerrainVersion)
        return false;
    cKWRefPtr<cIKWUnknown> view;
    VYRReadObjectRef(stream, kTerrainViewIID, view.AsPPVoid(), false);
    // Becomes null when the object read is not a terrain view.
    mpView = dynamic_cast<cTRNTerrainView*>(view.get());
    // Unreadable terrain records do not make Read fail. The outcome is kept in mbLoadedFromSave
    // instead, and the stream still counts as read.
    mbLoadedFromSave = ReadFromSegment(KWSegmentOfRecordStream(&stream, kKWReadRecordIID));
    return true;
}

bool cTRNTerrain::WriteToSegment(cIKWDBSegment* segment)
{
    {
        // Each writer has a block of its own, so it is destroyed before the next record is opened.
        cKWRecordStreamWriter header(segment, kTRNHeaderRecordType, kTRNTerrainCID,
                                     kTRNHeaderRecordInstance, kTRNHeaderRecordVersion);
        if (header.IsOpen())
        {
            // The order and widths must match _ReadHeader, which fetches the three floats at the
            // end as one array. The counts are vertices, one more than the cells on each axis.
            header.mpRecord->WriteUint32(mVertexCountX);
            header.mpRecord->WriteUint32(mVertexCountZ);
            header.mpRecord->WriteSint32(static_cast<Sint32>(mTerrainType));
            header.mpRecord->WriteFloat32(mMinAltitude);
            header.mpRecord->WriteFloat32(mMaxAltitude);
            header.mpRecord->WriteFloat32(mSizeValue);
        }
    }
    // Altitudes and flags go out as two plain arrays in vertex index order. Neither record stores
    // its length; a reader takes it from the header's counts.
    std::vector<Float32> altitudes(mVertices.size());
    std::vector<Uint16> flags(mVertices.size());
    for (size_t i = 0; i < mVertices.size(); ++i)
    {
        altitudes[i] = mVertices[i].altitude;
        flags[i] = mVertices[i].flags;
    }
    {
        cKWRecordStreamWriter record(segment, kTRNAltitudeRecordType, kTRNTerrainCID,
                                     kTRNAltitudeRecordInstance, kTRNAltitudeRecordVersion);
        if (record.IsOpen() && !altitudes.empty())
            record.mpRecord->WriteFloat32Array(altitudes.data(),
                                               static_cast<Uint32>(altitudes.size()));
    }
    {
        cKWRecordStreamWriter record(segment, kTRNFlagRecordType, kTRNTerrainCID,
                                     kTRNFlagRecordInstance, kTRNFlagRecordVersion);
        if (record.IsOpen() && !flags.empty())
            record.mpRecord->WriteUint16Array(flags.data(), static_cast<Uint32>(flags.size()));
    }
    for (Uint32 edge = 0; edge < 4; ++edge)
    {
        // Edges 0 and 2 are the columns x = 0 and x = cellsX, 1 and 3 the rows z = 0 and
        // z = cellsZ, in increasing index order.
        const bool column = edge % 2 == 0;
        // On a grid of 64 by 32 cells, edges 0 and 2 have 33 values and edges 1 and 3 have 65.
        // Each corner vertex appears in two edges.
        const Uint32 count = column ? mVertexCountZ : mVertexCountX;
        // Without vertices the line is empty, so the loop below does not index into an empty array
        // and the record just gets a count of 0.
        std::vector<Float32> line(mVertices.empty() ? 0 : count);
        for (Uint32 k = 0; k < line.size(); ++k)
            line[k] = column ? mVertices[GetVertexIndex(edge == 0 ? 0 : mCellsX, k)].altitude
                             : mVertices[GetVertexIndex(k, edge == 1 ? 0 : mCellsZ)].altitude;
        TRNWriteEdgeRecord(segment, edge, line);
    }
    return true;
}

bool cTRNTerrain::WriteTemplateToSegment(cIKWDBSegment* segment)
{
    // This changes the live vertices and not a copy: after the call, the terrain in memory has
    // also lost every flag other than cliff and shore.
    for (sTRNVertex& vertex : mVertices)
        vertex.flags &= kTRNVertexCliff | kTRNVertexShore;
    return WriteToSegment(segment);
}

bool cTRNTerrain::ReadFromSegment(cIKWDBSegment* segment)
{
    // The first failure stops the chain, but what was already read stays: after a failure in the
    // altitudes, the grid size and height range are the new ones.
    return _ReadHeader(segment) && _ReadAltitudes(segment) && _ReadFlags(segment);
}

bool cTRNTerrain::_ReadHeader(cIKWDBSegment* segment)
{
    cKWRecordStreamReader header(segment, kTRNHeaderRecordType, kTRNTerrainCID,
                                 kTRNHeaderRecordInstance);
    if (!header.IsOpen() || header.mVersion > kTRNHeaderRecordVersion)
        return false;
    Uint32 countX = 0, countZ = 0;
    Sint32 type = 0;
    Float32 values[3] = {};
    if (!header.mpRecord->ReadUint32(&countX) || !header.mpRecord->ReadUint32(&countZ) ||
        !header.mpRecord->ReadSint32(&type) || !header.mpRecord->ReadFloat32Array(values, 3))
        return false;
    // The stored grid must be the city's: every array is sized from these counts.
    Uint32 cellsX = mCellsX, cellsZ = mCellsZ;
    // The city's size decides when there is a city; otherwise the terrain's present size has to
    // match. Negative cell counts become 0 and are refused below.
    if (const cIVYRCity* city = VYRGetCity())
    {
        cellsX = static_cast<Uint32>(std::max(city->GetCellCountX(), 0));
        cellsZ = static_cast<Uint32>(std::max(city->GetCellCountZ(), 0));
    }
    // Counts are vertices, so a city 64 cells wide needs a stored 65.
    if (cellsX == 0 || cellsZ == 0 || countX != cellsX + 1 || countZ != cellsZ + 1)
        return false;
    // Nothing in the terrain is changed before this point, so a refused header leaves it as it
    // was.
    _SetSize(cellsX, cellsZ);
    // Headers older than version 2 have a type of 1 or more replaced by 0: a stored 3 loads as 0
    // from version 1 and as 3 from version 2.
    mTerrainType = header.mVersion < 2 && type >= 1 ? 0 : static_cast<Uint32>(type);
    mMinAltitude = values[0];
    mMaxAltitude = values[1];
    mSizeValue = values[2];
    return true;
}

bool cTRNTerrain::_ReadAltitudes(cIKWDBSegment* segment)
{
    cKWRecordStreamReader record(segment, kTRNAltitudeRecordType, kTRNTerrainCID,
                                 kTRNAltitudeRecordInstance);
    // The size is computed in 64 bits, as a large vertex count times 4 could wrap in 32 bits and
    // look small enough.
    if (!record.IsOpen() || record.mVersion != kTRNAltitudeRecordVersion ||
        static_cast<Uint64>(mVertexCount) * 4 > _BytesLeft(*record.mpRecord))
        return false;
    // Reading into a temporary array means that a failed read leaves no mix of old and new
    // heights.
    std::vector<Float32> altitudes(mVertexCount);
    if (mVertexCount > 0 && !record.mpRecord->ReadFloat32Array(altitudes.data(), mVertexCount))
        return false;
    // Replacing the array also resets the flags, which _ReadFlags then fills in.
    if (mVertices.size() != mVertexCount)
        mVertices.assign(mVertexCount, sTRNVertex{});
    for (Uint32 i = 0; i < mVertexCount; ++i)
        mVertices[i].altitude = altitudes[i];
    return true;
}

bool cTRNTerrain::_ReadFlags(cIKWDBSegment* segment)
{
    cKWRecordStreamReader record(segment, kTRNFlagRecordType, kTRNTerrainCID,
                                 kTRNFlagRecordInstance);
    // The vertex array must already have its full size, which _ReadAltitudes sees to; this is why
    // the flags come last.
    if (!record.IsOpen() || record.mVersion != kTRNFlagRecordVersion ||
        mVertices.size() != mVertexCount ||
        static_cast<Uint64>(mVertexCount) * 2 > _BytesLeft(*record.mpRecord))
        return false;
    std::vector<Uint16> flags(mVertexCount);
    if (mVertexCount > 0 && !record.mpRecord->ReadUint16Array(flags.data(), mVertexCount))
        return false;
    // The stored value replaces all flags of a vertex, locks included.
    for (Uint32 i = 0; i < mVertexCount; ++i)
        mVertices[i].flags = flags[i];
    return true;
}
