#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWWin;

constexpr Uint32 kVYRWinMiniMapIID = 0xca318385;
constexpr Uint32 kVYRWinMiniMapClassID = 0xca318388;

// The layer bits of the minimap.
constexpr Uint32 kMiniMapLayerZones = 0x01;
constexpr Uint32 kMiniMapLayerNetworks = 0x02;
constexpr Uint32 kMiniMapLayerViewOutline = 0x04;
constexpr Uint32 kMiniMapLayerOverlayOnly = 0x08;
constexpr Uint32 kMiniMapLayerSituation = 0x10;

// The minimap as the data map window drives it: an overlay image painted over the map, the
// layers and the zone colours.
class cIVYRWinMiniMap : public cIKWUnknown
{
public:
    // No reference added.
    virtual cIKWWin* GetWindow() = 0;
    // Null removes the overlay; the map is rebuilt at the next refresh in every case.
    virtual void SetOverlayImage(cIKWBitmap* image) = 0;
    // Every zone type in the colour, type 0 transparent.
    virtual void SetAllZoneColours(Uint32 rgb) = 0;
    virtual void ClearZoneColours() = 0;
    // Only types below 16; colour 0 makes the type transparent.
    virtual void SetZoneColour(Uint32 index, Uint32 rgb) = 0;
    // (flags AND NOT mask) XOR value; every tile is rebuilt. Answers the new flags.
    virtual Uint32 SetFlags(Uint32 mask, Uint32 value) = 0;
    virtual void Refresh() = 0;
};
