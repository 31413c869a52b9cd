/*
 * Holds the render properties as three lists, one per value type, built from the constant tables
 * below. The constructor runs each table through RegisterRenderProperties, which derives the
 * stored names and abbreviations; after that an id is a plain index into its list. Callers with a
 * name go through a Find method first and then use the id with Get or Set of the same kind. Ids
 * are not checked, so one at or above the kind's count reads or writes outside the list.
 */
#include "render/settings/cVYRRenderSettings.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{

// One table row. The name needs at least its leading letter, because registration skips the first
// character without looking at it.
template <class tValue>
struct sRenderPropertyDefault
{
    const char* name;
    tValue value;
    tValue lower;
    tValue upper;
};

// In id order; the registered names keep their "k" and capitals, from which the stored names and
// abbreviations are derived.
constexpr sRenderPropertyDefault<Uint8> kRenderBoolDefaults[] = {
    {"kForceSoftwareDriver", 0, 0, 0},
    {"kRenderDynamicView", 1, 0, 0},
    {"kRenderStaticView", 1, 0, 0},
    {"kRenderWaterEffects", 1, 0, 0},
    {"kRenderCloudsAndFog", 1, 0, 0},
    {"kForcePointSampling", 0, 0, 0},
    {"kForceBilinear", 0, 0, 0},
    {"kForceNoAlphaBlend", 0, 0, 0},
    {"kForceNoAlphaTest", 0, 0, 0},
    {"kRenderShadows", 1, 0, 0},
    {"kRenderDecals", 1, 0, 0},
    {"kUseSecondStage", 1, 0, 0},
    {"kForceDebugTexture", 0, 0, 0},
    {"kRenderParticleEffects", 1, 0, 0},
    {"kRenderFloraShadows", 1, 0, 0},
    {"kRenderTerrain", 1, 0, 0},
    {"kShowUpdateRegions", 0, 0, 0},
    {"kUseCursorEffects", 1, 0, 0},
    {"kDrawLotTextures", 1, 0, 0},
    {"kDrawLotFoundations", 1, 0, 0},
    {"kDrawLotWalls", 1, 0, 0},
    {"kForceTextureRepeat", 0, 0, 0},
    {"kUseScreenShake", 1, 0, 0},
    {"kRenderUI", 1, 0, 0},
    {"kUseUpdateRectClipping", 1, 0, 0},
    {"kUseVertexBuffers", 1, 0, 0},
    {"kShowBoundingBoxes", 0, 0, 0},
    {"kUseOverlayCulling", 1, 0, 0},
    {"kRenderSnapshot", 0, 0, 0},
    {"kNoAddSigned", 0, 0, 0},
    {"kNoPartialBackingStoreCopies", 0, 0, 0},
    {"kUseScreenFlash", 1, 0, 0},
    {"kRenderAutomata", 1, 0, 0},
    {"kPreferOpaque", 0, 0, 0},
    {"kDisplayAlertBorders", 1, 0, 0},
    {"kDrawLotOpaqueTextures", 1, 0, 0},
    {"kUseViewCleanup", 0, 0, 0},
    {"kDoAutoZoomAndRotationChanges", 1, 0, 0},
};

// The row's position is the id, so a row must stand where its enumerator does: kShadowQuality is
// 12 and its row has twelve before it. A new property needs both, in the same place.
constexpr sRenderPropertyDefault<Sint32> kRenderIntDefaults[] = {
    {"kViewOffsetY", 0, 0, 0},
    {"kViewOffsetX", 0, 0, 0},
    {"kTextureBits", 32, 0, 0},
    {"kLODOffset", 0, 0, 0},
    {"kShadowDebug", 0, 0, 0},
    {"kMaxParticlesTarget", 10000, 0, 0},
    {"kParticleLODOffset", 0, 0, 0},
    {"kEffectPriorityLevel", 5, 1, 5},
    {"kBackingStoreMaxZoomAll", 5, 0, 5},
    {"kBackingStoreMaxZoomBuildingsProps", 5, 0, 5},
    {"kBackingStoreMaxZoomTerrain", 5, 0, 5},
    {"kBackingStoreMaxZoomFlora", 5, 0, 5},
    {"kShadowQuality", 2, 0, 0},
    {"kMinVehicleZoom", 3, 0, 0},
    {"kMinPedZoom", 4, 0, 0},
    {"kCursorType", 1, 0, 0},
    {"kDepthOffset", 2, 0, 0},
    {"kDebugTexture", 0, 0, 0},
    {"kDirtyRectMergeFrames", 4, 0, 0},
    {"kSoundDetail", 2, 0, 0},
    {"kBuildingVariety", 2, 0, 0},
    {"kBuildingLoaderSpeed", 1, 0, 0},
    {"kModelLODOffset", 0, 0, 0},
    {"kStringTextureCacheSize", 1024, 0, 0},
};

// The first three rows carry a range. The others have 0 and 0, which means no range rather than a
// range of nothing.
constexpr sRenderPropertyDefault<Float32> kRenderFloatDefaults[] = {
    {"kParticleEffectsLOD", 5.0f, 1.0f, 10.0f},
    {"kSplatTextureScale", 50.0f, 1.0f, 128.0f},
    {"kTexBindMaxFree", 2.0f, 0.0f, 32.0f},
    {"kParticleDensity", 1.0f, 0.0f, 0.0f},
    {"kParticleDamping", 0.0f, 0.0f, 0.0f},
    {"kParticleScale", 1.0f, 0.0f, 0.0f},
    {"kLightingUpdateDelta", 0.0001f, 0.0f, 0.0f},
    {"kShadowModelThreshold", 12.0f, 0.0f, 0.0f},
    {"kDemolishModelThreshold", 12.0f, 0.0f, 0.0f},
    {"kRenderModelThreshold", 6.0f, 0.0f, 0.0f},
    {"kRenderModelThresholdScroll", 40.0f, 0.0f, 0.0f},
    {"kParticleSizeThreshold", 300.0f, 0.0f, 0.0f},
    {"kMaxVehiclePct", 1.0f, 0.0f, 0.0f},
    {"kMaxPedPct", 1.0f, 0.0f, 0.0f},
    {"kOpaqueUIAlphaValue", 0.55f, 0.0f, 0.0f},
};

// These tie each table's length to the last enumerator of its kind, so a property appended to an
// enum must also be named here. They compare lengths only: two swapped rows still compile.
static_assert(std::size(kRenderBoolDefaults) ==
              cIVYRRenderSettings::kDoAutoZoomAndRotationChanges + 1);
static_assert(std::size(kRenderIntDefaults) == cIVYRRenderSettings::kStringTextureCacheSize + 1);
static_assert(std::size(kRenderFloatDefaults) == cIVYRRenderSettings::kOpaqueUIAlphaValue + 1);

// The cast matters because std::tolower is undefined for a negative char other than EOF.
char RenderLower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The name loses its "k"; the abbreviation is the capitals after it, lower-cased.
template <class tValue, std::size_t tCount>
std::vector<cVYRRenderProperty<tValue>>
RegisterRenderProperties(const sRenderPropertyDefault<tValue> (&defaults)[tCount])
{
    std::vector<cVYRRenderProperty<tValue>> entries(tCount);
    for (std::size_t i = 0; i < tCount; ++i)
    {
        cVYRRenderProperty<tValue>& entry = entries[i];
        entry.id = static_cast<Uint32>(i);
        entry.name = defaults[i].name + 1;
        for (char& c : entry.name)
        {
            // The capital has to be tested before the letter is overwritten in place.
            // "kUseUpdateRectClipping" becomes "useupdaterectclipping" with the abbreviation
            // "uurc", and "kRenderUI" gives "renderui" and "rui".
            if (std::isupper(static_cast<unsigned char>(c)))
                entry.abbreviation += RenderLower(c);
            c = RenderLower(c);
        }
        entry.value = defaults[i].value;
        entry.lower = defaults[i].lower;
        entry.upper = defaults[i].upper;
    }
    return entries;
}

// Scans in id order and tests both name and abbreviation of an entry before going on. "PD" is
// lowered to "pd" and finds kParticleDensity, id 3; kParticleDamping, id 4, has the same
// abbreviation and is reached by its full name. A query that keeps the leading "k" matches
// nothing, since the stored names have lost it.
template <class tValue>
Sint32 FindRenderProperty(const std::vector<cVYRRenderProperty<tValue>>& entries, const char* name)
{
    // A std::string must not be built from a null pointer.
    if (!name)
        return -1;
    std::string query(name);
    for (char& c : query)
        c = RenderLower(c);
    for (const cVYRRenderProperty<tValue>& entry : entries)
        if (query == entry.name || query == entry.abbreviation)
            return static_cast<Sint32>(entry.id);
    return -1;
}

} // namespace

cVYRRenderSettings::cVYRRenderSettings()
    : mBools(RegisterRenderProperties(kRenderBoolDefaults)),
      mInts(RegisterRenderProperties(kRenderIntDefaults)),
      mFloats(RegisterRenderProperties(kRenderFloatDefaults))
{
}

cVYRRenderSettings* cVYRRenderSettings::New()
{
    auto* settings = new cVYRRenderSettings();
    // Objects made by the constructor alone, such as an embedded set, do not get this mark from
    // this class, and their owner ends their life.
    settings->mbHeap = true;
    return settings;
}

// Any other id returns false and leaves out untouched. On success the caller holds a new reference
// and must release it; out must not be null.
bool cVYRRenderSettings::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cVYRRenderSettings::GetBoolCount() const
{
    return static_cast<Uint32>(mBools.size());
}

Uint32 cVYRRenderSettings::GetIntCount() const
{
    return static_cast<Uint32>(mInts.size());
}

Uint32 cVYRRenderSettings::GetFloatCount() const
{
    return static_cast<Uint32>(mFloats.size());
}

bool cVYRRenderSettings::GetBool(Uint32 id) const
{
    return mBools[id].value != 0;
}

Sint32 cVYRRenderSettings::GetInt(Uint32 id) const
{
    return mInts[id].value;
}

Float32 cVYRRenderSettings::GetFloat(Uint32 id) const
{
    return mFloats[id].value;
}

// Stores exactly 1 or 0, so that entries of two sets compare equal when their switches agree.
void cVYRRenderSettings::SetBool(Uint32 id, bool value)
{
    mBools[id].value = value ? 1 : 0;
}

// Nothing is clamped: setting kEffectPriorityLevel to 9 reads back as 9 although its upper bound
// is 5. Readers that need the range must apply it themselves.
void cVYRRenderSettings::SetInt(Uint32 id, Sint32 value)
{
    mInts[id].value = value;
}

void cVYRRenderSettings::SetFloat(Uint32 id, Float32 value)
{
    // A NaN from a rules file or the player's typing would poison every comparison of its readers.
    if (std::isnan(value))
        return;
    // Infinities pass the test above and are stored.
    mFloats[id].value = value;
}

// Test the result for -1 before using it as an id: converted to Uint32 it becomes 4294967295.
Sint32 cVYRRenderSettings::FindBool(const char* name) const
{
    return FindRenderProperty(mBools, name);
}

Sint32 cVYRRenderSettings::FindInt(const char* name) const
{
    return FindRenderProperty(mInts, name);
}

Sint32 cVYRRenderSettings::FindFloat(const char* name) const
{
    return FindRenderProperty(mFloats, name);
}

// The pointer belongs to the entry's string. It must not be kept after the set is destroyed or
// another set is assigned to it.
const char* cVYRRenderSettings::GetBoolName(Uint32 id) const
{
    return mBools[id].name.c_str();
}

const char* cVYRRenderSettings::GetIntName(Uint32 id) const
{
    return mInts[id].name.c_str();
}

const char* cVYRRenderSettings::GetFloatName(Uint32 id) const
{
    return mFloats[id].name.c_str();
}
