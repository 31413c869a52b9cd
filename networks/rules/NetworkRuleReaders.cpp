/*
 * Reads the parts of a network type's rules out of exemplar properties, INI sections and rule
 * texts into a NetworkTypeRules record, and the tile verifiers into the global gTileVerifiers. INI
 * sections are walked by callbacks that get their state through a void pointer; a bad line is
 * warned about and skipped while the rest go on. Bridge entries must be in the record before their
 * layouts are parsed, because the layout parser works on the existing entries. The helpers bring
 * arrays of varying length to the sizes the entries need, mostly by padding with zeros.
 */
#include "framework/KWLog.h"
#include "networks/rules/NetworkRuleTexts.h"
#include "networks/rules/NetworkTypeRules.h"
#include "networks/rules/VYREdgeWords.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXFields.h"
#include "util/PXNumbers.h"
#include "util/cKWRefPtr.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

// This type and group hold the same values as kNetworkRuleTextType and kNetworkRuleTextGroup in
// NetworkTypeRules.cpp, so the two pairs have to change together.
constexpr Uint32 kRuleReadersTextType = 0x0a5bcf4b;
constexpr Uint32 kRuleReadersTextGroup = 0xaa5bcf57;
constexpr Uint32 kRuleReadersTuningGroup = 0x084344e0;
// A bridge list line has three numbers for the exemplar's key and then a name.
constexpr Uint32 kRuleReadersListFields = 4;
constexpr Uint32 kRuleReadersMaxRotations = 255;
// Pi / 180: tuning angles are stored in degrees and held in radians.
constexpr Float32 kRuleReadersDegrees = 0.017453292f;
constexpr Float32 kRuleReadersQuarterTurn = 1.5707964f;
// The tangent of a slope angle times this side is the rise over one cell.
constexpr Float32 kRuleReadersCellSide = 16.0f;
constexpr Float32 kRuleReadersDiagonal = 0.70710677f;
// No bridge is longer than this many runs, nor wider than this many cells.
constexpr Uint32 kRuleReadersLongestBridge = 100000;
// Together with the longest bridge this bounds the piece arrays: at most 100000 * 16 = 1600000
// entries each.
constexpr Uint32 kRuleReadersWidestBridge = 16;

// Gives a null pointer when there is no resource manager, and the result of the lookup itself is
// not passed on, so a caller has to test the pointer before using it.
cKWRefPtr<cIKWExemplar> RuleReadersExemplar(const cKWPersistResourceKey& key)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (resources)
        resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    return exemplar;
}

// The general template has no body, so only the Uint32 and Float32 forms below can be used.
template <typename tValue>
std::vector<tValue> RuleReadersArray(const cIKWPropertyHolder* set, Uint32 id);

template <>
std::vector<Uint32> RuleReadersArray(const cIKWPropertyHolder* set, Uint32 id)
{
    // The getter's result is dropped, so a caller sees the values but not whether the property was
    // there. Code that needs to know calls the getter itself, as ReadTuning does for the tunnel
    // lists.
    std::vector<Uint32> values;
    GetPropertyUint32Array(set, id, values);
    return values;
}

template <>
std::vector<Float32> RuleReadersArray(const cIKWPropertyHolder* set, Uint32 id)
{
    std::vector<Float32> values;
    GetPropertyFloat32Array(set, id, values);
    return values;
}

// The first four points (x, z) turned by 90, 180 and 270 degrees, appended; points the array
// does not hold read as 0.
void RuleReadersAppendTurns(std::vector<Float32>& points)
{
    if (points.size() < 8)
        points.resize(8, 0.0f);
    const std::vector<Float32> first(points.begin(), points.begin() + 8);
    for (Uint32 k = 1; k < 4; ++k)
    {
        const Float32 angle = k * kRuleReadersQuarterTurn;
        const Float32 c = std::cos(angle), s = std::sin(angle);
        for (Uint32 p = 0; p < 4; ++p)
        {
            const Float32 x = first[2 * p], z = first[2 * p + 1];
            // A quarter turn has c = 0 and s = 1 up to rounding, which takes (x, z) to (-z, x):
            // the point (3, 1) becomes (-1, 3), then (-3, -1), then (1, -3).
            points.push_back(x * c - z * s);
            points.push_back(x * s + z * c);
        }
    }
}

// Models and rotations of count entries from two arrays, as many as there is room for.
void RuleReadersModels(const cIKWPropertyHolder* set, Uint32 modelsId, Uint32 rotationsId,
                       size_t count, std::vector<BridgeModel>& out)
{
    // The size is fixed before anything is read, so out ends with exactly count entries. A short
    // array leaves model 0 or rotation 0 in the rest, and surplus values are ignored.
    out.assign(count, BridgeModel());
    const std::vector<Uint32> models = RuleReadersArray<Uint32>(set, modelsId);
    for (size_t i = 0; i < std::min(models.size(), count); ++i)
        out[i].model = models[i];
    std::vector<Uint8> rotations;
    GetPropertyUint8Array(set, rotationsId, rotations);
    // Rotations past the first 255 are not taken: with 300 pieces, those at index 255 to 299 keep
    // rotation 0, while their models are still read.
    const size_t taken = std::min<size_t>(rotations.size(), kRuleReadersMaxRotations);
    for (size_t i = 0; i < std::min(taken, count); ++i)
        out[i].rotation = rotations[i];
}

// Leaves exactly count values in out: missing ones are 0 and surplus ones are dropped, so callers
// can index by run without checking the property's length.
void RuleReadersFloats(const cIKWPropertyHolder* set, Uint32 id, size_t count,
                       std::vector<Float32>& out)
{
    out.assign(count, 0.0f);
    const std::vector<Float32> values = RuleReadersArray<Float32>(set, id);
    std::copy_n(values.begin(), std::min(values.size(), count), out.begin());
}

// Writes only when the property could be read, so out otherwise keeps the default it came with.
void RuleReadersFlag(const cIKWPropertyHolder* set, Uint32 id, Uint8& out)
{
    bool value = false;
    if (GetPropertyBool(set, id, value))
        out = value ? 1 : 0;
}

// The first two values of a Uint32 array, where it has them.
void RuleReadersPair(const cIKWPropertyHolder* set, Uint32 id, Uint32& first, Uint32& second)
{
    // A one-value array sets first and leaves second as it was.
    const std::vector<Uint32> values = RuleReadersArray<Uint32>(set, id);
    if (values.size() > 0)
        first = values[0];
    if (values.size() > 1)
        second = values[1];
}

// Six values of a Float32 array; false when the property is absent.
bool RuleReadersSix(const cIKWPropertyHolder* set, Uint32 id, Float32 (&out)[6])
{
    std::vector<Float32> values;
    if (!GetPropertyFloat32Array(set, id, values))
        return false;
    // A short array is filled up with 0 and still counts as present; values after the sixth are
    // ignored.
    for (size_t i = 0; i < 6; ++i)
        out[i] = i < values.size() ? values[i] : 0.0f;
    return true;
}

// Cables need all six properties. The chain stops at the first one that is missing, when earlier
// fields may already be filled, so hasCables and not the single fields tells whether the cable
// data is complete.
void RuleReadersCables(const cIKWPropertyHolder* set, BridgeEntry& entry)
{
    if (!GetPropertyUint32(set, 0x482cb46b, entry.cableTexture) ||
        !GetPropertyFloat32(set, 0x482cb46c, entry.cableWidth) ||
        !RuleReadersSix(set, 0x482cb469, entry.cableA) ||
        !RuleReadersSix(set, 0x482cb46a, entry.cableB) ||
        !RuleReadersSix(set, 0x482cb46d, entry.cableC))
        return;
    // Handles the six values as two triples and negates the first of each: {5, 1, 2, 6, 3, 4} is
    // mirrored to {-5, 1, 2, -6, 3, 4}.
    const Float32 sign[6] = {-1, 1, 1, -1, 1, 1};
    for (size_t i = 0; i < 6; ++i)
        entry.cableMirror[i] = sign[i] * entry.cableC[i];
    if (GetPropertyUint32(set, 0x482cb46e, entry.cableLinesPerSet))
        entry.hasCables = 1;
}

// Builds running heights along the bridge end from a pair (a, b) for each run. Without end runs or
// without the property both profiles stay as they were, which ReadBridgeEntry takes as a land
// clearance of 0 when they are empty.
void RuleReadersEndProfile(const cIKWPropertyHolder* set, BridgeEntry& entry)
{
    std::vector<Float32> pairs;
    if (entry.endRuns == 0 || !GetPropertyFloat32Array(set, 0x482cb44b, pairs))
        return;
    // Brings the list to one pair per run, so the loop can index it freely; a missing value reads
    // as 0.
    pairs.resize(2 * static_cast<size_t>(entry.endRuns), 0.0f);
    // One element more than there are runs: the last stays 0 and is the base the sums start from.
    entry.endProfile.assign(entry.endRuns + 1, 0.0f);
    entry.endProfileTop.assign(entry.endRuns, 0.0f);
    // Goes from the last run to the first because each entry builds on the one after it. With two
    // runs and pairs (1, 3), (0, 2), run 1 gives profile 2 and top 2, then run 0 gives profile (3
    // - 1) + 2 = 4 and top 2 + 3 = 5.
    for (Uint32 i = entry.endRuns; i-- > 0;)
    {
        const Float32 a = pairs[2 * i], b = pairs[2 * i + 1];
        entry.endProfile[i] = (b - a) + entry.endProfile[i + 1];
        entry.endProfileTop[i] = entry.endProfile[i + 1] + b;
    }
}

} // namespace

bool ReadBridgeEntry(const cIKWPropertyHolder* set, BridgeEntry& entry)
{
    // These three counts size every array read further down, so they are read and checked before
    // anything is allocated. When the check fails the entry is already partly filled, and the
    // caller has to drop it.
    GetPropertyUint32(set, 0x482cb442, entry.endRuns);
    GetPropertyUint32(set, 0x482cb45f, entry.width);
    GetPropertyUint32(set, 0x482cb448, entry.pylonRuns);
    // A bridge without a cell across has no pieces to lay out.
    if (entry.endRuns > kRuleReadersLongestBridge || entry.pylonRuns > kRuleReadersLongestBridge ||
        entry.width > kRuleReadersWidestBridge || entry.width == 0)
        return false;
    // The default length is both ends and two runs between them, so 3 end runs give 8. It is set
    // ahead of the read so that the property can replace it.
    entry.minLength = 2 * entry.endRuns + 2;
    GetPropertyUint32(set, 0x482cb458, entry.minLength);
    GetPropertyUint32(set, 0x482cb467, entry.maxLength);
    // One model for each cell of each run: 3 end runs on a bridge 2 cells wide take 6 entries.
    RuleReadersModels(set, 0x482cb443, 0x482cb444, size_t(entry.endRuns) * entry.width,
                      entry.endPieces);
    RuleReadersFloats(set, 0x482cb44d, entry.endRuns, entry.endRunValues);
    GetPropertyUint32(set, 0x482cb445, entry.spanModel);
    GetPropertyUint8(set, 0x482cb446, entry.spanRotation);
    GetPropertyUint32(set, 0x482cb447, entry.pylonSpacing);
    // The second spacing follows the first unless its own property says otherwise, so pylonSpacing
    // has to be read before this.
    entry.secondSpacing = entry.pylonSpacing;
    GetPropertyUint32(set, 0x482cb459, entry.secondSpacing);
    GetPropertyFloat32(set, 0x482cd465, entry.spanValue);
    RuleReadersModels(set, 0x482cb449, 0x482cb44a, size_t(entry.pylonRuns) * entry.width,
                      entry.pylonPieces);
    RuleReadersFloats(set, 0x482cb44c, entry.pylonRuns, entry.pylonRunValues);
    GetPropertyFloat32(set, 0x482cb441, entry.waterClearance);
    RuleReadersEndProfile(set, entry);
    // The first profile element is the sum of b - a over all end runs, 4 in the example of
    // RuleReadersEndProfile.
    entry.landClearance = entry.endProfile.empty() ? 0.0f : entry.endProfile[0];
    // Finds the highest index from 1 up whose value is not negative: {5, -1, 3, -1} gives 2. Index
    // 0 is not tested, as lastEndIndex starts at 0 anyway. Values the property lacked were padded
    // with 0 and so count as not negative.
    for (size_t i = entry.endRunValues.size(); i-- > 1;)
        if (entry.endRunValues[i] >= 0)
        {
            entry.lastEndIndex = static_cast<Uint32>(i);
            break;
        }
    const bool hasFootprint = GetPropertyFloat32Array(set, 0x482cb44e, entry.footprint);
    const bool hasPylonFootprint = GetPropertyFloat32Array(set, 0x482cb45e, entry.pylonFootprint);
    // The copy has to be made before the turns are appended to the footprint; otherwise the pylon
    // footprint would get turns on top of turns.
    if (!hasPylonFootprint)
        entry.pylonFootprint = entry.footprint;
    if (hasFootprint)
        RuleReadersAppendTurns(entry.footprint);
    // The pylon footprint needs turns whether it was read or copied. With neither property present
    // no turns are added to either list, so a bridge without footprints is not given points at 0.
    if (hasFootprint || hasPylonFootprint)
        RuleReadersAppendTurns(entry.pylonFootprint);
    RuleReadersFlag(set, 0x482cb44f, entry.usableOnLand);
    RuleReadersFlag(set, 0x482cb450, entry.usableOverWater);
    GetPropertyFloat32(set, 0x482cb455, entry.spanSag);
    GetPropertyFloat32(set, 0x482cb456, entry.endSag);
    GetPropertyFloat32(set, 0x482cb457, entry.cableFactor);
    GetPropertyUint32(set, 0x482cb45a, entry.minPylons);
    GetPropertyUint32(set, 0x482cb45b, entry.maxPylons);
    GetPropertyUint32(set, 0x482cb45c, entry.panelTexture1);
    GetPropertyUint32(set, 0x482cb45d, entry.panelTexture2);
    GetPropertyFloat32(set, 0x482cb471, entry.panelTileSize);
    GetPropertyFloat32(set, 0x482cd460, entry.panelBaseOffset);
    GetPropertyFloat32(set, 0x482cd461, entry.panelSideOffset);
    GetPropertyFloat32(set, 0x482cd462, entry.pylonTopOffset);
    GetPropertyFloat32(set, 0x482cd463, entry.minHeight);
    GetPropertyFloat32(set, 0x482cd464, entry.maxHeight);
    GetPropertyFloat32(set, 0x482cb468, entry.tagOffset);
    GetPropertyFloat32(set, 0x482cb472, entry.deckOffset);
    RuleReadersCables(set, entry);
    RuleReadersPair(set, 0x482cb46f, entry.pairFirst, entry.pairSecond);
    // The first value is the fixed cost and the second the cost per run; a missing one keeps its
    // default of 0.
    RuleReadersPair(set, 0x482cb470, entry.fixedCost, entry.costPerRun);
    // Two numbers select a localized text. If there are fewer, or the text does not load, the name
    // the caller put into the entry stays.
    const std::vector<Uint32> nameText = RuleReadersArray<Uint32>(set, 0x482cd466);
    cPXString localized;
    if (nameText.size() >= 2 && VYRLoadLocalizedText(localized, nameText[0], nameText[1]))
        entry.name = localized.str();
    return true;
}

namespace
{

// State handed through the void pointer of ForEachEntry. It refers to the record and does not own
// it, so both must outlive the walk over the section.
struct RuleReadersList
{
    NetworkTypeRules& record;
    const char* section;
    Uint32 entry;
};

void RuleReadersWarn(const char* reader, const char* section, Uint32 entry, const cPXString& key,
                     const cPXString& value, const char* reason)
{
    KWLogWarning("Warning: %s : [%s] entry %u skipped (%s = %s): %s\n", reader, section, entry,
                 key.c_str(), value.c_str(), reason);
}

// The key is the bridge id and the value holds type, group, instance and name. Each failed step
// warns and returns, which drops this one bridge and lets the following lines be read.
void RuleReadersBridgeLine(const cPXString& key, const cPXString& value, void* context)
{
    RuleReadersList& list = *static_cast<RuleReadersList*>(context);
    // Counted before the check for empty text, so the number in a warning includes the entries
    // that were passed over silently.
    ++list.entry;
    if (key.view().empty() || value.view().empty())
        return;
    const auto warn = [&](const char* reason)
    { RuleReadersWarn("ReadBridgeExemplarList", list.section, list.entry, key, value, reason); };
    cPXString fields[kRuleReadersListFields];
    Uint32 count = kRuleReadersListFields;
    if (!PXSplitQuotedFields(value.c_str(), value.Strlen(), ',', fields, count) ||
        count != kRuleReadersListFields)
        return warn("not four fields");
    const cKWPersistResourceKey exemplarKey(PXStrToUint32(fields[0].c_str()),
                                            PXStrToUint32(fields[1].c_str()),
                                            PXStrToUint32(fields[2].c_str()));
    const cKWRefPtr<cIKWExemplar> exemplar = RuleReadersExemplar(exemplarKey);
    if (!exemplar)
        return warn("no such exemplar");
    // Built apart from the record and moved in only after ReadBridgeEntry accepts it, so a
    // rejected exemplar leaves no half-filled bridge in the list.
    BridgeEntry entry;
    entry.id = PXStrToUint32(key.c_str());
    // Set before ReadBridgeEntry runs, because that call may replace it with a localized name.
    entry.name = fields[3].str();
    if (!ReadBridgeEntry(exemplar->GetPropertySet(), entry))
        return warn("more runs or cells than a bridge holds, or none across");
    list.record.bridgeEntries.push_back(std::move(entry));
}

// The key is a piece id in hexadecimal and the value a run of checks with four fields each: cell,
// piece id in hexadecimal, rotation, mirror flag. The value 0,5000,3,1 gives one check for piece
// 0x5000 in cell 0 with orientation 3 + 0x80 = 0x83.
void RuleReadersVerifierLine(const cPXString& key, const cPXString& value, void* context)
{
    Uint32& entry = *static_cast<Uint32*>(context);
    ++entry;
    if (key.view().empty() || value.view().empty())
        return;
    // A multimap takes the new entry even when the key is there already, so a repeated key does
    // not add to an earlier line's checks. The entry is made before the value is parsed, so a line
    // whose checks are all skipped leaves an empty list behind.
    std::vector<TileVerifierPiece>& checks =
        gTileVerifiers.emplace(PXHexToUint32(key.c_str()), std::vector<TileVerifierPiece>())
            ->second;
    std::vector<std::string> fields;
    // Splits at every comma and keeps empty fields, so that positions within a group of four stay
    // right. A comma at the end adds one empty field, which then starts an incomplete check.
    for (std::string_view rest = value.view();;)
    {
        const size_t comma = rest.find(',');
        fields.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    for (size_t i = 0; i < fields.size(); i += 4)
    {
        // Only the last group can be short. The checks before it are kept: seven fields give one
        // check and one warning.
        if (i + 4 > fields.size())
        {
            RuleReadersWarn("ReadTileVerifiers", "TileVerifiers", entry, key, value,
                            "a check without its four fields");
            break;
        }
        // Text that is not a number reads as 0, so an empty field means cell 0. The value stays a
        // signed long until the range test, so that a negative cell is caught before it is
        // narrowed to a byte.
        const long cell = std::strtol(fields[i].c_str(), nullptr, 10);
        if (cell < 0 || cell >= static_cast<long>(kVYRNeighbourhoodCells))
        {
            RuleReadersWarn("ReadTileVerifiers", "TileVerifiers", entry, key, value,
                            "a check's cell outside the neighbourhood");
            // Drops this check alone; the next group of four is still read.
            continue;
        }
        // The orientation is a byte: a rotation out of all range wraps into it instead of
        // overflowing the sum.
        const unsigned long rotation =
            static_cast<unsigned long>(std::strtol(fields[i + 2].c_str(), nullptr, 10));
        const bool mirrored = std::strtol(fields[i + 3].c_str(), nullptr, 10) != 0;
        checks.push_back({PXHexToUint32(fields[i + 1].c_str()),
                          static_cast<Uint8>(rotation + (mirrored ? 0x80u : 0u)),
                          static_cast<Uint8>(cell)});
    }
}

} // namespace

// Empties only the three lists that the readers append to, so that filling a record again does not
// double them. Constants, tuning, rise limits and the loaded mark keep their values.
void ResetNetworkTypeRules(NetworkTypeRules& record)
{
    record.tileRuleSets.clear();
    record.bridgeEntries.clear();
    record.pieceEntries.clear();
}

// Sets are appended in the order of the calls, and FindTilePiece tries them in that order, so the
// caller decides which set wins.
void AddTileRuleSet(NetworkTypeRules& record, Uint32 type, Uint32 group, Uint32 instance)
{
    auto set = std::make_unique<cVYRTransmogrifyRuleSet>();
    set->Load({type, group, instance});
    record.tileRuleSets.push_back(std::move(set));
}

void MarkNetworkTypeRulesLoaded(NetworkTypeRules& record)
{
    record.loaded = 1;
}

// The section is read first and creates the entries; the layout text is then applied to them.
void ReadBridgeExemplarList(NetworkTypeRules& record, cPXIniFile& ini, const char* section,
                            Uint32 listId, Uint32 piecesPerStep)
{
    RuleReadersList list{record, section, 0};
    ini.ForEachEntry(section, &RuleReadersBridgeLine, &list);
    const cKWPersistResourceKey key(kRuleReadersTextType, kRuleReadersTextGroup, listId);
    std::string text;
    // Without a layout text the bridges stay in the record, just without layouts from here.
    if (ReadNetworkRuleText(key, text))
        ReadBridgeLayouts(record.bridgeEntries, text, piecesPerStep,
                          NetworkRuleTextName(key).c_str());
}

// Walks the keys of all exemplars and loads those of the given group. The result goes into this
// record alone, so each network type that calls this gets its own set of entries.
void ReadPieceEntries(NetworkTypeRules& record, Uint32 group)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType))
        return;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        if (!key || key->group != group)
            continue;
        const cKWRefPtr<cIKWExemplar> exemplar = RuleReadersExemplar(*key);
        if (!exemplar)
            continue;
        const cIKWPropertyHolder* set = exemplar->GetPropertySet();
        PieceEntry entry;
        GetPropertyUint32(set, 0xe974eaa1, entry.pieceId);
        entry.outlineCorners = RuleReadersArray<Uint32>(set, 0xe974eaa2);
        entry.columnPoints = RuleReadersArray<Float32>(set, 0xe974eaa3);
        // Cuts a long list to four points as well as padding a short one, so the turned points
        // begin at index 8 and the result always has 32 values.
        entry.columnPoints.resize(8, 0.0f);
        RuleReadersAppendTurns(entry.columnPoints);
        // Copied out before the entry is handed over, so the key does not depend on a moved
        // object. When two exemplars give the same id, emplace keeps the first and ignores the
        // later one.
        const Uint32 id = entry.pieceId;
        record.pieceEntries.emplace(id, std::move(entry));
    }
}

// Overwrites the tuning field by field and then derives the rise limits from it. Without the
// exemplar it returns at once, and both keep what the record held before.
void ReadTuning(NetworkTypeRules& record, Uint32 instance)
{
    const cKWRefPtr<cIKWExemplar> exemplar =
        RuleReadersExemplar({kKWExemplarType, kRuleReadersTuningGroup, instance});
    if (!exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    NetworkTuning& tuning = record.tuning;
    // Converts only a value that was really read: a field left alone is already in radians and
    // must not be scaled again. A property of 45 is stored as about 0.785.
    const auto angle = [set](Uint32 id, Float32& out)
    {
        if (GetPropertyFloat32(set, id, out))
            out *= kRuleReadersDegrees;
    };
    angle(0x879d12e7, tuning.angleA);
    angle(0x279d1707, tuning.angleB);
    angle(0x07b36c71, tuning.angleC);
    GetPropertyFloat32(set, 0xc7b36ca4, tuning.tuningFloat1);
    GetPropertyFloat32(set, 0xc7b36ca5, tuning.tuningFloat2);
    GetPropertyFloat32(set, 0xc804dd86, tuning.tuningFloat3);
    angle(0xc804dd87, tuning.tuningAngle1);
    angle(0xc804dd88, tuning.tuningAngle2);
    GetPropertyFloat32(set, 0xc804dd89, tuning.tuningFloat4);
    RuleReadersFlag(set, 0xc804dd90, tuning.tuningFlag1);
    GetPropertyUint32Array(set, 0xc804dd92, tuning.tuningList1);
    GetPropertyFloat32(set, 0xc804dd93, tuning.tuningFloat5);
    GetPropertyFloat32(set, 0xc804dd94, tuning.tuningFloat6);
    GetPropertyFloat32(set, 0xc804dd95, tuning.tuningFloat7);
    GetPropertyFloat32(set, 0xc804dd96, tuning.tuningFloat8);
    RuleReadersFlag(set, 0xc804dd97, tuning.tuningFlag2);
    GetPropertyUint32(set, 0xc804dd98, tuning.tuningCount1);
    GetPropertyUint32(set, 0xc804dd99, tuning.tuningCount2);
    GetPropertyUint32(set, 0xc804dd9b, tuning.tuningCount3);
    tuning.tunnelPieces = RuleReadersArray<Uint32>(set, 0xe974eaa4);
    // The three tunnel lists run in parallel by piece. If a companion list is absent it gets one
    // default for each piece, 0 here and 10.0 below, so tunnelPieces must be read first. A list
    // that is present keeps its own length.
    if (!GetPropertyUint32Array(set, 0xe974eaa5, tuning.tunnelPieceValues))
        tuning.tunnelPieceValues.assign(tuning.tunnelPieces.size(), 0);
    if (!GetPropertyFloat32Array(set, 0xe974eaa6, tuning.tunnelPieceFloats))
        tuning.tunnelPieceFloats.assign(tuning.tunnelPieces.size(), 10.0f);
    GetPropertyFloat32(set, 0x4a270db0, tuning.tuningFloat9);
    GetPropertyFloat32(set, 0x4a270e94, tuning.tuningFloat10);
    GetPropertyUint32(set, 0x4a271248, tuning.tuningCount4);
    GetPropertyUint32(set, 0x4a27124f, tuning.tuningCount5);
    GetPropertyUint32(set, 0x4a275748, tuning.tuningCount6);
    GetPropertyUint32(set, 0x4a2d49b9, tuning.costPerCell);
    GetPropertyUint32(set, 0x8a2d49ea, tuning.tuningCount7);
    GetPropertyUint32(set, 0x8a2d49f0, tuning.tuningCount8);
    GetPropertyFloat32(set, 0x6a2d49f4, tuning.tuningFloat11);
    GetPropertyUint32(set, 0xea86e3b5, tuning.tuningCount9);
    tuning.tuningList2 = RuleReadersArray<Uint32>(set, 0xe974eaa7);
    // Derived here, after all three angles have been read and converted. An angle of 45 degrees
    // gives a straight limit of 16 and a diagonal one of about 11.3.
    const Float32 straightA = std::tan(tuning.angleA) * kRuleReadersCellSide;
    const Float32 straightC = std::tan(tuning.angleC) * kRuleReadersCellSide;
    record.riseLimits[0] = straightA;
    record.riseLimits[1] = straightA * kRuleReadersDiagonal;
    record.riseLimits[2] = straightC;
    record.riseLimits[3] = straightC * kRuleReadersDiagonal;
    // The limit from angleB has no diagonal counterpart.
    record.riseLimits[4] = std::tan(tuning.angleB) * kRuleReadersCellSide;
}

// Adds to gTileVerifiers without emptying it; LoadNetworkRules clears the table beforehand. The
// counter serves only to number the entries in warnings.
void ReadTileVerifiers(cPXIniFile& ini, const char* section)
{
    Uint32 entry = 0;
    ini.ForEachEntry(section, &RuleReadersVerifierLine, &entry);
}
