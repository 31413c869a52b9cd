#pragma once

#include "city/VYRLitVertex.h"
#include "city/VYRPooledClass.h"
#include "render/models/cVYRModelOwner.h"

class cITRNTerrain;
struct cVYRTexture;

// The drawable of a foundation: four textured side walls and a textured top over its box, whose
// bottom is lowered in whole 16-unit steps to the lowest ground along the lot's border.
class cVYRFoundationModel
    : public cVYRModelOwner,
      public cVYRPooled<cVYRFoundationModel, 16, cPXFixedSizePool::kAsManyAsFit>
{
public:
    static constexpr Uint32 kClassID = 0xe9862ab6;
    static constexpr Uint32 kZoomLevels = 5;
    static constexpr Float32 kStep = 16.0f;

    using sVertex = sVYRLitVertex;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRFoundationModel() = default;

    // Five ids each, one a zoom level; a null array leaves its ids.
    void SetTextureIDs(const Uint32* sideIds, const Uint32* topIds);
    void SetTextureScales(Float32 top, Float32 second);
    void SetBoundingBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3]);
    // Deepens the box to the lowest ground along its border; true when the geometry was rebuilt.
    // A null terrain is the city's.
    bool FitToTerrain(bool force, const cITRNTerrain* terrain = nullptr);
    void BuildGeometry(bool positions, bool colours);
    void SetZoom(Sint8 previous, Sint8 zoomLevel, Uint8 viewRotation);
    // The renderer's call: the context's zoom level and rotation, skipped after the first pass.
    bool Draw(cVYRDrawContext& context, Uint32 pass) override;
    // The draw context's zoom level and view rotation; draws only with a context.
    bool Draw(Sint8 zoomLevel, Uint8 viewRotation, bool skip, cVYRDrawContext* context = nullptr);
    void GetWorldBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) const;
    void GetWorldBounds(Float32 (&box)[6]) const override;
    Uint32 GetMaterialKey() const;
    void GetFirstTextureID(Uint32& out) const override { out = GetMaterialKey(); }

    // The two side walls that face the camera; -1 for none.
    Sint32 GetVisibleSideA() const { return mVisibleSides[0]; }
    Sint32 GetVisibleSideB() const { return mVisibleSides[1]; }
    bool IsZoomPrepared(Sint8 zoomLevel) const;
    cVYRTexture* GetSideTexture() const { return mpSideTexture; }
    cVYRTexture* GetTopTexture() const { return mpTopTexture; }
    const Uint32 (&GetSideTextureIDs() const)[kZoomLevels] { return mSideTextureIds; }
    const Uint32 (&GetTopTextureIDs() const)[kZoomLevels] { return mTopTextureIds; }
    const sVertex (&GetSideVertices() const)[16] { return mSideVertices; }
    const sVertex (&GetTopVertices() const)[4] { return mTopVertices; }

private:
    ~cVYRFoundationModel() override;
    void _SetVisibleSides(Uint8 viewRotation);
    void _LoadTextures(Sint8 zoomLevel);

    Float32 mMinimum[3] = {1, 1, 1};
    Float32 mMaximum[3] = {0, 0, 0};
    Sint8 mZoomLevel = -1;
    Sint8 mViewRotation = -1;
    bool mZoomPrepared[kZoomLevels] = {};
    Sint32 mVisibleSides[2] = {0, 1};
    Float32 mTopTextureScale = 16.0f;
    Uint32 mSideTextureIds[kZoomLevels] = {};
    sVertex mSideVertices[16];
    Float32 mSecondTextureScale = 16.0f;
    Uint32 mTopTextureIds[kZoomLevels] = {};
    sVertex mTopVertices[4];
    cVYRTexture* mpSideTexture = nullptr;
    cVYRTexture* mpTopTexture = nullptr;
};
