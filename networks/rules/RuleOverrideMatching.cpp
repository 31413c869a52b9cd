/*
 * Rewrites a pair of neighbouring pieces by the first override that fits them. Both orientations
 * are turned into the frame the overrides are written in, compared there directly or mirrored, and
 * the replacement is turned back. The pieces are changed only when a replacement is applied.
 */
#include "networks/rules/NetworkCrossingTables.h"

namespace
{

// Turns an orientation by r quarter turns, the other way for a mirrored piece.
Uint8 RuleOverrideTurn(Uint8 orientation, Uint8 r)
{
    return (orientation & 0x80) ? static_cast<Uint8>((orientation - r + 8) & 0x83)
                                : static_cast<Uint8>((orientation + r) & 0x83);
}

} // namespace

Uint32
MatchOverride(std::pair<tRuleOverrides::const_iterator, tRuleOverrides::const_iterator> range,
              RuleOverridePiece& a, RuleOverridePiece& b, Uint8 side)
{
    // Overrides are written for B on A's +x side.
    const Uint8 r = static_cast<Uint8>(6 - side);
    // Side 3 gives r = 3 and, on the way back, q = 5: eight quarter turns in all, so plain
    // orientation 1 becomes 0 and returns to 1.
    const Uint8 nA = RuleOverrideTurn(a.orientation, r);
    const Uint8 nB = RuleOverrideTurn(b.orientation, r);
    for (auto it = range.first; it != range.second; ++it)
    {
        const RuleOverride& entry = it->second;
        // Piece A is not compared, so the range must already be limited to overrides for it.
        if (entry.match.pieceB != b.pieceId)
            continue;
        const bool mirrored = ((entry.match.orientationA ^ nA) & 0x80) != 0;
        // Toggling 0x82 changes the mirror flag and adds a half turn, so B stays on the +x side.
        const Uint8 cA = mirrored ? static_cast<Uint8>(nA ^ 0x82) : nA;
        const Uint8 cB = mirrored ? static_cast<Uint8>(nB ^ 0x82) : nB;
        if (cA != static_cast<Uint8>(entry.match.orientationA) ||
            (b.pieceId != 0 && cB != static_cast<Uint8>(entry.match.orientationB)))
            continue;
        if (entry.replacement.pieceA == 0)
            return kRuleOverrideRemovesA;
        a.pieceId = entry.replacement.pieceA;
        b.pieceId = entry.replacement.pieceB;
        Uint8 oA = static_cast<Uint8>(entry.replacement.orientationA);
        Uint8 oB = static_cast<Uint8>(entry.replacement.orientationB);
        if (mirrored)
        {
            oA ^= 0x82;
            oB ^= 0x82;
        }
        const Uint8 q = static_cast<Uint8>(side + 2);
        a.orientation = RuleOverrideTurn(oA, q);
        b.orientation = RuleOverrideTurn(oB, q);
        return kRuleOverrideApplied;
    }
    return kRuleOverrideNone;
}
