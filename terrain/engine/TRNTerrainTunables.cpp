/*
 * Loads one program-wide set of terrain constants on first use and hands out the same object until
 * it is released. The ini text is read first, then the exemplar, and last the sea level and flat
 * ground are raised to the altitude floor. A key that the ini text lacks leaves what the struct
 * already held, so the defaults act as the fallback. A shutdown hook added at load time frees the
 * set, and a later request loads it again. The noise tables draw from a separate static generator
 * that outlives a release.
 */
#include "terrain/engine/TRNTerrainTunables.h"

#include "framework/cKWFrameWork.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/KWResourceText.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXNumbers.h"
#include "util/cIPXFile.h"
#include "util/cPXIniFile.h"
#include "util/cPXRandom.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{

constexpr Float32 kDegreesToRadians = 0.017453292f;
constexpr const char* kClimateName = "Tropical";

// The degrees as the height difference over one cell.
Float32 _RampHeight(Float32 degrees)
{
    // A cell is 16 units wide, so 45 degrees gives a height of about 16.
    return std::tan(degrees * kDegreesToRadians) * 16.0f;
}

// Binds the ini text to one section for a run of typed reads. The readers parse into a local
// first, so a key that is not found leaves the field as it was. The text is held by reference and
// must outlive the reader.
struct sTextReader
{
    cPXIniFile& text;
    cPXString section;

    void Int(const char* key, Sint32& value)
    {
        Sint32 read = 0;
        if (text.GetValueInt(section, cPXString(key), read))
            value = read;
    }
    void Float(const char* key, Float32& value)
    {
        Float32 read = 0;
        if (text.GetValueFloat(section, cPXString(key), read))
            value = read;
    }
    void Bool(const char* key, bool& value)
    {
        Sint32 read = 0;
        if (text.GetValueInt(section, cPXString(key), read))
            value = read != 0;
    }
    void Byte(const char* key, Uint8& value)
    {
        Sint32 read = 0;
        // Clamped before the cast, which would otherwise wrap: 300 becomes 255 rather than 44, and
        // -5 becomes 0.
        if (text.GetValueInt(section, cPXString(key), read))
            value = static_cast<Uint8>(read < 0 ? 0 : read > 255 ? 255 : read);
    }
    void Index(const char* key, Uint32& value, std::set<Uint32>& inUse)
    {
        Sint32 read = 0;
        if (!text.GetValueInt(section, cPXString(key), read))
            return;
        value = static_cast<Uint32>(read);
        inUse.insert(value);
    }
};

struct sTextureRows
{
    sTRNTerrainTunables* tunables;
};

// One row of the texture map: the key is the band, the value up to sixteen indices. A band
// outside the table or values past its sixteenth column are not written.
void _ReadTextureRow(const cPXString& key, const cPXString& value, void* context)
{
    auto& tunables = *static_cast<sTextureRows*>(context)->tunables;
    const char* text = key.c_str();
    char* end = nullptr;
    const long band = std::strtol(text, &end, 10);
    // strtol leaves end at the start when the key has no leading number. The range is tested
    // before the band is used as an unsigned index.
    if (end == text || band < 0 || band >= static_cast<long>(sTRNTerrainTunables::kTextureBands))
        return;
    auto& row = tunables.textureMap[0][static_cast<Uint32>(band)];
    // Cleared first, so a row with fewer than sixteen values ends in zeros.
    row.fill(0);
    const char* at = value.c_str();
    // The value "3, 7 ,12" fills columns 0 to 2 with 3, 7 and 12. An empty entry, as in "5,,6",
    // ends the row after the 5.
    for (Uint32 column = 0; column < sTRNTerrainTunables::kMoistureColumns && *at; ++column)
    {
        const Uint32 index = static_cast<Uint32>(std::strtoul(at, &end, 10));
        if (end == at)
            break;
        row[column] = index;
        tunables.texturesInUse[0].insert(index);
        at = end;
        while (*at == ' ' || *at == '\t')
            ++at;
        if (*at != ',')
            break;
        ++at;
    }
}

// Null until the first load and again after a release, which is how the getter knows that it must
// load.
std::unique_ptr<sTRNTerrainTunables>& _Tunables()
{
    static std::unique_ptr<sTRNTerrainTunables> tunables;
    return tunables;
}

void _ReleaseHook(void*)
{
    TRNReleaseTerrainTunables();
}

void _LoadText(sTRNTerrainTunables& tunables)
{
    cKWRefPtr<cIPXFile> file;
    if (!ReadResourceAsText(cKWPersistResourceKey(0, sTRNTerrainTunables::kTextGroup,
                                                  sTRNTerrainTunables::kTextInstance),
                            file.AsOutParam()))
        return;
    {
        // The ini reader has its own block so that it is destroyed before the file is closed
        // below.
        cPXIniFile text(file.get());
        tunables.ReadText(text);
    }
    file->Close();
}

void _LoadExemplar(sTRNTerrainTunables& tunables)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(cKWPersistResourceKey(kKWExemplarType,
                                                      sTRNTerrainTunables::kExemplarGroup,
                                                      sTRNTerrainTunables::kExemplarInstance),
                                kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        return;
    tunables.ReadExemplar(exemplar->GetPropertySet(), TRNGetTerrainRandom());
}

} // namespace

// Reads the sections into the fields, converting degrees to radians or heights, and then derives
// the talus heights. Textures go into the tables of terrain type 0. Indices are only added to the
// in-use set here, so a second read keeps those of the first.
void sTRNTerrainTunables::ReadText(cPXIniFile& text)
{
    sTextReader misc{text, cPXString("MiscTerrainTunables")};
    misc.Float("RaiseLowerAmount", raiseLowerAmount);
    misc.Bool("EnableSimulation", enableSimulation);

    sTextReader wind{text, cPXString("WindErosion")};
    wind.Int("NumIterationsPerUserClick", windIterationsPerClick);
    wind.Int("NumIterationsPerZurMonth", windIterationsPerMonth);
    // Whole degrees in the text, radians in the field, hence the separate local: 45 becomes about
    // 0.785.
    Sint32 talusDegrees = 0;
    if (text.GetValueInt(wind.section, cPXString("TalusAngle"), talusDegrees))
        talusAngle = static_cast<Float32>(talusDegrees) * kDegreesToRadians;
    wind.Float("ErosionFactor", erosionFactor);

    sTextReader water{text, cPXString("Hydrology")};
    water.Int("NumWaterErosionIterationsPerPlayerClick", waterErosionIterationsPerClick);
    water.Int("NumFlowStepsForGlobalWaterErosion", flowStepsForGlobalWaterErosion);
    water.Float("SurfaceWaterThreshold", surfaceWaterThreshold);
    water.Float("RainFallFactor", rainFallFactor);
    water.Float("WaterSourceCapacity", waterSourceCapacity);
    water.Float("WaterSinkCapacity", waterSinkCapacity);
    water.Float("MaxSedimentPerUnitWater", maxSedimentPerUnitWater);
    water.Float("MinErosionRate", minErosionRate);
    water.Float("MaxErosionRate", maxErosionRate);
    Float32 rampBeginDegrees = 0, rampEndDegrees = 0;
    const bool rampBegin =
        text.GetValueFloat(water.section, cPXString("HydrErosionRateRampBegin"), rampBeginDegrees);
    const bool rampEnd =
        text.GetValueFloat(water.section, cPXString("HydrErosionRateRampEnd"), rampEndDegrees);
    water.Float("DepositRate", depositRate);
    water.Float("SedimentSpreadRateUnderSea", sedimentSpreadRateUnderSea);
    water.Float("DepositRateUnderSea", depositRateUnderSea);
    water.Float("SedimentInfluenceOnWaterColor", sedimentInfluenceOnWaterColor);
    water.Float("MaxSedimentAlpha", maxSedimentAlpha);
    water.Byte("SedimentColorRed", sedimentColour[0]);
    water.Byte("SedimentColorGreen", sedimentColour[1]);
    water.Byte("SedimentColorBlue", sedimentColour[2]);
    if (sedimentSpreadRateUnderSea > 1.0f)
        sedimentSpreadRateUnderSea = 1.0f;
    if (maxSedimentAlpha > 1.0f)
        maxSedimentAlpha = 1.0f;

    const std::string climate = kClimateName;
    sTextureRows rows{this};
    text.ForEachEntry(cPXString((climate + "TextureMapTable").c_str()), _ReadTextureRow, &rows);
    sTextReader textures{text, cPXString((climate + "MiscTextures").c_str())};
    textures.Index("HighCliff", highCliffTexture, texturesInUse[0]);
    textures.Index("LowCliff", lowCliffTexture, texturesInUse[0]);
    textures.Index("Beach", beachTexture, texturesInUse[0]);

    // Computed even when the text has no TalusAngle: the default of 0.79 radians gives about
    // 16.15. The diagonal neighbour is sqrt(2) times as far away, so the same slope allows a
    // height of about 22.84.
    talusHeight = std::tan(talusAngle) * 16.0f;
    talusHeightDiagonal = std::sqrt(2.0f) * talusHeight;
    // The defaults are already heights; only values read from the text are still degrees.
    if (rampBegin)
        erosionRampBegin = _RampHeight(rampBeginDegrees);
    if (rampEnd)
        erosionRampEnd = _RampHeight(rampEndDegrees);
}

void sTRNTerrainTunables::ReadExemplar(const cIKWPropertyHolder* properties, cPXRandom& random)
{
    if (!properties)
        return;
    std::vector<Uint32> periods;
    if (GetPropertyUint32Array(properties, 0x89a312c2, periods))
    {
        noisePeriods = periods;
        for (Uint32 level = 0; level < kZoomLevels; ++level)
        {
            // A missing or zero period keeps the level's table empty rather than divide by it.
            noiseTables[level].clear();
            if (level >= periods.size() || periods[level] == 0)
                continue;
            // Integer division: a period of 8 gives 257 / 8 + 1 = 33, so 1089 values; a period
            // above 257 gives a single value.
            const Uint32 n = 257 / periods[level] + 1;
            noiseTables[level].resize(n * n);
            // The levels are filled in order from one generator, so changing the period of one
            // level also changes the random values of the levels after it.
            for (Uint16& value : noiseTables[level])
                value = static_cast<Uint16>(random.Uniform(65535));
        }
    }
    std::vector<Float32> sizes;
    if (GetPropertyFloat32Array(properties, 0x48cd7b20, sizes))
        sizeValues = sizes;
    GetPropertyFloat32(properties, 0x48cd7b26, maxAltitude);
    GetPropertyFloat32(properties, 0x48cd7b27, minAltitude);
    GetPropertyFloat32(properties, 0x48cd7b21, defaultSeaLevel);
    GetPropertyFloat32(properties, 0x48cd7b2a, flatGroundAltitude);
    GetPropertyFloat32(properties, 0x48cd7b28, heightmapScale);
    GetPropertyFloat32(properties, 0x48cd7b30, textureBandScale);
    GetPropertyFloat32(properties, 0x69ac5640, deepWaterDepth);
    GetPropertyFloat32(properties, 0x69ac5641, maxTexturedDepth);
    GetPropertyFloat32(properties, 0x48cd7b65, cliffSlopeThreshold);
    GetPropertyUint8(properties, 0xa9c283d0, beachWidth);
    GetPropertyFloat32(properties, 0xa9c283d1, beachHeight);
    GetPropertyFloat32(properties, 0x48cd7b70, minSeaLevel);
    GetPropertyFloat32(properties, 0x48cd7b71, maxSeaLevel);
    GetPropertyFloat32(properties, 0x48cd7b72, seaLevelStep);
    GetPropertyFloat32(properties, 0x48cd7b73, raiseLowerAllAmount);
    GetPropertyUint32(properties, 0x48cd7b50, plateauMinSize);
    GetPropertyFloat32(properties, 0x48cd7b51, plateauTolerance);
    GetPropertyFloat32(properties, 0x48cd7b53, plateauBandLow);
    GetPropertyFloat32(properties, 0x48cd7b52, plateauBandHigh);
    GetPropertyUint32(properties, 0x48cd7b54, plateauRimWidth);
    GetPropertyUint32(properties, 0x48cd7b60, outcropMinRun);
    // Scaled only when the property was read, because the default already contains the factor of
    // 6. A stored 15 becomes 90.
    if (GetPropertyFloat32(properties, 0x48cd7b61, outcropMinRise))
        outcropMinRise *= 6.0f;
    GetPropertyFloat32(properties, 0x48cd7b62, outcropMinHeight);
    GetPropertyFloat32(properties, 0x48cd7b63, outcropMaxHeight);
    GetPropertyUint32(properties, 0x48cd7b64, outcropMaxCount);
    // Kept at a twentieth of the duration: 10000000 gives 500000.
    if (GetPropertyUint32(properties, 0x89861864, groundMarkDuration))
        groundMarkStep = groundMarkDuration / 20;
    std::vector<Uint32> steps;
    if (GetPropertyUint32Array(properties, 0x48cd7bf1, steps))
        brushErosionSteps = steps;
    GetPropertyUint32(properties, 0x48cd7bf3, windIterationsAfterWaterErosion);
    std::vector<Float32> curve;
    if (GetPropertyFloat32Array(properties, 0x48cd7c00, curve))
        edgeBlendCurve = curve;
    GetPropertyUint32(properties, 0x48cd7c01, edgeBlendIterations);
    GetPropertyFloat32(properties, 0x48cd7c02, edgeMatchTolerance);
}

// Must follow ReadExemplar, which can change all three values. With the defaults the sea level
// rises from 0 to the floor of 5 and the flat ground stays at 50.
void sTRNTerrainTunables::RaiseToFloor()
{
    defaultSeaLevel = std::max(defaultSeaLevel, minAltitude);
    flatGroundAltitude = std::max(flatGroundAltitude, minAltitude);
}

Float32 sTRNTerrainTunables::GetSizeValue(Uint32 sizeIndex) const
{
    return sizeIndex < sizeValues.size() ? sizeValues[sizeIndex] : 0.0f;
}

const sTRNTerrainTunables& TRNGetTerrainTunables()
{
    std::unique_ptr<sTRNTerrainTunables>& tunables = _Tunables();
    if (!tunables)
    {
        // Stored before loading, so a call that comes back here during the load gets the partly
        // filled set instead of starting a second load.
        tunables = std::make_unique<sTRNTerrainTunables>();
        if (cKWFrameWork* frameWork = KWFrameWork())
            frameWork->AddShutdownHook(_ReleaseHook, nullptr);
        _LoadText(*tunables);
        _LoadExemplar(*tunables);
        tunables->RaiseToFloor();
    }
    return *tunables;
}

// Loads first so that the dereference has an object. Changes are seen through the references that
// the getter has handed out.
sTRNTerrainTunables& TRNEditTerrainTunables()
{
    TRNGetTerrainTunables();
    return *_Tunables();
}

// Ends the life of the references handed out earlier. The hook is removed so that a reload does
// not register it twice.
void TRNReleaseTerrainTunables()
{
    if (!_Tunables())
        return;
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveShutdownHook(_ReleaseHook);
    _Tunables().reset();
}

cPXRandom& TRNGetTerrainRandom()
{
    // The fixed seed makes runs start with the same sequence. A release does not reseed it, so
    // tables loaded again continue the sequence instead of repeating the first ones.
    static cPXRandom random(16);
    return random;
}
