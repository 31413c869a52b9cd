/*
 * Declares a streamable occupant filter whose whole state is one level byte, compared anew on each
 * test.
 */
#pragma once

#include "city/cVYROccupantFilter.h"

constexpr Uint32 kVYRViewLevelOccupantFilterCID = 0xaac3c01d;

// Accepts the occupants shown on one view level.
class cVYRViewLevelOccupantFilter : public cVYROccupantFilter
{
public:
    static constexpr Uint16 kVersion = 1;

    // Create passes no level, so its filters start at 1 until SetLevel or Read changes it.
    explicit cVYRViewLevelOccupantFilter(Uint8 level = 1) : mLevel(level) {}

    static cIKWUnknown* Create();

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    Uint8 GetLevel() const { return mLevel; }
    void SetLevel(Uint8 level) { mLevel = level; }

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRViewLevelOccupantFilterCID; }

private:
    Uint8 mLevel;
};
