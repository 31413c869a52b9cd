/*
 * Owns the global rule tables and fills them from four rule texts. EnsureNetworkRulesLoaded guards
 * the load with a flag, LoadNetworkRules empties the tables and reads the texts, and
 * InitNetworkRuleRecords goes through a constant table with one row per network type and calls the
 * part readers for each record. FindTilePiece searches a filled record, while NetworkBridgeSection
 * and NetworkPieceGroup look only at the constant rows and so work before any load.
 */
#include "networks/rules/NetworkTypeRules.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/rules/IntersectionRule.h"
#include "networks/rules/NetworkCrossingTables.h"
#include "networks/rules/NetworkRuleTexts.h"
#include "networks/rules/cVYRTileRuleQuery.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cPXIniFile.h"

NetworkTypeRules gNetworkTypeRules[kVYRNetworkTypeCount];
bool gNetworkRulesLoaded = false;
tTileVerifiers gTileVerifiers;

// Indexed by the type's value, whereas kNetworkTypeRulesRows stands in filling order, so a row's
// position must not be used as an index here.
const Uint32 kNetworkTuningExemplars[kVYRNetworkTypeCount] = {
    0x0781214f, 0x0814e612, 0xa8433f6b, 0x492a03a3, 0x095117db, 0,          0x2b730a17,
    0x0a367ca7, 0xcb79e089, 0xebe08882, 0x8bda0c2b, 0xebe08cda, 0x0be08c87,
};

namespace
{

constexpr Uint32 kNetworkRuleTextType = 0x0a5bcf4b;
constexpr Uint32 kNetworkRuleTextGroup = 0xaa5bcf57;
constexpr cKWPersistResourceKey kNetworkTypeRulesText{0, 0x8a5971c5, 0x8a5993b9};
constexpr Uint32 kNetworkCrossingSolutionsText = 0x10000000;
constexpr Uint32 kNetworkRuleOverridesText = 0x10000001;
constexpr Uint32 kNetworkIntersectionRulesText = 0x10000002;
constexpr Uint32 kNetworkPieceEntryGroup = 0x8974f80f;
// The type's value is added to give the instance of its bridge layout text: type 3 reads 0x1003.
constexpr Uint32 kNetworkBridgeListBase = 0x1000;

// The constants of one network type and the switches that say which parts of its record are read.
// A row names its type itself, so rows can be reordered without changing which record they fill.
struct NetworkTypeRulesRow
{
    Uint32 type;
    Uint32 fittingStyle;
    Uint32 ruleWord2;
    Uint32 pieceGroup;
    Uint32 ruleWord4;
    Uint32 ruleWord5;
    Uint32 ruleWord6;
    Uint32 extentA;
    Uint32 extentB;
    // Empty for PowerLine, which has no tile rules, bridges or tuning.
    Uint32 tileRuleInstances[2];
    // Null switches off more than bridges: InitNetworkRuleRecords tests this pointer before it
    // reads tile rules, bridges, piece entries and tuning, and NetworkPieceGroup answers 0 for
    // such a row.
    const char* bridgeSection;
    Uint32 piecesPerStep;
    bool hasPieceEntries;
};

// In the order the records are filled.
constexpr NetworkTypeRulesRow kNetworkTypeRulesRows[kVYRNetworkTypeCount] = {
    {kVYRNetworkRoad,
     1,
     0xa766c101,
     0x2821ed93,
     0,
     0xe17bb266,
     0x49e13260,
     1,
     1,
     {0x8, 0x7},
     "RoadBridgeExemplars",
     1,
     true},
    {kVYRNetworkOneWayRoad,
     1,
     0x2be08438,
     0xcbe084cb,
     0,
     0xabe091a8,
     0,
     1,
     1,
     {0x12, 0x11},
     "OneWayRoadBridgeExemplars",
     1,
     true},
    {kVYRNetworkDirtRoad,
     1,
     0x4be08afb,
     0x6be08658,
     0,
     0x4be091b2,
     0,
     1,
     1,
     {0x14, 0x13},
     "DirtRoadBridgeExemplars",
     1,
     true},
    {kVYRNetworkRail,
     2,
     0xc8433ecb,
     0xe8347989,
     0,
     0x217bb308,
     0,
     1,
     1,
     {0x6, 0x5},
     "RailBridgeExemplars",
     1,
     true},
    {kVYRNetworkLightRail,
     2,
     0x0b79e2e1,
     0x2b79dffb,
     0,
     0xab79e761,
     0,
     1,
     1,
     {0x10, 0xf},
     "LightRailBridgeExemplars",
     1,
     true},
    {kVYRNetworkMonorail,
     2,
     0xabe08433,
     0xebe084c2,
     0,
     0xebe091b6,
     0,
     1,
     1,
     {0x16, 0x15},
     "MonorailBridgeExemplars",
     1,
     true},
    {kVYRNetworkStreet,
     1,
     0x092a047d,
     0xa92a02ea,
     0,
     0x2a920bf9,
     0,
     1,
     1,
     {0xa, 0x9},
     "StreetBridgeExemplars",
     1,
     true},
    {kVYRNetworkHighway,
     0,
     0x08433f47,
     0xa8434037,
     0,
     0x8bf30a8b,
     0,
     2,
     2,
     {0x2, 0x1},
     "HighwayBridgeExemplars",
     2,
     false},
    {kVYRNetworkGroundHighway,
     0,
     0x6be0843b,
     0xebe084d1,
     0,
     0x6be091b4,
     0,
     2,
     2,
     {0x18, 0x17},
     "GroundHighwayBridgeExemplars",
     2,
     false},
    {kVYRNetworkAvenue,
     0,
     0x0b730a26,
     0xcb730fac,
     0,
     0x6b730b83,
     0,
     2,
     2,
     {0xe, 0xd},
     "AvenueBridgeExemplars",
     2,
     false},
    {kVYRNetworkPipe,
     1,
     0x09511847,
     0xa951171c,
     0xf0,
     0x82c2ff49,
     0,
     1,
     1,
     {0x4, 0x3},
     "PipeBridgeExemplars",
     1,
     false},
    {kVYRNetworkSubway,
     1,
     0x8a15ee13,
     0x8a15f3f2,
     0xf1,
     0xc17bb329,
     0,
     1,
     1,
     {0xc, 0xb},
     "SubwayBridgeExemplars",
     1,
     false},
    {kVYRNetworkPowerLine,
     0,
     0xa88e1592,
     0x088e1962,
     0,
     0xa16f1463,
     0x69e13770,
     1,
     2,
     {},
     nullptr,
     0,
     false},
};

// Clears the flag alone. The tables stay filled until the next load empties them.
void NetworkTypeRulesShutdownCallback(void*)
{
    ResetNetworkRulesLoaded();
}

bool NetworkTypeRulesReadText(Uint32 instance, const std::function<void(cPXIniFile&)>& reader)
{
    return ReadNetworkRuleIni({kNetworkRuleTextType, kNetworkRuleTextGroup, instance}, reader);
}

} // namespace

void EnsureNetworkRulesLoaded()
{
    if (gNetworkRulesLoaded)
        return;
    // Set before the load, so a call made while the rules are being read returns at once. It also
    // stays set when a text is missing, so a failed read is not tried again on each call.
    gNetworkRulesLoaded = true;
    if (cIVYRApp* app = VYRGetCachedApp())
        app->AddShutdownCallback(&NetworkTypeRulesShutdownCallback, nullptr);
    LoadNetworkRules();
}

// The results of the reads are not looked at: a text that is missing leaves its tables empty and
// the other texts are still read.
void LoadNetworkRules()
{
    // A reload starts from empty tables, so that nothing of the previous texts is kept twice or
    // outlives a text that is gone.
    for (NetworkTypeRules& record : gNetworkTypeRules)
        record = NetworkTypeRules();
    gIntersectionSolutions.clear();
    gRuleOverrides.clear();
    gIntersectionRules.clear();
    gTileVerifiers.clear();

    ReadNetworkRuleIni(kNetworkTypeRulesText, [](cPXIniFile& ini) { InitNetworkRuleRecords(ini); });
    NetworkTypeRulesReadText(kNetworkCrossingSolutionsText,
                             [](cPXIniFile& ini)
                             {
                                 ReadIntersectionSolutions(ini);
                                 // Starts at zero, so a type for which no override is read ends
                                 // with an empty mask.
                                 Uint32 masks[kVYRNetworkTypeCount] = {};
                                 ReadAllowedOverrides(ini, masks);
                                 for (Uint32 type = 0; type < kVYRNetworkTypeCount; ++type)
                                     gNetworkTypeRules[type].allowedOverrides = masks[type];
                             });
    NetworkTypeRulesReadText(kNetworkRuleOverridesText,
                             [](cPXIniFile& ini)
                             {
                                 // Emptied once more right before reading, so the table holds only
                                 // what this text gives.
                                 gRuleOverrides.clear();
                                 ReadRuleOverrides(ini, "RuleOverrides");
                             });
    NetworkTypeRulesReadText(kNetworkIntersectionRulesText, [](cPXIniFile& ini)
                             { ReadIntersectionRules(ini, gIntersectionRules); });
}

// Fills the record of every row and then the verifiers. Each list is cleared before it is filled
// again, but gTileVerifiers is not, so a second call without clearing it would add its entries
// twice.
void InitNetworkRuleRecords(cPXIniFile& ini)
{
    for (const NetworkTypeRulesRow& row : kNetworkTypeRulesRows)
    {
        NetworkTypeRules& record = gNetworkTypeRules[row.type];
        ResetNetworkTypeRules(record);
        record.fittingStyle = row.fittingStyle;
        record.ruleWord2 = row.ruleWord2;
        record.pieceGroup = row.pieceGroup;
        record.ruleWord4 = row.ruleWord4;
        record.ruleWord5 = row.ruleWord5;
        record.ruleWord6 = row.ruleWord6;
        record.extentA = row.extentA;
        record.extentB = row.extentB;
        if (row.bridgeSection)
        {
            // The order within a row is the order of the search: Road loads 0x8 before 0x7, so a
            // match in 0x8 wins.
            for (Uint32 instance : row.tileRuleInstances)
                AddTileRuleSet(record, kNetworkRuleTextType, kNetworkRuleTextGroup, instance);
            ReadBridgeExemplarList(record, ini, row.bridgeSection,
                                   kNetworkBridgeListBase + row.type, row.piecesPerStep);
            if (row.hasPieceEntries)
                ReadPieceEntries(record, kNetworkPieceEntryGroup);
            ReadTuning(record, kNetworkTuningExemplars[row.type]);
            // Set from the type itself, as ReadTuning has no property for this flag.
            if (row.type == kVYRNetworkStreet)
                record.tuning.streetFlag = 1;
        }
        // Reached by rows without a bridge section too, so their records count as loaded although
        // they hold only the constants.
        MarkNetworkTypeRulesLoaded(record);
    }
    // Outside the loop because the verifiers are one table for all types.
    ReadTileVerifiers(ini, "TileVerifiers");
}

// Gives null both for a type without bridges and for a value that no row has.
const char* NetworkBridgeSection(Uint32 type)
{
    for (const NetworkTypeRulesRow& row : kNetworkTypeRulesRows)
        if (row.type == type)
            return row.bridgeSection;
    return nullptr;
}

Uint32 NetworkPieceGroup(Uint32 type)
{
    // The row's own pieceGroup is not enough: PowerLine has one but no bridges, so it answers 0.
    for (const NetworkTypeRulesRow& row : kNetworkTypeRulesRows)
        if (row.type == type)
            return row.bridgeSection ? row.pieceGroup : 0;
    return 0;
}

bool ResetNetworkRulesLoaded()
{
    gNetworkRulesLoaded = false;
    return true;
}

// Goes through the type's sets in order and takes the first piece for cell 0 from a matching rule.
// On false, out is left as it was.
bool FindTilePiece(const NetworkTypeRules& rules, cVYRTileRuleQuery& query, TilePieceChoice& out)
{
    for (const auto& set : rules.tileRuleSets)
    {
        const std::vector<TransmogrifyPiece>* pieces = nullptr;
        if (!set->FindRule(query, pieces))
            continue;
        // A rule that matches but places nothing in cell 0 does not end the search; the next set
        // is tried.
        for (const TransmogrifyPiece& piece : *pieces)
            if (piece.cell == 0)
            {
                out.pieceId = piece.pieceId;
                // The low seven bits are the rotation and the top bit the mirroring: 0x83 is
                // rotation 3, mirrored.
                out.rotation = piece.orientation & 0x7F;
                out.mirrored = (piece.orientation & 0x80) != 0;
                return true;
            }
    }
    return false;
}
