#pragma once

#include "util/PXTypes.h"

#include <array>
#include <set>
#include <vector>

class cIKWPropertyHolder;
class cPXIniFile;
class cPXRandom;

// The terrain's constants, shared by every terrain: the tunables text (erosion, hydrology and
// the ground texture tables) and the tuning exemplar (altitude limits, sea level, texturing,
// shore shaping and edge matching). A value missing from both keeps its default.
struct sTRNTerrainTunables
{
    static constexpr Uint32 kTextGroup = 0x8a5971c5;
    static constexpr Uint32 kTextInstance = 0xaa597172;
    static constexpr Uint32 kExemplarGroup = 0x88cd66e9;
    static constexpr Uint32 kExemplarInstance = 1;
    static constexpr Uint32 kTerrainTypes = 1;
    static constexpr Uint32 kTextureBands = 32;
    static constexpr Uint32 kMoistureColumns = 16;
    static constexpr Uint32 kZoomLevels = 5;

    // Tunables text.
    Float32 raiseLowerAmount = 10.5f;
    bool enableSimulation = true;
    Sint32 windIterationsPerClick = 5;
    Sint32 windIterationsPerMonth = 1;
    Float32 talusAngle = 0.79f;
    Float32 erosionFactor = 0.0f;
    Sint32 waterErosionIterationsPerClick = 1;
    Sint32 flowStepsForGlobalWaterErosion = 35;
    Float32 surfaceWaterThreshold = 10.0f;
    Float32 rainFallFactor = 0.01f;
    Float32 waterSourceCapacity = 5.5f;
    Float32 waterSinkCapacity = 5.5f;
    Float32 maxSedimentPerUnitWater = 5.0f;
    Float32 minErosionRate = 0.02f;
    Float32 maxErosionRate = 0.06f;
    Float32 erosionRampBegin = 5.128f;
    Float32 erosionRampEnd = 38.14f;
    Float32 depositRate = 0.2f;
    Float32 sedimentSpreadRateUnderSea = 0.0f;
    Float32 depositRateUnderSea = 0.02f;
    Float32 sedimentInfluenceOnWaterColor = 0.1f;
    Float32 maxSedimentAlpha = 0.5f;
    Uint8 sedimentColour[3] = {118, 113, 104};
    // [terrain type][altitude band][moisture column] -> texture-map index.
    std::array<std::array<std::array<Uint32, kMoistureColumns>, kTextureBands>, kTerrainTypes>
        textureMap{};
    // The texture-map indices in use, per terrain type.
    std::array<std::set<Uint32>, kTerrainTypes> texturesInUse;
    Uint32 highCliffTexture = 0;
    Uint32 lowCliffTexture = 0;
    Uint32 beachTexture = 0;
    // Derived once the text was read.
    Float32 talusHeight = 16.0f;
    Float32 talusHeightDiagonal = 22.624f;

    // Tuning exemplar.
    std::vector<Uint32> noisePeriods;
    std::vector<Float32> sizeValues;
    Float32 maxAltitude = 200.0f;
    Float32 minAltitude = 5.0f;
    Float32 defaultSeaLevel = 0.0f;
    Float32 flatGroundAltitude = 50.0f;
    Float32 heightmapScale = 1.5f;
    Float32 textureBandScale = 0.0f;
    Float32 deepWaterDepth = 15.0f;
    Float32 maxTexturedDepth = 30.0f;
    Float32 cliffSlopeThreshold = 0.3f;
    Uint8 beachWidth = 4;
    Float32 beachHeight = 7.0f;
    Float32 minSeaLevel = -10.1f;
    Float32 maxSeaLevel = 200.1f;
    Float32 seaLevelStep = 20.0f;
    Float32 raiseLowerAllAmount = 20.0f;
    Uint32 plateauMinSize = 401;
    Float32 plateauTolerance = 0.1f;
    Float32 plateauBandLow = 0.1f;
    Float32 plateauBandHigh = 0.6f;
    Uint32 plateauRimWidth = 4;
    Uint32 outcropMinRun = 4;
    Float32 outcropMinRise = 15.0f * 6.0f;
    Float32 outcropMinHeight = 40.1f;
    Float32 outcropMaxHeight = 50.1f;
    Uint32 outcropMaxCount = 70;
    Uint32 groundMarkDuration = 10000000;
    Uint32 groundMarkStep = 10000000 / 20;
    std::vector<Uint32> brushErosionSteps;
    Uint32 windIterationsAfterWaterErosion = 1;
    // (x, y) pairs.
    std::vector<Float32> edgeBlendCurve;
    Uint32 edgeBlendIterations = 5;
    Float32 edgeMatchTolerance = 1.2f;
    // Per zoom level: n x n random values, n = 257 / period + 1; empty for a period of 0.
    std::array<std::vector<Uint16>, kZoomLevels> noiseTables;

    // The text's sections and keys; a missing key leaves its value.
    void ReadText(cPXIniFile& text);
    // The exemplar's properties; the noise tables draw from the generator.
    void ReadExemplar(const cIKWPropertyHolder* properties, cPXRandom& random);
    // The sea level and flat ground of a new terrain are never below the altitude floor.
    void RaiseToFloor();
    // The per-size value of the city size index; 0.0 when the table has none.
    Float32 GetSizeValue(Uint32 sizeIndex) const;
};

// The program-wide tunables: loaded on the first call (the text, then the exemplar, through
// the resource manager) and kept until TRNReleaseTerrainTunables.
const sTRNTerrainTunables& TRNGetTerrainTunables();
void TRNReleaseTerrainTunables();
// The same tunables, loaded as above, for the debugging panels and tests that change them.
sTRNTerrainTunables& TRNEditTerrainTunables();
// The program-wide generator of the terrain's random tables.
cPXRandom& TRNGetTerrainRandom();
