/*
 * Draws a small placed model through a real draw context over a driver that records its calls as
 * text. Square builds the model, and the tests empty the record with Take, draw, then compare the
 * calls and the context's cached state bits. The context, settings and driver belong to the
 * fixture, so state set by one draw is still there for the next within a test. The cases cover
 * material state, draw info bits, tinting, second stages, the size threshold and bounding boxes.
 */
#include "RecordingDriver.h"

#include "city/cIVYROccupant.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cVYRModelData.h"
#include "render/models/cVYRPlacedModel.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/render/MarkerObjectStandIn.h"
#include "tests/render/ModelFileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using DrawBits = cVYRDrawStateBits;

// An occupant that has only its box, and is asked for by its interface.
class cBoxOccupant final : public cMarkerObject
{
public:
    // A test keeps this occupant as a local variable, so the heap mark set by the base constructor
    // is taken back.
    cBoxOccupant() : cMarkerObject(kVYROccupantTypeDefault, 0.0f, 0.0f) { mbHeap = false; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Other ids are refused with the out pointer left alone. On success the caller owns a
        // reference and has to release it, which the bounding box test checks through References.
        if (iid != kVYROccupantIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYROccupant*>(this);
        AddRef();
        return true;
    }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        std::copy_n(low, 3, minimum);
        std::copy_n(high, 3, maximum);
    }
    Uint32 References() const { return mRefCount; }

    Float32 low[3] = {0.0f, 0.0f, 0.0f};
    Float32 high[3] = {10.0f, 5.0f, 10.0f};
};

// The draw context over a recording driver, and a placed square of one or two textured stages.
class ModelDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The mode is filled in before the context is given the driver, so whatever the context
        // reads from it already shows two units.
        driver.mode.textureUnits = 2;
        driver.mode.multitexture = 1;
        settings.SetBool(cIVYRRenderSettings::kUseSecondStage, true);
        settings.SetBool(cIVYRRenderSettings::kShowBoundingBoxes, false);
        // The size threshold test is the one place that turns this on, although the name says
        // nothing about size.
        settings.SetBool(cIVYRRenderSettings::kNoPartialBackingStoreCopies, false);
        context.SetDriver(&driver);
        context.SetRenderSettings(&settings);
        context.Init();
        texture.names = textureNames;
        texture.nameCount = 2;
        // The texture is a plain member that no manager created. The high count keeps it well
        // above zero while materials take and drop their references.
        texture.refCount = 100;
    }

    // Builds a model with no source model behind it: one part, one material and the given number
    // of stages, at most two, all sharing the fixture's texture. The new material list entry is
    // filled in place.
    cKWRefPtr<cVYRPlacedModel> Square(Uint8 stages)
    {
        cKWRefPtr<cVYRPlacedModel> placed(new cVYRPlacedModel);
        cVYRModelDrawList& list = placed->GetDrawList();
        list.parts.resize(1);
        list.materials.resize(1);
        cVYRModelPart& part = list.parts[0];
        part.vertices.Attach(cVYRVertexBuffer::Create());
        part.vertices->format = static_cast<Uint32>(TestPositionFormat());
        part.vertices->stride = 12;
        part.vertices->count = 4;
        // Four vertices of 12 bytes, all at the origin. The tests compare calls and state, not
        // pixels, so the shape does not matter.
        part.vertices->data.assign(48, 0);
        part.indices.Attach(cVYRIndexBuffer::Create());
        part.indices->indices = {0, 1, 2, 0, 2, 3};
        part.primitives.Attach(cVYRPrimitiveList::Create());
        // Type 0, first index 0, six indices: the 0 and the 6 show up again in the text of
        // drawCall.
        part.primitives->primitives = {{0, 0, 6}};
        cVYRMaterial& material = list.materials[0];
        material.flags = kVYRMaterialDepthTest | kVYRMaterialDepthWrite | kVYRMaterialColorWrite |
                         kVYRMaterialTexture;
        material.depthFunction = 3;
        material.alphaFunction = 4;
        material.alphaReference = 128;
        material.blendSource = 1;
        material.blendDestination = 0;
        material.textureCount = stages;
        for (Uint8 k = 0; k < stages; ++k)
        {
            material.stages[k].texture = &texture;
            // A material releases its stage textures when it goes, so each stage needs a reference
            // of its own.
            texture.AddRef();
            material.stages[k].envMode = 1;
        }
        return placed;
    }

    // Counts exact matches of the square's six-index call. A bounding box is drawn with 36 indices
    // and is not counted here.
    Uint32 DrawCount(const std::vector<std::string>& calls) const
    {
        return static_cast<Uint32>(std::count(calls.begin(), calls.end(), drawCall));
    }

    cRecordingDriver driver;
    cVYRRenderSettings settings;
    cVYRDrawContext context;
    Uint32 textureNames[2] = {41, 42};
    cVYRTexture texture;
    const std::string drawCall =
        "DrawElements(0,6," + std::to_string(kKWGDriverType_UnsignedShort) + ",p)";
};

bool _ModelCalled(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

} // namespace

TEST_F(ModelDrawing, APartTakesItsMaterialsStateAndTexture)
{
    const cKWRefPtr<cVYRPlacedModel> placed = Square(1);
    // Take returns the recorded calls and empties the record, so this drops whatever was recorded
    // before the draw.
    driver.Take();
    EXPECT_TRUE(placed->Draw(context, 0));
    const std::vector<std::string> calls = driver.Take();
    EXPECT_EQ(DrawCount(calls), 1u);
    EXPECT_TRUE(_ModelCalled(calls, "BindTextureToUnit(41,0)"));
    EXPECT_TRUE(
        _ModelCalled(calls, "SetVertexArray(" + std::to_string(TestPositionFormat()) + ",0,p)"));
    ASSERT_FALSE(calls.empty());
    // Drawing ends with the alpha at 1, so a faded model does not fade what is drawn after it.
    EXPECT_EQ(calls.back(), "SetMaterialAlpha(1)");
    const Uint32 cache = context.GetCachedState();
    EXPECT_TRUE(cache & DrawBits::kDepthTest);
    EXPECT_TRUE(cache & DrawBits::kDepthWrite);
    EXPECT_FALSE(cache & DrawBits::kBlending);
    EXPECT_EQ((cache & DrawBits::kDepthFuncMask) >> DrawBits::kDepthFuncShift, 3u);
    EXPECT_EQ(context.GetUnitRecord(0)->texture, 41u);
}

TEST_F(ModelDrawing, DrawInfoBitsOverrideTheMaterial)
{
    // One row for each combination of info bits, with the state it must leave. 0x0a joins fade
    // (0x02) and grey (0x08): grey wins, so 0.25 becomes the ambient colour and neither blending
    // nor material alpha is used. 0x20 keeps the depth test but replaces the material's depth
    // function 3 with 4 and stops depth writes. A null call or absent entry skips that check.
    const struct
    {
        const char* name;
        Uint8 bits;
        Float32 value;
        bool blending, depthTest, depthWrite;
        Uint32 depthFunc;
        const char* call;
        const char* absent;
    } cases[] = {
        {"fade at full opacity still blends", 0x02, 1.0f, true, true, true, 3, nullptr,
         "SetMaterialAlpha(1)"},
        {"fade", 0x02, 0.5f, true, true, true, 3, "SetMaterialAlpha(0.5)", nullptr},
        {"grey ambient without fade", 0x0a, 0.25f, false, true, true, 3,
         "SetAmbientColor(0.25,0.25,0.25)", "SetMaterialAlpha(0.25)"},
        {"no depth", 0x10, 1.0f, false, false, false, 3, nullptr, nullptr},
        {"only where hidden", 0x20, 1.0f, false, true, false, 4, nullptr, nullptr},
    };
    // The cached state carries over between rows, so a row must also undo the one before: the grey
    // row has to switch off the blending that the fade row switched on.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const cKWRefPtr<cVYRPlacedModel> placed = Square(1);
        cVYRModelDrawInfo info;
        info.bits = c.bits;
        // The fourth component serves both uses, as opacity for a fade and as the grey level for
        // ambient light.
        info.colour[3] = c.value;
        driver.Take();
        // Receives a material and info but no geometry, so this looks at the state set up for a
        // part.
        context.DrawModelPart(placed->GetDrawList().materials[0], info);
        const std::vector<std::string> calls = driver.Take();
        const Uint32 cache = context.GetCachedState();
        EXPECT_EQ((cache & DrawBits::kBlending) != 0, c.blending);
        if (c.blending)
        {
            // The material itself asks for source 1 and does not enable blending, so the 4 comes
            // from the fade.
            EXPECT_EQ((cache & DrawBits::kBlendSourceMask) >> DrawBits::kBlendSourceShift, 4u);
        }
        EXPECT_EQ((cache & DrawBits::kDepthTest) != 0, c.depthTest);
        EXPECT_EQ((cache & DrawBits::kDepthWrite) != 0, c.depthWrite);
        EXPECT_EQ((cache & DrawBits::kDepthFuncMask) >> DrawBits::kDepthFuncShift, c.depthFunc);
        if (c.call)
        {
            EXPECT_TRUE(_ModelCalled(calls, c.call));
        }
        if (c.absent)
        {
            EXPECT_FALSE(_ModelCalled(calls, c.absent));
        }
    }
}

TEST_F(ModelDrawing, TintedDrawingUsesThePaletteAndSkipsGreyModels)
{
    const cKWRefPtr<cVYRPlacedModel> placed = Square(1);
    cVYRModelDrawInfo info;
    info.highlight = 4;
    placed->SetDrawInfo(info);
    driver.Take();
    placed->Draw(context, 1);
    std::vector<std::string> calls = driver.Take();
    EXPECT_EQ(DrawCount(calls), 1u);
    // The mode is three bits wide. The material's stage asks for mode 1, and tinting has to
    // replace it with 4.
    EXPECT_EQ((context.GetCachedState() >> DrawBits::kEnvMode0Shift) & 7u, 4u);
    EXPECT_TRUE(_ModelCalled(calls, "BindTextureToUnit(41,0)"));

    info.bits = 0x08;
    placed->SetDrawInfo(info);
    placed->Draw(context, 1);
    EXPECT_TRUE(driver.Take().empty()) << "a grey model is not tinted";

    info.bits = 0;
    // The first index past the end of the palette; the model must still be drawn once.
    info.highlight = cVYRDrawContext::kPaletteSize;
    placed->SetDrawInfo(info);
    placed->Draw(context, 1);
    EXPECT_EQ(DrawCount(driver.Take()), 1u) << "a palette index past the palette tints nothing";
}

TEST_F(ModelDrawing, ASecondStageWithoutASecondUnitTakesAPassOfItsOwn)
{
    // With the second unit in use both stages fit in one draw, otherwise the part is drawn twice.
    // The setting changes after Init and has to take effect at the next draw.
    for (const bool secondUnit : {true, false})
    {
        SCOPED_TRACE(secondUnit);
        settings.SetBool(cIVYRRenderSettings::kUseSecondStage, secondUnit);
        const cKWRefPtr<cVYRPlacedModel> placed = Square(2);
        driver.Take();
        placed->Draw(context, 0);
        EXPECT_EQ(DrawCount(driver.Take()), secondUnit ? 1u : 2u);
    }
}

TEST_F(ModelDrawing, ModelsSmallerThanTheThresholdAreSkipped)
{
    // Without a source model the square's box is the unit box's corners, 2 wide under a scale of
    // 2; the view's unit scale of 1.5 makes that 3.
    cVYRViewTransform view;
    view.unitScale = 1.5f;
    context.SetViewTransform(&view);
    settings.SetBool(cIVYRRenderSettings::kNoPartialBackingStoreCopies, true);
    const struct
    {
        Float32 threshold;
        // A size equal to the threshold is still drawn: 3 against 3.0 passes and 3 against 3.01
        // does not. A threshold of 0 skips nothing here.
        bool drawn;
    } cases[] = {{3.0f, true}, {3.01f, false}, {0.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.threshold);
        settings.SetFloat(cIVYRRenderSettings::kRenderModelThreshold, c.threshold);
        const cKWRefPtr<cVYRPlacedModel> placed = Square(1);
        cVYRModelTransform transform;
        transform.scale = 2.0f;
        placed->SetTransform(transform);
        driver.Take();
        context.DrawModel(*placed, *placed, cVYRModelDrawInfo{}, false);
        EXPECT_EQ(DrawCount(driver.Take()), c.drawn ? 1u : 0u);
    }
    // The view is a local variable, so the context has to forget it before the test returns.
    context.SetViewTransform(nullptr);
}

TEST_F(ModelDrawing, ShownBoundingBoxesStandInForTheModel)
{
    settings.SetBool(cIVYRRenderSettings::kShowBoundingBoxes, true);
    const cKWRefPtr<cVYRPlacedModel> placed = Square(1);
    driver.Take();
    context.DrawModel(*placed, *placed, cVYRModelDrawInfo{}, false);
    const std::vector<std::string> calls = driver.Take();
    EXPECT_EQ(DrawCount(calls), 0u) << "the model itself is not drawn";
    // A box has six faces of two triangles, which gives 6 * 2 * 3 = 36 indices.
    EXPECT_TRUE(_ModelCalled(calls, "DrawElements(0,36," +
                                        std::to_string(kKWGDriverType_UnsignedShort) + ",p)"))
        << "its box is";

    // Tinted drawing ignores the setting.
    context.DrawModel(*placed, *placed, cVYRModelDrawInfo{}, true);
    EXPECT_EQ(DrawCount(driver.Take()), 1u);

    // An occupant that owns the model shows its own box beside the model's; another owner
    // shows none.
    const std::string box =
        "DrawElements(0,36," + std::to_string(kKWGDriverType_UnsignedShort) + ",p)";
    // Declared after the placed model and so destroyed before it; the model must not still refer
    // to it by then.
    cBoxOccupant occupant;
    cKWRefPtr<cVYRPlacedModel> stranger = Square(1);
    for (const auto& [owner, boxes] : {std::pair<cIKWUnknown*, size_t>{&occupant, 2},
                                       {static_cast<cIVYRModelDrawable*>(stranger.get()), 1},
                                       {nullptr, 1}})
    {
        placed->SetAssociatedObject(owner);
        context.DrawModel(*placed, *placed, cVYRModelDrawInfo{}, false);
        const std::vector<std::string> drawn = driver.Take();
        EXPECT_EQ(static_cast<size_t>(std::count(drawn.begin(), drawn.end(), box)), boxes);
    }
    placed->SetAssociatedObject(nullptr);
    // Nothing holds the local occupant to begin with, so its count starts at 0. Coming back to 0
    // means that each reference taken while it was the owner was released.
    EXPECT_EQ(occupant.References(), 0u) << "the owner is let go after drawing";
}
