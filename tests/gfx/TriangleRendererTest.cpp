/*
 * Checks what cKWTriangleRenderer asks of its back end, using a subclass that records each hook
 * instead of drawing. A test sets target, clip, source and colours, calls DrawPrimitive, and then
 * compares two records: the names of the hooks in call order, and for each draw the vertices with
 * the viewport in force. The fixtures clear the call list after their own set-up, so an expected
 * list starts with the test's first action. Textured tests use made-up tiles and rectangle pairs,
 * which makes every texture coordinate a fraction that can be worked out by hand.
 */
#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/cKWTriangleRenderer.h"
#include "resdb/cKWPixelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{

// One draw as the back end saw it. The clip is the rectangle of the last SetViewport before the
// draw, and the vertices are copied because the renderer's pointer is only known to hold during
// the call.
struct sTriangleDraw
{
    std::string kind;
    KWRect clip;
    std::vector<KWTriangleVertex> vertices;
};

// A back end that writes down what the renderer asks of it, with the source's tiles of the
// test's choice.
class cRecordingTriangleRenderer : public cKWTriangleRenderer
{
public:
    using cKWTriangleRenderer::mbAdditive;
    using cKWTriangleRenderer::mbBlend;
    using cKWTriangleRenderer::mClip;
    using cKWTriangleRenderer::mColors;

    bool Attach() override
    {
        calls.push_back("Attach");
        return attaches;
    }
    void Detach() override { calls.push_back("Detach"); }
    void ApplyState() override { calls.push_back("ApplyState"); }
    void SetViewport(const KWRect& clip) override
    {
        calls.push_back("SetViewport");
        viewport = clip;
    }
    void SetProjection(const float matrix[16]) override
    {
        calls.push_back("SetProjection");
        projection.assign(matrix, matrix + 16);
    }
    // A null image gets its own name in the list, so a test can tell clearing the source from
    // setting one. The result is whatever the test chose in textures.
    bool SetSourceImage(cIKWBitmap* image) override
    {
        calls.push_back(image ? "SetSourceImage" : "SetSourceImage(null)");
        return textures;
    }
    // Hands back the test's tiles and pairs whatever image was set, so the division into textures
    // need not match what a real back end would make of the bitmap.
    void GetSourceTiles(std::vector<KWSourceTile>& outTiles,
                        std::vector<KWTileRectPair>& outPairs) override
    {
        calls.push_back("GetSourceTiles");
        outTiles = tiles;
        outPairs = pairs;
    }
    void BindTile(Uint32 texture, bool smooth) override
    {
        // The texture's name and the smooth flag go into the text, giving for example "BindTile 5
        // smooth", so one comparison of the list checks both.
        calls.push_back("BindTile " + std::to_string(texture) + (smooth ? " smooth" : ""));
    }
    void DrawTriangles(const KWTriangleVertex* vertices, Uint32 count) override
    {
        calls.push_back("DrawTriangles");
        draws.push_back({"triangles", viewport, {vertices, vertices + count}});
    }
    void DrawQuads(const KWTriangleVertex* vertices, Uint32 count) override
    {
        calls.push_back("DrawQuads");
        draws.push_back({"quads", viewport, {vertices, vertices + count}});
    }

    // With this false, Attach fails, as for a target the back end cannot take.
    bool attaches = true;
    bool textures = true;
    std::vector<KWSourceTile> tiles;
    std::vector<KWTileRectPair> pairs;
    std::vector<std::string> calls;
    KWRect viewport;
    std::vector<float> projection;
    std::vector<sTriangleDraw> draws;
};

cKWRefPtr<cIKWBitmap> _TriangleBitmap(Uint32 width, Uint32 height)
{
    cKWRefPtr<cIKWBitmap> bitmap = new cKWBitmap;
    EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    return bitmap;
}

void _ExpectRect(const KWRect& actual, const KWRect& expected)
{
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

// The last argument is the texture's v coordinate. Depth is expected to be 0.5 at each vertex
// checked here.
void _ExpectVertex(const KWTriangleVertex& v, float x, float y, float u, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, 0.5f);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, w);
}

class TriangleRenderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        renderer = new cRecordingTriangleRenderer;
        target = _TriangleBitmap(640, 480);
        ASSERT_TRUE(renderer->SetTarget(target.get()));
        // Follows SetTarget because a clip is cut to the target's bounds.
        renderer->SetClipRect({0, 0, 640, 480});
        // Drops what setting the target recorded, so that tests can compare whole lists.
        renderer->calls.clear();
    }

    cKWRefPtr<cRecordingTriangleRenderer> renderer;
    cKWRefPtr<cIKWBitmap> target;
};

TEST_F(TriangleRenderer, KeepsColoursAndBlendModes)
{
    const Uint32 first[4] = {1, 2, 3, 4};
    renderer->SetColors(0, 4, first);
    const Uint32 last[2] = {7, 8};
    renderer->SetColors(2, 2, last);
    const Uint32 past[2] = {9, 9};
    // Slots 3 and 4 are asked for but only 0 to 3 exist. The whole call is ignored, not just the
    // part past the end: slot 3 keeps its 8.
    renderer->SetColors(3, 2, past);
    EXPECT_EQ(std::vector<Uint32>(renderer->mColors, renderer->mColors + 4),
              (std::vector<Uint32>{1, 2, 7, 8}));

    const struct
    {
        Sint32 mode;
        // Additive drawing has blending on as well, and a mode outside the known ones, here -1,
        // turns both off.
        bool blend, additive;
    } modes[] = {{0, false, false}, {1, true, false}, {2, true, true}, {-1, false, false}};
    for (const auto& m : modes)
    {
        renderer->SetBlendMode(m.mode);
        EXPECT_EQ(renderer->mbBlend, m.blend) << m.mode;
        EXPECT_EQ(renderer->mbAdditive, m.additive) << m.mode;
    }
}

TEST_F(TriangleRenderer, ATargetNeedsABitmapAndTheBackEnd)
{
    cKWRefPtr<cRecordingTriangleRenderer> other = new cRecordingTriangleRenderer;
    other->attaches = false;
    EXPECT_FALSE(other->SetTarget(target.get()));
    // Filled with ones so that the zeros expected next must have been written by GetTargetRect.
    KWRect bounds{1, 1, 1, 1};
    other->GetTargetRect(bounds);
    _ExpectRect(bounds, {0, 0, 0, 0});
    // A null target is refused and also drops the target held until now, which leaves the bounds
    // empty.
    EXPECT_FALSE(renderer->SetTarget(nullptr));
    renderer->GetTargetRect(bounds);
    _ExpectRect(bounds, {0, 0, 0, 0});
}

TEST_F(TriangleRenderer, ClipIsCutToTheTarget)
{
    renderer->SetClipRect({-10, 400, 700, 500});
    _ExpectRect(renderer->mClip, {0, 400, 640, 480});
}

TEST_F(TriangleRenderer, SourcePlacementReportsTheCoveredTargetRectangle)
{
    cKWRefPtr<cIKWBitmap> wide = _TriangleBitmap(30, 40);
    cKWRefPtr<cIKWBitmap> small = _TriangleBitmap(4, 4);
    const struct
    {
        cIKWBitmap* source;
        float x, y, scaleX, scaleY;
        KWRect expected;
    } cases[] = {
        {wide.get(), 10, 20, 1, 1, {10, 20, 40, 60}},
        {small.get(), 0, 0, 2, 2, {0, 0, 8, 8}},
        {small.get(), 5.7f, -3.2f, 1.5f, 0.5f, {5, -3, 11, -1}},
    };
    // Position and size are cut towards zero. In the last case 5.7 gives 5 and -3.2 gives -3,
    // where rounding down would give -4; the 4 x 4 source scaled by 1.5 and 0.5 covers 6 x 2,
    // ending at 11 and -1.
    for (const auto& c : cases)
    {
        KWRect out;
        ASSERT_TRUE(renderer->SetSource(c.source, c.x, c.y, c.scaleX, c.scaleY, out));
        _ExpectRect(out, c.expected);
    }
}

TEST_F(TriangleRenderer, ASourceThatCannotBeTexturedLeavesFlatColours)
{
    cKWRefPtr<cIKWBitmap> source = _TriangleBitmap(8, 8);
    renderer->textures = false;
    KWRect out;
    EXPECT_FALSE(renderer->SetSource(source.get(), 0, 0, 1, 1, out));
    EXPECT_FALSE(renderer->SetSource(nullptr, 0, 0, 1, 1, out));
    // The refused image is followed by a null one, so the back end is not left with half a source.
    // The third entry comes from the call with a null bitmap.
    EXPECT_EQ(renderer->calls, (std::vector<std::string>{"SetSourceImage", "SetSourceImage(null)",
                                                         "SetSourceImage(null)"}));
    const Uint32 red = 0xffff0000;
    renderer->SetColors(0, 1, &red);
    const KWPoint2f triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
    renderer->DrawPrimitive(kKWPrimitive_Triangles, triangle, 3);
    ASSERT_EQ(renderer->draws.size(), 1u);
    EXPECT_EQ(renderer->draws[0].vertices[0].color, red);
}

TEST_F(TriangleRenderer, GradientColoursComeFromTheFourChannelPlanes)
{
    // Blue rises one step a pixel along x, red one along y; green is half; alpha is full.
    const float gradient[12] = {0, 0.5f, 0, 1, 1.0f / 255, 0, 0, 0, 0, 0, 1.0f / 255, 0};
    // The twelve floats are four values at the origin, four steps along x and four along y, each
    // in the order blue, green, red, alpha. At (200, 100) blue is 200 (0xc8), red 100 (0x64) and
    // green 127.5 rounded up to 0x80. At x 300 blue wraps instead of stopping at 255: 300 - 256 =
    // 44, or 0x2c.
    renderer->SetGradient(gradient, 0, 0);
    const struct
    {
        float x, y;
        Uint32 color;
    } points[] = {{10, 0, 0xff00800a}, {0, 3, 0xff038000}, {200, 100, 0xff6480c8},
                  {300, 0, 0xff00802c}};
    for (const auto& p : points)
        EXPECT_EQ(renderer->GradientColorAt(p.x, p.y), p.color) << p.x << ", " << p.y;

    // The values are those at (x0, y0).
    const float moved[12] = {0.2f, 0, 0, 0, 1.0f / 255, 0, 0, 0, 0, 0, 0, 0};
    renderer->SetGradient(moved, 100, 0);
    // 0.2 * 255 = 51 at x 100, and ten pixels on it is 61. The y of 7 changes nothing because the
    // y steps are zero.
    EXPECT_EQ(renderer->GradientColorAt(100, 7) & 0xff, 51u);
    EXPECT_EQ(renderer->GradientColorAt(110, 7) & 0xff, 61u);

    const KWPoint2f rectangle[2] = {{100, 0}, {120, 5}};
    renderer->DrawPrimitive(kKWPrimitive_Rectangles, rectangle, 2);
    ASSERT_EQ(renderer->draws.size(), 1u);
    // Vertex 2 is the corner opposite the first, at x 120, so blue is 51 + 20 = 71.
    EXPECT_EQ(renderer->draws[0].vertices[2].color & 0xff, 71u);
    // A null gradient goes back to the flat colours of SetColors.
    renderer->SetGradient(nullptr, 0, 0);
    const Uint32 flat = 0x12345678;
    renderer->SetColors(0, 1, &flat);
    renderer->DrawPrimitive(kKWPrimitive_Rectangles, rectangle, 2);
    EXPECT_EQ(renderer->draws[1].vertices[2].color, flat);
}

TEST_F(TriangleRenderer, StateAndViewAreAppliedOnceBeforeTheNextDraw)
{
    const KWPoint2f triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
    // An unknown primitive type is turned away before any state reaches the back end, so the
    // pending state is still there for the next valid draw.
    EXPECT_EQ(renderer->DrawPrimitive(7, triangle, 3), kKW2DRendererUnknownType);
    EXPECT_TRUE(renderer->calls.empty());

    renderer->SetClipRect({10, 20, 110, 70});
    EXPECT_EQ(renderer->DrawPrimitive(kKWPrimitive_Triangles, triangle, 3), kKW2DRendererDrawn);
    renderer->DrawPrimitive(kKWPrimitive_Triangles, triangle, 3);
    // The second draw changed nothing in between and so goes out without state, viewport or
    // projection.
    EXPECT_EQ(renderer->calls,
              (std::vector<std::string>{"ApplyState", "SetViewport", "SetProjection",
                                        "DrawTriangles", "DrawTriangles"}));
    _ExpectRect(renderer->viewport, {10, 20, 110, 70});
    // Translation sits in elements 12 to 14. The clip is 100 x 50, so x is scaled by 2 / 100 and y
    // by -2 / 50. Left edge 10 gives 0.2 - 1.2 = -1 and right edge 110 gives 1, while top edge 20
    // gives -0.8 + 1.8 = 1 and bottom edge 70 gives -1. The third column is zero, which puts all
    // depths at 0.5.
    const std::vector<float> expected = {0.02f, 0, 0, 0, 0,    -0.04f, 0,   0,
                                         0,     0, 0, 0, -1.2f, 1.8f,  0.5f, 1};
    ASSERT_EQ(renderer->projection.size(), 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(renderer->projection[i], expected[i], 1e-6) << i;

    renderer->calls.clear();
    renderer->SetModulate(true);
    renderer->UnlockTarget();
    // Lies wholly to the right of the 640-wide target, so nothing is left after the cut. No
    // viewport is set for it, and the projection gets zero scales, where 2 / width would have no
    // usable value. The draw is still issued.
    renderer->SetClipRect({700, 0, 800, 10});
    renderer->DrawPrimitive(kKWPrimitive_Triangles, triangle, 3);
    EXPECT_EQ(renderer->calls,
              (std::vector<std::string>{"ApplyState", "SetProjection", "DrawTriangles"}));
    const std::vector<float> collapsed = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};
    EXPECT_EQ(renderer->projection, collapsed);
}

TEST_F(TriangleRenderer, FlatRectanglesBecomeOneListOfQuads)
{
    const Uint32 color = 0x80ff00ff;
    renderer->SetColors(0, 1, &color);
    // Two points make a rectangle; the fifth has no partner and is dropped.
    const KWPoint2f rectangles[5] = {{1, 2}, {3, 4}, {10, 20}, {30, 40}, {99, 99}};
    renderer->DrawPrimitive(kKWPrimitive_Rectangles, rectangles, 5);
    ASSERT_EQ(renderer->draws.size(), 1u);
    const auto& v = renderer->draws[0].vertices;
    ASSERT_EQ(v.size(), 8u);
    // Corners go top left, bottom left, bottom right, top right. Vertices 0 and 2 are therefore
    // opposite corners, which the textured tests rely on when they check just those two.
    const float corners[8][2] = {{1, 2},   {1, 4},   {3, 4},   {3, 2},
                                 {10, 20}, {10, 40}, {30, 40}, {30, 20}};
    for (size_t i = 0; i < 8; ++i)
    {
        _ExpectVertex(v[i], corners[i][0], corners[i][1], 0, 0);
        EXPECT_EQ(v[i].color, color);
    }
}

// A 300 x 10 source in two textures: pixels 0 to 255 in a 256 x 16 texture and 256 to 299 in a
// 64 x 16 one.
class TexturedTriangleRenderer : public TriangleRenderer
{
protected:
    void SetUp() override
    {
        TriangleRenderer::SetUp();
        source = _TriangleBitmap(300, 10);
        // The names 5 and 6 differ from the tiles' indices, so a bind by index would show up in
        // the call list.
        renderer->tiles = {{5, 1, 256, 16}, {6, 1, 64, 16}};
        renderer->pairs = {{{0, 0, 256, 10}, {0, 0, 256, 10}}, {{256, 0, 300, 10}, {0, 0, 44, 10}}};
    }
    // Puts the source at a target position with one scale for both axes, then clears the list so
    // that it starts with the draw.
    void Place(float x, float y, float scale)
    {
        KWRect out;
        ASSERT_TRUE(renderer->SetSource(source.get(), x, y, scale, scale, out));
        renderer->calls.clear();
    }

    cKWRefPtr<cIKWBitmap> source;
};

TEST_F(TexturedTriangleRenderer, RectanglesAreCutAlongTheTextures)
{
    Place(100, 50, 1);
    const KWPoint2f rectangle[2] = {{300, 52}, {400, 58}};
    renderer->DrawPrimitive(kKWPrimitive_Rectangles, rectangle, 2);
    // State comes first, then the tiles are fetched once, and each texture is bound just before
    // its own quads.
    EXPECT_EQ(renderer->calls,
              (std::vector<std::string>{"ApplyState", "SetViewport", "SetProjection",
                                        "GetSourceTiles", "BindTile 5", "DrawQuads", "BindTile 6",
                                        "DrawQuads"}));
    ASSERT_EQ(renderer->draws.size(), 2u);
    // Source x 200 to 256 from the first texture, 256 to 300 from the second.
    const auto& a = renderer->draws[0].vertices;
    // Rows 52 to 58 less the source's y of 50 are source rows 2 to 8 of a 16-high texture. Both
    // pieces meet at target x 356, which is 100 + 256.
    ASSERT_EQ(a.size(), 4u);
    _ExpectVertex(a[0], 300, 52, 200.0f / 256, 2.0f / 16);
    _ExpectVertex(a[2], 356, 58, 1, 8.0f / 16);
    const auto& b = renderer->draws[1].vertices;
    ASSERT_EQ(b.size(), 4u);
    _ExpectVertex(b[0], 356, 52, 0, 2.0f / 16);
    _ExpectVertex(b[2], 400, 58, 44.0f / 64, 8.0f / 16);
}

TEST_F(TexturedTriangleRenderer, ScaledRectanglesAreDrawnSmooth)
{
    Place(0, 0, 2);
    const KWPoint2f rectangle[2] = {{0, 0}, {20, 20}};
    renderer->DrawPrimitive(kKWPrimitive_Rectangles, rectangle, 2);
    ASSERT_EQ(renderer->draws.size(), 1u);
    // Entry 4 follows ApplyState, SetViewport, SetProjection and GetSourceTiles. At scale 1 the
    // same bind is recorded without "smooth".
    EXPECT_EQ(renderer->calls[4], "BindTile 5 smooth");
    const auto& v = renderer->draws[0].vertices;
    // Source rows end at 10, which lands on target y 20.
    _ExpectVertex(v[2], 20, 20, 10.0f / 256, 10.0f / 16);
}

TEST_F(TexturedTriangleRenderer, TiledRectanglesRepeatTheTileFromTheSourcePosition)
{
    Place(100, 50, 1);
    // A tile 10 wide and 4 high, chosen to straddle the seam between the textures at source x 256.
    renderer->SetTileRect({250, 2, 260, 6});
    // Tile-local x -5 to 15, y 1 to 3: copies -1 to 1 across, inside row 0.
    const KWPoint2f rectangle[2] = {{95, 51}, {115, 53}};
    renderer->DrawPrimitive(kKWPrimitive_Rectangles, rectangle, 2);
    ASSERT_EQ(renderer->draws.size(), 2u);
    std::vector<std::array<float, 4>> pieces;
    for (const auto& draw : renderer->draws)
    {
        ASSERT_EQ(draw.vertices.size() % 4, 0u);
        // Each quad has four vertices, so i and i + 2 give its left and right edges and their u.
        for (size_t i = 0; i < draw.vertices.size(); i += 4)
            pieces.push_back({draw.vertices[i].x, draw.vertices[i + 2].x, draw.vertices[i].u,
                              draw.vertices[i + 2].u});
    }
    // Each copy's part in the first texture (source x 250 to 256) and in the second (256 to 260).
    const std::vector<std::array<float, 4>> expected = {
        {95, 96, 255.0f / 256, 1},        {100, 106, 250.0f / 256, 1},
        {110, 115, 250.0f / 256, 255.0f / 256}, {96, 100, 0, 4.0f / 64},
        {106, 110, 0, 4.0f / 64}};
    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(pieces[i][k], expected[i][k]) << i << ", " << k;
    // Target y 51 is one row into the tile, and the tile starts at source row 2, hence 3.
    EXPECT_FLOAT_EQ(renderer->draws[0].vertices[0].v, 3.0f / 16);
}

TEST_F(TexturedTriangleRenderer, ATileThatFillsItsTextureWrapsInOneQuad)
{
    renderer->tiles = {{9, 1, 16, 8}};
    renderer->pairs = {{{0, 0, 16, 8}, {0, 0, 16, 8}}};
    Place(0, 0, 1);
    renderer->SetTileRect({0, 0, 16, 8});
    const KWPoint2f rectangle[2] = {{0, 0}, {40, 20}};
    renderer->DrawPrimitive(kKWPrimitive_Rectangles, rectangle, 2);
    ASSERT_EQ(renderer->draws.size(), 1u);
    const auto& v = renderer->draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // The texture repeats by itself when u and v pass 1: 40 / 16 and 20 / 8 are both 2.5. Cut copy
    // by copy, the same area would take 3 x 3 = 9 quads.
    _ExpectVertex(v[2], 40, 20, 2.5f, 2.5f);
}

TEST_F(TexturedTriangleRenderer, TrianglesAreDrawnOncePerCoveredPieceInsideTheClip)
{
    Place(100, 50, 1);
    renderer->SetClipRect({0, 0, 380, 480});
    const KWPoint2f triangle[3] = {{300, 50}, {400, 50}, {300, 60}};
    renderer->DrawPrimitive(kKWPrimitive_Triangles, triangle, 3);
    // Triangles are not cut like rectangles. The whole triangle is drawn once per texture, and a
    // narrowed clip keeps each draw to the part which that texture covers.
    ASSERT_EQ(renderer->draws.size(), 2u);
    // Source x 0 to 256 lies on target x 100 to 356; the rest up to the clip.
    _ExpectRect(renderer->draws[0].clip, {100, 50, 356, 60});
    _ExpectRect(renderer->draws[1].clip, {356, 50, 380, 60});
    for (const auto& draw : renderer->draws)
    {
        ASSERT_EQ(draw.vertices.size(), 3u);
        EXPECT_EQ(draw.vertices[0].color, 0xffffffffu);
    }
    // Coordinates may leave 0 to 1, because the clip hides what lies outside the piece. Target x
    // 400 is source 300, giving 300 / 256 in the first texture and (300 - 256) / 64 in the second;
    // x 300 is source 200, giving (200 - 256) / 64 = -56 / 64.
    _ExpectVertex(renderer->draws[0].vertices[1], 400, 50, 300.0f / 256, 0);
    _ExpectVertex(renderer->draws[1].vertices[1], 400, 50, 44.0f / 64, 0);
    _ExpectVertex(renderer->draws[1].vertices[2], 300, 60, -56.0f / 64, 10.0f / 16);

    // The caller's clip is back for the next draw.
    KWRect out;
    renderer->SetSource(nullptr, 0, 0, 1, 1, out);
    renderer->DrawPrimitive(kKWPrimitive_Triangles, triangle, 3);
    _ExpectRect(renderer->draws.back().clip, {0, 0, 380, 480});
}

TEST_F(TexturedTriangleRenderer, TiledTrianglesDrawEveryCopyTheyMeet)
{
    Place(0, 0, 1);
    renderer->SetTileRect({0, 0, 10, 10});
    const KWPoint2f triangle[3] = {{0, 0}, {25, 0}, {0, 5}};
    renderer->DrawPrimitive(kKWPrimitive_Triangles, triangle, 3);
    // The triangle reaches x 25 and y 5, so it meets copies 0, 1 and 2 of the first row and none
    // below. All lie within source x 0 to 10, so only the first texture is used.
    ASSERT_EQ(renderer->draws.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const Sint32 left = static_cast<Sint32>(i) * 10;
        // The clip is the full copy, 20 to 30 for the last one, although the triangle ends at 25.
        _ExpectRect(renderer->draws[i].clip, {left, 0, left + 10, 10});
        // Vertex (25, 0) reads source x 25 - 10i of the copy's placement.
        EXPECT_FLOAT_EQ(renderer->draws[i].vertices[1].u, (25.0f - left) / 256) << i;
    }
}

} // namespace
