#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "terrain/cITRNSurfaceWater.h"
#include "terrain/water/cTRNWaterVertex.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"

#include <functional>
#include <vector>

class cIKWDBSegment;
class cITRNTerrain;
class cIVYRSimulator;

constexpr Uint16 kTRNSurfaceWaterVersion = 1;
constexpr Uint32 kTRNWaterRecordType = 0x8a91e7ef;
constexpr Uint32 kTRNWaterRecordInstance = 4;
constexpr Uint16 kTRNWaterRecordVersion = 1;
constexpr Uint32 kTRNWaterBodyGridID = 0x4be3618b;

// The city's surface water: one water record per terrain vertex in the terrain's index order,
// with the water-body numbers of the cells. The terrain reads and writes the records directly.
class cTRNSurfaceWater final : public cITRNSurfaceWater,
                               public cIKWSerializableObject,
                               public cIKWMessageTarget
{
public:
    cTRNSurfaceWater();
    ~cTRNSurfaceWater() override;
    cTRNSurfaceWater(const cTRNSurfaceWater&) = delete;
    cTRNSurfaceWater& operator=(const cTRNSurfaceWater&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last reference shuts the object down and destroys it.
    Uint32 Release() override;

    // False, staying uninitialised, when the city has no terrain.
    bool Init() override;
    bool Shutdown() override;

    Float32 GetDepthByIndex(Uint32 index) const override { return mVertices[index].depth; }
    Float32 GetCellDepth(Uint32 cx, Uint32 cz) const override;
    bool IsNavigableAt(Float32 x, Float32 y, Float32 z, Sint32 radius, cIVYRLot* lot) override;
    bool IsCellNavigable(Sint32 cx, Sint32 cz, Sint32 radius, cIVYRLot* lot) override;
    cIVYRZurGridUint16* GetWaterBodyGrid() const override { return mpWaterBodies.get(); }
    Float32 GetLocalSurfaceAltitude(Uint32 ix, Uint32 iz) const override;
    Float32* GetFlow(Uint32 ix, Uint32 iz) override;
    Uint32 GetWaterKind(Uint32 ix, Uint32 iz) const override;
    bool IsDeepWaterCell(Sint32 cx, Sint32 cz) const override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses a version above 1, a missing or newer water record and a count that is not the
    // terrain's vertex count, leaving the records as they were.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kTRNSurfaceWaterCID; }

    // Operations of the terrain.
    // Depth by the sea rule and no source, amounts or sediment over the vertex rectangle.
    void ResetWater(const KWRect& rect);
    void AddWaterSource(Uint32 index);
    // After a brush stroke, once the city is established: the edge water connections, then the
    // water bodies.
    void RebuildWaterBodies(Uint32 a = 0, Uint32 b = 0);
    // Fills the basin under the vertex by the amount where the brush covers it (covered tells
    // of a vertex index); changed gets the vertices whose depth changed.
    void AddWater(Uint32 vertexIndex, const std::function<bool(Uint32)>& covered, KWRect& changed,
                  Float32 amount);
    // The first wet vertex down the slope from the vertex, or the bottom of a dry hollow.
    Uint32 FindSink(Uint32 vertex) const;
    // The vertices at or below the level reached from the seed, with its rim, and the one-vertex
    // ridges where the ground falls away again.
    void FloodBasin(Uint32 seed, Float32 level, std::vector<Uint32>& flooded,
                    std::vector<Uint32>& ridges) const;
    void LabelWaterBodies();
    void UpdateEdgeWaterConnections();
    // Null past the records.
    cTRNWaterVertex* GetRecord(Uint32 index)
    {
        return index < mVertices.size() ? &mVertices[index] : nullptr;
    }
    const cTRNWaterVertex* GetRecord(Uint32 index) const
    {
        return index < mVertices.size() ? &mVertices[index] : nullptr;
    }
    Uint32 GetRecordCount() const { return static_cast<Uint32>(mVertices.size()); }
    bool IsInitialized() const { return mbInitialized; }
    bool IsRelabelPending() const { return mbRelabelPending; }
    // The water record of the save segment; the header's count must be the terrain's.
    bool WriteRecord(cIKWDBSegment* segment) const;
    bool ReadRecord(cIKWDBSegment* segment);

private:
    bool _IsVertex(Uint32 ix, Uint32 iz) const;
    Uint32 _Index(Uint32 ix, Uint32 iz) const;
    void _CheckBridge(cIKWMessage* message);
    void _CheckPowerPole(cIKWMessage* message);
    void _Register(bool add);

    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    std::vector<cTRNWaterVertex> mVertices;
    cKWRefPtr<cIVYRZurGridUint16> mpWaterBodies;
    bool mbRelabelPending = false;
    // The records came from a save and wait for Init.
    bool mbLoaded = false;
    cKWRefPtr<cIVYRSimulator> mpSimulator;
};
