#pragma once

#include "city/VYRLitVertex.h"
#include "city/VYRPooledClass.h"
#include "city/cIVYRLotRetainingWallModel.h"
#include "render/models/cVYRModelOwner.h"

#include <vector>

struct cVYRTexture;

class cITRNTerrain;
class cIVYRZoneDeveloper;

// A strip of textured triangles along one side of a levelled lot, from just below the lot's
// level to just above the ground, on every cell where the ground rises above the lot and no
// levelled neighbour lot stands outside the edge.
class cVYRLotRetainingWallModel
    : public cIVYRLotRetainingWallModel,
      public cVYRModelOwner,
      public cVYRPooled<cVYRLotRetainingWallModel, kVYRPoolPage16K, cPXFixedSizePool::kAsManyAsFit>
{
public:
    static constexpr Uint32 kClassID = 0xc9862a86;
    static constexpr Uint32 kRetainingWallTextureGroup = 0x891b0e1a;
    // Plus the zoom level: the texture used where a wall's own is missing.
    static constexpr Uint32 kRetainingWallFallbackTexture = 0x695c00c6;
    static constexpr Uint32 kZoomLevels = 5;
    static constexpr Uint8 kNone = 0xFF;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRLotRetainingWallModel() = default;

    bool QueryInterface(Uint32 iid, void** out) override;
    // The count is the model owner's.
    Uint32 AddRef() override { return cVYRModelOwner::AddRef(); }
    Uint32 Release() override { return cVYRModelOwner::Release(); }
    cVYRLotRetainingWallModel* GetModel() override { return this; }

    void SetTextures(const Uint32 (&ids)[kZoomLevels], Float32 repeatLength);
    // The wall occupant's box, which covers the lot's cells; side 0 -z, 1 +x, 2 +z, 3 -x.
    bool BuildForSide(const Float32 (&minimum)[3], const Float32 (&maximum)[3], Sint32 side,
                      bool& wallsExist);
    // Null services are the city's; answers whether the bounds changed.
    bool BuildGeometry(bool positions, bool colours, bool& wallsExist,
                       const cIVYRZoneDeveloper* lotMap, const cITRNTerrain* terrain);
    void SetZoom(Uint8 previous, Uint8 zoomLevel);
    // The renderer's call: the context's zoom level and rotation, skipped after the first pass.
    bool Draw(cVYRDrawContext& context, Uint32 pass) override;
    // The draw context's zoom level and view rotation; draws only with a context.
    bool Draw(Uint8 zoomLevel, Uint8 viewRotation, bool skip, cVYRDrawContext* context = nullptr);
    // Whether the camera of that view rotation sees the wall's face.
    bool FacesView(Uint8 viewRotation) const;
    void GetWorldBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) const;
    void GetWorldBounds(Float32 (&box)[6]) const override;
    Uint32 GetMaterialKey() const;
    void GetFirstTextureID(Uint32& out) const override { out = GetMaterialKey(); }

    Sint32 GetSide() const { return mSide; }
    bool IsBuilt() const { return mbBuilt; }
    Uint8 GetSegmentCount() const { return mSegmentCount; }
    const std::vector<sVYRLitVertex>& GetVertices() const { return mVertices; }
    void GetEndVertices(Sint32 (&start)[2], Sint32 (&end)[2]) const;
    const Uint32 (&GetTextureIds() const)[kZoomLevels] { return mTextureIds; }
    // With the texture manager's reference; null without a texture.
    cVYRTexture* GetTexture() const { return mpTexture; }
    Float32 GetRepeatLength() const { return mRepeatLength; }

private:
    ~cVYRLotRetainingWallModel() override;
    void _ReleaseTexture();

    cVYRTexture* mpTexture = nullptr;

    bool mbBuilt = false;
    Float32 mMinimum[3] = {1, 1, 1};
    Float32 mMaximum[3] = {0, 0, 0};
    Uint8 mZoomLevel = kNone;
    Uint8 mViewRotation = kNone;
    Uint8 mSegmentCount = 0;
    Sint32 mStart[2] = {0, 0};
    Sint32 mEnd[2] = {0, 0};
    Sint8 mSide = -1;
    Float32 mRepeatLength = 16.0f;
    Float32 mTextureFactor = 0.0625f;
    Uint32 mTextureIds[kZoomLevels] = {};
    std::vector<sVYRLitVertex> mVertices;
};
