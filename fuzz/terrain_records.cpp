// Reads arbitrary bytes as one of the terrain's save records (the first byte picks which), the
// surface water's record or the terrain view's, over a city of 4 x 4 cells. A record that reads
// must write records that read back to the same values. Two further cases read a brush exemplar,
// whose brush is then applied with a square and a shaped footprint, and a grey heightmap (a
// width byte, a height byte, the pixels). The last two read a shore-wave and a lava tunables
// exemplar: the waves are built along a small coast at every zoom level and the lava flows and
// cools over it, without a vertex or an amount that is not a number. The eleventh reads the
// surface water's own save record, whose reference and water record it reads in turn.
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "fuzz/ExemplarFuzzing.h"
#include "fuzz/RecordFuzzing.h"
#include "render/context/cVYRDrawContext.h"
#include "terrain/TRNBrushOperation.h"
#include "terrain/engine/TRNBrushTable.h"
#include "terrain/engine/TRNTerrainRecords.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/cTRNShoreWaves.h"
#include "terrain/view/cTRNTerrainView.h"
#include "terrain/water/cTRNLavaFlow.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

cVYRCity& _City()
{
    static cVYRCity* city = []
    {
        auto* made = new cVYRCity();
        made->AddRef();
        made->SetCitySize(64.0f, 64.0f);
        return made;
    }();
    return *city;
}

// The header, altitude and flag records of a good 4 x 4 terrain of altitude 0.
cKWRefPtr<cTestSegment> _GoodSegment()
{
    cKWRefPtr<cTestSegment> segment(new cTestSegment(1));
    segment->records[{kTRNHeaderRecordType, kTRNTerrainCID, kTRNHeaderRecordInstance}] = {
        2, 0, 5, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    segment->records[{kTRNAltitudeRecordType, kTRNTerrainCID, kTRNAltitudeRecordInstance}] =
        cBytes(2 + 25 * 4, 0);
    segment->records[{kTRNAltitudeRecordType, kTRNTerrainCID, kTRNAltitudeRecordInstance}][0] = 2;
    segment->records[{kTRNFlagRecordType, kTRNTerrainCID, kTRNFlagRecordInstance}] =
        cBytes(2 + 25 * 2, 0);
    segment->records[{kTRNFlagRecordType, kTRNTerrainCID, kTRNFlagRecordInstance}][0] = 1;
    return segment;
}

// The good terrain's records with the picked one replaced by the bytes.
void _TerrainCase(const cKWPersistResourceKey& key, cBytes bytes)
{
    cKWRefPtr<cTestSegment> segment = _GoodSegment();
    segment->records[key] = std::move(bytes);
    cKWRefPtr<cTRNTerrain> terrain(new cTRNTerrain());
    if (!terrain->ReadFromSegment(segment.get()))
        return;
    cKWRefPtr<cTestSegment> written(new cTestSegment(1));
    _Check(terrain->WriteToSegment(written.get()));
    cKWRefPtr<cTRNTerrain> again(new cTRNTerrain());
    _Check(again->ReadFromSegment(written.get()));
    _Check(again->GetVertexCount() == terrain->GetVertexCount());
    for (Uint32 index = 0; index < terrain->GetVertexCount(); ++index)
    {
        const Float32 a = terrain->GetVertexAltitudeByIndex(index);
        const Float32 b = again->GetVertexAltitudeByIndex(index);
        _Check(std::memcmp(&a, &b, sizeof a) == 0);
        _Check(terrain->GetVertexFlags(index) == again->GetVertexFlags(index));
    }
    _Check(again->GetTerrainType() == terrain->GetTerrainType());
}

// A good 4 x 4 terrain of altitude 0.
cKWRefPtr<cTRNTerrain> _SmallTerrain()
{
    cKWRefPtr<cTestSegment> segment = _GoodSegment();
    cKWRefPtr<cTRNTerrain> terrain(new cTRNTerrain());
    _Check(terrain->ReadFromSegment(segment.get()));
    return terrain;
}

void _BrushCase(const cBytes& bytes)
{
    cKWRefPtr<cKWExemplar> exemplar = FuzzRead(bytes);
    if (!exemplar)
        return;
    cPXRandom random(1);
    sTRNBrush brush;
    if (!TRNReadBrush(exemplar->GetPropertySet(), brush, random))
        return;
    _Check(!brush.operations.empty() && brush.operations.size() <= 4);
    for (const sTRNBrushEntry& entry : brush.operations)
        _Check(entry.kind <= kTRNBrushNone);
    // A 3 x 2 shape under every shape id.
    sTRNGreyImage shape;
    shape.width = 3;
    shape.height = 2;
    shape.pixels = {0, 90, 255, 128, 7, 200};
    for (const sTRNBrushEntry& entry : brush.operations)
        TRNSetBrushShape(entry.shapeId, shape);
    TRNGetBrushTable()[1] = brush;
    cKWRefPtr<cTRNTerrain> terrain = _SmallTerrain();
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    for (const Float32 x : {0.0f, 31.0f, 64.0f})
    {
        sTRNBrushOperation record;
        record.previousPoint[0] = 10.0f;
        record.point[0] = record.point[1] = x;
        _Check(terrain->ApplyBrush(1, record));
    }
    for (Uint32 index = 0; index < terrain->GetVertexCount(); ++index)
    {
        const Float32 altitude = terrain->GetVertexAltitudeByIndex(index);
        // The ground started at 0: no write takes it below that or past the ceiling.
        _Check(std::isfinite(altitude) && altitude >= 0.0f && altitude <= tunables.maxAltitude);
    }
    TRNReleaseBrushTable();
}

void _HeightmapCase(const cBytes& bytes)
{
    if (bytes.size() < 2)
        return;
    sTRNGreyImage image;
    image.width = bytes[0];
    image.height = bytes[1];
    image.pixels.assign(bytes.begin() + 2, bytes.end());
    cKWRefPtr<cTRNTerrain> terrain = _SmallTerrain();
    if (!terrain->ImportHeightmap(image))
        return;
    const Float32 highest = 255.0f * TRNGetTerrainTunables().heightmapScale;
    for (Uint32 index = 0; index < terrain->GetVertexCount(); ++index)
    {
        const Float32 altitude = terrain->GetVertexAltitudeByIndex(index);
        _Check(altitude >= 0.0f && altitude <= highest);
    }
}

void _EdgeCase(cBytes bytes)
{
    cKWRefPtr<cTestSegment> segment(new cTestSegment(1));
    segment->records[{kTRNAltitudeRecordType, kTRNTerrainCID, kTRNEdgeRecordInstance + 1}] =
        std::move(bytes);
    std::vector<Float32> edge;
    if (TRNReadEdgeRecord(segment.get(), 1, 5, edge))
        _Check(edge.size() == 5);
}

void _WaterCase(cBytes bytes)
{
    cKWRefPtr<cTestSegment> segment(new cTestSegment(1));
    const cKWPersistResourceKey key(kTRNWaterRecordType, kTRNTerrainCID, kTRNWaterRecordInstance);
    segment->records[key] = std::move(bytes);
    cKWRefPtr<cTRNSurfaceWater> water(new cTRNSurfaceWater());
    if (!water->ReadRecord(segment.get()))
        return;
    _Check(water->GetRecordCount() == 25);
    cKWRefPtr<cTestSegment> written(new cTestSegment(1));
    _Check(water->WriteRecord(written.get()));
    cKWRefPtr<cTRNSurfaceWater> again(new cTRNSurfaceWater());
    _Check(again->ReadRecord(written.get()));
    for (Uint32 index = 0; index < 25; ++index)
        _Check(std::memcmp(water->GetRecord(index), again->GetRecord(index),
                           sizeof(cTRNWaterVertex)) == 0);
}

void _ViewCase(cBytes bytes)
{
    cKWRefPtr<cTRNTerrainView> view(new cTRNTerrainView());
    cPersistBytesReadStream in(std::move(bytes), true);
    if (!view->Read(in))
        return;
    const bool shown = view->IsGridDisplayed();
    cPersistBytesWriteStream out(true);
    _Check(view->Write(out));
    cKWRefPtr<cTRNTerrainView> again(new cTRNTerrainView());
    cPersistBytesReadStream back(out.bytes, true);
    TRNGetViewData().gridDisplayed = !shown;
    _Check(again->Read(back));
    _Check(again->IsGridDisplayed() == shown);
}

// A small terrain with the sea over its two western columns.
cKWRefPtr<cTRNTerrain> _CoastTerrain()
{
    cKWRefPtr<cTRNTerrain> terrain = _SmallTerrain();
    terrain->SetSeaLevel(20.0f);
    for (Uint32 z = 0; z <= 4; ++z)
        for (Uint32 x = 0; x <= 4; ++x)
            terrain->SetVertexAltitudeByIndex(terrain->GetVertexIndex(x, z), x < 2 ? 10.0f : 40.0f);
    return terrain;
}

void _WavesCase(const cBytes& bytes)
{
    cKWRefPtr<cKWExemplar> exemplar = FuzzRead(bytes);
    if (!exemplar)
        return;
    sTRNShoreWaveTunables& tunables = TRNEditShoreWaveTunables();
    tunables = sTRNShoreWaveTunables{};
    tunables.Read(exemplar->GetPropertySet());
    _Check(tunables.minShoreLength >= 2);
    cKWRefPtr<cTRNTerrain> terrain = _CoastTerrain();
    cKWRefPtr<cTRNShoreWaves> waves(new cTRNShoreWaves());
    _Check(waves->Init(terrain.get()));
    cVYRDrawContext context;
    for (Sint32 zoom = 0; zoom < 5; ++zoom)
    {
        context.zoom = zoom;
        _Check(waves->Draw(context));
        for (const sTRNShoreSegment& segment : waves->GetSegments())
            for (const sTRNWaveLine& line : segment.lines)
            {
                _Check(line.vertices.size() % 2 == 0 && line.vertices.size() >= 8);
                _Check(line.vertices.size() <= 2 * cTRNShoreWaves::kPairsPerLine);
                for (const sTRNWaveVertex& vertex : line.vertices)
                    _Check(vertex.x >= 0.0f && vertex.x <= 64.0f && vertex.z >= 0.0f &&
                           vertex.z <= 64.0f);
            }
    }
    waves->Tick(bytes.size() * 100000u);
    waves->OnHeightsChanged(0x0004u, 0x0004u);
    waves->Tick(3000000);
    waves->Shutdown();
    TRNReleaseShoreWaveTunables();
}

void _LavaCase(const cBytes& bytes)
{
    cKWRefPtr<cKWExemplar> exemplar = FuzzRead(bytes);
    if (!exemplar)
        return;
    cKWRefPtr<cTRNTerrain> terrain = _CoastTerrain();
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
    sTRNLavaData& data = TRNGetLavaData();
    data.colourRamp.assign(8, {255, 0, 0});
    cKWRefPtr<cTRNLavaFlow> lava(new cTRNLavaFlow());
    _Check(lava->Init());
    data.tunables.Read(exemplar->GetPropertySet());
    lava->SetSourceRate(0.5f);
    lava->SetCoolingRate(0.01f);
    lava->StartEruption(40.0f, 40.0f, 20.0f, false);
    for (Uint32 step = 0; step < 8; ++step)
        lava->Tick(step * 1000u + static_cast<Uint32>(bytes.size()));
    for (Sint32 z = 0; z <= 4; ++z)
        for (Sint32 x = 0; x <= 4; ++x)
        {
            const Float32 amount = lava->GetLavaAt(x, z);
            _Check(std::isfinite(amount) && amount >= 0.0f);
            _Check(std::isfinite(terrain->GetVertexAltitude(static_cast<Uint32>(x),
                                                            static_cast<Uint32>(z))));
        }
    lava->Shutdown();
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
    TRNReleaseLavaData();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    _City();
    cBytes bytes(data + 1, data + size);
    switch (data[0] % 11)
    {
        case 0:
            _TerrainCase({kTRNHeaderRecordType, kTRNTerrainCID, kTRNHeaderRecordInstance}, bytes);
            break;
        case 1:
            _TerrainCase({kTRNAltitudeRecordType, kTRNTerrainCID, kTRNAltitudeRecordInstance},
                         bytes);
            break;
        case 2:
            _TerrainCase({kTRNFlagRecordType, kTRNTerrainCID, kTRNFlagRecordInstance}, bytes);
            break;
        case 3:
            _EdgeCase(bytes);
            break;
        case 5:
            _ViewCase(bytes);
            break;
        case 6:
            _BrushCase(bytes);
            break;
        case 7:
            _HeightmapCase(bytes);
            break;
        case 8:
            _WavesCase(bytes);
            break;
        case 9:
            _LavaCase(bytes);
            break;
        case 10:
            // The surface water as the city saves it: its version, the terrain's reference and
            // then its record.
            VYRFuzzRecordRoundTrip<cTRNSurfaceWater>(bytes.data(), bytes.size());
            break;
        default:
            _WaterCase(bytes);
            break;
    }
    return 0;
}
