#pragma once

#include "util/cIKWUnknown.h"

#include <utility>
#include <vector>

class cIVYROccupant;

constexpr Uint32 kVYRLotBaseTextureOccupantIID = 0x097f6d98;
constexpr Uint32 kVYRLotBaseTextureOccupantCID = 0xc97f987c;

// One textured ground square on a city cell. 0xFF in blendMode draws plainly; 0xFF in variant
// lets the occupant draw one of the texture's variants.
struct cVYRLotBaseTextureCell
{
    Uint32 texture = 0;
    Uint8 x = 0;
    Uint8 z = 0;
    Uint8 orientation = 0;
    Uint8 mirror = 0;
    Uint8 red = 0xFF;
    Uint8 green = 0xFF;
    Uint8 blue = 0xFF;
    Uint8 opacity = 0xFF;
    Uint8 blendMode = 0xFF;
    Uint8 variant = 0xFF;
    Uint8 spare[2] = {0xFF, 0xFF};
};

// The ground cover of a set of cells, one model per cell, lying on a levelled lot's surface or
// following the terrain.
class cIVYRLotBaseTextureOccupant : public cIKWUnknown
{
public:
    // Without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    // 1 the landfill developer, 2 the lot developer; the occupant gives it no meaning.
    virtual Sint32 GetOwnerTag() const = 0;
    virtual void SetOwnerTag(Sint8 tag) = 0;
    // Each cell's x and z in order, and whether it is opaque; answers the count.
    virtual Sint32 GetCells(std::vector<std::pair<Sint32, Sint32>>& cells,
                            std::vector<bool>* opaque) const = 0;
    // Whether some cell lies at x, z; opaque tells whether such a cell is fully opaque.
    virtual bool HasTextureAt(Uint32 x, Uint32 z, bool* opaque) const = 0;
    // The same cells in any order rewrite the models in place; any other set rebuilds them.
    virtual void SetTextures(const cVYRLotBaseTextureCell* cells, Uint32 count, bool* changed) = 0;
    // Measures the box again and, when asked, refiles the occupant and refreshes its models.
    virtual void Refresh(bool updateIfChanged, bool force, bool* changed) = 0;
    virtual void BuildModels(bool activate) = 0;
    virtual void ClearModels() = 0;
};
