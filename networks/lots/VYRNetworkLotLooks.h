#pragma once

#include "util/PXTypes.h"

#include <algorithm>

// The look of a road piece by the zone type (0-15) and wealth (0-3) beside it.

constexpr Sint32 kVYRNetworkLookZoneCount = 16;

// Lower wins where an unzoned cell takes a neighbour's zone.
inline constexpr Uint8 kVYRNetworkZonePreference[kVYRNetworkLookZoneCount] = {
    18, 4, 7, 6, 5, 4, 3, 8, 2, 1, 16, 16, 16, 16, 17, 16,
};

// The four sides in side order, then the diagonals.
inline constexpr Sint32 kVYRNetworkLookNeighbourDX[8] = {-1, 0, 1, 0, -1, -1, 1, 1};
inline constexpr Sint32 kVYRNetworkLookNeighbourDZ[8] = {0, -1, 0, 1, -1, 1, -1, 1};

constexpr Uint32 kVYRNetworkRailOverlay = 0x08400000;

// Rows by zone type, columns wealth 0-3.
inline constexpr Uint32 kNetworkOverlayByZoneWealth[kVYRNetworkLookZoneCount][4] = {
    {0, 0x08100000, 0x08200000, 0x08300000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
    {0x08400000, 0x08400000, 0x08400000, 0x08400000},
    {0x08200000, 0x08100000, 0x08200000, 0x08200000},
    {0x08200000, 0x08100000, 0x08200000, 0x08200000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
    {0x08400000, 0x08400000, 0x08400000, 0x08400000},
    {0x08200000, 0x08100000, 0x08200000, 0x08300000},
};

// Rows by zone type, columns wealth 1-3 (wealth 0 reads the wealth 1 column).
inline constexpr Uint8 kNetworkVariantByZoneWealth[kVYRNetworkLookZoneCount][3] = {
    {0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}, {4, 5, 6}, {7, 7, 7},
    {1, 1, 2}, {1, 1, 2}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {7, 7, 7}, {1, 1, 1},
};

// Out-of-range zones and wealths read as 0.
constexpr Uint32 VYRNetworkOverlayFor(Sint32 zone, Sint32 wealth)
{
    zone = zone >= 0 && zone < kVYRNetworkLookZoneCount ? zone : 0;
    wealth = wealth >= 0 && wealth < 4 ? wealth : 0;
    return kNetworkOverlayByZoneWealth[zone][wealth];
}

constexpr Uint8 VYRNetworkVariantFor(Sint32 zone, Sint32 wealth)
{
    zone = zone >= 0 && zone < kVYRNetworkLookZoneCount ? zone : 0;
    wealth = wealth >= 1 && wealth < 4 ? wealth : 1;
    return kNetworkVariantByZoneWealth[zone][wealth - 1];
}
