/*
 * Checks the draw context against a driver that writes each call down as text, so a test can
 * compare exactly what was sent and in what order. The context keeps a packed state word and a
 * record per texture unit, and much of the testing is about when a request is answered from these
 * and when it reaches the driver. Taking the log also empties it, so tests take it once after
 * their preparation to drop those calls. Further tests cover the matrices, depth offset, palette
 * tint, second pass, cell rectangle rotation and the shaded box.
 */
#include "RecordingDriver.h"

#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRMeshRecord.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewProjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Bits = cVYRDrawStateBits;
using Calls = std::vector<std::string>;

// After Init, with the driver's log emptied and every forcing setting off.
class DrawContext : public ::testing::Test
{
protected:
    // The driver's mode is filled in before Init, which reads the unit count from it. The loop
    // turns the second stage off with the rest, and the line after it turns it on again, so tests
    // start with two usable units.
    void SetUp() override
    {
        driver.mode.textureUnits = 2;
        driver.mode.multitexture = 1;
        for (Uint32 id :
             {cIVYRRenderSettings::kUseSecondStage, cIVYRRenderSettings::kForceNoAlphaBlend,
              cIVYRRenderSettings::kForceNoAlphaTest, cIVYRRenderSettings::kForceTextureRepeat,
              cIVYRRenderSettings::kForceBilinear, cIVYRRenderSettings::kForcePointSampling})
            settings.SetBool(id, false);
        settings.SetBool(cIVYRRenderSettings::kUseSecondStage, true);
        context.SetDriver(&driver);
        context.SetRenderSettings(&settings);
        context.Init();
        // Drops whatever Init sent, so that a test's first Take holds its own calls only.
        driver.Take();
    }

    cRecordingDriver driver;
    cVYRRenderSettings settings;
    cVYRDrawContext context;
};

// A descriptor is a pair of words: the value holds the fields, and the mask tells which of them
// the descriptor decides. A don't-care field is missing from the mask.
struct sDescriptorRow
{
    const char* name;
    Bits bits;
    Uint32 value;
    Uint32 mask;
};

TEST(DrawStateBits, ConstructorBuildsTheDescriptorWords)
{
    const Uint32 x = Bits::kDontCare;
    // Preset A adds up as 7 for the colour write, depth write and depth test flags, 3 << 7 for the
    // depth function, 1 << 10 for the alpha function, 4 << 13 and 5 << 17 for the blend factors, 8
    // << 21 for the reference, 1 << 25 and 1 << 29 for the two environment modes: 0x230A8587.
    // Preset B leaves unit 1's mode open, so the top three bits drop out of its mask, giving
    // 0x1FFFFFFF.
    const sDescriptorRow rows[] = {
        {"preset A from its fields",
         Bits(true, true, true, false, false, 0, false, 3, 4, 5, 1, 0.5f, 1, 1), 0x230A8587,
         0xFFFFFFFF},
        {"preset B from its fields",
         Bits(true, false, true, false, true, 1, false, 3, 4, 5, 1, 0.5f, 1, x), 0x030A85B5,
         0x1FFFFFFF},
        {"every field don't-care keeps the flags and bit 28 only",
         Bits(true, false, false, true, false, 2, true, x, x, x, x, -1.0f, x, x),
         Bits::kColourWrite | Bits::kAlphaTest | Bits::kTexture0 | Bits::kTexture1 |
             Bits::kFaceCulling,
         Bits::kFlags | Bits::kTexture1},
        {"one texture unit clears bit 28",
         Bits(false, false, false, false, false, 1, false, x, x, x, x, -1.0f, x, x),
         Bits::kTexture0, Bits::kFlags | Bits::kTexture1},
        {"no texture unit clears both",
         Bits(false, false, false, false, false, 0, false, x, x, x, x, -1.0f, x, x), 0,
         Bits::kFlags | Bits::kTexture1},
        {"fields wider than their bits are masked",
         Bits(false, false, false, false, false, 0, false, 0xf, x, x, x, -1.0f, x, x),
         7u << Bits::kDepthFuncShift, Bits::kFlags | Bits::kTexture1 | Bits::kDepthFuncMask},
        {"a reference of 1.0 is fifteen fifteenths",
         Bits(false, false, false, false, false, 0, false, x, x, x, x, 1.0f, x, x),
         15u << Bits::kAlphaReferenceShift,
         Bits::kFlags | Bits::kTexture1 | Bits::kAlphaReferenceMask},
    };
    // The words are compared whole, so a stray bit outside a row's mask fails as well.
    for (const sDescriptorRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.bits.value, row.value);
        EXPECT_EQ(row.bits.mask, row.mask);
    }
    // A NaN reference must not reach the integer conversion.
    EXPECT_EQ(Bits::QuantiseAlphaReference(std::numeric_limits<Float32>::quiet_NaN()), 0u);
}

TEST_F(DrawContext, InitReadsTheDriverAndSetsThePresets)
{
    EXPECT_EQ(context.GetDefaultDrawState().value, 0x230A8587u);
    EXPECT_EQ(context.GetDefaultDrawState().mask, 0xFFFFFFFFu);
    EXPECT_EQ(context.GetTintDrawState().value, 0x030A85B5u);
    EXPECT_EQ(context.GetTintDrawState().mask, 0x1FFFFFFFu);
    // The two combine settings are compared field by field with fixed values. Setting B is the one
    // ApplyTintPreset later puts on unit 0.
    const cVYRTextureCombine a{2, {0x00, 0x01, 0x01}, 0, {0x01, 0x03, 0x01}, 0, 0, 0};
    const cVYRTextureCombine b{2, {0x02, 0x00, 0x01}, 1, {0x02, 0x00, 0x01}, 0, 0, 0};
    EXPECT_EQ(context.GetCombineA(), a);
    EXPECT_EQ(context.GetCombineB(), b);
    EXPECT_EQ(context.GetUnitRecordCount(), 2u);
    const cVYRTextureUnitState* unit = context.GetUnitRecord(1);
    ASSERT_NE(unit, nullptr);
    // A new record holds all ones as its texture name, not 0.
    EXPECT_EQ(unit->texture, 0xFFFFFFFFu);
    EXPECT_EQ(unit->combine.plainMode, 1);
    // Asking past the last record gives null, so callers with a unit number from elsewhere have to
    // check.
    EXPECT_EQ(context.GetUnitRecord(2), nullptr);
    EXPECT_EQ(context.palette.size(), 4u * cVYRDrawContext::kPaletteSize);

    // A second Init changes nothing, and a one-unit driver still gets two records.
    context.Init();
    // Init is guarded against running twice: were it to run again, it could send calls behind a
    // cache that already describes the driver.
    EXPECT_TRUE(driver.Take().empty());
    cRecordingDriver single;
    cVYRDrawContext other;
    other.SetDriver(&single);
    other.Init();
    // The driver's own count stays 1 while the records are at least two, so state for unit 1 can
    // be kept even where the driver has no such unit. This context also has no render settings,
    // and Init copes with that.
    EXPECT_EQ(other.GetTextureUnitCount(), 1u);
    EXPECT_EQ(other.GetUnitRecordCount(), 2u);
}

// One case of the table below. The calls made by before are thrown away, and those made by action
// must equal expected, in number, order and text.
struct sDrawCallRow
{
    const char* name;
    std::function<void(cVYRDrawContext&, cVYRRenderSettings&)> before;
    std::function<void(cVYRDrawContext&)> action;
    Calls expected;
};

const Uint32 kX = Bits::kDontCare;

// Each row fixes what the context sends for one kind of request. Mostly a call is left out when
// the cache already holds the value; the exceptions have rows of their own, such as BindTexture,
// which sends every time, and ResetAllTextureUnits, which sends the Disable calls too although
// those flags are already clear.
TEST_F(DrawContext, SendsOnlyWhatChanges)
{
    auto none = [](cVYRDrawContext&, cVYRRenderSettings&) {};
    // Puts the cache at preset A: colour write, depth write and depth test on, the other flags
    // off, depth function 3, blend factors 4 and 5, both environment modes 1. Rows that begin from
    // here expect calls only for departures from it.
    auto applyA = [](cVYRDrawContext& c, cVYRRenderSettings&)
    { c.ApplyDrawState(c.GetDefaultDrawState()); };
    const Calls unitTail = {};
    // In the expected calls, Enable and Disable take 0 for the alpha test, 1 for the depth test, 3
    // for face culling, 4 for blending, 5 for texturing and 6 for fog. TexParameteri takes 0 and 1
    // for the filters, 2 and 3 for the wrap modes. The first row has no Disable, since a zero
    // cache already has the unused flags off.
    const sDrawCallRow rows[] = {
        {"preset A from a zero cache sends every changed group, then unit 0's parameters",
         none,
         [](cVYRDrawContext& c) { c.ApplyDrawState(c.GetDefaultDrawState()); },
         {"ActiveTexture(0)", "ColorMask(1)", "DepthMask(1)", "Enable(1)", "DepthFunc(3)",
          "AlphaFunc(1,0.533334)", "BlendFunc(4,5)", "TexEnvi(0,0,1)", "ActiveTexture(1)",
          "TexEnvi(0,0,1)", "ActiveTexture(0)", "ActiveTexture(0)", "TexParameteri(0,2,3)",
          "TexParameteri(0,3,3)", "ActiveTexture(0)", "TexParameteri(0,0,1)",
          "TexParameteri(0,1,7)"}},
        {"the same descriptor twice sends nothing",
         applyA,
         [](cVYRDrawContext& c) { c.ApplyDrawState(c.GetDefaultDrawState()); },
         {}},
        {"a descriptor re-sends unit 0's addressing changed in between and drops matrices",
         [](cVYRDrawContext& c, cVYRRenderSettings&)
         {
             // Both changes bypass the descriptor, so its state bits still match the cache.
             // Applying it again must nevertheless put unit 0's wrap modes back to 3 and take the
             // projection off unit 1. The filters were not touched and are not sent.
             c.ApplyDrawState(c.GetDefaultDrawState());
             c.SetTextureAddressing(2, 2, 0);
             const Float32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
             c.SetTexCoordProjection(m, 1);
         },
         [](cVYRDrawContext& c) { c.ApplyDrawState(c.GetDefaultDrawState()); },
         {"ActiveTexture(0)", "TexParameteri(0,2,3)", "TexParameteri(0,3,3)", "ActiveTexture(1)",
          "SetTexCoordIndex(0)", "ActiveTexture(1)", "SetTextureMatrix(none,3,2,1)"}},
        {"forced-off blending disables the driver but keeps the cache bit",
         [](cVYRDrawContext& c, cVYRRenderSettings& s)
         {
             // The presets differ in depth write, blending and unit 0's texturing, which accounts
             // for the three calls after ActiveTexture. Blending comes out as Disable because of
             // the setting.
             c.ApplyDrawState(c.GetDefaultDrawState());
             s.SetBool(cIVYRRenderSettings::kForceNoAlphaBlend, true);
         },
         [](cVYRDrawContext& c)
         {
             // The cache keeps what the descriptor asked for, not what the driver was told, so the
             // two differ on purpose here.
             c.ApplyDrawState(c.GetTintDrawState());
             EXPECT_TRUE(c.GetCachedState() & Bits::kBlending);
         },
         {"ActiveTexture(0)", "DepthMask(0)", "Disable(4)", "Enable(5)"}},
        {"SetBlending(true) while forced off disables and clears the bit",
         [](cVYRDrawContext& c, cVYRRenderSettings& s)
         {
             // The tint preset sets the blending bit first; without it the forced-off request
             // would equal the cache and there would be no call to see.
             c.ApplyDrawState(c.GetTintDrawState());
             s.SetBool(cIVYRRenderSettings::kForceNoAlphaBlend, true);
         },
         [](cVYRDrawContext& c)
         {
             // Unlike a descriptor, this setter applies the forcing before it touches the cache,
             // so true is stored as false.
             c.SetBlending(true);
             EXPECT_FALSE(c.GetCachedState() & Bits::kBlending);
         },
         {"Disable(4)"}},
        {"forced-off alpha test disables the driver but keeps the cache bit",
         [](cVYRDrawContext&, cVYRRenderSettings& s)
         { s.SetBool(cIVYRRenderSettings::kForceNoAlphaTest, true); },
         [](cVYRDrawContext& c)
         {
             // Value and mask name a single bit, so no other group is sent. Unit 0's wrap modes
             // and filters follow all the same, as they have not been sent before in this context.
             c.ApplyDrawState(Bits(Bits::kAlphaTest, Bits::kAlphaTest));
             EXPECT_TRUE(c.GetCachedState() & Bits::kAlphaTest);
         },
         {"ActiveTexture(0)", "Disable(0)", "ActiveTexture(0)", "TexParameteri(0,2,3)",
          "TexParameteri(0,3,3)", "ActiveTexture(0)", "TexParameteri(0,0,1)",
          "TexParameteri(0,1,7)"}},
        {"without the second stage unit 1's bits reach the cache only",
         [](cVYRDrawContext& c, cVYRRenderSettings& s)
         {
             // The preset is applied while the second stage is still on, so both units' state is
             // in the driver before the setting changes.
             c.ApplyDrawState(c.GetDefaultDrawState());
             s.SetBool(cIVYRRenderSettings::kUseSecondStage, false);
         },
         [](cVYRDrawContext& c)
         {
             // Mode 4 and the texturing bit for unit 1 differ from preset A, yet only the opening
             // ActiveTexture(0) goes out. The cache still takes them in.
             c.ApplyDrawState(Bits(Bits::kTexture1 | (4u << Bits::kEnvMode1Shift),
                                   Bits::kTexture1 | Bits::kEnvMode1Mask));
             EXPECT_EQ(c.GetCachedState() & (Bits::kTexture1 | Bits::kEnvMode1Mask),
                       Bits::kTexture1 | (4u << Bits::kEnvMode1Shift));
         },
         {"ActiveTexture(0)"}},
        {"without the second stage BindTexture on unit 1 only records the name",
         [](cVYRDrawContext&, cVYRRenderSettings& s)
         { s.SetBool(cIVYRRenderSettings::kUseSecondStage, false); },
         [](cVYRDrawContext& c)
         {
             // The name is stored although unit 1 is out of use, so the record can be read later.
             // Unit 0 is not affected by the setting.
             c.BindTexture(42, 1);
             EXPECT_EQ(c.GetUnitRecord(1)->texture, 42u);
             c.BindTexture(43, 0);
         },
         {"BindTextureToUnit(43,0)"}},
        {"BindTexture always reaches the driver",
         none,
         [](cVYRDrawContext& c)
         {
             // The same name on the same unit is sent again: the record is no reason to skip a
             // binding.
             c.BindTexture(7, 0);
             c.BindTexture(7, 0);
         },
         {"BindTextureToUnit(7,0)", "BindTextureToUnit(7,0)"}},
        {"an alpha reference of 0.5 is cached as 8 and compared as 8/15",
         applyA,
         [](cVYRDrawContext& c)
         {
             // The reference is left open, so the cached 8 is turned back into 8/15 and sent with
             // the new function.
             c.SetAlphaFunc(4, Bits::kDontCareReference);
             // 0.5 x 15 is 7.5, stored as 8. The comparison uses 8/15, about 0.533, which is not
             // 0.5, so the same request is sent again each time. The driver gets the exact 0.5,
             // not the rounded step.
             c.SetAlphaFunc(kX, 0.5f);
             EXPECT_EQ((c.GetCachedState() & Bits::kAlphaReferenceMask) >>
                           Bits::kAlphaReferenceShift,
                       8u);
             c.SetAlphaFunc(kX, 0.5f);
         },
         {"AlphaFunc(4,0.533333)", "AlphaFunc(4,0.5)", "AlphaFunc(4,0.5)"}},
        {"SetBlendFunc keeps a don't-care factor",
         applyA,
         [](cVYRDrawContext& c)
         {
             // Preset A already has source factor 4 and the other factor is open, so nothing is
             // sent. After the change to 1 and 0 the same request gives 4 and 0, the open factor
             // being filled from the cache.
             c.SetBlendFunc(4, kX);
             c.SetBlendFunc(1, 0);
             c.SetBlendFunc(4, kX);
         },
         {"BlendFunc(1,0)", "BlendFunc(4,0)"}},
        {"SetDepthFunc ignores don't-care and the cached function",
         applyA,
         [](cVYRDrawContext& c)
         {
             // The first request is open and the second is preset A's own function, so only 7 goes
             // out.
             c.SetDepthFunc(kX);
             c.SetDepthFunc(3);
             c.SetDepthFunc(7);
         },
         {"DepthFunc(7)"}},
        {"single flags compare with the cache",
         applyA,
         [](cVYRDrawContext& c)
         {
             // Colour write and depth test are already on in preset A. The second culling request
             // finds the first in the cache.
             c.SetColourWrite(true);
             c.SetDepthWrite(false);
             c.SetDepthTest(true);
             c.SetFaceCulling(true);
             c.SetFaceCulling(true);
         },
         {"DepthMask(0)", "Enable(3)"}},
        {"texturing unit 1 on switches both, unit 0 off switches both",
         applyA,
         [](cVYRDrawContext& c)
         {
             // Unit 1 cannot be on without unit 0, so one call may send for both. Unit 3 has no
             // record and no cache bit, and its request goes straight to the driver.
             c.SetTexturing(true, 1);
             c.SetTexturing(false, 0);
             c.SetTexturing(true, 3);
         },
         {"ActiveTexture(0)", "Enable(5)", "ActiveTexture(1)", "Enable(5)", "ActiveTexture(0)",
          "Disable(5)", "ActiveTexture(1)", "Disable(5)", "ActiveTexture(3)", "Enable(5)"}},
        {"environment modes are cached per unit; units past the records do nothing",
         applyA,
         [](cVYRDrawContext& c)
         {
             // Preset A has mode 1 on both units, so the first request is dropped, as is the open
             // one. Units 2 and 5 lie past the two records, so their requests end without a call.
             c.SetTextureEnvMode(1, 0);
             c.SetTextureEnvMode(0, 0);
             c.SetTextureEnvMode(kX, 1);
             c.SetTextureEnvMode(3, 1);
             c.SetTextureEnvMode(3, 2);
             c.BindTexture(9, 2);
             c.SetTexGen(16, 5);
         },
         {"ActiveTexture(0)", "TexEnvi(0,0,0)", "ActiveTexture(1)", "TexEnvi(0,0,3)"}},
        {"a combine setting goes to the driver and sets mode 4",
         applyA,
         [](cVYRDrawContext& c)
         {
             // A combine setting is marked in the cache as mode 4, so asking for mode 4 afterwards
             // finds it in place and sends nothing.
             c.SetTextureCombine(c.GetCombineB(), 1);
             EXPECT_EQ((c.GetCachedState() & Bits::kEnvMode1Mask) >> Bits::kEnvMode1Shift, 4u);
             EXPECT_EQ(c.GetUnitRecord(1)->combine, c.GetCombineB());
             c.SetTextureEnvMode(4, 1);
         },
         {"SetTextureCombiner(1)"}},
        {"forced repeat and forced point sampling replace the requests",
         [](cVYRDrawContext&, cVYRRenderSettings& s)
         {
             // With point sampling and bilinear both forced, point sampling wins: the filters go
             // out as 0 and 0.
             s.SetBool(cIVYRRenderSettings::kForceTextureRepeat, true);
             s.SetBool(cIVYRRenderSettings::kForcePointSampling, true);
             s.SetBool(cIVYRRenderSettings::kForceBilinear, true);
         },
         [](cVYRDrawContext& c)
         {
             c.SetTextureAddressing(2, 2, 0);
             c.SetTextureFiltering(1, 7, 0);
             // The record holds the requested 2 while the driver was given 3. Later requests are
             // compared with the record, so the repeat below is dropped.
             EXPECT_EQ(c.GetUnitRecord(0)->wrapS, 2u);
             c.SetTextureAddressing(2, 2, 0);
         },
         {"ActiveTexture(0)", "TexParameteri(0,2,3)", "TexParameteri(0,3,3)", "ActiveTexture(0)",
          "TexParameteri(0,0,0)", "TexParameteri(0,1,0)"}},
        {"texture coordinate projection and its reset",
         applyA,
         [](cVYRDrawContext& c)
         {
             // The 2 on the diagonal marks the matrix, so that its arrival in the record can be
             // checked. The second reset finds the unit in its default state and sends nothing.
             const Float32 m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
             c.SetTexCoordProjection(m, 1);
             EXPECT_EQ(c.GetUnitRecord(1)->matrix[0], 2.0f);
             c.ResetTextureUnit(1);
             c.ResetTextureUnit(1);
         },
         {"ActiveTexture(1)", "SetTexCoordIndex(16)", "ActiveTexture(1)",
          "SetTextureMatrix(m,4,2,1)", "ActiveTexture(1)", "SetTexCoordIndex(0)",
          "ActiveTexture(1)", "SetTextureMatrix(none,3,2,1)"}},
        {"ResetAllTextureUnits re-sends everything even from preset A and lets every driver filter",
         applyA,
         [](cVYRDrawContext& c) { c.ResetAllTextureUnits(); },
         {"ActiveTexture(0)",
          "SetTextureMatrix(none,3,2,1)",
          "SetTexCoordIndex(0)",
          "ActiveTexture(1)",
          "SetTextureMatrix(none,3,2,1)",
          "SetTexCoordIndex(0)",
          "Enable(7)",
          "ActiveTexture(0)",
          "ColorMask(1)",
          "DepthMask(1)",
          "Enable(1)",
          "Disable(0)",
          "Disable(4)",
          "Disable(5)",
          "Disable(3)",
          "DepthFunc(3)",
          "AlphaFunc(1,0.533334)",
          "BlendFunc(4,5)",
          "TexEnvi(0,0,1)",
          "ActiveTexture(1)",
          "Disable(5)",
          "TexEnvi(0,0,1)",
          "ActiveTexture(0)",
          "ActiveTexture(0)",
          "TexParameteri(0,2,3)",
          "TexParameteri(0,3,3)",
          "ActiveTexture(0)",
          "TexParameteri(0,0,1)",
          "TexParameteri(0,1,7)"}},
        {"the top of the draw-state stack, or preset A when empty",
         none,
         [](cVYRDrawContext& c)
         {
             // The descriptor on the stack decides the depth test alone, so Enable(1) is the only
             // state call; the rest is unit 0's first set of parameters.
             c.GetDrawStateStack().push_back(Bits(Bits::kDepthTest, Bits::kDepthTest));
             c.ApplyTopDrawState();
         },
         {"ActiveTexture(0)", "Enable(1)", "ActiveTexture(0)", "TexParameteri(0,2,3)",
          "TexParameteri(0,3,3)", "ActiveTexture(0)", "TexParameteri(0,0,1)",
          "TexParameteri(0,1,7)"}},
        {"fog keeps the unknown values out",
         none,
         [](cVYRDrawContext& c)
         {
             // An unknown start or end is left out, so the first call sends only the mode and the
             // colour. The third has no colour and the same start, so only the end of 300 is sent.
             const Float32 colour[4] = {0.5f, 0.25f, 1.0f, 1.0f};
             c.SetFog(true, &colour, kVYRUnknownFogValue, kVYRUnknownFogValue);
             c.SetFog(true, &colour, 100.0f, 200.0f);
             c.SetFog(true, nullptr, 100.0f, 300.0f);
             c.SetFog(false, nullptr, kVYRUnknownFogValue, kVYRUnknownFogValue);
         },
         {"Enable(6)", "Fogi(0,2)", "Fogfv(1,0.5)", "Fogfv(3,100)", "Fogfv(4,200)", "Fogfv(4,300)",
          "Disable(6)"}},
        {"ambient colour overrides, modulation and restore",
         none,
         [](cVYRDrawContext& c)
         {
             // The first three calls together give a single white. Half times white gives 0.5, the
             // first restore brings white back, and the second has nothing left to restore.
             c.RestoreAmbientColour();
             c.SetLighting(true);
             c.SetLighting(true);
             const Float32 half[3] = {0.5f, 0.5f, 0.5f};
             c.ModulateAmbientColour(half);
             c.RestoreAmbientColour();
             c.RestoreAmbientColour();
             // A null material is accepted, and the ambient colour beside it still takes effect.
             // White is back once lighting is switched off.
             c.ApplyMaterial(nullptr, &half);
             c.SetLighting(false);
             c.SetOpacity(0.25f);
             c.ResetOpacity();
         },
         {"SetAmbientColor(1,1,1)", "SetAmbientColor(0.5,0.5,0.5)", "SetAmbientColor(1,1,1)",
          "SetAmbientColor(0.5,0.5,0.5)", "SetAmbientColor(1,1,1)", "SetMaterialAlpha(0.25)",
          "SetMaterialAlpha(1)"}},
        {"drawing passes index type 3 and the base",
         none,
         [](cVYRDrawContext& c)
         {
             // The index base is kept between calls, so the array must outlive the draws that use
             // it. The log shows a pointer as p, so this row checks types and counts but not the
             // start offset.
             static const Uint16 indices[6] = {0, 1, 2, 2, 1, 3};
             static const float vertices[4] = {};
             c.DrawArrays(1, 5, 4, vertices);
             c.SetIndexBase(0, indices);
             c.DrawIndexedFromBase(0, 3, 3);
             c.DrawIndexed(0, 6, indices);
         },
         {"SetVertexArray(5,0,p)", "DrawArrays(1,0,4)", "DrawElements(0,3,3,p)",
          "DrawElements(0,6,3,p)"}},
        {"a mesh draws its runs, indexed or not, and nothing without vertices",
         none,
         [](cVYRDrawContext& c)
         {
             static const Uint16 indices[6] = {0, 1, 2, 2, 1, 3};
             static const float vertices[4] = {};
             cVYRMeshVertexBuffer buffer{7, 4, vertices};
             // Each run is a primitive type, a start and a count. With indices the start moves the
             // pointer and is not seen in the log; without them it is the first vertex, as in
             // DrawArrays(1,3,3).
             cVYRMeshRecord mesh{&buffer, indices, {{0, 0, 3}, {1, 3, 3}}};
             c.DrawMesh(mesh);
             mesh.indices = nullptr;
             c.DrawMesh(mesh);
             // An empty buffer and a missing one both end the draw before the vertex array is set.
             buffer.vertexCount = 0;
             c.DrawMesh(mesh);
             mesh.vertexBuffer = nullptr;
             c.DrawMesh(mesh);
         },
         {"SetVertexArray(7,0,p)", "DrawElements(0,3,3,p)", "DrawElements(1,3,3,p)",
          "SetVertexArray(7,0,p)", "DrawArrays(0,0,3)", "DrawArrays(1,3,3)"}},
    };
    for (const sDrawCallRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row gets its own driver, settings copy and context, so neither cached state nor a
        // forced setting leaks into the next row. The fixture's settings are the starting point,
        // with the second stage on.
        cRecordingDriver rowDriver;
        rowDriver.mode.textureUnits = 2;
        rowDriver.mode.multitexture = 1;
        cVYRRenderSettings rowSettings = settings;
        cVYRDrawContext rowContext;
        rowContext.SetDriver(&rowDriver);
        rowContext.SetRenderSettings(&rowSettings);
        rowContext.Init();
        row.before(rowContext, rowSettings);
        rowDriver.Take();
        row.action(rowContext);
        EXPECT_EQ(rowDriver.Take(), row.expected);
    }
}

// Follows a view and then three kinds of model through to the matrix the driver receives. The
// context's matrices are row-major and the driver's are column-major, so row i, column j is read
// at j * 4 + i and the translation at 12 to 14.
TEST_F(DrawContext, ComposesTheModelViewMatrix)
{
    cVYRViewProjection projection;
    projection.SetScreenSize(800, 600);
    projection.SetOrthographic(-400, 400, -300, 300, 1, 1000);
    const Float32 eye[3] = {0, 0, 100};
    const Float32 target[3] = {0, 0, 0};
    const Float32 up[3] = {0, 1, 0};
    projection.SetEyePosition(eye);
    projection.LookAt(target, up);
    context.SetViewProjection(&projection);
    Calls calls = driver.Take();
    // Projection first, then the model view. The matrix mode is left at 0, so later model loads go
    // to the right matrix.
    ASSERT_EQ(calls, (Calls{"MatrixMode(1)", "LoadMatrixf()", "MatrixMode(0)", "LoadMatrixf()"}));
    // The projection is loaded transposed: the row-major element (0, 3) lands at 12.
    const Float32* p = projection.GetProjectionMatrix();
    EXPECT_EQ(driver.matrices[0][1], p[4]);
    EXPECT_EQ(driver.matrices[0][12], p[3]);
    // A copy, so the expected values below do not depend on the projection object staying as it
    // is.
    const cVYRModelTransform view = *projection.GetViewTransform();
    Float32 loaded[16];
    context.GetModelViewMatrix(loaded);
    EXPECT_FLOAT_EQ(loaded[14], view.translation[2]);

    // The view stays loaded until invalidated.
    context.FetchViewTransform();
    EXPECT_TRUE(driver.Take().empty());

    // A model with flags 0 loads the pure view.
    cVYRModelTransform identity;
    context.SetModelTransform(identity);
    context.GetModelViewMatrix(loaded);
    EXPECT_FLOAT_EQ(loaded[14], view.translation[2]);

    // A scaled, moved model: translation tv + sv (Rv tm), scale applied to the rotation columns.
    cVYRModelTransform model;
    model.translation[0] = 10;
    model.translation[1] = 20;
    model.translation[2] = 30;
    model.scale = 2;
    // The fields are written directly, so the flags have to be set by hand. With flags 0, as in
    // the case before, translation and scale would be passed over.
    model.kind = cVYRModelTransform::kTranslationSet | cVYRModelTransform::kScaleSet;
    context.SetModelTransform(model);
    context.GetModelViewMatrix(loaded);
    const Float32 sv = (view.kind & cVYRModelTransform::kScaleSet) ? view.scale : 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        // The model's origin goes through the view's rotation and scale, then the view's
        // translation is added. The model's own scale of 2 is absent here and shows up only in the
        // rotation columns.
        Float32 expected = view.translation[i];
        for (int j = 0; j < 3; ++j)
            expected += view.scale * view.rotation[i][j] * model.translation[j];
        EXPECT_NEAR(loaded[12 + i], expected, 1e-3f) << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(loaded[j * 4 + i], view.rotation[i][j] * view.scale * 2.0f, 1e-5f)
                << i << j;
    }
    (void)sv;

    // A general matrix: V x m, transposed, the view's scale left out.
    const Float32 m[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    context.LoadModelMatrix(m);
    context.GetModelViewMatrix(loaded);
    for (int i = 0; i < 3; ++i)
    {
        // The matrix moves by (5, 6, 7), held at 3, 7 and 11. That vector is rotated by the view
        // and added to the view's translation.
        const Float32 expected = view.rotation[i][0] * 5 + view.rotation[i][1] * 6 +
                                 view.rotation[i][2] * 7 + view.translation[i];
        EXPECT_NEAR(loaded[12 + i], expected, 1e-3f) << i;
    }
    EXPECT_EQ(loaded[15], 1.0f);
}

// Covers the two ways to shift depth: a level, multiplied by the setting, and a plain value.
// Either one reloads the projection, which is built again from the unshifted one, so level 0 gives
// back exactly the same floats.
TEST_F(DrawContext, DepthOffsetShiftsTheProjectionByTheSetting)
{
    cVYRViewProjection projection;
    projection.SetOrthographic(-1, 1, -1, 1, 1, 100);
    context.SetViewProjection(&projection);
    settings.SetInt(cIVYRRenderSettings::kDepthOffset, 3);
    // The first matrix the driver ever received is the unshifted projection; the model view came
    // after it.
    const std::vector<float> before = driver.matrices[0];
    driver.Take();
    context.SetDepthOffset(0);
    // Level 0 is where the context starts, so there is nothing to load.
    EXPECT_TRUE(driver.Take().empty());
    context.SetDepthOffset(2);
    // Only the projection is loaded, and the mode goes back to 0 for the model matrices that
    // follow.
    EXPECT_EQ(driver.Take(), (Calls{"MatrixMode(1)", "LoadMatrixf()", "MatrixMode(0)"}));
    EXPECT_NE(driver.matrices.back(), before);
    context.SetDepthOffset(0);
    EXPECT_EQ(driver.matrices.back(), before);

    // An offset given as it is: level 2 of setting 3 is the value 6.
    context.SetDepthOffset(2);
    const std::vector<float> byLevel = driver.matrices.back();
    context.SetDepthOffsetValue(6.0f);
    EXPECT_EQ(driver.matrices.back(), byLevel);
    // After a plain value the level reads as a marker and matches no real level. That is why level
    // 2 below is loaded again even though the value 6 gave the same matrix.
    EXPECT_EQ(context.GetDepthOffset(), cVYRDrawContext::kDepthOffsetByValue);
    driver.Take();
    context.SetDepthOffset(2);
    EXPECT_FALSE(driver.Take().empty()) << "a level after a value is loaded again";
    context.SetDepthOffsetValue(0.2f);
    EXPECT_NE(driver.matrices.back(), byLevel);
    context.SetDepthOffset(0);
    EXPECT_EQ(driver.matrices.back(), before) << "level 0 takes the value away";
}

TEST_F(DrawContext, TintsWithAPaletteColour)
{
    EXPECT_EQ(std::vector<Float32>(context.GetPaletteColour(3), context.GetPaletteColour(3) + 4),
              (std::vector<Float32>{0.2f, 0.2f, 0.4f, 0.6f}));
    EXPECT_EQ(std::vector<Float32>(context.GetPaletteColour(10), context.GetPaletteColour(10) + 4),
              (std::vector<Float32>{0.7f, 0.0f, 0.2f, 0.3f}));

    // The palette's size is the first index past its end. It is refused before any state is
    // changed.
    context.ApplyTintPreset(cVYRDrawContext::kPaletteSize);
    EXPECT_TRUE(driver.Take().empty());

    context.ApplyTintPreset(4);
    const Calls calls = driver.Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TexEnvfv(0,1,0.66)"), calls.end())
        << calls.size();
    ASSERT_FALSE(calls.empty());
    // The combine setting goes last. If the descriptor came after it, unit 0's mode would end as
    // the descriptor's 1 and not as 4.
    EXPECT_EQ(calls.back(), "SetTextureCombiner(0)");
    const Uint32 cache = context.GetCachedState();
    EXPECT_EQ((cache >> cVYRDrawStateBits::kEnvMode0Shift) & 7u, 4u);
    // Unit 0's environment mode is taken out of the comparison, since the combine setting has
    // replaced it. The other bits the tint preset decides must be as it gives them.
    const Uint32 others = context.GetTintDrawState().mask & ~cVYRDrawStateBits::kEnvMode0Mask;
    EXPECT_EQ(cache & others, context.GetTintDrawState().value & others);
    EXPECT_EQ(context.GetUnitRecord(0)->combine, context.GetCombineB());
}

// Where two textures cannot be drawn together, the geometry is drawn again with unit 1's texture
// on unit 0. The blending then has to do to the frame what unit 1's environment mode would have
// done to unit 0's result.
TEST_F(DrawContext, ASecondPassDrawsUnitOnesTextureOnUnitZero)
{
    using Bits = cVYRDrawStateBits;
    // Each row has unit 1's mode, whether blending stays on, the blend call to look for, and
    // whether unit 0 ends in mode 0 or keeps its mode 1. A null blend call means that the row
    // makes no claim about one.
    const struct
    {
        const char* name;
        Uint32 mode;
        bool blending;
        const char* blendCall;
        bool replaceOnUnitZero;
    } rows[] = {
        {"replace", 0, false, nullptr, true},
        {"modulate multiplies the frame", 1, true, "BlendFunc(0,2)", false},
        {"decal", 2, true, "BlendFunc(4,5)", true},
        {"another mode keeps the blending", 3, true, nullptr, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Both units texturing, modulate on unit 0, alpha test and additive blending on.
        const Uint32 value = Bits::kColourWrite | Bits::kDepthTest | Bits::kAlphaTest |
                             Bits::kBlending | Bits::kTexture0 | Bits::kTexture1 |
                             (3u << Bits::kDepthFuncShift) | (1u << Bits::kBlendSourceShift) |
                             (1u << Bits::kBlendDestinationShift) | (1u << Bits::kEnvMode0Shift) |
                             (row.mode << Bits::kEnvMode1Shift);
        // The full mask overwrites the whole cached word, so what the previous row's second pass
        // left there does not carry over.
        context.ApplyDrawState(Bits(value, 0xFFFFFFFF));
        context.BindTexture(7, 1);
        // The wrap modes 1 and 0 differ from unit 0's usual 3, so finding 0 in unit 0's wrapT
        // shows that they came over from unit 1.
        context.SetTextureAddressing(1, 0, 1);
        context.SetTextureFiltering(1, 1, 1);
        driver.Take();

        context.PrepareSecondPass();
        const Calls calls = driver.Take();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "BindTextureToUnit(7,0)"), calls.end());
        EXPECT_NE(std::find(calls.begin(), calls.end(), "DepthFunc(2)"), calls.end());
        if (row.blendCall)
            EXPECT_NE(std::find(calls.begin(), calls.end(), row.blendCall), calls.end());
        const Uint32 cache = context.GetCachedState();
        EXPECT_EQ(context.GetUnitRecord(0)->texture, 7u);
        EXPECT_EQ(context.GetUnitRecord(0)->wrapT, 0u);
        // The depth function goes from 3 in the first pass to 2 in the second, and the alpha test
        // is switched off whatever the mode.
        EXPECT_EQ((cache >> Bits::kDepthFuncShift) & 7u, 2u);
        EXPECT_EQ(cache & Bits::kAlphaTest, 0u);
        EXPECT_EQ((cache & Bits::kBlending) != 0, row.blending);
        EXPECT_EQ((cache >> Bits::kEnvMode0Shift) & 7u, row.replaceOnUnitZero ? 0u : 1u);
    }

    // Without unit 1 texturing there is no second pass.
    context.ApplyDrawState(context.GetDefaultDrawState());
    driver.Take();
    context.PrepareSecondPass();
    EXPECT_TRUE(driver.Take().empty());
}

TEST(DrawContextRotation, RotatesCellRectangles)
{
    // The four numbers are two corner pairs, low corner first. The grid is 10 by 16 cells.
    const Sint32 in[4] = {1, 2, 3, 5};
    struct
    {
        Sint32 rotation;
        Sint32 out[4];
    } rows[] = {
        {0, {2, 1, 5, 3}},
        {1, {16 - 1 - 3, 2, 16 - 1 - 1, 5}},
        {2, {16 - 1 - 5, 10 - 1 - 3, 16 - 1 - 2, 10 - 1 - 1}},
        {3, {1, 10 - 1 - 5, 3, 10 - 1 - 2}},
        {4, {-7, -7, -7, -7}},
    };
    // A mirrored coordinate c becomes size - 1 - c, and the two ends change places so that the low
    // one stays first: 1 and 3 on the side of 16 become 12 and 14. Rotation 4 is out of range and
    // leaves the output as it was, which the -7 values show.
    for (const auto& row : rows)
    {
        Sint32 out[4] = {-7, -7, -7, -7};
        VYRRotateCellRect(in, out, row.rotation, 10, 16);
        EXPECT_EQ(std::vector<Sint32>(out, out + 4), std::vector<Sint32>(row.out, row.out + 4))
            << row.rotation;
    }
}

// Keeps the vertices of the last array it was given.
class cBoxDriver : public cRecordingDriver
{
public:
    // Three floats and a packed colour, 16 bytes. This must match the layout of the vertex format
    // the box is drawn with; the test checks the format before it reads any vertex.
    struct sVertex
    {
        Float32 x, y, z;
        Uint32 colour;
    };
    void SetVertexArray(Sint32 vertexFormat, Uint32 stride, const void* data) override
    {
        format = vertexFormat;
        // Only the pointer is kept, so it can be read for as long as the context keeps its array
        // in place. The base class still writes the call to the log.
        vertices = static_cast<const sVertex*>(data);
        cRecordingDriver::SetVertexArray(vertexFormat, stride, data);
    }
    Sint32 format = 0;
    const sVertex* vertices = nullptr;
};

TEST(DrawContextBox, DrawsSixShadedFacesBlended)
{
    cBoxDriver driver;
    cVYRRenderSettings settings;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.SetRenderSettings(&settings);
    context.Init();
    driver.Take();
    // The box is minimum x, y, z, then maximum x, y, z. A minimum of 5 above a maximum of 4 makes
    // it empty, and no call is made, not even for state.
    context.DrawBox({5, 0, 0, 4, 1, 1}, {1, 1, 1, 1});
    EXPECT_TRUE(driver.Take().empty());

    context.DrawBox({0, 0, 0, 2, 3, 4}, {1, 1, 1, 0.5f});
    const Calls calls = driver.Take();
    ASSERT_FALSE(calls.empty());
    // Six faces of two triangles each make 36 indices.
    EXPECT_EQ(calls.back(), "DrawElements(0,36,3,p)");
    // The mask leaves out the alpha function, the alpha reference and unit 1's mode, which the box
    // does not settle. What remains is colour write, depth write, depth test and blending, depth
    // function 3, blend factors 4 and 5, and mode 1 on unit 0 with texturing off.
    EXPECT_EQ(context.GetCachedState() & 0x1E1FE3FFu, 0x020A8197u);
    ASSERT_EQ(driver.format, 0x0c);
    // Faces -z, +z, -x, +x, -y, +y, four corners each; the light (0.25, 0.5, 1) shades each
    // face by 0.3 + 0.7 x (light . normal), kept inside 0 to 1, and leaves the alpha.
    const struct
    {
        int face;
        Uint32 grey;
    } rows[] = {{0, 0}, {1, 255}, {2, 32}, {3, 121}, {4, 0}, {5, 166}};
    // For +x the sum is 0.3 + 0.7 x 0.25 = 0.475, or 121 of 255; for -x it is 0.125, or 32. For -z
    // and -y it falls below 0 and is held at 0. The alpha of 0.5 becomes 128 in the top byte.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.face);
        const Uint32 colour = driver.vertices[row.face * 4].colour;
        EXPECT_EQ(colour & 0xff, row.grey);
        EXPECT_EQ(colour >> 24, 128u);
    }
    // The +z face lies at the box's maximum z.
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ(driver.vertices[k].z, 4.0f);
}

} // namespace
