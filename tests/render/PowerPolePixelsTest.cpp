// Two power poles of a span, with the data set's pole model, drawn by the city renderer over an
// offscreen window while the view shows them.

#include "tests/render/RendererPixelsFixture.h"
#include "tests/resdb/ResDBTestSupport.h"

#include "city/cIVYROccupant.h"
#include "networks/power/cVYRPowerPoleOccupant.h"
#include "programs/makedata/VYRBoxModel.h"
#include "render/cIVYRModelResource.h"
#include "render/models/cVYRMaterialService.h"
#include "render/models/cVYRModelResourceFactory.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr Uint32 kPolePixelsColour = 0xd02818;
constexpr Uint32 kPolePixelsModel = 0x2c100000;
constexpr Uint32 kPolePixelsSide = 64;

class PowerPolePixels : public RendererPixels
{
protected:
    void SetUp() override
    {
        StartDriver(false);
        if (HasFatalFailure())
            return;
        void* part = nullptr;
        ASSERT_TRUE(cVYRMaterialService::Create()->QueryInterface(kKWSystemServiceIID, &part));
        materials.Attach(static_cast<cIKWSystemService*>(part));
        ASSERT_TRUE(frameWork.AddSystemService(materials));
        // The data set's pole under every key a zoom and a rotation can ask for.
        sVYRPoleModel pole;
        pole.colour = kPolePixelsColour;
        pole.turn = -0.39269909f;
        const std::vector<Uint8> bytes = VYRMakePoleModel(pole);
        for (Uint32 selection = 0; selection < 5; ++selection)
            for (Uint32 rotation = 0; rotation < 4; ++rotation)
                segment->Put({kVYRModelResourceType, kVYRModelResourceGroup,
                              kPolePixelsModel + 256 * selection + 16 * rotation},
                             bytes);
        ASSERT_TRUE(services.resources->AddSegment(segment));
        ASSERT_TRUE(services.resources->RegisterFactory(kVYRModelResourceFactoryID,
                                                        kVYRModelResourceType, models));
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        // Close in, on the middle of the poles' height.
        rig.Start(driver.get(), kPolePixelsSide, kPolePixelsSide, 2.0f, 24.0f);
        if (HasFatalFailure())
            return;
        rig.render->SetFogEnabled(false);
        exemplar->SetResourceKey({0x6534284a, 0x7e5d0100, 0x00000100});
        SetPropertyUint32Array(exemplar->GetPropertySet(), cVYRPowerPoleOccupant::kModelKeyProperty,
                               {kVYRModelResourceType, kVYRModelResourceGroup, kPolePixelsModel});
    }
    void TearDown() override
    {
        for (const cKWRefPtr<cVYRPowerPoleOccupant>& pole : poles)
            static_cast<cIVYROccupant*>(pole.get())->Shutdown();
        poles.clear();
        cVYRPowerPoleOccupant::ReleasePoleClassData();
        rig.Stop();
        if (materials)
            frameWork.RemoveSystemService(materials);
        RendererPixels::TearDown();
    }

    // A pole at the point, standing on the ground as the power line tool places it.
    cVYRPowerPoleOccupant& Pole(Float32 x, Float32 z)
    {
        poles.emplace_back(new cVYRPowerPoleOccupant());
        EXPECT_TRUE(poles.back()->Init(exemplar.get(), 1));
        poles.back()->SetPosition(x, 0.0f, z);
        return *poles.back();
    }
    void Show(bool shown)
    {
        for (const cKWRefPtr<cVYRPowerPoleOccupant>& pole : poles)
            shown ? pole->SetFlags(kVYROccupantFlagShown) : pole->ClearFlags(kVYROccupantFlagShown);
    }

    std::vector<Uint32> Frame()
    {
        return rig.Frame(driver.get(), kPolePixelsSide, kPolePixelsSide);
    }

    // The model's red, lit or in shade.
    static bool Reddish(Uint32 pixel)
    {
        const Uint32 r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return r >= 0x30 && g * 2 < r && b * 2 < r;
    }
    // The foundations in the pole's white lit by the scene, and the wires in it. The scene's
    // light here leaves a face turned up at its base ambient, a twentieth of the white: the
    // driver lights by the ambient light alone, and adds nothing of its own.
    static bool Greyish(Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return r >= 0x08 && std::abs(r - g) < 0x20 && std::abs(g - b) < 0x20;
    }
    static size_t Count(const std::vector<Uint32>& pixels, bool (*kind)(Uint32))
    {
        size_t count = 0;
        for (Uint32 pixel : pixels)
            count += kind(pixel);
        return count;
    }

    cKWRefPtr<cIKWSystemService> materials;
    cKWRefPtr<cTestSegment> segment{new cTestSegment(7)};
    cKWRefPtr<cIKWPersistResourceFactory> models{
        static_cast<cIKWPersistResourceFactory*>(cVYRModelResourceFactory::Create())};
    cKWRefPtr<cKWExemplar> exemplar{new cKWExemplar()};
    std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> poles;
};

} // namespace

// Shown by the view, two poles a span apart stand in their model's red on their pale
// foundations; joined, the wires add their pale lines between them; hidden, the view is as
// empty as before.
TEST_F(PowerPolePixels, ShownPolesStandOnTheirFoundationsWithTheirWiresBetween)
{
    const std::vector<Uint32> empty = Frame();
    ASSERT_EQ(empty.size(), kPolePixelsSide * kPolePixelsSide);
    EXPECT_EQ(Count(empty, Reddish) + Count(empty, Greyish), 0u);
    cVYRPowerPoleOccupant& a = Pole(2036.0f, 2048.0f);
    cVYRPowerPoleOccupant& b = Pole(2060.0f, 2048.0f);
    EXPECT_EQ(Frame(), empty) << "not shown yet";
    Show(true);
    const std::vector<Uint32> apart = Frame();
    ASSERT_NE(a.GetModel(), nullptr) << "the first draw loads the model";
    const size_t posts = Count(apart, Reddish);
    const size_t grounds = Count(apart, Greyish);
    EXPECT_GT(posts, 150u) << "two posts and their arms";
    EXPECT_GT(grounds, 80u) << "two foundations";
    a.Connect(&b, nullptr);
    b.Connect(&a, nullptr);
    ASSERT_EQ(a.GetConnections()[0].wireCurves.size(), 4u);
    const std::vector<Uint32> joined = Frame();
    EXPECT_GT(Count(joined, Greyish), grounds + 40) << "four wires between the poles";
    EXPECT_GE(Count(joined, Reddish) + 20, posts) << "the wires cover little of the posts";
    Show(false);
    EXPECT_EQ(Frame(), empty);
}
