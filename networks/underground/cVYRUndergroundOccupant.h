#pragma once

#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/underground/VYRUndergroundVertexList.h"
#include "networks/underground/cVYRTubeDescriptor.h"
#include "render/models/cVYRModelOwner.h"

class cIVYRTextureManager;

constexpr Uint32 kVYRUndergroundOccupantIID = 0x4a10afc2;
// The only class whose straight pieces widen beside parallel ones.
constexpr Uint32 kVYRSubwayOccupantCID = 0xca16374f;
// The flags that the piece keeps for its end shape and for its preview state.
constexpr Uint32 kVYRUndergroundFlagEnd0 = 0x01000000;
constexpr Uint32 kVYRUndergroundFlagEnd1Clear = 0x02000000;
constexpr Uint32 kVYRUndergroundFlagEnd2Clear = 0x04000000;
constexpr Uint32 kVYRUndergroundFlagsState = 0x00030000;
constexpr Uint32 kVYRUndergroundFlagState1 = 0x00010000;
constexpr Uint32 kVYRUndergroundFlagState2 = 0x00020000;
// The piece shapes that the tube knows.
constexpr Uint32 kVYRUndergroundShapeDiagonal = 0x200;
constexpr Uint32 kVYRUndergroundShapeEnd = 0x300;
constexpr Uint32 kVYRUndergroundShapeCurve = 0x800;
constexpr Uint32 kVYRUndergroundShapeCurveB = 0xa00;
constexpr Uint32 kVYRUndergroundShapeCurveC = 0xc00;
constexpr Uint32 kVYRUndergroundShapeCurveD = 0x1400;
constexpr Uint32 kVYRUndergroundShapeCurveE = 0x1e00;
constexpr Uint32 kVYRUndergroundShapeStraight = 0x4b00;
constexpr Uint32 kVYRUndergroundShapeDoubleCurve = 0x14e00;

// A piece of a network below the ground: the network piece with the ground height above each of
// its corners, a tube built from its class's cross-sections whose open ends bend to meet the
// neighbouring pieces, side walls down from the ground and a cap. The geometry is rebuilt lazily,
// at the next draw after a change. The concrete classes give the descriptor, the network type
// and the class id.
class cVYRUndergroundOccupant : public cVYRNetworkOccupant, public cVYRModelOwner
{
public:
    static constexpr Uint16 kVersion = 3;
    static constexpr Float32 kCellSize = 16.0f;
    // The tuning that every buried piece shares.
    struct sTubeTuning
    {
        Float32 depthOffset = 3.0f;
        bool useGround = true;
        Float32 surfaceOffset = 10.0f;
    };
    // What a draw pass answers the renderer.
    static constexpr Uint32 kDrawDone = 1;
    static constexpr Uint32 kDrawCapDone = 2;

    // The drawable id reaches the model owner only after the occupant's ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    // One count for the whole object: the model owner's is never used.
    Uint32 AddRef() override { return cVYRNetworkOccupant::AddRef(); }
    Uint32 Release() override { return cVYRNetworkOccupant::Release(); }
    using cVYRNetworkOccupant::Draw;
    using cVYRNetworkOccupant::GetTransform;
    void GetTransform(cVYRModelTransform& out) const override;
    void SetTransform(const cVYRModelTransform& transform) override;
    bool Init() override;
    // The underground view shows and hides the tube itself; the surface piece's render part
    // stays out of the renderer.
    void SetFlagByte(Uint8 value) override { cVYROccupant::SetFlagByte(value); }
    bool Shutdown() override;
    void SetFlags(Uint32 mask) override;
    void ClearFlags(Uint32 mask) override;
    using cVYRNetworkOccupant::ClearFlags;
    using cVYRNetworkOccupant::SetFlags;
    // Also derives the base height, then the walls and cap, marked for redraw.
    void SetCornerHeights(const Float32 (&heights)[4]) override;
    void GetPosition(Float32 (&position)[3]) const override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    void GetWorldBounds(Float32 (&box)[6]) const override;
    void GetFirstTextureID(Uint32& out) const override { out = GetDrawKey(); }
    void ComputeBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) override;
    void PostOccupantMessage(Uint32 type, Uint32 data) override;
    void SetHighlight(Uint8, bool) override {}
    void GetRenderObjects(Uint32 a, Uint32 b, cIVYRRenderObject** list, Uint32 d,
                          Uint32& count) override;

    // The buried piece's own operations, in the order of its interface.
    virtual bool InitUnderground(const Float32 (&corners)[4][3], Uint32 classId,
                                 const cVYRTubeDescriptor* descriptor);
    virtual Uint32 GetUndergroundClassId() const { return mClassId; }
    virtual void UpdateModelTransform();
    virtual void RebuildGeometry(bool redraw);
    virtual void BuildTubeMesh(Uint8 rotation, bool flipped, bool redraw);
    virtual void UpdateEndFlags();
    virtual void BuildWalls(bool redraw);
    virtual void BuildCap(bool redraw);
    // Told of every preview piece; nothing to do here.
    virtual void NotifyPreview(bool) {}
    virtual void GetEndFlags(Uint8* end0, Uint8* end1, Uint8* end2) const;
    virtual void GetEdgeHeight(Float32* height, Uint8* sloped, Uint32 side) const;
    virtual void GetGroundHeights(Float32 (&heights)[4]) const;
    virtual void SetGroundHeights(const Float32 (&heights)[4]);
    virtual void GetTubeState(Uint32* shape, Uint32* reservedId, Float32 (&corners)[4],
                              Float32* baseHeight) const;
    virtual void SetTubeTuning(Float32 depthOffset, Uint8 useGround, Float32 surfaceOffset);
    virtual Uint32 CountParallelRun(cVYRUndergroundOccupant* neighbour, Uint32 side, Uint32 limit);
    virtual Uint32 GetParallelKind(Uint8* edgeSide);
    virtual void MarkForRedraw(bool propagate);
    virtual const cVYRTubeDescriptor* GetTubeDescriptor() const = 0;
    virtual Uint32 GetNetworkType() const = 0;
    virtual void GetTint(Float32 (&tint)[3]) const;
    virtual void GetStateTextures(cVYRTexture** first, cVYRTexture** second) const;
    virtual Uint32 GetModelInstanceBase() const = 0;
    virtual void UpdateSurfaceQuad() = 0;

    // The shape and rotation code together, then the base height.
    void SetPieceShape(Uint32 shape, Uint8 rotation);
    // One draw pass: the geometry is rebuilt first when it is stale. Without a context only the
    // geometry and the answer are had.
    Uint32 DrawPass(Uint32 pass, bool overlay, cVYRDrawContext* context = nullptr,
                    bool throughGround = false);
    // The renderer's draw: the context's sub-pass picks the pass, and after the cap pass the
    // piece asks for the tube pass.
    bool Draw(cVYRDrawContext& context, Uint32 highlight) override;
    // The piece shape while a triangle bit is set, else the class's key.
    virtual Uint32 GetDrawKey() const;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override = 0;

    static const sTubeTuning& GetTubeTuningValues();

    Float32 GetBaseHeight() const { return mBaseHeight; }
    Uint32 GetWallCount() const { return mWallCount; }
    const VYRUndergroundVertexList& GetWall(Uint32 index) const { return mWalls[index]; }
    const VYRUndergroundVertexList& GetCap() const { return mCap; }
    const VYRUndergroundVertexList& GetTubeA() const { return mTubeA; }
    const VYRUndergroundVertexList& GetTubeB() const { return mTubeB; }
    const Float32 (&GetModelMatrix() const)[4][4] { return mModelMatrix; }
    // The model shown in place of a tube that cannot be built; null while there is none.
    cIVYRModelDrawable* GetAttachedModel() const { return mpAttachedModel.get(); }
    bool IsRedrawPending() const { return mbRedraw; }
    bool IsMeshDirty() const { return mbMeshDirty; }
    bool IsMeshBuilt() const { return mbMeshBuilt; }
    Sint32 GetCellX() const { return mCellX; }
    Sint32 GetCellZ() const { return mCellZ; }

protected:
    cVYRUndergroundOccupant() = default;
    ~cVYRUndergroundOccupant() override = default;

    bool mbRedraw = false;

private:
    // While the piece is in the city its tube is one of the renderer's objects.
    void _JoinRenderer(bool join);

    struct sEnd
    {
        const Uint32* list = nullptr;
        Uint32 count = 0;
        Uint32 side = 0;
    };

    void _ComputeBaseHeight();
    void _AppendProfile(bool flipU, bool flipV, VYRUndergroundVertexList& list,
                        const VYRNetworkVertex* points, Uint32 count, const sEnd& endA,
                        const sEnd& endB, const Float32* ratios);
    void _AppendWall(Uint32 a, Uint32 b, Uint32 wall);
    // The buried piece of this class on the cell beside this one; null when there is none.
    cKWRefPtr<cVYRUndergroundOccupant> _Neighbour(Uint32 side) const;
    void _LoadSurfaceTextures(cIVYRTextureManager* textures);
    void _ReleaseTextures();
    void _LoadTubeTextures(cIVYRTextureManager* textures, Uint32 record, Uint32 firstSlot,
                           Uint32 step);
    void _Bounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) const;

    // What a tube build reads and writes comes first and together: a build runs over many
    // pieces, and each memory line of a piece it touches costs.
    const cVYRTubeDescriptor* mpDescriptor = nullptr;
    cVYRTexture* mpStateTextures[6] = {};
    cVYRTexture* mpWallTexture = nullptr;
    cVYRTexture* mpCapTexture = nullptr;
    cKWRefPtr<cIVYRModelDrawable> mpAttachedModel;
    VYRUndergroundVertexList mTubeA;
    VYRUndergroundVertexList mTubeB;
    Float32 mModelMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Sint32 mCellX = 0;
    Sint32 mCellZ = 0;
    Uint32 mClassId = 0;
    Float32 mBaseHeight = 0;
    bool mbMeshDirty = false;
    bool mbMeshBuilt = false;
    bool mbInRenderer = false;
    Uint8 mEndFlags[3] = {};
    Uint8 mReservedBytes[2] = {};
    Float32 mReservedValue = 0;
    Uint32 mWallCount = 0;
    VYRUndergroundVertexList mWalls[4];
    VYRUndergroundVertexList mCap;
    VYRUndergroundVertexList mExtra;
    Float32 mGroundHeights[4] = {};
    Uint32 mReservedId = 0;
    Float32 mCapBoundsMin[3] = {};
    Float32 mCapBoundsMax[3] = {};
};
