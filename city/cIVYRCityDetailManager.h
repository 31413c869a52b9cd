#pragma once

#include "city/cIVYRCitySubsystem.h"

constexpr Uint32 kVYRCityDetailManagerIID = 0x6ad4b9f1;
constexpr Uint32 kVYRCityDetailManagerCID = 0xead4ba36;
// A new city: its lots were furnished under no setting yet.
constexpr Uint32 kVYRNoCityDetail = 0xffffffff;

// Brings the props and flora of a city's lots in line with the city detail setting when the
// city opens under another setting than the one it was saved with.
class cIVYRCityDetailManager : public cIVYRCitySubsystem
{
public:
    virtual Uint32 GetDetailLevel() const = 0;
};
