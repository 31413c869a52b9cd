/*
 * Checks where flames land on triangles, on the model a target shows and on a bounding box, and
 * which wallFlame and facing values they carry. The triangle tests build a small mesh, pass
 * pointers to its corners to VYRSampleTriangles and check the samples that come back; the surface
 * tests go through an occupant and its attachment. The box tests call VYRPlaceFlamesOnBox, which
 * needs only two corners. Where a test passes a random source, it is seeded with the same
 * constant, so the draws repeat from run to run.
 */
#include "city/VYRFlamePlacement.h"
#include "city/cIVYROccupantAttachment.h"
#include "city/cVYROccupant.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/cVYROccupantTransform.h"
#include "tests/render/ModelTestSupport.h"
#include "util/cPXRandom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Triangles over corners that the test keeps alive.
struct sFlameMesh
{
    // The order a, b, c decides which side the flames stand on, since the normal is (b - a) x (c -
    // a); swapping two corners turns it around.
    void Add(std::vector<Float32> a, std::vector<Float32> b, std::vector<Float32> c)
    {
        corners.push_back(std::move(a));
        corners.push_back(std::move(b));
        corners.push_back(std::move(c));
    }
    // The triangles hold raw pointers into corners and to placement, so the mesh and the transform
    // must both outlive them.
    std::vector<sVYRFlameTriangle> Triangles(const cVYROccupantTransform& placement) const
    {
        std::vector<sVYRFlameTriangle> triangles;
        // An empty mesh gives no triangles; a bound of size() - 2 would wrap around there, as the
        // type is unsigned.
        for (size_t i = 0; i + 2 < corners.size(); i += 3)
            triangles.push_back(
                {corners[i].data(), corners[i + 1].data(), corners[i + 2].data(), &placement});
        return triangles;
    }
    std::vector<std::vector<Float32>> corners;
};

constexpr Uint32 kFlameSeed = 0x1234abcd;

TEST(FlamePlacement, SamplesOfOneTriangleStandOneUnitInFrontOfIt)
{
    sFlameMesh mesh;
    // (B - A) x (C - A) points along -y.
    mesh.Add({0, 5, 0}, {4, 5, 0}, {0, 5, 4});
    const cVYROccupantTransform identity;
    cPXRandom random(kFlameSeed);
    std::vector<sVYRFlameSample> samples;
    ASSERT_TRUE(VYRSampleTriangles(200, mesh.Triangles(identity), random, samples));
    ASSERT_EQ(samples.size(), 200u);
    for (const sVYRFlameSample& s : samples)
    {
        // The plane is y = 5 and the unit normal is (0, -1, 0), so one unit in front of it is y =
        // 4.
        EXPECT_FLOAT_EQ(s.position[1], 4);
        EXPECT_GE(s.position[0], 0);
        EXPECT_GE(s.position[2], 0);
        // On the slanted edge from (4, 5, 0) to (0, 5, 4) x + z is 4; the small excess allows for
        // rounding.
        EXPECT_LE(s.position[0] + s.position[2], 4.0001f);
        EXPECT_FALSE(s.wallFlame);
        EXPECT_EQ(s.facing, 0u);
    }
}

TEST(FlamePlacement, TheDrawablesPlacementTurnsScalesAndMovesEverySample)
{
    sFlameMesh mesh;
    mesh.Add({0, 0, 0}, {2, 0, 0}, {0, 3, 0});
    const cVYROccupantTransform identity;
    cVYROccupantTransform placed;
    // A quarter turn about y: x goes to -z.
    const Float32 rotation[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    std::copy(&rotation[0][0], &rotation[0][0] + 9, &placed.rotation[0][0]);
    placed.scale = 2;
    placed.translation[0] = 10;
    placed.translation[1] = 20;
    placed.translation[2] = 30;

    std::vector<sVYRFlameSample> plain;
    std::vector<sVYRFlameSample> moved;
    // With equal seeds, sample i is the same point of the triangle in both runs and only the
    // placement differs. One shared generator would give the second run other points.
    cPXRandom first(kFlameSeed);
    cPXRandom second(kFlameSeed);
    ASSERT_TRUE(VYRSampleTriangles(20, mesh.Triangles(identity), first, plain));
    ASSERT_TRUE(VYRSampleTriangles(20, mesh.Triangles(placed), second, moved));
    for (size_t i = 0; i < plain.size(); ++i)
    {
        // The plain position already includes the unit step along +z, so the step is scaled as
        // well: p[2] = 1 gives a moved x of 1 * 2 + 10 = 12.
        const Float32* p = plain[i].position;
        EXPECT_FLOAT_EQ(moved[i].position[0], p[2] * 2 + 10) << i;
        EXPECT_FLOAT_EQ(moved[i].position[1], p[1] * 2 + 20) << i;
        EXPECT_FLOAT_EQ(moved[i].position[2], -p[0] * 2 + 30) << i;
        // Kind and facing come from the model's own normal.
        EXPECT_EQ(moved[i].facing, plain[i].facing);
    }
}

TEST(FlamePlacement, TrianglesAreDrawnInProportionToTheirArea)
{
    sFlameMesh mesh;
    // Twice the areas 1 and 3, far apart along x.
    mesh.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    mesh.Add({100, 0, 0}, {103, 0, 0}, {100, 1, 0});
    const cVYROccupantTransform identity;
    cPXRandom random(kFlameSeed);
    std::vector<sVYRFlameSample> samples;
    ASSERT_TRUE(VYRSampleTriangles(4000, mesh.Triangles(identity), random, samples));
    int onSecond = 0;
    // x = 50 separates the triangles, which span 0 to 1 and 100 to 103; the step along their z
    // normal leaves x alone.
    for (const sVYRFlameSample& s : samples)
        onSecond += s.position[0] >= 50 ? 1 : 0;
    // The second triangle has 3 of the 4 parts of the area, hence 3000 of 4000. The standard
    // deviation is about 27, so 150 is ample, while an even split of 2000 would still fail.
    EXPECT_NEAR(onSecond, 3000, 150);
}

TEST(FlamePlacement, TheNormalGivesKindAndFacing)
{
    // The first corner is put at the origin, so b and c are the edges themselves and b x c is the
    // normal before scaling.
    struct sCase
    {
        std::vector<Float32> b;
        std::vector<Float32> c;
        bool wallFlame;
        Uint32 facing;
    };
    // Of these cases only normals close to +z give a wall flame; -z has a facing of its own but no
    // wall flame. For the last two, b x c is (0, -1, 1) and (0, -0.5, 1). Both keep facing 3, so
    // the bound changes the kind alone.
    const sCase cases[] = {
        {{1, 0, 0}, {0, 1, 0}, true, 3},    // +z
        {{0, 1, 0}, {1, 0, 0}, false, 1},   // -z
        {{0, 1, 0}, {0, 0, 1}, false, 0},   // +x
        {{0, 0, 1}, {0, 1, 0}, false, 2},   // -x
        {{0, 0, 1}, {1, 0, 0}, false, 0},   // +y
        {{1, 0, 0}, {0, 0, 1}, false, 0},   // -y
        {{1, 0, 0}, {0, 1, 1}, false, 3},   // unit normal z 0.71: below the bound
        {{1, 0, 0}, {0, 1, 0.5f}, true, 3}, // unit normal z 0.89: above it
    };
    const cVYROccupantTransform identity;
    for (const sCase& c : cases)
    {
        sFlameMesh mesh;
        mesh.Add({0, 0, 0}, c.b, c.c);
        cPXRandom random(kFlameSeed);
        std::vector<sVYRFlameSample> samples;
        ASSERT_TRUE(VYRSampleTriangles(3, mesh.Triangles(identity), random, samples));
        for (const sVYRFlameSample& s : samples)
        {
            EXPECT_EQ(s.wallFlame, c.wallFlame) << c.c[1] << c.c[2];
            EXPECT_EQ(s.facing, c.facing) << c.c[1] << c.c[2];
        }
    }
}

TEST(FlamePlacement, NothingWithAnAreaGivesNoSamples)
{
    const cVYROccupantTransform identity;
    sFlameMesh flat;
    // Three points on a line, then three equal points: both have a zero cross product.
    flat.Add({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    flat.Add({3, 3, 3}, {3, 3, 3}, {3, 3, 3});
    for (const sFlameMesh& mesh : {sFlameMesh(), flat})
    {
        cPXRandom random(kFlameSeed);
        // The output starts with two entries and a marked facing, so a failing call that cleared,
        // resized or overwrote it would show.
        std::vector<sVYRFlameSample> samples(2);
        samples[0].facing = 7;
        EXPECT_FALSE(VYRSampleTriangles(5, mesh.Triangles(identity), random, samples));
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(samples[0].facing, 7u);
    }

    // Beside a face with an area, a degenerate first face is never drawn.
    flat.Add({0, 8, 0}, {0, 8, 2}, {2, 8, 0});
    cPXRandom random(kFlameSeed);
    std::vector<sVYRFlameSample> samples;
    ASSERT_TRUE(VYRSampleTriangles(100, flat.Triangles(identity), random, samples));
    for (const sVYRFlameSample& s : samples)
    {
        // Scaling a zero normal to unit length would give NaN. The added face looks along +y, so
        // its samples stand at 8 + 1 = 9.
        ASSERT_FALSE(std::isnan(s.position[0]));
        EXPECT_FLOAT_EQ(s.position[1], 9);
    }
}

TEST(FlamePlacement, ATargetWithoutDrawablesHasNoSurface)
{
    // Three stages give the same answer: no target, a target before its attachment is created, and
    // a target whose attachment is empty.
    cKWRefPtr<cVYROccupant> target(new cVYROccupant());
    std::vector<sVYRFlameSample> samples;
    EXPECT_FALSE(VYRSampleSurface(3, nullptr, samples));
    EXPECT_FALSE(VYRSampleSurface(3, target, samples));
    cIVYROccupantAttachment* attachment = target->GetOrCreateAttachment();
    ASSERT_NE(attachment, nullptr);
    EXPECT_FALSE(VYRSampleSurface(3, target, samples));
    EXPECT_TRUE(samples.empty());
}

// The flames of a target stand on the triangles of the real model it shows, placed as the model
// stands, one unit out from the surface; what the target carries besides drawables is passed by.
TEST(FlamePlacement, TheTargetsModelIsTheSurface)
{
    cModelReadRig rig;
    bool read = false;
    const cKWRefPtr<cVYRModelResource> model = rig.Read(TestSquareModel(), read);
    ASSERT_TRUE(read);
    cKWRefPtr<cIVYRModelDrawable> drawable = VYRCreateAnimatedDrawable(*model, 0);
    ASSERT_TRUE(drawable);
    cVYRModelTransform transform;
    // A quarter turn about y, then moved.
    const Float32 rotation[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    std::copy(&rotation[0][0], &rotation[0][0] + 9, &transform.rotation[0][0]);
    const Float32 moved[3] = {100, 5, 200};
    std::copy(moved, moved + 3, transform.translation);
    transform.kind = cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;
    drawable->SetTransform(transform);
    cKWRefPtr<cVYROccupant> target(new cVYROccupant());
    // This occupant is no drawable and is added first, so the sampling has to get past it to reach
    // the model.
    cKWRefPtr<cVYROccupant> notDrawn(new cVYROccupant());
    cIVYROccupantAttachment* attachment = target->GetOrCreateAttachment();
    ASSERT_TRUE(attachment->AddItem(static_cast<cIVYROccupant*>(notDrawn.get())));
    ASSERT_TRUE(attachment->AddItem(drawable));

    std::vector<sVYRFlameSample> samples;
    ASSERT_TRUE(VYRSampleSurface(40, target, samples));
    ASSERT_EQ(samples.size(), 40u);
    // The square's corners are (-1, 0, -2), (3, 0, -2), (3, 4, 5) and (-1, 4, 5).
    const Float32 length = std::sqrt(28.0f * 28.0f + 16.0f * 16.0f);
    // The edges (4, 0, 0) and (0, 4, 7) have the cross product (0, -28, 16), so the unit normal is
    // about (0, -0.87, 0.50).
    const Float32 normal[3] = {0, -28 / length, 16 / length};
    for (const sVYRFlameSample& s : samples)
    {
        // The placement is undone in reverse order: the translation comes off first, then the
        // rotation.
        Float32 world[3];
        for (int axis = 0; axis < 3; ++axis)
            world[axis] = s.position[axis] - moved[axis];
        // Turned back: the model's x is the world's -z.
        const Float32 local[3] = {-world[2], world[1], world[0]};
        // Distance from the square's plane, measured from its lower edge at y = 0, z = -2.
        const Float32 out = normal[1] * local[1] + normal[2] * (local[2] + 2);
        EXPECT_NEAR(out, 1.0f, 1e-3f);
        EXPECT_GE(local[0], -1 - 1e-3f);
        EXPECT_LE(local[0], 3 + 1e-3f);
        // Taking the unit step back off gives the height on the square itself, from 0 to 4. x
        // needs no correction because the normal has no x part.
        const Float32 height = local[1] - normal[1];
        EXPECT_GE(height, -1e-3f);
        EXPECT_LE(height, 4 + 1e-3f);
    }
    attachment->Clear();
}

// The bounds are inclusive because a wall flame lies exactly on a side.
void ExpectFlameOnBox(const sVYRFlameSample& s, const Float32 (&minimum)[3],
                      const Float32 (&maximum)[3])
{
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_GE(s.position[axis], minimum[axis]) << axis;
        EXPECT_LE(s.position[axis], maximum[axis]) << axis;
    }
}

TEST(FlamePlacement, ABoxGetsItsRoofFlamesFirstThenWallFlamesOnItsSides)
{
    const Float32 minimum[3] = {10, 2, 40};
    const Float32 maximum[3] = {30, 12, 48};
    cPXRandom random(kFlameSeed);
    std::vector<sVYRFlameSample> samples;

    // A single roof flame stays at the centre, one unit below the top.
    VYRPlaceFlamesOnBox(1, 0, minimum, maximum, false, random, samples);
    // One wall flame comes on top of the number asked for: 1 + 0 + 1 = 2.
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_FALSE(samples[0].wallFlame);
    EXPECT_EQ(samples[0].facing, 0u);
    EXPECT_EQ(samples[0].position[0], 20);
    EXPECT_EQ(samples[0].position[1], 11);
    EXPECT_EQ(samples[0].position[2], 44);
    EXPECT_TRUE(samples[1].wallFlame);

    VYRPlaceFlamesOnBox(3, 40, minimum, maximum, false, random, samples);
    // 3 + 40 + 1 = 44: the two samples of the call before are replaced, not added to.
    ASSERT_EQ(samples.size(), 44u);
    bool sides[4] = {};
    for (size_t k = 0; k < samples.size(); ++k)
    {
        const sVYRFlameSample& s = samples[k];
        ExpectFlameOnBox(s, minimum, maximum);
        EXPECT_EQ(s.wallFlame, k >= 3) << k;
        if (!s.wallFlame)
        {
            EXPECT_EQ(s.position[1], 11);
            continue;
        }
        // A failure has to end the test here, since facing indexes the four-entry arrays below.
        ASSERT_LT(s.facing, 4u);
        sides[s.facing] = true;
        // Facing 0 to 3 means the sides +x, -z, -x and +z, so even values fix x and odd ones fix
        // z: facing 1 needs z = 40, facing 2 needs x = 10.
        const Float32 expected[4] = {maximum[0], minimum[2], minimum[0], maximum[2]};
        EXPECT_EQ(s.position[s.facing % 2 == 0 ? 0 : 2], expected[s.facing]) << k;
    }
    for (bool side : sides)
        EXPECT_TRUE(side);

    // A top less than a unit above the bottom keeps the roof flames on the bottom.
    const Float32 low[3] = {0, 5, 0};
    // 5.5 - 1 = 4.5 would lie under the bottom at 5, so the height is held at 5.
    const Float32 lowTop[3] = {4, 5.5f, 4};
    VYRPlaceFlamesOnBox(2, 0, low, lowTop, false, random, samples);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].position[1], 5);
    EXPECT_EQ(samples[1].position[1], 5);
}

TEST(FlamePlacement, APlantsFlamesAllBurnAtTheCentreOfItsBase)
{
    const Float32 minimum[3] = {-2, 3, 6};
    const Float32 maximum[3] = {2, 9, 10};
    cPXRandom random(kFlameSeed);
    std::vector<sVYRFlameSample> samples;
    for (Uint32 roof : {0u, 2u})
    {
        VYRPlaceFlamesOnBox(roof, 1, minimum, maximum, true, random, samples);
        // The count follows the same rule as for a box: roof + 1 + 1.
        ASSERT_EQ(samples.size(), roof + 2);
        for (const sVYRFlameSample& s : samples)
        {
            // With the plant argument set, even the wall flames lose their kind and side. The
            // point is x = (-2 + 2) / 2 = 0, z = (6 + 10) / 2 = 8, at the minimum y of 3.
            EXPECT_FALSE(s.wallFlame);
            EXPECT_EQ(s.facing, 0u);
            EXPECT_EQ(s.position[0], 0);
            EXPECT_EQ(s.position[1], 3);
            EXPECT_EQ(s.position[2], 8);
        }
    }
}

} // namespace
