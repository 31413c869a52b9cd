#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/ModelTestSupport.h"

#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/settings/cVYRRenderSettings.h"

#include <gtest/gtest.h>

namespace
{

// A model file read, placed and drawn through the draw context on the OpenGL driver.
class ModelPixels : public OpenGLDrawing
{
protected:
    // A square of one colour over the middle of the window (the driver projects pixels), as a
    // version 1.0 file.
    cKWRefPtr<cIVYRModelDrawable> PlacedSquare(Uint32 colour)
    {
        sTestModel description = TestSquareModel(1, 0);
        sTestVertexBuffer& square = description.vertexBuffers[0];
        square.format = 1;
        square.stride = 16;
        square.colour = colour;
        square.positions = {{16, 16, 0}, {48, 16, 0}, {48, 48, 0}, {16, 48, 0}};
        description.materials[0].flags = 0;
        description.materials[0].textures.clear();
        KWSetFrameWork(&rig.frameWork);
        bool read = false;
        const cKWRefPtr<cVYRModelResource> model = rig.Read(description, read);
        KWSetFrameWork(&frameWork);
        EXPECT_TRUE(read);
        cKWRefPtr<cIVYRModelDrawable> placed;
        void* out = nullptr;
        if (model && model->CreatePlacedModel(0, &out))
            placed.Attach(static_cast<cIVYRModelDrawable*>(out));
        return placed;
    }

    cModelReadRig rig;
};

} // namespace

TEST_F(ModelPixels, APlacedModelDrawsItsPartsThroughTheDriver)
{
    cVYRRenderSettings settings;
    cVYRDrawContext context;
    context.SetDriver(driver.get());
    context.SetRenderSettings(&settings);
    context.Init();
    const cKWRefPtr<cIVYRModelDrawable> placed = PlacedSquare(0xff20c040);
    ASSERT_TRUE(placed);
    driver->Clear(kKWGDriverClearColor);
    EXPECT_TRUE(placed->Draw(context, 0));
    EXPECT_EQ(driver->GetError(), 0u);
    const cKWRefPtr<cIKWBitmap> image = Capture();
    ASSERT_TRUE(image);
    // The scene light brightens the vertex colour; its channels keep their order.
    const Uint32 middle = image->GetPixel(32, 32);
    const Uint32 red = (middle >> 16) & 0xff, green = (middle >> 8) & 0xff, blue = middle & 0xff;
    EXPECT_GT(red, 0u);
    EXPECT_GT(blue, red);
    EXPECT_GT(green, blue);
    EXPECT_EQ(image->GetPixel(15, 32) & 0xffffff, 0u) << "left of the square is cleared";
    EXPECT_EQ(image->GetPixel(32, 49) & 0xffffff, 0u) << "below it too";
}
