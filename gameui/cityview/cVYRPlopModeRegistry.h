#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <unordered_map>

class cIVYREffect;
class cIVYROccupant;

// While a civic building is in hand or queried, every existing building of its service shows its
// coverage with an effect: the plop modes. One marker a building, keyed by the building.
class cVYRPlopModeRegistry
{
public:
    static constexpr Uint32 kPolice = 1;
    static constexpr Uint32 kFire = 2;
    static constexpr Uint32 kHealth = 4;
    static constexpr Uint32 kEducation = 8;
    // Used when a building's coverage cannot be told.
    static constexpr Float32 kDefaultRadius = 32.0f;

    struct sMarker
    {
        cKWRefPtr<cIVYREffect> effect;
        Float32 radius = 0.0f;
        bool alive = false;
    };
    using tMarkers = std::unordered_map<const cIVYROccupant*, sMarker>;

    cVYRPlopModeRegistry();
    ~cVYRPlopModeRegistry();
    cVYRPlopModeRegistry(const cVYRPlopModeRegistry&) = delete;
    cVYRPlopModeRegistry& operator=(const cVYRPlopModeRegistry&) = delete;

    // The modes the building itself belongs to.
    static Uint32 GetPlopModesForOccupant(cIVYROccupant* building);
    // Stops and drops every marker; the next refresh builds those of the new modes.
    void SetPlopModes(Uint32 flags);
    Uint32 GetPlopModes() const { return mFlags; }
    // Stops and drops every marker, keeping the modes.
    void ClearPlopModes();
    // Marks the buildings of every mode on, keeps the markers still listed (placed anew when
    // their radius changed) and stops the effects of buildings no longer listed; their entries
    // stay, without an effect, until the modes change.
    void RefreshPlopModes();
    const tMarkers& GetMarkers() const { return mMarkers; }

private:
    void _UpdateMarker(cIVYROccupant* building, Float32 radius, const char* effectName);

    tMarkers mMarkers;
    Uint32 mFlags = 0;
};
