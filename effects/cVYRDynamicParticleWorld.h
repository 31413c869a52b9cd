#pragma once

#include "util/PXTypes.h"

#include <unordered_map>
#include <vector>

// One rigid box of the world. The caller fills the fields up to the contact count; the world
// fills the rest.
struct cVYRDynamicBody
{
    Float32 x = 0, y = 0;
    Float32 vx = 0, vy = 0;
    Float32 z = 0;
    Float32 vz = 0;
    Float32 angle = 0;
    Float32 spin = 0;
    Float32 halfLength = 0;
    Float32 halfWidth = 0;
    Float32 halfHeight = 0;
    // Below 0.00001 a non-static body is kinematic.
    Float32 inverseMass = 0;
    Float32 forwardFriction = 0;
    Float32 sidewaysFriction = 0;
    Float32 spinFriction = 0;
    Uint32 frictionOn = 0;
    Float32 ax = 0, ay = 0;
    Float32 contactPoint[3] = {};
    Float32 contactNormal[2] = {};
    Sint32 contactCount = 0;

    Float32 boxX = 0, boxY = 0;
    Float32 inverseInertia = 0;
    Float32 cosine = 1, sine = 0;
    Uint8 kinematic = 0;
    Uint8 isStatic = 0;
    Uint8 active = 0;
    Uint8 reserved = 0;
    // 0: not in the grid.
    Uint32 cellKey = 0;
    Uint32 spanX = 0, spanY = 0;
};

// A breakable link between two stored bodies.
struct cVYRDynamicJoint
{
    cVYRDynamicBody* a = nullptr;
    cVYRDynamicBody* b = nullptr;
    Float32 anchorA[2] = {};
    Float32 anchorB[2] = {};
    Float32 restLength = 0;
    Float32 breakThreshold = 0;
};

// A small two-dimensional rigid-body world: boxes that slide, spin, rub to a halt, collide
// through a grid of 64-unit cells, and pull on their links until these break.
class cVYRDynamicParticleWorld
{
public:
    static constexpr Float32 kCellSize = 64.0f;
    static constexpr Float32 kInverseCellSize = 0.015625f;

    cVYRDynamicParticleWorld();
    ~cVYRDynamicParticleWorld();
    cVYRDynamicParticleWorld(const cVYRDynamicParticleWorld&) = delete;
    cVYRDynamicParticleWorld& operator=(const cVYRDynamicParticleWorld&) = delete;

    cVYRDynamicBody* AddBody(const cVYRDynamicBody& record, bool isStatic);
    // The body stays stored, inactive, until RemoveInactiveBodies.
    void RemoveBody(cVYRDynamicBody* body);
    void AddJoint(const cVYRDynamicJoint& joint);
    void RemoveInactiveBodies();
    void Step(Float32 dt);

    const std::vector<cVYRDynamicBody*>& GetMovingBodies() const { return mMoving; }
    const std::vector<cVYRDynamicBody*>& GetImmovableBodies() const { return mImmovable; }
    const std::vector<cVYRDynamicBody*>& GetStaticBodies() const { return mStatic; }
    const std::vector<cVYRDynamicJoint>& GetJoints() const { return mJoints; }
    Uint32 GetCellCount() const { return static_cast<Uint32>(mGrid.size()); }

    // The key of a body's minimum corner at its current place; 0 when the place cannot be
    // keyed without aliasing another cell.
    static Uint32 CellKeyOf(const cVYRDynamicBody& body);
    // The collision answer of two bodies: false when apart, else the normal and point.
    static bool BoxTest(const cVYRDynamicBody& a, const cVYRDynamicBody& b, Float32 (&normal)[2],
                        Float32 (&point)[2]);
    // The contact impulse of two bodies at a point, and the push apart of close centres.
    static void ApplyImpulse(cVYRDynamicBody& a, cVYRDynamicBody& b, const Float32 (&normal)[2],
                             const Float32 (&point)[2]);

private:
    struct sCell
    {
        std::vector<cVYRDynamicBody*> moving;
        std::vector<cVYRDynamicBody*> immovable;
        std::vector<cVYRDynamicBody*> fixed;
        Uint32 count = 0;
    };

    void _Integrate(const std::vector<cVYRDynamicBody*>& bodies, Float32 dt);
    void _EnterGrid(cVYRDynamicBody* body);
    void _LeaveGrid(cVYRDynamicBody* body);
    void _Collide(cVYRDynamicBody& a, cVYRDynamicBody& b, Uint32 cellKey);
    void _Joints();

    std::vector<cVYRDynamicBody*> mMoving;
    std::vector<cVYRDynamicBody*> mImmovable;
    std::vector<cVYRDynamicBody*> mStatic;
    std::vector<cVYRDynamicJoint> mJoints;
    std::unordered_map<Uint32, sCell> mGrid;
};
