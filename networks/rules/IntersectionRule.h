#pragma once

#include "networks/VYRNetworkTypes.h"
#include "util/PXTypes.h"

#include <string>
#include <unordered_map>
#include <vector>

class cPXIniFile;
class cVYRNetworkPlacementTool;
struct VYRNetworkCellRecord;

// A ready-made multi-cell intersection: the cells it covers, the networks that must lie in and
// around them, the pieces it places and its links to the same intersection turned or built for
// another network type. Plain records, copied by value.

// Rotation in quarter turns; x and z relative to the rule origin, in cells.
struct cVYRModelTransform;

struct IntersectionPiece
{
    Uint32 pieceId = 0;
    Uint8 rotation = 0;
    Uint8 flip = 0;
    Float32 x = 0;
    Float32 z = 0;
};

struct IntersectionPoint
{
    Sint32 x = 0;
    Sint32 z = 0;
    bool operator==(const IntersectionPoint&) const = default;
};

// tag is the character that names the cell's check.
struct IntersectionCell
{
    Sint32 x = 0;
    Sint32 z = 0;
    Uint8 tag = 0;
    bool operator==(const IntersectionCell&) const = default;
};

// Up to two network tests on one cell; a type of -1 tests nothing.
struct IntersectionCheck
{
    Sint8 typeA = -1;
    Sint8 typeB = -1;
    Uint32 edgesA = 0;
    Uint32 maskA = 0xFFFFFFFF;
    Uint32 edgesB = 0;
    Uint32 maskB = 0xFFFFFFFF;
    Uint8 multiOk = 0;
    Uint8 inFootprint = 1;
    Uint8 optional = 0;
};

// cellCode = (dx x 16 + dz) x 16 from the bounding box corner; orientation bits 0-1 quarter
// turns, bit 7 mirrored; plain is 1 for a cell without a check tag.
struct RuleCellInfo
{
    Uint32 cellCode = 0;
    Uint8 orientation = 0;
    Uint8 plain = 0;
};

struct IntersectionRule
{
    Uint32 id = 0;
    std::vector<IntersectionPiece> pieces;
    Sint32 stepOffsets[2] = {0, 0};
    Sint32 minX = 0;
    Sint32 minZ = 0;
    Sint32 maxX = 0;
    Sint32 maxZ = 0;
    std::vector<IntersectionPoint> plusCells;
    Sint32 replacementX = 0;
    Sint32 replacementZ = 0;
    Uint8 hasReplacement = 0;
    std::vector<IntersectionPoint> footprint;
    std::vector<IntersectionCell> taggedCells;
    std::unordered_map<Uint8, IntersectionCheck> checks;
    Uint32 convertQueryText = 0;
    Uint32 placeQueryText = 0;
    std::string previewEffect;
    Sint32 handleX = 0;
    Sint32 handleZ = 0;
    // Construction codes row after row; -1 for an origin the layout does not mark.
    std::vector<Uint8> consGrid;
    Sint32 consWidth = 0;
    Sint32 consOriginX = 0;
    Sint32 consOriginZ = 0;
    Sint32 cost = 0;
    // The one-byte index of every footprint cell over the bounding box; 0 marks no cell.
    std::vector<Uint8> cellIndexGrid;
    Sint32 cellIndexWidth = 0;
    Uint32 autoTileBase = 0;
    Uint32 autoPathBase = 0;
    std::unordered_map<Uint8, RuleCellInfo> cellInfo;
    Uint32 networkMask = 0;
    // Direction code 0-7, two steps a quarter turn.
    Uint8 oneWayDirection = 0;
    Uint8 autoPlace = 0;
    Uint32 prevRotation = 0;
    Uint32 nextRotation = 0;
    Uint32 prevType = 0;
    Uint32 nextType = 0;

    // Geometry: moves every offset; turns by quarter turns; mirrors across the diagonal x = z.
    void Translate(Sint32 dx, Sint32 dz);
    void Transpose();
    void Rotate(Uint32 quarterTurns);
    // True when the rule's box at the cell lies inside a city of width x height cells.
    bool IsInsideCity(Sint32 x, Sint32 z, Uint32 width, Uint32 height) const;
    // The type of the origin cell's check; Highway when no tagged cell lies at the origin.
    Sint32 GetOriginNetworkType() const;
    // The cell map entry of the footprint cell at the offset; null without one.
    const RuleCellInfo* FindLayoutCell(Sint32 dx, Sint32 dz) const;
    // Adds an extra cell to the tool for every check the planned cells do not meet; always true.
    bool ApplyChecksToCells(Sint32 x, Sint32 z, cVYRNetworkPlacementTool& tool) const;
};

// The answers of TestIntersectionRule.
enum : Uint32
{
    kIntersectionRuleFits = 0,
    kIntersectionRuleBlocked = 1,
    kIntersectionRuleMismatch = 2,
};

// Whether the rule can be built with its origin at the cell, against the tool's records and
// the city. A caller that has read the tool's record of the origin cell hands it in as origin.
Uint32 TestIntersectionRule(const IntersectionRule& rule, Sint32 x, Sint32 z,
                            cVYRNetworkPlacementTool& tool,
                            const VYRNetworkCellRecord* origin = nullptr);

// The first check that the rule asks of its origin cell and cannot skip; null when none.
const IntersectionCheck* FindOriginCheck(const IntersectionRule& rule);

// The network tests of a check (its types, their edge words, other networks), made once and then
// asked of many cells: a cell that fails them fails TestIntersectionRule at the check's cell.
struct IntersectionNetworkTest
{
    // Without a check every cell passes.
    IntersectionNetworkTest() = default;
    explicit IntersectionNetworkTest(const IntersectionCheck& check);
    bool Admits(Uint32 typeMask, const Uint32* edgeWords) const
    {
        if ((typeMask & types) != types || (typeMask & others))
            return false;
        for (Uint32 i = 0; i < count; ++i)
            if ((edgeWords[type[i]] ^ edges[i]) & mask[i])
                return false;
        return true;
    }

    // The tested types, each of which the cell must carry, and the types it must not carry.
    Uint32 types = 0;
    Uint32 others = 0;
    Uint32 count = 0;
    Uint32 type[2] = {};
    Uint32 edges[2] = {};
    Uint32 mask[2] = {};
};

// Two bits per side, both set where the side's connection type (bits 0-1) is not 0.
Uint8 GetSidePairMask(Uint32 edgeWord);
// The one-way byte that a direction code 0-7 stands for.
Uint8 GetOneWayPattern(Uint32 direction);

// Side codes 1 and 3 swap and the sides mirror across the diagonal.
Uint32 TransposeRuleEdgeWord(Uint32 word);
// A rule's preview effect at the world point, turned like the piece: a quarter turn of -pi/2 about
// the vertical axis for each step, the first horizontal axis negated when the piece is flipped.
void PlaceIntersectionPreview(const IntersectionPiece& piece, const Float32 (&position)[3],
                              cVYRModelTransform& out);
void RotatePoints(std::vector<IntersectionPoint>& points, Uint32 quarterTurns);
void RotatePoints(std::vector<IntersectionCell>& points, Uint32 quarterTurns);
// Row after row grids; convert swaps the construction codes that a transform turns.
void TransposeByteGrid(std::vector<Uint8>& grid, Sint32& width, Sint32& originX, Sint32& originZ,
                       bool convert);
// Turn flags: bit 0 a quarter turn, bit 1 a half turn (applied first).
void RotateByteGrid(std::vector<Uint8>& grid, Sint32& width, Sint32& originX, Sint32& originZ,
                    Uint32 turnFlags, bool convert);

// The automatically placed rules of a table in its order, with the network tests of their origin
// cell, which most cells fail. The first edge word test of every rule is also kept in flat arrays
// grouped by its type, so that a cell scans only the words of its own types.
class IntersectionAutoRuleIndex
{
public:
    struct Candidate
    {
        Uint32 id;
        const IntersectionRule* rule;
        Uint32 networkMask;
        IntersectionNetworkTest origin;
    };

    void Build(const std::unordered_map<Uint32, IntersectionRule>& rules);
    // The rules that may fit at a cell of these types and edge words, in table order.
    void Collect(Uint32 typeMask, const Uint32* edgeWords, std::vector<Uint32>& out) const;
    const Candidate& operator[](Uint32 i) const { return mCandidates[i]; }
    // Different for every build of every index, so that what a caller collected from one build
    // can be kept until the next.
    Uint64 GetBuild() const { return mBuild; }

private:
    // One group a network type, and the last for the rules that test no edge word there.
    static constexpr Uint32 kGroups = kVYRNetworkTypeCount + 1;
    static Uint32 GroupOf(const Candidate& candidate)
    {
        return candidate.origin.count ? candidate.origin.type[0] : kVYRNetworkTypeCount;
    }

    std::vector<Candidate> mCandidates;
    Uint32 mStarts[kGroups + 1] = {};
    std::vector<Uint32> mWords, mMasks, mPositions;
    Uint64 mBuild = 0;
};

// The rules by id, read as a map. Every change goes through a method, so that the index of the
// automatically placed rules, which searches along every drag ask for, is made again only after a
// change. A reference from operator[] can change its rule at any later time, so once one is handed
// out the index is made at every ask, until the table is emptied or read from a text again.
class tIntersectionRuleTable
{
public:
    using tRules = std::unordered_map<Uint32, IntersectionRule>;
    using const_iterator = tRules::const_iterator;

    tIntersectionRuleTable() = default;
    // A copy of the index would point into the other table's rules.
    tIntersectionRuleTable(const tIntersectionRuleTable&) = delete;
    tIntersectionRuleTable& operator=(const tIntersectionRuleTable&) = delete;
    // The rules move with their references; the other table is left empty.
    tIntersectionRuleTable(tIntersectionRuleTable&& other) noexcept;

    const_iterator begin() const { return mRules.begin(); }
    const_iterator end() const { return mRules.end(); }
    const_iterator find(Uint32 id) const { return mRules.find(id); }
    size_t count(Uint32 id) const { return mRules.count(id); }
    size_t size() const { return mRules.size(); }
    bool empty() const { return mRules.empty(); }
    const IntersectionRule& at(Uint32 id) const { return mRules.at(id); }
    // The rule of the id, or an empty rule when the table has none; adds nothing.
    const IntersectionRule& Get(Uint32 id) const;
    // Kept from ask to ask while the table is unchanged (the table is not shared between
    // threads); what it answers must not be used past a change.
    const IntersectionAutoRuleIndex& GetAutoPlacedRules() const;

    // The rule of the id, made empty when the table has none; the reference may change it at any
    // later time.
    IntersectionRule& operator[](Uint32 id)
    {
        mbAutoPlacedCurrent = false;
        mbSettled = false;
        return mRules[id];
    }
    // Adds the rule, or replaces the one of its id, handing out no reference to it.
    void Put(Uint32 id, const IntersectionRule& rule);
    size_t erase(Uint32 id);
    void clear();

private:
    friend void ReadIntersectionRules(cPXIniFile& ini, tIntersectionRuleTable& rules);

    tRules mRules;
    mutable IntersectionAutoRuleIndex mAutoPlaced;
    mutable bool mbAutoPlacedCurrent = false;
    // No reference to a rule is held outside the table.
    bool mbSettled = true;
};

// Every intersection rule of the run, by rule id.
extern tIntersectionRuleTable gIntersectionRules;

// Empties the table, then reads every rule section and the ordering section of the text; what it
// cannot use is skipped with a warning.
void ReadIntersectionRules(cPXIniFile& ini, tIntersectionRuleTable& rules);
