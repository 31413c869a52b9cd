#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRLotConfigurationIID = 0x68edbebc;
constexpr Uint32 kVYRLotConfigurationManagerIID = 0xc8edbec0;

// One lot template, as zones and lots ask it.
class cIVYRLotConfiguration : public cIKWUnknown
{
public:
    virtual Uint32 GetID() const = 0;
    virtual Uint8 GetOptionByte() const = 0;
    // The zone type's bit of its zone set; false outside the set.
    virtual bool HasZoneKind(Uint32 index) const = 0;
};

// The city's lot templates by id.
class cIVYRLotConfigurationManager : public cIVYRCitySubsystem
{
public:
    // No reference added; null when absent.
    virtual cIVYRLotConfiguration* GetLotConfiguration(Uint32 id) const = 0;
};
