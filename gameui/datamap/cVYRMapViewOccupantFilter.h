#pragma once

#include "city/cVYROccupantFilter.h"
#include "util/cKWRefPtr.h"

#include <vector>

constexpr Uint32 kVYRMapViewOccupantFilterCID = 0xca0e3852;

// The city view's filter while a data view is shown: the buildings the view names (or all but
// them when inverted), grouped buildings by their ids, the network sub-filters and the signposts.
// Saved with the city view, so it reads back what it wrote and nothing else.
class cVYRMapViewOccupantFilter final : public cVYROccupantFilter
{
public:
    static constexpr Uint16 kMapViewVersion = 2;

    static cIKWUnknown* Create();

    // Kept sorted, whatever the order of the definition, for the binary search of Matches.
    void AddOccupantType(Uint32 type);
    void AddSecondaryId(Uint32 id);
    void SetFirstSubfilter(bool on);
    void SetSecondSubfilter(bool on);
    void SetInvert(bool invert) { mbInvert = invert; }
    void SetGroupFlag(bool on) { mbGroupFlag = on; }
    void SetDefaultFlag(bool on) { mbDefaultFlag = on; }

    bool Matches(cIVYROccupant* occupant);
    bool IsOccupantIncluded(cIVYROccupant* occupant) override { return Matches(occupant); }

    bool Write(cIKWWriteStream& stream) override;
    // Another version, a count larger than the bytes left or a short stream gives false.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRMapViewOccupantFilterCID; }

    const std::vector<Uint32>& GetOccupantTypes() const { return mOccupantTypes; }
    const std::vector<Uint32>& GetSecondaryIds() const { return mSecondaryIds; }
    bool IsInverted() const { return mbInvert; }
    bool GetGroupFlag() const { return mbGroupFlag; }
    bool GetDefaultFlag() const { return mbDefaultFlag; }

private:
    ~cVYRMapViewOccupantFilter() override = default;

    std::vector<Uint32> mOccupantTypes;
    std::vector<Uint32> mSecondaryIds;
    cKWRefPtr<cIVYROccupantFilter> mFirstSubfilter;
    cKWRefPtr<cIVYROccupantFilter> mSecondSubfilter;
    bool mbInvert = false;
    bool mbGroupFlag = false;
    bool mbDefaultFlag = true;
};
