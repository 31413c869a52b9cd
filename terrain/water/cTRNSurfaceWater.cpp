/*
 * Keeps one water record per terrain vertex and answers questions about depth, surface height and
 * flow from those records. Vertices are numbered row by row, with one more per axis than there are
 * cells, so a cell's depth comes from four corner records. The records come either from a save,
 * read before Init, or from ResetWater inside Init. Init also registers for messages, a simulator
 * event and animation ticks, and Shutdown undoes that before letting go of the terrain. Bridge
 * changes can rebuild the water bodies at once, while power poles over water set a flag that the
 * next new-day message acts on.
 */
#include "terrain/water/cTRNSurfaceWater.h"

#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "resdb/KWRecordStreams.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWRecordStreamReader.h"
#include "resdb/cKWRecordStreamWriter.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "terrain/TRNGrid.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/engine/cTRNTerrain.h"
#include "util/cPXString.h"

#include <algorithm>

namespace
{

constexpr Uint32 kWaterTickPriority = 192;
constexpr Uint32 kWaterEventPriority = 2;
constexpr Uint32 kZurNewDayKind = 4;
constexpr Uint32 kBridgePieceFlag = 0x40000;
constexpr Uint32 kBridgeEndFlag = 0x10000000;
constexpr Uint32 kBridgeSearchTypes = 0x1f4f;
constexpr Uint32 kWaterRecordFloats = 8;

// The new-day message is not in this list: it is requested from the simulator in _Register.
constexpr Uint32 kWaterMessages[] = {
    kVYRMessagePostCityInit,    kVYRMessageCityEstablished,
    kVYRMessageCityObliterated, kVYRMessageNetworkOccupantUsableChange,
    kVYRMessageInsertOccupant,  kVYRMessageRemoveOccupant};

// A record's eight floats in their stored order.
void _Flatten(const cTRNWaterVertex& record, Float32 (&out)[kWaterRecordFloats])
{
    // This order is the save format. Changing it here or in _Unflatten alone would put values into
    // the wrong fields of a loaded record.
    const Float32 values[kWaterRecordFloats] = {record.depth,     record.source,  record.amount[0],
                                                record.amount[1], record.flow[0], record.flow[1],
                                                record.flow[2],   record.sediment};
    std::copy(values, values + kWaterRecordFloats, out);
}

void _Unflatten(const Float32* in, cTRNWaterVertex& record)
{
    record.depth = in[0];
    record.source = in[1];
    record.amount[0] = in[2];
    record.amount[1] = in[3];
    // The end is exclusive: in[4] to in[6] fill the three flow values and in[7] is left for the
    // sediment.
    std::copy(in + 4, in + 7, record.flow);
    record.sediment = in[7];
}

} // namespace

cTRNSurfaceWater::cTRNSurfaceWater() = default;

// After a Release this second Shutdown returns at once, because the first one has cleared
// mbInitialized.
cTRNSurfaceWater::~cTRNSurfaceWater()
{
    Shutdown();
}

// The new object has a count of 0, so the caller must take a reference, for example through
// QueryInterface.
cIKWUnknown* cTRNSurfaceWater::Create()
{
    return static_cast<cITRNSurfaceWater*>(new cTRNSurfaceWater());
}

// With several base classes, each interface pointer can have its own address, so the cast to the
// exact base must happen before the pointer is stored as void. An unknown id leaves the output
// untouched and adds no reference.
bool cTRNSurfaceWater::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kTRNSurfaceWaterIID)
        *out = static_cast<cITRNSurfaceWater*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    // The city saves its subsystems through this interface.
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cTRNSurfaceWater::Release()
{
    // The count stays at 1 while Shutdown runs, so a balanced AddRef and Release made during
    // unregistering goes 2, 1 and does not destroy the object a second time.
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

bool cTRNSurfaceWater::Init()
{
    if (mbInitialized)
        return true;
    // Read may already have set a terrain from the save; the city's current one replaces it if
    // they differ.
    cITRNTerrain* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (terrain != mpTerrain.get())
        mpTerrain = terrain;
    if (!mpTerrain)
        return false;
    // A terrain of 64 by 64 cells has 65 * 65 = 4225 vertices. Records loaded for the same size
    // pass through the resize unchanged.
    const Uint32 vertexCount = (mpTerrain->GetCellCountX() + 1) * (mpTerrain->GetCellCountZ() + 1);
    mVertices.resize(vertexCount);
    if (!mpWaterBodies)
    {
        auto* grid = new cVYRZurGridUint16();
        mpWaterBodies = grid;
        grid->Init();
        // One element per city cell: a grid left without a cell size has no elements.
        grid->SetCellSize(1);
        grid->SetGridID(kTRNWaterBodyGridID);
    }
    // Registration comes after the terrain check, so a failed Init leaves nothing registered.
    _Register(true);
    // Records read from a save keep their water; a new city starts at the sea.
    if (!mbLoaded)
        ResetWater({0, 0, static_cast<Sint32>(mpTerrain->GetCellCountX()),
                    static_cast<Sint32>(mpTerrain->GetCellCountZ())});
    // The flag covers one Init: after a Shutdown, which empties the records, the next Init fills
    // them from the sea level again unless a new save is read.
    mbLoaded = false;
    mbInitialized = true;
    return true;
}

bool cTRNSurfaceWater::Shutdown()
{
    if (!mbInitialized)
        return true;
    // Cleared first, so that a nested call during the steps below returns at once.
    mbInitialized = false;
    _Register(false);
    mVertices.clear();
    mbLoaded = false;
    mpTerrain.Reset();
    if (mpWaterBodies)
        mpWaterBodies->Shutdown();
    mpWaterBodies.Reset();
    return true;
}

void cTRNSurfaceWater::_Register(bool add)
{
    // Adding and removing must pass the same base pointer, as the receivers know the target by it.
    auto* target = static_cast<cIKWMessageTarget*>(this);
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kWaterMessages)
            add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
    if (add)
    {
        // The simulator is held until unregistering, so the notifications are removed from the
        // same object they were added to.
        mpSimulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
        if (mpSimulator)
            mpSimulator->AddZurEventNotification(
                target, kZurNewDayKind, cPXString("cTRNSurfaceWater"), kWaterEventPriority);
        VYRAddAnimationTickTarget(target, kWaterTickPriority);
    }
    else
    {
        VYRRemoveAnimationTickTarget(target, kWaterTickPriority);
        if (mpSimulator)
            mpSimulator->RemoveAllZurEventNotifications(target);
        mpSimulator.Reset();
    }
}

// ---- Queries

bool cTRNSurfaceWater::_IsVertex(Uint32 ix, Uint32 iz) const
{
    // The limits are inclusive because a row of N cells has N + 1 vertices. The last test also
    // fails while the records are empty, as before Init.
    return mpTerrain && ix <= mpTerrain->GetCellCountX() && iz <= mpTerrain->GetCellCountZ() &&
           _Index(ix, iz) < mVertices.size();
}

Uint32 cTRNSurfaceWater::_Index(Uint32 ix, Uint32 iz) const
{
    return (mpTerrain->GetCellCountX() + 1) * iz + ix;
}

// Depth of the shallowest corner, so a cell counts as wet only when all four corners are. Corner
// depths 3, 2, 4 and -1 give 0. The cell must lie inside the grid, since the corners are read
// without a range check.
Float32 cTRNSurfaceWater::GetCellDepth(Uint32 cx, Uint32 cz) const
{
    const Uint32 row = mpTerrain->GetCellCountX() + 1;
    const Uint32 i = _Index(cx, cz);
    Float32 m = mVertices[i].depth;
    for (Uint32 corner : {i + 1, i + 1 + row, i + row})
        m = std::min(m, mVertices[corner].depth);
    return m > 0.0f ? m : 0.0f;
}

bool cTRNSurfaceWater::IsDeepWaterCell(Sint32 cx, Sint32 cz) const
{
    return GetCellDepth(static_cast<Uint32>(cx), static_cast<Uint32>(cz)) > 5.0f;
}

bool cTRNSurfaceWater::IsNavigableAt(Float32 x, Float32, Float32 z, Sint32 radius, cIVYRLot* lot)
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    Sint32 cx = 0, cz = 0;
    city->WorldToCell(x, z, cx, cz);
    return IsCellNavigable(cx, cz, radius, lot);
}

// Highest water surface at the vertex and its neighbours, but at least sea level. With the sea at
// 250, a neighbour on ground 260 with depth 2 raises the result to 262; dry vertices add nothing.
Float32 cTRNSurfaceWater::GetLocalSurfaceAltitude(Uint32 ix, Uint32 iz) const
{
    if (!mpTerrain)
        return 0.0f;
    Float32 surface = mpTerrain->GetSeaLevel();
    if (!_IsVertex(ix, iz))
        return surface;
    const Uint32 i = _Index(ix, iz);
    const auto take = [this, &surface](Uint32 index)
    {
        if (index < mVertices.size() && mVertices[index].depth > 0.0f)
            surface = std::max(surface,
                               mpTerrain->GetVertexAltitudeByIndex(index) + mVertices[index].depth);
    };
    take(i);
    Sint32 offsets[kTRNNeighbourCount];
    TRNFillNeighbourOffsets(offsets, mpTerrain->GetCellCountX() + 1);
    // At the edge of the map an offset would land on the far end of another row or outside the
    // grid; the mask drops those neighbours.
    const Uint8 mask =
        TRNNeighbourMask(ix, iz, mpTerrain->GetCellCountX(), mpTerrain->GetCellCountZ());
    for (Uint32 k = 0; k < kTRNNeighbourCount; ++k)
        if (mask & (1u << k))
            take(static_cast<Uint32>(static_cast<Sint32>(i) + offsets[k]));
    return surface;
}

// The pointer leads into the record array, so it must not be kept across a Shutdown or a load,
// which replace the storage. Null outside the grid.
Float32* cTRNSurfaceWater::GetFlow(Uint32 ix, Uint32 iz)
{
    return _IsVertex(ix, iz) ? mVertices[_Index(ix, iz)].flow : nullptr;
}

Uint32 cTRNSurfaceWater::GetWaterKind(Uint32 ix, Uint32 iz) const
{
    if (!_IsVertex(ix, iz))
        return 0;
    const Uint32 i = _Index(ix, iz);
    const Float32 depth = mVertices[i].depth;
    if (depth <= 0.0f)
        return 0;
    // With the sea at 250, ground 240 and depth 10 reach 250 and give 3; ground 260 and depth 5
    // reach 265, above the sea, and give 2.
    return mpTerrain->GetVertexAltitudeByIndex(i) + depth <= mpTerrain->GetSeaLevel() ? 3 : 2;
}

// ---- Operations of the terrain

void cTRNSurfaceWater::ResetWater(const KWRect& rect)
{
    if (!mpTerrain || TRNIsEmptyRect(rect))
        return;
    const Float32 sea = mpTerrain->GetSeaLevel();
    const Sint32 lastX = static_cast<Sint32>(mpTerrain->GetCellCountX());
    const Sint32 lastZ = static_cast<Sint32>(mpTerrain->GetCellCountZ());
    // The rectangle counts vertices and includes its right and bottom edges; parts outside the
    // terrain are cut off.
    for (Sint32 z = std::max(rect.top, 0); z <= std::min(rect.bottom, lastZ); ++z)
        for (Sint32 x = std::max(rect.left, 0); x <= std::min(rect.right, lastX); ++x)
        {
            const Uint32 i = _Index(x, z);
            if (i >= mVertices.size())
                continue;
            cTRNWaterVertex& record = mVertices[i];
            // Land above the sea gets a negative depth: sea 250 and ground 262 give -12. Readers
            // therefore test for a depth above 0 instead of unequal to 0. The flow is not touched
            // here.
            record.depth = sea - mpTerrain->GetVertexAltitudeByIndex(i);
            record.source = 0.0f;
            record.amount[0] = record.amount[1] = 0.0f;
            record.sediment = 0.0f;
        }
}

void cTRNSurfaceWater::AddWaterSource(Uint32 index)
{
    // Sources add up: two calls for one vertex make 2.0. An index past the records is ignored.
    if (index < mVertices.size())
        mVertices[index].source += 1.0f;
}

// ---- Messages

bool cTRNSurfaceWater::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        // A city that is not yet established skips the rebuild here and gets it with the
        // established message.
        case kVYRMessagePostCityInit:
        {
            const cIVYRCity* city = VYRGetCity();
            if (!city || !city->IsEstablished())
                break;
            [[fallthrough]];
        }
        case kVYRMessageCityEstablished:
            RebuildWaterBodies();
            break;
        case kVYRMessageZurNewDay:
            // Poles only raise the flag, so many of them placed or removed in one day cost a
            // single rebuild.
            if (mbRelabelPending)
            {
                RebuildWaterBodies();
                mbRelabelPending = false;
            }
            break;
        case kVYRMessageNetworkOccupantUsableChange:
            _CheckBridge(message);
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            _CheckPowerPole(message);
            break;
        default:
            break;
    }
    return true;
}

// Rebuilds the water bodies when a bridge piece changes and no connected neighbour examined is a
// bridge piece without the end flag. This spares a rebuild for pieces in the middle of a span.
void cTRNSurfaceWater::_CheckBridge(cIKWMessage* message)
{
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    auto* object = message->GetDataAs<cIKWUnknown>(2);
    if (!object || !object->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) || !piece ||
        message->GetData1() == 0 || !piece->HasAllFlags(kBridgePieceFlag))
        return;
    const auto* map =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    const cIVYRCity* city = VYRGetCity();
    if (!map || !city || !mpTerrain)
        return;
    cKWRefPtr<cIVYROccupant> occupant;
    Float32 position[3] = {};
    if (piece->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()) && occupant)
        occupant->GetPosition(position);
    Sint32 cx = 0, cz = 0;
    city->WorldToCell(position[0], position[2], cx, cz);
    const Sint32 cellsX = static_cast<Sint32>(mpTerrain->GetCellCountX());
    const Sint32 cellsZ = static_cast<Sint32>(mpTerrain->GetCellCountZ());
    // The order matches the bits of the edge mask: bit 0 is -x, bit 1 is -z, bit 2 is +x and bit 3
    // is +z. A mask of 5 looks at the cells left and right along x.
    const Sint32 steps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    const Uint8 sides = piece->GetEdgeMaskAll();
    for (Uint32 side = 0; side < 4; ++side)
    {
        if (!(sides & (1u << side)))
            continue;
        const Sint32 x = cx + steps[side][0], z = cz + steps[side][1];
        if (x < 0 || z < 0 || x >= cellsX - 1 || z >= cellsZ - 1)
            continue;
        const cIVYRNetworkOccupant* next = map->FindOccupantAt(x, z, kBridgeSearchTypes, true);
        // The bridge goes on past this piece: the water bodies are relabelled when it ends.
        if (next && next->HasAllFlags(kBridgePieceFlag) && !next->HasAllFlags(kBridgeEndFlag))
            return;
    }
    RebuildWaterBodies();
}

void cTRNSurfaceWater::_CheckPowerPole(cIKWMessage* message)
{
    // Insert and remove messages also come for other occupants, so the type is tested before the
    // object is queried.
    if (message->GetData3() != kVYROccupantTypePowerPole || !mpTerrain)
        return;
    cKWRefPtr<cIVYRPowerPoleOccupant> pole;
    auto* occupant = message->GetDataAs<cIKWUnknown>(1);
    if (!occupant || !occupant->QueryInterface(kVYRPowerPoleOccupantIID, pole.AsPPVoid()) ||
        !pole || pole->IsZapping())
        return;
    Sint32 x = 0, z = 0;
    pole->GetCell(x, z);
    // The far corner (x + 1, z + 1) has the highest index of the four that GetCellDepth reads, so
    // testing it covers the others.
    if (x < 0 || z < 0 || static_cast<Uint32>(x) >= mpTerrain->GetCellCountX() ||
        static_cast<Uint32>(z) >= mpTerrain->GetCellCountZ() ||
        _Index(static_cast<Uint32>(x + 1), static_cast<Uint32>(z + 1)) >= mVertices.size())
        return;
    if (GetCellDepth(static_cast<Uint32>(x), static_cast<Uint32>(z)) > 0.0f)
        mbRelabelPending = true;
}

// ---- Save

bool cTRNSurfaceWater::Write(cIKWWriteStream& stream)
{
    // Read expects this same order: version, terrain reference, then the record.
    stream.WriteUint16(kTRNSurfaceWaterVersion);
    VYRWriteObjectRef(stream, mpTerrain.get());
    WriteRecord(KWSegmentOfRecordStream(&stream, kKWWriteRecordIID));
    return !stream.IsFailed();
}

bool cTRNSurfaceWater::WriteRecord(cIKWDBSegment* segment) const
{
    cKWRecordStreamWriter record(segment, kTRNWaterRecordType, kTRNTerrainCID,
                                 kTRNWaterRecordInstance, kTRNWaterRecordVersion);
    if (!record.IsOpen())
        return false;
    // The count goes first, then 8 floats or 32 bytes per vertex. After the first failed write,
    // the short circuit below skips the rest.
    bool done = record.mpRecord->WriteUint32(static_cast<Uint32>(mVertices.size()));
    Float32 values[kWaterRecordFloats];
    for (const cTRNWaterVertex& vertex : mVertices)
    {
        _Flatten(vertex, values);
        done = done && record.mpRecord->WriteFloat32Array(values, kWaterRecordFloats);
    }
    return done;
}

bool cTRNSurfaceWater::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kTRNSurfaceWaterVersion)
        return false;
    cKWRefPtr<cITRNTerrain> terrain;
    // The reference may yield no terrain; mpTerrain then keeps its value and ReadRecord can fall
    // back on the city's size.
    VYRReadObjectRef(stream, kTRNTerrainIID, terrain.AsPPVoid(), false);
    if (terrain)
        mpTerrain = terrain;
    return ReadRecord(KWSegmentOfRecordStream(&stream, kKWReadRecordIID));
}

bool cTRNSurfaceWater::ReadRecord(cIKWDBSegment* segment)
{
    cKWRecordStreamReader record(segment, kTRNWaterRecordType, kTRNTerrainCID,
                                 kTRNWaterRecordInstance);
    if (!record.IsOpen() || record.mVersion > kTRNWaterRecordVersion)
        return false;
    Uint32 count = 0;
    if (!record.mpRecord->ReadUint32(&count))
        return false;
    // The stored count must be the terrain's and fit the bytes left, or the read would size the
    // records past the grid or past the record.
    const Uint64 left = record.mpRecord->GetSize() - record.mpRecord->GetPosition();
    // Stays 0 when neither a terrain nor a city is there, and then only an empty record is
    // accepted.
    Uint64 terrainCount = 0;
    if (mpTerrain && mpTerrain->GetCellCountX() > 0)
        terrainCount =
            static_cast<Uint64>(mpTerrain->GetCellCountX() + 1) * (mpTerrain->GetCellCountZ() + 1);
    // A terrain not read yet has the city's size.
    else if (const cIVYRCity* city = VYRGetCity())
        terrainCount = static_cast<Uint64>(city->GetCellCountX() + 1) * (city->GetCellCountZ() + 1);
    // The product is taken in 64 bits: 32 bytes per vertex would wrap a 32-bit value from a count
    // of 134217728 on and pass the size test.
    if (count != terrainCount || static_cast<Uint64>(count) * kWaterRecordFloats * 4 > left)
        return false;
    std::vector<Float32> values(static_cast<size_t>(count) * kWaterRecordFloats);
    if (count > 0 &&
        !record.mpRecord->ReadFloat32Array(values.data(), static_cast<Uint32>(values.size())))
        return false;
    // Everything is read into local arrays and moved in at the end, so a failure on the way leaves
    // the present records as they were.
    std::vector<cTRNWaterVertex> vertices(count);
    for (Uint32 i = 0; i < count; ++i)
        _Unflatten(&values[static_cast<size_t>(i) * kWaterRecordFloats], vertices[i]);
    mVertices = std::move(vertices);
    // Tells Init to keep these records instead of resetting them to the sea.
    mbLoaded = true;
    return true;
}
