#pragma once

#include "util/PXTypes.h"

#include <map>
#include <unordered_map>
#include <utility>

class cPXIniFile;

// What happens where two network pieces meet in one cell: the piece a crossing of two types gets,
// which types may replace one another, and pairs of pieces replaced by other pairs. Read once at
// start-up, read-only afterwards.

// Orientation: bits 0-6 rotation, bit 7 mirrored.
struct IntersectionSolution
{
    Uint32 pieceId = 0;
    Uint8 orientation = 0;
};

// Keyed by the edge words of the lower and the higher type of the pair.
struct IntersectionSolutionKey
{
    Uint32 keyA = 0;
    Uint32 keyB = 0;
    bool operator==(const IntersectionSolutionKey&) const = default;
};

struct IntersectionSolutionKeyHash
{
    size_t operator()(const IntersectionSolutionKey& key) const
    {
        return std::hash<Uint64>()((static_cast<Uint64>(key.keyA) << 32) | key.keyB);
    }
};

using tIntersectionSolutionMap =
    std::unordered_map<IntersectionSolutionKey, IntersectionSolution, IntersectionSolutionKeyHash>;
// Every pair (a, b) of types with a < b has an entry, empty when its section has no valid line.
using tIntersectionSolutions = std::map<std::pair<Uint32, Uint32>, tIntersectionSolutionMap>;

// Orientations are the rotation with 0x80 added for a mirrored piece.
struct RuleOverridePair
{
    Uint32 pieceA = 0;
    Uint32 orientationA = 0;
    Uint32 pieceB = 0;
    Uint32 orientationB = 0;
};

struct RuleOverride
{
    RuleOverridePair match;
    RuleOverridePair replacement;
};

// Keyed by the first piece of the matched pair; equal keys keep the order read.
using tRuleOverrides = std::multimap<Uint32, RuleOverride>;

// The strength of each network type where two share a cell: the higher wins.
inline constexpr Uint32 kNetworkOverridePriority[13] = {3, 5, 6, 2, 1, 0, 4, 1, 7, 7, 3, 0, 5};

// A piece and its orientation (bits 0-1 quarter turns, bit 7 mirrored) as overrides see it.
struct RuleOverridePiece
{
    Uint32 pieceId = 0;
    Uint8 orientation = 0;
};

// The answers of MatchOverride.
enum : Uint32
{
    kRuleOverrideNone = 0,
    kRuleOverrideApplied = 1,
    kRuleOverrideRemovesA = 2,
};

extern tIntersectionSolutions gIntersectionSolutions;
extern tRuleOverrides gRuleOverrides;

void ReadIntersectionSolutions(cPXIniFile& ini);
// ORs the pairs of the "AllowedOverrides" section into masks, which the caller has zeroed.
void ReadAllowedOverrides(cPXIniFile& ini, Uint32 (&masks)[13]);
// Adds the section's lines after what the table holds.
void ReadRuleOverrides(cPXIniFile& ini, const char* section);
// Matches the overrides of A's piece against B lying on side `side` of A and applies the first.
Uint32
MatchOverride(std::pair<tRuleOverrides::const_iterator, tRuleOverrides::const_iterator> range,
              RuleOverridePiece& a, RuleOverridePiece& b, Uint8 side);
// -1 for a name that is none of the network types'.
Sint32 NetworkTypeFromName(const char* name);

// The crossing piece of types a < b with the cell's edge words of a and b; null when none.
const IntersectionSolution* FindIntersectionSolution(Uint32 typeA, Uint32 typeB, Uint32 edgesA,
                                                     Uint32 edgesB);
