/*
 * Tests the software clipper by giving it triangles and quads with clip flags and recording what
 * reaches the primitive handlers. Primitives that need no cutting arrive at the single triangle or
 * quad handler as the caller's own pointers, while clipped ones arrive at the list handler as a
 * fan of triangles. The handlers, viewport and modes are global to the clipper, so the fixture
 * sets them afresh for each test. The recorded output is global too and is emptied between the
 * cases of a test.
 */
#include "gfx/software/SWClipper.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct SwClipDrawn
{
    // Kept as pointers so that a test can tell whether the caller's own vertices came through.
    std::vector<SWVertex*> singles;
    // Kept as copies, because the vertices of a clipped polygon are not the caller's and need not
    // outlive the call.
    std::vector<std::vector<SWVertex>> triangles;
};

// The handlers are plain functions without a context argument, so they can record only into a
// global.
SwClipDrawn gSwClipDrawn;

int SwClipTriangle(SWVertex* const* v)
{
    gSwClipDrawn.singles.assign(v, v + 3);
    return 0;
}

int SwClipQuad(SWVertex* const* v)
{
    gSwClipDrawn.singles.assign(v, v + 4);
    return 0;
}

int SwClipTriangleList(Uint32 count, SWVertex* base, const Uint32* indices)
{
    // Three indices make one triangle, and following them here lets the tests read vertices
    // without knowing how they are shared.
    for (Uint32 i = 0; i < count; ++i)
        gSwClipDrawn.triangles.push_back(
            {base[indices[3 * i]], base[indices[3 * i + 1]], base[indices[3 * i + 2]]});
    return 0;
}

// A viewport of 10 x 10 pixels at (1, 1) in sixteenths, q from 1.5 (near) to 0.5 (far).
class SwClipFixture : public ::testing::Test
{
protected:
    SwClipFixture()
    {
        SWPrimitiveHandlers handlers;
        handlers.triangle = SwClipTriangle;
        handlers.quad = SwClipQuad;
        handlers.triangleList = SwClipTriangleList;
        SWSetPrimitiveHandlers(handlers);
        // The edges lie at 16 and 16 + 160 = 176, the numbers that Flags and the tests compare
        // with.
        SWSetViewport(16, 16, 160, 160, 1.5f, 0.5f);
        SWSetInterpolationMode(kSWInterpolationAffine);
        SWSetClipMode(kSWClipModeGouraud);
        gSwClipDrawn = SwClipDrawn();
    }
    ~SwClipFixture() override { SWSetClipMode(kSWClipModeGouraud); }

    // Works out the flags a caller has to supply with its vertices. The comparisons are strict, so
    // a vertex exactly on a plane counts as inside: q 0.5 is not far and x 176 is not right.
    static Uint8 Flags(const SWVertex& v)
    {
        Uint8 f = 0;
        if (v.q > 1.5f)
            f |= kSWClipNear;
        if (v.q < 0.5f)
            f |= kSWClipFar;
        if (v.y < 16)
            f |= kSWClipTop;
        else if (v.y > 176)
            f |= kSWClipBottom;
        if (v.x < 16)
            f |= kSWClipLeft;
        else if (v.x > 176)
            f |= kSWClipRight;
        return f;
    }

    int Draw(SWVertex a, SWVertex b, SWVertex c, bool flat = false)
    {
        // The vertices are copied into the fixture so that their addresses stay valid after the
        // call, and a test can check both the pointers and that the contents were left alone.
        vertices[0] = a, vertices[1] = b, vertices[2] = c;
        SWVertex* pointers[3] = {&vertices[0], &vertices[1], &vertices[2]};
        const Uint8 flags[3] = {Flags(a), Flags(b), Flags(c)};
        return flat ? SWDrawTriangleFlat(pointers, flags) : SWDrawTriangle(pointers, flags);
    }

    SWVertex vertices[3] = {};
};

SWVertex SwClipV(float x, float y, float q = 1.0f, Uint32 colour = 0xFF808080u, float u = 0.0f)
{
    return {x, y, 0.5f, q, colour, 0, u, 0.0f};
}

TEST_F(SwClipFixture, InsideTrianglesKeepTheCallersVertices)
{
    EXPECT_EQ(Draw(SwClipV(20, 20), SwClipV(100, 20), SwClipV(20, 100)), 0);
    ASSERT_EQ(gSwClipDrawn.singles.size(), 3u);
    EXPECT_EQ(gSwClipDrawn.singles[0], &vertices[0]);
    EXPECT_EQ(gSwClipDrawn.singles[2], &vertices[2]);
    EXPECT_TRUE(gSwClipDrawn.triangles.empty());
}

// A has q 2.5 and the others 0.5, so the plane at 1.5 is crossed at t = (2.5 - 1.5) / (2.5 - 0.5)
// = 0.5. B and C lie exactly on the far plane and are not clipped there.
TEST_F(SwClipFixture, OneVertexPastTheNearPlane)
{
    // A in front of the near plane: C, CA, AB, B as two triangles.
    const SWVertex a = SwClipV(100, 20, 2.5f, 0xFF000000u, 8.0f);
    const SWVertex b = SwClipV(100, 100, 0.5f, 0xFFFFFFFFu, 0.0f);
    const SWVertex c = SwClipV(20, 100, 0.5f, 0xFFFFFFFFu, 0.0f);
    EXPECT_EQ(Draw(a, b, c), 0);
    ASSERT_EQ(gSwClipDrawn.triangles.size(), 2u);
    const auto& first = gSwClipDrawn.triangles[0];
    const auto& second = gSwClipDrawn.triangles[1];
    // Both triangles of the fan begin with C, the polygon's first vertex.
    EXPECT_EQ(first[0].x, c.x);
    EXPECT_EQ(second[0].x, c.x);
    EXPECT_EQ(second[2].y, b.y);
    // CA halfway from C to A, AB halfway from A to B (t = 0.5 both ways).
    const SWVertex& ca = first[1];
    const SWVertex& ab = first[2];
    EXPECT_FLOAT_EQ(ca.x, 60.0f);
    EXPECT_FLOAT_EQ(ca.y, 60.0f);
    EXPECT_FLOAT_EQ(ab.x, 100.0f);
    EXPECT_FLOAT_EQ(ab.y, 60.0f);
    EXPECT_EQ(second[1].x, ab.x);
    for (const SWVertex* made : {&ca, &ab})
    {
        // A vertex made on the near plane gets z 0 and the plane's own q, not the z of 0.5 that
        // its neighbours share, while u is halfway between 8 and 0.
        EXPECT_EQ(made->z, 0.0f);
        EXPECT_EQ(made->q, 1.5f);
        EXPECT_FLOAT_EQ(made->u, 4.0f);
    }
    // Each byte steps from the edge's start by the truncated difference.
    EXPECT_EQ(ca.colour, 0xFF808080u);
    // From C the step is -255 * 0.5, cut to -127, giving 255 - 127 = 0x80. From A it is +127,
    // giving 0x7F. The same crossing therefore differs by one depending on which end the edge
    // starts from.
    EXPECT_EQ(ab.colour, 0xFF7F7F7Fu);
    // The caller's records are never changed.
    EXPECT_EQ(vertices[0].q, 2.5f);
}

TEST_F(SwClipFixture, WhollyInFrontDrawsNothing)
{
    // All three q values are beyond 1.5, so nothing is left to draw and the result is -1 instead
    // of 0.
    EXPECT_EQ(Draw(SwClipV(20, 20, 2), SwClipV(100, 20, 3), SwClipV(20, 100, 4)), -1);
    EXPECT_TRUE(gSwClipDrawn.triangles.empty());
    EXPECT_TRUE(gSwClipDrawn.singles.empty());
}

TEST_F(SwClipFixture, NewVerticesLieOnEachPlane)
{
    const struct
    {
        const char* name;
        SWVertex out;
        // A pointer to member names the coordinate that the plane limits, so one loop can check q,
        // y and x.
        float SWVertex::*field;
        float plane;
    } cases[] = {
        {"near", SwClipV(60, 20, 2.5f), &SWVertex::q, 1.5f},
        {"far", SwClipV(60, 20, 0.25f), &SWVertex::q, 0.5f},
        {"top", SwClipV(60, 4), &SWVertex::y, 16.0f},
        {"bottom", SwClipV(60, 300), &SWVertex::y, 176.0f},
        {"left", SwClipV(-37, 60), &SWVertex::x, 16.0f},
        {"right", SwClipV(300, 60), &SWVertex::x, 176.0f},
    };
    for (const auto& c : cases)
    {
        gSwClipDrawn = SwClipDrawn();
        // Only the first vertex is outside. Cutting one corner off a triangle leaves four
        // vertices, hence two triangles.
        ASSERT_EQ(Draw(c.out, SwClipV(100, 100), SwClipV(40, 120)), 0) << c.name;
        ASSERT_EQ(gSwClipDrawn.triangles.size(), 2u) << c.name;
        // The fan's second triangle is (P0, P2, P3): new vertices are P1 and P2.
        EXPECT_EQ(gSwClipDrawn.triangles[0][1].*c.field, c.plane) << c.name;
        // The comparison is exact on purpose: the left case crosses at t = 53 / 137, which a float
        // cannot hold, and the new vertex must still sit on the plane.
        EXPECT_EQ(gSwClipDrawn.triangles[0][2].*c.field, c.plane) << c.name;
        if (c.field != &SWVertex::q)
            EXPECT_FLOAT_EQ(gSwClipDrawn.triangles[0][1].z, 0.5f) << c.name;
    }
}

TEST_F(SwClipFixture, NearClampLeavesThePositionUnclamped)
{
    // The flags say B is in front although its q says otherwise: t = 2.5 on A-B, -1.5 on B-C.
    // A wide viewport keeps the far-out positions from being clipped again.
    SWSetViewport(-16000, -16000, 32000, 32000, 1.5f, 0.5f);
    // With q 1.0 at A and 1.2 at B, t is 0.5 / 0.2 = 2.5, beyond the end of the edge. The position
    // follows that t to x = 20 + 40 * 2.5 = 120, but u and colour stop at B's values as if t were
    // 1. On B-C the t of -1.5 is held at 0 for them, which again gives B's values.
    vertices[0] = SwClipV(20, 20, 1.0f, 0xFF000000u, 0.0f);
    vertices[1] = SwClipV(60, 20, 1.2f, 0xFFC8C8C8u, 10.0f);
    vertices[2] = SwClipV(20, 120, 1.0f, 0xFF000000u, 0.0f);
    SWVertex* pointers[3] = {&vertices[0], &vertices[1], &vertices[2]};
    // Written by hand, since Flags would not mark a q of 1.2 as near.
    const Uint8 flags[3] = {0, kSWClipNear, 0};
    ASSERT_EQ(SWDrawTriangle(pointers, flags), 0);
    ASSERT_FALSE(gSwClipDrawn.triangles.empty());
    // Polygon C, A, AB, BC.
    ASSERT_EQ(gSwClipDrawn.triangles.size(), 2u);
    const SWVertex& ab = gSwClipDrawn.triangles[0][2];
    const SWVertex& bc = gSwClipDrawn.triangles[1][2];
    EXPECT_FLOAT_EQ(ab.x, 20.0f + 40.0f * 2.5f);
    EXPECT_FLOAT_EQ(ab.u, 10.0f);
    EXPECT_EQ(ab.colour, 0xFFC8C8C8u);
    EXPECT_FLOAT_EQ(bc.x, 60.0f + 40.0f * 1.5f);
    EXPECT_FLOAT_EQ(bc.y, 20.0f - 100.0f * 1.5f);
    EXPECT_FLOAT_EQ(bc.u, 10.0f);
    EXPECT_EQ(bc.colour, 0xFFC8C8C8u);
}

TEST_F(SwClipFixture, FlatTrianglesCarryTheFirstColour)
{
    // The vertex that gives the colour is itself the one cut off at the left edge, so its colour
    // has to outlive it in the new vertices.
    ASSERT_EQ(Draw(SwClipV(-20, 20, 1.0f, 0xFF112233u), SwClipV(100, 20, 1.0f, 0xFFFFFFFFu),
                   SwClipV(100, 100, 1.0f, 0xFF000000u), true),
              0);
    ASSERT_FALSE(gSwClipDrawn.triangles.empty());
    for (const auto& triangle : gSwClipDrawn.triangles)
        for (const SWVertex& v : triangle)
            EXPECT_EQ(v.colour, 0xFF112233u);
    // The caller's vertices keep their colours.
    EXPECT_EQ(vertices[1].colour, 0xFFFFFFFFu);
}

TEST_F(SwClipFixture, ClipModes)
{
    // A left-edge crossing at t = 0.5 between colours 0x80402010 and 0x00C06030 (start first).
    const struct
    {
        // Gouraud steps all four bytes: 80 to 00 gives 40, 40 to C0 gives 80, 20 to 60 gives 40,
        // 10 to 30 gives 20. Alpha steps only the top byte and keeps the start's colour. Luminance
        // steps the lowest byte, repeats it in the three colour bytes and sets alpha to FF, or
        // steps alpha as well in the mode with alpha. Modes 1 and 8 are refused.
        Uint32 mode;
        int result;
        Uint32 colour;
    } cases[] = {
        {kSWClipModeFlat, 0, 0x00C06030u},
        {kSWClipModeLuminance, 0, 0xFF202020u},
        {kSWClipModeGouraud, 0, 0x40804020u},
        {kSWClipModeAlpha, 0, 0x40402010u},
        {kSWClipModeLuminanceAlpha, 0, 0x40202020u},
        {kSWClipModeTwoColour, 0, 0x40804020u},
        {1, -1, 0},
        {8, -1, 0},
    };
    for (const auto& c : cases)
    {
        gSwClipDrawn = SwClipDrawn();
        SWSetClipMode(c.mode);
        const int result =
            Draw(SwClipV(-16, 60, 1.0f, 0x80402010u), SwClipV(48, 20, 1.0f, 0x00C06030u),
                 SwClipV(48, 100, 1.0f, 0x00C06030u));
        EXPECT_EQ(result, c.result) << c.mode;
        if (c.result != 0)
        {
            EXPECT_TRUE(gSwClipDrawn.triangles.empty()) << c.mode;
            continue;
        }
        // Polygon: C, CA (start C), AB (start A), B.
        ASSERT_EQ(gSwClipDrawn.triangles.size(), 2u) << c.mode;
        const SWVertex& ab = gSwClipDrawn.triangles[0][2];
        // The edge runs from x -16 to 48, so the left plane at 16 is halfway.
        EXPECT_EQ(ab.x, 16.0f);
        // Flat mode is checked on CA, which starts at C and so carries C's colour unchanged.
        if (c.mode == kSWClipModeFlat)
            EXPECT_EQ(gSwClipDrawn.triangles[0][1].colour, c.colour) << c.mode;
        else
            EXPECT_EQ(ab.colour, c.colour) << std::hex << ab.colour << " mode " << c.mode;
    }
}

TEST_F(SwClipFixture, NearOnlyModePassesEdgeCrossings)
{
    SWSetClipMode(kSWClipModeFlatNearOnly);
    // The second vertex is flagged as right of the viewport, yet the triangle goes to the single
    // handler uncut.
    EXPECT_EQ(Draw(SwClipV(100, 20), SwClipV(300, 60), SwClipV(100, 100)), 0);
    EXPECT_EQ(gSwClipDrawn.singles.size(), 3u);
    EXPECT_TRUE(gSwClipDrawn.triangles.empty());
    // A near crossing brings the edge passes back in.
    gSwClipDrawn = SwClipDrawn();
    EXPECT_EQ(Draw(SwClipV(100, 20, 2.5f), SwClipV(300, 60), SwClipV(100, 100)), 0);
    ASSERT_FALSE(gSwClipDrawn.triangles.empty());
    for (const auto& triangle : gSwClipDrawn.triangles)
        for (const SWVertex& v : triangle)
            EXPECT_LE(v.x, 176.0f);
}

TEST_F(SwClipFixture, QuadsAndTwistedQuadsStayInTheScratch)
{
    // The corners are ordered so that the outline crosses itself, and all four lie outside the
    // viewport. Whatever is drawn must still stay between its left and right edges.
    SWVertex quad[4] = {SwClipV(-100, -100), SwClipV(300, 300), SwClipV(300, -100),
                        SwClipV(-100, 300)};
    SWVertex* pointers[4] = {&quad[0], &quad[1], &quad[2], &quad[3]};
    const Uint8 flags[4] = {Flags(quad[0]), Flags(quad[1]), Flags(quad[2]), Flags(quad[3])};
    SWDrawQuad(pointers, flags);
    for (const auto& triangle : gSwClipDrawn.triangles)
        for (const SWVertex& v : triangle)
        {
            EXPECT_GE(v.x, 16.0f);
            EXPECT_LE(v.x, 176.0f);
        }
    gSwClipDrawn = SwClipDrawn();
    SWVertex inside[4] = {SwClipV(20, 20), SwClipV(100, 20), SwClipV(100, 100), SwClipV(20, 100)};
    SWVertex* insidePointers[4] = {&inside[0], &inside[1], &inside[2], &inside[3]};
    const Uint8 none[4] = {};
    // Without flags the quad reaches the quad handler whole, with its four vertices, and is not
    // split into triangles.
    EXPECT_EQ(SWDrawQuad(insidePointers, none), 0);
    EXPECT_EQ(gSwClipDrawn.singles.size(), 4u);
}

} // namespace
