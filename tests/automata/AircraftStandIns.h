/*
 * Supplies the city that aircraft code finds through the global city pointer. Constructing the
 * scope object links the terrain and the lot grid to the city and then makes it current;
 * destroying it clears the global again. Tests change the public fields at any time and the next
 * query sees the new values. Further subsystems go into the city's `extra` map.
 */
#pragma once

// A small city for the aircraft tests: a terrain of one altitude and one water level, and a
// lot grid of a few rectangles.
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "city/cVYRLot.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/city/StandIn.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/terrain/cTestTerrain.h"

#include <cmath>
#include <map>
#include <vector>

class cAircraftTerrain final : public cStandIn<cTestTerrain>
{
public:
    bool IsInside(Float32 x, Float32 z) const override
    {
        // The far edges are outside: x 0 is on the terrain, x 1024 is not.
        return x >= 0.0f && z >= 0.0f && x < extent && z < extent;
    }
    Float32 GetAltitude(Float32, Float32) const override { return altitude; }
    Float32 GetWaterSurfaceAltitude(Float32, Float32) const override { return water; }
    Float32 GetSeaLevel() const override { return seaLevel; }
    Float32 GetMaxAltitude() const override { return highest; }

    // Used for both axes, so the terrain is 1024 m square although the city is 512 m deep; z 600
    // is inside the terrain but beyond the city.
    Float32 extent = 1024.0f;
    Float32 altitude = 10.0f;
    Float32 water = 0.0f;
    Float32 seaLevel = 5.0f;
    Float32 highest = 300.0f;
};

class cAircraftLots final : public cStandIn<cZoneDeveloperDefaults>
{
public:
    struct sPlaced
    {
        cKWRefPtr<cVYRLot> lot;
        Float32 rect[4]; // x0, z0, x1, z1 in metres
    };

    // A lot over the rectangle, flagged and at its own elevation.
    cVYRLot* AddLot(Float32 x0, Float32 z0, Float32 x1, Float32 z1, Uint8 flags = 0,
                    Float32 elevation = 0.0f)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot());
        lot->SetFlags(flags);
        lot->SetElevation(elevation);
        // The list takes its own reference, so the bare pointer returned stays valid for as long
        // as the grid lives, even when the vector grows.
        placed.push_back({lot, {x0, z0, x1, z1}});
        return lot.get();
    }
    cIVYRLot* GetLotAtPosition(const Float32 (&p)[3]) const override
    {
        // The first match in order of insertion wins where lots overlap. Far edges are excluded,
        // so lots that share an edge do not both claim it, and the height p[1] plays no part.
        for (const sPlaced& entry : placed)
            if (p[0] >= entry.rect[0] && p[2] >= entry.rect[1] && p[0] < entry.rect[2] &&
                p[2] < entry.rect[3])
                return entry.lot.get();
        return nullptr;
    }
    cIVYRLot* GetLotAtOccupant(cIVYROccupant* occupant) const override
    {
        // Independent of the rectangles: a lot from AddLot is not found here until a test enters
        // the occupant in `onLot`.
        auto found = onLot.find(occupant);
        return found == onLot.end() ? nullptr : found->second;
    }
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }

    std::vector<sPlaced> placed;
    std::map<cIVYROccupant*, cIVYRLot*> onLot;
};

class cAircraftCity : public cVYRCity
{
public:
    cAircraftCity() { SetCitySize(1024.0f, 512.0f); }
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        switch (which)
        {
            case kVYRSubsystemTerrain:
                return terrain;
            case kVYRSubsystemLotManager:
                return lots;
            default:
                // Terrain and lots are answered before this point, so entries for them in `extra`
                // have no effect. A subsystem that was not entered gives null.
                return extra.count(which) ? extra.at(which) : nullptr;
        }
    }
    cIVYRCitySubsystem* terrain = nullptr;
    cIVYRCitySubsystem* lots = nullptr;
    std::map<eVYRCitySubsystem, cIVYRCitySubsystem*> extra;
};

// Makes the city current for the test's length.
class cAircraftCityScope
{
public:
    cAircraftCityScope()
    {
        city->terrain = &terrain;
        city->lots = &lots;
        // Last, so that the city is complete by the time other code can see it.
        SetVYRCity(city.get());
    }
    ~cAircraftCityScope() { ClearVYRCity(city.get()); }
    cAircraftTerrain terrain;
    cAircraftLots lots;
    // Declared after the terrain and the lots, so it is destroyed before the two objects it points
    // to.
    cKWRefPtr<cAircraftCity> city{new cAircraftCity()};
};
