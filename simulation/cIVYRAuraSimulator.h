#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"

constexpr Uint32 kVYRAuraSimulatorCID = 0x0990bdd8;
constexpr Uint32 kVYRAuraSimulatorIID = 0xc773e880;

// The residents' feeling about where they live: the aura map, the city-wide aura and the
// effect grids behind them. Grids are handed out without a reference.
class cIVYRAuraSimulator : public cIVYRCitySubsystem
{
public:
    // The published value of the grid cell covering the city cell; 0 outside the city.
    virtual Sint8 GetAuraAtCell(Sint32 x, Sint32 z) = 0;
    // The tuned effect of the kind (0 to 3) at the world position; nothing for another kind or
    // a kind without strength or radius.
    virtual void AddTransientEffectOfKind(Float32 x, Float32 z, Uint32 kind) = 0;
    // A short-lived effect around the world position, the radius in world units.
    virtual void AddTransientEffect(Float32 x, Float32 z, Float32 radius, Float32 strength) = 0;
    virtual Sint8 GetCityAura() = 0;
    // The highest and lowest published values with the centre city cell of their grid cells.
    virtual Sint8 GetHighestAura(Sint32* x, Sint32* z) = 0;
    virtual Sint8 GetLowestAura(Sint32* x, Sint32* z) = 0;
    // Kind 1 police, 2 fire, 3 health, 4 school; 0 ends all four.
    virtual void EndStrike(Uint32 kind) = 0;
    virtual cIVYRZurGridSint8* GetAuraGrid() = 0;
    virtual cIVYRZurGridSint8* GetTransientGrid() = 0;
    // Also the park coverage of the city's development: a non-zero cell is covered.
    virtual cIVYRZurGridSint16* GetParkEffectGrid() = 0;
    // The departments' effects scaled by their funding: the landmark effect.
    virtual cIVYRZurGridSint16* GetServiceEffectGrid() = 0;
};
