/*
 * Checks how bitmaps are put on screen by recording what the drawing code asks of a driver, with
 * no real graphics device. The recording driver keeps matrices, texture parameters and quad
 * vertices, and the tests compare these with values worked out by hand. Its mode flags choose
 * between textured quads and direct pixel copies. Its records pile up until a test clears them, so
 * some counts cover one round and others a whole test.
 */
#include "GraphicSystemStandIn.h"
#include "RecordingDriver.h"

#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/KWDriverBitmapDrawing.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

// SetVertexArray casts the caller's raw pointer to this type, so the order and size of the fields
// must match the vertices the drawing code builds: position, colour, then texture coordinates.
struct sPresentedVertex
{
    float x, y, z;
    Uint32 color;
    float u, v;
};

// A ready driver in a mode of the test's choice that keeps what presentation tests look at.
class cPresentationDriver : public cRecordingDriver
{
public:
    bool IsReady() override { return ready; }
    void GetCurrentDisplayMode(GDriverDisplayMode* out) override { *out = mode; }
    void GetViewport(Sint32 out[4]) override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = viewport[i];
    }
    void LoadMatrixf(const float* m) override
    {
        calls.push_back("LoadMatrixf");
        matrices.emplace_back();
        std::copy(m, m + 16, matrices.back().begin());
    }
    void TexParameteri(Uint32, Uint32 parameter, Uint32 value) override
    {
        calls.push_back("TexParameteri");
        parameters.push_back({parameter, value});
    }
    // Keeps the pointer and not the vertices. They are read in DrawElements, so the caller's array
    // has to live until then.
    void SetVertexArray(Sint32 format, Uint32, const void* data) override
    {
        calls.push_back("SetVertexArray");
        vertexFormat = format;
        vertices = static_cast<const sPresentedVertex*>(data);
    }
    void DrawElements(Uint32 primitive, Sint32 count, Uint32, const void*) override
    {
        calls.push_back("DrawElements");
        EXPECT_EQ(primitive, Uint32(kKWGDriverPrimitive_Triangles));
        // A quad is six indices over four vertices, so 6 indices copy 4 vertices and 12 copy 8.
        // The indices themselves are ignored; vertices are taken from the start of the array.
        // Copying here lets tests read them after the caller's array is gone.
        drawn.insert(drawn.end(), vertices, vertices + count / 6 * 4);
    }
    // Counts up from 1, so the first texture does not get the handle 0.
    Uint32 CreateTexture(Uint32, Uint32, Uint32, Uint32, Uint32) override { return ++textures; }

    bool ready = true;
    GDriverDisplayMode mode;
    Sint32 viewport[4] = {0, 0, 640, 480};
    std::vector<std::array<float, 16>> matrices;
    std::vector<std::pair<Uint32, Uint32>> parameters;
    Sint32 vertexFormat = 0;
    const sPresentedVertex* vertices = nullptr;
    std::vector<sPresentedVertex> drawn;
    Uint32 textures = 0;
};

class BitmapPresentation : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        RegisterWithDriver(&driver);
    }
    cKWRefPtr<cKWBitmap> Bitmap(Uint32 width, Uint32 height, Uint32 code)
    {
        cKWRefPtr<cKWBitmap> bitmap = new cKWBitmap;
        EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(code)));
        return bitmap;
    }
    // The last two arguments stay the same for every test here, so results differ by bitmap,
    // rectangles and driver mode alone.
    bool Draw(cIKWBitmap* bitmap, const KWRect& source, const KWRect& destination)
    {
        return KWDrawBitmapThroughDriver(&driver, bitmap, source, destination, false, 0.25f);
    }

    cPresentationDriver driver;
};

TEST_F(BitmapPresentation, TheProjectionMapsTheViewportsCornersToPixels)
{
    for (const auto& viewport : {std::array<Sint32, 4>{0, 0, 640, 480},
                                 std::array<Sint32, 4>{0, 0, 1024, 768}})
    {
        std::copy(viewport.begin(), viewport.end(), driver.viewport);
        // Emptied each round so that the size check below proves one matrix load per call. The
        // call list is not emptied, which is why the counts after the loop are 2.
        driver.matrices.clear();
        KWSet2DRenderState(&driver);
        ASSERT_EQ(driver.matrices.size(), 1u);
        const auto& m = driver.matrices[0];
        const float w = float(viewport[2]);
        const float h = float(viewport[3]);
        // Column order: x' = m0 x + m12, y' = m5 y + m13.
        EXPECT_FLOAT_EQ(m[0] * 0 + m[12], -1.0f);
        // Pixel rows run downwards while clip space runs upwards, so y is flipped: for a height of
        // 480, m5 is -2 / 480 and m13 is 1. For a width of 640, m0 is 2 / 640 and m12 is -1.
        EXPECT_FLOAT_EQ(m[5] * 0 + m[13], 1.0f);
        EXPECT_FLOAT_EQ(m[0] * w + m[12], 1.0f);
        EXPECT_FLOAT_EQ(m[5] * h + m[13], -1.0f);
        EXPECT_FLOAT_EQ(m[14], 0.5f);
    }
    EXPECT_EQ(driver.Count("ResetViewport"), 2);
    EXPECT_EQ(driver.Count("LoadIdentity"), 2);
}

TEST_F(BitmapPresentation, NothingIsSetUpOnADriverThatIsNotReady)
{
    // With the driver not ready, the set-up loads no matrix and the draw reports failure before
    // any vertices are handed over.
    driver.ready = false;
    KWSet2DRenderState(&driver);
    cKWRefPtr<cKWBitmap> bitmap = Bitmap(8, 8, kKWPixelFormat_A8R8G8B8);
    EXPECT_FALSE(Draw(bitmap.get(), {0, 0, 8, 8}, {0, 0, 8, 8}));
    EXPECT_TRUE(driver.matrices.empty());
    EXPECT_EQ(driver.Count("SetVertexArray"), 0);
}

TEST_F(BitmapPresentation, QuadsUseExactTexelsAtTheSameSizeAndInsetOnesWhenStretched)
{
    struct sCase
    {
        KWRect destination;
        Uint32 filter;
        float u0, u1;
        float x1;
    };
    // The source is 64 texels wide. From 10 to 74 is 64 pixels, so nearest filtering with the full
    // 0 to 1 range is exact. From 10 to 138 is 128 pixels, so filtering is linear and the
    // coordinates move in by half a texel, to 0.0078125 and 0.9921875, which keeps samples from
    // reaching past the edge texels.
    const sCase cases[] = {
        {{10, 20, 74, 84}, kKWGDriverTextureValue_Nearest, 0.0f, 1.0f, 74.0f},
        {{10, 20, 138, 148}, kKWGDriverTextureValue_Linear, 0.5f / 64, 63.5f / 64, 138.0f},
    };
    for (const sCase& c : cases)
    {
        driver.drawn.clear();
        driver.parameters.clear();
        cKWRefPtr<cKWBitmap> bitmap = Bitmap(64, 64, kKWPixelFormat_A8R8G8B8);
        ASSERT_TRUE(Draw(bitmap.get(), {0, 0, 64, 64}, c.destination));
        EXPECT_EQ(driver.vertexFormat, 10);
        ASSERT_EQ(driver.drawn.size(), 4u);
        const sPresentedVertex& topLeft = driver.drawn[0];
        // Vertex 0 is the top left corner and vertex 2 the one opposite. Vertex 1 is checked to
        // lie on the bottom edge.
        const sPresentedVertex& bottomRight = driver.drawn[2];
        EXPECT_FLOAT_EQ(topLeft.x, 10.0f);
        EXPECT_FLOAT_EQ(topLeft.y, 20.0f);
        EXPECT_FLOAT_EQ(bottomRight.x, c.x1);
        EXPECT_FLOAT_EQ(topLeft.u, c.u0);
        // Bitmap and destination are both square, so v takes the same limits as u.
        EXPECT_FLOAT_EQ(topLeft.v, c.u0);
        EXPECT_FLOAT_EQ(bottomRight.u, c.u1);
        EXPECT_FLOAT_EQ(driver.drawn[1].y, bottomRight.y);
        EXPECT_EQ(topLeft.color, 0xffffffffu);
        for (Uint32 parameter : {kKWGDriverTextureParam_MinFilter, kKWGDriverTextureParam_MagFilter})
            EXPECT_NE(std::find(driver.parameters.begin(), driver.parameters.end(),
                                std::make_pair(parameter, c.filter)),
                      driver.parameters.end());
        // Neither count is reset between the cases, so this holds for the running totals: one
        // blend setting for each draw.
        EXPECT_EQ(driver.Count("BlendFunc"), driver.Count("DrawElements"));
    }
}

TEST_F(BitmapPresentation, AnR5G6B5BitmapIsRefused)
{
    cKWRefPtr<cKWBitmap> bitmap = Bitmap(8, 8, kKWPixelFormat_R5G6B5);
    EXPECT_FALSE(Draw(bitmap.get(), {0, 0, 8, 8}, {0, 0, 8, 8}));
    // Allowing direct copies does not help this format: it is refused on both paths.
    driver.mode.directCopy = 1;
    EXPECT_FALSE(Draw(bitmap.get(), {0, 0, 8, 8}, {0, 0, 8, 8}));
    EXPECT_EQ(driver.Count("SetVertexArray"), 0);
}

TEST_F(BitmapPresentation, ABitmapWithoutPixelsDrawsNothing)
{
    cKWRefPtr<cKWBitmap> empty = new cKWBitmap;
    // Having nothing to draw counts as success, unlike a refused format. Both the textured path
    // and the direct path are tried.
    for (const Uint8 direct : {0, 1})
    {
        driver.mode.directCopy = direct;
        driver.mode.directStretch = direct;
        EXPECT_TRUE(Draw(empty.get(), {0, 0, 8, 8}, {0, 0, 16, 16})) << int(direct);
    }
    EXPECT_EQ(driver.Count("SetVertexArray"), 0);
    EXPECT_EQ(driver.Count("DrawPixels") + driver.Count("DrawPixelsScaled"), 0);
}

TEST_F(BitmapPresentation, DirectCopiesFollowTheModesPermissions)
{
    struct sCase
    {
        Uint32 code;
        bool stretch;
        KWRect destination;
        const char* call;
    };
    // Formats with an alpha channel go to the calls ending in WithColor2, those without to the
    // plain ones. An 8 by 8 source into 16 by 16 is a stretch and needs directStretch.
    const sCase cases[] = {
        {kKWPixelFormat_X1R5G5B5, false, {0, 0, 8, 8}, "DrawPixels"},
        {kKWPixelFormat_A8R8G8B8, false, {0, 0, 8, 8}, "DrawPixelsWithColor2"},
        {kKWPixelFormat_X8R8G8B8, true, {0, 0, 16, 16}, "DrawPixelsScaled"},
        {kKWPixelFormat_A8R8G8B8, true, {0, 0, 16, 16}, "DrawPixelsScaledWithColor2"},
        // A stretched request to a mode that only copies draws nothing, and succeeds.
        {kKWPixelFormat_A8R8G8B8, false, {0, 0, 16, 16}, nullptr},
    };
    driver.mode.directCopy = 1;
    for (const sCase& c : cases)
    {
        // Emptied so that the counts below belong to this case alone.
        driver.calls.clear();
        driver.mode.directStretch = c.stretch ? 1 : 0;
        cKWRefPtr<cKWBitmap> bitmap = Bitmap(8, 8, c.code);
        EXPECT_TRUE(Draw(bitmap.get(), {0, 0, 8, 8}, c.destination));
        int copies = 0;
        for (const char* name : {"DrawPixels", "DrawPixelsWithColor2", "DrawPixelsScaled",
                                 "DrawPixelsScaledWithColor2"})
            copies += driver.Count(name);
        // A total of one together with one call of the expected name rules out a second copy by
        // another route.
        EXPECT_EQ(copies, c.call ? 1 : 0) << c.code;
        if (c.call)
            EXPECT_EQ(driver.Count(c.call), 1) << c.call;
        EXPECT_EQ(driver.Count("SetVertexArray"), 0);
    }
}

} // namespace
