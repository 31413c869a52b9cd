#pragma once

#include "city/cIVYRLot.h"

constexpr Uint32 kVYRDemolitionIID = 0x26dde2ea;

// Demolition, as zoning clears the lots in its way.
class cIVYRDemolition : public cIVYRCitySubsystem
{
public:
    // Demolishes the built lots of the list, or with execute false only prices them.
    virtual bool DemolishLots(bool execute, const cVYRLotRefList* lots, Uint32 mode, Uint32 flags,
                              bool rezone, cIKWUnknown* extraFilter, Sint64* totalCost,
                              void* demolished) = 0;
};
