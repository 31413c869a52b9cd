/*
 * Sets driver state through the public calls and checks the packed words and derived values that
 * result. Blend, comparison and texture modes are bit fields of renderMode, so many checks shift
 * and mask that word. The clear values are read from the module state and the environment colours
 * from the span setup, not from the driver object. Most tests set up a memory frame first, because
 * that gives the driver its size and its default state.
 */
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/KWSoftSpanRoutine.h"
#include "gfx/software/cKWGDriverSoftware.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

// The driver is counted by references and starts at zero, so the fixture takes the first one and
// gives it back at the end. A test that obtains another interface must release it, or the driver
// outlives the fixture.
class SwDrvFixture : public ::testing::Test
{
protected:
    SwDrvFixture() : driver(new cKWGDriverSoftware(false)) { driver->AddRef(); }
    ~SwDrvFixture() override { driver->Release(); }

    cKWGDriverSoftware* driver;
};

TEST_F(SwDrvFixture, AnswersItsThreeInterfacesAndNoOther)
{
    for (Uint32 iid : {1u, kKWGDriverIID, kKWGDriverBufferRegionIID, kKWGDriverScreenCaptureIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(driver->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_NE(out, nullptr);
        // A successful query adds a reference, which is given back here so that the count is the
        // fixture's single one again.
        static_cast<cIKWUnknown*>(out)->Release();
    }
    // The variable holds its own address, so a refused query that wrote anything to it, even null,
    // would be noticed.
    void* untouched = &untouched;
    EXPECT_FALSE(driver->QueryInterface(kKWGDriverLightingIID, &untouched));
    EXPECT_EQ(untouched, &untouched);
    // Each interface counts on the one object.
    void* region = nullptr;
    driver->QueryInterface(kKWGDriverBufferRegionIID, &region);
    // One reference from the fixture, one from the query and this one make 3, although they were
    // taken through different interfaces.
    EXPECT_EQ(driver->AddRef(), 3u);
    driver->Release();
    static_cast<cIKWUnknown*>(region)->Release();
}

TEST_F(SwDrvFixture, CreatedByIdWithFilteringOff)
{
    // The created object has no reference yet. The one AddRef below is matched by the last
    // Release, whose result of 0 shows that nothing else holds it.
    auto* made = static_cast<cIKWGDriver*>(cKWGDriverSoftware::Create());
    ASSERT_NE(made, nullptr);
    made->AddRef();
    EXPECT_EQ(made->GetDriverClassID(), kKWGDriverSoftwareID);
    made->Enable(kKWGDriverCap_Bilinear);
    // The class id is not fixed at creation: it follows the bilinear capability and goes back when
    // that is disabled.
    EXPECT_EQ(made->GetDriverClassID(), kKWGDriverSoftwareFilteredID);
    EXPECT_TRUE(made->IsEnabled(kKWGDriverCap_Bilinear));
    made->Disable(kKWGDriverCap_Bilinear);
    EXPECT_EQ(made->GetDriverClassID(), kKWGDriverSoftwareID);
    EXPECT_EQ(made->Release(), 0u);
}

TEST_F(SwDrvFixture, ErrorsQueriesAndCommands)
{
    driver->StencilOp(0, 0, 0);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    // Reading the error clears it, so the second call finds none.
    EXPECT_EQ(driver->GetError(), 0u);

    // The start values are ones that no correct answer gives, so a query that writes nothing is
    // noticed.
    Sint32 integer = -1;
    Uint8 boolean = 9;
    float real = -1.0f;
    driver->GetBooleanv(0, &boolean);
    EXPECT_EQ(boolean, 0);
    driver->PixelStorei(kKWGDriverUnpackRowLength, 64);
    // An unknown parameter must not disturb the stored row length, which still reads as 64 below:
    // 1 as a boolean and 64.0 as a float.
    driver->PixelStorei(5, 12);
    // Whatever the parameter, the unpack row length answers.
    driver->GetIntegerv(77, &integer);
    driver->GetBooleanv(3, &boolean);
    driver->GetFloatv(0, &real);
    EXPECT_EQ(integer, 64);
    EXPECT_EQ(boolean, 1);
    EXPECT_EQ(real, 64.0f);

    driver->BlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
    // The answer is the driver's internal code for the source factor, the same code that fills the
    // low three bits of the render word.
    EXPECT_EQ(driver->DriverCommand(kKWSWCommandBlendSource, nullptr), 4u);
    const Uint8 on = 1;
    EXPECT_EQ(driver->DriverCommand(kKWSWCommandImageBlend, const_cast<Uint8*>(&on)), 0u);
    EXPECT_TRUE(driver->imageBlend);
    EXPECT_EQ(driver->DriverCommand(kKWSWCommandImageBlend, nullptr), 0u);
    EXPECT_EQ(driver->DriverCommand(0x12345678, nullptr), 0u);
}

TEST_F(SwDrvFixture, ReadyOnlyWhileAModeIsSet)
{
    EXPECT_FALSE(driver->IsReady());
    driver->SetupMemoryFrame(64, 32);
    EXPECT_TRUE(driver->IsReady());
    // Index -1 removes the mode, and the current index then reads as 0xffffffff. The 5 stored
    // beforehand shows that the field was really written.
    driver->SetDisplayMode(-1, nullptr, false, 0);
    EXPECT_FALSE(driver->IsReady());
    GDriverDisplayMode mode;
    mode.index = 5;
    driver->GetCurrentDisplayMode(&mode);
    EXPECT_EQ(mode.index, 0xffffffffu);
}

// The weight 1.0 is 16384, and entry i holds i / 63 of it: 32 * 16384 / 63 is about 8322. The two
// tables add up to 16384 in every lane tested. The fourth lane has source 0 and destination 16384
// throughout, so blending keeps the destination's alpha.
TEST(SwDrvTables, AlphaWeightsAreOnePointFourteen)
{
    cKWGDriverSoftware driver(false);
    const KWSoftBlendFactorTables& tables = KWSoftGetBlendFactorTables();
    const struct
    {
        int i;
        Sint16 source[4];
        Sint16 destination[4];
    } cases[] = {
        {0, {0, 0, 0, 0}, {16384, 16384, 16384, 16384}},
        {32, {8322, 8322, 8322, 0}, {16384 - 8322, 16384 - 8322, 16384 - 8322, 16384}},
        {63, {16384, 16384, 16384, 0}, {0, 0, 0, 16384}},
    };
    for (const auto& c : cases)
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_EQ(tables.alpha[c.i][lane], c.source[lane]) << c.i << " " << lane;
            EXPECT_EQ(tables.inverse[c.i][lane], c.destination[lane]) << c.i << " " << lane;
        }
}

// Depths from -1 to 1 map onto 0 to 65535, with 0 in the middle at 32768. Values outside the range
// are clamped and not-a-number becomes 0.
TEST_F(SwDrvFixture, ClearValuesArePacked)
{
    const struct
    {
        double depth;
        Uint64 stored;
    } depths[] = {
        {0.0, 32768},
        {2.0, 65535},
        {-5.0, 0},
        {1.0, 65535},
        {-1.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : depths)
    {
        driver->ClearDepth(c.depth);
        // The multiplication repeats the 16-bit depth in four lanes: 0x8000 becomes
        // 0x8000800080008000, so one 64-bit word covers four depth values.
        EXPECT_EQ(KWSWGetModuleState().clearDepth, c.stored * 0x0001000100010001ull) << c.depth;
    }
    const struct
    {
        float r, g, b, a;
        Uint32 packed;
    } colours[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF8000u},
        {2.0f, -1.0f, std::nanf(""), 0.25f, 0x40FF0000u},
        {0.0f, 0.0f, 0.0f, 0.0f, 0u},
    };
    for (const auto& c : colours)
    {
        driver->ClearColor(c.r, c.g, c.b, c.a);
        EXPECT_EQ(KWSWGetModuleState().clearColour, Uint64(c.packed) << 32 | c.packed);
    }
}

TEST_F(SwDrvFixture, ModeWordsTakeTheInternalCodes)
{
    driver->SetupMemoryFrame(64, 64);
    driver->BlendFunc(kKWGDriverBlend_DstColor, kKWGDriverBlend_OneMinusSrcColor);
    // The source factor's code is in bits 0 to 2 and the destination's in bits 3 to 5.
    EXPECT_EQ(driver->renderMode & 0x3F, 6u | 3u << 3);
    // Lowered by hand, so that the check below sees the next call raise it.
    driver->stateChanged = false;
    // Factors without an internal code leave both as they are and still mark the state.
    driver->BlendFunc(kKWGDriverBlend_SrcColor, kKWGDriverBlend_OneMinusDstColor);
    EXPECT_EQ(driver->renderMode & 0x3F, 6u | 3u << 3);
    EXPECT_TRUE(driver->stateChanged);

    // Indexed by the public comparison number. The internal codes swap 1 with 2 and 5 with 6, so a
    // number passed straight through would fail on those four. The alpha function is in bits 6 to
    // 8 and the depth function in bits 9 to 11.
    const Uint32 compareCodes[8] = {0, 2, 1, 3, 4, 6, 5, 7};
    for (Uint32 f = 0; f < 8; ++f)
    {
        driver->DepthFunc(f);
        driver->AlphaFunc(f, 0.5f);
        EXPECT_EQ((driver->renderMode >> 9) & 7, compareCodes[f]) << f;
        EXPECT_EQ((driver->renderMode >> 6) & 7, compareCodes[f]) << f;
    }
    // There is no function 9, so the field keeps code 7 from the loop's last round.
    driver->DepthFunc(9);
    EXPECT_EQ((driver->renderMode >> 9) & 7, 7u);
    EXPECT_EQ(driver->alphaRef, 128u);
    driver->AlphaFunc(kKWGDriverCompare_Greater, 1.0f);
    EXPECT_EQ(driver->alphaRef, 255u);

    driver->DepthMask(false);
    EXPECT_FALSE(driver->depthWrite);
    // The setting is held twice, as a member and as a bit of the render word, and both must change
    // together.
    EXPECT_EQ(driver->renderMode & kKWSoftKey1DepthWrite, 0u);
    driver->DepthMask(true);
    EXPECT_NE(driver->renderMode & kKWSoftKey1DepthWrite, 0u);
    driver->ColorMask(false);
    EXPECT_EQ(driver->renderMode & kKWSoftKey1ColourWrite, 0u);

    // The colour and alpha functions land at bits 21 and 24. The scales are stored as powers of
    // two at bits 27 and 29, so 4 is held as 2 and 2 as 1.
    driver->SetCombineMode(kKWGDriverCombine_Color, kKWGDriverCombineFn_Interpolate);
    driver->SetCombineMode(kKWGDriverCombine_Alpha, kKWGDriverCombineFn_Add);
    driver->SetCombineSource(0, kKWGDriverCombineSrc_Constant);
    driver->SetCombineSource(1, kKWGDriverCombineSrc_PrimaryColor);
    driver->SetCombineSource(2, kKWGDriverCombineSrc_Previous);
    driver->SetCombineSource(4, kKWGDriverCombineSrc_Constant);
    driver->SetCombineSource(6, kKWGDriverCombineSrc_PrimaryColor);
    driver->SetCombineSource(3, kKWGDriverCombineSrc_Constant);
    driver->SetCombineScale(kKWGDriverCombine_Color, kKWGDriverCombineScale_4);
    driver->SetCombineScale(kKWGDriverCombine_Alpha, kKWGDriverCombineScale_2);
    EXPECT_EQ((driver->renderMode >> 21) & 7, 4u);
    EXPECT_EQ((driver->renderMode >> 24) & 7, 2u);
    EXPECT_EQ((driver->renderMode >> 27) & 3, 2u);
    EXPECT_EQ((driver->renderMode >> 29) & 3, 1u);
    // Sources are two-bit codes: previous is 0, constant 1 and primary colour 2. From bit 0 up the
    // six fields read 1, 2, 0, 1, 2, 1, which accounts for the three constants, two primary
    // colours and one previous set above.
    EXPECT_EQ(driver->combineMode & 0xFFF, 1u | 2u << 2 | 1u << 6 | 2u << 8 | 1u << 10);
}

TEST_F(SwDrvFixture, FrameDefaults)
{
    // With every bit set beforehand, the test can tell which ones the setup rewrites: the low 20
    // take their defaults and the top 12 are kept.
    driver->renderMode = 0xFFFFFFFFu;
    driver->SetupMemoryFrame(640, 480);
    // Source one, destination zero, alpha always, depth less, colour write and modulation.
    EXPECT_EQ(driver->renderMode, 0xFFF00000u | 1u | 7u << 6 | 2u << 9 | 1u << 13 | 1u << 15);
    EXPECT_TRUE(driver->depthWrite);
    EXPECT_TRUE(driver->smoothShading);
    EXPECT_FALSE(driver->depthTest);
    EXPECT_EQ(driver->ambientColour, 0xFFFFFFFFu);
    EXPECT_EQ(KWSWGetModuleState().clearDepth, ~Uint64(0));
    EXPECT_EQ(driver->units[0].replaceMaskLow, 0xFFFFFFFFu);
    EXPECT_EQ(driver->units[0].replaceMaskHigh, 0x00FFFFFFu);
    EXPECT_TRUE(driver->orthographic);
    // An orthographic projection leaves w at 1, so 1 / w = 1 lies between these two limits.
    EXPECT_EQ(driver->nearInvW, 1.5f);
    EXPECT_EQ(driver->farInvW, 0.5f);
    // A pixel corner maps to sixteenths of a pixel, y downwards.
    const float corner[4] = {640.0f, 480.0f, 0.0f, 1.0f};
    float screen[2] = {};
    // The composite matrix is stored by rows, and the first two give screen x and y. With w = 1 no
    // division is needed: 640 becomes 640 * 16 = 10240.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            screen[r] += driver->composite[4 * r + c] * corner[c];
    EXPECT_FLOAT_EQ(screen[0], 640.0f * 16.0f);
    EXPECT_FLOAT_EQ(screen[1], 480.0f * 16.0f);
}

// The bias is 0.5 plus the offset, signed so that it moves a surface towards passing: 0.5 - 2 for
// the less functions, 0.5 + 2 for the greater ones, and no offset for the others. The offset is
// set once, so DepthFunc must work the bias out again from the stored value.
TEST_F(SwDrvFixture, PolygonOffsetFollowsTheDepthDirection)
{
    driver->SetupMemoryFrame(64, 64);
    driver->PolygonOffset(2);
    const struct
    {
        Uint32 function;
        float bias;
    } cases[] = {
        {kKWGDriverCompare_Less, -1.5f},
        {kKWGDriverCompare_LessOrEqual, -1.5f},
        {kKWGDriverCompare_Greater, 2.5f},
        {kKWGDriverCompare_GreaterOrEqual, 2.5f},
        {kKWGDriverCompare_Always, 0.5f},
        {kKWGDriverCompare_Equal, 0.5f},
    };
    for (const auto& c : cases)
    {
        driver->DepthFunc(c.function);
        EXPECT_EQ(driver->depthBias, c.bias) << c.function;
    }
}

TEST_F(SwDrvFixture, TextureEnvironmentOfUnitZeroOnly)
{
    driver->SetupMemoryFrame(64, 64);
    driver->ActiveTexture(1);
    // With unit 1 active the call must leave the mode field at bits 17 to 19 alone; it describes
    // unit 0.
    driver->TexEnvi(0, 0, kKWGDriverEnvMode_Modulate);
    EXPECT_EQ((driver->renderMode >> 17) & 7, 0u);
    driver->ActiveTexture(0);
    for (Uint32 mode : {1u, 2u, 3u, 4u})
    {
        driver->TexEnvi(0, 0, mode);
        EXPECT_EQ((driver->renderMode >> 17) & 7, mode);
        // The replace masks are non-zero in replace mode alone, so each other mode has to clear
        // them and the return to replace below has to restore them.
        EXPECT_EQ(driver->units[0].replaceMaskLow, 0u);
    }
    driver->TexEnvi(0, 0, kKWGDriverEnvMode_Combine4);
    EXPECT_EQ((driver->renderMode >> 17) & 7, 4u);
    driver->TexEnvi(0, 0, kKWGDriverEnvMode_Replace);
    EXPECT_EQ((driver->renderMode >> 17) & 7, 0u);
    EXPECT_EQ(driver->units[0].replaceMaskHigh, 0x00FFFFFFu);

    const float colour[4] = {1.0f, 0.5f, 2.0f, 0.25f};
    driver->TexEnvfv(0, 1, colour);
    const KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    const Sint16 blendConstant[4] = {255, 128, 255, 0};
    const Sint16 constant[4] = {255, 128, 255, 64};
    // The byte is repeated into 16 bits and halved: 128 * 257 / 2 = 16448 and 64 * 257 / 2 = 8224.
    // The 2.0 is clamped to 255, which gives 32767. The blend constant differs from the plain one
    // in its alpha lane, which is 0.
    const Sint16 constant15[4] = {32767, 16448, 32767, 8224};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(setup.blendConstant[i], blendConstant[i]) << i;
        EXPECT_EQ(setup.constantColour[i], constant[i]) << i;
        EXPECT_EQ(setup.constantColour15[i], constant15[i]) << i;
    }
}

TEST_F(SwDrvFixture, CapabilitiesAndTheTexturingBit)
{
    driver->SetupMemoryFrame(64, 64);
    for (Uint32 cap : {kKWGDriverCap_AlphaTest, kKWGDriverCap_DepthTest, kKWGDriverCap_CullFace,
                       kKWGDriverCap_Blend})
    {
        driver->Enable(cap);
        EXPECT_TRUE(driver->IsEnabled(cap)) << cap;
        driver->Disable(cap);
        EXPECT_FALSE(driver->IsEnabled(cap)) << cap;
    }
    // Enabling fog has no effect, and IsEnabled goes on answering false.
    driver->Enable(kKWGDriverCap_Fog);
    EXPECT_FALSE(driver->IsEnabled(kKWGDriverCap_Fog));

    driver->Enable(kKWGDriverCap_Texture);
    EXPECT_NE(driver->renderMode & kKWSoftKey1Texturing, 0u);
    // Texturing is held for each unit, so enabling and then disabling it on unit 2 must not touch
    // the bit that unit 0 set.
    driver->ActiveTexture(2);
    driver->Enable(kKWGDriverCap_Texture);
    EXPECT_TRUE(driver->IsEnabled(kKWGDriverCap_Texture));
    driver->Disable(kKWGDriverCap_Texture);
    // Only unit 0 drives the render word.
    EXPECT_NE(driver->renderMode & kKWSoftKey1Texturing, 0u);
    EXPECT_EQ(driver->units[2].flags & kKWSWUnitTexturing, 0);

    // A unit number past the eight units reads and writes nothing.
    driver->ActiveTexture(40);
    driver->Enable(kKWGDriverCap_Texture);
    driver->SetTexCoordIndex(1);
    EXPECT_FALSE(driver->IsEnabled(kKWGDriverCap_Texture));
    EXPECT_EQ(driver->GetBoundTexture(40), 0u);
}

TEST_F(SwDrvFixture, ColoursOfLightingKeepTheOtherBytes)
{
    driver->SetupMemoryFrame(64, 64);
    driver->SetMaterialAlpha(0.5f);
    // The material alpha replaces the top byte, and the ambient colour below replaces the other
    // three, so 0x80 survives the second call.
    EXPECT_EQ(driver->ambientColour, 0x80FFFFFFu);
    driver->SetAmbientColor(0.0f, 1.0f, 0.5f);
    EXPECT_EQ(driver->ambientColour, 0x8000FF80u);
    driver->ColorMaterial(false, true);
    EXPECT_FALSE(driver->useVertexRGB);
    EXPECT_TRUE(driver->useVertexAlpha);
}

TEST_F(SwDrvFixture, ViewportIsClippedToTheFrame)
{
    driver->SetupMemoryFrame(640, 480);
    const struct
    {
        Sint32 x, y, w, h;
        // The answer holds edges, not sizes: left, bottom, right and top, so a 100 x 50 view at
        // (10, 20) reads 110 and 70. A start beyond the frame is moved to its edge, which leaves
        // an empty view.
        Sint32 out[4];
    } cases[] = {
        {0, 0, 10000, 10000, {0, 0, 640, 480}},
        {600, 0, 100, 100, {600, 0, 640, 100}},
        {10, 20, 100, 50, {10, 20, 110, 70}},
        {700, 500, 10, 10, {640, 480, 640, 480}},
        // Sizes near the top of the range must not wrap past the frame's edge.
        {10, 20, -1, -1, {10, 20, 640, 480}},
        {10, 20, 0x7FFFFFFF, 0x7FFFFFF0, {10, 20, 640, 480}},
    };
    for (const auto& c : cases)
    {
        driver->SetViewport(c.x, c.y, c.w, c.h);
        Sint32 out[4] = {};
        driver->GetViewport(out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.out[i]) << c.x << "," << c.y << "," << c.w << "," << c.h;
    }
    driver->SetViewport(10, 20, 100, 50);
    // The view's first row counted from the top of the frame: 480 - 20 - 50 = 410. The clip edges
    // are negated sixteenths of a pixel, so the left one is -16 * 10 and the lower one uses row
    // 480 - 20 = 460.
    EXPECT_EQ(driver->viewY, 410u);
    EXPECT_EQ(driver->clipRect[0], -160.0f);
    EXPECT_EQ(driver->clipRect[3], -16.0f * 460.0f);
    driver->ResetViewport();
    EXPECT_EQ(driver->viewWidth, 640u);
    EXPECT_EQ(driver->viewHeight, 480u);
}

TEST_F(SwDrvFixture, PerspectiveProjectionGivesTheDepthRange)
{
    driver->SetupMemoryFrame(640, 480);
    // Near 1, far 100, in the caller's column order.
    const float n = 1.0f, f = 100.0f;
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1,
                         0, 0, -2 * f * n / (f - n), 0};
    driver->MatrixMode(kKWGDriverMatrix_ModelView);
    driver->LoadMatrixf(m);
    // The model-view leaves the clip parameters alone.
    EXPECT_TRUE(driver->orthographic);
    EXPECT_EQ(driver->nearInvW, 1.5f);
    driver->MatrixMode(kKWGDriverMatrix_Projection);
    driver->LoadMatrixf(m);
    EXPECT_FALSE(driver->orthographic);
    EXPECT_NEAR(driver->nearInvW, 1.0f, 1e-6);
    EXPECT_NEAR(driver->farInvW, 0.01f, 1e-6);
    // Stored transposed.
    EXPECT_EQ(driver->projection[14], -1.0f);
    // The screen depth depthA + depthB / w runs from 0 at the near plane to 1 at the far.
    EXPECT_NEAR(driver->depthA + driver->depthB / n, 0.0f, 1e-5);
    EXPECT_NEAR(driver->depthA + driver->depthB / f, 1.0f, 1e-5);
    // Mode 7 is unknown and leaves the projection selected, so the identity replaces the
    // projection.
    driver->MatrixMode(7);
    driver->LoadIdentity();
    EXPECT_EQ(driver->projection[0], 1.0f);
    EXPECT_EQ(driver->projection[14], 0.0f);
    // The identity is loaded without new clip parameters.
    EXPECT_FALSE(driver->orthographic);
}

TEST_F(SwDrvFixture, TextureCoordinateSources)
{
    driver->SetupMemoryFrame(64, 64);
    driver->ActiveTexture(1);
    driver->SetTexCoordIndex(kKWGDriverTexCoordEyeLinear);
    EXPECT_TRUE(driver->eyeLinearTexCoords);
    // The set is kept as a byte offset of 8 for each pair of floats, so set 1 is 8 and set 2 is
    // 16. The unit's coordinate offset adds that to the start of the coordinates in the vertex.
    EXPECT_EQ(driver->units[1].coordinateSet, 8u);
    driver->ActiveTexture(0);
    driver->SetTexCoordIndex(kKWGDriverTexCoordEyeLinear);
    driver->SetTexCoordIndex(0);
    EXPECT_FALSE(driver->eyeLinearTexCoords);
    EXPECT_EQ(driver->units[0].coordinateSet, 0u);
    EXPECT_EQ(driver->units[0].coordinateOffset, driver->texCoordOffset);
    driver->SetTexCoordIndex(2);
    EXPECT_EQ(driver->units[0].coordinateSet, 16u);
    EXPECT_EQ(driver->units[0].coordinateOffset, driver->texCoordOffset + 16);

    // The eye rows are the texture rows through the model-view.
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 7, 0, 1};
    driver->LoadMatrixf(translate);
    const float rows[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    driver->SetTextureMatrix(rows, 4, 2, 0);
    EXPECT_TRUE(driver->textureMatrixOn);
    EXPECT_EQ(driver->texRowS[0], 2.0f);
    EXPECT_EQ(driver->texRowT[1], 3.0f);
    // The model-view moves x by 5 and y by 7 before the texture rows scale them, so the constant
    // terms are 2 * 5 = 10 and 3 * 7 = 21.
    EXPECT_EQ(driver->eyeRowS[3], 10.0f);
    EXPECT_EQ(driver->eyeRowT[3], 21.0f);
    driver->ActiveTexture(1);
    // Removing the matrix of unit 1 must not switch off the one of unit 0, which needs the same
    // call with unit 0 active.
    driver->SetTextureMatrix(nullptr, 0, 0, 0);
    EXPECT_TRUE(driver->textureMatrixOn);
    driver->ActiveTexture(0);
    driver->SetTextureMatrix(nullptr, 0, 0, 0);
    EXPECT_FALSE(driver->textureMatrixOn);
}

TEST_F(SwDrvFixture, FrameLayoutAndClear)
{
    driver->SetupMemoryFrame(640, 480);
    // Each frame row holds 640 colour words and then 640 depth values of 2 bytes: 2560 + 1280 =
    // 3840. Colour and depth therefore share one pitch, and the depth base lies one row of colours
    // further on.
    EXPECT_EQ(driver->GetColourPitch(), 3840u);
    EXPECT_EQ(driver->GetDepthBase() - driver->GetColourBase(), 2560);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(driver->GetColourBase()) % 128, 0u);
    EXPECT_EQ(driver->GetTileWords().size(), 40u * 30u);

    auto pixel = [&](int x, int y)
    { return reinterpret_cast<const Uint32*>(driver->GetColourBase() + 3840 * y)[x]; };
    auto depth = [&](int x, int y)
    { return reinterpret_cast<const Uint16*>(driver->GetDepthBase() + 3840 * y)[x]; };

    driver->ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    driver->ClearDepth(0.0);
    // The view covers rows 0 to 19 from the bottom, which are frame rows 460 to 479, and columns
    // 16 to 31. The pixels checked lie on both sides of those edges.
    driver->SetViewport(16, 0, 16, 20);
    driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
    // Viewport rows count from the bottom of the frame.
    EXPECT_EQ(pixel(16, 479), 0xFFFF0000u);
    EXPECT_EQ(pixel(31, 460), 0xFFFF0000u);
    EXPECT_EQ(pixel(32, 479), 0u);
    EXPECT_EQ(pixel(16, 459), 0u);
    EXPECT_EQ(depth(20, 470), 32768u);

    driver->ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    driver->ClearDepth(1.0);
    // With depth writes off the next clear must change the colour alone, so the depth stays 32768
    // although the clear value is now 65535.
    driver->DepthMask(false);
    driver->ResetViewport();
    driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
    EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(639, 479), 0xFF0000FFu);
    EXPECT_EQ(depth(20, 470), 32768u);
    // An empty viewport clears nothing.
    driver->ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    driver->SetViewport(0, 0, 0, 480);
    driver->Clear(kKWGDriverClearColor);
    EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
}

} // namespace
