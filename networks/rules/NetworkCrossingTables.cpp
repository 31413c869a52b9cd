/*
 * Fills the crossing tables from INI sections and answers lookups in them. Each Read function
 * hands ForEachEntry a callback and a CrossingTablesEntries as context, which carries the section
 * name, a running entry number and the table to fill. A callback parses one line and either stores
 * it or logs a warning and skips it, so one bad line does not stop the rest.
 * FindIntersectionSolution then searches by type pair first and by edge words second.
 */
#include "networks/rules/NetworkCrossingTables.h"

#include "framework/KWLog.h"
#include "networks/VYRNetworkTypes.h"
#include "util/PXFields.h"
#include "util/PXNumbers.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <cstdio>
#include <string>

tIntersectionSolutions gIntersectionSolutions;
tRuleOverrides gRuleOverrides;

namespace
{

constexpr Uint32 kCrossingSolutionFields = 5;
constexpr int kCrossingOverrideItems = 6;

// Passed as the void pointer context of the callbacks, which cast table back to the type their
// Read function put in. The section pointer is borrowed and must outlive the ForEachEntry call.
struct CrossingTablesEntries
{
    const char* section;
    Uint32 entry;
    void* table;
};

void CrossingTablesWarn(const CrossingTablesEntries& load, const cPXString& key,
                        const cPXString& value)
{
    KWLogWarning("Warning: NetworkCrossingTables : [%s] entry %u skipped: %s = %s\n", load.section,
                 load.entry, key.c_str(), value.c_str());
}

// Counts the entry; false for one the INI reader drops, with an empty key or value.
bool CrossingTablesNextEntry(CrossingTablesEntries& load, const cPXString& key,
                             const cPXString& value)
{
    // Dropped entries are counted too, so the number in a warning is the position among all
    // entries the callback was given.
    ++load.entry;
    return !key.view().empty() && !value.view().empty();
}

void CrossingTablesSolution(const cPXString& key, const cPXString& value, void* context)
{
    CrossingTablesEntries& load = *static_cast<CrossingTablesEntries*>(context);
    if (!CrossingTablesNextEntry(load, key, value))
        return;
    cPXString fields[kCrossingSolutionFields];
    // Goes in as the capacity of fields and is then compared as the number of fields found.
    Uint32 count = kCrossingSolutionFields;
    // Lines with more fields than five are skipped with the short ones.
    if (!PXSplitQuotedFields(value.c_str(), value.Strlen(), ',', fields, count) ||
        count != kCrossingSolutionFields)
    {
        CrossingTablesWarn(load, key, value);
        return;
    }
    Uint32 numbers[kCrossingSolutionFields];
    for (Uint32 i = 0; i < kCrossingSolutionFields; ++i)
        numbers[i] = PXStrToUint32(fields[i].c_str());
    // The first two fields are the edge words that form the key; a later line with the same two
    // overwrites the earlier one. The entry's own INI key serves only the warning.
    IntersectionSolution& solution =
        (*static_cast<tIntersectionSolutionMap*>(load.table))[{numbers[0], numbers[1]}];
    solution.pieceId = numbers[2];
    // Rotation 3 with a nonzero fifth field gives 0x83, with a zero one 0x03.
    solution.orientation = static_cast<Uint8>(numbers[3] | (numbers[4] != 0 ? 0x80 : 0));
}

// Returns a string of its own because callers need a terminated c_str(), which a view into the
// middle of a line can't give. Text of blanks only gives an empty string.
std::string CrossingTablesTrimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

void CrossingTablesAllowed(const cPXString& key, const cPXString& value, void* context)
{
    CrossingTablesEntries& load = *static_cast<CrossingTablesEntries*>(context);
    if (!CrossingTablesNextEntry(load, key, value))
        return;
    const std::string_view text = value.view();
    const size_t comma = text.find(',');
    const Sint32 a =
        comma == std::string_view::npos
            ? -1
            : NetworkTypeFromName(CrossingTablesTrimmed(text.substr(0, comma)).c_str());
    // Stays -1 when the comma or the first name is bad, so testing b alone covers every failure.
    const Sint32 b =
        a < 0 ? -1 : NetworkTypeFromName(CrossingTablesTrimmed(text.substr(comma + 1)).c_str());
    if (b < 0)
    {
        CrossingTablesWarn(load, key, value);
        return;
    }
    Uint32* masks = static_cast<Uint32*>(load.table);
    // Recorded both ways, so the order of names in a line doesn't matter: types 0 and 3 set bit 3
    // in masks[0] and bit 0 in masks[3].
    masks[a] |= 1u << b;
    masks[b] |= 1u << a;
}

// False when the text does not hold the six numbers of one side.
bool CrossingTablesOverrideSide(const cPXString& text, RuleOverridePair& out)
{
    int pieceA = 0, rotationA = 0, mirrorA = 0, pieceB = 0, rotationB = 0, mirrorB = 0;
    // %i also reads hexadecimal and octal, so 0x10 is 16 and 010 is 8, while the mirror flags
    // under %d are decimal. Text after the sixth number is ignored, and out stays untouched unless
    // all six were read.
    if (std::sscanf(text.c_str(), " %i , %i , %d , %i , %i , %d", &pieceA, &rotationA, &mirrorA,
                    &pieceB, &rotationB, &mirrorB) != kCrossingOverrideItems)
        return false;
    out.pieceA = static_cast<Uint32>(pieceA);
    out.orientationA = static_cast<Uint32>(rotationA) | (mirrorA != 0 ? 0x80 : 0);
    out.pieceB = static_cast<Uint32>(pieceB);
    out.orientationB = static_cast<Uint32>(rotationB) | (mirrorB != 0 ? 0x80 : 0);
    return true;
}

void CrossingTablesOverride(const cPXString& key, const cPXString& value, void* context)
{
    CrossingTablesEntries& load = *static_cast<CrossingTablesEntries*>(context);
    if (!CrossingTablesNextEntry(load, key, value))
        return;
    // The INI key holds the pair to match and the value the pair that replaces it, both in the
    // same six-number form.
    RuleOverride entry;
    if (!CrossingTablesOverrideSide(key, entry.match) ||
        !CrossingTablesOverrideSide(value, entry.replacement))
    {
        CrossingTablesWarn(load, key, value);
        return;
    }
    gRuleOverrides.emplace(entry.match.pieceA, entry);
}

} // namespace

void ReadIntersectionSolutions(cPXIniFile& ini)
{
    // Reading again replaces the solutions, whereas ReadRuleOverrides adds to what is there.
    gIntersectionSolutions.clear();
    for (Uint32 a = 0; a + 1 < kVYRNetworkTypeCount; ++a)
        for (Uint32 b = a + 1; b < kVYRNetworkTypeCount; ++b)
        {
            // The subscript creates the pair's map even if its section is absent. References into
            // a std::map stay valid as further pairs are added.
            tIntersectionSolutionMap& solutions = gIntersectionSolutions[{a, b}];
            const std::string section = std::string(kVYRNetworkTypeNames[a]) +
                                        kVYRNetworkTypeNames[b] + "IntersectionSolutions";
            CrossingTablesEntries load{section.c_str(), 0, &solutions};
            ini.ForEachEntry(section, &CrossingTablesSolution, &load);
        }
}

void ReadAllowedOverrides(cPXIniFile& ini, Uint32 (&masks)[13])
{
    CrossingTablesEntries load{"AllowedOverrides", 0, masks};
    ini.ForEachEntry(load.section, &CrossingTablesAllowed, &load);
}

void ReadRuleOverrides(cPXIniFile& ini, const char* section)
{
    // No table is passed, as CrossingTablesOverride writes straight to gRuleOverrides.
    CrossingTablesEntries load{section, 0, nullptr};
    ini.ForEachEntry(section, &CrossingTablesOverride, &load);
}

Sint32 NetworkTypeFromName(const char* name)
{
    // Null is looked up as an empty name, and the unsigned "none" value becomes -1 so that callers
    // can test for a negative result.
    const Uint32 type = VYRNetworkTypeFromName(name ? name : "");
    return type == kVYRNetworkTypeNone ? -1 : static_cast<Sint32>(type);
}

const IntersectionSolution* FindIntersectionSolution(Uint32 typeA, Uint32 typeB, Uint32 edgesA,
                                                     Uint32 edgesB)
{
    // Only pairs with typeA < typeB are stored, so swapped or equal types find nothing. A returned
    // pointer leads into the table and is invalid once ReadIntersectionSolutions clears it.
    const auto pair = gIntersectionSolutions.find({typeA, typeB});
    if (pair == gIntersectionSolutions.end())
        return nullptr;
    const auto found = pair->second.find({edgesA, edgesB});
    return found == pair->second.end() ? nullptr : &found->second;
}
