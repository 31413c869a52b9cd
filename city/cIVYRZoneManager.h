#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"

#include <set>

class cIVYRLot;
class cKWPersistResourceKey;
class cPXRectBitGrid;

constexpr Uint32 kVYRZoneManagerCID = 0x298f9b2d;
constexpr Uint32 kVYRZoneManagerIID = 0x67652433;

// Posted after every carried-out zoning change: data word 1 and object 2 the zone manager,
// word 2 the owned mask of the changed cells, word 3 the zone type, word 4 the player action.
constexpr Uint32 kVYRMessageZoningChange = 0x07699455;

// Zone types 0..15; tables are indexed by them.
enum eVYRZoneType : Uint32
{
    kVYRZoneNone,
    kVYRZoneLowResidential,
    kVYRZoneMediumResidential,
    kVYRZoneHighResidential,
    kVYRZoneLowCommercial,
    kVYRZoneMediumCommercial,
    kVYRZoneHighCommercial,
    kVYRZoneResourceIndustrial,
    kVYRZoneLightIndustrial,
    kVYRZoneHeavyIndustrial,
    kVYRZoneMilitary,
    kVYRZoneAirport,
    kVYRZoneSeaport,
    kVYRZoneSpaceport,
    kVYRZoneLandfill,
    kVYRZonePloppedBuilding,
};
constexpr Uint32 kVYRZoneTypeCount = 16;

// Why a zoning request was refused.
enum eVYRZoningResult : Sint32
{
    kVYRZoningSuccess,
    kVYRZoningNoFunds,
    kVYRZoningWater,
    kVYRZoningTooSmall,
    kVYRZoningTooLarge,
    kVYRZoningBlocked,
};

// The zone of every city cell, the zoning tuning and the zoning operation. Per-zone accessors
// answer 0 or false for a zone type outside 0..15.
class cIVYRZoneManager : public cIVYRCitySubsystem
{
public:
    // No reference added.
    virtual cIVYRZurGridSint8* GetZoneGrid() const = 0;
    virtual Sint32 GetZoneCellCount(Uint32 zone) const = 0;
    virtual Sint32 GetZoneValueA(Uint32 zone) const = 0;
    virtual Sint32 GetCityCellCount() const = 0;
    // Creates the entry with 0 when absent; 0 for a zone of 16 or more or an index of 19 or more.
    virtual Uint32 GetIndexedValue(Sint32 zone, Sint32 index) = 0;
    virtual Sint32 GetSpareValue() const = 0;
    // Gives the set cells of the mask the zone, or prices that; on return the mask holds the
    // accepted cells. Cost, reason and lots may be null.
    virtual bool PlaceZone(cPXRectBitGrid& cells, Uint32 zone, bool carryOut, bool free,
                           bool playerAction, bool ignoreSizeLimits, bool wholeLotsOnly,
                           Sint64* cost, Sint32* reason, std::set<cIVYRLot*>* lots) = 0;
    virtual Sint32 GetZoneType(Sint32 x, Sint32 z) const = 0;
    virtual bool IsRCIZoneType(Uint32 zone) const = 0;
    // The key stays untouched for a zone of 16 or more.
    virtual bool GetZoneOverlayKey(Uint32 zone, cKWPersistResourceKey& out) const = 0;
    // Bits 31-24, 23-16 and 15-8 are the colour's components.
    virtual Uint32 GetZoneOverlayColor(Uint32 zone) const = 0;
    virtual Uint8 GetZoneOverlayAlpha() const = 0;
    virtual Uint8 GetDefaultZoneOverlayAlpha() const = 0;
    // A change repaints every empty lot.
    virtual void SetZoneOverlayAlpha(Uint8 alpha) = 0;
    virtual Sint32 GetZoneMinSize(Uint32 zone) const = 0;
    virtual Sint32 GetZoneMaxSize(Uint32 zone) const = 0;
};
