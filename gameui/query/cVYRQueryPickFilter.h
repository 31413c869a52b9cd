#pragma once

#include "city/cVYROccupantFilter.h"

// Exemplar property of an occupant that names its localized name's resource key.
constexpr Uint32 kVYRPropertyNameKey = 0x8a416a99;
// Exemplar property of an occupant that the click query passes over.
constexpr Uint32 kVYRPropertyQueryExcluded = 0xcaa9ab92;

// What the query tool may pick under the cursor, one kind of filter per use: hovering in each
// mode, the click's cell query, and the two shift-click picks.
class cVYRQueryPickFilter final : public cVYROccupantFilter
{
public:
    enum eKind : Uint8
    {
        kQuery,
        kTraffic,
        kClick,
        kAutomaton,
        kGroupProp,
    };
    // The networks the traffic query shows: every type but pipes (4) and power lines (5).
    static constexpr Uint32 kTrafficNetworks = 0x1fcf;

    explicit cVYRQueryPickFilter(eKind kind) : mKind(kind) {}

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    eKind GetKind() const { return mKind; }

private:
    ~cVYRQueryPickFilter() override = default;

    const eKind mKind;
};
