/*
 * Draws small shapes through the OpenGL driver and checks the pixels, textures and fixed-function
 * state that come back. The fixture supplies driver, Pixel, Capture and DrawQuad; the tests set
 * state on the driver, draw, then read a pixel, a captured bitmap or OpenGL's own state. Colours
 * are written as 0xAARRGGBB throughout. State builds up inside a test, since enables, texture
 * bindings and the active unit last until changed, so the order of calls matters. GetError hands
 * back an error and clears it, which is why it is read right after the call under test.
 */
#include "OpenGLTestSupport.h"

#include "gfx/driver/KWPixelHelpers.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Channels may differ by a step of rounding in the rasteriser.
void _ExpectColorNear(Uint32 actual, Uint32 expected, int tolerance = 2)
{
    // The shifts are 0, 8 and 16, so blue, green and red are compared and the alpha in the top
    // byte is left out.
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int a = static_cast<int>((actual >> shift) & 0xff);
        const int e = static_cast<int>((expected >> shift) & 0xff);
        EXPECT_LE(std::abs(a - e), tolerance) << std::hex << actual << " vs " << expected;
    }
}

// A 2 x 2 texture of one 0xAARRGGBB colour, with nearest filtering and one level.
Uint32 _MakeTexture(cIKWGDriver& driver, Uint32 color)
{
    // The new texture stays bound to the active unit. The TexParameteri calls below rely on that,
    // as they name the target and not the texture, and so do callers that draw without binding the
    // result.
    const Uint32 name = driver.CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 1, 0);
    const Uint32 texels[4] = {color, color, color, color};
    driver.UpdateTexture(name, 0, 0, 0, 2, 2, kKWGDriverPixelFormat_BGRA,
                         kKWGDriverType_UnsignedByte, 0, texels);
    // OpenGL's default minifying filter reads mipmaps, and a 2 x 2 texture with a single level is
    // incomplete for it and would draw as if untextured.
    driver.TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MinFilter,
                         kKWGDriverTextureValue_Nearest);
    driver.TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MagFilter,
                         kKWGDriverTextureValue_Nearest);
    return name;
}

TEST_F(OpenGLDrawing, ClearsToTheClearColor)
{
    driver->ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    // The mask holds one more bit than the colour flag. The clear must still fill the target with
    // opaque green and raise no error.
    driver->Clear(kKWGDriverClearColor | 0x0100);
    EXPECT_EQ(Pixel(10, 10), 0xff00ff00u);
    EXPECT_EQ(driver->GetError(), 0u);
}

TEST_F(OpenGLDrawing, ColorArraysDrawInTheCallersByteOrderAndComeBackUnchanged)
{
    // The corners (0, 0), (64, 0) and (0, 64) cover half of the 64 x 64 target. Pixel (5, 5) is
    // inside because 5 + 5 is below 64. Format 32 reads positions alone, three floats to a vertex.
    const float positions[9] = {0, 0, 0, 64, 0, 0, 0, 64, 0};
    driver->SetVertexArray(32, 0, positions);
    driver->DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    EXPECT_EQ(Pixel(5, 5), 0xffffffffu) << "without colours the vertices are white";

    // 0xff0000ff is opaque blue. In little-endian memory its bytes are ff 00 00 ff, which OpenGL
    // would take as red if it read them as RGBA, so a missing swap shows at once in the pixel.
    sColorVertex triangle[3] = {
        {0, 0, 0, 0xff0000ff}, {64, 0, 0, 0xff0000ff}, {0, 64, 0, 0xff0000ff}};
    sColorVertex copy[3];
    std::memcpy(copy, triangle, sizeof(copy));
    driver->SetVertexArray(1, 0, triangle);
    driver->DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    EXPECT_EQ(Pixel(5, 5), 0xff0000ffu);
    // The caller owns the vertices, so whatever the driver does to their colours for the draw has
    // to be undone by the time it returns.
    EXPECT_EQ(std::memcmp(copy, triangle, sizeof(copy)), 0);

    // Flat shading takes the last vertex's colour.
    triangle[2].color = 0xffff0000;
    // Only the third vertex was turned red, and SetVertexArray is not called again. The draw must
    // therefore read the caller's array as it is now and not a converted copy from the draw
    // before.
    driver->ShadeModel(kKWGDriverShade_Flat);
    driver->DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    EXPECT_EQ(Pixel(5, 5), 0xffff0000u);

    // Going back to a format without colours must also drop the colour array and the last colour
    // used, or this triangle would come out red or blue instead of white.
    driver->SetVertexArray(32, 0, positions);
    driver->DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    EXPECT_EQ(Pixel(5, 5), 0xffffffffu);
}

TEST_F(OpenGLDrawing, IndexedDrawsSwapEachListedVertexOnce)
{
    // Red is chosen because two swaps cancel out: 0xffff0000 becomes 0xff0000ff after one and is
    // 0xffff0000 again after two, which OpenGL reads as blue. Index 2 is listed twice below to
    // bring that about.
    sColorVertex vertices[3] = {
        {0, 0, 0, 0xffff0000}, {64, 0, 0, 0xffff0000}, {0, 64, 0, 0xffff0000}};
    sColorVertex copy[3];
    std::memcpy(copy, vertices, sizeof(copy));
    const Uint16 indices[4] = {2, 0, 2, 1};
    driver->SetVertexArray(1, 0, vertices);
    // As a strip: a degenerate triangle, then (0, 2, 1).
    driver->DrawElements(kKWGDriverPrimitive_TriangleStrip, 4, kKWGDriverType_UnsignedShort,
                         indices);
    EXPECT_EQ(Pixel(5, 5), 0xffff0000u) << "vertex 2 swapped twice would draw blue";
    // Restoring has to follow the same rule as swapping: a vertex put back twice would be left
    // with its red and blue exchanged.
    EXPECT_EQ(std::memcmp(copy, vertices, sizeof(copy)), 0);
    EXPECT_EQ(driver->GetError(), 0u);

    // The clear removes the red triangle, so that the black pixel at the end proves the refused
    // draw put nothing on the target.
    driver->Clear(kKWGDriverClearColor);
    // The index type 9 is not one the driver takes, so it reports an invalid enum before it draws.
    driver->DrawElements(kKWGDriverPrimitive_TriangleStrip, 4, 9, indices);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidEnum);
    EXPECT_EQ(Pixel(5, 5), 0xff000000u);
}

TEST_F(OpenGLDrawing, DrawsRefuseRangesOutsideTheArray)
{
    sColorVertex vertices[3] = {};
    sColorVertex copy[3];
    std::memcpy(copy, vertices, sizeof(copy));
    // This has to run before the first SetVertexArray of the test, as the driver keeps the array
    // it was last given. A draw without one is an invalid operation, while a bad start or count
    // with an array set is an invalid value.
    driver->DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation) << "no vertex array yet";
    driver->SetVertexArray(1, 0, vertices);
    driver->DrawArrays(kKWGDriverPrimitive_Triangles, -1, 3);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    driver->DrawArrays(kKWGDriverPrimitive_Triangles, 0, -3);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    // Index -1 names a vertex ahead of the array. The call is checked by its effect on memory: the
    // three vertices must be byte for byte what they were.
    const Sint8 negative[3] = {-1, 0, 1};
    driver->DrawElements(kKWGDriverPrimitive_Triangles, 3, kKWGDriverType_Byte, negative);
    EXPECT_EQ(std::memcmp(copy, vertices, sizeof(copy)), 0);
}

TEST_F(OpenGLDrawing, TexturedQuadsModulateTheVertexColor)
{
    // The name is not needed, since the texture is still bound when the quad is drawn.
    _MakeTexture(*driver, 0xff804020);
    driver->Enable(kKWGDriverCap_Texture);
    driver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Modulate);
    // Modulation multiplies the channels as fractions of 255. Red is 0x80 * 0x80 / 255, about
    // 0x40; green is 0x40 * 0x80 / 255, about 0x20; blue is 0x20 * 0x80 / 255, about 0x10. That
    // gives the 0xff402010 expected below, give or take the rounding.
    const sTexVertex quad[4] = {{0, 0, 0, 0xff808080, 0, 0},
                                {64, 0, 0, 0xff808080, 1, 0},
                                {64, 64, 0, 0xff808080, 1, 1},
                                {0, 64, 0, 0xff808080, 0, 1}};
    driver->SetVertexArray(10, 0, quad);
    driver->DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
    _ExpectColorNear(Pixel(30, 30), 0xff402010);
    EXPECT_EQ(driver->GetError(), 0u);
}

// The decals project eye-space positions through the texture matrix, depth included: a
// matrix that picks the texel by depth must see each quad's own.
TEST_F(OpenGLDrawing, EyeLinearCoordinatesCarryTheDepthIntoTheTextureMatrix)
{
    // The left texel is black and the right one white, so s below 0.5 reads black and s above it
    // reads white.
    const Uint32 name = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 1, 1, 0);
    const Uint32 texels[2] = {0xff000000, 0xffffffff};
    driver->UpdateTexture(name, 0, 0, 0, 2, 1, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte, 0, texels);
    for (const Uint32 param : {kKWGDriverTextureParam_MinFilter, kKWGDriverTextureParam_MagFilter})
        driver->TexParameteri(kKWGDriverTexture2D, param, kKWGDriverTextureValue_Nearest);
    // Clamping is what tells the quads apart. Their s values are 0.25 + 0.5 = 0.75 and 0.25 - 0.5
    // = -0.25; repeating would wrap -0.25 to 0.75 and both would read the white texel.
    for (const Uint32 param : {kKWGDriverTextureParam_WrapS, kKWGDriverTextureParam_WrapT})
        driver->TexParameteri(kKWGDriverTexture2D, param, kKWGDriverTextureValue_Clamp);
    driver->Enable(kKWGDriverCap_Texture);
    driver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Replace);
    // Texture coordinates now come from the eye-space position, not from the vertices, so the
    // matrix set next receives a real z.
    driver->SetTexCoordIndex(kKWGDriverTexCoordEyeLinear);
    // s = 0.25 + eye z, t = 0.5 (column-major).
    const float matrix[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0.25f, 0.5f, 0, 1};
    driver->SetTextureMatrix(matrix, 4, 4, 0);
    DrawQuad(0, 0, 32, 64, 0.5f, 0xffffffff);
    DrawQuad(32, 0, 64, 64, -0.5f, 0xffffffff);
    EXPECT_EQ(driver->GetError(), 0u);
    const Uint32 nearer = Pixel(16, 30);
    const Uint32 farther = Pixel(48, 30);
    EXPECT_NE(nearer, farther) << "both quads read the texel of a depth of 0";
    // Either order passes, because the test does not depend on the sign that the view gives to eye
    // z. What matters is that one quad is white and the other black; with z lost, s would be 0.25
    // for both and both would be black.
    EXPECT_TRUE((nearer == 0xffffffffu && farther == 0xff000000u) ||
                (nearer == 0xff000000u && farther == 0xffffffffu))
        << std::hex << nearer << " " << farther;

    driver->SetTexCoordIndex(0);
    driver->SetTextureMatrix(nullptr, 4, 4, 0);
}

TEST_F(OpenGLDrawing, ASecondUnitCombinesItsTextureWithThePrevious)
{
    // Unit 0 replaces the vertex colour with its texture, so what it passes on to unit 1 is
    // exactly 0xffff8000.
    driver->BindTextureToUnit(_MakeTexture(*driver, 0xffff8000), 0);
    driver->Enable(kKWGDriverCap_Texture);
    driver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Replace);
    driver->SetTexCoordIndex(0);

    // From here on texture creation, Enable, SetTexCoordIndex and the combiner act on unit 1. The
    // check on GetBoundTexture(1) shows that a new texture is bound to the active unit and not to
    // unit 0.
    driver->ActiveTexture(1);
    const Uint32 second = _MakeTexture(*driver, 0xff80ff80);
    EXPECT_EQ(driver->GetBoundTexture(1), second);
    driver->Enable(kKWGDriverCap_Texture);
    // Unit 1 reads the second pair of coordinates in the vertex, which format 11 supplies.
    driver->SetTexCoordIndex(1);
    GDriverCombinerDesc desc;
    desc.colorFunction = kKWGDriverCombineFn_Modulate;
    desc.colorArgs[0] = kKWGDriverCombineSrc_Texture;
    desc.colorArgs[1] = kKWGDriverCombineSrc_Previous;
    // Replace takes a single argument, so alphaArgs[0] is the only alpha source that has to be
    // set.
    desc.alphaFunction = kKWGDriverCombineFn_Replace;
    desc.alphaArgs[0] = kKWGDriverCombineSrc_Texture;
    driver->SetTextureCombiner(&desc, 1);
    EXPECT_EQ(driver->GetError(), 0u);

    const sTwoTexVertex quad[4] = {{0, 0, 0, 0xffffffff, 0, 0, 0, 0},
                                   {64, 0, 0, 0xffffffff, 1, 0, 1, 0},
                                   {64, 64, 0, 0xffffffff, 1, 1, 1, 1},
                                   {0, 64, 0, 0xffffffff, 0, 1, 0, 1}};
    driver->SetVertexArray(11, 0, quad);
    driver->DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
    // The product of 0xff8000 and 0x80ff80 is 0x80 for red, 0x80 for green and 0 for blue. Either
    // texture alone would give a different colour.
    _ExpectColorNear(Pixel(30, 30), 0xff808000);
}

TEST_F(OpenGLDrawing, DepthAndAlphaTestsKeepWhatIsNearerOrOpaque)
{
    // Depth starts at the far end, 1.0, so the first quad passes the Less test wherever it lies.
    driver->ClearDepth(1.0);
    driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
    driver->Enable(kKWGDriverCap_DepthTest);
    driver->DepthFunc(kKWGDriverCompare_Less);
    DrawQuad(0, 0, 64, 64, -0.5f, 0xffff0000);
    // The green quad is drawn last but lies behind the red one, so it would win only if the depth
    // test were not applied.
    DrawQuad(0, 0, 64, 64, 0.5f, 0xff00ff00);
    EXPECT_EQ(Pixel(30, 30), 0xffff0000u);

    // The depth test has to go first: the quads at depth 0 lie behind the red one at -0.5 and
    // would be rejected for that, whatever their alpha.
    driver->Disable(kKWGDriverCap_DepthTest);
    driver->Enable(kKWGDriverCap_AlphaTest);
    driver->AlphaFunc(kKWGDriverCompare_Greater, 0.5f);
    // Alpha 0x40 is 64 / 255, about 0.25, and fails the test against 0.5; 0xc0 is about 0.75 and
    // passes. The pixel read back is nevertheless 0xffffffff, with full alpha.
    DrawQuad(0, 0, 64, 64, 0, 0x40ffffff);
    EXPECT_EQ(Pixel(30, 30), 0xffff0000u);
    DrawQuad(0, 0, 64, 64, 0, 0xc0ffffff);
    EXPECT_EQ(Pixel(30, 30), 0xffffffffu);
    EXPECT_EQ(driver->GetError(), 0u);

    // Bilinear filtering is the software driver's: here it is no state at all.
    driver->Enable(kKWGDriverCap_Bilinear);
    EXPECT_FALSE(driver->IsEnabled(kKWGDriverCap_Bilinear));
    driver->Disable(kKWGDriverCap_Bilinear);
    EXPECT_EQ(driver->GetError(), 0u);
}

TEST_F(OpenGLDrawing, TheViewportClipsDrawing)
{
    Sint32 viewport[4] = {};
    driver->GetViewport(viewport);
    EXPECT_EQ((std::vector<Sint32>(viewport, viewport + 4)), (std::vector<Sint32>{0, 0, 64, 64}));
    // The viewport is set as a corner and a size but read back as edges: 16 + 32 gives 48 for the
    // right and the bottom.
    driver->SetViewport(16, 16, 32, 32);
    driver->GetViewport(viewport);
    EXPECT_EQ((std::vector<Sint32>(viewport, viewport + 4)), (std::vector<Sint32>{16, 16, 48, 48}));
    // The quad reaches far past the target on all sides, so the viewport alone decides where the
    // white ends.
    DrawQuad(-64, -64, 128, 128, 0, 0xffffffff);
    driver->ResetViewport();
    cKWRefPtr<cIKWBitmap> image = Capture();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPixel(8, 8), 0xff000000u);
    EXPECT_EQ(image->GetPixel(16, 16), 0xffffffffu);
    // 47 is the last column and row inside, as the edge at 48 is exclusive.
    EXPECT_EQ(image->GetPixel(47, 47), 0xffffffffu);
    EXPECT_EQ(image->GetPixel(50, 30), 0xff000000u);
}

TEST_F(OpenGLDrawing, ImageDrawsAreNotOffered)
{
    const Uint32 pixel = 0;
    driver->DrawPixels(0, 0, 1, 1, 3, 1, &pixel, false, nullptr);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    driver->DrawPixelsScaled(0, 0, 1, 1, 1, 1, 3, 1, &pixel, false, nullptr);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    driver->DrawPixelsWithColor(0, 0, 1, 1, 3, 1, &pixel, false, nullptr, 0);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    driver->DrawPixelsScaledWithColor(0, 0, 1, 1, 1, 1, 3, 1, &pixel, false, nullptr, 0);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    driver->DrawPixelsWithColor2(0, 0, 1, 1, 3, 1, &pixel, false, nullptr, 0);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    driver->DrawPixelsScaledWithColor2(0, 0, 1, 1, 1, 1, 3, 1, &pixel, false, nullptr, 0);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    // Each refusal was read straight after its call. This last read shows that no second error was
    // queued behind them.
    EXPECT_EQ(driver->GetError(), 0u);
}

TEST_F(OpenGLDrawing, GetErrorReportsOpenGLsOwnErrorWhenNoneIsStored)
{
    // Pixel type 10 has no counterpart here and goes to OpenGL as an invalid type.
    const Uint16 texel = 0;
    driver->TexImage2D(kKWGDriverTexture2D, 0, kKWGDriverInternalFormat_RGBA8, 1, 1, 0,
                       kKWGDriverPixelFormat_RGBA, kKWGDriverType_UnsignedShort1555Rev, &texel);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidEnum);
    driver->TexImage2D(kKWGDriverTexture2D, 0, kKWGDriverInternalFormat_RGBA8, 1, 1, 0,
                       kKWGDriverPixelFormat_RGBA, kKWGDriverType_UnsignedShort1555Rev, &texel);
    // Two errors are now pending, one inside OpenGL and one stored by the driver for the bad unit.
    // The stored one is reported first, and reading it clears OpenGL's as well, so the next read
    // is 0.
    driver->ActiveTexture(99);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    EXPECT_EQ(driver->GetError(), 0u) << "OpenGL's error was dropped with the stored one";
}

TEST_F(OpenGLDrawing, CapturesTakeTheVisiblePartOfTheRectangle)
{
    DrawQuad(0, 0, 5, 5, 0, 0xffff0000);
    // The rectangle runs from -10 to 10 on both axes and only 0 to 10 is on the target, so the
    // image is 10 x 10 and its pixel (0, 0) is the target's (0, 0).
    cKWRefPtr<cIKWBitmap> image = Capture(-10, -10, 20, 20);
    ASSERT_TRUE(image);
    EXPECT_EQ(stand->bitmapsMade, 1);
    EXPECT_EQ(image->GetWidth(), 10u);
    EXPECT_EQ(image->GetHeight(), 10u);
    EXPECT_EQ(image->GetPixel(0, 0), 0xffff0000u);
    EXPECT_EQ(image->GetPixel(4, 4), 0xffff0000u);
    EXPECT_EQ(image->GetPixel(9, 9), 0xff000000u);

    // Column 70 is past the 64 pixel width, so nothing is visible and there is no image.
    EXPECT_FALSE(Capture(70, 0, 10, 10));
    // This stays off for the rest of the test, so the capture into the caller's own bitmap below
    // cannot lean on a newly made one.
    stand->makesBitmaps = false;
    EXPECT_FALSE(Capture());

    cKWRefPtr<cIKWBitmap> small;
    small.Attach(static_cast<cIKWBitmap*>(cKWBitmap::Create()));
    small->AddRef();
    ASSERT_TRUE(small->Create(4, 4, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    // The 4 x 4 bitmap limits the 20 x 20 request. Its pixel (0, 0) is the target's (2, 2), inside
    // the red quad, and its (3, 3) is (5, 5), just outside it.
    EXPECT_EQ(Capture(2, 2, 20, 20, small.get()).get(), small.get());
    EXPECT_EQ(small->GetPixel(0, 0), 0xffff0000u);
    EXPECT_EQ(small->GetPixel(3, 3), 0xff000000u);

    // The size would fit as before; it is the 16-bit pixel format that makes the capture fail.
    cKWRefPtr<cIKWBitmap> shallow;
    shallow.Attach(static_cast<cIKWBitmap*>(cKWBitmap::Create()));
    shallow->AddRef();
    ASSERT_TRUE(shallow->Create(4, 4, cKWPixelFormat(kKWPixelFormat_A1R5G5B5)));
    EXPECT_FALSE(Capture(0, 0, 4, 4, shallow.get()));
}

TEST_F(OpenGLDrawing, TexturesGetTheirLevelsOrNoNameAtAll)
{
    auto levelWidth = [](GLint level)
    {
        // A failed query leaves the variable alone, so -1 stands for an error, while 0 is OpenGL's
        // answer for a level that was never defined. The query reads the bound texture, which is
        // the one just created.
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        return width;
    };
    // A count of 0 levels still makes the base level and nothing more.
    ASSERT_NE(driver->CreateTexture(kKWGDriverInternalFormat_RGB5, 8, 4, 0, 0), 0u);
    EXPECT_EQ(levelWidth(0), 8);
    EXPECT_EQ(levelWidth(1), 0);
    // A side never shrinks below 1, so even level 3 of a 1 x 1 texture is 1 wide.
    ASSERT_NE(driver->CreateTexture(kKWGDriverInternalFormat_RGBA4, 1, 1, 4, 0), 0u);
    EXPECT_EQ(levelWidth(3), 1);
    // Level 2 is 8 >> 2 = 2 wide, while the height, 2 >> 2 = 0, must be raised to 1 for the level
    // to exist.
    ASSERT_NE(driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 8, 2, 4, 0), 0u);
    EXPECT_EQ(levelWidth(2), 2);
    EXPECT_EQ(driver->GetError(), 0u);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // One texel over the limit is refused with name 0, so a caller can test the name alone. The
    // level count of 0xffffffff below is refused in the same way.
    EXPECT_EQ(driver->CreateTexture(kKWGDriverInternalFormat_RGBA8,
                                    static_cast<Uint32>(maxSize) + 1, 4, 1, 0),
              0u);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    EXPECT_EQ(driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 4, 4, 0xffffffff, 0), 0u);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
}

// A DXT1 image of 16 x 16 blocks, each one flat colour.
std::vector<Uint8> _FlatBlocks(Uint32 blocksWide, Uint32 blocksHigh, Uint16 base)
{
    std::vector<Uint8> blocks;
    for (Uint32 i = 0; i < blocksWide * blocksHigh; ++i)
    {
        // In 5-6-5 terms the step adds 1 to red, 2 to green and 1 to blue. The sum wraps at 16
        // bits, for example 0xf000 + 2 * 0x0841 becomes 0x0082, but as the step is odd no two
        // blocks of an image share a colour, and a misplaced block shows.
        const Uint16 colour = static_cast<Uint16>(base + i * 0x0841);
        // A DXT1 block is two 16-bit colours, low byte first, then sixteen 2-bit selectors.
        // Selectors of 0 pick the first colour for the whole block, so no blended colours enter
        // the comparison.
        const Uint8 block[8] = {static_cast<Uint8>(colour),
                                static_cast<Uint8>(colour >> 8),
                                static_cast<Uint8>(colour),
                                static_cast<Uint8>(colour >> 8),
                                0,
                                0,
                                0,
                                0};
        blocks.insert(blocks.end(), block, block + 8);
    }
    return blocks;
}

// Reads level 0 of the bound texture and packs its RGBA bytes into 0xAARRGGBB, the layout the
// decoded image is compared in. The buffer is sized for 64 x 64 texels and OpenGL writes the whole
// level, so a larger texture must not be bound.
std::vector<Uint32> _ReadTexture()
{
    std::vector<Uint8> rgba(64 * 64 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<Uint32> pixels(64 * 64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Uint32(rgba[4 * i + 3]) << 24 | Uint32(rgba[4 * i]) << 16 |
                    Uint32(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
    return pixels;
}

TEST_F(OpenGLDrawing, DXTUpdatesTakeWholeLevelsAndBlockAlignedRectangles)
{
    const Uint32 name = driver->CreateTexture(kKWGDriverInternalFormat_DXT1, 64, 64, 1, 0);
    ASSERT_NE(name, 0u);
    std::vector<Uint8> image = _FlatBlocks(16, 16, 0x0001);
    ASSERT_EQ(image.size(), 2048u);
    driver->UpdateTexture(name, 0, 0, 0, 64, 64, kKWGDriverPixelFormat_DXT1,
                          kKWGDriverType_UnsignedByte, 0, image.data());
    EXPECT_EQ(driver->GetError(), 0u);
    const std::vector<Uint8> patch = _FlatBlocks(8, 8, 0xf000);
    ASSERT_EQ(patch.size(), 512u);
    driver->UpdateTexture(name, 0, 16, 16, 32, 32, kKWGDriverPixelFormat_DXT1,
                          kKWGDriverType_UnsignedByte, 0, patch.data());
    EXPECT_EQ(driver->GetError(), 0u);
    // The same patch is laid into the source image. Pixel (16, 16) is block (4, 4), so the first
    // row goes to byte (4 * 16 + 4) * 8 = 544, and each row is 8 blocks of 8 bytes. Decoding the
    // result in software gives what OpenGL should hold.
    for (Uint32 row = 0; row < 8; ++row)
        std::memcpy(&image[((row + 4) * 16 + 4) * 8], &patch[row * 8 * 8], 8 * 8);
    std::vector<Uint32> expected(64 * 64);
    DecodeDXT1To32(expected.data(), 64 * 4, image.data(), 16, 16, 16);
    const std::vector<Uint32> uploaded = _ReadTexture();
    EXPECT_EQ(uploaded, expected);

    struct sBad
    {
        Sint32 x, y, w, h;
    };
    // In order: a negative x, a negative width, a right edge at 80, a bottom edge at 68, an x that
    // is not a multiple of 4, and a width that is not one. All must be refused before any block is
    // written.
    const sBad bad[] = {{-4, 0, 8, 8}, {0, 0, -4, 8}, {48, 0, 32, 8},
                        {0, 60, 8, 8}, {2, 0, 8, 8},  {0, 0, 6, 8}};
    // The largest rectangle below, 32 x 8 pixels, is 8 x 2 blocks or 128 bytes, so these 512 are
    // enough for all of them.
    const std::vector<Uint8> white(64 * 8, 0xff);
    for (const sBad& b : bad)
    {
        driver->UpdateTexture(name, 0, b.x, b.y, b.w, b.h, kKWGDriverPixelFormat_DXT1,
                              kKWGDriverType_UnsignedByte, 0, white.data());
        EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue) << b.x << ',' << b.w;
    }
    EXPECT_EQ(_ReadTexture(), uploaded);
}

TEST_F(OpenGLDrawing, PlainUpdatesReplaceARectangleInsideTheLevel)
{
    const Uint32 name = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 4, 4, 1, 0);
    const std::vector<Uint32> black(16, 0xff000000);
    driver->UpdateTexture(name, 0, 0, 0, 4, 4, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte, 0, black.data());
    // A 2 x 2 rectangle out of rows of 3 pixels.
    const Uint32 source[6] = {0xffff0000, 0xffff0000, 0, 0xffff0000, 0xffff0000, 0};
    driver->UpdateTexture(name, 0, 1, 1, 2, 2, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte, 3, source);
    // The corner texel (3, 3) would fit, but 3 + 2 = 5 exceeds the side of 4, so the update is
    // refused whole and texel 15 must stay black.
    driver->UpdateTexture(name, 0, 3, 3, 2, 2, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte, 3, source);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    std::vector<Uint32> texels(16);
    driver->PixelStorei(kKWGDriverUnpackRowLength, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    // Texel 5 is (1, 1) and texel 10 is (2, 2), the opposite corners of the rectangle that was
    // replaced.
    EXPECT_EQ(texels[5], 0xffff0000u);
    EXPECT_EQ(texels[10], 0xffff0000u);
    EXPECT_EQ(texels[15], 0xff000000u);
    EXPECT_EQ(texels[0], 0xff000000u);
}

TEST_F(OpenGLDrawing, TextureMatricesLoadWhatTheirFlagsAllow)
{
    // The values run from 2 to 17, so a 0 or a 1 in the loaded matrix can only come from the
    // driver filling in the identity.
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 2);
    auto textureMatrix = []
    {
        std::vector<float> loaded(16);
        glGetFloatv(GL_TEXTURE_MATRIX, loaded.data());
        return loaded;
    };
    driver->SetTextureMatrix(m, 4, 2, 1);
    std::vector<float> expected(m, m + 16);
    // Four columns of two rows are taken. In column-major order rows 0 and 1 are elements 0, 1, 4,
    // 5, 8, 9, 12 and 13; the other eight come from the identity, with ones at 10 and 15.
    for (const int i : {2, 3, 6, 7, 11, 14})
        expected[i] = 0.0f;
    expected[10] = 1.0f;
    expected[15] = 1.0f;
    EXPECT_EQ(textureMatrix(), expected);
    // Neither size is allowed by the flag passed with it. Such a call leaves the matrix loaded
    // before in place and does not fall back to the identity.
    driver->SetTextureMatrix(m, 3, 4, 1);
    driver->SetTextureMatrix(m, 4, 3, 2);
    EXPECT_EQ(textureMatrix(), expected);
    driver->SetTextureMatrix(m, 4, 4, 3);
    EXPECT_EQ(textureMatrix(), std::vector<float>(m, m + 16));
    // A null matrix loads the identity, and the size of 0 x 0 does not stand in its way.
    driver->SetTextureMatrix(nullptr, 0, 0, 3);
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(textureMatrix(), identity);
}

TEST_F(OpenGLDrawing, LightingFollowsTheAmbientColorAndMaterials)
{
    // Setting the ambient colour also turns on lighting and colour material. The alpha is not
    // passed in and comes out as 1.
    driver->SetAmbientColor(0.25f, 0.5f, 0.75f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    GLfloat ambient[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_EQ((std::vector<float>(ambient, ambient + 4)),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // With the vertex colour driving the diffuse material, the material's own is not seen.
    driver->ColorMaterial(true, false);
    driver->SetMaterialAlpha(0.25f);
    GLfloat diffuse[4] = {};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[3], 0.25f);
    driver->ColorMaterial(false, false);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));

    cIKWGDriverLighting* lighting = nullptr;
    ASSERT_TRUE(KWQuery(driver.get(), kKWGDriverLightingIID, &lighting));
    const float shine[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // Only the third colour is given; it has to arrive as the specular one. It is read from the
    // back face, while the diffuse alpha above was read from the front.
    lighting->SetMaterial(nullptr, nullptr, shine, nullptr, 12.0f);
    GLfloat specular[4] = {};
    glGetMaterialfv(GL_BACK, GL_SPECULAR, specular);
    EXPECT_EQ(specular[0], 0.5f);
    lighting->SetLightParam(1, 1, shine);
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[0], 0.5f);
    lighting->EnableLighting(false);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // KWQuery hands out a counted interface, so it must be released here or the driver would
    // outlive its test.
    lighting->Release();
    EXPECT_EQ(driver->GetError(), 0u);
}

TEST_F(OpenGLDrawing, BufferRegionsNeedTheirExtension)
{
    cIKWGDriverBufferRegion* regions = nullptr;
    ASSERT_TRUE(KWQuery(driver.get(), kKWGDriverBufferRegionIID, &regions));
    EXPECT_FALSE(regions->IsBufferRegionSupported());
    EXPECT_EQ(regions->CreateBufferRegion(0), 0u);
    EXPECT_FALSE(regions->SaveBufferRegion(1, 0, 0, 8, 8, 0, 0));
    EXPECT_FALSE(regions->RestoreBufferRegion(1, 0, 0, 8, 8, 0, 0));
    // Validity is answered with true even for a region that was never created, so it cannot be
    // used to find out whether regions are supported.
    EXPECT_TRUE(regions->IsBufferRegionValid(1));
    EXPECT_FALSE(regions->BufferRegionQueryA());
    EXPECT_FALSE(regions->BufferRegionQueryB());
    regions->Release();
}

} // namespace
