#pragma once

#include "networks/rules/cVYRTransmogrifyRuleSet.h"
#include "util/PXTypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class cIKWPropertyHolder;
class cPXIniFile;

// The rules of every network type: fixed per-type constants, tile rules, bridges, slope and
// tunnel tuning and the types it may replace. The table is filled the first time a placement
// tool starts in a run and read by every tool after it.

// kind: 0 plain, 1 pylon, 2 end.
struct BridgeLayoutPiece
{
    Float32 height = 0;
    Uint32 model = 0;
    Uint8 rotation = 0;
    Float32 extra = 0;
    Uint32 kind = 0;
};

// levels gains one entry for every completed step of pieces.
struct BridgeLayout
{
    std::vector<BridgeLayoutPiece> pieces;
    std::vector<Float32> levels;
};

struct BridgeModel
{
    Uint32 model = 0;
    Uint8 rotation = 0;
};

// One bridge a network type can build, read from its bridge exemplar.
struct BridgeEntry
{
    Uint32 id = 0;
    Uint32 minLength = 0;
    Uint32 maxLength = 100000;
    Uint32 width = 1;
    Uint32 endRuns = 0;
    std::vector<BridgeModel> endPieces;
    std::vector<Float32> endRunValues;
    Uint32 spanModel = 0;
    Uint8 spanRotation = 0;
    Uint32 pylonSpacing = 0;
    Uint32 secondSpacing = 0;
    Float32 spanValue = 0;
    Uint32 pylonRuns = 0;
    std::vector<BridgeModel> pylonPieces;
    std::vector<Float32> pylonRunValues;
    Float32 waterClearance = 0;
    std::vector<Float32> endProfile;
    std::vector<Float32> endProfileTop;
    Float32 landClearance = 0;
    Uint32 lastEndIndex = 0;
    // Four points (x, z), then the same four turned by 90, 180 and 270 degrees.
    std::vector<Float32> footprint;
    std::vector<Float32> pylonFootprint;
    Uint8 usableOnLand = 0;
    Uint8 usableOverWater = 0;
    Float32 spanSag = 0;
    Float32 endSag = 0;
    Float32 cableFactor = 0;
    Uint32 minPylons = 0;
    Uint32 maxPylons = 100;
    Uint32 panelTexture1 = 0;
    Uint32 panelTexture2 = 0;
    Float32 panelTileSize = 0;
    Float32 panelBaseOffset = 0;
    Float32 panelSideOffset = 0;
    Float32 pylonTopOffset = 0;
    Float32 minHeight = 0;
    Float32 maxHeight = 10000.0f;
    Float32 tagOffset = 0;
    Float32 deckOffset = 0;
    Uint8 hasCables = 0;
    Uint32 cableTexture = 0;
    Float32 cableWidth = 0;
    Float32 cableA[6] = {};
    Float32 cableB[6] = {};
    Float32 cableC[6] = {};
    Float32 cableMirror[6] = {};
    Uint32 cableLinesPerSet = 0;
    Uint32 pairFirst = 0;
    Uint32 pairSecond = 0;
    Uint32 fixedCost = 0;
    Uint32 costPerRun = 0;
    std::string name;
    // By length in runs.
    std::map<Uint32, BridgeLayout> layouts;
};

// Pairs of piece corner indexes (0-3 corners, 4 the centre) and the column points, four points
// (x, z) followed by their turns by 90, 180 and 270 degrees.
struct PieceEntry
{
    Uint32 pieceId = 0;
    std::vector<Uint32> outlineCorners;
    std::vector<Float32> columnPoints;
};

// Angles are held in radians.
struct NetworkTuning
{
    Float32 angleA = 0;
    Float32 angleB = 0;
    Float32 angleC = 0;
    Float32 tuningFloat1 = 0;
    Float32 tuningFloat2 = 0;
    Float32 tuningFloat3 = 0;
    Float32 tuningAngle1 = 0;
    Float32 tuningAngle2 = 0;
    Float32 tuningFloat4 = 0;
    Uint8 tuningFlag1 = 0;
    Uint8 streetFlag = 0;
    std::vector<Uint32> tuningList1;
    Float32 tuningFloat5 = 0;
    Float32 tuningFloat6 = 0;
    Float32 tuningFloat7 = 0;
    Float32 tuningFloat8 = 0;
    Uint8 tuningFlag2 = 0;
    Uint32 tuningCount1 = 0;
    Uint32 tuningCount2 = 0;
    Uint32 tuningCount3 = 1000;
    std::vector<Uint32> tunnelPieces;
    std::vector<Uint32> tunnelPieceValues;
    std::vector<Float32> tunnelPieceFloats;
    Float32 tuningFloat9 = 1.5f;
    Float32 tuningFloat10 = 32.0f;
    Uint32 tuningCount4 = 0;
    Uint32 tuningCount5 = 0;
    Uint32 tuningCount6 = 1;
    Uint32 costPerCell = 1;
    Uint32 tuningCount7 = 10;
    Uint32 tuningCount8 = 20;
    Float32 tuningFloat11 = 0.1f;
    Uint32 tuningCount9 = 1;
    std::vector<Uint32> tuningList2;
};

struct NetworkTypeRules
{
    // 1 road-like, 2 rail-like, 0 neither.
    Uint32 fittingStyle = 0;
    Uint32 loaded = 0;
    Uint32 ruleWord2 = 0;
    Uint32 pieceGroup = 0;
    Uint32 ruleWord4 = 0;
    Uint32 ruleWord5 = 0;
    Uint32 ruleWord6 = 0;
    Uint32 extentA = 0;
    Uint32 extentB = 0;
    // Tried in this order by the piece lookup.
    std::vector<std::unique_ptr<cVYRTransmogrifyRuleSet>> tileRuleSets;
    std::vector<BridgeEntry> bridgeEntries;
    std::unordered_map<Uint32, PieceEntry> pieceEntries;
    NetworkTuning tuning;
    Uint32 allowedOverrides = 0;
    Float32 riseLimits[5] = {};
};

// A verifier check: orientation is the rotation, + 0x80 when mirrored; cell a neighbourhood index.
struct TileVerifierPiece
{
    Uint32 pieceId = 0;
    Uint8 orientation = 0;
    Uint8 cell = 0;
};

// By piece id; every line makes its own entry.
using tTileVerifiers = std::multimap<Uint32, std::vector<TileVerifierPiece>>;

// Indexed by network type.
extern NetworkTypeRules gNetworkTypeRules[13];
extern bool gNetworkRulesLoaded;
extern tTileVerifiers gTileVerifiers;
// The tuning exemplar of each type; PowerLine has none (0).
extern const Uint32 kNetworkTuningExemplars[13];

// The first start of a placement tool in a run: loads the rules and has the application's
// shutdown clear the flag, so that the next start reloads them. Does nothing once loaded.
void EnsureNetworkRulesLoaded();
// Reads the four rule texts into the records and the global tables.
void LoadNetworkRules();
void InitNetworkRuleRecords(cPXIniFile& ini);
bool ResetNetworkRulesLoaded();

// The piece the centre cell of the query gets from the type's tile-rule sets: false when no set
// gives one.
bool FindTilePiece(const NetworkTypeRules& rules, cVYRTileRuleQuery& query, TilePieceChoice& out);

// The section of the network rules that lists the type's bridges, and the exemplar group its
// bridges' pieces are read from, as the loader reads them; null and 0 for a type without
// bridges.
const char* NetworkBridgeSection(Uint32 type);
Uint32 NetworkPieceGroup(Uint32 type);
// One bridge exemplar's fields as its list line reads them: false when its counts are more than
// a bridge can hold, or it has no cell across.
bool ReadBridgeEntry(const cIKWPropertyHolder* set, BridgeEntry& entry);

// The readers of the parts of a record.
void ResetNetworkTypeRules(NetworkTypeRules& record);
void AddTileRuleSet(NetworkTypeRules& record, Uint32 type, Uint32 group, Uint32 instance);
void MarkNetworkTypeRulesLoaded(NetworkTypeRules& record);
void ReadBridgeExemplarList(NetworkTypeRules& record, cPXIniFile& ini, const char* section,
                            Uint32 listId, Uint32 piecesPerStep);
// Parses the bridge layout language into the layouts of the entries; false where the text could
// not be used further, keeping what was read.
bool ReadBridgeLayouts(std::vector<BridgeEntry>& entries, std::string_view text,
                       Uint32 piecesPerStep, const char* textName = "text");
void ReadPieceEntries(NetworkTypeRules& record, Uint32 group);
void ReadTuning(NetworkTypeRules& record, Uint32 instance);
void ReadTileVerifiers(cPXIniFile& ini, const char* section);
