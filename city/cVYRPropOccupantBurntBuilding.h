#pragma once

#include "city/VYRPooledClass.h"
#include "city/cVYRPropOccupantVariant.h"
#include "render/models/cVYRModelOwner.h"

#include <array>
#include <memory>

constexpr Uint32 kVYRPropOccupantBurntBuildingCID = 0xc9efb016;

struct cVYRTexture;

// The scorched patch left where a building burnt down: one ground quad over the building's
// footprint, kept in the save so that the patch survives loading. It draws itself while shown.
class cVYRPropOccupantBurntBuilding
    : public cVYRPropOccupantVariant,
      public cVYRModelOwner,
      public cVYRPooled<cVYRPropOccupantBurntBuilding, kVYRPoolPage16K, 75>
{
public:
    struct sVertex
    {
        Float32 x, y, z, u, v;
    };
    using tQuad = std::array<sVertex, 4>;

    // The patch lies this far above the bottom of the building's box.
    static constexpr Float32 kQuadLift = 0.1f;
    static constexpr Float32 kTextureScale = 1.0f / 16;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    static cIKWUnknown* Create();

    // The prop's interfaces and count serve the drawable too; the renderer reaches the drawable
    // only through the pointer it is given.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        return cVYRPropOccupantVariant::QueryInterface(iid, out);
    }
    Uint32 AddRef() override { return cVYRPropOccupantVariant::AddRef(); }
    Uint32 Release() override { return cVYRPropOccupantVariant::Release(); }

    // The drawable: the prop's box, the zoom level's ground texture, one pass.
    void GetWorldBounds(Float32 (&box)[6]) const override;
    void GetFirstTextureID(Uint32& out) const override { out = GetMaterialKey(); }
    bool Draw(cVYRDrawContext& context, Uint32 pass) override;
    // The driver name of the zoom-0 texture; 0 without one.
    Uint32 GetMaterialKey() const;
    cVYRTexture* GetZoomTexture(Uint32 zoomLevel) const
    {
        return zoomLevel < mZoomTextures.size() ? mZoomTextures[zoomLevel] : nullptr;
    }

    // Takes over the burning building's box as its own and as its footprint.
    void SetFromOccupant(cIVYROccupant* occupant);

    // A restored patch rebuilds its quad from its restored box.
    bool Init() override;
    bool Shutdown() override;
    void SetFlagByte(Uint8 value) override;
    Uint32 GetClassID() const override { return kVYRPropOccupantBurntBuildingCID; }

    // Null until there is a footprint.
    const tQuad* GetGroundQuad() const { return mpGroundQuad.get(); }
    void GetFootprint(Float32 (&minimum)[3], Float32 (&maximum)[3]) const;
    void GetTextureOrigin(Float32 (&origin)[3]) const;

protected:
    void WriteFields(cIKWWriteStream& stream) override;
    void ReadFields(cIKWReadStream& stream) override;

private:
    ~cVYRPropOccupantBurntBuilding() override = default;
    void _BuildGroundQuad();

    Float32 mFootprintMin[3] = {1, 1, 1};
    Float32 mFootprintMax[3] = {0, 0, 0};
    std::unique_ptr<tQuad> mpGroundQuad;
    Float32 mTextureOrigin[3] = {};
    std::array<cVYRTexture*, 5> mZoomTextures = {};
    bool mbTexturesFetched = false;
};
