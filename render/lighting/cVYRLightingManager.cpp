/*
 * Derives the scene's light from the hour, the month and the view, and shades normals, occupants
 * and model vertices with it. Init reads the tunables, then the tables, then subscribes to
 * messages; those bring the terrain and the view's zoom and rotation. SetHour recomputes sun, haze
 * and ambient colours and announces light levels once the change is large enough. ApplyView turns
 * the light directions and refills the six-sided light cube that ShadeModelVertices reads, so it
 * must run before models are shaded. Where a colour table is missing, key colours or two fill
 * lights take its place.
 */
#include "render/lighting/cVYRLightingManager.h"

#include "app/VYRAppMessages.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "gfx/2d/cIKWBitmap.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/VYRRenderApp.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/VYRGeometryHelpers.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWNamedResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWPixelFormat.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr cKWPersistResourceKey kLightingTunablesKey{0x6534284a, 0xa9189cf0, 1};
constexpr Uint32 kLightingTableGroup = 0xa9179251;
constexpr Uint32 kLightingTableInstances[4] = {0x0917660c, 0x0917660d, 0x0917660e, 0x0917660f};
constexpr Float32 kLightingBaseAmbient = 0.05f;
constexpr Float32 kLightingFill1Colour[3] = {1.0f, 1.0f, 0.8f};
constexpr Float32 kLightingFill2Colour[3] = {0.0f, 0.1f, 0.5f};
constexpr Float32 kLightingDegrees = 0.017453292f;
constexpr Float64 kLightingHalfPi = 1.5707963705062866;
constexpr Uint32 kLightingNetworkMask = 0x40000;
constexpr Uint32 kLightingGroupATypes[1] = {0x74758926};
constexpr Uint32 kLightingGroupA = 0x5004;
constexpr Uint32 kLightingGroupBTypes[4] = {0xc7cc75f1, 0x496e5783, 0x480e6151, 0x897f7ec2};

// kVYRMessageResourceEdited has no id, so edited resources do not reload the tunables.
constexpr Uint32 kLightingMessages[6] = {
    kVYRMessageRenderSettingsChanged,   kVYRMessagePostAppServicesInit,
    kVYRMessageViewZRChange2,           kVYRMessageLongTerrainOperationBegin,
    kVYRMessageLongTerrainOperationEnd, kVYRMessageTerrainHeightsChanged};

// A plug-in's tunables may hold anything: a value that is no finite number would turn every
// colour of the view into one, so it keeps the default as a missing one does.
void ReadLightingArray(const cIKWPropertyHolder* set, Uint32 id, Float32* out, size_t count)
{
    std::vector<Float32> values;
    // A property with fewer values than the tunable has keeps the default.
    if (GetPropertyFloat32Array(set, id, values) && values.size() >= count &&
        std::all_of(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count),
                    [](Float32 v) { return std::isfinite(v); }))
        std::copy_n(values.begin(), count, out);
}

void ReadLightingFloat(const cIKWPropertyHolder* set, Uint32 id, Float32& out)
{
    // Reading into a local keeps the default untouched when the property is present but not
    // finite.
    Float32 value = out;
    if (GetPropertyFloat32(set, id, value) && std::isfinite(value))
        out = value;
}

void NormaliseLighting(Float32 (&v)[3])
{
    const Float32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (Float32& c : v)
            c *= 1.0f / length;
}

Float32 LightingDot(const Float32 (&a)[3], const Float32 (&b)[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

cIVYRRenderSettings* LightingRenderSettings()
{
    cIVYRApp* app = VYRRenderApp();
    return app ? app->GetRenderSettings() : nullptr;
}

bool LightingSettingBool(Uint32 id)
{
    cIVYRRenderSettings* settings = LightingRenderSettings();
    return settings && settings->GetBool(id);
}

// Key i and the fraction f towards key i + 1 at t over n keys; f is 0 on the last key. False
// without keys.
bool LightingKeyAt(size_t n, Float32 t, size_t& i, Float32& f)
{
    if (n == 0)
        return false;
    // Over 8 keys, t = 0.5 gives x = 3.5: key 3 and a fraction of 0.5. A t below 0 yields key 0
    // with a negative fraction, which the samplers treat like 0; a t of 1 or more yields the last
    // key.
    const Float32 x = static_cast<Float32>(n - 1) * t;
    i = static_cast<size_t>(VYRTableIndex(x, static_cast<Uint32>(n)));
    f = i + 1 < n ? x - static_cast<Float32>(i) : 0.0f;
    return true;
}

Uint32 LightingFloatBits(Float32 value)
{
    // The float goes into a message as its bit pattern, not as a rounded number: 1.0f becomes
    // 0x3f800000.
    Uint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

void sVYRLightingTunables::Read(const cIKWPropertyHolder* set)
{
    // Without a property set the fields keep what they hold. A float or array that is missing or
    // not finite likewise keeps its field, so reading a sparse set overlays it on the present
    // values.
    if (!set)
        return;
    ReadLightingFloat(set, 0x29189beb, ambientScale);
    GetPropertyBool(set, 0x29189bec, useShadingTables);
    GetPropertyBool(set, 0x29189bed, buildTestTables);
    ReadLightingFloat(set, 0x29189bee, terrainPointWeight);
    GetPropertyBool(set, 0x29189bef, randomOccupantColours);
    ReadLightingArray(set, 0x29189bf0, dayColour, 3);
    ReadLightingArray(set, 0x09b6d6ae, nightColour, 3);
    ReadLightingFloat(set, 0x29189bf1, occupantWeightGroupA);
    ReadLightingFloat(set, 0x29189bf2, occupantWeight);
    ReadLightingFloat(set, 0x29189bf3, occupantWeightGroupB);
    ReadLightingArray(set, 0x29189bf4, hazeColour, 3);
    ReadLightingFloat(set, 0x29189bf5, hazeStrengthByDay);
    ReadLightingFloat(set, 0x29189bf6, changeThreshold);
    ReadLightingFloat(set, 0x29189bf7, nightThreshold);
    ReadProjected(set);
    ReadLightingFloat(set, 0x085489ce, sunAzimuth);
    ReadLightingFloat(set, 0x085489cf, sunElevation);
    ReadLightingFloat(set, 0x085489d0, shadowBend);
    ReadLightingFloat(set, 0x085489d1, shadowSlope);
    ReadLightingFloat(set, 0x085489d2, shadowDepthRange);
    ReadLightingFloat(set, 0x085489d3, shadowDarkening);
}

// Covers just the projected fields, which lets GetProjectedTextureParams lay a property set over a
// copy of the tunables without touching the others.
void sVYRLightingTunables::ReadProjected(const cIKWPropertyHolder* set)
{
    if (!set)
        return;
    ReadLightingFloat(set, 0x085489cc, projectedA);
    ReadLightingFloat(set, 0x085489cd, projectedB);
    GetPropertyUint32(set, 0x085489c8, projectedInstance);
    ReadLightingArray(set, 0x085489c9, projectedD, 2);
    ReadLightingFloat(set, 0x085489ca, projectedC);
    ReadLightingArray(set, 0x085489cb, projectedE, 3);
}

cIVYRLightingManager* VYRGetSceneLighting()
{
    cIVYR3DRender* render = VYRGetCurrent3DRender();
    return render ? render->GetSceneLighting() : nullptr;
}

// One set for the whole process, written by LoadTunables and read by the shading methods at the
// time of the call. Colours and keys that LoadTunables derived from it do not follow a later
// change by themselves.
sVYRLightingTunables& VYRLightingTunables()
{
    static sVYRLightingTunables tunables;
    return tunables;
}

cVYRLightingManager::cVYRLightingManager() = default;

cVYRLightingManager::~cVYRLightingManager()
{
    // Shutdown also withdraws the message subscriptions, which would otherwise still name the
    // destroyed object.
    if (mbInitialised)
        Shutdown();
}

bool cVYRLightingManager::QueryInterface(Uint32 iid, void** out)
{
    // The object has two interface bases whose addresses can differ, so an id gets the pointer of
    // its own base. An unknown id leaves out unwritten and takes no reference.
    if (iid == kKWUnknownIID || iid == kVYRLightingManagerIID)
        *out = static_cast<cIVYRLightingManager*>(this);
    else if (iid == kVYRLightingMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRLightingManager::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

// Life.

bool cVYRLightingManager::Init()
{
    // A second call without a Shutdown between is refused, which keeps the message subscriptions
    // from being added twice.
    if (mbInitialised)
        return false;
    if (cIVYRRenderSettings* settings = LightingRenderSettings())
        mbShadowsEnabled = settings->GetInt(cIVYRRenderSettings::kShadowQuality) >= 2;
    cKWRefPtr<cIKWExemplar> exemplar;
    cKWPersistResourceManagerPtr manager;
    if (manager &&
        manager->GetResource(kLightingTunablesKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
        exemplar)
        mpTunables = static_cast<cIKWUnknown*>(exemplar.get());
    // A missing exemplar passes null: the tunables stay as they are, but the colours, keys and sun
    // direction are still derived from them. This precedes _LoadTables, which reads
    // buildTestTables.
    LoadTunables(exemplar ? exemplar->GetPropertySet() : nullptr);
    _LoadTables();
    KWAddNotifications(kLightingMessages, this);
    mbInitialised = true;
    return true;
}

bool cVYRLightingManager::Shutdown()
{
    if (!mbInitialised)
        return false;
    KWRemoveNotifications(kLightingMessages, this);
    mbViewSet = false;
    mpTunables.Reset();
    mpTerrain.Reset();
    for (auto& table : mpTables)
        table.reset();
    mbInitialised = false;
    return true;
}

void cVYRLightingManager::LoadTunables(const cIKWPropertyHolder* set)
{
    sVYRLightingTunables& t = VYRLightingTunables();
    t.Read(set);
    for (int i = 0; i < 3; ++i)
    {
        mLightColour[i] = mSunColour[i] = t.dayColour[i];
        mAmbient[i] = t.ambientScale * t.dayColour[i];
    }
    mHazeStrength = t.hazeStrengthByDay;
    mChangeThreshold = t.changeThreshold;
    const std::array<Float32, 3> day{t.dayColour[0], t.dayColour[1], t.dayColour[2]};
    const std::array<Float32, 3> night{t.nightColour[0], t.nightColour[1], t.nightColour[2]};
    // Eight keys span 24 hours, about 3.43 hours apart: night holds to 3.43, rises to day by 6.86,
    // day stays until 17.14 and it is night again from 20.57. The four strength keys lie 8 hours
    // apart, so haze is full from 8 to 16 and fades to 0 at midnight. The single haze colour key
    // makes that colour constant.
    mSunColourKeys = {night, night, day, day, day, day, night, night};
    mHazeStrengthKeys = {0.0f, t.hazeStrengthByDay, t.hazeStrengthByDay, 0.0f};
    mHazeColourKeys = {{t.hazeColour[0], t.hazeColour[1], t.hazeColour[2]}};
    // Azimuth and elevation in degrees become a unit vector: 0 and 0 give (0, 0, -1), and an
    // elevation of 90 gives (0, -1, 0), straight down. ApplyView makes the copy turned to the
    // view.
    const Float32 a = t.sunAzimuth * kLightingDegrees;
    const Float32 e = t.sunElevation * kLightingDegrees;
    mSunDir[0] = std::sin(a) * std::cos(e);
    mSunDir[1] = -std::sin(e);
    mSunDir[2] = -std::cos(a) * std::cos(e);
}

void cVYRLightingManager::_LoadTables()
{
    for (auto& table : mpTables)
        table.reset();
    if (VYRLightingTunables().buildTestTables)
    {
        // Test tables fill only slots 0 and 1; with 2 and 3 empty, sun and haze colours come from
        // the keys.
        for (Uint32 which = 0; which < 2; ++which)
        {
            std::vector<Uint32> texels(64 * 64);
            for (Uint32 y = 0; y < 64; ++y)
                for (Uint32 x = 0; x < 64; ++x)
                    texels[y * 64 + x] =
                        0xff000000u | (x > 32 ? 0xffu << 16 : 0u) | (y > 32 ? 0xffu << 8 : 0u);
            mpTables[which] = std::make_unique<cVYRColourTable>();
            mpTables[which]->Assign(std::move(texels), 64, 64);
        }
    }
    else
    {
        for (Uint32 which = 0; which < 4; ++which)
        {
            cKWNamedResourceKey key(cKWNamedResourceKey::kImageType, kLightingTableGroup,
                                    kLightingTableInstances[which], kKWPixelFormat_A8R8G8B8, false);
            cKWRefPtr<cIKWBitmap> bitmap;
            if (!key.Load() || !key.GetImage() ||
                !key.GetImage()->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()))
                continue;
            const Uint32 width = bitmap->GetWidth();
            const Uint32 height = bitmap->GetHeight();
            // A table of no texels counts as missing: the keys or the fill lights serve.
            if (width == 0 || height == 0 || width > 4096 || height > 4096)
                continue;
            std::vector<Uint32> texels(static_cast<size_t>(width) * height);
            for (Uint32 y = 0; y < height; ++y)
                for (Uint32 x = 0; x < width; ++x)
                    texels[static_cast<size_t>(y) * width + x] = bitmap->GetPixel(x, y);
            auto table = std::make_unique<cVYRColourTable>();
            if (table->Assign(std::move(texels), width, height))
                mpTables[which] = std::move(table);
        }
    }
    // The darkest red of the sun table is the level at which SetHour counts the night as complete;
    // without the table the earlier value stays.
    if (mpTables[2])
        mMinSunRed = mpTables[2]->MinRed();
}

const cVYRColourTable* cVYRLightingManager::GetTable(Uint32 which) const
{
    return which < 4 ? mpTables[which].get() : nullptr;
}

// The hour and its colours.

bool cVYRLightingManager::SetHour(Float32 hour)
{
    // A save or script may carry anything: a non-finite hour would poison every colour.
    if (!std::isfinite(hour))
        return false;
    // The hour running backwards, as from 23.9 to 0.1, is taken as a new day, and only then is the
    // month read anew. It becomes 0 to 11, from which _ComputeColours picks the table row. Without
    // a weather simulator the old month stays.
    if (hour < mHour)
    {
        cIVYRApp* app = VYRRenderApp();
        cIVYRCity* city = app ? app->GetCity() : nullptr;
        cKWRefPtr<cIVYRWeatherSimulator> weather;
        if (city && city->GetWeatherSimulator())
            city->GetWeatherSimulator()->QueryInterface(kVYRWeatherSimulatorIID,
                                                        weather.AsPPVoid());
        if (weather)
            mMonth = static_cast<Uint32>(std::clamp(weather->GetSeasonMonth() - 1, 0, 11));
    }
    mHour = hour;
    _ComputeColours();
    // Measured against the colour last announced, not the one of the previous call, so slow drift
    // adds up until it passes the threshold. The current colours are already updated even when
    // this returns false.
    const Float32 d[3] = {mLightColour[0] - mPrevLightColour[0],
                          mLightColour[1] - mPrevLightColour[1],
                          mLightColour[2] - mPrevLightColour[2]};
    if (std::sqrt(LightingDot(d, d)) <= mChangeThreshold)
        return false;
    // Without terrain the caller is told of the change, but no levels are sent and the reference
    // colours stay, so later calls keep comparing with the same ones.
    if (!mpTerrain)
        return true;
    const Float32 threshold = VYRLightingTunables().nightThreshold;
    // Night is judged by the sun's red alone. An override does not touch mSunColour, so tinting
    // the light cannot by itself bring on night or day.
    const bool wasDark = mPrevSunColour[0] < threshold;
    const bool dark = mSunColour[0] < threshold;
    if (wasDark != dark && !LightingSettingBool(cIVYRRenderSettings::kRenderSnapshot))
        SendGameMessage(wasDark ? kVYRMessageDayBegins : kVYRMessageNightBegins);
    // With a threshold of 0.6 and a darkest red of 0.2, a sun red of 0.8 gives day 0.5 and night
    // 0, while 0.4 gives day 0 and night 0.5.
    mDayLevel = std::max(0.0f, (mSunColour[0] - threshold) / (1.0f - threshold));
    Float32 range = threshold - mMinSunRed;
    // Keeps the division below defined when the threshold equals the darkest red.
    if (range == 0.0f)
        range = 0.0001f;
    mNightLevel = std::max(0.0f, 1.0f - (mSunColour[0] - mMinSunRed) / range);
    SendGameMessageNow(kVYRMessageLightLevelChanged, LightingFloatBits(mDayLevel),
                       LightingFloatBits(mNightLevel));
    std::copy(std::begin(mLightColour), std::end(mLightColour), mPrevLightColour);
    std::copy(std::begin(mSunColour), std::end(mSunColour), mPrevSunColour);
    mbNight = dark;
    return true;
}

void cVYRLightingManager::_SampleKeys(const std::vector<std::array<Float32, 3>>& keys, Float32 t,
                                      Float32 (&out)[3]) const
{
    size_t i = 0;
    Float32 f = 0.0f;
    if (!LightingKeyAt(keys.size(), t, i, f))
        return;
    // A fraction of 0 must not touch key i + 1, which does not exist on the last key.
    for (int c = 0; c < 3; ++c)
        out[c] = f <= 0.0f ? keys[i][c] : keys[i][c] * (1.0f - f) + keys[i + 1][c] * f;
}

Float32 cVYRLightingManager::_SampleKeys(const std::vector<Float32>& keys, Float32 t) const
{
    size_t i = 0;
    Float32 f = 0.0f;
    if (!LightingKeyAt(keys.size(), t, i, f))
        return 0.0f;
    return f <= 0.0f ? keys[i] : keys[i] * (1.0f - f) + keys[i + 1] * f;
}

void cVYRLightingManager::_ComputeColours()
{
    // The hour becomes a fraction of the day, 6 giving 0.25. The half added to the month aims at
    // the middle of its row: in a table of 12 rows month 0 lands on 0.5 and month 11 on 11.5,
    // clear of rounding at row borders.
    const Float32 t = mHour * 0.041666668f;
    const Float32 s = (static_cast<Float32>(mMonth) + 0.5f) * 0.083333336f;
    if (mpTables[2])
        mpTables[2]->Sample(t, s, mSunColour);
    else
        _SampleKeys(mSunColourKeys, t, mSunColour);
    if (LightingSettingBool(cIVYRRenderSettings::kRenderSnapshot))
    {
        mHazeColour[0] = mHazeColour[1] = mHazeColour[2] = 0.0f;
        mHazeStrength = 0.0f;
    }
    else
    {
        if (mpTables[3])
            mpTables[3]->Sample(t, s, mHazeColour);
        else
            _SampleKeys(mHazeColourKeys, t, mHazeColour);
        mHazeStrength = _SampleKeys(mHazeStrengthKeys, t);
    }
    const Float32 scale = VYRLightingTunables().ambientScale;
    for (int i = 0; i < 3; ++i)
    {
        // The override is a linear mix: light 1.0 towards 0.2 by 0.5 gives 0.6. Ambient is derived
        // after the mix, so it carries the tint, while mSunColour stays as sampled.
        mLightColour[i] = mSunColour[i];
        if (mbOverride)
        {
            mLightColour[i] += (mOverrideColour[i] - mLightColour[i]) * mOverrideAmount;
            mHazeColour[i] += (mOverrideColour[i] - mHazeColour[i]) * mOverrideAmount;
        }
        mAmbient[i] = scale * mLightColour[i];
    }
}

void cVYRLightingManager::_RedrawAll() const
{
    if (cIVYR3DRender* render = VYRGetCurrent3DRender())
        render->RedrawAll();
}

void cVYRLightingManager::_ReapplyHour()
{
    // Passing the present hour cannot trigger the month lookup. An override too slight to pass the
    // change threshold is stored but causes no redraw here.
    if (SetHour(mHour))
        _RedrawAll();
}

void cVYRLightingManager::SetLightOverride(const Float32 (&rgb)[3], Float32 amount)
{
    mbOverride = true;
    std::copy(std::begin(rgb), std::end(rgb), mOverrideColour);
    mOverrideAmount = amount;
    _ReapplyHour();
}

void cVYRLightingManager::ClearLightOverride()
{
    mbOverride = false;
    _ReapplyHour();
}

void cVYRLightingManager::GetLightColour(Float32 (&rgb)[3]) const
{
    std::copy(std::begin(mLightColour), std::end(mLightColour), rgb);
}

void cVYRLightingManager::GetSunColour(Float32 (&rgb)[3]) const
{
    std::copy(std::begin(mSunColour), std::end(mSunColour), rgb);
}

void cVYRLightingManager::GetHaze(Float32 (&colour)[3], Float32& strength) const
{
    std::copy(std::begin(mHazeColour), std::end(mHazeColour), colour);
    strength = mHazeStrength;
}

void cVYRLightingManager::GetSunDirection(Float32 (&direction)[3]) const
{
    std::copy(std::begin(mSunDirView), std::end(mSunDirView), direction);
}

void cVYRLightingManager::GetSunDirection(Float32 (&direction)[3])
{
    // The cast selects the const overload; without it this method would call itself without end.
    static_cast<const cVYRLightingManager*>(this)->GetSunDirection(direction);
}

void cVYRLightingManager::GetShadowValues(Float32& alpha, Float32& testFraction, Float32 (&rgb)[3])
{
    GetProjectedTextureScale(alpha, testFraction, rgb);
}

Float32 cVYRLightingManager::GetShadowStrength(Float32 x, Float32 z)
{
    const Float32 xz[2] = {x, z};
    return GetShadowFactor(xz);
}

bool cVYRLightingManager::ComputeShadowProjection(Uint32 pointCount, const void* modelData,
                                                  const Float32* points, const void* projectionData,
                                                  Float32 (&matrix)[16])
{
    const cVYRModelTransform standing;
    const auto* transform =
        projectionData ? static_cast<const cVYRModelTransform*>(projectionData) : &standing;
    return FitShadowProjection(pointCount, static_cast<const Float32*>(modelData), points,
                               *transform, matrix);
}

bool cVYRLightingManager::ComputeShadowCells(Uint32, const void*, const Float32 (&bounds)[6],
                                             Sint32 (&cells)[4])
{
    return GetShadowExtent(bounds, cells);
}

void cVYRLightingManager::GetProjectedTextureScale(Float32& a, Float32& b, Float32 (&c)[3]) const
{
    const sVYRLightingTunables& t = VYRLightingTunables();
    a = t.projectedA;
    b = t.projectedB;
    std::copy(std::begin(t.projectedE), std::end(t.projectedE), c);
}

void cVYRLightingManager::GetProjectedTextureParams(const cIKWPropertyHolder* set, Uint32& instance,
                                                    Float32& a, Float32& b, Float32& c,
                                                    Float32 (&d)[2], Float32 (&e)[3]) const
{
    // The set's values are laid over a copy and the shared tunables stay unchanged; a null set
    // gives back the shared values.
    sVYRLightingTunables t = VYRLightingTunables();
    t.ReadProjected(set);
    instance = t.projectedInstance;
    a = t.projectedA;
    b = t.projectedB;
    c = t.projectedC;
    std::copy(std::begin(t.projectedD), std::end(t.projectedD), d);
    std::copy(std::begin(t.projectedE), std::end(t.projectedE), e);
}

// Shading.

void cVYRLightingManager::_LookupTable(const cVYRColourTable& table, const Float32 (&normal)[3],
                                       Float32 (&rgb)[3]) const
{
    // The normal's x and z are turned to the view and mapped from -1..1 to the table: over 64
    // columns u = 0 falls on column 32, and u = 1, scaled to 64, is limited to 63. The normal's y
    // plays no part. The indices are measured by table 0 even when another table is read, so slot
    // 0 must be filled.
    const Float32 u = normal[0] * mRotation2x2[0] + normal[2] * mRotation2x2[1];
    const Float32 v = normal[0] * mRotation2x2[2] + normal[2] * mRotation2x2[3];
    const cVYRColourTable& sizes = *mpTables[0];
    const Sint64 column =
        VYRTableIndex((u + 1.0f) * 0.5f * static_cast<Float32>(sizes.width), sizes.width);
    const Sint64 row =
        VYRTableIndex((v + 1.0f) * 0.5f * static_cast<Float32>(sizes.height), sizes.height);
    table.Lookup(column, row, rgb);
}

void cVYRLightingManager::ShadeNormal(Float32 (&rgb)[3], const Float32 (&normal)[3]) const
{
    if (VYRLightingTunables().useShadingTables && mpTables[0])
    {
        _LookupTable(*mpTables[0], normal, rgb);
    }
    else
    {
        const Float32 turned[3] = {normal[0] * mRotation2x2[0] + normal[2] * mRotation2x2[1],
                                   normal[1],
                                   normal[0] * mRotation2x2[2] + normal[2] * mRotation2x2[3]};
        // The fill lights add to a small base, and a light behind the surface adds nothing instead
        // of darkening it. At rotation 0 the upward normal has dot products of about 0.577 and
        // 0.333, giving roughly (0.63, 0.66, 0.68).
        rgb[0] = rgb[1] = rgb[2] = kLightingBaseAmbient;
        const Float32 d1 = LightingDot(turned, mFillLight1Dir);
        const Float32 d2 = LightingDot(turned, mFillLight2Dir);
        for (int i = 0; i < 3; ++i)
        {
            if (d1 > 0.0f)
                rgb[i] += d1 * kLightingFill1Colour[i];
            if (d2 > 0.0f)
                rgb[i] += d2 * kLightingFill2Colour[i];
        }
    }
    for (Float32& c : rgb)
        c = std::min(c, 1.0f);
}

void cVYRLightingManager::ShadeNormalB(Float32 (&rgb)[3], const Float32 (&normal)[3]) const
{
    // Table 1 alone is not enough, because _LookupTable takes its dimensions from table 0.
    if (VYRLightingTunables().useShadingTables && mpTables[0] && mpTables[1])
    {
        _LookupTable(*mpTables[1], normal, rgb);
        for (Float32& c : rgb)
            c = std::min(c, 1.0f);
        return;
    }
    ShadeNormal(rgb, normal);
}

void cVYRLightingManager::GetColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3]) const
{
    Float32 c[3];
    ShadeNormal(c, normal);
    for (int i = 0; i < 3; ++i)
        rgb[i] = VYRColourComponentToByte(c[i]);
}

void cVYRLightingManager::GetFlatColourBytes(Uint8 (&rgb)[3]) const
{
    GetColourBytes(rgb, {0.0f, 1.0f, 0.0f});
}

void cVYRLightingManager::GetFlatColour(Float32 (&rgb)[3]) const
{
    ShadeNormal(rgb, {0.0f, 1.0f, 0.0f});
}

void cVYRLightingManager::GetSecondaryColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                                                  const Float32 (&position)[3]) const
{
    Float32 lit[3];
    ShadeNormal(lit, normal);
    const Float32 h = _Haze(position);
    // The haze share is squared, so h = 0.5 adds a quarter of the haze colour on top of the lit
    // ambient.
    for (int i = 0; i < 3; ++i)
        rgb[i] = VYRColourComponentToByte(h * h * mHazeColour[i] + mAmbient[i] * lit[i]);
}

void cVYRLightingManager::ShadeModelVertices(Uint32 count, const Float32* normals,
                                             Uint32 normalStride, Uint8* colours,
                                             Uint32 colourStride, const Float32 (&matrix)[9]) const
{
    const auto* normalBytes = reinterpret_cast<const Uint8*>(normals);
    for (Uint32 v = 0; v < count; ++v)
    {
        Float32 n[3];
        // Strides count bytes, and the copy lets normals sit at unaligned addresses.
        std::memcpy(n, normalBytes + static_cast<size_t>(v) * normalStride, sizeof n);
        Float32 turned[3];
        for (int r = 0; r < 3; ++r)
            turned[r] = matrix[3 * r] * n[0] + matrix[3 * r + 1] * n[1] + matrix[3 * r + 2] * n[2];
        Float32 colour[3] = {0.0f, 0.0f, 0.0f};
        for (int axis = 0; axis < 3; ++axis)
        {
            // The cube's sides run +x, -x, +y, -y, +z, -z, as ApplyView fills them. A turned
            // normal of (0, -1, 0) picks index 3 for y with weight 1, and the other axes weigh 0.
            const Float32(&side)[3] = mLightCube[2 * axis + (turned[axis] < 0.0f ? 1 : 0)];
            for (int i = 0; i < 3; ++i)
                colour[i] += std::fabs(turned[axis]) * side[i];
        }
        Uint8* out = colours + static_cast<size_t>(v) * colourStride;
        // Written in the order blue, green, red, alpha. The weights of a slanted unit normal add
        // up to more than 1, as much as 1.73, hence the limit.
        out[0] = VYRColourComponentToByte(std::min(colour[2], 1.0f));
        out[1] = VYRColourComponentToByte(std::min(colour[1], 1.0f));
        out[2] = VYRColourComponentToByte(std::min(colour[0], 1.0f));
        out[3] = 255;
    }
}

bool cVYRLightingManager::GetOccupantLightColour(cIKWUnknown* drawObject, Float32 (&rgb)[3])
{
    cKWRefPtr<cIVYROccupant> occupant;
    if (!drawObject || !drawObject->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()))
        return false;
    const sVYRLightingTunables& t = VYRLightingTunables();
    if (t.randomOccupantColours)
    {
        // The generator is static so that successive calls go on through one sequence instead of
        // restarting it.
        static cPXRandom random;
        rgb[0] = static_cast<Float32>(random.Uniform(256)) / 256.0f;
        rgb[1] = static_cast<Float32>(random.Uniform(256)) / 256.0f;
        rgb[2] = 1.0f;
        return true;
    }
    Float32 w = t.occupantWeight;
    Float32 normal[3] = {0.0f, 1.0f, 0.0f};
    cKWRefPtr<cIVYRNetworkOccupant> network;
    // Flagged network pieces keep the upward normal and the general weight; type and terrain are
    // not consulted.
    const bool flat = occupant->QueryInterface(kVYRNetworkOccupantIID, network.AsPPVoid()) &&
                      network->HasAnyFlag(kLightingNetworkMask);
    if (!flat)
    {
        const Uint32 type = occupant->GetOccupantType();
        // Group A is tested first, so an occupant that fits both groups gets A's weight.
        if (std::find(std::begin(kLightingGroupATypes), std::end(kLightingGroupATypes), type) !=
                std::end(kLightingGroupATypes) ||
            occupant->IsInGroup(kLightingGroupA))
            w = t.occupantWeightGroupA;
        else if (std::find(std::begin(kLightingGroupBTypes), std::end(kLightingGroupBTypes),
                           type) != std::end(kLightingGroupBTypes))
            w = t.occupantWeightGroupB;
        if (mpTerrain)
        {
            Float32 lo[3];
            Float32 hi[3];
            occupant->GetBoundingBox(lo, hi);
            const Float32 cx = (lo[0] + hi[0]) * 0.5f;
            const Float32 cz = (lo[2] + hi[2]) * 0.5f;
            if (mbShadowsEnabled)
            {
                mpTerrain->GetSmoothNormal(cx, cz, normal);
                const Float32 centre[3] = {cx, (lo[1] + hi[1]) * 0.5f, cz};
                // ShadowDepth is asked only for centres within the terrain; elsewhere the plain
                // terrain normal stands.
                if (cx >= 0.0f && cz >= 0.0f && cx < mWorldSizeX && cz < mWorldSizeZ)
                {
                    const Float32 depth = ShadowDepth(centre);
                    if (depth > 0.0f)
                    {
                        const Float32 plain[3] = {normal[0], normal[1], normal[2]};
                        BendNormal(normal, plain, depth);
                    }
                }
            }
            else if (std::max(hi[0] - lo[0], hi[2] - lo[2]) >= 50.0f)
            {
                // An occupant at least 50 wide or deep takes the mean of its four corner normals.
                // It is not rescaled, so corners that slope different ways leave a vector shorter
                // than 1.
                normal[0] = normal[1] = normal[2] = 0.0f;
                const Float32 corners[4][2] = {
                    {lo[0], lo[2]}, {hi[0], lo[2]}, {lo[0], hi[2]}, {hi[0], hi[2]}};
                for (const auto& corner : corners)
                {
                    Float32 n[3];
                    mpTerrain->GetSmoothNormal(corner[0], corner[1], n);
                    for (int i = 0; i < 3; ++i)
                        normal[i] += n[i] * 0.25f;
                }
            }
            else
            {
                Sint32 cells[4];
                occupant->GetCellRect(cells);
                // The middle of the occupied cells, the last one included: cells 3 and 4 of size
                // 16 give (3 + 4 + 1) * 0.5 * 16 = 64, the border between them.
                const Float32 x =
                    (static_cast<Float32>(cells[0]) + static_cast<Float32>(cells[2]) + 1.0f) *
                    0.5f * mCellSize;
                const Float32 z =
                    (static_cast<Float32>(cells[1]) + static_cast<Float32>(cells[3]) + 1.0f) *
                    0.5f * mCellSize;
                mpTerrain->GetSmoothNormal(x, z, normal);
            }
        }
    }
    Float32 s[3];
    ShadeNormalB(s, normal);
    // The weight tells how much of the shading counts: at w = 1 it applies in full, at w = 0 the
    // plain light colour remains. A shade of 0.6 at w = 0.5 becomes 0.6 + 0.4 * 0.5 = 0.8.
    for (int i = 0; i < 3; ++i)
        rgb[i] = (s[i] + (1.0f - s[i]) * (1.0f - w)) * mLightColour[i];
    return true;
}

// View and messages.

void cVYRLightingManager::ApplyView(Sint32 zoom, Sint32 rotation)
{
    // The directions start over from fixed values on each call, because the turns below change
    // them in place and would otherwise add up from view to view.
    mFillLight1Dir[0] = -1.0f, mFillLight1Dir[1] = 1.0f, mFillLight1Dir[2] = 1.0f;
    mFillLight2Dir[0] = 1.0f, mFillLight2Dir[1] = 0.5f, mFillLight2Dir[2] = -1.0f;
    NormaliseLighting(mFillLight1Dir);
    NormaliseLighting(mFillLight2Dir);
    std::copy(std::begin(mSunDir), std::end(mSunDir), mSunDirView);
    VYRRotateQuarterTurns(mFillLight1Dir, rotation);
    VYRRotateQuarterTurns(mFillLight2Dir, rotation);
    VYRRotateQuarterTurns(mSunDirView, rotation);
    // For rotation 1 the angle is -90 degrees and the matrix becomes (0, 1, -1, 0), so a normal's
    // z serves as u and its negated x as v.
    const Float64 angle = -static_cast<Float64>(rotation) * kLightingHalfPi;
    const Float32 c = static_cast<Float32>(std::cos(angle));
    const Float32 s = static_cast<Float32>(std::sin(angle));
    mRotation2x2[0] = c, mRotation2x2[1] = -s, mRotation2x2[2] = s, mRotation2x2[3] = c;
    // The corner is given relative to the centre of the map, turned there and then moved back by
    // half the map. At rotation 0 the origin is (0, 0, mWorldSizeZ).
    Float32 corner[3] = {-mWorldSizeX * 0.5f, 0.0f, mWorldSizeZ * 0.5f};
    VYRRotateQuarterTurns(corner, rotation);
    mHazeOrigin[0] = corner[0] + mWorldSizeX * 0.5f;
    mHazeOrigin[1] = corner[1];
    mHazeOrigin[2] = corner[2] + mWorldSizeZ * 0.5f;
    // The haze slope halves with each zoom step: at zoom 2 the depth is four map sizes. A map size
    // of 0 gives a slope of 0 instead of a division by zero.
    const Float32 depth = std::ldexp(1.0f, std::clamp(zoom, 0, 30)) * mWorldSizeZ;
    mHazeAxis[0] = mHazeAxis[1] = 0.0f;
    mHazeAxis[2] = depth > 0.0f ? -mHazeStrength / depth : 0.0f;
    VYRRotateQuarterTurns(mHazeAxis, rotation);
    _SetStrides(rotation);
    if (mbShadowsEnabled && mpTerrain && !mHeights.empty())
    {
        // The whole vertex grid, last vertex included, is copied and swept again, after
        // _SetStrides has been given the new rotation.
        _CopyHeights(0, 0, static_cast<Sint32>(mVerticesX) - 1,
                     static_cast<Sint32>(mVerticesZ) - 1);
        _Sweep();
    }
    mbViewSet = true;
    static constexpr Float32 kAxes[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                            {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    // Filled last, since ShadeNormalB reads the fill directions and the matrix set above. The cube
    // holds finished colours, so a later change to the tables or tunables does not show in it
    // until it is filled again.
    for (int k = 0; k < 6; ++k)
        ShadeNormalB(mLightCube[k], kAxes[k]);
}

void cVYRLightingManager::_ReadRenderSettings()
{
    cIVYRRenderSettings* settings = LightingRenderSettings();
    if (!settings)
        return;
    // Replaces the threshold that LoadTunables took from the tunables, even when the shadow
    // setting has not changed.
    mChangeThreshold = settings->GetFloat(cIVYRRenderSettings::kLightingUpdateDelta);
    const bool shadows = settings->GetInt(cIVYRRenderSettings::kShadowQuality) >= 2;
    if (shadows == mbShadowsEnabled)
        return;
    mbShadowsEnabled = shadows;
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    // ApplyView acts on the new flag, copying and sweeping the heights if shadows have just come
    // on, so it precedes the announcement. The hour is the same and the levels go out unchanged.
    ApplyView(view ? view->zoomIndex : 0, view ? view->rotation : 0);
    SendGameMessageNow(kVYRMessageLightLevelChanged, LightingFloatBits(mDayLevel),
                       LightingFloatBits(mNightLevel));
    _RedrawAll();
}

void cVYRLightingManager::_TakeTerrain()
{
    cIVYRApp* app = VYRRenderApp();
    cIVYRCity* city = app ? app->GetCity() : nullptr;
    cKWRefPtr<cITRNTerrain> terrain;
    if (city && city->GetTerrain())
        city->GetTerrain()->QueryInterface(kTRNTerrainIID, terrain.AsPPVoid());
    // Without a city or terrain this passes null, which drops the terrain held so far.
    SetTerrain(terrain.get());
}

void cVYRLightingManager::SetTerrain(cITRNTerrain* terrain)
{
    mpTerrain = terrain;
    if (!mpTerrain)
        return;
    // A new terrain ends a deferral begun on the old one.
    mbDeferring = false;
    mCellSize = mpTerrain->GetCellSize();
    mInvCellSize = mCellSize > 0.0f ? 1.0f / mCellSize : 0.0f;
    mCellsX = static_cast<Float32>(mpTerrain->GetCellCountX());
    mCellsZ = static_cast<Float32>(mpTerrain->GetCellCountZ());
    mVerticesX = mCellsX + 1.0f;
    mVerticesZ = mCellsZ + 1.0f;
    mWorldSizeX = mCellsX * mCellSize;
    mWorldSizeZ = mCellsZ * mCellSize;
    // Heights sit on vertices, one more than the cells along each side: 64 by 64 cells need 65 *
    // 65 = 4225. The arrays must have this size before ApplyView, which has the full grid copied
    // when shadows are on.
    const size_t size = (static_cast<size_t>(mpTerrain->GetCellCountX()) + 1) *
                        (static_cast<size_t>(mpTerrain->GetCellCountZ()) + 1);
    mHeights.assign(size, 0.0f);
    mShadowHeights.assign(size, 0.0f);
    mSweepCount = 0;
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    ApplyView(view ? view->zoomIndex : 0, view ? view->rotation : 0);
}

bool cVYRLightingManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessagePostAppServicesInit:
            _TakeTerrain();
            break;
        case kVYRMessageViewZRChange2:
            // The pair is zoom, then rotation; a message without data is passed over.
            if (const auto* pair = message->GetDataAs<const Sint32>(2))
                ApplyView(pair[0], pair[1]);
            break;
        case kVYRMessageRenderSettingsChanged:
            _ReadRenderSettings();
            break;
        case kVYRMessageTerrainHeightsChanged:
        {
            // Both words pack a range, first in the high 16 bits and last in the low: 0x00030007
            // is 3 to 7. The arguments go first corner, then last corner.
            const Uint32 xs = message->GetData(1);
            const Uint32 zs = message->GetData(2);
            _TerrainChanged(static_cast<Sint32>(xs >> 16), static_cast<Sint32>(zs >> 16),
                            static_cast<Sint32>(xs & 0xffff), static_cast<Sint32>(zs & 0xffff));
            break;
        }
        case kVYRMessageLongTerrainOperationBegin:
            mbDeferring = true;
            // Starts inside out, first beyond last, so a rectangle that nothing has widened fails
            // the test at the end message.
            mDeferredRect[0] = static_cast<Sint32>(mVerticesX);
            mDeferredRect[1] = static_cast<Sint32>(mVerticesZ);
            mDeferredRect[2] = mDeferredRect[3] = 0;
            break;
        case kVYRMessageLongTerrainOperationEnd:
            mbDeferring = false;
            if (mbShadowsEnabled && mDeferredRect[0] <= mDeferredRect[2])
            {
                KWRect redrawn;
                // After the redraw, the terrain's second update of the same rectangle.
                if (_TerrainChanged(mDeferredRect[0], mDeferredRect[1], mDeferredRect[2],
                                    mDeferredRect[3], &redrawn))
                    mpTerrain->UpdateVertexLighting(redrawn);
            }
            // Taken: a stray end without a begin must not sweep the old rectangle again.
            mDeferredRect[0] = 1, mDeferredRect[2] = 0;
            break;
        default:
            break;
    }
    return true;
}
