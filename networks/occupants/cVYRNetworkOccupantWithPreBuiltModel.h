#pragma once

#include "networks/occupants/cVYRNetworkOccupant.h"
#include "render/models/cVYRModelInstance.h"
#include "resdb/cKWPersistResourceKey.h"

class cIKWExemplar;
class cIVYRDecalShadowList;

constexpr Uint32 kVYRNetworkPreBuiltOccupantCID = 0x49c1a034;
// On the exemplar: the model keeps its own shape instead of following the piece surface.
constexpr Uint32 kVYRPropPreBuiltKeepsShape = 0x6a845768;
// On the piece: its model is fitted to the surface.
constexpr Uint32 kVYRPropPreBuiltFitted = 0x4835c6a6;
// On the exemplar: the model's yaw follows the view instead of the view index.
constexpr Uint32 kVYRPropPreBuiltViewYaw = 0x27812821;
// Decal handle values: none held, and asked for but none made.
constexpr Sint32 kVYRPreBuiltNoDecal = -1;
constexpr Sint32 kVYRPreBuiltDecalMissing = -2;

// A network piece drawn as a ready-made model. A model over several cells is one such piece per
// cell, all with the same exemplar, each knowing its offset within the model.
class cVYRNetworkOccupantWithPreBuiltModel
    : public cVYRNetworkOccupant,
      public cVYRPooled<cVYRNetworkOccupantWithPreBuiltModel, 15, 69>
{
public:
    static constexpr Uint16 kVersion = 4;
    static constexpr Uint16 kOldVersion = 3;
    static constexpr Sint8 kDecalDetailLevel = 2;

    // Slope along x, slope along z and height offset of one half of the piece surface.
    struct sSurfaceTriangle
    {
        Float32 slopeX = 0, slopeZ = 0, offset = 0;
    };

    // The ground decal the piece asks the terrain for.
    struct sDecal
    {
        Uint32 textureId = 0;
        Uint8 orientation = 0;
        // Quarter turns.
        Uint8 quarterTurns = 0;
        Float32 centerX = 0, centerZ = 0;
        Float32 size = 16.0f;
        Uint32 layer = 0;
    };

    using cVYRPooled<cVYRNetworkOccupantWithPreBuiltModel, 15, 69>::operator new;
    using cVYRPooled<cVYRNetworkOccupantWithPreBuiltModel, 15, 69>::operator delete;
    using cVYRNetworkOccupant::ClearFlags;
    using cVYRNetworkOccupant::SetFlags;

    cVYRNetworkOccupantWithPreBuiltModel();

    // A piece of count 0, as the class director makes it.
    static cIKWUnknown* Create();
    static cIVYROccupant* CreatePreBuiltOccupant();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool InitWithCorners(const Float32 (&corners)[4][3]) override;
    bool Shutdown() override;
    bool IsPreBuiltModelKind() const override { return true; }
    bool IsModelPiece() const override { return true; }
    void GetRenderObjects(Uint32 view, Uint32 b, cIVYRRenderObject** list, Uint32 d,
                          Uint32& count) override;
    Float32 GetHeightAt(Float32 x, Float32 z) const override;
    void GetNormalAt(Float32 x, Float32 z, Float32 (&normal)[3]) const override;
    void SetVisualState(bool state) override;
    bool HasAlternateDrawFlag() const override;
    void ApplyLighting(cIVYRLightingManager& lighting) override;

    bool Init() override;
    void SetFlags(Uint8 bits) override;
    // Shown, the piece hands its models for the view's zoom to the renderer with itself; hidden,
    // it takes them back.
    void SetFlagByte(Uint8 value) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRNetworkPreBuiltOccupantCID; }

    // (exemplar or null, orientation, offset of the model from the piece centre)
    void SetPreBuiltModel(cIKWExemplar* exemplar, Uint8 orientation, const Float32 (&offset)[3]);
    void SetExtraModel(Uint32 id, Float32 yaw, Float32 x, Float32 y, Float32 z);
    void SetDecalTexture(Uint32 id, Uint8 orientation);
    void ComputeSurfaceTriangles();
    void UpdateTerrainDecal(bool force);
    using cVYRNetworkOccupant::OnModelParam;
    // Adds the surface height at a point of the model's own frame to point[1].
    void OnModelParam(Float32 (&point)[3]) const;
    // The draw entry's part: a new detail level rebuilds the decal.
    void OnDrawDetailLevel(Sint8 level);
    // A hook for every model instance the collection makes; the bridge plays its effects.
    virtual void OnModelCreated(cIKWUnknown* model);

    cIKWExemplar* GetExemplar() const;
    const Float32 (&GetModelOffset() const)[3] { return mModelOffset; }
    const sSurfaceTriangle& GetTriangleA() const { return mTriangleA; }
    const sSurfaceTriangle& GetTriangleB() const { return mTriangleB; }
    Uint32 GetExtraModelId() const { return mExtraModelId; }
    Float32 GetExtraModelYaw() const { return mExtraModelYaw; }
    const Float32 (&GetExtraModelOffset() const)[3] { return mExtraModelOffset; }
    Uint32 GetDecalTextureId() const { return mDecalTextureId; }
    Uint8 GetDecalOrientation() const { return mDecalOrientation; }
    Sint32 GetDecalHandle(Uint32 layer) const { return mDecalHandles[layer & 1]; }
    // The decal of the last build; false while none is held.
    bool GetDecal(sDecal& decal) const;
    // The keys of the main and the extra model chosen by the last collection; instance 0 for
    // none.
    const cKWPersistResourceKey& GetMainModelKey() const { return mMainModelKey; }
    const cKWPersistResourceKey& GetExtraModelKey() const { return mExtraModelKey; }
    Sint8 GetLastViewIndex() const { return mLastViewIndex; }
    // The model instances of the last collection; null for none.
    const cVYRModelInstance* GetMainModel() const { return mpMainModel.get(); }
    const cVYRModelInstance* GetExtraModel() const { return mpExtraModel.get(); }

protected:
    ~cVYRNetworkOccupantWithPreBuiltModel() override;

private:
    const sSurfaceTriangle& _TriangleAt(Float32 u, Float32 v) const;
    bool _IsDecalWanted() const;
    void _RemoveDecal();
    void _BuildDecal();
    // Whether a raised piece of no elevated type stands close enough to the ground to need no
    // decal.
    bool _IsNearGround() const;
    // The instance of the key turned by the yaw and placed at the centre plus the offset; null
    // when the model does not load.
    cKWRefPtr<cVYRModelInstance> _MakeModel(const cKWPersistResourceKey& key, Float32 yaw,
                                            const Float32 (&offset)[3]);
    // Appends the instance's model to the list, with a reference for it.
    void _HandOut(cVYRModelInstance& instance, cIVYRRenderObject** list, Uint32& count);
    // While the view shows the piece the renderer holds its models beside the piece itself.
    void _ShowModels(bool shown);

    Float32 mModelOffset[3] = {0, 0, 0};
    sSurfaceTriangle mTriangleA;
    sSurfaceTriangle mTriangleB;
    Uint32 mExtraModelId = 0;
    Float32 mExtraModelYaw = 0;
    Float32 mExtraModelOffset[3] = {0, 0, 0};
    Uint32 mDecalTextureId = 0;
    Uint8 mDecalOrientation = 0;
    Sint32 mDecalHandles[2] = {kVYRPreBuiltNoDecal, kVYRPreBuiltNoDecal};
    // The layer each handle lies in, so that it goes from the list that gave it.
    cKWRefPtr<cIVYRDecalShadowList> mpDecalLayers[2];
    Sint8 mLastViewIndex = -1;
    Sint8 mLastDetailLevel = -1;
    cKWPersistResourceKey mMainModelKey;
    cKWPersistResourceKey mExtraModelKey;
    cKWRefPtr<cVYRModelInstance> mpMainModel;
    cKWRefPtr<cVYRModelInstance> mpExtraModel;
    sDecal mDecal;
    bool mbHasDecal = false;
};
