/*
 * Fills a rule table from ini text and computes the transform of a piece's preview effect.
 * ReadIntersectionRules walks the sections as the ini class delivers them, and the section
 * callback passes the entries of a rule section or an ordering section to their own handler, with
 * one reader struct carrying the state between callbacks. A rule section applies its keys one
 * after another and parses its layouts once the last key is done. CopyFrom and the ordering lines
 * look rules up in the table as filled so far, so a rule must be read before anything refers to
 * it.
 */
#include "networks/rules/IntersectionRule.h"

#include "framework/KWLog.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/rules/RuleTextScanner.h"
#include "render/models/cIVYRModelDrawable.h"
#include "util/PXNumbers.h"
#include "util/cPXIniFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

tIntersectionRuleTable gIntersectionRules;

namespace
{

constexpr char kIntersectionRuleOrdering[] = "Ordering";
constexpr char kIntersectionRuleSection[] = "HighwayIntersectionInfo_";
// A cell index is one byte and 0 marks no cell, so the footprint fits 16 x 16 cells less one.
constexpr Sint32 kIntersectionRuleLayoutSide = 16;

// State shared by the ini callbacks, which receive it as a void pointer. ReadIntersectionRules
// fills it by position, so the order of the fields matters. The rule pointer leads into the map:
// adding rules to an unordered_map does not move those already there, but erasing a rule ends the
// pointers to it.
struct IntersectionRuleReader
{
    cPXIniFile& ini;
    tIntersectionRuleTable::tRules& rules;
    IntersectionRule* rule = nullptr;
    std::string section;
    std::vector<std::string> cellLayout;
    std::vector<std::string> consLayout;
    // Id from which the next AddTypes line starts pairing; -1 until an ordering line has set it.
    Sint32 ringStart = -1;
    // The entry being read, for warnings.
    const cPXString* key = nullptr;
    const cPXString* value = nullptr;

    void Warn(const char* reason) const
    {
        KWLogWarning("Warning: ReadIntersectionRules : [%s] %s = %s skipped: %s\n", section.c_str(),
                     key ? key->c_str() : "", value ? value->c_str() : "", reason);
    }
    IntersectionRule* Find(Uint32 id)
    {
        const auto found = rules.find(id);
        return found == rules.end() ? nullptr : &found->second;
    }
};

bool IntersectionRuleKeyIs(const cPXString& key, const char* name)
{
    return VYRNetworkNameEquals(key.view(), name);
}

// Makes the rule a ring of one in both lists, its own previous and next, so that inserting a
// neighbour needs no special case.
void IntersectionRuleResetLinks(IntersectionRule& rule, Uint32 id)
{
    rule.id = id;
    rule.prevRotation = rule.nextRotation = rule.prevType = rule.nextType = id;
}

void IntersectionRuleScanError(const char* message, Uint32, void* context)
{
    static_cast<IntersectionRuleReader*>(context)->Warn(message);
}

// False when the expression fails; the scanner has reported why where the language names it.
bool IntersectionRuleParseCheck(RuleTextScanner& scanner, Uint8& tag, IntersectionCheck& check)
{
    // The form is a one-character tag, a dash, then flags and up to two networks in any order; a
    // network takes a colon, an edge word and perhaps a comma and a mask. From "a - optional" come
    // tag 97, optional 1 and inFootprint 0, with both types left at -1. After a failure check may
    // be half filled, so the caller must drop it.
    if (scanner.NextToken() != RuleTextScanner::kWord)
        return false;
    // Copied, because the scanner moves on to the dash before the word's length is tested.
    const std::string tagWord = scanner.GetWord();
    if (scanner.NextToken() != '-')
        return false;
    if (tagWord.size() != 1)
    {
        scanner.ReportError("Bad map tag");
        return false;
    }
    tag = static_cast<Uint8>(tagWord[0]);
    Uint32 networks = 0;
    for (Sint32 token = scanner.NextToken(); token != RuleTextScanner::kEnd;
         token = scanner.NextToken())
    {
        if (token != RuleTextScanner::kWord)
            return false;
        const std::string& word = scanner.GetWord();
        // A cell whose check clears inFootprint still becomes a tagged cell, but its tag does not
        // bring it into the footprint, the box or the index grid.
        if (word == "check")
            check.inFootprint = 0;
        else if (word == "multiok")
            check.multiOk = 1;
        else if (word == "optional")
        {
            check.optional = 1;
            check.inFootprint = 0;
        }
        else
        {
            if (networks == 2)
            {
                scanner.ReportError("Too many network checks in one rule");
                return false;
            }
            const Uint32 type = VYRNetworkTypeFromName(word);
            if (type == kVYRNetworkTypeNone)
            {
                scanner.ReportError("Expected network name");
                return false;
            }
            if (scanner.NextToken() != ':' || scanner.NextToken() != RuleTextScanner::kInteger)
                return false;
            const Uint32 edges = scanner.GetInteger();
            // Without a mask in the text, every bit of the edge word counts.
            Uint32 mask = 0xFFFFFFFF;
            // One token of lookahead: anything but a comma goes back, the end token included, so
            // that the loop meets it next.
            if (scanner.NextToken() == ',')
            {
                if (scanner.NextToken() != RuleTextScanner::kInteger)
                    return false;
                mask = scanner.GetInteger();
            }
            else
                scanner.PushBack();
            (networks == 0 ? check.typeA : check.typeB) = static_cast<Sint8>(type);
            (networks == 0 ? check.edgesA : check.edgesB) = edges;
            (networks == 0 ? check.maskA : check.maskB) = mask;
            // The first network fills the A fields and the second the B fields, so the count may
            // change only after type, edges and mask are stored.
            ++networks;
        }
    }
    return true;
}

void IntersectionRuleReadCheck(IntersectionRuleReader& reader, const cPXString& value)
{
    RuleTextScanner scanner(value.view());
    // The hook warns with the scanner's own message, so one bad line can produce two warnings: the
    // cause, then the general reason below.
    scanner.SetErrorHook(&IntersectionRuleScanError, &reader);
    Uint8 tag = 0;
    IntersectionCheck check;
    if (!IntersectionRuleParseCheck(scanner, tag, check))
    {
        reader.Warn("not a check");
        return;
    }
    IntersectionRule& rule = *reader.rule;
    // A later check with the same tag replaces the earlier one. Only types from 0 up enter
    // networkMask, since -1 means no test and is no valid shift count.
    rule.checks[tag] = check;
    for (const Sint8 type : {check.typeA, check.typeB})
        if (type >= 0)
            rule.networkMask |= 1u << type;
}

// Splits the value into x, z, rotation, flip and id. The coordinates go through PXAtof, the rest
// through sscanf from the second comma on: "1.5, -2, 3, 1, 0x20" gives rotation 3, flip 1 and
// piece id 32.
void IntersectionRuleReadPiece(IntersectionRuleReader& reader, const cPXString& value)
{
    const char* text = value.c_str();
    const char* firstComma = std::strchr(text, ',');
    const char* secondComma = firstComma ? std::strchr(firstComma + 1, ',') : nullptr;
    int rotation = 0, flip = 0;
    unsigned int id = 0;
    // A missing comma leaves secondComma null, which must be caught before sscanf reads from it.
    // The 0x before the id is required text: without it sscanf stops at two values and the line is
    // refused.
    if (!secondComma || std::sscanf(secondComma, ", %i , %i , 0x%x", &rotation, &flip, &id) != 3)
    {
        reader.Warn("not a piece");
        return;
    }
    IntersectionPiece piece;
    piece.x = static_cast<Float32>(PXAtof(text));
    piece.z = static_cast<Float32>(PXAtof(firstComma + 1));
    piece.rotation = static_cast<Uint8>(rotation);
    piece.flip = static_cast<Uint8>(flip);
    piece.pieceId = id;
    reader.rule->pieces.push_back(piece);
}

// False, with the line warned about, when the value does not hold two integers.
bool IntersectionRuleReadPair(IntersectionRuleReader& reader, const cPXString& value, Sint32& a,
                              Sint32& b)
{
    int first = 0, second = 0;
    // Both numbers go into locals first, so a bad line leaves the caller's fields as they were.
    if (std::sscanf(value.c_str(), " %d , %d", &first, &second) != 2)
    {
        reader.Warn("not two integers");
        return false;
    }
    a = first;
    b = second;
    return true;
}

// Replaces the whole rule with one read earlier, so keys above CopyFrom in the section lose their
// effect on the rule, while keys below it build on the copy. Layout lines wait in the reader and
// are not lost.
void IntersectionRuleCopyFrom(IntersectionRuleReader& reader, const cPXString& value)
{
    const IntersectionRule* from = reader.Find(PXStrToUint32(value.c_str()));
    if (!from)
    {
        reader.Warn("no such rule yet");
        return;
    }
    IntersectionRule& rule = *reader.rule;
    const Uint32 id = rule.id;
    // A full copy is made before the assignment, so even a rule that names itself comes through
    // intact. The copy brings the source's id and links, hence the saved id and the reset that
    // keeps this rule out of the source's rings.
    IntersectionRule copy = *from;
    rule = std::move(copy);
    IntersectionRuleResetLinks(rule, id);
}

// Applies one entry to the current rule. Entries work in text order, so Transpose, Rotate and
// Translate change what the rule holds at that moment, such as pieces and cells from the lines
// above. Layout lines are just collected here and parsed later, out of reach of these transforms.
// A key with no branch is ignored without a warning.
void IntersectionRuleKey(const cPXString& key, const cPXString& value, void* context)
{
    // An empty value drops the entry, so AutoPlace and Transpose need some text after the key
    // although that text is not read: a value of 0 still sets autoPlace to 1.
    if (key.view().empty() || value.view().empty())
        return;
    IntersectionRuleReader& reader = *static_cast<IntersectionRuleReader*>(context);
    reader.key = &key;
    reader.value = &value;
    IntersectionRule& rule = *reader.rule;
    if (IntersectionRuleKeyIs(key, "Piece"))
        IntersectionRuleReadPiece(reader, value);
    else if (IntersectionRuleKeyIs(key, "StepOffsets"))
        IntersectionRuleReadPair(reader, value, rule.stepOffsets[0], rule.stepOffsets[1]);
    else if (IntersectionRuleKeyIs(key, "CellLayout"))
        reader.cellLayout.push_back(value.str());
    else if (IntersectionRuleKeyIs(key, "ConsLayout"))
        reader.consLayout.push_back(value.str());
    else if (IntersectionRuleKeyIs(key, "AutoTileBase"))
        rule.autoTileBase = PXStrToUint32(value.c_str());
    else if (IntersectionRuleKeyIs(key, "AutoPathBase"))
        rule.autoPathBase = PXStrToUint32(value.c_str());
    else if (IntersectionRuleKeyIs(key, "CheckType"))
        IntersectionRuleReadCheck(reader, value);
    else if (IntersectionRuleKeyIs(key, "CopyFrom"))
        IntersectionRuleCopyFrom(reader, value);
    else if (IntersectionRuleKeyIs(key, "Transpose"))
        rule.Transpose();
    else if (IntersectionRuleKeyIs(key, "Rotate"))
        rule.Rotate(PXStrToUint32(value.c_str()));
    else if (IntersectionRuleKeyIs(key, "Translate"))
    {
        int dx = 0, dz = 0;
        if (std::sscanf(value.c_str(), " %d , %d", &dx, &dz) == 2)
            rule.Translate(dx, dz);
        else
            reader.Warn("not two integers");
    }
    else if (IntersectionRuleKeyIs(key, "ReplacementIntersection"))
    {
        // The flag depends on a complete pair, so a malformed line cannot turn a replacement on.
        if (IntersectionRuleReadPair(reader, value, rule.replacementX, rule.replacementZ))
            rule.hasReplacement = 1;
    }
    else if (IntersectionRuleKeyIs(key, "ConvertQueryID"))
        rule.convertQueryText = PXStrToUint32(value.c_str());
    else if (IntersectionRuleKeyIs(key, "PlaceQueryID"))
        rule.placeQueryText = PXStrToUint32(value.c_str());
    else if (IntersectionRuleKeyIs(key, "HandleOffset"))
        IntersectionRuleReadPair(reader, value, rule.handleX, rule.handleZ);
    else if (IntersectionRuleKeyIs(key, "PreviewEffect"))
        rule.previewEffect = value.str();
    else if (IntersectionRuleKeyIs(key, "Costs"))
    {
        // A value that does not start with an integer leaves the cost unchanged, without a
        // warning.
        int cost = 0;
        if (std::sscanf(value.c_str(), " %d ", &cost) == 1)
            rule.cost = cost;
    }
    else if (IntersectionRuleKeyIs(key, "AutoPlace"))
        rule.autoPlace = 1;
    else if (IntersectionRuleKeyIs(key, "OneWayDir"))
        rule.oneWayDirection = static_cast<Uint8>(std::strtol(value.c_str(), nullptr, 10));
    // Both point at the arguments of this call and must not outlive it; while they are null, Warn
    // prints empty strings in their place.
    reader.key = reader.value = nullptr;
}

// Grows the box to take in the cell. Both ends are inclusive, which is why sizes are computed as
// max - min + 1.
void IntersectionRuleWiden(IntersectionRule& rule, Sint32 x, Sint32 z)
{
    rule.minX = std::min(rule.minX, x);
    rule.minZ = std::min(rule.minZ, z);
    rule.maxX = std::max(rule.maxX, x);
    rule.maxZ = std::max(rule.maxZ, z);
}

// False when the footprint does not fit the one-byte cell indexes.
bool IntersectionRuleParseCellLayout(IntersectionRule& rule, const std::vector<std::string>& lines)
{
    // The box starts inside out so that the first footprint cell sets both ends. With no such cell
    // the width comes to -1000 - 1000 + 1 = -1999, which is clamped to 0 below and leaves an empty
    // grid.
    rule.minX = rule.minZ = 1000;
    rule.maxX = rule.maxZ = -1000;
    // The column of '^' and the row of '<' cross at the rule origin; a later mark overrides an
    // earlier one. With '^' in column 3, a '+' in column 5 ends up at x = 2. An axis without a
    // mark keeps -1, which shifts its cells by one.
    Sint32 originX = -1, originZ = -1;
    for (size_t row = 0; row < lines.size(); ++row)
        for (size_t column = 0; column < lines[row].size(); ++column)
        {
            const char c = lines[row][column];
            const Sint32 x = static_cast<Sint32>(column), z = static_cast<Sint32>(row);
            if (c == '+')
            {
                rule.plusCells.push_back({x, z});
                rule.footprint.push_back({x, z});
                IntersectionRuleWiden(rule, x, z);
            }
            else if (c == '<')
                originZ = z;
            else if (c == '^')
                originX = x;
            else if (std::isalnum(static_cast<unsigned char>(c)))
            {
                // A letter or digit without a check counts as blank. Checks written below the
                // layout lines are known here too, because parsing waits for the end of the
                // section.
                const auto check = rule.checks.find(static_cast<Uint8>(c));
                if (check == rule.checks.end())
                    continue;
                rule.taggedCells.push_back({x, z, static_cast<Uint8>(c)});
                if (check->second.inFootprint)
                {
                    rule.footprint.push_back({x, z});
                    IntersectionRuleWiden(rule, x, z);
                }
            }
        }
    // Box and cells shift by the same origin, so the offsets from the box corner computed below do
    // not depend on where the origin lies.
    rule.minX -= originX;
    rule.maxX -= originX;
    rule.minZ -= originZ;
    rule.maxZ -= originZ;
    for (std::vector<IntersectionPoint>* points : {&rule.plusCells, &rule.footprint})
        for (IntersectionPoint& point : *points)
        {
            point.x -= originX;
            point.z -= originZ;
        }
    for (IntersectionCell& cell : rule.taggedCells)
    {
        cell.x -= originX;
        cell.z -= originZ;
    }
    const Sint32 width = rule.maxX - rule.minX + 1;
    const Sint32 height = rule.maxZ - rule.minZ + 1;
    rule.cellIndexWidth = std::max(width, 0);
    rule.cellIndexGrid.assign(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0), 0);
    for (const IntersectionPoint& point : rule.footprint)
    {
        const Sint32 dx = point.x - rule.minX, dz = point.z - rule.minZ;
        // Cells copied from another rule may lie outside this layout's box: no index to give.
        if (dx < 0 || dz < 0 || dx >= width || dz >= height)
            continue;
        // Offsets may run from 0 to 15. The far corner 15, 15 is refused as well: its index would
        // be 15 * 16 + 15 + 1 = 256, which wraps to 0 in a byte and would read as no cell.
        if (dx >= kIntersectionRuleLayoutSide || dz >= kIntersectionRuleLayoutSide ||
            (dx == kIntersectionRuleLayoutSide - 1 && dz == kIntersectionRuleLayoutSide - 1))
            return false;
        // The index counts in rows of 16 whatever the layout's width, while its place in the grid
        // uses the real width. For dx 2, dz 1 in a box 5 wide, index 1 * 16 + 2 + 1 = 19 is stored
        // at position 1 * 5 + 2 = 7.
        const Uint8 index = static_cast<Uint8>(dz * 16 + dx + 1);
        rule.cellIndexGrid[static_cast<size_t>(dz) * width + dx] = index;
        RuleCellInfo& info = rule.cellInfo[index];
        // Here dx takes the higher digit, the reverse of the index: dx 2, dz 1 gives (2 * 16 + 1)
        // * 16 = 528.
        info.cellCode = static_cast<Uint32>((dx * 16 + dz) * 16);
        info.orientation = 0;
        info.plain = 1;
        for (const IntersectionCell& cell : rule.taggedCells)
            if (cell.x == point.x && cell.z == point.z)
                info.plain = 0;
    }
    return true;
}

Uint8 IntersectionRuleConsCode(char c)
{
    // The numbering matters to the geometry code, which swaps 1 with 2 and, in a quarter turn, 3
    // with 4 and 5 with 6 by arithmetic. Renumbering these codes means changing that conversion
    // too.
    switch (c)
    {
        case '-':
            return 1;
        case '|':
            return 2;
        case '/':
            return 3;
        case '\\':
            return 4;
        case 'F':
            return 5;
        case 'R':
            return 6;
        case '#':
            return 7;
        case 'X':
            return 8;
        // Blanks and the two origin marks end up here, so a marked cell holds no construction
        // code.
        default:
            return 0;
    }
}

// Builds a rectangle as wide as the longest line and pads shorter lines with 0: the lines "X-" and
// "#" give width 2 and the bytes 8, 1, 7, 0. The grid is assigned anew, so one that came with
// CopyFrom is replaced rather than extended.
void IntersectionRuleParseConsLayout(IntersectionRule& rule, const std::vector<std::string>& lines)
{
    size_t width = 0;
    for (const std::string& line : lines)
        width = std::max(width, line.size());
    rule.consWidth = static_cast<Sint32>(width);
    rule.consGrid.assign(width * lines.size(), 0);
    // Unlike the cell layout, this grid is not shifted; the origin is kept as a column and a row
    // inside it.
    rule.consOriginX = rule.consOriginZ = -1;
    for (size_t row = 0; row < lines.size(); ++row)
        for (size_t column = 0; column < lines[row].size(); ++column)
        {
            const char c = lines[row][column];
            if (c == '^')
                rule.consOriginX = static_cast<Sint32>(column);
            else if (c == '<')
                rule.consOriginZ = static_cast<Sint32>(row);
            rule.consGrid[row * width + column] = IntersectionRuleConsCode(c);
        }
}

// Links the rule into the ring of one ordering line: first is the line's first found rule and
// prev the one found before this.
void IntersectionRuleLinkRotation(IntersectionRuleReader& reader, IntersectionRule& rule,
                                  Uint32& first, Uint32& prev, bool& found)
{
    // The first rule found becomes a ring of one, and a later one goes in between the last and the
    // first. For rules 1, 2, 3 the forward links end as 1 to 2, 2 to 3 and 3 to 1, with the
    // backward links the other way round.
    if (!found)
    {
        found = true;
        first = prev = rule.id;
    }
    // Neither lookup can fail: first and prev hold the id of this rule or of rules found earlier
    // in the line, and ordering lines erase nothing.
    IntersectionRule* firstRule = reader.Find(first);
    IntersectionRule* prevRule = reader.Find(prev);
    rule.prevRotation = prev;
    rule.nextRotation = first;
    prevRule->nextRotation = rule.id;
    firstRule->prevRotation = rule.id;
    prev = rule.id;
}

// A RotationRing line joins its rules into one rotation ring. An AddTypes line does so with its
// own rules and also inserts them into the type rings of the ring that ringStart names: the first
// found beside its starting rule, the second beside that rule's next rotation, and so on.
void IntersectionRuleOrdering(const cPXString& key, const cPXString& value, void* context)
{
    if (key.view().empty() || value.view().empty())
        return;
    IntersectionRuleReader& reader = *static_cast<IntersectionRuleReader*>(context);
    const bool ring = IntersectionRuleKeyIs(key, "RotationRing");
    if (!ring && !IntersectionRuleKeyIs(key, "AddTypes"))
        return;
    std::vector<Uint32> ids;
    for (std::string_view rest = value.view();;)
    {
        // Ids are read as hexadecimal here. The last one has no comma after it: substr then takes
        // all that remains and the loop ends.
        const size_t comma = rest.find(',');
        ids.push_back(PXHexToUint32(std::string(rest.substr(0, comma)).c_str()));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // Taken before ringStart changes, so that an AddTypes line pairs with the ring of an earlier
    // line while ringStart moves on to its own, ready for the line after it.
    Uint32 cursor = static_cast<Uint32>(reader.ringStart);
    if (ring)
        reader.ringStart = -1;
    Uint32 first = 0, prev = 0;
    bool found = false;
    for (const Uint32 id : ids)
    {
        // A ring keeps its first id, found or not, provided it is not negative as a Sint32.
        // AddTypes overwrites the value until a rule turns up, which leaves the first rule found,
        // or the last id when there is none.
        if (ring ? reader.ringStart < 0 : !found)
            reader.ringStart = static_cast<Sint32>(id);
        IntersectionRule* rule = reader.Find(id);
        if (!rule)
            continue;
        IntersectionRuleLinkRotation(reader, *rule, first, prev, found);
        if (ring)
            continue;
        // Without a partner the rule keeps its place in the rotation ring but joins no type ring.
        IntersectionRule* at = reader.Find(cursor);
        if (!at)
            continue;
        // Inserts the rule right after its partner. The partner's old nextType has to be read
        // before it is pointed at the rule. If the partner was alone, the two end up as each
        // other's previous and next.
        rule->prevType = at->id;
        rule->nextType = at->nextType;
        if (IntersectionRule* after = reader.Find(rule->nextType))
            after->prevType = rule->id;
        at->nextType = rule->id;
        // Steps to the partner's next rotation, wrapping round at the end of that ring. Ids
        // without a rule were skipped without moving the cursor, so the pairing counts rules
        // found, not ids listed.
        cursor = at->nextRotation;
    }
}

void IntersectionRuleSection(const cPXString& name, cPXString&, void* context)
{
    IntersectionRuleReader& reader = *static_cast<IntersectionRuleReader*>(context);
    const std::string_view text = name.view();
    reader.section = name.str();
    if (text.starts_with(kIntersectionRuleOrdering))
    {
        reader.ini.ForEachEntry(name, &IntersectionRuleOrdering, &reader);
        return;
    }
    if (!text.starts_with(kIntersectionRuleSection))
        return;
    const Uint32 id = PXStrToUint32(name.c_str() + std::strlen(kIntersectionRuleSection));
    // A repeated section id continues the rule already there instead of starting an empty one. The
    // map is used directly because the table's operator[] would mark the table as having a
    // reference outside it.
    IntersectionRule& rule = reader.rules[id];
    IntersectionRuleResetLinks(rule, id);
    reader.rule = &rule;
    // The reader serves one section after another; lines left here would enter the next rule's
    // layout.
    reader.cellLayout.clear();
    reader.consLayout.clear();
    reader.ini.ForEachEntry(name, &IntersectionRuleKey, &reader);
    if (!reader.cellLayout.empty() && !IntersectionRuleParseCellLayout(rule, reader.cellLayout))
    {
        KWLogWarning("Warning: ReadIntersectionRules : [%s] skipped: the cell layout does not fit "
                     "16 x 16 cells\n",
                     reader.section.c_str());
        // The pointer is dropped before the erase destroys the rule. From then on CopyFrom and
        // ordering lines treat the id as having no rule.
        reader.rule = nullptr;
        reader.rules.erase(id);
        return;
    }
    if (!reader.consLayout.empty())
        IntersectionRuleParseConsLayout(rule, reader.consLayout);
    reader.rule = nullptr;
}

} // namespace

void ReadIntersectionRules(cPXIniFile& ini, tIntersectionRuleTable& rules)
{
    rules.clear();
    // The reader changes rules in place through references that end with it, so the table is
    // left as settled as the emptied one.
    IntersectionRuleReader reader{ini, rules.mRules, nullptr, {}, {}, {}, -1, nullptr, nullptr};
    ini.ForEachSection(&IntersectionRuleSection, &reader);
    // The index of automatically placed rules holds pointers to rules that are now gone, so it
    // must be built again at the next ask.
    rules.mbAutoPlacedCurrent = false;
}

void PlaceIntersectionPreview(const IntersectionPiece& piece, const Float32 (&position)[3],
                              cVYRModelTransform& out)
{
    // Rotation 1 gives cosine 0 and sine -1, up to rounding, so the matrix rows become 0 0 -1, 0 1
    // 0 and 1 0 0. A flip negates the first column, which turns the last row into -1 0 0.
    const Float32 angle = (piece.rotation & 3) * -1.5707964f;
    const Float32 c = std::cos(angle), s = std::sin(angle);
    const Float32 mirror = piece.flip ? -1.0f : 1.0f;
    const Float32 rotation[3][3] = {{c * mirror, 0, s}, {0, 1, 0}, {-s * mirror, 0, c}};
    // Starting from a fresh transform keeps values of an earlier use out of the result; kind then
    // names the two parts filled in here.
    out = cVYRModelTransform{};
    out.kind = cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;
    std::copy(&rotation[0][0], &rotation[0][0] + 9, &out.rotation[0][0]);
    std::copy(position, position + 3, out.translation);
}
