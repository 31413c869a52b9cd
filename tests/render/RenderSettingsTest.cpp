/*
 * Pins down the render settings: how many there are, their defaults and bounds, their names and
 * abbreviations, lookup by text, storing, assignment and interface queries. Bool, int and float
 * settings are separate kinds, each with its own ids, and an id is also the index into its kind's
 * entries. Each test builds its own settings object, so a value changed in one does not reach the
 * next. The tables hold chosen samples, not the full list of settings.
 */
#include "render/settings/cVYRRenderSettings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using cRS = cIVYRRenderSettings;

TEST(RenderSettingsTest, AFreshSetHoldsTheRegisteredDefaults)
{
    const cVYRRenderSettings settings;
    // Adding or removing a setting changes one of these counts, so the number here has to change
    // with it.
    EXPECT_EQ(settings.GetBoolCount(), 38u);
    EXPECT_EQ(settings.GetIntCount(), 24u);
    EXPECT_EQ(settings.GetFloatCount(), 15u);

    struct
    {
        Uint32 id;
        bool value;
    } const bools[] = {{cRS::kForceSoftwareDriver, false},
                       {cRS::kRenderShadows, true},
                       {cRS::kShowUpdateRegions, false},
                       {cRS::kRenderSnapshot, false},
                       {cRS::kPreferOpaque, false},
                       {cRS::kUseViewCleanup, false},
                       {cRS::kDoAutoZoomAndRotationChanges, true}};
    for (const auto& row : bools)
        EXPECT_EQ(settings.GetBool(row.id), row.value) << settings.GetBoolName(row.id);

    struct
    {
        Uint32 id;
        // The bounds are part of what is registered. Where both are 0 they do not describe a
        // range: 10000 for kMaxParticlesTarget lies outside 0..0 and is still the default.
        Sint32 value, lower, upper;
    } const ints[] = {{cRS::kViewOffsetY, 0, 0, 0},
                      {cRS::kTextureBits, 32, 0, 0},
                      {cRS::kMaxParticlesTarget, 10000, 0, 0},
                      {cRS::kEffectPriorityLevel, 5, 1, 5},
                      {cRS::kBackingStoreMaxZoomFlora, 5, 0, 5},
                      {cRS::kShadowQuality, 2, 0, 0},
                      {cRS::kMinPedZoom, 4, 0, 0},
                      {cRS::kStringTextureCacheSize, 1024, 0, 0}};
    for (const auto& row : ints)
    {
        const auto& entry = settings.GetIntEntries()[row.id];
        // Ids must match positions in the entries, since callers index the entries directly by id.
        // An entry registered out of order fails here before its value is looked at.
        EXPECT_EQ(entry.id, row.id);
        EXPECT_EQ(settings.GetInt(row.id), row.value) << entry.name;
        EXPECT_EQ(entry.lower, row.lower) << entry.name;
        EXPECT_EQ(entry.upper, row.upper) << entry.name;
    }

    struct
    {
        Uint32 id;
        Float32 value, lower, upper;
    } const floats[] = {{cRS::kParticleEffectsLOD, 5.0f, 1.0f, 10.0f},
                        {cRS::kSplatTextureScale, 50.0f, 1.0f, 128.0f},
                        {cRS::kTexBindMaxFree, 2.0f, 0.0f, 32.0f},
                        {cRS::kRenderModelThresholdScroll, 40.0f, 0.0f, 0.0f},
                        {cRS::kOpaqueUIAlphaValue, 0.55f, 0.0f, 0.0f}};
    for (const auto& row : floats)
    {
        const auto& entry = settings.GetFloatEntries()[row.id];
        EXPECT_EQ(settings.GetFloat(row.id), row.value) << entry.name;
        EXPECT_EQ(entry.lower, row.lower) << entry.name;
        EXPECT_EQ(entry.upper, row.upper) << entry.name;
    }
    // The default is given as its bit pattern, so the expected value does not depend on how a
    // decimal literal would be rounded.
    EXPECT_EQ(std::bit_cast<Uint32>(settings.GetFloat(cRS::kLightingUpdateDelta)), 0x38d1b717u);
}

// The registered name is the constant's name without the k, in lower case, and the abbreviation is
// its capital letters in lower case. Runs of capitals count letter by letter: LODOffset gives l,
// o, d, o, and OpaqueUIAlphaValue gives o, u, i, a, v.
TEST(RenderSettingsTest, NamesAndAbbreviationsComeFromTheRegisteredNames)
{
    const cVYRRenderSettings settings;
    struct
    {
        char kind;
        Uint32 id;
        const char* name;
        const char* abbreviation;
    } const rows[] = {
        {'b', cRS::kRenderShadows, "rendershadows", "rs"},
        {'b', cRS::kRenderUI, "renderui", "rui"},
        {'b', cRS::kDoAutoZoomAndRotationChanges, "doautozoomandrotationchanges", "dazarc"},
        {'i', cRS::kLODOffset, "lodoffset", "lodo"},
        {'i', cRS::kEffectPriorityLevel, "effectprioritylevel", "epl"},
        {'f', cRS::kOpaqueUIAlphaValue, "opaqueuialphavalue", "ouiav"},
    };
    for (const auto& row : rows)
    {
        switch (row.kind)
        {
            case 'b':
                // Names are C strings, so the text has to be compared with EXPECT_STREQ; EXPECT_EQ
                // on two char pointers would compare addresses.
                EXPECT_STREQ(settings.GetBoolName(row.id), row.name);
                EXPECT_EQ(settings.GetBoolEntries()[row.id].abbreviation, row.abbreviation);
                break;
            case 'i':
                EXPECT_STREQ(settings.GetIntName(row.id), row.name);
                EXPECT_EQ(settings.GetIntEntries()[row.id].abbreviation, row.abbreviation);
                break;
            default:
                EXPECT_STREQ(settings.GetFloatName(row.id), row.name);
                EXPECT_EQ(settings.GetFloatEntries()[row.id].abbreviation, row.abbreviation);
        }
    }
}

// A lookup returns the id, or -1 when nothing matches. Case is ignored, so "RS" and "rs" both find
// 9, but the match must be whole: "rendershadow" misses by one letter and "kRenderShadows" by its
// prefix. Null and empty queries also give -1, and a name of one kind is not found through
// another.
TEST(RenderSettingsTest, FindTakesNamesAndAbbreviationsOfItsOwnKind)
{
    const cVYRRenderSettings settings;
    struct
    {
        char kind;
        const char* query;
        // Signed, unlike the ids in the other tables, because -1 has to fit. The 9 is
        // kRenderShadows written as a number, which ties the lookup to that position.
        Sint32 id;
    } const rows[] = {
        {'b', "RenderShadows", 9},
        {'b', "rendershadows", 9},
        {'b', "RS", 9},
        {'b', "kRenderShadows", -1},
        {'b', "", -1},
        {'i', "RenderShadows", -1},
        {'f', "RenderShadows", -1},
        {'i', "", -1},
        {'f', "", -1},
        {'b', nullptr, -1},
        // Shared abbreviations find the lower id; the later one only by its name.
        {'b', "uss", cRS::kUseSecondStage},
        {'b', "usescreenshake", cRS::kUseScreenShake},
        {'b', "rendersnapshot", cRS::kRenderSnapshot},
        {'i', "sd", cRS::kShadowDebug},
        {'i', "SoundDetail", cRS::kSoundDetail},
        {'f', "pd", cRS::kParticleDensity},
        {'f', "particledamping", cRS::kParticleDamping},
        {'i', "LODO", cRS::kLODOffset},
        {'f', "OpaqueUIAlphaValue", cRS::kOpaqueUIAlphaValue},
        {'b', "rendershadow", -1},
    };
    for (const auto& row : rows)
    {
        // Anything other than 'b' or 'i' goes to the float lookup, so a new row needs its kind
        // letter right.
        const Sint32 found = row.kind == 'b'   ? settings.FindBool(row.query)
                             : row.kind == 'i' ? settings.FindInt(row.query)
                                               : settings.FindFloat(row.query);
        EXPECT_EQ(found, row.id) << row.kind << " " << (row.query ? row.query : "(null)");
    }
}

// The registered bounds are not applied on storing: 9 stays although kEffectPriorityLevel is
// registered as 1 to 5, and 500 stays above the 128 of kSplatTextureScale. Code that needs a value
// in range has to limit it itself.
TEST(RenderSettingsTest, SetStoresUnclampedValuesButKeepsAFloatAgainstNaN)
{
    cVYRRenderSettings settings;
    settings.SetInt(cRS::kEffectPriorityLevel, 9);
    EXPECT_EQ(settings.GetInt(cRS::kEffectPriorityLevel), 9);
    settings.SetFloat(cRS::kSplatTextureScale, 500.0f);
    EXPECT_EQ(settings.GetFloat(cRS::kSplatTextureScale), 500.0f);
    settings.SetBool(cRS::kRenderShadows, false);
    EXPECT_FALSE(settings.GetBool(cRS::kRenderShadows));

    // A NaN is refused and the earlier value, here the default 6, remains. Infinity is not
    // filtered, so a reader can still meet a float that is not finite.
    settings.SetFloat(cRS::kRenderModelThreshold, std::numeric_limits<Float32>::quiet_NaN());
    EXPECT_EQ(settings.GetFloat(cRS::kRenderModelThreshold), 6.0f);
    settings.SetFloat(cRS::kRenderModelThreshold, std::numeric_limits<Float32>::infinity());
    EXPECT_TRUE(std::isinf(settings.GetFloat(cRS::kRenderModelThreshold)));
}

TEST(RenderSettingsTest, AssignmentCopiesTheValuesAndKeepsTheTargetsCount)
{
    cVYRRenderSettings* application = cVYRRenderSettings::New();
    // New hands the object out with nothing counted yet: after two AddRef calls the releases at
    // the end return 1 and then 0.
    application->AddRef();
    application->AddRef();
    cVYRRenderSettings saved;
    EXPECT_EQ(saved.GetBoolEntries(), application->GetBoolEntries());

    // Save, change and restore: the values changed below must come back from the copy, which shows
    // that the saved set does not share its values with the application's.
    saved = *application;
    application->SetBool(cRS::kRenderShadows, false);
    application->SetFloat(cRS::kRenderModelThreshold, 40.0f);
    *application = saved;
    EXPECT_TRUE(application->GetBool(cRS::kRenderShadows));
    EXPECT_EQ(application->GetFloat(cRS::kRenderModelThreshold), 6.0f);
    // Still two references: the copy left the count alone.
    EXPECT_EQ(application->Release(), 1u);
    // This was the last reference to an object made by New, so the pointer must not be used after
    // it.
    EXPECT_EQ(application->Release(), 0u);
}

TEST(RenderSettingsTest, AnswersOnlyTheBaseInterface)
{
    cVYRRenderSettings settings;
    // Starts as null so that the check after the refused query shows no pointer was handed out.
    void* out = nullptr;
    EXPECT_FALSE(settings.QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(settings.QueryInterface(kKWUnknownIID, &out));
    // A void pointer carries no type, so the expected address is that of the cIKWUnknown base,
    // which need not equal the address of the whole object. The successful query also took a
    // reference, which the Release below gives back.
    EXPECT_EQ(out, static_cast<cIKWUnknown*>(&settings));
    // Made in place, its count never destroys it.
    EXPECT_EQ(settings.Release(), 0u);
}
