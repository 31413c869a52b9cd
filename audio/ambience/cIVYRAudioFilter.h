#pragma once

#include "util/cIKWUnknown.h"

class cIVYROccupant;

// The common id every ambience filter is created with, and the ids of its three kinds.
constexpr Uint32 kVYRAudioFilterIID = 0x4a40074c;
constexpr Uint32 kVYRAudioOccupantFilterIID = 0xca400753;
constexpr Uint32 kVYRAudioCellFilterIID = 0xca400757;
constexpr Uint32 kVYRAudioConditionFilterIID = 0xea40074f;

// A yes-or-no question about the city that an ambience layer asks. One object per class serves
// every layer, so it answers the common id and the id of its kind only, never the base id.
class cIVYRAudioFilter : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
};

// About one occupant; the answer for the occupant asked last is kept.
class cIVYRAudioOccupantFilter : public cIVYRAudioFilter
{
public:
    virtual bool Evaluate(cIVYROccupant* occupant) = 0;
};

// About one city cell; the answer for the cell asked last is kept.
class cIVYRAudioCellFilter : public cIVYRAudioFilter
{
public:
    virtual bool Evaluate(Sint32 x, Sint32 z) = 0;
};

// About the whole game at this moment.
class cIVYRAudioConditionFilter : public cIVYRAudioFilter
{
public:
    virtual bool Evaluate() = 0;
};
