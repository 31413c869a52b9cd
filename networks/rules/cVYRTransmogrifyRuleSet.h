#pragma once

#include "util/PXTypes.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class cKWPersistResourceKey;
class cVYRTileRuleQuery;

// One test of a tile rule on a neighbour: per side, mask byte 0xFF compares the side code and
// 0x00 takes any.
struct TransmogrifyCheck
{
    Uint8 cell = 0;
    Uint32 value = 0;
    Uint32 mask = 0;
};

// Orientation: rotation 0-3 in bits 0-6, bit 7 for a mirrored piece.
struct TransmogrifyPiece
{
    Uint32 pieceId = 0;
    Uint8 cell = 0;
    Uint8 orientation = 0;
};

// Bit t of the transform mask allows transform t: t & 3 quarter turns, t & 4 mirror first.
struct TransmogrifyRule
{
    Uint32 centre = 0;
    std::vector<TransmogrifyCheck> checks;
    std::vector<TransmogrifyPiece> pieces;
    Uint32 transformMask = 0xFF;
};

// The tile rules of one rule text, keyed by the edge word the centre cell must have, so that a
// lookup only tests the rules written for that cell's shape. Filled once, read-only afterwards.
class cVYRTransmogrifyRuleSet
{
public:
    // Rules of one key keep the order they were added in.
    using tRules = std::multimap<Uint32, TransmogrifyRule>;

    virtual ~cVYRTransmogrifyRuleSet() = default;

    // False, with an empty set, for a missing text or one without a rule-text header.
    bool Load(const cKWPersistResourceKey& key, Uint32 unused = 0);
    bool LoadText(std::string_view text);

    // The pieces of the first rule for the query's centre word that matches.
    bool FindRule(cVYRTileRuleQuery& query, const std::vector<TransmogrifyPiece>*& out) const;

    const tRules& GetRules() const { return mRules; }

private:
    bool _Load(std::string_view text, const std::string& name);
    void _Expand();

    tRules mRules;
};

void RotateRule(const TransmogrifyRule& rule, Uint32 quarterTurns, TransmogrifyRule& out);
void MirrorRule(const TransmogrifyRule& rule, TransmogrifyRule& out);
// Equal centre words and the same set of (cell, value) checks; masks and pieces are not compared.
bool SameRuleShape(const TransmogrifyRule& a, const TransmogrifyRule& b);
bool RuleMatches(const TransmogrifyRule& rule, cVYRTileRuleQuery& query,
                 const std::vector<TransmogrifyPiece>*& out);

// The piece a tile rule gives the centre cell.
struct TilePieceChoice
{
    Uint32 pieceId = 0;
    Uint8 rotation = 0;
    bool mirrored = false;
};
