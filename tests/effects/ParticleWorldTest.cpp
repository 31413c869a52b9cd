/*
 * Drives the particle world through its public calls and reads the results straight from the body
 * pointers that AddBody hands back. Bodies are built by value, added, and then moved, matched
 * through the grid and pushed apart or pulled together by Step. Most cases step by 0.0f, so
 * nothing travels and the changes seen come from contacts and joints alone. Removal has two
 * stages: RemoveBody detaches a body from grid and joints, and RemoveInactiveBodies later drops it
 * from the lists.
 */
#include "effects/VYREffectsGlobals.h"
#include "effects/cVYRDynamicParticleWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Builds a cube at rest. An inverse mass of 0 stands for a body that impulses cannot move; the
// default of 1 makes it movable.
cVYRDynamicBody ParticleBox(Float32 x, Float32 y, Float32 half, Float32 inverseMass = 1.0f)
{
    cVYRDynamicBody body;
    body.x = x;
    body.y = y;
    body.halfLength = half;
    body.halfWidth = half;
    body.halfHeight = half;
    body.inverseMass = inverseMass;
    return body;
}

// The three bodies sit 1000 apart on both axes so that no contact disturbs the speeds being
// checked.
TEST(ParticleWorld, IntegrationWrapsTheAngleAndClampsFriction)
{
    cVYRDynamicParticleWorld world;
    cVYRDynamicBody spinning = ParticleBox(0, 0, 1);
    spinning.spin = 4.0f;
    cVYRDynamicBody* turned = world.AddBody(spinning, false);
    cVYRDynamicBody rubbing = ParticleBox(1000, 1000, 1);
    rubbing.frictionOn = 1;
    rubbing.vx = -5;
    rubbing.vy = -3;
    rubbing.forwardFriction = 1;
    rubbing.sidewaysFriction = 1;
    rubbing.spinFriction = 1;
    cVYRDynamicBody* rubbed = world.AddBody(rubbing, false);
    cVYRDynamicBody slowing = ParticleBox(2000, 2000, 1);
    slowing.frictionOn = 1;
    slowing.spin = -2;
    slowing.spinFriction = 1;
    cVYRDynamicBody* slowed = world.AddBody(slowing, false);
    world.Step(1.0f);
    // One second at spin 4 turns the body to 4 radians, which is past pi and so comes back as 4 -
    // 6.283 = -2.283.
    EXPECT_NEAR(turned->angle, 4.0f - 2.0f * 3.14159265f, 1e-5);
    EXPECT_EQ(rubbed->vx, 0.0f);
    EXPECT_EQ(rubbed->vy, 0.0f);
    EXPECT_EQ(slowed->spin, 0.0f);
    // The position has moved by the full -5 * 1 although the speed ends at 0, so friction must not
    // shorten the travel of the step in which it stops the body.
    EXPECT_EQ(rubbed->x, 995.0f);
}

TEST(ParticleWorld, PairsSharingFourCellsCollideOncePerStep)
{
    cVYRDynamicParticleWorld world;
    // Half extents of 50 span two cells each way: both bodies are in the same four cells.
    cVYRDynamicBody moving = ParticleBox(51, 51, 50);
    moving.vx = 1;
    // The low corners are 51 - 50 = 1 and 111 - 50 = 61, both in the first 64-unit cell, and the
    // centres are 60 apart where 100 would be needed to clear. A pair found once per shared cell
    // would count four contacts instead of one.
    cVYRDynamicBody* a = world.AddBody(moving, false);
    cVYRDynamicBody* b = world.AddBody(ParticleBox(111, 51, 50), false);
    EXPECT_EQ(a->spanX, 2u);
    world.Step(0.0f);
    EXPECT_EQ(world.GetCellCount(), 4u);
    EXPECT_EQ(a->contactCount, 1);
    EXPECT_EQ(b->contactCount, 1);
    // The impulse drives them apart.
    EXPECT_LT(a->vx, 1.0f);
    EXPECT_GT(b->vx, 0.0f);
}

// A contact needs at least one body with a non-zero inverse mass. The other may be static or
// merely have inverse mass 0, and it counts the contact too. The boxes overlap in all four cases:
// their centres are 5 apart and their half extents add up to 20.
TEST(ParticleWorld, OnlyMovingBodiesCollide)
{
    const struct
    {
        Float32 inverseMassA;
        bool staticB;
        Float32 inverseMassB;
        bool contact;
    } cases[] = {
        {0, false, 0, false}, {0, true, 0, false}, {1, true, 0, true}, {1, false, 0, true}};
    for (const auto& c : cases)
    {
        cVYRDynamicParticleWorld world;
        cVYRDynamicBody* a = world.AddBody(ParticleBox(100, 100, 10, c.inverseMassA), false);
        cVYRDynamicBody* b = world.AddBody(ParticleBox(105, 100, 10, c.inverseMassB), c.staticB);
        world.Step(0.0f);
        EXPECT_EQ(a->contactCount > 0, c.contact) << c.inverseMassA << c.staticB;
        EXPECT_EQ(b->contactCount > 0, c.contact) << c.inverseMassA << c.staticB;
    }
}

TEST(ParticleWorld, BodiesOnOneCentreArePushedApartAlongASeededDirection)
{
    Float32 first[2] = {};
    for (int run = 0; run < 2; ++run)
    {
        // With equal centres there is no separation to take a direction from, so it is drawn at
        // random. Reseeding before each run makes both runs draw the same one.
        VYRReseedEffectsRandoms(77);
        cVYRDynamicParticleWorld world;
        cVYRDynamicBody* a = world.AddBody(ParticleBox(100, 100, 10), false);
        cVYRDynamicBody* b = world.AddBody(ParticleBox(100, 100, 10), false);
        world.Step(0.0f);
        // Only the distance is fixed, not the direction, hence the hypot. The positions change
        // even in a step of zero length.
        EXPECT_NEAR(std::hypot(a->x - b->x, a->y - b->y), 8.0f, 1e-4);
        if (run == 0)
        {
            first[0] = a->x;
            first[1] = a->y;
        }
        else
        {
            EXPECT_EQ(a->x, first[0]);
            EXPECT_EQ(a->y, first[1]);
        }
    }
}

TEST(ParticleWorld, JointsPullOnlyEndsThatMoveApart)
{
    // A speed of -1 gives the left body +1 and the right body -1, so they approach; a speed of 1
    // sends them apart. In both rounds the joint is stretched, 500 against a rest length of 100.
    for (const Float32 speed : {-1.0f, 1.0f})
    {
        cVYRDynamicParticleWorld world;
        cVYRDynamicBody left = ParticleBox(0, 0, 1);
        left.vx = -speed;
        cVYRDynamicBody right = ParticleBox(500, 0, 1);
        right.vx = speed;
        cVYRDynamicBody* a = world.AddBody(left, false);
        cVYRDynamicBody* b = world.AddBody(right, false);
        cVYRDynamicJoint joint;
        joint.a = a;
        joint.b = b;
        joint.restLength = 100;
        // Set far above what this pull can reach, so that the joint survives the step and the size
        // check below holds.
        joint.breakThreshold = 1e9f;
        world.AddJoint(joint);
        world.Step(0.0f);
        if (speed < 0)
        {
            // Already closing in: no impulse though stretched.
            EXPECT_EQ(a->vx, 1.0f);
            EXPECT_EQ(b->vx, -1.0f);
        }
        else
        {
            EXPECT_GT(a->vx, -1.0f);
            EXPECT_LT(b->vx, 1.0f);
        }
        EXPECT_EQ(world.GetJoints().size(), 1u);
    }
}

TEST(ParticleWorld, AJointBreaksAboveItsThresholdAndGoesWithItsBody)
{
    cVYRDynamicParticleWorld world;
    cVYRDynamicBody right = ParticleBox(500, 0, 1);
    right.vx = 50;
    cVYRDynamicBody* a = world.AddBody(ParticleBox(0, 0, 1), false);
    cVYRDynamicBody* b = world.AddBody(right, false);
    // The last two values are the rest length and the break threshold. Ends parting at 50 exceed a
    // threshold of 1, so a single step removes the joint.
    cVYRDynamicJoint joint{a, b, {}, {}, 100, 1};
    world.AddJoint(joint);
    world.Step(0.0f);
    EXPECT_TRUE(world.GetJoints().empty());
    // The world has dropped its joint but the local one still names both bodies, so it can be
    // added again to try removal through a body.
    world.AddJoint(joint);
    world.RemoveBody(a);
    EXPECT_TRUE(world.GetJoints().empty());
    world.RemoveInactiveBodies();
    EXPECT_EQ(world.GetMovingBodies().size(), 1u);
}

TEST(ParticleWorld, PlacesThatWouldAliasAnotherCellStayOutOfTheGrid)
{
    // Cells are 64 units wide, and the last index accepted on either side is 0x3fff. Adding 32
    // aims at the middle of a cell, away from rounding at its edge. Positions that are not finite
    // have no cell and are refused as well.
    const struct
    {
        Float32 x;
        Float32 y;
        bool keyed;
    } cases[] = {{100, 100, true},
                 {-0x3fff * 64.0f + 32, 0, true},
                 {0x3fff * 64.0f + 32, 0, true},
                 {-0x4000 * 64.0f + 32, 0, false},
                 {0x4000 * 64.0f + 32, 0, false},
                 {0, -0x4000 * 64.0f, false},
                 {NAN, 0, false},
                 {0, INFINITY, false}};
    for (const auto& c : cases)
    {
        cVYRDynamicParticleWorld world;
        cVYRDynamicBody* body = world.AddBody(ParticleBox(c.x, c.y, 1), false);
        world.Step(0.0f);
        // A key of 0 marks a body that is not in the grid.
        EXPECT_EQ(body->cellKey != 0, c.keyed) << c.x << " " << c.y;
        EXPECT_EQ(world.GetCellCount() != 0, c.keyed) << c.x << " " << c.y;
    }
    // A far body whose key would carry into its neighbour meets nobody there.
    cVYRDynamicParticleWorld world;
    // The cells are (1, -16383) and (0, 49153). In a key of x * 65536 + y both would come to
    // 49153, so without the range check the two bodies would share a cell though they lie millions
    // of units apart.
    cVYRDynamicBody* near = world.AddBody(ParticleBox(64 + 32, -0x3fff * 64.0f + 32, 10), false);
    cVYRDynamicBody* far = world.AddBody(ParticleBox(32, 0xc001 * 64.0f + 32, 10), false);
    world.Step(0.0f);
    EXPECT_EQ(near->contactCount, 0);
    EXPECT_EQ(far->cellKey, 0u);
}

TEST(ParticleWorld, StaticBodiesEnterTheGridAtOnceAndLeaveWhenRemoved)
{
    cVYRDynamicParticleWorld world;
    cVYRDynamicBody wall = ParticleBox(100, 100, 60, 0);
    cVYRDynamicBody* fixed = world.AddBody(wall, true);
    EXPECT_EQ(fixed->spanX, 2u);
    // No Step has run yet: adding a static body is enough to put it in its cells.
    EXPECT_EQ(world.GetCellCount(), 4u);
    world.RemoveBody(fixed);
    EXPECT_EQ(world.GetCellCount(), 0u);
    // The body has left the grid but stays in the list until RemoveInactiveBodies runs.
    EXPECT_EQ(world.GetStaticBodies().size(), 1u);
    world.RemoveInactiveBodies();
    EXPECT_TRUE(world.GetStaticBodies().empty());
}

} // namespace
