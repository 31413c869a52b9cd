#pragma once

#include "util/PXTypes.h"

#include <string_view>

// The network types and the cell geometry that every network kind shares: constants and pure
// functions only.

// A network type indexes every per-type table; its bit in a type mask is 1 << type.
enum eVYRNetworkType : Uint32
{
    kVYRNetworkRoad,
    kVYRNetworkRail,
    kVYRNetworkHighway,
    kVYRNetworkStreet,
    kVYRNetworkPipe,
    kVYRNetworkPowerLine,
    kVYRNetworkAvenue,
    kVYRNetworkSubway,
    kVYRNetworkLightRail,
    kVYRNetworkMonorail,
    kVYRNetworkOneWayRoad,
    kVYRNetworkDirtRoad,
    kVYRNetworkGroundHighway,
};

constexpr Uint32 kVYRNetworkTypeCount = 13;
// What a lookup that finds no type answers.
constexpr Uint32 kVYRNetworkTypeNone = kVYRNetworkTypeCount;

// Highway, LightRail and Monorail: the types that run above ground on their own structure.
constexpr Uint32 kVYRElevatedNetworkTypes = 0x304;

inline constexpr const char* kVYRNetworkTypeNames[kVYRNetworkTypeCount] = {
    "Road",   "Rail",      "Highway",  "Street",     "Pipe",     "PowerLine",     "Avenue",
    "Subway", "LightRail", "Monorail", "OneWayRoad", "DirtRoad", "GroundHighway",
};

inline constexpr const char* kVYRNetworkTypeDisplayNames[kVYRNetworkTypeCount] = {
    "road",   "rail",       "highway",  "street",       "pipe",      "powerLine",      "avenue",
    "subway", "light rail", "monorail", "one-way road", "dirt road", "ground highway",
};

inline constexpr Uint32 kVYRNetworkTypeMasks[kVYRNetworkTypeCount] = {
    0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040,
    0x0080, 0x0100, 0x0200, 0x0400, 0x0800, 0x1000,
};

// The traffic simulator's numbering of the network kinds; 0 hands nothing over, so Street and
// OneWayRoad are never reported. Not the type numbers.
inline constexpr Uint32 kVYRNetworkCodes[kVYRNetworkTypeCount] = {
    2, 1, 3, 0, 5, 4, 8, 6, 7, 11, 0, 10, 12,
};

// Side s of a cell faces the neighbour (x + dx[s], z + dz[s]).
inline constexpr Sint32 kVYRNetworkSideDX[4] = {-1, 0, 1, 0};
inline constexpr Sint32 kVYRNetworkSideDZ[4] = {0, -1, 0, 1};
// Corner unit offsets in the order the pieces store their corner vertices.
inline constexpr Sint32 kVYRNetworkCornerDX[4] = {0, 0, 1, 1};
inline constexpr Sint32 kVYRNetworkCornerDZ[4] = {0, 1, 1, 0};

constexpr Uint32 VYROppositeSide(Uint32 side)
{
    return (side + 2) & 3;
}

// Types above 12 have no name: null.
constexpr const char* VYRNetworkTypeName(Uint32 type)
{
    return type < kVYRNetworkTypeCount ? kVYRNetworkTypeNames[type] : nullptr;
}

constexpr const char* VYRNetworkTypeDisplayName(Uint32 type)
{
    return type < kVYRNetworkTypeCount ? kVYRNetworkTypeDisplayNames[type] : nullptr;
}

// Types above 12 carry no bit (a shift past bit 31 is undefined).
constexpr Uint32 VYRNetworkTypeBit(Uint32 type)
{
    return type < kVYRNetworkTypeCount ? kVYRNetworkTypeMasks[type] : 0;
}

// Types above 12 hand nothing over.
constexpr Uint32 VYRNetworkCode(Uint32 type)
{
    return type < kVYRNetworkTypeCount ? kVYRNetworkCodes[type] : 0;
}

constexpr bool VYRNetworkNameEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const char ca = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        const char cb = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (ca != cb)
            return false;
    }
    return true;
}

// The first type whose name equals the text ignoring case; kVYRNetworkTypeNone when none does.
constexpr Uint32 VYRNetworkTypeFromName(std::string_view text)
{
    for (Uint32 type = 0; type < kVYRNetworkTypeCount; ++type)
        if (VYRNetworkNameEquals(text, kVYRNetworkTypeNames[type]))
            return type;
    return kVYRNetworkTypeNone;
}

// Side masks of an edge word, bit s for side s, without a loop: every non-zero byte of the kept
// bits carries into the bit above them, and the multiply gathers those bits into the top byte.
constexpr Uint32 VYRConnectionMask(Uint32 edgeWord)
{
    return (((edgeWord & 0x03030303u) + 0x03030303u) & 0x04040404u) * 0x01020408u >> 26;
}

constexpr Uint32 VYREdgeMask(Uint32 edgeWord)
{
    return (((edgeWord & 0x07070707u) + 0x07070707u) & 0x08080808u) * 0x01020408u >> 27;
}

constexpr Uint32 VYREdgeFlagMask(Uint32 edgeWord)
{
    return (edgeWord & 0x04040404u) * 0x01020408u >> 26;
}

// Sides above 3 have no connection.
constexpr bool SideHasConnection(Uint32 edgeWord, Uint32 side)
{
    return side < 4 && ((edgeWord >> (8 * side)) & 3) != 0;
}

// 0 along x (the same cell included), 2 along z, 1 or 3 for the two diagonals.
constexpr Uint8 VYRNetworkStepDirection(Uint32 x1, Uint32 z1, Uint32 x2, Uint32 z2)
{
    if (z1 == z2)
        return 0;
    if (x1 == x2)
        return 2;
    const bool sx = x1 < x2;
    const bool sz = z1 < z2;
    return sx == sz ? 1 : 3;
}

// The sides of a piece's edge word (one byte a side, -x, -z, +x, +z) for a piece lot: true when
// exactly two sides are joined (code 2) and none has the codes 1 or 3; each side's joined state
// and its bit 4 come out.
inline bool VYRReadTwoSidedEdges(Uint32 edges, bool (&joined)[4], bool (&bit4)[4])
{
    Uint32 count = 0;
    for (Uint32 d = 0; d < 4; ++d)
    {
        const Uint32 edge = (edges >> (8 * d)) & 0xff;
        const Uint32 code = edge & 3;
        if (code == 1 || code == 3)
            return false;
        joined[d] = code == 2;
        bit4[d] = (edge & 4) != 0;
        count += joined[d] ? 1 : 0;
    }
    return count == 2;
}
