/*
 * Draws overlays with a real OpenGL driver, reads the frame back and compares single pixels. The
 * fixture publishes a terrain, city, settings and scene as globals, points an orthographic camera
 * straight down and clears the frame; a test then fills an overlay, draws it through the shared
 * context and calls Capture. One world unit maps to one pixel, so pixel (x, y) shows the ground at
 * x and z = y.
 */
#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/LightingFixture.h"
#include "tests/render/RenderTestSupport.h"

#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "render/VYRCurrentView.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/overlays/cVYRCellOverlay.h"
#include "render/overlays/cVYRGridOverlay.h"
#include "render/view/cVYRViewProjection.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Overlays drawn through the draw context on the OpenGL driver, seen from straight above, 5 units
// over the ground.
class OverlayPixels : public OpenGLDrawing
{
protected:
    void SetUp() override
    {
        OpenGLDrawing::SetUp();
        city.terrain = &terrain;
        app.city = &city;
        app.settings = &settings;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        VYRSetCurrent3DRender(&scene);
        projection->SetScreenSize(64, 64);
        projection->SetOrthographic(0, 64, 0, 64, 0, 100);
        cVYRModelTransform* camera = projection->GetCameraTransform();
        // The view is (x, 64 - z, y - 5): the ground faces the camera as it does in the game.
        const Float32 r[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
        // Each row tells where a world axis goes in the view: world y becomes view z, world z
        // becomes minus view y. The translation is the camera's place (0, 5, 64), so a ground
        // point at z = 20 gets view y 64 - 20 = 44, which is row 20 from the top.
        std::memcpy(camera->rotation, r, sizeof r);
        camera->translation[1] = 5;
        camera->translation[2] = 64;
        camera->kind = cVYRModelTransform::kRotationSet | cVYRModelTransform::kTranslationSet;
        ++camera->serial;
        context.SetDriver(driver.get());
        context.SetRenderSettings(&settings);
        context.Init();
        context.SetViewProjection(projection);
        driver->Clear(kKWGDriverClearColor);
    }
    void TearDown() override
    {
        // The globals point at members of this fixture, so they are cleared before those members
        // die.
        VYRSetCurrent3DRender(nullptr);
        KWSetApplication(nullptr);
        OpenGLDrawing::TearDown();
    }
    // Red, green, blue of a pixel.
    Uint32 At(const cKWRefPtr<cIKWBitmap>& image, Uint32 x, Uint32 y)
    {
        // The mask drops the alpha in the top byte, so pixels compare by colour alone.
        return image->GetPixel(x, y) & 0xffffff;
    }

    cLightTerrain terrain{8};
    cLightCity city;
    cVYRRenderSettings settings;
    cStartApp app;
    cTestRenderScene scene;
    cKWRefPtr<cVYRViewProjection> projection{cVYRViewProjection::New()};
    cVYRDrawContext context;
};

} // namespace

TEST_F(OverlayPixels, GridCellsColourTheGroundTheyCover)
{
    cKWRefPtr<cVYRGridOverlay> grid{new cVYRGridOverlay()};
    grid->SetColour({1.0f, 0.0f, 0.0f, 1.0f});
    // Four 16-unit cells, covering 16 to 48 on both axes: pixel (32, 32) is their shared corner,
    // while 8 and 56 lie outside.
    for (Uint32 x = 1; x <= 2; ++x)
        for (Uint32 z = 1; z <= 2; ++z)
            grid->AddCell(x, z);
    ASSERT_TRUE(grid->EnsureBuilt());
    EXPECT_TRUE(grid->Draw(context));
    EXPECT_EQ(driver->GetError(), 0u);
    const cKWRefPtr<cIKWBitmap> image = Capture();
    ASSERT_TRUE(image);
    EXPECT_EQ(At(image, 32, 32), 0xff0000u) << "inside the cells";
    EXPECT_EQ(At(image, 20, 44), 0xff0000u);
    EXPECT_EQ(At(image, 8, 32), 0u) << "beside them";
    EXPECT_EQ(At(image, 32, 56), 0u);
}

TEST_F(OverlayPixels, APathRibbonCoversItsWidth)
{
    cKWRefPtr<cVYRCellOverlay> paths{new cVYRCellOverlay()};
    paths->SetWidth(4.0f);
    paths->BeginPath(0xff00ff00, 0.0f, 0);
    paths->AddPoint({8, 0, 32});
    paths->AddPoint({56, 0, 32});
    ASSERT_TRUE(paths->EnsureBuilt());
    EXPECT_TRUE(paths->Draw(context));
    EXPECT_EQ(driver->GetError(), 0u);
    const cKWRefPtr<cIKWBitmap> image = Capture();
    ASSERT_TRUE(image);
    EXPECT_EQ(At(image, 32, 32), 0x00ff00u) << "on the path";
    // Row 30 is within 2 units of the centre line at z = 32; row 40 below is 8 away.
    EXPECT_EQ(At(image, 12, 30), 0x00ff00u);
    EXPECT_EQ(At(image, 32, 40), 0u) << "beyond its half width";
    EXPECT_EQ(At(image, 4, 32), 0u) << "before its start";
}

TEST_F(OverlayPixels, ThePlannedNetworksCellQuadsShowInTheirColour)
{
    cKWRefPtr<cVYRNetworkCellOverlay> cells{new cVYRNetworkCellOverlay()};
    ASSERT_TRUE(cells->Init());
    cells->AddPlainQuad(1, 1, 0xffff0000, nullptr, 0.0f, true);
    cells->AddPlainQuad(2, 2, 0xff0000ff, nullptr, 0.5f, true);
    // The draw treats these two differently: the scale of 7 has to come back, while the depth
    // offset of 1 ends at 0.
    context.SetTextureScale(7);
    context.SetDepthOffset(1);
    EXPECT_TRUE(cells->Draw(context));
    EXPECT_EQ(driver->GetError(), 0u);
    const cKWRefPtr<cIKWBitmap> image = Capture();
    ASSERT_TRUE(image);
    // Cell (x, z) covers the pixels 16x to 16x + 16 across and 16z to 16z + 16 in the image.
    EXPECT_EQ(At(image, 24, 24), 0xff0000u) << "the first cell in its colour";
    EXPECT_EQ(At(image, 40, 40), 0x0000ffu) << "the second, raised by its offset";
    EXPECT_EQ(At(image, 40, 24), 0u) << "no cell of the plan";
    EXPECT_EQ(At(image, 8, 56), 0u);
    EXPECT_EQ(context.GetTextureScale(), 7) << "the texture scale setting is given back";
    EXPECT_EQ(context.GetDepthOffset(), 0) << "the depth offset is off afterwards";
    cells->Shutdown();
}
