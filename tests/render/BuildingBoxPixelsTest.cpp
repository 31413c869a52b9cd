// A building's stand-in box, as the data set makes it, drawn by the city renderer over an
// offscreen window once the building's attachment holds it and the view shows it.

#include "tests/render/ModelTestSupport.h"
#include "tests/render/RendererPixelsFixture.h"
#include "tests/render/RendererRig.h"
#include "tests/render/TextureTestSupport.h"

#include "city/cIVYROccupantAttachment.h"
#include "city/cVYRBuildingOccupant.h"
#include "programs/makedata/VYRBoxModel.h"
#include "render/cIVYRModelInstance.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/renderer/cVYR3DRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr Uint32 kBoxPixelsColour = 0x2050e0;

// On both drivers that draw through OpenGL: its own, and the one over the layer that stands in
// for the other programming interface, which the game starts by default.
class BuildingBoxPixels : public RendererPixels, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        StartDriver(GetParam());
        if (HasFatalFailure())
            return;
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.Start(driver.get(), 64, 64);
        if (HasFatalFailure())
            return;
        rig.render->SetFogEnabled(false);
    }
    void TearDown() override
    {
        building.Reset();
        rig.Stop();
        RendererPixels::TearDown();
    }

    // The data set's box of a footprint of three cells, read as the game reads it.
    cKWRefPtr<cIVYRModelDrawable> Box()
    {
        sVYRBoxModel box;
        box.width = box.depth = 44.0f;
        box.height = 32.0f;
        box.colour = kBoxPixelsColour;
        bool read = false;
        models = std::make_unique<cModelReadRig>();
        model = models->Read(VYRMakeBoxModel(box), read);
        KWSetFrameWork(&frameWork);
        EXPECT_TRUE(read);
        return model ? VYRCreateAnimatedDrawable(*model, 0) : cKWRefPtr<cIVYRModelDrawable>();
    }

    // The building's models as the occupant model manager leaves them: placed at the building,
    // turned by its orientation, in its attachment, which the view shows.
    void Show(cIVYRModelDrawable* drawable, Float32 yaw)
    {
        building.Attach(static_cast<cVYRBuildingOccupant*>(
            static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
        cVYRModelTransform transform;
        drawable->GetTransform(transform);
        const Float32 c = std::cos(yaw), s = std::sin(yaw);
        const Float32 rotation[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
        std::copy(&rotation[0][0], &rotation[0][0] + 9, &transform.rotation[0][0]);
        transform.translation[0] = 2048.0f;
        transform.translation[1] = 0.0f;
        transform.translation[2] = 2048.0f;
        transform.kind |= cVYRModelTransform::kRotationSet | cVYRModelTransform::kTranslationSet;
        drawable->SetTransform(transform);
        drawable->SetPassFlags(drawable->GetPassFlags() | 0x40);
        drawable->SetAssociatedObject(static_cast<cIVYROccupant*>(building.get()));
        cIVYROccupantAttachment* attachment =
            static_cast<cIVYROccupant*>(building.get())->GetOrCreateAttachment();
        ASSERT_NE(attachment, nullptr);
        attachment->AddItem(drawable);
        attachment->SetVisible(true);
        attachment->SetActive(true);
    }

    // One full frame; the window's pixels, row by row from the top.
    std::vector<Uint32> Frame() { return rig.Frame(driver.get(), 64, 64); }

    static bool Bluish(Uint32 pixel)
    {
        const Uint32 r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return b >= 0x40 && r * 3 < b * 2 && g < b;
    }

    std::unique_ptr<cModelReadRig> models;
    cKWRefPtr<cVYRModelResource> model;
    cKWRefPtr<cVYRBuildingOccupant> building;
};

} // namespace

TEST_P(BuildingBoxPixels, AShownBuildingsBoxIsDrawnInItsColours)
{
    const std::vector<Uint32> empty = Frame();
    ASSERT_EQ(empty.size(), 64u * 64u);
    const cKWRefPtr<cIVYRModelDrawable> box = Box();
    ASSERT_TRUE(box);
    Show(box, 0.0f);
    const std::vector<Uint32> shown = Frame();
    ASSERT_EQ(shown.size(), 64u * 64u);
    size_t covered = 0;
    for (Uint32 pixel : shown)
        covered += Bluish(pixel);
    EXPECT_TRUE(Bluish(shown[32 * 64 + 32])) << std::hex << shown[32 * 64 + 32];
    EXPECT_GT(covered, 16u);
    EXPECT_LT(covered, 64u * 64u / 2);
    for (Uint32 at : {0u, 63u, 63u * 64u, 64u * 64u - 1u})
        EXPECT_EQ(shown[at], empty[at]) << at;
}

INSTANTIATE_TEST_SUITE_P(Drivers, BuildingBoxPixels, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "DirectX" : "OpenGL"; });
