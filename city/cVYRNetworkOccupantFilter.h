/*
 * Holds the mask that decides which network occupants pass; it can be changed at run time and is
 * saved with the filter.
 */
#pragma once

#include "city/cVYROccupantFilter.h"
#include "networks/cIVYRNetworkOccupant.h"

constexpr Uint32 kVYRNetworkOccupantFilterCID = 0xeac3a3d2;

// Accepts the network occupants of any network type in its mask.
class cVYRNetworkOccupantFilter : public cVYROccupantFilter
{
public:
    static constexpr Uint16 kVersion = 1;
    // Bits 0 to 12, so a filter made without a mask accepts any of these thirteen types.
    static constexpr Uint32 kAllNetworks = 0x1fff;

    explicit cVYRNetworkOccupantFilter(Uint32 mask = kAllNetworks) : mMask(mask) {}

    static cIKWUnknown* Create();

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    Uint32 GetMask() const { return mMask; }
    void SetMask(Uint32 mask) { mMask = mask; }

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRNetworkOccupantFilterCID; }

private:
    Uint32 mMask;
};
