#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRLotBaseTextureModel.h"
#include "city/cIVYRLotBaseTextureOccupant.h"
#include "render/models/cVYRModelOwner.h"

struct cVYRTexture;

// The resource group of the lot textures.
constexpr Uint32 kVYRLotTextureGroup = 0x0986135e;

// One textured square of 16 by 16 units on a city cell. On a levelled lot it lies flat at the
// lot's elevation and carries lit vertex colours of its own; elsewhere the terrain renderer draws
// its texture on the terrain cell. Translucent and blended squares wait for the second pass.
class cVYRLotBaseTextureModel : public cIVYRLotBaseTextureModel,
                                public cVYRModelOwner,
                                public cVYRPooled<cVYRLotBaseTextureModel, kVYRPoolPage16K, 68>
{
public:
    static constexpr Uint8 kNone = 0xFF;
    // Draw results: done, or to be drawn again in the next pass.
    static constexpr Uint32 kDrawn = 1;
    static constexpr Uint32 kDrawLater = 2;
    // The three draw states.
    enum eMode : Uint32
    {
        kModePlain,
        kModeTranslucent,
        kModeBlended,
    };

    struct sVertex
    {
        Float32 x = 0, y = 0, z = 0;
        Uint32 colour = 0; // alpha in the top byte, then red, green, blue
        Float32 u = 0, v = 0;
    };

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRLotBaseTextureModel() = default;
    // A copy of the cell; its texture waits for the first zoom level or SetCell.
    explicit cVYRLotBaseTextureModel(const cVYRLotBaseTextureCell& cell) : mCell(cell) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    // The count is the model owner's.
    Uint32 AddRef() override { return cVYRModelOwner::AddRef(); }
    Uint32 Release() override { return cVYRModelOwner::Release(); }
    // The renderer's call: the decisions of the Draw below with the context's zoom, rotation and
    // round, then the square itself; a square for the next round asks to be drawn again.
    bool Draw(cVYRDrawContext& context, Uint32 pass) override;

    void SetCell(Uint8 zoomLevel, const cVYRLotBaseTextureCell& cell) override;
    bool Update(bool geometry, bool colours, const cITRNTerrain* terrain) override;

    // The draw context's zoom level, view rotation and pass number; answers kDrawn or
    // kDrawLater.
    Uint32 Draw(Uint8 zoomLevel, Uint8 viewRotation, Uint32 pass, bool skip);
    eMode GetDrawMode() const;
    void GetWorldBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) const;
    void GetWorldBounds(Float32 (&box)[6]) const override;
    Uint32 GetMaterialKey() const;
    void GetFirstTextureID(Uint32& out) const override { out = GetMaterialKey(); }

    const cVYRLotBaseTextureCell& GetCell() const { return mCell; }
    const sVertex (&GetVertices() const)[4] { return mVertices; }
    const Float32 (&GetCornerCoordinates() const)[8] { return mCornerCoordinates; }
    bool IsFlat() const { return mbFlat; }
    // With the texture manager's reference; null without a texture.
    cVYRTexture* GetTexture() const { return mpTexture; }
    Uint8 GetZoomLevel() const { return mZoomLevel; }
    Uint8 GetViewRotation() const { return mViewRotation; }

private:
    ~cVYRLotBaseTextureModel() override;
    // The texture of the zoom level, else the cell's own; false when neither is found.
    bool _LoadTexture(Uint8 zoomLevel);
    void _ReleaseTexture();
    void _SetTextureCoordinates();
    void _SetZoomLevel(Uint8 zoomLevel);
    void _DrawSquare(cVYRDrawContext& context);

    cVYRLotBaseTextureCell mCell;
    cVYRTexture* mpTexture = nullptr;
    bool mbHasAlpha = false;
    Uint8 mZoomLevel = kNone;
    Uint8 mViewRotation = kNone;
    Float32 mMinimum[3] = {1, 1, 1};
    Float32 mMaximum[3] = {0, 0, 0};
    sVertex mVertices[4];
    bool mbFlat = false;
    Float32 mCornerCoordinates[8] = {};
};
