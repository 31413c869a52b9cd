/*
 * Loads tile rules from text and finds the one that fits a cell's surroundings. Loading reads each
 * rule as a centre word followed by checks and pieces in any order, and stores it under the centre
 * word; for one kind of header the rules are then replaced by their rotated and mirrored variants.
 * A lookup therefore only tries the rules stored under the query's centre word, without turning
 * anything. The first rule whose checks and pieces all pass supplies the pieces.
 */
#include "networks/rules/cVYRTransmogrifyRuleSet.h"

#include "framework/KWLog.h"
#include "networks/rules/NetworkRuleTexts.h"
#include "networks/rules/RuleTokenReader.h"
#include "networks/rules/VYREdgeWords.h"
#include "networks/rules/cVYRTileRuleQuery.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/PXNumbers.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

// Written side codes run to 317: sub-code 31 and connection 7 fill the byte.
constexpr unsigned long kTransmogrifyMaxSideCode = 317;

unsigned long TransmogrifyDecimal(const std::string& token)
{
    // Text that is not a number gives 0. Base 10 keeps a leading zero from meaning octal.
    return std::strtoul(token.c_str(), nullptr, 10);
}

// The reader over one text, with what a dropped rule is reported by.
struct TransmogrifyReadState
{
    RuleTokenReader& reader;
    const std::string& name;
    std::string token;
    // The first reason the rule in hand cannot be used, and its line.
    const char* dropReason = nullptr;
    Uint32 dropLine = 0;

    bool Next() { return reader.GetToken(token); }
    void Drop(const char* reason)
    {
        // Reading goes on after a drop so that the following tokens keep their places; only the
        // first reason is kept.
        if (!dropReason)
        {
            dropReason = reason;
            dropLine = reader.GetLine();
        }
    }
    // False at the end of the text.
    bool NextSideCode(Uint8& out)
    {
        if (!Next())
            return false;
        const unsigned long value = TransmogrifyDecimal(token);
        // Larger codes, or units above 7, would spill into the next side or the sub-code.
        if (value > kTransmogrifyMaxSideCode || value % 10 > 7)
            Drop("side code out of range");
        // The last digit goes to bits 0-2 and the number before it to bits 3-7: 12 becomes 10 and
        // 317 becomes 255.
        out = static_cast<Uint8>((value / 10) * 8 | (value % 10));
        return true;
    }
    bool NextCell(Uint8& out)
    {
        if (!Next())
            return false;
        const unsigned long cell = TransmogrifyDecimal(token);
        if (cell >= kVYRNeighbourhoodCells)
            Drop("cell outside the neighbourhood");
        out = static_cast<Uint8>(cell);
        return true;
    }
};

bool TransmogrifyReadCheck(TransmogrifyReadState& state, TransmogrifyRule& rule)
{
    TransmogrifyCheck check;
    if (!state.NextCell(check.cell))
        return false;
    for (Uint32 side = 0; side < 4; ++side)
    {
        if (!state.Next())
            return false;
        // A ? leaves the side's mask clear, so the side matches whatever lies there, while a
        // written 0 must match exactly. The codes 0,?,2,? give value 0x00020000 and mask
        // 0x00FF00FF.
        if (state.token == "?")
            continue;
        state.reader.PushBack(state.token);
        Uint8 code = 0;
        if (!state.NextSideCode(code))
            return false;
        check.value |= static_cast<Uint32>(code) << (8 * side);
        check.mask |= 0xFFu << (8 * side);
    }
    rule.checks.push_back(check);
    return true;
}

bool TransmogrifyReadPiece(TransmogrifyReadState& state, TransmogrifyRule& rule)
{
    TransmogrifyPiece piece;
    if (!state.NextCell(piece.cell) || !state.Next())
        return false;
    piece.pieceId = PXStrToUint32(state.token.c_str());
    if (!state.Next())
        return false;
    const unsigned long rotation = TransmogrifyDecimal(state.token);
    if (!state.Next())
        return false;
    const bool mirrored = TransmogrifyDecimal(state.token) != 0;
    // The rotation is cut to 7 bits so that it cannot set the mirror flag; rotation 1 with
    // mirroring gives 0x81.
    piece.orientation = static_cast<Uint8>((rotation & 0x7F) | (mirrored ? 0x80 : 0));
    rule.pieces.push_back(piece);
    return true;
}

void TransmogrifyKeep(TransmogrifyReadState& state, TransmogrifyRule& rule,
                      cVYRTransmogrifyRuleSet::tRules& rules)
{
    if (state.dropReason)
    {
        KWLogWarning("Warning: cVYRTransmogrifyRuleSet::Load : %s line %u: rule dropped, %s\n",
                     state.name.c_str(), state.dropLine, state.dropReason);
        return;
    }
    const Uint32 key = rule.centre;
    rules.emplace(key, std::move(rule));
}

// False when the loading ends.
bool TransmogrifyReadRule(TransmogrifyReadState& state, cVYRTransmogrifyRuleSet::tRules& rules)
{
    state.dropReason = nullptr;
    if (!state.Next())
        return false;
    TransmogrifyRule rule;
    if (state.token == "noflip" || state.token == "notrans")
    {
        // The mask has one bit per transform of _Expand: 0x0F allows the four unmirrored turns,
        // 0x01 the rule as written alone.
        rule.transformMask = state.token == "noflip" ? 0x0F : 0x01;
        if (!state.Next())
            return false;
    }
    // A rule's centre entry must begin with 1. Anything else ends the loading, and the rules kept
    // before it stay.
    if (TransmogrifyDecimal(state.token) != 1)
        return false;
    for (Uint32 side = 0; side < 4; ++side)
    {
        Uint8 code = 0;
        if (!state.NextSideCode(code))
            return false;
        rule.centre |= static_cast<Uint32>(code) << (8 * side);
    }
    for (;;)
    {
        if (!state.Next())
        {
            if (!rule.pieces.empty())
                TransmogrifyKeep(state, rule, rules);
            return false;
        }
        // The digit test comes first because the number conversion would also accept leading
        // blanks or a sign.
        const unsigned long kind =
            state.token[0] >= '0' && state.token[0] <= '9' ? TransmogrifyDecimal(state.token) : 0;
        if (kind != 2 && kind != 3)
        {
            // This token already belongs to the next rule, so it is given back.
            state.reader.PushBack(state.token);
            TransmogrifyKeep(state, rule, rules);
            return true;
        }
        if (!(kind == 2 ? TransmogrifyReadCheck(state, rule) : TransmogrifyReadPiece(state, rule)))
            return false;
    }
}

} // namespace

bool cVYRTransmogrifyRuleSet::Load(const cKWPersistResourceKey& key, Uint32)
{
    mRules.clear();
    std::string text;
    if (!ReadNetworkRuleText(key, text))
        return false;
    return _Load(text, NetworkRuleTextName(key));
}

bool cVYRTransmogrifyRuleSet::LoadText(std::string_view text)
{
    mRules.clear();
    return _Load(text, "text");
}

bool cVYRTransmogrifyRuleSet::_Load(std::string_view text, const std::string& name)
{
    RuleTokenReader reader(text);
    TransmogrifyReadState state{reader, name, {}, nullptr, 0};
    // The header is tested before any rule is read, so a refusal leaves the set empty.
    if (!state.Next() || state.token[0] != '#')
        return false;
    const bool expand = state.token == "#Transmogrify";
    // The false that ends this loop is not a failure: the rules read so far are still expanded and
    // used.
    while (TransmogrifyReadRule(state, mRules))
    {
    }
    if (expand)
        _Expand();
    return true;
}

void cVYRTransmogrifyRuleSet::_Expand()
{
    tRules expanded;
    for (const auto& [key, rule] : mRules)
    {
        std::vector<TransmogrifyRule> kept;
        // Bits 0-1 of t count the quarter turns and bit 2 asks for mirroring first: t = 5 is the
        // mirrored rule turned once.
        for (Uint32 t = 0; t < 8; ++t)
        {
            if (!(rule.transformMask & (1u << t)))
                continue;
            TransmogrifyRule variant = rule;
            if (t & 4)
                MirrorRule(rule, variant);
            RotateRule(variant, t & 3, variant);
            // A symmetric rule meets itself again: with centre 0x02020202 and no checks every
            // variant looks the same, and only the one with the lowest t, with its pieces, is
            // kept.
            if (std::any_of(kept.begin(), kept.end(),
                            [&variant](const TransmogrifyRule& earlier)
                            { return SameRuleShape(earlier, variant); }))
                continue;
            variant.transformMask = 1;
            kept.push_back(std::move(variant));
        }
        for (TransmogrifyRule& variant : kept)
        {
            const Uint32 centre = variant.centre;
            expanded.emplace(centre, std::move(variant));
        }
    }
    mRules.swap(expanded);
}

// On success out points into a stored rule, so it is valid only until the next load; without a
// match it is null.
bool cVYRTransmogrifyRuleSet::FindRule(cVYRTileRuleQuery& query,
                                       const std::vector<TransmogrifyPiece>*& out) const
{
    // The rules of a key follow its first one, so one search finds them all.
    for (auto it = mRules.lower_bound(query.centreWord);
         it != mRules.end() && it->first == query.centreWord; ++it)
        if (RuleMatches(it->second, query, out))
            return true;
    out = nullptr;
    return false;
}

// rule and out may be the same object, as in _Expand, since each value is computed from itself
// after the copy.
void RotateRule(const TransmogrifyRule& rule, Uint32 quarterTurns, TransmogrifyRule& out)
{
    const Uint32 q = quarterTurns & 3;
    out = rule;
    out.centre = RotateEdgeWord(rule.centre, q);
    for (TransmogrifyCheck& check : out.checks)
    {
        check.cell = static_cast<Uint8>(RotateNeighbourIndex(check.cell, q));
        check.value = RotateEdgeWord(check.value, q);
        check.mask = RotateEdgeWord(check.mask, q);
    }
    for (TransmogrifyPiece& piece : out.pieces)
    {
        piece.cell = static_cast<Uint8>(RotateNeighbourIndex(piece.cell, q));
        const Uint32 rotation = piece.orientation & 3;
        // Mirrored pieces turn the other way: one turn takes 0x81 to 0x80 but 1 to 2. The added 4
        // keeps the difference from going below zero.
        if (piece.orientation & 0x80)
            piece.orientation = static_cast<Uint8>(0x80 | ((rotation + 4 - q) & 3));
        else
            piece.orientation = static_cast<Uint8>((rotation + q) & 3);
    }
}

void MirrorRule(const TransmogrifyRule& rule, TransmogrifyRule& out)
{
    out = rule;
    out.centre = MirrorEdgeWord(rule.centre);
    for (TransmogrifyCheck& check : out.checks)
    {
        check.cell = static_cast<Uint8>(MirrorNeighbourIndex(check.cell));
        check.value = MirrorEdgeWord(check.value);
        // Mask bytes are 0x00 or 0xFF as loaded, which mirroring leaves unchanged, so only the two
        // x sides change places.
        check.mask = MirrorEdgeWord(check.mask);
    }
    for (TransmogrifyPiece& piece : out.pieces)
    {
        piece.cell = static_cast<Uint8>(MirrorNeighbourIndex(piece.cell));
        piece.orientation ^= 0x80;
    }
}

bool SameRuleShape(const TransmogrifyRule& a, const TransmogrifyRule& b)
{
    if (a.centre != b.centre)
        return false;
    const auto covers = [](const TransmogrifyRule& from, const TransmogrifyRule& in)
    {
        return std::all_of(from.checks.begin(), from.checks.end(),
                           [&in](const TransmogrifyCheck& check)
                           {
                               return std::any_of(in.checks.begin(), in.checks.end(),
                                                  [&check](const TransmogrifyCheck& other) {
                                                      return other.cell == check.cell &&
                                                             other.value == check.value;
                                                  });
                           });
    };
    // Both directions are needed, or a rule with fewer checks would equal one that has more. The
    // order of the checks does not matter.
    return covers(a, b) && covers(b, a);
}

bool RuleMatches(const TransmogrifyRule& rule, cVYRTileRuleQuery& query,
                 const std::vector<TransmogrifyPiece>*& out)
{
    // XOR leaves the differing bits and the mask drops those of open sides: value 0x02 with mask
    // 0xFF accepts the word 0x0302, as side 1 is open.
    for (const TransmogrifyCheck& check : rule.checks)
        if ((check.value ^ query.CachedEdgeWord(check.cell)) & check.mask)
            return false;
    for (const TransmogrifyPiece& piece : rule.pieces)
        if (!query.CanPlacePieceAt(piece.cell))
            return false;
    out = &rule.pieces;
    return true;
}
