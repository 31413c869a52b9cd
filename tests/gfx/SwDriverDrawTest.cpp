/*
 * Draws small vertex arrays with the software driver into a 64 x 64 memory frame and compares
 * single frame words with the expected colours. The fixture builds one vertex format, packs points
 * into it and hands the driver the resulting bytes. Triangles go into a queue first, so a test
 * reads pixels after FlushTriangles or SwapBuffers, or once a full queue has emptied itself. Line
 * strips are read straight after the draw. The viewport, capabilities, matrices and bound texture
 * stay set on the driver within a test, so the order of the calls matters.
 */
#include "gfx/driver/KWVertexFormat.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/software/cKWGDriverSoftware.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// The members' order is part of the contract: Use copies x, y, z as one block of 12 bytes and u, v
// as one of 8, so neither group may be split or reordered.
struct SwDrawPoint
{
    float x, y, z;
    // Alpha is in the top byte, then red, green and blue, the same layout as the frame words that
    // Pixel returns.
    Uint32 colour;
    float u, v;
};

// Position, colour and one pair of texture coordinates, in pixels of a 64 x 64 frame.
class SwDrawFixture : public ::testing::Test
{
protected:
    // The stride and the colour and coordinate offsets are asked from the driver instead of being
    // computed here, so Use still packs correctly if the driver pads or reorders the elements.
    SwDrawFixture()
    {
        driver.SetupMemoryFrame(64, 64);
        const Uint32 elements[3] = {kKWVertexElement_Position, kKWVertexElement_Color,
                                    kKWVertexElement_TexCoord2};
        format = static_cast<Sint32>(driver.BuildVertexFormat(3, elements));
        stride = driver.GetVertexFormatSize(format);
        colourAt = driver.GetVertexElementOffset(format, kKWVertexElement_Color, 0);
        uvAt = driver.GetVertexElementOffset(format, kKWVertexElement_TexCoord2, 0);
    }

    // Packs the points into the driver's vertex layout and makes them the current array. The
    // assignment may move the buffer, so SetVertexArray has to be called again each time; an
    // address from an earlier call may be stale.
    void Use(const std::vector<SwDrawPoint>& points)
    {
        bytes.assign(points.size() * stride, 0);
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            Uint8* v = bytes.data() + i * stride;
            // The position goes to offset 0, the one offset that is taken for granted and not
            // queried.
            std::memcpy(v, &points[i].x, 12);
            std::memcpy(v + colourAt, &points[i].colour, 4);
            std::memcpy(v + uvAt, &points[i].u, 8);
        }
        driver.SetVertexArray(format, 0, bytes.data());
    }

    // Row 0 is the first row in memory. The pitch counts bytes, so the row is found before the
    // cast and x then steps in whole words. Triangles still in the queue do not show up here.
    Uint32 Pixel(int x, int y) const
    {
        return reinterpret_cast<const Uint32*>(driver.GetColourBase() +
                                               std::size_t(driver.GetColourPitch()) * y)[x];
    }

    // The corners run round the perimeter, as a quad needs them; swapping two would give a crossed
    // shape. A uv above 1 repeats the texture: 3 puts three copies along each side.
    static std::vector<SwDrawPoint> Square(float x0, float y0, float x1, float y1, Uint32 colour,
                                           float z = 0.5f, float uv = 1.0f)
    {
        return {{x0, y0, z, colour, 0, 0},
                {x1, y0, z, colour, uv, 0},
                {x1, y1, z, colour, uv, uv},
                {x0, y1, z, colour, 0, uv}};
    }

    cKWGDriverSoftware driver{false};
    Sint32 format = 0;
    Uint32 stride = 0;
    Uint32 colourAt = 0;
    Uint32 uvAt = 0;
    // A member, so that the address given to SetVertexArray outlives the call to Use.
    std::vector<Uint8> bytes;
};

// Leftover vertices make no triangle: 5 vertices give one separate triangle, strips and fans give
// count - 2, and 8 quad vertices give 2 quads of 2 triangles. A quad strip of 6 has 2 quads, thus
// 4 triangles. Points and the unknown primitive 9 queue nothing.
TEST_F(SwDrawFixture, PrimitivesQueueTheirTriangles)
{
    std::vector<SwDrawPoint> points;
    // The zigzag between y = 4 and y = 30, with x from 4 to 46, keeps the shapes inside the frame
    // and gives them area, so the counts depend on the number of vertices alone.
    for (int i = 0; i < 8; ++i)
        points.push_back({float(4 + 6 * i), float(i % 2 ? 30 : 4), 0.5f, 0xFFFFFFFFu, 0, 0});
    Use(points);
    const struct
    {
        Uint32 primitive;
        Sint32 count;
        Uint32 triangles;
    } cases[] = {
        {kKWGDriverPrimitive_Triangles, 5, 1},     {kKWGDriverPrimitive_Triangles, 2, 0},
        {kKWGDriverPrimitive_Points, 6, 0},        {kKWGDriverPrimitive_TriangleStrip, 5, 3},
        {kKWGDriverPrimitive_TriangleFan, 5, 3},   {kKWGDriverPrimitive_Quads, 8, 4},
        {kKWGDriverPrimitive_QuadStrip, 6, 4},     {kKWGDriverPrimitive_QuadStrip, 3, 0},
        {9, 6, 0},
    };
    for (const auto& c : cases)
    {
        driver.DrawArrays(c.primitive, 0, c.count);
        EXPECT_EQ(driver.queuedTriangles, c.triangles) << c.primitive << " " << c.count;
        // Each case must start from an empty queue. Without the flush the fan's 3 triangles would
        // be added to the strip's 3 and read as 6.
        driver.FlushTriangles();
        EXPECT_EQ(driver.queuedTriangles, 0u);
    }
}

// The queue holds 1024 triangles. Number 1025 finds it full, the waiting ones are drawn, and the
// new one is then left alone in the queue. No flush is called here, so the green pixel can come
// from that automatic one only.
TEST_F(SwDrawFixture, AFullQueueFlushesBeforeTheNextTriangle)
{
    std::vector<SwDrawPoint> points;
    for (int i = 0; i < 1025; ++i)
    {
        points.push_back({2, 2, 0.5f, 0xFF00FF00u, 0, 0});
        points.push_back({10, 2, 0.5f, 0xFF00FF00u, 0, 0});
        points.push_back({2, 10, 0.5f, 0xFF00FF00u, 0, 0});
    }
    Use(points);
    driver.DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3 * 1025);
    EXPECT_EQ(driver.queuedTriangles, 1u);
    // The first 1024 are already in the frame.
    EXPECT_EQ(Pixel(3, 3), 0xFF00FF00u);
}

// Checks colour interpolation near each corner. At the centre of pixel (1, 1), green and blue each
// weigh 1.5 / 40, which leaves red 0.925, or about 236, above the limit of 230. Pixel (30, 30)
// lies beyond the slanted edge, where x + y = 40, and keeps the clear colour.
TEST_F(SwDrawFixture, GouraudTriangleAndCulling)
{
    driver.ClearColor(0, 0, 0, 1);
    driver.Clear(kKWGDriverClearColor);
    Use({{0, 0, 0.5f, 0xFFFF0000u, 0, 0},
         {40, 0, 0.5f, 0xFF00FF00u, 0, 0},
         {0, 40, 0.5f, 0xFF0000FFu, 0, 0}});
    driver.DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    // SwapBuffers stands in for FlushTriangles here: the queued triangle has to be in the frame
    // once it returns.
    driver.SwapBuffers();
    const Uint32 nearRed = Pixel(1, 1), nearGreen = Pixel(36, 1), nearBlue = Pixel(1, 36);
    EXPECT_GT((nearRed >> 16) & 0xFF, 230u);
    EXPECT_GT((nearGreen >> 8) & 0xFF, 200u);
    EXPECT_GT(nearBlue & 0xFF, 200u);
    EXPECT_EQ(Pixel(30, 30), 0xFF000000u);

    // With culling, only one winding is drawn.
    driver.Clear(kKWGDriverClearColor);
    driver.Enable(kKWGDriverCap_CullFace);
    driver.DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    driver.FlushTriangles();
    // Which winding survives is left open. The test asks only that exactly one of the two drawings
    // changes this pixel.
    const bool forwardDrawn = Pixel(5, 5) != 0xFF000000u;
    driver.Clear(kKWGDriverClearColor);
    // The same three corners with the last two exchanged: the covered area is equal and the
    // winding is reversed.
    Use({{0, 0, 0.5f, 0xFFFF0000u, 0, 0},
         {0, 40, 0.5f, 0xFF0000FFu, 0, 0},
         {40, 0, 0.5f, 0xFF00FF00u, 0, 0}});
    driver.DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    driver.FlushTriangles();
    EXPECT_NE(forwardDrawn, Pixel(5, 5) != 0xFF000000u);
}

TEST_F(SwDrawFixture, DepthAndAlphaTests)
{
    driver.ClearDepth(1.0);
    driver.Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
    driver.Enable(kKWGDriverCap_DepthTest);
    // Depth writes must be on, or the near square would leave nothing for the far one to be
    // compared with.
    driver.DepthMask(true);
    // The pixel projection looks down -z, from 0 to -32767. The near square first, the far
    // one after: the near one stays in front.
    std::vector<SwDrawPoint> points = Square(4, 4, 20, 20, 0xFFFF0000u, -8000.0f);
    const std::vector<SwDrawPoint> far = Square(10, 10, 30, 30, 0xFF0000FFu, -24000.0f);
    points.insert(points.end(), far.begin(), far.end());
    Use(points);
    // Both squares go in one draw, so their order in the array is the drawing order. Pixel (15,
    // 15) lies in the overlap from 10 to 20, and (25, 25) in the far square alone.
    driver.DrawArrays(kKWGDriverPrimitive_Quads, 0, 8);
    driver.FlushTriangles();
    EXPECT_EQ(Pixel(15, 15), 0xFFFF0000u);
    EXPECT_EQ(Pixel(25, 25), 0xFF0000FFu);

    // Alpha below the reference is not drawn.
    driver.Disable(kKWGDriverCap_DepthTest);
    driver.Enable(kKWGDriverCap_AlphaTest);
    // The reference 0.5 is 128 of 255. Alpha 0x40 = 64 fails the comparison, and 0xC0 = 192 passes
    // and is stored with its alpha unchanged.
    driver.AlphaFunc(kKWGDriverCompare_Greater, 0.5f);
    Use(Square(40, 40, 60, 60, 0x4000FF00u));
    driver.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
    driver.FlushTriangles();
    EXPECT_EQ(Pixel(50, 50), 0u);
    Use(Square(40, 40, 60, 60, 0xC000FF00u));
    driver.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
    driver.FlushTriangles();
    EXPECT_EQ(Pixel(50, 50), 0xC000FF00u);
}

TEST_F(SwDrawFixture, ClippedTriangleStaysInTheViewport)
{
    driver.SetViewport(8, 8, 32, 32);
    // The triangle reaches past the left, right and bottom of the view, so each of those sides has
    // to be clipped.
    Use({{-100, 20, 0.5f, 0xFFFFFFFFu, 0, 0},
         {200, 20, 0.5f, 0xFFFFFFFFu, 0, 0},
         {20, 200, 0.5f, 0xFFFFFFFFu, 0, 0}});
    driver.DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    driver.FlushTriangles();
    // Viewport rows 8 to 39 from the bottom are frame rows 24 to 55; the projection maps the
    // frame's pixels onto the viewport at half size.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const bool inView = x >= 8 && x < 40 && y >= 24 && y < 56;
            if (!inView)
                ASSERT_EQ(Pixel(x, y), 0u) << x << "," << y;
        }
    // The triangle's top edge y = 20 lands at 24 + 20 / 2 = 34. Row 50 is therefore inside, while
    // row 33 belongs to the viewport but lies above the edge.
    EXPECT_EQ(Pixel(30, 50), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(30, 33), 0u);
}

TEST_F(SwDrawFixture, MipLevelFollowsTheTextureToScreenArea)
{
    // One plain colour for each level, so whichever texel is sampled tells which level was chosen.
    const Uint32 colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    const Uint32 name = driver.CreateTexture(kKWGDriverInternalFormat_RGBA8, 16, 16, 4, 0);
    for (int level = 0; level < 4; ++level)
    {
        const int size = 16 >> level;
        const std::vector<Uint32> texels(std::size_t(size) * size, colours[level]);
        driver.TexImage2D(0, level, 0, size, size, 0, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte, texels.data());
    }
    // An assertion that ends the test, because after a failed upload the colour comparisons below
    // would mean nothing.
    ASSERT_EQ(driver.GetError(), 0u);
    driver.BindTexture(0, name);
    driver.TexParameteri(0, kKWGDriverTextureParam_MinFilter,
                         kKWGDriverTextureValue_NearestMipmapNearest);
    driver.Enable(kKWGDriverCap_Texture);
    // A 16 x 16 texture on squares of 16, 8 and 16 / 3 pixels (area ratios 1, 4 and 9), the
    // last with coordinates to 3 on 16 pixels.
    const struct
    {
        float size;
        float uv;
        Uint32 colour;
    } cases[] = {
        {16, 1, colours[0]},
        {8, 1, colours[1]},
        {16, 3, colours[2]},
    };
    for (const auto& c : cases)
    {
        Use(Square(10, 10, 10 + c.size, 10 + c.size, 0xFFFFFFFFu, 0.5f, c.uv));
        driver.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
        driver.FlushTriangles();
        // The squares share a corner and the frame is not cleared between cases. The expected
        // colours differ, so a pixel left from the previous case would fail.
        EXPECT_EQ(Pixel(12, 12), c.colour) << c.size << " " << c.uv;
    }
}

TEST_F(SwDrawFixture, MagnifiedTexturesAreFilteredOnlyWhenAllowed)
{
    // The left column is black and the right one white in both rows, so the picture varies along x
    // alone and one frame row is enough to judge it.
    const Uint32 texels[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
    const Uint32 name = driver.CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 1, 0);
    driver.TexImage2D(0, 0, 0, 2, 2, 0, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte,
                      texels);
    driver.BindTexture(0, name);
    driver.TexParameteri(0, kKWGDriverTextureParam_MagFilter, kKWGDriverTextureValue_Linear);
    // Near the left edge a filtered sample reaches outside the texture. Repeating would mix in the
    // white texel from the far side, and clamping keeps it black.
    driver.TexParameteri(0, kKWGDriverTextureParam_WrapS, kKWGDriverTextureValue_Clamp);
    driver.Enable(kKWGDriverCap_Texture);
    // Counts the pixels of row 8 that are neither near black nor near white. Nearest sampling
    // gives none, and a filtered ramp between the two texels gives many.
    auto grey = [&]
    {
        int between = 0;
        for (int x = 0; x < 32; ++x)
        {
            const Uint32 red = (Pixel(x, 8) >> 16) & 0xFF;
            between += red > 8 && red < 247;
        }
        return between;
    };
    Use(Square(0, 0, 32, 32, 0xFFFFFFFFu));
    driver.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
    driver.FlushTriangles();
    EXPECT_EQ(grey(), 0);
    EXPECT_EQ(Pixel(4, 8), 0xFF000000u);
    EXPECT_EQ(Pixel(28, 8), 0xFFFFFFFFu);
    // The texture has asked for linear filtering since before the first draw. It takes effect only
    // with this capability, so the same vertices are drawn again.
    driver.Enable(kKWGDriverCap_Bilinear);
    driver.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
    driver.FlushTriangles();
    EXPECT_GT(grey(), 8);
    // The half-texel shift keeps the ends on their texels.
    EXPECT_LT((Pixel(1, 8) >> 16) & 0xFF, 16u);
}

// A checkerboard turned against the rows samples the texel under each pixel centre: the steps
// along a row keep their sign, whichever way the texture runs across it.
TEST_F(SwDrawFixture, ATurnedCheckerboardShowsEachPixelsOwnTexel)
{
    constexpr int kTexels = 8;
    std::vector<Uint32> texels(kTexels * kTexels);
    // Neighbours in both directions differ, so a sample that slips by one texel along u or v shows
    // up as the opposite colour.
    for (int v = 0; v < kTexels; ++v)
        for (int u = 0; u < kTexels; ++u)
            texels[v * kTexels + u] = (u + v) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    const Uint32 name =
        driver.CreateTexture(kKWGDriverInternalFormat_RGBA8, kTexels, kTexels, 1, 0);
    driver.TexImage2D(0, 0, 0, kTexels, kTexels, 0, kKWGDriverPixelFormat_BGRA,
                      kKWGDriverType_UnsignedByte, texels.data());
    driver.BindTexture(0, name);
    driver.Enable(kKWGDriverCap_Texture);
    // The square is 40 pixels wide, 5 for each texel. Its corners lie 20 * sqrt(2), about 28.3,
    // from the centre, so it stays within the frame at any angle.
    constexpr float kCentre = 32.0f, kHalf = 20.0f;
    // Along a row u changes with the cosine and v with minus the sine: at 15 and 30 degrees u
    // rises and v falls, and at 135 degrees both fall.
    for (const float degrees : {15.0f, 30.0f, 135.0f})
    {
        SCOPED_TRACE(degrees);
        const float angle = degrees * 3.14159265f / 180.0f;
        const float c = std::cos(angle), s = std::sin(angle);
        // The square's corner at texture (u, v), turned about the frame's centre.
        const auto corner = [&](float u, float v)
        {
            const float x = (u * 2 - 1) * kHalf, y = (v * 2 - 1) * kHalf;
            return SwDrawPoint{
                kCentre + c * x - s * y, kCentre + s * x + c * y, 0.5f, 0xFFFFFFFFu, u, v};
        };
        // Dark red matches neither texel colour, so a pixel the quad fails to cover is counted as
        // wrong too.
        driver.ClearColor(0.5f, 0, 0, 1);
        driver.Clear(kKWGDriverClearColor);
        Use({corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)});
        driver.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
        driver.FlushTriangles();
        int checked = 0, wrong = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // The texel under the pixel's centre, away from the texels' edges, where
                // fixed-point rounding may take either side.
                const float dx = x + 0.5f - kCentre, dy = y + 0.5f - kCentre;
                // The inverse of the rotation in corner, scaled to texels. The frame's centre,
                // where dx and dy are 0, gives (0 + 1) * 0.5 * 8 = 4, the middle of the texture.
                const float u = ((c * dx + s * dy) / kHalf + 1) * 0.5f * kTexels;
                const float v = ((-s * dx + c * dy) / kHalf + 1) * 0.5f * kTexels;
                const float fu = u - std::floor(u), fv = v - std::floor(v);
                if (u < 0 || v < 0 || u >= kTexels || v >= kTexels || fu < 0.15f || fu > 0.85f ||
                    fv < 0.15f || fv > 0.85f)
                    continue;
                ++checked;
                const Uint32 expected = texels[int(v) * kTexels + int(u)];
                // The counter goes up inside the failure message. The 21st wrong pixel adds the
                // closing note, and the return after it ends the whole test, remaining angles
                // included.
                if (Pixel(x, y) != expected)
                    ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex
                                  << Pixel(x, y) << " for texel " << std::dec << int(u) << ","
                                  << int(v) << (++wrong > 20 ? "; more follow" : "");
                if (wrong > 20)
                    return;
            }
        // Guards against a loop that passes because it skipped nearly everything. The margins keep
        // 0.7 * 0.7 of the square's 1600 pixels, about 780.
        EXPECT_GT(checked, 400);
    }
}

// Here w is -z, so the base has w = 10 and the tip w = 0, where dividing by w is impossible. Cut
// at the near distance 1, the sides end at x = -1 and 1, y = 8, which is 1 pixel to each side and
// 8 pixels from the centre. That is a thin shape, hence the check for just some white pixels.
TEST_F(SwDrawFixture, VerticesOnTheEyePlaneAreClippedNotBroken)
{
    const float n = 1.0f, f = 100.0f;
    const float perspective[16] = {2.0f / 64, 0, 0, 0, 0, 2.0f / 64, 0, 0, 0, 0,
                                   -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    driver.MatrixMode(kKWGDriverMatrix_Projection);
    driver.LoadMatrixf(perspective);
    // Back to the model-view, so that later matrix calls do not replace the projection.
    driver.MatrixMode(kKWGDriverMatrix_ModelView);
    // The third vertex has w = 0.
    Use({{-10, -10, -10, 0xFFFFFFFFu, 0, 0},
         {10, -10, -10, 0xFFFFFFFFu, 0, 0},
         {0, 10, 0, 0xFFFFFFFFu, 0, 0}});
    driver.DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    driver.FlushTriangles();
    int drawn = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            drawn += Pixel(x, y) == 0xFFFFFFFFu;
    EXPECT_GT(drawn, 0);
}

TEST_F(SwDrawFixture, LinesAndLineStrips)
{
    // The half-pixel coordinates put both segments on pixel centres: row 10 from column 2 to 20,
    // then column 20 down to row 30. Pixel (10, 20) lies between the strip's open ends and must
    // stay empty.
    Use({{2.5f, 10.5f, 0.5f, 0xFF00FF00u, 0, 0},
         {20.5f, 10.5f, 0.5f, 0xFF00FF00u, 0, 0},
         {20.5f, 30.5f, 0.5f, 0xFF00FF00u, 0, 0}});
    // One vertex makes no segment; a strip of three makes two.
    driver.DrawArrays(kKWGDriverPrimitive_LineStrip, 0, 1);
    EXPECT_EQ(Pixel(10, 10), 0u);
    driver.DrawArrays(kKWGDriverPrimitive_LineStrip, 0, 3);
    EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(Pixel(20, 20), 0xFF00FF00u);
    EXPECT_EQ(Pixel(10, 20), 0u);
    // The first word belongs to the tile at the frame's first corner, which the horizontal segment
    // crosses; a drawn tile has the word 0.
    EXPECT_EQ(driver.GetTileWords()[0], 0u);
}

} // namespace
