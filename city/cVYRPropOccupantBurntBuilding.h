#pragma once

#include "city/VYRPooledClass.h"
#include "city/cVYRPropOccupantVariant.h"

#include <array>
#include <memory>

constexpr Uint32 kVYRPropOccupantBurntBuildingCID = 0xc9efb016;

// The scorched patch left where a building burnt down: one ground quad over the building's
// footprint, kept in the save so that the patch survives loading.
class cVYRPropOccupantBurntBuilding
    : public cVYRPropOccupantVariant,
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
};
