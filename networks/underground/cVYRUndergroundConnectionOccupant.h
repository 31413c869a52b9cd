#pragma once

#include "city/cVYROccupant.h"
#include "framework/cIKWMessageTarget.h"
#include "networks/underground/VYRUndergroundVertexList.h"
#include "render/models/cVYRModelOwner.h"
#include "util/cKWRefPtr.h"

class cVYRUndergroundOccupant;
class cVYRViewTransform;
struct cVYRTexture;

constexpr Uint32 kVYRUndergroundConnectionOccupantCID = 0x8a139184;

// How one kind of connection looks: its textures, its two models and the outline of its shaft.
struct cVYRConnectionStyle
{
    Uint32 wallTexture;
    Uint32 floorTexture;
    Uint32 shaftTexture;
    Uint32 topModel;
    Uint32 bottomModel;
    // Only x and z are read; y is set from the top and bottom heights.
    const VYRNetworkVertex* templatePoints;
    Uint32 templateCount;
    const Uint32* topIndices;
    const Uint32* bottomIndices;
    Uint32 indexCount;
    bool faceCamera;
    // u from the point's index, and the shaft drawn as separate quads.
    bool textureByIndex;
    // How far the shaft reaches below the network.
    Float32 extraDepth;
};

// Where a building stands on a buried network: a shaft from the building's ground down to the
// network with a model at each end and, while no piece lies on its cell, an open pit. Made next
// to pieces of its network, it lays a segment to each of them. It follows the pieces of its cell
// and its building through their messages, and goes with its building. It stays with the
// renderer while it is in the city and draws itself only in the underground view.
class cVYRUndergroundConnectionOccupant : public cVYROccupant,
                                          public cIKWMessageTarget,
                                          public cVYRModelOwner
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Float32 kNetworkDepth = 15.0f;
    static constexpr Uint32 kMaxWalls = 4;
    static constexpr Uint32 kDrawDone = 1;
    static constexpr Uint32 kDrawGroundDone = 2;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }

    bool Init() override;
    bool Shutdown() override;
    void GetPosition(Float32 (&position)[3]) const override;
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    void PostOccupantMessage(Uint32 type, Uint32 data) override;
    void SetHighlight(Uint8 value, bool changeOnly) override;

    // The connection's own operations, in the order of its interface.
    virtual bool InitConnection(Uint32 connectionClassId, const cVYRConnectionStyle* style);
    virtual Uint32 GetConnectionClassID() const = 0;
    // The class of the pieces it joins.
    virtual Uint32 GetPieceClassID() const = 0;
    virtual Uint32 GetNetworkType() const = 0;
    virtual void SetBuilding(cIVYROccupant* building);
    // The sixth word of the record is the texture instance offset.
    virtual void SetTextureInstanceOffset(const Uint32* record);
    virtual void ComputeBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) const;
    // The piece of the cell, if any, redraws itself and its joined neighbours.
    virtual void InvalidatePiece();
    // Whether the occupant is a piece of this connection's network; out receives it.
    virtual bool QueryLayerPiece(cIVYROccupant* occupant, cVYRUndergroundOccupant** out) = 0;

    // Always true.
    bool DoMessage(cIKWMessage* message) override;
    // The three end flags a piece would report.
    void GetEndFlags(Uint8* end0, Uint8* end1, Uint8* end2) const;
    // The shaft, its models, the pit's walls and floor, made again for the current view.
    void RebuildGeometry();
    // One draw pass; stale geometry is made again first. Without a context only the
    // geometry is made.
    Uint32 DrawPass(Uint32 passKind, bool highlight, cVYRDrawContext* context = nullptr);

    // The drawable: the bounds of the pit and the shaft, in the world's space.
    void GetWorldBounds(Float32 (&box)[6]) const override;
    void GetFirstTextureID(Uint32& out) const override
    {
        out = kVYRUndergroundConnectionOccupantCID;
    }
    bool Draw(cVYRDrawContext& context, Uint32 highlight) override;
    bool IsInRenderer() const { return mbInRenderer; }

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return GetConnectionClassID(); }

    Sint32 GetCellX() const { return mCellX; }
    Sint32 GetCellZ() const { return mCellZ; }
    Uint32 GetWallCount() const { return mWallCount; }
    const VYRUndergroundVertexList& GetWall(Uint32 index) const { return mWalls[index]; }
    const VYRUndergroundVertexList& GetFloor() const { return mFloor; }
    const VYRUndergroundVertexList& GetHighlightQuad() const { return mHighlight; }
    const VYRUndergroundVertexList& GetShaft() const { return mShaft; }
    cVYRUndergroundOccupant* GetPiece() const { return mpPiece.get(); }
    cIVYROccupant* GetBuilding() const { return mpBuilding.get(); }
    // Null while the style's model is missing or the shaft is not built.
    cIVYRModelDrawable* GetTopModel() const { return mpTopModel.get(); }
    cIVYRModelDrawable* GetBottomModel() const { return mpBottomModel.get(); }
    Float32 GetTopHeight() const { return mTopHeight; }
    Float32 GetBottomHeight() const { return mBottomHeight; }
    bool IsGeometryDirty() const { return mbGeometryDirty; }
    bool IsLoaded() const { return mbLoaded; }
    static Uint32 GetTextureInstanceOffset();

protected:
    cVYRUndergroundConnectionOccupant() = default;
    ~cVYRUndergroundConnectionOccupant() override = default;

private:
    void _Listen(bool on);
    void _JoinRenderer(bool join);
    void _MarkGeometryChanged();
    void _BuildShaft();
    void _BuildWalls();
    void _BuildFloor();
    void _DrawModels(cVYRDrawContext& context);
    // A shaft whose texture goes by index is drawn quad by quad, each lit by its own face.
    void _DrawShaftQuads(cVYRDrawContext& context);
    // The tool lays a segment of the network from this cell to the other.
    void _LaySegment(Sint32 x, Sint32 z);
    bool _HasNetworkAt(Sint32 x, Sint32 z);

    cVYRTexture* mpWallTexture = nullptr;
    Uint32 mWallCount = 0;
    VYRUndergroundVertexList mWalls[kMaxWalls];
    cVYRTexture* mpFloorTexture = nullptr;
    VYRUndergroundVertexList mFloor;
    VYRUndergroundVertexList mHighlight;
    cVYRTexture* mpShaftTexture = nullptr;
    VYRUndergroundVertexList mShaft;
    cKWRefPtr<cVYRUndergroundOccupant> mpPiece;
    cKWRefPtr<cIVYROccupant> mpBuilding;
    Float32 mModelMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Float32 mShaftMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Sint32 mCellX = 0;
    Sint32 mCellZ = 0;
    cKWRefPtr<cIVYRModelDrawable> mpTopModel;
    cKWRefPtr<cIVYRModelDrawable> mpBottomModel;
    Float32 mGroundHeights[4] = {};
    Float32 mTopHeight = 0;
    Float32 mBottomHeight = 0;
    Sint32 mColourIndex = 0;
    bool mbGeometryDirty = false;
    Float32 mBoundsMin[3] = {};
    Float32 mBoundsMax[3] = {};
    VYRNetworkVertex mCellQuad[4];
    Float32 mPosition[3] = {};
    const cVYRConnectionStyle* mpStyle = nullptr;
    Uint32 mConnectionClassId = 0;
    bool mbLoaded = false;
    bool mbListening = false;
    bool mbInRenderer = false;
};

// The light vector of the shaft's quad of four points from the one given: the normal of its
// first three, of unit length, turned into the view's space (as it is without a view).
void VYRShaftQuadLight(const VYRNetworkVertex* quad, const cVYRViewTransform* view,
                       Float32 (&out)[3]);
